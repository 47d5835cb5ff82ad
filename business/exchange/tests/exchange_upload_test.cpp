// The declaration upload end to end against the simulated authority, and the dispatcher.
#include "DeclarationFixture.h"

#include "Morvid.h"
#include "Palvere.h"
#include "Skarn.h"

#include <pugixml.hpp>

#include <atomic>
#include <stdexcept>

using wexoauth::Answer;
using wexoauth::AnswerKind;
using wexoauth::AuthorityFile;

// Runs the declaration upload of W1 through HttpCom with set answers, and checks both what the
// authority received and what the local rows say afterwards. Tests that replace operations,
// handlers or hooks put them back, since those registrations are shared by the whole process.
class UploadTest : public DeclarationTest {
protected:
    void SetUp() override
    {
        DeclarationTest::SetUp();
        seedPeople();
        seedReport();
        seedShares();
        seedAgent();
        seedZhcs();
    }
    // The first three fields come from sbzb and sbzt from sbfb. The two tables have to change
    // together, so the tests read them side by side.
    struct State {
        int sbbz, sbfk;
        QString slxh;
        int sbzt;
    };
    State state()
    {
        // The values are listed in the order in which the struct declares its members; exchanging
        // sbbz and sbfk here would still compile.
        return { scalar("SELECT sbbz FROM sbzb WHERE wysbh = 'W1'").toInt(),
            scalar("SELECT sbfk FROM sbzb WHERE wysbh = 'W1'").toInt(),
            scalar("SELECT COALESCE(slxh, '') FROM sbzb WHERE wysbh = 'W1'").toString(),
            scalar("SELECT sbzt FROM sbfb WHERE wysbh = 'W1'").toInt() };
    }
    bool upload(QString& msg) { return HttpCom(6012, msg, "W1", "", TRunState::Current()); }
    // Acceptance with acceptance number SL20240001.
    static Answer accepted()
    {
        Answer a;
        a.kind = AnswerKind::Code;
        a.code = 7001;
        a.qqid = "SL20240001";
        return a;
    }
};

TEST_F(UploadTest, AcceptedDeclarationSendsEveryFileAndTakesTheAcceptanceNumber)
{
    server.setAnswer(accepted());
    QString msg;
    EXPECT_TRUE(upload(msg)) << msg.toStdString();
    // The message is framed: a first line naming the operation and its outcome, and a closing row
    // of 66 asterisks.
    EXPECT_TRUE(msg.startsWith(QStringLiteral("“申报数据”操作完成。\r\n"))) << msg.toStdString();
    EXPECT_TRUE(msg.endsWith(QString(66, '*')));
    const State s = state();
    EXPECT_EQ(s.sbbz, 1);
    EXPECT_EQ(s.sbfk, 1);
    EXPECT_EQ(s.slxh, "SL20240001");
    EXPECT_EQ(s.sbzt, 1);
    EXPECT_FALSE(scalar("SELECT sbsj FROM sbzb").toString().isEmpty());
    // The progress counter must have reached its end once the exchange is over.
    EXPECT_EQ(giPCurrentPos.load(), 100);

    const wexoauth::ReceivedRequest r = server.lastRequest();
    EXPECT_TRUE(r.problems.isEmpty()) << r.problems.join(";").toStdString();
    EXPECT_EQ(r.actionCode, 6012);
    EXPECT_EQ(r.wysbh, "W1");
    QStringList kinds;
    // Takes the second part of the name between underscores, which is the file's kind. The
    // comparison below checks the order of the files as well as their presence.
    for (const AuthorityFile& f : r.files)
        kinds << f.name.section('_', 1, 1);
    EXPECT_EQ(kinds, (QStringList { "0601", "0602", "0603", "0620", "0636" }));
    EXPECT_TRUE(tempFiles().isEmpty())
        << "request files do not outlive the exchange: " << tempFiles().join(",").toStdString();
}

TEST_F(UploadTest, AuthorityRefusalIsAFailureWithTheAuthoritysText)
{
    Answer a;
    a.kind = AnswerKind::AuthorityError;
    a.errorCode = "9001";
    a.errorText = QStringLiteral("申报期已过");
    server.setAnswer(a);
    QString msg;
    EXPECT_FALSE(upload(msg));
    EXPECT_TRUE(msg.startsWith(
        QStringLiteral("“申报数据”操作出错。\r\n局端服务器处理结果如下：\r\n[9001]申报期已过")))
        << msg.toStdString();
    const State s = state();
    // The mark is set before the answer is known, so a refusal has to decide whether to take it
    // back. 9001 does; 2001 leaves sbbz at 1, and the message must tell the user.
    EXPECT_EQ(s.sbbz, 0) << "9001 returns the declaration to the undeclared state";
    EXPECT_EQ(s.sbzt, 0);

    a.errorCode = "2001";
    server.setAnswer(a);
    EXPECT_FALSE(upload(msg));
    EXPECT_EQ(state().sbbz, 1) << "another refusal keeps the mark";
    EXPECT_TRUE(msg.contains(QStringLiteral("仍标记为“已申报”"))) << msg.toStdString();
}

