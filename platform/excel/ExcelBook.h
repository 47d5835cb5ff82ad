#pragma once
// Workbooks: the first sheet of an .xlsx or .xls file read as the texts its cells display, with
// what each cell holds beside them, and .xlsx files written for exports. The kind of a file is
// told from its content, not its name: an .xlsx renamed .xls reads as .xlsx, and a tab-separated
// text named .xls (as the system's own exports write them) reads as one sheet of its lines and
// fields, texts kept as written.
#include "excel_export.h"
#include <QList>
#include <QString>
#include <QStringList>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

enum class TWorkbookKind { Unknown, Xlsx, Xls, Text };
enum class TWorkbookError { None, FileMissing, NotWorkbook, Damaged, NoSheet, TooLarge, Cancelled };

// What a cell holds, as its workbook stores it.
enum class TWorkbookCellKind : unsigned char {
    Blank,          // nothing
    Text,           // a text (a number stored as text too, and every field of a text file)
    Number,         // a number; its value is kept beside the text
    Date,           // a date or a time (a number shown as one, or a date cell)
    Boolean,        // a logical value
    Error,          // an error value typed as such (#N/A)
    FormulaError,   // a formula whose result is an error value
    Uncalculated,   // a formula without a result to take: none was saved with it, or the workbook
                    // was written by a program that stores a placeholder for a formula it did
                    // not calculate (and asks for the workbook to be calculated when it is opened)
};

// Called once per row read (1-based row of the used range, row count of the used range);
// returning false cancels the reading (error Cancelled, no rows).
using TWorkbookProgress = std::function<bool(int row, int rows)>;

struct TWorkbookReadOptions {
    int maxRows = -1;   // read at most this many rows of the used range (-1: all); rowCount stays the full count
    TWorkbookProgress progress;
};

// The used range of a sheet: the smallest block holding every cell that has a value
// (formatting alone does not widen it; a formula without a result has one). Texts are what the
// cells display: shared and inline strings as written, numbers through their number formats
// (amounts with their decimals, "General" with up to 15 significant digits), booleans
// TRUE/FALSE, error values as their code (#N/A), formulas by the result stored with them, a
// formula without a result as the empty text.
// Dates and times read alike from both kinds of workbook, whatever format shows them:
// "2008-01-05", "2008-01-05 13:45:10", "13:45:10" (see ExcelDateText).
// For .xls files FreeXL gives no other number formats: numbers read in the "General" form
// (12345.5, not 12345.50; 0.25, not 25%), logical values 1 and 0; formula cells read as a cell
// of their result would. A file FreeXL cannot open but the project's own reader of the workbook
// stream can (as some writers lay out the compound file) is read by that reader, alike.
// No cell fails the reading: what each holds is in `kinds`, and whoever takes a cell's value
// decides (see TakeWorkbookCell).
// A text file reads only when it is text (no control bytes but tab, line ends and form feed;
// valid GBK/GB18030 or UTF-8); anything else is NotWorkbook.
struct TWorkbookSheet {
    QString name;
    int firstRow = 0;      // 1-based sheet row and column of the used range's top-left cell
    int firstColumn = 0;   // (0 when the sheet holds no value)
    int rowCount = 0;      // size of the used range; 0 x 0 for a sheet without values
    int columnCount = 0;
    QList<QStringList> rows;   // min(rowCount, maxRows) rows, each exactly columnCount texts
    // What each cell of `rows` holds, row by row (columnCount a row); empty when every cell is a
    // text or blank (a text file).
    std::vector<TWorkbookCellKind> kinds;
    // The values of the Number cells, row by row, and where each row's first one stands in it.
    std::vector<double> numbers;
    std::vector<unsigned> rowNumbers;

    // Row and column are 0-based places in `rows`.
    TWorkbookCellKind kind(int row, int column) const
    {
        if (row < 0 || row >= rows.size() || column < 0 || column >= columnCount)
            return TWorkbookCellKind::Blank;
        if (kinds.empty())
            return rows[row].value(column).isEmpty() ? TWorkbookCellKind::Blank : TWorkbookCellKind::Text;
        return kinds[size_t(row) * size_t(columnCount) + size_t(column)];
    }
    // The value of a Number cell; NaN for any other.
    double number(int row, int column) const
    {
        if (kind(row, column) != TWorkbookCellKind::Number || size_t(row) >= rowNumbers.size())
            return std::nan("");
        size_t at = rowNumbers[size_t(row)];
        const size_t first = size_t(row) * size_t(columnCount);
        for (int c = 0; c < column; ++c)
            if (kinds[first + size_t(c)] == TWorkbookCellKind::Number)
                ++at;
        return at < numbers.size() ? numbers[at] : std::nan("");
    }
};

