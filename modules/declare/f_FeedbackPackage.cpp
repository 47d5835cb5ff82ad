/*
 * Brings feedback packages from disk into the local data and prepares the notices they carry for
 * delivery. Both package imports take one path: judge the file name, open a sealed package into a
 * private folder, unpack it, and pass the parts on. The single-month way checks and sorts the
 * parts here before storing them, while the multi-month way gives its list to
 * ImportMultiMonthFeedback. Texts for the user collect in `messages`, and the single-month import
 * reports progress through gsPCurrentMsg and giPCurrentPos. Notices take two steps: ImportNotices
 * unpacks them and fills a TNoticeHandOver, and ApplyNoticeHandOver must follow to deliver them
 * and advance the stored stamp.
 */
#include "f_FeedbackPackage.h"

#include "Kestrine.h"
#include "KestrineHost.h"
#include "ModuleGlue.h"
#include "Obrisk.h"
#include "Palvere.h"
#include "Pundle.h"
#include "declare/UnitSelfDef.h"
#include "f_BusinFunc.h"
#include "f_HttpInvoker.h"
#include "f_PackFiles.h"
#include "f_Zcxz.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <pugixml.hpp>

#include <dlfcn.h>

namespace {

const QString kHead = QStringLiteral("SB_HEAD.xml");

QString bareName(const QString& path)
{
    return QFileInfo(path).fileName();
}

// A folder of the import's own under Temp/, removed when the import ends.
struct TImportFolder {
    QString path;
    TImportFolder()
    {
        // The UUID keeps two imports from unpacking into, or deleting, one another's folder. The
        // trailing slash is needed because callers append names directly to `path`.
        path = gsAppPath + QStringLiteral("Temp/tmpZip_") + QUuid::createUuid().toString(QUuid::Id128) +
               QLatin1Char('/');
        QDir(path).removeRecursively();
        QDir().mkpath(path);
    }
    ~TImportFolder() { QDir(path).removeRecursively(); }
};

// Decodes the bytes to UTF-8 first and tells pugixml so, which keeps the parser from choosing an
// encoding itself. An unreadable file and malformed XML both give false, and callers treat them
// alike.
bool loadXml(const QString& file, pugi::xml_document& doc)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return false;
    const QByteArray text = DecodeTextBytes(f.readAll()).toUtf8();
    return bool(doc.load_buffer(text.constData(), size_t(text.size()), pugi::parse_default, pugi::encoding_utf8));
}

// The first child of the root that names a feedback part ("" for none).
QString partKind(const pugi::xml_document& doc)
{
    for (pugi::xml_node c = doc.document_element().first_child(); c; c = c.next_sibling()) {
        const QString n = QString::fromUtf8(c.name());
        if (n == QLatin1String("SBFK") || n == QLatin1String("KKFK") || n == QLatin1String("WJRYXX")) return n;
    }
    return QString();
}

bool isHead(const QString& file)
{
    // Case matters here, unlike in the test for TZGGXX.zip: "sb_head.xml" is not taken for the
    // head and has to pass as a feedback part.
    return bareName(file).trimmed() == kHead;
}

// Unpacks `zip` into `folder`; the top-level files of the package (sub-folders are no parts).
bool unpackParts(const QString& zip, const QString& folder, QStringList& files, QStringList& messages)
{
    QStringList extracted;
    if (!UnZipFileList(zip, folder, extracted)) {
        messages << GetLastErrMsg(6405002);
        return false;
    }
    // An entry unpacked to parts/sub/a.xml is dropped while parts/a.xml stays. The list can
    // therefore be empty although the result is true, so both callers test for that themselves.
    const QDir top(folder);
    for (const QString& f : std::as_const(extracted))
        if (QFileInfo(f).absolutePath() == top.absolutePath()) files << f;
    return true;
}

// The package to read: a sealed one is opened into the import's folder.
bool openPackage(const QString& file, bool sealed, const QString& folder, QString& zip, QStringList& messages)
{
    zip = file;
    if (!sealed) return true;
    // The decrypted copy lies in the import's folder itself and the parts go into its parts/
    // sub-folder, so the copy is not mistaken for a part and disappears with the folder.
    zip = folder + QStringLiteral("tmp_") + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmsszzz")) +
          QLatin1Char('_') + bareName(file);
    if (!OpenFileKeyPackage(file, zip)) {
        QFile::remove(zip);
        messages << QStringLiteral("解密申报反馈文件失败！");
        return false;
    }
    return true;
}

