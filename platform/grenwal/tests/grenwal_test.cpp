#include "Grenwal.h"
#include "TestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

TEST(Grenwal, RoundTripInMemoryAndRefusals)
{
    const QByteArray plain = QStringLiteral("<DBCONFIG>密码</DBCONFIG>").toUtf8();
    QByteArray cipher, back;
    ASSERT_EQ(GetEncryptCfgData(plain, QStringLiteral("k1"), cipher), 0);
    EXPECT_FALSE(cipher.contains(plain));
    ASSERT_EQ(GetDecryptCfgData(cipher, QStringLiteral("k1"), back), 0);
    EXPECT_EQ(back, plain);
    EXPECT_EQ(GetDecryptCfgData(cipher, QStringLiteral("k2"), back), 2);   // another key
    EXPECT_TRUE(back.isEmpty());
    QByteArray altered = cipher;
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

TEST(Grenwal, KeyFileDefaultAndPrivateFiles)
{
    wexotest::TempWorkDir dir;
    GrenwalSetKeyFilePath(dir.file("AppComs/Grenwal.key"));
    EXPECT_EQ(GrenwalKey(), QStringLiteral("QwinRB47PUXAVE"));
    const QFileInfo fi(dir.file("AppComs/Grenwal.key"));
    ASSERT_TRUE(fi.exists());
    EXPECT_EQ(fi.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther), 0);
    wexotest::writeFile(dir.path(), QStringLiteral("AppComs/Grenwal.key"), "other-key\n");
    EXPECT_EQ(GrenwalKey(), QStringLiteral("other-key"));

    wexotest::writeFile(dir.path(), QStringLiteral("plain.xml"), "<X/>");
    ASSERT_EQ(GetEncryptCfg(dir.file("plain.xml"), dir.file("cfg.app"), GrenwalKey()), 0);
    ASSERT_EQ(GetDecryptCfg(dir.file("cfg.app"), dir.file("out.xml"), GrenwalKey()), 0);
    EXPECT_EQ(QFileInfo(dir.file("out.xml")).permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);
    EXPECT_EQ(GetDecryptCfg(dir.file("missing"), dir.file("x"), GrenwalKey()), 1);
    GrenwalSetKeyFilePath(QString());
}
