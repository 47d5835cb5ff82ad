#include "f_MathUtils.h"

#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace {

// Exact powers of ten as doubles (10^0 .. 10^22) and as integers (10^0 .. 10^18).
constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                             1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr quint64 kPow10i[] = {1ULL,
                               10ULL,
                               100ULL,
                               1000ULL,
                               10000ULL,
                               100000ULL,
                               1000000ULL,
                               10000000ULL,
                               100000000ULL,
                               1000000000ULL,
                               10000000000ULL,
                               100000000000ULL,
                               1000000000000ULL,
                               10000000000000ULL,
                               100000000000000ULL,
                               1000000000000000ULL,
                               10000000000000000ULL,
                               100000000000000000ULL,
                               1000000000000000000ULL};

// Whether the dropped digits round up: `cmp` tells the dropped digits against half a unit
// (-1 below, 0 exactly half, 1 above), `lastOdd` whether the kept last digit is odd.
bool roundsUp(int cmp, bool lastOdd, TieRule rule)
{
    if (cmp != 0)
        return cmp > 0;
    return rule == TieRule::HalfAwayFromZero || lastOdd;
}

// The decimal value of a number: its nearest 15-significant-digit decimal, rounded to
// `decimals` places by the tie rule. `intPart` holds at least one digit; `fracPart` exactly
// `decimals` digits (none when `decimals` is 0 or below; the integer digits then end in zeros).
struct Decimal {
    bool negative = false;
    QString intPart;
    QString fracPart;
    bool isZero() const
    {
        for (QChar c : intPart + fracPart)
            if (c != u'0')
                return false;
        return true;
    }
};

Decimal toDecimal(double value, int decimals, TieRule rule)
{
    Decimal d;
    d.negative = std::signbit(value);
    const int fracDigits = std::max(decimals, 0);
    auto zero = [&] {
        d.intPart = QStringLiteral("0");
        d.fracPart = QString(fracDigits, u'0');
        return d;
    };
    if (!std::isfinite(value) || value == 0)
        return zero();
    char buf[64] = {};
    std::to_chars(buf, buf + sizeof buf - 1, std::fabs(value), std::chars_format::scientific, 14);
    // buf: d.dddddddddddddde[+-]xx, correctly rounded to 15 significant digits
    QString digits;
    digits += QLatin1Char(buf[0]);
    for (int i = 2; i < 16; ++i)
        digits += QLatin1Char(buf[i]);
    const int exp = std::atoi(buf + 17);   // value = d.dddd * 10^exp
    int intDigits = exp + 1;
    int keep = intDigits + decimals;   // digits kept from the left
    if (keep < 0)
        return zero();   // below a tenth of the last place kept
    if (keep < digits.size()) {
        int cmp = digits.at(keep) < u'5' ? -1 : digits.at(keep) > u'5' ? 1 : 0;
        for (qsizetype i = keep + 1; cmp == 0 && i < digits.size(); ++i)
            if (digits.at(i) != u'0')
                cmp = 1;
        const bool lastOdd = keep > 0 && (digits.at(keep - 1).unicode() - '0') % 2 == 1;
        const bool up = roundsUp(cmp, lastOdd, rule);
        digits.truncate(keep);
        if (up) {
            int i = keep - 1;
            while (i >= 0 && digits.at(i) == u'9') {
                digits[i] = u'0';
                --i;
            }
            if (i >= 0)
                digits[i] = QChar(digits.at(i).unicode() + 1);
            else {
                digits.prepend(u'1');
                ++intDigits;
                ++keep;
            }
        }
    }
    // pad to the full width
    if (digits.size() < keep)
        digits += QString(keep - digits.size(), u'0');
    if (intDigits > 0) {
        // the places dropped left of the point (decimals below 0) become zeros
        if (digits.size() < intDigits)
            digits += QString(intDigits - digits.size(), u'0');
        d.intPart = digits.left(intDigits);
        d.fracPart = digits.mid(intDigits);
    } else {
        d.intPart = QStringLiteral("0");
        d.fracPart = QString(-intDigits, u'0') + digits;
    }
    d.fracPart.truncate(fracDigits);
    if (d.fracPart.size() < fracDigits)
        d.fracPart += QString(fracDigits - d.fracPart.size(), u'0');
    qsizetype nz = 0;
    while (nz + 1 < d.intPart.size() && d.intPart.at(nz) == u'0')
        ++nz;
    d.intPart.remove(0, nz);
    if (d.intPart.isEmpty())
        d.intPart = QStringLiteral("0");
    return d;
}

