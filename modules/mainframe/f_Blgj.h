#pragma once
// The back-entry page: the back-entry months with their taxpayer count, income and tax sums and
// declaration status; from it the operator opens the income pages, builds, sends or exports the
// months, fetches or imports the audit results (other modules, by function code, working through
// the run's back-entry months), transfers the audited months into the withholding system and
// leaves back-entry. It lives in the main page's back-entry panel while back-entry mode lasts
// and puts the run state it changed back however it ends.
#include "quenda_export.h"
#include "c_mainframe_backentry.h"
#include "f_CustomForm.h"
#include "Palvere.h"

#include <QString>

class QLabel;
class QMenu;
class TModalSpeedButton;
class TTreeListGrid;

namespace Quenda {

class QUENDA_EXPORT Tfrm_Blgj : public Tfrm_Custom {
    Q_OBJECT
public:
    explicit Tfrm_Blgj(QWidget* parent = nullptr);
    ~Tfrm_Blgj() override;

    void tlMainClick();
    void FuncButtonClick(QObject* sender);
    void sBtnBuildDataClick();
    // The send and feedback items: the months of the condition into the run's back-entry
    // months, then the code.
    void RunForMonths(QObject* sender, const QString& condition, const QString& emptyMessage);
    void sBtnChangeSysClick();
    void sBtnExitClick();
    // The refreshes the host asks for, each in the run (or of the agent) of its entry: the
    // taxpayer counts, the income and tax of the run's income month, the months' states.
    void RefreshNsrs(const TRunState& run);
    void RefreshMxData(const TRunState& run);
    void RefreshHarlox(const QString& agent);
    QString RowMonth(int row) const;
    // Ends back-entry now (the run state put back) and lets the page go once control is back in
    // the event loop; from then on it is no longer the back-entry page.
    void Leave();
    bool Leaving() const { return leaving_; }

    TTreeListGrid* tlMain = nullptr;
    TModalSpeedButton* sbtnNsrxx = nullptr;
    TModalSpeedButton* sbtnTxbb = nullptr;
    TModalSpeedButton* sBtnBuildData = nullptr;
    TModalSpeedButton* sBtnSend = nullptr;
    TModalSpeedButton* sBtnFeedBack = nullptr;
    TModalSpeedButton* sBtnChangeSys = nullptr;
    TModalSpeedButton* sBtnExit = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QMenu* PopupMenu2 = nullptr;
    QMenu* PopupMenu3 = nullptr;
    QAction* sBtnNetDeclare = nullptr;
    QAction* sBtnMediumDeclare = nullptr;
    QAction* sBtnNetFeedBack = nullptr;
    QAction* sBtnMediumFeedback = nullptr;

private:
    // The rows of the run's back-entry months, of its agent.
    void fillRows(const TRunState& run);
    void restoreRunState();
    void popup(TModalSpeedButton* button, QMenu* menu);

    bool leaving_ = false;
    TRunStateScope savedRun_;   // the months, flag and type the page found, put back when it ends
    bool restored_ = false;
};

// The open back-entry page (null when none).
QUENDA_EXPORT Tfrm_Blgj* BackEntryPage();
// ShowBlgj: enters back-entry (asking its months the first time) and shows the page in the main
// page's back-entry panel; a refusal is told.
void ShowBackEntryPage();

}  // namespace Quenda
