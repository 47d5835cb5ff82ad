/*
 * Holds what the host program tells its pages: folders, main window, current operator,
 * sub-application, status texts and help page. The KestrineHost functions fill one process-wide
 * HostState, and the free functions read it back. SetPaths() has to run before the settings
 * functions are used, as both ini file paths are built from the folders it stores. Pointers
 * returned from here belong to that state, so callers must not delete them.
 */
#include "Kestrine.h"
#include "KestrineHost.h"
#include "KestrineState.h"

#include "f_DataVO.h"
#include "f_GlobalDefine.h"
#include "f_SysUnit.h"
#include "WinMsg.h"

#include <QCoreApplication>
#include <QDir>
#include <QThread>
#include <QUuid>
#include <QWidget>

#include <cstring>

QString gsHelpHtml;
QString gsCurrentIME;

namespace kestrine {

HostState& state()
{
    // Created on the first call, so it is ready whichever function is called first.
    static HostState s;
    return s;
}

QString withSlash(QString path)
{
    // "C:\app" becomes "C:/app/". An empty path stays empty, since a lone "/" would mean the root
    // folder and defeat the isEmpty() tests on these paths.
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!path.isEmpty() && !path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path;
}

}  // namespace kestrine

using kestrine::state;

// ---- Host context ----------------------------------------------------------------------------

intptr_t GetAppHandle()
{
    return ApplicationHandle();
}

intptr_t GetMainFrameHandle()
{
    QWidget* w = state().mainWindow.data();
    return w ? HandleOfObject(w) : 0;
}

const TMainFrameInfo* GetMainFrameInfo(const QString& params)
{
    (void)params;
    HostState& s = state();
    // The raw pointer is set again on each call; mainFrameParams keeps the ownership.
    s.mainFrameInfo.Params = s.mainFrameParams.get();
    return &s.mainFrameInfo;
}

TDataVO* GetMainFrameDataVO()
{
    return state().mainFrameData.get();
}

QString GetAppPath()
{
    return state().appPath;
}

QString GetCurSubAppPath()
{
    HostState& s = state();
    return s.subAppPath.isEmpty() ? s.appPath : s.subAppPath;
}

QString GetSubAppPath(const QString& subAppCode)
{
    HostState& s = state();
    // The current sub-application is matched before the list. While no current code is set, an
    // empty argument matches too and gives the current path.
    if (subAppCode == s.curSubApp.Code)
        return GetCurSubAppPath();
    for (const TSubAppInfo& a : s.subApps)
        if (a.Code == subAppCode)
            return a.Path;
    return QString();
}

QString GetCurSubAppCode()
{
    return state().curSubApp.Code;
}

void GetCurSubAppCode(QString& code)
{
    code = GetCurSubAppCode();
}

QString GetCurFuncCode()
{
    return state().curFuncCode;
}

const TSubAppInfo* GetCurSubAppInfo()
{
    HostState& s = state();
    // Path is worked out again on each call, so a value written into it by a caller does not last.
    s.curSubApp.Path = GetCurSubAppPath();
    return &s.curSubApp;
}

// Gives a pointer into the state itself, so changes through it are seen by everyone. One to a list
// entry is good only while that entry stays in subApps. Null for an unknown code.
TSubAppInfo* GetpSubAppInfo(const QString& subAppCode)
{
    HostState& s = state();
    if (subAppCode == s.curSubApp.Code) {
        s.curSubApp.Path = GetCurSubAppPath();
        return &s.curSubApp;
    }
    for (TSubAppInfo& a : s.subApps)
        if (a.Code == subAppCode)
            return &a;
    return nullptr;
}

QStringList GetALLSubAppCodeList()
{
    QStringList codes;
    for (const TSubAppInfo& a : state().subApps)
        codes << a.Code;
    // The current code stands in only when the list is empty; it is not added to a filled list
    // that lacks it.
    if (codes.isEmpty() && !state().curSubApp.Code.isEmpty())
        codes << state().curSubApp.Code;
    return codes;
}