TEST_F(UploadTest, PostFailuresAndUnlockExemptCodes)
{
    // The answer is held back for 2500 ms, long enough for the exchange to give up with the
    // time-out error.
    pointHostAt(server.address(), server.port(), server.path(), 1);
    Answer slow;
    slow.delayMs = 2500;
    server.setAnswer(slow);
    QString msg;
    EXPECT_FALSE(upload(msg));
    EXPECT_TRUE(
        msg.startsWith(QStringLiteral("“申报数据”操作出错。\r\n") + TComBuisin::ErrorText(kFabrinErrTimeout)))
        << msg.toStdString();
    EXPECT_EQ(state().sbbz, 0) << "needUnlock is on by default";

    // With needUnlock 0 a time-out (the authority may have the data) keeps the mark and says so.
    ASSERT_TRUE(WriteIniValueStr_Encrypt(gsAppPath + "SysConfig.dat", "SysConfig", "needUnlock", "0"));
    EXPECT_FALSE(upload(msg));
    const State s = state();
    EXPECT_EQ(s.sbbz, 1);
    EXPECT_EQ(s.sbzt, 1);
    EXPECT_TRUE(msg.contains(QStringLiteral("仍标记为“已申报”"))) << msg.toStdString();

    // The operator may reset such a declaration and send it again.
    EXPECT_TRUE(ResetDeclaredMark(TRunState::Current().Agent, "W1", msg)) << msg.toStdString();
    EXPECT_EQ(state().sbbz, 0);
    EXPECT_EQ(state().sbzt, 0);
    // The reset just before already cleared the mark, so a second one finds nothing to reset and
    // must say why.
    EXPECT_FALSE(ResetDeclaredMark(TRunState::Current().Agent, "W1", msg)) << "only a declared declaration without acceptance";
    EXPECT_FALSE(msg.isEmpty());

    server.stop();
    EXPECT_FALSE(upload(msg));
    EXPECT_TRUE(msg.contains(QStringLiteral("连接税务局受理服务器失败！"))) << msg.toStdString();
}

TEST_F(UploadTest, AnExceptionInsideThePostFailsTheUploadAndClearsTheMark)
{
    server.setAnswer(accepted());
    // The hook is global, so the destructor removes it on every way out of the test, a failed
    // check included.
    struct HookGuard {
        HookGuard() { FabrinSetTransferHook([] { throw std::runtime_error("transfer failed"); }); }
        ~HookGuard() { FabrinSetTransferHook({}); }
    } guard;
    QString msg;
    // The server is set to accept, so the failure can come only from the exception, which HttpCom
    // must turn into an internal error and not let through.
    EXPECT_FALSE(upload(msg)) << "a transfer that threw is not a posted declaration";
    EXPECT_TRUE(
        msg.startsWith(QStringLiteral("“申报数据”操作出错。\r\n") + TComBuisin::ErrorText(kFabrinErrInternal)))
        << msg.toStdString();
    const State s = state();
    EXPECT_EQ(s.sbbz, 0);
    EXPECT_EQ(s.sbfk, 0);
    EXPECT_EQ(s.slxh, "");
    EXPECT_EQ(s.sbzt, 0);
    EXPECT_TRUE(tempFiles().isEmpty()) << tempFiles().join(",").toStdString();
}

