#include "Fendry.h"
#include "TestSupport.h"

#include <QFile>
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

TEST(Fendry, UnwritableFileIsSkippedSilently)
{
    SetFendryLogFile(QStringLiteral("/proc/no/such/dir/x.log"));
    Error("0", "ignored");   // must neither throw nor crash
    SetFendryLogFile(QString());
}
