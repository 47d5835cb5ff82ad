// The pages of the kinds entered for the pay month alone (0106 to 0111): their messages and
// what their presenter adds to the family's.
#include "f_income_others.h"

#include "IncomeHelpers.h"
#include "Palvere.h"
#include "c_consterror.h"
#include "f_BusinFunc.h"

namespace {

// saveAsk declared | noSelection askOne askMany doneOne doneMany doneSome | importTitle missing
// badExt textName errors errorsTitle | exportEmpty exportTitle | zeroIncome noId exists | income
// zeroText domicile allTaxpayers checkOnSave
const TOnceKindTexts kTexts[] = {
    {kindTSHYGZXJ, 6308001, 6308011, 6308004, 6308005, 6308006, 6308007, 6308008, 6308009, 6308015, 6308016, 6308017,
     6308018, 6308019, 6308020, 6308021, 6308022, 0, 6308013, 6308014, "", "", 0, false, false},
    {kindNTBC, 6309001, 6309011, 6309004, 6309005, 6309006, 6309007, 6309008, 6309009, 6309015, 6309016, 6309017,
     6309018, 6309019, 6309020, 6309021, 6309022, 6309027, 6309012, 6309014, "BCE", "", 1, false, false},
    {kindJCHTBC, 6310001, 6310011, 6310004, 6310005, 6310006, 6310007, 6310008, 6310009, 6310014, 6310015, 6310016,
     6310017, 6310018, 6310019, 6310020, 6310021, 6310027, 6310012, 6310013, "BCE", "", 0, false, false},
    {kindGPQQXQ, 6313001, 6313008, 6313029, 6313030, 6313031, 6313032, 6313033, 6313034, 6313009, 6313010, 6313011,
     6313012, 6313009, 6313013, 0, 0, 6313005, 6313006, 6313007, "XQSR", "", 0, true, true},
    {kindQYNJ, 6309001, 6309011, 0, 0, 0, 0, 6309008, 6309009, 0, 6309016, 6309017, 6309018, 0, 6309020, 6309021, 0, 0,
     6309012, 0, "QYJFE", "项目[企业缴费额]不能为0，不能保存！", 0, false, false},
    {kindTQTX, 6309001, 6309011, 6317001, 6317002, 6317003, 6317004, 6309008, 6309009, 6317007, 6309016, 6309017,
     6309018, 6317008, 6309020, 6309021, 6317009, 6317010, 6309012, 6317006, "YCXBTSRE", "", 1, false, false},
};

// One factory serves all the kinds registered below, because their differences lie in the kTexts
// row that the presenter looks up by kind number.
std::unique_ptr<TIncomePagePresenter> makeOnce(const TIncomeKindDesc& kind)
{
    return std::make_unique<TIncomeOncePagePresenter>(kind);
}

// The constant exists for its initializer, which registers the kinds when the program or library
// is loaded. The calls are chained with &&, so one that returned false would keep the later kinds
// from being registered.
const bool registered = RegisterIncomePagePresenter(kindNTBC, makeOnce) &&
                        RegisterIncomePagePresenter(kindJCHTBC, makeOnce) &&
                        RegisterIncomePagePresenter(kindGPQQXQ, makeOnce) &&
                        RegisterIncomePagePresenter(kindQYNJ, makeOnce) && RegisterIncomePagePresenter(kindTQTX, makeOnce);

}  // namespace

// Returns a pointer into the static table, valid for the whole run and not to be freed, or null
// for a kind without a row there.
const TOnceKindTexts* OnceKindTexts(int kindNo)
{
    for (const TOnceKindTexts& t : kTexts)
        if (t.kindNo == kindNo) return &t;
    return nullptr;
}

// Code 0 marks a message that has no number in the table; the literal is then used as it stands
// and param is ignored.
QString OnceMsg(int code, const QString& literal, const QString& param)
{
    return code ? GetErrMsgByCode(code, param) : literal;
}

// The kind must have a row in kTexts, since the lookup's result is dereferenced at once. The body
// then overwrites the message codes one by one, so a 0 in the table also replaces whatever code
// the base had set.
TIncomeOncePagePresenter::TIncomeOncePagePresenter(const TIncomeKindDesc& kind)
    : TIncomePagePresenter(kind), Texts(*OnceKindTexts(kind.kindNo))
{
    // One question serves three occasions: saving, changing the page and deleting.
    Codes.saveAsk = Texts.saveAsk;
    Codes.pageAsk = Texts.saveAsk;
    Codes.deleteAsk = Texts.saveAsk;
    // The declared-month message likewise answers a refused import and a refused clearing.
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

// The family's wording is kept for kinds whose table row has 0 for this question, such as
// kindQYNJ.
QString TIncomeOncePagePresenter::deleteOneAsk(const TIncomeRow& r) const
{
    if (!Texts.askOne) return TIncomePagePresenter::deleteOneAsk(r);
    return GetErrMsgByCode(Texts.askOne, JoinMsgParams({IdTypeName(r.IdType()), r.IdNumber().trimmed()}));
}

QString TIncomeOncePagePresenter::deleteManyAsk(int n) const
{
    if (!Texts.askMany) return TIncomePagePresenter::deleteManyAsk(n);
    return GetErrMsgByCode(Texts.askMany, QString::number(n));
}

// Only a single row that was really deleted gets the kind's own message. Partial results and
// several rows go to the family's report, which uses the codes set in the constructor.
void TIncomeOncePagePresenter::reportDeleted(int selected, int deleted, const TIncomeRow& first) const
{
    if (deleted == selected && selected == 1 && Texts.doneOne) {
        InfoMsgBox(GetErrMsgByCode(Texts.doneOne, JoinMsgParams({IdTypeName(first.IdType()), first.IdNumber().trimmed()})));
        return;
    }
    TIncomePagePresenter::reportDeleted(selected, deleted, first);
}

// Indexes outside the grid count as no selection. With {-1}, or an empty list, the kind's message
// is shown and nothing is deleted; a kind without such a message leaves the case to the family's
// method.
int TIncomeOncePagePresenter::DeleteRows(const QList<int>& rows)
{
    bool any = false;
    for (int i : rows) any = any || (i >= 0 && i < Rows.size());
    if (!any && Texts.noSelection) {
        InfoMsgBox(GetErrMsgByCode(Texts.noSelection));
        return 0;
    }
    return TIncomePagePresenter::DeleteRows(rows);
}

// Returns 2 when a new row's person already has one, before anything is written; the text from
// CheckRowExists is not passed on. Changing an existing row skips the check, as it would find the
// row itself.
int TIncomeOncePagePresenter::StoreDialogRow(TIncomeRow& row, bool add, int gridRow, QString* error)
{
    QString message;
    if (add && Process->CheckRowExists(row, message)) return 2;
    return TIncomePagePresenter::StoreDialogRow(row, add, gridRow, error);
}

// Gives the row's index so that the caller can point at it; the first hit ends the search.
int TIncomeOncePagePresenter::RowWithoutRate() const
{
    // The amounts are doubles, so they are compared with tolerances: a rate below 1e-9 counts as
    // 0, and taxable income counts from half a cent. A rate of 0 with income 0.004 passes, with
    // 0.01 it is reported.
    for (int i = 0; i < Rows.size(); ++i)
        if (qAbs(Rows[i].Amount(QStringLiteral("SL"))) < 1e-9 && qAbs(Rows[i].Amount(QStringLiteral("YNSSDE"))) >= 0.005)
            return i;
    return -1;
}
