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

// A character that may stand in text as people save it: no control character but tab, line
// ends, form feed and the old end mark, no DEL, no non-character.
bool isTextChar(char16_t c)
{
    if (c < 0x20)
        return c == '\t' || c == '\n' || c == '\r' || c == 0x0C || c == 0x1A;
    return c != 0x7F && c != 0xFFFE && c != 0xFFFF;
}

// UTF-16 without a byte-order mark (what a program writes asked for "UTF-16LE"): the only text
// whose bytes hold NULs, most of them in the high byte of its ASCII characters; read in that
// order it is text throughout and has lines or fields (a tab or a line end). A binary file
// fails the last tests.
bool bomlessUtf16(const QByteArray& bytes, bool head, TTextEncoding& enc)
{
    qsizetype even = 0, odd = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i)
        if (bytes[i] == '\0')
            ++((i & 1) ? odd : even);
    if (even == odd)   // none at all, or no order they favour
        return false;
    if (!head && bytes.size() % 2 != 0)
        return false;
    enc = odd > even ? TTextEncoding::Utf16LE : TTextEncoding::Utf16BE;
    QStringDecoder dec(enc == TTextEncoding::Utf16LE ? QStringConverter::Utf16LE : QStringConverter::Utf16BE,
                       head ? QStringConverter::Flag::Default : QStringConverter::Flag::Stateless);
    const QString text = dec.decode(bytes);
    if (dec.hasError() || (!text.contains(QLatin1Char('\t')) && !text.contains(QLatin1Char('\n'))))
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (!isTextChar(c.unicode()))
            return false;
        if (c.isSurrogate()) {
            // a pair, or a high surrogate cut off at the end of a head
            if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
                ++i;
            else if (!(head && c.isHighSurrogate() && i + 1 == text.size()))
                return false;
        }
    }
    return true;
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
    TTextEncoding utf16 = TTextEncoding::Utf16LE;
    if (bomlessUtf16(bytes, head, utf16))
        return utf16;
    return decodeValidUtf8(bytes, head, nullptr) ? TTextEncoding::Utf8 : TTextEncoding::GB18030;
}

QString DecodeTextBytes(const QByteArray& bytes)
{
    const int bom = TextBomLength(bytes);
    TTextEncoding enc = TTextEncoding::GB18030;
    if (bom == 0 && declaredXmlEncoding(bytes, enc))
        return enc == TTextEncoding::Utf8 ? QString::fromUtf8(bytes) : FromGB18030(bytes);
    const QByteArrayView body = QByteArrayView(bytes).sliced(bom);
    TTextEncoding utf16 = TTextEncoding::Utf16LE;
    if (bom == 0 && !bomlessUtf16(bytes, false, utf16)) {
        QString text;
        if (decodeValidUtf8(bytes, false, &text))
            return text;
        return FromGB18030(bytes);
    }
    switch (bom == 0 ? utf16 : DetectTextEncoding(bytes)) {
    case TTextEncoding::Utf16LE: return QStringDecoder(QStringConverter::Utf16LE).decode(body);
    case TTextEncoding::Utf16BE: return QStringDecoder(QStringConverter::Utf16BE).decode(body);
    default: return QString::fromUtf8(body);
    }
}

QStringList TextFileLines(const QByteArray& bytes)
{
    QString text = DecodeTextBytes(bytes);
    text.remove(QChar(0xFEFF));
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString& l : lines)
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
    return lines;
}

QStringList SplitTextFields(QStringView line, QChar separator)
{
    if (!line.contains(QLatin1Char('"'))) {
        // every field as it stands, the list made as long as the line has fields
        QStringList out;
        out.reserve(line.count(separator) + 1);
        qsizetype at = 0;
        for (qsizetype end; (end = line.indexOf(separator, at)) >= 0; at = end + 1)
            out.emplaceBack(line.sliced(at, end - at).toString());
        out.emplaceBack(line.sliced(at).toString());
        return out;
    }
    QStringList out;
    const qsizetype n = line.size();
    qsizetype at = 0;
    for (;;) {
        if (at < n && line[at] == QLatin1Char('"')) {
            // A quoted field: up to the quote that is not doubled, which must end the field.
            QString value;
            qsizetype i = at + 1;
            bool closed = false;
            while (i < n) {
                const qsizetype quote = line.indexOf(QLatin1Char('"'), i);
                if (quote < 0)
                    break;
                value += line.sliced(i, quote - i);
                if (quote + 1 < n && line[quote + 1] == QLatin1Char('"')) {
                    value += QLatin1Char('"');
                    i = quote + 2;
                    continue;
                }
                closed = true;
                i = quote + 1;
                break;
            }
            if (closed && (i == n || line[i] == separator)) {
                out << value;
                if (i == n)
                    return out;
                at = i + 1;
                continue;
            }
        }
        // A field as it stands, up to the next separator.
        qsizetype end = line.indexOf(separator, at);
        if (end < 0)
            end = n;
        out << line.sliced(at, end - at).toString();
        if (end == n)
            return out;
        at = end + 1;
    }
}

QString JoinTextFields(const QStringList& fields, QChar separator)
{
    QString line;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0)
            line += separator;
        const QString& f = fields[i];
        if (f.startsWith(QLatin1Char('"')) || f.contains(separator) || f.contains(QLatin1Char('\n')) ||
            f.contains(QLatin1Char('\r'))) {
            QString quoted = f;
            quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
            line += QLatin1Char('"') + quoted + QLatin1Char('"');
        } else {
            line += f;
        }
    }
    return line;
}
