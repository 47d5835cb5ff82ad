// Text, number and date helpers of the system unit.
#include "f_SysUnit.h"

#include <cmath>
#include <cstdio>
#include <limits>

// ---------------------------------------------------------------------------------------------
// Separated texts and filling

QString GetCol(const QString& text, int index, QChar separator)
{
    // Field numbers outside the text give an empty result, just as an empty field does, so a
    // caller cannot tell the two apart from the result alone.
    if (index < 0)
        return QString();
    qsizetype from = 0;
    for (int i = 0; i < index; ++i) {
        const qsizetype p = text.indexOf(separator, from);
        if (p < 0)
            return QString();
        from = p + 1;
    }
    // For "a,b,c" and index 1 the loop leaves from at 2 and the next separator is at 3, so one
    // character, "b", is taken. The last field has no separator after it, and -1 makes mid() run
    // to the end.
    const qsizetype end = text.indexOf(separator, from);
    return text.mid(from, end < 0 ? -1 : end - from);
}

// One less than the number of fields GetCol can reach: "a,b" counts 1 but has fields 0 and 1.
int GetColCount(const QString& text, QChar separator) { return int(text.count(separator)); }

// Rebuilds the text field by field and ends each field with a separator, the last one included:
// "a,b" with X at index 1 becomes "a,X,". A separator already at the end is not doubled.
QString SetCol(const QString& text, const QString& value, int index, QChar separator)
{
    QString result;
    qsizetype from = 0;
    int n = 0;
    // Runs until the target field is written and the text is used up. Past the end the fields are
    // empty, so "a,b" with X at index 3 gives "a,b,,X,". A negative index replaces nothing.
    while (n <= index || from < text.size()) {
        qsizetype p = text.indexOf(separator, from);
        const qsizetype end = p < 0 ? text.size() : p;
        const QStringView field = QStringView(text).mid(from, end - from);
        from = p < 0 ? text.size() : p + 1;
        if (n == index)
            result += value;
        else
            result += field;
        result += separator;
        ++n;
    }
    return result;
}

QString FillStr(const QString& text, const QString& fill, int length, TStrAlign align)
{
    return GbkPad(text, length, fill, align == saLeft);
}

QString FillStrW(const QString& text, const QString& fill, int length, TStrAlign align)
{
    // An empty fill would never lengthen s, and the loop below would not end.
    const QString f = fill.isEmpty() ? QStringLiteral(" ") : fill;
    // QString::left() returns the whole text for a negative count, hence the floor of 0.
    QString s = text.left(qMax(0, length));
    // The fill is added whole, so the result can be longer than length: "7" filled on the left
    // with "ab" to 4 grows to "ab7", then "abab7".
    while (s.size() < length) {
        if (align == saLeft)
            s.prepend(f);
        else
            s.append(f);
    }
    return s;
}

QString ReplaceStr(const QString& text, const QString& oldText, const QString& newText)
{
    // QString::replace() finds an empty search text around every character and would insert
    // newText there.
    if (oldText.isEmpty())
        return text;
    QString s = text;
    return s.replace(oldText, newText, Qt::CaseInsensitive);
}

QString CommaTrim(const QString& text)
{
    QString s = text;
    return s.remove(u',');
}

QChar IdCheckChar(const QString& first17)
{
    static const int weights[17] = {7, 9, 10, 5, 8, 4, 2, 1, 6, 3, 7, 9, 10, 5, 8, 4, 2};
    if (first17.size() != 17) return QChar();
    int sum = 0;
    for (int i = 0; i < 17; ++i) {
        const QChar c = first17[i];
        // Compared with ASCII bounds because QChar::isDigit() also accepts digits of other
        // scripts, which would spoil the subtraction below.
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return QChar();
        sum += (c.unicode() - '0') * weights[i];
    }
    // The remainder is 0 to 10 and picks one of the eleven characters. Sixteen zeros followed by 1
    // sum to 2, which gives 'X'.
    return QLatin1String("10X98765432")[sum % 11];
}

// ---------------------------------------------------------------------------------------------
// Numbers

