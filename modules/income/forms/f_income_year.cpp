// The special industries' list page and edit dialog.
#include "f_income_year.h"

#include "IncomeHelpers.h"
#include "Palvere.h"
#include "Tessel.h"
#include "TesselTreeList.h"
#include "c_consterror.h"
#include "c_income_year.h"
#include "f_BusinFunc.h"

#include <QDate>
#include <QLabel>

namespace {

// The nine amounts a complete year fixes.
const char* const kYearAmounts[] = {"YFGZZE", "YLBX", "YLOBX", "SYBX", "ZFGJJ", "QTMSSD", "FYKCBZ", "ZYKCJZE", "YJSE"};

// The initialiser runs while the module loads, so the page and its presenter are registered
// without a call from elsewhere.
const bool formsRegistered = RegisterIncomeForms<Tfrm_income_year, TIncomeYearPresenter>();

}  // namespace

// ---- Page ------------------------------------------------------------------------------------------

Tfrm_income_year::Tfrm_income_year(const TIncomeKindDesc& kind, QWidget* parent)
    : Tfrm_income_year(kind, new TIncomeYearPresenter(kind), parent)
{
}

// The base and year_ refer to the same presenter; year_ keeps its own type, so the year's methods
// need no cast.
Tfrm_income_year::Tfrm_income_year(const TIncomeKindDesc& kind, TIncomeYearPresenter* presenter, QWidget* parent)
    : Tfrm_income_other(kind, presenter, parent), year_(*presenter)
{
    // ReadOnly belongs to a whole column, not to a cell, so the locks must be set anew for each
    // row that gets the focus.
    connect(TLMain, &TTreeListGrid::focusedRowChanged, this, [this](int row) { Guarded([this, row] { LockCells(row); }); });
}

void Tfrm_income_year::LockCells(int row)
{
    // Without a valid row the columns keep the state of the row before.
    if (row < 0 || row >= Presenter->Rows.size()) return;
    const bool complete = YearPresenter().WholeYearFlag(row) == 1;
    TTreeListModel* m = TLMain->Model();
    // The kind's columns and the grid's are paired by index, so the loop stops at the shorter of
    // the two.
    for (int c = 0; c < Kind.columns.size() && c < m->ColumnCount(); ++c) {
        const TKindColumn& col = Kind.columns[c];
        if (col.edit != TColumnEdit::Amount) continue;
        // Flag 1 locks the amount columns except JMSE. Flags 0 and -1 open them all, which also
        // undoes the locks a complete row left behind.
        m->ColumnRef(c).ReadOnly = complete && col.field != QLatin1String("JMSE");
    }
}

// The dialog keeps a reference to year_, so the page's presenter must outlive it.
std::unique_ptr<Tfrm_income_edit> Tfrm_income_year::CreateEdit(bool add, bool editable)
{
    return std::make_unique<Tfrm_income_year_edit>(*this, year_, add, editable);
}

// ---- Dialog ----------------------------------------------------------------------------------------

Tfrm_income_year_edit::Tfrm_income_year_edit(Tfrm_income_list& page, TIncomeYearPresenter& year, bool add,
                                             bool editable, QWidget* parent)
    : Tfrm_income_other_edit(page, add, editable, parent), YearPage(year)
{
}

// The period always follows the pay month: whatever the base read for QSRQ and ZZRQ is
// overwritten, and BZSSD is set to 0.
TIncomeRow Tfrm_income_year_edit::GetRow() const
{
    TIncomeRow row = Tfrm_income_other_edit::GetRow();
    row.SetValue(QStringLiteral("QSRQ"), TIncomeYearProcess::YearFirstDay(Process.PayMonth));
    row.SetValue(QStringLiteral("ZZRQ"), TIncomeYearProcess::YearLastDay(Process.PayMonth));
    row.SetValue(QStringLiteral("BZSSD"), 0);
    return row;
}

void Tfrm_income_year_edit::ShowRow(const TIncomeRow& row)
{
    Tfrm_income_other_edit::ShowRow(row);
    // This follows the base call so that the flag of the row now shown has the last word on the
    // fields.
    ApplyWholeYearFlag(TIncomeYearPresenter::FlagOf(row));
}

