#pragma once
// The rules of the two query pages without their widgets: the month lists and the month-range
// check of the page frame, the column-width text, the decode tables of the history page and the
// details page, their statements (every value bound), the listing checks of the history page
// and the income-item table of the details page.
#include "falvin_export.h"
#include "Dorneth.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// The entry "-请选择-" at index 0 of both month lists (and of the ID-type list).
FALVIN_EXPORT QString QueryNoChoice();

// ---- Month lists ----------------------------------------------------------------------------

// The entries "YYYY年MM月" from the largest month down to the smallest, both "YYYYMM" texts taken
// as numbers (January steps back to December of the year before). Empty when either is not a
// month number or the smallest is above the largest.
FALVIN_EXPORT QStringList QueryMonthEntries(const QString& minYM, const QString& maxYM);

// Reads the smallest and the largest `column` of the agent's rows of `table` into min and max
// (result columns given by the aliases). False when the statement cannot run (`ran` false) or
// when the agent has no row (`ran` true, both empty).
bool ReadQueryMonthRange(const QString& table, const QString& column, const QString& minAlias,
                         const QString& maxAlias, const QString& agent, QString& min, QString& max, bool& ran);

// The range check of a search. Indexes are the two lists' current indexes, texts their entries.
// 0 when the search may run (lower and upper then hold the "YYYYMM" bounds, empty when open);
// otherwise the numbered message to show: 6500001 only one side chosen, 6500003 the second month
// before the first.
FALVIN_EXPORT int CheckQueryMonthRange(int index1, const QString& entry1, int index2, const QString& entry2, QString& lower,
                         QString& upper);

// ---- Column widths (section TLConfig of the system configuration file) --------------------

// Every width followed by "|": 300|80|200|.
FALVIN_EXPORT QString FormatColumnWidths(const QList<int>& widths);
// Overrides the widths by the pieces of a saved value: piece i is the text between the i-th and
// the (i+1)-th "|" (the last piece runs to the end); a piece that is no whole number leaves the
// width alone.
FALVIN_EXPORT void ApplyColumnWidths(const QString& saved, QList<int>& widths);

// ---- Decode tables --------------------------------------------------------------------------

// One code-to-text table: a whole number found in `entries` gives its text; any other whole
// number `other`; a value that is no whole number (empty included) `notNumber`.
struct FALVIN_EXPORT TQueryDecode {
    QList<QPair<int, const char*>> entries;
    const char* other;
    const char* notNumber;
    QString Text(const QString& value) const;
};

// The history page's tables.
FALVIN_EXPORT const TQueryDecode& RepReportNames();     // LBID
FALVIN_EXPORT const TQueryDecode& RepFeedbackStates();  // SBFK
FALVIN_EXPORT const TQueryDecode& RepDeductStates();    // KKFK
FALVIN_EXPORT const TQueryDecode& RepDeclareWays();     // SBFS
FALVIN_EXPORT const TQueryDecode& RepFeedbackWays();    // FKFS
// The declaration state of SBBZ with SBFS.
FALVIN_EXPORT QString RepDeclareState(const QString& sbbz, const QString& sbfs);
// "YYYY年MM月" for a 6-character month, else the text as it stands.
FALVIN_EXPORT QString QueryMonthText(const QString& ym);

// The details page's tables.
FALVIN_EXPORT QString SbqkZzlxName(const QString& zzlx);       // 10 身份证 ... any other code: the code itself
FALVIN_EXPORT QString SbqkZzlxCode(const QString& entry);      // ID-type entry to code; any other text "90"
QStringList SbqkZzlxEntries();                   // "-请选择-" and the four ID types of the filter
FALVIN_EXPORT QString SbqkBsName(const QString& bs);           // "2" 自查; anything else 正常

// ---- Statements -----------------------------------------------------------------------------

struct TQueryStatement {
    QString sql;
    TDBParams params;
};

// The history list: the agent's declarations with their categories; a month given in `exact`
// limits it to that SBYF, else `lower` and `upper` bound it when not empty.
FALVIN_EXPORT TQueryStatement RepListStatement(const QString& agent, const QString& exact, const QString& lower,
                                 const QString& upper);

// The table of a declaration category, empty for a category without one (8, 13, 14, 16 to 19).
QString RepTableName(int category);
// Whether the agent has a taxpayer that lets category 2 of a declaration month be listed
// (GJ 156, SFYZS 1, SCBZ 0, DRBZ 1, valid in the month). False with `ok` false when the statement
// cannot run.
bool RepHasTaxpayer(const QString& agent, const QString& month, bool& ok);
// Whether a declaration's category is listed: 1, 2, 3 and 20 always; a category without a table
// never; any other when its table holds a row of the agent with the number (a failing statement
// counts as none).
bool HasTableData(int category, const QString& agent, const QString& number);
// Whether a category can be listed for any number of the agent: false when its table holds no
// row of the agent at all (or it has no table), so that no declaration needs HasTableData.
bool HasAnyTableData(int category, const QString& agent);

// The filters of a details search.
struct TSbqkFilter {
    QString agent;
    QString exact;     // FFYF = this month (the default list)
    QString lower;     // FFYF >= (search)
    QString upper;     // FFYF <=
    QString name;      // as typed; a field that is not empty filters by its trimmed text
    QString zzlx;      // ID-type code, empty: any
    QString zzhm;      // as typed
};
// The details list over KJSDSBGB for the database type (3: dates through TO_CHAR). The name
// and the ID number are patterns with "%" before and after the trimmed text; the operator's
// own wildcards keep their meaning.
FALVIN_EXPORT TQueryStatement SbqkListStatement(const TSbqkFilter& f, int dbType);

// The details list columns, in grid order: field, caption, amount column.
struct TSbqkColumn {
    const char* field;
    const char* caption;
    bool amount;
};
FALVIN_EXPORT const QList<TSbqkColumn>& SbqkColumns();

// ---- Income items (configuration document 1001) ---------------------------------------------

using TSdxmTable = QList<QPair<QString, QString>>;   // code, name
// Every child of the document's "Record" element gives one entry (attributes Sdxmdm, Sdxmmc).
// False when the agent's document is missing or not readable XML.
bool LoadSdxmTable(const QString& docId, const QString& agent, TSdxmTable& table);
// The name of the trimmed code, "其他" when the table has none.
FALVIN_EXPORT QString GetSdxmmc(const TSdxmTable& table, const QString& code);
