#include "LanrowStartup.h"

#include "LanrowMainFrame.h"
#include "LanrowOperators.h"
#include "LanrowSignInDlg.h"

#include "Dorneth.h"
#include "Fendry.h"
#include "Kestrine.h"
#include "KestrineHost.h"
#include "MegMain.h"
#include "PalvereUi.h"
#include "f_DBUpgrade.h"
#include "f_DatabaseUtil.h"
#include "f_DataVO.h"
#include "f_SysUnit.h"

#include <QGuiApplication>
#include <QScreen>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace Lanrow {

namespace {

// A client holds a shared lock on the folder's Temp.lock for as long as it runs. A start that
// takes it alone knows no client works in the folder: what lies in Temp/ then was left by a run
// that was killed (request files of personal data, archives not yet sealed) and goes.
int gTempGuard = -1;

void releaseTempGuard()
{
    if (gTempGuard >= 0) {
        ::close(gTempGuard);   // releases the lock
        gTempGuard = -1;
    }
}

void clearLeftoverTemp(const QString& to)
{
    releaseTempGuard();
    const int fd = ::open(QFile::encodeName(to + QStringLiteral("Temp.lock")).constData(),
                          O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return;   // the leftovers wait for a start that can tell
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        const QString temp = to + QStringLiteral("Temp");
        const QFileInfo fi(temp);
        if (fi.isSymLink()) {
            QFile::remove(temp);   // the link goes, not what it points to
        } else if (fi.isDir()) {
            const QFileInfoList entries =
                QDir(temp).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
            for (const QFileInfo& e : entries) {
                if (e.isDir() && !e.isSymLink())
                    QDir(e.filePath()).removeRecursively();   // links inside are removed, not followed
                else
                    QFile::remove(e.filePath());
            }
        }
    }
    (void)::flock(fd, LOCK_SH);
    gTempGuard = fd;
}

QString slash(QString p)
{
    if (!p.endsWith(QLatin1Char('/')))
        p += QLatin1Char('/');
    return p;
}

const QString kUpgradeScript = QStringLiteral("AppComs/DB/WexoDBUpScript.ini");

// The install image's upgrade script is for a database it has not run on yet: once run and
// removed from the working folder it is not brought back.
bool skipCopy(const QString& rel, const QString& src, const QString& to)
{
    if (rel.compare(kUpgradeScript, Qt::CaseInsensitive) != 0)
        return false;
    QFile f(src);
    return f.open(QIODevice::ReadOnly) && UpgradeScriptRan(to, f.readAll());
}

bool copyTree(const QString& from, const QString& to, QStringList& created, QString& err)
{
    QDirIterator it(from, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString src = it.next();
        const QFileInfo fi = it.fileInfo();
        const QString rel = QDir(from).relativeFilePath(src);
        const QString dst = to + rel;
        if (fi.isDir()) {
            if (!QFileInfo::exists(dst)) {
                if (!QDir().mkpath(dst)) {
                    err = QStringLiteral("无法创建目录%1！").arg(dst);
                    return false;
                }
                created << dst;
            }
            continue;
        }
        if (QFileInfo::exists(dst) || skipCopy(rel, src, to))
            continue;
        QDir().mkpath(QFileInfo(dst).absolutePath());
        if (!QFile::copy(src, dst)) {
            err = QStringLiteral("复制文件%1失败，请检查磁盘空间和目录权限！").arg(rel);
            return false;
        }
        QFile::setPermissions(dst, QFile::permissions(dst) | QFile::WriteOwner | QFile::ReadOwner);
        created << dst;
    }
    return true;
}

// The database configuration of a new working folder: the desktop database as the main
// connection. Kept encrypted; it is only ever decrypted in memory.
QString defaultDBConfig()
{
    return QStringLiteral(
        "<DBCONFIG><DATABASES><DATABASE><ENABLE>1</ENABLE><DISPLAY>扣缴个人所得税数据库</DISPLAY>"
        "<NAME>VURAVMainCon</NAME><DBTYPE>MSACCESS</DBTYPE><CONTYPE>ADO</CONTYPE><DETAILS>"
        "<PROVIDER>SQLite</PROVIDER><DATASOURCE>Data/Data.db</DATASOURCE>"
        "<PERSIST_SECURITY_INFO>False</PERSIST_SECURITY_INFO><USERID>admin</USERID>"
        "<JET_OLEDB_PASSWORD></JET_OLEDB_PASSWORD><MODE>Share Deny None</MODE><PASSWORD></PASSWORD>"
        "</DETAILS></DATABASE></DATABASES></DBCONFIG>");
}

// Registers the connections of the encrypted configuration; the desktop database is open
// already (made and upgraded just before) and is taken over as it is.
bool openConfiguredConnections(const QString& work, QString& err)
{
    const QString file = work + QStringLiteral("AppComs/DBConfig.app");
    if (!QFileInfo::exists(file) && !FileEncrypt(file, defaultDBConfig(), err))
        return false;
    SetConnectionOpener([](const TCon& con, TADOConnection& c, QString& why) {
        if (DBIsOpen(con.Name)
            && QFileInfo(DBFileName(con.Name)).canonicalFilePath() == QFileInfo(c.DataSource).canonicalFilePath()) {
            c.Connected = true;
            return true;
        }
        if (con.DBType.compare(QLatin1String("MSACCESS"), Qt::CaseInsensitive) != 0) {
            why = QStringLiteral("数据库类型%1没有可用的驱动程序").arg(con.DBType);
            return false;
        }
        c.Connected = DBOpenDatabase(c.DataSource, why, con.Name);
        return c.Connected;
    });
    QString msg;
    FreeADOCon(msg);
    if (!InitADOCon(file, GetCurSubAppCode(), work, err))
        return false;
    for (const QString& name : *gADONameStrList)
        KestrineHost::SetDBType(name, GetDBType(name, msg));
    return true;
}

}  // namespace

