#pragma once
// Currency: a fixed-point amount with four decimal places, held as a signed 64-bit count of
// ten-thousandths. Sums and differences are exact; products are rounded to a ten-thousandth,
// ties to even; amounts compare exactly. Texts: "%.2f" (cents, half away from zero on the exact
// value, as Format shows a currency) and the shortest decimal form (FloatToStr of the value:
// 100, 100.5, 0.0001).
#include "obrisk_export.h"
#include <QString>
#include <QtGlobal>
#include <compare>
#include <limits>

class OBRISK_EXPORT Currency {
public:
    constexpr Currency() = default;
    static constexpr qint64 kMaxUnits = std::numeric_limits<qint64>::max();
    static constexpr qint64 kMinUnits = std::numeric_limits<qint64>::min();

    static constexpr Currency FromUnits(qint64 units) { Currency c; c.units_ = units; return c; }
    // The double's decimal value (15 significant digits) rounded to a ten-thousandth, ties to even.
    static Currency FromDouble(double value);
    static constexpr Currency FromInt(qint64 whole) { return FromUnits(whole * 10000); }
    // A plain decimal text ("-12.5", "1,234.56" is refused: remove grouping first); blanks
    // around allowed; more than four decimals rounded ties to even. False for anything else
    // and for values beyond ±922337203685477.
    static bool TryParse(const QString& text, Currency& out);

    constexpr qint64 Units() const { return units_; }
    double ToDouble() const { return double(units_) / 10000.0; }
    QString Text2() const;         // "%.2f"
    QString Shortest() const;      // shortest decimal form

    constexpr Currency operator+(Currency o) const { return FromUnits(units_ + o.units_); }
    constexpr Currency operator-(Currency o) const { return FromUnits(units_ - o.units_); }
    constexpr Currency operator-() const { return FromUnits(-units_); }
    Currency& operator+=(Currency o) { units_ += o.units_; return *this; }
    Currency& operator-=(Currency o) { units_ -= o.units_; return *this; }
    // value × factor rounded to a ten-thousandth, ties to even (the factor taken at its decimal value).
    Currency Mul(double factor) const;
    // value × n exactly; a product past the range gives its nearest end, never a wrapped value.
    constexpr Currency MulInt(qint64 n) const
    {
        qint64 u = 0;
        if (__builtin_mul_overflow(units_, n, &u)) u = (units_ < 0) != (n < 0) ? kMinUnits : kMaxUnits;
        return FromUnits(u);
    }
    // value × n, value + other: false (out untouched) when the result leaves the range.
    bool TryMulInt(qint64 n, Currency& out) const
    {
        qint64 u = 0;
        if (__builtin_mul_overflow(units_, n, &u)) return false;
        out = FromUnits(u);
        return true;
    }
    bool TryAdd(Currency other, Currency& out) const
    {
        qint64 u = 0;
        if (__builtin_add_overflow(units_, other.units_, &u)) return false;
        out = FromUnits(u);
        return true;
    }
    // value × other rounded to a ten-thousandth, ties to even.
    Currency Mul(Currency other) const;

    constexpr auto operator<=>(const Currency&) const = default;
    constexpr bool IsZero() const { return units_ == 0; }
    constexpr bool IsNegative() const { return units_ < 0; }

private:
    qint64 units_ = 0;
};

// Delphi-style RoundToDigits of a currency value: p = 10^digits; for a value ≥ 0
// Trunc(value / p + 0.500009) × p, for a negative value Trunc(value / p − 0.400009) × p.
// With digits -2: 0.125 gives 0.13, 0.12499 gives 0.12.
OBRISK_EXPORT Currency RoundToDigits(int digits, Currency value);

// Amounts that come as doubles (answers, files, fields): the range a money column holds is the
// currency's, ±922,337,203,685,477 yuan; NaN and infinities lie outside it. Sums of such amounts
// are kept in cents and checked, so that a sum past the range is refused and never wraps.
namespace amountcheck {
inline constexpr double kColumnLimit = 922337203685477.0;
inline bool InColumnRange(double value) { return value >= -kColumnLimit && value <= kColumnLimit; }
// sum += cents; false (sum untouched) when the sum leaves the range a column holds.
inline bool AddCents(qint64& sum, qint64 cents)
{
    constexpr qint64 limit = qint64(kColumnLimit) * 100;
    qint64 s = 0;
    if (__builtin_add_overflow(sum, cents, &s) || s > limit || s < -limit) return false;
    sum = s;
    return true;
}
}  // namespace amountcheck
