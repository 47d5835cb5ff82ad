// Configuration information: the download of 6021 and 6002 through the simulated authority, and
// configuration packages imported from media, each in one transaction.
#include "WendakFixture.h"

#include "ExchangeTestSupport.h"

#include "AuthorityServer.h"
#include "Calvet.h"
#include "Kestrine.h"
#include "KestrineHost.h"
#include "ScriptedAnswers.h"
#include "Skarn.h"
#include "Tessel.h"
#include "TesselTreeList.h"
#include "f_CommunicationConfig.h"
#include "f_ConfigImport.h"
#include "f_ConfigInfoMgr.h"
#include "f_LogMgr.h"
#include "f_OperatorManage.h"
#include "f_ServerParamSet.h"
#include "f_SysUnit.h"
#include "f_WendakCommon.h"
#include "f_WendakEntries.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>

using namespace wendaktest;
using wexoauth::Answer;
using wexoauth::AuthorityFile;
using wexoauth::toGbk;

namespace {

// Builds the list of document types with their times and checksums. The rows are inserted as raw
// XML, so the caller must pass well-formed elements; the bytes are GBK because the header declares
// it.
QByteArray updateList(const QString& rows)
{
    return toGbk(QStringLiteral("<?xml version=\"1.0\" encoding=\"GBK\"?><DZSBB><QQGXLBXX><RECORD>%1</RECORD></QQGXLBXX></DZSBB>")
                     .arg(rows));
}

// All three values go through one arg call, which replaces the markers in a single pass; a "%1"
// inside a name would not be expanded again.
QByteArray document(const QString& id, const QString& name, const QString& body = QString())
{
    return toGbk(QStringLiteral("<?xml version=\"1.0\" encoding=\"GBK\"?><DOC><HEAD><LxID>%1</LxID><Wjsm>%2</Wjsm></HEAD>%3</DOC>")
                     .arg(id, name, body));
}

// The company name holds an underscore, a percent sign, a quote and brackets, characters with a
// meaning in SQL text or patterns, so it comes back unchanged only if it is stored as a plain
// value. The lone "%" is no marker for arg, as no digit follows it. The amount 1234.567 has one
// decimal more than the tests expect back.
QByteArray agentFile(const QString& agent, const QString& accounts = QStringLiteral("<ZHXX/>"))
{
    return toGbk(QStringLiteral("<?xml version=\"1.0\" encoding=\"GBK\"?><DZSBB><SB_KJYWRJBXX><BTXX SBRQ=\"2024-02-03 04:05:06\"/><JCXX><ROW KJYWRBM=\"%1\" "
                                "KJYWRMC=\"新_名%称'[公司]\" KJYWRDZ=\"北京\" HY=\"5510\" GSGBZE=\"1234.567\" SWDJZH=\"110\"/>"
                                "</JCXX>%2</SB_KJYWRJBXX></DZSBB>")
                     .arg(agent, accounts));
}

// The 6002 answer: agent A1 under a new name.
Answer agentAnswer(const wexoauth::ReceivedRequest&)
{
    Answer a;
    a.files = {{QStringLiteral("kjywr.xml"), agentFile(QStringLiteral("A1"))}};
    a.zyxx = QStringLiteral("AG1");
    a.qqid.clear();
    return a;
}

// Shared by both write-back callbacks, which are installed as functions without captures.
int gWriteBacks = 0;

}  // namespace

