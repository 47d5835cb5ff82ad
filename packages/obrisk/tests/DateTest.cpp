/*
 * Checks date values held as doubles: whole days counted from 1899-12-30, with the time of day as
 * the fraction. Values are built by the encode functions or given as raw numbers, then passed
 * through the decoding, month and text functions and compared with fixed results. Bad text and
 * values outside the range of days are covered too, because callers meet three kinds of answer
 * there: an exception, false, or an empty, NaN or zero result.
 */
#include "f_SysUnit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

TEST(DateTime, DaysSinceTheEpochBothWays)
{
    EXPECT_DOUBLE_EQ(EncodeDate(1899, 12, 30), 0);
    EXPECT_DOUBLE_EQ(EncodeDate(1900, 1, 1), 2);
    EXPECT_DOUBLE_EQ(EncodeDate(2008, 1, 1), 39448);
    EXPECT_DOUBLE_EQ(EncodeDateTime(2008, 1, 1, 12, 0, 0), 39448.5);
    // before the epoch the fraction still counts forward from midnight
    EXPECT_DOUBLE_EQ(EncodeDateTime(1899, 12, 29, 6, 0, 0), -1.25);
    // The whole part, -1, is the day before the epoch and 0.25 is read without its sign, as 06:00.
    // Plain floor arithmetic would give 18:00 on 1899-12-28.
    EXPECT_EQ(DateTimeToFormatStr(-1.25), "1899-12-29 06:00:00");

    // The last millisecond of a leap day: a round trip through a double that lost even one
    // millisecond upwards would land on March 1.
    const QDateTime qt(QDate(2024, 2, 29), QTime(23, 59, 59, 999));
    EXPECT_EQ(DateTimeToQt(DateTimeFromQt(qt)), qt);
    // The time part is cut off, not rounded, so 39448.99 is still day 39448.
    EXPECT_EQ(DateToQt(39448.99), QDate(2008, 1, 1));
    EXPECT_THROW(EncodeDate(2009, 2, 29), std::invalid_argument);
    TDateTime t = 0;
    EXPECT_TRUE(TryIsoToDateTime("2008-02-29 13:45:10", t));
    EXPECT_EQ(DateTimeToIso(t), "2008-02-29 13:45:10");
    EXPECT_TRUE(TryIsoToDateTime("2008-02-29", t));
    EXPECT_EQ(DateToIso(t), "2008-02-29");
    // The Try form answers an impossible day with false, where EncodeDate throws.
    EXPECT_FALSE(TryIsoToDateTime("2009-02-29", t));
    EXPECT_FALSE(TryIsoToDateTime("2009-13-01", t));
}

TEST(DateTime, TextsOfADate)
{
    const TDateTime t = EncodeDateTime(2008, 1, 5, 9, 7, 3, 999);
    EXPECT_EQ(DateToFormatStr(t), "2008-01-05");
    EXPECT_EQ(DateTimeToFormatStr(t), "2008-01-05 09:07:03");   // milliseconds are not rounded up
    EXPECT_EQ(TimeToFormatStr(t), "09:07:03");
    EXPECT_EQ(GetDate(t), "20080105");
    EXPECT_EQ(GetTime(t), "090703");
    EXPECT_EQ(GetCDate(t), QString::fromUtf8("2008年01月05日"));
    EXPECT_EQ(GetCYM(t), QString::fromUtf8("2008年01月"));
    EXPECT_EQ(GetYear(t), 2008);
    EXPECT_EQ(GetMonth(t), 1);
    EXPECT_EQ(GetDay(t), 5);
    EXPECT_EQ(GetCurrentYM(), GetYM(Now()));
}

