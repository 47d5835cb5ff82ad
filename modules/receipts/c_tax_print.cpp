// The receipt process: taxpayer list, list amounts, print state and the temporary list table.
#include "c_tax_print.h"

#include "IncomeHelpers.h"
#include "IncomeSQL.h"
#include "Palvere.h"
#include "c_bmzd_mgr.h"
#include "c_receipt_printer.h"
#include "f_Encoding.h"
#include "f_income_pbar.h"

#include <cmath>

namespace {

const QString kListCaption = QStringLiteral("打印代扣代收税款凭证");
const QString kListBusiness = QStringLiteral("正在汇集凭证数据...");
const QString kListProgress = QStringLiteral("当前进度[获取凭证列表信息]...");

QString param(const char* name)
{
    return QString::fromLatin1(name);
}

}  // namespace

// ---- Helpers ---------------------------------------------------------------------------------

QString ReceiptPrintState(int hasYDY, int hasWDY, int hasCount, int dyCount)
{
    if (hasYDY > 0 && hasWDY > 0 && hasCount == dyCount) return kStatePrinted;
    if (hasYDY == 0 && hasWDY == 0 && hasCount > 0) return kStateNotPrinted;
    return kStatePartly;
}

QString GetPeriodText(const QString& begin, const QString& end)
{
    if (begin == end) return YMToChnText(begin);
    return YMToChnText(begin) + QStringLiteral("至") + YMToChnText(end);
}

int SplitPeriodText(const QString& text, QString& begin, QString& end)
{
    // "YYYY年MM月" is 10 GBK bytes, two of them joined by "至" 22.
    const int bytes = GbkLength(text);
    auto month = [](const QString& part) { return part.left(4) + part.mid(5, 2); };
    if (bytes == 10) {
        begin = month(text);
        end = begin;
        return 1;
    }
    if (bytes == 22) {
        begin = month(text);
        end = month(text.mid(9));
        return 1;
    }
    return 0;
}

int GetPageCount(const TSKPZXX& receipt)
{
    if (!receipt.Valid) return 0;
    return int((receipt.Items.size() + 2) / 3);
}

QString DetailTableOfItem(const QString& itemCode, QString* amountExpression)
{
    bool ok = false;
    const int v = itemCode.trimmed().toInt(&ok);
    QString amount = QStringLiteral("YNSSDE");
    QString table;
    if (ok) {
        switch (v) {
        case 101: table = QStringLiteral("ZCGZXJMXB"); break;
        case 102: table = QStringLiteral("WJRYXJMXB"); break;
        case 103: table = QStringLiteral("QNYCXSR"); break;
        case 104: table = QStringLiteral("WZSGRSYJJB"); break;
        case 105: table = QStringLiteral("BFGZB"); break;
        case 106:
            table = QStringLiteral("TSHYGZXJB");
            amount = QStringLiteral("YYNSSDE*12 As YNSSDE");
            break;
        case 107: table = QStringLiteral("NTBCB"); break;
        case 108: table = QStringLiteral("JCHTBCB"); break;
        case 109: table = QStringLiteral("GPQQXQSRMXB"); break;
        default:
            // The non-wage items 0401 … 1001 and 9901 keep their rows in one table.
            if ((v >= 401 && v <= 1001) || v == 9901) table = QStringLiteral("FGZXJB");
            break;
        }
    }
    if (amountExpression) *amountExpression = table.isEmpty() ? QString() : amount;
    return table;
}

