/*
 * Turns the cells of an imported text or Excel table into typed fields of a row, following a rule
 * that maps columns to template items. A static table of templates is decoded once into an index
 * by name and caption, which the item lookups go through. A rule is loaded or set first;
 * ImportCell then takes the column's plan, parses and checks the text, converts names to codes and
 * hands the value to the target. The split mapping and the column plans are caches kept in the
 * object, made again when the Mapping text changes.
 */
#include "ImportRules.h"

#include "IncomeHelpers.h"
#include "ColumnCatalog.h"
#include "CodeLookup.h"
#include "Palvere.h"
#include "c_consterror.h"
#include "f_Encoding.h"
#include "f_MathUtils.h"
#include "f_SysUnit.h"

#include <QHash>
#include <charconv>
#include <cmath>
#include <exception>

namespace {

// One template as written in the table below. An item's fieldNo is the number handed to the import
// target, not its position in the list: numbers may start above 1 and leave gaps, as 3, 4, 7 in
// BFGZXJ. Where column is empty, the field number is what tells the items apart for the target.
struct TemplateDef {
    const char* name;
    const char* title;
    struct Item {
        const char* caption;
        const char* type;
        int fieldNo;
        const char* column;
    };
    std::vector<Item> items;
    bool kind = false;   // a wage-type kind's template: its items are the kind's (TIncomeKindDesc::importItems)
};

// Templates() lists the names in this order and GetTemplateByTitle takes the first match. Entries
// marked true carry no items here; templateIndex() fills them in. Titles and captions are decoded
// as UTF-8, so the literals must be compiled as UTF-8, while names, types and columns are read as
// Latin-1 and must stay ASCII.
const std::vector<TemplateDef>& templates()
{
    static const std::vector<TemplateDef> t{
    {"ZCGZXJ", "正常工资薪金收入明细表", {}, true},
    {"WJRYXJ", "外籍人员正常工资薪金收入明细表", {}, true},
    {"QNYCXJJ", "全年一次性奖金收入明细表", {}, true},
    {"WZSGRSYJJ", "无住所个人取得数月奖金收入明细表", {}, true},
    {"BFGZXJ", "补发工资薪金明细表", {
        {"*证照类型", "string", 3, "ZZLX"},
        {"*证照号码", "string", 4, "ZZHM"},
        {"应发工资", "float", 7, "YFGZ"},
        {"基本养老保险金", "float", 8, "YLBX"},
        {"基本医疗保险金", "float", 9, "YLOBX"},
        {"失业保险金", "float", 10, "SYBX"},
        {"住房公积金", "float", 11, "ZFGJJ"},
        {"其他免税所得", "float", 12, "QTMSSD"},
        {"费用扣除标准", "float", 15, "FYKCBZ"},
        {"*所属月份的补发额", "float", 16, "BFE"},
        {"准予扣除的捐赠额", "float", 18, "ZYKCJZE"},
        {"减免税额", "float", 23, "JMSE"},
    }},
    {"TSHYGZXJ", "特殊行业全年工资薪金收入明细表", {}, true},
    {"NTBC", "内退一次性补偿明细表", {}, true},
    {"JCHTBC", "解除合同一次性补偿明细表", {}, true},
    {"GPQQXQ", "股票期权行权收入明细表", {}, true},
    {"FGZXJ", "非工资薪金所得收入明细表", {
        {"*证照类型", "string", 2, ""},
        {"*证照号码", "string", 3, ""},
        {"*所得项目", "string", 5, ""},
        {"*所得起始日期", "date", 6, ""},
        {"*所得终止日期", "date", 7, ""},
        {"*收入额", "float", 8, ""},
        {"允许扣除的税费", "float", 9, ""},
        {"实际捐赠额", "float", 11, ""},
        {"减免税额", "float", 17, ""},
    }},
    {"PTXX", "普通雇员基础信息", {
        {"工号", "string", 1, ""},
        {"*姓名", "string", 2, ""},
        {"学历", "string", 3, ""},
        {"*职业", "string", 4, ""},
        {"*职务", "string", 5, ""},
        {"*证照类型", "string", 6, ""},
        {"*证照号码", "string", 7, ""},
        {"电子邮件地址", "string", 8, ""},
        {"联系电话", "string", 9, ""},
        {"*邮政编码", "string", 10, ""},
        {"*通信地址", "string", 11, ""},
        {"医疗保险金", "string", 12, ""},
        {"养老保险金", "string", 13, ""},
        {"失业保险金", "string", 14, ""},
        {"住房公积金", "string", 15, ""},
        {"*户籍所在地", "string", 16, ""},
    }},
    {"GDXX", "股东投资者基础信息", {
        {"*证照类型", "string", 1, ""},
        {"*证照号码", "string", 2, ""},
        {"姓名", "string", 3, ""},
        {"国籍", "string", 4, ""},
        {"通信地址", "string", 5, ""},
        {"联系电话", "string", 6, ""},
        {"邮政编码", "string", 7, ""},
        {"电子邮件地址", "string", 8, ""},
        {"个人股本总额", "float", 9, ""},
        {"户籍所在地", "string", 10, ""},
    }},
    {"WJXX", "外籍人员基础信息", {
        {"工号", "string", 1, ""},
        {"中文姓名", "string", 2, ""},
        {"英文姓名", "string", 3, ""},
        {"*证照类型", "string", 4, ""},
        {"*证照号码", "string", 5, ""},
        {"出生年月", "date", 6, ""},
        {"国籍", "string", 7, ""},
        {"性别", "string", 8, ""},
        {"通信地址", "string", 9, ""},
        {"联系电话", "string", 10, ""},
        {"邮政编码", "string", 11, ""},
        {"协定国居民", "string", 12, ""},
        {"出生地中文", "string", 13, ""},
        {"出生地英文", "string", 14, ""},
        {"境外地址中文", "string", 15, ""},
        {"境外地址英文", "string", 16, ""},
        {"居留证类型", "string", 17, ""},
        {"居留证号码", "string", 18, ""},
        {"劳动就业证号码", "string", 19, ""},
        {"护照号码", "string", 20, ""},
        {"职业", "string", 21, ""},
        {"境内职务", "string", 22, ""},
        {"境外职务", "string", 23, ""},
        {"入境时间", "date", 24, ""},
        {"任职期限", "string", 25, ""},
        {"预计在华时间", "string", 27, ""},
        {"预计离境时间", "string", 28, ""},
        {"境内任职单位名称", "string", 29, ""},
        {"境内任职单位地址", "string", 30, ""},
        {"境内任职单位税务登记号", "string", 31, ""},
        {"境内任职单位邮政编码", "string", 32, ""},
        {"境内任职单位联系电话", "string", 33, ""},
        {"其他任职单位名称1", "string", 34, ""},
        {"其他任职单位地址1", "string", 35, ""},
        {"其他任职单位税务登记号1", "string", 36, ""},
        {"其他任职单位联系电话1", "string", 37, ""},
        {"其他任职单位名称2", "string", 38, ""},
        {"其他任职单位地址2", "string", 39, ""},
        {"其他任职单位税务登记号2", "string", 40, ""},
        {"其他任职单位联系电话2", "string", 41, ""},
        {"境内受聘或签约单位名称", "string", 42, ""},
        {"境内受聘或签约单位地址", "string", 43, ""},
        {"境内受聘或签约单位税务登记号", "string", 44, ""},
        {"境内受聘或签约单位邮政编码", "string", 45, ""},
        {"境内受聘或签约单位联系电话", "string", 46, ""},
        {"境外派遣公司名称中文", "string", 47, ""},
        {"境外派遣公司名称英文", "string", 48, ""},
        {"境外派遣公司地址中文", "string", 49, ""},
        {"境外派遣公司地址英文", "string", 50, ""},
        {"支付地", "string", 51, ""},
    }},
    {"WJFGYXX", "外籍非雇员基础信息", {
        {"中文姓名", "string", 1, ""},
        {"英文姓名", "string", 2, ""},
        {"*证照类型", "string", 3, ""},
        {"*证照号码", "string", 4, ""},
        {"出生年月", "date", 5, ""},
        {"国籍", "string", 6, ""},
        {"性别", "string", 7, ""},
        {"通信地址", "string", 8, ""},
        {"联系电话", "string", 9, ""},
        {"邮政编码", "string", 10, ""},
        {"协定国居民", "string", 11, ""},
        {"出生地中文", "string", 12, ""},
        {"出生地英文", "string", 13, ""},
        {"境外地址中文", "string", 14, ""},
        {"境外地址英文", "string", 15, ""},
        {"居留证类型", "string", 16, ""},
        {"居留证号码", "string", 17, ""},
        {"劳动就业证号码", "string", 18, ""},
        {"护照号码", "string", 19, ""},
        {"职业", "string", 20, ""},
        {"境内职务", "string", 21, ""},
        {"境外职务", "string", 22, ""},
        {"入境时间", "date", 23, ""},
        {"任职期限", "string", 24, ""},
        {"预计在华时间", "string", 25, ""},
        {"预计离境时间", "string", 26, ""},
        {"境内任职单位名称", "string", 27, ""},
        {"境内任职单位地址", "string", 28, ""},
        {"境内任职单位税务登记号", "string", 29, ""},
        {"境内任职单位邮政编码", "string", 30, ""},
        {"境内任职单位联系电话", "string", 31, ""},
        {"其他任职单位名称1", "string", 32, ""},
        {"其他任职单位地址1", "string", 33, ""},
        {"其他任职单位税务登记号1", "string", 34, ""},
        {"其他任职单位联系电话1", "string", 35, ""},
        {"其他任职单位名称2", "string", 36, ""},
        {"其他任职单位地址2", "string", 37, ""},
        {"其他任职单位税务登记号2", "string", 38, ""},
        {"其他任职单位联系电话2", "string", 39, ""},
        {"境内受聘或签约单位名称", "string", 40, ""},
        {"境内受聘或签约单位地址", "string", 41, ""},
        {"境内受聘或签约单位税务登记号", "string", 42, ""},
        {"境内受聘或签约单位邮政编码", "string", 43, ""},
        {"境内受聘或签约单位联系电话", "string", 44, ""},
        {"境外派遣公司名称中文", "string", 45, ""},
        {"境外派遣公司名称英文", "string", 46, ""},
        {"境外派遣公司地址中文", "string", 47, ""},
        {"境外派遣公司地址英文", "string", 48, ""},
        {"支付地", "string", 49, ""},
    }},
    {"PTFGYXX", "中国籍非雇员基础信息", {
        {"*姓名", "string", 1, ""},
        {"*证照类型", "string", 2, ""},
        {"*证照号码", "string", 3, ""},
        {"*工作单位", "string", 4, ""},
        {"电子邮件地址", "string", 5, ""},
        {"联系电话", "string", 6, ""},
        {"*邮政编码", "string", 7, ""},
        {"*通信地址", "string", 8, ""},
    }},
    {"NSRXX", "纳税人基础信息", {
        {"工号", "string", 1, ""},
        {"姓名", "string", 2, ""},
        {"英文姓名", "string", 3, ""},
        {"*性别", "string", 4, ""},
        {"*出生年月", "string", 5, ""},
        {"*证照类型", "string", 6, ""},
        {"*证照号码", "string", 7, ""},
        {"*国家或地区", "string", 8, ""},
        {"*是否股东", "string", 9, ""},
        {"*是否雇员", "string", 10, ""},
        {"*是否有住所", "string", 11, ""},
        {"学历", "string", 12, ""},
        {"职业", "string", 13, ""},
        {"职务", "string", 14, ""},
        {"个人股本额", "string", 15, ""},
        {"工作单位", "string", 16, ""},
        {"电子邮件地址", "string", 17, ""},
        {"联系电话", "string", 18, ""},
        {"*邮政编码", "string", 19, ""},
        {"*通信地址", "string", 20, ""},
        {"户籍所在地", "string", 21, ""},
        {"医疗保险金", "string", 22, ""},
        {"养老保险金", "string", 23, ""},
        {"住房公积金", "string", 24, ""},
        {"失业保险金", "string", 25, ""},
    }},
    {"QYNJ", "", {}, true},
    {"XSGZR", "限售股转让收入明细表", {
        {"*证照类型", "string", 2, ""},
        {"*证照号码", "string", 3, ""},
        {"*所得起始日期", "date", 5, ""},
        {"*所得终止日期", "date", 6, ""},
        {"*证券账户号", "string", 7, ""},
        {"*股票代码", "string", 8, ""},
        {"*股票名称", "string", 9, ""},
        {"每股计税价格", "float", 10, ""},
        {"转让股数", "float", 11, ""},
        {"限售股原值", "float", 13, ""},
        {"合理税费", "float", 14, ""},
        {"小计", "float", 15, ""},
    }},
    {"TQTXYCXBT", "提前退休一次性补贴收入明细表", {}, true},
    };
    return t;
}

// The templates with their texts decoded once, and the items by caption.
struct TemplateInfo {
    QString name;
    QString title;
    // byCaption refers to this list by position, which stays right when the struct is copied into
    // the index. Inserting or reordering items after that would break the lookup.
    QList<TDrItem> items;
    QHash<QString, int> byCaption;   // first item of each caption
};

// Built on first use and constant from then on, so pointers into it stay valid. findTemplate,
// findItem and the column plans rely on that.
const QHash<QString, TemplateInfo>& templateIndex()
{
    static const QHash<QString, TemplateInfo> idx = [] {
        QHash<QString, TemplateInfo> h;
        for (const auto& d : templates()) {
            TemplateInfo t;
            t.name = QString::fromLatin1(d.name);
            t.title = QString::fromUtf8(d.title);
            // The items come from the IncomeKinds() entries whose ruleKey equals the template
            // name. With no such entry the template still exists, but has no items.
            if (d.kind)
                for (const TIncomeKindDesc& k : IncomeKinds())
                    if (k.ruleKey == t.name)
                        for (const TKindImportItem& i : k.importItems) {
                            // The size before the append is the position the item is about to
                            // take, so the caption has to be recorded first. With a repeated
                            // caption the first item stays the one found by name, while the later
                            // ones remain in the list.
                            if (!t.byCaption.contains(i.caption)) t.byCaption.insert(i.caption, int(t.items.size()));
                            t.items.append(TDrItem{i.caption, i.type, i.fieldNo, i.column});
                        }
            for (const auto& i : d.items) {
                TDrItem it;
                it.Caption = QString::fromUtf8(i.caption);
                it.Type = QString::fromLatin1(i.type);
                it.FieldNo = i.fieldNo;
                it.Column = QString::fromLatin1(i.column);
                if (!t.byCaption.contains(it.Caption)) t.byCaption.insert(it.Caption, int(t.items.size()));
                t.items.append(it);
            }
            h.insert(t.name, t);
        }
        return h;
    }();
    return idx;
}

// Gives null for an unknown or empty name. The match is exact, including case.
const TemplateInfo* findTemplate(const QString& name)
{
    auto it = templateIndex().constFind(name);
    return it == templateIndex().constEnd() ? nullptr : &it.value();
}

// Accepts the null that findTemplate gives for an unknown template, so the two calls can be
// chained. The caption must match in full, star included: "证照类型" does not find an item written
// "*证照类型".
const TDrItem* findItem(const TemplateInfo* t, const QString& caption)
{
    if (!t) return nullptr;
    auto it = t->byCaption.constFind(caption);
    return it == t->byCaption.constEnd() ? nullptr : &t->items[it.value()];
}

// These codes drive the switch in ImportCell and are returned by GetItemType, so they must agree
// with the cases in typeName. An unknown type gives -1.
int typeCode(const QString& type)
{
    const QString t = type.toLower();
    if (t == QLatin1String("string")) return 0;
    if (t == QLatin1String("int")) return 1;
    if (t == QLatin1String("float")) return 2;
    if (t == QLatin1String("date")) return 3;
    return -1;
}

QString typeName(int code)
{
    switch (code) {
    case 0: return QStringLiteral("字符型");
    case 1: return QStringLiteral("整数型");
    case 2: return QStringLiteral("数值型");
    case 3: return QStringLiteral("日期型");
    default: return QString();
    }
}

// The type as message 6301028 names it before "类型" ("…不能转换为数值类型！"): its name
// without the closing 型.
QString typeInMessage(int code)
{
    // For a code outside 0 to 3 the name is empty and stays empty, which the date reader in
    // ImportCell takes as the sign to use the date type's name instead.
    QString name = typeName(code);
    if (name.endsWith(QStringLiteral("型"))) name.chop(1);
    return name;
}

// Joins message parameters with the character U+0001 in the order the message expects them: column
// number, caption, then the type name where one is given.
QString params(const QStringList& parts) { return parts.join(QChar(1)); }

// The bound itself is accepted, in both signs. It also lies below 2147483647, so a whole number
// that passes the check fits the int cast in ImportCell.
constexpr double kMaxAmount = 999999999.99;

}  // namespace

