// Number formats of workbook cells: the text Excel shows for a number under a format code.
#include "ExcelBook.h"

#include "f_DateUtils.h"
#include "f_MathUtils.h"

#include <QHash>
#include <QRegularExpression>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// What a format code may ask for: digit places before and after the point (a spreadsheet program
// offers 30 decimals), exponent digits, the width of elapsed hours, minutes or seconds. A section
// asking for more shows the number in the General form: the renderers below write into buffers
// sized by these limits.
constexpr int kMaxIntegerPlaces = 48;
// Also the size of fracBuf in renderSimple, and it keeps the "%.*E" text of renderScientific well
// within its 64 bytes.
constexpr int kMaxDecimalPlaces = 30;
constexpr int kMaxExponentPlaces = 8;
// Compared with the length of the text between the brackets: [hh] has width 2.
constexpr int kMaxElapsedWidth = 16;

// Gives up to 15 significant digits without trailing zeros, and turns to an exponent for very
// large or very small values. 12345.5 has 5 integer digits, so it is written with 10 decimals and
// trimmed back to "12345.5".
QString general(double v)
{
    if (!std::isfinite(v))
        return QStringLiteral("#NUM!");
    if (v == 0)
        return QStringLiteral("0");
    const double a = std::fabs(v);
    char buf[64];
    if (a >= 1e15 || a < 1e-9) {
        std::snprintf(buf, sizeof buf, "%.5E", v);
        QString s = QString::fromLatin1(buf);   // 1.23457E+17
        const qsizetype e = s.indexOf(u'E');
        QString mant = s.left(e);
        // The test for a point stops the trimming before it reaches the integer digit: "1.00000"
        // becomes "1", and "1.50000" becomes "1.5".
        while (mant.contains(u'.') && (mant.endsWith(u'0') || mant.endsWith(u'.')))
            mant.chop(1);
        QString exp = s.mid(e + 1);   // +17, -10
        const QChar sign = exp.at(0);
        QString digits = exp.mid(1);
        // Leaves at least two exponent digits, also where the C library prints three: "017"
        // becomes "17".
        while (digits.size() > 2 && digits.startsWith(u'0'))
            digits.remove(0, 1);
        return mant + u'E' + sign + digits;
    }
    // Zero or negative for values below 0.1 or 1, so small values gain decimals: 0.00123 gives -2
    // and 17 decimals, which still covers 15 significant digits.
    const int intDigits = int(std::floor(std::log10(a))) + 1;
    const int decimals = qBound(0, 15 - intDigits, 30);
    // The buffer is large enough: at most 16 integer digits, a sign, a point and 30 decimals.
    const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
    QString s = QString::fromLatin1(buf, res.ptr - buf);
    // Zeros are trimmed only behind a point. A 15-digit integer is written without one and must
    // keep its final zeros.
    if (s.contains(u'.')) {
        while (s.endsWith(u'0'))
            s.chop(1);
        if (s.endsWith(u'.'))
            s.chop(1);
    }
    if (s == u"-0")
        s = QStringLiteral("0");
    return s;
}

// Splits a format code into sections at ';' outside quotes, escapes and brackets.
QStringList sections(const QString& code)
{
    // Quotes, backslashes and brackets stay in the section texts because the later passes parse
    // them again. An unclosed quote takes in the rest of the code, semicolons included.
    QStringList out;
    QString cur;
    bool quote = false;
    bool bracket = false;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code.at(i);
        if (quote) {
            cur += c;
            if (c == u'"')
                quote = false;
            continue;
        }
        if (c == u'\\' && i + 1 < code.size()) {
            cur += c;
            // The escaped character is copied together with its backslash, so an escaped quote,
            // bracket or semicolon has no effect on the splitting.
            cur += code.at(++i);
            continue;
        }
        if (c == u'"')
            quote = true;
        else if (c == u'[')
            bracket = true;
        else if (c == u']')
            bracket = false;
        else if (c == u';' && !bracket) {
            out.append(cur);
            cur.clear();
            continue;
        }
        cur += c;
    }
    // Appended even when empty, so the result holds at least one section; callers take the first
    // one without a check. "0;;" gives "0" and two empty texts.
    out.append(cur);
    return out;
}

// Whether a section formats dates or times: y m d h s (or the year letter e) outside literals.
bool isDateSection(const QString& s)
{
    bool quote = false;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s.at(i);
        if (quote) {
            quote = c != u'"';
            continue;
        }
        if (c == u'"') {
            quote = true;
        } else if (c == u'\\' || c == u'_' || c == u'*') {
            // The character after a backslash, an underscore or an asterisk is not a code letter:
            // "_d" does not ask for a day.
            ++i;
        } else if (c == u'[') {
            const qsizetype close = s.indexOf(u']', i);
            const QString inner = s.mid(i + 1, close < 0 ? -1 : close - i - 1).toLower();
            if (!inner.isEmpty() && (inner.at(0) == u'h' || inner.at(0) == u'm' || inner.at(0) == u's'))
                return true;
            i = close < 0 ? s.size() : close;
        } else {
            const QChar l = c.toLower();
            // Tells the exponent of "0.00E+00" from a lone "e", which is a year.
            const bool exponent = l == u'e' && i + 1 < s.size() && (s.at(i + 1) == u'+' || s.at(i + 1) == u'-');
            if (l == u'y' || l == u'm' || l == u'd' || l == u'h' || l == u's' || (l == u'e' && !exponent))
                return true;
        }
    }
    return false;
}

