// The payment side against the simulated authority: the penalty feedback file, penalty
// decisions (6025), late fees (6026), the payment (6027) and the payment details of a deduction
// feedback, each stored whole or not at all.
#include "ExchangeFixture.h"

#include "DbTestSupport.h"

#include "Palvere.h"
#include "f_TaxPay.h"

#include <QFile>

#include <limits>

using wexoauth::Answer;
using wexoauth::AnswerKind;
using wexoauth::AuthorityFile;

namespace {

// Wraps a body in a prolog that declares GBK and encodes the whole text with toGbk, so the
// declared encoding matches the bytes. The body must not bring a prolog of its own. Unbalanced
// markup passes through untouched, which the "not XML" cases rely on.
QByteArray gbkXml(const QString& body)
{
    return wexoauth::toGbk(QStringLiteral("<?xml version=\"1.0\" encoding=\"GBK\"?>") + body);
}

QByteArray decisionFile(const QString& rows, const QString& wjlx = "31")
{
    // Both values go into one arg() call, which substitutes them in a single pass. Chained calls
    // would expand a "%1" that happened to stand inside the rows.
    return gbkXml(QStringLiteral("<DZSBB><CFJDS><BTXX WJLX=\"%1\"/><SWXZCFJDS>%2</SWXZCFJDS></CFJDS></DZSBB>").arg(wjlx, rows));
}

// One decision row. The amount is text rather than a number, so a test can send values no double
// can hold, such as "1e309" or 200,000 digits. SBBH is "B" plus the declaration, as in payRow.
QString decision(const QString& nbbh, const QString& wysbh, const QString& fj, const QString& agent = "A0001")
{
    // The markers follow the arg() list and not the parameter list: the agent is %3 and the amount
    // is %4, although fj stands before agent in the signature.
    return QStringLiteral("<ROW NBBH=\"%1\" WYSBH=\"%2\" SBBH=\"B%2\" SWJG_MC=\"税务所\" KJYWRBM=\"%3\" WSBH_CFJDS=\"决%1\" "
                          "WFQK=\"逾期\" FLYJ=\"法\" CFLX=\"1\" FJ=\"%4\" FSRQ_CFJDS=\"20240210\" FWM=\"F\"/>")
        .arg(nbbh, wysbh, agent, fj);
}

QByteArray lateFeeFile(const QString& rows)
{
    return gbkXml(QStringLiteral("<DZSBB><ZNJ><BTXX WJLX=\"34\"/><ZNJMX>%1</ZNJMX></ZNJ></DZSBB>").arg(rows));
}

// Fee, days and state are text so that malformed values can be sent. JZRQ is fixed at 20240315 and
// comes back as the JKQX of the stored fee row. The period of December 2023 is that of the taxed
// item, not the one stored with the fee.
QString lateFee(const QString& wysbh, const QString& zspm, const QString& znj, const QString& znts, const QString& jgzt = "0")
{
    return QStringLiteral("<ROW WYSBH=\"%1\" SBBH=\"B%1\" JZRQ=\"20240315\" ZSXM_DM=\"05\" ZSPM_DM=\"%2\" SKSSQ_S=\"20231201\" "
                          "SKSSQ_Z=\"20231231\" ZNJ=\"%3\" ZNTS=\"%4\" JGZT=\"%5\"/>")
        .arg(wysbh, zspm, znj, znts, jgzt);
}

} // namespace

// Adds to the exchange fixture the rows a payment test starts from, the authority's answer, and a
// readable picture of the payment table. Tests compare that picture before and after a call, so a
// change to a row they did not mean to touch fails as well.
class PayTest : public ExchangeTest {
protected:
    // A payable row of the current agent (or another).
    void payRow(const QString& wysbh, const QString& zspm, double amount, int jkzt, const QString& sksx = "10",
        const QString& who = "A0001", int znts = 0)
    {
        // The amount is bound once as :p5 but fills two columns, SJYNSE and BCJNJE, so a seeded
        // row starts with its full amount still to pay. JGZT, JKQX and BZ are not set and stay out
        // of what a test can expect here.
        exec("INSERT INTO JKMXXX (WYSBH, SBBH, ZSXM_DM, ZSPM_DM, SKSSQ_S, SKSSQ_Z, SDYF, KJYWRBM, SJYNSE, BCJNJE, SKSX, JKZT, "
             "ZNTS) VALUES (:p1, :p2, '05', :p3, '20231201', '20231231', '202312', :p4, :p5, :p5, :p6, :p7, :p8)",
            { wysbh, "B" + wysbh, zspm, who, amount, sksx, jkzt, znts });
    }
    void overdue(const QString& wysbh, const QString& from, const QString& to, const QString& nbbh = "Y1")
    {
        // Stores one overdue period of a declaration. The decision takes the period of its fine
        // from these rows, so a test that expects a decision to be stored must call this first.
        exec("INSERT INTO YQMXXX (NBBH, ZSXM_DM, ZSPM_DM, WYSBH, KJYWRBM, SKSSQ_S, SKSSQ_Z, YQTS) VALUES (:p1, '06', '0101', "
             ":p2, 'A0001', :p3, :p4, 10)",
            { nbbh, wysbh, from, to });
    }
    void notices(const QString& wysbh)
    {
        // Both notices start at CLZT 0. Tests sum that column afterwards: a sum of 0 means a
        // refused answer left them unprocessed, provided the rows were seeded here first.
        exec("INSERT INTO ZLXQGZTZS (NBBH, WYSBH, KJYWRBM, CLZT) VALUES ('Z1', :p1, 'A0001', 0)", { wysbh });
        exec("INSERT INTO SWXZCFGZS (NBBH, WYSBH, KJYWRBM, CLZT) VALUES ('G1', :p1, 'A0001', 0)", { wysbh });
    }
    void answerFiles(const QList<AuthorityFile>& files)
    {
        // The answer stays in place until the next setAnswer, so a test can make the same request
        // twice after one call and see how a repeated answer is handled.
        Answer a;
        a.files = files;
        server.setAnswer(a);
    }
    // Reads the first value of a query as an int, whether it is a COUNT, a SUM or a plain column.
    // NULL becomes 0, so a SUM over an empty table also reads as 0.
    int count(const QString& sql) { return scalar(sql).toInt(); }
    // The payment table in a fixed order, one "WYSBH/ZSPM_DM/SKSX/JKZT/BCJNJE/ZNTS" a row.
    QStringList jkmx()
    {
        TADOQuery q;
        // The agent is the first sort key and is also written as the seventh part of the text.
        // Rows of A0001 therefore come before those of B0002 whatever their declaration, and the
        // expected lists must follow that order.
        ExecADOQuery("SELECT WYSBH, ZSPM_DM, SKSX, JKZT, BCJNJE, ZNTS, KJYWRBM FROM JKMXXX ORDER BY KJYWRBM, WYSBH, ZSPM_DM", q,
            true);
        QStringList out;
        for (q.First(); !q.Eof(); q.Next())
            out << QStringLiteral("%1/%2/%3/%4/%5/%6/%7")
                       .arg(q.AsString("WYSBH"), q.AsString("ZSPM_DM"), q.AsString("SKSX"), q.AsString("JKZT"),
                           q.AsString("BCJNJE"), q.AsString("ZNTS"), q.AsString("KJYWRBM"));
        return out;
    }
    // Runs the penalty feedback file through its handler inside a transaction kept only on success.
    bool penaltyFile(const QString& body, QString& msg)
    {
        const QString path = work.file("xzcf.xml");
        QFile f(path);
        // EXPECT rather than ASSERT, because a fatal GoogleTest assertion can't be used in a
        // function that returns a value.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(gbkXml(body));
        // QFile buffers its writes, so the file has to be closed before the handler opens the same
        // path. Otherwise it could read a partial file.
        f.close();
        TComBuisin com(caUpLoadSBSJ, "W1", TRunState::Current());
        TDBTransaction tran;
        const bool ok = com.DealWithXZCFWJ(path, QString(), QString(), msg);
        // The handler's result decides the transaction. When a file is refused halfway, the rows
        // stored up to then are rolled back, and the tests can then check that nothing of it
        // remains.
        ok ? tran.Commit() : tran.Rollback();
        return ok;
    }
};

