/*
 * Answers questions about declaration batches, keeps their states and change marks, and imports
 * feedback packages from files. An import reads the package, checks it against the batch and the
 * run, and then writes inside a TDBTransaction, so that a return before the commit keeps nothing.
 * The state changes of a feedback are left to the exchange's store functions, while the code here
 * adds the checks before them and the marks and texts after them. The importers report through a
 * bool and through texts added to the caller's message list.
 */
#include "declare/UnitSelfDef.h"

#include "Dorneth.h"
#include "Palvere.h"
#include "f_BusinFunc.h"
#include "f_DealFKXX.h"
#include "f_FeedbackStore.h"
#include "f_HttpInvoker.h"
#include "f_MultiMonths.h"
#include "f_DateUtils.h"

#include <QFile>
#include <QFileInfo>
#include <QMap>

#include <sstream>

#include <pugixml.hpp>

namespace {

// LIKE pattern for batch numbers ending in this run of zeros; HasDeclaredBatch leaves such batches
// out.
const QString kBackEntryTail = QStringLiteral("%000000000");

// Names are given without the colon that the SQL text puts before them, and must be plain Latin-1.
TDBParams P(std::initializer_list<std::pair<const char*, QVariant>> values)
{
    TDBParams p;
    for (const auto& v : values) p.append({QString::fromLatin1(v.first), v.second});
    return p;
}

// Differs from Open in the third argument of ExecADOQuery: false for statements that change data,
// true for queries whose rows are read.
bool Run(const QString& sql, const TDBParams& p = {})
{
    TADOQuery q;
    return ExecADOQuery(sql, q, false, p);
}

bool Open(TADOQuery& q, const QString& sql, const TDBParams& p = {})
{
    return ExecADOQuery(sql, q, true, p);
}

// False means no row or a failed query. A caller that must tell them apart passes failed, which is
// set anew on each call, so one variable can serve several queries in turn.
bool HasRow(const QString& sql, const TDBParams& p, bool* failed = nullptr)
{
    TADOQuery q;
    const bool ok = Open(q, sql, p);
    if (failed) *failed = !ok;
    return ok && !q.IsEmpty();
}

// pugixml gives an empty text for a missing node, so no check is needed before reading; present is
// what separates an element with content from a missing or empty one.
QString ChildText(const pugi::xml_node& parent, const char* name, bool* present = nullptr)
{
    const pugi::xml_node n = parent.child(name);
    if (present) *present = bool(n) && *n.child_value() != 0;
    return QString::fromUtf8(n.child_value()).trimmed();
}

// An absent, an empty and a non-numeric element all give the missing value. ReadHead passes -1 for
// SFCG, so that a lost result is not taken for 0, which means failed.
int ChildInt(const pugi::xml_node& parent, const char* name, int missing)
{
    bool present = false;
    const QString t = ChildText(parent, name, &present);
    bool ok = false;
    const int v = t.toInt(&ok);
    return present && ok ? v : missing;
}

// The raw format adds no indents or line breaks to the node. The text is parsed again by
// ReadDeductMessages and ReadDeductAmounts.
QString NodeXml(const pugi::xml_node& node)
{
    std::ostringstream os;
    node.print(os, "", pugi::format_raw);
    return QString::fromStdString(os.str());
}

// A file that cannot be opened gives the same empty text as an empty file, without an error.
QString FileText(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? DecodeXmlBytes(f.readAll()) : QString();
}

// The common head of both stores: who and which batch the feedback is for.
struct TFeedbackHead {
    QString wysbh, agent, ffyf;
    // 0 is a failed declaration or deduction; -1 comes from ReadHead when the element is missing.
    int sfcg = 0;
};

// Stops at the first failed check, so one message at most is added. Months are compared as text,
// which works because they are written year first with equal length: 200901 sorts before 200902. A
// feedback for a month after the accounting month is refused.
bool CheckHead(const TFeedbackHead& h, const TRunState& run, QStringList& messages)
{
    if (h.agent != run.Agent) {
        messages << GetLastErrMsg(6405004);
        return false;
    }
    if (h.ffyf > run.AccountantYM) {
        messages << GetLastErrMsg(6405010);
        return false;
    }
    if (!BatchExists(h.wysbh)) {
        messages << GetLastErrMsg(6405011);
        return false;
    }
    return true;
}

// Nothing is judged here: the batch number and result are child elements, the agent and month
// attributes of BTXX, and missing ones become empty or -1. CheckHead has to pass before the values
// are used to write anything.
TFeedbackHead ReadHead(const pugi::xml_node& e)
{
    TFeedbackHead h;
    h.wysbh = ChildText(e, "WYSBH");
    const pugi::xml_node btxx = e.child("BTXX");
    h.agent = QString::fromUtf8(btxx.attribute("KJYWRBM").value()).trimmed();
    h.ffyf = QString::fromUtf8(btxx.attribute("FFYF").value()).trimmed();
    h.sfcg = ChildInt(e, "SFCG", -1);
    return h;
}

// Whether FKB holds the row of a feedback kind, and its result.
struct TStoredFeedback {
    bool exists = false;
    int fkclbz = 0;
    QString jssj;  // when it was received
};

// False means that the query failed. A missing row is a success with exists false, and then the
// other fields keep what they held.
bool ReadStored(const QString& agent, const QString& wysbh, int fklb, TStoredFeedback& out)
{
    TADOQuery q;
    if (!Open(q, QStringLiteral("SELECT fkclbz, jssj FROM fkb WHERE kjywrbm = :a AND wysbh = :w AND fklb = :k"),
              P({{"a", agent}, {"w", wysbh}, {"k", fklb}})))
        return false;
    out.exists = !q.IsEmpty();
    if (out.exists) {
        out.fkclbz = q.FieldByName(QStringLiteral("fkclbz")).AsInteger();
        out.jssj = q.FieldByName(QStringLiteral("jssj")).AsString();
    }
    return true;
}

// The taxpayers' upload marks that an accepted declaration feedback of the accounting month ends
// (sfysc 0 on the agent's rows) and that are still set on rows not changed since the feedback
// was received: a store stopped between its commit and those marks, as an earlier version wrote
// them, left them so. `finished` tells whether any was finished here.
bool FinishDeclaredMarks(const TFeedbackHead& h, const TRunState& run, const TStoredFeedback& stored, bool& finished)
{
    finished = false;
    // Another month than the accounting month, or a batch that is not accepted, has no marks to
    // finish; that is no error, and finished stays false.
    if (h.ffyf != run.AccountantYM || !IsBatchAccepted(h.agent, h.wysbh)) return true;
    const TDBParams p = P({{"a", h.agent}, {"t", stored.jssj}});
    // A row with gxsj after the time of receipt was changed since, so its mark must stay. A row
    // without gxsj counts as old, because the empty text sorts before a time.
    const QString where = QStringLiteral(" WHERE kjywrbm = :a AND sfysc <> 0 AND COALESCE(gxsj, '') <= :t");
    bool failed = false;
    // Run does not tell how many rows it changed, so the rows are looked for first; otherwise
    // finished would be true with nothing done. No row found is a success, a failed query is not.
    if (!HasRow(QStringLiteral("SELECT 1 FROM nsrjcxxzb") + where, p, &failed)) return !failed;
    if (!Run(QStringLiteral("UPDATE nsrjcxxzb SET sfysc = 0") + where, p)) return false;
    finished = true;
    return true;
}

}  // namespace

