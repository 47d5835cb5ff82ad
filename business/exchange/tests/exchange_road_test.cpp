// The later turns of the road against the simulated authority that answers from what was posted
// to it: corrections and voids after the deduction feedback, a voided self-check beside a merged
// one, an open correction and a merged self-check beside another month's deduction feedback, a
// feedback file without a result, penalty decisions after a paid fine, and the amounts the
// deduction feedbacks bring before and after a payment. Each turn posts and fetches through the
// same calls the declaration, feedback and payment pages make.
#include "ExchangeFixture.h"
#include "RoadAuthority.h"

#include "Palvere.h"
#include "f_TaxPay.h"
#include "f_Zcxz.h"

#include <QDate>
#include <QStringList>

namespace {

// The kjywrbm A0001 of the helpers' inserts is also the front part of this number, and the tests
// that need a second declaration build its number the same way with another date.
const QString kMonth = QStringLiteral("202401");
const QString kW = QStringLiteral("A0001_20240205100000");

} // namespace

// Drives the exchange calls against a scripted authority and compares database rows as short
// joined strings. Script lines are used up in order by fetches of their action code; once they are
// spent, the authority answers from the posted report. For a plain declaration the first such
// fetch then brings the acceptance and the second the deduction feedback, which is why many tests
// fetch twice.
class RoadTest : public ExchangeTest {
protected:
    void SetUp() override
    {
        // The base set-up runs first because the simulated authority is built on the fixture's
        // server.
        ExchangeTest::SetUp();
        road = std::make_unique<wexoauth::RoadAuthority>(server);
        // These globals outlive a test, so they are set again for each one and a value changed by
        // an earlier test does not carry over.
        gsDQYF = kMonth;
        gdtLocalDBType = 0;
        giBlock = 3;
        giNeedGenHZWJ = 1;
        giSBLX = 0;
        gsCBBZ = 0;
    }
    // A script line the authority cannot read is a fatal failure, but ASSERT leaves this helper
    // only; the calling test runs on unless it checks for the failure itself.
    void script(const QString& text)
    {
        QString error;
        ASSERT_TRUE(road->addScript(text, error)) << error.toStdString();
    }
    // The declaration posted as the upload page posts it: its report of the month with its kind,
    // count and tax; the row then reads declared, waiting for its feedback.
    void upload(const QString& w, int sblx, int sbcs, const QString& month = kMonth, double tax = 945.1)
    {
        // The helper works with TComBuisin directly instead of going through HttpCom, so it must
        // itself write the request file, name it, build the request and post it, in that order.
        TComBuisin com(caUpLoadSBSJ, w, TRunState::Current());
        ASSERT_EQ(com.StartError, 0);
        // The first arg call fills %1 and %2 together, and each later one fills the lowest marker
        // left, so sblx, sbcs and tax must stay in this order. A tax of 945.1 is written as 945.1,
        // the amount the later deduction feedback is checked against.
        const QString report = QStringLiteral("<?xml version=\"1.0\" encoding=\"GBK\"?><DZSBB><SB_KJGRSDSBGB><BTXX "
                                              "KJYWRBM=\"A0001\" WYSBH=\"%1\" WJLX=\"3\"/><RECORDS><RECORD FFYF=\"%2\" "
                                              "SBLX=\"%3\" SBCS=\"%4\"><ROW ZZHM=\"P1\" SJYNSE=\"%5\"/></RECORD></RECORDS>"
                                              "</SB_KJGRSDSBGB></DZSBB>")
                                   .arg(w, month)
                                   .arg(sblx)
                                   .arg(sbcs)
                                   .arg(tax);
        // The bytes must be GBK, as the XML header says, and the file name must be the same as the
        // one put in RequestFiles.
        wexotest::writeFile(com.TempPath, "SB_" + w + ".XML", wexoauth::toGbk(report));
        com.RequestFiles = QStringList { "SB_" + w + ".XML" };
        ASSERT_TRUE(com.BuildHttpRequest());
        ASSERT_EQ(com.PostRequest(), 0);
        // Only sbbz and sbfk are set, and only on an existing row: the sbzb row must have been
        // inserted before the upload. Its sblx and sbcs are not written here, so the kind and
        // count in the posted report have to be passed to suit the row.
        exec("UPDATE sbzb SET sbbz = 1, sbfk = 1 WHERE wysbh = :p1", { w });
    }
    // HttpCom uses msg for input as well as output, so it is emptied first. What a test then finds
    // in it comes from this fetch and not from the one before.
    bool fetch(const QString& w, QString& msg)
    {
        msg.clear();
        return HttpCom(caDownLoadFKXX, msg, w, "", TRunState::Current());
    }
    std::string state(const QString& w)
    {
        // In SQL, joining a NULL makes the whole string NULL, hence the COALESCE on kkfk, which
        // stays empty until a deduction feedback arrives. So 1/3//0/1 is an accepted normal
        // declaration without one, and 1/3/1/1/2 is its correction, accepted and deducted.
        return scalar("SELECT sbbz || '/' || sbfk || '/' || COALESCE(kkfk, '') || '/' || sblx || '/' || sbcs FROM sbzb "
                      "WHERE wysbh = :p1",
            { w })
            .toString()
            .toStdString();
    }
    // SJYNSE/SJYJSE/DQJKJE/BCJNJE/JKZT of the payment line of a levy sub-item.
    std::string line(const QString& zspm)
    {
        // The query has no declaration number in it, so it is meant for tables holding one line of
        // the sub-item. With several matching lines the result would not say which one it
        // describes.
        return scalar("SELECT SJYNSE || '/' || SJYJSE || '/' || DQJKJE || '/' || BCJNJE || '/' || JKZT FROM JKMXXX "
                      "WHERE ZSPM_DM = :p1",
            { zspm })
            .toString()
            .toStdString();
    }
    // Due and deducted of the declaration's deduction feedback.
    std::string fed(const QString& w)
    {
        return scalar("SELECT ynse || '/' || sjse FROM fkb WHERE wysbh = :p1 AND fklb = 1", { w }).toString().toStdString();
    }
    std::string rows(const QString& table, const QString& where = "1 = 1")
    {
        // The fixed sort order makes two results comparable as text whatever order the rows were
        // stored in. A merged December row, for example, reads P1/202312/1200/30/0.
        TADOQuery q;
        ExecADOQuery(QStringLiteral("SELECT zzhm, ffyf, yfgz, ynse, cbbz FROM %1 WHERE %2 ORDER BY zzhm, ffyf, cbbz").arg(table, where),
            q, true);
        QStringList out;
        for (q.First(); !q.Eof(); q.Next())
            out << QStringLiteral("%1/%2/%3/%4/%5")
                       .arg(q.AsString("zzhm"), q.AsString("ffyf"), q.AsString("yfgz"), q.AsString("ynse"), q.AsString("cbbz"));
        return out.join(';').toStdString();
    }
    void wage(int id, const QString& zzhm, const QString& ffyf, double yfgz, double ynse, int cbbz, const QString& zcyf,
        const QString& w)
    {
        // Turns 202312 into 2023-12-01: the first four characters are the year, the two from
        // position 4 the month.
        const QString start = ffyf.left(4) + "-" + ffyf.mid(4, 2) + "-01";
        // Several parameters serve two columns: :p2 is both name and identity number, :p6 both
        // yfgz and ynssde, :p7 both ynse and sjynse. ffyf is the month the wage belongs to and
        // zcyf the month it is kept under; they differ for a self-check, which has 202312 and
        // 202401.
        exec("INSERT INTO zcgzxjmxb (id, kjywrbm, xm, zzlx, zzhm, sdxm, qsrq, zzrq, ffyf, yfgz, ynssde, sl, sskcs, ynse, "
             "bzssd, sjynse, cbbz, wysbh, zcyf) VALUES (:p1, 'A0001', :p2, 10, :p2, '0100', :p3, :p4, :p5, :p6, :p6, 0.1, 0, "
             ":p7, 0, :p7, :p8, :p9, :p10)",
            { id, zzhm, start, GetZzrq(ffyf).toString("yyyy-MM-dd"), ffyf, yfgz, ynse, cbbz, w, zcyf });
    }
    // A self-check of December declared in the month, not yet posted.
    void selfCheck(const QString& w)
    {
        exec("INSERT INTO sbzb (kjywrbm, wysbh, sbyf, sbbz, sbfk, slxh, sblx, sbcs) VALUES ('A0001', :p1, :p2, 0, 0, '', 2, 1)",
            { w, kMonth });
        // Here sbyf and sdyf differ on purpose: declared in 202401 for the income month 202312.
        // The message about a void that could not be undone accordingly names December.
        exec("INSERT INTO sbfb (kjywrbm, wysbh, sbyf, sdyf, sbzt) VALUES ('A0001', :p1, :p2, '202312', 1)", { w, kMonth });
    }
    // December's regular wage declared, and a self-check of it (200 more, 30 tax) declared in the
    // month and fed back as accepted: the self-check's row is merged into December's.
    void mergedSelfCheck(const QString& w, QString& msg)
    {
        // Merging adds the pay but takes over the tax: 1000 + 200 gives 1200, while ynse becomes
        // 30 and not 40. The row keeps cbbz 0, and the self-check's own row with cbbz 2 is gone,
        // so the tests expect P1/202312/1200/30/0.
        wage(1, "P1", "202312", 1000, 10, 0, "202312", "A0001_20231205000000");
        wage(2, "P1", "202312", 200, 30, 2, kMonth, w);
        // The sbzb row has to exist before the upload, whose UPDATE would otherwise mark nothing.
        selfCheck(w);
        upload(w, 2, 1);
        ASSERT_TRUE(fetch(w, msg)) << msg.toStdString();
    }
    // An accepted normal declaration of the month with four wage rows and their report rows.
    void acceptedMonth()
    {
        seedDeclaration(kW, { 4 });
        // Both months are moved to 202401 so that the seeded state row belongs to the same month
        // as the wage rows added below.
        exec("UPDATE sbfb SET sbyf = :p1, sdyf = :p1 WHERE wysbh = :p2", { kMonth, kW });
        // Pay and tax differ from row to row, from 5001/11 for P1 to 5004/14 for P4, so a row
        // restored with another row's values shows up in the comparison.
        for (int i = 1; i <= 4; ++i) {
            wage(i, QStringLiteral("P%1").arg(i), kMonth, 5000 + i, 10 + i, 0, kMonth, kW);
            exec("INSERT INTO kjsdsbgb (id, kjywrbm, wysbh, zzlx, zzhm, sdxm, ffyf, sre, ynse, sjynse, bs) VALUES "
                 "(:p1, 'A0001', :p2, 10, :p3, '0100', :p4, 100, 1, 1, 0)",
                { i, kW, QStringLiteral("P%1").arg(i), kMonth });
        }
        upload(kW, 0, 1);
        QString msg;
        // One fetch only, so kkfk is still empty when the helper returns. A correction started
        // right afterwards therefore copies a declaration without a deduction feedback.
        ASSERT_TRUE(fetch(kW, msg)) << msg.toStdString();
        ASSERT_EQ(state(kW), "1/3//0/1");
    }
    // A correction of the month started, its rows changed, posted and accepted, and its
    // deduction fed back.
    void correctedAndDeducted()
    {
        QString msg;
        // Needs an accepted month. StartXZ must come before the updates below, since the copies it
        // takes are meant to hold the values from before the correction.
        ASSERT_TRUE(StartXZ(agent, kMonth, msg)) << msg.toStdString();
        // Every wage row and report row is changed, P1 for example from 5001/11 to 6001/111 and
        // each report tax from 1 to 99, so that restored and corrected data cannot be mistaken for
        // each other.
        exec("UPDATE zcgzxjmxb SET yfgz = yfgz + 1000, ynse = ynse + 100 WHERE zcyf = :p1", { kMonth });
        exec("UPDATE kjsdsbgb SET ynse = 99");
        upload(kW, 1, 2);
        ASSERT_TRUE(fetch(kW, msg)) << msg.toStdString();
        ASSERT_EQ(state(kW), "1/3/0/1/2") << "the correction fetched by hand is accepted as posted";
        // The second fetch brings the deduction feedback, which moves kkfk from 0 to 1 and deletes
        // the copies of the wage rows. Without those copies a later void has nothing to restore
        // the month from.
        ASSERT_TRUE(fetch(kW, msg)) << msg.toStdString();
        ASSERT_TRUE(msg.contains(QStringLiteral("扣款反馈信息"))) << msg.toStdString();
        ASSERT_EQ(state(kW), "1/3/1/1/2");
        ASSERT_EQ(scalar("SELECT COUNT(*) FROM zcgzxjmxbbg").toInt(), 0) << "the deduction feedback ends the detail copies";
    }

