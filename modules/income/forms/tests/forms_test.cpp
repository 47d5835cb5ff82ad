// The list pages and edit dialogs of the wage-type kinds, driven through their widgets and their
// presenter on a real working folder (database, formulas, message texts, report templates).
#include "ProcessFixture.h"

#include "IncomeHelpers.h"
#include "Kestrine.h"
#include "ScriptedAnswers.h"
#include "Tessel.h"
#include "TesselTreeList.h"
#include "c_income_presenter.h"
#include "f_custom_col.h"
#include "f_income_edit.h"
#include "f_MultitaskProgress.h"
#include "f_Encoding.h"
#include "f_import_config.h"
#include "f_income_list.h"
#include "ExcelBook.h"
#include "page_fixture.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QSet>
#include <QStackedWidget>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QScrollBar>

namespace {

using processtest::kMonth;
using processtest::kPerson;

class FormsTest : public formstest::PageTest {
protected:
    // Regular-wage rows of the month for n employees P001… (income 3500 + 1000·i).
    void WageRows(int n, const QString& month = kMonth)
    {
        for (int i = 1; i <= n; ++i) {
            const QString id = QStringLiteral("P%1").arg(i, 3, 10, QLatin1Char('0'));
            Taxpayer(id, QStringLiteral("G%1").arg(i));
            TIncomeRow r = KindRow(QStringLiteral("0101"), month, id);
            r.SetValue(QStringLiteral("GH"), QStringLiteral("G%1").arg(i));
            r.SetValue(QStringLiteral("YFGZ"), 3500 + 1000 * i);
            r.SetValue(QStringLiteral("FYKCBZ"), 3500);
            auto p = Make(QStringLiteral("0101"), month);
            QString m;
            bool ok = false;
            p->CalcRow(r, 0, m, ok);
            ASSERT_EQ(p->InsertRow(r), TRowResult::Done);
        }
    }

    Tfrm_income_list* OpenNormal()
    {
        char params[4096] = "";
        EXPECT_EQ(ShowIncomeNormal(0, 0, params), 1);
        return IncomePage(kindZCGZXJ);
    }

    static bool Asked(const QString& part)
    {
        for (const QString& a : ScriptedAnswers::asked())
            if (a.contains(part)) return true;
        return false;
    }
};

TEST_F(FormsTest, EveryKindOpensThroughItsShowEntry)
{
    using Entry = int (*)(intptr_t, intptr_t, char*);
    const struct { Entry entry; int kind; const char* cls; } cases[] = {
        {ShowIncomeNormal, kindZCGZXJ, "Tfrm_income_normal"},
        {ShowIncomeForeign, kindWJRYXJ, "Tfrm_income_foreign"},
        {ShowIncomeYearPrize, kindQNYCXJJ, "Tfrm_income_prize"},
        {ShowIncomeForeignPrize, kindWZSGRSYJJ, "Tfrm_income_foreignprize"},
        {ShowIncomeYear, kindTSHYGZXJ, "Tfrm_income_year"},
        {ShowIncomeLeave, kindNTBC, "Tfrm_income_other"},
        {ShowIncomeFire, kindJCHTBC, "Tfrm_income_other"},
        {ShowIncomeStock, kindGPQQXQ, "Tfrm_income_other"},
        {ShowAnnuity, kindQYNJ, "Tfrm_income_other"},
        {ShowIncomeEarlyRetirement, kindTQTX, "Tfrm_income_other"},
    };
    ASSERT_EQ(std::size(cases), size_t(IncomeKinds().size()));
    for (const auto& c : cases) {
        char params[4096] = "";
        const TIncomeKindDesc& kind = *IncomeKindByNo(c.kind);
        SCOPED_TRACE(kind.title.toStdString());
        ASSERT_EQ(c.entry(0, 0, params), 1);
        Tfrm_income_list* page = IncomePage(c.kind);
        ASSERT_NE(page, nullptr);
        EXPECT_STREQ(page->metaObject()->className(), c.cls);
        // The page works on the process class the description names, the one every other user
        // of the kind gets without a page (the self-examination's import, the declaration tests).
        ASSERT_TRUE(IncomeProcessRegistered(kind.processClass)) << kind.processClass.toStdString();
        ASSERT_NE(page->Presenter->Process, nullptr);
        const auto alone = CreateIncomeProcess(kind, rulestest::kAgent, kMonth, kMonth, TRunState::Current());
        const TIncomeProcess& shown = *page->Presenter->Process;
        EXPECT_EQ(typeid(shown), typeid(*alone)) << kind.processClass.toStdString();
        EXPECT_NE(typeid(*alone), typeid(TIncomeProcess)) << kind.processClass.toStdString();
        EXPECT_EQ(page->TLMain->Model()->ColumnCount(), kind.columns.size());
        // The footer row of the empty month: the count and the sums read nought, each under its
        // own column (months as a whole number), nothing under the other columns.
        EXPECT_TRUE(page->TLMain->FooterVisible());
        for (int col = 0; col < kind.columns.size(); ++col) {
            const TKindColumn& k = kind.columns[col];
            const QString want = k.footer == TColumnFooter::Count ? QStringLiteral("记录数：0")
                                 : k.footer == TColumnFooter::None ? QString()
                                 : k.edit == TColumnEdit::Integer  ? QStringLiteral("0")
                                                                   : QStringLiteral("0.00");
            EXPECT_EQ(page->TLMain->FooterCellText(col), want) << k.objectName.toStdString();
        }
        // The leading identity columns stay at the left.
        int fixed = 0;
        while (fixed < kind.columns.size() && kind.columns[fixed].fixedBand) ++fixed;
        EXPECT_GT(fixed, 0);
        EXPECT_TRUE(page->TLMain->FrozenBand());
        EXPECT_EQ(page->TLMain->FrozenColumnCount(), fixed);
        EXPECT_EQ(page->windowTitle(), kind.title);
        EXPECT_EQ(page->cbSDYF->currentText(), QStringLiteral("2011年12月"));
        // A second call shows the same page again.
        ASSERT_EQ(c.entry(0, 0, params), 1);
        EXPECT_EQ(IncomePage(c.kind), page);
    }
}

TEST_F(FormsTest, RegularWagePageListsPagesAndSearches)
{
    WageRows(3);
    // A row without work number and a name with a quote.
    Taxpayer(QStringLiteral("Q001"), QString());
    TIncomeRow r = KindRow(QStringLiteral("0101"), kMonth, QStringLiteral("Q001"));
    r.SetValue(QStringLiteral("GH"), QString());
    r.SetValue(QStringLiteral("XM"), QStringLiteral("O'Neil"));
    r.SetValue(QStringLiteral("YFGZ"), 5000);
    ASSERT_EQ(Make(QStringLiteral("0101"))->InsertRow(r), TRowResult::Done);

    Tfrm_income_list* page = OpenNormal();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->TLMain->Model()->RowCount(), 4);
    EXPECT_EQ(page->lblText->text(), QStringLiteral("总共4条记录"));
    EXPECT_NE(page->lbl_sjynse->text(), QStringLiteral("0.00"));
    const int yfgz = page->TLMain->Model()->ColumnIndex(QStringLiteral("TLColumnYFGZ"));
    const int zzlx = page->TLMain->Model()->ColumnIndex(QStringLiteral("TLColumnZZLX"));
    EXPECT_FALSE(page->TLMain->Model()->Value(0, zzlx).toString().isEmpty());
    EXPECT_NE(page->TLMain->Model()->Value(0, zzlx).toString(), QStringLiteral("10"));   // shown by name
    // The footer counts under 姓名 and sums every listed row under 应发工资, grouped by thousands.
    const int xm = page->TLMain->Model()->ColumnIndex(QStringLiteral("TLColumnXM"));
    EXPECT_EQ(page->TLMain->FooterCellText(xm), QStringLiteral("记录数：4"));
    EXPECT_EQ(page->TLMain->FooterCellText(yfgz), QStringLiteral("21,500.00"));
    EXPECT_EQ(page->TLMain->FooterCellText(zzlx), QString());
    // The amounts grouped by thousands in the cells too; the value stays the number.
    int row = -1;
    for (int i = 0; i < page->TLMain->Model()->RowCount(); ++i)
        if (page->TLMain->Model()->Text(i, xm) == QStringLiteral("O'Neil")) row = i;
    ASSERT_GE(row, 0);
    EXPECT_EQ(page->TLMain->Model()->Text(row, yfgz), QStringLiteral("5,000.00"));
    EXPECT_DOUBLE_EQ(page->TLMain->Model()->Value(row, yfgz).toDouble(), 5000);
    page->resize(900, 420);
    page->show();
    page->TLMain->horizontalScrollBar()->setValue(400);
    QApplication::processEvents();
    page->grab().save(QStringLiteral("/tmp/income_list_page.png"));

    const struct { const char* gh; const char* xm; int rows; } searches[] = {
        {"无", "", 1}, {"", "O'Neil", 1}, {"G", "", 3}, {"", "nobody", 0}, {"", "x' or '1'='1", 0}};
    for (const auto& s : searches) {
        page->edGH->setText(QString::fromUtf8(s.gh));
        page->edXM->setText(QString::fromUtf8(s.xm));
        QTest::mouseClick(page->btnSearch, Qt::LeftButton);
        EXPECT_EQ(page->TLMain->Model()->RowCount(), s.rows) << s.gh << "/" << s.xm;
        EXPECT_EQ(page->TLMain->FooterCellText(xm), QStringLiteral("记录数：%1").arg(s.rows)) << s.gh << "/" << s.xm;
    }
    page->btnClear->click();
    page->btnSearch->click();
    ASSERT_EQ(page->TLMain->Model()->RowCount(), 4);
    EXPECT_GT(page->TLMain->Model()->Value(0, yfgz).toDouble(), 0);
}

