/*
 * Drives the simulated authority over real HTTP on the loopback address: a GBK envelope is built,
 * posted, and then both the answer and the server's own record of the request are checked. Each
 * test starts a server of its own and the client asks it for its port, so a server must be started
 * before anything is posted. Answers come from one set for good, from a queue, or from a handler
 * bound to an action code.
 */
#include "AuthorityServer.h"

#include <gtest/gtest.h>
#include <httplib.h>

using namespace wexoauth;

namespace {

// The elements stand side by side without a common root, so the body as a whole is not a
// well-formed XML document. File contents travel as Base64, which keeps their bytes as they are,
// even broken GBK or broken XML. An empty list gives an envelope without any FILE block.
QByteArray envelope(const QString& sender, int code, const QString& wysbh, const QList<AuthorityFile>& files)
{
    QByteArray out = "<?xml version=\"1.0\" encoding=\"GBK\"?>";
    out += "<SENDER>" + toGbk(sender) + "</SENDER><ACTION_CODE>" + QByteArray::number(code)
        + "</ACTION_CODE><RESERVED></RESERVED><WYSBH>" + toGbk(wysbh) + "</WYSBH>";
    for (const AuthorityFile& f : files)
        out += "<FILE><NAME>" + toGbk(f.name) + "</NAME><CONTENT>" + f.content.toBase64()
            + "</CONTENT></FILE>";
    return out;
}

// The Chinese character makes the encoding count: it takes two bytes in GBK and three in UTF-8, so
// an equal content after the round trip shows that the bytes were not converted on the way.
const QByteArray kDzsbb = toGbk(
    QStringLiteral("<?xml version=\"1.0\" encoding=\"GBK\"?><DZSBB><KJYWRXX><BTXX/></KJYWRXX>中</DZSBB>"));

// A failed transfer comes back as a text of its own, so that it cannot be taken for the empty body
// that a test asks for on purpose.
std::string post(const AuthorityServer& s, const QByteArray& body)
{
    httplib::Client c("127.0.0.1", s.port());
    auto res = c.Post("/sbsj", body.toStdString(), "text/xml");
    return res ? res->body : std::string("<no answer>");
}

} // namespace

TEST(AuthorityServer, ChecksTheEnvelopeAndAnswersWithFiles)
{
    AuthorityServer s;
    ASSERT_TRUE(s.start());
    s.setExpectedSender("A001");
    Answer a;
    a.files << AuthorityFile { "FK.xml",
        toGbk(QStringLiteral("<?xml version=\"1.0\" encoding=\"GBK\"?><FK>好</FK>")) };
    s.setAnswer(a);
    const QByteArray body = envelope("A001", 6012, "W1", { { "2_A.XML", kDzsbb } });
    const QByteArray answer = QByteArray::fromStdString(post(s, body));
    // Read after the post has returned, so it is the record of the request just answered.
    const ReceivedRequest r = s.lastRequest();
    EXPECT_TRUE(r.problems.isEmpty()) << r.problems.join(";").toStdString();
    EXPECT_EQ(r.sender, "A001");
    EXPECT_EQ(r.actionCode, 6012);
    EXPECT_EQ(r.wysbh, "W1");
    ASSERT_EQ(r.files.size(), 1);
    EXPECT_EQ(r.files[0].content, kDzsbb);
    EXPECT_TRUE(answer.contains("<SENDER>A001</SENDER><ACTION_CODE>6012</ACTION_CODE><WYSBH>W1</WYSBH>"));
    // The answer was given FK.xml alone; the server adds SB_HEAD.xml itself, built from the same
    // Answer.
    EXPECT_TRUE(
        answer.contains("<NAME>SB_HEAD.xml</NAME><CONTENT>" + AuthorityServer::headFile(a).toBase64()));
    EXPECT_TRUE(answer.contains("<NAME>FK.xml</NAME><CONTENT>" + a.files[0].content.toBase64()));
}

