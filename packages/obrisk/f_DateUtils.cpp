/*
 * Converts between TDateTime, a double counting days from 30 December 1899 with the time as its
 * fraction, and Qt dates, calendar parts, ISO texts and six-digit year-month texts. Reading a
 * double goes through split, which yields whole days and milliseconds; combine is the way back.
 * Values that name no date come out as NaN, an invalid Qt object, zeros or an empty text,
 * depending on the return type, while EncodeDate and EncodeTime throw. The year-month functions
 * work on text alone, by counting months.
 */
#include "f_DateUtils.h"

#include <QRegularExpression>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace {

const QDate kEpoch(1899, 12, 30);
constexpr qint64 kMsPerDay = 86400000;

// Whole days are exact in a double only below 2^53; past that (and for infinities and NaN) a
// value names no day, and a cast to qint64 could be undefined.
constexpr double kMaxDays = 9007199254740992.0;   // 2^53

// Splits a TDateTime into whole days and milliseconds of the day (the fraction counts forward
// from midnight also before the epoch, where Delphi keeps a negative sign on the whole value).
// False for a value that is no date.
bool split(TDateTime t, qint64& days, qint64& ms)
{
    days = 0;
    ms = 0;
    if (!std::isfinite(t) || !(std::fabs(t) < kMaxDays))
        return false;
    days = qint64(std::trunc(t));
    double frac = std::fabs(t - double(days));
    // Rounding to the nearest millisecond undoes the inexact binary fraction, so that a time
    // stored by combine reads back unchanged.
    ms = qint64(std::llround(frac * kMsPerDay));
    // Rounding can reach a full day, which is no time of day: 1.999999999 gives 86400000 ms and
    // becomes day 2 at midnight.
    if (ms >= kMsPerDay) {
        ms -= kMsPerDay;
        days += t < 0 ? -1 : 1;
    }
    return true;
}

// split refuses NaN, so this result carries through further calls. It compares unequal even to
// itself; test it with std::isnan.
constexpr double kNoDate = std::numeric_limits<double>::quiet_NaN();

// Before the epoch the fraction is subtracted, as split expects: day -1 at 06:00 is -1.25, not
// -0.75.
TDateTime combine(qint64 days, qint64 ms)
{
    const double frac = double(ms) / kMsPerDay;
    return days < 0 ? double(days) - frac : double(days) + frac;
}

}  // namespace

// An invalid QDate gives 0, the epoch day itself, because daysTo returns 0 for it; check validity
// beforehand.
TDateTime DateFromQt(const QDate& d) { return double(kEpoch.daysTo(d)); }

// Takes the date and time as they read on dt's own clock; the time zone is dropped.
TDateTime DateTimeFromQt(const QDateTime& dt)
{
    return combine(kEpoch.daysTo(dt.date()), dt.time().msecsSinceStartOfDay());
}

QDate DateToQt(TDateTime t)
{
    qint64 days, ms;
    if (!split(t, days, ms))
        return QDate();
    return kEpoch.addDays(days);
}

QTime TimeToQt(TDateTime t)
{
    qint64 days, ms;
    if (!split(t, days, ms))
        return QTime();
    return QTime::fromMSecsSinceStartOfDay(int(ms));
}

QDateTime DateTimeToQt(TDateTime t)
{
    qint64 days, ms;
    if (!split(t, days, ms))
        return QDateTime();
    const QDate d = kEpoch.addDays(days);
    // A day count that split accepts can still lie far outside the range of QDate.
    if (!d.isValid())
        return QDateTime();
    return QDateTime(d, QTime::fromMSecsSinceStartOfDay(int(ms)));
}

TDateTime Now() { return DateTimeFromQt(QDateTime::currentDateTime()); }
TDateTime Today() { return DateFromQt(QDate::currentDate()); }

bool TryEncodeDate(int year, int month, int day, TDateTime& out)
{
    // QDate also accepts years before 1, which are refused here. out stays untouched on failure.
    if (year < 1 || year > 9999 || !QDate::isValid(year, month, day))
        return false;
    out = DateFromQt(QDate(year, month, day));
    return true;
}

