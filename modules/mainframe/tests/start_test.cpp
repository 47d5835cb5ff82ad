// Start and stop of the module: host version, the start-up sequence on a working folder, new
// agents, refusals, the start-up exchange, the shareholder group and the clean-up of the
// previous month.
#include "QuendaFixture.h"

#include "AuthorityServer.h"
#include "ExchangeTestSupport.h"
#include "Vashel.h"
#include "c_bmzd_mgr.h"
#include "f_BusinCOM.h"
#include "f_BusinFunc.h"
#include "f_CommunicationConfig.h"
#include "f_GlobalDefine.h"
#include "f_Hxxx.h"
#include "f_ProgressUnit.h"
#include "f_QuendaStart.h"

#include <QCoreApplication>
#include <QThread>

#include <cstring>
#include <thread>

using namespace quendatest;

// Exercises the module's start and stop against a simulated host and a working folder, and checks
// what they leave in the globals, the desktop database, the host's buffer and the settings files.
// A test first builds its state with helpers such as OpenDatabase, HostCompany or KnownAgent, then
// calls Start, and reads from Asked which dialogs and messages came up. Derived fixtures add a
// refusal check, an authority server for the start-up exchange, and a ready context for calling
// single steps without a full start. Much of the state is process-wide (gpSBBUpdate, gsSDYF,
// CleanupOps, the host's handlers), so what a test puts there must not reach the next one.
TEST(QuendaHostVersion, OldHostsAreRefusedWithTheirMessageAndNothingIsCreated)
{
    // required is the minimum quoted in the refusal, so it stays empty for the accepted versions.
    struct Case {
        const char* version;
        bool accepted;
        const char* required;
    };
    // The minimum depends on the version's own line: V1.2.010 is refused although it is above
    // V1.1.021, because the 1.2 line starts at V1.2.011. The first row also covers a lower-case v
    // and a trailing blank.
    const Case cases[] = {
        {"v1.2.011 ", true, ""},
        {"V1.1.020", false, "V1.1.021"},
        {"V1.1.021", true, ""},
        {"V1.2.010", false, "V1.2.011"},
        {"V1.10.000", true, ""},   // of the 1.1 line by its text, and above V1.1.021
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        // InitSubApp below is given only the buffer, so the host itself has to report the version
        // that HostVersionAccepted gets as an argument.
        KestrineHost::SetMainFrameInfo(QString::fromLatin1(c.version), QString());
        QString msg;
        EXPECT_EQ(Quenda::HostVersionAccepted(QString::fromLatin1(c.version), msg), c.accepted);
        if (!c.accepted) {
            EXPECT_EQ(msg, QStringLiteral("所需容器版本：[%1] 当前版本：[%2]，请先升级容器的版本号！")
                               .arg(QLatin1String(c.required), QString::fromLatin1(c.version).trimmed().toUpper()));
            // the refusal through the entry: the message in the caller's buffer, nothing created
            std::vector<char> buffer(kParamTextCapacity, 'x');
            // The buffer starts as filler without a terminator. The copied A=1 plays the caller's
            // own parameter, which must still be readable beside the added ResultMsgStr.
            std::strcpy(buffer.data(), "A=1");
            EXPECT_EQ(InitSubApp(0, buffer.data()), 0);
            EXPECT_EQ(GetFuncParamsValue(QString::fromUtf8(buffer.data()), QStringLiteral("ResultMsgStr")), msg);
            EXPECT_EQ(GetFuncParamsValue(QString::fromUtf8(buffer.data()), QStringLiteral("A")), QStringLiteral("1"));
            // An accepted start creates this object, so null shows that the refusal came before
            // that step.
            EXPECT_EQ(gpSBBUpdate, nullptr);
        }
    }
}

