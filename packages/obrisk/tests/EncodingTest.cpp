#include "f_Encoding.h"

#include <QStringEncoder>
#include <gtest/gtest.h>

namespace {

QString u8(const char* s) { return QString::fromUtf8(s); }

QByteArray utf16(const QString& text, QStringConverter::Encoding enc)
{
    QStringEncoder e(enc, QStringConverter::Flag::WriteBom);
    return e.encode(text);
}

}  // namespace

// The encoding comes from the bytes: byte-order mark, then valid UTF-8, then GB18030.
TEST(TextEncoding, FoundFromTheBytes)
{
    const QString text = u8("身份证\t姓名\r\n110101199001011234\t张三\r\n");
    const QByteArray cut = text.toUtf8().left(2);   // inside the first character
    struct Case {
        const char* what;
        QByteArray bytes;
        TTextEncoding want;
        QString decoded;
    };
    const Case cases[] = {
        {"utf-8 without a mark", text.toUtf8(), TTextEncoding::Utf8, text},
        {"utf-8 with a mark", "\xEF\xBB\xBF" + text.toUtf8(), TTextEncoding::Utf8, text},
        {"utf-16 le", utf16(text, QStringConverter::Utf16LE), TTextEncoding::Utf16LE, text},
        {"utf-16 be", utf16(text, QStringConverter::Utf16BE), TTextEncoding::Utf16BE, text},
        {"gbk", ToGBK(text), TTextEncoding::GB18030, text},
        {"gb18030 beyond gbk", ToGB18030(u8("𠀀")), TTextEncoding::GB18030, u8("𠀀")},
        {"ascii", "a\tb\r\n", TTextEncoding::Utf8, "a\tb\r\n"},
        {"empty", QByteArray(), TTextEncoding::Utf8, QString()},
        // a whole file cut inside a character is no longer valid UTF-8
        {"utf-8 cut short", cut, TTextEncoding::GB18030, FromGB18030(cut)},
        {"overlong utf-8", "\xC0\xAF", TTextEncoding::GB18030, FromGB18030("\xC0\xAF")},
        {"utf-8 surrogate", "\xED\xA0\x80", TTextEncoding::GB18030, FromGB18030("\xED\xA0\x80")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DetectTextEncoding(c.bytes), c.want) << c.what;
        EXPECT_EQ(DecodeTextBytes(c.bytes), c.decoded) << c.what;
    }
    // the head of a longer file may end inside a character
    EXPECT_EQ(DetectTextEncoding(cut, true), TTextEncoding::Utf8);
    EXPECT_EQ(DetectTextEncoding("\xD6\xD0", true), TTextEncoding::GB18030);
    EXPECT_EQ(TextBomLength("\xEF\xBB\xBFx"), 3);
    EXPECT_EQ(TextBomLength("\xFF\xFEx"), 2);
    EXPECT_EQ(TextBomLength("x"), 0);
}

TEST(TextEncoding, XmlDeclarationIsHonoured)
{
    // bytes valid as UTF-8 in a document declared GBK stay GBK
    const QByteArray gbkDoc = "<?xml version=\"1.0\" encoding=\"GBK\"?><a>\xE4\xB8\xAD</a>";
    EXPECT_EQ(DecodeTextBytes(gbkDoc), FromGB18030(gbkDoc));
    EXPECT_EQ(DecodeTextBytes("<?xml version=\"1.0\" encoding=\"UTF-8\"?><a>\xE4\xB8\xAD</a>"),
              u8("<?xml version=\"1.0\" encoding=\"UTF-8\"?><a>中</a>"));
}

// A text that begins with U+FEFF: its GBK bytes and its GBK length agree, so fixed-width fields
// after it keep their places.
TEST(TextEncoding, LeadingByteOrderMarkCharacterKeepsTheGbkLength)
{
    const QString s = QString(QChar(0xFEFF)) + QString::fromUtf8("张三");
    EXPECT_EQ(ToGBK(s).size(), GbkLength(s));
    EXPECT_EQ(ToGBK(GbkPad(s, 10)).size(), 10);
    const QString mid = QString::fromUtf8("张") + QChar(0xFEFF) + QString::fromUtf8("三");
    EXPECT_EQ(ToGBK(mid).size(), GbkLength(mid));
}

// Characters without a GBK form count as the bytes the encoder writes for them: '?' for most,
// nothing for those it leaves out, so fixed-width fields after them keep their places.
TEST(TextEncoding, CharactersWithoutAGbkFormCountAsWritten)
{
    const QString texts[] = {
        QString::fromUtf8(QByteArray::fromHex("ffbbfeefbfb7")),   // replacement characters, then U+FFF7
        QString::fromUtf8("张") + QChar(0xFFF0) + QString::fromUtf8("三") + QChar(0xFFFD),
        QString(QChar(0xFFF8)) + QChar(0xD800) + QString::fromUtf8("\xF0\x9F\x98\x80"),   // a lone surrogate, an emoji
        QString::fromUtf8(QByteArray::fromHex("f3a08082")) + QString::fromUtf8("张"),   // a tag character
    };
    for (const QString& s : texts) {
        SCOPED_TRACE(s.toStdString());
        EXPECT_EQ(ToGBK(s).size(), GbkLength(s));
        EXPECT_EQ(ToGBK(GbkPad(s, 12)).size(), 12);
        EXPECT_LE(ToGBK(GbkLeft(s, 3)).size(), 3);
    }
}
