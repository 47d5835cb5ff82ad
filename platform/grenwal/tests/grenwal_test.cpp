/*
 * Checks sealing and opening in memory and through files, and which key opens what. The first test
 * passes key texts directly and needs no key file. The others use a fixture that points the
 * working folder and the key file at temporary folders, so that GrenwalKey() works on files the
 * test lays out.
 */
#include "Grenwal.h"
#include "TestSupport.h"
#include "f_SysUnit.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <sys/stat.h>

TEST(Grenwal, RoundTripInMemoryAndRefusals)
{
    const QByteArray plain = QStringLiteral("<DBCONFIG>密码</DBCONFIG>").toUtf8();
    QByteArray cipher, back;
    ASSERT_EQ(GetEncryptCfgData(plain, QStringLiteral("k1"), cipher), 0);
    EXPECT_FALSE(cipher.contains(plain));
    ASSERT_EQ(GetDecryptCfgData(cipher, QStringLiteral("k1"), back), 0);
    EXPECT_EQ(back, plain);
    EXPECT_EQ(GetDecryptCfgData(cipher, QStringLiteral("k2"), back), 2);   // another key
    // A refusal must also clear what the previous successful call left in `back`.
    EXPECT_TRUE(back.isEmpty());
    QByteArray altered = cipher;
    // The last 16 bytes are the tag, so the byte 20 from the end is the fourth from last of the
    // encrypted body. Flipping one bit there must fail the tag check.
    altered[altered.size() - 20] ^= 1;
    EXPECT_EQ(GetDecryptCfgData(altered, QStringLiteral("k1"), back), 2);
    EXPECT_EQ(GetDecryptCfgData("plain text, not ours", QStringLiteral("k1"), back), 2);
    EXPECT_EQ(GetDecryptCfgData(QByteArray(), QStringLiteral("k1"), back), 1);
    EXPECT_EQ(GetEncryptCfgData(QByteArray(), QStringLiteral("k1"), cipher), 11);
    QByteArray c2;
    GetEncryptCfgData(plain, QStringLiteral("k1"), c2);
    EXPECT_NE(c2, cipher);   // fresh salt and nonce each time

    QString text, second;
    EXPECT_EQ(GetDecryptCfg(c2, QStringLiteral("k1"), text, second), 1);
    EXPECT_EQ(text.toUtf8(), plain);
    EXPECT_EQ(GetDecryptCfg(c2, QStringLiteral("bad"), text, second), 0);
    EXPECT_FALSE(second.isEmpty());
}

