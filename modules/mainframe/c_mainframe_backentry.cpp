/*
 * Works the back-entry period of an agent through the database. SaveBackEntryMonths writes the
 * range row in blxxb and undoes each month's declaration, TInitNsrInfo copies the active taxpayers
 * into the period, and TransferBackEntry turns the audited months into declared ones and deletes
 * the range row. The month lists and figures in between read sbzb and the detail tables. Months
 * are "YYYYMM" texts throughout, so comparing them as strings also orders them by time. The copy
 * steps select by the global gsFirstSBYF, which must hold the first declared month before they
 * run.
 */
#include "c_mainframe_backentry.h"

#include "Dorneth.h"
#include "IncomeSQL.h"
#include "Palvere.h"
#include "f_BusinFunc.h"
#include "f_DateUtils.h"

#include <QDate>

namespace Quenda {

namespace {

const QString kA = QStringLiteral("a");

// Tables whose rows of a cleared month become undeclared and changed again.
const char* const kClearedRowTables[] = {"wjryjcxxb", "nsrjcxxzb", "zcgzxjmxb", "wjryxjmxb", "qnycxsr",
                                         "wzsgrsyjjb", "tshygzxjb", "ntbcb", "jchtbcb", "gpqqxqsrmxb",
                                         "qynjb", "fgzxjb", "xsgzrsdb"};
// Rows of these tables are deleted outright, while the rows of the tables above stay and only lose
// their declaration number.
const char* const kClearedBookTables[] = {"sbzb", "sbcb", "kjsdsbgb"};

// The same text serves as the insert list and the select list of copySQL, so a column added here
// is carried over unchanged. GXBZ, WYSBH, SDYF, BDYF, CBBZ and ID must stay out, because copySQL
// fills them itself and a column named twice makes the INSERT fail.
const char* const kTaxpayerColumns =
    "GH, KJYWRBM, ZZLX, ZZHM, XM, GJ, XB, CSNY, ZZ, DH, HJSZD, YZBM, DZYJ, SFGD, SFGY, SFYZS, GZDW, XDGJM, "
    "NSRZT, BMXX, PYM, ZY, ZW, DRBZ, GXSJ, GSGBZE, GRGBZE, XL, YLBX, YLOBX, SYBX, ZFGJJ, BMID, SCBZ, DQYF, "
    "XMYW, SFGRJD";
// The foreigners' counterpart, under the same rule: none of the columns copySQL sets may appear
// here.
const char* const kForeignerColumns =
    "KJYWRBM, GH, XMZW, XMYW, ZZLX, ZZHM, HZHM, XB, CSNY, GJ, XDGJM, CSDZW, CSDYW, JWDZZW, JWDZYW, JLZLX, "
    "JLZHM, LDJYZHM, LXDZ, YZBM, LXDH, ZY, JNZW, JWZW, RJSJ, RZQX, YJZHSJ, YJLJSJ, JNRZDW, JNRZDWDZ, "
    "JNRZDWSWDJH, JNRZDWYZBM, JNRZDWDH, QTRZDW1, QTRZDWDZ1, QTRZDWSWDJH1, QTRZDWDH1, QTRZDW2, QTRZDWDZ2, "
    "QTRZDWSWDJH2, QTRZDWDH2, JNSPDWMC, JNSPDWSWDJH, JNSPDWDZ, JNSPDWYZBM, JNSPDWDH, JWPQDWMCZW, JWPQDWMCYW, "
    "JWPQDWDZZW, JWPQDWDZYW, ZFDD, SFGY, NSRZT, GXSJ, SCBZ, DQYF, DRBZ, SFXZ";

// Joined into larger conditions with AND. An OR added here would need parentheses round it, or it
// would loosen the agent and month conditions beside it.
const QString kActive = QStringLiteral("nsrzt = 0 AND scbz = 0 AND drbz = 1");

// For statements that return no rows, hence the false where the reading queries pass true.
bool run(const QString& sql, const TDBParams& p, QString* msg = nullptr)
{
    TADOQuery q;
    return ExecIncomeSQL(sql, q, false, p, msg);
}

// A false result has two meanings: no row when `ok` is true, a failed query when `ok` is false.
// Callers that must tell them apart have to look at `ok` after the call.
bool exists(const QString& sql, const TDBParams& p, bool& ok)
{
    TADOQuery q;
    ok = ExecIncomeSQL(sql, q, true, p);
    return ok && !q.IsEmpty();
}

// Builds an INSERT from a SELECT on the same table. Each copy is marked changed, carries no
// declaration number and is valid from :qs to :zz instead of the source row's range. `where` is
// appended directly after the active condition, so it has to be empty or begin with " AND".
QString copySQL(const QString& table, const char* columns, int dbType, const QString& where)
{
    const bool oracle = dbType == 3;
    // A type without a form gives an empty text, which the callers pass on.
    if (dbType != 0 && dbType != 2 && dbType != 3 && dbType != 4)
        return QString();
    // Oracle takes the id from a sequence named after the table, such as SEQ_NSRJCXXZB; the other
    // types leave ID out of the insert. The source row must begin exactly in :f, which is why the
    // copy steps first move the beginnings there.
    return QStringLiteral("INSERT INTO %1 (%2, GXBZ, WYSBH, SDYF, BDYF, CBBZ%3) SELECT %2, 1, '', :qs, :zz, 0%4 FROM %1 "
                          "WHERE kjywrbm = :a AND sdyf = :f AND bdyf >= :f AND %5%6")
        .arg(table, QLatin1String(columns), oracle ? QStringLiteral(", ID") : QString(),
             oracle ? QStringLiteral(", SEQ_") + table.toUpper() + QStringLiteral(".NEXTVAL") : QString(), kActive, where);
}


}  // namespace

QString NextMonth(const QString& month)
{
    // Starting from day 1 keeps addMonths from having to shorten the day, and the year rolls over
    // by itself: "202312" gives "202401". A text that makes no valid date gives an empty string.
    const QDate d = QDate(month.left(4).toInt(), month.mid(4, 2).toInt(), 1).addMonths(1);
    return d.toString(QStringLiteral("yyyyMM"));
}

// The answers build on each other: first a declared month must exist, then a range row, then its
// sfky decides between in force and finished. A failed query ends in 0, the same answer as nothing
// declared yet.
int GetBackEntryState(const QString& agent)
{
    const TDBParams p{{kA, agent}};
    bool ok = false;
    if (!exists(QStringLiteral("SELECT 1 FROM sbzb WHERE kjywrbm = :a AND sbbz = 1"), p, ok))
        return 0;
    if (!exists(QStringLiteral("SELECT 1 FROM blxxb WHERE kjywrbm = :a"), p, ok))
        return ok ? 2 : 0;
    TADOQuery q;
    if (!ExecIncomeSQL(QStringLiteral("SELECT sfky FROM blxxb WHERE kjywrbm = :a"), q, true, p) || q.IsEmpty())
        return 0;
    const QString sfky = q.Fields(0).AsString().trimmed();
    // An sfky other than "1" or "0" also counts as state 0.
    return sfky == QLatin1String("1") ? 1 : sfky == QLatin1String("0") ? 3 : 0;
}

QString GetFirstDeclareMonth(const QString& agent)
{
    const TDBParams p{{kA, agent}};
    TADOQuery q;
    if (!ExecIncomeSQL(QStringLiteral("SELECT blzzyf FROM blxxb WHERE kjywrbm = :a"), q, true, p))
        return QString();
    // The range row takes precedence: with an end month of 202312 the first declared month is
    // 202401, whatever sbzb holds. The earliest declared month is looked up only without such a
    // row.
    if (!q.IsEmpty())
        return NextMonth(q.Fields(0).AsString().trimmed());
    TADOQuery m;
    if (!ExecIncomeSQL(QStringLiteral("SELECT min(sbyf) FROM sbzb WHERE kjywrbm = :a AND sbbz = 1"), m, true, p) ||
        m.IsEmpty())
        return QString();
    return m.Fields(0).AsString();
}

// Opens no transaction of its own. When a statement fails, the updates before it are left for the
// caller's transaction to settle.
bool ClearMonthDeclaration(const QString& agent, const QString& month)
{
    TADOQuery q;
    if (!ExecIncomeSQL(QStringLiteral("SELECT wysbh FROM sbzb WHERE kjywrbm = :a AND sbyf = :m ORDER BY wysbh"), q, true,
                       TDBParams{{kA, agent}, {QStringLiteral("m"), month}}))
        return false;
    // A month without a declaration has nothing to undo and counts as success, so the loop over a
    // whole range goes on.
    if (q.IsEmpty())
        return true;
    // The number is taken before anything changes, since it is the only link from the sbzb row to
    // the detail and bookkeeping rows.
    const TDBParams w{{QStringLiteral("w"), q.Fields(0).AsString()}};
    for (const char* t : kClearedRowTables)
        if (!run(QStringLiteral("UPDATE %1 SET wysbh = '', gxbz = 1 WHERE wysbh = :w").arg(QLatin1String(t)), w))
            return false;
    for (const char* t : kClearedBookTables)
        if (!run(QStringLiteral("DELETE FROM %1 WHERE wysbh = :w").arg(QLatin1String(t)), w))
            return false;
    return true;
}

// The range row is written with sfky '1', which GetBackEntryState reads as back-entry in force.
// The commit is reached only after every month of the range has been cleared, so row and clearing
// take effect together.
bool SaveBackEntryMonths(const QString& agent, const QString& start, const QString& end)
{
    TDBTransaction tran;
    if (!tran.Started())
        return false;
    if (!run(QStringLiteral("INSERT INTO blxxb (kjywrbm, blqsyf, blzzyf, sfky) VALUES (:a, :s, :e, '1')"),
             TDBParams{{kA, agent}, {QStringLiteral("s"), start}, {QStringLiteral("e"), end}}))
        return false;
    // Both ends are included: 202211 to 202302 clears 202211, 202212, 202301 and 202302.
    for (QString m = start; m <= end; m = NextMonth(m))
        if (!ClearMonthDeclaration(agent, m))
            return false;
    return tran.Commit();
}

// ---- Taxpayer copies --------------------------------------------------------------------------

QString BlockMaxIdSQL(int dbType)
{
    // Finds the upper id of the next block: the inner select takes the :n lowest ids above :last,
    // the outer one their maximum. The nesting is needed because a limit beside max() would cut
    // the single result row, not the rows that are read.
    const QString where = QStringLiteral("kjywrbm = :a AND sdyf = :f AND ") + kActive + QStringLiteral(" AND id > :last");
    switch (dbType) {
    case 0:
        return QStringLiteral("SELECT max(id) AS max_id FROM (SELECT id FROM nsrjcxxzb WHERE %1 ORDER BY id ASC LIMIT :n) t")
            .arg(where);
    case 2:
    case 4:
        return QStringLiteral("SELECT max(id) AS max_id FROM (SELECT TOP :n ID FROM nsrjcxxzb WHERE %1 ORDER BY id ASC) t")
            .arg(where);
    case 3:
        // rownum is taken after the ordering, so that the block holds the lowest ids
        return QStringLiteral("SELECT max(id) AS max_id FROM (SELECT ID FROM (SELECT ID FROM nsrjcxxzb WHERE %1 ORDER BY "
                              "id ASC) WHERE rownum <= :n) t")
            .arg(where);
    default:
        return QString();
    }
}

QString CopyTaxpayersSQL(int dbType)
{
    // The block is open below and closed above, so consecutive blocks neither overlap nor leave a
    // gap when the next :last is the previous :hi.
    return copySQL(QStringLiteral("nsrjcxxzb"), kTaxpayerColumns, dbType, QStringLiteral(" AND id > :last AND id <= :hi"));
}

QString CopyForeignersSQL(int dbType)
{
    // No id bounds here: the foreigners are copied in one statement.
    return copySQL(QStringLiteral("wjryjcxxb"), kForeignerColumns, dbType, QString());
}

bool TInitNsrInfo::CountExceeds(const QString& table, int limit) const
{
    // Counts only rows that already begin in the first declared month; earlier ones join once the
    // copy steps have moved them. The limit itself is not exceeded: 5000 rows against a limit of
    // 5000 give false, and so does a failed query.
    TADOQuery q;
    if (!ExecIncomeSQL(QStringLiteral("SELECT count(*) FROM %1 WHERE kjywrbm = :a AND sdyf = :f AND bdyf >= :f AND %2")
                           .arg(table, kActive),
                       q, true, TDBParams{{kA, agent_}, {QStringLiteral("f"), gsFirstSBYF}}) ||
        q.IsEmpty())
        return false;
    return q.Fields(0).AsInteger() > limit;
}

bool TInitNsrInfo::CopyTaxpayers(QString& message, const std::function<void(int)>& position, bool& none) const
{
    none = false;
    const QString agent = agent_;
    const QString first = gsFirstSBYF;
    const TDBParams p{{kA, agent}, {QStringLiteral("f"), first}};
    // Adds the database's reason, if there is one, to the given text and returns false, so each
    // failing step can leave in one statement.
    auto fail = [&](const QString& text) {
        message = text;
        const QString db = DBLastError();
        if (!db.isEmpty())
            message += db;
        return false;
    };
    // Moves the beginning of rows that span the first declared month: with 202401 as that month, a
    // row valid from 202301 to 202412 then begins in 202401. The count, the block query and the
    // copy all look for sdyf = :f and would miss the row otherwise.
    if (!run(QStringLiteral("UPDATE nsrjcxxzb SET sdyf = :f WHERE kjywrbm = :a AND sdyf < :f AND bdyf >= :f AND ") + kActive,
             p))
        return fail(QStringLiteral("初始化纳税人基础信息失败！"));
    // Uses the same conditions as BlockMaxIdSQL, so that the number of blocks worked out from this
    // count fits the rows the block query walks through.
    TADOQuery c;
    if (!ExecIncomeSQL(QStringLiteral("SELECT count(*) FROM nsrjcxxzb WHERE kjywrbm = :a AND sdyf = :f AND ") + kActive, c,
                       true, p) ||
        c.IsEmpty())
        return fail(QStringLiteral("初始化纳税人基础信息失败！"));
    const qint64 n = c.Fields(0).AsInteger();
    if (n == 0) {
        // `none` lets the caller tell this case from a database failure, as both return false.
        none = true;
        message = QStringLiteral("首次申报月份（%1）没有可以初始化的纳税人基础信息，不能进行补录！").arg(YMToChnText(first));
        return false;
    }
    // A block size of zero or less would break the division below, so 5000 takes its place.
    const int block = giBlock > 0 ? giBlock : 5000;
    // Rounds up: 12001 rows in blocks of 5000 give 2 full blocks and 1 for the remaining row, 3 in
    // all.
    const qint64 blocks = n / block + (n % block > 0 ? 1 : 0);
    qint64 last = 0;
    // With ids 10, 11, 15, 20, 21 and a block size of 2, the upper ids are 11, 20 and 21, and
    // `position` gets 33, 66 and 100. The inserted copies begin in the back-entry start month, so
    // they are not picked up by later blocks as long as that month differs from the first declared
    // one.
    for (qint64 k = 1; k <= blocks; ++k) {
        TADOQuery b;
        if (!ExecIncomeSQL(BlockMaxIdSQL(0), b, true,
                           TDBParams{{kA, agent}, {QStringLiteral("f"), first}, {QStringLiteral("last"), last},
                                     {QStringLiteral("n"), block}}) ||
            b.IsEmpty())
            return fail(QStringLiteral("初始化纳税人基础信息失败！"));
        const qint64 hi = b.Fields(0).AsInteger();
        if (!run(CopyTaxpayersSQL(0), TDBParams{{kA, agent},
                                                {QStringLiteral("f"), first},
                                                {QStringLiteral("last"), last},
                                                {QStringLiteral("hi"), hi},
                                                {QStringLiteral("qs"), start_},
                                                {QStringLiteral("zz"), end_}})) {
            // The progress is brought to its end on a failed block too, before the error goes
            // back.
            if (position)
                position(100);
            return fail(QStringLiteral("初始化纳税人基础信息失败！"));
        }
        if (position)
            position(int(k * 100 / blocks));
        // Without this step every round would copy the first block again.
        last = hi;
    }
    return true;
}

bool TInitNsrInfo::CopyForeigners(QString& message, const std::function<void(int)>& position) const
{
    // The same two steps as for the taxpayers, without a count: an agent with no foreigners
    // succeeds with nothing copied. The copy runs only when the update has succeeded, because ||
    // stops at the first failure.
    const TDBParams p{{kA, agent_}, {QStringLiteral("f"), gsFirstSBYF}};
    if (!run(QStringLiteral("UPDATE wjryjcxxb SET sdyf = :f WHERE kjywrbm = :a AND sdyf < :f AND bdyf >= :f AND ") + kActive,
             p) ||
        !run(CopyForeignersSQL(0), TDBParams{{kA, agent_},
                                             {QStringLiteral("f"), gsFirstSBYF},
                                             {QStringLiteral("qs"), start_},
                                             {QStringLiteral("zz"), end_}})) {
        message = QStringLiteral("初始化外籍人员基础信息失败！") + DBLastError();
        return false;
    }
    if (position)
        position(100);
    return true;
}

bool HasSelfCheckInRange(const QString& agent, const QString& start, const QString& end, bool& ok)
{
    return exists(QStringLiteral("SELECT 1 FROM sbfb WHERE kjywrbm = :a AND sdyf >= :s AND sdyf <= :e"),
                  TDBParams{{kA, agent}, {QStringLiteral("s"), start}, {QStringLiteral("e"), end}}, ok);
}

// ---- The back-entry page's months ---------------------------------------------------------------

namespace {

const QString kM = QStringLiteral("m");

// Income columns of the detail tables, in the order they are summed.
struct IncomeTable {
    // The income column differs from table to table; the tax column is sjynse in each.
    const char* table;
    const char* column;
};
// A table added here must also have the columns sjynse, kjywrbm, ffyf and cbbz, since
// SumMonthIncomeTax uses one statement for the whole list.
const IncomeTable kIncomeTables[] = {
    {"ZCGZXJMXB", "YFGZ"},  {"WJRYXJMXB", "GZXJZE"},  {"QNYCXSR", "JJE"},   {"WZSGRSYJJB", "JJE"},
    {"TSHYGZXJB", "YFGZZE"}, {"NTBCB", "BCE"},        {"JCHTBCB", "BCE"},   {"GPQQXQSRMXB", "XQSR"},
    {"QYNJB", "QYJFE"},     {"XSGZRSDB", "SJZRSRE"}, {"TQTXBTB", "YCXBTSRE"}, {"FGZXJB", "SRE"},
};

}  // namespace

// ---- Month figures ----------------------------------------------------------------------------

int CountMonthTaxpayers(const QString& agent, const QString& month)
{
    // A taxpayer counts when the month lies within sdyf to bdyf, both included. A failed query
    // gives 0, like a month without taxpayers.
    TADOQuery q;
    if (!ExecIncomeSQL(QStringLiteral("SELECT count(*) FROM nsrjcxxzb WHERE kjywrbm = :a AND sdyf <= :m AND bdyf >= :m "
                                      "AND nsrzt = 0 AND scbz = 0 AND drbz = 1"),
                       q, true, TDBParams{{kA, agent}, {kM, month}}) ||
        q.IsEmpty())
        return 0;
    return q.Fields(0).AsInteger();
}

// Each table's sum is rounded to four decimals and added as a whole number, which avoids the drift
// of adding doubles: 0.1 and 0.2 become 1000 and 2000 and give exactly 3000. On failure the
// outputs keep what the earlier tables added.
bool SumMonthIncomeTax(const QString& agent, const QString& month, qint64& income, qint64& tax)
{
    income = tax = 0;
    for (const IncomeTable& t : kIncomeTables) {
        TADOQuery q;
        if (!ExecIncomeSQL(QStringLiteral("SELECT sum(%1), sum(sjynse) FROM %2 WHERE kjywrbm = :a AND ffyf = :m AND cbbz = 0")
                               .arg(QLatin1String(t.column), QLatin1String(t.table)),
                           q, true, TDBParams{{kA, agent}, {kM, month}}))
            return false;
        if (q.IsEmpty())
            continue;
        // A sum over no rows is NULL rather than 0, so a table without rows for the month is
        // passed over here.
        if (!q.Fields(0).IsNull())
            income += qRound64(q.Fields(0).AsFloat() * 10000.0);
        if (!q.Fields(1).IsNull())
            tax += qRound64(q.Fields(1).AsFloat() * 10000.0);
    }
    return true;
}

QString GetBackEntryStatusText(const QString& agent, const QString& month)
{
    // These zeros stand when the month has no declaration, which therefore reads as editable. With
    // several declarations the one with the lowest wysbh decides.
    int sbbz = 0, sbfk = 0, sbfs = 0;
    TADOQuery q;
    if (!ExecIncomeSQL(QStringLiteral("SELECT sbbz, sbfk, sbfs FROM sbzb WHERE sbyf = :m AND kjywrbm = :a ORDER BY wysbh"), q,
                       true, TDBParams{{kA, agent}, {kM, month}}))
        return QStringLiteral("未知状态");
    if (!q.IsEmpty()) {
        sbbz = q.Fields(0).AsInteger();
        sbfk = q.Fields(1).AsInteger();
        sbfs = q.Fields(2).AsInteger();
    }
    if (sbbz == 0 && sbfk == 0)
        return QStringLiteral("可编辑");
    // Declared without feedback: sbfs separates an exported declaration from a sent one.
    if (sbbz == 1 && sbfk == 0)
        return sbfs != 0 ? QStringLiteral("已导出") : QStringLiteral("已发送");
    // Reached with feedback present, or with an sbbz other than 0 and 1; the latter without
    // feedback falls to the unknown status.
    switch (sbfk) {
    case 10: return QStringLiteral("补录数据审核成功");
    case 11: return QStringLiteral("补录数据审核失败");
    case 12: return QStringLiteral("补录数据审核正在处理");
    default: return QStringLiteral("未知状态");
    }
}

QStringList BackEntryMonthList(const QString& start, const QString& end)
{
    QStringList months;
    // Only the length is checked. A missing end, or a start later than the end, gives an empty
    // list.
    if (start.size() != 6 || end.size() != 6)
        return months;
    for (QString m = start; m <= end; m = NextMonth(m))
        months << m;
    return months;
}

bool BackEntryMonthsToBuild(const QString& agent, const QString& start, const QString& end, QStringList& months)
{
    // Months are appended to what the caller passes in, in ascending order. On failure the months
    // found so far remain in the list.
    for (const QString& m : BackEntryMonthList(start, end)) {
        const TDBParams p{{kA, agent}, {kM, m}};
        TADOQuery any;
        if (!ExecIncomeSQL(QStringLiteral("SELECT 1 FROM sbzb WHERE kjywrbm = :a AND sbyf = :m"), any, true, p))
            return false;
        if (any.IsEmpty()) {
            months << m;
            continue;
        }
        // A month that has declarations is still to be built when at least one of them is unsent.
        TADOQuery unsent;
        if (!ExecIncomeSQL(QStringLiteral("SELECT 1 FROM sbzb WHERE kjywrbm = :a AND sbbz = 0 AND sbyf = :m"), unsent, true, p))
            return false;
        if (!unsent.IsEmpty())
            months << m;
    }
    return true;
}

bool BackEntryMonthsWhere(const QString& agent, const QString& condition, const QString& start, const QString& end,
                          QStringList& months)
{
    TADOQuery q;
    // `condition` goes into the statement as text between two ANDs, so one that contains OR must
    // bring its own parentheses. No order is asked for, and a month with two matching declarations
    // appears twice.
    if (!ExecIncomeSQL(QStringLiteral("SELECT sbyf FROM sbzb WHERE kjywrbm = :a AND %1 AND sbyf >= :s AND sbyf <= :e")
                           .arg(condition),
                       q, true, TDBParams{{kA, agent}, {QStringLiteral("s"), start}, {QStringLiteral("e"), end}}))
        return false;
    for (q.First(); !q.Eof(); q.Next())
        months << q.Fields(0).AsString();
    return true;
}

bool CountAuditedBackEntryMonths(const QString& agent, const QString& start, const QString& end, qint64& count)
{
    TADOQuery q;
    // Counts declarations, so two audited ones in the same month count as two. `count` is left
    // untouched on failure.
    if (!ExecIncomeSQL(QStringLiteral("SELECT count(*) FROM sbzb WHERE kjywrbm = :a AND sbbz = 1 AND sbfk = 10 AND "
                                      "sbyf >= :s AND sbyf <= :e"),
                       q, true, TDBParams{{kA, agent}, {QStringLiteral("s"), start}, {QStringLiteral("e"), end}}) ||
        q.IsEmpty())
        return false;
    count = q.Fields(0).AsInteger();
    return true;
}

bool TransferBackEntry(const QString& agent, QString& message)
{
    TDBTransaction tran;
    const TDBParams a{{kA, agent}};
    TADOQuery u;
    QString msg;
    // The chain stops at the first step that fails, so the range row is deleted only after the
    // update has gone through, and the commit comes last. sbfk 3 is the value the main list's
    // rules accept as successfully declared. An agent without audited months passes too and still
    // loses its range row.
    if (!tran.Started() ||
        !ExecIncomeSQL(QStringLiteral("UPDATE sbzb SET sbfk = 3, kkfk = 1 WHERE kjywrbm = :a AND sbfk = 10"), u, false, a,
                       &msg) ||
        !ExecIncomeSQL(QStringLiteral("DELETE FROM blxxb WHERE kjywrbm = :a"), u, false, a, &msg) || !tran.Commit()) {
        // A failed start or commit leaves msg empty, so the database is asked instead. This comes
        // before the rollback so that the text belongs to the step that failed.
        if (msg.isEmpty())
            msg = DBLastError();
        tran.Rollback();
        message = msg;
        return false;
    }
    return true;
}

}  // namespace Quenda
