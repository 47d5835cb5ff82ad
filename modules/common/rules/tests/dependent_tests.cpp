// Dependent rows recomputed after a wage row changed, and the wage look-ups behind them.
#include "RulesFixture.h"

using namespace rulestest;

namespace {

// Builds an unsaved December 2011 wage row for item 0101 with the 3500 deduction. cbbz tells the
// two kinds of row apart in these tests: 0 is the regular row, 2 the self-check row. The tests
// keep the returned record as the state before an update, because setWage changes only the table.
TRec_ZCGZXJ decemberWage(double yfgz, int cbbz = 0)
{
    auto w = Row<TRec_ZCGZXJ>(QStringLiteral("0101"), QStringLiteral("201112"), D(2011, 12, 1), D(2011, 12, 31));
    w.YFGZ = yfgz;
    w.FYKCBZ = 3500;
    w.CBBZ = cbbz;
    return w;
}

// The bonus row carries its own copy of the wage (8000) and the deduction (3500). With these
// defaults the wage covers the deduction, so the whole bonus is taxable. A recomputation has to
// refresh the copy, which is why the tests read YFGZ back from the bonus table.
TRec_QNYCXJJ decemberBonus(double jje, int cbbz = 0)
{
    auto b = Row<TRec_QNYCXJJ>(QStringLiteral("0103"), QStringLiteral("201112"), D(2011, 12, 1), D(2011, 12, 31));
    b.JJE = jje;
    b.YFGZ = 8000;
    b.FYKCBZ = 3500;
    b.CBBZ = cbbz;
    return b;
}

// Changes the wage directly in the table, past the business object, so dependent rows stay stale
// until RecalcDependentRows runs. The filter is person and CBBZ only, with no month or period: a
// person with several wage rows gets the value in all of them. The column name goes into the SQL
// text because only values can be bound. A failed ASSERT here leaves this helper, not the calling
// test.
void setWage(const QString& column, double value, int cbbz = 0)
{
    TADOQuery q;
    ASSERT_TRUE(ExecADOQuery(QStringLiteral("update ZCGZXJMXB set %1 = :v where ZZHM = :h and CBBZ = :c").arg(column), q,
                             false,
                             TDBParams{{QStringLiteral("v"), value}, {QStringLiteral("h"), kPerson},
                                       {QStringLiteral("c"), cbbz}}));
}

// Reads one column of the person's row back from the database. A missing row yields -99999, so it
// fails a comparison instead of passing as 0. There is no ordering, so the caller must see to it
// that only one row matches person and CBBZ. EXPECT is used because ASSERT cannot be used in a
// function that returns a value.
double stored(const QString& table, const QString& column, int cbbz = 0)
{
    TADOQuery q;
    EXPECT_TRUE(ExecADOQuery(QStringLiteral("select %1 from %2 where ZZHM = :h and CBBZ = :c").arg(column, table), q,
                             true, TDBParams{{QStringLiteral("h"), kPerson}, {QStringLiteral("c"), cbbz}}));
    return q.Eof() ? -99999 : q.Fields(0).AsFloat();
}

}  // namespace