QString two(int v)
{
    // Shows the last two digits of a non-negative number; a negative one would give characters
    // that are not digits.
    const char b[2] = {char('0' + (v / 10) % 10), char('0' + v % 10)};
    return QString::fromLatin1(b, 2);
}

// A date section taken apart into what each token shows.
enum class DatePart {
    Literal, Year2, Year4, Month1, Month2, MonthAbbr, MonthFull, MonthLetter, Day1, Day2, DayAbbr,
    DayFull, CnWeekShort, CnWeekLong, Hour1, Hour2, Minute1, Minute2, Second1, Second2, Fraction,
    AmPm, AP, CnAmPm, ElapsedHours, ElapsedMinutes, ElapsedSeconds
};

struct DateToken {
    DatePart part;
    QString text;    // Literal
    int width = 0;   // Fraction digits, elapsed widths
};

// The result of compileDate, kept in the cached section so that renderDate only has to walk the
// tokens for each cell.
struct DateFormat {
    QList<DateToken> tokens;
    int fracDigits = 0;
    bool ampm = false;
    bool tooWide = false;   // an elapsed time wider than kMaxElapsedWidth
};

DateFormat compileDate(const QString& s)
{
    DateFormat f;
    // The marker is looked for in the whole section first because it may follow the hour: in "h:mm
    // AM/PM" the first token already needs the 12-hour clock.
    const QString lower = s.toLower();
    f.ampm = lower.contains(QLatin1String("am/pm")) || lower.contains(QLatin1String("a/p")) ||
             s.contains(QStringLiteral("上午/下午"));
    // Neighbouring literal characters are merged into one token, so "yyyy-mm-dd" compiles to five
    // tokens.
    auto literal = [&](const QString& t) {
        if (!f.tokens.isEmpty() && f.tokens.last().part == DatePart::Literal)
            f.tokens.last().text += t;
        else
            f.tokens.append({DatePart::Literal, t, 0});
    };
    auto add = [&](DatePart p, int width = 0) { f.tokens.append({p, QString(), width}); };
    bool lastWasHour = false;
    for (qsizetype i = 0; i < s.size();) {
        const QChar c = s.at(i);
        const QChar l = c.toLower();
        auto run = [&](QChar ch) {
            qsizetype j = i;
            while (j < s.size() && s.at(j).toLower() == ch)
                ++j;
            return int(j - i);
        };
        auto startsHere = [&](const QString& word) { return lower.mid(i, word.size()) == word; };
        if (c == u'"') {
            const qsizetype close = s.indexOf(u'"', i + 1);
            literal(s.mid(i + 1, close < 0 ? -1 : close - i - 1));
            i = close < 0 ? s.size() : close + 1;
        } else if (c == u'\\') {
            if (i + 1 < s.size())
                literal(s.at(i + 1));
            // May step past the end when the backslash is the last character; the loop condition
            // covers that.
            i += 2;
        } else if (c == u'_') {
            // An underscore reserves the width of the next character on screen; in plain text a
            // single space stands for it. The asterisk below, which fills the cell with a
            // character, shows nothing.
            literal(QStringLiteral(" "));
            i += 2;
        } else if (c == u'*') {
            i += 2;
        } else if (c == u'[') {
            const qsizetype close = s.indexOf(u']', i);
            const QString inner = s.mid(i + 1, close < 0 ? -1 : close - i - 1).toLower();
            // The tokens are still collected, but compileSection sees this flag and turns the
            // whole section into the General form.
            if (inner.size() > kMaxElapsedWidth && (inner.at(0) == u'h' || inner.at(0) == u'm' || inner.at(0) == u's'))
                f.tooWide = true;
            if (!inner.isEmpty() && inner.at(0) == u'h')
                add(DatePart::ElapsedHours, int(inner.size()));
            else if (!inner.isEmpty() && inner.at(0) == u'm')
                add(DatePart::ElapsedMinutes, int(inner.size()));
            else if (!inner.isEmpty() && inner.at(0) == u's')
                add(DatePart::ElapsedSeconds, int(inner.size()));
            // Brackets that match none of the elapsed units leave no token: "[$-804]yyyy" shows
            // just the year.
            i = close < 0 ? s.size() : close + 1;
        } else if (startsHere(QStringLiteral("am/pm"))) {
            // These markers are matched before the single letters; otherwise "am/pm" would fall
            // apart into a literal "a" and a month.
            add(DatePart::AmPm);
            i += 5;
        } else if (startsHere(QStringLiteral("a/p"))) {
            add(DatePart::AP);
            i += 3;
        } else if (s.mid(i, 5) == QStringLiteral("上午/下午")) {
            add(DatePart::CnAmPm);
            i += 5;
        } else if (l == u'y' || l == u'e') {
            const int n = run(l);
            // "y" and "yy" give two digits; three or more, or any run of "e", give the full year.
            add(l == u'e' || n > 2 ? DatePart::Year4 : DatePart::Year2);
            i += n;
        } else if (l == u'm') {
            const int n = run(u'm');
            // minutes right after an hour or right before seconds
            qsizetype k = i + n;
            while (k < s.size() && (s.at(k) == u':' || s.at(k) == u' ' || s.at(k) == u'"'))
                ++k;
            // "m" is ambiguous. In "h:mm" the hour before it makes it minutes, in "mm:ss" the
            // seconds after it do, and in "yyyy-mm-dd" neither applies, so it is a month. Three or
            // more letters are a month in any place.
            const bool minutes = n <= 2 && (lastWasHour || (k < s.size() && s.at(k).toLower() == u's'));
            if (minutes)
                add(n == 1 ? DatePart::Minute1 : DatePart::Minute2);
            else
                add(n == 1 ? DatePart::Month1 : n == 2 ? DatePart::Month2 : n == 3 ? DatePart::MonthAbbr
                            : n == 5 ? DatePart::MonthLetter : DatePart::MonthFull);
            // An hour claims only the first run of "m" after it: in "h:mm m/d" the second run is
            // the month.
            lastWasHour = false;
            i += n;
        } else if (l == u'd') {
            const int n = run(u'd');
            add(n == 1 ? DatePart::Day1 : n == 2 ? DatePart::Day2 : n == 3 ? DatePart::DayAbbr : DatePart::DayFull);
            i += n;
        } else if (l == u'a') {
            // Three letters give the short Chinese weekday and four or more the long one; one or
            // two are ordinary text.
            const int n = run(u'a');
            if (n >= 3)
                add(n >= 4 ? DatePart::CnWeekLong : DatePart::CnWeekShort);
            else
                literal(s.mid(i, n));
            i += n;
        } else if (l == u'h') {
            const int n = run(u'h');
            add(n == 1 ? DatePart::Hour1 : DatePart::Hour2);
            // Stays set across literals, so the minutes are still recognised in h"时"mm.
            lastWasHour = true;
            i += n;
        } else if (l == u's') {
            const int n = run(u's');
            add(n == 1 ? DatePart::Second1 : DatePart::Second2);
            i += n;
            // Only a point followed by a zero belongs to the seconds; any other point is left for
            // the literal branch.
            if (i < s.size() && s.at(i) == u'.' && i + 1 < s.size() && s.at(i + 1) == u'0') {
                int digits = 0;
                qsizetype q = i + 1;
                while (q < s.size() && s.at(q) == u'0') {
                    ++digits;
                    ++q;
                }
                // QTime holds milliseconds, so at most three digits can be shown. Further zeros
                // are consumed here but add nothing.
                f.fracDigits = qMin(digits, 3);
                add(DatePart::Fraction, f.fracDigits);
                i = q;
            }
        } else if (l == u'g' || l == u'b') {   // era letters
            ++i;
        } else {
            literal(QString(c));
            ++i;
        }
    }
    return f;
}

