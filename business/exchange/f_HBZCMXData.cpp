// The merge of an accepted self-check into the month's tables, with its copies and its undo, and
// the merge of a correction's or self-check's summary rows into the declaration's.
#include "f_Zcxz.h"
#include "f_ZcxzImpl.h"

#include "Obrisk.h"
#include "Palvere.h"

#include <QPair>
#include <QStringList>

using namespace Zcxz;

namespace {

using TMonthPair = QPair<QString, QString>; // income month SDYF, declaration month SBYF

bool readMonths(const QString& agent, const QString& w, QList<TMonthPair>& pairs)
{
    TADOQuery q;
    if (!Open({ QStringLiteral("SELECT DISTINCT sdyf, sbyf FROM sbfb WHERE kjywrbm = :a AND wysbh = :w ORDER BY sdyf, "
                               "sbyf"),
                { { QStringLiteral("a"), agent }, { QStringLiteral("w"), w } } },
            q))
        return false;
    for (q.First(); !q.Eof(); q.Next())
        pairs << TMonthPair { q.FieldByName(QStringLiteral("sdyf")).AsString(),
            q.FieldByName(QStringLiteral("sbyf")).AsString() };
    return true;
}

QString monthColumn(const TDetailTable& t)
{
    return t.merged ? QStringLiteral("ffyf") : QStringLiteral("zcyf");
}

TDBParams amp(const QString& agent, const QString& month, int level)
{
    return { { QStringLiteral("a"), agent }, { QStringLiteral("m"), month }, { QStringLiteral("l"), level } };
}

// The self-check row b of the normal row a: same person and income month (and, where the
// self-check names its normal row, that row's id).
QString selfCheckMatch(const TDetailTable& t)
{
    QString s = QStringLiteral("b.kjywrbm = a.kjywrbm AND b.zzlx = a.zzlx AND b.zzhm = a.zzhm AND b.ffyf = a.ffyf AND "
                               "b.cbbz = 2");
    if (t.zcidMatch)
        s += QStringLiteral(" AND a.id = b.zcid");
    return s;
}

bool hbTableData(const TDetailTable& t, const QString& agent, const QString& income, int level, int dbType,
    const QString& wysbh)
{
    const QString table = QString::fromLatin1(t.name).toLower();
    const QString bg = table + QStringLiteral("bg");
    const QString cols = GetSQLCols_BkZc(table, QStringLiteral("*"), dbType);
    const QString acols = GetSQLCols_BkZc(table, QStringLiteral("a.*"), dbType);
    const TDBParams p = amp(agent, income, level);
    // 1. the normal rows about to change, as they are
    if (!Exec({ QStringLiteral("INSERT INTO %1 (%2, xzcs, xzzclb, cbbz) SELECT %3, :l, -1, 0 FROM %4 a WHERE "
                               "a.kjywrbm = :a AND a.ffyf = :m AND a.cbbz = 0 AND EXISTS (SELECT 1 FROM %4 b WHERE %5)")
                    .arg(bg, cols, acols, table, selfCheckMatch(t)),
            p }))
        return false;
    // 2. the merge
    const TSql merge = MergeStatement(t, dbType, agent, income);
    if (merge.text.isEmpty() || !Exec(merge))
        return false;
    // 3. a person declared only by the self-check: each of its rows becomes a normal row
    if (!Exec({ QStringLiteral("UPDATE %1 SET cbbz = 98, zcyf = ffyf WHERE kjywrbm = :a AND ffyf = :m AND cbbz = 2 AND "
                               "NOT EXISTS (SELECT 1 FROM %1 o WHERE o.kjywrbm = %1.kjywrbm AND o.zzlx = %1.zzlx AND "
                               "o.zzhm = %1.zzhm AND o.ffyf = %1.ffyf AND o.cbbz IN (0, 99))")
                    .arg(table),
            p })
        || !Exec({ QStringLiteral("UPDATE %1 SET cbbz = 99 WHERE kjywrbm = :a AND ffyf = :m AND cbbz = 98").arg(table), p }))
        return false;
    // 4. the self-check rows merged
    if (!Exec({ QStringLiteral("DELETE FROM %1 WHERE kjywrbm = :a AND ffyf = :m AND cbbz = 2").arg(table), p }))
        return false;
    // 5. the merged rows, as the merge made them, under the number of the declaration merged, so
    //    that the undo of that declaration finds its own level
    TDBParams pw = p;
    pw << TDBParam { QStringLiteral("w"), wysbh };
    if (!Exec({ QStringLiteral("INSERT INTO %1 (%2, xzcs, xzzclb, cbbz) SELECT %2, :l, 1, 0 FROM %3 WHERE kjywrbm = :a "
                               "AND ffyf = :m AND cbbz = 99")
                    .arg(bg, cols, table),
            p })
        || !Exec({ QStringLiteral("UPDATE %1 SET wysbh = :w WHERE kjywrbm = :a AND ffyf = :m AND xzcs = :l AND xzzclb = 1")
                       .arg(bg),
            pw }))
        return false;
    // 6. normal rows again
    return Exec({ QStringLiteral("UPDATE %1 SET cbbz = 0 WHERE kjywrbm = :a AND ffyf = :m AND cbbz = 99").arg(table), p });
}

bool hbWJPZJEPJB(const QString& agent, const QString& month, int level, int dbType)
{
    const QString cols = GetSQLCols_BkZc(QStringLiteral("wjrybzjepjb"), QStringLiteral("*"), dbType);
    const QString acols = GetSQLCols_BkZc(QStringLiteral("wjrybzjepjb"), QStringLiteral("a.*"), dbType);
    const TDBParams p = amp(agent, month, level);
    return Exec({ QStringLiteral("INSERT INTO wjrybzjepjbbg (%1, xzcs, xzzclb, cbbz) SELECT %2, :l, -1, 0 FROM "
                                 "wjrybzjepjb a WHERE a.kjywrbm = :a AND a.zcyf = :m AND a.cbbz = 0 AND EXISTS (SELECT 1 "
                                 "FROM wjrybzjepjb b WHERE b.kjywrbm = a.kjywrbm AND b.zzlx = a.zzlx AND b.zzhm = a.zzhm "
                                 "AND b.zcyf = a.zcyf AND b.cbbz = 2)")
                      .arg(cols, acols),
               p })
        && Exec({ QStringLiteral("INSERT INTO wjrybzjepjbbg (%1, xzcs, xzzclb, cbbz) SELECT %1, :l, 1, 0 FROM wjrybzjepjb "
                                 "WHERE kjywrbm = :a AND zcyf = :m AND cbbz = 2")
                      .arg(cols),
            p })
        && Exec({ QStringLiteral("DELETE FROM wjrybzjepjb WHERE kjywrbm = :a AND cbbz = 0 AND zcyf = :m AND EXISTS "
                                 "(SELECT 1 FROM wjrybzjepjb b WHERE b.kjywrbm = wjrybzjepjb.kjywrbm AND b.zzlx = "
                                 "wjrybzjepjb.zzlx AND b.zzhm = wjrybzjepjb.zzhm AND b.qsrq = wjrybzjepjb.qsrq AND "
                                 "b.cbbz = 2)"),
            p })
        && Exec({ QStringLiteral("UPDATE wjrybzjepjb SET cbbz = 0 WHERE kjywrbm = :a AND zcyf = :m AND cbbz = 2"), p });
}

bool cancelTableHb(const TDetailTable& t, const QString& agent, const QString& month, int level, int dbType)
{
    const QString table = QString::fromLatin1(t.name).toLower();
    const QString bg = table + QStringLiteral("bg");
    const QString mc = monthColumn(t);
    const QString cols = GetSQLCols_BkZc(table, QStringLiteral("*"), dbType);
    const TDBParams p = amp(agent, month, level);
    const QString qsrq = t.merged ? QStringLiteral(" AND c.qsrq = %1.qsrq").arg(table) : QString();
    return Exec({ QStringLiteral("DELETE FROM %1 WHERE kjywrbm = :a AND %2 = :m AND EXISTS (SELECT 1 FROM %3 c WHERE "
                                 "c.xzcs = :l AND c.xzzclb = 1 AND c.kjywrbm = %1.kjywrbm AND c.zzlx = %1.zzlx AND "
                                 "c.zzhm = %1.zzhm AND c.%2 = %1.%2%4)")
                      .arg(table, mc, bg, qsrq),
               p })
        && Exec({ QStringLiteral("INSERT INTO %1 (%2, cbbz) SELECT %2, 0 FROM %3 WHERE kjywrbm = :a AND %4 = :m AND "
                                 "xzcs = :l AND xzzclb = -1")
                      .arg(table, cols, bg, mc),
            p })
        && Exec({ QStringLiteral("DELETE FROM %1 WHERE kjywrbm = :a AND %2 = :m AND xzcs = :l AND xzzclb IN (-1, 1)")
                      .arg(bg, mc),
            p });
}

// The level at which the declaration's own merge of the month was copied (0: the declaration's
// rows were never merged into that month).
int mergeLevelOf(const QString& agent, const QString& income, const QString& wysbh, bool& failed)
{
    const TDBParams p { { QStringLiteral("a"), agent }, { QStringLiteral("m"), income }, { QStringLiteral("w"), wysbh } };
    return MaxOverDetailTables(QStringLiteral("SELECT max(xzcs) AS l FROM %1bg WHERE kjywrbm = :a AND %2 = :m AND "
                                              "xzzclb = 1 AND wysbh = :w"),
        [&](const TDetailTable&) { return p; }, true, failed);
}

// Whether no row of the row-merged tables was copied at the month's level.
bool onlyCurrencyRowsAt(const QString& agent, const QString& income, int level, bool& failed)
{
    return !AnyDetailRow(QStringLiteral("SELECT 1 AS x FROM %1bg WHERE kjywrbm = :a AND ffyf = :m AND xzcs = :l AND "
                                        "xzzclb IN (-1, 1) LIMIT 1"),
               amp(agent, income, level), true, failed);
}

bool wasAccepted(const QString& agent, const QString& wysbh, bool& failed)
{
    TADOQuery q;
    if (!Open({ QStringLiteral("SELECT 1 AS x FROM sbzb WHERE kjywrbm = :a AND wysbh = :w AND sbfk = 3"),
                { { QStringLiteral("a"), agent }, { QStringLiteral("w"), wysbh } } },
            q)) {
        failed = true;
        return false;
    }
    return !q.IsEmpty();
}

} // namespace

