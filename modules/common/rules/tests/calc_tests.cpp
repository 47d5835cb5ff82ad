// Computations of items 0101 to 0111, each against cases worked out by hand from the rules.
// Rate tables: before 2011-09 nine brackets (5 % … 45 %, quick deductions 0, 25, 125, 375, 1375,
// 3375, 6375, 10375, 15375; limits 500, 2000, 5000, 20000, 40000, 60000, 80000, 100000); from
// 2011-09 seven brackets (3 % … 45 %, quick deductions 0, 105, 555, 1005, 2755, 5505, 13505;
// limits 1500, 4500, 9000, 35000, 55000, 80000). A bracket holds low < amount <= max.
#include "RulesFixture.h"
#include "f_BusinFunc.h"

using namespace rulestest;

namespace {

// EXPECT_NEAR accepts a difference of up to half a cent, so an expected value written with two
// decimals matches a result that still carries more. 2353.23 fits 2353.226, and 12118.11 fits
// 12118.106.
constexpr double kCent = 0.005;

}  // namespace

// ---- 0101 ------------------------------------------------------------------------------------

struct ZcgzCase {
    const char* name;
    const char* month;   // gsSDYF and FFYF
    // The entered columns, copied into the row before the computation. ZYKCJZE is both entered and
    // computed: an entered 0 lets the computation fill in the allowed donation, a positive value
    // is kept unless it exceeds what may stand.
    double YFGZ, YLBX, ZFGJJ, FYKCBZ, SJJZE, ZYKCJZE, JMSE, CBYNSE;
    // The columns expected after the computation has rewritten the row in place. outZYKCJZE is the
    // allowed donation that remains, kept apart from the entered ZYKCJZE because the two differ in
    // the donation cases, such as 0 entered and 3000 expected.
    double MSXMHJ, outZYKCJZE, YNSSDE, SL, SSKCS, YNSE, SJYNSE;
};

TEST_F(RulesTest, RegularWagesByHand)
{
    // The cases come in pairs around a limit. A taxable 4500 still takes 10 % and 4500.01 already
    // takes 20 %, yet the tax is 345 on both sides, because the higher quick deduction makes up
    // for the higher rate. SL and SSKCS therefore have to be compared as well as the tax.
    const ZcgzCase cases[] = {
        // 5000 - 3500 = 1500 -> 3 %: 45
        {"first bracket edge", "201112", 5000, 0, 0, 3500, 0, 0, 0, 0, 0, 0, 1500, 3, 0, 45, 45},
        // 8000 - (400 + 600) - 3500 = 3500 -> 10 % - 105 = 245
        {"exempt items", "201112", 8000, 400, 600, 3500, 0, 0, 0, 0, 1000, 0, 3500, 10, 105, 245, 245},
        // fund 2000 above the cap 1440: 12000 - 1440 - 3500 = 7060 -> 20 % - 555 = 857
        {"housing cap hit", "201112", 12000, 0, 2000, 3500, 0, 0, 0, 0, 1440, 0, 7060, 20, 555, 857, 857},
        // fund 1440 at the cap: 12000 - 1440 - 3500 = 7060 as above
        {"housing cap not hit", "201112", 12000, 0, 1440, 3500, 0, 0, 0, 0, 1440, 0, 7060, 20, 555, 857, 857},
        // 3000 below the deduction: taxable 0, the engine's lowest bracket (3 %) and tax 0
        {"below deduction", "201112", 3000, 0, 0, 3500, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0},
        // 8000 - 3500 = 4500 stays in the 10 % bracket: 450 - 105 = 345
        {"upper edge", "201112", 8000, 0, 0, 3500, 0, 0, 0, 0, 0, 0, 4500, 10, 105, 345, 345},
        // 4500.01 -> 20 %: 900.002 - 555 = 345.00
        {"above edge", "201112", 8000.01, 0, 0, 3500, 0, 0, 0, 0, 0, 0, 4500.01, 20, 555, 345, 345},
        // 103500 - 3500 = 100000 -> 45 % - 13505 = 31495
        {"top bracket", "201112", 103500, 0, 0, 3500, 0, 0, 0, 0, 0, 0, 100000, 45, 13505, 31495, 31495},
        // base 10000, donation 5000 above 30 % -> 3000 allowed; 7000 -> 20 % - 555 = 845
        {"donation capped", "201112", 13500, 0, 0, 3500, 5000, 0, 0, 0, 0, 3000, 7000, 20, 555, 845, 845},
        // allowed 2500 above the actual 2000 -> 2000; 8000 -> 20 % - 555 = 1045
        {"donation above actual", "201112", 13500, 0, 0, 3500, 2000, 2500, 0, 0, 0, 2000, 8000, 20, 555, 1045, 1045},
        // allowed 1500 below the actual 2000 stays; 8500 -> 1700 - 555 = 1145
        {"donation below actual", "201112", 13500, 0, 0, 3500, 2000, 1500, 0, 0, 0, 1500, 8500, 20, 555, 1145, 1145},
        // 45 - relief 10 - already declared 5 = 30
        {"relief and declared", "201112", 5000, 0, 0, 3500, 0, 0, 10, 5, 0, 0, 1500, 3, 0, 45, 30},
        // August 2011, old table: 5000 - 2000 = 3000 -> 15 % - 125 = 325
        {"before 2011-09", "201108", 5000, 0, 0, 2000, 0, 0, 0, 0, 0, 0, 3000, 15, 125, 325, 325},
        // the same row in September: 3000 -> 10 % - 105 = 195
        {"from 2011-09", "201109", 5000, 0, 0, 2000, 0, 0, 0, 0, 0, 0, 3000, 10, 105, 195, 195},
    };
    for (const ZcgzCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The month has to be set before the row is built, because the row's month and its period
        // are taken from gsSDYF on the next line. It also selects the rate table: the last two
        // cases enter the same amounts and get 325 in August and 195 in September.
        SetIncomeMonth(QString::fromLatin1(c.month));
        auto r = Row<TRec_ZCGZXJ>(QStringLiteral("0101"), gsSDYF, YMFirstDate(gsSDYF), YMLastDate(gsSDYF));
        r.YFGZ = c.YFGZ;
        r.YLBX = c.YLBX;
        r.ZFGJJ = c.ZFGJJ;
        r.FYKCBZ = c.FYKCBZ;
        r.SJJZE = c.SJJZE;
        r.ZYKCJZE = c.ZYKCJZE;
        r.JMSE = c.JMSE;
        r.CBYNSE = c.CBYNSE;
        QString msg;
        // The flag starts at the opposite of the expected value, so a computation that never set
        // it would fail the test.
        bool ok = false;
        // Column 0 stands for no particular edit. The donation rule then limits the allowed amount
        // by both 30 % of the base and the actual donation; columns 10 and 11 in the next test
        // treat the two donation columns differently.
        EXPECT_TRUE(biz->CalcZCGZXJ(r, 0, msg, ok)) << msg.toStdString();
        EXPECT_TRUE(ok);
        // The exempt total holds the fund after the cap. For an entered 2000 it is 4000 × 3 × 0.12
        // = 1440, and the excess of 560 stays taxable.
        EXPECT_NEAR(r.MSXMHJ, c.MSXMHJ, kCent);
        EXPECT_NEAR(r.ZYKCJZE, c.outZYKCJZE, kCent);
        EXPECT_NEAR(r.YNSSDE, c.YNSSDE, kCent);
        // The rate is a percentage picked from the table and not a rounded amount, so it is
        // compared far more tightly than the money columns.
        EXPECT_NEAR(r.SL, c.SL, 1e-9);
        EXPECT_NEAR(r.SSKCS, c.SSKCS, kCent);
        EXPECT_NEAR(r.YNSE, c.YNSE, kCent);
        // The tax due is the computed tax less relief and less tax already declared, 45 - 10 - 5 =
        // 30, while YNSE keeps the full 45.
        EXPECT_NEAR(r.SJYNSE, c.SJYNSE, kCent);
        EXPECT_DOUBLE_EQ(r.ZFGJJ, c.ZFGJJ);   // the entered fund is kept
    }
}

