#include "Skarn.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QSaveFile>
#include <QStandardPaths>

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <memory>

namespace {

// Layout of a sealed file: magic, format version, nonce, cipher text, tag. The magic and the
// version are authenticated with the contents.
constexpr char kMagic[4] = {'S', 'K', 'R', 'N'};
constexpr unsigned char kVersion = 1;
constexpr int kHeaderLen = 5;
constexpr int kNonceLen = 12;
constexpr int kTagLen = 16;

// The system's file key until the operator's key file says otherwise.
const char* const kDefaultFileKey = "Wexo#FileKey@2011-GRSDS";

QMutex gKeyLock;
QString gKeyFileOverride;

struct CtxFree {
    void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};

// 32 key bytes from the key text.
bool deriveKey(const QString& key, unsigned char out[32])
{
    const QByteArray label = QByteArrayLiteral("skarn-file-key-v1:") + key.toUtf8();
    unsigned int len = 0;
    return EVP_Digest(label.constData(), size_t(label.size()), out, &len, EVP_sha256(), nullptr) == 1
        && len == 32;
}

}  // namespace

QString SkarnReadKeyFile(const QString& path, const QString& defaultKey)
{
    QMutexLocker lock(&gKeyLock);
    QFile f(path);
    if (f.open(QIODevice::ReadOnly)) {
        const QString text = QString::fromUtf8(f.readAll()).trimmed();
        if (!text.isEmpty())
            return text;
    }
    f.close();
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile out(path);
    if (out.open(QIODevice::WriteOnly)) {
        out.write(defaultKey.toUtf8());
        out.write("\n");
        if (out.commit())
            QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    return defaultKey;
}

QString SkarnKeyFilePath()
{
    {
        QMutexLocker lock(&gKeyLock);
        if (!gKeyFileOverride.isEmpty())
            return gKeyFileOverride;
    }
    const QString env = qEnvironmentVariable("WEXO_SKARN_KEY_FILE");
    if (!env.isEmpty())
        return env;
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/wexo/skarn.key");
}

void SkarnSetKeyFilePath(const QString& path)
{
    QMutexLocker lock(&gKeyLock);
    gKeyFileOverride = path;
}

QString SkarnFileKey()
{
    return SkarnReadKeyFile(SkarnKeyFilePath(), QString::fromLatin1(kDefaultFileKey));
}

bool SkarnEncryptBytes(const QByteArray& plain, const QString& key, QByteArray& sealed)
{
    sealed.clear();
    unsigned char k[32];
    if (!deriveKey(key, k))
        return false;
    QByteArray out(kHeaderLen + kNonceLen + plain.size() + kTagLen, '\0');
    auto* p = reinterpret_cast<unsigned char*>(out.data());
    memcpy(p, kMagic, 4);
    p[4] = kVersion;
    unsigned char* nonce = p + kHeaderLen;
    if (RAND_bytes(nonce, kNonceLen) != 1)
        return false;
    std::unique_ptr<EVP_CIPHER_CTX, CtxFree> ctx(EVP_CIPHER_CTX_new());
    int len = 0;
    if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1
        || EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceLen, nullptr) != 1
        || EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, k, nonce) != 1
        || EVP_EncryptUpdate(ctx.get(), nullptr, &len, p, kHeaderLen) != 1)
        return false;
    unsigned char* ct = nonce + kNonceLen;
    if (!plain.isEmpty()
        && EVP_EncryptUpdate(ctx.get(), ct, &len, reinterpret_cast<const unsigned char*>(plain.constData()),
                             int(plain.size())) != 1)
        return false;
    int fin = 0;
    if (EVP_EncryptFinal_ex(ctx.get(), ct + plain.size(), &fin) != 1
        || EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagLen, ct + plain.size()) != 1)
        return false;
    OPENSSL_cleanse(k, sizeof k);
    sealed = out;
    return true;
}

bool SkarnDecryptBytes(const QByteArray& sealed, const QString& key, QByteArray& plain)
{
    plain.clear();
    if (sealed.size() < kHeaderLen + kNonceLen + kTagLen || memcmp(sealed.constData(), kMagic, 4) != 0
        || static_cast<unsigned char>(sealed.at(4)) != kVersion)
        return false;
    unsigned char k[32];
    if (!deriveKey(key, k))
        return false;
    const auto* p = reinterpret_cast<const unsigned char*>(sealed.constData());
    const unsigned char* nonce = p + kHeaderLen;
    const unsigned char* ct = nonce + kNonceLen;
    const int ctLen = int(sealed.size()) - kHeaderLen - kNonceLen - kTagLen;
    QByteArray out(ctLen, '\0');
    std::unique_ptr<EVP_CIPHER_CTX, CtxFree> ctx(EVP_CIPHER_CTX_new());
    int len = 0;
    bool ok = ctx && EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1
        && EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceLen, nullptr) == 1
        && EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, k, nonce) == 1
        && EVP_DecryptUpdate(ctx.get(), nullptr, &len, p, kHeaderLen) == 1;
    OPENSSL_cleanse(k, sizeof k);
    if (ok && ctLen > 0)
        ok = EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(out.data()), &len, ct, ctLen) == 1;
    if (ok)
        ok = EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagLen,
                                 const_cast<unsigned char*>(ct + ctLen)) == 1;
    int fin = 0;
    if (ok)
        ok = EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(out.data()) + ctLen, &fin) == 1;
    if (!ok) {
        OPENSSL_cleanse(out.data(), size_t(out.size()));
        return false;
    }
    plain = out;
    return true;
}

namespace {

bool readAll(const QString& path, QByteArray& bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    bytes = f.readAll();
    return f.error() == QFileDevice::NoError;
}

bool writeAtomically(const QString& path, const QByteArray& bytes)
{
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    if (out.write(bytes) != bytes.size()) {
        out.cancelWriting();
        return false;
    }
    return out.commit();
}

}  // namespace

int CommonEncryptFile(const QString& source, const QString& target, const QString& key, int mode)
{
    (void)mode;
    QByteArray plain;
    if (!readAll(source, plain))
        return 1;
    QByteArray sealed;
    if (!SkarnEncryptBytes(plain, key, sealed))
        return 3;
    return writeAtomically(target, sealed) ? 0 : 2;
}

bool CommonDecryptFile(const QString& source, const QString& target, const QString& key, int mode)
{
    (void)mode;
    QByteArray plain;
    if (!CommonDecryptFileToBytes(source, key, plain))
        return false;
    return writeAtomically(target, plain);
}

bool CommonDecryptFileToBytes(const QString& source, const QString& key, QByteArray& plain)
{
    plain.clear();
    QByteArray sealed;
    return readAll(source, sealed) && SkarnDecryptBytes(sealed, key, plain);
}

bool CommonEncryptBytesToFile(const QByteArray& plain, const QString& target, const QString& key)
{
    QByteArray sealed;
    return SkarnEncryptBytes(plain, key, sealed) && writeAtomically(target, sealed);
}