// ---- Questions about batches ---------------------------------------------------------------

bool AddUniqueText(QStringList& list, const QString& text)
{
    // The result tells the caller whether the text was new; the order of arrival is kept.
    if (list.contains(text)) return false;
    list << text;
    return true;
}

// Replaces text with the inside of an SQL IN list: a and b become 'a','b'.
void QuotedList(const QStringList& list, QString& text)
{
    QStringList quoted;
    for (const QString& s : list) quoted << DBQuoted(s);
    text = quoted.join(QLatin1Char(','));
}

void MonthInClause(const QStringList& list, QString& text)
{
    // An empty pair of brackets is not valid SQL everywhere, so an empty list gives an empty text,
    // and the caller must then drop the column name as well. With 200901 and 200902 the result is
    // in ('200901','200902').
    if (list.isEmpty()) {
        text.clear();
        return;
    }
    QString inner;
    QuotedList(list, inner);
    text = QStringLiteral("in (") + inner + QLatin1Char(')');
}

bool HasDeclaredBatch(const QString& agent, QString& message)
{
    if (HasRow(QStringLiteral("SELECT 1 FROM sbzb WHERE kjywrbm = :a AND sbbz = 1 AND wysbh NOT LIKE :t"),
               P({{"a", agent}, {"t", kBackEntryTail}})))
        return true;
    // Reached without a fitting batch and also after a failed query; message is left alone when
    // the answer is true.
    message = GetLastErrMsg(6405012);
    return false;
}

bool HasChangedCategories(const QStringList& numbers)
{
    if (numbers.isEmpty()) return false;
    TDBParams p;
    QStringList places;
    // One placeholder is made for each number, so the values stay bound: two numbers give :n0,:n1
    // in the SQL and the parameters n0 and n1.
    for (int i = 0; i < numbers.size(); ++i) {
        places << QStringLiteral(":n%1").arg(i);
        p.append({QStringLiteral("n%1").arg(i), numbers[i]});
    }
    // The join means that a category row counts only if its batch is also in SBZB.
    return HasRow(QStringLiteral("SELECT SBCB.gxbz FROM SBCB, SBZB WHERE SBZB.wysbh IN (%1) AND SBCB.gxbz = 1 "
                                 "AND SBCB.WYSBH = SBZB.WYSBH")
                      .arg(places.join(QLatin1Char(','))),
                  p);
}

