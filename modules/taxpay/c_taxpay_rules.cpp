#include "c_taxpay_rules.h"

#include "Dorneth.h"
#include "Fendry.h"
#include "f_MathUtils.h"

namespace {

const QString kStateReadFailed = QStringLiteral("执行数据库操作失败！");
const QString kDbFailedOrOther = QStringLiteral("执行数据库操作有错或其他错误！");
// JKZT of a line the authority took the payment of.
constexpr int kPaidState = 3;

void LogFailedRead(const QString& where, const QString& sql)
{
    Error("Error", QStringLiteral("Nurrel %1: %2 [%3]").arg(where, DBLastError(), sql));
}

// Opens a select with its parameters; false (logged) when it fails.
bool OpenRead(const QString& where, const QString& sql, const TDBParams& params, TADOQuery& q)
{
    if (ExecADOQuery(sql, q, true, params))
        return true;
    LogFailedRead(where, sql);
    return false;
}

TDBParams OrderParams(const QString& agent, const QString& order)
{
    return { { QStringLiteral("order"), order }, { QStringLiteral("agent"), agent } };
}

// Every field of the query's rows as its text, with the names of the fields.
void CopyRows(TADOQuery& q, TReportData& data)
{
    data = TReportData();
    data.Fields = q.FieldNames();
    for (q.First(); !q.Eof(); q.Next()) {
        QStringList row;
        for (int i = 0; i < q.FieldCount(); ++i)
            row << q.Fields(i).AsString();
        data.Rows << row;
    }
}

QString MonthRowsSql()
{
    return QStringLiteral("SELECT * FROM JKMXXX WHERE KJYWRBM = :agent AND SDYF = :month");
}

TDBParams MonthParams(const QString& agent, const QString& month)
{
    return { { QStringLiteral("agent"), agent }, { QStringLiteral("month"), month } };
}

// What the history shows of a payment line as paid (SJYJSE) and as left to pay (BCJNJE), in the
// list and in the print alike; true when the line is paid. A line whose payment the authority
// accepted (state 3) keeps the amount it was paid with as its amount to pay until the next
// deduction feedback reports it: it shows that amount added to the paid one (to the cent, two
// decimals) and nothing left. Any other line shows its stored texts.
bool ShownPaidAndLeft(TADOQuery& q, QString& paid, QString& left)
{
    const bool accepted = q.FieldByName(QStringLiteral("JKZT")).AsInteger() == kPaidState;
    if (!accepted) {
        paid = q.AsString(QStringLiteral("SJYJSE"));
        left = q.AsString(QStringLiteral("BCJNJE"));
        return false;
    }
    paid = QString::number(DecimalRound(q.FieldByName(QStringLiteral("SJYJSE")).AsFloat()
                                   + q.FieldByName(QStringLiteral("BCJNJE")).AsFloat(),
                               2),
        'f', 2);
    left = QStringLiteral("0");
    return true;
}

} // namespace

// ---- The flow's checks ----------------------------------------------------------------------

bool CheckDeclarationState(const QString& agent, const QString& month, QString& message)
{
    const QString sql
        = QStringLiteral("SELECT SBBZ, SBFK, SBLX FROM SBZB WHERE KJYWRBM = :agent AND SBYF = :month "
                         "ORDER BY SBSJ DESC, WYSBH DESC LIMIT 1");
    TADOQuery q;
    if (!OpenRead(QStringLiteral("CheckDeclarationState"), sql,
            { { QStringLiteral("agent"), agent }, { QStringLiteral("month"), month } }, q)) {
        message = kStateReadFailed;
        return false;
    }
    if (q.IsEmpty())
        return true;
    const int sbbz = q.FieldByName(QStringLiteral("SBBZ")).AsInteger();
    const int sbfk = q.FieldByName(QStringLiteral("SBFK")).AsInteger();
    const int sblx = q.FieldByName(QStringLiteral("SBLX")).AsInteger();
    if (sbbz == 1 && sbfk != 3) {
        message = QStringLiteral("已申报未反馈状态下不能进行缴款\r\n请先获取反馈！");
        return false;
    }
    if (sbbz == 0 && sblx == 1) {
        message = QStringLiteral("当前状态为修正申报\r\n请先做申报处理，然后再缴款！");
        return false;
    }
    return true;
}

QString GetOpenRectifyOrder(const QString& agent)
{
    const QString sql = QStringLiteral(
        "SELECT WYSBH FROM ZLXQGZTZS WHERE KJYWRBM = :agent AND CLZT = 0 ORDER BY WYSBH LIMIT 1");
    TADOQuery q;
    if (!OpenRead(QStringLiteral("GetOpenRectifyOrder"), sql, { { QStringLiteral("agent"), agent } }, q)
        || q.IsEmpty())
        return QString();
    return q.FieldByName(QStringLiteral("WYSBH")).AsString();
}