// Day 10000-01-01, counted from 1899-12-30.
constexpr double kFirstDayAfter9999 = 2958466;

QString renderDate(double serial, const DateFormat& f, bool date1904)
{
    // Serials become days since 1899-12-30. The 1904 system starts 1462 days later. The 1900
    // system counts a 29 February 1900 that did not exist, so serials below 60 move up by one: 1
    // becomes 2, which is 1900-01-01, while 61 is 1900-03-01 unchanged.
    double t = date1904 ? serial + 1462 : (serial < 60 ? serial + 1 : serial);
    // shown to the second (or to the sub-second digits of the format), so rounded to that first
    const double unit = f.fracDigits == 0 ? 86400.0 : 86400.0 * std::pow(10.0, f.fracDigits);
    // The fraction token below cuts digits off instead of rounding. Without this step 12.96
    // seconds under "ss.0" would show 12.9; rounded first, they show 13.0.
    t = std::round(t * unit) / unit;
    // Excel shows no date before its first day or after 9999-12-31 (the rounding to the second
    // may carry the last second of that day over into the next one)
    if (!(t >= 0 && t < kFirstDayAfter9999))
        return QStringLiteral("########");
    // plain date and time: no time-zone look-up per cell
    const QDate d = DateToQt(t);
    const QTime tm = TimeToQt(t);
    // Both parts must be valid before the month and weekday numbers are used as array indexes
    // below.
    if (!d.isValid() || !tm.isValid() || d.year() > 9999)
        return QStringLiteral("########");
    static const char* kMonths[] = {"January", "February", "March", "April", "May", "June", "July",
                                    "August", "September", "October", "November", "December"};
    // Starts with Monday because QDate::dayOfWeek() runs from 1 for Monday to 7 for Sunday; the
    // Chinese characters below follow the same order.
    static const char* kDays[] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
    static const QString kCnDays = QStringLiteral("一二三四五六日");
    // Taken from the original serial, not from `t`: the day shifts above would add whole days to a
    // duration. 1.5 is 129600 seconds, so [h] shows 36.
    const qint64 totalSec = qint64(std::llround(serial * 86400.0));
    int h12 = tm.hour() % 12;
    // On the 12-hour clock both midnight and noon read 12.
    if (h12 == 0)
        h12 = 12;
    const int hour = f.ampm ? h12 : tm.hour();

    QString out;
    out.reserve(24);
    for (const DateToken& k : f.tokens) {
        switch (k.part) {
        case DatePart::Literal: out += k.text; break;
        case DatePart::Year2: out += two(d.year() % 100); break;
        case DatePart::Year4: out += QString::number(d.year()); break;
        case DatePart::Month1: out += QString::number(d.month()); break;
        case DatePart::Month2: out += two(d.month()); break;
        case DatePart::MonthAbbr: out += QLatin1String(kMonths[d.month() - 1], 3); break;
        case DatePart::MonthFull: out += QLatin1String(kMonths[d.month() - 1]); break;
        case DatePart::MonthLetter: out += QLatin1Char(kMonths[d.month() - 1][0]); break;
        case DatePart::Day1: out += QString::number(d.day()); break;
        case DatePart::Day2: out += two(d.day()); break;
        case DatePart::DayAbbr: out += QLatin1String(kDays[d.dayOfWeek() - 1], 3); break;
        case DatePart::DayFull: out += QLatin1String(kDays[d.dayOfWeek() - 1]); break;
        case DatePart::CnWeekShort: out += QStringLiteral("周") + kCnDays.at(d.dayOfWeek() - 1); break;
        case DatePart::CnWeekLong: out += QStringLiteral("星期") + kCnDays.at(d.dayOfWeek() - 1); break;
        case DatePart::Hour1: out += QString::number(hour); break;
        case DatePart::Hour2: out += two(hour); break;
        case DatePart::Minute1: out += QString::number(tm.minute()); break;
        case DatePart::Minute2: out += two(tm.minute()); break;
        case DatePart::Second1: out += QString::number(tm.second()); break;
        case DatePart::Second2: out += two(tm.second()); break;
        case DatePart::Fraction:
            // Padded to three digits before the cut, so that 70 ms under two places reads ".07"
            // and not ".70".
            out += u'.' + QStringLiteral("%1").arg(tm.msec(), 3, 10, QLatin1Char('0')).left(k.width);
            break;
        case DatePart::AmPm: out += tm.hour() < 12 ? QStringLiteral("AM") : QStringLiteral("PM"); break;
        case DatePart::AP: out += tm.hour() < 12 ? QStringLiteral("A") : QStringLiteral("P"); break;
        case DatePart::CnAmPm: out += tm.hour() < 12 ? QStringLiteral("上午") : QStringLiteral("下午"); break;
        // The elapsed tokens show the whole total in their unit and are padded, not cut, to the
        // width: [hh] shows 36 hours as "36" and 5 hours as "05".
        case DatePart::ElapsedHours: out += QString::number(totalSec / 3600).rightJustified(k.width, u'0'); break;
        case DatePart::ElapsedMinutes: out += QString::number(totalSec / 60).rightJustified(k.width, u'0'); break;
        case DatePart::ElapsedSeconds: out += QString::number(totalSec).rightJustified(k.width, u'0'); break;
        }
    }
    return out;
}

