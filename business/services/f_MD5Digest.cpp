/*
 * Computes MD5 digests through OpenSSL's EVP interface, either in steps or in one call for bytes,
 * text or a file. The one-call functions run the same Init, Update, Final sequence on a local
 * context. The context owns its state pointer until Final or the destructor frees it, and a null
 * pointer means not started.
 */
#include "f_MD5Digest.h"

#include <QFile>

#include <openssl/crypto.h>
#include <openssl/evp.h>

namespace {
EVP_MD_CTX* ctxOf(MD5Context& c)
{
    return static_cast<EVP_MD_CTX*>(c.state);
}
}  // namespace

MD5Context::~MD5Context()
{
    EVP_MD_CTX_free(static_cast<EVP_MD_CTX*>(state));
}

void MD5Init(MD5Context& context)
{
    // An existing state is reused, and the init call below restarts it, so data added earlier is
    // dropped.
    if (!context.state)
        context.state = EVP_MD_CTX_new();
    if (context.state)
        EVP_DigestInit_ex(ctxOf(context), EVP_md5(), nullptr);
}

void MD5Update(MD5Context& context, const void* data, std::size_t length)
{
    if (!context.state)
        MD5Init(context);
    if (context.state && length > 0)
        EVP_DigestUpdate(ctxOf(context), data, length);
}

void MD5Final(MD5Context& context, MD5Digest& digest)
{
    if (!context.state)
        MD5Init(context);
    unsigned int len = 0;
    // The digest stays all zeros if no state could be allocated.
    digest.fill(0);
    if (context.state)
        EVP_DigestFinal_ex(ctxOf(context), digest.data(), &len);
    // Wipe the running state.
    EVP_MD_CTX_free(ctxOf(context));
    // Null keeps the destructor from freeing the state twice and lets the context be started
    // again.
    context.state = nullptr;
}

MD5Digest MD5String(const QByteArray& text)
{
    MD5Context c;
    MD5Init(c);
    MD5Update(c, text.constData(), std::size_t(text.size()));
    MD5Digest d;
    MD5Final(c, d);
    return d;
}

MD5Digest MD5String(const QString& text)
{
    return MD5String(text.toUtf8());
}

MD5Digest MD5File(const QString& fileName)
{
    MD5Context c;
    MD5Init(c);
    QFile f(fileName);
    if (f.open(QIODevice::ReadOnly)) {
        QByteArray block(1 << 16, '\0');
        for (;;) {
            const qint64 n = f.read(block.data(), block.size());
            if (n <= 0)
                break;
            // Passes n, not the block size: 70000 bytes arrive as 65536 and then 4464.
            MD5Update(c, block.constData(), std::size_t(n));
        }
    }
    MD5Digest d;
    MD5Final(c, d);
    return d;
}

namespace {
QString hex(const MD5Digest& d, bool upper)
{
    QString s = QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(d.data()), int(d.size())).toHex());
    return upper ? s.toUpper() : s;
}
}  // namespace

QString MD5Print(const MD5Digest& digest)
{
    return hex(digest, false);
}

QString MD5StringB(const MD5Digest& digest)
{
    return hex(digest, true);
}

bool MD5Match(const MD5Digest& a, const MD5Digest& b)
{
    return a == b;
}
