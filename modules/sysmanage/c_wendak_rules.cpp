/*
 * Runs parameterised SQL on the tables pzb, rzb, yhb, qxfwb, kjywrxxb and jkzhxx and hands rows
 * back through reference arguments. The read functions report through their result whether the
 * query ran, so an empty table is still a success; OperatorInUse is the exception and returns the
 * answer itself. The Store functions look for an existing row first, then insert or update, and
 * return a TStoreFailure naming the step that failed. Table qxfwb links operators to agents, while
 * kAdminOperator gets its access without a row there. No state is kept between calls, and only
 * DeleteLogRows opens a transaction.
 */
#include "c_wendak_rules.h"

#include "f_DateUtils.h"
#include "f_Hxxx.h"
#include "f_Operator.h"
#include "f_SysUnit.h"

#include <cmath>

namespace {

// Text that does not parse as an ISO time is passed through unchanged, so an odd stored value
// still shows up instead of becoming a zero date.
QString shownTime(const QString& stored)
{
    TDateTime t = 0;
    return TryIsoToDateTime(stored, t) ? DateTimeToFormatStr(t) : stored;
}

// A call without out is a write: the local query serves it and the flag for returned rows is
// false. A SELECT must pass out, because its rows are read from that query afterwards.
bool exec(const QString& sql, const TDBParams& p, TADOQuery* out = nullptr)
{
    TADOQuery q;
    return ExecADOQuery(sql, out ? *out : q, out != nullptr, p);
}

}  // namespace

// There are three outcomes: false for a failed query, true with found false when the agent has no
// row of this type, and true with found set. Only the last one fills row. Sorting uses the stored
// gxsj, before shownTime reformats it.
bool NewestConfigRow(const QString& agent, const QString& id, bool& found, TConfigListRow& row)
{
    TADOQuery q;
    found = false;
    if (!ExecADOQuery(QStringLiteral("SELECT lxsm, gxsj FROM pzb WHERE kjywrbm = :a AND lxid = :t ORDER BY gxsj DESC LIMIT 1"),
                      q, true, TDBParams{{QStringLiteral("a"), agent}, {QStringLiteral("t"), id}}))
        return false;
    if (q.IsEmpty()) return true;
    found = true;
    row = {id, q.AsString(QStringLiteral("lxsm")), shownTime(q.AsString(QStringLiteral("gxsj")))};
    return true;
}

// An empty except lists every type of the agent, otherwise that one type is left out. GROUP BY
// reduces several stored versions of a type to one id. The list is cleared first, so it stays
// empty on failure.
bool ConfigTypeIds(const QString& agent, QStringList& ids, const QString& except)
{
    ids.clear();
    TADOQuery q;
    const bool ok = except.isEmpty()
        ? ExecADOQuery(QStringLiteral("SELECT lxid FROM pzb WHERE kjywrbm = :a GROUP BY lxid ORDER BY lxid"), q, true,
                       TDBParams{{QStringLiteral("a"), agent}})
        : ExecADOQuery(QStringLiteral("SELECT lxid FROM pzb WHERE kjywrbm = :a AND lxid <> :t GROUP BY lxid ORDER BY lxid"), q,
                       true, TDBParams{{QStringLiteral("a"), agent}, {QStringLiteral("t"), except}});
    if (!ok) return false;
    for (q.First(); !q.Eof(); q.Next()) ids << q.AsString(QStringLiteral("lxid"));
    return true;
}

// The administrator is named separately in the WHERE clause because it must appear even without a
// qxfwb row for this agent. Using IN rather than a join keeps each yhb row single even if both
// conditions hold.
bool LogOperators(const QString& agent, QList<TCodeName>& operators)
{
    operators.clear();
    TADOQuery q;
    if (!ExecADOQuery(QStringLiteral("SELECT yhm, sjxm FROM yhb WHERE yhm = :admin OR yhm IN "
                                     "(SELECT yhm FROM qxfwb WHERE kjywrbm = :agent)"),
                      q, true, TDBParams{{QStringLiteral("admin"), kAdminOperator}, {QStringLiteral("agent"), agent}}))
        return false;
    for (q.First(); !q.Eof(); q.Next())
        operators.append({q.AsString(QStringLiteral("yhm")), q.AsString(QStringLiteral("sjxm"))});
    return true;
}

