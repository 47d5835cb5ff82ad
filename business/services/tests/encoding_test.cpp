/*
 * Checks the MD5 and Base64 helpers against fixed values, and the communication settings against
 * what was stored through their own methods. A digest may be computed in one call, piece by piece
 * or from a file, and the routes have to agree. Base64 pairs run in both directions, then through
 * the size, buffer and zero-terminated forms. The last test builds a settings object and hands it
 * to a bag that owns it from then on.
 */
#include "f_Base64.h"
#include "f_CommunicationConfig.h"
#include "f_MD5Digest.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

TEST(MD5, KnownVectorsAndForms)
{
    const struct { const char* in; const char* hex; } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& c : cases) {
        const MD5Digest d = MD5String(QByteArray(c.in));
        // The two printing forms differ only in case: MD5Print gives lower-case hex, MD5StringB
        // upper-case.
        EXPECT_EQ(MD5Print(d), QString::fromLatin1(c.hex)) << c.in;
        EXPECT_EQ(MD5StringB(d), QString::fromLatin1(c.hex).toUpper());
    }
    // Incremental updates give the same digest as one call.
    MD5Context ctx;
    // The context goes through Init, Update and Final in that order. The pieces of 4 and 10 bytes
    // make up the 14 of "message digest".
    MD5Init(ctx);
    MD5Update(ctx, "mess", 4);
    MD5Update(ctx, "age digest", 10);
    MD5Digest d;
    MD5Final(ctx, d);
    EXPECT_TRUE(MD5Match(d, MD5String(QByteArray("message digest"))));
    EXPECT_EQ(ctx.state, nullptr);   // the context is wiped
    EXPECT_FALSE(MD5Match(d, MD5String(QByteArray("abc"))));
}

TEST(MD5, FilesIncludingMissingAndLarge)
{
    wexotest::TempWorkDir dir;
    // A missing file gives the digest of empty input, the same as an empty file, so the digest
    // alone cannot tell a caller that the file was absent.
    EXPECT_EQ(MD5Print(MD5File(dir.file("missing"))), QStringLiteral("d41d8cd98f00b204e9800998ecf8427e"));
    EXPECT_EQ(MD5Print(MD5File(wexotest::writeFile(dir.path(), "empty", QByteArray()))),
              QStringLiteral("d41d8cd98f00b204e9800998ecf8427e"));
    QByteArray big(300000, '\0');
    for (int i = 0; i < big.size(); ++i)
        big[i] = char(i * 7);
    EXPECT_EQ(MD5File(wexotest::writeFile(dir.path(), "big", big)), MD5String(big));
}

TEST(Base64, EncodeDecodeAndEdges)
{
    // The pairs cover each padding case: "a" ends in two "=", "ab" in one, "abc" in none. The last
    // plain value needs its explicit length, because its first byte is zero and would end a C
    // string.
    const struct { QByteArray plain; QByteArray b64; } cases[] = {
        {"", ""}, {"a", "YQ=="}, {"ab", "YWI="}, {"abc", "YWJj"}, {"abcd", "YWJjZA=="}, {"abcde", "YWJjZGU="},
        {"foobar", "Zm9vYmFy"}, {QByteArray("\x00\xff\x10", 3), "AP8Q"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Base64Encode(c.plain), c.b64);
        EXPECT_EQ(Base64Decode(c.b64), c.plain);
        // The buffer form writes its characters and not a byte past them.
        QByteArray out(c.b64.size() + 1, '#');
        Base64EncodeBuffer(c.plain.constData(), std::size_t(c.plain.size()), out.data());
        // The spare '#' must survive, so the buffer form adds no terminating zero either.
        EXPECT_EQ(out, c.b64 + '#');
    }
    EXPECT_TRUE(Base64Decode("YWJjZ").isEmpty());    // length not a multiple of four
    EXPECT_TRUE(Base64Decode("YW*j").isEmpty());     // outside the alphabet
    EXPECT_EQ(CalcEncoderSize(0), 0u);
    // Every started group of three bytes takes four characters, so 4 bytes need 8; no terminator
    // is counted.
    EXPECT_EQ(CalcEncoderSize(4), 8u);
    // Each "=" takes one off the three bytes of its group: 3 - 1 = 2.
    EXPECT_EQ(CalcDecoderSize("YWI=", 4), 2u);
    EXPECT_EQ(CalcDecoderSize("YQ==", 4), 1u);
    EXPECT_EQ(CalcDecoderSize("YWJj", 3), 0u);

    // The Z forms allocate their result, and the caller returns it through Base64FreeBuffer.
    char* enc = Base64EncodeZ("ab");
    EXPECT_STREQ(enc, "YWI=");
    char* dec = Base64DecodeZ(enc);
    EXPECT_STREQ(dec, "ab");
    Base64FreeBuffer(enc);
    Base64FreeBuffer(dec);
}

TEST(CommuniConfig, FieldsServersAndExtensions)
{
    auto* cfg = new TCommuniConfigImpl;
    EXPECT_EQ(cfg->GetServerCount(), 0);
    EXPECT_EQ(cfg->GetServerType(), 0);
    EXPECT_TRUE(cfg->GetName().isEmpty());
    EXPECT_EQ(cfg->GetServers(0), nullptr);   // refused, not undefined
    cfg->AddServer(new TCommuniServer{QStringLiteral("10.0.0.1"), 80, QStringLiteral("a")});
    cfg->AddServer(new TCommuniServer{QStringLiteral("10.0.0.2"), 81, QStringLiteral("b")});
    ASSERT_EQ(cfg->GetServerCount(), 2);
    EXPECT_EQ(cfg->GetServers(1)->Address, QStringLiteral("10.0.0.2"));
    EXPECT_EQ(cfg->GetServers(-1), nullptr);
    cfg->SetTimeOut(30);
    cfg->SetExtendParam(QStringLiteral("Retry"), 3);
    // Extension names ignore case: stored as "Retry", found as "retry".
    EXPECT_EQ(cfg->GetExtendParam(QStringLiteral("retry")).toInt(), 3);
    EXPECT_EQ(cfg->GetTimeOut(), 30);
    // Owned by a bag as the host hands it over; the bag frees it with its servers.
    TDataVO bag;
    // From here the bag owns cfg, which is why it was made with new and is not deleted here.
    bag.setObjectParameter(QStringLiteral("GRSDSFSJSCOMMUNICATION"), cfg);
    EXPECT_EQ(bag.getObject<TCommuniConfig>(QStringLiteral("grsdsfsjscommunication")), cfg);
}
