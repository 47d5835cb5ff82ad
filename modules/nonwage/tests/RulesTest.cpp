// The item rules of the non-wage rows and the restricted-share computation, against the
// default formulas document 1002.
#include "SabrelFixture.h"

#include "f_Currency.h"

using namespace sabreltest;

namespace {

// One row of the table-driven test. The fields from item to ownTax are loaded into a TRec_FGZXJ,
// ok is the result wanted from CalcFGZXJTax, and the later amounts are the record expected
// afterwards. Amounts are decimal texts read through C(). A refused case leaves its expected
// amounts empty, because the loop moves on before comparing them.
struct ItemCase {
    const char* what;
    const char* item;
    int zzlx;
    const char* sre, *fees, *donation, *allowed, *relief, *rate;
    int xdsl;
    // Tax already on the record before the computation. For item 0801 at rate 10 the 220 given
    // here is 10 % of 2200 and must come back unchanged; at rate 20 the row gives 0 and expects
    // 440.
    const char* ownTax;
    bool ok;
    const char* fee, *allowedAfter, *taxable, *rateAfter, *tax, *actual;
    int message;   // numbered message expected in the list, 0 none
};

}  // namespace

// Runs every table row through the deduction and tax computations on a fresh record. For item 0401
// an income of 4000 loses a flat 800, leaving 3200 and a tax of 640, while 5000 loses 20 %,
// leaving 4000 and a tax of 800. Deductible fees come off first: 5000 less 500 is 4500, its 20 %
// is 900, and 3600 is taxable.
TEST_F(SabrelTest, ItemRulesOfTheImportComputation)
{
    // The records below refer to these three taxpayers by document type and number. F0001 carries
    // a nationality other than 156, which the agreement-rate case depends on.
    Person(QStringLiteral("110101198001010011"), S("张三"));
    Person(QStringLiteral("F0001"), S("约翰"), QStringLiteral("840"), 99);
    Person(QStringLiteral("GD0001"), S("股东组"), QStringLiteral("156"), 50);
    ASSERT_TRUE(LoadTaxFormulas(TRunState::Current().Agent));
    // Several results are more than rate times taxable amount. Item 0501 ignores the 300 of fees
    // and takes 70 % of 800, so 560. An allowed donation of 6000 above the actual 5000 is replaced
    // by 30 % of 10000, so 3000, while 4000 stays as given. Relief of 50 is refused because 1000
    // less 800 leaves 200 and a tax of only 40.
    const ItemCase cases[] = {
        {"0401 fee 800 up to 4000", "0401", 10, "4000", "0", "0", "0", "0", "0", 0, "0", true, "800", "0", "3200", "20",
         "640", "640", 0},
        {"0401 fee 20 % above", "0401", 10, "5000", "0", "0", "0", "0", "0", 0, "0", true, "1000", "0", "4000", "20", "800",
         "800", 0},
        {"0401 fees before the fee", "0401", 10, "5000", "500", "0", "0", "0", "0", 0, "0", true, "900", "0", "3600", "20",
         "720", "720", 0},
        {"0501 fees dropped", "0501", 10, "5000", "300", "0", "0", "0", "0", 0, "0", true, "1000", "0", "4000", "20", "560",
         "560", 0},
        {"0701 shareholder group half", "0701", 50, "10000", "0", "1000", "0", "0", "0", 0, "0", true, "0", "1000", "5000",
         "20", "1000", "1000", 0},
        {"0801 rate 15 refused", "0801", 10, "3000", "0", "0", "0", "0", "15", 0, "0", false, "", "", "", "", "", "",
         6312059},
        {"0801 rate 10 keeps its tax", "0801", 10, "3000", "0", "0", "0", "0", "10", 0, "220", true, "800", "0", "2200",
         "10", "220", "220", 0},
        {"0801 rate 20 from the engine", "0801", 10, "3000", "0", "0", "0", "0", "20", 0, "0", true, "800", "0", "2200",
         "20", "440", "440", 0},
        {"relief above tax", "0401", 10, "1000", "0", "0", "0", "50", "0", 0, "0", false, "", "", "", "", "", "", 6312061},
        {"full deduction kept", "0901", 10, "10000", "0", "5000", "4000", "0", "0", 0, "0", true, "0", "4000", "6000",
         "20", "1200", "1200", 0},
        {"allowed above actual: ceiling", "0901", 10, "10000", "0", "5000", "6000", "0", "0", 0, "0", true, "0", "3000",
         "7000", "20", "1400", "1400", 0},
        {"0601 agreement rate of a foreigner", "0601", 99, "5000", "0", "0", "0", "0", "10", 1, "400", true, "1000", "0",
         "4000", "10", "400", "400", 0},
        {"1001 income alone", "1001", 10, "2000", "0", "0", "0", "0", "0", 0, "0", true, "0", "0", "2000", "20", "400",
         "400", 0},
    };
    for (const ItemCase& c : cases) {
        SCOPED_TRACE(c.what);
        TRec_FGZXJ r;
        r.KJYWRBM = kAgent;
        r.SDXM = QString::fromLatin1(c.item);
        r.ZZLX = c.zzlx;
        // The number has to match the document type, so that each record points at one of the
        // taxpayers registered above.
        r.ZZHM = c.zzlx == 99 ? QStringLiteral("F0001") : c.zzlx == 50 ? QStringLiteral("GD0001")
                                                                        : QStringLiteral("110101198001010011");
        r.SRE = C(c.sre);
        r.YXKCSF = C(c.fees);
        r.SJJZE = C(c.donation);
        r.ZYKCJZE = C(c.allowed);
        r.JMSE = C(c.relief);
        r.SL = C(c.rate);
        r.XDSL = c.xdsl;
        r.YNSE = C(c.ownTax);
        QStringList messages;
        // Both calls work on the same record and in this order; the expectations below see their
        // combined effect.
        CalcFGZXJDeduction(r);
        EXPECT_EQ(CalcFGZXJTax(TRunState::Current(), r, QStringLiteral("P:"), messages), c.ok)
            << messages.join(QLatin1Char('\n')).toStdString();
        if (c.message) {
            // ASSERT rather than EXPECT: it leaves the test when the list is empty, before
            // messages[0] would read past its end.
            ASSERT_EQ(messages.size(), 1);
            EXPECT_EQ(messages[0], QStringLiteral("P:") + GetErrMsgByCode(c.message));
            continue;
        }
        EXPECT_EQ(r.FYKCBZ, C(c.fee));
        EXPECT_EQ(r.ZYKCJZE, C(c.allowedAfter));
        EXPECT_EQ(r.YNSSDE, C(c.taxable));
        EXPECT_EQ(r.SL, C(c.rateAfter));
        EXPECT_EQ(r.YNSE, C(c.tax));
        EXPECT_EQ(r.SJYNSE, C(c.actual));
    }
    // A Chinese taxpayer cannot take an agreement rate.
    TRec_FGZXJ r;
    r.KJYWRBM = kAgent;
    r.SDXM = QStringLiteral("0601");
    r.ZZLX = 10;
    r.ZZHM = QStringLiteral("110101198001010011");
    r.SRE = C("5000");
    r.SL = C("10");
    // Same item, income and rate as the foreigner's accepted row; with this flag set, the Chinese
    // taxpayer is what makes the computation refuse.
    r.XDSL = 1;
    QStringList messages;
    EXPECT_FALSE(CalcFGZXJTax(TRunState::Current(), r, QString(), messages));
    // value(0) yields an empty text when there is no message, so a missing one fails the
    // comparison instead of breaking the run.
    EXPECT_EQ(messages.value(0), S("证照类型[身份证]证照号码[110101198001010011]的纳税人不是外籍人,不能使用协定税率!"));
}

