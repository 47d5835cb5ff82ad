#include "Pundle.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <zip.h>

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

thread_local QString tLastError;

bool fail(const QString& why)
{
    tLastError = why;
    return false;
}

// An entry name that stays inside the target folder: relative, no drive, no "..".
bool safeEntryName(const QString& raw)
{
    QString name = raw;
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')))
        return false;
    if (name.size() >= 2 && name.at(1) == QLatin1Char(':'))
        return false;
    if (name.contains(QChar(0)))
        return false;
    const QStringList parts = name.split(QLatin1Char('/'));
    for (const QString& p : parts) {
        if (p == QLatin1String(".."))
            return false;
    }
    return true;
}

QString entryName(zip_t* za, zip_uint64_t i)
{
    const char* raw = zip_get_name(za, i, ZIP_FL_ENC_GUESS);
    return raw ? QString::fromUtf8(raw) : QString();
}

struct ZipCloser {
    zip_t* za;
    ~ZipCloser()
    {
        if (za)
            zip_discard(za);
    }
};

} // namespace

QString PundleLastError()
{
    return tLastError;
}

bool ZipFileList(const QString& fileList, const QString& zipFile)
{
    QStringList files;
    for (const QString& line : fileList.split(QRegularExpression(QStringLiteral("[\r\n]+")))) {
        if (!line.trimmed().isEmpty())
            files << line.trimmed();
    }
    return ZipFileList(files, zipFile);
}

bool ZipFileList(const QStringList& files, const QString& zipFile)
{
    tLastError.clear();
    QSet<QString> seen;
    for (const QString& f : files) {
        QFileInfo fi(f);
        if (!fi.isFile() || !fi.isReadable())
            return fail(QStringLiteral("文件不存在或不能读取：%1").arg(f));
        const QString bare = fi.fileName().toLower();
        if (seen.contains(bare))
            return fail(QStringLiteral("压缩文件中有同名文件：%1").arg(fi.fileName()));
        seen.insert(bare);
    }
    QFile::remove(zipFile);
    int err = 0;
    zip_t* za = zip_open(QFile::encodeName(zipFile).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!za)
        return fail(QStringLiteral("不能创建压缩文件：%1").arg(zipFile));
    for (const QString& f : files) {
        QFileInfo fi(f);
        zip_source_t* src = zip_source_file(za, QFile::encodeName(fi.absoluteFilePath()).constData(), 0, -1);
        if (!src) {
            const QString why = QString::fromUtf8(zip_strerror(za));
            zip_discard(za);
            return fail(QStringLiteral("不能读取文件%1：%2").arg(f, why));
        }
        if (zip_file_add(za, fi.fileName().toUtf8().constData(), src, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8)
            < 0) {
            zip_source_free(src);
            const QString why = QString::fromUtf8(zip_strerror(za));
            zip_discard(za);
            return fail(QStringLiteral("不能压缩文件%1：%2").arg(f, why));
        }
    }
    if (zip_close(za) != 0) {
        const QString why = QString::fromUtf8(zip_strerror(za));
        zip_discard(za);
        QFile::remove(zipFile);
        return fail(QStringLiteral("不能写入压缩文件%1：%2").arg(zipFile, why));
    }
    return true;
}

