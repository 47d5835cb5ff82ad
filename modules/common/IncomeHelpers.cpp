/*
 * Converts period texts, dates, amounts and delimited texts between the forms used in files, XML
 * rows and SQL. A reading that fails gives a fixed fallback, such as 0, -2 or the unchanged text,
 * and some functions also report it through a flag or an error list. YMLastDate and CompareYM
 * build on YMFirstDate, the money comparisons turn amounts into integers before testing a sign,
 * and the XML readers share attributeText. The SQL date overloads without a type read the global
 * gdtLocalDBType.
 */
#include "IncomeHelpers.h"

#include "Palvere.h"
#include "f_DateUtils.h"
#include "f_Encoding.h"
#include "f_MathUtils.h"

#include <QDate>
#include <QRegularExpression>
#include <cmath>
#include <pugixml.hpp>

namespace {

QString dateIso(TDateTime d)
{
    return DateToIso(d);
}

// Digits [from, from + n) of the text as a number; -1 when one is not an ASCII digit.
int digitsAt(const QString& text, int from, int n)
{
    // The length is tested first because at() needs a valid index. A result of -1 cannot be
    // mistaken for a number, since digits alone never give a negative value.
    if (text.size() < from + n) return -1;
    int v = 0;
    for (int i = from; i < from + n; ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < u'0' || c > u'9') return -1;
        v = v * 10 + (c - u'0');
    }
    return v;
}

// "yyyy-MM-dd": the plain form read directly (this runs for every row of an import), any
// other text as QDate reads it.
TDateTime parseIsoDay(const QString& text, bool* ok)
{
    QDate d;
    if (text.size() == 10 && text.at(4) == QLatin1Char('-') && text.at(7) == QLatin1Char('-')) {
        const int y = digitsAt(text, 0, 4), m = digitsAt(text, 5, 2), day = digitsAt(text, 8, 2);
        // `d` stays null when a part is not numeric, and QDate is invalid for a day such as
        // 2009-02-30, so both cases end at the same validity test.
        if (y >= 0 && m >= 0 && day >= 0) d = QDate(y, m, day);
    } else {
        d = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    }
    if (ok) *ok = d.isValid();
    return d.isValid() ? DateFromQt(d) : 0;
}

// "-0.00" and the like become "0.00".
QString dropNegativeZero(QString s)
{
    if (s.startsWith(QLatin1Char('-'))) {
        bool allZero = true;
        // One digit other than 0 keeps the sign: "-0.00" loses it, "-0.01" does not.
        for (int i = 1; i < s.size(); ++i)
            if (s[i] != QLatin1Char('0') && s[i] != QLatin1Char('.')) { allZero = false; break; }
        if (allZero) s.remove(0, 1);
    }
    return s;
}

}  // namespace

// ---- Periods and dates -------------------------------------------------------------------

QString ChnTextToYM(const QString& text)
{
    QByteArray b = ToGBK(text);
    // In GBK each Chinese character takes two bytes, so "2009年01月" is 4 + 2 + 2 + 2 = 10 bytes,
    // with the month at offset 6. "2009年1月" has 9 bytes and is returned unchanged.
    if (b.size() != 10) return text;
    return FromGBK(b.left(4) + b.mid(6, 2));
}

QString DateToYMDStr(TDateTime d)
{
    return DateToQt(d).toString(QStringLiteral("yyyyMMdd"));
}

TDateTime YMDStrToDate(const QString& ymd, bool* ok)
{
    return parseIsoDay(ymd.mid(0, 4) + QLatin1Char('-') + ymd.mid(4, 2) + QLatin1Char('-') + ymd.mid(6, 2), ok);
}

QString DateStrToYMD(const QString& isoDate)
{
    return isoDate.mid(0, 4) + isoDate.mid(5, 2) + isoDate.mid(8, 2);
}

