/*
 * Carries out one exchange with the tax authority, from an action code to a logged result. HttpCom
 * finds the operation registered for the code and calls it on a TComBuisin, whose constructor has
 * by then brought the network settings up to date, built the component's XML configuration and
 * started the component. BuildHttpRequest packs the request files into one envelope, PostRequest
 * sends it and keeps the answer's bytes, and PhraseHttpResponse checks that answer and saves its
 * files. They must run in that order, because they pass their data on through members, and the
 * check of the answer also reads the request that was sent. Resets of a declaration's state in the
 * database go with the parsing, and temporary files live as long as the exchange object.
 */
#include "f_HttpInvoker.h"

#include "Cyrrel.h"
#include "Kestrine.h"
#include "Morvid.h"
#include "Obrisk.h"
#include "Palvere.h"
#include "f_CommunicationConfig.h"
#include "f_MultiMonths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMultiHash>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <pugixml.hpp>

#include <map>
#include <mutex>
#include <stdexcept>

namespace {

// The codes HttpCom accepts at all. It turns away a code missing here before it looks at the
// operation table, so a new action needs an entry here as well as a registered operation.
constexpr int kCodes[]
    = { 6001, 6002, 6004, 6011, 6012, 6013, 6021, 6022, 6024, 6025, 6026, 6027, 6028, 6029, 6030 };

std::mutex& registryMutex()
{
    // A static inside the function is built on first use, so registrations made during the
    // start-up of other units find a ready mutex whatever the order of initialisation.
    static std::mutex m;
    return m;
}

// Builds a fresh table on each call. It seeds the live table in operations() and restores it in
// RegisterDefaultComOperations.
std::map<int, TComOperation> defaultOperations()
{
    {
        std::map<int, TComOperation> m;
        // Adapts a member function that takes only the message to the three-argument form of the
        // table, dropping the extra text. Operations that are free functions, or that need the
        // extra text, are written out as their own lambdas below.
        auto op = [](bool (TComBuisin::*f)(QString&)) {
            return [f](TComBuisin& com, QString& msg, const QString&) { return (com.*f)(msg); };
        };
        m[caDownLoadJDZSXX] = op(&TComBuisin::DownLoadJDZSXX);
        m[caDownLoadKJYWRJCXX] = op(&TComBuisin::DownLoadKJYWRJCXX);
        m[caDownLoadGGXX] = op(&TComBuisin::DownLoadGGXX);
        m[caUpLoadYhzs] = op(&TComBuisin::UpLoadYhzs);
        m[caUpLoadSBSJ] = op(&TComBuisin::UpLoadSBSJ);
        m[caUpLoadMultiMonthsSBSJ]
            = [](TComBuisin& com, QString& msg, const QString&) { return UpLoadMultiMonthsSBSJ(com, msg); };
        m[caDownLoadMultiMonthsFk]
            = [](TComBuisin& com, QString& msg, const QString&) { return DownLoadMultiMonthsFk(com, msg); };
        m[caDownLoadGXLBXX] = op(&TComBuisin::DownLoadGXLBXX);
        m[caDownLoadFKXX] = op(&TComBuisin::DownLoadFKXX);
        m[caDownLoadCFJDS] = op(&TComBuisin::DownLoadCFJDS);
        m[caDownLoadZNJ] = op(&TComBuisin::DownLoadZNJ);
        m[caUpLoadSKJN] = op(&TComBuisin::UpLoadSKJN);
        m[caCheckSBMM] = op(&TComBuisin::CheckSBMM);
        m[caUpdateSBMM] = op(&TComBuisin::UpdateSBMM);
        // The one default operation that uses the extra text. Note that the member takes it before
        // the message, the reverse of the table's order.
        m[caDownLoadTYDLXX]
            = [](TComBuisin& com, QString& msg, const QString& extra) { return com.DownLoadTYDLXX(extra, msg); };
        return m;
    }
}

// Hands out the live table by reference without locking it: the caller must hold registryMutex()
// for as long as it uses the map or an iterator into it.
std::map<int, TComOperation>& operations()
{
    static std::map<int, TComOperation> ops = defaultOperations();
    return ops;
}

const char* const kProgId = "Fabrin.HttpClient";

QString componentFile()
{
    return GetCurSubAppPath() + QStringLiteral("Fabrin.dll");
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Dispatcher

bool IsComActionCode(int actionCode)
{
    for (int c : kCodes) {
        if (c == actionCode)
            return true;
    }
    return false;
}

// A later registration of the same code replaces the earlier one. An empty operation removes the
// entry, after which HttpCom reports that function as unavailable.
void RegisterComOperation(int actionCode, TComOperation operation)
{
    std::lock_guard lock(registryMutex());
    if (operation)
        operations()[actionCode] = std::move(operation);
    else
        operations().erase(actionCode);
}

void RegisterDefaultComOperations()
{
    // The whole map is replaced, so operations registered under additional codes disappear too,
    // not just changes to the default ones.
    std::lock_guard lock(registryMutex());
    operations() = defaultOperations();
}

// Tells only whether an operation is registered. A code outside kCodes can give true here and
// still be turned away by HttpCom.
bool HasComOperation(int actionCode)
{
    std::lock_guard lock(registryMutex());
    return operations().count(actionCode) > 0;
}

// Squeezes a message for the one-line system log. The row of asterisks added by EndMsg goes with
// the blanks and line breaks, and the cut to 200, as GbkLength counts, comes last, so that the
// limit is spent on the text that remains.
QString ComLogText(const QString& message)
{
    QString copy = message;
    copy.remove(QLatin1Char(' '));
    copy.remove(QStringLiteral("\r\n"));
    copy.remove(QLatin1Char('*'));
    copy.remove(QLatin1Char('-'));
    if (GbkLength(copy) > 200)
        copy = GbkLeft(copy, 200);
    return copy;
}

// Returns the operation's own result, with the text for the operator in message. The early exits
// (no agent, failed start, unlisted code) write no log entry, and an unlisted code leaves message
// as the caller passed it.
bool HttpCom(int actionCode, QString& message, const QString& wysbh, const QString& extra, const TRunState& run)
{
    // The progress position and text are globals that the component's callbacks write during the
    // exchange. Clearing them first keeps the last run's progress from showing.
    giPCurrentPos = 0;
    gsPCurrentMsg = QString();
    if (run.Agent.trimmed().isEmpty()) {
        message = GetLastErrMsg(1004049);
        return false;
    }
    // Constructing the object already rewrites settings and starts the component, which is why
    // StartError is tested straight afterwards. It lives to the end of this function, so its
    // temporary files are still there while the operation runs and are removed on return.
    TComBuisin com(actionCode, wysbh, run);
    if (com.StartError != 0) {
        message = TComBuisin::ErrorText(com.StartError);
        return false;
    }
    if (!IsComActionCode(actionCode))
        return false;
    // The operation is copied under the lock and called after the lock is released. A long
    // exchange then blocks no registration, an operation may itself register others without
    // deadlocking on the non-recursive mutex, and the copy stays valid if the entry is erased
    // meanwhile.
    TComOperation op;
    {
        std::lock_guard lock(registryMutex());
        auto it = operations().find(actionCode);
        if (it != operations().end())
            op = it->second;
    }
    bool ok = false;
    if (!op) {
        message = TComBuisin::EndMsg(QStringLiteral("该功能（请求ID【%1】）暂不可用！").arg(actionCode));
    } else {
        try {
            ok = op(com, message, actionCode == caDownLoadTYDLXX ? extra : QString());
        } catch (const std::exception& e) {
            // An operation that raises is a failure the operator sees, never a silent end.
            message = TComBuisin::EndMsg(
                QStringLiteral("与税务局交互时出错：%1").arg(QString::fromLocal8Bit(e.what())));
            ok = false;
        } catch (...) {
            message = TComBuisin::EndMsg(QStringLiteral("与税务局交互时出现未知错误！"));
            ok = false;
        }
    }
    // An operation may write its own log entry through WriteComLog, which sets ComLogged; the test
    // keeps the exchange from being logged twice.
    if (!com.ComLogged)
        com.WriteComLog(message);
    return ok;
}

void TComBuisin::WriteComLog(const QString& message)
{
    // The message is filled in by the last arg() call, so a "%1" inside it stays text and is not
    // taken for a placeholder.
    LiWriteSysLog(Run.Agent, QStringLiteral("局端交互信息：请求ID【%1】，处理结果【%2】").arg(ActionCode).arg(ComLogText(message)));
    ComLogged = true;
}

bool TestConnected(const QString& url, const TRunState& run)
{
    // Needs no action code or declaration number, but does need the full object, because the
    // component must be configured and initialised before it can try a connection.
    TComBuisin com(0, QString(), run);
    if (com.StartError != 0)
        return false;
    return com.TestConnected(url);
}

void DownLoadFile(const QString&, QString&) { }

// ---------------------------------------------------------------------------------------------
// Settings values

QString ExpandSettingValues(QStringList& lines)
{
    // Rewrites the lines in place and also returns them joined. A value starting with "(*)" is
    // decrypted, and one starting with "(f)" is a path below the program folder: "X=(f)a.ini"
    // becomes "X=", then AppPath(), then "a.ini". Any other value passes unchanged.
    QStringList out;
    out.reserve(lines.size());
    for (const QString& line : lines) {
        // The split is at the first equals sign, so a value may contain more of them. A line with
        // none comes out as a bare "=", with neither name nor value.
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        const QString name = eq < 0 ? QString() : line.left(eq);
        const QString value = eq < 0 ? QString() : line.mid(eq + 1);
        if (value.startsWith(QLatin1String("(*)")))
            out << name + QLatin1Char('=') + DecryptStr(value.mid(3));
        else if (value.startsWith(QLatin1String("(f)")))
            out << name + QLatin1Char('=') + AppPath() + value.mid(3);
        else
            out << name + QLatin1Char('=') + value;
    }
    lines = out;
    return out.join(QStringLiteral("\r\n"));
}

// The counterpart of the "(*)" branch in ExpandSettingValues. A value that already has the mark is
// returned as it is, so repeated saving does not encrypt it twice, and an empty value stays empty,
// so that it still reads as not set.
QString EncryptedSettingValue(const QString& value)
{
    if (value.isEmpty() || value.startsWith(QLatin1String("(*)")))
        return value;
    return QStringLiteral("(*)") + EncryptStr(value);
}

// Accepts a name that can be appended to a folder path and stay inside that folder: no separators,
// drive colon, wildcards, control characters or blanks at the ends. Two dots are refused anywhere,
// so "a.xml" passes while "../a.xml" and also "a..xml" do not.
bool IsSafeBareFileName(const QString& name)
{
    if (name.isEmpty() || name.size() > 200 || name == QLatin1String(".") || name.contains(QLatin1String("..")))
        return false;
    if (name.trimmed() != name)
        return false;
    for (const QChar c : name) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || QStringView(u"/\\:*?\"<>|").contains(c))
            return false;
    }
    return true;
}

