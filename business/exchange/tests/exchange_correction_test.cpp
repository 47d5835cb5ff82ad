// Corrections and self-checks on a real desktop database: start, cancel, the restore after a
// voided declaration, the self-check merge and its undo, and the foreigners' change file.
#include "DbTestSupport.h"
#include "TestSupport.h"
#include "f_WJGX.h"
#include "f_Zcxz.h"
#include "f_ZcxzImpl.h"

#include "Dorneth.h"
#include "Palvere.h"
#include "f_DBUpgrade.h"
#include "ScriptedAnswers.h"

#include <QDir>
#include <QFile>

#include <condition_variable>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include <ostream>

// Texts compared as text, so that a failure shows them.
#define EXPECT_TEXT(a, ...) EXPECT_EQ(QString(a).toStdString(), QString(__VA_ARGS__).toStdString())

namespace {

const QString kAgent = QStringLiteral("A0001");
const QString kMonth = QStringLiteral("202401");
// The agent's number followed by a fourteen-digit time, so among one agent's declarations the text
// order is the order in time. Tests that need a later declaration use the same pattern with a
// later time.
const QString kW = QStringLiteral("A0001_20240115100000");

// The agent's own data and the fiscal payroll tax are copied whole at each start and not
// restored by a cancel: their copies are looked at apart.
const char* const kTables[] = { "sbzb", "sbcb", "fkb", "kjsdsbgb", "zcgzxjmxb", "wjryxjmxb",
    "wjrybzjepjb", "qnycxsr", "wzsgrsyjjb", "tshygzxjb", "ntbcb", "tqtxbtb", "jchtbcb", "gpqqxqsrmxb", "qynjb",
    "xsgzrsdb", "fgzxjb", "sbfb", "kjsbhzb", "nsrjcxxzb", "wjryjcxxb", "wjryrcxxb" };

// Every test gets its own database file and the same starting values in the globals. Many tests
// take a snapshot, run a step and compare it with a second snapshot, so a row that changed,
// vanished or was added in a covered table shows up.
class CorrectionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(work.isValid());
        QDir().mkpath(work.file("Data"));
        QString err;
        ASSERT_TRUE(DBOpenDatabase(work.file("Data/Data.db"), err)) << err.toStdString();
        ASSERT_TRUE(CreateDesktopSchema(wexotest::installSourceDir(), err)) << err.toStdString();
        // The globals outlive a test, so they are set again here; StartXZ(), for one, changes
        // giSBLX. Without this a result would depend on the tests run before.
        gsCurrentEnterpriseId = kAgent;
        gsAccountantYM = kMonth;
        gsSDYF = kMonth;
        gsDQYF = kMonth;
        gsOperatorID.clear();
        gdtLocalDBType = 0;
        // A block of three rows makes the copying run through several blocks with little data: the
        // eight wage rows of seedAccepted() need three blocks, of 3, 3 and 2 rows.
        giBlock = 3;
        giNeedGenHZWJ = 1;
        giSBLX = 0;
    }
    void TearDown() override
    {
        // Closed while the member work still exists, as gtest destroys the fixture object after
        // TearDown().
        DBCloseDatabase();
        gsCurrentEnterpriseId.clear();
    }

    void exec(const QString& sql)
    {
        TADOQuery q;
        QString msg;
        // ASSERT in a helper ends the helper alone. A failing statement marks the test as failed,
        // with its text and the database's message, but the test goes on.
        ASSERT_TRUE(ExecADOQuery(sql, q, false, TDBParams {}, &msg)) << sql.toStdString() << ": " << msg.toStdString();
    }
    QVariant scalar(const QString& sql)
    {
        TADOQuery q;
        EXPECT_TRUE(ExecADOQuery(sql, q, true, TDBParams {})) << sql.toStdString();
        // No row gives an invalid QVariant, which toInt() turns into 0 and toString() into an
        // empty text. A test that needs to tell no row from a zero must count the rows.
        return q.IsEmpty() ? QVariant() : q.Fields(0).Value();
    }
    int count(const QString& table, const QString& where = QStringLiteral("1 = 1"))
    {
        return scalar(QStringLiteral("SELECT count(1) FROM %1 WHERE %2").arg(table, where)).toInt();
    }
    // Every row of one table in a fixed order, one line each.
    QString dump(const QString& table)
    {
        TADOQuery q;
        // Sorts by all column positions, for a table of three columns ORDER BY 1,2,3. Rows that
        // still tie are equal in every column, so the text does not depend on the order of storage
        // and two dumps can be compared directly.
        const int n = TableFields(table).size();
        QStringList order;
        for (int i = 1; i <= n; ++i)
            order << QString::number(i);
        EXPECT_TRUE(ExecADOQuery(QStringLiteral("SELECT * FROM %1 ORDER BY %2").arg(table, order.join(',')), q, true,
            TDBParams {}));
        QString out;
        for (q.First(); !q.Eof(); q.Next()) {
            QStringList cells;
            for (int i = 0; i < q.FieldCount(); ++i)
                cells << q.Fields(i).AsString();
            out += table + ": " + cells.join('|') + '\n';
        }
        return out;
    }
    // Joins the dumps into one text to compare before and after a step. It leaves out kjywrxxb and
    // the copy of cztfyjseb, which a cancel need not bring back to what they were. With withCopies
    // false the other copy tables are left out as well, for tests in which just the live data must
    // match.
    QString snapshot(bool withCopies = true)
    {
        QString s;
        s += dump("cztfyjseb");
        for (const char* t : kTables) {
            s += dump(QString::fromLatin1(t));
            const QString bg = QString::fromLatin1(t) + "bg";
            if (withCopies && TableIsExist(bg))
                s += dump(bg);
        }
        return s;
    }

    void declaration(const QString& w, const QString& month, int sbbz, int sbfk, int sblx, int sbcs = 1)
    {
        exec(QStringLiteral("INSERT INTO sbzb (kjywrbm, wysbh, sbyf, sbbz, sbfk, kkfk, sblx, sbcs, sbfs, fkfs) VALUES "
                            "('%1', '%2', '%3', %4, %5, 1, %6, %7, 0, 0)")
                 .arg(kAgent, w, month)
                 .arg(sbbz)
                 .arg(sbfk)
                 .arg(sblx)
                 .arg(sbcs));
    }
    void wageRow(int id, const QString& zzhm, const QString& ffyf, double yfgz, double ynse, int cbbz = 0,
        const QString& zcyf = kMonth, const QString& qsrq = QString())
    {
        // Without a start date the row covers the whole month: ffyf 202312 gives 2023-12-01 to
        // 2023-12-31. A test that needs two rows of one person in a month passes different start
        // dates; the end date stays the end of the month.
        const QString start = qsrq.isEmpty() ? ffyf.left(4) + "-" + ffyf.mid(4, 2) + "-01" : qsrq;
        const QString end = GetZzrq(ffyf).toString("yyyy-MM-dd");
        exec(QStringLiteral("INSERT INTO zcgzxjmxb (id, kjywrbm, xm, zzlx, zzhm, sdxm, qsrq, zzrq, ffyf, yfgz, ynssde, sl, "
                            "sskcs, ynse, bzssd, sjynse, cbbz, wysbh, zcyf) VALUES (%1, '%2', '%3', 10, '%3', '0100', "
                            "'%4', '%5', '%6', %7, %7, 0.1, 0, %8, 0, %8, %9, '%10', '%11')")
                 .arg(id)
                 .arg(kAgent, zzhm, start, end, ffyf)
                 .arg(yfgz)
                 .arg(ynse)
                 .arg(cbbz)
                 .arg(kW, zcyf));
    }
    // An accepted January declaration with its bookkeeping, feedback, report and eight wage rows
    // (three blocks of three), two foreign-currency rows, and December rows that no step touches.
    void seedAccepted()
    {
        // Status 1 with feedback 3 is the state StartXZ() asks for; the pairs 1 and 2, and 0 and
        // 3, are refused in a test below.
        declaration(kW, kMonth, 1, 3, 0);
        exec(QStringLiteral("INSERT INTO sbcb (kjywrbm, wysbh, lbid, gxbz) VALUES ('%1', '%2', 1, 0), ('%1', '%2', 2, 0)")
                 .arg(kAgent, kW));
        exec(QStringLiteral("INSERT INTO fkb (wysbh, kjywrbm, xmlmc, ffyf, fklb, fkclbz) VALUES ('%1', '%2', 'FK.xml', "
                            "'%3', 0, 1)")
                 .arg(kW, kAgent, kMonth));
        exec(QStringLiteral("INSERT INTO kjywrxxb (kjywrbm, kjywrmc) VALUES ('%1', 'Agent')").arg(kAgent));
        exec(QStringLiteral("INSERT INTO cztfyjseb (kjywrbm, ffyf, dyyjse) VALUES ('%1', '%2', 12.5)").arg(kAgent, kMonth));
        // The ids run 10, 20 up to 80. The gaps mean that a block must be bounded by the id of its
        // last row and not by adding the block size to the first.
        for (int i = 1; i <= 8; ++i)
            wageRow(i * 10, QStringLiteral("P%1").arg(i), kMonth, 5000 + i, 10 + i);
        wageRow(500, "P1", "202312", 4000, 9, 0, "202312");
        for (int i = 1; i <= 4; ++i)
            exec(QStringLiteral("INSERT INTO kjsdsbgb (id, kjywrbm, wysbh, zzlx, zzhm, sdxm, ffyf, sre, ynse, bs) VALUES "
                                "(%1, '%2', '%3', 10, 'P%1', '0100', '%4', 100, 1, 0)")
                     .arg(i)
                     .arg(kAgent, kW, kMonth));
        exec(QStringLiteral("INSERT INTO wjrybzjepjb (id, kjywrbm, zzlx, zzhm, qsrq, zzrq, cbbz, zcyf, zflx, bz, je, pj) "
                            "VALUES (1, '%1', 99, 'F1', '2024-01-01', '2024-01-31', 0, '%2', 1, 'USD', 100, 7), "
                            "(2, '%1', 99, 'F1', '2024-01-01', '2024-01-31', 0, '%2', 2, 'EUR', 50, 8)")
                 .arg(kAgent, kMonth));
    }
    // What a correction does to the month while it is open.
    void editDuringCorrection()
    {
        // Changes, removes and adds rows, so a cancel has to undo all three kinds: P2 must come
        // back, P9 must go and the other wages must return to their old amounts.
        exec("UPDATE zcgzxjmxb SET yfgz = yfgz + 1000, ynse = ynse + 100 WHERE zcyf = '202401'");
        exec("DELETE FROM zcgzxjmxb WHERE zzhm = 'P2' AND zcyf = '202401'");
        wageRow(900, "P9", kMonth, 9000, 90);
        exec("UPDATE kjsdsbgb SET ynse = 99");
        exec("DELETE FROM wjrybzjepjb WHERE id = 2");
        exec("UPDATE cztfyjseb SET dyyjse = 0");
        exec(QStringLiteral("INSERT INTO fkb (wysbh, kjywrbm, xmlmc, ffyf, fklb) VALUES ('%1', '%2', 'x', '%3', 1)")
                 .arg(kW, kAgent, kMonth));
    }
    void accept()
    {
        // Puts the declaration back into the state that allows the next StartXZ(); the previous
        // start had set both columns to 0.
        exec(QStringLiteral("UPDATE sbzb SET sbbz = 1, sbfk = 3 WHERE wysbh = '%1'").arg(kW));
    }

    wexotest::TempWorkDir work;
};