// The caller's text is 902 bytes long, more than the module may write, so the message has to
// displace part of it. Checked are the length, a byte behind the limit, and that the message can
// still be read from the shortened text.
TEST(QuendaHostVersion, RefusalNeverWritesPastFiveHundredBytesOfTheHostsBuffer)
{
    // V1.0 belongs to neither the 1.1 nor the 1.2 line; the expected text below shows that it is
    // measured against V1.2.011.
    KestrineHost::SetMainFrameInfo(QStringLiteral("V1.0.000"), QString());
    std::vector<char> buffer(kParamTextCapacity, 'x');
    const QByteArray longText = "K=" + QByteArray(900, 'v');
    // The extra byte is the terminator, which makes the whole text one valid string for
    // InitSubApp.
    std::memcpy(buffer.data(), longText.constData(), longText.size() + 1);
    EXPECT_EQ(InitSubApp(0, buffer.data()), 0);
    const std::size_t len = std::strlen(buffer.data());
    // 499 characters and the terminator make up the 500 bytes.
    EXPECT_LE(len, 499u);
    EXPECT_EQ(buffer[501], 'v') << "the bytes behind the limit are the caller's";
    EXPECT_TRUE(GetFuncParamsValue(QString::fromUtf8(buffer.data()), QStringLiteral("ResultMsgStr"))
                    .startsWith(QStringLiteral("所需容器版本：[V1.2.011]")));

    // A text of Chinese characters is cut before a character, never inside one.
    char small[600];
    std::memset(small, 'y', sizeof small);
    Quenda::WriteHostBuffer(small, QString(300, QChar(0x7A0E)));   // 900 bytes of UTF-8
    // Each character takes three bytes in UTF-8. Of the 499 bytes left for text, 166 whole
    // characters use 166 * 3 = 498; the last byte stays free instead of holding a part of the
    // 167th.
    EXPECT_EQ(std::strlen(small), 498u);
    EXPECT_EQ(QString::fromUtf8(small), QString(166, QChar(0x7A0E)));
}

// The stop has to work even when the start created nothing. It empties Temp but keeps the folder
// itself, which the last check tells apart from removing the directory.
TEST_F(QuendaTest, FreeAfterARefusedStartReturnsOneAndEmptiesTemp)
{
    KestrineHost::SetMainFrameInfo(QStringLiteral("V1.0.000"), QString());
    wexotest::writeFile(work, QStringLiteral("Temp/left.txt"), "x");
    std::vector<char> buffer(kParamTextCapacity, '\0');
    EXPECT_EQ(InitSubApp(0, buffer.data()), 0);
    EXPECT_EQ(FreeDLLProc(0, 0), 1);
    EXPECT_FALSE(QFile::exists(work + QStringLiteral("Temp/left.txt")));
    EXPECT_TRUE(QFileInfo(work + QStringLiteral("Temp")).isDir());
}

