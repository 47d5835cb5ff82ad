#pragma once
// Tfrm_DeclareAndFeedback: the declaration page. It shows what its presenter holds: the tables
// about to be sent, the state of the current declaration and its tax amounts, and the two
// actions 申报 and 获取反馈 by the chosen send method.
#include "harlox_export.h"
#include "c_declare_presenter.h"
#include "f_CustomForm.h"

#include <QTimer>

class QLabel;
class QFrame;
class TTreeListGrid;
class TTesselComboBox;
class TModalSpeedButton;
class TTozzelEdit;

class HARLOX_EXPORT Tfrm_DeclareAndFeedback : public Tfrm_Custom {
    Q_OBJECT
public:
    explicit Tfrm_DeclareAndFeedback(QWidget* parent = nullptr);
    ~Tfrm_DeclareAndFeedback() override;

    TDeclarePresenter* Presenter = nullptr;

    TTreeListGrid* TL = nullptr;
    TTesselComboBox* cbxSendMethod = nullptr;
    TModalSpeedButton* tbtnDeclare = nullptr;
    TModalSpeedButton* tbtnFeedback = nullptr;
    QLabel* pnlNote = nullptr;
    TTozzelEdit* edtDeclareResult = nullptr;
    TTozzelEdit* edtynse = nullptr;
    TTozzelEdit* edtsjse = nullptr;
    TTozzelEdit* edtwjse = nullptr;
    QTimer* TimerFk = nullptr;

    // The page's start: send methods, the list, and the feedback hold for the network way.
    // False (the message shown, the page closed) when the page cannot work now.
    bool FormShow();
    void InitSendMethods();
    void SetXPControls() override;
    // The list and the state read again once control is back in the event loop (several asks
    // make one reload): on the reload message 1287 that follows a build or a stored feedback,
    // and when the page is shown again or raised over the other pages.
    void QueueReload();

protected:
    void closeEvent(QCloseEvent* e) override;
    void HandlePageMessage(TWinMessage& msg) override;
    bool event(QEvent* e) override;

private:
    void refresh();
    void sendMethodSelected(int index);
    bool shown_ = false;
    bool reloadQueued_ = false;
};

// The module's page instance (null when none is open).
HARLOX_EXPORT Tfrm_DeclareAndFeedback* DeclarePage();

extern "C" {
// Bound by the host by name (function code 03031-03-01-00-00).
HARLOX_EXPORT int ShowDeclareAndFeedback(intptr_t appHandle, intptr_t parentWindow,
                                                                  char* params);
}
