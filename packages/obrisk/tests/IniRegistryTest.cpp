#include "f_SysUnit.h"

#include "TestSupport.h"

#include <QFile>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// Reads without text translation, so CR, LF and invalid bytes can be compared exactly.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// Collects shown messages for as long as it lives. The handler keeps a pointer to this object, so
// the destructor removes it before the list goes away.
struct MessageLog {
    MessageLog() { SetObriskMessageHandler([this](const QString& t) { texts.append(t); }); }
    ~MessageLog() { SetObriskMessageHandler(nullptr); }
    QStringList texts;
};

}  // namespace

TEST(IniFile, ReadsWithProfileSemantics)
{
    wexotest::TempWorkDir dir;
    const QString ini = wexotest::writeFile(dir.path(), "RarAzuzoziz.Ini",
        ToGBK(QString::fromUtf8(
            "; comment\r\n"
            "[SysConfig]\r\n"
            "  Name = 扣缴 义务人  \r\n"
            "Empty=\r\n"
            "Quoted=\"  padded  \"\r\n"
            "Bool2=2\r\n"
            "Hex=0x1F\r\n"
            "Dollar=$10\r\n"
            "Bad=12a\r\n"
            "Neg=-7\r\n"
            "Float=3.25\r\n"
            "Date=2008-02-29\r\n"
            "Stamp=2008-02-29 13:45:10\r\n"
            "Name=second\r\n"
            "[Other]\r\n"
            "Name=other\r\n")));

    QString s;
    // Section and key match without regard to case, and the first of two equal keys wins. Blanks
    // around the value are dropped.
    EXPECT_TRUE(ReadIniValueStr(ini, "sysconfig", "NAME", "d", s));
    EXPECT_EQ(s, QString::fromUtf8("扣缴 义务人"));
    EXPECT_TRUE(ReadIniValueStr(ini, "SysConfig", "Empty", "d", s));
    EXPECT_EQ(s, "");   // an empty value is not a missing key
    // True means that the file was there, not that the key was found: a missing key or section
    // also returns true, with the default in s.
    EXPECT_TRUE(ReadIniValueStr(ini, "SysConfig", "Missing", "d", s));
    EXPECT_EQ(s, "d");
    EXPECT_TRUE(ReadIniValueStr(ini, "NoSection", "Name", "d", s));
    EXPECT_EQ(s, "d");
    // One pair of quotes is removed, and the blanks inside them survive the trimming.
    ReadIniValueStr(ini, "SysConfig", "Quoted", "", s);
    EXPECT_EQ(s, "  padded  ");

    struct IntCase { const char* key; int want; };
    // -99 shows where the default was used: for text that isn't fully a number, for an empty value
    // and for a missing key. "0x1F" and "$10" are both read as hexadecimal, giving 31 and 16.
    for (const IntCase& c : {IntCase{"Bool2", 2}, {"Hex", 31}, {"Dollar", 16}, {"Bad", -99}, {"Neg", -7},
                             {"Empty", -99}, {"Missing", -99}}) {
        int v = 0;
        EXPECT_TRUE(ReadIniValueInt(ini, "SysConfig", c.key, -99, v));
        EXPECT_EQ(v, c.want) << c.key;
    }
    bool b = false;
    // Any integer other than zero counts as true, so 2 does.
    EXPECT_TRUE(ReadIniValueBool(ini, "SysConfig", "Bool2", false, b));
    EXPECT_TRUE(b);
    EXPECT_TRUE(ReadIniValueBool(ini, "SysConfig", "Bad", true, b));
    EXPECT_TRUE(b);   // not an integer: the default
    double f = 0;
    ReadIniValueFloat(ini, "SysConfig", "Float", 0, f);
    EXPECT_DOUBLE_EQ(f, 3.25);
    TDateTime t = 0;
    ReadIniValueDate(ini, "SysConfig", "Date", 0, t);
    EXPECT_EQ(DateToFormatStr(t), "2008-02-29");
    ReadIniValueDateTime(ini, "SysConfig", "Stamp", 0, t);
    EXPECT_EQ(DateTimeToFormatStr(t), "2008-02-29 13:45:10");

    // The old entry must be gone afterwards: a successful read replaces the list.
    QStringList lines{"stale"};
    EXPECT_TRUE(ReadIniSectionValue(ini, "SYSCONFIG", lines));
    ASSERT_EQ(lines.size(), 11);   // the repeated key reads once, with its first value
    EXPECT_EQ(lines.first(), QString::fromUtf8("Name=扣缴 义务人"));
    EXPECT_EQ(lines.last(), "Stamp=2008-02-29 13:45:10");
    EXPECT_TRUE(IniSectionIsExist(ini, "other"));
    EXPECT_FALSE(IniSectionIsExist(ini, "none"));
}

