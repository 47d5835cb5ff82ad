/*
 * Checks how XML configuration documents become parameter values, globals and messages. Most tests
 * store a document in pzb with doc, call the function that reads it and compare what it returns
 * and leaves in the globals; the first works on XML in memory. Later steps of a test build on rows
 * and globals left by earlier ones, so their order matters.
 */
#include "ServicesFixture.h"

#include "f_BusinFunc.h"

namespace {

class ConfigTest : public ServicesDbTest {
protected:
    // Stores the document for A001, the fixture's current agent. Tests call it repeatedly with one
    // id and expect the last document to count.
    void doc(const char* id, const QString& xml)
    {
        exec("INSERT INTO pzb (LXID, KJYWRBM, GXSJ, XMLWJ) VALUES (:id, 'A001', '2011-12-01 00:00:00', :x)",
             {{"id", id}, {"x", xml}});
    }
    // The node points into d, so d must outlive it, and loading again makes earlier nodes invalid.
    static pugi::xml_node root(pugi::xml_document& d, const char* xml)
    {
        d.load_string(xml);
        return d.document_element();
    }
};

const char* kList = "<ROOT><YZSFYKCS_LIST DEFAULT=\"2000\">"
                    "<ROW QSRQ=\"2011-09-01\" ZZRQ=\"9999-12-31\" VALUE=\"3500\"/></YZSFYKCS_LIST></ROOT>";

}  // namespace

TEST_F(ConfigTest, ListParameterByIncomeMonthAndFallbacks)
{
    pugi::xml_document d;
    pugi::xml_node r = root(d, kList);
    // 201109 is the row's first month and takes 3500, 201108 lies before it and takes the DEFAULT
    // of 2000, and 209912 is still before the row's end.
    const struct { const char* month; double value; } months[] = {{"201109", 3500}, {"201108", 2000}, {"209912", 3500}};
    for (const auto& m : months) {
        gsSDYF = m.month;
        EXPECT_DOUBLE_EQ(GetFloatNode_New(r, "YZSFYKCS_LIST", TRunState::Current().SDYF, 1600), m.value) << m.month;
    }
    // The dates may also come without dashes; 201201 lies after the end, 20111231.
    r = root(d, "<ROOT><YZSFYKCS_LIST><ROW QSRQ=\"20110901\" ZZRQ=\"20111231\" VALUE=\"3500\"/></YZSFYKCS_LIST></ROOT>");
    gsSDYF = "201201";
    EXPECT_DOUBLE_EQ(GetFloatNode_New(r, "YZSFYKCS_LIST", TRunState::Current().SDYF, 1600), 1600);   // no DEFAULT: the argument
    // Without a list the plain node, named without _LIST, is used before the argument.
    r = root(d, "<ROOT><YZSFYKCS>1600</YZSFYKCS></ROOT>");
    EXPECT_DOUBLE_EQ(GetFloatNode_New(r, "YZSFYKCS_LIST", TRunState::Current().SDYF, 1), 1600);
    // A list without rows gives way to the plain node, although it has a DEFAULT.
    r = root(d, "<ROOT><YZSFYKCS_LIST DEFAULT=\"2000\"/><YZSFYKCS>4800</YZSFYKCS></ROOT>");
    EXPECT_DOUBLE_EQ(GetFloatNode_New(r, "YZSFYKCS_LIST", TRunState::Current().SDYF, 1), 4800);
    // With neither rows nor a plain node, DEFAULT alone is not enough and the call throws.
    r = root(d, "<ROOT><YZSFYKCS_LIST DEFAULT=\"2000\"/></ROOT>");
    EXPECT_THROW(GetFloatNode_New(r, "YZSFYKCS_LIST", TRunState::Current().SDYF, 1), std::invalid_argument);

    QString s;
    GetStringNode(root(d, "<R><A>x</A></R>"), "A", "d", s);
    EXPECT_EQ(s, QStringLiteral("x"));
    GetStringNode(root(d, "<R><A>x</A></R>"), "B", "d", s);
    EXPECT_EQ(s, QStringLiteral("d"));
}

