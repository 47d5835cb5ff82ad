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

// GBK width of each BMP character plus one, filled on first use (0 = not yet known).
std::array<std::atomic<quint8>, 65536> g_width{};

int bmpWidth(char16_t c)
{
    if (c < 0x80)
        return 1;
    if (c == 0xFEFF)
        return 0;   // the zero-width no-break space has no GBK form: ToGBK leaves it out
    if (c >= 0xD800 && c <= 0xDFFF)
        return 1;   // a lone surrogate is written as '?'
    quint8 w = g_width[c].load(std::memory_order_relaxed);
    if (w == 0) {
        // As many bytes as the encoder writes for it: '?' for most characters without a GBK form,
        // nothing for the few it leaves out (U+FFF0 … U+FFF8, for one).
        QStringEncoder enc("GBK");
        const QByteArray b = enc.encode(QStringView(&c, 1));
        w = quint8(b.size() + 1);
        g_width[c].store(w, std::memory_order_relaxed);
    }
    return w - 1;
}

// Width of the character at i, and how many QChars it spans.
int charWidth(const QString& s, qsizetype i, qsizetype& span)
{
    const QChar c = s.at(i);
    if (c.isHighSurrogate() && i + 1 < s.size() && s.at(i + 1).isLowSurrogate()) {
        // Outside the BMP GBK has no form: mostly written as '?', a few (tag characters) left
        // out. Rare enough to ask the encoder each time.
        span = 2;
        QStringEncoder enc("GBK");
        const QByteArray b = enc.encode(QStringView(s).mid(i, 2));
        return int(b.size());
    }
    span = 1;
    return bmpWidth(c.unicode());
}

}  // namespace

// U+FEFF (a byte-order mark or zero-width no-break space) has no GBK form and is left out
// wherever it stands, as GbkLength counts it, so fixed-width fields keep their places.
QByteArray ToGBK(const QString& text)
{
    if (!text.contains(QChar(0xFEFF)))
        return encodeWith("GBK", text);
    QString t = text;
    t.remove(QChar(0xFEFF));
    return encodeWith("GBK", t);
}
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

int TextBomLength(const QByteArray& bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return 3;
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF"))
        return 2;
    return 0;
}

namespace {

// The bytes as UTF-8 when they are valid UTF-8 throughout; `head` lets a character cut off at
// the end pass (a stateful decoder keeps it pending instead of reporting it).
bool decodeValidUtf8(const QByteArray& bytes, bool head, QString* text)
{
    QStringDecoder dec(QStringConverter::Utf8,
                       head ? QStringConverter::Flag::Default : QStringConverter::Flag::Stateless);
    QString out = dec.decode(bytes);
    if (dec.hasError())
        return false;
    if (text)
        *text = std::move(out);
    return true;
}

// The encoding an XML declaration names, when it names one of UTF-8 or the GB family.
bool declaredXmlEncoding(const QByteArray& bytes, TTextEncoding& enc)
{
    if (!bytes.startsWith("<?xml"))
        return false;
    const qsizetype end = bytes.indexOf("?>");
    const QByteArray decl = bytes.left(end < 0 ? 200 : end).toLower();
    const qsizetype at = decl.indexOf("encoding");
    if (at < 0)
        return false;
    const QByteArray rest = decl.mid(at + 8);
    if (rest.contains("utf-8") || rest.contains("utf8")) {
        enc = TTextEncoding::Utf8;
        return true;
    }
    if (rest.contains("gbk") || rest.contains("gb2312") || rest.contains("gb18030")) {
        enc = TTextEncoding::GB18030;
        return true;
    }
    return false;
}

}  // namespace

TTextEncoding DetectTextEncoding(const QByteArray& bytes, bool head)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return TTextEncoding::Utf8;
    if (bytes.startsWith("\xFF\xFE"))
        return TTextEncoding::Utf16LE;
    if (bytes.startsWith("\xFE\xFF"))
        return TTextEncoding::Utf16BE;
    return decodeValidUtf8(bytes, head, nullptr) ? TTextEncoding::Utf8 : TTextEncoding::GB18030;
}

QString DecodeTextBytes(const QByteArray& bytes)
{
    const int bom = TextBomLength(bytes);
    TTextEncoding enc = TTextEncoding::GB18030;
    if (bom == 0 && declaredXmlEncoding(bytes, enc))
        return enc == TTextEncoding::Utf8 ? QString::fromUtf8(bytes) : FromGB18030(bytes);
    const QByteArrayView body = QByteArrayView(bytes).sliced(bom);
    if (bom == 0) {
        QString text;
        if (decodeValidUtf8(bytes, false, &text))
            return text;
        return FromGB18030(bytes);
    }
    switch (DetectTextEncoding(bytes)) {
    case TTextEncoding::Utf16LE: return QStringDecoder(QStringConverter::Utf16LE).decode(body);
    case TTextEncoding::Utf16BE: return QStringDecoder(QStringConverter::Utf16BE).decode(body);
    default: return QString::fromUtf8(body);
    }
}
