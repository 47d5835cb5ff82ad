/*
 * Checks how import rules turn the cells of a text or spreadsheet file into typed fields of a row.
 * A rule is a list of captions separated by bars, set directly or loaded from the configuration
 * file; ImportCell takes a column number counted from 1, finds the caption there, converts the
 * cell by that item's type and stores it. A refused cell returns false with a message and leaves
 * the field as it was. Code items look names up in dictionaries, some of which need the open
 * database. Dictionaries and message texts are cached for the process, so tests that change their
 * source drop the cache first.
 */
#include "ImportRules.h"
#include "ModCommonFixture.h"
#include "c_consterror.h"
#include "f_DateUtils.h"
#include "f_SysUnit.h"

#include <cmath>
#include <random>
#include <stdexcept>

namespace {
QString S(const char* s) { return QString::fromUtf8(s); }
}

// Adds nothing to the shared fixture, whose temporary working folder the tests use as work.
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
    // An unknown template must also clear the outputs: cap still holds the caption of the
    // successful call before it.
    EXPECT_FALSE(r.GetItem(1, type, no, req, cap, S("NOPE")));
    EXPECT_TRUE(cap.isEmpty());
    EXPECT_EQ(r.GetRequiredCaptions(S("QNYCXJJ")), S("*证照类型\r\n*证照号码\r\n*全年一次性奖金额"));
    QString tn;
    // The return value says whether the item was found, and the readable type name comes back
    // through the last argument.
    EXPECT_EQ(r.GetItemType(S("*实际工作年限"), S("JCHTBC"), tn), 1);
    EXPECT_EQ(tn, S("整数型"));
    // The field number is text, so the mark for an unknown caption is the string "-1" and not a
    // number.
    EXPECT_EQ(r.GetItemFieldNo(S("无此项"), S("JCHTBC")), S("-1"));
}

