#pragma once
// Tfrm_evidence_prev: the preview of one withholding tax receipt. It shows the receipt's HTML page
// (written by the receipt process) in the rich-text viewer, which runs no scripts and loads
// nothing from outside, and prints (plain or overlay) or voids that receipt.
#include "drosk_export.h"
#include "f_CustomDlg.h"

#include <QTextBrowser>
#include <functional>

class QAction;
class QFrame;
class QLabel;
class QMenu;
class TModalSpeedButton;
class TTaxPrintProcess;

// The viewer of the receipt page: every resource the page names (images, style sheets, links)
// stays unloaded.
class TReceiptViewer : public QTextBrowser {
    Q_OBJECT
public:
    explicit TReceiptViewer(QWidget* parent = nullptr);
    QVariant loadResource(int type, const QUrl& name) override;
};

class Tfrm_evidence_prev : public Tfrm_CustomDlg {
    Q_OBJECT
public:
    explicit Tfrm_evidence_prev(QWidget* parent = nullptr);

    void SetProcess(TTaxPrintProcess* process) { process_ = process; }
    TTaxPrintProcess* Process() const { return process_; }
    // Reads the HTML file into the viewer; false when it is missing or unreadable.
    bool LoadPage(const QString& file);
    // Buttons, label and prompt for the row's print state.
    void ApplyState(const QString& state, int pages);

    QFrame* ToolBar = nullptr;
    TModalSpeedButton* btnPrint = nullptr;   // opens its menu
    QMenu* PrintMenu = nullptr;
    QAction* NPT = nullptr;                  // "普通"
    QAction* NTD = nullptr;                  // "套打"
    TModalSpeedButton* btnCancel = nullptr;  // "作废"
    TModalSpeedButton* btnClose = nullptr;   // "关闭(&X)"
    QLabel* pnlPromt = nullptr;
    TReceiptViewer* WebMain = nullptr;

    void btnPrintClick();
    void NPTClick() { PrintFromPreview(true); }
    void NTDClick() { PrintFromPreview(false); }
    void PrintFromPreview(bool plain);
    void btnCancelClick();

protected:
    void showEvent(QShowEvent* e) override;

private:
    TTaxPrintProcess* process_ = nullptr;
};

// Shows the preview of the receipt last written by PreviewReceipt, modally. `state` is the list
// row's print state on entry and the receipt's state when the dialog closes.
DROSK_EXPORT void ShowReceiptPreview(QString& state, TTaxPrintProcess* process);
// Tests drive the modal dialog through this hook: called once the dialog is shown.
DROSK_EXPORT void SetEvidencePrevHook(std::function<void(Tfrm_evidence_prev&)> hook);
