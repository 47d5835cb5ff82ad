// Menu configuration and the binding of function codes to module entries.
#include "Kestrine.h"
#include "KestrineHost.h"
#include "KestrineState.h"

#include "f_GlobalDefine.h"
#include "WinMsg.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QThread>
#include <QWidget>

#include <pugixml.hpp>

#include <dlfcn.h>

#include <cstring>

using kestrine::state;

namespace {

// A missing attribute reads as an empty text, so callers need no separate test for it.
QString attr(const pugi::xml_node& n, const char* name)
{
    return QString::fromUtf8(n.attribute(name).as_string()).trimmed();
}

// Case is ignored, and an absent or unknown kind counts as Show. run() treats Show and Call alike;
// only Proc has another signature.
TFuncEntry::Kind kindOf(const QString& text)
{
    const QString k = text.toLower();
    if (k == QLatin1String("proc"))
        return TFuncEntry::Proc;
    if (k == QLatin1String("call"))
        return TFuncEntry::Call;
    return TFuncEntry::Show;
}

// Walks the menu tree depth first and appends the functions in document order. Folder captions are
// joined on the way down: a function in "Monthly" inside "Reports" gets the folder
// "Reports/Monthly". Other tags are skipped.
void readFuncs(const pugi::xml_node& parent, const QString& subApp, const QString& folder, QList<TFuncEntry>& out)
{
    for (pugi::xml_node n : parent.children()) {
        const QString tag = QString::fromUtf8(n.name()).toUpper();
        if (tag == QLatin1String("FOLDER")) {
            const QString caption = attr(n, "caption");
            readFuncs(n, subApp, folder.isEmpty() ? caption : folder + QLatin1Char('/') + caption, out);
        } else if (tag == QLatin1String("FUNC")) {
            TFuncEntry e;
            e.Code = attr(n, "code");
            e.Caption = attr(n, "caption");
            e.SubApp = subApp;
            e.Folder = folder;
            e.Library = attr(n, "library");
            e.Entry = attr(n, "entry");
            e.EntryKind = kindOf(attr(n, "kind"));
            e.Command = n.attribute("command").as_uint(0);
            e.Value = n.attribute("value").as_int(0);
            e.Hint = attr(n, "hint");
            e.Help = attr(n, "help");
            e.Image = attr(n, "image");
            // Proc modules share one usual entry name, so the menu may leave it out. For the other
            // kinds a missing entry makes run() report the function as not installed.
            if (e.EntryKind == TFuncEntry::Proc && e.Entry.isEmpty())
                e.Entry = QStringLiteral("ModuleProcessProc");
            // A function without a code could not be called or found, so it is dropped silently.
            if (!e.Code.isEmpty())
                out.append(e);
        }
    }
}

// Finds the file of a module library: lib<name>.so, <name>.so or <name> in the search path.
QString libraryFile(const QString& name)
{
    // A name with a slash is taken as a path as it stands: no "lib" or ".so" is added and the
    // search path is not used.
    if (name.contains(QLatin1Char('/')))
        return QFileInfo::exists(name) ? name : QString();
    const QStringList candidates = {QStringLiteral("lib") + name + QStringLiteral(".so"), name + QStringLiteral(".so"),
                                    name};
    for (const QString& dir : KestrineHost::ModuleSearchPath())
        for (const QString& c : candidates) {
            // The folder order counts before the name form: "x.so" in the first folder wins over
            // "libx.so" in the second. isFile() keeps a folder of the same name from matching.
            const QString path = QDir(dir).filePath(c);
            if (QFileInfo(path).isFile())
                return path;
        }
    return QString();
}

// Keeps why a module library that is installed cannot serve its functions, once a library: the
// host logs it and tells the operator (TakeModuleFailures), and shows its functions disabled.
void recordFailure(const QString& name, const QString& reason)
{
    // The key is the library name, or "library.entry" when bindEntry reports a missing entry. The
    // latter does not match bindLibrary's lookup, so one missing entry leaves the library's other
    // functions usable.
    HostState& s = state();
    const QString key = name.toLower();
    if (s.libraryFailures.contains(key))
        return;
    s.libraryFailures.insert(key, reason);
    s.unreportedFailures.append(reason);
    qWarning("%s", qUtf8Printable(reason));
}

// Loads a library once; null with the reason when it cannot be loaded.
HostLibrary* bindLibrary(const QString& name, QString& err)
{
    // Library names are compared without case, so two menu spellings of one module share one
    // handle.
    HostState& s = state();
    auto it = s.libraries.find(name.toLower());
    if (it != s.libraries.end())
        return &it.value();
    // A failed load is not tried again; callers get the first reason back. This keeps repeated
    // availability checks from loading a broken module each time.
    if (auto failed = s.libraryFailures.constFind(name.toLower()); failed != s.libraryFailures.constEnd()) {
        err = failed.value();
        return nullptr;
    }
    const QString file = libraryFile(name);
    // A missing file is not recorded as a failure, so a module that is installed later is found on
    // the next call.
    if (file.isEmpty()) {
        err = QStringLiteral("功能模块%1不存在！").arg(name);
        return nullptr;
    }
    // RTLD_NOW resolves function symbols at once, so a missing dependency shows up here and not in
    // the middle of a running function. RTLD_LOCAL keeps one module's symbols from serving modules
    // loaded later.
    void* h = dlopen(QFile::encodeName(file).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!h) {
        const char* why = dlerror();
        err = QStringLiteral("模块%1加载失败：%2").arg(name, QString::fromLocal8Bit(why ? why : ""));
        recordFailure(name, err);
        return nullptr;
    }
    HostLibrary lib;
    lib.handle = h;
    lib.path = file;
    return &s.libraries.insert(name.toLower(), lib).value();
}

// Loads the library if needed and looks up the entry. The result is an untyped address; the caller
// must cast it to the signature that belongs to the entry's kind.
void* bindEntry(const TFuncEntry& e, QString& err)
{
    HostLibrary* lib = bindLibrary(e.Library, err);
    if (!lib)
        return nullptr;
    dlerror();
    void* sym = dlsym(lib->handle, e.Entry.toUtf8().constData());
    if (!sym) {
        err = QStringLiteral("模块%1加载失败：没有入口%2").arg(e.Library, e.Entry);
        recordFailure(e.Library + QLatin1Char('.') + e.Entry, err);
    }
    return sym;
}

// Copies a text into a buffer of `capacity` bytes, cut at a character boundary.
void writeBuffer(const QString& text, char* buffer, std::size_t capacity)
{
    if (!buffer || capacity == 0)
        return;
    // With capacity 4, "a中" (bytes 61 E4 B8 AD) starts at n = 3. Bytes 3 and 2 are continuation
    // bytes, so n steps back to 1 and the buffer receives "a" and the zero. The byte tested is the
    // first one dropped.
    QByteArray bytes = text.toUtf8();
    std::size_t n = std::min<std::size_t>(std::size_t(bytes.size()), capacity - 1);
    // Never end inside a UTF-8 sequence: step back over continuation bytes.
    if (n < std::size_t(bytes.size()))
        while (n > 0 && (static_cast<unsigned char>(bytes[qsizetype(n)]) & 0xC0) == 0x80)
            --n;
    std::memcpy(buffer, bytes.constData(), n);
    buffer[n] = '\0';
}

// Reading stops at the capacity even when there is no terminating zero, so it never goes past the
// buffer.
QString readBuffer(const char* buffer, std::size_t capacity)
{
    if (!buffer)
        return QString();
    std::size_t n = 0;
    while (n < capacity && buffer[n] != '\0')
        ++n;
    return QString::fromUtf8(buffer, qsizetype(n));
}

// Places a page a module handed back (or created) in the page area and remembers it.
void trackPage(QWidget* page, const QString& code)
{
    HostState& s = state();
    if (!page)
        return;
    // A page already known keeps its first function code and its place, which holds openPages in
    // the order of opening.
    for (const HostOpenPage& p : s.openPages)
        if (p.page == page)
            return;
    s.openPages.append({page, code});
}

// Show entries do not return their page, so the page area is searched after the call. Direct child
// widgets that are not yet tracked are credited to the function that has just run.
void trackNewPages(const QString& code)
{
    HostState& s = state();
    if (!s.pageArea)
        return;
    for (QObject* o : s.pageArea->children())
        if (auto* w = qobject_cast<QWidget*>(o); w && w->isWidgetType() && !w->isWindow())
            trackPage(w, code);
    // Forget pages that are gone.
    s.openPages.erase(std::remove_if(s.openPages.begin(), s.openPages.end(),
                                     [](const HostOpenPage& p) { return p.page.isNull(); }),
                      s.openPages.end());
}

void embed(QWidget* page)
{
    HostState& s = state();
    if (!page || !s.pageArea)
        return;
    if (page->parentWidget() != s.pageArea) {
        // Passing Qt::Widget drops the window flags, so a top-level form becomes a plain child.
        // Changing the parent also hides the widget, which is why show() follows.
        page->setParent(s.pageArea, Qt::Widget);
    }
    page->setGeometry(s.pageArea->rect());
    page->show();
    page->raise();
}

// Records the reason for LastExecuteMsg and in the parameter text, and returns false so that
// callers can leave with "return fail(...)".
bool fail(QString& params, const QString& reason)
{
    state().lastExecuteMsg = reason;
    params = SetFuncParamsValue(params, QStringLiteral("ExecuteMsg"), reason);
    return false;
}

bool run(QWidget* parent, const QString& code, QString& params)
{
    HostState& s = state();
    s.lastExecuteMsg.clear();
    if (code.trimmed().isEmpty())
        return fail(params, QStringLiteral("功能代码为空！"));
    auto hf = s.hostFunctions.find(code);
    const TFuncEntry* e = KestrineHost::FindFuncEntry(code);
    // A module configured in the menu goes before a host function of the same code. The host
    // function runs only if the entry is absent or names no library; moduleEntry() uses the same
    // rule.
    if (hf != s.hostFunctions.end() && (!e || e->Library.isEmpty())) {
        KestrineHost::SetCurrentFuncCode(code);
        try {
            // The message was cleared at the start, so if one is present now it was left during
            // this call, for instance by a nested function, and is passed on instead of the
            // general text.
            return hf.value()(parent, params) || fail(params, s.lastExecuteMsg.isEmpty()
                                                                  ? QStringLiteral("功能%1执行失败！").arg(code)
                                                                  : s.lastExecuteMsg);
        } catch (...) {
            return fail(params, QStringLiteral("功能%1执行时发生异常！").arg(code));
        }
    }
    if (!e)
        return fail(params, QStringLiteral("功能代码%1没有配置！").arg(code));
    // The function is in the menu but has no module behind it, so the message can name its
    // caption, unlike the unknown code above.
    if (e->Library.isEmpty() || e->Entry.isEmpty())
        return fail(params, e->Caption.isEmpty()
                                ? QStringLiteral("功能%1没有安装！").arg(code)
                                : QStringLiteral("“%1”功能（%2）没有安装！").arg(e->Caption, code));
    const TFuncEntry entry = *e;   // the menu may be reloaded while the entry runs
    QString err;
    // Binding comes before the current code is set, so a module that cannot be loaded leaves the
    // current function as it was.
    void* sym = bindEntry(entry, err);
    if (!sym)
        return fail(params, err);

    KestrineHost::SetCurrentFuncCode(code);
    // Pages normally go into the page area, also when the caller passes null or the main window.
    // Any other parent is respected, and without a page area the given parent is used.
    QWidget* target = s.pageArea ? s.pageArea.data() : parent;
    if (parent && parent != s.pageArea && parent != s.mainWindow)
        target = parent;   // a module asked for its own parent
    intptr_t parentHandle = 0;
    if (target) {
        // Modules receive a handle and not a pointer, so a widget that has none is registered
        // first. Without any target the handle stays 0.
        parentHandle = HandleOfObject(target);
        if (!parentHandle)
            parentHandle = RegisterWindow(target, QStringLiteral("TPanel"), nullptr);
    }
    // An exception from a module is turned into a failed call here and does not run on into the
    // host.
    try {
        if (entry.EntryKind == TFuncEntry::Proc) {
            auto proc = reinterpret_cast<TModuleProcessProc>(sym);
            intptr_t out = 0;
            // This kind gets no parameter text and returns no result code. An output window of 0
            // means a command without a page and counts as success; any other value must belong to
            // a live widget.
            proc(entry.Command, entry.Value, GetAppHandle(), &out);
            if (out) {
                QWidget* page = WidgetOfHandle(out);
                if (!page)
                    return fail(params, QStringLiteral("功能%1返回的窗口无效！").arg(code));
                embed(page);
                trackPage(page, code);
            }
            return true;
        }
        auto fn = reinterpret_cast<TFuncEntryProc>(sym);
        // The module may fill kExecuteBufferSize bytes, so it gets a buffer of that size however
        // small the one given to ExecuteFunc was. Longer parameter text is cut by writeBuffer.
        std::vector<char> buffer(kExecuteBufferSize, '\0');
        writeBuffer(params, buffer.data(), buffer.size());
        const int rc = fn(GetAppHandle(), parentHandle, buffer.data());
        // The text is read back before the result is tested, because a failing entry leaves its
        // reason in ExecuteMsg, which is used below.
        params = readBuffer(buffer.data(), buffer.size());
        trackNewPages(code);
        // A page shown again comes to the front of the page area.
        for (auto it = s.openPages.rbegin(); it != s.openPages.rend(); ++it)
            if (it->funcCode == code && it->page && it->page->isVisible()) {
                // The search runs from the newest page back, so of several visible pages with this
                // code the latest is raised.
                it->page->raise();
                break;
            }
        if (rc == 0) {
            const QString msg = GetFuncParamsValue(params, QStringLiteral("ExecuteMsg"));
            return fail(params, msg.isEmpty() ? QStringLiteral("功能%1执行失败！").arg(code) : msg);
        }
        return true;
    } catch (...) {
        return fail(params, QStringLiteral("功能%1执行时发生异常！").arg(code));
    }
}

}  // namespace