TEST_F(FormsTest, PagingWalksTheMonthInPagesOfAHundred)
{
    WageRows(105);
    Tfrm_income_list* page = OpenNormal();
    EXPECT_EQ(page->TLMain->Model()->RowCount(), 100);
    EXPECT_EQ(page->Label5->text(), QStringLiteral("1/2"));
    EXPECT_TRUE(page->sbtnNext->isEnabled());
    page->sbtnNext->click();
    EXPECT_EQ(page->TLMain->Model()->RowCount(), 5);
    EXPECT_EQ(page->Label5->text(), QStringLiteral("2/2"));
    EXPECT_FALSE(page->sbtnNext->isEnabled());
    page->sbtnPrevious->click();
    EXPECT_EQ(page->TLMain->Model()->RowCount(), 100);
    EXPECT_EQ(page->Label5->text(), QStringLiteral("1/2"));
    EXPECT_EQ(page->lblText->text(), QStringLiteral("总共105条记录"));
    // The two pages hold every row once.
    QSet<QString> seen;
    for (const TIncomeRow& r : page->Presenter->Rows) seen.insert(r.IdNumber());
    page->sbtnNext->click();
    for (const TIncomeRow& r : page->Presenter->Rows) seen.insert(r.IdNumber());
    EXPECT_EQ(seen.size(), 105);
    // A search starts again on the first page, and its next page keeps to the search.
    page->edGH->setText(QStringLiteral("G"));
    page->btnSearch->click();
    EXPECT_EQ(page->Label5->text(), QStringLiteral("1/2"));
    page->sbtnNext->click();
    EXPECT_EQ(page->TLMain->Model()->RowCount(), 5);
    EXPECT_EQ(page->lblText->text(), QStringLiteral("总共105条记录"));
}

// The page kept open across switches of the month on the main page: shown again by its entry it
// opens the month in force; raised again as the host raises the page of the tab chosen, it first
// offers the row recomputed and not yet saved, and saves it in the month it was typed in.
TEST_F(FormsTest, PageKeptOpenOpensTheMonthInForceAndKeepsItsPendingRow)
{
    TRunStateScope restore;
    const QString before = QStringLiteral("201111");
    WageRows(1);
    {
        TIncomeRow r = KindRow(QStringLiteral("0101"), before, QStringLiteral("P001"));
        r.SetValue(QStringLiteral("GH"), QStringLiteral("G1"));
        r.SetValue(QStringLiteral("YFGZ"), 6000);
        r.SetValue(QStringLiteral("FYKCBZ"), 3500);
        auto p = Make(QStringLiteral("0101"), before);
        QString m;
        bool ok = false;
        p->CalcRow(r, 0, m, ok);
        r.SetValue(QStringLiteral("ZCYF"), LaterMonth(TRunState::Current().AccountantYM, before));   // entered in the work month
        ASSERT_EQ(p->InsertRow(r), TRowResult::Done);
    }
    QWidget host;
    host.resize(1200, 700);
    const intptr_t area = RegisterWindow(&host, QStringLiteral("THostArea"), nullptr);
    char params[4096] = "";
    ASSERT_EQ(ShowIncomeNormal(0, area, params), 1);
    Tfrm_income_list* page = IncomePage(kindZCGZXJ);
    ASSERT_NE(page, nullptr);
    auto* other = new QWidget(&host);
    host.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(page->cbSDYF->currentText(), QStringLiteral("2011年12月"));

    SetIncomeMonth(before);
    ASSERT_EQ(ShowIncomeNormal(0, area, params), 1);
    EXPECT_EQ(page->cbSDYF->currentText(), QStringLiteral("2011年11月"));
    ASSERT_EQ(page->Presenter->Rows.size(), 1);
    EXPECT_EQ(page->Presenter->Rows[0].PayMonth(), before);
    const int yfgz = page->TLMain->Model()->ColumnIndex(QStringLiteral("TLColumnYFGZ"));
    ASSERT_TRUE(page->Presenter->CellEdited(0, yfgz, 20000.0));

    other->raise();
    SetIncomeMonth(kMonth);
    ScriptedAnswers::clear();
    ScriptedAnswers::push(true);   // save the row typed in 201111
    page->raise();
    QCoreApplication::processEvents();
    EXPECT_TRUE(Asked(GetErrMsgByCode(page->Presenter->Codes.saveAsk)));
    EXPECT_NEAR(Number(QStringLiteral("ZCGZXJMXB"), QStringLiteral("YFGZ"), QStringLiteral("ffyf='201111'")), 20000, 0.001);
    EXPECT_EQ(page->cbSDYF->currentText(), QStringLiteral("2011年12月"));
    ASSERT_EQ(page->Presenter->Rows.size(), 1);
    EXPECT_EQ(page->Presenter->Rows[0].PayMonth(), kMonth);
    EXPECT_FALSE(page->Presenter->SaveOn);
}

TEST_F(FormsTest, GridCellRecomputesAndStoresOnSave)
{
    WageRows(1);
    Tfrm_income_list* page = OpenNormal();
    TIncomePresenter& pr = *page->Presenter;
    const int yfgz = page->TLMain->Model()->ColumnIndex(QStringLiteral("TLColumnYFGZ"));
    const double taxBefore = pr.Rows[0].Amount(QStringLiteral("SJYNSE"));
    ASSERT_TRUE(pr.CellEdited(0, yfgz, 20000.0));
    EXPECT_TRUE(pr.SaveOn);
    EXPECT_EQ(page->TLMain->FooterCellText(yfgz), QStringLiteral("20,000.00"));   // the footer follows the cell
    EXPECT_GT(pr.Rows[0].Amount(QStringLiteral("SJYNSE")), taxBefore);
    // Nothing in the database yet; the save stores it.
    EXPECT_NEAR(Number(QStringLiteral("ZCGZXJMXB"), QStringLiteral("YFGZ")), 4500, 0.001);
    ASSERT_TRUE(pr.SaveRow(0));
    EXPECT_NEAR(Number(QStringLiteral("ZCGZXJMXB"), QStringLiteral("YFGZ")), 20000, 0.001);
    // A negative income is refused and the row keeps its values.
    EXPECT_FALSE(pr.CellEdited(0, yfgz, -5.0));
    EXPECT_NEAR(pr.Rows[0].Amount(QStringLiteral("YFGZ")), 20000, 0.001);
}

TEST_F(FormsTest, SelfCheckRowsKeepTheirIncomeAcrossSaves)
{
    // Stored net of what was declared before, shown whole, saved net again: a save changes nothing.
    gsCBBZ = 2;
    Taxpayer(kPerson, QStringLiteral("001"));
    TIncomeRow r = KindRow(QStringLiteral("0101"));
    r.SetValue(QStringLiteral("YFGZ"), 8000);
    r.SetValue(QStringLiteral("YSBSRE"), 3000);
    r.SetValue(QStringLiteral("FYKCBZ"), 3500);
    ASSERT_EQ(Make(QStringLiteral("0101"))->InsertRow(r), TRowResult::Done);
    const double stored = Number(QStringLiteral("ZCGZXJMXB"), QStringLiteral("YFGZ"));
    Tfrm_income_list* page = OpenNormal();
    TIncomePresenter& pr = *page->Presenter;
    ASSERT_EQ(pr.Rows.size(), 1);
    EXPECT_NEAR(pr.Rows[0].Amount(QStringLiteral("YFGZ")), stored + 3000, 0.001);
    for (int i = 0; i < 2; ++i) ASSERT_TRUE(pr.SaveRow(0));
    EXPECT_NEAR(Number(QStringLiteral("ZCGZXJMXB"), QStringLiteral("YFGZ")), stored, 0.001);
}

TEST_F(FormsTest, EditDialogAddsAComputedRowAndRefusesOutOfBoundsAmounts)
{
    WageRows(1);
    Tfrm_income_list* page = OpenNormal();
    ASSERT_EQ(page->TLMain->Model()->RowCount(), 1);
    Taxpayer(QStringLiteral("N001"), QStringLiteral("NEW1"));   // taken on after the month was opened
    EXPECT_TRUE(DriveEditDialog(page, true, [&](Tfrm_income_edit& dlg) {
        dlg.edGH->setText(QStringLiteral("NEW1"));
        dlg.FindByWorkNumber();
        EXPECT_EQ(dlg.lbZZHM->currentText(), QStringLiteral("N001"));
        TTozzelEdit* yfgz = dlg.Edits.value(QStringLiteral("YFGZ"));
        ASSERT_NE(yfgz, nullptr);
        // A real amount is computed as it is left, and the save stores it and adds the grid row.
        yfgz->clear();
        QTest::keyClicks(yfgz, QStringLiteral("9000"));
        dlg.RecDataExit(yfgz);
        EXPECT_NE(dlg.Labels.value(QStringLiteral("SJYNSE"))->text(), QStringLiteral("0.00"));
        dlg.btnSave->click();
        EXPECT_EQ(Count(QStringLiteral("ZCGZXJMXB"), QStringLiteral("zzhm='N001'")), 1);
        EXPECT_GT(Number(QStringLiteral("ZCGZXJMXB"), QStringLiteral("SJYNSE"), QStringLiteral("zzhm='N001'")), 0);
        EXPECT_EQ(page->TLMain->Model()->RowCount(), 2);
        // The same person again: refused with the dialog open, the grid unchanged.
        dlg.edGH->setText(QStringLiteral("NEW1"));
        dlg.FindByWorkNumber();
        Type(dlg, QStringLiteral("YFGZ"), QStringLiteral("100"));
        dlg.btnSave->click();
        EXPECT_TRUE(dlg.isVisible());
        EXPECT_EQ(page->TLMain->Model()->RowCount(), 2);
        dlg.done(0);
    }));
    EXPECT_EQ(page->TLMain->Model()->RowCount(), 2);
}