TDateTime EncodeDate(int year, int month, int day)
{
    TDateTime t = 0;
    if (!TryEncodeDate(year, month, day, t))
        throw std::invalid_argument("invalid date");
    return t;
}

TDateTime EncodeTime(int hour, int minute, int second, int msec)
{
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || msec < 0 || msec > 999)
        throw std::invalid_argument("invalid time");
    // The sum stays below 86400000 and fits an int; 06:00 gives 21600000 / 86400000 = 0.25.
    return double(((hour * 60 + minute) * 60 + second) * 1000 + msec) / kMsPerDay;
}

TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int msec)
{
    const TDateTime d = EncodeDate(year, month, day);
    const TDateTime t = EncodeTime(hour, minute, second, msec);
    return d < 0 ? d - t : d + t;
}

void DecodeDate(TDateTime t, int& year, int& month, int& day)
{
    year = month = day = 0;   // what an invalid date gives
    const QDate d = DateToQt(t);
    if (d.isValid())
        d.getDate(&year, &month, &day);
}

void DecodeTime(TDateTime t, int& hour, int& minute, int& second, int& msec)
{
    // An unusable value leaves zeros, which a caller cannot tell from midnight.
    hour = minute = second = msec = 0;
    const QTime tm = TimeToQt(t);
    if (!tm.isValid())
        return;
    hour = tm.hour();
    minute = tm.minute();
    second = tm.second();
    msec = tm.msec();
}

TDateTime DateOf(TDateTime t)
{
    qint64 days, ms;
    if (!split(t, days, ms))
        return kNoDate;
    return double(days);
}

TDateTime TimeOf(TDateTime t)
{
    qint64 days, ms;
    if (!split(t, days, ms))
        return kNoDate;
    // Never negative, even before the epoch: -1.25 gives 0.25.
    return double(ms) / kMsPerDay;
}

bool IsLeapYear(int year) { return QDate::isLeapYear(year); }

// An impossible month makes the QDate invalid, and the result is 0.
int DaysInMonth(int year, int month) { return QDate(year, month, 1).daysInMonth(); }

TDateTime IncMonth(TDateTime t, int months)
{
    qint64 days, ms;
    if (!split(t, days, ms))
        return kNoDate;
    const QDate from = kEpoch.addDays(days);
    if (!from.isValid())
        return kNoDate;
    int y, m, d;
    from.getDate(&y, &m, &d);
    // months counted from year 0 in 64 bits; the floor division keeps years before 0 right
    const qint64 total = qint64(y) * 12 + (m - 1) + months;
    // One month before year 0 is total = -1, giving year -1 and month 12; plain division would
    // give year 0 and month 0.
    const qint64 year = total >= 0 ? total / 12 : -((-total + 11) / 12);
    if (year < std::numeric_limits<int>::min() || year > std::numeric_limits<int>::max())
        return kNoDate;
    y = int(year);
    m = int(total - year * 12) + 1;
    // QDate has no year 0, so a result landing there is caught by the validity check below.
    const QDate first(y, m, 1);
    if (!first.isValid())
        return kNoDate;
    // The day is cut to the length of the target month: 31 January 2023 plus one month is 28
    // February. Going back one month then gives 28 January, so the step is not reversible.
    d = qMin(d, first.daysInMonth());
    return combine(kEpoch.daysTo(QDate(y, m, d)), ms);
}

TDateTime StartOfTheMonth(TDateTime t)
{
    const QDate d = DateToQt(t);
    if (!d.isValid())
        return kNoDate;
    return DateFromQt(QDate(d.year(), d.month(), 1));
}

TDateTime EndOfTheMonth(TDateTime t)
{
    const QDate d = DateToQt(t);
    if (!d.isValid())
        return kNoDate;
    // The last millisecond of the month, 23:59:59.999, so it serves as an inclusive upper bound.
    return combine(kEpoch.daysTo(QDate(d.year(), d.month(), d.daysInMonth())), kMsPerDay - 1);
}

