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

// UTF-16 written without a byte-order mark is known by where its NULs stand, and read; a binary
// file, whose NULs stand anywhere and which holds control characters, is no text.
TEST(TextEncoding, Utf16WithoutAMarkIsKnownByItsBytes)
{
    const QString text = u8("工号\t姓名\t应发工资\r\n001\t张三\t40964.82\r\n002\t😀\t1\r\n");
    QStringEncoder le(QStringConverter::Utf16LE), be(QStringConverter::Utf16BE);
    const QByteArray leBytes = le.encode(text), beBytes = be.encode(text);
    EXPECT_EQ(DetectTextEncoding(leBytes), TTextEncoding::Utf16LE);
    EXPECT_EQ(DecodeTextBytes(leBytes), text);
    EXPECT_TRUE(IsUtf16Text(leBytes));
    EXPECT_EQ(DetectTextEncoding(beBytes), TTextEncoding::Utf16BE);
    EXPECT_EQ(DecodeTextBytes(beBytes), text);
    // the head of a file may end inside a character
    EXPECT_EQ(DetectTextEncoding(leBytes.left(leBytes.size() - 3), true), TTextEncoding::Utf16LE);

    const QByteArray binaries[] = {
        QByteArray("PK\x03\x04\x14\x00\x06\x00\x08\x00\x00\x00!\x00", 16),
        QByteArray("\x01\x00\x02\x00\x03\x00\x04\x00", 8),       // control characters
        QByteArray("a\0b\0c\0", 5),                             // an odd length
        QByteArray("\x00\xD8\x41\x00\x42\x00", 6),               // a lone surrogate
        QByteArray("\0\0\0\0", 4),
        QByteArray("ab\0cde", 6),                              // neither lines nor fields
    };
    for (const QByteArray& b : binaries) {
        EXPECT_FALSE(IsUtf16Text(b)) << b.toHex().constData();
        EXPECT_NE(DetectTextEncoding(b), TTextEncoding::Utf16LE) << b.toHex().constData();
    }
}

// Fields as spreadsheet programs export them: quoted where a cell holds a blank, a comma, a quote
// or a tab, a doubled quote for one; what is not quoted so reads as it stands.
TEST(TextFields, QuotedFieldsReadWithoutTheirQuotes)
{
    struct Case {
        const char* line;
        QStringList fields;
    };
    const Case cases[] = {
        {"001\t\"John Smith\"\t\"40,964.82\"", {"001", "John Smith", "40,964.82"}},
        {"\"Beijing \"\"Chaoyang\"\" 1\"\tx", {"Beijing \"Chaoyang\" 1", "x"}},
        {"\"a\tb\"\tc", {"a\tb", "c"}},
        {"\"\"\t\"\"\"\"", {"", "\""}},
        {"a\t\t\"b\"\t", {"a", "", "b", ""}},
        {"", {""}},
        // not a quoted field: kept as written
        {"5\" pipe\tx", {"5\" pipe", "x"}},
        {"\"unclosed\tx", {"\"unclosed", "x"}},
        {"\"a\"b\tc", {"\"a\"b", "c"}},
        {" \"a\"\tc", {" \"a\"", "c"}},
    };
    for (const Case& c : cases) {
        const QString line = u8(c.line);
        EXPECT_EQ(SplitTextFields(line), c.fields) << c.line;
    }
    // the system's own joining reads back exactly, whatever the cells hold
    const QStringList cells{u8("张三"), "\"x\"", "a\tb", "line\nbreak", "5\" pipe", "", "\"", "Smith, John"};
    EXPECT_EQ(SplitTextFields(JoinTextFields(cells)), cells);
    EXPECT_EQ(JoinTextFields({"001", u8("张三"), "5\" pipe"}), u8("001\t张三\t5\" pipe"));
}

// The lines of a text file without their line ends and without the byte-order marks some writers
// put before every block, also before a quote and inside a number.
TEST(TextFields, LinesDropEveryByteOrderMark)
{
    const QString feff(QChar(0xFEFF));
    const QString text = feff + u8("工号\t证照号码\r\n001\t11") + feff + u8("0101\t") + feff + u8("\"2,0") + feff +
                         u8("54.51\"\r\n\r\n");
    QStringEncoder enc(QStringConverter::Utf16LE);
    const QStringList lines = TextFileLines(QByteArray("\xFF\xFE") + enc.encode(text));
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0], u8("工号\t证照号码"));
    EXPECT_EQ(SplitTextFields(lines[1]), (QStringList{"001", "110101", "2,054.51"}));
    EXPECT_EQ(lines[2], QString());
}