TEST_F(FormsTest, DeclaredMonthRefusesEveryChange)
{
    WageRows(2);
    DeclareMonth(kMonth);
    Tfrm_income_list* page = OpenNormal();
    TIncomePresenter& pr = *page->Presenter;
    EXPECT_TRUE(Asked(GetErrMsgByCode(6303011, QStringLiteral("2011年12月"))));
    EXPECT_FALSE(pr.Editable());
    EXPECT_FALSE(page->ActAdd->isEnabled());
    EXPECT_FALSE(page->ActImport->isEnabled());
    EXPECT_FALSE(page->ActEditCol->isEnabled());
    EXPECT_FALSE(page->ActDelete->isEnabled());
    EXPECT_FALSE(page->TLMain->Model()->Editable());
    EXPECT_FALSE(pr.CellEdited(0, page->TLMain->Model()->ColumnIndex(QStringLiteral("TLColumnYFGZ")), 1.0));
    ScriptedAnswers::push(true);
    EXPECT_EQ(pr.DeleteRows({0, 1}), 0);
    EXPECT_FALSE(pr.ClearMonth());
    TEditColRec rec;
    rec.ColCaption = QStringLiteral("基本养老保险金");
    rec.ColIndex = 2;
    rec.Value = QStringLiteral("1");
    pr.Import();
    EXPECT_EQ(Count(QStringLiteral("ZCGZXJMXB")), 2);
    // The dialog opens read-only.
    EXPECT_TRUE(DriveEditDialog(page, false, [](Tfrm_income_edit& dlg) {
        for (TTozzelEdit* e : dlg.Edits) EXPECT_FALSE(e->isEnabled()) << e->objectName().toStdString();
        dlg.done(0);
    }));
}

TEST_F(FormsTest, DeleteRemovesExactlyTheRowsTheDatabaseDeleted)
{
    WageRows(3);
    Tfrm_income_list* page = OpenNormal();
    TADOQuery q;
    ASSERT_TRUE(ExecADOQuery(QStringLiteral("create trigger keep_p002 before delete on ZCGZXJMXB when old.zzhm = 'P002' "
                                            "begin select raise(abort, 'kept'); end"),
                             q, false));
    ScriptedAnswers::push(true);
    EXPECT_EQ(page->Presenter->DeleteRows({0, 1, 2}), 2);
    EXPECT_TRUE(Asked(GetErrMsgByCode(6309009, JoinMsgParams({QStringLiteral("3"), QStringLiteral("2")}))));
    ASSERT_EQ(page->TLMain->Model()->RowCount(), 1);
    EXPECT_EQ(page->Presenter->Rows[0].IdNumber(), QStringLiteral("P002"));
    EXPECT_EQ(Count(QStringLiteral("ZCGZXJMXB")), 1);
    EXPECT_EQ(page->lblText->text(), QStringLiteral("总共1条记录"));
}

TEST_F(FormsTest, MonthBarListsTheRealPeriodAndClearingUsesIt)
{
    // Rows of the pay month that belong to the November period.
    WageRows(2, QStringLiteral("201111"));
    TADOQuery q;
    ASSERT_TRUE(ExecADOQuery(QStringLiteral("update ZCGZXJMXB set ffyf='201112', zcyf='201112'"), q, false));
    Tfrm_income_list* page = OpenNormal();
    TIncomePresenter& pr = *page->Presenter;
    EXPECT_EQ(pr.Period, QStringLiteral("201111"));
    EXPECT_EQ(page->TLMain->Model()->RowCount(), 2);
    EXPECT_EQ(page->cbSDYF->currentText(), QStringLiteral("2011年11月"));
    EXPECT_GE(page->cbSDYF->count(), 2);
    // A search lists the shown period, not the forced pay month.
    page->btnSearch->click();
    EXPECT_EQ(page->TLMain->Model()->RowCount(), 2);
}

TEST_F(FormsTest, WholeColumnEditStoresEveryRow)
{
    WageRows(3);
    Tfrm_income_list* page = OpenNormal();
    TEditColRec rec;
    rec.ColCaption = QStringLiteral("基本养老保险金");
    rec.ColIndex = 2;
    rec.Value = QStringLiteral("100");
    rec.Operation = 1;
    ASSERT_TRUE(page->Presenter->EditColumn(rec, {}));
    EXPECT_EQ(Count(QStringLiteral("ZCGZXJMXB"), QStringLiteral("abs(ylbx - 100) < 0.001")), 3);
    // Division by zero is refused in the editor.
    page->TLMain->SetFocusedColumn(page->TLMain->Model()->ColumnIndex(QStringLiteral("TLColumnYLBX")));
    Tfrm_edit_col dlg(page->TLMain);
    EXPECT_EQ(dlg.CBoxCol->currentText(), QStringLiteral("基本养老保险金"));
    dlg.SetOperation(5);
    dlg.EditValue->setText(QStringLiteral("0"));
    EXPECT_FALSE(dlg.ModalSpeedButton1Click());
    dlg.SetOperation(1);
    EXPECT_TRUE(dlg.ModalSpeedButton1Click());
    EXPECT_EQ(dlg.Record().ColIndex, 2);
}

TEST_F(FormsTest, ExportImportAndWrongFileType)
{
    WageRows(2);
    Tfrm_income_list* page = OpenNormal();
    const QString file = gsAppPath + QStringLiteral("out.txt");
    page->Presenter->Export(false, file);
    ASSERT_TRUE(QFile::exists(file));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_GE(f.readAll().count('\n'), 2);
    page->Presenter->ImportFromFile(kMonth, kMonth, gsAppPath + QStringLiteral("x.xml"));
    EXPECT_TRUE(Asked(GetErrMsgByCode(6303031)));
    wexotest::writeFile(gsAppPath, QStringLiteral("x.xml"), "<DZSBB/>");
    page->Presenter->ImportFromFile(kMonth, kMonth, gsAppPath + QStringLiteral("x.xml"));
    EXPECT_TRUE(Asked(GetErrMsgByCode(6303032)));
}

TEST_F(FormsTest, PrintPreviewRendersTheListedRows)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) GTEST_SKIP() << "pdftotext missing";
    WageRows(2);
    Tfrm_income_list* page = OpenNormal();
    const QString pdf = gsAppPath + QStringLiteral("list.pdf");
    ScriptedAnswers::push(pdf);
    QString msg;
    ASSERT_TRUE(page->Presenter->Print(&msg)) << msg.toStdString();
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    ASSERT_TRUE(p.waitForFinished(30000));
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_TRUE(text.contains(QStringLiteral("正常工资薪金收入明细表"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("P001")));
    EXPECT_TRUE(text.contains(QStringLiteral("P002")));
}

TEST_F(FormsTest, AnnualBonusDeleteIsRefusedInADeclaredMonth)
{
    Taxpayer(kPerson, QStringLiteral("001"));
    TIncomeRow r = KindRow(QStringLiteral("0103"));
    r.SetValue(QStringLiteral("JJE"), 12000);
    ASSERT_EQ(Make(QStringLiteral("0103"))->InsertRow(r), TRowResult::Done);
    DeclareMonth(kMonth);
    char params[4096] = "";
    ASSERT_EQ(ShowIncomeYearPrize(0, 0, params), 1);
    Tfrm_income_list* page = IncomePage(kindQNYCXJJ);
    ASSERT_EQ(page->TLMain->Model()->RowCount(), 1);
    EXPECT_TRUE(Asked(GetErrMsgByCode(6305010, QStringLiteral("2011年12月"))));
    ScriptedAnswers::push(true);
    EXPECT_EQ(page->Presenter->DeleteRows({0}), 0);
    EXPECT_EQ(Count(QStringLiteral("QNYCXSR")), 1);
    EXPECT_EQ(page->TLMain->Model()->RowCount(), 1);
}

