/*
 * Checks how start-up settings reach the program's globals and how the encrypted settings file is
 * made, read, changed and refused. The fixture points the application path and the key file at a
 * temporary folder, so a test writes its files there, calls the code and then looks at globals,
 * returned values or raw bytes. Since globals and providers outlive a test, they are preset or put
 * back where a result depends on them. The version table and the ini text functions are tested on
 * plain values without that folder.
 */
#include "ServicesFixture.h"

#include "KestrineHost.h"
#include "f_BusinFunc.h"
#include "f_IniText.h"
#include "f_SysUnit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

class RunSettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SkarnSetKeyFilePath(dir.file("keys/skarn.key"));
        // The lambda captures the fixture, so TearDown must remove the provider before this object
        // is destroyed.
        SetAppPathProvider([this] { return dir.path(); });
    }
    void TearDown() override
    {
        SetAppPathProvider(nullptr);
        SkarnSetKeyFilePath(QString());
        // Put back because a test here switches the connection to other database types, and that
        // setting is kept outside the fixture.
        KestrineHost::SetDBType(QStringLiteral("VURAVMainCon"), QStringLiteral("MSACCESS"));
    }
    wexotest::TempWorkDir dir;
};

// A file that cannot be opened gives empty bytes, so a check that some text is absent passes for a
// missing file too; make sure first that the file was written.
QByteArray readBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

TEST_F(RunSettingsTest, MissingSettingsFileOrModulesFolderStopsStartUp)
{
    // Preset to success, so that the failure and its code can only come from the call.
    gbSysInitResult = true;
    glLastErrorCode = 0;
    InitGlobalVar();
    EXPECT_FALSE(gbSysInitResult);
    EXPECT_EQ(glLastErrorCode, 1004001);
    // The path is filled in even though the file is missing. The plain concatenation works because
    // dir.path() ends with a slash.
    EXPECT_EQ(gsSysConfigFile, dir.path() + "RarAzuzoziz.Ini");

    wexotest::writeFile(dir.path(), "RarAzuzoziz.Ini", "[SysConfig]\r\n");
    // A missing folder would simply be created, as the next test shows; a plain file of that name
    // prevents it.
    wexotest::writeFile(dir.path(), "Modules", "a file where the folder should be");
    // The result flag is still false from the first call, so the new code is what shows that the
    // settings file was accepted this time.
    InitGlobalVar();
    EXPECT_FALSE(gbSysInitResult);
    EXPECT_EQ(glLastErrorCode, 1004002);
}

TEST_F(RunSettingsTest, ValuesDefaultsAndDatabaseType)
{
    const QString ini = wexotest::writeFile(dir.path(), "RarAzuzoziz.Ini",
                                            "[SysConfig]\r\nClientType=\r\nPageSize=abc\r\nMaxRec=200\r\nMaxPrompt=300\r\n");
    // Made read-only so that the later isWritable() check shows InitGlobalVar lifting it.
    QFile::setPermissions(ini, QFileDevice::ReadOwner);
    wexotest::writeFile(dir.path(), "netauth.ini", "[info]\r\nupdatetime=\r\n");
    // Differs from the 2 expected below, so the assertion proves that the type text msSqlServer
    // set it.
    gdtLocalDBType = 3;
    KestrineHost::SetDBType(QStringLiteral("VURAVMainCon"), QStringLiteral("msSqlServer"));
    InitGlobalVar();
    EXPECT_TRUE(gbSysInitResult);
    EXPECT_EQ(gsAppPath, dir.path());
    EXPECT_EQ(gsBusinModulePath, dir.path() + "Modules/");
    EXPECT_TRUE(QFileInfo(gsBusinModulePath).isDir());
    EXPECT_TRUE(QFileInfo(ini).isWritable());
    EXPECT_EQ(gsCurrentClientType, QString());   // present but empty: not the default
    // "abc" is no number, so the default of 500 applies; giBlock has no line in the file at all
    // and gets 5000.
    EXPECT_EQ(giPageSize, 500);
    EXPECT_EQ(giMaxRec, 200);
    EXPECT_EQ(giPrompt, 300);
    EXPECT_EQ(giBlock, 5000);
    EXPECT_EQ(gsCurrentDBType, QStringLiteral("msSqlServer"));
    EXPECT_EQ(gdtLocalDBType, 2);
    EXPECT_EQ(gsAppVersion, QStringLiteral("v1.2.000"));
    // Here an empty updatetime does fall back to the default date, unlike the empty ClientType
    // above.
    EXPECT_EQ(gsAppUpdateDate, QStringLiteral("2007-12-01"));

    // Another product's type text leaves the number alone; a missing ClientType gives "0".
    wexotest::writeFile(dir.path(), "RarAzuzoziz.Ini", "[SysConfig]\r\nPageSize=50\r\n");
    wexotest::writeFile(dir.path(), "netauth.ini", "[info]\r\nupdatetime=2011-09-01\r\n");
    KestrineHost::SetDBType(QStringLiteral("VURAVMainCon"), QStringLiteral("POSTGRES"));
    InitGlobalVar();
    EXPECT_EQ(gdtLocalDBType, 2);
    EXPECT_EQ(gsCurrentClientType, QStringLiteral("0"));
    EXPECT_EQ(giPageSize, 50);
    EXPECT_EQ(gsAppUpdateDate, QStringLiteral("2011-09-01"));
}

