// The pages of the kinds entered for the pay month alone (0106 to 0111): their messages and
// what their presenter adds to the family's.
#include "c_income_others_presenter.h"

#include "IncomeHelpers.h"
#include "Palvere.h"
#include "c_consterror.h"
#include "f_BusinFunc.h"

QString OnceMsg(int code, const QString& literal, const QString& param)
{
    return code ? GetErrMsgByCode(code, param) : literal;
}

TIncomeOncePresenter::TIncomeOncePresenter(const TIncomeKindDesc& kind) : TIncomePresenter(kind) {}

TStoreResult TIncomeOncePresenter::StoreDialogRow(TIncomeRow& row, bool add, int gridRow, QString* error)
{
    QString message;
    if (add && Process->CheckRowExists(row, message)) return TStoreResult::RowExists;
    return TIncomePresenter::StoreDialogRow(row, add, gridRow, error);
}

int TIncomeOncePresenter::RowWithoutRate() const
{
    for (int i = 0; i < Rows.size(); ++i)
        if (qAbs(Rows[i].Amount(QStringLiteral("SL"))) < 1e-9 && qAbs(Rows[i].Amount(QStringLiteral("YNSSDE"))) >= 0.005)
            return i;
    return -1;
}
