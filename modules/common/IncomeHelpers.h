#pragma once
// Small helpers shared by the tax rules, the income process classes, the list pages and the edit
// dialogs: period texts and dates, SQL literals per database type, number formatting, the
// tolerant money comparisons, XML row attribute readers and text helpers.
#include "modcommon_export.h"
#include "IncomeRecords.h"
#include "f_DateUtils.h"   // YMToChnText

#include <QIODevice>
#include <QString>
#include <QStringList>
#include <cstdint>

namespace pugi { class xml_node; }

// Database types (gdtLocalDBType).
enum TLocalDBType { dbtAccess = 0, dbtMSDE = 1, dbtSQLServer = 2, dbtOracle = 3, dbtMySQL = 4 };

// ---- Periods and dates ---------------------------------------------------------------------

MODCOMMON_EXPORT QString ChnTextToYM(const QString& text);      // "2009年01月" -> "200901"; other texts unchanged
MODCOMMON_EXPORT QString DateToYMDStr(TDateTime d);             // "YYYYMMDD"
// "YYYYMMDD" -> date. A text that is not a valid date gives 0 and *ok false (ok may be null).
MODCOMMON_EXPORT TDateTime YMDStrToDate(const QString& ymd, bool* ok = nullptr);
MODCOMMON_EXPORT QString DateStrToYMD(const QString& isoDate);  // "YYYY-MM-DD" -> "YYYYMMDD"
// A date text in the run-wide form ("YYYY-MM-DD", optionally with " HH:MM:SS", or "YYYY/MM/DD")
// -> date; 0 and *ok false when it cannot be read.
MODCOMMON_EXPORT TDateTime DateTimeTextToDate(const QString& text, bool* ok = nullptr);

// SQL date literals by database type; the overloads without a type use gdtLocalDBType.
// Access: the text between gsNonStandardTimeCode; Oracle: TO_DATE('...', 'YYYY-MM-DD');
// others: in single quotes.
MODCOMMON_EXPORT QString DateToSQLValue(TDateTime d);
MODCOMMON_EXPORT QString DateToSQLValue(TDateTime d, int dbType);
// The same for a date text as it stands (Oracle: TO_DATE('text') without a format).
QString DateStrToSQLValue(const QString& dateText);
MODCOMMON_EXPORT QString DateStrToSQLValue(const QString& dateText, int dbType);
// A column converted to text, and the text concatenation operator, by database type.
MODCOMMON_EXPORT QString SQLColumnToText(const QString& column, int dbType);
MODCOMMON_EXPORT QString SQLConcatOperator(int dbType);

MODCOMMON_EXPORT int MonthsBetween(TDateTime from, TDateTime to);  // whole months, days ignored
MODCOMMON_EXPORT TDateTime YMFirstDate(const QString& ym);         // first day of "YYYYMM"; 0 when no month
MODCOMMON_EXPORT TDateTime YMLastDate(const QString& ym);          // last day of "YYYYMM"; 0 when no month
// Compares the first days of two months by ">", "<", ">=", "<=", "=", "<>" (A on the left);
// any other operator gives false.
MODCOMMON_EXPORT bool CompareYM(const QString& a, const QString& b, const QString& op);

// ---- Numbers -------------------------------------------------------------------------------

// Kind 2 "0.00", kind 4 "0.00##", kind 6 "0.00####" (a small addend by the value's sign keeps
// binary halves rounding away from zero); other kinds the shortest general form.
MODCOMMON_EXPORT QString FormatFloatByKind(int kind, double value);
// FormatFloatByKind read back as a number.
MODCOMMON_EXPORT double RoundByKind(int kind, double value);
MODCOMMON_EXPORT QString FormatPercent(double rate);             // "17 %"; rates below 1 are multiplied by 100
MODCOMMON_EXPORT double PercentTextToFloat(const QString& text); // "17%" -> 17; 0 when it cannot be read
MODCOMMON_EXPORT int CodeStrToInt(const QString& text);          // -2 when the text is not an integer
MODCOMMON_EXPORT int64_t MoneyToUnits(double amount);            // rounded to cents, times 10000
// Money comparison after rounding both amounts to cents: ">", ">=", "<", "<=", "=", "<>" with
// their plain meaning ("A > B" = A exceeds B by at least one cent); other operators false.
MODCOMMON_EXPORT bool CompareMoney(const QString& op, double a, double b);
// Comparison at 0.0001 granularity: differences below 0.00005 count as equal.
MODCOMMON_EXPORT bool CompareAmount(const QString& op, double a, double b);

inline double IfThenFloat(bool f, double a, double b) { return f ? a : b; }
inline int IfThenInt(bool f, int a, int b) { return f ? a : b; }
inline QString IfThenStr(bool f, const QString& a, const QString& b) { return f ? a : b; }

// ---- XML row attributes --------------------------------------------------------------------

// Errors and missing attributes are collected in texts separated by "、 ".
const QString kListSep = QStringLiteral("、 ");

// Reads a number attribute of a ROW element: a missing attribute goes to `missing` (result 0),
// an amount above 999 999 999.99 goes to `errors` as name[text] (result 0), a non-number that is
// not blank goes to `errors` as the name; the value is rounded by FormatFloatByKind(kind).
MODCOMMON_EXPORT double GetXmlAttrFloat(const pugi::xml_node& row, const QString& name, QString& errors, QString& missing,
                       int kind = 2);
// The same for an integer; 1 000 000 000 or more goes to `errors` as the name.
MODCOMMON_EXPORT int GetXmlAttrInt(const pugi::xml_node& row, const QString& name, QString& errors, QString& missing);

// ---- Texts ---------------------------------------------------------------------------------

MODCOMMON_EXPORT void AppendLine(QString& list, const QString& item);   // CR LF between entries
MODCOMMON_EXPORT QString AppendWithSep(const QString& list, const QString& sep, const QString& item);
// Writes the text (UTF-8 unless `gbk`) and one TAB; false when the write fails.
bool WriteTabField(QIODevice& file, const QString& text, bool gbk = true);
// The text before the first delimiter; with `remove` the source keeps what follows it. Without a
// delimiter the head is the whole source and, with `remove`, the source becomes empty.
MODCOMMON_EXPORT QString CutHeadStr(bool remove, const QString& delimiter, QString& source);
MODCOMMON_EXPORT QString CutHeadStrTrim(bool remove, const QString& delimiter, QString& source);
// The same with the arguments in (source, delimiter, remove) order.
inline QString CutHeadStrTrim(QString& source, const QString& delimiter, bool remove)
{
    return CutHeadStrTrim(remove, delimiter, source);
}
// Deletes the lines that are empty once their TABs are removed and they are trimmed.
MODCOMMON_EXPORT void DeleteEmptyLines(QStringList* lines);
inline void DeleteEmptyLines(QStringList& lines) { DeleteEmptyLines(&lines); }
MODCOMMON_EXPORT QString QuoteSQLText(const QString& text);     // every single quote doubled
// `text` as a quoted SQL text literal ('...' with quotes doubled).
MODCOMMON_EXPORT QString SQLText(const QString& text);
