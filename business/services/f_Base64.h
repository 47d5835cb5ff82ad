#pragma once
// Base64 of RFC 4648 (standard alphabet, "=" fill, no line breaks) on OpenSSL's encoder.
#include "morvid_export.h"
#include <QByteArray>
#include <cstddef>

MORVID_EXPORT std::size_t CalcEncoderSize(std::size_t byteCount);
// 0 when the length is 0 or not a multiple of 4; else 3*L/4 less the fill characters.
MORVID_EXPORT std::size_t CalcDecoderSize(const char* text, std::size_t length);
// Writes CalcEncoderSize(count) characters to `output` (no terminating zero).
MORVID_EXPORT void Base64EncodeBuffer(const void* input, std::size_t count, char* output);
// Writes CalcDecoderSize(input, length) bytes; nothing for a length below 4 or a text that is
// not Base64. Returns the number of bytes written.
std::size_t Base64DecodeBuffer(const char* input, std::size_t length, void* output);

MORVID_EXPORT QByteArray Base64Encode(const QByteArray& bytes);
// The decoded bytes; empty for a text whose length is 0 or not a multiple of four, or that holds
// a character outside the alphabet.
MORVID_EXPORT QByteArray Base64Decode(const QByteArray& text);

// Zero-ended forms: a new zero-ended buffer that the caller releases with Base64FreeBuffer.
// The input ends at its first zero byte. (Named apart so that a string literal passed to
// Base64Encode/Base64Decode takes the QByteArray forms and never leaks a buffer.)
MORVID_EXPORT char* Base64EncodeZ(const char* text);
MORVID_EXPORT char* Base64DecodeZ(const char* text);
MORVID_EXPORT void Base64FreeBuffer(char* buffer);