bool DeclarationHasCategory(int category, const QString& wysbh)
{
    return HasRow(QStringLiteral("SELECT 1 FROM sbcb WHERE lbid = :c AND wysbh = :w"), P({{"c", category}, {"w", wysbh}}));
}

bool BatchExists(const QString& wysbh)
{
    return HasRow(QStringLiteral("SELECT 1 FROM sbzb WHERE wysbh = :w"), P({{"w", wysbh}}));
}

// Looks for the declaration feedback alone (fklb 0); the deduction feedback is stored under fklb
// 1. The row counts whatever its result.
bool HasFeedbackRow(const QString& agent, const QString& wysbh)
{
    return HasRow(QStringLiteral("SELECT 1 FROM fkb WHERE kjywrbm = :a AND wysbh = :w AND fklb = 0"),
                  P({{"a", agent}, {"w", wysbh}}));
}

// Reads sbfk 3 as accepted. A failed query gives the same answer as a batch that is not accepted.
bool IsBatchAccepted(const QString& agent, const QString& wysbh)
{
    return HasRow(QStringLiteral("SELECT 1 FROM sbzb WHERE kjywrbm = :a AND wysbh = :w AND sbfk = 3"),
                  P({{"a", agent}, {"w", wysbh}}));
}

// 0 is also the answer for a failed query, a missing batch or several matching rows, so it cannot
// be told from a stored 0.
int GetBatchSBFK(const QString& agent, const QString& wysbh, const QString& month)
{
    TADOQuery q;
    if (!Open(q, QStringLiteral("SELECT sbfk FROM sbzb WHERE kjywrbm = :a AND wysbh = :w AND sbyf = :m"),
              P({{"a", agent}, {"w", wysbh}, {"m", month}})) ||
        q.RecordCount() != 1)
        return 0;
    return q.Fields(0).AsInteger();
}

bool GetBatchTypeAndCount(int& type, int& count, const QString& agent, const QString& wysbh, const QString& month)
{
    type = 0;
    count = 1;
    TADOQuery q;
    if (!Open(q, QStringLiteral("SELECT sblx, sbcs FROM sbzb WHERE kjywrbm = :a AND wysbh = :w AND sbyf = :m"),
              P({{"a", agent}, {"w", wysbh}, {"m", month}})))
        return false;
    // Without a row the type 0 and count 1 set above stand and the call still succeeds; false is
    // kept for a failed query.
    if (!q.IsEmpty()) {
        type = q.Fields(0).AsInteger();
        count = q.Fields(1).AsInteger();
    }
    return true;
}

bool UpdateBatchTypeAndCount(const QString& agent, const QString& wysbh, const QString& month)
{
    const int sbfk = GetBatchSBFK(agent, wysbh, month);
    int type = 0, count = 1;
    if (!GetBatchTypeAndCount(type, count, agent, wysbh, month)) return false;
    // Only a batch of type 1 with sbfk 6 moves on to the next count, for example from 1 to 2; the
    // others get their own values written back. MarkBatchDeclared sets sbfk to 0, so after it a
    // call here no longer raises the count.
    if (type == 1 && sbfk == 6) ++count;
    return Run(QStringLiteral("UPDATE sbzb SET sblx = :t, sbcs = :c WHERE kjywrbm = :a AND wysbh = :w AND sbyf = :m"),
               P({{"t", type}, {"c", count}, {"a", agent}, {"w", wysbh}, {"m", month}}));
}

bool BatchTypeAndCountMatch(const QString& agent, const QString& wysbh, int type, int count)
{
    // -1 is what ChildInt gives SaveSBFKFeedback for a missing SBLX or SBCS, so a package without
    // them never matches.
    if (type == -1 || count == -1) return false;
    TADOQuery q;
    if (!Open(q, QStringLiteral("SELECT sblx, sbcs FROM sbzb WHERE kjywrbm = :a AND wysbh = :w"),
              P({{"a", agent}, {"w", wysbh}})) ||
        q.IsEmpty())
        return false;
    return q.Fields(0).AsInteger() == type && q.Fields(1).AsInteger() == count;
}

