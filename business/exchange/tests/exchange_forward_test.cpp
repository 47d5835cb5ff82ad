// The forward read of the large declaration files gives every value in the form the database
// package gives it, so that a file built either way is the same.
#include "ExchangeFixture.h"
#include "f_ForwardQuery.h"

#include <gtest/gtest.h>

#include <cmath>

TEST_F(ExchangeTest, ForwardReadGivesTheDatabasePackagesTexts)
{
    // Column v has no declared type, so the database keeps each value as it was bound: real,
    // integer, text, NULL or blob.
    exec("CREATE TABLE fq (n INTEGER PRIMARY KEY, v)");
    // The numbers cover long fractions such as 0.1 + 0.2, very large and small exponents and
    // negative zero, where two ways of formatting easily differ. The last value is two bytes that
    // are not valid UTF-8.
    const QVariantList values { 12000.5, 0.1, 0.1 + 0.2, 1e-5, 0.0001, 0.00012345, 123456789.123, 1e15 + 0.5,
        -3.25, 1e20, 1.5e300, 990.1, 7000.0, -0.0, 2.5e-300, 99999999999999.9, QVariant::fromValue(qlonglong(-42)),
        QStringLiteral("职工&<1>"), QStringLiteral(""), QVariant(), QByteArray("\xd6\xd0", 2) };
    for (int i = 0; i < values.size(); ++i)
        exec("INSERT INTO fq (n, v) VALUES (:p1, :p2)", { i, values[i] });
    TADOQuery expected;
    ASSERT_TRUE(ExecADOQuery("SELECT v FROM fq ORDER BY n", expected, true));
    TForwardQuery q;
    QString err;
    // The parameter is given as ":FROM" for ":from", and the column is looked up as "V": names
    // match regardless of case.
    ASSERT_TRUE(q.Open("SELECT v FROM fq WHERE n >= :from ORDER BY n", { { ":FROM", 0 } }, err))
        << err.toStdString();
    ASSERT_EQ(q.Index("V"), 0);
    EXPECT_EQ(q.Index("w"), -1);
    int n = 0;
    for (expected.First(); !expected.Eof(); expected.Next(), ++n) {
        ASSERT_TRUE(q.Next()) << n;
        const TField f = expected.Fields(0);
        EXPECT_EQ(QString::fromUtf8(q.Text(0)), f.AsString()) << n;
        // An empty text and a NULL can read the same, so being null is compared separately.
        EXPECT_EQ(q.IsNull(0), f.IsNull()) << n;
        const double d = q.Number(0);
        EXPECT_TRUE(d == f.AsFloat() || (std::isnan(d) && std::isnan(f.AsFloat()))) << n;
    }
    EXPECT_EQ(n, values.size());
    // Next returns false at the end and on failure alike; only the empty Error shows that the rows
    // simply ran out.
    EXPECT_FALSE(q.Next());
    EXPECT_TRUE(q.Error().isEmpty());

    EXPECT_FALSE(q.Open("SELECT nothing FROM nowhere", {}, err));
    EXPECT_FALSE(err.isEmpty());
    // A parameter without a value must make Open fail and be named in the error, not be treated as
    // NULL and give an empty result.
    EXPECT_FALSE(q.Open("SELECT v FROM fq WHERE n = :missing", {}, err));
    EXPECT_TRUE(err.contains("missing"));
}
