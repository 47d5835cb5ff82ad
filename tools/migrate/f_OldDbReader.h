#pragma once
// Readers of an older installation's database: its tables, their columns and their rows, whatever
// engine wrote the file. CopyByColumnName takes the rows of every table the target database
// knows into that database by column name.
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>

class TDBConnection;

class TOldDbReader {
public:
    virtual ~TOldDbReader() = default;
    virtual bool Open(const QString& file, QString& err) = 0;
    virtual QStringList Tables() = 0;                       // user tables only
    virtual QStringList Columns(const QString& table) = 0;
    // Calls `row` with each row's values in the order of Columns(table); stops when it returns
    // false. Dates are ISO texts in the client's form: "YYYY-MM-DD", with " HH:MM:SS" only where
    // there is a time. False (with `err`) when the table or a value cannot be read whole.
    virtual bool ReadRows(const QString& table, const std::function<bool(const QVariantList&)>& row,
                          QString& err) = 0;
};

// The text of a date as an Access file stores it: a double counting the days since 1899-12-30,
// its fraction the time of day (for days before that, the fraction still counts forward from
// midnight: -1.25 is 1899-12-29 06:00). The text is "YYYY-MM-DD", with " HH:MM:SS" only where
// there is a time, rounded to the second. False for a value that is no date Access can hold
// (not a number, or outside 100-01-01 ... 9999-12-31).
bool AccessDateText(double stored, QString& text);

// An Access file (read through libmdb). A file that is no Access database is refused by Open.
std::unique_ptr<TOldDbReader> NewMdbReader();
// A database file of this client (opened read only).
std::unique_ptr<TOldDbReader> NewSqliteReader();

// Copies every table of the reader that `target` has (names compared without letter case),
// the columns both have, in one transaction; on failure nothing is written. `rows` (when given)
// receives the number of rows copied.
bool CopyByColumnName(TOldDbReader& reader, TDBConnection* target, QString& err, qint64* rows = nullptr);