bool SetSBFBState(const QString& agent, const QString& wysbh, int sbbz, int sbfk)
{
    // Only three pairs have a month state. For others, such as sbbz 1 with sbfk 5, the rows keep
    // their sbzt and the call counts as done.
    int state = -1;
    if (sbbz == 0) state = 0;
    else if (sbbz == 1 && sbfk == 0) state = 1;
    else if (sbbz == 1 && sbfk == 3) state = 2;
    if (state < 0) return true;
    return Run(QStringLiteral("UPDATE sbfb SET sbzt = :s WHERE kjywrbm = :a AND wysbh = :w"),
               P({{"s", state}, {"a", agent}, {"w", wysbh}}));
}

// Leaves text as it was when the batch is not found, the query fails or the state has no wording,
// for example sbfk 3 with kkfk 3. The overload returning a string starts from an empty one and so
// gives an empty text in these cases.
void BatchStatusText(const QString& agent, const QString& wysbh, bool failedFlag, QString& text)
{
    TADOQuery q;
    if (!Open(q, QStringLiteral("SELECT sbbz, sbfk, kkfk FROM sbzb WHERE wysbh = :w AND kjywrbm = :a"),
              P({{"w", wysbh}, {"a", agent}})) ||
        q.IsEmpty())
        return;
    const int sbbz = q.Fields(0).AsInteger(), sbfk = q.Fields(1).AsInteger(), kkfk = q.Fields(2).AsInteger();
    // For an undeclared batch failedFlag alone chooses the wording; sbfk is not looked at.
    if (sbbz == 0) {
        text = failedFlag ? QStringLiteral("申报失败") : QStringLiteral("待申报");
        return;
    }
    if (sbbz != 1) return;
    switch (sbfk) {
    case 0: text = QStringLiteral("已申报未反馈"); break;
    case 1: text = QStringLiteral("接收成功"); break;
    case 2: text = QStringLiteral("接收失败"); break;
    case 3:
        if (kkfk == 0) text = QStringLiteral("申报成功未扣款");
        else if (kkfk == 1) text = QStringLiteral("申报成功已扣款");
        else if (kkfk == 2) text = QStringLiteral("申报成功扣款未成功");
        break;
    case 4: text = QStringLiteral("申报失败"); break;
    case 5: text = QStringLiteral("局端数据处理中"); break;
    case 6: text = QStringLiteral("修正申报"); break;
    default: break;
    }
}

QString BatchStatusText(const QString& agent, const QString& wysbh, bool failedFlag)
{
    QString t;
    BatchStatusText(agent, wysbh, failedFlag, t);
    return t;
}

// Months goes in as the filter and comes back as the month of each batch found: one with two
// batches appears twice, one without any drops out. Numbers and statuses are only appended to, so
// they must be passed in empty for the three lists to line up.
bool BatchListForMonths(const QString& agent, QStringList& months, int mode, bool failedFlag, QStringList& statuses, QStringList& numbers,
                        QString& message)
{
    TDBParams p = P({{"a", agent}});
    QStringList places;
    for (int i = 0; i < months.size(); ++i) {
        places << QStringLiteral(":m%1").arg(i);
        p.append({QStringLiteral("m%1").arg(i), months[i]});
    }
    TADOQuery q;
    // These are the sbfk values that keep a sent batch off the list. Mode 0 also hides batches
    // without feedback yet (sbfk 0); the other modes show them.
    const QString through = mode == 0 ? QStringLiteral("0,1,3,5") : QStringLiteral("1,3,5");
    // No months at all counts as a failure with the same message as a failed query, and months
    // stays unchanged.
    if (places.isEmpty() ||
        !Open(q,
              QStringLiteral("SELECT wysbh, sbbz, sbyf FROM sbzb WHERE kjywrbm = :a AND sbyf IN (%1) "
                             "AND NOT (sbbz = 1 AND sbfk IN (%2))")
                  .arg(places.join(QLatin1Char(',')), through),
              p)) {
        message = GetLastErrMsg(6402021);
        return false;
    }
    months.clear();
    for (q.First(); !q.Eof(); q.Next()) {
        months << q.AsString(QStringLiteral("sbyf"));
        numbers << q.AsString(QStringLiteral("wysbh"));
        statuses << BatchStatusText(agent, numbers.last(), failedFlag);
    }
    return true;
}

// ---- Change marks ----------------------------------------------------------------------

bool ResetAgentChangeFlag(const QString& agent)
{
    // Only this agent's row: the other agents keep their marks until their own feedback.
    return Run(QStringLiteral("UPDATE KJYWRXXB SET gxbz = 0 WHERE kjywrbm = :a"), P({{"a", agent}}));
}

