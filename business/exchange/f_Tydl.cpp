// Action 6030: the unified login, whose answer carries encrypted zip packages of agent data
// (01_), configuration documents (02_) and declaration feedback (03_).
#include "f_HttpInvoker.h"

#include "Morvid.h"
#include "Obrisk.h"
#include "Palvere.h"
#include "Pundle.h"
#include "Skarn.h"
#include "f_MD5Digest.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <pugixml.hpp>

namespace {
const QString kCrLf = QStringLiteral("\r\n");

// The whole path is searched in lower case, so the name matches in any letter case and in any
// subfolder of the package.
bool isHeadFile(const QString& path)
{
    return path.toLower().contains(QLatin1String("sb_head.xml"));
}

void addMessage(QString& message, const QString& part)
{
    if (part.isEmpty())
        return;
    message = message.isEmpty() ? part : message + kCrLf + part;
}
} // namespace

// Asks with the digests already stored here: one row for TY01, one for TY02 and one for each
// declaration number in `extra`, which holds one number per line. With no number the first two
// rows are still sent.
bool TComBuisin::BuildTYDLQQ(const QString& extra, QString& message)
{
    message.clear();
    QString ty01, ty02;
    GetPzbMD5(QStringLiteral("TY01"), ty01);
    GetPzbMD5(QStringLiteral("TY02"), ty02);
    QList<std::pair<QString, QString>> declarations;
    // The \r\n alternative stands first, so a Windows line end counts as one break. Blank lines
    // drop out and numbers are trimmed: "A1\r\n\r\n B2 " gives A1 and B2.
    for (const QString& line : extra.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")), Qt::SkipEmptyParts)) {
        const QString wysbh = line.trimmed();
        if (!wysbh.isEmpty())
            declarations.append({ wysbh, GetSBFKMD5(wysbh) });
    }
    pugi::xml_document doc;
    pugi::xml_node req = doc.append_child("DZSBB").append_child("QQDLXX");
    pugi::xml_node btxx = req.append_child("BTXX");
    AttrList = QStringList { QStringLiteral("KJYWRBM=") + Run.Agent,
        QStringLiteral("KJYWRMC=") + gsCurrentEnterpriseName, QStringLiteral("SWDJZH=") + gsCurrentEnterpriseSwdjzh,
        QStringLiteral("FFYF=") + Run.AccountantYM,
        QStringLiteral("QQRQ=") + QDate::currentDate().toString(QStringLiteral("yyyyMMdd")), QStringLiteral("WJLX=37"),
        QStringLiteral("FILEVERSION=1.02"), QStringLiteral("CLIENTVERSION=") + gsAppVersion };
    BuildXMLAttrNode(btxx);
    pugi::xml_node rows = req.append_child("ROWS");
    // pugixml copies the attribute values, so the temporary UTF-8 buffers need not outlive their
    // statement.
    auto row = [&](const QString& md5, const char* xxid, const QString& wysbh) {
        pugi::xml_node r = rows.append_child("ROW");
        r.append_attribute("MD5BM") = md5.toUtf8().constData();
        r.append_attribute("XXID") = xxid;
        r.append_attribute("WYSBH") = wysbh.toUtf8().constData();
    };
    row(ty01, "01", QString());
    row(ty02, "02", QString());
    for (const auto& [wysbh, md5] : std::as_const(declarations))
        row(md5, "03", wysbh);
    return SaveRequestDocument(doc, message);
}

