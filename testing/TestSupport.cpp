#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace wexotest {

QString installSourceDir()
{
    return QStringLiteral(WEXO_SOURCE_DIR "/install/");
}

TempWorkDir::TempWorkDir() : dir_(QDir::tempPath() + QStringLiteral("/wexo-test-XXXXXX")) {}

QString TempWorkDir::path() const
{
    QString p = dir_.path();
    if (!p.endsWith('/'))
        p += '/';
    return p;
}

QString TempWorkDir::file(const QString& relative) const
{
    return path() + relative;
}

QString writeFile(const QString& folder, const QString& relative, const QByteArray& bytes)
{
    QString full = folder;
    if (!full.endsWith('/'))
        full += '/';
    full += relative;
    QDir().mkpath(QFileInfo(full).absolutePath());
    QFile f(full);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(bytes);
    return full;
}

}  // namespace wexotest
