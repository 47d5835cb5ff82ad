#include "Pundle.h"
#include "TestSupport.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>
#include <zip.h>

namespace {

// Writes an archive whose entries carry the given names verbatim (as a hostile peer would).
void writeRawZip(const QString& path, const QStringList& names)
{
    int err = 0;
    zip_t* za = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    ASSERT_NE(za, nullptr);
    for (const QString& n : names) {
        static const char body[] = "x";
        zip_source_t* src = zip_source_buffer(za, body, 1, 0);
        ASSERT_GE(zip_file_add(za, n.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8), 0) << n.toStdString();
    }
    ASSERT_EQ(zip_close(za), 0);
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(Pundle, RoundTripKeepsBytesAndStoresBareNames)
{
    wexotest::TempWorkDir dir;
    const QByteArray gbk("\xd6\xd0\xce\xc4<DZSBB/>\r\n", 12);
    QByteArray binary;
    for (int i = 0; i < 70000; ++i)
        binary.append(char(i * 7));
    const QString a = wexotest::writeFile(dir.path(), "src/deep/A.XML", gbk);
    const QString b = wexotest::writeFile(dir.path(), "src/b.bin", binary);
    const QString zip = dir.file("out.zip");
    ASSERT_TRUE(ZipFileList(a + "\r\n\r\n" + b + "\r\n", zip)) << PundleLastError().toStdString();

    QStringList files;
    ASSERT_TRUE(UnZipFileList(zip, dir.file("un"), files)) << PundleLastError().toStdString();
    ASSERT_EQ(files, (QStringList { dir.file("un/A.XML"), dir.file("un/b.bin") }));
    EXPECT_EQ(readAll(files[0]), gbk);
    EXPECT_EQ(readAll(files[1]), binary);

    QString text;
    ASSERT_TRUE(UnZipFileList(zip, dir.file("un2"), text));
    EXPECT_EQ(text, dir.file("un2/A.XML") + "\n" + dir.file("un2/b.bin"));
}

TEST(Pundle, ZipRefusesMissingFilesAndClashingNames)
{
    wexotest::TempWorkDir dir;
    const QString a = wexotest::writeFile(dir.path(), "x/a.txt", "1");
    const QString a2 = wexotest::writeFile(dir.path(), "y/A.TXT", "2");
    EXPECT_FALSE(ZipFileList(QStringList { a, dir.file("missing.txt") }, dir.file("z.zip")));
    EXPECT_FALSE(QFileInfo::exists(dir.file("z.zip")));
    EXPECT_FALSE(ZipFileList(QStringList { a, a2 }, dir.file("z.zip")));
    EXPECT_FALSE(PundleLastError().isEmpty());
}

TEST(Pundle, HostileEntryNamesRefuseTheWholeArchive)
{
    const QStringList hostile { "../evil.txt", "sub/../../evil.txt", "/tmp/evil.txt", "C:/evil.txt",
        "..\\evil.txt" };
    for (const QString& bad : hostile) {
        wexotest::TempWorkDir dir;
        const QString zip = dir.file("slip.zip");
        writeRawZip(zip, { "good.txt", bad });
        QStringList files;
        EXPECT_FALSE(UnZipFileList(zip, dir.file("out/in"), files)) << bad.toStdString();
        EXPECT_TRUE(files.isEmpty());
        EXPECT_FALSE(QFileInfo::exists(dir.file("out/in/good.txt"))) << bad.toStdString();
        EXPECT_FALSE(QFileInfo::exists(dir.file("out/evil.txt")));
        EXPECT_FALSE(UnZipFile(zip, dir.file("out/in")));
    }
}

TEST(Pundle, SubFoldersInsideTheArchiveAreKept)
{
    wexotest::TempWorkDir dir;
    const QString zip = dir.file("ok.zip");
    writeRawZip(zip, { "a/b/c.xml", "top.xml" });
    QStringList files;
    ASSERT_TRUE(UnZipFileList(zip, dir.file("o"), files));
    EXPECT_EQ(files, (QStringList { dir.file("o/a/b/c.xml"), dir.file("o/top.xml") }));
}

TEST(Pundle, BrokenArchiveIsAFailure)
{
    wexotest::TempWorkDir dir;
    const QString zip = wexotest::writeFile(dir.path(), "bad.zip", "not a zip at all");
    EXPECT_FALSE(UnZipFile(zip, dir.file("o")));
    EXPECT_FALSE(UnZipFile(dir.file("none.zip"), dir.file("o")));
}
