#pragma once
// Tfrm_CustomDlg: the base of every modal dialog of the module libraries.
//
// Title panel pnlTop with the heading lbBusinessName (set by each dialog), the bevel Bevel1, the
// hidden label ORVEX and the close button sBtnClose (rejects the dialog). Registers with winmsg
// under its class name and handles 1303 only (it does not close on 1280 and sends nothing when
// destroyed). F1 while the dialog itself has the focus sends 1296. Dialogs are run modally by
// their show functions, which own and free them.
#include "modcommon_export.h"
#include "FormHostContext.h"
#include "WinMsg.h"

#include <QDialog>
#include <QString>

class QFrame;
class QLabel;
class QVBoxLayout;
class TDataVO;
class TModalSpeedButton;
struct TSubAppInfo;

class MODCOMMON_EXPORT Tfrm_CustomDlg : public QDialog, public TClassNamedWindow, public TFormHostContext {
    Q_OBJECT
public:
    explicit Tfrm_CustomDlg(QWidget* parent = nullptr);
    ~Tfrm_CustomDlg() override;

    // The host context (TFormHostContext) is read when the dialog is created.

    intptr_t Handle();
    // Fonts, colours (the top panel takes gclTopBarColor) and the host's skin.
    virtual void SetXPControls();
    // Window caption and business name in one call.
    void SetTitles(const QString& caption, const QString& businessName);
    void SetCaptions(const QString& caption, const QString& businessName) { SetTitles(caption, businessName); }

    QFrame* pnlTop = nullptr;
    QLabel* lbBusinessName = nullptr;
    QFrame* Bevel1 = nullptr;
    QLabel* ORVEX = nullptr;
    TModalSpeedButton* sBtnClose = nullptr;

    // Where derived dialogs put their controls (between the title panel and the bevel).
    QVBoxLayout* ClientLayout() const { return client_; }
    // The row of the close button; derived dialogs add their buttons before it.
    QLayout* ButtonLayout() const;

    void HandleWinMessage(TWinMessage& msg) override;

protected:
    virtual void HandleDialogMessage(TWinMessage& msg) { (void)msg; }
    void keyPressEvent(QKeyEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    QVBoxLayout* client_ = nullptr;
    QLayout* buttons_ = nullptr;
};