TDateTime DateTimeTextToDate(const QString& text, bool* ok)
{
    QString t = text.trimmed();
    t.replace(QLatin1Char('/'), QLatin1Char('-'));
    // Single-digit month and day ("2009-1-5") are accepted as the run-wide short form.
    static const QRegularExpression re(QStringLiteral("^(\\d{4})-(\\d{1,2})-(\\d{1,2})(?:[ T](\\d{1,2}):(\\d{2})(?::(\\d{2}))?)?$"));
    auto m = re.match(t);
    if (!m.hasMatch()) {
        if (ok) *ok = false;
        return 0;
    }
    TDateTime d = 0;
    // The pattern checks only the shape, so a day such as 2009-02-30 gets this far and is refused
    // here.
    if (!TryEncodeDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(), d)) {
        if (ok) *ok = false;
        return 0;
    }
    if (!m.captured(4).isEmpty()) {
        // Seconds are optional in the pattern; without them captured(6) is empty and toInt() gives
        // 0.
        int h = m.captured(4).toInt(), mi = m.captured(5).toInt(), s = m.captured(6).toInt();
        if (h > 23 || mi > 59 || s > 59) {
            if (ok) *ok = false;
            return 0;
        }
        d += EncodeTime(h, mi, s);
    }
    if (ok) *ok = true;
    return d;
}

QString DateToSQLValue(TDateTime d) { return DateToSQLValue(d, gdtLocalDBType); }

QString DateToSQLValue(TDateTime d, int dbType)
{
    const QString s = dateIso(d);
    if (dbType == dbtAccess) return gsNonStandardTimeCode + s + gsNonStandardTimeCode;
    if (dbType == dbtOracle) return QStringLiteral("TO_DATE('") + s + QStringLiteral("', 'YYYY-MM-DD')");
    return QLatin1Char('\'') + s + QLatin1Char('\'');
}

QString DateStrToSQLValue(const QString& dateText) { return DateStrToSQLValue(dateText, gdtLocalDBType); }

QString DateStrToSQLValue(const QString& dateText, int dbType)
{
    if (dbType == dbtAccess) return gsNonStandardTimeCode + dateText + gsNonStandardTimeCode;
    // Without a format Oracle reads the text by the session's date format, so the two have to
    // agree.
    if (dbType == dbtOracle) return QStringLiteral("TO_DATE('") + dateText + QStringLiteral("')");
    return QLatin1Char('\'') + dateText + QLatin1Char('\'');
}

QString SQLColumnToText(const QString& column, int dbType)
{
    switch (dbType) {
    case dbtSQLServer:
    case dbtMSDE: return QStringLiteral("CONVERT(varchar, ") + column + QLatin1Char(')');
    case dbtOracle: return QStringLiteral("TO_CHAR(") + column + QLatin1Char(')');
    default: return QStringLiteral("CAST(") + column + QStringLiteral(" AS TEXT)");
    }
}

QString SQLConcatOperator(int dbType)
{
    return (dbType == dbtSQLServer || dbType == dbtMSDE) ? QStringLiteral("+") : QStringLiteral("||");
}

int MonthsBetween(TDateTime from, TDateTime to)
{
    QDate a = DateToQt(from), b = DateToQt(to);
    // From 2008-11-30 to 2009-02-01 this is 12 + 2 - 11 = 3. The result is negative when `to` lies
    // in an earlier month.
    return (b.year() - a.year()) * 12 + b.month() - a.month();
}

TDateTime YMFirstDate(const QString& ym)
{
    if (ym.size() >= 6) {   // the month's first day read from its digits (this runs for every row of an import)
        const int y = digitsAt(ym, 0, 4), m = digitsAt(ym, 4, 2);
        const QDate d = y >= 0 && m >= 0 ? QDate(y, m, 1) : QDate();
        return d.isValid() ? DateFromQt(d) : 0;
    }
    bool ok = false;
    TDateTime d = parseIsoDay(ym.mid(0, 4) + QLatin1Char('-') + ym.mid(4, 2) + QStringLiteral("-01"), &ok);
    return ok ? d : 0;
}

TDateTime YMLastDate(const QString& ym)
{
    TDateTime first = YMFirstDate(ym);
    // 0 means no readable month and is passed on. Otherwise daysInMonth() takes care of leap
    // years: "200802" ends on the 29th.
    if (first == 0) return 0;
    const QDate d = DateToQt(first);
    return DateFromQt(QDate(d.year(), d.month(), d.daysInMonth()));
}

bool CompareYM(const QString& a, const QString& b, const QString& op)
{
    // An unreadable period becomes 0, so two unreadable ones count as equal.
    const TDateTime x = YMFirstDate(a), y = YMFirstDate(b);
    if (op == QLatin1String(">")) return x > y;
    if (op == QLatin1String("<")) return x < y;
    if (op == QLatin1String(">=")) return x >= y;
    if (op == QLatin1String("<=")) return x <= y;
    if (op == QLatin1String("=")) return x == y;
    if (op == QLatin1String("<>")) return x != y;
    return false;
}

// ---- Numbers -----------------------------------------------------------------------------