// The same rounding in binary arithmetic for the common magnitudes: the 15 significant digits
// as an integer M (value = M * 10^(e - 14)), then an integer division for the places dropped.
// False when the value lies outside that range, or so close to a half at its 16th digit that the
// product's own rounding could decide M; the digit form above then answers.
bool roundDecimalFast(double a, int decimals, TieRule rule, double& out)
{
    if (!(a >= 1e-8 && a < 1e15) || decimals < -18 || decimals > 22)
        return false;
    int e = int(std::floor((std::ilogb(a)) * 0.30102999566398120));   // within one of log10(a)
    if (e < -8)
        e = -8;
    if (e > 14)
        e = 14;
    double m = a * kPow10[14 - e];
    if (m < 1e14 && e > -8) {
        --e;
        m = a * kPow10[14 - e];
    } else if (m >= 1e15 && e < 14) {
        ++e;
        m = a * kPow10[14 - e];
    }
    if (!(m >= 1e14 - 1 && m <= 1e15 + 1))
        return false;
    const double mr = std::nearbyint(m);
    if (std::fabs(m - mr) > 0.4)   // the product errs by at most 1/16 here
        return false;
    const quint64 M = quint64(mr);
    const int k = 14 - e - decimals;   // places dropped from M
    if (k <= 0) {
        out = mr / kPow10[14 - e];   // nothing to round: the 15-digit value itself
        return true;
    }
    quint64 n = 0;
    if (k <= 18) {
        const quint64 q = kPow10i[k];
        n = M / q;
        const quint64 r2 = (M % q) * 2;   // M < 2^51, so no overflow
        if (roundsUp(r2 < q ? -1 : r2 > q ? 1 : 0, n % 2 == 1, rule))
            ++n;
    }
    out = decimals >= 0 ? double(n) / kPow10[decimals] : double(n) * kPow10[-decimals];
    return true;
}

