// The feedback download (6022) against the simulated authority: declaration and deduction
// feedback files, voids, refusals and broken files, each stored whole or not at all.
#include "ExchangeFixture.h"

#include "Palvere.h"
#include "f_BusinFunc.h"
#include "f_DealFKXX.h"

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using wexoauth::Answer;
using wexoauth::AnswerKind;
using wexoauth::AuthorityFile;

namespace {

// The encoding argument goes into the prolog and also picks the bytes, so the two agree: "UTF-8"
// gives UTF-8 bytes, any other name gives GBK bytes. Passing another agent makes a file that A0001
// has to refuse.
QByteArray sbfk(const QString& body, const QString& agent = "A0001", const char* encoding = "GBK")
{
    // The three values are filled in by one arg call, so a percent sign followed by a digit inside
    // body is left as it stands. Chained calls would substitute into text already inserted.
    const QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"%1\"?><DZSBB><SBFK><BTXX FFYF=\"202401\" "
                                        "WJLX=\"21\" KJYWRBM=\"%2\"/>%3</SBFK></DZSBB>")
                             .arg(QLatin1String(encoding), agent, body);
    return QLatin1String(encoding) == QLatin1String("UTF-8") ? text.toUtf8() : wexoauth::toGbk(text);
}

// The deduction counterpart of sbfk, told apart by the KKFK element and WJLX 22 instead of 21.
// Agent and encoding are fixed here, so refusals of a foreign agent are tested with sbfk only.
QByteArray kkfk(const QString& body)
{
    return wexoauth::toGbk(QStringLiteral("<?xml version=\"1.0\" encoding=\"GBK\"?><DZSBB><KKFK><BTXX FFYF=\"202401\" "
                                          "WJLX=\"22\" KJYWRBM=\"A0001\"/>%1</KKFK></DZSBB>")
            .arg(body));
}

} // namespace

// Holds declaration W1 of agent A0001, seeded afresh for each test. Tests set the columns they
// depend on, run a fetch and then read the tables back, so they check what was stored and not only
// the returned message.
class FeedbackTest : public ExchangeTest {
protected:
    // The base fixture has to be set up first, since the seeding needs its database. The UPDATE
    // names no row and so changes whatever declarations exist at that point; W2 is added later, by
    // the one test that uses it. The two sbfb rows, 202401 and 202312, let tests show that one
    // month's result leaves the other alone.
    void SetUp() override
    {
        ExchangeTest::SetUp();
        seedDeclaration("W1", { 3 });
        exec("UPDATE sbzb SET sbbz = 1, sbfk = 1, slxh = 'S1'");
        exec("INSERT INTO sbfb (kjywrbm, wysbh, sdyf, sbzt) VALUES ('A0001', 'W1', '202401', 1)");
        exec("INSERT INTO sbfb (kjywrbm, wysbh, sdyf, sbzt) VALUES ('A0001', 'W1', '202312', 1)");
    }
    // Replaces the server's whole answer before the request, so nothing of an earlier answer is
    // left over. On success zyxx ends up in SBMD5B as MD5BM, which is how a test can tell whether
    // the exchange was recorded.
    bool fetch(const QList<AuthorityFile>& files, QString& msg, const QString& zyxx = "Z1")
    {
        Answer a;
        a.files = files;
        a.zyxx = zyxx;
        server.setAnswer(a);
        // Callers reuse one msg over several fetches; a text left from the previous one could
        // satisfy a contains check wrongly.
        msg.clear();
        return HttpCom(6022, msg, "W1", "", TRunState::Current());
    }
    // A NULL column shows as nothing between two slashes, so "1/3//QQ20240100001" means that kkfk
    // has not been set, which differs from a stored 0.
    QString state() const
    {
        TADOQuery q;
        ExecADOQuery("SELECT sbbz, sbfk, kkfk, slxh FROM sbzb WHERE wysbh = 'W1'", q, true);
        return QStringLiteral("%1/%2/%3/%4")
            .arg(q.AsString("sbbz"), q.AsString("sbfk"), q.AsString("kkfk"), q.AsString("slxh"));
    }
    // The argument is appended to the statement unchanged, so it may carry a condition too, as in
    // "zcgzxjmxb WHERE cbbz = 2".
    int rows(const QString& table) { return scalar("SELECT COUNT(*) FROM " + table).toInt(); }
};

