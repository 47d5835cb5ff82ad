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
    // a date in range reads in the one form of dates, whatever its format shows
    EXPECT_EQ(sheet.rows[0], (QStringList{"########", "########", "########", "2008-01-05"}));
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

namespace {

QByteArray sampleXls()
{
    QFile f(QStringLiteral(WEXO_TEST_DATA_DIR "/sample.xls"));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

quint32 le32(const QByteArray& b, qsizetype at)
{
    quint32 v = 0;
    for (int i = 3; i >= 0; --i)
        v = v << 8 | quint8(b.at(at + i));
    return v;
}

void put(QByteArray& b, qsizetype at, quint64 value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        b[at + i] = char((value >> (8 * i)) & 0xFF);
}

// The file offset of the n-th BIFF record of a type in the sample's Workbook stream, which
// fills sectors 0 to 7 (file offsets 512 to 4608) one after the other; -1 when none.
qsizetype recordAt(const QByteArray& b, quint16 type, int n = 0)
{
    for (qsizetype at = 512; at + 4 <= 4608;) {
        const quint16 t = quint16(quint8(b[at]) | quint8(b[at + 1]) << 8);
        const quint16 len = quint16(quint8(b[at + 2]) | quint8(b[at + 3]) << 8);
        if (t == type && n-- == 0)
            return at;
        at += 4 + len;
    }
    return -1;
}

}  // namespace

// The structure FreeXL trusts is checked before it reads a file: each mutation of a sound file
// that would make it read outside its buffers is refused as damaged.
TEST(HostileXls, MutatedStructureRefused)
{
    const QByteArray sample = sampleXls();
    ASSERT_EQ(sample.size(), 5632);
    const qsizetype dir = (le32(sample, 0x30) + 1) * 512;   // the directory sector
    const qsizetype workbookEntry = dir + 128;
    ASSERT_EQ(sample.mid(workbookEntry, 16), QByteArray("W\0o\0r\0k\0b\0o\0o\0k\0", 16));
    const qsizetype sst = recordAt(sample, 0x00FC), labelSst = recordAt(sample, 0x00FD);
    const qsizetype boundSheet = recordAt(sample, 0x0085), format = recordAt(sample, 0x041E);
    const qsizetype dimension = recordAt(sample, 0x0200);
    ASSERT_GT(sst, 0);
    ASSERT_GT(labelSst, 0);
    ASSERT_GT(boundSheet, 0);
    ASSERT_GT(format, 0);
    ASSERT_GT(dimension, 0);
    const qsizetype fat = (le32(sample, 0x4C) + 1) * 512;

    struct Mutation {
        const char* what;
        qsizetype at;
        quint64 value;
        int bytes;
    };
    const Mutation mutations[] = {
        {"sector size 64 KB", 0x1E, 16, 2},
        {"mini sector size", 0x20, 12, 2},
        {"FAT sector outside the file", 0x4C, 0x7FFFFFFF, 4},
        {"FAT sector count", 0x2C, 0xFFFFFFFF, 4},
        {"FAT count and directory sector (iconv read beyond a stack buffer)", 0x2F, 0xFFFFFFFE, 4},
        {"DIFAT sectors without a chain", 0x48, 5, 4},
        {"directory outside the file", 0x30, 200, 4},
        {"FAT chain loops", fat + 4 * 3, 1, 4},
        {"FAT chain runs out of the file", fat + 4 * 5, 0x00FFFFFF, 4},
        {"stream longer than the file", workbookEntry + 0x78, 0x7FFFFFFF, 4},
        {"stream longer than its chain", workbookEntry + 0x78, 4608, 4},
        {"directory name length", workbookEntry + 0x40, 0xFFFF, 2},
        {"root name length (iconv read beyond a stack buffer)", dir + 0x41, 0x88, 1},
        {"directory reference outside", dir + 0x4C, 77, 4},
        {"directory entry own child", workbookEntry + 0x4C, 1, 4},
        {"record longer than the stream", 512 + 2, 0xFFFF, 2},
        {"sheet name longer than its record", boundSheet + 4 + 6, 0xFF, 1},
        {"sheet offset no record", boundSheet + 4, 7, 4},
        {"format longer than its record", format + 4 + 2, 0xFFFF, 2},
        {"format length and width (copied beyond a heap buffer)", format + 4 + 3, 0xFFFFFFFF, 4},
        {"shared strings counted beyond the table", sst + 4 + 4, 0x00FFFFFF, 4},
        {"shared string longer than the table", sst + 4 + 8, 0xFFFF, 2},
        {"shared string index beyond the table", labelSst + 4 + 6, 0xFFFF, 4},
        {"sheet dimensions too large", dimension + 4 + 4, 0xFFFFFFFF, 4},
        {"cell outside the dimensions", labelSst + 4, 0x4000, 2},
    };
    wexotest::TempWorkDir dir0;
    for (const Mutation& m : mutations) {
        QByteArray bytes = sample;
        put(bytes, m.at, m.value, m.bytes);
        const QString file = wexotest::writeFile(dir0.path(), "mutated.xls", bytes);
        TWorkbookSheet sheet;
        QString err;
        TWorkbookError code = TWorkbookError::None;
        EXPECT_FALSE(ReadWorkbookFirstSheet(file, sheet, err, {}, &code)) << m.what;
        EXPECT_EQ(code, TWorkbookError::Damaged) << m.what;
        EXPECT_TRUE(err.contains(QStringLiteral("已损坏"))) << m.what << ": " << err.toStdString();
        EXPECT_TRUE(sheet.rows.isEmpty()) << m.what;
    }
}