// Works in two passes. The first checks the parts and imports notices, and refuses the package at
// the first bad part before any feedback is stored. The second stores the feedback; there a
// failing part turns the result false but the later parts are still tried, so false can go
// together with feedback already stored.
bool processFeedbackParts(const TRunState& run, QStringList files, QStringList& messages, QString& month, TNoticeHandOver* notices)
{
    for (const QString& f : std::as_const(files)) {
        if (isHead(f)) continue;
        // Must come before the XML check, which a zip would fail and so refuse the whole package.
        if (bareName(f).compare(QStringLiteral("TZGGXX.zip"), Qt::CaseInsensitive) == 0) {
            // Stands in when the caller passes no receiver: the notices found are dropped with it,
            // but a notices package that cannot be unpacked still ends the import.
            TNoticeHandOver local;
            QString error;
            if (!ImportNotices(f, error, notices ? *notices : local, messages)) {
                messages << error;
                return false;
            }
            continue;
        }
        pugi::xml_document doc;
        if (!loadXml(f, doc) || QString::fromUtf8(doc.document_element().name()) != QLatin1String("DZSBB")) {
            messages << QStringLiteral("存在不正确的反馈文件!");
            return false;
        }
    }
    // Sorting also drops the head, the notices package and parts of no known kind. A lone file
    // skips it, so the two empty cases end differently: SB_HEAD.xml with TZGGXX.zip becomes an
    // empty list and gives 6314074, while SB_HEAD.xml alone stays in the list and gives 6405005
    // after the second pass.
    if (files.size() > 1) OrderFeedbackFiles(files);
    if (files.isEmpty()) {
        messages << GetLastErrMsg(6314074);
        return false;
    }
    bool result = true, anyFeedback = false;
    for (const QString& f : std::as_const(files)) {
        if (isHead(f)) continue;
        pugi::xml_document doc;
        if (!loadXml(f, doc)) continue;
        for (pugi::xml_node c = doc.document_element().first_child(); c; c = c.next_sibling()) {
            const QString n = QString::fromUtf8(c.name());
            // Each branch ends in a break that leaves the child loop, so a part is stored once, by
            // its first known child. That is the same rule partKind sorts by, and the two must
            // stay in step.
            if (n == QLatin1String("SBFK")) {
                anyFeedback = true;
                if (SaveSBFKFeedback(run, c, f, messages, month)) messages << GetLastErrMsg(6405001);
                else result = false;
                break;
            }
            if (n == QLatin1String("KKFK")) {
                anyFeedback = true;
                if (SaveDeductFeedback(run, c, f, messages, month)) messages << GetLastErrMsg(6405015);
                else result = false;
                break;
            }
            // Personnel changes do not set anyFeedback: a package with nothing else runs this
            // import and still ends with 6405005 and false.
            if (n == QLatin1String("WJRYXX")) {
                QString text;
                if (!ImportWJNSR(run, f, text)) {
                    messages << text;
                    result = false;
                }
                break;
            }
        }
    }
    if (!anyFeedback) {
        messages << GetLastErrMsg(6405005);
        result = false;
    }
    return result;
}

}  // namespace

bool CheckFeedbackFileName(const QString& file)
{
    QString name = bareName(file);
    // Cuts at the first dot, so "a_b_c_d.zip.bak" is judged as "a_b_c_d".
    name = name.left(name.indexOf(QLatin1Char('.')) < 0 ? name.size() : name.indexOf(QLatin1Char('.')));
    const QStringList parts = name.split(QLatin1Char('_'));
    const QString agent = parts.value(1);
    const QString wysbh = parts.value(1) + QLatin1Char('_') + parts.value(2);
    const QString fourth = parts.value(3);
    bool okType = false, okCount = false;
    int type = -1, count = -1;
    // Type and count are counted from the right end of the fourth field. In "10200047" the type is
    // 1 and the count is 02, that is 2; the last five characters are not looked at here. A field
    // shorter than eight characters, or a name with fewer than four fields, leaves both flags
    // false and is refused below.
    if (fourth.size() >= 8) {
        type = fourth.mid(fourth.size() - 8, 1).toInt(&okType);
        count = fourth.mid(fourth.size() - 7, 2).toInt(&okCount);
    }
    if (!okType || !okCount) return false;
    return BatchTypeAndCountMatch(agent, wysbh, type, count);
}

