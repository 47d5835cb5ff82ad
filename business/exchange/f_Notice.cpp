// Actions 6004 (notices), 6001 (tax-office certificates) and 6011 (user certificates).
#include "f_HttpInvoker.h"

#include "Morvid.h"
#include "Obrisk.h"
#include "Palvere.h"
#include "f_Base64.h"

#include <QFile>

#include <pugixml.hpp>

namespace {
const QString kCrLf = QStringLiteral("\r\n");

TDBParams agentOnly(const QString& agent)
{
    return { { QStringLiteral("agent"), agent } };
}
} // namespace

// Asks only for what follows the notices already held: the agent's highest stored wysbh goes out
// as WYSBH, so a store holding 3, 8 and 12 sends WYSBH=12. A failed read stops the request here
// rather than sending it with a number of 0.
bool TComBuisin::BuildGgxxQQ(QString& message)
{
    message.clear();
    TADOQuery q;
    if (!ExecADOQuery(QStringLiteral("SELECT MAX(wysbh) AS wysbh FROM ggb WHERE kjywrbm = :agent"), q, true,
            agentOnly(Run.Agent))) {
        message = GetLastErrMsg(1004011);
        return false;
    }
    // MAX without GROUP BY gives one row even when the agent has no notices, with a NULL value.
    // The row test alone would therefore not catch a first run; the blank test below does, and
    // turns it into 0.
    QString last = q.IsEmpty() ? QString() : q.FieldByName(QStringLiteral("wysbh")).AsString();
    if (last.trimmed().isEmpty())
        last = QStringLiteral("0");
    pugi::xml_document doc;
    pugi::xml_node btxx = doc.append_child("DZSBB").append_child("QQGGXX").append_child("BTXX");
    // BuildXMLAttrNode is given only the node and takes its name=value entries from the member
    // AttrList, so the list must be filled right before the call. Otherwise the entries of an
    // earlier request would be used.
    AttrList = QStringList { QStringLiteral("KJYWRBM=") + Run.Agent, QStringLiteral("KJYWRMC="),
        QStringLiteral("SWDJZH="), QStringLiteral("FFYF="), QStringLiteral("ZXGGRQ="), QStringLiteral("WYSBH=") + last,
        QStringLiteral("WJLX=27"), QStringLiteral("FILEVERSION=1.02") };
    BuildXMLAttrNode(btxx);
    return SaveRequestDocument(doc, message);
}

// Runs the whole notice exchange: build the request, post it, and store the answer through
// DealWithGGFKXX, which is handed to PostAndStore as a callback. The progress members are set
// before and after the build, and a failed build ends at 100 so that the progress does not stay at
// 0.
bool TComBuisin::DownLoadGGXX(QString& message)
{
    message.clear();
    giPCurrentPos = 0;
    gsPCurrentMsg = QStringLiteral("正在准备“下载公告信息请求”...");
    if (!BuildGgxxQQ(message)) {
        giPCurrentPos = 100;
        gsPCurrentMsg = QStringLiteral("准备“下载公告信息请求”时出错！");
        message = EndMsg(QStringLiteral("准备“下载公告信息请求”时出错") + kCrLf + message);
        return false;
    }
    giPCurrentPos = 50;
    gsPCurrentMsg = QStringLiteral("“下载公告信息请求”准备完毕。");
    if (!PostAndStore({QStringLiteral("“下载公告信息”操作出错。"), QStringLiteral("正在处理“公告信息反馈”..."),
                       QStringLiteral("保存公告信息出错！"), QStringLiteral("处理“公告信息反馈”时出错！"),
                       QStringLiteral("“下载公告信息”操作出错。")},
                      [this](QString& m) { return DealWithGGFKXX(m); }, message))
        return false;
    gsPCurrentMsg = QStringLiteral("“下载公告信息”操作完成！");
    message = EndMsg(QStringLiteral("“下载公告信息”操作完成。") + kCrLf + message);
    return true;
}