bool IsValidYM(const QString& ym)
{
    if (ym.size() != 6)
        return false;
    for (QChar c : ym)
        if (c < u'0' || c > u'9')
            return false;
    // Only the month is range-checked; any four digits pass as the year, 0000 included.
    const int m = ym.mid(4, 2).toInt();
    return m >= 1 && m <= 12;
}

QString YMAdd(const QString& ym, int months)
{
    if (!IsValidYM(ym))
        return QString();
    // Counts months from year 0 with January as 0: 202311 plus 3 is 24286 + 3 = 24289, which
    // divides into year 2024 and remainder 1, hence 202402.
    int total = ym.left(4).toInt() * 12 + ym.mid(4, 2).toInt() - 1 + months;
    if (total < 0)
        return QString();
    return QStringLiteral("%1%2").arg(total / 12, 4, 10, QLatin1Char('0')).arg(total % 12 + 1, 2, 10, QLatin1Char('0'));
}

// Counts from the first to the second: 202311 to 202402 is 3, and the reverse is -3. Neither text
// is checked, so pass only ones that IsValidYM accepts.
int YMDiff(const QString& from, const QString& to)
{
    auto idx = [](const QString& ym) { return ym.left(4).toInt() * 12 + ym.mid(4, 2).toInt() - 1; };
    return idx(to) - idx(from);
}

bool TryIsoToDateTime(const QString& text, TDateTime& out)
{
    static const QRegularExpression re(QStringLiteral(
        "^\\s*(\\d{4})-(\\d{1,2})-(\\d{1,2})(?:[ T](\\d{1,2}):(\\d{2})(?::(\\d{2})(?:\\.(\\d{1,3}))?)?)?\\s*$"));
    const auto m = re.match(text);
    if (!m.hasMatch())
        return false;
    TDateTime d = 0;
    if (!TryEncodeDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(), d))
        return false;
    if (m.capturedLength(4) > 0) {
        const int h = m.captured(4).toInt(), mi = m.captured(5).toInt(), s = m.captured(6).toInt();
        int ms = 0;
        // Padding on the right makes the digits a decimal fraction: ".5" becomes 500 ms, not 5.
        if (m.capturedLength(7) > 0)
            ms = m.captured(7).leftJustified(3, u'0').toInt();
        // Checked here because EncodeTime would throw, while this function reports bad text by
        // returning false. Missing seconds read as 0.
        if (h > 23 || mi > 59 || s > 59)
            return false;
        d = d < 0 ? d - EncodeTime(h, mi, s, ms) : d + EncodeTime(h, mi, s, ms);
    }
    out = d;
    return true;
}

QString DateTimeToIso(TDateTime t)
{
    // Milliseconds are cut off, not rounded, and a value that is no date gives an empty text.
    return DateTimeToQt(t).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString DateToIso(TDateTime t)
{
    const QDate d = DateToQt(t);
    if (!d.isValid())
        return QString();
    int year = 0, month = 0, day = 0;
    d.getDate(&year, &month, &day);
    // The digit arithmetic below holds for four-digit years only; others are left to Qt.
    if (year < 0 || year > 9999)
        return d.toString(QStringLiteral("yyyy-MM-dd"));
    // written digit by digit: a date of every row a month stores goes through here
    const char16_t text[10] = {char16_t(u'0' + year / 1000),      char16_t(u'0' + year / 100 % 10),
                               char16_t(u'0' + year / 10 % 10),   char16_t(u'0' + year % 10),
                               u'-',                               char16_t(u'0' + month / 10),
                               char16_t(u'0' + month % 10),        u'-',
                               char16_t(u'0' + day / 10),          char16_t(u'0' + day % 10)};
    // QChar has the layout of char16_t, and QString copies the ten characters, so the local array
    // may go out of scope.
    return QString(reinterpret_cast<const QChar*>(text), 10);
}

QString YMToChnText(const QString& ym)
{
    // Only the length is checked; a text of another length comes back unchanged. 202403 becomes
    // 2024年03月, keeping the month's leading zero.
    if (ym.size() != 6) return ym;
    return ym.left(4) + QStringLiteral("年") + ym.mid(4, 2) + QStringLiteral("月");
}
