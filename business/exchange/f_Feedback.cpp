// Action 6022: the feedback on one declaration, and the declaration and deduction feedback files
// that it and the declaration upload store; the stores of a declaration feedback and of a
// deduction feedback, and the feedback row, are the ones the media feedback import stores
// through as well.
#include "f_DealFKXX.h"
#include "f_FeedbackStore.h"
#include "f_HttpInvoker.h"

#include "Morvid.h"
#include "Obrisk.h"
#include "Palvere.h"
#include "f_Currency.h"
#include "f_DateUtils.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <pugixml.hpp>

namespace {

const QString kCrLf = QStringLiteral("\r\n");

QString firstText(const QString& text, const char* tag, bool* found = nullptr)
{
    const TXmlNode n = GetFirstElementNode(text, QLatin1String(tag));
    // Position tells a missing element from an empty one; the text is empty in both cases.
    if (found)
        *found = n.Position > 0;
    return n.InnerText;
}

int firstInt(const QString& text, const char* tag, int def, bool* found = nullptr)
{
    bool present = false;
    const QString v = firstText(text, tag, &present).trimmed();
    bool ok = false;
    const int n = v.toInt(&ok);
    if (found)
        *found = present && ok;
    // A missing element, an empty one and text that is no integer all give def: with def -1, " 2 "
    // reads as 2 and "abc" as -1.
    return present && ok ? n : def;
}


TDBParams declarationKey(const QString& agent, const QString& wysbh)
{
    return { { QStringLiteral("agent"), agent }, { QStringLiteral("wysbh"), wysbh } };
}

// The agent code of the file's BTXX; a file that names another agent is not ours to store.
bool forThisAgent(const QString& fileText, const QString& ourAgent)
{
    const TXmlNode btxx = GetFirstElementNode(fileText, QStringLiteral("BTXX"));
    QString agent;
    if (btxx.Position > 0) {
        agent = GetAttribute(btxx, QStringLiteral("KJYWRBM"));
    } else {
        // written as an empty element: <BTXX .../>
        static const QRegularExpression re(QStringLiteral("<BTXX\\s[^>]*KJYWRBM\\s*=\\s*\"([^\"]*)\""));
        const QRegularExpressionMatch m = re.match(fileText);
        if (m.hasMatch())
            agent = m.captured(1);
    }
    agent = DecodeXMLText(agent).trimmed();
    // A file that names no agent is let through; only a different code is refused.
    return agent.isEmpty() || agent == ourAgent.trimmed();
}

} // namespace

