// Action 6012: upload of one declaration and the handling of its answer.
//
// What the clerk reads when an upload fails is chosen here and in the answer's parser, never on
// the page (it shows the message it is handed):
// - the server not reached before anything is built: ServerReachable below;
// - the post failed (server unreachable, an HTTP error, the connection broken, a time-out): the
//   numbered message of the component's code in AppComs/ErrMsgList.xml (1003001-1003010), through
//   TComBuisin::ErrorText;
// - a broken answer, or one not meant for this agent: the numbered messages of the answer's checks
//   (PhraseHttpResponse, PhraseSBHeadFile, DealWithSBFKXX: 1004024, 1004028-1004030,
//   1004072-1004077 of the same file);
// - the authority refused the declaration: its own code and words (PhraseSBHeadFile).
// UpLoadSBSJ frames each of them ("“申报数据”操作出错。") and adds the declared-mark note.
#include "f_HttpInvoker.h"

#include "Morvid.h"
#include "Obrisk.h"
#include "Palvere.h"

#include <QFile>

#include <pugixml.hpp>

#include <map>
#include <mutex>

namespace {

// A local static is created on first use, so the lock is ready even for a registration made while
// other static objects are still being built.
std::mutex& handlerMutex()
{
    static std::mutex m;
    return m;
}

// The keys are the kinds DealWithSBFKXX works out: a WJLX value, or WJRYXX, which is the name of
// an element. ImportWJNSR needs only the path, so its wrapper drops the text and FFYF.
std::map<QString, TSBFKFileHandler> defaultHandlers()
{
    std::map<QString, TSBFKFileHandler> h;
    h[QStringLiteral("21")] = [](TComBuisin& com, const QString& path, const QString& text, const QString& ffyf,
                                  QString& m) { return com.DealWithSBFKWJ(path, text, ffyf, m); };
    h[QStringLiteral("22")] = [](TComBuisin& com, const QString& path, const QString& text, const QString& ffyf,
                                  QString& m) { return com.DealWithKKFKWJ(path, text, ffyf, m); };
    h[QStringLiteral("30")] = [](TComBuisin& com, const QString& path, const QString& text, const QString& ffyf,
                                  QString& m) { return com.DealWithXZCFWJ(path, text, ffyf, m); };
    h[QStringLiteral("WJRYXX")] = [](TComBuisin& com, const QString& path, const QString&, const QString&,
                                      QString& m) { return com.ImportWJNSR(path, m); };
    return h;
}

// The handlers are there from the library's load on.
std::map<QString, TSBFKFileHandler>& handlers()
{
    // Callers hold handlerMutex while they use the returned reference, because the map can be
    // changed at run time.
    static std::map<QString, TSBFKFileHandler> h = defaultHandlers();
    return h;
}

// Returns a copy, so the lock is free again before the handler runs and a long import does not
// block a registration. An unknown kind gives an empty handler, which the caller has to test.
TSBFKFileHandler handlerOf(const QString& kind)
{
    std::lock_guard lock(handlerMutex());
    auto it = handlers().find(kind);
    return it == handlers().end() ? TSBFKFileHandler() : it->second;
}

TDBParams agentAndNumber(const QString& agent, const QString& wysbh)
{
    return { { QStringLiteral("agent"), agent }, { QStringLiteral("wysbh"), wysbh } };
}

// The SBMXB switch of document 1016: "1" when the document or the element is missing.
QString sbmxbSwitch(const QString& agent)
{
    const QString xml = GetConfigXML(QStringLiteral("1016"), agent);
    if (xml.trimmed().isEmpty())
        return QStringLiteral("1");
    const QByteArray utf8 = xml.toUtf8();
    pugi::xml_document doc;
    // Text that does not parse also counts as "1". An element that is present but empty gives an
    // empty string, which BuildSBQQ treats like "1", since it compares with "0" alone.
    if (!doc.load_buffer(utf8.constData(), size_t(utf8.size()), pugi::parse_default, pugi::encoding_utf8))
        return QStringLiteral("1");
    const pugi::xml_node n = doc.document_element().child("SBMXB");
    return n ? QString::fromUtf8(n.text().get()) : QStringLiteral("1");
}

// Takes the number before the first bar: "20|A1" gives 20. Text that is not a number gives 0.
int lineCategory(const QString& line)
{
    return line.section(QLatin1Char('|'), 0, 0).trimmed().toInt();
}

} // namespace

