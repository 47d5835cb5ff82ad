/*
 * Turns the filter choices of query pages into SQL with bound parameters, and stored codes into
 * the Chinese texts to display. The month functions fit together: ReadQueryMonthRange finds the
 * first and last month with data, QueryMonthEntries expands them into a list, and
 * CheckQueryMonthRange turns two picked entries into bounds that RepListStatement and
 * SbqkListStatement can take. Those two builders only assemble a statement, while the range reader
 * and the existence checks run theirs at once through ExecADOQuery. The decode tables are
 * constants built on first use; the income item table belongs to the caller.
 */
#include "c_query_rules.h"
#include "f_DateUtils.h"

#include <pugixml.hpp>

namespace {

// A whole number in the trimmed text; false for anything else (empty included).
bool wholeNumber(const QString& value, int& n)
{
    bool ok = false;
    // toInt also fails on a decimal such as "5.0" and on a number too large for int. It leaves n
    // at 0 then, which is a valid code in several tables, so callers must test the result.
    n = value.trimmed().toInt(&ok);
    return ok;
}

QString u(const char* s)
{
    return QString::fromUtf8(s);
}

}  // namespace

// SbqkZzlxEntries puts this entry at index 0, and CheckQueryMonthRange likewise reads an index of
// 0 or below as nothing chosen.
QString QueryNoChoice()
{
    return QStringLiteral("-请选择-");
}

// ---- Month lists ----------------------------------------------------------------------------

QStringList QueryMonthEntries(const QString& minYM, const QString& maxYM)
{
    bool okMin = false, okMax = false;
    const int lo = minYM.trimmed().toInt(&okMin);
    int cur = maxYM.trimmed().toInt(&okMax);
    QStringList out;
    // A limit that is not a number, a first month of 0 or below, or a reversed range gives an
    // empty list.
    if (!okMin || !okMax || lo > cur || lo <= 0) return out;
    auto entry = [](int ym) {
        return YMToChnText(QString::number(ym).rightJustified(6, QLatin1Char('0')));
    };
    // Newest month first. The range 200711 to 200802 gives 200802, 200801, 200712 and 200711.
    out << entry(cur);
    // A month text of another length would run on for centuries: a hundred years at most.
    while (cur > lo && out.size() < 1200) {
        // January steps back to December of the year before by subtracting 89: 200801 becomes
        // 200712. Other months just lose 1.
        cur -= (cur % 100 == 1) ? 89 : 1;
        if (cur % 100 == 0) break;   // not a month number: stop rather than run on
        out << entry(cur);
    }
    return out;
}

bool ReadQueryMonthRange(const QString& table, const QString& column, const QString& minAlias,
                         const QString& maxAlias, const QString& agent, QString& min, QString& max, bool& ran)
{
    min.clear();
    max.clear();
    TADOQuery q;
    // Table, column and alias names cannot be bound as parameters, so they are put into the text
    // and must come from the program itself; the agent is bound. ran tells a failed statement
    // apart from one that found nothing, as both return false.
    ran = ExecADOQuery(QStringLiteral("SELECT MIN(%1) AS %2, MAX(%1) AS %3 FROM %4 WHERE KJYWRBM = :agent")
                           .arg(column, minAlias, maxAlias, table),
                       q, true, TDBParams{{QStringLiteral("agent"), agent}});
    if (!ran) return false;
    if (q.IsEmpty()) return false;
    min = q.AsString(minAlias).trimmed();
    max = q.AsString(maxAlias).trimmed();
    // MIN and MAX return one row of nulls when the agent has no records, so the row count alone
    // does not show that there is no data.
    return !min.isEmpty() && !max.isEmpty();
}

// Returns 0 when the choice is usable, otherwise a message number: 6500001 when only one of the
// two months is chosen, 6500003 when the second lies before the first. The bounds are filled only
// when both are chosen; with neither, 0 comes back with empty bounds, which the statement builders
// take as no limit. Equal months are allowed.
int CheckQueryMonthRange(int index1, const QString& entry1, int index2, const QString& entry2, QString& lower,
                         QString& upper)
{
    lower.clear();
    upper.clear();
    if (index1 <= 0 && index2 > 0) return 6500001;
    if (index2 <= 0 && index1 > 0) return 6500001;
    if (index1 <= 0 && index2 <= 0) return 0;
    // "YYYY年MM月": year and month digits.
    auto ym = [](const QString& e) { return e.left(4) + e.mid(5, 2); };
    // "2008年03月" becomes "200803". With the year first and the month in two digits, comparing the
    // texts gives the order in time.
    const QString a = ym(entry1), b = ym(entry2);
    if (b < a) return 6500003;
    lower = a;
    upper = b;
    return 0;
}