QString TempTableCreateSQL(int dbType)
{
    switch (dbType) {
    case dbtAccess:
        return QStringLiteral(
            "CREATE TABLE TMP_WEXOSKPZ (KJYWRBM TEXT(20) COLLATE NOCASE NOT NULL, ZZLX INT NOT NULL, "
            "ZZHM TEXT(32) COLLATE NOCASE NOT NULL, XM TEXT(40) COLLATE NOCASE, JSJE NUMERIC, SJSE NUMERIC, "
            "FFYFBgn TEXT(6), FFYFEnd TEXT(6), HasYDY INT, HasWDY INT, DYCount INT, HasCount INT, HasBB INT, "
            "ID INTEGER NOT NULL, CONSTRAINT PK_TMP_WEXOSKPZ PRIMARY KEY (KJYWRBM, ZZLX, ZZHM, ID))");
    case dbtSQLServer:
        return QStringLiteral(
            "CREATE TABLE TMP_WEXOSKPZ (KJYWRBM varchar(20) NOT NULL, ZZLX INT NOT NULL, ZZHM varchar(32) NOT NULL, "
            "XM varchar(40), JSJE money, SJSE money, FFYFBgn varchar(6), FFYFEnd varchar(6), HasYDY INT, HasWDY INT, "
            "DYCount INT, HasCount INT, HasBB INT, ID INT IDENTITY (1, 1) NOT NULL, "
            "CONSTRAINT PK_TMP_WEXOSKPZ PRIMARY KEY (KJYWRBM, ZZLX, ZZHM, ID))");
    case dbtOracle:
        return QStringLiteral(
            "CREATE TABLE TMP_WEXOSKPZ (KJYWRBM VARCHAR2(20) NOT NULL, ZZLX number(5) NOT NULL, "
            "ZZHM VARCHAR2(32) NOT NULL, XM VARCHAR2(40), JSJE NUMBER(16,4), SJSE NUMBER(16,4), FFYFBgn VARCHAR2(6), "
            "FFYFEnd VARCHAR2(6), HasYDY number(5), HasWDY number(5), DYCount number(9), HasCount number(9), "
            "HasBB number(5), ID number(9) NOT NULL, CONSTRAINT PK_TMP_WEXOSKPZ PRIMARY KEY (KJYWRBM, ZZLX, ZZHM, ID))");
    default: return QString();
    }
}

QString TempTableFillSQL(int dbType, const QString& condition)
{
    // Access (here SQLite) and Oracle number the groups themselves; SQL Server's ID is an identity.
    const bool ownId = dbType != dbtSQLServer;
    return QStringLiteral(
               "INSERT INTO TMP_WEXOSKPZ (KJYWRBM, ZZLX, ZZHM, XM, JSJE, SJSE, FFYFBgn, FFYFEnd, HasYDY, HasWDY, "
               "DYCount, HasCount, HasBB%1) SELECT :agent, kj.ZZLX, kj.ZZHM, kj.NSRXM, sum(kj.YNSSDE), sum(kj.SJYNSE), "
               "min(kj.FFYF), max(kj.FFYF), max(kj.SFDY), min(kj.SFDY), count(kj.SFDY), count(*), max(kj.BS)%2 "
               "FROM KJSDSBGB kj, SBZB sb WHERE kj.WYSBH=sb.WYSBH And kj.KJYWRBM=:agent And kj.FFYF>=:bgn "
               "And kj.FFYF<=:end And %3%4 GROUP BY kj.ZZLX, kj.ZZHM, kj.NSRXM")
        .arg(ownId ? QStringLiteral(", ID") : QString(),
             ownId ? QStringLiteral(", row_number() over (order by kj.ZZHM, kj.ZZLX, kj.NSRXM)") : QString(),
             kReceiptAccepted, condition);
}

QString TReceiptCondition::Sql() const
{
    QString s;
    if (!Name.trimmed().isEmpty()) s += QStringLiteral(" And kj.NSRXM=:xm");
    if (!IdType.trimmed().isEmpty()) s += QStringLiteral(" And kj.ZZLX=:zzlx");
    if (!IdNumber.trimmed().isEmpty()) s += QStringLiteral(" And kj.ZZHM=:zzhm");
    return s;
}

TDBParams TReceiptCondition::Params() const
{
    TDBParams p;
    if (!Name.trimmed().isEmpty()) p.append({param("xm"), Name.trimmed()});
    if (!IdType.trimmed().isEmpty()) p.append({param("zzlx"), IdType.trimmed().toInt()});
    if (!IdNumber.trimmed().isEmpty()) p.append({param("zzhm"), IdNumber.trimmed()});
    return p;
}

// ---- The process ---------------------------------------------------------------------------

TTaxPrintProcess::TTaxPrintProcess(const QString& agent, const QString& accountMonth)
    : agent_(agent.trimmed()), accountMonth_(accountMonth.trimmed())
{
    htmlFile_ = gsAppPath + QStringLiteral("report/SPPZ_Temp.html");
    fillDate_ = DateOf(Today());
    Receipt.TFRQ = fillDate_;
    IdTypes = std::make_shared<TBMZDZZLX>();
    BMZDZZLX = IdTypes;
    IncomeItems = std::make_shared<TBMZDSDXM>(agent_);
    BMZDSDXM = IncomeItems;
    ctrl_ = std::make_unique<TBMZDCtrl>(agent_);
    SetDataDivPageProp(PageProp, ddNew, 1, giPageSize > 0 ? giPageSize : 100, QStringLiteral("ID"));
}

