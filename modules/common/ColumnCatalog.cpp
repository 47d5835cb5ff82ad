/*
 * Holds the income kinds as literal tables and turns them into the descriptions that grids,
 * imports, exports, previews and checks read. The first half answers questions about table
 * columns, with names from DetailColumns and types worked out from the names. In the second half
 * rawKinds() is the hand-written source, with lists packed into strings; IncomeKinds() unpacks it
 * once, on first use, and the look-ups below return pointers into that result. Columns added for
 * tests must be registered before that first use, since they are merged during the build and
 * refused afterwards.
 */
#include "ColumnCatalog.h"

#include "f_DetailColumns.h"

#include <QHash>
#include <algorithm>
#include <vector>

namespace {

// The type and length of a column by its name (see CatalogColumnDefs).
TCatalogColumn columnDef(const QString& table, const QString& name)
{
    // Text columns with their greatest length. The match is by exact, case-sensitive name and
    // holds for every table that has the column, so one name cannot have two types; only ZCYF gets
    // a different length in one table, 0 there standing for no limit.
    static const QHash<QString, int> texts{
        {QStringLiteral("KJYWRBM"), 20}, {QStringLiteral("GH"), 20},   {QStringLiteral("XM"), 100},
        {QStringLiteral("ZZHM"), 40},    {QStringLiteral("SDXM"), 4},  {QStringLiteral("FFYF"), 6},
        {QStringLiteral("ZCYF"), 6},     {QStringLiteral("WYSBH"), 40}, {QStringLiteral("GJ"), 3},
        {QStringLiteral("BZ"), 3},       {QStringLiteral("BZ1"), 3},   {QStringLiteral("BZ2"), 3},
        {QStringLiteral("BZ3"), 3},      {QStringLiteral("BZ4"), 3},   {QStringLiteral("BFYF"), 6},
    };
    // Whole-number columns. ZZLX and SYGS are numbers in the table but are given by name in an
    // import, which importItem allows for when it picks the type of a template item.
    static const QStringList ints{QStringLiteral("ZZLX"),  QStringLiteral("SYGS"),  QStringLiteral("DYTS"),
                                  QStringLiteral("GZNX"),  QStringLiteral("GDYFS"), QStringLiteral("FTYFS"),
                                  QStringLiteral("CBBZ"),  QStringLiteral("GXBZ"),  QStringLiteral("ZFLX")};
    TCatalogColumn c;
    c.name = name;
    if (auto it = texts.constFind(name); it != texts.constEnd()) {
        c.type = FieldType::Text;
        // The working month of a foreign-wage row is a text of any length.
        c.maxLen = (name == QLatin1String("ZCYF") && table == QLatin1String("WJRYXJMXB")) ? 0 : it.value();
    } else if (ints.contains(name)) {
        c.type = FieldType::Int;
    } else if (name == QLatin1String("QSRQ") || name == QLatin1String("ZZRQ")) {
        c.type = FieldType::Date;
    } else {
        // Whatever is in neither list and is not one of the two dates counts as an amount. A new
        // text or whole-number column has to be added to the lists above, or it silently becomes a
        // Float, and so does its import item unless the entry writes a type of its own.
        c.type = FieldType::Float;
    }
    return c;
}

// Column definitions of all detail tables, built on the first call and not changed afterwards.
// That lets CatalogColumnDefs hand out pointers into the hash. The column lists are read at that
// moment, so a column registered with a detail table later does not appear here.
const QHash<QString, QList<TCatalogColumn>>& catalogDefs()
{
    static const QHash<QString, QList<TCatalogColumn>> defs = [] {
        QHash<QString, QList<TCatalogColumn>> h;
        for (const QString& table : DetailColumnTables()) {
            QList<TCatalogColumn> cols;
            // The result of DetailColumns is used without a null test: each name that
            // DetailColumnTables lists must have a column list.
            for (const QString& c : *DetailColumns(table)) cols << columnDef(table, c);
            h.insert(table, cols);
        }
        return h;
    }();
    return defs;
}

}  // namespace

const QStringList* CatalogColumns(const QString& table)
{
    return DetailColumns(table);
}

// Finds a table whatever the case and the blanks around its name: " qynjb " looks up QYNJB. The
// keys themselves are stored as DetailColumnTables gives them, so they have to be upper case to be
// found. An unknown table gives null; otherwise the pointer stays good for the rest of the run.
const QList<TCatalogColumn>* CatalogColumnDefs(const QString& table)
{
    const auto& d = catalogDefs();
    auto it = d.constFind(table.trimmed().toUpper());
    return it == d.constEnd() ? nullptr : &it.value();
}

// The table's columns, in their own order, less the identity, item, period and key columns listed
// here. Sums, rates and flags such as CBBZ remain. An unknown table gives an empty list, the same
// answer as a table with nothing but fixed columns.
QStringList CatalogUpdateColumns(const QString& table)
{
    static const QStringList fixed{QStringLiteral("KJYWRBM"), QStringLiteral("GH"),   QStringLiteral("XM"),
                                   QStringLiteral("ZZLX"),    QStringLiteral("ZZHM"), QStringLiteral("SDXM"),
                                   QStringLiteral("QSRQ"),    QStringLiteral("ZZRQ"), QStringLiteral("FFYF"),
                                   QStringLiteral("ZCYF"),    QStringLiteral("ID"),   QStringLiteral("ZCID")};
    QStringList out;
    if (const QStringList* cols = CatalogColumns(table))
        for (const QString& c : *cols)
            if (!fixed.contains(c)) out << c;
    return out;
}

QStringList CatalogTables()
{
    return DetailColumnTables();
}

// Replaces a star by the table's column names, each with the text before the star put in front:
// for a table with GH and XM, "t.*" becomes "t.GH, t.XM", and a lone "*" becomes "GH, XM". A list
// without a star comes back as it was. The argument is not read again once the final list is
// assigned, so result may be the same string as columns.
void ExpandTableColumns(const QString& table, const QString& columns, QString& result)
{
    // Set first, so that both early returns, no star and unknown table, leave the caller with the
    // unexpanded text instead of an old value.
    result = columns;
    QString prefix;
    if (columns.trimmed() != QLatin1String("*")) {
        const int star = columns.indexOf(QLatin1Char('*'));
        if (star < 0) return;
        prefix = columns.left(star).trimmed();
    }
    const QStringList* cols = CatalogColumns(table);
    if (!cols) return;
    QStringList out;
    out.reserve(cols->size());
    for (const QString& c : *cols) out << prefix + c;
    result = out.join(QStringLiteral(", "));
}

QString ExpandTableColumns(const QString& table, const QString& columns)
{
    QString r;
    ExpandTableColumns(table, columns, r);
    return r;
}

// ---- Kind descriptions -------------------------------------------------------------------