bool IsSafeWysbh(const QString& wysbh)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9_\\-]{1,64}$"));
    return re.match(wysbh).hasMatch();
}

// ---------------------------------------------------------------------------------------------
// Component client

THttpClientInvoker::THttpClientInvoker(
    const QString& configXml, const QString& moduleFile, const QString& progId, bool initialise, const TRunState& run)
    : ConfigXml(configXml)
    , ModuleFile(moduleFile)
    , ProgId(progId)
    , InitDone(initialise)
{
    // Failures are reported through ErrorCode, not thrown: 1004004 when the module cannot be
    // registered, 1004005 when the object cannot be created, otherwise whatever Init sets. Ready
    // ends up true only if each step that was asked for succeeded, and the calls below test it.
    if (!RegisterOleModule(ModuleFile, rotRegister)) {
        ErrorCode = 1004004;
        return;
    }
    try {
        HttpObject = std::make_unique<Fabrin>();
    } catch (...) {
        ErrorCode = 1004005;
        return;
    }
    Ready = true;
    if (initialise) {
        // The callbacks capture nothing and write straight to the progress globals, so they hold
        // no reference to this object.
        FabrinProgressSink sink { [](const QString& text) { gsPCurrentMsg = text; },
            [](int pos) { giPCurrentPos = pos; } };
        HttpObject->Init(ConfigXml, ErrorCode, sink, run.AccountantYM, run.Agent, gsPKIType,
            giNetWorkOnlyUseExPKI ? 0 : 1);
        Ready = ErrorCode == 0;
    } else {
        ErrorCode = 0;
    }
}

THttpClientInvoker::~THttpClientInvoker()
{
    // InitDone says that initialisation was asked for, not that it worked, so FreeObject is also
    // called after a failed Init. It has to come before the module is unregistered.
    if (InitDone && HttpObject)
        HttpObject->FreeObject();
    RegisterOleModule(ModuleFile, rotUnRegister);
}

// When the client is not ready this returns without touching errorCode, so a caller that starts
// from 0 must test Ready itself, as PostRequest does. An exception becomes an error code with an
// emptied answer, so no partial answer is passed on.
void THttpClientInvoker::PostData(const QByteArray& request, QByteArray& answer, int& errorCode)
{
    if (!Ready || !HttpObject)
        return;
    try {
        HttpObject->PostData(request, answer, errorCode);
    } catch (...) {
        answer.clear();
        errorCode = kFabrinErrInternal;
    }
}

// Unlike in PostData, an exception from the component passes through to the caller here; within an
// operation run by HttpCom it ends as that function's error message.
void THttpClientInvoker::DownLoad(const QString& url, QByteArray& data)
{
    if (!Ready || !HttpObject)
        return;
    int code = 0;
    HttpObject->Get(url, data, code);
}

// False covers a client that is not ready and an exception as well as a failed connection, so the
// caller needs no handling of its own.
bool THttpClientInvoker::TestConnected(const QString& url)
{
    if (!Ready || !HttpObject)
        return false;
    try {
        return HttpObject->TestConnected(url);
    } catch (...) {
        return false;
    }
}

void THttpClientInvoker::Cancel()
{
    if (HttpObject)
        HttpObject->Cancel();
}

QString THttpClientInvoker::LastDetail() const
{
    return HttpObject ? HttpObject->lastErrorDetail() : QString();
}

// ---------------------------------------------------------------------------------------------
// Exchange object: life cycle

