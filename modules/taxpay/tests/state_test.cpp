// The payment module's checks: the declaration state, the open rectification order, what is to
// be paid, the operator gate, and the module state's copy of the host's parameter text.
#include "TaxPayFixture.h"

#include "Fendry.h"
#include "Kestrine.h"
#include "KestrineHost.h"
#include "c_taxpay_rules.h"
#include "f_DataVO.h"
#include "f_TaxPayState.h"

#include <QFile>

namespace taxpaytest {
namespace {

using StateTest = TaxPayTest;

// The cases build on one another: each added row changes which declaration is the latest, so the
// steps cannot be reordered. Both refusals answer false, which is why the message text is compared
// as well.
TEST_F(StateTest, DeclarationStateOfTheMonth)
{
    QString msg;
    EXPECT_TRUE(CheckDeclarationState(kAgent, kMonth, msg)) << "no declaration this month does not block";

    // A correction already declared and fed back lets the flow go on.
    Declaration(QStringLiteral("W1"), 1, 3, 1, QStringLiteral("2012-01-05 10:00:00"));
    EXPECT_TRUE(CheckDeclarationState(kAgent, kMonth, msg));

    // The latest declaration decides, whatever order the rows were stored in: a later correction
    // not yet declared blocks, then a later declaration waiting for feedback.
    Declaration(QStringLiteral("W0"), 0, 0, 1, QStringLiteral("2012-01-06 09:00:00"));
    // W0 sorts below W1 by its number but carries the later time, 01-06 against 01-05. A check
    // that took the highest number would still look at W1 and answer true here.
    EXPECT_FALSE(CheckDeclarationState(kAgent, kMonth, msg));
    EXPECT_EQ(msg, QStringLiteral("当前状态为修正申报\r\n请先做申报处理，然后再缴款！"));
    Declaration(QStringLiteral("W2"), 1, 1, 0, QStringLiteral("2012-01-07 09:00:00"));
    // W2, dated 01-07, now replaces W0 as the deciding row, so the answer stays false but the
    // message must change from the correction text to the one about missing feedback.
    EXPECT_FALSE(CheckDeclarationState(kAgent, kMonth, msg));
    EXPECT_EQ(msg, QStringLiteral("已申报未反馈状态下不能进行缴款\r\n请先获取反馈！"));

    // Another agent's or another month's rows are not looked at.
    Exec(QStringLiteral("DELETE FROM SBZB"));
    // The two rows each miss the question by one key alone, the first by the agent and the second
    // by the month. A read that dropped either condition would find a row in a table that was
    // emptied just before.
    Exec(QStringLiteral(
        "INSERT INTO SBZB (KJYWRBM, WYSBH, SBYF, SBBZ, SBFK, SBLX) VALUES ('B2', 'X', '201112', 1, 0, 0)"));
    Exec(QStringLiteral(
        "INSERT INTO SBZB (KJYWRBM, WYSBH, SBYF, SBBZ, SBFK, SBLX) VALUES ('A1', 'Y', '201111', 1, 0, 0)"));
    EXPECT_TRUE(CheckDeclarationState(kAgent, kMonth, msg));
}

TEST_F(StateTest, OrdersAndWhatIsToBePaid)
{
    QString msg;
    EXPECT_EQ(GetOpenRectifyOrder(kAgent), QString());
    // An empty order number and an order without a notice both answer pcNone. Only the message
    // tells them apart, so this text differs from the one expected for Z3 further down.
    EXPECT_EQ(CheckOpenPenaltyNotice(kAgent, QString(), msg), pcNone);
    EXPECT_EQ(msg, QStringLiteral("没有行政处罚！"));
    EXPECT_EQ(CheckUnpaidTax(kAgent, msg), pcNone);
    EXPECT_EQ(msg, QStringLiteral("没有税款需要缴纳！"));

    // Two open orders: the smaller number; a closed one does not count.
    PenaltyCase(QStringLiteral("Z2"));
    PenaltyCase(QStringLiteral("Z1"));
    // Z1 would be the smallest number of A1, so closing it proves that the state is looked at
    // before the smallest number is taken.
    Exec(QStringLiteral("UPDATE ZLXQGZTZS SET CLZT = 1 WHERE WYSBH = 'Z1'"));
    Exec(QStringLiteral("INSERT INTO ZLXQGZTZS (NBBH, WYSBH, KJYWRBM, CLZT) VALUES ('1', 'Z3', 'A1', 0)"));
    // Z0 is smaller than every other number here but belongs to B2. Of Z0, Z1, Z2 and Z3 only Z2
    // and Z3 are open orders of A1, and Z2 is the smaller.
    Exec(QStringLiteral("INSERT INTO ZLXQGZTZS (NBBH, WYSBH, KJYWRBM, CLZT) VALUES ('1', 'Z0', 'B2', 0)"));
    EXPECT_EQ(GetOpenRectifyOrder(kAgent), QStringLiteral("Z2"));

    EXPECT_EQ(CheckOpenPenaltyNotice(kAgent, QStringLiteral("Z2"), msg), pcFound);
    // Z3 was inserted as an order only, without a notice, so an open order by itself must not
    // count as an open penalty notice.
    EXPECT_EQ(CheckOpenPenaltyNotice(kAgent, QStringLiteral("Z3"), msg), pcNone);
    EXPECT_EQ(msg, QStringLiteral("没有税务行政处罚告知书"));

    // Paid rows (3) and settled rows (1) are not to be paid; another agent's rows do not count.
    PaymentRow(QStringLiteral("W1"), QStringLiteral("0101"), 10, 10, 3);
    PaymentRow(QStringLiteral("W2"), QStringLiteral("0101"), 10, 0, 1);
    PaymentRow(
        QStringLiteral("W3"), QStringLiteral("0101"), 10, 10, 0, QStringLiteral("10"), QStringLiteral("B2"));
    EXPECT_EQ(CheckUnpaidTax(kAgent, msg), pcNone);
    // State 2 still counts as to be paid, so this single row turns the answer from pcNone to
    // pcFound while the three rows before it stay in the table.
    PaymentRow(QStringLiteral("W4"), QStringLiteral("0101"), 10, 4, 2);
    EXPECT_EQ(CheckUnpaidTax(kAgent, msg), pcFound);
}

// A failed read must be told apart from an empty one: pcFailed instead of pcNone, with a general
// message for the operator and the details in the log alone.
TEST_F(StateTest, FailedReadsShowNoStatementAndAreLogged)
{
    const QString log = dir.file(QStringLiteral("fendry.log"));
    SetFendryLogFile(log);
    // Dropping the tables makes the statements themselves fail. Deleting the rows would only lead
    // to the answers for no data.
    Exec(QStringLiteral("DROP TABLE SWXZCFGZS"));
    Exec(QStringLiteral("DROP TABLE JKMXXX"));
    Exec(QStringLiteral("DROP TABLE SBZB"));
    QString msg;
    EXPECT_EQ(CheckOpenPenaltyNotice(kAgent, QStringLiteral("Z1"), msg), pcFailed);
    EXPECT_EQ(msg, QStringLiteral("执行数据库操作有错或其他错误！"));
    EXPECT_EQ(CheckUnpaidTax(kAgent, msg), pcFailed);
    EXPECT_EQ(msg, QStringLiteral("执行数据库操作有错或其他错误！"));
    // This check has just true and false to answer with, so a failed read blocks the payment like
    // a refusal does, and the message is what shows the difference.
    EXPECT_FALSE(CheckDeclarationState(kAgent, kMonth, msg));
    EXPECT_EQ(msg, QStringLiteral("执行数据库操作失败！"));
    SetFendryLogFile(QString());
    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    // The log has to name the table of the failed statement and the function that ran it, because
    // the messages above contain neither.
    EXPECT_TRUE(text.contains(QStringLiteral("SWXZCFGZS"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("CheckUnpaidTax")));
}

// The rules read the agent and the order handed in, not the run's agent: agent B2's documents of
// an order number A1 also has; and each read answers false when its statement cannot run.
TEST_F(StateTest, RulesReadTheGivenAgentsRowsOnly)
{
    const QString b2 = QStringLiteral("B2");
    const QString z1 = QStringLiteral("Z1");
    PenaltyCase(z1); // the run's agent A1
    // B2's documents share the number Z1 with A1's but hold values of their own, such as the fine
    // 70 and numbers ending in B2, so the joined texts compared below show whose row was read.
    Exec(QStringLiteral("INSERT INTO ZLXQGZTZS (NBBH, WYSBH, KJYWRBM, SWJG_MC, GZQX, CLZT) "
                        "VALUES ('1', 'Z1', 'B2', '乙局', '20120301', 0)"));
    Exec(QStringLiteral(
        "INSERT INTO SWXZCFGZS (NBBH, WYSBH, KJYWRBM, SWJG_MC, WSBH_CFGZS, FJ, FJ_CN, FSRQ_CFGZS, CLZT) "
        "VALUES ('1', 'Z1', 'B2', '乙局', '告字B2', 70, '柒拾圆', '20120122', 0)"));
    Exec(QStringLiteral(
        "INSERT INTO SWXZCFJDS (NBBH, WYSBH, KJYWRBM, SWJG_MC, WSBH_CFJDS, FJ, FLYJ, FSRQ_CFJDS, CLZT) "
        "VALUES ('1', 'Z1', 'B2', '乙局', '决字B2', 70, '法B2', '2012-01-26', 0)"));
    Exec(QStringLiteral("INSERT INTO YQMXXX (NBBH, ZSXM_DM, ZSPM_DM, WYSBH, KJYWRBM, SKSSQ_S, SKSSQ_Z, YQTS) "
                        "VALUES ('1', '06', '0101', 'Z1', 'B2', '20111001', '20111031', 40)"));
    Exec(QStringLiteral("INSERT INTO JKZHXX (KJYWRBM, JKFSDM, JKFSMC, YHZLDM, YHMC, ZHDM, SFMRZH, ZTBZ) VALUES "
                        "('A1', '1', '银行扣款', '01', '工商银行', '111', '1', 0), "
                        "('B2', '2', '现金', '02', '建设银行', '222', '1', 0)"));
    // W1 belongs to A1, W2 to B2 in the month asked for, and W3 to B2 in 201111. The month reads
    // below must therefore return W2 alone.
    PaymentRow(QStringLiteral("W1"), QStringLiteral("0101"), 10, 10);
    PaymentRow(QStringLiteral("W2"), QStringLiteral("0101"), 10, 4.5, 3, QStringLiteral("10"), b2);
    PaymentRow(QStringLiteral("W3"), QStringLiteral("0101"), 5, 5, 0, QStringLiteral("10"), b2,
        QStringLiteral("201111"));

    bool found = false;
    TPenaltyHead head;
    ASSERT_TRUE(ReadPenaltyNotification(b2, z1, found, head));
    EXPECT_TRUE(found);
    EXPECT_EQ(head.Number + head.Fine + head.FineInCapitals, QStringLiteral("告字B270柒拾圆"));
    // The same head is filled again, so the expected number, legal basis and date also show that
    // the decision's values replaced those of the notification.
    ASSERT_TRUE(ReadPenaltyDecision(b2, z1, found, head));
    EXPECT_EQ(head.Number + head.LegalBasis + head.Date, QStringLiteral("决字B2法B22012-01-26"));
    QString deadline;
    ASSERT_TRUE(ReadRectifyDeadline(b2, z1, found, deadline));
    EXPECT_EQ(deadline, QStringLiteral("20120301"));
    // A missing document is not a failure: the read answers true and reports the absence through
    // found, whereas the reads after the tables are dropped answer false.
    ASSERT_TRUE(ReadPenaltyNotification(b2, QStringLiteral("Z9"), found, head));
    EXPECT_FALSE(found) << "another order";
    TReportData overdue;
    ASSERT_TRUE(ReadOverdueRows(b2, z1, overdue));
    ASSERT_EQ(overdue.Rows.size(), 1);
    EXPECT_EQ(overdue.Rows[0][overdue.FieldIndex(QStringLiteral("YQTS"))], QStringLiteral("40"));

    QStringList texts;
    ASSERT_TRUE(ReadPaymentMethods(b2, texts));
    EXPECT_EQ(texts, QStringList { QStringLiteral("现金") });
    QList<TTaxAccount> accounts;
    ASSERT_TRUE(ReadTaxAccounts(b2, accounts));
    ASSERT_EQ(accounts.size(), 1);
    EXPECT_EQ(accounts[0].Code, QStringLiteral("222"));
    ASSERT_TRUE(ReadPaymentMonths(b2, texts));
    // The months come back in ascending order although W3 was stored after W2, and the list
    // replaces the payment method that texts held before.
    EXPECT_EQ(texts, (QStringList { QStringLiteral("201111"), kMonth }));
    QList<TPaymentHistoryRow> rows;
    ASSERT_TRUE(ReadMonthPaymentRows(b2, kMonth, rows));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_TRUE(rows[0].Paid);
    EXPECT_EQ(rows[0].SJYJSE + QLatin1Char('/') + rows[0].BCJNJE, QStringLiteral("4.50/0")) << "paid: nothing left";
    TReportData print;
    ASSERT_TRUE(ReadMonthPaymentPrint(b2, kMonth, print));
    ASSERT_EQ(print.Rows.size(), 1);
    EXPECT_EQ(print.Rows[0][print.FieldIndex(QStringLiteral("WYSBH"))], QStringLiteral("W2"));

    for (const char* table : { "ZLXQGZTZS", "SWXZCFGZS", "SWXZCFJDS", "YQMXXX", "JKZHXX", "JKMXXX" })
        Exec(QStringLiteral("DROP TABLE %1").arg(QLatin1String(table)));
    EXPECT_FALSE(ReadPenaltyNotification(b2, z1, found, head));
    EXPECT_FALSE(ReadPenaltyDecision(b2, z1, found, head));
    EXPECT_FALSE(ReadRectifyDeadline(b2, z1, found, deadline));
    EXPECT_FALSE(ReadOverdueRows(b2, z1, overdue));
    EXPECT_EQ(overdue.Rows.size(), 1) << "a failed read leaves the rows as they were";
    EXPECT_FALSE(ReadPaymentMethods(b2, texts));
    EXPECT_FALSE(ReadTaxAccounts(b2, accounts));
    EXPECT_FALSE(ReadPaymentMonths(b2, texts));
    EXPECT_FALSE(ReadMonthPaymentRows(b2, kMonth, rows));
    EXPECT_FALSE(ReadMonthPaymentPrint(b2, kMonth, print));
    // This function returns only the number and has no way to report an error, so callers cannot
    // tell a failed read from an agent without open orders.
    EXPECT_EQ(GetOpenRectifyOrder(b2), QString()) << "a failed read finds no order";
}

TEST_F(StateTest, OperatorGateDeniesAnUnknownLogin)
{
    TDataVO* data = GetMainFrameDataVO();
    struct Case {
        const char* code;
        const char* passed;
        bool allowed;
    } cases[] = {
        { "op", "1", true },
        { "op", "", true },
        { "op", "0", false },
        { "", "1", false }, // no operator reported: unknown login
        { "   ", "1", false }, // blanks only count as none
        { "", "0", false },
    };
    for (const Case& c : cases) {
        // Both parameters are written for every case because the data object is shared, and a
        // value left by the case before would otherwise decide the next one.
        data->setStringParameter(QStringLiteral("DLCS_CZY_DM"), QString::fromUtf8(c.code));
        data->setStringParameter(QStringLiteral("DLCS_ISPASSED"), QString::fromUtf8(c.passed));
        EXPECT_EQ(IsOperatorAllowed(), c.allowed) << "'" << c.code << "' / '" << c.passed << "'";
    }
    KestrineHost::SetCurrentOperator(QString(), QString());
    EXPECT_FALSE(IsOperatorAllowed());
}

TEST(ModuleState, KeepsItsOwnCopyOfTheParameterText)
{
    TTaxPayModuleState s;
    {
        // The buffer is overwritten and then destroyed at the end of the block. Had only the
        // pointer been kept, the comparison below would read x characters or freed memory.
        QByteArray host("ModalFormMsg=1");
        s.KeepHostArguments(7, 9, host.data());
        host.fill('x'); // the host's buffer is gone or reused
    }
    EXPECT_EQ(s.AppHandle, 7);
    EXPECT_EQ(s.ParentWindow, 9);
    EXPECT_STREQ(s.Params(), "ModalFormMsg=1");

    // A text longer than the buffer is cut without splitting a character.
    QByteArray longText(kParamTextCapacity - 2, 'a');
    // Each of these characters takes three bytes in UTF-8. After capacity minus 2 letters and with
    // one byte needed for the terminator, a single byte is free, so a plain byte cut would leave a
    // broken character.
    longText += QStringLiteral("税税").toUtf8();
    s.KeepHostArguments(0, 0, longText.constData());
    const QByteArray kept(s.Params());
    EXPECT_LT(kept.size(), kParamTextCapacity);
    // A broken sequence would decode to the replacement character and encode to other bytes, so an
    // unchanged round trip proves the cut fell between characters.
    EXPECT_TRUE(QString::fromUtf8(kept).toUtf8() == kept);
    // A null pointer is accepted and clears the text kept from the call before.
    s.KeepHostArguments(0, 0, nullptr);
    EXPECT_STREQ(s.Params(), "");
}

} // namespace
} // namespace taxpaytest