// The currency-amount rows are merged by the declaration month of the self-check: their level is
// looked for under that month.
int getMaxZccs(const QString& agent, const QString& income, const QString& declaration, bool& failed)
{
    return MaxOverDetailTables(
        QStringLiteral("SELECT max(xzcs) AS l FROM %1bg WHERE kjywrbm = :a AND %2 = :m AND xzzclb IN (-1, 1)"),
        [&](const TDetailTable& t) {
            return TDBParams { { QStringLiteral("a"), agent },
                { QStringLiteral("m"), t.merged ? income : declaration } };
        },
        false, failed);
}

bool HBZCMXData(const QString& agent, const QString& wysbh)
{
    TXzGuard guard;
    if (!guard.Held())
        return false;
    QList<TMonthPair> pairs;
    if (!readMonths(agent, wysbh, pairs))
        return false;
    for (const TMonthPair& m : pairs) {
        bool failed = false;
        const int level = getMaxZccs(agent, m.first, m.second, failed) + 1;
        if (failed)
            return false;
        for (const TDetailTable& t : DetailTables())
            if (t.merged && !hbTableData(t, agent, m.first, level, gdtLocalDBType, wysbh))
                return false;
        if (!hbWJPZJEPJB(agent, m.second, level, gdtLocalDBType))
            return false;
    }
    return true;
}

