// The payment dialog against the simulated authority: compute and pay, an authority error block,
// a stale late-fee row that cannot be deleted, a blocking late fee, a failed run after a
// success, the operator gate and an empty list.
#include "TaxPayFixture.h"

#include "KestrineHost.h"
#include "ScriptedAnswers.h"
#include "Tessel.h"
#include "TesselTreeList.h"
#include "f_TaxPay.h"
#include "f_TaxPayForm.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <stdexcept>

namespace taxpaytest {
namespace {

using wexoauth::Answer;
using wexoauth::AnswerKind;
using wexoauth::AuthorityFile;

// The late-fee answer (WJLX 34) with rows "WYSBH:fee:JGZT".
Answer LateFees(const QStringList& rows)
{
    QString body;
    // Without rows the ZNJMX element stays empty, which is still a successful answer: nothing is
    // owed for lateness.
    for (const QString& r : rows) {
        // "W1:1.50:0" becomes WYSBH W1, SBBH SBW1, ZNJ 1.50 and JGZT 0. All three parts must be
        // given, since they are read by index without a check.
        const QStringList f = r.split(u':');
        body += QStringLiteral(
            "<ROW WYSBH=\"%1\" SBBH=\"SB%1\" ZSXM_DM=\"06\" ZSPM_DM=\"0101\" SKSSQ_S=\"20111201\" "
            "SKSSQ_Z=\"20111231\" ZNJ=\"%2\" ZNTS=\"5\" JGZT=\"%3\" JZRQ=\"20120115\"/>")
                    .arg(f[0], f[1], f[2]);
    }
    Answer a;
    a.files << AuthorityFile { QStringLiteral("ZNJ_01.xml"),
        wexoauth::toGbk(QStringLiteral("<?xml version=\"1.0\" encoding=\"GBK\"?><DZSBB><ZNJXX>"
                                       "<BTXX WJLX=\"34\" KJYWRBM=\"A1\"/><ZNJMX>%1</ZNJMX>"
                                       "</ZNJXX></DZSBB>")
                            .arg(body)) };
    return a;
}

Answer Paid()
{
    Answer a;
    a.kind = AnswerKind::Code;
    a.code = 7001;
    return a;
}

// Serves as the refusal of a compute as well as of a payment. The text is what the dialog has to
// pass on to the operator in LastResultText.
Answer Refused()
{
    Answer a;
    a.kind = AnswerKind::AuthorityError;
    a.errorCode = QStringLiteral("3001");
    a.errorText = QStringLiteral("缴款帐户余额不足");
    return a;
}

class PayTest : public TaxPayTest {
protected:
    // The registered operations outlive a single test, and AFailedRunAfterASuccessReportsFailure
    // replaces one with a version that throws. Registering the defaults again keeps that from
    // reaching the next test.
    void TearDown() override
    {
        RegisterDefaultComOperations();
        TaxPayTest::TearDown();
    }
    // Sets what the compute button will get. The answer is captured by value, because the caller's
    // temporary is gone by the time the request arrives. A second call replaces the first, which
    // lets a test change the answer between two clicks.
    void Answer6026(const Answer& a)
    {
        server.setHandler(caDownLoadZNJ, [a](const wexoauth::ReceivedRequest&) { return a; });
    }
    void Answer6027(const Answer& a)
    {
        server.setHandler(caUpLoadSKJN, [a](const wexoauth::ReceivedRequest&) { return a; });
    }
    // Counts what reached the simulated authority, so 0 proves that a run stopped before sending
    // anything.
    int Requests(int action) const
    {
        int n = 0;
        for (const auto& r : server.requests())
            n += r.actionCode == action;
        return n;
    }
    // States 0 and 2 are the open ones. Computed late-fee rows are in the same table and are
    // counted too, so one declaration with a late fee gives 2.
    static int Unpaid()
    {
        return Scalar(QStringLiteral("SELECT COUNT(*) FROM JKMXXX WHERE KJYWRBM = 'A1' AND JKZT IN (0, 2)"))
            .toInt();
    }
    std::unique_ptr<Tfrm_TaxPay> Open()
    {
        auto dlg = std::make_unique<Tfrm_TaxPay>();
        dlg->FormShow();
        return dlg;
    }
};

TEST_F(PayTest, ComputedAndPaidInFull)
{
    PaymentRow(QStringLiteral("W1"), QStringLiteral("0101"), 1234.5, 1234.5);
    // Due 200, but 80 to pay this time: the footer sums the second amount, so 1,234.50 + 80 gives
    // 1,314.50.
    PaymentRow(QStringLiteral("W2"), QStringLiteral("0101"), 200, 80, 2);
    PaymentRow(QStringLiteral("W0"), QStringLiteral("0101"), 99, 99, 3); // paid earlier: not listed
    auto dlg = Open();
    TTreeListModel* m = dlg->TLMain->Model();
    ASSERT_EQ(m->RowCount(), 2);
    EXPECT_EQ(m->Value(0, tpcXh).toInt(), 1);
    EXPECT_EQ(m->Text(0, tpcZsxm), QStringLiteral("个人所得税"));
    EXPECT_EQ(m->Text(0, tpcSkssqS), QStringLiteral("2011-12-01"));
    EXPECT_EQ(m->Text(1, tpcJkzt), QStringLiteral("2"));
    // The footer row: the count under 序号, the sum under 本次缴纳金额, nothing elsewhere.
    EXPECT_TRUE(dlg->TLMain->FooterVisible());
    EXPECT_EQ(dlg->TLMain->FooterCellText(tpcXh), QStringLiteral("合计：2 条"));
    EXPECT_EQ(dlg->TLMain->FooterCellText(tpcBcjnje), QStringLiteral("1,314.50"));
    for (int col : { tpcZsxm, tpcSjynse, tpcDqjkje })
        EXPECT_EQ(dlg->TLMain->FooterCellText(col), QString()) << "column " << col;
    EXPECT_TRUE(dlg->BtnJs->isEnabled());
    // Pay stays closed until the late fees have been computed, even though there are rows to pay.
    EXPECT_FALSE(dlg->BtnSkjn->isEnabled());

    // The computed late fees join the list, one row for each declaration, and pay opens.
    Answer6026(LateFees({ QStringLiteral("W1:1.50:0"), QStringLiteral("W2:0.80:0") }));
    dlg->BtnJs->click();
    EXPECT_TRUE(dlg->ExchangeSucceeded) << dlg->LastResultText.toStdString();
    EXPECT_TRUE(dlg->LastResultText.contains(QStringLiteral("滞纳金"))) << dlg->LastResultText.toStdString();
    ASSERT_EQ(m->RowCount(), 4);
    // The inner ORDER BY fixes the order in which the rows are joined, so that the text can be
    // compared whole.
    EXPECT_EQ(
        Scalar(QStringLiteral("SELECT GROUP_CONCAT(WYSBH || '=' || BCJNJE, ' ') FROM (SELECT * FROM JKMXXX "
                              "WHERE ZSPM_DM = '9900' ORDER BY WYSBH)"))
            .toString(),
        QStringLiteral("W1=1.5 W2=0.8"));
    EXPECT_EQ(dlg->TLMain->FooterCellText(tpcXh), QStringLiteral("合计：4 条"));
    // The earlier 1,314.50 plus the late fees 1.50 and 0.80.
    EXPECT_EQ(dlg->TLMain->FooterCellText(tpcBcjnje), QStringLiteral("1,316.80"));
    EXPECT_TRUE(dlg->BtnSkjn->isEnabled());

    Answer6027(Paid());
    dlg->BtnSkjn->click();
    EXPECT_TRUE(dlg->ExchangeSucceeded) << dlg->LastResultText.toStdString();
    EXPECT_EQ(Unpaid(), 0);
    // Three rows: W1 and W2 paid now, and W0, which was in state 3 from the start.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM JKMXXX WHERE JKZT = 3")).toInt(), 3)
        << "the declarations' rows paid, the computed late-fee rows gone";
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM JKMXXX WHERE ZSPM_DM = '9900'")).toInt(), 0);
    EXPECT_EQ(m->RowCount(), 0);
    EXPECT_EQ(dlg->TLMain->FooterCellText(tpcXh), QStringLiteral("合计：0 条"));
    EXPECT_EQ(dlg->TLMain->FooterCellText(tpcBcjnje), QStringLiteral("0.00"));
    EXPECT_FALSE(dlg->BtnJs->isEnabled());
    EXPECT_FALSE(dlg->BtnSkjn->isEnabled());
    // Both declarations travel in a single request, not one request for each row.
    EXPECT_EQ(Requests(caUpLoadSKJN), 1);
}

TEST_F(PayTest, AnErrorBlockPaysNothingAndShowsTheAuthoritysText)
{
    PaymentRow(QStringLiteral("W1"), QStringLiteral("0101"), 100, 100);
    auto dlg = Open();
    // A compute that finds no late fee opens the pay button as well; what counts is that it
    // succeeded.
    Answer6026(LateFees({}));
    dlg->BtnJs->click();
    ASSERT_TRUE(dlg->BtnSkjn->isEnabled()) << dlg->LastResultText.toStdString();

    Answer6027(Refused());
    dlg->BtnSkjn->click();
    EXPECT_FALSE(dlg->ExchangeSucceeded);
    EXPECT_TRUE(dlg->LastResultText.contains(QStringLiteral("缴款帐户余额不足")))
        << dlg->LastResultText.toStdString();
    EXPECT_EQ(Unpaid(), 1);
    EXPECT_EQ(dlg->TLMain->Model()->RowCount(), 1);
    EXPECT_TRUE(dlg->BtnJs->isEnabled());
    // After a refused payment the compute is open and pay is closed, so the late fees have to be
    // computed again before another attempt.
    EXPECT_FALSE(dlg->BtnSkjn->isEnabled());
}

TEST_F(PayTest, AStaleLateFeeRowThatCannotBeDeletedStopsThePayment)
{
    PaymentRow(QStringLiteral("W1"), QStringLiteral("0101"), 100, 100);
    auto dlg = Open();
    Answer6026(LateFees({ QStringLiteral("W1:2.00:0") }));
    dlg->BtnJs->click();
    ASSERT_TRUE(dlg->BtnSkjn->isEnabled()) << dlg->LastResultText.toStdString();
    // Makes SQLite refuse to delete the computed late-fee row, which is stored with SKSX 40. The
    // trigger is created after the compute, so the payment run is the first to meet it.
    Exec(QStringLiteral("CREATE TRIGGER keep_fee BEFORE DELETE ON JKMXXX WHEN OLD.SKSX = '40' "
                        "BEGIN SELECT RAISE(ABORT, 'locked'); END"));

    // The authority would accept the payment, so the failure below can only come from the
    // database.
    Answer6027(Paid());
    dlg->BtnSkjn->click();
    EXPECT_FALSE(dlg->ExchangeSucceeded);
    EXPECT_EQ(dlg->LastResultText, QStringLiteral("执行数据库操作失败！"));
    EXPECT_EQ(Requests(caUpLoadSKJN), 0) << "nothing is sent with the stale row";
    // W1 and its late-fee row are both still there and unpaid.
    EXPECT_EQ(Unpaid(), 2);
    EXPECT_FALSE(dlg->BtnSkjn->isEnabled());
}

TEST_F(PayTest, ABlockingLateFeeKeepsPayDisabled)
{
    PaymentRow(QStringLiteral("W1"), QStringLiteral("0101"), 100, 100);
    auto dlg = Open();
    // The last part, JGZT 1, marks the late fee as blocking. The compute itself succeeds and the
    // row is listed, but pay must not open.
    Answer6026(LateFees({ QStringLiteral("W1:3.00:1") }));
    dlg->BtnJs->click();
    EXPECT_TRUE(dlg->ExchangeSucceeded) << dlg->LastResultText.toStdString();
    EXPECT_EQ(dlg->TLMain->Model()->RowCount(), 2);
    EXPECT_FALSE(dlg->BtnSkjn->isEnabled());

    // A compute that fails leaves the list and the pay button as they were.
    Answer6026(Refused());
    dlg->BtnJs->click();
    EXPECT_FALSE(dlg->ExchangeSucceeded);
    EXPECT_EQ(dlg->TLMain->Model()->RowCount(), 2);
    EXPECT_FALSE(dlg->BtnSkjn->isEnabled());
}

TEST_F(PayTest, AFailedRunAfterASuccessReportsFailure)
{
    PaymentRow(QStringLiteral("W1"), QStringLiteral("0101"), 100, 100);
    auto dlg = Open();
    Answer6026(LateFees({}));
    dlg->BtnJs->click();
    ASSERT_TRUE(dlg->ExchangeSucceeded);
    ASSERT_TRUE(dlg->BtnSkjn->isEnabled());

    // The payment's exchange breaks down with an exception: the run is a failure, not the
    // earlier compute's success.
    RegisterComOperation(caUpLoadSKJN, [](TComBuisin&, QString& message, const QString&) -> bool {
        // The message is set before the throw, as when an exchange breaks off halfway. The
        // exception has to be caught below the click, or the checks after it would not be reached.
        message = QStringLiteral("通讯中断");
        throw std::runtime_error("broken");
    });
    dlg->BtnSkjn->click();
    // The flag was true after the compute, so the payment run has to reset it instead of leaving
    // the old value.
    EXPECT_FALSE(dlg->ExchangeSucceeded);
    EXPECT_EQ(Unpaid(), 1);
    EXPECT_EQ(dlg->TLMain->Model()->RowCount(), 1);
    EXPECT_TRUE(dlg->BtnJs->isEnabled()) << "a failed payment does not count as one that emptied the list";
    EXPECT_FALSE(dlg->BtnSkjn->isEnabled());
}

TEST_F(PayTest, GateAndEmptyListDisableBothButtons)
{
    {
        auto dlg = Open(); // nothing to pay
        EXPECT_EQ(dlg->TLMain->Model()->RowCount(), 0);
        EXPECT_FALSE(dlg->BtnJs->isEnabled());
        EXPECT_FALSE(dlg->BtnSkjn->isEnabled());
    }
    // With a row to pay, the missing operator is the one reason left for the compute button to be
    // closed.
    PaymentRow(QStringLiteral("W1"), QStringLiteral("0101"), 100, 100);
    KestrineHost::SetCurrentOperator(QString(), QString()); // the host reports no login
    auto dlg = Open();
    EXPECT_EQ(dlg->TLMain->Model()->RowCount(), 1);
    EXPECT_FALSE(dlg->BtnJs->isEnabled());
    EXPECT_FALSE(dlg->BtnSkjn->isEnabled());
}

TEST_F(PayTest, AccountsPickListsDefaultFirst)
{
    // Three accounts with the same payment method, which must be offered once. 222 is the default
    // and comes first although it was inserted second; 333 is also flagged as default, but its
    // ZTBZ of 1 keeps it out of the list.
    Exec(QStringLiteral(
        "INSERT INTO JKZHXX (KJYWRBM, JKFSDM, JKFSMC, YHZLDM, YHMC, ZHDM, SFMRZH, ZTBZ) VALUES "
        "('A1', '1', '银行扣款', '01', '工商银行', '111', '0', 0), "
        "('A1', '1', '银行扣款', '02', '建设银行', '222', '1', 0), "
        "('A1', '1', '银行扣款', '03', '农业银行', '333', '1', 1)"));
    auto dlg = Open();
    EXPECT_EQ(dlg->CboJkfs->count(), 1);
    ASSERT_EQ(dlg->CboNszh->count(), 2);
    EXPECT_EQ(dlg->CboNszh->currentText(), QStringLiteral("建设银行【222】"));
    EXPECT_EQ(dlg->CboNszh->currentData().toString(), QStringLiteral("222"));
    // The dialog was never shown on screen, so isVisible would be false in any case. isVisibleTo
    // asks whether the panel would appear along with the dialog.
    EXPECT_FALSE(dlg->pnlAccounts->isVisibleTo(dlg.get()));
}

} // namespace
} // namespace taxpaytest