// Adds a simulated authority to the working folder, as the sender of which agent A1 is expected,
// and counts the write-backs of company records. Import drives the dialog through its widgets, so
// a test covers the same path as a user; Rows condenses both tables into one number.
class ConfigTest : public WendakTest {
protected:
    void SetUp() override
    {
        // Comes first because the exchange settings below need the working folder and its
        // configuration file.
        WendakTest::SetUp();
        ASSERT_TRUE(wexotest::writeExchangeSettings(dir.path(), gsSysConfigFile));
        gsCurrentEnterpriseName = QStringLiteral("某公司");
        gsCurrentEnterpriseSwdjzh = QStringLiteral("440300123");
        gsAppVersion = QStringLiteral("V1.0.0");
        gsAccountantYM = QStringLiteral("202401");
        gsSDYF = QStringLiteral("202401");
        ASSERT_TRUE(server.start());
        server.setExpectedSender(kAgent);
        wexotest::pointExchangeAt(server);
        gWriteBacks = 0;
        // Both callbacks raise the same counter and report success, so one complete write-back
        // adds 2.
        SetCompanyWriteBack([](const char*, const TDataVO*) { return ++gWriteBacks > 0; },
                            [](const char*, const TDataVO*) { return ++gWriteBacks > 0; });
    }
    void TearDown() override
    {
        // The server and the callbacks go before the base class closes the database, the reverse
        // of the order in SetUp.
        server.stop();
        ResetCompanyWriteBack();
        WendakTest::TearDown();
    }
    QString Package(const QString& name, const QList<AuthorityFile>& entries)
    {
        return wexotest::writeFile(dir.path(), QStringLiteral("media/") + name, wexoauth::zipArchive(entries));
    }
    // Runs an import through the dialog's widgets; the result lines.
    QStringList Import(const QString& file)
    {
        Tfrm_ConfigInfoMgr dlg;
        dlg.rbnMediumImp->click();
        // Choosing the medium relabels the button, which shows that the next click will import and
        // not download. EXPECT is used because ASSERT cannot stand in a function that returns a
        // value.
        EXPECT_EQ(dlg.sBtnOK->text(), QStringLiteral("导入"));
        dlg.edtPZBFileName->setText(file);
        dlg.sBtnOK->click();
        return dlg.ResultList;
    }
    // Two rows in pzb and one in jkzhxx give 2001, so a change in either table shows up in a
    // single comparison as long as jkzhxx has fewer than 1000 rows.
    int Rows() { return Count(QStringLiteral("SELECT COUNT(*) FROM pzb")) * 1000 + Count(QStringLiteral("SELECT COUNT(*) FROM jkzhxx")); }

    wexoauth::AuthorityServer server;
};

// One click runs both exchanges: 6021 brings the list with document 1001, and 6002 the agent's
// data. The old time 2020 stays in the database row until then, and the new one from the list must
// appear beside it.
TEST_F(ConfigTest, DownloadFetchesBothExchangesAndShowsTheNewTimes)
{
    Exec(QStringLiteral("INSERT INTO pzb (lxid, lxsm, kjywrbm, gxsj, md5bm) VALUES ('1001', '所得项目', 'A1', '2020-01-01 00:00:00', 'OLD')"));
    Exec(QStringLiteral("INSERT INTO pzb (lxid, lxsm, kjywrbm, gxsj, md5bm) VALUES ('TY02', '', 'A1', '2020-01-01 00:00:00', 'x')"));
    server.setHandler(6021, [](const wexoauth::ReceivedRequest&) {
        Answer a;
        a.files = {{QStringLiteral("ywgzfk.xml"), updateList(QStringLiteral("<ROWS LXID=\"1001\" GXSJ=\"2099-01-02 03:04:05\" MD5BM=\"NEW\"/>"))},
                   {QStringLiteral("1001.xml"), document(QStringLiteral("1001"), QStringLiteral("所得项目"))}};
        a.zyxx = QStringLiteral("SET1");
        a.qqid.clear();
        return a;
    });
    server.setHandler(6002, agentAnswer);
    Tfrm_ConfigInfoMgr dlg;
    EXPECT_TRUE(gbConfigInfoOpen);
    // Row 0 is 1000 and row 1 is 1001, so the row index 1 used below means 1001.
    TTreeListModel* m = dlg.cxTLDownloadItems->Model();
    ASSERT_EQ(m->RowCount(), 2) << "1000 and 1001; TY02 is not listed at first";
    EXPECT_EQ(m->Text(1, Tfrm_ConfigInfoMgr::colOld), QStringLiteral("2020-01-01 00:00:00"));
    dlg.sBtnOK->click();
    ASSERT_EQ(dlg.ResultList.size(), 2) << dlg.ResultList.join(QStringLiteral("|")).toStdString();
    EXPECT_EQ(m->Text(1, Tfrm_ConfigInfoMgr::colNew), QStringLiteral("2099-01-02 03:04:05"));
    // The rows are searched and not indexed, because TY02 joins the list during the run and its
    // position does not matter.
    QStringList ids;
    for (int r = 0; r < m->RowCount(); ++r) ids << m->Text(r, 0);
    EXPECT_TRUE(ids.contains(QStringLiteral("TY02"))) << "appears after the run";
    EXPECT_EQ(Scalar(QStringLiteral("SELECT kjywrmc FROM kjywrxxb WHERE kjywrbm = 'A1'")).toString(), QStringLiteral("新_名%称'[公司]"))
        << dlg.ResultList.join(QStringLiteral("|")).toStdString();
    EXPECT_EQ(gWriteBacks, 2) << "both company records written back after the 6002 exchange";
    // The dialog object still exists here, so the finished run has cleared the flag and not the
    // destructor.
    EXPECT_FALSE(gbConfigInfoOpen);
}