// A known agent: every step runs, the formulas of document 1002 compute a regular wage, and the
// stop releases what the start made.
TEST_F(QuendaTest, StartOfAKnownAgentLoadsTheFormulasAndStopReleasesEverything)
{
    // A fatal assertion inside a helper only leaves that helper. The macro ends the test here, so
    // that Start never runs on a half-built folder.
    ASSERT_NO_FATAL_FAILURE(KnownAgent());
    ASSERT_EQ(Start(), 1) << Asked().toStdString();
    EXPECT_EQ(gsCurrentEnterpriseId, kAgent);
    EXPECT_EQ(gsCurrentEnterpriseSwdjzh, kTaxNo);
    EXPECT_EQ(gsOperatorID, QStringLiteral("001"));
    // With no month chosen yet, the working month gsSDYF has to equal the accounting month, while
    // gsDQYF is compared with GetCurrentYM on its own.
    EXPECT_EQ(gsAccountantYM, GetCurrentAccountantYM());
    EXPECT_EQ(gsSDYF, gsAccountantYM);
    EXPECT_EQ(gsDQYF, GetCurrentYM());
    EXPECT_EQ(gsPKIType, QStringLiteral("0004"));
    ASSERT_NE(gpSBBUpdate, nullptr);
    ASSERT_NE(glsErrorMsg, nullptr);
    EXPECT_NE(BMZDSWJG, nullptr);
    QString written;
    // The agent must also be stored for later runs. The default is empty, so a missing key fails
    // the comparison below.
    ReadIniValueStr(gsSysConfigFile, QStringLiteral("SysConfig"), QStringLiteral("gsCurrentEnterpriseId"), QString(),
                    written);
    EXPECT_EQ(written, kAgent);

    // a regular wage of 8000 in the accounting month: 8000 - 3500 = 4500 -> 10 % - 105 = 345
    ASSERT_TRUE(set_jsgs_sdyf(gsSDYF));
    QString r5, r6, r7, r8, r9, r10;
    ASSERT_TRUE(Get_YouSe(QStringLiteral("0101"), QStringLiteral("1"), QStringLiteral("4500"), QString(), r5, r6, r7,
                          r8, r9, r10))
        << r5.toStdString();
    EXPECT_GT(r7.toDouble(), 0.0);
    // Checks the relation between the results rather than a fixed amount, with r9 as a fraction:
    // 4500 * 0.10 - 105 = 345. Half a cent of tolerance absorbs rounding.
    EXPECT_NEAR(r7.toDouble(), 4500 * r9.toDouble() - r10.toDouble(), 0.005);

    wexotest::writeFile(work, QStringLiteral("Temp/work.tmp"), "x");
    // Cleared first because the test makes the stop call itself in the next line.
    started = false;
    EXPECT_EQ(FreeDLLProc(0, 0), 1);
    EXPECT_EQ(gpSBBUpdate, nullptr);
    EXPECT_EQ(BMZDSWJG, nullptr);
    EXPECT_EQ(BMZDHGYE, nullptr);
    EXPECT_TRUE(QDir(work + QStringLiteral("Temp")).isEmpty());
}

// Builds the older folder by running the old schema script, then adds one row that must survive
// the upgrade made by Start. The row can't name ZCID, since that column doesn't exist yet.
TEST_F(QuendaTest, OlderSchemaFolderIsBroughtCurrentWithItsRowsKept)
{
    QFile script(QStringLiteral(QUENDA_OLD_SCHEMA));
    ASSERT_TRUE(script.open(QIODevice::ReadOnly));
    QString err;
    ASSERT_TRUE(DBOpenDesktopDatabase(work, err)) << err.toStdString();
    ASSERT_TRUE(DBExecScript(QString::fromUtf8(script.readAll()), err)) << err.toStdString();
    ASSERT_TRUE(LoadDefaultConfigDocs(wexotest::installSourceDir(), err)) << err.toStdString();
    // Guards the premise: if the script already had ZCID, the test would pass without any upgrade
    // having taken place.
    ASSERT_FALSE(FieldIsExist(QStringLiteral("FGZXJB"), QStringLiteral("ZCID")));
    Exec(QStringLiteral("INSERT INTO FGZXJB (KJYWRBM, ZZLX, ZZHM, CBBZ, ZCYF) VALUES (:a, 10, 'X1', 0, '202401')"),
         {{QStringLiteral("a"), kAgent}});
    ASSERT_NO_FATAL_FAILURE(HostCompany());
    Exec(QStringLiteral("INSERT INTO KJYWRXXB (KJYWRBM, KJYWRMC, NSRSBH, GXBZ) VALUES (:a, '北京测试有限公司', :n, 0)"),
         {{QStringLiteral("a"), kAgent}, {QStringLiteral("n"), kTaxNo}});

    ASSERT_EQ(Start(), 1) << Asked().toStdString();
    EXPECT_TRUE(FieldIsExist(QStringLiteral("FGZXJB"), QStringLiteral("ZCID")));
    EXPECT_TRUE(TableIsExist(QStringLiteral("TQTXBTBBG")));
    EXPECT_EQ(Count(QStringLiteral("FGZXJB"), QStringLiteral("ZZHM = 'X1'")), 1);
}

