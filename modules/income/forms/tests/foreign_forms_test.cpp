// The foreigners' wage page with its edit and detail dialogs, and the several-months-bonus page
// and dialog, driven through their widgets on a real working folder.
#include "ProcessFixture.h"

#include "IncomeHelpers.h"
#include "ScriptedAnswers.h"
#include "Tessel.h"
#include "TesselTreeList.h"
#include "c_consterror.h"
#include "c_income_foreign.h"
#include "f_custom_col.h"
#include "f_income_foreign.h"
#include "f_income_foreignprize.h"
#include "page_fixture.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

namespace {

using processtest::kMonth;

// Each test stores its rows, opens the page through its exported show function and sets a hook
// that drives the dialog while it is open. The results are then read from the grid, the database
// and the log of messages.
class ForeignForms : public formstest::PageTest {
protected:
    // The hooks capture locals of the test by reference, so the detail hook must not survive the
    // test that set it.
    void TearDown() override
    {
        SetForeignDetailHook({});
        formstest::PageTest::TearDown();
    }

    // The stored row of the month of a person, as the process reads it.
    static TIncomeRow StoredRow(TIncomeForeignProcess& fp, const QString& zzhm)
    {
        // KindRow supplies the key and ReadRow fills in the rest. EXPECT is used because ASSERT
        // cannot stand in a function that returns a value.
        TIncomeRow row = KindRow(QStringLiteral("0102"), kMonth, zzhm);
        EXPECT_EQ(fp.ReadRow(row), TRowResult::Done);
        return row;
    }

    // A registered foreign employee of A1 with work number "G" + ID number.
    static void Foreigner(const QString& zzhm) { Taxpayer(zzhm, QStringLiteral("G") + zzhm, QStringLiteral("840"), 0); }

    // A stored foreigners' wage row with yuan on side 1.
    static void WageRow(const QString& zzhm, double rmb = 20000, const QString& period = kMonth)
    {
        // The person is registered first, with the same work number and country that the row gets
        // below.
        Foreigner(zzhm);
        TIncomeRow r = KindRow(QStringLiteral("0102"), kMonth, zzhm);
        // The period may differ from the pay month, which stays kMonth; the test of the period
        // messages relies on this.
        r.SetValue(QStringLiteral("QSRQ"), YMFirstDate(period));
        r.SetValue(QStringLiteral("ZZRQ"), YMLastDate(period));
        auto& w = r.As<TRec_WJRYXJ>();
        w.GH = QStringLiteral("G") + zzhm;
        w.GJ = QStringLiteral("840");
        w.SYGS = 0;
        // "-1" marks a side without a first currency entry, so the wage total of this row is the
        // yuan amount alone.
        w.BZ1 = w.BZ2 = w.BZ3 = w.BZ4 = QStringLiteral("-1");
        w.RMB1 = rmb;
        w.JNTS = 31;
        w.FYKCBZ = 4800;
        auto p = Make(QStringLiteral("0102"));
        QString m;
        bool ok = false;
        // Computed before it is stored, so that the page finds a row with its tax. A failed ASSERT
        // below leaves this helper but not the calling test.
        p->CalcRow(r, 0, m, ok);
        ASSERT_EQ(p->InsertRow(r), TRowResult::Done);
    }

    Tfrm_income_foreign* OpenForeign()
    {
        // The show functions take a writable char*, hence a buffer and not a literal.
        char params[4096] = "";
        EXPECT_EQ(ShowIncomeForeign(0, 0, params), 1);
        // The cast gives null when the page is missing or of another type, so callers check the
        // pointer before they use it.
        return dynamic_cast<Tfrm_income_foreign*>(IncomePage(kindWJRYXJ));
    }
    Tfrm_income_foreignprize* OpenPrize()
    {
        char params[4096] = "";
        EXPECT_EQ(ShowIncomeForeignPrize(0, 0, params), 1);
        return dynamic_cast<Tfrm_income_foreignprize*>(IncomePage(kindWZSGRSYJJ));
    }

    // 修改 on the focused row, then its wage details (the detail hook drives them), then 关闭.
    static void OpenWageDetailsOfTheFocusedRow(Tfrm_income_foreign& page)
    {
        // The click opens the wage details, whose own hook runs and closes them before the click
        // returns; only then is the edit dialog closed. The detail hook must therefore be set
        // before this helper is called.
        SetIncomeEditHook([&](Tfrm_income_edit& base) {
            auto& dlg = dynamic_cast<Tfrm_income_foreign_edit&>(base);
            dlg.btnGZXJXX->click();
            dlg.done(0);
        });
        page.OpenEditDialog(false);
    }

    static bool Asked(const QString& part)
    {
        // The log holds what was asked since the last clear(), so a test clears it before the step
        // it checks; an older message would otherwise count.
        for (const QString& a : ScriptedAnswers::asked())
            if (a.contains(part)) return true;
        return false;
    }
    static QString AskedLog() { return ScriptedAnswers::asked().join(QStringLiteral("\n")); }