// Functions create and show windows: they always run on the interface thread (a caller on
// another thread waits for the result). A function run from inside another one leaves the
// outer function current when it returns.
static bool runOnInterfaceThread(QWidget* parent, const QString& code, QString& params)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (app && QThread::currentThread() != app->thread()) {
        bool ok = false;
        // The lambda may hold references to the caller's variables because the caller is blocked
        // until it ends. The interface thread must be processing events, so it must not itself be
        // waiting for this caller.
        QMetaObject::invokeMethod(app, [&]() { ok = runOnInterfaceThread(parent, code, params); },
                                  Qt::BlockingQueuedConnection);
        return ok;
    }
    // A plain static is enough: with an application object, calls from other threads have already
    // been passed to the interface thread.
    static int depth = 0;
    const QString outer = GetCurFuncCode();
    ++depth;
    const bool ok = run(parent, code, params);
    // If A runs B, B ends with depth 1 and A becomes current again. When A ends, depth is 0 and
    // its code stays current, as its page may still be shown.
    if (--depth > 0)
        KestrineHost::SetCurrentFuncCode(outer);
    return ok;
}

bool ExecuteFunc(QWidget* parent, const char* funcCode, char* buffer, std::size_t capacity)
{
    // Without a buffer there is no place for an ExecuteMsg, so only the result reports the
    // failure.
    if (!buffer || capacity == 0)
        return false;
    QString params = readBuffer(buffer, capacity);
    const bool ok = runOnInterfaceThread(parent, QString::fromUtf8(funcCode ? funcCode : ""), params);
    // Written back on failure too, since that is how the reason reaches the caller. A long text is
    // cut to the caller's capacity.
    writeBuffer(params, buffer, capacity);
    return ok;
}

