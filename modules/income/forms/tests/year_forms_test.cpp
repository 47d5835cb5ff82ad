// The special industries' whole-year page and dialog, driven through their widgets.
#include "once_forms_fixture.h"

#include "c_income_year.h"
#include "f_custom_col.h"
#include "f_income_year.h"

#include <QAction>

using namespace oncetest;
using processtest::kMonth;

namespace {

// Drives the whole-year income page and its edit dialog through their widgets and checks what was
// asked, shown and stored. A test registers a person, may store a year row directly with YearRow,
// opens the page with OpenYear and then works the dialog inside a hook that is set before
// OpenEditDialog. Asked texts pile up in the scripted answers, so a test clears them before a step
// whose own messages count. Each hook closes its dialog itself, and pages left open are deleted by
// the fixture's TearDown.
class YearFormsTest : public OnceFormsTest {
protected:
    // The cast is unchecked; it holds because the page for kindTSHYGZXJ is a Tfrm_income_year,
    // which the first test confirms by class name.
    Tfrm_income_year* OpenYear() { return static_cast<Tfrm_income_year*>(Open(kindTSHYGZXJ)); }
    static const QString& Hint()
    {
        static const QString h = QStringLiteral("建议先填");
        return h;
    }
    // A stored year row of the person.
    static void YearRow(const QString& zzhm, double yfgz, const QString& month = kMonth)
    {
        auto p = Make(QStringLiteral("0106"), month);
        TIncomeRow r = p->NewRow();
        r.SetValue(QStringLiteral("ZZLX"), 10);
        r.SetValue(QStringLiteral("ZZHM"), zzhm);
        r.SetValue(QStringLiteral("GH"), QStringLiteral("G1"));
        r.SetValue(QStringLiteral("YFGZZE"), yfgz);
        r.SetValue(QStringLiteral("FYKCBZ"), 42000);
        QString m;
        bool ok = false;
        // Calculation comes before the insert, so the stored row holds its computed fields like a
        // row saved by the page.
        p->CalcRow(r, 0, m, ok);
        ASSERT_EQ(p->InsertRow(r), TRowResult::Done) << m.toStdString();
    }
};

TEST_F(YearFormsTest, AnEmptyOpenMonthAdvisesTheRegularWagesFirst)
{
    Tfrm_income_year* page = OpenYear();
    ASSERT_NE(page, nullptr);
    EXPECT_STREQ(page->metaObject()->className(), "Tfrm_income_year");
    EXPECT_TRUE(Asked(Hint()));
    delete page;
    Taxpayer(QStringLiteral("P001"), QStringLiteral("G1"));
    YearRow(QStringLiteral("P001"), 100000);
    // Without this the hint of the first opening would still be found and the next check would
    // fail for the wrong reason.
    ScriptedAnswers::clear();
    page = OpenYear();
    EXPECT_FALSE(Asked(Hint()));
    EXPECT_EQ(page->TLMain->Model()->RowCount(), 1);
}

TEST_F(YearFormsTest, YearlyDeductionSumsTheMonthsOfAYearWhoseStandardChanged)
{
    // The residents' standard was 2000 up to August 2011 and 3500 after: 8 × 2000 + 4 × 3500.
    Taxpayer(QStringLiteral("P001"), QStringLiteral("G1"));
    Tfrm_income_year* page = OpenYear();
    ASSERT_NE(page, nullptr);
    SetIncomeEditHook([&](Tfrm_income_edit& dlg) {
        dlg.edGH->setText(QStringLiteral("G1"));
        dlg.FindByWorkNumber();
        // Eight months at 2000 make 16000 and four at 3500 make 14000, hence 30000.
        EXPECT_NEAR(dlg.Edits.value(QStringLiteral("FYKCBZ"))->Value(), 30000, 0.005);
        EXPECT_EQ(dlg.lbQSRQ->text(), QStringLiteral("2011-01-01"));
        EXPECT_EQ(dlg.lbZZRQ->text(), QStringLiteral("2011-12-31"));
        Type(dlg, QStringLiteral("YFGZZE"), QStringLiteral("100000"));
        // Only a tax other than zero is expected here: it shows that leaving the amount field
        // recalculated the label, whatever the rates give.
        EXPECT_NE(dlg.Labels.value(QStringLiteral("SJYNSE"))->text(), QStringLiteral("0.00"));
        dlg.btnSave->click();
        EXPECT_EQ(Count(QStringLiteral("TSHYGZXJB"), QStringLiteral("zzhm='P001'")), 1);
        EXPECT_NEAR(Number(QStringLiteral("TSHYGZXJB"), QStringLiteral("FYKCBZ")), 30000, 0.005);
        // The grid is checked while the dialog is still open, so a save has to reach the page at
        // once and not when the dialog closes.
        EXPECT_EQ(page->TLMain->Model()->RowCount(), 1);
        // A second row of the year is refused, naming the month of the first.
        dlg.edGH->setText(QStringLiteral("G1"));
        dlg.FindByWorkNumber();
        Type(dlg, QStringLiteral("YFGZZE"), QStringLiteral("50000"));
        dlg.btnSave->click();
        EXPECT_TRUE(Asked(GetErrMsgByCode(6308014, QStringLiteral("2011年12月")))) << AskedText().toStdString();
        // A refused save keeps the dialog open for correction and adds nothing to the grid.
        EXPECT_TRUE(dlg.isVisible());
        EXPECT_EQ(page->TLMain->Model()->RowCount(), 1);
        dlg.done(0);
    });
    page->OpenEditDialog(true);
}

// The person's wage rows of the year cannot be read: the dialog says so and takes the year's
// standard deduction, not a sum it could not make.
TEST_F(YearFormsTest, AnUnreadableYearOfWagesIsToldInTheDialog)
{
    Taxpayer(QStringLiteral("P001"), QStringLiteral("G1"));
    Tfrm_income_year* page = OpenYear();
    ASSERT_NE(page, nullptr);
    const QString told = QStringLiteral("无法读取该纳税人本年度的工资薪金数据！");
    SetIncomeEditHook([&](Tfrm_income_edit& dlg) {
        TADOQuery q;
        // Renaming the table makes just this read fail; it gets its name back inside the hook,
        // before the second look-up needs it.
        ASSERT_TRUE(ExecADOQuery(QStringLiteral("alter table ZCGZXJMXB rename to ZCGZXJMXB_away"), q, false));
        ScriptedAnswers::clear();
        dlg.edGH->setText(QStringLiteral("G1"));
        dlg.FindByWorkNumber();
        EXPECT_TRUE(AskedText().contains(told)) << AskedText().toStdString();
        EXPECT_NEAR(dlg.Edits.value(QStringLiteral("FYKCBZ"))->Value(), 30000, 0.005);
        ASSERT_TRUE(ExecADOQuery(QStringLiteral("alter table ZCGZXJMXB_away rename to ZCGZXJMXB"), q, false));
        ScriptedAnswers::clear();
        dlg.edGH->setText(QStringLiteral("G1"));
        dlg.FindByWorkNumber();
        EXPECT_FALSE(AskedText().contains(told)) << "a year without wage rows is no failure";
        dlg.done(0);
    });
    page->OpenEditDialog(true);
}

TEST_F(YearFormsTest, ACompleteYearLeavesOnlyTheRelief)
{
    Taxpayer(QStringLiteral("P001"), QStringLiteral("G1"));
    YearRow(QStringLiteral("P001"), 96000);
    Tfrm_income_year* page = OpenYear();
    ASSERT_EQ(page->TLMain->Model()->RowCount(), 1);
    // The person's wage rows cover the year (as the rules determine it): the grid leaves only the
    // relief cell open.
    TIncomeYearPresenter::SetFlag(page->Presenter->Rows[0], 1);
    // The flag was set after the page had loaded its rows, so the locks of row 0 must be worked
    // out again before the columns are looked at.
    page->LockCells(0);
    TTreeListModel* m = page->TLMain->Model();
    EXPECT_TRUE(m->Column(m->ColumnIndex(QStringLiteral("TLColumnNYFGZ"))).ReadOnly);
    EXPECT_FALSE(m->Column(m->ColumnIndex(QStringLiteral("TLColumnJMSE"))).ReadOnly);
    // The dialog: the nine amounts fixed, the relief open.
    SetIncomeEditHook([&](Tfrm_income_edit& dlg) {
        EXPECT_FALSE(dlg.Edits.value(QStringLiteral("YFGZZE"))->isEnabled());
        EXPECT_FALSE(dlg.Edits.value(QStringLiteral("FYKCBZ"))->isEnabled());
        EXPECT_TRUE(dlg.Edits.value(QStringLiteral("JMSE"))->isEnabled());
        dlg.done(0);
    });
    page->OpenEditDialog(false);
    // A whole-column edit of another column lists the row and leaves it.
    TEditColRec rec;
    rec.ColCaption = QStringLiteral("基本养老保险金");
    rec.ColIndex = 2;
    rec.Value = QStringLiteral("100");
    rec.Operation = 1;
    // The edit reports false, and the stored YLBX stays 0 instead of taking the 100.
    EXPECT_FALSE(page->Presenter->EditColumn(rec, {}));
    EXPECT_NEAR(Number(QStringLiteral("TSHYGZXJB"), QStringLiteral("YLBX")), 0, 0.005);
}

TEST_F(YearFormsTest, DeclaredMonthDialogRefusesChanges)
{
    Taxpayer(QStringLiteral("P001"), QStringLiteral("G1"));
    YearRow(QStringLiteral("P001"), 100000);
    DeclareMonth(kMonth);
    Tfrm_income_year* page = OpenYear();
    ASSERT_EQ(page->TLMain->Model()->RowCount(), 1);
    const QString declared = GetErrMsgByCode(6308011, QStringLiteral("2011年12月"));
    EXPECT_TRUE(Asked(declared));
    EXPECT_FALSE(Asked(Hint()));
    SetIncomeEditHook([&](Tfrm_income_edit& dlg) {
        for (TTozzelEdit* e : dlg.Edits) EXPECT_FALSE(e->isEnabled()) << e->objectName().toStdString();
        // Setting the text works on a disabled field, and calling BtnSaveClick goes past the
        // button's state, so the save itself has to refuse the declared month.
        dlg.Edits.value(QStringLiteral("YFGZZE"))->setText(QStringLiteral("1"));
        ScriptedAnswers::clear();
        dlg.BtnSaveClick();
        EXPECT_TRUE(Asked(declared));
        dlg.done(0);
    });
    page->OpenEditDialog(false);
    // The amount is still the 100000 of YearRow, not the 1 put into the field.
    EXPECT_NEAR(Number(QStringLiteral("TSHYGZXJB"), QStringLiteral("YFGZZE")), 100000, 0.005);
}

}  // namespace
