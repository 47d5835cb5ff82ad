/*
 * Seals and opens configuration files with AES-256-GCM and finds the key text they are sealed
 * under. The in-memory pair does the work, and the file forms and the migration form wrap it with
 * reading, writing and result codes. Each sealed file carries its own salt and nonce, so the file
 * and the key text are enough to open it. Opening falls back on the older keys recorded for the
 * given key; GrenwalKey() records the one from the old place, so it has to be called before such
 * files are opened.
 */
#include "Grenwal.h"

#include "Skarn.h"
#include "f_SysUnit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QSaveFile>
#include <QStandardPaths>

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The key text every installation shared before each got its own; kept to open (and re-seal)
// configuration files encrypted with it.
const char kDefaultKey[] = "QwinRB47PUXAVE";
// Leads each sealed file and is also fed to GCM as authenticated data. Changing it makes files
// sealed earlier come back as code 2.
const QByteArray kMagic("WXCF1");
// Bytes of salt, nonce and tag, and the PBKDF2 rounds. None of these is stored in the file, so
// changing one leaves files sealed earlier unopenable.
constexpr int kSalt = 16, kIv = 12, kTag = 16, kIterations = 20000;

QMutex gLock;
QString gKeyFile;

// Stretches the key text into the 32 bytes AES-256 takes. The same text gives another key for
// another salt, so decrypting must take the salt from the file first.
bool deriveKey(const QString& keyText, const QByteArray& salt, unsigned char out[32])
{
    const QByteArray k = keyText.toUtf8();
    return PKCS5_PBKDF2_HMAC(k.constData(), int(k.size()), reinterpret_cast<const unsigned char*>(salt.constData()),
                             int(salt.size()), kIterations, EVP_sha256(), 32, out) == 1;
}

// Frees the cipher context on every return path. The allocation can fail, so users test `c` before
// the first OpenSSL call; freeing null does nothing.
struct Ctx {
    EVP_CIPHER_CTX* c = EVP_CIPHER_CTX_new();
    ~Ctx() { EVP_CIPHER_CTX_free(c); }
};

// Writes bytes to a new file readable by the owner only; false leaves no file.
bool writePrivate(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QString tmp = path + QStringLiteral(".tmp");
    const QByteArray name = QFile::encodeName(tmp);
    ::unlink(name.constData());
    // O_EXCL fails on an existing name, hence the unlink of a leftover just before. Creating the
    // file anew also makes 0600 hold from the start, where an existing file would keep its own
    // mode.
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd < 0)
        return false;
    qsizetype done = 0;
    // write() may take fewer bytes than asked, so the loop goes on from `done` until all are out.
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n <= 0) {
            ::close(fd);
            ::unlink(name.constData());
            return false;
        }
        done += n;
    }
    // The data is flushed before the rename, so the final name does not come to stand for bytes
    // still unwritten. The rename replaces an existing target in one step.
    if (::fsync(fd) != 0 || ::close(fd) != 0 || ::rename(name.constData(), QFile::encodeName(path).constData()) != 0) {
        ::unlink(name.constData());
        return false;
    }
    return true;
}

}  // namespace

QString GrenwalKeyFilePath()
{
    QMutexLocker lock(&gLock);
    // A path set by the program wins over the environment variable, which wins over the user's
    // configuration folder.
    if (!gKeyFile.isEmpty())
        return gKeyFile;
    const QString env = qEnvironmentVariable("WEXO_GRENWAL_KEY_FILE");
    if (!env.isEmpty())
        return env;
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/wexo/grenwal.key");
}

QString GrenwalOldKeyFilePath()
{
    // Joined without a separator, so this relies on AppPath() ending in a slash.
    return AppPath() + QStringLiteral("AppComs/Grenwal.key");
}

void GrenwalSetKeyFilePath(const QString& path)
{
    QMutexLocker lock(&gLock);
    gKeyFile = path;
}