// Stores each element of GGXX other than BTXX as one ggb row. Only the first response file is
// read. The content passes through Latin-1 strings while its entities are decoded, because Latin-1
// maps every byte to one character and back; the notice's own encoding is kept for the viewer to
// work out.
bool TComBuisin::DealWithGGFKXX(QString& message)
{
    if (!TakeAnswer(message))
        return false;
    if (ResponseFiles.isEmpty()) {
        message = QStringLiteral("局端没有返回公告信息文件！");
        return false;
    }
    pugi::xml_document doc;
    QString text;
    if (!LoadXmlFile(TempPath + ResponseFiles.first(), text, doc)) {
        message = GetLastErrMsg(1004029);
        return false;
    }
    const pugi::xml_node ggxx = doc.document_element().child("GGXX");
    if (!ggxx) {
        message = GetLastErrMsg(1004029);
        return false;
    }
    // An answer whose GGXX holds only BTXX stores nothing and still succeeds: there was no new
    // notice.
    for (pugi::xml_node n = ggxx.first_child(); n; n = n.next_sibling()) {
        if (n.type() != pugi::node_element || std::string(n.name()) == "BTXX")
            continue;
        const QString fbsj = QString::fromUtf8(n.child("FBSJ").text().get());
        const QString number = QString::fromUtf8(n.child("WYSBH").text().get()).trimmed();
        const QByteArray ggnr = QByteArray(n.child("GGNR").text().get()).trimmed();
        // Base64 of the text with its entities encoded: the bytes, then the entities decoded in them
        // (an entity is ASCII, which no GBK or UTF-8 multi-byte character holds).
        const QByteArray content = DecodeXMLText(QString::fromLatin1(Base64Decode(ggnr))).toLatin1();
        // An unreadable or absent publication time does not lose the notice; the present time
        // takes its place.
        QDateTime published = ReadAnswerDateTime(fbsj);
        if (!published.isValid())
            published = QDateTime::currentDateTime();
        // The number is stored as an integer but goes into the file name as text: "57" gives 57
        // and BLN_57.htm, while "A57" gives 0 and BLN_A57.htm.
        bool ok = false;
        const int n32 = number.toInt(&ok);
        TDBParams p = agentOnly(Run.Agent);
        p << TDBParam { QStringLiteral("n"), ok ? n32 : 0 }
          << TDBParam { QStringLiteral("mc"), QStringLiteral("BLN_") + number + QStringLiteral(".htm") }
          << TDBParam { QStringLiteral("wj"), content }
          << TDBParam { QStringLiteral("gg"), published.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")) }
          << TDBParam { QStringLiteral("js"), QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")) };
        TADOQuery w;
        if (!ExecADOQuery(QStringLiteral("INSERT INTO ggb (kjywrbm, wysbh, xmlmc, xmlwj, ggsj, jssj, gxbz) VALUES (:agent, "
                                         ":n, :mc, :wj, :gg, :js, 0)"),
                w, false, p)) {
            message = QStringLiteral("保存公告信息出错！");
            return false;
        }
    }
    return true;
}

// This request carries no document, so the file list is emptied first; files left from an earlier
// action would otherwise still be listed when the request is built.
bool TComBuisin::BuildHqjdzsQQ()
{
    RequestFiles.clear();
    return BuildHttpRequest();
}

bool TComBuisin::DownLoadJDZSXX(QString& message)
{
    giPCurrentPos = 0;
    gsPCurrentMsg = QStringLiteral("正在准备“下载局端证书请求”信息...");
    BuildHqjdzsQQ();
    giPCurrentPos = 50;
    gsPCurrentMsg = QStringLiteral("“下载局端证书请求”信息准备完毕。");
    if (!PostAndStore({QStringLiteral("“下载局端证书信息”操作出错。"), QStringLiteral("正在处理“局端证书信息反馈”..."),
                       QStringLiteral("保存证书信息出错！"), QStringLiteral("处理“局端证书信息反馈”时出错！"),
                       QStringLiteral("“下载局端证书信息”操作出错。")},
                      [this](QString& m) { return DealWithJDZSFKXX(m); }, message))
        return false;
    gsPCurrentMsg = QStringLiteral("“下载局端证书信息”操作完成。");
    message = EndMsg(QStringLiteral("“下载局端证书信息”操作完成。") + kCrLf + message);
    return true;
}

// Takes the certificates from the ZS elements of the first response file and keeps one row per
// agent and zsyt, under zssx 2. A bad ZS ends the loop with false after earlier ones were written;
// this method does not undo those writes itself.
bool TComBuisin::DealWithJDZSFKXX(QString& message)
{
    if (!TakeAnswer(message))
        return false;
    if (ResponseFiles.isEmpty()) {
        message = GetLastErrMsg(1004015);
        return false;
    }
    // A file that cannot be opened becomes empty text, which yields no ZS element and so ends in
    // the same error as an answer without certificates.
    QFile f(TempPath + ResponseFiles.first());
    const QString text = f.open(QIODevice::ReadOnly) ? DecodeXmlBytes(f.readAll()) : QString();
    const QList<TXmlNode> certs = GetElementNodeList(text, QStringLiteral("ZS"));
    if (certs.isEmpty()) {
        message = GetLastErrMsg(1004015);
        return false;
    }
    for (const TXmlNode& zs : certs) {
        bool ok = false;
        // An empty or non-numeric ZSYT is refused, since it is part of the key that finds the row
        // to replace.
        const int use = GetFirstElementNode(zs.InnerText, QStringLiteral("ZSYT")).InnerText.trimmed().toInt(&ok);
        if (!ok) {
            message = GetLastErrMsg(1004016);
            return false;
        }
        TDBParams key = agentOnly(Run.Agent);
        key.append({ QStringLiteral("yt"), use });
        TADOQuery q;
        if (!ExecADOQuery(QStringLiteral("SELECT 1 FROM zsxxb WHERE kjywrbm = :agent AND zssx = 2 AND zsyt = :yt"), q,
                true, key)) {
            message = GetLastErrMsg(1004017);
            return false;
        }
        // The lookup's parameters are reused, so the write hits exactly the row that was looked
        // for; only the decoded certificate bytes are added.
        TDBParams p = key;
        p.append({ QStringLiteral("nr"),
            Base64Decode(GetFirstElementNode(zs.InnerText, QStringLiteral("ZSXX")).InnerText.trimmed().toLatin1()) });
        TADOQuery w;
        if (!ExecADOQuery(q.IsEmpty() ? QStringLiteral("INSERT INTO zsxxb (kjywrbm, zsyt, zssx, zsnr) VALUES (:agent, :yt, 2, :nr)")
                                      : QStringLiteral("UPDATE zsxxb SET zsnr = :nr WHERE kjywrbm = :agent AND zssx = 2 AND zsyt = :yt"),
                w, false, p)) {
            message = QStringLiteral("保存证书信息出错！");
            return false;
        }
    }
    return true;
}

// Builds the upload from the agent's zssx 1 rows; the rows DealWithJDZSFKXX stores carry 2 and are
// not sent. With no rows the document still goes out, holding BTXX alone.
bool TComBuisin::BuildScyhzsQQ(QString& message)
{
    message.clear();
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child("DZSBB").append_child("KJYWRZS");
    pugi::xml_node btxx = root.append_child("BTXX");
    AttrList = QStringList { QStringLiteral("KJYWRBM=") + Run.Agent,
        QStringLiteral("KJYWRMC=") + gsCurrentEnterpriseName, QStringLiteral("SWDJZH=") + gsCurrentEnterpriseSwdjzh,
        QStringLiteral("FFYF=") + Run.AccountantYM, QStringLiteral("FKRQ="), QStringLiteral("WJLX=26"),
        QStringLiteral("FILEVERSION=1.02") };
    BuildXMLAttrNode(btxx);
    TADOQuery q;
    if (!ExecADOQuery(QStringLiteral("SELECT zsnr, zsyt, zsly FROM zsxxb WHERE kjywrbm = :agent AND zssx = 1"), q, true,
            agentOnly(Run.Agent))) {
        message = GetLastErrMsg(1004012);
        return false;
    }
    for (q.First(); !q.Eof(); q.Next()) {
        pugi::xml_node zs = root.append_child("ZS");
        zs.append_child("ZSYT").text().set(q.FieldByName(QStringLiteral("zsyt")).AsString().toUtf8().constData());
        // Only a row with zsly 1 sends its bytes. Any other row still gets its ZS element, with
        // the ZSYT and an empty ZSXX.
        const QByteArray b64 = q.FieldByName(QStringLiteral("zsly")).AsInteger() == 1
            ? Base64Encode(q.FieldByName(QStringLiteral("zsnr")).AsBytes())
            : QByteArray();
        zs.append_child("ZSXX").text().set(b64.constData());
    }
    return SaveRequestDocument(doc, message);
}

bool TComBuisin::DealWithScyhzsFKXX(QString& message)
{
    if (!TakeAnswer(message))
        return false;
    return true;
}

// Builds, posts, then handles the answer. The transaction opens only after the post, so none is
// held open while waiting on the network.
bool TComBuisin::UpLoadYhzs(QString& message)
{
    if (!BuildScyhzsQQ(message))
        return false;
    const int code = PostRequest();
    if (code != 0) {
        message = ErrorText(code);
        return false;
    }
    TDBTransaction tran;
    // Accepted is success: the upload no longer reports every answer as a failure.
    if (tran.Started() && DealWithScyhzsFKXX(message) && tran.Commit())
        return true;
    // Reached when the transaction did not start, the answer was refused or the commit failed.
    tran.Rollback();
    return false;
}