// ---- Templates ---------------------------------------------------------------------------

QStringList TDrGZSZ::Templates()
{
    QStringList r;
    for (const auto& d : templates()) r << QString::fromLatin1(d.name);
    return r;
}

// Valid item numbers for GetItem run from 1 to this count. An unknown template gives 0.
int TDrGZSZ::ItemCount(const QString& tmpl) const
{
    const TemplateInfo* d = findTemplate(tmplOr(tmpl));
    return d ? int(d->items.size()) : 0;
}

QString TDrGZSZ::GetTemplateByTitle(const QString& title)
{
    // The template QYNJ has an empty title, so without this test an empty title would find it.
    if (title.isEmpty()) return QString();
    for (const auto& d : templates())
        if (title == QString::fromUtf8(d.title)) return QString::fromLatin1(d.name);
    return QString();
}

QString TDrGZSZ::GetTemplateTitle(const QString& tmpl)
{
    const TemplateInfo* d = findTemplate(tmpl);
    return d ? d->title : QString();
}

// Item numbers start at 1: item 1 of BFGZXJ is "*证照类型" with field number "3". The four outputs are
// cleared first, so after false they are empty and hold nothing from an earlier call.
bool TDrGZSZ::GetItem(int itemNo, QString& type, QString& fieldNo, QString& required, QString& caption,
                      const QString& tmpl) const
{
    type.clear();
    fieldNo.clear();
    required.clear();
    caption.clear();
    const TemplateInfo* d = findTemplate(tmplOr(tmpl));
    if (!d || itemNo < 1 || itemNo > int(d->items.size())) return false;
    const TDrItem& i = d->items[itemNo - 1];
    type = i.Type;
    fieldNo = QString::number(i.FieldNo);
    required = i.Required() ? QStringLiteral("1") : QString();
    caption = i.Caption;
    return true;
}

