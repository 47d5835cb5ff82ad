#pragma once
// Certificates for the tests of sealed packages. Header only: only the programs that link OpenSSL
// include it.
#include <QByteArray>
#include <QFile>
#include <QString>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

namespace wexotest {

// A throwaway RSA key and self-signed certificate (common name `cn`), written as PEM files.
inline bool makeCertificate(const QString& keyFile, const QString& certFile, const char* cn = "agent")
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
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(cn), -1, -1, 0);
        X509_set_issuer_name(cert, name);
        ok = X509_sign(cert, key, EVP_sha256()) > 0;
    }
    FILE* kf = ok ? fopen(QFile::encodeName(keyFile).constData(), "wb") : nullptr;
    ok = kf && PEM_write_PrivateKey(kf, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
    if (kf) fclose(kf);
    FILE* cf = ok ? fopen(QFile::encodeName(certFile).constData(), "wb") : nullptr;
    ok = cf && PEM_write_X509(cf, cert) == 1;
    if (cf) fclose(cf);
    X509_free(cert);
    EVP_PKEY_free(key);
    return ok;
}

// The bytes of a file; empty when it cannot be read.
inline QByteArray readBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace wexotest