// The same refusal answers both requests. Two result lines show that the second exchange is tried
// although the first has failed, and the old company name shows that nothing was stored.
TEST_F(ConfigTest, DownloadShowsOneLinePerExchangeWhenBothFail)
{
    Answer refused;
    refused.kind = wexoauth::AnswerKind::AuthorityError;
    refused.errorText = QStringLiteral("扣缴义务人未登记");
    server.setAnswer(refused);
    Tfrm_ConfigInfoMgr dlg;
    dlg.DownloadConfigInfo(TRunState::Current());
    ASSERT_EQ(dlg.ResultList.size(), 2);
    EXPECT_TRUE(dlg.ResultList[0].contains(QStringLiteral("扣缴义务人未登记")));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT kjywrmc FROM kjywrxxb WHERE kjywrbm = 'A1'")).toString(), QStringLiteral("某公司"));
    EXPECT_EQ(gWriteBacks, 0) << "no write-back after a failed 6002";
}

// Runs three stages on one configuration file. With neither a host server nor a URL no request
// goes out; after the dialog has saved an address the exchange reaches the server; and once the
// host names a server again, that one replaces the saved URL.
TEST_F(ConfigTest, ReceivingServerSetInTheNetworkDialogServesTheNextExchange)
{
    // A new working folder: the host names no tax server, and TLS is on.
    auto* bare = new TCommuniConfigImpl;
    bare->SetServerType(0);
    GetComConfigVO(GetCurSubAppCode())->setObjectParameter(QStringLiteral("GRSDSFSJSCOMMUNICATION"), bare);
    WriteIniValueString(gsSysConfigFile, QStringLiteral("HTTP"), QStringLiteral("USE_SSL"), QStringLiteral("1"));
    WriteIniValueString(gsSysConfigFile, QStringLiteral("HTTP"), QStringLiteral("URL"), QString());
    {
        Tfrm_ConfigInfoMgr before;
        before.DownloadConfigInfo(TRunState::Current());
        EXPECT_TRUE(server.requests().isEmpty()) << "no server yet";
    }

    {
        Tfrm_ServerParamSet dlg;
        dlg.show();
        EXPECT_TRUE(dlg.chkRevUseSsl->isChecked());
        // The update server's port is filled in as well before the other group is opened, so the
        // dialog saves both groups together.
        dlg.edtUpdateSvrPort->setText(QString::number(server.port()));
        // Row 2 opens the receiving server's group; the title is checked first so that the fields
        // below are known to belong to it.
        dlg.lbxItems->setCurrentRow(2);
        EXPECT_EQ(dlg.gbxParams->title(), QStringLiteral("接收服务器参数"));
        dlg.edtRevSvrAddress->setText(QStringLiteral("127.0.0.1"));
        dlg.edtRevSvrPort->setText(QString::number(server.port()));
        dlg.chkRevUseSsl->click();
        dlg.sbtnSave->click();
        EXPECT_EQ(dlg.result(), QDialog::Accepted) << TakeAsked().join(QStringLiteral("|")).toStdString();
    }
    TakeAsked();
    server.setHandler(6002, agentAnswer);
    Tfrm_ConfigInfoMgr dlg;
    dlg.DownloadConfigInfo(TRunState::Current());
    EXPECT_FALSE(server.requests().isEmpty()) << dlg.ResultList.join(QStringLiteral("|")).toStdString();
    EXPECT_EQ(Scalar(QStringLiteral("SELECT kjywrmc FROM kjywrxxb WHERE kjywrbm = 'A1'")).toString(), QStringLiteral("新_名%称'[公司]"))
        << dlg.ResultList.join(QStringLiteral("|")).toStdString();
    QString url;
    ReadIniValueStr(gsSysConfigFile, QStringLiteral("HTTP"), QStringLiteral("URL"), QString(), url);
    EXPECT_EQ(url, QStringLiteral("Http://127.0.0.1:%1/businessServletMIME").arg(server.port())) << "kept through the exchange";

    Tfrm_ServerParamSet again;
    EXPECT_FALSE(again.chkRevUseSsl->isChecked());
    // Read back from the saved URL, the address keeps its scheme but not the port or the path.
    EXPECT_EQ(again.edtRevSvrAddress->text(), QStringLiteral("Http://127.0.0.1"));

    // A server the host names still wins.
    wexotest::pointExchangeAt(server);
    // Port 1 is a deliberate mismatch: were the dialog's setting still used, the URL checked below
    // could not carry the port of the simulated server.
    WriteIniValueString(gsSysConfigFile, QStringLiteral("NETWORK"), QStringLiteral("RECEIVE_SERVER_PORT"), QStringLiteral("1"));
    Tfrm_ConfigInfoMgr third;
    third.DownloadConfigInfo(TRunState::Current());
    ReadIniValueStr(gsSysConfigFile, QStringLiteral("HTTP"), QStringLiteral("URL"), QString(), url);
    EXPECT_EQ(url, QStringLiteral("http://127.0.0.1:%1/sbsj").arg(server.port()));
}