// A new agent: the set-up asks for the registration data, the agent is taken into the desktop
// database and the host's records are marked as written.
TEST_F(QuendaTest, NewAgentIsSetUpAndTakenIn)
{
    ASSERT_NO_FATAL_FAILURE(OpenDatabase());
    KestrineHost::SetCurrentOperator(QStringLiteral("001"), QStringLiteral("系统管理员"));
    // Queued before Start, because the set-up dialog takes its answer while the start is running.
    ScriptedAnswers::push(QVariantMap{{"KJYWRBM", kAgent},
                                      {"KJYWRMC", QStringLiteral("北京测试有限公司")},
                                      {"NSRSBH", kTaxNo},
                                      {"ZGSWJG", "21101010000"},
                                      {"XZQHDM", "110101"}});
    ASSERT_EQ(Start(), 1) << Asked().toStdString();
    EXPECT_TRUE(Asked().contains(QStringLiteral("AgentSetup")));
    EXPECT_EQ(gsCurrentEnterpriseId, kAgent);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT NSRSBH FROM KJYWRXXB WHERE KJYWRBM = :a"), {{QStringLiteral("a"), kAgent}})
                  .toString(),
              kTaxNo);
    auto* bag = GetCompanyInfoVO()->getObject<TDataVO>(QStringLiteral("QYDSXX"));
    ASSERT_NE(bag, nullptr);
    // Read from the host's own object and not from the table, so this checks the mark that goes
    // back to the host.
    EXPECT_EQ(bag->getStringParameter(QStringLiteral("GXBZ")), QStringLiteral("0"));
}

// A host that set the agent up itself (as the launcher does at a first start) is not asked
// again: its agent is taken in as it stands.
TEST_F(QuendaTest, AgentSetUpByTheHostIsTakenInWithoutAskingAgain)
{
    ASSERT_NO_FATAL_FAILURE(OpenDatabase());
    ASSERT_NO_FATAL_FAILURE(HostCompany(QStringLiteral("1")));
    ASSERT_EQ(Start(), 1) << Asked().toStdString();
    EXPECT_FALSE(Asked().contains(QStringLiteral("AgentSetup")));
    // Exactly one row: the host's agent was taken in, and no second one was created beside it.
    EXPECT_EQ(Count(QStringLiteral("KJYWRXXB")), 1);
}

// A failed step tells the operator which and why, and the start answers 0.
class FailedStartTest : public QuendaTest {
protected:
    // the message is asked for once the start has loaded the message list
    void ExpectRefusal(const std::function<QString()>& expected)
    {
        // Cleared so that the text searched below comes from this start alone.
        ScriptedAnswers::clear();
        EXPECT_EQ(Start(), 0);
        EXPECT_TRUE(Asked().contains(expected())) << Asked().toStdString();
    }
};

TEST_F(FailedStartTest, RunParameterNamingAnotherTaxpayerLetterCaseCounting)
{
    ASSERT_NO_FATAL_FAILURE(KnownAgent());
    // The number ends in a lower-case x and has to count as another taxpayer, so the start may not
    // fold letter case before it compares.
    GetMainFrameDataVO()->setStringParameter(QStringLiteral("DLCS_NSRSBH"), QStringLiteral("110101123456789x"));
    ExpectRefusal([] { return QStringLiteral("校验失败：运行参数中的纳税人识别号与系统当前纳税人识别号不一致！"); });
}

TEST_F(FailedStartTest, MissingTaxFormulasAreReported)
{
    ASSERT_NO_FATAL_FAILURE(KnownAgent());
    // Everything else in the folder stays valid, so the refusal can only come from the step that
    // loads the formulas.
    Exec(QStringLiteral("DELETE FROM pzb WHERE LXID = '1002'"));
    ExpectRefusal([] { return GetLastErrMsg(1005007, QString(), 1); });
}

TEST_F(FailedStartTest, MissingSettingsFileShowsTheCodeTheInitialisationLeft)
{
    ASSERT_NO_FATAL_FAILURE(KnownAgent());
    ASSERT_TRUE(CreateSysConfigDat(work));   // an installed folder has its switches
    QFile::remove(work + QStringLiteral("RarAzuzoziz.Ini"));
    ExpectRefusal([this] { return GetLastErrMsg(1004001, work + QStringLiteral("RarAzuzoziz.Ini"), 1); });
    // Compares with the text of another code. If both codes shared one fallback text, the check
    // above could pass on a message that doesn't name the failure.
    EXPECT_NE(GetLastErrMsg(1004001, QString(), 1), GetLastErrMsg(-999, QString(), 1));
}