TEST_F(UploadTest, DeclarationStatesChangeWholeOrNotAtAll)
{
    // The state row refuses to become "declared": the declaration is not marked either.
    exec("CREATE TRIGGER sbfb_refuses BEFORE UPDATE ON sbfb WHEN new.sbzt = 1 "
         "BEGIN SELECT RAISE(ABORT, 'sbfb refuses'); END");
    // With an accepting server the refused local update is the one thing that can make this upload
    // fail.
    server.setAnswer(accepted());
    QString msg;
    EXPECT_FALSE(upload(msg));
    EXPECT_TRUE(msg.contains(GetLastErrMsg(1004060))) << msg.toStdString();
    EXPECT_EQ(state().sbbz, 0);
    EXPECT_EQ(state().sbzt, 0);

    // The state row refuses to go back: the authority's 9001 leaves the declaration as it was,
    // and the message says that the reset failed.
    exec("DROP TRIGGER sbfb_refuses");
    // The trigger now stops the way back while allowing sbzt to become 1. The upload can mark the
    // declaration, but the reset after 9001 fails, and sbzb must not be cleared alone.
    exec("CREATE TRIGGER sbfb_refuses BEFORE UPDATE ON sbfb WHEN new.sbzt = 0 "
         "BEGIN SELECT RAISE(ABORT, 'sbfb refuses'); END");
    Answer refused;
    refused.kind = AnswerKind::AuthorityError;
    refused.errorCode = "9001";
    server.setAnswer(refused);
    EXPECT_FALSE(upload(msg));
    EXPECT_TRUE(msg.contains(QStringLiteral("[9001]"))) << msg.toStdString();
    EXPECT_TRUE(msg.contains(GetLastErrMsg(1004060))) << msg.toStdString();
    State s = state();
    EXPECT_EQ(s.sbbz, 1);
    EXPECT_EQ(s.sbzt, 1);

    // The same after a failed post.
    {
        // The inner block ends the hook before the direct calls to UpdateSbbz below.
        struct HookGuard {
            HookGuard()
            {
                FabrinSetTransferHook([] { throw std::runtime_error("transfer failed"); });
            }
            ~HookGuard() { FabrinSetTransferHook({}); }
        } guard;
        EXPECT_FALSE(upload(msg));
    }
    EXPECT_TRUE(msg.contains(GetLastErrMsg(1004060))) << msg.toStdString();
    EXPECT_EQ(state().sbbz, 1);
    EXPECT_EQ(state().sbzt, 1);

    // The row gets a sbfk and an acceptance number so that a reset which cleared some columns
    // before failing would be seen.
    exec("UPDATE sbzb SET sbfk = 1, slxh = 'SL1'");
    TComBuisin com(6012, "W1", TRunState::Current());
    EXPECT_FALSE(com.UpdateSbbz());
    s = state();
    EXPECT_EQ(s.sbbz, 1);
    EXPECT_EQ(s.sbfk, 1);
    EXPECT_EQ(s.slxh, "SL1");
    exec("DROP TRIGGER sbfb_refuses");
    EXPECT_TRUE(com.UpdateSbbz());
    s = state();
    EXPECT_EQ(s.sbbz, 0);
    EXPECT_EQ(s.slxh, "");
    EXPECT_EQ(s.sbzt, 0);

    // Several months: one number that cannot be reset leaves every other as it was.
    seedDeclaration("W2", { 3 });
    exec("UPDATE sbzb SET sbbz = 1");
    exec("CREATE TRIGGER sbzb_refuses BEFORE UPDATE ON sbzb WHEN old.wysbh = 'W2' "
         "BEGIN SELECT RAISE(ABORT, 'sbzb refuses'); END");
    // The numbers are separated by a line break. W1 stands first and could be reset on its own, so
    // a sum of 2 shows that it was not left changed when W2 refused.
    TComBuisin months(6013, "W1\r\nW2", TRunState::Current());
    EXPECT_FALSE(months.UpdateMultiMonthsSbbz());
    EXPECT_EQ(scalar("SELECT SUM(sbbz) FROM sbzb").toInt(), 2);
    exec("DROP TRIGGER sbzb_refuses");
    EXPECT_TRUE(months.UpdateMultiMonthsSbbz());
    EXPECT_EQ(scalar("SELECT SUM(sbbz) FROM sbzb").toInt(), 0);
}

// Three answers without a usable result: code 8001 takes the mark back, whereas an empty body
// keeps it and the message says so.
TEST_F(UploadTest, NoResultCodeAndBrokenAnswers)
{
    Answer a;
    a.kind = AnswerKind::Code;
    a.code = 8001;
    server.setAnswer(a);
    QString msg;
    EXPECT_FALSE(upload(msg));
    EXPECT_EQ(state().sbbz, 0);

    Answer broken;
    broken.kind = AnswerKind::EmptyBody;
    server.setAnswer(broken);
    EXPECT_FALSE(upload(msg));
    EXPECT_TRUE(msg.contains(GetLastErrMsg(1004072)));
    EXPECT_EQ(state().sbbz, 1);
    EXPECT_TRUE(msg.contains(QStringLiteral("仍标记为“已申报”")));

    Answer none; // files expected, none sent
    server.setAnswer(none);
    EXPECT_FALSE(upload(msg));
    EXPECT_TRUE(msg.contains(GetLastErrMsg(1004028)));
}