// ---------------------------------------------------------------------------------------------
// Payment (6027)

TEST_F(PayTest, PaymentInFullMarksThePayableRowsPaidAndDropsTheComputedLateFee)
{
    // Five rows that tell the cases apart: states 0 and 2 are payable, state 1 is not, 9900 is the
    // computed late fee, and the last row belongs to another agent. After the payment the first
    // two are in state 3, the late fee is gone and the other two are unchanged.
    payRow("W1", "0101", 100, 0);
    payRow("W1", "0102", 30.5, 2);
    payRow("W1", "0103", 0, 1);
    payRow("W1", "9900", 4.2, 0, "40");
    payRow("W1", "0101", 80, 0, "10", "B0002");
    Answer ok;
    ok.kind = AnswerKind::Code;
    // The tests see 7001 here and 7000 in the next test end in success, while 8001 ends in
    // failure.
    ok.code = 7001;
    server.setAnswer(ok);
    QString msg;
    ASSERT_TRUE(HttpCom(caUpLoadSKJN, msg, "", "", TRunState::Current())) << msg.toStdString();
    EXPECT_TRUE(msg.startsWith(QStringLiteral("“税款缴纳”操作完成。\r\n"))) << msg.toStdString();
    EXPECT_EQ(jkmx(), QStringList({ "W1/0101/10/3/100/0/A0001", "W1/0102/10/3/30.5/0/A0001", "W1/0103/10/1/0/0/A0001",
                          "W1/0101/10/0/80/0/B0002" }));
    // The request lists the agent's payable rows, the computed late fee among them.
    const wexoauth::ReceivedRequest r = server.lastRequest();
    EXPECT_EQ(r.actionCode, 6027);
    ASSERT_EQ(r.files.size(), 1);
    EXPECT_TRUE(r.files[0].name.startsWith("KK_0703_6027_A0001_")) << r.files[0].name.toStdString();
    const QString request = wexoauth::fromGbk(r.files[0].content);
    EXPECT_TRUE(request.contains("WJLX=\"35\"")) << request.toStdString();
    // Five rows were seeded. The one in state 1 and the one of B0002 are left out, which leaves
    // 0101, 0102 and 9900.
    EXPECT_EQ(request.count("<ROW "), 3);
    EXPECT_TRUE(request.contains("BCKKJE=\"30.5\""));
}

TEST_F(PayTest, ThePaymentModulesRunDeletesTheLateFeeInTheExchangesTransaction)
{
    // Unlike the plain HttpCom payment above, PayWithLateFeeCleared removes the late fee before
    // the request is built. The removal must still be undone when the payment fails, so the
    // failing answer comes first and the successful one runs on the same rows.
    payRow("W1", "0101", 100, 0);
    payRow("W1", "9900", 4.2, 0, "40");
    Answer noResult;
    noResult.kind = AnswerKind::Code;
    noResult.code = 8001;
    server.setAnswer(noResult);
    gsOperatorID = "op1";
    QString msg;
    EXPECT_FALSE(PayWithLateFeeCleared(msg, TRunState::Current()));
    // The log entry has to outlive the rollback that brings the late fee back. The two checks
    // together fail if the entry is written inside the rolled-back work, or if the deletion is
    // done outside it.
    EXPECT_EQ(count("SELECT COUNT(*) FROM RZB WHERE cznr LIKE '%6027%'"), 1) << "the failed attempt stays in the log";
    EXPECT_EQ(jkmx(), QStringList({ "W1/0101/10/0/100/0/A0001", "W1/9900/40/0/4.2/0/A0001" }))
        << "a failed payment keeps the late fee it would have dropped";
    EXPECT_FALSE(wexoauth::fromGbk(server.lastRequest().files.value(0).content).contains("9900"))
        << "the late fee is not sent for payment";

    Answer ok;
    ok.kind = AnswerKind::Code;
    ok.code = 7000;
    server.setAnswer(ok);
    ASSERT_TRUE(PayWithLateFeeCleared(msg, TRunState::Current())) << msg.toStdString();
    // The second attempt starts from the restored late fee, so its absence here shows that the
    // deletion is kept once the payment is accepted.
    EXPECT_EQ(jkmx(), QStringList({ "W1/0101/10/3/100/0/A0001" }));
}

