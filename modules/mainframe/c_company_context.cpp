// The statements of the agent context of the start.
#include "c_company_context.h"

#include "Dorneth.h"
#include "IncomeSQL.h"
#include "c_taxdata_build.h"
#include "f_BusinFunc.h"
#include "f_Hxxx.h"

#include <QDateTime>

namespace Quenda {

namespace {

// The return value tells whether the statement ran, and exists tells what it found. After a
// failure exists keeps its old value, so callers must look at the result first.
bool rowExists(const QString& sql, const TDBParams& p, bool& exists)
{
    TADOQuery q;
    if (!ExecIncomeSQL(sql, q, true, p))
        return false;
    exists = !q.IsEmpty();
    return true;
}

// A failed statement and a real count of zero both give 0; a caller that has to tell them apart
// passes ok.
int countOf(const QString& sql, const TDBParams& p, bool* ok = nullptr)
{
    TADOQuery q;
    const bool ran = ExecIncomeSQL(sql, q, true, p);
    if (ok)
        *ok = ran;
    if (!ran || q.IsEmpty())
        return 0;
    return q.Fields(0).AsInteger();
}

// The host's data of the agent's row, with `month` as its declaration month.
TDBParams agentRowParams(const TEnInfo& info, const QString& month)
{
    // One set of names serves both INSERT and UPDATE, so a new column needs its entry here and its
    // place in both statements. The capital is rounded to two decimals by way of text: 1234.567
    // becomes "1234.57" and then 1234.57.
    return TDBParams{{QStringLiteral("mc"), info.KJYWRMC}, {QStringLiteral("bm"), info.KJYWRBM},
                     {QStringLiteral("sbh"), info.NSRSBH}, {QStringLiteral("jg"), info.ZGSWJG},
                     {QStringLiteral("yb"), info.YZBM}, {QStringLiteral("dz"), info.DZ},
                     {QStringLiteral("dh"), info.DH}, {QStringLiteral("dx"), info.DZXX},
                     {QStringLiteral("cw"), info.CWFZR}, {QStringLiteral("fr"), info.FRDB},
                     {QStringLiteral("lx"), info.DJZCLX}, {QStringLiteral("hy"), info.HY},
                     {QStringLiteral("yf"), month},
                     {QStringLiteral("gb"), QString::number(info.GSGBZE, 'f', 2).toDouble()},
                     {QStringLiteral("ss"), info.SFSS}};
}

}  // namespace

// False means that the query failed. An unknown tax number is a success with an empty code, so
// callers check both.
bool FindAgentCode(const QString& taxNumber, QString& code)
{
    TADOQuery q;
    if (!ExecIncomeSQL(QStringLiteral("SELECT kjywrbm FROM kjywrxxb WHERE nsrsbh = :n"), q, true,
                       TDBParams{{QStringLiteral("n"), taxNumber}}))
        return false;
    code = q.IsEmpty() ? QString() : q.Fields(0).AsString();
    return true;
}

// The answer is in exists, which is valid only when the function returns true.
bool AgentRowExists(const QString& agent, bool& exists)
{
    return rowExists(QStringLiteral("SELECT 1 FROM kjywrxxb WHERE kjywrbm = :a"), TDBParams{{QStringLiteral("a"), agent}},
                     exists);
}

bool InsertAgentRow(const TEnInfo& info, const QString& month, QString& message)
{
    TDBParams p = agentRowParams(info, month);
    // Added here and not in agentRowParams, because only the INSERT has a :jgmc placeholder.
    p.append({QStringLiteral("jgmc"), info.ZGSWJGMC});
    TADOQuery q;
    return ExecIncomeSQL(QStringLiteral("INSERT INTO kjywrxxb (kjywrbm, kjywrmc, nsrsbh, zgswjg, yzbm, dz, dh, dzxx, "
                                        "cwfzr, frdb, djzclx, hy, sbyf, gsgbze, gxbz, sfss, zgswjgmc) VALUES (:bm, :mc, :sbh, "
                                        ":jg, :yb, :dz, :dh, :dx, :cw, :fr, :lx, :hy, :yf, :gb, 1, :ss, :jgmc)"),
                         q, false, p, &message);
}

// The agent code is both the key and one of the assigned columns, bound from the same :bm, so this
// cannot rename an agent. With no matching row the UPDATE changes nothing; AgentRowExists answers
// that question. The office name zgswjgmc is not among the columns written.
bool UpdateAgentRow(const TEnInfo& info, const QString& month, QString& message)
{
    TADOQuery q;
    return ExecIncomeSQL(QStringLiteral("UPDATE kjywrxxb SET kjywrmc = :mc, kjywrbm = :bm, nsrsbh = :sbh, zgswjg = :jg, "
                                        "yzbm = :yb, dz = :dz, dh = :dh, dzxx = :dx, cwfzr = :cw, frdb = :fr, "
                                        "djzclx = :lx, hy = :hy, sbyf = :yf, gsgbze = :gb, gxbz = 1, sfss = :ss "
                                        "WHERE kjywrbm = :bm"),
                         q, false, agentRowParams(info, month), &message);
}

// Goes through countOf without ok, so a query that fails is reported as no declarations.
int SelfCheckDeclarationCount(const QString& agent, const QString& month)
{
    return countOf(QStringLiteral("SELECT count(*) FROM sbzb WHERE kjywrbm = :a AND sbyf = :m AND sblx = 2"),
                   TDBParams{{QStringLiteral("a"), agent}, {QStringLiteral("m"), month}});
}

// The latest declaration is the one with the highest wysbh of the agent and month. Without any,
// max() yields NULL, which equals nothing, so the query returns no row and found becomes false.
// The fields of declaration are then left as the caller had them, and after a failed query found
// is unchanged too.
bool ReadLatestDeclaration(const QString& agent, const QString& month, TLatestDeclaration& declaration, bool& found)
{
    TADOQuery q;
    if (!ExecIncomeSQL(QStringLiteral("SELECT sbbz, sbfk, sblx, wysbh, sbyf FROM sbzb WHERE kjywrbm = :a AND sbyf = :m "
                                      "AND wysbh = (SELECT max(wysbh) FROM sbzb WHERE kjywrbm = :a AND sbyf = :m)"),
                       q, true, TDBParams{{QStringLiteral("a"), agent}, {QStringLiteral("m"), month}}))
        return false;
    found = !q.IsEmpty();
    if (found) {
        declaration.sbbz = q.FieldByName(QStringLiteral("sbbz")).AsInteger();
        declaration.sbfk = q.FieldByName(QStringLiteral("sbfk")).AsInteger();
        declaration.sblx = q.FieldByName(QStringLiteral("sblx")).AsInteger();
        declaration.wysbh = q.FieldByName(QStringLiteral("wysbh")).AsString();
        declaration.sbyf = q.FieldByName(QStringLiteral("sbyf")).AsString();
    }
    return true;
}

// Takes the months from a blxxb row with sfky '1'. Having no such row is a success too.
bool ReadBackEntryMonths(const QString& agent, QString& startMonth, QString& endMonth)
{
    TADOQuery q;
    if (!ExecIncomeSQL(QStringLiteral("SELECT blqsyf, blzzyf FROM blxxb WHERE kjywrbm = :a AND sfky = '1'"), q, true,
                       TDBParams{{QStringLiteral("a"), agent}}))
        return false;
    if (q.IsEmpty()) {
        // Both months are emptied so that values from an earlier agent cannot linger in the
        // caller's variables.
        startMonth.clear();
        endMonth.clear();
    } else {
        startMonth = q.FieldByName(QStringLiteral("blqsyf")).AsString();
        endMonth = q.FieldByName(QStringLiteral("blzzyf")).AsString();
    }
    return true;
}

// Brings the shareholder group's row in line with the host's data in one of three ways: remove it
// when it is not wanted, refresh its address and postcode when it exists, or insert it. The update
// status is set only after a statement or removal has succeeded, so an unchanged row leaves it
// alone.
void SyncShareholderGroup(const TRunState& run, const TEnInfo& info, const QString& rawSfss)
{
    const QString& agent = run.Agent;
    if (agent.isEmpty())
        return;
    const QString zzhm = ShareholderGroupZZHM(agent);
    const TDBParams key{{QStringLiteral("a"), agent}, {QStringLiteral("h"), zzhm}};
    TADOQuery q;
    // The && keeps the result from being examined unless the query ran.
    const bool found = ExecIncomeSQL(QStringLiteral("SELECT zz, yzbm FROM nsrjcxxzb WHERE zzlx = 50 AND zzhm = :h AND "
                                                    "kjywrbm = :a"),
                                     q, true, key) &&
                       !q.IsEmpty();
    QString msg;
    if (!ShareholderGroupWanted(rawSfss)) {
        // Nothing is removed or marked if there was no row to begin with.
        if (found && RemoveUndeclaredShareholderGroup(agent, msg))
            SetSBBUpdateStatus(run, 2, true);
        return;
    }
    if (found) {
        const QString zz = q.FieldByName(QStringLiteral("zz")).AsString().trimmed();
        const QString yzbm = q.FieldByName(QStringLiteral("yzbm")).AsString().trimmed();
        // Both sides are trimmed, so padding from the database or blanks typed by the user do not
        // count as a change: "100000 " equals "100000".
        if (zz == info.DZ.trimmed() && yzbm == info.YZBM.trimmed())
            return;
        TADOQuery u;
        if (ExecIncomeSQL(QStringLiteral("UPDATE nsrjcxxzb SET gxbz = 1, zz = :zz, yzbm = :yb WHERE zzlx = 50 AND "
                                         "zzhm = :h AND kjywrbm = :a"),
                          u, false,
                          TDBParams{{QStringLiteral("zz"), info.DZ}, {QStringLiteral("yb"), info.YZBM},
                                    {QStringLiteral("h"), zzhm}, {QStringLiteral("a"), agent}}))
            SetSBBUpdateStatus(run, 2, true);
        return;
    }
    const QString now = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:sszzz"));
    // In the Oracle case the row needs an id drawn from the sequence. Column and value are
    // inserted at %1 and %2 as a pair; for other databases both become empty text and the
    // statement names no id at all.
    const bool oracle = gdtLocalDBType == 3;
    const QString sql =
        QStringLiteral("INSERT INTO nsrjcxxzb (kjywrbm, zzlx, zzhm, xm, gj, zz, yzbm, sfgd, sfgy, sfyzs, gzdw, drbz, "
                       "scbz, gxbz, nsrzt, sdyf, bdyf, dqyf, cbbz, gxsj%1) VALUES (:a, 50, :h, '上市公司股东组', '156', "
                       ":zz, :yb, 0, 0, 1, '', 1, 0, 1, 0, :sd, '999999', '', 0, :t%2)")
            .arg(oracle ? QStringLiteral(", id") : QString(), oracle ? QStringLiteral(", SEQ_NSRJCXXZB.NEXTVAL") : QString());
    TADOQuery ins;
    if (ExecIncomeSQL(sql, ins, false,
                      TDBParams{{QStringLiteral("a"), agent}, {QStringLiteral("h"), zzhm},
                                {QStringLiteral("zz"), info.DZ}, {QStringLiteral("yb"), info.YZBM},
                                {QStringLiteral("sd"), run.SDYF}, {QStringLiteral("t"), now}}))
        SetSBBUpdateStatus(run, 2, true);
}

// True as soon as one of the tables holds a row of the agent and working month with cbbz 2; the
// tables after it are not queried. A table whose query fails counts as empty.
bool HasSelfCheckRows(const QString& agent, const QString& month)
{
    static const char* const tables[] = {"ZCGZXJMXB", "WJRYXJMXB", "QNYCXSR", "WZSGRSYJJB", "NTBCB",
                                         "TSHYGZXJB", "JCHTBCB",   "GPQQXQSRMXB", "FGZXJB"};
    for (const char* t : tables) {
        // A table name cannot be a bound parameter, so it is put into the text from the fixed list
        // above, while agent and month stay bound.
        if (countOf(QStringLiteral("SELECT count(1) FROM %1 WHERE kjywrbm = :a AND zcyf = :m AND cbbz = 2")
                        .arg(QLatin1String(t)),
                    TDBParams{{QStringLiteral("a"), agent}, {QStringLiteral("m"), month}}) > 0)
            return true;
    }
    return false;
}

}  // namespace Quenda