    void februaryDeducted();

    // Built anew for each test, so script lines one test did not use up cannot answer the fetches
    // of the next.
    std::unique_ptr<wexoauth::RoadAuthority> road;
};

// Once the copies are gone, a void can still put back the declaration's own row but not the
// month's data. The user must be told so, and the corrected rows must be left alone instead of
// being deleted or half restored.
TEST_F(RoadTest, AVoidAfterTheDeductionFeedbackKeepsTheRowsAndSaysWhatWasNotRestored)
{
    struct Case {
        const char* what;
        QString voided; // the kind the authority voids
        const char* sbzb; // sbbz/sbfk/kkfk/sblx/sbcs after the void
    };
    // Voiding the correction brings back the row as it stood before it, with an empty kkfk because
    // the copy was taken ahead of any deduction feedback. Voiding the normal declaration leads to
    // sbbz 0 and sbfk 6, with kind and count likewise back at 0/1.
    const QList<Case> cases {
        { "the correction voided", "1", "1/3//0/1" },
        { "the normal declaration voided after the correction", "0", "0/6//0/1" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // SetUp runs once for the test, not once per case, so the tables are emptied here.
        // Otherwise the second case would seed the same numbers and ids on top of the first one's
        // rows.
        for (const char* t : { "sbzb", "sbzbbg", "sbcb", "sbcbbg", "sbfb", "fkb", "fkbbg", "zcgzxjmxb", "kjsdsbgb",
                 "kjsdsbgbbg", "JKMXXX" })
            exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
        acceptedMonth();
        correctedAndDeducted();
        // A failed ASSERT in a helper returns from that helper only, so the test has to stop
        // itself before it compares data that was never set up.
        if (HasFatalFailure())
            return;
        // Both snapshots are taken after the correction and before the void; the report one reads
        // 99,99,99,99.
        const std::string corrected = rows("zcgzxjmxb");
        const std::string report = scalar("SELECT group_concat(ynse) FROM kjsdsbgb").toString().toStdString();
        script("6022 void " + c.voided);
        QString msg;
        ASSERT_TRUE(fetch(kW, msg)) << msg.toStdString();
        EXPECT_TRUE(msg.contains(QStringLiteral("申报反馈结果：申报作废！"))) << msg.toStdString();
        EXPECT_TRUE(msg.contains(QStringLiteral("本地没有2024年01月修正前的明细数据副本，明细数据和扣缴报告表未能恢复")))
            << msg.toStdString();
        EXPECT_EQ(rows("zcgzxjmxb"), corrected) << "the month's rows stay as they are";
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM zcgzxjmxb").toInt(), 4);
        EXPECT_EQ(scalar("SELECT group_concat(ynse) FROM kjsdsbgb").toString().toStdString(), report);
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM kjsdsbgbbg").toInt(), 0);
        EXPECT_EQ(state(kW), c.sbzb) << "the declaration's own state goes back to the copy";
    }
}

// Here the void comes before any deduction feedback, so the copies still exist and the whole month
// goes back to its accepted rows.
TEST_F(RoadTest, AVoidWhileTheCopiesAreHeldStillRestoresTheMonth)
{
    acceptedMonth();
    ASSERT_FALSE(HasFatalFailure());
    const std::string accepted = rows("zcgzxjmxb");
    QString msg;
    ASSERT_TRUE(StartXZ(agent, kMonth, msg)) << msg.toStdString();
    exec("UPDATE zcgzxjmxb SET yfgz = yfgz + 1000");
    // A deleted row is the harder case: setting old values back by UPDATE would not return P2,
    // only putting back the copied rows does.
    exec("DELETE FROM zcgzxjmxb WHERE zzhm = 'P2'");
    upload(kW, 1, 2);
    // The void is the first answer to the posted correction, which is thus never accepted. Given
    // without a kind it takes back that correction, and the state is again 1/3//0/1.
    script("6022 void");
    ASSERT_TRUE(fetch(kW, msg)) << msg.toStdString();
    EXPECT_FALSE(msg.contains(QStringLiteral("未能恢复"))) << msg.toStdString();
    EXPECT_EQ(rows("zcgzxjmxb"), accepted);
    EXPECT_EQ(state(kW), "1/3//0/1");
}

// Two self-checks of the same month share the table of merge copies. The void of the one that was
// never merged must not use up the copies that belong to the other.
TEST_F(RoadTest, AVoidedSelfCheckThatWasNeverMergedLeavesTheEarlierMergeInPlace)
{
    const QString s1 = QStringLiteral("A0001_20240210000000"), s2 = QStringLiteral("A0001_20240220000000");
    QString msg;
    ASSERT_NO_FATAL_FAILURE(mergedSelfCheck(s1, msg));
    ASSERT_EQ(rows("zcgzxjmxb"), "P1/202312/1200/30/0") << "the first self-check merged";
    // The number of copies is part of the snapshot, so a void that left the wage row alone but
    // deleted the copies would be noticed too.
    const std::string merged = rows("zcgzxjmxb") + "|" + scalar("SELECT COUNT(*) FROM zcgzxjmxbbg").toString().toStdString();

    selfCheck(s2);
    upload(s2, 2, 1);
    // The first answer leaves s2 waiting and the second voids it, so it never passes through the
    // acceptance that does the merging.
    script("6022 processing\n6022 void");
    ASSERT_TRUE(fetch(s2, msg)) << msg.toStdString();
    ASSERT_TRUE(fetch(s2, msg)) << msg.toStdString();
    EXPECT_TRUE(msg.contains(QStringLiteral("申报反馈结果：申报作废！"))) << msg.toStdString();
    EXPECT_EQ(rows("zcgzxjmxb") + "|" + scalar("SELECT COUNT(*) FROM zcgzxjmxbbg").toString().toStdString(), merged)
        << "the first merge is kept";
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM sbzb WHERE wysbh = :p1", { s2 }).toInt(), 0) << "the voided one is gone";

    // The merged one voided in its turn: its own merge is undone.
    script("6022 void");
    // This works only because the void of s2 left the copies in place: the row returns from
    // 1200/30 to 1000/10.
    ASSERT_TRUE(fetch(s1, msg)) << msg.toStdString();
    EXPECT_EQ(rows("zcgzxjmxb"), "P1/202312/1000/10/0");
}

TEST_F(RoadTest, AVoidedSelfCheckAfterItsDeductionFeedbackKeepsTheMergeAndSaysSo)
{
    const QString s1 = QStringLiteral("A0001_20240210000000");
    QString msg;
    ASSERT_NO_FATAL_FAILURE(mergedSelfCheck(s1, msg));
    ASSERT_EQ(rows("zcgzxjmxb"), "P1/202312/1200/30/0") << "merged when accepted";
    // The acceptance was fetched by the helper, so this fetch brings the deduction feedback.
    ASSERT_TRUE(fetch(s1, msg)) << msg.toStdString();
    ASSERT_TRUE(msg.contains(QStringLiteral("扣款反馈信息"))) << msg.toStdString();
    ASSERT_EQ(scalar("SELECT COUNT(*) FROM zcgzxjmxbbg").toInt(), 0) << "the deduction feedback ends the merge copies";

    script("6022 void");
    ASSERT_TRUE(fetch(s1, msg)) << msg.toStdString();
    EXPECT_TRUE(msg.contains(QStringLiteral("申报反馈结果：申报作废！"))) << msg.toStdString();
    EXPECT_TRUE(msg.contains(QStringLiteral("本地没有2023年12月自查申报合并前的明细数据副本，明细数据未能恢复到合并前的状态，"
                                            "请核对本地数据！")))
        << msg.toStdString();
    // Taking the 200 off again by calculation is not attempted: without a copy the merged row
    // stays, and the message asks the user to check the local data.
    EXPECT_EQ(rows("zcgzxjmxb"), "P1/202312/1200/30/0") << "nothing is undone";
}

// February's declaration declared, accepted and deducted while something of January is open.
void RoadTest::februaryDeducted()
{
    const QString feb = QStringLiteral("202402"), w2 = QStringLiteral("A0001_20240305100000");
    // The accounting month is moved to February for this declaration and back at the end, because
    // the calling tests go on with January.
    gsAccountantYM = feb;
    seedDeclaration(w2, { 4 });
    exec("UPDATE sbfb SET sbyf = :p1, sdyf = :p1 WHERE wysbh = :p2", { feb, w2 });
    // Id 20 keeps clear of the ids 1 to 4 that the January helpers insert, and P5 is a person
    // January does not have.
    wage(20, "P5", feb, 6000, 20, 0, feb, w2);
    upload(w2, 0, 1, feb);
    QString msg;
    // The first fetch accepts February's declaration and the second brings its deduction feedback,
    // the step that deletes copies.
    ASSERT_TRUE(fetch(w2, msg)) << msg.toStdString();
    ASSERT_TRUE(fetch(w2, msg)) << msg.toStdString();
    ASSERT_TRUE(msg.contains(QStringLiteral("扣款反馈信息"))) << msg.toStdString();
    ASSERT_EQ(state(w2), "1/3/1/0/1");
    gsAccountantYM = kMonth;
}

// A deduction feedback deletes the copies of its own month only. Were February's to clear the
// whole table, cancelling January's open correction could no longer bring its rows back.
TEST_F(RoadTest, AnotherMonthsDeductionFeedbackLeavesAnOpenCorrectionItsCopies)
{
    acceptedMonth();
    ASSERT_FALSE(HasFatalFailure());
    QString msg;
    // January is deducted before the correction starts, so the state to return to at the end is
    // 1/3/1/0/1, with kkfk 1.
    ASSERT_TRUE(fetch(kW, msg)) << msg.toStdString();
    ASSERT_EQ(state(kW), "1/3/1/0/1");
    const std::string accepted = rows("zcgzxjmxb", "zcyf = '202401'");
    ASSERT_TRUE(StartXZ(agent, kMonth, msg)) << msg.toStdString();
    exec("UPDATE zcgzxjmxb SET yfgz = yfgz + 1000 WHERE zcyf = :p1", { kMonth });
    // As P2 is missing when the correction is cancelled, equality with the snapshot proves that
    // rows came from the copies.
    exec("DELETE FROM zcgzxjmxb WHERE zzhm = 'P2' AND zcyf = :p1", { kMonth });

    februaryDeducted();
    ASSERT_FALSE(HasFatalFailure());

    msg.clear();
    EXPECT_TRUE(CancelXZZC(agent, kMonth, kMonth, 1, 0, msg)) << msg.toStdString();
    EXPECT_FALSE(msg.contains(QStringLiteral("未能恢复"))) << msg.toStdString();
    EXPECT_EQ(rows("zcgzxjmxb", "zcyf = '202401'"), accepted) << "January is back as accepted";
    EXPECT_EQ(rows("zcgzxjmxb", "zcyf = '202402'"), "P5/202402/6000/20/0");
    EXPECT_EQ(state(kW), "1/3/1/0/1");
}

// The same rule for merge copies: the self-check is accepted but not yet deducted, so its undo
// data must survive February's feedback.
TEST_F(RoadTest, AnotherMonthsDeductionFeedbackLeavesAMergedSelfCheckItsUndo)
{
    const QString s1 = QStringLiteral("A0001_20240210000000");
    QString msg;
    ASSERT_NO_FATAL_FAILURE(mergedSelfCheck(s1, msg));
    // The filter on ffyf leaves out February's P5, which the next step adds to the same table.
    ASSERT_EQ(rows("zcgzxjmxb", "ffyf = '202312'"), "P1/202312/1200/30/0") << "merged when accepted";

    februaryDeducted();
    ASSERT_FALSE(HasFatalFailure());

    script("6022 void");
    ASSERT_TRUE(fetch(s1, msg)) << msg.toStdString();
    EXPECT_TRUE(msg.contains(QStringLiteral("申报反馈结果：申报作废！"))) << msg.toStdString();
    EXPECT_FALSE(msg.contains(QStringLiteral("未能恢复"))) << msg.toStdString();
    EXPECT_EQ(rows("zcgzxjmxb", "ffyf = '202312'"), "P1/202312/1000/10/0") << "its merge is undone";
}

TEST_F(RoadTest, APenaltyFeedbackNamesTheNoticesItStoredAndWhereToHandleThem)
{
    seedDeclaration(kW, { 4 });
    upload(kW, 0, 1);
    script("6022 penalty 500");
    QString msg;
    ASSERT_TRUE(fetch(kW, msg)) << msg.toStdString();
    // The notices are numbered by the current year, so the expected text is built from today's
    // date and not from the declaration's month.
    const QString year = QDate::currentDate().toString(QStringLiteral("yyyy"));
    EXPECT_TRUE(msg.contains(QStringLiteral("收到《责令限期改正通知书》责改〔%1〕1号，改正期限：").arg(year)))
        << msg.toStdString();
    EXPECT_TRUE(msg.contains(QStringLiteral("收到《税务行政处罚告知书》税罚告〔%1〕1号，罚款500.00元。").arg(year)))
        << msg.toStdString();
    EXPECT_TRUE(msg.contains(QStringLiteral("请到“税款缴纳”中查看并处理！"))) << msg.toStdString();
    // The two kinds of notice are kept in separate tables, hence the sum.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM ZLXQGZTZS").toInt() + scalar("SELECT COUNT(*) FROM SWXZCFGZS").toInt(), 2);
}

TEST_F(RoadTest, AFeedbackFileWithoutAResultIsAFailedDeclarationAndTheNextFetchWorks)
{
    seedDeclaration(kW, { 4 });
    upload(kW, 0, 1);
    // One script line only: the first fetch gets the file without a result, and the later ones are
    // answered from the posted report again.
    script("6022 noresult");
    QString msg;
    ASSERT_TRUE(fetch(kW, msg)) << msg.toStdString();
    // The feedback still leaves its row in fkb, but the declaration falls back to sbbz 0 with sbfk
    // 4. That state must not block the next fetch, which turns it into 1/3.
    EXPECT_EQ(state(kW), "0/4//0/1");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM fkb WHERE wysbh = :p1", { kW }).toInt(), 1);
    ASSERT_TRUE(fetch(kW, msg)) << msg.toStdString();
    EXPECT_EQ(state(kW), "1/3//0/1");
    ASSERT_TRUE(fetch(kW, msg)) << msg.toStdString();
    EXPECT_EQ(state(kW), "1/3/1/0/1") << "the deduction feedback follows the accepted declaration";
    EXPECT_EQ(line("0100"), "945.1/0/945.1/0/1") << "the declared tax is deducted: nothing is left to pay";
}

// What a declaration's deduction feedbacks say as it is corrected, penalised and paid: the tax
// collected before counts, the late fee falls on the tax line, and the feedback after the payment
// reports the tax, the fine and the late fee paid.
TEST_F(RoadTest, DeductionsAndThePaymentComeBackWithTheirAmounts)
{
    acceptedMonth();
    ASSERT_FALSE(HasFatalFailure());
    QString msg;
    ASSERT_TRUE(fetch(kW, msg)) << msg.toStdString();
    EXPECT_EQ(state(kW), "1/3/1/0/1");
    EXPECT_EQ(line("0100"), "945.1/0/945.1/0/1");
    EXPECT_EQ(fed(kW), "945.1/945.1") << "due and deducted";

    // A correction of 100 more, late and therefore penalised, whose deduction fails.
    ASSERT_TRUE(StartXZ(agent, kMonth, msg)) << msg.toStdString();
    upload(kW, 1, 2, kMonth, 1045.1);
    // One answer for each of the three fetches below, in this order.
    script("6022 declaration\n6022 penalty\n6022 deduction failed");
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(fetch(kW, msg)) << msg.toStdString();
    EXPECT_EQ(state(kW), "1/3/2/1/2");
    // The amount to pay is the difference: 1045.1 due less the 945.1 collected for the normal
    // declaration leaves 100, and JKZT 2 marks the line as still to pay.
    EXPECT_EQ(line("0100"), "1045.1/945.1/0/100/2") << "what the first deduction collected counts";
    EXPECT_EQ(fed(kW), "1045.1/945.1");

    // The penalty decision is fetched first so that the fine's line exists when the late fee is
    // worked out and can be seen to carry none. The fee of 0.5 over 10 days comes to 0.05 a day on
    // the 100 still owed.
    ASSERT_TRUE(HttpCom(caDownLoadCFJDS, msg, kW, "", TRunState::Current())) << msg.toStdString();
    ASSERT_TRUE(HttpCom(caDownLoadZNJ, msg, "", "", TRunState::Current())) << msg.toStdString();
    EXPECT_TRUE(msg.contains(QStringLiteral("本次共产生滞纳金0.5元"))) << msg.toStdString();
    EXPECT_EQ(scalar("SELECT ZNTS FROM JKMXXX WHERE ZSPM_DM = '0100'").toInt(), 10) << "the days of the tax line";
    EXPECT_EQ(scalar("SELECT ZNTS FROM JKMXXX WHERE ZSPM_DM = '9901'").toInt(), 0) << "a fine carries no late fee";
    ASSERT_TRUE(PayWithLateFeeCleared(msg, TRunState::Current())) << msg.toStdString();
    // Two lines, tax and fine, are paid with JKZT 3. The deduction feedback that follows turns the
    // 3 into 1.
    EXPECT_EQ(scalar("SELECT group_concat(JKZT) FROM JKMXXX").toString().toStdString(), "3,3");

    // The next fetch brings the deduction feedback of the payment.
    ASSERT_TRUE(fetch(kW, msg)) << msg.toStdString();
    EXPECT_TRUE(msg.contains(QStringLiteral("税款已缴纳入库"))) << msg.toStdString();
    EXPECT_EQ(state(kW), "1/3/1/1/2");
    EXPECT_EQ(line("0100"), "1045.1/1045.1/0/0/1");
    EXPECT_EQ(line("9901"), "200/200/0/0/1") << "the fine paid";
    EXPECT_EQ(line("9900"), "0.5/0.5/0/0/1") << "the late fee paid";
    EXPECT_EQ(scalar("SELECT SKSX FROM JKMXXX WHERE ZSPM_DM = '9900'").toString(), QStringLiteral("20"));
    EXPECT_EQ(fed(kW), "1045.1/1045.1");

    // Later fetches report the same, and nothing is left to pay.
    ASSERT_TRUE(fetch(kW, msg)) << msg.toStdString();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM JKMXXX WHERE JKZT IN (0, 2)").toInt(), 0);
}

TEST_F(RoadTest, ADeductionUnderWayLeavesNothingToPayAndItsResultFollows)
{
    seedDeclaration(kW, { 4 });
    upload(kW, 0, 1);
    // Two lines for three fetches: the last one is answered from the posted report and reports the
    // finished deduction, so kkfk goes from 4 to 1 and the deducted amount from 0 to 945.1.
    script("6022 declaration\n6022 deduction pending");
    QString msg;
    ASSERT_TRUE(fetch(kW, msg)) << msg.toStdString();
    ASSERT_TRUE(fetch(kW, msg)) << msg.toStdString();
    EXPECT_EQ(state(kW), "1/3/4/0/1");
    EXPECT_EQ(line("0100"), "945.1/0/945.1/0/1") << "what is under way is not to pay again";
    // The feedback itself reports nothing deducted yet, although the payment line already counts
    // the 945.1 as under way.
    EXPECT_EQ(fed(kW), "945.1/0");
    ASSERT_TRUE(fetch(kW, msg)) << msg.toStdString();
    EXPECT_EQ(state(kW), "1/3/1/0/1");
    EXPECT_EQ(fed(kW), "945.1/945.1");
}

TEST_F(RoadTest, ASecondDecisionReplacesTheFineAndAPaidFineStaysPaid)
{
    seedDeclaration(kW, { 4 });
    upload(kW, 0, 1);
    QString msg;
    // The lines carry different action codes: 6022 answers the feedback fetch and 6025 the
    // download of the decision.
    script("6022 penalty 500\n6025 decision 500");
    ASSERT_TRUE(fetch(kW, msg)) << msg.toStdString();
    ASSERT_EQ(scalar("SELECT COUNT(*) FROM SWXZCFGZS").toInt(), 1);
    ASSERT_TRUE(HttpCom(caDownLoadCFJDS, msg, kW, "", TRunState::Current())) << msg.toStdString();
    const QString fine = "SELECT JKZT || '/' || BCJNJE FROM JKMXXX WHERE ZSPM_DM = '9901'";
    EXPECT_EQ(scalar(fine).toString().toStdString(), "0/500");
    ASSERT_TRUE(HttpCom(caUpLoadSKJN, msg, "", "", TRunState::Current())) << msg.toStdString();
    // Paying changes JKZT from 0 to 3 but keeps the amount, so the record still shows that 500 was
    // paid.
    EXPECT_EQ(scalar(fine).toString().toStdString(), "3/500");

    // The same decision fetched again leaves the paid fine paid.
    ASSERT_TRUE(HttpCom(caDownLoadCFJDS, msg, kW, "", TRunState::Current())) << msg.toStdString();
    EXPECT_EQ(scalar(fine).toString().toStdString(), "3/500");

    // A second decision: its own fine is to pay, not both.
    script("6025 decision 200");
    ASSERT_TRUE(HttpCom(caDownLoadCFJDS, msg, kW, "", TRunState::Current())) << msg.toStdString();
    // JKZT goes back to 0 with 200, not 700 and not a paid line: the new decision takes the place
    // of the old one, of which no row is left.
    EXPECT_EQ(scalar(fine).toString().toStdString(), "0/200");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM SWXZCFJDS").toInt(), 1);

    // A refused payment leaves it to pay.
    script("6027 refused 缴款账户余额不足");
    EXPECT_FALSE(HttpCom(caUpLoadSKJN, msg, "", "", TRunState::Current()));
    EXPECT_TRUE(msg.contains(QStringLiteral("缴款账户余额不足"))) << msg.toStdString();
    EXPECT_EQ(scalar(fine).toString().toStdString(), "0/200");
}

// A normal declaration voided after its tax and fine were paid: the paid lines stay as the record
// of the payment, whether the payment's deduction feedback came yet or not; what is still to pay
// goes, and so do the declaration's penalty papers.
TEST_F(RoadTest, AVoidKeepsThePaidLinesAndDropsWhatIsStillToPay)
{
    struct Case {
        const char* what;
        bool fedBack; // the payment's deduction feedback fetched before the void
        const char* paid; // JKZT of the tax line and the fine after the void
    };
    // The characters at positions 0 and 2 of paid are the JKZT of tax and fine; the comma lies
    // between them.
    const QList<Case> cases { { "paid, not fed back yet", false, "3,3" }, { "paid and fed back", true, "1,1" } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* t : { "sbzb", "sbcb", "sbfb", "fkb", "JKMXXX", "ZLXQGZTZS", "SWXZCFGZS", "SWXZCFJDS", "YQMXXX" })
            exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
        seedDeclaration(kW, { 4 });
        upload(kW, 0, 1);
        script("6022 declaration\n6022 deduction failed\n6022 penalty");
        QString msg;
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(fetch(kW, msg)) << msg.toStdString();
        ASSERT_TRUE(HttpCom(caDownLoadCFJDS, msg, kW, "", TRunState::Current())) << msg.toStdString();
        ASSERT_TRUE(HttpCom(caUpLoadSKJN, msg, "", "", TRunState::Current())) << msg.toStdString();
        // This one fetch is the whole difference between the cases: it turns both paid lines from
        // 3 to 1 before the void arrives.
        if (c.fedBack)
            ASSERT_TRUE(fetch(kW, msg)) << msg.toStdString();
        // group_concat has no order of its own, so the lines are sorted in the inner query. The
        // first case gives 0100/3,9901/3.
        ASSERT_EQ(scalar("SELECT group_concat(ZSPM_DM || '/' || JKZT) FROM (SELECT * FROM JKMXXX ORDER BY ZSPM_DM)")
                      .toString()
                      .toStdString(),
            std::string("0100/") + c.paid[0] + ",9901/" + c.paid[2]);
        // A line of the declaration still to pay, and one of another declaration.
        exec("INSERT INTO JKMXXX (WYSBH, SBBH, ZSXM_DM, ZSPM_DM, SKSSQ_S, SKSSQ_Z, SDYF, KJYWRBM, SJYNSE, BCJNJE, SKSX, "
             "JKZT) VALUES (:p1, 'B1', '06', '0101', '20240101', '20240131', :p2, 'A0001', 30, 30, '10', 2), "
             "('A0001_OTHER', 'B2', '06', '0100', '20240101', '20240131', :p2, 'A0001', 40, 40, '10', 0)",
            { kW, kMonth });

        script("6022 void 0");
        ASSERT_TRUE(fetch(kW, msg)) << msg.toStdString();
        EXPECT_TRUE(msg.contains(QStringLiteral("申报反馈结果：申报作废！"))) << msg.toStdString();
        EXPECT_EQ(scalar("SELECT group_concat(ZSPM_DM || '/' || JKZT) FROM (SELECT * FROM JKMXXX WHERE WYSBH = :p1 "
                         "ORDER BY ZSPM_DM)",
                      { kW })
                      .toString()
                      .toStdString(),
            std::string("0100/") + c.paid[0] + ",9901/" + c.paid[2])
            << "the paid lines stay, the one still to pay goes";
        // Just the due amount is compared, because the rest of the line differs between the two
        // cases. The fine is used as it has a single line, whereas 0100 also exists for the other
        // declaration.
        EXPECT_EQ(line("9901").substr(0, 4), "200/") << "the fine paid keeps its amount";
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM JKMXXX WHERE WYSBH = 'A0001_OTHER'").toInt(), 1);
        EXPECT_EQ(scalar("SELECT (SELECT COUNT(*) FROM ZLXQGZTZS) + (SELECT COUNT(*) FROM SWXZCFGZS) + "
                         "(SELECT COUNT(*) FROM SWXZCFJDS) + (SELECT COUNT(*) FROM YQMXXX)")
                      .toInt(),
            0)
            << "the penalty papers of a voided normal declaration go";
    }
}

