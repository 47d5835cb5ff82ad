/*
 * Checks the free helpers for periods, dates, SQL literals, amounts, XML attributes and texts
 * against fixed inputs. Most of them work on their arguments alone, so no fixture or database is
 * needed; the exception is the date delimiter, a global that its test sets and puts back. Larger
 * sets of cases sit in tables run by one loop, which prints the failing case. Unusable input is
 * expected to give a neutral result, such as 0, an empty or unchanged text or false, and not an
 * exception.
 */
#include "IncomeHelpers.h"
#include "Palvere.h"
#include "f_DateUtils.h"
#include "tools_vekt.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

namespace {
QString S(const char* s) { return QString::fromUtf8(s); }
}

// Texts that don't have the expected form come back unchanged: "2009" has no month, and "2009-01"
// is not the Chinese form.
TEST(IncomeHelpers, PeriodTexts)
{
    EXPECT_EQ(YMToChnText(S("200901")), S("2009年01月"));
    EXPECT_EQ(YMToChnText(S("2009")), S("2009"));
    EXPECT_EQ(ChnTextToYM(S("2009年01月")), S("200901"));
    EXPECT_EQ(ChnTextToYM(S("2009-01")), S("2009-01"));
    EXPECT_EQ(DateStrToYMD(S("2009-03-07")), S("20090307"));
    EXPECT_EQ(DateToYMDStr(EncodeDate(2009, 3, 7)), S("20090307"));
    bool ok = true;
    // ok starts as true, so the failing call has to write it. 30 February has the right length and
    // digits but isn't a date.
    EXPECT_EQ(YMDStrToDate(S("20090230"), &ok), 0);
    EXPECT_FALSE(ok);
    EXPECT_EQ(YMDStrToDate(S("20090228"), &ok), EncodeDate(2009, 2, 28));
    EXPECT_TRUE(ok);
}

TEST(IncomeHelpers, MonthBoundsAndComparison)
{
    EXPECT_EQ(YMLastDate(S("200802")), EncodeDate(2008, 2, 29));
    // December is the edge case, since the month after it lies in the next year.
    EXPECT_EQ(YMLastDate(S("200812")), EncodeDate(2008, 12, 31));
    EXPECT_EQ(YMLastDate(S("20ab12")), 0);
    EXPECT_EQ(YMFirstDate(S("200813")), 0);
    // Only year and month count, not the days: (2009 * 12 + 2) - (2008 * 12 + 11) = 3, although
    // the two dates are just 63 days apart.
    EXPECT_EQ(MonthsBetween(EncodeDate(2008, 11, 30), EncodeDate(2009, 2, 1)), 3);
    // The last case shows that an unknown operator gives false, even for two equal periods.
    struct { const char* a; const char* b; const char* op; bool r; } cases[] = {
        {"200901", "200812", ">", true}, {"200901", "200901", ">=", true}, {"200901", "200901", "<", false},
        {"200812", "200901", "<=", true}, {"200901", "200901", "=", true}, {"200901", "200902", "<>", true},
        {"200901", "200901", "==", false},
    };
    for (const auto& c : cases) EXPECT_EQ(CompareYM(S(c.a), S(c.b), S(c.op)), c.r) << c.a << c.op << c.b;
}

