// Replacing a database file by a finished copy beside it, and undoing what a replacement that
// ended half-way left behind.
#include "Dorneth.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QStringList kSideFiles{QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")};
const QString kSwapConnection = QStringLiteral("DornethSwapTarget");

QByteArray native(const QString& path) { return QFile::encodeName(path); }

bool syncPath(const QString& path, bool folder)
{
    const int fd = ::open(native(path).constData(), O_RDONLY | O_CLOEXEC | (folder ? O_DIRECTORY : 0));
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

bool sameFile(const QString& a, const QString& b)
{
    struct stat sa, sb;
    return ::stat(native(a).constData(), &sa) == 0 && ::stat(native(b).constData(), &sb) == 0
        && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool hasSideFile(const QString& file)
{
    for (const QString& s : kSideFiles)
        if (QFileInfo::exists(file + s))
            return true;
    return false;
}

QString sysError() { return QString::fromLocal8Bit(std::strerror(errno)); }

// A copy of `from` written to the disk under `to`, through a temporary name beside it.
bool copyDurably(const QString& from, const QString& part, const QString& to, QString& err)
{
    QFile::remove(part);
    QFile in(from), out(part);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFile::ReadOwner | QFile::WriteOwner)) {
        err = QStringLiteral("无法复制数据库文件%1").arg(from);
        return false;
    }
    QByteArray block;
    bool ok = true;
    while (ok && !(block = in.read(1 << 20)).isEmpty())
        ok = out.write(block) == block.size();
    ok = ok && in.error() == QFile::NoError && out.flush() && ::fsync(out.handle()) == 0;
    out.close();
    if (!ok || ::rename(native(part).constData(), native(to).constData()) != 0) {
        err = QStringLiteral("无法复制数据库文件%1：%2").arg(from, sysError());
        QFile::remove(part);
        return false;
    }
    return true;
}

bool isDatabaseFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) && f.read(16) == QByteArrayLiteral("SQLite format 3\0");
}

// The names an earlier version of the swap gave its temporary files beside the file: its copy of
// the source database and its compaction's copy.
QStringList earlierTemporaries(const QString& fileName)
{
    return {fileName + QStringLiteral(".hoxmere*"), fileName + QStringLiteral(".compact*")};
}

QString stagePattern(const QString& file) { return QFileInfo(DBStageFileName(file)).fileName() + QLatin1Char('*'); }

}  // namespace

QString DBStageFileName(const QString& file) { return file + QStringLiteral(".stage"); }

