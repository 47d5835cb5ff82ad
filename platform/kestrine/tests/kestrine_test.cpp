/*
 * Runs the host framework through its public calls and checks what reaches the page area, the main
 * window, the parameter text and the handlers. The Host fixture points the paths at a temporary
 * folder, loads a menu from it and installs a main window with a page area; the tests then run
 * functions by code. The framework keeps one state per process, so whatever a test sets lasts
 * beyond it. For that reason TearDown detaches the windows, and tests that install handlers or a
 * company file clear them at their end.
 */
#include "Kestrine.h"
#include "KestrineHost.h"
#include "TestSupport.h"
#include "WinMsg.h"
#include "KestrineCommuni.h"
#include "f_DataVO.h"
#include "f_GlobalDefine.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QThread>
#include <QWidget>
#include <gtest/gtest.h>

#include <atomic>
#include <dlfcn.h>
#include <cstring>
#include <thread>

namespace {

// The entries cover different outcomes: 01 shows a page, 02 refuses, 03 and 04 pass a command
// number, 05 names a library that is not there, 06 an entry the library lacks, 07 no library at
// all, and 08 a library that is found but does not load. 02 gives no kind and so relies on the
// default, Show; 03 and 04 give no entry name.
const char* kMenu = R"(<?xml version="1.0" encoding="UTF-8"?>
<MENUCONFIG>
  <SUBAPP code="03000" name="GRSDS" caption="扣缴个人所得税" version="v1.2.000">
    <FOLDER caption="测试">
      <FUNC code="09000-01-01-00-00" caption="测试页面" library="wexo_testmodule" entry="ShowTestPage" kind="show"/>
      <FUNC code="09000-01-02-00-00" caption="拒绝" library="wexo_testmodule" entry="ShowRefusingPage"/>
      <FUNC code="09000-01-03-00-00" caption="命令页" library="wexo_testmodule" kind="proc" command="1"/>
      <FUNC code="09000-01-04-00-00" caption="通知" library="wexo_testmodule" kind="proc" command="6116"/>
      <FUNC code="09000-01-05-00-00" caption="未建" library="wexo_notbuilt" entry="ShowX"/>
      <FUNC code="09000-01-06-00-00" caption="无入口" library="wexo_testmodule" entry="NoSuchEntry"/>
      <FUNC code="09000-01-07-00-00" caption="纳税人信息"/>
      <FUNC code="09000-01-08-00-00" caption="坏模块" library="wexo_brokenmodule" entry="ShowBrokenPage"/>
    </FOLDER>
  </SUBAPP>
  <NAVBAR><GROUP caption="测试"><ITEM code="09000-01-01-00-00"/><ITEM code="09000-01-05-00-00"/></GROUP></NAVBAR>
</MENUCONFIG>)";

// Stands in for the launcher's main window and records what it is sent. Copy data is kept as its
// code and text, any other message as its bare number, so a test can compare whole lists and
// notice extra messages too.
class MainFrame : public QWidget, public TWinMsgWindow {
public:
    MainFrame() { RegisterAsWindow(this, QStringLiteral("Tfrm_MainFrame")); }
    void HandleWinMessage(TWinMessage& m) override
    {
        if (m.msg == WM_COPYDATA)
            copies << qMakePair(int(CopyDataCode(m)), CopyDataText(m));
        else
            plain << m.msg;
    }
    QList<QPair<int, QString>> copies;
    QList<unsigned> plain;
};

struct Host : ::testing::Test {
    void SetUp() override
    {
        // SetPaths also reads the host settings, so they come from this test's own folder.
        KestrineHost::SetPaths(dir.path(), dir.path());
        wexotest::writeFile(dir.path(), QStringLiteral("Menu.xml"), kMenu);
        QString err;
        // A fatal failure in SetUp makes the test framework skip the test body, so no test runs
        // against the menu of an earlier one.
        ASSERT_TRUE(KestrineHost::LoadMenuConfig(dir.file("Menu.xml"), err)) << err.toStdString();
        // The area is a child of the main window, which deletes it; the fixture must not.
        area = new QWidget(&main);
        main.resize(800, 600);
        area->resize(700, 500);
        KestrineHost::SetMainFrame(&main, area);
    }
    // Runs before the fixture's members are destroyed, so the framework lets go of both windows
    // while they still exist.
    void TearDown() override { KestrineHost::SetMainFrame(nullptr, nullptr); }
    wexotest::TempWorkDir dir;
    MainFrame main;
    QWidget* area = nullptr;
};

}  // namespace

