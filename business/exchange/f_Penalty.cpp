// Administrative penalties: the penalty feedback file of a declaration (correction orders,
// penalty notices, overdue details) and the penalty decision of action 6025, whose fine becomes
// a payable row of JKMXXX.
#include "f_HttpInvoker.h"
#include "f_TaxPay.h"
#include "f_TaxPayDriver.h"

#include "Obrisk.h"
#include "Palvere.h"
#include "f_Currency.h"

#include <pugixml.hpp>

#include <cmath>

using paydetail::attr;
using paydetail::firstElement;

namespace {

// Stores what the tax authority sends about administrative penalties and turns a fine into a row
// to be paid. DealWithXZCFWJ reads the feedback file and puts correction orders, penalty notices
// and overdue details in their tables. DownLoadCFJDS runs the exchange for the penalty decision:
// the answer goes through the same upsert, then ModifyJKMXXX writes the payable row and
// UpdateXzcfwsCLZT moves the states on. The overdue details must be stored first, because GetSKSQ
// takes the fine's tax period from them. Run.Agent and WYSBH pick the agent and the declaration.
const QString kCrLf = QStringLiteral("\r\n");

// The rows of a section, elements only, in document order.
QList<pugi::xml_node> rowsOf(const pugi::xml_node& section)
{
    // The nodes are handles into the caller's document, so the list is good only while that
    // document lives. A section that is absent comes in as a null node and gives an empty list,
    // which is why the callers loop without asking first.
    QList<pugi::xml_node> rows;
    for (pugi::xml_node n = section.first_child(); n; n = n.next_sibling())
        if (n.type() == pugi::node_element)
            rows << n;
    return rows;
}

// A row's agent: its own KJYWRBM, the file's agent when it names none.
QString rowAgent(const pugi::xml_node& row, const QString& fileAgent)
{
    // The code is trimmed before the test, so a row with only blanks in KJYWRBM falls back to the
    // file's agent just as a row without it does.
    const QString own = attr(row, "KJYWRBM").trimmed();
    return own.isEmpty() ? fileAgent : own;
}

bool sameAgent(const QString& a, const QString& b)
{
    // Blanks at the ends and letter case make no difference: " ab12" and "AB12" are the same
    // agent.
    return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}

// Insert or update of one row of a notice table, found by its whole key.
bool upsert(const QString& table, const QStringList& keyColumns, const QStringList& insertColumns,
    const QStringList& updateColumns, const QString& updatePrefix, const TDBParams& values,
    const TDBParams& insertValues = {})
{
    // Looks a column's value up by name. On an insert the entries of insertValues win over those
    // of values; an update does not look at them. A column named in neither list is bound as a
    // null QVariant, so a misspelt name shows up as an empty column and not as an error.
    auto value = [&](const QString& column, bool inserting = false) {
        if (inserting)
            for (const TDBParam& p : insertValues)
                if (p.Name == column)
                    return p.Value;
        for (const TDBParam& p : values)
            if (p.Name == column)
                return p.Value;
        return QVariant();
    };
    // The same condition and key values serve the look-up, the delete and the update. Table and
    // column names are put into the SQL as text, so callers pass fixed names; the values from the
    // file are bound.
    QStringList where;
    TDBParams key;
    for (const QString& c : keyColumns) {
        where << c + QStringLiteral(" = :") + c;
        key.append({ c, value(c) });
    }
    // This read alone decides between insert and update. q is not run again, so its answer still
    // stands after the delete below.
    TADOQuery q;
    if (!ExecADOQuery(QStringLiteral("SELECT 1 FROM %1 WHERE %2").arg(table, where.join(QStringLiteral(" AND "))), q,
            true, key))
        return false;
    // One row per key: rows an earlier version kept beside each other under a wider key give way
    // to the one that is updated.
    if (!q.IsEmpty()) {
        // Of several rows with this key the one with the lowest rowid stays: rows 12, 15 and 20
        // leave 12. The subselect repeats the condition so that the minimum is taken within this
        // key and not over the whole table.
        const QString w = where.join(QStringLiteral(" AND "));
        TADOQuery d;
        if (!ExecADOQuery(QStringLiteral("DELETE FROM %1 WHERE %2 AND rowid <> (SELECT min(rowid) FROM %1 WHERE %2)")
                              .arg(table, w),
                d, false, key))
            return false;
    }
    QString sql;
    TDBParams p;
    if (q.IsEmpty()) {
        QStringList marks;
        for (const QString& c : insertColumns) {
            marks << QStringLiteral(":") + c;
            p.append({ c, value(c, true) });
        }
        sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                  .arg(table, insertColumns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
    } else {
        QStringList sets;
        // The prefix is a fixed assignment such as "CLZT = 0", which puts a notice that is sent
        // again back to state 0. Without one, as for YQMXXX, the list starts with the first
        // column.
        if (!updatePrefix.isEmpty())
            sets << updatePrefix;
        for (const QString& c : updateColumns) {
            sets << c + QStringLiteral(" = :") + c;
            p.append({ c, value(c) });
        }
        // The key's parameters are added for the WHERE part. The callers keep the key columns out
        // of updateColumns, otherwise the same name would be in the list twice.
        p += key;
        sql = QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                  .arg(table, sets.join(QStringLiteral(", ")), where.join(QStringLiteral(" AND ")));
    }
    TADOQuery w;
    return ExecADOQuery(sql, w, false, p);
}

// A text attribute read as it stands, bound under its column name.
void addTexts(TDBParams& p, const pugi::xml_node& row, const QStringList& columns)
{
    // The attribute in the file has the same name as the table column. The Latin-1 copy of the
    // name is a temporary that lives until the whole statement is done, so attr can read it.
    for (const QString& c : columns)
        p.append({ c, attr(row, c.toLatin1().constData()) });
}

// A fine as the authority sends it: a text that is no number is a fine of 0. False for a number
// that no fine can be: below zero, or past what an amount column holds, also where no double holds
// it ("1e309", a numeral of thousands of digits); nothing is computed from it.
bool readFine(const QString& text, double& fine)
{
    fine = 0;
    if (!TryStrToFloat(text, fine)) {
        fine = 0;
        // Reached when no double could be made of the text. "abc" is no number, so the fine is 0
        // and the row is accepted; "1e309" is written as a number but overflows, so the row is
        // refused.
        return !IsFloatText(text);
    }
    // "-5" converts well and is refused here. After false the caller must not use fine, which may
    // still hold the refused value.
    return fine >= 0 && amountcheck::InColumnRange(fine);
}

QString fineOutOfRange(const QString& text)
{
    // Only the first 40 characters are shown, so a numeral of thousands of digits cannot flood the
    // operator's message.
    return QStringLiteral("罚款金额“%1”超出了允许的范围，文件不予处理！").arg(text.trimmed().left(40));
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Penalty feedback file (WJLX 30)

bool TComBuisin::DealWithXZCFWJ(const QString& filePath, const QString&, const QString&, QString& message)
{
    // The message grows as a report: the heading goes in first and the outcome, good or bad, is
    // appended to it.
    message = QString(66, QLatin1Char('-')) + kCrLf + QStringLiteral("处理《行政处罚文件》信息如下：") + kCrLf;
    pugi::xml_document doc;
    QString text;
    if (!LoadXmlFile(filePath, text, doc)) {
        message += GetLastErrMsg(1004029);
        return false;
    }
    // child() on an absent node gives a null node again, so both elements can be fetched in a row
    // and tested together.
    const pugi::xml_node xzcf = doc.document_element().child("XZCFXX");
    const pugi::xml_node btxx = xzcf.child("BTXX");
    if (!xzcf || !btxx) {
        message += QStringLiteral("行政处罚信息下发文件有错！");
        return false;
    }
    const QString fileAgent = attr(btxx, "KJYWRBM");
    if (fileAgent != Run.Agent) {
        message += QStringLiteral("行政处罚信息下发文件不属于当前企业！");
        return false;
    }
    // Every notice names its agent: one of another agent is not ours to store, and the whole
    // file is refused before anything of it is written.
    for (const char* section : { "ZLXQGZTZS", "SWXZCFGZS" }) {
        // This pass only reads. The rows of both sections are walked again below to be stored, and
        // by then each is known to belong to the file's agent.
        for (const pugi::xml_node& row : rowsOf(xzcf.child(section))) {
            if (!sameAgent(rowAgent(row, fileAgent), fileAgent)) {
                message += QStringLiteral("行政处罚信息下发文件不属于当前企业！");
                return false;
            }
        }
    }

    // A declaration has one notice of each kind: a later one replaces the earlier, its number too.
    const QStringList noticeKey { QStringLiteral("KJYWRBM"), QStringLiteral("WYSBH") };
    // What was stored, named for the operator with where to handle it: one line per notice kept
    // (a later notice of a declaration replaces its line as it replaces the notice).
    QStringList storedKeys, stored;
    // Keeps one line per key, at the place where the key first appeared. The keys carry a prefix,
    // "GZ|" for orders and "CF|" for notices, so a declaration with one of each gets two lines,
    // while two notices for it leave only the later one's line.
    const auto name = [&](const QString& key, const QString& line) {
        const qsizetype i = storedKeys.indexOf(key);
        if (i < 0) {
            storedKeys << key;
            stored << line;
        } else {
            stored[i] = line;
        }
    };
    for (const pugi::xml_node& row : rowsOf(xzcf.child("ZLXQGZTZS"))) {
        const QString deadline = attr(row, "GZQX").trimmed();
        // The line is noted before the row is written, but it reaches the message only after all
        // three sections are stored; a failure returns earlier and does not show it.
        name(QStringLiteral("GZ|") + attr(row, "WYSBH"),
            QStringLiteral("收到《责令限期改正通知书》%1%2")
                .arg(attr(row, "WSBH_GZTZS").trimmed(),
                    deadline.isEmpty() ? QString() : QStringLiteral("，改正期限：") + deadline));
        TDBParams p;
        addTexts(p, row,
            { QStringLiteral("NBBH"), QStringLiteral("WYSBH"), QStringLiteral("SWJG_MC"), QStringLiteral("WSBH_GZTZS"),
                QStringLiteral("WFQK"), QStringLiteral("FLYJ"), QStringLiteral("GZQX"), QStringLiteral("FSRQ_GZTZS"),
                QStringLiteral("FWM"), QStringLiteral("SBBH") });
        p.append({ QStringLiteral("KJYWRBM"), rowAgent(row, fileAgent) });
        if (!upsert(QStringLiteral("ZLXQGZTZS"), noticeKey,
                { QStringLiteral("NBBH"), QStringLiteral("WYSBH"), QStringLiteral("SWJG_MC"), QStringLiteral("KJYWRBM"),
                    QStringLiteral("WSBH_GZTZS"), QStringLiteral("WFQK"), QStringLiteral("FLYJ"), QStringLiteral("GZQX"),
                    QStringLiteral("FSRQ_GZTZS"), QStringLiteral("FWM"), QStringLiteral("SBBH") },
                { QStringLiteral("NBBH"), QStringLiteral("SWJG_MC"), QStringLiteral("WSBH_GZTZS"), QStringLiteral("WFQK"),
                    QStringLiteral("FLYJ"), QStringLiteral("GZQX"), QStringLiteral("FSRQ_GZTZS"), QStringLiteral("FWM"),
                    QStringLiteral("SBBH") },
                QStringLiteral("CLZT = 0"), p)) {
            message += QStringLiteral("解析责令限期改正通知书出错");
            return false;
        }
    }
    for (const pugi::xml_node& row : rowsOf(xzcf.child("SWXZCFGZS"))) {
        TDBParams p;
        addTexts(p, row,
            { QStringLiteral("NBBH"), QStringLiteral("WYSBH"), QStringLiteral("SWJG_MC"), QStringLiteral("WSBH_CFGZS"),
                QStringLiteral("WFQK"), QStringLiteral("FLYJ"), QStringLiteral("CFLX"), QStringLiteral("FJ_CN"),
                QStringLiteral("FSRQ_CFGZS"), QStringLiteral("FWM"), QStringLiteral("SBBH") });
        p.append({ QStringLiteral("KJYWRBM"), rowAgent(row, fileAgent) });
        // A new notice keeps its fine to the cent; a notice sent again keeps the value as sent.
        double fine = 0;
        if (!readFine(attr(row, "FJ"), fine)) {
            message += fineOutOfRange(attr(row, "FJ"));
            return false;
        }
        // FJ is given twice: this value is bound on an update, while the one in insertValues takes
        // its place on an insert. Both start from the number readFine accepted.
        p.append({ QStringLiteral("FJ"), fine });
        name(QStringLiteral("CF|") + attr(row, "WYSBH"),
            QStringLiteral("收到《税务行政处罚告知书》%1，罚款%2元")
                .arg(attr(row, "WSBH_CFGZS").trimmed(), QString::number(paydetail::cents(fine), 'f', 2)));
        if (!upsert(QStringLiteral("SWXZCFGZS"), noticeKey,
                { QStringLiteral("NBBH"), QStringLiteral("WYSBH"), QStringLiteral("SWJG_MC"), QStringLiteral("KJYWRBM"),
                    QStringLiteral("WSBH_CFGZS"), QStringLiteral("WFQK"), QStringLiteral("FLYJ"), QStringLiteral("CFLX"),
                    QStringLiteral("FJ"), QStringLiteral("FJ_CN"), QStringLiteral("FSRQ_CFGZS"), QStringLiteral("FWM"),
                    QStringLiteral("SBBH") },
                { QStringLiteral("NBBH"), QStringLiteral("SWJG_MC"), QStringLiteral("WSBH_CFGZS"), QStringLiteral("WFQK"),
                    QStringLiteral("FLYJ"), QStringLiteral("CFLX"), QStringLiteral("FJ"), QStringLiteral("FJ_CN"),
                    QStringLiteral("FSRQ_CFGZS"), QStringLiteral("FWM"), QStringLiteral("SBBH") },
                QStringLiteral("CLZT = 0"), p, { { QStringLiteral("FJ"), paydetail::cents(fine) } })) {
            message += QStringLiteral("解析税务行政处罚告知书出错");
            return false;
        }
    }
    for (const pugi::xml_node& row : rowsOf(xzcf.child("YQMXXX"))) {
        TDBParams p;
        addTexts(p, row,
            { QStringLiteral("NBBH"), QStringLiteral("ZSPM_DM"), QStringLiteral("SKSSQ_S"), QStringLiteral("SKSSQ_Z"),
                QStringLiteral("WYSBH") });
        // The item code is fixed here and not read from the row. ModifyJKMXXX uses the same "06"
        // for the fine's payable row.
        p.append({ QStringLiteral("ZSXM_DM"), QStringLiteral("06") });
        p.append({ QStringLiteral("KJYWRBM"), fileAgent });
        int days = 0;
        // A day count that cannot be read as a whole number is stored as 0 instead of failing the
        // file: the detail is still needed for its period, which GetSKSQ reads.
        if (!paydetail::parseWhole(attr(row, "YQTS"), days))
            days = 0;
        p.append({ QStringLiteral("YQTS"), days });
        // One detail per item of a declaration: a detail sent again replaces it, its number too.
        if (!upsert(QStringLiteral("YQMXXX"),
                { QStringLiteral("ZSXM_DM"), QStringLiteral("ZSPM_DM"), QStringLiteral("WYSBH"), QStringLiteral("KJYWRBM") },
                { QStringLiteral("NBBH"), QStringLiteral("ZSXM_DM"), QStringLiteral("ZSPM_DM"), QStringLiteral("SKSSQ_S"),
                    QStringLiteral("SKSSQ_Z"), QStringLiteral("YQTS"), QStringLiteral("WYSBH"), QStringLiteral("KJYWRBM") },
                { QStringLiteral("NBBH"), QStringLiteral("SKSSQ_S"), QStringLiteral("SKSSQ_Z"), QStringLiteral("YQTS") },
                QString(), p)) {
            message += QStringLiteral("解析逾期明细信息出错");
            return false;
        }
    }
    message += QStringLiteral("处理成功！");
    // A file that holds only overdue details has no notice to name, and its report ends with the
    // success line.
    if (!stored.isEmpty())
        message += kCrLf + stored.join(QStringLiteral("；") + kCrLf) + QStringLiteral("。") + kCrLf
            + QStringLiteral("请到“税款缴纳”中查看并处理！");
    return true;
}

// ---------------------------------------------------------------------------------------------
// Penalty decision (6025)

bool TComBuisin::DownLoadCFJDS(QString& message)
{
    // RunPayExchange gets the two halves of the exchange, one that builds the request and one that
    // reads the answer. The refused flag ends with the lambda; DealWithHQCFJDS also records a
    // refusal in AuthorityRefused, which outlives the call.
    return RunPayExchange(*this, PayExchangeTexts(QStringLiteral("获取行政处罚决定书"), QStringLiteral("行政处罚决定书")),
        [this](QString& m) { return BuildHQCFJDSQQ(m); },
        [this](QString& m) {
            bool refused = false;
            return DealWithHQCFJDS(m, refused);
        },
        message);
}

bool TComBuisin::BuildHQCFJDSQQ(QString& message)
{
    // This request carries no files, so names left from an earlier exchange are cleared before
    // BuildHttpRequest runs.
    RequestFiles.clear();
    QString why;
    if (!BuildHttpRequest(&why)) {
        message = why;
        return false;
    }
    return true;
}

bool TComBuisin::DealWithHQCFJDS(QString& message, bool& authorityError)
{
    message.clear();
    authorityError = false;
    if (!PhraseHttpResponse(authorityError, message, false))
        return false;
    if (authorityError) {
        // The authority's refusal is a failure with its text; nothing of the answer is stored.
        AuthorityRefused = true;
        return false;
    }
    if (ResponseFiles.isEmpty()) {
        message = GetLastErrMsg(1004028);
        return false;
    }
    for (const QString& name : std::as_const(ResponseFiles)) {
        pugi::xml_document doc;
        pugi::xml_node head, btxx;
        if (paydetail::openAnswerFile(TempPath + name, doc, head, btxx) != paydetail::TAnswerFile::Read) {
            message = GetLastErrMsg(1004029);
            return false;
        }
        // The type is tested before the first row is read, so a file of another kind stores
        // nothing.
        if (attr(btxx, "WJLX") != QLatin1String("31")) {
            message = QStringLiteral("文件类型错误！");
            return false;
        }
        for (const pugi::xml_node& row : rowsOf(head.child("SWXZCFJDS"))) {
            const QString agent = rowAgent(row, Run.Agent);
            if (!sameAgent(agent, Run.Agent)) {
                message += QStringLiteral("行政处罚决定书不属于当前企业！");
                return false;
            }
            // A declaration has one decision: a later one replaces the earlier, its number too.
            double fine = 0;
            if (!readFine(attr(row, "FJ"), fine)) {
                message += fineOutOfRange(attr(row, "FJ"));
                return false;
            }
            // KJYWRBM takes the agent found by rowAgent, so this part of the key is filled even
            // when the row does not name one.
            TDBParams p { { QStringLiteral("NBBH"), attr(row, "NBBH") }, { QStringLiteral("WYSBH"), attr(row, "WYSBH") },
                { QStringLiteral("KJYWRBM"), agent } };
            addTexts(p, row,
                { QStringLiteral("SBBH"), QStringLiteral("SWJG_MC"), QStringLiteral("WSBH_CFJDS"), QStringLiteral("WFQK"),
                    QStringLiteral("FLYJ"), QStringLiteral("CFLX"), QStringLiteral("FSRQ_CFJDS"), QStringLiteral("FWM") });
            p.append({ QStringLiteral("FJ"), fine });
            if (!upsert(QStringLiteral("SWXZCFJDS"), { QStringLiteral("KJYWRBM"), QStringLiteral("WYSBH") },
                    { QStringLiteral("NBBH"), QStringLiteral("WYSBH"), QStringLiteral("SBBH"), QStringLiteral("SWJG_MC"),
                        QStringLiteral("KJYWRBM"), QStringLiteral("WSBH_CFJDS"), QStringLiteral("WFQK"),
                        QStringLiteral("FLYJ"), QStringLiteral("CFLX"), QStringLiteral("FJ"), QStringLiteral("FSRQ_CFJDS"),
                        QStringLiteral("FWM"), QStringLiteral("CLZT"), QStringLiteral("BZ") },
                    { QStringLiteral("NBBH"), QStringLiteral("SBBH"), QStringLiteral("SWJG_MC"), QStringLiteral("WSBH_CFJDS"),
                        QStringLiteral("WFQK"), QStringLiteral("FLYJ"), QStringLiteral("CFLX"), QStringLiteral("FJ"),
                        QStringLiteral("FSRQ_CFJDS"), QStringLiteral("FWM") },
                    QStringLiteral("CLZT = 0"), p,
                    { { QStringLiteral("FJ"), paydetail::cents(fine) }, { QStringLiteral("CLZT"), 0 },
                        { QStringLiteral("BZ"), QString() } })) {
                message += QStringLiteral("解析行政处罚决定书出错！");
                return false;
            }
        }
        // The order matters: ModifyJKMXXX reads back from SWXZCFJDS what the loop has just stored,
        // and the states go to 2 only once the payable row is settled.
        if (!ModifyJKMXXX(message))
            return false;
        if (!UpdateXzcfwsCLZT(message))
            return false;
    }
    return true;
}

// Turns the latest stored decision of the declaration WYSBH into its row in JKMXXX. Having no
// decision is no failure, only nothing to do.
bool TComBuisin::ModifyJKMXXX(QString& message)
{
    const TDBParams key { { QStringLiteral("agent"), Run.Agent }, { QStringLiteral("wysbh"), WYSBH } };
    TADOQuery q;
    if (!ExecADOQuery(QStringLiteral("SELECT NBBH, SBBH, SWJG_MC, FJ FROM SWXZCFJDS WHERE KJYWRBM = :agent AND WYSBH = "
                                     ":wysbh ORDER BY FSRQ_CFJDS DESC, NBBH DESC LIMIT 1"),
            q, true, key)) {
        message = QStringLiteral("执行数据库失败！");
        return false;
    }
    if (q.IsEmpty())
        return true;
    // The fine row is the declaration's decision: a later decision replaces the amount to pay,
    // and a decision already known leaves a fine that was paid (or is being settled) as it is.
    const QString nbbh = q.FieldByName(QStringLiteral("NBBH")).AsString();
    const QString sbbh = q.FieldByName(QStringLiteral("SBBH")).AsString();
    const QString swjg = q.FieldByName(QStringLiteral("SWJG_MC")).AsString();
    const QString stored = q.FieldByName(QStringLiteral("FJ")).AsString();
    double value = 0;
    // The stored amount is checked again, since an update keeps the fine as it was sent. It is
    // then brought to cents, so that the amount to pay and the comparison below use the same
    // figure.
    if (!readFine(stored, value)) {
        message = fineOutOfRange(stored);
        return false;
    }
    const double fine = paydetail::cents(value);
    QString from, to, why;
    // Both ends of the period are part of the payable row's key. Without them the row could be
    // neither found nor written, so missing overdue details end the work here.
    if (!GetSKSQ(WYSBH, true, from, why) || !GetSKSQ(WYSBH, false, to, why)) {
        message = QStringLiteral("查询罚金税款属期出错！") + why;
        return false;
    }
    TDBParams rowKey = key;
    rowKey << TDBParam { QStringLiteral("zsxm"), QStringLiteral("06") } << TDBParam { QStringLiteral("zspm"), QStringLiteral("9901") }
           << TDBParam { QStringLiteral("ss"), from } << TDBParam { QStringLiteral("sz"), to };
    const QString where = QStringLiteral("WYSBH = :wysbh AND KJYWRBM = :agent AND ZSXM_DM = :zsxm AND ZSPM_DM = :zspm AND "
                                         "SKSSQ_S = :ss AND SKSSQ_Z = :sz");
    TADOQuery e;
    if (!ExecADOQuery(QStringLiteral("SELECT JKZT, BZ, SJYNSE FROM JKMXXX WHERE ") + where, e, true, rowKey)) {
        message = QStringLiteral("执行数据库失败！");
        return false;
    }
    // A row that does not exist yet, or whose JKZT is still 0, is simply written. Only a row in
    // another state raises the question whether it already stands for this decision.
    if (!e.IsEmpty() && e.FieldByName(QStringLiteral("JKZT")).AsInteger() != 0) {
        const QString source = e.FieldByName(QStringLiteral("BZ")).AsString().trimmed();
        // A row written before the decision's number was kept: the same amount is the same decision.
        const bool known = source.isEmpty()
            ? std::fabs(e.FieldByName(QStringLiteral("SJYNSE")).AsFloat() - fine) < 0.005
            : source == nbbh;
        // With BZ empty, a stored 200.00 against a fine of 200.00 is known and left alone; against
        // 250.00 it is not, and the row is written with JKZT 0. When BZ holds a number, only that
        // number counts, even if the amounts are equal.
        if (known)
            return true;
    }
    // The fine goes into both SJYNSE and BCJNJE, with SJYJSE and DQJKJE at 0. BZ takes the
    // decision's NBBH, which the comparison above reads the next time.
    const paydetail::TRowWrite written = paydetail::writePaymentRow(
        { WYSBH, Run.Agent, QStringLiteral("06"), QStringLiteral("9901"), from, to },
        { { QStringLiteral("SDYF"), Run.AccountantYM }, { QStringLiteral("SBBH"), sbbh }, { QStringLiteral("SWJG_MC"), swjg },
            { QStringLiteral("SJYNSE"), fine }, { QStringLiteral("SJYJSE"), 0 }, { QStringLiteral("DQJKJE"), 0 },
            { QStringLiteral("BCJNJE"), fine }, { QStringLiteral("SKSX"), QStringLiteral("30") }, { QStringLiteral("JKZT"), 0 },
            { QStringLiteral("BZ"), nbbh } });
    if (written == paydetail::TRowWrite::ReadFailed || written == paydetail::TRowWrite::WriteFailed) {
        message = QStringLiteral("执行数据库失败！");
        return false;
    }
    return true;
}

// Gives one end of the span that covers all overdue details of the declaration. With details from
// 2024-01-01 to 2024-01-31 and from 2024-02-01 to 2024-02-29, start true gives 2024-01-01 and
// start false gives 2024-02-29. On failure period keeps what it held and error says why.
bool TComBuisin::GetSKSQ(const QString& wysbh, bool start, QString& period, QString& error)
{
    TADOQuery q;
    if (!ExecADOQuery(QStringLiteral("SELECT Max(SKSSQ_Z) AS sq_z, Min(SKSSQ_S) AS sq_q FROM YQMXXX WHERE WYSBH = :wysbh AND "
                                     "KJYWRBM = :agent"),
            q, true, TDBParams { { QStringLiteral("wysbh"), wysbh }, { QStringLiteral("agent"), Run.Agent } })) {
        error = QStringLiteral("查询税款属期时出错！");
        return false;
    }
    const QString value
        = q.IsEmpty() ? QString() : q.FieldByName(start ? QStringLiteral("sq_q") : QStringLiteral("sq_z")).AsString().trimmed();
    // Max and Min without a GROUP BY return one row even when nothing matches, with nulls in it.
    // So the blank value, not an empty result, is what shows that no detail is stored.
    if (value.isEmpty()) {
        error = QStringLiteral("没有查询到逾期明细信息！");
        return false;
    }
    period = value;
    return true;
}

bool TComBuisin::UpdateXzcfwsCLZT(QString& message)
{
    const TDBParams key { { QStringLiteral("wysbh"), WYSBH }, { QStringLiteral("agent"), Run.Agent } };
    const std::pair<const char*, QString> steps[] = {
        { "SWXZCFGZS", QStringLiteral("更新行政处罚告知书处理状态失败！") },
        { "ZLXQGZTZS", QStringLiteral("更新行政处罚通知书处理状态失败！") },
        { "SWXZCFJDS", QStringLiteral("更新行政处罚决定书处理状态失败！") },
    };
    for (const auto& [table, failure] : steps) {
        TADOQuery q;
        // A table without a row for this declaration is no failure: the UPDATE then matches
        // nothing. The first statement that fails ends the loop with that table's own message.
        if (!ExecADOQuery(QStringLiteral("UPDATE %1 SET CLZT = 2 WHERE WYSBH = :wysbh AND KJYWRBM = :agent")
                              .arg(QLatin1String(table)),
                q, false, key)) {
            message = failure;
            return false;
        }
    }
    return true;
}
