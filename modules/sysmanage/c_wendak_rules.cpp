#include "c_wendak_rules.h"

#include "f_DateUtils.h"
#include "f_Operator.h"
#include "f_SysUnit.h"

namespace {

QString shownTime(const QString& stored)
{
    TDateTime t = 0;
    return TryIsoToDateTime(stored, t) ? DateTimeToFormatStr(t) : stored;
}

}  // namespace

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
    return tran.Started() &&
           ExecADOQuery(QStringLiteral("DELETE FROM rzb WHERE kjywrbm = :agent AND rzid IN (%1)").arg(places.join(QStringLiteral(", "))),
                        q, false, p) &&
           WriteSysLog(logText) && tran.Commit();
}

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
        params.append({QStringLiteral("name"), QStringLiteral("%") + DBLikeEscape(SQLQuoteToStr(nameLike)) + QStringLiteral("%")});
    }
    sql += QStringLiteral(" ORDER BY sjxm");
    TADOQuery q;
    if (!ExecADOQuery(sql, q, true, params)) return false;
    for (q.First(); !q.Eof(); q.Next())
        operators.append({q.AsString(QStringLiteral("yhm")), StrToSQLQuote(q.AsString(QStringLiteral("sjxm")))});
    return true;
}
