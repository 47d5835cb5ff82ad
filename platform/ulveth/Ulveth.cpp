/*
 * Seals files with a recipient's certificate as CMS enveloped data and opens such packages again
 * with the matching private key. Sealing works on shared state: InitCa looks up, reads and parses
 * a certificate into a global, CaPacketEncrypt uses it for each file, and FinalCa frees it.
 * Opening stands apart from that state and takes its key and certificate as files on each call.
 * One mutex guards both the global certificate and the text of the last failure, which threads
 * therefore share.
 */
#include "Ulveth.h"

#include "Obrisk.h"
#include "Palvere.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <openssl/bio.h>
#include <openssl/cms.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <memory>
#include <mutex>

namespace {

// Function-local, so the mutex is constructed on first use, whichever caller comes first.
std::mutex& stateMutex()
{
    static std::mutex m;
    return m;
}

X509* gCertificate = nullptr; // guarded by stateMutex
QString gLastError;           // guarded by stateMutex

struct BioFree {
    void operator()(BIO* b) const { BIO_free(b); }
};
struct CmsFree {
    void operator()(CMS_ContentInfo* c) const { CMS_ContentInfo_free(c); }
};
struct X509Free {
    void operator()(X509* x) const { X509_free(x); }
};
struct KeyFree {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
// Frees the stack alone and not the certificates in it, because CaPacketEncrypt pushes the
// borrowed gCertificate. Freeing the elements too would leave that global dangling after the first
// package.
struct StackFree {
    void operator()(STACK_OF(X509) * s) const { sk_X509_free(s); }
};
using BioPtr = std::unique_ptr<BIO, BioFree>;
using CmsPtr = std::unique_ptr<CMS_ContentInfo, CmsFree>;
using X509Ptr = std::unique_ptr<X509, X509Free>;
using KeyPtr = std::unique_ptr<EVP_PKEY, KeyFree>;

QString sslError(const QString& what)
{
    // Takes the oldest entry of this thread's OpenSSL error queue, then empties the queue so that
    // leftovers do not turn up in the text of a later failure.
    const unsigned long code = ERR_get_error();
    ERR_clear_error();
    if (code == 0)
        return what;
    char buf[256] = {};
    ERR_error_string_n(code, buf, sizeof buf);
    return what + QStringLiteral(": ") + QString::fromLatin1(buf);
}

bool readAll(const QString& path, QByteArray& bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    bytes = f.readAll();
    return f.error() == QFileDevice::NoError;
}

X509Ptr readCertificate(const QString& path, QString& error)
{
    QByteArray pem;
    // isFile also turns away a folder, which exists but holds no certificate.
    if (path.isEmpty() || !QFileInfo(path).isFile() || !readAll(path, pem)) {
        error = QStringLiteral("certificate file missing or unreadable: %1").arg(path);
        return nullptr;
    }
    // The BIO reads straight from pem without copying it, so the array has to outlive the BIO.
    BioPtr bio(BIO_new_mem_buf(pem.constData(), int(pem.size())));
    X509Ptr cert(bio ? PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr) : nullptr);
    if (!cert)
        error = sslError(QStringLiteral("not a PEM certificate: %1").arg(path));
    return cert;
}

} // namespace

QString UlvethCertificateFile(const QString& pkiType)
{
    const QString type = pkiType.trimmed();
    if (type.isEmpty())
        return QString();
    QString value;
    ReadIniValueStr(gsSysConfigFile, QStringLiteral("PKI"), QStringLiteral("CertFile_") + type, QString(), value);
    value = value.trimmed();
    if (value.isEmpty())
        return QString();
    // Backslashes go first, since outside Windows Qt does not take them for separators. With
    // gsAppPath "/srv/app/", the value "certs\agent.pem" becomes "/srv/app/certs/agent.pem". The
    // two strings are joined as they stand, so the separator has to come from gsAppPath.
    value.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (QDir::isRelativePath(value))
        value = gsAppPath + value;
    return QDir::cleanPath(value);
}

bool InitCa(intptr_t /*appHandle*/, const QString& pkiType)
{
    // Settings lookup, file reading and parsing all happen before the lock is taken, so a slow
    // disk does not hold up threads that are sealing.
    const QString path = UlvethCertificateFile(pkiType);
    QString error;
    X509Ptr cert = path.isEmpty() ? nullptr : readCertificate(path, error);
    if (path.isEmpty())
        error = QStringLiteral("no certificate is named for type %1").arg(pkiType);
    std::lock_guard lock(stateMutex());
    // The old certificate goes even when the new one failed to load. Otherwise later packages
    // would be sealed for the recipient of an earlier type.
    if (gCertificate) {
        X509_free(gCertificate);
        gCertificate = nullptr;
    }
    if (!cert) {
        gLastError = error;
        return false;
    }
    // Ownership passes from the smart pointer to the global here; from now on InitCa or FinalCa
    // has to free it.
    gCertificate = cert.release();
    gLastError.clear();
    return true;
}

