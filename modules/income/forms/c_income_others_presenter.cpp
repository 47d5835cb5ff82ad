// The pages of the kinds entered for the pay month alone (0106 to 0111): their messages and
// what their presenter adds to the family's.
#include "c_income_others_presenter.h"

#include "IncomeHelpers.h"
#include "Palvere.h"
#include "c_consterror.h"
#include "f_BusinFunc.h"

namespace {

std::unique_ptr<TIncomePresenter> makeOnce(const TIncomeKindDesc& kind)
{
    return std::make_unique<TIncomeOncePresenter>(kind);
}

const bool registered = RegisterIncomePresenter(kindNTBC, makeOnce) &&
                        RegisterIncomePresenter(kindJCHTBC, makeOnce) &&
                        RegisterIncomePresenter(kindGPQQXQ, makeOnce) &&
                        RegisterIncomePresenter(kindQYNJ, makeOnce) && RegisterIncomePresenter(kindTQTX, makeOnce);

}  // namespace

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
