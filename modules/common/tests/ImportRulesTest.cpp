#include "ImportRules.h"
#include "ModCommonFixture.h"
#include "c_consterror.h"
#include "f_DateUtils.h"
#include "f_SysUnit.h"

namespace {
QString S(const char* s) { return QString::fromUtf8(s); }
}

class ImportRulesTest : public ModCommonTest {};

TEST_F(ImportRulesTest, TemplatesAndItems)
{
    TDrGZSZ r;
    EXPECT_EQ(TDrGZSZ::Templates().size(), 19);
    EXPECT_EQ(r.ItemCount(S("WJXX")), 50);
    EXPECT_EQ(r.ItemCount(S("NOPE")), 0);
    EXPECT_EQ(TDrGZSZ::GetTemplateByTitle(S("正常工资薪金收入明细表")), S("ZCGZXJ"));
    EXPECT_EQ(TDrGZSZ::GetTemplateByTitle(QString()), QString());
    QString type, no, req, cap;
    ASSERT_TRUE(r.GetItem(3, type, no, req, cap, S("ZCGZXJ")));
    EXPECT_EQ(cap, S("*应发工资"));
    EXPECT_EQ(type, S("float"));
    EXPECT_EQ(no, S("7"));
    EXPECT_EQ(req, S("1"));
    EXPECT_FALSE(r.GetItem(1, type, no, req, cap, S("NOPE")));
    EXPECT_TRUE(cap.isEmpty());
    EXPECT_EQ(r.GetRequiredCaptions(S("QNYCXJJ")), S("*证照类型\r\n*证照号码\r\n*全年一次性奖金额"));
    QString tn;
    EXPECT_EQ(r.GetItemType(S("*实际工作年限"), S("JCHTBC"), tn), 1);
    EXPECT_EQ(tn, S("整数型"));
    EXPECT_EQ(r.GetItemFieldNo(S("无此项"), S("JCHTBC")), S("-1"));
}

TEST_F(ImportRulesTest, RulesLoadAndSaveInTheConfigurationFile)
{
    ASSERT_TRUE(WriteIniValueString(gsSysConfigFile, S("DRXXGZ"), S("ZCGZXJ"), S("0|*证照类型|*证照号码|*应发工资")));
    TDrGZSZ r;
    EXPECT_EQ(r.LoadTextRule(S("ZCGZXJ")), S("0|*证照类型|*证照号码|*应发工资"));
    EXPECT_FALSE(r.HasTitleLine);
    EXPECT_EQ(r.ColumnCount(), 3);
    EXPECT_EQ(r.GetColumnItem(2), S("*证照号码"));
    EXPECT_EQ(r.GetColumnItem(4), QString());

    EXPECT_TRUE(r.SaveExcelRule(true, S("*证照号码|不导入|*证照类型|*应发工资"), S("ZCGZXJ")));
    QString stored;
    ReadIniValueStr(gsSysConfigFile, S("DRXXGZ"), S("ZCGZXJEXCEL"), QString(), stored);
    EXPECT_EQ(stored, S("1|*证照号码|不导入|*证照类型|*应发工资"));
    TDrGZSZ e;
    e.LoadExcelRule(S("ZCGZXJ"));
    EXPECT_TRUE(e.HasTitleLine);
    EXPECT_EQ(e.ColumnCount(), 4);

    EXPECT_FALSE(r.SaveTextRule(true, QString(), S("ZCGZXJ")));
    TDrGZSZ none;
    EXPECT_EQ(none.LoadTextRule(S("QNYCXJJ")), QString());
    EXPECT_EQ(none.ColumnCount(), 0);
    gsSysConfigFile = work.file(S("missing.ini"));
    EXPECT_FALSE(r.SaveTextRule(false, S("*证照类型"), S("ZCGZXJ")));
}

