// Actions 6013 and 6024: multi-month (back-entry) declarations and their results.
#include "f_MultiMonths.h"

#include "f_PackFiles.h"

#include "Morvid.h"
#include "Obrisk.h"
#include "Palvere.h"
#include "f_DateUtils.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QRegularExpression>

#include <pugixml.hpp>

#include <functional>

namespace {

// Sends a run of back-entry months in one exchange and writes the results to sbzb. The upload path
// builds one sealed package per declaration number plus a summary file, commits the months as
// sent, posts, and then stores the answer. The download path posts a feedback request for one
// month and stores its answer. Both paths read result files through the same helpers and the same
// month rule, but the upload applies all files in one transaction and the download commits file by
// file. The run is the line-separated text in com.WYSBH, split again by each step that needs it,
// and com.RequestFiles holds first the files of one number and later the whole shipment.
const QString kSummaryName = QStringLiteral("BLGJ_HJXX.XML");

TDBParams agentAnd(const QString& agent, const QString& name, const QVariant& value)
{
    return { { QStringLiteral("agent"), agent }, { name, value } };
}

void attr(pugi::xml_node& n, const char* name, const QString& value)
{
    n.append_attribute(name).set_value(value.toUtf8().constData());
}

// Runs one statement for every number of the run, all inside the caller's transaction.
bool forEachNumber(const QString& agent, const QStringList& numbers, const QString& sql, TDBParams extra)
{
    // An empty list runs no statement and still counts as success, so callers that need at least
    // one number must check that themselves.
    for (const QString& n : numbers) {
        // The parameters are copied for each number because the agent and the number are appended;
        // appending to extra itself would pile up duplicates from the second number on.
        TDBParams p = extra;
        p.append({ QStringLiteral("agent"), agent });
        p.append({ QStringLiteral("wysbh"), n });
        TADOQuery q;
        if (!ExecADOQuery(sql, q, false, p))
            return false;
    }
    return true;
}

// A month as the result files carry it: six digits, month 01 to 12.
bool isMonth(const QString& text)
{
    // The fixed width matters beyond validation: ApplyMultiMonthResults compares months as text,
    // which is only right when both have six digits. "202301" passes, while "202313" and "20231"
    // do not.
    static const QRegularExpression re(QStringLiteral("^\\d{4}(0[1-9]|1[0-2])$"));
    return re.match(text).hasMatch();
}

// Loads a result file and reads its rows. `structureCode` is the message of a file without root,
// BTXX or RECORDS (and of rows that do not read); `typeCode` that of a WJLX other than "02".
bool readResultFile(const QString& path, QList<TMultiMonthResult>& rows, QString& message, int structureCode, int typeCode)
{
    rows.clear();
    QString text;
    pugi::xml_document doc;
    if (!LoadXmlFile(path, text, doc)) {
        message = GetLastErrMsg(structureCode);
        return false;
    }
    const pugi::xml_node root = doc.document_element();
    // The root is tested first so that a document without one ends in the structure message below,
    // together with a missing BTXX or RECORDS.
    const pugi::xml_node btxx = root ? root.child("BTXX") : pugi::xml_node();
    const pugi::xml_node records = root ? root.child("RECORDS") : pugi::xml_node();
    if (!root || !btxx || !records) {
        message = GetLastErrMsg(structureCode);
        return false;
    }
    if (QString::fromUtf8(btxx.attribute("WJLX").value()) != QLatin1String("02")) {
        message = GetLastErrMsg(typeCode);
        return false;
    }
    // When this fails, rows may already hold the entries before the bad one, so a caller must not
    // use the list after a false return.
    if (!ReadMultiMonthResults(records, rows)) {
        message = GetLastErrMsg(structureCode);
        return false;
    }
    return true;
}

// The month result rule over read rows as the network applies it (inside the caller's
// transaction): the failure lines go after the message's text, one a line; a statement that fails
// gives `failedCode`'s message.
bool applyRows(const QString& agent, const QList<TMultiMonthResult>& rows, QString& message, int failedCode)
{
    QStringList failures;
    QString refusal;
    // The first declared month comes from gsFirstSBYF and fkfs is written as 0, so both exchanges
    // store results in the same way.
    const bool ok = ApplyMultiMonthResults(agent, gsFirstSBYF, 0, rows, failures, refusal);
    // Failed months are reported even though the call succeeds: a true return means the rows were
    // processed, not that every month was accepted.
    if (!failures.isEmpty())
        message = message.isEmpty() ? failures.join(QStringLiteral("\r\n"))
                                    : message + QStringLiteral("\r\n") + failures.join(QStringLiteral("\r\n"));
    // This replaces the text assembled above, failure lines included. A refusal from the rule
    // takes precedence; without one, a statement failed and the caller's code supplies the
    // message.
    if (!ok)
        message = refusal.isEmpty() ? GetLastErrMsg(failedCode) : refusal;
    return ok;
}

// Reads every answer file of the exchange and hands its rows to `apply`; false at the first file
// that cannot be read (its message) or that `apply` refuses. An answer without files is 1004028.
bool forEachResultFile(TComBuisin& com, int structureCode, int typeCode, QString& message,
    const std::function<bool(const QList<TMultiMonthResult>&)>& apply)
{
    // An answer without files must not pass as success, since the loop below would then have
    // nothing to do and return true.
    if (com.ResponseFiles.isEmpty()) {
        message = GetLastErrMsg(1004028);
        return false;
    }
    for (const QString& name : std::as_const(com.ResponseFiles)) {
        QList<TMultiMonthResult> rows;
        QString why;
        // Each file is read completely before its rows are applied, so a file that does not read
        // writes nothing. Files before it have already been applied; whether those writes last
        // depends on where the caller commits.
        if (!readResultFile(com.TempPath + name, rows, why, structureCode, typeCode)) {
            message = why;
            return false;
        }
        // No message is set here, because apply is expected to have set its own.
        if (!apply(rows))
            return false;
    }
    return true;
}

// Failures before an answer arrived leave every month of the run as not sent.
void resetRun(TComBuisin& com, QString& message)
{
    // The reset error is appended, so the text that explains the original failure stays in front.
    if (!com.UpdateMultiMonthsSbbz())
        message += QStringLiteral("\r\n") + GetLastErrMsg(1004060);
}

} // namespace

