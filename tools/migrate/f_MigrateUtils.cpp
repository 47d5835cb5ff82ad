/*
 * Path and folder helpers, and on top of them the removal of an old installation that keeps its
 * database. The removal resolves and compares the folders, parks the database files elsewhere,
 * empties the tree, then puts the files back. Each copy is compared by digest, and deletion starts
 * only after the parked copies match. Paths are compared in canonical form with a closing slash,
 * which the prefix tests depend on.
 */
#include "f_MigrateUtils.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

QString AddTrailingBackslash(const QString& text)
{
    QString s = text.trimmed();
    if (!s.isEmpty() && !s.endsWith(QLatin1Char('/')))
        s += QLatin1Char('/');
    return s;
}

namespace {

bool removeContents(const QString& folder)
{
    QDir dir(folder);
    bool ok = true;
    const QFileInfoList entries = dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QFileInfo& fi : entries) {
        // A link to a folder is removed as a file below, so the deletion does not follow it out of
        // the tree.
        if (fi.isDir() && !fi.isSymLink()) {
            // read-only folders are still descended into
            QFile::setPermissions(fi.absoluteFilePath(), QFile::permissions(fi.absoluteFilePath()) | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOwner);
            // The call stands left of && so that one failure does not stop the remaining entries
            // from being deleted.
            ok = removeContents(fi.absoluteFilePath()) && ok;
            ok = dir.rmdir(fi.fileName()) && ok;
        } else {
            ok = QFile::remove(fi.absoluteFilePath()) && ok;
        }
    }
    return ok;
}

// Empty means the file could not be read. An empty file still has a digest of 32 bytes.
QByteArray fileDigest(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash h(QCryptographicHash::Sha256);
    if (!h.addData(&f))
        return {};
    return h.result();
}

bool copyVerified(const QString& from, const QString& to)
{
    // QFile::copy refuses to overwrite, so an existing target has to go first.
    QFile::remove(to);
    if (!QFile::copy(from, to))
        return false;
    const QByteArray a = fileDigest(from);
    return !a.isEmpty() && a == fileDigest(to);
}

QString canonicalFolder(const QString& path)
{
    const QString c = QFileInfo(path).canonicalFilePath();
    return c.isEmpty() ? QString() : AddTrailingBackslash(c);
}

}  // namespace

bool RemoveDirTree(const QString& folder)
{
    QFileInfo fi(folder);
    if (!fi.isDir())
        return false;
    QDir dir(folder);
    if (!dir.isReadable())
        return false;
    // Taken before the deletion, because afterwards a cleared folder would look the same as one
    // that was empty from the start.
    const bool wasEmpty = dir.isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    // Entries that resist deletion do not change the result here; DeleteFolder notices them when
    // its rmdir fails.
    removeContents(folder);
    if (wasEmpty)
        QDir().rmdir(folder);
    return true;
}

bool DeleteFolder(const QString& folder)
{
    if (folder.trimmed().isEmpty() || !RemoveDirTree(folder))
        return false;
    return !QFileInfo::exists(folder) || QDir().rmdir(folder);
}

bool ClearFolder(const QString& folder)
{
    DeleteFolder(folder);
    QDir().mkpath(folder);
    return true;
}

QString NextBackupFileName(const QString& folder)
{
    // Three digits are a minimum width: 10 gives 00A.bk and 4096 gives 1000.bk. The name is not
    // reserved, so a second call before the file is created returns the same one.
    for (int n = 0;; ++n) {
        const QString name = AddTrailingBackslash(folder)
            + QStringLiteral("%1.bk").arg(QString::number(n, 16).toUpper(), 3, QLatin1Char('0'));
        if (!QFileInfo::exists(name))
            return name;
    }
}

bool RemoveOldInstallation(const QString& oldFolder, const QString& oldDatabase,
                           const QString& newInstallFolder, QString& err)
{
    err.clear();
    const QString folder = canonicalFolder(oldFolder);
    const QFileInfo db(oldDatabase);
    // The database must lie directly in Data/ of the folder: for /opt/old/ that is /opt/old/Data/.
    // A folder that does not exist has an empty canonical path and is refused here.
    if (folder.isEmpty() || !db.isFile() || canonicalFolder(db.absolutePath()) != folder + QStringLiteral("Data/")) {
        err = QStringLiteral("该目录下没有原系统的安装。");
        return false;
    }
    const QString home = canonicalFolder(QDir::homePath());
    const QString fresh = canonicalFolder(newInstallFolder);
    // The closing slashes keep /opt/old/ from matching /opt/older/. The overlap test applies only
    // when the new folder exists.
    if (folder == QLatin1String("/") || folder == home
        || (!fresh.isEmpty() && (fresh.startsWith(folder) || folder.startsWith(fresh)))) {
        err = QStringLiteral("不能卸载该目录：%1").arg(folder);
        return false;
    }
    // The database (and the log the older client may have left beside it) is parked first.
    QStringList files{db.fileName()};
    if (QFileInfo::exists(db.absoluteFilePath() + QStringLiteral("-wal")))
        files << db.fileName() + QStringLiteral("-wal");
    QTemporaryDir park(QDir::tempPath() + QStringLiteral("/hoxmere-park-XXXXXX"));
    if (!park.isValid()) {
        err = QStringLiteral("无法建立临时目录，原系统未卸载。");
        return false;
    }
    // The parked copy must outlive this function if putting it back fails, so it is deleted by
    // hand on the other paths.
    park.setAutoRemove(false);
    const QString parked = AddTrailingBackslash(park.path());
    const QString data = folder + QStringLiteral("Data/");
    for (const QString& f : files)
        if (!copyVerified(data + f, parked + f)) {
            DeleteFolder(parked);
            err = QStringLiteral("暂存原系统数据失败，原系统未卸载。");
            return false;
        }
    ClearFolder(folder);
    QDir().mkpath(data);
    for (const QString& f : files)
        if (!copyVerified(parked + f, data + f)) {
            err = QStringLiteral("原系统数据未能放回，其副本保存在%1").arg(parked);
            return false;
        }
    DeleteFolder(parked);
    // Only Data should be left. The database is already back by now, so false here reports
    // remnants and not lost data.
    const bool leftOver = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).size() != 1;
    if (leftOver) {
        err = QStringLiteral("原系统的部分文件未能删除。");
        return false;
    }
    return true;
}