    // Types a value into an edit as the operator does and leaves it.
    template <class Dlg>
    static void Type(Dlg& dlg, TTozzelEdit* e, const QString& text)
    {
        // In Qt, setText does not emit textEdited, so the signals of real typing are sent by hand.
        // RecDataExit then stands for the loss of focus, where the value is checked and taken
        // over.
        emit e->entered();
        e->setText(text);
        emit e->textEdited(text);
        dlg.RecDataExit(e);
    }
};

TEST(ForeignHalfDays, WholeHalfDaysWithinThePeriod)
{
    // The days are cut to whole tenths, which must be a multiple of five between 0 and the period.
    // So 7.25 gives 72 and is refused, while 0.05 gives 0 and passes. 31 of 31 days passes; 31.5
    // is a half day but too long.
    const struct { double days, period; bool ok; } cases[] = {
        {9.5, 31, true}, {9.55, 31, true} /* 95 tenths */, {9.3, 31, false}, {0, 31, true}, {7.55, 31, true},
        {7.25, 31, false}, {0.05, 31, true}, {0.1, 31, false}, {-0.5, 31, false}, {31, 31, true},
        {31.5, 31, false}, {28.5, 28, false}};
    for (const auto& c : cases) EXPECT_EQ(IsHalfDayCount(c.days, c.period), c.ok) << c.days << "/" << c.period;
}

TEST_F(ForeignForms, PageShowsCountryAndFormulaByNameAndSearchesByCountry)
{
    WageRow(QStringLiteral("F001"));
    WageRow(QStringLiteral("F002"));
    Tfrm_income_foreign* page = OpenForeign();
    ASSERT_NE(page, nullptr);
    TTreeListModel* m = page->TLMain->Model();
    ASSERT_EQ(m->RowCount(), 2);
    const QString usa = page->Foreign().CountryName(QStringLiteral("840"));
    // Makes sure that a name was really found; otherwise the comparison below would also pass for
    // a page that shows bare codes.
    ASSERT_NE(usa, QStringLiteral("840"));
    EXPECT_EQ(m->Value(0, QStringLiteral("TLColumnGJ")).toString(), usa);
    // The stored SYGS counts from 0 and the shown formula from 1, so the 0 of WageRow reads as
    // formula (1).
    EXPECT_TRUE(m->Value(0, QStringLiteral("TLColumnSYGS")).toString().startsWith(QStringLiteral("公式(1)")));

    page->cbGJ->setCurrentIndex(page->cbGJ->findText(usa));
    // The choice in the box filters nothing by itself; the search button applies it. Both persons
    // have country 840, so both stay.
    page->btnSearch->click();
    EXPECT_EQ(m->RowCount(), 2);
    // Nobody stored has country 392, so an empty grid proves that the country takes part in the
    // search.
    page->cbGJ->setCurrentIndex(page->cbGJ->findText(page->Foreign().CountryName(QStringLiteral("392"))));
    page->btnSearch->click();
    EXPECT_EQ(m->RowCount(), 0);
    // Clearing has to drop the country as well, or the search that follows would again find
    // nobody.
    page->btnClear->click();
    page->btnSearch->click();
    EXPECT_EQ(m->RowCount(), 2);
}

// Two currency entries on two sides all count in the wage total; an entry with an amount but no
// currency is refused on "保存" with the dialog still open; the stored row keeps every entry.
TEST_F(ForeignForms, DialogAddsARowWithEveryCurrencyEntryCountedAndChecked)
{
    Foreigner(QStringLiteral("F001"));
    Tfrm_income_foreign* page = OpenForeign();
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->TLMain->Model()->RowCount(), 0);
    TIncomeBusiness& biz = page->Presenter->Business();
    const QString usd = biz.Currencies->GetMC(QStringLiteral("840"));
    const QString jpy = biz.Currencies->GetMC(QStringLiteral("392"));
    ASSERT_FALSE(usd.isEmpty());
    ASSERT_FALSE(jpy.isEmpty());
    // The sum is 3000 + 6500 + 1600 + 3250 + 800 = 15150: the yuan amount, then two entries each
    // on sides 1 and 3.
    const double expected = 3000 + 1000 * 6.5 + 20000 * 0.08 + 500 * 6.5 + 10000 * 0.08;
    bool detailRan = false, ran = false;

    // Set before the edit dialog opens, because the details are opened from inside that dialog's
    // hook.
    SetForeignDetailHook([&](Tfrm_CustomDlg& d) {
        auto* dlg = dynamic_cast<Tfrm_income_foreign_gzxj*>(&d);
        ASSERT_NE(dlg, nullptr);
        detailRan = true;
        EXPECT_TRUE(dlg->pnlJWSD->isVisibleTo(dlg));   // formula (3): the half from abroad too
        Type(*dlg, dlg->edRMB1, QStringLiteral("3000"));
        // Whole tenths in fives within the month: 9.55 (95 tenths) and 20.5 taken, 9.3 and 40
        // refused with the old value back.
        Type(*dlg, dlg->edJNTS, QStringLiteral("9.55"));
        EXPECT_EQ(dlg->edJNTS->text(), QStringLiteral("9.55"));
        Type(*dlg, dlg->edJNTS, QStringLiteral("20.5"));
        EXPECT_EQ(dlg->edJNTS->text(), QStringLiteral("20.5"));
        for (const char* bad : {"9.3", "40"}) {
            // The log is cleared for each bad value, so the message of the first cannot pass for
            // that of the second.
            ScriptedAnswers::clear();
            Type(*dlg, dlg->edJNTS, QString::fromLatin1(bad));
            EXPECT_EQ(dlg->edJNTS->text(), QStringLiteral("20.5")) << bad;
            EXPECT_TRUE(Asked(QStringLiteral("工作天数"))) << bad;
            // A refused value makes the dialog swallow the next action. No click follows here, so
            // the mark is taken back by hand; otherwise a later step would be lost.
            dlg->SkipNext = false;
        }
        for (int side : {1, 3}) {
            dlg->AddEntry(side);
            dlg->AddEntry(side);
            // Sides are numbered from 1 in the calls, but the Sides array starts at 0.
            ASSERT_EQ(dlg->Sides[side - 1]->rowCount(), 2);
        }
        dlg->SetEntry(1, 0, usd, 1000, 6.5);
        dlg->SetEntry(1, 1, jpy, 20000, 0.08);
        dlg->SetEntry(3, 0, usd, 500, 6.5);
        dlg->SetEntry(3, 1, jpy, 10000, 0.08);
        // The total is checked in the row and on the label, so a sum that is computed but not
        // shown fails too.
        EXPECT_NEAR(dlg->Row().Amount(QStringLiteral("GZXJZE")), expected, 0.01);
        EXPECT_NEAR(dlg->lbGZXJZE->text().remove(QLatin1Char(',')).toDouble(), expected, 0.01);
        // A side holds at most nine entries.
        for (int i = 0; i < 9; ++i) dlg->AddEntry(2);
        // Side 2 starts empty, so the nine calls fill it and its add button must be off.
        EXPECT_FALSE(dlg->AddButtons[1]->isEnabled());
        // Seven of the nine go, which leaves entries 0 and 1; the second of these is used for the
        // refusal below.
        for (int i = 0; i < 7; ++i) dlg->RemoveEntry(2, 0);
        EXPECT_TRUE(dlg->AddButtons[1]->isEnabled());
        // The second entry of side 2 has an amount but no currency: refused, the dialog stays.
        dlg->SetEntry(2, 1, QStringLiteral("－请选择－"), 5, 0);
        ScriptedAnswers::clear();
        dlg->btnSave->click();
        EXPECT_TRUE(Asked(GetErrMsgByCode(6304064, QStringLiteral("来源于中国境内所得境外雇主支付")))) << AskedLog().toStdString();
        EXPECT_TRUE(dlg->isVisible());
        // Removed from the back, because taking out entry 0 first would move the other to index 0.
        dlg->RemoveEntry(2, 1);
        dlg->RemoveEntry(2, 0);
        // With its last entry gone, the side is back at the mark for no currency.
        EXPECT_EQ(dlg->Row().As<TRec_WJRYXJ>().BZ2, QStringLiteral("-1"));
        // The same save now succeeds, which shows that the entry without a currency was the
        // obstacle.
        dlg->btnSave->click();
        EXPECT_FALSE(dlg->isVisible());
    });