TEST_F(FeedbackTest, DeclarationResultsSetTheStateAndKeepTheRecord)
{
    struct Case {
        const char* what;
        QString body;
        QString state; // sbbz/sbfk/kkfk/slxh after the feedback
        int sbzt;
    };
    // SFCG 1 alone is no acceptance: SBLX and SBCS must be present and agree with the declaration.
    // With sbcs 1 stored, an answer for SBCS 2 ends in 0/4 just like a plain failure. In these
    // cases slxh moves from S1 to QQ20240100001 even when the result is a failure.
    const QList<Case> cases {
        { "success", "<WYSBH>W1</WYSBH><SFCG>1</SFCG><SBLX>0</SBLX><SBCS>1</SBCS><FKXX>受理成功</FKXX>", "1/3//QQ20240100001", 2 },
        { "failure", "<WYSBH>W1</WYSBH><SFCG>0</SFCG><FKXX>数据有误</FKXX>", "0/4//QQ20240100001", 0 },
        { "success of another count", "<WYSBH>W1</WYSBH><SFCG>1</SFCG><SBLX>0</SBLX><SBCS>2</SBCS>", "0/4//QQ20240100001", 0 },
        { "processing", "<WYSBH>W1</WYSBH><SFCG>2</SFCG>", "1/5//QQ20240100001", 1 },
        { "nothing to deduct", "<WYSBH>W1</WYSBH><SFCG>3</SFCG>", "1/3/3/QQ20240100001", 2 },
        { "voided", "<WYSBH>W1</WYSBH><SFCG>6</SFCG><SBLX>0</SBLX>", "0/6//QQ20240100001", 0 },
        { "without a result", "<WYSBH>W1</WYSBH><FKXX>x</FKXX>", "0/4//QQ20240100001", 0 },
        { "success without its kind", "<WYSBH>W1</WYSBH><SFCG>1</SFCG><SBCS>1</SBCS>", "0/4//QQ20240100001", 0 },
    };
    for (const Case& c : cases) {
        // Each feedback moves the declaration on, so it is put back to the waiting state with sblx
        // 0 and sbcs 1, the values the case files are compared with. Setting kkfk to NULL matters
        // after "nothing to deduct", which leaves a 3 there.
        exec("UPDATE sbzb SET sbbz = 1, sbfk = 1, kkfk = NULL, slxh = 'S1', sblx = 0, sbcs = 1");
        exec("DELETE FROM fkb");
        QString msg;
        EXPECT_TRUE(fetch({ { "FK_21.xml", sbfk(c.body) } }, msg)) << c.what << msg.toStdString();
        EXPECT_EQ(state(), c.state) << c.what;
        // Both months' rows are covered by the maximum, so an expected 0 proves that neither row
        // still counts as accepted.
        EXPECT_EQ(scalar("SELECT MAX(sbzt) FROM sbfb").toInt(), c.sbzt) << c.what;
        EXPECT_EQ(rows("fkb"), 1) << c.what;
        EXPECT_TRUE(msg.contains(QStringLiteral("“获取申报反馈”操作完成。"))) << c.what;
    }
    EXPECT_EQ(scalar("SELECT MD5BM FROM SBMD5B WHERE wysbh = 'W1'").toString(), "Z1");
}

