#pragma once
// Glue between a module library's pages and the host: embedding a page in the window the host
// hands to a show entry, messages to the main window (class Tfrm_MainFrame), closing a page on
// request. Message numbers are WinMsg.h's WEXO_* constants.
#include "modcommon_export.h"
#include "WinMsg.h"

#include <QString>
#include <cstdint>

class QWidget;

// The module's application handle: what the show entry was given by the host (wParam of every
// WM_COPYDATA the module sends). Defaults to winmsg's ApplicationHandle().
MODCOMMON_EXPORT void SetModuleAppHandle(intptr_t handle);
MODCOMMON_EXPORT intptr_t ModuleAppHandle();

// The main window: the host's main-frame handle, else the first window of class Tfrm_MainFrame;
// 0 when neither exists.
intptr_t MainFrameTarget();

// With a parent window: the form becomes its child, fills its client area, loses its border and
// is shown; when the parameter text holds ModalFormMsg, WM_COPYDATA 1282 is sent with
// "value|handle|helpflag" (help flag on: "1" and the help page set through SetgsHelpHtml, the
// page derived from the value's second "|"-field + ".htm" when none is given). With parent 0 the
// form is shown centred on the main window and on top, and nothing is sent. A non-empty caption
// becomes the form's title. Failures end the routine quietly.
MODCOMMON_EXPORT void ShowFormInMainFrame(intptr_t parentWindow, QWidget* form, const QString& params,
                         const QString& caption = QString(), const QString& helpPage = QString(),
                         bool helpFlag = false);

// Plain message (both parameters 0) to the main window; nothing when there is none.
MODCOMMON_EXPORT void SendMainFrameMsg(unsigned msg);
// WM_COPYDATA record with the code and the text to the main window; nothing when there is none.
MODCOMMON_EXPORT void SendMainFrameCopyData(intptr_t code, const QString& text);

// The declaration page (class Tfrm_DeclareAndFeedback), when one is open, is asked to read its
// list again (plain message 1287, posted): after the declaration data or a declaration's state
// changed elsewhere.
MODCOMMON_EXPORT void PostDeclarePageReload();

// Asks the form to close (its close handler runs; base pages free themselves on close).
MODCOMMON_EXPORT void CloseModuleForm(QWidget* form);

// Library process callback. Nothing of the class library has to be put back on this platform;
// kept for the entries that call it.
void DLLUnloadProc(int reason);
