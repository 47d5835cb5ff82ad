// Answers of the simulated authority read by the exchange object.
#include "ExchangeFixture.h"

#include "Obrisk.h"
#include "Palvere.h"
#include "f_Base64.h"

#include <QElapsedTimer>
#include <QRandomGenerator>

#include <algorithm>

using wexoauth::Answer;
using wexoauth::AnswerKind;
using wexoauth::AuthorityFile;

namespace {

// What one exchange gave. With a postCode other than 0 no answer is read, so the other fields keep
// their defaults.
struct Outcome {
    int postCode = 0;
    bool result = false;
    bool authorityError = false;
    QString message;
};

} // namespace

class AnswerTest : public ExchangeTest {
protected:
    // Runs one whole round against the server: set the answer, build the request, send it, read
    // the reply. What the tests look at is copied into members, because the exchange object ends
    // with this call.
    Outcome exchange(const Answer& a, int action = 6022, bool reset = false, const QString& wysbh = "W1")
    {
        server.setAnswer(a);
        TComBuisin com(action, wysbh, TRunState::Current());
        EXPECT_EQ(com.StartError, 0);
        EXPECT_TRUE(com.BuildHttpRequest());
        Outcome o;
        o.postCode = com.PostRequest();
        // Only a transport that worked has an answer to read; otherwise the component's code
        // itself is the outcome.
        if (o.postCode == 0)
            o.result = com.PhraseHttpResponse(o.authorityError, o.message, reset);
        files = com.ResponseFiles;
        qqid = com.QQID;
        code = com.ResponseCode;
        // Reads the files after all of them are written. The list is not cleared between calls, so
        // contents[i] belongs to files[i] only after the first exchange of a test.
        for (const QString& f : files)
            contents << readTemp(f);
        return o;
    }
    QStringList files;
    QList<QByteArray> contents;
    QString qqid;
    int code = 0;
};

// Sends three files, two of them with the same name, and compares names and bytes with what lies
// in the Temp folder.
TEST_F(AnswerTest, SuccessWritesTheAnswerFilesExactly)
{
    Answer a;
    a.qqid = "QQ77";
    a.zyxx = "digest&1";
    const QByteArray xml = wexoauth::toGbk(
        QStringLiteral("<?xml version=\"1.0\" encoding=\"GBK\"?><FK a=\"&amp;\">反馈</FK>"));
    // The length is given because the data holds a zero byte, at which a plain C string would end:
    // four bytes of signature, five of "&amp;" and two more make 11.
    QByteArray zip("PK\x03\x04&amp;\x00\xff", 11);
    a.files << AuthorityFile { "FK_1.xml", xml } << AuthorityFile { "pkg.zip", zip }
            << AuthorityFile { "FK_1.xml", "second" };
    const Outcome o = exchange(a);
    ASSERT_EQ(o.postCode, 0);
    EXPECT_TRUE(o.result) << o.message.toStdString();
    EXPECT_FALSE(o.authorityError);
    EXPECT_EQ(qqid, "QQ77");
    EXPECT_EQ(code, 6022);
    // The name list keeps the repeated name although the folder holds one file for it, so
    // contents[0] and contents[2] are both read from the later file.
    EXPECT_EQ(files, (QStringList { "FK_1.xml", "pkg.zip", "FK_1.xml" }));
    ASSERT_EQ(contents.size(), 3);
    EXPECT_EQ(contents[0], "second") << "a later file of the same name replaces the earlier";
    EXPECT_EQ(contents[1], zip) << "binary content is not entity-decoded";
    EXPECT_FALSE(tempFiles().contains("SB_HEAD.xml"));
    const wexoauth::ReceivedRequest r = server.lastRequest();
    EXPECT_TRUE(r.problems.isEmpty()) << r.problems.join(";").toStdString();
    EXPECT_EQ(r.wysbh, "W1");
}

// A table of answers, each run through the same exchange. An authority error counts as a result:
// the exchange itself worked, and the flag tells that the authority refused.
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
    // Copied from the 7001 answer to keep its kind, so that only the code differs.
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
    // The acceptable file comes first, so a reader that wrote files one by one while checking
    // names would leave good.xml behind.
    hostile.files << AuthorityFile { "good.xml", "<a/>" } << AuthorityFile { "../../evil.sh", "rm -rf" };
    Answer headCase;
    // The answer has no head but a file with the head's name in lower case, which must not be
    // taken for the head.
    headCase.kind = AnswerKind::NoHead;
    headCase.files << AuthorityFile { "sb_head.xml", "<x/>" };

    // The last column need only occur within the message, so an empty text there matches any
    // message and checks nothing.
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
        // A refused answer must not report files either, or a caller could go on to use them.
        if (!c.result) {
            EXPECT_TRUE(files.isEmpty()) << c.what;
        }
    }
    EXPECT_FALSE(QFile::exists(work.file("evil.sh")));
    EXPECT_FALSE(tempFiles().contains("good.xml")) << "nothing of a hostile answer is written";
}