// Turns the ROW elements under RECORDS into result rows and skips other nodes. A RECORDS without
// any ROW gives an empty list and true, which ApplyMultiMonthResults accepts as nothing to do.
bool ReadMultiMonthResults(const pugi::xml_node& records, QList<TMultiMonthResult>& rows)
{
    rows.clear();
    for (pugi::xml_node row = records.first_child(); row; row = row.next_sibling()) {
        if (row.type() != pugi::node_element || QLatin1String(row.name()) != QLatin1String("ROW"))
            continue;
        TMultiMonthResult r;
        // The text is kept beside the number because the failure test compares the text with "11",
        // while the database receives the number.
        r.SFCGText = QString::fromUtf8(row.attribute("SFCG").value()).trimmed();
        r.FFYF = QString::fromUtf8(row.attribute("FFYF").value()).trimmed();
        r.MES = QString::fromUtf8(row.attribute("MES").value());
        bool ok = false;
        r.SFCG = r.SFCGText.toInt(&ok);
        // The values go into the database: a row that does not read refuses the whole file.
        if (!ok || !isMonth(r.FFYF))
            return false;
        rows << r;
    }
    return true;
}

// Writes results only for months before firstMonth, but collects failure texts for all rows. It
// opens no transaction: a failed statement returns false with refusal empty, after earlier rows
// may have been updated, so the caller must hold the transaction and leave it uncommitted.
bool ApplyMultiMonthResults(const QString& agent, const QString& firstMonth, int fkfs,
    const QList<TMultiMonthResult>& rows, QStringList& failures, QString& refusal)
{
    refusal.clear();
    if (rows.isEmpty())
        return true;
    // The back-entry months are those before the first month declared through the system; without
    // that month no result can be told from a regular month's, and none is written.
    const QString first = firstMonth.trimmed();
    // This check comes after the one for empty rows, so an answer without results succeeds even
    // when the first month is unknown.
    if (!isMonth(first)) {
        refusal = QStringLiteral("未能确定首次申报月份，无法区分补录月份，反馈信息未处理！");
        return false;
    }
    for (const TMultiMonthResult& r : rows) {
        const bool failed = r.SFCGText == QLatin1String("11");
        if (failed)
            failures << YMToChnText(r.FFYF) + QStringLiteral("处理失败，原因： ") + r.MES;
        // Both are months of six digits: their text order is their order as numbers.
        if (r.FFYF >= first)
            continue;
        // A row with "11" stores sbbz 0 and sbfk 11, which makes the month selectable for sending
        // again; other codes store sbbz 1. Months whose sbfk is already 10 are left as they are,
        // and an update that matches no record is not an error.
        TADOQuery q;
        const TDBParams p { { QStringLiteral("sbbz"), failed ? 0 : 1 }, { QStringLiteral("yhm"), gsOperatorID },
            { QStringLiteral("sbfk"), r.SFCG }, { QStringLiteral("fkfs"), fkfs }, { QStringLiteral("agent"), agent },
            { QStringLiteral("sbyf"), r.FFYF } };
        if (!ExecADOQuery(QStringLiteral("UPDATE sbzb SET sbbz = :sbbz, yhm = :yhm, sbfk = :sbfk, fkfs = :fkfs "
                                         "WHERE kjywrbm = :agent AND sbyf = :sbyf AND sbfk <> 10"),
                q, false, p))
            return false;
    }
    return true;
}