    SetIncomeEditHook([&](Tfrm_income_edit& base) {
        auto* dlg = dynamic_cast<Tfrm_income_foreign_edit*>(&base);
        ASSERT_NE(dlg, nullptr);
        ran = true;
        dlg->edGH->setText(QStringLiteral("GF001"));
        // setText starts no look-up, so the search by work number is called directly.
        dlg->FindByWorkNumber();
        ASSERT_EQ(dlg->lbZZHM->currentText(), QStringLiteral("F001"));
        // Without a formula the wage details open nothing.
        {
            // The blocker keeps the combo box silent, so that index 0, no formula, is set without
            // running what a choice would start.
            const QSignalBlocker b(dlg->cbSYGS);
            dlg->cbSYGS->setCurrentIndex(0);
        }
        dlg->btnGZXJXX->click();
        EXPECT_FALSE(detailRan);
        const int f3 = dlg->cbSYGS->findText(QStringLiteral("公式(3) 1年至5年"));
        // Greater than 0 means that the text was found and is not the first item; findText gives
        // -1 for a missing text.
        ASSERT_GT(f3, 0);
        dlg->cbSYGS->setCurrentIndex(f3);
        // Qt emits activated only for a choice by the user, so a change by code has to send it by
        // hand.
        emit dlg->cbSYGS->activated(f3);
        dlg->btnGZXJXX->click();
        ASSERT_TRUE(detailRan);
        // The total worked out in the wage details must have come back into the row of the edit
        // dialog.
        EXPECT_NEAR(dlg->DialogRow().Amount(QStringLiteral("GZXJZE")), expected, 0.01);
        ScriptedAnswers::clear();
        dlg->btnSave->click();
        EXPECT_TRUE(Asked(GetErrMsgByCode(6300001))) << AskedLog().toStdString();
        // The next row starts without the saved person's entries.
        for (int side = 1; side <= 4; ++side) EXPECT_TRUE(dlg->DialogRow().As<TRec_WJRYXJ>().currencyList(side).isEmpty());
        dlg->done(0);
    });
    // true opens the dialog for a new row, false for the focused one.
    page->OpenEditDialog(true);
    ASSERT_TRUE(ran);
    EXPECT_EQ(Count(QStringLiteral("WJRYXJMXB")), 1);
    EXPECT_NEAR(Number(QStringLiteral("WJRYXJMXB"), QStringLiteral("GZXJZE")), expected, 0.01);
    // Each side keeps its first entry in the wage row itself and the further ones in this table.
    // Two entries on sides 1 and 3 therefore leave one row each here, two in all.
    EXPECT_EQ(Count(QStringLiteral("WJRYBZJEPJB")), 2);
    EXPECT_EQ(page->TLMain->Model()->RowCount(), 1);

    // Edit mode takes the stored entries: the wage details show all four entries again.
    int shown = -1;
    SetForeignDetailHook([&](Tfrm_CustomDlg& d) {
        auto* dlg = dynamic_cast<Tfrm_income_foreign_gzxj*>(&d);
        shown = dlg->Sides[0]->rowCount() + dlg->Sides[2]->rowCount();
        dlg->done(0);
    });
    OpenWageDetailsOfTheFocusedRow(*page);
    EXPECT_EQ(shown, 4);
}

