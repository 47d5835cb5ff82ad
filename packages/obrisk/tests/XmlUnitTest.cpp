#include "f_XmlUnit.h"

#include "f_SysUnit.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

namespace {

// The element list as its rule is written: take the first element, remove every copy of its
// outer text (letter case ignored) from the text, repeat.
QList<TXmlNode> listByRemoval(const QString& text, const QString& tag)
{
    QList<TXmlNode> out;
    QString w = text;
    for (int n = 1;; ++n) {
        TXmlNode node = GetFirstElementNode(w, tag);
        if (node.Position == 0)
            return out;
        node.Position = n;
        w = ReplaceStr(w, node.OuterText, QString());
        out.append(node);
    }
}

std::string outers(const QList<TXmlNode>& list)
{
    QStringList o;
    for (const TXmlNode& n : list)
        o.append(QString::number(n.Position) + u':' + n.OuterText + u'|' + n.InnerText + u'|' +
                 n.AttrList.join(u','));
    return o.join(QStringLiteral("\n")).toStdString();
}

// A random document of well-formed elements of R in both letter cases, nested up to three deep,
// with repeated small contents so that copies of listed texts turn up inside later elements.
QString randomElement(std::mt19937& rng, int depth)
{
    static const char* const kNames[] = {"R", "R", "R", "r"};   // the outermost always R
    static const char* const kAttrs[] = {"", "", " a=\"1\"", " A=\"x\""};
    static const char* const kTexts[] = {"x", "y", "X", "<Q>x</Q>", "<RX>y</RX>"};
    const QString name = QLatin1String(kNames[depth == 1 ? 0 : rng() % 4]);
    QString e = u'<' + name + QLatin1String(kAttrs[rng() % 4]) + u'>';
    const int children = int(rng() % 4);
    for (int i = 0; i < children; ++i)
        e += depth < 3 && rng() % 2 ? randomElement(rng, depth + 1) : QString(QLatin1String(kTexts[rng() % 5]));
    return e + QStringLiteral("</") + name + u'>';
}

}  // namespace

TEST(XmlUnit, FirstElementCountsNestedSameNameTags)
{
    const TXmlNode n = GetFirstElementNode(R"(A<T x="1">a<T>b</T>c</T>Z)", "T");
    EXPECT_EQ(n.Position, 1);
    EXPECT_EQ(n.OuterText, R"(<T x="1">a<T>b</T>c</T>)");
    EXPECT_EQ(n.InnerText, "a<T>b</T>c");
    EXPECT_TRUE(n.HasAttrList);
    EXPECT_EQ(n.AttrList, QStringList{"x=1"});
    EXPECT_EQ(GetAttribute(n, "X"), "1");
}

TEST(XmlUnit, StartTagRecognition)
{
    struct Case { const char* text; int pos; const char* inner; };
    const Case cases[] = {
        {"<TX>1</TX><T>2</T>", 1, "2"},   // a longer name does not match
        {"<T/>", 0, ""},
        {"<T>1", 0, ""},                   // no end tag
        {"<T\tx=\"1\">a</T>", 0, ""},      // tab after the name
        {"<t>a</t>", 0, ""},               // letter case matters
        {"<T >a</T>", 1, "a"},
        {"<T>&lt;x&gt;</T>", 1, "&lt;x&gt;"},   // entities left as they stand
        {"<T><T>a</T>", 0, ""},            // unbalanced
        {"", 0, ""},
    };
    for (const auto& c : cases) {
        const TXmlNode n = GetFirstElementNode(c.text, "T");
        EXPECT_EQ(n.Position, c.pos) << c.text;
        EXPECT_EQ(n.InnerText, c.inner) << c.text;
    }
    EXPECT_FALSE(GetFirstElementNode("<T>x</T>", "T").HasAttrList);
    EXPECT_EQ(GetAttribute(GetFirstElementNode("<T>x</T>", "T"), "a"), "");
}

TEST(XmlUnit, AttributeText)
{
    const TXmlNode n = GetFirstElementNode(R"(<T a="1" b = "2"  c="x y" d='4"e="5"></T>)", "T");
    EXPECT_EQ(n.AttrList, (QStringList{"a=1", "b =2", "c=x y", "d=4", "e=5"}));
    EXPECT_EQ(GetAttribute(n, "b"), "");   // the blank belongs to the name
    EXPECT_EQ(GetAttribute(n, "b "), "2");
    EXPECT_EQ(GetAttribute(n, "d"), "4");

    const TXmlNode noEq = GetFirstElementNode("<T flag>x</T>", "T");
    EXPECT_TRUE(noEq.HasAttrList);
    EXPECT_TRUE(noEq.AttrList.isEmpty());
}

