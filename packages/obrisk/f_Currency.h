#pragma once
// Currency: a fixed-point amount with four decimal places, held as a signed 64-bit count of
// ten-thousandths. Sums and differences are exact; products are rounded to a ten-thousandth,
// ties to even; amounts compare exactly. Texts: "%.2f" (cents, half away from zero on the exact
// value, as Format shows a currency) and the shortest decimal form (FloatToStr of the value:
// 100, 100.5, 0.0001).
#include <QString>
#include <QtGlobal>
#include <compare>

class Currency {
public:
    constexpr Currency() = default;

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
    // value × n exactly.
    constexpr Currency MulInt(qint64 n) const { return FromUnits(units_ * n); }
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
Currency RoundToDigits(int digits, Currency value);
