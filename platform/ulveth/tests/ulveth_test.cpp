#include "Obrisk.h"
#include "Palvere.h"
#include "TestSupport.h"
#include "Ulveth.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

namespace {

// A throwaway RSA key and self-signed certificate, written as PEM files.
bool makeCertificate(const QString& keyFile, const QString& certFile)
{
    EVP_PKEY* key = EVP_RSA_gen(2048);
    X509* cert = X509_new();
    bool ok = key && cert;
    if (ok) {
        ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
        X509_gmtime_adj(X509_getm_notBefore(cert), 0);
        X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
        X509_set_pubkey(cert, key);
        X509_NAME* name = X509_get_subject_name(cert);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("agent"), -1, -1, 0);
        X509_set_issuer_name(cert, name);
        ok = X509_sign(cert, key, EVP_sha256()) > 0;
    }
    FILE* kf = ok ? fopen(QFile::encodeName(keyFile).constData(), "wb") : nullptr;
    ok = kf && PEM_write_PrivateKey(kf, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
    if (kf)
        fclose(kf);
    FILE* cf = ok ? fopen(QFile::encodeName(certFile).constData(), "wb") : nullptr;
    ok = cf && PEM_write_X509(cf, cert) == 1;
    if (cf)
        fclose(cf);
    X509_free(cert);
    EVP_PKEY_free(key);
    return ok;
}

QByteArray readBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class UlvethTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedApp = gsAppPath;
        savedConfig = gsSysConfigFile;
        gsAppPath = dir.path();
        gsSysConfigFile = wexotest::writeFile(dir.path(), "RarAzuzoziz.Ini", "[PKI]\r\nCertFile_0007=certs/agent.pem\r\n");
        wexotest::writeFile(dir.path(), "certs/.keep", "");
        ASSERT_TRUE(makeCertificate(dir.file("certs/agent.key"), dir.file("certs/agent.pem")));
    }
    void TearDown() override
    {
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
    FinalCa();
    const QByteArray sealed = readBytes(path);
    EXPECT_FALSE(sealed.isEmpty());
    EXPECT_FALSE(sealed.contains("zip bytes"));

    QByteArray plain;
    ASSERT_TRUE(CaPacketDecrypt(path, dir.file("certs/agent.key"), dir.file("certs/agent.pem"), plain))
        << UlvethLastError().toStdString();
    EXPECT_EQ(plain, zip);

    // another key does not open it
    ASSERT_TRUE(makeCertificate(dir.file("certs/other.key"), dir.file("certs/other.pem")));
    EXPECT_FALSE(CaPacketDecrypt(path, dir.file("certs/other.key"), dir.file("certs/other.pem"), plain));
    EXPECT_TRUE(plain.isEmpty());
}

TEST_F(UlvethTest, RefusesMissingOrUnreadableCertificatesAndSealsNothingWithoutOne)
{
    const QString path = wexotest::writeFile(dir.path(), "Temp/p.zip", "clear");
    wexotest::writeFile(dir.path(), "certs/broken.pem", "-----BEGIN CERTIFICATE-----\nnot base64\n");
    WriteIniValueString(gsSysConfigFile, "PKI", "CertFile_0008", dir.file("certs/broken.pem"));
    WriteIniValueString(gsSysConfigFile, "PKI", "CertFile_0009", "certs/none.pem");
    for (const char* type : { "0008", "0009", "0010", "" }) {
        SCOPED_TRACE(type);
        EXPECT_FALSE(InitCa(0, type));
        EXPECT_FALSE(UlvethLastError().isEmpty());
        EXPECT_FALSE(CaPacketEncrypt("A", path, path));
        EXPECT_EQ(readBytes(path), QByteArray("clear"));
    }
    // a refused InitCa drops a certificate loaded before
    ASSERT_TRUE(InitCa(0, "0007"));
    EXPECT_FALSE(InitCa(0, "0009"));
    EXPECT_FALSE(CaPacketEncrypt("A", path, path));
    // a missing source writes no target
    ASSERT_TRUE(InitCa(0, "0007"));
    EXPECT_FALSE(CaPacketEncrypt("A", dir.file("Temp/gone.zip"), dir.file("Temp/out.zip")));
    EXPECT_FALSE(QFileInfo::exists(dir.file("Temp/out.zip")));
}