// An answer is taken only for a request this agent sent: the request's sender, in its head
// before the files, is read back; a request sent under another agent's code gets nothing stored.
TEST_F(AnswerTest, AnAnswerToARequestOfAnotherSenderIsRefused)
{
    Answer a;
    a.files << AuthorityFile { "FK_1.xml", "<FK/>" };
    // Runs the same answer twice, first with the request as built and then with its sender
    // changed, so the sender alone decides the result.
    for (const bool other : { false, true }) {
        server.setAnswer(a);
        TComBuisin com(6022, "W1", TRunState::Current());
        ASSERT_TRUE(com.BuildHttpRequest());
        const QByteArray own = "<SENDER>" + gsCurrentEnterpriseId.toUtf8() + "</SENDER>";
        // Makes sure the tag is there as expected; without it the replacement below would do
        // nothing.
        ASSERT_TRUE(com.RequestText.contains(own));
        if (other)
            com.RequestText.replace(own, "<SENDER>B9999</SENDER>");
        // The inserted file goes right behind the closing tag of eight characters, hence head + 8.
        // That keeps the head's sender in front of it.
        const qsizetype head = com.RequestText.indexOf("</WYSBH>");
        ASSERT_GT(head, 0);
        // The file names another sender in both runs. Its content is Base64, so the tag does not
        // appear as plain text in the request, and the run with the own sender must still succeed.
        const QByteArray file = QByteArray("<?xml version=\"1.0\" encoding=\"GBK\"?><SENDER>B9999</SENDER>").toBase64();
        com.RequestText.insert(head + 8, "<FILE><NAME>x.xml</NAME><CONTENT>" + file + "</CONTENT></FILE>");
        ASSERT_EQ(com.PostRequest(), 0);
        bool authorityError = false;
        QString message;
        EXPECT_EQ(com.PhraseHttpResponse(authorityError, message, false), !other) << message.toStdString();
        EXPECT_EQ(message.contains(GetLastErrMsg(1004024)), other);
        // Checked only for the request left with its own sender, since the server is set to expect
        // this agent.
        if (!other)
            EXPECT_TRUE(server.lastRequest().problems.isEmpty()) << server.lastRequest().problems.join(";").toStdString();
        EXPECT_EQ(com.ResponseFiles.isEmpty(), other);
    }
}

