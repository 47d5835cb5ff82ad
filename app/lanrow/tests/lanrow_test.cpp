#include "LanrowMainFrame.h"
#include "LanrowOperators.h"
#include "LanrowSignInDlg.h"
#include "LanrowStartup.h"

#include "Cyrrel.h"
#include "Dorneth.h"
#include "Palvere.h"
#include "Fendry.h"
#include "f_DatabaseGlobal.h"
#include "Kestrine.h"
#include "KestrineHost.h"
#include "ScriptedAnswers.h"
#include "TestSupport.h"
#include "TesselTreeList.h"
#include "VektListBox.h"
#include "WinMsg.h"
#include "Grenwal.h"
#include "f_DataVO.h"
#include "f_SysUnit.h"

#include <QApplication>
#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QAbstractButton>
#include <QComboBox>
#include <QDialog>
#include <QTabBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QTimer>
#include <gtest/gtest.h>

#include <QSet>

#include <atomic>
#include <functional>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// The real install image with a menu that also binds the tests' own module.
QString testInstall(const wexotest::TempWorkDir& dir)
{
    const QString src = wexotest::installSourceDir();
    const QString dst = dir.path() + QStringLiteral("install/");
    QDirIterator it(src, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString f = it.next();
        const QString to = dst + QDir(src).relativeFilePath(f);
        QDir().mkpath(QFileInfo(to).absolutePath());
        QFile::copy(f, to);
    }
    QFile menu(dst + QStringLiteral("Menu.xml"));
    menu.open(QIODevice::ReadOnly);
    QByteArray xml = menu.readAll();
    menu.close();
    xml.replace(" home=\"03000-01-00-00-00\"", "");   // the tests open their pages themselves
    xml.replace("<NAVBAR>",
                "<NAVBAR><GROUP caption=\"测试\"><ITEM code=\"09000-01-01-00-00\"/><ITEM code=\"09000-01-05-00-00\"/></GROUP>");
    xml.replace("</SUBAPP>",
                "<FOLDER caption=\"测试\">"
                "<FUNC code=\"09000-01-01-00-00\" caption=\"测试页面\" library=\"wexo_testmodule\" entry=\"ShowTestPage\" help=\"9000.htm#a\"/>"
                "<FUNC code=\"09000-01-03-00-00\" caption=\"命令页\" library=\"wexo_testmodule\" kind=\"proc\" command=\"1\"/>"
                "<FUNC code=\"09000-01-05-00-00\" caption=\"未建\" library=\"wexo_notbuilt\" entry=\"ShowX\"/>"
                "</FOLDER></SUBAPP>");
    wexotest::writeFile(dst, QStringLiteral("Menu.xml"), xml);
    return dst;
}

const QVariantMap kAgent{{"KJYWRBM", "110101000000001"},
                         {"KJYWRMC", "北京测试有限公司"},
                         {"NSRSBH", "110101123456789"},
                         {"ZGSWJG", "21101010000"},
                         {"XZQHDM", "110101"}};

constexpr QFile::Permissions kGroupOrOther = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup
                                             | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;

QString readText(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

struct LanrowStart : ::testing::Test {
    void SetUp() override
    {
        install = testInstall(dir);
        work = dir.path() + QStringLiteral("run/");
        // The configuration key of this installation, kept out of the user's real home.
        GrenwalSetKeyFilePath(dir.path() + QStringLiteral("config/grenwal.key"));
        ScriptedAnswers::enable();
    }
    void TearDown() override
    {
        ScriptedAnswers::disable();
        GrenwalSetKeyFilePath(QString());
    }
    // First start on the fresh working folder: administrator's password, then the first agent.
    void firstStart(Lanrow::TLanrowApp& app)
    {
        ScriptedAnswers::push(QStringLiteral("secret123"));
        ScriptedAnswers::push(kAgent);
        QString err;
        ASSERT_TRUE(app.Start(install, work, err)) << err.toStdString();
    }
    // Every modal window is closed again as soon as it shows; `modal` counts them.
    void closeModalsAsTheyShow(QTimer& closer, int& modal)
    {
        QObject::connect(&closer, &QTimer::timeout, [&modal] {
            if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                ++modal;
                d->reject();
            }
        });
        closer.start(20);
    }
    wexotest::TempWorkDir dir;
    QString install, work;
};

}  // namespace

TEST_F(LanrowStart, FirstStartMakesFolderDatabaseAdminAndAgentThenLaterStartsSignIn)
{
    {
        ScriptedAnswers::push(QStringLiteral("secret123"));   // administrator's password
        ScriptedAnswers::push(kAgent);                       // the first agent
        Lanrow::TLanrowApp app;
        QString err;
        ASSERT_TRUE(app.Start(install, work, err)) << err.toStdString();
        EXPECT_TRUE(QFile::exists(work + QStringLiteral("Data/Data.db")));
        EXPECT_TRUE(QFile::exists(work + QStringLiteral("RarAzuzoziz.Ini")));
        EXPECT_TRUE(QFile::exists(work + QStringLiteral("Company.xml")));
        // The database configuration is kept encrypted under the installation's private key.
        QFile cfg(work + QStringLiteral("AppComs/DBConfig.app"));
        ASSERT_TRUE(cfg.open(QIODevice::ReadOnly));
        EXPECT_FALSE(cfg.readAll().contains("DBCONFIG"));
        // Its key lies away from the file it protects, readable by the user alone.
        EXPECT_FALSE(QFile::exists(work + QStringLiteral("AppComs/Grenwal.key")));
        ASSERT_TRUE(QFile::exists(GrenwalKeyFilePath()));
        EXPECT_EQ(QFileInfo(GrenwalKeyFilePath()).permissions() & kGroupOrOther, 0);
        EXPECT_EQ(GetDBType(QStringLiteral("VURAVMainCon")), QStringLiteral("MSACCESS"));
        // The taxpayers' data is the user's alone.
        EXPECT_EQ(QFileInfo(work).permissions() & kGroupOrOther, 0);
        EXPECT_EQ(QFileInfo(work + QStringLiteral("Data/Data.db")).permissions() & kGroupOrOther, 0);
        // The upgrade script of the install image ran on the new database and was removed.
        EXPECT_FALSE(QFile::exists(work + QStringLiteral("AppComs/DB/WexoDBUpScript.ini")));

        // The password is stored as a salted hash, never in the clear.
        TADOQuery q;
        ASSERT_TRUE(ExecADOQuery(QStringLiteral("SELECT mm FROM yhb WHERE yhm = '001'"), q, true));
        ASSERT_FALSE(q.Eof());
        const QString stored = q.FieldByName(QStringLiteral("mm")).AsString();
        EXPECT_FALSE(stored.contains(QStringLiteral("secret123")));
        EXPECT_TRUE(stored.startsWith(QStringLiteral("pbkdf2$")));

        Tfrm_MainFrame* frame = app.MainFrame();
        ASSERT_NE(frame, nullptr);
        EXPECT_TRUE(frame->isVisible());
        EXPECT_EQ(FindWindow(QStringLiteral("Tfrm_MainFrame")), frame->WindowHandle());
        EXPECT_EQ(GetUserInfoVO()->getStringParameter(QStringLiteral("CZY_DM")), QStringLiteral("001"));
        EXPECT_EQ(GetMainFrameDataVO()->getStringParameter(QStringLiteral("DLCS_CZY_DM")), QStringLiteral("001"));
        EXPECT_EQ(GetMainFrameDataVO()->getStringParameter(QStringLiteral("DLCS_NSRSBH")), QStringLiteral("110101123456789"));
        EXPECT_TRUE(frame->StatusText(1).contains(QStringLiteral("北京测试有限公司")));
        // Only the functions whose module exists are on the bar.
        EXPECT_NE(frame->NavBar()->ButtonByCode(QStringLiteral("09000-01-01-00-00")), nullptr);
        EXPECT_EQ(frame->NavBar()->ButtonByCode(QStringLiteral("09000-01-05-00-00")), nullptr);
        EXPECT_EQ(frame->NavBar()->ButtonByCode(QStringLiteral("03021-02-01-00-00")) != nullptr,
                  KestrineHost::IsFuncAvailable(QStringLiteral("03021-02-01-00-00")));
    }
    ScriptedAnswers::clear();
    {
        // A later start asks operator and password; a wrong password three times ends it.
        // Each refusal is shown in a message box, answered in between.
        ScriptedAnswers::push(QStringList{QStringLiteral("001"), QStringLiteral("wrong")});
        ScriptedAnswers::push(1);
        ScriptedAnswers::push(QStringList{QStringLiteral("002"), QStringLiteral("secret123")});
        ScriptedAnswers::push(1);
        ScriptedAnswers::push(QStringList{QStringLiteral("001"), QStringLiteral("nope")});
        ScriptedAnswers::push(1);
        Lanrow::TLanrowApp app;
        QString err;
        EXPECT_FALSE(app.Start(install, work, err));
        EXPECT_TRUE(err.contains(QStringLiteral("三次"))) << err.toStdString();
        EXPECT_EQ(ScriptedAnswers::asked().count(QStringLiteral("MsgBox: 错误信息：操作员代码或密码错误！")), 3);
    }
    {
        ScriptedAnswers::push(QStringList{QStringLiteral("001"), QStringLiteral("secret123")});
        Lanrow::TLanrowApp app;
        QString err;
        ASSERT_TRUE(app.Start(install, work, err)) << err.toStdString();
        // The agent is known: no agent set-up was asked for.
        EXPECT_FALSE(ScriptedAnswers::asked().join(QLatin1Char('\n')).contains(QStringLiteral("AgentSetup")));
        // A script that ran is not brought back from the install image to run again.
        EXPECT_FALSE(QFile::exists(work + QStringLiteral("AppComs/DB/WexoDBUpScript.ini")));
    }
}

