#include "DbFixture.h"

// 350 rows with keys 2, 4, ... 700 (gaps on purpose), pages of 100.
class Paging : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        exec(QStringLiteral("CREATE TABLE r (id INTEGER PRIMARY KEY, kjywrbm TEXT, v INTEGER);"
                            "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 350) "
                            "INSERT INTO r SELECT x * 2, 'A', x FROM n;"
                            "INSERT INTO r VALUES (10000, 'B', 0);"));
        sql = QStringLiteral("SELECT id, v FROM r WHERE kjywrbm = :a");
        q.SetParam(QStringLiteral("a"), QStringLiteral("A"));
    }
    void move(int direction, int pageNo = 1) {
        SetDataDivPageProp(p, direction, pageNo, 100, QStringLiteral("id"));
        ASSERT_TRUE(ExecADODivPageQuery(sql, q, p)) << q.LastError().toStdString();
    }
    QString sql;
    TADOQuery q;
    TDataDivPageProp p;
};

TEST_F(Paging, AllDirectionsWithMarkers) {
    struct Step { int dir, pageNo, page, rows, firstV; qint64 firstMark, lastMark; } steps[] = {
        {ddNew, 1, 1, 100, 1, -1, 200},
        {ddNext, 1, 2, 100, 101, 202, 400},
        {ddNext, 1, 3, 100, 201, 402, 600},
        {ddNext, 1, 4, 50, 301, 602, 2147483647},
        {ddNext, 1, 4, 50, 301, 602, 2147483647},   // no later page: stays
        {ddPrior, 1, 3, 100, 201, 402, 600},
        {ddGoto, 2, 2, 100, 101, 202, 400},
        {ddPrior, 1, 1, 100, 1, -1, 200},
        {ddPrior, 1, 1, 100, 1, -1, 200},           // no earlier page: stays
        {ddLast, 1, 4, 50, 301, 602, 2147483647},
        {ddFirst, 1, 1, 100, 1, -1, 200},
        {ddGoto, 9, 4, 50, 301, 602, 2147483647},   // past the end: the last page
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << "direction " << s.dir << " page " << s.pageNo);
        move(s.dir, s.pageNo);
        EXPECT_EQ(p.RecordCount, 350);
        EXPECT_EQ(p.PageCount, 4);
        EXPECT_EQ(p.CurrentPage, s.page);
        ASSERT_EQ(q.RecordCount(), s.rows);
        EXPECT_EQ(q.FieldByName(QStringLiteral("v")).AsInteger(), s.firstV);
        EXPECT_EQ(p.FirstKey, s.firstMark);
        EXPECT_EQ(p.LastKey, s.lastMark);
        q.Last();
        EXPECT_EQ(q.FieldByName(QStringLiteral("v")).AsInteger(), s.firstV + s.rows - 1) << "ascending order";
    }
}

TEST_F(Paging, EmptyResultSinglePageAndBadKey) {
    q.SetParam(QStringLiteral("a"), QStringLiteral("none"));
    move(ddNew);
    EXPECT_EQ(p.RecordCount, 0);
    EXPECT_EQ(p.PageCount, 0);
    EXPECT_TRUE(q.Eof());
    EXPECT_EQ(p.FirstKey, -1);
    EXPECT_EQ(p.LastKey, 2147483647);

    q.SetParam(QStringLiteral("a"), QStringLiteral("B"));
    move(ddNew);
    EXPECT_EQ(p.PageCount, 1);
    EXPECT_EQ(q.RecordCount(), 1);
    EXPECT_EQ(p.FirstKey, -1);
    EXPECT_EQ(p.LastKey, 2147483647);

    SetDataDivPageProp(p, ddNew, 1, 100, QStringLiteral("id; DROP TABLE r"));
    EXPECT_FALSE(ExecADODivPageQuery(sql, q, p));
    EXPECT_TRUE(TableIsExist(QStringLiteral("r")));
}

