#pragma once
// Tfrm_evidence_print: the receipt page. A search panel (payment months, name, ID type, ID
// number), a paged grid of the taxpayers with their taxable amount, tax paid and receipt print
// state, and the commands to preview one receipt, print the selected taxpayers' receipts (plain
// or overlay) and void printed ones. The data work is the receipt process's (c_tax_print.h).
//
// The page is one instance for the module, created by ShowEvidencePrint or command 6701 of
// ModuleProcessProc and freed when it closes. Its receipt process is made when it is first
// needed, so a page placed by command 6701 before any InitPage works as well.
#include "drosk_export.h"
#include "f_CustomForm.h"

#include <QString>
#include <memory>

class QAction;
class QFrame;
class QLabel;
class QMenu;
class QSpinBox;
class TModalSpeedButton;
class TTaxPrintProcess;
struct TRunState;
class TTesselComboBox;
class TTozzelEdit;
class TTreeListGrid;
struct TReceiptCondition;

class DROSK_EXPORT Tfrm_evidence_print : public Tfrm_Custom {
    Q_OBJECT
public:
    explicit Tfrm_evidence_print(QWidget* parent = nullptr);
    ~Tfrm_evidence_print() override;

    // The receipt process, made where the page starts (StartRun); a page handed out by command
    // 6701 starts its run at its first use, an operator's action or its first show.
    TTaxPrintProcess* Process();
    bool HasProcess() const { return bool(process_); }
    // Where the page starts (its entry, its first show, the host's reload): makes the process in
    // the run's agent and accounting month when the page has none; a page keeps its process.
    void StartRun(const TRunState& run);

    void InitPage();
    void FillSearchLists();
    TReceiptCondition BuildSearchCondition() const;
    void FillPrintList();
    void RefreshPageInfo();
    void SetButtonStates(const QString& state);
    bool HasUnprintedSelected() const;
    bool HasPrintedSelected() const;
    bool PrintNode(int row, QString& message, bool batch, bool plain, bool prompt);
    bool CancelNode(int row, QString& message, bool batch);
    void BatchPrint(bool plain);

    // Handlers.
    void btnSearchClick();
    void btnClearClick();
    void cbFFYFBgnSelect(int tag);
    void findClick();
    void sbtnGotoClick(const QString& hint);
    void TLMainSelectionChanged();
    void TLMainDblClick(int row);
    void NPTClick() { BatchPrint(true); }
    void NDTClick() { BatchPrint(false); }
    void btnCancelClick();
    void btnCloseClick();
    void SelectAllRows();   // Ctrl+A on the grid

    // Controls (objectNames as the fields).
    TModalSpeedButton* btnPrint = nullptr;
    QMenu* PrintMenu = nullptr;
    QAction* NPT = nullptr;
    QAction* NDT = nullptr;
    TModalSpeedButton* btnCancel = nullptr;
    TModalSpeedButton* find = nullptr;
    TModalSpeedButton* btnClose = nullptr;
    QFrame* PnlSearch = nullptr;
    TTesselComboBox* cbFFYFBgn = nullptr;
    TTesselComboBox* cbFFYFEnd = nullptr;
    TTesselComboBox* cbXM = nullptr;
    TTesselComboBox* cbZZLX = nullptr;
    TTozzelEdit* edZZHM = nullptr;
    TModalSpeedButton* btnSearch = nullptr;
    TModalSpeedButton* btnClear = nullptr;
    QFrame* PagingBar = nullptr;   // hidden
    TModalSpeedButton* sbtnFirst = nullptr;
    TModalSpeedButton* sbtnPrevious = nullptr;
    TModalSpeedButton* sbtnNext = nullptr;
    TModalSpeedButton* sbtnLast = nullptr;
    QLabel* lblText = nullptr;
    QSpinBox* sedtGoto = nullptr;
    TModalSpeedButton* sbtnGoto = nullptr;
    QFrame* PageBar = nullptr;
    TModalSpeedButton* pre = nullptr;
    QLabel* Label5 = nullptr;
    TModalSpeedButton* next = nullptr;
    QLabel* Label7 = nullptr;
    TTreeListGrid* TLMain = nullptr;
    QLabel* lbFooter = nullptr;    // the grid's footer: the count and the two sums

    // Grid columns.
    enum { colXM, colZZLX, colZZHM, colSDYF, colJSJE, colSJSE, colState };

    void SetXPControls() override;

protected:
    void HandlePageMessage(TWinMessage& msg) override;
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    QString rowName(int row) const;
    // Asks whether the receipts of the chosen rows are to be printed or cancelled (verb).
    bool ConfirmRows(const QList<int>& rows, const QString& verb) const;
    QString rowState(int row) const;
    bool rowKey(int row, QString& zzlx, QString& zzhm, QString& begin, QString& end) const;
    void runList(const QString& listSQL);
    void refreshFooter();

    std::unique_ptr<TTaxPrintProcess> process_;
    std::unique_ptr<TReceiptCondition> condition_;
    QString begin_, end_;
};

// The page of the module while it exists (tests).
DROSK_EXPORT Tfrm_evidence_print* EvidencePrintPage();

extern "C" {
DROSK_EXPORT int ShowEvidencePrint(intptr_t appHandle, intptr_t parentWindow, char* params);
DROSK_EXPORT void ModuleProcessProc(uint32_t command, int32_t value, intptr_t appHandle,
                                                              intptr_t* outWindow);
}