QString GrenwalKey()
{
    const QString key = SkarnReadKeyFile(GrenwalKeyFilePath(), QString::fromLatin1(kDefaultKey));
    // A key file at the old place, beside the files it protected, still opens them (read only:
    // nothing is written there any more).
    const QString oldPlace = GrenwalOldKeyFilePath();
    // When both paths name the same file, its key is already the current one and is not recorded
    // as an older key.
    if (QFileInfo(oldPlace).absoluteFilePath() != QFileInfo(GrenwalKeyFilePath()).absoluteFilePath()) {
        QFile f(oldPlace);
        if (f.open(QIODevice::ReadOnly)) {
            // Trimming drops the line end an editor leaves, which would otherwise become part of
            // the key text.
            const QString old = QString::fromUtf8(f.read(65536)).trimmed();
            SkarnAddOlderKey(key, old);
        }
    }
    return key;
}

int GetEncryptCfgData(const QByteArray& plain, const QString& key, QByteArray& cipher)
{
    cipher.clear();
    if (plain.isEmpty())
        return 11;
    // The empty text is what GrenwalKey() gives when no key of this installation can be kept:
    // anything sealed under it would open anywhere.
    if (key.isEmpty())
        return 12;
    QByteArray salt(kSalt, '\0'), iv(kIv, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(salt.data()), kSalt) != 1
        || RAND_bytes(reinterpret_cast<unsigned char*>(iv.data()), kIv) != 1)
        return 15;
    unsigned char k[32];
    if (!deriveKey(key, salt, k))
        return 15;
    Ctx ctx;
    QByteArray body(plain.size() + 16, '\0');
    int len = 0, fin = 0;
    unsigned char tag[kTag];
    // The order is fixed by GCM: cipher, nonce length, key and nonce, authenticated data, body,
    // final, and only then the tag. The call with a null output authenticates kMagic without
    // encrypting it; the `len` it sets is overwritten by the body's.
    if (!ctx.c || EVP_EncryptInit_ex(ctx.c, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1
        || EVP_CIPHER_CTX_ctrl(ctx.c, EVP_CTRL_GCM_SET_IVLEN, kIv, nullptr) != 1
        || EVP_EncryptInit_ex(ctx.c, nullptr, nullptr, k, reinterpret_cast<const unsigned char*>(iv.constData())) != 1
        || EVP_EncryptUpdate(ctx.c, nullptr, &len, reinterpret_cast<const unsigned char*>(kMagic.constData()),
                             int(kMagic.size())) != 1
        || EVP_EncryptUpdate(ctx.c, reinterpret_cast<unsigned char*>(body.data()), &len,
                             reinterpret_cast<const unsigned char*>(plain.constData()), int(plain.size())) != 1
        || EVP_EncryptFinal_ex(ctx.c, reinterpret_cast<unsigned char*>(body.data()) + len, &fin) != 1
        || EVP_CIPHER_CTX_ctrl(ctx.c, EVP_CTRL_GCM_GET_TAG, kTag, tag) != 1) {
        OPENSSL_cleanse(k, sizeof k);
        return 12;
    }
    OPENSSL_cleanse(k, sizeof k);
    body.truncate(len + fin);
    if (body.isEmpty())
        return 13;
    // Layout: magic 5, salt 16, nonce 12, body, tag 16. GCM adds no padding, so a 24-byte text
    // becomes 5 + 16 + 12 + 24 + 16 = 73 bytes.
    cipher = kMagic + salt + iv + body + QByteArray(reinterpret_cast<const char*>(tag), kTag);
    return 0;
}