TEST_F(PayTest, AnAuthorityErrorBlockChangesNothingAndFailsWithTheAuthoritysText)
{
    payRow("W1", "0101", 100, 0);
    payRow("W1", "9900", 4.2, 0, "40");
    overdue("W1", "20231201", "20231231");
    notices("W1");
    // Taken after the seeding and compared after each action, so a change made by one case is
    // reported with that case's code.
    const QStringList before = jkmx();
    struct Case {
        int code;
        QString wysbh;
        QString prefix;
    };
    // The decision is fetched for one declaration and so names W1. The other two actions run with
    // an empty declaration.
    const QList<Case> cases { { caDownLoadCFJDS, "W1", QStringLiteral("“获取行政处罚决定书”操作出错。\r\n") },
        { caDownLoadZNJ, "", QStringLiteral("“获取滞纳金”操作出错。\r\n") },
        { caUpLoadSKJN, "", QStringLiteral("“税款缴纳”操作出错。\r\n") } };
    for (const Case& c : cases) {
        // The code says accepted; the error block says otherwise and wins.
        Answer refused;
        refused.kind = AnswerKind::AuthorityError;
        refused.actionCode = 7001;
        refused.errorCode = "3001";
        refused.errorText = QStringLiteral("账户余额不足");
        // Well-formed data goes along with the refusal. If a handler stored it in spite of the
        // error block, the days of W1 would rise from 0 to 9, a fee of 3 would replace 4.2, or a
        // decision row would appear.
        refused.files = { { "CFJDS.xml", decisionFile(decision("N1", "W1", "500")) },
            { "ZNJ.xml", lateFeeFile(lateFee("W1", "0101", "3", "9")) } };
        server.setAnswer(refused);
        QString msg;
        EXPECT_FALSE(HttpCom(c.code, msg, c.wysbh, "", TRunState::Current())) << c.code;
        EXPECT_TRUE(msg.startsWith(c.prefix)) << c.code << ": " << msg.toStdString();
        EXPECT_TRUE(msg.contains(QStringLiteral("账户余额不足"))) << c.code;
        EXPECT_EQ(jkmx(), before) << c.code;
        EXPECT_EQ(count("SELECT COUNT(*) FROM SWXZCFJDS"), 0) << c.code;
        EXPECT_EQ(count("SELECT SUM(CLZT) FROM ZLXQGZTZS"), 0) << c.code;
    }
}

// ---------------------------------------------------------------------------------------------
// Payment details of a deduction feedback

TEST_F(PayTest, PaymentStateIsDecidedInCentsAndAnOverpaymentIsSettled)
{
    struct Case {
        double payable, paid, deduction;
        int state;
        double toPay;
    };
    // Worked in cents, 100.004 rounds to 10000 and leaves nothing to pay, while 100.01 is 10001
    // and leaves one cent. 0.3 - 0.1 - 0.2 isn't exactly zero in doubles, but 30 - 10 - 20 is. An
    // overpayment is settled and keeps its negative amount. Values that can't be expressed in
    // cents count as remaining with 0 to pay, so they don't pass as paid.
    const Case cases[] = {
        { 100, 40, 60, jkztSettled, 0 },
        { 100, 40, 50, jkztRemaining, 10 },
        { 0.3, 0.1, 0.2, jkztSettled, 0 }, // float residue of 0.3 - 0.1 - 0.2
        { 100, 40, 70, jkztSettled, -10 }, // overpaid
        { 100.004, 0, 100, jkztSettled, 0 },
        { 100.01, 0, 100, jkztRemaining, 0.01 },
        { 1e300, -1e300, 0, jkztRemaining, 0 }, // wrapped, this was settled with -0.01 to pay
        { 0, std::numeric_limits<double>::quiet_NaN(), 0, jkztRemaining, 0 },
    };
    for (const Case& c : cases) {
        // None of the cases expects -1, so an amount that PaymentStateOf leaves unwritten fails
        // the comparison below.
        double toPay = -1;
        EXPECT_EQ(PaymentStateOf(c.payable, c.paid, c.deduction, &toPay), c.state) << c.payable << " " << c.deduction;
        EXPECT_DOUBLE_EQ(toPay, c.toPay) << c.payable << " " << c.deduction;
    }
}

TEST_F(PayTest, DeductionFeedbackRowsGetTheirAmountToPayAndTheDeclarationsDeadline)
{
    // The stored feedback has a "${sbfk:...}" line before its XML, and the JKQX inside that XML is
    // the deadline expected on the payment rows below. The text is plain ASCII, so its UTF-8 bytes
    // also agree with the GBK prolog.
    exec("INSERT INTO FKB (WYSBH, KJYWRBM, FKLB, XMLWJ) VALUES ('W1', 'A0001', 0, :p1)",
        { QStringLiteral("${sbfk:jssj=2024-02-01 10:00:00;sbxx=0|1;fkxx=ok;}\r\n<?xml version=\"1.0\" encoding=\"GBK\"?>"
                         "<DZSBB><SBFK><JKQX>20240215</JKQX></SBFK></DZSBB>")
                .toUtf8() });
    const QString path = work.file("kkfk.xml");
    auto write = [&](const QString& rows) {
        // WriteOnly truncates, so each call replaces the previous content. The file is closed when
        // f goes out of scope at the end of the lambda, before SaveJKMX opens it. The spaces
        // around W1 must not keep the file from being accepted.
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(gbkXml("<DZSBB><KKFK><WYSBH> W1 </WYSBH><JKMX XXFFYF=\"202401\">" + rows + "</JKMX></KKFK></DZSBB>"));
    };
    // SJYNSE is the amount payable, SJYJSE the amount already paid and DQJKJE the deduction. They
    // are text so that the empty and malformed values below can be written.
    auto row = [](const QString& zspm, const QString& ynse, const QString& yjse, const QString& dqjk) {
        return QStringLiteral("<MX WYSBH=\"W1\" ZSXM_DM=\"05\" ZSPM_DM=\"%1\" SKSSQ_S=\"20240101\" SKSSQ_Z=\"20240131\" "
                              "SJYNSE=\"%2\" SJYJSE=\"%3\" DQJKJE=\"%4\" SKSX=\"10\" SBBH=\"B1\"/>")
            .arg(zspm, ynse, yjse, dqjk);
    };
    // The amounts repeat the cases of PaymentStateOf: 100 - 40 - 60 leaves 0, 100 - 40 - 50 leaves
    // 10 and 100 - 40 - 70 leaves -10. Empty amounts count as zero and give a settled row.
    write(row("0101", "100", "40", "60") + row("0102", "100", "40", "50") + row("0103", "100", "40", "70")
        + row("0104", "", "", ""));
    TComBuisin com(caDownLoadFKXX, "W1", TRunState::Current());
    QString msg;
    ASSERT_TRUE(com.SaveJKMX(path, QString(), QString(), msg)) << msg.toStdString();
    // The fourth part is the state: settled is stored as 1 and remaining as 2. Only the second
    // row, with 10 still to pay, is in state 2.
    EXPECT_EQ(jkmx(), QStringList({ "W1/0101/10/1/0/0/A0001", "W1/0102/10/2/10/0/A0001", "W1/0103/10/1/-10/0/A0001",
                          "W1/0104/10/1/0/0/A0001" }));
    EXPECT_EQ(scalar("SELECT JKQX FROM JKMXXX WHERE ZSPM_DM = '0102'").toString(), "20240215");

    for (const char* bad : { "abc", "1e300", "-1e300", "1e15" }) {
        // The file now holds the row 0101 alone, with a paid amount that can't be used. The row
        // 0101 stored by the sound file must keep its state 1 and its amount 0.
        write(row("0101", "100", bad, "60"));
        EXPECT_FALSE(com.SaveJKMX(path, QString(), QString(), msg)) << bad;
        EXPECT_EQ(msg, QStringLiteral("插入缴款明细信息表失败！")) << bad;
        EXPECT_EQ(scalar("SELECT JKZT || '/' || BCJNJE FROM JKMXXX WHERE ZSPM_DM = '0101'").toString(), "1/0") << bad;
    }
}