TEST_F(FormsTest, AnnualBonusDialogRefusesASecondBonusOfTheYearAndKeepsTheGrid)
{
    WageRows(1);
    TIncomeRow r = KindRow(QStringLiteral("0103"), QStringLiteral("201103"), QStringLiteral("P001"));
    r.SetValue(QStringLiteral("JJE"), 5000);
    ASSERT_EQ(Make(QStringLiteral("0103"), QStringLiteral("201103"))->InsertRow(r), TRowResult::Done);
    char params[4096] = "";
    ASSERT_EQ(ShowIncomeYearPrize(0, 0, params), 1);
    Tfrm_income_list* page = IncomePage(kindQNYCXJJ);
    ASSERT_EQ(page->TLMain->Model()->RowCount(), 0);
    EXPECT_TRUE(DriveEditDialog(page, true, [&](Tfrm_income_edit& dlg) {
        EXPECT_NE(dlg.Edits.value(QStringLiteral("JJE")), nullptr);
        EXPECT_EQ(dlg.Edits.value(QStringLiteral("JJE"))->objectName(), QStringLiteral("edJJE"));
        dlg.edGH->setText(QStringLiteral("G1"));
        dlg.FindByWorkNumber();
        dlg.Edits.value(QStringLiteral("JJE"))->setText(QStringLiteral("20000"));
        dlg.btnSave->click();
        EXPECT_TRUE(Asked(GetErrMsgByCode(6305014, JoinMsgParams({dlg.lbZZLX->text(), QStringLiteral("P001"),
                                                                  QStringLiteral("201103")}))))
            << ScriptedAnswers::asked().join(QStringLiteral("\n")).toStdString();
        EXPECT_EQ(page->TLMain->Model()->RowCount(), 0);
        dlg.done(0);
    }));
    EXPECT_EQ(Count(QStringLiteral("QNYCXSR"), QStringLiteral("ffyf='201112'")), 0);
}


// Clearing the month works on the period the month bar shows, also when it is not the pay
// month's own: the rows of that period go, the others stay. (Rows entered in this working month
// under an earlier period: opening the month adds no zero-wage rows for their persons.)
TEST_F(FormsTest, ClearingTheMonthDeletesTheShownPeriodsRows)
{
    WageRows(2, QStringLiteral("201111"));
    TADOQuery q;
    ASSERT_TRUE(ExecADOQuery(QStringLiteral("update ZCGZXJMXB set ffyf='201112', zcyf='201112'"), q, false));
    Tfrm_income_list* page = OpenNormal();
    TIncomePresenter& pr = *page->Presenter;
    ASSERT_EQ(pr.Period, QStringLiteral("201111"));
    ScriptedAnswers::push(true);
    EXPECT_TRUE(pr.ClearMonth()) << ScriptedAnswers::asked().join(QStringLiteral("\n")).toStdString();
    EXPECT_EQ(Count(QStringLiteral("ZCGZXJMXB")), 0);
    EXPECT_EQ(page->TLMain->Model()->RowCount(), 0);
    EXPECT_TRUE(Asked(GetErrMsgByCode(6303049, QStringLiteral("2011年11月")).replace(QStringLiteral("%d"), QStringLiteral("2"))));

    // Both periods in the pay month: the November one chosen in the month bar is cleared alone.
    WageRows(2, QStringLiteral("201111"));
    ASSERT_TRUE(ExecADOQuery(QStringLiteral("update ZCGZXJMXB set ffyf='201112', zcyf='201112'"), q, false));
    WageRows(1);
    page->SetupPage(TRunState::Current());
    ASSERT_EQ(pr.Period, QStringLiteral("201112"));
    const int nov = int(pr.Periods.indexOf(QStringLiteral("201111")));
    ASSERT_GE(nov, 0);
    page->cbSDYF->setCurrentIndex(nov);
    emit page->cbSDYF->activated(nov);
    ASSERT_EQ(pr.Period, QStringLiteral("201111"));
    EXPECT_EQ(page->TLMain->Model()->RowCount(), 2);
    ScriptedAnswers::push(true);
    EXPECT_TRUE(pr.ClearMonth());
    EXPECT_EQ(Count(QStringLiteral("ZCGZXJMXB")), 1);
    EXPECT_EQ(Count(QStringLiteral("ZCGZXJMXB"), QStringLiteral("qsrq like '2011-12%'")), 1);
}

// An amount beyond 999999999.99 typed into the dialog is refused with 6300026 as the field is
// left; the old value comes back, the dialog stays open and nothing is stored.
TEST_F(FormsTest, EditDialogRefusesAnOutOfBoundsAmountTypedIn)
{
    WageRows(1);
    Tfrm_income_list* page = OpenNormal();
    ASSERT_EQ(page->TLMain->Model()->RowCount(), 1);
    EXPECT_TRUE(DriveEditDialog(page, false, [&](Tfrm_income_edit& dlg) {
        TTozzelEdit* yfgz = dlg.Edits.value(QStringLiteral("YFGZ"));
        ASSERT_NE(yfgz, nullptr);
        dlg.activateWindow();
        yfgz->setFocus();
        QApplication::processEvents();
        yfgz->selectAll();
        QTest::keyClicks(yfgz, QStringLiteral("1000000000"));
        QTest::keyClick(yfgz, Qt::Key_Return);
        EXPECT_TRUE(Asked(GetErrMsgByCode(6300026))) << ScriptedAnswers::asked().join(QStringLiteral("\n")).toStdString();
        EXPECT_NEAR(yfgz->Value(), 4500, 0.001);
        EXPECT_TRUE(dlg.isVisible());
        QTest::mouseClick(dlg.btnSave, Qt::LeftButton);
        EXPECT_TRUE(dlg.isVisible());
        EXPECT_NEAR(Number(QStringLiteral("ZCGZXJMXB"), QStringLiteral("YFGZ")), 4500, 0.001);
        // A real amount afterwards is computed and stored.
        yfgz->setFocus();
        yfgz->selectAll();
        QTest::keyClicks(yfgz, QStringLiteral("6000"));
        QTest::keyClick(yfgz, Qt::Key_Tab);
        QTest::mouseClick(dlg.btnSave, Qt::LeftButton);
        EXPECT_TRUE(Asked(GetErrMsgByCode(6300001)));
        EXPECT_NEAR(Number(QStringLiteral("ZCGZXJMXB"), QStringLiteral("YFGZ")), 6000, 0.001);
        dlg.done(0);
    }));
    EXPECT_NEAR(page->Presenter->Rows[0].Amount(QStringLiteral("YFGZ")), 6000, 0.001);
}

// The clerk's way into an amount: a click anywhere in 应发工资 (or a Tab into it) selects the
// amount shown, so that 10000 typed over it is 10000 (tax 745.00), not 10000 behind "4500.00".
TEST_F(FormsTest, EditDialogAmountIsTypedOverWhetherClickedOrTabbedInto)
{
    WageRows(1);
    Tfrm_income_list* page = OpenNormal();
    ASSERT_EQ(page->TLMain->Model()->RowCount(), 1);
    EXPECT_TRUE(DriveEditDialog(page, false, [&](Tfrm_income_edit& dlg) {
        TTozzelEdit* yfgz = dlg.Edits.value(QStringLiteral("YFGZ"));
        ASSERT_NE(yfgz, nullptr);
        dlg.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
        ASSERT_EQ(yfgz->text(), QStringLiteral("4500.00"));
        dlg.btnSave->setFocus();
        QTest::mouseClick(yfgz, Qt::LeftButton, {}, QPoint(yfgz->width() - 3, yfgz->height() / 2));
        ASSERT_TRUE(yfgz->hasFocus());
        QTest::keyClicks(yfgz, QStringLiteral("10000"));
        QTest::keyClick(yfgz, Qt::Key_Tab);
        EXPECT_NEAR(yfgz->Value(), 10000, 0.001);
        EXPECT_EQ(dlg.Labels.value(QStringLiteral("SJYNSE"))->text(), QStringLiteral("745.00"));
        // the Tab went on to the next field; an amount there is selected whole as well
        auto* next = qobject_cast<TTozzelEdit*>(QApplication::focusWidget());
        if (next && next->InputStyle() != ISText) EXPECT_EQ(next->selectedText(), next->text());
        // back by Shift+Tab into 应发工资: typed over again
        yfgz->setFocus(Qt::BacktabFocusReason);
        EXPECT_EQ(yfgz->selectedText(), yfgz->text());
        dlg.done(0);
    }));
}

namespace {
// Drives the import wizard: the file source, the chosen file, its column mapping (a title line).
void ChooseFileInWizard(Tfrm_import_config& d, const QString& file, const QStringList& mapping)
{
    d.RBtnWBSJ->setChecked(true);
    ScriptedAnswers::push(file);
    d.BtnBrowser->click();
    d.btnOK->click();
    ASSERT_EQ(d.Notebook1->currentIndex(), 1) << ScriptedAnswers::asked().join(QStringLiteral("\n")).toStdString();
    d.cbtnHasTitleLine->setChecked(true);
    for (int i = 0; i < mapping.size(); ++i)
        if (!mapping[i].isEmpty()) EXPECT_TRUE(d.SetMappingCell(i, mapping[i])) << mapping[i].toStdString();
    // The import's question and "go on with the good rows".
    ScriptedAnswers::push(true);
    ScriptedAnswers::push(true);
    d.btnOK->click();
    if (d.isVisible()) {
        ADD_FAILURE() << "wizard still open: " << ScriptedAnswers::asked().join(QStringLiteral("\n")).toStdString();
        d.reject();
    }
}
}  // namespace

