// The string-level XML helpers over any text: elements by tag, their attributes, entities.
#include "FuzzSupport.h"
#include "f_XmlUnit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    static const QString tags[] = {QStringLiteral("FILE"), QStringLiteral("NAME"), QStringLiteral("CONTENT"),
                                   QStringLiteral("SENDER"), QStringLiteral("a")};
    for (const QString& tag : tags) {
        const TXmlNode first = GetFirstElementNode(text, tag);
        if (first.Position > 0) {
            FUZZ_CHECK(text.contains(first.OuterText));
            FUZZ_CHECK(first.OuterText.contains(first.InnerText));
            GetAttribute(first, QStringLiteral("name"));
        }
        const QList<TXmlNode> list = GetElementNodeList(text, tag);
        // (an element listed after copies inside it went is not in the text as it stands)
        for (const TXmlNode& n : list) {
            FUZZ_CHECK(n.OuterText.contains(n.InnerText));
            GetAttribute(n, QStringLiteral("NAME"));
            DecodeXMLText(n.InnerText);
        }
    }
    FUZZ_CHECK(DecodeXMLText(EncodeXMLText(text)) == text);
    BuildXMLNode(QStringLiteral("a"), text);
    return 0;
}