bool ResetTaxpayerChangeFlags(const QString& wysbh, const QString& agent)
{
    // NSRJCXXZB is the taxpayer table the build stamps with the declaration number; the older
    // NSRJCXXB is cleared the same way for rows that still carry it.
    bool ok = true;
    // Run stands before the ok of the earlier rounds, so a failure on one table does not keep the
    // next from being tried, while the result still ends false. Rows with nsrzt 3 keep their mark.
    for (const char* table : {"NSRJCXXZB", "NSRJCXXB", "WJRYJCXXB", "GDTZZXXB"})
        ok = Run(QStringLiteral("UPDATE %1 SET gxbz = 0 WHERE kjywrbm = :a AND wysbh = :w AND gxbz = 1 AND nsrzt <> 3")
                     .arg(QLatin1String(table)),
                 P({{"a", agent}, {"w", wysbh}})) &&
             ok;
    return ok;
}

// ---- Batch state ----------------------------------------------------------------------

bool WriteBatchState(const TRunState& run, const TFKInfor& state, QString& message)
{
    // The state is the one the store of a declaration feedback writes for the result that gives
    // it (SBFK 4: failed, 3: accepted, with KKFK 3 nothing to deduct, 5: in process, 6: void;
    // any other: reopened), with the batch's own type and count.
    message.clear();
    TSBFKFeedback f;
    f.FFYF = run.AccountantYM;
    f.SFCG = state.SBFK == 4 ? 0
             : state.SBFK == 3 ? (state.KKFK == 3 ? 3 : 1)
             : state.SBFK == 5 ? 2
             : state.SBFK == 6 ? 6
                               : -1;
    // The type and count are looked up under the accounting month; a batch not filed there gets 0
    // and 1.
    GetBatchTypeAndCount(f.SBLX, f.SBCS, run.Agent, state.WYSBH, run.AccountantYM);
    TSBFKWay way = TSBFKWay::Media();
    way.FKFS = state.FKFS;
    TComBuisin com(caDownLoadFKXX, state.WYSBH, run);
    QString fkxx;
    TDBTransaction tr;
    // The commit is reached only after a successful store. If a step fails without giving a text,
    // the way's own StateFailed is used, so the caller does not get false with an empty message.
    const bool ok = tr.Started() && StoreSBFKState(com, f, way, message, fkxx) && tr.Commit();
    if (!ok && message.isEmpty()) message = way.StateFailed;
    return ok;
}

// When set, called between the two updates of MarkBatchDeclared, with the transaction still open.
std::function<void()> OnBatchDeclaredHalfway;

bool MarkBatchDeclared(const TRunState& run, const QString& wysbh, int sbbz, const QDateTime& sendTime, QString& message,
                       int sendWay)
{
    message.clear();
    int type = 0, count = 1;
    GetBatchTypeAndCount(type, count, run.Agent, wysbh, run.AccountantYM);
    // The batch and its months are marked sent together: apart, a stop between the two would
    // show the batch declared while its months still read undeclared.
    TDBTransaction tr;
    // A new sending has no feedback yet, so sbfk goes back to 0 and an earlier result is dropped.
    // SetSBFBState gets the same 0 below: with sbbz 1 the months go to state 1, with sbbz 0 to
    // state 0.
    bool ran = tr.Started() &&
               Run(QStringLiteral("UPDATE sbzb SET sbbz = :b, sblx = :t, sbcs = :c, sbfk = 0, sbfs = :f, "
                                  "sbsj = :s WHERE wysbh = :w AND kjywrbm = :a"),
                   P({{"b", sbbz}, {"t", type}, {"c", count}, {"f", sendWay},
                      {"s", sendTime.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))}, {"w", wysbh},
                      {"a", run.Agent}}));
    if (ran && OnBatchDeclaredHalfway) OnBatchDeclaredHalfway();
    ran = ran && SetSBFBState(run.Agent, wysbh, sbbz, 0) && tr.Commit();
    if (!ran) message = QStringLiteral("写申报表数据失败!");
    return ran;
}

// ---- Deduction amounts -----------------------------------------------------------------

bool ReadDeductAmounts(const QString& xml, const QString& month, double& amount1, QStringList& list, double& amount2)
{
    list.clear();
    amount1 = amount2 = 0;
    pugi::xml_document doc;
    if (!doc.load_string(xml.toUtf8().constData())) return false;
    // Finds the line of a month again in the second pass; if a month occurs twice, the later line
    // takes over.
    QMap<QString, int> lineOf;
    for (const pugi::xpath_node& n : doc.select_nodes("//YKKHJ")) {
        const QString m = QString::fromUtf8(n.node().attribute("XXFFYF").value());
        QString v = QString::fromUtf8(n.node().child_value()).trimmed();
        // An empty amount is written as 0, so that a line always has a value after its equals
        // sign.
        if (v.isEmpty()) v = QStringLiteral("0");
        lineOf[m] = int(list.size());
        list << m + QLatin1Char('=') + v;
    }
    // A second pass, because the lines must exist before anything can be added to them, whatever
    // the order of the elements. A YKKHJ of 100 and a YKJE of 80 for 200901 give 200901=100|80; a
    // YKJE whose month has no line is dropped.
    for (const pugi::xpath_node& n : doc.select_nodes("//YKJE")) {
        const QString m = QString::fromUtf8(n.node().attribute("XXFFYF").value());
        QString v = QString::fromUtf8(n.node().child_value()).trimmed();
        if (v.isEmpty()) v = QStringLiteral("0");
        if (lineOf.contains(m)) list[lineOf[m]] += QLatin1Char('|') + v;
    }
    // The month's line is the last one of its name; the amounts as the exchange takes them.
    if (lineOf.contains(month)) DeductionAmountsOf({list[lineOf[month]]}, month, amount1, amount2);
    // Also true when the month has no line; both amounts are then 0. False means only that the XML
    // could not be parsed.
    return true;
}