// Accepted with nothing to deduct is an acceptance as any other: the self-check and the summary
// rows merged once, the declaration's change copies ended.
TEST_F(FeedbackTest, NothingToDeductMergesOnceAsAnyAcceptance)
{
    giNeedGenHZWJ = 1;
    // The rows differ in bs, 0 and 1, and share the other keys. Merging adds the second to the
    // first: 1000 + 200 = 1200 for jsje and 30 + 6 = 36 for sk, leaving one row with bs 0.
    exec("INSERT INTO kjsbhzb (kjywrbm, wysbh, hzxmbm, ffyf, nsrs, jsje, sk, bs) VALUES ('A0001', 'W1', '0100', "
         "'202401', 2, 1000, 30, 0), ('A0001', 'W1', '0100', '202401', 1, 200, 6, 1)");
    // Mind the order: the lambda takes id, cbbz, yfgz, but the bound list is id, yfgz, cbbz. The
    // second value is used twice, so yfgz and ynssde are equal.
    const auto wage = [this](int id, int cbbz, double yfgz) {
        exec("INSERT INTO zcgzxjmxb (id, kjywrbm, xm, zzlx, zzhm, sdxm, qsrq, zzrq, ffyf, yfgz, ynssde, sl, sskcs, ynse, "
             "bzssd, sjynse, cbbz, wysbh, zcyf) VALUES (:p1, 'A0001', 'P1', 10, 'P1', '0100', '2023-12-01', '2023-12-31', "
             "'202312', :p2, :p2, 0.1, 0, 1, 0, 1, :p3, 'W1', '202401')",
            { id, yfgz, cbbz });
    };
    wage(1, 0, 1000);
    wage(2, 2, 200);
    const QByteArray file = sbfk("<WYSBH>W1</WYSBH><SFCG>3</SFCG>");
    QString msg;
    ASSERT_TRUE(fetch({ { "FK_21.xml", file } }, msg)) << msg.toStdString();
    // group_concat checks the number of rows along with the values, because a row left unmerged
    // would add a comma and a second group.
    EXPECT_EQ(scalar("SELECT group_concat(bs || '/' || jsje || '/' || sk) FROM kjsbhzb").toString().toStdString(),
        "0/1200/36");
    EXPECT_EQ(scalar("SELECT group_concat(yfgz || '/' || cbbz) FROM zcgzxjmxb").toString().toStdString(), "1200/0");
    EXPECT_EQ(rows("zcgzxjmxbbg"), 0) << "nothing to deduct ends the merge's copies";

    // Fetched again: what was entered since is not merged by it.
    wage(3, 2, 50);
    ASSERT_TRUE(fetch({ { "FK_21.xml", file } }, msg)) << msg.toStdString();
    EXPECT_EQ(rows("zcgzxjmxb WHERE cbbz = 2"), 1);
    EXPECT_EQ(state(), "1/3/3/QQ20240100001");
}

TEST_F(FeedbackTest, RecordsStackNewestFirstAndKeepSeparatorsOfTheMessage)
{
    QString msg;
    ASSERT_TRUE(fetch({ { "FK_a.xml", sbfk("<WYSBH>W1</WYSBH><SFCG>2</SFCG><FKXX>处理中</FKXX>") } }, msg))
        << msg.toStdString();
    ASSERT_TRUE(fetch({ { "FK_b.xml",
                          sbfk("<WYSBH>W1</WYSBH><SFCG>1</SFCG><SBLX>0</SBLX><SBCS>1</SBCS><FKXX>成功;见{附件}</FKXX>") } },
        msg))
        << msg.toStdString();
    // The stored record is read as UTF-8 although the feedback files arrived in GBK, so this also
    // covers the conversion on the way into the table.
    const QString text = QString::fromUtf8(scalar("SELECT xmlwj FROM fkb WHERE fklb = 0").toByteArray());
    EXPECT_EQ(scalar("SELECT xmlmc FROM fkb").toString(), "FK_b.xml");
    TDealFKXX r;
    r.SetContent(text);
    r.SetFKLX("0");
    ASSERT_TRUE(r.GetNext());
    // In the stored message the half-width semicolon and closing brace have become full-width
    // characters, while the opening brace is kept. Left as they were, they would end a field or
    // the record early and the older record below could not be found.
    EXPECT_EQ(r.FKXX(), QStringLiteral("成功；见{附件｝")) << "the separators cannot cut the record";
    EXPECT_EQ(r.SBLX(), "0");
    EXPECT_EQ(r.SBCS(), "1");
    EXPECT_TRUE(r.FKXML().contains("<SFCG>1</SFCG>"));
    ASSERT_TRUE(r.GetNext());
    EXPECT_EQ(r.FKXX(), QStringLiteral("处理中"));
    EXPECT_FALSE(r.GetNext());
    EXPECT_TRUE(r.CreateStr().contains(QStringLiteral(" 申报类型：正常申报")));
}

