// Amounts in Chinese capitals and the date texts of the payment documents.
#include "f_TaxPayText.h"

#include <QDate>
#include <gtest/gtest.h>

namespace {

struct CapitalCase {
    double amount;
    const char* text;
};

// The rows fix the rounding and the zero rules together: 1.999 rounds up to two yuan, 0.005 and
// -0.004 give zero without a sign, and a run of zeros inside a number, as in 10000001, is written
// as one 零.
TEST(ChineseCapitals, Table)
{
    const CapitalCase cases[] = {
        // zero and below a cent
        { 0, "零圆" },
        { 0.005, "零圆" },
        { -0.004, "零圆" },
        // jiao and fen only
        { 0.01, "壹分" },
        { 0.04, "肆分" },
        { 0.34, "叁角肆分" },
        { 0.3, "叁角" },
        // whole yuan
        { 50, "伍拾圆" },
        { 1001, "壹仟零壹圆" },
        { 101000, "壹拾万零壹仟圆" },
        { 10000001, "壹仟万零壹圆" },
        // yuan with jiao and fen: one 零 after 圆 whatever the units digit
        { 5.05, "伍圆零伍分" },
        { 10.34, "壹拾圆零叁角肆分" },
        { 12.34, "壹拾贰圆零叁角肆分" },
        { 1.999, "贰圆" },
        { -12.5, "负壹拾贰圆零伍角" },
        // large amounts and the group units
        { 100000001, "壹亿零壹圆" },
        { 100010000, "壹亿零壹万圆" },
        { 110000000, "壹亿壹仟万圆" },
        { 1000010000, "壹拾亿零壹万圆" },
        { 1000000000, "壹拾亿圆" },
        { 9999999999.99, "玖拾玖亿玖仟玖佰玖拾玖万玖仟玖佰玖拾玖圆零玖角玖分" },
        // beyond ten digits: no text
        { 10000000000.0, "" },
    };
    // Both sides are compared as UTF-8 std::string, and the amount is added so that a failing row
    // can be found in the table.
    for (const CapitalCase& c : cases)
        EXPECT_EQ(AmountToChineseCapitals(c.amount).toStdString(), std::string(c.text))
            << "amount " << c.amount;
}

TEST(DateTexts, ChineseNumerals)
{
    // The year is written digit by digit with 〇 for zero, while month and day are written as
    // numbers, so 21 becomes 二十一.
    EXPECT_EQ(DateToChineseNumerals(QStringLiteral("2008-01-21")), QStringLiteral("二〇〇八年一月二十一日"));
    EXPECT_EQ(DateToChineseNumerals(QStringLiteral("20101010")), QStringLiteral("二〇一〇年十月十日"));
    EXPECT_EQ(DateToChineseNumerals(QStringLiteral("2010-08-15")), QStringLiteral("二〇一〇年八月十五日"));
    EXPECT_EQ(
        DateToChineseNumerals(QStringLiteral("2012-12-31")), QStringLiteral("二〇一二年十二月三十一日"));
    EXPECT_EQ(DateToChineseNumerals(QStringLiteral("2011-11-01")), QStringLiteral("二〇一一年十一月一日"));
    // Eight digits or dashes in the right places are not enough: 30 February is no date and gives
    // the placeholder.
    EXPECT_EQ(DateToChineseNumerals(QStringLiteral("2008-02-30")), QStringLiteral("XXXX年XX月XX日"));
    EXPECT_EQ(DateToChineseNumerals(QStringLiteral("2008ab01")), QStringLiteral("XXXX年XX月XX日"));
    // Empty input has a result of its own, not the placeholder.
    EXPECT_EQ(DateToChineseNumerals(QString()), QStringLiteral("日"));
}

TEST(DateTexts, PeriodsAndParts)
{
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    EXPECT_EQ(FormatDateText(QStringLiteral("20111201")), QStringLiteral("2011-12-01"));
    EXPECT_EQ(FormatDateText(QStringLiteral("2010-08-08")), today); // ten characters: today
    EXPECT_EQ(FormatDateText(QString()), today);

    EXPECT_EQ(GetDatePart(QStringLiteral("20120220"), 0), QStringLiteral("2012"));
    EXPECT_EQ(GetDatePart(QStringLiteral("20120220"), 1), QStringLiteral("02"));
    EXPECT_EQ(GetDatePart(QStringLiteral("20120220"), 2), QStringLiteral("20"));
    // A text of four characters gives none of its parts, not even the year: all three come from
    // today's date.
    EXPECT_EQ(GetDatePart(QStringLiteral("2012"), 0) + GetDatePart(QStringLiteral("2012"), 1)
            + GetDatePart(QStringLiteral("2012"), 2),
        QDate::currentDate().toString(QStringLiteral("yyyyMMdd")));
}

} // namespace