void ReadDeductMessages(const QString& xml, QString& text)
{
    text.clear();
    pugi::xml_document doc;
    // XML that cannot be parsed leaves the text empty, with no other sign to the caller.
    if (!doc.load_string(xml.toUtf8().constData())) return;
    for (const pugi::xpath_node& n : doc.select_nodes("//FKXX")) {
        const QString m = QString::fromUtf8(n.node().attribute("XXFFYF").value());
        text += QStringLiteral("    ") + YMToChnText(m) + QStringLiteral("：") +
                QString::fromUtf8(n.node().child_value()) + QStringLiteral("\r\n");
    }
}

bool UpdateSBFBAmounts(const TRunState& run, const QString& month, const QString& wysbh, const QStringList& list)
{
    (void)month;
    // The lines carry their own months, in the form ReadDeductAmounts builds.
    return WriteDeductionMonths(run.Agent, wysbh, list);
}

// ---- Deduction-feedback checks ----------------------------------------------------------

bool CheckFeedbackAllowed(const QString& wysbh, QStringList& messages)
{
    bool failed = false;
    // The deduction comes after the declaration, so a successful declaration feedback (fklb 0,
    // fkclbz 1) must be stored first. The same false is worded differently for a failed query and
    // for a missing row.
    if (!HasRow(QStringLiteral("SELECT 1 FROM fkb WHERE wysbh = :w AND fklb = 0 AND fkclbz = 1"), P({{"w", wysbh}}),
                &failed)) {
        messages << (failed ? QStringLiteral("数据库连接失败!") : QStringLiteral("请先导入该批次的申报反馈信息!"));
        return false;
    }
    if (HasRow(QStringLiteral("SELECT 1 FROM sbzb, sbcb WHERE sbzb.wysbh = :w AND sbcb.gxbz = 1 AND sbzb.wysbh = sbcb.wysbh"),
               P({{"w", wysbh}}))) {
        messages << QStringLiteral("该批次数据已经有数据更新，不能导入反馈信息!");
        return false;
    }
    // The deduction must still be open on an accepted batch: kkfk 0 has no result yet and 2 was
    // not successful, so a later feedback may replace either.
    if (HasRow(QStringLiteral("SELECT 1 FROM sbzb WHERE wysbh = :w AND sbbz = 1 AND sbfk = 3 AND kkfk IN (0, 2)"),
               P({{"w", wysbh}}), &failed))
        return true;
    if (failed) {
        messages << QStringLiteral("数据查找失败!");
        return false;
    }
    // The batch is refused from here on; this look-up only picks the message that tells the user
    // why.
    if (HasRow(QStringLiteral("SELECT 1 FROM sbzb WHERE wysbh = :w AND sbbz = 0 AND sbfk = 4"), P({{"w", wysbh}}), &failed))
        messages << QStringLiteral("该批次数据申报失败,请重新申报后再处理反馈信息!");
    else
        messages << (failed ? QStringLiteral("数据查找失败!") : GetLastErrMsg(6405014));
    return false;
}

bool CheckFeedbackExists(const QString& wysbh, QStringList& messages, bool& exists)
{
    exists = false;
    bool failed = false;
    // A successful deduction (fkclbz 1) is final and ends the import. An unsuccessful one is
    // reported through exists and may be followed by another.
    if (HasRow(QStringLiteral("SELECT 1 FROM fkb WHERE wysbh = :w AND fklb = 1 AND fkclbz = 1"), P({{"w", wysbh}}),
               &failed)) {
        messages << QStringLiteral("该批次申报数据已经扣款成功,无需导入反馈信息!");
        return false;
    }
    // Asked only if the first query ran, so the test below covers a failure of either one.
    if (!failed) exists = HasRow(QStringLiteral("SELECT 1 FROM fkb WHERE wysbh = :w AND fklb = 1"), P({{"w", wysbh}}), &failed);
    if (failed) {
        messages << QStringLiteral("数据库连接失败!");
        return false;
    }
    return true;
}

