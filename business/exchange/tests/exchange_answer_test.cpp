// Answers of the simulated authority read by the exchange object.
#include "ExchangeFixture.h"

#include "Palvere.h"

#include <QElapsedTimer>

using wexoauth::Answer;
using wexoauth::AnswerKind;
using wexoauth::AuthorityFile;

namespace {

struct Outcome {
    int postCode = 0;
    bool result = false;
    bool authorityError = false;
    QString message;
};

} // namespace

class AnswerTest : public ExchangeTest {
protected:
    Outcome exchange(const Answer& a, int action = 6022, bool reset = false, const QString& wysbh = "W1")
    {
        server.setAnswer(a);
        TComBuisin com(action, wysbh);
        EXPECT_EQ(com.StartError, 0);
        EXPECT_TRUE(com.BuildHttpRequest());
        Outcome o;
        o.postCode = com.PostRequest();
        if (o.postCode == 0)
            o.result = com.PhraseHttpResponse(o.authorityError, o.message, reset);
        files = com.ResponseFiles;
        qqid = com.QQID;
        code = com.ResponseCode;
        for (const QString& f : files)
            contents << readTemp(f);
        return o;
    }
    QStringList files;
    QList<QByteArray> contents;
    QString qqid;
    int code = 0;
};

TEST_F(AnswerTest, SuccessWritesTheAnswerFilesExactly)
{
    Answer a;
    a.qqid = "QQ77";
    a.zyxx = "digest&1";
    const QByteArray xml = wexoauth::toGbk(
        QStringLiteral("<?xml version=\"1.0\" encoding=\"GBK\"?><FK a=\"&amp;\">反馈</FK>"));
    QByteArray zip("PK\x03\x04&amp;\x00\xff", 11);
    a.files << AuthorityFile { "FK_1.xml", xml } << AuthorityFile { "pkg.zip", zip }
            << AuthorityFile { "FK_1.xml", "second" };
    const Outcome o = exchange(a);
    ASSERT_EQ(o.postCode, 0);
    EXPECT_TRUE(o.result) << o.message.toStdString();
    EXPECT_FALSE(o.authorityError);
    EXPECT_EQ(qqid, "QQ77");
    EXPECT_EQ(code, 6022);
    EXPECT_EQ(files, (QStringList { "FK_1.xml", "pkg.zip", "FK_1.xml" }));
    ASSERT_EQ(contents.size(), 3);
    EXPECT_EQ(contents[0], "second") << "a later file of the same name replaces the earlier";
    EXPECT_EQ(contents[1], zip) << "binary content is not entity-decoded";
    EXPECT_FALSE(tempFiles().contains("SB_HEAD.xml"));
    const wexoauth::ReceivedRequest r = server.lastRequest();
    EXPECT_TRUE(r.problems.isEmpty()) << r.problems.join(";").toStdString();
    EXPECT_EQ(r.wysbh, "W1");
}

TEST_F(AnswerTest, EachAnswerKindGivesItsOutcome)
{
    struct Case {
        const char* what;
        Answer answer;
        bool result;
        bool authorityError;
        QString message; // contained in the message
    };
    Answer error;
    error.kind = AnswerKind::AuthorityError;
    error.errorCode = "2001";
    error.errorText = QStringLiteral("纳税人识别号不存在");
    Answer ok7001;
    ok7001.kind = AnswerKind::Code;
    ok7001.code = 7001;
    Answer no8001 = ok7001;
    no8001.code = 8001;
    Answer broken;
    broken.kind = AnswerKind::BrokenEnvelope;
    Answer empty;
    empty.kind = AnswerKind::EmptyBody;
    Answer noHead;
    noHead.kind = AnswerKind::NoHead;
    Answer noQqid;
    noQqid.qqid.clear();
    Answer otherAgent;
    otherAgent.sender = QStringLiteral("B9999");
    Answer otherNumber;
    otherNumber.wysbh = QStringLiteral("W2");
    Answer hostile;
    hostile.files << AuthorityFile { "good.xml", "<a/>" } << AuthorityFile { "../../evil.sh", "rm -rf" };
    Answer headCase;
    headCase.kind = AnswerKind::NoHead;
    headCase.files << AuthorityFile { "sb_head.xml", "<x/>" };

    const QList<Case> cases {
        { "authority error", error, true, true,
            QStringLiteral("局端服务器处理结果如下：\r\n[2001]纳税人识别号不存在") },
        { "7001", ok7001, true, false, "" },
        { "8001", no8001, false, false, "" },
        { "cut envelope", broken, false, false, GetLastErrMsg(1004029) },
        { "empty body", empty, false, false, GetLastErrMsg(1004072) },
        { "no head", noHead, false, false, GetLastErrMsg(1004072) },
        { "head in other letter case", headCase, false, false, GetLastErrMsg(1004072) },
        { "no QQID", noQqid, false, false, GetLastErrMsg(1004075) },
        { "answer for another agent", otherAgent, false, false, GetLastErrMsg(1004024) },
        { "answer for another declaration", otherNumber, false, false, QStringLiteral("W2") },
        { "hostile file name", hostile, false, false, QStringLiteral("../../evil.sh") },
    };
    for (const Case& c : cases) {
        files.clear();
        const Outcome o = exchange(c.answer);
        EXPECT_EQ(o.postCode, 0) << c.what;
        EXPECT_EQ(o.result, c.result) << c.what << ": " << o.message.toStdString();
        EXPECT_EQ(o.authorityError, c.authorityError) << c.what;
        EXPECT_TRUE(o.message.contains(c.message)) << c.what << ": " << o.message.toStdString();
        if (!c.result) {
            EXPECT_TRUE(files.isEmpty()) << c.what;
        }
    }
    EXPECT_FALSE(QFile::exists(work.file("evil.sh")));
    EXPECT_FALSE(tempFiles().contains("good.xml")) << "nothing of a hostile answer is written";
}