QString StrAsComma(const QString& digits)
{
    QString out;
    int inGroup = 0;
    for (qsizetype i = digits.size() - 1; i >= 0; --i) {
        out.prepend(digits.at(i));
        // The i > 0 test keeps "123456" from becoming ",123,456". A sign would be counted as a
        // digit ("-123" gives "-,123"), so the callers here pass absolute values and add the minus
        // afterwards.
        if (++inGroup == 3 && i > 0) {
            out.prepend(u',');
            inGroup = 0;
        }
    }
    return out;
}

QString FloatAsComma(double value, bool threeDecimals)
{
    const QString s = FormatFloat(threeDecimals ? QStringLiteral("0.000") : QStringLiteral("0.00"), std::fabs(value));
    const qsizetype dot = s.indexOf(u'.');
    QString out = StrAsComma(s.left(dot)) + s.mid(dot);
    if (value < 0)
        out.prepend(u'-');
    return out;
}

QString SFloatAsComma(const QString& text, bool threeDecimals)
{
    return FloatAsComma(StrToFloatDef(text, 0), threeDecimals);
}

QString IntAsComma(double value)
{
    char buf[64];
    // "%.0f" rounds, so the fraction is cut off first: 1999.9 gives "1,999", not "2,000".
    std::snprintf(buf, sizeof buf, "%.0f", std::trunc(std::fabs(value)));
    QString out = StrAsComma(QString::fromLatin1(buf));
    if (value < 0)
        out.prepend(u'-');
    return out;
}

QString FloatToCCurrency(long double amount)
{
    static const QString kDigits = QStringLiteral("零壹贰叁肆伍陆柒捌玖");
    static const QString kUnits = QStringLiteral("分角元拾佰仟万拾佰仟亿拾佰仟");
    const long double v = amount < 0 ? -amount : amount;
    // kUnits names 14 positions, and 1e11 yuan is exactly 14 digits in fen. A larger amount would
    // index past its end, so it is written in figures instead.
    if (v > 1e11L)
        return FloatAsComma(double(v), false);
    if (v < 0.01L)
        return QStringLiteral("零");
    QString out = amount < 0 ? QStringLiteral("负") : QString();
    // whole fen, the amount rounded on its decimal value as its figures show it (1.005 is 1.01)
    const double cents = RoundDecimal(double(v), 2, TieRule::HalfAwayFromZero);
    char buf[64];
    // cents holds yuan rounded to two decimals. Multiplying by 100 can leave a tiny binary error,
    // which "%.0f" rounds away, so 1.01 becomes "101".
    std::snprintf(buf, sizeof buf, "%.0f", cents * 100);
    const QString digits = QString::fromLatin1(buf);
    const qsizetype n = digits.size();
    auto digitAt = [&](int pos) {   // position counted from the right, 1-based; 0 when absent
        return pos >= 1 && pos <= n ? digits.at(n - pos).unicode() - '0' : 0;
    };
    // Goes from the highest digit down. 1010.50 is "101050": 壹仟, 零, 壹拾, 元 with 零, 伍角, then 整,
    // giving 壹仟零壹拾元零伍角整.
    for (qsizetype i = 0; i < n; ++i) {
        const int pos = int(n - i);
        const int d = digits.at(i).unicode() - '0';
        if (d != 0) {
            out += kDigits.at(d);
            out += kUnits.at(pos - 1);
            continue;
        }
        // 元 and 亿 close their group of digits even when their own digit is 0. 万 is written only if
        // its group has a non-zero digit, so 100000000 reads 壹亿元整 without a stray 万.
        if (pos == 3 || pos == 11)
            out += kUnits.at(pos - 1);
        else if (pos == 7 && (digitAt(8) || digitAt(9) || digitAt(10)))
            out += kUnits.at(pos - 1);
        // Only the last zero of a run writes 零, so 1001 reads 壹仟零壹元整 with a single 零.
        if (pos > 1 && digitAt(pos - 1) != 0)
            out += u'零';
    }
    if (digits.endsWith(u'0'))
        out += u'整';
    return out;
}