// Rewrites an Excel number section into the digit-pattern language of FormatFloat and says
// how the value must be scaled first.
QString toFloatPattern(const QString& s, double& scale, bool& scientific, bool& textOnly)
{
    // Each literal is handed on inside quotes, so FormatFloat does not take its characters for
    // pattern signs. The flags tell renderNumber which route to take.
    QString out;
    scale = 1;
    scientific = false;
    textOnly = false;
    bool anyDigit = false;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s.at(i);
        if (c == u'"') {
            const qsizetype close = s.indexOf(u'"', i + 1);
            // An unclosed quote is closed here so that the pattern stays balanced.
            out += s.mid(i, close < 0 ? -1 : close - i + 1);
            if (close < 0)
                out += u'"';
            i = close < 0 ? s.size() : close;
        } else if (c == u'\\' && i + 1 < s.size()) {
            const QChar x = s.at(++i);
            // A double quote cannot stand inside double quotes, so an escaped one is wrapped in
            // apostrophes instead.
            out += x == u'"' ? QStringLiteral("'\"'") : u'"' + QString(x) + u'"';
        } else if (c == u'_') {
            out += QStringLiteral("\" \"");
            ++i;
        } else if (c == u'*') {
            ++i;
        } else if (c == u'[') {
            const qsizetype close = s.indexOf(u']', i);
            const QString inner = s.mid(i + 1, close < 0 ? -1 : close - i - 1);
            // A currency bracket keeps the symbol between "$" and the dash: [$¥-804] gives "¥".
            // Colours, conditions and other brackets are dropped.
            if (inner.startsWith(u'$')) {
                const qsizetype dash = inner.indexOf(u'-');
                const QString sym = inner.mid(1, dash < 0 ? -1 : dash - 1);
                if (!sym.isEmpty())
                    out += u'"' + sym + u'"';
            }
            i = close < 0 ? s.size() : close;
        } else if (c == u'%') {
            // The value is scaled where the number is rendered: 0.25 under "0%" becomes 25 with a
            // quoted "%" behind it.
            scale *= 100;
            out += QStringLiteral("\"%\"");
        } else if (c == u'?') {
            // "?" is treated like "#", so an unused place is left out and not filled with a space.
            out += u'#';
            anyDigit = true;
        } else if (c == u'0' || c == u'#') {
            out += c;
            anyDigit = true;
        } else if (c == u',') {
            // commas behind the last digit place scale by a thousand each
            qsizetype k = i + 1;
            while (k < s.size() && s.at(k) == u',')
                ++k;
            const bool digitFollows = k < s.size() && (s.at(k) == u'0' || s.at(k) == u'#' || s.at(k) == u'?');
            // A comma between digit places asks for grouping and is copied. Under "0,," both
            // commas trail, so the scale becomes one millionth and no comma is written.
            if (anyDigit && !digitFollows) {
                for (qsizetype n = i; n < k; ++n)
                    scale /= 1000;
                i = k - 1;
            } else {
                out += c;
            }
        } else if ((c == u'E' || c == u'e') && i + 1 < s.size() && (s.at(i + 1) == u'+' || s.at(i + 1) == u'-')) {
            // The letter and its sign are copied unquoted because renderScientific searches the
            // pattern for them.
            scientific = true;
            out += c;
            out += s.at(++i);
        } else if (c == u'.') {
            out += c;
        } else if (c == u'@') {
            textOnly = true;
        } else if (c == u'/') {
            textOnly = true;   // fractions: shown in the general form
        } else {
            out += u'"' + QString(c) + u'"';
        }
    }
    if (!anyDigit && !textOnly)
        textOnly = out.isEmpty();
    return out;
}