TEST_F(RulesTest, UpdatedWageRecomputesTheBonusInsideTheCallersTransaction)
{
    InsertTaxpayer(kPerson, QStringLiteral("001"));
    const TRec_ZCGZXJ before = decemberWage(8000);
    InsertRecord(before);
    TRec_QNYCXJJ bonus = decemberBonus(24000);
    bonus.YNSSDE = 24000;
    bonus.YNSE = 2295;   // 2000 -> 10 %: 2400 - 105
    InsertRecord(bonus);

    // The test opens the transaction itself, so the recomputation runs nested in work it does not
    // own and must leave commit or rollback to its caller.
    ASSERT_TRUE(DBBeginTran());
    setWage(QStringLiteral("YFGZ"), 2000);   // the process's update of the wage row
    QString errors;
    // Only the old row is passed in. The new wage of 2000 exists nowhere but in the table, so the
    // recomputation has to read it there, and it must see the uncommitted update.
    EXPECT_TRUE(biz->RecalcDependentRows(kindZCGZXJ, before, true, &errors)) << errors.toStdString();
    // wage 2000 is 1500 short of 3500: 22500 / 12 = 1875 -> 10 %: 2250 - 105 = 2145
    EXPECT_DOUBLE_EQ(stored(QStringLiteral("QNYCXSR"), QStringLiteral("YFGZ")), 2000);
    EXPECT_DOUBLE_EQ(stored(QStringLiteral("QNYCXSR"), QStringLiteral("YNSSDE")), 22500);
    EXPECT_DOUBLE_EQ(stored(QStringLiteral("QNYCXSR"), QStringLiteral("YNSE")), 2145);
    EXPECT_EQ(DBTranLevel(), 1);   // the caller's transaction is still open
    ASSERT_TRUE(DBRollback());

    // After the rollback the bonus shows its first values again. Had the recomputation committed
    // by itself, 2000 and 2145 would still be stored.
    EXPECT_DOUBLE_EQ(stored(QStringLiteral("QNYCXSR"), QStringLiteral("YFGZ")), 8000);
    EXPECT_DOUBLE_EQ(stored(QStringLiteral("QNYCXSR"), QStringLiteral("YNSE")), 2295);
}

// An updated wage reaches the year row as a difference, not as a new sum: only December exists
// here, so summing the wage rows would give 11200 instead of about 120000. The amounts that do not
// come from the wage must survive the rewrite.
TEST_F(RulesTest, YearRowKeepsItsExemptSubItemsAndTakesTheWageChange)
{
    InsertTaxpayer(kPerson, QStringLiteral("001"));
    const TRec_ZCGZXJ before = decemberWage(10000);
    InsertRecord(before);
    auto y = Row<TRec_TSHYGZXJ>(QStringLiteral("0106"), QStringLiteral("201112"), D(2011, 1, 1), D(2011, 12, 31));
    y.YFGZZE = 120000;
    y.ZFBT = 100;
    y.HSBT = 50;
    InsertRecord(y);

    ASSERT_TRUE(DBBeginTran());
    setWage(QStringLiteral("YFGZ"), 11200);
    QString errors;
    EXPECT_TRUE(biz->RecalcDependentRows(kindZCGZXJ, before, true, &errors)) << errors.toStdString();
    // 120000 + (11200 - 10000) = 121200. The old 10000 comes from the record passed in, so a stale
    // one would shift the total by the wrong amount.
    EXPECT_DOUBLE_EQ(stored(QStringLiteral("TSHYGZXJB"), QStringLiteral("YFGZZE")), 121200);
    EXPECT_DOUBLE_EQ(stored(QStringLiteral("TSHYGZXJB"), QStringLiteral("ZFBT")), 100);
    EXPECT_DOUBLE_EQ(stored(QStringLiteral("TSHYGZXJB"), QStringLiteral("HSBT")), 50);
    // average 10100: old 8100 -> 20 % - 375 = 1245 × 8; new 6600 -> 20 % - 555 = 765 × 4
    EXPECT_DOUBLE_EQ(stored(QStringLiteral("TSHYGZXJB"), QStringLiteral("NYNSE")), 9960 + 3060);
    ASSERT_TRUE(DBCommit());
}

// A self-check bonus is stored net of the income already declared, but taxed on the gross. The
// recomputation must therefore add YSBSRE back before the tax and take it off once before storing.
TEST_F(RulesTest, SelfCheckRecomputationTakesTheDeclaredIncomeOffOnce)
{
    SetMode(2);
    InsertTaxpayer(kPerson, QStringLiteral("001"));
    // The regular row stays at 8000 throughout; setWage below is called with cbbz 2 and touches
    // only the self-check row. Both wages count together against the deduction.
    InsertRecord(decemberWage(8000, 0));
    const TRec_ZCGZXJ before = decemberWage(0, 2);
    InsertRecord(before);
    TRec_QNYCXJJ bonus = decemberBonus(20000, 2);   // stored net: 24000 less 4000 already declared
    bonus.YSBSRE = 4000;
    InsertRecord(bonus);

    setWage(QStringLiteral("YFGZ"), 500, 2);
    QString errors;
    EXPECT_TRUE(biz->RecalcDependentRows(kindZCGZXJ, before, true, &errors)) << errors.toStdString();
    // gross 24000 over the wage 8000 + 500: 2000 -> 10 %: 2400 - 105 = 2295; still stored net
    EXPECT_DOUBLE_EQ(stored(QStringLiteral("QNYCXSR"), QStringLiteral("JJE"), 2), 20000);
    EXPECT_DOUBLE_EQ(stored(QStringLiteral("QNYCXSR"), QStringLiteral("YNSE"), 2), 2295);
}