TEST_F(ImportRulesTest, RulesLoadAndSaveInTheConfigurationFile)
{
    // The first field says whether the file has a title line, and the captions follow. "0|"
    // therefore means no title line, and the flag isn't counted among the three columns.
    ASSERT_TRUE(WriteIniValueString(gsSysConfigFile, S("DRXXGZ"), S("ZCGZXJ"), S("0|*证照类型|*证照号码|*应发工资")));
    TDrGZSZ r;
    EXPECT_EQ(r.LoadTextRule(S("ZCGZXJ")), S("0|*证照类型|*证照号码|*应发工资"));
    EXPECT_FALSE(r.HasTitleLine);
    EXPECT_EQ(r.ColumnCount(), 3);
    EXPECT_EQ(r.GetColumnItem(2), S("*证照号码"));
    // Columns run from 1 to 3 here; a number past the end gives an empty caption.
    EXPECT_EQ(r.GetColumnItem(4), QString());

    EXPECT_TRUE(r.SaveExcelRule(true, S("*证照号码|不导入|*证照类型|*应发工资"), S("ZCGZXJ")));
    QString stored;
    ReadIniValueStr(gsSysConfigFile, S("DRXXGZ"), S("ZCGZXJEXCEL"), QString(), stored);
    // The spreadsheet rule has a key of its own, the template code plus EXCEL, so it doesn't
    // overwrite the text rule. Passing true puts the 1 in front.
    EXPECT_EQ(stored, S("1|*证照号码|不导入|*证照类型|*应发工资"));
    TDrGZSZ e;
    e.LoadExcelRule(S("ZCGZXJ"));
    EXPECT_TRUE(e.HasTitleLine);
    // A column marked as not imported still counts, because dropping it would shift the captions
    // against the cells of the file.
    EXPECT_EQ(e.ColumnCount(), 4);

    // A rule without columns is refused, and so is saving when the configuration file doesn't
    // exist.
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
    // Column 2 carries the mark for a column to skip and column 6 a caption that the template
    // doesn't know. Cells of both are accepted and dropped, so neither can stop an import.
    r.SetRule(S("WJRYXJ"), S("*证照类型|不导入|*证照号码|境内收入境内雇主支付牌价|境内天数|无此项|境内收入境内雇主支付金额"), false);
    TRec_WJRYXJ row;
    QString msg;
    // The blanks around the name are trimmed before the look-up.
    EXPECT_TRUE(r.ImportCell(1, S(" 身份证 "), S("WJRYXJ"), msg, row));
    EXPECT_EQ(row.ZZLX, 10);
    EXPECT_TRUE(r.ImportCell(2, S("anything"), S("WJRYXJ"), msg, row));
    EXPECT_TRUE(r.ImportCell(3, S("P1234"), S("WJRYXJ"), msg, row));
    EXPECT_EQ(row.ZZHM, S("P1234"));
    EXPECT_TRUE(r.ImportCell(4, S("7.123456789"), S("WJRYXJ"), msg, row));
    // An exchange rate keeps six decimals, while the amount in column 7 is rounded to two:
    // 1234.567 becomes 1234.57.
    EXPECT_DOUBLE_EQ(row.PJ1, 7.123457);
    // An empty number cell isn't an error and counts as 0.
    EXPECT_TRUE(r.ImportCell(5, S(""), S("WJRYXJ"), msg, row));
    EXPECT_EQ(row.JNTS, 0);
    EXPECT_TRUE(r.ImportCell(6, S("dropped"), S("WJRYXJ"), msg, row));
    EXPECT_TRUE(r.ImportCell(7, S("1234.567"), S("WJRYXJ"), msg, row));
    EXPECT_DOUBLE_EQ(row.JE1, 1234.57);

    // Failures: unknown code, number over the limit (never stored), text over its length, no rule.
    EXPECT_FALSE(r.ImportCell(1, S("驾驶证"), S("WJRYXJ"), msg, row));
    EXPECT_TRUE(msg.startsWith(S("第1列（*证照类型）的代码不正确！"))) << msg.toStdString();
    EXPECT_TRUE(msg.contains(S("居民身份证")) && msg.contains(S("外籍人编码")) && msg.contains(S("99")))
        << "the refusal names what is accepted: " << msg.toStdString();
    // Still the code of the first accepted cell, so the refused one wrote nothing.
    EXPECT_EQ(row.ZZLX, 10);
    // The card's own name is the type's usual name.
    for (const char* name : {"居民身份证", "中华人民共和国居民身份证"}) {
        // Reset first, or the 10 left from earlier would let the check pass without any
        // conversion.
        row.ZZLX = 0;
        EXPECT_TRUE(r.ImportCell(1, QString::fromUtf8(name), S("WJRYXJ"), msg, row)) << name;
        EXPECT_EQ(row.ZZLX, 10) << name;
    }
    EXPECT_TRUE(r.ImportCell(1, S("中国人民解放军军官证"), S("WJRYXJ"), msg, row));
    EXPECT_EQ(row.ZZLX, 30);
    EXPECT_FALSE(r.ImportCell(7, S("1000000000"), S("WJRYXJ"), msg, row));
    EXPECT_TRUE(msg.contains(S("的数值不能大于999999999.99！")));
    // The refused amount is neither stored nor cut down to the limit.
    EXPECT_DOUBLE_EQ(row.JE1, 1234.57);
    EXPECT_FALSE(r.ImportCell(3, QString(21, QChar(0x4E2D)), S("WJRYXJ"), msg, row));   // 42 GBK bytes > 40
    EXPECT_TRUE(msg.contains(S("40")));
    EXPECT_TRUE(r.ImportCell(3, QString(20, QChar(0x4E2D)), S("WJRYXJ"), msg, row));    // exactly 40
    EXPECT_FALSE(r.ImportCell(7, S("12abc"), S("WJRYXJ"), msg, row));
    EXPECT_EQ(msg, S("第7列（境内收入境内雇主支付金额）的数据不能转换为数值类型！"));
    // an amount as a spreadsheet shows it, with thousands separators
    EXPECT_TRUE(r.ImportCell(7, S("40,964.82"), S("WJRYXJ"), msg, row));
    EXPECT_DOUBLE_EQ(row.JE1, 40964.82);
    // An importer that was given no rule refuses the cell and says so, rather than treating the
    // column as unknown and dropping it.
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
    // Dates are taken as eight digits or with dashes, and with dashes the month may have a single
    // digit.
    EXPECT_TRUE(r.ImportCell(2, S("2009-1-31"), S("QYNJ"), msg, row));
    EXPECT_DOUBLE_EQ(row.ZZRQ, EncodeDate(2009, 1, 31));
    // Month 13 has the right number of digits but is no date, so it must be refused and not rolled
    // over into the next year.
    EXPECT_FALSE(r.ImportCell(2, S("20091331"), S("QYNJ"), msg, row));
    EXPECT_EQ(msg, S("第2列（*所得终止日期）的数据不能转换为日期类型！"));

    TDrGZSZ j;
    j.SetRule(S("JCHTBC"), S("*实际工作年限"), false);
    TRec_JCHTBC jr;
    EXPECT_TRUE(j.ImportCell(1, S("12"), S("JCHTBC"), msg, jr));
    EXPECT_EQ(jr.GZNX, 12);
    // A fraction is refused, not rounded or cut to 12.
    EXPECT_FALSE(j.ImportCell(1, S("12.5"), S("JCHTBC"), msg, jr));
    EXPECT_EQ(msg, S("第1列（*实际工作年限）的数据不能转换为整数类型！"));
    // Too large for a 32-bit integer, yet the answer has to be the limit message and not the one
    // for text that isn't a whole number.
    EXPECT_FALSE(j.ImportCell(1, S("1000000000000"), S("JCHTBC"), msg, jr));
    EXPECT_TRUE(msg.contains(S("的金额不能大于999999999.99！")));
    EXPECT_EQ(jr.GZNX, 12);
}

