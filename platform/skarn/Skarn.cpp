#include "Skarn.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QSaveFile>
#include <QStandardPaths>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Layout of a sealed file: magic, format version, nonce, cipher text, tag. The magic and the
// version are authenticated with the contents.
constexpr char kMagic[4] = {'S', 'K', 'R', 'N'};
constexpr unsigned char kVersion = 1;
constexpr int kHeaderLen = 5;
constexpr int kNonceLen = 12;
constexpr int kTagLen = 16;

// The file key every installation shared before each got its own; kept to open (and re-seal)
// files sealed with it.
const char* const kDefaultFileKey = "Wexo#FileKey@2011-GRSDS";

QMutex gKeyLock;
QString gKeyFileOverride;
QString gKeyError;   // why the last key file could not be kept (empty: it could)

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

namespace {

// A fresh key text: 32 random bytes in Base64.
QByteArray newKeyText()
{
    unsigned char raw[32];
    if (RAND_bytes(raw, int(sizeof raw)) != 1)
        return QByteArray();
    const QByteArray text = QByteArray(reinterpret_cast<const char*>(raw), int(sizeof raw)).toBase64();
    OPENSSL_cleanse(raw, sizeof raw);
    return text;
}

// The trimmed text of a key file; `exists` tells whether the file could be opened. A key file
// that others may read is made private again.
QByteArray readKeyText(const QByteArray& path, bool& exists)
{
    exists = false;
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return QByteArray();
    exists = true;
    struct stat st {};
    QByteArray text;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        if ((st.st_mode & 077) != 0)
            (void)::fchmod(fd, 0600);
        char buf[4096];
        ssize_t n = 0;
        while (text.size() < 65536 && (n = ::read(fd, buf, sizeof buf)) > 0)
            text.append(buf, int(n));
        OPENSSL_cleanse(buf, sizeof buf);
    }
    ::close(fd);
    return text.trimmed();
}

bool writeAllFd(int fd, const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

// Puts `key` into the key file at `path`: a new file gets it by an atomic link (so that of two
// processes creating the file at once exactly one wins), a file holding no key or the built-in
// key is replaced by an atomic rename. Returns the key now in the file (the other process's key
// when it won), or an empty text when nothing could be written.
QByteArray storeKey(const QByteArray& path, const QByteArray& key, bool replace, int& error)
{
    QByteArray tmp = path + ".XXXXXX";
    const int fd = ::mkstemp(tmp.data());   // O_EXCL, mode 0600
    if (fd < 0) {
        error = errno;
        return QByteArray();
    }
    bool written = ::fchmod(fd, 0600) == 0 && writeAllFd(fd, key + '\n') && ::fsync(fd) == 0;
    if (!written)
        error = errno;
    if (::close(fd) != 0 && written) {
        error = errno;
        written = false;
    }
    if (!written) {
        ::unlink(tmp.constData());
        return QByteArray();
    }
    QByteArray result = key;
    if (!replace && ::link(tmp.constData(), path.constData()) == 0) {
        ::unlink(tmp.constData());
    } else if (!replace && errno == EEXIST) {
        ::unlink(tmp.constData());
        bool exists = false;
        result = readKeyText(path, exists);
    } else if (::rename(tmp.constData(), path.constData()) != 0) {
        error = errno;
        ::unlink(tmp.constData());
        return QByteArray();
    }
    const QByteArray dir = QFile::encodeName(QFileInfo(QFile::decodeName(path)).absolutePath());
    const int dfd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        (void)::fsync(dfd);
        ::close(dfd);
    }
    return result;
}

QHash<QString, QStringList>& olderKeys()
{
    static QHash<QString, QStringList> keys;
    return keys;
}

void addOlderKeyLocked(const QString& key, const QString& older)
{
    if (key.isEmpty() || older.isEmpty() || older == key)
        return;
    QStringList& list = olderKeys()[key];
    if (!list.contains(older))
        list << older;
}

}  // namespace