TEST_F(CorrectionTest, StartIsRefusedWithoutAnAcceptedDeclaration)
{
    struct Case {
        const char* what;
        int sbbz, sbfk, sblx;
        bool seed;
        QString text;
    };
    // The first case has no sbzb row at all. The last two each miss one of the two conditions,
    // sbbz 1 and sbfk 3, and share one text.
    const QList<Case> cases {
        { "no declaration", 0, 0, 0, false, QStringLiteral("查询申报总表唯一识别号出错！") },
        { "latest is a self-check", 1, 3, 2, true, QStringLiteral("本月已进行了单独的自查申报，不能进行修正申报！") },
        { "feedback failed", 1, 2, 0, true, QStringLiteral("申报反馈失败或未获取反馈，不能进行修正申报！") },
        { "not declared", 0, 3, 0, true, QStringLiteral("申报反馈失败或未获取反馈，不能进行修正申报！") },
    };
    for (const Case& c : cases) {
        exec("DELETE FROM sbzb");
        if (c.seed)
            declaration(kW, kMonth, c.sbbz, c.sbfk, c.sblx);
        const QString before = snapshot();
        QString msg;
        EXPECT_FALSE(StartXZ(kAgent, kMonth, msg)) << c.what;
        EXPECT_TEXT(msg, c.text) << c.what;
        EXPECT_TEXT(snapshot(), before) << c.what;
    }
}

TEST_F(CorrectionTest, StartChecksTheFirstDeclarationOfTheMonth)
{
    // The failed declaration of the 20th does not block the start: the state of the first one, of
    // the 15th, decides, and that one is turned into a correction.
    declaration(kW, kMonth, 1, 3, 0);
    declaration("A0001_20240120000000", kMonth, 1, 2, 1); // a later one, failed
    QString msg;
    EXPECT_TRUE(StartXZ(kAgent, kMonth, msg)) << msg.toStdString();
    EXPECT_EQ(scalar(QStringLiteral("SELECT sblx FROM sbzb WHERE wysbh = '%1'").arg(kW)).toInt(), 1);
}

TEST_F(CorrectionTest, TheReadersTakeTheFirstOrTheLatestDeclaration)
{
    int sbbz = -1, sblx = -1;
    GetSBBZ_SBLX(kAgent, kMonth, sbbz, sblx);
    EXPECT_EQ(sbbz, -1) << "unchanged without a declaration";
    EXPECT_EQ(GetSBFK(kAgent, kMonth), 0);
    EXPECT_EQ(GetSBLX(kAgent, kMonth), 0);
    // The later declaration is inserted first, so a reader that went by the order of insertion
    // would give the wrong one. GetSBBZ_SBLX() and GetSBFK() answer from the first number,
    // GetSBLX() from the latest: 1 and 1, then 3, then 2.
    declaration("A0001_20240120000000", kMonth, 0, 0, 2);
    declaration(kW, kMonth, 1, 3, 1);
    GetSBBZ_SBLX(kAgent, kMonth, sbbz, sblx);
    EXPECT_EQ(sbbz, 1);
    EXPECT_EQ(sblx, 1);
    EXPECT_EQ(GetSBFK(kAgent, kMonth), 3);
    EXPECT_EQ(GetSBLX(kAgent, kMonth), 2);
    ASSERT_TRUE(StartZC(kAgent, kMonth, "202312"));
    exec(QStringLiteral("INSERT INTO sbfb (kjywrbm, wysbh, sbyf, sdyf, sbzt) VALUES ('%1', '%2', '%3', '202311', 2), "
                        "('%1', 'other', '%3', '202310', 2)")
             .arg(kAgent, kW, kMonth));
    // Three month rows exist now: one with no declaration number from StartZC(), one of kW and one
    // of another declaration. Two of them count for kW.
    EXPECT_EQ(CountZCYF(kAgent, kW), 2);
    bool failed = false;
    QString msg;
    // Level 0 means that no copy exists yet. The separate flag is needed to tell this from a
    // lookup that did not work.
    EXPECT_EQ(GetMaxXzcs(kW, failed, msg), 0);
    EXPECT_FALSE(failed);
}

TEST_F(CorrectionTest, StartCopiesEveryTableAtTheNextLevelAndCancelBringsThemBack)
{
    seedAccepted();
    const QString accepted = snapshot();
    QString msg;
    ASSERT_TRUE(StartXZ(kAgent, kMonth, msg)) << msg.toStdString();
    EXPECT_EQ(giSBLX, 1);
    // The start reopens the declaration: the first three columns fall from 1, 3 and 1 to 0, sblx
    // becomes 1 and the count rises from 1 to 2.
    EXPECT_TEXT(scalar("SELECT sbbz || '/' || sbfk || '/' || kkfk || '/' || sblx || '/' || sbcs FROM sbzb").toString(),
        "0/0/0/1/2");
    // Level xzcs is one below the new count. Class xzzclb 0 marks the copies of a correction;
    // those of a self-check merge carry -1 or 1 and share the table.
    EXPECT_EQ(count("zcgzxjmxbbg", "xzcs = 1 AND xzzclb = 0"), 8) << "three blocks, each row once";
    EXPECT_EQ(count("zcgzxjmxbbg", "zcyf = '202312'"), 0);
    EXPECT_EQ(count("zcgzxjmxbbg", "id IS NULL"), 0) << "rows keep their ids";
    EXPECT_EQ(count("kjsdsbgbbg", "xzcs = 1"), 4);
    EXPECT_EQ(count("wjrybzjepjbbg", "xzcs = 1"), 2);
    // The copy holds the status from before the reset, 1 and 3. If it were taken afterwards, a
    // cancel could not bring the accepted state back.
    EXPECT_EQ(count("sbzbbg", "xzcs = 1 AND sbbz = 1 AND sbfk = 3"), 1);
    EXPECT_EQ(count("fkbbg", "xzcs = 1"), 1);
    EXPECT_EQ(count("fkb"), 0) << "the feedback lives only in the copy";
    EXPECT_EQ(count("kjywrxxbbg", "xzcs = 1"), 1);
    EXPECT_EQ(count("cztfyjsebbg", "xzcs = 1"), 1);

    editDuringCorrection();
    // The last two numbers choose the kind: 1 and 0 cancel a correction, 0 and 2 a self-check. The
    // snapshot below includes the copy tables, so the copies of the cancelled level must be gone
    // too.
    EXPECT_TRUE(CancelXZZC(kAgent, kMonth, kMonth, 1, 0, msg)) << msg.toStdString();
    // The agent's own data are not restored by a cancel, everything else is as accepted.
    EXPECT_TEXT(snapshot(), accepted);

    // Nothing open: nothing to cancel.
    EXPECT_TRUE(CancelXZZC(kAgent, kMonth, kMonth, 1, 0, msg));
    EXPECT_TEXT(snapshot(), accepted);

    // The open declaration cannot be looked up: a failure, not a cancel done.
    exec("ALTER TABLE sbzb RENAME TO sbzb_away");
    msg.clear();
    EXPECT_FALSE(CancelXZZC(kAgent, kMonth, kMonth, 1, 0, msg));
    EXPECT_TEXT(msg, QStringLiteral("从sbzb中查询唯一识别号出错！"));
    EXPECT_FALSE(CancelZCWSB(kAgent, kMonth, kMonth, 0, 2, msg));
    exec("ALTER TABLE sbzb_away RENAME TO sbzb");
}

