#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace wexotest {

QString installSourceDir()
{
    return QStringLiteral(WEXO_SOURCE_DIR "/install/");
}

QString sharedFixturesDir()
{
    const QString env = qEnvironmentVariable("WEXO_SHARED_FIXTURES");
    const QString dir = env.isEmpty() ? QStringLiteral(WEXO_SOURCE_DIR "/../shared/fixtures") : env;
    return QDir::cleanPath(QDir(dir).absolutePath()) + QLatin1Char('/');
}

QString sharedFixture(const QString& relative)
{
    const QString full = sharedFixturesDir() + relative;
    return QFileInfo(full).isFile() ? full : QString();
}

QString workbookFixture(const QString& name)
{
    return QStringLiteral(WEXO_SOURCE_DIR "/testing/data/workbooks/") + name;
}

bool runByCi()
{
    return !qEnvironmentVariable("CI").isEmpty();
}

QString missingFixtureReason(const QString& what, const QString& relative)
{
    return QStringLiteral("%1的公开样例文件不在%2（%3）：它们不属于本项目，只在本项目的CI旁边；"
                          "见README“需要外部样例文件的测试”。")
        .arg(what, sharedFixturesDir(), relative);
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
