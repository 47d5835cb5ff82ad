/*
 * Checks the log through the files it leaves on disk: line format, escaping, an unusable path and
 * rotation. Each test works in its own temporary folder and sets the log file back to the default
 * at its end, because that setting is shared by the whole process.
 */
#include "Fendry.h"
#include "TestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

TEST(Fendry, AppendsOneLinePerCallWithLevel)
{
    wexotest::TempWorkDir dir;
    SetFendryLogFile(dir.file("Log/diag.log"));
    Error("0", "区域差异文件不存在");
    Error(QStringLiteral("1"), QStringLiteral("two\nlines"));
    QFile f(dir.file("Log/diag.log"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral("[0] 区域差异文件不存在")));
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral("[1] two\\nlines")));
    SetFendryLogFile(QString());
}

namespace {

QStringList logLines(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                                       : QStringList();
}

}  // namespace

TEST(Fendry, UnwritableFileIsSkippedAndTheNextFileHoldsOnlyItsOwnLines)
{
    wexotest::TempWorkDir dir;
    // A plain file stands where the log's folder would have to be, so neither the folder nor the
    // log can be created. Both calls must return quietly.
    wexotest::writeFile(dir.path(), "blocker", "a file where a folder should be");
    SetFendryLogFile(dir.file("blocker/x.log"));
    Error("0", "lost");
    Error(nullptr, nullptr);
    EXPECT_FALSE(QFile::exists(dir.file("blocker/x.log")));

    SetFendryLogFile(dir.file("Log/a.log"));
    // Null pointers count as empty text, which leaves " [] " at the end of the line.
    Error(nullptr, nullptr);
    Error(2, QStringLiteral("c:\\path\r\nnext"));
    const QStringList lines = logLines(dir.file("Log/a.log"));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral(" [] "))) << lines[0].toStdString();
    // Backslashes are escaped so that a "\n" in the line is always a line break of the text.
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral("[2] c:\\\\path\\nnext"))) << lines[1].toStdString();
    SetFendryLogFile(QString());
}

TEST(Fendry, FileAboveFourMegabytesIsRotatedOnce)
{
    wexotest::TempWorkDir dir;
    // One byte above the limit. Exactly 4 MB would not rotate, as the comparison is strict.
    const QString log = wexotest::writeFile(dir.path(), "Log/big.log", QByteArray(4 * 1024 * 1024 + 1, 'x'));
    wexotest::writeFile(dir.path(), "Log/big.log.1", "older rotation");
    SetFendryLogFile(log);
    Error("1", "after rotation");
    // The full size shows that the big file has replaced the older ".1" and was neither appended
    // to it nor dropped.
    EXPECT_EQ(QFileInfo(log + ".1").size(), 4 * 1024 * 1024 + 1);
    const QStringList lines = logLines(log);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral("[1] after rotation")));
    Error("1", "second");
    EXPECT_EQ(logLines(log).size(), 2);   // a small file is appended to, not rotated
    SetFendryLogFile(QString());
}