QString renderScientific(double v, const QString& pattern)
{
    // Found only because toFloatPattern set the scientific flag for this pattern; the function
    // relies on that.
    const qsizetype e = pattern.indexOf(QRegularExpression(QStringLiteral("[Ee][+-]")));
    const QString mant = pattern.left(e);
    const qsizetype dot = mant.indexOf(u'.');
    int decimals = 0;
    if (dot >= 0)
        for (qsizetype i = dot + 1; i < mant.size(); ++i)
            if (mant.at(i) == u'0' || mant.at(i) == u'#')
                ++decimals;
    int expDigits = 0;
    for (qsizetype i = e + 2; i < pattern.size(); ++i)
        if (pattern.at(i) == u'0')
            ++expDigits;
    char buf[64];
    // 12345 under "0.00E+00" prints as "1.23E+04"; the exponent is then read back as 4 and padded
    // to the two places the format asks for.
    std::snprintf(buf, sizeof buf, "%.*E", decimals, v);
    QString s = QString::fromLatin1(buf);
    const qsizetype ep = s.indexOf(u'E');
    const QString m = s.left(ep);
    const int x = s.mid(ep + 1).toInt();
    // "E+" shows the sign of a positive exponent, while "E-" shows only a negative one.
    const bool plusSign = pattern.at(e + 1) == u'+';
    QString sign = x < 0 ? QStringLiteral("-") : (plusSign ? QStringLiteral("+") : QString());
    return m + u'E' + sign + QString::number(std::abs(x)).rightJustified(qMax(1, expDigits), u'0');
}

// A format section taken apart once.
struct Section {
    // compileSection fills in only the fields for the route it picks: general, date, simple
    // digits, or a FormatFloat pattern. The flags must therefore be tested before the other fields
    // are used.
    QString text;
    bool general = false;
    bool date = false;
    DateFormat dateFormat;
    // plain digit patterns ("0.00", "#,##0.00") are rendered without FormatFloat
    bool simple = false;
    // The least integer digits, the decimals that stay even when zero, and the decimals the value
    // is rounded to. "0.0#" gives 1, 1 and 2.
    int intZeros = 0, fracMin = 0, fracMax = 0;
    bool grouping = false;
    QString pattern;   // digit pattern for FormatFloat
    // Compared with a rendered value, so that a negative number that rounds to nothing loses its
    // minus sign.
    QString zeroText;  // what zero looks like under the pattern
    double scale = 1;
    bool scientific = false;
    bool textOnly = false;
};

struct Compiled {
    QList<Section> sections;
};

// The digit places a number section asks for ('0', '#' and '?' outside texts and brackets):
// before the point, after it, in the exponent.
void digitPlaces(const QString& s, int& integer, int& decimals, int& exponent)
{
    integer = decimals = exponent = 0;
    // Points to the counter in use: it moves on at the first point and again at E+ or E-.
    // "#,##0.00E+00" counts 4, 2 and 2.
    int* count = &integer;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s.at(i);
        if (c == u'"') {
            const qsizetype close = s.indexOf(u'"', i + 1);
            i = close < 0 ? s.size() : close;
        } else if (c == u'\\' || c == u'_' || c == u'*') {
            ++i;
        } else if (c == u'[') {
            const qsizetype close = s.indexOf(u']', i);
            i = close < 0 ? s.size() : close;
        } else if (c == u'.' && count == &integer) {
            count = &decimals;
        } else if ((c == u'E' || c == u'e') && i + 1 < s.size() && (s.at(i + 1) == u'+' || s.at(i + 1) == u'-')) {
            count = &exponent;
            ++i;
        } else if (c == u'0' || c == u'#' || c == u'?') {
            ++*count;
        }
    }
}

