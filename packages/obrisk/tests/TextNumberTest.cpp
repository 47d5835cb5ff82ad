/*
 * Pins down the text, rounding and money helpers of f_Currency.h and f_SysUnit.h. Most tests walk
 * a table of inputs with literal expected results, while two rounding tests compare many generated
 * amounts with results computed in another way. The tests share no state and may run in any order,
 * and the generators have fixed seeds, so a failing value comes back on the next run. The thread
 * through the numeric tests is that an amount rounds on its decimal digits, not on the binary
 * value of the double. Values past the range of a type are refused or clamped, not wrapped.
 */
#include "f_Currency.h"
#include "f_SysUnit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

TEST(Fields, GetColSetColAndCount)
{
    // Columns count from 0. The empty column between the two commas is a real one, while index 4
    // (past the end) and -1 both give an empty text instead of failing.
    const QString t = "a,b,,d";
    const char* want[] = {"a", "b", "", "d", ""};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(GetCol(t, i, u','), want[i]) << i;
    EXPECT_EQ(GetCol(t, -1, u','), "");
    // The count is that of the separators, so four columns give 3; a loop over the columns must
    // run up to and including it.
    EXPECT_EQ(GetColCount(t, u','), 3);
    EXPECT_EQ(GetColCount("", u','), 0);
    EXPECT_EQ(GetCol(QString::fromUtf8("张三\t男\t北京"), 2, u'\t'), QString::fromUtf8("北京"));

    // SetCol closes its result with a separator even where the input had none. Missing columns are
    // filled in as empty ones: setting column 2 of "a" gives "a,,X,".
    EXPECT_EQ(SetCol("a,b,c", "X", 1, u','), "a,X,c,");
    EXPECT_EQ(SetCol("a", "X", 2, u','), "a,,X,");
    EXPECT_EQ(SetCol("", "X", 0, u','), "X,");
}

