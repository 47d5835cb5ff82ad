// What the regular-wage edit dialog, the column chooser and the export choosers do for the
// operator's keys and clicks: the Tab order, the question on closing, a click on an item's text,
// the save chooser's title. Driven through their widgets on a real working folder.
#include "ProcessFixture.h"

#include "IncomeHelpers.h"
#include "ScriptedAnswers.h"
#include "Tessel.h"
#include "TesselTreeList.h"
#include "c_consterror.h"
#include "c_income_presenter.h"
#include "f_custom_col.h"
#include "f_income_edit.h"
#include "f_income_list.h"
#include "page_fixture.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTest>

namespace {

using processtest::kMonth;

class DialogRules : public formstest::PageTest {
protected:
    void TearDown() override
    {
        SetColumnDialogHook({});
        formstest::PageTest::TearDown();
    }

    // Regular-wage rows of the month for n employees P001… (wage 3500 + 1000·i), computed.
    void WageRows(int n)
    {
        auto p = Make(QStringLiteral("0101"));
        for (int i = 1; i <= n; ++i) {
            const QString id = QStringLiteral("P%1").arg(i, 3, 10, QLatin1Char('0'));
            Taxpayer(id, QStringLiteral("G%1").arg(i));
            TIncomeRow r = KindRow(QStringLiteral("0101"), kMonth, id);
            r.SetValue(QStringLiteral("GH"), QStringLiteral("G%1").arg(i));
            r.SetValue(QStringLiteral("YFGZ"), 3500 + 1000 * i);
            r.SetValue(QStringLiteral("FYKCBZ"), 3500);
            QString m;
            bool ok = false;
            p->CalcRow(r, 0, m, ok);
            ASSERT_EQ(p->InsertRow(r), TRowResult::Done);
        }
    }
    static Tfrm_income_list* Open(int (*show)(intptr_t, intptr_t, char*), int kindNo)
    {
        char params[4096] = "";
        EXPECT_EQ(show(0, 0, params), 1);
        return IncomePage(kindNo);
    }
    static bool Asked(const QString& part)
    {
        for (const QString& a : ScriptedAnswers::asked())
            if (a.contains(part)) return true;
        return false;
    }
    static QString AskedLog() { return ScriptedAnswers::asked().join(QStringLiteral("\n")); }
    // Types into an amount field as the operator does, without leaving it.
    static void TypeOnly(TTozzelEdit* e, const QString& text)
    {
        emit e->entered();
        e->setText(text);
        emit e->textEdited(text);
    }
};

// Tab walks the person, the wage and what was declared of it, the deductions, the donations,
// the tax already paid, the relief, then 保存, 关闭, 上一条, 下一条.
TEST_F(DialogRules, RegularWageDialogTabsThroughItsFieldsInOrder)
{
    WageRows(2);
    Tfrm_income_list* page = Open(ShowIncomeNormal, kindZCGZXJ);
    ASSERT_NE(page, nullptr);
    QStringList walked;
    SetIncomeEditHook([&](Tfrm_income_edit& dlg) {
        // Every field open, as in a month whose declared amounts may be typed.
        for (QWidget* w : dlg.findChildren<QWidget*>()) w->setEnabled(true);
        dlg.show();
        dlg.activateWindow();
        QApplication::processEvents();
        dlg.edGH->setFocus();
        QApplication::processEvents();
        for (int i = 0; i < 19; ++i) {
            QWidget* f = QApplication::focusWidget();
            // An editable combo box's own line edit stands for the combo box.
            while (f && f->objectName().isEmpty() && f->parentWidget()) f = f->parentWidget();
            walked << (f ? f->objectName() : QStringLiteral("(none)"));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        ScriptedAnswers::push(false);
        dlg.done(0);
    });
    page->OpenEditDialog(false);
    const QStringList expected{
        QStringLiteral("edGH"),      QStringLiteral("cbXM"),       QStringLiteral("lbZZHM"),   QStringLiteral("edtYFGZ"),
        QStringLiteral("edtYSBSRE"), QStringLiteral("edtYLBX"),    QStringLiteral("edtYLOBX"), QStringLiteral("edtSYBX"),
        QStringLiteral("edtZFGJJ"),  QStringLiteral("edtQTMSSD"),  QStringLiteral("lbFYKCBZ"), QStringLiteral("edtSJJZE"),
        QStringLiteral("edtZYKCJZE"), QStringLiteral("edtCBYNSE"), QStringLiteral("edtJMSE"),  QStringLiteral("btnSave"),
        QStringLiteral("sBtnClose"), QStringLiteral("BtnPrev"),    QStringLiteral("BtnNext")};
    EXPECT_EQ(walked, expected) << walked.join(QLatin1Char(' ')).toStdString();
}

// Closing asks about unsaved changes only while a person is shown; an amount typed and not yet
// left is computed before the question, so that "yes" stores the tax of what was typed.
TEST_F(DialogRules, RegularWageDialogAsksOnCloseOnlyWithAPersonAndSavesTheComputedRow)
{
    WageRows(1);
    Tfrm_income_list* page = Open(ShowIncomeNormal, kindZCGZXJ);
    ASSERT_NE(page, nullptr);
    bool ran = false;
    SetIncomeEditHook([&](Tfrm_income_edit& dlg) {
        ran = true;
        TTozzelEdit* yfgz = dlg.Edits.value(QStringLiteral("YFGZ"));
        dlg.activateWindow();
        yfgz->setFocus();
        QApplication::processEvents();
        TypeOnly(yfgz, QStringLiteral("9000"));
        ScriptedAnswers::clear();
        ScriptedAnswers::push(true);   // save the changes
        dlg.sBtnClose->click();
    });
    page->OpenEditDialog(false);
    ASSERT_TRUE(ran);
    EXPECT_TRUE(Asked(GetErrMsgByCode(6300027))) << AskedLog().toStdString();
    // 9000 - 3500 = 5500 at 20 % less 555 (the stored 4500 gave 30)
    EXPECT_NEAR(Number(QStringLiteral("ZCGZXJMXB"), QStringLiteral("YFGZ")), 9000, 0.005);
    EXPECT_NEAR(Number(QStringLiteral("ZCGZXJMXB"), QStringLiteral("YNSE")), 545, 0.005);
    EXPECT_NEAR(Number(QStringLiteral("ZCGZXJMXB"), QStringLiteral("SJYNSE")), 545, 0.005);

    // An amount typed with nobody looked up: nothing could be saved, so nothing is asked.
    ran = false;
    SetIncomeEditHook([&](Tfrm_income_edit& dlg) {
        ran = true;
        TTozzelEdit* yfgz = dlg.Edits.value(QStringLiteral("YFGZ"));
        TypeOnly(yfgz, QStringLiteral("100"));
        dlg.RecDataExit(yfgz);
        ScriptedAnswers::clear();
        dlg.sBtnClose->click();
    });
    page->OpenEditDialog(true);
    ASSERT_TRUE(ran);
    EXPECT_FALSE(Asked(GetErrMsgByCode(6300027))) << AskedLog().toStdString();
    EXPECT_EQ(Count(QStringLiteral("ZCGZXJMXB")), 1);
}

// A click on an item's text ticks or unticks it as a click on its box does, once.
TEST_F(DialogRules, ColumnChooserTicksAnItemWhoseTextIsClicked)
{
    WageRows(1);
    Tfrm_income_list* page = Open(ShowIncomeNormal, kindZCGZXJ);
    ASSERT_NE(page, nullptr);
    bool ran = false;
    SetColumnDialogHook([&](Tfrm_CustomDlg& d) {
        auto& dlg = dynamic_cast<Tfrm_Custom_col&>(d);
        ran = true;
        QListWidget* list = dlg.RzCheckList1;
        ASSERT_GT(list->count(), 1);
        QListWidgetItem* item = list->item(0);
        const Qt::CheckState before = item->checkState();
        const QRect rect = list->visualItemRect(item);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(rect.right() - 10, rect.center().y()));
        EXPECT_NE(item->checkState(), before) << "a click on the text";
        EXPECT_TRUE(dlg.ChangedFlag);
        QStyleOptionViewItem opt;
        opt.initFrom(list);
        opt.rect = rect;
        opt.features |= QStyleOptionViewItem::HasCheckIndicator;
        const QRect box = list->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, list);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, box.center());
        EXPECT_EQ(item->checkState(), before) << "a click on the box ticks once";
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(rect.right() - 10, rect.center().y()));
        EXPECT_NE(item->checkState(), before) << "a click on the text after one on the box";
        dlg.reject();
    });
    ShowCustomCol(page->TLMain, page->Kind.title);
    EXPECT_TRUE(ran);
}

// Each page's export chooser carries the page's title for it.
TEST_F(DialogRules, ExportChoosersCarryTheirPagesTitles)
{
    const struct {
        int (*show)(intptr_t, intptr_t, char*);
        int kind;
        int title;
    } pages[] = {{ShowIncomeNormal, kindZCGZXJ, 6303036},
                 {ShowIncomeForeign, kindWJRYXJ, 6304036},
                 {ShowIncomeYearPrize, kindQNYCXJJ, 6305023},
                 {ShowIncomeForeignPrize, kindWZSGRSYJJ, 6306020}};
    for (const auto& c : pages) {
        SCOPED_TRACE(c.title);
        Tfrm_income_list* page = Open(c.show, c.kind);
        ASSERT_NE(page, nullptr);
        page->Presenter->Rows.append(TIncomeRow(*IncomeKindByNo(c.kind)));   // something to export
        ScriptedAnswers::clear();
        page->Presenter->Export(false, QString());   // the chooser is cancelled
        const QString title = GetErrMsgByCode(c.title);
        ASSERT_FALSE(title.isEmpty());
        EXPECT_TRUE(Asked(QStringLiteral("SaveFile: ") + title + QLatin1Char('\n'))) << AskedLog().toStdString();
    }
}

}  // namespace