TEST_F(RulesTest, DonationColumnsDecideWhichAmountStands)
{
    auto r = Row<TRec_ZCGZXJ>(QStringLiteral("0101"), QStringLiteral("201112"), D(2011, 12, 1), D(2011, 12, 31));
    r.YFGZ = 13500;
    r.FYKCBZ = 3500;
    // The base is 13500 - 3500 = 10000, so 30 % allows 3000. The actual 2000 lies below that, and
    // the 30 % limit plays no part in the result of the first call.
    r.SJJZE = 2000;
    r.ZYKCJZE = 1500;
    QString msg;
    bool ok = false;
    biz->CalcZCGZXJ(r, 10, msg, ok);   // the actual donation was edited: allowed follows it
    EXPECT_DOUBLE_EQ(r.ZYKCJZE, 2000);
    // The same row goes on to the second call. 9999 exceeds both the actual 2000 and the 30 %
    // limit, so finding it unchanged shows that neither limit was applied to the column the user
    // typed in.
    r.ZYKCJZE = 9999;
    biz->CalcZCGZXJ(r, 11, msg, ok);   // the allowed donation was edited: it stands
    EXPECT_DOUBLE_EQ(r.ZYKCJZE, 9999);
    EXPECT_FALSE(ok);                  // and the check refuses it above the actual donation
    EXPECT_TRUE(msg.contains(GetErrMsgByCode(6303042)));
}

TEST_F(RulesTest, RefusedTaxLookupBlocksTheRowAndClearsStaleFields)
{
    SetIncomeMonth(QString());   // no income month: the engine refuses
    // The period is given as fixed dates because there is no month to derive it from.
    auto r = Row<TRec_ZCGZXJ>(QStringLiteral("0101"), QString(), D(2011, 12, 1), D(2011, 12, 31));
    r.YFGZ = 8000;
    r.FYKCBZ = 3500;
    // These three values imitate the result of an earlier computation. A row that kept them after
    // a refusal would show a tax that does not belong to its present amounts, so they have to be
    // zero afterwards.
    r.SL = 20;
    r.SSKCS = 555;
    r.YNSE = 999;
    QString msg;
    bool ok = true;
    EXPECT_FALSE(biz->CalcZCGZXJ(r, 0, msg, ok));
    EXPECT_FALSE(ok);
    // The message carries the item code, which tells the user for which income item the tax could
    // not be found.
    EXPECT_TRUE(msg.contains(QStringLiteral("0101"))) << msg.toStdString();
    // The taxable amount is worked out before the tax is looked up, so 8000 - 3500 = 4500 is
    // present even though the lookup failed. Rate, quick deduction and tax are the columns that a
    // refusal resets.
    EXPECT_NEAR(r.YNSSDE, 4500, kCent);
    EXPECT_EQ(r.SL, 0);
    EXPECT_EQ(r.SSKCS, 0);
    EXPECT_EQ(r.YNSE, 0);
}

TEST_F(RulesTest, MissingAverageWageRefusesAHousingFund)
{
    // The settings give an average wage of 0 and a usable monthly deduction of 3500, so the
    // average wage is the one thing that can stop the computation.
    const char* noWage = R"(<ZHCS><DDZGPJGZ>0</DDZGPJGZ><YZSFYKCS>3500</YZSFYKCS></ZHCS>)";
    // The settings are stored under a code of their own and before the business object for that
    // code is created, so they are in place whenever it reads them.
    StoreDocument(QStringLiteral("1016"), QStringLiteral("A2"), QString::fromLatin1(noWage));
    TIncomeBusiness b(QStringLiteral("A2"), QStringLiteral("201112"), QStringLiteral("201112"), TRunState::Current());
    auto r = Row<TRec_ZCGZXJ>(QStringLiteral("0101"), QStringLiteral("201112"), D(2011, 12, 1), D(2011, 12, 31));
    // The row has to carry the same code as the business object that computes it.
    r.KJYWRBM = QStringLiteral("A2");
    r.YFGZ = 8000;
    r.FYKCBZ = 3500;
    QString msg;
    bool ok = false;
    // This run succeeds and leaves the tax on 4500 in the row. The zero expected at the end is
    // therefore the work of the refusal that follows.
    EXPECT_TRUE(b.CalcZCGZXJ(r, 0, msg, ok));   // no fund: no cap needed
    r.ZFGJJ = 500;
    // With an average wage of 0 the cap would come out as 0 and the whole fund would be taxed
    // without a word. The computation refuses instead and names the average wage in its message.
    EXPECT_FALSE(b.CalcZCGZXJ(r, 0, msg, ok));
    EXPECT_TRUE(msg.contains(QStringLiteral("平均工资"))) << msg.toStdString();
    EXPECT_EQ(r.YNSE, 0);
}