// Only a failed build is framed here. For the later steps the texts go to PostAndStore, together
// with DealWithTYDLFKXX as the step that stores the answer, so its failure is returned as it
// stands.
bool TComBuisin::DownLoadTYDLXX(const QString& extra, QString& message)
{
    UseOwnFolder();
    giPCurrentPos = 0;
    gsPCurrentMsg = QStringLiteral("正在准备“系统统一登录请求”...");
    if (!BuildTYDLQQ(extra, message)) {
        giPCurrentPos = 100;
        gsPCurrentMsg = QStringLiteral("准备“系统统一登录请求”时出错！");
        message = EndMsg(QStringLiteral("准备“系统统一登录请求”时出错。") + kCrLf + message);
        return false;
    }
    giPCurrentPos = 50;
    gsPCurrentMsg = QStringLiteral("“系统统一登录请求”准备完毕。");
    if (!PostAndStore({QStringLiteral("“系统统一登录”操作出错："), QStringLiteral("正在处理“系统统一登录反馈”..."),
                       QStringLiteral("保存统一登录信息失败！"), QStringLiteral("处理“系统统一登录反馈”时出错！"),
                       QStringLiteral("“系统统一登录”操作出错：")},
                      [this](QString& m) { return DealWithTYDLFKXX(m); }, message))
        return false;
    // Reached only once PostAndStore has succeeded. Whatever GetXML_ZHCS reports goes to
    // `ignored`, so it cannot turn a finished login into a failure.
    NotifyMainAfterCommit();
    QString ignored;
    GetXML_ZHCS(Run, ignored);
    gsPCurrentMsg = QStringLiteral("“系统统一登录”操作完成！");
    message = EndMsg(QStringLiteral("“系统统一登录”操作完成。") + kCrLf + message);
    return true;
}

// Hands each file to the handler of its three-character prefix, in the order of ResponseFiles;
// other prefixes are skipped without a message. The first failing handler ends the loop, and
// `message` then also holds what the earlier files reported.
bool TComBuisin::DealWithTYDLFKXX(QString& message)
{
    message.clear();
    if (!TakeAnswer(message))
        return false;
    for (const QString& name : std::as_const(ResponseFiles)) {
        const QString prefix = name.left(3);
        QString own;
        bool ok = true;
        if (prefix == QLatin1String("01_"))
            ok = DoDealTYDLFKXXKjywrxx(TempPath + name, own);
        else if (prefix == QLatin1String("02_"))
            ok = DoDealTYDLFKXXPzbxx(TempPath + name, own);
        else if (prefix == QLatin1String("03_"))
            ok = DoDealTYDLFKXXSbfkxx(TempPath + name, own);
        else
            continue;
        addMessage(message, own);
        if (!ok)
            return false;
    }
    return true;
}

// Decrypts the package into a zip beside it, then unpacks that into a new folder. On false `files`
// is empty and `message` names the failed step. True with an empty list is possible, and the
// callers turn it into their own failure.
bool TComBuisin::parseTydlFkZipToList(const QString& partFile, QString& message, QStringList& files)
{
    files.clear();
    const QString dir = QFileInfo(partFile).absolutePath() + QLatin1Char('/');
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmsszzz"));
    const QString archive = dir + stamp + QStringLiteral("_kjywrxx.zip");
    if (!CommonDecryptFile(partFile, archive, SkarnFileKey(), 0)) {
        message = QStringLiteral("解密失败！");
        return false;
    }
    // A folder of its own for each package, even two within one millisecond.
    QString folder = dir + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmsszzz"));
    // A taken name is followed by the stamp with _1, _2 and so on until one is free. The closing
    // slash is added afterwards, as the suffix must become part of the folder's name.
    for (int i = 1; QFileInfo::exists(folder); ++i)
        folder = dir + stamp + QStringLiteral("_%1").arg(i);
    folder += QLatin1Char('/');
    QDir().mkpath(folder);
    // The unpacker refuses entry names that are absolute or climb out of the folder, and lists
    // every unpacked file whatever their number.
    if (!UnZipFileList(archive, folder, files)) {
        files.clear();
        message = QStringLiteral("解压缩失败！") + (PundleLastError().isEmpty() ? QString() : PundleLastError());
        return false;
    }
    return true;
}