namespace {

// One grid column as plain literals. Entries fill it by position, and visible and fixedBand are
// neighbours of the same type, so swapping them compiles without a word. The caption is UTF-8 and
// is converted as such; objectName and field must stay ASCII.
struct RawColumn {
    const char* objectName;
    const char* caption;
    const char* field;
    // The absolute value numbers the column for whole-column edits and, from 1 to 99, for the row
    // check. Values from 101 mark the identity and period columns: they take no part in the check
    // but enter the default preview even when hidden, as QSRQ with 105 does. That second test
    // looks at the sign, so QNBZ with -1000 stays out of both. 0 gives a column no number at all.
    int tag;
    bool visible;
    bool fixedBand;
    TColumnEdit edit;
    TColumnFooter footer;
    int width;
};

// The items of a kind's import template, space separated, in the order the wizard offers them:
// "COLUMN/no" the column of the kind's table it fills and its field number, a leading "*" for a
// required item, ":type" when the item's type is not the column's (ZZLX and SYGS, picked by name,
// are texts), "=caption" when the caption is not the grid column's.
struct RawKind {
    int kindNo;
    const char* itemCode;
    const char* table;
    const char* recordName;
    const char* title;
    int category;
    const char* incomeColumn;
    const char* ruleKey;
    // Not to be derived from the category, though the two mostly agree: kindTQTX has category 23
    // and header kind "10", the same as kindJCHTBC, and kindGPQQXQ has category 15 and an empty
    // one.
    const char* headerKind;
    const char* report;
    // Shared by several kinds (6309 serves three of them), so it cannot identify a kind.
    const char* helpPage;
    const char* funcCode;
    const char* showEntry;
    const char* pageClass;
    const char* processClass;
    bool importPrompt;
    // In grid order, which is also the order of the default preview. Columns added for tests come
    // after these.
    std::vector<RawColumn> columns;
    // What sets one kind apart from the others. Entries name only the members they need and the
    // rest keep the defaults written here. Designated initialisers must follow the order of
    // declaration, so a new member has to be placed in the same position here and in the entries,
    // and moving one means moving it in every entry that sets it. IncomeKinds copies them member
    // by member: a new one reaches the description only when it is copied there too.
    struct Traits {
        // Split at spaces, so neither an entry nor its caption may contain one. Because captions
        // are Chinese, the string is read as UTF-8.
        const char* importItems = "";
        TKindTaxpayerLookup taxpayerLookup;
        TKindRowExists rowExists;
        const char* importWord = "";
        const char* resultWord = "";
        const char* textLayout = "";
        bool textTrailingTab = false;
        const char* helpAnchors = "";
        const char* editNames = "";
        const char* editKept = "";
        const char* editSelfFixed = "";
        TKindOnceDialog onceDialog;
        // A kind that leaves this out altogether, such as kindZCGZXJ, works with the defaults of
        // TIncomePageCodes, and so does each code an entry does not name. A 0 in an entry is
        // therefore not the same as silence: it replaces the default.
        TIncomePageCodes codes = {};
        bool payMonthAlone = false;
        TKindOneOff oneOff;
        bool yearKind = false;
        bool pagedList = false;
        bool listsWholeMonth = false;
        bool declaredByPeriod = false;
        TKindDeduction newRowDeduction = TKindDeduction::None;
        bool taxFromDeclared = false;
        bool columnEditAsksMonth = false;
        bool typedDeduction = false;
        bool rowsOnPage = false;
        // Two kinds replace this with 6301063, the regular wage and the yearly bonus.
        int importLineMsg = 6301043;
        bool importPayMonthPeriod = false;
        bool updateKeepsNumber = false;
        bool exportsStandardDeduction = false;
        bool textExport = true;
        const char* xmlElement = "";
        // Read the other way round from textLayout. Here the name before "=" is the attribute and
        // the one after it the column, as in "QTMSSR=QTMSSD" or "JNGZTS=JNTS:number"; in a text
        // layout the column comes first and its caption follows, as in "ZZLX=证照类型".
        const char* xmlLayout = "";
        const char* monthExportLayout = "";
        struct {
            const char* caption;
            const char* progress;
            int deleteStep, copyWeight;
            bool blocks;
            int positionAfter;
            // Eleven expressions in a fixed order, whatever the kind: the income, five insurance
            // and exempt amounts, MSXMHJ, BZSSD, FYKCBZ, ZYKCJZE and the taxable amount. A kind
            // without one of them writes 0 in its place, so the count never changes; leaving one
            // out would shift all that follow. They need not be bare columns: the year kind gives
            // "yynssde * 12" because its row holds the taxable amount of one month.
            const char* income;
            // Always two expressions, the tax and the reduction, with 0 for the second where a
            // kind has no reduction of its own.
            const char* tax;
        } build;
        TKindSelfExam selfExam;
        // The two lists differ in more than the computed columns. As set for the regular wage,
        // this one carries SDXM, YSBSRE and CBYNSE, which the other leaves out, while the other
        // adds YNSSDE, SL, SSKCS, YNSE and SJYNSE. FYKCBZ is in neither.
        const char* monthCopy = "";
        const char* monthCopyAsComputed = "";
        // The grid columns a whole-column edit changes, by their |tag| (a range as "from-to"); the
        // edit names each by its tag, "tag=number" by another number (TKindColumn::editNo).
        const char* columnEdits = "";
        // The row check's items that are not the grid's tags, "number=COLUMN": a column outside the
        // grid, or one checked under another number than its tag (TIncomeKindDesc::checkItems).
        const char* checkItems = "";
        // What the rows computed from a wage row take besides its income column: the regular wage
        // names its deduction items in their order; the foreign wage those it gives, "ITEM=COLUMN"
        // where its column is another (its other items are 0).
        const char* wageDeductions = "";
        // The declaration preview of the rows (the fields of the kind's report): those shown, in the
        // report's order (empty: the grid's identity and shown columns, then CBBZ), and those the
        // report reads without showing.
        const char* previewShown = "";
        // A kind whose shown list differs from the usual one sets this as well, so that no field
        // stands in both: kindGPQQXQ shows SDXM and FFYF and drops them here, and kindWJRYXJ,
        // which does not show GH, adds it.
        const char* previewHidden = "KJYWRBM SDXM FFYF WYSBH";
        // Columns the row carries for its computation only and stores as 0.
        const char* storedAsZero = "";
    } traits;
};

// The self-examination's views of the kinds: a line a column, caption | value column ("+Y": plus
// YSBSRE) | width | shown as | flags | footer (the format is told in f_SelfExamReport.cpp).
#define WEXO_SE_IDENT(gh, xm, zzlx, zzhm) \
    "工号|GH|" #gh "|t|F|-\n姓名|XM|" #xm "|t|F|c\n证照类型|ZZLX|" #zzlx "|z|F|-\n证照号码|ZZHM|" #zzhm "|t|F|-\n"
// The same two lines in every layout, with a fixed width, so it takes no argument.
#define WEXO_SE_PERIOD "所得起始日期|QSRQ|88|d|-|-\n所得终止日期|ZZRQ|88|d|-|-\n"
// The argument becomes text through the # operator and is not expanded first, so it must be a bare
// number: with 115 the first line reads "基本养老保险金|YLBX|115|a|-|s". Six lines with one common width;
// layouts with other widths, such as kQNYCXLayout, write theirs out.
#define WEXO_SE_INSURANCE(w) \
    "基本养老保险金|YLBX|" #w "|a|-|s\n基本医疗保险金|YLOBX|" #w "|a|-|s\n失业保险金|SYBX|" #w "|a|-|s\n" \
    "住房公积金|ZFGJJ|" #w "|a|-|s\n其它免税所得|QTMSSD|" #w "|a|-|s\n免税项目合计|MSXMHJ|" #w "|a|-|s\n"
// Normally the last lines of a layout; kGPQQXQLayout alone puts two more after them.
#define WEXO_SE_TAIL(w) "已申报收入额|YSBSRE|" #w "|a|-|s\n查补已纳税额|CBYNSE|" #w "|a|-|s\n"

// Adjacent literals are joined by the compiler, so each piece has to end with a line break or two
// columns would run together. In this layout and the ones below, "+Y" stands on one column, the
// income column of the kind's entry (here YFGZ), so that the amount shown includes the income
// already declared.
const char* const kZCGZXJLayout = WEXO_SE_IDENT(54, 90, 79, 135) WEXO_SE_PERIOD "应发工资|YFGZ+Y|115|a|-|s\n" WEXO_SE_INSURANCE(115)
    "费用扣除标准|FYKCBZ|115|a|-|-\n实际捐赠额|SJJZE|115|a|-|s\n准予扣除的捐赠额|ZYKCJZE|123|a|-|s\n"
    "应纳税所得额|YNSSDE|115|a|-|s\n税率|SL|69|r|-|-\n速算扣除数|SSKCS|115|a|-|-\n应纳税额|YNSE|115|a|-|s\n"
    "减免税额|JMSE|115|a|-|s\n实际应纳税额|SJYNSE|115|a|-|s\n" WEXO_SE_TAIL(115);

// No insurance block: the row has only the total MSXMHJ. GJ goes between the identity and the
// period, which is the reason those are two macros.
const char* const kWJRYXJLayout = WEXO_SE_IDENT(43, 74, 79, 130) "国家或地区|GJ|88|g|-|-\n" WEXO_SE_PERIOD "适用公式|SYGS|80|s|-|-\n"
    "工资薪金所得总额|GZXJZE+Y|124|a|-|s\n免税项目合计|MSXMHJ|112|a|-|s\n费用扣除标准|FYKCBZ|112|a|-|-\n"
    "实际捐赠额|SJJZE|112|a|-|s\n准予扣除的捐赠额|ZYKCJZE|119|a|-|s\n应纳税所得额|YNSSDE|112|a|-|s\n"
    "税率|SL|67|r|-|-\n速算扣除数|SSKCS|112|a|-|-\n应纳税额|YNSE|112|a|-|s\n减免税额|JMSE|112|a|-|s\n"
    "实际应纳税额|SJYNSE|112|a|-|s\n" WEXO_SE_TAIL(112);

// YFGZ is shown plain because it is the wage of the month; the bonus JJE is this kind's income and
// takes the declared amount. The insurance lines are written out since YLBX is 110 wide and the
// others 111.
const char* const kQNYCXLayout = WEXO_SE_IDENT(54, 95, 95, 104) WEXO_SE_PERIOD "工资薪金所得总额|YFGZ|111|a|-|s\n"
    "基本养老保险金|YLBX|110|a|-|s\n基本医疗保险金|YLOBX|111|a|-|s\n失业保险金|SYBX|111|a|-|s\n"
    "住房公积金|ZFGJJ|111|a|-|s\n其它免税所得|QTMSSD|111|a|-|s\n免税项目合计|MSXMHJ|111|a|-|s\n"
    "费用扣除标准|FYKCBZ|115|a|-|-\n全年一次性奖金额|JJE+Y|122|a|-|s\n应纳税所得额|YNSSDE|115|a|-|s\n"
    "税率|SL|67|r|-|-\n速算扣除数|SSKCS|111|a|-|-\n应纳税额|YNSE|111|a|-|s\n减免税额|JMSE|111|a|-|s\n"
    "实际应纳税额|SJYNSE|115|a|-|s\n" WEXO_SE_TAIL(115);

// The identity is written out because ZZLX has the flags "FH" here and not "F", in line with the
// grid of this kind, where that column is hidden, and because GJ belongs to the same group with
// the flag "F".
const char* const kWZSGRSYJJLayout =
    "工号|GH|54|t|F|-\n姓名|XM|95|t|F|c\n证照类型|ZZLX|100|z|FH|-\n证照号码|ZZHM|135|t|F|-\n国家或地区|GJ|88|g|F|-\n" WEXO_SE_PERIOD
    "当月境内工作天数|JNTS|128|j|-|-\n当月取得数月奖金额|JJE+Y|153|a|-|s\n应纳税所得额|YNSSDE|123|a|-|s\n"
    "税率|SL|73|r|-|-\n速算扣除数|SSKCS|122|a|-|-\n应纳税额|YNSE|122|a|-|s\n" WEXO_SE_TAIL(122);

// The amounts are mixed on purpose of the row: YFGZZE and NYNSE are for the year, YYNSSDE for a
// month.
const char* const kTSHYGZXJLayout = WEXO_SE_IDENT(54, 95, 95, 135) WEXO_SE_PERIOD "年应发工资总额|YFGZZE+Y|125|a|-|s\n" WEXO_SE_INSURANCE(115)
    "费用扣除标准|FYKCBZ|115|a|-|-\n准予扣除的捐赠额|ZYKCJZE|123|a|-|s\n月应纳税所得额|YYNSSDE|115|a|-|s\n"
    "税率|SL|69|r|-|-\n速算扣除数|SSKCS|115|a|-|-\n年应纳税额|NYNSE|115|a|-|s\n减免税额|JMSE|115|a|-|s\n"
    "已缴税额|YJSE|115|a|-|s\n实际应纳税额|SJYNSE|115|a|-|s\n" WEXO_SE_TAIL(115);

// Shows two taxable amounts, YYNSSDE for the month's wage and YNSSDE for the compensation, so
// their captions have to stay distinct.
const char* const kNTBCLayout = WEXO_SE_IDENT(54, 95, 95, 135) WEXO_SE_PERIOD "应发工资|YFGZ|113|a|-|s\n" WEXO_SE_INSURANCE(115)
    "费用扣除标准|FYKCBZ|115|a|-|-\n当月工薪应纳税所得额|YYNSSDE|148|a|-|s\n内退一次性补偿收入|BCE+Y|137|a|-|s\n"
    "分摊月份数|FTYFS|113|n|-|-\n月均补偿额|YJBCE|115|a|-|s\n应纳税所得额|YNSSDE|113|a|-|s\n税率|SL|68|r|-|-\n"
    "速算扣除数|SSKCS|115|a|-|-\n应纳税额|YNSE|115|a|-|s\n已缴税额|YJSE|115|a|-|s\n实际应纳税额|SJYNSE|115|a|-|s\n"
    WEXO_SE_TAIL(115);

// FYKCBZ has a footer sum here, which no other layout gives it.
const char* const kJCHTBCLayout = WEXO_SE_IDENT(54, 95, 95, 135) WEXO_SE_PERIOD "一次性补偿收入额|BCE+Y|130|a|-|s\n免征额|MZE|117|a|-|s\n"
    "实际工作年限数|GZNX|118|n|-|-\n" WEXO_SE_INSURANCE(115) "费用扣除标准|FYKCBZ|115|a|-|s\n应纳税所得额|YNSSDE|118|a|-|s\n"
    "税率|SL|69|r|-|-\n速算扣除数|SSKCS|115|a|-|-\n应纳税额|YNSE|115|a|-|s\n" WEXO_SE_TAIL(115);

// The running totals LJXQSR and LJYNSE follow the tail, so a column appended to WEXO_SE_TAIL would
// land before them, not at the end.
const char* const kGPQQXQLayout = WEXO_SE_IDENT(54, 95, 100, 135) WEXO_SE_PERIOD "行权收入|XQSR+Y|111|a|-|s\n规定月份数|GDYFS|103|n|-|-\n"
    "应纳税所得额|YNSSDE|130|a|-|s\n税率|SL|66|r|-|-\n速算扣除数|SSKCS|122|a|-|-\n应纳税额|YNSE|122|a|-|s\n"
    "减免税额|JMSE|118|a|-|s\n" WEXO_SE_TAIL(122) "本年度累计行权收入|LJXQSR|130|a|-|s\n本年度累计已纳税额|LJYNSE|130|a|-|s\n";

// YFGZ comes without "+Y": the income of this kind is QYJFE, the employer's payment.
const char* const kQYNJLayout = WEXO_SE_IDENT(54, 95, 100, 135) WEXO_SE_PERIOD "应发工资|YFGZ|111|a|-|s\n企业缴费额|QYJFE+Y|111|a|-|s\n"
    "费用用扣除标准|FYKCBZ|111|a|-|-\n应纳税所得额|YNSSDE|130|a|-|s\n税率|SL|66|r|-|-\n速算扣除数|SSKCS|122|a|-|-\n"
    "应纳税额|YNSE|122|a|-|s\n减免税额|JMSE|118|a|-|s\n" WEXO_SE_TAIL(122);

// Only the subsidy itself, YCXBTSRE, includes the declared income; the monthly average YJBTE is
// shown as stored.
const char* const kTQTXLayout = WEXO_SE_IDENT(54, 95, 100, 135) WEXO_SE_PERIOD "一次补贴收入|YCXBTSRE+Y|111|a|-|s\n"
    "分摊月份数|FTYFS|80|n|-|-\n月均补贴额|YJBTE|111|a|-|-\n费用用扣除标准|FYKCBZ|111|a|-|-\n"
    "月均应纳税所得额|YJYNSSDE|130|a|-|s\n税率|SL|66|r|-|-\n速算扣除数|SSKCS|122|a|-|-\n应纳税额|YNSE|122|a|-|s\n"
    WEXO_SE_TAIL(122);
#undef WEXO_SE_IDENT
#undef WEXO_SE_PERIOD
#undef WEXO_SE_INSURANCE
#undef WEXO_SE_TAIL

// The declared-income, back-tax and flag fields of most text layouts, under the file's own captions.
#define WEXO_TAIL "#0:已申报收入额 #0:查补应纳税额 #正常:查补标志"
// The identity, the item and period, and the declared-income, back-tax and flag attributes of the
// XML layouts.
#define WEXO_XML_HEAD "GH:text XM:text ZZLX:id ZZHM:text "
// Kept apart from the head so that a kind can put its own attribute in between, as kindWZSGRSYJJ
// does with "GJ:country ". Like the head it ends with a space, and the next piece starts without
// one.
#define WEXO_XML_PERIOD "SDXM:item QSRQ:date- ZZRQ:date- "
// Starts with a space and ends without one, the reverse of the two macros above: "JMSE"
// WEXO_XML_TAIL " SJYNSE" gives "JMSE YSBSRE:zero- CBYNSE:zero- CBBZ:flag- SJYNSE". Without that
// space JMSE and YSBSRE would become one attribute.
#define WEXO_XML_TAIL " YSBSRE:zero- CBYNSE:zero- CBBZ:flag-"

// The source of all kind descriptions, created on the first call and constant from then on. The
// order of the entries becomes the order of IncomeKinds(). Back pay, kindBFGZ, has no entry, so
// the look-ups by kind return null for it and ColumnEditField carries its columns itself. The
// number, item code, table and title must each be unique, because every look-up stops at the first
// match.
const std::vector<RawKind>& rawKinds()
{
    static const std::vector<RawKind> k{
    {kindZCGZXJ, "0101", "ZCGZXJMXB", "TRec_ZCGZXJ", "正常工资薪金收入明细表", 4, "YFGZ", "ZCGZXJ", "4", "report/rpt_zcgzxj.xml", "6303", "03021-02-01-00-00", "ShowIncomeNormal", "Tfrm_income_normal", "TIncomeNomalProcess", true,
        {
            {"TLColumnGH", "工号", "GH", 101, true, true, TColumnEdit::ReadOnly, TColumnFooter::None, 70},
            {"TLColumnXM", "姓名", "XM", 102, true, true, TColumnEdit::ReadOnly, TColumnFooter::Count, 80},
            {"TLColumnZZLX", "证照类型", "ZZLX", 103, true, true, TColumnEdit::IdType, TColumnFooter::None, 90},
            {"TLColumnZZHM", "证照号码", "ZZHM", 104, true, true, TColumnEdit::ReadOnly, TColumnFooter::None, 140},
            {"TLColumnQSRQ", "所得起始日期", "QSRQ", 105, false, true, TColumnEdit::ReadOnly, TColumnFooter::None, 90},
            {"TLColumnZZRQ", "所得终止日期", "ZZRQ", 106, false, true, TColumnEdit::ReadOnly, TColumnFooter::None, 90},
            {"TLColumnYFGZ", "应发工资", "YFGZ", -1, true, false, TColumnEdit::Amount, TColumnFooter::Sum, 100},
            {"TLColumnYLBX", "基本养老保险金", "YLBX", 2, true, false, TColumnEdit::Amount, TColumnFooter::Sum, 100},
            {"TLColumnYILBX", "基本医疗保险金", "YLOBX", 3, true, false, TColumnEdit::Amount, TColumnFooter::Sum, 100},
            {"TLColumnSYBX", "失业保险金", "SYBX", 4, true, false, TColumnEdit::Amount, TColumnFooter::Sum, 100},
            {"TLColumnZFGJJ", "住房公积金", "ZFGJJ", 5, true, false, TColumnEdit::Amount, TColumnFooter::Sum, 100},
            {"TLColumnQTMSXE", "其它免税所得", "QTMSSD", 6, true, false, TColumnEdit::Amount, TColumnFooter::Sum, 100},
            {"TLColumnMSXMHJ", "免税项目合计", "MSXMHJ", -7, true, false, TColumnEdit::AmountReadOnly, TColumnFooter::Sum, 100},
            {"TLColumnBZSSE", "不征税所得", "BZSSD", -8, false, false, TColumnEdit::Amount, TColumnFooter::Sum, 100},
            {"TLColumnFYKCBZ", "费用扣除标准", "FYKCBZ", 9, true, false, TColumnEdit::AmountReadOnly, TColumnFooter::Sum, 100},
            {"TLColumnSJJZE", "实际捐赠额", "SJJZE", 10, true, false, TColumnEdit::Amount, TColumnFooter::Sum, 100},
            {"TLColumnZYJZE", "准予扣除的捐赠额", "ZYKCJZE", 11, true, false, TColumnEdit::Amount, TColumnFooter::Sum, 100},
            {"TLColumnYNSSDE", "应纳税所得额", "YNSSDE", -12, true, false, TColumnEdit::AmountReadOnly, TColumnFooter::Sum, 100},
            {"TLColumnSL", "税率", "SL", -13, true, false, TColumnEdit::RateReadOnly, TColumnFooter::None, 100},
            {"TLColumnSSKCS", "速算扣除数", "SSKCS", -14, true, false, TColumnEdit::AmountReadOnly, TColumnFooter::None, 100},
            {"TLColumnYNSE", "应纳税额", "YNSE", -15, true, false, TColumnEdit::AmountReadOnly, TColumnFooter::Sum, 100},
            {"TLColumnJMSE", "减免税额", "JMSE", -16, true, false, TColumnEdit::Amount, TColumnFooter::Sum, 100},
            {"TLColumnSJYNSE", "实际应纳税额", "SJYNSE", -17, true, false, TColumnEdit::AmountReadOnly, TColumnFooter::Sum, 100},
            {"TLColumnYSBSRE", "已申报收入额", "YSBSRE", 18, true, false, TColumnEdit::AmountReadOnly, TColumnFooter::Sum, 100},
            {"TLColumnCBYNSE", "查补已纳税额", "CBYNSE", 19, true, false, TColumnEdit::AmountReadOnly, TColumnFooter::Sum, 100},
        },
        {.importItems = "*ZZLX/3 *ZZHM/4 *YFGZ/7 YLBX/8 YLOBX/9 SYBX/10 ZFGJJ/11 "
                        "QTMSSD/12=其他免税所得 FYKCBZ/15 SJJZE/16 ZYKCJZE/17 JMSE/22",
         .taxpayerLookup = {1, true, 6309032, 6309033, false, false},
         .rowExists = {6303055, false, true},
         .importWord = "正常薪金", .resultWord = "工资薪金",
         .textLayout = "GH XM ZZLX ZZHM @ QSRQ ZZRQ YFGZ YLBX YLOBX SYBX ZFGJJ QTMSSD MSXMHJ BZSSD FYKCBZ SJJZE ZYKCJZE "
                       "YNSSDE SL SSKCS YNSE JMSE " WEXO_TAIL " SJYNSE",
         .helpAnchors = "1=5 2-5=6 6=7 7=8 8=9 9=10 10=11 11=12 12=13 13-14=14 15=15 16=16 17=17",
         .pagedList = true, .newRowDeduction = TKindDeduction::Resident, .columnEditAsksMonth = true,
         .typedDeduction = true, .importLineMsg = 6301063, .importPayMonthPeriod = true,
         .updateKeepsNumber = true, .xmlElement = "SB_ZCGZXJSRMXB",
         .xmlLayout = WEXO_XML_HEAD WEXO_XML_PERIOD "YFGZ YLBX YLOBX SYBX ZFGJJ QTMSSR=QTMSSD MSXMHJ BZSSD FYKCBZ SJJZE "
                      "ZYKCJZE YNSSDE SL SSKCS YNSE JMSE" WEXO_XML_TAIL " SJYNSE",
         .build = {"正常薪金明细表", "正在保存正常工资薪金数据", 20, 30, true, 60,
                    "yfgz, ylbx, ylobx, sybx, zfgjj, qtmssd, msxmhj, bzssd, fykcbz, zykcjze, ynssde", "ynse, jmse"},
         .selfExam = {1, "正常工资薪金收入", 6303031, 6303032, 6303033, 6303034, false, true, true, kZCGZXJLayout},
         .monthCopy = "KJYWRBM GH XM ZZLX ZZHM SDXM YFGZ YLBX YLOBX SYBX ZFGJJ QTMSSD MSXMHJ BZSSD SJJZE ZYKCJZE JMSE "
                      "YSBSRE CBYNSE",
         .monthCopyAsComputed = "KJYWRBM GH XM ZZLX ZZHM YFGZ YLBX YLOBX SYBX ZFGJJ QTMSSD MSXMHJ BZSSD SJJZE "
                                "ZYKCJZE YNSSDE SL SSKCS YNSE JMSE SJYNSE",
         .columnEdits = "1-17",
         .wageDeductions = "YLBX YLOBX SYBX ZFGJJ QTMSSD MSXMHJ BZSSD FYKCBZ"}},
    {kindWJRYXJ, "0102", "WJRYXJMXB", "TRec_WJRYXJ", "外籍人员正常工资薪金收入明细表", 5, "GZXJZE", "WJRYXJ", "5", "report/rpt_wjrygzxj.xml", "6304", "03021-02-02-00-00", "ShowIncomeForeign", "Tfrm_income_foreign", "TIncomeForeignProcess", true,
        {
            {"TLColumnGH", "工号", "GH", 101, true, true, TColumnEdit::ReadOnly, TColumnFooter::None, 70},
            {"TLColumnXM", "姓名", "XM", 102, true, true, TColumnEdit::ReadOnly, TColumnFooter::Count, 80},
            {"TLColumnZZLX", "证照类型", "ZZLX", 103, true, true, TColumnEdit::IdType, TColumnFooter::None, 90},
            {"TLColumnZZHM", "证照号码", "ZZHM", 104, true, true, TColumnEdit::ReadOnly, TColumnFooter::None, 140},
            {"TLColumnGJ", "国家或地区", "GJ", 105, true, true, TColumnEdit::ReadOnly, TColumnFooter::None, 90},
            {"TLColumnQSRQ", "所得起始日期", "QSRQ", 106, false, true, TColumnEdit::ReadOnly, TColumnFooter::None, 90},
            {"TLColumnZZRQ", "所得终止日期", "ZZRQ", 107, false, true, TColumnEdit::ReadOnly, TColumnFooter::None, 90},
            {"TLColumnSYGS", "适用公式", "SYGS", -1, true, false, TColumnEdit::ReadOnly, TColumnFooter::None, 100},
            {"TLColumnGZXJSDZE", "工资薪金所得总额", "GZXJZE", -2, true, false, TColumnEdit::AmountReadOnly, TColumnFooter::Sum, 100},
            {"TLColumnMSXMHJ", "免税项目合计", "MSXMHJ", -20, true, false, TColumnEdit::AmountReadOnly, TColumnFooter::Sum, 100},
            {"TLColumnFYKCBZ", "费用扣除标准", "FYKCBZ", 30, true, false, TColumnEdit::AmountReadOnly, TColumnFooter::Sum, 100},
            {"TLColumnSJJZE", "实际捐赠额", "SJJZE", 31, true, false, TColumnEdit::Amount, TColumnFooter::Sum, 100},
            {"TLColumnZYJZE", "准予扣除的捐赠额", "ZYKCJZE", 32, true, false, TColumnEdit::Amount, TColumnFooter::Sum, 100},
            {"TLColumnYNSSDE", "应纳税所得额", "YNSSDE", -33, true, false, TColumnEdit::AmountReadOnly, TColumnFooter::Sum, 100},
            {"TLColumnSL", "税率", "SL", -34, true, false, TColumnEdit::RateReadOnly, TColumnFooter::None, 100},
            {"TLColumnSSKCS", "速算扣除数", "SSKCS", -35, true, false, TColumnEdit::AmountReadOnly, TColumnFooter::None, 100},
            {"TLColumnYNSE", "应纳税额", "YNSE", -36, true, false, TColumnEdit::AmountReadOnly, TColumnFooter::Sum, 100},
            {"TLColumnJMSE", "减免税额", "JMSE", -37, true, false, TColumnEdit::Amount, TColumnFooter::Sum, 100},
            {"TLColumnSJYNSE", "实际应纳税额", "SJYNSE", -38, true, false, TColumnEdit::AmountReadOnly, TColumnFooter::Sum, 100},
            {"TLColumnYSBSRE", "已申报收入额", "YSBSRE", 39, true, false, TColumnEdit::AmountReadOnly, TColumnFooter::Sum, 100},
            {"TLColumnCBYNSE", "查补已纳税额", "CBYNSE", 40, true, false, TColumnEdit::AmountReadOnly, TColumnFooter::Sum, 100},
        },
        {.importItems = "*ZZLX/3 *ZZHM/4 *SYGS/8 JNTS/11=境内天数 RMB1/12=境内收入境内雇主支付人民币 "
                        "BZ1/13=境内收入境内雇主支付币种 JE1/14=境内收入境内雇主支付金额 PJ1/15=境内收入境内雇主支付牌价 "
                        "BZ2/16=境内收入境外雇主支付币种 JE2/17=境内收入境外雇主支付金额 PJ2/18=境内收入境外雇主支付牌价 "
                        "JWTS/19=境外天数 RMB2/20=境外收入境内雇主支付人民币 BZ3/21=境外收入境内雇主支付币种 "
                        "JE3/22=境外收入境内雇主支付金额 PJ3/23=境外收入境内雇主支付牌价 BZ4/24=境外收入境外雇主支付币种 "
                        "JE4/25=境外收入境外雇主支付金额 PJ4/26=境外收入境外雇主支付牌价 ZFBT/28=住房补贴 HSBT/29=伙食补贴 "
                        "XYF/30=洗衣费 BQF/31=搬迁费 CCBT/32=出差补贴 TQF/33=探亲费 YYPXF/34=语言培训费 "
                        "ZNJYF/35=子女教育费 QTFY/36=其他费用 SJJZE/38 ZYKCJZE/39=准予扣除捐赠额 JMSE/44",
         .taxpayerLookup = {2, true, 6306028, 6306029, false, true},
         .rowExists = {6304057, false, true},
         .importWord = "外籍人员薪金", .resultWord = "外籍人员工资薪金",
         .helpAnchors = "1=5 2=6 20=7 30=8 31=9 32=10 33=11 34-35=12 36=13 37=14 38=15",
         .codes = {.saveAsk = 6304001, .pageAsk = 6305001, .deleteAsk = 6304001, .declared = 6304014,
                   .emptyAsk = 6304007, .periods = 6304008, .otherPeriod = 6304009, .importClosed = 6304020,
                   .clearClosed = 6304029, .clearAsk = 6304047, .clearFailed = 6304048, .clearDone = 6304049,
                   .exportEmpty = 6304035, .exportTitle = 6304036, .fileMissing = 6304030, .fileType = 6304031,
                   .importErrors = 6304033, .importErrorsTitle = 6304034, .copyDone = 6303018, .zeroDone = 6304027,
                   .zeroFailed = 6304028},
         .pagedList = true, .newRowDeduction = TKindDeduction::NonResident, .taxFromDeclared = true,
         .columnEditAsksMonth = true, .xmlElement = "SB_WJRYZCGXSRMXB",
         .build = {"外籍人员工资薪金明细表", "正在保存外籍人员工资薪金数据", 4, 6, true, 70,
                    "gzxjze, 0, 0, 0, 0, 0, msxmhj, 0, fykcbz, zykcjze, ynssde", "ynse, jmse"},
         .selfExam = {2, "外籍人员正常工资薪金收入", 6304030, 6304031, 6304033, 6304034, false, true, true, kWJRYXJLayout},
         .columnEdits = "30-38",
         .checkItems = "3=DYTS 4=JNTS 5=RMB1 6=BZ1 7=JE1 8=PJ1 9=BZ2 10=JE2 11=PJ2 12=JWTS 13=RMB2 14=BZ3 15=JE3 16=PJ3 "
                       "17=BZ4 18=JE4 19=PJ4 21=ZFBT 22=HSBT 23=XYF 24=BQF 25=CCBT 26=TQF 27=YYPXF 28=ZNJYF 29=QTFY",
         .wageDeductions = "QTMSSD=MSXMHJ MSXMHJ FYKCBZ",
         .previewShown = "XM ZZLX ZZHM SYGS GJ QSRQ ZZRQ GZXJZE DYTS JNTS RMB1 BZ1 JE1 PJ1 BZ2 JE2 PJ2 JWTS RMB2 BZ3 JE3 "
                         "PJ3 BZ4 JE4 PJ4 MSXMHJ ZFBT HSBT XYF BQF CCBT TQF YYPXF ZNJYF QTFY FYKCBZ SJJZE ZYKCJZE YNSSDE "
                         "SL SSKCS YNSE JMSE SJYNSE YSBSRE CBYNSE CBBZ",
         .previewHidden = "KJYWRBM GH FFYF SDXM WYSBH"}},
    {kindQNYCXJJ, "0103", "QNYCXSR", "TRec_QNYCXJJ", "全年一次性奖金收入明细表", 7, "JJE", "QNYCXJJ", "7", "report/rpt_qnycxjj.xml", "6305", "03021-02-03-00-00", "ShowIncomeYearPrize", "Tfrm_income_prize", "TIncomePrizeProcess", true,
        {
            {"TLColumnGH", "工号", "GH", 101, true, true, TColumnEdit::ReadOnly, TColumnFooter::None, 70},
            {"TLColumnXM", "姓名", "XM", 102, true, true, TColumnEdit::ReadOnly, TColumnFooter::Count, 80},
            {"TLColumnZZLX", "证照类型", "ZZLX", 103, true, true, TColumnEdit::IdType, TColumnFooter::None, 90},
            {"TLColumnZZHM", "证照号码", "ZZHM", 104, true, true, TColumnEdit::ReadOnly, TColumnFooter::None, 140},
            {"TLColumnQSRQ", "所得起始日期", "QSRQ", 105, false, true, TColumnEdit::ReadOnly, TColumnFooter::None, 90},
            {"TLColumnZZRQ", "所得终止日期", "ZZRQ", 106, false, true, TColumnEdit::ReadOnly, TColumnFooter::None, 90},
            {"TLColumnYFGZ", "工资薪金所得总额", "YFGZ", -1, true, false, TColumnEdit::AmountReadOnly, TColumnFooter::Sum, 100},
            {"TLColumnYLBX", "基本养老保险金", "YLBX", 2, true, false, TColumnEdit::AmountReadOnly, TColumnFooter::Sum, 100},
            {"TLColumnYILBX", "基本医疗保险金", "YLOBX", 3, true, false, TColumnEdit::AmountReadOnly, TColumnFooter::Sum, 100},
            {"TLColumnSYBX", "失业保险金", "SYBX", 4, true, false, TColumnEdit::AmountReadOnly, TColumnFooter::Sum, 100},
            {"TLColumnZFGJJ", "住房公积金", "ZFGJJ", 5, true, false, TColumnEdit::AmountReadOnly, TColumnFooter::Sum, 100},
            {"TLColumnQTMSXE", "其它免税所得", "QTMSSD", 6, true, false, TColumnEdit::AmountReadOnly, TColumnFooter::Sum, 100},
            {"TLColumnMSXMHJ", "免税项目合计", "MSXMHJ", -7, true, false, TColumnEdit::AmountReadOnly, TColumnFooter::Sum, 100},
            {"TLColumnFYKCBZ", "费用扣除标准", "FYKCBZ", 9, true, false, TColumnEdit::AmountReadOnly, TColumnFooter::Sum, 100},
            {"TLColumnYCXJJ", "全年一次性奖金额", "JJE", 10, true, false, TColumnEdit::Amount, TColumnFooter::Sum, 100},
            {"TLColumnYNSSDE", "应纳税所得额", "YNSSDE", -11, true, false, TColumnEdit::AmountReadOnly, TColumnFooter::Sum, 100},
            {"TLColumnSL", "税率", "SL", -12, true, false, TColumnEdit::RateReadOnly, TColumnFooter::None, 100},
            {"TLColumnSSKCS", "速算扣除数", "SSKCS", -13, true, false, TColumnEdit::AmountReadOnly, TColumnFooter::None, 100},
            {"TLColumnYNSE", "应纳税额", "YNSE", -14, true, false, TColumnEdit::AmountReadOnly, TColumnFooter::Sum, 100},
            {"TLColumnJMSE", "减免税额", "JMSE", -15, true, false, TColumnEdit::Amount, TColumnFooter::Sum, 100},
            {"TLColumnSJYNSE", "实际应纳税额", "SJYNSE", -16, true, false, TColumnEdit::AmountReadOnly, TColumnFooter::Sum, 100},
            {"TLColumnYSBSRE", "已申报收入额", "YSBSRE", 17, true, false, TColumnEdit::AmountReadOnly, TColumnFooter::Sum, 100},
            {"TLColumnCBYNSE", "查补已纳税额", "CBYNSE", 18, true, false, TColumnEdit::AmountReadOnly, TColumnFooter::Sum, 100},
        },
        {.importItems = "*ZZLX/3 *ZZHM/4 *JJE/16 JMSE/21",
         .taxpayerLookup = {0, true, 6306028, 6307046, true, false},
         .importWord = "全年一次性奖金", .resultWord = "全年奖金",
         .textLayout = "GH XM ZZLX ZZHM @ QSRQ ZZRQ YFGZ YLBX YLOBX SYBX ZFGJJ QTMSSD MSXMHJ FYKCBZ JJE YNSSDE SL SSKCS "
                       "YNSE JMSE " WEXO_TAIL " SJYNSE",
         .helpAnchors = "1=5 2-5=6 6=7 7=8 8=9 9=10 10=11 11=12 12=13 13-14=14 15=15 16=16",
         .editKept = "JJE JMSE",
         .codes = {.saveAsk = 6305001, .pageAsk = 6305001, .deleteAsk = 6305001, .declared = 6305010,
                   .importClosed = 6303014, .noSelection = 6305003, .askOne = 6305004, .askMany = 6305005,
                   .doneOne = 6305006, .deletedSome = 6305008, .deletedMany = 6305007, .exportEmpty = 6305022,
                   .exportTitle = 6305023, .importErrors = 6305020, .importErrorsTitle = 6305021},
         .pagedList = true, .rowsOnPage = true, .importLineMsg = 6301063, .xmlElement = "SB_QNYCXJJSRMXB",
         .xmlLayout = WEXO_XML_HEAD WEXO_XML_PERIOD "YFGZ- YLBX- YLOBX- SYBX- ZFGJJ- QTMSSR=QTMSSD- MSXMHJ- BZSSD- "
                      "FYKCBZ- JJE YNSSDE- SL- SSKCS- YNSE- JMSE" WEXO_XML_TAIL " SJYNSE-",
         // The whole-month export: its 26 fields, the full bonus, and after the flag the income
         // declared before.
         .monthExportLayout = "GH XM ZZLX ZZHM @ QSRQ ZZRQ YFGZ YLBX YLOBX SYBX ZFGJJ QTMSSD MSXMHJ FYKCBZ JJE YNSSDE "
                              "SL SSKCS YNSE JMSE SJYNSE " WEXO_TAIL " YSBSRE=已申报收入额",
         .build = {"全年一次性奖金明细表", "正在保存全年一次性奖金数据", 4, 6, true, 82,
                    "jje, ylbx, ylobx, sybx, zfgjj, qtmssd, msxmhj, bzssd, fykcbz, 0, ynssde", "ynse, jmse"},
         .selfExam = {3, "全年一次性奖金收入", 6303031, 6303032, 6305020, 6305021, true, false, true, kQNYCXLayout},
         .columnEdits = "10-16", .checkItems = "8=BZSSD"}},
    {kindWZSGRSYJJ, "0104", "WZSGRSYJJB", "TRec_WZSGRSYJJ", "无住所个人取得数月奖金收入明细表", 6, "JJE", "WZSGRSYJJ", "6", "report/rpt_wzssyjj.xml", "6306", "03021-02-04-00-00", "ShowIncomeForeignPrize", "Tfrm_income_foreignprize", "TIncomeForeignPrizeProcess", false,
        {
            {"TLColumnGH", "工号", "GH", 101, true, true, TColumnEdit::ReadOnly, TColumnFooter::None, 70},
            {"TLColumnXM", "姓名", "XM", 102, true, true, TColumnEdit::ReadOnly, TColumnFooter::Count, 80},
            {"TLColumnZZLX", "", "ZZLX", 0, false, false, TColumnEdit::IdType, TColumnFooter::None, 90},
            {"TLColumnZZHM", "证照号码", "ZZHM", 103, true, true, TColumnEdit::ReadOnly, TColumnFooter::None, 140},
            {"TLColumnGJ", "国家或地区", "GJ", 104, true, true, TColumnEdit::ReadOnly, TColumnFooter::None, 90},
            {"TLColumnQSRQ", "所得起始日期", "QSRQ", 105, false, true, TColumnEdit::ReadOnly, TColumnFooter::None, 90},
            {"TLColumnZZRQ", "所得终止日期", "ZZRQ", 106, false, true, TColumnEdit::ReadOnly, TColumnFooter::None, 90},
            {"TLColumnJNTS", "当月境内工作天数", "JNTS", 1, true, false, TColumnEdit::Amount, TColumnFooter::Sum, 100},
            {"TLColumnSYJJ", "当月取得数月奖金额", "JJE", -2, true, false, TColumnEdit::Amount, TColumnFooter::Sum, 100},
            {"TLColumnYNSSDE", "应纳税所得额", "YNSSDE", -3, true, false, TColumnEdit::AmountReadOnly, TColumnFooter::Sum, 100},
            {"TLColumnSL", "税率", "SL", -4, true, false, TColumnEdit::RateReadOnly, TColumnFooter::None, 100},
            {"TLColumnSSKCS", "速算扣除数", "SSKCS", -5, true, false, TColumnEdit::AmountReadOnly, TColumnFooter::None, 100},
            {"TLColumnYNSE", "应纳税额", "YNSE", -6, true, false, TColumnEdit::AmountReadOnly, TColumnFooter::Sum, 100},
            {"TLColumnYSBSRE", "已申报收入额", "YSBSRE", 7, true, false, TColumnEdit::AmountReadOnly, TColumnFooter::Sum, 100},
            {"TLColumnCBYNSE", "查补已纳税额", "CBYNSE", 8, true, false, TColumnEdit::AmountReadOnly, TColumnFooter::Sum, 100},
        },
        {.importItems = "*ZZLX/3=证照类型 *ZZHM/4 JNTS/8:int=境内工作天数 *JJE/9=奖金额",
         .taxpayerLookup = {2, true, 6306028, 6306029, false, true},
         .rowExists = {6306030, true, false},
         .importWord = "无住所数月奖金", .resultWord = "无住所数月奖金",
         .textLayout = "GH XM ZZLX=证照类型 ZZHM GJ @ QSRQ ZZRQ JNTS~ JJE YNSSDE SL SSKCS " WEXO_TAIL " YNSE",
         .helpAnchors = "1=5 2=6 3=7 4-5=8 6=9",
         .editKept = "JJE JNTS",
         .codes = {.saveAsk = 6306001, .pageAsk = 6306001, .deleteAsk = 6306001, .declared = 6306010,
                   .importClosed = 6306010, .noSelection = 6306003, .askOne = 6306004, .askMany = 6306005,
                   .doneOne = 6306006, .deletedSome = 6306008, .deletedMany = 6306007, .exportEmpty = 6306019,
                   .exportTitle = 6306020, .fileMissing = 6306014, .fileType = 6306015, .importErrors = 6306017,
                   .importErrorsTitle = 6306018, .importTitle = 6306013, .importText = 6306016},
         .newRowDeduction = TKindDeduction::NonResident, .taxFromDeclared = true, .xmlElement = "SB_WZSGESYJJSRMXB",
         .xmlLayout = WEXO_XML_HEAD "GJ:country " WEXO_XML_PERIOD "JNGZTS=JNTS:number JJE YNSSDE- SL- SSKCS-"
                      WEXO_XML_TAIL " SJYNSE",
         .build = {"无住所个人数月奖金明细表", "正在保存无住所个人数月奖金数据", 1, 1, false, 72,
                    "jje, 0, 0, 0, 0, 0, 0, 0, 0, 0, ynssde", "ynse, 0"},
         .selfExam = {4, "无住所个人取得数月奖金收入", 6304030, 6304031, 6306017, 6306018, true, false, true, kWZSGRSYJJLayout},
         .columnEdits = "1-6",
         .previewShown = "XM ZZLX ZZHM GJ QSRQ ZZRQ JNTS JJE YNSSDE SL SSKCS YNSE SJYNSE YSBSRE CBYNSE CBBZ",
         .previewHidden = "KJYWRBM GH SDXM FFYF WYSBH rowcount"}},
    {kindTSHYGZXJ, "0106", "TSHYGZXJB", "TRec_TSHYGZXJ", "特殊行业全年工资薪金收入明细表", 11, "YFGZZE", "TSHYGZXJ", "11", "report/rpt_tshyxj.xml", "6308", "03021-02-06-00-00", "ShowIncomeYear", "Tfrm_income_year", "TIncomeYearProcess", false,
        {
            {"TLColumnGH", "工号", "GH", 101, true, true, TColumnEdit::ReadOnly, TColumnFooter::None, 70},
            {"TLColumnXM", "姓名", "XM", 102, true, true, TColumnEdit::ReadOnly, TColumnFooter::Count, 80},
            {"TLColumnZZLX", "证照类型", "ZZLX", 103, true, true, TColumnEdit::IdType, TColumnFooter::None, 90},
            {"TLColumnZZHM", "证照号码", "ZZHM", 104, true, true, TColumnEdit::ReadOnly, TColumnFooter::None, 140},
            {"TLColumnQSRQ", "所得起始日期", "QSRQ", 105, false, true, TColumnEdit::ReadOnly, TColumnFooter::None, 90},
            {"TLColumnZZRQ", "所得终止日期", "ZZRQ", 106, false, true, TColumnEdit::ReadOnly, TColumnFooter::None, 90},
            {"TLColumnNYFGZ", "年应发工资总额", "YFGZZE", -1, true, false, TColumnEdit::Amount, TColumnFooter::Sum, 100},
            {"TLColumnYLBX", "基本养老保险金", "YLBX", 2, true, false, TColumnEdit::Amount, TColumnFooter::Sum, 100},
            {"TLColumnYILBX", "基本医疗保险金", "YLOBX", 3, true, false, TColumnEdit::Amount, TColumnFooter::Sum, 100},
            {"TLColumnSYBX", "失业保险金", "SYBX", 4, true, false, TColumnEdit::Amount, TColumnFooter::Sum, 100},
            {"TLColumnZFGJJ", "住房公积金", "ZFGJJ", 5, true, false, TColumnEdit::Amount, TColumnFooter::Sum, 100},
            {"TLColumnQTMSXE", "其它免税所得", "QTMSSD", 6, true, false, TColumnEdit::Amount, TColumnFooter::Sum, 100},
            {"TLColumnMSXMHJ", "免税项目合计", "MSXMHJ", -7, true, false, TColumnEdit::AmountReadOnly, TColumnFooter::Sum, 100},
            {"TLColumnBZSSE", "不征税所得", "BZSSD", -8, false, false, TColumnEdit::AmountReadOnly, TColumnFooter::Sum, 100},
            {"TLColumnFYKCBZ", "费用扣除标准", "FYKCBZ", 9, true, false, TColumnEdit::Amount, TColumnFooter::Sum, 100},
            {"TLColumnZYJZE", "准予扣除的捐赠额", "ZYKCJZE", 10, true, false, TColumnEdit::Amount, TColumnFooter::Sum, 100},
            {"TLColumnYYNSSDE", "月应纳税所得额", "YYNSSDE", -11, true, false, TColumnEdit::AmountReadOnly, TColumnFooter::Sum, 100},
            {"TLColumnSL", "税率", "SL", -12, true, false, TColumnEdit::RateReadOnly, TColumnFooter::None, 100},
            {"TLColumnSSKCS", "速算扣除数", "SSKCS", -13, true, false, TColumnEdit::AmountReadOnly, TColumnFooter::None, 100},
            {"TLColumnNYNSE", "年应纳税额", "NYNSE", -14, true, false, TColumnEdit::AmountReadOnly, TColumnFooter::Sum, 100},
            {"TLColumnJMSE", "减免税额", "JMSE", -15, true, false, TColumnEdit::Amount, TColumnFooter::Sum, 100},
            {"TLColumnYJSE", "已缴税额", "YJSE", -16, true, false, TColumnEdit::Amount, TColumnFooter::Sum, 100},
            {"TLColumnSJYNSE", "实际应纳税额", "SJYNSE", -17, true, false, TColumnEdit::AmountReadOnly, TColumnFooter::Sum, 100},
            {"TLColumnFlag", "", "QNBZ", -1000, false, false, TColumnEdit::ReadOnly, TColumnFooter::None, 100},
            {"TLColumnYSBSRE", "已申报收入额", "YSBSRE", 18, true, false, TColumnEdit::AmountReadOnly, TColumnFooter::Sum, 100},
            {"TLColumnCBYNSE", "查补已纳税额", "CBYNSE", 19, true, false, TColumnEdit::AmountReadOnly, TColumnFooter::Sum, 100},
        },
        {.importItems = "*ZZLX/3 *ZZHM/4 *YFGZZE/7 YLBX/8 YLOBX/9 SYBX/10 ZFGJJ/11 "
                        "QTMSSD/12=其他免税所得 FYKCBZ/15 ZYKCJZE/16 JMSE/21 YJSE/22",
         .taxpayerLookup = {0, true, 6310032, 6310033, true, false},
         .importWord = "特殊行业工资薪金", .resultWord = "特殊行业工资薪金",
         // The non-taxable income goes with the rest: the kind's import reads it.
         .textLayout = "GH XM ZZLX ZZHM @ QSRQ ZZRQ YFGZZE YLBX YLOBX SYBX ZFGJJ QTMSSD MSXMHJ BZSSD FYKCBZ ZYKCJZE "
                       "YYNSSDE SL SSKCS NYNSE JMSE YJSE " WEXO_TAIL " SJYNSE",
         .helpAnchors = "1=5 2-5=6 6=7 7=8 8=9 9=10 10=11 11=12 12-13=13 14=14 15=15 16=16 17=17",
         .editNames = "YSBSRE=EdtYSBSRE CBYNSE=EdtCBYNSE",
         .editKept = "YFGZZE YLBX YLOBX SYBX ZFGJJ QTMSSD FYKCBZ ZYKCJZE JMSE YJSE",
         .onceDialog = {.alwaysLooksUp = true},
         .codes = {.saveAsk = 6308001, .pageAsk = 6308001, .deleteAsk = 6308001, .declared = 6308011,
                   .importClosed = 6308011, .clearClosed = 6308011, .noSelection = 6308004, .askOne = 6308005,
                   .askMany = 6308006, .doneOne = 6308007, .deletedSome = 6308009, .deletedMany = 6308008,
                   .exportEmpty = 6308021, .exportTitle = 6308022, .fileMissing = 6308016, .fileType = 6308017,
                   .importErrors = 6308019, .importErrorsTitle = 6308020, .importTitle = 6308015,
                   .importText = 6308018, .zeroIncome = 0, .noId = 6308013, .exists = 6308014},
         .payMonthAlone = true,
         .yearKind = true, .listsWholeMonth = true, .exportsStandardDeduction = true,
         .xmlElement = "SB_TSHYQNGZXJSRMXB",
         .xmlLayout = WEXO_XML_HEAD WEXO_XML_PERIOD "NYFGZZE=YFGZZE YLBX YLOBX SYBX ZFGJJ QTMSSD MSXMHJ BZSSD FYKCBZ "
                      "ZYKCJZE YYNSSDE SL SSKCS NYNSE JMSE YJSE" WEXO_XML_TAIL " SJYNSE",
         .build = {"特殊行业薪金明细表", "正在保存特殊行业薪金数据", 1, 1, false, 88,
                    "yfgzze, ylbx, ylobx, sybx, zfgjj, qtmssd, msxmhj, bzssd, fykcbz, zykcjze, yynssde * 12", "nynse, jmse"},
         .selfExam = {5, "特殊行业全年工资薪金收入", 6308016, 6308017, 6308019, 6308020, true, true, false, kTSHYGZXJLayout},
         .columnEdits = "1-17"}},
    {kindNTBC, "0107", "NTBCB", "TRec_NTBC", "内退一次性补偿明细表", 9, "BCE", "NTBC", "9", "report/rpt_ntycxbc.xml", "6309", "03021-02-07-00-00", "ShowIncomeLeave", "Tfrm_income_leave", "TIncomeLeaveProcess", false,
        {
            {"TLColumnGH", "工号", "GH", 101, true, true, TColumnEdit::ReadOnly, TColumnFooter::None, 70},
            {"TLColumnXM", "姓名", "XM", 102, true, true, TColumnEdit::ReadOnly, TColumnFooter::Count, 80},
            {"TLColumnZZLX", "证照类型", "ZZLX", 103, true, true, TColumnEdit::IdType, TColumnFooter::None, 90},
            {"TLColumnZZHM", "证照号码", "ZZHM", 104, true, true, TColumnEdit::ReadOnly, TColumnFooter::None, 140},
            {"TLColumnQSRQ", "所得起始日期", "QSRQ", 105, false, true, TColumnEdit::ReadOnly, TColumnFooter::None, 90},
            {"TLColumnZZRQ", "所得终止日期", "ZZRQ", 106, false, true, TColumnEdit::ReadOnly, TColumnFooter::None, 90},
            {"TLColumnYFGZ", "应发工资", "YFGZ", -1, true, false, TColumnEdit::AmountReadOnly, TColumnFooter::Sum, 100},
            {"TLColumnYLBX", "基本养老保险金", "YLBX", -2, false, false, TColumnEdit::AmountReadOnly, TColumnFooter::Sum, 100},
            {"TLColumnYILBX", "基本医疗保险金", "YLOBX", -3, false, false, TColumnEdit::AmountReadOnly, TColumnFooter::Sum, 100},
            {"TLColumnSYBX", "失业保险金", "SYBX", -4, false, false, TColumnEdit::AmountReadOnly, TColumnFooter::Sum, 100},
            {"TLColumnZFGJJ", "住房公积金", "ZFGJJ", -5, false, false, TColumnEdit::AmountReadOnly, TColumnFooter::Sum, 100},
            {"TLColumnQTMSXE", "其它免税所得", "QTMSSD", -6, false, false, TColumnEdit::AmountReadOnly, TColumnFooter::Sum, 100},
            {"TLColumnMSXMHJ", "免税项目合计", "MSXMHJ", -7, false, false, TColumnEdit::AmountReadOnly, TColumnFooter::Sum, 100},
            {"TLColumnBZSSE", "不征税所得", "BZSSD", -8, false, false, TColumnEdit::AmountReadOnly, TColumnFooter::Sum, 100},
            {"TLColumnFYKCBZ", "费用扣除标准", "FYKCBZ", 9, true, false, TColumnEdit::AmountReadOnly, TColumnFooter::Sum, 100},
            {"TLColumnDYYNSSDE", "当月工薪应纳税所得额", "YYNSSDE", -10, false, false, TColumnEdit::AmountReadOnly, TColumnFooter::Sum, 100},
            {"TLColumnNTBC", "内退一次性补偿收入", "BCE", -11, true, false, TColumnEdit::Amount, TColumnFooter::Sum, 100},
            {"TLColumnFTYFS", "分摊月份数", "FTYFS", -12, true, false, TColumnEdit::Integer, TColumnFooter::None, 100},
            {"TLColumnYJBCE", "月均补偿额", "YJBCE", -13, true, false, TColumnEdit::AmountReadOnly, TColumnFooter::Sum, 100},
            {"TLColumnYNSSDE", "应纳税所得额", "YNSSDE", -14, true, false, TColumnEdit::AmountReadOnly, TColumnFooter::Sum, 100},
            {"TLColumnSL", "税率", "SL", -15, true, false, TColumnEdit::RateReadOnly, TColumnFooter::None, 100},
            {"TLColumnSSKCS", "速算扣除数", "SSKCS", -16, true, false, TColumnEdit::AmountReadOnly, TColumnFooter::None, 100},
            {"TLColumnYNSE", "应纳税额", "YNSE", -17, true, false, TColumnEdit::AmountReadOnly, TColumnFooter::Sum, 100},
            {"TLColumnYJSE", "已缴税额", "YJSE", -18, true, false, TColumnEdit::AmountReadOnly, TColumnFooter::Sum, 100},
            {"TLColumnSJYNSE", "实际应纳税额", "SJYNSE", -19, true, false, TColumnEdit::AmountReadOnly, TColumnFooter::Sum, 100},
            {"TLColumnYSBSRE", "已申报收入额", "YSBSRE", 20, true, false, TColumnEdit::AmountReadOnly, TColumnFooter::Sum, 100},
            {"TLColumnCBYNSE", "查补已纳税额", "CBYNSE", 21, true, false, TColumnEdit::AmountReadOnly, TColumnFooter::Sum, 100},
        },
        {.importItems = "*ZZLX/3 *ZZHM/4 *BCE/17=内退一次性补偿额 *FTYFS/18:float",
         .taxpayerLookup = {1, true, 6309032, 6309033, false, false},
         .importWord = "内退一次性补偿", .resultWord = "内退补偿",
         .textLayout = "GH XM ZZLX ZZHM @ QSRQ ZZRQ YFGZ FYKCBZ BCE FTYFS YJBCE YNSSDE SL SSKCS YNSE YJSE " WEXO_TAIL
                       " SJYNSE",
         .helpAnchors = "1=5 2-5=6 6=7 7=8 8=9 9=10 10=11 11=12 12=13 13=14 14=15 15-16=16 17=17 18=18 19=19",
         .editNames = "BCE=edBCE FTYFS=edFTYFS YSBSRE=edtYSBSRE CBYNSE=EdtCBYNSE",
         .editKept = "BCE FTYFS",
         .editSelfFixed = "FTYFS",
         .onceDialog = {.wageMsg = 6309013, .wageRequired = true, .income = "BCE", .domicile = 1},
         .codes = {.saveAsk = 6309001, .pageAsk = 6309001, .deleteAsk = 6309001, .declared = 6309011,
                   .importClosed = 6309011, .clearClosed = 6309011, .noSelection = 6309004, .askOne = 6309005,
                   .askMany = 6309006, .doneOne = 6309007, .deletedSome = 6309009, .deletedMany = 6309008,
                   .exportEmpty = 6309021, .exportTitle = 6309022, .fileMissing = 6309016, .fileType = 6309017,
                   .importErrors = 6309019, .importErrorsTitle = 6309020, .importTitle = 6309015,
                   .importText = 6309018, .zeroIncome = 6309027, .noId = 6309012, .exists = 6309014},
         .payMonthAlone = true,
         .oneOff = {6309034, "FTYFS", true,
                    "YFGZ YLBX YLOBX SYBX ZFGJJ QTMSSD MSXMHJ BZSSD FYKCBZ YYNSSDE BCE FTYFS YJBCE YNSSDE SL SSKCS YNSE "
                    "YJSE",
                    "YNSE", "YJSE"},
         .newRowDeduction = TKindDeduction::Resident, .xmlElement = "SB_NTYCXBCSRMXB",
         .build = {"内退一次性补偿明细表", "正在保存内退一次性补偿数据", 1, 1, false, 84,
                    "bce, ylbx, ylobx, sybx, zfgjj, qtmssd, msxmhj, bzssd, fykcbz, 0, ynssde", "ynse, 0"},
         .selfExam = {6, "内退一次性补偿收入", 6309016, 6309017, 6309019, 6309020, true, false, true, kNTBCLayout},
         .columnEdits = "1-19",
         .previewShown = "GH XM ZZLX ZZHM QSRQ ZZRQ YFGZ FYKCBZ YYNSSDE BCE FTYFS YJBCE YNSSDE SL SSKCS YNSE YJSE "
                         "SJYNSE YSBSRE CBYNSE CBBZ",
         .previewHidden = "KJYWRBM SDXM FFYF YLBX YLOBX SYBX ZFGJJ QTMSSD MSXMHJ WYSBH",
         .storedAsZero = "YLBX YLOBX SYBX ZFGJJ QTMSSD MSXMHJ BZSSD"}},
    {kindJCHTBC, "0108", "JCHTBCB", "TRec_JCHTBC", "解除合同一次性补偿明细表", 10, "BCE", "JCHTBC", "10", "report/rpt_jchtycxbc.xml", "6310", "03021-02-08-00-00", "ShowIncomeFire", "Tfrm_income_fire", "TIncomeFireProcess", false,
        {
            {"TLColumnGH", "工号", "GH", 101, true, true, TColumnEdit::ReadOnly, TColumnFooter::None, 70},
            {"TLColumnXM", "姓名", "XM", 102, true, true, TColumnEdit::ReadOnly, TColumnFooter::Count, 80},
            {"TLColumnZZLX", "证照类型", "ZZLX", 103, true, true, TColumnEdit::IdType, TColumnFooter::None, 90},
            {"TLColumnZZHM", "证照号码", "ZZHM", 104, true, true, TColumnEdit::ReadOnly, TColumnFooter::None, 140},
            {"TLColumnQSRQ", "所得起始日期", "QSRQ", 105, false, true, TColumnEdit::ReadOnly, TColumnFooter::None, 90},
            {"TLColumnZZRQ", "所得终止日期", "ZZRQ", 106, false, true, TColumnEdit::ReadOnly, TColumnFooter::None, 90},
            {"TLColumnBCSR", "一次性补偿收入额", "BCE", -1, true, false, TColumnEdit::Amount, TColumnFooter::Sum, 100},
            {"TLColumnMZE", "免征额", "MZE", -2, true, false, TColumnEdit::Amount, TColumnFooter::Sum, 100},
            {"TLColumnGZNX", "实际工作年限数", "GZNX", -3, true, false, TColumnEdit::Integer, TColumnFooter::None, 100},
            {"TLColumnYLBX", "基本养老保险金", "YLBX", 4, true, false, TColumnEdit::Amount, TColumnFooter::Sum, 100},
            {"TLColumnYILBX", "基本医疗保险金", "YLOBX", 5, true, false, TColumnEdit::Amount, TColumnFooter::Sum, 100},
            {"TLColumnSYBX", "失业保险金", "SYBX", 6, true, false, TColumnEdit::Amount, TColumnFooter::Sum, 100},
            {"TLColumnZFGJJ", "住房公积金", "ZFGJJ", 7, true, false, TColumnEdit::Amount, TColumnFooter::Sum, 100},
            {"TLColumnQTMSXE", "其它免税所得", "QTMSSD", 8, true, false, TColumnEdit::Amount, TColumnFooter::Sum, 100},
            {"TLColumnMSXMHJ", "免税项目合计", "MSXMHJ", -9, true, false, TColumnEdit::AmountReadOnly, TColumnFooter::Sum, 100},
            {"TLColumnBZSSE", "不征税所得", "BZSSD", -10, false, false, TColumnEdit::AmountReadOnly, TColumnFooter::Sum, 100},
            {"TLColumnFYKCBZ", "费用扣除标准", "FYKCBZ", 11, true, false, TColumnEdit::AmountReadOnly, TColumnFooter::Sum, 100},
            {"TLColumnYNSSDE", "应纳税所得额", "YNSSDE", -12, true, false, TColumnEdit::AmountReadOnly, TColumnFooter::Sum, 100},
            {"TLColumnSL", "税率", "SL", -13, true, false, TColumnEdit::RateReadOnly, TColumnFooter::None, 100},
            {"TLColumnSSKCS", "速算扣除数", "SSKCS", -14, true, false, TColumnEdit::AmountReadOnly, TColumnFooter::None, 100},
            {"TLColumnYNSE", "应纳税额", "YNSE", -15, true, false, TColumnEdit::AmountReadOnly, TColumnFooter::Sum, 100},
            {"TLColumnYSBSRE", "已申报收入额", "YSBSRE", 16, true, false, TColumnEdit::AmountReadOnly, TColumnFooter::Sum, 100},
            {"TLColumnCBYNSE", "查补已纳税额", "CBYNSE", 17, true, false, TColumnEdit::AmountReadOnly, TColumnFooter::Sum, 100},
        },
        {.importItems = "*ZZLX/3 *ZZHM/4 *BCE/7=补偿额 MZE/8 *GZNX/9=实际工作年限 YLBX/10 YLOBX/11 "
                        "SYBX/12 ZFGJJ/13 QTMSSD/14=其他免税所得 FYKCBZ/17",
         .taxpayerLookup = {0, true, 6310032, 6310033, false, false},
         .importWord = "解除合同一次性补偿", .resultWord = "解除合同补偿",
         .textLayout = "GH XM ZZLX ZZHM @ QSRQ ZZRQ BCE MZE GZNX YLBX YLOBX SYBX ZFGJJ QTMSSD MSXMHJ BZSSD FYKCBZ YNSSDE "
                       "SL SSKCS " WEXO_TAIL " YNSE",
         .helpAnchors = "1=5 2=6 3=7 4-7=8 8=9 9=10 10=11 11=12 12=13 13-14=14 15=15",
         .editNames = "BCE=edBCE MZE=edMZE GZNX=edGZNX YLBX=edYLBX YLOBX=edYLOBX SYBX=edSYBX ZFGJJ=edZFGJJ "
                      "QTMSSD=edQTMSSD YSBSRE=edtYSBSRE CBYNSE=EdtCBYNSE",
         .editKept = "BCE MZE GZNX YLBX YLOBX SYBX ZFGJJ QTMSSD BZSSD FYKCBZ",
         .editSelfFixed = "MZE YLBX YLOBX SYBX ZFGJJ QTMSSD FYKCBZ",
         .onceDialog = {.deductionCombo = "lbFYKCBZ", .alwaysLooksUp = true, .savesAsShown = true, .income = "BCE"},
         .codes = {.saveAsk = 6310001, .pageAsk = 6310001, .deleteAsk = 6310001, .declared = 6310011,
                   .importClosed = 6310011, .clearClosed = 6310011, .noSelection = 6310004, .askOne = 6310005,
                   .askMany = 6310006, .doneOne = 6310007, .deletedSome = 6310009, .deletedMany = 6310008,
                   .exportEmpty = 6310020, .exportTitle = 6310021, .fileMissing = 6310015, .fileType = 6310016,
                   .importErrors = 6310018, .importErrorsTitle = 6310019, .importTitle = 6310014,
                   .importText = 6310017, .zeroIncome = 6310027, .noId = 6310012, .exists = 6310013},
         .payMonthAlone = true,
         .oneOff = {6310034, "GZNX", true,
                    "BCE MZE GZNX YLBX YLOBX SYBX ZFGJJ QTMSSD MSXMHJ BZSSD FYKCBZ YNSSDE SL SSKCS YNSE CBBZ", "YNSE", ""},
         .typedDeduction = true, .xmlElement = "SB_JCHTYCXBCSRMXB",
         .build = {"解除劳动合同一次性补偿明细表", "正在保存解除劳动合同一次性补偿数据", 1, 1, false, 86,
                    "bce, ylbx, ylobx, sybx, zfgjj, qtmssd, msxmhj, bzssd, fykcbz, 0, ynssde", "ynse, 0"},
         .selfExam = {8, "解除劳动合同一次性补偿收入", 6310015, 6310016, 6310018, 6310019, true, false, true, kJCHTBCLayout},
         .columnEdits = "1-15",
         .previewShown = "GH XM ZZLX ZZHM QSRQ ZZRQ BCE MZE GZNX YLBX YLOBX SYBX ZFGJJ QTMSSD MSXMHJ FYKCBZ YNSSDE SL "
                         "SSKCS YNSE SJYNSE YSBSRE CBYNSE CBBZ"}},
    {kindGPQQXQ, "0109", "GPQQXQSRMXB", "TRec_GPQQXQ", "股票期权行权收入明细表", 15, "XQSR", "GPQQXQ", "", "report/rpt_gpqqxq.xml", "6313", "03021-02-09-00-00", "ShowIncomeStock", "Tfrm_income_stock", "TIncomeStockProcess", false,
        {
            {"TLColumnGH", "工号", "GH", 101, true, true, TColumnEdit::ReadOnly, TColumnFooter::None, 70},
            {"TLColumnXM", "姓名", "XM", 102, true, true, TColumnEdit::ReadOnly, TColumnFooter::Count, 80},
            {"TLColumnZZLX", "证照类型", "ZZLX", 103, true, true, TColumnEdit::IdType, TColumnFooter::None, 90},
            {"TLColumnZZHM", "证照号码", "ZZHM", 104, true, true, TColumnEdit::ReadOnly, TColumnFooter::None, 140},
            {"TLColumnQSRQ", "所得起始日期", "QSRQ", 105, false, true, TColumnEdit::ReadOnly, TColumnFooter::None, 90},
            {"TLColumnZZRQ", "所得终止日期", "ZZRQ", 106, false, true, TColumnEdit::ReadOnly, TColumnFooter::None, 90},
            {"TLColumnXQSR", "行权收入", "XQSR", 1, true, false, TColumnEdit::Amount, TColumnFooter::Sum, 100},
            {"TLColumnGDYFS", "规定月份数", "GDYFS", 2, true, false, TColumnEdit::ReadOnly, TColumnFooter::None, 100},
            {"TLColumnYNSSDE", "应纳税所得额", "YNSSDE", -3, true, false, TColumnEdit::AmountReadOnly, TColumnFooter::Sum, 100},
            {"TLColumnSL", "税率", "SL", -4, true, false, TColumnEdit::RateReadOnly, TColumnFooter::None, 100},
            {"TLColumnSSKCS", "速算扣除数", "SSKCS", -5, true, false, TColumnEdit::AmountReadOnly, TColumnFooter::None, 100},
            {"TLColumnYNSE", "应纳税额", "YNSE", -6, true, false, TColumnEdit::AmountReadOnly, TColumnFooter::Sum, 100},
            {"TLColumnJMSE", "减免税额", "JMSE", -7, true, false, TColumnEdit::AmountReadOnly, TColumnFooter::Sum, 100},
            {"TLColumnYSBSRE", "已申报收入额", "YSBSRE", 8, true, false, TColumnEdit::AmountReadOnly, TColumnFooter::Sum, 100},
            {"TLColumnCBYNSE", "查补已纳税额", "CBYNSE", 9, true, false, TColumnEdit::AmountReadOnly, TColumnFooter::Sum, 100},
            {"TLColumnLJXQSR", "本年度累计行权收入", "LJXQSR", -10, true, false, TColumnEdit::AmountReadOnly, TColumnFooter::Sum, 100},
            {"TLColumnLJYNSE", "本年度累计已纳税额", "LJYNSE", -11, true, false, TColumnEdit::AmountReadOnly, TColumnFooter::Sum, 100},
        },
        {.importItems = "*ZZLX/2 *ZZHM/3 *XQSR/10 *GDYFS/11",
         .taxpayerLookup = {0, false, 6313017, 6313018, false, false},
         .importWord = "股票期权行权收入", .resultWord = "股票期权行权收入",
         .helpAnchors = "1=5 2=6 3=13 4-5=14 6=15",
         .editNames = "XQSR=edtXQSR JMSE=edJMSE YSBSRE=EdtYSBSRE CBYNSE=edtCBYNSE LJXQSR=edtLJXQSR LJYNSE=edtLJYNSE",
         .editKept = "XQSR GDYFS",
         .onceDialog = {.extraInputs = "LJXQSR LJYNSE JMSE", .selfCheckOnly = "JMSE", .pickedMonths = true, .income = "XQSR", .allTaxpayers = true, .checkOnSave = true},
         .codes = {.saveAsk = 6313001, .pageAsk = 6313001, .deleteAsk = 6313001, .declared = 6313008,
                   .importClosed = 6313008, .clearClosed = 6313008, .noSelection = 6313029, .askOne = 6313030,
                   .askMany = 6313031, .doneOne = 6313032, .deletedSome = 6313034, .deletedMany = 6313033,
                   .exportEmpty = 0, .exportTitle = 0, .fileMissing = 6313010, .fileType = 6313011,
                   .importErrors = 6313009, .importErrorsTitle = 6313013, .importTitle = 6313009,
                   .importText = 6313012, .zeroIncome = 6313005, .noId = 6313006, .exists = 6313007},
         .payMonthAlone = true,
         .oneOff = {6313019, "GDYFS", false, "XQSR GDYFS YNSSDE SL SSKCS YNSE JMSE CBBZ WYSBH GXBZ LJXQSR LJYNSE",
                    "YNSE", "JMSE"},
         .textExport = false, .xmlElement = "SB_GPQQXQSRMXB",
         .build = {"股票期权行权收入明细表", "正在保存股票期权行权收入数据", 1, 1, false, 90,
                    "xqsr, 0, 0, 0, 0, 0, 0, 0, 0, 0, ynssde", "ynse, jmse"},
         .selfExam = {9, "股票期权行权收入", 6313010, 6313011, 6313009, 6313013, true, true, true, kGPQQXQLayout},
         // the computed columns are named as if the prescribed months GDYFS were not among them
         .columnEdits = "1 3=2 4=3 5=4 6=5",
         .previewShown = "GH XM ZZLX ZZHM SDXM QSRQ ZZRQ FFYF XQSR GDYFS YNSSDE SL SSKCS YNSE JMSE YSBSRE CBYNSE "
                         "SJYNSE CBBZ",
         .previewHidden = "KJYWRBM WYSBH GXBZ"}},
    {kindQYNJ, "0110", "QYNJB", "TRec_QYNJ", "企业年金收入明细表", 21, "QYJFE", "QYNJ", "21", "report/rpt_qynj.xml", "6309", "03021-02-10-00-00", "ShowAnnuity", "Tfrm_income_annuity", "TIncomeAnnuityProcess", false,
        {
            {"TLColumnGH", "工号", "GH", 101, true, true, TColumnEdit::ReadOnly, TColumnFooter::None, 70},
            {"TLColumnXM", "姓名", "XM", 102, true, true, TColumnEdit::ReadOnly, TColumnFooter::Count, 80},
            {"TLColumnZZLX", "证照类型", "ZZLX", 103, true, true, TColumnEdit::IdType, TColumnFooter::None, 90},
            {"TLColumnZZHM", "证照号码", "ZZHM", 104, true, true, TColumnEdit::ReadOnly, TColumnFooter::None, 140},
            {"TLColumnQSRQ", "所得起始日期", "QSRQ", 105, false, true, TColumnEdit::ReadOnly, TColumnFooter::None, 90},
            {"TLColumnZZRQ", "所得终止日期", "ZZRQ", 106, false, true, TColumnEdit::ReadOnly, TColumnFooter::None, 90},
            {"TLColumnYFGZ", "应发工资", "YFGZ", -10, true, false, TColumnEdit::AmountReadOnly, TColumnFooter::Sum, 100},
            {"TLColumnQYJFE", "企业缴费额", "QYJFE", -1, true, false, TColumnEdit::Amount, TColumnFooter::Sum, 100},
            {"TLColumnFYKCBZ", "费用扣除标准", "FYKCBZ", -11, true, false, TColumnEdit::AmountReadOnly, TColumnFooter::None, 100},
            {"TLColumnYNSSDE", "应纳税所得额", "YNSSDE", -2, true, false, TColumnEdit::AmountReadOnly, TColumnFooter::Sum, 100},
            {"TLColumnSL", "税率", "SL", -3, true, false, TColumnEdit::RateReadOnly, TColumnFooter::None, 100},
            {"TLColumnSSKCS", "速算扣除数", "SSKCS", -4, true, false, TColumnEdit::AmountReadOnly, TColumnFooter::None, 100},
            {"TLColumnYNSE", "应纳税额", "YNSE", -5, true, false, TColumnEdit::AmountReadOnly, TColumnFooter::Sum, 100},
            {"TLColumnJMSE", "减免税额", "JMSE", -6, true, false, TColumnEdit::Amount, TColumnFooter::Sum, 100},
            {"TLColumnSJYNSE", "实际应纳税额", "SJYNSE", -7, true, false, TColumnEdit::AmountReadOnly, TColumnFooter::Sum, 100},
            {"TLColumnYSBSRE", "已申报收入额", "YSBSRE", 8, true, false, TColumnEdit::AmountReadOnly, TColumnFooter::Sum, 100},
            {"TLColumnCBYNSE", "查补已纳税额", "CBYNSE", 9, true, false, TColumnEdit::AmountReadOnly, TColumnFooter::Sum, 100},
        },
        {.importItems = "*ZZLX/2 *ZZHM/3 *QYJFE/10 *JMSE/11 *QSRQ/6 *ZZRQ/7",
         .taxpayerLookup = {0, true, 6313017, 6313018, false, false},
         .importWord = "企业年金收入", .resultWord = "企业年金收入",
         .textLayout = "GH XM ZZLX ZZHM @ QSRQ ZZRQ YFGZ QYJFE FYKCBZ YNSSDE SL SSKCS YNSE JMSE SJYNSE YSBSRE CBYNSE",
         .textTrailingTab = true,
         .helpAnchors = "1=5 2-5=6 6=7 7=8 8=9 9=10 10=11 11=12 12=13 13=14 14=15 15-16=16 17=17 18=18 19=19",
         .editNames = "QYJFE=edQyjfe JMSE=edtJmse YSBSRE=edtYSBSRE CBYNSE=EdtCBYNSE",
         .editKept = "QYJFE JMSE",
         .onceDialog = {.pickedRate = true, .selfCheckNeedsDeclared = true, .wageMsg = 6305012, .income = "QYJFE", .zeroText = "项目[企业缴费额]不能为0，不能保存！"},
         .codes = {.saveAsk = 6309001, .pageAsk = 6309001, .deleteAsk = 6309001, .declared = 6309011,
                   .importClosed = 6309011, .clearClosed = 6309011, .noSelection = 0, .askOne = 0, .askMany = 0,
                   .doneOne = 0, .deletedSome = 6309009, .deletedMany = 6309008, .exportEmpty = 6309021,
                   .exportTitle = 0, .fileMissing = 6309016, .fileType = 6309017, .importErrors = 0,
                   .importErrorsTitle = 6309020, .importTitle = 0, .importText = 6309018, .zeroIncome = 0,
                   .noId = 6309012, .exists = 0},
         .payMonthAlone = true,
         .oneOff = {6313019, "", false, "YFGZ FYKCBZ QYJFE YNSSDE SL SSKCS YNSE JMSE CBBZ WYSBH GXBZ", "YNSE", "JMSE"},
         .listsWholeMonth = true,
         .declaredByPeriod = true,
         .build = {"企业年金收入明细表", "正在保存企业年金收入数据", 1, 1, false, 93,
                    "qyjfe, 0, 0, 0, 0, 0, 0, 0, fykcbz, 0, ynssde", "ynse, jmse"},
         .selfExam = {10, "企业年金（企业缴纳部分）", 6313010, 6313011, 6313009, 6313013, true, true, false, kQYNJLayout, "企业年金收入"},
         .columnEdits = "1 6", .checkItems = "2=JMSE",
         .previewShown = "GH XM ZZLX ZZHM SDXM QSRQ ZZRQ FFYF YFGZ QYJFE FYKCBZ YNSSDE SL SSKCS YNSE JMSE YSBSRE "
                         "CBYNSE SJYNSE CBBZ",
         .previewHidden = "KJYWRBM WYSBH GXBZ"}},
    {kindTQTX, "0111", "TQTXBTB", "TRec_TQTX", "提前退休一次性补贴收入明细表", 23, "YCXBTSRE", "TQTXYCXBT", "10", "report/rpt_tqtx.xml", "6309", "03021-02-11-00-00", "ShowIncomeEarlyRetirement", "Tfrm_income_earlyretire", "TIncomeEarlyRetireProcess", false,
        {
            {"TLColumnGH", "工号", "GH", 101, true, true, TColumnEdit::ReadOnly, TColumnFooter::None, 70},
            {"TLColumnXM", "姓名", "XM", 102, true, true, TColumnEdit::ReadOnly, TColumnFooter::Count, 80},
            {"TLColumnZZLX", "证照类型", "ZZLX", 103, true, true, TColumnEdit::IdType, TColumnFooter::None, 90},
            {"TLColumnZZHM", "证照号码", "ZZHM", 104, true, true, TColumnEdit::ReadOnly, TColumnFooter::None, 140},
            {"TLColumnQSRQ", "所得起始日期", "QSRQ", 105, false, true, TColumnEdit::ReadOnly, TColumnFooter::None, 90},
            {"TLColumnZZRQ", "所得终止日期", "ZZRQ", 106, false, true, TColumnEdit::ReadOnly, TColumnFooter::None, 90},
            {"TLColumnYCXBTSR", "一次性补贴收入", "YCXBTSRE", -11, true, false, TColumnEdit::Amount, TColumnFooter::Sum, 100},
            {"TLColumnFTYFS", "分摊月份数", "FTYFS", -12, true, false, TColumnEdit::Integer, TColumnFooter::Sum, 100},
            {"TLColumnFYKCBZ", "费用扣除标准", "FYKCBZ", 9, true, false, TColumnEdit::AmountReadOnly, TColumnFooter::None, 100},
            {"TLColumnYJBTE", "月均补贴额", "YJBTE", -13, true, false, TColumnEdit::AmountReadOnly, TColumnFooter::Sum, 100},
            {"TLColumnYJYNSSDE", "月均应纳税所得额", "YJYNSSDE", -14, true, false, TColumnEdit::AmountReadOnly, TColumnFooter::Sum, 100},
            {"TLColumnSL", "税率", "SL", -15, true, false, TColumnEdit::RateReadOnly, TColumnFooter::None, 100},
            {"TLColumnSSKCS", "速算扣除数", "SSKCS", -16, true, false, TColumnEdit::AmountReadOnly, TColumnFooter::None, 100},
            {"TLColumnYNSE", "应纳税额", "YNSE", -17, true, false, TColumnEdit::AmountReadOnly, TColumnFooter::Sum, 100},
            {"TLColumnSJYNSE", "实际应纳税额", "SJYNSE", -19, true, false, TColumnEdit::AmountReadOnly, TColumnFooter::Sum, 100},
            {"TLColumnYSBSRE", "已申报收入额", "YSBSRE", 20, true, false, TColumnEdit::AmountReadOnly, TColumnFooter::Sum, 100},
            {"TLColumnCBYNSE", "查补已纳税额", "CBYNSE", 21, true, false, TColumnEdit::AmountReadOnly, TColumnFooter::Sum, 100},
        },
        {.importItems = "*ZZLX/3 *ZZHM/4 *YCXBTSRE/7=一次性补贴额 *FTYFS/8:float",
         .taxpayerLookup = {1, true, 6309032, 6309033, false, false},
         .importWord = "提前退休一次性补贴", .resultWord = "提前退休补贴",
         .textLayout = "GH XM ZZLX ZZHM @ QSRQ ZZRQ YCXBTSRE FTYFS FYKCBZ YJBTE YJYNSSDE SL SSKCS YNSE " WEXO_TAIL
                       " SJYNSE",
         .helpAnchors = "1=5 2-5=6 6=7 7=8 8=9 9=10 10=11 11=12 12=13 13=14 14=15 15-16=16 17=17 18=18 19=19",
         .editNames = "YCXBTSRE=edtBTE FTYFS=edFTYFS YSBSRE=edtYSBSRE CBYNSE=EdtCBYNSE",
         .editKept = "YCXBTSRE FTYFS FYKCBZ",
         .editSelfFixed = "FTYFS FYKCBZ",
         .onceDialog = {.deductionCombo = "cbxFYKCBZ", .income = "YCXBTSRE", .domicile = 1},
         .codes = {.saveAsk = 6309001, .pageAsk = 6309001, .deleteAsk = 6309001, .declared = 6309011,
                   .importClosed = 6309011, .clearClosed = 6309011, .noSelection = 6317001, .askOne = 6317002,
                   .askMany = 6317003, .doneOne = 6317004, .deletedSome = 6309009, .deletedMany = 6309008,
                   .exportEmpty = 6309021, .exportTitle = 6317009, .fileMissing = 6309016, .fileType = 6309017,
                   .importErrors = 6317008, .importErrorsTitle = 6309020, .importTitle = 6317007,
                   .importText = 6309018, .zeroIncome = 6317010, .noId = 6309012, .exists = 6317006},
         .payMonthAlone = true,
         .oneOff = {6309034, "FTYFS", true, "FYKCBZ YCXBTSRE FTYFS YJBTE YJYNSSDE SL SSKCS YNSE", "YNSE", ""},
         .newRowDeduction = TKindDeduction::Resident, .typedDeduction = true, .xmlElement = "SB_TQTXYCXBTSRMXB",
         .build = {"提前退休一次性补贴明细表", "正在保存提前退休一次性补贴数据", 1, 1, false, 85,
                    "YCXBTSRE, 0, 0, 0, 0, 0, 0, 0, fykcbz, 0, YCXBTSRE", "ynse, 0"},
         .selfExam = {7, "提前退休一次性补贴收入", 6313010, 6313011, 6313009, 6313013, true, true, false, kTQTXLayout, "提前退休一次性补贴收入明细表", "ycxbtsr"},
         .columnEdits = "11 12",
         .previewShown = "GH XM ZZLX ZZHM QSRQ ZZRQ YCXBTSRE FTYFS YJBTE FYKCBZ YJYNSSDE SL SSKCS YNSE SJYNSE YSBSRE "
                         "CBYNSE CBBZ"}},
    };
    return k;
}
#undef WEXO_TAIL
#undef WEXO_XML_HEAD
#undef WEXO_XML_PERIOD
#undef WEXO_XML_TAIL

}  // namespace

