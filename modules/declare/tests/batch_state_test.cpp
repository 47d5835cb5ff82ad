// Feedback stores and batch states: declaration and deduction feedback of a media package,
// multi-month feedback, status texts and the questions the page asks.
#include "DeclareFixture.h"

#include "declare/UnitSelfDef.h"

#include <pugixml.hpp>

#include <list>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using namespace declaretest;

namespace {

// Feeds the feedback stores with small files built in the test. The file counter goes on through a
// test, so its second Store writes FK_2.xml, and the parsed documents live as long as the fixture.
class BatchState : public DeclareTest {
protected:
    // Stores a declaration (SBFK) or deduction (KKFK) feedback file with the given children.
    bool Store(const char* kind, const QString& body, QStringList& messages, const QString& agent = kAgent,
               const QString& ffyf = kMonth)
    {
        // All four values go in by one arg call, so a percent sign inside the body is not taken
        // for a placeholder; %1 fills both the opening and the closing tag.
        const QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><DZSBB><%1><BTXX KJYWRBM=\"%2\" "
                                            "FFYF=\"%3\" WJLX=\"21\"/>%4</%1></DZSBB>")
                                 .arg(QLatin1String(kind), agent, ffyf, body);
        const QString file = wexotest::writeFile(dir.path(), QStringLiteral("fk/FK_%1.xml").arg(++files), text.toUtf8());
        // A pugixml node only points into its document, so the document is kept here; a list does
        // not move its earlier elements when it grows.
        docs.emplace_back();
        pugi::xml_document& doc = docs.back();
        EXPECT_TRUE(doc.load_string(text.toUtf8().constData()));
        const pugi::xml_node e = doc.document_element().child(kind);
        QString month;
        // The kind chooses the store as well as the element. The month that the store hands back
        // is not looked at.
        return QLatin1String(kind) == QLatin1String("SBFK") ? SaveSBFKFeedback(TRunState::Current(), e, file, messages, month)
                                                             : SaveDeductFeedback(TRunState::Current(), e, file, messages, month);
    }
    // Carries whatever result code is given, not just acceptance. The code is repeated in the
    // feedback text ("反馈0", "反馈1"), by which a test can tell the stored files apart.
    static QString Accepted(const QString& wysbh = QStringLiteral("W1"), int sfcg = 1)
    {
        return QStringLiteral("<WYSBH>%1</WYSBH><SFCG>%2</SFCG><SBLX>0</SBLX><SBCS>1</SBCS><FKXX>反馈%2</FKXX>")
            .arg(wysbh)
            .arg(sfcg);
    }
    int files = 0;
    std::list<pugi::xml_document> docs;
};

// Runs each result code against a freshly sent batch, and checks the batch, its month row and the
// feedback row together.
TEST_F(BatchState, DeclarationFeedbackMovesTheBatchByItsResult)
{
    struct Case {
        int sfcg;
        QString state;  // sbbz/sbfk/kkfk
        int sbzt;
    };
    // The batch starts at 1/1/0. Code 1 moves it to 1/3/0 with sbzt 2, code 3 does the same but
    // sets kkfk 3, and code 2 keeps it sent with sbfk 5. Codes 0 and 9 put sbbz back to 0, so the
    // batch is open again, with sbfk 4 and 0.
    const QList<Case> cases{{0, "0/4/0", 0}, {1, "1/3/0", 2}, {2, "1/5/0", 0}, {3, "1/3/3", 2}, {9, "0/0/0", 0}};
    for (const Case& c : cases) {
        // The cases share one database. A success left in fkb by the case before would make the
        // next import count as already stored.
        Exec(QStringLiteral("DELETE FROM sbzb"));
        Exec(QStringLiteral("DELETE FROM sbfb"));
        Exec(QStringLiteral("DELETE FROM fkb"));
        Exec(QStringLiteral("DELETE FROM sbcb"));
        Declaration(QStringLiteral("W1"), 1, 1);
        QStringList messages;
        EXPECT_TRUE(Store("SBFK", Accepted(QStringLiteral("W1"), c.sfcg), messages))
            << c.sfcg << messages.join('|').toStdString();
        EXPECT_EQ(State(QStringLiteral("W1")), c.state) << c.sfcg;
        EXPECT_EQ(Scalar(QStringLiteral("SELECT sbzt FROM sbfb")).toInt(), c.sbzt) << c.sfcg;
        // fkfs is 1 whatever the result, since it tells the way the feedback came and not what it
        // said.
        EXPECT_EQ(Scalar(QStringLiteral("SELECT fkfs FROM sbzb")).toInt(), 1) << c.sfcg;
        // The feedback row keeps the file's code unchanged, even 9, which leaves no trace of its
        // own in the batch state.
        EXPECT_EQ(Scalar(QStringLiteral("SELECT fkclbz FROM fkb WHERE fklb = 0")).toInt(), c.sfcg) << c.sfcg;
        // The failure line with the feedback text must appear for code 0 and for no other case.
        EXPECT_EQ(messages.contains(QStringLiteral("申报失败，反馈信息：反馈0")), c.sfcg == 0) << c.sfcg;
    }
}