TEST_F(UploadTest, AnswerFilesGoToTheirHandlersInsideOneTransaction)
{
    std::atomic<int> calls { 0 };
    QString seenFfyf;
    // Takes the place of the default handler for kind 21. It holds references to local variables
    // of the test, so it must not stay registered after the test ends.
    RegisterSBFKFileHandler("21",
        [&](TComBuisin& com, const QString& path, const QString& text, const QString& ffyf, QString& m) {
            ++calls;
            seenFfyf = ffyf;
            EXPECT_TRUE(path.startsWith(com.TempPath));
            EXPECT_TRUE(text.contains(QStringLiteral("受理")));
            TADOQuery q;
            // This row is the probe for the transaction: it survives when every file of the answer
            // is handled and vanishes when a later one fails.
            ExecADOQuery(
                "INSERT INTO fkb (kjywrbm, wysbh, fklb, xmlmc) VALUES ('A0001', 'W1', 0, 'x')", q, false);
            m += QStringLiteral("申报成功。");
            return true;
        });
    // WJLX in the file chooses the handler, and FFYF is passed on to it as the month.
    auto feedback = [](const char* wjlx) {
        return wexoauth::toGbk(
            QStringLiteral("<?xml version=\"1.0\" encoding=\"GBK\"?><DZSBB><SBFK><BTXX WJLX=\"%1\" "
                           "FFYF=\"202401\"/>受理</SBFK></DZSBB>")
                .arg(QLatin1String(wjlx)));
    };
    Answer a;
    a.files << AuthorityFile { "FK_21.xml", feedback("21") };
    server.setAnswer(a);
    QString msg;
    EXPECT_TRUE(upload(msg)) << msg.toStdString();
    EXPECT_EQ(calls.load(), 1);
    EXPECT_EQ(seenFfyf, "202401");
    EXPECT_TRUE(msg.contains(QStringLiteral("申报成功。")));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM fkb").toInt(), 1);

    // A second file of an unknown kind rolls back what the first handler stored.
    a.files << AuthorityFile { "FK_99.xml", feedback("99") };
    server.setAnswer(a);
    // The handler for kind 21 runs again and inserts a second row before kind 99 is met. The count
    // staying at 1, not 2, proves the rollback.
    EXPECT_FALSE(upload(msg));
    EXPECT_TRUE(msg.contains(GetLastErrMsg(1004030))) << msg.toStdString();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM fkb").toInt(), 1);

    // A document without SBFK has no kind to read, which is a different error from a kind nobody
    // handles.
    a.files = { AuthorityFile { "FK_x.xml", "<?xml version=\"1.0\" encoding=\"GBK\"?><DZSBB/>" } };
    server.setAnswer(a);
    EXPECT_FALSE(upload(msg));
    EXPECT_TRUE(msg.contains(GetLastErrMsg(1004029)));
    // The checks above are all EXPECT, which do not leave the test, so a failed one cannot skip
    // this step.
    RegisterDefaultSBFKFileHandlers();
}

TEST_F(UploadTest, BookkeepingDecidesTheFilesSent)
{
    Answer a;
    a.kind = AnswerKind::Code;
    a.code = 7001;
    server.setAnswer(a);
    // With no bookkeeping rows there is no file to send, and the upload fails even though the
    // server would answer 7001.
    exec("DELETE FROM sbcb");
    QString msg;
    EXPECT_FALSE(upload(msg));
    EXPECT_TRUE(msg.contains(GetLastErrMsg(1004027)));

    exec("INSERT INTO sbcb (kjywrbm, wysbh, lbid) VALUES ('A0001', 'W1', 4)");
    // With nobody marked in sfysc, the single sbcb row leads to the withholding report alone.
    exec("UPDATE nsrjcxxzb SET sfysc = 0");
    EXPECT_TRUE(upload(msg)) << msg.toStdString();
    QStringList kinds;
    for (const AuthorityFile& f : server.lastRequest().files)
        kinds << f.name.section('_', 1, 1);
    EXPECT_EQ(kinds, QStringList { "0603" }) << "the withholding report is always sent";

    exec("UPDATE nsrjcxxzb SET sfysc = 1 WHERE zzhm = 'P456'");
    exec("UPDATE nsrjcxxzb SET sfysc = 1 WHERE id = 1");
    EXPECT_TRUE(upload(msg)) << msg.toStdString();
    kinds.clear();
    for (const AuthorityFile& f : server.lastRequest().files)
        kinds << f.name.section('_', 1, 1);
    // The expected order shows that the added files follow the report and do not come in numerical
    // order.
    EXPECT_EQ(kinds, (QStringList { "0603", "0602", "0620" }))
        << "taxpayers and foreigners still to declare are added";
}