// The import through the page: the wizard's file source, a text file and a workbook, each with
// a faulty row that is reported while the good rows are stored and the grid lists the month.
TEST_F(FormsTest, ImportWizardStoresTheGoodRowsOfATextFileAndAWorkbook)
{
    Taxpayer(QStringLiteral("P001"), QStringLiteral("G1"));
    Taxpayer(QStringLiteral("P002"), QStringLiteral("G2"));
    const QStringList mapping{QStringLiteral("*证照类型"), QStringLiteral("*证照号码"), QString(), QStringLiteral("*应发工资")};
    const QString text = wexotest::writeFile(
        gsAppPath, QStringLiteral("wage.txt"),
        ToGBK(QStringLiteral("证照类型\t证照号码\t姓名\t应发工资\r\n身份证\tP001\t张三\t8000\r\n"
                             "身份证\tNOBODY\t某人\t5000\r\n身份证\tP002\t李四\t6000\r\n")));
    const QString book = gsAppPath + QStringLiteral("wage.xlsx");
    {
        TXlsxWriter w(book);
        const QStringList caps{QStringLiteral("证照类型"), QStringLiteral("证照号码"), QStringLiteral("姓名"),
                               QStringLiteral("应发工资")};
        w.writeRow(0, caps, true);
        const struct { const char* id; double amount; } rows[] = {{"P001", 9100}, {"NOBODY", 1}, {"P002", 7200}};
        for (int i = 0; i < 3; ++i) {
            w.writeText(i + 1, 0, QStringLiteral("身份证"));
            w.writeText(i + 1, 1, QString::fromLatin1(rows[i].id));
            w.writeText(i + 1, 2, QStringLiteral("某人"));
            w.writeNumber(i + 1, 3, rows[i].amount);
        }
        QString err;
        ASSERT_TRUE(w.close(err)) << err.toStdString();
    }
    const struct { QString file; double p001; } cases[] = {{text, 8000}, {book, 9100}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        TADOQuery q;
        ASSERT_TRUE(ExecADOQuery(QStringLiteral("delete from ZCGZXJMXB"), q, false));
        Tfrm_income_list* page = OpenNormal();
        ScriptedAnswers::clear();
        SetImportWizardHook([&](Tfrm_import_config& d) { ChooseFileInWizard(d, c.file, mapping); });
        page->Presenter->Import();
        SetImportWizardHook({});
        // The refused row was listed to the operator, who went on with the good ones.
        const QString asked = ScriptedAnswers::asked().join(QStringLiteral("\n"));
        EXPECT_TRUE(asked.contains(QStringLiteral("IncomePromt: 正常工资薪金收入明细表"))) << asked.toStdString();
        EXPECT_TRUE(asked.contains(QStringLiteral("共3行，成功导入2条"))) << asked.toStdString();
        EXPECT_NEAR(Number(QStringLiteral("ZCGZXJMXB"), QStringLiteral("YFGZ"), QStringLiteral("zzhm='P001'")), c.p001, 0.005);
        EXPECT_EQ(Count(QStringLiteral("ZCGZXJMXB"), QStringLiteral("zzhm='P002'")), 1);
        EXPECT_EQ(Count(QStringLiteral("ZCGZXJMXB"), QStringLiteral("zzhm='NOBODY'")), 0);
        EXPECT_EQ(page->TLMain->Model()->RowCount(), Count(QStringLiteral("ZCGZXJMXB")));
        EXPECT_NE(page->lbl_sjynse->text(), QStringLiteral("0.00"));
        delete IncomePage(kindZCGZXJ);
    }
}

// Copying an entered month: the same standard deduction copies at once, a different one after
// the question row by row; a source month without a standard is refused with a word.
TEST_F(FormsTest, CopyFromAnEnteredMonth)
{
    struct Case {
        const char* source;
        bool ask;        // the different-standard question
        int rows;        // rows of the pay month afterwards
    };
    for (const Case& c : {Case{"201111", false, 2}, Case{"201107", true, 2}}) {
        SCOPED_TRACE(c.source);
        const QString source = QString::fromLatin1(c.source);
        TADOQuery q;
        ASSERT_TRUE(ExecADOQuery(QStringLiteral("delete from ZCGZXJMXB"), q, false));
        ASSERT_TRUE(ExecADOQuery(QStringLiteral("delete from NSRJCXXZB"), q, false));
        ASSERT_TRUE(ExecADOQuery(QStringLiteral("delete from SBZB"), q, false));
        WageRows(2, source);
        DeclareMonth(source, QStringLiteral("SB") + source);
        Tfrm_income_list* page = OpenNormal();
        ASSERT_EQ(page->TLMain->Model()->RowCount(), 0);
        ScriptedAnswers::clear();
        SetImportWizardHook([&](Tfrm_import_config& d) {
            d.RBtnYQYF->setChecked(true);
            const int i = d.cbExistsYF->findText(YMToChnText(source));
            ASSERT_GE(i, 0);
            d.cbExistsYF->setCurrentIndex(i);
            if (c.ask) ScriptedAnswers::push(true);
            d.btnOK->click();
            if (d.isVisible()) d.reject();
        });
        page->Presenter->Import();
        SetImportWizardHook({});
        EXPECT_EQ(Asked(QStringLiteral("费用扣除标准不一致")), c.ask);
        EXPECT_EQ(Count(QStringLiteral("ZCGZXJMXB"), QStringLiteral("ffyf='201112'")), c.rows)
            << ScriptedAnswers::asked().join(QStringLiteral("\n")).toStdString();
        EXPECT_EQ(page->TLMain->Model()->RowCount(), c.rows);
        EXPECT_TRUE(Asked(GetErrMsgByCode(6303018, JoinMsgParams({source, kMonth}))))
            << ScriptedAnswers::asked().join(QStringLiteral("\n")).toStdString();
        delete IncomePage(kindZCGZXJ);
    }

    // No standard deduction for the source month: the operator is told, nothing is copied.
    TADOQuery q;
    ASSERT_TRUE(ExecADOQuery(QStringLiteral("delete from ZCGZXJMXB"), q, false));
    Tfrm_income_list* page = OpenNormal();
    ASSERT_TRUE(ExecADOQuery(QStringLiteral("update pzb set XMLWJ = :x where LXID = '1016'"), q, false,
                             TDBParams{{QStringLiteral("x"), QByteArray("<ZHCS><YZSFYKCS_LIST><ROW QSRQ=\"20110901\" "
                                                                        "ZZRQ=\"99999999\" VALUE=\"3500\"/>"
                                                                        "</YZSFYKCS_LIST></ZHCS>")}}));
    ScriptedAnswers::clear();
    SetImportWizardHook([&](Tfrm_import_config& d) {
        d.RBtnYQYF->setChecked(true);
        d.cbExistsYF->setCurrentIndex(d.cbExistsYF->findText(QStringLiteral("2011年07月")));
        d.btnOK->click();
        if (d.isVisible()) d.reject();
    });
    page->Presenter->Import();
    SetImportWizardHook({});
    EXPECT_TRUE(Asked(QStringLiteral("费用扣除标准，不能从该月份导入数据")))
        << ScriptedAnswers::asked().join(QStringLiteral("\n")).toStdString();
    EXPECT_EQ(Count(QStringLiteral("ZCGZXJMXB"), QStringLiteral("ffyf='201112'")), 0);
}

// Zero-wage rows for every employee of an empty month; refused with the literal text when the
// shown month already has rows.
TEST_F(FormsTest, ZeroRowGeneration)
{
    for (int i = 1; i <= 3; ++i) Taxpayer(QStringLiteral("Z%1").arg(i), QStringLiteral("G%1").arg(i));
    Tfrm_income_list* page = OpenNormal();
    ASSERT_EQ(page->TLMain->Model()->RowCount(), 0);
    auto zeroRows = [](Tfrm_import_config& d) {
        d.RBtnYGXX->setChecked(true);
        d.btnOK->click();
        if (d.isVisible()) d.reject();
    };
    SetImportWizardHook(zeroRows);
    page->Presenter->Import();
    const int employees = Count(QStringLiteral("NSRJCXXZB"));
    ASSERT_GE(employees, 3);
    EXPECT_EQ(Count(QStringLiteral("ZCGZXJMXB"), QStringLiteral("ffyf='201112' and yfgz = 0")), employees)
        << ScriptedAnswers::asked().join(QStringLiteral("\n")).toStdString();
    EXPECT_EQ(page->TLMain->Model()->RowCount(), employees);
    EXPECT_TRUE(Asked(GetErrMsgByCode(6303023, kMonth)));
    page->Presenter->Import();
    SetImportWizardHook({});
    EXPECT_TRUE(Asked(QStringLiteral("当月已经存在数据，无需生成零工资数据。")));
    EXPECT_EQ(Count(QStringLiteral("ZCGZXJMXB")), employees);
}

