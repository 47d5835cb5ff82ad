// The two list pages and their input dialogs, driven through their widgets.
#include "SabrelFixture.h"

#include "Tessel.h"
#include "TesselTreeList.h"
#include "UnitCheckPopup.h"
#include "f_Currency.h"
#include "f_import_config.h"
#include "f_income_unnormal.h"

#include <QAction>
#include <QApplication>
#include <QCompleter>
#include <QLabel>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

using namespace sabreltest;

namespace {

// Checks the non-wage income page and the restricted share page by filling the database first,
// opening the page and then reading its grid, footer, labels and stored rows. Dialog tests install
// a hook before calling Add or Modify; the hook works the dialog's fields while that call runs,
// and the test looks at the outcome once it returns. Questions and file choosers take their
// replies from ScriptedAnswers, so a reply has to be pushed before the step that asks for it,
// while Asked gives back what was shown. The pages are reached through globals, which ties the
// tests to an orderly teardown.
class PagesTest : public SabrelTest {
protected:
    void TearDown() override
    {
        // The installed lambdas capture locals of the test body by reference, so the hook is
        // emptied before anything else is taken down.
        SetNonWageInputHook({});
        delete frm_income_unnormal;
        delete frm_LimitedSalesStock;
        SabrelTest::TearDown();
    }
    // Stores n rows of item 0401 for one number, with incomes counting up from 1000 so that rows
    // can be told apart: n = 3 gives 1000, 1001 and 1002. The last argument, 40, is the tax the
    // totals are built on, hence 120.00 for three rows.
    void NonWageRows(int n, const QString& zzhm = QStringLiteral("110101198001010011"))
    {
        // One transaction around the loop spares a commit per row, which matters for the test that
        // stores 250.
        Exec(QStringLiteral("BEGIN"));
        for (int i = 0; i < n; ++i) NonWage(zzhm, QStringLiteral("0401"), 1000 + i, 20, 40);
        Exec(QStringLiteral("COMMIT"));
    }
    // Stores n share rows for one person and month. The stock code is 600000 + i, so no two rows
    // of one call share a code; 100 shares at 10 give the income of 1000, and the tax is 170.
    void ShareRows(int n)
    {
        Exec(QStringLiteral("BEGIN"));
        for (int i = 0; i < n; ++i)
            Exec(QStringLiteral("INSERT INTO XSGZRSDB (KJYWRBM, XM, ZZLX, ZZHM, SDXM, QSRQ, ZZRQ, FFYF, ZQZH, GPMC, GPDM, "
                                "MGJSJG, ZRGS, SJZRSRE, SL, YNSE, JMSE, CBBZ, SJYNSE, GXBZ, ZCYF) VALUES ('A1', '张三', 10, "
                                "'110101198001010011', '0904', '2011-12-01', '2011-12-31', '201112', 'A1', '股票', :g, 10, "
                                "100, 1000, 20, 170, 0, 0, 170, 1, '201112')"),
                 {{QStringLiteral("g"), QString::number(600000 + i)}});
        Exec(QStringLiteral("COMMIT"));
    }
    // InitPage reads the state of the month and the list, so rows, declarations and gsCBBZ must be
    // set before this call, or InitPage called again after a change.
    Tfrm_income_unnormal* OpenNonWage()
    {
        Tfrm_income_unnormal* p = EnsureIncomeOtherPage();
        p->InitPage();
        return p;
    }
    Tfrm_LimitedSalesStock* OpenShares()
    {
        Tfrm_LimitedSalesStock* p = EnsureLimitedSalesPage();
        p->InitPage();
        return p;
    }
};

// Turns the hook's base reference into the dialog a test expects. Being a cast to a reference, it
// throws std::bad_cast for another dialog instead of handing on a null pointer.
template <class D>
D& As(TNonWageInputDlg& d)
{
    return dynamic_cast<D&>(d);
}

// Picks the item by its displayed name. A name missing from the list makes findText return -1,
// which leaves nothing chosen and reports no error here; the failure shows up in the checks that
// follow.
void ChooseItem(TFrmInPut& d, const char* name)
{
    d.EdtSDXM->setCurrentIndex(d.EdtSDXM->findText(QString::fromUtf8(name)));
}

// Setting the edit text from code does not emit the combo box's activated signal, so the handler
// is called directly. The text goes in first because the handler is to work on it.
void ChooseTaxpayer(TNonWageInputDlg& d, const QString& name)
{
    d.CBXM->setEditText(name);
    d.TaxpayerChosen(true);
}

}  // namespace

TEST_F(PagesTest, DeclaredMonthLocksThePage)
{
    NonWageRows(3);
    // The declaration and its category are stored before the page opens, since the message about
    // the month and the disabled actions are expected right after InitPage.
    Declaration(QStringLiteral("A1_1"), 1, 0);
    Category(QStringLiteral("A1_1"), 12, 0);
    Tfrm_income_unnormal* page = OpenNonWage();
    EXPECT_TRUE(Asked().contains(GetErrMsgByCode(6303011, S("2011年12月"))));
    EXPECT_FALSE(page->ActAdd->isEnabled());
    EXPECT_FALSE(page->ActImport->isEnabled());
    EXPECT_FALSE(page->ActModify->isEnabled());
    EXPECT_FALSE(page->ActDelete->isEnabled());
    EXPECT_TRUE(page->ActPrint->isEnabled());
    EXPECT_TRUE(page->ActExport->isEnabled());
    // Locking stops changes, not reading: the three rows are still listed, and their tax still
    // adds up to 3 x 40 = 120.00.
    EXPECT_EQ(page->TL->Model()->RowCount(), 3);
    EXPECT_EQ(page->lbl_sjynse->text(), QStringLiteral("120.00"));
    // Self-check mode hides import and export.
    gsCBBZ = 2;
    page->InitPage();
    EXPECT_FALSE(page->ActImport->isVisible());
    EXPECT_FALSE(page->ActExport->isVisible());
}