TEST_F(SabrelTest, PeriodDatesAndCodes)
{
    // The fixture works in month 201112; the dates below lie around March 2008, so the working
    // month is moved first.
    gsSDYF = QStringLiteral("200803");
    QString m;
    EXPECT_TRUE(CheckIncomePeriod(TRunState::Current().SDYF, DateFromQt(QDate(2008, 3, 1)),
                                  DateFromQt(QDate(2008, 3, 31)), m));
    // Starting on the 2nd is refused although both dates lie in the working month: the period has
    // to begin on its first day.
    EXPECT_FALSE(CheckIncomePeriod(TRunState::Current().SDYF, DateFromQt(QDate(2008, 3, 2)),
                                   DateFromQt(QDate(2008, 3, 31)), m));
    EXPECT_EQ(m, S("所得起始日期和所得终止日期不属于当前会计月份!"));
    // Dates in two different months get their own message, even though the start is also outside
    // the working month.
    EXPECT_FALSE(CheckIncomePeriod(TRunState::Current().SDYF, DateFromQt(QDate(2008, 2, 1)),
                                   DateFromQt(QDate(2008, 3, 31)), m));
    EXPECT_EQ(m, S("所得起始日期和所得中止日期不属于同一月份!"));
    QString t;
    // Dots become dashes without padding, whereas eight plain digits come out with two-digit month
    // and day.
    NormalizeDateText(QStringLiteral("2008.3.1"), t);
    EXPECT_EQ(t, QStringLiteral("2008-3-1"));
    NormalizeDateText(QStringLiteral("20080301"), t);
    EXPECT_EQ(t, QStringLiteral("2008-03-01"));
    // Month 13 is no date. t still holds the previous result here, so the check also proves that a
    // failure clears it.
    NormalizeDateText(QStringLiteral("20081301"), t);
    EXPECT_TRUE(t.isEmpty());
    EXPECT_EQ(GetZZLXCode(S("其他")), 90);
    EXPECT_EQ(GetZZLXName(90), S("其他"));
    EXPECT_EQ(GetZZLXCode(QStringLiteral(" 10 ")), 10);
    EXPECT_EQ(GetSdxmIndex(QStringLiteral("9901")), 8);
    // 255 is the index returned for a code that is not an item.
    EXPECT_EQ(GetSdxmIndex(QStringLiteral("abc")), 255);
    // Accepts an item's name or its code and returns the code; a text that is neither gives an
    // empty one.
    EXPECT_EQ(GetSdxmCode(S("劳务报酬所得")), QStringLiteral("0401"));
    EXPECT_EQ(GetSdxmCode(QStringLiteral("0401")), QStringLiteral("0401"));
    EXPECT_TRUE(GetSdxmCode(S("工资")).isEmpty());
}

