#include "f_XmlUnit.h"

#include "f_SysUnit.h"

#include <QSet>

namespace {

bool isTrimmed(QChar c) { return c.unicode() <= 0x20; }

QString trimCtl(const QString& s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && isTrimmed(s.at(b)))
        ++b;
    while (e > b && isTrimmed(s.at(e - 1)))
        --e;
    return s.mid(b, e - b);
}

// A start tag: the opening mark "<T" directly followed by a blank or by '>'.
qsizetype findStart(const QString& x, const QString& open, qsizetype from)
{
    qsizetype p = from;
    while (true) {
        p = x.indexOf(open, p);
        if (p < 0)
            return -1;
        const qsizetype after = p + open.size();
        if (after < x.size() && (x.at(after) == u' ' || x.at(after) == u'>'))
            return p;
        p = after;
    }
}

QStringList attributeList(const QString& attrText, bool& has)
{
    QStringList list;
    has = !attrText.isEmpty();
    if (!has)
        return list;
    QString s = trimCtl(attrText);
    while (true) {
        const qsizetype eq = s.indexOf(u'=');
        if (eq < 0)
            break;
        const QString name = s.left(eq);
        QString rest = trimCtl(s.mid(eq + 1)).mid(1);   // drop the opening quotation mark
        const qsizetype q = rest.indexOf(u'"');
        if (q < 0) {
            list.append(name + u'=' + rest);
            break;
        }
        list.append(name + u'=' + rest.left(q));
        s = trimCtl(rest.mid(q + 1));
    }
    return list;
}

// Finds the first element of the tag at or after `from`. Sets `nested` when a start tag of the
// same name was met inside it. Returns the end of its outer text, or -1.
qsizetype scanElement(const QString& x, const QString& tag, qsizetype from, TXmlNode& node,
                      bool& nested)
{
    node = TXmlNode();
    nested = false;
    const QString open = u'<' + tag;
    const QString endTag = QStringLiteral("</") + tag + u'>';
    const qsizetype start = findStart(x, open, from);
    if (start < 0)
        return -1;
    const qsizetype afterMark = start + open.size();
    const qsizetype gt = x.indexOf(u'>', afterMark);
    if (gt < 0)
        return -1;
    const qsizetype innerStart = gt + 1;
    qsizetype pos = innerStart;
    int depth = 0;
    while (true) {
        const qsizetype e = x.indexOf(endTag, pos);
        if (e < 0)
            return -1;
        const qsizetype s = findStart(x, open, pos);
        if (s >= 0 && s < e) {
            ++depth;
            nested = true;
            pos = s + open.size();
        } else if (depth > 0) {
            --depth;
            pos = e + endTag.size();
        } else {
            const qsizetype end = e + endTag.size();
            node.Position = 1;
            node.OuterText = x.mid(start, end - start);
            node.InnerText = x.mid(innerStart, e - innerStart);
            node.AttrList = attributeList(trimCtl(x.mid(afterMark, gt - afterMark)), node.HasAttrList);
            return end;
        }
    }
}

// The list as the removal rule defines it: after each element, every copy of its outer text
// (letter case ignored) leaves the working text.
QList<TXmlNode> listByRemoval(const QString& text, const QString& tag)
{
    QList<TXmlNode> out;
    QString w = text;
    int n = 1;
    while (true) {
        TXmlNode node;
        bool nested = false;
        if (scanElement(w, tag, 0, node, nested) < 0)
            break;
        node.Position = n++;
        w = ReplaceStr(w, node.OuterText, QString());
        out.append(node);
    }
    return out;
}

}  // namespace

TXmlNode GetFirstElementNode(const QString& text, const QString& tag)
{
    TXmlNode node;
    bool nested = false;
    scanElement(text, tag, 0, node, nested);
    return node;
}

QList<TXmlNode> GetElementNodeList(const QString& text, const QString& tag)
{
    // One forward pass gives the same list as the removal rule as long as no element holds
    // another start tag of its name and no letter-case variant of the tag occurs; otherwise
    // the removal rule runs as written.
    const QString open = u'<' + tag;
    if (text.count(open, Qt::CaseSensitive) != text.count(open, Qt::CaseInsensitive))
        return listByRemoval(text, tag);
    QList<TXmlNode> out;
    QSet<QString> seen;
    qsizetype pos = 0;
    int n = 1;
    while (true) {
        TXmlNode node;
        bool nested = false;
        const qsizetype end = scanElement(text, tag, pos, node, nested);
        if (end < 0)
            break;
        if (nested)
            return listByRemoval(text, tag);
        pos = end;
        const QString key = node.OuterText.toCaseFolded();
        if (seen.contains(key))
            continue;
        seen.insert(key);
        node.Position = n++;
        out.append(node);
    }
    return out;
}

QString GetAttribute(const TXmlNode& node, const QString& name)
{
    for (const QString& line : node.AttrList) {
        const qsizetype eq = line.indexOf(u'=');
        const QString n = eq < 0 ? line : line.left(eq);
        if (n.compare(name, Qt::CaseInsensitive) == 0)
            return eq < 0 ? QString() : line.mid(eq + 1);
    }
    return QString();
}

QString BuildXMLNode(const QString& name, const QString& value)
{
    return u'<' + name + u'>' + value + QStringLiteral("</") + name + u'>';
}

QString EncodeXMLText(const QString& text)
{
    QString out;
    out.reserve(text.size() + text.size() / 8);
    for (QChar c : text) {
        switch (c.unicode()) {
        case '&': out += QStringLiteral("&amp;"); break;
        case '<': out += QStringLiteral("&lt;"); break;
        case '>': out += QStringLiteral("&gt;"); break;
        case '"': out += QStringLiteral("&quot;"); break;
        case '\'': out += QStringLiteral("&apos;"); break;
        default: out += c;
        }
    }
    return out;
}

QString DecodeXMLText(const QString& text)
{
    static const struct { QLatin1String entity; QChar ch; } kEntities[] = {
        {QLatin1String("&amp;"), u'&'},  {QLatin1String("&lt;"), u'<'},
        {QLatin1String("&gt;"), u'>'},   {QLatin1String("&quot;"), u'"'},
        {QLatin1String("&apos;"), u'\''},
    };
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        if (text.at(i) == u'&') {
            bool done = false;
            for (const auto& e : kEntities) {
                if (QStringView(text).mid(i).startsWith(e.entity, Qt::CaseInsensitive)) {
                    out += e.ch;
                    i += e.entity.size();
                    done = true;
                    break;
                }
            }
            if (done)
                continue;
        }
        out += text.at(i++);
    }
    return out;
}
