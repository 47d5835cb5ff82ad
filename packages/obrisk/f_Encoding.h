#pragma once
// GBK / GB18030 at the edges of the system, widths counted in GBK bytes, and the text files
// users hand in (their encoding, their lines and fields).
// A character GBK cannot hold is written as '?' (one byte) and counted so.
#include "obrisk_export.h"
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>

OBRISK_EXPORT QByteArray ToGBK(const QString& text);
OBRISK_EXPORT QString FromGBK(const QByteArray& bytes);          // decodes GB18030, a superset of GBK
OBRISK_EXPORT QByteArray ToGB18030(const QString& text);
OBRISK_EXPORT QString FromGB18030(const QByteArray& bytes);
// True when every character of the text has a GBK form.
OBRISK_EXPORT bool IsGbkEncodable(const QString& text);

// Number of GBK bytes of the text (ASCII 1, Chinese 2).
OBRISK_EXPORT int GbkLength(const QString& text);
// The longest head of the text whose GBK form has at most `bytes` bytes; never splits a
// character (nor a surrogate pair).
OBRISK_EXPORT QString GbkLeft(const QString& text, int bytes);
// Cut to `width` GBK bytes, then padded with `fill` (one blank when empty) on the left
// (padLeft, text right-justified) or on the right until it holds `width` bytes.
OBRISK_EXPORT QString GbkPad(const QString& text, int width, const QString& fill = QStringLiteral(" "),
               bool padLeft = false);

// Encodings a text file from a user may be in.
enum class TTextEncoding { Utf8, Utf16LE, Utf16BE, GB18030 };
// The encoding of a text file, found from its bytes alone (never from the file's name): a
// byte-order mark decides (UTF-8, UTF-16 LE or BE); without one, UTF-16 is known by the NUL
// bytes of its ASCII characters (more of them in the high byte's place than in the low one's)
// when the bytes read in that order are text throughout (no control characters but tab, line
// ends, form feed and the old end mark); else bytes that are valid UTF-8 (plain ASCII included)
// are UTF-8 and anything else is GB18030, which reads every GBK text. With `head` the bytes are
// only the start of a file, so a character cut off at their end does not make them invalid.
OBRISK_EXPORT TTextEncoding DetectTextEncoding(const QByteArray& bytes, bool head = false);
// Length of the byte-order mark the bytes begin with (3 for UTF-8, 2 for UTF-16, else 0).
OBRISK_EXPORT int TextBomLength(const QByteArray& bytes);
// True for the bytes of a whole UTF-16 text file (by its byte-order mark or its NULs), which hold
// NULs like a binary file's.
inline bool IsUtf16Text(const QByteArray& bytes)
{
    const TTextEncoding e = DetectTextEncoding(bytes);
    return e == TTextEncoding::Utf16LE || e == TTextEncoding::Utf16BE;
}

// The text of a text file, byte-order mark dropped. An XML document without a byte-order mark
// that declares its encoding (UTF-8, or GBK/GB2312/GB18030) is read as declared; every other
// file as DetectTextEncoding finds it.
OBRISK_EXPORT QString DecodeTextBytes(const QByteArray& bytes);

// ---- Delimited text, as the system writes it and as spreadsheet programs export it

// The lines of a delimited text file (tab-separated as a rule): the bytes decoded as
// DecodeTextBytes does, split at each LF, a CR before it dropped. Every U+FEFF is left out: some
// programs put a byte-order mark before each block they write, so that one stands anywhere in
// the text, inside a number as well as before a quote.
OBRISK_EXPORT QStringList TextFileLines(const QByteArray& bytes);
// The fields of one line. A field that begins with a double quote and whose closing quote is
// followed by the separator or the line's end is read without its quotes, a doubled quote inside
// it standing for one and a separator inside it splitting nothing (a spreadsheet program quotes
// so a cell that holds a blank, a comma, a quote or the separator); every other field is read as
// it stands, quotes and all. So the system's own exports (never quoted) read as they always did.
OBRISK_EXPORT QStringList SplitTextFields(QStringView line, QChar separator = QLatin1Char('\t'));
// The line that SplitTextFields reads back as exactly `fields`: a field holding the separator or
// a line end, or beginning with a double quote, is written in quotes; every other as it stands.
OBRISK_EXPORT QString JoinTextFields(const QStringList& fields, QChar separator = QLatin1Char('\t'));
