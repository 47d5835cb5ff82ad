#pragma once
// Back-entry (补录) rules without the dialog: the agent's back-entry state and first declared month,
// the range row in BLXXB with the clearing of its months, and the taxpayer copies into the
// back-entry period with their statements by database type.
#include "quenda_export.h"
#include "Palvere.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace Quenda {

// 0 nothing declared yet, 1 back-entry in force, 2 not set up, 3 finished.
QUENDA_EXPORT int GetBackEntryState(const QString& agent);
// The month after the BLXXB row's end month, else the earliest declared month; empty on failure.
QUENDA_EXPORT QString GetFirstDeclareMonth(const QString& agent);
// "YYYYMM" of the month after.
QUENDA_EXPORT QString NextMonth(const QString& month);

// The range row and the clearing of every month of it (a savepoint inside the caller's
// transaction, a transaction of its own otherwise).
bool SaveBackEntryMonths(const QString& agent, const QString& start, const QString& end);
// The month's declaration undone: its rows undeclared and changed, its bookkeeping deleted.
bool ClearMonthDeclaration(const QString& agent, const QString& month);

// The statements of the taxpayer copies by database type (0 desktop, 2 SQL Server, 3 Oracle,
// 4 MySQL); values are bound (:a agent, :f first declared month, :last, :hi, :n block size,
// :qs and :zz the back-entry start and end). Empty for a type without a form.
QUENDA_EXPORT QString BlockMaxIdSQL(int dbType);
QUENDA_EXPORT QString CopyTaxpayersSQL(int dbType);
QUENDA_EXPORT QString CopyForeignersSQL(int dbType);

// The copy steps of the set-up. They run inside the set-up's transaction.
class QUENDA_EXPORT TInitNsrInfo {
public:
    // `run`: whose taxpayers are copied (its agent) and into which back-entry period (its first
    // and last back-entry month).
    explicit TInitNsrInfo(const TRunState& run) : agent_(run.Agent), start_(run.BLQSYF), end_(run.BLZZYF) {}
    // Active rows of the table that begin in the first declared month; true above `limit`.
    bool CountExceeds(const QString& table, int limit) const;
    // Taxpayers valid in the first declared month now begin in it; then copied in blocks of
    // giBlock rows by ascending id into the back-entry period. `position` gets the share done.
    // `none` is set when no active taxpayer begins in the first declared month.
    bool CopyTaxpayers(QString& message, const std::function<void(int)>& position, bool& none) const;
    bool CopyForeigners(QString& message, const std::function<void(int)>& position) const;

private:
    QString agent_;
    QString start_, end_;
};

// Whether a self-check of the agent falls in the months from start to end; `ok` false when the
// query failed.
bool HasSelfCheckInRange(const QString& agent, const QString& start, const QString& end, bool& ok);

// Month figures of the agent.
int CountMonthTaxpayers(const QString& agent, const QString& month);
// Income and tax in ten-thousandths, added exactly; false when a table's query failed (the
// tables after it add nothing).
bool SumMonthIncomeTax(const QString& agent, const QString& month, qint64& income, qint64& tax);
QString GetBackEntryStatusText(const QString& agent, const QString& month);
// Every month from start to end, both included.
QStringList BackEntryMonthList(const QString& start, const QString& end);

// The back-entry page's months from start to end, with the agent: those without a declaration or
// with an unsent one (to build); those whose declaration meets `condition` (to send or fetch);
// the count of those audited. False when a query failed.
bool BackEntryMonthsToBuild(const QString& agent, const QString& start, const QString& end, QStringList& months);
bool BackEntryMonthsWhere(const QString& agent, const QString& condition, const QString& start, const QString& end,
                          QStringList& months);
bool CountAuditedBackEntryMonths(const QString& agent, const QString& start, const QString& end, qint64& count);
// The audited months go into the withholding system and back-entry ends, in one transaction;
// false with the database's reason.
bool TransferBackEntry(const QString& agent, QString& message);

}  // namespace Quenda