// ---- 0102 ------------------------------------------------------------------------------------

TEST_F(RulesTest, ForeignWagesFiveFormulas)
{
    // December 2011 (31 days), 10 days in China, 10 abroad. Paid in China: RMB 20000 + USD 1000
    // at 6.5 (G1 = 26500); abroad for work in China: USD 2000 at 6.5 (S2 = 13000); abroad for
    // work abroad: USD 1000 at 6.5 (S4 = 6500). Exempt: housing 1000 + meals 500. Deduction 4800.
    // Formulas 0, 1, 4: GZXJZE = 39500, taxable 33200 -> 25 % - 1005 = 7295.
    // Formulas 2, 3: GZXJZE = 46000, taxable 39700 -> 30 % - 2755 = 9155.
    struct Case {
        // The number of the formula to apply. It decides which payments enter GZXJZE and which
        // share of the computed tax remains, so the same entries give five different taxes.
        int sygs;
        double GZXJZE, YNSSDE, SL, YNSE;
    } cases[] = {
        {0, 39500, 33200, 25, 1578.75},   // 7295 × 26500/39500 × 10/31 = 1578.746
        {1, 39500, 33200, 25, 2353.23},   // 7295 × 10/31 = 2353.226
        {2, 46000, 39700, 30, 8737.70},   // 9155 × (1 - 6500/46000 × 10/31) = 8737.696
        {3, 46000, 39700, 30, 9155},      // whole tax
        {4, 39500, 33200, 25, 4894.11},   // 7295 × 26500/39500 = 4894.114
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sygs);
        // A new row is needed in each pass, because some formulas clear entered columns and the
        // next formula has to start from the full set.
        auto r = Row<TRec_WJRYXJ>(QStringLiteral("0102"), QStringLiteral("201112"), D(2011, 12, 1), D(2011, 12, 31));
        r.SYGS = c.sygs;
        r.JNTS = 10;
        r.JWTS = 10;
        r.RMB1 = 20000;
        // A group is made of a currency code, an amount and an exchange rate, and counts as amount
        // × rate: 1000 × 6.5 = 6500, added to the 20000 paid in RMB.
        r.BZ1 = QStringLiteral("840"), r.JE1 = 1000, r.PJ1 = 6.5;
        r.BZ2 = QStringLiteral("840"), r.JE2 = 2000, r.PJ2 = 6.5;
        // The code -1 means that no currency was chosen. The third group therefore adds nothing to
        // any of the five formulas.
        r.BZ3 = QStringLiteral("-1");
        r.BZ4 = QStringLiteral("840"), r.JE4 = 1000, r.PJ4 = 6.5;
        r.ZFBT = 1000;
        r.HSBT = 500;
        r.FYKCBZ = 4800;
        QString msg;
        bool ok = false;
        EXPECT_TRUE(biz->CalcWJRYXJ(r, 0, msg, ok)) << msg.toStdString();
        // The test does not enter DYTS. The computation fills in the 31 days of December, the
        // divisor of the 10/31 share.
        EXPECT_EQ(r.DYTS, 31);
        EXPECT_NEAR(r.MSXMHJ, 1500, kCent);
        EXPECT_NEAR(r.GZXJZE, c.GZXJZE, kCent);
        EXPECT_NEAR(r.YNSSDE, c.YNSSDE, kCent);
        EXPECT_NEAR(r.SL, c.SL, 1e-9);
        EXPECT_NEAR(r.YNSE, c.YNSE, kCent);
        // These formulas leave income for work abroad out of GZXJZE: 39500 instead of 46000. Its
        // days, currency and amount are reset so that the row does not show entries the tax
        // ignores, and the currency goes to -1, not to an empty text.
        if (c.sygs == 0 || c.sygs == 1 || c.sygs == 4) {   // the work-abroad half is cleared
            EXPECT_EQ(r.JWTS, 0);
            EXPECT_EQ(r.BZ4, QStringLiteral("-1"));
            EXPECT_EQ(r.JE4, 0);
        } else {
            EXPECT_EQ(r.JWTS, 10);
        }
    }
}

TEST_F(RulesTest, ForeignWagesIgnoreEntriesWithoutCurrencyAndAddTheLists)
{
    auto r = Row<TRec_WJRYXJ>(QStringLiteral("0102"), QStringLiteral("201112"), D(2011, 12, 1), D(2011, 12, 31));
    r.SYGS = 3;
    r.RMB1 = 10000;
    // Were this group counted at its rate of 1, the total would be 11400 instead of 10900.
    r.BZ1 = QStringLiteral("-1"), r.JE1 = 500, r.PJ1 = 1;   // no currency: not counted
    // The entry in the list counts on its own currency, 100 × 9 = 900, although all four BZ
    // columns of the row are set to -1.
    r.currencyList(2).append({QStringLiteral("978"), 100, 9});  // a further entry: 900
    r.BZ2 = QStringLiteral("-1");
    r.BZ3 = QStringLiteral("-1");
    r.BZ4 = QStringLiteral("-1");
    r.FYKCBZ = 4800;
    QString msg;
    bool ok = false;
    // ASSERT ends the test at once, since the amounts below mean nothing if the computation was
    // refused.
    ASSERT_TRUE(biz->CalcWJRYXJ(r, 0, msg, ok)) << msg.toStdString();
    EXPECT_NEAR(r.GZXJZE, 10900, kCent);   // 10000 + 900
    EXPECT_NEAR(r.YNSE, 665, kCent);       // 10900 - 4800 = 6100 -> 20 %: 1220 - 555 = 665
}

TEST_F(RulesTest, ForeignWagesWithoutFormulaAreRefused)
{
    auto r = Row<TRec_WJRYXJ>(QStringLiteral("0102"), QStringLiteral("201112"), D(2011, 12, 1), D(2011, 12, 31));
    r.SYGS = -1;
    r.GZXJZE = 20000;
    r.FYKCBZ = 4800;
    // The old tax of 123 makes the clearing visible. Without a formula there is no way to share
    // out the tax, so the row must not keep a figure from before.
    r.YNSE = 123;
    QString msg;
    bool ok = true;
    EXPECT_FALSE(biz->CalcWJRYXJ(r, 0, msg, ok));
    EXPECT_EQ(r.YNSE, 0);
}

// ---- 0103 ------------------------------------------------------------------------------------