namespace {

// A column that a test adds to a kind, together with the places it should reach besides the grid:
// the month copy lists, the import template (an entry in the notation of RawKind, empty for none)
// and the wage deductions.
struct TestKindColumn {
    int kindNo;
    TKindColumn column;
    bool monthCopy;
    QString importItem;
    bool wageDeduction;
};
// Held inside a function so that the list exists whenever it is first asked for, even during
// static initialisation in another source. Entries keep the order in which they were added, and so
// do the columns in the grid.
QList<TestKindColumn>& testKindColumns()
{
    static QList<TestKindColumn> t;
    return t;
}
// Turns true at the end of the one build of the kinds. From then on a test column could no longer
// get into the descriptions, so AddKindColumnForTest refuses it.
bool kindsBuilt = false;

// The edit numbers of a kind's grid columns from its entry's column edits (see RawKind).
void setColumnEdits(QList<TKindColumn>& columns, const char* edits)
{
    // Each part is a tag, a range or a renumbering. "1-17" gives every column whose absolute tag
    // lies in the range that tag as its edit number. "3=2" gives the column with tag 3 or -3 the
    // number 2: for kindGPQQXQ, YNSSDE (-3) becomes 2, SL 3, SSKCS 4 and YNSE 5, while GDYFS,
    // whose tag is 2, is in no part and gets no number here.
    for (const QString& e : QString::fromLatin1(edits).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString tags = e.section(QLatin1Char('='), 0, 0);
        const int from = tags.section(QLatin1Char('-'), 0, 0).toInt();
        // The minus sign separates the ends of a range, so a negative tag cannot be written; that
        // is why columns are compared by absolute value. A single tag is a range of one.
        const int to = tags.contains(QLatin1Char('-')) ? tags.section(QLatin1Char('-'), 1).toInt() : from;
        for (TKindColumn& c : columns) {
            const int tag = qAbs(c.tag);
            // Columns outside the parts are left alone. With "30-38" the foreign wage's YSBSRE and
            // CBYNSE, 39 and 40, stay without a number, as do its identity columns from 101. Tags
            // in the range that no column has do no harm.
            if (tag >= from && tag <= to)
                c.editNo = e.contains(QLatin1Char('=')) ? e.section(QLatin1Char('='), 1).toInt() : tag;
        }
    }
}

// The row check's items of a kind: its grid columns by |tag|, then its entry's own items, each of
// which replaces the grid's item of its number and any other item of its column.
QMap<int, QString> checkItems(const QList<TKindColumn>& columns, const char* items)
{
    // The grid comes first and the entry's own items second, since the second step is meant to
    // override the first. Tags of 100 and more are the identity and period columns, which have no
    // check number.
    QMap<int, QString> m;
    for (const TKindColumn& c : columns)
        if (c.tag != 0 && qAbs(c.tag) < 100) m.insert(qAbs(c.tag), c.field);
    // For kindQYNJ the grid gives 2 to YNSSDE and 6 to JMSE. The entry "2=JMSE" takes JMSE away
    // from 6 and then puts it at 2 in place of YNSSDE, so afterwards 6 has no item and YNSSDE is
    // not checked. For the foreign wage the entries fill the gaps instead: the grid has 1, 2, 20
    // and 30 to 40, the entries bring 3 to 19 and 21 to 29.
    for (const QString& e : QString::fromLatin1(items).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString field = e.section(QLatin1Char('='), 1);
        // Has to run before the insert; the other way round it would delete the item just added.
        // It keeps a column from being found under two numbers.
        m.removeIf([&](const auto& it) { return it.value() == field; });
        m.insert(e.section(QLatin1Char('='), 0, 0).toInt(), field);
    }
    return m;
}

// One entry of a kind's import list (see RawKind) as its template's item.
TKindImportItem importItem(const TIncomeKindDesc& kind, const QString& entry)
{
    // Takes the entry apart from its ends inwards. "JNTS/8:int=境内工作天数" first loses its caption,
    // then its type "int", and what is left gives the column JNTS and the field number 8.
    // "*YFGZ/7" has neither: it is marked as required, its caption comes from the grid and its
    // type from the table's column.
    TKindImportItem item;
    QString e = entry;
    const bool required = e.startsWith(QLatin1Char('*'));
    if (required) e.remove(0, 1);
    QString caption;
    // The caption is cut off before the type is looked for, so a colon inside a caption is not
    // taken for the start of a type.
    if (const qsizetype eq = e.indexOf(QLatin1Char('=')); eq >= 0) {
        caption = e.mid(eq + 1);
        e.truncate(eq);
    }
    if (const qsizetype colon = e.indexOf(QLatin1Char(':')); colon >= 0) {
        item.type = e.mid(colon + 1);
        e.truncate(colon);
    }
    // Every entry must have a slash; the number after it is the field number in the import, not
    // the grid tag.
    const qsizetype slash = e.indexOf(QLatin1Char('/'));
    item.column = e.left(slash);
    item.fieldNo = e.mid(slash + 1).toInt();
    // Falls back on the grid, so an entry needs a caption of its own when its column is not in the
    // grid, like the foreign wage's JNTS and RMB1, or has an empty caption there, like ZZLX of
    // kindWZSGRSYJJ. The kind's columns must already be filled in when this runs.
    if (caption.isEmpty())
        for (const TKindColumn& c : kind.columns)
            if (c.field == item.column) caption = c.caption;
    item.caption = required ? QLatin1Char('*') + caption : caption;
    // A type written in the entry wins over the column's. FTYFS is a whole number in the table,
    // yet "*FTYFS/18:float" makes the item a float; JNTS goes the other way with ":int". Without
    // one the type follows the catalogue, and a column or table unknown there ends up as "string".
    if (item.type.isEmpty()) {
        FieldType t = FieldType::Text;
        // These two hold numbers in the table but names in the import. With the column's type they
        // would be "int", and a name would not fit the item.
        if (item.column != QLatin1String("ZZLX") && item.column != QLatin1String("SYGS"))
            if (const QList<TCatalogColumn>* defs = CatalogColumnDefs(kind.table))
                for (const TCatalogColumn& c : *defs)
                    if (c.name == item.column) t = c.type;
        switch (t) {
        case FieldType::Text: item.type = QStringLiteral("string"); break;
        case FieldType::Int: item.type = QStringLiteral("int"); break;
        case FieldType::Float: item.type = QStringLiteral("float"); break;
        case FieldType::Date: item.type = QStringLiteral("date"); break;
        }
    }
    return item;
}

// The wage kinds' wageDeductions: the regular wage's items (with those added for tests), each with
// the column of the kind's row that gives it.
void wageDeductions(QList<TIncomeKindDesc>& kinds)
{
    // An entry is "ITEM" or "ITEM=COLUMN". Only the two wage kinds have any, so for the others the
    // list is empty.
    auto entries = [](const RawKind& r) {
        return QString::fromLatin1(r.traits.wageDeductions).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    };
    // The regular wage's entry sets which items there are and in what order; the items that tests
    // add go to the end. Every kind with deductions gets this same list.
    QStringList items;
    for (const RawKind& r : rawKinds())
        if (r.kindNo == kindZCGZXJ) items = entries(r);
    for (const TestKindColumn& c : testKindColumns())
        if (c.wageDeduction) items << c.column.field;
    for (TIncomeKindDesc& d : kinds) {
        // Section 0 is the item and section -1 the last part, so an entry without "=" maps to
        // itself: "FYKCBZ" gives FYKCBZ, while "QTMSSD=MSXMHJ" takes the item QTMSSD from the
        // column MSXMHJ.
        QHash<QString, QString> given;   // item -> the kind's column
        for (const RawKind& r : rawKinds())
            if (r.kindNo == d.kindNo)
                for (const QString& e : entries(r))
                    given.insert(e.section(QLatin1Char('='), 0, 0), e.section(QLatin1Char('='), -1));
        if (given.isEmpty()) continue;
        // The regular wage's own row has every item under its own name. This brings in the ones
        // added for tests, which are not in its entry; for the rest it repeats what is already
        // there.
        if (d.kindNo == kindZCGZXJ)
            for (const QString& item : items) given.insert(item, item);
        // An item the kind does not give is kept, with an empty column, so that all lists have the
        // same length and order. For the foreign wage that makes YLBX, YLOBX, SYBX and ZFGJJ
        // empty, QTMSSD and MSXMHJ both MSXMHJ, BZSSD empty and FYKCBZ itself.
        for (const QString& item : items) d.wageDeductions << TWageDeduction{item, given.value(item)};
    }
}

}  // namespace

