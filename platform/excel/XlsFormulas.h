#pragma once
// The cells of an .xls workbook's first sheet that FreeXL hands over without their value:
// formula cells, whose value is the result the program that saved the file stored with them,
// and error constants. Read from the workbook stream of the compound file, opened through libgsf.
#include <QByteArray>
#include <QString>
#include <vector>

struct TXlsCellValue {
    int row;      // 0-based sheet row and column
    int column;
    QString text;
};

enum class TXlsValues {
    Read,      // `cells` holds the values, in sheet order (row by row)
    Damaged,   // the workbook stream could not be read; `problem` says why
    BadCell,   // a cell's value cannot be had (an error result, a formula without a stored
               // result); `problem` names the first such cell
};

// `file` is a whole .xls file whose structure was checked. A formula's number takes the form a
// number cell of the same format takes from FreeXL: dates "YYYY-MM-DD", date and time
// "YYYY-MM-DD HH:MM:SS", times "HH:MM:SS", other numbers in the General form; a logical result
// reads 1 or 0, as FreeXL gives a logical cell. An error constant reads as its code (#N/A).
TXlsValues ReadXlsCellValues(const QByteArray& file, std::vector<TXlsCellValue>& cells, QString& problem);

// What keeps a cell from being read, named by the cell ("第5行第3列（C5）的公式结果为错误值#DIV/0!"):
// `error` the error value of its result, or empty for a formula without a stored result. Row and
// column are 1-based sheet places. Both readers of workbooks word it alike.
QString FormulaCellProblem(int row, int column, const QString& error);
QString ExcelColumnName(int column);   // 1 → A, 27 → AA