TEST_F(RulesTest, AnnualBonusByHand)
{
    // The month's wage, after the capped housing fund, is set against the deduction first, and the
    // bonus makes up what is missing. The rate is chosen on a twelfth of the remainder but applied
    // to the whole remainder, with the quick deduction taken once: 22500 / 12 = 1875 selects 10 %,
    // then 22500 × 10 % - 105 = 2145.
    struct Case {
        const char* name;
        double YFGZ, ZFGJJ, JJE;
        double YNSSDE, SL, SSKCS, YNSE;
    } cases[] = {
        // wage 2000 is 1500 short of 3500: 24000 - 1500 = 22500; 1875 -> 10 %: 2250 - 105 = 2145
        {"wage below deduction", 2000, 0, 24000, 22500, 10, 105, 2145},
        // wage above the deduction: 18000 / 12 = 1500 -> 3 %: 540
        {"bracket edge", 8000, 0, 18000, 18000, 3, 0, 540},
        // 18001 / 12 = 1500.08 -> 10 %: 1800.10 - 105 = 1695.10
        {"above edge", 8000, 0, 18001, 18001, 10, 105, 1695.10},
        // fund 2000 capped at 1440: 4000 - 1440 = 2560, 940 short: 11060 / 12 = 921.67 -> 3 %: 331.80
        {"housing cap in the shortfall", 4000, 2000, 12000, 11060, 3, 0, 331.80},
        // 2000 + 1000 - 3500 < 0: nothing to tax (the lowest bracket's 3 %, tax 0)
        {"bonus smaller than shortfall", 1000, 0, 2000, 0, 3, 0, 0},
        // The tax is a half cent in decimal; its binary value lies below or above it, the rule
        // rounds the decimal value to the even cent.
        // 238848.06 / 12 = 19904.005 -> 25 %: 59712.015 - 1005 = 58707.015 -> 58707.02
        {"decimal half cent, even above", 8000, 0, 238848.06, 238848.06, 25, 1005, 58707.02},
        // 23330.65 / 12 = 1944.22 -> 10 %: 2333.065 - 105 = 2228.065 -> 2228.06
        {"decimal half cent, even below", 8000, 0, 23330.65, 23330.65, 10, 105, 2228.06},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = Row<TRec_QNYCXJJ>(QStringLiteral("0103"), QStringLiteral("201112"), D(2011, 12, 1), D(2011, 12, 31));
        r.YFGZ = c.YFGZ;
        r.ZFGJJ = c.ZFGJJ;
        r.FYKCBZ = 3500;
        r.JJE = c.JJE;
        QString msg;
        bool ok = false;
        EXPECT_TRUE(biz->CalcQNYCXJJ(r, 0, msg, ok)) << msg.toStdString();
        EXPECT_NEAR(r.YNSSDE, c.YNSSDE, kCent);
        EXPECT_NEAR(r.SL, c.SL, 1e-9);
        EXPECT_NEAR(r.SSKCS, c.SSKCS, kCent);
        // The tolerance is tight because the rounding itself is tested here. An unrounded 2228.065
        // lies half a cent from 2228.06, right at the edge of what kCent accepts.
        EXPECT_NEAR(r.YNSE, c.YNSE, 1e-6);
    }
}

// ---- 0104 ------------------------------------------------------------------------------------

TEST_F(RulesTest, SeveralMonthsBonus)
{
    auto r = Row<TRec_WZSGRSYJJ>(QStringLiteral("0104"), QStringLiteral("201112"), D(2011, 12, 1), D(2011, 12, 31));
    r.JJE = 10000;   // -> 25 %: 2500 - 1005 = 1495
    // The days in China do not change the tax: it is computed on the whole bonus, without a
    // deduction and without a share of days.
    r.JNTS = 3;
    r.CBYNSE = 100;
    QString msg;
    bool ok = false;
    ASSERT_TRUE(biz->CalcWZSGRSYJJ(r, 0, msg, ok));
    EXPECT_NEAR(r.YNSE, 1495, kCent);
    // The tax already declared is taken off the tax due and not off YNSE: 1495 - 100 = 1395.
    EXPECT_NEAR(r.SJYNSE, 1395, kCent);
    // The row still holds 10000 taxable and a tax of 1495 from the first call, so the zeros below
    // also show that both columns are written anew.
    r.JJE = -5;   // negative bonus: nothing taxable
    ASSERT_TRUE(biz->CalcWZSGRSYJJ(r, 0, msg, ok));
    EXPECT_EQ(r.YNSSDE, 0);
    EXPECT_EQ(r.YNSE, 0);
}

// ---- 0106 ------------------------------------------------------------------------------------

TEST_F(RulesTest, SpecialIndustryYearAcrossTheTableChange)
{
    // 2011: the table changed in September. 8 months under the old table with deduction 2000,
    // 4 under the new one with 3500. Average 120000 / 12 = 10000.
    // old: 8000 -> 20 % - 375 = 1225, × 8 = 9800; new: 6500 -> 20 % - 555 = 745, × 4 = 2980.
    auto r = Row<TRec_TSHYGZXJ>(QStringLiteral("0106"), QStringLiteral("201112"), D(2011, 1, 1), D(2011, 12, 31));
    // The year's wages are spread evenly over twelve months, each month is taxed under the table
    // in force at that time, and the monthly taxes are added up: 9800 + 2980 = 12780.
    r.YFGZZE = 120000;
    r.YJSE = 10000;
    r.FYKCBZ = 1;   // replaced by the year's deduction
    QString msg;
    bool ok = false;
    ASSERT_TRUE(biz->CalcTSHYGZXJ(r, 0, msg, ok)) << msg.toStdString();
    EXPECT_NEAR(r.NYNSE, 12780, kCent);
    // The row has room for one rate, one quick deduction and one monthly taxable amount. They come
    // from the months under the new table (6500, 20 %, 555), while NYNSE covers both parts of the
    // year.
    EXPECT_NEAR(r.SL, 20, 1e-9);
    EXPECT_NEAR(r.SSKCS, 555, kCent);
    EXPECT_NEAR(r.YYNSSDE, 6500, kCent);
    EXPECT_NEAR(r.FYKCBZ, 30000, kCent);   // 8 × 2000 + 4 × 3500
    // The tax due is the year's tax less the tax already paid: 12780 - 10000 = 2780.
    EXPECT_NEAR(r.SJYNSE, 2780, kCent);
}

