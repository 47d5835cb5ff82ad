// Month data check, whole-column edits, taxpayer look-ups, tax years and parameters.
#include "RulesFixture.h"

using namespace rulestest;

TEST_F(RulesTest, MonthDataOfRegularWagesAndTheirDependents)
{
    bool blocking = false, dependents = false, rows = false;
    // The return value says whether the check could be made; the findings are in the three flags.
    // An empty month is a successful check with all of them false.
    EXPECT_TRUE(biz->CheckMonthData(kindZCGZXJ, kAgent, QStringLiteral("201112"), QStringLiteral("201112"), blocking,
                                    dependents, rows));
    EXPECT_FALSE(blocking);
    EXPECT_FALSE(dependents);
    EXPECT_FALSE(rows);

    InsertRecord(Row<TRec_ZCGZXJ>(QStringLiteral("0101"), QStringLiteral("201112"), D(2011, 12, 1), D(2011, 12, 31)));
    InsertRecord(Row<TRec_QNYCXJJ>(QStringLiteral("0103"), QStringLiteral("201112"), D(2011, 12, 1), D(2011, 12, 31)));
    EXPECT_TRUE(biz->CheckMonthData(kindZCGZXJ, kAgent, QStringLiteral("201112"), QStringLiteral("201112"), blocking,
                                    dependents, rows));
    EXPECT_FALSE(blocking);   // a bonus does not block
    EXPECT_TRUE(dependents);
    EXPECT_TRUE(rows);

    // The pay month 201201 lies outside the month asked for. The row still counts because its
    // period is the year 2011, to which the December wage belongs.
    InsertRecord(Row<TRec_TSHYGZXJ>(QStringLiteral("0106"), QStringLiteral("201201"), D(2011, 1, 1), D(2011, 12, 31)));
    EXPECT_TRUE(biz->CheckMonthData(kindZCGZXJ, kAgent, QStringLiteral("201112"), QStringLiteral("201112"), blocking,
                                    dependents, rows));
    EXPECT_TRUE(blocking);   // the year row of 2011, whatever its pay month
    // the special-industry table is asked by the tax year of the period month: 201201 -> 2011
    EXPECT_TRUE(biz->CheckMonthData(kindTSHYGZXJ, kAgent, QStringLiteral("201201"), QStringLiteral("201201"), blocking,
                                    dependents, rows));
    EXPECT_TRUE(rows);

    // The flags are still set from the calls before, so they are cleared to show that the failing
    // call sets them itself.
    blocking = dependents = rows = false;
    EXPECT_FALSE(biz->CheckMonthData(kindGPQQXQ, kAgent, QStringLiteral("201112"), QStringLiteral("201112"), blocking,
                                     dependents, rows));
    // A failed check reports the worst case in all three flags, so a caller that looks only at the
    // flags stops rather than goes on. A kind the check does not handle and, below, a month that
    // is not six digits end the same way.
    EXPECT_TRUE(blocking && dependents && rows);
    blocking = dependents = rows = false;
    EXPECT_FALSE(biz->CheckMonthData(kindZCGZXJ, kAgent, QStringLiteral("2011"), QStringLiteral("201112"), blocking,
                                     dependents, rows));
    EXPECT_TRUE(blocking && dependents && rows);
}