// The difference file lists missing.txt, which isn't in the folder, so this step fails. Unlike the
// refusals of FailedStartTest, the start then answers 0 without showing the operator anything.
TEST_F(QuendaTest, FailingRegionDifferenceEndsTheStartSilently)
{
    ASSERT_NO_FATAL_FAILURE(KnownAgent());
    wexotest::writeFile(work, QStringLiteral("AppComs/difference/SysDifference.xml"),
                        "<DIFF ZCODE=\"\"><DIFF-FILES><DIFF-FILE><NAME>missing.txt</NAME><TYPE>0</TYPE>"
                        "<TARGETDIR></TARGETDIR></DIFF-FILE></DIFF-FILES></DIFF>");
    EXPECT_EQ(Start(), 0);
    EXPECT_TRUE(ScriptedAnswers::asked().isEmpty()) << Asked().toStdString();
}

TEST_F(QuendaTest, SwitchesOfTheSettingsFile)
{
    ASSERT_TRUE(CreateSysConfigDat(work));
    const QString dat = work + QStringLiteral("SysConfig.dat");
    const QString user = work + QStringLiteral("UserConfig.ini");
    struct Case {
        const char* pki;
        const char* userValue;
        const char* expected;
        const char* userAfter;
    };
    // PKIType may be a list separated by a bar. A single 4 becomes 0004 and leaves the user file
    // alone. With 4|6 and no stored choice the first entry is taken and written back as 0004; a
    // stored 0006 wins over the first entry and is kept.
    const Case cases[] = {
        {"4", "", "0004", ""},
        {"4|6", "", "0004", "0004"},
        {"4|6", "0006", "0006", "0006"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pki);
        ASSERT_TRUE(WriteIniValueStr_Encrypt(dat, QStringLiteral("SysConfig"), QStringLiteral("PKIType"),
                                             QLatin1String(c.pki)));
        // Set afresh in each pass, because the read may have written its own choice into the user
        // file.
        ASSERT_TRUE(WriteIniValueString(user, QStringLiteral("SysConfig"), QStringLiteral("PKIType"),
                                        QLatin1String(c.userValue)));
        ASSERT_TRUE(Quenda::ReadSysConfigSwitches());
        EXPECT_EQ(gsPKIType, QLatin1String(c.expected));
        QString after;
        ReadIniValueStr(user, QStringLiteral("SysConfig"), QStringLiteral("PKIType"), QString(), after);
        EXPECT_EQ(after, QLatin1String(c.userAfter));
    }
    ASSERT_TRUE(WriteIniValueStr_Encrypt(dat, QStringLiteral("SysConfig"), QStringLiteral("UseMDclrMode"), "1"));
    ASSERT_TRUE(Quenda::ReadSysConfigSwitches());
    EXPECT_EQ(giUseMDclrMode, 1);
    // Setting one switch must not turn on its neighbour.
    EXPECT_EQ(giNeedGenHZWJ, 0);
    QFile::remove(dat);
    // A missing file is reported as a failure and not covered up by default values.
    EXPECT_FALSE(Quenda::ReadSysConfigSwitches());
}

// ---- start-up exchange ----------------------------------------------------------------------

