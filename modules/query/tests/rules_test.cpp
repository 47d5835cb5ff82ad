// The query pages' rules without widgets: month lists, the range check, the width text and
// the decode tables.
#include "c_query_rules.h"

#include <gtest/gtest.h>

namespace {

// A helper of its own, since this file does not include the query fixture and its tests call the
// rules directly, with neither a database nor a page. The literals are UTF-8, which fromUtf8 turns
// into the Chinese texts.
QString S(const char* s)
{
    return QString::fromUtf8(s);
}

TEST(QueryRules, MonthEntriesNewestFirstOverAYearBoundary)
{
    // Both ends are included, and the step down from 200601 must go to 200512; plain subtraction
    // would give 200600.
    EXPECT_EQ(QueryMonthEntries(S("200511"), S("200602")),
              (QStringList{S("2006年02月"), S("2006年01月"), S("2005年12月"), S("2005年11月")}));
    EXPECT_EQ(QueryMonthEntries(S("200903"), S("200903")), QStringList{S("2009年03月")});
    EXPECT_TRUE(QueryMonthEntries(QString(), QString()).isEmpty()) << "an agent without rows";
    // A bound that can't be read as a month gives an empty list, and so does a first month after
    // the last one in the next check.
    EXPECT_TRUE(QueryMonthEntries(S("abc"), S("200903")).isEmpty());
    EXPECT_TRUE(QueryMonthEntries(S("200905"), S("200903")).isEmpty());
    // Ten years of months, each one once.
    EXPECT_EQ(QueryMonthEntries(S("200201"), S("201112")).size(), 120);
}

TEST(QueryRules, MonthRangeCheck)
{
    const QString none = QueryNoChoice();
    // Each side is given as list index and entry text, where index 0 means no choice. The lists
    // run newest first, so the larger index is the older month: 3 with 200812 and 1 with 200903 is
    // a valid range. The bounds come back filled only when both months are chosen and in order; no
    // choice on either side returns 0 with both bounds empty.
    struct Case {
        int i1;
        const char* e1;
        int i2;
        const char* e2;
        int code;
        const char* lower;
        const char* upper;
    } cases[] = {
        {0, "-请选择-", 0, "-请选择-", 0, "", ""},
        {0, "-请选择-", 2, "2009年01月", 6500001, "", ""},
        {1, "2009年03月", 0, "-请选择-", 6500001, "", ""},
        {1, "2009年03月", 3, "2009年01月", 6500003, "", ""},
        {2, "2009年01月", 2, "2009年01月", 0, "200901", "200901"},
        {3, "2008年12月", 1, "2009年03月", 0, "200812", "200903"},
    };
    for (const Case& c : cases) {
        // Fresh strings for each case, so a bound left over from an earlier range can't pass for a
        // result.
        QString lo, up;
        SCOPED_TRACE(c.e1);
        EXPECT_EQ(CheckQueryMonthRange(c.i1, S(c.e1), c.i2, S(c.e2), lo, up), c.code);
        EXPECT_EQ(lo, S(c.lower));
        EXPECT_EQ(up, S(c.upper));
    }
    (void)none;
}

TEST(QueryRules, ColumnWidthText)
{
    // The separator also follows the last width.
    EXPECT_EQ(FormatColumnWidths({300, 80, 200}), S("300|80|200|"));
    struct Case {
        const char* saved;
        QList<int> expected;
    } cases[] = {
        {"300|80|200|", {300, 80, 200}},
        {"120|x|90|", {120, 2, 90}},          // a damaged piece keeps its width
        {"50|60", {50, 60, 60}},              // fewer separators: the last piece stands for the rest
        {"", {1, 2, 3}},
        {"7|8|9|10|11|", {7, 8, 9}},
    };
    for (const Case& c : cases) {
        // Starting from 1, 2 and 3 makes untouched columns visible: "120|x|90|" leaves the 2 in
        // place, and an empty text leaves all three. Pieces beyond the number of columns are
        // ignored, and the list never grows.
        QList<int> w{1, 2, 3};
        ApplyColumnWidths(S(c.saved), w);
        EXPECT_EQ(w, c.expected) << c.saved;
    }
}

TEST(QueryRules, HistoryDecodeTables)
{
    // A number missing from its table reads 其他, but text that is no whole number gets a result
    // that differs by table: 其他 for report names, 未反馈 for feedback states, and an empty text for
    // the deduction state and the two ways. Blanks around a number don't matter, as " 4 " shows.
    struct Case {
        const TQueryDecode& table;
        const char* value;
        const char* text;
    } cases[] = {
        {RepReportNames(), "1", "扣缴义务人基础信息表"},
        {RepReportNames(), " 4 ", "正常工资薪金收入表"},
        {RepReportNames(), "23", "提前退休一次性补贴收入明细表"},
        {RepReportNames(), "16", "其他"},
        {RepReportNames(), "x", "其他"},
        {RepFeedbackStates(), "0", "未反馈"},
        {RepFeedbackStates(), "7", "申报数据接收成功，待处理..."},
        {RepFeedbackStates(), "8", "其他"},
        {RepFeedbackStates(), "9", "其他"},
        {RepFeedbackStates(), "12", "补录数据审核正在处理"},
        {RepFeedbackStates(), "", "未反馈"},
        {RepFeedbackStates(), "1.5", "未反馈"},
        {RepDeductStates(), "3", "无需扣款"},
        {RepDeductStates(), "4", "其他"},
        {RepDeductStates(), "a", ""},
        {RepDeclareWays(), "2", "纸质申报"},
        {RepDeclareWays(), "5", "其他"},
        {RepDeclareWays(), "", ""},
        {RepFeedbackWays(), "1", "介质反馈"},
        {RepFeedbackWays(), "9", "其他"},
        {RepFeedbackWays(), "-", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(c.table.Text(S(c.value)), S(c.text)) << c.value;

    // The first value decides and the second counts only when the first is 1. So 0 is 可编辑 whatever
    // follows, 1 with 0, 1 or 2 names how it went out, 1 with anything else here is empty, 2 is
    // 其他, and a first value that is no number is empty.
    struct State {
        const char* sbbz;
        const char* sbfs;
        const char* text;
    } states[] = {{"0", "", "可编辑"},  {"0", "1", "可编辑"}, {"1", "0", "已发送"}, {"1", "1", "已导出"},
                  {"1", "2", "已打印"}, {"1", "3", ""},       {"1", "", ""},        {"2", "0", "其他"},
                  {"x", "0", ""},       {"", "1", ""}};
    for (const State& s : states) EXPECT_EQ(RepDeclareState(S(s.sbbz), S(s.sbfs)), S(s.text)) << s.sbbz << "/" << s.sbfs;

    EXPECT_EQ(QueryMonthText(S("201112")), S("2011年12月"));
    // Text that does not have the six characters of a month is returned as it is.
    EXPECT_EQ(QueryMonthText(S("20111")), S("20111"));
}

TEST(QueryRules, DetailsDecodes)
{
    // A code without a name comes back as the code itself, as 90 and 77 do.
    const struct {
        const char* code;
        const char* name;
    } names[] = {{"10", "身份证"}, {"30", "军官证"}, {"40", "士兵证"}, {"50", "上市公司股公组"},
                 {"99", "外籍人编码"}, {"90", "90"}, {"77", "77"}};
    for (const auto& n : names) EXPECT_EQ(SbqkZzlxName(S(n.code)), S(n.name));
    EXPECT_EQ(SbqkZzlxCode(S("身份证")), S("10"));
    EXPECT_EQ(SbqkZzlxCode(S("外籍人编码")), S("99"));
    EXPECT_EQ(SbqkZzlxCode(S("军官证")), S("30"));
    EXPECT_EQ(SbqkZzlxCode(S("士兵证")), S("40"));
    // The two functions are not exact inverses: 护照 gives 90, but 90 has no name to go back to.
    EXPECT_EQ(SbqkZzlxCode(S("护照")), S("90"));
    EXPECT_EQ(SbqkBsName(S("0")), S("正常"));
    EXPECT_EQ(SbqkBsName(S("1")), S("正常"));
    EXPECT_EQ(SbqkBsName(S("2")), S("自查"));
    EXPECT_EQ(SbqkBsName(QString()), S("正常"));
    // The saved width text of the details page relies on this count: 26 widths make 27 pieces when
    // split.
    EXPECT_EQ(SbqkColumns().size(), 26);

    const TSdxmTable t{{S("0101"), S("正常工资薪金所得")}};
    // The code is trimmed before the lookup, and one that the table lacks reads 其他.
    EXPECT_EQ(GetSdxmmc(t, S(" 0101 ")), S("正常工资薪金所得"));
    EXPECT_EQ(GetSdxmmc(t, S("0401")), S("其他"));
}

TEST(QueryRules, DetailsStatementBindsEveryValue)
{
    TSbqkFilter f;
    f.agent = S("A1");
    f.lower = S("201101");
    f.upper = S("201112");
    // The blanks and the quote are deliberate: the name is trimmed and wrapped in percent signs,
    // and the quote arrives unchanged because it travels as a bound value, not in the statement
    // text.
    f.name = S(" 王'五 ");
    f.zzlx = S("10");
    f.zzhm = S("1101%");
    const TQueryStatement s = SbqkListStatement(f, 0);
    EXPECT_FALSE(s.sql.contains(S("王"))) << s.sql.toStdString();
    EXPECT_FALSE(s.sql.contains(S("A1")));
    // Names, values and order of the parameters are compared together. The percent sign typed in
    // 1101% is kept, so the wrapped value ends in two.
    QStringList values;
    for (const TDBParam& p : s.params) values << p.Name + S("=") + p.Value.toString();
    EXPECT_EQ(values, (QStringList{S("agent=A1"), S("lower=201101"), S("upper=201112"), S("name=%王'五%"),
                                   S("zzlx=10"), S("zzhm=%1101%%")}));
    // With 3 as the second argument, the date column is formatted by the database into text such
    // as 2011-12-31.
    EXPECT_TRUE(SbqkListStatement(f, 3).sql.contains(S("TO_CHAR(ZZRQ, 'YYYY-MM-DD') AS ZZRQ")));
    EXPECT_TRUE(RepListStatement(S("A1"), S("201112"), QString(), QString()).sql.contains(S("ZB.SBYF = :month")));
}

}  // namespace