TTaxPrintProcess::~TTaxPrintProcess() = default;

void TTaxPrintProcess::SetFillDate(TDateTime d)
{
    fillDate_ = DateOf(d);
    Receipt.TFRQ = fillDate_;
}

void TTaxPrintProcess::GetPrintMonths(QString& text)
{
    text = PrintMonths().join(QLatin1Char('\n'));
}

QStringList TTaxPrintProcess::PrintMonths()
{
    QStringList months;
    TADOQuery q;
    const QString sql = QStringLiteral(
                            "select distinct kj.FFYF from KJSDSBGB kj, SBZB sb where kj.WYSBH=sb.WYSBH and "
                            "kj.KJYWRBM=:agent and ((kj.SJYNSE>0.00) OR (kj.SDXM='0106')) and %1 order by kj.FFYF desc")
                            .arg(kReceiptAccepted);
    if (!ExecIncomeSQL(sql, q, true, TDBParams{{param("agent"), agent_}})) return {};
    for (q.First(); !q.Eof(); q.Next()) months << YMToChnText(q.AsString(QStringLiteral("FFYF")));
    return months;
}

bool TTaxPrintProcess::RecreateTempTable()
{
    TADOQuery q;
    ExecADOQuery(QStringLiteral("drop table TMP_WEXOSKPZ"), q, false);
    const QString create = TempTableCreateSQL(gdtLocalDBType);
    if (create.isEmpty()) return false;
    return ExecADOQuery(create, q, false);
}

bool TTaxPrintProcess::openPage(const QString& sql)
{
    list_.Close();
    list_.SetSQL(sql);
    return ExecADODivPageQuery(sql, list_, PageProp);
}

int TTaxPrintProcess::QueryPrintList(const TReceiptCondition& condition, const QString& begin, const QString& end,
                                     const QString& listSQL)
{
    message_.clear();
    QString sql = listSQL;
    if (sql.isEmpty()) {
        if (begin.size() != 6 || end.size() != 6) return 1;
    }
    TProcBar bar(kListCaption, kListBusiness);
    bar.SetRange(5, 0);
    bar.ShowStep(kListProgress, 1);
    if (sql.isEmpty()) {
        if (!RecreateTempTable()) return 1;
        TADOQuery q;
        TDBParams p = condition.Params();
        p.append({param("agent"), agent_});
        p.append({param("bgn"), begin});
        p.append({param("end"), end});
        QString err;
        if (!ExecIncomeSQL(TempTableFillSQL(gdtLocalDBType, condition.Sql()), q, false, p, &err)) {
            // A failed fill is told as such, not shown as a month without receipts.
            message_ = QStringLiteral("系统获取凭证信息出错！");
            if (!err.isEmpty()) message_ += QStringLiteral("\r\n") + err;
            return 1;
        }
        sql = QStringLiteral("select * from TMP_WEXOSKPZ");
        LastListSQL = sql;
    }
    if (!openPage(sql)) return 1;
    return list_.RecordCount() > 0 ? 0 : 2;
}