TComBuisin::TComBuisin(int actionCode, const QString& wysbh, const TRunState& run)
    : Run(run)
    , ActionCode(actionCode)
    , WYSBH(wysbh)
{
    // On failure BuildCOMCfgXML has already set StartError. HttpClient then stays null and
    // TempPath empty, and the other methods and the destructor test for exactly that.
    if (!BuildCOMCfgXML())
        return;
    HttpClient = std::make_unique<THttpClientInvoker>(
        ConfigXml, componentFile(), QString::fromLatin1(kProgId), true, Run);
    StartError = HttpClient->ErrorCode;
    if (StartError != 0)
        return;
    // Set only after the component has started. The trailing slash matters, as file names are
    // simply appended to this path.
    TempPath = GetCurSubAppPath() + QStringLiteral("Temp/");
    QDir().mkpath(TempPath);
    QFile::setPermissions(TempPath, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

TComBuisin::~TComBuisin()
{
    Query.Close();
    // With an empty TempPath the names below would be resolved against the current directory and
    // could remove files that have nothing to do with the exchange.
    if (TempPath.isEmpty())
        return;
    // Request and answer files carry ID numbers and incomes: they do not outlive the exchange.
    for (const QString& f : RequestFiles)
        ownedTempFiles_.insert(f);
    // Both lists are merged into the set of owned files, which also holds files whose writing
    // failed before they reached a list. A name that occurs in several places is removed once.
    for (const QString& f : ResponseFiles)
        ownedTempFiles_.insert(f);
    // The name is tested again at this point because RequestFiles and OwnTempFile take names
    // without checking them. If UseOwnFolder made a folder, it goes after this body, when its
    // QTemporaryDir member is destroyed.
    for (const QString& f : std::as_const(ownedTempFiles_)) {
        if (IsSafeBareFileName(f))
            QFile::remove(TempPath + f);
    }
}

void TComBuisin::UseOwnFolder()
{
    // Must be called before any file of the exchange is written, since both later reads and the
    // final removal use the new TempPath. A second call changes nothing. QTemporaryDir replaces
    // the X's, so action 6011 gets a folder such as "6011_aB3dEf" below Temp.
    if (ownFolder_ || TempPath.isEmpty())
        return;
    auto dir = std::make_unique<QTemporaryDir>(TempPath + QStringLiteral("%1_XXXXXX").arg(ActionCode));
    if (!dir->isValid())
        return; // stays in Temp/; the files are still removed one by one
    TempPath = dir->path() + QLatin1Char('/');
    // Keeping the object keeps the folder: a QTemporaryDir deletes its directory with all its
    // contents when it is destroyed.
    ownFolder_ = std::move(dir);
}

// The name is relative to TempPath. Record it before the file is written, so that a half-written
// file is removed too.
void TComBuisin::OwnTempFile(const QString& bareName)
{
    ownedTempFiles_.insert(bareName);
}

namespace {

// The message file as this build ships it (install/AppComs/ErrMsgList.xml, compiled in).
const TErrMsgList& shippedMessages()
{
    // Read once, on the first error that needs it. The result of the load is not examined, because
    // ErrorText falls back to the numbered text when Find gives nothing.
    static const TErrMsgList list = [] {
        TErrMsgList l;
        QString err;
        l.LoadFromFile(QStringLiteral(":/exchange/ErrMsgList.xml"), err);
        return l;
    }();
    return list;
}

} // namespace

QString TComBuisin::ErrorText(int code)
{
    const QString numbered = GetLastErrMsg(code);
    // A working folder's message file from before the component's codes were numbered: the
    // shipped file's text of the code stands in.
    const bool componentCode = !FabrinErrorText(code).isEmpty();
    // The shipped text is used only for a code the component knows, and only when the folder's
    // text is empty or merely quotes the number. Any other text in the folder's message file wins.
    if (componentCode && (numbered.isEmpty() || numbered.contains(QString::number(code))))
        if (const TErrMsgItem* shipped = shippedMessages().Find(code))
            return shipped->Text;
    return numbered;
}

QString TComBuisin::FormatServerIP(const QString& address)
{
    static const QRegularExpression scheme(QStringLiteral("^\\s*[A-Za-z][A-Za-z0-9+.\\-]*://"));
    if (scheme.match(address).hasMatch())
        return address;
    return QStringLiteral("http://") + address;
}

// Copies the host program's network settings into the configuration file, in three independent
// groups: update server, receiving server and proxy. BuildCOMCfgXML reads the same file directly
// afterwards, so what is written here takes effect in this very exchange.
void TComBuisin::WriteNetParamToGSIni()
{
    const QString file = gsSysConfigFile;
    TDataVO* bag = GetComConfigVO(GetCurSubAppCode());
    TCommuniConfig* cfg
        = bag ? bag->getObject<TCommuniConfig>(QStringLiteral("GRSDSFSJSCOMMUNICATION")) : nullptr;
    // Null unless the server type is 0 and the first configured server has a non-blank address.
    // With null, the receiving address, the time-out and the URL in the file are left alone.
    const TCommuniServer* server = cfg && cfg->GetServerType() == 0 && cfg->GetServerCount() > 0
            && cfg->GetServers(0) && !cfg->GetServers(0)->Address.trimmed().isEmpty()
        ? cfg->GetServers(0)
        : nullptr;
    const QString nw = QStringLiteral("NetWork");
    const QString updateAddr = GetSysConfigParam(nw, QStringLiteral("UpdateServerAddr"));
    const QString updatePort = GetSysConfigParam(nw, QStringLiteral("UpdateServerPort"));
    struct Setting {
        const char* key;
        const char* hostKey;
        const char* def;
        QString value;
    };
    // Each row pairs the key in the configuration file with the host's name for it and the value
    // written when the host leaves that one empty.
    Setting proxy[] = {
        { "USER_PROXY", "ProxyEnable", "0", {} },
        { "PROXY_MODE", "ProxyMode", "0", {} },
        { "PROXY_HOST", "ProxyServer", "", {} },
        { "PROXY_PORT", "ProxyPort", "0", {} },
        { "PROXY_VALIDATE", "ProxyAuthor", "0", {} },
        { "PROXY_USER_NAME", "ProxyUser", "", {} },
        { "PROXY_USER_PWD", "ProxyPassword", "", {} },
    };
    // A proxy the host does not set up at all leaves the one set in the network dialog.
    bool hostProxy = false;
    // One non-empty host value is enough to have the whole group written, so that host settings
    // and older ones are not mixed. If the host gives only ProxyServer, USER_PROXY and PROXY_PORT
    // are both written as "0".
    for (Setting& p : proxy) {
        p.value = GetUserConfigParam(nw, QLatin1String(p.hostKey));
        hostProxy = hostProxy || !p.value.isEmpty();
    }

    const QString n = QStringLiteral("NETWORK");
    // What the host names wins; where it names nothing, the file keeps the operator's own
    // settings (the network dialog), so that those reach the next exchange.
    if (!updateAddr.trimmed().isEmpty()) {
        // Address and port are written as a pair, even if the port is empty, so that a new address
        // does not end up with an old port.
        WriteIniValueString(file, n, QStringLiteral("UPDATE_SERVER_ADDR"), FormatServerIP(updateAddr));
        WriteIniValueString(file, n, QStringLiteral("UPDATE_SERVER_PORT"), updatePort);
    }
    if (server) {
        const QString formatted = FormatServerIP(server->Address);
        const QString port = QString::number(server->Port);
        WriteIniValueString(file, n, QStringLiteral("RECEIVE_SERVER_ADDR"), formatted);
        WriteIniValueString(file, n, QStringLiteral("RECEIVE_SERVER_PORT"), port);
        WriteIniValueString(file, QStringLiteral("HTTP"), QStringLiteral("TIME_OUT"),
            QString::number(cfg->GetTimeOut()));
        WriteIniValueString(file, QStringLiteral("HTTP"), QStringLiteral("URL"),
            formatted + QLatin1Char(':') + port + QLatin1Char('/') + server->Path);
    }
    if (hostProxy) {
        for (const Setting& p : proxy) {
            const QString value = p.value.isEmpty() ? QLatin1String(p.def) : p.value;
            // The proxy password is kept only in its encrypted form, whatever form the host holds it in.
            WriteIniValueString(file, n, QLatin1String(p.key),
                QLatin1String(p.key) == QLatin1String("PROXY_USER_PWD") ? EncryptedSettingValue(value) : value);
        }
    }
}

namespace {

// Finds the first line of that name, ignoring letter case, and returns the rest. The equals sign
// is part of the prefix, so looking for "URL" does not hit "URL_X=". A missing name and an empty
// value both give an empty string.
QString valueOf(const QStringList& lines, const QString& name)
{
    const QString prefix = name + QLatin1Char('=');
    for (const QString& l : lines) {
        if (l.startsWith(prefix, Qt::CaseInsensitive))
            return l.mid(prefix.size());
    }
    return QString();
}

// pugixml copies the text into the document, so the temporary UTF-8 buffer may end with the
// statement. It also escapes markup characters when saving.
void addText(pugi::xml_node parent, const char* name, const QString& value)
{
    parent.append_child(name).text().set(value.toUtf8().constData());
}

// A value of blanks counts as missing, but any other value is returned untrimmed, with its
// surrounding blanks.
QString orDefault(const QString& value, const QString& def)
{
    return value.trimmed().isEmpty() ? def : value;
}

} // namespace

// Fills ConfigXml, or returns false with StartError saying what is missing: 1004006 the
// configuration file, 1004007 and 1004008 the PKI module's name and class, 1004009 the action
// file, 1004010 the URL. The remaining settings have a default or may be empty.
bool TComBuisin::BuildCOMCfgXML()
{
    const QString file = gsSysConfigFile;
    if (file.isEmpty() || !QFileInfo::exists(file)) {
        StartError = 1004006;
        return false;
    }
    // Has to come before the sections are read; otherwise this exchange would still run with the
    // previous network settings.
    WriteNetParamToGSIni();
    QStringList net, http, ssl;
    ReadIniSectionValue(file, QStringLiteral("NETWORK"), net);
    ReadIniSectionValue(file, QStringLiteral("HTTP"), http);
    ReadIniSectionValue(file, QStringLiteral("SSL"), ssl);
    // From here on the lists hold decrypted passwords and full paths. The PKI values are read
    // singly below and are not expanded.
    ExpandSettingValues(net);
    ExpandSettingValues(http);
    ExpandSettingValues(ssl);
    QString moduleName, moduleClass, pkiType;
    ReadIniValueStr(file, QStringLiteral("PKI"), QStringLiteral("ModuleName"), QString(), moduleName);
    ReadIniValueStr(file, QStringLiteral("PKI"), QStringLiteral("ModuleClass"), QString(), moduleClass);
    ReadIniValueStr(file, QStringLiteral("SysConfig"), QStringLiteral("PKIType"), QString(), pkiType);

    const QString temp = GetCurSubAppPath() + QStringLiteral("Temp");
    pugi::xml_document doc;
    pugi::xml_node decl = doc.append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = "GBK";
    pugi::xml_node root = doc.append_child("CONFIG");
    addText(root, "SEND_FILE_PATH", orDefault(valueOf(http, QStringLiteral("SEND_FILE_PATH")), temp));
    addText(root, "RECEIVE_FILE_PATH", orDefault(valueOf(http, QStringLiteral("RECEIVE_FILE_PATH")), temp));
    if (moduleName.trimmed().isEmpty()) {
        StartError = 1004007;
        return false;
    }
    addText(root, "PKI_MODULE_NAME", moduleName);
    if (moduleClass.trimmed().isEmpty()) {
        StartError = 1004008;
        return false;
    }
    addText(root, "PKI_MODULE_CLASS", moduleClass);
    const QString actionIni = valueOf(http, QStringLiteral("ACTION_INI_FILE"));
    // The value has been expanded by now, so a path given relative to the program folder is tested
    // at its real place. A folder of that name does not pass.
    if (actionIni.trimmed().isEmpty() || !QFileInfo(actionIni.trimmed()).isFile()) {
        StartError = 1004009;
        return false;
    }
    addText(root, "ACTION_INI_FILE", actionIni);
    pugi::xml_node hc = root.append_child("HTTP_CONFIG");
    const QString url = valueOf(http, QStringLiteral("URL"));
    if (url.trimmed().isEmpty()) {
        StartError = 1004010;
        return false;
    }
    addText(hc, "URL", url);
    addText(hc, "PASSWORD", valueOf(http, QStringLiteral("PASSWORD")));
    addText(hc, "TIME_OUT", orDefault(valueOf(http, QStringLiteral("TIME_OUT")), QStringLiteral("60")));
    addText(hc, "USER_PROXY", orDefault(valueOf(net, QStringLiteral("USER_PROXY")), QStringLiteral("0")));
    addText(hc, "PROXY_MODE", orDefault(valueOf(net, QStringLiteral("PROXY_MODE")), QStringLiteral("0")));
    addText(hc, "PROXY_HOST", valueOf(net, QStringLiteral("PROXY_HOST")));
    addText(hc, "PROXY_PORT", valueOf(net, QStringLiteral("PROXY_PORT")));
    addText(hc, "PROXY_USER_NAME", valueOf(net, QStringLiteral("PROXY_USER_NAME")));
    // The element is called PROXY_PWD although the setting is PROXY_USER_PWD. The value was
    // decrypted by ExpandSettingValues, so ConfigXml holds it readable.
    addText(hc, "PROXY_PWD", valueOf(net, QStringLiteral("PROXY_USER_PWD")));
    // TLS and the peer check are on unless the settings turn them off.
    addText(hc, "USE_SSL", orDefault(valueOf(http, QStringLiteral("USE_SSL")), QStringLiteral("1")));
    pugi::xml_node s = hc.append_child("SSL");
    for (const char* k : { "ROOT_CERT_FILE", "USER_CERT_FILE", "USER_KEY_FILE", "USER_KEY_PWD" })
        addText(s, k, valueOf(ssl, QString::fromLatin1(k)));
    addText(s, "METHOD", orDefault(valueOf(ssl, QStringLiteral("METHOD")), QStringLiteral("1")));
    addText(s, "VERIFY_PEER", orDefault(valueOf(ssl, QStringLiteral("VERIFY_PEER")), QStringLiteral("1")));
    addText(s, "FAILED_NOPEERCERT",
        orDefault(valueOf(ssl, QStringLiteral("FAILED_NOPEERCERT")), QStringLiteral("0")));
    addText(s, "VERIFY_ONCE", orDefault(valueOf(ssl, QStringLiteral("VERIFY_ONCE")), QStringLiteral("0")));
    addText(s, "CERT_DEPTH", orDefault(valueOf(ssl, QStringLiteral("CERT_DEPTH")), QStringLiteral("2")));
    pugi::xml_node ca = root.append_child("CA_CONFIG");
    addText(ca, "SJJMFS", orDefault(pkiType, QStringLiteral("4")));

    // pugixml delivers the saved document in pieces through this interface; they are collected in
    // one buffer.
    struct Writer : pugi::xml_writer {
        QByteArray out;
        void write(const void* data, size_t size) override
        {
            out.append(static_cast<const char*>(data), qsizetype(size));
        }
    } w;
    // UTF-8 is only the step from the document to the string: the next line reads the same bytes
    // back with the same encoding.
    doc.save(w, "", pugi::format_raw, pugi::encoding_utf8);
    ConfigXml = QString::fromUtf8(w.out);
    return true;
}

bool TComBuisin::TestConnected(const QString& url)
{
    if (StartError != 0 || !HttpClient)
        return false;
    return HttpClient->TestConnected(FormatServerIP(url));
}

void TComBuisin::Cancel()
{
    if (HttpClient)
        HttpClient->Cancel();
}

// Makes a waiting text whose tail of ">" grows by one every ten calls and starts over after ninety
// more. The caller keeps the counter: going from 34 to 35 asks for 35 / 10 = 3 marks, and reaching
// 100 asks for 10 % 10 = 0.
QString TComBuisin::WaitMsg(const QString& text, int& counter)
{
    ++counter;
    return text + FillStr(QString(), QStringLiteral(">"), (counter / 10) % 10, saRight);
}

// Closes a message with a rule of 66 asterisks for display; ComLogText strips it again for the
// log.
QString TComBuisin::EndMsg(const QString& text)
{
    return text + QStringLiteral("\r\n") + QString(66, QLatin1Char('*'));
}

// ---------------------------------------------------------------------------------------------
// Envelope

QString TComBuisin::RequestFileName()
{
    // The time has milliseconds, so names differ between calls unless two fall within the same
    // millisecond. Agent and time go in through one arg() call, so a percent sign in the agent
    // code is not taken for a placeholder.
    return QStringLiteral("%1_%2_%3.XML")
        .arg(ActionCode)
        .arg(Run.Agent,
            QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmsszzz")));
}

// Sets RequestText only once every request file has been read. If one cannot be opened,
// RequestText is cleared, so that no earlier or partial envelope can be posted. The elements
// follow one another without a common root element.
bool TComBuisin::BuildHttpRequest(QString* error)
{
    // Puts the content in as it is, so the caller must already have escaped it and converted it to
    // GBK.
    auto node = [](const char* tag, const QByteArray& inner) {
        return QByteArray("<") + tag + '>' + inner + "</" + tag + '>';
    };
    QByteArray out = "<?xml version=\"1.0\" encoding=\"GBK\"?>";
    // Texts are escaped: a declaration number or agent code never changes the envelope's shape.
    out += node("SENDER", ToGBK(EncodeXMLText(Run.Agent)));
    out += node("ACTION_CODE", QByteArray::number(ActionCode));
    out += node("RESERVED", QByteArray());
    out += node("WYSBH", ToGBK(EncodeXMLText(WYSBH)));
    // The files' text goes straight into the one buffer of the envelope, sized once.
    qint64 room = out.size();
    // An estimate for the reservation only. The fixed tags of a file take 45 bytes, which the 64
    // cover, and a name is counted at two bytes a character. If escaping makes a name longer, the
    // buffer just grows.
    for (const QString& name : std::as_const(RequestFiles))
        room += 64 + 2 * name.size() + qint64(CalcEncoderSize(std::size_t(QFileInfo(TempPath + name).size())));
    out.reserve(qsizetype(room));
    for (const QString& name : std::as_const(RequestFiles)) {
        QFile f(TempPath + name);
        if (!f.open(QIODevice::ReadOnly)) {
            if (error)
                *error = QStringLiteral("读取请求文件%1失败！").arg(name);
            RequestText.clear();
            return false;
        }
        const QByteArray bytes = f.readAll();
        out += "<FILE>";
        out += node("NAME", ToGBK(EncodeXMLText(name)));
        out += "<CONTENT>";
        // The Base64 text is written directly into the enlarged end of the envelope, without a
        // second buffer. The offset is remembered instead of a pointer because resize may move the
        // data. CalcEncoderSize must be exact, or stray bytes would stay before the end tag.
        const qsizetype at = out.size();
        out.resize(at + qsizetype(CalcEncoderSize(std::size_t(bytes.size()))));
        Base64EncodeBuffer(bytes.constData(), std::size_t(bytes.size()), out.data() + at);
        out += "</CONTENT></FILE>";
    }
    RequestText = out;
    return true;
}

// Turns the "name=value" lines of AttrList into attributes, splitting at the first equals sign:
// "a=b=c" gives attribute a with value "b=c". A line without one becomes an attribute with an
// empty value.
void TComBuisin::BuildXMLAttrNode(pugi::xml_node& element)
{
    for (const QString& line : std::as_const(AttrList)) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        const QString name = eq < 0 ? line : line.left(eq);
        const QString value = eq < 0 ? QString() : line.mid(eq + 1);
        element.append_attribute(name.toUtf8().constData()) = value.toUtf8().constData();
    }
}

QString TComBuisin::ResponseStr(const QByteArray& answer)
{
    return FromGBK(answer);
}

// Returns 0 on success, otherwise the component's error code. A client that is missing or not
// ready is caught first, because PostData would return silently and leave the code at 0.
int TComBuisin::PostRequest()
{
    int code = 0;
    QByteArray answer;
    if (!HttpClient || !HttpClient->Ready)
        return kFabrinErrNotReady;
    HttpClient->PostData(RequestText, answer, code);
    // A failed post empties the stored bytes, so that a previous answer cannot be parsed as the
    // reply to this request.
    ResponseBytes = code == 0 ? std::move(answer) : QByteArray();
    return code;
}

// ---------------------------------------------------------------------------------------------
// Answer
//
// The answer is scanned as the GBK bytes it came in. The marks looked for ("<", ">", "/", blanks
// and the ASCII letters of the names after "<") are single bytes that GBK and GB18030 never use
// inside a character of two or four bytes, nor swallow with a broken one; so every mark is found
// at the byte offset where its character stands, and a span between two marks decodes to the
// text it holds in the decoded whole.

namespace {

using TSpan = TAnswerSpan;

// The next start tag of the opening mark ("<" + tag) followed by a blank or ">", from `from`.
qsizetype nextStartTag(QByteArrayView text, QByteArrayView open, qsizetype from)
{
    for (;;) {
        const qsizetype p = text.indexOf(open, from);
        if (p < 0)
            return -1;
        // The character after the mark decides: "<FILE" must not match "<FILENAME>". A mark at the
        // very end of the text, with nothing after it, does not count as a tag.
        const qsizetype q = p + open.size();
        if (q < text.size() && (text[q] == ' ' || text[q] == '>'))
            return p;
        from = p + 1;
    }
}

// Unclosed means that a start tag was found but the text ended before its element did.
// ScanAnswerFiles rejects the whole answer for it, whereas None is simply the end of the list.
enum class TScan { Found, None, Unclosed };

// The element of the tag that starts first at or after `from`, with nested elements of the same
// tag counted (letter case of the names exact). Each search goes on from where it stopped: the
// next end tag is looked for again only once the walk has passed it, so the text is read once
// however many nested start tags it holds.
TScan scanElement(QByteArrayView text, QByteArrayView open, QByteArrayView close, qsizetype from, TSpan& span)
{
    const qsizetype s = nextStartTag(text, open, from);
    if (s < 0)
        return TScan::None;
    const qsizetype gt = text.indexOf('>', s + open.size());
    if (gt < 0)
        return TScan::Unclosed;
    // In "<A><A></A></A>" the content starts at 3. The inner start tag at 3 lies before the end
    // tag at 6, so depth becomes 1; the end tag at 6 brings it back to 0; the one at 10 closes the
    // element, giving a span of 0, 3, 10 and 14.
    qsizetype cur = gt + 1;
    int depth = 0;
    qsizetype nextOpen = nextStartTag(text, open, cur);
    qsizetype e = text.indexOf(close, cur);
    for (;;) {
        if (e < 0)
            return TScan::Unclosed;
        if (nextOpen >= 0 && nextOpen < e) {
            ++depth;
            cur = nextOpen + open.size();
            nextOpen = nextStartTag(text, open, cur);
            if (e < cur)
                e = text.indexOf(close, cur);
            continue;
        }
        if (depth > 0) {
            --depth;
            cur = e + close.size();
            e = text.indexOf(close, cur);
            if (nextOpen >= 0 && nextOpen < cur)
                nextOpen = nextStartTag(text, open, cur);
            continue;
        }
        span = { s, gt + 1, e, e + close.size() };
        return TScan::Found;
    }
}

// The inner bytes of the first element of the tag (empty view when there is none).
QByteArrayView firstInner(QByteArrayView text, const char* tag, bool* found = nullptr)
{
    // The view points into the given text and lasts only as long as that buffer is unchanged. An
    // empty element, a missing one and an unclosed one all give an empty view; only the found flag
    // separates the first from the other two.
    const QByteArray open = QByteArray("<") + tag;
    const QByteArray close = QByteArray("</") + tag + '>';
    TSpan span;
    const bool ok = scanElement(text, open, close, 0, span) == TScan::Found;
    if (found)
        *found = ok;
    return ok ? text.sliced(span.innerStart, span.innerEnd - span.innerStart) : QByteArrayView();
}

bool isAscii(QByteArrayView bytes)
{
    // The cast is needed because plain char may be signed, and a byte from 0x80 up would then
    // compare as negative.
    for (const char c : bytes)
        if (uchar(c) >= 0x80)
            return false;
    return true;
}

// The text of bytes that stand before a "<" of the answer, as they read in the decoded whole
// (an unfinished character at their end is a broken one there, not one still to come).
QString textBefore(QByteArrayView bytes)
{
    QByteArray b;
    b.reserve(bytes.size() + 1);
    b.append(bytes);
    // The added "<" makes the decoder finish a broken character just as it would at this place in
    // the full answer; it is then taken off again.
    b.append('<');
    QString text = FromGBK(b);
    text.chop(1);
    return text;
}

// Base64 text of a CONTENT element as bytes: entities of the envelope decoded first. A content
// of plain Base64 (the usual one) is decoded where it stands in the answer, never copied.
QByteArray contentBytes(QByteArrayView content)
{
    if (!content.contains('&') && isAscii(content)) {
        const QByteArrayView b64 = content.trimmed();
        // fromRawData borrows the answer's bytes without copying. That holds because the array is
        // used only during this call, while the answer is alive.
        return Base64Decode(QByteArray::fromRawData(b64.data(), b64.size()));
    }
    const QString text = textBefore(content);
    if (text.contains(QLatin1Char('&')))
        return Base64Decode(DecodeXMLText(text).trimmed().toLatin1());
    return Base64Decode(QStringView(text).trimmed().toLatin1());
}

// The hash of a text with its letter case folded, fed a folded character at a time (an answer
// file can be a hundred megabytes).
struct TFoldedHash {
    // The hash only narrows the search for repeated files: ScanAnswerFiles compares the texts
    // before it drops one, so two different texts with the same hash cost time and lose nothing.
    // Texts that are equal apart from letter case must give the same hash, though, or a repeat
    // would be missed.
    size_t h = 1469598103934665603ull;
    void add(char16_t folded)
    {
        h ^= folded;
        h *= 1099511628211ull;
    }
};

// The folded hash of an element's outer bytes (which end with ">", a whole character), and
// whether they are all ASCII: ASCII bytes are their own characters, and fold as their letters;
// any others are decoded a piece at a time.
size_t outerHash(QByteArrayView outer, bool& ascii)
{
    TFoldedHash h;
    ascii = true;
    for (const char c : outer) {
        if (uchar(c) >= 0x80) {
            ascii = false;
            break;
        }
        h.add(c >= 'A' && c <= 'Z' ? char16_t(c + ('a' - 'A')) : char16_t(c));
    }
    if (ascii)
        return h.h;
    // The first pass stopped at a byte that is not ASCII, so its partial result is discarded and
    // the hash is built again from the start on decoded characters.
    h = TFoldedHash();
    // Pieces of about 64 KB, each cut after a byte that is a character of its own whatever stands
    // before it (no trail byte of GBK or GB18030): a piece decodes as it reads in the whole.
    auto standsAlone = [](char c) { return uchar(c) < 0x30 || (uchar(c) >= 0x3A && uchar(c) < 0x40); };
    for (qsizetype at = 0; at < outer.size();) {
        qsizetype end = std::min(outer.size(), at + (qsizetype(1) << 16));
        // Extends a piece until its last byte cannot be the second or a later byte of a character.
        // "<" (0x3C) and "/" (0x2F) qualify; "5" (0x35) and "A" (0x41) do not, since they occur as
        // trailing bytes. Cutting after one of those could split a character and change the hash.
        while (end < outer.size() && !standsAlone(outer[end - 1]))
            ++end;
        for (const QChar c : FromGBK(outer.sliced(at, end - at).toByteArray()))
            h.add(c.toCaseFolded().unicode());
        at = end;
    }
    return h.h;
}

} // namespace

bool TComBuisin::ScanAnswerFiles(QString& message)
{
    // Every FILE element of the answer in one pass: the outermost elements in the order of their
    // start tags, an element whose outer text repeats an earlier one (letter case aside) once.
    answerFiles_.clear();
    const QByteArrayView text(ResponseBytes);
    const QByteArray open("<FILE");
    const QByteArray close("</FILE>");
    QMultiHash<size_t, qsizetype> seen; // hash of the case-folded outer text -> index
    QList<bool> asciiOuter;             // per listed file: its outer bytes are all ASCII
    qsizetype pos = 0;
    for (;;) {
        TSpan span;
        const TScan r = scanElement(text, open, close, pos, span);
        if (r == TScan::None)
            break;
        if (r == TScan::Unclosed) {
            // A cut answer: its last file never ended. Nothing of it is taken.
            answerFiles_.clear();
            message = GetLastErrMsg(1004029);
            return false;
        }
        // Moves past the whole element, so a FILE nested in another is not listed by itself. This
        // must stand before the test for repeats, whose continue would otherwise find the same
        // element for ever.
        pos = span.outerEnd;
        const QByteArrayView outer = text.sliced(span.outerStart, span.outerEnd - span.outerStart);
        bool ascii = false;
        const size_t h = outerHash(outer, ascii);
        bool repeated = false;
        // Entries with the same key stand next to each other in a QMultiHash, so the walk ends at
        // the first different key.
        for (auto it = seen.constFind(h); it != seen.cend() && it.key() == h; ++it) {
            const TSpan& other = answerFiles_[it.value()];
            const QByteArrayView otherOuter = text.sliced(other.outerStart, other.outerEnd - other.outerStart);
            // Two pure ASCII elements can be compared as bytes where they stand. As soon as one
            // has other characters, both are decoded first, because folding the case of single
            // bytes could alter the trailing byte of a Chinese character.
            repeated = ascii && asciiOuter[it.value()]
                ? outer.compare(otherOuter, Qt::CaseInsensitive) == 0
                : textBefore(outer).compare(textBefore(otherOuter), Qt::CaseInsensitive) == 0;
            if (repeated)
                break;
        }
        if (repeated)
            continue;
        seen.insert(h, answerFiles_.size());
        answerFiles_.append(span);
        asciiOuter.append(ascii);
    }
    return true;
}

// The stored spans are byte offsets into ResponseBytes. They hold only while those bytes are the
// ones ScanAnswerFiles read, and the index must lie within answerFiles_.
QString TComBuisin::AnswerFileName(qsizetype index) const
{
    const TSpan& s = answerFiles_[index];
    const QByteArrayView inner = QByteArrayView(ResponseBytes).sliced(s.innerStart, s.innerEnd - s.innerStart);
    return DecodeXMLText(textBefore(firstInner(inner, "NAME")));
}

// Decodes anew on every call and caches nothing, so a caller that needs the content twice should
// keep the result.
QByteArray TComBuisin::AnswerFileContent(qsizetype index) const
{
    const TSpan& s = answerFiles_[index];
    const QByteArrayView inner = QByteArrayView(ResponseBytes).sliced(s.innerStart, s.innerEnd - s.innerStart);
    return contentBytes(firstInner(inner, "CONTENT"));
}

// Reads the head file among the scanned files. The return value and authorityError answer
// different questions: false means that the head could not be used, while true with authorityError
// set means that it was read and reports an error of the authority, with its code and text filled
// in.
bool TComBuisin::PhraseSBHeadFile(bool& authorityError, QString& errorCode, QString& message)
{
    authorityError = false;
    message.clear();
    QString head;
    bool found = false;
    for (qsizetype i = 0; i < answerFiles_.size(); ++i) {
        // The name must match exactly, letter case included, and the first such file is taken.
        if (AnswerFileName(i) == QLatin1String("SB_HEAD.xml")) {
            head = DecodeXmlBytes(AnswerFileContent(i));
            found = true;
            break;
        }
    }
    if (!found) {
        message = GetLastErrMsg(1004072);
        return false;
    }
    if (head.trimmed().isEmpty()) {
        message = GetLastErrMsg(1004073);
        return false;
    }
    const QByteArray utf8 = head.toUtf8();
    pugi::xml_document doc;
    if (!doc.load_buffer(utf8.constData(), size_t(utf8.size()), pugi::parse_default, pugi::encoding_utf8)
        || !doc.document_element()) {
        message = GetLastErrMsg(1004074);
        return false;
    }
    const pugi::xml_node root = doc.document_element();
    // For these two actions the head must leave QQID filled; the other actions do not look at it.
    if (ActionCode == caDownLoadFKXX || ActionCode == caUpLoadSBSJ) {
        if (root.child("QQID"))
            QQID = QString::fromUtf8(root.child("QQID").text().get());
        if (QQID.isEmpty()) {
            message = GetLastErrMsg(1004075);
            return false;
        }
    }
    // GGCW is the error element. Without it the authority reported no error, and message stays
    // empty.
    const pugi::xml_node ggcw = root.child("GGCW");
    if (!ggcw)
        return true;
    authorityError = true;
    if (!ggcw.child("GGCWDM")) {
        message = GetLastErrMsg(1004076);
        return false;
    }
    errorCode = QString::fromUtf8(ggcw.child("GGCWDM").text().get());
    if (!ggcw.child("GGCWXX")) {
        message = GetLastErrMsg(1004077);
        return false;
    }
    message = QStringLiteral("局端服务器处理结果如下：\r\n[") + errorCode + QLatin1Char(']')
        + QString::fromUtf8(ggcw.child("GGCWXX").text().get());
    return true;
}

// Judges an answer in stages: the sender of the request, the addressee of the answer, the head
// file, the result code, and only then the files. True with authorityError set means that message
// holds the authority's error; true without it means success; false means that the answer gave no
// usable result. ScanAnswerFiles must succeed before PhraseSBHeadFile, which reads the spans it
// collects.
bool TComBuisin::PhraseHttpResponse(bool& authorityError, QString& message, bool resetOnNoResult)
{
    message.clear();
    authorityError = false;
    const QString agent = Run.Agent.trimmed();
    // The sender stands in the request's head, before its files: the head alone is read (the
    // files of a month's upload are megabytes that need no decoding here).
    const QByteArrayView request(RequestText);
    const qsizetype requestHeadEnd = request.indexOf("<FILE");
    const QString sentBy = DecodeXMLText(textBefore(firstInner(
                                             requestHeadEnd < 0 ? request : request.first(requestHeadEnd), "SENDER")))
                               .trimmed();
    if (sentBy != agent) {
        message = GetLastErrMsg(1004024);
        return false;
    }
    // The answer must be meant for this agent and, where one was sent, this declaration. The
    // envelope's head elements stand before its files: they are looked for there only.
    const QByteArrayView whole(ResponseBytes);
    qsizetype headEnd = whole.indexOf("<FILE");
    if (headEnd < 0)
        headEnd = whole.size();
    const QByteArrayView envelopeHead = whole.first(headEnd);
    auto headText = [&](const char* tag, bool* found = nullptr) {
        return DecodeXMLText(textBefore(firstInner(envelopeHead, tag, found)));
    };
    bool hasSender = false;
    const QString answerSender = headText("SENDER", &hasSender).trimmed();
    if (hasSender && answerSender != agent) {
        message = GetLastErrMsg(1004024);
        return false;
    }
    bool hasWysbh = false;
    const QString answerWysbh = headText("WYSBH", &hasWysbh).trimmed();
    // The number is compared only if the answer has one and a single number was sent. A WYSBH with
    // line breaks lists the declarations of several months, which no one number in the answer
    // could equal.
    if (hasWysbh && !WYSBH.trimmed().isEmpty() && !WYSBH.contains(QLatin1Char('\n'))
        && answerWysbh != WYSBH.trimmed()) {
        message = QStringLiteral("局端返回的申报表唯一编号【%1】与本次请求的【%2】不符，返回信息不予处理！")
                      .arg(answerWysbh, WYSBH.trimmed());
        return false;
    }
    ZYXX = headText("ZYXX");
    bool hasCode = false;
    bool okCode = false;
    const int code = headText("ACTION_CODE", &hasCode).trimmed().toInt(&okCode);
    // A missing or unreadable code is treated as 9999 and so ends in the branch for answers
    // without a result.
    ResponseCode = hasCode && okCode ? code : 9999;

    if (!ScanAnswerFiles(message))
        return false;
    QString errorCode;
    if (!PhraseSBHeadFile(authorityError, errorCode, message))
        return false;
    if (!hasSender) {
        // An answer that does not say whom it is for is not taken.
        authorityError = false;
        message = GetLastErrMsg(1004024);
        return false;
    }
    if (authorityError) {
        // Codes 9001 and 9002 reset the declaration in any case, 8001 and 9999 only if the caller
        // asked for that. Run.SFBL chooses between one declaration and the list of several months.
        // If the reset fails, a line is added to the authority's text and the result stays true.
        if (errorCode == QLatin1String("9001") || errorCode == QLatin1String("9002")
            || (resetOnNoResult
                && (errorCode == QLatin1String("8001") || errorCode == QLatin1String("9999")))) {
            if (!(Run.SFBL ? UpdateMultiMonthsSbbz() : UpdateSbbz()))
                message += QStringLiteral("\r\n") + GetLastErrMsg(1004060);
        }
        return true;
    }
    // This code counts as success, but it returns before the files are handled, so nothing is
    // saved and ResponseFiles is not refreshed.
    if (ResponseCode == 7001)
        return true;
    if (ResponseCode == 8001 || ResponseCode == 9001 || ResponseCode == 9002 || ResponseCode == 9999) {
        if (resetOnNoResult) {
            // Only sbbz is reset here; sbfk and slxh keep their values. Unless the update fails,
            // message is still empty when false is returned, and the caller has ResponseCode to go
            // by.
            TADOQuery q;
            if (!ExecADOQuery(
                    QStringLiteral("UPDATE sbzb SET sbbz = 0 WHERE kjywrbm = :agent AND wysbh = :wysbh"), q,
                    false,
                    TDBParams { { QStringLiteral("agent"), Run.Agent },
                        { QStringLiteral("wysbh"), WYSBH } }))
                message = GetLastErrMsg(1004060);
        }
        return false;
    }
    // Check every name before anything is written: a hostile answer writes nothing. The
    // contents are decoded one at a time, so that a large answer is never held twice over.
    QList<std::pair<qsizetype, QString>> entries;
    for (qsizetype i = 0; i < answerFiles_.size(); ++i) {
        const QString name = AnswerFileName(i).trimmed();
        if (name == QLatin1String("SB_HEAD.xml"))
            continue;
        if (!IsSafeBareFileName(name)) {
            message = QStringLiteral("局端返回的文件名【%1】不合法，返回信息不予处理！").arg(name);
            return false;
        }
        // Index and checked name are kept together, so the loop that writes uses exactly the name
        // that passed the test.
        entries.append({ i, name });
    }
    ResponseFiles.clear();
    for (const auto& [index, name] : std::as_const(entries)) {
        const QString path = TempPath + name;
        // A file of the same name left in the folder is removed, so the content goes into a new
        // file.
        QFile::remove(path);
        QFile out(path);
        // Recorded before the file is opened: if writing stops half-way, the destructor still
        // removes the piece, although the name never reaches ResponseFiles.
        OwnTempFile(name);
        const QByteArray content = AnswerFileContent(index);
        // QFile buffers what it writes, so a full disk may show only when the buffer is flushed.
        // That is why the flush is tested along with the byte count.
        if (!out.open(QIODevice::WriteOnly) || out.write(content) != content.size() || !out.flush()) {
            message = QStringLiteral("保存局端返回的文件【%1】失败：%2").arg(name, out.errorString());
            return false;
        }
        ResponseFiles << name;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Declaration state

bool ResetDeclaredMark(const QString& agent, const QString& wysbh, QString& message)
{
    // Takes a declaration back to undeclared, but only from the state declared and not yet
    // accepted. That condition stands in the update itself, so test and change are one statement;
    // COALESCE lets a NULL slxh count as empty.
    message.clear();
    const TDBParams p { { QStringLiteral("agent"), agent },
        { QStringLiteral("wysbh"), wysbh } };
    TDBTransaction tran;
    TADOQuery q;
    if (!tran.Started()
        || !ExecADOQuery(
            QStringLiteral("UPDATE sbzb SET sbbz = 0, sbfk = 0, slxh = '' WHERE kjywrbm = :agent "
                           "AND wysbh = :wysbh AND sbbz = 1 AND sbfk = 0 AND COALESCE(slxh, '') = ''"),
            q, false, p)) {
        message = GetLastErrMsg(1004060);
        return false;
    }
    // No row changed means that the declaration was not in that state, or does not exist. This
    // must be read before q is used for the next statement.
    if (q.RowsAffected() == 0) {
        message = QStringLiteral("该申报表不是“已申报、未受理”状态，不能重置申报状态！");
        return false;
    }
    if (!ExecADOQuery(
            QStringLiteral("UPDATE sbfb SET sbzt = 0 WHERE kjywrbm = :agent AND wysbh = :wysbh"), q, false, p)
        || !tran.Commit()) {
        message = GetLastErrMsg(1004060);
        return false;
    }
    return true;
}

namespace {

// Unlike the statement in ResetDeclaredMark, this one sets no condition on the present state: it
// is used when the authority's answer itself calls for the reset.
const QString kResetSbzb = QStringLiteral(
    "UPDATE sbzb SET sbbz = 0, sbfk = 0, slxh = '' WHERE kjywrbm = :agent AND wysbh = :wysbh");

TDBParams agentAndWysbh(const QString& agent, const QString& wysbh)
{
    return { { QStringLiteral("agent"), agent }, { QStringLiteral("wysbh"), wysbh } };
}

} // namespace

// The declaration's summary row and its state row change together or not at all.
bool TComBuisin::UpdateSbbz()
{
    TDBTransaction tran;
    TADOQuery q;
    // The chain stops at the first failure, so Commit is reached only when both updates have
    // succeeded.
    return tran.Started() && ExecADOQuery(kResetSbzb, q, false, agentAndWysbh(Run.Agent, WYSBH)) && UpdateSbfb(WYSBH, 0)
        && tran.Commit();
}

bool TComBuisin::UpdateMultiMonthsSbbz()
{
    TDBTransaction tran;
    if (!tran.Started())
        return false;
    // WYSBH holds one number a line here: "A", a line break and "B" give two updates. They share
    // one transaction, and a failure at any line returns before the commit, so the months are
    // reset together.
    for (const QString& line :
        WYSBH.split(QRegularExpression(QStringLiteral("[\r\n]+")), Qt::SkipEmptyParts)) {
        TADOQuery q;
        if (!ExecADOQuery(kResetSbzb, q, false, agentAndWysbh(Run.Agent, line.trimmed())))
            return false;
    }
    return tran.Commit();
}

// Opens no transaction of its own; UpdateSbbz calls it inside the one that also covers the summary
// row.
bool TComBuisin::UpdateSbfb(const QString& wysbh, int state)
{
    TADOQuery q;
    TDBParams p = agentAndWysbh(Run.Agent, wysbh);
    p.prepend({ QStringLiteral("state"), state });
    return ExecADOQuery(
        QStringLiteral("UPDATE sbfb SET sbzt = :state WHERE kjywrbm = :agent AND wysbh = :wysbh"), q, false,
        p);
}

// False only if the switch is set to "0" and the code lies from 1003007 to 1003010, both included.
// With the switch at its default "1", or with a code such as 1003011, the answer is true.
bool TComBuisin::checkNeedUnlock(int errorCode)
{
    const QString sw = ReadSysConfigSwitch(QStringLiteral("needUnlock"), QStringLiteral("1")).trimmed();
    if (sw == QLatin1String("0") && errorCode >= 1003007 && errorCode <= 1003010)
        return false;
    return true;
}

void TComBuisin::ModifyLbid(QStringList& lines)
{
    // Each line is "category|number", and only the part before the bar is read. It is compared as
    // a whole number, so a line of category 20 is not taken for category 2, and text that is no
    // number reads as 0 and matches neither.
    auto has = [&](int category) {
        for (const QString& l : std::as_const(lines)) {
            if (l.section(QLatin1Char('|'), 0, 0).trimmed().toInt() == category)
                return true;
        }
        return false;
    };
    // A category is added only if no line has it yet, so calling this again on the same list adds
    // nothing. The test of the list comes first and spares the NeedSbNsr call when the line is
    // already there.
    if (!has(2) && NeedSbNsr(Run.Agent))
        lines << QStringLiteral("%1|%2").arg(2).arg(WYSBH);
    if (!has(20) && NeedSbWjr(Run.Agent))
        lines << QStringLiteral("%1|%2").arg(20).arg(WYSBH);
}