// Each code is tried without and with the reset flag, and the database shows the difference.
TEST_F(AnswerTest, NoResultCodesResetTheDeclarationOnlyWithTheResetFlag)
{
    seedDeclaration("W1", { 3 });
    // The updates need no WHERE because this test seeds a single declaration.
    exec("UPDATE sbzb SET sbbz = 1, sbfk = 0");
    exec("UPDATE sbfb SET sbzt = 1");
    Answer a;
    a.kind = AnswerKind::Code;
    for (int c : { 8001, 9001, 9002, 9999 }) {
        a.code = c;
        // Puts the flag back to 1, as the reset in the round before left it at 0.
        exec("UPDATE sbzb SET sbbz = 1");
        exchange(a, 6022, false);
        EXPECT_EQ(scalar("SELECT sbbz FROM sbzb").toInt(), 1) << c;
        // Starts from a flag just shown to be still 1, so the 0 found afterwards comes from this
        // call.
        const Outcome o = exchange(a, 6022, true);
        EXPECT_FALSE(o.result);
        EXPECT_EQ(scalar("SELECT sbbz FROM sbzb").toInt(), 0) << c;
        EXPECT_EQ(scalar("SELECT sbzt FROM sbfb").toInt(), 1) << "only the declared flag goes back";
    }
    // An authority error with code 9001 resets more, and does so even with the reset flag off: the
    // declared flag, the text in slxh and the state in sbfb all go back.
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

// Three ways for the transport to fail, each with its own code: no answer in time, an HTTP error
// status and no server at all.
TEST_F(AnswerTest, TransportFailuresComeBackAsComponentCodes)
{
    // The client gives up after 1 second while the server waits 2.5 seconds.
    pointHostAt(server.address(), server.port(), server.path(), 1);
    Answer slow;
    slow.delayMs = 2500;
    QElapsedTimer t;
    t.start();
    Outcome o = exchange(slow);
    EXPECT_EQ(o.postCode, kFabrinErrTimeout);
    // Less than the server's delay, which shows that the client stopped by itself and did not wait
    // for the late answer.
    EXPECT_LT(t.elapsed(), 2400);
    EXPECT_FALSE(TComBuisin::ErrorText(o.postCode).isEmpty());

    Answer status;
    status.kind = AnswerKind::HttpStatus;
    o = exchange(status);
    EXPECT_EQ(o.postCode, kFabrinErrHttpStatus);

    // The configuration still names the old port, where nothing listens any more, so connecting
    // itself fails.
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
    // The scanner is called directly on bytes, without a server, so the answer needs no more than
    // these two head tags.
    const QByteArray head = "<SENDER>A0001</SENDER><ACTION_CODE>6022</ACTION_CODE>";
    // Three hundred levels, so the end of the outer file is found only if nested start tags are
    // counted. The inner name in.xml must not be listed.
    const QByteArray deep = QByteArray("<FILE>").repeated(300) + "<NAME>in.xml</NAME>" + QByteArray("</FILE>").repeated(300);
    // In the last case three start tags meet two end tags, so the outer file stays open. The whole
    // scan then fails and lists nothing.
    const QList<Case> cases {
        { "nested start tags: the outermost file", "<FILE><NAME>a.xml</NAME><CONTENT></CONTENT>" + deep + "</FILE>", true,
            { "a.xml" } },
        { "a file after the nested one", "<FILE><NAME>a.xml</NAME>" + deep + "</FILE><FILE><NAME>b.xml</NAME></FILE>", true,
            { "a.xml", "b.xml" } },
        { "a nested file never closed", "<FILE><NAME>a.xml</NAME><FILE><FILE></FILE></FILE>", false, {} },
    };
    for (const Case& c : cases) {
        TComBuisin com(6022, "W1", TRunState::Current());
        com.ResponseBytes = head + c.answer;
        QString message;
        EXPECT_EQ(com.ScanAnswerFiles(message), c.ok) << c.what;
        QStringList names;
        for (qsizetype i = 0; i < com.answerFileCount(); ++i)
            names << com.AnswerFileName(i);
        EXPECT_EQ(names, c.names) << c.what;
    }

    // A lower-case line and a lower-case wrapper around a line: every upper-case line is told,
    // in order; a wrapper that is a copy of an earlier line goes with the line inside it.
    TComBuisin com(caDownLoadFKXX, "W1", TRunState::Current());
    // Four lines are expected. The lower-case remark is not told, but the upper-case line inside a
    // lower-case wrapper is. The two lower-case elements for 202403 repeat the earlier 202403 line
    // apart from letter case, so they are dropped together with what they hold.
    const QString lines = com.ParseKkfkXX(
        "<KKFK><FKXX XXFFYF=\"202401\">甲</FKXX><fkxx>备注</fkxx><fkxx><FKXX XXFFYF=\"202402\">乙</FKXX></fkxx>"
        "<FKXX XXFFYF=\"202403\"><FKXX>丙</FKXX></FKXX><fkxx xxffyf=\"202403\"><fkxx>丙</fkxx></fkxx>"
        "<fkxx xxffyf=\"202403\"><FKXX>丙</FKXX></fkxx><FKXX XXFFYF=\"202404\">丁</FKXX></KKFK>");
    const QStringList told = lines.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(told.size(), 4) << lines.toStdString();
    EXPECT_TRUE(told[0].endsWith(QStringLiteral("：甲"))) << told[0].toStdString();
    EXPECT_TRUE(told[1].endsWith(QStringLiteral("：乙"))) << told[1].toStdString();
    // The inner tags stay in the text, because the outer element is the line and its content is
    // told as it stands.
    EXPECT_TRUE(told[2].endsWith(QStringLiteral("：<FKXX>丙</FKXX>"))) << told[2].toStdString();
    EXPECT_TRUE(told[3].endsWith(QStringLiteral("：丁"))) << told[3].toStdString();
}

namespace {

// The answer's files as the rule reads its decoded text, written plainly: the outermost FILE
// elements in the order of their start tags, FILE start tags inside one counted so that it ends
// at the end tag of its own level; an element whose outer text repeats an earlier one, letter
// case aside, is taken once; a start tag never closed takes nothing.
struct RuleFiles {
    bool ok = true;
    QStringList names;
    QList<QByteArray> contents;
};

// Finds a start tag by its exact letter case. The name must be followed by a space or ">", so
// "<FILEX>" is passed over when looking for FILE, as is a name that ends the text.
qsizetype ruleStartTag(const QString& t, const QString& tag, qsizetype from)
{
    const QString open = QLatin1Char('<') + tag;
    for (qsizetype p = t.indexOf(open, from); p >= 0; p = t.indexOf(open, p + 1)) {
        const qsizetype q = p + open.size();
        if (q < t.size() && (t[q] == QLatin1Char(' ') || t[q] == QLatin1Char('>')))
            return p;
    }
    return -1;
}

// False for an element never closed; `start` -1 when there is none.
bool ruleElement(const QString& t, const QString& tag, qsizetype from, qsizetype& start, QString& inner, qsizetype& end)
{
    // In "<FILE><FILE></FILE></FILE>" the search starts at 6. The start tag at 6 raises depth to
    // 1, the end tag at 12 brings it back to 0, and the one at 19 closes the element. So inner is
    // the 13 characters "<FILE></FILE>" and end is 26.
    start = ruleStartTag(t, tag, from);
    if (start < 0)
        return true;
    const qsizetype gt = t.indexOf(QLatin1Char('>'), start + tag.size() + 1);
    if (gt < 0)
        return false;
    const QString close = QStringLiteral("</") + tag + QLatin1Char('>');
    int depth = 0;
    for (qsizetype cur = gt + 1;;) {
        const qsizetype o = ruleStartTag(t, tag, cur);
        const qsizetype e = t.indexOf(close, cur);
        if (e < 0)
            return false;
        // A start tag before the next end tag opens a level. The search goes on right behind its
        // name, not behind its ">".
        if (o >= 0 && o < e) {
            ++depth;
            cur = o + tag.size() + 1;
        } else if (depth > 0) {
            --depth;
            cur = e + close.size();
        } else {
            inner = t.mid(gt + 1, e - gt - 1);
            end = e + close.size();
            return true;
        }
    }
}

// A tag that is absent and one that is never closed both give an empty text, so a file without a
// NAME is still listed, with an empty name.
QString ruleFirstInner(const QString& t, const char* tag)
{
    qsizetype s = -1, e = 0;
    QString inner;
    return ruleElement(t, QLatin1String(tag), 0, s, inner, e) && s >= 0 ? inner : QString();
}

// Works on decoded text and compares each element with all earlier ones, which is slow but plain
// enough to check the byte scanner against.
RuleFiles ruleFiles(const QByteArray& answer)
{
    const QString t = TComBuisin::ResponseStr(answer);
    RuleFiles r;
    QStringList outers;
    for (qsizetype from = 0;;) {
        qsizetype s = -1, e = 0;
        QString inner;
        // One element left open refuses the whole answer, including files already read before it.
        if (!ruleElement(t, QStringLiteral("FILE"), from, s, inner, e))
            return RuleFiles { false, {}, {} };
        if (s < 0)
            return r;
        // Moves on before the test for repeats; otherwise a repeated element would be found again
        // without end.
        from = e;
        // The outer text includes the start tag, so two files with equal content but different
        // attributes are not repeats of each other.
        const QString outer = t.mid(s, e - s);
        if (std::any_of(outers.cbegin(), outers.cend(),
                [&](const QString& o) { return o.compare(outer, Qt::CaseInsensitive) == 0; }))
            continue;
        outers << outer;
        r.names << DecodeXMLText(ruleFirstInner(inner, "NAME"));
        // Entities are decoded before trimming, so a space written as an entity is trimmed as
        // well. Trimming happens on Unicode text and therefore also removes the wide space U+3000.
        const QString content = ruleFirstInner(inner, "CONTENT");
        r.contents << Base64Decode((content.contains(QLatin1Char('&')) ? DecodeXMLText(content) : content)
                                       .trimmed()
                                       .toLatin1());
    }
}

// Pieces of random answers: marks, names in two letter cases, Base64, entities, GBK characters
// (fullwidth letters of both cases among them) and broken GBK bytes.
QByteArray randomAnswer(QRandomGenerator& random)
{
    // Pieces are joined without regard to sense, so tags may stay open or overlap. A piece that
    // ends in a lone lead byte can pair with the first byte of the next piece, even with a "<",
    // and so hide a tag.
    static const QList<QByteArray> pieces { "<FILE>", "<FILE ", " a=\"1\">", "</FILE>", "<file>", "</file>",
        "<FILEX>", "<NAME>", "</NAME>", "<name>", "<CONTENT>", "</CONTENT>", "QUJD", "YWJj", "YQ==", " ", "\r\n",
        "&amp;", "&#65;", "a.xml", "A.XML", "<", ">", "/", "E", wexoauth::toGbk(QStringLiteral("名")),
        wexoauth::toGbk(QStringLiteral("Ａ")), wexoauth::toGbk(QStringLiteral("ａ")),
        wexoauth::toGbk(QStringLiteral("\u3000")), QByteArray("\x81"), QByteArray("\x81\x30"), QByteArray("\xff"),
        QByteArray("\x84\x31\x95\x33"), QByteArray("\x81<"), QByteArray("\xa3") };
    QByteArray a;
    // Gives 4 to 39 pieces, as the upper bound is not included.
    const int n = int(random.bounded(4, 40));
    for (int i = 0; i < n; ++i)
        a += pieces[random.bounded(int(pieces.size()))];
    // About one answer in three is doubled, so that repeated elements occur often enough to try
    // the rule for copies. The change to upper case works on bytes and may also alter the second
    // byte of a GBK character.
    if (random.bounded(3) == 0)
        a += random.bounded(2) ? a.toUpper() : a; // a copy, in another letter case or the same
    return a;
}

} // namespace

// The answer scanned as its bytes lists the files, names and contents that the rule reads in its
// decoded text, broken GBK bytes, entities, copies in another case and large texts included.
TEST_F(AnswerTest, TheAnswerScannedAsBytesGivesTheFilesOfItsDecodedText)
{
    // Each text is 80000 characters long. The first two differ only in the case of a fullwidth
    // letter, so as names they make the files repeats. The third has another letter, so both files
    // must stay.
    const QByteArray big = wexoauth::toGbk(QStringLiteral("名Ａ").repeated(40000));
    const QByteArray bigLower = wexoauth::toGbk(QStringLiteral("名ａ").repeated(40000));
    const QByteArray bigOther = wexoauth::toGbk(QStringLiteral("名Ｂ").repeated(40000));
    // In the first answer the names are K and the Kelvin sign U+212A, which are equal under
    // Unicode case folding although a comparison of ASCII letters would not see it.
    QList<QByteArray> answers {
        "<FILE><NAME>K</NAME></FILE><FILE><NAME>" + wexoauth::toGbk(QStringLiteral("\u212a")) + "</NAME></FILE>",
        "<FILE><NAME>" + big + "</NAME></FILE><FILE><NAME>" + bigLower + "</NAME></FILE>",
        "<FILE><NAME>" + big + "</NAME></FILE><FILE><NAME>" + bigOther + "</NAME></FILE>",
        "<FILE><NAME>a\x81</NAME><CONTENT> QUJD\r\n</CONTENT></FILE>",
        "<FILE><CONTENT>" + wexoauth::toGbk(QStringLiteral("\u3000QUJD\u3000")) + "</CONTENT></FILE>",
    };
    // The fixed seed gives the same answers on each run, so a failure can be repeated.
    QRandomGenerator random(35);
    for (int i = 0; i < 20000; ++i)
        answers << randomAnswer(random);
    // One object scans all the answers, so a scan must leave nothing of the answer before it, not
    // even after a failure.
    TComBuisin com(6022, "W1", TRunState::Current());
    for (const QByteArray& a : std::as_const(answers)) {
        const RuleFiles rule = ruleFiles(a);
        com.ResponseBytes = a;
        QString message;
        // Stops at the first difference and prints the answer's bytes, which are all that is
        // needed to replay the case.
        ASSERT_EQ(com.ScanAnswerFiles(message), rule.ok) << a.toStdString();
        QStringList names;
        QList<QByteArray> contents;
        // Runs for refused answers too. The rule's lists are empty then, so the scanner must
        // report no files either.
        for (qsizetype i = 0; i < com.answerFileCount(); ++i) {
            names << com.AnswerFileName(i);
            contents << com.AnswerFileContent(i);
        }
        ASSERT_EQ(names, rule.names) << a.toStdString();
        ASSERT_EQ(contents, rule.contents) << a.toStdString();
    }
}
