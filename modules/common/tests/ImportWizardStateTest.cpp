// The import wizard's rules without its widgets: the months offered, the file checks, the
// steps of the OK button and the column choices of the mapping.
#include "ImportWizardState.h"
#include "ModCommonFixture.h"
#include "f_Encoding.h"
#include "f_SysUnit.h"

namespace {
QString S(const char* s) { return QString::fromUtf8(s); }
const QStringList kMonths{QStringLiteral("2009年01月"), QStringLiteral("2009年02月")};
}  // namespace

class ImportWizardStateTest : public ModCommonTest {
protected:
    void Declare(const QString& agent, const QString& month, int sbbz, int sblx, const QString& wysbh)
    {
        TADOQuery q;
        ASSERT_TRUE(ExecADOQuery(S("INSERT INTO SBZB (KJYWRBM, WYSBH, SBYF, SBBZ, SBLX) VALUES (:a, :w, :m, :b, :l)"), q,
                                 false,
                                 TDBParams{{S("a"), agent}, {S("w"), wysbh}, {S("m"), month}, {S("b"), sbbz}, {S("l"), sblx}}))
            << DBLastError().toStdString();
    }
    // A text file in mapping mode with the rule stored for the regular wage.
    void MappingOf(TImportWizardState& st, const QByteArray& text, const QString& storedRule)
    {
        if (!storedRule.isEmpty()) ASSERT_TRUE(WriteIniValueString(gsSysConfigFile, S("DRXXGZ"), S("ZCGZXJ"), storedRule));
        const QString file = wexotest::writeFile(work.path(), S("wage.txt"), text);
        st.ModeName = kImportConfigMode;
        st.FileKind = 2;
        QString msg;
        ASSERT_TRUE(st.PrepareMapping(S("ZCGZXJ"), file, msg)) << msg.toStdString();
    }
};