// A long run of the page offers cancel; a cancel confirmed while the task runs takes back what
// it wrote, and the page says so.
TEST_F(FormsTest, CancelledRunLeavesTheMonthAsItWas)
{
    Taxpayer(kPerson, QStringLiteral("001"));
    Tfrm_income_list* page = OpenNormal();
    TIncomePresenter& pr = *page->Presenter;
    bool clicked = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->objectName() != QStringLiteral("frm_MultiTaskProgress") || !w->isVisible()) continue;
            auto* cancel = w->findChild<QPushButton*>(QStringLiteral("btnCancel"));
            if (!cancel || clicked) return;
            clicked = true;
            ScriptedAnswers::push(true);   // 确定取消本次操作吗？
            cancel->click();
        }
    });
    poll.start(20);
    TRec_Import rec;
    rec.CurrentYM = kMonth;
    const auto run = pr.RunMonthTask(QStringLiteral("生成正常工资薪金数据"), &rec,
                                     [&](void*, TProgressText&, TProgressPos& pos) {
                                         TIncomeRow r = KindRow(QStringLiteral("0101"));
                                         r.SetValue(QStringLiteral("YFGZ"), 100);
                                         if (pr.Process->InsertRow(r) != TRowResult::Done) return false;
                                         pos = 50;
                                         for (int i = 0; i < 500 && !f_MultitaskProgress::MultiTaskCancelled(); ++i)
                                             QThread::msleep(10);
                                         return true;
                                     });
    poll.stop();
    EXPECT_TRUE(clicked);
    EXPECT_TRUE(Asked(QStringLiteral("确定取消本次操作吗？")));
    EXPECT_EQ(run, TIncomePresenter::TMonthTaskRun::Cancelled);
    EXPECT_EQ(Count(QStringLiteral("ZCGZXJMXB")), 0);

    // Not cancelled: the task's rows stay.
    const auto done = pr.RunMonthTask(QStringLiteral("生成正常工资薪金数据"), &rec, [&](void*, TProgressText&, TProgressPos&) {
        TIncomeRow r = KindRow(QStringLiteral("0101"));
        r.SetValue(QStringLiteral("YFGZ"), 100);
        return pr.Process->InsertRow(r) == TRowResult::Done;
    });
    EXPECT_EQ(done, TIncomePresenter::TMonthTaskRun::Done);
    EXPECT_EQ(Count(QStringLiteral("ZCGZXJMXB")), 1);
}

// A run whose work went well but whose own commit failed wrote nothing: the page says it failed,
// whatever the task's record says.
TEST_F(FormsTest, AFailedRunIsToldAsAFailureThoughItsRecordSaysDone)
{
    struct Probe : TIncomePresenter {
        Probe() : TIncomePresenter(*IncomeKindByNo(kindWJRYXJ)) {}
        void endCopy(TMonthTaskRun run, bool ok)
        {
            endMonthTask({.work = mwCopy, .month = kMonth, .target = kMonth}, run, ok,
                         QStringLiteral("从已录入月份导入数据失败！"), QStringLiteral("导入成功"));
        }
    } probe;
    ScriptedAnswers::clear();
    probe.endCopy(TIncomePresenter::TMonthTaskRun::Failed, true);
    EXPECT_TRUE(Asked(QStringLiteral("从已录入月份导入数据失败！")));
    EXPECT_FALSE(Asked(QStringLiteral("导入成功")));
}

// The whole-column edit through the page's menu and the editor's widgets: every row, or the
// selected ones only.
TEST_F(FormsTest, WholeColumnEditThroughTheEditor)
{
    WageRows(3);
    Tfrm_income_list* page = OpenNormal();
    const int ylbx = page->TLMain->Model()->ColumnIndex(QStringLiteral("TLColumnYLBX"));
    page->TLMain->SetFocusedColumn(ylbx);
    struct Case {
        const char* value;
        int op;
        bool selectedOnly;
        int changed;
        double expect;
    };
    for (const Case& c : {Case{"200", 1, false, 3, 200}, Case{"50", 2, true, 1, 250}}) {
        SCOPED_TRACE(c.value);
        if (c.selectedOnly) {
            page->TLMain->clearSelection();
            page->TLMain->selectionModel()->select(page->TLMain->Model()->index(0, 0),
                                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
            ASSERT_EQ(page->TLMain->SelectedRows(), QList<int>{0});
        }
        SetColumnDialogHook([&](Tfrm_CustomDlg& d) {
            auto* ed = qobject_cast<Tfrm_edit_col*>(&d);
            ASSERT_NE(ed, nullptr);
            EXPECT_EQ(ed->CBoxCol->currentText(), QStringLiteral("基本养老保险金"));
            ed->SetOperation(c.op);
            ed->EditValue->setText(QString::fromLatin1(c.value));
            ed->CKBoxMutiLines->setChecked(c.selectedOnly);
            ed->ModalSpeedButton1->click();
            if (ed->isVisible()) ed->reject();
        });
        page->ActEditCol->trigger();
        SetColumnDialogHook({});
        EXPECT_EQ(Count(QStringLiteral("ZCGZXJMXB"), QStringLiteral("abs(ylbx - %1) < 0.001").arg(c.expect)), c.changed)
            << ScriptedAnswers::asked().join(QStringLiteral("\n")).toStdString();
    }
    // The grid shows what was stored.
    double sum = 0;
    for (int r = 0; r < page->TLMain->Model()->RowCount(); ++r) sum += page->TLMain->Model()->Value(r, ylbx).toDouble();
    EXPECT_NEAR(sum, 250 + 200 + 200, 0.001);
}

}  // namespace

namespace {
// Pictures of the regular-wage page and its dialog at 1366×768, written when
// WEXO_SCREENSHOT_DIR names a folder (run under Xvfb for the real fonts).
TEST_F(FormsTest, Screenshots)
{
    const QString out = qEnvironmentVariable("WEXO_SCREENSHOT_DIR");
    if (out.isEmpty()) GTEST_SKIP() << "WEXO_SCREENSHOT_DIR not set";
    WageRows(12);
    Tfrm_income_list* page = OpenNormal();
    page->resize(1366, 700);
    page->show();
    QApplication::processEvents();
    EXPECT_TRUE(page->grab().save(out + QStringLiteral("/income_normal_page.png")));
    EXPECT_TRUE(DriveEditDialog(page, false, [&](Tfrm_income_edit& dlg) {
        QApplication::processEvents();
        EXPECT_TRUE(dlg.grab().save(out + QStringLiteral("/income_normal_edit.png")));
        dlg.done(0);
    }));
    // The column dialogs over the page's grid.
    const struct { const char* file; bool chooser; } dialogs[] = {{"custom_col.png", true}, {"edit_col.png", false}};
    for (const auto& d : dialogs) {
        SetColumnDialogHook([&](Tfrm_CustomDlg& dlg) {
            QApplication::processEvents();
            EXPECT_TRUE(dlg.grab().save(out + QLatin1Char('/') + QString::fromLatin1(d.file)));
            dlg.reject();
        });
        if (d.chooser) page->ActCustomCol->trigger();
        else page->ActEditCol->trigger();
    }
    SetColumnDialogHook({});
    // The annual-bonus page with the month's bonus rows.
    for (int i = 1; i <= 3; ++i) {
        TIncomeRow r = KindRow(QStringLiteral("0103"), kMonth, QStringLiteral("P%1").arg(i, 3, 10, QLatin1Char('0')));
        r.SetValue(QStringLiteral("JJE"), 10000 * i);
        QString m;
        bool ok = false;
        auto p = Make(QStringLiteral("0103"));
        p->CalcRow(r, 0, m, ok);
        ASSERT_EQ(p->InsertRow(r), TRowResult::Done);
    }
    char params[4096] = "";
    ASSERT_EQ(ShowIncomeYearPrize(0, 0, params), 1);
    Tfrm_income_list* prize = IncomePage(kindQNYCXJJ);
    prize->resize(1366, 700);
    prize->show();
    QApplication::processEvents();
    EXPECT_TRUE(prize->grab().save(out + QStringLiteral("/income_prize_page.png")));
    EXPECT_TRUE(DriveEditDialog(prize, false, [&](Tfrm_income_edit& dlg) {
        QApplication::processEvents();
        EXPECT_TRUE(dlg.grab().save(out + QStringLiteral("/income_prize_edit.png")));
        dlg.done(0);
    }));
}
}  // namespace

namespace {

// Each kind's help anchors by the focused column's tag: the differences between the kinds, the
// identity columns shared by all, the month label, and a tag that leaves the page as it is.
TEST_F(FormsTest, HelpAnchorsFollowEachKindsTable)
{
    const struct {
        int kindNo, tag, mode;
        const char* page;   // "" when the help page stays as it is
    } cases[] = {
        {kindZCGZXJ, 13, 0, "6303.htm#capacity_attachment14"},  {kindZCGZXJ, 18, 0, ""},
        {kindZCGZXJ, 0, 1, "6303.htm#capacity_attachment2"},    {kindZCGZXJ, -102, 0, "6303.htm#capacity_attachment3"},
        {kindWJRYXJ, 20, 0, "6304.htm#capacity_attachment7"},   {kindWJRYXJ, 35, 0, "6304.htm#capacity_attachment12"},
        {kindWJRYXJ, 39, 0, ""},                                {kindQNYCXJJ, 17, 0, ""},
        {kindWZSGRSYJJ, 5, 0, "6306.htm#capacity_attachment8"}, {kindTSHYGZXJ, 13, 0, "6308.htm#capacity_attachment13"},
        {kindGPQQXQ, 3, 0, "6313.htm#capacity_attachment13"},   {kindNTBC, 19, 0, "6309.htm#capacity_attachment19"},
        {kindJCHTBC, 6, 0, "6310.htm#capacity_attachment8"},    {kindJCHTBC, 16, 0, ""},
        {kindQYNJ, 14, 0, "6309.htm#capacity_attachment15"},    {kindTQTX, 105, 0, "6309.htm#capacity_attachment4"},
    };
    for (const auto& c : cases) {
        const auto presenter = CreateIncomePresenter(*IncomeKindByNo(c.kindNo));
        ASSERT_NE(presenter, nullptr);
        EXPECT_EQ(presenter->HelpPage(c.tag, c.mode), QString::fromLatin1(c.page)) << c.kindNo << " tag " << c.tag;
    }
}

}  // namespace