TEST(IncomeHelpers, SqlLiteralsPerDatabaseType)
{
    // The delimiter is a global shared with other code in the process, so it is set before use and
    // set back to the quote after the # case.
    gsNonStandardTimeCode = S("'");
    const TDateTime d = EncodeDate(2009, 1, 31);
    EXPECT_EQ(DateToSQLValue(d, dbtAccess), S("'2009-01-31'"));
    EXPECT_EQ(DateToSQLValue(d, dbtSQLServer), S("'2009-01-31'"));
    EXPECT_EQ(DateToSQLValue(d, dbtOracle), S("TO_DATE('2009-01-31', 'YYYY-MM-DD')"));
    // A date given as text goes to Oracle without a format mask, while the date value above gets
    // one.
    EXPECT_EQ(DateStrToSQLValue(S("2009-01-31"), dbtOracle), S("TO_DATE('2009-01-31')"));
    EXPECT_EQ(DateStrToSQLValue(S("2009-01-31"), dbtSQLServer), S("'2009-01-31'"));
    gsNonStandardTimeCode = S("#");
    EXPECT_EQ(DateToSQLValue(d, dbtAccess), S("#2009-01-31#"));
    gsNonStandardTimeCode = S("'");
    EXPECT_EQ(SQLConcatOperator(dbtSQLServer), S("+"));
    EXPECT_EQ(SQLConcatOperator(dbtOracle), S("||"));
    EXPECT_EQ(SQLColumnToText(S("gh"), dbtOracle), S("TO_CHAR(gh)"));
    EXPECT_EQ(SQLColumnToText(S("gh"), dbtAccess), S("CAST(gh AS TEXT)"));
    EXPECT_EQ(SQLText(S("O'Brien")), S("'O''Brien'"));
}

TEST(IncomeHelpers, FormatFloatByKindRoundsAwayFromZeroBySign)
{
    // 1.005 is stored slightly below its decimal value, so plain rounding would give 1.00.
    // Negative values mirror positive ones, and a tiny negative becomes "0.00" without a minus
    // sign. Kinds 4 and 6 show at least two decimals and at most four or six; kinds 0 and 3 keep
    // the number short.
    struct { int kind; double v; const char* text; } cases[] = {
        {2, 1.005, "1.01"},       {2, -1.005, "-1.01"},      {2, 0, "0.00"},          {2, -0.000001, "0.00"},
        {4, 1.5, "1.50"},         {4, 1.23456, "1.2346"},    {6, 0.1234567, "0.123457"}, {6, 7.123456789, "7.123457"},
        {6, 2, "2.00"},           {0, 0.3, "0.3"},           {3, 100, "100"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatFloatByKind(c.kind, c.v), S(c.text)) << c.kind << " " << c.v;
}

TEST(IncomeHelpers, MoneyComparisonsMeanWhatTheySay)
{
    // Both sides are compared as cents: 100.004 equals 100.00, -5.001 equals -5.00, and 0.1 + 0.2
    // is not above 0.3 despite its binary remainder. The unknown operator "~" gives false.
    struct { const char* op; double a; double b; bool r; } cases[] = {
        {">=", 100.00, 100.00, true},  {">", 100.01, 100.00, true},   {">", 100.004, 100.00, false},
        {"<", 100.00, 100.00, false},  {"<=", 100.00, 100.00, true},  {"<", 99.99, 100.00, true},
        {"=", 100.004, 100.00, true},  {"<>", 100.01, 100.00, true},  {"~", 1, 1, false},
        {">", 0.1 + 0.2, 0.3, false},  {">=", -5.00, -5.001, true},
    };
    for (const auto& c : cases) EXPECT_EQ(CompareMoney(S(c.op), c.a, c.b), c.r) << c.a << c.op << c.b;
    // The amount is first rounded to cents and then counted in ten-thousandths: 1.234 becomes
    // 1.23, then 12300.
    EXPECT_EQ(MoneyToUnits(1.234), 12300);

    // Amounts are compared to four decimals, finer than money: 1.00004 still equals 1, but 1.0001
    // doesn't.
    EXPECT_TRUE(CompareAmount(S("="), 1.00004, 1.0));
    EXPECT_FALSE(CompareAmount(S("="), 1.0001, 1.0));
    EXPECT_TRUE(CompareAmount(S(">"), 1000.0001, 1000.0));
    EXPECT_TRUE(CompareAmount(S(">="), 7.5, 7.5));
    EXPECT_FALSE(CompareAmount(S("<"), 7.5, 7.5));
}

TEST(IncomeHelpers, NumberTexts)
{
    // A small value is taken as a fraction and multiplied by 100, while 45 is taken as a
    // percentage already.
    EXPECT_EQ(FormatPercent(0.2), S("20 %"));
    EXPECT_EQ(FormatPercent(45), S("45 %"));
    EXPECT_DOUBLE_EQ(PercentTextToFloat(S("17%")), 17);
    EXPECT_DOUBLE_EQ(PercentTextToFloat(S("abc")), 0);
    EXPECT_EQ(CodeStrToInt(S("12")), 12);
    // A text that isn't a number gives -2, which a caller can tell from a real code 0.
    EXPECT_EQ(CodeStrToInt(S("1a")), -2);
    EXPECT_EQ(LeftPadStr(S("7"), 2, QLatin1Char('0')), S("07"));
    // Padding only lengthens; a text already over the width is not cut.
    EXPECT_EQ(LeftPadStr(S("123"), 2, QLatin1Char('0')), S("123"));
    EXPECT_EQ(ReplicateChar(QLatin1Char('*'), 0), QString());
}

TEST(IncomeHelpers, XmlAttributesWithLimits)
{
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string("<ROW A='1000000000' B='999999999.99' C='abc' D=' ' E='12.345' I='1000000000' J='42'/>"));
    pugi::xml_node row = doc.child("ROW");
    // Both lists grow over the calls, so one row can be read whole and its problems reported
    // together. A number over the limit is listed with its value, text that isn't a number by name
    // only, and an absent attribute goes into the second list. The blank D counts as 0 and is not
    // reported.
    QString errors, missing;
    EXPECT_EQ(GetXmlAttrFloat(row, S("A"), errors, missing), 0);
    EXPECT_DOUBLE_EQ(GetXmlAttrFloat(row, S("B"), errors, missing), 999999999.99);
    EXPECT_EQ(GetXmlAttrFloat(row, S("C"), errors, missing), 0);
    EXPECT_EQ(GetXmlAttrFloat(row, S("D"), errors, missing), 0);
    EXPECT_DOUBLE_EQ(GetXmlAttrFloat(row, S("E"), errors, missing), 12.35);
    EXPECT_EQ(GetXmlAttrFloat(row, S("Z"), errors, missing), 0);
    EXPECT_EQ(GetXmlAttrInt(row, S("I"), errors, missing), 0);
    EXPECT_EQ(GetXmlAttrInt(row, S("J"), errors, missing), 42);
    EXPECT_EQ(errors, S("A[1000000000]、 C、 I"));
    EXPECT_EQ(missing, S("Z"));
}

