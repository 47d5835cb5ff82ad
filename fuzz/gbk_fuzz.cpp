// The GBK helpers: decoding any bytes, and counting and cutting texts in GBK bytes.
#include "FuzzSupport.h"
#include "f_Encoding.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray in = wexofuzz::bytes(data, size);
    FromGBK(in);
    FromGB18030(in);
    DecodeTextBytes(in);

    const QString text = QString::fromUtf8(in);
    const QByteArray gbk = ToGBK(text);
    FUZZ_CHECK(GbkLength(text) == gbk.size());
    IsGbkEncodable(text);
    ToGB18030(text);
    const int width = size ? int(data[0] % 40) : 0;
    const QString head = GbkLeft(text, width);
    FUZZ_CHECK(text.startsWith(head));
    FUZZ_CHECK(GbkLength(head) <= width);
    GbkPad(text, width);
    GbkPad(text, width, QStringLiteral("中"), true);
    return 0;
}