class StartupExchangeTest : public QuendaTest {
protected:
    // The base comes first because the settings are written into its work folder, and the server
    // has to run before the exchange is pointed at it. GetFKAtStartup is switched on here for all
    // tests of the fixture.
    void SetUp() override
    {
        QuendaTest::SetUp();
        ASSERT_TRUE(server.start());
        server.setExpectedSender(kAgent);
        // the HTTP settings of the exchange in the system configuration file
        ASSERT_TRUE(wexotest::writeExchangeSettings(work, work + QStringLiteral("RarAzuzoziz.Ini")));
        wexotest::pointExchangeAt(server);
        ASSERT_TRUE(SetUserConfigParam(QStringLiteral("RunParameter"), QStringLiteral("GetFKAtStartup"), "1"));
    }
    // The base is torn down first, so the server is still there for anything the module does while
    // it ends.
    void TearDown() override
    {
        QuendaTest::TearDown();
        server.stop();
    }
    // Keeps the order of the server's list and leaves out requests whose code is 0, so the tests
    // can compare sequences directly.
    QList<int> actionCodes() const
    {
        QList<int> codes;
        for (const auto& r : server.requests())
            if (r.actionCode)
                codes << r.actionCode;
        return codes;
    }
    wexoauth::AuthorityServer server;
};

TEST_F(StartupExchangeTest, FetchesUpdatesAgentDataAndWaitingFeedbackThenShowsTheAnswers)
{
    ASSERT_NO_FATAL_FAILURE(KnownAgent());
    // waiting for feedback: W1 of an earlier month; never the back-entry number
    Exec(QStringLiteral("INSERT INTO SBZB (KJYWRBM, WYSBH, SBYF, SBBZ, SBFK, KKFK, SBLX) VALUES (:a, 'W1', '202001', "
                        "1, 0, 0, 0), (:a, 'B2000000000', '202002', 1, 0, 0, 0), (:a, 'W3', '202003', 1, 3, 1, 0)"),
         {{QStringLiteral("a"), kAgent}});
    // The server answers with an error, yet Start must return 1: a failing exchange doesn't
    // prevent the start.
    wexoauth::Answer refuse;
    refuse.kind = wexoauth::AnswerKind::AuthorityError;
    server.setAnswer(refuse);
    ASSERT_EQ(Start(), 1) << Asked().toStdString();
    // The sequence fixes the order of the tasks as well. Of the three inserted rows only one leads
    // to a feedback request, and the next check shows that it is W1.
    EXPECT_EQ(actionCodes(), (QList<int>{6021, 6002, 6022}));
    EXPECT_EQ(server.requests().last().wysbh, QStringLiteral("W1"));
    EXPECT_TRUE(Asked().contains(QStringLiteral("Result: 数据通讯结果信息"))) << Asked().toStdString();
}

// SetUp has switched the start-up fetch on, so an empty request list proves that UseMDclrMode
// overrides it.
TEST_F(StartupExchangeTest, MediaOnlyModeSkipsTheExchange)
{
    ASSERT_NO_FATAL_FAILURE(KnownAgent());
    ASSERT_TRUE(CreateSysConfigDat(work));
    ASSERT_TRUE(WriteIniValueStr_Encrypt(work + QStringLiteral("SysConfig.dat"), QStringLiteral("SysConfig"),
                                         QStringLiteral("UseMDclrMode"), "1"));
    ASSERT_EQ(Start(), 1) << Asked().toStdString();
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_FALSE(Asked().contains(QStringLiteral("Result:")));
}

TEST_F(StartupExchangeTest, UnifiedLoginIsTheOnlyTaskAndANewAgentGetsNone)
{
    ASSERT_NO_FATAL_FAILURE(KnownAgent());
    // TBCOM is driven directly here, so the globals that a start would fill are set by hand.
    gsAppPath = work;
    gsCurrentEnterpriseId = kAgent;
    gsAccountantYM = GetCurrentAccountantYM();
    InitGlobalVar();
    ASSERT_TRUE(WriteIniValueStr_Encrypt(work + QStringLiteral("SysConfig.dat"), QStringLiteral("SysConfig"),
                                         QStringLiteral("USETYDL"), "1"));
    {
        // The block ends this object before the next one is built for the new agent.
        TBCOM com(TRunState::Current(), false);
        com.RunStartupComm();
        EXPECT_EQ(actionCodes(), QList<int>{6030});
    }
    // Drops the requests of the first run, so that an empty list below speaks for the second run
    // only.
    server.clearRequests();
    {
        TBCOM com(TRunState::Current(), true);
        com.RunStartupComm();
        EXPECT_EQ(com.TaskList().GetCount(), 0);
        EXPECT_TRUE(actionCodes().isEmpty());
    }
}