// An operator signs in only to the agents of its rights; one without rights is told so and the
// start ends before any agent is opened or set up.
TEST_F(LanrowStart, SignInHoldsToTheOperatorsAgentRights)
{
    {
        Lanrow::TLanrowApp app;
        firstStart(app);
        const QString agent = kAgent.value(QStringLiteral("KJYWRBM")).toString();
        for (const auto& [code, right] : {std::pair{QStringLiteral("op1"), agent}, std::pair{QStringLiteral("op2"), QStringLiteral("X9")},
                                          std::pair{QStringLiteral("op3"), QString()}}) {
            TADOQuery q;
            ASSERT_TRUE(ExecADOQuery(QStringLiteral("INSERT INTO yhb (yhm, mm, sjxm, zt) VALUES (:c, :m, :c, 0)"), q, false,
                                     TDBParams{{QStringLiteral("c"), code}, {QStringLiteral("m"), PasswordHash(QStringLiteral("pw1234"))}}));
            if (!right.isEmpty()) {
                ASSERT_TRUE(ExecADOQuery(QStringLiteral("INSERT INTO qxfwb (kjywrbm, yhm) VALUES (:a, :c)"), q, false,
                                         TDBParams{{QStringLiteral("a"), right}, {QStringLiteral("c"), code}}));
            }
        }
    }
    const struct {
        const char* code;
        const char* refusal;   // empty: the start goes on
    } cases[] = {
        {"op1", ""},
        {"OP1", ""},   // the code in another letter case: the session knows it as stored
        {"op2", "没有扣缴义务人[110101000000001]的操作权限"},
        {"op3", "没有任何扣缴义务人的操作权限"},
    };
    for (const auto& c : cases) {
        ScriptedAnswers::clear();
        ScriptedAnswers::push(QStringList{QString::fromLatin1(c.code), QStringLiteral("pw1234")});
        Lanrow::TLanrowApp app;
        QString err;
        const bool started = app.Start(install, work, err);
        EXPECT_EQ(started, !*c.refusal) << c.code << ": " << err.toStdString();
        EXPECT_TRUE(err.contains(QString::fromUtf8(c.refusal))) << c.code << ": " << err.toStdString();
        EXPECT_EQ(app.MainFrame() != nullptr, started) << c.code;
        if (started) {
            EXPECT_EQ(GetUserInfoVO()->getStringParameter(QStringLiteral("CZY_DM")), QStringLiteral("op1")) << c.code;
            EXPECT_EQ(GetMainFrameDataVO()->getStringParameter(QStringLiteral("DLCS_CZY_DM")), QStringLiteral("op1")) << c.code;
        }
        EXPECT_FALSE(ScriptedAnswers::asked().join(QLatin1Char('\n')).contains(QStringLiteral("AgentSetup"))) << c.code;
    }

    // Without an agent in the host's records only the administrator sets one up.
    QFile::remove(work + QStringLiteral("Company.xml"));
    ScriptedAnswers::clear();
    ScriptedAnswers::push(QStringList{QStringLiteral("op1"), QStringLiteral("pw1234")});
    Lanrow::TLanrowApp app;
    QString err;
    EXPECT_FALSE(app.Start(install, work, err));
    EXPECT_TRUE(err.contains(QStringLiteral("系统管理员"))) << err.toStdString();
    EXPECT_FALSE(ScriptedAnswers::asked().join(QLatin1Char('\n')).contains(QStringLiteral("AgentSetup")));
}

TEST_F(LanrowStart, RefusedFirstStartLeavesNoOperatorAndNoAgent)
{
    ScriptedAnswers::push(QStringLiteral("abcdefghijklmnopqrstu"));   // refused: 21 characters
    Lanrow::TLanrowApp app;
    QString err;
    EXPECT_FALSE(app.Start(install, work, err));
    EXPECT_TRUE(ScriptedAnswers::asked().join(QLatin1Char('\n')).contains(QStringLiteral("不能超过20个字符")));
    QString e2;
    EXPECT_FALSE(Lanrow::AdminHasPassword(e2));
    DBCloseDatabase();

    bool fresh = false;
    EXPECT_FALSE(Lanrow::PrepareWorkFolder(dir.file("no-install"), work, fresh, err));
    EXPECT_TRUE(err.contains(QStringLiteral("Menu.xml")));
}

// What a killed run left in Temp/ goes at the next start; a client still running on the folder
// keeps its files.
TEST_F(LanrowStart, AStartClearsWhatAKilledRunLeftInTemp)
{
    bool fresh = false;
    QString err;
    ASSERT_TRUE(Lanrow::PrepareWorkFolder(install, work, fresh, err)) << err.toStdString();
    wexotest::writeFile(work, QStringLiteral("Temp/SB_0601_A_20240101.XML"), "<ROW XM=\"张三\"/>");
    wexotest::writeFile(work, QStringLiteral("Temp/SB06_W1.zip.4242-0.part"), "PK\x03\x04 clear archive");
    wexotest::writeFile(work, QStringLiteral("Temp/.hidden"), "x");
    wexotest::writeFile(work, QStringLiteral("Temp/open/SB_0603_A.XML"), "x");
    const QString outside = wexotest::writeFile(dir.path(), QStringLiteral("outside/keep.txt"), "not ours");
    ASSERT_TRUE(QFile::link(dir.path() + QStringLiteral("outside"), work + QStringLiteral("Temp/link")));
    const auto left = [&] {
        return QDir(work + QStringLiteral("Temp"))
            .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    };
    {
        const int other = ::open(QFile::encodeName(work + QStringLiteral("Temp.lock")).constData(), O_RDWR);
        ASSERT_GE(other, 0);
        ASSERT_EQ(::flock(other, LOCK_SH), 0);   // another client runs on the folder
        ASSERT_TRUE(Lanrow::PrepareWorkFolder(install, work, fresh, err)) << err.toStdString();
        EXPECT_EQ(left().size(), 5);
        ::close(other);
    }
    ASSERT_TRUE(Lanrow::PrepareWorkFolder(install, work, fresh, err)) << err.toStdString();
    EXPECT_EQ(left(), QStringList{});
    EXPECT_TRUE(QFile::exists(outside)) << "a link is removed, never followed";
    EXPECT_EQ(QFileInfo(work + QStringLiteral("Temp")).permissions() & kGroupOrOther, 0);

    // The start holds the folder until its Stop: a second start meanwhile cannot take it alone.
    const int second = ::open(QFile::encodeName(work + QStringLiteral("Temp.lock")).constData(), O_RDWR);
    ASSERT_GE(second, 0);
    EXPECT_NE(::flock(second, LOCK_EX | LOCK_NB), 0);
    ::close(second);
}