bool CancleZcHb(const QString& agent, const QString& wysbh, QString& message)
{
    TXzGuard guard;
    message = QStringLiteral("撤销自查合并数据时失败！");
    if (!guard.Held())
        return false;
    QList<TMonthPair> pairs;
    if (!readMonths(agent, wysbh, pairs))
        return false;
    QString notRestored;
    for (const TMonthPair& m : pairs) {
        // Only this declaration's merge is undone: a self-check that was never merged undoes
        // nothing, and one under a later merge of the month cannot be taken out from beneath it.
        bool failed = false;
        const int top = getMaxZccs(agent, m.first, m.second, failed);
        int level = failed ? 0 : mergeLevelOf(agent, m.first, wysbh, failed);
        // A merge of currency rows alone carries no number: the month's latest one is this
        // declaration's when it was accepted (and so merged) and no row merge stands at that level.
        if (!failed && level == 0 && top > 0 && onlyCurrencyRowsAt(agent, m.first, top, failed) && !failed
            && wasAccepted(agent, wysbh, failed))
            level = top;
        if (failed)
            return false;
        if (level > 0 && level == top) {
            for (const TDetailTable& t : DetailTables())
                if (!cancelTableHb(t, agent, t.merged ? m.first : m.second, level, gdtLocalDBType))
                    return false;
        } else if (level > 0) {
            notRestored += QStringLiteral("%1的自查申报数据之后已合并了其他自查申报，本地数据未能恢复到合并前的状态，请核对"
                                          "本地数据！\r\n")
                               .arg(GetCNYM(m.first));
        } else {
            // Merged when it was accepted, and the copies of that merge are gone (a deduction
            // feedback ends them): the month keeps the merged rows.
            const bool accepted = wasAccepted(agent, wysbh, failed);
            if (failed)
                return false;
            if (accepted)
                notRestored += QStringLiteral("本地没有%1自查申报合并前的明细数据副本，明细数据未能恢复到合并前的状态，请核对"
                                              "本地数据！\r\n")
                                   .arg(GetCNYM(m.first));
        }
        QString text;
        if (!DealXzZcSBZF(agent, m.first, m.second, wysbh, 2, 2, text, 0)) {
            message += text;
            return false;
        }
    }
    message = notRestored;
    return true;
}