// condition is inserted into the statement as SQL text, so it must be non-empty, and its values
// belong in params under matching placeholder names. It follows an AND without brackets, so a
// condition containing OR must bring its own to stay within the agent. The name agent is reserved
// for the parameter added here. Rows with equal czsj are ordered by rzid.
bool ReadLogRows(const QString& agent, const QString& condition, const TDBParams& params, QList<TLogRow>& rows)
{
    rows.clear();
    TDBParams p = params;
    p.append({QStringLiteral("agent"), agent});
    TADOQuery q;
    if (!ExecADOQuery(QStringLiteral("SELECT rzid, yhm, czsj, cznr FROM rzb WHERE kjywrbm = :agent AND ") + condition +
                          QStringLiteral(" ORDER BY czsj, rzid"),
                      q, true, p))
        return false;
    for (q.First(); !q.Eof(); q.Next())
        rows.append({q.FieldByName(QStringLiteral("rzid")).AsLargeInt(), shownTime(q.AsString(QStringLiteral("czsj"))),
                     q.AsString(QStringLiteral("yhm")), q.AsString(QStringLiteral("cznr"))});
    return true;
}

// Each id gets its own numbered placeholder: ids 7 and 9 give "IN (:id0, :id1)" with id0 = 7 and
// id1 = 9. The agent condition stays in force, so an id belonging to another agent deletes
// nothing.
bool DeleteLogRows(const QString& agent, const QList<qint64>& ids, const QString& logText)
{
    QStringList places;
    TDBParams p{{QStringLiteral("agent"), agent}};
    for (int i = 0; i < ids.size(); ++i) {
        places << QStringLiteral(":id%1").arg(i);
        p.append({QStringLiteral("id%1").arg(i), ids[i]});
    }
    TDBTransaction tran;
    TADOQuery q;
    // The order of this chain matters: Commit is reached only when the transaction started, the
    // delete ran and the log entry was written. Any earlier failure returns false without
    // committing.
    return tran.Started() &&
           ExecADOQuery(QStringLiteral("DELETE FROM rzb WHERE kjywrbm = :agent AND rzid IN (%1)").arg(places.join(QStringLiteral(", "))),
                        q, false, p) &&
           WriteSysLog(logText) && tran.Commit();
}

// The administrator gets every agent in kjywrxxb; other operators get those linked in qxfwb that
// also exist in kjywrxxb. The id is trimmed first so that surrounding spaces cannot change which
// branch is taken.
bool GrantableAgents(const QString& operatorId, QList<TCodeName>& agents)
{
    agents.clear();
    const QString who = operatorId.trimmed();
    TADOQuery q;
    const bool ok = who != kAdminOperator
        ? ExecADOQuery(QStringLiteral("SELECT a.kjywrbm AS kjywrbm, b.kjywrmc AS kjywrmc FROM qxfwb a, kjywrxxb b "
                                      "WHERE a.kjywrbm = b.kjywrbm AND a.yhm = :yhm"),
                       q, true, TDBParams{{QStringLiteral("yhm"), who}})
        : ExecADOQuery(QStringLiteral("SELECT kjywrbm, kjywrmc FROM kjywrxxb"), q, true, TDBParams{});
    if (!ok) return false;
    for (q.First(); !q.Eof(); q.Next())
        agents.append({q.AsString(QStringLiteral("kjywrbm")), q.AsString(QStringLiteral("kjywrmc"))});
    return true;
}

// Leaves out the administrator and rows whose zt is 999. Without search, codeLike and nameLike are
// ignored; with it, both must match as substrings, so code "a1" becomes the pattern "%a1%" and an
// empty field puts no limit on its text.
bool ListOperators(const QString& codeLike, const QString& nameLike, bool search,
                   QList<TCodeName>& operators)
{
    operators.clear();
    QString sql = QStringLiteral("SELECT yhm, sjxm FROM yhb WHERE yhm <> :admin AND zt <> 999");
    TDBParams params{{QStringLiteral("admin"), kAdminOperator}};
    if (search) {
        // The name is matched against its stored form.
        sql += QStringLiteral(" AND yhm LIKE :code ESCAPE '\\' AND sjxm LIKE :name ESCAPE '\\'");
        params.append({QStringLiteral("code"), QStringLiteral("%") + DBLikeEscape(codeLike) + QStringLiteral("%")});
        // Conversion to the stored form comes before escaping, so the escapes are added to the
        // text actually compared. The surrounding percent signs are added last and remain
        // wildcards. Results go through StrToSQLQuote on the way out.
        params.append({QStringLiteral("name"), QStringLiteral("%") + DBLikeEscape(SQLQuoteToStr(nameLike)) + QStringLiteral("%")});
    }
    sql += QStringLiteral(" ORDER BY sjxm");
    TADOQuery q;
    if (!ExecADOQuery(sql, q, true, params)) return false;
    for (q.First(); !q.Eof(); q.Next())
        operators.append({q.AsString(QStringLiteral("yhm")), StrToSQLQuote(q.AsString(QStringLiteral("sjxm")))});
    return true;
}