TEST(Months, AcrossYearEndsAndLeapDays)
{
    // ym is the month of the date itself, acc the month before it, and preStart and preEnd the
    // first and last second of that earlier month.
    struct Case { int y, m, d; const char* ym; const char* acc; const char* preStart; const char* preEnd; };
    const Case cases[] = {
        {2008, 1, 15, "200801", "200712", "2007-12-01 00:00:00", "2007-12-31 23:59:59"},
        {2008, 3, 31, "200803", "200802", "2008-02-01 00:00:00", "2008-02-29 23:59:59"},
        {2009, 3, 1, "200903", "200902", "2009-02-01 00:00:00", "2009-02-28 23:59:59"},
        {2000, 12, 31, "200012", "200011", "2000-11-01 00:00:00", "2000-11-30 23:59:59"},
    };
    for (const auto& c : cases) {
        // The time of 10:00 must not leak into the month bounds. Going back from March 31 has to
        // give all of February, so the step is by month and not by a number of days.
        const TDateTime t = EncodeDateTime(c.y, c.m, c.d, 10, 0, 0);
        EXPECT_EQ(GetYM(t), c.ym);
        EXPECT_EQ(GetAccountantYM(t), c.acc);
        EXPECT_EQ(DateTimeToFormatStr(StartOfThePreMonth(t)), c.preStart);
        EXPECT_EQ(DateTimeToFormatStr(EndOfThePreMonth(t)), c.preEnd);
    }
    EXPECT_EQ(GetAccountantCYM(EncodeDate(2008, 1, 15)), QString::fromUtf8("2007年12月"));
    quint16 y = 0, m = 0;
    PreMonthOfADay(EncodeDate(2008, 1, 15), y, m);
    EXPECT_EQ(y, 2007);
    EXPECT_EQ(m, 12);

    EXPECT_DOUBLE_EQ(GetFirstDay("200802"), EncodeDate(2008, 2, 1));
    // The last day means its last millisecond, so a range that ends here includes the whole day.
    EXPECT_DOUBLE_EQ(GetLastDay("200802"), EncodeDateTime(2008, 2, 29, 23, 59, 59, 999));
    // 1900 divides by 100 but not by 400, so its February has 28 days.
    EXPECT_DOUBLE_EQ(GetLastDay("190002"), EncodeDateTime(1900, 2, 28, 23, 59, 59, 999));
    for (const char* bad : {"2008ab", "200813", "200800", "abcd01", ""})
        EXPECT_THROW(GetFirstDay(bad), std::invalid_argument) << bad;

    EXPECT_TRUE(ValidDate(20080229));
    EXPECT_FALSE(ValidDate(20090229));
    EXPECT_FALSE(ValidDate(20081301));

    EXPECT_EQ(YMAdd("200812", 1), "200901");
    EXPECT_EQ(YMAdd("200801", -1), "200712");
    // Counted in months, 2008 * 12 + 0 - 13 = 24083, which is year 2006 with remainder 11, so
    // December.
    EXPECT_EQ(YMAdd("200801", -13), "200612");
    // A malformed month gives an empty text here, while GetFirstDay throws for one.
    EXPECT_EQ(YMAdd("2008", 1), "");
    EXPECT_EQ(YMDiff("200711", "200802"), 3);
    // A day the target month lacks is pulled back to that month's last day: 31 becomes 29 in
    // February 2008 and 28 in February 2007.
    EXPECT_EQ(DateToFormatStr(IncMonth(EncodeDate(2008, 1, 31), 1)), "2008-02-29");
    EXPECT_EQ(DateToFormatStr(IncMonth(EncodeDate(2008, 3, 31), -13)), "2007-02-28");
    EXPECT_EQ(DateTimeToFormatStr(EndOfTheMonth(EncodeDate(2008, 2, 3))), "2008-02-29 23:59:59");
}

TEST(DateTime, ValuesThatNameNoDay)
{
    // a workbook cell of 1e300 must not reach a cast to a whole number of days
    const double bad[] = {1e300, -1e300, 9.3e18, -9.3e18, 9007199254740992.0, -9007199254740992.0,
                          INFINITY, -INFINITY, NAN};
    // The smallest magnitude in the list is 2^53, from which a double no longer tells neighbouring
    // whole days apart; 9.3e18 is also too big for a 64-bit integer.
    for (double t : bad) {
        EXPECT_FALSE(DateToQt(t).isValid()) << t;
        EXPECT_FALSE(TimeToQt(t).isValid()) << t;
        EXPECT_FALSE(DateTimeToQt(t).isValid()) << t;
        EXPECT_TRUE(std::isnan(DateOf(t))) << t;
        EXPECT_TRUE(std::isnan(TimeOf(t))) << t;
        EXPECT_TRUE(std::isnan(IncMonth(t, 1))) << t;
        EXPECT_TRUE(std::isnan(StartOfTheMonth(t))) << t;
        EXPECT_TRUE(std::isnan(EndOfTheMonth(t))) << t;
        EXPECT_TRUE(std::isnan(StartOfThePreMonth(t))) << t;
        EXPECT_TRUE(std::isnan(EndOfThePreMonth(t))) << t;
        // Starting at -1 shows that the decoders do write their outputs: untouched, the seven
        // would add up to -7 and not 0.
        int y = -1, m = -1, d = -1, h = -1, mi = -1, s = -1, ms = -1;
        DecodeDate(t, y, m, d);
        DecodeTime(t, h, mi, s, ms);
        EXPECT_EQ(y + m + d + h + mi + s + ms, 0) << t;
        for (const QString& text : {GetCDate(t), GetCYM(t), GetDate(t), GetTime(t), DateToFormatStr(t),
                                    DateTimeToFormatStr(t), TimeToFormatStr(t), GetYM(t), GetAccountantYM(t),
                                    GetAccountantCYM(t), DateTimeToIso(t), DateToIso(t)})
            EXPECT_TRUE(text.isEmpty()) << t << " " << text.toStdString();
        EXPECT_EQ(GetYear(t), 0) << t;
    }
    // just inside the exact range days are still days (the date itself is beyond what QDate holds)
    EXPECT_FALSE(DateToQt(9007199254740991.0).isValid());
    EXPECT_EQ(DateToQt(2958465.0), QDate(9999, 12, 31));
    EXPECT_EQ(DateToFormatStr(-693593.0), "0001-01-01");
    // month arithmetic far from today stays in 64 bits
    const TDateTime far = IncMonth(EncodeDate(2008, 1, 31), std::numeric_limits<int>::max());
    // 2008 * 12 + 2147483647 = 2147507743 months, more than an int holds. Divided by 12 that is
    // year 178958978 with remainder 7, so August.
    EXPECT_EQ(GetYear(far), 178958978);
    EXPECT_EQ(GetMonth(far), 8);
    EXPECT_EQ(GetDay(far), 31);
    // 24096 - 24084 leaves 12 months, which is January of year 1.
    EXPECT_EQ(DateToFormatStr(IncMonth(EncodeDate(2008, 1, 31), -24084)), "0001-01-31");
    // Day 1e10 falls in a year above 27 million, so year * 100 overflows an int; hence the qint64.
    EXPECT_EQ(GetYM(1e10), QString::number(qint64(DateToQt(1e10).year()) * 100 + DateToQt(1e10).month()));
}
