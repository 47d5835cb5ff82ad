#pragma once
// Rounding kinds of the rules, numbers as texts, and amounts compared with half a cent.
#include <QString>

// Delphi Round: to the nearest integer, ties to even (banker's), on the binary value.
qint64 DelphiRound(double value);
// Delphi RoundTo, ties to even: for digit -2 the value × 100 rounded to the nearest integer and
// divided by 100 ("× 10^-digit, round, ÷ 10^-digit"; for digit > 0 "÷ 10^digit, round, × 10^digit").
// The product is taken in extended precision, as the original floating-point unit does, so a
// value whose binary form lies a little below a half cent (2.675) rounds down and only exact
// binary halves (0.125, 0.375) go to the even neighbour.
double RoundTo(double value, int digit);
// Delphi SimpleRoundTo: ties away from zero: Int(value / 10^digit ± 0.5) * 10^digit, in doubles
// (2.675 gives 2.68, 1.005 gives 1.00). For rules that say "rounded to cents, ties to even" use
// RoundTo; for what a formatted amount shows use DecimalRound.
double SimpleRoundTo(double value, int digit = -2);
// Half away from zero on the decimal digits of the value's 15-significant-digit form:
// 1.005 -> 1.01 with decimals 2 (what FormatFloat shows).
double DecimalRound(double value, int decimals);
// Delphi Trunc: the integer part, toward zero.
qint64 Trunc(double value);

// Delphi FormatFloat: '0' and '#' digit places, '.', ',' grouping, quoted literals, and up to
// three sections "positive;negative;zero". Rounds half away from zero on the value's
// 15-significant-digit decimal form. No exponent forms.
QString FormatFloat(const QString& format, double value);
// Delphi FloatToStr: shortest general form with 15 significant digits ("0.3", "100", "1E20").
QString FloatToStr(double value);
// Delphi text-to-number conversions with defaults. Integers: optional leading blanks and sign,
// decimal or hexadecimal ("$1F", "0x1F"), nothing behind. Floats: '.' as decimal separator,
// optional exponent, blanks around allowed; no thousands separators, no "inf"/"nan".
bool TryStrToInt(const QString& text, int& out);
int StrToIntDef(const QString& text, int def);
bool TryStrToInt64(const QString& text, qint64& out);
bool TryStrToFloat(const QString& text, double& out);
double StrToFloatDef(const QString& text, double def);

// Amounts: equal when they differ by less than half a cent.
constexpr double kMoneyTolerance = 0.005;
int CompareMoney(double a, double b);   // -1, 0, 1
bool SameMoney(double a, double b);
bool IsZeroMoney(double a);