// First come four packages that must be refused without a trace, then a good one, the same one
// again, and finally one with a marked name, before and after it is enciphered. Three of the
// refused packages begin with a valid list, so a store made file by file would leave something
// behind.
TEST_F(ConfigTest, PackagesAreStoredWholeOrNotAtAll)
{
    // The list names 1001 and 1005, but no package below contains a document 1005.
    const QByteArray list = updateList(QStringLiteral("<ROWS LXID=\"1001\" GXSJ=\"2099-01-01 00:00:00\" MD5BM=\"M1\"/>"
                                                      "<ROWS LXID=\"1005\" GXSJ=\"2099-01-01 00:00:00\" MD5BM=\"M5\"/>"));
    // The state "x" is no number; the check on ztbz below expects it to be stored as 1.
    const QString accounts = QStringLiteral("<ZHXX><ZH KJYWRBM=\"A1\" JKFSDM=\"1\" YHZLDM=\"B\" ZHDM=\"111\" SFMRZH=\"Y\" ZTBZ=\"x\"/></ZHXX>");
    struct Case {
        const char* what;
        QList<AuthorityFile> files;
        QString message;
    };
    const QList<Case> refused{
        {"a file without HEAD, SB_KJYWRJBXX or QQGXLBXX",
         {{QStringLiteral("list.xml"), list}, {QStringLiteral("x.xml"), "<a><b/></a>"}}, GetLastErrMsg(6100020)},
        {"no update list", {{QStringLiteral("1001.xml"), document(QStringLiteral("1001"), QStringLiteral("所得项目"))}},
         GetLastErrMsg(6100026)},
        {"another agent last", {{QStringLiteral("list.xml"), list},
                                {QStringLiteral("1001.xml"), document(QStringLiteral("1001"), QStringLiteral("所得项目"))},
                                {QStringLiteral("kj.xml"), agentFile(QStringLiteral("B2"), accounts)}},
         GetLastErrMsg(6205011)},
        {"an entry climbing out", {{QStringLiteral("list.xml"), list}, {QStringLiteral("../escaped.xml"), "<a><HEAD/></a>"}},
         GetLastErrMsg(6100019)},
    };
    // Taken once before the loop, so the remains of one refused package would show in the later
    // cases too.
    const int before = Rows();
    for (const Case& c : refused) {
        const QStringList lines = Import(Package(QStringLiteral("pkg.zip"), c.files));
        // A refused package gives one message line and one line of 48 dashes, with no lines for
        // the files read before the faulty one.
        ASSERT_EQ(lines.size(), 2) << c.what;
        EXPECT_TRUE(lines[0].contains(QStringLiteral("文件信息导入出错！"))) << c.what;
        EXPECT_TRUE(lines[0].contains(c.message)) << c.what << ": " << lines[0].toStdString();
        EXPECT_EQ(lines[1], QString(48, QLatin1Char('-')));
        EXPECT_EQ(Rows(), before) << c.what;
        EXPECT_EQ(Scalar(QStringLiteral("SELECT kjywrmc FROM kjywrxxb WHERE kjywrbm = 'A1'")).toString(), QStringLiteral("某公司"));
    }
    // Unpacked as named, the entry would land one level above its scratch folder, in Temp; the
    // working folder above that is looked at as well.
    EXPECT_FALSE(QFileInfo::exists(dir.file(QStringLiteral("Temp/escaped.xml"))));
    EXPECT_FALSE(QFileInfo::exists(dir.file(QStringLiteral("escaped.xml"))));
    EXPECT_TRUE(QDir(dir.file(QStringLiteral("Temp"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty())
        << "the scratch folders are gone";

    // A sound package: agent data with its account, one document in the list, one not.
    const QList<AuthorityFile> good{{QStringLiteral("list.xml"), list},
                                    {QStringLiteral("kj.xml"), agentFile(QStringLiteral("A1"), accounts)},
                                    {QStringLiteral("1001.xml"), document(QStringLiteral("1001"), QStringLiteral("所得项目"))},
                                    {QStringLiteral("1009.xml"), document(QStringLiteral("1009"), QStringLiteral("不在列表"))}};
    QStringList lines = Import(Package(QStringLiteral("good.zip"), good));
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines[0].contains(QStringLiteral("文件信息导入成功！"))) << lines.join(QStringLiteral("|")).toStdString();
    // M1 comes from the list and not from the document, so this row proves that the two were
    // brought together by their id.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM pzb WHERE lxid = '1001' AND kjywrbm = 'A1' AND md5bm = 'M1'")), 1);
    // A document that the list does not name is left out without making the import fail.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM pzb WHERE lxid = '1009'")), 0);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT kjywrmc FROM kjywrxxb WHERE kjywrbm = 'A1'")).toString(), QStringLiteral("新_名%称'[公司]"));
    // 1234.567 is rounded to two decimals.
    EXPECT_DOUBLE_EQ(Scalar(QStringLiteral("SELECT gsgbze FROM kjywrxxb WHERE kjywrbm = 'A1'")).toDouble(), 1234.57);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT ztbz FROM jkzhxx WHERE zhdm = '111'")).toInt(), 1);

    // The same package again: no second row, the time follows the list.
    lines = Import(Package(QStringLiteral("good.zip"), good));
    EXPECT_TRUE(lines.value(0).contains(QStringLiteral("文件信息导入成功！")));
    // The second import finds the row by type and agent and updates it; an insert would make this
    // 2. The account below follows the same rule.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM pzb WHERE lxid = '1001' AND kjywrbm = 'A1'")), 1);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM jkzhxx")), 1);

    // A marked name whose deciphering fails: one error block, nothing imported.
    const QString marked = Package(QStringLiteral("PZ_A1_2024010112345678912.zip"), good);
    // The name has the marked form but the content is still a plain archive, so deciphering must
    // fail before any file is read.
    lines = Import(marked);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].contains(GetLastErrMsg(6100112)));

    // Sealed with the installation's file key it opens, and its working copy goes afterwards.
    ASSERT_EQ(CommonEncryptFile(marked, marked, SkarnFileKey(), 1), 0);
    lines = Import(marked);
    EXPECT_TRUE(lines.value(0).contains(QStringLiteral("文件信息导入成功！"))) << lines.join(QStringLiteral("|")).toStdString();
    // The three are pkg.zip, which the refused cases overwrote in turn, good.zip and the marked
    // package.
    EXPECT_EQ(QDir(dir.file(QStringLiteral("media"))).entryList(QDir::Files).size(), 3) << "no working copy is left";
}

