#pragma once
// GBK / GB18030 at the edges of the system, and widths counted in GBK bytes.
// A character GBK cannot hold is written as '?' (one byte) and counted so.
#include "obrisk_export.h"
#include <QByteArray>
#include <QString>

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
// byte-order mark decides (UTF-8, UTF-16 LE or BE); without one, bytes that are valid UTF-8
// (plain ASCII included) are UTF-8 and anything else is GB18030, which reads every GBK text.
// With `head` the bytes are only the start of a file, so a character cut off at their end does
// not make them invalid UTF-8.
OBRISK_EXPORT TTextEncoding DetectTextEncoding(const QByteArray& bytes, bool head = false);
// Length of the byte-order mark the bytes begin with (3 for UTF-8, 2 for UTF-16, else 0).
OBRISK_EXPORT int TextBomLength(const QByteArray& bytes);
// True for a UTF-16 text (by its byte-order mark), whose bytes hold NULs like a binary file's.
inline bool IsUtf16Text(const QByteArray& bytes)
{
    const TTextEncoding e = DetectTextEncoding(bytes, true);
    return e == TTextEncoding::Utf16LE || e == TTextEncoding::Utf16BE;
}

// The text of a text file, byte-order mark dropped. An XML document without a byte-order mark
// that declares its encoding (UTF-8, or GBK/GB2312/GB18030) is read as declared; every other
// file as DetectTextEncoding finds it.
OBRISK_EXPORT QString DecodeTextBytes(const QByteArray& bytes);