// Keeps one fkb row per agent, declaration and feedback kind, adding the new record in front of
// those already in xmlwj. On failure the reason is appended to message and nothing is undone here:
// the caller's transaction has to do that.
bool WriteFeedbackRow(
    const QString& agent, const TFeedbackRow& row, const TDealFKXX& record, const QString& failed, QString& message)
{
    TADOQuery q;
    TDBParams key = declarationKey(agent, row.WYSBH);
    key.append({ QStringLiteral("fklb"), row.FKLB });
    if (!ExecADOQuery(QStringLiteral("SELECT xmlwj FROM fkb WHERE kjywrbm = :agent AND wysbh = :wysbh AND fklb = :fklb"),
            q, true, key)) {
        message += QStringLiteral("查询反馈表信息出错！");
        return false;
    }
    const bool exists = !q.IsEmpty();
    const QString earlier = exists ? QString::fromUtf8(q.FieldByName(QStringLiteral("xmlwj")).AsBytes()) : QString();
    const QString text = record.NewFeedbackText(row.FileText, earlier);
    // A declaration feedback carries no amounts. An update then leaves ynse and sjse out of the
    // statement and the stored values survive; an insert writes them as null.
    const bool amounts = !row.YNSE.isNull() || !row.SJSE.isNull();
    TDBParams p = key;
    p.append({ QStringLiteral("xmlmc"), row.FileName });
    p.append({ QStringLiteral("xmlwj"), text });
    p.append({ QStringLiteral("ffyf"), row.FFYF });
    p.append({ QStringLiteral("jssj"), QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")) });
    p.append({ QStringLiteral("jsr"), gsOperatorID });
    p.append({ QStringLiteral("fkclbz"), row.FKCLBZ });
    p.append({ QStringLiteral("ynse"), row.YNSE });
    p.append({ QStringLiteral("sjse"), row.SJSE });
    QString sql;
    if (exists) {
        sql = QStringLiteral("UPDATE fkb SET xmlmc = :xmlmc, xmlwj = :xmlwj, jssj = :jssj, jsr = :jsr, fkclbz = :fkclbz, "
                             "ffyf = :ffyf%1 WHERE kjywrbm = :agent AND wysbh = :wysbh AND fklb = :fklb")
                  .arg(amounts ? QStringLiteral(", ynse = :ynse, sjse = :sjse") : QString());
    } else {
        // A new row needs its own id; a negative one means that none could be obtained, and the
        // row is not written.
        const int mid = GetNextTableId(QStringLiteral("fkb"), agent);
        if (mid < 0) {
            message += failed;
            return false;
        }
        p.append({ QStringLiteral("mid"), mid });
        sql = QStringLiteral("INSERT INTO fkb (MID, wysbh, kjywrbm, fklb, xmlmc, xmlwj, ffyf, jssj, jsr, fkclbz, ynse, sjse) "
                             "VALUES (:mid, :wysbh, :agent, :fklb, :xmlmc, :xmlwj, :ffyf, :jssj, :jsr, :fkclbz, :ynse, :sjse)");
    }
    TADOQuery w;
    if (!ExecADOQuery(sql, w, false, p)) {
        message += failed;
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Download

bool TComBuisin::BuildHQFKQQ(QString& message)
{
    message.clear();
    QString sblx, sbcs;
    getSblxSbcs(WYSBH, sblx, sbcs);
    TADOQuery q;
    if (!ExecADOQuery(QStringLiteral("SELECT DISTINCT slxh FROM sbzb WHERE kjywrbm = :agent AND wysbh = :wysbh"), q,
            true, declarationKey(Run.Agent, WYSBH))) {
        message = GetLastErrMsg(1004061);
        return false;
    }
    // Without a row in sbzb there is no declaration to ask about, so no request is built.
    if (q.IsEmpty()) {
        message = GetLastErrMsg(1004062);
        return false;
    }
    q.First();
    // QQID is kept beyond the request: the stores write it back to slxh when they update the
    // declaration.
    QQID = q.FieldByName(QStringLiteral("slxh")).AsString().trimmed();

    pugi::xml_document doc;
    pugi::xml_node fk = doc.append_child("DZSBB").append_child("QQIDFK");
    pugi::xml_node btxx = fk.append_child("BTXX");
    AttrList = QStringList { QStringLiteral("KJYWRBM=") + Run.Agent,
        QStringLiteral("KJYWRMC=") + gsCurrentEnterpriseName, QStringLiteral("SWDJZH=") + gsCurrentEnterpriseSwdjzh,
        QStringLiteral("FFYF=") + Run.AccountantYM,
        QStringLiteral("QQRQ=") + QDate::currentDate().toString(QStringLiteral("yyyyMMdd")), QStringLiteral("WJLX=20"),
        QStringLiteral("FILEVERSION=1.02") };
    // The digest of the feedback stored last goes along only when the switch is on. DealWithHQFKXX
    // relies on the same switch to accept an answer without files.
    if (checkUseTydl())
        AttrList << QStringLiteral("MD5BM=") + GetSBFKMD5(WYSBH);
    BuildXMLAttrNode(btxx);
    // Mind the names: the element QQID carries the declaration number, while the member QQID goes
    // out as SLID.
    fk.append_child("QQID").text().set(WYSBH.toUtf8().constData());
    fk.append_child("SLID").text().set(QQID.toUtf8().constData());
    fk.append_child("SBLX").text().set(sblx.toUtf8().constData());
    fk.append_child("SBCS").text().set(sbcs.toUtf8().constData());
    return SaveRequestDocument(doc, message);
}

// Prepares the request, then lets PostAndStore post it and run DealWithHQFKXX in one transaction.
// The main page is notified last, after the commit, so that it reads the stored state. A failure
// while preparing returns before anything is posted.
bool TComBuisin::DownLoadFKXX(QString& message)
{
    UseOwnFolder();
    giPCurrentPos = 0;
    gsPCurrentMsg = QStringLiteral("正在准备“获取申报反馈信息请求”...");
    if (!BuildHQFKQQ(message)) {
        giPCurrentPos = 0;
        gsPCurrentMsg = QStringLiteral("准备“获取申报反馈信息请求”时出错！");
        message = EndMsg(QStringLiteral("准备“获取申报反馈信息请求”时出错。") + kCrLf + message);
        return false;
    }
    giPCurrentPos = 50;
    gsPCurrentMsg = QStringLiteral("“获取申报反馈信息请求”准备完毕！");
    // An authority refusal keeps the state its handler reset. The feedback and its log line are
    // one commit.
    if (!PostAndStore({QStringLiteral("“获取申报反馈信息”操作出错。"), QStringLiteral("正在处理“申报反馈”信息..."),
                       GetLastErrMsg(1004048), QStringLiteral("处理“申报反馈”信息时出错！"),
                       QStringLiteral("“获取申报反馈信息”操作出错。"), true, QStringLiteral("“获取申报反馈”操作完成。")},
                      [this](QString& m) { return DealWithHQFKXX(m); }, message))
        return false;
    NotifyMainAfterCommit();
    gsPCurrentMsg = QStringLiteral("“获取申报反馈”操作完成！");
    return true;
}

// Stores each feedback file of the answer in turn. The first file that fails ends the loop, and
// PostAndStore rolls back the files stored before it, so an answer is kept whole or not at all.
bool TComBuisin::DealWithHQFKXX(QString& message)
{
    message.clear();
    if (!TakeAnswer(message))
        return false;
    bool found = false;
    for (const QString& name : std::as_const(ResponseFiles)) {
        // The header file holds no feedback and does not count as a file found.
        if (name == QLatin1String("SB_HEAD.xml"))
            continue;
        found = true;
        if (!SaveHQFKXX(TempPath + name, message))
            return false;
    }
    if (!found) {
        // With the digest switch on, an answer without files means nothing new and is a success;
        // with it off, it is an error. The success returns before SaveSBMD5, so the stored digest
        // stays as it is.
        if (!checkUseTydl()) {
            message = GetLastErrMsg(1004028);
            return false;
        }
        message = QStringLiteral("当前没有新的反馈信息需要下载。");
        return true;
    }
    // Saved after all files, in the same transaction: if storing fails, the digest is rolled back
    // too and the next request does not claim feedback that was never kept.
    if (!SaveSBMD5(WYSBH, ZYXX)) {
        message = QStringLiteral("保存MD5摘要失败！");
        return false;
    }
    return true;
}

namespace {
void addMessage(QString& message, const QString& part)
{
    if (part.isEmpty())
        return;
    message = message.isEmpty() ? part : message + QStringLiteral("\r\n") + part;
}
} // namespace

// Reads one answer file and passes it on by kind. The handlers write their text into own, which is
// appended to message, so the texts of several files of one answer add up.
bool TComBuisin::SaveHQFKXX(const QString& filePath, QString& message)
{
    pugi::xml_document doc;
    QString text;
    if (!LoadXmlFile(filePath, text, doc)) {
        addMessage(message, GetLastErrMsg(1004029));
        return false;
    }
    // Comments and other nodes that are not elements may come first under the root; the first
    // element is the one that counts.
    pugi::xml_node kind = doc.document_element().first_child();
    while (kind && kind.type() != pugi::node_element)
        kind = kind.next_sibling();
    if (!kind || !kind.child("BTXX")) {
        addMessage(message, GetLastErrMsg(1004029));
        return false;
    }
    const pugi::xml_node btxx = kind.child("BTXX");
    QString own;
    // Recognised by its element name, before WJLX is looked at. Its text reaches the operator only
    // when the import fails.
    if (QString::fromUtf8(kind.name()) == QLatin1String("WJRYXX")) {
        if (ImportWJNSR(filePath, own))
            return true;
        addMessage(message, own);
        return false;
    }
    const QString ffyf = QString::fromUtf8(btxx.attribute("FFYF").value());
    const QString wjlx = QString::fromUtf8(btxx.attribute("WJLX").value());
    // 21 is a declaration feedback, 22 a deduction feedback; both need the decoded text besides
    // the parsed tree, because they search it by element name.
    if (wjlx == QLatin1String("21") || wjlx == QLatin1String("22")) {
        const bool ok = wjlx == QLatin1String("21") ? DealWithSBFKWJ(filePath, text, ffyf, own)
                                                    : DealWithKKFKWJ(filePath, text, ffyf, own);
        addMessage(message, own);
        return ok;
    }
    if (wjlx == QLatin1String("30")) {
        // what was stored is told as what went wrong is
        const bool ok = DealWithXZCFWJ(filePath, text, ffyf, own);
        addMessage(message, own);
        return ok;
    }
    // A file of an unknown kind fails the whole answer instead of being skipped unnoticed.
    addMessage(message, GetLastErrMsg(1004030));
    return false;
}

// ---------------------------------------------------------------------------------------------
// Declaration feedback (kind 21)

TSBFKWay TSBFKWay::Network()
{
    TSBFKWay w;
    w.StateFailed = GetLastErrMsg(1004048);
    w.MergeFailed = QStringLiteral("合并自查申报数据时出错，反馈信息未保存！") + kCrLf;
    w.RowFailed = GetLastErrMsg(1004067);
    return w;
}

// The media import uses the same store without the operator's report and the penalty branch. It
// leaves the month's state alone while the authority is still processing, and reopens the
// declaration on an unknown result.
TSBFKWay TSBFKWay::Media()
{
    TSBFKWay w;
    w.FKFS = 1;
    w.Report = false;
    w.Penalty = false;
    w.ProcessingMarksDeclared = false;
    w.UnknownReopens = true;
    w.StateFailed = QStringLiteral("写申报总表数据失败!");
    w.MergeFailed = w.StateFailed;
    w.RowFailed = QStringLiteral("更新反馈信息失败！");
    return w;
}

// Turns the authority's result into the state of the declaration. The months and any merge or undo
// come first, the sbzb row last, so the steps in between still see the old sbzb state. message and
// fkxx may be partly filled when it returns false, and the database changes made so far are left
// to the caller's transaction.
bool StoreSBFKState(TComBuisin& com, const TSBFKFeedback& f, const TSBFKWay& way, QString& message, QString& fkxx,
    bool* accepted)
{
    if (accepted)
        *accepted = false;
    const auto report = [&](const QString& line) {
        if (way.Report)
            message += line + kCrLf;
    };
    const QString wysbh = com.WYSBH;
    const QString agent = com.Run.Agent;
    const int sfcg = f.SFCG, sblx = f.SBLX, sbcs = f.SBCS;
    fkxx = f.FKXX;
    report(QStringLiteral("申报月份：") + YMToChnText(f.FFYF));

    // The undo of a voided self-check's merge, its text added after the lines written so far.
    const auto undoMerge = [&] {
        // Collected separately and then appended, so CancleZcHb cannot replace the lines already
        // in message.
        QString own;
        const bool done = com.CancleZcHb(wysbh, own);
        message += own;
        return done;
    };
    // The month's tax state, written before the further steps.
    bool ok = true, stateOk = true;
    // The call stands on the left of &&, so it runs even after an earlier failure; stateOk
    // remembers the first failure until it is checked below.
    const auto setSbzt = [&](int state) { stateOk = com.UpdateSbfb(wysbh, state) && stateOk; };
    // An accepted declaration: the self-check merged when it was not accepted before, and the
    // held-back versions made final; with nothing to deduct, its change copies end here too.
    const auto accept = [&](bool nothingToDeduct) {
        setSbzt(2);
        // IsSBFKCG still reads the old sbfk, because sbzb is updated further down. Fetching the
        // same acceptance twice therefore merges once. The three steps run in this order and stop
        // at the first that fails.
        if (!com.IsSBFKCG(agent, wysbh))
            ok = com.HBZCMXData(wysbh) && com.ClearBakData(wysbh) && com.HBXZHZBData(wysbh);
        // Where a deduction follows, the copies stay until StoreKKFKFeedback is told that it
        // succeeded.
        if (ok && nothingToDeduct)
            ok = com.ClearZcBackupData(wysbh);
        if (ok && f.FFYF == com.Run.AccountantYM)
            UpdateNsrjcxxzbSfysc(com.Run.Agent);
    };
    // -1 means that the sbzb row is not written at the end of this method: an unknown result from
    // the network, or a void that is handled elsewhere.
    int sbbz = -1, sbfk = -1;
    bool setKkfk = false, setSblx0 = false, reopen = false;
    switch (sfcg) {
    case 0:
        report(GetLastErrMsg(1004068));
        sbbz = 0, sbfk = 4;
        setSbzt(0);
        break;
    case 1:
        // All three conditions are needed: the way handles penalties, the file reports one and the
        // setting is "0". Otherwise a success with a penalty is treated like any other success
        // below.
        if (way.Penalty && f.SFCF == 1 && GetXML_YWCS(com.Run.Agent, QStringLiteral("XZCFSBJG")) == QLatin1String("0")) {
            report(QStringLiteral("申报反馈结果：行政处罚！"));
            fkxx = QStringLiteral("请到税款缴纳进行处理后再重新获取反馈！");
            sbbz = 1, sbfk = 7;
            setSbzt(1);
        } else if (!com.CheckFkLxCs(agent, wysbh, sblx, sbcs)) {
            // A success for another kind or count belongs to a different round of the declaration.
            // If sbzb holds kind 1, count 2 and the file says kind 1, count 1, the state becomes
            // failed (sbbz 0, sbfk 4) and not accepted.
            report(GetLastErrMsg(1004068));
            sbbz = 0, sbfk = 4;
            setSbzt(0);
        } else {
            report(GetLastErrMsg(1004069));
            sbbz = 1, sbfk = 3;
            accept(false);
        }
        break;
    case 2:
        report(QStringLiteral("申报反馈结果：局端数据处理中！"));
        sbbz = 1, sbfk = 5;
        // The media import skips this, so the month keeps its state while sbzb does go to 5.
        if (way.ProcessingMarksDeclared)
            setSbzt(1);
        break;
    case 3:
        report(QStringLiteral("申报反馈结果：申报成功，无需扣款！"));
        // Sets kkfk to 3 as well, since no deduction feedback will follow for this declaration.
        sbbz = 1, sbfk = 3, setKkfk = true;
        accept(true);
        break;
    case 6:
        report(QStringLiteral("申报反馈结果：申报作废！"));
        if (sblx == 1) {
            // DealXzZcSBZF writes the sbzb row and the months itself for a correction, so sbbz
            // stays -1 here and the update below is skipped. Its text goes straight into message.
            ok = com.DealXzZcSBZF(agent, f.FFYF, f.FFYF, wysbh, 1, com.Run.CBBZ, message, sbcs);
        } else if (sblx == 2) {
            setSbzt(0);
            ok = undoMerge();
            // Payment lines go only once the merge is undone; 2 limits this to JKMXXX and its
            // unpaid lines.
            if (ok)
                com.UpdateJKMXXX(wysbh, 2);
        } else if (sblx == 0) {
            sbbz = 0, sbfk = 6, setSblx0 = true;
            ok = com.DealXzZcSBZF(agent, f.FFYF, f.FFYF, wysbh, 0, com.Run.CBBZ, message, 0);
            if (ok) {
                setSbzt(0);
                // Each step depends on the one before: void, month state, undo of the merge, then
                // the unpaid lines and, because of the 0, the rows of the four further tables.
                ok = undoMerge();
                if (ok)
                    com.UpdateJKMXXX(wysbh, 0);
            }
        }
        // Only a request: PostAndStore drops it on failure, and NotifyMainAfterCommit posts the
        // refresh after the commit.
        com.RefreshMainAfterCommit = true;
        break;
    default:
        // A result the table does not know: the network keeps the state; the media import puts the
        // declaration back to undeclared, so that it can be declared again.
        if (way.UnknownReopens) {
            sbbz = 0, sbfk = 0, reopen = true;
            setSbzt(0);
        }
        break;
    }
    if (!ok) {
        // Only results 1 and 3 run the merge, so only they get its message; a failed void has at
        // most the text its own steps wrote.
        if (sfcg == 1 || sfcg == 3)
            message += way.MergeFailed;
        return false;
    }
    if (!stateOk) {
        message += way.StateFailed;
        return false;
    }
    // The last heading is left without a line end on purpose: the caller completes it with its own
    // result text once the row is stored.
    if (way.Report)
        message += QStringLiteral("申报反馈信息：") + fkxx + kCrLf + QStringLiteral("反馈处理结果：");
    if (sbbz >= 0) {
        TDBParams p = declarationKey(com.Run.Agent, wysbh);
        p << TDBParam { QStringLiteral("sbbz"), sbbz } << TDBParam { QStringLiteral("sbfk"), sbfk }
          << TDBParam { QStringLiteral("yhm"), gsOperatorID } << TDBParam { QStringLiteral("slxh"), com.QQID }
          << TDBParam { QStringLiteral("fkfs"), way.FKFS };
        // An empty QQID becomes NULL through NULLIF, and COALESCE then keeps the slxh already
        // stored. The two inserts extend the SET list: result 3 adds ", kkfk = 3", a reopened
        // declaration ", kkfk = 0", a voided normal one ", sblx = 0".
        const QString sql = QStringLiteral("UPDATE sbzb SET sbbz = :sbbz, sbfk = :sbfk%1%2, yhm = :yhm, fkfs = :fkfs, "
                                           "slxh = COALESCE(NULLIF(:slxh, ''), slxh) WHERE kjywrbm = :agent AND wysbh = :wysbh")
                                .arg(setKkfk ? QStringLiteral(", kkfk = 3") : reopen ? QStringLiteral(", kkfk = 0") : QString(),
                                    setSblx0 ? QStringLiteral(", sblx = 0") : QString());
        TADOQuery q;
        if (!ExecADOQuery(sql, q, false, p)) {
            message += way.StateFailed;
            return false;
        }
    }
    GetSBBUpdateStatus(com.Run);
    // Judged by the state written, not by SFCG: a success that did not match its kind and count
    // has sbfk 4 and is not accepted.
    if (accepted)
        *accepted = sbfk == 3;
    return true;
}

// Stores the state first and the feedback row second, because the state step may replace the
// message text that the record keeps, as it does for a penalty. Both belong to one transaction of
// the caller; a failed row leaves the state already written.
bool StoreSBFKFeedback(TComBuisin& com, const TSBFKFeedback& f, const TSBFKWay& way, QString& message, bool* accepted)
{
    if (accepted)
        *accepted = false;
    QString fkxx;
    bool nowAccepted = false;
    if (!StoreSBFKState(com, f, way, message, fkxx, &nowAccepted))
        return false;
    TDealFKXX record;
    record.SetJSSJ(QDateTime::currentDateTime());
    record.SetFKLX(QStringLiteral("0"));
    record.SetSBCS(QString::number(f.SBCS));
    record.SetFKXX(fkxx);
    record.SetSBLX(QString::number(f.SBLX));
    TFeedbackRow row;
    row.WYSBH = com.WYSBH;
    row.FKLB = 0;
    row.FileName = f.FileName;
    row.FileText = f.FileText;
    row.FFYF = f.FFYF;
    // The result as the authority sent it, not the state derived from it: a success that did not
    // match is 1 here while sbzb says 4.
    row.FKCLBZ = f.SFCG;
    if (!WriteFeedbackRow(com.Run.Agent, row, record, way.RowFailed, message))
        return false;
    if (way.Report)
        message += GetLastErrMsg(1004071);
    // Reported only after the row is written too, so a caller never sees an acceptance whose
    // feedback was not stored.
    if (accepted)
        *accepted = nowAccepted;
    return true;
}

namespace {

// The heading of a feedback's message, and whether the file is of the agent and the declaration
// it was fetched for (false with the reason appended).
bool feedbackOfThisDeclaration(const QString& agent, const QString& fileText, const QString& heading,
    const QString& wysbh, QString& message)
{
    // Assigned, not appended: whatever message held before is gone, which is why SaveHQFKXX passes
    // a string of its own.
    message = QString(66, QLatin1Char('-')) + kCrLf + heading + kCrLf;
    if (!forThisAgent(fileText, agent)) {
        message += QStringLiteral("反馈文件不属于当前扣缴义务人，不予处理！");
        return false;
    }
    if (firstText(fileText, "WYSBH").trimmed() != wysbh.trimmed()) {
        message += GetLastErrMsg(1004064);
        return false;
    }
    return true;
}

}  // namespace

bool TComBuisin::DealWithSBFKWJ(const QString& filePath, const QString& fileText, const QString& ffyf, QString& message)
{
    if (!feedbackOfThisDeclaration(Run.Agent, fileText, QStringLiteral("申报反馈信息如下："), WYSBH, message))
        return false;
    // A file that does not say how the declaration went reads as a failed declaration, and a
    // success that does not name its kind and count does not match the declaration either: both
    // are stored as failed, so that the next feedback can still be fetched.
    TSBFKFeedback f;
    f.FFYF = ffyf;
    f.SFCG = firstInt(fileText, "SFCG", 0);
    f.SBLX = firstInt(fileText, "SBLX", -1);
    f.SBCS = firstInt(fileText, "SBCS", -1);
    f.FKXX = firstText(fileText, "FKXX");
    // The message becomes a single line, since NewFeedbackText keeps a record on one line of the
    // history.
    f.FKXX.remove(kCrLf);
    if (f.SFCG == 1)
        f.SFCF = firstInt(fileText, "SFCF", 0);
    f.FileName = QFileInfo(filePath).fileName();
    f.FileText = fileText;
    return StoreSBFKFeedback(*this, f, TSBFKWay::Network(), message);
}

// ---------------------------------------------------------------------------------------------
// Deduction feedback (kind 22)

namespace {

// An entry of the amount list: its month and the one or two amount texts after "=".
struct TAmountEntry {
    QString month, due, paid;
    bool hasPaid = false;
};

// "202401=120.50|100" gives the month 202401, due 120.50 and paid 100. Without a bar only due is
// set and hasPaid is false; without "=" the whole text is the month. Anything after a second bar
// is ignored.
TAmountEntry amountEntry(const QString& entry)
{
    TAmountEntry e;
    const qsizetype eq = entry.indexOf(QLatin1Char('='));
    e.month = entry.left(eq < 0 ? entry.size() : eq);
    const QString value = eq < 0 ? QString() : entry.mid(eq + 1);
    const qsizetype bar = value.indexOf(QLatin1Char('|'));
    e.hasPaid = bar >= 0;
    e.due = e.hasPaid ? value.left(bar) : value;
    e.paid = e.hasPaid ? value.mid(bar + 1).section(QLatin1Char('|'), 0, 0) : QString();
    return e;
}

// The months whose entry carries an amount that is not taken, each once, in the list's order.
QStringList monthsWithRefusedAmounts(const QStringList& amounts)
{
    QStringList months;
    double v = 0;
    for (const QString& s : amounts) {
        const TAmountEntry e = amountEntry(s);
        // Looks at the same texts as the storing code with the same test, so the operator is told
        // of exactly the amounts that test turns away. A missing paid part is no refusal.
        const bool refused = !TakeDeductionAmount(e.due, v) || (e.hasPaid && !TakeDeductionAmount(e.paid, v));
        if (refused && !months.contains(e.month))
            months << e.month;
    }
    return months;
}

} // namespace

// value is written only when the text is a number within the column's range and is 0 otherwise, so
// a caller that ignores the result never works with a refused number.
bool TakeDeductionAmount(const QString& text, double& value)
{
    value = 0;
    double v = 0;
    if (!TryStrToFloat(text, v) || !amountcheck::InColumnRange(v))
        return false;
    value = v;
    return true;
}

bool DeductionAmountsOf(const QStringList& amounts, const QString& month, double& due, double& paid)
{
    due = 0;
    paid = 0;
    // The first entry of the month decides. due and paid are tested separately, so one bad amount
    // leaves the other usable while the result is false. A month that is not listed gives zeros
    // and true, as nothing was refused.
    for (const QString& s : amounts) {
        const TAmountEntry e = amountEntry(s);
        if (e.month != month)
            continue;
        const bool dueTaken = TakeDeductionAmount(e.due, due);
        const bool paidTaken = !e.hasPaid || TakeDeductionAmount(e.paid, paid);
        return dueTaken && paidTaken;
    }
    return true;
}

// Goes by the months the declaration has in sbfb; amounts for other months in the list are passed
// over. It returns false only when a query fails, not for a refused amount.
bool WriteDeductionMonths(const QString& agent, const QString& wysbh, const QStringList& amounts)
{
    TADOQuery q;
    if (!ExecADOQuery(QStringLiteral("SELECT DISTINCT sdyf FROM sbfb WHERE kjywrbm = :agent AND wysbh = :wysbh"), q,
            true, declarationKey(agent, wysbh)))
        return false;
    for (q.First(); !q.Eof(); q.Next()) {
        const QString sdyf = q.FieldByName(QStringLiteral("sdyf")).AsString();
        for (const QString& s : amounts) {
            const TAmountEntry e = amountEntry(s);
            if (e.month != sdyf)
                continue;
            double due = 0, paid = 0;
            // Both amounts must be present and accepted before the row is touched, so a month
            // never gets a new due beside an old paid. Otherwise it keeps its earlier values.
            if (e.hasPaid && TakeDeductionAmount(e.due, due) && TakeDeductionAmount(e.paid, paid)) {
                TDBParams p = declarationKey(agent, wysbh);
                p << TDBParam { QStringLiteral("sdyf"), sdyf } << TDBParam { QStringLiteral("ynse"), due }
                  << TDBParam { QStringLiteral("sjse"), paid };
                TADOQuery u;
                if (!ExecADOQuery(QStringLiteral("UPDATE sbfb SET ynse = :ynse, sjse = :sjse WHERE kjywrbm = :agent AND "
                                                 "wysbh = :wysbh AND sdyf = :sdyf"),
                        u, false, p))
                    return false;
            }
            // The first entry of the month counts here too, as in DeductionAmountsOf, even when
            // its amounts were not stored.
            break;
        }
    }
    return true;
}

TKKFKWay TKKFKWay::Network()
{
    TKKFKWay w;
    w.StateFailed = GetLastErrMsg(1004046);
    w.RowFailed = GetLastErrMsg(1004067);
    return w;
}

// The media import differs in what it may conclude: a deduction feedback also marks the
// declaration accepted, a started deduction leaves kkfk at 0, and no payment lines are stored.
TKKFKWay TKKFKWay::Media()
{
    TKKFKWay w;
    w.FKFS = 1;
    w.Report = false;
    w.StartedKkfk = 0;
    w.RowKeepsResult = true;
    w.MarksAccepted = true;
    w.PaymentLines = false;
    w.StateFailed = QStringLiteral("写申报总表数据失败!");
    w.CleanupFailed = w.StateFailed;
    w.RowFailed = QStringLiteral("更新反馈信息失败！");
    return w;
}

// Stores a deduction feedback in a fixed order: state of the declaration, history row, amounts per
// month, then the payment lines. Each failure returns at once with its text in message and relies
// on the caller's transaction to undo the earlier steps.
bool StoreKKFKFeedback(TComBuisin& com, const TKKFKFeedback& f, const TKKFKWay& way, QString& message)
{
    const auto report = [&](const QString& line) {
        if (way.Report)
            message += line;
    };
    const QString wysbh = com.WYSBH;
    int kkfk = 0;
    switch (f.SFCG) {
    case 0:
        // The result and the stored state are numbered differently: failed is 0 in the file but 2
        // in kkfk, where 0 stays free for results not listed here.
        kkfk = 2;
        // the numbered line already tells the result ("扣款反馈结果：扣款未成功！")
        report(GetLastErrMsg(1004065) + kCrLf);
        break;
    case 1:
        kkfk = 1;
        report(GetLastErrMsg(1004066) + kCrLf);
        // Once the tax is deducted the change copies have served their purpose; if they cannot be
        // cleared, the state is not written either.
        if (!com.ClearZcBackupData(wysbh)) {
            message += way.CleanupFailed;
            return false;
        }
        break;
    case 2:
        kkfk = way.StartedKkfk;
        report(QStringLiteral("扣款反馈结果：扣款已发起！") + kCrLf);
        break;
    default:
        break;
    }
    report(QStringLiteral("扣款反馈信息：") + kCrLf + f.FKXX + QStringLiteral("反馈处理结果："));

    TDBParams p = declarationKey(com.Run.Agent, wysbh);
    p << TDBParam { QStringLiteral("kkfk"), kkfk } << TDBParam { QStringLiteral("yhm"), gsOperatorID }
      << TDBParam { QStringLiteral("slxh"), com.QQID } << TDBParam { QStringLiteral("fkfs"), way.FKFS };
    TADOQuery q;
    // As for declarations, an empty QQID keeps the stored slxh. With MarksAccepted the declaration
    // and its months are set to accepted as well, since a deduction presupposes an accepted
    // declaration.
    if (!ExecADOQuery(QStringLiteral("UPDATE sbzb SET kkfk = :kkfk, yhm = :yhm, fkfs = :fkfs, "
                                     "slxh = COALESCE(NULLIF(:slxh, ''), slxh)%1 WHERE kjywrbm = :agent AND wysbh = :wysbh")
                          .arg(way.MarksAccepted ? QStringLiteral(", sbbz = 1, sbfk = 3") : QString()),
            q, false, p)
        || (way.MarksAccepted && !com.UpdateSbfb(wysbh, 2))) {
        message += way.StateFailed;
        return false;
    }

    TDealFKXX record;
    record.SetJSSJ(QDateTime::currentDateTime());
    record.SetFKLX(QStringLiteral("1"));
    record.SetSBCS(QString::number(f.SBCS));
    record.SetFKXX(f.FKXX.trimmed());
    // The record has no declaration type here; CreateStr shows the type for feedback kind "0"
    // only, so nothing is missing on display.
    record.SetSBLX(QString());
    double due = 0, paid = 0;
    // The row takes the amounts of the feedback's own month; the other months of the list reach
    // sbfb through WriteDeductionMonths.
    DeductionAmountsOf(f.Amounts, f.FFYF, due, paid);
    TFeedbackRow row;
    row.WYSBH = wysbh;
    row.FKLB = 1;
    row.FileName = QFileInfo(f.FilePath).fileName();
    row.FileText = f.FileText;
    row.FFYF = f.FFYF;
    // The network row holds the translated state, the media row the raw result: a failed deduction
    // is stored as 2 by the first and as 0 by the second.
    row.FKCLBZ = way.RowKeepsResult ? f.SFCG : kkfk;
    row.YNSE = due;
    row.SJSE = paid;
    if (!WriteFeedbackRow(com.Run.Agent, row, record, way.RowFailed, message))
        return false;
    report(GetLastErrMsg(1004070));
    if (!WriteDeductionMonths(com.Run.Agent, wysbh, f.Amounts)) {
        message += way.StateFailed;
        return false;
    }
    // What the authority cannot have meant is not stored, and the operator hears of it.
    for (const QString& m : monthsWithRefusedAmounts(f.Amounts)) {
        // The text before may end without a line end, so one is added to give the warning a line
        // of its own.
        if (!message.isEmpty() && !message.endsWith(kCrLf))
            message += kCrLf;
        message += QStringLiteral("扣款反馈中%1的税款金额无法识别或超出范围，该金额未保存！")
                       .arg(m.isEmpty() ? QStringLiteral("未注明月份") : YMToChnText(m));
    }
    if (way.PaymentLines) {
        QString own;
        // Comes last; if it fails, the false result makes the caller undo the state and the row as
        // well. Its text is passed on only in that case.
        if (!com.SaveJKMX(f.FilePath, f.FileText, f.FFYF, own)) {
            message += own;
            return false;
        }
    }
    return true;
}

QString TComBuisin::ParseKkfkXX(const QString& fileText)
{
    QString out;
    for (const TXmlNode& n : GetElementNodeList(fileText, QStringLiteral("FKXX"))) {
        const QString m = GetAttribute(n, QStringLiteral("XXFFYF"));
        out += QStringLiteral("    ") + YMToChnText(m) + QStringLiteral("：") + n.InnerText + kCrLf;
    }
    return out;
}

// Builds the amount list from two sets of elements joined by month: YKKHJ 120 and YKJE 100 for
// 202401 become "202401=120|100". due and paid are then those of the month asked for. Without a
// list to fill it returns false with zeros.
bool TComBuisin::ParseKkfkSkje(const QString& fileText, const QString& month, double& due, double& paid,
    QStringList* amounts)
{
    due = 0;
    paid = 0;
    if (!amounts)
        return false;
    amounts->clear();
    QStringList names;
    for (const TXmlNode& n : GetElementNodeList(fileText, QStringLiteral("YKKHJ"))) {
        const QString m = GetAttribute(n, QStringLiteral("XXFFYF"));
        // An empty element counts as "0", so it is stored as a zero amount and not reported as
        // unreadable.
        const QString v = n.InnerText.trimmed().isEmpty() ? QStringLiteral("0") : n.InnerText.trimmed();
        names << m;
        amounts->append(m + QLatin1Char('=') + v);
    }
    for (const TXmlNode& n : GetElementNodeList(fileText, QStringLiteral("YKJE"))) {
        const QString m = GetAttribute(n, QStringLiteral("XXFFYF"));
        // names runs parallel to the list, so its index fits both. A YKJE whose month has no YKKHJ
        // is left out; a second one for the same month adds another bar, which amountEntry
        // ignores.
        const qsizetype i = names.indexOf(m);
        if (i >= 0)
            (*amounts)[i] += QLatin1Char('|') + (n.InnerText.trimmed().isEmpty() ? QStringLiteral("0") : n.InnerText.trimmed());
    }
    DeductionAmountsOf(*amounts, month, due, paid);
    return true;
}

void TComBuisin::UpdateSBFBKKXX(const QString& wysbh, const QStringList& amounts)
{
    WriteDeductionMonths(Run.Agent, wysbh, amounts);
}

bool TComBuisin::DealWithKKFKWJ(const QString& filePath, const QString& fileText, const QString& ffyf, QString& message)
{
    if (!feedbackOfThisDeclaration(Run.Agent, fileText, QStringLiteral("扣款反馈信息如下："), WYSBH, message))
        return false;
    message += QStringLiteral("申报月份：") + YMToChnText(ffyf) + kCrLf;
    TKKFKFeedback f;
    f.FFYF = ffyf;
    f.SFCG = firstInt(fileText, "SFCG", 0);
    // The default is 1, not -1 as for declarations: the count is only written to the record here
    // and is not compared with sbzb.
    f.SBCS = firstInt(fileText, "SBCS", 1);
    f.FKXX = ParseKkfkXX(fileText);
    double due = 0, paid = 0;
    // due and paid are needed only for the call; StoreKKFKFeedback works them out again from
    // f.Amounts, as it does for the media import.
    ParseKkfkSkje(fileText, ffyf, due, paid, &f.Amounts);
    f.FilePath = filePath;
    f.FileText = fileText;
    return StoreKKFKFeedback(*this, f, TKKFKWay::Network(), message);
}