bool ClearBakData(const QString& agent)
{
    const TDBParams p { { QStringLiteral("a"), agent } };
    for (const char* t : { "nsrjcxxzb", "wjryjcxxb" }) {
        const QString table = QString::fromLatin1(t);
        if (!Exec({ QStringLiteral("DELETE FROM %1 WHERE kjywrbm = :a AND bdyf = '000000'").arg(table), p })
            || !Exec({ QStringLiteral("UPDATE %1 SET dqyf = '' WHERE kjywrbm = :a AND dqyf <> ''").arg(table), p }))
            return false;
    }
    return true;
}

// The copies are keyed by month: a correction's by its working month ZCYF (kind 0), a merge's by
// the income month FFYF (the currency rows by the declaration month ZCYF) and its level. A
// deduction feedback or an acceptance with nothing to deduct ends only what belongs to its own
// declaration; a correction of another month may still be open and be cancelled from its copies.
bool ClearZcBackupData(const QString& agent, const QString& wysbh)
{
    QList<TMonthPair> pairs;
    if (!readMonths(agent, wysbh, pairs))
        return false;
    QStringList months;
    {
        TADOQuery q;
        if (!Open({ QStringLiteral("SELECT DISTINCT sbyf FROM sbzb WHERE kjywrbm = :a AND wysbh = :w"),
                    { { QStringLiteral("a"), agent }, { QStringLiteral("w"), wysbh } } },
                q))
            return false;
        for (q.First(); !q.Eof(); q.Next())
            months << q.FieldByName(QStringLiteral("sbyf")).AsString();
    }
    for (const TMonthPair& m : pairs)
        months << m.second;
    months.removeAll(QString());
    months.removeDuplicates();
    // the correction copies of the declaration's month
    for (const QString& month : std::as_const(months))
        for (const TDetailTable& t : DetailTables())
            if (!Exec({ QStringLiteral("DELETE FROM %1bg WHERE kjywrbm = :a AND zcyf = :m AND xzzclb = 0")
                            .arg(QString::fromLatin1(t.name).toLower()),
                    { { QStringLiteral("a"), agent }, { QStringLiteral("m"), month } } }))
                return false;
    // the copies of its own merges, and of the merges beneath them (which could only be undone
    // after its own)
    for (const TMonthPair& m : pairs) {
        bool failed = false;
        int level = mergeLevelOf(agent, m.first, wysbh, failed);
        if (!failed && level == 0) {
            // a merge of currency rows alone carries no number: the month's latest one is taken
            // as this declaration's when no row merge stands at that level, as its undo does
            const int top = getMaxZccs(agent, m.first, m.second, failed);
            if (!failed && top > 0 && onlyCurrencyRowsAt(agent, m.first, top, failed) && !failed)
                level = top;
        }
        if (failed)
            return false;
        if (level == 0)
            continue;
        for (const TDetailTable& t : DetailTables())
            if (!Exec({ QStringLiteral("DELETE FROM %1bg WHERE kjywrbm = :a AND %2 = :m AND xzzclb IN (-1, 1) AND "
                                       "xzcs <= :l")
                            .arg(QString::fromLatin1(t.name).toLower(), monthColumn(t)),
                    amp(agent, t.merged ? m.first : m.second, level) }))
                return false;
    }
    return true;
}