TEST(Fields, FillCountsGbkBytes)
{
    // The alignment names the side the fill goes on: saLeft turns "12" into "00012". The length is
    // in GBK bytes, two for a Chinese character, and a text that is too long is cut at its end.
    // With an empty fill, blanks are used.
    struct Case { const char* text; const char* fill; int len; TStrAlign a; const char* want; };
    const Case cases[] = {
        {"12", "0", 5, saLeft, "00012"},
        {"12", "0", 5, saRight, "12000"},
        {"123456", "0", 4, saLeft, "1234"},
        {"1", "", 3, saRight, "1  "},
        {"1", "ab", 4, saRight, "1abab"},   // the whole fill each time, so one byte over
        {"", ">", 3, saRight, ">>>"},
        {"中文ab", " ", 8, saRight, "中文ab  "},   // 6 bytes + 2 blanks
        {"中文ab", " ", 3, saRight, "中 "},         // never half a character
        {"a中文", "*", 4, saLeft, "*a中"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FillStr(QString::fromUtf8(c.text), QString::fromUtf8(c.fill), c.len, c.a),
                  QString::fromUtf8(c.want)) << c.text << " " << c.len;
    // FillStrW counts characters instead of bytes: the two characters leave room for two zeros in
    // a length of 4, where a byte count would leave none.
    EXPECT_EQ(FillStrW(QString::fromUtf8("中文"), "0", 4, saLeft), QString::fromUtf8("00中文"));
}

TEST(Gbk, CountCutAndConvert)
{
    const QString mixed = QString::fromUtf8("扣缴A1义务人");
    // Five Chinese characters of two bytes each and two ASCII letters make 12 bytes.
    EXPECT_EQ(GbkLength(mixed), 12);
    EXPECT_EQ(ToGBK(mixed).size(), 12);
    EXPECT_EQ(FromGBK(ToGBK(mixed)), mixed);
    EXPECT_EQ(GbkLeft(mixed, 5), QString::fromUtf8("扣缴A"));
    EXPECT_EQ(GbkLeft(mixed, 6), QString::fromUtf8("扣缴A1"));
    // The next character would need bytes 7 and 8, so a limit of 7 keeps the same text as a limit
    // of 6.
    EXPECT_EQ(GbkLeft(mixed, 7), QString::fromUtf8("扣缴A1"));
    EXPECT_EQ(GbkLeft(mixed, 0), "");
    // outside GBK: one '?' byte, and a surrogate pair is never split
    const QString emoji = QString::fromUtf8("a😀b");
    EXPECT_FALSE(IsGbkEncodable(emoji));
    // One byte each for a, the replacement and b. GbkLeft only measures with that byte: the text
    // it returns still holds the emoji itself.
    EXPECT_EQ(GbkLength(emoji), 3);
    EXPECT_EQ(GbkLeft(emoji, 2), QString::fromUtf8("a😀"));
    // GB18030 covers all of Unicode, so the character that GBK lacks survives this round trip.
    EXPECT_EQ(FromGB18030(ToGB18030(emoji)), emoji);
    // A UTF-8 byte order mark is dropped from the result. Without a mark or a declaration, the two
    // bytes of the next case are read as GBK; in the XML cases the declared encoding decides, and
    // the declaration stays in the text as it was.
    EXPECT_EQ(DecodeTextBytes("\xEF\xBB\xBF\xE4\xB8\xAD"), QString::fromUtf8("中"));
    EXPECT_EQ(DecodeTextBytes("\xD6\xD0"), QString::fromUtf8("中"));
    EXPECT_EQ(DecodeTextBytes("<?xml version=\"1.0\" encoding=\"UTF-8\"?><a>\xE4\xB8\xAD</a>"),
              QString::fromUtf8("<?xml version=\"1.0\" encoding=\"UTF-8\"?><a>中</a>"));
    EXPECT_EQ(DecodeTextBytes("<?xml version=\"1.0\" encoding=\"GBK\"?><a>\xD6\xD0</a>"),
              QString::fromUtf8("<?xml version=\"1.0\" encoding=\"GBK\"?><a>中</a>"));
}

TEST(Texts, ReplaceAndCommas)
{
    // The search ignores letter case, so both X and x are replaced. An empty search text leaves
    // the input alone.
    EXPECT_EQ(ReplaceStr("aXbxc", "x", "-"), "a-b-c");
    EXPECT_EQ(ReplaceStr("abc", "", "-"), "abc");
    EXPECT_EQ(CommaTrim("1,234,567.00"), "1234567.00");
    EXPECT_EQ(StrAsComma("1234567"), "1,234,567");
    EXPECT_EQ(StrAsComma("123"), "123");
    EXPECT_EQ(StrAsComma("1234"), "1,234");
    // The flag picks three decimals instead of two. Rounding comes before grouping: 999.9999
    // becomes 1000.000 and only then gets its comma.
    EXPECT_EQ(FloatAsComma(-1234.5, false), "-1,234.50");
    EXPECT_EQ(FloatAsComma(999.9999, true), "1,000.000");
    EXPECT_EQ(FloatAsComma(0, false), "0.00");
    EXPECT_EQ(SFloatAsComma("abc", false), "0.00");
    EXPECT_EQ(SFloatAsComma("1234567.891", false), "1,234,567.89");
    // IntAsComma drops the fraction instead of rounding it, so 1234567.9 does not become
    // 1,234,568.
    EXPECT_EQ(IntAsComma(1234567.9), "1,234,567");
    EXPECT_EQ(IntAsComma(-1000), "-1,000");
}

TEST(Texts, CapitalNumerals)
{
    // An amount without fen closes with 整, also after jiao. A gap in the digits is marked by a
    // single 零, as in 1005 or between yuan and fen in 10.05. An amount that rounds to nothing is
    // just 零. The last two rows lie beyond the range written in numerals and come back as comma
    // figures.
    struct Case { long double v; const char* want; };
    const Case cases[] = {
        {1.00L, "壹元整"},
        {0.50L, "伍角整"},
        {0.05L, "伍分"},
        {10.05L, "壹拾元零伍分"},
        {1005.00L, "壹仟零伍元整"},
        {100000.00L, "壹拾万元整"},
        {100100000.00L, "壹亿零壹拾万元整"},
        {1000000000.00L, "壹拾亿元整"},
        {-3.20L, "负叁元贰角整"},
        {0.001L, "零"},
        {123456789.12L, "壹亿贰仟叁佰肆拾伍万陆仟柒佰捌拾玖元壹角贰分"},
        {20003.4L, "贰万零叁元肆角整"},
        {1.005, "壹元零壹分"},   // the half fen of the figures "1.01"
        {2228.065, "贰仟贰佰贰拾捌元零柒分"},
        {100000000001.0L, "100,000,000,001.00"},
        {-100000000001.0L, "100,000,000,001.00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FloatToCCurrency(c.v), QString::fromUtf8(c.want)) << double(c.v);
}

TEST(Texts, IntegerDatesAndBooleans)
{
    // The integers hold the decimal digits of the date or time side by side: 20080105 is year
    // 2008, month 01, day 05. Short values are read from the right, so 5 is five seconds and 801
    // is month 01 of year 8.
    EXPECT_EQ(IntToDate(20080105), "2008/01/05");
    EXPECT_EQ(IntToCDate(20080105), QString::fromUtf8("2008年01月05日"));
    EXPECT_EQ(IntToTime(123456), "12:34:56");
    EXPECT_EQ(IntToTime(5), "00:00:05");
    EXPECT_EQ(IntToCYM(200801), QString::fromUtf8("2008年01月"));
    EXPECT_EQ(IntToCYM(801), QString::fromUtf8("0008年01月"));
    EXPECT_EQ(IntToCYM(-200801), QString::fromUtf8("-2008年01月"));

    EXPECT_TRUE(StrToBoolFormat("1"));
    EXPECT_TRUE(StrToBoolFormat("True"));
    // Only the exact texts "1" and "True" count as true; other letter cases and a leading blank
    // give false.
    for (const char* f : {"true", "0", "False", "TRUE", " 1", ""})
        EXPECT_FALSE(StrToBoolFormat(f)) << f;
    EXPECT_EQ(BoolToStrFormat(true, true), "1");
    EXPECT_EQ(BoolToStrFormat(false, false), "False");
}

TEST(Rounding, MoneyRoundsOnItsDecimalValue)
{
    // Ties of the decimal value whatever the binary form: 58707.015 and 2.675 lie a little below
    // the half in binary, 1.00005 a little above, 28995.125 and 0.125 are exact binary halves.
    struct Case { double v; double even2; double away2; const char* fmt2; };
    // A tie shows the difference between the columns: 2228.065 goes to the even cent 2228.06 in
    // RoundTo but away from zero to 2228.07 in the others. For 2.675 both rules meet at 2.68,
    // because 7 is odd.
    const Case cases[] = {
        // value, RoundTo(-2), SimpleRoundTo(-2) = DecimalRound(2), FormatFloat("0.00")
        {58707.015, 58707.02, 58707.02, "58707.02"},
        {2228.065, 2228.06, 2228.07, "2228.07"},
        {1.005, 1.00, 1.01, "1.01"},
        {-2.675, -2.68, -2.68, "-2.68"},
        {2.665, 2.66, 2.67, "2.67"},
        {28995.125, 28995.12, 28995.13, "28995.13"},
        {-0.125, -0.12, -0.13, "-0.13"},
        {0.375, 0.38, 0.38, "0.38"},
        {1.115, 1.12, 1.12, "1.12"},
        {123456789012.345, 123456789012.34, 123456789012.35, "123456789012.35"},   // 15 digits
        {98765432109.995, 98765432110.00, 98765432110.00, "98765432110.00"},       // carry
        // near ties, not ties
        {2.67499999, 2.67, 2.67, "2.67"},
        {2.67500001, 2.68, 2.68, "2.68"},
        {58707.0149999, 58707.01, 58707.01, "58707.01"},
        {-2.6750001, -2.68, -2.68, "-2.68"},
        {0.004999, 0, 0, "0.00"},
        {-0.004, 0, 0, "0.00"},
        {2.5, 2.5, 2.5, "2.50"},
        {0.1 + 0.2, 0.3, 0.3, "0.30"},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(RoundTo(c.v, -2), c.even2) << c.v;
        EXPECT_DOUBLE_EQ(SimpleRoundTo(c.v, -2), c.away2) << c.v;
        EXPECT_DOUBLE_EQ(DecimalRound(c.v, 2), c.away2) << c.v;
        EXPECT_EQ(FormatFloat("0.00", c.v), c.fmt2) << c.v;
    }
    // EXPECT_DOUBLE_EQ takes -0.0 and 0.0 as equal, so the sign bit has to be checked by itself.
    EXPECT_FALSE(std::signbit(RoundTo(-0.004, -2)));   // no negative zero
    EXPECT_FALSE(std::signbit(DecimalRound(-0.001, 2)));

    // other places: four decimals as the column edits store them, three, whole units, hundreds
    struct Places { double v; int digit; double even; double away; };
    // The digit is the power of ten to round to: -4 keeps four decimals, 2 rounds to hundreds.
    // Thus 1250 with 2 gives 1200 to even and 1300 away from zero.
    const Places places[] = {
        {1.00005, -4, 1.0, 1.0001},
        {0.00015, -4, 0.0002, 0.0002},
        {12.34565, -4, 12.3456, 12.3457},
        {2.0005, -3, 2.0, 2.001},
        {2.5, 0, 2, 3},
        {-3.5, 0, -4, -4},
        {1250, 2, 1200, 1300},
        {1350, 2, 1400, 1400},
        {1249.999, 2, 1200, 1200},
        {500, 3, 0, 1000},
        {0.05, 0, 0, 0},
        {1.5e-10, -10, 2e-10, 2e-10},
        {2.5e-10, -10, 2e-10, 3e-10},
    };
    for (const auto& p : places) {
        EXPECT_DOUBLE_EQ(RoundTo(p.v, p.digit), p.even) << p.v << " " << p.digit;
        EXPECT_DOUBLE_EQ(SimpleRoundTo(p.v, p.digit), p.away) << p.v << " " << p.digit;
    }
    EXPECT_EQ(RoundTo(1.2345678901234567e20, -2), 1.23456789012346e20);   // beyond 15 digits: its 15-digit form
    EXPECT_EQ(RoundTo(1.2345678901234567e9, -4), 1234567890.1235);
    EXPECT_DOUBLE_EQ(RoundTo(2.67, -2), 2.67);   // the result is the nearest double
    EXPECT_TRUE(std::isinf(RoundTo(INFINITY, -2)));
    EXPECT_TRUE(std::isnan(RoundTo(NAN, -2)));
    // Here the two part ways: RoundTo hands NaN on, while DecimalRound turns it into 0.
    EXPECT_EQ(DecimalRound(NAN, 2), 0);
}

TEST(Rounding, EveryCentTieOfEveryMagnitude)
{
    // k + 1/2 cent for amounts up to 10^11 yuan, and their binary neighbours, which have the same
    // 15-digit decimal value; k/100 + 0.3 cent is never a tie.
    std::mt19937_64 rng(11);
    for (int i = 0; i < 200000; ++i) {
        // Odd rounds draw up to 10^13 cents and even rounds below 10^5, so that small amounts are
        // covered as densely as large ones.
        const qint64 k = qint64(rng() % (i % 2 ? 10000000000000ULL : 100000ULL));
        // With k = 4 the tie is 9/200 = 0.045, which goes to 0.04 by the even rule and to 0.05
        // away from zero. With k = 5 it is 0.055 and both give 0.06.
        const double tie = double(2 * k + 1) / 200.0;
        const double even = double(k % 2 == 0 ? k : k + 1) / 100.0;
        const double away = double(k + 1) / 100.0;
        for (double v : {tie, std::nextafter(tie, 0.0), std::nextafter(tie, 1e300)}) {
            ASSERT_DOUBLE_EQ(RoundTo(v, -2), even) << v;
            ASSERT_DOUBLE_EQ(RoundTo(-v, -2), -even) << v;
            ASSERT_DOUBLE_EQ(DecimalRound(v, 2), away) << v;
            ASSERT_DOUBLE_EQ(DecimalRound(-v, 2), -away) << v;
        }
        // With k = 4 this is 43/1000 = 0.043, which falls to 0.04 under both rules.
        const double off = double(10 * k + 3) / 1000.0;
        ASSERT_DOUBLE_EQ(RoundTo(off, -2), double(k) / 100.0) << off;
        ASSERT_DOUBLE_EQ(DecimalRound(off, 2), double(k) / 100.0) << off;
    }
}

TEST(Rounding, ArithmeticAndDigitFormsAgree)
{
    // FormatFloat writes the decimal digits; DecimalRound takes a faster road for common
    // magnitudes. Both must give the same amounts, also for values with 17 significant digits.
    std::mt19937_64 rng(5);
    std::uniform_real_distribution<double> mant(1, 10);
    std::uniform_int_distribution<int> exp(-9, 17);
    for (int i = 0; i < 100000; ++i) {
        // Magnitudes run from 10^-9 to just under 10^18, with zero to six decimals, which takes in
        // values too large to have any digit left to round.
        const double v = mant(rng) * std::pow(10.0, exp(rng));
        const int decimals = int(rng() % 7);
        const QString fmt = decimals ? QStringLiteral("0.") + QString(decimals, u'0') : QStringLiteral("0");
        // The comparison is exact on purpose: the text read back must be the very double that
        // DecimalRound returns.
        ASSERT_EQ(FormatFloat(fmt, v).toDouble(), DecimalRound(v, decimals)) << v << " " << decimals;
    }
}

TEST(Rounding, WholeNumbersSaturate)
{
    // Ties go to the even number, unlike the "0" pattern of FormatFloat, which writes 2.5 as 3.
    // Results outside qint64 stop at its limits and NaN becomes 0, since converting such doubles
    // directly is undefined in C++.
    EXPECT_EQ(DelphiRound(2.5), 2);
    EXPECT_EQ(DelphiRound(-2.5), -2);
    EXPECT_EQ(DelphiRound(3.5), 4);
    EXPECT_EQ(DelphiRound(1e300), std::numeric_limits<qint64>::max());
    EXPECT_EQ(DelphiRound(-1e300), std::numeric_limits<qint64>::min());
    EXPECT_EQ(DelphiRound(NAN), 0);
    EXPECT_EQ(Trunc(-1.9), -1);
    EXPECT_EQ(Trunc(9.3e18), std::numeric_limits<qint64>::max());
    EXPECT_EQ(Trunc(-INFINITY), std::numeric_limits<qint64>::min());
}

TEST(Rounding, FormatFloatPatterns)
{
    struct Case { const char* fmt; double v; const char* want; };
    // A 0 in the pattern is a digit that is always written, a # one that may be dropped: "#.##"
    // writes 0.5 as ".5". Sections split by semicolons serve positive, negative and zero values,
    // and quoted text is copied. A negative value that rounds to zero loses its minus sign.
    const Case cases[] = {
        {"0.00##", 1.5, "1.50"},
        {"0.00##", 1.23456, "1.2346"},
        {"0.00####", 0.1234567 + 0.0000001, "0.123457"},
        {"0.000", 999.9999, "1000.000"},
        {"#,##0.00", 1234567.891, "1,234,567.89"},
        {"#,##0.00", -1234.5, "-1,234.50"},
        {"#,##0.00", 12.3, "12.30"},
        {"0", 2.5, "3"},
        {"0", -0.4, "0"},
        {"#.##", 0.5, ".5"},
        {"00000", 42, "00042"},
        {"0.00;(0.00);'zero'", -3, "(3.00)"},
        {"0.00;(0.00);'zero'", 0, "zero"},
        {"'¥'0.00", 7, "¥7.00"},
        {"0.00", 1e15, "1000000000000000.00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatFloat(QString::fromUtf8(c.fmt), c.v), QString::fromUtf8(c.want)) << c.fmt << " " << c.v;
}

TEST(Numbers, ConversionsAndMoney)
{
    EXPECT_EQ(FloatToStr(0.1 + 0.2), "0.3");
    EXPECT_EQ(FloatToStr(100), "100");
    EXPECT_EQ(FloatToStr(-2.5), "-2.5");
    EXPECT_EQ(FloatToStr(1e20), "1E20");

    struct IntCase { const char* t; bool ok; int v; };
    // Leading blanks are accepted but a trailing one is refused, and both 0x and $ introduce
    // hexadecimal. A number too large for int is refused, not cut down.
    for (const IntCase& c : {IntCase{"12", true, 12}, {" -12", true, -12}, {"0x1F", true, 31}, {"$FF", true, 255},
                             {"12a", false, 0}, {"", false, 0}, {"12 ", false, 0}, {"99999999999", false, 0},
                             {"+7", true, 7}}) {
        int v = 0;
        EXPECT_EQ(TryStrToInt(c.t, v), c.ok) << c.t;
        // The value is checked only after a success; what a refused call leaves in v is not laid
        // down here.
        if (c.ok) {
            EXPECT_EQ(v, c.v) << c.t;
        }
    }
    struct FloatCase { const char* t; bool ok; double v; };
    // Unlike the integer form, blanks on both sides are accepted. Grouped figures such as "1,000"
    // are refused, so the commas have to come out first.
    for (const FloatCase& c : {FloatCase{"1.5", true, 1.5}, {" -2 ", true, -2}, {".5", true, 0.5}, {"1e3", true, 1000},
                               {"1,000", false, 0}, {"abc", false, 0}, {"inf", false, 0}, {"", false, 0}}) {
        double v = 0;
        EXPECT_EQ(TryStrToFloat(c.t, v), c.ok) << c.t;
        if (c.ok) {
            EXPECT_DOUBLE_EQ(v, c.v) << c.t;
        }
    }
    EXPECT_EQ(StrToIntDef("x", -1), -1);
    EXPECT_DOUBLE_EQ(StrToFloatDef("x", 2.5), 2.5);

    // Amounts count as equal when they differ by less than about half a cent: 0.004 apart is the
    // same, 0.006 is not, and 0.005 is no longer zero.
    EXPECT_TRUE(SameMoney(0.1 + 0.2, 0.3));
    EXPECT_TRUE(SameMoney(100.004, 100.0));
    EXPECT_FALSE(SameMoney(100.006, 100.0));
    EXPECT_EQ(CompareMoney(1.0, 1.01), -1);
    EXPECT_EQ(CompareMoney(1.01, 1.0), 1);
    EXPECT_TRUE(IsZeroMoney(-0.0049));
    EXPECT_FALSE(IsZeroMoney(0.005));
}

TEST(CheckedAmounts, ProductsAndSumsPastTheRangeAreRefusedNotWrapped)
{
    // 999,999,999.99 × 999,999,999 shares: wrapped, this was a small positive income.
    const Currency price = Currency::FromUnits(9999999999900LL);
    // The starting value 7 is there to show that a refused product leaves the target untouched.
    Currency out = Currency::FromInt(7);
    EXPECT_FALSE(price.TryMulInt(999999999, out));
    EXPECT_EQ(out, Currency::FromInt(7));
    // MulInt has no way to refuse, so it stops at the limit on the side of the true sign.
    EXPECT_EQ(price.MulInt(999999999).Units(), Currency::kMaxUnits);
    EXPECT_EQ(price.MulInt(-999999999).Units(), Currency::kMinUnits);
    EXPECT_TRUE(price.TryMulInt(1000, out));
    EXPECT_EQ(out, Currency::FromUnits(9999999999900000LL));
    EXPECT_EQ(Currency::FromInt(3).MulInt(-2), Currency::FromInt(-6));
    EXPECT_FALSE(Currency::FromUnits(Currency::kMaxUnits).TryAdd(Currency::FromUnits(1), out));
    EXPECT_TRUE(Currency::FromInt(1).TryAdd(Currency::FromInt(2), out));
    EXPECT_EQ(out, Currency::FromInt(3));

    // The limit is that of a 64-bit count of ten-thousandths: 2^63 / 10000 is about
    // 922337203685477.58, so ...477 fits and ...478 does not.
    struct R { double v; bool in; };
    for (const R& c : {R{0, true}, R{-922337203685477.0, true}, R{922337203685477.0, true}, R{922337203685478.0, false},
                       R{1e300, false}, R{-1e300, false}, R{std::numeric_limits<double>::infinity(), false},
                       R{std::numeric_limits<double>::quiet_NaN(), false}})
        EXPECT_EQ(amountcheck::InColumnRange(c.v), c.in) << c.v;

    // The sum is in cents and has the same limit in whole yuan. A refused addition keeps the old
    // sum, and even the largest qint64 must be refused without overflowing on the way. Adding the
    // negative amount afterwards works, so a refusal does not block later additions.
    qint64 sum = 0;
    EXPECT_TRUE(amountcheck::AddCents(sum, 92233720368547700LL));
    EXPECT_FALSE(amountcheck::AddCents(sum, 1));
    EXPECT_EQ(sum, 92233720368547700LL);
    EXPECT_FALSE(amountcheck::AddCents(sum, std::numeric_limits<qint64>::max()));
    EXPECT_TRUE(amountcheck::AddCents(sum, -92233720368547700LL));
    EXPECT_EQ(sum, 0);
}
