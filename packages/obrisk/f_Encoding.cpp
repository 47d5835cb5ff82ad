#include "f_Encoding.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <array>
#include <atomic>

namespace {

QByteArray encodeWith(const char* name, const QString& text)
{
    QStringEncoder enc(name);
    return enc.encode(text);
}

QString decodeWith(const char* name, const QByteArray& bytes)
{
    QStringDecoder dec(name);
    return dec.decode(bytes);
}

// GBK width of each BMP character, filled on first use (0 = not yet known).
std::array<std::atomic<quint8>, 65536> g_width{};

int bmpWidth(char16_t c)
{
    if (c < 0x80)
        return 1;
    if (c >= 0xD800 && c <= 0xDFFF)
        return 1;   // a lone surrogate is written as '?'
    quint8 w = g_width[c].load(std::memory_order_relaxed);
    if (w == 0) {
        QStringEncoder enc("GBK");
        const QByteArray b = enc.encode(QStringView(&c, 1));
        w = enc.hasError() || b.isEmpty() ? 1 : quint8(b.size());
        g_width[c].store(w, std::memory_order_relaxed);
    }
    return w;
}

// Width of the character at i, and how many QChars it spans.
int charWidth(const QString& s, qsizetype i, qsizetype& span)
{
    const QChar c = s.at(i);
    if (c.isHighSurrogate() && i + 1 < s.size() && s.at(i + 1).isLowSurrogate()) {
        span = 2;
        return 1;   // outside the BMP: GBK has no form, written as '?'
    }
    span = 1;
    return bmpWidth(c.unicode());
}

}  // namespace

QByteArray ToGBK(const QString& text) { return encodeWith("GBK", text); }
QString FromGBK(const QByteArray& bytes) { return decodeWith("GB18030", bytes); }
QByteArray ToGB18030(const QString& text) { return encodeWith("GB18030", text); }
QString FromGB18030(const QByteArray& bytes) { return decodeWith("GB18030", bytes); }

bool IsGbkEncodable(const QString& text)
{
    QStringEncoder enc("GBK");
    const QByteArray bytes = enc.encode(text);
    Q_UNUSED(bytes);
    return !enc.hasError();
}

int GbkLength(const QString& text)
{
    int n = 0;
    for (qsizetype i = 0; i < text.size();) {
        qsizetype span = 1;
        n += charWidth(text, i, span);
        i += span;
    }
    return n;
}

QString GbkLeft(const QString& text, int bytes)
{
    if (bytes <= 0)
        return QString();
    int n = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        qsizetype span = 1;
        const int w = charWidth(text, i, span);
        if (n + w > bytes)
            break;
        n += w;
        i += span;
    }
    return text.left(i);
}

QString GbkPad(const QString& text, int width, const QString& fill, bool padLeft)
{
    const QString f = fill.isEmpty() ? QStringLiteral(" ") : fill;
    QString s = GbkLeft(text, width);
    int len = GbkLength(s);
    const int fl = GbkLength(f);
    while (len < width) {
        if (padLeft)
            s.prepend(f);
        else
            s.append(f);
        len += fl;
    }
    return s;
}

QString DecodeTextBytes(const QByteArray& bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.constData() + 3, bytes.size() - 3);
    if (bytes.startsWith("<?xml")) {
        const qsizetype end = bytes.indexOf("?>");
        const QByteArray decl = bytes.left(end < 0 ? 200 : end).toLower();
        const qsizetype at = decl.indexOf("encoding");
        if (at >= 0) {
            const QByteArray rest = decl.mid(at + 8);
            if (rest.contains("utf-8") || rest.contains("utf8"))
                return QString::fromUtf8(bytes);
        }
    }
    return FromGB18030(bytes);
}