QList<TDrItem> TDrGZSZ::Items(const QString& tmpl) const
{
    const TemplateInfo* d = findTemplate(tmplOr(tmpl));
    return d ? d->items : QList<TDrItem>();
}

// Besides listing the captions this makes tmpl the current Template. The change lasts after the
// call, while Mapping keeps its text.
QString TDrGZSZ::GetItemCaptions(const QString& tmpl)
{
    Template = tmpl;
    QStringList c;
    for (const TDrItem& i : Items(tmpl)) c << i.Caption;
    return c.join(QStringLiteral("\r\n"));
}

QString TDrGZSZ::GetRequiredCaptions(const QString& tmpl)
{
    // Changes the current template in the same way as GetItemCaptions.
    Template = tmpl;
    QStringList c;
    for (const TDrItem& i : Items(tmpl))
        if (i.Required()) c << i.Caption;
    return c.join(QStringLiteral("\r\n"));
}

// An unknown template or caption returns 0, the same number as a text item, and leaves name
// unchanged. A caller that has to tell the two apart can ask GetItemFieldNo, which answers "-1"
// for an unknown caption.
int TDrGZSZ::GetItemType(const QString& caption, const QString& tmpl, QString& name) const
{
    const TDrItem* i = findItem(findTemplate(tmplOr(tmpl)), caption);
    if (!i) return 0;
    const int code = typeCode(i->Type);
    if (code < 0) return code;
    name = typeName(code);
    return code;
}