// The wage details' amount fields and the amount cells of their currency grid: one that has the
// focus (the dialog put it there) takes the clerk's click into it as a click into a field just
// entered, so that what is typed replaces the amount.
TEST_F(ForeignForms, WageDetailAmountsWithTheFocusAreTypedOverAfterAClick)
{
    WageRow(QStringLiteral("F001"));
    Tfrm_income_foreign* page = OpenForeign();
    ASSERT_NE(page, nullptr);
    bool detailRan = false;
    SetForeignDetailHook([&](Tfrm_CustomDlg& d) {
        auto* dlg = dynamic_cast<Tfrm_income_foreign_gzxj*>(&d);
        ASSERT_NE(dlg, nullptr);
        detailRan = true;
        // A widget has the keyboard focus only in an active window, so the test waits for that
        // before it sets the focus.
        dlg->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(dlg));
        dlg->AddEntry(1);
        // Lets the pending events run before the new cell is fetched.
        QTest::qWait(0);
        // In the grid of a side, column 0 holds the currency box and column 1 the amount.
        auto* cell = qobject_cast<TTozzelEdit*>(dlg->Sides[0]->cellWidget(0, 1));
        ASSERT_NE(cell, nullptr);
        // (the cell first: a changed 人民币 shows the row anew when it is left, grid cells included)
        for (TTozzelEdit* e : {cell, dlg->edRMB1}) {
            e->setFocus(Qt::OtherFocusReason);
            // Waiting longer than the double-click time keeps two clicks from being taken as one
            // double click, which would select text by itself.
            QTest::qWait(QApplication::doubleClickInterval() + 20);
            // A plain click near the left edge would only place the cursor. The whole text being
            // selected afterwards must therefore come from the dialog.
            QTest::mouseClick(e, Qt::LeftButton, {}, QPoint(3, e->height() / 2));
            EXPECT_EQ(e->selectedText(), e->text()) << e->objectName().toStdString();
            QTest::keyClicks(e, QStringLiteral("20"));
            // Exactly "20" shows that the old amount was replaced; without the selection the
            // digits would have been added to it.
            EXPECT_EQ(e->text(), QStringLiteral("20")) << e->objectName().toStdString();
        }
        dlg->done(0);
    });
    OpenWageDetailsOfTheFocusedRow(*page);
    EXPECT_TRUE(detailRan);
}

// A save in edit mode leaves the dialog on an empty new row, without the saved person's
// entries; the next row is reached with 上一条 or 下一条, and the empty row saves nothing.
TEST_F(ForeignForms, EditModeSaveLeavesAnEmptyRowWithoutEntries)
{
    WageRow(QStringLiteral("F001"));
    auto p = Make(QStringLiteral("0102"));
    auto* fp = dynamic_cast<TIncomeForeignProcess*>(p.get());
    TIncomeRow row = StoredRow(*fp, QStringLiteral("F001"));
    // A further entry is stored before the page opens, so that the dialog has something it could
    // wrongly carry over to the next row.
    row.As<TRec_WJRYXJ>().currencyList(1).append({QStringLiteral("840"), 100, 6.5});
    ASSERT_EQ(fp->UpdateRow(row), TRowResult::Done);
    Tfrm_income_foreign* page = OpenForeign();
    ASSERT_NE(page, nullptr);
    bool ran = false;
    SetIncomeEditHook([&](Tfrm_income_edit& base) {
        auto& dlg = dynamic_cast<Tfrm_income_foreign_edit&>(base);
        ran = true;
        // Without this check the empty lists after the save would prove nothing.
        ASSERT_EQ(dlg.DialogRow().As<TRec_WJRYXJ>().currencyList(1).size(), 1);
        TTozzelEdit* jmse = dlg.Edits.value(QStringLiteral("JMSE"));
        ASSERT_NE(jmse, nullptr);
        // A changed relief gives the save something to store, and the database check after the
        // dialog looks for the same 10.
        Type(dlg, jmse, QStringLiteral("10"));
        ScriptedAnswers::clear();
        dlg.btnSave->click();
        EXPECT_TRUE(Asked(GetErrMsgByCode(6300001))) << AskedLog().toStdString();
        EXPECT_TRUE(dlg.lbZZHM->currentText().isEmpty());
        EXPECT_TRUE(dlg.edGH->text().isEmpty());
        EXPECT_TRUE(dlg.lbZZLX->text().isEmpty());
        for (int side = 1; side <= 4; ++side)
            EXPECT_TRUE(dlg.DialogRow().As<TRec_WJRYXJ>().currencyList(side).isEmpty()) << side;
        dlg.done(0);
    });
    page->OpenEditDialog(false);
    ASSERT_TRUE(ran);
    EXPECT_NEAR(Number(QStringLiteral("WJRYXJMXB"), QStringLiteral("JMSE")), 10, 0.005);
    // Emptying the dialog's row must not reach the stored row: the relief is saved and the entry
    // is still there.
    EXPECT_EQ(Count(QStringLiteral("WJRYBZJEPJB")), 1) << "the stored row keeps its entry";
}

// A side whose first entry has no currency still shows (and counts) its further entries, and an
// emptied grid drops them from the row.
TEST_F(ForeignForms, WageDetailsShowASideWhoseFirstEntryHasNoCurrency)
{
    WageRow(QStringLiteral("F001"));
    auto p = Make(QStringLiteral("0102"));
    auto* fp = dynamic_cast<TIncomeForeignProcess*>(p.get());
    TIncomeRow row = StoredRow(*fp, QStringLiteral("F001"));
    auto& w = row.As<TRec_WJRYXJ>();
    // The first entry stays empty while a further one exists. The grid must show both, two rows,
    // and not stop at the empty one.
    w.BZ1 = QStringLiteral("-1");
    w.currencyList(1).append({QStringLiteral("840"), 100, 6.5});
    // The details are built directly on the process and the row, without page or edit dialog, so
    // no hook is needed.
    Tfrm_income_foreign_gzxj dlg(QStringLiteral("工资薪金明细"), *fp, row);
    ASSERT_EQ(dlg.Sides[0]->rowCount(), 2);
    dlg.RemoveEntry(1, 1);
    dlg.RemoveEntry(1, 0);
    EXPECT_TRUE(dlg.Row().As<TRec_WJRYXJ>().currencyList(1).isEmpty());
    // The entry of 100 at 6.5 had added 650; with it gone, the 20000 yuan of WageRow are what is
    // left.
    EXPECT_NEAR(dlg.Row().Amount(QStringLiteral("GZXJZE")), 20000, 0.01);
}