TEST_F(Host, ShowEntryEmbedsPageAndPageTalksToMainWindow)
{
    // The string goes both ways: this title comes back in the message to the main window, and the
    // page adds its own Shown value.
    QString params = QStringLiteral("ModalFormMsg=个人所得税;");
    ASSERT_TRUE(ExecuteFunc(GetCurParentForm(), QStringLiteral("09000-01-01-00-00"), params))
        << KestrineHost::LastExecuteMsg().toStdString();
    EXPECT_EQ(GetFuncParamsValue(params, QStringLiteral("Shown")), QStringLiteral("1"));
    QWidget* page = area->findChild<QWidget*>(QStringLiteral("Tfrm_TestPage"));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->parentWidget(), area);
    EXPECT_EQ(page->size(), area->size());
    // The main window receives title, window handle and a flag joined by bars. A handle of 5 would
    // give "个人所得税|5|0", so the handle has to be looked up before the text can be compared.
    const intptr_t pageHandle = FindWindow(QStringLiteral("Tfrm_TestPage"));
    ASSERT_NE(pageHandle, 0);
    ASSERT_EQ(main.copies.size(), 1);
    EXPECT_EQ(main.copies[0].first, int(WEXO_CD_MODALPAGE));
    EXPECT_EQ(main.copies[0].second, QStringLiteral("个人所得税|%1|0").arg(pageHandle));
    QStringList tabs;
    GetCurTabList(tabs);
    // The equality covers the whole list, so it also shows that no page of an earlier test is
    // still counted as open.
    EXPECT_EQ(tabs, QStringList{QStringLiteral("09000-01-01-00-00")});

    // The page reloads on 1287 and closes on 1280, reporting 1302 with its function code.
    EXPECT_EQ(SendMessage(pageHandle, WEXO_MSG_RELOADLIST), 1);
    SendMessage(pageHandle, WEXO_MSG_CLOSEPAGE);
    // No event loop is running here, so a deleteLater would stay pending. Sending the deferred
    // deletions by hand makes the page really go away before its handle is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(IsWindow(pageHandle));
    ASSERT_EQ(main.copies.size(), 2);
    EXPECT_EQ(main.copies[1], qMakePair(int(WEXO_CD_PAGEDESTROYED), QStringLiteral("09000-01-01-00-00")));
}

TEST_F(Host, ProcEntryPlacesItsWindowAndSendsNotify)
{
    QString params;
    ASSERT_TRUE(ExecuteFunc(nullptr, QStringLiteral("09000-01-03-00-00"), params));
    QWidget* page = area->findChild<QWidget*>(QStringLiteral("Tfrm_TestPage"));
    ASSERT_NE(page, nullptr);
    // The main window is never shown, so isVisible() would be false here; isVisibleTo asks whether
    // the page would appear once its area does.
    EXPECT_TRUE(page->isVisibleTo(area));
    ASSERT_TRUE(ExecuteFunc(nullptr, QStringLiteral("09000-01-04-00-00"), params));
    // Comparing the whole list shows that the notification arrived once and that the earlier
    // command sent no plain message.
    EXPECT_EQ(main.plain, QList<unsigned>{WEXO_MSG_NOTIFY});
    // The page is removed here, while the area is still attached to the framework.
    delete page;
}

TEST_F(Host, FunctionRunFromAWorkerRunsOnTheInterfaceThread)
{
    std::atomic<bool> done{false}, ok{false};
    std::thread worker([&]() {
        QString params;
        // The result is stored before done is set, so once the loop below has ended, ok holds the
        // final answer.
        ok = ExecuteFunc(nullptr, QStringLiteral("09000-01-01-00-00"), params);
        done = true;
    });
    // The worker's call waits for this thread to carry it out, so events must be handled
    // meanwhile. Joining at once would leave the two threads waiting for each other.
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    worker.join();
    EXPECT_TRUE(ok);
    QWidget* page = area->findChild<QWidget*>(QStringLiteral("Tfrm_TestPage"));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->thread(), qApp->thread());
    delete page;
}

