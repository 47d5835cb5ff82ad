/*
 * Builds the paths, files and failure texts that tests share. Source-tree paths start from the
 * compile-time WEXO_SOURCE_DIR, while the folder of shared samples can be moved by an environment
 * variable that is read anew on each call. For stored rows, differingRows pairs the two lists by
 * place and differingColumns explains one unequal pair.
 */
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace wexotest {

QString installSourceDir()
{
    return QStringLiteral(WEXO_SOURCE_DIR "/install/");
}

QString sharedFixturesDir()
{
    // An empty variable counts as unset. cleanPath drops a trailing slash, so one is put back for
    // callers that append a relative path.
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

namespace {

QString differingColumns(const QString& row, const QString& twin)
{
    const QStringList theirs = twin.split(QLatin1Char('\t'));
    QStringList differing;
    // A cell counts as equal wherever it stands in the twin's row. "A=1" against "A=2" gives "A=1
    // (twin: 2)"; the '=' in the prefix keeps column A from matching AB.
    for (const QString& cell : row.split(QLatin1Char('\t'))) {
        if (theirs.contains(cell)) continue;
        const QString column = cell.section(QLatin1Char('='), 0, 0) + QLatin1Char('=');
        QString other;
        for (const QString& t : theirs)
            if (t.startsWith(column)) other = t.mid(column.size());
        differing << cell + QStringLiteral(" (twin: ") + other + QLatin1Char(')');
    }
    return differing.join(QStringLiteral("; "));
}

}  // namespace

QString differingRows(const QStringList& rows, const QStringList& twin)
{
    // Rows are compared by place, so lists of unequal length are reported by their sizes alone.
    if (rows.size() != twin.size())
        return QStringLiteral("%1 rows stored, the twin %2").arg(rows.size()).arg(twin.size());
    QStringList differing;
    for (int i = 0; i < rows.size(); ++i)
        if (rows[i] != twin[i]) differing << QStringLiteral("row %1: ").arg(i + 1) + differingColumns(rows[i], twin[i]);
    if (differing.isEmpty()) return QString();
    return QStringLiteral("%1 of %2 rows differ; ").arg(differing.size()).arg(rows.size()) +
           differing.mid(0, 3).join(QStringLiteral("; "));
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
    // The parents must exist before the open, which creates only the file itself.
    QDir().mkpath(QFileInfo(full).absolutePath());
    QFile f(full);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(bytes);
    return full;
}

}  // namespace wexotest