TEST_F(FeedbackTest, DeductionFeedbackStoresAmountsByMonthAndPaymentLines)
{
    // Month 202312 has a YKKHJ of 50 but no YKJE, while 202401 has 120.5 for both. The feedback
    // row must therefore show 120.5 and not the sum 170.5, and only 202401 may receive an sjse.
    const QString body = "<WYSBH>W1</WYSBH><SFCG>1</SFCG><SBCS>1</SBCS>"
                         "<FKXX XXFFYF=\"202401\">已扣款</FKXX>"
                         "<YKKHJ XXFFYF=\"202312\">50</YKKHJ><YKKHJ XXFFYF=\"202401\">120.5</YKKHJ>"
                         "<YKJE XXFFYF=\"202401\">120.5</YKJE>"
                         "<JKMX XXFFYF=\"202401\"><MX WYSBH=\"W1\" ZSXM_DM=\"05\" ZSPM_DM=\"0101\" SKSSQ_S=\"20240101\" "
                         "SKSSQ_Z=\"20240131\" SJYNSE=\"120.5\" SJYJSE=\"120.5\" DQJKJE=\"120.5\" SKSX=\"1\" SBBH=\"B1\"/></JKMX>";
    QString msg;
    ASSERT_TRUE(fetch({ { "FK_22.xml", kkfk(body) } }, msg)) << msg.toStdString();
    EXPECT_EQ(scalar("SELECT kkfk FROM sbzb").toInt(), 1);
    EXPECT_DOUBLE_EQ(scalar("SELECT ynse FROM fkb WHERE fklb = 1").toDouble(), 120.5);
    EXPECT_DOUBLE_EQ(scalar("SELECT sjse FROM sbfb WHERE sdyf = '202401'").toDouble(), 120.5);
    EXPECT_DOUBLE_EQ(scalar("SELECT sjse FROM sbfb WHERE sdyf = '202312'").toDouble(), 0)
        << "a month without a deducted amount is left alone";
    EXPECT_EQ(rows("JKMXXX"), 1);
    ASSERT_TRUE(fetch({ { "FK_22.xml", kkfk(body) } }, msg)) << msg.toStdString();
    EXPECT_EQ(rows("JKMXXX"), 1) << "the same payment line is updated, not doubled";
}

TEST_F(FeedbackTest, DeductionResultsSetTheStateAndTheRowKeepsIt)
{
    // The declaration is put in the accepted state, so the expected "1/3" prefix also shows that a
    // deduction result leaves sbbz and sbfk as they were.
    exec("UPDATE sbzb SET sbfk = 3");
    struct Case {
        int sfcg;
        int kkfk;
        const char* result;   // the line that tells the operator the result, said once
    };
    // SFCG is translated, not copied: 0 becomes kkfk 2, 1 stays 1 and 2 becomes 4. The unknown 9
    // is still stored and the fetch succeeds, with kkfk 0; no result text is expected for it.
    for (const Case& c : QList<Case> { { 0, 2, "扣款未成功" }, { 1, 1, "扣款成功" }, { 2, 4, "扣款已发起" }, { 9, 0, nullptr } }) {
        exec("DELETE FROM fkb");
        QString msg;
        ASSERT_TRUE(fetch({ { "FK_22.xml", kkfk(QStringLiteral("<WYSBH>W1</WYSBH><SFCG>%1</SFCG>").arg(c.sfcg)) } }, msg))
            << c.sfcg << msg.toStdString();
        if (c.result) {
            EXPECT_TRUE(msg.contains(QStringLiteral("扣款反馈结果：%1！\r\n").arg(QString::fromUtf8(c.result))))
                << c.sfcg << msg.toStdString();
            // The contains check above would also pass if the result were said twice, so the count
            // is what holds it to one mention.
            EXPECT_EQ(msg.count(QString::fromUtf8(c.result)), 1) << c.sfcg << msg.toStdString();
        }
        EXPECT_EQ(state().section('/', 0, 2), QStringLiteral("1/3/%1").arg(c.kkfk)) << c.sfcg;
        EXPECT_EQ(scalar("SELECT fkclbz FROM fkb WHERE fklb = 1").toInt(), c.kkfk) << c.sfcg;
        EXPECT_EQ(scalar("SELECT fkfs FROM sbzb").toInt(), 0) << c.sfcg;
    }
}

