// The payment flow from the entry ShowNoticeZlxqgz: the checks that end it, the penalty
// notification accepted through exchange 6025, the decision, and the payment; the documents'
// fields and prints.
#include "TaxPayFixture.h"

#include "Kestrine.h"
#include "KestrineHost.h"
#include "ScriptedAnswers.h"
#include "Tessel.h"
#include "TesselTreeList.h"
#include "f_DataVO.h"
#include "c_taxpay_rules.h"
#include "f_PenaltyNotice.h"
#include "f_TaxPay.h"
#include "f_TaxPayEntries.h"
#include "f_TaxPayForm.h"
#include "f_TaxPayState.h"

#include <QDate>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <functional>
#include <map>

namespace taxpaytest {
namespace {

using wexoauth::Answer;
using wexoauth::AuthorityFile;

// Builds the authority's answer with one decision document. Its number ends in 7号 while
// PenaltyCase writes 1号, so a dialog that shows 7号 must have got its row through the exchange.
Answer Decision(const QString& order, const QString& fj)
{
    Answer a;
    // The bytes are converted to GBK to agree with the encoding the XML declares.
    a.files << AuthorityFile { QStringLiteral("CFJDS_01.xml"),
        wexoauth::toGbk(QStringLiteral(
            "<?xml version=\"1.0\" encoding=\"GBK\"?><DZSBB><CFJDSXX>"
            "<BTXX WJLX=\"31\" KJYWRBM=\"A1\"/><SWXZCFJDS><ROW NBBH=\"1\" WYSBH=\"%1\" "
            "KJYWRBM=\"A1\" SBBH=\"SB1\" SWJG_MC=\"某区税务局\" WSBH_CFJDS=\"决字〔2012〕7号\" "
            "FLYJ=\"《中华人民共和国税收征收管理法》第六十二条\" CFLX=\"1\" FJ=\"%2\" "
            "FSRQ_CFJDS=\"20120125\"/></SWXZCFJDS></CFJDSXX></DZSBB>")
                            .arg(order, fj)) };
    return a;
}

// Runs the flow from its exported entry with the modal runner replaced. No dialog enters its own
// event loop: a step registered under the dialog's object name works the controls directly, and
// what it returns is the result the flow sees.
class FlowTest : public TaxPayTest {
protected:
    void SetUp() override
    {
        TaxPayTest::SetUp();
        // Each dialog the flow opens is handed to the step the test gave for its class.
        SetModalRunner([this](QDialog& dlg) {
            // Recorded before the step is looked up, so shown lists the dialogs in opening order,
            // even those without a step.
            shown << dlg.objectName();
            auto step = steps.find(dlg.objectName());
            // A dialog without a step counts as rejected, so an unexpected one ends up in shown
            // instead of blocking the test.
            return step == steps.end() ? int(QDialog::Rejected) : step->second(dlg);
        });
    }
    void Start()
    {
        // The rest of the array is filled with zeros, so the text is terminated.
        char params[kParamTextCapacity] = "ModalFormMsg=0";
        // 11 is an arbitrary handle that a test later looks for in the module state. The entry is
        // expected to return 1 whether the flow stops at a check or goes on to a dialog.
        EXPECT_EQ(ShowNoticeZlxqgz(11, 0, params), 1);
    }