// Registers an extra column for a kind and for its detail table, to be merged when the kinds are
// built. It has to come before the first call of IncomeKinds(), which includes every look-up by
// number, item, table or title. False means that the column was not taken: too late, a wage
// deduction for a kind other than the regular wage, a kind without an entry, or a refusal by the
// detail table.
bool AddKindColumnForTest(int kindNo, const TKindColumn& column, bool monthCopy, const QString& importItem,
                          bool wageDeduction)
{
    // Wage deductions are defined by the regular wage alone, the other wage kind only says which
    // of them it gives, so the flag makes sense for that one kind.
    if (kindsBuilt || (wageDeduction && kindNo != kindZCGZXJ)) return false;
    const auto& raw = rawKinds();
    const auto it = std::find_if(raw.begin(), raw.end(), [&](const RawKind& r) { return r.kindNo == kindNo; });
    // The detail table is asked last, after the other conditions hold, so a call refused for one
    // of those has not changed the table. Only when the table accepts the column is it remembered
    // for the kind.
    if (it == raw.end() || !AddDetailColumnForTest(QString::fromLatin1(it->table), column.field)) return false;
    testKindColumns().append({kindNo, column, monthCopy, importItem, wageDeduction});
    return true;
}

// Unpacks rawKinds() on the first call and returns the same list ever after, so pointers to its
// elements stay valid. Nothing called from the builder may come back to IncomeKinds() or to a
// look-up by kind, because entering the initialisation of a static again is undefined; importItem
// therefore gets the unfinished kind as an argument. Within a kind the order matters: columns and
// table first, then the lists derived from them.
const QList<TIncomeKindDesc>& IncomeKinds()
{
    static const QList<TIncomeKindDesc> kinds = [] {
        QList<TIncomeKindDesc> list;
        for (const RawKind& r : rawKinds()) {
            TIncomeKindDesc d;
            d.kindNo = r.kindNo;
            d.itemCode = QString::fromLatin1(r.itemCode);
            d.table = QString::fromLatin1(r.table);
            d.recordName = QString::fromLatin1(r.recordName);
            // Texts that can contain Chinese are read with fromUtf8, codes and column names with
            // fromLatin1. Putting a Chinese text into a member of the second sort would garble it,
            // so its conversion has to change as well.
            d.title = QString::fromUtf8(r.title);
            d.category = r.category;
            d.incomeColumn = QString::fromLatin1(r.incomeColumn);
            d.ruleKey = QString::fromLatin1(r.ruleKey);
            d.headerKind = QString::fromLatin1(r.headerKind);
            d.report = QString::fromLatin1(r.report);
            d.helpPage = QString::fromLatin1(r.helpPage);
            d.funcCode = QString::fromLatin1(r.funcCode);
            d.showEntry = QString::fromLatin1(r.showEntry);
            d.pageClass = QString::fromLatin1(r.pageClass);
            d.processClass = QString::fromLatin1(r.processClass);
            d.importPrompt = r.importPrompt;
            for (const RawColumn& c : r.columns)
                d.columns.append(TKindColumn{QString::fromLatin1(c.objectName), QString::fromUtf8(c.caption),
                                             QString::fromLatin1(c.field), c.tag, c.visible, c.fixedBand, c.edit,
                                             c.footer, c.width});
            const RawKind::Traits& t = r.traits;
            // Done before the test columns are appended, so those keep the edit number they were
            // registered with, whatever the entry's ranges say.
            setColumnEdits(d.columns, t.columnEdits);
            d.taxpayerLookup = t.taxpayerLookup;
            d.rowExists = t.rowExists;
            d.importWord = QString::fromUtf8(t.importWord);
            d.resultWord = QString::fromUtf8(t.resultWord);
            d.textLayout = QString::fromUtf8(t.textLayout);
            d.textTrailingTab = t.textTrailingTab;
            d.helpAnchors = QString::fromLatin1(t.helpAnchors);
            d.editFields = {QString::fromLatin1(t.editNames), QString::fromLatin1(t.editKept),
                            QString::fromLatin1(t.editSelfFixed)};
            d.onceDialog = t.onceDialog;
            d.codes = t.codes;
            d.payMonthAlone = t.payMonthAlone;
            d.oneOff = t.oneOff;
            d.yearKind = t.yearKind;
            d.pagedList = t.pagedList;
            d.listsWholeMonth = t.listsWholeMonth;
            d.declaredByPeriod = t.declaredByPeriod;
            d.newRowDeduction = t.newRowDeduction;
            d.taxFromDeclared = t.taxFromDeclared;
            d.columnEditAsksMonth = t.columnEditAsksMonth;
            d.typedDeduction = t.typedDeduction;
            d.rowsOnPage = t.rowsOnPage;
            d.importLineMsg = t.importLineMsg;
            d.importPayMonthPeriod = t.importPayMonthPeriod;
            d.updateKeepsNumber = t.updateKeepsNumber;
            d.exportsStandardDeduction = t.exportsStandardDeduction;
            d.textExport = t.textExport;
            d.xmlElement = QString::fromLatin1(t.xmlElement);
            d.xmlLayout = QString::fromLatin1(t.xmlLayout);
            d.monthExportLayout = QString::fromUtf8(t.monthExportLayout);
            d.monthCopy = QString::fromLatin1(t.monthCopy).split(QLatin1Char(' '), Qt::SkipEmptyParts);
            d.monthCopyAsComputed =
                QString::fromLatin1(t.monthCopyAsComputed).split(QLatin1Char(' '), Qt::SkipEmptyParts);
            // Filled by position, in the order of the members. The last text is the same for all
            // kinds and so has no place in the entries.
            d.build = {QString::fromUtf8(t.build.caption), QString::fromUtf8(t.build.progress), t.build.deleteStep,
                       t.build.copyWeight, t.build.blocks, t.build.positionAfter,
                       QString::fromLatin1(t.build.income), QString::fromLatin1(t.build.tax),
                       QStringLiteral("0, ''")};
            d.selfExam = t.selfExam;
            // Test columns join here, after the entry's own and before the import items, check
            // items and preview are derived, so that they reach those in the same way as ordinary
            // columns. One marked for the month copy goes into both lists, whichever way the rows
            // are copied.
            for (const TestKindColumn& c : testKindColumns()) {
                if (c.kindNo != d.kindNo) continue;
                d.columns << c.column;
                if (c.monthCopy) {
                    d.monthCopy << c.column.field;
                    d.monthCopyAsComputed << c.column.field;
                }
            }
            // The entry's items come first and those of tests after them, which fixes the order of
            // the template.
            QStringList imported = QString::fromUtf8(t.importItems).split(QLatin1Char(' '), Qt::SkipEmptyParts);
            for (const TestKindColumn& c : testKindColumns())
                if (c.kindNo == d.kindNo && !c.importItem.isEmpty()) imported << c.importItem;
            // Needs d.table for the types and d.columns for the captions, test columns included.
            for (const QString& entry : imported) d.importItems << importItem(d, entry);
            // A test column with an absolute tag from 1 to 99 becomes a check item too, and would
            // take the place of a grid column with the same number.
            d.checkItems = checkItems(d.columns, t.checkItems);
            d.previewShown = QString::fromLatin1(t.previewShown).split(QLatin1Char(' '), Qt::SkipEmptyParts);
            // Applies to kinds without a list of their own: the regular wage, the yearly bonus and
            // the special-trade year kind. Hidden columns are left out, such as BZSSD of the
            // regular wage with tag -8, but the hidden period columns come in through their tags
            // above 100. CBBZ is added at the end because no grid has it.
            if (d.previewShown.isEmpty()) {
                for (const TKindColumn& c : d.columns)
                    if (c.visible || c.tag > 100) d.previewShown << c.field;
                d.previewShown << QStringLiteral("CBBZ");
            }
            d.previewHidden = QString::fromLatin1(t.previewHidden).split(QLatin1Char(' '), Qt::SkipEmptyParts);
            d.storedAsZero = QString::fromLatin1(t.storedAsZero).split(QLatin1Char(' '), Qt::SkipEmptyParts);
            list.append(d);
        }
        // Works over the finished list, since the items of one kind, the regular wage, shape the
        // lists of the others.
        wageDeductions(list);
        // Set only here, after the last reading of the test columns.
        kindsBuilt = true;
        return list;
    }();
    return kinds;
}