double TTaxPrintProcess::RecalcListJSJE(int zzlx, const QString& zzhm, const QString& begin, const QString& end,
                                        double amount)
{
    const QString sql =
        QStringLiteral(
            "SELECT kj.SDXM, kj.FFYF, kj.QSRQ, kj.SRE, kj.YNSSDE, kj.BS, kj.WYSBH FROM KJSDSBGB AS kj, KJSDSBGB AS kjbb "
            "WHERE Exists(select 1 from SBZB sb where sb.WYSBH=kj.WYSBH And %1) And kj.KJYWRBM=:agent And "
            "kj.ZZLX=:zzlx And kj.ZZHM=:zzhm And kj.FFYF>=:bgn And kj.FFYF<=:end And kjbb.WYSBH=kj.WYSBH And "
            "kjbb.BS>0 And kj.QSRQ=kjbb.QSRQ And kj.SDXM=kjbb.SDXM And kj.ZZLX=kjbb.ZZLX And kj.ZZHM=kjbb.ZZHM "
            "ORDER BY kj.SDXM, kj.QSRQ, kj.FFYF DESC, kj.BS DESC")
            .arg(kReceiptAccepted);
    rows_.Close();
    if (!ExecIncomeSQL(sql, rows_, true,
                       TDBParams{{param("agent"), agent_}, {param("zzlx"), zzlx}, {param("zzhm"), zzhm},
                                 {param("bgn"), begin}, {param("end"), end}}) ||
        rows_.IsEmpty())
        return amount;

    struct Row {
        QString sdxm, ffyf, wysbh;
        TDateTime qsrq;
        double sre, ynssde;
        int bs;
    };
    QList<Row> rows;
    for (rows_.First(); !rows_.Eof(); rows_.Next())
        rows << Row{rows_.AsString(QStringLiteral("SDXM")), rows_.AsString(QStringLiteral("FFYF")),
                    rows_.AsString(QStringLiteral("WYSBH")), rows_.FieldByName(QStringLiteral("QSRQ")).AsDateTime(),
                    rows_.FieldByName(QStringLiteral("SRE")).AsFloat(),
                    rows_.FieldByName(QStringLiteral("YNSSDE")).AsFloat(),
                    rows_.FieldByName(QStringLiteral("BS")).AsInteger()};
    rows_.Close();

    const TDateTime farDate = EncodeDate(3005, 1, 1);
    double a = amount;
    QString p, n;
    TDateTime ps = farDate, ns = farDate;
    bool h = false;
    const QString zzlxText = QString::number(zzlx);
    for (int i = 0; i < rows.size(); ++i) {
        Row r = rows[i];
        if (!r.sdxm.startsWith(QLatin1String("01"))) {
            a -= r.ynssde;
            if (r.bs > 0) {
                double sl = 0;
                LookupDetailSL(agent_, zzlxText, zzhm, r.sdxm, r.ffyf, r.wysbh, r.ynssde, sl);
            }
            a += r.ynssde;
            continue;
        }
        if (r.sdxm != p || r.qsrq != ps) {
            h = false;
            int j = i + 1;
            for (; j < rows.size(); ++j) {
                n = rows[j].sdxm;
                ns = rows[j].qsrq;
                if (rows[j].sdxm != r.sdxm || rows[j].qsrq != r.qsrq) break;
                if (rows[j].bs == 0) h = true;
            }
        }
        a -= r.ynssde;
        if (h && n == r.sdxm && r.qsrq == ps) continue;
        if (h) {
            double sl = 0;
            LookupDetailSL(agent_, zzlxText, zzhm, r.sdxm, r.ffyf, r.wysbh, r.ynssde, sl);
            a += r.ynssde;
        } else {
            a += r.sre;
        }
        p = r.sdxm;
        ps = r.qsrq;
    }
    (void)ns;
    return a;
}

bool TTaxPrintProcess::UpdatePrintState(const TSKPZXX& receipt, int state)
{
    if (!receipt.Valid || (state != 0 && state != 1)) return false;
    const QString last = state == 1 ? QStringLiteral("and ((KJSDSBGB.SFDY is null) or (KJSDSBGB.SFDY<>1))")
                                    : QStringLiteral("and KJSDSBGB.SFDY=1");
    const QString sql =
        QStringLiteral(
            "update KJSDSBGB set SFDY=:state where Exists(select 1 from SBZB sb where sb.WYSBH=KJSDSBGB.WYSBH And %1) "
            "and KJSDSBGB.KJYWRBM=:agent and KJSDSBGB.ZZLX=:zzlx and KJSDSBGB.ZZHM=:zzhm And ((KJSDSBGB.SJYNSE>0.00) "
            "OR (KJSDSBGB.SDXM='0106')) and KJSDSBGB.FFYF>=:bgn and KJSDSBGB.FFYF<=:end %2")
            .arg(kReceiptAccepted, last);
    TADOQuery q;
    return ExecIncomeSQL(sql, q, false,
                         TDBParams{{param("state"), state},
                                   {param("agent"), agent_},
                                   {param("zzlx"), receipt.ZZLX},
                                   {param("zzhm"), receipt.ZZHM},
                                   {param("bgn"), receipt.FFYFBgn},
                                   {param("end"), receipt.FFYFEnd}});
}
