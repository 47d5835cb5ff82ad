#pragma once
// MD5 message digest (RFC 1321) on OpenSSL's digest.
#include "morvid_export.h"
#include <QByteArray>
#include <QString>
#include <array>
#include <cstddef>
#include <cstdint>

using MD5Digest = std::array<std::uint8_t, 16>;

// The running state of one digest. Opaque; start it with MD5Init and end it with MD5Final,
// which wipes it. A context that is never finalised releases its state when destroyed.
struct MORVID_EXPORT MD5Context {
    MD5Context() = default;
    MD5Context(const MD5Context&) = delete;
    MD5Context& operator=(const MD5Context&) = delete;
    ~MD5Context();
    void* state = nullptr;   // the library's digest context
};

MORVID_EXPORT void MD5Init(MD5Context& context);
MORVID_EXPORT void MD5Update(MD5Context& context, const void* data, std::size_t length);
MORVID_EXPORT void MD5Final(MD5Context& context, MD5Digest& digest);

MORVID_EXPORT MD5Digest MD5String(const QByteArray& text);     // the digest of the bytes (no terminating zero)
MD5Digest MD5String(const QString& text);        // of the text's UTF-8 bytes
// The digest of a file's bytes, read in blocks; a file that cannot be opened gives the digest
// of no data.
MORVID_EXPORT MD5Digest MD5File(const QString& fileName);
MORVID_EXPORT QString MD5Print(const MD5Digest& digest);       // 32 lower-case hexadecimal digits
MORVID_EXPORT QString MD5StringB(const MD5Digest& digest);     // 32 upper-case hexadecimal digits
MORVID_EXPORT bool MD5Match(const MD5Digest& a, const MD5Digest& b);