// Splits on runs of line breaks and drops blank entries, so "A\r\n\r\n B " gives "A" and "B".
// Order and duplicates are kept, and a text of blanks only gives an empty list.
QStringList MultiMonthsRunList(const QString& wysbhText)
{
    QStringList out;
    for (const QString& line : wysbhText.split(QRegularExpression(QStringLiteral("[\r\n]+")), Qt::SkipEmptyParts)) {
        const QString n = line.trimmed();
        if (!n.isEmpty())
            out << n;
    }
    return out;
}

// A number without a record is not a failure here: the result is true with an empty month. False
// means the query itself failed, so callers have to test both.
bool GetKjny(const QString& wysbh, QString& month)
{
    TADOQuery q;
    if (!ExecADOQuery(QStringLiteral("SELECT sbyf FROM sbzb WHERE wysbh = :wysbh LIMIT 1"), q, true,
            TDBParams { { QStringLiteral("wysbh"), wysbh } }))
        return false;
    month = q.IsEmpty() ? QString() : q.FieldByName(QStringLiteral("sbyf")).AsString().trimmed();
    return true;
}

// Fills the summary line of one month. The head count takes the agent's records whose period from
// sdyf to bdyf includes the month, both ends counted; the two sums come from the report lines of
// this number and month. After false, row may be only partly filled.
bool GetMultiMonthFigures(const QString& agent, const QString& wysbh, const QString& month, TMultiMonthRow& row)
{
    row = TMultiMonthRow();
    row.FFYF = month;
    TADOQuery q;
    if (!ExecADOQuery(QStringLiteral("SELECT COUNT(*) FROM nsrjcxxzb WHERE kjywrbm = :agent AND sdyf <= :m "
                                     "AND bdyf >= :m"),
            q, true, agentAnd(agent, QStringLiteral("m"), month)))
        return false;
    row.NSRS = q.IsEmpty() ? 0 : q.Fields(0).AsInteger();
    TADOQuery s;
    if (!ExecADOQuery(QStringLiteral("SELECT SUM(sre), SUM(sjynse) FROM kjsdsbgb WHERE wysbh = :wysbh AND "
                                     "ffyf = :m"),
            s, true, TDBParams { { QStringLiteral("wysbh"), wysbh }, { QStringLiteral("m"), month } }))
        return false;
    if (!s.IsEmpty()) {
        row.SRE = s.Fields(0).AsCurrency();
        row.SJYNSE = s.Fields(1).AsCurrency();
    }
    return true;
}