TEST(IniFile, MissingFileIsNeverCreated)
{
    wexotest::TempWorkDir dir;
    MessageLog log;
    const QString ini = dir.file("none.ini");
    QString s = "x";
    // Without the file the result is false, but s still receives the default, so a caller may use
    // it either way.
    EXPECT_FALSE(ReadIniValueStr(ini, "S", "K", "dflt", s));
    EXPECT_EQ(s, "dflt");
    int i = 1;
    EXPECT_FALSE(ReadIniValueInt(ini, "S", "K", 5, i));
    EXPECT_EQ(i, 5);
    EXPECT_FALSE(WriteIniValueString(ini, "S", "K", "v"));
    EXPECT_FALSE(WriteIniValueInt(ini, "S", "K", 1));
    // Unlike the single-value reads, a failed section read leaves its output as it was.
    QStringList list{"untouched"};
    EXPECT_FALSE(ReadIniSectionValue(ini, "S", list));
    EXPECT_EQ(list, QStringList{"untouched"});
    EXPECT_TRUE(log.texts.isEmpty());   // reads and writes tell nobody

    EXPECT_FALSE(IniSectionIsExist(ini, "S"));
    IniDeleteKey(ini, "S", "K");
    // Two messages, one from the section check and one from the key deletion above.
    EXPECT_EQ(log.texts, QStringList(2, ini + QString::fromUtf8("不存在！")));
    EXPECT_FALSE(QFile::exists(ini));

    // the message is shown outside the settings lock: a handler whose dialog writes settings
    // (as the interface thread may while the box is up) does not hang
    const QString other = wexotest::writeFile(dir.path(), "other.ini", "[S]\r\n");
    // This replaces the log's handler; the log's destructor still clears it when the test ends.
    SetObriskMessageHandler([&](const QString&) { WriteIniValueString(other, "S", "shown", "1"); });
    IniDeleteKey(ini, "S", "K");
    QString shown;
    ReadIniValueStr(other, "S", "shown", "", shown);
    EXPECT_EQ(shown, "1");
}

TEST(IniFile, WritesInPlaceAndKeepsTheRest)
{
    wexotest::TempWorkDir dir;
    const QString ini = wexotest::writeFile(dir.path(), "UserConfig.ini",
        ToGBK(QString::fromUtf8("[A]\r\nx=1\r\n; note\r\ny=2\r\n\r\n[B]\r\nz=3\r\n")));
    // The key is found without regard to case, but its line is rewritten with the caller's
    // spelling, so "y" becomes "Y".
    EXPECT_TRUE(WriteIniValueString(ini, "a", "Y", QString::fromUtf8("二")));
    // A new key goes after the section's last entry and before the blank line that closes it; a
    // new section goes to the end of the file.
    EXPECT_TRUE(WriteIniValueInt(ini, "A", "new", 42));
    EXPECT_TRUE(WriteIniValueBool(ini, "C", "flag", true));
    // The line break becomes a blank; otherwise "evil=1" would be read as a key of its own.
    EXPECT_TRUE(WriteIniValueString(ini, "B", "z", "line1\nevil=1"));   // stays one line
    EXPECT_EQ(readAll(ini), ToGBK(QString::fromUtf8(
        "[A]\r\nx=1\r\n; note\r\nY=二\r\nnew=42\r\n\r\n[B]\r\nz=line1 evil=1\r\n[C]\r\nflag=1\r\n")));
    IniDeleteKey(ini, "A", "x");
    QString s;
    ReadIniValueStr(ini, "A", "x", "gone", s);
    EXPECT_EQ(s, "gone");

    TDateTime t = EncodeDateTime(2009, 1, 31, 8, 5, 9);
    EXPECT_TRUE(WriteIniValueDateTime(ini, "D", "t", t));
    // As a double, 0.1 + 0.2 is 0.30000000000000004. The check below allows 4 units in the last
    // place, so the stored text may lose that tail but hardly more.
    EXPECT_TRUE(WriteIniValueFloat(ini, "D", "f", 0.1 + 0.2));
    TDateTime back = 0;
    ReadIniValueDateTime(ini, "D", "t", 0, back);
    // 1e-8 of a day is a little under a millisecond, so the seconds must survive the trip through
    // text.
    EXPECT_NEAR(back, t, 1e-8);
    double f = 0;
    ReadIniValueFloat(ini, "D", "f", 0, f);
    EXPECT_DOUBLE_EQ(f, 0.3);
}

TEST(IniFile, Utf8FileWithBomStaysUtf8)
{
    wexotest::TempWorkDir dir;
    const QString ini = wexotest::writeFile(dir.path(), "u.ini", "\xEF\xBB\xBF[S]\nk=\xE4\xB8\xAD\n");
    QString s;
    ReadIniValueStr(ini, "S", "k", "", s);
    EXPECT_EQ(s, QString::fromUtf8("中"));
    WriteIniValueString(ini, "S", "k2", QString::fromUtf8("文"));
    // The added line follows the file's own habits: UTF-8 because of the mark, and a bare LF as
    // its end.
    EXPECT_EQ(readAll(ini), "\xEF\xBB\xBF[S]\nk=\xE4\xB8\xAD\nk2=\xE6\x96\x87\n");
}

