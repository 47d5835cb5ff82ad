/*
 * Gives the harnesses one scratch folder per process, created on first use, and a way to stop on a
 * broken check. The file functions build their paths from scratchDir(), and a folder or input file
 * that cannot be made ends the process through fail().
 */
#include "FuzzSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace wexofuzz {

namespace {

QTemporaryDir& scratch()
{
    static std::unique_ptr<QTemporaryDir> dir = [] {
        const QString base = QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
        return std::make_unique<QTemporaryDir>(base + QStringLiteral("/wexo-fuzz-XXXXXX"));
    }();
    return *dir;
}

}  // namespace

QString scratchDir()
{
    QTemporaryDir& d = scratch();
    if (!d.isValid()) fail("no scratch folder", __FILE__, __LINE__);
    return d.path() + QLatin1Char('/');
}

QString writeInput(const QString& name, const uint8_t* data, size_t size)
{
    const QString path = scratchDir() + name;
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        f.write(reinterpret_cast<const char*>(data), qint64(size)) != qint64(size))
        fail("cannot write the input file", __FILE__, __LINE__);
    return path;
}

void clearScratch()
{
    QDir d(scratchDir());
    for (const QFileInfo& fi : d.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
        // A link to a folder is removed as a link, so nothing outside the scratch folder is
        // emptied.
        if (fi.isDir() && !fi.isSymLink())
            QDir(fi.absoluteFilePath()).removeRecursively();
        else
            QFile::remove(fi.absoluteFilePath());
    }
}

void fail(const char* what, const char* file, int line)
{
    std::fprintf(stderr, "broken promise: %s (%s:%d)\n", what, file, line);
    // abort() skips static destructors, so the scratch folder stays behind after a failure.
    std::abort();
}

}  // namespace wexofuzz