QString FormatFloatByKind(int kind, double value)
{
    // A double holds 1.005 as slightly less than that, which would round down to 1.00. The addend
    // makes it about 1.00501, giving "1.01". Kind 6 needs a smaller addend, as 0.00001 would alter
    // its fifth decimal.
    const double sign = value < 0 ? -1.0 : 1.0;
    switch (kind) {
    case 2: return dropNegativeZero(FormatFloat(QStringLiteral("0.00"), value + sign * 0.00001));
    case 4: return dropNegativeZero(FormatFloat(QStringLiteral("0.00##"), value + sign * 0.00001));
    case 6: return dropNegativeZero(FormatFloat(QStringLiteral("0.00####"), value + sign * 0.0000001));
    default: return FloatToStr(value);
    }
}

double RoundByKind(int kind, double value)
{
    // The same rounding as the texts above (half away from zero on the decimal digits).
    const double sign = value < 0 ? -1.0 : 1.0;
    int decimals;
    double addend;
    switch (kind) {
    case 2: decimals = 2; addend = 0.00001; break;
    case 4: decimals = 4; addend = 0.00001; break;
    case 6: decimals = 6; addend = 0.0000001; break;
    default: return value;
    }
    const double x = value + sign * addend;
    double r;
    // Below this limit the scaled value stays under 1e15, within the range where a double holds
    // whole numbers exactly (about 9e15). Larger values go to DecimalRound.
    if (std::fabs(x) < 1e9) {
        // The addend keeps the value off binary halves, so scaling rounds as the decimal text does.
        static const double scale[] = {1, 10, 100, 1000, 10000, 100000, 1000000};
        r = std::round(x * scale[decimals]) / scale[decimals];
    } else {
        r = DecimalRound(x, decimals);
    }
    // For -0.001 and kind 2, std::round gives -0.0, which compares equal to 0 and is replaced by
    // plain 0.0.
    return r == 0 ? 0.0 : r;   // no negative zero
}

QString FormatPercent(double rate)
{
    // A fraction and a whole percentage are both accepted: 0.17 and 17 each give "17 %".
    if (rate < 1) rate *= 100;
    return FormatFloat(QStringLiteral("0"), rate) + QStringLiteral(" %");
}

double PercentTextToFloat(const QString& text)
{
    QString t = text.trimmed();
    // The text must end in the percent sign, because the last character is dropped whatever it is.
    // The second trim removes the space that FormatPercent writes: "17 %" becomes "17 " and then
    // 17.
    t.chop(1);
    double v = 0;
    return TryStrToFloat(t.trimmed(), v) ? v : 0;
}

int CodeStrToInt(const QString& text)
{
    int v = 0;
    return TryStrToInt(text, v) ? v : -2;
}

// NaN and infinity count as 0, because llround has no defined result for them.
int64_t MoneyToUnits(double amount)
{
    // Rounded to cents as "0.00" formats it (half away from zero on the decimal value).
    if (!std::isfinite(amount)) return 0;
    // 12.345 is rounded to 12.35 and becomes 123500; llround removes the error left by the
    // multiplication.
    return int64_t(std::llround(RoundDecimal(amount, 2, TieRule::HalfAwayFromZero) * 10000.0));
}

namespace {
bool compareDiff(const QString& op, int64_t diff)
{
    if (op == QLatin1String(">")) return diff > 0;
    if (op == QLatin1String(">=")) return diff >= 0;
    if (op == QLatin1String("<")) return diff < 0;
    if (op == QLatin1String("<=")) return diff <= 0;
    if (op == QLatin1String("=")) return diff == 0;
    if (op == QLatin1String("<>")) return diff != 0;
    return false;
}
}  // namespace

bool CompareMoney(const QString& op, double a, double b)
{
    // Units are whole cents times 100, so the difference is exact.
    return compareDiff(op, MoneyToUnits(a) - MoneyToUnits(b));
}

bool CompareAmount(const QString& op, double a, double b)
{
    // The difference is rounded here, not each amount. For 10.004 and 10.00 it is 40 units, so ">"
    // holds, while CompareMoney rounds both to 100000 units and finds them equal.
    return compareDiff(op, int64_t(DelphiRound((a - b) * 10000.0)));
}

// ---- XML row attributes ------------------------------------------------------------------

