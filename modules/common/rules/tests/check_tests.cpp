// Row checks: each refusal with its message, the warnings, and the rules that need the database.
#include "RulesFixture.h"

#include <functional>

using namespace rulestest;

namespace {

// The starting row of the refusal cases. Its figures agree with each other, 8000 - 3500 = 4500 and
// 450 - 105 = 345, so a case that changes one thing gets the messages of that change and no
// others.
TRec_ZCGZXJ goodWage()
{
    auto r = Row<TRec_ZCGZXJ>(QStringLiteral("0101"), QStringLiteral("201112"), D(2011, 12, 1), D(2011, 12, 31));
    r.YFGZ = 8000;
    r.FYKCBZ = 3500;
    r.YNSE = 345;
    r.SJYNSE = 345;
    return r;
}

// Messages separate their lines with a carriage return and line feed. Joining them with a bar
// keeps the output of a failed test on one line.
QString lines(const QString& m)
{
    return m.split(QStringLiteral("\r\n")).join(QStringLiteral(" | "));
}

}  // namespace

TEST_F(RulesTest, RegularWageCheckRefusals)
{
    struct Case {
        const char* name;
        std::function<void(TRec_ZCGZXJ&)> change;
        // The column to test: 0 runs all the tests, another number just the one for that column.
        // The period is tested in either case, so a wrong start date refuses the row even when
        // column 2 is asked for.
        int item;
        bool result;
        QStringList expected;   // lines of the message, in order
    };
    // The text for a negative pension contribution, the first of the two negative columns in the
    // case that uses it.
    const QString neg = GetErrMsgByCode(6303040, QStringLiteral("基本养老保险金"));
    // One change can break several rules. A start on 2011-11-02 lies in another month than the end
    // and is not a first day, which gives two lines. The check does not compute the tax again: the
    // donation case raises the wage to 13500, keeps the tax of 345, and still passes with its
    // warning.
    const Case cases[] = {
        {"good row", [](TRec_ZCGZXJ&) {}, 0, true, {}},
        {"start not the first day", [](TRec_ZCGZXJ& r) { r.QSRQ = D(2011, 12, 2); }, 0, false,
         {GetErrMsgByCode(6303038)}},
        {"period over two months", [](TRec_ZCGZXJ& r) { r.QSRQ = D(2011, 11, 2); }, 0, false,
         {GetErrMsgByCode(6303051), GetErrMsgByCode(6303038)}},
        {"period after the pay month", [](TRec_ZCGZXJ& r) { r.FFYF = QStringLiteral("201111"); }, 0, false,
         {GetErrMsgByCode(6303037)}},
        {"end before start", [](TRec_ZCGZXJ& r) { r.ZZRQ = D(2011, 11, 30); }, 0, false,
         {GetErrMsgByCode(6303037), GetErrMsgByCode(6303051)}},
        {"other income item", [](TRec_ZCGZXJ& r) { r.SDXM = QStringLiteral("0103"); }, 0, false,
         {GetErrMsgByCode(6303039, biz->IncomeItems->GetMC(QStringLiteral("0101")))}},
        {"negative tax due", [](TRec_ZCGZXJ& r) { r.SJYNSE = -1; }, 0, false,
         {QStringLiteral("实际应纳税额不能小于零。")}},
        // one not-negative line only: the second test is skipped once the result is false
        {"two negative items", [](TRec_ZCGZXJ& r) { r.YLBX = -1; r.YLOBX = -1; }, 0, false, {neg}},
        // only the item given is tested; a period error still refuses the row
        {"item 9 only", [](TRec_ZCGZXJ& r) { r.YLBX = -1; }, 9, true, {}},
        {"item 2 with period error", [](TRec_ZCGZXJ& r) { r.QSRQ = D(2011, 12, 2); r.YLBX = -1; }, 2, false,
         {GetErrMsgByCode(6303038)}},
        {"allowed above actual donation", [](TRec_ZCGZXJ& r) { r.SJJZE = 1000; r.ZYKCJZE = 1200; }, 0, false,
         {GetErrMsgByCode(6303042)}},
        // base 13500 - 3500 = 10000: 4000 and 3500 both above 30 %: a warning only
        {"donation warning", [](TRec_ZCGZXJ& r) { r.YFGZ = 13500; r.SJJZE = 4000; r.ZYKCJZE = 3500; }, 0, true,
         {GetErrMsgByCode(6303043)}},
        {"relief above tax", [](TRec_ZCGZXJ& r) { r.JMSE = 345.01; r.SJYNSE = 0; }, 0, false,
         {GetErrMsgByCode(6303045)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TRec_ZCGZXJ r = goodWage();
        c.change(r);
        QString msg;
        // Result and message are compared separately, because a warning fills the message while
        // the row still passes.
        EXPECT_EQ(biz->CheckZCGZXJ(r, c.item, msg), c.result) << lines(msg).toStdString();
        // The whole text is compared, so a missing line, an additional line or a different order
        // fails the case.
        EXPECT_EQ(msg, c.expected.join(QStringLiteral("\r\n"))) << lines(msg).toStdString();
    }
}

TEST_F(RulesTest, OceanShippingDeductionStandard)
{
    // With this flag set, the deduction must be one of two amounts.
    gbYyyshy = true;
    TRec_ZCGZXJ r = goodWage();
    QString msg;
    EXPECT_TRUE(biz->CheckZCGZXJ(r, 9, msg));   // 3500 is the standard
    r.FYKCBZ = 4800;                             // 3500 + 1300
    EXPECT_TRUE(biz->CheckZCGZXJ(r, 9, msg));
    // 4000 lies between the two amounts and is refused, so they are two separate values and not
    // the ends of a range.
    r.FYKCBZ = 4000;
    EXPECT_FALSE(biz->CheckZCGZXJ(r, 9, msg));
    EXPECT_EQ(msg, QStringLiteral("费用扣除标准不符合规定(3500.00或者4800.00)！"));

    // the year row holds the year's deduction: 8 × 2000 + 4 × 3500 = 30000, with extras 8 × 2800 + 4 × 1300
    auto y = Row<TRec_TSHYGZXJ>(QStringLiteral("0106"), QStringLiteral("201112"), D(2011, 1, 1), D(2011, 12, 31));
    // This comes to 57600, the same as twelve months at 4800: 8 × (2000 + 2800) + 4 × (3500 +
    // 1300).
    y.FYKCBZ = 30000 + 22400 + 5200;
    EXPECT_TRUE(biz->CheckTSHYGZXJ(y, 9, msg)) << lines(msg).toStdString();
    // The standard of a single month is not accepted in a row that covers the whole year.
    y.FYKCBZ = 3500;
    EXPECT_FALSE(biz->CheckTSHYGZXJ(y, 9, msg));
}

TEST_F(RulesTest, ForeignWageCheckRules)
{
    auto base = Row<TRec_WJRYXJ>(QStringLiteral("0102"), QStringLiteral("201112"), D(2011, 12, 1), D(2011, 12, 31));
    base.SYGS = 1;
    // One day fewer than December has. The case with 20 + 11 = 31 days is refused for that reason,
    // which shows that the check uses the number in the row and not the calendar.
    base.DYTS = 30;
    // The code -1 counts as a filled-in choice of no currency. An empty text does not, and one of
    // the cases is refused for it.
    base.BZ1 = base.BZ2 = base.BZ3 = base.BZ4 = QStringLiteral("-1");
    struct Case {
        const char* name;
        std::function<void(TRec_WJRYXJ&)> change;
        int item;
        bool result;
        QString expected;
    } cases[] = {
        {"formula -4 passes", [](TRec_WJRYXJ& r) { r.SYGS = -4; }, 1, true, {}},
        {"formula -1 fails", [](TRec_WJRYXJ& r) { r.SYGS = -1; }, 1, false, GetErrMsgByCode(6304040)},
        {"days above the month", [](TRec_WJRYXJ& r) { r.JNTS = 20; r.JWTS = 11; }, 4, false,
         GetErrMsgByCode(6304041)},
        {"rate 999.9999 passes", [](TRec_WJRYXJ& r) { r.PJ1 = 999.9999; }, 8, true, {}},
        {"rate 1000 fails", [](TRec_WJRYXJ& r) { r.PJ1 = 1000; }, 8, false,
         GetErrMsgByCode(6304043, QStringLiteral("当月境内雇主支付牌价"))},
        {"empty currency", [](TRec_WJRYXJ& r) { r.BZ2.clear(); }, 9, false,
         GetErrMsgByCode(6303041, QStringLiteral("当月境外雇主支付币种"))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TRec_WJRYXJ r = base;
        c.change(r);
        QString msg;
        EXPECT_EQ(biz->CheckWJRYXJ(r, c.item, msg), c.result) << lines(msg).toStdString();
        EXPECT_EQ(msg, c.expected);
    }
}

TEST_F(RulesTest, FamilyVisitCostsAtMostTwiceAYear)
{
    // Two other periods of 2011 with family-visit costs are stored already.
    for (int m : {3, 7}) {
        // The month is padded to two digits, which gives 201103 and 201107. The refusal below
        // lists the months in this form.
        auto s = Row<TRec_WJRYXJ>(QStringLiteral("0102"), QStringLiteral("2011%1").arg(m, 2, 10, QLatin1Char('0')),
                                  D(2011, m, 1), D(2011, m, DaysInMonth(2011, m)));
        s.TQF = 1000;
        // The check looks for earlier visits among the stored rows, so these two have to be in the
        // database before it runs.
        InsertRecord(s);
    }
    auto r = Row<TRec_WJRYXJ>(QStringLiteral("0102"), QStringLiteral("201112"), D(2011, 12, 1), D(2011, 12, 31));
    r.DYTS = 31;
    r.BZ1 = r.BZ2 = r.BZ3 = r.BZ4 = QStringLiteral("-1");
    r.TQF = 500;
    QString msg;
    EXPECT_FALSE(biz->CheckWJRYXJ(r, 26, msg));
    EXPECT_EQ(msg, GetErrMsgByCode(6304042, QStringLiteral("201103、201107")));
    // Without costs of its own the row is not a third visit, and the two stored ones no longer
    // matter.
    r.TQF = 0;
    EXPECT_TRUE(biz->CheckWJRYXJ(r, 26, msg));
}

TEST_F(RulesTest, ForeignCurrencyCheck)
{
    auto r = Row<TRec_WJRYXJ>(QStringLiteral("0102"), QStringLiteral("201112"), D(2011, 12, 1), D(2011, 12, 31));
    // The three entries contradict themselves in different ways: currency 840 has no rate set
    // here, the rate 6.8 has no currency, and 156 is the code of the yuan itself, which cannot be
    // a foreign currency. Two lines come out of them.
    r.BZ1 = QStringLiteral("840");
    r.BZ2 = QStringLiteral("-1");
    r.PJ2 = 6.8;
    r.BZ3 = QStringLiteral("-1");
    r.BZ4 = QStringLiteral("156");
    QString msg;
    EXPECT_FALSE(biz->CheckForeignCurrency(r, msg));
    EXPECT_EQ(msg, QStringLiteral("外币种中出现人民币，请检查\r\n") + GetErrMsgByCode(6301090));
}

TEST_F(RulesTest, ItemChecksOfTheOtherKinds)
{
    QString msg;
    // 0104: days in China equal to the period's days
    auto b = Row<TRec_WZSGRSYJJ>(QStringLiteral("0104"), QStringLiteral("201112"), D(2011, 12, 1), D(2011, 12, 31));
    // All 31 days of the period are too many for this item and 0 is too few, each with its own
    // message. The clean row in the last test passes with 10.
    b.JNTS = 31;
    EXPECT_FALSE(biz->CheckWZSGRSYJJ(b, 1, msg));
    EXPECT_EQ(msg, GetErrMsgByCode(6306024));
    b.JNTS = 0;
    EXPECT_FALSE(biz->CheckWZSGRSYJJ(b, 1, msg));
    // The message still held the text of the refusal before. Equality shows that the check
    // replaces it and does not append to it.
    EXPECT_EQ(msg, GetErrMsgByCode(6306025));

    // 0106: a negative tax due refuses only self-check rows
    auto y = Row<TRec_TSHYGZXJ>(QStringLiteral("0106"), QStringLiteral("201112"), D(2011, 1, 1), D(2011, 12, 31));
    y.SJYNSE = -10;
    EXPECT_TRUE(biz->CheckTSHYGZXJ(y, 0, msg)) << lines(msg).toStdString();
    // The same negative amount now refuses the row. Item 0101 refuses a negative tax due without
    // this mark.
    y.CBBZ = 2;
    EXPECT_FALSE(biz->CheckTSHYGZXJ(y, 0, msg));

    // 0107: months 0 and above 999
    auto n = Row<TRec_NTBC>(QStringLiteral("0107"), QStringLiteral("201112"), D(2011, 12, 1), D(2011, 12, 31));
    // The months were never entered and are 0. The computation would go on with one month, so it
    // is the check that stops such a row.
    EXPECT_FALSE(biz->CheckNTBC(n, 12, msg));
    EXPECT_EQ(msg, GetErrMsgByCode(6309026));
    n.FTYFS = 1000;
    EXPECT_FALSE(biz->CheckNTBC(n, 12, msg));
    EXPECT_EQ(msg, GetErrMsgByCode(6309035));

    // 0108: years of service, exempt cap 3 × 12 × 4000 (the average wage of the income month) = 144000
    auto j = Row<TRec_JCHTBC>(QStringLiteral("0108"), QStringLiteral("201112"), D(2011, 12, 1), D(2011, 12, 31));
    // The computation lowers too many years to 12 with a note, whereas the check refuses 13.
    j.GZNX = 13;
    EXPECT_FALSE(biz->CheckJCHTBC(j, 3, msg));
    EXPECT_EQ(msg, GetErrMsgByCode(6310026));
    j.GZNX = 0;
    EXPECT_FALSE(biz->CheckJCHTBC(j, 3, msg));
    EXPECT_EQ(msg, GetErrMsgByCode(6310025));
    j.GZNX = 5;
    j.MZE = 150000;
    EXPECT_FALSE(biz->CheckJCHTBC(j, 2, msg));
    EXPECT_EQ(msg, QStringLiteral("超出免征额上限！"));
    // The limit itself is still allowed; what exceeds it is refused.
    j.MZE = 144000;
    EXPECT_TRUE(biz->CheckJCHTBC(j, 2, msg));

    // 0110 period: before 2010 the whole year; from 2010 any months of one year
    auto a = Row<TRec_QYNJ>(QStringLiteral("0110"), QStringLiteral("200912"), D(2009, 3, 1), D(2009, 12, 31));
    // The flag starts at true so that the false expected below must have been written by the
    // check. It is set even though the period is refused.
    bool from2010 = true;
    EXPECT_FALSE(biz->CheckQYNJPeriod(a, msg, from2010));
    EXPECT_FALSE(from2010);
    EXPECT_EQ(msg, QStringLiteral("所得终止日期在2010年以前时，所得起始日期必须为当年1月1号"));
    // The end date decides which rule applies. Once it lies in 2010 a start in March is accepted,
    // although the row's month is still 200912.
    a.QSRQ = D(2010, 3, 1);
    a.ZZRQ = D(2010, 5, 31);
    EXPECT_TRUE(biz->CheckQYNJPeriod(a, msg, from2010));
    EXPECT_TRUE(from2010);
    a.ZZRQ = D(2011, 5, 31);
    EXPECT_FALSE(biz->CheckQYNJPeriod(a, msg, from2010));
    EXPECT_EQ(msg, QStringLiteral("项目[所得起始、终止日期]只能在一个年度以内，请检查！"));
}

// Every kind, reached through its description, refuses a row of another income item with its
// own message, and passes a clean row of its item.
TEST_F(RulesTest, EveryKindChecksItsIncomeItem)
{
    const struct {
        const char* item;
        // Items 0101 and 0110 share a code, as do 0107 and 0111. What tells their messages apart
        // is the item name inserted into the text.
        int code;   // the message of a wrong income item
        const char* clean;   // values of a row that passes every check
    } cases[] = {
        {"0101", 6303039, "YFGZ=5000 FYKCBZ=3500"},
        {"0102", 6304039, "SYGS=3 DYTS=31 JNTS=31 BZ1=-1 BZ2=-1 BZ3=-1 BZ4=-1"},
        {"0103", 6305026, "JJE=5000"},
        {"0104", 6306023, "JJE=5000 JNTS=10"},
        {"0106", 6308025, "YFGZZE=50000"},
        {"0107", 6309025, "BCE=5000 FTYFS=10"},
        {"0108", 6310024, "BCE=5000 GZNX=3"},
        {"0109", 6313016, "XQSR=5000 GDYFS=12"},
        {"0110", 6303039, "QYJFE=500"},
        {"0111", 6309025, "YCXBTSRE=5000 FTYFS=10"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        const QString item = QString::fromLatin1(c.item);
        const bool year = item == QLatin1String("0106");
        TIncomeRow r = KindRow(item, QStringLiteral("201112"), year ? D(2011, 1, 1) : D(2011, 12, 1), D(2011, 12, 31));
        SetColumns(r, c.clean);
        // The rules are fetched by the item code before SDXM is overwritten, so the same rules
        // judge both the clean and the altered row.
        const TIncomeKindRules& rules = IncomeKindByItem(item)->rules();
        QString msg;
        EXPECT_TRUE(rules.Check(*biz, r, 0, msg)) << lines(msg).toStdString();
        r.SetValue(QStringLiteral("SDXM"), QStringLiteral("0199"));
        EXPECT_FALSE(rules.Check(*biz, r, 0, msg));
        // The text is searched and not compared as a whole, so other lines may stand beside the
        // one about the income item.
        EXPECT_TRUE(msg.contains(GetErrMsgByCode(c.code, biz->IncomeItems->GetMC(item))))
            << lines(msg).toStdString();
    }
}