// ---------------------------------------------------------------------------------------------
// Penalty feedback file

TEST_F(PayTest, PenaltyFileKeepsOneNoticeOfEachKindPerDeclaration)
{
    // The rows leave out attributes on purpose. The overdue detail has no ZSXM_DM and no agent,
    // and its YQTS isn't a number: it is stored with "06", the agent of the BTXX head and 0 days.
    // The apostrophe in the first notice must not break the statement that stores it.
    const QString body = "<DZSBB><XZCFXX><BTXX KJYWRBM=\"A0001\" WJLX=\"30\" FFYF=\"202401\"/>"
                         "<YQMXXX><R NBBH=\"Y1\" ZSPM_DM=\"0101\" SKSSQ_S=\"20231201\" SKSSQ_Z=\"20231231\" YQTS=\"x\" WYSBH=\"W1\"/></YQMXXX>"
                         "<ZLXQGZTZS><R NBBH=\"Z1\" WYSBH=\"W1\" KJYWRBM=\"A0001\" WFQK=\"逾期'申报\"/>"
                         "<R NBBH=\"Z2\" WYSBH=\"W1\" WFQK=\"第二份\"/></ZLXQGZTZS>"
                         "<SWXZCFGZS><R NBBH=\"G1\" WYSBH=\"W1\" KJYWRBM=\"A0001\" FJ=\"1200.456\"/></SWXZCFGZS>"
                         "</XZCFXX></DZSBB>";
    // Rows an earlier version kept beside each other give way to the one the file updates.
    exec("INSERT INTO ZLXQGZTZS (NBBH, WYSBH, KJYWRBM, CLZT) VALUES ('Z0', 'W1', 'A0001', 2), ('Z9', 'W1', 'A0001', 2)");
    QString msg;
    ASSERT_TRUE(penaltyFile(body, msg)) << msg.toStdString();
    EXPECT_TRUE(msg.endsWith(QStringLiteral("处理《行政处罚文件》信息如下：\r\n处理成功！\r\n收到《责令限期改正通知书》；\r\n"
                                            "收到《税务行政处罚告知书》，罚款1200.46元。\r\n请到“税款缴纳”中查看并处理！")))
        << msg.toStdString();
    // group_concat runs over the whole table, so a leftover of Z0, Z9 or Z1 would show up as a
    // further entry.
    EXPECT_EQ(scalar("SELECT group_concat(NBBH || '/' || WFQK || '/' || CLZT) FROM ZLXQGZTZS").toString(),
        QStringLiteral("Z2/第二份/0")) << "the later notice of the declaration replaces the earlier, its number too";
    // Inserted for the first time, the fine of 1200.456 is stored as 1200.46, the amount the
    // message shows.
    EXPECT_DOUBLE_EQ(scalar("SELECT FJ FROM SWXZCFGZS").toDouble(), 1200.46);
    EXPECT_EQ(scalar("SELECT ZSXM_DM || '/' || YQTS || '/' || KJYWRBM FROM YQMXXX").toString(), "06/0/A0001");

    // Sent again: the same rows, back to unprocessed.
    exec("UPDATE ZLXQGZTZS SET CLZT = 2");
    ASSERT_TRUE(penaltyFile(body, msg)) << msg.toStdString();
    EXPECT_EQ(count("SELECT COUNT(*) FROM ZLXQGZTZS"), 1);
    EXPECT_EQ(count("SELECT SUM(CLZT) FROM ZLXQGZTZS"), 0);
    // When the file is sent again the existing row is updated, and it then holds 1200.456 as sent.
    EXPECT_DOUBLE_EQ(scalar("SELECT FJ FROM SWXZCFGZS").toDouble(), 1200.456);

    // An overdue detail sent again under a new number replaces the one of its item: the fine's
    // period stays the one sent. (A row an earlier version kept beside it gives way too.)
    exec("INSERT INTO YQMXXX (NBBH, ZSXM_DM, ZSPM_DM, WYSBH, KJYWRBM, SKSSQ_S, SKSSQ_Z, YQTS) VALUES ('Y0', '06', '0101', "
         "'W1', 'A0001', '20230101', '20230131', 1)");
    QString again = body;
    // Same declaration and item as before, but a new number and a start one month earlier.
    // QString::replace changes the string in place, so both edits end up in again.
    again.replace("NBBH=\"Y1\"", "NBBH=\"Y7\"").replace("SKSSQ_S=\"20231201\"", "SKSSQ_S=\"20231101\"");
    ASSERT_TRUE(penaltyFile(again, msg)) << msg.toStdString();
    // One row is left, with the period of the file just sent. If Y0 were still there, a decision
    // would take the start of its fine from 20230101, since the fine runs from the earliest start
    // to the latest end.
    EXPECT_EQ(scalar("SELECT group_concat(NBBH || '/' || SKSSQ_S || '/' || SKSSQ_Z) FROM YQMXXX").toString(),
        "Y7/20231101/20231231");

    // A fine that no amount column holds, or that no fine can be, refuses the file.
    for (const char* bad : { "1e300", "1e309", "-100" }) {
        QString huge = body;
        huge.replace("1200.456", bad);
        EXPECT_FALSE(penaltyFile(huge, msg)) << bad;
        EXPECT_TRUE(msg.contains(QStringLiteral("罚款金额“%1”超出了允许的范围").arg(QLatin1String(bad))))
            << bad << msg.toStdString();
    }
    // Each refused file was rolled back, so the fine of the last accepted file is still there.
    EXPECT_DOUBLE_EQ(scalar("SELECT FJ FROM SWXZCFGZS").toDouble(), 1200.456);
}