TEST(IncomeHelpers, TextHelpers)
{
    QString src = S("a|b|c");
    // The head is returned and removed from the source together with its separator. Without a
    // separator the whole text is the head and the source ends up empty.
    EXPECT_EQ(CutHeadStr(true, S("|"), src), S("a"));
    EXPECT_EQ(src, S("b|c"));
    QString one = S(" x ");
    EXPECT_EQ(CutHeadStrTrim(true, S("|"), one), S("x"));
    EXPECT_TRUE(one.isEmpty());
    // Lines holding only tabs and spaces go as well as empty ones; a tab inside a text stays. A
    // null list is accepted.
    QStringList lines{S("a\tb"), S("\t \t"), S(""), S("c")};
    DeleteEmptyLines(&lines);
    EXPECT_EQ(lines, (QStringList{S("a\tb"), S("c")}));
    DeleteEmptyLines(nullptr);
    QString list;
    AppendLine(list, S("x"));
    AppendLine(list, S("y"));
    // The line break goes between entries, so there is none after the last.
    EXPECT_EQ(list, S("x\r\ny"));
    EXPECT_EQ(AppendWithSep(QString(), S(","), S("a")), S("a"));
    // Quotes are doubled one by one, so a pair that looks escaped already becomes four.
    EXPECT_EQ(QuoteSQLText(S("a'b''c")), S("a''b''''c"));
}
