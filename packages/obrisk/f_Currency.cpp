/*
 * Does fixed-point arithmetic on counts of ten-thousandths, with 128-bit intermediates so that
 * digits are not lost before the rounding at the end. Doubles pass through their 15-digit decimal
 * text into mantissa / 10^scale, so 0.1 counts as exactly one tenth and not as its binary
 * neighbour. Where FromDouble, TryParse and the two Mul overloads round, they do it in
 * divRoundEven; Text2 and RoundToDigits apply tie rules of their own. The only state kept between
 * calls is a small thread-local cache of factors, which needs no locking.
 */
#include "f_Currency.h"

#include "f_MathUtils.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Rounds a rational value num/den (den > 0) to the nearest integer, ties to even.
qint64 divRoundEven(__int128 num, __int128 den)
{
    __int128 q = num / den;
    __int128 r = num % den;
    // C++ division truncates toward zero, so a negative remainder is first brought to floor form.
    // For -5 / 2, q = -2 and r = -1 become -3 and 1; the tie on an odd q then gives -2.
    if (r < 0) {
        r += den;
        q -= 1;
    }
    const __int128 twice = r * 2;
    if (twice > den || (twice == den && (q % 2 != 0))) q += 1;
    return qint64(q);
}

// The decimal text of a double at 15 significant digits as an exact fraction mantissa / 10^scale.
bool decimalOf(double v, __int128& mantissa, int& scale)
{
    if (!std::isfinite(v)) return false;
    const QString t = QString::number(v, 'e', 14);   // d.dddddddddddddde±x
    const int e = t.indexOf(QLatin1Char('e'));
    QString digits = t.left(e);
    const int exp = t.mid(e + 1).toInt();
    const bool neg = digits.startsWith(QLatin1Char('-'));
    if (neg) digits.remove(0, 1);
    digits.remove(QLatin1Char('.'));
    __int128 m = 0;
    for (QChar c : digits) m = m * 10 + (c.unicode() - '0');
    // value = m × 10^(exp - 14)
    int s = 14 - exp;
    // Folds large exponents into the mantissa so that scale ends at zero or above; the 2^100 limit
    // stops m long before it overflows.
    while (s < 0) {
        m *= 10;
        ++s;
        if (m > (__int128(1) << 100)) return false;
    }
    mantissa = neg ? -m : m;
    scale = s;
    return true;
}

// decimalOf of a factor. The rules multiply by a few fixed factors, row after row: each is taken
// apart once per thread and found again by its bits.
bool factorDecimalOf(double v, __int128& mantissa, int& scale)
{
    struct Entry {
        quint64 bits;
        __int128 mantissa;
        int scale;
        bool ok;
    };
    constexpr int kEntries = 8;
    thread_local Entry entries[kEntries];
    thread_local int used = 0, next = 0;
    quint64 bits;
    std::memcpy(&bits, &v, sizeof bits);
    for (int i = 0; i < used; ++i)
        if (entries[i].bits == bits) {
            mantissa = entries[i].mantissa;
            scale = entries[i].scale;
            return entries[i].ok;
        }
    // Failures are cached too. decimalOf then leaves both outputs as they came in, so callers must
    // go by the result.
    const bool ok = decimalOf(v, mantissa, scale);
    entries[next] = {bits, mantissa, scale, ok};
    next = (next + 1) % kEntries;
    if (used < kEntries) ++used;
    return ok;
}

__int128 pow10i(int n)
{
    __int128 p = 1;
    for (int i = 0; i < n; ++i) p *= 10;
    return p;
}

}  // namespace

Currency Currency::FromDouble(double value)
{
    __int128 m = 0;
    int scale = 0;
    if (!decimalOf(value, m, scale)) return Currency();
    // units = m × 10^4 / 10^scale
    if (scale <= 4) return FromUnits(qint64(m * pow10i(4 - scale)));
    // The mantissa has at most 15 digits here, so the value is below 10^-22 and would round to
    // zero anyway; the cut keeps pow10i within 128 bits.
    if (scale > 36) return Currency();
    // 12.34565 arrives as 123456500000000 / 10^13; divided by 10^9 that is 123456.5, and the tie
    // goes to the even 123456, or 12.3456.
    return FromUnits(divRoundEven(m, pow10i(scale - 4)));
}

