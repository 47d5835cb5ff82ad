#pragma once
// The host framework the modules live in: host context (handles, paths, sub-application,
// function code, operator, agent, months, database type), settings, running another function by
// its code, the main window's status bar and help page, and the skin and colour globals
// (Yarrel.h, included here).
//
// Everything here is called on the interface thread unless noted. Bags returned here are owned
// by the host and stay valid until the host replaces them (HostSetup.h); callers never free them.
#include "kestrine_export.h"
#include "Yarrel.h"
#include "f_GlobalDefine.h"

#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>

class TDataVO;
class QWidget;

// Size of the parameter buffer the host hands to module entries (bytes, terminating zero
// included). Callers of ExecuteFunc may pass a smaller buffer together with its size.
constexpr std::size_t kExecuteBufferSize = kParamTextCapacity;

// ---- Host context ----------------------------------------------------------------------------

// The main-frame information record.
struct TMainFrameInfo {
    QString Version;          // host version text, as "V1.2.011"
    QString Caption;          // main window title
    TDataVO* Params = nullptr;  // main-frame parameters ("innerver" ...), owned by the host
};

// The information record of one sub-application.
struct TSubAppInfo {
    QString Code;             // five-digit code, as "03000"
    QString Name;
    QString Caption;
    QString Path;             // its folder, ending with '/'
    QString Version;          // as "v1.2.000"
};

KESTRINE_EXPORT intptr_t GetAppHandle();                  // the application's window handle (winmsg)
KESTRINE_EXPORT intptr_t GetMainFrameHandle();            // the main window's handle, 0 when it has none
// The main-frame information (never null). The parameter text is accepted and not read.
KESTRINE_EXPORT const TMainFrameInfo* GetMainFrameInfo(const QString& params = QString());
KESTRINE_EXPORT TDataVO* GetMainFrameDataVO();            // main-frame data: DLCS_CZY_DM, DLCS_ISPASSED, DLCS_NSRSBH ...

KESTRINE_EXPORT QString GetAppPath();                     // the host's installation folder, ending with '/'
KESTRINE_EXPORT QString GetCurSubAppPath();               // the current sub-application's folder, ending with '/'
QString GetSubAppPath(const QString& subAppCode);  // that sub-application's folder ('' if unknown)
KESTRINE_EXPORT QString GetCurSubAppCode();
void GetCurSubAppCode(QString& code);     // by-reference form
KESTRINE_EXPORT QString GetCurFuncCode();                 // function code of the function being run or shown
KESTRINE_EXPORT const TSubAppInfo* GetCurSubAppInfo();    // never null
KESTRINE_EXPORT TSubAppInfo* GetpSubAppInfo(const QString& subAppCode);  // null when unknown
QStringList GetALLSubAppCodeList();
KESTRINE_EXPORT TDataVO* GetCurSubAppVo();                // the current sub-application's bag
KESTRINE_EXPORT TDataVO* GetCompanyInfoVO();              // company bag: QYID, XZQHDM, QYSBH, QYMC, object QYDSXX
KESTRINE_EXPORT TDataVO* GetUserInfoVO();                 // operator bag: CZY_DM, CZY_MC
KESTRINE_EXPORT QWidget* GetCurParentForm();              // the form modules pass as parent (the page area)
KESTRINE_EXPORT QWidget* GetgsMainFrameParentForm();      // the main window
// The host's accounting and current months are Obrisk's GetCurrentAccountantYM() and
// GetCurrentYM() (f_SysUnit.h): the host keeps the calendar months.

// Database type text of a named connection ("MSACCESS", "MSDE", "MSSQLSERVER", "ORACLE",
// "MYSQL"). The desktop database "VURAVMainCon" is "MSACCESS" (type 0). False with a message
// for an unknown connection.
KESTRINE_EXPORT bool GetDBType(const QString& connectionName, QString& message, QString& dbType);
KESTRINE_EXPORT QString GetDBType(const QString& connectionName);

// Bag of the communication-configuration objects of a sub-application; "GRSDSFSJSCOMMUNICATION"
// is the tax server's. Each object entry is a TCommuniConfig (KestrineCommuni.h):
// read it with bag->getObject<TCommuniConfig>(name).
// Filled from section `Communication` of the sub-application's SysConfig.ini. Never null.
KESTRINE_EXPORT TDataVO* GetComConfigVO(const QString& subAppCode);

// Function codes of the host's open pages, oldest first.
KESTRINE_EXPORT void GetCurTabList(QStringList& codes);

// ---- Settings --------------------------------------------------------------------------------

// Host system settings (SysConfig.ini of the host folder) and user settings (UserConfig.ini of
// the current sub-application's folder): the value, or `def` when the key is absent.
KESTRINE_EXPORT QString GetSysConfigParam(const QString& section, const QString& key, const QString& def = QString());
KESTRINE_EXPORT QString GetUserConfigParam(const QString& section, const QString& key, const QString& def = QString());
bool SetSysConfigParam(const QString& section, const QString& key, const QString& value);
KESTRINE_EXPORT bool SetUserConfigParam(const QString& section, const QString& key, const QString& value);

// ---- Text helper -----------------------------------------------------------------------------

// The trimmed text before the first `delimiter` of `source` (the whole trimmed text when there
// is none). With `remove`, `source` keeps only what follows the delimiter (empty when none).
KESTRINE_EXPORT QString FetchHeadstrTrim(bool remove, const QString& delimiter, QString& source);

// ---- Running functions -----------------------------------------------------------------------

// Runs the function bound to `funcCode` with the parameter text in `buffer` (zero-ended UTF-8,
// `capacity` bytes including the zero); the function may rewrite the buffer. True when the
// function ran. On failure the buffer receives an "ExecuteMsg=<reason>" entry (added to the
// parameter text) and the result is false. The text written back never exceeds capacity - 1
// bytes and never splits a character.
KESTRINE_EXPORT bool ExecuteFunc(QWidget* parent, const char* funcCode, char* buffer, std::size_t capacity = kExecuteBufferSize);
KESTRINE_EXPORT bool ExecuteFunc(QWidget* parent, const QString& funcCode, QString& params);

// ---- Main window -----------------------------------------------------------------------------

// Sets a panel (0-based) of the main window's status bar.
KESTRINE_EXPORT void SetFrameStatusBar(int panel, const QString& text);
KESTRINE_EXPORT QString GetFrameStatusBar(int panel);

// The help page that F1 on the current page opens (a page name as "6303.htm#anchor").
extern KESTRINE_EXPORT QString gsHelpHtml;
KESTRINE_EXPORT void SetgsHelpHtml(const QString& helpPage);
KESTRINE_EXPORT QString GetgsHelpHtml();

// The host's current input method (text) and whether the help panel is shown.
extern KESTRINE_EXPORT QString gsCurrentIME;

// ---- Module entries --------------------------------------------------------------------------
// Entries of module libraries, exported extern "C" and bound by name.

extern "C" {
// Show entries and other function entries: application handle, parent window, parameter
// buffer of kExecuteBufferSize bytes (may be rewritten). The result is 1 when the function ran.
typedef int (*TFuncEntryProc)(intptr_t appHandle, intptr_t parentWindow, char* params);
// Commands without a page: command, value, application handle, out window (0 or a page the
// host places in its page area).
typedef void (*TModuleProcessProc)(uint32_t command, int32_t value, intptr_t appHandle, intptr_t* outWindow);
// Start and end of a sub-application's main module.
typedef uint8_t (*TInitSubAppProc)(intptr_t appHandle, char* params);
typedef uint8_t (*TFreeDLLProc)(intptr_t appHandle, intptr_t unused);
}
