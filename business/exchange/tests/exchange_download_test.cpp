// Configuration documents (6021), agent data (6002), the unified login (6030), the declaration
// password (6028, 6029) and notices (6004) against the simulated authority.
#include "ExchangeFixture.h"

#include "Morvid.h"
#include "Palvere.h"
#include "f_BusinFunc.h"
#include "ScriptedAnswers.h"
#include "Skarn.h"
#include "Vashel.h"
#include "f_MD5Digest.h"
#include "f_NoticeView.h"

#include <QCoreApplication>
#include <QDir>
#include <QTextDocument>
#include <QFile>

using wexoauth::Answer;
using wexoauth::AnswerKind;
using wexoauth::AuthorityFile;

namespace {

// Wraps the given rows in a RECORD element and encodes the text as GBK, because the XML
// declaration promises that encoding. The rows go in as raw markup, so a test can pass blanks,
// sibling elements or an empty string, which leaves RECORD empty.
QByteArray updateList(const QString& rows)
{
    return wexoauth::toGbk(QStringLiteral("<?xml version=\"1.0\" encoding=\"GBK\"?><DZSBB><QQGXLBXX><RECORD>%1</RECORD>"
                                          "</QQGXLBXX></DZSBB>")
            .arg(rows));
}

// Gives an empty array when the document cannot be opened, so a caller has to check the content
// before relying on it.
QByteArray installed1002()
{
    QFile f(wexotest::installSourceDir() + "AppComs/DB/pzb/1002.xml");
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Both values are filled in by one arg call, so a percent sign inside the agent number is not
// taken for a placeholder. The name holds an escaped ampersand to show that it is decoded on the
// way into the database. The fixed SBRQ comes back later as the stored time and in the next
// request.
QByteArray agentFile(const QString& agent, const QString& accounts = QString())
{
    return wexoauth::toGbk(
        QStringLiteral("<?xml version=\"1.0\" encoding=\"GBK\"?><DZSBB><SB_KJYWRJBXX><BTXX SBRQ=\"2024-02-03 04:05:06\"/>"
                       "<JCXX><ROW KJYWRBM=\"%1\" KJYWRMC=\"新名称&amp;公司\" KJYWRDZ=\"北京\" HY=\"5510\" GSGBZE=\"1234.5\" "
                       "SWDJZH=\"110\" SFSS=\"1\"/></JCXX><ZHXX>%2</ZHXX></SB_KJYWRJBXX></DZSBB>")
            .arg(agent, accounts));
}

} // namespace

// Each test sets the answer of the simulated authority, calls HttpCom with a business code, and
// then checks the result, the message, the database and often the request the server received.
class DownloadTest : public ExchangeTest {
protected:
    // The zyxx value is what the tests later find in the MD5BM column of the TY01 or TY02 row, so
    // a test can pass its own value to recognise its answer.
    void answerWith(const QList<AuthorityFile>& files, const QString& zyxx = "SET1")
    {
        Answer a;
        a.files = files;
        a.zyxx = zyxx;
        a.qqid.clear();
        server.setAnswer(a);
    }
    int rows(const QString& sql) { return scalar(sql).toInt(); }
    // A failed ASSERT leaves only this helper; the calling test is marked as failed but runs on.
    void useTydl() { ASSERT_TRUE(WriteIniValueStr_Encrypt(work.file("SysConfig.dat"), "SysConfig", "USETYDL", "1")); }
    // An encrypted package of the unified login.
    QByteArray package(const QList<AuthorityFile>& entries)
    {
        // The encryption works on file paths, so the archive goes through the work folder. Each
        // call overwrites the same two files, which is harmless because the finished bytes are
        // returned by value.
        const QString zip = work.file("pkg.zip");
        QFile f(zip);
        // EXPECT is used here because the fatal ASSERT macros cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(wexoauth::zipArchive(entries));
        // Closing flushes the buffered archive to disk before the encryption reads it by name.
        f.close();
        EXPECT_EQ(CommonEncryptFile(zip, zip + ".enc", SkarnFileKey(), 1), 0);
        QFile e(zip + ".enc");
        EXPECT_TRUE(e.open(QIODevice::ReadOnly));
        return e.readAll();
    }
};

TEST_F(DownloadTest, UpdateListBringsANewerFormulaDocumentThatTheTaxEngineUses)
{
    QByteArray newer = installed1002();
    // Without at least one match the replacement below would change nothing, and the check for
    // 0.04 would fail for a misleading reason.
    ASSERT_GT(newer.count("jsgs_sl=\"0.03\""), 0);
    newer.replace("jsgs_sl=\"0.03\"", "jsgs_sl=\"0.04\"");
    // The blanks around 1002 and the OTHER element with the same LXID must not disturb the match:
    // the document still has to be stored under the plain number.
    answerWith({ { "ywgzfk.xml",
                     updateList("<ROWS LXID=\" 1002 \" GXSJ=\"2099-01-01 00:00:00\" MD5BM=\"M1002\"/><OTHER LXID=\"1002\"/>") },
        { "1002.xml", newer } });
    QString msg;
    ASSERT_TRUE(HttpCom(6021, msg, "", "", TRunState::Current())) << msg.toStdString();
    EXPECT_TRUE(msg.contains(QStringLiteral("“下载系统配置信息”操作完成。")));
    EXPECT_EQ(scalar("SELECT MD5BM FROM pzb WHERE LXID = 'TY02'").toString(), "SET1");
    const QString request = QString::fromUtf8(server.lastRequest().files.value(0).content);
    EXPECT_EQ(request.count("<ROWS "), 12) << "twelve types asked for with the switch off";

    // The engine needs the document loaded and the month set before a calculation, so both steps
    // come ahead of Get_YouSe.
    ASSERT_TRUE(Get_Xml_Jsgs_Pchar_Ready(GetConfigXML("1002", agent)));
    ASSERT_TRUE(set_jsgs_sdyf("202401"));
    QString r5, r6, r7, r8, r9, r10;
    ASSERT_TRUE(Get_YouSe("0101", "", "1000", "", r5, r6, r7, r8, r9, r10));
    // Exact comparison works because the returned text and the literal 0.04 parse to the same
    // double.
    EXPECT_EQ(r9.toDouble(), 0.04) << "the tax engine reads the new document";

    // The same version again adds no row; its time follows the list.
    answerWith({ { "ywgzfk.xml", updateList("<ROWS LXID=\"1002\" GXSJ=\"2099-06-01 00:00:00\" MD5BM=\"M1002\"/>") },
        { "1002.xml", newer } });
    ASSERT_TRUE(HttpCom(6021, msg, "", "", TRunState::Current())) << msg.toStdString();
    EXPECT_EQ(rows("SELECT COUNT(*) FROM pzb WHERE LXID = '1002' AND KJYWRBM = 'A0001'"), 1);
    EXPECT_EQ(scalar("SELECT GXSJ FROM pzb WHERE LXID = '1002' AND KJYWRBM = 'A0001'").toString(), "2099-06-01 00:00:00");
    EXPECT_TRUE(QDir(work.file("Temp")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty())
        << "the download's own folder is gone";
}

TEST_F(DownloadTest, BrokenConfigurationAnswersStoreNothing)
{
    struct Case {
        const char* what;
        QList<AuthorityFile> files;
        QString message;
    };
    const QByteArray list = updateList("<ROWS LXID=\"1001\" GXSJ=\"2099-01-01 00:00:00\" MD5BM=\"A\"/>");
    // The list is looked up by its exact lower-case name, so YWGZFK.xml gives the same error as no
    // list at all. In the last case the list and 1001.xml are good and only 1005.xml is cut off,
    // so an unchanged row count shows that the good document was not kept either.
    const QList<Case> cases {
        { "no list", { { "1001.xml", "<a><LxID>1001</LxID></a>" } }, GetLastErrMsg(1004059) },
        { "list in other case", { { "YWGZFK.xml", list } }, GetLastErrMsg(1004059) },
        { "list without RECORD", { { "ywgzfk.xml", "<a/>" }, { "1001.xml", "<a><LxID>1001</LxID></a>" } }, GetLastErrMsg(1004077) },
        { "second document broken", { { "ywgzfk.xml", list }, { "1001.xml", "<a><LxID>1001</LxID></a>" }, { "1005.xml", "<a><LxID>" } },
            QStringLiteral("1005.xml") },
    };
    const int before = rows("SELECT COUNT(*) FROM pzb");
    for (const Case& c : cases) {
        answerWith(c.files);
        QString msg;
        EXPECT_FALSE(HttpCom(6021, msg, "", "", TRunState::Current())) << c.what;
        EXPECT_TRUE(msg.contains(c.message)) << c.what << ": " << msg.toStdString();
        EXPECT_EQ(rows("SELECT COUNT(*) FROM pzb"), before) << c.what;
    }
    // Here the authority itself refuses the request, and its own text has to reach the user's
    // message.
    Answer refused;
    refused.kind = AnswerKind::AuthorityError;
    refused.errorText = QStringLiteral("扣缴义务人未登记");
    server.setAnswer(refused);
    QString msg;
    EXPECT_FALSE(HttpCom(6021, msg, "", "", TRunState::Current()));
    EXPECT_TRUE(msg.contains(QStringLiteral("扣缴义务人未登记")));
}

TEST_F(DownloadTest, AgentDataGoesIntoTheAgentTableAndTheHostRecords)
{
    // Two accounts arrive, but only 111, flagged Y, is expected in JKZHXX; 222 carries a
    // lower-case n.
    const QString accounts = "<ZH KJYWRBM=\"A0001\" JKFSDM=\"1\" YHZLDM=\"B\" ZHDM=\"111\" SFMRZH=\"Y\" ZTBZ=\"0\"/>"
                             "<ZH KJYWRBM=\"A0001\" JKFSDM=\"1\" YHZLDM=\"B\" ZHDM=\"222\" SFMRZH=\"n\" ZTBZ=\"0\"/>";
    answerWith({ { "kjywr.xml", agentFile(agent, accounts) } }, "AG1");
    QString msg;
    ASSERT_TRUE(HttpCom(6002, msg, "", "", TRunState::Current())) << msg.toStdString();
    EXPECT_EQ(scalar("SELECT KJYWRMC FROM KJYWRXXB WHERE KJYWRBM = 'A0001'").toString(), QStringLiteral("新名称&公司"));
    EXPECT_DOUBLE_EQ(scalar("SELECT GSGBZE FROM KJYWRXXB").toDouble(), 1234.5);
    EXPECT_EQ(scalar("SELECT ZHDM FROM JKZHXX").toString(), "111");
    EXPECT_EQ(rows("SELECT COUNT(*) FROM JKZHXX"), 1);
    // The SBRQ of the agent file becomes the stored time of type 1000.
    EXPECT_EQ(scalar("SELECT GXSJ FROM pzb WHERE LXID = '1000'").toString(), "2024-02-03 04:05:06");
    EXPECT_EQ(scalar("SELECT MD5BM FROM pzb WHERE LXID = 'TY01'").toString(), "AG1");
    EXPECT_EQ(gsSWDJZH_Guide, "110");

    answerWith({ { "kjywr.xml", agentFile(agent) } });
    ASSERT_TRUE(HttpCom(6002, msg, "", "", TRunState::Current())) << msg.toStdString();
    // The second request carries the time stored by the first download with its separators
    // removed: 2024-02-03 04:05:06 becomes 20240203040506.
    EXPECT_TRUE(QString::fromUtf8(server.lastRequest().files.value(0).content).contains("QQRQ=\"20240203040506\""));

    // The file names B0002 while the host works for A0001, so the download has to be refused.
    answerWith({ { "kjywr.xml", agentFile("B0002") } });
    EXPECT_FALSE(HttpCom(6002, msg, "", "", TRunState::Current()));
    EXPECT_TRUE(msg.contains(GetLastErrMsg(1004020)));
    EXPECT_EQ(scalar("SELECT KJYWRMC FROM KJYWRXXB").toString(), QStringLiteral("新名称&公司"));
}

TEST_F(DownloadTest, UnifiedLoginStoresEachPackageAndRefusesHostileEntries)
{
    useTydl();
    seedDeclaration("W1", { 3 });
    // Sets the declaration to sbfk 1 so that the change to 5 below can only come from the feedback
    // package.
    exec("UPDATE sbzb SET sbbz = 1, sbfk = 1, slxh = 'S1'");
    const QByteArray agentPkg = package({ { "SB_HEAD.xml", "<x/>" }, { "kjywr.xml", agentFile(agent) } });
    const QByteArray configPkg = package({ { "ywgzfk.xml", updateList("<ROWS LXID=\"1001\" GXSJ=\"2099-01-01\" MD5BM=\"C1\"/>") },
        { "1001.xml", wexoauth::toGbk("<?xml version=\"1.0\" encoding=\"GBK\"?><a><LxID>1001</LxID><Wjsm>所得项目</Wjsm></a>") } });
    const QByteArray feedbackPkg = package({ { "fk.xml",
        wexoauth::toGbk("<?xml version=\"1.0\" encoding=\"GBK\"?><DZSBB><SBFK><BTXX FFYF=\"202401\" WJLX=\"21\"/>"
                        "<WYSBH>W1</WYSBH><SFCG>2</SFCG></SBFK></DZSBB>") } });
    // The leading number of the file name selects the handling. The entry 04_other.zip is not even
    // an encrypted package, yet the login succeeds, so an unknown number is passed over.
    answerWith({ { "01_A0001.zip", agentPkg }, { "02_A0001.zip", configPkg }, { "03_AB_W1.zip", feedbackPkg },
        { "04_other.zip", "x" } });
    QString msg;
    // The last text argument lists the declarations to ask about, one per line; W1 comes back in
    // the request as a row with XXID 03.
    ASSERT_TRUE(HttpCom(6030, msg, "", "W1\r\n", TRunState::Current())) << msg.toStdString();
    EXPECT_EQ(scalar("SELECT KJYWRMC FROM KJYWRXXB").toString(), QStringLiteral("新名称&公司"));
    EXPECT_EQ(rows("SELECT COUNT(*) FROM pzb WHERE LXID = '1001' AND KJYWRBM = 'A0001'"), 1);
    // SFCG 2 in the feedback turns into sbfk 5.
    EXPECT_EQ(scalar("SELECT sbfk FROM sbzb WHERE wysbh = 'W1'").toInt(), 5);
    // The checksum is taken over the encrypted package as it was sent, not over the XML inside it.
    EXPECT_EQ(scalar("SELECT MD5BM FROM pzb WHERE LXID = 'TY01'").toString(), MD5Print(MD5String(agentPkg)));
    EXPECT_EQ(scalar("SELECT MD5BM FROM SBMD5B WHERE wysbh = 'W1'").toString(), MD5Print(MD5String(feedbackPkg)));
    const QString request = QString::fromUtf8(server.lastRequest().files.value(0).content);
    // The blank after ROW keeps any ROWS element out of the count.
    EXPECT_EQ(request.count("<ROW "), 3);
    EXPECT_TRUE(request.contains("XXID=\"03\" WYSBH=\"W1\""));

    // A package whose entry climbs out of its folder undoes the whole login.
    exec("DELETE FROM KJYWRXXB");
    const QByteArray hostile = package({ { "ywgzfk.xml", updateList("") }, { "../../escaped.xml", "<a/>" } });
    // The good agent package comes first, so its data would already be in place when the second
    // one fails. The table was emptied before, so any row found afterwards would come from this
    // login.
    answerWith({ { "01_A0001.zip", agentPkg }, { "02_A0001.zip", hostile } });
    EXPECT_FALSE(HttpCom(6030, msg, "", "", TRunState::Current()));
    EXPECT_TRUE(msg.contains(QStringLiteral("解压缩失败！"))) << msg.toStdString();
    EXPECT_EQ(rows("SELECT COUNT(*) FROM KJYWRXXB"), 0) << "the first package is rolled back with the second";
    EXPECT_FALSE(QFile::exists(work.file("escaped.xml")));
    EXPECT_FALSE(QFile::exists(work.file("Temp/escaped.xml")));

    // A known number with unreadable content fails the login, unlike the unknown number 04 above.
    answerWith({ { "01_A0001.zip", "not encrypted" } });
    EXPECT_FALSE(HttpCom(6030, msg, "", "", TRunState::Current()));
    EXPECT_TRUE(msg.contains(QStringLiteral("解密失败！")));
}

TEST_F(DownloadTest, DeclarationPasswordIsEscapedCheckedAndChanged)
{
    // Replies to the password prompt now come from a queue, so each reply must be pushed before
    // the call that asks for it.
    ScriptedAnswers::enable();
    // Only an empty code gives an ordinary answer. The code "0" is not empty, so it also travels
    // as an authority error, and the client has to read it as success.
    auto answer = [&](const QString& code, int actionCode, const QString& sender = "*") {
        Answer a;
        a.kind = code.isEmpty() ? AnswerKind::Files : AnswerKind::AuthorityError;
        a.errorCode = code;
        a.errorText = QStringLiteral("结果");
        a.actionCode = actionCode;
        a.sender = sender;
        server.setAnswer(a);
    };
    answer("2", 7000);
    ScriptedAnswers::push(QStringLiteral("a<b&c"));
    // The preset -1 shows that the call itself wrote the result code into msg.
    QString msg = "-1";
    EXPECT_TRUE(HttpCom(6028, msg, "", "", TRunState::Current())) << msg.toStdString();
    EXPECT_EQ(msg, "2");
    const wexoauth::ReceivedRequest r = server.lastRequest();
    EXPECT_TRUE(r.problems.isEmpty()) << r.problems.join(";").toStdString();
    // The server sees the password with its special characters intact after parsing, followed by
    // an equals sign: a<b&c arrives as a<b&c=.
    EXPECT_EQ(r.reserve, "a<b&c=");

    // A null reply stands for a cancelled prompt: the call fails with 99 and nothing is sent. The
    // request list is cleared first, since the earlier request would otherwise still be in it.
    ScriptedAnswers::push(QVariant());
    msg = "-1";
    server.clearRequests();
    EXPECT_FALSE(HttpCom(6028, msg, "", "", TRunState::Current()));
    EXPECT_EQ(msg, "99");
    EXPECT_TRUE(server.requests().isEmpty());

    answer("0", 7000);
    // For 6029 the old and new password come in through msg instead of a prompt. The extra equals
    // sign has to pass through unchanged.
    msg = "old<=new&=x";
    EXPECT_TRUE(HttpCom(6029, msg, "", "", TRunState::Current())) << msg.toStdString();
    EXPECT_EQ(msg, "0");
    EXPECT_EQ(server.lastRequest().reserve, "old<=new&=x");
    gsOperatorID = "op";
    // The result does not matter here, only that neither password turns up in the log table. The
    // global operator is reset right after the call so that later tests do not inherit it.
    msg = "secret1=secret2";
    HttpCom(6029, msg, "", "", TRunState::Current());
    gsOperatorID.clear();
    EXPECT_EQ(rows("SELECT COUNT(*) FROM RZB WHERE cznr LIKE '%secret%'"), 0) << "no password reaches the log";

    // The code is still 0, but action code 7001 instead of 7000 makes the call fail, so the result
    // code alone does not decide.
    answer("0", 7001);
    msg = "a=b";
    EXPECT_FALSE(HttpCom(6029, msg, "", "", TRunState::Current()));
    answer("0", 7000, "");
    ScriptedAnswers::push(QStringLiteral("pw"));
    msg.clear();
    EXPECT_FALSE(HttpCom(6028, msg, "", "", TRunState::Current())) << "an answer that names no agent is refused";
    EXPECT_EQ(msg, GetLastErrMsg(1004024));
    // The checks in this test are EXPECT, which carry on after a failure, so the queue is switched
    // off even when one of them fails.
    ScriptedAnswers::disable();
}

TEST_F(DownloadTest, NoticesAreStoredAndShownWithoutScriptsOrRemoteLoads)
{
    const QByteArray html = "<html><body><p>通知</p><script>alert(1)</script><img src=\"http://evil/x.png\"></body></html>";
    const QByteArray gbkHtml = wexoauth::toGbk(QString::fromUtf8(html));
    // The notice travels HTML-escaped, then in GBK, then in Base64. Storing it undoes the Base64
    // and the escaping but keeps the GBK bytes, which is why gbkHtml is the expected content.
    const QByteArray encoded = wexoauth::toGbk(QString::fromUtf8(html).toHtmlEscaped()).toBase64();
    // The publishing time is deliberately not a date; the notice must be stored all the same.
    const QByteArray file = "<?xml version=\"1.0\" encoding=\"GBK\"?><DZSBB><GGXX><BTXX/><GG><FBSJ>bad</FBSJ><WYSBH>12</WYSBH>"
                            "<GGNR>"
        + encoded + "</GGNR></GG></GGXX></DZSBB>";
    answerWith({ { "gg.xml", file } });
    QString msg;
    ASSERT_TRUE(HttpCom(6004, msg, "", "", TRunState::Current())) << msg.toStdString();
    // With no notice stored yet the request names number 0; after notice 12 is stored, the next
    // one names 12.
    EXPECT_TRUE(QString::fromUtf8(server.lastRequest().files.value(0).content).contains("WYSBH=\"0\""));
    EXPECT_EQ(scalar("SELECT xmlmc FROM ggb WHERE wysbh = 12").toString(), "BLN_12.htm");
    const QByteArray stored = LoadNoticeContent(TRunState::Current().Agent, 12);
    EXPECT_EQ(stored, gbkHtml);

    TNoticeBrowser view;
    view.resize(400, 300);
    view.show();
    view.ShowNotice(stored);
    // The text document is laid out lazily. Asking for its size forces the layout, which requests
    // the picture and lets the refusal be counted.
    view.document()->size();
    QCoreApplication::processEvents();
    EXPECT_TRUE(view.toPlainText().contains(QStringLiteral("通知")));
    EXPECT_FALSE(view.toPlainText().contains("alert"));
    EXPECT_GE(view.RefusedResources(), 1) << "the remote picture is not fetched";

    ASSERT_TRUE(HttpCom(6004, msg, "", "", TRunState::Current())) << msg.toStdString();
    EXPECT_TRUE(QString::fromUtf8(server.lastRequest().files.value(0).content).contains("WYSBH=\"12\""));

    answerWith({ { "gg.xml", "<DZSBB/>" } });
    EXPECT_FALSE(HttpCom(6004, msg, "", "", TRunState::Current()));
    EXPECT_TRUE(msg.contains(QStringLiteral("“下载公告信息”操作出错。")));
}

TEST_F(DownloadTest, TaxOfficeCertificatesAreStoredOnceByUseAndUserCertificatesUploaded)
{
    // Builds an answer with one certificate for use 1 and one for use 2, each in Base64.
    auto certs = [](const QByteArray& one, const QByteArray& two) {
        return QByteArray("<?xml version=\"1.0\" encoding=\"GBK\"?><DZSBB><JDZS><ZS><ZSYT>1</ZSYT><ZSXX>") + one.toBase64()
            + "</ZSXX></ZS><ZS><ZSYT>2</ZSYT><ZSXX>" + two.toBase64() + "</ZSXX></ZS></JDZS></DZSBB>";
    };
    QString msg;
    answerWith({ { "zs.xml", certs("first", "second") } });
    ASSERT_TRUE(HttpCom(6001, msg, "", "", TRunState::Current())) << msg.toStdString();
    // Only the certificate for use 1 differs. The row count must stay at two, so a renewed
    // certificate replaces the one with the same use.
    answerWith({ { "zs.xml", certs("renewed", "second") } });
    ASSERT_TRUE(HttpCom(6001, msg, "", "", TRunState::Current())) << msg.toStdString();
    EXPECT_EQ(rows("SELECT count(*) FROM zsxxb WHERE zssx = 2"), 2);
    EXPECT_EQ(scalar("SELECT zsnr FROM zsxxb WHERE zssx = 2 AND zsyt = 1").toByteArray(), QByteArray("renewed"));

    // A certificate without its use stores nothing of the answer.
    answerWith({ { "zs.xml", "<DZSBB><JDZS><ZS><ZSYT>1</ZSYT><ZSXX>eA==</ZSXX></ZS><ZS><ZSXX>eA==</ZSXX></ZS></JDZS></DZSBB>" } });
    // The first certificate is complete and decodes to x. That "renewed" is still stored shows
    // that it was not kept once the second one failed.
    EXPECT_FALSE(HttpCom(6001, msg, "", "", TRunState::Current()));
    EXPECT_EQ(scalar("SELECT zsnr FROM zsxxb WHERE zssx = 2 AND zsyt = 1").toByteArray(), QByteArray("renewed"));

    // The agent's own certificate goes up; an accepted upload is a success.
    TADOQuery q;
    // The agent's certificate has zssx 1, while the downloaded ones have 2. The content is bound
    // as a parameter, so its bytes need no quoting in the SQL.
    ASSERT_TRUE(ExecADOQuery("INSERT INTO zsxxb (kjywrbm, zsyt, zssx, zsnr, zsly) VALUES ('A0001', 1, 1, :nr, 1)", q,
        false, TDBParams { { "nr", QByteArray("mine") } }));
    // An upload brings no files back, so an empty list must count as success.
    answerWith({});
    ASSERT_TRUE(HttpCom(6011, msg, "", "", TRunState::Current())) << msg.toStdString();
    EXPECT_TRUE(QString::fromUtf8(server.lastRequest().files.value(0).content).contains(QString::fromLatin1(QByteArray("mine").toBase64())));
}