TEST_F(Host, FailuresReportThroughExecuteMsg)
{
    // Only a part of each reason is compared, because the rest may be the system loader's own
    // wording. The first code is not in the menu at all; the others are its failing entries.
    struct Case {
        const char* code;
        const char* reasonPart;
    } cases[] = {
        {"99999-99-99-99-99", "没有配置"},
        {"09000-01-02-00-00", "测试模块拒绝执行"},
        {"09000-01-05-00-00", "wexo_notbuilt"},
        {"09000-01-06-00-00", "NoSuchEntry"},
        {"09000-01-07-00-00", "“纳税人信息”功能（09000-01-07-00-00）没有安装"},
        {"09000-01-08-00-00", "模块wexo_brokenmodule加载失败："},
    };
    for (const Case& c : cases) {
        // This form of ExecuteFunc rewrites the caller's buffer. The A=1 already in it must
        // survive next to the added ExecuteMsg.
        char buffer[kExecuteBufferSize] = "A=1;";
        EXPECT_FALSE(ExecuteFunc(nullptr, c.code, buffer)) << c.code;
        const QString text = QString::fromUtf8(buffer);
        EXPECT_EQ(GetFuncParamsValue(text, QStringLiteral("A")), QStringLiteral("1")) << c.code;
        EXPECT_TRUE(GetFuncParamsValue(text, QStringLiteral("ExecuteMsg")).contains(QString::fromUtf8(c.reasonPart)))
            << c.code << ": " << text.toStdString();
    }
    EXPECT_FALSE(KestrineHost::IsFuncAvailable(QStringLiteral("09000-01-05-00-00")));
    EXPECT_FALSE(KestrineHost::IsFuncAvailable(QStringLiteral("09000-01-06-00-00")));
    // 07 names no library, so it could only be available through a registered host function, and
    // none is registered here.
    EXPECT_FALSE(KestrineHost::IsFuncAvailable(QStringLiteral("09000-01-07-00-00")));
    EXPECT_TRUE(KestrineHost::IsFuncAvailable(QStringLiteral("09000-01-01-00-00")));
    // A library not installed is simply absent; one installed that cannot load, or lacks the
    // entry, is installed with the loader's reason.
    EXPECT_FALSE(KestrineHost::IsFuncInstalled(QStringLiteral("09000-01-05-00-00")));
    for (const char* code : {"09000-01-06-00-00", "09000-01-08-00-00"})
        EXPECT_TRUE(KestrineHost::IsFuncInstalled(QString::fromLatin1(code))) << code;
    // The broken library needs a function that nothing defines. Finding its name in the reason
    // shows that the loader's own message is passed through.
    EXPECT_TRUE(KestrineHost::FuncUnavailableReason(QStringLiteral("09000-01-08-00-00"))
                    .contains(QStringLiteral("WexoFunctionNoLibraryDefines")));
    EXPECT_TRUE(KestrineHost::FuncUnavailableReason(QStringLiteral("09000-01-01-00-00")).isEmpty());
}

TEST_F(Host, SmallCallerBufferIsNeverOverrunNorCutInsideACharacter)
{
    // 11 bytes: the rewritten text (with "ExecuteMsg=...") must be cut to 10 bytes on a
    // character boundary.
    char buffer[16];
    // The fill makes a write past the limit visible: the call is told 11 bytes, while the array
    // has 16, and the last must still be Z afterwards.
    std::memset(buffer, 'Z', sizeof buffer);
    // The text takes 6 bytes in UTF-8, three of them for the first character, plus the terminator,
    // so it fits the 11 bytes before the call adds its message.
    std::strcpy(buffer, "中=1;");
    EXPECT_FALSE(ExecuteFunc(nullptr, "99999-99-99-99-99", buffer, 11));
    EXPECT_EQ(buffer[15], 'Z');
    const QByteArray got(buffer);
    EXPECT_LE(got.size(), 10);
    // Decoding replaces a broken sequence with U+FFFD, which encodes to other bytes. A lone E4
    // left from the first character would come back as EF BF BD, so the two sides match only when
    // no character was cut.
    EXPECT_EQ(QString::fromUtf8(got).toUtf8(), got);   // valid UTF-8
}