// An amount the authority cannot have meant (past what the columns hold, no finite number) is
// taken as 0 for the feedback row and leaves its month's amounts alone, and the fetch says so;
// the other months and any amount in range are stored as given.
TEST_F(FeedbackTest, DeductionAmountsOutsideTheColumnsRangeAreNotStored)
{
    struct Case {
        const char* text;
        bool taken;
    };
    // The limit is tested from both sides: 922337203685477 is stored and 922337203685478 is
    // refused. A decimal comma is refused as a whole rather than read as 12, and a negative amount
    // within the range is valid.
    const QList<Case> cases { { "922337203685478", false }, { "1e15", false }, { "1e300", false }, { "inf", false },
        { "1e309", false }, { "NaN", false }, { "-1e15", false }, { "12,5", false }, { "-12.5", true },
        { "922337203685477", true }, { "120.5", true } };
    const QString refused = QStringLiteral("扣款反馈中2024年01月的税款金额无法识别或超出范围，该金额未保存！");
    for (const Case& c : cases) {
        exec("DELETE FROM fkb");
        // The 7 tells an untouched amount from one overwritten with 0. For "1e15" the feedback row
        // gets 0, month 202401 keeps 7 and 202312 becomes 40; for "-12.5" both the feedback row
        // and 202401 get -12.5.
        exec("UPDATE sbfb SET ynse = 7, sjse = 7");
        const QString body = QStringLiteral("<WYSBH>W1</WYSBH><SFCG>0</SFCG><YKKHJ XXFFYF=\"202312\">50</YKKHJ>"
                                            "<YKJE XXFFYF=\"202312\">40</YKJE><YKKHJ XXFFYF=\"202401\">%1</YKKHJ>"
                                            "<YKJE XXFFYF=\"202401\">%1</YKJE>")
                                 .arg(QLatin1String(c.text));
        QString msg;
        ASSERT_TRUE(fetch({ { "FK_22.xml", kkfk(body) } }, msg)) << c.text << msg.toStdString();
        const double stored = c.taken ? QString::fromLatin1(c.text).toDouble() : 0.0;
        for (const char* column : { "ynse", "sjse" }) {
            const QVariant row = scalar(QStringLiteral("SELECT %1 FROM fkb WHERE fklb = 1").arg(QLatin1String(column)));
            // A NULL would convert to 0 as well and pass for a refused amount, so the value has to
            // be present before it is compared.
            ASSERT_FALSE(row.isNull()) << c.text;
            EXPECT_DOUBLE_EQ(row.toDouble(), stored) << c.text << " " << column;
            EXPECT_DOUBLE_EQ(
                scalar(QStringLiteral("SELECT %1 FROM sbfb WHERE sdyf = '202401'").arg(QLatin1String(column))).toDouble(),
                c.taken ? stored : 7.0)
                << c.text << " " << column;
        }
        EXPECT_DOUBLE_EQ(scalar("SELECT sjse FROM sbfb WHERE sdyf = '202312'").toDouble(), 40) << c.text;
        EXPECT_EQ(msg.contains(refused), !c.taken) << c.text << msg.toStdString();
    }
}