// The first start's password follows the operators' one rule: empty up to 20 characters, typed
// twice alike. The dialog's boxes take no 21st character.
TEST_F(LanrowStart, FirstStartPasswordDialogTakesZeroToTwentyCharacters)
{
    ScriptedAnswers::disable();   // the dialog itself is driven
    const QString letters = QStringLiteral("a B3efghijklmnopqrstuvwxyz");
    QList<QPair<QString, QString>> typing;   // what the next showing of the dialog gets
    QStringList warnings;
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        QWidget* w = QApplication::activeModalWidget();
        if (!w) return;
        if (w->objectName() == QLatin1String("Tfrm_MsgDlg")) {
            warnings << w->findChild<QLabel*>(QStringLiteral("lblMsg"))->text().trimmed();
            static_cast<QDialog*>(w)->accept();
        } else if (w->objectName() == QLatin1String("Tfrm_SetAdminPwd")) {
            if (typing.isEmpty()) {   // asked once more than expected: cancel
                static_cast<QDialog*>(w)->reject();
                return;
            }
            const auto [p, again] = typing.takeFirst();
            w->findChild<QLineEdit*>(QStringLiteral("edtMM"))->setText(p);
            w->findChild<QLineEdit*>(QStringLiteral("edtQRMM"))->setText(again);
            w->findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
        }
    });
    driver.start(10);
    for (const int n : {0, 1, 5, 6, 20, 21}) {
        const QString typed = letters.left(n);
        typing = {{typed, typed}};
        warnings.clear();
        QString password = QStringLiteral("unset");
        ASSERT_TRUE(Lanrow::AskAdminPassword(password)) << n;
        EXPECT_EQ(password, typed.left(20)) << n;
        EXPECT_TRUE(warnings.isEmpty()) << n;
    }
    // Two different texts are told and asked again.
    typing = {{QStringLiteral("abc"), QStringLiteral("abd")}, {QStringLiteral("abc"), QStringLiteral("abc")}};
    warnings.clear();
    QString password;
    ASSERT_TRUE(Lanrow::AskAdminPassword(password));
    EXPECT_EQ(password, QStringLiteral("abc"));
    EXPECT_EQ(warnings, QStringList{QStringLiteral("两次输入的密码不一致！")});
    driver.stop();
    ScriptedAnswers::enable();

    // An empty administrator's password is a password: the next start signs in with it and does
    // not ask for a first password again.
    ScriptedAnswers::push(QString::fromLatin1(""));
    ScriptedAnswers::push(kAgent);
    {
        Lanrow::TLanrowApp app;
        QString err;
        ASSERT_TRUE(app.Start(install, work, err)) << err.toStdString();
    }
    ScriptedAnswers::clear();
    ScriptedAnswers::push(QStringList{QStringLiteral("001"), QString::fromLatin1("")});
    Lanrow::TLanrowApp app;
    QString err;
    ASSERT_TRUE(app.Start(install, work, err)) << err.toStdString();
    EXPECT_FALSE(ScriptedAnswers::asked().join(QLatin1Char('\n')).contains(QStringLiteral("设置系统管理员密码")));
}

// Each way the start can be refused ends with the reason in the system's words, not a crash.
TEST_F(LanrowStart, StartFailsWithAClearMessage)
{
    const QString blocker = dir.path() + QStringLiteral("blocker");
    wexotest::writeFile(dir.path(), QStringLiteral("blocker"), "a file, not a folder");
    // A working folder whose Data is a file: the database cannot be made there.
    const QString noData = dir.path() + QStringLiteral("nodata/");
    QDir().mkpath(noData);
    wexotest::writeFile(noData, QStringLiteral("Data"), "a file, not a folder");
    struct Case {
        QString install, work;
        const char* reasonPart;
    } cases[] = {
        {dir.path() + QStringLiteral("no-install/"), work, "Menu.xml"},
        {install, blocker + QStringLiteral("/run/"), "无法创建工作目录"},
        {install, noData, "数据库"},
    };
    for (const Case& c : cases) {
        ScriptedAnswers::clear();
        Lanrow::TLanrowApp app;
        QString err;
        EXPECT_FALSE(app.Start(c.install, c.work, err)) << c.work.toStdString();
        EXPECT_TRUE(err.contains(QString::fromUtf8(c.reasonPart))) << err.toStdString();
        EXPECT_EQ(app.MainFrame(), nullptr);
    }
}

// Messages of the runtime packages reach the operator through the host's box, also when a
// worker thread reports them.
TEST_F(LanrowStart, PackageMessagesGoThroughTheHostsBox)
{
    Lanrow::TLanrowApp app;
    ASSERT_NO_FATAL_FAILURE(firstStart(app));
    ScriptedAnswers::clear();
    QString text;
    EXPECT_FALSE(ReadFileToStr(dir.file("missing.txt"), text));
    std::atomic<bool> done{false};
    std::thread worker([&]() {
        QString t;
        ReadFileToStr(dir.file("missing2.txt"), t);
        done = true;
    });
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    worker.join();
    const QStringList asked = ScriptedAnswers::asked();
    ASSERT_EQ(asked.size(), 2) << asked.join(QLatin1Char('\n')).toStdString();
    for (const QString& a : asked) {
        EXPECT_TRUE(a.startsWith(QStringLiteral("MsgBox: "))) << a.toStdString();
        EXPECT_TRUE(a.contains(QStringLiteral("文件不存在"))) << a.toStdString();
    }
    app.Stop();
    ScriptedAnswers::clear();
    ReadFileToStr(dir.file("missing3.txt"), text);   // no host any more: nobody is asked
    EXPECT_TRUE(ScriptedAnswers::asked().isEmpty());
}

// The sub-application's home function opens in the page area as soon as the window shows.
TEST_F(LanrowStart, HomePageOpensAtStart)
{
    QFile menu(install + QStringLiteral("Menu.xml"));
    ASSERT_TRUE(menu.open(QIODevice::ReadOnly));
    QByteArray xml = menu.readAll();
    menu.close();
    // A sub-application without a main module of its own, whose home is the tests' page.
    xml.replace("library=\"quenda\">", "home=\"09000-01-01-00-00\">");
    wexotest::writeFile(install, QStringLiteral("Menu.xml"), xml);
    Lanrow::TLanrowApp app;
    ASSERT_NO_FATAL_FAILURE(firstStart(app));
    QCoreApplication::processEvents();
    QWidget* page = app.MainFrame()->PageArea()->CurrentPage();
    ASSERT_NE(page, nullptr) << ScriptedAnswers::asked().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(page->objectName(), QStringLiteral("Tfrm_TestPage"));
    EXPECT_TRUE(app.MainFrame()->NavBar()->ButtonByCode(QStringLiteral("09000-01-01-00-00"))->Selected());
}