void RegisterDefaultSBFKFileHandlers()
{
    std::lock_guard lock(handlerMutex());
    handlers() = defaultHandlers();
}

// Replaces the handler of the kind, or removes it when `handler` is empty. DealWithSBFKXX checks
// the kind against its own list before it looks here, so a new kind has to be added there too.
void RegisterSBFKFileHandler(const QString& kind, TSBFKFileHandler handler)
{
    std::lock_guard lock(handlerMutex());
    if (handler)
        handlers()[kind] = std::move(handler);
    else
        handlers().erase(kind);
}

// The address is read from the settings file on each call, so a changed one counts from the next
// upload on.
bool TComBuisin::ServerReachable(QString& message)
{
    QString url;
    ReadIniValueStr(gsSysConfigFile, QStringLiteral("HTTP"), QStringLiteral("URL"), QString(), url);
    if (TestConnected(url))
        return true;
    message = QStringLiteral("连接税务局受理服务器失败！");
    return false;
}

// Turns the declaration's categories into request files, packs them into the request and only then
// marks the declaration as declared. A failure before that last step leaves the mark in the
// database as it was.
bool TComBuisin::BuildSBQQ(QString& message)
{
    // Cleared ahead of the first possible return, so a failed build does not keep the file names
    // of an earlier one.
    RequestFiles.clear();
    if (!ServerReachable(message))
        return false;
    TADOQuery q;
    if (!ExecADOQuery(
            QStringLiteral(
                "SELECT b.lbid FROM sbcb b INNER JOIN sbzb z ON z.kjywrbm = b.kjywrbm AND z.wysbh = b.wysbh "
                "WHERE b.kjywrbm = :agent AND b.wysbh = :wysbh"),
            q, true, agentAndNumber(Run.Agent, WYSBH))) {
        message = GetLastErrMsg(1004026);
        return false;
    }
    if (q.IsEmpty()) {
        message = GetLastErrMsg(1004027);
        return false;
    }
    // Each line is "category|declaration number", the form lineCategory and the build loop below
    // take apart.
    QStringList lines;
    for (q.First(); !q.Eof(); q.Next())
        lines << QStringLiteral("%1|%2").arg(q.FieldByName(QStringLiteral("lbid")).AsInteger()).arg(WYSBH);
    q.Close();
    giPCurrentPos = 2;
    bool hasReport = false;
    for (const QString& l : std::as_const(lines))
        hasReport = hasReport || lineCategory(l) == 3;
    // Category 3 goes into the request even when the table has no row for it. It also survives the
    // filter below, so that filter cannot empty the list.
    if (!hasReport)
        lines << QStringLiteral("3|%1").arg(WYSBH);
    const QString sbmxb = sbmxbSwitch(Run.Agent);
    giPCurrentPos = 3;
    if (sbmxb == QLatin1String("0")) {
        // Runs from the end so that a removal does not shift the lines still to be looked at. With
        // categories 1, 4 and 3, only 4 goes.
        for (qsizetype i = lines.size() - 1; i >= 0; --i) {
            const int c = lineCategory(lines[i]);
            if (c != 1 && c != 2 && c != 3 && c != 20 && c != 22)
                lines.removeAt(i);
        }
    }
    giPCurrentPos = 5;
    RequestFiles.clear();
    ModifyLbid(lines);
    // Spreads 45 points over the files, starting from 5. Four lines give 11.25, rounded to 11, so
    // the loop ends at 49 and UpLoadSBSJ then sets 50.
    const int step = int(DelphiRound(45.0 / double(lines.size())));
    for (const QString& line : std::as_const(lines)) {
        const int c = lineCategory(line);
        const QString number = line.section(QLatin1Char('|'), 1);
        const bool ok = BuildCategoryFile(c, number, message);
        if (!ok)
            return false;
        giPCurrentPos = giPCurrentPos + step;
    }
    QString why;
    if (!BuildHttpRequest(&why)) {
        message = why;
        return false;
    }
    // Marked as declared: the summary row and the state row together.
    TDBTransaction tran;
    TADOQuery mark;
    // The steps run in order and the first failure skips the rest, so Commit is reached only when
    // both rows were written. The mark is set before anything is posted; UpLoadSBSJ therefore has
    // to deal with it when the upload fails.
    if (!tran.Started()
        || !ExecADOQuery(
            QStringLiteral(
                "UPDATE sbzb SET sbbz = 1, sbfk = 0, slxh = '' WHERE kjywrbm = :agent AND wysbh = :wysbh"),
            mark, false, agentAndNumber(Run.Agent, WYSBH))
        || !UpdateSbfb(WYSBH, 1) || !tran.Commit()) {
        message = GetLastErrMsg(1004060);
        return false;
    }
    return true;
}

