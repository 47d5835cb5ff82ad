#include "DbFixture.h"

// Planner statistics come from the rows really stored: a bulk write is analysed after its commit
// (or after its own statement outside a transaction), small writes leave the statistics alone,
// and the fixed estimates earlier versions stored are replaced. Every analysis reads the table
// whole, and a table's statistics stay until its size has doubled or halved since.
class Stats : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        exec(QStringLiteral("CREATE TABLE detail (id INTEGER PRIMARY KEY, agent TEXT, month TEXT, person TEXT);"
                            "CREATE INDEX ix_detail_agent ON detail (agent, month);"
                            "CREATE INDEX ix_detail_person ON detail (person);"));
    }
    // The statistics row of an index, empty when there is none.
    QString statOf(const QString& index) {
        if (scalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = 'sqlite_stat1'")).toInt() == 0)
            return QString();
        TADOQuery q;
        EXPECT_TRUE(ExecADOQuery(QStringLiteral("SELECT stat FROM sqlite_stat1 WHERE idx = :i"), q, true,
                                 TDBParams{{QStringLiteral("i"), index}}));
        return q.IsEmpty() ? QString() : q.Fields(0).AsString();
    }
    // Rows of the one agent and month in one statement (one commit).
    void bulkRows(int n) {
        TADOQuery q;
        ASSERT_TRUE(ExecADOQuery(QStringLiteral("WITH RECURSIVE r(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM r WHERE i < :n) "
                                                "INSERT INTO detail (agent, month, person) SELECT 'A', '201112', 'Q' || i FROM r"),
                                 q, false, TDBParams{{QStringLiteral("n"), n}}));
    }
    void insertRows(int from, int n, bool inTransaction) {
        if (inTransaction) {
            ASSERT_TRUE(DBBeginTran());
        }
        TADOQuery q;
        for (int i = from; i < from + n; ++i)
            ASSERT_TRUE(ExecADOQuery(QStringLiteral("INSERT INTO detail (agent, month, person) VALUES ('A', '201112', :p)"),
                                     q, false, TDBParams{{QStringLiteral("p"), QStringLiteral("P%1").arg(i)}}));
        if (inTransaction) {
            ASSERT_TRUE(DBCommit());
        }
    }
};

TEST_F(Stats, BulkCommitIsAnalysedSmallWritesAreNot) {
    insertRows(0, 50, true);
    EXPECT_EQ(statOf(QStringLiteral("ix_detail_agent")), QString());

    // inside the transaction nothing is analysed yet; the commit of the bulk write is
    ASSERT_TRUE(DBBeginTran());
    insertRows(50, 250, false);
    EXPECT_EQ(statOf(QStringLiteral("ix_detail_agent")), QString());
    ASSERT_TRUE(DBCommit());
    EXPECT_EQ(statOf(QStringLiteral("ix_detail_agent")), QStringLiteral("300 300 300"));
    EXPECT_EQ(statOf(QStringLiteral("ix_detail_person")), QStringLiteral("300 1"));

    // a rolled-back write and a few rows more leave the statistics as they were
    insertRows(300, 20, true);
    EXPECT_EQ(statOf(QStringLiteral("ix_detail_agent")), QStringLiteral("300 300 300"));
}

TEST_F(Stats, StatementOutsideTransactionAndDeleteCountAsWrites) {
    insertRows(0, 300, true);
    // one statement outside a transaction that writes in bulk: a month's delete
    exec(QStringLiteral("DELETE FROM detail WHERE person > 'P1'"));
    const int left = scalar(QStringLiteral("SELECT count(*) FROM detail")).toInt();
    ASSERT_LT(left, 100);
    EXPECT_EQ(statOf(QStringLiteral("ix_detail_person")), QStringLiteral("%1 1").arg(left));
}

TEST_F(Stats, RefreshReplacesFixedEstimatesAndFillsMissingIndexes) {
    insertRows(0, 30, true);
    exec(QStringLiteral("ANALYZE sqlite_master;"
                        "INSERT INTO sqlite_stat1 (tbl, idx, stat) VALUES ('detail', 'ix_detail_agent', '1000000 100000 10000');"
                        "CREATE TABLE other (id INTEGER PRIMARY KEY, code TEXT);"
                        "CREATE INDEX ix_other ON other (code);"
                        "INSERT INTO other (code) VALUES ('a'), ('b'), ('c');"));
    DBRefreshPlannerStats();
    EXPECT_EQ(statOf(QStringLiteral("ix_detail_agent")), QStringLiteral("30 30 30"));
    EXPECT_EQ(statOf(QStringLiteral("ix_other")), QStringLiteral("3 1"));

    EXPECT_TRUE(DBAnalyze({QStringLiteral("no_such_table"), QStringLiteral("other")}));
}

