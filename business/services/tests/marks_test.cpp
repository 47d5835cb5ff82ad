/*
 * Checks how the update marks of a declaration are kept in step between the record in memory and
 * the tables SBZB (one row per declaration) and SBCB (one row per category). SetSBBUpdateStatus
 * carries one changed flag from the record to the tables, adding rows that are not there.
 * GetSBBUpdateStatus goes the other way and loads the open declaration of the accounting month.
 * The tests set record.WYSBH by hand to choose which declaration is held, then compare the record
 * with the rows.
 */
#include "ServicesFixture.h"

#include "f_BusinFunc.h"

namespace {

// The helpers reach the tables directly, past the services being tested, so a test can set up
// states such as a category without its master. The default month, 201112, equals the accounting
// month of the run state.
class MarksTest : public ServicesDbTest {
protected:
    void addMaster(const QString& number, int sbbz, const QString& month = QStringLiteral("201112"))
    {
        exec("INSERT INTO SBZB (kjywrbm, wysbh, sbyf, sbbz, yhm) VALUES ('A001', :n, :m, :b, 'op1')",
             {{"n", number}, {"m", month}, {"b", sbbz}});
    }
    void addCategory(const QString& number, int lbid, int gxbz)
    {
        exec("INSERT INTO SBCB (kjywrbm, wysbh, lbid, gxbz) VALUES ('A001', :n, :c, :g)",
             {{"n", number}, {"c", lbid}, {"g", gxbz}});
    }
    QVariant gxbz(const QString& number, int lbid)
    {
        return scalar("SELECT gxbz FROM SBCB WHERE kjywrbm = 'A001' AND wysbh = :n AND lbid = :c",
                      {{"n", number}, {"c", lbid}});
    }
    int masters(const QString& number)
    {
        return count("SELECT COUNT(*) FROM SBZB WHERE wysbh = :n", {{"n", number}});
    }
};

}  // namespace

