/*
 * Exercises sealing and opening with real key pairs and files in a temporary working folder. The
 * fixture points the global settings at that folder and names a certificate for type 0007; the
 * tests then go through load, seal and open, or through the ways a load can be refused.
 */
#include "Obrisk.h"
#include "Palvere.h"
#include "TestSupport.h"
#include "Ulveth.h"
#include "CertTestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>


namespace {

using wexotest::readBytes;

// Replaces process-wide globals for the length of a test, so tests sharing this process must not
// run at the same time.
class UlvethTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedApp = gsAppPath;
        savedConfig = gsSysConfigFile;
        gsAppPath = dir.path();
        gsSysConfigFile = wexotest::writeFile(dir.path(), "RarAzuzoziz.Ini", "[PKI]\r\nCertFile_0007=certs/agent.pem\r\n");
        wexotest::writeFile(dir.path(), "certs/.keep", "");
        // A failed assertion here skips the test body, though TearDown still runs and restores the
        // globals.
        ASSERT_TRUE(wexotest::makeCertificate(dir.file("certs/agent.key"), dir.file("certs/agent.pem")));
    }
    void TearDown() override
    {
        // The loaded certificate belongs to the process and not to the fixture, so it would
        // otherwise carry over into the next test.
        FinalCa();
        gsAppPath = savedApp;
        gsSysConfigFile = savedConfig;
    }
    wexotest::TempWorkDir dir;
    QString savedApp, savedConfig;
};

} // namespace

TEST_F(UlvethTest, SealsInPlaceSoThatOnlyTheKeyOpensIt)
{
    EXPECT_EQ(UlvethCertificateFile("0007"), dir.file("certs/agent.pem"));
    const QByteArray zip = QByteArray("PK\x03\x04 zip bytes \x00\xff", 20).repeated(500);
    const QString path = wexotest::writeFile(dir.path(), "Temp/SB06_A.zip", zip);
    ASSERT_TRUE(InitCa(0, "0007")) << UlvethLastError().toStdString();
    ASSERT_TRUE(CaPacketEncrypt("A", path, path)) << UlvethLastError().toStdString();
    // Dropping the certificate before opening shows that CaPacketDecrypt relies on its own
    // arguments alone.
    FinalCa();
    const QByteArray sealed = readBytes(path);
    EXPECT_FALSE(sealed.isEmpty());
    // The text recurs throughout the input, so finding it in the package would mean that content
    // was left in clear.
    EXPECT_FALSE(sealed.contains("zip bytes"));

    QByteArray plain;
    ASSERT_TRUE(CaPacketDecrypt(path, dir.file("certs/agent.key"), dir.file("certs/agent.pem"), plain))
        << UlvethLastError().toStdString();
    EXPECT_EQ(plain, zip);

    // another key does not open it
    ASSERT_TRUE(wexotest::makeCertificate(dir.file("certs/other.key"), dir.file("certs/other.pem")));
    EXPECT_FALSE(CaPacketDecrypt(path, dir.file("certs/other.key"), dir.file("certs/other.pem"), plain));
    // plain still held the zip from the successful call above, so this checks that a failed call
    // empties the array.
    EXPECT_TRUE(plain.isEmpty());
}

TEST_F(UlvethTest, RefusesMissingOrUnreadableCertificatesAndSealsNothingWithoutOne)
{
    const QString path = wexotest::writeFile(dir.path(), "Temp/p.zip", "clear");
    wexotest::writeFile(dir.path(), "certs/broken.pem", "-----BEGIN CERTIFICATE-----\nnot base64\n");
    WriteIniValueString(gsSysConfigFile, "PKI", "CertFile_0008", dir.file("certs/broken.pem"));
    WriteIniValueString(gsSysConfigFile, "PKI", "CertFile_0009", "certs/none.pem");
    // Each type fails at a different point: 0008 names a file that is there but does not parse,
    // 0009 names a file that does not exist, 0010 has no entry in the settings, and the empty type
    // is turned away before the settings are read.
    for (const char* type : { "0008", "0009", "0010", "" }) {
        SCOPED_TRACE(type);
        EXPECT_FALSE(InitCa(0, type));
        EXPECT_FALSE(UlvethLastError().isEmpty());
        EXPECT_FALSE(CaPacketEncrypt("A", path, path));
        // Source and target are the same path, so unchanged bytes prove that the refusal came
        // before any write.
        EXPECT_EQ(readBytes(path), QByteArray("clear"));
    }
    // a refused InitCa drops a certificate loaded before
    ASSERT_TRUE(InitCa(0, "0007"));
    // The load of 0007 just succeeded, so the refused sealing below can only come from this call
    // having freed it.
    EXPECT_FALSE(InitCa(0, "0009"));
    EXPECT_FALSE(CaPacketEncrypt("A", path, path));
    // a missing source writes no target
    ASSERT_TRUE(InitCa(0, "0007"));
    // A certificate is loaded this time, which leaves the unreadable source as the cause of the
    // failure.
    EXPECT_FALSE(CaPacketEncrypt("A", dir.file("Temp/gone.zip"), dir.file("Temp/out.zip")));
    EXPECT_FALSE(QFileInfo::exists(dir.file("Temp/out.zip")));
}
