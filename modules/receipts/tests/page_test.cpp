// The receipt page and the preview dialog, driven through their widgets and the module entries.
#include "ReceiptFixture.h"

#include "Tessel.h"
#include "TesselTreeList.h"
#include "WinMsg.h"
#include "f_evidence_prev.h"
#include "f_evidence_print.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QTemporaryDir>
#include <QTextBrowser>

using namespace receipttest;

namespace {

class ReceiptPageTest : public ReceiptTest {
protected:
    void TearDown() override
    {
        SetEvidencePrevHook({});
        if (Tfrm_evidence_print* p = EvidencePrintPage()) {
            p->close();
            QApplication::processEvents();
        }
        delete EvidencePrintPage();
        ReceiptTest::TearDown();
    }
    Tfrm_evidence_print* Open()
    {
        std::vector<char> params(4096, '\0');
        EXPECT_EQ(ShowEvidencePrint(0, 0, params.data()), 1);
        Tfrm_evidence_print* page = EvidencePrintPage();
        EXPECT_NE(page, nullptr);
        return page;
    }
    // Searches the whole of 2011 (the months as the lists offer them).
    void Search(Tfrm_evidence_print* page, const QString& bgn = S("2011年01月"), const QString& end = S("2011年06月"))
    {
        page->cbFFYFBgn->setCurrentText(bgn);
        page->cbFFYFEnd->setCurrentText(end);
        page->btnSearch->click();
    }
    static QString Column(Tfrm_evidence_print* page, int col)
    {
        QStringList out;
        TTreeListModel* m = page->TLMain->Model();
        for (int r = 0; r < m->RowCount(); ++r) out << m->Value(r, col).toString();
        return out.join(QLatin1Char(','));
    }
    static int RowOf(Tfrm_evidence_print* page, const QString& zzhm)
    {
        TTreeListModel* m = page->TLMain->Model();
        for (int r = 0; r < m->RowCount(); ++r)
            if (m->Value(r, Tfrm_evidence_print::colZZHM).toString() == zzhm) return r;
        return -1;
    }
    static void Select(Tfrm_evidence_print* page, int row)
    {
        page->TLMain->clearSelection();
        page->TLMain->SetFocusedRow(row);
        page->TLMain->selectionModel()->select(page->TLMain->Model()->index(row, 0),
                                               QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
};

}  // namespace

TEST_F(ReceiptPageTest, SearchListsAcceptedTaxpayersAndChecksTheMonths)
{
    Tfrm_evidence_print* page = Open();
    ASSERT_NE(page, nullptr);
    // The lists offer the months of accepted rows, KKFK 3 months included; latest first.
    EXPECT_EQ(page->cbFFYFBgn->count(), 4);
    EXPECT_EQ(page->cbFFYFBgn->currentText(), S("2011年06月"));

    page->cbFFYFBgn->setCurrentIndex(0);
    page->btnSearch->click();
    EXPECT_EQ(Asked(), S("MsgBox: 请选择起始发放月份！"));
    page->cbFFYFBgn->setCurrentText(S("2011年06月"));
    page->cbFFYFEnd->setCurrentText(S("2011年01月"));
    page->btnSearch->click();
    EXPECT_EQ(Asked(), S("MsgBox: 终止发放月份不能大于起始发放月份！"));

    // Choosing a begin month after the end month moves the end month to it.
    page->cbFFYFEnd->setCurrentText(S("2011年01月"));
    page->cbFFYFBgn->setCurrentText(S("2011年02月"));
    page->cbFFYFBgnSelect(1);
    EXPECT_EQ(page->cbFFYFEnd->currentText(), S("2011年02月"));

    Search(page);
    EXPECT_EQ(Asked(), QString());
    EXPECT_EQ(Column(page, Tfrm_evidence_print::colZZHM), kP1 + QLatin1Char(',') + kP2);
    EXPECT_EQ(Column(page, Tfrm_evidence_print::colSDYF), S("2011年01月至2011年02月,2011年06月"));
    EXPECT_EQ(Column(page, Tfrm_evidence_print::colState), S("未打印,未打印"));
    EXPECT_EQ(Column(page, Tfrm_evidence_print::colJSJE), S("13000,2500"));
    // Amounts are shown as in the other lists: two decimals, grouped by thousands.
    EXPECT_EQ(page->TLMain->Model()->Text(0, Tfrm_evidence_print::colJSJE), S("13,000.00"));
    EXPECT_TRUE(page->lbFooter->text().contains(S("计税金额合计：15,500.00"))) << page->lbFooter->text().toStdString();
    EXPECT_EQ(page->Label7->text(), S("共2条记录"));
    EXPECT_FALSE(page->btnPrint->isEnabled());

    // A search by ID number.
    page->edZZHM->setText(kP2);
    page->btnSearch->click();
    EXPECT_EQ(Column(page, Tfrm_evidence_print::colXM), S("李四"));
}

// Batch print marks the rows and the grid; the preview shows the page and voids it; the states
// go back to the list.
TEST_F(ReceiptPageTest, PrintPreviewAndVoidFromThePage)
{
    Tfrm_evidence_print* page = Open();
    ASSERT_NE(page, nullptr);
    Search(page);
    page->TLMain->SelectAll();
    page->TLMainSelectionChanged();
    EXPECT_TRUE(page->btnPrint->isEnabled());
    EXPECT_FALSE(page->btnCancel->isEnabled());

    QTemporaryDir out;
    const QString pdf = out.filePath(S("batch.pdf"));
    ScriptedAnswers::push(true);   // confirm the batch
    ScriptedAnswers::push(pdf);    // the printer: one document for the batch
    page->NPT->trigger();
    EXPECT_EQ(Column(page, Tfrm_evidence_print::colState), S("已打印,已打印"));
    EXPECT_EQ(Marks(kP2), S("D06/0101=1"));
    EXPECT_TRUE(QFile::exists(pdf));
    const QString asked = Asked();
    EXPECT_EQ(asked.count(S("PrintReport:")), 1) << asked.toStdString();
    EXPECT_EQ(Scalar(S("select count(*) from RZB where cznr like '%批量打印代扣代收凭证成功%'")).toInt(), 1);

    // Preview of a printed receipt: void it from the dialog; the row then reads "未打印".
    const int row = RowOf(page, kP1);
    Select(page, row);
    bool shown = false;
    SetEvidencePrevHook([&](Tfrm_evidence_prev& dlg) {
        shown = true;
        EXPECT_FALSE(dlg.btnPrint->isEnabled());
        EXPECT_TRUE(dlg.btnCancel->isEnabled());
        EXPECT_EQ(dlg.pnlPromt->text(), S("本凭证共分 1 页打印  "));
        EXPECT_TRUE(dlg.WebMain->toPlainText().contains(kP1Name));
        dlg.btnCancel->click();
        EXPECT_TRUE(dlg.btnPrint->isEnabled());
        dlg.btnClose->click();
    });
    page->TLMainDblClick(row);
    EXPECT_TRUE(shown);
    EXPECT_EQ(Asked(), S("MsgBox: 纳税人[") + kP1Name + S("]凭证更新作废状态成功！"));
    EXPECT_EQ(page->TLMain->Model()->Value(row, Tfrm_evidence_print::colState).toString(), kStateNotPrinted);
    EXPECT_EQ(Marks(), S("D01/0101=0 D02/0101=0 D02/0401=0 D03/0101=- D04/0101=- D05/0101=-"));

    // A cancelled printer prompt stops the batch without an error list or log line.
    Select(page, row);
    ScriptedAnswers::push(true);
    ScriptedAnswers::push(QString());
    page->NPT->trigger();
    EXPECT_EQ(page->TLMain->Model()->Value(row, Tfrm_evidence_print::colState).toString(), kStateNotPrinted);
    EXPECT_EQ(Scalar(S("select count(*) from RZB where cznr like '%批量打印代扣代收凭证%'")).toInt(), 1);

    // Batch void of the printed one.
    Select(page, RowOf(page, kP2));
    ScriptedAnswers::push(true);
    page->btnCancel->click();
    EXPECT_EQ(Column(page, Tfrm_evidence_print::colState), S("未打印,未打印"));
    EXPECT_EQ(Marks(kP2), S("D06/0101=0"));
}

// A batch whose job fails marks none of its receipts, and the next batch asks for the printer.
TEST_F(ReceiptPageTest, ABatchWhoseJobFailsMarksNothing)
{
    Tfrm_evidence_print* page = Open();
    ASSERT_NE(page, nullptr);
    Search(page);
    page->TLMain->SelectAll();
    page->TLMainSelectionChanged();
    const QString marks = Marks() + S(" | ") + Marks(kP2);
    ScriptedAnswers::push(true);
    ScriptedAnswers::push(S("/dev/full"));   // a device that takes nothing: the job cannot end sound
    ScriptedAnswers::push(true);             // the list of errors
    page->NPT->trigger();
    EXPECT_EQ(Column(page, Tfrm_evidence_print::colState), S("未打印,未打印"));
    EXPECT_EQ(Marks() + S(" | ") + Marks(kP2), marks);
    const QString asked = Asked();
    EXPECT_TRUE(asked.contains(S("IncomePromt:"))) << asked.toStdString();
    EXPECT_EQ(Scalar(S("select count(*) from RZB where cznr like '%批量打印代扣代收凭证失败%'")).toInt(), 1);
    EXPECT_EQ(Scalar(S("select count(*) from RZB where cznr like '%批量打印代扣代收凭证成功%'")).toInt(), 0);

    QTemporaryDir out;
    const QString pdf = out.filePath(S("again.pdf"));
    ScriptedAnswers::push(true);
    ScriptedAnswers::push(pdf);
    page->NPT->trigger();
    EXPECT_EQ(Asked().count(S("PrintReport:")), 1) << "the next job asks for the printer";
    EXPECT_EQ(Column(page, Tfrm_evidence_print::colState), S("已打印,已打印"));
    EXPECT_EQ(Marks(kP2), S("D06/0101=1"));
}

// A taxpayer with rows declared after his receipt was printed is offered voiding only.
TEST_F(ReceiptPageTest, PartlyPrintedRowIsVoidedOnDoubleClick)
{
    QTemporaryDir out;
    {
        TTaxPrintProcess p(kAgent, S("201112"));
        ScriptedAnswers::push(out.filePath(S("p2.pdf")));
        QString msg;
        ASSERT_EQ(p.PrintReceipt(S("10"), kP2, S("201106"), S("201106"), true, msg, true), 0) << msg.toStdString();
    }
    ReportRow(S("D06"), kP2, S("李四"), S("0401"), S("201106"), 100, 80, 0.2, 16);
    Tfrm_evidence_print* page = Open();
    ASSERT_NE(page, nullptr);
    Search(page, S("2011年06月"), S("2011年06月"));
    ASSERT_EQ(Column(page, Tfrm_evidence_print::colState), kStatePartly);
    Select(page, 0);
    page->TLMainSelectionChanged();
    EXPECT_FALSE(page->btnPrint->isEnabled());
    EXPECT_TRUE(page->btnCancel->isEnabled());
    ScriptedAnswers::push(true);
    page->TLMainDblClick(0);
    EXPECT_EQ(Column(page, Tfrm_evidence_print::colState), kStateNotPrinted);
    EXPECT_TRUE(Asked().endsWith(S("MsgBox: 代扣代收税款凭证作废成功！")));
    EXPECT_EQ(Marks(kP2), S("D06/0101=0 D06/0401=-"));
}

// Printing from the preview marks the receipt; closing hands the new state to the list. Without
// the page file the preview says so.
TEST_F(ReceiptPageTest, PrintFromThePreview)
{
    Tfrm_evidence_print* page = Open();
    ASSERT_NE(page, nullptr);
    Search(page);
    const int row = RowOf(page, kP2);
    QTemporaryDir out;
    SetEvidencePrevHook([&](Tfrm_evidence_prev& dlg) {
        EXPECT_TRUE(dlg.btnPrint->isEnabled());
        EXPECT_EQ(dlg.lbBusinessName->text(), S("打印代扣代收税款凭证  (本凭证未打印)"));
        ScriptedAnswers::push(out.filePath(S("prev.pdf")));
        dlg.NPT->trigger();
        EXPECT_FALSE(dlg.btnPrint->isEnabled());
        EXPECT_EQ(dlg.lbBusinessName->text(), S("打印代扣代收税款凭证  (本凭证已经打印)"));
        dlg.btnClose->click();
    });
    page->TLMainDblClick(row);
    EXPECT_EQ(Asked(), S("PrintReport: report/rpt_sppz_pt.xml\nMsgBox: 纳税人[李四]打印凭证成功！"));
    EXPECT_EQ(page->TLMain->Model()->Value(row, Tfrm_evidence_print::colState).toString(), kStatePrinted);
    EXPECT_EQ(Marks(kP2), S("D06/0101=1"));

    QString state = kStatePrinted;
    QFile::remove(page->Process()->HtmlFile());
    ShowReceiptPreview(state, page->Process());
    EXPECT_EQ(Asked(), S("MsgBox: 税款凭证预览出错！"));
    EXPECT_EQ(state, kStatePrinted);
}

// The page that command 6701 hands back works before any InitPage; 1287 reloads the lists.
TEST_F(ReceiptPageTest, CommandPageIsUsableBeforeInit)
{
    intptr_t window = -1;
    ModuleProcessProc(6701, 0, 0, &window);
    ASSERT_NE(window, 0);
    Tfrm_evidence_print* page = EvidencePrintPage();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->Handle(), window);
    EXPECT_FALSE(page->HasProcess());
    page->sbtnGotoClick(S("3"));   // a page move without a search does nothing and does not fail
    page->TLMainDblClick(0);
    EXPECT_TRUE(page->HasProcess());
    SendMessage(window, WEXO_MSG_RELOADLIST, 0, 0);
    EXPECT_EQ(page->cbFFYFEnd->count(), 4);
    Search(page);
    EXPECT_EQ(page->TLMain->Model()->RowCount(), 2);
    ModuleProcessProc(1, 0, 0, &window);
    EXPECT_EQ(window, 0);
}

// Pictures of the page and the preview at 1366×768, written when WEXO_SCREENSHOT_DIR names a folder.
TEST_F(ReceiptPageTest, Screenshots)
{
    const QString out = qEnvironmentVariable("WEXO_SCREENSHOT_DIR");
    if (out.isEmpty()) GTEST_SKIP() << "WEXO_SCREENSHOT_DIR not set";
    Tfrm_evidence_print* page = Open();
    ASSERT_NE(page, nullptr);
    page->resize(1366, 700);
    page->findClick();
    Search(page);
    QApplication::processEvents();
    EXPECT_TRUE(page->grab().save(out + S("/receipt_page.png")));
    SetEvidencePrevHook([&](Tfrm_evidence_prev& dlg) {
        QApplication::processEvents();
        EXPECT_TRUE(dlg.grab().save(out + S("/receipt_preview.png")));
        dlg.done(0);
    });
    page->TLMainDblClick(RowOf(page, kP1));
}
