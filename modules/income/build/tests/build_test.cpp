// The build of one month: golden report, summary and bookkeeping rows, rebuilding one changed
// category, numbering, the earlier declared number kept apart, self-check months, zero bonuses,
// correction differences and a build killed half-way.
#include "BuildFixture.h"

#include <QRegularExpression>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using namespace buildtest;

namespace {

class Build : public BuildTest {
protected:
    // Two employees with regular wages, one with an annual bonus, one payee of labour income
    // and property transfer.
    void MonthOfSeveralKinds()
    {
        // Later expectations rest on these seven detail rows: wages 13000 with tax 367.25, bonus
        // 12000 with 360, FGZXJB rows 15700 with 2680, and the XSGZRSDB row 3000 with 400.
        // Together they make 43700 and 3807.25. P3, P4 and P5 have no taxpayer row.
        Taxpayer(QStringLiteral("P1"));
        Taxpayer(QStringLiteral("P2"));
        Wage(QStringLiteral("P1"), 8000, 10, 327.5);
        Wage(QStringLiteral("P2"), 5000, 3, 39.75);
        Bonus(QStringLiteral("P1"), 12000, 3, 360);
        NonWage(QStringLiteral("P3"), QStringLiteral("0401"), 5000, 20, 840);
        NonWage(QStringLiteral("P3"), QStringLiteral("0901"), 10000, 20, 1840);
        NonWage(QStringLiteral("P4"), QStringLiteral("0401"), 700, 0, 0);
        // This table holds the income in SJZRSRE and a separate taxable amount: 3000 goes to the
        // report's sre and 2000 to its ynssde. The empty GZDW gives an empty bz there.
        Exec(QStringLiteral("INSERT INTO XSGZRSDB (KJYWRBM, XM, ZZLX, ZZHM, GZDW, SDXM, QSRQ, ZZRQ, FFYF, SJZRSRE, YNSSDE, SL, "
                            "SSKCS, YNSE, JMSE, CBBZ, SJYNSE, GXBZ, ZCYF) VALUES ('A1', '王五', 10, 'P5', '', '0904', "
                            "'2011-12-01', '2011-12-31', '201112', 3000, 2000, 20, 0, 400, 0, 0, 400, 1, '201112')"));
    }
    QStringList Summary(const QString& number, int bs)
    {
        // bs picks one of the summaries kept under the same number: 0 is the normal one, and the
        // tests below also meet 1 for correction differences and 2 for self-check rows. printf
        // fixes two decimals so that the comparison does not depend on how a floating number
        // prints.
        return Rows(QStringLiteral("SELECT hzxmbm, ffyf, nsrs, printf('%.2f', jsje), printf('%.2f', sk) FROM kjsbhzb "
                                   "WHERE wysbh = :n AND bs = :b ORDER BY hzxmbm"),
                    {{QStringLiteral("n"), number}, {QStringLiteral("b"), bs}});
    }
};

TEST_F(Build, AMonthOfSeveralKindsBecomesItsReportSummaryAndBookkeeping)
{
    MonthOfSeveralKinds();
    // This row has an empty number before the build; the build must fill in the new one, which is
    // checked further down.
    Exec(QStringLiteral("INSERT INTO SBFB (KJYWRBM, WYSBH, SBYF, SDYF, SBZT) VALUES ('A1', '', '201112', '201112', 0)"));
    TTaxDataBuildProcess p(kAgent, kMonth, TRunState::Current());
    ASSERT_EQ(Prepare(p), 1);
    // The number is settled while the state is read, so it can be asked for before Build has
    // written anything.
    const QString n = p.CurrentNumber();
    ASSERT_TRUE(n.startsWith(QStringLiteral("A1_")));
    QStringList messages;
    ASSERT_EQ(BuildOnce(p, &messages), TBuildResult::Built) << messages.join('\n').toStdString();

    // Each source table fills the same report columns from its own fields: sre comes from yfgz,
    // jje, sre or sjzrsre. The bonus keeps zykcdjze at 0, and the FGZXJB rows carry their 12 in
    // yxkcsy and the GZDW text in bz. The negative taxable amount of P4, 700 - 800 = -100, is
    // copied as it stands and not raised to zero.
    EXPECT_EQ(Rows(QStringLiteral("SELECT nsrxm, zzhm, sdxm, ffyf, qsrq, sre, ylbx, msxmhj, fykcbz, zykcdjze, ynssde, sl, "
                                  "sjynse, bs, yxkcsy, bz FROM kjsdsbgb WHERE wysbh = :n ORDER BY sdxm, zzhm"),
                   {{QStringLiteral("n"), n}}),
              QStringList({
                  "张三|P1|0101|201112|2011-12-01|8000|100|175|3500|7825|4325|10|327.5|0|0|",
                  "张三|P2|0101|201112|2011-12-01|5000|100|175|3500|4825|1325|3|39.75|0|0|",
                  "张三|P1|0103|201112|2011-12-01|12000|0|0|0|0|12000|3|360|0|0|",
                  "李四|P3|0401|201112|2011-12-01|5000|0|0|800|0|4200|20|840|0|12|某单位",
                  "李四|P4|0401|201112|2011-12-01|700|0|0|800|0|-100|0|0|0|12|某单位",
                  "李四|P3|0901|201112|2011-12-01|10000|0|0|800|0|9200|20|1840|0|12|某单位",
                  "王五|P5|0904|201112|2011-12-01|3000|0|0|0|0|2000|20|400|0|0|",
              }));
    EXPECT_EQ(Summary(n, 0), QStringList({
                                 "0000|201112|5|43700.00|3807.25",
                                 "0100|201112|3|25000.00|727.25",
                                 "0103|201112|2|17000.00|399.75",
                                 "0110|201112|1|8000.00|327.50",
                                 "0120|201112|0|0.00|0.00",
                                 "0125|201112|0|0.00|0.00",
                                 "0130|201112|0|0.00|0.00",
                                 "0135|201112|0|0.00|0.00",
                                 "0145|201112|0|0.00|0.00",
                                 "0400|201112|2|5700.00|840.00",
                                 "0420|201112|2|5700.00|840.00",
                                 "0430|201112|0|0.00|0.00",
                                 "0440|201112|0|0.00|0.00",
                                 "0500|201112|0|0.00|0.00",
                                 "0600|201112|0|0.00|0.00",
                                 "0700|201112|0|0.00|0.00",
                                 "0800|201112|0|0.00|0.00",
                                 "0900|201112|2|13000.00|2240.00",
                                 "1000|201112|0|0.00|0.00",
                                 "9900|201112|0|0.00|0.00",
                             }));
    // The third column is the operator set in the fixture. The zeros say not yet declared and a
    // normal type.
    EXPECT_EQ(Rows(QStringLiteral("SELECT wysbh, sbyf, yhm, sbbz, sblx, sbcs FROM sbzb")),
              QStringList({n + "|201112|op|0|0|1"}));
    // Every category row is left with mark 0; the next test shows that the state is then 3 until a
    // mark is set again.
    EXPECT_EQ(Rows(QStringLiteral("SELECT lbid, gxbz FROM sbcb WHERE wysbh = :n ORDER BY lbid"), {{QStringLiteral("n"), n}}),
              QStringList({"2|0", "3|0", "4|0", "7|0", "12|0", "16|0", "22|0"}));
    EXPECT_EQ(Rows(QStringLiteral("SELECT wysbh FROM sbfb")), QStringList({n}));
    // Every copied row is part of the declaration and no longer marked changed.
    for (const char* t : {"ZCGZXJMXB", "QNYCXSR", "FGZXJB", "XSGZRSDB", "NSRJCXXZB"})
        EXPECT_EQ(Count(QLatin1String(t), QStringLiteral("wysbh = '%1' AND gxbz = 0").arg(n)), Count(QLatin1String(t))) << t;
    EXPECT_EQ(giNeedGenHZWJ, 1);
}

TEST_F(Build, ASecondBuildAfterOneChangeRebuildsOnlyThatCategory)
{
    MonthOfSeveralKinds();
    QString n;
    {
        // The first process ends with this block, so the later ones must find everything they know
        // in the database.
        TTaxDataBuildProcess p(kAgent, kMonth, TRunState::Current());
        ASSERT_EQ(Prepare(p), 1);
        ASSERT_EQ(BuildOnce(p), TBuildResult::Built);
        n = p.CurrentNumber();
    }
    // The report ids serve as witnesses: rows that are deleted and copied again get new ids, and
    // rows left alone keep theirs.
    const QStringList otherIds = Rows(QStringLiteral("SELECT id FROM kjsdsbgb WHERE sdxm <> '0101' ORDER BY id"));
    const QStringList wageIds = Rows(QStringLiteral("SELECT id FROM kjsdsbgb WHERE sdxm = '0101' ORDER BY id"));
    {
        TTaxDataBuildProcess p(kAgent, kMonth, TRunState::Current());
        EXPECT_EQ(Prepare(p), 3) << "nothing changed since the build";
    }
    // The wage page changes one row and marks its category.
    Exec(QStringLiteral("UPDATE ZCGZXJMXB SET yfgz = 9000, sjynse = 427.5, gxbz = 1 WHERE zzhm = 'P1'"));
    // Both marks are needed, the one on the row and the one on its category; the build decides
    // from the category flags which kinds to redo.
    Exec(QStringLiteral("UPDATE SBCB SET gxbz = 1 WHERE lbid = 4"));
    TTaxDataBuildProcess p(kAgent, kMonth, TRunState::Current());
    ASSERT_EQ(Prepare(p), 2);
    EXPECT_EQ(p.CurrentNumber(), n);
    EXPECT_TRUE(p.UpdateRecord().Flag(4));
    EXPECT_FALSE(p.UpdateRecord().Flag(7));
    EXPECT_FALSE(p.UpdateRecord().Flag(12));
    ASSERT_EQ(BuildOnce(p), TBuildResult::Built);
    // The same ids mean that the bonus and the other kinds were not copied again, while the wage
    // rows below have new ones.
    EXPECT_EQ(Rows(QStringLiteral("SELECT id FROM kjsdsbgb WHERE sdxm <> '0101' ORDER BY id")), otherIds);
    EXPECT_NE(Rows(QStringLiteral("SELECT id FROM kjsdsbgb WHERE sdxm = '0101' ORDER BY id")), wageIds);
    // P1 is the only wage at 10 percent, so the summary line must show exactly the changed
    // amounts, 9000 and 427.50.
    EXPECT_EQ(Rows(QStringLiteral("SELECT printf('%.2f', jsje), printf('%.2f', sk) FROM kjsbhzb WHERE hzxmbm = '0110'")),
              QStringList({"9000.00|427.50"}));
    // The rebuild reuses the declaration row under the same number and adds no second one.
    EXPECT_EQ(Count(QStringLiteral("SBZB")), 1);
}

// A rebuild leaves the rows that already carry the number unmarked as they are; every other row
// of the month ends with exactly the number and no mark, also one whose number differs only in
// letter case or whose mark is empty.
TEST_F(Build, ARebuildStampsEveryRowThatIsNotExactlyStampedAlready)
{
    // The declaration exists and is undeclared, and its category 4 is marked, so the build runs as
    // a rebuild under A1_X.
    Declaration(QStringLiteral("A1_X"), 0);
    Category(QStringLiteral("A1_X"), 4, 1);
    Wage(QStringLiteral("P1"), 8000, 10, 327.5, 0, kMonth, QStringLiteral("A1_X"));
    Wage(QStringLiteral("P2"), 7000, 10, 227.5, 0, kMonth, QStringLiteral("a1_x"));
    Wage(QStringLiteral("P3"), 6000, 10, 127.5, 0, kMonth, QStringLiteral("A1_X"));
    Wage(QStringLiteral("P4"), 5000, 3, 39.75);
    // Four cases result: P1 has the exact number and mark 0, P2 the number in lower case with mark
    // 0, P3 the exact number with a NULL mark, and P4 no number with mark 1. Only P1 needs no
    // change.
    Exec(QStringLiteral("UPDATE ZCGZXJMXB SET gxbz = 0 WHERE zzhm IN ('P1', 'P2')"));
    Exec(QStringLiteral("UPDATE ZCGZXJMXB SET gxbz = NULL WHERE zzhm = 'P3'"));
    TTaxDataBuildProcess p(kAgent, kMonth, TRunState::Current());
    ASSERT_EQ(Prepare(p), 2);
    ASSERT_EQ(BuildOnce(p), TBuildResult::Built);
    EXPECT_EQ(Rows(QStringLiteral("SELECT zzhm, wysbh, gxbz FROM ZCGZXJMXB ORDER BY zzhm")),
              QStringList({"P1|A1_X|0", "P2|A1_X|0", "P3|A1_X|0", "P4|A1_X|0"}));
    // COLLATE BINARY makes the comparison case-sensitive, so a report row still carrying a1_x
    // would be missing from the 4.
    EXPECT_EQ(Count(QStringLiteral("KJSDSBGB"), QStringLiteral("wysbh = 'A1_X' COLLATE BINARY")), 4);
}

TEST_F(Build, SelfCheckRowsBesideNormalOnesGetTheirOwnSummary)
{
    Taxpayer(QStringLiteral("P1"));
    Wage(QStringLiteral("P1"), 8000, 10, 327.5);
    // The last argument puts 2 in CBBZ, so the same person has a normal row and a self-check row
    // in one month.
    Wage(QStringLiteral("P1"), 6500, 3, 88.5, 2);
    TTaxDataBuildProcess p(kAgent, kMonth, TRunState::Current());
    ASSERT_EQ(Prepare(p), 1);
    ASSERT_EQ(BuildOnce(p), TBuildResult::Built);
    const QString n = p.CurrentNumber();
    // One normal row is enough to keep the declaration type at 0; a month with only supplementary
    // rows gets 2, as a later test shows.
    EXPECT_EQ(Rows(QStringLiteral("SELECT sblx FROM sbzb")), QStringList({"0"})) << "normal and self-check rows";
    // The filter keeps only the codes 0100, 0103 and 0110. The normal 8000 at 10 percent appears
    // under bs 0 in 0110, and the 6500 at 3 percent under bs 2 in 0103, so neither summary holds
    // the other's money.
    EXPECT_EQ(Summary(n, 0).filter(QRegularExpression(QStringLiteral("^01(00|03|10)"))),
              QStringList({"0100|201112|1|8000.00|327.50", "0103|201112|0|0.00|0.00", "0110|201112|1|8000.00|327.50"}));
    EXPECT_EQ(Summary(n, 2).filter(QRegularExpression(QStringLiteral("^01(00|03|10)"))),
              QStringList({"0100|201112|1|6500.00|88.50", "0103|201112|1|6500.00|88.50", "0110|201112|0|0.00|0.00"}));
    // Category 18 does not occur in the first test's month, which has normal rows only; here it
    // stands beside 16.
    EXPECT_EQ(Count(QStringLiteral("SBCB"), QStringLiteral("lbid IN (16, 18)")), 2);
}

TEST_F(Build, NumbersOfNormalAndBackEntryDeclarations)
{
    TTaxDataBuildProcess p(kAgent, kMonth, TRunState::Current());
    const QString normal = p.NewDeclarationNumber();
    // A normal number is the agent, an underscore and 17 digits. The nine zeros at the end belong
    // to back-entry numbers, so a normal one must not end that way.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^A1_\\d{17}$")).match(normal).hasMatch()) << normal.toStdString();
    EXPECT_FALSE(normal.endsWith(QStringLiteral("000000000")));

    // The process reads its run state at each call, so changing the flag on the same object is
    // enough to switch the kind of number.
    p.RunState.SFBL = true;   // the run of a back-entry month
    // The back-entry number is the current month 201201, then 01, then nine zeros. It comes from
    // the month and not from the clock, so the test can name it in full.
    EXPECT_EQ(p.NewDeclarationNumber(), QStringLiteral("A1_20120101000000000"));
    // A declared back-entry declaration of the month keeps its number: the next one is new and
    // still carries the back-entry marker.
    Declaration(QStringLiteral("A1_20120101000000000"), 1);
    // The two digits after the month move from 01 to 02 because the first number is already taken
    // by a declared declaration.
    EXPECT_EQ(p.NewDeclarationNumber(), QStringLiteral("A1_20120102000000000"));

    // December rolls into January of the next year. Unreadable parts get fallbacks: abcd05 takes
    // the year 2007 and gives 200706, and 2008xx gives month 12. A month of 13 is just raised to
    // 14 without a change of year.
    struct {
        const char* in;
        const char* next;
    } months[] = {{"200712", "200801"}, {"200803", "200804"}, {"abcd05", "200706"}, {"2008xx", "200812"}, {"200813", "200814"}};
    for (const auto& m : months)
        EXPECT_EQ(NextMonthText(QLatin1String(m.in)), QLatin1String(m.next)) << m.in;
    EXPECT_EQ(PrevMonthText(QStringLiteral("201201")), QStringLiteral("201112"));
}

// Back-entry mode marks the taxpayers of the back-entry range while it reads the state: their
// category is changed in the flags it hands to the build.
TEST_F(Build, BackEntryStateSeesTheTaxpayersItMarked)
{
    Taxpayer(QStringLiteral("P1"));
    // Clearing the mark first means that any mark found after Prepare was set by Prepare.
    Exec(QStringLiteral("UPDATE NSRJCXXZB SET gxbz = 0"));
    // The back-entry globals must be set before TRunState::Current() takes its snapshot for the
    // process. The range 200901 to 999912 covers the taxpayer's own SDYF and BDYF.
    gbSFBL = true;
    gsBLQSYF = QStringLiteral("200901");
    gsBLZZYF = QStringLiteral("999912");
    TTaxDataBuildProcess p(kAgent, kMonth, TRunState::Current());
    ASSERT_EQ(Prepare(p), 1);
    EXPECT_EQ(Count(QStringLiteral("NSRJCXXZB"), QStringLiteral("gxbz = 1")), 1);
    // The flag holds only if the taxpayers are marked before the changed categories are collected;
    // in the other order the mark would be in the table but not in this build.
    EXPECT_TRUE(p.UpdateRecord().Flag(2));
}

TEST_F(Build, ANewDeclarationBesideAnEarlierDeclaredOneTakesOnlyTheNewRows)
{
    Taxpayer(QStringLiteral("P1"));
    // The flag 1 makes A1_E a declared number, so new rows of the month must not be added to it.
    Declaration(QStringLiteral("A1_E"), 1);
    Wage(QStringLiteral("P1"), 8000, 10, 327.5, 0, kMonth, QStringLiteral("A1_E"));
    Exec(QStringLiteral("UPDATE ZCGZXJMXB SET gxbz = 0"));
    Bonus(QStringLiteral("P1"), 6000, 3, 180);   // new, without a number (NULL)
    TTaxDataBuildProcess p(kAgent, kMonth, TRunState::Current());
    // State 4 carries two numbers, the earlier declared one and a new one for this build.
    ASSERT_EQ(Prepare(p), 4);
    EXPECT_EQ(p.EarlierNumber(), QStringLiteral("A1_E"));
    const QString n = p.CurrentNumber();
    ASSERT_NE(n, QStringLiteral("A1_E"));
    ASSERT_EQ(BuildOnce(p), TBuildResult::Built);
    // The wage row belongs to the declared number and keeps it; only the bonus, which had none,
    // gets the new number.
    EXPECT_EQ(Rows(QStringLiteral("SELECT wysbh FROM ZCGZXJMXB")), QStringList({"A1_E"}));
    EXPECT_EQ(Rows(QStringLiteral("SELECT wysbh FROM QNYCXSR")), QStringList({n}));
    // The wage is not copied again under the new number, which would declare the same 8000 twice.
    EXPECT_EQ(Rows(QStringLiteral("SELECT wysbh, sdxm FROM kjsdsbgb")), QStringList({n + "|0103"}));
    EXPECT_EQ(Rows(QStringLiteral("SELECT wysbh, sbbz FROM sbzb ORDER BY sbbz")), QStringList({n + "|0", "A1_E|1"}));
}

TEST_F(Build, NoChangedCategoryBuildsNothing)
{
    TTaxDataBuildProcess p(kAgent, kMonth, TRunState::Current());
    // An empty month still reads as state 1, so the state alone does not promise that there is
    // something to build. Build finds no changed category and leaves before it writes a
    // declaration row.
    ASSERT_EQ(Prepare(p), 1);
    EXPECT_EQ(BuildOnce(p), TBuildResult::NothingToBuild);
    EXPECT_EQ(Count(QStringLiteral("KJSDSBGB")), 0);
    EXPECT_EQ(Count(QStringLiteral("SBZB")), 0);
}

// The total's taxpayers are told apart as the database compares numbers: a letter's case does
// not make another taxpayer, and the same number under another type of paper does.
TEST_F(Build, TheTotalCountsEachTaxpayerOnceAcrossKindsAndLetterCase)
{
    Taxpayer(QStringLiteral("11010119900101123X"));
    Wage(QStringLiteral("11010119900101123X"), 8000, 10, 327.5);
    // The lower-case x names the same taxpayer as the upper-case X in the wage row, so wage, bonus
    // and labour income belong to one person.
    Bonus(QStringLiteral("11010119900101123x"), 12000, 3, 360);
    NonWage(QStringLiteral("11010119900101123x"), QStringLiteral("0401"), 5000, 20, 840);
    NonWage(QStringLiteral("P3"), QStringLiteral("0401"), 700, 0, 0);
    // This runs before the next insert, so only the first P3 row gets ZZLX 20; the second keeps 10
    // and counts as another taxpayer.
    Exec(QStringLiteral("UPDATE FGZXJB SET ZZLX = 20 WHERE ZZHM = 'P3'"));
    NonWage(QStringLiteral("P3"), QStringLiteral("0901"), 10000, 20, 1840);
    TTaxDataBuildProcess p(kAgent, kMonth, TRunState::Current());
    ASSERT_EQ(Prepare(p), 1);
    ASSERT_EQ(BuildOnce(p), TBuildResult::Built);
    // The three are the 1101 number in either case, P3 with type 20 and P3 with type 10. The
    // amounts add up over all five rows: 8000 + 12000 + 5000 + 700 + 10000 = 35700.
    EXPECT_EQ(Rows(QStringLiteral("SELECT nsrs, printf('%.2f', jsje), printf('%.2f', sk) FROM kjsbhzb WHERE "
                                  "hzxmbm = '0000'")),
              QStringList({"3|35700.00|3367.50"}));
    // The single groups give 2 + 2 + 1 = 5 against the total's 3, because a person is counted
    // again in each group. The total therefore cannot be taken as the sum of the group counts.
    EXPECT_EQ(Rows(QStringLiteral("SELECT hzxmbm, nsrs FROM kjsbhzb WHERE hzxmbm IN ('0100', '0400', '0900') ORDER BY "
                                  "hzxmbm")),
              QStringList({"0100|2", "0400|2", "0900|1"}));
}

TEST_F(Build, RowsOfAnotherMonthAreNeitherStampedNorCopied)
{
    // Built late: the income month is two months behind the current month.
    gsDQYF = QStringLiteral("201203");
    Taxpayer(QStringLiteral("P1"));
    Wage(QStringLiteral("P1"), 8000, 10, 327.5);
    // This row lies after the income month but before the current month, so a condition reaching
    // up to the current month would pick it up.
    Wage(QStringLiteral("P1"), 7000, 10, 227.5, 0, QStringLiteral("201202"));
    TTaxDataBuildProcess p(kAgent, kMonth, TRunState::Current());
    ASSERT_EQ(Prepare(p), 1);
    ASSERT_EQ(BuildOnce(p), TBuildResult::Built);
    EXPECT_EQ(Rows(QStringLiteral("SELECT sre FROM kjsdsbgb")), QStringList({"8000"}));
    // coalesce turns a NULL number into a dash, which makes the unstamped row visible in the text.
    EXPECT_EQ(Rows(QStringLiteral("SELECT zcyf, coalesce(wysbh, '-') FROM ZCGZXJMXB ORDER BY zcyf")),
              QStringList({"201112|" + p.CurrentNumber(), "201202|-"}));
}

TEST_F(Build, ASelfCheckMonthCopiesItsSupplementaryRows)
{
    // The month's normal declaration was accepted; a supplementary row follows.
    Taxpayer(QStringLiteral("P1"));
    // Declared flag 1 with feedback 3 is the accepted state that turns the month into a self-check
    // month.
    Declaration(QStringLiteral("A1_D"), 1, 3);
    Wage(QStringLiteral("P1"), 8000, 10, 327.5, 0, kMonth, QStringLiteral("A1_D"));
    // The statement has no condition, so it must come before the next insert: the wage of P2 then
    // stays the only row marked as changed.
    Exec(QStringLiteral("UPDATE ZCGZXJMXB SET gxbz = 0"));
    Wage(QStringLiteral("P2"), 3000, 0, 0, 1);
    TTaxDataBuildProcess p(kAgent, kMonth, TRunState::Current());
    // Type 2 follows from the accepted declaration, and the month still counts as open, since
    // otherwise the supplementary row could not be built.
    EXPECT_EQ(p.DeclareType(), 2);
    EXPECT_FALSE(p.IsMonthClosed(kAgent, kMonth));
    // The state is 1 here and not 4, although a declared number exists for the month.
    ASSERT_EQ(Prepare(p), 1);
    ASSERT_EQ(BuildOnce(p), TBuildResult::Built);
    // The supplementary row brings its CBBZ of 1 into the report's bs, and the declared wage of P1
    // is not copied again.
    EXPECT_EQ(Rows(QStringLiteral("SELECT zzhm, bs FROM kjsdsbgb")), QStringList({"P2|1"}));
    EXPECT_EQ(Rows(QStringLiteral("SELECT sblx FROM sbzb WHERE wysbh = :n"), {{QStringLiteral("n"), p.CurrentNumber()}}),
              QStringList({"2"}));
}

TEST_F(Build, ZeroBonusesAreClearedOnlyFromThisMonthsUndeclaredRows)
{
    Taxpayer(QStringLiteral("P1"));
    Bonus(QStringLiteral("P1"), 0, 0, 0);
    Bonus(QStringLiteral("P2"), 5000, 3, 150);
    // The zero amount alone would make this row a candidate for clearing; only its month protects
    // it.
    Bonus(QStringLiteral("P3"), 0, 0, 0, QStringLiteral("201111"));   // another month
    Declaration(QStringLiteral("A1_OLD"), 1, 0, 0, QStringLiteral("201111"));
    // The old declaration has a zero bonus in its report as well, so the clearing must also spare
    // report rows of a declared number.
    Exec(QStringLiteral("INSERT INTO KJSDSBGB (KJYWRBM, WYSBH, ZZHM, SDXM, SRE, BS) VALUES ('A1', 'A1_OLD', 'P3', '0103', "
                        "0, 0)"));
    TTaxDataBuildProcess p(kAgent, kMonth, TRunState::Current());
    ASSERT_EQ(Prepare(p), 1);
    QStringList messages;
    ASSERT_EQ(BuildOnce(p, &messages), TBuildResult::Built);
    // The user is told about the deletion through the build's message list, even though the build
    // succeeds.
    EXPECT_TRUE(messages.contains(QStringLiteral("全年一次性奖金为0的记录已被系统自动清理！")));
    // P1 is gone, P2 has an amount, and P3 stays because it belongs to 201111.
    EXPECT_EQ(Rows(QStringLiteral("SELECT zzhm FROM QNYCXSR ORDER BY zzhm")), QStringList({"P2", "P3"}));
    EXPECT_EQ(Rows(QStringLiteral("SELECT wysbh, zzhm FROM kjsdsbgb ORDER BY zzhm")),
              QStringList({p.CurrentNumber() + "|P2", "A1_OLD|P3"}));
}

TEST_F(Build, ACorrectionStoresNewMinusDeclaredForEveryWrittenCode)
{
    // The accepted declaration reopened as a correction: its declared summary stays in bs 0.
    Taxpayer(QStringLiteral("P1"));
    // Declared flag 0 with type 1 is a correction: the number stays the same and the build
    // rewrites it in place.
    Declaration(QStringLiteral("A1_X"), 0, 0, 1);
    Category(QStringLiteral("A1_X"), 4, 1);
    Wage(QStringLiteral("P1"), 6500, 3, 88.5);
    // These are the declared figures that the differences are taken from. Code 0110 has no
    // declared row, which makes it the case with nothing to subtract.
    Exec(QStringLiteral("INSERT INTO KJSBHZB (KJYWRBM, WYSBH, HZXMBM, FFYF, NSRS, JSJE, SK, BS) VALUES "
                        "('A1', 'A1_X', '0103', '201112', 1, 5000, 39.75, 0), ('A1', 'A1_X', '0100', '201112', 1, 5000, "
                        "39.75, 0), ('A1', 'A1_X', '0000', '201112', 1, 5000, 39.75, 0)"));
    TTaxDataBuildProcess p(kAgent, kMonth, TRunState::Current());
    ASSERT_EQ(Prepare(p), 2);
    ASSERT_EQ(BuildOnce(p), TBuildResult::Built);
    const QStringList rows = Rows(QStringLiteral("SELECT hzxmbm, printf('%.2f', jsje), printf('%.2f', sk) FROM kjsbhzb "
                                                 "WHERE bs = 1 AND hzxmbm IN ('0000', '0100', '0103', '0110')"
                                                 " ORDER BY hzxmbm"));
    // The new wage of 6500 less the declared 5000 gives 1500, and the tax 88.50 less 39.75 gives
    // 48.75. Code 0110 is empty on both sides and still gets its row of zeros.
    EXPECT_EQ(rows, QStringList({"0000|1500.00|48.75", "0100|1500.00|48.75", "0103|1500.00|48.75", "0110|0.00|0.00"}));
    EXPECT_EQ(Count(QStringLiteral("KJSBHZB"), QStringLiteral("bs = 0")), 3) << "the declared summary stays";
}

TEST_F(Build, LargeTablesAreCopiedInBlocksWithoutCopyingARowTwice)
{
    // Two rows to a block split the five normal wages into blocks of 2, 2 and 1, so the last block
    // is not full.
    giBlock = 2;
    Taxpayer(QStringLiteral("P0"));
    for (int i = 1; i <= 5; ++i)
        Wage(QStringLiteral("P%1").arg(i), 4000 + i, 3, 10);
    // These four share the table with the normal rows but are selected by another condition, so a
    // row matched by both statements would show up twice.
    for (int i = 6; i <= 9; ++i)
        Wage(QStringLiteral("P%1").arg(i), 4000 + i, 3, 10, 1);   // supplementary rows
    TTaxDataBuildProcess p(kAgent, kMonth, TRunState::Current());
    ASSERT_EQ(Prepare(p), 1);
    QStringList m;
    // Build is called directly here because BuildOnce would throw away the position that is
    // checked at the end.
    TProgressText text;
    TProgressPos pos{0};
    ASSERT_EQ(p.Build(m, text, pos), TBuildResult::Built);
    EXPECT_EQ(Count(QStringLiteral("KJSDSBGB")), 9);
    // The plain count of 9 shows that no row was lost, and the 9 different numbers show that none
    // came twice in place of another.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(DISTINCT zzhm) FROM kjsdsbgb")).toInt(), 9);
    EXPECT_EQ(pos.load(), 100);
}

// The blocks run until no row of the number is left, however many rows the month's count found:
// rows that carried the number before the build (here of the month before) come first in ID
// order and no longer crowd the month's last rows out of the report.
TEST_F(Build, BlocksReachEveryRowOfTheNumberWhenItCarriesMoreThanTheMonthsRows)
{
    giBlock = 2;
    Declaration(QStringLiteral("A1_X"), 0);
    Category(QStringLiteral("A1_X"), 4, 1);
    // These three rows belong to 201111 but already carry A1_X. They are inserted first, so they
    // have the lowest ids.
    for (int i = 1; i <= 3; ++i)
        Wage(QStringLiteral("E%1").arg(i), 5000 + i, 3, 10, 0, QStringLiteral("201111"), QStringLiteral("A1_X"));
    // The month itself has four rows, which would suggest two blocks of two. Those blocks would
    // hold E1 to E3 and P1, and leave P2 to P4 out.
    for (int i = 1; i <= 4; ++i)
        Wage(QStringLiteral("P%1").arg(i), 4000 + i, 3, 10);
    TTaxDataBuildProcess p(kAgent, kMonth, TRunState::Current());
    ASSERT_EQ(Prepare(p), 2);
    ASSERT_EQ(BuildOnce(p), TBuildResult::Built);
    // All four rows of the month must arrive, so the loop has to go on until a block finds no
    // further row.
    EXPECT_EQ(Rows(QStringLiteral("SELECT zzhm FROM kjsdsbgb WHERE zzhm LIKE 'P%' ORDER BY zzhm")),
              QStringList({"P1", "P2", "P3", "P4"}));
    EXPECT_EQ(Count(QStringLiteral("KJSDSBGB")), 7) << "as one statement copies the number's rows of the other kinds";
}

TEST_F(Build, StatementsOfTheOtherDatabaseTypes)
{
    // The statements for the other database types are only compared as text, since the tests run
    // on the local database alone. Type 3 takes its ids from a sequence and has to list the id
    // column, while type 2 names no sequence.
    const QString oracle = TTaxDataBuildProcess::CopyStatement(bkEarlyRetire, true, 3);
    EXPECT_TRUE(oracle.startsWith(QStringLiteral("INSERT INTO kjsdsbgb (id, kjywrbm,"))) << oracle.toStdString();
    EXPECT_TRUE(oracle.contains(QStringLiteral("SELECT SEQ_KJSDSBGB.NEXTVAL, kjywrbm")));
    // Columns that this source table lacks are filled with constant zeros; one zero too many or
    // too few would shift every later value into the wrong column.
    EXPECT_TRUE(oracle.contains(QStringLiteral("YCXBTSRE, 0, 0, 0, 0, 0, 0, 0, fykcbz, 0, YCXBTSRE")));
    EXPECT_FALSE(TTaxDataBuildProcess::CopyStatement(bkRegularWage, true, 2).contains(QStringLiteral("NEXTVAL")));
    // The lower bound is excluded and the upper one included, so each block can start at the last
    // id of the one before: ids 1 and 2 with bounds 0 and 2, then 3 and 4 with bounds 2 and 4.
    EXPECT_TRUE(TTaxDataBuildProcess::CopyStatement(bkRegularWage, true, 0).endsWith(QStringLiteral("ID > :lo AND ID <= :hi")));
    // With false the statement takes the supplementary rows in one go, with no id range.
    EXPECT_TRUE(TTaxDataBuildProcess::CopyStatement(bkRegularWage, false, 0).endsWith(QStringLiteral("cbbz <> 0")));
    // The row limit of the key query is written differently for each type: a rownum condition for
    // 3 and a top clause for 2.
    EXPECT_TRUE(TTaxDataBuildProcess::BlockKeyStatement(QStringLiteral("ZCGZXJMXB"), 3).contains(QStringLiteral("rownum <= :b")));
    EXPECT_TRUE(TTaxDataBuildProcess::BlockKeyStatement(QStringLiteral("ZCGZXJMXB"), 2).contains(QStringLiteral("top (:b)")));
}

// A process killed in the middle of a build (after the regular wages were copied) leaves every
// table as it was.
TEST_F(Build, ABuildKilledHalfWayLeavesTheTablesAsBefore)
{
    MonthOfSeveralKinds();
    // The build runs in a child so that it can be killed without ending the test program. The
    // parent only waits and then reads the tables.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        TTaxDataBuildProcess p(kAgent, kMonth, TRunState::Current());
        int state = 0;
        QString c, e;
        p.GetDeclareState(kAgent, kMonth, state, c, e);
        p.OnKindBuilt = [](int kind) {
            // SIGKILL cannot be caught, so no destructor or rollback code of the child runs.
            // Whatever is undone must be undone by the database itself.
            if (kind == bkAnnualBonus) raise(SIGKILL);
        };
        QStringList m;
        TProgressText text;
        TProgressPos pos{0};
        p.Build(m, text, pos);
        // Reached only if the hook never fired; the parent then sees a normal exit and fails.
        // _exit leaves at once and does not run the exit handlers inherited from the parent.
        _exit(3);
    }
    int status = 0;
    // The parent must wait for the child's death before it looks, or it could read the tables
    // while the build is still going on.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child must die inside the build";
    for (const char* t : {"KJSDSBGB", "KJSBHZB", "SBZB", "SBCB"})
        EXPECT_EQ(Count(QLatin1String(t)), 0) << t;
    // The source rows matter as much as the targets: both wages must have lost the number again
    // and still be marked, or the next build would skip them.
    EXPECT_EQ(Count(QStringLiteral("ZCGZXJMXB"), QStringLiteral("wysbh IS NULL AND gxbz = 1")), 2);
    // The month builds normally afterwards.
    TTaxDataBuildProcess p(kAgent, kMonth, TRunState::Current());
    ASSERT_EQ(Prepare(p), 1);
    EXPECT_EQ(BuildOnce(p), TBuildResult::Built);
    // The repeated build yields all seven report rows of the month, so the killed attempt left
    // neither half copies nor a lock behind.
    EXPECT_EQ(Count(QStringLiteral("KJSDSBGB")), 7);
}

}  // namespace
