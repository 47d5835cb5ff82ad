#pragma once
// Tfrm_Custom: the base of every module page that is embedded in the host's main window.
//
// On creation it takes the host context, keeps the current function code as the page's function
// code and applies the host's fonts, colours and skin. It registers with winmsg under its class
// name (the most derived class's name once it is shown or its Handle() is asked) and handles:
// 1280 closes the page, 1303 re-applies colours and the input-method hook; everything else goes
// to HandlePageMessage() of the derived page. F1 sends 1296 to the main window; activation sends
// WM_NCACTIVATE (wParam 1) to it. Closing frees the page; its destruction sends WM_COPYDATA 1302
// with the page's function code.
//
// Input method: every TTozzelEdit of the page without an OnEnter handler of its own gets the
// page's handler (Chinese/open edits switch to the operator's SysIME of section RunParameter,
// default "-请选择-"; every other edit to "英语" and closed). A page that gives an edit its own
// OnEnter handler connects it with SetEditOnEnter() so that the hook leaves it alone.
//
// The run: a page works in Run, which its entry hands it where it makes or shows the page. The
// pages lie over one another in the host's page area and stay visible, so a page left open while
// the month is switched on the main page only comes back when the host raises it (its tab
// chosen). Wherever the page is shown or raised, the base takes the run in force into Run once
// control is back in the event loop (an entry that hands the page its run right after showing it
// has done so by then) and, when its agent, months, declaration flag or type differ from the
// page's, calls RunChanged() (a change of the back-entry mode or months alone is taken in quietly).
#include "modcommon_export.h"
#include "FormHostContext.h"
#include "Palvere.h"
#include "WinMsg.h"

#include <QString>
#include <QWidget>
#include <functional>

class QToolBar;
class QVBoxLayout;
class TDataVO;
class TTozzelEdit;
struct TSubAppInfo;

// Connects an edit's own OnEnter handler and marks the edit so the input-method hook skips it.
MODCOMMON_EXPORT void SetEditOnEnter(TTozzelEdit* edit, std::function<void()> handler);
// The input-method handler of the base forms (acts on TTozzelEdit only).
void ApplyEditInputMethod(QWidget* control);
// Hooks every TTozzelEdit below `form` that has no OnEnter handler of its own.
MODCOMMON_EXPORT void HookFormInputMethod(QWidget* form);

class MODCOMMON_EXPORT Tfrm_Custom : public QWidget, public TClassNamedWindow, public TFormHostContext {
    Q_OBJECT
public:
    explicit Tfrm_Custom(QWidget* parent = nullptr);
    ~Tfrm_Custom() override;

    // The host context (TFormHostContext) is read when the page is created; FuncCode is sent with 1302.

    // The window handle under the page's class name.
    intptr_t Handle();
    // Fonts, colours, tool bar colour and the host's skin. Derived pages call the base first.
    virtual void SetXPControls();

    QToolBar* ModuleToolbar() const { return toolbar_; }
    // Where derived pages put their controls (below the tool bar).
    QVBoxLayout* PageLayout() const { return layout_; }

    void HandleWinMessage(TWinMessage& msg) override;

    // The agent, months, declaration flag and type the page lists, stores and acts in.
    TRunState Run;

protected:
    // Messages other than 1280 and 1303.
    virtual void HandlePageMessage(TWinMessage& msg) { (void)msg; }
    // The page was shown or raised in another run than its own: Run holds the run in force now,
    // `before` the one the page worked in. A page that shows or acts on rows of a month reads
    // them again here.
    virtual void RunChanged(const TRunState& before) { (void)before; }
    void keyPressEvent(QKeyEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool event(QEvent* e) override;

private:
    // Once control is back in the event loop: the run in force into Run (RunChanged when it
    // differs), while the page is still shown.
    void queueRunCheck();
    QToolBar* toolbar_ = nullptr;
    QVBoxLayout* layout_ = nullptr;
    bool hooked_ = false;
    bool runCheckQueued_ = false;
};