QStringList splitSections(const QString& format)
{
    QStringList out;
    QString cur;
    QChar quote;
    for (QChar c : format) {
        if (!quote.isNull()) {
            cur += c;
            if (c == quote)
                quote = QChar();
        } else if (c == u'"' || c == u'\'') {
            quote = c;
            cur += c;
        } else if (c == u';') {
            out.append(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    out.append(cur);
    return out;
}

QString group3(const QString& digits)
{
    QString out;
    const qsizetype n = digits.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0)
            out += u',';
        out += digits.at(i);
    }
    return out;
}

// One section applied to a non-negative value.
QString applySection(const QString& section, double value, bool withSign)
{
    // Layout of the placeholders.
    int intZeros = 0;          // '0's from the first '0' before the point
    bool seenIntZero = false;
    int fracMin = 0, fracMax = 0;
    bool thousands = false, inFrac = false, hasPoint = false;
    QChar quote;
    for (QChar c : section) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c == u'.') {
            if (!hasPoint) {
                hasPoint = true;
                inFrac = true;
            }
        } else if (c == u',') {
            if (!inFrac)
                thousands = true;
        } else if (c == u'0' || c == u'#') {
            if (inFrac) {
                ++fracMax;
                if (c == u'0')
                    fracMin = fracMax;
            } else {
                if (c == u'0')
                    seenIntZero = true;
                if (seenIntZero)
                    ++intZeros;
            }
        }
    }
    const Decimal d = toDecimal(std::fabs(value), fracMax, TieRule::HalfAwayFromZero);
    QString intDigits = d.intPart == u"0" ? QString() : d.intPart;
    if (intDigits.size() < intZeros)
        intDigits = QString(intZeros - intDigits.size(), u'0') + intDigits;
    QString frac = d.fracPart;
    while (frac.size() > fracMin && frac.endsWith(u'0'))
        frac.chop(1);
    if (thousands)
        intDigits = group3(intDigits);

    // Walk the section again, writing literals and the number at the first placeholder.
    QString out;
    if (withSign)
        out += u'-';
    bool numberWritten = false, pointWritten = false;
    quote = QChar();
    for (QChar c : section) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            else
                out += c;
            continue;
        }
        if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c == u'0' || c == u'#' || c == u',' || c == u'.') {
            if (!numberWritten) {
                out += intDigits;
                numberWritten = true;
            }
            if (c == u'.' && !pointWritten) {
                pointWritten = true;
                if (!frac.isEmpty())
                    out += u'.' + frac;
            }
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace

namespace {

// A whole double as qint64 without leaving the type's range (a cast outside it is undefined).
qint64 saturate(double whole)
{
    if (std::isnan(whole))
        return 0;
    if (whole >= 9223372036854775808.0)
        return std::numeric_limits<qint64>::max();
    if (whole < -9223372036854775808.0)
        return std::numeric_limits<qint64>::min();
    return qint64(whole);
}

}  // namespace

qint64 DelphiRound(double value) { return saturate(std::nearbyint(value)); }

double RoundDecimal(double value, int decimals, TieRule rule)
{
    if (!std::isfinite(value) || value == 0)
        return value == 0 ? 0.0 : value;
    double r = 0;
    if (!roundDecimalFast(std::fabs(value), decimals, rule, r)) {
        const Decimal d = toDecimal(value, decimals, rule);
        QString text = d.intPart;
        if (!d.fracPart.isEmpty())
            text += u'.' + d.fracPart;
        r = text.toDouble();
    }
    if (r == 0)
        return 0.0;   // no negative zero
    return value < 0 ? -r : r;
}

double RoundTo(double value, int digit) { return RoundDecimal(value, -digit, TieRule::HalfEven); }

double SimpleRoundTo(double value, int digit) { return RoundDecimal(value, -digit, TieRule::HalfAwayFromZero); }

double DecimalRound(double value, int decimals)
{
    if (!std::isfinite(value))
        return 0;
    return RoundDecimal(value, decimals, TieRule::HalfAwayFromZero);
}

qint64 Trunc(double value) { return saturate(std::trunc(value)); }

QString FormatFloat(const QString& format, double value)
{
    if (format.isEmpty())
        return FloatToStr(value);
    const QStringList sections = splitSections(format);
    const QString pos = sections.at(0);
    // rounded to the first section's decimals to tell zero from non-zero
    int fracMax = 0;
    {
        const qsizetype p = pos.indexOf(u'.');
        if (p >= 0)
            for (qsizetype i = p + 1; i < pos.size(); ++i)
                if (pos.at(i) == u'0' || pos.at(i) == u'#')
                    ++fracMax;
    }
    const bool zero = toDecimal(value, fracMax, TieRule::HalfAwayFromZero).isZero();
    if (zero && sections.size() >= 3 && !sections.at(2).isEmpty())
        return applySection(sections.at(2), 0, false);
    if (!zero && value < 0) {
        if (sections.size() >= 2 && !sections.at(1).isEmpty())
            return applySection(sections.at(1), value, false);
        return applySection(pos, value, true);
    }
    return applySection(pos, value, false);
}

QString FloatToStr(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15g", value);
    QString s = QString::fromLatin1(buf);
    const qsizetype e = s.indexOf(u'e');
    if (e < 0)
        return s;
    QString mant = s.left(e);
    int exp = s.mid(e + 1).toInt();
    return mant + u'E' + QString::number(exp);
}

namespace {

// Delphi Val: leading blanks, a sign, then decimal digits or '$', 'x', '0x' and hexadecimal ones.
bool parseInt(const QString& text, qint64& out, bool& hex)
{
    qsizetype i = 0;
    while (i < text.size() && text.at(i) == u' ')
        ++i;
    bool neg = false;
    if (i < text.size() && (text.at(i) == u'+' || text.at(i) == u'-')) {
        neg = text.at(i) == u'-';
        ++i;
    }
    int base = 10;
    hex = false;
    if (i < text.size() && text.at(i) == u'$') {
        base = 16;
        ++i;
    } else if (i + 1 < text.size() && text.at(i) == u'0' && (text.at(i + 1) == u'x' || text.at(i + 1) == u'X')) {
        base = 16;
        i += 2;
    } else if (i < text.size() && (text.at(i) == u'x' || text.at(i) == u'X')) {
        base = 16;
        ++i;
    }
    if (i >= text.size())
        return false;
    quint64 v = 0;
    for (; i < text.size(); ++i) {
        const int dgt = QChar(text.at(i)).isDigit() && text.at(i) <= u'9' ? text.at(i).unicode() - '0'
                        : base == 16 && text.at(i).toLower() >= u'a' && text.at(i).toLower() <= u'f'
                            ? text.at(i).toLower().unicode() - 'a' + 10
                            : -1;
        if (dgt < 0 || dgt >= base)
            return false;
        if (v > (std::numeric_limits<quint64>::max() - quint64(dgt)) / quint64(base))
            return false;
        v = v * quint64(base) + quint64(dgt);
    }
    if (base == 10) {
        if (neg ? v > quint64(std::numeric_limits<qint64>::max()) + 1 : v > quint64(std::numeric_limits<qint64>::max()))
            return false;
        out = neg ? qint64(0 - v) : qint64(v);
    } else {
        hex = true;
        out = qint64(v);   // hexadecimal digits give the bit pattern
        if (neg)
            out = -out;
    }
    return true;
}

}  // namespace

bool TryStrToInt64(const QString& text, qint64& out)
{
    bool hex = false;
    return parseInt(text, out, hex);
}

bool TryStrToInt(const QString& text, int& out)
{
    qint64 v = 0;
    bool hex = false;
    if (!parseInt(text, v, hex))
        return false;
    if (hex && v >= 0 && v <= qint64(0xFFFFFFFFu)) {
        out = int(quint32(v));
        return true;
    }
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        return false;
    out = int(v);
    return true;
}

int StrToIntDef(const QString& text, int def)
{
    int v = 0;
    return TryStrToInt(text, v) ? v : def;
}

bool IsFloatText(const QString& text)
{
    static const QRegularExpression re(
        QStringLiteral("^\\s*[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?\\s*$"));
    return re.match(text).hasMatch();
}

bool TryStrToFloat(const QString& text, double& out)
{
    if (!IsFloatText(text))
        return false;
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return false;
    out = v;
    return true;
}

double StrToFloatDef(const QString& text, double def)
{
    double v = 0;
    return TryStrToFloat(text, v) ? v : def;
}

int CompareMoney(double a, double b)
{
    const double d = a - b;
    if (std::fabs(d) < kMoneyTolerance)
        return 0;
    return d < 0 ? -1 : 1;
}

bool SameMoney(double a, double b) { return CompareMoney(a, b) == 0; }
bool IsZeroMoney(double a) { return std::fabs(a) < kMoneyTolerance; }