// The digest kept under TY01 is what BuildTYDLQQ sends next time, so it is written last: stored
// earlier, it could stand for data that was never saved. A package of head files alone succeeds
// and leaves the old digest.
bool TComBuisin::DoDealTYDLFKXXKjywrxx(const QString& partFile, QString& message)
{
    // Taken over the part file as received, still encrypted, not over what is unpacked from it.
    const QString digest = MD5Print(MD5File(partFile));
    QStringList files;
    if (!parseTydlFkZipToList(partFile, message, files))
        return false;
    if (files.isEmpty()) {
        message = QStringLiteral("BIMS返回的扣缴义务人基础信息文件为空！");
        return false;
    }
    bool stored = false;
    for (const QString& f : std::as_const(files)) {
        if (isHeadFile(f))
            continue;
        if (!SaveKjywrxx(f, message))
            return false;
        stored = true;
    }
    if (stored && !SavePzbMD5(QStringLiteral("TY01"), digest)) {
        message = QStringLiteral("保存MD5摘要失败！");
        return false;
    }
    return true;
}

// Works in two passes because SaveGXLBFKXX needs the text of ywgzfk.xml with each file, and that
// list may come anywhere in the package. Without a readable list nothing is saved.
bool TComBuisin::DoDealTYDLFKXXPzbxx(const QString& partFile, QString& message)
{
    const QString digest = MD5Print(MD5File(partFile));
    QStringList files;
    if (!parseTydlFkZipToList(partFile, message, files))
        return false;
    if (files.isEmpty()) {
        message = QStringLiteral("BIMS返回的配置信息文件为空！");
        return false;
    }
    QString listText;
    bool haveList = false;
    for (const QString& f : std::as_const(files)) {
        if (f.toLower().contains(QLatin1String("ywgzfk.xml"))) {
            pugi::xml_document doc;
            if (!LoadXmlFile(f, listText, doc)) {
                message = GetLastErrMsg(1004077);
                return false;
            }
            haveList = true;
            break;
        }
    }
    if (!haveList) {
        message = GetLastErrMsg(1004059);
        return false;
    }
    bool passed = false;
    // Only head files are left out, so the list file itself goes through SaveGXLBFKXX as well.
    for (const QString& f : std::as_const(files)) {
        if (isHeadFile(f))
            continue;
        if (!SaveGXLBFKXX(f, listText, message))
            return false;
        passed = true;
    }
    if (passed && !SavePzbMD5(QStringLiteral("TY02"), digest)) {
        message = QStringLiteral("保存MD5摘要失败！");
        return false;
    }
    return true;
}

bool TComBuisin::DoDealTYDLFKXXSbfkxx(const QString& partFile, QString& message)
{
    const QString digest = MD5Print(MD5File(partFile));
    const QString bare = QFileInfo(partFile).fileName();
    // Drops six characters in front and four at the end: "03_xx_12345678.zip" has 18, so 8 are
    // taken from position 6, giving 12345678.
    const QString wysbh = bare.mid(6, bare.size() - 10);
    if (!IsSafeWysbh(wysbh)) {
        message = QStringLiteral("BIMS返回的申报反馈信息文件名【%1】不合法！").arg(bare);
        return false;
    }
    // Set only after the check above, since the number comes from a file name in the answer. The
    // digest below is stored under it, and it stays set after the return.
    WYSBH = wysbh;
    QStringList files;
    if (!parseTydlFkZipToList(partFile, message, files))
        return false;
    if (files.isEmpty()) {
        message = QStringLiteral("BIMS返回的申报反馈信息文件为空！");
        return false;
    }
    bool stored = false;
    for (const QString& f : std::as_const(files)) {
        if (isHeadFile(f))
            continue;
        if (!SaveHQFKXX(f, message))
            return false;
        stored = true;
    }
    if (stored && !SaveSBMD5(WYSBH, digest)) {
        message = QStringLiteral("保存MD5摘要失败！");
        return false;
    }
    return true;
}