// The entries take foreign currencies: a new entry's list has no 人民币元, and an entry stored
// in it keeps its currency.
TEST_F(ForeignForms, WageDetailsOfferForeignCurrenciesOnly)
{
    WageRow(QStringLiteral("F001"));
    auto p = Make(QStringLiteral("0102"));
    auto* fp = dynamic_cast<TIncomeForeignProcess*>(p.get());
    TIncomeRow row = StoredRow(*fp, QStringLiteral("F001"));
    const QString rmb = fp->Business->Currencies->GetMC(QStringLiteral("156"));
    // Confirms the name of code 156 first, because a wrong name would make the search for it below
    // fail to find anything and so pass for the wrong reason.
    ASSERT_EQ(rmb, QStringLiteral("人民币元"));
    auto& w = row.As<TRec_WJRYXJ>();
    w.BZ1 = QStringLiteral("156");
    w.JE1 = 10;
    w.PJ1 = 1;
    Tfrm_income_foreign_gzxj dlg(QStringLiteral("工资薪金明细"), *fp, row);
    auto* stored = qobject_cast<QComboBox*>(dlg.Sides[0]->cellWidget(0, 0));
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->currentText(), rmb);
    // The row is filled again from the controls, so a currency lost in the list would show up in
    // BZ1.
    ASSERT_TRUE(dlg.GetRow());   // read back from the controls
    EXPECT_EQ(dlg.Row().As<TRec_WJRYXJ>().BZ1, QStringLiteral("156"));
    dlg.AddEntry(1);
    auto* added = qobject_cast<QComboBox*>(dlg.Sides[0]->cellWidget(1, 0));
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->findText(rmb), -1);
    // At least 1 means that the currency is offered and is not the first item of the list.
    EXPECT_GE(added->findText(fp->Business->Currencies->GetMC(QStringLiteral("840"))), 1);
}

TEST_F(ForeignForms, ToolbarDeleteRemovesExactlyThePersonsDeleted)
{
    for (const char* z : {"F001", "F002", "F003"}) WageRow(QLatin1String(z));
    Tfrm_income_foreign* page = OpenForeign();
    ASSERT_EQ(page->TLMain->Model()->RowCount(), 3);
    TADOQuery q;
    // The trigger makes the database refuse one of the three deletions, so the test covers a
    // delete that succeeds in part.
    ASSERT_TRUE(ExecADOQuery(QStringLiteral("create trigger keep_f002 before delete on WJRYXJMXB when old.zzhm = 'F002' "
                                            "begin select raise(abort, 'kept'); end"),
                             q, false));
    page->TLMain->SelectAll();
    ScriptedAnswers::clear();
    // Queues the "yes" for the question that DeletePersons asks; it has to be there before the
    // call.
    ScriptedAnswers::push(true);
    page->DeletePersons();
    EXPECT_TRUE(Asked(QStringLiteral("确定要删除吗？")));
    // The grid may drop only the rows that the database really deleted; F002 stays in both, and
    // the record count follows.
    ASSERT_EQ(page->TLMain->Model()->RowCount(), 1);
    EXPECT_EQ(page->Presenter->Rows[0].IdNumber(), QStringLiteral("F002"));
    EXPECT_EQ(Count(QStringLiteral("WJRYXJMXB")), 1);
    EXPECT_EQ(page->lblText->text(), QStringLiteral("总共1条记录"));
}

TEST_F(ForeignForms, WholeColumnEditKeepsTheCurrencyEntries)
{
    WageRow(QStringLiteral("F001"));
    auto p = Make(QStringLiteral("0102"));
    TIncomeRow row = KindRow(QStringLiteral("0102"), kMonth, QStringLiteral("F001"));
    auto* fp = dynamic_cast<TIncomeForeignProcess*>(p.get());
    ASSERT_EQ(fp->ReadRow(row), TRowResult::Done);
    // The first entry goes into the fields of side 1 and the second into its list, so both ways of
    // storing are present before the edit.
    row.As<TRec_WJRYXJ>().BZ1 = QStringLiteral("840");
    row.As<TRec_WJRYXJ>().JE1 = 100;
    row.As<TRec_WJRYXJ>().PJ1 = 6.5;
    row.As<TRec_WJRYXJ>().currencyList(1).append({QStringLiteral("392"), 1000, 0.08});
    ASSERT_EQ(fp->UpdateRow(row), TRowResult::Done);
    ASSERT_EQ(Count(QStringLiteral("WJRYBZJEPJB")), 1);
    Tfrm_income_foreign* page = OpenForeign();
    TEditColRec rec;
    rec.ColCaption = QStringLiteral("减免税额");
    rec.ColIndex = 37;
    rec.Value = QStringLiteral("10");
    rec.Operation = 1;
    // The edit goes straight to the presenter, without the column dialog.
    ASSERT_TRUE(page->Presenter->EditColumn(rec, {}));
    EXPECT_NEAR(Number(QStringLiteral("WJRYXJMXB"), QStringLiteral("JMSE")), 10, 0.001);
    // The edit stores the whole row again, so a row written without its entries would lose them;
    // the count must still be 1.
    EXPECT_EQ(Count(QStringLiteral("WJRYBZJEPJB")), 1);
}