// Far into a long list a page is found by its opening key: the same rows, markers and page as
// the pages before it would give.
TEST_F(Paging, GoingFarIntoALongListGivesTheSamePage) {
    exec(QStringLiteral("DELETE FROM r;"
                        "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 25050) "
                        "INSERT INTO r SELECT x * 2, CASE WHEN x % 7 = 0 THEN 'B' ELSE 'A' END, x FROM n;"));
    // the list holds the x not divisible by 7: the n-th of them is the one with n + (n - 1) / 6 before it
    const auto nth = [](int n) { return n + (n - 1) / 6; };
    const int total = 25050 - 25050 / 7;
    move(ddNew);
    for (int page : {2, 201, 215, (total + 99) / 100}) {
        SCOPED_TRACE(page);
        move(ddGoto, page);
        EXPECT_EQ(p.RecordCount, total);
        EXPECT_EQ(p.CurrentPage, page);
        const int first = (page - 1) * 100 + 1;
        const int rows = std::min(100, total - first + 1);
        ASSERT_EQ(q.RecordCount(), rows);
        EXPECT_EQ(q.FieldByName(QStringLiteral("v")).AsInteger(), nth(first));
        q.Last();
        EXPECT_EQ(q.FieldByName(QStringLiteral("v")).AsInteger(), nth(first + rows - 1));
        EXPECT_EQ(p.FirstKey, qint64(nth(first)) * 2);
        EXPECT_EQ(p.LastKey, first + rows - 1 < total ? qint64(nth(first + rows - 1)) * 2 : 2147483647);
        // the next page goes on from it
        if (first + rows - 1 < total) {
            move(ddNext);
            EXPECT_EQ(q.FieldByName(QStringLiteral("v")).AsInteger(), nth(first + 100));
        }
    }
}

// The count of the search serves the later moves to the first, the last or a numbered page while
// nothing has changed: they count again after a write through the connection, after a commit
// through another connection, and for other values of the statement.
TEST_F(Paging, MovesCountAgainOnlyWhenTheRowsMayHaveChanged) {
    int counts = 0;
    DBSetStatementObserver([&](const QString& s, const TDBParams&) {
        if (s.startsWith(QLatin1String("SELECT COUNT(*)"))) ++counts;
    });
    move(ddNew);
    EXPECT_EQ(counts, 1);
    move(ddLast);
    move(ddGoto, 2);
    move(ddFirst);
    EXPECT_EQ(counts, 1) << "nothing changed";
    EXPECT_EQ(p.RecordCount, 350);

    exec(QStringLiteral("INSERT INTO r VALUES (800, 'A', 351)"));
    move(ddLast);
    EXPECT_EQ(counts, 2) << "a row written through the connection";
    EXPECT_EQ(p.RecordCount, 351);
    EXPECT_EQ(q.RecordCount(), 51);
    q.Last();
    EXPECT_EQ(q.FieldByName(QStringLiteral("v")).AsInteger(), 351);

    {
        QString err;
        ASSERT_TRUE(DBOpenDatabase(file(), err, QStringLiteral("other"))) << err.toStdString();
        TADOQuery w(DBConnection(QStringLiteral("other")));
        ASSERT_TRUE(ExecADOQuery(QStringLiteral("DELETE FROM r WHERE id = 800"), w, false));
        DBCloseDatabase(QStringLiteral("other"));
    }
    move(ddGoto, 4);
    EXPECT_EQ(counts, 3) << "a commit through another connection";
    EXPECT_EQ(p.RecordCount, 350);
    EXPECT_EQ(q.RecordCount(), 50);

    q.SetParam(QStringLiteral("a"), QStringLiteral("B"));
    move(ddFirst);
    EXPECT_EQ(counts, 4) << "other values";
    EXPECT_EQ(p.RecordCount, 1);
    DBSetStatementObserver({});
}