    QStringList shown;
    std::map<QString, std::function<int(QDialog&)>> steps;
};

TEST_F(FlowTest, ChecksThatEndTheFlow)
{
    Start(); // nothing declared, no order, nothing unpaid
    EXPECT_EQ(Boxes(), QStringList { QStringLiteral("没有税款需要缴纳！") });
    EXPECT_TRUE(shown.isEmpty());

    // Drops the prompts of the first start, so the next comparison sees only those of the second.
    ScriptedAnswers::clear();
    // With an unpaid row present, the box about nothing to pay no longer applies; the stop must
    // come from the declaration.
    PaymentRow(QStringLiteral("W1"), QStringLiteral("0101"), 100, 100);
    Declaration(QStringLiteral("W1"), 1, 1, 0, QStringLiteral("2012-01-05 10:00:00"));
    Start();
    EXPECT_EQ(Boxes(), QStringList { QStringLiteral("已申报未反馈状态下不能进行缴款\r\n请先获取反馈！") });
    EXPECT_TRUE(shown.isEmpty());
}

TEST_F(FlowTest, UnpaidTaxWithoutNoticeGoesStraightToThePayment)
{
    PaymentRow(QStringLiteral("W1"), QStringLiteral("0101"), 100, 100);
    // An open order whose notification was dealt with already.
    PenaltyCase(QStringLiteral("Z1"));
    // Only the notification changes. The order itself keeps CLZT 0, so it is still found as the
    // current order while its notification no longer opens a dialog.
    Exec(QStringLiteral("UPDATE SWXZCFGZS SET CLZT = 2"));
    // -1 tells a step that never ran from a dialog with an empty list.
    int rows = -1;
    steps[QStringLiteral("frm_TaxPay")] = [&](QDialog& d) {
        // The cast relies on the object name: the runner calls this step only for a dialog named
        // frm_TaxPay.
        rows = static_cast<Tfrm_TaxPay&>(d).TLMain->Model()->RowCount();
        return 0;
    };
    Start();
    EXPECT_EQ(shown, QStringList { QStringLiteral("frm_TaxPay") });
    // The one row is W1, since PenaltyCase writes nothing to the payment table.
    EXPECT_EQ(rows, 1);
    EXPECT_EQ(TaxPayState().CurrentOrder, QStringLiteral("Z1"));
    EXPECT_EQ(TaxPayState().AppHandle, 11);
    EXPECT_STREQ(TaxPayState().Params(), "ModalFormMsg=0");
}

TEST_F(FlowTest, NoticeAcceptedThenDecisionThenPayment)
{
    // No decision is stored at the start, so the one shown later has to come from the authority.
    PenaltyCase(QStringLiteral("Z1"), QStringLiteral("50"), false);
    server.setHandler(caDownLoadCFJDS, [](const wexoauth::ReceivedRequest&) {
        return Decision(QStringLiteral("Z1"), QStringLiteral("50"));
    });
    steps[QStringLiteral("frm_Cfgz")] = [&](QDialog& d) {
        auto& n = static_cast<Tfrm_Cfgz&>(d);
        EXPECT_EQ(n.edtSwjgmc->text(), QStringLiteral("某区税务局"));
        EXPECT_EQ(n.edtSwjgmc3->text(), QStringLiteral("某区税务局"));
        EXPECT_EQ(n.edtKjywrmc->text(), QStringLiteral("某公司"));
        EXPECT_EQ(n.edtFj->text(), QStringLiteral("50"));
        EXPECT_EQ(n.edtFjcn->text(), QStringLiteral("伍拾圆"));
        EXPECT_EQ(n.edtWsbh->text(), QStringLiteral("告字〔2012〕1号"));
        // The stored "20120121" passes through the numeral form: the month's leading zero is
        // dropped and day 21 becomes "二十一".
        EXPECT_EQ(n.edtRq->text(), QStringLiteral("二〇一二年一月二十一日"));
        // The deadline is spread over three fields; joined again, "2012", "02" and "20" must give
        // the stored text.
        EXPECT_EQ(n.edtGzqxN->text() + n.edtGzqxY->text() + n.edtGzqxR->text(), QStringLiteral("20120220"));
        const TTreeListModel* m = n.TLMain->Model();
        EXPECT_EQ(m->RowCount(), 1);
        EXPECT_EQ(m->Text(0, 1), QStringLiteral("个人所得税"));
        EXPECT_EQ(m->Text(0, 2), QStringLiteral("正常工资薪金所得")) << "the overdue item has its name";
        EXPECT_EQ(m->Text(0, 3), QStringLiteral("2011-11-01"));
        EXPECT_EQ(m->Text(0, 5), QStringLiteral("12"));
        EXPECT_TRUE(n.BtnAccept->isEnabled());
        // click() runs the connected slots before it returns, so the outcome can be checked on the
        // next line.
        n.BtnAccept->click();
        EXPECT_TRUE(n.ExchangeSucceeded) << n.LastResultText.toStdString();
        // Hands the flow the result that accepting left in the dialog; this is what leads it on to
        // the decision.
        return n.result();
    };
    steps[QStringLiteral("frm_Cfjd")] = [&](QDialog& d) {
        auto& j = static_cast<Tfrm_Cfjd&>(d);
        EXPECT_EQ(j.edtWsbh->text(), QStringLiteral("决字〔2012〕7号"));
        // The downloaded document has no FJ_CN attribute, so these capitals must be worked out
        // from the amount 50.
        EXPECT_EQ(j.edtFjcn->text(), QStringLiteral("伍拾圆"));
        EXPECT_EQ(j.edtRq->text(), QStringLiteral("二〇一二年一月二十五日"));
        EXPECT_EQ(j.TLMain->Model()->RowCount(), 1);
        EXPECT_EQ(j.TLMain->Model()->Text(0, 2), QStringLiteral("正常工资薪金所得"));
        j.BtnOK->click();
        return j.result();
    };
    // No payment row was inserted by this test, so a count of 1 means the fine was added while the
    // flow ran.
    int rows = -1;
    steps[QStringLiteral("frm_TaxPay")] = [&](QDialog& d) {
        rows = static_cast<Tfrm_TaxPay&>(d).TLMain->Model()->RowCount();
        return 0;
    };
    Start();
    EXPECT_EQ(shown,
        (QStringList {
            QStringLiteral("frm_Cfgz"), QStringLiteral("frm_Cfjd"), QStringLiteral("frm_TaxPay") }));
    // Fatal, because lastRequest needs at least one request to look at.
    ASSERT_FALSE(server.requests().isEmpty());
    EXPECT_EQ(server.lastRequest().actionCode, int(caDownLoadCFJDS));
    EXPECT_EQ(rows, 1) << "the fine is to be paid";
    // The order is dealt with: a new start finds nothing open but the fine.
    EXPECT_EQ(GetOpenRectifyOrder(kAgent), QString());
}

TEST_F(FlowTest, RefusedOrFailedAcceptEndsOrKeepsTheNotice)
{
    PenaltyCase(QStringLiteral("Z1"), QStringLiteral("50"), false);
    // The server answers with an error of the authority, whose text must reach the operator
    // through the result text.
    Answer refused;
    refused.kind = wexoauth::AnswerKind::AuthorityError;
    refused.errorText = QStringLiteral("告知书已过期");
    server.setAnswer(refused);
    steps[QStringLiteral("frm_Cfgz")] = [&](QDialog& d) {
        auto& n = static_cast<Tfrm_Cfgz&>(d);
        n.BtnAccept->click();
        EXPECT_FALSE(n.ExchangeSucceeded);
        EXPECT_TRUE(n.LastResultText.contains(QStringLiteral("告知书已过期")))
            << n.LastResultText.toStdString();
        // Rejected is 0, which is also the result of a QDialog that was never closed; a successful
        // accept would have left another value.
        EXPECT_EQ(n.result(), int(QDialog::Rejected)) << "a failed accept keeps the notification open";
        n.BtnRefuse->click();
        return n.result();
    };
    Start();
    // Neither the decision nor the payment dialog may open after a refusal.
    EXPECT_EQ(shown, QStringList { QStringLiteral("frm_Cfgz") });
    EXPECT_EQ(Scalar(QStringLiteral("SELECT CLZT FROM SWXZCFGZS")).toInt(), 0) << "refusing writes nothing";
}

TEST_F(FlowTest, DeniedOperatorCanOnlyPrintOrRefuse)
{
    PenaltyCase(QStringLiteral("Z1"));
    GetMainFrameDataVO()->setStringParameter(QStringLiteral("DLCS_ISPASSED"), QStringLiteral("0"));
    // Starts as true so that the test fails if the dialog never opens.
    bool acceptEnabled = true;
    steps[QStringLiteral("frm_Cfgz")] = [&](QDialog& d) {
        acceptEnabled = static_cast<Tfrm_Cfgz&>(d).BtnAccept->isEnabled();
        return int(QDialog::Rejected);
    };
    Start();
    EXPECT_FALSE(acceptEnabled);
}

// Several documents of one declaration (kept by an earlier version): the notice shown is the
// latest, the decision shown the one the fine to pay comes from.
TEST_F(FlowTest, TheDialogsShowTheDocumentTheAmountComesFrom)
{
    // The notification and the first decision both carry 500. The rows added next compete with
    // them: an older notification over 900 and a later decision over 200.
    PenaltyCase(QStringLiteral("Z1"), QStringLiteral("500"), true);
    // Inserted last but dated earlier, so taking the newest insertion would show the wrong
    // notification.
    Exec(QStringLiteral("INSERT INTO SWXZCFGZS (NBBH, WYSBH, KJYWRBM, SWJG_MC, WSBH_CFGZS, FJ, FJ_CN, FSRQ_CFGZS, CLZT) "
                        "VALUES ('0', 'Z1', 'A1', '某区税务局', '告字〔2011〕9号', 900, '玖佰圆', '20111201', 0)"));
    Exec(QStringLiteral("INSERT INTO SWXZCFJDS (NBBH, WYSBH, KJYWRBM, SWJG_MC, WSBH_CFJDS, FJ, FLYJ, FSRQ_CFJDS, CLZT) "
                        "VALUES ('2', 'Z1', 'A1', '某区税务局', '决字〔2012〕2号', 200, '法', '2012-02-25', 0)"));
    TaxPayState().CurrentOrder = QStringLiteral("Z1");
    // Makes a new dialog on each call, so the second call reads the database again after the fine
    // row was added.
    auto shown = [] {
        Tfrm_Cfjd j;
        j.FormShow();
        return (j.edtWsbh->text() + QLatin1Char('/') + j.edtFj->text()).toStdString();
    };
    EXPECT_EQ(shown(), "决字〔2012〕2号/200") << "without a fine row: the latest decision";
    // The fine agrees with the first decision in amount, 500, and its BZ of '1' equals that
    // decision's NBBH. It must win over the later decision.
    Exec(QStringLiteral("INSERT INTO JKMXXX (WYSBH, SBBH, ZSXM_DM, ZSPM_DM, SKSSQ_S, SKSSQ_Z, SDYF, KJYWRBM, SJYNSE, BCJNJE, "
                        "SKSX, JKZT, BZ) VALUES ('Z1', 'B', '06', '9901', '20111101', '20111130', '201201', 'A1', 500, 500, "
                        "'30', 0, '1')"));
    EXPECT_EQ(shown(), "决字〔2012〕1号/500") << "the decision of the fine to pay";
    Tfrm_Cfgz n;
    n.FormShow();
    EXPECT_EQ(n.edtWsbh->text(), QStringLiteral("告字〔2012〕1号")) << "the latest notice";
}

TEST_F(FlowTest, DocumentsEdgeCasesAndPrints)
{
    // A fine that is no number shows which texts are copied from the database and which are
    // computed.
    PenaltyCase(QStringLiteral("Z1"), QStringLiteral("abc"));
    // Four characters are no full date, so the three deadline fields must fall back to today.
    Exec(QStringLiteral("UPDATE ZLXQGZTZS SET GZQX = '2012'"));
    Exec(QStringLiteral("INSERT INTO YQMXXX (NBBH, ZSXM_DM, ZSPM_DM, WYSBH, KJYWRBM, SKSSQ_S, SKSSQ_Z, YQTS) "
                        "VALUES ('2', '10', '0101', 'Z1', 'A1', '20111201', '20111231', 3)"));
    TaxPayState().CurrentOrder = QStringLiteral("Z1");
    // Copies the print's layout from the installation sources into the test's folder. If the
    // source cannot be opened, an empty file is written and the print check below is what fails.
    wexotest::writeFile(dir.path(), QStringLiteral("report/rpt_swxzcfgz.xml"), [] {
        QFile f(wexotest::installSourceDir() + QStringLiteral("report/rpt_swxzcfgz.xml"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }());
    {
        Tfrm_Cfgz n;
        n.FormShow();
        const QDate today = QDate::currentDate();
        EXPECT_EQ(n.edtGzqxN->text() + n.edtGzqxY->text() + n.edtGzqxR->text(),
            today.toString(QStringLiteral("yyyyMMdd")));
        EXPECT_EQ(n.edtFjcn->text(), QStringLiteral("伍拾圆")) << "the capitals as the authority sent them";
        // Another tax kind shows an empty cell but prints its code; the rows print numbered.
        EXPECT_EQ(n.TLMain->Model()->Text(1, 1), QString());
        TPrintYQXX feeder(*n.Zspm, n.Agent);
        TReportData data;
        QString message;
        ASSERT_TRUE(feeder.OpenOverdueRows(data, message)) << message.toStdString();
        // Fatal, because the checks below index the second row.
        ASSERT_EQ(data.Rows.size(), 2);
        EXPECT_EQ(data.Rows[1][data.FieldIndex(QStringLiteral("ZSXM_DM"))], QStringLiteral("10"));
        // Kind "06" prints as its name and kind "10" as the code itself, whereas the grid leaves
        // the cell for "10" empty.
        EXPECT_EQ(data.Rows[0][data.FieldIndex(QStringLiteral("ZSXM_DM"))], QStringLiteral("个人所得税"));
        EXPECT_EQ(data.Rows[1][data.FieldIndex(QStringLiteral("NBBH"))], QStringLiteral("2"));
        EXPECT_EQ(data.Rows[1][data.FieldIndex(QStringLiteral("SKSSQ_S"))], QStringLiteral("2011-12-01"));

        const QString pdf = dir.file(QStringLiteral("cfgz.pdf"));
        // The file name has to be queued before the click, because the prompt is answered while
        // the click is still running.
        ScriptedAnswers::push(pdf);
        n.BtnPrint->click();
        // QFileInfo gives size 0 for a file that does not exist, so this covers both a print not
        // written and an empty one. On failure the prompts shown are printed.
        EXPECT_TRUE(QFileInfo(pdf).size() > 0) << Asked().join(u'|').toStdString();
    }
    {
        Tfrm_Cfjd j;
        j.FormShow();
        // The raw text stays visible, though no capitals can be made from it.
        EXPECT_EQ(j.edtFj->text(), QStringLiteral("abc"));
        EXPECT_EQ(j.edtFjcn->text(), QString()) << "a fine that is no number has no capitals";
    }
    // An order without overdue rows: the document's error box, print refused.
    ScriptedAnswers::clear();
    Exec(QStringLiteral("DELETE FROM YQMXXX"));
    // Dropping the table makes the read of the overdue rows fail, where deleting the rows alone
    // would give an empty result.
    Exec(QStringLiteral("DROP TABLE YQMXXX"));
    Tfrm_Cfjd j;
    j.FormShow();
    j.BtnPrint->click();
    // The first box comes from filling the dialog and the second from the print button, so their
    // order matters.
    EXPECT_EQ(Boxes(),
        (QStringList { QStringLiteral("初始化税务行政处罚决定书失败！"), QStringLiteral("没有数据！") }));
}

} // namespace
} // namespace taxpaytest