int TDrGZSZ::GetItemType(const QString& caption, const QString& tmpl) const
{
    QString n;
    return GetItemType(caption, tmpl, n);
}

QString TDrGZSZ::GetItemFieldNo(const QString& caption, const QString& tmpl) const
{
    const TDrItem* i = findItem(findTemplate(tmplOr(tmpl)), caption);
    return i ? QString::number(i->FieldNo) : QStringLiteral("-1");
}

// An empty result can mean an unknown caption or an item that has no column name in its template.
QString TDrGZSZ::GetItemColumn(const QString& caption, const QString& tmpl) const
{
    const TDrItem* i = findItem(findTemplate(tmplOr(tmpl)), caption);
    return i ? i->Column : QString();
}

// ---- Rules -------------------------------------------------------------------------------

QString TDrGZSZ::loadRule(const QString& key, const QString& tmpl)
{
    // Without a template nothing is set, and the current rule stays in force.
    if (tmpl.isEmpty()) return QString();
    QString value;
    // A failed read counts as empty text. SetRule below still runs, so the previous rule gives way
    // to an empty mapping, with which ImportCell refuses cells.
    if (!ReadIniValueStr(gsSysConfigFile, kRuleSection, key, QString(), value)) value.clear();
    bool title = false;
    QString mapping;
    if (!value.isEmpty()) {
        title = value.startsWith(QLatin1Char('1'));
        // Skips the flag and the bar after it: "1|*姓名|联系电话" means a title line and leaves
        // "*姓名|联系电话" as the mapping.
        mapping = value.mid(2);
    }
    SetRule(tmpl, mapping, title);
    return value;
}