namespace {

// One expected footer cell: the column index and its UTF-8 text, where an empty text means the
// column shows nothing in the footer.
struct FooterCase {
    int col;
    const char* text;
};

// Uses EXPECT inside the loop, so one run reports each column that differs, with its number,
// instead of stopping at the first.
void ExpectFooter(TTreeListGrid* grid, std::initializer_list<FooterCase> cases)
{
    EXPECT_TRUE(grid->FooterVisible());
    for (const FooterCase& c : cases)
        EXPECT_EQ(grid->FooterCellText(c.col), QString::fromUtf8(c.text)) << "column " << c.col;
}

}  // namespace

TEST_F(PagesTest, FooterCountsTheRowsAndSumsEachColumnUnderIt)
{
    NonWageRows(3);
    // A negative amount exercises the second half of the number format. The other two rows keep
    // their relief, so the column's sum shows the same -1,234.50 as the cell.
    Exec(QStringLiteral("UPDATE FGZXJB SET JMSE = -1234.5 WHERE ID = 1"));
    Tfrm_income_unnormal* page = OpenNonWage();
    ASSERT_EQ(page->TL->Model()->RowCount(), 3);
    // 姓名 counts; the money columns sum ("#,##0.00;-#,##0.00"); 费用扣除标准, 税率 and 速算扣除数 have none.
    ExpectFooter(page->TL, {{0, "记录数：3"}, {2, ""}, {7, "3,003.00"}, {8, "36.00"}, {9, ""}, {12, "603.00"},
                            {13, ""}, {14, ""}, {16, "-1,234.50"}, {17, "120.00"}, {20, ""}});
    // The amounts grouped by thousands in the cells too ("#,##0.00;-#,##0.00"); the rate as it is.
    // The page has no fixed band: every column scrolls.
    TTreeListModel* m = page->TL->Model();
    QStringList incomes, reliefs;
    for (int r = 0; r < m->RowCount(); ++r) {
        incomes << m->Text(r, 7);
        reliefs << m->Text(r, 16);
    }
    // Sorted before comparing, so the check does not depend on the order in which the page lists
    // the rows.
    incomes.sort();
    EXPECT_EQ(incomes, (QStringList{S("1,000.00"), S("1,001.00"), S("1,002.00")}));
    EXPECT_TRUE(reliefs.contains(S("-1,234.50"))) << reliefs.join(S(" ")).toStdString();
    EXPECT_EQ(m->Text(0, 13), m->Value(0, 13).toString());   // the rate column keeps its text
    EXPECT_FALSE(page->TL->FrozenBand());
    page->resize(900, 500);
    page->show();
    QApplication::processEvents();
    // The picture is for looking at; the result of save is not checked, so a failed write does not
    // fail the test.
    page->grab().save(QStringLiteral("/tmp/nonwage_page.png"));
    // Nothing listed: the count and the sums read nought.
    page->EdtXM->setText(QStringLiteral("nobody"));
    // The filter takes effect with this click, not while the name is typed. With no row left the
    // footer must stay and show zeros, not go blank.
    page->BtnPanelFind->click();
    ExpectFooter(page->TL, {{0, "记录数：0"}, {7, "0.00"}, {17, "0.00"}});

    // Restricted shares: 转让股数 sums as a whole number, 每股计税价格 and 税率 have none.
    ShareRows(3);
    Tfrm_LimitedSalesStock* shares = OpenShares();
    ASSERT_EQ(shares->TL->Model()->RowCount(), 3);
    // The sums follow from three equal rows: 3 x 100 shares, 3 x 1000 income and 3 x 170 tax.
    ExpectFooter(shares->TL, {{0, "记录数：3"}, {9, ""}, {10, "300"}, {11, "3,000.00"}, {16, ""}, {19, "510.00"}});
    // 姓名, 证照类型 and 证照号码 stay at the left; amounts grouped, shares and the rate as they are.
    EXPECT_TRUE(shares->TL->FrozenBand());
    EXPECT_EQ(shares->TL->FrozenColumnCount(), 3);
    // This changes the table behind the page's back, so InitPage has to run again before the grid
    // and footer are read. Three rows of 1234567.5 then sum to 3,703,702.50.
    Exec(QStringLiteral("UPDATE XSGZRSDB SET SJZRSRE = 1234567.5"));
    shares->InitPage();
    TTreeListModel* sm = shares->TL->Model();
    EXPECT_EQ(sm->Text(0, 11), S("1,234,567.50"));
    EXPECT_EQ(sm->Text(0, 10), S("100"));
    EXPECT_EQ(sm->Text(0, 9), S("10.00"));
    EXPECT_TRUE(sm->Text(0, 16).endsWith(QLatin1Char('%')));
    EXPECT_EQ(shares->TL->FooterCellText(11), S("3,703,702.50"));
    shares->resize(900, 500);
    shares->show();
    // Scrolled sideways so that the picture shows the fixed columns beside columns from further
    // right.
    shares->TL->horizontalScrollBar()->setValue(300);
    QApplication::processEvents();
    shares->grab().save(QStringLiteral("/tmp/shares_page.png"));
}