int CheckOpenPenaltyNotice(const QString& agent, const QString& order, QString& message)
{
    message = kDbFailedOrOther;
    if (order.isEmpty()) {
        message = QStringLiteral("没有行政处罚！");
        return pcNone;
    }
    const QString sql = QStringLiteral(
        "SELECT 1 FROM SWXZCFGZS WHERE WYSBH = :order AND KJYWRBM = :agent AND CLZT = 0 LIMIT 1");
    TADOQuery q;
    if (!OpenRead(QStringLiteral("CheckOpenPenaltyNotice"), sql,
            { { QStringLiteral("order"), order }, { QStringLiteral("agent"), agent } }, q))
        return pcFailed;
    if (q.IsEmpty()) {
        message = QStringLiteral("没有税务行政处罚告知书");
        return pcNone;
    }
    return pcFound;
}

int CheckUnpaidTax(const QString& agent, QString& message)
{
    message = kDbFailedOrOther;
    const QString sql
        = QStringLiteral("SELECT 1 FROM JKMXXX WHERE KJYWRBM = :agent AND JKZT IN (0, 2) LIMIT 1");
    TADOQuery q;
    if (!OpenRead(QStringLiteral("CheckUnpaidTax"), sql, { { QStringLiteral("agent"), agent } }, q))
        return pcFailed;
    if (q.IsEmpty()) {
        message = QStringLiteral("没有税款需要缴纳！");
        return pcNone;
    }
    return pcFound;
}

// ---- The penalty documents of an order --------------------------------------------------------

namespace {

// The first row of an order's document that `sql` selects (bound :order and :agent): found false
// when the order has none; false when the statement could not run.
bool ReadOrderDocument(const QString& reader, const QString& sql, const QString& agent, const QString& order, bool& found,
    TADOQuery& q)
{
    found = false;
    if (!OpenRead(reader, sql, OrderParams(agent, order), q))
        return false;
    found = !q.IsEmpty();
    return true;
}

// What a notice and a decision share: the office, the fine, and the document's number and date
// (columns named after the document).
TPenaltyHead PenaltyHeadOf(TADOQuery& q, const QString& document)
{
    TPenaltyHead head;
    head.Office = q.AsString(QStringLiteral("SWJG_MC"));
    head.Fine = q.AsString(QStringLiteral("FJ"));
    head.Number = q.AsString(QStringLiteral("WSBH_") + document);
    head.Date = q.AsString(QStringLiteral("FSRQ_") + document);
    return head;
}

} // namespace

bool ReadPenaltyNotification(const QString& agent, const QString& order, bool& found, TPenaltyHead& head)
{
    TADOQuery q;
    // The latest notice of the declaration (an earlier version kept several).
    const QString sql = QStringLiteral("SELECT SWJG_MC, FJ, FJ_CN, WSBH_CFGZS, FSRQ_CFGZS FROM SWXZCFGZS "
                                       "WHERE WYSBH = :order AND KJYWRBM = :agent ORDER BY FSRQ_CFGZS DESC, NBBH DESC");
    if (!ReadOrderDocument(QStringLiteral("ReadPenaltyNotification"), sql, agent, order, found, q))
        return false;
    if (!found)
        return true;
    head = PenaltyHeadOf(q, QStringLiteral("CFGZS"));
    head.FineInCapitals = q.AsString(QStringLiteral("FJ_CN"));
    return true;
}

bool ReadRectifyDeadline(const QString& agent, const QString& order, bool& found, QString& deadline)
{
    TADOQuery q;
    const QString sql
        = QStringLiteral("SELECT GZQX FROM ZLXQGZTZS WHERE WYSBH = :order AND KJYWRBM = :agent "
                         "ORDER BY FSRQ_GZTZS DESC, NBBH DESC");
    if (!ReadOrderDocument(QStringLiteral("ReadRectifyDeadline"), sql, agent, order, found, q))
        return false;
    if (found)
        deadline = q.AsString(QStringLiteral("GZQX"));
    return true;
}

bool ReadPenaltyDecision(const QString& agent, const QString& order, bool& found, TPenaltyHead& head)
{
    TADOQuery q;
    // The decision the fine to pay comes from, else the latest one of the declaration.
    const QString sql = QStringLiteral("SELECT SWJG_MC, FJ, FLYJ, WSBH_CFJDS, FSRQ_CFJDS FROM SWXZCFJDS "
                                       "WHERE WYSBH = :order AND KJYWRBM = :agent ORDER BY COALESCE(NBBH = (SELECT BZ FROM "
                                       "JKMXXX WHERE WYSBH = :order AND KJYWRBM = :agent AND ZSXM_DM = '06' AND ZSPM_DM = "
                                       "'9901' LIMIT 1), 0) DESC, FSRQ_CFJDS DESC, NBBH DESC");
    if (!ReadOrderDocument(QStringLiteral("ReadPenaltyDecision"), sql, agent, order, found, q))
        return false;
    if (!found)
        return true;
    head = PenaltyHeadOf(q, QStringLiteral("CFJDS"));
    head.LegalBasis = q.AsString(QStringLiteral("FLYJ"));
    return true;
}

