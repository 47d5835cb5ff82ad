// The declaration history page over declarations of the database: which pairs of declaration
// and category are listed, their decodes, and the preview of a row with its print.
#include "QueryFixture.h"

#include "Tessel.h"
#include "TesselTreeList.h"
#include "f_QueryEntries.h"
#include "f_QueryRep.h"
#include "f_prev_sbb.h"

#include <QLabel>
#include <QProcess>
#include <QRegularExpression>

using namespace querytest;

namespace {

// The tests store declarations, open the page through EnsureQueryRepPage and compare the grid's
// model as text, by Rows for the decoded cells and by Names for which reports are listed. TearDown
// clears the preview hook before the base class cleans up, because the hooks set here capture
// local variables of a test by reference and must not be called after it.
class History : public QueryTest {
protected:
    void TearDown() override
    {
        SetPrevSbbHook({});
        QueryTest::TearDown();
    }
    // Rows of the grid as "name|month|state|feedback|deduction|way|feedback way".
    static QStringList Rows(TFrm_Rep* p)
    {
        QStringList out;
        const TTreeListModel* m = p->TL->Model();
        for (int r = 0; r < m->RowCount(); ++r) {
            QStringList cells;
            for (int c : {0, 1, 3, 4, 5, 6, 7}) cells << m->Text(r, c);
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    }
    // Joins the report name (column 0) and the declaration number (column 8) as "name@number", so
    // the same report of two declarations stays apart.
    static QStringList Names(TFrm_Rep* p)
    {
        QStringList out;
        for (int r = 0; r < p->TL->Model()->RowCount(); ++r) out << p->TL->Model()->Text(r, 0) + S("@") + p->TL->Model()->Text(r, 8);
        return out;
    }
};

TEST_F(History, ListsOnlyTablesWithSomethingOfTheDeclaration)
{
    Taxpayer(S("110101199001011234"));   // GJ 156, resident, imported, valid from 200901
    Wage(S("110101199001011234"), 8000, 10, 320, 0, kMonth, S("N1"));
    // Thirteen categories are declared, but only five rows are expected, because a category whose
    // table holds nothing for the declaration is left out. The wage row stored with number N1 is
    // what brings in 正常工资薪金收入表.
    Declare(S("N1"), S("201112"), {1, 2, 3, 4, 5, 8, 13, 14, 16, 17, 18, 19, 20});
    Declare(S("N0"), S("200801"), {2, 3, 4}, 0);   // no taxpayer valid then, no wage rows of N0
    Declare(S("B1"), S("201112"), {1, 3}, 1, 0, S("B2"));
    // The number N0X merely begins with N0. A search by prefix instead of the whole number would
    // wrongly list the wage table for N0 below.
    Wage(S("110101199001015678"), 8000, 10, 320, 0, kMonth, S("N0X"));

    TFrm_Rep* p = EnsureQueryRepPage();
    EXPECT_EQ(p->cboFFYF1->currentText(), S("2011年12月")) << "the accounting month is in the list";
    p->RefreshList();
    EXPECT_EQ(Names(p), (QStringList{S("扣缴义务人基础信息表@N1"), S("纳税人基础信息表@N1"),
                                     S("扣缴个人所得税报告表@N1"), S("正常工资薪金收入表@N1"),
                                     S("外籍人员基础信息表@N1")}));
    EXPECT_EQ(p->TL->FooterCellText(0), S("记录数：5"));
    EXPECT_EQ(p->TL->FooterCellText(1), QString());

    // Every month: N0 shows its report table only (category 2 has no taxpayer in 200801,
    // category 4 no row of its number). Agent B2's declaration never shows.
    p->BtnClearClick();
    p->BtnSearchClick();
    const QStringList all = Names(p);
    // The five rows of N1 plus the one report table of N0.
    EXPECT_EQ(all.size(), 6) << all.join(S(", ")).toStdString();
    EXPECT_TRUE(all.contains(S("扣缴个人所得税报告表@N0")));
    EXPECT_FALSE(all.contains(S("纳税人基础信息表@N0")));
    EXPECT_FALSE(all.contains(S("正常工资薪金收入表@N0")));
    EXPECT_FALSE(all.join(S(",")).contains(S("@B1")));

    // The host's reload after a search: the default list again (the first list is on
    // "-请选择-" now, so every month).
    Exec(S("DELETE FROM SBCB WHERE WYSBH = 'N0'"));
    // N0 was just deleted, so the reload must read the database again to go from six rows to five.
    SendMessage(p->Handle(), WEXO_MSG_RELOADLIST);
    EXPECT_EQ(Names(p).size(), 5);
    p->cboFFYF1->setCurrentIndex(2);   // any month chosen: the accounting month's declarations
    // N3 belongs to 201111. It would be a sixth row if the reload took every month, so a count of
    // five shows that the accounting month 201112 was used.
    Declare(S("N3"), S("201111"), {3});
    SendMessage(p->Handle(), WEXO_MSG_RELOADLIST);
    EXPECT_EQ(Names(p).size(), 5);
}

TEST_F(History, DecodesTheStatesOfEachRow)
{
    // The last two arguments decide the state column: 1 and 1 give 已导出, 1 and 3 give an empty
    // text, and 0 and 2 give 可编辑.
    Declare(S("N1"), S("201112"), {3}, 1, 1);
    Declare(S("N2"), S("201111"), {3}, 1, 3);
    Declare(S("N3"), S("201110"), {3}, 0, 2);
    // Covers values outside the tables: a feedback state that is no number reads 未反馈, and a null
    // deduction state stays empty.
    Exec(S("UPDATE SBZB SET SBFK = 'x', KKFK = NULL, FKFS = 5 WHERE WYSBH = 'N2'"));
    // The month has only five characters, so it is expected back unchanged as 20111 instead of as
    // year and month.
    Exec(S("UPDATE SBZB SET SBFK = 8, KKFK = 2, FKFS = 2, SBYF = '20111' WHERE WYSBH = 'N3'"));
    TFrm_Rep* p = EnsureQueryRepPage();
    p->BtnClearClick();
    p->BtnSearchClick();
    QStringList rows = Rows(p), expected{S("扣缴个人所得税报告表|2011年11月||未反馈||其他|其他"),
                                 S("扣缴个人所得税报告表|2011年12月|已导出|申报成功|扣款成功|介质申报|网络反馈"),
                                 S("扣缴个人所得税报告表|20111|可编辑|其他|扣款失败|纸质申报|纸质反馈")};
    // Both lists are sorted because the order of the grid is not what this test is about.
    rows.sort();
    expected.sort();
    EXPECT_EQ(rows, expected);
}

TEST_F(History, DoubleClickOpensThePreviewWhichPrintsTheDeclaredRows)
{
    Taxpayer(S("110101199001011234"));
    Taxpayer(S("110101199001015678"));
    Wage(S("110101199001011234"), 8000, 10, 320);
    Wage(S("110101199001015678"), 12345.67, 20, 1200.5);
    const QString number = BuildMonth();
    TFrm_Rep* p = EnsureQueryRepPage();
    p->RefreshList();
    const TTreeListModel* m = p->TL->Model();
    // The row is looked up by its report name, since its position depends on which other reports
    // the declaration has.
    int row = -1;
    for (int r = 0; r < m->RowCount(); ++r)
        if (m->Text(r, 0) == S("正常工资薪金收入表")) row = r;
    ASSERT_GE(row, 0) << Names(p).join(S(", ")).toStdString();
    EXPECT_EQ(m->Text(row, 8), number);

    // Nothing focused: nothing opens.
    bool opened = false;
    // The hook is handed the dialog and has to end it itself with reject(), as no user is there to
    // close it.
    SetPrevSbbHook([&](Tfrm_prev_sbb& d) {
        opened = true;
        d.reject();
    });
    p->TL->SetFocusedRow(-1);
    p->TLDblClick();
    EXPECT_FALSE(opened);

    const QString pdf = dir.file(S("history.pdf"));
    QString caption, label;
    int shown = -1;
    SetPrevSbbHook([&](Tfrm_prev_sbb& d) {
        caption = d.windowTitle();
        label = d.lbBusinessName->text();
        shown = d.TLMain->Model()->RowCount();
        // The file name must be queued before the print is started, because printing takes its
        // answer from there.
        ScriptedAnswers::push(pdf);
        d.BtnPrintClick();
        // The dialog is rejected only if printing has left it open.
        if (d.isVisible()) d.reject();
    });
    p->TL->SetFocusedRow(row);
    p->TLDblClick();
    EXPECT_EQ(caption, S("查询") + m->Text(row, 1) + S("正常工资薪金收入表数据"));
    EXPECT_EQ(label, S("正常工资薪金收入表"));
    EXPECT_EQ(shown, 2);
    ASSERT_TRUE(QFile::exists(pdf)) << Shown().toStdString();
    QProcess pdftotext;
    // Needs the pdftotext program on the machine; the "-" sends the text to standard output.
    pdftotext.start(S("pdftotext"), {pdf, S("-")});
    ASSERT_TRUE(pdftotext.waitForFinished(30000));
    // All white space is removed, so the layout of the page can't split a value that is searched
    // for. The amount 1200.5 is expected as 1,200.50.
    const QString text = QString::fromUtf8(pdftotext.readAllStandardOutput()).remove(QRegularExpression(S("\\s")));
    EXPECT_TRUE(text.contains(S("110101199001015678"))) << text.toStdString();
    EXPECT_TRUE(text.contains(S("1,200.50"))) << text.toStdString();
}

TEST_F(History, FailedTaxpayerCheckEndsTheLoadAndSaysSo)
{
    Declare(S("N1"), S("201112"), {3, 2, 1});
    TFrm_Rep* p = EnsureQueryRepPage();
    Shown();
    // The table is renamed only after the page is open and its messages are dropped, so the
    // failure falls into RefreshList.
    Exec(S("ALTER TABLE NSRJCXXZB RENAME TO NSRJCXXZB_GONE"));
    p->RefreshList();
    // Less than three rather than an exact number, because rows added before the failing check may
    // remain.
    EXPECT_LT(Names(p).size(), 3) << "the load ends at the taxpayer check";
    EXPECT_TRUE(Shown().contains(S("不完整")));
    Exec(S("ALTER TABLE NSRJCXXZB_GONE RENAME TO NSRJCXXZB"));
}

}  // namespace