TEST_F(PagesTest, PagingReusesTheRememberedStatement)
{
    // At 100 rows a page, 250 rows make three pages, the last one holding 50.
    NonWageRows(250);
    Tfrm_income_unnormal* page = OpenNonWage();
    EXPECT_EQ(page->TL->Model()->RowCount(), 100);
    EXPECT_EQ(page->TL->FooterCellText(0), S("记录数：100"));  // the page's rows, not the month's
    EXPECT_EQ(page->lblText->text(), S("总共250条记录"));
    EXPECT_EQ(page->Label6->text(), QStringLiteral("1/3"));
    // The name is typed but not searched for. Turning the page must go on with the statement of
    // the last search, giving 100 rows on page 2/3; if the fields were read again here, the list
    // would be empty.
    page->EdtXM->setText(QStringLiteral("nobody"));
    page->sbtnNext->click();
    EXPECT_EQ(page->TL->Model()->RowCount(), 100);
    EXPECT_EQ(page->Label6->text(), QStringLiteral("2/3"));
    page->BtnPanelFind->click();
    EXPECT_EQ(page->TL->Model()->RowCount(), 0);
    // A name filter holding a quote, an underscore and a percent sign is taken as text.
    Exec(QStringLiteral("UPDATE FGZXJB SET XM = 'O''_%x' WHERE ID = 1"));
    page->EdtXM->setText(QStringLiteral("O'_%"));
    // The stored name is O'_%x, the doubled quote above being SQL's way to write one. The filter
    // lacks the final x, so the one hit also shows that part of a name is enough.
    page->BtnPanelFind->click();
    EXPECT_EQ(page->TL->Model()->RowCount(), 1);
    // An item that is neither a name nor a code lists nothing.
    page->EdtXM->clear();
    // The name filter is emptied beforehand, so an empty list can come from the item alone; the
    // 250 rows were stored with item 0401.
    page->EdtSDXM->setCurrentIndex(page->EdtSDXM->findText(S("稿酬所得")));
    page->BtnPanelFind->click();
    EXPECT_EQ(page->TL->Model()->RowCount(), 0);
}

// Makes a later batch fail and expects the earlier ones to be undone with it, then repeats the
// deletion without the failure.
TEST_F(PagesTest, DeleteRunsInBatchesOfOneTransaction)
{
    ShareRows(1001);
    Tfrm_LimitedSalesStock* page = OpenShares();
    ASSERT_EQ(page->TL->Model()->RowCount(), 1001);
    int deletes = 0;
    // Lets other statements pass and counts the deletes. Returning false fails a statement: counts
    // 1 and 2 go through and the third is refused.
    SetNonWageWriteHook([&](const QString& sql) {
        if (!sql.startsWith(QLatin1String("delete"), Qt::CaseInsensitive)) return true;
        return ++deletes < 3;
    });
    page->TL->SelectAll();
    ScriptedAnswers::push(true);
    page->DeleteRows();
    EXPECT_EQ(deletes, 3);
    // Two batches had already run when the third failed, so a full count proves that they were
    // rolled back.
    EXPECT_EQ(Count(QStringLiteral("XSGZRSDB")), 1001);
    EXPECT_EQ(page->TL->Model()->RowCount(), 1001);
    // Starting at -100 keeps the counter below 3, so the hook refuses nothing. Ending at -97 shows
    // that 1001 rows take three delete statements.
    deletes = -100;
    page->TL->SelectAll();
    ScriptedAnswers::push(true);
    page->DeleteRows();
    EXPECT_EQ(deletes, -97);
    EXPECT_EQ(Count(QStringLiteral("XSGZRSDB")), 0);
    EXPECT_EQ(page->TL->Model()->RowCount(), 0);
}

// Follows one income through saving, listing and saving again in the two modes, because the stored
// SRE means a difference in one of them and the whole amount in the other.
TEST_F(PagesTest, SelfCheckRowsStoreTheDifferenceAndShowTheIncome)
{
    TADOQuery q;
    QString msg;
    TRec_FGZXJ r;
    InitFGZXJRow(TRunState::Current(), r);
    r.KJYWRBM = kAgent;
    r.XM = S("张三");
    r.ZZLX = 10;
    r.ZZHM = QStringLiteral("1");
    r.SDXM = QStringLiteral("0401");
    r.FFYF = kMonth;
    r.SRE = C("1000");
    r.YSBSRE = C("800");
    // The global mode and the row's own CBBZ are set together, and they are changed together
    // further down as well.
    gsCBBZ = 2;
    r.CBBZ = 2;
    ASSERT_TRUE(InsertFGZXJRow(TRunState::Current(), q, r, msg, 0));
    // Saving stores 1000 - 800 = 200 in SRE. The page adds the 800 back for display, which is why
    // the cell checked below reads 1,000.00 again.
    EXPECT_EQ(Rows(QStringLiteral("SELECT SRE, YSBSRE FROM FGZXJB")), QStringList({QStringLiteral("200|800")}));
    Tfrm_income_unnormal* page = OpenNonWage();
    ASSERT_EQ(page->TL->Model()->RowCount(), 1);
    EXPECT_EQ(page->TL->Model()->Text(0, 7), QStringLiteral("1,000.00"));
    EXPECT_EQ(page->TL->Model()->Text(0, 18), QStringLiteral("800.00"));
    // Normal mode: an income stays what it is however often the row is saved again.
    Exec(QStringLiteral("DELETE FROM FGZXJB"));
    gsCBBZ = 0;
    r.CBBZ = 0;
    ASSERT_TRUE(InsertFGZXJRow(TRunState::Current(), q, r, msg, 0));
    // Each round lists the row, reads it back from the grid and saves it. Were the difference
    // taken in this mode too, the first save would already turn 1000 into 200.
    for (int i = 0; i < 2; ++i) {
        page->BtnPanelFind->click();
        ASSERT_EQ(page->TL->Model()->RowCount(), 1);
        TRec_FGZXJ back;
        NodeToFGZXJRow(page->TL, 0, back);
        // The month and CBBZ are put on the row by hand before the update instead of relying on
        // what the grid gave back.
        back.FFYF = kMonth;
        back.CBBZ = 0;
        ASSERT_TRUE(UpdateFGZXJRow(TRunState::Current(), q, back.ID, kAgent, msg, back));
    }
    EXPECT_EQ(Rows(QStringLiteral("SELECT SRE, YSBSRE FROM FGZXJB")), QStringList({QStringLiteral("1000|800")}));
}

