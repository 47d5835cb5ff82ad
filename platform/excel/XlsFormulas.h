#pragma once
// The cells of an .xls workbook's first sheet read from its workbook stream (the compound file
// opened through libgsf): the cells FreeXL hands over without their value (formula cells, whose
// value is the result the program that saved the file stored with them, logical values and error
// constants), or, for a file FreeXL cannot open, every cell.
#include "ExcelBook.h"

#include <QByteArray>
#include <QString>
#include <vector>

struct TXlsCellValue {
    int row;      // 0-based sheet row and column
    int column;
    TWorkbookCellKind kind;
    QString text;
    double number;   // the value of a Number cell
};

struct TXlsSheetCells {
    bool sheetFound = false;   // the workbook has a sheet (the first one is read)
    QString name;
    std::vector<TXlsCellValue> cells;   // in sheet order (row by row)
};

enum class TXlsValues {
    Read,      // `out` holds the cells
    Damaged,   // the workbook stream could not be read; `problem` says why
};

// `file` is a whole .xls file whose structure was checked. A number takes the form a number cell
// of the same format takes from FreeXL: dates "YYYY-MM-DD", date and time "YYYY-MM-DD HH:MM:SS",
// times "HH:MM:SS", other numbers in the General form; a logical value reads 1 or 0, as FreeXL
// gives a logical cell; an error value reads as its code (#N/A). Only the formula cells, logical
// values and error constants are read, or with `allCells` every cell with a value.
// A formula saved with the result "empty text" in a workbook that no calculation engine has
// calculated (it carries no RECALCID record: a library wrote it, storing that result for every
// formula) has no result to take: it is Uncalculated, like a formula whose result cannot be had.
TXlsValues ReadXlsCellValues(const QByteArray& file, bool allCells, TXlsSheetCells& out, QString& problem);

QString ExcelColumnName(int column);   // 1 → A, 27 → AA