// The field that a whole-column edit changes, by its edit number; empty when the kind or the
// number is unknown. Back pay is answered from the list here, counted from 1: 1 is YFGZ, 10 BFE
// and 19 SJYNSE, and 20 gives an empty name. For other kinds the number is the one setColumnEdits
// assigned, which can differ from the grid tag.
QString ColumnEditField(int kindNo, int column)
{
    // Back pay: its columns by their number, from 1.
    static const QStringList backPay = QStringLiteral("YFGZ YLBX YLOBX SYBX ZFGJJ QTMSSD MSXMHJ BZSSD FYKCBZ BFE GZHJ "
                                                      "ZYKCJZE YNSSDE SL SSKCS YNSE JMSE YJSE SJYNSE")
                                           .split(QLatin1Char(' '));
    // The entries assign numbers from 1 up, so 0 and below can only mean a column that is not
    // edited and must not match one.
    if (column <= 0) return {};
    if (kindNo == kindBFGZ) return backPay.value(column - 1);
    // For kindGPQQXQ the number 2 finds YNSSDE, although the grid column with tag 2 is GDYFS; for
    // kindTQTX only 11 and 12 find anything, YCXBTSRE and FTYFS.
    if (const TIncomeKindDesc* k = IncomeKindByNo(kindNo))
        for (const TKindColumn& c : k->columns)
            if (c.editNo == column) return c.field;
    return {};
}