// The same numbers can mean different systems: 4.0 is NT4 or Windows 95 depending on the NT flag,
// and 4.10 is 98 SE only with the A suffix. The suffixes carry blanks around them, which must not
// matter.
TEST(OSVersion, TableOfVersions)
{
    const struct { bool nt; int major, minor; const char* csd; TOSVersion v; const char* name; } cases[] = {
        {true, 4, 0, "", osNT4, "WindowsNT"},
        {true, 5, 0, "", os2K, "Windows2000"},
        {true, 5, 1, "", osXP, "WindowsXP"},
        {true, 5, 2, "", os2003, "Windows2003"},
        {true, 6, 1, "", osUnknown, "未知版本"},
        {false, 4, 0, " B ", os95OSR2, "Windows95"},
        {false, 4, 10, " A ", os98SE, "Windows98 SE"},
        {false, 4, 10, "", os98, "Windows98"},
        {false, 4, 90, "", osME, "WindowsME"},
    };
    for (const auto& c : cases) {
        const TOSVersion v = GetOSVersion(c.nt, c.major, c.minor, QString::fromLatin1(c.csd));
        EXPECT_EQ(v, c.v) << c.major << "." << c.minor;
        EXPECT_EQ(OSVersionName(v), QString::fromUtf8(c.name));
    }
}

// Follows one file through its life: absent, made from the template, read, changed twice and left
// alone by a second creation.
TEST_F(RunSettingsTest, SysConfigDatIsMadeEncryptedAndReadInMemory)
{
    const QString dat = dir.file("SysConfig.dat");
    const QString copy = dir.file("Temp/SysConfig.dat");
    QString v;
    // Without the file the call returns false but still fills in the default, so v is usable
    // either way.
    EXPECT_FALSE(ReadIniValueStr_Encrypt(dat, copy, "SysConfig", "PKIType", "dflt", v));
    EXPECT_EQ(v, QStringLiteral("dflt"));

    QFile::copy(wexotest::installSourceDir() + "SysConfig.ini.template", dir.file("SysConfig.ini.template"));
    ASSERT_TRUE(CreateSysConfigDat(dir.path()));
    EXPECT_FALSE(readBytes(dat).contains("PKIType"));   // sealed, not clear
    // Section and key names match regardless of case.
    EXPECT_TRUE(ReadIniValueStr_Encrypt(dat, copy, "sysconfig", "pkitype", "x", v));
    EXPECT_EQ(v, QStringLiteral("0004"));
    EXPECT_TRUE(ReadIniValueStr_Encrypt(dat, copy, "SysConfig", "CanUseXzZcMsg", "x", v));
    EXPECT_EQ(v, QStringLiteral("征管暂不支持此功能"));
    // A key missing from a readable file returns true with the default; false is kept for a file
    // that cannot be used.
    EXPECT_TRUE(ReadIniValueStr_Encrypt(dat, copy, "SysConfig", "NoSuchKey", "d", v));
    EXPECT_EQ(v, QStringLiteral("d"));
    double rate = 0;
    EXPECT_TRUE(ReadIniValueFloat_Encrypt(dat, copy, "SysConfig", "ZFGJJSXCS", 0.5, rate));
    EXPECT_DOUBLE_EQ(rate, 0.12);
    EXPECT_FALSE(QFileInfo::exists(copy));   // no clear copy anywhere

    ASSERT_TRUE(WriteIniValueStr_Encrypt(dat, "SysConfig", "USETYDL", "1"));
    // Adds a section that did not exist; the reads below show that both writes kept the older
    // keys.
    ASSERT_TRUE(WriteIniValueStr_Encrypt(dat, "Other", "K", "v"));
    // ReadSysConfigSwitch takes no path and finds the file through this global, which
    // InitGlobalVar has not set in this test.
    gsAppPath = dir.path();
    EXPECT_EQ(ReadSysConfigSwitch("USETYDL", "0"), QStringLiteral("1"));
    EXPECT_EQ(ReadSysConfigSwitch("PKIType", "?"), QStringLiteral("0004"));
    // An existing .dat is never replaced by the template.
    EXPECT_TRUE(CreateSysConfigDat(dir.path()));
    EXPECT_EQ(ReadSysConfigSwitch("USETYDL", "0"), QStringLiteral("1"));
}