bool Currency::TryParse(const QString& text, Currency& out)
{
    const QString t = text.trimmed();
    if (t.isEmpty()) return false;
    int i = 0;
    bool neg = false;
    if (t[0] == QLatin1Char('-') || t[0] == QLatin1Char('+')) {
        neg = t[0] == QLatin1Char('-');
        i = 1;
    }
    __int128 m = 0;
    int decimals = 0;
    bool dot = false;
    int digits = 0;
    for (; i < t.size(); ++i) {
        const QChar c = t[i];
        if (c == QLatin1Char('.')) {
            if (dot) return false;
            dot = true;
            continue;
        }
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
        // Stops at 31 digits, leading zeros included, so that m times 10^4 still fits 128 bits.
        if (digits > 30) return false;
        m = m * 10 + (c.unicode() - '0');
        ++digits;
        if (dot) ++decimals;
    }
    if (digits == 0) return false;
    if (neg) m = -m;
    qint64 units;
    if (decimals <= 4) {
        const __int128 u = m * pow10i(4 - decimals);
        if (u > std::numeric_limits<qint64>::max() || u < std::numeric_limits<qint64>::min()) return false;
        units = qint64(u);
    } else {
        units = divRoundEven(m, pow10i(decimals - 4));
    }
    out = FromUnits(units);
    return true;
}

QString Currency::Text2() const
{
    // cents, half away from zero
    const qint64 a = units_ < 0 ? -units_ : units_;
    qint64 cents = a / 100;
    if (a % 100 >= 50) ++cents;
    QString s = QString::number(cents / 100) + QLatin1Char('.') + QStringLiteral("%1").arg(cents % 100, 2, 10, QLatin1Char('0'));
    // The sign depends on the rounded cents: -0.0049 gives 0.00, not -0.00.
    if (units_ < 0 && cents != 0) s.prepend(QLatin1Char('-'));
    return s;
}

QString Currency::Shortest() const
{
    const qint64 a = units_ < 0 ? -units_ : units_;
    QString s = QString::number(a / 10000);
    qint64 frac = a % 10000;
    if (frac != 0) {
        // Padding to four places keeps the leading zeros: for 0.0001 frac is 1 and must read 0001.
        QString f = QStringLiteral("%1").arg(frac, 4, 10, QLatin1Char('0'));
        while (f.endsWith(QLatin1Char('0'))) f.chop(1);
        s += QLatin1Char('.') + f;
    }
    if (units_ < 0) s.prepend(QLatin1Char('-'));
    return s;
}

Currency Currency::Mul(double factor) const
{
    __int128 m = 0;
    int scale = 0;
    if (!factorDecimalOf(factor, m, scale)) return Currency();
    if (scale > 30) return Currency();
    // 1.005 × 0.03 is 10050 × 0.03 = 301.5 units, a tie that goes to 302, or 0.0302.
    return FromUnits(divRoundEven(__int128(units_) * m, pow10i(scale)));
}

Currency Currency::Mul(Currency other) const
{
    return FromUnits(divRoundEven(__int128(units_) * other.units_, 10000));
}

Currency RoundToDigits(int digits, Currency value)
{
    // Exact on the decimal value: p in ten-thousandths.
    if (digits < -4) digits = -4;
    const __int128 p = pow10i(digits + 4);   // units per step
    // value / p + 0.500009 → (units + 0.500009 p) / p, truncated toward zero
    const __int128 u = value.Units();
    const __int128 k = 1000000;               // 0.500009 = 500009 / 1e6
    __int128 q;
    if (u >= 0) q = (u * k + 500009 * p) / (p * k);
    else {
        // For -0.125 with digits -2, p is 100 and u is -1250; the quotient of about -12.9
        // truncates to -12, giving -0.12 where +0.125 gives 0.13.
        const __int128 n = u * k - 400009 * p;   // negative; trunc toward zero
        q = n / (p * k);
    }
    return Currency::FromUnits(qint64(q * p));
}