// The status bar is the interface thread's: a task on a worker thread hands its text over.
TEST_F(QuendaTest, StatusBarFromAWorkerIsSetOnTheInterfaceThread)
{
    ASSERT_NO_FATAL_FAILURE(HostCompany());
    QThread* setOn = nullptr;
    KestrineHost::SetStatusBarHandler([&](int, const QString&) { setOn = QThread::currentThread(); });
    std::thread worker([] { RefreshCompanyStatusBar(); });
    worker.join();
    EXPECT_EQ(setOn, nullptr) << "nothing is set from the worker itself";
    // The worker has ended by now and its text is still queued. Processing the events delivers it
    // on this thread, which is why setOn was null before and is set after.
    QCoreApplication::processEvents();
    EXPECT_EQ(setOn, QCoreApplication::instance()->thread());
    EXPECT_TRUE(GetFrameStatusBar(1).contains(kTaxNo));
    // The handler captures a local variable by reference, so it has to be removed before the test
    // returns.
    KestrineHost::SetStatusBarHandler(nullptr);
}

// ---- shareholder group and clean-up ---------------------------------------------------------

class ContextTest : public QuendaTest {
protected:
    // Replaces a full start by setting just the globals these steps work with. With 202403 as the
    // month, the tests' rows of 202402 lie in the previous month. gpSBBUpdate is cleared, so flags
    // of an earlier test don't carry over.
    void SetUp() override
    {
        QuendaTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(OpenDatabase());
        gsCurrentEnterpriseId = kAgent;
        gsAccountantYM = gsSDYF = QStringLiteral("202403");
        gdtLocalDBType = 0;
        if (!gpSBBUpdate) gpSBBUpdate = new TSBBUpdate;
        gpSBBUpdate->Clear();
    }
    void TearDown() override
    {
        delete gpSBBUpdate;
        gpSBBUpdate = nullptr;
        // Emptied because a test may have put in lambdas that refer to its own local variables.
        Quenda::CleanupOps() = {};
        QuendaTest::TearDown();
    }
    // The group is a pseudo taxpayer, recognised by ZZLX 50 and a ZZHM made of XX and the agent's
    // code.
    int groupRows() { return Count(QStringLiteral("NSRJCXXZB"), QStringLiteral("ZZLX = 50 AND ZZHM = 'XX%1'").arg(kAgent)); }
    TEnInfo info(const QString& dz)
    {
        TEnInfo e;
        InitPEnInfo(&e);
        e.KJYWRBM = kAgent;
        e.DZ = dz;
        e.YZBM = QStringLiteral("100010");
        return e;
    }
};

