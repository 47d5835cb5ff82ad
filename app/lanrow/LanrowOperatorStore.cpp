/*
 * Runs the SQL behind the sign-in on yhb and qxfwb. The functions keep two answers apart: the
 * return value says whether the statements ran, `found` whether a row was there. Operator reads go
 * through lookUp, which leaves the query on the row so that the caller can take the fields; the
 * password write adds a transaction around its look-up and its change.
 */
#include "LanrowOperatorStore.h"

#include "Dorneth.h"

namespace Lanrow {

namespace {

// The operator's row by the statement `sql` (bound :yhm); found false when it has none.
bool lookUp(const QString& sql, const QString& code, TADOQuery& q, bool& found, QString& err)
{
    // Cleared first, so a failed statement does not leave the caller's old value standing.
    found = false;
    if (!ExecADOQuery(sql, q, true, TDBParams{{QStringLiteral("yhm"), code}}, &err))
        return false;
    found = !q.Eof();
    return true;
}

}  // namespace

bool ReadOperatorPassword(const QString& code, bool& found, QString& hash, QString& err)
{
    TADOQuery q;
    if (!lookUp(QStringLiteral("SELECT mm FROM yhb WHERE yhm = :yhm"), code, q, found, err))
        return false;
    // Without a row `hash` keeps what the caller passed in, so `found` has to be tested first.
    if (found)
        hash = q.FieldByName(QStringLiteral("mm")).AsString();
    return true;
}

bool WriteOperatorPassword(const QString& code, const QString& hash, const QString& name, QString& err)
{
    // The look-up and the write share one transaction, because the first decides between UPDATE
    // and INSERT.
    TDBTransaction tran;
    if (!tran.Started()) {
        err = DBLastError();
        return false;
    }
    TADOQuery q;
    bool exists = false;
    if (!lookUp(QStringLiteral("SELECT yhm FROM yhb WHERE yhm = :yhm"), code, q, exists, err))
        return false;
    TADOQuery w;
    // Both statements set zt to 0, the state VerifyOperator requires. An existing row keeps its
    // name.
    const QString sql = exists ? QStringLiteral("UPDATE yhb SET mm = :mm, zt = 0 WHERE yhm = :yhm")
                               : QStringLiteral("INSERT INTO yhb (yhm, mm, sjxm, zt) VALUES (:yhm, :mm, :sjxm, 0)");
    TDBParams params{{QStringLiteral("yhm"), code}, {QStringLiteral("mm"), hash}};
    // :sjxm occurs only in the INSERT, so it is bound only there.
    if (!exists)
        params.append({QStringLiteral("sjxm"), name});
    if (!ExecADOQuery(sql, w, false, params, &err))
        return false;
    if (!tran.Commit()) {
        err = DBLastError();
        return false;
    }
    return true;
}

bool ReadOperatorRecord(const QString& code, bool& found, TOperatorRecord& row, QString& err)
{
    TADOQuery q;
    if (!lookUp(QStringLiteral("SELECT yhm, mm, sjxm, zt FROM yhb WHERE yhm = :yhm"), code, q, found, err))
        return false;
    if (!found)
        return true;
    row.Code = q.FieldByName(QStringLiteral("yhm")).AsString();
    row.PasswordHash = q.FieldByName(QStringLiteral("mm")).AsString();
    row.Name = q.FieldByName(QStringLiteral("sjxm")).AsString();
    row.State = q.FieldByName(QStringLiteral("zt")).AsInteger();
    return true;
}

bool HasAgentRight(const QString& code, const QString& agent, bool& found, QString& err)
{
    found = false;
    TADOQuery q;
    // For an empty agent one row is enough to prove that some right exists, hence LIMIT 1.
    const QString sql = agent.isEmpty()
        ? QStringLiteral("SELECT kjywrbm FROM qxfwb WHERE yhm = :yhm LIMIT 1")
        : QStringLiteral("SELECT kjywrbm FROM qxfwb WHERE yhm = :yhm AND kjywrbm = :agent");
    TDBParams params{{QStringLiteral("yhm"), code}};
    if (!agent.isEmpty())
        params.append({QStringLiteral("agent"), agent});
    if (!ExecADOQuery(sql, q, true, params, &err))
        return false;
    found = !q.Eof();
    return true;
}

}  // namespace Lanrow