TEST_F(BatchState, AcceptanceClearsOnlyThisAgentsAndThisBatchsChangeMarks)
{
    Declaration(QStringLiteral("W1"), 1, 1);
    // Two taxpayers of the same agent that differ in their batch: P1 belongs to W1, P2 to W0.
    // Clearing by agent alone would also take P2's mark.
    Exec(QStringLiteral("INSERT INTO NSRJCXXZB (KJYWRBM, ZZLX, ZZHM, XM, GJ, SFGY, SFYZS, NSRZT, SCBZ, GXBZ, WYSBH, SDYF, "
                        "BDYF) VALUES ('A1', 10, 'P1', '甲', '156', 1, 1, 0, 0, 1, 'W1', '201112', '999912'), "
                        "('A1', 10, 'P2', '乙', '156', 1, 1, 0, 0, 1, 'W0', '201112', '999912')"));
    QStringList messages;
    ASSERT_TRUE(Store("SBFK", Accepted(), messages)) << messages.join('|').toStdString();
    EXPECT_EQ(Scalar(QStringLiteral("SELECT gxbz FROM KJYWRXXB WHERE kjywrbm = 'A1'")).toInt(), 0);
    // The mark of 'B2' was set to 1 by SetUp, so an update without the agent in its condition
    // shows here.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT gxbz FROM KJYWRXXB WHERE kjywrbm = 'B2'")).toInt(), 1)
        << "another agent keeps its change mark";
    EXPECT_EQ(Scalar(QStringLiteral("SELECT gxbz FROM NSRJCXXZB WHERE zzhm = 'P1'")).toInt(), 0);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT gxbz FROM NSRJCXXZB WHERE zzhm = 'P2'")).toInt(), 1);
}

// Each refusal must name its own reason as the first message and leave both the batch and the
// feedback table alone.
TEST_F(BatchState, RefusalsComeInOrderAndChangeNothing)
{
    Declaration(QStringLiteral("W1"), 1, 1);
    struct Case {
        QString body, agent, ffyf, message;
    };
    // Each case breaks one thing and keeps the rest right: a foreign agent, month 201201 in place
    // of 201112, the unknown batch W9, a missing SBLX, and SBCS 2 where the batch has 1. The last
    // two share one message.
    const QList<Case> cases{
        {Accepted(), QStringLiteral("B2"), kMonth, GetLastErrMsg(6405004)},
        {Accepted(), kAgent, QStringLiteral("201201"), GetLastErrMsg(6405010)},
        {Accepted(QStringLiteral("W9")), kAgent, kMonth, GetLastErrMsg(6405011)},
        {QStringLiteral("<WYSBH>W1</WYSBH><SFCG>1</SFCG><SBCS>1</SBCS>"), kAgent, kMonth, GetLastErrMsg(6405006)},
        {QStringLiteral("<WYSBH>W1</WYSBH><SFCG>1</SFCG><SBLX>0</SBLX><SBCS>2</SBCS>"), kAgent, kMonth,
         GetLastErrMsg(6405006)},
    };
    // Nothing is reset between the cases, because a refusal may not write; one that did would fail
    // the checks that follow it.
    for (const Case& c : cases) {
        QStringList messages;
        EXPECT_FALSE(Store("SBFK", c.body, messages, c.agent, c.ffyf)) << c.message.toStdString();
        // value(0) gives an empty text for an empty list, so a refusal without a message fails the
        // comparison and does not crash the test.
        EXPECT_EQ(messages.value(0), c.message);
        EXPECT_EQ(State(QStringLiteral("W1")), QStringLiteral("1/1/0"));
        EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM fkb")).toInt(), 0);
    }
}

TEST_F(BatchState, AFailedStateWriteUndoesTheStoredFeedback)
{
    Declaration(QStringLiteral("W1"), 1, 1);
    // Only an update of sbfk is refused. Other writes of the store go through, so the checks below
    // see whether they are undone with it.
    Exec(QStringLiteral("CREATE TRIGGER refuse_state BEFORE UPDATE OF sbfk ON sbzb BEGIN SELECT raise(abort, 'refused'); "
                        "END"));
    QStringList messages;
    EXPECT_FALSE(Store("SBFK", Accepted(), messages));
    EXPECT_TRUE(messages.contains(QStringLiteral("写申报总表数据失败!"))) << messages.join('|').toStdString();
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM fkb")).toInt(), 0) << "the feedback row is rolled back";
    EXPECT_EQ(State(QStringLiteral("W1")), QStringLiteral("1/1/0"));
    Exec(QStringLiteral("DROP TRIGGER refuse_state"));
    // With the trigger gone the same feedback must go in. A row left over from the failed try
    // would have it refused as already stored.
    messages.clear();
    EXPECT_TRUE(Store("SBFK", Accepted(), messages)) << "the same package can be imported again";
}