// The column behind a number of the row check, which is a different numbering from that of the
// edits: for kindQYNJ check item 2 is JMSE, while edit number 2 does not exist. A number without
// an item gives an empty name, and so does a kind without an entry, such as back pay.
QString CheckItemField(int kindNo, int item)
{
    const TIncomeKindDesc* k = IncomeKindByNo(kindNo);
    return k ? k->checkItems.value(item) : QString();
}

// Null for a kind that has no entry, kindBFGZ among them, so callers have to test the result. The
// pointer leads into the list that IncomeKinds() keeps and must not be deleted.
const TIncomeKindDesc* IncomeKindByNo(int kindNo)
{
    for (const auto& k : IncomeKinds())
        if (k.kindNo == kindNo) return &k;
    return nullptr;
}

// Compares the code exactly as text, leading zero included: "0101" is found, "101" is not, and
// "0105" belongs to no entry.
const TIncomeKindDesc* IncomeKindByItem(const QString& itemCode)
{
    for (const auto& k : IncomeKinds())
        if (k.itemCode == itemCode) return &k;
    return nullptr;
}

// Ignores case, so "qynjb" finds kindQYNJ, but does not trim: unlike CatalogColumnDefs, a name
// with a blank at either end finds nothing.
const TIncomeKindDesc* IncomeKindByTable(const QString& table)
{
    for (const auto& k : IncomeKinds())
        if (k.table.compare(table, Qt::CaseInsensitive) == 0) return &k;
    return nullptr;
}

// The whole title must match, character for character. Changing a title in an entry therefore also
// changes what this look-up accepts.
const TIncomeKindDesc* IncomeKindByTitle(const QString& title)
{
    for (const auto& k : IncomeKinds())
        if (k.title == title) return &k;
    return nullptr;
}