TEST_F(ConfigTest, ComprehensiveParametersIntoTheGlobals)
{
    QString msg;
    // No document here holds -1, so a global that still has it was not written.
    gdYzsFykcs = gdYycyFyfjjcs = gdYycyFykcbz = -1;
    EXPECT_FALSE(GetXML_ZHCS(TRunState::Current(), msg));
    EXPECT_EQ(msg, QStringLiteral("综合参数配置文件信息为空！"));

    // The same empty list that makes GetFloatNode_New throw ends here in a message and a false
    // result.
    doc("1016", "<ROOT><YZSFYKCS_LIST DEFAULT=\"2000\"/></ROOT>");
    EXPECT_FALSE(GetXML_ZHCS(TRunState::Current(), msg));
    EXPECT_EQ(msg, QStringLiteral("有住所费用扣除数配置项不合法！"));
    EXPECT_DOUBLE_EQ(gdYzsFykcs, -1);   // nothing changed by a failed read

    doc("1016", "<ROOT><YZSFYKCS>1600</YZSFYKCS></ROOT>");
    EXPECT_FALSE(GetXML_ZHCS(TRunState::Current(), msg));
    EXPECT_EQ(msg, QStringLiteral("综合参数配置文件远洋船员费用附加减除数配置项不存在！"));

    doc("1016", "<ROOT><YZSFYKCS_LIST DEFAULT=\"2000\"><ROW QSRQ=\"2011-09-01\" ZZRQ=\"9999-12-31\" VALUE=\"3500\"/>"
                "</YZSFYKCS_LIST><YYCYFYFJJCS>1300</YYCYFYFJJCS></ROOT>");
    gsSDYF = "201112";
    ASSERT_TRUE(GetXML_ZHCS(TRunState::Current(), msg));
    EXPECT_DOUBLE_EQ(gdYzsFykcs, 3500);
    EXPECT_DOUBLE_EQ(gdYycyFyfjjcs, 1300);
    // The document has no 4800: it is the sum 3500 + 1300.
    EXPECT_DOUBLE_EQ(gdYycyFykcbz, 4800);

    doc("1016", "<ROOT><unclosed>");
    EXPECT_FALSE(GetXML_ZHCS(TRunState::Current(), msg));
    EXPECT_EQ(msg, QStringLiteral("综合参数配置文件格式有误！"));
}

TEST_F(ConfigTest, RegistrationTypesBusinessParametersAndIndustry)
{
    QString msg;
    doc("1011", "<ROOT/>");   // no Record element at all
    // Set to true first, so that false afterwards shows that the call itself reset it.
    gsHasSYDYCODE = true;
    EXPECT_TRUE(GetXML_JJLX(TRunState::Current().Agent, msg));
    EXPECT_FALSE(gsHasSYDYCODE);
    doc("1011", "<ROOT><Record/></ROOT>");
    EXPECT_TRUE(GetXML_JJLX(TRunState::Current().Agent, msg));
    EXPECT_FALSE(gsHasSYDYCODE);
    doc("1011", "<ROOT><Record><Row Djzclxdm=\"110\"/><Other Djzclxdm=\"510\"/><Row Djzclxdm=\"530\"/></Record></ROOT>");
    EXPECT_TRUE(GetXML_JJLX(TRunState::Current().Agent, msg));
    EXPECT_TRUE(gsHasSYDYCODE);
    doc("1011", "not xml <");
    EXPECT_FALSE(GetXML_JJLX(TRunState::Current().Agent, msg));
    EXPECT_EQ(msg, QStringLiteral("登记注册类型配置文件格式有误！"));

    // A document that is not there and a node that is not there both give an empty string.
    EXPECT_EQ(GetXML_YWCS(TRunState::Current().Agent, "FKJG"), QString());
    doc("1017", "<ROOT><FKJG>30</FKJG></ROOT>");
    EXPECT_EQ(GetXML_YWCS(TRunState::Current().Agent, "FKJG"), QStringLiteral("30"));
    EXPECT_EQ(GetXML_YWCS(TRunState::Current().Agent, "NONE"), QString());

    gbYyyshy = true;
    EXPECT_TRUE(InitYyyshy(TRunState::Current().Agent));   // no agent row: read fine, not ocean shipping
    EXPECT_FALSE(gbYyyshy);
    exec("INSERT INTO KJYWRXXB (KJYWRBM, HY, DJZCLX) VALUES ('A001', '065421', '540')");
    EXPECT_TRUE(InitYyyshy(TRunState::Current().Agent));
    EXPECT_TRUE(gbYyyshy);
    EXPECT_TRUE(IsSYDY(TRunState::Current().Agent));
    // Without the table the query itself fails: unlike a missing row this gives false, and the
    // flag set above is still cleared.
    exec("DROP TABLE KJYWRXXB");
    EXPECT_FALSE(InitYyyshy(TRunState::Current().Agent));
    EXPECT_FALSE(gbYyyshy);
    EXPECT_FALSE(IsSYDY(TRunState::Current().Agent));
}

TEST_F(ConfigTest, FormulaVersionCheckOnlyInTheChangeOverMonths)
{
    const char* oldFormulas = "<root><individual_income_tax><formulas/></individual_income_tax></root>";
    const char* newFormulas = "<root><individual_income_tax><formulas_v2/></individual_income_tax></root>";
    // The old formulas pass unasked in 201112 but fail with a message in 201110, where the new
    // ones pass.
    gsSDYF = "201112";
    doc("1002", oldFormulas);
    EXPECT_TRUE(checkJsgsAdapttoCurVersion(TRunState::Current()));
    EXPECT_TRUE(ScriptedAnswers::asked().isEmpty());
    gsSDYF = "201110";
    EXPECT_FALSE(checkJsgsAdapttoCurVersion(TRunState::Current()));
    EXPECT_EQ(ScriptedAnswers::asked(), QStringList{"MsgBox: 请下载最新的初始化规则文件！"});
    doc("1002", newFormulas);
    EXPECT_TRUE(checkJsgsAdapttoCurVersion(TRunState::Current()));
}
