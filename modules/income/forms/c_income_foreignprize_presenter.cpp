// The several-months bonus page without its widgets.
#include "c_income_foreignprize_presenter.h"

#include "IncomeHelpers.h"
#include "Palvere.h"
#include "c_consterror.h"
#include "c_income_foreign.h"
#include "f_BusinFunc.h"

namespace {
const QString kHalfDays = QStringLiteral("当月境内工作天数必须为0.5的倍数！请检查！");
const QString kTooManyDays = QStringLiteral("当月境内工作天数不能大于当月天数！请检查！");
}  // namespace

// The upper limit is tested first, so a count that breaks both rules gets the message about too
// many days. For a period of 31 days, 31.5 is too many, 10.3 is no half-day count and 10.5 passes.
bool TIncomeForeignPrizePresenter::CheckDays(const TIncomeRow& row, double days, QString& message)
{
    if (days > PeriodDays(row)) {
        message = kTooManyDays;
        return false;
    }
    if (!IsHalfDayCount(days, PeriodDays(row))) {
        message = kHalfDays;
        return false;
    }
    return true;
}

TIncomeForeignPrizePresenter::TIncomeForeignPrizePresenter(const TIncomeKindDesc& kind) : TIncomePresenter(kind) {}

QString TIncomeForeignPrizePresenter::CountryName(const QString& code) const
{
    if (!Process || !Business().Countries) return code;
    const QString n = Business().Countries->GetMC(code.trimmed());
    return n.isEmpty() ? code : n;
}

// Uses the family's opening for kinds without other periods, so the period list holds the pay
// month alone.
TIncomeMonthState TIncomeForeignPrizePresenter::OpenMonth()
{
    return openOwnMonth();
}

QString TIncomeForeignPrizePresenter::BuildSearchCondition(const TIncomeSearch& s, TDBParams& params) const
{
    return SearchConditionOfCountry(s, Country, params);
}

// The days are checked before the family's method, which would write the value into the row and
// mark it unsaved. Bad indexes and closed months skip the check, since that method refuses them
// itself.
bool TIncomeForeignPrizePresenter::CellEdited(int row, int column, const QVariant& value)
{
    if (row >= 0 && row < Rows.size() && column >= 0 && column < Kind.columns.size() &&
        Kind.columns[column].field == QLatin1String("JNTS") && Editable()) {
        QString message;
        if (!CheckDays(Rows[row], value.toDouble(), message)) {
            InfoMsgBox(message);
            return false;
        }
    }
    return TIncomePresenter::CellEdited(row, column, value);
}