namespace {
void appendEntry(QString& list, const QString& item)
{
    list = AppendWithSep(list, kListSep, item);
}
// The attribute's text; false (the name in `missing`) when the row has no such attribute.
bool attributeText(const pugi::xml_node& row, const QString& name, QString& missing, QString& text)
{
    // A null row gives false without adding the name to `missing`, so the readers return 0 and
    // report nothing.
    if (!row) return false;
    const QByteArray key = name.toUtf8();
    pugi::xml_attribute attr = row.attribute(key.constData());
    if (!attr) {
        appendEntry(missing, name);
        return false;
    }
    text = QString::fromUtf8(attr.value());
    return true;
}
}  // namespace

double GetXmlAttrFloat(const pugi::xml_node& row, const QString& name, QString& errors, QString& missing, int kind)
{
    QString text;
    if (!attributeText(row, name, missing, text)) return 0;
    double v = 0;
    if (!TryStrToFloat(text.trimmed(), v)) {
        // A blank attribute counts as 0 and enters neither list.
        if (!text.trimmed().isEmpty()) appendEntry(errors, name);
        return 0;
    }
    // Rounding to four decimals comes first, so even kind 6 returns no more than four: 1.23456
    // becomes 12346 units and then 1.2346.
    double units = std::round(v * 10000.0);
    // The limit in units is 999999999.99 times 10000. That amount still passes, while 1000000000
    // gives 10000000000000 and is reported with its original text.
    if (units > 9999999999900.0) {
        appendEntry(errors, name + QLatin1Char('[') + text + QLatin1Char(']'));
        units = 0;
    }
    return RoundByKind(kind, units / 10000.0);
}

int GetXmlAttrInt(const pugi::xml_node& row, const QString& name, QString& errors, QString& missing)
{
    QString text;
    if (!attributeText(row, name, missing, text)) return 0;
    text = text.trimmed();
    qint64 v = 0;
    if (!TryStrToInt64(text, v)) {
        if (!text.isEmpty()) appendEntry(errors, name);
        return 0;
    }
    // The limit holds on both sides and lies within a 32-bit int, so the conversion at the end
    // loses nothing.
    if (v >= 1000000000LL || v <= -1000000000LL) {
        appendEntry(errors, name);
        return 0;
    }
    return int(v);
}

// ---- Texts -------------------------------------------------------------------------------

void AppendLine(QString& list, const QString& item)
{
    list = list.isEmpty() ? item : list + QStringLiteral("\r\n") + item;
}

QString AppendWithSep(const QString& list, const QString& sep, const QString& item)
{
    // The first item goes in without a separator. An empty first item leaves no trace, since the
    // list still counts as empty.
    return list.isEmpty() ? item : list + sep + item;
}

bool WriteTabField(QIODevice& file, const QString& text, bool gbk)
{
    QByteArray b = gbk ? ToGBK(text) : text.toUtf8();
    b.append('\t');
    // write() returns the number of bytes taken or -1, so a partial write also counts as a
    // failure.
    return file.write(b) == b.size();
}

QString CutHeadStr(bool remove, const QString& delimiter, QString& source)
{
    // An empty delimiter is treated as not found. indexOf() would match it at 0, and a loop
    // cutting heads would never shorten the source.
    const int i = delimiter.isEmpty() ? -1 : source.indexOf(delimiter);
    if (i < 0) {
        QString head = source;
        if (remove) source.clear();
        return head;
    }
    QString head = source.left(i);
    // Repeated calls walk through a list: "a,b" gives "a" and leaves "b", and the next call gives
    // "b" and leaves the source empty.
    if (remove) source = source.mid(i + delimiter.size());
    return head;
}

QString CutHeadStrTrim(bool remove, const QString& delimiter, QString& source)
{
    // Only the head is trimmed; what stays in `source` keeps its spaces.
    return CutHeadStr(remove, delimiter, source).trimmed();
}

void DeleteEmptyLines(QStringList* lines)
{
    if (!lines) return;
    // TABs are removed from a copy for the test only. A kept line retains its leading TABs, so its
    // fields stay in their columns.
    lines->erase(std::remove_if(lines->begin(), lines->end(),
                                [](const QString& l) { return QString(l).remove(QLatin1Char('\t')).trimmed().isEmpty(); }),
                 lines->end());
}

QString QuoteSQLText(const QString& text)
{
    QString s = text;
    return s.replace(QLatin1Char('\''), QStringLiteral("''"));
}

QString SQLText(const QString& text)
{
    // The text it's becomes 'it''s', and an empty text becomes a pair of quotes.
    return QLatin1Char('\'') + QuoteSQLText(text) + QLatin1Char('\'');
}