TEST_F(Stats, PlannerUsesTheSelectiveIndexAfterABulkWrite) {
    insertRows(0, 2000, true);
    TADOQuery q;
    ASSERT_TRUE(ExecADOQuery(QStringLiteral("EXPLAIN QUERY PLAN SELECT 1 FROM detail WHERE agent = 'A' AND month = '201112' "
                                            "AND person = 'P5'"),
                             q, true));
    ASSERT_FALSE(q.IsEmpty());
    EXPECT_TRUE(q.AsString(QStringLiteral("detail")).contains(QStringLiteral("ix_detail_person")))
        << q.AsString(QStringLiteral("detail")).toStdString();
}

// A sample of the first thousand index entries sees one agent and one month only, and would give
// them as a thousand rows each out of all: the whole table's count stays in the statistics, through
// bulk writes that do not double the table, until it has doubled.
TEST_F(Stats, WholeStatisticsStayUntilTheTableHasDoubled) {
    bulkRows(3000);
    EXPECT_EQ(statOf(QStringLiteral("ix_detail_agent")), QStringLiteral("3000 3000 3000"));
    bulkRows(1000);   // a month more: 4,000 rows, not twice 3,000
    EXPECT_EQ(statOf(QStringLiteral("ix_detail_agent")), QStringLiteral("3000 3000 3000"));
    EXPECT_EQ(statOf(QStringLiteral("ix_detail_person")), QStringLiteral("3000 1"));
    bulkRows(2000);   // 6,000
    EXPECT_EQ(statOf(QStringLiteral("ix_detail_agent")), QStringLiteral("6000 6000 6000"));
    // halved: the statistics follow the table down as well
    exec(QStringLiteral("DELETE FROM detail WHERE id > 2500"));
    EXPECT_EQ(statOf(QStringLiteral("ix_detail_agent")), QStringLiteral("2500 2500 2500"));

    // a table dropped and made again has no statistics: its first bulk write is analysed, whatever
    // size the table of that name had before
    exec(QStringLiteral("DROP TABLE detail;"
                        "CREATE TABLE detail (id INTEGER PRIMARY KEY, agent TEXT, month TEXT, person TEXT);"
                        "CREATE INDEX ix_detail_agent ON detail (agent, month);"));
    bulkRows(2000);
    EXPECT_EQ(statOf(QStringLiteral("ix_detail_agent")), QStringLiteral("2000 2000 2000"));
}

// Statistics of a sample (earlier versions analysed so) or of no record at all are taken whole at
// the upgrade; whole ones are left as they are.
TEST_F(Stats, RefreshTakesWholeStatisticsInPlaceOfASample) {
    bulkRows(3000);
    exec(QStringLiteral("DELETE FROM sqlite_stat1; PRAGMA analysis_limit=100; ANALYZE detail; PRAGMA analysis_limit=0;"));
    const QString sampled = statOf(QStringLiteral("ix_detail_agent"));
    ASSERT_NE(sampled, QStringLiteral("3000 3000 3000"));
    DBRefreshPlannerStats();
    EXPECT_EQ(statOf(QStringLiteral("ix_detail_agent")), QStringLiteral("3000 3000 3000"));

    // and a sample written over whole statistics (PRAGMA optimize samples) is found out again
    exec(QStringLiteral("PRAGMA analysis_limit=100; ANALYZE detail; PRAGMA analysis_limit=0;"));
    ASSERT_NE(statOf(QStringLiteral("ix_detail_agent")), QStringLiteral("3000 3000 3000"));
    DBRefreshPlannerStats();
    EXPECT_EQ(statOf(QStringLiteral("ix_detail_agent")), QStringLiteral("3000 3000 3000"));
    // the planner reads no statistics for the record of the whole analysis
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM detail WHERE agent = 'A'")).toInt(), 3000);
}