// ---- Column widths --------------------------------------------------------------------------

QString FormatColumnWidths(const QList<int>& widths)
{
    QString s;
    // Each width is followed by a separator, the last one too, so 80 and 120 are saved as
    // "80|120|".
    for (int w : widths) s += QString::number(w) + QLatin1Char('|');
    return s;
}

void ApplyColumnWidths(const QString& saved, QList<int>& widths)
{
    // split returns at least one piece, even for an empty text, so last() below always has
    // something to return.
    const QStringList pieces = saved.split(QLatin1Char('|'));
    for (int i = 0; i < widths.size(); ++i) {
        // Fewer separators than columns: the text after the last one stands for the rest.
        const QString piece = i < pieces.size() ? pieces[i] : pieces.last();
        bool ok = false;
        const int w = piece.trimmed().toInt(&ok);
        // A piece that is empty, negative or no number leaves the column as it is. After "80|120|"
        // a third column meets the empty last piece and keeps its width; after "80|120" it would
        // get 120.
        if (ok && w >= 0) widths[i] = w;
    }
}

// ---- Decode tables --------------------------------------------------------------------------

QString TQueryDecode::Text(const QString& value) const
{
    // Two different fallbacks apply: one text for a value that is no whole number, empty included,
    // and another for a number missing from the table. Blanks around the number do not matter.
    int n = 0;
    if (!wholeNumber(value, n)) return u(notNumber);
    for (const auto& e : entries)
        if (e.first == n) return u(e.second);
    return u(other);
}

const TQueryDecode& RepReportNames()
{
    // Built once on the first call, so the returned reference stays valid for callers that keep
    // it.
    static const TQueryDecode t{{{1, "扣缴义务人基础信息表"},
                                 {2, "纳税人基础信息表"},
                                 {3, "扣缴个人所得税报告表"},
                                 {4, "正常工资薪金收入表"},
                                 {5, "外籍人员工资薪金收入明细表"},
                                 {6, "无住所个人数月奖金收入明细表"},
                                 {7, "全年一次性奖金收入明细表"},
                                 {8, "补发工资收入明细表"},
                                 {9, "内退一次性补偿收入明细表"},
                                 {10, "解除劳动合同一次性补偿收入明细表"},
                                 {11, "特殊行业薪金明细表"},
                                 {12, "非工资薪金所得收入明细表"},
                                 {13, "补报明细表"},
                                 {14, "自查明细表"},
                                 {15, "股票期权行权收入明细表"},
                                 {20, "外籍人员基础信息表"},
                                 {21, "企业年金收入明细表"},
                                 {22, "限售股转让收入明细表"},
                                 {23, "提前退休一次性补贴收入明细表"}},
                                "其他",
                                "其他"};
    return t;
}

const TQueryDecode& RepFeedbackStates()
{
    static const TQueryDecode t{{{0, "未反馈"},
                                 {1, "接收成功"},
                                 {2, "接收失败,需重新申报"},
                                 {3, "申报成功"},
                                 {4, "申报失败,需重新申报"},
                                 {5, "局端数据处理中"},
                                 {6, "修正申报"},
                                 {7, "申报数据接收成功，待处理..."},
                                 {10, "补录数据审核成功"},
                                 {11, "补录数据审核失败"},
                                 {12, "补录数据审核正在处理"}},
                                "其他",
                                "未反馈"};
    return t;
}

const TQueryDecode& RepDeductStates()
{
    static const TQueryDecode t{{{0, "未反馈"}, {1, "扣款成功"}, {2, "扣款失败"}, {3, "无需扣款"}}, "其他", ""};
    return t;
}

const TQueryDecode& RepDeclareWays()
{
    static const TQueryDecode t{{{0, "网络申报"}, {1, "介质申报"}, {2, "纸质申报"}}, "其他", ""};
    return t;
}

const TQueryDecode& RepFeedbackWays()
{
    static const TQueryDecode t{{{0, "网络反馈"}, {1, "介质反馈"}, {2, "纸质反馈"}}, "其他", ""};
    return t;
}