// Saves three rows from one open dialog, choosing item and person afresh for each, and compares
// them together at the end.
TEST_F(PagesTest, NonWageDialogAddsRowsOfEachRateMode)
{
    Person(QStringLiteral("110101198001010011"), S("张三"));
    Person(QStringLiteral("F0001"), S("约翰"), QStringLiteral("840"), 99);
    Tfrm_income_unnormal* page = OpenNonWage();
    SetNonWageInputHook([&](TNonWageInputDlg& base) {
        TFrmInPut& d = As<TFrmInPut>(base);
        // 0401: the fee deduction above 4000 is 20 %.
        ChooseItem(d, "劳务报酬所得");
        EXPECT_TRUE(d.lbbxyxyhint->isVisible());
        ChooseTaxpayer(d, S("张三"));
        EXPECT_EQ(d.CBZZLX->text(), S("身份证"));
        EXPECT_EQ(d.EdtGZDW->text(), S("某单位"));
        d.EdtSRE->setText(QStringLiteral("5000"));
        d.EdtYXKCSF->setText(QStringLiteral("500"));
        // The costs of 500 come off first: 5000 - 500 = 4500, of which 20 % is 900. The tax is
        // then (4500 - 900) x 20 % = 720.
        EXPECT_EQ(d.EdtFYKCBZ->text(), QStringLiteral("900.00"));
        EXPECT_EQ(d.EdtYNSE->text(), QStringLiteral("720.00"));
        EXPECT_TRUE(d.Save());
        // 0801 at 10 %.
        ChooseItem(d, "财产租赁所得");
        ChooseTaxpayer(d, S("张三"));
        d.EdtSRE->setText(QStringLiteral("3000"));
        EXPECT_EQ(d.EdtSL->count(), 2);
        d.EdtSL->setCurrentIndex(1);
        // Changing the index from code does not count as a choice by the user, so the handler is
        // called to bring the tax up to the new rate.
        d.RateChosen();
        // At an income of 3000 the deduction is the flat 800, so the tax is (3000 - 800) x 10 % =
        // 220.
        EXPECT_EQ(d.EdtYNSE->text(), QStringLiteral("220.00"));
        EXPECT_TRUE(d.Save());
        // 0601 for a foreigner: agreement rates; 10 % saves XDSL 1.
        ChooseItem(d, "特许权使用费所得");
        ChooseTaxpayer(d, S("约翰"));
        EXPECT_GT(d.EdtSL->count(), 1);
        d.EdtSRE->setText(QStringLiteral("5000"));
        d.EdtSL->setCurrentIndex(d.EdtSL->findText(QStringLiteral("10.00")));
        d.RateChosen();
        // The deduction is 20 % of 5000, which is 1000, and the tax is 4000 x 10 % = 400.
        EXPECT_EQ(d.EdtYNSE->text(), QStringLiteral("400.00"));
        EXPECT_TRUE(d.Save());
        d.reject();
    });
    page->Add();
    EXPECT_EQ(Rows(QStringLiteral("SELECT SDXM, SRE, YXKCSF, FYKCBZ, SL, YNSE, SJYNSE, XDSL, ZZLX FROM FGZXJB ORDER BY ID")),
              QStringList({QStringLiteral("0401|5000|500|900|20|720|720|0|10"),
                           QStringLiteral("0801|3000|0|800|10|220|220|0|10"),
                           QStringLiteral("0601|5000|0|1000|10|400|400|1|99")}));
    EXPECT_TRUE(Asked().contains(GetErrMsgByCode(6312016)));
    EXPECT_EQ(page->TL->Model()->RowCount(), 3);
}