TEST_F(Host, MenuConfigurationErrors)
{
    QString err;
    EXPECT_FALSE(KestrineHost::LoadMenuConfig(dir.file("none.xml"), err));
    wexotest::writeFile(dir.path(), QStringLiteral("bad.xml"), "<MENUCONFIG><SUBAPP>");
    EXPECT_FALSE(KestrineHost::LoadMenuConfig(dir.file("bad.xml"), err));
    EXPECT_TRUE(err.contains(QStringLiteral("格式错误")));
    wexotest::writeFile(dir.path(), QStringLiteral("dup.xml"),
                        "<MENUCONFIG><SUBAPP code='1'><FUNC code='A' library='x' entry='y'/>"
                        "<FUNC code='A' library='x' entry='z'/></SUBAPP></MENUCONFIG>");
    // Each entry is well formed by itself; it is the code A appearing twice that makes the whole
    // file refused.
    EXPECT_FALSE(KestrineHost::LoadMenuConfig(dir.file("dup.xml"), err));
    EXPECT_TRUE(err.contains(QStringLiteral("重复")));
    // The loaded configuration stays as it was.
    EXPECT_NE(KestrineHost::FindFuncEntry(QStringLiteral("09000-01-01-00-00")), nullptr);
    ASSERT_EQ(KestrineHost::NavGroups().size(), 1);
    // The group keeps both codes although the library of the second is not installed: loading the
    // menu does not check libraries.
    EXPECT_EQ(KestrineHost::NavGroups()[0].Codes.size(), 2);
    // The menu gives this proc function no entry name, so the loader filled in the default one.
    EXPECT_EQ(KestrineHost::FindFuncEntry(QStringLiteral("09000-01-03-00-00"))->Entry, QStringLiteral("ModuleProcessProc"));
}

TEST_F(Host, CompanyRecordsRoundTripAndFailedWriteChangesNothing)
{
    KestrineHost::SetCompanyFile(dir.file("Company.xml"));
    QString err;
    // The file does not exist yet. That counts as success with no company, not as an error.
    ASSERT_TRUE(KestrineHost::LoadCompanyRecords(err));
    EXPECT_FALSE(KestrineHost::HasCurrentCompany());
    // With an empty id a new one is generated; it is read back because WriteCompanyBag accepts
    // only the current company's id.
    KestrineHost::SetCurrentCompany(QString(), QString(), QString(), QStringLiteral("110000"));
    const QString qyid = GetCompanyInfoVO()->getStringParameter(QStringLiteral("QYID"));
    ASSERT_FALSE(qyid.isEmpty());
    TDataVO bag;
    bag.setStringParameter(QStringLiteral("KJYWRBM"), QStringLiteral("110101000000001"));
    bag.setStringParameter(QStringLiteral("KJYWRMC"), QStringLiteral("测试公司"));
    bag.setStringParameter(QStringLiteral("NSRSBH"), QStringLiteral("110101123456789"));
    EXPECT_FALSE(KestrineHost::WriteCompanyBag(QStringLiteral("other"), QStringLiteral("QYDSXX"), bag, err));
    ASSERT_TRUE(KestrineHost::WriteCompanyBag(qyid, QStringLiteral("QYDSXX"), bag, err)) << err.toStdString();

    // Reading the file again shows that the values were saved and not merely changed in memory.
    // The company's number and name were empty before and now follow NSRSBH and KJYWRMC of the
    // bag.
    ASSERT_TRUE(KestrineHost::LoadCompanyRecords(err));
    TDataVO* c = GetCompanyInfoVO();
    EXPECT_EQ(c->getStringParameter(QStringLiteral("QYSBH")), QStringLiteral("110101123456789"));
    EXPECT_EQ(c->getStringParameter(QStringLiteral("QYMC")), QStringLiteral("测试公司"));
    auto* dsxx = c->getObject<TDataVO>(QStringLiteral("QYDSXX"));
    ASSERT_NE(dsxx, nullptr);
    EXPECT_EQ(dsxx->getStringParameter(QStringLiteral("KJYWRBM")), QStringLiteral("110101000000001"));

    // An unwritable file: false, and the records in memory keep the old agent.
    KestrineHost::SetCompanyFile(QStringLiteral("/proc/nowhere/Company.xml"));
    TDataVO other;
    other.setStringParameter(QStringLiteral("KJYWRBM"), QStringLiteral("X"));
    other.setStringParameter(QStringLiteral("KJYWRMC"), QStringLiteral("别的"));
    EXPECT_FALSE(KestrineHost::WriteCompanyBag(qyid, QStringLiteral("QYDSXX"), other, err));
    EXPECT_EQ(GetCompanyInfoVO()->getStringParameter(QStringLiteral("QYMC")), QStringLiteral("测试公司"));
    EXPECT_EQ(GetCompanyInfoVO()->getObject<TDataVO>(QStringLiteral("QYDSXX"))->getStringParameter(QStringLiteral("KJYWRBM")),
              QStringLiteral("110101000000001"));
    // The company file is process-wide state and would otherwise stay on the unwritable path for
    // later tests.
    KestrineHost::SetCompanyFile(QString());
}

