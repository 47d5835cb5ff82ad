/*
 * Exercises the string encryption and the password hashes against key files in temporary folders.
 * The fixture redirects the key path before each test, so keys are made and read there and not in
 * the user's configuration. Most checks go through the public text functions; the renewal test
 * also seals and opens bytes directly with a chosen key, to imitate and examine values made under
 * the shared one.
 */
#include "Cyrrel.h"
#include "Skarn.h"
#include "TestSupport.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {
class CyrrelTest : public ::testing::Test {
protected:
    void SetUp() override { CyrrelSetKeyFilePath(dir.file("cyrrel.key")); }
    void TearDown() override { CyrrelSetKeyFilePath(QString()); }
    wexotest::TempWorkDir dir;
};
}  // namespace

TEST_F(CyrrelTest, RoundTripOfSettingsTexts)
{
    for (const QString& plain : {QString(), QStringLiteral("secret"), QStringLiteral("代理密码-123@x"),
                                 QString(20, QLatin1Char('z'))}) {
        const QString cipher = EncryptStr(plain);
        ASSERT_FALSE(cipher.isEmpty());
        EXPECT_FALSE(cipher.contains(QLatin1Char('\n')));
        // 76 Base64 characters carry at most 57 bytes, so a 20-byte text leaves 37 for everything
        // stored with it.
        EXPECT_LE(cipher.size(), 76);
        QString back;
        ASSERT_TRUE(DecryptStr(cipher, back)) << plain.toStdString();
        EXPECT_EQ(back, plain);
    }
    // Longer texts are cut to 255 bytes without splitting a character.
    const QString longText = QString(200, QChar(0x4E2D));
    // U+4E2D takes 3 bytes in UTF-8: 200 of them make 600 bytes, and 255 / 3 keeps 85.
    EXPECT_EQ(DecryptStr(EncryptStr(longText)), QString(85, QChar(0x4E2D)));
}

TEST_F(CyrrelTest, TamperedOrForeignCipherIsRefused)
{
    const QString cipher = EncryptStr(QStringLiteral("secret"));
    QByteArray raw = QByteArray::fromBase64(cipher.toLatin1());
    // Flips one bit of the decoded bytes, so the text is still valid Base64 and the refusal must
    // come from the decryption.
    raw[raw.size() / 2] = char(raw[raw.size() / 2] ^ 0x20);
    // Filled beforehand, so that finding it empty proves the failed call cleared it.
    QString out = QStringLiteral("unchanged?");
    EXPECT_FALSE(DecryptStr(QString::fromLatin1(raw.toBase64()), out));
    EXPECT_TRUE(out.isEmpty());
    EXPECT_FALSE(DecryptStr(QStringLiteral("secret"), out));        // plain text, not a cipher
    EXPECT_FALSE(DecryptStr(QStringLiteral("!!not base64!!"), out));
    EXPECT_EQ(DecryptStr(QString()), QString());
    // Another key refuses it.
    wexotest::writeFile(dir.path(), "other.key", "other key");
    // The path changes after the cipher text was made, so a key kept from the earlier file must
    // not be used any more.
    CyrrelSetKeyFilePath(dir.file("other.key"));
    EXPECT_FALSE(DecryptStr(cipher, out));
}

TEST_F(CyrrelTest, PasswordHashesVerifyOnlyTheirPassword)
{
    const QString h = PasswordHash(QStringLiteral("pa55"));
    EXPECT_TRUE(IsPasswordHash(h));
    EXPECT_FALSE(h.contains(QStringLiteral("pa55")));
    EXPECT_NE(h, PasswordHash(QStringLiteral("pa55")));   // salted
    EXPECT_TRUE(PasswordVerify(QStringLiteral("pa55"), h));
    EXPECT_FALSE(PasswordVerify(QStringLiteral("pa56"), h));
    // A stored clear text is no hash and must not match even the identical password.
    EXPECT_FALSE(PasswordVerify(QStringLiteral("pa55"), QStringLiteral("pa55")));
    // Has the prefix and four parts, but an iteration count that is no number.
    EXPECT_FALSE(PasswordVerify(QString(), QStringLiteral("pbkdf2$x$y$z")));
}

TEST_F(CyrrelTest, KeysDifferPerInstallationAndOldValuesOpenAndRenew)
{
    const QString builtIn = QStringLiteral("Wexo#StrKey@2011-GRSDS");
    // An installation from before: the key file holds the shared key, a proxy password was
    // encrypted with it.
    wexotest::writeFile(dir.path(), "cyrrel.key", builtIn.toUtf8() + "\n");
    QByteArray sealed;
    // Sealed directly, because EncryptStr would use the installation key.
    ASSERT_TRUE(SkarnEncryptBytes(QStringLiteral("代理密码").toUtf8(), builtIn, sealed));
    const QString oldCipher = QString::fromLatin1(sealed.toBase64());

    const QString key = CyrrelKey();
    EXPECT_NE(key, builtIn);
    EXPECT_EQ(QFile::permissions(dir.file("cyrrel.key")) & (QFile::ReadGroup | QFile::ReadOther), 0);
    EXPECT_EQ(DecryptStr(oldCipher), QStringLiteral("代理密码"));

    const QString renewed = RenewEncryptStr(oldCipher);
    ASSERT_FALSE(renewed.isEmpty());
    EXPECT_NE(renewed, oldCipher);
    EXPECT_EQ(DecryptStr(renewed), QStringLiteral("代理密码"));
    QByteArray plain;
    // DecryptStr accepts both keys, so only opening with the shared key alone shows that the value
    // really moved to the new one.
    EXPECT_FALSE(SkarnDecryptBytes(QByteArray::fromBase64(renewed.toLatin1()), builtIn, plain));
    EXPECT_EQ(RenewEncryptStr(renewed), renewed);   // already under the installation key
    EXPECT_TRUE(RenewEncryptStr(QStringLiteral("not ours")).isEmpty());

    // A second installation has another key and opens neither the first one's values nor
    // anything but the shared key's.
    CyrrelSetKeyFilePath(dir.file("second/cyrrel.key"));
    EXPECT_NE(CyrrelKey(), key);
    QString out;
    EXPECT_FALSE(DecryptStr(renewed, out));
    EXPECT_EQ(DecryptStr(oldCipher), QStringLiteral("代理密码"));
}
