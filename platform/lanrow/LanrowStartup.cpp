/*
 * Brings the launcher up and takes it down again. TLanrowApp::Start runs a chain in which the
 * steps build on one another: working folder, menu and company data, database, configured
 * connections, operator, agent data, main window. A failure before the window is made returns
 * false with a reason in err; a later one is shown to the operator and the window stays. The
 * prompts ask ScriptedAnswers first and open a dialog when it has no answer. Stop undoes a start,
 * even a partial one, with begun_ marking that there is something to undo.
 */
#include "LanrowStartup.h"

#include "LanrowMainFrame.h"

#include "Cyrrel.h"
#include "Dorneth.h"
#include "Fendry.h"
#include "Kestrine.h"
#include "KestrineHost.h"
#include "MegMain.h"
#include "PalvereUi.h"
#include "ScriptedAnswers.h"
#include "f_DBUpgrade.h"
#include "f_DatabaseUtil.h"
#include "f_DataVO.h"
#include "f_SysUnit.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

namespace Lanrow {

namespace {

// Key of the administrator's row in yhb, used both to look up and to store the password.
const QString kAdmin = QStringLiteral("001");

// Lets callers join paths by plain concatenation: "/w/run" becomes "/w/run/", and a path that
// already ends in '/' is unchanged. An empty path becomes "/".
QString slash(QString p)
{
    if (!p.endsWith(QLatin1Char('/')))
        p += QLatin1Char('/');
    return p;
}

// A small modal dialog with password edits.
class TPasswordDlg : public QDialog {
public:
    // One class serves both prompts: login true asks for operator code and password, false for a
    // new password and its repetition. The edit of the other mode stays null. The widgets have the
    // dialog as parent, which deletes them with it. OK accepts any input; AskAdminPassword and
    // SignIn have it checked after exec() returns.
    TPasswordDlg(const QString& title, bool login) : login_(login)
    {
        setObjectName(login ? QStringLiteral("Tfrm_Login") : QStringLiteral("Tfrm_SetAdminPwd"));
        setWindowTitle(title);
        auto* v = new QVBoxLayout(this);
        auto* form = new QFormLayout;
        if (login) {
            user_ = new QLineEdit(this);
            user_->setObjectName(QStringLiteral("edtCZYDM"));
            user_->setMaxLength(10);
            // The code is prefilled and the focus goes to the password edit below, so the
            // administrator has just the password to type.
            user_->setText(kAdmin);
            form->addRow(QStringLiteral("操作员代码："), user_);
        } else {
            auto* hint = new QLabel(QStringLiteral("首次使用，请设置系统管理员（001）的密码（6至20位）："), this);
            v->addWidget(hint);
        }
        pwd_ = new QLineEdit(this);
        pwd_->setObjectName(QStringLiteral("edtMM"));
        pwd_->setEchoMode(QLineEdit::Password);
        // Matches the upper limit in checkNewPassword. A scripted password does not pass through
        // this edit, so that check is still needed.
        pwd_->setMaxLength(20);
        form->addRow(QStringLiteral("密码："), pwd_);
        if (!login) {
            again_ = new QLineEdit(this);
            again_->setObjectName(QStringLiteral("edtQRMM"));
            again_->setEchoMode(QLineEdit::Password);
            again_->setMaxLength(20);
            form->addRow(QStringLiteral("确认密码："), again_);
        }
        v->addLayout(form);
        auto* h = new QHBoxLayout;
        h->addStretch();
        auto* ok = new QPushButton(QStringLiteral("确定"), this);
        ok->setObjectName(QStringLiteral("btnOK"));
        ok->setDefault(true);
        auto* cancel = new QPushButton(QStringLiteral("取消"), this);
        cancel->setObjectName(QStringLiteral("btnCancel"));
        h->addWidget(ok);
        h->addWidget(cancel);
        v->addLayout(h);
        connect(ok, &QPushButton::clicked, this, &QDialog::accept);
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
        if (login)
            pwd_->setFocus();
    }
    // The code is trimmed, while Password() returns the text as typed, spaces included. user_ is
    // null in set-password mode, hence the test.
    QString User() const { return user_ ? user_->text().trimmed() : QString(); }
    QString Password() const { return pwd_->text(); }
    QString Again() const { return again_ ? again_->text() : QString(); }

private:
    bool login_;
    QLineEdit* user_ = nullptr;
    QLineEdit* pwd_ = nullptr;
    QLineEdit* again_ = nullptr;
};

// Returns the message to show, or an empty string when the password is acceptable. Length is
// tested before the match: "abc12" has 5 characters and is refused for its length even if the
// repetition differs too. Both 6 and 20 characters pass.
QString checkNewPassword(const QString& p, const QString& again)
{
    if (p.size() < 6 || p.size() > 20)
        return QStringLiteral("密码长度应为6至20位！");
    if (p != again)
        return QStringLiteral("两次输入的密码不一致！");
    return QString();
}

// Fills in what is missing below `to` and appends each path it made to `created`, which the caller
// needs to undo a failed copy. Entries that were there already are left alone and not listed, so
// undoing cannot delete them. `to` must end with '/', because the relative path is appended
// directly.
bool copyTree(const QString& from, const QString& to, QStringList& created, QString& err)
{
    QDirIterator it(from, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString src = it.next();
        const QFileInfo fi = it.fileInfo();
        // With from "/a/install/" and to "/w/run/", the file "/a/install/Image/x.png" gives rel
        // "Image/x.png" and dst "/w/run/Image/x.png".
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
        // A working file wins over the one in the install image, so data and settings changed
        // since the first start survive later starts.
        if (QFileInfo::exists(dst))
            continue;
        QDir().mkpath(QFileInfo(dst).absolutePath());
        if (!QFile::copy(src, dst)) {
            err = QStringLiteral("复制文件%1失败，请检查磁盘空间和目录权限！").arg(rel);
            return false;
        }
        // QFile::copy carries the source's permissions over, so a read-only install image would
        // otherwise leave files here that the program cannot change.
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
    // Written just when it is missing, so an existing configuration is kept.
    if (!QFileInfo::exists(file) && !FileEncrypt(file, defaultDBConfig(), err))
        return false;
    // Installed before InitADOCon so that it is in place when the configuration is processed. A
    // connection whose name is already open on the same file is marked connected without a second
    // opening; canonical paths are compared so that links or ".." in one spelling do not hide a
    // match. Otherwise the type must be MSACCESS, in upper or lower case, and DBOpenDatabase opens
    // the data source under the connection's name.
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
    // Runs after InitADOCon, as it tells the host the database type of each name in the connection
    // list.
    for (const QString& name : *gADONameStrList)
        KestrineHost::SetDBType(name, GetDBType(name, msg));
    return true;
}

}  // namespace

void InstallHostHooks()
{
    // The box must run on the application's thread. A call from another thread is queued there and
    // blocks until the box has returned. The thread comparison is essential, because a blocking
    // queued call to one's own thread would deadlock. Without an application object the text goes
    // to the log, as it does when showing the box throws.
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
    // An empty variable counts as unset, and a relative one is resolved against the current
    // directory. absolutePath() drops a trailing '/', so slash() comes last.
    return slash(QDir(env.isEmpty() ? QDir::currentPath() + QStringLiteral("/run") : env).absolutePath());
}

QString InstallDir()
{
    // applicationDirPath() needs an application object. Menu.xml serves as the mark of a usable
    // install folder, the same test that PrepareWorkFolder makes.
    if (QCoreApplication::instance()) {
        const QString beside = QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../install")).absolutePath();
        if (QFileInfo::exists(beside + QStringLiteral("/Menu.xml")))
            return slash(beside);
    }
    return slash(QStringLiteral(WEXO_INSTALL_SOURCE_DIR));
}

// Runs on each start, not just the first: a folder in use gets the files it lacks and keeps its
// own. Menu.xml is looked for before anything is created, so a wrong install path leaves the disk
// untouched.
bool PrepareWorkFolder(const QString& installDir, const QString& workDir, bool& fresh, QString& err)
{
    const QString from = slash(installDir), to = slash(workDir);
    if (!QFileInfo::exists(from + QStringLiteral("Menu.xml"))) {
        err = QStringLiteral("安装目录%1不完整，缺少菜单配置文件Menu.xml！").arg(from);
        return false;
    }
    // Both facts are taken before mkpath and copyTree, which may create the very paths tested.
    // `fresh` depends on the database file, so an existing folder without Data/Data.db still
    // counts as new.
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
            // Directories are recorded ahead of what is copied into them, and rmdir removes just
            // empty ones. Going backwards deletes the contents first; oldest first, the
            // directories would stay.
            if (QFileInfo(*it).isDir())
                QDir().rmdir(*it);
            else
                QFile::remove(*it);
        }
        if (!existed)
            QDir().rmdir(to);
        return false;
    }
    // Creates the folders that the image may not contain; mkpath also succeeds for one that
    // exists.
    for (const char* sub : {"Data", "Temp", "Log", "Modules", "Image", "Help"})
        QDir().mkpath(to + QString::fromLatin1(sub));
    // On Unix-like systems this leaves Temp to its owner alone. The execute bit is needed to enter
    // a directory.
    QFile::setPermissions(to + QStringLiteral("Temp"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return true;
}

// False has two meanings: the query failed and err holds the reason, or there is no row or an
// empty mm. Start tells them apart by whether err is empty, so it must be passed in empty.
bool AdminHasPassword(QString& err)
{
    TADOQuery q;
    if (!ExecADOQuery(QStringLiteral("SELECT mm FROM yhb WHERE yhm = :yhm"), q, true,
                      TDBParams{{QStringLiteral("yhm"), kAdmin}}, &err))
        return false;
    return !q.Eof() && !q.FieldByName(QStringLiteral("mm")).AsString().isEmpty();
}

// Updates the administrator's row, or inserts it when there is none. Either way zt becomes 0, the
// value VerifyOperator demands, so the account can sign in directly afterwards. The hash is made
// before the transaction begins, and the change counts as stored once Commit succeeds.
bool SetAdminPassword(const QString& password, QString& err)
{
    const QString hash = PasswordHash(password);
    if (hash.isEmpty()) {
        err = QStringLiteral("密码加密失败！");
        return false;
    }
    TDBTransaction tran;
    TADOQuery q;
    if (!ExecADOQuery(QStringLiteral("SELECT yhm FROM yhb WHERE yhm = :yhm"), q, true,
                      TDBParams{{QStringLiteral("yhm"), kAdmin}}, &err))
        return false;
    const bool exists = !q.Eof();
    TADOQuery w;
    const QString sql = exists ? QStringLiteral("UPDATE yhb SET mm = :mm, zt = 0 WHERE yhm = :yhm")
                               : QStringLiteral("INSERT INTO yhb (yhm, mm, sjxm, zt) VALUES (:yhm, :mm, :sjxm, 0)");
    TDBParams params{{QStringLiteral("yhm"), kAdmin}, {QStringLiteral("mm"), hash}};
    // The insert has one placeholder more than the update, so its value is added in that case
    // alone. The name goes through SQLQuoteToStr here and through StrToSQLQuote when
    // VerifyOperator reads it.
    if (!exists)
        params.append({QStringLiteral("sjxm"), SQLQuoteToStr(QStringLiteral("系统管理员"))});
    if (!ExecADOQuery(sql, w, false, params, &err))
        return false;
    if (!tran.Commit()) {
        err = DBLastError();
        return false;
    }
    return true;
}

// On success this also sets the host's current operator, so calling it signs the operator in
// rather than just testing a password. `name` is written on success only.
bool VerifyOperator(const QString& code, const QString& password, QString& name, QString& err)
{
    TADOQuery q;
    if (!ExecADOQuery(QStringLiteral("SELECT mm, sjxm, zt FROM yhb WHERE yhm = :yhm"), q, true,
                      TDBParams{{QStringLiteral("yhm"), code.trimmed()}}, &err))
        return false;
    // Eof is tested first, so no field is read from an empty result. Unknown code, non-zero zt and
    // wrong password share one message, which does not reveal which of them applied.
    if (q.Eof() || q.FieldByName(QStringLiteral("zt")).AsInteger() != 0
        || !PasswordVerify(password, q.FieldByName(QStringLiteral("mm")).AsString())) {
        err = QStringLiteral("操作员代码或密码错误！");
        return false;
    }
    name = StrToSQLQuote(q.FieldByName(QStringLiteral("sjxm")).AsString());
    KestrineHost::SetCurrentOperator(code.trimmed(), name);
    return true;
}

// Repeats until a password passes checkNewPassword or the prompt is cancelled; `password` is
// written on success only.
bool AskAdminPassword(QString& password)
{
    for (;;) {
        QString p, again;
        if (auto answer = ScriptedAnswers::take(QStringLiteral("Password"), QStringLiteral("设置系统管理员密码"))) {
            // An invalid or null answer stands for cancelling. An empty but non-null text goes on
            // and is refused for its length.
            if (!answer->isValid() || answer->toString().isNull())
                return false;
            p = again = answer->toString();
        } else {
            TPasswordDlg dlg(QStringLiteral("设置系统管理员密码"), false);
            if (dlg.exec() != QDialog::Accepted)
                return false;
            p = dlg.Password();
            again = dlg.Again();
        }
        const QString problem = checkNewPassword(p, again);
        if (problem.isEmpty()) {
            password = p;
            return true;
        }
        Message::WarningMsgBox(problem);
        if (ScriptedAnswers::enabled())
            return false;   // a scripted run does not loop on a refused password
    }
}

bool SignIn(QString& err)
{
    // A cancelled dialog, or a scripted answer without exactly two parts, ends the sign-in at
    // once. A false result from VerifyOperator uses up one attempt, and its reason is shown before
    // the next. After the third, err is replaced by the closing message that the caller shows.
    for (int attempt = 0; attempt < 3; ++attempt) {
        QString code, pwd;
        if (auto answer = ScriptedAnswers::take(QStringLiteral("Login"), QStringLiteral("操作员登录"))) {
            const QStringList parts = answer->toStringList();
            if (parts.size() != 2) {
                err = QStringLiteral("操作员取消了登录。");
                return false;
            }
            code = parts[0];
            pwd = parts[1];
        } else {
            TPasswordDlg dlg(QStringLiteral("操作员登录"), true);
            if (dlg.exec() != QDialog::Accepted) {
                err = QStringLiteral("操作员取消了登录。");
                return false;
            }
            code = dlg.User();
            pwd = dlg.Password();
        }
        QString name;
        if (VerifyOperator(code, pwd, name, err))
            return true;
        Error("1", (QStringLiteral("操作员") + code + QStringLiteral("登录失败")).toUtf8().constData());
        Message::ErrorMsgBox(err);
    }
    err = QStringLiteral("密码连续三次错误，系统将退出！");
    return false;
}

TLanrowApp::TLanrowApp() = default;

TLanrowApp::~TLanrowApp()
{
    Stop();
}

bool TLanrowApp::Start(const QString& installDir, const QString& workDir, QString& err)
{
    // Releases an earlier start, so Start may be called again. begun_ is set before the first step
    // that can fail, because Stop does nothing without it.
    Stop();
    begun_ = true;
    InstallHostHooks();
    bool fresh = false;
    if (!PrepareWorkFolder(installDir, workDir, fresh, err))
        return false;
    const QString work = slash(workDir);
    // From here on the configuration is read from the working folder, which is why
    // PrepareWorkFolder has to come first.
    KestrineHost::SetPaths(work, work);
    SetFendryLogFile(QString());
    if (!KestrineHost::LoadMenuConfig(work + QStringLiteral("Menu.xml"), err))
        return false;
    KestrineHost::SetModuleSearchPath({QCoreApplication::applicationDirPath(), work + QStringLiteral("Modules")});
    KestrineHost::SetCompanyFile(work + QStringLiteral("Company.xml"));
    if (!KestrineHost::LoadCompanyRecords(err))
        return false;

    // The desktop database: made on first start, opened (and kept current) afterwards.
    if (!CreateDesktopDatabase(work, err)) {
        err = QStringLiteral("创建或打开数据库失败：") + err;
        return false;
    }
    if (!openConfiguredConnections(work, err)) {
        err = QStringLiteral("打开数据库连接配置失败：") + err;
        return false;
    }

    QString dbErr;
    // On first start the new password is stored and then passed to VerifyOperator, which makes the
    // administrator the current operator without a second prompt. Later starts go through SignIn.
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
        if (!VerifyOperator(kAdmin, password, name, err))
            return false;
    } else if (!SignIn(err)) {
        return false;
    }

    // A missing QYDSXX object or an empty KJYWRBM in it means the registration data is not there
    // yet, so OpenWindow has to succeed before the start goes on.
    TDataVO* company = GetCompanyInfoVO();
    auto* agent = company ? company->getObject<TDataVO>(QStringLiteral("QYDSXX")) : nullptr;
    if (!agent || agent->getStringParameter(QStringLiteral("KJYWRBM")).isEmpty()) {
        QString text;
        if (!OpenWindow(text)) {
            err = text.isEmpty() ? QStringLiteral("没有设置扣缴义务人，系统将退出。") : text;
            return false;
        }
    }

    // The run parameter the tax module checks against its agent: the taxpayer number the host
    // was started for.
    GetMainFrameDataVO()->setStringParameter(QStringLiteral("DLCS_NSRSBH"),
                                             GetCompanyInfoVO()->getStringParameter(QStringLiteral("QYSBH")));

    frame_ = new Tfrm_MainFrame;
    // The first configured entry is the one started. A failure here is shown and put in the status
    // bar, but Start still returns true; `started` then keeps the home page from being opened.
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
    // With prompt "P", number 123 and name "ABC" the field reads "P[123]ABC".
    SetFrameStatusBar(1, GetSysConfigParam(QStringLiteral("StatusBar"), QStringLiteral("CompanyStatusPromt"))
                             + QStringLiteral("[") + GetCompanyInfoVO()->getStringParameter(QStringLiteral("QYSBH"))
                             + QStringLiteral("]") + GetCompanyInfoVO()->getStringParameter(QStringLiteral("QYMC")));
    frame_->show();
    // The sub-application's home page, when its module is there (a failure is shown to the
    // operator and leaves the window open).
    if (started && !main.Home.isEmpty() && KestrineHost::IsFuncAvailable(main.Home))
        frame_->RunFunction(main.Home);
    return true;
}

// Clearing begun_ first makes a second call harmless: main calls Stop after the event loop and the
// destructor calls it again. The host is shut down while the frame still exists, and the
// connections are freed before the database beneath them is closed.
void TLanrowApp::Stop()
{
    if (!begun_)
        return;
    begun_ = false;
    RemoveHostHooks();
    KestrineHost::Shutdown();
    delete frame_;
    frame_ = nullptr;
    QString msg;
    FreeADOCon(msg);
    DBCloseDatabase();
}

}  // namespace Lanrow