TEST_F(Host, CommunicationConfigSettingsAndTypes)
{
    wexotest::writeFile(dir.path(), QStringLiteral("SysConfig.ini"),
                        "[Communication]\r\nNames=GRSDSFSJSCOMMUNICATION\r\n"
                        "[Comm_GRSDSFSJSCOMMUNICATION]\r\nServerType=0\r\nTimeOut=30\r\n"
                        "Server0=127.0.0.1|8080|/sb\r\nServer1=10.0.0.1|80|/\r\n"
                        "[NetWork]\r\nUpdateServerAddr=update.local\r\n");
    // SetUp already called this, but before SysConfig.ini was written. Settings are read when the
    // paths are set, so they must be set again.
    KestrineHost::SetPaths(dir.path(), dir.path());
    TDataVO* bag = GetComConfigVO(GetCurSubAppCode());
    auto* cfg = bag->getObject<TCommuniConfig>(QStringLiteral("GRSDSFSJSCOMMUNICATION"));
    ASSERT_NE(cfg, nullptr);
    EXPECT_EQ(cfg->GetTimeOut(), 30);
    ASSERT_EQ(cfg->GetServerCount(), 2);
    EXPECT_EQ(cfg->GetServers(0)->Address, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(cfg->GetServers(0)->Port, 8080);
    EXPECT_EQ(cfg->GetServers(1)->Path, QStringLiteral("/"));
    EXPECT_EQ(cfg->GetServers(2), nullptr);
    EXPECT_EQ(GetSysConfigParam(QStringLiteral("NetWork"), QStringLiteral("UpdateServerAddr")), QStringLiteral("update.local"));
    // ProxyEnable is written nowhere in this test, so the default passed by the caller comes back.
    EXPECT_EQ(GetUserConfigParam(QStringLiteral("NetWork"), QStringLiteral("ProxyEnable"), QStringLiteral("0")),
              QStringLiteral("0"));
    EXPECT_EQ(GetCurSubAppPath(), dir.path());
    EXPECT_EQ(GetCurSubAppCode(), QStringLiteral("03000"));
    // Connection names are matched without regard to case; an unknown one fails with a message
    // that names it.
    EXPECT_EQ(GetDBType(QStringLiteral("vuravmaincon")), QStringLiteral("MSACCESS"));
    QString msg, type;
    EXPECT_FALSE(GetDBType(QStringLiteral("Other"), msg, type));
    EXPECT_TRUE(msg.contains(QStringLiteral("Other")));
}

TEST(KestrineText, FetchHeadstrTrim)
{
    // Only the head is trimmed; the rest keeps its spaces, so " a | b|c" gives "a" and leaves "
    // b|c". Without a delimiter in the text the whole text is the head, and removal leaves
    // nothing. An empty delimiter counts as not found.
    struct Case {
        bool remove;
        const char* delim;
        const char* source;
        const char* head;
        const char* rest;
    } cases[] = {
        {true, "|", " a | b|c", "a", " b|c"},
        {false, "|", " a | b", "a", " a | b"},
        {true, "|", " whole ", "whole", ""},
        {false, "|", " whole ", "whole", " whole "},
        {true, "", "x|y", "x|y", ""},
    };
    for (const Case& c : cases) {
        // The source is changed in place when removal is asked for, so every case works on its own
        // copy.
        QString src = QString::fromUtf8(c.source);
        EXPECT_EQ(FetchHeadstrTrim(c.remove, QString::fromUtf8(c.delim), src), QString::fromUtf8(c.head)) << c.source;
        EXPECT_EQ(src, QString::fromUtf8(c.rest)) << c.source;
    }
}

TEST(KestrineText, StatusBarAndHelpGoToTheHandlers)
{
    QList<QPair<int, QString>> seen;
    QString help;
    // The handlers hold references to local variables, so they must be cleared before this test
    // returns.
    KestrineHost::SetStatusBarHandler([&](int p, const QString& t) { seen << qMakePair(p, t); });
    KestrineHost::SetHelpHandler([&](const QString& page) { help = page; });
    SetFrameStatusBar(1, QStringLiteral("当前企业[1]"));
    SetgsHelpHtml(QStringLiteral("6303.htm#a"));
    KestrineHost::ShowHelp();
    // No events were handled in between: a text set on the interface thread reaches the handler
    // directly. It is also kept, so that it can be read back by panel.
    EXPECT_EQ(seen, (QList<QPair<int, QString>>{{1, QStringLiteral("当前企业[1]")}}));
    EXPECT_EQ(GetFrameStatusBar(1), QStringLiteral("当前企业[1]"));
    EXPECT_EQ(help, QStringLiteral("6303.htm#a"));

    // A worker's text is shown by the interface thread, once the worker has handed it over.
    Qt::HANDLE shownOn = nullptr;
    KestrineHost::SetStatusBarHandler([&](int p, const QString& t) {
        seen << qMakePair(p, t);
        shownOn = QThread::currentThreadId();
    });
    std::thread worker([]() { SetFrameStatusBar(2, QStringLiteral("正在发送")); });
    // The join succeeds while this thread handles no events, so the worker does not wait for its
    // text to be shown. The text is queued until processEvents below delivers it.
    worker.join();
    QCoreApplication::processEvents();
    EXPECT_EQ(seen.last(), qMakePair(2, QStringLiteral("正在发送")));
    EXPECT_EQ(shownOn, QThread::currentThreadId());
    KestrineHost::SetStatusBarHandler(nullptr);
    KestrineHost::SetHelpHandler(nullptr);
}

extern "C" int BindAskA();

// Two libraries of the process with a same-named class whose inline member differs: the one
// loaded by name, as the host loads a module, runs its own member and not the one of the
// library that came first.
TEST(ModuleBinding, ALibraryLoadedByNameRunsItsOwnInlineCode)
{
    ASSERT_EQ(BindAskA(), 1);
    const QString file = QCoreApplication::applicationDirPath() + QStringLiteral("/libwexo_bind_b.so");
    // RTLD_LOCAL keeps this library's names from others, but its own lookups still begin in the
    // global scope, where the first library's Who already is. The answer 2 therefore needs a
    // library that binds its own references internally. RTLD_NOW makes an unresolved function fail
    // here and not at the call.
    void* h = dlopen(QFile::encodeName(file).constData(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(h, nullptr) << dlerror();
    auto ask = reinterpret_cast<int (*)()>(dlsym(h, "BindAskB"));
    ASSERT_NE(ask, nullptr);
    EXPECT_EQ(ask(), 2) << "the module ran the other library's member";
    // The function pointer is dead after this, so the call has to come before it.
    dlclose(h);
}