// Code items take the codes of the system's dictionaries: the fixed ID types and formulas, and
// the income items, countries and currencies of the default configuration documents.
TEST_F(ImportRulesTest, CodeItemsTakeTheDictionaryCodes)
{
    // Income items, countries and currencies come from documents kept in the database, so it has
    // to be open before the first look-up.
    OpenDatabase();
    // A cell may hold a name or the code itself. ID types and formulas become numbers, the
    // formulas counted from 0, so the second one is 1. The others stay text, which keeps the
    // leading zero of "0101". The last case isn't a code item and passes through unchanged.
    struct Case {
        const char* caption;
        const char* cell;
        QVariant code;   // invalid: not a known name or code
    } cases[] = {
        {"*证照类型", "身份证", 10},
        {"*证照类型", "军官证", 30},
        {"*证照类型", "外籍人编码", 99},
        {"*证照类型", "30", 30},
        {"*证照类型", "驾驶证", QVariant()},
        {"*适用公式", "公式二", 1},
        {"*适用公式", "公式九", QVariant()},
        {"*所得项目", "正常工资薪金所得", S("0101")},
        {"*所得项目", "0103", S("0103")},
        {"*所得项目", "彩票中奖", QVariant()},
        {"*国家或地区", "中国", S("156")},
        {"*国家或地区", "火星", QVariant()},
        {"境内收入境内雇主支付币种", "美元", S("840")},
        {"境外收入境外雇主支付币种", "344", S("344")},
        {"境内收入境外雇主支付币种", "金币", QVariant()},
        {"*证照号码", "not a code", S("not a code")},
    };
    TDrGZSZ r;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.caption) + " " + c.cell);
        QVariant v = S(c.cell);
        // The cell is converted in place, so v holds the code after a success.
        const bool ok = r.ConvertCodeCell(S(c.caption), v);
        EXPECT_EQ(ok, c.code.isValid());
        if (ok) {
            EXPECT_EQ(v, c.code);
            // QVariant treats numbers of different types as equal, so the value check alone would
            // not notice a changed type.
            EXPECT_EQ(v.typeId(), c.code.typeId());
        }
    }

    // Into a row: the ID type as its number, the currency as its code text.
    r.SetRule(S("WJRYXJ"), S("*证照类型|*适用公式|境内收入境内雇主支付币种"), false);
    TRec_WJRYXJ row;
    QString msg;
    EXPECT_TRUE(r.ImportCell(1, S("身份证"), S("WJRYXJ"), msg, row)) << msg.toStdString();
    EXPECT_TRUE(r.ImportCell(2, S("公式三"), S("WJRYXJ"), msg, row)) << msg.toStdString();
    EXPECT_TRUE(r.ImportCell(3, S("港币"), S("WJRYXJ"), msg, row)) << msg.toStdString();
    EXPECT_EQ(row.ZZLX, 10);
    EXPECT_EQ(row.SYGS, 2);
    EXPECT_EQ(row.BZ1, S("344"));
}