// The column editor offers exactly the three columns the whole-column edit may change, which
// the grid never edits in place; the choice runs through the dialog's own widgets.
TEST_F(ForeignForms, WholeColumnEditorOffersTheDonationsAndTheReduction)
{
    WageRow(QStringLiteral("F001"));
    WageRow(QStringLiteral("F002"));
    Tfrm_income_foreign* page = OpenForeign();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->TLMain->editTriggers(), QAbstractItemView::NoEditTriggers);
    const int jmse = page->TLMain->Model()->ColumnIndex(QStringLiteral("TLColumnJMSE"));
    // The editor takes the focused column as its first choice, which the hook checks below.
    page->TLMain->SetFocusedColumn(jmse);
    const QString out = qEnvironmentVariable("WEXO_SCREENSHOT_DIR");
    SetColumnDialogHook([&](Tfrm_CustomDlg& d) {
        auto* ed = qobject_cast<Tfrm_edit_col*>(&d);
        ASSERT_NE(ed, nullptr);
        QStringList offered;
        // Starts at 1 because item 0 is not one of the columns offered.
        for (int i = 1; i < ed->CBoxCol->count(); ++i) offered << ed->CBoxCol->itemText(i);
        EXPECT_EQ(offered, (QStringList{QStringLiteral("实际捐赠额"), QStringLiteral("准予扣除的捐赠额"),
                                        QStringLiteral("减免税额")}));
        EXPECT_EQ(ed->CBoxCol->currentText(), QStringLiteral("减免税额"));
        if (!out.isEmpty()) {
            QApplication::processEvents();
            EXPECT_TRUE(d.grab().save(out + QStringLiteral("/foreign_edit_col.png")));
        }
        ed->CBoxCol->setCurrentIndex(ed->CBoxCol->findText(QStringLiteral("实际捐赠额")));
        // The index set by code does not emit activated, so the signal is sent as if the user had
        // chosen.
        emit ed->CBoxCol->activated(ed->CBoxCol->currentIndex());
        ed->SetOperation(1);
        ed->EditValue->setText(QStringLiteral("300"));
        ed->ModalSpeedButton1->click();
        // If the input was refused the dialog is still open; it is closed here so that the test
        // fails on its checks and does not wait for ever.
        if (ed->isVisible()) ed->reject();
    });
    page->ActEditCol->trigger();
    // The hook captures a local by reference, and this fixture's own TearDown clears just the
    // detail hook.
    SetColumnDialogHook({});
    // Both rows must hold 300; the small tolerance allows for amounts stored as floating-point
    // numbers.
    EXPECT_EQ(Count(QStringLiteral("WJRYXJMXB"), QStringLiteral("abs(sjjze - 300) < 0.001")), 2)
        << ScriptedAnswers::asked().join(QStringLiteral("\n")).toStdString();
}

TEST_F(ForeignForms, DeclaredMonthRefusesEveryChange)
{
    WageRow(QStringLiteral("F001"));
    // Declared before the page opens, because the page reads the state of the month while it is
    // set up and then reports it.
    DeclareMonth(kMonth);
    Tfrm_income_foreign* page = OpenForeign();
    TIncomePresenter& pr = *page->Presenter;
    EXPECT_TRUE(Asked(GetErrMsgByCode(6304014, QStringLiteral("2011年12月"))));
    EXPECT_FALSE(pr.Editable());
    ScriptedAnswers::clear();
    // With a "yes" waiting, a delete that did ask would go through. The 0 therefore comes from the
    // declared month and not from a declined question.
    ScriptedAnswers::push(true);
    EXPECT_EQ(pr.DeleteRows({0}), 0);
    EXPECT_FALSE(pr.ClearMonth());
    pr.Import();
    EXPECT_TRUE(Asked(GetErrMsgByCode(6304029)));
    EXPECT_TRUE(Asked(GetErrMsgByCode(6304020)));
    // Whatever was answered or reported, the stored row must still be there.
    EXPECT_EQ(Count(QStringLiteral("WJRYXJMXB")), 1);
    // The dialog and its wage details open read-only.
    bool detail = false;
    SetForeignDetailHook([&](Tfrm_CustomDlg& d) {
        auto& dlg = dynamic_cast<Tfrm_income_foreign_gzxj&>(d);
        detail = true;
        EXPECT_FALSE(dlg.edJNTS->isEnabled());
        EXPECT_FALSE(dlg.AddButtons[0]->isEnabled());
        dlg.done(0);
    });
    // Both hooks are set before the dialog opens: this one clicks the details button, which must
    // still work in a read-only dialog.
    SetIncomeEditHook([&](Tfrm_income_edit& base) {
        auto& dlg = dynamic_cast<Tfrm_income_foreign_edit&>(base);
        EXPECT_FALSE(dlg.cbSYGS->isEnabled());
        EXPECT_FALSE(dlg.btnMSXMXX->isEnabled());
        dlg.btnGZXJXX->click();
        dlg.done(0);
    });
    page->OpenEditDialog(false);
    EXPECT_TRUE(detail);
}