// The text rule and the Excel rule of a template are separate entries, for example under the keys
// BFGZXJ and BFGZXJEXCEL. Both load into the same members, so the one loaded last is in force.
QString TDrGZSZ::LoadTextRule(const QString& tmpl) { return loadRule(tmpl, tmpl); }
QString TDrGZSZ::LoadExcelRule(const QString& tmpl) { return loadRule(tmpl + QStringLiteral("EXCEL"), tmpl); }

// An empty mapping is refused before anything changes. Otherwise the rule becomes current first,
// because GetRuleText builds the written text from the members; it therefore stays current even
// when the write reports failure.
bool TDrGZSZ::saveRule(const QString& key, bool hasTitleLine, const QString& mapping, const QString& tmpl)
{
    if (mapping.isEmpty()) return false;
    SetRule(tmpl, mapping, hasTitleLine);
    return WriteIniValueString(gsSysConfigFile, kRuleSection, key, GetRuleText());
}

bool TDrGZSZ::SaveTextRule(bool hasTitleLine, const QString& mapping, const QString& tmpl)
{
    return saveRule(tmpl, hasTitleLine, mapping, tmpl);
}

bool TDrGZSZ::SaveExcelRule(bool hasTitleLine, const QString& mapping, const QString& tmpl)
{
    return saveRule(tmpl + QStringLiteral("EXCEL"), hasTitleLine, mapping, tmpl);
}

