// Workbooks saved by a spreadsheet program (testing/data/workbooks, made once with LibreOffice
// Calc): formula cells read as their stored results, dates alike from both kinds of workbook, and
// a cell whose value cannot be had is refused, with the cell named, to whoever takes it.
#include "ExcelBook.h"
#include "ExcelTestSupport.h"

#include "TestSupport.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

QString cn(const char* s) { return QString::fromUtf8(s); }

TWorkbookSheet read(const QString& file)
{
    TWorkbookSheet sheet;
    QString err;
    EXPECT_TRUE(ReadWorkbookFirstSheet(file, sheet, err)) << file.toStdString() << ": " << err.toStdString();
    return sheet;
}

QByteArray bytesOf(const QString& file)
{
    QFile f(file);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << file.toStdString();
    return f.readAll();
}

// What keeps an import from taking a cell (sheet row and column, 1-based).
QString problemAt(const TWorkbookSheet& s, const QString& file, int row, int column)
{
    QString text, problem;
    EXPECT_FALSE(TakeWorkbookCell(s, row - s.firstRow, column - s.firstColumn, QString(), file, text, problem));
    return problem;
}

quint16 u16(const QByteArray& b, qsizetype at) { return quint16(quint8(b[at]) | quint8(b[at + 1]) << 8); }

// Where the BIFF record of that type for the cell (0-based row and column) starts in the file:
// the saved workbook stream lies in the file's sectors in order.
qsizetype cellRecord(const QByteArray& file, quint16 type, int row, int col)
{
    for (qsizetype at = 512; at + 8 <= file.size(); ++at)
        if (u16(file, at) == type && u16(file, at + 4) == row && u16(file, at + 6) == col && u16(file, at + 2) >= 6 &&
            u16(file, at + 2) <= 64)
            return at;
    return -1;
}

bool sameCell(const QString& a, const QString& b)
{
    if (a == b)
        return true;
    bool okA = false, okB = false;
    const double x = QString(a).remove(u',').toDouble(&okA), y = QString(b).remove(u',').toDouble(&okB);
    return okA && okB && qAbs(x - y) < 0.005;
}

}  // namespace