namespace {

// Must stay equal to kDefaultKey in Grenwal.cpp, or the tests of the shared key no longer test it.
const char kBuiltInKey[] = "QwinRB47PUXAVE";

// Permission bits only, to be compared with octal literals such as 0600; -1 for a missing file,
// which matches no mode.
int fileMode(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

// An unreadable file gives empty bytes, which decrypt to code 1, so a test expecting 2 also shows
// that the file was read.
QByteArray readBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A working folder whose key file lives in its own configuration folder.
struct GrenwalKeys : ::testing::Test {
    void SetUp() override
    {
        // The provider captures the fixture, so TearDown has to remove it before the fixture goes.
        SetAppPathProvider([this] { return work.path(); });
        GrenwalSetKeyFilePath(config.file("wexo/grenwal.key"));
    }
    void TearDown() override
    {
        GrenwalSetKeyFilePath(QString());
        SetAppPathProvider(nullptr);
    }
    // Two separate folders, so a key file written beside the protected files would be noticed.
    wexotest::TempWorkDir work, config;
};

}  // namespace

TEST_F(GrenwalKeys, EachInstallationHasItsOwnPrivateKeyAwayFromItsFiles)
{
    const QString key = GrenwalKey();
    EXPECT_NE(key, QLatin1String(kBuiltInKey));
    // The first call creates the key file; the second has to return the same key from it.
    EXPECT_EQ(GrenwalKey(), key);
    EXPECT_EQ(fileMode(config.file("wexo/grenwal.key")), 0600);
    EXPECT_FALSE(QFileInfo::exists(work.file("AppComs/Grenwal.key")));   // nothing beside the files

    wexotest::writeFile(work.path(), QStringLiteral("plain.xml"), "<DBCONFIG/>");
    ASSERT_EQ(GetEncryptCfg(work.file("plain.xml"), work.file("DBConfig.app"), key), 0);
    ASSERT_EQ(GetDecryptCfg(work.file("DBConfig.app"), work.file("out.xml"), key), 0);
    EXPECT_EQ(fileMode(work.file("out.xml")), 0600);
    EXPECT_EQ(GetDecryptCfg(work.file("missing"), work.file("x"), key), 1);

    // Another installation: another key, which opens none of the first one's files.
    wexotest::TempWorkDir otherConfig;
    // Another key file path is all that makes another installation here; the sealed file stays
    // where it was.
    GrenwalSetKeyFilePath(otherConfig.file("wexo/grenwal.key"));
    const QString other = GrenwalKey();
    EXPECT_NE(other, key);
    QByteArray plain;
    EXPECT_EQ(GetDecryptCfgData(readBytes(work.file("DBConfig.app")), other, plain), 2);

    // An operator's own key is kept as it is.
    wexotest::writeFile(otherConfig.path(), QStringLiteral("wexo/grenwal.key"), "other-key\n");
    // The line end written with the key is trimmed, and the key replaces the one this file held a
    // moment ago.
    EXPECT_EQ(GrenwalKey(), QStringLiteral("other-key"));
}

TEST_F(GrenwalKeys, FilesOfTheSharedKeyAndOfTheOldKeyPlaceOpenAndAreResealed)
{
    // Before: the key file beside the configuration, holding an operator's key; one file sealed
    // with it and one with the shared built-in key.
    wexotest::writeFile(work.path(), QStringLiteral("AppComs/Grenwal.key"), "old-place-key\n");
    const QByteArray text("<DBCONFIG>pw</DBCONFIG>");
    QByteArray sealedOld, sealedBuiltIn;
    ASSERT_EQ(GetEncryptCfgData(text, QStringLiteral("old-place-key"), sealedOld), 0);
    ASSERT_EQ(GetEncryptCfgData(text, QLatin1String(kBuiltInKey), sealedBuiltIn), 0);
    const QString a = wexotest::writeFile(work.path(), QStringLiteral("A.app"), sealedOld);
    const QString b = wexotest::writeFile(work.path(), QStringLiteral("B.app"), sealedBuiltIn);

    // Has to come before the decrypting below: this call records the key of the old place as an
    // older key of `key`.
    const QString key = GrenwalKey();
    ASSERT_NE(key, QStringLiteral("old-place-key"));
    QByteArray plain;
    bool older = false;
    ASSERT_EQ(GetDecryptCfgData(sealedOld, key, plain, &older), 0);
    EXPECT_EQ(plain, text);
    EXPECT_TRUE(older);
    ASSERT_EQ(GetDecryptCfgData(sealedBuiltIn, key, plain, &older), 0);
    EXPECT_TRUE(older);
    QByteArray fresh;
    ASSERT_EQ(GetEncryptCfgData(text, key, fresh), 0);
    // `older` is still true from the call before, so this also shows that the flag is reset.
    ASSERT_EQ(GetDecryptCfgData(fresh, key, plain, &older), 0);
    EXPECT_FALSE(older);
    // Older keys are tried for the installation key only.
    EXPECT_EQ(GetDecryptCfgData(sealedBuiltIn, QStringLiteral("k"), plain), 2);

    // The file forms seal the sources again with the installation key.
    for (const QString& f : {a, b}) {
        ASSERT_EQ(GetDecryptCfg(f, work.file("out.xml"), key), 0) << f.toStdString();
        EXPECT_EQ(readBytes(work.file("out.xml")), text);
        const QByteArray now = readBytes(f);
        EXPECT_EQ(GetDecryptCfgData(now, key, plain, &older), 0);
        EXPECT_FALSE(older);
        // Shows that the source itself was rewritten: B.app opened with the built-in key before
        // the loop. For A.app it is the false `older` flag above that shows the new seal.
        EXPECT_EQ(GetDecryptCfgData(now, QLatin1String(kBuiltInKey), plain), 2);
    }
    // The old key file is left alone, and the migration tool's form opens old files too.
    EXPECT_EQ(readBytes(work.file("AppComs/Grenwal.key")), QByteArray("old-place-key\n"));
    QString decrypted, second;
    // Only the files were sealed again; these bytes in memory are still under the built-in key.
    EXPECT_EQ(GetDecryptCfg(sealedBuiltIn, key, decrypted, second), 1);
    EXPECT_EQ(decrypted.toUtf8(), text);
}

TEST_F(GrenwalKeys, KeyFileHoldingTheSharedKeyGetsItsOwn)
{
    wexotest::writeFile(config.path(), QStringLiteral("wexo/grenwal.key"), QByteArray(kBuiltInKey) + "\n");
    // Gives mode 0604, so the 0600 expected below can only come from the file being replaced or
    // tightened.
    QFile::setPermissions(config.file("wexo/grenwal.key"), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
    const QString key = GrenwalKey();
    EXPECT_NE(key, QLatin1String(kBuiltInKey));
    // The new key must be the one stored, or files sealed with it would not open after a restart.
    EXPECT_EQ(QString::fromUtf8(readBytes(config.file("wexo/grenwal.key"))).trimmed(), key);
    EXPECT_EQ(fileMode(config.file("wexo/grenwal.key")), 0600);
}