// Sends command numbers as the host does. The page commands must return a window, the others 0,
// and the hook counts dialogs in place of showing them.
TEST_F(ConfigTest, EntriesAndTheDispatcher)
{
    // Starts at -1, a value the dispatcher does not leave, so a 0 seen later was really written.
    intptr_t out = -1;
    ModuleProcessProc(6105, 0, 0, &out);
    EXPECT_NE(out, 0);
    out = -1;
    ModuleProcessProc(6112, 0, 0, &out);
    EXPECT_NE(out, 0);
    // An unknown command, a message to the main frame and a prompt: none has a window to return.
    // The prompt is answered by script, so the test does not wait.
    for (uint32_t cmd : {6000u, 6116u, 6109u}) {
        out = -1;
        ModuleProcessProc(cmd, 0, 0, &out);
        EXPECT_EQ(out, 0) << cmd;
    }
    // 6107 while a configuration dialog with its list is open does nothing.
    int shown = 0;
    SetWendakDialogHook([&](QDialog&) { ++shown; });
    {
        Tfrm_ConfigInfoMgr open;
        ASSERT_TRUE(gbConfigInfoOpen);
        ModuleProcessProc(6107, 0, 0, &out);
        EXPECT_EQ(shown, 0);
    }
    // The dialog was never run, so leaving the block, which destroys it, is what clears the flag.
    EXPECT_FALSE(gbConfigInfoOpen);
    ModuleProcessProc(6107, 0, 0, &out);
    EXPECT_EQ(shown, 1);
    ModuleProcessProc(6101, 0, 0, &out);
    ModuleProcessProc(6103, 0, 0, &out);
    ModuleProcessProc(6106, 0, 0, &out);
    // One from 6107 and one each from 6101, 6103 and 6106.
    EXPECT_EQ(shown, 4);
    // Without its file the run parameter dialog cannot load, so the entry drops it before the hook
    // is reached and the count stays at 4.
    QFile::remove(gsSysConfigFile);
    ModuleProcessProc(6106, 0, 0, &out);
    EXPECT_EQ(shown, 4) << "no run parameters without the settings file";
    if (auto* p = OperatorMgrPage(false)) p->close();
    if (auto* l = LogMgrPage(false)) l->close();
    // A closed page is deleted later, through the event queue. Without this the lookup below would
    // still find it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(OperatorMgrPage(false), nullptr);
}