TEST_F(RoadTest, TheFirstConfigurationDownloadBringsTheRegionsParametersAndThePasswordCanBeChanged)
{
    QString msg;
    ASSERT_TRUE(HttpCom(caDownLoadGXLBXX, msg, "", "", TRunState::Current())) << msg.toStdString();
    const QString stored = QString::fromUtf8(
        scalar("SELECT XMLWJ FROM pzb WHERE LXID = '1016' AND KJYWRBM = 'A0001'").toByteArray());
    EXPECT_TRUE(stored.contains(QStringLiteral("<DDZGPJGZ>10000</DDZGPJGZ>"))) << stored.toStdString();
    ASSERT_TRUE(HttpCom(caDownLoadGXLBXX, msg, "", "", TRunState::Current())) << msg.toStdString();
    // The second download must succeed without storing a second row beside the first.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM pzb WHERE LXID = '1016' AND KJYWRBM = 'A0001'").toInt(), 1)
        << "once held, the document is current";

    // For this action msg carries the old and the new password in, joined by an equals sign, and
    // the result code out. It must therefore be filled again before each call.
    msg = "old=new1";
    ASSERT_TRUE(HttpCom(caUpdateSBMM, msg, "", "", TRunState::Current())) << msg.toStdString();
    EXPECT_EQ(msg, "0") << "the first password is set";
    msg = "wrong=new2";
    ASSERT_TRUE(HttpCom(caUpdateSBMM, msg, "", "", TRunState::Current())) << msg.toStdString();
    EXPECT_EQ(msg, "2") << "the old password must match";
    // Giving new1 as the old password also shows that the refused change before it did not replace
    // the stored one.
    msg = "new1=new2";
    ASSERT_TRUE(HttpCom(caUpdateSBMM, msg, "", "", TRunState::Current())) << msg.toStdString();
    EXPECT_EQ(msg, "0");
}