// The mapping is not checked against the template. A caption the template lacks shows up later in
// plan(), as a column without an item.
void TDrGZSZ::SetRule(const QString& tmpl, const QString& mapping, bool hasTitleLine)
{
    Template = tmpl;
    Mapping = mapping;
    HasTitleLine = hasTitleLine;
    splitFrom_.clear();
}

// Builds the form that loadRule takes apart: flag, bar, mapping. An empty mapping gives an empty
// text instead of a bare "0|".
QString TDrGZSZ::GetRuleText() const
{
    if (Mapping.isEmpty()) return QString();
    return (HasTitleLine ? QStringLiteral("1|") : QStringLiteral("0|")) + Mapping;
}

// Called from const methods yet writes cached members, as plan() does, so one object must not be
// used by two threads at once.
void TDrGZSZ::ensureSplit() const
{
    // The split is kept for the mapping text it was made from (also one assigned directly).
    if (splitFrom_.constData() != Mapping.constData() || splitFrom_.size() != Mapping.size()) {
        // This copy shares its buffer with Mapping. While it is held, an edit of Mapping has to
        // move to a new buffer, so comparing address and size above notices the change without
        // comparing the texts.
        splitFrom_ = Mapping;
        mappingEntries_ = Mapping.isEmpty() ? QStringList() : Mapping.split(QLatin1Char('|'));
    }
}

int TDrGZSZ::ColumnCount() const
{
    ensureSplit();
    return int(mappingEntries_.size());
}

// Columns count from 1: with the mapping "*姓名|联系电话" column 2 is "联系电话". A number below 1 or past
// the last entry gives an empty string, as does an empty mapping.
QString TDrGZSZ::GetColumnItem(int column) const
{
    if (Mapping.isEmpty() || column < 1) return QString();
    ensureSplit();
    return column <= mappingEntries_.size() ? mappingEntries_[column - 1] : QString();
}

// ---- Cells -------------------------------------------------------------------------------

namespace {

// The code dictionary a caption's values are looked up in; -1: not a code item.
int codeKindOf(const QString& caption)
{
    QString c = caption;
    // Starred and plain captions share a dictionary, so the star is dropped here, although
    // findItem needs it for its exact match.
    if (c.startsWith(QLatin1Char('*'))) c.remove(0, 1);
    if (c == QStringLiteral("证照类型")) return int(TCodeKind::IdType);
    if (c == QStringLiteral("所得项目")) return int(TCodeKind::IncomeItem);
    if (c == QStringLiteral("国家或地区")) return int(TCodeKind::Country);
    if (c == QStringLiteral("适用公式")) return int(TCodeKind::Formula);
    // Currency goes by the ending alone, so a caption with other words before 币种 is looked up too.
    if (c.endsWith(QStringLiteral("币种"))) return int(TCodeKind::Currency);
    return -1;
}

// False when the name has no code, and also when the dictionary could not answer (an
// exception): the cell is then not known to be right, so the value is not taken as it stands.
// `why` gets the dictionary's reason in the latter case.
bool convertCode(int kind, QVariant& value, QString* why = nullptr)
{
    // A caption without a dictionary passes, with its value untouched.
    if (kind < 0) return true;
    try {
        const QString code = LookupCode(TCodeKind(kind), value.toString());
        if (code.isEmpty()) {
            // When the name has no code, the text from AcceptedCodes serves as the reason, and
            // ImportCell appends it to its message in brackets.
            if (why) *why = AcceptedCodes(TCodeKind(kind));
            return false;
        }
        // These two kinds are stored as integers, the others as text. The length check in
        // ImportCell looks at strings only and so passes over the integers.
        if (TCodeKind(kind) == TCodeKind::IdType || TCodeKind(kind) == TCodeKind::Formula) value = code.toInt();
        else value = code;
        return true;
    } catch (const std::exception& e) {
        if (why) *why = QString::fromUtf8(e.what());
        return false;
    } catch (...) {
        if (why) *why = QStringLiteral("代码字典查询失败");
        return false;
    }
}

bool parseNumber(const QString& text, double& out) { return ParseImportNumber(text, out); }

}  // namespace