TEST_F(SabrelTest, CurrencyTextsAndRounding)
{
    EXPECT_EQ(C("100").Shortest(), QStringLiteral("100"));
    EXPECT_EQ(C("100.50").Shortest(), QStringLiteral("100.5"));
    EXPECT_EQ(C("0.125").Text2(), QStringLiteral("0.13"));
    // Text2 rounds a half away from zero, so -0.005 becomes -0.01. RoundToDigits below rounds a
    // half upwards instead: 0.125 gives 0.13 but -0.125 gives -0.12.
    EXPECT_EQ(C("-0.005").Text2(), QStringLiteral("-0.01"));
    EXPECT_EQ(RoundToDigits(-2, C("0.125")), C("0.13"));
    EXPECT_EQ(RoundToDigits(-2, C("0.1249")), C("0.12"));
    EXPECT_EQ(RoundToDigits(-2, C("-0.125")), C("-0.12"));
    // One unit is 0.0001, so 0.00005 is half a unit and goes to 0, while 0.00015 is one and a half
    // and goes to 2.
    EXPECT_EQ(C("0.00005").Units(), 0);    // ties to even
    EXPECT_EQ(C("0.00015").Units(), 2);
    EXPECT_EQ(Currency::FromDouble(58707.015).Units(), 587070150);
    EXPECT_EQ(C("12.35").MulInt(1000), C("12350"));
    EXPECT_EQ(C("12350").Mul(0.15), C("1852.5"));
    Currency c;
    // Thousands separators are refused, but blanks around the number are accepted.
    EXPECT_FALSE(Currency::TryParse(QStringLiteral("1,000"), c));
    EXPECT_FALSE(Currency::TryParse(QStringLiteral("abc"), c));
    EXPECT_TRUE(Currency::TryParse(QStringLiteral(" 1000.00 "), c));
    EXPECT_EQ(c, C("1000"));
}