void OrderFeedbackFiles(QStringList& files)
{
    // Within a group the files keep the order they came in. A file that cannot be parsed lands in
    // no group and so drops out.
    QStringList groups[3];
    for (const QString& f : std::as_const(files)) {
        if (!bareName(f).endsWith(QStringLiteral(".xml"), Qt::CaseInsensitive) || isHead(f)) continue;
        pugi::xml_document doc;
        if (!loadXml(f, doc)) continue;
        const QString kind = partKind(doc);
        if (kind == QLatin1String("SBFK")) groups[0] << f;
        else if (kind == QLatin1String("KKFK")) groups[1] << f;
        else if (kind == QLatin1String("WJRYXX")) groups[2] << f;
    }
    files = groups[0] + groups[1] + groups[2];
}

bool ImportFeedbackPackage(const TRunState& run, const QString& file, QStringList& messages, QString& month, TNoticeHandOver* notices)
{
    QString code;
    // A name that IsCrypt4 does not recognise skips the name checks and is read as a plain zip. A
    // recognised one must pass both checks below before anything is unpacked.
    const bool named = IsCrypt4(file, code, 1);
    bool sealed = false;
    if (named) {
        gsPCurrentMsg = QStringLiteral("正在解密申报反馈文件...");
        giPCurrentPos = 30;
        if (!VerifyEncryptedFileName4(file, 1) || !CheckFeedbackFileName(file)) {
            messages << GetLastErrMsg(1004079);
            return false;
        }
        // A recognised name with any other code has been verified by now but is read without being
        // opened first.
        sealed = code == QLatin1String("0004") || code == QLatin1String("0001") || code == QLatin1String("0002") ||
                 code == QLatin1String("0003");
    }
    // Must live until the parts are processed, because `files` holds paths inside it. Each return
    // below removes the folder.
    TImportFolder folder;
    QString zip;
    if (!openPackage(file, sealed, folder.path, zip, messages)) return false;
    gsPCurrentMsg = QStringLiteral("正在解压缩申报反馈文件...");
    giPCurrentPos = 60;
    QStringList files;
    if (!unpackParts(zip, folder.path + QStringLiteral("parts/"), files, messages)) return false;
    if (files.isEmpty()) {
        messages << GetLastErrMsg(6405016);
        return false;
    }
    gsPCurrentMsg = QStringLiteral("正在处理申报反馈文件...");
    giPCurrentPos = 90;
    return processFeedbackParts(run, files, messages, month, notices);
}

// Follows the same path as ImportFeedbackPackage, but the seal is a number from IsCrypt, where 1
// to 4 mean sealed, and no type or count is compared with a stored batch. The parts are neither
// checked nor sorted here.
bool ImportMultiMonthPackage(const QString& agent, const QString& file, QStringList& messages)
{
    int type = 0;
    bool sealed = false;
    if (IsCrypt(file, type, 1)) {
        if (!VerifyEncryptedFileName(file, 1)) {
            messages << GetLastErrMsg(1004079);
            return false;
        }
        sealed = type >= 1 && type <= 4;
    }
    TImportFolder folder;
    QString zip;
    if (!openPackage(file, sealed, folder.path, zip, messages)) return false;
    QStringList files;
    if (!unpackParts(zip, folder.path + QStringLiteral("parts/"), files, messages)) return false;
    if (files.isEmpty()) {
        messages << GetLastErrMsg(6405016);
        return false;
    }
    return ImportMultiMonthFeedback(agent, files, messages);
}

// ---------------------------------------------------------------------------------------------
// Notices

namespace {

QString withSlash(const QString& p)
{
    return p.endsWith(QLatin1Char('/')) ? p : p + QLatin1Char('/');
}

QString cookieFile()
{
    return withSlash(GetCurSubAppPath()) + QStringLiteral("NovielCookie.ini");
}

// The sub-application folder relative to the host folder, then "Noviel/" and the company id.
QString noticeFolder(const QString& companyId)
{
    // With host folder /opt/app/, sub-application folder /opt/app/sub/ and company 7 the result is
    // "sub/Noviel/7". A sub-application outside the host folder keeps its full path.
    const QString host = withSlash(GetAppPath());
    QString sub = withSlash(GetCurSubAppPath());
    if (sub.startsWith(host)) sub = sub.mid(host.size());
    return sub + QStringLiteral("Noviel/") + companyId;
}

// Looks at one level, hidden files included, in name order. The break keeps a file that fits two
// suffixes from being listed twice.
QStringList filesOf(const QString& folder, const QStringList& suffixes)
{
    QStringList out;
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QFileInfo& e : entries)
        for (const QString& s : suffixes)
            if (e.fileName().endsWith(s, Qt::CaseInsensitive)) {
                out << e.absoluteFilePath();
                break;
            }
    return out;
}

