#pragma once
#include "morvid_export.h"
#include <functional>
// Inside the correction unit: the one list of tables that starting, cancelling, restoring,
// cleaning up and merging share, the column lists of the tables and their change copies, the
// statements of each database type, and the small context that carries the copy direction and
// level through the steps of one operation.
#include "Dorneth.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace Zcxz {

// One income detail table with a change copy (the table name followed by BG).
struct TDetailTable {
    const char* name;    // upper case
    bool blocks;         // large: copied in id blocks
    bool hasId;          // has an ID column (kept by the copies where the database lets it)
    bool zcidMatch;      // the self-check row names its normal row by ZCID
    bool yearEnd;        // the income month's end date is 31 December of the year before
    bool merged;         // merged row by row (the currency-amount rows are merged by month)
    const char* taken;   // merge: columns taken from the self-check row
    const char* added;   // merge: columns summed
};
// Every detail table, in the order the operations walk them.
const std::vector<TDetailTable>& DetailTables();
MORVID_EXPORT const TDetailTable* FindDetailTable(const QString& name);

// The columns of a table (or its copy) as a statement lists them, for the database type: the
// spec "*" (or "P.*" for a prefix P) gives the table's list, any other spec stays as it is.
// Types 0 and 3 keep the row's id; type 2 and 4 leave the id to the database; other types get an
// empty list for the tables with an id.
MORVID_EXPORT QString GetSQLCols(const QString& table, const QString& spec, int dbType);
// The same for the merge copies: without CBBZ (the statements add it).
MORVID_EXPORT QString GetSQLCols_BkZc(const QString& table, const QString& spec, int dbType);
MORVID_EXPORT bool IsBgTable(const QString& table);

// Copy direction and level of one operation.
struct TXzContext {
    bool backup = false;   // true: live table -> change copy; false: copy -> live table
    int level = 0;         // XZCS written or matched
    int dbType = 0;
    int block = 5000;
};

// A statement with its bound values.
struct TSql {
    QString text;
    TDBParams params;
};
bool Exec(const TSql& s, QString* err = nullptr);
bool Open(const TSql& s, TADOQuery& q);
// Walks the detail tables (the row-merged ones only when `mergedOnly`) with one query each, the
// table's name in lower case standing for "%1" in `sql`: whether any gives a row, and the highest
// integer "l" any gives (0 when none). `failed` is set when a query fails.
bool AnyDetailRow(const QString& sql, const TDBParams& params, bool mergedOnly, bool& failed);
int MaxOverDetailTables(const QString& sql, const std::function<TDBParams(const TDetailTable&)>& params, bool mergedOnly,
    bool& failed);

// ---- statements (built per database type; tested as text for the server types)
// The copy between a detail table and its copy for agent and working month (or the report for a
// declaration number), restricted to (lo, hi] when `ranged`.
MORVID_EXPORT TSql CopyStatement(const TXzContext& c, const QString& source, const QString& target, const QString& keyColumn,
    const QString& agent, const QString& key, bool ranged, qint64 lo = 0, qint64 hi = 0);
// The largest id among the next `block` rows above `lo` that the copy statement selects.
MORVID_EXPORT TSql BlockBoundStatement(const TXzContext& c, const QString& source, const QString& keyColumn, const QString& agent,
    const QString& key, qint64 lo);
// The merge of table T's self-check rows of month `ffyf` into its normal rows (CBBZ 99 afterwards).
MORVID_EXPORT TSql MergeStatement(const TDetailTable& t, int dbType, const QString& agent, const QString& ffyf);
// A date literal (Access #...#, Oracle to_date, others quoted); empty text for an empty date.
QString DateLiteral(const QString& isoDate, int dbType);

// ---- copy steps (inside the caller's transaction; false with the message)
bool CopyJCXXB(const TXzContext& c, const QString& source, const QString& target, const QString& agent,
    const QString& wysbh, QString& message);
bool DelJCXXB(const TXzContext& c, const QString& table, const QString& agent, const QString& wysbh,
    QString& message);
bool CopyMxb(const TXzContext& c, const QString& source, const QString& target, const QString& agent,
    const QString& month, QString& message, bool useBlocks);
bool DelMxb(const TXzContext& c, const QString& table, const QString& agent, const QString& month, QString& message);
bool CopyKjbgb(const TXzContext& c, const QString& source, const QString& target, const QString& agent,
    const QString& wysbh, QString& message);
bool DelKjbgb(const TXzContext& c, const QString& table, const QString& agent, const QString& wysbh,
    QString& message);

// The steps of a cancel or a restore (3.1 to 3.6) with the context's level.
bool RunCancelSteps(TXzContext& c, const QString& agent, const QString& wysbh, const QString& incomeMonth,
    const QString& declarationMonth, int sblx, int cbbz, QString& message);

// One correction operation at a time in the process (nested calls on the same thread pass).
class MORVID_EXPORT TXzGuard {
public:
    TXzGuard();
    ~TXzGuard();
    bool Held() const { return held_; }
    static QString RefusedText();
private:
    bool held_ = false;
};

} // namespace Zcxz