// A month added on 申报概况 with 增加未申报月份 is still listed after the program is started again
// on the same working folder.
TEST_F(LanrowStart, AMonthAddedForASelfCheckIsListedAfterARestart)
{
    const auto pastMonths = [](Tfrm_MainFrame* frame) {
        QStringList months;
        if (auto* past = frame->findChild<TTreeListGrid*>(QStringLiteral("tlWY")))
            for (int r = 0; r < past->Model()->RowCount(); ++r)
                months << past->Model()->Text(r, 1) + u'|' + past->Model()->Text(r, 3);
        return months;
    };
    QString added;
    {
        Lanrow::TLanrowApp app;
        ASSERT_NO_FATAL_FAILURE(firstStart(app));
        Tfrm_MainFrame* frame = app.MainFrame();
        ASSERT_TRUE(frame->RunFunction(QStringLiteral("03000-01-00-00-00")));
        QCoreApplication::processEvents();
        auto* add = frame->findChild<QAbstractButton*>(QStringLiteral("sbtnAddWSB"));
        ASSERT_NE(add, nullptr);
        // 选择月份: the month it offers first, 确定
        QTimer chooser;
        QObject::connect(&chooser, &QTimer::timeout, [&] {
            QWidget* d = QApplication::activeModalWidget();
            if (!d || d->objectName() != QLatin1String("Tfrm_AddWSB")) return;
            chooser.stop();
            auto* year = d->findChild<QComboBox*>(QStringLiteral("cboYear"));
            auto* month = d->findChild<QComboBox*>(QStringLiteral("cboMonth"));
            added = year->currentText() + QStringLiteral("年") + month->currentText() + QStringLiteral("月");
            QTest::mouseClick(d->findChild<QAbstractButton*>(QStringLiteral("sBtnConfirm")), Qt::LeftButton);
        });
        chooser.start(20);
        QTest::mouseClick(add, Qt::LeftButton);
        ASSERT_FALSE(added.isEmpty());
        EXPECT_TRUE(pastMonths(frame).contains(added + QStringLiteral("|自查")))
            << pastMonths(frame).join(u' ').toStdString();
    }
    ScriptedAnswers::clear();
    ScriptedAnswers::push(QStringList{QStringLiteral("001"), QStringLiteral("secret123")});
    Lanrow::TLanrowApp app;
    QString err;
    ASSERT_TRUE(app.Start(install, work, err)) << err.toStdString();
    ASSERT_TRUE(app.MainFrame()->RunFunction(QStringLiteral("03000-01-00-00-00")));
    QCoreApplication::processEvents();
    EXPECT_TRUE(pastMonths(app.MainFrame()).contains(added + QStringLiteral("|自查")))
        << pastMonths(app.MainFrame()).join(u' ').toStdString();
}

// The codes other modules run are bound to the entries their callers expect.
TEST(LanrowMenu, InstalledMenuBindsTheCodesModulesRun)
{
    wexotest::TempWorkDir dir;
    KestrineHost::SetPaths(dir.path(), dir.path());
    QString err;
    ASSERT_TRUE(KestrineHost::LoadMenuConfig(wexotest::installSourceDir() + QStringLiteral("Menu.xml"), err))
        << err.toStdString();
    const struct {
        const char* code;
        const char* library;
        const char* entry;
    } cases[] = {
        {"03000-01-00-00-00", "quenda", "ShowFrmView"},
        {"03000-05-00-00-00", "quenda", "RefreshSBFKCG"},
        {"03000-07-00-00-00", "quenda", "ShowMainPage"},
        {"03000-08-01-00-00", "quenda", "RefreshNsrs"},
        {"03000-08-02-00-00", "quenda", "RefreshMxData"},
        {"03000-08-03-00-00", "quenda", "RefreshHarlox"},
        {"03071-07-03-00-00", "quenda", "ShowBlgj"},
        {"03011-01-02-00-00", "wendak", "ShowFrmCertConfig"},
        {"03081-10-01-00-00", "pellin", "ShowImportSelfExamProc"},
        {"03021-02-01-00-00", "corvane", "ShowIncomeNormal"},
        {"03021-02-11-00-00", "corvane", "ShowIncomeEarlyRetirement"},
        {"03021-02-15-00-00", "corvane", "ExecTaxdataBuild"},
        {"03022-02-11-00-01", "sabrel", "ShowLimitedSalesStock"},
        {"03031-03-02-00-00", "harlox", "NetDeclareMultiMonthsProc"},
        {"03031-03-04-00-00", "harlox", "DownLoadMultiMonthsFeedbackProc"},
        {"03012-01-05-00-00", "tolvane", "ShowTaxpayerInfo"},
        // 税款缴纳 of the navigation bar is the payment flow, notices first.
        {"03063-06-01-00-00", "nurrel", "ShowNoticeZlxqgz"},
        // Functions of sub-applications this installation does not have: listed, not bound.
        {"03023-02-13-00-00", "", ""},
    };
    for (const auto& c : cases) {
        const TFuncEntry* e = KestrineHost::FindFuncEntry(QString::fromLatin1(c.code));
        ASSERT_NE(e, nullptr) << c.code;
        EXPECT_EQ(e->Library, QString::fromLatin1(c.library)) << c.code;
        EXPECT_EQ(e->Entry, QString::fromLatin1(c.entry)) << c.code;
    }
    // Every entry the modules export is reachable through some code.
    QSet<QString> bound;
    for (const TFuncEntry& e : KestrineHost::FuncEntries())
        bound.insert(e.Library + QLatin1Char('.') + e.Entry);
    for (const char* entry : {"quenda.RefreshDQYNSE", "harlox.ShowDeclareAndFeedback", "nurrel.ShowNoticeZlxqgz",
                              "falvin.ShowQueryRep", "drosk.ShowEvidencePrint", "wendak.ShowSysRunParam"})
        EXPECT_TRUE(bound.contains(QString::fromLatin1(entry))) << entry;
}

TEST_F(LanrowStart, PagesEmbedMessagesReachTheMainWindowAndF1OpensHelp)
{
    Lanrow::TLanrowApp app;
    ASSERT_NO_FATAL_FAILURE(firstStart(app));
    Tfrm_MainFrame* frame = app.MainFrame();

    // The navigation button runs the page, embedded in the page area.
    TVektBtnBmp* btn = frame->NavBar()->ButtonByCode(QStringLiteral("09000-01-01-00-00"));
    ASSERT_NE(btn, nullptr);
    btn->Click();
    QWidget* page = frame->PageArea()->findChild<QWidget*>(QStringLiteral("Tfrm_TestPage"));
    ASSERT_NE(page, nullptr);
    QCoreApplication::processEvents();
    EXPECT_EQ(page->geometry(), frame->PageArea()->rect());
    EXPECT_EQ(frame->PageArea()->CurrentPage(), page);
    EXPECT_TRUE(btn->Selected());
    ASSERT_EQ(frame->PageTabs()->count(), 1);
    EXPECT_EQ(frame->PageTabs()->tabText(0), QStringLiteral("测试页面"));

    // 1282 with ModalFormMsg, then 1302 when the page goes.
    QString params = QStringLiteral("ModalFormMsg=测试页面;");
    ASSERT_TRUE(ExecuteFunc(GetCurParentForm(), QStringLiteral("09000-01-01-00-00"), params));
    const intptr_t pageHandle = FindWindow(QStringLiteral("Tfrm_TestPage"));
    SendMessage(pageHandle, WEXO_MSG_CLOSEPAGE);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QList<QPair<int, QString>> copies;
    for (const TFrameMessage& m : frame->Messages())
        if (m.Msg == WM_COPYDATA)
            copies << qMakePair(m.Code, m.Text);
    ASSERT_EQ(copies.size(), 2);
    EXPECT_EQ(copies[0], qMakePair(int(WEXO_CD_MODALPAGE), QStringLiteral("测试页面|%1|0").arg(pageHandle)));
    EXPECT_EQ(copies[1], qMakePair(int(WEXO_CD_PAGEDESTROYED), QStringLiteral("09000-01-01-00-00")));
    EXPECT_FALSE(btn->Selected());
    EXPECT_EQ(frame->PageArea()->CurrentPage(), nullptr);
    EXPECT_EQ(frame->PageTabs()->count(), 0);

    // Closing a page's tab closes the page through message 1280.
    btn->Click();
    QCoreApplication::processEvents();
    ASSERT_EQ(frame->PageTabs()->count(), 1);
    Q_EMIT frame->PageTabs()->tabCloseRequested(0);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(frame->PageArea()->findChild<QWidget*>(QStringLiteral("Tfrm_TestPage")), nullptr);
    EXPECT_EQ(frame->PageTabs()->count(), 0);

    // A function switched off with 1314 cannot be run any more, not even after the bar is
    // rebuilt; "=1" switches it on again.
    SendCopyData(frame->WindowHandle(), GetAppHandle(), WEXO_CD_FUNCSWITCH, QStringLiteral("09000-01-01-00-00=0"));
    EXPECT_FALSE(btn->BtnEnabled());
    frame->RebuildNavBar();
    btn = frame->NavBar()->ButtonByCode(QStringLiteral("09000-01-01-00-00"));
    ASSERT_NE(btn, nullptr);
    EXPECT_FALSE(btn->BtnEnabled());
    EXPECT_FALSE(frame->RunFunction(QStringLiteral("09000-01-01-00-00")));
    EXPECT_EQ(frame->PageArea()->findChild<QWidget*>(QStringLiteral("Tfrm_TestPage")), nullptr);
    SendCopyData(frame->WindowHandle(), GetAppHandle(), WEXO_CD_FUNCSWITCH, QStringLiteral("09000-01-01-00-00=1"));
    EXPECT_TRUE(btn->BtnEnabled());
    EXPECT_FALSE(frame->IsFuncSwitchedOff(QStringLiteral("09000-01-01-00-00")));

    // A send from a worker thread reaches the window on the interface thread.
    std::atomic<bool> done{false};
    std::thread worker([&]() {
        SendMessage(FindWindow(QStringLiteral("Tfrm_MainFrame")), WEXO_MSG_NETSTATUS, 0, 0);
        done = true;
    });
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    worker.join();
    EXPECT_EQ(frame->Messages().last().Msg, WEXO_MSG_NETSTATUS);

    // F1 goes to the current help page.
    SetgsHelpHtml(QStringLiteral("9000.htm#a"));
    ScriptedAnswers::clear();
    QTest::keyClick(frame, Qt::Key_F1);
    SendMessage(frame->WindowHandle(), WEXO_MSG_HELP);
    const QStringList asked = ScriptedAnswers::asked();
    EXPECT_EQ(asked.count(QStringLiteral("Help: 9000.htm#a")), 2);

    // An unknown function is reported to the operator.
    ScriptedAnswers::clear();
    EXPECT_FALSE(frame->RunFunction(QStringLiteral("99999-00-00-00-00")));
    EXPECT_TRUE(ScriptedAnswers::asked().join(QLatin1Char('\n')).contains(QStringLiteral("没有配置")));
}