// Reads the whole text as one finite number; on failure out keeps its old value. Spaces and
// thousands separators are refused here, so ImportCell trims the cell and, for float items,
// removes the commas beforehand.
bool ParseImportNumber(const QString& text, double& out)
{
    if (text.isEmpty()) return false;
    // The plain decimal form ("-1234.56") a workbook's amounts take is read straight from its
    // characters; both readers round to the nearest double, so the value is the same. Any other
    // form (a sign '+', an exponent, a lone point) goes to the general reader.
    char plain[64];
    qsizetype n = 0;
    // A text of 64 or more characters is not simple, which keeps the copying below inside the
    // buffer.
    bool simple = text.size() < qsizetype(sizeof plain);
    int digits = 0, points = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const ushort u = text[i].unicode();
        // Refusing other characters at this point also keeps out words such as "nan" and "inf",
        // which the general reader would take as numbers.
        if (!((u >= '0' && u <= '9') || u == '.' || u == '-' || u == '+' || u == 'e' || u == 'E')) return false;
        if (u >= '0' && u <= '9') ++digits;
        else if (u == '.') simple = simple && ++points == 1 && digits > 0 && i + 1 < text.size();
        else simple = simple && u == '-' && i == 0;
        // In "-1234.56" the minus stands at index 0 and the single point has digits before it and
        // text after it, so simple stays true and all 8 characters are copied. In "1.2.3" the
        // second point clears simple for good, and the text is left to the general reader.
        if (simple) plain[n++] = char(u);
    }
    if (simple && digits > 0) {
        double v = 0;
        const auto [end, ec] = std::from_chars(plain, plain + n, v);
        // The fast reader must use up every copied character. If it does not, or gives no finite
        // value, the text falls through to the general reader instead of being refused here.
        if (ec == std::errc() && end == plain + n && std::isfinite(v)) {
            out = v;
            return true;
        }
    }
    bool ok = false;
    const double v = text.toDouble(&ok);
    // An overflowing text such as "1e999" is refused here.
    if (!ok || !std::isfinite(v)) return false;
    out = v;
    return true;
}

namespace {

// GBK length with a quick answer for plain ASCII texts.
int gbkBytes(const QString& s)
{
    // GBK stores each character below 0x80 in one byte, so the string size is the answer unless
    // another character turns up; the first one sends the whole text to GbkLength.
    for (QChar ch : s)
        if (ch.unicode() >= 0x80) return GbkLength(s);
    return int(s.size());
}

}  // namespace

// Converts a value by its caption alone, whatever the template. A caption without a dictionary
// gives true and leaves the value as it is; on failure the reason is not passed on.
bool TDrGZSZ::ConvertCodeCell(const QString& caption, QVariant& value) const
{
    return convertCode(codeKindOf(caption), value);
}

// Stores a value directly by field number, without the parsing, range and length checks of
// ImportCell. The first item with that number supplies the column, and a number the template lacks
// is silently ignored.
void TDrGZSZ::SetRowField(TImportTarget& target, int fieldNo, const QString& tmpl, const QVariant& value) const
{
    const TemplateInfo* d = findTemplate(tmplOr(tmpl));
    if (!d) return;
    for (const TDrItem& i : d->items)
        if (i.FieldNo == fieldNo) {
            target.SetField(fieldNo, i.Column, value);
            return;
        }
}

const TDrGZSZ::ColumnPlan& TDrGZSZ::plan(int column, const QString& tmpl) const
{
    // One plan per mapped column, made again when the mapping or the template changes.
    if (planFrom_.constData() != Mapping.constData() || planFrom_.size() != Mapping.size()
        || (planTemplate_.constData() != tmpl.constData() && planTemplate_ != tmpl)) {
        // Keeping this copy is what makes the address comparison above reliable, as in
        // ensureSplit. The whole list is rebuilt at once, so a returned reference holds only until
        // the mapping or the template changes.
        planFrom_ = Mapping;
        planTemplate_ = tmpl;
        plans_.clear();
        const TemplateInfo* t = findTemplate(tmpl);
        const int n = ColumnCount();
        plans_.reserve(size_t(n));
        for (int c = 1; c <= n; ++c) {
            ColumnPlan p;
            p.item = GetColumnItem(c);
            p.skip = p.item == kNotImported;
            // Points into the static template index, so the plan does not own it. It is null for a
            // caption the template lacks, yet the code kind below is still set from the caption.
            p.def = findItem(t, p.item);
            if (p.def) {
                p.type = typeCode(p.def->Type);
                p.typeName = typeInMessage(p.type);
            }
            p.rate = p.item.contains(QStringLiteral("牌价"));
            p.codeKind = codeKindOf(p.item);
            p.column = QString::number(c);
            plans_.push_back(p);
        }
    }
    // The column must lie between 1 and ColumnCount(); ImportCell tests this before it calls.
    return plans_[size_t(column - 1)];
}