// The name box lists the agent's taxpayers of the month (not one who left, not another agent's),
// a part of a name typed offers the matching ones, a choice from the list fills the person, and
// the page's total follows each saved row while the dialog stays open for the next.
TEST_F(PagesTest, NonWageDialogListsTheTaxpayersAndTheTotalFollowsASave)
{
    Person(QStringLiteral("110101198001010011"), S("张三"));
    Person(QStringLiteral("110101198001010022"), S("欧阳娜娜"));
    Person(QStringLiteral("110101198001010033"), S("李四"));
    // Setting NSRZT to 1 is what makes this person one who has left; the row itself stays in the
    // table.
    Exec(QStringLiteral("UPDATE NSRJCXXZB SET NSRZT = 1 WHERE XM = :x"), {{QStringLiteral("x"), S("李四")}});
    Exec(QStringLiteral("INSERT INTO NSRJCXXZB (KJYWRBM, ZZLX, ZZHM, XM, GZDW, GJ, SFGY, SFYZS, NSRZT, DRBZ, SCBZ, CBBZ, "
                        "GXBZ, SDYF, BDYF, DQYF) VALUES ('B2', 10, '110101198001010044', :x, '', '156', 1, 1, 0, 1, 0, 0, "
                        "1, '200901', '999912', '201201')"),
         {{QStringLiteral("x"), S("王五")}});
    Tfrm_income_unnormal* page = OpenNonWage();
    ASSERT_EQ(page->lbl_sjynse->text(), QStringLiteral("0.00"));
    QStringList listed, offered, totals;
    SetNonWageInputHook([&](TNonWageInputDlg& base) {
        TFrmInPut& d = As<TFrmInPut>(base);
        for (int i = 0; i < d.CBXM->count(); ++i) listed << d.CBXM->itemText(i);
        EXPECT_TRUE(d.CBXM->currentText().isEmpty()) << "nobody chosen yet";
        EXPECT_EQ(d.CBZZHM->count(), 2);
        // The typed character stands in the middle of the name, so a completer that matched
        // beginnings alone would offer nothing.
        d.CBXM->completer()->setCompletionPrefix(S("娜"));
        for (int i = 0; i < d.CBXM->completer()->completionCount(); ++i) {
            d.CBXM->completer()->setCurrentRow(i);
            offered << d.CBXM->completer()->currentCompletion();
        }
        for (const char* who : {"张三", "欧阳娜娜"}) {
            ChooseItem(d, "劳务报酬所得");
            const int at = d.CBXM->findText(S(who));
            ASSERT_GE(at, 0) << who;
            d.CBXM->setCurrentIndex(at);
            // setCurrentIndex does not emit activated, which stands for a choice made by the user,
            // so the test emits it to run the same path as a click in the list.
            emit d.CBXM->activated(at);   // chosen from the list
            EXPECT_EQ(d.CBZZLX->text(), S("身份证"));
            d.EdtSRE->setText(QStringLiteral("5000"));
            ASSERT_TRUE(d.Save());
            EXPECT_TRUE(d.isVisible());
            // Read while the dialog is still open. Each row adds (5000 - 1000) x 20 % = 800, so
            // the totals are 800.00 and then 1600.00.
            totals << page->lbl_sjynse->text();
            EXPECT_EQ(d.CBXM->count(), 2) << "the list is there for the next row";
        }
        // a number chosen names its person and keeps every name to choose from
        ChooseItem(d, "劳务报酬所得");
        const int at = d.CBZZHM->findText(QStringLiteral("110101198001010022"));
        ASSERT_GE(at, 0);
        d.CBZZHM->setCurrentIndex(at);
        emit d.CBZZHM->activated(at);
        EXPECT_EQ(d.CBXM->currentText(), S("欧阳娜娜"));
        EXPECT_EQ(d.CBXM->count(), 2);
        d.reject();
    });
    page->Add();
    listed.sort();
    // not 李四, who left the agent, nor 王五, another agent's
    EXPECT_EQ(listed.join(QLatin1Char('|')).toStdString(), S("张三|欧阳娜娜").toStdString());
    EXPECT_EQ(offered, QStringList{S("欧阳娜娜")});
    EXPECT_EQ(totals, (QStringList{QStringLiteral("800.00"), QStringLiteral("1600.00")}));
}

// Closing with an unsaved amount asks whether to save. Yes leads to a save that is refused, which
// must not lose the entry; no closes the dialog and stores nothing.
TEST_F(PagesTest, CloseQuestionWithAFailingSaveKeepsTheDialog)
{
    Tfrm_income_unnormal* page = OpenNonWage();
    bool stillOpen = false, closed = false;
    SetNonWageInputHook([&](TNonWageInputDlg& base) {
        TFrmInPut& d = As<TFrmInPut>(base);
        ChooseItem(d, "劳务报酬所得");
        d.EdtSRE->setText(QStringLiteral("100"));
        ScriptedAnswers::push(true);
        d.reject();   // yes, save: the save fails (no taxpayer) and the dialog stays
        stillOpen = d.isVisible();
        // Kept in a variable because two messages are looked for in the same output: the question
        // and the reason the save was refused.
        const QString asked = Asked();
        EXPECT_TRUE(asked.contains(S("是否保存您当前的修改?")));
        EXPECT_TRUE(asked.contains(GetErrMsgByCode(6312041)));
        EXPECT_EQ(d.EdtSRE->text(), QStringLiteral("100"));
        ScriptedAnswers::push(false);
        d.reject();
        closed = !d.isVisible();
    });
    page->Add();
    EXPECT_TRUE(stillOpen);
    EXPECT_TRUE(closed);
    EXPECT_EQ(Count(QStringLiteral("FGZXJB")), 0);
    // An untouched dialog closes without a question.
    SetNonWageInputHook([&](TNonWageInputDlg& d) {
        ScriptedAnswers::clear();
        d.reject();
        EXPECT_FALSE(d.isVisible());
        EXPECT_TRUE(Asked().isEmpty());
    });
    page->Add();
}