// One row of formula results of every kind, and typed cells beside them, from both kinds of
// workbook: .xls numbers in the General form and logical values 1/0, .xlsx numbers through their
// formats; dates, times and texts alike.
TEST(SavedWorkbooks, FormulaResultsOfEveryKind)
{
    const QString longText(5000, QChar(u'长'));   // an .xls keeps it in a STRING and a CONTINUE record
    const struct {
        const char* file;
        QStringList values;
    } cases[] = {
        {"formula_kinds.xls", {"3703.5", "12345", cn("张三"), "1", "", "2011-12-01", "2011-12-01 13:45:10",
                               "08:30:00", longText, "1990-01-31", "007.50", "1"}},
        {"formula_kinds.xlsx", {"3703.5", "12,345.00", cn("张三"), "TRUE", "", "2011-12-01", "2011-12-01 13:45:10",
                                "08:30:00", longText, "1990-01-31", "007.50", "TRUE"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const TWorkbookSheet s = read(wexotest::workbookFixture(QString::fromLatin1(c.file)));
        ASSERT_EQ(s.rows.size(), 2);
        EXPECT_EQ(s.rows[0].first(), cn("数值"));
        ASSERT_EQ(s.rows[1].size(), c.values.size());
        for (int i = 0; i < c.values.size(); ++i)
            EXPECT_EQ(s.rows[1][i], c.values[i]) << "column " << i + 1 << " (" << s.rows[0][i].toStdString() << ")";
    }
}

// The 50-employee month, its taxpayer register and its annuity, each saved as .xls and .xlsx:
// every cell reads as its text twin has it (amounts as the same amount, however grouped), dates
// in whatever format they are shown as ISO dates.
TEST(SavedWorkbooks, ReadLikeTheirTextTwins)
{
    for (const char* name : {"wage_month", "taxpayers", "annuity"}) {
        const TWorkbookSheet twin = read(wexotest::workbookFixture(QString::fromLatin1(name) + ".txt"));
        ASSERT_EQ(twin.rows.size(), 51) << name;
        for (const char* ext : {".xls", ".xlsx"}) {
            SCOPED_TRACE(std::string(name) + ext);
            const TWorkbookSheet book = read(wexotest::workbookFixture(QString::fromLatin1(name) + ext));
            ASSERT_EQ(book.rows.size(), twin.rows.size());
            ASSERT_EQ(book.columnCount, twin.columnCount);
            int differing = 0;
            for (int r = 0; r < book.rows.size(); ++r)
                for (int c = 0; c < book.columnCount; ++c)
                    if (!sameCell(book.rows[r][c], twin.rows[r][c]) && ++differing <= 5)
                        ADD_FAILURE() << "row " << r + 1 << " column " << c + 1 << ": " << book.rows[r][c].toStdString()
                                      << " / " << twin.rows[r][c].toStdString();
            EXPECT_EQ(differing, 0);
        }
    }
    // the register's dates are shown yyyy年m月d日, MM/DD/YY, YYYY/M/D and ISO: the two workbooks
    // give them the same text
    EXPECT_EQ(read(wexotest::workbookFixture("taxpayers.xls")).rows,
              read(wexotest::workbookFixture("taxpayers.xlsx")).rows);
}

// A formula whose stored result is an error value reads as its code; an import that takes the
// cell is refused with the cell named.
TEST(SavedWorkbooks, ErrorResultIsRefusedWhereItIsTaken)
{
    for (const char* name : {"wage_error.xls", "wage_error.xlsx"}) {
        SCOPED_TRACE(name);
        const QString file = wexotest::workbookFixture(QString::fromLatin1(name));
        const TWorkbookSheet s = read(file);
        ASSERT_EQ(s.rows.size(), 4);
        EXPECT_EQ(s.rows[2][8], "#DIV/0!");
        EXPECT_EQ(s.kind(2, 8), TWorkbookCellKind::FormulaError);
        EXPECT_EQ(problemAt(s, file, 3, 9), cn("Excel文件[%1]第3行第9列（I3）的公式结果为错误值#DIV/0!，无法读取。").arg(QString::fromLatin1(name)));
        // the row's other cells are there to take
        for (int c = 0; c < s.columnCount; ++c) {
            QString text, problem;
            EXPECT_EQ(TakeWorkbookCell(s, 2, c, QString(), file, text, problem), c != 8) << c;
        }
    }
}

// A formula saved without a result has no value to take either: in an .xls a result field of no
// known kind, or a text result without its STRING record; in an .xlsx a formula without <v>. It
// reads as the empty text and still holds its place in the used range.
TEST(SavedWorkbooks, FormulaWithoutResultIsUncalculated)
{
    wexotest::TempWorkDir dir;
    const QByteArray month = bytesOf(wexotest::workbookFixture("wage_month.xls"));
    struct Case {
        const char* what;
        int row, col;             // the cell, 0-based
        const char* named;
    };
    for (const Case& c : {Case{"number", 4, 4, "第5行第5列（E5）"}, Case{"text", 1, 2, "第2行第3列（C2）"}}) {
        SCOPED_TRACE(c.what);
        QByteArray edited = month;
        const qsizetype at = cellRecord(edited, 0x0006, c.row, c.col);
        ASSERT_GT(at, 0);
        if (QByteArray(c.what) == "number") {
            edited.replace(at + 4 + 6, 8, QByteArray(8, '\xFF'));   // the result field: no kind of result
        } else {
            ASSERT_EQ(u16(edited, at + 4 + 12), 0xFFFF);   // a text result in the STRING record that
            qsizetype string = at;                           // follows (after a shared formula's record)
            for (int i = 0; i < 3 && u16(edited, string) != 0x0207; ++i)
                string += 4 + u16(edited, string + 2);
            ASSERT_EQ(u16(edited, string), 0x0207);
            edited[string] = char(0xFF);                     // which now is a record of no meaning here
            edited[string + 1] = char(0x00);
        }
        const QString file = wexotest::writeFile(dir.path(), "edited.xls", edited);
        const TWorkbookSheet s = read(file);
        ASSERT_EQ(s.rows.size(), 51);
        EXPECT_EQ(s.kind(c.row, c.col), TWorkbookCellKind::Uncalculated);
        EXPECT_EQ(s.rows[c.row][c.col], QString());
        EXPECT_EQ(problemAt(s, file, c.row + 1, c.col + 1),
                  cn("Excel文件[edited.xls]%1的公式未经计算，请用电子表格程序打开并保存后再导入。").arg(cn(c.named)));
    }

    // .xlsx: no <v>, or an empty one for a number; an empty <v> of a text result is the empty text
    const struct {
        const char* cell;
        bool reads;
    } xlsx[] = {{"<c r=\"B2\"><f>A2*2</f></c>", false},
                {"<c r=\"B2\" t=\"n\"><f>A2*2</f><v></v></c>", false},
                {"<c r=\"B2\" t=\"b\"><f>A2&gt;1</f></c>", false},
                {"<c r=\"B2\" t=\"str\"><f>\"\"</f><v></v></c>", true}};
    for (const auto& c : xlsx) {
        SCOPED_TRACE(c.cell);
        const QString file = dir.file("nov.xlsx");
        ASSERT_TRUE(exceltest::writeZip(file, exceltest::minimalXlsx(QByteArray("<row r=\"2\"><c r=\"A2\"><v>3</v></c>") +
                                                                       c.cell + "</row>")));
        const TWorkbookSheet s = read(file);
        if (c.reads) {
            EXPECT_EQ(s.rows, (QList<QStringList>{{"3"}}));
            continue;
        }
        EXPECT_EQ(s.rows, (QList<QStringList>{{"3", ""}}));
        EXPECT_EQ(problemAt(s, file, 2, 2), cn("Excel文件[nov.xlsx]第2行第2列（B2）的公式未经计算，请用电子表格程序打开并保存后再导入。"));
    }
}

// A workbook FreeXL cannot open, though it is sound, is read from its workbook stream: the
// saved .xls files whose stream is named "WORKBOOK" (FreeXL looks for "Workbook" alone) read as
// FreeXL reads them, cell by cell, numbers, dates, shared strings and formula results alike.
TEST(SavedWorkbooks, WorkbookStreamReadsAsFreexlReads)
{
    wexotest::TempWorkDir dir;
    const QByteArray name = QByteArray("W\0o\0r\0k\0b\0o\0o\0k\0", 16);
    for (const char* book : {"wage_month.xls", "taxpayers.xls", "annuity.xls", "formula_kinds.xls"}) {
        SCOPED_TRACE(book);
        const QString file = wexotest::workbookFixture(QString::fromLatin1(book));
        QByteArray renamed = bytesOf(file);
        ASSERT_EQ(renamed.count(name), 1);
        renamed.replace(name, QByteArray("W\0O\0R\0K\0B\0O\0O\0K\0", 16));
        const TWorkbookSheet freexl = read(file);
        const TWorkbookSheet own = read(wexotest::writeFile(dir.path(), "renamed.xls", renamed));
        EXPECT_EQ(own.name, freexl.name);
        EXPECT_EQ(own.firstRow, freexl.firstRow);
        EXPECT_EQ(own.columnCount, freexl.columnCount);
        ASSERT_EQ(own.rows.size(), freexl.rows.size());
        for (int r = 0; r < own.rows.size(); ++r) {
            EXPECT_EQ(own.rows[r], freexl.rows[r]) << "row " << r + 1;
            for (int c = 0; c < own.columnCount; ++c) {
                EXPECT_EQ(own.kind(r, c), freexl.kind(r, c)) << "row " << r + 1 << " column " << c + 1;
                if (own.kind(r, c) == TWorkbookCellKind::Number)
                    EXPECT_EQ(own.number(r, c), freexl.number(r, c)) << "row " << r + 1 << " column " << c + 1;
            }
        }
    }
}

// An error constant of an .xls (a BOOLERR record) reads as its code, as in an .xlsx, not as the
// 1 FreeXL makes of it.
TEST(SavedWorkbooks, ErrorConstantReadsAsItsCode)
{
    wexotest::TempWorkDir dir;
    QByteArray book = bytesOf(wexotest::workbookFixture("formula_kinds.xls"));
    // the typed logical of L2 is a BOOLERR record (row, column, format, value, error flag): made
    // the error constant #N/A
    const qsizetype at = cellRecord(book, 0x0205, 1, 11);
    ASSERT_GT(at, 0);
    EXPECT_EQ(read(wexotest::writeFile(dir.path(), "logical.xls", book)).rows[1].last(), "1");
    book[at + 4 + 6] = char(0x2A);
    book[at + 4 + 7] = char(0x01);
    const TWorkbookSheet s = read(wexotest::writeFile(dir.path(), "error.xls", book));
    ASSERT_EQ(s.rows.size(), 2);
    EXPECT_EQ(s.rows[1].last(), "#N/A");
}