TEST_F(ContextTest, ShareholderGroupFollowsTheListedFlagAndDeclaredRowsStay)
{
    // The apostrophe has to arrive in the table unchanged, so the address must not break the SQL
    // statement.
    const QString dz = QStringLiteral("O'Neil路1号");
    Quenda::SyncShareholderGroup(TRunState::Current(), info(dz), QStringLiteral("0"));
    ASSERT_EQ(groupRows(), 1);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT ZZ FROM NSRJCXXZB WHERE ZZLX = 50")).toString(), dz);
    // the same address at the next start: no update
    Exec(QStringLiteral("UPDATE NSRJCXXZB SET GXBZ = 0 WHERE ZZLX = 50"));
    Quenda::SyncShareholderGroup(TRunState::Current(), info(dz), QStringLiteral("0"));
    // GXBZ was set to 0 by hand just before, so finding it still 0 shows that the second call
    // wrote nothing.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT GXBZ FROM NSRJCXXZB WHERE ZZLX = 50")).toInt(), 0);
    // a new address is carried over
    Quenda::SyncShareholderGroup(TRunState::Current(), info(QStringLiteral("新地址")), QStringLiteral("0"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT ZZ FROM NSRJCXXZB WHERE ZZLX = 50")).toString(), QStringLiteral("新地址"));

    // an empty flag is the same rule as the build's: the group stays
    Quenda::SyncShareholderGroup(TRunState::Current(), info(QStringLiteral("新地址")), QString());
    EXPECT_EQ(groupRows(), 1);

    // not listed: the undeclared rows go, the declared ones stay
    Exec(QStringLiteral("INSERT INTO SBZB (KJYWRBM, WYSBH, SBYF, SBBZ, SBFK, SBLX) VALUES (:a, 'D1', '202402', 1, 3, 0)"),
         {{QStringLiteral("a"), kAgent}});
    Exec(QStringLiteral("INSERT INTO FGZXJB (KJYWRBM, ZZLX, ZZHM, CBBZ, ZCYF, WYSBH) VALUES (:a, 50, :h, 0, '202402', "
                        "'D1'), (:a, 50, :h, 0, '202403', NULL)"),
         {{QStringLiteral("a"), kAgent}, {QStringLiteral("h"), QStringLiteral("XX") + kAgent}});
    Exec(QStringLiteral("INSERT INTO NSRJCXXZB (KJYWRBM, ZZLX, ZZHM, XM, SDYF, BDYF, WYSBH) VALUES (:a, 50, :h, "
                        "'上市公司股东组', '202402', '202402', 'D1')"),
         {{QStringLiteral("a"), kAgent}, {QStringLiteral("h"), QStringLiteral("XX") + kAgent}});
    // At this point there are two rows in FGZXJB and two group rows in NSRJCXXZB, and one of each
    // carries D1, the declared number. Those two must be the ones left.
    Quenda::SyncShareholderGroup(TRunState::Current(), info(QStringLiteral("新地址")), QStringLiteral("1"));
    EXPECT_EQ(Count(QStringLiteral("FGZXJB"), QStringLiteral("ZZLX = 50")), 1);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT WYSBH FROM FGZXJB WHERE ZZLX = 50")).toString(), QStringLiteral("D1"));
    EXPECT_EQ(groupRows(), 1) << "the declared version of the pseudo taxpayer stays";
    EXPECT_TRUE(gpSBBUpdate->Flag(2) || gpSBBUpdate->WYSBH.isEmpty());
}

TEST_F(ContextTest, UnfinishedCorrectionOfThePreviousMonthIsCancelledAndTheStartGoesOn)
{
    QStringList calls;
    // Stands in for the real cancelling: it records its arguments and reports a failure, which
    // must not turn the result of ClearUndeclaredHistory into false.
    Quenda::CleanupOps().CancelXZZC = [&](const QString& a, const QString& i, const QString& d, int xz, int zc,
                                          QString& text) {
        calls << QStringLiteral("%1|%2|%3|%4|%5").arg(a, i, d).arg(xz).arg(zc);
        text = QStringLiteral("撤销失败");
        return false;
    };
    EXPECT_TRUE(Quenda::ClearUndeclaredHistory(TRunState::Current())) << "an empty previous month";
    EXPECT_TRUE(calls.isEmpty());
    Exec(QStringLiteral("INSERT INTO SBZB (KJYWRBM, WYSBH, SBYF, SBBZ, SBFK, SBLX) VALUES (:a, 'W1', '202402', 1, 3, 0), "
                        "(:a, 'W2', '202402', 0, 0, 1)"),
         {{QStringLiteral("a"), kAgent}});
    EXPECT_TRUE(Quenda::ClearUndeclaredHistory(TRunState::Current()));
    // One call in all: W1 with SBBZ 1 counts as declared and is left alone, while W2 with SBBZ 0
    // triggers the cancelling for 202402.
    EXPECT_EQ(calls, QStringList{QStringLiteral("%1||202402|1|0").arg(kAgent)});
    // January has to go back to December of the year before.
    EXPECT_EQ(Quenda::PreviousMonth(QStringLiteral("202401")), QStringLiteral("202312"));
}
