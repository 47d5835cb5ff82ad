/*
 * Checks through real files in a temporary folder that TXlsxWriter replaces its target when
 * close() succeeds and otherwise leaves the folder as it was. The failures come from a missing
 * folder, a writer destroyed without close(), and cells the format cannot hold. The success case
 * reads the workbook back with ReadWorkbookFirstSheet().
 */
#include "ExcelBook.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <cmath>

namespace {

// Hidden files are listed too, so a leftover temporary file with a hidden name also fails the
// tests.
QStringList filesIn(const QString& dir)
{
    return QDir(dir).entryList(QDir::Files | QDir::Hidden);
}

}  // namespace

TEST(WriteXlsx, FailureOrAbandonLeavesNoFile)
{
    wexotest::TempWorkDir dir;
    QString err;
    {
        TXlsxWriter w(dir.file("missing/folder/out.xlsx"));
        w.writeText(0, 0, "x");
        EXPECT_FALSE(w.close(err));
        EXPECT_FALSE(err.isEmpty());
    }
    {
        TXlsxWriter w(dir.file("abandoned.xlsx"));
        w.writeText(0, 0, "x");
    }   // destroyed without close()
    EXPECT_TRUE(filesIn(dir.path()).isEmpty());

    // a failed write keeps the file that was there before
    const QString target = wexotest::writeFile(dir.path(), "keep.xlsx", "old");
    {
        TXlsxWriter w(target);
        // Rows count from 0 and an .xlsx sheet has 1048576 of them, so 2000000 is out of range.
        w.writeText(2000000, 0, "beyond the last row");
        EXPECT_FALSE(w.close(err));
        EXPECT_TRUE(err.contains(QString::fromUtf8("超出范围"))) << err.toStdString();
    }
    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "old");
    f.close();
    EXPECT_EQ(filesIn(dir.path()), QStringList{"keep.xlsx"});

    {
        TXlsxWriter w(target);
        w.writeNumber(0, 0, 1.5);
        // Row 1, column 0 here is named 第2行第1列 in the message, which counts from 1.
        w.writeNumber(1, 0, std::nan(""));   // Excel would refuse the whole file
        EXPECT_FALSE(w.close(err));
        EXPECT_TRUE(err.contains(QString::fromUtf8("第2行第1列"))) << err.toStdString();
    }
    {
        TXlsxWriter w(target);
        w.writeText(0, 0, QString(40000, u'x'));   // more than a cell holds
        EXPECT_FALSE(w.close(err));
    }
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "old");
}

TEST(WriteXlsx, ReplacesTheTargetOnSuccess)
{
    wexotest::TempWorkDir dir;
    const QString target = wexotest::writeFile(dir.path(), "out.xlsx", "old");
    TXlsxWriter w(target);
    // Both quotes and both brackets each become an underscore, giving _明细_1__ below.
    w.addSheet(QString::fromUtf8("'明细[1]'"));   // characters a sheet name may not hold are replaced
    w.writeRow(0, {"a", "b"});
    w.setColumnWidth(0, 20);
    QString err;
    ASSERT_TRUE(w.close(err)) << err.toStdString();
    TWorkbookSheet s;
    ASSERT_TRUE(ReadWorkbookFirstSheet(target, s, err)) << err.toStdString();
    EXPECT_EQ(s.name, QString::fromUtf8("_明细_1__"));
    EXPECT_EQ(s.rows, QList<QStringList>{(QStringList{"a", "b"})});
    EXPECT_EQ(filesIn(dir.path()), QStringList{"out.xlsx"});
}