// Opening the month says when its rows are of another period than the pay month, or of several,
// and says nothing when they are the pay month's own.
TEST_F(ForeignForms, OpeningTheMonthSaysWhichPeriodItShows)
{
    const QString dec = QStringLiteral("2011年12月"), nov = QStringLiteral("2011年11月");
    struct Case {
        QStringList periods;   // of the stored rows, one person each
        int code;              // 0: no period message
    };
    for (const Case& c : {Case{{kMonth}, 0}, Case{{QStringLiteral("201111")}, 6304009},
                          Case{{QStringLiteral("201111"), kMonth}, 6304008}}) {
        SCOPED_TRACE(c.periods.join(QLatin1Char(',')).toStdString());
        // There is one page per kind and it is kept until it closes. It is deleted here so that
        // each case opens a fresh one that loads the month again.
        if (Tfrm_income_list* p = IncomePage(kindWJRYXJ)) delete p;
        TADOQuery q;
        // Removes the rows of the case before; otherwise their periods would mix with the new
        // ones.
        ASSERT_TRUE(ExecADOQuery(QStringLiteral("delete from WJRYXJMXB"), q, false));
        for (int i = 0; i < c.periods.size(); ++i)
            WageRow(QStringLiteral("F00%1").arg(i + 1), 20000, c.periods[i]);
        ScriptedAnswers::clear();
        OpenForeign();
        const QString said = AskedLog();
        // Comparing with c.code checks both directions: the message must appear in its own case
        // and be absent from the other two.
        EXPECT_EQ(said.contains(GetErrMsgByCode(6304009, JoinMsgParams({dec, nov, nov}))), c.code == 6304009) << said.toStdString();
        EXPECT_EQ(said.contains(QStringLiteral("有多个所属期间")), c.code == 6304008) << said.toStdString();
    }
}

TEST_F(ForeignForms, ClearingTheMonthUsesTheShownPeriod)
{
    WageRow(QStringLiteral("F001"));
    WageRow(QStringLiteral("F002"));
    Tfrm_income_foreign* page = OpenForeign();
    ScriptedAnswers::clear();
    // The answer to the question before clearing; that question must name the month and the number
    // of rows, as checked below.
    ScriptedAnswers::push(true);
    EXPECT_TRUE(page->Presenter->ClearMonth());
    EXPECT_TRUE(Asked(QStringLiteral("2011年12月")));
    EXPECT_TRUE(Asked(QStringLiteral("2条")));
    EXPECT_EQ(Count(QStringLiteral("WJRYXJMXB")), 0);
    // The grid has to follow the database at once, without the page being opened again.
    EXPECT_EQ(page->TLMain->Model()->RowCount(), 0);
}

// ---- Several-months bonus ----------------------------------------------------------------------

TEST_F(ForeignForms, SeveralMonthsBonusAddModifyAndDelete)
{
    Foreigner(QStringLiteral("F001"));
    Tfrm_income_foreignprize* page = OpenPrize();
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->ActAdd->isVisible());
    bool ran = false;
    SetIncomeEditHook([&](Tfrm_income_edit& base) {
        auto& dlg = dynamic_cast<Tfrm_income_foreignprize_edit&>(base);
        ran = true;
        dlg.edGH->setText(QStringLiteral("GF001"));
        dlg.FindByWorkNumber();
        ASSERT_EQ(dlg.lbZZHM->currentText(), QStringLiteral("F001"));
        EXPECT_EQ(dlg.lbGJ->text(), page->Prize().CountryName(QStringLiteral("840")));
        TTozzelEdit* days = dlg.Edits.value(QStringLiteral("JNTS"));
        TTozzelEdit* bonus = dlg.Edits.value(QStringLiteral("JJE"));
        ASSERT_NE(days, nullptr);
        ASSERT_NE(bonus, nullptr);
        EXPECT_EQ(days->objectName(), QStringLiteral("edJNTS"));
        // 7.5 days are 75 tenths, a whole number of half days, so the value is taken and serves as
        // the old value for the refusal below.
        Type(dlg, days, QStringLiteral("7.5"));
        EXPECT_NEAR(days->Value(), 7.5, 1e-9);
        ScriptedAnswers::clear();
        Type(dlg, days, QStringLiteral("7.25"));   // 72 tenths
        EXPECT_TRUE(Asked(QStringLiteral("0.5的倍数")));
        EXPECT_NEAR(days->Value(), 7.5, 1e-9);
        // This click does nothing because the refused days swallow it, so nothing may be stored
        // yet. The second click, after the bonus is typed, saves.
        dlg.btnSave->click();   // swallowed by the refused value
        EXPECT_EQ(Count(QStringLiteral("WZSGRSYJJB")), 0);
        Type(dlg, bonus, QStringLiteral("30000"));
        dlg.btnSave->click();
        EXPECT_EQ(Count(QStringLiteral("WZSGRSYJJB")), 1);
        // The new row appears in the grid while the dialog is still open.
        EXPECT_EQ(page->TLMain->Model()->RowCount(), 1);
        // The same person again: refused, the grid unchanged.
        dlg.edGH->setText(QStringLiteral("GF001"));
        dlg.FindByWorkNumber();
        Type(dlg, bonus, QStringLiteral("100"));
        ScriptedAnswers::clear();
        dlg.btnSave->click();
        // The message names the person by ID type and number, so both are put in as parameters.
        EXPECT_TRUE(Asked(GetErrMsgByCode(6306011, JoinMsgParams({dlg.lbZZLX->text(), QStringLiteral("F001")}))))
            << AskedLog().toStdString();
        EXPECT_EQ(page->TLMain->Model()->RowCount(), 1);
        dlg.done(0);
    });
    page->OpenEditDialog(true);
    ASSERT_TRUE(ran);
    EXPECT_NEAR(Number(QStringLiteral("WZSGRSYJJB"), QStringLiteral("JNTS")), 7.5, 1e-6);
    // Kept for comparison: the test checks that a higher bonus raises the tax, not the exact
    // amount.
    const double tax = Number(QStringLiteral("WZSGRSYJJB"), QStringLiteral("SJYNSE"));
    EXPECT_GT(tax, 0);

    // Modify: the bonus changes, the grid and the database follow.
    SetIncomeEditHook([&](Tfrm_income_edit& base) {
        auto& dlg = dynamic_cast<Tfrm_income_foreignprize_edit&>(base);
        // Doubles the bonus from 30000 to 60000 in the row just stored, which the dialog shows
        // when opened with false.
        Type(dlg, dlg.Edits.value(QStringLiteral("JJE")), QStringLiteral("60000"));
        dlg.btnSave->click();
        dlg.done(0);
    });
    page->OpenEditDialog(false);
    EXPECT_NEAR(Number(QStringLiteral("WZSGRSYJJB"), QStringLiteral("JJE")), 60000, 0.01);
    EXPECT_GT(Number(QStringLiteral("WZSGRSYJJB"), QStringLiteral("SJYNSE")), tax);
    // The grid's column for the field JJE is named SYJJ, so it is looked up under that name.
    const int jje = page->TLMain->Model()->ColumnIndex(QStringLiteral("TLColumnSYJJ"));
    EXPECT_NEAR(page->TLMain->Model()->Value(0, jje).toDouble(), 60000, 0.01);

    // A grid cell with 9.3 days is refused (93 tenths).
    const int jnts = page->TLMain->Model()->ColumnIndex(QStringLiteral("TLColumnJNTS"));
    // The cell follows the same half-day rule as the dialog: false refuses the value, and 9.5
    // right after it is accepted.
    EXPECT_FALSE(page->Presenter->CellEdited(0, jnts, 9.3));
    EXPECT_TRUE(page->Presenter->CellEdited(0, jnts, 9.5));

    // Delete.
    ScriptedAnswers::clear();
    // The "yes" for the delete question; DeleteRows then returns the number of rows deleted.
    ScriptedAnswers::push(true);
    EXPECT_EQ(page->Presenter->DeleteRows({0}), 1);
    EXPECT_EQ(Count(QStringLiteral("WZSGRSYJJB")), 0);
    EXPECT_EQ(page->TLMain->Model()->RowCount(), 0);
}