TEST_F(LanrowStart, ScreenshotOfTheMainWindow)
{
    Lanrow::TLanrowApp app;
    ASSERT_NO_FATAL_FAILURE(firstStart(app));
    app.MainFrame()->NavBar()->ButtonByCode(QStringLiteral("09000-01-01-00-00"))->Click();
    QCoreApplication::processEvents();
    const QString out = qEnvironmentVariable("WEXO_SCREENSHOT");
    const QPixmap shot = app.MainFrame()->grab();
    EXPECT_FALSE(shot.isNull());
    if (!out.isEmpty()) {
        EXPECT_TRUE(shot.save(out));
    }
}

// A working folder of an earlier version, readable by everyone, whose database has the older
// schema and no default documents: the start brings the database up to date, completes the
// documents and makes the folder private.
TEST_F(LanrowStart, OlderWorkingFolderIsBroughtCurrentAtStart)
{
    QString err;
    ASSERT_TRUE(DBOpenDesktopDatabase(work, err)) << err.toStdString();
    ASSERT_TRUE(DBExecScript(readText(QStringLiteral(LANROW_OLD_SCHEMA)), err)) << err.toStdString();
    TADOQuery q;
    ASSERT_TRUE(ExecADOQuery(QStringLiteral("INSERT INTO FGZXJB (KJYWRBM, ZZLX, ZZHM, CBBZ, ZCYF) "
                                            "VALUES ('A1', 10, 'X1', 0, '202401')"), q, false));
    DBCloseDatabase();
    const QFile::Permissions everyone = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
    ASSERT_TRUE(QFile::setPermissions(work + QStringLiteral("Data/Data.db"), everyone));
    ASSERT_TRUE(QFile::setPermissions(work, everyone | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther));

    Lanrow::TLanrowApp app;
    ASSERT_NO_FATAL_FAILURE(firstStart(app));
    EXPECT_TRUE(FieldIsExist(QStringLiteral("FGZXJB"), QStringLiteral("ZCID")));
    EXPECT_TRUE(FieldIsExist(QStringLiteral("ZCGZXJMXBBG"), QStringLiteral("XZCS")));
    EXPECT_TRUE(FieldIsExist(QStringLiteral("QYNJB"), QStringLiteral("YFGZ")));
    EXPECT_TRUE(TableIsExist(QStringLiteral("TQTXBTBBG")));
    TADOQuery rows;
    ASSERT_TRUE(ExecADOQuery(QStringLiteral("SELECT ZCID FROM FGZXJB WHERE KJYWRBM = 'A1'"), rows, true));
    ASSERT_FALSE(rows.Eof());
    EXPECT_EQ(rows.Fields(0).AsInteger(), 0);
    EXPECT_FALSE(GetConfigXML(QStringLiteral("1002"), QStringLiteral("110101000000001")).isEmpty());
    EXPECT_EQ(QFileInfo(work).permissions() & kGroupOrOther, 0);
    EXPECT_EQ(QFileInfo(work + QStringLiteral("Data/Data.db")).permissions() & kGroupOrOther, 0);
}