TEST_F(UploadTest, DispatcherRefusalsAndPluggedOperations)
{
    QString msg = "unchanged";
    const QString saved = gsCurrentEnterpriseId;
    // An id made of blanks must count as no enterprise at all.
    gsCurrentEnterpriseId = "   ";
    EXPECT_FALSE(HttpCom(6012, msg, "W1", "", TRunState::Current()));
    EXPECT_EQ(msg, GetLastErrMsg(1004049));
    gsCurrentEnterpriseId = saved;

    // These codes are refused without a message, so the caller's text has to come back untouched.
    for (int code : { 6003, 6023, 7000 }) {
        msg = "unchanged";
        EXPECT_FALSE(HttpCom(code, msg, "", "", TRunState::Current()));
        EXPECT_EQ(msg, "unchanged") << code;
    }
    msg.clear();
    RegisterComOperation(6013, {}); // as in a build without the operation
    EXPECT_FALSE(HttpCom(6013, msg, "", "", TRunState::Current()));
    EXPECT_TRUE(msg.contains("6013")) << msg.toStdString();

    QString extraSeen = "none";
    // The lambdas write to local variables of the test, so the defaults are registered again
    // further down.
    RegisterComOperation(6030, [&](TComBuisin& com, QString& m, const QString& extra) {
        extraSeen = extra;
        m = "ran " + QString::number(com.ActionCode);
        return true;
    });
    RegisterComOperation(6002, [&](TComBuisin&, QString& m, const QString& extra) {
        extraSeen = extra;
        m = "6002";
        return true;
    });
    EXPECT_TRUE(HttpCom(6030, msg, "", "x=1", TRunState::Current()));
    EXPECT_EQ(msg, "ran 6030");
    EXPECT_EQ(extraSeen, "x=1");
    EXPECT_TRUE(HttpCom(6002, msg, "", "x=1", TRunState::Current()));
    EXPECT_EQ(extraSeen, "") << "only 6030 receives the extra text";

    // HttpCom has to catch what an operation throws and put its text into msg; the caller gets a
    // plain false.
    RegisterComOperation(
        6002, [](TComBuisin&, QString&, const QString&) -> bool { throw std::runtime_error("boom"); });
    EXPECT_FALSE(HttpCom(6002, msg, "", "", TRunState::Current()));
    EXPECT_TRUE(msg.contains("boom"));
    RegisterComOperation(6002, {});
    EXPECT_FALSE(HasComOperation(6002));
    // Brings back the operations this test replaced or removed, among them 6013 and 6030, and the
    // loop confirms it.
    RegisterDefaultComOperations();
    for (int code : { 6001, 6002, 6004, 6011, 6012, 6013, 6021, 6022, 6024, 6028, 6029, 6030 })
        EXPECT_TRUE(HasComOperation(code)) << code;

    EXPECT_TRUE(TestConnected(server.url(), TRunState::Current()));
    QString name = "keep";
    DownLoadFile("http://x", name);
    EXPECT_EQ(name, "keep");
}

TEST_F(UploadTest, OperationLogLineOfAnExchange)
{
    gsOperatorID = "op1";
    RegisterComOperation(6025, [](TComBuisin& com, QString& m, const QString&) {
        // The space inside the text and the frame EndMsg adds are there to show that the log line
        // keeps neither.
        m = TComBuisin::EndMsg(QStringLiteral("“下载”操作 完成。"));
        return com.ActionCode == 6025;
    });
    QString msg;
    const bool ran = HttpCom(6025, msg, "", "", TRunState::Current());
    // The result is kept in ran and the shared state put back before any check, because the ASSERT
    // below would leave the test at once.
    RegisterComOperation(6025, {});
    gsOperatorID.clear();
    EXPECT_TRUE(ran);
    TADOQuery q;
    ASSERT_TRUE(ExecADOQuery("SELECT cznr FROM RZB", q, true));
    ASSERT_EQ(q.RecordCount(), 1);
    EXPECT_EQ(
        q.Fields(0).AsString(), QStringLiteral("局端交互信息：请求ID【6025】，处理结果【“下载”操作完成。】"));
}