// ---------------------------------------------------------------------------------------------
// Integer dates and times

namespace {

// Each mark is placed before the digit at its position. Short values get leading zeros (93015 as a
// time gives "09:30:15"); longer ones keep their first width digits, so IntToCYM also accepts
// 20080105.
QString markedInt(int value, int width, const QList<QPair<int, QString>>& marks)
{
    // Widened to 64 bits because the absolute value of the smallest int does not fit an int.
    QString digits = QString::number(qAbs(qint64(value)));
    if (digits.size() < width)
        digits = QString(width - digits.size(), u'0') + digits;
    else
        digits.truncate(width);
    QString out;
    // The extra pass at i == width writes a closing mark such as 日, which follows the last digit.
    for (int i = 0; i <= width; ++i) {
        for (const auto& m : marks)
            if (m.first == i)
                out += m.second;
        if (i < width)
            out += digits.at(i);
    }
    if (value < 0)
        out.prepend(u'-');
    return out;
}

QString two(int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); }
QString four(int v) { return QStringLiteral("%1").arg(v, 4, 10, QLatin1Char('0')); }

}  // namespace

QString IntToDate(int value) { return markedInt(value, 8, {{4, QStringLiteral("/")}, {6, QStringLiteral("/")}}); }

QString IntToCDate(int value)
{
    return markedInt(value, 8, {{4, QStringLiteral("年")}, {6, QStringLiteral("月")}, {8, QStringLiteral("日")}});
}

QString IntToTime(int value) { return markedInt(value, 6, {{2, QStringLiteral(":")}, {4, QStringLiteral(":")}}); }

QString IntToCYM(int value) { return markedInt(value, 6, {{4, QStringLiteral("年")}, {6, QStringLiteral("月")}}); }

// ---------------------------------------------------------------------------------------------
// Date texts

// A value that names no day (infinite, NaN, beyond the range of whole days) has no texts.
static bool isDate(TDateTime t) { return DateToQt(t).isValid(); }

QString DateToFormatStr(TDateTime t)
{
    if (!isDate(t))
        return QString();
    int y, m, d;
    DecodeDate(t, y, m, d);
    return four(y) + u'-' + two(m) + u'-' + two(d);
}

QString TimeToFormatStr(TDateTime t)
{
    if (!isDate(t))
        return QString();
    int h, mi, s, ms;
    DecodeTime(t, h, mi, s, ms);
    return two(h) + u':' + two(mi) + u':' + two(s);
}

QString DateTimeToFormatStr(TDateTime t)
{
    // Without this test two empty parts would still be joined by a lone blank.
    if (!isDate(t))
        return QString();
    return DateToFormatStr(t) + u' ' + TimeToFormatStr(t);
}

QString GetDate(TDateTime t)
{
    if (!isDate(t))
        return QString();
    int y, m, d;
    DecodeDate(t, y, m, d);
    return four(y) + two(m) + two(d);
}

QString GetCurrentDate() { return GetDate(Now()); }

QString GetTime(TDateTime t)
{
    if (!isDate(t))
        return QString();
    int h, mi, s, ms;
    DecodeTime(t, h, mi, s, ms);
    return two(h) + two(mi) + two(s);
}

// This and GetCurrentDate each read the clock, so two calls around midnight can pair one day with
// the time of the next. For a matching pair, pass one Now() value to GetDate and GetTime.
QString GetCurrentTime() { return GetTime(Now()); }

QString GetCDate(TDateTime t)
{
    if (!isDate(t))
        return QString();
    int y, m, d;
    DecodeDate(t, y, m, d);
    return four(y) + u'年' + two(m) + u'月' + two(d) + u'日';
}

QString GetCurrentCDate() { return GetCDate(Now()); }

QString GetCYM(TDateTime t)
{
    if (!isDate(t))
        return QString();
    int y, m, d;
    DecodeDate(t, y, m, d);
    return four(y) + u'年' + two(m) + u'月';
}

QString GetCurrentCYM() { return GetCYM(Now()); }

// ---------------------------------------------------------------------------------------------
// Months and days