// What a start finds in the Data folder beside or in place of the database: a backup that is a
// database is put back whole and the clerk told so; a backup that is none is named and kept, and
// the clerk told that a new database is made; what holds the migration's names is removed when it
// is a file of an interrupted migration (also of an earlier version of the tool), named and kept
// when it is not.
TEST_F(LanrowStart, TheStartTellsWhatItFoundOfTheDatabaseAndPutsBackItsBackup)
{
    const QString data = work + QStringLiteral("Data/");
    const QString db = data + QStringLiteral("Data.db");
    const QString whole = dir.path() + QStringLiteral("whole.db");
    {
        Lanrow::TLanrowApp app;
        ASSERT_NO_FATAL_FAILURE(firstStart(app));
        TADOQuery q;
        ASSERT_TRUE(ExecADOQuery(QStringLiteral("INSERT INTO SYS (TableName, kjywrbm, MaxID) VALUES ('KEPT', 'A', 7)"), q, false));
    }
    QString err;
    ASSERT_TRUE(DBBackupFile(db, whole, err)) << err.toStdString();
    const auto write = [&](const char* name, const QByteArray& bytes) { wexotest::writeFile(data, QString::fromLatin1(name), bytes); };
    const auto wholeAs = [&](const char* name) { ASSERT_TRUE(QFile::copy(whole, data + QLatin1String(name))); };
    struct Case {
        const char* state;
        std::function<void()> prepare;   // on a Data folder that holds the whole database
        QString message;                 // what the start tells ("": nothing)
        bool oldDatabase;                // the database of the first start is the one opened
        QStringList left;                // the Data folder afterwards, the database's log files aside
    };
    const QString noBackup = QStringLiteral("，备份文件000.bk不是有效的数据库，未用它恢复，已保留原处。\n已新建数据库。");
    const QList<Case> cases{
        {"nothing left over", [] {}, QString(), true, {"Data.db"}},
        {"an empty Data.db beside a whole backup",
         [&] { QFile::rename(db, data + QStringLiteral("000.bk")); write("Data.db", QByteArray()); },
         QStringLiteral("数据库文件%1是空文件，已用备份文件000.bk恢复原数据库。").arg(db), true, {"Data.db"}},
        {"no Data.db beside a whole backup", [&] { QFile::rename(db, data + QStringLiteral("000.bk")); },
         QStringLiteral("上次数据升级未完成，已用备份文件000.bk恢复原数据库。"), true, {"Data.db"}},
        {"no Data.db, the newest backup no database, an older one whole",
         [&] {
             QFile::rename(db, data + QStringLiteral("000.bk"));
             QFile older(data + QStringLiteral("000.bk"));
             older.open(QIODevice::ReadWrite);
             older.setFileTime(QDateTime::currentDateTime().addDays(-3), QFileDevice::FileModificationTime);
             write("001.bk", "no database");
         },
         QStringLiteral("上次数据升级未完成，已用备份文件000.bk恢复原数据库。"), true, {"001.bk", "Data.db"}},
        {"no Data.db, its only backup no database", [&] { QFile::remove(db); write("000.bk", "no database"); },
         QStringLiteral("数据库文件%1不存在").arg(db) + noBackup, false, {"000.bk", "Data.db"}},
        {"no Data.db, its only backup empty", [&] { QFile::remove(db); write("000.bk", QByteArray()); },
         QStringLiteral("数据库文件%1不存在").arg(db) + noBackup, false, {"000.bk", "Data.db"}},
        {"an empty Data.db, its only backup no database",
         [&] { QFile::remove(db); write("Data.db", QByteArray()); write("000.bk", "no database"); },
         QStringLiteral("数据库文件%1是空文件").arg(db) + noBackup, false, {"000.bk", "Data.db"}},
        {"a folder under the stage's name", [&] { write("Data.db.stage/mine.txt", "the clerk's"); },
         QStringLiteral("数据库目录中的%1Data.db.stage不是本系统的文件，未删除；将它移走或改名之前，无法进行数据迁移。").arg(data),
         true, {"Data.db", "Data.db.stage"}},
        {"an interrupted migration's stage", [&] { wholeAs("Data.db.stage"); write("Data.db.stage-journal", "x"); },
         QStringLiteral("上次数据升级未完成，已恢复原数据库。"), true, {"Data.db"}},
        {"an earlier migration tool's files",
         [&] { wholeAs("Data.db.hoxmere"); write("Data.db.hoxmere-journal", "x"); wholeAs("Data.db.compact"); },
         QStringLiteral("上次数据升级未完成，已恢复原数据库。"), true, {"Data.db"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        QDir(data).removeRecursively();
        QDir().mkpath(data);
        wholeAs("Data.db");
        c.prepare();
        const QByteArray backupBefore = readText(data + QStringLiteral("000.bk")).toUtf8();
        ScriptedAnswers::clear();
        if (!c.message.isEmpty())
            ScriptedAnswers::push(1);   // the start's message
        if (c.oldDatabase) {
            ScriptedAnswers::push(QStringList{QStringLiteral("001"), QStringLiteral("secret123")});
        } else {
            ScriptedAnswers::push(QStringLiteral("secret456"));
            ScriptedAnswers::push(kAgent);
        }
        Lanrow::TLanrowApp app;
        ASSERT_TRUE(app.Start(install, work, err)) << err.toStdString();
        const QStringList boxes = ScriptedAnswers::asked().filter(QStringLiteral("MsgBox: "));
        if (c.message.isEmpty()) {
            EXPECT_EQ(boxes, QStringList{});
        } else {
            ASSERT_FALSE(boxes.isEmpty());
            EXPECT_TRUE(boxes.first().endsWith(QStringLiteral("：") + c.message)) << boxes.first().toStdString();
        }
        TADOQuery q;
        ASSERT_TRUE(ExecADOQuery(QStringLiteral("SELECT count(*) FROM SYS WHERE TableName = 'KEPT'"), q, true));
        EXPECT_EQ(q.Fields(0).AsInteger(), c.oldDatabase ? 1 : 0);
        app.Stop();
        QStringList left = QDir(data).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
        left.removeAll(QStringLiteral("Data.db-wal"));
        left.removeAll(QStringLiteral("Data.db-shm"));
        EXPECT_EQ(left, c.left);
        // what is not ours stays as it was
        if (c.left.contains(QStringLiteral("000.bk"))) {
            EXPECT_EQ(readText(data + QStringLiteral("000.bk")).toUtf8(), backupBefore);
        }
        if (c.left.contains(QStringLiteral("Data.db.stage"))) {
            EXPECT_EQ(readText(data + QStringLiteral("Data.db.stage/mine.txt")), QStringLiteral("the clerk's"));
        }
    }
}

// Every page of the navigation bar opens and closes again in one session: the module libraries,
// loaded into the one process one after another, each keep to their own code.
TEST_F(LanrowStart, EveryNavigationPageOpensInOneSession)
{
    Lanrow::TLanrowApp app;
    ASSERT_NO_FATAL_FAILURE(firstStart(app));
    Tfrm_MainFrame* frame = app.MainFrame();
    QStringList opened, without;
    // A function that is a modal window of its own is closed again as soon as it shows.
    int modal = 0;
    QTimer closer;
    closeModalsAsTheyShow(closer, modal);
    for (const TFuncEntry& e : KestrineHost::FuncEntries()) {
        if (e.EntryKind != TFuncEntry::Show || e.Library.isEmpty() || e.Library.startsWith(QLatin1String("wexo_")) ||
            !frame->NavBar()->ButtonByCode(e.Code))
            continue;
        ScriptedAnswers::clear();
        const int modalBefore = modal;
        frame->RunFunction(e.Code);
        QCoreApplication::processEvents();
        if (modal > modalBefore) {
            opened << e.Caption;
            continue;
        }
        // A function that opens nothing on a new folder (the back entry before any declaration)
        // tells the operator why.
        if (frame->PageTabs()->count() == 0) {
            if (ScriptedAnswers::asked().isEmpty()) without << e.Caption;
            continue;
        }
        opened << e.Caption;
        if (QScreen* screen = QGuiApplication::primaryScreen())
            EXPECT_LE(frame->height(), screen->availableGeometry().height()) << e.Caption.toStdString();
        while (frame->PageTabs()->count() > 0) {
            Q_EMIT frame->PageTabs()->tabCloseRequested(0);
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    EXPECT_GE(opened.size(), 20) << opened.join(QLatin1Char(' ')).toStdString();
    for (const QString& w : std::as_const(without)) ADD_FAILURE() << "no page: " << w.toStdString();
}

// A function that is a window of its own opens again from its button once the window is closed;
// a page's button stays chosen while the page is open.
TEST_F(LanrowStart, ADialogsButtonOpensItAgainAndAPagesButtonStaysChosen)
{
    Lanrow::TLanrowApp app;
    ASSERT_NO_FATAL_FAILURE(firstStart(app));
    Tfrm_MainFrame* frame = app.MainFrame();
    int modal = 0;
    QTimer closer;
    closeModalsAsTheyShow(closer, modal);
    const QString dialog = QStringLiteral("03051-05-06-00-00");   // 网络参数设置
    TVektBtnBmp* button = frame->NavBar()->ButtonByCode(dialog);
    ASSERT_NE(button, nullptr);
    for (int i = 1; i <= 2; ++i) {
        button->Click();
        QCoreApplication::processEvents();
        EXPECT_EQ(modal, i) << "click " << i;
        EXPECT_FALSE(button->Selected()) << "click " << i;
    }
    for (const TFuncEntry& e : KestrineHost::FuncEntries()) {
        if (e.Entry != QLatin1String("ShowIncomeNormal")) continue;
        TVektBtnBmp* page = frame->NavBar()->ButtonByCode(e.Code);
        ASSERT_NE(page, nullptr);
        ScriptedAnswers::clear();
        page->Click();
        QCoreApplication::processEvents();
        ASSERT_GT(frame->PageTabs()->count(), 0);
        EXPECT_TRUE(page->Selected());
    }
}

TEST_F(LanrowStart, AModuleThatCannotLoadIsShownDisabledWithItsReasonLoggedAndToldOnce)
{
    // Two functions whose libraries are installed but cannot serve them: one library needs a
    // function nothing defines, the other lacks the entry the menu names.
    QFile menu(install + QStringLiteral("Menu.xml"));
    ASSERT_TRUE(menu.open(QIODevice::ReadOnly));
    QByteArray xml = menu.readAll();
    menu.close();
    xml.replace("<ITEM code=\"09000-01-05-00-00\"/>",
                "<ITEM code=\"09000-01-05-00-00\"/><ITEM code=\"09000-01-06-00-00\"/><ITEM code=\"09000-01-07-00-00\"/>");
    xml.replace("</FOLDER></SUBAPP>",
                "<FUNC code=\"09000-01-06-00-00\" caption=\"坏模块\" library=\"wexo_brokenmodule\" entry=\"ShowBrokenPage\"/>"
                "<FUNC code=\"09000-01-07-00-00\" caption=\"缺入口\" library=\"wexo_testmodule\" entry=\"ShowNoSuchPage\"/>"
                "</FOLDER></SUBAPP>");
    wexotest::writeFile(install, QStringLiteral("Menu.xml"), xml);

    Lanrow::TLanrowApp app;
    firstStart(app);
    Tfrm_MainFrame* frame = app.MainFrame();
    ASSERT_NE(frame, nullptr);
    const struct {
        const char* code;
        const char* why;
    } cases[] = {{"09000-01-06-00-00", "WexoFunctionNoLibraryDefines"}, {"09000-01-07-00-00", "ShowNoSuchPage"}};
    for (const auto& c : cases) {
        TVektBtnBmp* b = frame->NavBar()->ButtonByCode(QString::fromLatin1(c.code));
        ASSERT_NE(b, nullptr) << c.code;
        EXPECT_FALSE(b->BtnEnabled()) << c.code;
        EXPECT_TRUE(b->toolTip().startsWith(QStringLiteral("模块"))) << b->toolTip().toStdString();
        EXPECT_TRUE(b->toolTip().contains(QStringLiteral("加载失败："))) << b->toolTip().toStdString();
        EXPECT_TRUE(b->toolTip().contains(QString::fromLatin1(c.why))) << b->toolTip().toStdString();
    }
    // The working modules stay enabled; the one not installed stays off the bar.
    EXPECT_TRUE(frame->NavBar()->ButtonByCode(QStringLiteral("09000-01-01-00-00"))->BtnEnabled());
    EXPECT_EQ(frame->NavBar()->ButtonByCode(QStringLiteral("09000-01-05-00-00")), nullptr);

    // Told once, in one box naming both, and logged with the loader's reason.
    auto boxes = [] {
        int n = 0;
        for (const QString& a : ScriptedAnswers::asked())
            n += a.startsWith(QStringLiteral("MsgBox")) && a.contains(QStringLiteral("加载失败"));
        return n;
    };
    EXPECT_EQ(boxes(), 1);
    const QString log = readText(FendryLogFile());
    EXPECT_TRUE(FendryLogFile().startsWith(work)) << FendryLogFile().toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("模块wexo_brokenmodule加载失败："))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("WexoFunctionNoLibraryDefines"))) << log.toStdString();
    frame->RebuildNavBar();
    EXPECT_EQ(boxes(), 1);

    // Choosing the disabled function says why instead of running it.
    ScriptedAnswers::clear();
    EXPECT_FALSE(frame->RunFunction(QStringLiteral("09000-01-06-00-00")));
    EXPECT_TRUE(ScriptedAnswers::asked().join(QLatin1Char('\n')).contains(QStringLiteral("模块wexo_brokenmodule加载失败：")));
}

// Only the local desktop database is served: a configuration naming a server database kind is
// refused at start with the system's message, and nothing opens.
TEST_F(LanrowStart, ServerDatabaseKindsAreRefusedAtStart)
{
    {
        Lanrow::TLanrowApp app;
        firstStart(app);
    }
    for (const char* kind : {"MSSQLSERVER", "ORACLE", "MYSQL"}) {
        const QString config = QStringLiteral(
                                   "<DBCONFIG><DATABASES><DATABASE><ENABLE>1</ENABLE><DISPLAY>库</DISPLAY>"
                                   "<NAME>VURAVMainCon</NAME><DBTYPE>%1</DBTYPE><CONTYPE>ADO</CONTYPE><DETAILS>"
                                   "<PROVIDER>p</PROVIDER><DATASOURCE>d</DATASOURCE>"
                                   "<PERSIST_SECURITY_INFO>False</PERSIST_SECURITY_INFO><INITIAL_CATALOG>c</INITIAL_CATALOG>"
                                   "<USERID>u</USERID><PASSWORD>x</PASSWORD></DETAILS></DATABASE></DATABASES></DBCONFIG>")
                                   .arg(QString::fromLatin1(kind));
        QString err;
        ASSERT_TRUE(FileEncrypt(work + QStringLiteral("AppComs/DBConfig.app"), config, err)) << err.toStdString();
        ScriptedAnswers::clear();
        ScriptedAnswers::push(QStringList{QStringLiteral("001"), QStringLiteral("secret123")});
        Lanrow::TLanrowApp app;
        EXPECT_FALSE(app.Start(install, work, err)) << kind;
        EXPECT_TRUE(err.contains(QStringLiteral("创建连接实例时出错，请检查！"))) << kind << ": " << err.toStdString();
        EXPECT_EQ(app.MainFrame(), nullptr) << kind;
    }
}

// A page that needs more room than the screen has scrolls in the page area; the window keeps
// within the screen's available area, pages open or not.
TEST_F(LanrowStart, TallPagesScrollAndTheWindowKeepsWithinTheScreen)
{
    Lanrow::TLanrowApp app;
    ASSERT_NO_FATAL_FAILURE(firstStart(app));
    Tfrm_MainFrame* frame = app.MainFrame();
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QRect room = screen->availableGeometry();
    QList<QWidget*> pages;
    for (int i = 0; i < 3; ++i) {
        auto* page = new QWidget(frame->PageArea());
        page->setObjectName(QStringLiteral("tallPage%1").arg(i));
        auto* v = new QVBoxLayout(page);
        auto* body = new QWidget(page);
        body->setMinimumSize(room.width() / 2, room.height() + 400 * (i + 1));
        v->addWidget(body);
        page->show();
        page->raise();
        pages << page;
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        EXPECT_LE(frame->height(), room.height()) << i;
        EXPECT_LE(frame->width(), room.width()) << i;
    }
    auto* scroller = frame->findChild<QScrollArea*>(QStringLiteral("sclPageArea"));
    ASSERT_NE(scroller, nullptr);
    EXPECT_GT(scroller->verticalScrollBar()->maximum(), 0) << "the tall page scrolls";
    EXPECT_GE(pages.last()->height(), room.height() + 1200) << "the page has the room it asked for";
    qDeleteAll(pages);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(scroller->verticalScrollBar()->maximum(), 0) << "without the page nothing scrolls";
}

// Pages opened one after another lie over one another, each on the whole page area: they are not
// stacked, so their heights never add up in the main window.
TEST_F(LanrowStart, OpenPagesLieOverOneAnotherOnTheWholeArea)
{
    Lanrow::TLanrowApp app;
    ASSERT_NO_FATAL_FAILURE(firstStart(app));
    Tfrm_MainFrame* frame = app.MainFrame();
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [] {
        if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) d->reject();
    });
    closer.start(20);
    for (const TFuncEntry& e : KestrineHost::FuncEntries()) {
        if (frame->PageTabs()->count() >= 4) break;
        if (e.EntryKind != TFuncEntry::Show || e.Library.isEmpty() || e.Library.startsWith(QLatin1String("wexo_")) ||
            !frame->NavBar()->ButtonByCode(e.Code))
            continue;
        ScriptedAnswers::clear();
        frame->RunFunction(e.Code);
        QCoreApplication::processEvents();
    }
    QCoreApplication::processEvents();
    const QList<QWidget*> pages = frame->PageArea()->Pages();
    ASSERT_GE(pages.size(), 3);
    EXPECT_EQ(frame->PageArea()->layout(), nullptr) << "no layout stacks the pages";
    for (QWidget* page : pages)
        EXPECT_EQ(page->geometry().topLeft(), QPoint(0, 0)) << page->metaObject()->className();
    if (QScreen* screen = QGuiApplication::primaryScreen())
        EXPECT_LE(frame->height(), screen->availableGeometry().height());
}