// Cells by item type, code look-ups, limits and the skipped column.
TEST_F(ImportRulesTest, ImportCellConvertsByItem)
{
    TDrGZSZ r;
    r.SetRule(S("WJRYXJ"), S("*证照类型|不导入|*证照号码|境内收入境内雇主支付牌价|境内天数|无此项|境内收入境内雇主支付金额"), false);
    TRec_WJRYXJ row;
    QString msg;
    EXPECT_TRUE(r.ImportCell(1, S(" 身份证 "), S("WJRYXJ"), msg, row));
    EXPECT_EQ(row.ZZLX, 1);
    EXPECT_TRUE(r.ImportCell(2, S("anything"), S("WJRYXJ"), msg, row));
    EXPECT_TRUE(r.ImportCell(3, S("P1234"), S("WJRYXJ"), msg, row));
    EXPECT_EQ(row.ZZHM, S("P1234"));
    EXPECT_TRUE(r.ImportCell(4, S("7.123456789"), S("WJRYXJ"), msg, row));
    EXPECT_DOUBLE_EQ(row.PJ1, 7.123457);
    EXPECT_TRUE(r.ImportCell(5, S(""), S("WJRYXJ"), msg, row));
    EXPECT_EQ(row.JNTS, 0);
    EXPECT_TRUE(r.ImportCell(6, S("dropped"), S("WJRYXJ"), msg, row));
    EXPECT_TRUE(r.ImportCell(7, S("1234.567"), S("WJRYXJ"), msg, row));
    EXPECT_DOUBLE_EQ(row.JE1, 1234.57);

    // Failures: unknown code, number over the limit (never stored), text over its length, no rule.
    EXPECT_FALSE(r.ImportCell(1, S("军官证"), S("WJRYXJ"), msg, row));
    EXPECT_TRUE(msg.contains(S("的代码不正确！"))) << msg.toStdString();
    EXPECT_EQ(row.ZZLX, 1);
    EXPECT_FALSE(r.ImportCell(7, S("1000000000"), S("WJRYXJ"), msg, row));
    EXPECT_TRUE(msg.contains(S("的数值不能大于999999999.99！")));
    EXPECT_DOUBLE_EQ(row.JE1, 1234.57);
    EXPECT_FALSE(r.ImportCell(3, QString(21, QChar(0x4E2D)), S("WJRYXJ"), msg, row));   // 42 GBK bytes > 40
    EXPECT_TRUE(msg.contains(S("40")));
    EXPECT_TRUE(r.ImportCell(3, QString(20, QChar(0x4E2D)), S("WJRYXJ"), msg, row));    // exactly 40
    EXPECT_FALSE(r.ImportCell(7, S("12abc"), S("WJRYXJ"), msg, row));
    TDrGZSZ empty;
    EXPECT_FALSE(empty.ImportCell(1, S("1"), S("WJRYXJ"), msg, row));
    EXPECT_TRUE(msg.contains(S("没有读取导入规则！")));
}

TEST_F(ImportRulesTest, DateAndIntegerCells)
{
    TDrGZSZ r;
    r.SetRule(S("QYNJ"), S("*所得起始日期|*所得终止日期"), false);
    TRec_QYNJ row;
    QString msg;
    EXPECT_TRUE(r.ImportCell(1, S("20090105"), S("QYNJ"), msg, row));
    EXPECT_DOUBLE_EQ(row.QSRQ, EncodeDate(2009, 1, 5));
    EXPECT_TRUE(r.ImportCell(2, S("2009-1-31"), S("QYNJ"), msg, row));
    EXPECT_DOUBLE_EQ(row.ZZRQ, EncodeDate(2009, 1, 31));
    EXPECT_FALSE(r.ImportCell(2, S("20091331"), S("QYNJ"), msg, row));
    EXPECT_TRUE(msg.contains(S("不能转换为")));

    TDrGZSZ j;
    j.SetRule(S("JCHTBC"), S("*实际工作年限"), false);
    TRec_JCHTBC jr;
    EXPECT_TRUE(j.ImportCell(1, S("12"), S("JCHTBC"), msg, jr));
    EXPECT_EQ(jr.GZNX, 12);
    EXPECT_FALSE(j.ImportCell(1, S("1000000000000"), S("JCHTBC"), msg, jr));
    EXPECT_TRUE(msg.contains(S("的金额不能大于999999999.99！")));
    EXPECT_EQ(jr.GZNX, 12);
}

// Without a resolver the ID types come from the code dictionaries.
TEST_F(ImportRulesTest, IdTypesFromTheDictionaries)
{
    SetCodeResolver({});
    TDrGZSZ r;
    r.SetRule(S("ZCGZXJ"), S("*证照类型"), false);
    TRec_ZCGZXJ row;
    QString msg;
    EXPECT_TRUE(r.ImportCell(1, S("身份证"), S("ZCGZXJ"), msg, row)) << msg.toStdString();
    EXPECT_EQ(row.ZZLX, 10);
    EXPECT_TRUE(r.ImportCell(1, S("30"), S("ZCGZXJ"), msg, row));
    EXPECT_EQ(row.ZZLX, 30);
    EXPECT_FALSE(r.ImportCell(1, S("驾驶证"), S("ZCGZXJ"), msg, row));
}

// The numbered texts are read from the working folder the first time one is asked for.
TEST_F(ImportRulesTest, NumberedMessagesComeFromTheWorkingFolder)
{
    FreeErrMsgList();
    EXPECT_EQ(GetErrMsgByCode(6300016), S("读取导入文件时出错！"));
    EXPECT_EQ(GetErrMsgByCode(6301023, S("3") + QChar(1) + S("*应发工资")),
              S("第3列（*应发工资）的金额不能大于999999999.99！"));

    // A folder without the list keeps the numbered fallback.
    FreeErrMsgList();
    wexotest::TempWorkDir bare;
    gsAppPath = bare.path();
    EXPECT_FALSE(EnsureModuleMessages());
    EXPECT_TRUE(GetErrMsgByCode(6300016).contains(S("6300016")));
    gsAppPath = work.path();
    EXPECT_TRUE(EnsureModuleMessages());
}