// Writes the totals of all packages as one XML file. The rows keep the order of the run, and an
// existing file at the path is replaced.
bool SaveMultiMonthSummary(
    const QString& agent, const QString& path, const QList<TMultiMonthRow>& rows, QString& message)
{
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child("BLGJ_HJXX");
    pugi::xml_node btxx = root.append_child("BTXX");
    attr(btxx, "KJYWRBM", agent);
    attr(btxx, "KJYWRMC", gsCurrentEnterpriseName);
    attr(btxx, "DCRQ", QDate::currentDate().toString(QStringLiteral("yyyyMMdd")));
    attr(btxx, "FILEVERSION", QStringLiteral("1.00"));
    pugi::xml_node records = root.append_child("RECORDS");
    for (const TMultiMonthRow& r : rows) {
        pugi::xml_node row = records.append_child("ROW");
        attr(row, "FFYF", r.FFYF);
        attr(row, "NSRS", QString::number(r.NSRS));
        // Amounts have two decimals and no grouping, so 1234.5 is written as "1234.50".
        attr(row, "SRE", QString::asprintf("%.2f", r.SRE));
        attr(row, "SJYNSE", QString::asprintf("%.2f", r.SJYNSE));
    }
    const QByteArray bytes = GbkXmlBytes(doc);
    QFile::remove(path);
    QFile f(path);
    // The flush belongs to the check: QFile buffers writes, so a full disk may only show when the
    // buffer is written out. On failure the file is removed so that no truncated summary is left
    // to be sent.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.flush()) {
        message = QStringLiteral("保存文件【%1】失败！").arg(QFileInfo(path).fileName());
        QFile::remove(path);
        return false;
    }
    return true;
}

// The check code is calculated over the name without the "4". For number X1 the input is
// "SB06_X1.zip", and the result is "SB06_X14", then the code, then ".zip". Feeding the final name
// into the calculation would give a different input.
QString MultiMonthPackageName(const QString& wysbh)
{
    const QString base = QStringLiteral("SB06_") + wysbh;
    return base + QStringLiteral("4") + QString::number(getVerfifyCode(base + QStringLiteral(".zip"), 1, false))
        + QStringLiteral(".zip");
}

// ---------------------------------------------------------------------------------------------
// 6013

bool GenZipFileSJBL(TComBuisin& com, const QString& packagePath, QString& message)
{
    // RequestFiles holds bare names relative to TempPath, while the packing call is given full
    // paths.
    QStringList files;
    for (const QString& name : std::as_const(com.RequestFiles))
        files << com.TempPath + name;
    return PackAndSealFiles(files, packagePath, FileKeyPackSeal(com.Run.Agent), message, true);
}

// All months are marked in one transaction of its own, committed before the post, so the mark is
// in the database while the request is under way. If one update fails, the chain stops before
// Commit. Clearing sbfk and slxh drops the feedback state of an earlier attempt.
bool MarkMultiMonthsSent(TComBuisin& com)
{
    TDBTransaction tran;
    return tran.Started()
        && forEachNumber(com.Run.Agent, MultiMonthsRunList(com.WYSBH),
            QStringLiteral("UPDATE sbzb SET sbbz = 1, sbfk = 0, slxh = '' WHERE kjywrbm = :agent AND wysbh = :wysbh"),
            {})
        && tran.Commit();
}