TDataVO* GetCurSubAppVo()
{
    return state().subAppVo.get();
}

TDataVO* GetCompanyInfoVO()
{
    return state().companyVo.get();
}

TDataVO* GetUserInfoVO()
{
    return state().userVo.get();
}

QWidget* GetCurParentForm()
{
    HostState& s = state();
    // Pages go into the page area when there is one, else straight into the main window; null when
    // neither is set.
    return s.pageArea ? s.pageArea.data() : s.mainWindow.data();
}

QWidget* GetgsMainFrameParentForm()
{
    return state().mainWindow.data();
}

// ---- Settings --------------------------------------------------------------------------------

namespace {

QString readIni(const QString& file, const QString& section, const QString& key, const QString& def)
{
    QString v;
    ReadIniValueStr(file, section, key, def, v);
    return v;
}

QString sysConfigFile()
{
    return GetAppPath() + QStringLiteral("SysConfig.ini");
}

QString userConfigFile()
{
    // User settings follow the current sub-application's folder, while system settings stay in the
    // program folder. With no sub-application folder given, both files lie side by side.
    return GetCurSubAppPath() + QStringLiteral("UserConfig.ini");
}

}  // namespace

QString GetSysConfigParam(const QString& section, const QString& key, const QString& def)
{
    return readIni(sysConfigFile(), section, key, def);
}

QString GetUserConfigParam(const QString& section, const QString& key, const QString& def)
{
    return readIni(userConfigFile(), section, key, def);
}

bool SetSysConfigParam(const QString& section, const QString& key, const QString& value)
{
    return WriteIniValueString(sysConfigFile(), section, key, value);
}

bool SetUserConfigParam(const QString& section, const QString& key, const QString& value)
{
    return WriteIniValueString(userConfigFile(), section, key, value);
}

// ---- Text helper -----------------------------------------------------------------------------

QString FetchHeadstrTrim(bool remove, const QString& delimiter, QString& source)
{
    // An empty delimiter counts as not found. indexOf() would report it at 0, and a caller looping
    // over the text would get empty heads without end.
    const int at = delimiter.isEmpty() ? -1 : int(source.indexOf(delimiter));
    if (at < 0) {
        const QString all = source.trimmed();
        if (remove)
            source.clear();
        return all;
    }
    const QString head = source.left(at).trimmed();
    // With "a ; b" and ";" this returns "a" and leaves " b"; the rest is trimmed only when it is
    // fetched. The last piece clears the source, so a loop can stop on an empty one.
    if (remove)
        source = source.mid(at + delimiter.size());
    return head;
}

// ---- Main window -----------------------------------------------------------------------------

void SetFrameStatusBar(int panel, const QString& text)
{
    // A worker's status text is shown by the interface thread.
    QCoreApplication* app = QCoreApplication::instance();
    if (app && QThread::currentThread() != app->thread()) {
        // Queued, so the worker goes on before the text is stored, and reading it back at once may
        // still give the old one. Panel and text are captured by value because the call outlives
        // this one.
        QMetaObject::invokeMethod(app, [panel, text]() { SetFrameStatusBar(panel, text); }, Qt::QueuedConnection);
        return;
    }
    HostState& s = state();
    if (panel < 0)
        return;
    // Stored before the handler runs, so a handler that reads the panel back gets the new text.
    // Without a handler the text is still kept.
    s.statusTexts[panel] = text;
    if (s.statusHandler)
        s.statusHandler(panel, text);
}

QString GetFrameStatusBar(int panel)
{
    return state().statusTexts.value(panel);
}

void SetgsHelpHtml(const QString& helpPage)
{
    gsHelpHtml = helpPage;
}

QString GetgsHelpHtml()
{
    return gsHelpHtml;
}