TEST_F(FeedbackTest, MalformedForeignAndPartlyFailingFeedbackChangesNothing)
{
    const QString before = state();
    struct Case {
        const char* what;
        QList<AuthorityFile> files;
        QString message;
    };
    // On its own this file would be accepted. Placed ahead of a bad file, it shows that the whole
    // answer is undone when a later file fails.
    const QByteArray good = sbfk("<WYSBH>W1</WYSBH><SFCG>1</SFCG><SBLX>0</SBLX><SBCS>1</SBCS>");
    const QList<Case> cases {
        { "another agent", { { "a.xml", sbfk("<WYSBH>W1</WYSBH><SFCG>1</SFCG><SBLX>0</SBLX><SBCS>1</SBCS>", "B0002") } },
            QStringLiteral("不属于当前扣缴义务人") },
        { "another declaration", { { "a.xml", sbfk("<WYSBH>W9</WYSBH><SFCG>0</SFCG>") } }, GetLastErrMsg(1004064) },
        { "not well-formed", { { "a.xml", "<?xml version=\"1.0\"?><DZSBB><SBFK>" } }, GetLastErrMsg(1004029) },
        { "unknown kind", { { "a.xml", good }, { "b.xml", wexoauth::toGbk("<DZSBB><X><BTXX WJLX=\"99\"/></X></DZSBB>") } },
            GetLastErrMsg(1004030) },
        { "foreigners' change file", { { "a.xml", good }, { "w.xml", "<DZSBB><WJRYXX><BTXX WJLX=\"23\"/></WJRYXX></DZSBB>" } },
            QStringLiteral("该文件不属于当前扣缴义务人") },
    };
    // Nothing is reset between the cases, because a refused answer must leave the tables as it
    // found them; a change that slipped through would show in the cases after it too.
    for (const Case& c : cases) {
        QString msg;
        EXPECT_FALSE(fetch(c.files, msg)) << c.what;
        EXPECT_TRUE(msg.contains(c.message)) << c.what << ": " << msg.toStdString();
        EXPECT_EQ(state(), before) << c.what;
        EXPECT_EQ(rows("fkb"), 0) << c.what;
        EXPECT_EQ(rows("SBMD5B"), 0) << c.what;
    }
}

TEST_F(FeedbackTest, AuthorityErrorsAndEmptyAnswersAreFailuresOrNotices)
{
    Answer refused;
    refused.kind = AnswerKind::AuthorityError;
    refused.errorText = QStringLiteral("申报表不存在");
    server.setAnswer(refused);
    QString msg;
    // HttpCom is called directly here, since fetch would replace the prepared refusal with an
    // ordinary answer.
    EXPECT_FALSE(HttpCom(6022, msg, "W1", "", TRunState::Current()));
    EXPECT_TRUE(msg.contains(QStringLiteral("申报表不存在")));
    EXPECT_FALSE(msg.contains(QStringLiteral("操作完成")));

    EXPECT_FALSE(fetch({}, msg));
    EXPECT_TRUE(msg.contains(GetLastErrMsg(1004028)));
    // The same empty answer turns from failure 1004028 into a success with a notice once USETYDL
    // is 1. The blanks around the value check that it is trimmed when read.
    ASSERT_TRUE(WriteIniValueStr_Encrypt(work.file("SysConfig.dat"), "SysConfig", "USETYDL", " 1 "));
    EXPECT_TRUE(fetch({}, msg)) << msg.toStdString();
    EXPECT_TRUE(msg.contains(QStringLiteral("当前没有新的反馈信息需要下载。")));
    // The fetch succeeded and the answer carried Z1, yet without a file to process no marker is
    // stored.
    EXPECT_EQ(rows("SBMD5B"), 0);
    EXPECT_TRUE(server.lastRequest().files.value(0).content.contains("MD5BM=\"\""));

    EXPECT_FALSE(HttpCom(6022, msg, "W404", "", TRunState::Current()));
    EXPECT_TRUE(msg.contains(GetLastErrMsg(1004062)));
}

TEST_F(FeedbackTest, UploadAnswerFilesReachTheRealHandlersAndUtf8FilesReadAsUtf8)
{
    seedDeclaration("W2", { 3 });
    Answer a;
    // Prolog and bytes are both UTF-8 here. Decoding them as GBK would garble the message, and the
    // search for it in xmlwj at the end would fail.
    a.files << AuthorityFile { QStringLiteral("反馈_W2.xml"),
        sbfk("<WYSBH>W2</WYSBH><SFCG>2</SFCG><FKXX>正在处理</FKXX>", "A0001", "UTF-8") };
    server.setAnswer(a);
    // The exchange is taken step by step instead of through HttpCom. The order counts: the
    // constructor provides TempPath, the file is written there and listed in RequestFiles, and
    // only then is the request built and posted. DealWithSBFKXX works on the answer to that post.
    TComBuisin com(6012, "W2", TRunState::Current());
    ASSERT_EQ(com.StartError, 0);
    wexotest::writeFile(com.TempPath, "SB_W2.XML", "<?xml version=\"1.0\" encoding=\"GBK\"?><DZSBB/>");
    com.RequestFiles = QStringList { "SB_W2.XML" };
    ASSERT_TRUE(com.BuildHttpRequest());
    ASSERT_EQ(com.PostRequest(), 0);
    QString msg;
    ASSERT_TRUE(com.DealWithSBFKXX(msg)) << msg.toStdString();
    EXPECT_EQ(scalar("SELECT sbfk FROM sbzb WHERE wysbh = 'W2'").toInt(), 5);
    EXPECT_TRUE(QString::fromUtf8(scalar("SELECT xmlwj FROM fkb WHERE wysbh = 'W2'").toByteArray())
                    .contains(QStringLiteral("正在处理")));
}

