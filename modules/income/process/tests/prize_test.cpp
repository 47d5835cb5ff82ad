// Annual one-off bonus: the year rule and the zero-bonus generation.
#include "ProcessFixture.h"

#include "c_income_prize.h"

using namespace processtest;

namespace {

// Drives the annual bonus process, item 0103, against stored wage rows and checks which bonus rows
// land in QNYCXSR. Wage writes source rows straight through the row's rules, MakePrize supplies
// the process under its concrete type, and Generate runs the zero-bonus generation and leaves its
// outcome in a TRec_Import. The remaining tests look up a bonus within the year and load a
// declared one. The global mark and the mode set through SetMode are shared state, so tests set
// them just before the call they examine.
class PrizeProcess : public ProcessTest {
protected:
    // Make hands back a more general pointer, so ownership is released and taken up again under
    // the concrete type. Without the cast GenerateZeroRows, FindYearBonus and CountMonthRows could
    // not be reached.
    std::unique_ptr<TIncomePrizeProcess> MakePrize(const QString& month = kMonth)
    {
        auto p = Make(QStringLiteral("0103"), month);
        return std::unique_ptr<TIncomePrizeProcess>(dynamic_cast<TIncomePrizeProcess*>(p.release()));
    }
    // Returns void because ASSERT_TRUE leaves through a plain return. A failed insert therefore
    // ends this helper only, and the calling test carries on.
    static void Wage(const QString& item, const QString& period, const QString& zzhm, const char* amounts)
    {
        TIncomeRow r = KindRow(item, period, zzhm);
        // The pay month is forced to December whatever the period is, so a row of period 201111
        // still counts as paid in the month being generated.
        r.SetValue(QStringLiteral("FFYF"), kMonth);
        rulestest::SetColumns(r, amounts);
        QString err;
        ASSERT_TRUE(r.Rules().InsertRow(*std::make_unique<TIncomeBusiness>(kAgent, kMonth, kMonth, TRunState::Current()), r, &err))
            << err.toStdString();
    }
    static bool Generate(TIncomePrizeProcess& p, TRec_Import& rec)
    {
        TProgressText text;
        TProgressPos pos{0};
        return p.GenerateZeroRows(&rec, text, pos);
    }
};

TEST_F(PrizeProcess, ZeroBonusesAreOnePerPersonFromBothWageTables)
{
    // P1 has two regular wage rows of the month (two periods) and one foreign one; P2 only a
    // foreign one; P3 has a bonus already this year.
    Wage(QStringLiteral("0101"), kMonth, QStringLiteral("P1"), "YFGZ=8000 FYKCBZ=3500");
    // Same person and same pay month as the row above but an earlier period. Its 100 must neither
    // add a second bonus nor replace the 8000.
    Wage(QStringLiteral("0101"), QStringLiteral("201111"), QStringLiteral("P1"), "YFGZ=100 FYKCBZ=3500");
    Wage(QStringLiteral("0102"), kMonth, QStringLiteral("P1"), "GZXJZE=9999 FYKCBZ=4800");
    Wage(QStringLiteral("0102"), kMonth, QStringLiteral("P2"), "GZXJZE=20000 MSXMHJ=300 FYKCBZ=4800");
    Wage(QStringLiteral("0101"), kMonth, QStringLiteral("P3"), "YFGZ=5000 FYKCBZ=3500");
    auto p = MakePrize();
    // A March bonus uses up the year for P3, whose December wage would otherwise qualify.
    TIncomeRow had = KindRow(QStringLiteral("0103"), QStringLiteral("201103"), QStringLiteral("P3"));
    ASSERT_EQ(p->InsertRow(had), TRowResult::Done);

    giBlock = 1;
    // Cleared after the setup insert, so a flag found later can only come from the generation.
    mark.Clear();
    mark.WYSBH = QStringLiteral("OPEN0001");
    TRec_Import rec;
    ASSERT_TRUE(Generate(*p, rec)) << rec.Msg.toStdString();
    EXPECT_EQ(rec.Result, 0);
    // Five wage rows shrink to two new bonuses: P1 once despite three rows, P2 once, P3 none.
    EXPECT_EQ(rec.Count, 2);
    EXPECT_TRUE(mark.Flag(7));
    EXPECT_EQ(Count(QStringLiteral("QNYCXSR"), QStringLiteral("zzhm='P1' and ffyf='201112'")), 1);
    // 8000 is the regular row of the month's own period; 100 would mean the November period won,
    // 9999 the foreign row.
    EXPECT_NEAR(Number(QStringLiteral("QNYCXSR"), QStringLiteral("YFGZ"), QStringLiteral("zzhm='P1'")), 8000, 0.005);
    // For someone with foreign wages only, GZXJZE is what arrives in YFGZ, and MSXMHJ is carried
    // along.
    EXPECT_NEAR(Number(QStringLiteral("QNYCXSR"), QStringLiteral("YFGZ"), QStringLiteral("zzhm='P2'")), 20000, 0.005);
    EXPECT_NEAR(Number(QStringLiteral("QNYCXSR"), QStringLiteral("MSXMHJ"), QStringLiteral("zzhm='P2'")), 300, 0.005);
    EXPECT_EQ(Count(QStringLiteral("QNYCXSR"), QStringLiteral("zzhm='P3'")), 1);

    // The first run's own rows now block P1 and P2 just as the March row blocks P3. Finding nobody
    // still returns true and is reported through Msg; the table stays at 3 rows, two generated
    // plus P3's.
    TRec_Import again;
    ASSERT_TRUE(Generate(*p, again));
    EXPECT_EQ(again.Msg, QStringLiteral("没有发现可以生成零奖金的纳税人！"));
    EXPECT_EQ(Count(QStringLiteral("QNYCXSR")), 3);
}

TEST_F(PrizeProcess, AFailedStatementLeavesNoZeroBonus)
{
    Wage(QStringLiteral("0101"), kMonth, QStringLiteral("P1"), "YFGZ=8000");
    Wage(QStringLiteral("0102"), kMonth, QStringLiteral("P2"), "GZXJZE=9000");
    FailInsertsOf(QStringLiteral("QNYCXSR"), QStringLiteral("P2"));   // the second pass fails
    auto p = MakePrize();
    TRec_Import rec;
    EXPECT_FALSE(Generate(*p, rec));
    EXPECT_EQ(rec.Result, 1);
    // P1 comes from the regular table and would be written before P2 fails. A count of 1 here
    // would mean a half-finished generation was kept.
    EXPECT_EQ(Count(QStringLiteral("QNYCXSR")), 0);
}

TEST_F(PrizeProcess, YearBonusLookUpAndMonthCount)
{
    auto p = MakePrize();
    TIncomeRow march = KindRow(QStringLiteral("0103"), QStringLiteral("201103"));
    ASSERT_EQ(p->InsertRow(march), TRowResult::Done);
    QString month = QStringLiteral("x");
    TIncomeRow dec = KindRow(QStringLiteral("0103"));
    EXPECT_TRUE(p->FindYearBonus(dec, month));
    EXPECT_EQ(month, QStringLiteral("201103"));
    // The March row finds itself. The result is still true, but the month comes back empty, which
    // lets a caller tell its own month from a bonus in another month.
    EXPECT_TRUE(p->FindYearBonus(march, month));
    EXPECT_TRUE(month.isEmpty());
    TIncomeRow nextYear = KindRow(QStringLiteral("0103"), QStringLiteral("201201"));
    EXPECT_FALSE(p->FindYearBonus(nextYear, month));
    SetMode(*p, 2);
    EXPECT_FALSE(p->FindYearBonus(dec, month)) << "self-check mode sees the income month only";
    SetMode(*p, 0);
    EXPECT_EQ(p->CountMonthRows(QStringLiteral("201103"), QStringLiteral("201103")), 1);
    EXPECT_EQ(p->CountMonthRows(kMonth, kMonth), 0);
    // A month that is too short counts as 0 and is not treated as a prefix, which would have
    // matched the March row of 2011.
    EXPECT_EQ(p->CountMonthRows(QStringLiteral("2011"), kMonth), 0);
}

TEST_F(PrizeProcess, DeclaredBonusIsLoadedInSelfCheckMode)
{
    auto p = MakePrize();
    TIncomeRow declared = KindRow(QStringLiteral("0103"));
    rulestest::SetColumns(declared, "JJE=24000 YFGZ=8000 YNSE=2400 SJYNSE=2400");
    declared.SetValue(QStringLiteral("WYSBH"), QStringLiteral("SB0001"));
    // Stored before the switch to mode 2, so it is an ordinary row whose WYSBH ties it to the
    // declaration made next.
    ASSERT_EQ(p->InsertRow(declared), TRowResult::Done);
    DeclareMonth(kMonth, QStringLiteral("SB0001"));
    SetMode(*p, 2);
    TIncomeRow row = KindRow(QStringLiteral("0103"));
    ASSERT_TRUE(p->LoadDeclaredRow(row));
    EXPECT_NEAR(row.DeclaredIncome(), 24000, 0.005);
    // YNSE and SJYNSE are both stored as 2400, so this figure alone does not show which of them
    // feeds CBYNSE.
    EXPECT_NEAR(row.Amount(QStringLiteral("CBYNSE")), 2400, 0.005);
    EXPECT_NEAR(row.Amount(QStringLiteral("YFGZ")), 8000, 0.005);
    // The stored SJYNSE of 2400 must not come across: the loaded row starts with nothing in this
    // column.
    EXPECT_NEAR(row.Amount(QStringLiteral("SJYNSE")), 0, 0.005);
}

}  // namespace
