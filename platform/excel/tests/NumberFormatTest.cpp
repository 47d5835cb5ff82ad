/*
 * Pins down the text a cell shows for a value under an Excel format code. A table drives
 * FormatExcelNumber through number, percent, exponent, currency, section and date codes, and
 * BuiltinExcelFormat is checked as the lookup from a format id to its code. A second group feeds
 * serials outside the calendar and expects the filled cell instead. The optional third argument of
 * FormatExcelNumber switches serials to the 1904 date system, so day limits differ between the two
 * modes.
 */
#include "ExcelBook.h"

#include <gtest/gtest.h>

TEST(NumberFormat, DisplayedTexts)
{
    struct Case { const char* code; double v; const char* want; };
    // Halves round away from zero on the decimal digits, not the binary value: 1.005 is stored
    // slightly below itself, yet must give 1.01. Serials 59 and 61 lie on both sides of Excel's
    // day 60, the 29 February 1900 that never existed.
    const Case cases[] = {
        {"General", 12345.5, "12345.5"},
        {"General", 0.1 + 0.2, "0.3"},
        {"General", -1.5, "-1.5"},
        {"General", 1e20, "1E+20"},
        {"General", 110101199001011234.0, "1.10101E+17"},
        {"", 42, "42"},
        {"0", 2.5, "3"},
        {"0.00", 1.005, "1.01"},
        {"0.00", -2.5, "-2.50"},
        {"000000", 123, "000123"},
        {"0.00", 999.995, "1000.00"},
        {"0.00", -0.001, "0.00"},
        {"0.00", 1e-20, "0.00"},
        {"0.000", 0.0005, "0.001"},
        {"#,##0", 999999.5, "1,000,000"},
        {"#,##0.00", 0, "0.00"},
        {"0.0#", 2, "2.0"},
        {"#,##0.00", 1234567.891, "1,234,567.89"},
        {"#,##0.00;[Red](#,##0.00)", -1234.5, "(1,234.50)"},
        {"0%", 0.256, "26%"},
        {"0.00%", 0.12345, "12.35%"},
        {"0.00E+00", 12345, "1.23E+04"},
        {"0.0,", 12345678, "12345.7"},
        {"\"¥\"#,##0.00", 12.5, "¥12.50"},
        {"[$¥-804]#,##0.00", 12.5, "¥12.50"},
        {"_ * #,##0.00_ ;_ * \\-#,##0.00_ ;_ * \"-\"??_ ;_ @_ ", 1234.5, " 1,234.50 "},
        {"_ * #,##0.00_ ;_ * \\-#,##0.00_ ;_ * \"-\"??_ ;_ @_ ", -1234.5, " -1,234.50 "},
        {"_ * #,##0.00_ ;_ * \\-#,##0.00_ ;_ * \"-\"??_ ;_ @_ ", 0, " - "},
        {"@", 7.25, "7.25"},
        {"yyyy-mm-dd", 39452, "2008-01-05"},
        {"yyyy/m/d", 39452, "2008/1/5"},
        {"yyyy\"年\"m\"月\"d\"日\"", 39452, "2008年1月5日"},
        {"yyyy年m月", 39452, "2008年1月"},
        {"[$-804]yyyy\"年\"mm\"月\"", 39452, "2008年01月"},
        {"yyyy-mm-dd hh:mm", 39452.75, "2008-01-05 18:00"},
        {"h:mm:ss", 0.5 + 1.0 / 86400 * 61, "12:01:01"},
        {"h:mm AM/PM", 0.75, "6:00 PM"},
        {"mm:ss", 1.0 / 1440 * 3.5, "03:30"},
        {"[h]:mm:ss", 1.5, "36:00:00"},
        {"d-mmm-yy", 39452, "5-Jan-08"},
        {"yyyy-mm-dd aaaa", 39452, "2008-01-05 星期六"},
        {"dddd, mmmm d", 39452, "Saturday, January 5"},
        {"hh:mm:ss.00", 0.5 + 0.123 / 86400, "12:00:00.12"},
        {"上午/下午h\"时\"mm\"分\"", 0.75, "下午6时00分"},
        {"yyyy-mm-dd", 39452.9999999, "2008-01-06"},   // rounded to the second first
        {"yyyy-mm-dd", 1, "1900-01-01"},
        {"yyyy-mm-dd", 59, "1900-02-28"},
        {"yyyy-mm-dd", 61, "1900-03-01"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatExcelNumber(c.v, QString::fromUtf8(c.code)), QString::fromUtf8(c.want)) << c.code << " " << c.v << " gave [" << FormatExcelNumber(c.v, QString::fromUtf8(c.code)).toStdString() << "]";
    EXPECT_EQ(FormatExcelNumber(0, "yyyy-mm-dd", true), "1904-01-01");
    EXPECT_EQ(BuiltinExcelFormat(14), "yyyy/m/d");
    EXPECT_EQ(BuiltinExcelFormat(31), QString::fromUtf8("yyyy\"年\"m\"月\"d\"日\""));
    EXPECT_EQ(BuiltinExcelFormat(100), "");
}

// Serials outside the days Excel can show (before 1900 or after 9999-12-31) fill the cell with
// '#' under every date format, month and weekday names included.
TEST(NumberFormat, DatesOutOfRangeShowHashes)
{
    const char* codes[] = {"mmmmm", "mmm", "mmmm", "ddd", "dddd", "d aaa", "d aaaa", "yyyy-mm-dd", "h:mm:ss", "[h]:mm"};
    // 1e300 fits no integer type, so the range has to be settled before a serial is converted to a
    // day number. The last value is under a millisecond short of midnight, and rounding to the
    // second carries it to 2958466, one day too far.
    const double serials[] = {-1, 2958466, 1e13, 1e300, 2958465.999999999};
    for (const char* code : codes) {
        for (const double v : serials) {
            EXPECT_EQ(FormatExcelNumber(v, code), "########") << code << " " << v;
            EXPECT_EQ(FormatExcelNumber(v, code, true), "########") << code << " " << v << " (1904)";
        }
    }
    // the last day still shows
    EXPECT_EQ(FormatExcelNumber(2958465, "yyyy-mm-dd dddd mmmmm"), "9999-12-31 Friday D");
    EXPECT_EQ(FormatExcelNumber(2958465.5, "yyyy-mm-dd hh:mm"), "9999-12-31 12:00");
    // The 1904 system starts 1462 days later, so its last day is 2958465 - 1462 = 2957003.
    EXPECT_EQ(FormatExcelNumber(2957003, "yyyy-mm-dd", true), "9999-12-31");
}