// Only a zt of 0 counts as in use. A blank code, an unknown operator and a failed query all give
// false, so callers cannot tell them apart.
bool OperatorInUse(const QString& code)
{
    if (code.trimmed().isEmpty()) return false;
    TADOQuery q;
    if (!ExecADOQuery(QStringLiteral("SELECT zt FROM yhb WHERE yhm = :yhm"), q, true,
                      TDBParams{{QStringLiteral("yhm"), code.trimmed()}}))
        return false;
    return !q.Eof() && q.FieldByName(QStringLiteral("zt")).AsInteger() == 0;
}

// With all set, code is ignored and every agent is listed. Both statements select a single column,
// which is why Fields(0) serves either. Codes are appended to whatever the list already holds.
bool ReadOperatorAgentCodes(const QString& code, bool all, QStringList& codes)
{
    TADOQuery q;
    const bool read = all ? ExecADOQuery(QStringLiteral("SELECT kjywrbm FROM kjywrxxb ORDER BY kjywrbm"), q, true, TDBParams{})
                          : ExecADOQuery(QStringLiteral("SELECT kjywrbm FROM qxfwb WHERE yhm = :yhm ORDER BY kjywrbm"), q, true,
                                         TDBParams{{QStringLiteral("yhm"), code}});
    if (read)
        for (q.First(); !q.Eof(); q.Next()) codes << q.Fields(0).AsString();
    return read;
}

// A missing operator is a success with found false, and row is then left as the caller passed it.
bool ReadOperatorRow(const QString& code, bool& found, TOperatorRow& row)
{
    found = false;
    TADOQuery q;
    if (!ExecADOQuery(QStringLiteral("SELECT yhm, mm, sjxm, zt FROM yhb WHERE yhm = :yhm"), q, true,
                      TDBParams{{QStringLiteral("yhm"), code}}))
        return false;
    found = !q.Eof();
    if (!found) return true;
    row.Code = q.FieldByName(QStringLiteral("yhm")).AsString();
    row.Name = q.FieldByName(QStringLiteral("sjxm")).AsString();
    row.State = q.FieldByName(QStringLiteral("zt")).AsInteger();
    row.PasswordHash = q.FieldByName(QStringLiteral("mm")).AsString();
    return true;
}

// Appends to rights without clearing it, so pass an empty list to get exactly the stored links.
bool ReadOperatorRights(const QString& code, QStringList& rights)
{
    TADOQuery r;
    if (!ExecADOQuery(QStringLiteral("SELECT kjywrbm FROM qxfwb WHERE yhm = :yhm"), r, true,
                      TDBParams{{QStringLiteral("yhm"), code}}))
        return false;
    for (r.First(); !r.Eof(); r.Next()) rights << r.FieldByName(QStringLiteral("kjywrbm")).AsString();
    return true;
}

// The caller chooses between insert and update, for which found from ReadOperatorRow gives the
// answer. An update uses row.Code as the key and cannot rename an operator. PasswordHash is stored
// as given, with no hashing here.
bool WriteOperatorRow(bool insert, const TOperatorRow& row)
{
    TADOQuery q;
    const TDBParams params{{QStringLiteral("yhm"), row.Code},
                           {QStringLiteral("mm"), row.PasswordHash},
                           {QStringLiteral("sjxm"), row.Name},
                           {QStringLiteral("zt"), row.State}};
    const QString sql = insert ? QStringLiteral("INSERT INTO yhb (yhm, mm, sjxm, zt) VALUES (:yhm, :mm, :sjxm, :zt)")
                               : QStringLiteral("UPDATE yhb SET mm = :mm, sjxm = :sjxm, zt = :zt WHERE yhm = :yhm");
    return ExecADOQuery(sql, q, false, params);
}