// ---- The stores ------------------------------------------------------------------------

std::function<void()> OnFeedbackStored;

// Gives month to the caller on success only. The checks that need no writing come before the
// transaction; the look at FKB comes inside it, together with the store that depends on it.
bool SaveSBFKFeedback(const TRunState& run, const pugi::xml_node& sbfk, const QString& file, QStringList& messages, QString& month)
{
    const TFeedbackHead h = ReadHead(sbfk);
    const QString fkxx = ChildText(sbfk, "FKXX");
    const int sblx = ChildInt(sbfk, "SBLX", -1);
    const int sbcs = ChildInt(sbfk, "SBCS", -1);
    if (!CheckHead(h, run, messages)) return false;
    // Keeps out a feedback for an earlier sending of the same batch: if the batch is at count 2, a
    // package with count 1 is refused.
    if (!BatchTypeAndCountMatch(h.agent, h.wysbh, sblx, sbcs)) {
        messages << GetLastErrMsg(6405006);
        return false;
    }
    // Tells the user the result but does not stop the import: a failed declaration is stored as
    // well.
    if (h.sfcg == 0) messages << QStringLiteral("申报失败，反馈信息：") + fkxx;

    // Everything from here on is one change: a failure on the way leaves the batch and FKB as
    // they were, so that the same package can be imported again.
    TDBTransaction tr;
    if (!tr.Started()) {
        messages << DBLastError();
        return false;
    }
    TStoredFeedback stored;
    if (!ReadStored(h.agent, h.wysbh, 0, stored)) {
        messages << QStringLiteral("数据库连接失败!");
        return false;
    }
    // A successful feedback is not stored twice. The import can then only finish marks left set,
    // and if there are none it is refused as already present. A stored feedback with another
    // result goes on to the normal store below.
    if (stored.exists && stored.fkclbz == 1) {
        bool finished = false;
        if (!FinishDeclaredMarks(h, run, stored, finished)) {
            messages << QStringLiteral("写申报总表数据失败!");
            return false;
        }
        if (!finished) {
            messages << QStringLiteral("该申报反馈信息已经存在，无须再导入！");
            return false;
        }
        if (!tr.Commit()) {
            messages << DBLastError();
            return false;
        }
        messages << QStringLiteral("该申报反馈信息已经存在，已补全本次申报未完成的纳税人已申报标志。");
        GetSBBUpdateStatus(run);
        month = h.ffyf;
        return true;
    }
    // The state, the merges and restores, and the FKB row: the exchange's store, as the network
    // feedback stores them, with the media package's way.
    TComBuisin com(caDownLoadFKXX, h.wysbh, run);
    TSBFKFeedback f;
    f.FFYF = h.ffyf;
    f.FKXX = fkxx;
    f.SFCG = h.sfcg;
    f.SBLX = sblx;
    f.SBCS = sbcs;
    f.FileName = QFileInfo(file).fileName();
    f.FileText = FileText(file);
    QString text;
    bool accepted = false;
    const bool done = StoreSBFKFeedback(com, f, TSBFKWay::Media(), text, &accepted);
    // The store may have something to say on success too, so its text is passed on before the
    // result is tested.
    if (!text.trimmed().isEmpty()) messages << text.trimmed();
    if (!done) return false;
    // The change marks are cleared only when the declaration was accepted, and before the commit,
    // so that a failure here takes the stored feedback back with it.
    if (accepted && !(ResetAgentChangeFlag(h.agent) && ResetTaxpayerChangeFlags(h.wysbh, h.agent))) {
        messages << QStringLiteral("写申报总表数据失败!");
        return false;
    }
    if (!tr.Commit()) {
        messages << DBLastError();
        return false;
    }
    if (OnFeedbackStored) OnFeedbackStored();
    // Posted after the commit, so that the main page reads what was written.
    com.NotifyMainAfterCommit();
    GetSBBUpdateStatus(run);
    month = h.ffyf;
    return true;
}

