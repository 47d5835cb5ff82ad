#pragma once
// GBK / GB18030 at the edges of the system, and widths counted in GBK bytes.
// A character GBK cannot hold is written as '?' (one byte) and counted so.
#include <QByteArray>
#include <QString>

QByteArray ToGBK(const QString& text);
QString FromGBK(const QByteArray& bytes);          // decodes GB18030, a superset of GBK
QByteArray ToGB18030(const QString& text);
QString FromGB18030(const QByteArray& bytes);
// True when every character of the text has a GBK form.
bool IsGbkEncodable(const QString& text);

// Number of GBK bytes of the text (ASCII 1, Chinese 2).
int GbkLength(const QString& text);
// The longest head of the text whose GBK form has at most `bytes` bytes; never splits a
// character (nor a surrogate pair).
QString GbkLeft(const QString& text, int bytes);
// Cut to `width` GBK bytes, then padded with `fill` (one blank when empty) on the left
// (padLeft, text right-justified) or on the right until it holds `width` bytes.
QString GbkPad(const QString& text, int width, const QString& fill = QStringLiteral(" "),
               bool padLeft = false);

// Bytes of a text file: UTF-8 when it begins with a UTF-8 byte-order mark or is an XML document
// declaring encoding="UTF-8"; else GB18030 (which reads every GBK text as GBK).
QString DecodeTextBytes(const QByteArray& bytes);