TEST_F(RulesTest, SelfCheckYearRowKeepsItsNetIncomeAfterAWageChange)
{
    // The year row holds 100000 net of the 20000 already declared; the wage rises by 1000. The
    // change carries the net income forward and clears YSBSRE: 101000 is stored, not 121000.
    SetMode(2);
    InsertTaxpayer(kPerson, QStringLiteral("001"));
    const TRec_ZCGZXJ before = decemberWage(10000, 2);
    InsertRecord(before);
    auto y = Row<TRec_TSHYGZXJ>(QStringLiteral("0106"), QStringLiteral("201112"), D(2011, 1, 1), D(2011, 12, 31));
    y.YFGZZE = 100000;
    y.YSBSRE = 20000;
    y.CBBZ = 2;
    InsertRecord(y);

    // The difference is 11000 - 10000 = 1000, taken between the self-check wage in the table and
    // the one in before.
    setWage(QStringLiteral("YFGZ"), 11000, 2);
    QString errors;
    EXPECT_TRUE(biz->RecalcDependentRows(kindZCGZXJ, before, true, &errors)) << errors.toStdString();
    EXPECT_DOUBLE_EQ(stored(QStringLiteral("TSHYGZXJB"), QStringLiteral("YFGZZE"), 2), 101000);
    EXPECT_DOUBLE_EQ(stored(QStringLiteral("TSHYGZXJB"), QStringLiteral("YSBSRE"), 2), 0);
}

// A self-check annuity row holds its contribution net of the part already declared: entered as
// 3000 with 1000 declared, 2000 is stored and the tax is that of 3000 (10 %: 300 - 105 = 195).
// Each change of the person's wage recomputes it; neither takes the declared part off again.
TEST_F(RulesTest, SelfCheckAnnuityKeepsItsContributionThroughWageChanges)
{
    // The same expectations must hold for both wage kinds, as the annuity depends on the regular
    // wage table for a Chinese taxpayer and on the foreign one otherwise.
    for (const int kind : {kindZCGZXJ, kindWJRYXJ}) {
        SCOPED_TRACE(kind);
        // Both passes insert the same person and the same annuity row. Without the rollback the
        // second pass would meet the rows of the first, and stored() could read the wrong one.
        TDBTransaction tran;   // rolled back at the end of each case
        SetMode(2);
        const bool foreign = kind == kindWJRYXJ;
        // The nationality code and the last argument go together: 840 with 0 for the foreigner,
        // 156 with 1 for the Chinese taxpayer.
        InsertTaxpayer(kPerson, QStringLiteral("001"), foreign ? QStringLiteral("840") : QStringLiteral("156"),
                       foreign ? 0 : 1);
        auto a = Row<TRec_QYNJ>(QStringLiteral("0110"), QStringLiteral("201112"), D(2011, 12, 1), D(2011, 12, 31));
        a.QYJFE = 2000;
        a.YSBSRE = 1000;
        a.YFGZ = 8000;
        a.FYKCBZ = 3500;
        a.YNSSDE = 3000;
        a.SL = 10;
        a.SSKCS = 105;
        a.YNSE = a.SJYNSE = 195;
        a.CBBZ = 2;
        InsertRecord(a);
        const QString table = foreign ? QStringLiteral("WJRYXJMXB") : QStringLiteral("ZCGZXJMXB");
        const QString wage = foreign ? QStringLiteral("GZXJZE") : QStringLiteral("YFGZ");
        TRec_ZCGZXJ before = decemberWage(8000, 2);
        auto fbefore = Row<TRec_WJRYXJ>(QStringLiteral("0102"), QStringLiteral("201112"), D(2011, 12, 1),
                                        D(2011, 12, 31));
        fbefore.GZXJZE = 8000;
        fbefore.FYKCBZ = 3500;
        fbefore.CBBZ = 2;
        fbefore.BZ1 = fbefore.BZ2 = fbefore.BZ3 = fbefore.BZ4 = QStringLiteral("-1");
        if (foreign) InsertRecord(fbefore);
        else InsertRecord(before);
        // Two changes in a row show that the result of one recomputation is a valid starting point
        // for the next: the net contribution written by the first is what the second reads.
        for (const double next : {9000.0, 10000.0}) {
            TADOQuery q;
            // There is no where clause, so the statement changes each row of the wage table. That
            // suits this test only because it inserts a single wage row per pass.
            ASSERT_TRUE(ExecADOQuery(QStringLiteral("update %1 set %2 = :v").arg(table, wage), q, false,
                                     TDBParams{{QStringLiteral("v"), next}}));
            QString errors;
            // The two records have unrelated types, so the condition has to choose between two
            // whole calls; it could not choose between two arguments of one call.
            EXPECT_TRUE(foreign ? biz->RecalcDependentRows(kind, fbefore, true, &errors)
                                : biz->RecalcDependentRows(kind, before, true, &errors))
                << errors.toStdString();
            // Moves the old row on to the wage just stored, so the second round passes the state
            // before its own update (9000) and not the first wage of 8000. Both records are moved,
            // though only one is used in a pass.
            before.YFGZ = fbefore.GZXJZE = next;
            EXPECT_DOUBLE_EQ(stored(QStringLiteral("QYNJB"), QStringLiteral("YFGZ"), 2), next);
            EXPECT_DOUBLE_EQ(stored(QStringLiteral("QYNJB"), QStringLiteral("QYJFE"), 2), 2000) << next;
            // Tax on the net 2000 instead of the gross 3000 would be 200 - 105 = 95, so 195 proves
            // that the declared 1000 was added back.
            EXPECT_DOUBLE_EQ(stored(QStringLiteral("QYNJB"), QStringLiteral("YNSE"), 2), 195) << next;
        }
        tran.Rollback();
    }
}

