/*
 * Applies the common difference file and then the matching region folders to the parameter bag and
 * the working folder. ApplyRegionDifferences reads the last region and version from cookie.ini to
 * decide whether files are copied, picks and sorts the folders, and calls ParseDifferenceFile for
 * each. That one stores parameters through storeParameter and copies through copyDifferenceFile. A
 * failure is logged and carried up as false while the remaining entries and folders still run;
 * cookie.ini is updated only when nothing failed, so a failed run copies again at the next start.
 */
#include "f_SysDifference.h"

#include "Fendry.h"
#include "Kestrine.h"
#include "f_DataVO.h"
#include "f_SysUnit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QPair>

#include <algorithm>

#include <pugixml.hpp>

namespace {

const QString kDiffFile = QStringLiteral("SysDifference.xml");

void logError(const QString& text)
{
    Error(QStringLiteral("0"), text);
}

QString formatError(const QString& where)
{
    return QStringLiteral("解析系统差异化配置文件发生错误：目标位置%1!").arg(where);
}

QString slashes(QString p)
{
    return p.replace(QLatin1Char('\\'), QLatin1Char('/'));
}

QString prefixOf(const QString& folderName)
{
    // "1101-a" gives "1101", a name without a dash is its own prefix, and "-a" gives an empty one.
    const int dash = folderName.indexOf(QLatin1Char('-'));
    return dash < 0 ? folderName : folderName.left(dash);
}

QString workFolder()
{
    return IncludeTrailingBackslash(GetCurSubAppPath());
}

QString childText(const pugi::xml_node& node, const char* name)
{
    // A missing child reads as empty text. pugixml has already resolved the file's entities once,
    // so this second pass turns a doubly escaped "&amp;lt;" into "<".
    return XmlEntityDecode(QString::fromUtf8(node.child(name).child_value()));
}

// True when `path` (cleaned) is `folder` itself or lies below it.
bool inside(const QString& folder, const QString& path)
{
    const QString f = QDir::cleanPath(folder);
    const QString p = QDir::cleanPath(path);
    // The added slash keeps "/work2" from counting as below "/work". Both paths are cleaned first,
    // which also drops the trailing slash the folder helpers add.
    return p == f || p.startsWith(f + QLatin1Char('/'));
}

// A name inside the difference folder: relative, no step out of it.
bool safeName(const QString& name)
{
    // The colon test also catches a drive-relative name such as "C:x", which is not an absolute
    // path.
    if (name.isEmpty() || QDir::isAbsolutePath(name) || name.contains(QLatin1Char(':')))
        return false;
    // Cleaning resolves inner steps first: "a/../b" becomes "b" and passes, "a/../../b" becomes
    // "../b" and is refused.
    const QString clean = QDir::cleanPath(name);
    return clean != QLatin1String("..") && !clean.startsWith(QLatin1String("../"));
}

bool copyDifferenceFile(const QString& folderName, const TXml_Difference_file& rec)
{
    const QString work = workFolder();
    const QString root = DifferenceRoot();
    // The name may hold sub-folders, which are kept at the target: "a\b.dll" with TARGETDIR
    // "Modules" goes to Modules/a/b.dll below the working folder. An empty TARGETDIR means the
    // working folder itself.
    const QString name = slashes(rec.NAME);
    const QString targetDir = slashes(rec.TARGETDIR);
    QString targetFolder;
    if (targetDir.isEmpty())
        targetFolder = work;
    else if (targetDir.contains(QLatin1Char(':')) || QDir::isAbsolutePath(targetDir))
        targetFolder = targetDir;
    else
        targetFolder = work + targetDir;
    const QString source = folderName.isEmpty() ? root + name : IncludeTrailingBackslash(root + folderName) + name;
    const QString target = IncludeTrailingBackslash(targetFolder) + name;
    // Only into the working folder, only from the difference folder.
    if (!safeName(name) || !inside(work, target) || !inside(root, source)) {
        logError(QStringLiteral("差异化文件%1的目标位置不在系统目录内，已拒绝").arg(source));
        return false;
    }
    // TYPE "0" is a single file; any other value is taken as a folder.
    if (rec.TYPE == QLatin1String("0")) {
        if (!QFileInfo(source).isFile()) {
            logError(QStringLiteral("找不到差异化文件%1").arg(source));
            return false;
        }
        ForceDirectories(QFileInfo(target).absolutePath());
        // QFile::copy does not overwrite, so an existing target has to go first. If it cannot be
        // removed, the copy fails and is logged.
        if (QFileInfo::exists(target))
            QFile::remove(target);
        if (!QFile::copy(source, target)) {
            logError(QStringLiteral("拷贝差异化文件%1失败").arg(source));
            return false;
        }
        return true;
    }
    // The folder's contents go straight into targetFolder, without a sub-folder of its name:
    // "skin" with TARGETDIR "Res" puts skin/a.png at Res/a.png.
    if (!CopyFolderChecked(source, targetFolder, false)) {
        logError(QStringLiteral("拷贝差异化目录%1失败").arg(source));
        return false;
    }
    return true;
}

void storeParameter(TDataVO* bag, const TXml_Difference& p)
{
    // Numbers that do not parse are stored as 0, and an unknown type is stored as a string. Only
    // the string keeps the blanks around its value.
    const QString type = p.TYPE.toLower();
    if (type == QLatin1String("integer")) {
        bag->setIntParameter(p.NAME, p.VALUE.trimmed().toInt());
    } else if (type == QLatin1String("boolean")) {
        const QString v = p.VALUE.trimmed();
        bool isInt = false;
        const int n = v.toInt(&isInt);
        bool b = false;
        // "true" in any case or a non-zero integer is true; everything else, such as "yes" or an
        // empty value, is false.
        if (v.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            b = true;
        else if (isInt)
            b = n != 0;
        bag->setBoolParameter(p.NAME, b);
    } else if (type == QLatin1String("float")) {
        bag->setDoubleParameter(p.NAME, p.VALUE.trimmed().toDouble());
    } else {
        bag->setStringParameter(p.NAME, p.VALUE);
    }
}

}  // namespace

QString XmlEntityDecode(const QString& text)
{
    QString t = text;
    t.replace(QLatin1String("&lt;"), QLatin1String("<"));
    t.replace(QLatin1String("&gt;"), QLatin1String(">"));
    t.replace(QLatin1String("&quot;"), QLatin1String("\""));
    t.replace(QLatin1String("&apos;"), QLatin1String("'"));
    // "&amp;" comes last so that one call decodes one level: "&amp;lt;" ends as "&lt;", not as
    // "<".
    t.replace(QLatin1String("&amp;"), QLatin1String("&"));
    return t;
}

QString IncludeTrailingBackslash(const QString& path)
{
    QString p = slashes(path.trimmed());
    // An empty path stays empty; a slash added to it would turn it into the root folder.
    if (!p.isEmpty() && !p.endsWith(QLatin1Char('/')))
        p += QLatin1Char('/');
    return p;
}

bool DirectoryExists(const QString& path)
{
    return QFileInfo(path).isDir();
}

bool ForceDirectories(const QString& path)
{
    if (path.isEmpty())
        return false;
    return QDir().mkpath(path);
}

bool CopyFolder(const QString& source, const QString& target, bool failIfExists)
{
    // Merges the source's contents into the target: files there with other names stay. The first
    // failure stops the copy and leaves what was already copied in place.
    QDir src(source);
    if (!src.exists() || !src.isReadable())
        return false;
    if (!DirectoryExists(target) && !ForceDirectories(target))
        return false;
    const QString to = IncludeTrailingBackslash(target);
    for (const QFileInfo& e : src.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
        if (e.isSymLink())
            continue;   // never follow a link out of the difference folder
        if (e.isDir()) {
            ForceDirectories(to + e.fileName());
            if (!CopyFolder(e.filePath(), to + e.fileName(), false))
                return false;
            continue;
        }
        const QString dst = to + e.fileName();
        if (QFileInfo::exists(dst)) {
            if (failIfExists)
                return false;
            QFile::remove(dst);
        }
        if (!QFile::copy(e.filePath(), dst))
            return false;
    }
    return true;
}

bool CopyFolderChecked(const QString& source, const QString& target, bool failIfExists)
{
    // QDir takes an empty path as the current directory, whose contents would then be copied.
    if (source.isEmpty())
        return false;
    return CopyFolder(source, target, failIfExists);
}

QString DifferenceRoot()
{
    return workFolder() + QStringLiteral("AppComs/difference/");
}

bool ParseDifferenceFile(TDataVO* bag, bool copyFiles, const QString& folderName)
{
    const QString prefix = prefixOf(folderName);
    // A folder name with an empty prefix, such as "-a", is also answered with the common file.
    const bool common = folderName.isEmpty() || prefix.isEmpty();
    const QString file = common ? DifferenceRoot() + kDiffFile
                                : IncludeTrailingBackslash(DifferenceRoot() + folderName) + kDiffFile;
    if (!QFileInfo(file).isFile())
        return true;
    bool result = true;
    try {
        pugi::xml_document doc;
        if (!doc.load_file(QFile::encodeName(file).constData())) {
            logError(QStringLiteral("差异化配置文件有错误!"));
            return false;
        }
        const pugi::xml_node root = doc.document_element();
        const pugi::xml_attribute zcodeAttr = root.attribute("ZCODE");
        QString zcode;
        if (!zcodeAttr) {
            logError(formatError(QStringLiteral("ZCODE")));
            result = false;
        } else {
            zcode = XmlEntityDecode(QString::fromUtf8(zcodeAttr.value())).trimmed();
        }
        // A region file counts only when its ZCODE equals the folder's prefix: folder "1101-a"
        // needs "1101". Another code skips the file quietly and still succeeds, while a missing
        // ZCODE is a failure. The common file is applied whatever its code.
        if (common || zcode.compare(prefix, Qt::CaseInsensitive) == 0) {
            for (pugi::xml_node n : root.child("DIFF-PARAMETERS").children("DIFF-PARAMETER")) {
                TXml_Difference p{childText(n, "NAME").trimmed(), childText(n, "TYPE").trimmed(), childText(n, "VALUE")};
                // A bad entry fails the run but does not keep the later entries from being stored.
                if (p.NAME.isEmpty() || !bag) {
                    logError(formatError(QStringLiteral("DIFF-PARAMETER")));
                    result = false;
                    continue;
                }
                storeParameter(bag, p);
            }
            if (copyFiles) {
                for (pugi::xml_node n : root.child("DIFF-FILES").children("DIFF-FILE")) {
                    TXml_Difference_file f{childText(n, "NAME").trimmed(), childText(n, "TYPE").trimmed(),
                                           childText(n, "TARGETDIR").trimmed()};
                    if (!copyDifferenceFile(common ? QString() : folderName, f))
                        result = false;
                }
            }
        }
    } catch (...) {
        // What was stored or copied before the exception stays.
        logError(QStringLiteral("解析差异化配置文件发生未知错误!"));
        result = false;
    }
    return result;
}

int ApplyRegionDifferences(const QString& regionCode, int wholeCode, TDataVO* bag)
{
    if (!bag)
        bag = GetCurSubAppVo();
    const QString cookie = workFolder() + QStringLiteral("cookie.ini");
    QString lastVersion, lastRevenueCode;
    ReadIniValueStr(cookie, QStringLiteral("Difference"), QStringLiteral("lastVersion"), QString(), lastVersion);
    ReadIniValueStr(cookie, QStringLiteral("Difference"), QStringLiteral("lastRevenueCode"), QString(), lastRevenueCode);
    const QString version = GetCurSubAppInfo()->Version;
    // Copies are skipped only when both region and version are unchanged; parameters are stored on
    // every start.
    const bool copyFiles = !(regionCode == lastRevenueCode && version == lastVersion);

    // The common file goes first so that region folders can overwrite its parameters and files.
    bool ok = ParseDifferenceFile(bag, copyFiles, QString());

    // With wholeCode 0 the code "1110101" is matched as "110101".
    const QString code = wholeCode ? regionCode : regionCode.mid(1);
    QList<QPair<QString, QString>> folders;   // prefix, folder name
    for (const QFileInfo& e : QDir(DifferenceRoot()).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString prefix = prefixOf(e.fileName());
        if (!prefix.isEmpty() && code.startsWith(prefix))
            folders.append({prefix, e.fileName()});
    }
    // Shortest prefix first; folders of one prefix keep the listing's order.
    std::stable_sort(folders.begin(), folders.end(),
                     [](const auto& a, const auto& b) { return a.first.size() < b.first.size(); });
    for (const auto& f : folders)
        if (!ParseDifferenceFile(bag, copyFiles, f.second))
            ok = false;

    // Returning before cookie.ini is written keeps the old region and version there.
    if (!ok)
        return 1;
    // A settings file that is not there yet is made so that the next start skips the copies.
    if (!QFileInfo::exists(cookie)) {
        QFile f(cookie);
        if (f.open(QIODevice::WriteOnly))
            f.write("[Difference]\r\n");
    }
    WriteIniValueString(cookie, QStringLiteral("Difference"), QStringLiteral("lastVersion"), version);
    WriteIniValueString(cookie, QStringLiteral("Difference"), QStringLiteral("lastRevenueCode"), regionCode);
    return 0;
}