Section compileSection(const QString& text)
{
    Section sec;
    sec.text = text;
    sec.general = text.compare(QLatin1String("General"), Qt::CaseInsensitive) == 0;
    if (sec.general)
        return sec;
    sec.date = isDateSection(text);
    if (sec.date) {
        sec.dateFormat = compileDate(text);
        // A date section that is too wide gives up its date flag here, so later code sees it as
        // General only.
        sec.general = sec.dateFormat.tooWide;
        sec.date = !sec.general;
        return sec;
    }
    int integer = 0, decimals = 0, exponent = 0;
    digitPlaces(text, integer, decimals, exponent);
    // This check has to precede the simple route, whose fixed buffers rely on the limits.
    if (integer > kMaxIntegerPlaces || decimals > kMaxDecimalPlaces || exponent > kMaxExponentPlaces) {
        sec.general = true;
        return sec;
    }
    static const QRegularExpression plain(QStringLiteral("^[#0,]*0(\\.[0#]+)?$"));
    // Takes digit patterns such as "0.00" and "#,##0.00", whose integer part ends in "0".
    // Literals, "%" or an exponent send the section to the FormatFloat route.
    if (plain.match(text).hasMatch() && !text.contains(QLatin1String(",.")) && !text.endsWith(u',')) {
        sec.simple = true;
        const qsizetype dot = text.indexOf(u'.');
        const QString intPart = dot < 0 ? text : text.left(dot);
        sec.grouping = intPart.contains(u',');
        const qsizetype firstZero = intPart.indexOf(u'0');
        for (qsizetype i = firstZero; i >= 0 && i < intPart.size(); ++i)
            if (intPart.at(i) == u'0')
                ++sec.intZeros;
        if (dot >= 0)
            for (qsizetype i = dot + 1; i < text.size(); ++i) {
                ++sec.fracMax;
                // Remembers the place of the last "0", so a "#" in front of it is shown as well:
                // "0.#0" keeps two decimals.
                if (text.at(i) == u'0')
                    sec.fracMin = sec.fracMax;
            }
        return sec;
    }
    sec.pattern = toFloatPattern(text, sec.scale, sec.scientific, sec.textOnly);
    if (!sec.textOnly && !sec.scientific)
        sec.zeroText = FormatFloat(sec.pattern, 0);
    return sec;
}

// Format codes seen by this thread, taken apart once each (a workbook has a handful).
const Compiled& compiled(const QString& code)
{
    // Each thread has its own cache, so no lock is needed. The returned reference points into it
    // and holds only until this thread's next call, which may insert or clear.
    thread_local QHash<QString, Compiled> cache;
    auto it = cache.find(code);
    if (it != cache.end())
        return it.value();
    // Limits the memory used when codes keep changing; dropped codes are simply compiled again.
    if (cache.size() > 512)
        cache.clear();
    Compiled c;
    for (const QString& s : sections(code))
        c.sections.append(compileSection(s));
    return cache.insert(code, c).value();
}