bool ReadOverdueRows(const QString& agent, const QString& order, TReportData& rows)
{
    const QString sql
        = QStringLiteral("SELECT * FROM YQMXXX WHERE WYSBH = :order AND KJYWRBM = :agent ORDER BY NBBH");
    TADOQuery q;
    if (!OpenRead(QStringLiteral("ReadOverdueRows"), sql, OrderParams(agent, order), q))
        return false;
    CopyRows(q, rows);
    return true;
}

// ---- The payment dialog ---------------------------------------------------------------------

namespace {

// The texts of one column of the agent's rows that `sql` selects (bound :agent).
bool ReadAgentTexts(const QString& reader, const QString& sql, const QString& agent, const QString& column,
    QStringList& texts)
{
    TADOQuery q;
    if (!OpenRead(reader, sql, { { QStringLiteral("agent"), agent } }, q))
        return false;
    texts.clear();
    for (q.First(); !q.Eof(); q.Next())
        texts << q.AsString(column);
    return true;
}

} // namespace

bool ReadPaymentMethods(const QString& agent, QStringList& methods)
{
    return ReadAgentTexts(QStringLiteral("ReadPaymentMethods"),
        QStringLiteral("SELECT DISTINCT JKFSMC FROM JKZHXX WHERE KJYWRBM = :agent ORDER BY JKFSMC"), agent,
        QStringLiteral("JKFSMC"), methods);
}

bool ReadTaxAccounts(const QString& agent, QList<TTaxAccount>& accounts)
{
    const QString sql = QStringLiteral(
        "SELECT ZHDM, YHMC FROM JKZHXX WHERE KJYWRBM = :agent AND ZTBZ = 0 ORDER BY SFMRZH DESC");
    TADOQuery q;
    if (!OpenRead(QStringLiteral("ReadTaxAccounts"), sql, { { QStringLiteral("agent"), agent } }, q))
        return false;
    accounts.clear();
    for (q.First(); !q.Eof(); q.Next())
        accounts.append({ q.AsString(QStringLiteral("ZHDM")), q.AsString(QStringLiteral("YHMC")) });
    return true;
}

// ---- The payment history --------------------------------------------------------------------

bool ReadPaymentMonths(const QString& agent, QStringList& months)
{
    return ReadAgentTexts(QStringLiteral("ReadPaymentMonths"),
        QStringLiteral("SELECT DISTINCT SDYF FROM JKMXXX WHERE KJYWRBM = :agent ORDER BY SDYF"), agent,
        QStringLiteral("SDYF"), months);
}

bool ReadMonthPaymentRows(const QString& agent, const QString& month, QList<TPaymentHistoryRow>& rows)
{
    TADOQuery q;
    if (!OpenRead(QStringLiteral("ReadMonthPaymentRows"), MonthRowsSql(), MonthParams(agent, month), q))
        return false;
    rows.clear();
    for (q.First(); !q.Eof(); q.Next()) {
        TPaymentHistoryRow r;
        r.ZSPM_DM = q.AsString(QStringLiteral("ZSPM_DM"));
        r.SKSSQ_S = q.AsString(QStringLiteral("SKSSQ_S"));
        r.SKSSQ_Z = q.AsString(QStringLiteral("SKSSQ_Z"));
        r.SKSX = q.AsString(QStringLiteral("SKSX"));
        r.SJYNSE = q.AsString(QStringLiteral("SJYNSE"));
        r.DQJKJE = q.AsString(QStringLiteral("DQJKJE"));
        r.Paid = ShownPaidAndLeft(q, r.SJYJSE, r.BCJNJE);
        rows.append(r);
    }
    return true;
}

bool ReadMonthPaymentPrint(const QString& agent, const QString& month, TReportData& rows)
{
    TADOQuery q;
    if (!OpenRead(QStringLiteral("ReadMonthPaymentPrint"), MonthRowsSql(), MonthParams(agent, month), q))
        return false;
    CopyRows(q, rows);
    // The print shows a line as the list does.
    const int paidAt = rows.FieldIndex(QStringLiteral("SJYJSE"));
    const int leftAt = rows.FieldIndex(QStringLiteral("BCJNJE"));
    int i = 0;
    for (q.First(); !q.Eof(); q.Next(), ++i)
        ShownPaidAndLeft(q, rows.Rows[i][paidAt], rows.Rows[i][leftAt]);
    return true;
}