bool ExecuteFunc(QWidget* parent, const QString& funcCode, QString& params)
{
    return runOnInterfaceThread(parent, funcCode, params);
}

namespace KestrineHost {

void SetModuleSearchPath(const QStringList& folders)
{
    state().moduleSearchPath = folders;
}

QStringList ModuleSearchPath()
{
    HostState& s = state();
    // Folders set explicitly replace the defaults instead of adding to them.
    if (!s.moduleSearchPath.isEmpty())
        return s.moduleSearchPath;
    QStringList dirs;
    if (QCoreApplication::instance())
        dirs << QCoreApplication::applicationDirPath();
    // This default depends on the current sub-application, so the same library name may lead to
    // another file after a switch.
    if (!GetCurSubAppPath().isEmpty())
        dirs << GetCurSubAppPath() + QStringLiteral("Modules");
    return dirs;
}

bool LoadMenuConfig(const QString& xmlFile, QString& err)
{
    QFile f(xmlFile);
    if (!f.open(QIODevice::ReadOnly)) {
        err = QStringLiteral("菜单配置文件%1不存在或无法读取！").arg(xmlFile);
        return false;
    }
    const QByteArray bytes = f.readAll();
    pugi::xml_document doc;
    const pugi::xml_parse_result r = doc.load_buffer(bytes.constData(), size_t(bytes.size()));
    if (!r) {
        err = QStringLiteral("菜单配置文件%1格式错误：%2（位置%3）")
                  .arg(xmlFile, QString::fromUtf8(r.description()))
                  .arg(qlonglong(r.offset));
        return false;
    }
    pugi::xml_node root = doc.document_element();
    if (QString::fromUtf8(root.name()).toUpper() != QLatin1String("MENUCONFIG")) {
        err = QStringLiteral("菜单配置文件%1中缺少MENUCONFIG结点！").arg(xmlFile);
        return false;
    }
    // Everything is collected in local lists and stored after the last check, so a file with an
    // error leaves the present menu in force.
    QList<TSubAppEntry> apps;
    QList<TFuncEntry> funcs;
    QList<TNavGroup> groups;
    QSet<QString> seen;
    for (pugi::xml_node n : root.children()) {
        const QString tag = QString::fromUtf8(n.name()).toUpper();
        if (tag == QLatin1String("SUBAPP")) {
            TSubAppEntry a;
            a.Code = attr(n, "code");
            a.Name = attr(n, "name");
            a.Caption = attr(n, "caption");
            a.Version = attr(n, "version");
            a.Folder = attr(n, "folder");
            a.Library = attr(n, "library");
            a.Home = attr(n, "home");
            apps.append(a);
            QList<TFuncEntry> mine;
            readFuncs(n, a.Code, QString(), mine);
            for (const TFuncEntry& e : mine) {
                // Codes must be unique over all sub-applications, not just within one, because
                // FindFuncEntry searches a single list and would reach only the first.
                if (seen.contains(e.Code)) {
                    err = QStringLiteral("菜单配置文件%1中功能代码%2重复！").arg(xmlFile, e.Code);
                    return false;
                }
                seen.insert(e.Code);
                funcs.append(e);
            }
        } else if (tag == QLatin1String("NAVBAR")) {
            for (pugi::xml_node g : n.children("GROUP")) {
                TNavGroup grp;
                grp.Caption = attr(g, "caption");
                // GROUP and ITEM are matched exactly in upper case, unlike the tags above. The
                // codes are not checked against the functions read.
                for (pugi::xml_node i : g.children("ITEM"))
                    grp.Codes << attr(i, "code");
                groups.append(grp);
            }
        }
    }
    HostState& s = state();
    s.menuSubApps = apps;
    // This also discards entries added by RegisterFuncEntry, so those must be registered after the
    // menu is loaded. Pointers from FindFuncEntry end here as well.
    s.funcs = funcs;
    s.navGroups = groups;
    s.subApps.clear();
    for (const TSubAppEntry& a : apps) {
        TSubAppInfo info;
        info.Code = a.Code;
        info.Name = a.Name;
        info.Caption = a.Caption;
        info.Version = a.Version;
        // An empty folder means the host folder, and a relative one is joined to it: with the host
        // in "/opt/host/", "Apps/Tax" becomes "/opt/host/Apps/Tax".
        info.Path = a.Folder.isEmpty() ? GetAppPath()
                                       : kestrine::withSlash(QDir::isAbsolutePath(a.Folder) ? a.Folder
                                                                                            : GetAppPath() + a.Folder);
        s.subApps.append(info);
    }
    // The first sub-application becomes current only if none has been chosen, so reloading the
    // menu does not switch the operator away.
    if (s.curSubApp.Code.isEmpty() && !apps.isEmpty())
        SetCurrentSubApp(apps.first().Code);
    return true;
}

QList<TSubAppEntry> SubApps()
{
    return state().menuSubApps;
}

QList<TFuncEntry> FuncEntries()
{
    return state().funcs;
}

QList<TNavGroup> NavGroups()
{
    return state().navGroups;
}

const TFuncEntry* FindFuncEntry(const QString& code)
{
    // The result points into the host's list and is valid until the list changes. Code that runs a
    // module in between has to copy the entry, as run() does.
    for (const TFuncEntry& e : state().funcs)
        if (e.Code == code)
            return &e;
    return nullptr;
}

namespace {

// The module entry a function runs (null when it has none); `host` is set for a function the host
// carries out itself.
const TFuncEntry* moduleEntry(const QString& code, bool& host)
{
    const TFuncEntry* e = FindFuncEntry(code);
    host = state().hostFunctions.contains(code) && (!e || e->Library.isEmpty());
    if (host || !e || e->Library.isEmpty() || e->Entry.isEmpty())
        return nullptr;
    return e;
}

}  // namespace

bool IsFuncAvailable(const QString& code)
{
    bool host = false;
    const TFuncEntry* e = moduleEntry(code, host);
    QString err;
    // Really loads the module and looks up the entry, so the first call for a library may be slow
    // and may record a failure. Host functions need no library.
    return host || (e && bindEntry(*e, err) != nullptr);
}

bool IsFuncInstalled(const QString& code)
{
    bool host = false;
    const TFuncEntry* e = moduleEntry(code, host);
    // Only looks for the file. A module that is present but cannot be loaded counts as installed
    // here, which lets the host show its function disabled instead of hiding it.
    return host || (e && !libraryFile(e->Library).isEmpty());
}

QString FuncUnavailableReason(const QString& code)
{
    const TFuncEntry* e = FindFuncEntry(code);
    // An empty result means either that the function can run or that the code is not in the menu.
    if (!e || IsFuncAvailable(code))
        return QString();
    QString err;
    bindEntry(*e, err);
    return err;
}

QStringList TakeModuleFailures()
{
    QStringList out;
    // The swap empties the host's list, so each failure is handed out once. The reasons in
    // libraryFailures stay and still answer later calls.
    out.swap(state().unreportedFailures);
    return out;
}

void SetCurrentSubApp(const QString& subAppCode)
{
    HostState& s = state();
    for (const TSubAppInfo& a : s.subApps)
        if (a.Code == subAppCode) {
            s.curSubApp = a;
            // The record is assigned first because GetCurSubAppPath() answers for the
            // sub-application that is current at that moment.
            s.curSubApp.Path = GetCurSubAppPath();
            return;
        }
    // An unknown code still becomes current, with an empty name and caption, so nothing of the
    // previous sub-application remains.
    s.curSubApp = TSubAppInfo();
    s.curSubApp.Code = subAppCode;
    s.curSubApp.Path = GetCurSubAppPath();
}

void RegisterHostFunction(const QString& code, std::function<bool(QWidget*, QString&)> fn)
{
    // Registering a code again replaces its function. A menu entry with a library still takes
    // precedence in run().
    state().hostFunctions.insert(code, std::move(fn));
}

void RegisterFuncEntry(const TFuncEntry& entry)
{
    HostState& s = state();
    for (TFuncEntry& e : s.funcs)
        if (e.Code == entry.Code) {
            // Replacing in place keeps the function's position and keeps codes unique in the list.
            e = entry;
            return;
        }
    s.funcs.append(entry);
}

QString LastExecuteMsg()
{
    return state().lastExecuteMsg;
}

bool StartSubApp(const QString& subAppCode, QString& msg)
{
    HostState& s = state();
    // Done before the library is looked up, since the default search path includes the current
    // sub-application's Modules folder. It stays current even if the start-up below fails.
    SetCurrentSubApp(subAppCode);
    for (const TSubAppEntry& a : s.menuSubApps) {
        if (a.Code != subAppCode || a.Library.isEmpty())
            continue;
        // A sub-application whose module is not installed has no start-up to run; its functions
        // are not shown either, so the host starts without it instead of reporting a fault.
        if (libraryFile(a.Library).isEmpty())
            return true;
        QString err;
        HostLibrary* lib = bindLibrary(a.Library, err);
        if (!lib) {
            msg = err;
            return false;
        }
        auto init = reinterpret_cast<TInitSubAppProc>(dlsym(lib->handle, "InitSubApp"));
        if (!init)
            return true;   // a main module without start-up
        // The module starts with an empty parameter text and may leave its reason in it as
        // ResultMsgStr when it returns 0.
        std::vector<char> buffer(kExecuteBufferSize, '\0');
        uint8_t ok = 0;
        try {
            ok = init(GetAppHandle(), buffer.data());
        } catch (...) {
            ok = 0;
        }
        if (!ok) {
            const QString params = readBuffer(buffer.data(), buffer.size());
            msg = GetFuncParamsValue(params, QStringLiteral("ResultMsgStr"));
            if (msg.isEmpty())
                msg = QStringLiteral("子系统%1初始化失败！").arg(a.Caption.isEmpty() ? a.Code : a.Caption);
            return false;
        }
        // Marks the library for Shutdown(). It is set only after a successful start, so
        // FreeDLLProc is not called for a module that never started.
        lib->initialised = true;
        return true;
    }
    return true;
}

void Shutdown()
{
    HostState& s = state();
    for (auto it = s.libraries.begin(); it != s.libraries.end(); ++it) {
        if (!it->initialised)
            continue;
        if (auto freeProc = reinterpret_cast<TFreeDLLProc>(dlsym(it->handle, "FreeDLLProc"))) {
            try {
                // An exception here is swallowed so that the remaining libraries still get their
                // end call.
                freeProc(GetAppHandle(), 0);
            } catch (...) {
            }
        }
        // Clearing the mark keeps a second Shutdown() from ending the module twice.
        it->initialised = false;
    }
    // The libraries stay mapped: pages and objects of theirs may still be alive, and the
    // process ends soon after.
    s.openPages.clear();
}

}  // namespace KestrineHost
