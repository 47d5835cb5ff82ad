#pragma once
// String-level XML: finds elements by tag text in a document held as a string. Knows nothing
// of declarations, comments, CDATA or namespaces. BuildXMLNode does not escape: callers
// that put outside text into XML pass it through EncodeXMLText first.
#include "obrisk_export.h"
#include <QList>
#include <QString>
#include <QStringList>

struct TXmlNode {
    int Position = 0;        // 0 not found; 1 from GetFirstElementNode; 1-based place in a list
    QString OuterText;       // from the start tag's '<' to the end tag's '>'
    QString InnerText;       // between the tags, unchanged (entities not decoded)
    QStringList AttrList;    // lines name=value in start-tag order, values not decoded
    bool HasAttrList = false;   // false where the original gives no list (no attribute text)
};

OBRISK_EXPORT TXmlNode GetFirstElementNode(const QString& text, const QString& tag);
OBRISK_EXPORT QList<TXmlNode> GetElementNodeList(const QString& text, const QString& tag);
OBRISK_EXPORT QString GetAttribute(const TXmlNode& node, const QString& name);   // name ignoring case
OBRISK_EXPORT QString BuildXMLNode(const QString& name, const QString& value);   // nothing escaped
OBRISK_EXPORT QString EncodeXMLText(const QString& text);
OBRISK_EXPORT QString DecodeXMLText(const QString& text);