TDBSwapLock::TDBSwapLock(const QString& folder)
{
    fd_ = ::open(native(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // a folder that cannot be opened holds no swap to protect
    held_ = fd_ < 0 || ::flock(fd_, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK;
}

TDBSwapLock::~TDBSwapLock()
{
    if (fd_ >= 0)
        ::close(fd_);
}

bool DBCloseWhole(const QString& name, QString& err)
{
    const QString file = DBFileName(name);
    if (file.isEmpty()) {
        err = QStringLiteral("数据库连接%1没有打开").arg(name);
        return false;
    }
    QString e;
    const bool checkpointed = DBExecScript(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"), e, DBConnection(name));
    DBCloseDatabase(name);
    // the last connection to close removes the log files; one left means another is open
    if (!checkpointed || hasSideFile(file)) {
        err = checkpointed ? QStringLiteral("数据库文件%1正在被其他程序使用").arg(file) : e;
        return false;
    }
    return true;
}

TDBSwapResult DBSwapInStage(const QString& file, const QString& backup, QString& err)
{
    err.clear();
    const QString stage = DBStageFileName(file);
    const QString folder = QFileInfo(file).absolutePath();
    if (!QFileInfo(stage).isFile() || hasSideFile(stage) || !syncPath(stage, false)) {
        err = QStringLiteral("数据库文件%1不完整").arg(stage);
        return TDBSwapResult::NotSwapped;
    }
    const bool existed = QFileInfo::exists(file);
    if (existed) {
        if (backup.isEmpty() || QFileInfo::exists(backup)) {
            err = QStringLiteral("备份文件名%1无效").arg(backup);
            return TDBSwapResult::TargetInUse;
        }
        // the file is whole in itself before a second name is given to it
        if (!DBOpenDatabase(file, err, kSwapConnection) || !DBCloseWhole(kSwapConnection, err))
            return TDBSwapResult::TargetInUse;
        if (::link(native(file).constData(), native(backup).constData()) != 0
            && !copyDurably(file, stage + QStringLiteral(".bk"), backup, err))
            return TDBSwapResult::TargetInUse;
        syncPath(folder, true);
    }
    if (::rename(native(stage).constData(), native(file).constData()) != 0) {
        err = QStringLiteral("无法用%1替换%2：%3").arg(stage, file, sysError());
        if (existed && sameFile(file, backup))
            QFile::remove(backup);
        return TDBSwapResult::NotSwapped;
    }
    if (!syncPath(folder, true)) {
        // the rename stands; only its survival of a power failure is unsure
        err = QStringLiteral("无法将目录%1写入磁盘：%2").arg(folder, sysError());
    }
    return TDBSwapResult::Done;
}

bool DBHoldsNoDatabase(const QString& file)
{
    const QFileInfo fi(file);
    // a database whose pages are all still in its log is a database
    return !fi.exists() || (fi.isFile() && fi.size() == 0 && QFileInfo(file + QStringLiteral("-wal")).size() == 0);
}

QString DBStageBlocker(const QString& file)
{
    const QDir dir = QFileInfo(file).absoluteDir();
    QStringList taken;
    for (const QString& name : dir.entryList({stagePattern(file)}, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden))
        taken << dir.filePath(name);
    if (taken.isEmpty())
        return QString();
    return QStringLiteral("数据库目录中的%1不是本系统的文件，未删除；将它移走或改名之前，无法进行数据迁移。")
        .arg(taken.join(QStringLiteral("、")));
}

bool DBRecoverInterruptedSwap(const QString& file, QString& note, QString& err)
{
    note.clear();
    err.clear();
    const QFileInfo fi(file);
    const QString folder = fi.absolutePath();
    if (!QFileInfo(folder).isDir())
        return true;
    TDBSwapLock lock(folder);
    if (!lock.Held())
        return true;   // a swap is under way in another process
    const QDir dir(folder);
    const QStringList leftovers = dir.entryList(QStringList{stagePattern(file)} + earlierTemporaries(fi.fileName()),
                                                QDir::Files | QDir::Hidden | QDir::System);
    QStringList backups;
    for (const QFileInfo& b : dir.entryInfoList({QStringLiteral("*.bk"), QStringLiteral("*.BK")}, QDir::Files, QDir::Time))
        if (!backups.contains(b.absoluteFilePath()))
            backups << b.absoluteFilePath();

    QStringList notes;
    if (DBHoldsNoDatabase(file)) {
        // Moved aside and not replaced, or emptied: the newest backup that is a database goes
        // back. Never is a new database taken for the old one while its backup lies here.
        const bool missing = !fi.exists();
        QStringList unusable;
        for (const QString& b : std::as_const(backups)) {
            const QString name = QFileInfo(b).fileName();
            if (!isDatabaseFile(b)) {
                unusable << name;
                continue;
            }
            for (const QString& s : kSideFiles)
                QFile::remove(file + s);
            if (::rename(native(b).constData(), native(file).constData()) != 0) {
                err = QStringLiteral("无法用备份%1恢复数据库%2：%3").arg(b, file, sysError());
                return false;
            }
            syncPath(folder, true);
            notes << (missing ? QStringLiteral("上次数据升级未完成，已用备份文件%1恢复原数据库。").arg(name)
                              : QStringLiteral("数据库文件%1是空文件，已用备份文件%2恢复原数据库。").arg(file, name));
            unusable.clear();
            break;
        }
        if (!unusable.isEmpty())
            notes << (missing ? QStringLiteral("数据库文件%1不存在").arg(file) : QStringLiteral("数据库文件%1是空文件").arg(file))
                         + QStringLiteral("，备份文件%1不是有效的数据库，未用它恢复，已保留原处。").arg(unusable.join(QStringLiteral("、")));
    } else if (!leftovers.isEmpty()) {
        // a backup taken for a swap that never happened is the file itself under a second name
        for (const QString& b : std::as_const(backups))
            if (sameFile(b, file) && !QFile::remove(b)) {
                err = QStringLiteral("无法删除%1").arg(b);
                return false;
            }
    }
    for (const QString& l : leftovers)
        if (!QFile::remove(dir.filePath(l))) {
            err = QStringLiteral("无法删除上次数据升级留下的文件%1").arg(dir.filePath(l));
            return false;
        }
    if (!leftovers.isEmpty()) {
        syncPath(folder, true);
        if (notes.isEmpty())
            notes << QStringLiteral("上次数据升级未完成，已恢复原数据库。");
    }
    // what the swap's names are held by and is not ours stays where it is, and is named
    const QString blocker = DBStageBlocker(file);
    if (!blocker.isEmpty())
        notes << blocker;
    note = notes.join(QLatin1Char('\n'));
    return true;
}