// Takes one cell through parsing by type, range check, code conversion and length check, and
// stores it once they have passed. True with nothing stored means that the column is unmapped,
// marked as not imported or not an item of the template. False means that the cell was refused,
// with the reason in msg.
bool TDrGZSZ::ImportCell(int column, const QString& cell, const QString& tmpl, QString& msg, TImportTarget& target) const
{
    // Without any rule the cell fails, whereas a column beyond the end of an existing rule is
    // passed over as a success.
    if (Mapping.isEmpty()) {
        msg = GetErrMsgByCode(6301025);
        return false;
    }
    msg.clear();
    if (column < 1 || column > ColumnCount()) return true;   // a column the rule does not map
    const ColumnPlan& p = plan(column, tmplOr(tmpl));
    if (p.skip) return true;
    const QString& item = p.item;
    const QString& colText = p.column;
    const QString& tname = p.typeName;
    try {
        QVariant value;
        const QString trimmed = cell.trimmed();
        auto readDate = [&]() -> bool {
            bool ok = false;
            // Length alone picks the reader: eight characters such as "20240131" go to
            // YMDStrToDate, while the ten of "2024-01-31" go to DateTimeTextToDate.
            const TDateTime d = trimmed.size() == 8 ? YMDStrToDate(trimmed, &ok) : DateTimeTextToDate(trimmed, &ok);
            if (!ok) {
                msg = GetErrMsgByCode(6301028, params({colText, item, tname.isEmpty() ? typeInMessage(3) : tname}));
                return false;
            }
            value = d;
            return true;
        };
        switch (p.type) {
        case 0:
            value = trimmed;
            break;
        case 1: {
            // An empty cell leaves f at 0 and is stored as 0. "12.0" is stored as 12, "12.5" is
            // refused because it differs from its floor, and "1,200" is refused because commas are
            // removed for float items only.
            double f = 0;
            if (!trimmed.isEmpty() && (!parseNumber(trimmed, f) || f != std::floor(f))) {
                msg = GetErrMsgByCode(6301028, params({colText, item, tname}));
                return false;
            }
            if (f > kMaxAmount || f < -kMaxAmount) {
                // Rejected: a value out of range is never stored.
                msg = GetErrMsgByCode(6301023, params({colText, item}));
                return false;
            }
            value = int(f);
            break;
        }
        case 2: {
            double v = 0;
            if (!trimmed.isEmpty()) {
                QString num = trimmed;
                // Commas are dropped wherever they stand, so "1,234.50" is read as 1234.5. An
                // empty cell does not get here and keeps the value 0.
                if (num.contains(QLatin1Char(','))) num.remove(QLatin1Char(','));
                if (!parseNumber(num, v)) {
                    msg = GetErrMsgByCode(6301028, params({colText, item, tname}));
                    return false;
                }
            }
            if (v > kMaxAmount || v < -kMaxAmount) {
                msg = GetErrMsgByCode(6301024, params({colText, item}));
                return false;
            }
            // The range was tested on the unrounded value. A caption containing 牌价 passes 6 to
            // RoundByKind, other captions pass 2.
            value = RoundByKind(p.rate ? 6 : 2, v);
            break;
        }
        case 3:
            // An empty date is accepted and stored as TDateTime(0); the readers would otherwise be
            // given an empty text.
            if (trimmed.isEmpty()) value = TDateTime(0);
            else if (!readDate()) return false;
            break;
        default:
            msg = GetErrMsgByCode(6301026, item);
            if (!readDate()) return false;
            break;
        }
        QString why;
        // Conversion comes before the length check, so a long name passes if its code fits the
        // field. It also runs for a caption outside the template, where a name without a code
        // still fails the cell.
        if (!convertCode(p.codeKind, value, &why)) {
            msg = GetErrMsgByCode(6301027, params({colText, item}));
            if (!why.isEmpty()) msg += QStringLiteral("（%1）").arg(why);
            return false;
        }
        if (!p.def) return true;   // not an item of the template: read as text and dropped
        if (p.type == 0 && value.typeId() == QMetaType::QString) {
            // A limit of 0 or less means no check. Length counts in GBK bytes: four Chinese
            // characters take 8 bytes and exceed a limit of 7, although the string size is 4.
            const int maxBytes = target.MaxTextBytes(p.def->FieldNo, p.def->Column);
            if (maxBytes > 0 && gbkBytes(value.toString()) > maxBytes) {
                msg = QStringLiteral("第%1列[%2]的内容超过%3个字节！").arg(colText, item).arg(maxBytes);
                return false;
            }
        }
        target.SetField(p.def->FieldNo, p.def->Column, value);
        return true;
    } catch (...) {
        // An exception raised while the cell is read or stored becomes the ordinary conversion
        // message, so the caller sees a refused cell and not the exception.
        msg = GetErrMsgByCode(6301028, params({colText, item, tname}));
        return false;
    }
}

TDrGZSZ::~TDrGZSZ() = default;