TEST_F(CorrectionTest, ASecondCorrectionCopiesAtLevelTwoAndItsCancelKeepsLevelOne)
{
    seedAccepted();
    QString msg;
    ASSERT_TRUE(StartXZ(kAgent, kMonth, msg)) << msg.toStdString();
    editDuringCorrection();
    accept();
    // merge copies of the month between the correction copies' ids
    exec(QStringLiteral("INSERT INTO zcgzxjmxbbg (id, kjywrbm, zzlx, zzhm, qsrq, zzrq, ffyf, cbbz, zcyf, xzcs, xzzclb) "
                        "VALUES (15, '%1', 10, 'M1', '2024-01-01', '2024-01-31', '202401', 0, '202401', 1, -1), "
                        "(95, '%1', 10, 'M1', '2024-01-01', '2024-01-31', '202401', 0, '202401', 1, 1), "
                        "(96, '%1', 10, 'M2', '2024-01-01', '2024-01-31', '202401', 0, '202401', 1, 1)")
             .arg(kAgent));
    // The three merge copies are part of this state. The cancel must leave them, although they lie
    // in the copy table it deletes from and their ids 15, 95 and 96 fall among those of the
    // correction copies.
    const QString levelOne = snapshot();
    ASSERT_TRUE(StartXZ(kAgent, kMonth, msg)) << msg.toStdString();
    EXPECT_EQ(scalar("SELECT sbcs FROM sbzb").toInt(), 3);
    // Eight rows again, though not the same ones: P2 was deleted and P9 was added during the first
    // correction.
    EXPECT_EQ(count("zcgzxjmxbbg", "xzcs = 2 AND xzzclb = 0"), 8);
    EXPECT_EQ(count("zcgzxjmxbbg", "xzcs = 1 AND xzzclb = 0"), 8);
    exec("UPDATE zcgzxjmxb SET ynse = 0 WHERE zcyf = '202401'");
    exec("DELETE FROM zcgzxjmxb WHERE id = 90");
    // Cancelling removes level 2 and returns to the start of the second correction, not to the
    // data accepted first; level 1 stays where it is.
    EXPECT_TRUE(CancelXZZC(kAgent, kMonth, kMonth, 1, 0, msg)) << msg.toStdString();
    EXPECT_TEXT(snapshot(), levelOne);
}

TEST_F(CorrectionTest, AFailingLastStepLeavesEveryTableAsBefore)
{
    seedAccepted();
    // The trigger lets the copying run and stops the last step, the update of sbzb. By then the
    // copies are already written, and every one of them must be rolled back.
    exec("CREATE TRIGGER no_unlock BEFORE UPDATE ON sbzb BEGIN SELECT RAISE(ABORT, 'locked'); END");
    const QString before = snapshot();
    QString msg;
    EXPECT_FALSE(StartXZ(kAgent, kMonth, msg));
    EXPECT_TEXT(msg, QStringLiteral("解除数据锁定出错！"));
    EXPECT_TEXT(snapshot(), before);
    EXPECT_EQ(giSBLX, 0);
}

TEST_F(CorrectionTest, AVoidedDeclarationGoesBackToTheLevelBeforeIt)
{
    seedAccepted();
    QString msg;
    ASSERT_TRUE(StartXZ(kAgent, kMonth, msg)) << msg.toStdString(); // level 1, count 2
    editDuringCorrection();
    accept();
    const QString afterFirst = snapshot();
    ASSERT_TRUE(StartXZ(kAgent, kMonth, msg)) << msg.toStdString(); // level 2, count 3
    exec("UPDATE zcgzxjmxb SET ynse = 1 WHERE zcyf = '202401'");
    exec(QStringLiteral("UPDATE sbzb SET sbbz = 1, sbfk = 0 WHERE wysbh = '%1'").arg(kW)); // declared
    {
        // The caller holds the transaction here, so the restore has to work inside it and leave it
        // fit to commit.
        TDBTransaction tran;
        msg.clear();
        // The count of the voided declaration is 3, so its copy has level 2, one less. Restoring
        // that level also brings sbzb back to accepted with count 2, as it was after the first
        // correction.
        EXPECT_TRUE(DealXzZcSBZF(kAgent, kMonth, kMonth, kW, 1, 0, msg, 3)) << msg.toStdString();
        EXPECT_TRUE(tran.Commit());
    }
    EXPECT_TEXT(snapshot(), afterFirst) << "count 3 with levels 1 and 2: level 2 restored and gone";
}

TEST_F(CorrectionTest, AVoidedNormalDeclarationWithCorrectionsReturnsToLevelOne)
{
    seedAccepted();
    const QString accepted = snapshot(false);
    QString msg;
    ASSERT_TRUE(StartXZ(kAgent, kMonth, msg));
    editDuringCorrection();
    accept();
    ASSERT_TRUE(StartXZ(kAgent, kMonth, msg));
    exec("UPDATE zcgzxjmxb SET ynse = 2 WHERE zcyf = '202401'");
    accept();
    msg.clear();
    // Type 0 voids the normal declaration itself. Levels 1 and 2 both exist, and the restore has
    // to go to level 1, which holds the data as first accepted; level 2 holds the edits of the
    // first correction.
    EXPECT_TRUE(DealXzZcSBZF(kAgent, kMonth, kMonth, kW, 0, 0, msg, 0)) << msg.toStdString();
    // The fiscal payroll tax's copy of level 1 was replaced by the second start: its row stays.
    EXPECT_EQ(count("cztfyjseb"), 1);
    // Set by hand to the seeded amount, as editDuringCorrection() had left 0 in it; the comparison
    // then covers the other tables.
    exec("UPDATE cztfyjseb SET dyyjse = 12.5");
    EXPECT_TEXT(snapshot(false), accepted);
    EXPECT_EQ(count("sbzbbg"), 0);
    EXPECT_EQ(count("zcgzxjmxbbg"), 0);
}

TEST_F(CorrectionTest, AVoidWithoutACopyIsRecordedAndNothingIsRestored)
{
    struct Case {
        const char* what;
        int sblx, count;
        QString sbzb;
        bool told;
    };
    // In the first two cases a correction is voided but no copy of level count minus 1 exists: the
    // call still succeeds, records 0/6 and says that the data could not be restored. A normal
    // declaration without corrections stays at 1/3 and gets no such message.
    const QList<Case> cases {
        { "a correction whose copy is missing", 1, 2, "0/6", true },
        { "a correction of count 1", 1, 1, "0/6", true },
        { "a normal declaration without corrections", 0, 0, "1/3", false },
    };
    for (const Case& c : cases) {
        exec("DELETE FROM sbzb");
        exec("DELETE FROM zcgzxjmxb");
        declaration(kW, kMonth, 1, 3, c.sblx, qMax(1, c.count));
        wageRow(1, "P1", kMonth, 100, 1);
        const QString rows = dump("zcgzxjmxb");
        QString msg;
        EXPECT_TRUE(DealXzZcSBZF(kAgent, kMonth, kMonth, kW, c.sblx, 0, msg, c.count)) << c.what;
        EXPECT_TEXT(scalar("SELECT sbbz || '/' || sbfk FROM sbzb").toString(), c.sbzb) << c.what;
        EXPECT_EQ(msg.contains(QStringLiteral("本地数据未能恢复")), c.told) << c.what;
        EXPECT_TEXT(dump("zcgzxjmxb"), rows) << c.what;
    }
}

TEST_F(CorrectionTest, CancellingASelfCheckKeepsTheOpenNormalDeclaration)
{
    declaration(kW, kMonth, 0, 0, 0);
    exec(QStringLiteral("INSERT INTO sbcb (kjywrbm, wysbh, lbid, gxbz) VALUES ('%1', '%2', 1, 0)").arg(kAgent, kW));
    wageRow(1, "P1", kMonth, 100, 1);
    ASSERT_TRUE(StartZC(kAgent, kMonth, "202312"));
    EXPECT_EQ(count("sbfb", "sbyf = '202401' AND sdyf = '202312' AND sbzt = 0 AND wysbh = ''"), 1);
    wageRow(2, "P1", "202312", 50, 5, 2);
    wageRow(3, "P2", "202311", 60, 6, 2); // another income month's self-check stays
    exec(QStringLiteral("INSERT INTO kjsdsbgb (id, kjywrbm, wysbh, zzlx, zzhm, ffyf, bs) VALUES (1, '%1', '%2', 10, 'P1', "
                        "'202312', 2), (2, '%1', '%2', 10, 'P1', '202401', 0)")
             .arg(kAgent, kW));
    QString msg;
    // The second argument is the income month to cancel, the third the month it is declared in. Of
    // the self-check wages just that of 202312 goes; the one of 202311 and the normal wage row
    // stay.
    EXPECT_TRUE(CancelXZZC(kAgent, "202312", kMonth, 0, 2, msg)) << msg.toStdString();
    EXPECT_EQ(count("sbzb"), 1);
    EXPECT_EQ(count("sbcb"), 1);
    EXPECT_EQ(count("sbfb"), 0);
    EXPECT_EQ(count("zcgzxjmxb", "cbbz = 2 AND ffyf = '202312'"), 0);
    EXPECT_EQ(count("zcgzxjmxb", "cbbz = 2 AND ffyf = '202311'"), 1);
    EXPECT_EQ(count("zcgzxjmxb", "cbbz = 0"), 1);
    EXPECT_EQ(count("kjsdsbgb"), 1);
}