TEST_F(FeedbackTest, VoidedCorrectionIsRecordedAndTheOperatorTold)
{
    // The type and count match the SBLX 1 and SBCS 2 of the feedback, so the voiding applies to
    // this declaration. The fetch still returns true: the state becomes 0/6, and the message says
    // that the local data could not be restored.
    exec("UPDATE sbzb SET sbbz = 1, sbfk = 3, sblx = 1, sbcs = 2");
    QString msg;
    EXPECT_TRUE(fetch({ { "FK.xml", sbfk("<WYSBH>W1</WYSBH><SFCG>6</SFCG><SBLX>1</SBLX><SBCS>2</SBCS>") } }, msg))
        << msg.toStdString();
    EXPECT_EQ(state().left(3), "0/6");
    EXPECT_TRUE(msg.contains(QStringLiteral("本地数据未能恢复")));
}

// A process killed right after the feedback's commit: the exchange's log line and its number went
// with it, so the record of what the authority answered is never lost while its effect stands.
// An exchange that runs to its end writes its line once.
TEST_F(FeedbackTest, AKillRightAfterTheCommitKeepsTheLogLineWithTheFeedback)
{
    gsOperatorID = QStringLiteral("001");
    const QList<AuthorityFile> accepted { { "FK_21.xml", sbfk("<WYSBH>W1</WYSBH><SFCG>1</SFCG><SBLX>0</SBLX><SBCS>1</SBCS>") } };
    Answer a;
    a.files = accepted;
    a.zyxx = "Z1";
    server.setAnswer(a); // the server runs in this process
    // The child gets a copy of this process's memory, so the operator and the answer are set
    // before the fork. Afterwards only the database shows what the child did.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The hook is set in the child's copy alone, so the later fetch in the parent runs to its
        // end. SIGKILL cannot be caught, which means no handler or destructor gets to write the
        // log line late.
        ComOnStoredForTest([] { raise(SIGKILL); });
        QString msg;
        HttpCom(6022, msg, "W1", "", TRunState::Current());
        // Reached only if the hook did not fire. The child then ends normally, WIFSIGNALED is
        // false and the test fails; _exit also keeps the child from running the rest of the test
        // program.
        _exit(3);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child must die right after the commit";
    EXPECT_EQ(state().left(3), "1/3");
    EXPECT_EQ(rows("fkb"), 1);
    ASSERT_EQ(rows("RZB"), 1);
    // Only the beginning is compared, because the full message was in the child's memory and is
    // gone.
    EXPECT_TRUE(scalar("SELECT cznr FROM RZB").toString().startsWith(
        QStringLiteral("局端交互信息：请求ID【6022】，处理结果【“获取申报反馈”操作完成。")))
        << scalar("SELECT cznr FROM RZB").toString().toStdString();
    // The counter must have been committed with the line. If it lagged behind, the next log line
    // would be given a number already in use.
    EXPECT_EQ(scalar("SELECT MaxID FROM SYS WHERE TableName = 'RZB'").toInt(), scalar("SELECT rzid FROM RZB").toInt());

    QString msg;
    // The same feedback is fetched once more without the hook. Exactly one line is added, and as
    // msg is available this time its whole text can be compared.
    EXPECT_TRUE(fetch(accepted, msg)) << msg.toStdString();
    EXPECT_EQ(rows("RZB"), 2);
    EXPECT_EQ(scalar("SELECT cznr FROM RZB ORDER BY rzid DESC LIMIT 1").toString(),
        QStringLiteral("局端交互信息：请求ID【6022】，处理结果【%1】").arg(ComLogText(msg)));
}