namespace {

// The widget of `dialog` named `name`, as a T (null when there is none).
template <class T>
T* named(QWidget* dialog, const char* name)
{
    return dialog ? dialog->findChild<T*>(QString::fromLatin1(name)) : nullptr;
}

// Types `text` into the named edit of `dialog` as a person does: focus, the keys, then Tab.
void typeInto(QWidget* dialog, const char* name, const QString& text)
{
    auto* edit = named<QLineEdit>(dialog, name);
    ASSERT_NE(edit, nullptr) << name;
    edit->setFocus();
    edit->clear();
    for (const QChar c : text)   // Chinese as an input method hands it: a key with its text
        QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(c), Qt::NoModifier);
    QTest::keyClick(edit, Qt::Key_Tab);
}

// The next modal dialog that shows is handed to `fill` and closed after it, if `fill` left it
// open; `shown` tells whether one came.
void onNextDialog(QTimer& poll, bool& shown, std::function<void(QDialog*)> fill)
{
    shown = false;
    QObject::disconnect(&poll, nullptr, nullptr, nullptr);
    QObject::connect(&poll, &QTimer::timeout, [&poll, &shown, fill] {
        auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!d) return;
        poll.stop();
        shown = true;
        fill(d);
        if (d->isVisible()) d->reject();
    });
    poll.start(20);
}

