/*
 * Runs the income module's SQL and appends each statement to a text log when the log switch is on.
 * The ExecIncomeSQL overloads hand a statement to ExecADOQuery first and log it afterwards, so
 * failed statements are logged too. The month, taxpayer and register queries further down run
 * through them and treat a failed statement like one that found nothing. The switch is shared
 * state, read from the configuration on first use. ExecFuncByCode stands apart: it exchanges
 * parameters with the host through a fixed-size character buffer.
 */
#include "IncomeSQL.h"

#include "IncomeHelpers.h"
#include "Kestrine.h"
#include "Palvere.h"
#include "f_GlobalDefine.h"
#include "f_SysUnit.h"

#include <QDateTime>
#include <cmath>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <atomic>
#include <mutex>

namespace {

std::atomic<bool> g_logOn{false};
std::once_flag g_logOnce;

// An explicit ReadSQLLogSwitch call does not use up the once flag, so the first statement logged
// after it reads the configuration once more.
void ensureSwitchRead()
{
    std::call_once(g_logOnce, [] { ReadSQLLogSwitch(); });
}

// Parameter names that carry passwords are never written to the log.
bool isSecretName(const QString& name)
{
    // kl counts only at the end of a name and mm at either end, so dlmm and mmbh are masked while
    // klbh is not. The other words match anywhere.
    static const QRegularExpression re(QStringLiteral("(pwd|pass|password|secret|kl$|mm$|^mm|sbmm|yhmm)"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re.match(name).hasMatch();
}

void logStatement(const QString& sql, const TDBParams* params)
{
    ensureSwitchRead();
    if (!g_logOn) return;
    QString entry = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                    + QStringLiteral("\r\n") + sql;
    if (params && !params->isEmpty()) {
        QStringList values;
        for (const TDBParam& p : *params)
            values << p.Name + QLatin1Char('=') + (isSecretName(p.Name) ? QStringLiteral("***") : p.Value.toString());
        entry += QStringLiteral("\r\n-- ") + values.join(QStringLiteral(", "));
    }
    WriteIncomeSQLLog(entry);
}

}  // namespace

bool ReadSQLLogSwitch()
{
    bool on = false;
    // A failed read counts as switched off, whatever it left in the variable.
    if (!ReadIniValueBool(gsSysConfigFile, QStringLiteral("SystemLog"), QStringLiteral("SQLLog"), false, on)) on = false;
    g_logOn = on;
    return on;
}

bool SQLLogEnabled()
{
    ensureSwitchRead();
    return g_logOn;
}

QString IncomeSQLLogFile()
{
    return gsAppPath + QStringLiteral("Temp/InComeSQL.log");
}

void WriteIncomeSQLLog(const QString& entry)
{
    // Logging follows a statement that has already run, so neither an exception nor a file that
    // cannot be opened may disturb the caller; the entry is then lost.
    try {
        QDir().mkpath(gsAppPath + QStringLiteral("Temp"));
        QFile f(IncomeSQLLogFile());
        if (!f.open(QIODevice::WriteOnly | QIODevice::Append)) return;
        f.write((entry + QStringLiteral("\r\n")).toUtf8());
    } catch (...) {
    }
}

bool ExecIncomeSQL(const QString& sql, TADOQuery& query, bool open, bool secondFlag, const QString& text)
{
    const bool ok = ExecADOQuery(sql, query, open, secondFlag, text);
    logStatement(sql, nullptr);
    return ok;
}

bool ExecIncomeSQL(const QString& sql, TADOQuery* query, bool open, bool secondFlag, const QString& text)
{
    // Without a query object the statement runs on a local one whose rows are gone on return, so
    // this form suits callers that need only the success flag.
    if (query) return ExecIncomeSQL(sql, *query, open, secondFlag, text);
    TADOQuery q;
    return ExecIncomeSQL(sql, q, open, secondFlag, text);
}

bool ExecIncomeSQL(const QString& sql, TADOQuery& query, bool open, const TDBParams& params, QString* msg)
{
    const bool ok = ExecADOQuery(sql, query, open, params, msg);
    logStatement(sql, &params);
    return ok;
}

bool IsMonthDeclared(const QString& agent, const QString& month, const TRunState& run, int flag)
{
    TADOQuery q;
    const TDBParams p{{QStringLiteral("agent"), agent}, {QStringLiteral("month"), month}};
    bool declared = false;
    {
        // The sbfk values 0, 1, 5, 7 and 12 count for every lbid, while 3 and 10 count only when
        // lbid is neither 1 nor 2: sbfk 3 with lbid 1 is not declared, with lbid 4 it is. The two
        // inserted values are integers, so they need no quoting.
        const QString sql = QStringLiteral(
            "select 1 from sbzb,sbcb where SBZB.kjywrbm=:agent and "
            " sbzb.wysbh=sbcb.wysbh and sbzb.kjywrbm=sbcb.kjywrbm and"
            " sbyf =:month and sbbz= %1 and (sbfk in (0,1,5,7,12)"
            " or (sbfk=3 and (not SBCB.lbid in(1,2))) or (sbfk=10 and (not SBCB.lbid in(1,2)))) and sblx = %2")
                                .arg(flag)
                                .arg(run.SBLX == 1 ? 1 : 0);
        declared = ExecIncomeSQL(sql, q, true, p) && !q.Eof();
    }
    if (run.CBBZ != 2) return declared;

    // Self-check mode: the open self-check decides.
    const TDBParams p3{{QStringLiteral("agent"), agent},
                       {QStringLiteral("acc"), run.AccountantYM},
                       {QStringLiteral("month"), month}};
    TADOQuery q2;
    if (!ExecIncomeSQL(QStringLiteral("select 1 from sbfb where kjywrbm = :agent and sbyf = :acc and sdyf = :month and wysbh = '' "),
                       q2, true, p3))
        return false;
    // A row with an empty wysbh means not declared, even if numbered rows exist for the same
    // months.
    if (!q2.Eof()) return false;
    TADOQuery q3;
    if (!ExecIncomeSQL(QStringLiteral("select sbzt from sbfb where kjywrbm = :agent and sbyf = :acc and sdyf = :month and "
                                      "wysbh = (select max(wysbh) from sbfb where kjywrbm = :agent and sbyf = :acc and sdyf = :month)"),
                       q3, true, p3))
        return false;
    // The row with the highest wysbh decides, and a sbzt other than 0 means declared. With no rows
    // at all the result is false.
    return !q3.Eof() && q3.FieldByName(QStringLiteral("sbzt")).AsInteger() != 0;
}

bool GetMonthTaxpayers(TADOQuery& query, const QString& agent, const QString& month, const QString& gh,
                       const QString& xm, const QString& zzlx, const QString& zzhm, int domicileKind, bool allStatuses,
                       bool allTaxpayers)
{
    // At least one search value is required; otherwise the select would return the agent's whole
    // register for the month.
    if (gh.trimmed().isEmpty() && xm.trimmed().isEmpty() && zzlx.trimmed().isEmpty() && zzhm.trimmed().isEmpty())
        return false;
    QString sql = QStringLiteral("SELECT * FROM NSRJCXXZB WHERE kjywrbm = :agent AND scbz = 0 AND drbz = 1"
                                 " AND sdyf <= :month AND bdyf >= :month");
    TDBParams p{{QStringLiteral("agent"), agent}, {QStringLiteral("month"), month}};
    if (!allTaxpayers) sql += QStringLiteral(" AND sfgy = 1");
    if (!allStatuses) sql += QStringLiteral(" AND nsrzt = 0");
    if (domicileKind == 1) sql += QStringLiteral(" and (gj = '156' and sfyzs = 1)");
    else if (domicileKind == 2) sql += QStringLiteral(" and ((gj = '156' and sfyzs = 0) or (gj <> '156'))");
    if (!gh.trimmed().isEmpty()) {
        sql += QStringLiteral(" AND GH = :gh");
        p.append({QStringLiteral("gh"), gh});
    }
    // For a kind outside 0 to 2 the name adds no condition, although it still satisfies the check
    // at the top. The bound value keeps its outer spaces; trimming serves only the emptiness test.
    if (!xm.trimmed().isEmpty() && domicileKind >= 0 && domicileKind <= 2) {
        sql += QStringLiteral(" AND XM = :xm");
        p.append({QStringLiteral("xm"), xm});
    }
    if (!zzlx.trimmed().isEmpty()) {
        bool ok = false;
        const int t = zzlx.trimmed().toInt(&ok);
        if (!ok) return false;
        sql += QStringLiteral(" AND ZZLX = :zzlx");
        p.append({QStringLiteral("zzlx"), t});
    }
    if (!zzhm.trimmed().isEmpty()) {
        sql += QStringLiteral(" AND ZZHM = :zzhm");
        p.append({QStringLiteral("zzhm"), zzhm});
    }
    // False covers both a failed statement and an empty result, so callers cannot tell them apart
    // here.
    return ExecIncomeSQL(sql, query, true, p) && !query.Eof();
}

// The text has no leading "and" and no parameters, so the caller joins it into its own where
// clause.
QString RegisterVersionCondition(int runFlag, const QString& alias)
{
    const QString column = alias.isEmpty() ? QStringLiteral("cbbz") : alias + QStringLiteral(".cbbz");
    return column + (runFlag == 2 ? QStringLiteral(" in (0, 2)") : QStringLiteral(" = 0"));
}

bool RegisterReadOncePays(const QString& agent, qint64 lines, qint64& rows)
{
    rows = 0;
    TADOQuery n;
    // The line count is tested first, so an import without lines runs no statement and leaves rows
    // at 0, as a failed count does.
    if (lines <= 0 ||
        !ExecIncomeSQL(QStringLiteral("select count(*) from NSRJCXXZB where kjywrbm = :agent"), n, true,
                       TDBParams{{QStringLiteral("agent"), agent}}) ||
        n.Eof())
        return false;
    rows = n.Fields(0).AsInteger();
    // 100 lines justify reading up to 800 register rows; with 801 the single look-ups are
    // preferred.
    return lines * 8 >= rows;
}

QString RegisterIdKey(int zzlx, const QString& zzhm)
{
    // The separator keeps type 1 with number 23 ("1|23") apart from type 12 with number 3
    // ("12|3").
    QString key = QString::number(zzlx) + QLatin1Char('|') + zzhm;
    // Only A to Z are folded, as NOCASE does. A general lower-casing would also change other
    // letters and match IDs that the database keeps apart.
    for (QChar& c : key)
        if (c.unicode() >= u'A' && c.unicode() <= u'Z') c = QChar(c.unicode() + (u'a' - u'A'));
    return key;
}

bool RegisterValueText(const QVariant& v, QString& text)
{
    text.clear();
    if (!v.isValid() || v.isNull()) return true;
    switch (v.typeId()) {
    case QMetaType::QString: text = v.toString(); return true;
    case QMetaType::LongLong: text = QString::number(v.toLongLong()); return true;
    case QMetaType::Double: {
        const double d = v.toDouble();
        // Whole numbers below 1e15 print as integers, so 12.0 gives "12" and 12.5 gives "12.5".
        // The bound also keeps the conversion to qint64 in range.
        text = std::isfinite(d) && std::fabs(d) < 1e15 && d == std::floor(d) ? QString::number(qint64(d))
                                                                             : QString::number(d, 'g', 15);
        return true;
    }
    default: return false;
    }
}

bool ExecFuncByCode(QWidget* parentForm, const QString& funcCode, QString& params)
{
    const QByteArray text = params.toUtf8();
    // The size is counted in UTF-8 bytes and one byte is kept for the terminator, so 499 bytes is
    // the longest text accepted. A Chinese character usually takes three bytes, which makes 166 of
    // them (498 bytes) fit and 167 not.
    if (text.size() >= kExecFuncBufferSize) {
        // The text would not fit the host's buffer: refuse rather than run the function with a cut text.
        params = SetFuncParamsValue(params, QStringLiteral("ExecuteMsg"),
                                    QStringLiteral("功能参数过长（超过%1字节），未能执行功能%2").arg(kExecFuncBufferSize - 1).arg(funcCode));
        return false;
    }
    char* buffer = nullptr;
    if (!VektGetMem(buffer, kExecFuncBufferSize) || !buffer) return false;
    memcpy(buffer, text.constData(), size_t(text.size()));
    buffer[text.size()] = '\0';
    const QByteArray code = funcCode.toUtf8();
    const bool ok = ExecuteFunc(parentForm, code.constData(), buffer, kExecFuncBufferSize);
    // The host may have filled the buffer to its last byte, so it is terminated here before being
    // read as a string. The text is taken over even when the function reported failure, which lets
    // its messages reach the caller.
    buffer[kExecFuncBufferSize - 1] = '\0';
    params = QString::fromUtf8(buffer);
    VektFreeMem(buffer);
    return ok;
}

void AppendTaxpayerName(QString& text, const QString& agent, int zzlx, const QString& zzhm, const QString& after)
{
    TADOQuery q;
    // One row is enough, since only the name is wanted; a failed select or an unknown ID leaves
    // the text as it was.
    if (!ExecIncomeSQL(QStringLiteral("select xm from NSRJCXXZB where kjywrbm = :a and zzlx = :l and zzhm = :h limit 1"),
                       q, true,
                       TDBParams{{QStringLiteral("a"), agent}, {QStringLiteral("l"), zzlx},
                                 {QStringLiteral("h"), zzhm}}) ||
        q.IsEmpty())
        return;
    q.First();
    text += QStringLiteral(" 姓名[") + q.AsString(QStringLiteral("xm")) + QStringLiteral("]") + after;
}
