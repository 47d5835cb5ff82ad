#pragma once
// Window handles and messages between module pages, dialogs and the main window.
//
// A window handle is an intptr_t issued here for a registered object (normally a form); 0 is
// "no window". Every registered window has a class name (the form's class, "Tfrm_MainFrame",
// "Tfrm_Custom" ...) under which FindWindow finds it, and one message handler that receives
// whatever SendMessage or PostMessage delivers to its handle.
//
// Delivery always happens on the interface thread: SendMessage from the interface thread calls
// the handler directly; SendMessage from any other thread blocks on a queued call to the
// interface thread and returns the handler's result; PostMessage always queues.
#include "winmsg_export.h"
#include <QByteArray>
#include <QString>
#include <cstdint>

class QObject;
class QWidget;

// ---- Message numbers -------------------------------------------------------------------------

constexpr unsigned WM_CLOSE = 0x0010;
constexpr unsigned WM_COPYDATA = 0x004A;
constexpr unsigned WM_NCACTIVATE = 0x0086;
constexpr unsigned WM_USER = 0x0400;

// Messages between the modules and the host (plain messages unless marked WM_COPYDATA code).
constexpr unsigned WEXO_MSG_CLOSEPAGE = 1280;          // host -> page: close
constexpr unsigned WEXO_MSG_NOTIFY = 1281;             // page -> main window: notify
constexpr unsigned WEXO_CD_MODALPAGE = 1282;           // WM_COPYDATA: modal page shown ("value|handle|helpflag")
constexpr unsigned WEXO_MSG_HELPCHANGED = 1284;        // page -> main window: help page changed
constexpr unsigned WEXO_MSG_RELOADLIST = 1287;         // host -> list page: reload
constexpr unsigned WEXO_MSG_NETSTATUS = 1288;          // -> Tfrm_Quenda: network flag changed
constexpr unsigned WEXO_MSG_HELP = 1296;               // page -> main window: F1
constexpr unsigned WEXO_CD_PAGEDESTROYED = 1302;       // WM_COPYDATA: page destroyed (text: function code)
constexpr unsigned WEXO_MSG_APPLYCOLORS = 1303;        // host -> pages and dialogs: re-apply colours
constexpr unsigned WEXO_CD_FUNCSWITCH = 1314;          // WM_COPYDATA: "<function code>=0" switches it off
constexpr unsigned WEXO_CD_BEFORESHOW = 1316;          // WM_COPYDATA: before a page is shown (1.1 hosts)
constexpr unsigned WEXO_CD_NOTICECALLBACK = 1318;      // WM_COPYDATA: text "callback"
constexpr unsigned WEXO_MSG_REFRESHMAIN = 1361;        // -> main page: reload both declaration lists

// ---- Messages --------------------------------------------------------------------------------

// The record a WM_COPYDATA message points to through its lParam: the code in dwData, the byte
// count of the text plus its terminating zero in cbData, the zero-ended UTF-8 text in lpData.
// The sender's application handle travels as wParam.
struct COPYDATASTRUCT {
    intptr_t dwData = 0;
    uint32_t cbData = 0;
    void* lpData = nullptr;
};

// One delivered message. The handler sets `result` (returned by SendMessage) and `handled`.
struct TWinMessage {
    unsigned msg = 0;
    intptr_t wParam = 0;
    intptr_t lParam = 0;
    intptr_t result = 0;
    bool handled = false;
};

// The text of a WM_COPYDATA record (empty for a null record or an empty buffer).
WINMSG_EXPORT QString CopyDataText(const COPYDATASTRUCT* cds);
WINMSG_EXPORT QString CopyDataText(const TWinMessage& m);          // m.msg must be WM_COPYDATA
WINMSG_EXPORT intptr_t CopyDataCode(const TWinMessage& m);          // dwData of the record, 0 when none

// ---- Windows ---------------------------------------------------------------------------------

// The one message handler of a registered window.
class WINMSG_EXPORT TWinMsgHandler {
public:
    virtual ~TWinMsgHandler();   // out of line: the type information lives in this library
    virtual void HandleWinMessage(TWinMessage& msg) = 0;
};

// Registers `object` as a window of class `className` whose messages go to `handler` (may be
// null: then messages are accepted and answered 0). Returns its handle; registering the same
// object again returns the same handle and replaces class and handler. The registration ends
// when the object is destroyed or UnregisterWindow is called.
WINMSG_EXPORT intptr_t RegisterWindow(QObject* object, const QString& className, TWinMsgHandler* handler);
WINMSG_EXPORT void UnregisterWindow(intptr_t handle);

WINMSG_EXPORT bool IsWindow(intptr_t handle);
WINMSG_EXPORT intptr_t HandleOfObject(const QObject* object);      // 0 when not registered
QObject* ObjectOfHandle(intptr_t handle);             // null when not (or no longer) registered
WINMSG_EXPORT QWidget* WidgetOfHandle(intptr_t handle);             // null when not a widget
WINMSG_EXPORT QString WindowClassName(intptr_t handle);

// The first registered window (in order of registration) of that class whose window title is
// `title` (any title when empty). 0 when there is none.
WINMSG_EXPORT intptr_t FindWindow(const QString& className, const QString& title = QString());

// Delivers the message and returns the handler's result; 0 for an unknown handle.
WINMSG_EXPORT intptr_t SendMessage(intptr_t handle, unsigned msg, intptr_t wParam = 0, intptr_t lParam = 0);
// Queues the message for the interface thread; false for an unknown handle.
WINMSG_EXPORT bool PostMessage(intptr_t handle, unsigned msg, intptr_t wParam = 0, intptr_t lParam = 0);

// Builds the WM_COPYDATA record for `code` and `text` and sends it with `senderAppHandle` as
// wParam. Returns the handler's result; 0 when the target is unknown.
WINMSG_EXPORT intptr_t SendCopyData(intptr_t target, intptr_t senderAppHandle, intptr_t code, const QString& text);

// The application's own handle (a registered object of class "TApplication" living on the
// interface thread), created on first use.
WINMSG_EXPORT intptr_t ApplicationHandle();

// Mix-in for forms: registers the form on RegisterAsWindow and unregisters it when the form
// goes. The form overrides HandleWinMessage.
class WINMSG_EXPORT TWinMsgWindow : public TWinMsgHandler {
public:
    TWinMsgWindow() = default;
    TWinMsgWindow(const TWinMsgWindow&) = delete;
    TWinMsgWindow& operator=(const TWinMsgWindow&) = delete;
    ~TWinMsgWindow() override;

    intptr_t RegisterAsWindow(QObject* self, const QString& className);
    intptr_t WindowHandle() const { return handle_; }
    void HandleWinMessage(TWinMessage& msg) override { (void)msg; }

private:
    intptr_t handle_ = 0;
};