TEST_F(RulesTest, SpecialIndustryYearWithoutChangeAndHousingCap)
{
    // 2013: no change; every month under the table of 2012-12. Fund 60000 above the year's cap
    // 12 × 4500 × 3 × 0.12 = 19440: (259440 - 19440) / 12 = 20000; 16500 -> 25 % - 1005 = 3120, × 12.
    auto r = Row<TRec_TSHYGZXJ>(QStringLiteral("0106"), QStringLiteral("201312"), D(2013, 1, 1), D(2013, 12, 31));
    // The wages are chosen so that exactly 240000 remains after the capped fund, which gives a
    // round average of 20000 a month.
    r.YFGZZE = 259440;
    r.ZFGJJ = 60000;
    QString msg;
    bool ok = false;
    ASSERT_TRUE(biz->CalcTSHYGZXJ(r, 0, msg, ok)) << msg.toStdString();
    EXPECT_NEAR(r.MSXMHJ, 19440, kCent);
    EXPECT_NEAR(r.NYNSE, 37440, kCent);
    // Twelve months at the one standard of 3500. No deduction was entered, so the column is filled
    // from the settings.
    EXPECT_NEAR(r.FYKCBZ, 42000, kCent);
    // The cap works on the exempt total and leaves the entered fund as it was.
    EXPECT_DOUBLE_EQ(r.ZFGJJ, 60000);
}

TEST_F(RulesTest, SpecialIndustryYearWithoutDeductionStandardIsRefused)
{
    // These settings have an average wage but no deduction standard. The row has no housing fund
    // either, so the refusal can come from the missing standard alone.
    StoreDocument(QStringLiteral("1016"), QStringLiteral("A2"),
                  QStringLiteral("<ZHCS><DDZGPJGZ>4000</DDZGPJGZ></ZHCS>"));
    TIncomeBusiness b(QStringLiteral("A2"), QStringLiteral("201312"), QStringLiteral("201312"), TRunState::Current());
    auto r = Row<TRec_TSHYGZXJ>(QStringLiteral("0106"), QStringLiteral("201312"), D(2013, 1, 1), D(2013, 12, 31));
    r.KJYWRBM = QStringLiteral("A2");
    r.YFGZZE = 120000;
    r.NYNSE = 5;
    QString msg;
    bool ok = true;
    EXPECT_FALSE(b.CalcTSHYGZXJ(r, 0, msg, ok));
    EXPECT_FALSE(ok);
    EXPECT_TRUE(msg.contains(QStringLiteral("费用扣除标准"))) << msg.toStdString();
    // The old value 5 is gone. A year's tax computed without a deduction would be too high, so a
    // zero together with a message takes its place.
    EXPECT_EQ(r.NYNSE, 0);
    EXPECT_EQ(r.SL, 0);
}

// ---- 0107 ------------------------------------------------------------------------------------