// A process killed right after the store's commit: the taxpayers' upload flags went with it (a
// re-import is refused as already stored, so flags left behind would never be mended).
TEST_F(BatchState, AStoreKilledAfterItsCommitLeavesNoUploadFlagBehind)
{
    // Declaration takes its month from gsAccountantYM while Store sends kMonth; if they differed,
    // the import would be refused for its month and the test would prove nothing.
    ASSERT_EQ(gsAccountantYM, kMonth);
    Declaration(QStringLiteral("W1"), 1, 1);
    // 300 taxpayers of the batch with SFYSC set, the flags that the store has to clear.
    for (int i = 0; i < 300; ++i)
        Exec(QStringLiteral("INSERT INTO NSRJCXXZB (KJYWRBM, ZZLX, ZZHM, XM, GJ, SFGY, SFYZS, NSRZT, SCBZ, GXBZ, SFYSC, "
                            "WYSBH, SDYF, BDYF) VALUES ('A1', 10, :p1, '甲', '156', 1, 1, 0, 0, 1, 1, 'W1', '201112', "
                            "'999912')"),
             {QStringLiteral("P%1").arg(i)});
    // The store runs in a child process, so that it can be killed outright while the parent lives
    // on to read the database.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // SIGKILL cannot be caught, so no destructor or later statement of the child can finish
        // the work after the commit.
        OnFeedbackStored = [] { raise(SIGKILL); };
        QStringList messages;
        Store("SBFK", Accepted(), messages);
        // Reached only when the hook did not fire. The plain exit then fails the WIFSIGNALED
        // check, and _exit keeps the child from running the fixture's teardown on the parent's
        // data.
        _exit(3);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child must die after the commit";
    // The feedback row and the state 1/3/0 show that the commit took place; the flags must be down
    // by then too, so they have to be cleared inside the same commit.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM fkb WHERE fkclbz = 1")).toInt(), 1);
    EXPECT_EQ(State(QStringLiteral("W1")), QStringLiteral("1/3/0"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM NSRJCXXZB WHERE SFYSC <> 0")).toInt(), 0);
    QStringList messages;
    // Nothing is left to finish, so the second import takes the plain "already stored" refusal.
    EXPECT_FALSE(Store("SBFK", Accepted(), messages));
    EXPECT_EQ(messages.value(0), QStringLiteral("该申报反馈信息已经存在，无须再导入！"));
}

// A stored failure may be replaced by a later result, a stored success may not.
TEST_F(BatchState, AStoredSuccessIsNotImportedTwiceAndAFailureIsRewrittenWithItsHistory)
{
    Declaration(QStringLiteral("W1"), 1, 1);
    QStringList messages;
    // The failure goes in as FK_1.xml and puts the batch at 0/4/0; the success that follows is
    // FK_2.xml.
    ASSERT_TRUE(Store("SBFK", Accepted(QStringLiteral("W1"), 0), messages));
    ASSERT_TRUE(Store("SBFK", Accepted(), messages)) << messages.join('|').toStdString();
    // Still one row: the second import rewrites the failure's row and does not add another.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM fkb")).toInt(), 1);
    const QString text = QString::fromUtf8(Scalar(QStringLiteral("SELECT xmlwj FROM fkb")).toByteArray());
    // The stored text holds both results with the newer one in front, so the failure stays
    // readable as history.
    EXPECT_LT(text.indexOf(QStringLiteral("反馈1")), text.indexOf(QStringLiteral("反馈0"))) << text.toStdString();
    EXPECT_EQ(Scalar(QStringLiteral("SELECT xmlmc FROM fkb")).toString(), QStringLiteral("FK_2.xml"));
    messages.clear();
    EXPECT_FALSE(Store("SBFK", Accepted(), messages));
    EXPECT_EQ(messages.value(0), QStringLiteral("该申报反馈信息已经存在，无须再导入！"));
}

// A voided declaration keeps its kind and count, so that its feedback matches again once it is
// declared again, and the operator is told what the restore could not put back.
TEST_F(BatchState, AVoidKeepsTheKindAndCountAndTellsWhatWasNotRestored)
{
    struct Case {
        const char* what;
        int sblx, sbcs;
        bool told;
    };
    // The second case is a correction (SBLX 1, SBCS 2) for which no copy of the earlier data was
    // put into the database, so there is something the void cannot bring back and the operator has
    // to be told.
    const QList<Case> cases{{"a normal declaration", 0, 1, false}, {"a correction without its copy", 1, 2, true}};
    for (const Case& c : cases) {
        for (const char* t : {"sbzb", "sbfb", "fkb", "sbcb"}) Exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
        Declaration(QStringLiteral("W1"), 1, 1, c.sblx);
        // Declaration writes a count of 1 for every batch, so the case's own count is set
        // afterwards.
        Exec(QStringLiteral("UPDATE sbzb SET sbcs = :p1"), {c.sbcs});
        const QString kind = QStringLiteral("<WYSBH>W1</WYSBH><SBLX>%1</SBLX><SBCS>%2</SBCS>").arg(c.sblx).arg(c.sbcs);
        QStringList messages;
        // Result code 6 is the void: it reopens the batch with sbbz 0 and sbfk 6.
        ASSERT_TRUE(Store("SBFK", kind + QStringLiteral("<SFCG>6</SFCG>"), messages))
            << c.what << messages.join('|').toStdString();
        // Four characters cover sbbz and sbfk with their slashes; kkfk is left out of the
        // comparison.
        EXPECT_EQ(State(QStringLiteral("W1")).left(4), QStringLiteral("0/6/")) << c.what;
        EXPECT_EQ(Scalar(QStringLiteral("SELECT sblx || '/' || sbcs FROM sbzb")).toString(),
                  QStringLiteral("%1/%2").arg(c.sblx).arg(c.sbcs))
            << c.what;
        EXPECT_EQ(messages.join('\n').contains(QStringLiteral("本地数据未能恢复")), c.told)
            << c.what << messages.join('|').toStdString();

        // Stands for declaring the batch again. The feedback that follows carries the same kind
        // and count, and would be refused as not matching had the void reset either of them.
        Exec(QStringLiteral("UPDATE sbzb SET sbbz = 1, sbfk = 1"));
        messages.clear();
        EXPECT_TRUE(Store("SBFK", kind + QStringLiteral("<SFCG>1</SFCG>"), messages))
            << c.what << messages.join('|').toStdString();
        EXPECT_EQ(State(QStringLiteral("W1")).left(4), QStringLiteral("1/3/")) << c.what << ": declared again, accepted";
    }
}

// Accepted with nothing to deduct, a batch takes no deduction feedback: the change copies of its
// month end with the acceptance, those of another month stay.
TEST_F(BatchState, NothingToDeductEndsTheCopiesOfItsOwnMonth)
{
    Declaration(QStringLiteral("W1"), 1, 1);
    // One copy for the batch's own month and one for the month before. The single value :p1 fills
    // both ffyf and zcyf.
    for (const char* m : {"201112", "201111"})
        Exec(QStringLiteral("INSERT INTO zcgzxjmxbbg (kjywrbm, zzlx, zzhm, qsrq, zzrq, ffyf, cbbz, zcyf, xzcs, xzzclb) "
                            "VALUES ('A1', 10, 'P1', '2011-11-01', '2011-11-30', :p1, 0, :p1, 1, 0)"),
             {QLatin1String(m)});
    QStringList messages;
    // Code 3 accepts the declaration with nothing to deduct, which closes the deduction side at
    // once (kkfk 3).
    ASSERT_TRUE(Store("SBFK", Accepted(QStringLiteral("W1"), 3), messages)) << messages.join('|').toStdString();
    EXPECT_EQ(State(QStringLiteral("W1")), QStringLiteral("1/3/3"));
    // group_concat names every copy still there, so this one comparison shows both that 201112 is
    // gone and that 201111 stayed.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT group_concat(zcyf) FROM zcgzxjmxbbg")).toString(), QStringLiteral("201111"));
}

TEST_F(BatchState, DeductionFeedbackNeedsAnAcceptedDeclarationAndWritesTheMonthsAmounts)
{
    Declaration(QStringLiteral("W1"), 1, 1);
    // The amounts are tied to a month by XXFFYF. YKKHJ ends up in ynse and YKJE in sjse, and the
    // two values differ so that a swap would be seen.
    const QString paid = QStringLiteral("<WYSBH>W1</WYSBH><SFCG>1</SFCG><SBCS>1</SBCS><FKXX XXFFYF=\"201112\">已扣款</FKXX>"
                                        "<YKKHJ XXFFYF=\"201112\">120.5</YKKHJ><YKJE XXFFYF=\"201112\">100</YKJE>");
    QStringList messages;
    // The batch is still at 1/1/0. The same body is taken further down, once the declaration's
    // acceptance has moved sbfk to 3.
    EXPECT_FALSE(Store("KKFK", paid, messages));
    EXPECT_EQ(messages.value(0), QStringLiteral("请先导入该批次的申报反馈信息!"));

    ASSERT_TRUE(Store("SBFK", Accepted(), messages));
    messages.clear();
    ASSERT_TRUE(Store("KKFK", paid, messages)) << messages.join('|').toStdString();
    EXPECT_EQ(State(QStringLiteral("W1")), QStringLiteral("1/3/1"));
    EXPECT_DOUBLE_EQ(Scalar(QStringLiteral("SELECT ynse FROM sbfb")).toDouble(), 120.5);
    EXPECT_DOUBLE_EQ(Scalar(QStringLiteral("SELECT sjse FROM sbfb")).toDouble(), 100);
    // fklb 1 is the deduction's feedback row, kept beside the declaration's row with fklb 0.
    EXPECT_DOUBLE_EQ(Scalar(QStringLiteral("SELECT sjse FROM fkb WHERE fklb = 1")).toDouble(), 100);
    messages.clear();
    // kkfk is 1 by now, and that closes the batch to more deduction feedback, even the very same
    // file.
    EXPECT_FALSE(Store("KKFK", paid, messages));
    EXPECT_EQ(messages.value(0), GetLastErrMsg(6405014)) << "a deducted batch takes no further deduction feedback";

    QString lines;
    // The month attribute 201112 is spelled out as "2011年12月", and each message becomes an
    // indented line ending in CR LF.
    ReadDeductMessages(QStringLiteral("<KKFK><FKXX XXFFYF=\"201112\">已扣款</FKXX></KKFK>"), lines);
    EXPECT_EQ(lines, QStringLiteral("    2011年12月：已扣款\r\n"));
}

// The deduction state as a media package records it: the batch stays accepted, a started
// deduction leaves it open for the package with the result, and the row keeps the file's result.
TEST_F(BatchState, DeductionFeedbackMovesTheBatchByItsResult)
{
    struct Case {
        int sfcg, kkfk;
    };
    // Code 0 gives kkfk 2 and code 1 gives kkfk 1, while 2 and 9 both leave it at 0. The code and
    // the state are different numbers, so neither may be stored for the other.
    for (const Case& c : QList<Case>{{0, 2}, {1, 1}, {2, 0}, {9, 0}}) {
        for (const char* t : {"sbzb", "sbfb", "fkb", "sbcb"}) Exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
        Declaration(QStringLiteral("W1"), 1, 1);
        QStringList messages;
        ASSERT_TRUE(Store("SBFK", Accepted(), messages)) << messages.join('|').toStdString();
        // The body has neither count nor amounts; batch number and result are enough to move the
        // deduction state.
        ASSERT_TRUE(Store("KKFK", QStringLiteral("<WYSBH>W1</WYSBH><SFCG>%1</SFCG>").arg(c.sfcg), messages))
            << c.sfcg << messages.join('|').toStdString();
        EXPECT_EQ(State(QStringLiteral("W1")), QStringLiteral("1/3/%1").arg(c.kkfk)) << c.sfcg;
        EXPECT_EQ(Scalar(QStringLiteral("SELECT fkclbz FROM fkb WHERE fklb = 1")).toInt(), c.sfcg) << c.sfcg;
        EXPECT_EQ(Scalar(QStringLiteral("SELECT fkfs FROM sbzb")).toInt(), 1) << c.sfcg;
        // 2 is the value the acceptance gave the month row; no deduction result may take it back,
        // not even a failed one.
        EXPECT_EQ(Scalar(QStringLiteral("SELECT sbzt FROM sbfb")).toInt(), 2) << c.sfcg;
    }
}

// An amount the authority cannot have meant is taken as 0 for the feedback row and leaves the
// month's amounts alone, and the import says so; an amount in range is stored as given.
TEST_F(BatchState, DeductionAmountsOutsideTheColumnsRangeAreNotStored)
{
    struct Case {
        const char* text;
        bool taken;
    };
    // 922337203685478 is the smallest amount refused here. 1e309 is too large for a double and NaN
    // is no number at all, so neither may be compared as if it were an ordinary value. A negative
    // amount in range, -12.5, is taken.
    const QList<Case> cases{{"922337203685478", false}, {"1e15", false}, {"1e300", false}, {"inf", false},
                            {"1e309", false},           {"NaN", false},  {"-1e15", false}, {"-12.5", true},
                            {"120.5", true}};
    const QString refused = QStringLiteral("扣款反馈中2011年12月的税款金额无法识别或超出范围，该金额未保存！");
    for (const Case& c : cases) {
        for (const char* t : {"sbzb", "sbfb", "fkb", "sbcb"}) Exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
        Declaration(QStringLiteral("W1"), 1, 1);
        QStringList messages;
        ASSERT_TRUE(Store("SBFK", Accepted(), messages)) << messages.join('|').toStdString();
        // 7 marks the month's amounts as untouched. With 0 there, a refused amount written as 0
        // could not be told from one that was not written.
        Exec(QStringLiteral("UPDATE sbfb SET ynse = 7, sjse = 7"));
        messages.clear();
        const QString body = QStringLiteral("<WYSBH>W1</WYSBH><SFCG>1</SFCG><YKKHJ XXFFYF=\"201112\">%1</YKKHJ>"
                                            "<YKJE XXFFYF=\"201112\">%1</YKJE>")
                                 .arg(QLatin1String(c.text));
        ASSERT_TRUE(Store("KKFK", body, messages)) << c.text << messages.join('|').toStdString();
        // For "120.5" both tables must hold 120.5; for "1e15" the feedback row holds 0 and the
        // month row keeps its 7.
        const double stored = c.taken ? QString::fromLatin1(c.text).toDouble() : 0.0;
        for (const char* column : {"ynse", "sjse"}) {
            const QVariant row = Scalar(QStringLiteral("SELECT %1 FROM fkb WHERE fklb = 1").arg(QLatin1String(column)));
            // A null would also read as 0.0 and pass the next comparison, so it is ruled out
            // first.
            ASSERT_FALSE(row.isNull()) << c.text;
            EXPECT_DOUBLE_EQ(row.toDouble(), stored) << c.text << " " << column;
            EXPECT_DOUBLE_EQ(Scalar(QStringLiteral("SELECT %1 FROM sbfb").arg(QLatin1String(column))).toDouble(),
                             c.taken ? stored : 7.0)
                << c.text << " " << column;
        }
        // The import itself succeeds either way, so this message is all that tells the operator of
        // a dropped amount.
        EXPECT_EQ(messages.contains(refused), !c.taken) << c.text << messages.join('|').toStdString();
    }
}

// A media declaration marks the batch sent and its months declared together: a stop or a failure
// between the two leaves both as they were.
TEST_F(BatchState, AMediaDeclarationMarksTheBatchAndItsMonthsTogether)
{
    Declaration(QStringLiteral("W1"), 0, 0);
    // Reads the month's mark afresh at each call, as it is compared after the kill and again after
    // the final success.
    const auto months = [] { return Scalar(QStringLiteral("SELECT sbzt FROM sbfb WHERE wysbh = 'W1'")).toInt(); };
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Fires between the mark on the batch and the mark on its months, the one place where a
        // stop could split them.
        OnBatchDeclaredHalfway = [] { raise(SIGKILL); };
        QString message;
        MarkBatchDeclared(TRunState::Current(), QStringLiteral("W1"), 1, QDateTime::currentDateTime(), message, 1);
        _exit(3);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child must die between the two marks";
    EXPECT_EQ(State(QStringLiteral("W1")), QStringLiteral("0/0/0"));
    EXPECT_EQ(months(), 0);

    // The same gap again, now through an error and not a stop: the months' update is refused, and
    // the batch's mark made in the same call must be taken back, sbfs included.
    Exec(QStringLiteral("CREATE TRIGGER refuse_months BEFORE UPDATE OF sbzt ON sbfb BEGIN SELECT raise(abort, 'refused'); "
                        "END"));
    QString message;
    EXPECT_FALSE(MarkBatchDeclared(TRunState::Current(), QStringLiteral("W1"), 1, QDateTime::currentDateTime(), message, 1));
    EXPECT_EQ(message, QStringLiteral("写申报表数据失败!"));
    EXPECT_EQ(State(QStringLiteral("W1")), QStringLiteral("0/0/0"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT sbfs FROM sbzb")).toInt(), 0);
    Exec(QStringLiteral("DROP TRIGGER refuse_months"));

    ASSERT_TRUE(MarkBatchDeclared(TRunState::Current(), QStringLiteral("W1"), 1, QDateTime::currentDateTime(), message, 1)) << message.toStdString();
    // sbfk stays 0 because no feedback has come yet, and the month gets sbzt 1; acceptance later
    // makes it 2.
    EXPECT_EQ(State(QStringLiteral("W1")), QStringLiteral("1/0/0"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT sbfs FROM sbzb")).toInt(), 1);
    EXPECT_EQ(months(), 1);
}

// A database an earlier store left stopped between its commit and the taxpayers' declared marks:
// the re-import of the stored feedback finishes those marks, on the rows not changed since, once.
TEST_F(BatchState, AReImportFinishesTheDeclaredMarksAStoppedStoreLeftUndone)
{
    Declaration(QStringLiteral("W1"), 1, 1);
    QStringList messages;
    ASSERT_TRUE(Store("SBFK", Accepted(), messages)) << messages.join('|').toStdString();
    // The time of receipt is what "changed since" is measured against, so it must have been
    // stored.
    const QString received = Scalar(QStringLiteral("SELECT jssj FROM fkb WHERE fklb = 0")).toString();
    ASSERT_FALSE(received.isEmpty());
    // Added after the first store with SFYSC still 1, these rows look like the ones a stopped
    // store leaves. P0 has no change time at all and must count as unchanged; the others carry a
    // time before the receipt.
    for (int i = 0; i < 300; ++i)
        Exec(QStringLiteral("INSERT INTO NSRJCXXZB (KJYWRBM, ZZLX, ZZHM, XM, GJ, SFGY, SFYZS, NSRZT, SCBZ, GXBZ, SFYSC, "
                            "WYSBH, SDYF, BDYF, GXSJ) VALUES ('A1', 10, :p1, '甲', '156', 1, 1, 0, 0, 0, 1, 'W1', '201112', "
                            "'999912', :p2)"),
             {QStringLiteral("P%1").arg(i), i == 0 ? QVariant() : QVariant(QStringLiteral("2011-12-01 08:00:00"))});
    // NEW has a change time later than any receipt, its own change mark and no batch, so its flag
    // is not the stopped store's to clear.
    Exec(QStringLiteral("INSERT INTO NSRJCXXZB (KJYWRBM, ZZLX, ZZHM, XM, GJ, SFGY, SFYZS, NSRZT, SCBZ, GXBZ, SFYSC, SDYF, "
                        "BDYF, GXSJ) VALUES ('A1', 10, 'NEW', '乙', '156', 1, 1, 0, 0, 1, 1, '201112', '999912', '9999-01-01 "
                        "00:00:00')"));
    messages.clear();
    // This time the import of a stored success returns true, since it had marks to finish.
    ASSERT_TRUE(Store("SBFK", Accepted(), messages)) << messages.join('|').toStdString();
    EXPECT_TRUE(messages.contains(QStringLiteral("该申报反馈信息已经存在，已补全本次申报未完成的纳税人已申报标志。")))
        << messages.join('|').toStdString();
    // Of 301 flagged rows only NEW is left, so the row without a change time was cleared with the
    // other 299.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM NSRJCXXZB WHERE SFYSC <> 0")).toInt(), 1);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT SFYSC FROM NSRJCXXZB WHERE ZZHM = 'NEW'")).toInt(), 1)
        << "a taxpayer changed after the feedback keeps its mark";
    // Finishing the marks adds no second feedback row and does not move the batch.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM fkb")).toInt(), 1);
    EXPECT_EQ(State(QStringLiteral("W1")), QStringLiteral("1/3/0"));
    messages.clear();
    // NEW still has its flag, yet it does not count as unfinished work, so the import is refused
    // again.
    EXPECT_FALSE(Store("SBFK", Accepted(), messages));
    EXPECT_EQ(messages.value(0), QStringLiteral("该申报反馈信息已经存在，无须再导入！"));
}

TEST_F(BatchState, StatusTextsAndQuestions)
{
    struct Case {
        int sbbz, sbfk, kkfk;
        bool failed;
        QString text;
    };
    // kkfk changes the text only where sbfk is 3. For 1/3/3 there is no text, and the caller's own
    // must stay.
    const QList<Case> cases{
        {0, 4, 0, true, "申报失败"}, {0, 0, 0, false, "待申报"}, {1, 0, 0, true, "已申报未反馈"}, {1, 1, 0, true, "接收成功"},
        {1, 2, 0, true, "接收失败"}, {1, 3, 0, true, "申报成功未扣款"}, {1, 3, 1, true, "申报成功已扣款"},
        {1, 3, 2, true, "申报成功扣款未成功"}, {1, 3, 3, true, "(unchanged)"}, {1, 4, 0, true, "申报失败"},
        {1, 5, 0, true, "局端数据处理中"}, {1, 6, 0, true, "修正申报"},
    };
    // The quote in the batch number would end the literal in SQL put together from text, so each
    // query given this number has to bind or escape it.
    Declaration(QStringLiteral("W'1"), 0, 0, 0, {3});
    for (const Case& c : cases) {
        Exec(QStringLiteral("UPDATE sbzb SET sbbz = :p1, sbfk = :p2, kkfk = :p3"), {c.sbbz, c.sbfk, c.kkfk});
        // Set before each call, so that a case that writes nothing can be told from one that
        // writes an empty text.
        QString text = QStringLiteral("(unchanged)");
        BatchStatusText(gsCurrentEnterpriseId, QStringLiteral("W'1"), c.failed, text);
        EXPECT_EQ(text, c.text) << c.sbbz << c.sbfk << c.kkfk;
    }
    QString text = QStringLiteral("x");
    // An unknown batch leaves the text alone as well.
    BatchStatusText(gsCurrentEnterpriseId, QStringLiteral("NONE"), true, text);
    EXPECT_EQ(text, QStringLiteral("x"));

    Declaration(QStringLiteral("W2"), 0, 0, 0, {3, 4});
    // An empty list of batches has no changed category, and must not turn into a query over all of
    // them.
    EXPECT_FALSE(HasChangedCategories({}));
    EXPECT_FALSE(HasChangedCategories({QStringLiteral("W'1"), QStringLiteral("W2")}));
    // One changed category of one batch is enough for the whole list, while W'1 asked alone still
    // says no.
    Exec(QStringLiteral("UPDATE sbcb SET gxbz = 1 WHERE wysbh = 'W2' AND lbid = 4"));
    EXPECT_TRUE(HasChangedCategories({QStringLiteral("W'1"), QStringLiteral("W2")}));
    EXPECT_FALSE(HasChangedCategories({QStringLiteral("W'1")}));
    EXPECT_TRUE(DeclarationHasCategory(4, QStringLiteral("W2")));
    EXPECT_FALSE(DeclarationHasCategory(4, QStringLiteral("W'1")));

    // Reopens all batches, as the loop above left W'1 with sbbz 1, which would count as declared.
    Exec(QStringLiteral("UPDATE sbzb SET sbbz = 0"));
    QString message;
    EXPECT_FALSE(HasDeclaredBatch(gsCurrentEnterpriseId, message));
    EXPECT_EQ(message, GetLastErrMsg(6405012));
    // The only declared batch now has a number beginning with "BL", so the answer stays no until
    // W2 is declared below.
    Declaration(QStringLiteral("BL201101000000000"), 1, 0);
    EXPECT_FALSE(HasDeclaredBatch(gsCurrentEnterpriseId, message)) << "back-entry numbers do not count";
    Exec(QStringLiteral("UPDATE sbzb SET sbbz = 1 WHERE wysbh = 'W2'"));
    EXPECT_TRUE(HasDeclaredBatch(gsCurrentEnterpriseId, message));
}

TEST_F(BatchState, MultiMonthFeedbackWritesOnlyMonthsBeforeTheFirstDeclaredOne)
{
    // Months before 201103 are back-entry months: 201101 and 201102 may be written, 201103 itself
    // may not.
    gsFirstSBYF = QStringLiteral("201103");
    for (const char* m : {"201101", "201102", "201103"})
        Exec(QStringLiteral("INSERT INTO sbzb (kjywrbm, wysbh, sbyf, sbbz, sbfk) VALUES ('A1', :p1, :p2, 1, 12)"),
             {QStringLiteral("BL") + QLatin1String(m) + QStringLiteral("000000000"), QLatin1String(m)});
    // 201102 already stands at 10, so the row for it in the file must leave it there.
    Exec(QStringLiteral("UPDATE sbzb SET sbfk = 10 WHERE sbyf = '201102'"));
    const QString file = wexotest::writeFile(
        dir.path(), QStringLiteral("mm/BLGJ_FK.xml"),
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><BLGJ_FKXX><BTXX KJYWRBM=\"A1\" WJLX=\"02\"/><RECORDS>"
        "<ROW FFYF=\"201101\" SFCG=\"11\" MES=\"数据有误\"/><ROW FFYF=\"201102\" SFCG=\"10\"/>"
        "<ROW FFYF=\"201103\" SFCG=\"10\"/></RECORDS></BLGJ_FKXX>");
    // Goes in front of the feedback file in the list. It is no feedback, and the import has to
    // succeed with it there.
    const QString head = wexotest::writeFile(dir.path(), QStringLiteral("mm/SB_HEAD.xml"), "<x/>");
    QStringList messages;
    ASSERT_TRUE(ImportMultiMonthFeedback(gsCurrentEnterpriseId, {head, file}, messages)) << messages.join('|').toStdString();
    EXPECT_EQ(messages.value(0), QStringLiteral("更新反馈信息成功！"));
    EXPECT_TRUE(messages.contains(QStringLiteral("2011年01月处理失败，原因： 数据有误")));
    // Code 11 reopens the month with sbbz 0, and its reason is shown with the month spelled out.
    // The last place is empty because kkfk was not set on insert.
    EXPECT_EQ(State(QStringLiteral("BL201101000000000")), QStringLiteral("0/11/"));
    EXPECT_EQ(State(QStringLiteral("BL201102000000000")), QStringLiteral("1/10/")) << "sbfk 10 is kept";
    EXPECT_EQ(State(QStringLiteral("BL201103000000000")), QStringLiteral("1/12/")) << "not before the first month";

    // Without the first declared month no month can be told a back-entry month: nothing is written,
    // and the import fails saying so; a result code that is no number refuses the file.
    const QString again = wexotest::writeFile(
        dir.path(), QStringLiteral("mm/BLGJ_FK2.xml"),
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><BLGJ_FKXX><BTXX KJYWRBM=\"A1\" WJLX=\"02\"/><RECORDS>"
        "<ROW FFYF=\"201101\" SFCG=\"3\"/></RECORDS></BLGJ_FKXX>");
    // An empty month and one cut short to its year are both no month to compare with, and must end
    // in the same refusal.
    for (const char* first : {"", "2011"}) {
        gsFirstSBYF = QLatin1String(first);
        messages.clear();
        EXPECT_FALSE(ImportMultiMonthFeedback(gsCurrentEnterpriseId, {again}, messages)) << first;
        EXPECT_EQ(messages, QStringList{QStringLiteral("未能确定首次申报月份，无法区分补录月份，反馈信息未处理！")}) << first;
        EXPECT_EQ(State(QStringLiteral("BL201101000000000")), QStringLiteral("0/11/")) << first;
    }
    gsFirstSBYF = QStringLiteral("201103");
    // The first row is good and would move 201101 to 1/3. It must not be written either, because
    // the bad code in the second row refuses the whole file.
    const QString badCode = wexotest::writeFile(
        dir.path(), QStringLiteral("mm/BLGJ_FK3.xml"),
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><BLGJ_FKXX><BTXX KJYWRBM=\"A1\" WJLX=\"02\"/><RECORDS>"
        "<ROW FFYF=\"201101\" SFCG=\"3\"/><ROW FFYF=\"201101\" SFCG=\"x\"/></RECORDS></BLGJ_FKXX>");
    messages.clear();
    EXPECT_FALSE(ImportMultiMonthFeedback(gsCurrentEnterpriseId, {badCode}, messages));
    EXPECT_EQ(messages, QStringList{GetLastErrMsg(6405005)});
    EXPECT_EQ(State(QStringLiteral("BL201101000000000")), QStringLiteral("0/11/"));
    messages.clear();
    // The file refused twice above is taken unchanged once the first month is known, so those
    // refusals left nothing behind that blocks it.
    EXPECT_TRUE(ImportMultiMonthFeedback(gsCurrentEnterpriseId, {again}, messages));
    EXPECT_EQ(State(QStringLiteral("BL201101000000000")), QStringLiteral("1/3/")) << "the month known, it is written";
    EXPECT_EQ(Scalar(QStringLiteral("SELECT fkfs FROM sbzb WHERE sbyf = '201101'")).toInt(), 1) << "the media's way";

    messages.clear();
    // Well-formed XML, but with the root element of a single declaration's feedback in place of
    // BLGJ_FKXX.
    const QString wrong = wexotest::writeFile(dir.path(), QStringLiteral("mm/other.xml"), "<DZSBB/>");
    EXPECT_FALSE(ImportMultiMonthFeedback(gsCurrentEnterpriseId, {wrong}, messages));
    EXPECT_EQ(messages.value(0), QStringLiteral("存在不正确的反馈文件！"));
    messages.clear();
    EXPECT_FALSE(ImportMultiMonthFeedback(gsCurrentEnterpriseId, {}, messages));
    EXPECT_EQ(messages.value(0), GetLastErrMsg(6314074));
}

}  // namespace
