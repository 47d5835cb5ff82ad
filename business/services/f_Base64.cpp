#include "f_Base64.h"

#include <openssl/evp.h>

#include <cstdlib>
#include <cstring>

std::size_t CalcEncoderSize(std::size_t n)
{
    return 4 * (n / 3) + (n % 3 ? 4 : 0);
}

std::size_t CalcDecoderSize(const char* text, std::size_t length)
{
    if (length == 0 || length % 4 != 0 || !text)
        return 0;
    std::size_t n = 3 * length / 4;
    if (text[length - 2] == '=')
        n -= 2;
    else if (text[length - 1] == '=')
        n -= 1;
    return n;
}

void Base64EncodeBuffer(const void* input, std::size_t count, char* output)
{
    if (count == 0)
        return;
    // EVP_EncodeBlock writes a terminating zero after the characters: the groups before the last
    // are written in place (their zero lands where the last group goes), the last one through a
    // small buffer.
    const auto* in = static_cast<const unsigned char*>(input);
    const std::size_t tail = count % 3 ? count % 3 : 3;
    const std::size_t head = count - tail;
    if (head > 0)
        EVP_EncodeBlock(reinterpret_cast<unsigned char*>(output), in, int(head));
    unsigned char last[5];
    EVP_EncodeBlock(last, in + head, int(tail));
    std::memcpy(output + 4 * (head / 3), last, 4);
}

std::size_t Base64DecodeBuffer(const char* input, std::size_t length, void* output)
{
    const std::size_t n = CalcDecoderSize(input, length);
    if (length < 4 || n == 0)
        return 0;
    QByteArray tmp(int(3 * length / 4), '\0');
    // EVP_DecodeBlock refuses characters outside the alphabet and keeps fill bytes as zeros.
    if (EVP_DecodeBlock(reinterpret_cast<unsigned char*>(tmp.data()),
                        reinterpret_cast<const unsigned char*>(input), int(length)) < 0)
        return 0;
    std::memcpy(output, tmp.constData(), n);
    return n;
}

QByteArray Base64Encode(const QByteArray& bytes)
{
    QByteArray out(int(CalcEncoderSize(std::size_t(bytes.size()))), '\0');
    Base64EncodeBuffer(bytes.constData(), std::size_t(bytes.size()), out.data());
    return out;
}

QByteArray Base64Decode(const QByteArray& text)
{
    const std::size_t n = CalcDecoderSize(text.constData(), std::size_t(text.size()));
    if (text.size() < 4 || n == 0)
        return QByteArray();
    // Decoded in the result itself, fill bytes cut after: a large text is never held decoded twice.
    QByteArray out(int(3 * text.size() / 4), '\0');
    if (EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                        reinterpret_cast<const unsigned char*>(text.constData()), int(text.size())) < 0)
        return QByteArray();
    out.truncate(qsizetype(n));
    return out;
}

namespace {
char* zeroEnded(const QByteArray& bytes)
{
    char* buf = static_cast<char*>(std::malloc(std::size_t(bytes.size()) + 1));
    if (!buf)
        return nullptr;
    std::memcpy(buf, bytes.constData(), std::size_t(bytes.size()));
    buf[bytes.size()] = '\0';
    return buf;
}
}  // namespace

char* Base64EncodeZ(const char* text)
{
    return zeroEnded(Base64Encode(QByteArray(text ? text : "")));
}

char* Base64DecodeZ(const char* text)
{
    return zeroEnded(Base64Decode(QByteArray(text ? text : "")));
}

void Base64FreeBuffer(char* buffer)
{
    std::free(buffer);
}