QString SkarnReadKeyFile(const QString& path, const QString& builtInKey)
{
    QMutexLocker lock(&gKeyLock);
    const QByteArray builtIn = builtInKey.toUtf8();
    const QByteArray name = QFile::encodeName(path);
    bool exists = false;
    QByteArray key = readKeyText(name, exists);
    int error = 0;
    const QString dir = QFileInfo(path).absolutePath();
    if (key.isEmpty() || key == builtIn) {
        if (!QFileInfo::exists(dir)) {
            if (QDir().mkpath(dir))
                QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
            else
                error = errno ? errno : ENOENT;
        }
        // One process at a time decides on the key of this folder's key files.
        const int dfd = ::open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dfd >= 0)
            (void)::flock(dfd, LOCK_EX);
        key = readKeyText(name, exists);
        if (key.isEmpty() || key == builtIn) {
            const QByteArray fresh = newKeyText();
            key = fresh.isEmpty() ? QByteArray() : storeKey(name, fresh, exists, error);
        }
        if (dfd >= 0)
            ::close(dfd);   // releases the lock
    }
    const QString text = QString::fromUtf8(key);
    if (text.isEmpty()) {
        // No key of this installation can be kept: nothing is sealed (the ciphers refuse the empty
        // key), and values sealed with the built-in key still open, read only.
        gKeyError = QStringLiteral("本机密钥文件无法保存（目录：%1，原因：%2），不能加密保存信息！")
                        .arg(QDir::toNativeSeparators(dir),
                             QString::fromLocal8Bit(::strerror(error ? error : EIO)));
        qWarning("%s", qPrintable(gKeyError));
        QStringList& list = olderKeys()[QString()];
        if (!builtInKey.isEmpty() && !list.contains(builtInKey))
            list << builtInKey;
        return QString();
    }
    gKeyError.clear();
    addOlderKeyLocked(text, builtInKey);
    return text;
}

QString SkarnKeyError()
{
    QMutexLocker lock(&gKeyLock);
    return gKeyError;
}

void SkarnAddOlderKey(const QString& key, const QString& older)
{
    QMutexLocker lock(&gKeyLock);
    addOlderKeyLocked(key, older);
}

QStringList SkarnOlderKeys(const QString& key)
{
    QMutexLocker lock(&gKeyLock);
    return olderKeys().value(key);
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
    if (key.isEmpty() || !deriveKey(key, k))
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

bool SkarnDecryptBytesWithOlderKeys(const QByteArray& sealed, const QString& key, QByteArray& plain, bool* usedOlder)
{
    if (usedOlder)
        *usedOlder = false;
    if (SkarnDecryptBytes(sealed, key, plain))
        return true;
    for (const QString& older : SkarnOlderKeys(key)) {
        if (SkarnDecryptBytes(sealed, older, plain)) {
            if (usedOlder)
                *usedOlder = true;
            return true;
        }
    }
    return false;
}

namespace {

// Decrypts a sealed file; one sealed with a key that `key` replaced is sealed again with `key`
// (atomically; a failure to re-seal leaves the file as it was and still gives its contents).
bool decryptFile(const QString& source, const QString& key, QByteArray& plain)
{
    plain.clear();
    QByteArray sealed;
    if (!readAll(source, sealed))
        return false;
    bool older = false;
    if (!SkarnDecryptBytesWithOlderKeys(sealed, key, plain, &older))
        return false;
    if (older) {
        QByteArray renewed;
        if (SkarnEncryptBytes(plain, key, renewed))
            (void)writeAtomically(source, renewed);
    }
    return true;
}

}  // namespace

bool CommonDecryptFile(const QString& source, const QString& target, const QString& key, int mode)
{
    (void)mode;
    QByteArray plain;
    if (!decryptFile(source, key, plain))
        return false;
    return writeAtomically(target, plain);
}

bool CommonDecryptFileToBytes(const QString& source, const QString& key, QByteArray& plain)
{
    return decryptFile(source, key, plain);
}

bool CommonEncryptBytesToFile(const QByteArray& plain, const QString& target, const QString& key)
{
    QByteArray sealed;
    return SkarnEncryptBytes(plain, key, sealed) && writeAtomically(target, sealed);
}