// A dictionary that cannot answer fails the cell with 6301027 and its reason; nothing is stored.
TEST_F(ImportRulesTest, DictionaryFailureFailsTheCell)
{
    TDrGZSZ r;
    r.SetRule(S("ZCGZXJ"), S("*证照号码|*证照类型"), false);
    TRec_ZCGZXJ row;
    // A known value to start from, so that a write by the refused cell would show.
    row.ZZLX = 10;
    // Replaces the look-up for the whole process. The exception has to end as a refused cell with
    // its text in the message and must not reach the caller.
    SetCodeResolver([](TCodeKind, const QString&) -> QString { throw std::runtime_error("dictionary gone"); });
    QString msg;
    EXPECT_FALSE(r.ImportCell(2, S("军官证"), S("ZCGZXJ"), msg, row));
    EXPECT_TRUE(msg.startsWith(S("第2列（*证照类型）的代码不正确！"))) << msg.toStdString();
    EXPECT_TRUE(msg.contains(S("dictionary gone")));
    EXPECT_EQ(row.ZZLX, 10);
    QVariant v = S("军官证");
    EXPECT_FALSE(r.ConvertCodeCell(S("*证照类型"), v));
    // A failed conversion leaves the caller's value as it was, so the cell's text can still be
    // shown.
    EXPECT_EQ(v, S("军官证"));
    // Puts the built-in look-up back; the second half depends on it to read the documents from the
    // database.
    SetCodeResolver({});

    // A broken currency document of the agent: the cell names the document instead of
    // calling a known currency unknown.
    OpenDatabase();
    TADOQuery q;
    // The document is cut off inside a tag, so it cannot be parsed.
    ASSERT_TRUE(ExecADOQuery(S("insert into pzb (LXID, KJYWRBM, GXSJ, XMLWJ) values ('1015', :a, '2099-01-01 00:00:00', :x)"),
                             q, false, TDBParams{{S("a"), gsCurrentEnterpriseId}, {S("x"), QByteArray("<Record><Row")}}))
        << DBLastError().toStdString();
    // Drops the dictionaries already read. Without it a copy loaded earlier could answer, and the
    // broken document would not be met.
    FreeBMZDGlobals();
    TDrGZSZ w;
    w.SetRule(S("WJRYXJ"), S("境内收入境内雇主支付币种"), false);
    TRec_WJRYXJ wr;
    // The currency itself is a known one, so a plain "unknown code" would mislead; the message has
    // to name document 1015 as the cause.
    EXPECT_FALSE(w.ImportCell(1, S("美元"), S("WJRYXJ"), msg, wr));
    EXPECT_TRUE(msg.startsWith(S("第1列（境内收入境内雇主支付币种）的代码不正确！"))) << msg.toStdString();
    EXPECT_TRUE(msg.contains(S("1015"))) << msg.toStdString();
    EXPECT_TRUE(wr.BZ1.isEmpty());
}

