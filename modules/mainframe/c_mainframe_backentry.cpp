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
const char* const kClearedBookTables[] = {"sbzb", "sbcb", "kjsdsbgb"};

const char* const kTaxpayerColumns =
    "GH, KJYWRBM, ZZLX, ZZHM, XM, GJ, XB, CSNY, ZZ, DH, HJSZD, YZBM, DZYJ, SFGD, SFGY, SFYZS, GZDW, XDGJM, "
    "NSRZT, BMXX, PYM, ZY, ZW, DRBZ, GXSJ, GSGBZE, GRGBZE, XL, YLBX, YLOBX, SYBX, ZFGJJ, BMID, SCBZ, DQYF, "
    "XMYW, SFGRJD";
const char* const kForeignerColumns =
    "KJYWRBM, GH, XMZW, XMYW, ZZLX, ZZHM, HZHM, XB, CSNY, GJ, XDGJM, CSDZW, CSDYW, JWDZZW, JWDZYW, JLZLX, "
    "JLZHM, LDJYZHM, LXDZ, YZBM, LXDH, ZY, JNZW, JWZW, RJSJ, RZQX, YJZHSJ, YJLJSJ, JNRZDW, JNRZDWDZ, "
    "JNRZDWSWDJH, JNRZDWYZBM, JNRZDWDH, QTRZDW1, QTRZDWDZ1, QTRZDWSWDJH1, QTRZDWDH1, QTRZDW2, QTRZDWDZ2, "
    "QTRZDWSWDJH2, QTRZDWDH2, JNSPDWMC, JNSPDWSWDJH, JNSPDWDZ, JNSPDWYZBM, JNSPDWDH, JWPQDWMCZW, JWPQDWMCYW, "
    "JWPQDWDZZW, JWPQDWDZYW, ZFDD, SFGY, NSRZT, GXSJ, SCBZ, DQYF, DRBZ, SFXZ";

const QString kActive = QStringLiteral("nsrzt = 0 AND scbz = 0 AND drbz = 1");

bool run(const QString& sql, const TDBParams& p, QString* msg = nullptr)
{
    TADOQuery q;
    return ExecIncomeSQL(sql, q, false, p, msg);
}

bool exists(const QString& sql, const TDBParams& p, bool& ok)
{
    TADOQuery q;
    ok = ExecIncomeSQL(sql, q, true, p);
    return ok && !q.IsEmpty();
}

QString copySQL(const QString& table, const char* columns, int dbType, const QString& where)
{
    const bool oracle = dbType == 3;
    if (dbType != 0 && dbType != 2 && dbType != 3 && dbType != 4)
        return QString();
    return QStringLiteral("INSERT INTO %1 (%2, GXBZ, WYSBH, SDYF, BDYF, CBBZ%3) SELECT %2, 1, '', :qs, :zz, 0%4 FROM %1 "
                          "WHERE kjywrbm = :a AND sdyf = :f AND bdyf >= :f AND %5%6")
        .arg(table, QLatin1String(columns), oracle ? QStringLiteral(", ID") : QString(),
             oracle ? QStringLiteral(", SEQ_") + table.toUpper() + QStringLiteral(".NEXTVAL") : QString(), kActive, where);
}


}  // namespace

QString NextMonth(const QString& month)
{
    const QDate d = QDate(month.left(4).toInt(), month.mid(4, 2).toInt(), 1).addMonths(1);
    return d.toString(QStringLiteral("yyyyMM"));
}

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
    return sfky == QLatin1String("1") ? 1 : sfky == QLatin1String("0") ? 3 : 0;
}

QString GetFirstDeclareMonth(const QString& agent)
{
    const TDBParams p{{kA, agent}};
    TADOQuery q;
    if (!ExecIncomeSQL(QStringLiteral("SELECT blzzyf FROM blxxb WHERE kjywrbm = :a"), q, true, p))
        return QString();
    if (!q.IsEmpty())
        return NextMonth(q.Fields(0).AsString().trimmed());
    TADOQuery m;
    if (!ExecIncomeSQL(QStringLiteral("SELECT min(sbyf) FROM sbzb WHERE kjywrbm = :a AND sbbz = 1"), m, true, p) ||
        m.IsEmpty())
        return QString();
    return m.Fields(0).AsString();
}