// Builds one package per number and then the summary, and leaves com.RequestFiles as the list to
// be posted. It changes the accounting month of the host and of com.Run and does not restore them,
// so it must run under guards like those in UpLoadMultiMonthsSBSJ.
bool BuildMultiMonthSBQQ(TComBuisin& com, QString& message)
{
    const QStringList run = MultiMonthsRunList(com.WYSBH);
    if (run.isEmpty()) {
        message = QStringLiteral("没有需要发送的申报表！");
        return false;
    }
    // Asked before the costly packing, so an unreachable server ends the run early; it is asked
    // again at the end because building may take a while.
    if (!com.ServerReachable(message))
        return false;
    // Building covers the first half of the progress range. Three packages give 50 / 3, rounded to
    // 17, so the position reaches 51 before the caller sets it to 50.
    const int step = int(DelphiRound(50.0 / double(run.size())));
    QList<TMultiMonthRow> rows;
    QStringList packages;
    for (const QString& number : run) {
        // The number becomes part of a file name under TempPath, so it is checked before any use.
        if (!IsSafeWysbh(number)) {
            message = GetLastErrMsg(1004027);
            return false;
        }
        QString month;
        if (!GetKjny(number, month)) {
            message = GetLastErrMsg(1004026);
            return false;
        }
        // The package is built in its own month: the host's (under the caller's guard) and the run's.
        SetAccountantMonth(month);
        com.Run.AccountantYM = month;
        if (month.isEmpty()) {
            message = GetLastErrMsg(1004027);
            return false;
        }
        if (!RefreshWYSBH(com.Run.Agent, month)) {
            message = QStringLiteral("生成月份[") + month + QStringLiteral("]的纳税人基础信息出现异常！");
            return false;
        }
        TMultiMonthRow row;
        if (!GetMultiMonthFigures(com.Run.Agent, number, month, row)) {
            message = GetLastErrMsg(1004026);
            return false;
        }
        rows << row;
        // The list is reused for each number; names left from the previous month would end up in
        // this month's package.
        com.RequestFiles.clear();
        TADOQuery q;
        // Only a declaration with sbbz 0 yields categories. A month already marked as sent
        // therefore returns no row and stops the whole run, which is why failed exchanges must set
        // the run back.
        if (!ExecADOQuery(QStringLiteral("SELECT b.lbid FROM sbcb b INNER JOIN sbzb z ON z.kjywrbm = b.kjywrbm "
                                         "AND z.wysbh = b.wysbh WHERE z.sbbz = 0 AND z.kjywrbm = :agent AND "
                                         "z.wysbh = :wysbh"),
                q, true, agentAnd(com.Run.Agent, QStringLiteral("wysbh"), number))) {
            message = GetLastErrMsg(1004026);
            return false;
        }
        if (q.IsEmpty()) {
            message = GetLastErrMsg(1004027);
            return false;
        }
        QList<int> categories;
        for (q.First(); !q.Eof(); q.Next())
            categories << q.FieldByName(QStringLiteral("lbid")).AsInteger();
        q.Close();
        // Categories 1 and 5, for example, become 1, 5, 3: the loop below passes over 1 and builds
        // files for 5 and 3.
        if (!categories.contains(3))
            categories << 3; // the withholding report is always sent
        for (int c : std::as_const(categories)) {
            // a multi-month package carries no agent file
            const bool ok = c == 1 || com.BuildCategoryFile(c, number, message);
            if (!ok) {
                // A category that fails makes the month's package impossible, so the files already
                // listed for this number are deleted and the list is emptied.
                for (const QString& name : std::as_const(com.RequestFiles))
                    QFile::remove(com.TempPath + name);
                com.RequestFiles.clear();
                return false;
            }
        }
        const QString package = MultiMonthPackageName(number);
        if (!GenZipFileSJBL(com, com.TempPath + package, message)) {
            com.RequestFiles.clear();
            return false;
        }
        packages << package;
        giPCurrentPos = giPCurrentPos + step;
    }
    // Until now the list held the parts of a single package. From here it names the finished
    // packages, with the summary added last, and this must be in place before BuildHttpRequest.
    com.RequestFiles = packages;
    if (!SaveMultiMonthSummary(com.Run.Agent, com.TempPath + kSummaryName, rows, message))
        return false;
    com.RequestFiles << kSummaryName;
    QString why;
    if (!com.BuildHttpRequest(&why)) {
        message = why;
        return false;
    }
    return com.ServerReachable(message);
}