TEST_F(ForeignForms, SeveralMonthsBonusDeclaredMonthRefusesChanges)
{
    Foreigner(QStringLiteral("F001"));
    TIncomeRow r = KindRow(QStringLiteral("0104"), kMonth, QStringLiteral("F001"));
    r.SetValue(QStringLiteral("GJ"), QStringLiteral("840"));
    r.SetValue(QStringLiteral("JNTS"), 10);
    r.SetValue(QStringLiteral("JJE"), 10000);
    // Stored through the process and before the month is declared, so that the page opens on a
    // declared month that has a row.
    ASSERT_EQ(Make(QStringLiteral("0104"))->InsertRow(r), TRowResult::Done);
    DeclareMonth(kMonth);
    Tfrm_income_foreignprize* page = OpenPrize();
    EXPECT_TRUE(Asked(GetErrMsgByCode(6306010, QStringLiteral("2011年12月"))));
    // A waiting "yes" again shows that the refusal does not depend on the answer.
    ScriptedAnswers::push(true);
    EXPECT_EQ(page->Presenter->DeleteRows({0}), 0);
    EXPECT_EQ(Count(QStringLiteral("WZSGRSYJJB")), 1);
    SetIncomeEditHook([](Tfrm_income_edit& dlg) {
        // The dialog still opens to show the row, but its bonus and days cannot be changed.
        EXPECT_FALSE(dlg.Edits.value(QStringLiteral("JJE"))->isEnabled());
        EXPECT_FALSE(dlg.Edits.value(QStringLiteral("JNTS"))->isEnabled());
        dlg.done(0);
    });
    page->OpenEditDialog(false);
}

// Pictures of the foreigners' dialog and its wage details at 1366×768, written when
// WEXO_SCREENSHOT_DIR names a folder (run under Xvfb for the real fonts).
TEST_F(ForeignForms, Screenshots)
{
    const QString out = qEnvironmentVariable("WEXO_SCREENSHOT_DIR");
    // Skipped and not failed, because an ordinary run has no folder for the pictures.
    if (out.isEmpty()) GTEST_SKIP() << "WEXO_SCREENSHOT_DIR not set";
    WageRow(QStringLiteral("F001"));
    TADOQuery q;
    // Formula number 2 counts from 0 and is thus formula (3), which also shows the half from
    // abroad, where side 3 gets its entry below.
    ASSERT_TRUE(ExecADOQuery(QStringLiteral("update WJRYXJMXB set sygs=2"), q, false));
    Tfrm_income_foreign* page = OpenForeign();
    page->resize(1366, 700);
    page->show();
    // Lets the layout and painting finish before the picture is taken.
    QApplication::processEvents();
    EXPECT_TRUE(page->grab().save(out + QStringLiteral("/income_foreign_page.png")));
    SetForeignDetailHook([&](Tfrm_CustomDlg& d) {
        auto& dlg = dynamic_cast<Tfrm_income_foreign_gzxj&>(d);
        dlg.AddEntry(1);
        dlg.AddEntry(3);
        QApplication::processEvents();
        EXPECT_TRUE(dlg.grab().save(out + QStringLiteral("/income_foreign_gzxj.png")));
        dlg.done(0);
    });
    SetIncomeEditHook([&](Tfrm_income_edit& base) {
        auto& dlg = dynamic_cast<Tfrm_income_foreign_edit&>(base);
        QApplication::processEvents();
        // The edit dialog is pictured before the click, which opens the wage details and takes
        // their picture through the other hook.
        EXPECT_TRUE(dlg.grab().save(out + QStringLiteral("/income_foreign_edit.png")));
        dlg.btnGZXJXX->click();
        dlg.done(0);
    });
    page->OpenEditDialog(false);
}

}  // namespace