// Without cost or fees 15 % of the income is deducted: 1000 shares at 12.35 give 12350, less
// 1852.5 leaves 10497.5, taxed 2099.5. Any proven amount replaces that rule, even 0.01, and the
// tax on 9999.99 rounds to 2000. A cost above the income stops the taxable amount at 0, yet relief
// of 50 still takes the actual tax to -50.
TEST_F(SabrelTest, RestrictedShareComputation)
{
    ASSERT_TRUE(LoadTaxFormulas(TRunState::Current().Agent));
    struct {
        const char* what;
        int shares;
        const char* price, *cost, *fees, *relief;
        const char* income, *subtotal, *taxable, *tax, *actual, *rate;
    } cases[] = {
        {"15 % rule", 1000, "12.35", "0", "0", "0", "12350", "1852.5", "10497.5", "2099.5", "2099.5", "20"},
        {"proven fees", 1000, "10", "0", "0.01", "0", "10000", "0.01", "9999.99", "2000", "2000", "20"},
        {"cost above income", 10, "1", "100", "0", "50", "10", "100", "0", "0", "-50", "20"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TRec_XSGZR r;
        r.ZRGS = c.shares;
        r.MGJSJG = C(c.price);
        r.XSGYZ = C(c.cost);
        r.HLSF = C(c.fees);
        r.JMSE = C(c.relief);
        r.SL = C(c.rate);
        r.SSKCS = C("12.5");   // entered: the computation leaves it
        EXPECT_TRUE(CalcXSGZRRow(TRunState::Current(), r));
        EXPECT_EQ(r.SJZRSRE, C(c.income));
        EXPECT_EQ(r.YZSFHJ, C(c.subtotal));
        EXPECT_EQ(r.YNSSDE, C(c.taxable));
        EXPECT_EQ(r.YNSE, C(c.tax));
        EXPECT_EQ(r.SJYNSE, C(c.actual));
        EXPECT_EQ(r.SDXM, QStringLiteral("0904"));
        // Rate and quick deduction stay as entered or imported.
        EXPECT_EQ(r.SL, C(c.rate)) << r.SL.Shortest().toStdString();
        EXPECT_EQ(r.SSKCS, C("12.5"));
    }
    // 1000 of income less 15 % leaves 850. The entered rate of 10 survives but does not drive the
    // tax.
    TRec_XSGZR r;
    r.ZRGS = 100;
    r.MGJSJG = C("10");
    r.SL = C("10");
    EXPECT_TRUE(CalcXSGZRRow(TRunState::Current(), r));
    EXPECT_EQ(r.SL, C("10"));
    EXPECT_EQ(r.YNSE, C("170")) << "the tax is the engine's 20 % of 850";
}

// The quick deduction of a restricted-share row is written as 0 by the insert and left alone by
// the rewrite.
TEST_F(SabrelTest, RestrictedShareRowQuickDeductionStored)
{
    ASSERT_TRUE(LoadTaxFormulas(TRunState::Current().Agent));
    TRec_XSGZR r;
    // Initialise first, so that the values assigned below are not overwritten by the defaults.
    InitXSGZRRow(TRunState::Current(), r);
    r.KJYWRBM = gsCurrentEnterpriseId;
    r.XM = S("张三");
    r.ZZLX = 10;
    r.ZZHM = QStringLiteral("110101198001010011");
    r.FFYF = gsSDYF;
    r.GPDM = QStringLiteral("600001");
    r.ZRGS = 100;
    r.MGJSJG = C("10");
    r.SL = C("20");
    r.SSKCS = C("55");
    CalcXSGZRRow(TRunState::Current(), r);
    TADOQuery q;
    QString message;
    ASSERT_TRUE(InsertXSGZRRow(TRunState::Current(), q, r, message, false));
    EXPECT_EQ(Rows(QStringLiteral("SELECT SL, SSKCS FROM XSGZRSDB")), QStringList{QStringLiteral("20|0")});
    const int id = Scalar(QStringLiteral("SELECT ID FROM XSGZRSDB")).toInt();
    // 7 differs from the inserted 0 and from the 99 set on the record below, so finding it again
    // proves the rewrite left the column alone. The new share count of 200 proves the rewrite did
    // take place.
    Exec(QStringLiteral("UPDATE XSGZRSDB SET SSKCS = 7"));
    r.ZRGS = 200;
    r.SSKCS = C("99");
    CalcXSGZRRow(TRunState::Current(), r);
    ASSERT_TRUE(UpdateXSGZRRow(TRunState::Current(), q, id, r.KJYWRBM, r, message));
    EXPECT_EQ(Rows(QStringLiteral("SELECT ZRGS, SSKCS FROM XSGZRSDB")), QStringList{QStringLiteral("200|7")});
}