// A self-check started and filled but never built has no open declaration: cancelling it puts
// the folder back as it was before the start; one whose month row names a declaration that is no
// longer open is refused, and says why.
TEST_F(CorrectionTest, CancellingASelfCheckNeverBuiltPutsTheFolderBack)
{
    seedAccepted();
    exec(QStringLiteral("INSERT INTO nsrjcxxzb (kjywrbm, zzlx, zzhm, xm, scbz, cbbz, sdyf, bdyf, dqyf) VALUES ('%1', 10, "
                        "'P1', 'P1', 0, 0, '202401', '999912', '')")
             .arg(kAgent));
    const QString before = snapshot();
    ASSERT_TRUE(StartZC(kAgent, kMonth, "202312"));
    // filled: the person's version of the month and a wage of it, and another month's self-check
    exec(QStringLiteral("INSERT INTO nsrjcxxzb (kjywrbm, zzlx, zzhm, xm, scbz, cbbz, sdyf, bdyf, dqyf) VALUES ('%1', 10, "
                        "'P1', 'P1', 0, 2, '202312', '202312', '%2')")
             .arg(kAgent, gsDQYF));
    wageRow(700, "P1", "202312", 6000, 60, 2);
    // Makes sure that the filling changed something; otherwise the comparison after the cancel
    // would pass even if the cancel did nothing.
    ASSERT_NE(snapshot(), before);
    QString msg;
    EXPECT_TRUE(CancelXZZC(kAgent, "202312", kMonth, 0, 2, msg)) << msg.toStdString();
    EXPECT_TEXT(msg, "");
    // The seeded December wage of P1 has the same person and income month as the self-check's wage
    // and differs by cbbz 0, so this also shows that the normal row survives.
    EXPECT_TEXT(snapshot(), before);

    // a month row that names a declaration which is not open: refused, nothing changed
    ASSERT_TRUE(StartZC(kAgent, kMonth, "202312"));
    // kW has been accepted, so its sbbz is 1 and it is no longer open. The month row now names it,
    // in contrast to the empty number above, and the cancel refuses.
    exec(QStringLiteral("UPDATE sbfb SET wysbh = '%1'").arg(kW));
    wageRow(700, "P1", "202312", 6000, 60, 2);
    const QString held = snapshot();
    EXPECT_FALSE(CancelXZZC(kAgent, "202312", kMonth, 0, 2, msg));
    EXPECT_TEXT(msg, "2023年12月的自查申报数据已申报，不能撤销！");
    EXPECT_TEXT(snapshot(), held);
}

TEST_F(CorrectionTest, OneCorrectionOperationAtATime)
{
    seedAccepted();
    std::mutex m;
    std::condition_variable cv;
    bool held = false, release = false;
    // The other thread keeps the guard until release is set. Both waits have a condition, so a
    // notification that comes early or a wakeup without cause does not matter. The guard is
    // declared before the lock and therefore outlives it at the end of the thread.
    std::thread other([&] {
        Zcxz::TXzGuard guard;
        std::unique_lock<std::mutex> lock(m);
        held = guard.Held();
        cv.notify_all();
        cv.wait(lock, [&] { return release; });
    });
    {
        std::unique_lock<std::mutex> lock(m);
        cv.wait(lock, [&] { return held; });
    }
    const QString before = snapshot();
    QString msg;
    // Refused at once instead of waiting for the guard. The checks up to join() are EXPECT because
    // an early return would destroy a thread object that is still joinable, which ends the whole
    // program.
    EXPECT_FALSE(StartXZ(kAgent, kMonth, msg));
    EXPECT_TEXT(msg, Zcxz::TXzGuard::RefusedText());
    EXPECT_FALSE(CancelXZZC(kAgent, kMonth, kMonth, 1, 0, msg));
    EXPECT_TEXT(snapshot(), before);
    {
        std::lock_guard<std::mutex> lock(m);
        release = true;
    }
    cv.notify_all();
    // Comes before the last start, as the guard is given back when the other thread's function
    // ends.
    other.join();
    EXPECT_TRUE(StartXZ(kAgent, kMonth, msg)) << msg.toStdString();
}

TEST_F(CorrectionTest, AnOpenDeclarationOfAnEarlierMonthIsCleanedUp)
{
    const QString w = QStringLiteral("A0001_20231205000000");
    declaration(w, "202312", 0, 0, 0);
    exec(QStringLiteral("INSERT INTO sbcb (kjywrbm, wysbh, lbid, gxbz) VALUES ('%1', '%2', 1, 0)").arg(kAgent, w));
    wageRow(1, "P1", "202312", 100, 1, 0, "202312");
    wageRow(2, "P1", kMonth, 100, 1);
    exec(QStringLiteral("INSERT INTO kjsdsbgb (id, kjywrbm, wysbh, ffyf, bs) VALUES (1, '%1', '%2', '202312', 0)")
             .arg(kAgent, w));
    // The cleaning puts a message to the user, which has to be answered without a person present.
    // asked() holds the texts shown and is read before the answers are switched off.
    ScriptedAnswers::enable();
    QString msg;
    EXPECT_TRUE(CancelZCWSB(kAgent, "202312", "202312", 0, 0, msg)) << msg.toStdString();
    EXPECT_TRUE(ScriptedAnswers::asked().join('\n').contains(QStringLiteral("系统将自动清理")));
    ScriptedAnswers::disable();
    EXPECT_EQ(count("sbzb"), 0);
    EXPECT_EQ(count("sbcb"), 0);
    EXPECT_EQ(count("kjsdsbgb"), 0);
    EXPECT_EQ(count("zcgzxjmxb"), 1) << "only the cleaned month's rows go";
    // With a back-entry range over the month nothing is cleaned.
    declaration(w, "202312", 0, 0, 0);
    exec(QStringLiteral("INSERT INTO blxxb (kjywrbm, blqsyf, blzzyf) VALUES ('%1', '202301', '202312')").arg(kAgent));
    EXPECT_TRUE(CancelZCWSB(kAgent, "202312", "202312", 0, 0, msg));
    EXPECT_EQ(count("sbzb"), 1);
}

// Covers the folding of self-check rows, cbbz 2, into the normal rows of the income month, cbbz 0,
// and the copies kept for the undo. The tests of HBZCMXData() call selfCheck() ahead of it, which
// adds the accepted declaration and its month row.
class MergeTest : public CorrectionTest {
protected:
    const QString W2 = QStringLiteral("A0001_20240201000000");
    const QString W3 = QStringLiteral("A0001_20240301000000");
    void selfCheck(const QString& w, const QString& sbyf)
    {
        declaration(w, sbyf, 1, 3, 2);
        exec(QStringLiteral("INSERT INTO sbfb (kjywrbm, wysbh, sbyf, sdyf, sbzt, ynse, sjse) VALUES ('%1', '%2', '%3', "
                            "'202312', 0, 0, 0)")
                 .arg(kAgent, w, sbyf));
    }
    QString row(const QString& zzhm)
    {
        // One text per person with a part for each row: yfgz/ynse/cbbz/zcyf. The inner SELECT
        // orders the rows by start date before the parts are joined. With no rows group_concat()
        // gives NULL, which becomes an empty text.
        return scalar(QStringLiteral("SELECT group_concat(yfgz || '/' || ynse || '/' || cbbz || '/' || zcyf, ';') FROM "
                                     "(SELECT * FROM zcgzxjmxb WHERE zzhm = '%1' AND ffyf = '202312' ORDER BY qsrq)")
                          .arg(zzhm))
            .toString();
    }
};

