// The payment module's checks: the declaration state, the open rectification order, what is to
// be paid, the operator gate, and the module state's copy of the host's parameter text.
#include "TaxPayFixture.h"

#include "Fendry.h"
#include "Kestrine.h"
#include "KestrineHost.h"
#include "f_DataVO.h"
#include "f_TaxPayState.h"

#include <QFile>

namespace taxpaytest {
namespace {

using StateTest = TaxPayTest;

TEST_F(StateTest, DeclarationStateOfTheMonth)
{
    QString msg;
    EXPECT_TRUE(CheckDeclarationState(msg)) << "no declaration this month does not block";

    // A correction already declared and fed back lets the flow go on.
    Declaration(QStringLiteral("W1"), 1, 3, 1, QStringLiteral("2012-01-05 10:00:00"));
    EXPECT_TRUE(CheckDeclarationState(msg));

    // The latest declaration decides, whatever order the rows were stored in: a later correction
    // not yet declared blocks, then a later declaration waiting for feedback.
    Declaration(QStringLiteral("W0"), 0, 0, 1, QStringLiteral("2012-01-06 09:00:00"));
    EXPECT_FALSE(CheckDeclarationState(msg));
    EXPECT_EQ(msg, QStringLiteral("当前状态为修正申报\r\n请先做申报处理，然后再缴款！"));
    Declaration(QStringLiteral("W2"), 1, 1, 0, QStringLiteral("2012-01-07 09:00:00"));
    EXPECT_FALSE(CheckDeclarationState(msg));
    EXPECT_EQ(msg, QStringLiteral("已申报未反馈状态下不能进行缴款\r\n请先获取反馈！"));

    // Another agent's or another month's rows are not looked at.
    Exec(QStringLiteral("DELETE FROM SBZB"));
    Exec(QStringLiteral(
        "INSERT INTO SBZB (KJYWRBM, WYSBH, SBYF, SBBZ, SBFK, SBLX) VALUES ('B2', 'X', '201112', 1, 0, 0)"));
    Exec(QStringLiteral(
        "INSERT INTO SBZB (KJYWRBM, WYSBH, SBYF, SBBZ, SBFK, SBLX) VALUES ('A1', 'Y', '201111', 1, 0, 0)"));
    EXPECT_TRUE(CheckDeclarationState(msg));
}

TEST_F(StateTest, OrdersAndWhatIsToBePaid)
{
    QString msg;
    EXPECT_EQ(GetOpenRectifyOrder(), QString());
    EXPECT_EQ(CheckOpenPenaltyNotice(msg), pcNone);
    EXPECT_EQ(msg, QStringLiteral("没有行政处罚！"));
    EXPECT_EQ(CheckUnpaidTax(msg), pcNone);
    EXPECT_EQ(msg, QStringLiteral("没有税款需要缴纳！"));

    // Two open orders: the smaller number; a closed one does not count.
    PenaltyCase(QStringLiteral("Z2"));
    PenaltyCase(QStringLiteral("Z1"));
    Exec(QStringLiteral("UPDATE ZLXQGZTZS SET CLZT = 1 WHERE WYSBH = 'Z1'"));
    Exec(QStringLiteral("INSERT INTO ZLXQGZTZS (NBBH, WYSBH, KJYWRBM, CLZT) VALUES ('1', 'Z3', 'A1', 0)"));
    Exec(QStringLiteral("INSERT INTO ZLXQGZTZS (NBBH, WYSBH, KJYWRBM, CLZT) VALUES ('1', 'Z0', 'B2', 0)"));
    EXPECT_EQ(GetOpenRectifyOrder(), QStringLiteral("Z2"));

    TaxPayState().CurrentOrder = QStringLiteral("Z2");
    EXPECT_EQ(CheckOpenPenaltyNotice(msg), pcFound);
    TaxPayState().CurrentOrder = QStringLiteral("Z3");
    EXPECT_EQ(CheckOpenPenaltyNotice(msg), pcNone);
    EXPECT_EQ(msg, QStringLiteral("没有税务行政处罚告知书"));

    // Paid rows (3) and settled rows (1) are not to be paid; another agent's rows do not count.
    PaymentRow(QStringLiteral("W1"), QStringLiteral("0101"), 10, 10, 3);
    PaymentRow(QStringLiteral("W2"), QStringLiteral("0101"), 10, 0, 1);
    PaymentRow(
        QStringLiteral("W3"), QStringLiteral("0101"), 10, 10, 0, QStringLiteral("10"), QStringLiteral("B2"));
    EXPECT_EQ(CheckUnpaidTax(msg), pcNone);
    PaymentRow(QStringLiteral("W4"), QStringLiteral("0101"), 10, 4, 2);
    EXPECT_EQ(CheckUnpaidTax(msg), pcFound);
}

TEST_F(StateTest, FailedReadsShowNoStatementAndAreLogged)
{
    const QString log = dir.file(QStringLiteral("fendry.log"));
    SetFendryLogFile(log);
    TaxPayState().CurrentOrder = QStringLiteral("Z1");
    Exec(QStringLiteral("DROP TABLE SWXZCFGZS"));
    Exec(QStringLiteral("DROP TABLE JKMXXX"));
    Exec(QStringLiteral("DROP TABLE SBZB"));
    QString msg;
    EXPECT_EQ(CheckOpenPenaltyNotice(msg), pcFailed);
    EXPECT_EQ(msg, QStringLiteral("执行数据库操作有错或其他错误！"));
    EXPECT_EQ(CheckUnpaidTax(msg), pcFailed);
    EXPECT_EQ(msg, QStringLiteral("执行数据库操作有错或其他错误！"));
    EXPECT_FALSE(CheckDeclarationState(msg));
    EXPECT_EQ(msg, QStringLiteral("执行数据库操作失败！"));
    SetFendryLogFile(QString());
    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("SWXZCFGZS"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("CheckUnpaidTax")));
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
        QByteArray host("ModalFormMsg=1");
        s.KeepHostArguments(7, 9, host.data());
        host.fill('x'); // the host's buffer is gone or reused
    }
    EXPECT_EQ(s.AppHandle, 7);
    EXPECT_EQ(s.ParentWindow, 9);
    EXPECT_STREQ(s.Params(), "ModalFormMsg=1");

    // A text longer than the buffer is cut without splitting a character.
    QByteArray longText(kParamTextCapacity - 2, 'a');
    longText += QStringLiteral("税税").toUtf8();
    s.KeepHostArguments(0, 0, longText.constData());
    const QByteArray kept(s.Params());
    EXPECT_LT(kept.size(), kParamTextCapacity);
    EXPECT_TRUE(QString::fromUtf8(kept).toUtf8() == kept);
    s.KeepHostArguments(0, 0, nullptr);
    EXPECT_STREQ(s.Params(), "");
}

} // namespace
} // namespace taxpaytest