// The numbered texts are read from the working folder the first time one is asked for.
TEST_F(ImportRulesTest, NumberedMessagesComeFromTheWorkingFolder)
{
    // The list is read once and then kept, so it is freed to make the next request load it again.
    FreeErrMsgList();
    EXPECT_EQ(GetErrMsgByCode(6300016), S("读取导入文件时出错！"));
    // Character 1 separates the values that fill the gaps in the text: the column number 3 and
    // then the caption.
    EXPECT_EQ(GetErrMsgByCode(6301023, S("3") + QChar(1) + S("*应发工资")),
              S("第3列（*应发工资）的金额不能大于999999999.99！"));

    // A folder without the list keeps the numbered fallback.
    FreeErrMsgList();
    wexotest::TempWorkDir bare;
    // Takes effect only because the list was freed just before; a loaded list would go on
    // answering from memory.
    gsAppPath = bare.path();
    EXPECT_FALSE(EnsureModuleMessages());
    EXPECT_TRUE(GetErrMsgByCode(6300016).contains(S("6300016")));
    gsAppPath = work.path();
    // A failed load must not be remembered: with the folder back in place, the next attempt
    // succeeds.
    EXPECT_TRUE(EnsureModuleMessages());
}

// The reader of typed numbers takes what the general reader takes, to the same double: plain
// decimals of every length and the odd forms alike.
TEST(ImportNumbers, PlainDecimalsAndOddFormsReadAsTheGeneralReaderReadsThem)
{
    const auto general = [](const QString& t, double& v) {
        for (QChar ch : t) {
            const ushort u = ch.unicode();
            if (!((u >= '0' && u <= '9') || u == '.' || u == '-' || u == '+' || u == 'e' || u == 'E')) return false;
        }
        bool ok = false;
        v = t.toDouble(&ok);
        return !t.isEmpty() && ok && std::isfinite(v);
    };
    // Holds the forms where a fast reader could go astray: signs alone, a point with no digits on
    // one side, exponents, more digits than a double can hold, and 9007199254740993, which is 2^53
    // + 1 and has no exact double.
    QStringList texts = {S("0"), S("-0"), S("5000"), S("1234.567"), S("0.1"), S("-0.005"), S("7.123456789"),
                         S("12345678901234567890"), S("0.30000000000000004"), S("9007199254740993"),
                         S(".5"), S("-.5"), S("1."), S("+1"), S("1e3"), S("1E-2"), S("-"), S("."), S("1..2"),
                         S("--1"), S("1-"), S("1e"), S("1e400"), S("-1e400"), S("12abc"), S(""), S(" 1"),
                         QString(70, QLatin1Char('9'))};
    // The fixed seed gives the same texts on each run, so a failure can be repeated.
    std::mt19937 rng(2026);
    for (int i = 0; i < 20000; ++i) {
        QString t;
        if (rng() % 4 == 0) t += QLatin1Char('-');
        // 1 to 18 digits before the point and 0 to 11 after it, up to 29 in all. That goes well
        // past the 17 or so that a double can tell apart, so short and long numbers are both
        // covered.
        const int whole = 1 + int(rng() % 18), frac = int(rng() % 12);
        for (int k = 0; k < whole; ++k) t += QChar(char16_t(u'0' + rng() % 10));
        if (frac) {
            t += QLatin1Char('.');
            for (int k = 0; k < frac; ++k) t += QChar(char16_t(u'0' + rng() % 10));
        }
        texts << t;
    }
    for (const QString& t : texts) {
        double want = 0, got = 0;
        const bool w = general(t, want), g = ParseImportNumber(t, got);
        // Both readers must first agree on whether the text is a number; the values are compared
        // only for accepted texts.
        ASSERT_EQ(g, w) << t.toStdString();
        if (w) {
            // -0.0 equals 0.0 in a comparison, so the sign of "-0" has to be checked separately.
            ASSERT_EQ(std::signbit(got), std::signbit(want)) << t.toStdString();
            // Exact equality is meant here: a result off by the last bit is a failure, so no
            // tolerance is allowed.
            ASSERT_EQ(got, want) << t.toStdString();
        }
    }
}