void Tfrm_income_year_edit::ApplyWholeYearFlag(int flag)
{
    // Flag -1 leaves the nine fields as they are. In a dialog that is not editable both 0 and 1
    // disable them.
    if (flag == 0 || flag == 1)
        for (const char* f : kYearAmounts)
            if (TTozzelEdit* e = Edits.value(QLatin1String(f))) e->setEnabled(Editable && flag == 0);
    if (TTozzelEdit* e = Edits.value(QStringLiteral("JMSE"))) e->setEnabled(Editable);
}

void Tfrm_income_year_edit::applyEditability()
{
    // A declared month's row is shown, never changed.
    Tfrm_income_other_edit::applyEditability();
    // Applied after the base, whose enabling would otherwise decide over the amounts of a complete
    // year.
    ApplyWholeYearFlag(TIncomeYearPresenter::FlagOf(row_));
}

TIncomeRow Tfrm_income_year_edit::gridRow(int i) const
{
    auto& page = YearPage;
    // The returned flag is not needed here; the call stands before the row is copied below.
    page.WholeYearFlag(i);
    // Moving the grid's focus also runs LockCells through the page's signal. Without an open page
    // this step is skipped.
    if (Tfrm_income_list* p = IncomePage(Kind.kindNo)) p->TLMain->SetFocusedRow(i);
    return page.Rows[i];
}

double Tfrm_income_year_edit::YearStandard(bool resident) const
{
    // Without the parameter table the deduction is 0.
    const TBMZDZHCS* p = Page.Business().Params.get();
    if (!p) return 0;
    // A year whose standard changed counts each month with its own.
    const QDate first = DateToQt(TIncomeYearProcess::YearFirstDay(Process.PayMonth));
    double sum = 0;
    // Eight months at 2000 and four at 3500 give 16000 + 14000 = 30000. The sum is rounded once,
    // at the end.
    for (int m = 0; m < 12; ++m) {
        const QString ym = first.addMonths(m).toString(QStringLiteral("yyyyMM"));
        sum += resident ? p->GetYZSFYKCS(ym) : p->GetWZSFYKCS(ym);
    }
    return RoundByKind(2, sum);
}

bool Tfrm_income_year_edit::refuseExisting(const TIncomeRow& row)
{
    QString month;
    // FindYearWage also fills the month that the message names; false lets the save go on.
    if (!YearPage.Year().FindYearWage(row, month)) return false;
    InfoMsgBox(GetErrMsgByCode(6308014, YMToChnText(month)));
    return true;
}

void Tfrm_income_year_edit::fillTaxpayerRow()
{
    auto& year = YearPage.Year();
    // What was typed is read before the look-up, because ShowRow at the end overwrites the
    // controls.
    const TIncomeRow typed = GetRow();
    TIncomeRow row = identityRow(&hasDeclared_);
    Changed = false;
    // With neither a work number nor an ID number the controls stay as they are, and so do the
    // remembered ID type and number.
    if (row.Value(QStringLiteral("GH")).toString().trimmed().isEmpty() && row.IdNumber().trimmed().isEmpty()) return;
    // When the same person is looked up again, the kind's kept fields take back what was typed.
    if (samePersonAgain(row))
        for (const QString& f : Kind.editFields.kept.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            row.SetValue(f, typed.Value(f));
    QString kind;
    if (Process.CheckTaxpayer(row, kind) && !Process.SelfCheck()) {
        // There are three outcomes: Taken computes the row from the months' sums, Failed reports
        // and falls back to the yearly standard, and any other takes the standard silently.
        const TYearWageSums sums = year.LoadYearWageSums(row);
        if (sums == TYearWageSums::Failed)
            // the standard deduction below is the whole year's, not what the months hold
            InfoMsgBox(QStringLiteral("无法读取该纳税人本年度的工资薪金数据！") + DBLastError());
        if (sums != TYearWageSums::Taken) {
            row.SetValue(QStringLiteral("FYKCBZ"), YearStandard(kind == QLatin1String("0")));
        } else {
            QString message;
            bool ok = false;
            Process.CalcRow(row, 0, message, ok);
            // Set before ShowRow, which reads the flag from the row to open or lock the amounts.
            TIncomeYearPresenter::SetFlag(row, year.HasTaxpayerFullWageYear(row) ? 1 : 0);
        }
    }
    ShowRow(row);
    lastZZLX_ = row.IdType();
    lastZZHM_ = row.IdNumber();
}
