// The withholding details page over report rows of the database: paging through a long list,
// the filters (bound, the operator's wildcards kept), the decodes and the footer sums.
#include "QueryFixture.h"

#include "PagingBar.h"
#include "Tessel.h"
#include "TesselTreeList.h"
#include "f_QueryEntries.h"
#include "f_QuerySbqk.h"

#include <QLabel>
#include <QSpinBox>
#include <QToolButton>
#include <QApplication>

using namespace querytest;

namespace {

// Reads the page through its grid model, so the checks see the displayed text and not the stored
// values. The pages are left for the fixture's TearDown to delete.
class Details : public QueryTest {
protected:
    static QString Cell(TFrm_Sbqk* p, int row, int col) { return p->TL->Model()->Text(row, col); }
    static QStringList Column(TFrm_Sbqk* p, int col)
    {
        QStringList out;
        for (int r = 0; r < p->TL->Model()->RowCount(); ++r) out << Cell(p, r, col);
        return out;
    }
    // Row i gets the name 人 with three digits, the number P with four and the income 1000 + i, so
    // both a row's place and a page's sum can be worked out from i. The zero padding keeps the
    // numbers the same length.
    static void Many(int n, const QString& month = kMonth)
    {
        // One transaction for all the inserts spares a commit for each row. The assertion on
        // Commit ends only this helper, not the test that called it.
        TDBTransaction t;
        for (int i = 0; i < n; ++i)
            Report(S("N1"), month, S("人%1").arg(i, 3, 10, QLatin1Char('0')), 10, S("P%1").arg(i, 4, 10, QLatin1Char('0')),
                   1000 + i, 10);
        ASSERT_TRUE(t.Commit());
    }
};

TEST_F(Details, PagesThroughTwoHundredFiftyRows)
{
    // At 100 rows a page, 250 rows make pages of 100, 100 and 50, so there is a first, a middle
    // and a short last page to check.
    Many(250);
    TFrm_Sbqk* p = EnsureQuerySbqkPage();
    TPagingBar* b = p->PagingBar;
    EXPECT_FALSE(b->sbtnNext->isEnabled()) << "buttons start disabled";
    p->RefreshList();
    EXPECT_EQ(b->lblText->text(), S("总共250条记录"));
    EXPECT_EQ(b->Label5->text(), S("1/3"));
    EXPECT_FALSE(b->sbtnPrevious->isEnabled());
    EXPECT_TRUE(b->sbtnNext->isEnabled());
    EXPECT_TRUE(b->sbtnGoto->isEnabled());
    EXPECT_EQ(b->sedtGoto->maximum(), 3);
    EXPECT_EQ(p->TL->Model()->RowCount(), 100);
    EXPECT_EQ(Cell(p, 0, 2), S("P0000"));
    // The footer counts and sums the page, each under its column: 1000..1099.
    EXPECT_EQ(p->TL->FooterCellText(3), S("记录数：100"));
    // The hundred incomes 1000 to 1099 average 1049.5, which gives 104,950; a sum over all 250
    // rows would be larger.
    EXPECT_EQ(p->TL->FooterCellText(8), S("104,950.00"));

    b->sbtnNext->click();
    EXPECT_EQ(b->Label5->text(), S("2/3"));
    EXPECT_TRUE(b->sbtnPrevious->isEnabled());
    b->sbtnNext->click();
    EXPECT_EQ(b->Label5->text(), S("3/3"));
    EXPECT_EQ(p->TL->Model()->RowCount(), 50);
    EXPECT_FALSE(b->sbtnNext->isEnabled());
    EXPECT_TRUE(b->sbtnPrevious->isEnabled());
    EXPECT_EQ(Cell(p, 49, 2), S("P0249"));
    EXPECT_TRUE(p->btnSearch->isEnabled());
    // The footer follows the page moves: 1200..1249.
    EXPECT_EQ(p->TL->FooterCellText(3), S("记录数：50"));
    // Fifty incomes from 1200 to 1249, averaging 1224.5.
    EXPECT_EQ(p->TL->FooterCellText(8), S("61,225.00"));

    b->sbtnPrevious->click();
    EXPECT_EQ(b->Label5->text(), S("2/3"));
    EXPECT_EQ(Cell(p, 0, 2), S("P0100"));
    // Setting the field alone moves nothing; the page changes with the click on the go-to button.
    b->sedtGoto->setValue(3);
    b->sbtnGoto->click();
    EXPECT_EQ(b->Label5->text(), S("3/3"));
    b->sbtnFirst->click();
    EXPECT_EQ(b->Label5->text(), S("1/3"));
    b->sbtnLast->click();
    EXPECT_EQ(b->Label5->text(), S("3/3"));
    EXPECT_EQ(Cell(p, 0, 2), S("P0200"));
}

TEST_F(Details, ReloadMessageGoesBackToTheDefaultListAtPageOne)
{
    Many(150);
    Many(5, S("201111"));
    TFrm_Sbqk* p = EnsureQuerySbqkPage();
    p->RefreshList();
    EXPECT_EQ(p->PagingBar->lblText->text(), S("总共150条记录")) << "the accounting month's rows";
    // Clearing the filters removes the month limit, so the search finds 150 + 5 rows, which make
    // two pages.
    p->BtnClearClick();
    p->btnSearch->click();
    EXPECT_EQ(p->PagingBar->lblText->text(), S("总共155条记录"));
    // Moves off page one first, so that the reload below has a page to go back from.
    p->PagingBar->sbtnNext->click();
    EXPECT_EQ(p->PagingBar->Label5->text(), S("2/2"));
    // With a month in the first list the default list is the accounting month's.
    p->cboFFYF1->setCurrentIndex(1);
    // The reload drops both the search and the page reached: 155 rows on page 2 become the 150 of
    // the accounting month on page 1.
    SendMessage(p->Handle(), WEXO_MSG_RELOADLIST);
    EXPECT_EQ(p->PagingBar->Label5->text(), S("1/2"));
    EXPECT_EQ(p->PagingBar->lblText->text(), S("总共150条记录"));
}

TEST_F(Details, FiltersByNameIdTypeAndNumber)
{
    Report(S("N1"), kMonth, S("O'Neil 张"), 99, S("W1234567"), 100, 1);
    Report(S("N1"), kMonth, S("王五"), 30, S("J5550001"), 200, 2);
    Report(S("N1"), kMonth, S("王_六"), 10, S("110101195501015555"), 300, 3);
    Report(S("N1"), kMonth, QString(), 10, S("110101195501016666"), 400, 4);
    // Sets a real NULL, so the result does not depend on how an empty QString is bound. The row
    // tells a filter of blanks, which leaves it out, from an empty filter, which keeps it.
    Exec(S("UPDATE KJSDSBGB SET NSRXM = NULL WHERE ZZHM = '110101195501016666'"));
    TFrm_Sbqk* p = EnsureQuerySbqkPage();
    // The expected names follow the order in which the rows were inserted. The pattern 5%6 finds
    // W1234567, where 5 and 6 are neighbours, and the number ending in 6666, but not J5550001,
    // which has no 6. The last case looks like SQL and must find nothing, as it is compared as a
    // plain value.
    struct Case {
        const char* name;
        const char* type;
        const char* number;
        QStringList names;
    } cases[] = {
        {"'Neil", "-请选择-", "", {S("O'Neil 张")}},
        {"   ", "-请选择-", "", {S("O'Neil 张"), S("王五"), S("王_六")}},   // blanks: every row with a name
        {"", "-请选择-", "", {S("O'Neil 张"), S("王五"), S("王_六"), S("")}},
        {"王", "军官证", "", {S("王五")}},
        {"", "外籍人编码", "", {S("O'Neil 张")}},
        {"", "身份证", "5555", {S("王_六")}},
        {"王_", "-请选择-", "", {S("王五"), S("王_六")}},   // the operator's wildcard "_" keeps its meaning
        {"", "-请选择-", "5%6", {S("O'Neil 张"), S("")}},
        {"x') OR 1=1 --", "-请选择-", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Resets all the fields, so that a case does not inherit the type or number of the one
        // before.
        p->BtnClearClick();
        p->edtNSRXM->setText(S(c.name));
        p->cboZzLx->setCurrentText(S(c.type));
        p->edtZzHm->setText(S(c.number));
        p->btnSearch->click();
        EXPECT_EQ(Column(p, 3), c.names);
    }
    EXPECT_TRUE(Shown().isEmpty());
    p->BtnClearClick();
    EXPECT_EQ(p->edtNSRXM->text(), QString());
    EXPECT_EQ(p->cboZzLx->currentIndex(), 0);
}

TEST_F(Details, CodesAsNamesAndAmountsWithTheirFooter)
{
    Report(S("N1"), kMonth, S("甲"), 50, S("G1"), 1234.5, 10.25, 1, 20);
    Report(S("N1"), kMonth, S("乙"), 90, S("G2"), 100, 0.75, 2, 3);
    // Report always writes item 0101, so the unknown code has to be set afterwards; it is expected
    // to show as 其他, while the unknown ID type 90 shows its own code.
    Exec(S("UPDATE KJSDSBGB SET SDXM = '9999' WHERE ZZHM = 'G2'"));
    // A negative amount checks the sign and the thousands separator together, in the cell and in
    // the footer, where the other row adds 0.
    Exec(S("UPDATE KJSDSBGB SET JMSE = -1500.25 WHERE ZZHM = 'G1'"));
    TFrm_Sbqk* p = EnsureQuerySbqkPage();
    p->RefreshList();
    ASSERT_EQ(p->TL->Model()->RowCount(), 2);
    EXPECT_EQ(Column(p, 1), (QStringList{S("上市公司股公组"), S("90")}));
    EXPECT_EQ(Column(p, 4), (QStringList{S("正常工资薪金所得"), S("其他")}));
    EXPECT_EQ(Column(p, 5), (QStringList{S("2011年12月"), S("2011年12月")}));
    EXPECT_EQ(Column(p, 6), (QStringList{S("2011-12-01"), S("2011-12-01")}));
    // Amounts grouped by thousands in the cells as in the footer; the rate as it is.
    EXPECT_EQ(Column(p, 8), (QStringList{S("1,234.50"), S("100.00")}));
    EXPECT_EQ(Column(p, 23).value(0), S("-1,500.25"));
    EXPECT_EQ(Column(p, 20), (QStringList{S("20%"), S("3%")}));
    EXPECT_EQ(Column(p, 25), (QStringList{S("正常"), S("自查")}));
    // A sum of rates would mean nothing: 20% and 3% must not appear as 23 in the footer.
    EXPECT_FALSE(p->TL->Model()->Column(20).FooterSum);
    EXPECT_TRUE(p->TL->Model()->Column(24).FooterSum);
    EXPECT_TRUE(p->TL->isColumnHidden(0));
    // The footer: the count under the shown 姓名, each amount's sum under its own column
    // ("#,##0.00;-#,##0.00"), nothing under the rate or the text columns.
    struct FooterCase {
        int col;
        const char* text;
    };
    // Column 8 adds 1234.5 and 100, column 24 adds 10.25 and 0.75. The empty texts check that no
    // total slips under a neighbouring column.
    for (const FooterCase& c : {FooterCase{0, ""}, FooterCase{2, ""}, FooterCase{3, "记录数：2"},
                                FooterCase{8, "1,334.50"}, FooterCase{20, ""}, FooterCase{23, "-1,500.25"},
                                FooterCase{24, "11.00"}, FooterCase{25, ""}})
        EXPECT_EQ(p->TL->FooterCellText(c.col), QString::fromUtf8(c.text)) << "column " << c.col;
    EXPECT_TRUE(p->TL->FooterVisible());
    p->resize(1000, 420);
    p->show();
    QApplication::processEvents();
    // Keeps a picture of the page to look at; the result of save is not tested, so a failed write
    // does not fail the test.
    p->grab().save(S("/tmp/query_details_page.png"));
    // One page: no go-to.
    EXPECT_FALSE(p->PagingBar->sbtnGoto->isEnabled());
    EXPECT_FALSE(p->PagingBar->sedtGoto->isEnabled());
    EXPECT_FALSE(p->PagingBar->sbtnNext->isEnabled());
}

TEST_F(Details, UnreadableAmountStopsTheLoadAndSaysSo)
{
    Report(S("N1"), kMonth, S("甲"), 10, S("G1"), 1, 1);
    Report(S("N1"), kMonth, S("乙"), 10, S("G2"), 1, 1);
    // The text is put into the second row, so that one readable row comes before it.
    Exec(S("UPDATE KJSDSBGB SET SRE = 'abc' WHERE ZZHM = 'G2'"));
    TFrm_Sbqk* p = EnsureQuerySbqkPage();
    // Discards messages from creating the page, so that the check below sees only those of the
    // load.
    Shown();
    p->RefreshList();
    // The first row stays and the unreadable one is not listed, not even in part.
    EXPECT_EQ(p->TL->Model()->RowCount(), 1);
    EXPECT_TRUE(Shown().contains(GetErrMsgByCode(6500005)));
    EXPECT_TRUE(p->btnSearch->isEnabled());
}

}  // namespace
