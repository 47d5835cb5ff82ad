/*
 * Checks the helpers that touch the world outside the program: variant conversion, files and
 * folders, the application path, child processes and host lookup. File tests work in a temporary
 * folder and compare what is on disk afterwards with what the call returned. The message handler,
 * the path provider and HOME are shared by the whole process, so a test that replaces one puts it
 * back before later tests run.
 */
#include "f_SysUnit.h"

#include "TestSupport.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <stdexcept>

TEST(Variants, NumberTestAndConversions)
{
    // Only plain decimal text counts as a number, with blanks around it allowed; an exponent is
    // not accepted. The values that are no number in this table convert to 0.
    struct Case { QVariant v; bool isNum; double num; };
    const Case cases[] = {
        {QVariant("-12.5"), true, -12.5},
        {QVariant(" 12 "), true, 12},
        {QVariant("1.2.3"), false, 0},
        {QVariant("1-2"), false, 0},
        {QVariant("1e5"), false, 0},
        {QVariant(""), false, 0},
        {QVariant(42), true, 42},
        {QVariant(3.75), true, 3.75},
        {QVariant(), false, 0},
        {QVariant::fromValue(nullptr), false, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(OleVarIsNum(c.v), c.isNum) << c.v.toString().toStdString();
        EXPECT_DOUBLE_EQ(OleVarToNum(c.v), c.num);
    }
    // The fraction is dropped towards zero, so -12.9 gives -12 and not -13.
    EXPECT_EQ(OleVarToInt(QVariant("-12.9")), -12);
    // A lone minus sign throws, unlike "1.2.3" or an empty text, which give 0.
    EXPECT_THROW(OleVarToNum(QVariant("-")), std::invalid_argument);
    EXPECT_EQ(OleVarToStr(QVariant::fromValue(nullptr)), "");
    EXPECT_EQ(OleVarToStr(QVariant()), "");
    EXPECT_EQ(OleVarToStr(QVariant(QString::fromUtf8("中"))), QString::fromUtf8("中"));
    EXPECT_FALSE(OleVarIsStr(QVariant()));

    QBuffer buf;
    // The length of 3 is given because the data holds a NUL byte. Writing leaves the stream at
    // position 0, so the read below needs no seek.
    VariantToStream(QVariant(QByteArray("\x01\x00\x02", 3)), buf);
    EXPECT_EQ(buf.size(), 3);
    EXPECT_EQ(buf.pos(), 0);
    QVariant back;
    StreamToVariant(buf, back);
    EXPECT_EQ(back.toByteArray(), QByteArray("\x01\x00\x02", 3));
}

TEST(Files, WriteAppendsAndReadTellsWhenMissing)
{
    wexotest::TempWorkDir dir;
    QStringList shown;
    // The handler refers to the local list, so it has to be removed before this test returns.
    SetObriskMessageHandler([&](const QString& t) { shown.append(t); });

    // Text is written in GBK, here D6 D0, while a byte array goes in as it is; both calls add to
    // the same file.
    WriteStrToFile(QString::fromUtf8("中"), dir.file("log"));
    WriteStrToFile(QByteArray("ab"), dir.file("log"));
    QByteArray bytes;
    ASSERT_TRUE(ReadFileToBytes(dir.file("log"), bytes));
    EXPECT_EQ(bytes, QByteArray("\xD6\xD0" "ab"));
    QString text;
    EXPECT_TRUE(ReadFileToStr(dir.file("log"), text));
    EXPECT_EQ(text, QString::fromUtf8("中ab"));
    // A missing file empties the output, shows one message and returns false.
    EXPECT_FALSE(ReadFileToStr(dir.file("none"), text));
    EXPECT_EQ(text, "");
    EXPECT_EQ(shown, QStringList{QString::fromUtf8("文件不存在！")});
    EXPECT_THROW(WriteStrToFile(QByteArray("x"), dir.file("no/such/folder/f")), std::runtime_error);
    SetObriskMessageHandler(nullptr);

    // The ending is compared with case, so "a.TXT" still gets ".txt" added, while "b.txt" keeps
    // its name.
    WriteTextFile("1", dir.file("a.TXT"));
    WriteTextFile("2", dir.file("b.txt"));
    WriteTextFile("3", dir.file("c"));
    EXPECT_TRUE(QFile::exists(dir.file("a.TXT.txt")));
    EXPECT_TRUE(QFile::exists(dir.file("b.txt")));
    EXPECT_FALSE(QFile::exists(dir.file("b.txt.txt")));
    EXPECT_TRUE(QFile::exists(dir.file("c.txt")));

    QString s = QString("abc") + QChar(0) + "def";
    ResizeStrLength(s);
    EXPECT_EQ(s, "abc");
}

TEST(Files, FoldersAndNames)
{
    wexotest::TempWorkDir dir;
    wexotest::writeFile(dir.path(), "f/one.xml", "1");
    wexotest::writeFile(dir.path(), "f/sub/two.xml", "2");
    QStringList list;
    // Only files directly in the folder are listed; f/sub/two.xml stays out.
    ReadFileToList(dir.file("f"), list);
    EXPECT_EQ(list, QStringList{dir.file("f/one.xml")});
    // The list is added to and not cleared, so naming a single file brings it to two entries.
    ReadFileToList(dir.file("f/one.xml"), list);
    EXPECT_EQ(list.size(), 2);

    EXPECT_EQ(ValidatePathName(dir.file("f")), dir.file("f"));
    EXPECT_EQ(ValidatePathName(dir.file("f/one.xml")), "");
    EXPECT_TRUE(ValidateFileName(QString::fromUtf8("申报表.xml")));
    for (const char* bad : {"a/b", "a\\b", "a:b", "a*", "a?", "a\"", "a<", "a>", "a|"})
        EXPECT_FALSE(ValidateFileName(bad)) << bad;

    // 0 means the folder is gone, 2 that the path is missing or empty, and 5 that deletion was
    // refused.
    EXPECT_EQ(DeleteDirFull(dir.file("f")), 0);
    EXPECT_FALSE(QDir(dir.file("f")).exists());
    EXPECT_EQ(DeleteDirFull(dir.file("f")), 2);
    EXPECT_EQ(DeleteDirFull(""), 2);
    {
        // the user's home is refused, also reached through "..": a home of our own, so that a
        // broken guard costs nothing
        wexotest::writeFile(dir.path(), "home/keep.txt", "1");
        const QByteArray oldHome = qgetenv("HOME");
        qputenv("HOME", dir.file("home").toUtf8());
        EXPECT_EQ(DeleteDirFull(dir.file("home/../home/")), 5);
        // HOME is put back before the next check, so code that runs later sees the real one.
        qputenv("HOME", oldHome);
        EXPECT_TRUE(QFile::exists(dir.file("home/keep.txt")));
    }

    EXPECT_GT(MDiskSize(dir.path()), 0);
    EXPECT_GE(MDiskFree(u'c'), 0);
    EXPECT_EQ(MDiskFree(u'Q'), -1);
}

TEST(Host, AppPathComesFromTheProvider)
{
    // The provider's path has no closing slash; AppPath adds it, so callers can append a file name
    // directly.
    SetAppPathProvider([] { return QStringLiteral("/work/sub"); });
    EXPECT_EQ(AppPath(), "/work/sub/");
    SetAppPathProvider(nullptr);
    EXPECT_TRUE(AppPath().endsWith(u'/'));
}

TEST(Processes, StartAndWaitGivesTheExitCode)
{
    EXPECT_EQ(WinExecAndWait32("/bin/sh -c \"exit 3\""), 3);
    EXPECT_EQ(WinExecAndWait32("/bin/true"), 0);
    // -1 stands both for a program that can't be started and for an empty command line.
    EXPECT_EQ(WinExecAndWait32("/no/such/program"), -1);
    EXPECT_EQ(WinExecAndWait32(""), -1);
    // arguments reach the program as written, without a shell in between
    wexotest::TempWorkDir dir;
    EXPECT_EQ(WinExecAndWait32("/usr/bin/touch \"" + dir.file("a;b") + "\""), 0);
    EXPECT_TRUE(QFile::exists(dir.file("a;b")));
    EXPECT_EQ(DoubleMax(1, 2), 2);
    EXPECT_EQ(IntMax(3, -1), 3);
}

TEST(Network, LoopbackLookup)
{
    EXPECT_EQ(GetWIPByHosName("localhost"), "127.0.0.1");
    EXPECT_EQ(GetWIPByHosName(""), "");
}