QString monthText(const QString& ym)
{
    return ym.left(4) + QStringLiteral("年") + ym.mid(4, 2) + QStringLiteral("月");
}

QVariant scalar(const QString& sql, const QString& zzhm)
{
    TADOQuery q;
    if (!ExecADOQuery(sql, q, true, TDBParams{{QStringLiteral("h"), zzhm}}) || q.IsEmpty()) return QVariant();
    return q.Fields(0).Value();
}

}  // namespace

// Pages left open and visible under the main page while a self-check month is ticked there: each,
// once its tab is chosen again, works in that month. The person registered on the open taxpayer
// page is one of the month's, and its income page stores his self-check wage in that month.
TEST_F(LanrowStart, PagesLeftOpenWorkInTheMonthTickedOnTheMainPageOnceTheirTabIsChosen)
{
    Lanrow::TLanrowApp app;
    ASSERT_NO_FATAL_FAILURE(firstStart(app));
    Tfrm_MainFrame* frame = app.MainFrame();
    const QString agent = TRunState::Current().Agent;
    const QString month = TRunState::Current().AccountantYM;
    const QString selfCheck = QString::number(month.left(4).toInt() - 1) + QStringLiteral("12");
    {
        // a self-check of an earlier month, started beside the month's own declaration
        TADOQuery q;
        ASSERT_TRUE(ExecADOQuery(QStringLiteral("INSERT INTO SBFB (KJYWRBM, WYSBH, SBYF, SDYF, SBZT) VALUES (:a, '', :m, :s, 0)"),
                                 q, false,
                                 TDBParams{{QStringLiteral("a"), agent}, {QStringLiteral("m"), month},
                                           {QStringLiteral("s"), selfCheck}}));
    }
    const QString person = QStringLiteral("110101199001011237");
    QTimer poll;
    bool shown = false;
    struct Kind {
        const char* code;
        const char* caption;
        std::function<void(QWidget* page)> act;
    };
    const Kind kinds[] = {
        {"03012-01-05-00-00", "纳税人信息",
         [&](QWidget* page) {
             onNextDialog(poll, shown, [&](QDialog* d) {
                 typeInto(d, "edtGH", QStringLiteral("T01"));
                 typeInto(d, "edtXM", QStringLiteral("张三"));
                 typeInto(d, "edtZZHM", person);
                 QTest::mouseClick(named<QAbstractButton>(d, "btnSave"), Qt::LeftButton);
             });
             auto* add = qobject_cast<QToolButton*>(page->findChild<QToolBar*>()->widgetForAction(
                 page->findChild<QAction*>(QStringLiteral("actAdd"))));
             ASSERT_NE(add, nullptr);
             QTest::mouseClick(add, Qt::LeftButton);
             EXPECT_TRUE(shown);
             EXPECT_EQ(scalar(QStringLiteral("SELECT SDYF FROM NSRJCXXZB WHERE ZZHM = :h"), person).toString(),
                       selfCheck);
         }},
        {"03021-02-01-00-00", "正常工资薪金收入",
         [&](QWidget* page) {
             EXPECT_EQ(named<QComboBox>(page, "cbSDYF")->currentText(), monthText(selfCheck));
             QWidget* add = named<QWidget>(page, "ToolButton6");
             ASSERT_NE(add, nullptr);
             ASSERT_TRUE(add->isVisible()) << "增加 of the self-check mode";
             onNextDialog(poll, shown, [&](QDialog* d) {
                 auto* gh = named<QLineEdit>(d, "edGH");
                 ASSERT_NE(gh, nullptr);
                 gh->setFocus();
                 QTest::keyClicks(gh, QStringLiteral("T01"));
                 QTest::keyClick(gh, Qt::Key_Return);
                 typeInto(d, "edtYFGZ", QStringLiteral("8000"));
                 QTest::mouseClick(named<QAbstractButton>(d, "btnSave"), Qt::LeftButton);
             });
             QTest::mouseClick(add, Qt::LeftButton);
             EXPECT_TRUE(shown);
             EXPECT_EQ(scalar(QStringLiteral("SELECT FFYF || '/' || CBBZ FROM ZCGZXJMXB WHERE ZZHM = :h"), person).toString(),
                       selfCheck + QStringLiteral("/2"))
                 << ScriptedAnswers::asked().join(QLatin1Char('\n')).toStdString();
         }},
        {"03022-02-11-00-00", "非工资薪金收入",
         [&](QWidget* page) { EXPECT_EQ(named<QComboBox>(page, "LBYF")->currentText(), monthText(selfCheck)); }},
        {"03081-10-01-00-00", "自查数据导入",
         [&](QWidget* page) {
             EXPECT_EQ(named<QLabel>(page, "lblSdyf")->text(), QStringLiteral("自查所得月份") + monthText(selfCheck));
             EXPECT_TRUE(named<QWidget>(page, "btnImpt")->isEnabled());
         }},
    };
    // The pages opened in the month, then the main page.
    for (const Kind& k : kinds) {
        ScriptedAnswers::clear();
        ASSERT_TRUE(frame->RunFunction(QString::fromLatin1(k.code))) << k.caption;
        QCoreApplication::processEvents();
    }
    ASSERT_TRUE(frame->RunFunction(QStringLiteral("03000-01-00-00-00")));
    QCoreApplication::processEvents();
    QTabBar* tabs = frame->PageTabs();
    ASSERT_EQ(tabs->count(), int(std::size(kinds)) + 1);
    auto* dq = frame->PageArea()->findChild<QTreeView*>(QStringLiteral("tlDQ"));
    ASSERT_NE(dq, nullptr);
    ASSERT_EQ(dq->model()->rowCount(), 2);
    ASSERT_EQ(dq->model()->index(1, 1).data().toString(), monthText(selfCheck));
    QTest::mouseClick(dq->viewport(), Qt::LeftButton, {}, dq->visualRect(dq->model()->index(1, 1)).center());
    ASSERT_EQ(TRunState::Current().SDYF, selfCheck);
    ASSERT_EQ(TRunState::Current().CBBZ, 2);

    for (const Kind& k : kinds) {
        int tab = -1;
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->tabText(i).startsWith(QString::fromUtf8(k.caption))) tab = i;
        ASSERT_GE(tab, 0) << k.caption;
        ScriptedAnswers::clear();
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(tab).center());
        QCoreApplication::processEvents();
        QWidget* page = frame->PageArea()->CurrentPage();
        ASSERT_EQ(page, tabs->tabData(tab).value<QPointer<QWidget>>().data()) << k.caption;
        SCOPED_TRACE(k.caption);
        k.act(page);
    }
}