TEST(IniFile, AWriteKeepsTheBytesOfEveryOtherLine)
{
    // a UTF-8 line, a byte GB18030 does not hold, a lone CR inside a line, LF and CRLF ends, and
    // a last line without its end, around the key that is written
    wexotest::TempWorkDir dir;
    const QByteArray before = QByteArray("[A]\r\nname=\xE4\xB8\xAD\r\nbad=\x80\xFF\x81\n") +
                              "cr=a\rb\r\n; \xD6\xD0\xCE\xC4 note\r\nk=old\r\n[B]\r\nlast=\xE4\xB8\xAD";
    const QString ini = wexotest::writeFile(dir.path(), "Sys.ini", before);
    EXPECT_TRUE(WriteIniValueString(ini, "A", "k", QString::fromUtf8("新")));
    QByteArray after = before;
    // D0 C2 is the new value in GB18030. The UTF-8 line elsewhere doesn't change how this one is
    // written.
    after.replace("k=old", "k=\xD0\xC2");   // only that line changes, written in GB18030
    EXPECT_EQ(readAll(ini), after);

    // a key added after a last line without its end: that line gets one, nothing else changes
    EXPECT_TRUE(WriteIniValueInt(ini, "B", "n", 7));
    EXPECT_EQ(readAll(ini), after + "\r\nn=7\r\n");
    // writing the value a key already has leaves its bytes alone, whatever they decode to
    QString name;
    ReadIniValueStr(ini, "A", "name", "", name);
    // The name was read from UTF-8 bytes in a file taken as GB18030, so encoding it again need not
    // give the same bytes. Equal values must therefore be recognised before anything is written.
    EXPECT_TRUE(WriteIniValueString(ini, "A", "name", name));
    EXPECT_EQ(readAll(ini), after + "\r\nn=7\r\n");
    // and does not write the file again (a save replaces the file: another inode)
    const auto inode = [&] {
        struct stat st {};
        ::stat(QFile::encodeName(ini).constData(), &st);
        return st.st_ino;
    };
    const auto kept = inode();
    EXPECT_TRUE(WriteIniValueString(ini, "A", "name", name));
    EXPECT_EQ(inode(), kept);
    // removing a key removes its line and nothing else
    IniDeleteKey(ini, "A", "bad");
    QByteArray removed = after + "\r\nn=7\r\n";
    removed.replace("bad=\x80\xFF\x81\n", "");
    EXPECT_EQ(readAll(ini), removed);
}

TEST(Registry, ValuesLiveInTheUserConfigFolder)
{
    wexotest::TempWorkDir dir;
    const QByteArray old = qgetenv("XDG_CONFIG_HOME");
    // This has to come before the first registry call, or the test would read and change the
    // user's own settings.
    qputenv("XDG_CONFIG_HOME", dir.path().toUtf8());
    EXPECT_EQ(RegistryFilePath(), dir.path() + "wexo/registry.ini");

    EXPECT_EQ(ReadRegValueStr("Software\\A", "B", "InstalledPath", "none"), "none");
    // The value holds outer blanks and the characters "=", ";" and "[", all with a meaning in an
    // INI file, and must come back unchanged.
    WriteRegValueString("Software\\A", "B", "InstalledPath", "  /opt/x=1;[y]  ");
    // the key path is the two parts joined directly
    EXPECT_EQ(ReadRegValueStr("Software\\AB", "", "InstalledPath", ""), "  /opt/x=1;[y]  ");
    EXPECT_EQ(ReadRegValueStr("software\\ab", "", "installedpath", ""), "  /opt/x=1;[y]  ");
    WriteRegValueInt("K", "", "n", -5);
    WriteRegValueBool("K", "", "b", true);
    EXPECT_EQ(ReadRegValueInt("K", "", "n", 0), -5);
    EXPECT_TRUE(ReadRegValueBool("K", "", "b", false));
    // A value that exists but is no integer throws here, where the INI read falls back to its
    // default.
    EXPECT_THROW(ReadRegValueInt("Software\\AB", "", "InstalledPath", 0), ERegistryError);

    // The NUL and the "=" show that binary data is stored by length, not as plain text.
    const char bin[] = {1, 0, 2, '='};
    WriteRegValueBin("K", "", "bin", bin, 4);
    char buf[8] = {};
    EXPECT_EQ(ReadRegValueBin("K", "", "bin", buf, 8), 4);
    EXPECT_EQ(QByteArray(buf, 4), QByteArray(bin, 4));
    // A buffer smaller than the value is an error and isn't filled with a cut-off part; a missing
    // value gives length 0.
    EXPECT_THROW(ReadRegValueBin("K", "", "bin", buf, 2), ERegistryError);
    EXPECT_EQ(ReadRegValueBin("K", "", "nothing", buf, 8), 0);

    // A variable that was never set is removed again, since setting it to an empty text would not
    // be the same state.
    if (old.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", old);
}