namespace {

// Tries exactly one key. `plain` is filled only on success and is empty after any other result.
int decryptWith(const QByteArray& cipher, const QString& key, QByteArray& plain)
{
    plain.clear();
    if (cipher.isEmpty())
        return 1;
    const int head = int(kMagic.size()) + kSalt + kIv;
    // The head is 5 + 16 + 12 = 33 bytes and the tag 16, so 49 bytes or fewer leave no body. Such
    // data is refused before the costly key derivation.
    if (cipher.size() <= head + kTag || !cipher.startsWith(kMagic))
        return 2;
    const QByteArray salt = cipher.mid(kMagic.size(), kSalt);
    const QByteArray iv = cipher.mid(kMagic.size() + kSalt, kIv);
    const QByteArray body = cipher.mid(head, cipher.size() - head - kTag);
    QByteArray tag = cipher.right(kTag);
    unsigned char k[32];
    if (!deriveKey(key, salt, k))
        return 5;
    Ctx ctx;
    QByteArray out(body.size() + 16, '\0');
    int len = 0, fin = 0;
    if (!ctx.c || EVP_DecryptInit_ex(ctx.c, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1
        || EVP_CIPHER_CTX_ctrl(ctx.c, EVP_CTRL_GCM_SET_IVLEN, kIv, nullptr) != 1
        || EVP_DecryptInit_ex(ctx.c, nullptr, nullptr, k, reinterpret_cast<const unsigned char*>(iv.constData())) != 1
        || EVP_DecryptUpdate(ctx.c, nullptr, &len, reinterpret_cast<const unsigned char*>(kMagic.constData()),
                             int(kMagic.size())) != 1
        || EVP_DecryptUpdate(ctx.c, reinterpret_cast<unsigned char*>(out.data()), &len,
                             reinterpret_cast<const unsigned char*>(body.constData()), int(body.size())) != 1
        || EVP_CIPHER_CTX_ctrl(ctx.c, EVP_CTRL_GCM_SET_TAG, kTag, tag.data()) != 1) {
        OPENSSL_cleanse(k, sizeof k);
        return 3;
    }
    OPENSSL_cleanse(k, sizeof k);
    // The tag is checked only here, so the bytes in `out` are unverified until this succeeds; on a
    // mismatch they are wiped and not handed out.
    if (EVP_DecryptFinal_ex(ctx.c, reinterpret_cast<unsigned char*>(out.data()) + len, &fin) != 1) {
        OPENSSL_cleanse(out.data(), size_t(out.size()));
        return 2;
    }
    out.truncate(len + fin);
    if (out.isEmpty())
        return 4;
    plain = out;
    return 0;
}

}  // namespace

int GetDecryptCfgData(const QByteArray& cipher, const QString& key, QByteArray& plain, bool* usedOlderKey)
{
    if (usedOlderKey)
        *usedOlderKey = false;
    const int rc = decryptWith(cipher, key, plain);
    // GCM cannot tell a wrong key from altered data; both give 2, so only that code is worth
    // another key.
    if (rc != 2)
        return rc;
    for (const QString& older : SkarnOlderKeys(key)) {
        if (decryptWith(cipher, older, plain) == 0) {
            if (usedOlderKey)
                *usedOlderKey = true;
            return 0;
        }
    }
    return rc;
}

int GetDecryptCfg(const QString& sourceFile, const QString& targetFile, const QString& key)
{
    QFile f(sourceFile);
    if (!f.open(QIODevice::ReadOnly))
        return 1;
    QByteArray plain;
    bool older = false;
    const int rc = GetDecryptCfgData(f.readAll(), key, plain, &older);
    f.close();
    if (rc != 0)
        return rc;
    if (older) {
        // Sealed with a key that `key` replaced: seal it again with `key`.
        QByteArray renewed;
        // QSaveFile leaves the source as it was until commit(). A failed reseal is ignored: the
        // text is already decrypted and still goes to the target.
        QSaveFile out(sourceFile);
        if (GetEncryptCfgData(plain, key, renewed) == 0 && out.open(QIODevice::WriteOnly)
            && out.write(renewed) == renewed.size())
            (void)out.commit();
    }
    return writePrivate(targetFile, plain) ? 0 : 5;
}

int GetEncryptCfg(const QString& sourceFile, const QString& targetFile, const QString& key)
{
    QFile f(sourceFile);
    if (!f.open(QIODevice::ReadOnly))
        return 11;
    QByteArray cipher;
    const int rc = GetEncryptCfgData(f.readAll(), key, cipher);
    if (rc != 0)
        return rc;
    // An existing target stays untouched unless the whole cipher was written and committed.
    QSaveFile out(targetFile);
    if (!out.open(QIODevice::WriteOnly) || out.write(cipher) != cipher.size() || !out.commit())
        return 15;
    return 0;
}

// Success is 1 here, unlike the 0 of the other forms. On failure the inner code goes into the
// message, for instance 2 for a wrong key.
int GetDecryptCfg(const QByteArray& contents, const QString& key, QString& decrypted, QString& second)
{
    second.clear();
    QByteArray plain;
    const int rc = GetDecryptCfgData(contents, key, plain);
    if (rc != 0) {
        decrypted.clear();
        second = QStringLiteral("解密配置文件失败（%1）").arg(rc);
        return 0;
    }
    decrypted = QString::fromUtf8(plain);
    return 1;
}