QString findListed(const QStringList& list, const QString& name)
{
    // Matches by bare name whatever the folder, so the content of a notice may come from another
    // fresh package than the index that names it.
    for (const QString& f : list)
        if (bareName(f).trimmed().compare(name.trimmed(), Qt::CaseInsensitive) == 0 && QFileInfo::exists(f)) return f;
    return QString();
}

}  // namespace

QString NovielModuleFile()
{
    // The host folder is asked first, so its module wins over one on the module path.
    QStringList dirs = {withSlash(GetAppPath()) + QStringLiteral("Modules")};
    for (const QString& d : KestrineHost::ModuleSearchPath()) dirs << d + QStringLiteral("/Modules");
    for (const QString& d : std::as_const(dirs)) {
        const QString f = QDir(d).filePath(QStringLiteral("libnoviel.so"));
        if (QFileInfo(f).isFile()) return f;
    }
    return QString();
}

bool ImportNotices(const QString& packagePath, QString& error, TNoticeHandOver& handOver, QStringList& log)
{
    error.clear();
    if (NovielModuleFile().isEmpty()) return true;  // no notice module: notices are skipped
    TDataVO* company = GetCompanyInfoVO();
    const QString qyid = company ? company->getStringParameter(QStringLiteral("QYID"), QString()) : QString();
    const QString qysbh = company ? company->getStringParameter(QStringLiteral("QYSBH"), QString()) : QString();
    const QString subApp = GetCurSubAppInfo()->Code;
    QString last;
    // The stamp ApplyNoticeHandOver stored last. On a first run it is empty, and any non-empty
    // stamp then counts as new.
    ReadIniValueStr(cookieFile(), QStringLiteral("Noviel"), QStringLiteral("MedLastTime"), QString(), last);
    QString newest = last;
    const QString work = withSlash(GetCurSubAppPath()) + QStringLiteral("Noviel/NoticeTemp/");
    QDir(work).removeRecursively();
    QDir().mkpath(work);
    // Removes the work folder on each return below. Its name is fixed, unlike the import folder's,
    // so notice imports must run one at a time.
    struct Cleanup {
        QString dir;
        ~Cleanup() { QDir(dir).removeRecursively(); }
    } cleanup{work};

    if (!UnZipFile(packagePath, work)) {
        error = QStringLiteral("解析公告文件时解压缩失败！");
        return false;
    }
    QStringList fresh;
    for (const QString& p : filesOf(work, {QStringLiteral(".zip")})) {
        // The stamp is the fourth field of the name and is compared as text, which sorts rightly
        // for digits of equal length. Packages are tested against `last`, not `newest`: with "02"
        // stored, stamps "05" and "03" are both fresh whatever their order, and newest becomes
        // "05".
        const QString stamp = bareName(p).trimmed().section(QLatin1Char('_'), 3, 3);
        if (stamp > newest) newest = stamp;
        if (stamp > last) fresh << p;
    }
    // Set even when nothing is delivered. Handed stays false on the early returns, though, so
    // ApplyNoticeHandOver then leaves the stored stamp alone.
    handOver.NewestTime = newest;
    if (fresh.isEmpty()) return true;
    // The company id becomes a folder name below. A bad one gives up the notices but returns true,
    // so the feedback in the same package is still imported.
    if (!qyid.isEmpty() && !IsSafeBareFileName(qyid)) {
        log << QStringLiteral("公告的企业标识不合法，公告已跳过。");
        return true;
    }
    QStringList unpacked;
    for (const QString& p : std::as_const(fresh)) {
        // Dropping four characters is right in any case, because filesOf chose these names by
        // their ".zip" ending.
        const QString dir = work + bareName(p).chopped(4) + QLatin1Char('/');
        QDir(dir).removeRecursively();
        QDir().mkpath(dir);
        if (UnZipFile(p, dir)) unpacked << filesOf(dir, {QStringLiteral(".xml"), QStringLiteral(".zip")});
    }
    const QString folder = noticeFolder(qyid);
    TNovielNoticeList notices;
    for (const QString& m : std::as_const(unpacked)) {
        if (bareName(m).trimmed().compare(QStringLiteral("Message.xml"), Qt::CaseInsensitive) != 0) continue;
        pugi::xml_document doc;
        if (!loadXml(m, doc)) {
            log << QStringLiteral("公告索引文件不正确，已跳过。");
            continue;
        }
        for (pugi::xml_node row = doc.document_element().first_child(); row; row = row.next_sibling()) {
            if (QString::fromUtf8(row.name()).compare(QStringLiteral("row"), Qt::CaseInsensitive) != 0) continue;
            const auto a = [&](const char* n) { return QString::fromUtf8(row.attribute(n).value()); };
            TNovielNotice n;
            n.id = a("id");
            n.QYID = qyid;
            n.QYSBH = qysbh;
            n.SubApp = subApp;
            n.subject = a("subject");
            // The time is tried as ISO text, then as eight digits, which gives midnight of that
            // day, and falls back to the current time, so a notice is not lost over its date.
            n.gbsj = QDateTime::fromString(a("gbsj"), Qt::ISODate);
            if (!n.gbsj.isValid()) n.gbsj = QDateTime(QDate::fromString(a("gbsj"), QStringLiteral("yyyyMMdd")), QTime());
            if (!n.gbsj.isValid()) n.gbsj = QDateTime::currentDateTime();
            n.xxdldm = a("xxdldm");
            n.xxxlmc = a("xxxlmc");
            const QString file = a("filename");
            // Both name paths: only bare names are taken.
            if (!IsSafeBareFileName(n.id) || !IsSafeBareFileName(file)) {
                log << QStringLiteral("公告“%1”的标识或文件名不合法，已跳过。").arg(n.subject);
                continue;
            }
            n.filename = folder + QLatin1Char('/') + n.id + QLatin1Char('/') + file;
            const QString content = findListed(unpacked, n.id + QStringLiteral(".zip"));
            if (content.isEmpty()) {
                log << QStringLiteral("公告“%1”没有内容，已跳过。").arg(n.subject);
                continue;
            }
            const QString target = withSlash(GetAppPath()) + folder + QLatin1Char('/') + n.id + QLatin1Char('/');
            // Clears an earlier copy of the same notice, so that old files do not mix with the new
            // content.
            QDir(target).removeRecursively();
            QDir().mkpath(target);
            // Unpacking alone is not enough: the file the index names must really be there, or the
            // notice would point to nothing.
            if (!UnZipFile(content, target) || !QFileInfo::exists(withSlash(GetAppPath()) + n.filename)) {
                log << QStringLiteral("公告“%1”没有内容，已跳过。").arg(n.subject);
                continue;
            }
            notices << n;
        }
    }
    if (notices.isEmpty()) return true;
    handOver.Notices = notices;
    handOver.Handed = true;
    return true;
}

void ApplyNoticeHandOver(const TNoticeHandOver& handOver)
{
    if (!handOver.Handed) return;
    const QString file = NovielModuleFile();
    if (file.isEmpty()) return;
    void* lib = dlopen(QFile::encodeName(file).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!lib) return;
    const auto entry = reinterpret_cast<TCallBackToWriteNoviel>(dlsym(lib, kNovielEntry));
    // Without the entry neither the notices nor the stamp are written, so the same packages still
    // count as new at the next import.
    if (entry) {
        entry(&handOver.Notices);
        SendMainFrameCopyData(1318, QStringLiteral("callback"));
        QFile cookie(cookieFile());
        if (!cookie.exists() && cookie.open(QIODevice::WriteOnly)) cookie.close();
        if (!handOver.NewestTime.isEmpty())
            WriteIniValueString(cookieFile(), QStringLiteral("Noviel"), QStringLiteral("MedLastTime"), handOver.NewestTime);
        // Keeps the first eight characters of the stamp: "1234567890" is stored as "12345678".
        WriteIniValueString(cookieFile(), QStringLiteral("Noviel"), QStringLiteral("lastTime"), handOver.NewestTime.left(8));
    }
    dlclose(lib);
}