void GetCurTabList(QStringList& codes)
{
    codes.clear();
    HostState& s = state();
    // Entries whose page is gone are skipped but stay in openPages.
    for (const auto& p : s.openPages)
        if (!p.page.isNull())
            codes << p.funcCode;
}

// ---- Host side -------------------------------------------------------------------------------

namespace KestrineHost {

// The paths are stored first because the steps after them read them back, the user setting through
// GetCurSubAppPath(). An empty sub-application path falls back on the program path.
void SetPaths(const QString& appPath, const QString& subAppPath)
{
    HostState& s = state();
    s.appPath = kestrine::withSlash(appPath);
    s.subAppPath = kestrine::withSlash(subAppPath.isEmpty() ? appPath : subAppPath);
    // The folder is looked up at each call, so later path changes are followed.
    SetAppPathProvider([]() { return GetCurSubAppPath(); });
    LoadSkinSettings(s.appPath + QStringLiteral("SysConfig.ini"));
    gsCurrentIME = GetUserConfigParam(QStringLiteral("RunParameter"), QStringLiteral("SysIME"));
    s.comConfigs.clear();
}

void SetMainFrame(QWidget* mainWindow, QWidget* pageArea)
{
    HostState& s = state();
    s.mainWindow = mainWindow;
    s.pageArea = pageArea;
    // Registered only when it has no handle yet, so a second call with the same area does not
    // register it again.
    if (pageArea && !HandleOfObject(pageArea))
        RegisterWindow(pageArea, QStringLiteral("TPanel"), nullptr);
}

void SetMainFrameInfo(const QString& version, const QString& caption)
{
    HostState& s = state();
    s.mainFrameInfo.Version = version;
    s.mainFrameInfo.Caption = caption;
    // The version is held twice, here and in mainFrameInfo; both have to change together, as in
    // the constructor.
    s.mainFrameParams->setStringParameter(QStringLiteral("innerver"), version);
}

void SetStatusBarHandler(std::function<void(int, const QString&)> fn)
{
    state().statusHandler = std::move(fn);
}

void SetHelpHandler(std::function<void(const QString&)> fn)
{
    state().helpHandler = std::move(fn);
}

void ShowHelp()
{
    // Without a handler this does nothing; the help page stays set.
    if (state().helpHandler)
        state().helpHandler(gsHelpHtml);
}

void SetCurrentOperator(const QString& code, const QString& name)
{
    HostState& s = state();
    s.userVo->setStringParameter(QStringLiteral("CZY_DM"), code);
    s.userVo->setStringParameter(QStringLiteral("CZY_MC"), name);
    s.mainFrameData->setStringParameter(QStringLiteral("DLCS_CZY_DM"), code);
    // The flag depends on the code alone: "0" for an empty code, "1" for any other, whatever the
    // name.
    s.mainFrameData->setStringParameter(QStringLiteral("DLCS_ISPASSED"), code.isEmpty() ? QStringLiteral("0")
                                                                                         : QStringLiteral("1"));
}

void SetCurrentFuncCode(const QString& code)
{
    state().curFuncCode = code;
}

}  // namespace KestrineHost

// The data objects exist from the start, so their getters give a usable object before the host has
// set anything.
HostState::HostState()
    : mainFrameParams(std::make_unique<TDataVO>()),
      mainFrameData(std::make_unique<TDataVO>()),
      subAppVo(std::make_unique<TDataVO>()),
      companyVo(std::make_unique<TDataVO>()),
      userVo(std::make_unique<TDataVO>())
{
    mainFrameInfo.Version = QStringLiteral("V1.2.011");
    mainFrameInfo.Caption = QStringLiteral("扣缴个人所得税");
    mainFrameParams->setStringParameter(QStringLiteral("innerver"), mainFrameInfo.Version);
}

// Defined here and not in the class, so the unique_ptr members are destroyed where TDataVO is a
// complete type.
HostState::~HostState() = default;
