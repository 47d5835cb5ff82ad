#include "f_XmlUnit.h"

#include <gtest/gtest.h>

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