// Half away from zero on the 15 significant digits of a non-negative value, written with the
// section's digit places; `isZero` tells whether every written digit is 0.
QString renderSimple(double a, const Section& sec, bool& isZero)
{
    char digits[40];   // significant digits, then padding
    int n = 0, intDigits = 1;
    if (a != 0 && std::isfinite(a)) {
        char sci[40] = {};
        // One digit before the point and 14 after it make 15 significant digits, so 12.345 rounds
        // as the decimal text reads, not as its binary value. The last byte of the buffer stays
        // zero and ends the text for atoi.
        std::to_chars(sci, sci + sizeof sci - 1, a, std::chars_format::scientific, 14);
        digits[n++] = sci[0];
        for (int i = 2; i < 16; ++i)
            digits[n++] = sci[i];
        // The exponent starts behind the "e" at index 16. 12.345 has exponent 1, hence two integer
        // digits; 0.005 has exponent -3, hence -2.
        intDigits = std::atoi(sci + 17) + 1;
    } else {
        digits[n++] = '0';
    }
    int keep = intDigits + sec.fracMax;
    // The value lies too far below the last place to round up: 0.0001 under two decimals gives -1,
    // so it is written as zero.
    if (keep < 0) {
        n = 1;
        digits[0] = '0';
        intDigits = 1;
        keep = 1 + sec.fracMax;
    } else if (keep < n) {
        // 12.345 under "0.00" keeps 4 digits; the fifth is 5, so 1234 becomes 1235. For 0.005 no
        // digit is kept, yet the 5 still carries and gives 0.01.
        const bool up = digits[keep] >= '5';
        n = keep;
        if (up) {
            int i = n - 1;
            while (i >= 0 && digits[i] == '9')
                digits[i--] = '0';
            if (i >= 0) {
                ++digits[i];
            } else {
                // Every kept digit was a 9, or none was kept, so the carry becomes a new leading
                // digit: 9.99 to one decimal turns 99 into 100 with two integer digits, shown as
                // 10.0.
                std::memmove(digits + 1, digits, size_t(n));
                digits[0] = '1';
                ++n;
                ++intDigits;
            }
        }
    }
    // integer and fraction digits as written (a value below 1e20 has at most 21 integer digits;
    // the section's places were limited when it was compiled)
    char intBuf[32], fracBuf[kMaxDecimalPlaces];
    int ni = 0, nf = 0;
    // Places outside the stored digits read as 0. That supplies the zeros between the point and
    // the first digit of a small value, and the padding behind the last one.
    auto digitAt = [&](int pos) { return pos >= 0 && pos < n ? digits[pos] : '0'; };
    for (int pos = 0; pos < intDigits && ni < int(sizeof intBuf); ++pos)
        intBuf[ni++] = digitAt(pos);
    for (int k = 0; k < sec.fracMax && nf < int(sizeof fracBuf); ++k)
        fracBuf[nf++] = digitAt(intDigits + k);
    int lead = 0;
    while (lead < ni && intBuf[lead] == '0')
        ++lead;
    // Judged on the rounded digits, not on the value: 0.001 under "0.00" counts as zero, and the
    // caller then drops the minus sign.
    isZero = lead == ni;
    for (int k = 0; k < nf; ++k)
        if (fracBuf[k] != '0')
            isZero = false;
    // Removes optional zeros only: 1.5 under "0.0##" stays "1.5", while "0.00" keeps both places.
    while (nf > sec.fracMin && fracBuf[nf - 1] == '0')
        --nf;
    const int sig = ni - lead;
    // 7 under "000" is widened to three digits. The upper limit is the one `out` is sized by, with
    // room for commas, the point and the decimals.
    const int width = qMin(qMax(sig, sec.intZeros), kMaxIntegerPlaces);
    char out[kMaxIntegerPlaces + kMaxIntegerPlaces / 3 + 1 + kMaxDecimalPlaces];
    int no = 0;
    for (int k = 0; k < width; ++k) {
        // A comma goes in wherever a multiple of three digits is still to come: for 1234567 that
        // is before the second and the fifth digit.
        if (sec.grouping && k > 0 && (width - k) % 3 == 0)
            out[no++] = ',';
        // Digits are aligned to the right. Indexes before the first significant digit, negative
        // ones included, fall below `lead` and give the zeros of the padding.
        const int src = ni - width + k;
        out[no++] = src >= lead ? intBuf[src] : '0';
    }
    if (nf > 0) {
        out[no++] = '.';
        std::memcpy(out + no, fracBuf, size_t(nf));
        no += nf;
    }
    return QString::fromLatin1(out, no);
}

// Expects the absolute value, with the sign passed separately, so that a result that shows only
// zeros can go without it.
QString renderNumber(double v, const Section& sec, bool withSign)
{
    const QString sign = withSign ? QStringLiteral("-") : QString();
    // The limit keeps the integer digits within the 32 characters of intBuf.
    if (sec.simple && v < 1e20) {
        bool zero = false;
        const QString text = renderSimple(v, sec, zero);
        return zero ? text : sign + text;
    }
    if (sec.textOnly)
        return sign + general(v);
    if (sec.scientific)
        return sign + renderScientific(v, sec.pattern);
    const QString text = FormatFloat(sec.pattern, v * sec.scale);
    // -0.00001 under "0.00%" rounds to the same text as zero, so it is shown without a minus sign.
    return (text == sec.zeroText ? QString() : sign) + text;
}

}  // namespace

QString BuiltinExcelFormat(int id)
{
    static const QHash<int, QString> kFormats = {
        {0, QStringLiteral("General")},
        {1, QStringLiteral("0")},
        {2, QStringLiteral("0.00")},
        {3, QStringLiteral("#,##0")},
        {4, QStringLiteral("#,##0.00")},
        {5, QStringLiteral("\"¥\"#,##0;\"¥\"\\-#,##0")},
        {6, QStringLiteral("\"¥\"#,##0;[Red]\"¥\"\\-#,##0")},
        {7, QStringLiteral("\"¥\"#,##0.00;\"¥\"\\-#,##0.00")},
        {8, QStringLiteral("\"¥\"#,##0.00;[Red]\"¥\"\\-#,##0.00")},
        {9, QStringLiteral("0%")},
        {10, QStringLiteral("0.00%")},
        {11, QStringLiteral("0.00E+00")},
        {12, QStringLiteral("# ?/?")},
        {13, QStringLiteral("# ?\?/?\?")},
        {14, QStringLiteral("yyyy/m/d")},
        {15, QStringLiteral("d-mmm-yy")},
        {16, QStringLiteral("d-mmm")},
        {17, QStringLiteral("mmm-yy")},
        {18, QStringLiteral("h:mm AM/PM")},
        {19, QStringLiteral("h:mm:ss AM/PM")},
        {20, QStringLiteral("h:mm")},
        {21, QStringLiteral("h:mm:ss")},
        {22, QStringLiteral("yyyy/m/d h:mm")},
        {27, QStringLiteral("yyyy\"年\"m\"月\"")},
        {28, QStringLiteral("m\"月\"d\"日\"")},
        {29, QStringLiteral("m\"月\"d\"日\"")},
        {30, QStringLiteral("m-d-yy")},
        {31, QStringLiteral("yyyy\"年\"m\"月\"d\"日\"")},
        {32, QStringLiteral("h\"时\"mm\"分\"")},
        {33, QStringLiteral("h\"时\"mm\"分\"ss\"秒\"")},
        {34, QStringLiteral("上午/下午h\"时\"mm\"分\"")},
        {35, QStringLiteral("上午/下午h\"时\"mm\"分\"ss\"秒\"")},
        {36, QStringLiteral("yyyy\"年\"m\"月\"")},
        {37, QStringLiteral("#,##0 ;(#,##0)")},
        {38, QStringLiteral("#,##0 ;[Red](#,##0)")},
        {39, QStringLiteral("#,##0.00 ;(#,##0.00)")},
        {40, QStringLiteral("#,##0.00 ;[Red](#,##0.00)")},
        {45, QStringLiteral("mm:ss")},
        {46, QStringLiteral("[h]:mm:ss")},
        {47, QStringLiteral("mm:ss.0")},
        {48, QStringLiteral("##0.0E+0")},
        {49, QStringLiteral("@")},
        {50, QStringLiteral("yyyy\"年\"m\"月\"")},
        {51, QStringLiteral("m\"月\"d\"日\"")},
        {52, QStringLiteral("yyyy\"年\"m\"月\"")},
        {53, QStringLiteral("m\"月\"d\"日\"")},
        {54, QStringLiteral("m\"月\"d\"日\"")},
        {55, QStringLiteral("上午/下午h\"时\"mm\"分\"")},
        {56, QStringLiteral("上午/下午h\"时\"mm\"分\"ss\"秒\"")},
        {57, QStringLiteral("yyyy\"年\"m\"月\"")},
        {58, QStringLiteral("m\"月\"d\"日\"")},
    };
    // An id without an entry gives an empty text, which FormatExcelNumber shows in the General
    // form and ExcelDateText takes as no date.
    return kFormats.value(id);
}