TEST_F(MergeTest, SelfCheckRowsBecomeNormalRowsAndTheUndoRestoresThem)
{
    // The persons cover the cases: P1 has a normal row and one of the self-check, P2 one of the
    // self-check alone, P3 two of it, P4 a normal row alone, and P5 another month.
    wageRow(1, "P1", "202312", 1000, 10, 0, "202312");
    wageRow(2, "P4", "202312", 4000, 40, 0, "202312");
    wageRow(3, "P1", "202312", 200, 30, 2, "202402");
    wageRow(4, "P2", "202312", 300, 3, 2, "202402");
    wageRow(5, "P3", "202312", 100, 1, 2, "202402", "2023-12-01");
    wageRow(6, "P3", "202312", 150, 2, 2, "202402", "2023-12-16");
    wageRow(7, "P5", "202311", 500, 5, 0, "202311"); // another month
    selfCheck(W2, "202402");
    const QString p4 = row("P4");

    // For P1 yfgz is added, 1000 + 200 = 1200, but the tax is the 30 of the self-check, not 10 +
    // 30. The merged rows also carry zcyf 202312, the income month, in place of 202402.
    ASSERT_TRUE(HBZCMXData(TRunState::Current().Agent, W2));
    EXPECT_TEXT(row("P1"), "1200/30/0/202312") << "the self-check's tax, the sums of the added columns";
    EXPECT_TEXT(row("P2"), "300/3/0/202312") << "declared only by the self-check";
    EXPECT_TEXT(row("P3"), "100/1/0/202312;150/2/0/202312") << "several self-check rows, each kept";
    EXPECT_TEXT(row("P4"), p4);
    EXPECT_EQ(count("zcgzxjmxb", "cbbz <> 0"), 0);
    // Class -1 keeps the normal row as it was before the merge, here P1's alone, and class 1 the
    // four self-check rows of P1, P2 and P3. The untouched P4 needs no copy.
    EXPECT_EQ(count("zcgzxjmxbbg", "xzcs = 1 AND xzzclb = -1"), 1);
    EXPECT_EQ(count("zcgzxjmxbbg", "xzcs = 1 AND xzzclb = 1"), 4);
    // State 2 sets the first month row apart from the one selfCheck() adds next with state 0. It
    // is set back to 0 before the first merge is undone.
    exec("UPDATE sbfb SET sbzt = 2");
    const QString afterFirst = dump("zcgzxjmxb") + dump("zcgzxjmxbbg");

    // A second self-check of the same month merges at level 2; its undo leaves the first merge.
    selfCheck(W3, "202403");
    wageRow(8, "P1", "202312", 50, 35, 2, "202403");
    ASSERT_TRUE(HBZCMXData(TRunState::Current().Agent, W3));
    // 1200 + 50 = 1250 with the new tax 35: the second merge builds on the result of the first.
    // Its copies, one of each class, have level 2.
    EXPECT_TEXT(row("P1"), "1250/35/0/202312");
    EXPECT_EQ(count("zcgzxjmxbbg", "xzcs = 2"), 2);
    QString msg;
    // The later merge is undone first: its copy of the normal row holds 1200/30, the state after
    // the first merge, which in turn can be undone from level 1.
    ASSERT_TRUE(CancleZcHb(TRunState::Current().Agent, W3, msg)) << msg.toStdString();
    EXPECT_TEXT(dump("zcgzxjmxb") + dump("zcgzxjmxbbg"), afterFirst);
    EXPECT_EQ(count("sbzb", QStringLiteral("wysbh = '%1'").arg(W3)), 0) << "the voided self-check is removed";

    exec("UPDATE sbfb SET sbzt = 0");
    ASSERT_TRUE(CancleZcHb(TRunState::Current().Agent, W2, msg)) << msg.toStdString();
    EXPECT_TEXT(row("P1"), "1000/10/0/202312") << "the normal row as it was; the self-check is gone";
    EXPECT_TEXT(row("P2"), "");
    EXPECT_TEXT(row("P3"), "");
    EXPECT_TEXT(row("P4"), p4);
    EXPECT_EQ(count("zcgzxjmxb", "ffyf = '202311'"), 1);
    EXPECT_EQ(count("zcgzxjmxbbg"), 0);
}

// The merge and its undo match a self-check row to its normal row by the person, also in a month
// of a thousand people and more: no detail table or copy table is scanned inside a per-row
// subquery or a join.
TEST_F(MergeTest, TheMergeFindsEachPersonsRowsByKeyInALargeMonth)
{
    const QString people = QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1500) ");
    const QString insert = QStringLiteral(
        "INSERT INTO zcgzxjmxb (id, kjywrbm, xm, zzlx, zzhm, sdxm, qsrq, zzrq, ffyf, yfgz, ynssde, sl, sskcs, ynse, bzssd, "
        "sjynse, cbbz, wysbh, zcyf) SELECT i + %1, '%2', 'P' || i, 10, 'P' || i, '0100', '2023-12-01', '2023-12-31', "
        "'202312', 1000, 1000, 0.1, 0, 10, 0, 10, %3, '', '%4' FROM n");
    // The normal rows get ids 1 to 1500 and the self-check rows 10001 to 11500, so the two sets
    // cannot collide, while both have the same 1500 persons.
    exec(people + insert.arg(0).arg(kAgent).arg(0).arg(QStringLiteral("202312")));
    exec(people + insert.arg(10000).arg(kAgent).arg(2).arg(QStringLiteral("202402")));
    selfCheck(W2, "202402");
    // Planner statistics from nearly empty tables could lead to other query plans than those of a
    // filled database. They are refreshed again after the merge, which has added at least 1500
    // rows to the copy table.
    DBRefreshPlannerStats();

    const wexotest::IssuedStatements merged = wexotest::recordStatements([&] { ASSERT_TRUE(HBZCMXData(TRunState::Current().Agent, W2)); });
    EXPECT_EQ(count("zcgzxjmxbbg", "xzcs = 1 AND xzzclb = 1"), 1500);
    DBRefreshPlannerStats();
    const wexotest::IssuedStatements undone = wexotest::recordStatements([&] {
        QString msg;
        ASSERT_TRUE(CancleZcHb(TRunState::Current().Agent, W2, msg)) << msg.toStdString();
    });
    const QSet<QString> large{QStringLiteral("ZCGZXJMXB"), QStringLiteral("ZCGZXJMXBBG")};
    int checked = 0;
    for (const wexotest::IssuedStatements* run : {&merged, &undone})
        for (const auto& [sql, issued] : *run) {
            const QStringList faults = wexotest::nestedScans(sql, issued.params, large);
            // The comparison counts as 0 or 1, and the search also matches the copy table, whose
            // name begins with the same letters. The check after the loop requires more than six
            // such statements, so a recording that caught none cannot pass.
            checked += sql.contains(QStringLiteral("zcgzxjmxb"), Qt::CaseInsensitive);
            EXPECT_TRUE(faults.isEmpty()) << sql.toStdString() << "\n  " << faults.join(QStringLiteral("\n  ")).toStdString();
        }
    EXPECT_GT(checked, 6);
}

TEST_F(MergeTest, SelfChecksOfTwoMonthsMergeAtTheirOwnLevels)
{
    wageRow(1, "P1", "202312", 1000, 10, 0, "202312");
    wageRow(2, "P1", "202311", 900, 9, 0, "202311");
    wageRow(3, "P1", "202312", 10, 11, 2, "202402");
    wageRow(4, "P1", "202311", 10, 12, 2, "202402");
    // A copy of level 4 already exists for 202311, so its merge takes level 5, while 202312 has
    // none and takes 1. The level is counted for each income month, not for the declaration.
    exec(QStringLiteral("INSERT INTO zcgzxjmxbbg (kjywrbm, zzlx, zzhm, qsrq, zzrq, ffyf, cbbz, zcyf, xzcs, xzzclb) VALUES "
                        "('%1', 10, 'X', '2023-11-01', '2023-11-30', '202311', 0, '202311', 4, 1)")
             .arg(kAgent));
    selfCheck(W2, "202402");
    exec(QStringLiteral("INSERT INTO sbfb (kjywrbm, wysbh, sbyf, sdyf, sbzt) VALUES ('%1', '%2', '202402', '202311', 0)")
             .arg(kAgent, W2));
    ASSERT_TRUE(HBZCMXData(TRunState::Current().Agent, W2));
    EXPECT_EQ(count("zcgzxjmxbbg", "ffyf = '202312' AND xzcs = 1"), 2);
    EXPECT_EQ(count("zcgzxjmxbbg", "ffyf = '202311' AND xzcs = 5"), 2);
    EXPECT_EQ(count("zcgzxjmxb", "cbbz = 0"), 2);
}

TEST_F(MergeTest, TheForeignCurrencyRowsOfTheMonthAreReplaced)
{
    // Currency rows are replaced instead of added: 100 becomes 150 and not 250, and the row left
    // has cbbz 0. The undo brings the 100 back.
    exec(QStringLiteral("INSERT INTO wjrybzjepjb (id, kjywrbm, zzlx, zzhm, qsrq, zzrq, cbbz, zcyf, zflx, bz, je, pj) "
                        "VALUES (1, '%1', 99, 'F1', '2023-12-01', '2023-12-31', 0, '202402', 1, 'USD', 100, 7), "
                        "(2, '%1', 99, 'F1', '2023-12-01', '2023-12-31', 2, '202402', 1, 'USD', 150, 7)")
             .arg(kAgent));
    selfCheck(W2, "202402");
    ASSERT_TRUE(HBZCMXData(TRunState::Current().Agent, W2));
    EXPECT_TEXT(scalar("SELECT group_concat(je || '/' || cbbz) FROM wjrybzjepjb").toString(), "150/0");
    QString msg;
    ASSERT_TRUE(CancleZcHb(TRunState::Current().Agent, W2, msg)) << msg.toStdString();
    EXPECT_TEXT(scalar("SELECT group_concat(je || '/' || cbbz) FROM wjrybzjepjb").toString(), "100/0");
}

