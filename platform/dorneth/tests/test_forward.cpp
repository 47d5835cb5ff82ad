// The forward read gives every value in the form the data sets give it and binds its parameters
// as every other statement does, so a value written by one reader is found by the other.
#include <QDateTime>
#include <cmath>
#include <thread>

#include "DbFixture.h"

namespace {

class ForwardRead : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        // v has no declared type, so SQLite stores numbers, texts, blobs and NULL in it just as
        // they were bound.
        exec(QStringLiteral("CREATE TABLE fq (n INTEGER PRIMARY KEY, v, d TEXT, b BLOB)"));
    }
    void insert(int n, const QVariant& v, const QVariant& d = {}, const QVariant& b = {}) {
        TADOQuery q;
        ASSERT_TRUE(ExecADOQuery(QStringLiteral("INSERT INTO fq (n, v, d, b) VALUES (:n, :v, :d, :b)"), q, false,
                                 {{QStringLiteral("n"), n}, {QStringLiteral("v"), v}, {QStringLiteral("d"), d},
                                  {QStringLiteral("b"), b}}))
            << q.LastError().toStdString();
    }
    // The n of the rows the forward read finds with the condition and its parameters.
    QList<int> found(const QString& where, const TDBParams& params) {
        // The condition is pasted into the SQL text, so values belong in the parameters.
        TForwardQuery q;
        QString err;
        EXPECT_TRUE(q.Open(QStringLiteral("SELECT n FROM fq WHERE ") + where + QStringLiteral(" ORDER BY n"),
                           params, err))
            << err.toStdString();
        QList<int> out;
        while (q.Next()) out << int(q.Number(0));
        // The loop ends on any false from Next(), so this check tells a read that reached its end
        // from one that broke off.
        EXPECT_TRUE(q.Error().isEmpty()) << q.Error().toStdString();
        return out;
    }
};

}  // namespace

TEST_F(ForwardRead, GivesTheTextsAndNumbersOfTheDataSets) {
    // 0.1 + 0.2 needs 17 significant digits to be told from 0.3. The bytes D6 D0 are not valid
    // UTF-8 but are a GB18030 character, and the last entry starts with a UTF-8 byte order mark;
    // its literal is split because "\xbfabc" would take a, b and c as further hex digits.
    const QVariantList values{12000.5, 0.1, 0.1 + 0.2, 1e-5, 0.0001, 0.00012345, 123456789.123, 1e15 + 0.5,
                              -3.25, 1e20, 1.5e300, 990.1, 7000.0, -0.0, 2.5e-300, 99999999999999.9,
                              QVariant::fromValue(qlonglong(-42)), QStringLiteral("职工&<1>"), QStringLiteral(""),
                              QVariant(), QByteArray("\xd6\xd0", 2), QByteArray("\xef\xbb\xbf" "abc")};
    // The index becomes n, so ORDER BY n gives the rows back in list order and a failure message's
    // number is the index in the list.
    for (int i = 0; i < values.size(); ++i) insert(i, values[i]);
    TADOQuery expected;
    ASSERT_TRUE(ExecADOQuery(QStringLiteral("SELECT v FROM fq ORDER BY n"), expected, true));
    TForwardQuery q;
    QString err;
    // The parameter is given as ":FROM" for the place :from, so the match must ignore case and
    // accept the colon; the value 0 lets every row through.
    ASSERT_TRUE(q.Open(QStringLiteral("SELECT v FROM fq WHERE n >= :from ORDER BY n"), {{QStringLiteral(":FROM"), 0}},
                       err))
        << err.toStdString();
    EXPECT_EQ(q.FieldCount(), 1);
    // Column names are found whatever their case, and an unknown one gives -1.
    EXPECT_EQ(q.Index("V"), 0);
    EXPECT_EQ(q.Index("w"), -1);
    int n = 0;
    // Both readers step together, so each pass compares the same row as read by each.
    for (expected.First(); !expected.Eof(); expected.Next(), ++n) {
        ASSERT_TRUE(q.Next()) << n;
        const TField f = expected.Fields(0);
        EXPECT_EQ(QString::fromUtf8(q.Text(0)), f.AsString()) << n;
        EXPECT_EQ(q.IsNull(0), f.IsNull()) << n;
        EXPECT_EQ(q.Value(0), f.Value()) << n;
        const double d = q.Number(0);
        // NaN never equals itself, so two NaN results need their own test to count as agreement.
        EXPECT_TRUE(d == f.AsFloat() || (std::isnan(d) && std::isnan(f.AsFloat()))) << n;
    }
    EXPECT_EQ(n, values.size());
    // Stepping past the last row ends the read without a call to Close(), and it is not an error.
    EXPECT_FALSE(q.Next());
    EXPECT_FALSE(q.Active());
    EXPECT_TRUE(q.Error().isEmpty());
}