QString RepDeclareState(const QString& sbbz, const QString& sbfs)
{
    // SBBZ 1: the way it was declared; SBFS other than 0, 1, 2 (or no number) leaves it empty.
    static const TQueryDecode declared{{{0, "已发送"}, {1, "已导出"}, {2, "已打印"}}, "", ""};
    static const TQueryDecode state{{{0, "可编辑"}, {1, ""}}, "其他", ""};
    int n = 0;
    // Only state 1 looks at the way of declaring: "1" with "2" gives 已打印. In any other state sbfs
    // is ignored, so "0" gives 可编辑 whatever the way.
    if (wholeNumber(sbbz, n) && n == 1) return declared.Text(sbfs);
    return state.Text(sbbz);
}

QString QueryMonthText(const QString& ym)
{
    return YMToChnText(ym.trimmed());
}

QString SbqkZzlxName(const QString& zzlx)
{
    static const QList<QPair<int, const char*>> names{
        {10, "身份证"}, {30, "军官证"}, {40, "士兵证"}, {50, "上市公司股公组"}, {99, "外籍人编码"}};
    const QString t = zzlx.trimmed();
    int n = 0;
    if (wholeNumber(t, n))
        for (const auto& e : names)
            if (e.first == n) return u(e.second);
    // A type without a name here is shown as its own trimmed text, so an unlisted code stays
    // visible.
    return t;
}

QString SbqkZzlxCode(const QString& entry)
{
    static const QList<QPair<const char*, const char*>> codes{
        {"身份证", "10"}, {"外籍人编码", "99"}, {"军官证", "30"}, {"士兵证", "40"}};
    for (const auto& e : codes)
        if (entry == u(e.first)) return u(e.second);
    // Any entry not listed becomes 90. That includes the no-choice entry, so a caller that wants
    // no filter on the type has to test for it before asking for a code.
    return QStringLiteral("90");
}

QStringList SbqkZzlxEntries()
{
    return {QueryNoChoice(), u("身份证"), u("外籍人编码"), u("军官证"), u("士兵证")};
}

QString SbqkBsName(const QString& bs)
{
    // Only "2" gives 自查; an empty or any other value counts as 正常.
    return bs.trimmed() == QLatin1String("2") ? u("自查") : u("正常");
}

// ---- Statements -----------------------------------------------------------------------------

TQueryStatement RepListStatement(const QString& agent, const QString& exact, const QString& lower,
                                 const QString& upper)
{
    // The join yields one row per SBCB record of a declaration, so a declaration with three of
    // them appears three times. The exact month and the two bounds are independent, and those
    // given are combined with AND.
    TQueryStatement s;
    s.sql = QStringLiteral(
        "SELECT CB.LBID, ZB.SBYF, ZB.SBSJ, ZB.SBBZ, ZB.SBFK, ZB.KKFK, ZB.SBFS, ZB.FKFS, ZB.WYSBH AS WYSBH_ZB, "
        "CB.WYSBH AS WYSBH_CB FROM SBZB ZB, SBCB CB WHERE ZB.KJYWRBM = :agent AND ZB.KJYWRBM = CB.KJYWRBM "
        "AND ZB.WYSBH = CB.WYSBH");
    s.params << TDBParam{QStringLiteral("agent"), agent};
    // Each condition is added together with its parameter, so placeholders and bound values stay
    // matched whichever filters are empty.
    if (!exact.isEmpty()) {
        s.sql += QStringLiteral(" AND ZB.SBYF = :month");
        s.params << TDBParam{QStringLiteral("month"), exact};
    }
    if (!lower.isEmpty()) {
        s.sql += QStringLiteral(" AND ZB.SBYF >= :lower");
        s.params << TDBParam{QStringLiteral("lower"), lower};
    }
    if (!upper.isEmpty()) {
        s.sql += QStringLiteral(" AND ZB.SBYF <= :upper");
        s.params << TDBParam{QStringLiteral("upper"), upper};
    }
    return s;
}