// Two host functions record their input and report failure, and the hook records the dialog, so
// the one list shows order, passed values and the effect of failures. The first call expects the
// dialog alone, the second all three entries.
TEST_F(ConfigTest, BackEntryRefreshRunsBeforeTheDialogOnlyInBackEntryMode)
{
    QStringList calls;
    KestrineHost::RegisterHostFunction(QStringLiteral("03000-08-01-00-00"), [&](QWidget*, QString& params) {
        calls << QStringLiteral("1:") + params;
        params = QStringLiteral("from1");
        return false;
    });
    KestrineHost::RegisterHostFunction(QStringLiteral("03000-08-02-00-00"), [&](QWidget*, QString& params) {
        calls << QStringLiteral("2:") + params;
        return false;
    });
    SetWendakDialogHook([&](QDialog&) { calls << QStringLiteral("dialog"); });
    ShowConfigInfoMgr(0, 0, nullptr);
    EXPECT_EQ(calls, QStringList{QStringLiteral("dialog")});
    calls.clear();
    gbSFBL = true;
    ShowConfigInfoMgr(0, 0, nullptr);
    // Put back before the checks, as a failed ASSERT leaves the test at once.
    gbSFBL = false;
    ASSERT_EQ(calls.size(), 3);
    // The parameter text is empty when it reaches the first function.
    EXPECT_EQ(calls[0], QStringLiteral("1:"));
    EXPECT_TRUE(calls[1].startsWith(QStringLiteral("2:from1"))) << "the second receives what the first returned";
    EXPECT_EQ(calls[2], QStringLiteral("dialog")) << "shown although both failed";
}