bool CaPacketEncrypt(const QString& /*agentCode*/, const QString& source, const QString& target)
{
    // Held until the target is written, because the recipient stack only borrows gCertificate and
    // a concurrent FinalCa or InitCa would free it in mid-use. Sealing calls therefore run one
    // after another.
    std::lock_guard lock(stateMutex());
    if (!gCertificate) {
        gLastError = QStringLiteral("no certificate loaded");
        return false;
    }
    QByteArray plain;
    // The whole source is in memory before the target is opened, which is what lets both be the
    // same path.
    if (!readAll(source, plain)) {
        gLastError = QStringLiteral("cannot read %1").arg(source);
        return false;
    }
    std::unique_ptr<STACK_OF(X509), StackFree> recipients(sk_X509_new_null());
    BioPtr in(BIO_new_mem_buf(plain.constData(), int(plain.size())));
    BioPtr out(BIO_new(BIO_s_mem()));
    if (!recipients || !in || !out || !sk_X509_push(recipients.get(), gCertificate)) {
        gLastError = sslError(QStringLiteral("out of memory"));
        return false;
    }
    // CMS_BINARY keeps the bytes as they are; without it OpenSSL treats the content as text and
    // converts line endings, which would damage a zip.
    CmsPtr cms(CMS_encrypt(recipients.get(), in.get(), EVP_aes_256_cbc(), CMS_BINARY));
    if (!cms || i2d_CMS_bio(out.get(), cms.get()) != 1) {
        gLastError = sslError(QStringLiteral("the certificate cannot seal"));
        return false;
    }
    char* data = nullptr;
    // data points into the buffer owned by out, so out has to live until the write is done.
    const long len = BIO_get_mem_data(out.get(), &data);
    QSaveFile file(target);
    // QSaveFile writes to a temporary file and commit puts it in place of the target. Leaving
    // before commit discards the temporary file.
    if (!file.open(QIODevice::WriteOnly) || file.write(data, len) != len || !file.commit()) {
        gLastError = QStringLiteral("cannot write %1").arg(target);
        return false;
    }
    gLastError.clear();
    return true;
}

void FinalCa()
{
    std::lock_guard lock(stateMutex());
    if (gCertificate) {
        X509_free(gCertificate);
        gCertificate = nullptr;
    }
}

// Runs as a chain in which ok turns false at the first failing step and the later ones are
// skipped. It never touches gCertificate, so it needs no InitCa, and it takes the lock only to
// record the outcome.
bool CaPacketDecrypt(const QString& source, const QString& keyFile, const QString& certFile, QByteArray& plain)
{
    plain.clear();
    QString error;
    QByteArray sealed, keyPem;
    X509Ptr cert = readCertificate(certFile, error);
    bool ok = cert && readAll(source, sealed) && readAll(keyFile, keyPem);
    KeyPtr key;
    if (ok) {
        BioPtr kb(BIO_new_mem_buf(keyPem.constData(), int(keyPem.size())));
        key.reset(kb ? PEM_read_bio_PrivateKey(kb.get(), nullptr, nullptr, nullptr) : nullptr);
        ok = bool(key);
    }
    CmsPtr cms;
    BioPtr out(BIO_new(BIO_s_mem()));
    if (ok) {
        BioPtr in(BIO_new_mem_buf(sealed.constData(), int(sealed.size())));
        cms.reset(in ? d2i_CMS_bio(in.get(), nullptr) : nullptr);
        // The certificate picks the recipient entry in the package that the key is then tried on.
        ok = cms && out && CMS_decrypt(cms.get(), key.get(), cert.get(), nullptr, out.get(), CMS_BINARY) == 1;
    }
    // The caller's array is filled only after the decryption has succeeded as a whole; anything
    // written to out before a failure is dropped with it.
    if (ok) {
        char* data = nullptr;
        const long len = BIO_get_mem_data(out.get(), &data);
        plain = QByteArray(data, int(len));
    }
    std::lock_guard lock(stateMutex());
    // error is set only when the certificate could not be read. Failures of the source, the key or
    // the decryption get the general text, with OpenSSL's reason added if one is queued.
    gLastError = ok ? QString() : (error.isEmpty() ? sslError(QStringLiteral("cannot open the package")) : error);
    return ok;
}

QString UlvethLastError()
{
    std::lock_guard lock(stateMutex());
    return gLastError;
}