// Everything the answer brings is stored in one transaction. A broken or refused answer still
// commits the record of the sending, while a failure further down returns without a commit, so the
// work of files already handled is not kept either.
bool TComBuisin::DealWithSBFKXX(QString& message)
{
    message.clear();
    TDBTransaction tran;
    if (!tran.Started()) {
        message = GetLastErrMsg(1004060);
        return false;
    }
    TADOQuery q;
    const TDBParams sent { { QStringLiteral("now"),
                               QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")) },
        { QStringLiteral("agent"), Run.Agent }, { QStringLiteral("wysbh"), WYSBH } };
    // Written before the answer is looked at, so that the two early commits below have the sending
    // time to keep.
    if (!ExecADOQuery(
            QStringLiteral("UPDATE sbzb SET sbfs = 0, sbsj = :now WHERE kjywrbm = :agent AND wysbh = :wysbh"),
            q, false, sent)) {
        message = GetLastErrMsg(1004060);
        return false;
    }
    bool authorityError = false;
    if (!PhraseHttpResponse(authorityError, message, true)) {
        tran.Commit();
        return false;
    }
    if (authorityError) {
        // The authority refused the declaration: a failure, shown with the authority's text.
        tran.Commit();
        return false;
    }
    // This code is settled by the summary row alone: the request's QQID becomes slxh, sbfk turns
    // 1, and ResponseFiles is not looked at.
    if (ResponseCode == 7001) {
        TADOQuery u;
        TDBParams p = agentAndNumber(Run.Agent, WYSBH);
        p.append({ QStringLiteral("qqid"), QQID });
        if (!ExecADOQuery(QStringLiteral("UPDATE sbzb SET sbbz = 1, sbfk = 1, slxh = :qqid WHERE kjywrbm = "
                                         ":agent AND wysbh = :wysbh"),
                u, false, p)) {
            message = GetLastErrMsg(1004060);
            return false;
        }
        GetSBBUpdateStatus(Run);
        if (!tran.Commit()) {
            message = GetLastErrMsg(1004060);
            return false;
        }
        return true;
    }
    if (ResponseFiles.isEmpty()) {
        message = GetLastErrMsg(1004028);
        return false;
    }
    for (const QString& name : std::as_const(ResponseFiles)) {
        const QString path = TempPath + name;
        pugi::xml_document doc;
        QString text;
        // A file that is not well-formed is a broken answer, whatever its handler would make of it.
        if (!LoadXmlFile(path, text, doc)) {
            message = GetLastErrMsg(1004029);
            return false;
        }
        // The first child may be a comment or another node that is not an element, so the search
        // moves on to the first real element.
        pugi::xml_node first = doc.document_element().first_child();
        while (first && first.type() != pugi::node_element)
            first = first.next_sibling();
        if (!first || !first.child("BTXX")) {
            message = GetLastErrMsg(1004029);
            return false;
        }
        const pugi::xml_node btxx = first.child("BTXX");
        const QString wjlx = QString::fromUtf8(btxx.attribute("WJLX").value());
        const QString ffyf = QString::fromUtf8(btxx.attribute("FFYF").value());
        // The element name takes precedence: under WJRYXX the WJLX value is not used to choose the
        // handler.
        const QString kind
            = QString::fromUtf8(first.name()) == QLatin1String("WJRYXX") ? QStringLiteral("WJRYXX") : wjlx;
        if (kind != QLatin1String("WJRYXX") && kind != QLatin1String("21") && kind != QLatin1String("22")
            && kind != QLatin1String("30")) {
            message = GetLastErrMsg(1004030);
            return false;
        }
        const TSBFKFileHandler handler = handlerOf(kind);
        // Reached when one of the four accepted kinds has had its handler removed by
        // RegisterSBFKFileHandler.
        if (!handler) {
            message = QStringLiteral("系统不能处理局端返回的文件【%1】（类型%2）！").arg(name, kind);
            return false;
        }
        QString own;
        const bool handled = handler(*this, path, text, ffyf, own);
        // The handler's text is added before its result is tested, so a failure keeps its own
        // words behind those of the earlier files.
        if (!own.isEmpty())
            message = message.isEmpty() ? own : message + QStringLiteral("\r\n") + own;
        if (!handled)
            return false;
    }
    if (!tran.Commit()) {
        message = GetLastErrMsg(1004060);
        return false;
    }
    NotifyMainAfterCommit();
    return true;
}

namespace {

// After a failed upload: a declaration left marked as declared without an acceptance is said so.
QString declaredMarkNote(const QString& agent, const QString& wysbh)
{
    // The note is an extra, so a failed read or a missing row just gives no note and leaves the
    // upload's own message alone.
    TADOQuery q;
    if (!ExecADOQuery(
            QStringLiteral("SELECT sbbz, sbfk, slxh FROM sbzb WHERE kjywrbm = :agent AND wysbh = :wysbh"), q,
            true, agentAndNumber(agent, wysbh))
        || q.IsEmpty())
        return QString();
    // Exactly the state BuildSBQQ writes before the post: sbbz 1, sbfk 0 and slxh empty. Once code
    // 7001 has set sbfk to 1, the note no longer appears.
    if (q.FieldByName(QStringLiteral("sbbz")).AsInteger() == 1
        && q.FieldByName(QStringLiteral("sbfk")).AsInteger() == 0
        && q.FieldByName(QStringLiteral("slxh")).AsString().isEmpty())
        return QStringLiteral(
            "\r\n注意：该申报表仍标记为“已申报”，但尚未收到税务局的受理结果。请稍后获取反馈信息；"
            "如确认税务局未收到数据，可重置申报状态后重新申报。");
    return QString();
}

} // namespace

// Builds, posts and handles the answer in turn, and frames the message of whichever step ends the
// run. A failed build gets no note about the mark, the two later failures do.
bool TComBuisin::UpLoadSBSJ(QString& message)
{
    giPCurrentPos = 0;
    gsPCurrentMsg = QStringLiteral("正在准备“申报数据请求”...");
    if (!BuildSBQQ(message)) {
        giPCurrentPos = 100;
        gsPCurrentMsg = QStringLiteral("准备“申报数据请求”出错！");
        message = EndMsg(QStringLiteral("准备“申报数据请求”时出错。\r\n") + message);
        return false;
    }
    giPCurrentPos = 50;
    gsPCurrentMsg = QStringLiteral("“申报数据请求”准备完毕。");
    const int code = PostRequest();
    if (code != 0) {
        QString resetFailure;
        // checkNeedUnlock decides by the post's code whether the mark is to be taken back.
        // UpdateSbbz runs before declaredMarkNote reads the row, so the note speaks of the state
        // after the reset.
        if (checkNeedUnlock(code) && !UpdateSbbz())
            resetFailure = QStringLiteral("\r\n") + GetLastErrMsg(1004060);
        message = EndMsg(QStringLiteral("“申报数据”操作出错。\r\n") + ErrorText(code) + resetFailure
            + declaredMarkNote(Run.Agent, WYSBH));
        return false;
    }
    gsPCurrentMsg = QStringLiteral("正在处理“申报反馈”信息...");
    // The mark is not reset here, because the post itself went through; the note tells the clerk
    // when the row still waits for a result.
    if (!DealWithSBFKXX(message)) {
        giPCurrentPos = 100;
        gsPCurrentMsg = QStringLiteral("处理“申报反馈”信息时出错！");
        message = EndMsg(QStringLiteral("“申报数据”操作出错。\r\n") + message + declaredMarkNote(Run.Agent, WYSBH));
        return false;
    }
    giPCurrentPos = 100;
    gsPCurrentMsg = QStringLiteral("“申报数据”操作完成！");
    message = EndMsg(QStringLiteral("“申报数据”操作完成。\r\n") + message);
    return true;
}
