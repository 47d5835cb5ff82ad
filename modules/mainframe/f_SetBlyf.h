#pragma once
// Back-entry (补录) set-up: whether an agent may enter back-entry, the dialog that asks its start
// and end months once, and the set-up itself: the range recorded in BLXXB, leftover declaration
// data of those months removed and the agent's taxpayers copied into the back-entry period, all
// in one transaction on the thread that runs them (the progress runner's worker above 100 rows).
// No transaction is open while the dialog is shown.
#include "quenda_export.h"
#include "f_CustomDlg.h"

#include <QString>
#include <functional>

class QLineEdit;
class TTesselDTPicker;
class TModalSpeedButton;

namespace Quenda {

// 0 nothing declared yet, 1 back-entry in force, 2 not set up, 3 finished.
QUENDA_EXPORT int GetBackEntryState(const QString& agent);
// True when back-entry may go on (gsBLQSYF, gsBLZZYF and gsFirstSBYF hold its months); false with
// the reason (empty when the dialog was cancelled or a statement failed before any step ran).
QUENDA_EXPORT bool EnterBackEntry(const QString& agent, QString& message);
// The month after the BLXXB row's end month, else the earliest declared month; empty on failure.
QUENDA_EXPORT QString GetFirstDeclareMonth(const QString& agent);
// "YYYYMM" of the month after.
QUENDA_EXPORT QString NextMonth(const QString& month);

// The range row and the clearing of every month of it (a savepoint inside the caller's
// transaction, a transaction of its own otherwise).
bool SaveBackEntryMonths(const QString& agent, const QString& start, const QString& end);
// The month's declaration undone: its rows undeclared and changed, its bookkeeping deleted.
bool ClearMonthDeclaration(const QString& agent, const QString& month);
// The whole set-up of a chosen range in one transaction; false with the failing step's text
// (nothing is then left of it).
QUENDA_EXPORT bool RunBackEntrySetup(const QString& agent, const QString& start, const QString& end, QString& message);

// The statements of the taxpayer copies by database type (0 desktop, 2 SQL Server, 3 Oracle,
// 4 MySQL); values are bound (:a agent, :f first declared month, :last, :hi, :n block size,
// :qs and :zz the back-entry start and end). Empty for a type without a form.
QUENDA_EXPORT QString BlockMaxIdSQL(int dbType);
QUENDA_EXPORT QString CopyTaxpayersSQL(int dbType);
QUENDA_EXPORT QString CopyForeignersSQL(int dbType);

// The copy steps of the set-up. They run inside the set-up's transaction.
class QUENDA_EXPORT TInitNsrInfo {
public:
    // `agent`: whose taxpayers are copied.
    explicit TInitNsrInfo(const QString& agent) : agent_(agent) {}
    // Active rows of the table that begin in the first declared month; true above `limit`.
    bool CountExceeds(const QString& table, int limit) const;
    // Taxpayers valid in the first declared month now begin in it; then copied in blocks of
    // giBlock rows by ascending id into the back-entry period. `position` gets the share done.
    // `none` is set when no active taxpayer begins in the first declared month.
    bool CopyTaxpayers(QString& message, const std::function<void(int)>& position, bool& none) const;
    bool CopyForeigners(QString& message, const std::function<void(int)>& position) const;

private:
    QString agent_;
};

// "设置补录起止月份": the start month is chosen, the end month is the month before the first
// declared month. It only asks; the caller saves.
class QUENDA_EXPORT Tfrm_SetBlyf : public Tfrm_CustomDlg {
    Q_OBJECT
public:
    explicit Tfrm_SetBlyf(QWidget* parent = nullptr);

    void FormCreate();
    void sBtnCloseClick();   // "确定"
    void sBtnCanceClick();   // "取消"
    bool HasSelfCheck(const QString& start, const QString& end);

    bool Cancelled() const { return cancelled_; }
    QString StartMonth() const { return start_; }
    QString EndMonth() const { return end_; }

    TTesselDTPicker* dtpStart = nullptr;
    QLineEdit* edtEnd = nullptr;
    TModalSpeedButton* sBtnCance = nullptr;

private:
    void resetStart();
    QString agent_;   // the run's agent when the dialog opened
    bool cancelled_ = true;
    QString start_;
    QString end_;
};

}  // namespace Quenda