TEST_F(MergeTest, SummaryItemsAreSummedAndNoneIsLost)
{
    exec(QStringLiteral("INSERT INTO kjsbhzb (kjywrbm, wysbh, hzxmbm, ffyf, nsrs, jsje, sk, bs) VALUES "
                        "('%1', '%2', '0100', '202401', 3, 1000.10, 10.01, 0), ('%1', '%2', '0100', '202401', 1, 200.2, 2.02, 1), "
                        "('%1', '%2', '0101', '202401', 2, 500, 5, 0), ('%1', '%2', '0105', '202401', 1, 70, 7, 1)")
             .arg(kAgent, kW));
    // With 0 the call reports success and writes nothing, so the result alone does not tell
    // whether a merge took place.
    giNeedGenHZWJ = 0;
    const QString before = dump("kjsbhzb");
    ASSERT_TRUE(HBXZHZBData(TRunState::Current().Agent, kW));
    EXPECT_TEXT(dump("kjsbhzb"), before);
    giNeedGenHZWJ = 1;
    ASSERT_TRUE(HBXZHZBData(TRunState::Current().Agent, kW));
    // Item 0100 has both kinds of row: 1000.10 + 200.2 = 1200.3 and 10.01 + 2.02 = 12.03. Item
    // 0105 has a bs 1 row alone and must survive as a bs 0 row; 0101 stays as it is.
    EXPECT_TEXT(scalar("SELECT group_concat(hzxmbm || '/' || jsje || '/' || sk || '/' || bs, ';') FROM (SELECT * FROM "
                     "kjsbhzb ORDER BY hzxmbm)")
                  .toString(),
        "0100/1200.3/12.03/0;0101/500/5/0;0105/70/7/0");
}

// Compares statement texts without opening a database, so the forms for other database types can
// be checked with no server.
TEST(CorrectionStatements, ColumnListsAndServerForms)
{
    using namespace Zcxz;
    // The star is replaced by the table's columns, with the prefix before each. An explicit list
    // passes through unchanged, an unknown table keeps its star, and type 5 gives an empty text.
    EXPECT_TEXT(GetSQLCols("cztfyjseb", "a.*", 0), "a.KJYWRBM, a.FFYF, a.DYYJSE");
    EXPECT_TEXT(GetSQLCols("cztfyjseb", "ID, XM", 0), "ID, XM");
    EXPECT_TEXT(GetSQLCols("nosuchtable", "*", 0), "*");
    EXPECT_TRUE(GetSQLCols("zcgzxjmxbbg", "*", 3).startsWith("ID, KJYWRBM, GH"));
    EXPECT_TRUE(GetSQLCols("zcgzxjmxb", "*", 2).startsWith("KJYWRBM, GH"));
    EXPECT_TEXT(GetSQLCols("zcgzxjmxb", "*", 5), "");
    EXPECT_TRUE(GetSQLCols("qynjb", "a.*", 2).contains("a.SSKCS, a.YNSE")) << "every item prefixed";
    EXPECT_FALSE(GetSQLCols_BkZc("zcgzxjmxb", "*", 2).contains("CBBZ"));
    EXPECT_TRUE(IsBgTable("SBZBBG"));
    EXPECT_FALSE(IsBgTable("sbzb"));

    // With backup true the live table is read, so there is no level in the condition; with false
    // the copy table is the source, and the level and class 0 narrow it.
    TXzContext c;
    c.backup = true;
    c.block = 3;
    c.dbType = 2;
    EXPECT_TEXT(BlockBoundStatement(c, "zcgzxjmxb", "zcyf", "A", "202401", 0).text,
        "SELECT max(id) AS bound FROM (SELECT TOP 3 id FROM zcgzxjmxb WHERE kjywrbm = :a AND zcyf = :k AND id > :lo "
        "ORDER BY id) t");
    // Type 3 is the Oracle form. Oracle assigns ROWNUM before it sorts, so the ordered SELECT
    // stands inside and the limit outside. In a single SELECT the three rows would be picked
    // before the ordering.
    c.dbType = 3;
    c.backup = false;
    EXPECT_TEXT(BlockBoundStatement(c, "zcgzxjmxbbg", "zcyf", "A", "202401", 0).text,
        "SELECT max(id) AS bound FROM (SELECT id FROM zcgzxjmxbbg WHERE kjywrbm = :a AND zcyf = :k AND xzzclb = 0 AND "
        "xzcs = :l AND id > :lo ORDER BY id) WHERE ROWNUM <= 3");
    // The range is open below and closed above. When a block ends at id 30 and the next one takes
    // 30 as its lower bound, no row is copied twice or left out.
    EXPECT_TRUE(CopyStatement(c, "zcgzxjmxbbg", "zcgzxjmxb", "zcyf", "A", "202401", true, 0, 9)
                    .text.endsWith("AND id > :lo AND id <= :hi ORDER BY id"));

    c.dbType = 2;
    c.backup = true;
    c.level = 2;
    EXPECT_TEXT(CopyStatement(c, "kjsdsbgb", "kjsdsbgbbg", "wysbh", "A", "W", true, 0, 9).text,
        "INSERT INTO kjsdsbgbbg (" + GetSQLCols("kjsdsbgb", "*", 2) + ", XZCS) SELECT " + GetSQLCols("kjsdsbgb", "*", 2)
            + ", :l FROM kjsdsbgb WHERE kjywrbm = :a AND wysbh = :k AND id > :lo AND id <= :hi");
    EXPECT_TRUE(GetSQLCols("kjsdsbgb", "*", 3).startsWith("ID, KJYWRBM"));

    const TDetailTable& wage = *FindDetailTable("ZCGZXJMXB");
    // The tax columns are taken over, while SJYNSE and YFGZ are added with NULL as 0. CBBZ 99 is a
    // mark for the time of the merge; after HBZCMXData() the normal rows carry 0.
    EXPECT_TEXT(MergeStatement(wage, 2, "A", "202312").text,
        "UPDATE a SET YNSSDE = b.YNSSDE, SL = b.SL, SSKCS = b.SSKCS, YNSE = b.YNSE, BZSSD = b.BZSSD, SJYNSE = "
        "COALESCE(a.SJYNSE, 0) + COALESCE(b.SJYNSE, 0), YFGZ = COALESCE(a.YFGZ, 0) + COALESCE(b.YFGZ, 0), CBBZ = 99 "
        "FROM ZCGZXJMXB a INNER JOIN ZCGZXJMXB b ON b.KJYWRBM = a.KJYWRBM AND b.ZZLX = a.ZZLX AND b.ZZHM = a.ZZHM AND "
        "b.FFYF = a.FFYF AND b.CBBZ = 2 WHERE a.KJYWRBM = :a AND a.FFYF = :m AND a.CBBZ = 0");
    // Type 3 sets the columns from a subquery instead of a join. ROWNUM = 1 matters because a
    // subquery assigned to columns may return just one row, and a second match would be an error.
    const QString oracle = MergeStatement(*FindDetailTable("FGZXJB"), 3, "A", "202312").text;
    EXPECT_TRUE(oracle.startsWith("UPDATE FGZXJB a SET (YNSSDE, SL, SSKCS, YNSE, FYKCBZ, SJYNSE, SRE) = (SELECT b.YNSSDE"));
    EXPECT_TRUE(oracle.contains("AND a.ID = b.ZCID AND ROWNUM = 1), CBBZ = 99"));
    EXPECT_TRUE(MergeStatement(wage, 5, "A", "202312").text.isEmpty());
}

TEST(CorrectionStatements, MonthTexts)
{
    EXPECT_TEXT(GetCNYM("201109"), QStringLiteral("2011年09月"));
    EXPECT_TEXT(f_Zcxz::GetYM(QStringLiteral("2011年09月")), "201109");
    EXPECT_EQ(GetZzrq("201112"), QDate(2011, 12, 31));
    EXPECT_EQ(GetZzrq("202302"), QDate(2023, 2, 28));
    EXPECT_EQ(SendRefreshMainFormMsg(), 0);
}

// ---- the foreigners' change file --------------------------------------------------------------