// Goes through computing, refusing a repeated code and modifying, with the row saved in the first
// part serving the other two.
TEST_F(PagesTest, RestrictedShareDialogComputesAndRefusesAUsedStockCode)
{
    Person(QStringLiteral("110101198001010011"), S("张三"));
    Tfrm_LimitedSalesStock* page = OpenShares();
    SetNonWageInputHook([&](TNonWageInputDlg& base) {
        TFrm_XSGInPut& d = As<TFrm_XSGInPut>(base);
        ChooseTaxpayer(d, S("张三"));
        d.edtZQZH->setText(QStringLiteral("A1"));
        d.edtGPDM->setText(QStringLiteral("600001"));
        d.edtGPMC->setText(S("股票甲"));
        d.edtMGJSJG->setText(QStringLiteral("12.35"));
        d.edtZRGS->setText(QStringLiteral("1000"));
        // The income is 12.35 x 1000 = 12350. Costs are 15 % of it, 1852.50, leaving 10497.50, and
        // 20 % of that is the tax of 2099.50.
        EXPECT_EQ(d.lblSJZRSRE->text(), QStringLiteral("12350.00"));
        EXPECT_EQ(d.edtYZSFHJ->text(), QStringLiteral("1852.50"));
        EXPECT_EQ(d.lblYNSSDE->text(), QStringLiteral("10497.50"));
        EXPECT_EQ(d.lblYNSE->text(), QStringLiteral("2099.50"));
        EXPECT_TRUE(d.Save());
        // The same stock code again for the person and month.
        ChooseTaxpayer(d, S("张三"));
        d.edtZQZH->setText(QStringLiteral("A1"));
        d.edtGPDM->setText(QStringLiteral("600001"));
        d.edtGPMC->setText(S("股票甲"));
        d.edtZRGS->setText(QStringLiteral("10"));
        EXPECT_FALSE(d.Save());
        EXPECT_TRUE(Asked().contains(S("当前纳税人本发放月份已经生成了股票号码为600001的记录，不能再生成。")));
        // The refused second entry is still in the fields, so closing asks about saving; the
        // scripted no lets the dialog go.
        ScriptedAnswers::push(false);
        d.reject();
    });
    page->Add();
    EXPECT_EQ(Rows(QStringLiteral("SELECT ZRGS, SJZRSRE, YZSFHJ, YNSSDE, SL, SSKCS, YNSE, SJYNSE FROM XSGZRSDB")),
              QStringList({QStringLiteral("1000|12350|1852.5|10497.5|20|0|2099.5|2099.5")}));
    // Modify: the row's own stock code may stay.
    ASSERT_EQ(page->TL->Model()->RowCount(), 1);
    SetNonWageInputHook([&](TNonWageInputDlg& base) {
        TFrm_XSGInPut& d = As<TFrm_XSGInPut>(base);
        // When modifying, the person is fixed and the remaining fields may change.
        EXPECT_FALSE(d.CBXM->isEnabled());
        d.edtZRGS->setText(QStringLiteral("2000"));
        // The stock code is already in the table, but in this very row, so the check for a used
        // code must leave the row itself out. The income becomes 12.35 x 2000 = 24700.
        EXPECT_TRUE(d.Save());
    });
    // Sets the focused row and the selection, as a click on the row would, because the two are
    // separate states of the grid.
    page->TL->SetFocusedRow(0);
    page->TL->selectionModel()->select(page->TL->model()->index(0, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
    page->Modify(true);
    EXPECT_EQ(Rows(QStringLiteral("SELECT ZRGS, SJZRSRE FROM XSGZRSDB")), QStringList({QStringLiteral("2000|24700")}));
}

// The two dialogs' amount fields: one that has the focus (the dialog put it there) takes the
// clerk's click into it as a click into a field just entered, so that what is typed replaces
// the amount instead of standing before its "0.00".
TEST_F(PagesTest, FocusedAmountIsTypedOverAfterAClickIntoIt)
{
    Person(QStringLiteral("110101198001010011"), S("张三"));
    // Shared by the two dialogs. It ends by closing the dialog, so a caller must not use the
    // dialog afterwards.
    const auto clickAndType = [](TNonWageInputDlg& d, TTozzelEdit* e) {
        d.activateWindow();
        // A field gets keyboard focus only in an active window, so hasFocus below would fail
        // without this wait.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
        ChooseTaxpayer(d, S("张三"));
        // Clicks close to the left and the right edge, so the result cannot depend on where in the
        // text the cursor would land.
        for (int x : {3, e->width() - 3}) {
            // Dropping the focus first makes the second round start from a newly entered field
            // like the first.
            e->clearFocus();
            e->setFocus(Qt::OtherFocusReason);
            ASSERT_TRUE(e->hasFocus()) << e->objectName().toStdString();
            // Waits past the double-click interval, so that a click is not joined with the one of
            // the previous round. A double click selects text by itself and would hide a missing
            // selection.
            QTest::qWait(QApplication::doubleClickInterval() + 20);
            QTest::mouseClick(e, Qt::LeftButton, {}, QPoint(x, e->height() / 2));
            EXPECT_EQ(e->selectedText(), e->text()) << e->objectName().toStdString() << " at " << x;
            QTest::keyClicks(e, QStringLiteral("20"));
            EXPECT_EQ(e->text(), QStringLiteral("20")) << e->objectName().toStdString() << " at " << x;
        }
        ScriptedAnswers::push(false);   // leave without saving
        d.reject();
    };
    int ran = 0;
    SetNonWageInputHook([&](TNonWageInputDlg& base) {
        TFrmInPut& d = As<TFrmInPut>(base);
        ChooseItem(d, "劳务报酬所得");
        clickAndType(d, d.EdtSRE);
        ++ran;
    });
    OpenNonWage()->Add();
    SetNonWageInputHook([&](TNonWageInputDlg& base) {
        TFrm_XSGInPut& d = As<TFrm_XSGInPut>(base);
        clickAndType(d, d.edtMGJSJG);
        ++ran;
    });
    OpenShares()->Add();
    // Confirms that the two hooks really ran; without it the test would pass even if no dialog had
    // opened.
    EXPECT_EQ(ran, 2);
}

TEST_F(PagesTest, PrintAndModuleCommands)
{
    NonWageRows(2);
    // A third row under another number, renamed below, gives the name filter one match among three
    // rows.
    NonWageRows(1, QStringLiteral("220101198001010022"));
    Exec(QStringLiteral("UPDATE FGZXJB SET XM = '王五', XDSL = 0 WHERE ZZHM = '220101198001010022'"));
    Tfrm_income_unnormal* page = OpenNonWage();
    page->EdtXM->setText(S("王"));
    page->BtnPanelFind->click();
    // The printout holds exactly the filtered rows, codes shown by name.
    const TReportData data = page->ReportData();
    ASSERT_EQ(data.Rows.size(), 1);
    EXPECT_EQ(data.Rows[0][data.FieldIndex(QStringLiteral("xm"))], S("王五"));
    EXPECT_EQ(data.Rows[0][data.FieldIndex(QStringLiteral("zzlx"))], S("身份证"));
    EXPECT_EQ(data.Rows[0][data.FieldIndex(QStringLiteral("sdxm"))], S("劳务报酬所得"));
    EXPECT_EQ(data.Rows[0][data.FieldIndex(QStringLiteral("xdsl"))], S("否"));
    const QString pdf = dir.file(QStringLiteral("out.pdf"));
    // Answers the question for the output file, so the printout goes to a PDF in the test's
    // directory.
    ScriptedAnswers::push(pdf);
    page->Print();
    // QFileInfo reports size 0 for a file that does not exist, so this covers a missing file as
    // well as an empty one.
    EXPECT_TRUE(QFileInfo(pdf).size() > 0) << Asked().toStdString();
    // A template that cannot be printed is refused before anything is printed, the reason in the
    // list of results.
    wexotest::writeFile(gsAppPath, QStringLiteral("report/rpt_fgzxj.xml"), "no report");
    // Read and discarded, so that the checks below concern what the second Print shows.
    Asked();
    page->Print();
    const QString asked = Asked();
    EXPECT_TRUE(asked.contains(S("纸质打印结果"))) << asked.toStdString();
    EXPECT_FALSE(asked.contains(QStringLiteral("PrintReport"))) << asked.toStdString();
    // Starts at a value other than 0, so that the first check proves the call wrote its result.
    // The number 1 yields 0, while 6312 yields something else.
    intptr_t w = 5;
    ModuleProcessProc(1, 0, 0, &w);
    EXPECT_EQ(w, 0);
    ModuleProcessProc(6312, 0, 0, &w);
    EXPECT_NE(w, 0);
}

TEST_F(PagesTest, SelfCheckDialogTiesTheRowToADeclaredRow)
{
    Person(QStringLiteral("110101198001010011"), S("张三"));
    NonWageRows(2);
    Declaration(QStringLiteral("A1_1"), 1, 3);
    // Ties the two rows to the declaration stored above, which makes them the declared rows the
    // dialog can offer.
    Exec(QStringLiteral("UPDATE FGZXJB SET WYSBH = 'A1_1'"));
    gsCBBZ = 2;
    Tfrm_income_unnormal* page = OpenNonWage();
    bool checked = false;
    SetNonWageInputHook([&](TNonWageInputDlg& base) {
        TFrmInPut& d = As<TFrmInPut>(base);
        ChooseItem(d, "劳务报酬所得");
        ChooseTaxpayer(d, S("张三"));
        EXPECT_TRUE(d.cbZCID->isEnabled());
        ASSERT_EQ(d.cbZCID->count(), 2);
        d.cbZCID->setCurrentIndex(1);
        // Emitted by hand, since setting the index does not send activated. Entry 1 is the second
        // row, with ID 2, an income of 1001 and a tax of 40.
        emit d.cbZCID->activated(1);
        EXPECT_EQ(d.edtYSBSRE->text(), QStringLiteral("1001.00"));
        EXPECT_EQ(d.edtCBYNSE->text(), QStringLiteral("40.00"));
        d.EdtSRE->setText(QStringLiteral("1500"));
        EXPECT_TRUE(d.Save());
        checked = true;
        d.reject();
    });
    page->Add();
    EXPECT_TRUE(checked);
    // The saved SRE is the difference, 1500 - 1001 = 499, with ZCID pointing at row 2. The
    // condition on CBBZ keeps the two declared rows out of the result.
    EXPECT_EQ(Rows(QStringLiteral("SELECT SRE, YSBSRE, ZCID, CBBZ FROM FGZXJB WHERE CBBZ = 2")),
              QStringList({QStringLiteral("499|1001|2|2")}));
}

// Runs on request: it is skipped unless the environment names a directory, and the pictures are
// written there.
TEST_F(PagesTest, Screenshots)
{
    const QString out = qEnvironmentVariable("WEXO_SCREENSHOT_DIR");
    if (out.isEmpty()) GTEST_SKIP() << "WEXO_SCREENSHOT_DIR not set";
    Person(QStringLiteral("110101198001010011"), S("张三"));
    NonWageRows(12);
    ShareRows(8);
    Tfrm_income_unnormal* page = OpenNonWage();
    page->resize(1366, 700);
    page->show();
    page->ActSearch->trigger();
    QApplication::processEvents();
    EXPECT_TRUE(page->grab().save(out + QStringLiteral("/nonwage_page.png")));
    SetNonWageInputHook([&](TNonWageInputDlg& base) {
        TFrmInPut& d = As<TFrmInPut>(base);
        ChooseItem(d, "劳务报酬所得");
        ChooseTaxpayer(d, S("张三"));
        d.EdtSRE->setText(QStringLiteral("5000"));
        QApplication::processEvents();
        EXPECT_TRUE(d.grab().save(out + QStringLiteral("/nonwage_dialog.png")));
        // Ends the dialog directly with FClosing set, because reject would ask about the unsaved
        // amount and no answer is scripted.
        d.FClosing = true;
        d.done(0);
    });
    page->Add();
    Tfrm_LimitedSalesStock* shares = OpenShares();
    shares->resize(1366, 700);
    shares->show();
    QApplication::processEvents();
    EXPECT_TRUE(shares->grab().save(out + QStringLiteral("/shares_page.png")));
    SetNonWageInputHook([&](TNonWageInputDlg& base) {
        TFrm_XSGInPut& d = As<TFrm_XSGInPut>(base);
        ChooseTaxpayer(d, S("张三"));
        d.edtMGJSJG->setText(QStringLiteral("12.35"));
        d.edtZRGS->setText(QStringLiteral("1000"));
        QApplication::processEvents();
        EXPECT_TRUE(d.grab().save(out + QStringLiteral("/shares_dialog.png")));
        d.FClosing = true;
        d.done(0);
    });
    shares->Add();
}

TEST_F(PagesTest, PageImportRunsTheWizardAndMarksTheCategory)
{
    Person(QStringLiteral("110101198001010011"), S("张三"));
    // Tab-separated text with a title line and two records. The number 999 belongs to no stored
    // person, so one row is expected in the table afterwards.
    const QString file = wexotest::writeFile(
        dir.path(), QStringLiteral("page.txt"),
        S("证照类型\t证照号码\t所得项目\t起\t止\t收入额\r\n"
          "身份证\t110101198001010011\t劳务报酬所得\t20111201\t20111231\t5000\r\n"
          "身份证\t999\t劳务报酬所得\t20111201\t20111231\t5000\r\n")
            .toUtf8());
    Tfrm_income_unnormal* page = OpenNonWage();
    SetImportWizardHook([&](Tfrm_import_config& d) {
        const char* items[] = {"*证照类型", "*证照号码", "*所得项目", "*所得起始日期", "*所得终止日期", "*收入额"};
        // Assigns the six columns of the file, from left to right, to the fields they fill.
        for (int c = 0; c < 6; ++c) EXPECT_TRUE(d.SetMappingCell(c, S(items[c]))) << c;
        // A click toggles the box, so it is clicked only when it is not yet ticked; the title line
        // must not be read as a record.
        if (!d.cbtnHasTitleLine->isChecked()) d.cbtnHasTitleLine->click();
        d.btnOKClick();
        // The first OK may leave the wizard open, and then a second one is needed to finish.
        if (d.isVisible()) d.btnOKClick();
    });
    ScriptedAnswers::clear();
    ScriptedAnswers::push(file);
    page->Import();
    // TearDown empties the input dialog's hook but not this one, so the test clears it itself.
    SetImportWizardHook({});
    const QString asked = Asked();
    EXPECT_TRUE(asked.contains(S("Result: 导入结果"))) << asked.toStdString();
    EXPECT_EQ(Count(QStringLiteral("FGZXJB")), 1);
    EXPECT_EQ(page->TL->Model()->RowCount(), 1);
    EXPECT_EQ(page->lbl_sjynse->text(), QStringLiteral("800.00"));
    // A name that does not exist after ".txt" is appended: 6312038.
    ScriptedAnswers::push(dir.file(QStringLiteral("a.xml")));
    page->Import();
    EXPECT_TRUE(Asked().contains(GetErrMsgByCode(6312038)));
}

TEST_F(PagesTest, ShareholderGroupAndModifyChoices)
{
    Person(QStringLiteral("GD0001"), S("股东组"), QStringLiteral("156"), 50);
    Tfrm_income_unnormal* page = OpenNonWage();
    SetNonWageInputHook([&](TNonWageInputDlg& base) {
        TFrmInPut& d = As<TFrmInPut>(base);
        ChooseItem(d, "利息股息红利所得");
        EXPECT_TRUE(d.lbSSGSGDZ->isVisible());
        ASSERT_TRUE(d.chkSSGSGDZ->isVisible());
        // Ticking the box fills in the group as the taxpayer, which is why ChooseTaxpayer is not
        // called here.
        d.chkSSGSGDZ->click();
        EXPECT_EQ(d.CBZZLX->text(), S("上市公司股东组"));
        EXPECT_FALSE(d.EdtSJJZE->isEnabled());
        d.EdtSRE->setText(QStringLiteral("10000"));
        // Half of the income counts for the group: 10000 gives 5000, taxed at 20 % = 1000.
        EXPECT_EQ(d.EdtYNSSDE->text(), QStringLiteral("5000.00"));
        EXPECT_EQ(d.EdtYNSE->text(), QStringLiteral("1000.00"));
        EXPECT_TRUE(d.Save());
        d.reject();
    });
    page->Add();
    EXPECT_EQ(Rows(QStringLiteral("SELECT SDXM, ZZLX, SRE, YNSSDE, YNSE FROM FGZXJB")),
              QStringList({QStringLiteral("0701|50|10000|5000|1000")}));
    // "修改" without a row warns; with two rows no dialog opens.
    NonWageRows(1, QStringLiteral("GD0001"));
    // The row was added directly to the table, so the list is read again; it now holds two rows,
    // which the selection of several rows below depends on.
    page->BtnPanelFind->click();
    ScriptedAnswers::clear();
    page->TL->clearSelection();
    page->ActModify->trigger();
    EXPECT_TRUE(Asked().contains(GetErrMsgByCode(6312039)));
    bool opened = false;
    SetNonWageInputHook([&](TNonWageInputDlg& d) {
        opened = true;
        // Closes the dialog at once should it open after all, so that the test ends with a failed
        // check instead of waiting in it.
        d.done(0);
    });
    page->TL->SelectAll();
    page->ActModify->trigger();
    EXPECT_FALSE(opened);
}