QString FormatExcelNumber(double value, const QString& formatCode, bool date1904)
{
    if (formatCode.isEmpty() || formatCode.compare(QLatin1String("General"), Qt::CaseInsensitive) == 0)
        return general(value);
    if (!std::isfinite(value))
        return QStringLiteral("#NUM!");
    const QList<Section>& secs = compiled(formatCode).sections;
    const Section* section = &secs.at(0);
    bool withSign = value < 0;
    // conditions in brackets ([>100]) are not evaluated: sections go by sign and zero
    if (value < 0 && secs.size() >= 2 && !secs.at(1).text.isEmpty()) {
        // A section for negative values brings its own marks, so no minus is added: -5 under
        // "0;(0)" shows "(5)", and under "0" alone it shows "-5".
        section = &secs.at(1);
        withSign = false;
    } else if (value == 0 && secs.size() >= 3) {
        section = &secs.at(2);
    }
    if (section->general)
        return (withSign ? QStringLiteral("-") : QString()) + general(std::fabs(value));
    // Tests the original signed value, since a negative serial has no date even when the code has
    // a section of its own for it.
    if (section->date)
        return value < 0 ? QStringLiteral("########") : renderDate(value, section->dateFormat, date1904);
    return renderNumber(std::fabs(value), *section, withSign);
}

QString ExcelDateText(double value, const QString& formatCode, bool date1904)
{
    if (formatCode.isEmpty() || !std::isfinite(value) || value < 0)
        return QString();
    const QList<Section>& secs = compiled(formatCode).sections;
    // Zero uses the third section when there is one, as in FormatExcelNumber, so both judge a cell
    // by the same section.
    const Section& section = value == 0 && secs.size() >= 3 ? secs.at(2) : secs.at(0);
    if (!section.date)
        return QString();
    bool day = false, time = false;
    for (const DateToken& k : section.dateFormat.tokens) {
        switch (k.part) {
        case DatePart::Literal:
            break;
        case DatePart::ElapsedHours:
        case DatePart::ElapsedMinutes:
        case DatePart::ElapsedSeconds:
            // One elapsed token decides for the whole section, whatever date parts were seen
            // before it.
            return QString();   // a duration, shown as it is
        case DatePart::Hour1: case DatePart::Hour2: case DatePart::Minute1: case DatePart::Minute2:
        case DatePart::Second1: case DatePart::Second2: case DatePart::Fraction: case DatePart::AmPm:
        case DatePart::AP: case DatePart::CnAmPm:
            time = true;
            break;
        // Year, month, day and weekday parts land here. A new time-of-day part would need its own
        // case above, or it would count as a date.
        default:
            day = true;
            break;
        }
    }
    // This call uses the same cache and may clear it, so `section` must not be read after it.
    if (day && time)
        return FormatExcelNumber(value, QStringLiteral("yyyy-mm-dd hh:mm:ss"), date1904);
    // The time is cut off before formatting, because renderDate rounds to the second: 39452.999999
    // would otherwise move from 2008-01-05 to the next day.
    if (day)
        return FormatExcelNumber(std::floor(value), QStringLiteral("yyyy-mm-dd"), date1904);
    // Only the part within the day is passed on, so 1.5 gives "12:00:00" whatever its day.
    if (time)
        return FormatExcelNumber(value - std::floor(value), QStringLiteral("hh:mm:ss"), date1904);
    return QString();
}