class ForeignChangeTest : public CorrectionTest {
protected:
    void SetUp() override
    {
        CorrectionTest::SetUp();
        // A foreigner registered in two periods under the old number, with wage rows and a copy.
        for (const auto& [id, sd, bd] : { std::tuple { 1, "202301", "202312" }, std::tuple { 2, "202401", "999999" } })
            exec(QStringLiteral("INSERT INTO nsrjcxxzb (id, kjywrbm, zzlx, zzhm, xm, xmyw, gj, xb, csny, sdyf, bdyf, "
                                "cbbz, sfysc) VALUES (%1, '%2', 99, 'OLD1', '旧名', 'John O''Neil', '840', 1, "
                                "'1980-05-01', '%3', '%4', 0, 0)")
                     .arg(id)
                     .arg(kAgent, sd, bd));
        exec(QStringLiteral("INSERT INTO wjryjcxxb (id, kjywrbm, zzlx, zzhm, xmzw) VALUES (1, '%1', 99, 'OLD1', '旧名')")
                 .arg(kAgent));
        exec(QStringLiteral("INSERT INTO wjryrcxxb (kjywrbm, zzlx, zzhm, rjsj) VALUES ('%1', 99, 'OLD1', '2001-01-01')")
                 .arg(kAgent));
        exec(QStringLiteral("INSERT INTO zcgzxjmxb (id, kjywrbm, zzlx, zzhm, qsrq, zzrq, ffyf, cbbz, zcyf) VALUES (1, '%1', "
                            "99, 'OLD1', '2024-01-01', '2024-01-31', '202401', 0, '202401')")
                 .arg(kAgent));
        exec(QStringLiteral("INSERT INTO zcgzxjmxbbg (id, kjywrbm, zzlx, zzhm, qsrq, zzrq, ffyf, cbbz, zcyf, xzcs, xzzclb) "
                            "VALUES (1, '%1', 99, 'OLD1', '2024-01-01', '2024-01-31', '202401', 0, '202401', 1, 0)")
                 .arg(kAgent));
        // bfgzb is not among the tables a change of number reaches; this row is there to show that
        // it keeps OLD1.
        exec(QStringLiteral("INSERT INTO bfgzb (kjywrbm, zzlx, zzhm, qsrq, zzrq, cbbz, zcyf) VALUES ('%1', 99, 'OLD1', "
                            "'2024-01-01', '2024-01-31', 0, '202401')")
                 .arg(kAgent));
    }
    QString file(const QString& header, const QString& body)
    {
        // Static, so each call gets a new file name even when one test writes several files.
        static int n = 0;
        const QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><DZSBB><WJRYXX>%1%2</WJRYXX></DZSBB>")
                                 .arg(header, body);
        return wexotest::writeFile(work.path(), QStringLiteral("wj%1.xml").arg(++n), text.toUtf8());
    }
    QString header(const QString& wjlx = "23", const QString& agent = kAgent)
    {
        return QStringLiteral("<BTXX KJYWRBM=\"%1\" KJYWRMC=\"x\" SWDJZH=\"1\" FFYF=\"202401\" SBRQ=\"2024-02-01\" "
                              "WJLX=\"%2\" FILEVERSION=\"1\"/>")
            .arg(agent, wjlx);
    }
    QString person(const QString& zzhm, const QString& yw = "John O'Neil")
    {
        // toHtmlEscaped() leaves the apostrophe alone, so it is replaced afterwards. The number
        // goes in unescaped, which lets a test pass the character reference for a tab and have the
        // parser turn it into one.
        return QStringLiteral("<ROW ZWXM=\"新名\" YWXM=\"%1\" ZZHM=\"%2\" HZHM=\"H1\" XB=\"1\" CSNY=\"19800501\" GJ=\"840\" "
                              "XDGJM=\"是\" CSDZW=\"\" CSDYW=\"\" JWDZZW=\"\" JWDZYW=\"\" JLZLX=\"台胞证\" JLZHM=\"J1\" "
                              "LDJYZHM=\"L1\" ZY=\"01\" JNZW=\"中层\" JWZW=\"高层\" RZQX=\"2\" YJZHSJ=\"3\" "
                              "YJLJSJ=\"2025/01/01\" JWPQDWZWMC=\"\" JWPQDWYWMC=\"\" JWPQDWZWDZ=\"\" JWPQDWYWDZ=\"\" "
                              "NSRZT=\"正常\"/>")
            .arg(yw.toHtmlEscaped().replace("'", "&apos;"), zzhm);
    }
    QString goodBody()
    {
        // Two persons with a comment and an unrelated element between them, three entry records
        // for NEW1 that write the date in three ways, one of them with blanks around the number,
        // and three employers. The entry records are not in date order.
        return "<JBXX>" + person("NEW1") + "<!-- c --><X/>" + person("NEW2", "Nobody") + "</JBXX>"
            + "<CRJJL><ROW ZZHM=\" NEW1 \" RJSJ=\"2009-03-01\" LJSJ=\"\"/><ROW ZZHM=\"NEW1\" RJSJ=\"2010.07.15\" "
              "LJSJ=\"2010.08.01\"/><ROW ZZHM=\"NEW1\" RJSJ=\"20090901\" LJSJ=\"\"/></CRJJL>"
            + "<QTRZDWXX><ROW ZZHM=\"NEW1\" DWMC=\"U1\" SWDJZH=\"S1\" DWDZ=\"\" YZBM=\"\" DWDH=\"\"/>"
              "<ROW ZZHM=\"NEW1\" DWMC=\"U2\" SWDJZH=\"S2\" DWDZ=\"\" YZBM=\"\" DWDH=\"\"/>"
              "<ROW ZZHM=\"NEW1\" DWMC=\"U3\" SWDJZH=\"S3\" DWDZ=\"\" YZBM=\"\" DWDH=\"\"/></QTRZDWXX>";
    }
};

TEST_F(ForeignChangeTest, RefusedFilesWriteNothing)
{
    const QString before = snapshot();
    struct Case {
        const char* what;
        QString path;
        QString reason;
    };
    const QList<Case> cases {
        { "the file the system sends", file(header("20"), goodBody()), QStringLiteral("文件类型不对！") },
        { "another agent", file(header("23", "B0002"), goodBody()), QStringLiteral("该文件不属于当前扣缴义务人！") },
        { "no header", file("", goodBody()), QStringLiteral("文件类型不对！") },
        { "broken XML", wexotest::writeFile(work.path(), "bad.xml", "<?xml version=\"1.0\"?><DZSBB><WJRYXX>"),
            QStringLiteral("解析外籍更新文件出错！") },
        { "missing", work.file("none.xml"), QStringLiteral("XML文件不存在！") },
    };
    for (const Case& c : cases) {
        QString msg;
        EXPECT_FALSE(ImportWJNSR(TRunState::Current(), c.path, msg)) << c.what;
        EXPECT_TEXT(msg, QStringLiteral("导入结果如下：\r\n") + c.reason) << c.what;
        EXPECT_TEXT(snapshot(), before) << c.what;
    }
}

TEST_F(ForeignChangeTest, ThePersonIsRenumberedEverywhereAndAnUnknownOneIsListed)
{
    QString msg;
    ASSERT_TRUE(ImportWJNSR(TRunState::Current(), file(header(), goodBody()), msg));
    // The result is true although one of the two persons was not found. The message carries the
    // counts and the reasons, so a caller has to read it as well.
    EXPECT_TEXT(msg, QStringLiteral("导入结果如下：一共2条，成功导入1条。\r\n不存在该纳税人信息，无需更新！\r\n"));
    // Two rows, as both periods of the person are changed. In the codes 是 becomes 1 and 中层 becomes
    // 2, and pym is set to an empty text along with the new name.
    EXPECT_EQ(count("nsrjcxxzb", "zzhm = 'NEW1' AND xm = '新名' AND xdgjm = '1' AND zw = '2' AND pym = ''"), 2);
    EXPECT_EQ(count("nsrjcxxzb", "zzhm = 'OLD1'"), 0);
    // rjsj takes the latest entry date, 2010-07-15, which is the second record in the file. Of the
    // three employers the first and the third are kept, U1 and U3.
    EXPECT_TEXT(scalar("SELECT zzhm || '/' || rjsj || '/' || jlzlx || '/' || jnrzdw || '/' || jnspdwmc || '/' || yjljsj || "
                     "'/' || sfxz || '/' || xmyw FROM wjryjcxxb")
                  .toString(),
        "NEW1/2010-07-15/3/U1/U3/2025-01-01/0/John O'Neil");
    // The file's three records replace the stored one of 2001-01-01, which is no longer in the
    // list.
    EXPECT_TEXT(scalar("SELECT group_concat(zzhm || '/' || rjsj, ';') FROM (SELECT * FROM wjryrcxxb ORDER BY rjsj)").toString(),
        "NEW1/2009-03-01;NEW1/2009-09-01;NEW1/2010-07-15");
    EXPECT_EQ(count("zcgzxjmxb", "zzhm = 'NEW1'"), 1);
    EXPECT_EQ(count("zcgzxjmxbbg", "zzhm = 'NEW1'"), 1) << "the change copies follow the person";
    EXPECT_EQ(count("bfgzb", "zzhm = 'OLD1'"), 1) << "tables outside the list keep the old number";
}

