// The tables of corrections and self-check merges: column lists, the one list of detail tables
// and the statements of each database type.
#include "f_ZcxzImpl.h"

#include "Palvere.h"

#include <QHash>
#include <QThread>

#include <atomic>
#include <mutex>

namespace Zcxz {

namespace {

// Holds the column lists and the detail table list as static data, and builds from them the SQL
// that copies, restores and merges rows on each database type. A table name is resolved to its
// list, the list is turned into column text, and the statement builders put that text into a TSql
// with its bound values, which Exec or Open then runs. A live table and its change copy share one
// list, so both sides of a copy name the same columns in the same order. The guard at the end is
// separate: it keeps process-wide state that admits one thread at a time.
struct TColList {
    // Must be upper case with no blanks around the separator, because findList looks up an
    // upper-case name and does not trim the parts it splits.
    const char* names; // table and copy names that share the list, separated by "|"
    const char* cols;
    // When false, the list is used without an ID column on every database type, and buildCols
    // never gives an empty result for it.
    bool idFirst;      // the row's id is kept where the database lets it
};

// The column lists of the tables and their change copies.
const TColList kColLists[] = {
    { "KJYWRXXB|KJYWRXXBBG", "KJYWRMC, KJYWRBM, NSRSBH, ZGSWJG, YZBM, DZ, DH, DZXX, CWFZR, FRDB, DJZCLX, HY, SBYF, "
                             "ASPZCM, GSGBZE, GXBZ", false },
    { "NSRJCXXZB", "GH, KJYWRBM, ZZLX, ZZHM, XM, GJ, XB, CSNY, ZZ, DH, HJSZD, YZBM, DZYJ, SFGD, SFGY, SFYZS, GZDW, XDGJM, "
                   "NSRZT, BMXX, PYM, GXBZ, DRBZ", true },
    { "WJRYJCXXB", "KJYWRBM, GH, XMZW, XMYW, ZZLX, ZZHM, HZHM, XB, CSNY, GJ, XDGJM, CSDZW, CSDYW, JWDZZW, JWDZYW, JLZLX, "
                   "JLZHM, LDJYZHM, LXDZ, YZBM, LXDH, ZY, JNZW, JWZW, RJSJ, RZQX, YJZHSJ, YJLJSJ, JNRZDW, JNRZDWDZ, "
                   "JNRZDWSWDJH, JNRZDWYZBM, JNRZDWDH, QTRZDW1, QTRZDWDZ1, QTRZDWSWDJH1, QTRZDWDH1, QTRZDW2, QTRZDWDZ2, "
                   "QTRZDWSWDJH2, QTRZDWDH2, JNSPDWMC, JNSPDWSWDJH, JNSPDWDZ, JNSPDWYZBM, JNSPDWDH, JWPQDWMCZW, "
                   "JWPQDWMCYW, JWPQDWDZZW, JWPQDWDZYW, ZFDD, SFGY, NSRZT, WYSBH, GXBZ", true },
    // (with the receipt print mark SFDY, so that a cancelled correction keeps its receipts printed
    // and a rebuild in the correction knows what was printed)
    { "KJSDSBGB|KJSDSBGBBG", "KJYWRBM, WYSBH, NSRXM, ZZLX, ZZHM, SDXM, FFYF, ZZRQ, QSRQ, SRE, YLBX, YLOBX, SYBX, ZFGJJ, "
                             "QTMSSD, MSXMHJ, BZSSD, FYKCBZ, YXKCSY, ZYKCDJZE, YNSSDE, SL, SSKCS, YNSE, JMSE, SJYNSE, BZ, BS, SFDY",
        true },
    { "ZCGZXJMXB|ZCGZXJMXBBG", "KJYWRBM, GH, XM, ZZLX, ZZHM, SDXM, QSRQ, ZZRQ, FFYF, YFGZ, YLBX, YLOBX, SYBX, ZFGJJ, "
                               "QTMSSD, MSXMHJ, BZSSD, FYKCBZ, SJJZE, ZYKCJZE, YNSSDE, SL, SSKCS, YNSE, JMSE, YSBSRE, "
                               "CBYNSE, CBBZ, SJYNSE, WYSBH, GXBZ, ZCYF", true },
    { "WJRYXJMXB|WJRYXJMXBBG", "KJYWRBM, GH, XM, ZZLX, ZZHM, FFYF, GJ, SYGS, SDXM, QSRQ, ZZRQ, GZXJZE, DYTS, JNTS, RMB1, "
                               "BZ1, JE1, PJ1, BZ2, JE2, PJ2, JWTS, RMB2, BZ3, JE3, PJ3, BZ4, JE4, PJ4, MSXMHJ, ZFBT, HSBT, "
                               "XYF, BQF, CCBT, TQF, YYPXF, ZNJYF, QTFY, FYKCBZ, SJJZE, ZYKCJZE, YNSSDE, SL, SSKCS, YNSE, "
                               "JMSE, YSBSRE, CBYNSE, CBBZ, SJYNSE, WYSBH, GXBZ, ZCYF, SKFDXS, SKFDJE", true },
    { "QNYCXSR|QNYCXSRBG", "KJYWRBM, GH, XM, ZZLX, ZZHM, SDXM, FFYF, QSRQ, ZZRQ, YFGZ, YLBX, YLOBX, SYBX, ZFGJJ, QTMSSD, "
                           "MSXMHJ, BZSSD, FYKCBZ, JJE, YNSSDE, SL, SSKCS, YNSE, JMSE, YSBSRE, CBYNSE, CBBZ, SJYNSE, "
                           "WYSBH, GXBZ, ZCYF", true },
    { "WZSGRSYJJB|WZSGRSYJJBBG", "KJYWRBM, GH, XM, ZZLX, ZZHM, GJ, SDXM, FFYF, QSRQ, ZZRQ, JNTS, JJE, YNSSDE, SL, SSKCS, "
                                 "YSBSRE, CBYNSE, CBBZ, YNSE, SJYNSE, WYSBH, GXBZ, ZCYF", false },
    { "BFGZB|BFGZBBG", "KJYWRBM, GH, XM, ZZLX, ZZHM, SDXM, QSRQ, ZZRQ, FFYF, YFGZ, YLBX, YLOBX, SYBX, ZFGJJ, QTMSSD, "
                       "MSXMHJ, BZSSD, FYKCBZ, BFE, GZHJ, ZYKCJZE, YNSSDE, SL, SSKCS, YNSE, JMSE, YJSE, YSBSRE, CBYNSE, "
                       "CBBZ, SJYNSE, WYSBH, GXBZ, ZCYF, BFYF", false },
    { "TSHYGZXJB|TSHYGZXJBBG", "KJYWRBM, GH, XM, ZZLX, ZZHM, SDXM, QSRQ, ZZRQ, FFYF, YFGZZE, YLBX, YLOBX, SYBX, ZFGJJ, "
                               "QTMSSD, MSXMHJ, BZSSD, FYKCBZ, ZYKCJZE, YYNSSDE, SL, SSKCS, NYNSE, JMSE, YJSE, YSBSRE, "
                               "CBYNSE, CBBZ, SJYNSE, WYSBH, GXBZ, ZCYF", false },
    { "NTBCB|NTBCBBG", "KJYWRBM, GH, XM, ZZLX, ZZHM, SDXM, QSRQ, ZZRQ, FFYF, YFGZ, YLBX, YLOBX, SYBX, ZFGJJ, QTMSSD, "
                       "MSXMHJ, BZSSD, FYKCBZ, YYNSSDE, BCE, FTYFS, YJBCE, YNSSDE, SL, SSKCS, YNSE, YJSE, YSBSRE, CBYNSE, "
                       "CBBZ, SJYNSE, WYSBH, GXBZ, ZCYF", false },
    { "TQTXBTB|TQTXBTBBG", "KJYWRBM, GH, XM, ZZLX, ZZHM, SDXM, QSRQ, ZZRQ, FFYF, FYKCBZ, YCXBTSRE, FTYFS, YJBTE, "
                           "YJYNSSDE, SL, SSKCS, YNSE, YSBSRE, CBYNSE, SJYNSE, WYSBH, CBBZ, GXBZ, ZCYF", false },
    { "JCHTBCB|JCHTBCBBG", "KJYWRBM, GH, XM, ZZLX, ZZHM, SDXM, QSRQ, ZZRQ, FFYF, BCE, MZE, GZNX, YLBX, YLOBX, SYBX, "
                           "ZFGJJ, QTMSSD, MSXMHJ, BZSSD, FYKCBZ, YNSSDE, SL, SSKCS, YSBSRE, CBYNSE, CBBZ, YNSE, SJYNSE, "
                           "WYSBH, GXBZ, ZCYF", false },
    { "GPQQXQSRMXB|GPQQXQSRMXBBG", "KJYWRBM, GH, XM, ZZLX, ZZHM, SDXM, QSRQ, ZZRQ, FFYF, XQSR, GDYFS, YNSSDE, SL, SSKCS, "
                                   "YNSE, JMSE, YSBSRE, CBYNSE, CBBZ, SJYNSE, WYSBH, GXBZ, ZCYF, LJXQSR, LJYNSE", false },
    { "QYNJB|QYNJBBG", "KJYWRBM, GH, XM, ZZLX, ZZHM, SDXM, QSRQ, ZZRQ, FFYF, YFGZ, FYKCBZ, QYJFE, YNSSDE, SL, SSKCS, "
                       "YNSE, JMSE, YSBSRE, CBYNSE, CBBZ, SJYNSE, WYSBH, GXBZ, ZCYF", false },
    { "XSGZRSDB|XSGZRSDBBG", "KJYWRBM, XM, ZZLX, ZZHM, GZDW, SDXM, QSRQ, ZZRQ, FFYF, ZQZH, GPMC, GPDM, MGJSJG, ZRGS, "
                             "SJZRSRE, XSGYZ, HLSF, YZSFHJ, YNSSDE, SL, SSKCS, YNSE, JMSE, YSBSRE, CBYNSE, CBBZ, SJYNSE, "
                             "WYSBH, GXBZ, ZCYF, ZCID", true },
    { "FGZXJB|FGZXJBBG", "KJYWRBM, XM, ZZLX, ZZHM, GZDW, SDXM, QSRQ, ZZRQ, FFYF, SRE, YXKCSF, FYKCBZ, SJJZE, ZYKCJZE, "
                         "YNSSDE, SL, SSKCS, YNSE, JMSE, YSBSRE, CBYNSE, CBBZ, SJYNSE, XDSL, WYSBH, GXBZ, ZCYF, ZCID", true },
    { "SBZB|SBZBBG", "KJYWRBM, WYSBH, SBYF, YHM, SBSJ, SBBZ, SBFK, KKFK, SBFS, FKFS, SLXH, SBLX, SBCS", false },
    { "SBCB|SBCBBG", "KJYWRBM, WYSBH, LBID, GXBZ", false },
    { "WJRYBZJEPJB|WJRYBZJEPJBBG", "KJYWRBM, ZZLX, ZZHM, QSRQ, ZZRQ, CBBZ, ZCYF, ZFLX, BZ, JE, PJ", true },
    { "CZTFYJSEB|CZTFYJSEBBG", "KJYWRBM, FFYF, DYYJSE", false },
    { "FKB|FKBBG", "WYSBH, KJYWRBM, XMLMC, XMLWJ, FFYF, JSSJ, JSR, FKLB, FKCLBZ, YNSE, SJSE, MID", false },
};

// Gives the shared list for a live or copy name in any letter case, so "sbcb" and "SBCBBG" reach
// the same entry; an unknown name gives nullptr.
const TColList* findList(const QString& table)
{
    // Built once, on the first call. The pointers stay valid because kColLists is static and
    // constant.
    static const QHash<QString, const TColList*> index = [] {
        QHash<QString, const TColList*> h;
        for (const TColList& l : kColLists)
            for (const QString& n : QString::fromLatin1(l.names).split(QLatin1Char('|')))
                h.insert(n, &l);
        return h;
    }();
    return index.value(table.trimmed().toUpper(), nullptr);
}

// An empty text gives an empty list and not one blank name; the detail table without merge columns
// relies on that. Trimming lets later code compare and prefix the bare names.
QStringList splitCols(const char* cols)
{
    QStringList out;
    for (const QString& c : QString::fromLatin1(cols).split(QLatin1Char(','), Qt::SkipEmptyParts))
        out << c.trimmed();
    return out;
}

// Expands a star into the table's columns, each with the prefix in front of the star. For SBCB,
// "P.*" becomes "P.KJYWRBM, P.WYSBH, P.LBID, P.GXBZ". Text behind the star is dropped.
QString buildCols(const TColList* list, const QString& spec, int dbType, bool dropCbbz)
{
    const QString trimmed = spec.trimmed();
    const qsizetype star = trimmed.indexOf(QLatin1Char('*'));
    // An unknown table also returns its spec as it stands, so "*" remains "*" there and the
    // database's own column order applies.
    if (star < 0 || !list)
        return spec;
    const QString prefix = trimmed.left(star).trimmed();
    QStringList cols = splitCols(list->cols);
    // Removed before the prefix is added, since afterwards the entry would read "P.CBBZ" and no
    // longer match.
    if (dropCbbz)
        cols.removeAll(QStringLiteral("CBBZ"));
    // Types 0 and 3 copy the id explicitly, and types 2 and 4 omit it so that the database assigns
    // one. For another type the empty text tells the caller that no column list can be built.
    if (list->idFirst) {
        if (dbType == 0 || dbType == 3)
            cols.prepend(QStringLiteral("ID"));
        else if (dbType != 2 && dbType != 4)
            return QString();
    }
    // Every item carries the prefix (a list that joins two items without a blank as well).
    for (QString& c : cols)
        c = prefix + c;
    return cols.join(QStringLiteral(", "));
}

} // namespace

// The same vector is handed out on every call, so pointers into it stay valid for the life of the
// process.
const std::vector<TDetailTable>& DetailTables()
{
    // The flags follow the order blocks, hasId, zcidMatch, yearEnd, merged. The taken and added
    // columns must exist in the table's column list and must not include CBBZ, which the merge
    // sets itself. zcidMatch is set for the two tables whose lists contain ZCID.
    static const std::vector<TDetailTable> tables {
        { "ZCGZXJMXB", true, true, false, false, true, "YNSSDE, SL, SSKCS, YNSE, BZSSD", "SJYNSE, YFGZ" },
        { "WJRYXJMXB", true, true, false, false, true,
            "YNSSDE, SL, SSKCS, YNSE, JNTS, RMB1, BZ1, JE1, PJ1, BZ2, JE2, PJ2, JWTS, RMB2, BZ3, JE3, PJ3, BZ4, JE4, PJ4",
            "SJYNSE, GZXJZE" },
        { "WJRYBZJEPJB", true, true, false, false, false, "", "" },
        { "QNYCXSR", true, true, false, false, true, "YNSSDE, SL, SSKCS, YNSE, BZSSD", "SJYNSE, JJE" },
        { "WZSGRSYJJB", false, false, false, false, true, "YNSSDE, SL, SSKCS, YNSE, JNTS", "SJYNSE, JJE" },
        { "TSHYGZXJB", false, false, false, true, true, "YYNSSDE, SL, SSKCS, NYNSE, BZSSD", "SJYNSE, YFGZZE" },
        { "NTBCB", false, false, false, false, true, "YNSSDE, SL, SSKCS, YNSE, BZSSD, FTYFS", "SJYNSE, BCE" },
        { "TQTXBTB", false, false, false, false, true, "YJYNSSDE, SL, SSKCS, YNSE, FTYFS", "SJYNSE, YCXBTSRE" },
        { "JCHTBCB", false, false, false, false, true, "YNSSDE, SL, SSKCS, YNSE, BZSSD, GZNX", "SJYNSE, BCE" },
        { "GPQQXQSRMXB", false, false, false, false, true, "YNSSDE, SL, SSKCS, YNSE, GDYFS, LJXQSR, LJYNSE, JMSE",
            "SJYNSE, XQSR" },
        { "QYNJB", false, false, false, false, true, "YNSSDE, SL, SSKCS, YNSE, JMSE", "SJYNSE, QYJFE" },
        { "XSGZRSDB", true, true, true, false, true, "YNSSDE, SL, SSKCS, YNSE", "SJYNSE, SJZRSRE" },
        { "FGZXJB", true, true, true, false, true, "YNSSDE, SL, SSKCS, YNSE, FYKCBZ", "SJYNSE, SRE" },
    };
    return tables;
}

// Knows only the live names: a name ending in BG gives nullptr, so the caller has to cut the
// suffix first.
const TDetailTable* FindDetailTable(const QString& name)
{
    for (const TDetailTable& t : DetailTables())
        if (name.compare(QLatin1String(t.name), Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

QString GetSQLCols(const QString& table, const QString& spec, int dbType)
{
    return buildCols(findList(table), spec, dbType, false);
}

// Cuts a BG suffix to test whether the name belongs to a detail table. For other tables, such as
// SBZB, the spec comes back unexpanded, with its star still in it.
QString GetSQLCols_BkZc(const QString& table, const QString& spec, int dbType)
{
    const TColList* list = findList(table);
    if (!list || !FindDetailTable(table.toUpper().endsWith(QLatin1String("BG")) ? table.left(table.size() - 2) : table))
        return spec;
    return buildCols(list, spec, dbType, true);
}

// Judges by the last two letters alone, in any case, without checking that such a copy table is
// listed.
bool IsBgTable(const QString& table)
{
    return table.right(2).toLower() == QLatin1String("bg");
}

// Writes err only on failure, so a text the caller already holds there survives a successful
// statement.
bool Exec(const TSql& s, QString* err)
{
    TADOQuery q;
    QString msg;
    const bool ok = ExecADOQuery(s.text, q, false, s.params, &msg);
    if (!ok && err)
        *err = msg;
    return ok;
}

bool Open(const TSql& s, TADOQuery& q)
{
    return ExecADOQuery(s.text, q, true, s.params);
}

// Stops at the first table that gives a row. False means "no row" only while failed is false, so
// the caller must look at failed before trusting the answer.
bool AnyDetailRow(const QString& sql, const TDBParams& params, bool mergedOnly, bool& failed)
{
    failed = false;
    for (const TDetailTable& t : DetailTables()) {
        if (mergedOnly && !t.merged)
            continue;
        TADOQuery q;
        if (!Open({ sql.arg(QString::fromLatin1(t.name).toLower()), params }, q)) {
            failed = true;
            return false;
        }
        if (!q.IsEmpty())
            return true;
    }
    return false;
}

// Besides the table name for "%1", the statement gets a month column for "%2": ffyf for the
// row-merged tables and zcyf for the other one. The parameters are requested anew for each table,
// so the bound values may depend on its flags.
int MaxOverDetailTables(const QString& sql, const std::function<TDBParams(const TDetailTable&)>& params, bool mergedOnly,
    bool& failed)
{
    int best = 0;
    for (const TDetailTable& t : DetailTables()) {
        if (mergedOnly && !t.merged)
            continue;
        TADOQuery q;
        if (!Open({ sql.arg(QString::fromLatin1(t.name).toLower(), t.merged ? QStringLiteral("ffyf") : QStringLiteral("zcyf")),
                        params(t) },
                q)) {
            // A maximum over only some of the tables could be too low, so the levels found so far
            // are discarded.
            failed = true;
            return 0;
        }
        if (!q.IsEmpty())
            best = qMax(best, q.FieldByName(QStringLiteral("l")).AsInteger());
    }
    return best;
}

namespace {
// The names a and k must match the :a and :k placeholders that sourceFilter writes.
TDBParams keyParams(const QString& agent, const QString& key)
{
    return { { QStringLiteral("a"), agent }, { QStringLiteral("k"), key } };
}

// The filter is shared by the copy and the block bound, so that both select the same rows; if they
// differed, the blocks would no longer fit the rows being copied.
QString sourceFilter(const TXzContext& c, const QString& keyColumn)
{
    QString f = QStringLiteral("kjywrbm = :a AND %1 = :k").arg(keyColumn);
    // A copy table can hold several levels of the same rows. Without the level, a restore would
    // bring back all of them together, and xzzclb = 0 keeps out copies of another kind.
    if (!c.backup)
        f += QStringLiteral(" AND xzzclb = 0 AND xzcs = :l");
    return f;
}
} // namespace

// Backing up SBCB by WYSBH gives "INSERT INTO SBCBBG (KJYWRBM, WYSBH, LBID, GXBZ, XZCS) SELECT
// KJYWRBM, WYSBH, LBID, GXBZ, :l FROM SBCB" plus the filter. A restore swaps the tables and leaves
// XZCS out, since the live table's list has no such column.
TSql CopyStatement(const TXzContext& c, const QString& source, const QString& target, const QString& keyColumn,
    const QString& agent, const QString& key, bool ranged, qint64 lo, qint64 hi)
{
    TSql s;
    // Picks the live table's name in both directions: it is the source of a backup and the target
    // of a restore.
    const QString cols = GetSQLCols(c.backup ? source : target, QStringLiteral("*"), c.dbType);
    // A statement with empty text and no parameters signals that this database type has no column
    // list for the table.
    if (cols.isEmpty())
        return s;
    if (c.backup)
        s.text = QStringLiteral("INSERT INTO %1 (%2, XZCS) SELECT %2, :l FROM %3 WHERE %4").arg(target, cols, source,
            sourceFilter(c, keyColumn));
    else
        s.text = QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM %3 WHERE %4").arg(target, cols, source,
            sourceFilter(c, keyColumn));
    s.params = keyParams(agent, key);
    // Needed in both directions: a backup selects :l as the new XZCS, a restore matches it in the
    // filter.
    s.params << TDBParam { QStringLiteral("l"), c.level };
    if (ranged) {
        // The lower bound is exclusive and the upper inclusive, so passing one block's hi as the
        // next block's lo neither repeats nor skips a row.
        s.text += QStringLiteral(" AND id > :lo AND id <= :hi");
        if (c.dbType == 3)
            s.text += QStringLiteral(" ORDER BY id");
        s.params << TDBParam { QStringLiteral("lo"), lo } << TDBParam { QStringLiteral("hi"), hi };
    }
    return s;
}

// With ids 3, 7, 9 and a block of 2, lo 0 gives 7, lo 7 gives 9, and lo 9 gives NULL: max without
// rows still returns one row, so the end shows in the value and not in an empty result.
TSql BlockBoundStatement(const TXzContext& c, const QString& source, const QString& keyColumn, const QString& agent,
    const QString& key, qint64 lo)
{
    TSql s;
    const QString inner = QStringLiteral("FROM %1 WHERE %2 AND id > :lo ORDER BY id").arg(source, sourceFilter(c, keyColumn));
    // A zero or negative block size falls back to 5000, since a limit of 0 would select nothing
    // and look like the end of the rows.
    const QString n = QString::number(c.block > 0 ? c.block : 5000);
    switch (c.dbType) {
    // SQL Server accepts ORDER BY inside a subquery only together with TOP or a similar limit.
    case 2:
        s.text = QStringLiteral("SELECT max(id) AS bound FROM (SELECT TOP %1 id %2) t").arg(n, inner);
        break;
    // Oracle assigns ROWNUM before it sorts, so the sorting has to be finished in the inner query
    // for the limit to take the lowest ids.
    case 3:
        s.text = QStringLiteral("SELECT max(id) AS bound FROM (SELECT id %1) WHERE ROWNUM <= %2").arg(inner, n);
        break;
    default:
        s.text = QStringLiteral("SELECT max(id) AS bound FROM (SELECT id %1 LIMIT %2) t").arg(inner, n);
        break;
    }
    s.params = keyParams(agent, key);
    s.params << TDBParam { QStringLiteral("lo"), lo };
    // Bound only for a restore, because the filter of a backup contains no :l.
    if (!c.backup)
        s.params << TDBParam { QStringLiteral("l"), c.level };
    return s;
}

// Overwrites the taken columns and sums the added ones, from the CBBZ 2 row into the CBBZ 0 row of
// the same person and month. Pass only tables marked merged: without columns the Oracle form would
// have an empty SET list.
TSql MergeStatement(const TDetailTable& t, int dbType, const QString& agent, const QString& ffyf)
{
    TSql s;
    const QString table = QLatin1String(t.name);
    const QStringList taken = splitCols(t.taken);
    const QStringList added = splitCols(t.added);
    // The person and month alone may match several normal rows in these tables; comparing the ID
    // with ZCID ties the self-check row to the one it names.
    const auto idMatch = [&t](const QString& self) {
        return t.zcidMatch ? QStringLiteral(" AND %1.ID = b.ZCID").arg(self) : QString();
    };
    s.params = { { QStringLiteral("a"), agent }, { QStringLiteral("m"), ffyf } };
    QStringList sets;
    switch (dbType) {
    case 0: // SQLite: UPDATE ... FROM
    case 2: { // SQL Server: the same join in a from clause
        // SQLite refers to the updated row by the table's name, while SQL Server uses the alias a
        // from its FROM clause.
        const QString self = dbType == 0 ? table : QStringLiteral("a");
        for (const QString& c : taken)
            sets << QStringLiteral("%1 = b.%1").arg(c);
        // COALESCE keeps a missing amount from turning the sum into NULL: 100 and 20 give 120, 100
        // and NULL give 100.
        for (const QString& c : added)
            sets << QStringLiteral("%1 = COALESCE(%2.%1, 0) + COALESCE(b.%1, 0)").arg(c, self);
        // Takes the row out of the CBBZ = 0 condition, so running the statement again cannot add
        // the same amounts twice.
        sets << QStringLiteral("CBBZ = 99");
        const QString join = QStringLiteral("b.KJYWRBM = %1.KJYWRBM AND b.ZZLX = %1.ZZLX AND b.ZZHM = %1.ZZHM AND "
                                            "b.FFYF = %1.FFYF AND b.CBBZ = 2")
                                 .arg(self)
            + idMatch(self);
        if (dbType == 0)
            s.text = QStringLiteral("UPDATE %1 SET %2 FROM %1 AS b WHERE %3 AND %1.KJYWRBM = :a AND %1.FFYF = :m AND "
                                    "%1.CBBZ = 0")
                         .arg(table, sets.join(QStringLiteral(", ")), join);
        else
            s.text = QStringLiteral("UPDATE a SET %2 FROM %1 a INNER JOIN %1 b ON %3 WHERE a.KJYWRBM = :a AND "
                                    "a.FFYF = :m AND a.CBBZ = 0")
                         .arg(table, sets.join(QStringLiteral(", ")), join);
        break;
    }
    case 3: { // Oracle: correlated subqueries on the self-check row
        const QString join = QStringLiteral("b.KJYWRBM = a.KJYWRBM AND b.ZZLX = a.ZZLX AND b.ZZHM = a.ZZHM AND "
                                            "b.FFYF = a.FFYF AND b.CBBZ = 2")
            + idMatch(QStringLiteral("a"));
        // Columns and values are paired by position, so both lists must grow in the same order:
        // first taken, then added.
        QStringList cols = taken;
        QStringList vals;
        for (const QString& c : taken)
            vals << QStringLiteral("b.%1").arg(c);
        for (const QString& c : added) {
            cols << c;
            vals << QStringLiteral("NVL(a.%1, 0) + NVL(b.%1, 0)").arg(c);
        }
        // EXISTS protects normal rows without a self-check row; otherwise the empty subquery would
        // set their columns to NULL and mark them 99. ROWNUM = 1 is there because Oracle rejects a
        // subquery that returns more than one row here.
        s.text = QStringLiteral("UPDATE %1 a SET (%2) = (SELECT %3 FROM %1 b WHERE %4 AND ROWNUM = 1), CBBZ = 99 "
                                "WHERE a.KJYWRBM = :a AND a.FFYF = :m AND a.CBBZ = 0 AND EXISTS (SELECT 1 FROM %1 b "
                                "WHERE %4)")
                     .arg(table, cols.join(QStringLiteral(", ")), vals.join(QStringLiteral(", ")), join);
        break;
    }
    // Other database types get an empty text, although a and m are already bound.
    default:
        break;
    }
    return s;
}

// Expects the date as yyyy-mm-dd and does not check it. An empty date becomes the literal '' on
// every type, which Oracle reads as NULL.
QString DateLiteral(const QString& isoDate, int dbType)
{
    if (isoDate.isEmpty())
        return QStringLiteral("''");
    switch (dbType) {
    case 0:
        return DBQuoted(isoDate);
    case 3:
        return QStringLiteral("to_date(%1,'yyyy-mm-dd')").arg(DBQuoted(isoDate));
    default:
        return DBQuoted(isoDate);
    }
}

// ---- the guard

namespace {
// Protects the owner and the depth only while they are read or changed; it is not held during the
// operation itself.
std::mutex gGuardMutex;
// Meaningful only while the depth is above 0.
Qt::HANDLE gGuardOwner = nullptr;
int gGuardDepth = 0;
} // namespace

// Does not wait for a running operation: another thread's guard is simply not held, so the caller
// must ask Held() before going on. A nested guard on the owning thread raises the depth from 1 to
// 2 and is held as well.
TXzGuard::TXzGuard()
{
    std::lock_guard<std::mutex> lock(gGuardMutex);
    const Qt::HANDLE me = QThread::currentThreadId();
    if (gGuardDepth == 0 || gGuardOwner == me) {
        gGuardOwner = me;
        ++gGuardDepth;
        held_ = true;
    }
}

TXzGuard::~TXzGuard()
{
    // A refused guard never raised the depth; lowering it here would end the hold of the thread
    // that is still working.
    if (!held_)
        return;
    std::lock_guard<std::mutex> lock(gGuardMutex);
    // Only the outermost guard frees the owner: after a nested one the depth goes from 2 to 1 and
    // other threads are still refused.
    if (--gGuardDepth == 0)
        gGuardOwner = nullptr;
}

QString TXzGuard::RefusedText()
{
    return QStringLiteral("另一个修正或自查操作正在进行，请稍后再试！");
}

} // namespace Zcxz
