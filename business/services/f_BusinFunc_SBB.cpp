// Declaration change marks.
#include "f_BusinFunc.h"

#include "Dorneth.h"
#include "Palvere.h"
#include "f_SysUnit.h"

namespace {

enum class MasterState { Missing, Open, Declared, Error };

MasterState masterState(const QString& number, const QString& agent)
{
    TADOQuery q;
    if (!ExecADOQuery(QStringLiteral("SELECT sbbz FROM SBZB WHERE wysbh = :n AND kjywrbm = :a"), q, true,
                      TDBParams{{QStringLiteral("n"), number}, {QStringLiteral("a"), agent}}))
        return MasterState::Error;
    if (q.IsEmpty())
        return MasterState::Missing;
    // Any row of the number that is declared makes the number closed for changes.
    for (q.First(); !q.Eof(); q.Next())
        if (q.FieldByName(QStringLiteral("sbbz")).AsInteger() != 0)
            return MasterState::Declared;
    return MasterState::Open;
}

// Writes the mark of one category of the run's agent; a declaration opened for it is of the
// run's accounting month. False when a statement failed (everything rolled back). `declared`
// tells that the held number was declared meanwhile (nothing written then).
bool writeMark(const TRunState& run, const QString& number, int category, bool flag, bool& declared)
{
    declared = false;
    const QString& agent = run.Agent;
    TDBTransaction tr;
    if (!tr.Started())
        return false;
    const MasterState master = masterState(number, agent);
    if (master == MasterState::Error)
        return false;
    if (master == MasterState::Declared) {
        declared = true;
        return true;
    }
    const TDBParams key{{QStringLiteral("n"), number}, {QStringLiteral("a"), agent}, {QStringLiteral("c"), category}};
    TADOQuery q;
    if (!ExecADOQuery(QStringLiteral("SELECT 1 FROM SBCB WHERE wysbh = :n AND kjywrbm = :a AND lbid = :c"), q, true, key))
        return false;
    const bool hasCategory = !q.IsEmpty();
    if (master == MasterState::Missing
        && !ExecADOQuery(QStringLiteral("INSERT INTO SBZB (kjywrbm, wysbh, sbyf, sbbz, yhm) VALUES (:a, :n, :m, 0, :o)"), q,
                         false,
                         TDBParams{{QStringLiteral("a"), agent},
                                   {QStringLiteral("n"), number},
                                   {QStringLiteral("m"), run.AccountantYM},
                                   {QStringLiteral("o"), gsOperatorID}}))
        return false;
    TDBParams values = key;
    values.append({QStringLiteral("f"), flag ? 1 : 0});
    const QString sql = hasCategory
        ? QStringLiteral("UPDATE SBCB SET gxbz = :f WHERE lbid = :c AND kjywrbm = :a AND wysbh = :n")
        : QStringLiteral("INSERT INTO SBCB (kjywrbm, wysbh, lbid, gxbz) VALUES (:a, :n, :c, :f)");
    if (!ExecADOQuery(sql, q, false, values))
        return false;
    return tr.Commit();
}

}  // namespace

bool SetSBBUpdateStatus(const TRunState& run, int category, bool flag)
{
    TSBBUpdate* rec = gpSBBUpdate;
    if (!rec || rec->WYSBH.trimmed().isEmpty())
        return true;
    bool* held = rec->FlagOf(category);
    if (!held || *held == flag)
        return true;
    bool declared = false;
    if (!writeMark(run, rec->WYSBH.trimmed(), category, flag, declared))
        return false;
    if (declared) {
        // The held number was declared meanwhile: it is never reopened. Pick up the declaration
        // that is open now and mark the change there (with none open, the next build opens one).
        const QString old = rec->WYSBH.trimmed();
        if (!GetSBBUpdateStatus(run))
            return false;
        if (rec->WYSBH.trimmed().isEmpty() || rec->WYSBH.trimmed() == old)
            return true;
        return SetSBBUpdateStatus(run, category, flag);
    }
    *held = flag;
    return true;
}

bool GetSBBUpdateStatus(const TRunState& run)
{
    if (run.Agent.trimmed().isEmpty())
        return true;
    TSBBUpdate* rec = gpSBBUpdate;
    if (!rec)
        return false;
    rec->Clear();
    TADOQuery q;
    if (!ExecADOQuery(QStringLiteral("SELECT ZB.wysbh AS wysbh_zb, lbid, gxbz FROM SBCB CB, SBZB ZB "
                                     "WHERE ZB.kjywrbm = :a AND ZB.sbyf = :m AND ZB.sbbz = 0 "
                                     "AND ZB.kjywrbm = CB.kjywrbm AND ZB.wysbh = CB.wysbh"),
                      q, true,
                      TDBParams{{QStringLiteral("a"), run.Agent}, {QStringLiteral("m"), run.AccountantYM}}))
        return false;
    for (q.First(); !q.Eof(); q.Next()) {
        rec->WYSBH = q.FieldByName(QStringLiteral("wysbh_zb")).AsString();
        if (bool* f = rec->FlagOf(q.FieldByName(QStringLiteral("lbid")).AsInteger()))
            *f = StrToBoolFormat(q.FieldByName(QStringLiteral("gxbz")).AsString());
    }
    return true;
}