TEST_F(AnswerTest, NoResultCodesResetTheDeclarationOnlyWithTheResetFlag)
{
    seedDeclaration("W1", { 3 });
    exec("UPDATE sbzb SET sbbz = 1, sbfk = 0");
    exec("UPDATE sbfb SET sbzt = 1");
    Answer a;
    a.kind = AnswerKind::Code;
    for (int c : { 8001, 9001, 9002, 9999 }) {
        a.code = c;
        exec("UPDATE sbzb SET sbbz = 1");
        exchange(a, 6022, false);
        EXPECT_EQ(scalar("SELECT sbbz FROM sbzb").toInt(), 1) << c;
        const Outcome o = exchange(a, 6022, true);
        EXPECT_FALSE(o.result);
        EXPECT_EQ(scalar("SELECT sbbz FROM sbzb").toInt(), 0) << c;
        EXPECT_EQ(scalar("SELECT sbzt FROM sbfb").toInt(), 1) << "only the declared flag goes back";
    }
    Answer error;
    error.kind = AnswerKind::AuthorityError;
    error.errorCode = "9001";
    exec("UPDATE sbzb SET sbbz = 1, slxh = 'X'");
    const Outcome o = exchange(error, 6022, false);
    EXPECT_TRUE(o.result && o.authorityError);
    EXPECT_EQ(scalar("SELECT sbbz FROM sbzb").toInt(), 0);
    EXPECT_EQ(scalar("SELECT slxh FROM sbzb").toString(), "");
    EXPECT_EQ(scalar("SELECT sbzt FROM sbfb").toInt(), 0);
}

TEST_F(AnswerTest, TransportFailuresComeBackAsComponentCodes)
{
    pointHostAt(server.address(), server.port(), server.path(), 1);
    Answer slow;
    slow.delayMs = 2500;
    QElapsedTimer t;
    t.start();
    Outcome o = exchange(slow);
    EXPECT_EQ(o.postCode, kFabrinErrTimeout);
    EXPECT_LT(t.elapsed(), 2400);
    EXPECT_FALSE(TComBuisin::ErrorText(o.postCode).isEmpty());

    Answer status;
    status.kind = AnswerKind::HttpStatus;
    o = exchange(status);
    EXPECT_EQ(o.postCode, kFabrinErrHttpStatus);

    server.stop();
    o = exchange(Answer());
    EXPECT_EQ(o.postCode, kFabrinErrConnect);
}

// Tags of one name nested or in another letter case: the answer's files and the deduction
// feedback lines are read in one pass with the results of the rules as written.
TEST_F(AnswerTest, NestedAndOtherCaseTagsOfOneNameGiveTheSameFilesAndLines)
{
    struct Case {
        const char* what;
        QByteArray answer;
        bool ok;
        QStringList names;
    };
    const QByteArray head = "<SENDER>A0001</SENDER><ACTION_CODE>6022</ACTION_CODE>";
    const QByteArray deep = QByteArray("<FILE>").repeated(300) + "<NAME>in.xml</NAME>" + QByteArray("</FILE>").repeated(300);
    const QList<Case> cases {
        { "nested start tags: the outermost file", "<FILE><NAME>a.xml</NAME><CONTENT></CONTENT>" + deep + "</FILE>", true,
            { "a.xml" } },
        { "a file after the nested one", "<FILE><NAME>a.xml</NAME>" + deep + "</FILE><FILE><NAME>b.xml</NAME></FILE>", true,
            { "a.xml", "b.xml" } },
        { "a nested file never closed", "<FILE><NAME>a.xml</NAME><FILE><FILE></FILE></FILE>", false, {} },
    };
    for (const Case& c : cases) {
        TComBuisin com(6022, "W1");
        com.ResponseText = TComBuisin::ResponseStr(head + c.answer);
        QString message;
        EXPECT_EQ(com.ScanAnswerFiles(message), c.ok) << c.what;
        QStringList names;
        for (qsizetype i = 0; i < com.answerFileCount(); ++i)
            names << com.AnswerFileName(i);
        EXPECT_EQ(names, c.names) << c.what;
    }

    // A lower-case line and a lower-case wrapper around a line: every upper-case line is told,
    // in order; a wrapper that is a copy of an earlier line goes with the line inside it.
    TComBuisin com(caDownLoadFKXX, "W1");
    const QString lines = com.ParseKkfkXX(
        "<KKFK><FKXX XXFFYF=\"202401\">甲</FKXX><fkxx>备注</fkxx><fkxx><FKXX XXFFYF=\"202402\">乙</FKXX></fkxx>"
        "<FKXX XXFFYF=\"202403\"><FKXX>丙</FKXX></FKXX><fkxx xxffyf=\"202403\"><fkxx>丙</fkxx></fkxx>"
        "<fkxx xxffyf=\"202403\"><FKXX>丙</FKXX></fkxx><FKXX XXFFYF=\"202404\">丁</FKXX></KKFK>");
    const QStringList told = lines.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(told.size(), 4) << lines.toStdString();
    EXPECT_TRUE(told[0].endsWith(QStringLiteral("：甲"))) << told[0].toStdString();
    EXPECT_TRUE(told[1].endsWith(QStringLiteral("：乙"))) << told[1].toStdString();
    EXPECT_TRUE(told[2].endsWith(QStringLiteral("：<FKXX>丙</FKXX>"))) << told[2].toStdString();
    EXPECT_TRUE(told[3].endsWith(QStringLiteral("：丁"))) << told[3].toStdString();
}