TEST(AuthorityServer, UnsoundRequestsGetAnErrorBlockNamingTheProblem)
{
    AuthorityServer s;
    ASSERT_TRUE(s.start());
    s.setExpectedSender("A001");
    // Each body is paired with a piece of the problem text it must raise. The content "abc" fails
    // as Base64 because three characters are no full group of four, and 0xFF cannot begin a GBK
    // character.
    struct Case {
        QByteArray body;
        QString problem;
    } cases[] = {
        { envelope("B999", 6012, "W1", { { "2.XML", kDzsbb } }), QStringLiteral("发送方B999") },
        { envelope("A001", 6012, "", { { "2.XML", kDzsbb } }), QStringLiteral("唯一编号") },
        { envelope("A001", 6012, "W1", {}), QStringLiteral("没有申报文件") },
        { envelope("A001", 7000, "W1", { { "2.XML", kDzsbb } }), QStringLiteral("请求代码") },
        { envelope(
              "A001", 6012, "W1", { { "2.XML", toGbk("<?xml version=\"1.0\" encoding=\"GBK\"?><OTHER/>") } }),
            QStringLiteral("根元素") },
        { envelope("A001", 6012, "W1", { { "2.XML", "<?xml version=\"1.0\" encoding=\"GBK\"?><DZSBB>" } }),
            QStringLiteral("XML") },
        { envelope("A001", 6012, "W1",
              { { "2.XML", "<?xml version=\"1.0\" encoding=\"GBK\"?><DZSBB>\xff\xff</DZSBB>" } }),
            QStringLiteral("GBK") },
        { envelope("A001", 6012, "W1", {})
                .replace("</WYSBH>", "</WYSBH><FILE><NAME>x</NAME><CONTENT>abc</CONTENT></FILE>"),
            QStringLiteral("Base64") },
        { "<SENDER>A001</SENDER>", QStringLiteral("XML声明") },
    };
    for (const Case& c : cases) {
        const QByteArray answer = QByteArray::fromStdString(post(s, c.body));
        const ReceivedRequest r = s.lastRequest();
        // The problems are joined and searched for a part, because one body may raise several: the
        // last one lacks far more than its XML declaration.
        EXPECT_TRUE(r.problems.join(";").contains(c.problem))
            << c.problem.toStdString() << " / " << r.problems.join(";").toStdString();
        // The position must be checked first: with -1 the cut below would start at an unrelated
        // place. ASSERT leaves the whole test, so later cases do not run after a failure here.
        const qsizetype at = answer.indexOf("<NAME>SB_HEAD.xml</NAME><CONTENT>");
        ASSERT_GE(at, 0);
        // 33 is the length of the marker searched for above (6 + 11 + 7 + 9 characters), so the
        // cut starts at the first Base64 character and ends before the closing tag. A change to
        // the marker must change both 33s.
        const QByteArray b64 = answer.mid(at + 33, answer.indexOf("</CONTENT>", at) - at - 33);
        // Base64 comes off first and GBK second; only then can the Chinese problem text be found.
        const QString head = fromGbk(QByteArray::fromBase64(b64));
        EXPECT_TRUE(head.contains("<GGCWDM>1001</GGCWDM>")) << head.toStdString();
        EXPECT_TRUE(head.contains(c.problem)) << head.toStdString();
    }
}

TEST(AuthorityServer, QueuedAnswersHandlersAndOtherKinds)
{
    AuthorityServer s;
    ASSERT_TRUE(s.start());
    const QByteArray body = envelope("A001", 6022, "W1", {});
    Answer code;
    code.kind = AnswerKind::Code;
    code.code = 9001;
    s.queueAnswer(code);
    Answer empty;
    empty.kind = AnswerKind::EmptyBody;
    s.queueAnswer(empty);
    // Each post uses up one queued answer in the order of queueing: the code 9001, then the empty
    // body. The third finds the queue empty and gets the default answer, which repeats the
    // request's own code 6022.
    EXPECT_NE(post(s, body).find("<ACTION_CODE>9001</ACTION_CODE>"), std::string::npos);
    EXPECT_EQ(post(s, body), "");
    EXPECT_NE(post(s, body).find("<ACTION_CODE>6022</ACTION_CODE>"), std::string::npos) << "default answer";

    // The handler sees the parsed request, and its raw bytes become the whole body, with no
    // envelope around them.
    s.setHandler(6021, [](const ReceivedRequest& r) {
        Answer a;
        a.kind = AnswerKind::BrokenEnvelope;
        a.raw = "handled " + QByteArray::number(r.actionCode);
        return a;
    });
    EXPECT_EQ(post(s, envelope("A001", 6021, "", {})), "handled 6021");
    // Three posts of 6022 and one of 6021: requests answered from the queue or by a handler are
    // recorded too.
    EXPECT_EQ(s.requests().size(), 4);
    EXPECT_TRUE(s.url().startsWith("http://127.0.0.1:"));
}