EXCEL_EXPORT TWorkbookKind DetectWorkbookKind(const QString& file);   // Unknown also for a missing file

// The text a number shows under an Excel number format code ("General", "0.00", "#,##0.00",
// "yyyy-mm-dd", "yyyy\"年\"m\"月\"", ...). Dates are serial days of the 1900 (or 1904) system.
EXCEL_EXPORT QString FormatExcelNumber(double value, const QString& formatCode, bool date1904 = false);
// The text a date or time cell reads as, the same whatever format shows it: "YYYY-MM-DD" for a
// date, "YYYY-MM-DD HH:MM:SS" when its format shows the time of day too, "HH:MM:SS" for a time
// alone. A null text when the format shows no date or time of day (a number, a duration in [h]),
// or the value no date (a negative one).
EXCEL_EXPORT QString ExcelDateText(double value, const QString& formatCode, bool date1904 = false);
// The format code of a built-in number format id as a Chinese Excel shows it ("" when unknown).
EXCEL_EXPORT QString BuiltinExcelFormat(int numFmtId);

// The text an import takes from a cell of `sheet` (row and column 0-based places in its rows):
// what the cell shows. Read as the digits of a number (`digits` the item's name, "证照号码"; empty
// for any other item) a number cell gives its digits whatever format shows it
// ("110101800101001", never "1.10101E+14" or "110101800101001.0"). False, with `problem` naming
// the cell of `file` and what to do, when the cell holds no value to take: an error value, a
// formula without a calculated result, or, read as digits, a number of more than 15 digits (a
// spreadsheet program keeps 15: the digits after them are lost).
EXCEL_EXPORT bool TakeWorkbookCell(const TWorkbookSheet& sheet, int row, int column, const QString& digits,
                                   const QString& file, QString& text, QString& problem);

// Reads the first sheet (in the workbook's order). On failure `sheet` is left empty, `err`
// holds a message in Chinese and `code` (when given) says what went wrong.
EXCEL_EXPORT bool ReadWorkbookFirstSheet(const QString& file, TWorkbookSheet& sheet, QString& err,
                            const TWorkbookReadOptions& options = {}, TWorkbookError* code = nullptr);
// Convenience: the used range's rows only.
EXCEL_EXPORT bool ReadWorkbookFirstSheet(const QString& file, QList<QStringList>& rows, QString& err);

// Writes an .xlsx file. Nothing appears at the target path until close() succeeds; a failed
// or abandoned writer leaves no file behind (an existing file is replaced only on success).
class EXCEL_EXPORT TXlsxWriter {
public:
    explicit TXlsxWriter(const QString& file);
    ~TXlsxWriter();
    TXlsxWriter(const TXlsxWriter&) = delete;
    TXlsxWriter& operator=(const TXlsxWriter&) = delete;

    // Starts a new sheet (the first call is optional: writing without one opens "Sheet1").
    // Characters a sheet name cannot hold ([ ] : * ? / \ and an apostrophe at either end) become
    // "_"; the name is cut to 31 characters. A name already used fails (and so does close()).
    bool addSheet(const QString& name);
    // Cells are 0-based. A number may carry an Excel number format ("0.00", "yyyy-mm-dd").
    // A cell outside the sheet, a text over 32,767 characters or a number that is not finite
    // (NaN, infinity) is not written and makes close() fail with its place named.
    void writeText(int row, int column, const QString& text);
    void writeNumber(int row, int column, double value, const QString& numberFormat = QString());
    void writeDate(int row, int column, double tdatetime, const QString& numberFormat = QStringLiteral("yyyy-mm-dd"));
    void writeRow(int row, const QStringList& texts, bool bold = false);
    void setColumnWidth(int column, double width);   // in characters
    // Writes the workbook; false with a message in Chinese when anything failed.
    bool close(QString& err);

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};