TEST_F(RulesTest, InternalRetirementCompensation)
{
    // Two different amounts are at work. The rate and quick deduction are chosen on one month's
    // share, wage + compensation / months - deduction, and then applied to wage + whole
    // compensation - deduction. In the first case 6500 selects 20 % and 61500 is taxed with it.
    struct Case {
        const char* name;
        double YFGZ, BCE;
        int FTYFS;
        double YJBCE, YNSSDE, SL, YNSE;
    } cases[] = {
        // rate on 5000 + 60000/12 - 3500 = 6500 (20 %, 555); tax on 61500: 12300 - 555 = 11745
        {"spread over 12 months", 5000, 60000, 12, 5000, 61500, 20, 11745},
        // no months: divided by 1; rate on 61500 (35 %, 5505): 21525 - 5505 = 16020
        {"no months", 5000, 60000, 0, 60000, 61500, 35, 16020},
        // rate on 100000 - 7500 - 3500 = 89000 (45 %, 13505), tax on 6500: 2925 - 13505 < 0 -> 0
        {"clamped at zero", 100000, -90000, 12, -7500, 6500, 45, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = Row<TRec_NTBC>(QStringLiteral("0107"), QStringLiteral("201112"), D(2011, 12, 1), D(2011, 12, 31));
        // In the clamped case the negative compensation makes the monthly base of 89000 larger
        // than the taxed 6500, so the quick deduction of the top bracket exceeds the tax it is
        // taken from.
        r.YFGZ = c.YFGZ;
        r.BCE = c.BCE;
        r.FTYFS = c.FTYFS;
        r.FYKCBZ = 3500;
        r.YJSE = 100;
        QString msg;
        bool ok = false;
        EXPECT_TRUE(biz->CalcNTBC(r, 0, msg, ok)) << msg.toStdString();
        EXPECT_NEAR(r.YJBCE, c.YJBCE, kCent);
        EXPECT_NEAR(r.YNSSDE, c.YNSSDE, kCent);
        EXPECT_NEAR(r.SL, c.SL, 1e-9);
        EXPECT_NEAR(r.YNSE, c.YNSE, kCent);
        // Just the computed tax is held at zero. In the clamped case the tax due becomes 0 - 100 =
        // -100, and the computation still succeeds.
        EXPECT_NEAR(r.SJYNSE, c.YNSE - 100, kCent);
    }
}

TEST_F(RulesTest, InternalRetirementShareBelowTheDeductionTakesTheLowestBracket)
{
    // The rate is chosen on 0 + 13718.106 / 24 - 1600 < 0: the engine's lowest bracket (5 %, quick
    // deduction 0), applied to the whole compensation: 13718.106 - 1600 = 12118.106 -> 605.91.
    SetIncomeMonth(QStringLiteral("200712"));
    auto r = Row<TRec_NTBC>(QStringLiteral("0107"), gsSDYF, D(2007, 12, 1), D(2007, 12, 31));
    r.FYKCBZ = 1600;
    r.YFGZ = 0;
    r.FTYFS = 24;
    // A twenty-fourth of this is about 571.59, well below the deduction of 1600, while the whole
    // amount is far above it. The negative base must lead to the lowest bracket and not to a
    // refusal or a tax of 0.
    r.BCE = 13718.106;
    QString msg;
    bool ok = false;
    ASSERT_TRUE(biz->CalcNTBC(r, 0, msg, ok)) << msg.toStdString();
    EXPECT_NEAR(r.YNSSDE, 12118.11, kCent);
    EXPECT_NEAR(r.SL, 5, 1e-9);
    EXPECT_NEAR(r.SSKCS, 0, kCent);
    EXPECT_NEAR(r.YNSE, 605.91, kCent);
}

// ---- 0108 ------------------------------------------------------------------------------------

TEST_F(RulesTest, ContractTerminationCompensation)
{
    auto r = Row<TRec_JCHTBC>(QStringLiteral("0108"), QStringLiteral("201112"), D(2011, 12, 1), D(2011, 12, 31));
    r.BCE = 100000;
    r.MZE = 30000;
    // The compensation above the exempt amount is divided by the years of service, one share is
    // taxed after the deduction, and that tax is multiplied by the years again.
    r.GZNX = 5;
    r.FYKCBZ = 3500;
    QString msg;
    bool ok = false;
    // 70000 / 5 - 3500 = 10500 -> 25 % - 1005 = 1620, × 5 = 8100
    ASSERT_TRUE(biz->CalcJCHTBC(r, 0, msg, ok));
    EXPECT_NEAR(r.YNSSDE, 10500, kCent);
    EXPECT_NEAR(r.YNSE, 8100, kCent);
    EXPECT_TRUE(msg.isEmpty());

    // 15 years are capped at 12 with a note: 70000 / 12 - 3500 = 2333.33 -> 10 %: 128.33, × 12 = 1539.96
    r.GZNX = 15;
    ASSERT_TRUE(biz->CalcJCHTBC(r, 0, msg, ok));
    // The limit is written back into the row, so the years shown are the years used for the tax.
    // The note in the message does not refuse the row.
    EXPECT_EQ(r.GZNX, 12);
    // The tax of one share is rounded to 128.33 before it is multiplied. Multiplying first would
    // give 1540.00, which the tight tolerance tells apart from 1539.96.
    EXPECT_NEAR(r.YNSE, 1539.96, 1e-6);   // two decimals
    EXPECT_EQ(msg, GetErrMsgByCode(6310029));

    // the compensation does not exceed the exempt amount and insurance: nothing taxable
    r.GZNX = 5;
    r.BCE = 30000;
    // 30000 - 30000 - 100 is below zero, and the taxable amount is held at 0 instead of going
    // negative.
    r.YLBX = 100;
    ASSERT_TRUE(biz->CalcJCHTBC(r, 0, msg, ok));
    EXPECT_EQ(r.YNSSDE, 0);
    EXPECT_EQ(r.YNSE, 0);
}

// ---- 0109 ------------------------------------------------------------------------------------

TEST_F(RulesTest, StockOptionsSpreadAcrossTheTableChange)
{
    // The gain is divided by the prescribed months, each month's share is taxed without a
    // deduction, and the monthly taxes are added up. The pay month decides how many of those
    // months fall under the old table and how many under the new one.
    struct Case {
        const char* name;
        const char* ffyf;
        double LJYNSE;
        bool ok;
        double YNSE;
    } cases[] = {
        // paid 2011-12 over 12 months: 8 under the old table, 4 under the new one (k = 3).
        // average 10000: old 20 % - 375 = 1625 × 8 = 13000; new 25 % - 1005 = 1495 × 4 = 5980
        {"table change", "201112", 0, true, 18980},
        // 2013-12: no change, every month 1495
        {"no change", "201312", 0, true, 17940},
        // earlier tax 20000 makes the tax due negative
        {"negative tax due", "201112", 20000, false, -1020},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString ffyf = QString::fromLatin1(c.ffyf);
        auto r = Row<TRec_GPQQXQ>(QStringLiteral("0109"), ffyf, YMFirstDate(ffyf), YMLastDate(ffyf));
        r.XQSR = 120000;
        r.GDYFS = 12;
        r.LJYNSE = c.LJYNSE;
        QString msg;
        bool ok = !c.ok;
        EXPECT_EQ(biz->CalcGPQQXQ(r, 0, msg, ok), c.ok) << msg.toStdString();
        // The refused case keeps its negative figure, 18980 - 20000 = -1020, so the user can see
        // by how much the earlier tax exceeds the new one. Refusals for a missing rate or missing
        // months set the tax to 0 instead.
        EXPECT_NEAR(r.YNSE, c.YNSE, kCent);
        if (!c.ok) {
            EXPECT_EQ(msg, QStringLiteral("实际应纳税额不能小于零，请检查！"));
        }
    }
}

TEST_F(RulesTest, StockOptionsWithoutPrescribedMonthsAreRefused)
{
    auto r = Row<TRec_GPQQXQ>(QStringLiteral("0109"), QStringLiteral("201112"), D(2011, 12, 1), D(2011, 12, 31));
    r.XQSR = 120000;
    // The months are the divisor of the gain. Items 0107 and 0111 treat 0 months as one; here the
    // row is refused.
    r.GDYFS = 0;
    r.YNSE = 777;
    QString msg;
    bool ok = true;
    EXPECT_FALSE(biz->CalcGPQQXQ(r, 0, msg, ok));
    EXPECT_FALSE(ok);
    EXPECT_FALSE(msg.isEmpty());
    EXPECT_EQ(r.YNSE, 0);
    QString check;
    // The row check refuses the same value when it is asked about item 2, independently of the
    // computation.
    EXPECT_FALSE(biz->CheckGPQQXQ(r, 2, check));
}

// ---- 0110 ------------------------------------------------------------------------------------

TEST_F(RulesTest, AnnuityFrom2010)
{
    // With a wage above the deduction, the employer's contribution is taxed in full by itself. A
    // lower wage leaves part of the deduction unused and the contribution fills that gap first:
    // 3000 + 1000 - 3500 leaves 500, and 2000 + 1000 - 3500 leaves nothing.
    struct Case {
        const char* name;
        double YFGZ, QYJFE, YNSSDE, YNSE;
    } cases[] = {
        {"wage above deduction", 5000, 1000, 1000, 30},   // 1000 -> 3 %
        {"wage tops up", 3000, 1000, 500, 15},            // 3000 + 1000 - 3500 = 500 -> 3 %
        {"all within deduction", 2000, 1000, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = Row<TRec_QYNJ>(QStringLiteral("0110"), QStringLiteral("201112"), D(2011, 12, 1), D(2011, 12, 31));
        r.YFGZ = c.YFGZ;
        r.FYKCBZ = 3500;
        r.QYJFE = c.QYJFE;
        QString msg;
        bool ok = false;
        EXPECT_TRUE(biz->CalcQYNJ(r, 0, msg, ok)) << msg.toStdString();
        EXPECT_NEAR(r.YNSSDE, c.YNSSDE, kCent);
        EXPECT_NEAR(r.YNSE, c.YNSE, kCent);
    }
}

TEST_F(RulesTest, AnnuityBefore2010)
{
    auto r = Row<TRec_QYNJ>(QStringLiteral("0110"), QStringLiteral("200912"), D(2009, 1, 1), D(2009, 12, 31));
    r.QYJFE = 10000;
    // A rate other than 0 is taken as entered by the user and is not looked up. The quick
    // deduction that belongs to it is still filled in.
    r.SL = 20;   // typed in: quick deduction 375; 2000 - 375 = 1625
    QString msg;
    bool ok = false;
    ASSERT_TRUE(biz->CalcQYNJ(r, 0, msg, ok)) << msg.toStdString();
    EXPECT_NEAR(r.SSKCS, 375, kCent);
    EXPECT_NEAR(r.YNSE, 1625, kCent);

    // no rate and no regular wages of the year: the average is 0 and the table's rate for 0.00
    // applies (5 %, no quick deduction); the computation reports nothing itself
    r.SL = 0;
    // The old tax has to give way to 10000 × 5 % = 500.
    r.YNSE = 42;
    EXPECT_TRUE(biz->CalcQYNJ(r, 0, msg, ok)) << msg.toStdString();
    EXPECT_TRUE(msg.isEmpty()) << msg.toStdString();
    EXPECT_NEAR(r.SL, 5, 1e-9);
    EXPECT_NEAR(r.YNSE, 500, kCent);

    // no rate: the year's average regular taxable wage (3000 and 5000 -> 4000) picks 15 %, 125
    for (double ynssde : {3000.0, 5000.0}) {
        auto w = Row<TRec_ZCGZXJ>(QStringLiteral("0101"), ynssde < 4000 ? QStringLiteral("200903") : QStringLiteral("200904"),
                                  D(2009, 3, 1), D(2009, 3, 31));
        w.YNSSDE = ynssde;
        w.ZCYF = w.FFYF;
        // The rows have to be stored, because the average is formed from the wage records of the
        // year and not from the row being computed.
        InsertRecord(w);
    }
    // The rate goes back to 0 because the call before wrote 5 into the row, and the next call
    // would take that for a typed rate.
    r.SL = 0;
    ASSERT_TRUE(biz->CalcQYNJ(r, 0, msg, ok)) << msg.toStdString();
    EXPECT_NEAR(r.SL, 15, 1e-9);
    EXPECT_NEAR(r.SSKCS, 125, kCent);
    EXPECT_NEAR(r.YNSE, 1375, kCent);   // 10000 × 15 % - 125

    // a period that does not cover the whole year before 2010 is refused before anything is computed
    r.QSRQ = D(2009, 3, 1);
    r.YNSE = 42;
    EXPECT_FALSE(biz->CalcQYNJ(r, 0, msg, ok));
    EXPECT_TRUE(msg.contains(QStringLiteral("所得起始日期必须为当年1月1号")));
    // The period is tested before any column is touched, so the old tax stays. A refusal for a
    // missing rate, in contrast, sets the tax to 0.
    EXPECT_EQ(r.YNSE, 42);
}

// ---- 0111 ------------------------------------------------------------------------------------

TEST_F(RulesTest, EarlyRetirementAllowance)
{
    auto r = Row<TRec_TQTX>(QStringLiteral("0111"), QStringLiteral("201112"), D(2011, 12, 1), D(2011, 12, 31));
    // The allowance is spread over the months and one month's share is taxed after the deduction.
    // The monthly tax is then multiplied by the months.
    r.YCXBTSRE = 50000;
    r.FTYFS = 10;
    r.FYKCBZ = 3500;
    QString msg;
    bool ok = false;
    // 5000 - 3500 = 1500 -> 3 %: 45 a month, × 10 = 450
    ASSERT_TRUE(biz->CalcTQTX(r, 0, msg, ok));
    EXPECT_NEAR(r.YJBTE, 5000, kCent);
    EXPECT_NEAR(r.YJYNSSDE, 1500, kCent);
    EXPECT_NEAR(r.YNSE, 450, kCent);
    // no months: 50000 - 3500 = 46500 -> 30 % - 2755 = 11195
    r.FTYFS = 0;
    ASSERT_TRUE(biz->CalcTQTX(r, 0, msg, ok));
    // With 0 months the division is by 1, so the whole allowance forms a single share and falls
    // into a much higher bracket than the 3 % above.
    EXPECT_NEAR(r.YNSE, 11195, kCent);
}

// ---- Supporting operations -------------------------------------------------------------------

TEST_F(RulesTest, RateTableChangeAndMonthSpans)
{
    QString first, last;
    bool changed = false;
    // Looking back twelve months from the given month, the search returns the first month of the
    // new table and the last month of the old one, which together mark the boundary.
    biz->FindRateTableChange(QStringLiteral("201112"), 12, first, last, changed);
    EXPECT_TRUE(changed);
    EXPECT_EQ(first, QStringLiteral("201109"));
    EXPECT_EQ(last, QStringLiteral("201108"));
    biz->FindRateTableChange(QStringLiteral("201312"), 12, first, last, changed);
    EXPECT_FALSE(changed);
    // Without a change the first month is the start of the span, twelve months before the given
    // one. Its table then serves for the whole year.
    EXPECT_EQ(first, QStringLiteral("201212"));

    // The span is the distance between two months, not a count that includes both ends. September
    // to December gives 3, so the new table covers 3 + 1 = 4 months of 2011 and the old one the
    // other 8. The earlier month may be either argument.
    EXPECT_EQ(TIncomeBusiness::YMMonthSpan(QStringLiteral("201112"), QStringLiteral("201109")), 3);
    EXPECT_EQ(TIncomeBusiness::YMMonthSpan(QStringLiteral("201101"), QStringLiteral("201201")), 12);
    // This lookup knows the table before 2011-09, where 20 % goes with 375 and not with 555. A
    // rate that is not in that table, such as 21, gives 0.
    EXPECT_EQ(TIncomeBusiness::QuickDeduction(20), 375);
    EXPECT_EQ(TIncomeBusiness::QuickDeduction(5), 0);
    EXPECT_EQ(TIncomeBusiness::QuickDeduction(21), 0);
}

TEST_F(RulesTest, HousingFundMultiplierComesFromTheEncryptedSettings)
{
    // The setting has to be written before the object is created, since the multiplier is read
    // from the object straight after its construction.
    ASSERT_TRUE(WriteIniValueStr_Encrypt(gsAppPath + QStringLiteral("SysConfig.dat"), QStringLiteral("SysConfig"),
                                         QStringLiteral("ZFGJJSXCS"), QStringLiteral("0.1")));
    TIncomeBusiness b(kAgent, QStringLiteral("201112"), QStringLiteral("201112"), TRunState::Current());
    EXPECT_DOUBLE_EQ(b.ZFGJJSXCS, 0.1);
    auto r = Row<TRec_ZCGZXJ>(QStringLiteral("0101"), QStringLiteral("201112"), D(2011, 12, 1), D(2011, 12, 31));
    r.YFGZ = 12000;
    r.ZFGJJ = 2000;
    r.FYKCBZ = 3500;
    QString msg;
    bool ok = false;
    ASSERT_TRUE(b.CalcZCGZXJ(r, 0, msg, ok));
    // The fund of 2000 lies above both possible caps, so the exempt total shows which multiplier
    // was used: 1200 for 0.1, and 1440 for the 0.12 of the other tests.
    EXPECT_NEAR(r.MSXMHJ, 1200, kCent);   // 4000 × 3 × 0.1
}

TEST_F(RulesTest, EveryItemRefusesARowItsRateTableCannotTax)
{
    // Tax formulas that know item 0101 only: every other item must refuse, never answer tax 0.
    ASSERT_TRUE(LoadRegularWageFormulasOnly());
    const struct {
        const char* item;
        // Column=value pairs for SetColumns. The tax column starts at 1, so the 0 expected later
        // can come from nothing but the refusal.
        const char* values;
        const char* tax;   // the tax column, cleared by the refusal
    } cases[] = {
        {"0102", "SYGS=3 RMB1=20000 YNSE=1", "YNSE"},
        {"0103", "JJE=20000 YNSE=1", "YNSE"},
        {"0104", "JJE=20000 YNSE=1", "YNSE"},
        {"0106", "YFGZZE=200000 NYNSE=1", "NYNSE"},
        {"0107", "BCE=100000 YNSE=1", "YNSE"},
        {"0108", "BCE=100000 GZNX=2 YNSE=1", "YNSE"},
        {"0109", "XQSR=100000 GDYFS=12 YNSE=1", "YNSE"},
        {"0111", "YCXBTSRE=100000 FTYFS=2 YNSE=1", "YNSE"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        const QString item = QString::fromLatin1(c.item);
        // The item for special industries is taxed by the year and gets a period from January on.
        // The other rows cover December alone.
        const bool year = item == QLatin1String("0106");
        TIncomeRow r = KindRow(item, QStringLiteral("201112"), year ? D(2011, 1, 1) : D(2011, 12, 1), D(2011, 12, 31));
        SetColumns(r, c.values);
        QString msg;
        EXPECT_FALSE(r.Rules().Calc(*biz, r, 0, msg));
        EXPECT_EQ(r.Amount(QString::fromLatin1(c.tax)), 0);
        // The message must name the row's own item, which shows that the lookup was made for that
        // item and not for 0101, whose formulas are loaded.
        EXPECT_TRUE(msg.contains(item)) << msg.toStdString();
    }
}

// Every kind reached through its description computes its own row and refuses a row of another kind.
TEST_F(RulesTest, EveryKindComputesThroughItsDescription)
{
    const struct {
        const char* item;
        const char* values;
        // The column differs between kinds: 0111 keeps the taxable amount of one month in
        // YJYNSSDE, while its tax covers all months.
        const char* taxable;   // the taxable-income column
        double taxableValue, tax;
    } cases[] = {
        // 8000 - 3500 = 4500 -> 10 % - 105 = 345
        {"0101", "YFGZ=8000 FYKCBZ=3500", "YNSSDE", 4500, 345},
        // formula 3: 10000 - 4800 = 5200 -> 20 % - 555 = 485
        {"0102", "SYGS=3 RMB1=10000 FYKCBZ=4800", "YNSSDE", 5200, 485},
        // 18000 / 12 = 1500 -> 3 %: 540
        {"0103", "YFGZ=8000 FYKCBZ=3500 JJE=18000", "YNSSDE", 18000, 540},
        // 5000 -> 20 % - 555 = 445
        {"0104", "JJE=5000 JNTS=10", "YNSSDE", 5000, 445},
        // 5000 - 3500 = 1500 -> 3 %: 45
        {"0107", "YFGZ=5000 FYKCBZ=3500 FTYFS=1", "YNSSDE", 1500, 45},
        // 10 months of 5000 - 3500 = 1500 -> 3 %: 10 × 45 = 450
        {"0111", "YCXBTSRE=50000 FTYFS=10 FYKCBZ=3500", "YJYNSSDE", 1500, 450},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        TIncomeRow r = KindRow(QString::fromLatin1(c.item), QStringLiteral("201112"), D(2011, 12, 1), D(2011, 12, 31));
        SetColumns(r, c.values);
        const TIncomeKindRules& rules = r.Kind().rules();
        // Comparing addresses shows that the row's description and the lookup by kind number lead
        // to the same rules object, not to two equal ones.
        EXPECT_EQ(&rules, IncomeKindRules(r.Kind().kindNo));
        QString msg;
        EXPECT_TRUE(rules.Calc(*biz, r, 0, msg)) << msg.toStdString();
        EXPECT_NEAR(r.Amount(QString::fromLatin1(c.taxable)), c.taxableValue, kCent);
        EXPECT_NEAR(r.Amount(QStringLiteral("YNSE")), c.tax, kCent);
        // A row of another kind is refused by the kind's rules and left alone.
        TIncomeRow other = KindRow(QString::fromLatin1(c.item) == QLatin1String("0101") ? QStringLiteral("0103")
                                                                                           : QStringLiteral("0101"),
                                   QStringLiteral("201112"), D(2011, 12, 1), D(2011, 12, 31));
        // The rules are handed a row whose columns belong to another record type, so they have to
        // recognise the kind before they read or write anything in it.
        EXPECT_FALSE(rules.Calc(*biz, other, 0, msg));
        EXPECT_FALSE(msg.isEmpty());
    }
}