QString RepTableName(int category)
{
    switch (category) {
    case 1: return QStringLiteral("kjywrxxb");
    case 2: return QStringLiteral("nsrjcxxzb");
    case 3: return QStringLiteral("kjsdsbgb");
    case 4: return QStringLiteral("zcgzxjmxb");
    case 5: return QStringLiteral("wjryxjmxb");
    case 6: return QStringLiteral("wzsgrsyjjb");
    case 7: return QStringLiteral("qnycxsr");
    case 9: return QStringLiteral("ntbcb");
    case 10: return QStringLiteral("jchtbcb");
    case 11: return QStringLiteral("tshygzxjb");
    case 12: return QStringLiteral("fgzxjb");
    case 15: return QStringLiteral("gpqqxqsrmxb");
    case 20: return QStringLiteral("wjryjcxxb");
    case 21: return QStringLiteral("qynjb");
    case 22: return QStringLiteral("XSGZRSDB");
    case 23: return QStringLiteral("TQTXBTB");
    // An empty name means the category has no table to look in, as for 8, 13 and 14, which
    // RepReportNames does list. HasTableData and HasAnyTableData then answer false without a
    // query.
    default: return QString();
    }
}

bool RepHasTaxpayer(const QString& agent, const QString& month, bool& ok)
{
    TADOQuery q;
    // The taxpayer must be valid in the month: SDYF and BDYF enclose it, both ends included. With
    // 200901 to 999912, month 201112 counts. ok is false only when the statement failed, so the
    // caller can tell that from finding nobody.
    ok = ExecADOQuery(QStringLiteral("SELECT EXISTS (SELECT 1 FROM NSRJCXXZB WHERE KJYWRBM = :agent AND GJ = '156' "
                                     "AND SFYZS = 1 AND SCBZ = 0 AND DRBZ = 1 AND SDYF <= :month AND BDYF >= :month) "
                                     "AS count1"),
                      q, true, TDBParams{{QStringLiteral("agent"), agent}, {QStringLiteral("month"), month}});
    return ok && !q.IsEmpty() && q.FieldByName(QStringLiteral("count1")).AsInteger() > 0;
}

bool HasTableData(int category, const QString& agent, const QString& number)
{
    // These categories count as having data without a query, whatever the report number.
    if (category == 1 || category == 2 || category == 3 || category == 20) return true;
    const QString table = RepTableName(category);
    if (table.isEmpty()) return false;
    TADOQuery q;
    // The table name comes from the fixed list in RepTableName; agent and report number are bound.
    // A failed statement gives the same false as an empty table.
    if (!ExecADOQuery(QStringLiteral("SELECT EXISTS (SELECT 1 FROM %1 WHERE KJYWRBM = :agent AND WYSBH = :number) "
                                     "AS count1")
                          .arg(table),
                      q, true, TDBParams{{QStringLiteral("agent"), agent}, {QStringLiteral("number"), number}}))
        return false;
    return !q.IsEmpty() && q.FieldByName(QStringLiteral("count1")).AsInteger() > 0;
}

// Same answer as HasTableData but over all of the agent's reports, since no report number limits
// the search.
bool HasAnyTableData(int category, const QString& agent)
{
    if (category == 1 || category == 2 || category == 3 || category == 20) return true;
    const QString table = RepTableName(category);
    if (table.isEmpty()) return false;
    TADOQuery q;
    if (!ExecADOQuery(QStringLiteral("SELECT EXISTS (SELECT 1 FROM %1 WHERE KJYWRBM = :agent) AS count1").arg(table), q,
                      true, TDBParams{{QStringLiteral("agent"), agent}}))
        return false;
    return !q.IsEmpty() && q.FieldByName(QStringLiteral("count1")).AsInteger() > 0;
}

const QList<TSbqkColumn>& SbqkColumns()
{
    // The order is part of the data, and NSRXM stands in it twice, so a field name does not
    // identify a single column. The flag is true for the run of figures from SRE to SJYNSE and
    // false for texts, codes and dates.
    static const QList<TSbqkColumn> c{
        {"NSRXM", "姓名", false},          {"ZZLX", "证照类型", false},      {"ZZHM", "证照号码", false},
        {"NSRXM", "姓名", false},          {"SDXM", "所得项目", false},      {"FFYF", "申报月份", false},
        {"QSRQ", "所得起始日期", false},   {"ZZRQ", "所得终止日期", false},  {"SRE", "收入额", true},
        {"YLBX", "基本养老保险金", true},  {"YLOBX", "基本医疗保险金", true}, {"SYBX", "失业保险金", true},
        {"ZFGJJ", "住房公积金", true},     {"QTMSSD", "其他免税所得", true}, {"MSXMHJ", "免税项目合计", true},
        {"BZSSD", "不征税所得", true},     {"FYKCBZ", "费用扣除标准", true}, {"YXKCSY", "允许扣除的税费", true},
        {"ZYKCDJZE", "准予扣除的捐赠额", true}, {"YNSSDE", "应纳税所得额", true}, {"SL", "税率", true},
        {"SSKCS", "速算扣除数", true},     {"YNSE", "应纳税额", true},       {"JMSE", "减免税额", true},
        {"SJYNSE", "实际应纳税额", true},  {"BS", "标识", false}};
    return c;
}