TEST_F(ForwardRead, BindsDatesAndBytesAsTheOtherStatementsStoreThem) {
    const QDateTime when(QDate(2024, 1, 31), QTime(10, 5, 0));
    // The explicit length is needed because the first byte is zero, where a plain C string would
    // end.
    const QByteArray bytes("\x00\x01\xff", 3);
    insert(1, 1, when, bytes);
    insert(2, 2, QDate(2024, 2, 29), QByteArray("x"));
    // Row 3 holds the same moment as row 1 as text in another form, and a text instead of a blob
    // in b.
    insert(3, 3, QStringLiteral("2024-01-31T10:05:00"), QStringLiteral("\x01"));

    // What the data sets find, the forward read finds (and not the ISO "T" text or a text of bytes).
    TADOQuery q;
    ASSERT_TRUE(ExecADOQuery(QStringLiteral("SELECT n FROM fq WHERE d = :d AND b = :b"), q, true,
                             {{QStringLiteral("d"), when}, {QStringLiteral("b"), bytes}}));
    ASSERT_EQ(q.RecordCount(), 1);
    EXPECT_EQ(found(QStringLiteral("d = :d AND b = :b"), {{QStringLiteral("d"), when}, {QStringLiteral("b"), bytes}}),
              QList<int>{1});
    EXPECT_EQ(found(QStringLiteral("d = :d"), {{QStringLiteral("d"), QDate(2024, 2, 29)}}), QList<int>{2});
    // SQLite never treats a blob and a text as equal, so row 2 is found only if the bytes were
    // stored as a blob and the parameter is bound as one too.
    EXPECT_EQ(found(QStringLiteral("typeof(b) = 'blob' AND b = ?"), {{QString(), QByteArray("x")}}), QList<int>{2});
    // unnamed places take the unnamed parameters in order
    EXPECT_EQ(found(QStringLiteral("n > ? AND n < ?"), {{QString(), 1}, {QString(), 3}}), QList<int>{2});
}

TEST_F(ForwardRead, FailuresAreReportedAndLeaveTheConnectionFree) {
    TForwardQuery q;
    QString err;
    EXPECT_FALSE(q.Open(QStringLiteral("SELECT v FROM nowhere"), {}, err));
    EXPECT_TRUE(err.contains(QStringLiteral("nowhere"))) << err.toStdString();
    EXPECT_EQ(q.Error(), err);
    // Were the place bound to NULL instead, n = NULL would match no row and the mistake would pass
    // as an empty result.
    EXPECT_FALSE(q.Open(QStringLiteral("SELECT v FROM fq WHERE n = :missing"), {}, err));
    EXPECT_TRUE(err.contains(QStringLiteral("missing")));
    EXPECT_FALSE(q.Open(QStringLiteral("SELECT 1; DELETE FROM fq"), {}, err));
    EXPECT_FALSE(err.isEmpty());
    EXPECT_FALSE(q.Next());

    // An open read holds the connection for its thread; once closed another thread runs at once.
    insert(1, 1);
    ASSERT_TRUE(q.Open(QStringLiteral("SELECT n FROM fq"), {}, err)) << err.toStdString();
    ASSERT_TRUE(q.Next());
    // Must come before the thread starts: it would wait for the connection while this thread waits
    // in join(), and neither would go on.
    q.Close();
    bool otherRan = false;
    std::thread([&] { otherRan = scalar(QStringLiteral("SELECT COUNT(*) FROM fq")).toInt() == 1; }).join();
    EXPECT_TRUE(otherRan);

    // Closes the main connection ahead of TearDown, so the next Open has no database to read from.
    DBCloseDatabase();
    EXPECT_FALSE(q.Open(QStringLiteral("SELECT 1"), {}, err));
    EXPECT_EQ(err, QStringLiteral("数据库没有打开"));
}
