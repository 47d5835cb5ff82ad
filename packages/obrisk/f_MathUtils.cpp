#include "f_MathUtils.h"

#include <QRegularExpression>
#include <QStringList>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace {

// Delphi IntPower(10, digit): negative powers as the reciprocal of the positive one.
double power10(int digit)
{
    double p = 1;
    for (int i = 0; i < std::abs(digit); ++i)
        p *= 10;
    return digit < 0 ? 1 / p : p;
}

// The value's decimal digits rounded half away from zero to `decimals` places, starting from
// its 15 significant digits. `intPart` holds at least one digit; `fracPart` exactly `decimals`.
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

Decimal toDecimal(double value, int decimals)
{
    Decimal d;
    d.negative = std::signbit(value);
    if (!std::isfinite(value) || value == 0) {
        d.intPart = QStringLiteral("0");
        d.fracPart = QString(decimals, u'0');
        return d;
    }
    char buf[64] = {};
    std::to_chars(buf, buf + sizeof buf - 1, std::fabs(value), std::chars_format::scientific, 14);
    // buf: d.dddddddddddddde[+-]xx
    QString digits;
    digits += QLatin1Char(buf[0]);
    for (int i = 2; i < 16; ++i)
        digits += QLatin1Char(buf[i]);
    const int exp = std::atoi(buf + 17);   // value = 0.digits * 10^(exp + 1)
    int intDigits = exp + 1;
    int keep = intDigits + decimals;   // digits kept from the left
    if (keep < 0) {
        d.intPart = QStringLiteral("0");
        d.fracPart = QString(decimals, u'0');
        return d;
    }
    if (keep < digits.size()) {
        const bool up = digits.at(keep) >= u'5';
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
        d.intPart = digits.left(intDigits);
        d.fracPart = digits.mid(intDigits);
    } else {
        d.intPart = QStringLiteral("0");
        d.fracPart = QString(-intDigits, u'0') + digits;
        d.fracPart.truncate(decimals);
    }
    if (d.fracPart.size() < decimals)
        d.fracPart += QString(decimals - d.fracPart.size(), u'0');
    qsizetype nz = 0;
    while (nz + 1 < d.intPart.size() && d.intPart.at(nz) == u'0')
        ++nz;
    d.intPart.remove(0, nz);
    if (d.intPart.isEmpty())
        d.intPart = QStringLiteral("0");
    return d;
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
    const Decimal d = toDecimal(std::fabs(value), fracMax);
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

qint64 DelphiRound(double value) { return qint64(std::nearbyint(value)); }

double RoundTo(double value, int digit)
{
    if (!std::isfinite(value))
        return value;
    long double p = 1;
    for (int i = 0; i < std::abs(digit); ++i)
        p *= 10;
    const long double v = value;
    if (digit < 0)
        return double(std::nearbyintl(v * p) / p);
    return double(std::nearbyintl(v / p) * p);
}

double SimpleRoundTo(double value, int digit)
{
    const double f = power10(digit);
    if (value < 0)
        return std::trunc(value / f - 0.5) * f;
    return std::trunc(value / f + 0.5) * f;
}

double DecimalRound(double value, int decimals)
{
    const Decimal d = toDecimal(value, decimals);
    QString text = d.intPart;
    if (!d.fracPart.isEmpty())
        text += u'.' + d.fracPart;
    const double r = text.toDouble();
    return d.negative && !d.isZero() ? -r : r;
}

qint64 Trunc(double value) { return qint64(std::trunc(value)); }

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
    const bool zero = toDecimal(value, fracMax).isZero();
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

bool TryStrToFloat(const QString& text, double& out)
{
    static const QRegularExpression re(
        QStringLiteral("^\\s*[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?\\s*$"));
    if (!re.match(text).hasMatch())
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