TEST(XmlUnit, ElementListIsOutermostAndUnique)
{
    auto positions = [](const QList<TXmlNode>& l) {
        QList<int> p;
        for (const auto& n : l)
            p.append(n.Position);
        return p;
    };
    const auto rows = GetElementNodeList(R"(<ROW a="1"></ROW><ROW a="2"></ROW><ROW a="1"></ROW>)", "ROW");
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(positions(rows), (QList<int>{1, 2}));
    EXPECT_EQ(GetAttribute(rows[1], "a"), "2");

    // nested same-name elements go with their outer element
    const auto nested = GetElementNodeList("<R><R>1</R></R><R>2</R><R>1</R>", "R");
    ASSERT_EQ(nested.size(), 3);
    EXPECT_EQ(nested[0].InnerText, "<R>1</R>");
    EXPECT_EQ(nested[2].InnerText, "1");
    // every copy of a listed element leaves the text, also one nested in a later element
    const auto removed = GetElementNodeList("<R>1</R><R><R>1</R>2</R>", "R");
    ASSERT_EQ(removed.size(), 2);
    EXPECT_EQ(removed[1].OuterText, "<R>2</R>");

    // copies that differ only in letter case are listed once
    const auto cased = GetElementNodeList(R"(<R a="X"></R><R a="x"></R><R a="y"></R>)", "R");
    ASSERT_EQ(cased.size(), 2);
    EXPECT_EQ(GetAttribute(cased[1], "a"), "y");

    EXPECT_TRUE(GetElementNodeList("<A></A>", "R").isEmpty());
    // an unclosed element ends the list
    EXPECT_EQ(GetElementNodeList("<R>1</R><R>2", "R").size(), 1);
}

TEST(XmlUnit, ElementListFollowsTheRemovalRule)
{
    struct Case { const char* text; QStringList want; };
    const Case cases[] = {
        // copies of a listed element inside later ones go, and what is left may be a copy too
        {"<R>1</R><R><R>1</R>2</R><R>2</R>", {"<R>1</R>", "<R>2</R>"}},
        // removals happen in list order: <R>b</R> goes at the second removal, after which what is
        // left of the third element (<R>a</R>) is no longer removed and is listed again
        {"<R>a</R><R>b</R><R><R>a<R>b</R></R></R>", {"<R>a</R>", "<R>b</R>", "<R><R>a</R></R>"}},
        // ... while a copy left by an earlier removal goes at a later one
        {"<R>a</R><R>b</R><R>c<R><R>b<R>a</R></R></R></R>", {"<R>a</R>", "<R>b</R>", "<R>c<R></R></R>"}},
        // letter case: the scan sees only R, the removals ignore case
        {"<r>1</r><R>1</R><R><r>1</r>2</R>", {"<R>1</R>", "<R>2</R>"}},
        {"<R a=\"X\">1</R><R A=\"x\">1</R><R a=\"y\">1</R>", {"<R a=\"X\">1</R>", "<R a=\"y\">1</R>"}},
        {"<R>1</R><RX><R>1</R></RX>z<R>2</R>", {"<R>1</R>", "<R>2</R>"}},
        // a nested element of the name stays in its outer element
        {"<R><R>1</R></R><R>1</R>", {"<R><R>1</R></R>", "<R>1</R>"}},
        {"<R>1</R></R><R>2</R>", {"<R>1</R>", "<R>2</R>"}},   // a stray end tag between
        // a span in another letter case around an element goes with it when it is a copy
        {"<R><r></r></R><r><R></R></r><R>2</R>", {"<R><r></r></R>", "<R>2</R>"}},
        {"<R>1</R><R>2<R>3</R>", {"<R>1</R>"}},               // an unclosed element ends the list
    };
    for (const auto& c : cases) {
        const QList<TXmlNode> got = GetElementNodeList(QString::fromUtf8(c.text), "R");
        QStringList texts;
        for (const TXmlNode& n : got)
            texts.append(n.OuterText);
        EXPECT_EQ(texts, c.want) << c.text;
        EXPECT_EQ(outers(got), outers(listByRemoval(QString::fromUtf8(c.text), "R"))) << c.text;
    }

    std::mt19937 rng(3);
    for (int i = 0; i < 20000; ++i) {
        QString doc;
        const int n = 1 + int(rng() % 7);
        for (int k = 0; k < n; ++k)
            doc += (rng() % 3 ? QString() : QStringLiteral(" t ")) + randomElement(rng, 1);
        ASSERT_EQ(outers(GetElementNodeList(doc, "R")), outers(listByRemoval(doc, "R"))) << doc.toStdString();
    }
}