void InstallHostHooks()
{
    SetObriskMessageHandler([](const QString& text) {
        QCoreApplication* app = QCoreApplication::instance();
        if (!app) {
            qWarning("%s", qUtf8Printable(text));
            return;
        }
        try {
            if (QThread::currentThread() != app->thread())
                QMetaObject::invokeMethod(app, [text]() { Message::InfoMsgBox(text); }, Qt::BlockingQueuedConnection);
            else
                Message::InfoMsgBox(text);
        } catch (...) {
            qWarning("%s", qUtf8Printable(text));
        }
    });
}

void RemoveHostHooks()
{
    SetObriskMessageHandler(nullptr);
}

QString WorkDir()
{
    const QString env = qEnvironmentVariable("WEXO_WORKDIR");
    return slash(QDir(env.isEmpty() ? QDir::currentPath() + QStringLiteral("/run") : env).absolutePath());
}

QString InstallDir()
{
    if (QCoreApplication::instance()) {
        const QString beside = QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../install")).absolutePath();
        if (QFileInfo::exists(beside + QStringLiteral("/Menu.xml")))
            return slash(beside);
    }
    return slash(QStringLiteral(WEXO_INSTALL_SOURCE_DIR));
}

bool PrepareWorkFolder(const QString& installDir, const QString& workDir, bool& fresh, QString& err)
{
    const QString from = slash(installDir), to = slash(workDir);
    if (!QFileInfo::exists(from + QStringLiteral("Menu.xml"))) {
        err = QStringLiteral("安装目录%1不完整，缺少菜单配置文件Menu.xml！").arg(from);
        return false;
    }
    fresh = !QFileInfo::exists(to + QStringLiteral("Data/Data.db"));
    const bool existed = QFileInfo::exists(to);
    if (!QDir().mkpath(to)) {
        err = QStringLiteral("无法创建工作目录%1！").arg(to);
        return false;
    }
    QStringList created;
    if (!copyTree(from, to, created, err)) {
        // Leave no half-made folder behind: remove what this run created, newest first.
        for (auto it = created.rbegin(); it != created.rend(); ++it) {
            if (QFileInfo(*it).isDir())
                QDir().rmdir(*it);
            else
                QFile::remove(*it);
        }
        if (!existed)
            QDir().rmdir(to);
        return false;
    }
    clearLeftoverTemp(to);
    for (const char* sub : {"Data", "Temp", "Log", "Modules", "Image", "Help"})
        QDir().mkpath(to + QString::fromLatin1(sub));
    // The folder holds the taxpayers' data: the user's alone.
    constexpr QFile::Permissions kPrivate = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    for (const QString& dir : {to, to + QStringLiteral("Data"), to + QStringLiteral("Temp")}) {
        // a Data that is no folder is reported by the database step
        if (QFileInfo(dir).isDir() && !QFile::setPermissions(dir, kPrivate)) {
            err = QStringLiteral("无法设置工作目录%1的访问权限！").arg(dir);
            return false;
        }
    }
    return true;
}

TLanrowApp::TLanrowApp() = default;

bool TLanrowApp::OpenDatabase(const QString& installDir, const QString& workDir, QString& err)
{
    // The current schema and default documents are the install image's: a working folder of
    // an earlier version keeps the copies of its own version.
    QString note;
    if (!CreateDesktopDatabase(slash(workDir), err, slash(installDir), &note)) {
        err = QStringLiteral("创建或打开数据库失败：") + err;
        return false;
    }
    // what an interrupted data migration left was undone
    if (!note.isEmpty())
        Message::InfoMsgBox(note);
    return true;
}

TLanrowApp::~TLanrowApp()
{
    Stop();
}