namespace {

// Moves the focus into a dialog's field and out again, as Tab does.
void PassThrough(QWidget* field)
{
    QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
    QCoreApplication::sendEvent(field, &in);
}
void Leave(QWidget* field)
{
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(field, &out);
}
// Types a text into an identity field: entering it, the operator's change, then leaving it.
void TypeAndLeave(QLineEdit* field, const QString& text)
{
    PassThrough(field);
    field->setText(text);
    emit field->textEdited(text);
    Leave(field);
}
// Enters a dialog's amount field, types a value and leaves it.
void TypeAmount(Tfrm_income_edit& dlg, const QString& field, const QString& value)
{
    TTozzelEdit* e = dlg.Edits.value(field);
    ASSERT_NE(e, nullptr) << field.toStdString();
    emit e->entered();
    formstest::PageTest::Type(dlg, field, value);
}

// Leaving 工号, 姓名 or 证照号码 with a new text looks the person up; typing in one empties the
// other two and the ID type; passing through a field unchanged keeps the row as typed.
TEST_F(FormsTest, EditDialogLooksUpOnLeavingAnIdentityField)
{
    WageRows(3);
    Tfrm_income_list* page = OpenNormal();
    EXPECT_TRUE(DriveEditDialog(page, true, [&](Tfrm_income_edit& dlg) {
        TypeAndLeave(dlg.edGH, QStringLiteral("G2"));
        EXPECT_EQ(dlg.lbZZHM->currentText(), QStringLiteral("P002"));
        EXPECT_FALSE(dlg.lbZZLX->text().isEmpty());
        EXPECT_EQ(dlg.cbXM->currentText(), QStringLiteral("张三"));
        TypeAmount(dlg, QStringLiteral("YFGZ"), QStringLiteral("9000"));
        // Through the work number and the name unchanged: the typed wage stays.
        for (QWidget* f : {static_cast<QWidget*>(dlg.edGH), static_cast<QWidget*>(dlg.cbXM->lineEdit())}) {
            PassThrough(f);
            Leave(f);
        }
        EXPECT_NEAR(dlg.Edits.value(QStringLiteral("YFGZ"))->Value(), 9000, 0.001);
        // Typing an ID number empties the work number, the name and the ID type …
        PassThrough(dlg.lbZZHM->lineEdit());
        dlg.lbZZHM->lineEdit()->setText(QStringLiteral("P00"));
        emit dlg.lbZZHM->lineEdit()->textEdited(QStringLiteral("P00"));
        EXPECT_TRUE(dlg.edGH->text().isEmpty());
        EXPECT_TRUE(dlg.cbXM->currentText().isEmpty());
        EXPECT_TRUE(dlg.lbZZLX->text().isEmpty());
        // … and leaving it looks the number up.
        dlg.lbZZHM->lineEdit()->setText(QStringLiteral("P003"));
        Leave(dlg.lbZZHM->lineEdit());
        EXPECT_EQ(dlg.edGH->text(), QStringLiteral("G3"));
        EXPECT_FALSE(dlg.lbZZLX->text().isEmpty());
        // A name shared by all three lists every ID number, the first one shown.
        TypeAndLeave(dlg.cbXM->lineEdit(), QStringLiteral("张三"));
        EXPECT_EQ(dlg.lbZZHM->count(), 3);
        EXPECT_EQ(dlg.lbZZHM->currentText(), QStringLiteral("P001"));
        EXPECT_EQ(dlg.edGH->text(), QStringLiteral("G1"));
        // Typing a work number empties the name and the ID number; an unknown one finds nobody.
        TypeAndLeave(dlg.edGH, QStringLiteral("G9"));
        EXPECT_TRUE(dlg.cbXM->currentText().isEmpty());
        EXPECT_TRUE(dlg.lbZZHM->currentText().isEmpty());
        EXPECT_TRUE(dlg.lbZZLX->text().isEmpty());
        dlg.done(0);
    }));
}

// In add mode a bonus typed for a person survives a second look-up of the same person; another
// person starts from nought.
TEST_F(FormsTest, AnnualBonusDialogKeepsATypedBonusForTheSamePerson)
{
    WageRows(2);
    char params[4096] = "";
    ASSERT_EQ(ShowIncomeYearPrize(0, 0, params), 1);
    Tfrm_income_list* page = IncomePage(kindQNYCXJJ);
    EXPECT_TRUE(DriveEditDialog(page, true, [&](Tfrm_income_edit& dlg) {
        TypeAndLeave(dlg.edGH, QStringLiteral("G1"));
        TypeAmount(dlg, QStringLiteral("JJE"), QStringLiteral("12000"));
        TypeAmount(dlg, QStringLiteral("JMSE"), QStringLiteral("10"));
        const QString tax = dlg.Labels.value(QStringLiteral("YNSE"))->text();
        TypeAndLeave(dlg.cbXM->lineEdit(), QStringLiteral("张三"));   // the namesakes' first: the same person
        ASSERT_EQ(dlg.lbZZHM->currentText(), QStringLiteral("P001"));
        EXPECT_NEAR(dlg.Edits.value(QStringLiteral("JJE"))->Value(), 12000, 0.001);
        EXPECT_NEAR(dlg.Edits.value(QStringLiteral("JMSE"))->Value(), 10, 0.001);
        EXPECT_EQ(dlg.Labels.value(QStringLiteral("YNSE"))->text(), tax);
        TypeAndLeave(dlg.edGH, QStringLiteral("G2"));
        EXPECT_NEAR(dlg.Edits.value(QStringLiteral("JJE"))->Value(), 0, 0.001);
        EXPECT_NEAR(dlg.Edits.value(QStringLiteral("JMSE"))->Value(), 0, 0.001);
        dlg.done(0);
    }));
}

// An ocean-shipping agent types the deduction in the grid, and a row whose deduction is none of
// the dialog's choices opens with the standard one, computed with it, and asks on closing.
TEST_F(FormsTest, OceanShippingDeductionInTheGridAndTheDialog)
{
    WageRows(2);
    TADOQuery q;
    ASSERT_TRUE(ExecADOQuery(QStringLiteral("update ZCGZXJMXB set fykcbz = 2000 where zzhm = 'P001'"), q, false));
    struct Reset {
        ~Reset() { gbYyyshy = false; }
    } reset;
    for (const bool shipping : {false, true}) {
        SCOPED_TRACE(shipping);
        gbYyyshy = shipping;
        Tfrm_income_list* page = OpenNormal();
        TTreeListModel* m = page->TLMain->Model();
        const int fykcbz = m->ColumnIndex(QStringLiteral("TLColumnFYKCBZ"));
        EXPECT_EQ(m->Column(fykcbz).ReadOnly, !shipping);
        EXPECT_EQ(bool(m->flags(m->index(1, fykcbz)) & Qt::ItemIsEditable), shipping);
        delete page;
    }
    Tfrm_income_list* page = OpenNormal();
    TTreeListModel* m = page->TLMain->Model();
    const int fykcbz = m->ColumnIndex(QStringLiteral("TLColumnFYKCBZ"));
    // The grid cell takes a deduction and recomputes the row.
    const int p2 = page->Presenter->Rows[0].IdNumber() == QLatin1String("P002") ? 0 : 1;
    ASSERT_TRUE(m->setData(m->index(p2, fykcbz), 4800.0, Qt::EditRole));
    EXPECT_NEAR(page->Presenter->Rows[p2].Amount(QStringLiteral("FYKCBZ")), 4800, 0.001);
    EXPECT_NEAR(page->Presenter->Rows[p2].Amount(QStringLiteral("YNSSDE")), 4500 + 1000 - 4800, 0.001);
    ASSERT_TRUE(page->Presenter->SaveRow(p2));
    EXPECT_NEAR(Number(QStringLiteral("ZCGZXJMXB"), QStringLiteral("FYKCBZ"), QStringLiteral("zzhm='P002'")), 4800, 0.001);
    // The dialog of P001 (deduction 2000: no choice).
    page->TLMain->SetFocusedRow(1 - p2);
    bool asked = false;
    EXPECT_TRUE(DriveEditDialog(page, false, [&](Tfrm_income_edit& dlg) {
        ASSERT_NE(dlg.lbFYKCBZ, nullptr);
        EXPECT_EQ(dlg.lbFYKCBZ->count(), 3);
        EXPECT_EQ(dlg.lbFYKCBZ->currentText(), QStringLiteral("3500.00"));
        EXPECT_EQ(dlg.Labels.value(QStringLiteral("YNSSDE"))->text(), QStringLiteral("1000.00"));
        const QString out = qEnvironmentVariable("WEXO_SCREENSHOT_DIR");
        if (!out.isEmpty()) {
            QApplication::processEvents();
            EXPECT_TRUE(dlg.grab().save(out + QStringLiteral("/income_normal_edit_shipping.png")));
        }
        ScriptedAnswers::push(false);
        static_cast<QDialog&>(dlg).reject();   // 关闭
        asked = Asked(GetErrMsgByCode(6300027));
    }));
    EXPECT_TRUE(asked);
}

// A refused cell keeps the operator on it, also when the grid moved on as the edit ended; a
// declared month's rows open by double click only; the month label shows the month's help.
TEST_F(FormsTest, GridKeepsTheRefusedCellAndTheMonthLabelShowsItsHelp)
{
    WageRows(3);
    Tfrm_income_list* page = OpenNormal();
    TTreeListModel* m = page->TLMain->Model();
    const int yfgz = m->ColumnIndex(QStringLiteral("TLColumnYFGZ"));
    const int ylbx = m->ColumnIndex(QStringLiteral("TLColumnYLBX"));
    page->TLMain->SetFocusedRow(1);
    page->TLMain->SetFocusedColumn(yfgz);
    page->TLMain->SetFocusedRow(2);   // where the click that ended the edit went
    page->TLMain->SetFocusedColumn(ylbx);
    const double before = page->Presenter->Rows[1].Amount(QStringLiteral("YFGZ"));
    EXPECT_TRUE(m->setData(m->index(1, yfgz), -5.0, Qt::EditRole));
    QApplication::processEvents();
    EXPECT_EQ(page->TLMain->FocusedRow(), 1);
    EXPECT_EQ(page->TLMain->FocusedColumn(), yfgz);
    EXPECT_NEAR(m->Value(1, yfgz).toDouble(), before, 0.001);
    EXPECT_FALSE(page->Presenter->SaveOn);

    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(page->findChild<QLabel*>(QStringLiteral("Label1")), &enter);
    EXPECT_EQ(gsHelpHtml, QStringLiteral("6303.htm#capacity_attachment2"));
    page->TLMain->SetFocusedColumn(ylbx);
    EXPECT_EQ(gsHelpHtml, QStringLiteral("6303.htm#capacity_attachment6"));
    QCoreApplication::sendEvent(page->cbSDYF, &enter);
    EXPECT_EQ(gsHelpHtml, QStringLiteral("6303.htm#capacity_attachment2"));

    EXPECT_TRUE(page->ActEdit->isEnabled());
    delete page;
    DeclareMonth(kMonth);
    page = OpenNormal();
    EXPECT_FALSE(page->ActEdit->isEnabled());
    EXPECT_TRUE(DriveEditDialog([&] { emit page->TLMain->rowDoubleClicked(0); }, [](Tfrm_income_edit& dlg) {
        for (TTozzelEdit* e : dlg.Edits) EXPECT_FALSE(e->isEnabled()) << e->objectName().toStdString();
        dlg.done(0);
    }));
}

}  // namespace