TQueryStatement SbqkListStatement(const TSbqkFilter& f, int dbType)
{
    TQueryStatement s;
    const QString dates = dbType == 3
                              ? QStringLiteral("TO_CHAR(ZZRQ, 'YYYY-MM-DD') AS ZZRQ, TO_CHAR(QSRQ, 'YYYY-MM-DD') AS QSRQ")
                              : QStringLiteral("ZZRQ, QSRQ");
    s.sql = QStringLiteral(
                "SELECT ID, KJYWRBM, WYSBH, NSRXM, ZZLX, ZZHM, SDXM, FFYF, %1, SRE, YLBX, YLOBX, SYBX, ZFGJJ, QTMSSD, "
                "MSXMHJ, BZSSD, FYKCBZ, YXKCSY, ZYKCDJZE, YNSSDE, SL, SSKCS, YNSE, JMSE, SJYNSE, BZ, BS FROM KJSDSBGB "
                "WHERE KJYWRBM = :agent")
                .arg(dates);
    s.params << TDBParam{QStringLiteral("agent"), f.agent};
    // Appends a condition and its value in one step, so neither can be added without the other.
    auto add = [&](const QString& cond, const QString& name, const QVariant& value) {
        s.sql += QStringLiteral(" and ") + cond;
        s.params << TDBParam{name, value};
    };
    if (!f.exact.isEmpty()) add(QStringLiteral("FFYF = :month"), QStringLiteral("month"), f.exact);
    if (!f.lower.isEmpty()) add(QStringLiteral("FFYF >= :lower"), QStringLiteral("lower"), f.lower);
    if (!f.upper.isEmpty()) add(QStringLiteral("FFYF <= :upper"), QStringLiteral("upper"), f.upper);
    if (!f.name.isEmpty())
        add(QStringLiteral("NSRXM like :name"), QStringLiteral("name"),
            QLatin1Char('%') + f.name.trimmed() + QLatin1Char('%'));
    // The type is bound as a number, unlike the other filters, which are bound as texts. Name and
    // document number match anywhere in the column, so "0101" finds "110101198001010011".
    if (!f.zzlx.isEmpty()) add(QStringLiteral("ZZLX = :zzlx"), QStringLiteral("zzlx"), f.zzlx.toInt());
    if (!f.zzhm.isEmpty())
        add(QStringLiteral("ZZHM like :zzhm"), QStringLiteral("zzhm"),
            QLatin1Char('%') + f.zzhm.trimmed() + QLatin1Char('%'));
    return s;
}

// ---- Income items ---------------------------------------------------------------------------

bool LoadSdxmTable(const QString& docId, const QString& agent, TSdxmTable& table)
{
    // Cleared before anything can fail, so no items of an earlier document survive; GetSdxmmc then
    // answers 其他 for every code.
    table.clear();
    const QString xml = GetConfigXML(docId, agent);
    if (xml.isEmpty()) return false;
    pugi::xml_document doc;
    const QByteArray bytes = xml.toUtf8();
    if (!doc.load_buffer(bytes.constData(), size_t(bytes.size()), pugi::parse_default, pugi::encoding_utf8))
        return false;
    // pugixml returns null nodes for missing elements, so a document without a Record simply skips
    // the loop: the table is empty and the result still true.
    const pugi::xml_node record = doc.document_element().child("Record");
    for (pugi::xml_node n = record.first_child(); n; n = n.next_sibling()) {
        // Comments and text between the items are nodes as well and would otherwise add empty
        // entries.
        if (n.type() != pugi::node_element) continue;
        table << qMakePair(QString::fromUtf8(n.attribute("Sdxmdm").value()),
                           QString::fromUtf8(n.attribute("Sdxmmc").value()));
    }
    return true;
}

QString GetSdxmmc(const TSdxmTable& table, const QString& code)
{
    // Only the code asked for is trimmed; the table's codes are compared as the document holds
    // them, and the first match wins.
    const QString c = code.trimmed();
    for (const auto& e : table)
        if (e.first == c) return e.second;
    return QStringLiteral("其他");
}
