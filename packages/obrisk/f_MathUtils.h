#pragma once
// Rounding kinds of the rules, numbers as texts, and amounts compared with half a cent.
#include "obrisk_export.h"
#include <QString>

// Delphi Round: to the nearest integer, ties to even (banker's), on the binary value. Values
// beyond the range of qint64 give its nearest end; NaN gives 0.
OBRISK_EXPORT qint64 DelphiRound(double value);
// Money is rounded on its decimal value: the amount as its nearest 15-significant-digit decimal
// (what FormatFloat shows), so 58707.015 and 2.675 are ties although their binary forms lie a
// little below the half, and 1.005 is a tie too. `decimals` places (2 for cents; 0 or below
// rounds to units, tens, hundreds). The result is the double nearest to the rounded decimal; no
// negative zero; infinities and NaN come back as they are.
enum class TieRule { HalfEven, HalfAwayFromZero };
OBRISK_EXPORT double RoundDecimal(double value, int decimals, TieRule rule);
// Delphi RoundTo, ties to even, on the decimal value: for digit -2 the value rounded to cents
// (58707.015 gives 58707.02, 2228.065 gives 2228.06); for digit > 0 to 10^digit (1250, 2 gives 1200).
OBRISK_EXPORT double RoundTo(double value, int digit);
// Delphi SimpleRoundTo, ties away from zero, on the decimal value (2.675 gives 2.68, 1.005 gives
// 1.01, 1250 with digit 2 gives 1300).
OBRISK_EXPORT double SimpleRoundTo(double value, int digit = -2);
// Half away from zero to `decimals` places, on the decimal value (1.005 -> 1.01): what
// FormatFloat shows. Infinities and NaN give 0.
OBRISK_EXPORT double DecimalRound(double value, int decimals);
// Delphi Trunc: the whole number toward zero; saturated like DelphiRound.
OBRISK_EXPORT qint64 Trunc(double value);

// Delphi FormatFloat: '0' and '#' digit places, '.', ',' grouping, quoted literals, and up to
// three sections "positive;negative;zero". Rounds as DecimalRound does (half away from zero on
// the decimal value). No exponent forms.
OBRISK_EXPORT QString FormatFloat(const QString& format, double value);
// Delphi FloatToStr: shortest general form with 15 significant digits ("0.3", "100", "1E20").
OBRISK_EXPORT QString FloatToStr(double value);
// Delphi text-to-number conversions with defaults. Integers: optional leading blanks and sign,
// decimal or hexadecimal ("$1F", "0x1F"), nothing behind. Floats: '.' as decimal separator,
// optional exponent, blanks around allowed; no thousands separators, no "inf"/"nan".
OBRISK_EXPORT bool TryStrToInt(const QString& text, int& out);
OBRISK_EXPORT int StrToIntDef(const QString& text, int def);
OBRISK_EXPORT bool TryStrToInt64(const QString& text, qint64& out);
OBRISK_EXPORT bool TryStrToFloat(const QString& text, double& out);
// True when the text is written as a number the way TryStrToFloat reads one, whatever its size:
// "1e309" is, although TryStrToFloat refuses it (no double holds it).
OBRISK_EXPORT bool IsFloatText(const QString& text);
OBRISK_EXPORT double StrToFloatDef(const QString& text, double def);

// Amounts: equal when they differ by less than half a cent.
constexpr double kMoneyTolerance = 0.005;
OBRISK_EXPORT int CompareMoney(double a, double b);   // -1, 0, 1
OBRISK_EXPORT bool SameMoney(double a, double b);
OBRISK_EXPORT bool IsZeroMoney(double a);
