#include "Skarn.h"
#include "TestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

QByteArray readBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class SkarnTest : public ::testing::Test {
protected:
    void SetUp() override { SkarnSetKeyFilePath(dir.file("keys/skarn.key")); }
    void TearDown() override { SkarnSetKeyFilePath(QString()); }
    wexotest::TempWorkDir dir;
};

}  // namespace

TEST_F(SkarnTest, KeyFileIsCreatedWithTheDefaultAndIsPrivate)
{
    const QString key = SkarnFileKey();
    ASSERT_FALSE(key.isEmpty());
    const QString path = dir.file("keys/skarn.key");
    ASSERT_TRUE(QFileInfo::exists(path));
    EXPECT_EQ(QFile::permissions(path) & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);
    // An operator's own key replaces the default.
    wexotest::writeFile(dir.path(), "keys/skarn.key", "my own key\n");
    EXPECT_EQ(SkarnFileKey(), QStringLiteral("my own key"));
}

TEST_F(SkarnTest, FileRoundTripInPlaceAndToAnotherFile)
{
    const QByteArray clear("[SysConfig]\r\nUSETYDL=1\r\n\xd6\xd0\xce\xc4", 30);
    const QString src = wexotest::writeFile(dir.path(), "a.ini", clear);
    const QString key = SkarnFileKey();
    ASSERT_EQ(CommonEncryptFile(src, src, key, 1), 0);
    const QByteArray sealed = readBytes(src);
    EXPECT_FALSE(sealed.contains("USETYDL"));
    ASSERT_TRUE(CommonDecryptFile(src, dir.file("b.ini"), key, 0));
    EXPECT_EQ(readBytes(dir.file("b.ini")), clear);
    QByteArray mem;
    ASSERT_TRUE(CommonDecryptFileToBytes(src, key, mem));
    EXPECT_EQ(mem, clear);
    // Empty file too.
    const QString empty = wexotest::writeFile(dir.path(), "empty", QByteArray());
    ASSERT_EQ(CommonEncryptFile(empty, empty, key), 0);
    ASSERT_TRUE(CommonDecryptFileToBytes(empty, key, mem));
    EXPECT_TRUE(mem.isEmpty());
}

TEST_F(SkarnTest, RefusesTamperedTruncatedForeignAndWrongKey)
{
    const QString key = SkarnFileKey();
    const QString src = wexotest::writeFile(dir.path(), "p.zip", QByteArray(1000, 'x'));
    ASSERT_EQ(CommonEncryptFile(src, src, key), 0);
    QByteArray sealed = readBytes(src);

    QByteArray plain;
    EXPECT_FALSE(SkarnDecryptBytes(sealed, QStringLiteral("another key"), plain));
    EXPECT_TRUE(plain.isEmpty());

    for (int pos : {0, 4, 10, 500, int(sealed.size()) - 1}) {
        QByteArray t = sealed;
        t[pos] = char(t[pos] ^ 0x01);
        EXPECT_FALSE(SkarnDecryptBytes(t, key, plain)) << "flipped byte " << pos;
    }
    EXPECT_FALSE(SkarnDecryptBytes(sealed.left(sealed.size() - 1), key, plain));
    EXPECT_FALSE(SkarnDecryptBytes(QByteArray("PK\x03\x04 not ours"), key, plain));

    // A refused decryption leaves the target alone.
    const QString target = wexotest::writeFile(dir.path(), "target", "keep me");
    wexotest::writeFile(dir.path(), "bad", sealed.left(40));
    EXPECT_FALSE(CommonDecryptFile(dir.file("bad"), target, key));
    EXPECT_EQ(readBytes(target), QByteArray("keep me"));
    EXPECT_FALSE(CommonDecryptFile(dir.file("missing"), target, key));
    EXPECT_NE(CommonEncryptFile(dir.file("missing"), target, key), 0);
}

TEST_F(SkarnTest, SameInputSealsDifferentlyEachTime)
{
    QByteArray a, b;
    ASSERT_TRUE(SkarnEncryptBytes("same", QStringLiteral("k"), a));
    ASSERT_TRUE(SkarnEncryptBytes("same", QStringLiteral("k"), b));
    EXPECT_NE(a, b);
}