// Runs the whole upload: build, mark as sent, post, process the answer. The order matters, because
// marking needs a finished build (which selects on sbbz 0) and the answer handling overwrites the
// mark. A true return can still carry the texts of refused months in message.
bool UpLoadMultiMonthsSBSJ(TComBuisin& com, QString& message)
{
    // The build walks the months through the accounting month; the caller's month comes back on
    // every path, to the host and to the exchange's run.
    TRunStateScope keepMonth;   // the months switch per package
    const TRunState run = com.Run;
    // The guard captures the local copy by reference, which is valid because the copy is declared
    // first and so outlives it. It undoes the AccountantYM changes of the build on every return.
    const auto keepRun = qScopeGuard([&com, &run] { com.Run = run; });
    giPCurrentPos = 0;
    gsPCurrentMsg = QStringLiteral("正在准备“数据请求”...");
    bool built = false;
    // Exceptions become a message and leave built false, so they take the same exit as an ordinary
    // build failure. Nothing has been marked as sent by then, so no reset is needed.
    try {
        built = BuildMultiMonthSBQQ(com, message);
    } catch (const std::exception& e) {
        message = QString::fromLocal8Bit(e.what());
    } catch (...) {
        message = QStringLiteral("生成申报数据时发生未知错误！");
    }
    if (!built) {
        giPCurrentPos = 100;
        gsPCurrentMsg = QStringLiteral("准备“数据请求”出错！");
        message = TComBuisin::EndMsg(QStringLiteral("准备“数据请求”时出错。\r\n") + message);
        return false;
    }
    // Marked as sent right before the post; every failure before an answer takes it back.
    if (!MarkMultiMonthsSent(com)) {
        giPCurrentPos = 100;
        gsPCurrentMsg = QStringLiteral("准备“数据请求”出错！");
        message = TComBuisin::EndMsg(QStringLiteral("准备“数据请求”时出错。\r\n") + GetLastErrMsg(1004060));
        return false;
    }
    giPCurrentPos = 50;
    gsPCurrentMsg = QStringLiteral("“数据请求”准备完毕。");
    int code = 0;
    try {
        code = com.PostRequest();
    } catch (...) {
        // An exception is turned into an error code so that it also passes through resetRun;
        // otherwise the months would keep their sent mark without having had an answer.
        code = kFabrinErrInternal;
    }
    if (code != 0) {
        message = TComBuisin::ErrorText(code);
        resetRun(com, message);
        message = TComBuisin::EndMsg(QStringLiteral("“数据”操作出错。\r\n") + message);
        return false;
    }
    gsPCurrentMsg = QStringLiteral("正在处理“反馈”信息...");
    bool dealt = false;
    try {
        // From here on an answer has arrived, so this method no longer resets the run.
        // DealWithMultiMonthsSBFKXX decides that from the content, and when it fails without a
        // commit the months keep the sent mark.
        dealt = DealWithMultiMonthsSBFKXX(com, message);
    } catch (...) {
        message = GetLastErrMsg(1004029);
    }
    if (!dealt) {
        giPCurrentPos = 100;
        gsPCurrentMsg = QStringLiteral("处理“反馈”信息时出错！");
        message = TComBuisin::EndMsg(QStringLiteral("“数据”操作出错。\r\n") + message);
        return false;
    }
    giPCurrentPos = 100;
    gsPCurrentMsg = QStringLiteral("“数据”操作完成！");
    message = QStringLiteral("“数据”操作完成。\r\n") + message;
    return true;
}