// The statements that store a penalty file and a decision find their rows by key, also among
// thousands of rows of other declarations: no table of many rows is scanned inside a per-row
// subquery or a join, nor by a statement run for each row of the file.
TEST_F(PayTest, PenaltyStatementsFindTheirRowsByKeyAmongManyDeclarations)
{
    // Counts from 1 to 2000 in SQL, so each table below gets 2000 rows with one statement. Their
    // declarations are X1 to X2000 and can't collide with W1 and W2 of the file.
    const QString others = "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) ";
    exec(others + "INSERT INTO ZLXQGZTZS (NBBH, WYSBH, KJYWRBM, CLZT) SELECT 'Z' || i, 'X' || i, 'A0001', 2 FROM n");
    exec(others + "INSERT INTO SWXZCFGZS (NBBH, WYSBH, KJYWRBM, CLZT) SELECT 'G' || i, 'X' || i, 'A0001', 2 FROM n");
    exec(others + "INSERT INTO SWXZCFJDS (NBBH, WYSBH, KJYWRBM, CLZT, FJ) SELECT 'N' || i, 'X' || i, 'A0001', 2, 1 FROM n");
    exec(others + "INSERT INTO YQMXXX (NBBH, ZSXM_DM, ZSPM_DM, WYSBH, KJYWRBM, SKSSQ_S, SKSSQ_Z, YQTS) SELECT 'Y' || i, '06', "
                  "'0101', 'X' || i, 'A0001', '20231201', '20231231', 10 FROM n");
    exec(others + "INSERT INTO JKMXXX (WYSBH, SBBH, ZSXM_DM, ZSPM_DM, SKSSQ_S, SKSSQ_Z, SDYF, KJYWRBM, SJYNSE, BCJNJE, SKSX, "
                  "JKZT, ZNTS) SELECT 'X' || i, 'BX' || i, '05', '0101', '20231201', '20231231', '202312', 'A0001', 1, 1, "
                  "'10', 3, 0 FROM n");
    // Must come after the bulk inserts, so that the planner chooses its plans for the sizes the
    // tables now have.
    DBRefreshPlannerStats();
    const QSet<QString> large = wexotest::tablesOfAtLeast(1000);
    // With an empty set of large tables there would be no scan to object to, and the plan checks
    // below would pass without proving anything.
    ASSERT_TRUE(large.contains("JKMXXX") && large.contains("YQMXXX"));

    const QString body = "<DZSBB><XZCFXX><BTXX KJYWRBM=\"A0001\" WJLX=\"30\" FFYF=\"202401\"/><YQMXXX>"
                         "<R NBBH=\"Y1\" ZSPM_DM=\"0101\" SKSSQ_S=\"20231201\" SKSSQ_Z=\"20231231\" YQTS=\"3\" WYSBH=\"W1\"/>"
                         "<R NBBH=\"Y2\" ZSPM_DM=\"0101\" SKSSQ_S=\"20231101\" SKSSQ_Z=\"20231130\" YQTS=\"4\" WYSBH=\"W2\"/>"
                         "</YQMXXX><ZLXQGZTZS><R NBBH=\"Z1\" WYSBH=\"W1\"/><R NBBH=\"Z2\" WYSBH=\"W2\"/></ZLXQGZTZS>"
                         "<SWXZCFGZS><R NBBH=\"G1\" WYSBH=\"W1\" FJ=\"100\"/><R NBBH=\"G2\" WYSBH=\"W2\" FJ=\"200\"/></SWXZCFGZS>"
                         "</XZCFXX></DZSBB>";
    // Each step runs twice because the first run stores new rows and the second meets existing
    // ones. Both sets of statements have to be recorded to have their plans checked.
    const wexotest::IssuedStatements issued = wexotest::recordStatements([&] {
        QString msg;
        EXPECT_TRUE(penaltyFile(body, msg)) << msg.toStdString();
        EXPECT_TRUE(penaltyFile(body, msg)) << msg.toStdString();   // sent again: the rows are updated
        answerFiles({ { "CFJDS.xml", decisionFile(decision("N1", "W1", "500")) } });
        EXPECT_TRUE(HttpCom(caDownLoadCFJDS, msg, "W1", "", TRunState::Current())) << msg.toStdString();
        EXPECT_TRUE(HttpCom(caDownLoadCFJDS, msg, "W1", "", TRunState::Current())) << msg.toStdString();
    });
    int checked = 0;
    for (const auto& [sql, run] : issued) {
        const QStringList faults = wexotest::planFaults(sql, run, large);
        // Adds 1 for a statement that names one of these tables. The total guards against a
        // recording that missed the work. The plan check itself applies to each recorded
        // statement, whether it is counted or not.
        checked += sql.contains("JKMXXX", Qt::CaseInsensitive) || sql.contains("YQMXXX", Qt::CaseInsensitive)
            || sql.contains("GZS", Qt::CaseInsensitive) || sql.contains("JDS", Qt::CaseInsensitive);
        EXPECT_TRUE(faults.isEmpty()) << sql.toStdString() << "\n  " << faults.join("\n  ").toStdString();
    }
    EXPECT_GT(checked, 8);
}

TEST_F(PayTest, PenaltyFileOfAnotherAgentOrWithAnotherAgentsRowIsRefusedWhole)
{
    struct Case {
        const char* what;
        QString body;
        QString message;
    };
    // In the second case the first notice is sound and only the later row names another agent. The
    // sum of 0 below therefore shows that a file is refused whole, not row by row.
    const QList<Case> cases {
        { "header of another agent",
            "<DZSBB><XZCFXX><BTXX KJYWRBM=\"B0002\"/><ZLXQGZTZS><R NBBH=\"Z1\" WYSBH=\"W1\"/></ZLXQGZTZS></XZCFXX></DZSBB>",
            QStringLiteral("行政处罚信息下发文件不属于当前企业！") },
        { "a row of another agent",
            "<DZSBB><XZCFXX><BTXX KJYWRBM=\"A0001\"/><ZLXQGZTZS><R NBBH=\"Z1\" WYSBH=\"W1\"/></ZLXQGZTZS>"
            "<SWXZCFGZS><R NBBH=\"G1\" WYSBH=\"W1\" KJYWRBM=\"B0002\"/></SWXZCFGZS></XZCFXX></DZSBB>",
            QStringLiteral("行政处罚信息下发文件不属于当前企业！") },
        { "no BTXX", "<DZSBB><XZCFXX/></DZSBB>", QStringLiteral("行政处罚信息下发文件有错！") },
        { "not XML", "<DZSBB><XZCFXX>", GetLastErrMsg(1004029) },
    };
    for (const Case& c : cases) {
        QString msg;
        EXPECT_FALSE(penaltyFile(c.body, msg)) << c.what;
        EXPECT_TRUE(msg.endsWith(c.message)) << c.what << ": " << msg.toStdString();
        EXPECT_EQ(count("SELECT (SELECT COUNT(*) FROM ZLXQGZTZS) + (SELECT COUNT(*) FROM SWXZCFGZS)"), 0) << c.what;
    }
}

