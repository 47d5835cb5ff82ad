#pragma once
// Workbooks: the first sheet of an .xlsx or .xls file read as the texts its cells display, and
// .xlsx files written for exports. The kind of a file is told from its content, not its name:
// an .xlsx renamed .xls reads as .xlsx, and a tab-separated text named .xls (as the system's
// own exports write them) reads as one sheet of its lines and fields, texts kept as written.
#include "excel_export.h"
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

enum class TWorkbookKind { Unknown, Xlsx, Xls, Text };
// CellValue: a cell whose value cannot be had (a formula whose result is an error value, a
// formula saved without its result); the message names the cell.
enum class TWorkbookError { None, FileMissing, NotWorkbook, Damaged, NoSheet, TooLarge, Cancelled, CellValue };

// Called once per row read (1-based row of the used range, row count of the used range);
// returning false cancels the reading (error Cancelled, no rows).
using TWorkbookProgress = std::function<bool(int row, int rows)>;

struct TWorkbookReadOptions {
    int maxRows = -1;   // read at most this many rows of the used range (-1: all); rowCount stays the full count
    TWorkbookProgress progress;
};

// The used range of a sheet: the smallest block holding every cell that has a value
// (formatting alone does not widen it). Texts are what the cells display: shared and inline
// strings as written, numbers through their number formats (amounts with their decimals,
// "General" with up to 15 significant digits), booleans TRUE/FALSE, error constants as their
// code (#N/A), formulas by the result stored with them.
// Dates and times read alike from both kinds of workbook, whatever format shows them:
// "2008-01-05", "2008-01-05 13:45:10", "13:45:10" (see ExcelDateText).
// For .xls files FreeXL gives no other number formats: numbers read in the "General" form
// (12345.5, not 12345.50; 0.25, not 25%), logical values 1 and 0; formula cells read as a cell
// of their result would. A formula whose result is an error value, or that was saved without a
// result, fails the reading (CellValue, the cell named).
// A text file reads only when it is text (no control bytes but tab, line ends and form feed;
// valid GBK/GB18030 or UTF-8); anything else is NotWorkbook.
struct TWorkbookSheet {
    QString name;
    int firstRow = 0;      // 1-based sheet row and column of the used range's top-left cell
    int firstColumn = 0;   // (0 when the sheet holds no value)
    int rowCount = 0;      // size of the used range; 0 x 0 for a sheet without values
    int columnCount = 0;
    QList<QStringList> rows;   // min(rowCount, maxRows) rows, each exactly columnCount texts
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
