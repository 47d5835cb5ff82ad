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

TIncomeForeignPrizePresenter::TIncomeForeignPrizePresenter(const TIncomeKindDesc& kind) : TIncomePresenter(kind)
{
    Codes.saveAsk = 6306001;
    Codes.pageAsk = 6306001;
    Codes.deleteAsk = 6306001;
    Codes.declared = 6306010;
    Codes.importClosed = 6306010;
    Codes.exportEmpty = 6306019;
    Codes.exportTitle = 6306020;
    Codes.fileMissing = 6306014;
    Codes.fileType = 6306015;
    Codes.importTitle = 6306013;
    Codes.importText = 6306016;
    Codes.importErrors = 6306017;
    Codes.importErrorsTitle = 6306018;
}

QString TIncomeForeignPrizePresenter::CountryName(const QString& code) const
{
    if (!Process || !Business().Countries) return code;
    const QString n = Business().Countries->GetMC(code.trimmed());
    return n.isEmpty() ? code : n;
}

TIncomeMonthState TIncomeForeignPrizePresenter::OpenMonth()
{
    return openOwnMonth();
}

QString TIncomeForeignPrizePresenter::BuildSearchCondition(const TIncomeSearch& s, TDBParams& params) const
{
    return SearchConditionOfCountry(s, Country, params);
}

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

QString TIncomeForeignPrizePresenter::deleteOneAsk(const TIncomeRow& r) const
{
    return GetErrMsgByCode(6306004, JoinMsgParams({IdTypeName(r.IdType()), r.IdNumber().trimmed()}));
}

QString TIncomeForeignPrizePresenter::deleteManyAsk(int n) const
{
    return GetErrMsgByCode(6306005, QString::number(n));
}

void TIncomeForeignPrizePresenter::reportDeleted(int selected, int deleted, const TIncomeRow& first) const
{
    if (deleted < selected)
        InfoMsgBox(GetErrMsgByCode(6306008, JoinMsgParams({QString::number(selected), QString::number(deleted)})));
    else if (selected == 1)
        InfoMsgBox(GetErrMsgByCode(6306006, JoinMsgParams({IdTypeName(first.IdType()), first.IdNumber()})));
    else
        InfoMsgBox(GetErrMsgByCode(6306007, QString::number(deleted)));
}

int TIncomeForeignPrizePresenter::DeleteRows(const QList<int>& rows)
{
    bool any = false;
    for (int i : rows) any = any || (i >= 0 && i < Rows.size());
    if (!any) {
        InfoMsgBox(GetErrMsgByCode(6306003));
        return 0;
    }
    return TIncomePresenter::DeleteRows(rows);
}