// ---------------------------------------------------------------------------------------------
// Penalty decision (6025)

TEST_F(PayTest, TheDecisionBecomesTheFineRowAndAPaidFineIsNeverAskedForAgain)
{
    // Two overdue periods, November and December. The fine has to span both, from 20231101 to
    // 20231231.
    overdue("W1", "20231101", "20231130", "Y1");
    overdue("W1", "20231201", "20231231", "Y2");
    notices("W1");
    // In SQL, joining with NULL gives NULL, so this text is also empty when any one of the columns
    // was left unset.
    const QString fineRow = "SELECT WYSBH || '/' || ZSXM_DM || '/' || ZSPM_DM || '/' || SKSSQ_S || '/' || SKSSQ_Z || '/' || "
                            "SJYNSE || '/' || BCJNJE || '/' || SJYJSE || '/' || SKSX || '/' || JKZT || '/' || SBBH || '/' || BZ "
                            "FROM JKMXXX";
    answerFiles({ { "CFJDS.xml", decisionFile(decision("N1", "W1", "500")) } });
    QString msg;
    ASSERT_TRUE(HttpCom(caDownLoadCFJDS, msg, "W1", "", TRunState::Current())) << msg.toStdString();
    EXPECT_TRUE(msg.startsWith(QStringLiteral("“获取行政处罚决定书”操作完成。\r\n")));
    // The fine is stored under 06/9901 with SKSX 30. It has 500 payable, 500 to pay, 0 paid and
    // state 0, and BZ keeps the decision's number N1. That number is what a later fetch is
    // compared with.
    EXPECT_EQ(scalar(fineRow).toString(), "W1/06/9901/20231101/20231231/500/500/0/30/0/BW1/N1");
    // One row in each of the three tables, each set to 2 by the decision.
    EXPECT_EQ(count("SELECT (SELECT SUM(CLZT) FROM ZLXQGZTZS) + (SELECT SUM(CLZT) FROM SWXZCFGZS) + "
                    "(SELECT SUM(CLZT) FROM SWXZCFJDS)"),
        6);

    // Paid, then the same decision fetched again: the row stays paid.
    exec("UPDATE JKMXXX SET JKZT = 3");
    ASSERT_TRUE(HttpCom(caDownLoadCFJDS, msg, "W1", "", TRunState::Current())) << msg.toStdString();
    EXPECT_EQ(scalar("SELECT JKZT || '/' || BCJNJE FROM JKMXXX").toString(), "3/500");

    // A later decision replaces the first: its own fine is to pay, not the sum of both.
    answerFiles({ { "CFJDS.xml", decisionFile(decision("N2", "W1", "200")) } });
    ASSERT_TRUE(HttpCom(caDownLoadCFJDS, msg, "W1", "", TRunState::Current())) << msg.toStdString();
    EXPECT_EQ(count("SELECT COUNT(*) FROM JKMXXX"), 1);
    // The new number N2 marks a different decision, so the row that was paid with 500 goes back to
    // state 0 with 200 to pay.
    EXPECT_EQ(scalar("SELECT JKZT || '/' || BCJNJE || '/' || BZ FROM JKMXXX").toString(), "0/200/N2");
    EXPECT_EQ(scalar("SELECT group_concat(NBBH || '/' || FJ) FROM SWXZCFJDS").toString(), "N2/200");

    // A row stored before the decision's number was kept: the same amount is the same decision.
    exec("UPDATE JKMXXX SET JKZT = 3, BZ = NULL");
    ASSERT_TRUE(HttpCom(caDownLoadCFJDS, msg, "W1", "", TRunState::Current())) << msg.toStdString();
    EXPECT_EQ(scalar("SELECT JKZT || '/' || BCJNJE FROM JKMXXX").toString(), "3/200");
}

TEST_F(PayTest, BrokenOrForeignDecisionAnswersStoreNothing)
{
    // The overdue period is seeded so that the cases fail for their own reason and not for a
    // missing period, which is tested separately at the end.
    overdue("W1", "20231201", "20231231");
    notices("W1");
    struct Case {
        const char* what;
        QList<AuthorityFile> files;
        QString message;
    };
    // Amounts are refused when they are below zero, too large for the column or too large for a
    // double. The message quotes the amount as sent, but of the 200,000 digits only the first 40.
    // The case with two fines checks just the common end of the message.
    const QList<Case> cases {
        { "not XML", { { "CFJDS.xml", gbkXml("<DZSBB><CFJDS>") } }, GetLastErrMsg(1004029) },
        { "no head", { { "CFJDS.xml", gbkXml("<DZSBB/>") } }, GetLastErrMsg(1004029) },
        { "wrong kind", { { "CFJDS.xml", decisionFile(decision("N1", "W1", "5"), "34") } }, QStringLiteral("文件类型错误！") },
        { "another agent's decision", { { "CFJDS.xml", decisionFile(decision("N1", "W1", "5", "B0002")) } },
            QStringLiteral("行政处罚决定书不属于当前企业！") },
        { "no file", {}, GetLastErrMsg(1004028) },
        { "a fine no amount column holds", { { "CFJDS.xml", decisionFile(decision("N1", "W1", "1e300")) } },
            QStringLiteral("罚款金额“1e300”超出了允许的范围") },
        { "two such fines", { { "CFJDS.xml", decisionFile(decision("N1", "W1", "1e300") + decision("N2", "W1", "1e300")) } },
            QStringLiteral("超出了允许的范围") },
        { "a fine below the range", { { "CFJDS.xml", decisionFile(decision("N1", "W1", "-922337203685478")) } },
            QStringLiteral("超出了允许的范围") },
        { "a fine below zero", { { "CFJDS.xml", decisionFile(decision("N1", "W1", "-100")) } },
            QStringLiteral("罚款金额“-100”超出了允许的范围") },
        { "a fine no double holds", { { "CFJDS.xml", decisionFile(decision("N1", "W1", "1e309")) } },
            QStringLiteral("罚款金额“1e309”超出了允许的范围") },
        { "a fine of 200,000 digits",
            { { "CFJDS.xml", decisionFile(decision("N1", "W1", QString(200000, QLatin1Char('9')))) } },
            QStringLiteral("罚款金额“%1”超出了允许的范围").arg(QString(40, QLatin1Char('9'))) },
    };
    // The cases share one database without a cleanup in between. That works because a refused
    // answer leaves nothing behind, which the counts confirm after each case.
    for (const Case& c : cases) {
        answerFiles(c.files);
        QString msg;
        EXPECT_FALSE(HttpCom(caDownLoadCFJDS, msg, "W1", "", TRunState::Current())) << c.what;
        EXPECT_TRUE(msg.contains(c.message)) << c.what << ": " << msg.toStdString();
        EXPECT_EQ(count("SELECT COUNT(*) FROM SWXZCFJDS"), 0) << c.what;
        EXPECT_EQ(count("SELECT COUNT(*) FROM JKMXXX"), 0) << c.what;
        EXPECT_EQ(count("SELECT SUM(CLZT) FROM ZLXQGZTZS"), 0) << c.what;
    }
    // No overdue details: the period of the fine is unknown, so the decision is not kept either.
    exec("DELETE FROM YQMXXX");
    answerFiles({ { "CFJDS.xml", decisionFile(decision("N1", "W1", "5")) } });
    QString msg;
    EXPECT_FALSE(HttpCom(caDownLoadCFJDS, msg, "W1", "", TRunState::Current()));
    EXPECT_TRUE(msg.contains(QStringLiteral("查询罚金税款属期出错！"))) << msg.toStdString();
    EXPECT_TRUE(msg.contains(QStringLiteral("没有查询到逾期明细信息！")));
    // The decision itself was readable, so this shows that a failure to build the fine row also
    // takes back the stored decision.
    EXPECT_EQ(count("SELECT COUNT(*) FROM SWXZCFJDS"), 0);
}