TEST_F(MarksTest, NothingHeldOrNoFlagWritesNothing)
{
    // No declaration number is held yet, so the call has nowhere to write and still reports
    // success.
    EXPECT_TRUE(SetSBBUpdateStatus(TRunState::Current(), 4, true));
    EXPECT_EQ(count("SELECT COUNT(*) FROM SBZB"), 0);
    record.WYSBH = "W1";
    // These numbers have no flag: the valid ones are 1 to 16, 18 and 20 to 23. They are ignored
    // without an error.
    for (int c : {0, 17, 19, 24, -1})
        EXPECT_TRUE(SetSBBUpdateStatus(TRunState::Current(), c, true)) << c;
    EXPECT_EQ(count("SELECT COUNT(*) FROM SBZB"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM SBCB"), 0);
}

TEST_F(MarksTest, EveryCategoryIsWrittenOnlyOnChangeAnd16And18AreSeparate)
{
    // The blanks around the number are deliberate. It has to match the master W1, and the count of
    // one master below shows that no second row was made.
    record.WYSBH = " W1 ";
    addMaster("W1", 0);
    const QList<int> categories{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 18, 20, 21, 22, 23};
    for (int c : categories) {
        ASSERT_TRUE(SetSBBUpdateStatus(TRunState::Current(), c, true)) << c;
        EXPECT_EQ(gxbz("W1", c).toInt(), 1) << c;
        EXPECT_TRUE(record.Flag(c)) << c;
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM SBCB"), categories.size());
    EXPECT_EQ(masters("W1"), 1);

    // Unchanged flag: no statement (a change made behind its back stays).
    exec("UPDATE SBCB SET gxbz = 0 WHERE lbid = 4");
    EXPECT_TRUE(SetSBBUpdateStatus(TRunState::Current(), 4, true));
    // The 0 set by hand survives because the comparison is made with the record's flag, which was
    // already true, and not with the row.
    EXPECT_EQ(gxbz("W1", 4).toInt(), 0);
    // A change back to false is written.
    EXPECT_TRUE(SetSBBUpdateStatus(TRunState::Current(), 18, false));
    EXPECT_EQ(gxbz("W1", 18).toInt(), 0);
    EXPECT_EQ(gxbz("W1", 16).toInt(), 1);
    EXPECT_FALSE(record.Flag(18));
    EXPECT_TRUE(record.Flag(16));
}

TEST_F(MarksTest, MissingRowsAreAddedAndAnExistingCategoryRowIsUpdated)
{
    record.WYSBH = "W2";
    // Neither row: both inserted with the accounting month and operator.
    ASSERT_TRUE(SetSBBUpdateStatus(TRunState::Current(), 5, true));
    // Joining the columns checks three values at once: the month, sbbz 0 for a declaration still
    // open, and the operator.
    EXPECT_EQ(scalar("SELECT sbyf || '/' || sbbz || '/' || yhm FROM SBZB WHERE wysbh = 'W2'").toString(),
              QStringLiteral("201112/0/op1"));
    EXPECT_EQ(gxbz("W2", 5).toInt(), 1);

    // Master missing but category row present: the master is added and gxbz updated.
    record.WYSBH = "W3";
    addCategory("W3", 8, 0);
    ASSERT_TRUE(SetSBBUpdateStatus(TRunState::Current(), 8, true));
    EXPECT_EQ(masters("W3"), 1);
    EXPECT_EQ(gxbz("W3", 8).toInt(), 1);
}

TEST_F(MarksTest, DeclaredNumberIsNeverReopened)
{
    // W4 is already declared (sbbz 1) while W5 is open in the same month and has category 2
    // marked.
    addMaster("W4", 1);
    addCategory("W4", 4, 0);
    addMaster("W5", 0);
    addCategory("W5", 2, 1);
    record.WYSBH = "W4";   // held from before the declaration was sent
    EXPECT_TRUE(SetSBBUpdateStatus(TRunState::Current(), 4, true));
    EXPECT_EQ(masters("W4"), 1);
    EXPECT_EQ(scalar("SELECT sbbz FROM SBZB WHERE wysbh = 'W4'").toInt(), 1);
    EXPECT_EQ(gxbz("W4", 4).toInt(), 0);
    // The record now follows the open declaration of the month, which gets the mark.
    EXPECT_EQ(record.WYSBH, QStringLiteral("W5"));
    // Flag 2 was set only in W5's row, so the record was reloaded from W5 before category 4 was
    // marked.
    EXPECT_TRUE(record.Flag(2));
    EXPECT_TRUE(record.Flag(4));
    EXPECT_EQ(gxbz("W5", 4).toInt(), 1);

    // With no declaration open any more, nothing is written.
    exec("UPDATE SBZB SET sbbz = 1 WHERE wysbh = 'W5'");
    EXPECT_TRUE(SetSBBUpdateStatus(TRunState::Current(), 6, true));
    // The stale number is dropped and the call still returns true, so success does not mean that a
    // mark was stored.
    EXPECT_TRUE(record.WYSBH.isEmpty());
    EXPECT_EQ(count("SELECT COUNT(*) FROM SBCB WHERE lbid = 6"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM SBZB"), 2);
}

TEST_F(MarksTest, FailedWriteRollsBackAndKeepsTheFlag)
{
    record.WYSBH = "W6";
    // The trigger makes every insert into SBCB abort, so the write fails at the category row, and
    // the master row must not remain either.
    exec("CREATE TRIGGER no_sbcb BEFORE INSERT ON SBCB BEGIN SELECT RAISE(ABORT, 'refused'); END");
    EXPECT_FALSE(SetSBBUpdateStatus(TRunState::Current(), 9, true));
    // The flag has to stay false. Were it set, the next call with true would see no change and the
    // mark would never be written.
    EXPECT_FALSE(record.Flag(9));
    EXPECT_EQ(masters("W6"), 0);   // the master insert went back with the failure
}

TEST_F(MarksTest, ReloadTakesTheOpenDeclarationOfTheMonth)
{
    addMaster("W7", 0);
    addCategory("W7", 4, 1);
    addCategory("W7", 16, 2);   // not a true value
    addCategory("W7", 18, 1);
    addCategory("W7", 17, 1);   // no flag: skipped
    addMaster("W8", 1);          // declared
    addCategory("W8", 5, 1);
    addMaster("W9", 0, "201111");   // another month
    addCategory("W9", 6, 1);
    // A leftover flag that the reload has to clear, as W7 has no row for category 7.
    record.Flags[7] = true;
    ASSERT_TRUE(GetSBBUpdateStatus(TRunState::Current()));
    EXPECT_EQ(record.WYSBH, QStringLiteral("W7"));
    // Only 4 and 18 may be set: 16 holds 2, 17 has no flag, 5 belongs to the declared W8, 6 to
    // another month, and 7 was left over.
    for (int c = 1; c <= 23; ++c)
        EXPECT_EQ(record.Flag(c), c == 4 || c == 18) << c;

    // No agent: the record stays as it is.
    gsCurrentEnterpriseId = "  ";
    record.Flags[3] = true;
    EXPECT_TRUE(GetSBBUpdateStatus(TRunState::Current()));
    EXPECT_TRUE(record.Flag(3));
    EXPECT_EQ(record.WYSBH, QStringLiteral("W7"));

    gsCurrentEnterpriseId = "A001";
    exec("DROP TABLE SBCB");
    EXPECT_FALSE(GetSBBUpdateStatus(TRunState::Current()));
    // A failed load also clears the number, so later marks find no declaration held and write
    // nothing.
    EXPECT_TRUE(record.WYSBH.isEmpty());
}