// Replaces the whole set: old links are deleted before the new ones go in, so an empty list
// removes all of them. A failing insert stops the loop with the deletion already executed; a
// caller needing all or nothing must hold a transaction around the call.
bool WriteOperatorRights(const QString& code, const QStringList& rights)
{
    TADOQuery q;
    if (!ExecADOQuery(QStringLiteral("DELETE FROM qxfwb WHERE yhm = :yhm"), q, false,
                      TDBParams{{QStringLiteral("yhm"), code}}))
        return false;
    for (const QString& agent : rights) {
        if (!ExecADOQuery(QStringLiteral("INSERT INTO qxfwb (kjywrbm, yhm) VALUES (:a, :yhm)"), q, false,
                          TDBParams{{QStringLiteral("a"), agent}, {QStringLiteral("yhm"), code}}))
            return false;
    }
    return true;
}

// Existence is checked by agentCode alone, and that code decides the row written, not any code
// inside e.
TStoreFailure StoreAgentRow(const QString& agentCode, const TEnInfo& e)
{
    TADOQuery q;
    if (!exec(QStringLiteral("SELECT 1 FROM kjywrxxb WHERE kjywrbm = :a"), {{QStringLiteral("a"), agentCode}}, &q))
        return TStoreFailure::Lookup;
    // One parameter list serves both statements, so a new column needs its placeholder in each.
    // GSGBZE is rounded to two decimals: 1234.567 becomes 123456.7, rounds to 123457 and is stored
    // as 1234.57.
    const TDBParams p{{QStringLiteral("a"), agentCode}, {QStringLiteral("mc"), e.KJYWRMC},
                      {QStringLiteral("nsrsbh"), e.NSRSBH},       {QStringLiteral("zgswjg"), e.ZGSWJG},
                      {QStringLiteral("yzbm"), e.YZBM},           {QStringLiteral("dz"), e.DZ},
                      {QStringLiteral("dh"), e.DH},               {QStringLiteral("dzxx"), e.DZXX},
                      {QStringLiteral("cwfzr"), e.CWFZR},         {QStringLiteral("frdb"), e.FRDB},
                      {QStringLiteral("hy"), e.HY},               {QStringLiteral("djzclx"), e.DJZCLX},
                      {QStringLiteral("gsgbze"), std::round(e.GSGBZE * 100) / 100},
                      {QStringLiteral("zgswjgmc"), e.ZGSWJGMC},   {QStringLiteral("sfss"), e.SFSS}};
    if (q.IsEmpty()) {
        if (!exec(QStringLiteral("INSERT INTO kjywrxxb (kjywrbm, kjywrmc, nsrsbh, zgswjg, yzbm, dz, dh, dzxx, cwfzr, frdb, "
                                 "hy, djzclx, gsgbze, zgswjgmc, sfss) VALUES (:a, :mc, :nsrsbh, :zgswjg, :yzbm, :dz, :dh, "
                                 ":dzxx, :cwfzr, :frdb, :hy, :djzclx, :gsgbze, :zgswjgmc, :sfss)"),
                  p))
            return TStoreFailure::Insert;
    } else if (!exec(QStringLiteral("UPDATE kjywrxxb SET kjywrmc = :mc, nsrsbh = :nsrsbh, zgswjg = :zgswjg, yzbm = :yzbm, "
                                    "dz = :dz, dh = :dh, dzxx = :dzxx, cwfzr = :cwfzr, frdb = :frdb, hy = :hy, "
                                    "djzclx = :djzclx, gsgbze = :gsgbze, zgswjgmc = :zgswjgmc, sfss = :sfss "
                                    "WHERE kjywrbm = :a"),
                     p)) {
        return TStoreFailure::Update;
    }
    return TStoreFailure::None;
}