bool TLanrowApp::Start(const QString& installDir, const QString& workDir, QString& err)
{
    Stop();
    begun_ = true;
    InstallHostHooks();
    bool fresh = false;
    if (!PrepareWorkFolder(installDir, workDir, fresh, err))
        return false;
    const QString work = slash(workDir);
    KestrineHost::SetPaths(work, work);
    SetFendryLogFile(QString());
    if (!KestrineHost::LoadMenuConfig(work + QStringLiteral("Menu.xml"), err))
        return false;
    KestrineHost::SetModuleSearchPath({QCoreApplication::applicationDirPath(), work + QStringLiteral("Modules")});
    KestrineHost::SetCompanyFile(work + QStringLiteral("Company.xml"));
    if (!KestrineHost::LoadCompanyRecords(err))
        return false;

    if (!OpenDatabase(installDir, work, err))
        return false;
    if (!openConfiguredConnections(work, err)) {
        err = QStringLiteral("打开数据库连接配置失败：") + err;
        return false;
    }

    QString dbErr;
    if (!AdminHasPassword(dbErr)) {
        if (!dbErr.isEmpty()) {
            err = QStringLiteral("读取操作员信息失败：") + dbErr;
            return false;
        }
        QString password;
        if (!AskAdminPassword(password)) {
            err = QStringLiteral("没有设置系统管理员密码，系统将退出。");
            return false;
        }
        if (!SetAdminPassword(password, err))
            return false;
        QString name;
        if (!VerifyOperator(kAdminCode, password, name, err))
            return false;
    } else if (!SignIn(err)) {
        return false;
    }

    // The operator works only on the agents of its rights: one without any stops here, and the
    // agent the host opens (or the one set up now) must be one of them.
    const QString who = GetUserInfoVO()->getStringParameter(QStringLiteral("CZY_DM"));
    if (!OperatorMayWorkOn(who, QString(), err))
        return false;
    auto agentCode = [] {
        TDataVO* company = GetCompanyInfoVO();
        auto* agent = company ? company->getObject<TDataVO>(QStringLiteral("QYDSXX")) : nullptr;
        return agent ? agent->getStringParameter(QStringLiteral("KJYWRBM")).trimmed() : QString();
    };
    if (agentCode().isEmpty()) {
        if (who != kAdminCode) {
            err = QStringLiteral("没有设置扣缴义务人，请由系统管理员登录设置。");
            return false;
        }
        QString text;
        if (!OpenWindow(text)) {
            err = text.isEmpty() ? QStringLiteral("没有设置扣缴义务人，系统将退出。") : text;
            return false;
        }
    }
    if (!OperatorMayWorkOn(who, agentCode(), err))
        return false;

    // The run parameter the tax module checks against its agent: the taxpayer number the host
    // was started for.
    GetMainFrameDataVO()->setStringParameter(QStringLiteral("DLCS_NSRSBH"),
                                             GetCompanyInfoVO()->getStringParameter(QStringLiteral("QYSBH")));

    frame_ = std::make_unique<Tfrm_MainFrame>();
    const TSubAppEntry main = KestrineHost::SubApps().isEmpty() ? TSubAppEntry() : KestrineHost::SubApps().first();
    QString msg;
    bool started = true;
    if (!main.Code.isEmpty() && !KestrineHost::StartSubApp(main.Code, msg)) {
        started = false;
        Message::ErrorMsgBox(msg);
        SetFrameStatusBar(2, msg);
    }
    frame_->RebuildNavBar();
    SetFrameStatusBar(0, QStringLiteral("操作员：") + GetUserInfoVO()->getStringParameter(QStringLiteral("CZY_MC")));
    SetFrameStatusBar(1, GetSysConfigParam(QStringLiteral("StatusBar"), QStringLiteral("CompanyStatusPromt"))
                             + QStringLiteral("[") + GetCompanyInfoVO()->getStringParameter(QStringLiteral("QYSBH"))
                             + QStringLiteral("]") + GetCompanyInfoVO()->getStringParameter(QStringLiteral("QYMC")));
    // Maximised; the screen's size also where no window manager maximises (a bare X server).
    if (QScreen* screen = QGuiApplication::primaryScreen()) frame_->resize(screen->availableGeometry().size());
    frame_->showMaximized();
    frame_->ReportModuleFailures();   // over the window, not before it
    // The sub-application's home page, when its module is there (a failure is shown to the
    // operator and leaves the window open).
    if (started && !main.Home.isEmpty() && KestrineHost::IsFuncAvailable(main.Home))
        frame_->RunFunction(main.Home);
    return true;
}

void TLanrowApp::Stop()
{
    if (!begun_)
        return;
    begun_ = false;
    RemoveHostHooks();
    KestrineHost::Shutdown();
    frame_.reset();
    QString msg;
    FreeADOCon(msg);
    DBCloseDatabase();
    releaseTempGuard();
}

}  // namespace Lanrow
