// Workbooks as libraries write them (tests/data, made once by make_writer_samples.py and
// make_sheetjs_samples.js with xlsxwriter, xlwt, openpyxl and SheetJS): formulas written without
// a result hold no value to take, ID numbers held as numbers give their digits or are refused,
// the .xls files FreeXL cannot open read from their workbook stream, date cells with a time zone
// read as dates, and number formats beyond the formatter's limits show the General form.
#include "ExcelBook.h"
#include "ExcelTestSupport.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

namespace writertest {

QString cn(const char* s) { return QString::fromUtf8(s); }

QString sample(const char* name) { return QStringLiteral(WEXO_TEST_DATA_DIR "/") + QString::fromLatin1(name); }

TWorkbookSheet read(const QString& file)
{
    TWorkbookSheet sheet;
    QString err;
    EXPECT_TRUE(ReadWorkbookFirstSheet(file, sheet, err)) << file.toStdString() << ": " << err.toStdString();
    return sheet;
}

// What an import takes from a cell (row and column 0-based in the rows), or the refusal.
QString taken(const TWorkbookSheet& s, const QString& file, int row, int column, const QString& digits = QString())
{
    QString text, problem;
    return TakeWorkbookCell(s, row, column, digits, file, text, problem) ? text : problem;
}

// xlsxwriter stores 0 for every formula it writes without a result and asks for the workbook to
// be calculated on opening; xlwt stores the result "empty text" for every formula and nothing
// calculates it; openpyxl stores no result at all. None of those is a value; a result the
// writing program gave (3001, #N/A) is, and a spreadsheet program's empty text stays a text.
TEST(WriterWorkbooks, FormulasWrittenWithoutResultsHoldNoValue)
{
    const QString uncalculated = cn("的公式未经计算，请用电子表格程序打开并保存后再导入。");
    {
        const QString file = sample("xlsxwriter_formulas.xlsx");
        const TWorkbookSheet s = read(file);
        ASSERT_EQ(s.rows.size(), 2);
        EXPECT_EQ(s.rows[1], (QStringList{"1500.5", "0", "0", "3001", "#N/A"}));
        const TWorkbookCellKind kinds[] = {TWorkbookCellKind::Number, TWorkbookCellKind::Uncalculated,
                                           TWorkbookCellKind::Uncalculated, TWorkbookCellKind::Number,
                                           TWorkbookCellKind::FormulaError};
        for (int c = 0; c < 5; ++c)
            EXPECT_EQ(s.kind(1, c), kinds[c]) << c;
        EXPECT_EQ(taken(s, file, 1, 1), cn("Excel文件[xlsxwriter_formulas.xlsx]第2行第2列（B2）") + uncalculated);
        EXPECT_EQ(taken(s, file, 1, 3), "3001");
        EXPECT_EQ(taken(s, file, 1, 4), cn("Excel文件[xlsxwriter_formulas.xlsx]第2行第5列（E2）的公式结果为错误值#N/A，无法读取。"));
    }
    {
        const QString file = sample("xlwt_formulas.xls");
        const TWorkbookSheet s = read(file);
        ASSERT_EQ(s.rows.size(), 2);
        EXPECT_EQ(s.rows[1], (QStringList{"1500.5", "", ""}));
        EXPECT_EQ(s.kind(1, 0), TWorkbookCellKind::Number);
        EXPECT_EQ(s.kind(1, 1), TWorkbookCellKind::Uncalculated);
        EXPECT_EQ(taken(s, file, 1, 2), cn("Excel文件[xlwt_formulas.xls]第2行第3列（C2）") + uncalculated);
    }
    {
        const TWorkbookSheet s = read(sample("openpyxl_numbers.xlsx"));
        EXPECT_EQ(s.kind(1, 3), TWorkbookCellKind::Uncalculated);
    }
    // the empty text a spreadsheet program calculated (formula_kinds' fifth column)
    for (const char* name : {"formula_kinds.xls", "formula_kinds.xlsx"}) {
        const TWorkbookSheet s = read(wexotest::workbookFixture(QString::fromLatin1(name)));
        EXPECT_EQ(taken(s, name, 1, 4), QString()) << name;
        EXPECT_EQ(s.kind(1, 0), TWorkbookCellKind::Number) << name;
    }
}

// An ID number held as a number: 18 digits have lost the last three (a spreadsheet program keeps
// 15), whatever the format shows; up to 15 digits give exactly their digits, whatever the format.
TEST(WriterWorkbooks, IdNumbersHeldAsNumbers)
{
    const QString file = sample("openpyxl_numbers.xlsx");
    const TWorkbookSheet s = read(file);
    ASSERT_EQ(s.rows.size(), 2);
    EXPECT_EQ(s.rows[1].mid(0, 3), (QStringList{"350203197812219000", "110101800101001", "110101800101001.00"}));
    const QString id = cn("证照号码");
    EXPECT_EQ(taken(s, file, 1, 0, id),
              cn("Excel文件[openpyxl_numbers.xlsx]第2行第1列（A2）的证照号码以数值保存，已丢失位数，请将该列设为文本格式后重新输入。"));
    EXPECT_EQ(taken(s, file, 1, 1, id), "110101800101001");
    EXPECT_EQ(taken(s, file, 1, 2, id), "110101800101001");
    // taken as any other value, the cells are what they show
    EXPECT_EQ(taken(s, file, 1, 0), "350203197812219000");
    EXPECT_EQ(taken(s, file, 1, 2), "110101800101001.00");
    // a text is taken as written, also as digits
    EXPECT_EQ(taken(s, file, 0, 0, id), cn("十八位"));
}

// SheetJS names the compound file's root "R", where FreeXL looks for "Root Entry" to find the mini
// stream its short workbook streams lie in, and gives up (error -24): both its .xls files read
// from their workbook stream, as the .xlsx of the same rows reads, date cells of type d
// (1956-04-22T00:00:00.000Z) included.
TEST(WriterWorkbooks, SheetJsWorkbooksReadLikeTheirXlsx)
{
    const TWorkbookSheet small = read(sample("sheetjs_small.xls"));
    EXPECT_EQ(small.name, "Sheet1");
    EXPECT_EQ(small.rows, (QList<QStringList>{{cn("工号"), cn("姓名"), cn("金额")}, {"001", cn("张三"), "1500.5"}}));
    EXPECT_EQ(small.kind(1, 2), TWorkbookCellKind::Number);
    EXPECT_EQ(small.number(1, 2), 1500.5);

    const TWorkbookSheet xls = read(sample("sheetjs_rows.xls"));
    const TWorkbookSheet xlsx = read(sample("sheetjs_dates.xlsx"));
    ASSERT_EQ(xls.rows.size(), 51);
    EXPECT_EQ(xls.rows[1], (QStringList{"001", "3010.25", "1956-04-02"}));
    EXPECT_EQ(xls.rows[50], (QStringList{"050", "3512.5", "1956-04-23"}));
    EXPECT_EQ(xls.kind(1, 2), TWorkbookCellKind::Date);
    EXPECT_EQ(xlsx.rows, xls.rows);
    EXPECT_EQ(xlsx.kind(1, 2), TWorkbookCellKind::Date);
}

// Date cells of type d: the date and time as written, a zone left aside; shown as a date where
// their style shows none.
TEST(WriterWorkbooks, DateCellsReadAsDates)
{
    wexotest::TempWorkDir dir;
    const QString file = dir.file("dates.xlsx");
    const QByteArray styles = "<cellXfs count=\"2\"><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/></cellXfs>";
    ASSERT_TRUE(exceltest::writeZip(
        file, exceltest::minimalXlsx("<row r=\"1\"><c r=\"A1\" t=\"d\" s=\"1\"><v>1956-04-22T00:00:00.000Z</v></c>"
                                     "<c r=\"B1\" t=\"d\"><v>2011-12-01T13:45:10+08:00</v></c>"
                                     "<c r=\"C1\" t=\"d\"><v>1900-01-01</v></c>"
                                     "<c r=\"D1\" t=\"d\"><v>13:45:10</v></c></row>",
                                     QByteArray(), styles)));
    EXPECT_EQ(read(file).rows, (QList<QStringList>{{"1956-04-22", "2011-12-01 13:45:10", "1900-01-01", "13:45:10"}}));
}

// A cell formatted with 200 digit places or 60 decimals (once past two fixed buffers of the
// formatter) reads in the General form.
TEST(WriterWorkbooks, FormatsBeyondTheLimitsShowTheGeneralForm)
{
    EXPECT_EQ(read(sample("formats_overflow.xlsx")).rows, (QList<QStringList>{{"1234.5", "0.5"}}));
    const struct {
        QString code;
        double value;
        QString shown;
    } cases[] = {
        {QString(200, u'0'), 1234.5, "1234.5"},
        {"0." + QString(60, u'0'), 0.5, "0.5"},
        {"0." + QString(200, u'0'), 0.5, "0.5"},
        {"#,##0." + QString(31, u'0') + "\" yuan\"", 2.5, "2.5"},
        {"0." + QString(40, u'0') + "E+00", 12345, "12345"},
        {"0.00E+" + QString(9, u'0'), 12345, "12345"},
        {"[" + QString(17, u'h') + "]:mm", 1.5, "1.5"},
        // within the limits, as many places as asked
        {QString(48, u'0'), 1, QString(47, u'0') + "1"},
        {"0." + QString(30, u'0'), 0.5, "0.5" + QString(29, u'0')},
        {"#,##0." + QString(30, u'0'), 1234.5, "1,234.5" + QString(29, u'0')},
        {"[" + QString(16, u'h') + "]", 1, QString(14, u'0') + "24"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatExcelNumber(c.value, c.code), c.shown) << c.code.toStdString();
}

}  // namespace writertest