// ---------------------------------------------------------------------------------------------
// Late fees (6026)

TEST_F(PayTest, LateFeesOfTwoDeclarationsAreKeptApart)
{
    // Tax rows are stored under the item's group ("0100"); the answer names the item itself.
    payRow("W1", "0100", 100, 0, "10", "A0001", 8);
    // Starts at 3 days, below the 5 the answer gives, while the row 0100 above starts at 8. One
    // row has to rise and the other has to stay.
    payRow("W1", "1201", 50, 2, "10", "A0001", 3);
    payRow("W2", "0100", 70, 0);
    payRow("W2", "0200", 1, 3); // paid: not asked about
    payRow("W3", "9900", 9, 0, "40"); // an earlier fee of a declaration the answer does not name
    payRow("W1", "9900", 9, 0, "40", "B0002");
    // W1 gets 12.5 + 0 + 0.1 = 12.6 and W2 gets 7.5, which makes the 20.1 of the message. The last
    // argument gives W2 the state 1, which must not reach the fee row of W1.
    answerFiles({ { "ZNJ.xml",
        lateFeeFile(lateFee("W1", "0101", "12.5", "5") + lateFee("W1", "1201", "0", "9") + lateFee("W1", "1201", "0.1", "5")
            + lateFee("W2", "0101", "7.5", "4", "1")) } });
    QString msg;
    ASSERT_TRUE(HttpCom(caDownLoadZNJ, msg, "", "", TRunState::Current())) << msg.toStdString();
    EXPECT_TRUE(msg.startsWith(QStringLiteral("“获取滞纳金”操作完成。\r\n本次共产生滞纳金20.1元\r\n"))) << msg.toStdString();
    TADOQuery q;
    // COALESCE is needed because the fee row of W3 has neither JGZT nor JKQX, and a NULL in the
    // chain would turn its whole text into NULL.
    ExecADOQuery("SELECT WYSBH || '/' || BCJNJE || '/' || SKSSQ_S || '-' || SKSSQ_Z || '/' || COALESCE(JGZT, '') || '/' || COALESCE(JKQX, '') FROM JKMXXX "
                 "WHERE ZSPM_DM = '9900' AND KJYWRBM = 'A0001' ORDER BY WYSBH",
        q, true);
    QStringList fees;
    for (q.First(); !q.Eof(); q.Next())
        fees << q.Fields(0).AsString();
    // W3 keeps its amount and its December period, because the answer doesn't name it. The fee
    // rows of W1 and W2 carry the period of January 2024 and take their deadline from JZRQ.
    EXPECT_EQ(fees.join(' ').toStdString(),
        "W1/12.6/20240101-20240131/0/20240315 W2/7.5/20240101-20240131/1/20240315 W3/9/20231201-20231231//");
    EXPECT_EQ(count("SELECT ZNTS FROM JKMXXX WHERE WYSBH = 'W1' AND ZSPM_DM = '0100'"), 8) << "days never go down";
    // The 9 days came with a fee of 0 and are not taken over. The 5 days belong to the row with
    // the fee of 0.1.
    EXPECT_EQ(count("SELECT ZNTS FROM JKMXXX WHERE WYSBH = 'W1' AND ZSPM_DM = '1201'"), 5);
    const QString request = wexoauth::fromGbk(server.lastRequest().files.value(0).content);
    EXPECT_TRUE(server.lastRequest().files.value(0).name.startsWith("KK_0701_6026_"));
    // The request asks about 0100 and 1201 of W1 and 0100 of W2. The paid row, the existing late
    // fees and the other agent's row are not in it.
    EXPECT_EQ(request.count("<ROW "), 3) << request.toStdString();

    // No fee any more for W1: its late-fee row goes, the other agent's stays.
    answerFiles({ { "ZNJ.xml", lateFeeFile(lateFee("W1", "0101", "0", "5")) } });
    ASSERT_TRUE(HttpCom(caDownLoadZNJ, msg, "", "", TRunState::Current())) << msg.toStdString();
    EXPECT_TRUE(msg.contains(QStringLiteral("当前没有产生滞纳金！")));
    // There were two such rows, one for each agent. The next check shows that the remaining one is
    // B0002's.
    EXPECT_EQ(count("SELECT COUNT(*) FROM JKMXXX WHERE ZSPM_DM = '9900' AND WYSBH = 'W1'"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM JKMXXX WHERE ZSPM_DM = '9900' AND WYSBH = 'W1' AND KJYWRBM = 'B0002'"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM JKMXXX WHERE ZSPM_DM = '9900' AND WYSBH = 'W2'"), 1);
}

