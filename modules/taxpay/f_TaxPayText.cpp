/*
 * Turns amounts and "YYYYMMDD" dates into the wording of the printed documents. Amounts are first
 * rounded to whole cents and then split into integers, so the digits are not taken from a
 * fraction. The date functions check the length first, because a text of the wrong length stands
 * for today in FormatDateText and GetDatePart.
 */
#include "f_TaxPayText.h"

#include "f_MathUtils.h"

#include <QDate>
#include <cmath>

namespace {

const QChar kCapitalDigits[10] = { u'零', u'壹', u'贰', u'叁', u'肆', u'伍', u'陆', u'柒', u'捌', u'玖' };
const QChar kNumerals[10] = { u'〇', u'一', u'二', u'三', u'四', u'五', u'六', u'七', u'八', u'九' };
constexpr qint64 kLargestWhole = 9999999999LL; // ten digits

// The whole number in capitals, without "圆"; n > 0.
QString WholeInCapitals(qint64 n)
{
    static const QString positionUnits[4]
        = { QString(), QStringLiteral("拾"), QStringLiteral("佰"), QStringLiteral("仟") };
    // Index 0 is the ones digit. Ten places are enough because the caller refuses larger numbers;
    // further digits would be lost here.
    int digits[10] = {};
    int highest = -1;
    for (int pos = 0; pos < 10 && n > 0; ++pos, n /= 10) {
        digits[pos] = int(n % 10);
        if (digits[pos] != 0)
            highest = pos;
    }
    QString out;
    // A zero is remembered and written only when a later digit follows, so runs shrink to one and
    // trailing zeros vanish: 100500 gives "壹拾万零伍佰".
    bool zeroOwed = false;
    for (int pos = highest; pos >= 0; --pos) {
        const int d = digits[pos];
        if (d != 0) {
            if (zeroOwed)
                out += u'零';
            zeroOwed = false;
            out += kCapitalDigits[d];
            out += positionUnits[pos % 4];
        } else {
            zeroOwed = true;
        }
        // A zero owed across a group unit is written after the unit.
        if (pos == 8 && (digits[8] != 0 || digits[9] != 0))
            out += u'亿';
        // The unit is written only if its group of four has a digit: 100000000 is "壹亿", without
        // "万".
        if (pos == 4 && (digits[4] != 0 || digits[5] != 0 || digits[6] != 0 || digits[7] != 0))
            out += u'万';
    }
    return out;
}

QString Today(const QString& format)
{
    return QDate::currentDate().toString(format);
}

} // namespace

QString AmountToChineseCapitals(double amount)
{
    if (!std::isfinite(amount))
        return QString();
    const bool negative = amount < 0;
    const double value = std::fabs(amount);
    // Tested before rounding, so 0.009 gives "零圆" and not one cent.
    if (value < 0.01)
        return QStringLiteral("零圆");
    if (value >= double(kLargestWhole) + 1.0)
        return QString();
    const qint64 all = qint64(std::llround(SimpleRoundTo(value, -2) * 100.0));
    const qint64 whole = all / 100;
    // Rounding can still carry past the limit: 9999999999.999 passes the test above but becomes
    // 10000000000.00.
    if (whole > kLargestWhole)
        return QString();
    const int jiao = int(all / 10 % 10);
    const int fen = int(all % 10);

    QString out;
    if (whole > 0)
        out = WholeInCapitals(whole) + u'圆';
    // 12.05 has no jiao and gives "壹拾贰圆零伍分"; 0.34 has no whole part and gives "叁角肆分" without a
    // leading zero.
    if (jiao != 0) {
        if (whole > 0)
            out += u'零';
        out += kCapitalDigits[jiao];
        out += u'角';
        if (fen != 0) {
            out += kCapitalDigits[fen];
            out += u'分';
        }
    } else if (fen != 0) {
        if (whole > 0)
            out += u'零';
        out += kCapitalDigits[fen];
        out += u'分';
    }
    if (negative)
        out.prepend(u'负');
    return out;
}

QString DateToChineseNumerals(const QString& text)
{
    QString t = text;
    t.remove(u'-');
    if (t.isEmpty())
        return QStringLiteral("日");
    // The length must be tested first: FormatDateText answers a wrong length with today's date,
    // which would pass as valid.
    if (t.size() != 8 || !QDate::fromString(FormatDateText(t), QStringLiteral("yyyy-MM-dd")).isValid())
        return QStringLiteral("XXXX年XX月XX日");
    // Needs a digit at position i, so it is used only after the date check.
    auto numeral = [&t](int i) { return kNumerals[t.at(i).unicode() - u'0']; };
    QString out;
    for (int i = 0; i < 4; ++i)
        out += numeral(i);
    out += u'年';
    if (t.at(4) == u'1')
        out += u'十';
    if (t.at(5) != u'0')
        out += numeral(5);
    out += u'月';
    if (t.at(6) != u'0') {
        out += numeral(6);
        out += u'十';
    }
    if (t.at(7) != u'0')
        out += numeral(7);
    // Day 15 is built as "一十五" and shortened to "十五"; day 21, "二十一", is not touched.
    out.replace(QStringLiteral("一十"), QStringLiteral("十"));
    out += u'日';
    return out;
}

QString FormatDateText(const QString& text)
{
    // Only the length is checked: "abcdefgh" becomes "abcd-ef-gh".
    if (text.size() != 8)
        return Today(QStringLiteral("yyyy-MM-dd"));
    return text.left(4) + u'-' + text.mid(4, 2) + u'-' + text.mid(6, 2);
}

QString GetDatePart(const QString& text, int part)
{
    const QString t = text.size() == 8 ? text : Today(QStringLiteral("yyyyMMdd"));
    switch (part) {
    case 0:
        return t.left(4);
    case 1:
        return t.mid(4, 2);
    case 2:
        return t.mid(6, 2);
    default:
        return QString();
    }
}
