// The columns of the detail tables (and of the few other tables whose rows are read and written
// column by column), in their one fixed order.
#include "f_DetailColumns.h"

#include <QHash>

namespace {

// One table of the list. Names must be written in upper case, because a lookup turns the name
// asked for into upper case and then compares exactly. A column belongs in one of the two lists
// only; in both it would appear twice in the full order.
struct DetailColumnsEntry {
    const char* table;
    QStringList columns;  // in table order; the change copies carry these
    QStringList local;    // after them: columns of the working table the change copies do not carry
};

// The source from which index() is built. It is made on the first call, and AddDetailColumnForTest
// may read it without causing the index to be built.
const QList<DetailColumnsEntry>& entries()
{
    // Each table may stand here once: a second entry of the same name would replace the first in
    // the hashes but be listed twice in the table names. KJYWRXXB shows the split: 16 copied
    // columns and the local SFSS, so DetailColumns gives 17 names with SFSS last, and
    // DetailCopyColumns gives the first 16.
    static const QList<DetailColumnsEntry> e{
    {"KJYWRXXB", {"KJYWRMC", "KJYWRBM", "NSRSBH", "ZGSWJG", "YZBM", "DZ", "DH", "DZXX", "CWFZR", "FRDB", "DJZCLX", "HY", "SBYF", "ASPZCM", "GSGBZE", "GXBZ"}, {"SFSS"}},
    {"NSRJCXXZB", {"GH", "KJYWRBM", "ZZLX", "ZZHM", "XM", "GJ", "XB", "CSNY", "ZZ", "DH", "HJSZD", "YZBM", "DZYJ", "SFGD", "SFGY", "SFYZS", "GZDW", "XDGJM", "NSRZT", "BMXX", "PYM", "GXBZ", "DRBZ"}, {}},
    {"NSRJCXXB", {"GH", "KJYWRBM", "XM", "CSRQ", "XB", "XL", "ZY", "ZW", "ZZLX", "ZZHM", "DZYJ", "LXDH", "YZBM", "ZZ", "YLBX", "YLOBX", "SYBX", "ZFGJJ", "HJSZD", "SFGY", "SFYZS", "GZDW", "NSRZT", "WYSBH", "GXBZ"}, {}},
    {"GDTZZXXB", {"KJYWRBM", "ZZLX", "ZZHM", "XM", "GJ", "XB", "ZZ", "DH", "YZBM", "DZYJ", "GSGBZE", "GRGBZE", "HJSZD", "NSRZT", "GXBZ", "WYSBH"}, {}},
    {"WJRYJCXXB", {"KJYWRBM", "GH", "XMZW", "XMYW", "ZZLX", "ZZHM", "HZHM", "XB", "CSNY", "GJ", "XDGJM", "CSDZW", "CSDYW", "JWDZZW", "JWDZYW", "JLZLX", "JLZHM", "LDJYZHM", "LXDZ", "YZBM", "LXDH", "ZY", "JNZW", "JWZW", "RJSJ", "RZQX", "YJZHSJ", "YJLJSJ", "JNRZDW", "JNRZDWDZ", "JNRZDWSWDJH", "JNRZDWYZBM", "JNRZDWDH", "QTRZDW1", "QTRZDWDZ1", "QTRZDWSWDJH1", "QTRZDWDH1", "QTRZDW2", "QTRZDWDZ2", "QTRZDWSWDJH2", "QTRZDWDH2", "JNSPDWMC", "JNSPDWSWDJH", "JNSPDWDZ", "JNSPDWYZBM", "JNSPDWDH", "JWPQDWMCZW", "JWPQDWMCYW", "JWPQDWDZZW", "JWPQDWDZYW", "ZFDD", "SFGY", "NSRZT", "WYSBH", "GXBZ"}, {}},
    // the withholding report: its change copy keeps the receipts' print mark SFDY, so that a
    // cancelled correction keeps them printed and a rebuild in a correction knows what was printed
    {"KJSDSBGB", {"ID", "KJYWRBM", "WYSBH", "NSRXM", "ZZLX", "ZZHM", "SDXM", "FFYF", "ZZRQ", "QSRQ", "SRE", "YLBX", "YLOBX", "SYBX", "ZFGJJ", "QTMSSD", "MSXMHJ", "BZSSD", "FYKCBZ", "YXKCSY", "ZYKCDJZE", "YNSSDE", "SL", "SSKCS", "YNSE", "JMSE", "SJYNSE", "BZ", "BS", "SFDY"}, {}},
    {"SBB", {"LBID", "WYSBH", "KJYWRBM", "YHM", "FFYF", "SBSJ", "SBBZ", "GXBZ", "SBFK", "KKFK", "SBFS", "FKFS", "SBWYSBH"}, {}},
    {"ZCGZXJMXB", {"KJYWRBM", "GH", "XM", "ZZLX", "ZZHM", "SDXM", "QSRQ", "ZZRQ", "FFYF", "YFGZ", "YLBX", "YLOBX", "SYBX", "ZFGJJ", "QTMSSD", "MSXMHJ", "BZSSD", "FYKCBZ", "SJJZE", "ZYKCJZE", "YNSSDE", "SL", "SSKCS", "YNSE", "JMSE", "YSBSRE", "CBYNSE", "CBBZ", "SJYNSE", "WYSBH", "GXBZ", "ZCYF"}, {}},
    {"WJRYXJMXB", {"KJYWRBM", "GH", "XM", "ZZLX", "ZZHM", "FFYF", "GJ", "SYGS", "SDXM", "QSRQ", "ZZRQ", "GZXJZE", "DYTS", "JNTS", "RMB1", "BZ1", "JE1", "PJ1", "BZ2", "JE2", "PJ2", "JWTS", "RMB2", "BZ3", "JE3", "PJ3", "BZ4", "JE4", "PJ4", "MSXMHJ", "ZFBT", "HSBT", "XYF", "BQF", "CCBT", "TQF", "YYPXF", "ZNJYF", "QTFY", "FYKCBZ", "SJJZE", "ZYKCJZE", "YNSSDE", "SL", "SSKCS", "YNSE", "JMSE", "YSBSRE", "CBYNSE", "CBBZ", "SJYNSE", "WYSBH", "GXBZ", "ZCYF", "SKFDXS", "SKFDJE"}, {}},
    {"QNYCXSR", {"KJYWRBM", "GH", "XM", "ZZLX", "ZZHM", "SDXM", "FFYF", "QSRQ", "ZZRQ", "YFGZ", "YLBX", "YLOBX", "SYBX", "ZFGJJ", "QTMSSD", "MSXMHJ", "BZSSD", "FYKCBZ", "JJE", "YNSSDE", "SL", "SSKCS", "YNSE", "JMSE", "YSBSRE", "CBYNSE", "CBBZ", "SJYNSE", "WYSBH", "GXBZ", "ZCYF"}, {}},
    {"WZSGRSYJJB", {"KJYWRBM", "GH", "XM", "ZZLX", "ZZHM", "GJ", "SDXM", "FFYF", "QSRQ", "ZZRQ", "JNTS", "JJE", "YNSSDE", "SL", "SSKCS", "YSBSRE", "CBYNSE", "CBBZ", "YNSE", "SJYNSE", "WYSBH", "GXBZ", "ZCYF"}, {}},
    {"BFGZB", {"KJYWRBM", "GH", "XM", "ZZLX", "ZZHM", "SDXM", "QSRQ", "ZZRQ", "FFYF", "YFGZ", "YLBX", "YLOBX", "SYBX", "ZFGJJ", "QTMSSD", "MSXMHJ", "BZSSD", "FYKCBZ", "BFE", "GZHJ", "ZYKCJZE", "YNSSDE", "SL", "SSKCS", "YNSE", "JMSE", "YJSE", "YSBSRE", "CBYNSE", "CBBZ", "SJYNSE", "WYSBH", "GXBZ", "ZCYF", "BFYF"}, {}},
    {"TSHYGZXJB", {"KJYWRBM", "GH", "XM", "ZZLX", "ZZHM", "SDXM", "QSRQ", "ZZRQ", "FFYF", "YFGZZE", "YLBX", "YLOBX", "SYBX", "ZFGJJ", "QTMSSD", "MSXMHJ", "BZSSD", "FYKCBZ", "ZYKCJZE", "YYNSSDE", "SL", "SSKCS", "NYNSE", "JMSE", "YJSE", "YSBSRE", "CBYNSE", "CBBZ", "SJYNSE", "WYSBH", "GXBZ", "ZCYF"}, {"ZFBT", "HSBT", "XYF", "BQF", "CCBT", "TQF", "YYPXF", "ZNJYF", "QTFY"}},
    {"NTBCB", {"KJYWRBM", "GH", "XM", "ZZLX", "ZZHM", "SDXM", "QSRQ", "ZZRQ", "FFYF", "YFGZ", "YLBX", "YLOBX", "SYBX", "ZFGJJ", "QTMSSD", "MSXMHJ", "BZSSD", "FYKCBZ", "YYNSSDE", "BCE", "FTYFS", "YJBCE", "YNSSDE", "SL", "SSKCS", "YNSE", "YJSE", "YSBSRE", "CBYNSE", "CBBZ", "SJYNSE", "WYSBH", "GXBZ", "ZCYF"}, {}},
    {"JCHTBCB", {"KJYWRBM", "GH", "XM", "ZZLX", "ZZHM", "SDXM", "QSRQ", "ZZRQ", "FFYF", "BCE", "MZE", "GZNX", "YLBX", "YLOBX", "SYBX", "ZFGJJ", "QTMSSD", "MSXMHJ", "BZSSD", "FYKCBZ", "YNSSDE", "SL", "SSKCS", "YSBSRE", "CBYNSE", "CBBZ", "YNSE", "SJYNSE", "WYSBH", "GXBZ", "ZCYF"}, {}},
    {"GPQQXQSRMXB", {"KJYWRBM", "GH", "XM", "ZZLX", "ZZHM", "SDXM", "QSRQ", "ZZRQ", "FFYF", "XQSR", "GDYFS", "YNSSDE", "SL", "SSKCS", "YNSE", "JMSE", "YSBSRE", "CBYNSE", "CBBZ", "SJYNSE", "WYSBH", "GXBZ", "ZCYF", "LJXQSR", "LJYNSE"}, {}},
    {"FGZXJB", {"ID", "KJYWRBM", "XM", "ZZLX", "ZZHM", "GZDW", "SDXM", "QSRQ", "ZZRQ", "FFYF", "SRE", "YXKCSF", "FYKCBZ", "SJJZE", "ZYKCJZE", "YNSSDE", "SL", "SSKCS", "YNSE", "JMSE", "YSBSRE", "CBYNSE", "CBBZ", "SJYNSE", "XDSL", "WYSBH", "GXBZ", "ZCYF", "ZCID"}, {}},
    {"SBZB", {"KJYWRBM", "WYSBH", "SBYF", "YHM", "SBSJ", "SBBZ", "SBFK", "KKFK", "SBFS", "FKFS", "SLXH", "SBLX", "SBCS"}, {}},
    {"SBCB", {"KJYWRBM", "WYSBH", "LBID", "GXBZ"}, {}},
    {"WJRYBZJEPJB", {"KJYWRBM", "ZZLX", "ZZHM", "QSRQ", "ZZRQ", "CBBZ", "ZCYF", "ZFLX", "BZ", "JE", "PJ"}, {}},
    {"QYNJB", {"KJYWRBM", "GH", "XM", "ZZLX", "ZZHM", "SDXM", "QSRQ", "ZZRQ", "FFYF", "YFGZ", "QYJFE", "FYKCBZ", "YNSSDE", "SL", "SSKCS", "YNSE", "JMSE", "YSBSRE", "CBYNSE", "CBBZ", "SJYNSE", "WYSBH", "GXBZ", "ZCYF"}, {}},
    {"XSGZRSDB", {"KJYWRBM", "XM", "ZZLX", "ZZHM", "GZDW", "SDXM", "QSRQ", "ZZRQ", "FFYF", "ZQZH", "GPMC", "GPDM", "MGJSJG", "ZRGS", "SJZRSRE", "XSGYZ", "HLSF", "YZSFHJ", "YNSSDE", "SL", "SSKCS", "YNSE", "JMSE", "YSBSRE", "CBYNSE", "CBBZ", "SJYNSE", "WYSBH", "GXBZ", "ZCYF", "ID", "ZCID"}, {}},
    {"TQTXBTB", {"KJYWRBM", "GH", "XM", "ZZLX", "ZZHM", "SDXM", "QSRQ", "ZZRQ", "FFYF", "YCXBTSRE", "FTYFS", "YJBTE", "FYKCBZ", "YJYNSSDE", "SL", "SSKCS", "YNSE", "YSBSRE", "CBYNSE", "CBBZ", "SJYNSE", "WYSBH", "GXBZ", "ZCYF"}, {}},
    };
    return e;
}

// A column added by a test, with both names already trimmed and in upper case so that they match
// the entries.
struct TestColumn {
    QString table, column;
};
// Held inside a function, so the list exists whenever it is first asked for, even while other
// globals are still being set up.
QList<TestColumn>& testColumns()
{
    static QList<TestColumn> t;
    return t;
}
// Turns true once the index has taken in the test columns; from then on AddDetailColumnForTest
// refuses. It is read there without a lock, so test columns should be added before other threads
// look up tables.
bool indexBuilt = false;

// The lookup form of entries(). It does not change after it is built, which is why pointers to its
// lists can be handed out.
struct DetailColumnsIndex {
    QStringList tables;
    QHash<QString, QStringList> all;     // columns then local
    // For each table, the same names that open its list in all, in the same order.
    QHash<QString, QStringList> carried;
};

// Builds the index on the first call and returns that same object afterwards. The language lets
// one thread run the initialisation while others wait, so concurrent first lookups are fine.
const DetailColumnsIndex& index()
{
    static const DetailColumnsIndex idx = [] {
        DetailColumnsIndex x;
        for (const auto& e : entries()) {
            const QString t = QString::fromLatin1(e.table);
            // A copy, so that adding test columns leaves the entry itself unchanged.
            QStringList carried = e.columns;
            // Test columns go in before the local ones, which keeps the carried list the leading
            // part of the full one. One column added to KJYWRXXB becomes the 17th, and SFSS moves
            // to 18th.
            for (const TestColumn& c : testColumns())
                if (c.table == t) carried << c.column;
            x.tables << t;
            x.all.insert(t, carried + e.local);
            x.carried.insert(t, carried);
        }
        // From here a further test column would have no effect, since the index is not built
        // again.
        indexBuilt = true;
        return x;
    }();
    return idx;
}

// Trims the name and turns it into upper case, so " kjywrxxb " finds KJYWRXXB; an unknown name
// gives null. The result points into the hash, so the hash must outlive it and must not be changed
// while the pointer is in use.
const QStringList* find(const QHash<QString, QStringList>& h, const QString& table)
{
    auto it = h.constFind(table.trimmed().toUpper());
    return it == h.constEnd() ? nullptr : &it.value();
}

}  // namespace

// The list belongs to the index and must not be deleted by the caller. It stays valid while the
// program runs, so the pointer may be kept.
const QStringList* DetailColumns(const QString& table)
{
    return find(index().all, table);
}

// Knows the same tables as DetailColumns, so the two return null for the same names. For a table
// without local columns both lists hold the same names.
const QStringList* DetailCopyColumns(const QString& table)
{
    return find(index().carried, table);
}

// The caller gets its own list; changing it does not affect the index.
QStringList DetailColumnTables()
{
    return index().tables;
}

// The column is only noted here and takes its place when index() is first built. An unknown table
// is refused at once, but a column name that the table already has is not checked and would be
// listed twice.
bool AddDetailColumnForTest(const QString& table, const QString& column)
{
    // Brought to the form of the entries, because index() later compares the stored table name
    // exactly.
    const QString t = table.trimmed().toUpper();
    if (indexBuilt) return false;
    bool known = false;
    // Walks entries() and not index(), since asking the index would build it and close the door to
    // the very column being added.
    for (const auto& e : entries()) known = known || t == QLatin1String(e.table);
    if (!known) return false;
    testColumns().append({t, column.trimmed().toUpper()});
    return true;
}
