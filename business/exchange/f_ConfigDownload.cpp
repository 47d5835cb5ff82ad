// Actions 6021 (configuration documents and the update list) and 6002 (agent data).
#include "f_HttpInvoker.h"

#include "Morvid.h"
#include "Obrisk.h"
#include "Palvere.h"

#include <QFile>
#include <QFileInfo>

#include <pugixml.hpp>

namespace {

// Separates the headline from the detail in the messages passed to EndMsg.
const QString kCrLf = QStringLiteral("\r\n");
// When checkUseTydl is false, the 6021 request carries one ROWS element for each of these types,
// in this order.
const char* const kDocumentTypes[]
    = { "1001", "1002", "1005", "1007", "1011", "1012", "1013", "1014", "1015", "1016", "1017", "1023" };

// The form in which times are written to pzb. With the year first, fixed widths and a 24-hour
// clock, text order equals time order, which the ORDER BY GXSJ in BuildPzxxxQQ needs.
QString isoTime(const QDateTime& t)
{
    return t.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

// Turns a stored time into the form used in requests: 2011-08-05 09:30:00 becomes 20110805093000.
// Text that cannot be read as a time gives an empty string, the same as no time at all.
QString compactTime(const QString& stored)
{
    const QDateTime t = ReadAnswerDateTime(stored);
    return t.isValid() ? t.toString(QStringLiteral("yyyyMMddHHmmss")) : QString();
}

// pugixml returns an empty value for a missing attribute or a null node, so callers cannot tell a
// missing attribute from an empty one and need no null check.
QString fu(const pugi::xml_node& n, const char* attr)
{
    return QString::fromUtf8(n.attribute(attr).value());
}

} // namespace

// ---------------------------------------------------------------------------------------------
// 6021

bool TComBuisin::BuildPzxxxQQ(pugi::xml_node& parent, const QString& typeId, QString& message)
{
    message.clear();
    const TDBParams key { { QStringLiteral("agent"), Run.Agent }, { QStringLiteral("lx"), typeId } };
    TADOQuery q;
    // One type can have several rows for an agent, because SaveGXLBFKXX inserts a new one for each
    // new digest. The latest time wins, and for equal times the row inserted last.
    if (!ExecADOQuery(QStringLiteral("SELECT GXSJ, MD5BM FROM pzb WHERE KJYWRBM = :agent AND LXID = :lx ORDER BY GXSJ "
                                     "DESC, _rowid_ DESC LIMIT 1"),
            q, true, key)) {
        message = GetLastErrMsg(1004013);
        return false;
    }
    QString time, digest;
    if (!q.IsEmpty()) {
        time = compactTime(q.FieldByName(QStringLiteral("GXSJ")).AsString());
        // The digest is sent only with a readable time. If the stored time is unusable, both
        // attributes go out empty, as for a type that was never stored.
        digest = time.isEmpty() ? QString() : q.FieldByName(QStringLiteral("MD5BM")).AsString();
    }
    // AttrList is a member through which the attributes reach BuildXMLAttrNode, so it has to be
    // filled anew before each call.
    AttrList = QStringList { QStringLiteral("LXID=") + typeId, QStringLiteral("GXSJ=") + time,
        QStringLiteral("MD5BM=") + digest };
    pugi::xml_node rows = parent.append_child("ROWS");
    BuildXMLAttrNode(rows);
    return true;
}

// Builds the 6021 request in one of two forms. With checkUseTydl true, a single digest kept under
// TY02 and the client version go into BTXX; otherwise a RECORD lists the time and digest held for
// each document type.
bool TComBuisin::BuildXzGxlbxxQQ(QString& message)
{
    message.clear();
    pugi::xml_document doc;
    pugi::xml_node req = doc.append_child("DZSBB").append_child("QQGXLBXX");
    pugi::xml_node btxx = req.append_child("BTXX");
    const bool tydl = checkUseTydl();
    AttrList = QStringList { QStringLiteral("KJYWRBM=") + Run.Agent,
        QStringLiteral("KJYWRMC=") + gsCurrentEnterpriseName, QStringLiteral("SWDJZH=") + gsCurrentEnterpriseSwdjzh,
        QStringLiteral("FFYF=") + Run.AccountantYM,
        QStringLiteral("QQRQ=") + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")), QStringLiteral("WJLX=29"),
        QStringLiteral("FILEVERSION=1.02") };
    if (tydl) {
        QString digest;
        GetPzbMD5(QStringLiteral("TY02"), digest);
        AttrList << QStringLiteral("MD5BM=") + digest << QStringLiteral("CLIENTVERSION=") + gsAppVersion;
    }
    // BTXX must be written before the loop below, because BuildPzxxxQQ replaces AttrList for each
    // row.
    BuildXMLAttrNode(btxx);
    if (!tydl) {
        pugi::xml_node record = req.append_child("RECORD");
        for (const char* t : kDocumentTypes) {
            if (!BuildPzxxxQQ(record, QString::fromLatin1(t), message))
                return false;
        }
    }
    return SaveRequestDocument(doc, message);
}

// Runs action 6021 from request to storage: BuildXzGxlbxxQQ prepares the document, then
// PostAndStore receives the texts for its stages and DealWithGXLBFKXX as the step that stores the
// answer. The progress globals are set along the way, and a failed preparation sets the position
// to 100 so that the display ends.
bool TComBuisin::DownLoadGXLBXX(QString& message)
{
    UseOwnFolder();
    giPCurrentPos = 0;
    gsPCurrentMsg = QStringLiteral("正在准备“下载系统配置信息请求”...");
    if (!BuildXzGxlbxxQQ(message)) {
        giPCurrentPos = 100;
        gsPCurrentMsg = QStringLiteral("准备“下载系统配置信息请求”时出错！");
        message = EndMsg(QStringLiteral("准备“下载系统配置信息请求”时出错。") + kCrLf + message);
        return false;
    }
    giPCurrentPos = 50;
    gsPCurrentMsg = QStringLiteral("“下载系统配置信息请求”准备完毕。");
    if (!PostAndStore({QStringLiteral("“下载系统配置信息”操作出错："), QStringLiteral("正在处理“系统配置信息反馈”..."),
                       QStringLiteral("保存系统配置信息失败！"), QStringLiteral("处理“系统配置信息反馈”时出错！"),
                       QStringLiteral("“下载系统配置信息”操作出错：")},
                      [this](QString& m) { return DealWithGXLBFKXX(m); }, message))
        return false;
    // Runs after the new documents are stored. Its error text is dropped on purpose, so a failure
    // here does not turn a finished download into an error.
    QString ignored;
    GetXML_ZHCS(Run, ignored);
    gsPCurrentMsg = QStringLiteral("“下载系统配置信息”操作完成！");
    message = EndMsg(QStringLiteral("“下载系统配置信息”操作完成。") + kCrLf + message);
    return true;
}

// Stores the answer to 6021. ywgzfk.xml is the list that gives each document its time and digest,
// so it must be present and readable before any other file is saved.
bool TComBuisin::DealWithGXLBFKXX(QString& message)
{
    message.clear();
    if (!TakeAnswer(message))
        return false;
    if (!ResponseFiles.contains(QStringLiteral("ywgzfk.xml"))) {
        message = GetLastErrMsg(1004059);
        return false;
    }
    pugi::xml_document listDoc;
    QString listText;
    if (!LoadXmlFile(TempPath + QStringLiteral("ywgzfk.xml"), listText, listDoc)) {
        message = GetLastErrMsg(1004077);
        return false;
    }
    bool any = false;
    // as_const keeps the loop from detaching the shared Qt container.
    for (const QString& name : std::as_const(ResponseFiles)) {
        if (name == QLatin1String("ywgzfk.xml") || name == QLatin1String("SB_HEAD.xml"))
            continue;
        any = true;
        if (!SaveGXLBFKXX(TempPath + name, listText, message))
            return false;
    }
    // The overall digest is saved last, after every document has been stored. Saved earlier, it
    // would tell the server in the next request that documents are held which a failure had left
    // out. An answer with nothing but the list leaves the digest alone.
    if (any && !SavePzbMD5(QStringLiteral("TY02"), ZYXX)) {
        message = QStringLiteral("保存MD5摘要失败！");
        return false;
    }
    return true;
}

// Looks up one document type in the update list. A type that is not listed is no error: time
// becomes the current time and digest keeps what the caller passed in. If a type is listed twice,
// the last row wins, since the loop does not stop at a match.
bool TComBuisin::GetPzx(const QString& typeId, const QString& listText, QString& digest, QDateTime& time,
    QString& message)
{
    const QByteArray utf8 = listText.toUtf8();
    pugi::xml_document doc;
    pugi::xml_node record;
    // The text was just encoded as UTF-8, so that encoding is named explicitly and an encoding
    // declared inside the document is not used. A failed parse leaves record null and ends in the
    // same error as a missing RECORD.
    if (doc.load_buffer(utf8.constData(), size_t(utf8.size()), pugi::parse_default, pugi::encoding_utf8))
        record = doc.document_element().child("QQGXLBXX").child("RECORD");
    if (!record) {
        message = GetLastErrMsg(1004077);
        return false;
    }
    time = QDateTime::currentDateTime();
    for (pugi::xml_node r = record.first_child(); r; r = r.next_sibling()) {
        if (std::string(r.name()) != "ROWS" || fu(r, "LXID").trimmed() != typeId)
            continue;
        const QDateTime t = ReadAnswerDateTime(fu(r, "GXSJ"));
        // A row with an unreadable time still counts and gets the current time, so its digest is
        // not lost.
        time = t.isValid() ? t : QDateTime::currentDateTime();
        digest = fu(r, "MD5BM");
    }
    return true;
}

// Stores one configuration document for the agent. Type, agent and digest together identify a
// version: a known version only gets a new time, an unknown one is added as a new row beside the
// older ones, and BuildPzxxxQQ later picks the newest.
bool TComBuisin::SaveGXLBFKXX(const QString& filePath, const QString& listText, QString& message)
{
    if (QFileInfo(filePath).fileName().toLower().contains(QLatin1String("ywgzfk.xml")))
        return true;
    QFile f(filePath);
    QByteArray bytes;
    if (f.open(QIODevice::ReadOnly))
        bytes = f.readAll();
    pugi::xml_document doc;
    QString text;
    if (!LoadXmlFile(filePath, text, doc)) {
        message = QStringLiteral("配置信息文件【%1】格式错误，不能保存！").arg(QFileInfo(filePath).fileName());
        return false;
    }
    const QString typeId = GetFirstElementNode(text, QStringLiteral("LxID")).InnerText;
    const QString description = GetFirstElementNode(text, QStringLiteral("Wjsm")).InnerText;
    // Without a type the row could not be found again by any request, so the file is refused.
    if (typeId.trimmed().isEmpty()) {
        message = QStringLiteral("配置信息文件【%1】没有类型编号，不能保存！").arg(QFileInfo(filePath).fileName());
        return false;
    }
    QString digest;
    QDateTime time;
    if (!GetPzx(typeId, listText, digest, time, message))
        return false;
    TDBParams key { { QStringLiteral("lx"), typeId }, { QStringLiteral("agent"), Run.Agent },
        { QStringLiteral("md5"), digest } };
    TADOQuery q;
    // In SQL a comparison with NULL is never true, so a stored NULL digest is read as an empty
    // string to make such a row comparable. The UPDATE below repeats the condition to hit the same
    // rows.
    if (!ExecADOQuery(QStringLiteral("SELECT 1 FROM pzb WHERE LXID = :lx AND KJYWRBM = :agent AND COALESCE(MD5BM, '') = "
                                     ":md5"),
            q, true, key)) {
        message = QStringLiteral("查询配置表信息出错！");
        return false;
    }
    TDBParams p = key;
    p.append({ QStringLiteral("t"), isoTime(time) });
    TADOQuery w;
    if (!q.IsEmpty()) {
        if (!ExecADOQuery(QStringLiteral("UPDATE pzb SET GXSJ = :t WHERE LXID = :lx AND KJYWRBM = :agent AND "
                                         "COALESCE(MD5BM, '') = :md5"),
                w, false, p)) {
            message = QStringLiteral("查询配置表信息出错！");
            return false;
        }
        return true;
    }
    // The file's raw bytes are stored, not the decoded text, so the document still agrees with the
    // encoding it declares.
    p << TDBParam { QStringLiteral("sm"), description } << TDBParam { QStringLiteral("xml"), bytes };
    if (!ExecADOQuery(QStringLiteral("INSERT INTO pzb (LXID, LXSM, KJYWRBM, GXSJ, XMLWJ, sylx, MD5BM) VALUES (:lx, :sm, "
                                     ":agent, :t, :xml, 1, :md5)"),
            w, false, p)) {
        message = QStringLiteral("保存更新列表信息出错！");
        return false;
    }
    return true;
}

// Clears the update flag in three tables for the current agent and WYSBH. It stops at the first
// failure, leaving the later tables untouched, and appends to message instead of replacing it, so
// text already there is kept.
bool TComBuisin::Update_GXBZ(QString& message)
{
    const struct {
        const char* table;
        const char* failure;
    } steps[] = { { "nsrjcxxb", "修改纳税人基础信息表更新标志失败！" }, { "wjryjcxxb", "修改外籍人员基础信息表更新标志失败！" },
        { "gdtzzxxb", "修改股东投资者信息表更新标志失败！" } };
    for (const auto& s : steps) {
        TADOQuery q;
        // A table name cannot be a bound parameter, so it is put into the text from the fixed
        // array above; the agent and WYSBH are bound.
        if (!ExecADOQuery(QStringLiteral("UPDATE %1 SET GXBZ = 0 WHERE kjywrbm = :agent AND wysbh = :wysbh")
                              .arg(QLatin1String(s.table)),
                q, false,
                TDBParams { { QStringLiteral("agent"), Run.Agent }, { QStringLiteral("wysbh"), WYSBH } })) {
            message += QString::fromUtf8(s.failure);
            return false;
        }
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// 6002

bool TComBuisin::BuildXzkjywrjcxxQQ(QString& message)
{
    // Builds the 6002 request. The pzb row of type 1000 holds no document, only the time that
    // SaveKjywrxx noted for the last agent data.
    message.clear();
    TADOQuery q;
    if (!ExecADOQuery(QStringLiteral("SELECT GXSJ FROM pzb WHERE KJYWRBM = :agent AND LXID = '1000'"), q, true,
            TDBParams { { QStringLiteral("agent"), Run.Agent } })) {
        message = QStringLiteral("取配置表信息出错！");
        return false;
    }
    // Stays empty if no agent data was ever stored. Here QQRQ carries the time of the last answer,
    // whereas the 6021 request puts today's date there.
    QString qqrq;
    if (!q.IsEmpty()) {
        q.First();
        qqrq = compactTime(q.FieldByName(QStringLiteral("GXSJ")).AsString());
    }
    pugi::xml_document doc;
    pugi::xml_node btxx = doc.append_child("DZSBB").append_child("QQKJYWRXX").append_child("BTXX");
    AttrList = QStringList { QStringLiteral("KJYWRBM=") + Run.Agent,
        QStringLiteral("KJYWRMC=") + gsCurrentEnterpriseName, QStringLiteral("SWDJZH=") + gsCurrentEnterpriseSwdjzh,
        QStringLiteral("FFYF=") + Run.AccountantYM, QStringLiteral("QQRQ=") + qqrq, QStringLiteral("WJLX=25"),
        QStringLiteral("FILEVERSION=1.02") };
    if (checkUseTydl()) {
        QString digest;
        GetPzbMD5(QStringLiteral("TY01"), digest);
        AttrList << QStringLiteral("MD5BM=") + digest;
    }
    BuildXMLAttrNode(btxx);
    return SaveRequestDocument(doc, message);
}

// Runs action 6002 on the same course as DownLoadGXLBXX, with DealWithKjywrFKXX as the storing
// step.
bool TComBuisin::DownLoadKJYWRJCXX(QString& message)
{
    UseOwnFolder();
    giPCurrentPos = 0;
    gsPCurrentMsg = QStringLiteral("正在准备“下载扣缴义务人信息请求”...");
    if (!BuildXzkjywrjcxxQQ(message)) {
        giPCurrentPos = 100;
        gsPCurrentMsg = QStringLiteral("准备“下载扣缴义务人信息请求”时出错！");
        message = EndMsg(QStringLiteral("准备“下载扣缴义务人信息请求”时出错！"));
        return false;
    }
    giPCurrentPos = 50;
    gsPCurrentMsg = QStringLiteral("“下载扣缴义务人信息请求”准备完毕。");
    if (!PostAndStore({QStringLiteral("“下载扣缴义务人信息”操作出错。"), QStringLiteral("正在处理“扣缴义务人信息反馈”..."),
                       QStringLiteral("保存扣缴义务人信息失败！"), QStringLiteral("处理“扣缴义务人信息反馈”时出错！"),
                       QStringLiteral("“下载扣缴义务人信息”操作出错。")},
                      [this](QString& m) { return DealWithKjywrFKXX(m); }, message))
        return false;
    // Reached only after the answer has been stored, so it works with the new agent data.
    InitYyyshy(Run.Agent);
    gsPCurrentMsg = QStringLiteral("“下载扣缴义务人信息”操作完成！");
    message = EndMsg(QStringLiteral("“下载扣缴义务人信息”操作完成。") + kCrLf + message);
    return true;
}

// Passes each file of the answer except SB_HEAD.xml to SaveKjywrxx and stops at the first one that
// fails. The digest under TY01 follows only when at least one file was saved and none failed,
// because the next request reports it as the state held here.
bool TComBuisin::DealWithKjywrFKXX(QString& message)
{
    message.clear();
    if (!TakeAnswer(message))
        return false;
    bool any = false;
    for (const QString& name : std::as_const(ResponseFiles)) {
        if (name == QLatin1String("SB_HEAD.xml"))
            continue;
        any = true;
        if (!SaveKjywrxx(TempPath + name, message))
            return false;
    }
    if (any && !SavePzbMD5(QStringLiteral("TY01"), ZYXX)) {
        message = QStringLiteral("保存MD5摘要失败！");
        return false;
    }
    return true;
}

// Stores the agent data of one file: it checks the structure and the owner of every row, notes the
// time in pzb, inserts or updates the agent's row in KJYWRXXB, and finally replaces the payment
// account in JKZHXX.
bool TComBuisin::SaveKjywrxx(const QString& filePath, QString& message)
{
    pugi::xml_document doc;
    QString text;
    const QString bare = QFileInfo(filePath).fileName();
    if (!LoadXmlFile(filePath, text, doc)) {
        message = QStringLiteral("扣缴义务人信息文件【%1】格式错误，不能保存！").arg(bare);
        return false;
    }
    const pugi::xml_node data = doc.document_element().child("SB_KJYWRJBXX");
    const pugi::xml_node btxx = data.child("BTXX");
    if (!data || !btxx) {
        message = QStringLiteral("扣缴义务人信息文件【%1】缺少SB_KJYWRJBXX或BTXX，不能保存！").arg(bare);
        return false;
    }
    // The agent's row may lie inside JCXX or directly under the data node. If JCXX exists, only
    // its ROW counts, even when there is none.
    const pugi::xml_node row = data.child("JCXX") ? data.child("JCXX").child("ROW") : data.child("ROW");
    const pugi::xml_node accounts = data.child("ZHXX");
    const QString agent = Run.Agent;
    // Every row must be this agent's before anything is written.
    if (row && fu(row, "KJYWRBM") != agent) {
        message = GetLastErrMsg(1004020);
        return false;
    }
    // Accounts are checked in a pass of their own, before the first write, so a foreign account in
    // last place cannot leave the earlier ones stored. An account without KJYWRBM reads as empty
    // and is refused as well, unless the current agent code is empty.
    for (pugi::xml_node a = accounts.first_child(); a; a = a.next_sibling()) {
        if (a.type() == pugi::node_element && fu(a, "KJYWRBM") != agent) {
            message = GetLastErrMsg(1004020);
            return false;
        }
    }
    // The time given in the answer is preferred to the local clock, because the next 6002 request
    // sends it back as QQRQ.
    QDateTime stamp = ReadAnswerDateTime(fu(btxx, "SBRQ"));
    if (!stamp.isValid())
        stamp = QDateTime::currentDateTime();
    const TDBParams agentKey { { QStringLiteral("agent"), agent } };
    TADOQuery q;
    if (!ExecADOQuery(QStringLiteral("SELECT 1 FROM pzb WHERE KJYWRBM = :agent AND LXID = '1000'"), q, true, agentKey)) {
        message = GetLastErrMsg(1004021);
        return false;
    }
    TDBParams tp = agentKey;
    tp.append({ QStringLiteral("t"), isoTime(stamp) });
    TADOQuery w;
    // The earlier SELECT decides between INSERT and UPDATE. The write uses a second query object,
    // so that result is still intact here.
    if (!ExecADOQuery(q.IsEmpty() ? QStringLiteral("INSERT INTO pzb (LXID, LXSM, KJYWRBM, GXSJ) VALUES ('1000', "
                                                   "'扣缴义务人信息', :agent, :t)")
                                  : QStringLiteral("UPDATE pzb SET GXSJ = :t WHERE KJYWRBM = :agent AND LXID = '1000'"),
            w, false, tp)) {
        message = GetLastErrMsg(1004021);
        return false;
    }
    // Without an agent row the file counts as handled: the time has been noted, and neither
    // KJYWRXXB nor the accounts are touched.
    if (!row)
        return true;
    gsZGSWJG_Guide = fu(row, "ZGSWJG");
    gsSWDJZH_Guide = fu(row, "SWDJZH");
    if (!ExecADOQuery(QStringLiteral("SELECT 1 FROM KJYWRXXB WHERE KJYWRBM = :agent"), q, true, agentKey)) {
        message = GetLastErrMsg(1004021);
        return false;
    }
    bool capitalOk = false;
    // The text must be a plain number with a decimal point. Anything else, such as an empty value,
    // clears capitalOk and is stored as 0.0 below.
    const double capital = fu(row, "GSGBZE").toDouble(&capitalOk);
    bool sfssOk = false;
    // Only whether the text is an integer matters here. The trimmed text itself is stored, so 01
    // stays 01, and anything that is not an integer becomes 0.
    fu(row, "SFSS").trimmed().toInt(&sfssOk);
    TDBParams p = agentKey;
    // Several attributes are named differently from the columns they fill: FRXM goes to FRDB, JJLX
    // to DJZCLX, SWDJZH to NSRSBH and SB_KJYWRJBXX_SWJGBM to ZGSWJG. The capital is rounded to two
    // decimals, so 1234.567 is stored as 1234.57.
    p << TDBParam { QStringLiteral("mc"), fu(row, "KJYWRMC") } << TDBParam { QStringLiteral("dz"), fu(row, "KJYWRDZ") }
      << TDBParam { QStringLiteral("yzbm"), fu(row, "YZBM") } << TDBParam { QStringLiteral("dh"), fu(row, "LXDH") }
      << TDBParam { QStringLiteral("dzxx"), fu(row, "DZXX") } << TDBParam { QStringLiteral("cwfzr"), fu(row, "CWFZR") }
      << TDBParam { QStringLiteral("frdb"), fu(row, "FRXM") }
      << TDBParam { QStringLiteral("zgswjg"), fu(row, "SB_KJYWRJBXX_SWJGBM") }
      << TDBParam { QStringLiteral("zgswjgmc"), fu(row, "SB_KJYWRJBXX_SWJGMC") }
      << TDBParam { QStringLiteral("nsrsbh"), fu(row, "SWDJZH") } << TDBParam { QStringLiteral("hy"), fu(row, "HY") }
      << TDBParam { QStringLiteral("djzclx"), fu(row, "JJLX") }
      << TDBParam { QStringLiteral("gsgbze"), capitalOk ? DelphiRound(capital * 100.0) / 100.0 : 0.0 }
      << TDBParam { QStringLiteral("sfss"), sfssOk ? fu(row, "SFSS").trimmed() : QStringLiteral("0") };
    // By now q holds the result of the query on KJYWRXXB, no longer the one on pzb. Both
    // statements take the same parameters and set GXBZ to 0.
    const bool insert = q.IsEmpty();
    const QString sql = insert
        ? QStringLiteral("INSERT INTO KJYWRXXB (KJYWRBM, KJYWRMC, DZ, YZBM, DH, DZXX, CWFZR, FRDB, ZGSWJG, ZGSWJGMC, NSRSBH, "
                         "HY, DJZCLX, GSGBZE, SFSS, GXBZ) VALUES (:agent, :mc, :dz, :yzbm, :dh, :dzxx, :cwfzr, :frdb, "
                         ":zgswjg, :zgswjgmc, :nsrsbh, :hy, :djzclx, :gsgbze, :sfss, 0)")
        : QStringLiteral("UPDATE KJYWRXXB SET KJYWRMC = :mc, DZ = :dz, YZBM = :yzbm, DH = :dh, DZXX = :dzxx, CWFZR = "
                         ":cwfzr, FRDB = :frdb, ZGSWJG = :zgswjg, ZGSWJGMC = :zgswjgmc, NSRSBH = :nsrsbh, HY = :hy, "
                         "DJZCLX = :djzclx, GSGBZE = :gsgbze, SFSS = :sfss, GXBZ = 0 WHERE KJYWRBM = :agent");
    if (!ExecADOQuery(sql, w, false, p)) {
        message = GetLastErrMsg(insert ? 1004022 : 1004023);
        return false;
    }
    for (pugi::xml_node a = accounts.first_child(); a; a = a.next_sibling()) {
        if (a.type() != pugi::node_element)
            continue;
        bool stateOk = false;
        const int state = fu(a, "ZTBZ").trimmed().toInt(&stateOk);
        // Only an account marked y or Y in SFMRZH with a ZTBZ of 0 is stored. A missing or
        // non-numeric ZTBZ fails the conversion and is skipped, not taken as 0.
        if (fu(a, "SFMRZH").toLower() != QLatin1String("y") || !stateOk || state != 0)
            continue;
        // The delete sits behind the filter, so an answer with no suitable account keeps the
        // stored one. If two accounts qualify, the second removes the first, and one row remains
        // for the agent.
        if (!ExecADOQuery(QStringLiteral("DELETE FROM JKZHXX WHERE KJYWRBM = :agent"), w, false, agentKey)) {
            message = GetLastErrMsg(1004021);
            return false;
        }
        TDBParams ap = agentKey;
        ap << TDBParam { QStringLiteral("fs"), fu(a, "JKFSDM") } << TDBParam { QStringLiteral("fsmc"), fu(a, "JKFSMC") }
           << TDBParam { QStringLiteral("yh"), fu(a, "YHZLDM") } << TDBParam { QStringLiteral("yhmc"), fu(a, "YHMC") }
           << TDBParam { QStringLiteral("zh"), fu(a, "ZHDM") } << TDBParam { QStringLiteral("zhmc"), fu(a, "ZHMC") }
           << TDBParam { QStringLiteral("mr"), fu(a, "SFMRZH") } << TDBParam { QStringLiteral("zt"), state };
        if (!ExecADOQuery(QStringLiteral("INSERT INTO JKZHXX (KJYWRBM, JKFSDM, JKFSMC, YHZLDM, YHMC, ZHDM, ZHMC, SFMRZH, "
                                         "ZTBZ) VALUES (:agent, :fs, :fsmc, :yh, :yhmc, :zh, :zhmc, :mr, :zt)"),
                w, false, ap)) {
            message = QStringLiteral("插入缴款帐户信息表数据出错！");
            return false;
        }
    }
    return true;
}