bool ClearMonthDeclaration(const QString& agent, const QString& month)
{
    TADOQuery q;
    if (!ExecIncomeSQL(QStringLiteral("SELECT wysbh FROM sbzb WHERE kjywrbm = :a AND sbyf = :m ORDER BY wysbh"), q, true,
                       TDBParams{{kA, agent}, {QStringLiteral("m"), month}}))
        return false;
    if (q.IsEmpty())
        return true;
    const TDBParams w{{QStringLiteral("w"), q.Fields(0).AsString()}};
    for (const char* t : kClearedRowTables)
        if (!run(QStringLiteral("UPDATE %1 SET wysbh = '', gxbz = 1 WHERE wysbh = :w").arg(QLatin1String(t)), w))
            return false;
    for (const char* t : kClearedBookTables)
        if (!run(QStringLiteral("DELETE FROM %1 WHERE wysbh = :w").arg(QLatin1String(t)), w))
            return false;
    return true;
}

bool SaveBackEntryMonths(const QString& agent, const QString& start, const QString& end)
{
    TDBTransaction tran;
    if (!tran.Started())
        return false;
    if (!run(QStringLiteral("INSERT INTO blxxb (kjywrbm, blqsyf, blzzyf, sfky) VALUES (:a, :s, :e, '1')"),
             TDBParams{{kA, agent}, {QStringLiteral("s"), start}, {QStringLiteral("e"), end}}))
        return false;
    for (QString m = start; m <= end; m = NextMonth(m))
        if (!ClearMonthDeclaration(agent, m))
            return false;
    return tran.Commit();
}

// ---- Taxpayer copies --------------------------------------------------------------------------

QString BlockMaxIdSQL(int dbType)
{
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
    return copySQL(QStringLiteral("nsrjcxxzb"), kTaxpayerColumns, dbType, QStringLiteral(" AND id > :last AND id <= :hi"));
}

QString CopyForeignersSQL(int dbType)
{
    return copySQL(QStringLiteral("wjryjcxxb"), kForeignerColumns, dbType, QString());
}

bool TInitNsrInfo::CountExceeds(const QString& table, int limit) const
{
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
    auto fail = [&](const QString& text) {
        message = text;
        const QString db = DBLastError();
        if (!db.isEmpty())
            message += db;
        return false;
    };
    if (!run(QStringLiteral("UPDATE nsrjcxxzb SET sdyf = :f WHERE kjywrbm = :a AND sdyf < :f AND bdyf >= :f AND ") + kActive,
             p))
        return fail(QStringLiteral("初始化纳税人基础信息失败！"));
    TADOQuery c;
    if (!ExecIncomeSQL(QStringLiteral("SELECT count(*) FROM nsrjcxxzb WHERE kjywrbm = :a AND sdyf = :f AND ") + kActive, c,
                       true, p) ||
        c.IsEmpty())
        return fail(QStringLiteral("初始化纳税人基础信息失败！"));
    const qint64 n = c.Fields(0).AsInteger();
    if (n == 0) {
        none = true;
        message = QStringLiteral("首次申报月份（%1）没有可以初始化的纳税人基础信息，不能进行补录！").arg(YMToChnText(first));
        return false;
    }
    const int block = giBlock > 0 ? giBlock : 5000;
    const qint64 blocks = n / block + (n % block > 0 ? 1 : 0);
    qint64 last = 0;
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
                                                {QStringLiteral("qs"), gsBLQSYF},
                                                {QStringLiteral("zz"), gsBLZZYF}})) {
            if (position)
                position(100);
            return fail(QStringLiteral("初始化纳税人基础信息失败！"));
        }
        if (position)
            position(int(k * 100 / blocks));
        last = hi;
    }
    return true;
}

bool TInitNsrInfo::CopyForeigners(QString& message, const std::function<void(int)>& position) const
{
    const TDBParams p{{kA, agent_}, {QStringLiteral("f"), gsFirstSBYF}};
    if (!run(QStringLiteral("UPDATE wjryjcxxb SET sdyf = :f WHERE kjywrbm = :a AND sdyf < :f AND bdyf >= :f AND ") + kActive,
             p) ||
        !run(CopyForeignersSQL(0), TDBParams{{kA, agent_},
                                             {QStringLiteral("f"), gsFirstSBYF},
                                             {QStringLiteral("qs"), gsBLQSYF},
                                             {QStringLiteral("zz"), gsBLZZYF}})) {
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

}  // namespace Quenda