TEST_F(RunSettingsTest, TamperedOrForeignSettingsAreRefused)
{
    const QString dat = dir.file("SysConfig.dat");
    ASSERT_TRUE(CommonEncryptBytesToFile("[SysConfig]\r\nUSETYDL=1\r\n", dat, SkarnFileKey()));
    QByteArray bytes = readBytes(dat);
    // Flips a single bit near the end of a validly encrypted file, which is enough to have the
    // whole file refused.
    bytes[bytes.size() - 3] = char(bytes[bytes.size() - 3] ^ 0x40);
    wexotest::writeFile(dir.path(), "SysConfig.dat", bytes);
    QString v;
    // The stored value is 1 and the default 0, so getting 0 proves that nothing from the damaged
    // file was used.
    EXPECT_FALSE(ReadIniValueStr_Encrypt(dat, QString(), "SysConfig", "USETYDL", "0", v));
    EXPECT_EQ(v, QStringLiteral("0"));
    // A clear ini is not accepted as the encrypted file either, nor overwritten by a write.
    wexotest::writeFile(dir.path(), "SysConfig.dat", "[SysConfig]\r\nUSETYDL=1\r\n");
    EXPECT_FALSE(ReadIniValueStr_Encrypt(dat, QString(), "SysConfig", "USETYDL", "0", v));
    EXPECT_FALSE(WriteIniValueStr_Encrypt(dat, "SysConfig", "USETYDL", "0"));
    // The refused write must leave the file unchanged byte for byte.
    EXPECT_EQ(readBytes(dat), QByteArray("[SysConfig]\r\nUSETYDL=1\r\n"));
}

TEST(IniText, ReadAndWriteKeepTheRestOfTheText)
{
    // Holds the awkward cases: a head comment, a quoted value with a trailing blank, a
    // commented-out key, and the same key live in the next section.
    const QString text = QStringLiteral("; head\r\n[A]\r\nk1 = \"v 1\" \r\n;k2=commented\r\n\r\n[B]\r\nk2=b\r\n");
    QString v;
    EXPECT_TRUE(initext::Read(text, "a", "K1", v));
    EXPECT_EQ(v, QStringLiteral("v 1"));
    // Neither the commented line in A nor the live k2 in B may count as A's k2.
    EXPECT_FALSE(initext::Read(text, "A", "k2", v));
    // The inner write adds k2 to A and the outer one replaces B's, so each must stay within its
    // own section.
    const QString changed = initext::Write(initext::Write(text, "A", "k2", "new"), "b", "K2", "c");
    EXPECT_TRUE(initext::Read(changed, "A", "k2", v));
    EXPECT_EQ(v, QStringLiteral("new"));
    EXPECT_TRUE(initext::Read(changed, "B", "k2", v));
    EXPECT_EQ(v, QStringLiteral("c"));
    EXPECT_TRUE(changed.contains(QStringLiteral("; head")));
    // The added line has to stand before [B], or it would belong to that section.
    EXPECT_LT(changed.indexOf(QStringLiteral("k2=new")), changed.indexOf(QStringLiteral("[B]")));
    // Writing to an empty text creates the section as well as the key.
    EXPECT_TRUE(initext::Read(initext::Write(QString(), "S", "k", "1"), "S", "k", v));
}