// Every kind's dialog and grid: an amount field that has the focus already (the dialog opened on
// it, or put it there) takes the clerk's click into it as a click into a field just entered: the
// amount is selected and what is typed replaces it (20, not 200.00). The same holds for the amount cells of each
// page's grid and of the foreigners' wage detail.
TEST_F(FormsTest, EveryKindsFocusedAmountIsTypedOverAfterAClickIntoIt)
{
    using Entry = int (*)(intptr_t, intptr_t, char*);
    const struct { Entry entry; int kind; } cases[] = {
        {ShowIncomeNormal, kindZCGZXJ},        {ShowIncomeForeign, kindWJRYXJ},  {ShowIncomeYearPrize, kindQNYCXJJ},
        {ShowIncomeForeignPrize, kindWZSGRSYJJ}, {ShowIncomeYear, kindTSHYGZXJ}, {ShowIncomeLeave, kindNTBC},
        {ShowIncomeFire, kindJCHTBC},          {ShowIncomeStock, kindGPQQXQ},    {ShowAnnuity, kindQYNJ},
        {ShowIncomeEarlyRetirement, kindTQTX},
    };
    ASSERT_EQ(std::size(cases), size_t(IncomeKinds().size()));
    const QString foreigner = QStringLiteral("F1234567");
    Taxpayer(kPerson, QStringLiteral("G1"));
    Taxpayer(foreigner, QStringLiteral("G2"), QStringLiteral("840"), 0);
    // A click at the left end and at the right end of the field that has the focus, then 20.
    const auto clickAndType = [](QLineEdit* e, const QString& where) {
        const QString before = e->text();
        for (int side : {0, 1}) {
            if (side == 1) {   // again, the field shown as it was, so that leaving it checks nothing new
                e->setText(before);
                e->clearFocus();
            }
            if (!e->hasFocus()) e->setFocus(Qt::OtherFocusReason);
            ASSERT_TRUE(e->hasFocus()) << where.toStdString();
            const QPoint at(side == 0 ? 3 : e->width() - 3, e->height() / 2);
            QTest::qWait(QApplication::doubleClickInterval() + 20);
            QTest::mouseClick(e, Qt::LeftButton, {}, at);
            EXPECT_EQ(e->selectedText(), e->text()) << where.toStdString() << " side " << side;
            QTest::keyClicks(e, QStringLiteral("20"));
            EXPECT_EQ(e->text(), QStringLiteral("20")) << where.toStdString() << " side " << side;
        }
    };
    int grids = 0;
    for (const auto& c : cases) {
        const TIncomeKindDesc& kind = *IncomeKindByNo(c.kind);
        SCOPED_TRACE(kind.title.toStdString());
        const bool foreign = c.kind == kindWJRYXJ || c.kind == kindWZSGRSYJJ;
        {
            TIncomeRow r = KindRow(kind.itemCode, kMonth, foreign ? foreigner : kPerson);
            auto p = Make(kind.itemCode);
            QString m;
            bool ok = false;
            p->CalcRow(r, 0, m, ok);
            ASSERT_EQ(p->InsertRow(r), TRowResult::Done);
        }
        char params[4096] = "";
        ASSERT_EQ(c.entry(0, 0, params), 1);
        Tfrm_income_list* page = IncomePage(c.kind);
        ASSERT_NE(page, nullptr);
        ASSERT_EQ(page->TLMain->Model()->RowCount(), 1);
        page->TLMain->SetFocusedRow(0);

        // The grid, where it takes edits in its cells: the first amount column the clerk may
        // edit, its editor opened with a click on the cell of the selected row (a double click
        // opens the dialog) and clicked into where the mouse is over it.
        TTreeListGrid* grid = page->TLMain;
        TTreeListModel* m = grid->Model();
        int col = -1;
        for (int i = 0; i < m->ColumnCount() && col < 0 && grid->editTriggers() != QAbstractItemView::NoEditTriggers; ++i)
            if (m->Column(i).Kind == TColumnKind::Number && (m->flags(m->index(0, i)) & Qt::ItemIsEditable) &&
                !grid->isColumnHidden(i))
                col = i;
        if (col >= 0) {
            ++grids;
            grid->scrollTo(m->index(0, col));
            const QRect r = grid->visualRect(m->index(0, col));
            page->window()->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(page->window()));
            grid->setFocus();
            ASSERT_EQ(grid->SelectedRows(), QList<int>{0});
            QTest::qWait(QApplication::doubleClickInterval() + 20);
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, r.center());
            // the view waits whether a second click follows before it opens the editor
            for (int i = 0; i < 40 && !qobject_cast<QLineEdit*>(grid->viewport()->childAt(r.center())); ++i)
                QTest::qWait(50);
            auto* line = qobject_cast<QLineEdit*>(grid->viewport()->childAt(r.center()));
            ASSERT_NE(line, nullptr) << m->Column(col).Name.toStdString();
            const QPoint at = line->mapFrom(grid->viewport(), QPoint(r.left() + 4, r.center().y()));
            QTest::qWait(QApplication::doubleClickInterval() + 20);
            QTest::mouseClick(line, Qt::LeftButton, {}, at);
            EXPECT_EQ(line->selectedText(), line->text()) << m->Column(col).Name.toStdString();
            QTest::keyClicks(line, QStringLiteral("20"));
            EXPECT_EQ(line->text(), QStringLiteral("20")) << m->Column(col).Name.toStdString();
            QTest::keyClick(line, Qt::Key_Return);   // (the kind's rules may refuse 20 there: they say so)
            QApplication::processEvents();
        }
        // 修改: the amount the dialog opened on (regular wages: 应发工资), else the first amount
        // field in the dialog's tab order, given the focus as the dialog gives it.
        EXPECT_TRUE(DriveEditDialog(page, false, [&](Tfrm_income_edit& dlg) {
            dlg.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
            auto isAmount = [](QWidget* w) {
                auto* e = qobject_cast<TTozzelEdit*>(w);
                return e && e->InputStyle() != ISText && e->isEnabled() && e->isVisible() && !e->isReadOnly();
            };
            QWidget* field = QApplication::focusWidget();
            if (c.kind == kindZCGZXJ) EXPECT_EQ(field, dlg.Edits.value(QStringLiteral("YFGZ")));
            for (QWidget* w = dlg.nextInFocusChain(); !isAmount(field) && w != &dlg; w = w->nextInFocusChain())
                if (isAmount(w)) field = w;
            ASSERT_TRUE(isAmount(field));
            clickAndType(static_cast<TTozzelEdit*>(field), field->objectName());
            dlg.done(0);
        }));

        ScriptedAnswers::push(false);   // the page's question whether to save on leaving
        delete page;
    }
    EXPECT_GE(grids, 9) << "the pages whose grid takes edits in its cells";
}
