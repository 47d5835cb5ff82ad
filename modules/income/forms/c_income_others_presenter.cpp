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

const TOnceKindTexts* OnceKindTexts(int kindNo)
{
    const TIncomeKindDesc* kind = IncomeKindByNo(kindNo);
    return kind && kind->onceTexts.saveAsk ? &kind->onceTexts : nullptr;
}

QString OnceMsg(int code, const QString& literal, const QString& param)
{
    return code ? GetErrMsgByCode(code, param) : literal;
}

TIncomeOncePresenter::TIncomeOncePresenter(const TIncomeKindDesc& kind)
    : TIncomePresenter(kind), Texts(kind.onceTexts)
{
    Codes.saveAsk = Texts.saveAsk;
    Codes.pageAsk = Texts.saveAsk;
    Codes.deleteAsk = Texts.saveAsk;
    Codes.declared = Texts.declared;
    Codes.importClosed = Texts.declared;
    Codes.clearClosed = Texts.declared;
    Codes.deletedSome = Texts.doneSome;
    Codes.deletedMany = Texts.doneMany;
    Codes.exportEmpty = Texts.exportEmpty;
    Codes.exportTitle = Texts.exportTitle;
    Codes.fileMissing = Texts.importMissing;
    Codes.fileType = Texts.importBadExt;
    Codes.importTitle = Texts.importTitle;
    Codes.importText = Texts.importTextName;
    Codes.importErrors = Texts.importErrors;
    Codes.importErrorsTitle = Texts.importErrorsTitle;
}

QString TIncomeOncePresenter::deleteOneAsk(const TIncomeRow& r) const
{
    if (!Texts.askOne) return TIncomePresenter::deleteOneAsk(r);
    return GetErrMsgByCode(Texts.askOne, JoinMsgParams({IdTypeName(r.IdType()), r.IdNumber().trimmed()}));
}

QString TIncomeOncePresenter::deleteManyAsk(int n) const
{
    if (!Texts.askMany) return TIncomePresenter::deleteManyAsk(n);
    return GetErrMsgByCode(Texts.askMany, QString::number(n));
}

void TIncomeOncePresenter::reportDeleted(int selected, int deleted, const TIncomeRow& first) const
{
    if (deleted == selected && selected == 1 && Texts.doneOne) {
        InfoMsgBox(GetErrMsgByCode(Texts.doneOne, JoinMsgParams({IdTypeName(first.IdType()), first.IdNumber().trimmed()})));
        return;
    }
    TIncomePresenter::reportDeleted(selected, deleted, first);
}

int TIncomeOncePresenter::DeleteRows(const QList<int>& rows)
{
    bool any = false;
    for (int i : rows) any = any || (i >= 0 && i < Rows.size());
    if (!any && Texts.noSelection) {
        InfoMsgBox(GetErrMsgByCode(Texts.noSelection));
        return 0;
    }
    return TIncomePresenter::DeleteRows(rows);
}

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