TEST_F(RulesTest, ColumnEdits)
{
    // One edit per line. The operations are 1 set, 2 add, 3 subtract, 4 multiply and 5 divide. The
    // field column is the value in the record after the call, even when the edit is refused: 150 -
    // 200 leaves -50 there. The quotient 100 / 3 is kept to four decimals.
    struct Case {
        const char* name;
        int kind, column;
        const char* value;
        int op;
        double start;
        bool result;
        double field, old;
        int message;   // numbered message, 0 none
    } cases[] = {
        {"add", 8, 1, "100", 2, 1234.5, true, 1334.5, 1234.5, 0},
        {"divide by 3", 8, 1, "3", 5, 100, true, 33.3333, 100, 0},
        {"set", 8, 16, "12.5", 1, 0, true, 12.5, 0, 0},
        {"multiply", 8, 9, "2", 4, 3500, true, 7000, 3500, 0},
        {"negative result", 8, 1, "200", 3, 150, false, -50, 150, 6300022},
        {"too large", 8, 1, "1000000000", 1, 0, false, 1000000000, 0, 6300023},
        {"column not listed", 8, 40, "5", 1, 0, true, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TRec_ZCGZXJ r;
        // Maps the column number to the field to inspect. The unlisted column 40 falls through to
        // YFGZ, which must stay unchanged.
        const char* field = c.column == 1 ? "YFGZ" : c.column == 16 ? "JMSE" : c.column == 9 ? "FYKCBZ" : "YFGZ";
        TRec_ZCGZXJ::layout().set(r, QLatin1String(field), c.start);
        TEditColRec e{QStringLiteral("列"), c.column, QString::fromLatin1(c.value), quint8(c.op), 0};
        // Starts at -1 so that the 0 expected for the unlisted column shows that the call writes
        // old even when it edits nothing.
        double old = -1;
        QString msg;
        // An amount out of range is refused only after it has been stored in the record, so the
        // caller has to put old back or drop the record. The message names the column by the
        // caption passed in.
        EXPECT_EQ(biz->ApplyColumnEdit(c.kind, r, e, old, msg), c.result);
        EXPECT_NEAR(TRec_ZCGZXJ::layout().get(r, QLatin1String(field)).toDouble(), c.field, 1e-9);
        EXPECT_DOUBLE_EQ(old, c.old);
        EXPECT_EQ(msg, c.message ? GetErrMsgByCode(c.message, QStringLiteral("列")) : QString());
    }

    // integer fields round to the nearest integer, ties to even
    TRec_NTBC n;
    TEditColRec e{QStringLiteral("分摊月份数"), 12, QStringLiteral("12.5"), 1, 0};
    double old = 0;
    QString msg;
    EXPECT_TRUE(biz->ApplyColumnEdit(kindNTBC, n, e, old, msg));
    EXPECT_EQ(n.FTYFS, 12);
    TRec_JCHTBC j;
    e = {QStringLiteral("实际工作年限数"), 3, QStringLiteral("12.6"), 1, 0};
    EXPECT_TRUE(biz->ApplyColumnEdit(kindJCHTBC, j, e, old, msg));
    // 12.5 giving 12 would also fit plain truncation; 12.6 giving 13 rules that out, and the two
    // together leave only rounding with ties to even.
    EXPECT_EQ(j.GZNX, 13);

    // no caption, a kind of another record, a text that is no number, a division by zero
    TRec_ZCGZXJ r;
    // All four refusals below must leave this 10 in place. They differ from the range refusals
    // above, where the new value is already in the record.
    r.YFGZ = 10;
    e = {QString(), 1, QStringLiteral("1"), 1, 0};
    EXPECT_FALSE(biz->ApplyColumnEdit(kindZCGZXJ, r, e, old, msg));
    e = {QStringLiteral("应发工资"), 1, QStringLiteral("1"), 1, 0};
    EXPECT_FALSE(biz->ApplyColumnEdit(kindQNYCXJJ, r, e, old, msg));
    e = {QStringLiteral("应发工资"), 1, QStringLiteral("abc"), 1, 0};
    EXPECT_FALSE(biz->ApplyColumnEdit(kindZCGZXJ, r, e, old, msg));
    e = {QStringLiteral("应发工资"), 1, QStringLiteral("0"), 5, 0};
    EXPECT_FALSE(biz->ApplyColumnEdit(kindZCGZXJ, r, e, old, msg));
    EXPECT_DOUBLE_EQ(r.YFGZ, 10);
}

TEST_F(RulesTest, TaxpayerLookUps)
{
    InsertTaxpayer(kPerson, QStringLiteral("001"));
    InsertTaxpayer(QStringLiteral("P99"), QStringLiteral("002"), QStringLiteral("840"), 0);
    QString gh, xm, gj, msg;
    // An ID number made only of blanks counts as missing and gets its own message, before the
    // question of whether the person exists.
    EXPECT_FALSE(biz->CheckTaxpayer(kAgent, 10, QStringLiteral("  "), gh, xm, gj, msg, 0));
    EXPECT_EQ(msg, GetErrMsgByCode(6301045));
    EXPECT_TRUE(biz->CheckTaxpayer(kAgent, 10, kPerson, gh, xm, gj, msg, 1));
    EXPECT_EQ(gh, QStringLiteral("001"));
    // msg held the text of the refused call, so a successful look-up must clear it.
    EXPECT_TRUE(msg.isEmpty());
    // a foreigner asked as a Chinese taxpayer is not found at all
    EXPECT_FALSE(biz->CheckTaxpayer(kAgent, 10, QStringLiteral("P99"), gh, xm, gj, msg, 1));
    EXPECT_EQ(msg, QStringLiteral("当前业务需要中国籍的雇员纳税人，身份证号码为：[P99]的纳税人不存在！"));
    // The last argument selects by nationality: with 1 this person is reported as missing, with 2
    // the same ID is found.
    EXPECT_TRUE(biz->CheckTaxpayer(kAgent, 10, QStringLiteral("P99"), gh, xm, gj, msg, 2));
    // a number that differs only in letter case is not the person
    EXPECT_FALSE(biz->CheckTaxpayer(kAgent, 10, QStringLiteral("p99"), gh, xm, gj, msg, 0));

    // the bonus row by work number alone gets the ID filled in
    TRec_QNYCXJJ b;
    b.KJYWRBM = kAgent;
    b.GH = QStringLiteral("002");
    // Neither the ID type nor the ID number is known beforehand, so both values checked below must
    // have been filled in from the work number.
    b.ZZLX = -1;
    b.FFYF = QStringLiteral("201112");
    QString result;
    EXPECT_TRUE(biz->FindQNYCXJJTaxpayer(b, result));
    EXPECT_EQ(b.ZZHM, QStringLiteral("P99"));
    EXPECT_EQ(b.ZZLX, 10);
    EXPECT_EQ(result, QStringLiteral("1"));

    // -1 is accepted as a code and -2 is refused, so the limit lies between them.
    EXPECT_FALSE(biz->CheckCodeValue(-2, msg));
    EXPECT_EQ(msg, GetErrMsgByCode(6301085));
    EXPECT_TRUE(biz->CheckCodeValue(-1, msg));
}

TEST_F(RulesTest, TaxYearsAndParameters)
{
    // A December month belongs to its own year, while January 2012 and May 2011 lead to the year
    // before: 201112 and 201201 both give 2011, 201105 gives 2010.
    EXPECT_EQ(TIncomeBusiness::GetTaxYearStart(QStringLiteral("201112")), D(2011, 1, 1));
    EXPECT_EQ(TIncomeBusiness::GetTaxYearStart(QStringLiteral("201201")), D(2011, 1, 1));
    EXPECT_EQ(TIncomeBusiness::GetTaxYearEnd(QStringLiteral("201105")), D(2010, 12, 31));
    // A month that cannot be read falls back to the current calendar year and raises no error, so
    // callers have to check the month beforehand if they need to notice.
    EXPECT_EQ(TIncomeBusiness::GetTaxYearStart(QStringLiteral("20AB05")), D(QDate::currentDate().year(), 1, 1));

    // The parameter depends on the month asked for, not on the month the business object was built
    // with: the same object gives 4000 for 201105 and 4500 for 201305.
    EXPECT_DOUBLE_EQ(biz->GetZHCSParam(kAgent, QStringLiteral("201105"), QStringLiteral("DDZGPJGZ_LIST")), 4000);
    EXPECT_DOUBLE_EQ(biz->GetZHCSParam(kAgent, QStringLiteral("201305"), QStringLiteral("DDZGPJGZ_LIST")), 4500);
    EXPECT_DOUBLE_EQ(biz->GetZHCSParam(kAgent, QStringLiteral("201001"), QStringLiteral("DDZGPJGZ_LIST")), 4000);
    EXPECT_DOUBLE_EQ(biz->GetZHCSParam(kAgent, QStringLiteral("201105"), QStringLiteral("BZSSD_LIST")), 0);
    EXPECT_DOUBLE_EQ(biz->ZFGJJSXCS, 0.12);   // no SysConfig.dat: the default
    EXPECT_TRUE(biz->MonthAccessible);
}

#include "c_rules_sql.h"

#include <random>

// Two independent routes to a rounded amount must agree exactly. Cents counts whole cents and
// MoneyToUnits hundredths of a cent, hence the factor 100: 0.01 is 1 cent and 100 units. A
// difference would let totals drift depending on which helper a calculation uses.
TEST(RulesMoney, FastCentsAgreeWithTheMoneyHelpers)
{
    // ties of the decimal form, binary near-ties, negatives, large amounts, and a random sample
    std::vector<double> values = {0,       0.005,   1.005,    2.675,       -1.005,     0.125,     1.115,
                                  4500.005, -0.004, 999999999.995, 12345678.905, 0.01, 1e-9, 33.3333};
    // The fixed seed repeats the same sample on each run, so a failing value can be found again;
    // SCOPED_TRACE prints it.
    std::mt19937 gen(7);
    std::uniform_real_distribution<double> any(-1e7, 1e7);
    for (int i = 0; i < 20000; ++i) values.push_back(any(gen));
    // Three decimals put about one value in ten exactly on a half cent in decimal form, such as
    // 12.345, which the uniform sample above would hardly ever hit.
    for (int i = 0; i < 2000; ++i) values.push_back(double(gen() % 100000000) / 1000.0);   // many exact half cents
    for (double v : values) {
        SCOPED_TRACE(v);
        EXPECT_EQ(rules::Cents(v) * 100, MoneyToUnits(v));
    }
}

TEST_F(RulesTest, EachObjectKeepsItsOwnDictionariesWhileTheGlobalsHoldTheLatest)
{
    // Building a second object makes the global dictionaries point to its own, although biz is
    // still in use. Code that works for a given object must therefore go through its members; the
    // globals follow whichever was built last.
    TIncomeBusiness second(kAgent, QStringLiteral("201112"), QStringLiteral("201112"), TRunState::Current());
    EXPECT_EQ(BMZDZHCS, second.Params);
    EXPECT_EQ(BMZDZZLX, second.IdTypes);
    EXPECT_NE(BMZDZZLX, biz->IdTypes);
    EXPECT_EQ(biz->IdTypes->GetMC(QStringLiteral("10")), QStringLiteral("身份证"));
    EXPECT_EQ(biz->ChinaCode(), QStringLiteral("156"));
    EXPECT_EQ(biz->GetSYGSText(QStringLiteral("3")), QStringLiteral("公式(4) 居住满5年以上"));
    EXPECT_EQ(biz->GetZZLXText(QStringLiteral("77")), QStringLiteral("77"));   // unknown: the code itself
}

TEST_F(RulesTest, EarlierMonthIsAccessibleOnlyWhenItWasDeclared)
{
    // Each check builds a new object, and this one is built before the declaration row exists, so
    // the month is refused.
    EXPECT_FALSE(TIncomeBusiness(kAgent, QStringLiteral("201110"), QStringLiteral("201110"), TRunState::Current()).MonthAccessible);
    TADOQuery q;
    // The row has 201111 in SBYF and 201110 in SDYF. The object is asked for 201110, so SDYF is
    // the column that opens the month.
    ASSERT_TRUE(ExecADOQuery(QStringLiteral("insert into SBFB (KJYWRBM, WYSBH, SBYF, SDYF, SBZT) values "
                                            "('A1', 'A1_1', '201111', '201110', 1)"),
                             q, false));
    EXPECT_TRUE(TIncomeBusiness(kAgent, QStringLiteral("201110"), QStringLiteral("201110"), TRunState::Current()).MonthAccessible);
    // 201201 has no declaration row of its own and is accessible all the same; the condition
    // applies to earlier months only.
    EXPECT_TRUE(TIncomeBusiness(kAgent, QStringLiteral("201201"), QStringLiteral("201201"), TRunState::Current()).MonthAccessible);
}