// The row writer returns a code and not a bool: 1 when no stored row matches the record, 0 when
// the row was written. The text goes to the error argument and names the person.
TEST_F(RulesTest, WritersReportWhyARowWasNotWritten)
{
    SetMode(0);
    TRec_QNYCXJJ bonus = decemberBonus(24000);   // never stored
    QString error;
    EXPECT_EQ(biz->UpdateQNYCXJJRow(bonus, &error), 1);
    EXPECT_TRUE(error.contains(QStringLiteral("没有找到要更新的记录"))) << error.toStdString();
    EXPECT_TRUE(error.contains(kPerson));

    InsertRecord(bonus);
    bonus.JJE = 30000;
    EXPECT_EQ(biz->UpdateQNYCXJJRow(bonus, &error), 0);
    // The same string still held the message of the failed call, so an empty one shows that a
    // successful write clears it.
    EXPECT_TRUE(error.isEmpty());
    EXPECT_DOUBLE_EQ(stored(QStringLiteral("QNYCXSR"), QStringLiteral("JJE")), 30000);

    // The generic writer refuses a row of another kind.
    TIncomeRow wage(decemberWage(8000));
    // The rules of the bonus kind are handed a wrapped wage record. As error was empty before, the
    // text checked next can only come from this refusal.
    EXPECT_FALSE(IncomeKindRules(kindQNYCXJJ)->UpdateRow(*biz, wage, &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST_F(RulesTest, RecomputationFailureIsReportedAndChangesNothing)
{
    InsertTaxpayer(kPerson, QStringLiteral("001"));
    const TRec_ZCGZXJ before = decemberWage(8000);
    InsertRecord(before);
    TRec_QNYCXJJ bonus = decemberBonus(24000);
    bonus.YNSE = 2295;
    InsertRecord(bonus);
    // tax formulas without the bonus item
    ASSERT_TRUE(LoadRegularWageFormulasOnly());

    ASSERT_TRUE(DBBeginTran());
    setWage(QStringLiteral("YFGZ"), 2000);
    QString errors;
    EXPECT_FALSE(biz->RecalcDependentRows(kindZCGZXJ, before, true, &errors));
    EXPECT_TRUE(errors.contains(QStringLiteral("全年一次性奖金收入计算失败"))) << errors.toStdString();
    // These values are read before the rollback, inside the open transaction. They show that the
    // failed recomputation wrote nothing, rather than that the rollback removed it.
    EXPECT_DOUBLE_EQ(stored(QStringLiteral("QNYCXSR"), QStringLiteral("YFGZ")), 8000);
    EXPECT_DOUBLE_EQ(stored(QStringLiteral("QNYCXSR"), QStringLiteral("YNSE")), 2295);
    // A failure also leaves the transaction to the caller. The changed wage is still pending in
    // it, so the caller has to roll back to keep wage and bonus consistent.
    EXPECT_EQ(DBTranLevel(), 1);
    DBRollback();
}

TEST_F(RulesTest, WageLookUps)
{
    InsertTaxpayer(kPerson, QStringLiteral("001"));
    // two regular rows of the pay month with deductions 3500 and 0: average deduction 1750
    TRec_ZCGZXJ w1 = decemberWage(6000);
    InsertRecord(w1);
    TRec_ZCGZXJ w2 = decemberWage(1000);
    // The second row lies in the November period but keeps the pay month 201112, which separates
    // look-ups by pay month from look-ups by period.
    w2.QSRQ = D(2011, 11, 1);
    w2.ZZRQ = D(2011, 11, 30);
    w2.FYKCBZ = 0;
    InsertRecord(w2);
    auto a = Row<TRec_QYNJ>(QStringLiteral("0110"), QStringLiteral("201112"), D(2011, 12, 1), D(2011, 12, 31));
    a.GH.clear();
    // The annuity goes by pay month and takes both rows: the wages are summed, 6000 + 1000 = 7000,
    // while the deduction is averaged, (3500 + 0) / 2 = 1750. GH was cleared first, so its value
    // must come from the look-up.
    EXPECT_EQ(biz->LoadWageForQYNJ(a), 0);
    EXPECT_DOUBLE_EQ(a.YFGZ, 7000);
    EXPECT_DOUBLE_EQ(a.FYKCBZ, 1750);
    EXPECT_EQ(a.GH, QStringLiteral("001"));

    // internal retirement: the wage row of the period, and 3 for a wage and exempt total of 0
    auto n = Row<TRec_NTBC>(QStringLiteral("0107"), QStringLiteral("201112"), D(2011, 12, 1), D(2011, 12, 31));
    EXPECT_EQ(biz->LoadWageForNTBC(n), 0);
    // Unlike the annuity, this look-up matches the period: it finds the December row alone, so
    // 6000 and not 7000.
    EXPECT_DOUBLE_EQ(n.YFGZ, 6000);
    // Sets both of the person's rows to 0, since setWage does not look at the period. Below, 3
    // means a row was found but holds no income, and 2 that there is no wage row for the month.
    setWage(QStringLiteral("YFGZ"), 0);
    EXPECT_EQ(biz->LoadWageForNTBC(n), 3);
    n.FFYF = QStringLiteral("201111");
    EXPECT_EQ(biz->LoadWageForNTBC(n), 2);

    // a bonus row of an unknown person finds nobody
    auto b = decemberBonus(1000);
    b.GH.clear();
    b.ZZHM = QStringLiteral("X");
    // Code 1 concerns the person and 2 the wage row, so a caller can tell an unknown taxpayer from
    // a month without a wage.
    EXPECT_EQ(biz->LoadWageForQNYCXJJ(b), 1);
}

// A foreigner's bonus and annuity take the foreign wage: its total as the wage, its exempt total
// as both the other exempt income and the exempt total, its deduction, and no insurance, housing
// fund or non-taxable income; the bonus adds the self-check row's wage.
TEST_F(RulesTest, ForeignWageLookUps)
{
    InsertTaxpayer(kPerson, QStringLiteral("001"), QStringLiteral("840"), 0);
    const QString month = QStringLiteral("201112");
    auto w = Row<TRec_WJRYXJ>(QStringLiteral("0102"), month, D(2011, 12, 1), D(2011, 12, 31));
    w.GZXJZE = 20000;
    w.MSXMHJ = 1000;
    w.FYKCBZ = 4800;
    w.BZ1 = w.BZ2 = w.BZ3 = w.BZ4 = QStringLiteral("-1");
    InsertRecord(w);
    auto a = Row<TRec_QYNJ>(QStringLiteral("0110"), month, D(2011, 12, 1), D(2011, 12, 31));
    // Runs before the self-check row is inserted, so 20000 is the regular foreign wage alone.
    EXPECT_EQ(biz->LoadWageForQYNJ(a), 0);
    EXPECT_DOUBLE_EQ(a.YFGZ, 20000);
    EXPECT_DOUBLE_EQ(a.FYKCBZ, 4800);

    // A copy of the regular row, so it also carries the exempt 1000 and the deduction 4800. Only
    // its wage may be added: 20000 + 500 = 20500, while the exempt total stays 1000 and the
    // deduction 4800.
    auto selfCheck = w;
    selfCheck.CBBZ = 2;
    selfCheck.GZXJZE = 500;
    InsertRecord(selfCheck);
    TRec_QNYCXJJ b = decemberBonus(30000);
    // The fields start at a value other than 0, so the zeros checked below prove that the look-up
    // overwrites them and does not just leave them alone.
    b.YLBX = b.YLOBX = b.SYBX = b.ZFGJJ = b.BZSSD = 99;   // what the row held before
    ASSERT_EQ(biz->LoadWageForQNYCXJJ(b), 0);
    EXPECT_DOUBLE_EQ(b.YFGZ, 20500);
    EXPECT_DOUBLE_EQ(b.QTMSSD, 1000);
    EXPECT_DOUBLE_EQ(b.MSXMHJ, 1000);
    EXPECT_DOUBLE_EQ(b.FYKCBZ, 4800);
    for (double none : {b.YLBX, b.YLOBX, b.SYBX, b.ZFGJJ, b.BZSSD}) EXPECT_DOUBLE_EQ(none, 0);

    auto november = decemberBonus(30000);
    november.FFYF = QStringLiteral("201111");
    EXPECT_EQ(biz->LoadWageForQNYCXJJ(november), 2);   // no wage row of the month
}

TEST_F(RulesTest, WholeYearOfWages)
{
    // 12 distinct periods of the tax year 2011 for gsSDYF 201112; a 13th (2012-01) lies outside
    for (int m = 1; m <= 12; ++m) {
        auto w = Row<TRec_ZCGZXJ>(QStringLiteral("0101"), QStringLiteral("2011%1").arg(m, 2, 10, QLatin1Char('0')),
                                  D(2011, m, 1), D(2011, m, DaysInMonth(2011, m)));
        InsertRecord(w);
    }
    EXPECT_TRUE(biz->HasFullWageYear(0));
    EXPECT_FALSE(biz->HasFullWageYear(1));
    auto extra = Row<TRec_ZCGZXJ>(QStringLiteral("0101"), QStringLiteral("201112"), D(2011, 12, 1), D(2011, 12, 31));
    extra.ZZHM = QStringLiteral("OTHER");
    extra.QSRQ = D(2011, 12, 1);
    // The start dates are what is counted, across persons: a different end date and a different
    // person add nothing while 2011-12-01 is already among the starts.
    extra.ZZRQ = D(2011, 12, 15);   // another person, a start already counted: still 12
    InsertRecord(extra);
    EXPECT_TRUE(biz->HasFullWageYear(0));
    auto thirteenth = extra;
    // A new start within December makes 13 distinct starts. The test is for equality with 12, so
    // splitting one month into two periods also makes the year count as not full.
    thirteenth.QSRQ = D(2011, 12, 16);
    thirteenth.ZZRQ = D(2011, 12, 31);
    InsertRecord(thirteenth);
    EXPECT_FALSE(biz->HasFullWageYear(0));   // exactly 12 are required
}

TEST_F(RulesTest, InsertedWageRebuildsTheYearRowOnlyWhenTheYearIsComplete)
{
    TDBTransaction tran;   // one commit for the many rows; rolled back at the end
    InsertTaxpayer(kPerson, QStringLiteral("001"));
    auto y = Row<TRec_TSHYGZXJ>(QStringLiteral("0106"), QStringLiteral("201112"), D(2011, 1, 1), D(2011, 12, 31));
    // An implausible total of 1 marks the row as untouched, so any rebuild becomes visible.
    y.YFGZZE = 1;
    InsertRecord(y);
    TRec_ZCGZXJ last;
    for (int m = 1; m <= 12; ++m) {
        auto w = Row<TRec_ZCGZXJ>(QStringLiteral("0101"), QStringLiteral("201112"), D(2011, m, 1),
                                  D(2011, m, DaysInMonth(2011, m)));
        w.YFGZ = 10000;
        w.FYKCBZ = 3500;
        w.YNSE = 100;
        // The pay month is 201112 in all twelve rows; only the period and this working month
        // differ from row to row.
        w.ZCYF = QStringLiteral("2011%1").arg(m, 2, 10, QLatin1Char('0'));
        if (m == 12) {
            // 11 periods: the year is not complete and the year row stays as it is
            QString errors;
            // At this point last is the November row and December is not inserted yet. The
            // incomplete year is no error: the call returns true and leaves the total at 1.
            EXPECT_TRUE(biz->RecalcDependentRows(kindZCGZXJ, last, false, &errors)) << errors.toStdString();
            EXPECT_DOUBLE_EQ(stored(QStringLiteral("TSHYGZXJB"), QStringLiteral("YFGZZE")), 1);
        }
        InsertRecord(w);
        last = w;
    }
    QString errors;
    // With false as the third argument the year row is rebuilt from the wage rows, unlike the
    // updates above, which add a difference. The old total of 1 must vanish: 120000, not 120001.
    EXPECT_TRUE(biz->RecalcDependentRows(kindZCGZXJ, last, false, &errors)) << errors.toStdString();
    // 12 × 10000 summed; tax already paid 12 × 100; NYNSE 12780 as computed by hand for 2011
    EXPECT_DOUBLE_EQ(stored(QStringLiteral("TSHYGZXJB"), QStringLiteral("YFGZZE")), 120000);
    EXPECT_DOUBLE_EQ(stored(QStringLiteral("TSHYGZXJB"), QStringLiteral("YJSE")), 1200);
    // The average is 10000. Eight months at 8000 give 20 % - 375 = 1225 each, 9800 in all; four at
    // 6500 give 20 % - 555 = 745 each, 2980 in all. Together 12780, and less the 1200 paid, 11580
    // remain.
    EXPECT_DOUBLE_EQ(stored(QStringLiteral("TSHYGZXJB"), QStringLiteral("NYNSE")), 12780);
    EXPECT_DOUBLE_EQ(stored(QStringLiteral("TSHYGZXJB"), QStringLiteral("SJYNSE")), 11580);
}

TEST_F(RulesTest, ForeignWageChangeReachesTheYearRow)
{
    TDBTransaction tran;
    InsertTaxpayer(kPerson, QStringLiteral("001"), QStringLiteral("840"), 0);
    auto w = Row<TRec_WJRYXJ>(QStringLiteral("0102"), QStringLiteral("201112"), D(2011, 12, 1), D(2011, 12, 31));
    w.GZXJZE = 20000;
    w.MSXMHJ = 1000;
    w.FYKCBZ = 4800;
    w.BZ1 = w.BZ2 = w.BZ3 = w.BZ4 = QStringLiteral("-1");
    InsertRecord(w);
    auto y = Row<TRec_TSHYGZXJ>(QStringLiteral("0106"), QStringLiteral("201112"), D(2011, 1, 1), D(2011, 12, 31));
    y.YFGZZE = 240000;
    y.QTMSSD = 12000;
    y.MSXMHJ = 12000;
    InsertRecord(y);

    TADOQuery q;
    ASSERT_TRUE(ExecADOQuery(QStringLiteral("update WJRYXJMXB set GZXJZE = 21000, MSXMHJ = 1500"), q, false));
    QString errors;
    // w still holds the old 20000 and 1000, as the SQL above changed only the table. The exempt
    // difference of 500 has to go into two fields of the year row, QTMSSD and MSXMHJ.
    EXPECT_TRUE(biz->RecalcDependentRows(kindWJRYXJ, w, true, &errors)) << errors.toStdString();
    EXPECT_DOUBLE_EQ(stored(QStringLiteral("TSHYGZXJB"), QStringLiteral("YFGZZE")), 241000);   // + 1000
    EXPECT_DOUBLE_EQ(stored(QStringLiteral("TSHYGZXJB"), QStringLiteral("QTMSSD")), 12500);    // + 500
    EXPECT_DOUBLE_EQ(stored(QStringLiteral("TSHYGZXJB"), QStringLiteral("MSXMHJ")), 12500);
    // a kind other than the two wage kinds changes nothing
    EXPECT_TRUE(biz->RecalcDependentRows(kindQNYCXJJ, w, true, &errors));
}

TEST_F(RulesTest, ForeignRowIsReadBackWithItsHalfDays)
{
    TDBTransaction tran;
    InsertTaxpayer(kPerson, QStringLiteral("001"), QStringLiteral("840"), 0);
    auto w = Row<TRec_WJRYXJ>(QStringLiteral("0102"), QStringLiteral("201112"), D(2011, 12, 1), D(2011, 12, 31));
    w.JNTS = 10.5;
    w.BZ1 = w.BZ2 = w.BZ3 = w.BZ4 = QStringLiteral("-1");
    InsertRecord(w);
    TRec_WJRYXJ back;
    // Reads into a fresh record by the full key: agent, ID type and number, period, pay month and
    // CBBZ. The 10.5 can then only come from the table, and an integer anywhere on the way would
    // lose the half day.
    ASSERT_TRUE(biz->GetWJRYXJRow(w.KJYWRBM, w.ZZLX, w.ZZHM, w.QSRQ, w.ZZRQ, w.FFYF, w.CBBZ, back));
    EXPECT_DOUBLE_EQ(back.JNTS, 10.5);
}

TEST_F(RulesTest, BackPayRowIsReadAndEditedByColumn)
{
    auto b = Row<TRec_BFGZ>(QStringLiteral("0101"), QStringLiteral("201112"), D(2011, 12, 1), D(2011, 12, 31));
    b.YFGZ = 8000;
    b.BFE = 1200.5;
    b.GZHJ = 9200.5;
    b.YJSE = 345;
    b.CBBZ = 0;
    b.WYSBH = QStringLiteral("N1");
    b.BFYF = QStringLiteral("201110");
    InsertRecord(b);

    TADOQuery q;
    ASSERT_TRUE(ExecADOQuery(QStringLiteral("select ") + ExpandTableColumns(QStringLiteral("BFGZB")) +
                                 QStringLiteral(" from BFGZB"),
                             q, true, TDBParams{}));
    ASSERT_FALSE(q.Eof());
    TRec_BFGZ r;
    // A marker to show which fields ReadBFGZRow leaves as they were; a loader that reset the whole
    // record would erase it.
    r.ZCYF = QStringLiteral("keep");
    biz->ReadBFGZRow(q, r);
    EXPECT_EQ(r.ZZHM, kPerson);
    EXPECT_EQ(r.ZZLX, 10);
    EXPECT_DOUBLE_EQ(r.QSRQ, D(2011, 12, 1));
    EXPECT_DOUBLE_EQ(r.BFE, 1200.5);
    EXPECT_DOUBLE_EQ(r.GZHJ, 9200.5);
    EXPECT_DOUBLE_EQ(r.YJSE, 345);
    EXPECT_EQ(r.WYSBH, QStringLiteral("N1"));
    EXPECT_EQ(r.ZCYF, QStringLiteral("keep"));   // the loader leaves the working month alone
    // The row was stored with BFYF 201110, yet the loader does not fill this field. Code that
    // needs the month cannot rely on ReadBFGZRow for it.
    EXPECT_TRUE(r.BFYF.isEmpty());

    // kind 12, column 10 is the back pay of the month
    TEditColRec e{QStringLiteral("补发额"), 10, QStringLiteral("99.5"), 2, 0};
    double old = 0;
    QString msg;
    EXPECT_TRUE(biz->ApplyColumnEdit(kindBFGZ, r, e, old, msg)) << msg.toStdString();
    EXPECT_DOUBLE_EQ(old, 1200.5);
    EXPECT_DOUBLE_EQ(r.BFE, 1300);
}
