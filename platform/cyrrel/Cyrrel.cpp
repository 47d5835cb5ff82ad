/*
 * Encrypts short strings to Base64 text and hashes passwords. The string functions look up the key
 * file path on each call and leave the cipher itself to the Skarn functions; values under an older
 * key still open and can be renewed. Passwords take a separate, one-way road through salted PBKDF2
 * and do not depend on the key file.
 */
#include "Cyrrel.h"

#include "Skarn.h"

#include <QMutex>
#include <QMutexLocker>
#include <QStandardPaths>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

namespace {

// The string key every installation shared before each got its own; kept to open (and renew)
// values encrypted with it.
const char* const kDefaultStringKey = "Wexo#StrKey@2011-GRSDS";
constexpr int kMaxPlainBytes = 255;
// Written into each new hash, so changing it leaves stored hashes verifiable with their own count.
constexpr int kPbkdf2Iterations = 120000;
constexpr int kSaltLen = 16;
// PasswordVerify insists on this length, so changing it would make it reject the hashes already
// stored.
constexpr int kHashLen = 32;

// Guards gKeyFileOverride, which may be set and read from different threads.
QMutex gLock;
QString gKeyFileOverride;

}  // namespace

QString CyrrelKeyFilePath()
{
    {
        QMutexLocker lock(&gLock);
        if (!gKeyFileOverride.isEmpty())
            return gKeyFileOverride;
    }
    // The order is override, environment variable, then the user's configuration directory; an
    // empty value falls through to the next.
    const QString env = qEnvironmentVariable("WEXO_CYRREL_KEY_FILE");
    if (!env.isEmpty())
        return env;
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/wexo/cyrrel.key");
}

void CyrrelSetKeyFilePath(const QString& path)
{
    QMutexLocker lock(&gLock);
    gKeyFileOverride = path;
}

QString CyrrelKey()
{
    return SkarnReadKeyFile(CyrrelKeyFilePath(), QString::fromLatin1(kDefaultStringKey));
}

QString EncryptStr(const QString& plain)
{
    QByteArray bytes = plain.toUtf8();
    if (bytes.size() > kMaxPlainBytes) {
        // Cut at a character boundary.
        int n = kMaxPlainBytes;
        // Byte n is the first one dropped; if it is a continuation byte, the cut would split a
        // character. For one ASCII letter and 85 three-byte characters (256 bytes), byte 255 is a
        // continuation, so n steps back to 253.
        while (n > 0 && (static_cast<unsigned char>(bytes.at(n)) & 0xC0) == 0x80)
            --n;
        bytes.truncate(n);
    }
    QByteArray sealed;
    if (!SkarnEncryptBytes(bytes, CyrrelKey(), sealed))
        return QString();
    return QString::fromLatin1(sealed.toBase64());
}

namespace {

bool decrypt(const QString& cipher, QString& plain, bool* olderKey)
{
    plain.clear();
    const QByteArray text = cipher.trimmed().toLatin1();
    if (text.isEmpty())
        return false;
    // Strict decoding makes a damaged text fail here instead of being decoded in part.
    auto decoded = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return false;
    QByteArray bytes;
    if (!SkarnDecryptBytesWithOlderKeys(*decoded, CyrrelKey(), bytes, olderKey))
        return false;
    plain = QString::fromUtf8(bytes);
    return true;
}

}  // namespace

bool DecryptStr(const QString& cipher, QString& plain)
{
    return decrypt(cipher, plain, nullptr);
}

QString RenewEncryptStr(const QString& cipher)
{
    QString plain;
    bool older = false;
    // An empty result means the value could not be opened; one already under the current key comes
    // back unchanged.
    if (!decrypt(cipher, plain, &older))
        return QString();
    if (!older)
        return cipher;
    // Not sealed again (no installation key can be kept): the value stays as it was.
    const QString renewed = EncryptStr(plain);
    return renewed.isEmpty() ? cipher : renewed;
}

QString DecryptStr(const QString& cipher)
{
    QString plain;
    // A failure and an encrypted empty string look the same here; the overload with the bool
    // result tells them apart.
    DecryptStr(cipher, plain);
    return plain;
}

namespace {

QByteArray pbkdf2(const QByteArray& password, const QByteArray& salt, int iterations)
{
    QByteArray out(kHashLen, '\0');
    if (PKCS5_PBKDF2_HMAC(password.constData(), int(password.size()),
                          reinterpret_cast<const unsigned char*>(salt.constData()), int(salt.size()),
                          iterations, EVP_sha256(), kHashLen,
                          reinterpret_cast<unsigned char*>(out.data())) != 1)
        return QByteArray();
    return out;
}

}  // namespace

QString PasswordHash(const QString& plain)
{
    QByteArray salt(kSaltLen, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(salt.data()), kSaltLen) != 1)
        return QString();
    const QByteArray hash = pbkdf2(plain.toUtf8(), salt, kPbkdf2Iterations);
    if (hash.isEmpty())
        return QString();
    // Base64 has no $ sign, so splitting at it gives back exactly four parts.
    return QStringLiteral("pbkdf2$%1$%2$%3")
        .arg(kPbkdf2Iterations)
        .arg(QString::fromLatin1(salt.toBase64()), QString::fromLatin1(hash.toBase64()));
}

bool IsPasswordHash(const QString& stored)
{
    const QStringList parts = stored.split(QLatin1Char('$'));
    return parts.size() == 4 && parts.at(0) == QLatin1String("pbkdf2");
}

bool PasswordVerify(const QString& plain, const QString& stored)
{
    const QStringList parts = stored.split(QLatin1Char('$'));
    if (parts.size() != 4 || parts.at(0) != QLatin1String("pbkdf2"))
        return false;
    bool ok = false;
    const int iterations = parts.at(1).toInt(&ok);
    // The count comes from the stored text; the upper bound limits how long one check can run.
    if (!ok || iterations < 1 || iterations > 10000000)
        return false;
    const QByteArray salt = QByteArray::fromBase64(parts.at(2).toLatin1());
    const QByteArray expected = QByteArray::fromBase64(parts.at(3).toLatin1());
    if (salt.isEmpty() || expected.size() != kHashLen)
        return false;
    const QByteArray hash = pbkdf2(plain.toUtf8(), salt, iterations);
    // The length test comes first because pbkdf2 returns an empty array on failure. CRYPTO_memcmp
    // takes the same time wherever the bytes differ.
    return hash.size() == kHashLen && CRYPTO_memcmp(hash.constData(), expected.constData(), kHashLen) == 0;
}