TEST_F(PayTest, LateFeeAnswersThatCannotBeReadAreRolledBackWithoutSql)
{
    // Starts at 1 day, while the readable rows in the cases below offer 9. A change that escaped
    // the rollback would show in the days as well as in a new fee row.
    payRow("W1", "0100", 100, 0, "10", "A0001", 1);
    const QStringList before = jkmx();
    struct Case {
        const char* what;
        QList<AuthorityFile> files;
        QString message;
    };
    // In the first case A.xml is sound and B.xml is not, so what A.xml changed has to be undone.
    // In the last two, 600000000000000 is accepted as a single fee but 1200000000000000 is too
    // much as a sum. The sum is checked across declarations too, not just within one.
    const QList<Case> cases {
        { "not XML after a sound file",
            { { "A.xml", lateFeeFile(lateFee("W1", "0101", "3", "9")) }, { "B.xml", gbkXml("<DZSBB><ZNJ>") } },
            GetLastErrMsg(1004029) },
        { "days not a number", { { "A.xml", lateFeeFile(lateFee("W1", "0101", "3", "9 OR 1=1")) } }, QStringLiteral("9 OR 1=1") },
        { "state not a number", { { "A.xml", lateFeeFile(lateFee("W1", "0101", "3", "9", "1;")) } }, QStringLiteral("1;") },
        { "wrong kind", { { "A.xml", gbkXml("<DZSBB><ZNJ><BTXX WJLX=\"31\"/></ZNJ></DZSBB>") } }, QStringLiteral("文件类型有错！") },
        // Amounts no column holds: one alone stored 9.22e16 yuan, two summed to "no fee".
        { "a fee past the range", { { "A.xml", lateFeeFile(lateFee("W1", "0101", "1e300", "9")) } },
            QStringLiteral("滞纳金信息的滞纳金【1e300】超出范围，滞纳金信息不予处理！") },
        { "two fees past the range",
            { { "A.xml", lateFeeFile(lateFee("W1", "0101", "1e300", "9") + lateFee("W1", "1201", "1e300", "9")) } },
            QStringLiteral("超出范围") },
        { "a sum past the range",
            { { "A.xml", lateFeeFile(lateFee("W1", "0101", "600000000000000", "9") + lateFee("W1", "1201", "600000000000000", "9")) } },
            QStringLiteral("滞纳金信息的滞纳金合计超出范围，滞纳金信息不予处理！") },
        { "declarations summing past the range",
            { { "A.xml", lateFeeFile(lateFee("W1", "0101", "600000000000000", "9") + lateFee("W2", "0101", "600000000000000", "9")) } },
            QStringLiteral("滞纳金信息的滞纳金合计超出范围，滞纳金信息不予处理！") },
    };
    for (const Case& c : cases) {
        answerFiles(c.files);
        QString msg;
        EXPECT_FALSE(HttpCom(caDownLoadZNJ, msg, "", "", TRunState::Current())) << c.what;
        EXPECT_TRUE(msg.startsWith(QStringLiteral("“获取滞纳金”操作出错。\r\n"))) << c.what << ": " << msg.toStdString();
        EXPECT_TRUE(msg.contains(c.message)) << c.what << ": " << msg.toStdString();
        EXPECT_EQ(jkmx(), before) << c.what;
    }
    // A file without a head is passed over; the next one counts.
    answerFiles({ { "A.xml", gbkXml("<DZSBB><ZNJ/></DZSBB>") }, { "B.xml", lateFeeFile(lateFee("W1", "0101", "3", "9")) } });
    QString msg;
    ASSERT_TRUE(HttpCom(caDownLoadZNJ, msg, "", "", TRunState::Current())) << msg.toStdString();
    // The days rise from 1 to 9, which shows that B.xml was still read after A.xml had been passed
    // over.
    EXPECT_EQ(count("SELECT ZNTS FROM JKMXXX WHERE ZSPM_DM = '0100'"), 9);
}

TEST_F(PayTest, PayableRowsAndTheBlockingLateFeeAsThePaymentDialogReadsThem)
{
    payRow("W1", "0101", 100, 0);
    payRow("W1", "0102", 1, 3);
    payRow("W1", "9900", 2, 0, "40");
    QList<TJkmxRow> rows;
    QString msg;
    ASSERT_TRUE(ReadPayableRows("A0001", rows, msg));
    // The row in state 3 is left out. The late fee counts as payable and comes second.
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].ZSPM_DM, "0101");
    // payRow doesn't set JGZT, and the reader reports that through HasJGZT instead of passing the
    // missing state off as a value.
    EXPECT_FALSE(rows[1].HasJGZT);
    // Starts as true so that the check for false proves the function wrote its result.
    bool blocked = true;
    ASSERT_TRUE(HasBlockingLateFee("A0001", blocked, msg));
    EXPECT_FALSE(blocked);
    // JGZT 1 on the late fee is what blocks. A late fee without a state, as in the check before,
    // does not.
    exec("UPDATE JKMXXX SET JGZT = 1 WHERE SKSX = '40'");
    ASSERT_TRUE(HasBlockingLateFee("A0001", blocked, msg));
    EXPECT_TRUE(blocked);
}

TEST_F(PayTest, PenaltyFileArrivesWithTheDeclarationsFeedback)
{
    seedDeclaration("W1", { 3 });
    exec("UPDATE sbzb SET sbbz = 1, sbfk = 1, slxh = 'S1'");
    // Here the penalty file comes as the answer to the feedback request and goes through HttpCom,
    // not straight to its handler as in penaltyFile. Both notices are for W1 and take their agent
    // from the head.
    answerFiles({ { "XZCF.xml",
        gbkXml("<DZSBB><XZCFXX><BTXX KJYWRBM=\"A0001\" WJLX=\"30\" FFYF=\"202401\"/><ZLXQGZTZS><R NBBH=\"Z1\" WYSBH=\"W1\"/>"
               "<R NBBH=\"Z2\" WYSBH=\"W1\"/></ZLXQGZTZS></XZCFXX></DZSBB>") } });
    QString msg;
    ASSERT_TRUE(HttpCom(caDownLoadFKXX, msg, "W1", "", TRunState::Current())) << msg.toStdString();
    EXPECT_EQ(scalar("SELECT group_concat(NBBH) FROM ZLXQGZTZS WHERE WYSBH = 'W1'").toString(), "Z2")
        << "the declaration's later notice replaces the earlier";
}
