#pragma once
// The host side of the framework: what the launcher (and tests that stand in for it) set up so
// that the calls of Kestrine.h answer: paths, the current sub-application, company, operator and
// months, the menu configuration that binds function codes to module entries, the main window,
// its page area, status bar and help handler.
#include "kestrine_export.h"
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

class QWidget;
class TDataVO;

// One function of the menu configuration.
struct TFuncEntry {
    enum Kind { Show, Proc, Call };
    QString Code;          // "03021-02-01-00-00"
    QString Caption;
    QString SubApp;        // sub-application code
    QString Folder;        // caption of the folder it sits in (may be empty)
    QString Library;       // module library base name ("corvane" -> libcorvane.so), empty: host
    QString Entry;         // exported entry name
    Kind EntryKind = Show; // Show/Call: entry(app, parent, params); Proc: ModuleProcessProc
    uint32_t Command = 0;  // Proc: command number
    int32_t Value = 0;     // Proc: value
    QString Hint;
    QString Help;          // help page of the function
    QString Image;         // picture of its navigation button (file under Image/)
};

struct TNavGroup {
    QString Caption;
    QStringList Codes;     // function codes, in order
};

struct TSubAppEntry {
    QString Code, Name, Caption, Version, Folder;   // Folder: relative to the app path or absolute
    QString Library;       // main module, with InitSubApp/FreeDLLProc (optional)
    QString Home;          // function shown when the sub-application starts (optional)
};

namespace KestrineHost {

// Paths: the host folder (GetAppPath) and the working folder of the current sub-application
// (GetCurSubAppPath); both get a trailing '/'. Loads the host settings from the folders.
KESTRINE_EXPORT void SetPaths(const QString& appPath, const QString& subAppPath);
// Folders searched for module libraries, in order (the program's folder by default).
KESTRINE_EXPORT void SetModuleSearchPath(const QStringList& folders);
KESTRINE_EXPORT QStringList ModuleSearchPath();

// Menu configuration (XML). Replaces the sub-applications, functions and groups. False with a
// message for a missing or malformed file.
KESTRINE_EXPORT bool LoadMenuConfig(const QString& xmlFile, QString& err);
KESTRINE_EXPORT QList<TSubAppEntry> SubApps();
KESTRINE_EXPORT QList<TFuncEntry> FuncEntries();
KESTRINE_EXPORT QList<TNavGroup> NavGroups();
KESTRINE_EXPORT const TFuncEntry* FindFuncEntry(const QString& code);
// True when the function's library is found and exports its entry (host functions: true when
// a handler is registered).
KESTRINE_EXPORT bool IsFuncAvailable(const QString& code);
// True when the function's library is installed (its file is found), whether or not it loads.
// A function whose library is missing altogether is not offered; one whose library is installed
// but cannot be loaded, or lacks the entry, is offered disabled with the reason.
KESTRINE_EXPORT bool IsFuncInstalled(const QString& code);
// Why an installed function cannot run ("模块…加载失败：…", with the loader's reason); empty when
// it can.
KESTRINE_EXPORT QString FuncUnavailableReason(const QString& code);
// The failures of module libraries found since the last call, each once, for the host to log
// and show; later calls do not repeat them.
KESTRINE_EXPORT QStringList TakeModuleFailures();
KESTRINE_EXPORT void SetCurrentSubApp(const QString& subAppCode);
// A function carried out by the host itself (Library empty in the menu, or overriding it).
KESTRINE_EXPORT void RegisterHostFunction(const QString& code, std::function<bool(QWidget* parent, QString& params)> fn);
void RegisterFuncEntry(const TFuncEntry& entry);     // adds or replaces one function

// Runs InitSubApp of the sub-application's main module (when it has one and exports it) and
// makes it current. False with the module's ResultMsgStr (or a reason) when it refuses.
KESTRINE_EXPORT bool StartSubApp(const QString& subAppCode, QString& msg);

// The database type text GetDBType reports for a connection ("VURAVMainCon" is "MSACCESS"
// until set otherwise).
KESTRINE_EXPORT void SetDBType(const QString& connectionName, const QString& dbType);

// The reason of the last ExecuteFunc failure (also written into the buffer as ExecuteMsg).
KESTRINE_EXPORT QString LastExecuteMsg();

// Main window and page area. Pages shown by Show entries are embedded in the page area; a
// window handed back by a Proc entry is placed there too.
KESTRINE_EXPORT void SetMainFrame(QWidget* mainWindow, QWidget* pageArea);
KESTRINE_EXPORT void SetMainFrameInfo(const QString& version, const QString& caption);
KESTRINE_EXPORT void SetStatusBarHandler(std::function<void(int panel, const QString& text)> fn);
KESTRINE_EXPORT void SetHelpHandler(std::function<void(const QString& page)> fn);  // F1 of the current page
KESTRINE_EXPORT void ShowHelp();                                    // runs the help handler with gsHelpHtml

// Current company and operator.
KESTRINE_EXPORT void SetCompanyFile(const QString& file);           // where the company records live
KESTRINE_EXPORT QString CompanyFile();
KESTRINE_EXPORT bool LoadCompanyRecords(QString& err);              // missing file: no company, true
bool SaveCompanyRecords(QString& err);              // written through a temporary file
// Creates (or renames) the current company record; QYID is generated when empty.
KESTRINE_EXPORT void SetCurrentCompany(const QString& qyid, const QString& qysbh, const QString& qymc, const QString& xzqhdm);
KESTRINE_EXPORT bool HasCurrentCompany();
// Replaces the object entry `bagName` ("QYDSXX", "QYJCXX") of the current company with a copy
// of `bag` and saves the records; QYSBH/QYMC follow NSRSBH/KJYWRMC (QYDSXX) and QYMC (QYJCXX).
// False (records unchanged) when `qyid` is not the current company or the file cannot be saved.
KESTRINE_EXPORT bool WriteCompanyBag(const QString& qyid, const QString& bagName, const TDataVO& bag, QString& err);
KESTRINE_EXPORT void SetCurrentOperator(const QString& code, const QString& name);
KESTRINE_EXPORT void SetCurrentFuncCode(const QString& code);

// Unloads every bound library (after FreeDLLProc of the sub-applications' main modules) and
// forgets the bags. Safe to call twice.
KESTRINE_EXPORT void Shutdown();

}  // namespace KestrineHost