// Stores the answer in one transaction that starts with the declaration time. Three outcomes
// return true: a refusal by the authority, code 7001, and result files that were all applied. A
// result file that fails leaves before Commit, so the rows of earlier files are not committed
// either.
bool DealWithMultiMonthsSBFKXX(TComBuisin& com, QString& message)
{
    message.clear();
    const QStringList run = MultiMonthsRunList(com.WYSBH);
    const QString now = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    // With database type 3 the text must be converted by to_date using a matching format; the
    // other types receive the formatted text directly.
    const QString stamp = gdtLocalDBType == 3
        ? QStringLiteral("UPDATE sbzb SET sbfs = 0, sbsj = to_date(:now, 'yyyy-mm-dd HH24:MI:SS') WHERE kjywrbm = "
                         ":agent AND wysbh = :wysbh")
        : QStringLiteral("UPDATE sbzb SET sbfs = 0, sbsj = :now WHERE kjywrbm = :agent AND wysbh = :wysbh");
    TDBTransaction tran;
    if (!tran.Started() || !forEachNumber(com.Run.Agent, run, stamp, { { QStringLiteral("now"), now } })) {
        message = GetLastErrMsg(1004060);
        return false;
    }
    bool authorityError = false;
    if (!com.PhraseHttpResponse(authorityError, message, true)) {
        // The authority answered that it has no result (8001, 9001, 9002, 9999; the parser then
        // leaves no text): the run goes back to not sent. The declaration time stays.
        if (message.isEmpty()) {
            message = GetLastErrMsg(1004028);
            resetRun(com, message);
        }
        tran.Commit();
        return false;
    }
    if (authorityError) {
        // The authority refused the request (its text is in the message): nothing of the run was
        // received, so every month goes back to not sent and can be sent again.
        resetRun(com, message);
        tran.Commit();
        return true;
    }
    // Code 7001 brings no result rows to apply: the months stay sent with sbfk 1, and the request
    // id is stored in slxh. Testing it before the file loop matters, because an answer without
    // files would be reported there as an error.
    if (com.ResponseCode == 7001) {
        if (!forEachNumber(com.Run.Agent, run,
                QStringLiteral("UPDATE sbzb SET sbbz = 1, sbfk = 1, slxh = :qqid WHERE kjywrbm = :agent AND wysbh = "
                               ":wysbh"),
                { { QStringLiteral("qqid"), com.QQID } })
            || !tran.Commit()) {
            message = GetLastErrMsg(1004060);
            return false;
        }
        return true;
    }
    // The lambda writes into the same message that forEachResultFile receives, so failure lines of
    // several files add up in it.
    if (!forEachResultFile(com, 1004029, 1004030, message,
            [&](const QList<TMultiMonthResult>& rows) { return applyRows(com.Run.Agent, rows, message, 1004060); }))
        return false;
    if (!tran.Commit()) {
        message = GetLastErrMsg(1004060);
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// 6024

bool BuildMultiMonthsHQFKQQ(TComBuisin& com, QString& message)
{
    message.clear();
    com.QQID.clear();
    com.AttrList = QStringList { QStringLiteral("KJYWRBM=") + com.Run.Agent,
        QStringLiteral("KJYWRMC=") + gsCurrentEnterpriseName, QStringLiteral("SWDJZH=") + gsCurrentEnterpriseSwdjzh,
        QStringLiteral("FFYF=") + com.Run.AccountantYM,
        QStringLiteral("QQRQ=") + QDate::currentDate().toString(QStringLiteral("yyyyMMdd")),
        QStringLiteral("WJLX=20"), QStringLiteral("FILEVERSION=1.02") };
    pugi::xml_document doc;
    pugi::xml_node qqidfk = doc.append_child("DZSBB").append_child("QQIDFK");
    pugi::xml_node btxx = qqidfk.append_child("BTXX");
    com.BuildXMLAttrNode(btxx);
    qqidfk.append_child("QQID").text().set("");
    qqidfk.append_child("SLID").text().set(com.QQID.toUtf8().constData());
    return com.SaveRequestDocument(doc, message);
}

// Returns true for a refusal by the authority as well, with its text left in message and no month
// changed. Unlike the upload there is no reset here, since asking for feedback does not mark
// anything as sent.
bool DealWithMultiMonthsFKXX(TComBuisin& com, QString& message)
{
    message.clear();
    bool authorityError = false;
    if (!com.PhraseHttpResponse(authorityError, message, false))
        return false;
    if (authorityError)
        return true;
    // Each file in a transaction of its own.
    return forEachResultFile(com, 1004029, 1004029, message, [&](const QList<TMultiMonthResult>& rows) {
        // A later file that fails does not undo the files before it, because each has been
        // committed by then. The refused file itself leaves before its Commit.
        TDBTransaction tran;
        if (!tran.Started()) {
            message = GetLastErrMsg(1004048);
            return false;
        }
        if (!applyRows(com.Run.Agent, rows, message, 1004048))
            return false;
        if (!tran.Commit()) {
            message = GetLastErrMsg(1004048);
            return false;
        }
        return true;
    });
}

// Prepares the request and hands posting and storing to PostAndStore, with the texts for each
// stage in steps. The final message puts the completion line first and the collected month
// failures after it.
bool DownLoadMultiMonthsFk(TComBuisin& com, QString& message)
{
    giPCurrentPos = 0;
    gsPCurrentMsg = QStringLiteral("正在准备“获取反馈信息请求”...");
    if (!BuildMultiMonthsHQFKQQ(com, message)) {
        gsPCurrentMsg = QStringLiteral("准备“获取反馈信息请求”时出错！");
        message = TComBuisin::EndMsg(QStringLiteral("准备“获取反馈信息请求”时出错。\r\n") + message);
        return false;
    }
    giPCurrentPos = 50;
    gsPCurrentMsg = QStringLiteral("“获取反馈信息请求”准备完毕！");
    TComBuisin::TStoreSteps steps;
    steps.postFailed = QStringLiteral("“获取反馈信息”操作出错。");
    steps.processing = QStringLiteral("正在处理“反馈”信息...");
    steps.saveFailed = GetLastErrMsg(1004048);
    steps.processFailed = QStringLiteral("处理“反馈”信息时出错！");
    steps.failed = QStringLiteral("“获取反馈信息”操作出错。");
    const bool ok = com.PostAndStore(
        steps,
        [&com](QString& m) {
            // Exceptions are caught inside the callback so that PostAndStore sees an ordinary
            // failure with a message.
            try {
                return DealWithMultiMonthsFKXX(com, m);
            } catch (...) {
                m = GetLastErrMsg(1004029);
                return false;
            }
        },
        message);
    if (!ok)
        return false;
    gsPCurrentMsg = QStringLiteral("“获取反馈”操作完成！");
    message = QStringLiteral("“获取反馈”操作完成。\r\n") + message;
    return true;
}