TEST_F(ForeignChangeTest, AnAmbiguousPersonOrAFailedMoveChangesNothing)
{
    // OLD2 agrees with OLD1 in English name, nationality, sex and birth date, so the file cannot
    // say which of them is meant. Neither is changed.
    exec(QStringLiteral("INSERT INTO nsrjcxxzb (id, kjywrbm, zzlx, zzhm, xm, xmyw, gj, xb, csny, sdyf, bdyf, cbbz, sfysc) "
                        "VALUES (3, '%1', 99, 'OLD2', 'x', 'John O''Neil', '840', 1, '1980-05-01', '202401', '999999', 0, 0)")
             .arg(kAgent));
    QString before = snapshot();
    QString msg;
    ASSERT_TRUE(ImportWJNSR(TRunState::Current(), file(header(), "<JBXX>" + person("NEW1") + "</JBXX>"), msg));
    EXPECT_TRUE(msg.contains(QStringLiteral("成功导入0条")));
    EXPECT_TRUE(msg.contains(QStringLiteral("无法确定需更新的纳税人")));
    EXPECT_TEXT(snapshot(), before);

    exec("DELETE FROM nsrjcxxzb WHERE id = 3");
    // The copies of the wage rows are one of the tables renumbered. When their update is stopped,
    // whatever has already been changed for the person must be undone too.
    exec("CREATE TRIGGER no_move BEFORE UPDATE ON zcgzxjmxbbg BEGIN SELECT RAISE(ABORT, 'no'); END");
    before = snapshot();
    TNsrInfoList list;
    QString reason;
    ASSERT_TRUE(ParseWJChangeZZHM(TRunState::Current().Agent, file(header(), goodBody()), list, reason));
    EXPECT_FALSE(ImportWJNSR_SBDR(TRunState::Current(), list[0], msg));
    EXPECT_TRUE(msg.contains("ZCGZXJMXBBG")) << msg.toStdString();
    EXPECT_TEXT(snapshot(), before) << "the person is rolled back whole";
}

TEST_F(ForeignChangeTest, ANumberHeldByAnotherPersonOrAnEmptyOneIsRefused)
{
    // Another foreigner of the agent already holds NEW1, with a wage row of their own.
    exec(QStringLiteral("INSERT INTO nsrjcxxzb (id, kjywrbm, zzlx, zzhm, xm, xmyw, gj, xb, csny, sdyf, bdyf, cbbz, sfysc) "
                        "VALUES (3, '%1', 99, 'NEW1', '李四', 'Li Si', '156', 1, '1990-01-01', '202401', '999999', 0, 0)")
             .arg(kAgent));
    // If the number were taken over, this row and the wage of OLD1 would stand under one number
    // for the same period, with nothing in the number to part them again.
    exec(QStringLiteral("INSERT INTO zcgzxjmxb (id, kjywrbm, zzlx, zzhm, qsrq, zzrq, ffyf, cbbz, zcyf) VALUES (2, '%1', "
                        "99, 'NEW1', '2024-01-01', '2024-01-31', '202401', 0, '202401')")
             .arg(kAgent));
    const QString before = snapshot();
    struct Case {
        const char* what;
        QString number;
        QString reason;
    };
    // The number is stripped of blanks at both ends, a tab and the wide blank U+3000 included, and
    // compared without regard to letter case. A number with nothing left is refused with a reason
    // of its own.
    const QList<Case> cases {
        { "held", "NEW1", QStringLiteral("证照号码【NEW1】已是纳税人【李四】的证照号码，外籍人员【新名】不予更新！") },
        { "held, in another letter case", "new1", QStringLiteral("已是纳税人【李四】的证照号码") },
        // blanks around the number are no other number
        { "held, a blank after", "NEW1 ", QStringLiteral("证照号码【NEW1】已是纳税人【李四】的证照号码") },
        { "held, a blank before", " NEW1", QStringLiteral("证照号码【NEW1】已是纳税人【李四】的证照号码") },
        { "held, a tab after", "NEW1&#9;", QStringLiteral("证照号码【NEW1】已是纳税人【李四】的证照号码") },
        { "held, a wide blank after", QStringLiteral("NEW1\u3000"), QStringLiteral("证照号码【NEW1】已是纳税人【李四】") },
        { "held, lower case and a blank", " new1 ", QStringLiteral("证照号码【NEW1】已是纳税人【李四】") },
        { "empty", "", QStringLiteral("外籍人员【新名】的新证照号码为空，不予更新！") },
        { "blank", "  ", QStringLiteral("外籍人员【新名】的新证照号码为空，不予更新！") },
    };
    for (const Case& c : cases) {
        QString msg;
        ASSERT_TRUE(ImportWJNSR(TRunState::Current(), file(header(), "<JBXX>" + person(c.number) + "</JBXX>"), msg)) << c.what;
        EXPECT_TRUE(msg.contains(QStringLiteral("成功导入0条"))) << c.what << ": " << msg.toStdString();
        EXPECT_TRUE(msg.contains(c.reason)) << c.what << ": " << msg.toStdString();
        EXPECT_TEXT(snapshot(), before) << c.what;
    }
    // Its own number in another letter case is no other person's.
    QString msg;
    // The check for a holder has to leave out the person being updated, who is registered under
    // OLD1; otherwise this number would be refused as taken.
    ASSERT_TRUE(ImportWJNSR(TRunState::Current(), file(header(), "<JBXX>" + person("old1") + "</JBXX>"), msg));
    EXPECT_TRUE(msg.contains(QStringLiteral("成功导入1条"))) << msg.toStdString();
    EXPECT_EQ(count("nsrjcxxzb", "zzhm = 'NEW1' AND xm = '李四'"), 1);
    EXPECT_EQ(count("zcgzxjmxb", "zzhm = 'NEW1'"), 1);

    // A free number with blanks and small letters is written as the register keeps numbers.
    ASSERT_TRUE(ImportWJNSR(TRunState::Current(), file(header(), "<JBXX>" + person(" new9&#9;") + "</JBXX>"), msg));
    EXPECT_TRUE(msg.contains(QStringLiteral("成功导入1条"))) << msg.toStdString();
    // LIKE ignores the case of ASCII letters in SQLite and the % signs admit blanks, while COLLATE
    // BINARY asks for the exact text. Equal counts mean that no row holds another spelling, such
    // as new9 or one with a blank.
    for (const char* table : { "nsrjcxxzb", "wjryjcxxb", "wjryrcxxb", "zcgzxjmxb", "zcgzxjmxbbg" })
        EXPECT_EQ(count(table, "zzhm = 'NEW9' COLLATE BINARY"), count(table, "zzhm LIKE '%NEW9%'")) << table;
    EXPECT_EQ(count("nsrjcxxzb", "zzhm = 'NEW9' COLLATE BINARY"), 2);
    EXPECT_EQ(count("zcgzxjmxb", "zzhm = 'NEW9' COLLATE BINARY"), 1);
}

TEST_F(ForeignChangeTest, ParseConversionsAndProgress)
{
    TNsrInfoList list;
    QString reason;
    ASSERT_TRUE(ParseWJChangeZZHM(TRunState::Current().Agent, file(header(), goodBody()), list, reason)) << reason.toStdString();
    ASSERT_EQ(list.size(), 2) << "only ROW elements count";
    EXPECT_EQ(list[0].CRJJL.size(), 3) << "the trimmed number finds its person";
    EXPECT_TEXT(list[0].DW1MC, "U1");
    EXPECT_TEXT(list[0].DW2MC, "U3");
    EXPECT_TEXT(list[0].YWXM, "John O'Neil");

    EXPECT_TEXT(RepalceDate("2008.05.01"), "2008-05-01");
    EXPECT_TEXT(RepalceDate("2008/05/01"), "2008-05-01");
    EXPECT_TEXT(RepalceDate("20080501"), "2008-05-01");
    EXPECT_TEXT(GetJLZLX_DM(" 台胞证 "), "3");
    EXPECT_TEXT(GetXB_DM("x"), "9");
    EXPECT_TEXT(GetYW_01("否"), "0");
    EXPECT_TEXT(ConvertDyh("O'N"), "O''N");
    EXPECT_TRUE(WJRYRCXXBInsertSQL(3).contains("VALUES (SEQ_WJRYRCXXB.NEXTVAL, "));
    EXPECT_FALSE(WJRYRCXXBInsertSQL(0).contains("SEQ_"));
    // OracleDateChange() has no argument for the database type, so the global is switched to type
    // 3 for these lines. It must go back to 0 before the import below, which runs on the desktop
    // database.
    gdtLocalDBType = 3;
    EXPECT_TEXT(OracleDateChange("2008.05.01", "YYYY-MM-DD"), "to_date('2008-05-01','YYYY-MM-DD')");
    // 30 February is no date and leaves the literal empty, but still inside to_date(); an empty
    // input gives the bare empty literal.
    EXPECT_TEXT(OracleDateChange("2008-02-30", "YYYY-MM-DD"), "to_date('','YYYY-MM-DD')");
    EXPECT_TEXT(OracleDateChange("", "YYYY-MM-DD"), "''");
    gdtLocalDBType = 0;
    // The values fit 10 + 90 * i / n with halves rounded to the even number: for n = 4, 32.5 gives
    // 32 and 77.5 gives 78. For n = 3 the steps are whole.
    for (const auto& [n, expected] : { std::pair { 4, QList<int> { 10, 32, 55, 78 } }, std::pair { 3, QList<int> { 10, 40, 70 } } }) {
        QList<int> got;
        for (int i = 0; i < n; ++i)
            got << WJProgressPosition(i, n);
        EXPECT_EQ(got, expected);
    }

    TNsrxxInfo p = list[0];
    p.CRJJL = { TCRJJL { "", "" } };
    QString msg;
    EXPECT_FALSE(ImportWJNSR_SBDR(TRunState::Current(), p, msg));
    EXPECT_EQ(count("nsrjcxxzb", "zzhm = 'OLD1'"), 2) << "a bad entry date stops the person before any change";
}

} // namespace