namespace {

// Limits of one archive's unpacked contents: the total, and (above a few megabytes) the ratio
// to the archive's own size, which a compressed bomb exceeds by far.
constexpr qint64 kMaxUnpackedBytes = 256LL * 1024 * 1024;
constexpr qint64 kRatioFloorBytes = 8LL * 1024 * 1024;
constexpr qint64 kMaxRatio = 100;
constexpr zip_int64_t kMaxEntries = 65535;

struct Fd {
    int fd = -1;
    explicit Fd(int f = -1) : fd(f) { }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

QString sizeLimitMessage(const QString& zipFile)
{
    return QStringLiteral("压缩文件%1解压后的大小超过限制（%2 MB）或压缩比异常，可能已损坏，不能解压")
        .arg(zipFile)
        .arg(kMaxUnpackedBytes / (1024 * 1024));
}

// The folder `parts` below the folder open as `root` (whose path is `rootPath`), opened without
// following a link at any step. With `created`, missing folders are made and their paths added.
// -1 with the reason in `why` when a step is a link, not a folder, or cannot be made.
int openFolderBelow(int root, const QStringList& parts, const QString& rootPath, QStringList* created, QString& why)
{
    int cur = ::dup(root);
    QString path = rootPath;
    for (const QString& part : parts) {
        if (cur < 0)
            break;
        const QByteArray name = QFile::encodeName(part);
        path += QLatin1Char('/') + part;
        int next = ::openat(cur, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0 && errno == ENOENT && created) {
            if (::mkdirat(cur, name.constData(), 0777) == 0)
                created->append(path);
            next = ::openat(cur, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        }
        if (next < 0) {
            struct stat st {};
            if (::fstatat(cur, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
                why = QStringLiteral("目标目录中的%1是链接，不能解压到该位置").arg(path);
            else
                why = QStringLiteral("不能创建目录：%1").arg(path);
        }
        ::close(cur);
        cur = next;
    }
    if (cur < 0 && why.isEmpty())
        why = QStringLiteral("不能打开目录：%1").arg(path);
    return cur;
}

// One entry of the archive: its place below the target folder, split into folders and a name.
struct Entry {
    QStringList folders;
    QString name;    // empty for a folder entry
    QString target;  // full path of the unpacked file
};

// A file put in place, with what it replaced (kept in the staging folder until the end).
struct Placed {
    int index;
    bool replaced;
};

QByteArray stagedName(int i) { return QByteArray::number(i); }
QByteArray keptName(int i) { return "old-" + QByteArray::number(i); }

// Takes the moved files out again and puts back what they replaced.
void undoPlaced(int base, const QString& basePath, int stage, const QList<Entry>& entries,
                const QList<Placed>& placed)
{
    for (auto it = placed.crbegin(); it != placed.crend(); ++it) {
        const Entry& e = entries.at(it->index);
        QString why;
        Fd dir(openFolderBelow(base, e.folders, basePath, nullptr, why));
        if (dir.fd < 0)
            continue;
        const QByteArray leaf = QFile::encodeName(e.name);
        (void)::renameat(dir.fd, leaf.constData(), stage, stagedName(it->index).constData());
        if (it->replaced)
            (void)::renameat(stage, keptName(it->index).constData(), dir.fd, leaf.constData());
    }
}

}  // namespace

bool UnZipFileList(const QString& zipFile, const QString& folder, QStringList& extracted)
{
    tLastError.clear();
    extracted.clear();
    int err = 0;
    zip_t* za = zip_open(QFile::encodeName(zipFile).constData(), ZIP_RDONLY, &err);
    if (!za)
        return fail(QStringLiteral("不能打开压缩文件：%1").arg(zipFile));
    ZipCloser closer { za };
    const zip_int64_t n = zip_get_num_entries(za, 0);
    if (n < 0 || n > kMaxEntries)
        return fail(QStringLiteral("压缩文件中的文件太多，不能解压：%1").arg(zipFile));
    const QString basePath = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());

    // Check every name and the declared sizes first: a hostile archive writes nothing at all.
    QList<Entry> entries;
    qint64 declared = 0;
    for (zip_int64_t i = 0; i < n; ++i) {
        const QString raw = entryName(za, zip_uint64_t(i));
        if (!safeEntryName(raw))
            return fail(QStringLiteral("压缩文件中的文件名不安全：%1").arg(raw));
        QString name = raw;
        name.replace(QLatin1Char('\\'), QLatin1Char('/'));
        Entry e;
        for (const QString& part : name.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
            if (part != QLatin1String("."))
                e.folders << part;
        }
        if (!name.endsWith(QLatin1Char('/')) && !e.folders.isEmpty()) {
            e.name = e.folders.takeLast();
            e.target = basePath + QLatin1Char('/') + (e.folders + QStringList{e.name}).join(QLatin1Char('/'));
            zip_stat_t st;
            zip_stat_init(&st);
            if (zip_stat_index(za, zip_uint64_t(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE))
                return fail(QStringLiteral("不能读取压缩文件中的%1").arg(raw));
            if (st.size > zip_uint64_t(kMaxUnpackedBytes))
                return fail(sizeLimitMessage(zipFile));
            declared += qint64(st.size);
            if (declared > kMaxUnpackedBytes)
                return fail(sizeLimitMessage(zipFile));
        }
        entries << e;
    }
    const qint64 packed = qMax<qint64>(QFileInfo(zipFile).size(), 1);
    if (declared > kRatioFloorBytes && declared / packed > kMaxRatio)
        return fail(sizeLimitMessage(zipFile));

    // The target folder, made when missing (and removed again when the unpack fails).
    QStringList createdFolders;
    {
        QStringList missing;
        QString p = basePath;
        while (!QFileInfo::exists(p) && p != QDir::rootPath() && !p.isEmpty()) {
            missing.prepend(p);
            p = QFileInfo(p).absolutePath();
        }
        if (!missing.isEmpty() && !QDir().mkpath(basePath))
            return fail(QStringLiteral("不能创建目录：%1").arg(folder));
        createdFolders = missing;
    }
    std::unique_ptr<QTemporaryDir> staging;
    auto failClean = [&](const QString& why) {
        staging.reset();   // what was unpacked, and what the moved files had replaced
        for (auto it = createdFolders.crbegin(); it != createdFolders.crend(); ++it)
            (void)::rmdir(QFile::encodeName(*it).constData());
        extracted.clear();
        return fail(why);
    };
    Fd base(::open(QFile::encodeName(basePath).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (base.fd < 0)
        return failClean(QStringLiteral("不能打开目录：%1").arg(folder));

    // A fresh folder beside the target (inside it when its parent cannot be written): the entries
    // are unpacked there and moved in only when every one of them was read whole.
    const QFileInfo baseInfo(basePath);
    staging = std::make_unique<QTemporaryDir>(baseInfo.absolutePath() + QStringLiteral("/.") + baseInfo.fileName()
                                              + QStringLiteral(".unzip-XXXXXX"));
    if (!staging->isValid())
        staging = std::make_unique<QTemporaryDir>(basePath + QStringLiteral("/.unzip-XXXXXX"));
    if (!staging->isValid())
        return failClean(QStringLiteral("不能创建临时目录：%1").arg(folder));
    Fd stage(::open(QFile::encodeName(staging->path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (stage.fd < 0)
        return failClean(QStringLiteral("不能创建临时目录：%1").arg(folder));

    qint64 total = 0;
    static constexpr int kBuf = 65536;
    std::unique_ptr<char[]> buf(new char[kBuf]);
    for (int i = 0; i < entries.size(); ++i) {
        const Entry& e = entries.at(i);
        if (e.name.isEmpty())
            continue;
        const QString raw = entryName(za, zip_uint64_t(i));
        zip_stat_t st;
        zip_stat_init(&st);
        zip_stat_index(za, zip_uint64_t(i), 0, &st);
        zip_file_t* zf = zip_fopen_index(za, zip_uint64_t(i), 0);
        if (!zf)
            return failClean(QStringLiteral("不能读取压缩文件中的%1").arg(raw));
        Fd out(::openat(stage.fd, stagedName(i).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
        if (out.fd < 0) {
            zip_fclose(zf);
            return failClean(QStringLiteral("不能写入文件：%1").arg(e.target));
        }
        qint64 size = 0;
        zip_int64_t got = 0;
        bool ok = true, tooBig = false;
        while ((got = zip_fread(zf, buf.get(), kBuf)) > 0) {
            size += got;
            total += got;
            // An entry never gives more than it declared, nor the archive more than the limit.
            if (zip_uint64_t(size) > st.size || total > kMaxUnpackedBytes) {
                tooBig = true;
                break;
            }
            for (zip_int64_t done = 0; ok && done < got;) {
                const ssize_t w = ::write(out.fd, buf.get() + done, size_t(got - done));
                if (w < 0 && errno == EINTR)
                    continue;
                ok = w > 0;
                done += w > 0 ? w : 0;
            }
            if (!ok)
                break;
        }
        zip_fclose(zf);
        if (tooBig)
            return failClean(sizeLimitMessage(zipFile));
        if (!ok || got < 0 || ::close(std::exchange(out.fd, -1)) != 0)
            return failClean(QStringLiteral("解压文件%1失败").arg(raw));
    }

    // Move in. A link in the target is never followed: a link where a file lands is replaced, a
    // link where a folder is needed refuses the archive. A failure puts everything back.
    QList<Placed> placed;
    for (int i = 0; i < entries.size(); ++i) {
        const Entry& e = entries.at(i);
        QString why;
        Fd dir(openFolderBelow(base.fd, e.folders, basePath, &createdFolders, why));
        if (dir.fd < 0) {
            undoPlaced(base.fd, basePath, stage.fd, entries, placed);
            return failClean(why);
        }
        if (e.name.isEmpty())
            continue;
        const QByteArray leaf = QFile::encodeName(e.name);
        struct stat st {};
        bool replaced = false;
        bool ok = true;
        if (::fstatat(dir.fd, leaf.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
            ok = !S_ISDIR(st.st_mode)
                && ::renameat(dir.fd, leaf.constData(), stage.fd, keptName(i).constData()) == 0;
            replaced = ok;
        }
        if (ok && ::renameat(stage.fd, stagedName(i).constData(), dir.fd, leaf.constData()) != 0) {
            if (replaced)
                (void)::renameat(stage.fd, keptName(i).constData(), dir.fd, leaf.constData());
            ok = false;
        }
        if (!ok) {
            undoPlaced(base.fd, basePath, stage.fd, entries, placed);
            return failClean(QStringLiteral("不能写入文件：%1").arg(e.target));
        }
        placed << Placed{i, replaced};
    }
    for (const Entry& e : entries) {
        if (!e.name.isEmpty())
            extracted << e.target;
    }
    return true;
}

bool UnZipFileList(const QString& zipFile, const QString& folder, QString& extracted)
{
    QStringList list;
    const bool ok = UnZipFileList(zipFile, folder, list);
    extracted = list.join(QLatin1Char('\n'));
    return ok;
}

bool UnZipFile(const QString& zipFile, const QString& folder)
{
    QStringList list;
    return UnZipFileList(zipFile, folder, list);
}