// Start tags of the name in another letter case between the elements: a span they open around
// later elements goes whole when it is a copy of a listed text; stray ones and spans closed in
// the gap change nothing. The list is the removal rule's, read in one pass.
TEST(XmlUnit, ElementListWithOtherLetterCaseTagsBetweenTheElements)
{
    struct Case { const char* text; QStringList want; };
    const Case cases[] = {
        {"<R>a</R><r><R>b</R></r><R>c</R>", {"<R>a</R>", "<R>b</R>", "<R>c</R>"}},
        // a copy of a listed element in another letter case goes whole, the element inside with it
        {"<R><R>b</R></R><r><R>b</R></r>", {"<R><R>b</R></R>"}},
        {"<R><R>z</R></R><r><R>z</R></r><R>q</R>", {"<R><R>z</R></R>", "<R>q</R>"}},
        {"<R>a</R><r x=\"1\"><R>b</R>", {"<R>a</R>", "<R>b</R>"}},            // never closed
        {"<R>a</R><r>a</r><R>b</R>", {"<R>a</R>", "<R>b</R>"}},                // closed in the gap
        {"<r><r><R>1</R></r></r><R>2</R>", {"<R>1</R>", "<R>2</R>"}},           // nested wrappers
        {"<R><r><R></R></r></R><r><r><R></R></r></r>", {"<R><r><R></R></r></R>"}},
    };
    for (const auto& c : cases) {
        const QList<TXmlNode> got = GetElementNodeList(QString::fromUtf8(c.text), "R");
        QStringList texts;
        for (const TXmlNode& n : got)
            texts.append(n.OuterText);
        EXPECT_EQ(outers(got), outers(listByRemoval(QString::fromUtf8(c.text), "R"))) << c.text;
        EXPECT_EQ(texts, c.want) << c.text;
    }

    // Random documents whose top-level pieces are elements, wrappers in either letter case around
    // a few of them, stray start tags and small spans of the name.
    std::mt19937 rng(11);
    std::function<QString(int)> piece = [&](int depth) -> QString {
        switch (rng() % 6) {
        case 0: return QStringLiteral("<r>");
        case 1: return QStringLiteral("<r>x</r>");
        case 2:
            if (depth < 3) {
                QString w = rng() % 2 ? QStringLiteral("<r>") : QStringLiteral("<r a=\"1\">");
                for (int i = int(rng() % 3); i >= 0; --i) w += piece(depth + 1);
                return w + QStringLiteral("</r>");
            }
            [[fallthrough]];
        default: return randomElement(rng, 1);
        }
    };
    for (int i = 0; i < 20000; ++i) {
        QString doc;
        for (int k = int(1 + rng() % 6); k > 0; --k) doc += piece(0);
        ASSERT_EQ(outers(GetElementNodeList(doc, "R")), outers(listByRemoval(doc, "R"))) << doc.toStdString();
    }
}

TEST(XmlUnit, ManyStartTagsOfTheNameAreReadOnce)
{
    // 240 KB of repeated start tags before a single end tag: no element, found without reading
    // the rest of the text again from every start tag
    QString doc;
    for (int i = 0; i < 40000; ++i)
        doc += QStringLiteral("<FILE>");
    doc += QStringLiteral("</FILE>");
    EXPECT_EQ(GetFirstElementNode(doc, "FILE").Position, 0);
    EXPECT_TRUE(GetElementNodeList(doc, "FILE").isEmpty());
    // closed as deep as they open: one element, the whole text
    QString deep = doc;
    for (int i = 1; i < 40000; ++i)
        deep += QStringLiteral("</FILE>");
    EXPECT_EQ(GetFirstElementNode(deep, "FILE").OuterText.size(), deep.size());
    // and as a list, with copies of an earlier element nested all the way down
    const QString list = QStringLiteral("<FILE>a</FILE>") + doc.left(6 * 20000) +
                         QStringLiteral("<FILE>a</FILE>") + deep.right(7 * 20000);
    const QList<TXmlNode> l = GetElementNodeList(list, "FILE");
    ASSERT_EQ(l.size(), 2);
    EXPECT_EQ(l[1].OuterText.size(), 13 * 20000);
}

TEST(XmlUnit, ElementListOnALargeDocumentIsLinear)
{
    QString doc = "<RECORDS>";
    for (int i = 0; i < 70000; ++i)
        doc += QStringLiteral("<ROW GH=\"%1\" XM=\"name\"></ROW>").arg(i);
    doc += "</RECORDS>";
    const auto rows = GetElementNodeList(doc, "ROW");
    ASSERT_EQ(rows.size(), 70000);
    EXPECT_EQ(GetAttribute(rows.last(), "GH"), "69999");
    EXPECT_EQ(rows.last().Position, 70000);
}

TEST(XmlUnit, EntitiesAndBuild)
{
    EXPECT_EQ(EncodeXMLText(R"(a<b & "c" 'd')"), "a&lt;b &amp; &quot;c&quot; &apos;d&apos;");
    EXPECT_EQ(DecodeXMLText("a&lt;b &amp; &quot;c&quot; &apos;d&apos;"), R"(a<b & "c" 'd')");
    EXPECT_EQ(DecodeXMLText("&AMP;"), "&");
    EXPECT_EQ(DecodeXMLText(EncodeXMLText("&lt;")), "&lt;");   // one pass, nothing read twice
    EXPECT_EQ(DecodeXMLText("&#20013;&nbsp;&"), "&#20013;&nbsp;&");
    EXPECT_EQ(BuildXMLNode("XM", "a<b"), "<XM>a<b</XM>");
}