bool SaveDeductFeedback(const TRunState& run, const pugi::xml_node& kkfk, const QString& file, QStringList& messages, QString& month)
{
    const TFeedbackHead h = ReadHead(kkfk);
    // The two readers below take XML text, so the node is written out again and parsed there.
    const QString xml = NodeXml(kkfk);
    TKKFKFeedback f;
    f.FFYF = h.ffyf;
    f.SFCG = h.sfcg;
    // The count is not compared with the batch here, so a missing one becomes 0 instead of the -1
    // used for a declaration feedback.
    f.SBCS = ChildInt(kkfk, "SBCS", 0);
    ReadDeductMessages(xml, f.FKXX);
    double due = 0, paid = 0;
    // Only the lines in f.Amounts go into the store; the two sums are not needed here.
    ReadDeductAmounts(xml, h.ffyf, due, f.Amounts, paid);
    f.FilePath = file;
    f.FileText = FileText(file);

    if (!CheckHead(h, run, messages)) return false;
    bool exists = false;
    // The first check that fails ends the import, so the user gets one reason. Whether an
    // unsuccessful feedback exists makes no difference here: both cases go on to the store.
    if (!CheckFeedbackAllowed(h.wysbh, messages) || !CheckFeedbackExists(h.wysbh, messages, exists)) return false;
    if (h.sfcg == 0) messages << QStringLiteral("扣款未成功，反馈信息：") + f.FKXX;

    TDBTransaction tr;
    if (!tr.Started()) {
        messages << DBLastError();
        return false;
    }
    // The deduction state, the feedback row and the months' amounts: the exchange's store, as the
    // network feedback stores them, with the media package's way.
    TComBuisin com(caDownLoadFKXX, h.wysbh, run);
    QString text;
    // Runs inside the transaction opened above; a return before the commit keeps none of its
    // changes.
    const bool done = StoreKKFKFeedback(com, f, TKKFKWay::Media(), text);
    if (!text.trimmed().isEmpty()) messages << text.trimmed();
    if (!done) return false;
    if (!tr.Commit()) {
        messages << DBLastError();
        return false;
    }
    month = h.ffyf;
    return true;
}

// Works in two passes: every file is checked for its root element before the first is applied, so
// a wrong file stops the import while the database is untouched. In the second pass each file has
// a transaction of its own, so files applied before a later failure stay applied.
bool ImportMultiMonthFeedback(const QString& agent, const QStringList& files, QStringList& messages)
{
    if (files.isEmpty()) {
        messages << GetLastErrMsg(6314074);
        return false;
    }
    QList<QString> paths;
    for (const QString& f : files) {
        // The head file of a package holds no results; it is skipped whatever the case of its
        // name.
        if (QFileInfo(f).fileName().compare(QStringLiteral("SB_HEAD.xml"), Qt::CaseInsensitive) == 0) continue;
        pugi::xml_document doc;
        QString text;
        if (!LoadXmlFile(f, text, doc) || QString::fromUtf8(doc.document_element().name()) != QStringLiteral("BLGJ_FKXX")) {
            messages << QStringLiteral("存在不正确的反馈文件！");
            return false;
        }
        paths << f;
    }
    bool anyRow = false;
    for (int i = 0; i < paths.size(); ++i) {
        pugi::xml_document doc;
        QString text;
        // The load result was tested in the first pass; the test of the root below catches a
        // document that is empty now.
        LoadXmlFile(paths[i], text, doc);
        const pugi::xml_node root = doc.document_element();
        const pugi::xml_node btxx = root.child("BTXX");
        if (!root || !btxx) {
            messages << GetLastErrMsg(6405005);
            return false;
        }
        if (QString::fromUtf8(btxx.attribute("KJYWRBM").value()).trimmed() != agent) {
            messages << QStringLiteral("反馈文件中扣缴义务人编码与当前系统不匹配！");
            return false;
        }
        const pugi::xml_node records = root.child("RECORDS");
        // Only file type 02 with a RECORDS element is taken as month results.
        if (QString::fromUtf8(btxx.attribute("WJLX").value()) != QStringLiteral("02") || !records) {
            messages << GetLastErrMsg(6405005);
            return false;
        }
        // The month result rule of the network's answers, with the media's feedback way.
        QList<TMultiMonthResult> rows;
        if (!ReadMultiMonthResults(records, rows)) {
            messages << GetLastErrMsg(6405005);
            return false;
        }
        // Kept across the files: one without rows is accepted as long as another brings some,
        // which is known only at the last file.
        anyRow = anyRow || !rows.isEmpty();
        TDBTransaction tr;
        QStringList failures;
        QString refusal;
        const bool applied = ApplyMultiMonthResults(agent, gsFirstSBYF, 1, rows, failures, refusal);
        // Single months may fail while the file as a whole is applied, so their texts are passed
        // on in both cases.
        messages << failures;
        if (!applied) {
            // An empty refusal means that no special reason was given, and the general message
            // takes its place.
            messages << (refusal.isEmpty() ? GetLastErrMsg(6405005) : refusal);
            return false;
        }
        if (!tr.Commit()) {
            messages << DBLastError();
            return false;
        }
        if (i == paths.size() - 1 && !anyRow) {
            messages << GetLastErrMsg(6405005);
            return false;
        }
        // Put at the front, so that the success stands above the months that failed.
        messages.prepend(QStringLiteral("更新反馈信息成功！"));
    }
    return true;
}
