#include "Pundle.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <zip.h>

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
    // Check every name first: a hostile archive writes nothing at all.
    for (zip_int64_t i = 0; i < n; ++i) {
        const QString name = entryName(za, zip_uint64_t(i));
        if (!safeEntryName(name))
            return fail(QStringLiteral("压缩文件中的文件名不安全：%1").arg(name));
    }
    QDir root(folder);
    if (!root.exists() && !QDir().mkpath(folder))
        return fail(QStringLiteral("不能创建目录：%1").arg(folder));
    const QString base = QFileInfo(folder).absoluteFilePath();
    QStringList written;
    auto undo = [&](const QString& why) {
        for (const QString& w : written)
            QFile::remove(w);
        extracted.clear();
        return fail(why);
    };
    for (zip_int64_t i = 0; i < n; ++i) {
        QString name = entryName(za, zip_uint64_t(i));
        name.replace(QLatin1Char('\\'), QLatin1Char('/'));
        const QString target = QDir::cleanPath(base + QLatin1Char('/') + name);
        if (!target.startsWith(base + QLatin1Char('/')))
            return undo(QStringLiteral("压缩文件中的文件名不安全：%1").arg(name));
        if (name.endsWith(QLatin1Char('/'))) {
            QDir().mkpath(target);
            continue;
        }
        QDir().mkpath(QFileInfo(target).absolutePath());
        zip_file_t* zf = zip_fopen_index(za, zip_uint64_t(i), 0);
        if (!zf)
            return undo(QStringLiteral("不能读取压缩文件中的%1").arg(name));
        QFile out(target);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            zip_fclose(zf);
            return undo(QStringLiteral("不能写入文件：%1").arg(target));
        }
        written << target;
        char buf[65536];
        zip_int64_t got = 0;
        bool ok = true;
        while ((got = zip_fread(zf, buf, sizeof buf)) > 0) {
            if (out.write(buf, got) != got) {
                ok = false;
                break;
            }
        }
        if (got < 0)
            ok = false;
        zip_fclose(zf);
        out.close();
        if (!ok || out.error() != QFileDevice::NoError)
            return undo(QStringLiteral("解压文件%1失败").arg(name));
        extracted << target;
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
