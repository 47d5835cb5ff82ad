#pragma once
// Back-entry (补录) set-up: whether an agent may enter back-entry, the dialog that asks its start
// and end months once, and the set-up itself: the range recorded in BLXXB, leftover declaration
// data of those months removed and the agent's taxpayers copied into the back-entry period, all
// in one transaction on the thread that runs them (the progress runner's worker above 100 rows).
// No transaction is open while the dialog is shown.
#include "quenda_export.h"
#include "c_mainframe_backentry.h"
#include "f_CustomDlg.h"
#include "Palvere.h"

#include <QString>

class QLineEdit;
class TTesselDTPicker;
class TModalSpeedButton;

namespace Quenda {

// True when back-entry may go on for the run's agent (the run's back-entry months and gsFirstSBYF
// then hold its months); false with the reason (empty when the dialog was cancelled or a
// statement failed before any step ran).
QUENDA_EXPORT bool EnterBackEntry(const TRunState& run, QString& message);
// The whole set-up of a chosen range for the agent of `run`, the run in force as it starts, in
// one transaction; false with the failing step's text (nothing is then left of it, and the
// back-entry months stay the run's).
QUENDA_EXPORT bool RunBackEntrySetup(const TRunState& run, const QString& start, const QString& end, QString& message);

// "设置补录起止月份": the start month is chosen, the end month is the month before the first
// declared month. It only asks; the caller saves.
class QUENDA_EXPORT Tfrm_SetBlyf : public Tfrm_CustomDlg {
    Q_OBJECT
public:
    // The months of `agent`, the agent of the run that asks.
    explicit Tfrm_SetBlyf(const QString& agent, QWidget* parent = nullptr);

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
    QString agent_;   // the agent of the run that opened the dialog
    bool cancelled_ = true;
    QString start_;
    QString end_;
};

}  // namespace Quenda