bool HBXZHZBData(const QString& agent, const QString& wysbh)
{
    if (giNeedGenHZWJ == 0)
        return true;
    const TDBParams key { { QStringLiteral("a"), agent }, { QStringLiteral("w"), wysbh } };
    TADOQuery has;
    if (!Open({ QStringLiteral("SELECT count(1) AS n FROM kjsbhzb WHERE kjywrbm = :a AND wysbh = :w AND bs = 1"), key },
            has))
        return false;
    if (has.FieldByName(QStringLiteral("n")).AsInteger() == 0)
        return true;
    // The summary items in their order, then any other item the declaration holds.
    QStringList codes { "0000", "0100", "0101", "0105", "0110", "0115", "0120", "0125", "0130", "0135", "0140", "0145",
        "0400", "0420", "0430", "0440", "0500", "0600", "0700", "0800", "0900", "1000", "9900" };
    TADOQuery all;
    if (!Open({ QStringLiteral("SELECT DISTINCT hzxmbm FROM kjsbhzb WHERE kjywrbm = :a AND wysbh = :w ORDER BY hzxmbm"),
                key },
            all))
        return false;
    for (all.First(); !all.Eof(); all.Next()) {
        const QString c = all.FieldByName(QStringLiteral("hzxmbm")).AsString();
        if (!codes.contains(c))
            codes << c;
    }
    for (const QString& code : codes) {
        TDBParams p = key;
        p << TDBParam { QStringLiteral("c"), code };
        TADOQuery q;
        if (!Open({ QStringLiteral("SELECT bs, jsje, sk, ffyf, nsrs FROM kjsbhzb WHERE kjywrbm = :a AND wysbh = :w AND "
                                   "hzxmbm = :c AND bs IN (0, 1)"),
                    p },
                q))
            return false;
        if (q.IsEmpty())
            continue;
        double jsje = 0, sk = 0;
        bool hasOwn = false, hasChange = false;
        QVariant ffyf, nsrs;
        for (q.First(); !q.Eof(); q.Next()) {
            jsje += q.FieldByName(QStringLiteral("jsje")).AsCurrency();
            sk += q.FieldByName(QStringLiteral("sk")).AsCurrency();
            if (q.FieldByName(QStringLiteral("bs")).AsInteger() == 1) {
                hasChange = true;
            } else {
                hasOwn = true;
                ffyf = q.FieldByName(QStringLiteral("ffyf")).Value();
                nsrs = q.FieldByName(QStringLiteral("nsrs")).Value();
            }
        }
        if (!hasOwn)
            continue;
        p << TDBParam { QStringLiteral("j"), SimpleRoundTo(jsje, -2) } << TDBParam { QStringLiteral("s"), SimpleRoundTo(sk, -2) };
        if (hasChange) {
            if (!Exec({ QStringLiteral("UPDATE kjsbhzb SET jsje = :j, sk = :s WHERE kjywrbm = :a AND wysbh = :w AND "
                                       "hzxmbm = :c AND bs = 1"),
                    p }))
                return false;
        } else {
            p << TDBParam { QStringLiteral("f"), ffyf } << TDBParam { QStringLiteral("n"), nsrs };
            if (!Exec({ QStringLiteral("INSERT INTO kjsbhzb (kjywrbm, wysbh, hzxmbm, ffyf, nsrs, jsje, sk, bs) VALUES (:a, "
                                       ":w, :c, :f, :n, :j, :s, 1)"),
                    p }))
                return false;
        }
    }
    return Exec({ QStringLiteral("DELETE FROM kjsbhzb WHERE kjywrbm = :a AND wysbh = :w AND bs = 0"), key })
        && Exec({ QStringLiteral("UPDATE kjsbhzb SET bs = 0 WHERE kjywrbm = :a AND wysbh = :w AND bs = 1"), key });
}
