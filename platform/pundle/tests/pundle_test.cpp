/*
 * Checks packing and unpacking of zip archives by round trips and by archives that have to be
 * refused. Ordinary archives come from ZipFileList, while odd entry names and false headers are
 * made with libzip directly, since ZipFileList stores bare names only. A damaged archive takes
 * three steps in this order: storedZip writes it and returns its bytes, patchHeader changes fields
 * in memory, and writeBytes puts the result back on disk. Refusals are judged by what is on disk
 * afterwards as well as by the returned false, with snapshot giving a comparable picture of a
 * folder.
 */
#include "Pundle.h"
#include "TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>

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
        // The source refers to this buffer without copying it, and libzip reads it only in
        // zip_close, so the byte has to outlive the loop body. The final 0 tells libzip not to
        // free it.
        static const char body[] = "x";
        zip_source_t* src = zip_source_buffer(za, body, 1, 0);
        ASSERT_GE(zip_file_add(za, n.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8), 0) << n.toStdString();
    }
    // The archive reaches the disk only here; until then the added entries are merely pending.
    ASSERT_EQ(zip_close(za), 0);
}

QByteArray readAll(const QString& path)
{
    // A file that cannot be opened reads as empty, so a comparison with non-empty content also
    // proves that the file exists.
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(Pundle, RoundTripKeepsBytesAndStoresBareNames)
{
    wexotest::TempWorkDir dir;
    // These first bytes are not valid UTF-8, so a detour through UTF-8 text while packing or
    // unpacking would change them.
    const QByteArray gbk("\xd6\xd0\xce\xc4<DZSBB/>\r\n", 12);
    QByteArray binary;
    // 7 and 256 share no factor, so each run of 256 bytes holds every byte value once, zero
    // included; i = 37 gives 259, stored as 3.
    for (int i = 0; i < 70000; ++i)
        binary.append(char(i * 7));
    const QString a = wexotest::writeFile(dir.path(), "src/deep/A.XML", gbk);
    const QString b = wexotest::writeFile(dir.path(), "src/b.bin", binary);
    const QString zip = dir.file("out.zip");
    // The list mixes CRLF endings, a blank line and a trailing line end. A "\r" left on a path
    // would make it name a missing file and fail the call.
    ASSERT_TRUE(ZipFileList(a + "\r\n\r\n" + b + "\r\n", zip)) << PundleLastError().toStdString();

    QStringList files;
    ASSERT_TRUE(UnZipFileList(zip, dir.file("un"), files)) << PundleLastError().toStdString();
    // The source folders "src/deep" and "src" are gone, the case of "A.XML" is kept, and the order
    // is that of the list given to ZipFileList.
    ASSERT_EQ(files, (QStringList { dir.file("un/A.XML"), dir.file("un/b.bin") }));
    EXPECT_EQ(readAll(files[0]), gbk);
    EXPECT_EQ(readAll(files[1]), binary);

    QString text;
    ASSERT_TRUE(UnZipFileList(zip, dir.file("un2"), text));
    // The text form puts "\n" between the paths and none after the last.
    EXPECT_EQ(text, dir.file("un2/A.XML") + "\n" + dir.file("un2/b.bin"));
}

TEST(Pundle, ZipRefusesMissingFilesAndClashingNames)
{
    wexotest::TempWorkDir dir;
    const QString a = wexotest::writeFile(dir.path(), "x/a.txt", "1");
    // The bare names differ only in case, which must count as a clash: on a file system that
    // ignores case, one would overwrite the other on unpacking.
    const QString a2 = wexotest::writeFile(dir.path(), "y/A.TXT", "2");
    // The readable file comes first, so the failure arises with one good file already listed, and
    // still no archive may remain.
    EXPECT_FALSE(ZipFileList(QStringList { a, dir.file("missing.txt") }, dir.file("z.zip")));
    EXPECT_FALSE(QFileInfo::exists(dir.file("z.zip")));
    EXPECT_FALSE(ZipFileList(QStringList { a, a2 }, dir.file("z.zip")));
    EXPECT_FALSE(PundleLastError().isEmpty());
}

TEST(Pundle, HostileEntryNamesRefuseTheWholeArchive)
{
    // "sub/../../evil.txt" enters one folder and leaves two, ending one level above the target.
    // The last name expects a backslash to count as a separator on every platform.
    const QStringList hostile { "../evil.txt", "sub/../../evil.txt", "/tmp/evil.txt", "C:/evil.txt",
        "..\\evil.txt" };
    for (const QString& bad : hostile) {
        wexotest::TempWorkDir dir;
        const QString zip = dir.file("slip.zip");
        // The harmless entry comes first, so an unpacker that checked names one by one while
        // writing would leave good.txt behind.
        writeRawZip(zip, { "good.txt", bad });
        QStringList files;
        // The target lies two levels deep, so an entry that climbs one level would land at
        // out/evil.txt, still within the temporary folder, where the check below looks for it.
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
    // The archive has no entries for the folders "a" and "a/b", so unpacking has to create them
    // from the file's name.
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

namespace {

// Writes an archive of stored (uncompressed) entries, so that tests can patch its headers.
QByteArray storedZip(const QString& path, const QList<QPair<QString, QByteArray>>& entries)
{
    int err = 0;
    zip_t* za = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    // The ASSERT macros return without a value, so they cannot be used in a function that returns
    // a QByteArray; EXPECT records the failure and carries on.
    EXPECT_NE(za, nullptr);
    for (const auto& [name, body] : entries) {
        // The body is not copied, so the caller's list must stay alive until zip_close below has
        // read it.
        zip_source_t* src = zip_source_buffer(za, body.constData(), zip_uint64_t(body.size()), 0);
        const zip_int64_t i = zip_file_add(za, name.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8);
        EXPECT_GE(i, 0);
        zip_set_file_compression(za, zip_uint64_t(i), ZIP_CM_STORE, 0);
    }
    EXPECT_EQ(zip_close(za), 0);
    return readAll(path);
}

// Overwrites the 4-byte little-endian field at `offset` of the n-th header with `signature`.
void patchHeader(QByteArray& zip, const char* signature, int nth, int offset, quint32 value)
{
    qsizetype at = -1;
    // nth counts from zero, and each search starts one byte after the previous hit. The scan
    // covers all bytes, so entry names and bodies must not contain the signature themselves.
    for (int k = 0; k <= nth; ++k)
        at = zip.indexOf(QByteArray(signature, 4), at + 1);
    ASSERT_GE(at, 0);
    for (int b = 0; b < 4; ++b)
        zip[at + offset + b] = char((value >> (8 * b)) & 0xFF);
}

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The file is flushed and closed when f goes out of scope, so the archive is complete once the
    // function returns.
    f.write(bytes);
}

// The files below a folder with their contents (links shown as "-> target").
QMap<QString, QByteArray> snapshot(const QString& folder)
{
    // The map sorts by relative path, so two snapshots compare equal whatever order the file
    // system lists its entries in. A missing folder gives an empty map, just as an empty one does.
    QMap<QString, QByteArray> out;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString p = it.next();
        const QFileInfo fi(p);
        const QString rel = QDir(folder).relativeFilePath(p);
        // Links are tested first because isDir follows them and would report a link to a folder as
        // a folder.
        if (fi.isSymLink())
            out[rel] = "-> " + fi.symLinkTarget().toUtf8();
        else
            out[rel] = fi.isDir() ? QByteArray("<dir>") : readAll(p);
    }
    return out;
}

} // namespace

TEST(Pundle, FailedUnpackLeavesTheFolderAsItWas)
{
    wexotest::TempWorkDir dir;
    wexotest::writeFile(dir.path(), "out/a.txt", "mine");
    wexotest::writeFile(dir.path(), "out/keep/k.txt", "kept");
    const auto before = snapshot(dir.file("out"));

    // The second entry's checksum is wrong: it fails after a.txt and sub/new.txt were unpacked.
    QByteArray zip = storedZip(dir.file("crc.zip"), { { "a.txt", "theirs" }, { "sub/new.txt", "n" },
                                                      { "b.txt", "bbbb" } });
    // Index 2 is the third entry, b.txt. The checksum sits at offset 14 in the local header and at
    // 16 in the central directory; both get the same value, so the headers agree and only the data
    // contradicts them.
    patchHeader(zip, "PK\x03\x04", 2, 14, 0xDEADBEEF);
    patchHeader(zip, "PK\x01\x02", 2, 16, 0xDEADBEEF);
    writeBytes(dir.file("crc.zip"), zip);
    QStringList files;
    EXPECT_FALSE(UnZipFileList(dir.file("crc.zip"), dir.file("out"), files));
    EXPECT_TRUE(files.isEmpty());
    EXPECT_EQ(snapshot(dir.file("out")), before);
    // Nothing is left beside the folder either, and a folder the unpack made is gone again.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList { "crc.zip", "out" }));
    // Neither "new" nor "new/deeper" exists yet, so the failed call has to take away both levels.
    EXPECT_FALSE(UnZipFileList(dir.file("crc.zip"), dir.file("new/deeper"), files));
    EXPECT_FALSE(QFileInfo::exists(dir.file("new")));

    // A good archive replaces a.txt and leaves the rest.
    storedZip(dir.file("ok.zip"), { { "a.txt", "theirs" } });
    ASSERT_TRUE(UnZipFileList(dir.file("ok.zip"), dir.file("out"), files)) << PundleLastError().toStdString();
    EXPECT_EQ(readAll(dir.file("out/a.txt")), QByteArray("theirs"));
    EXPECT_EQ(readAll(dir.file("out/keep/k.txt")), QByteArray("kept"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList { "crc.zip", "ok.zip", "out" }));
}

TEST(Pundle, OversizedArchivesAreRefusedBeforeWriting)
{
    wexotest::TempWorkDir dir;
    // A bomb: 40 MB of zeros in about 40 KB.
    {
        int err = 0;
        zip_t* za = zip_open(QFile::encodeName(dir.file("bomb.zip")).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
        ASSERT_NE(za, nullptr);
        // 40 MB is below the 256 MB limit, so the ratio rule has to refuse this one: it is above 8
        // MB and roughly 1000 times the archive's size, where 100 times is allowed.
        static const QByteArray zeros(40 * 1024 * 1024, '\0');
        ASSERT_GE(zip_file_add(za, "zeros.bin", zip_source_buffer(za, zeros.constData(), zip_uint64_t(zeros.size()), 0), 0), 0);
        ASSERT_EQ(zip_close(za), 0);
    }
    ASSERT_LT(QFileInfo(dir.file("bomb.zip")).size(), 1024 * 1024);
    // Declared sizes that lie: far above the limit, and below what the entry really gives.
    QByteArray huge = storedZip(dir.file("huge.zip"), { { "a.txt", "hello" } });
    // Offset 24 of the central directory record is the unpacked size. The entry now claims
    // 2,147,483,647 bytes while holding 5, so a refusal over the limit can only come from the
    // declared size.
    patchHeader(huge, "PK\x01\x02", 0, 24, 0x7FFFFFFF);
    writeBytes(dir.file("huge.zip"), huge);
    QByteArray small = storedZip(dir.file("small.zip"), { { "a.txt", "hello world" } });
    // Both headers agree on 2 bytes while the entry holds 11, so the lie shows only when the data
    // is read.
    patchHeader(small, "PK\x03\x04", 0, 22, 2);
    patchHeader(small, "PK\x01\x02", 0, 24, 2);
    writeBytes(dir.file("small.zip"), small);

    for (const char* name : { "bomb.zip", "huge.zip", "small.zip" }) {
        QStringList files;
        EXPECT_FALSE(UnZipFileList(dir.file(name), dir.file("out"), files)) << name;
        EXPECT_TRUE(snapshot(dir.file("out")).isEmpty()) << name;
        // small.zip stays far below the limits, so it is refused for another reason and its
        // message is left open.
        if (QByteArray(name) != "small.zip") {
            EXPECT_TRUE(PundleLastError().contains(QStringLiteral("超过限制"))) << PundleLastError().toStdString();
        }
    }
}

TEST(Pundle, TargetWithTrailingSlashAndDotPartsIsCleaned)
{
    wexotest::TempWorkDir dir;
    // The "." parts must vanish from the reported paths as well: "./x/./y.txt" becomes "x/y.txt".
    storedZip(dir.file("a.zip"), { { "./x/./y.txt", "y" }, { "top.txt", "t" } });
    QStringList files;
    ASSERT_TRUE(UnZipFileList(dir.file("a.zip"), dir.file("out/"), files)) << PundleLastError().toStdString();
    EXPECT_EQ(files, (QStringList { dir.file("out/x/y.txt"), dir.file("out/top.txt") }));
    // "sub" does not exist, so the path has to be shortened as text, to "out". This second run
    // also unpacks over the files of the first.
    ASSERT_TRUE(UnZipFileList(dir.file("a.zip"), dir.file("out/./sub/../"), files)) << PundleLastError().toStdString();
    EXPECT_EQ(files.value(1), dir.file("out/top.txt"));
}

TEST(Pundle, LinksInTheTargetAreNeverWrittenThrough)
{
    wexotest::TempWorkDir dir;
    const QString outside = wexotest::writeFile(dir.path(), "outside/secret.txt", "secret");
    QDir().mkpath(dir.file("out"));
    ASSERT_TRUE(QFile::link(outside, dir.file("out/a.txt")));
    // Two kinds of link are set up: a.txt points to a file and sub to a folder, both outside the
    // target.
    ASSERT_TRUE(QFile::link(dir.file("outside"), dir.file("out/sub")));

    // A link where a file lands is replaced by the file.
    storedZip(dir.file("file.zip"), { { "a.txt", "theirs" } });
    QStringList files;
    ASSERT_TRUE(UnZipFileList(dir.file("file.zip"), dir.file("out"), files)) << PundleLastError().toStdString();
    EXPECT_FALSE(QFileInfo(dir.file("out/a.txt")).isSymLink());
    EXPECT_EQ(readAll(dir.file("out/a.txt")), QByteArray("theirs"));
    // Writing through the link would have changed this file, although out/a.txt would read the
    // same.
    EXPECT_EQ(readAll(outside), QByteArray("secret"));

    // A link where a folder is needed refuses the archive, and nothing of it stays.
    storedZip(dir.file("dir.zip"), { { "first.txt", "1" }, { "sub/secret.txt", "overwritten" },
                                     { "sub/new.txt", "new" } });
    EXPECT_FALSE(UnZipFileList(dir.file("dir.zip"), dir.file("out"), files));
    // The message must speak of a link, so a refusal for some other reason does not pass.
    EXPECT_TRUE(PundleLastError().contains(QStringLiteral("链接"))) << PundleLastError().toStdString();
    EXPECT_EQ(readAll(outside), QByteArray("secret"));
    EXPECT_FALSE(QFileInfo::exists(dir.file("outside/new.txt")));
    // first.txt precedes the entries below the link, so its absence shows that the files moved in
    // before the refusal do not stay.
    EXPECT_FALSE(QFileInfo::exists(dir.file("out/first.txt")));
    EXPECT_TRUE(QFileInfo(dir.file("out/sub")).isSymLink());
}
