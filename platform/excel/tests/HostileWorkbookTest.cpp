// Workbooks made to break the reader: each must be refused with a message (or read safely),
// never crash it, read outside its buffers or take the memory of the machine.
#include "ExcelBook.h"
#include "ExcelTestSupport.h"

#include "TestSupport.h"

#include <QElapsedTimer>
#include <QFile>
#include <cstdio>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using exceltest::minimalXlsx;
using exceltest::writeZip;

namespace {

long residentKb()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = f.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toLong() * (sysconf(_SC_PAGESIZE) / 1024) : 0;
}

struct ChildRead {
    bool ok = false;
    int code = -1;            // TWorkbookError of the failure
    long growthKb = 0;        // peak resident size of the reading process above the test's own
    double seconds = 0;
};

// Reads the workbook in a child process, so that its peak memory can be measured alone.
ChildRead readInChild(const QString& file)
{
    ChildRead r;
    std::fflush(nullptr);
    const long before = residentKb();
    QElapsedTimer timer;
    timer.start();
    const pid_t pid = fork();
    if (pid == 0) {
        TWorkbookSheet sheet;
        QString err;
        TWorkbookError code = TWorkbookError::None;
        const bool ok = ReadWorkbookFirstSheet(file, sheet, err, {}, &code);
        const bool messaged = ok || err.contains(QStringLiteral("已损坏"));
        _exit(ok ? 100 : messaged ? int(code) : 99);
    }
    int status = 0;
    rusage usage{};
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status))
        return r;
    r.seconds = timer.elapsed() / 1000.0;
    r.ok = WEXITSTATUS(status) == 100;
    r.code = WEXITSTATUS(status);
    r.growthKb = usage.ru_maxrss - before;
    return r;
}

}  // namespace

TEST(HostileXlsx, DateFormatsOfHugeSerialsShowHashes)
{
    wexotest::TempWorkDir dir;
    const QString file = dir.file("mmmmm.xlsx");
    const QByteArray styles =
        "<numFmts count=\"3\"><numFmt numFmtId=\"176\" formatCode=\"mmmmm\"/><numFmt numFmtId=\"177\" formatCode=\"dddd\"/>"
        "<numFmt numFmtId=\"178\" formatCode=\"aaaa yyyy\"/></numFmts>"
        "<cellXfs count=\"4\"><xf numFmtId=\"0\"/><xf numFmtId=\"176\"/><xf numFmtId=\"177\"/><xf numFmtId=\"178\"/></cellXfs>";
    const QByteArray data = "<row r=\"1\"><c r=\"A1\" s=\"1\"><v>1E13</v></c><c r=\"B1\" s=\"2\"><v>1E13</v></c>"
                            "<c r=\"C1\" s=\"3\"><v>3E6</v></c><c r=\"D1\" s=\"1\"><v>39452</v></c></row>";
    ASSERT_TRUE(writeZip(file, minimalXlsx(data, QByteArray(), styles)));
    TWorkbookSheet sheet;
    QString err;
    ASSERT_TRUE(ReadWorkbookFirstSheet(file, sheet, err)) << err.toStdString();
    ASSERT_EQ(sheet.rows.size(), 1);
    EXPECT_EQ(sheet.rows[0], (QStringList{"########", "########", "########", "J"}));
}

// Memory: a package part packing at a thousand to one is refused before it is unpacked.
TEST(HostileXlsx, LargePartRefusedBeforeUnpacking)
{
    wexotest::TempWorkDir dir;
    const QString file = dir.file("large.xlsx");
    exceltest::Entries entries = minimalXlsx(QByteArray());
    const QByteArray sheet = exceltest::takeEntry(entries, "xl/worksheets/sheet1.xml");
    const qsizetype at = sheet.indexOf("</sheetData>");
    const QByteArray rows = QByteArray("<row><c><v>1</v></c></row>").repeated(64);
    // 128 MB of rows
    ASSERT_TRUE(writeZip(file, entries,
                         {{"xl/worksheets/sheet1.xml", sheet.left(at), (128LL << 20) / rows.size(),
                           [&](qint64) { return rows; }, sheet.mid(at)}}));
    ASSERT_LT(QFile(file).size(), 1 << 20);
    const ChildRead r = readInChild(file);
    std::printf("large part (%lld bytes packed): refused in %.2f s, peak +%ld KB\n", QFile(file).size(), r.seconds,
                r.growthKb);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.code, int(TWorkbookError::Damaged));
    EXPECT_LT(r.growthKb, 64 * 1024);
}

// Memory: more shared strings than the cells a sheet may hold are refused before the
// document of them is built (each would cost far more than its few bytes of XML).
TEST(HostileXlsx, SharedStringBombRefused)
{
    wexotest::TempWorkDir dir;
    const QString file = dir.file("strings.xlsx");
    exceltest::Entries entries =
        minimalXlsx("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>", QByteArray(""));
    exceltest::takeEntry(entries, "xl/sharedStrings.xml");
    // 10,000,001 empty items, each followed by white space that varies, so the part packs
    // like ordinary XML and passes the packing check
    const qint64 perUnit = 1000;
    quint32 seed = 12345;
    auto unit = [&](qint64 i) {
        QByteArray b;
        b.reserve(perUnit * 7 + 16);
        const qint64 n = i == 10000 ? 1 : perUnit;
        for (qint64 k = 0; k < n; ++k) {
            seed = seed * 1103515245u + 12345u;
            static const char ws[] = {' ', '\t', '\n', '\r'};
            b += "<si/>";
            b += ws[(seed >> 16) & 3];
            if ((seed >> 20) & 1)
                b += ws[(seed >> 24) & 3];
        }
        return b;
    };
    const QByteArray ns = "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">";
    ASSERT_TRUE(writeZip(file, entries, {{"xl/sharedStrings.xml", "<?xml version=\"1.0\"?>" + ns, 10001, unit, "</sst>"}}));
    const ChildRead r = readInChild(file);
    std::printf("shared strings (%lld bytes packed): refused in %.2f s, peak +%ld KB\n", QFile(file).size(),
                r.seconds, r.growthKb);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.code, int(TWorkbookError::Damaged));
    EXPECT_LT(r.growthKb, 160 * 1024);
}