// Agent, method, account and bank together identify a row, so changing any of them stores a
// further account instead of editing the old one. Names, default mark and state are what an update
// changes. Default marks on other accounts are not touched.
TStoreFailure StorePaymentAccount(const TPaymentAccount& a)
{
    const TDBParams key{{QStringLiteral("a"), a.Agent},
                        {QStringLiteral("fs"), a.MethodCode},
                        {QStringLiteral("zh"), a.AccountCode},
                        {QStringLiteral("yh"), a.BankCode}};
    TADOQuery q;
    if (!exec(QStringLiteral("SELECT 1 FROM jkzhxx WHERE kjywrbm = :a AND jkfsdm = :fs AND zhdm = :zh AND yhzldm = :yh"), key,
              &q))
        return TStoreFailure::Lookup;
    TDBParams p = key;
    p << TDBParam{QStringLiteral("fsmc"), a.MethodName} << TDBParam{QStringLiteral("yhmc"), a.BankName}
      << TDBParam{QStringLiteral("zhmc"), a.AccountName} << TDBParam{QStringLiteral("mr"), a.IsDefault}
      << TDBParam{QStringLiteral("zt"), a.State};
    if (q.IsEmpty()) {
        if (!exec(QStringLiteral("INSERT INTO jkzhxx (KJYWRBM, JKFSDM, JKFSMC, YHZLDM, YHMC, ZHDM, ZHMC, SFMRZH, ZTBZ) "
                                 "VALUES (:a, :fs, :fsmc, :yh, :yhmc, :zh, :zhmc, :mr, :zt)"),
                  p))
            return TStoreFailure::Insert;
    } else if (!exec(QStringLiteral("UPDATE jkzhxx SET YHMC = :yhmc, JKFSMC = :fsmc, ZHMC = :zhmc, SFMRZH = :mr, "
                                    "ZTBZ = :zt WHERE kjywrbm = :a AND jkfsdm = :fs AND yhzldm = :yh AND zhdm = :zh"),
                     p)) {
        return TStoreFailure::Update;
    }
    return TStoreFailure::None;
}

// Saves a version by checksum first, then by time. Suppose checksum A is stored at 10:00. Sending
// A again at 11:00 only moves its time to 11:00. Sending B at 11:00 finds no checksum match but a
// row with that time, and overwrites it. Sending C at 12:00 matches neither and inserts a row.
TStoreFailure StoreConfigDocument(const QString& agentCode, const QString& typeId, const QString& description,
                                  const QString& md5, const QString& time, const std::function<QByteArray()>& content)
{
    const TDBParams key{{QStringLiteral("t"), typeId}, {QStringLiteral("a"), agentCode}, {QStringLiteral("m"), md5}};
    TADOQuery q;
    // COALESCE lets a row with a NULL md5bm match an empty md5; a plain comparison with NULL would
    // never be true.
    if (!exec(QStringLiteral("SELECT 1 FROM pzb WHERE lxid = :t AND kjywrbm = :a AND COALESCE(md5bm, '') = :m"), key, &q))
        return TStoreFailure::Lookup;
    TDBParams p = key;
    p.append({QStringLiteral("g"), time});
    if (!q.IsEmpty()) {
        if (!exec(QStringLiteral("UPDATE pzb SET gxsj = :g WHERE lxid = :t AND kjywrbm = :a AND COALESCE(md5bm, '') = :m"), p))
            return TStoreFailure::Touch;
        return TStoreFailure::None;
    }
    TADOQuery same;
    if (!exec(QStringLiteral("SELECT rowid AS rid FROM pzb WHERE lxid = :t AND kjywrbm = :a AND gxsj = :g"),
              {{QStringLiteral("t"), typeId}, {QStringLiteral("a"), agentCode}, {QStringLiteral("g"), time}}, &same))
        return TStoreFailure::Touch;
    // content is called only here, once an unchanged document has been ruled out, so the bytes are
    // not produced for a mere time update. An unset function stores an empty array.
    p << TDBParam{QStringLiteral("sm"), description} << TDBParam{QStringLiteral("x"), content ? content() : QByteArray()};
    if (same.IsEmpty()) {
        if (!exec(QStringLiteral("INSERT INTO pzb (lxid, lxsm, kjywrbm, gxsj, xmlwj, sylx, md5bm) "
                                 "VALUES (:t, :sm, :a, :g, :x, 1, :m)"),
                  p))
            return TStoreFailure::Insert;
        return TStoreFailure::None;
    }
    // The rowid found above limits the update to one row, even if several share this type, agent
    // and time.
    p.append({QStringLiteral("rid"), same.FieldByName(QStringLiteral("rid")).AsLargeInt()});
    if (!exec(QStringLiteral("UPDATE pzb SET lxid = :t, lxsm = :sm, kjywrbm = :a, gxsj = :g, xmlwj = :x, sylx = 1, "
                             "md5bm = :m WHERE rowid = :rid"),
              p))
        return TStoreFailure::Update;
    return TStoreFailure::None;
}