int GetYear(TDateTime t) { return DateToQt(t).year(); }
// QDate::month() is 0 for an invalid date, so a value that names no day gives 0 here.
int GetMonth(TDateTime t) { return DateToQt(t).month(); }
int GetDay(TDateTime t) { return DateToQt(t).day(); }

bool ValidDate(int yyyymmdd)
{
    TDateTime t;
    // 20080230 splits into 2008, 2 and 30, and the answer is whether those encode as a day; the
    // encoded value is discarded.
    return TryEncodeDate(yyyymmdd / 10000, (yyyymmdd / 100) % 100, yyyymmdd % 100, t);
}

QString GetYM(TDateTime t)
{
    const QDate d = DateToQt(t);
    if (!d.isValid())
        return QString();
    // Calculated in 64 bits, as a large year times 100 could overflow an int. The year is not
    // padded to four digits, unlike in GetCYM.
    return QString::number(qint64(d.year()) * 100 + d.month());
}

QString GetCurrentYM() { return GetYM(Now()); }

// Month 0 tells the callers there is no result. January goes back to December of the year before,
// so 2008-01-15 gives 2007 and 12.
void PreMonthOfADay(TDateTime t, quint16& year, quint16& month)
{
    const QDate d = DateToQt(t);
    if (!d.isValid() || d.year() < 1 || d.year() > 9999) {   // no day, or none the month fits
        year = month = 0;
    } else if (d.month() == 1) {
        year = quint16(d.year() - 1);
        month = 12;
    } else {
        year = quint16(d.year());
        month = quint16(d.month() - 1);
    }
}

QString GetAccountantYM(TDateTime t)
{
    quint16 y, m;
    PreMonthOfADay(t, y, m);
    if (m == 0)
        return QString();
    return QString::number(int(y) * 100 + m);
}

QString GetCurrentAccountantYM() { return GetAccountantYM(Now()); }

QString GetAccountantCYM(TDateTime t)
{
    const QString ym = GetAccountantYM(t);
    return ym.isEmpty() ? QString() : IntToCYM(ym.toInt());
}

QString GetCurrentAccountantCYM() { return GetAccountantCYM(Now()); }

TDateTime StartOfThePreMonth(TDateTime t)
{
    quint16 y, m;
    PreMonthOfADay(t, y, m);
    // January of year 1 steps back to year 0, month 12, which passes the month test, so the year
    // is tested too.
    if (m == 0 || y == 0)
        return std::numeric_limits<double>::quiet_NaN();
    return EncodeDate(y, m, 1);
}

TDateTime EndOfThePreMonth(TDateTime t)
{
    quint16 y, m;
    PreMonthOfADay(t, y, m);
    if (m == 0 || y == 0)
        return std::numeric_limits<double>::quiet_NaN();
    // The last millisecond of the month, leap years included: any day in March 2008 gives
    // 2008-02-29 23:59:59.999.
    return EncodeDateTime(y, m, DaysInMonth(y, m), 23, 59, 59, 999);
}

namespace {

// Reads characters 1 to 4 as the year and 5 to 6 as the month; anything after them is ignored, so
// "20080115" counts as "200801".
void splitYM(const QString& ym, int& year, int& month)
{
    if (!TryStrToInt(ym.left(4), year) || !TryStrToInt(ym.mid(4, 2), month))
        throw std::invalid_argument("'" + ym.toStdString() + "' is not a valid month");
    // Checked here so that GetFirstDay and GetLastDay pass only months 1 to 12 to the date
    // functions.
    if (month < 1 || month > 12 || year < 1 || year > 9999)
        throw std::invalid_argument("invalid month " + ym.toStdString());
}

}  // namespace

TDateTime GetFirstDay(const QString& ym)
{
    int y, m;
    splitYM(ym, y, m);
    return EncodeDate(y, m, 1);
}

TDateTime GetLastDay(const QString& ym)
{
    int y, m;
    splitYM(ym, y, m);
    return EncodeDateTime(y, m, DaysInMonth(y, m), 23, 59, 59, 999);
}