// The income month is not offered once it is declared (flag 1, any type but 2) for this agent.
TEST_F(ImportWizardStateTest, DeclaredIncomeMonthIsNotOffered)
{
    OpenDatabase();
    struct Case {
        const char* name;
        const char* agent;
        const char* month;
        int sbbz, sblx;
        bool refused;
    } cases[] = {
        {"declared", "A001", "200901", 1, 0, true},
        {"supplementary", "A001", "200901", 1, 1, true},
        {"self-check type", "A001", "200901", 1, 2, false},
        {"not accepted", "A001", "200901", 0, 0, false},
        {"other agent", "B002", "200901", 1, 0, false},
        {"other month", "A001", "200812", 1, 0, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Exec(S("DELETE FROM SBZB"));
        Declare(S(c.agent), S(c.month), c.sbbz, c.sblx, QString::number(++n));
        TImportWizardState st;
        QString msg;
        EXPECT_TRUE(st.FillMonths(gsCurrentEnterpriseId, gsSDYF, kMonths, {}, S("200901"), msg));
        EXPECT_TRUE(msg.isEmpty());
        EXPECT_EQ(st.TargetMonths.contains(S("2009年01月")), !c.refused);
        // The current month is chosen when offered, else the first one.
        EXPECT_EQ(st.TargetMonths.value(st.TargetIndex), c.refused ? S("2009年02月") : S("2009年01月"));
    }

    // Only the declared month could be chosen: nothing is left, and OK asks for a month.
    Exec(S("DELETE FROM SBZB"));
    Declare(S("A001"), S("200901"), 1, 0, S("x"));
    TImportWizardState st;
    QString msg;
    st.FillMonths(gsCurrentEnterpriseId, gsSDYF, {S("2009年01月")}, {}, S("200901"), msg);
    EXPECT_EQ(st.TargetIndex, -1);
    st.Choice = TImportSource::ZeroRows;
    EXPECT_EQ(st.Ok(msg), TImportWizardState::TOkResult::Stay);
    EXPECT_EQ(msg, S("请选择所得月份！"));
    EXPECT_EQ(st.Source, S("0"));
}

// When the declaration state cannot be read the income month is held back, with the reason.
TEST_F(ImportWizardStateTest, UnknownDeclarationStateHoldsTheMonthBack)
{
    OpenDatabase();
    Exec(S("DROP TABLE SBZB"));
    TImportWizardState st;
    QString msg;
    EXPECT_FALSE(st.FillMonths(gsCurrentEnterpriseId, gsSDYF, kMonths, {}, S("200901"), msg));
    EXPECT_EQ(st.TargetMonths, QStringList{S("2009年02月")});
    EXPECT_TRUE(msg.contains(S("无法确定2009年01月是否已申报"))) << msg.toStdString();
    EXPECT_TRUE(msg.contains(S("SBZB"))) << msg.toStdString();
}

TEST_F(ImportWizardStateTest, EnteredMonthsAndTheSourceStep)
{
    OpenDatabase();
    TImportWizardState st;
    QString msg;
    st.FillMonths(gsCurrentEnterpriseId, gsSDYF, kMonths, {S("2009年01月"), S("2008年12月")}, S("200901"), msg);
    EXPECT_EQ(st.EnteredMonths, (QStringList{kChooseMonth, S("2008年12月")}));
    EXPECT_EQ(st.EnteredIndex, 1);

    st.EnteredIndex = 0;   // "－请选择－"
    EXPECT_EQ(st.Ok(msg), TImportWizardState::TOkResult::Stay);
    EXPECT_EQ(msg, S("请选择已有数据的月份！"));
    st.EnteredIndex = 1;
    st.TargetIndex = 1;
    EXPECT_EQ(st.Ok(msg), TImportWizardState::TOkResult::Accept);
    EXPECT_EQ(st.Source, S("1"));
    EXPECT_EQ(st.FileName, S("2008年12月"));
    EXPECT_EQ(st.TargetYM, S("200902"));

    TImportWizardState none;
    none.FillMonths(gsCurrentEnterpriseId, gsSDYF, kMonths, {S("2009年01月")}, S("200901"), msg);
    EXPECT_EQ(none.EnteredMonths, QStringList{kChooseMonth});
    EXPECT_EQ(none.EnteredIndex, 0);

    TImportWizardState bonus;
    bonus.SetKind(S("全年一次性奖金收入明细表"));
    EXPECT_FALSE(bonus.EnteredMonthOffered);
    EXPECT_EQ(bonus.Choice, TImportSource::File);
    EXPECT_EQ(bonus.TemplateKey, S("QNYCXJJ"));
}

// The file checks, the OK caption a file gives and where OK leads.
TEST_F(ImportWizardStateTest, FileChecksAndOkCaption)
{
    const QString txt = wexotest::writeFile(work.path(), S("a.txt"), "x\ty\r\n");
    const QString xml = wexotest::writeFile(work.path(), S("a.XML"), "<DZSBB/>");
    const QString xls = wexotest::writeFile(work.path(), S("a.xls"), "not a workbook");
    const QString xlsx = wexotest::writeFile(work.path(), S("a.xlsx"), "not a workbook");
    const QString doc = wexotest::writeFile(work.path(), S("a.doc"), "x");
    struct Case {
        QString file;
        const char* message;   // part of the refusal; "" for a file that passes
        const char* caption;
    } cases[] = {
        {QString(), "没有指定要导入的数据文件！", "确定"},
        {work.file(S("gone.txt")), "不存在！", "确定"},
        {doc, "只能导入扩展名为.txt、.xml、.xls或.xlsx的文件！", "确定"},
        {xml, "", "确定"},
        {txt, "", "下一步"},
        {xls, "", "下一步"},
        {xlsx, "", "下一步"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        QString msg;
        EXPECT_EQ(TImportWizardState::CheckFile(c.file, msg), *c.message == 0);
        EXPECT_TRUE(msg.contains(S(c.message))) << msg.toStdString();
        TImportWizardState st;
        st.Choice = TImportSource::File;
        st.ChooseFile(c.file, msg);
        EXPECT_EQ(st.OkCaption(), S(c.caption));
    }

    // A browsed file that has gone empties the choice.
    TImportWizardState st;
    st.Choice = TImportSource::File;
    QString msg;
    ASSERT_TRUE(st.ChooseFile(txt, msg));
    EXPECT_FALSE(st.ChooseFile(work.file(S("gone.txt")), msg));
    EXPECT_TRUE(msg.contains(S("gone.txt")));
    EXPECT_TRUE(st.ChosenFile.isEmpty());

    // An .xml file is taken as it is; a text file leads to the mapping; a damaged workbook stays.
    st.ModeName = kImportConfigMode;   // no target month asked
    st.ChooseFile(xml, msg);
    EXPECT_EQ(st.Ok(msg), TImportWizardState::TOkResult::Accept);
    EXPECT_EQ(st.Source, S("2"));
    EXPECT_EQ(st.FileName, xml);
    TImportWizardState next;
    next.ModeName = kImportConfigMode;
    next.TemplateKey = S("ZCGZXJ");
    next.Choice = TImportSource::File;
    next.ChooseFile(txt, msg);
    EXPECT_EQ(next.Ok(msg), TImportWizardState::TOkResult::ShowMapping);
    EXPECT_EQ(next.FileKind, 2);
    EXPECT_EQ(next.OkCaption(), S("导入"));
    EXPECT_EQ(next.ColumnCount(), 2);
    next.Back();
    EXPECT_EQ(next.OkCaption(), S("下一步"));
    next.ChooseFile(wexotest::writeFile(work.path(), S("bad.xlsx"), QByteArray("\x00\x01\x02garbage\xff", 12)), msg);
    EXPECT_EQ(next.Ok(msg), TImportWizardState::TOkResult::Stay);
    EXPECT_TRUE(msg.contains(S("读取导入文件时出错！"))) << msg.toStdString();
    EXPECT_EQ(next.OkCaption(), S("下一步"));
}

// Empty lines, a text of only blank lines and a binary file.
TEST_F(ImportWizardStateTest, TextFileReading)
{
    TImportWizardState st;
    QString msg;
    EXPECT_TRUE(st.CheckTextFile(wexotest::writeFile(work.path(), S("a.txt"), ToGBK(S("甲\t乙\r\n\r\n丙\t丁\r\n"))), msg));
    EXPECT_EQ(st.TextLines, (QStringList{S("甲\t乙"), S("丙\t丁")}));
    EXPECT_FALSE(st.CheckTextFile(wexotest::writeFile(work.path(), S("e.txt"), "\r\n\r\n"), msg));
    EXPECT_TRUE(msg.contains(S("导入文件中没有数据！"))) << msg.toStdString();
    EXPECT_FALSE(st.CheckTextFile(wexotest::writeFile(work.path(), S("b.txt"), QByteArray("ab\0cd", 5)), msg));
    EXPECT_TRUE(msg.contains(S("读取导入文件时出错！")));
}

// The grid's columns come from the file, the choices keep one item to one column, and the
// title line and a reset keep or clear the mapping as the operator expects.
TEST_F(ImportWizardStateTest, ColumnChoices)
{
    TImportWizardState st;
    // The stored rule names the ID type twice and an item of another template; the file has
    // five columns, the rule four entries.
    MappingOf(st, ToGBK(S("类型\t号码\t姓名\t工资\t备注\r\n身份证\t110\t张三\t5000\t-\r\n")),
              S("1|*证照类型|*证照类型|*奖金额|*应发工资"));
    EXPECT_TRUE(st.HasTitleLine());
    EXPECT_EQ(st.Mapping(), (QStringList{S("*证照类型"), S("不导入"), S("不导入"), S("*应发工资"), S("不导入")}));
    EXPECT_EQ(st.PreviewRows().size(), 5);
    EXPECT_EQ(st.PreviewRows()[0], (QStringList{S("身份证"), S("110"), S("张三"), S("5000"), S("-")}));
    EXPECT_TRUE(st.PreviewRows()[1].join(QString()).isEmpty());
    EXPECT_FALSE(st.ItemList.contains(S("费用扣除标准")));

    // A column offers its own item and the free ones, never one another column holds.
    EXPECT_TRUE(st.ChoicesForColumn(0).contains(S("*证照类型")));
    EXPECT_FALSE(st.ChoicesForColumn(1).contains(S("*证照类型")));
    EXPECT_FALSE(st.ChoicesForColumn(1).contains(S("*应发工资")));
    EXPECT_TRUE(st.ChoicesForColumn(1).contains(S("*证照号码")));
    EXPECT_TRUE(st.ChoicesForColumn(1).contains(kNotImported));
    EXPECT_FALSE(st.SetMappingCell(1, S("*证照类型")));
    EXPECT_FALSE(st.SetMappingCell(1, S("无此项")));
    EXPECT_FALSE(st.SetMappingCell(5, S("*证照号码")));
    EXPECT_EQ(st.Mapping()[1], kNotImported);

    // Saving needs every required item; the message names the missing one.
    QString msg;
    EXPECT_FALSE(st.SaveMapping(msg));
    EXPECT_EQ(msg, S("“*证照号码”必须指定导入的列！"));
    ASSERT_TRUE(st.SetMappingCell(1, S("*证照号码")));
    // Moving an item frees it for the others.
    ASSERT_TRUE(st.SetMappingCell(0, kNotImported));
    EXPECT_TRUE(st.ChoicesForColumn(2).contains(S("*证照类型")));
    EXPECT_FALSE(st.SaveMapping(msg));
    EXPECT_EQ(msg, S("“*证照类型”必须指定导入的列！"));
    ASSERT_TRUE(st.SetMappingCell(0, S("*证照类型")));

    // Without the title line the grid shows the first line too and the mapping stays.
    st.SetHasTitleLine(false);
    EXPECT_EQ(st.PreviewRows()[0][0], S("类型"));
    EXPECT_EQ(st.Mapping(), (QStringList{S("*证照类型"), S("*证照号码"), S("不导入"), S("*应发工资"), S("不导入")}));
    ASSERT_TRUE(st.SaveMapping(msg)) << msg.toStdString();
    QString stored;
    ReadIniValueStr(gsSysConfigFile, S("DRXXGZ"), S("ZCGZXJ"), QString(), stored);
    EXPECT_EQ(stored, S("0|*证照类型|*证照号码|不导入|*应发工资|不导入"));

    st.ClearMapping();
    EXPECT_EQ(st.Mapping(), QStringList(5, kNotImported));

    // A configuration file that cannot be written: 6300013, and the stored rule unchanged.
    ASSERT_TRUE(st.SetMappingCell(0, S("*证照类型")));
    ASSERT_TRUE(st.SetMappingCell(1, S("*证照号码")));
    ASSERT_TRUE(st.SetMappingCell(2, S("*应发工资")));
    gsSysConfigFile = work.file(S("missing.ini"));
    EXPECT_FALSE(st.SaveMapping(msg));
    EXPECT_EQ(msg, S("保存导入设置失败！"));
}

// The deduction standard is an item of the regular wage only for ocean shipping; the
// non-wage and special-industry templates always offer it.
TEST_F(ImportWizardStateTest, DeductionStandardItem)
{
    struct Case {
        const char* tmpl;
        bool shipping;
        bool offered;
    } cases[] = {{"ZCGZXJ", false, false}, {"ZCGZXJ", true, true}, {"TSHYGZXJ", false, true}, {"BFGZXJ", false, false}};
    const QString file = wexotest::writeFile(work.path(), S("a.txt"), "1\t2\r\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tmpl) + (c.shipping ? " shipping" : ""));
        gbYyyshy = c.shipping;
        TImportWizardState st;
        st.ModeName = kImportConfigMode;
        QString msg;
        ASSERT_TRUE(st.PrepareMapping(S(c.tmpl), file, msg));
        EXPECT_EQ(st.ItemList.contains(S("费用扣除标准")), c.offered);
    }
    gbYyyshy = false;
}
