/*
 * Describes the preview of each income category, builds the statement that reads its rows and
 * turns stored codes into display names. The category list is built once, from literal column
 * lists or from the income kinds' descriptions, and gives each column a value type and a caption.
 * A TTaxDataPrevProcess finds its category there by number; SetQuery must hand it a query before
 * LoadData, which takes the statement and its parameters from BuildSQL and runs them by page or
 * whole. DisplayText works apart from that, on one field value at a time, with the dictionaries
 * made in the constructor.
 */
#include "c_taxdata_prev.h"

#include "ColumnCatalog.h"
#include "IncomeHelpers.h"
#include "IncomeSQL.h"
#include "Palvere.h"

#include <QHash>
#include <QSet>
#include <map>

namespace {

// Empty parts are dropped, so an empty text gives an empty list. Column lists broken over several
// literals need a space at the break: without it "ZYKCDJZE" and "YNSSDE" would join into one
// unknown name.
QStringList words(const char* text)
{
    return QString::fromUtf8(text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// Captions shared by every category; the per-category ones override them.
const QHash<QString, QString>& commonCaptions()
{
    // Filled on the first call and shared from then on. The lookup is case-sensitive, so the
    // column lists must spell the names as they stand here.
    static const QHash<QString, QString> m = [] {
        QHash<QString, QString> h;
        const char* pairs[][2] = {
            {"KJYWRMC", "扣缴义务人名称"}, {"KJYWRBM", "扣缴义务人编码"}, {"NSRSBH", "税务登记证号"},
            {"ZGSWJG", "主管税务机关"}, {"YZBM", "邮政编码"}, {"DZ", "扣缴义务人地址"}, {"DH", "联系电话"},
            {"DZXX", "电子邮箱"}, {"CWFZR", "财务负责人"}, {"FRDB", "法定代表人"}, {"DJZCLX", "登记注册类型"},
            {"HY", "行业"}, {"GSGBZE", "公司股本总额"}, {"GH", "工号"}, {"XM", "姓名"}, {"NSRXM", "姓名"},
            {"ZZLX", "证照类型"}, {"ZZHM", "证照号码"}, {"GJ", "国家或地区"}, {"XB", "性别"}, {"CSNY", "出生年月"},
            {"ZZ", "住址"}, {"HJSZD", "户籍所在地"}, {"DZYJ", "电子邮件"}, {"SFGD", "是否股东"}, {"SFGY", "是否雇员"},
            {"SFYZS", "是否有住所"}, {"GZDW", "工作单位"}, {"XDGJM", "是否协定国居民"}, {"NSRZT", "纳税人状态"},
            {"SDXM", "所得项目"}, {"QSRQ", "所得起始日期"}, {"ZZRQ", "所得终止日期"}, {"FFYF", "所得月份"},
            {"SRE", "收入额"}, {"YLBX", "基本养老保险金"}, {"YLOBX", "基本医疗保险金"}, {"SYBX", "失业保险金"},
            {"ZFGJJ", "住房公积金"}, {"QTMSSD", "其他免税所得"}, {"MSXMHJ", "免税项目合计"},
            {"YXKCSY", "允许扣除的税费"}, {"YXKCSF", "允许扣除的税费"}, {"FYKCBZ", "费用扣除标准"},
            {"ZYKCDJZE", "准予扣除的捐赠额"}, {"ZYKCJZE", "准予扣除的捐赠额"}, {"YNSSDE", "应纳税所得额"},
            {"SL", "税率"}, {"SSKCS", "速算扣除数"}, {"JMSE", "减免税额"}, {"YNSE", "应纳税额"},
            {"SJYNSE", "实际应纳税额"}, {"BZ", "备注"}, {"BS", "标识"}, {"YFGZ", "应发工资"}, {"SJJZE", "实际捐赠额"},
            {"YSBSRE", "已申报收入额"}, {"CBYNSE", "查补已纳税额"}, {"CBBZ", "查补标志"}, {"SYGS", "适用公式"},
            {"GZXJZE", "工资薪金所得总额"}, {"DYTS", "当月天数"}, {"JNTS", "当月境内工作天数"},
            {"RMB1", "境内收入境内雇主支付人民币"}, {"BZ1", "境内收入境内雇主支付币种"},
            {"JE1", "境内收入境内雇主支付金额"}, {"PJ1", "境内收入境内雇主支付牌价"},
            {"BZ2", "境内收入境外雇主支付币种"}, {"JE2", "境内收入境外雇主支付金额"},
            {"PJ2", "境内收入境外雇主支付牌价"}, {"JWTS", "境外天数"}, {"RMB2", "境外收入境内雇主支付人民币"},
            {"BZ3", "境外收入境内雇主支付币种"}, {"JE3", "境外收入境内雇主支付金额"},
            {"PJ3", "境外收入境内雇主支付牌价"}, {"BZ4", "境外收入境外雇主支付币种"},
            {"JE4", "境外收入境外雇主支付金额"}, {"PJ4", "境外收入境外雇主支付牌价"}, {"ZFBT", "住房补贴"},
            {"HSBT", "伙食补贴"}, {"XYF", "洗衣费"}, {"BQF", "搬迁费"}, {"CCBT", "出差补贴"}, {"TQF", "探亲费"},
            {"YYPXF", "语言培训费"}, {"ZNJYF", "子女教育费"}, {"QTFY", "其他费用"}, {"BFE", "所属月份的补发额"},
            {"GZHJ", "应发工资与月补发工资合计"}, {"YJSE", "已缴税额"}, {"FTYFS", "分摊月份数"},
            {"YJBCE", "月均补偿额"}, {"MZE", "免征额"}, {"GZNX", "实际工作年限"}, {"YFGZZE", "年应发工资总额"},
            {"NYNSE", "年应纳税额"}, {"XDSL", "是否使用协定税率"}, {"XQSR", "行权收入"}, {"GDYFS", "规定月份数"},
            {"XMZW", "中文姓名"}, {"XMYW", "英文姓名"}, {"CSDZW", "出生地中文"}, {"CSDYW", "出生地英文"},
            {"JWDZZW", "境外地址中文"}, {"JWDZYW", "境外地址英文"}, {"LXDZ", "联系地址"}, {"LXDH", "联系电话"},
            {"RJSJ", "入境时间"}, {"RZQX", "任职期限"}, {"YJZHSJ", "预计在华时间"}, {"YJLJSJ", "预计离境时间"},
            {"JNRZDW", "境内任职单位名称"}, {"JNRZDWDZ", "境内任职单位地址"},
            {"JNRZDWSWDJH", "境内任职单位税务登记号"}, {"JNRZDWYZBM", "境内任职单位邮政编码"},
            {"JNRZDWDH", "境内任职单位电话"}, {"JNSPDWMC", "境内受聘单位名称"},
            {"JNSPDWSWDJH", "境内受聘单位税务登记号"}, {"JNSPDWDZ", "境内受聘单位地址"},
            {"JNSPDWYZBM", "境内受聘单位邮政编码"}, {"JNSPDWDH", "境内受聘单位电话"},
            {"JWPQDWMCZW", "境外派遣单位名称中文"}, {"JWPQDWMCYW", "境外派遣单位名称英文"},
            {"JWPQDWDZZW", "境外派遣单位地址中文"}, {"JWPQDWDZYW", "境外派遣单位地址英文"},
            {"QYJFE", "企业缴费额"}, {"ZQZH", "证券账户号"}, {"GPMC", "股票名称"}, {"GPDM", "股票代码"},
            {"MGJSJG", "每股计税价格"}, {"ZRGS", "转让股数"}, {"SJZRSRE", "实际转让收入额"},
            {"XSGYZ", "限售股原值"}, {"HLSF", "合理税费"}, {"YZSFHJ", "小计"}, {"YCXBTSRE", "一次性补贴收入额"},
            {"YJBTE", "月均补贴额"}, {"YJYNSSDE", "月均应纳税所得额"}, {"rowcount", "序号"},
        };
        for (const auto& p : pairs) h.insert(QString::fromUtf8(p[0]), QString::fromUtf8(p[1]));
        return h;
    }();
    return m;
}

// The first source that knows the name wins: the category's own caption, the shared one, then the
// kind's grid. DH is 电话 in category 2 but 联系电话 in category 1. A grid caption is therefore not used
// for a name in the shared table; to change such a caption for one category, add it to the special
// ones. A name found nowhere gets an empty caption.
QString captionOf(int category, const QString& name)
{
    // Captions that differ by category.
    static const std::map<std::pair<int, QString>, QString> special = [] {
        std::map<std::pair<int, QString>, QString> m;
        auto add = [&](int c, const char* n, const char* t) { m[{c, QString::fromUtf8(n)}] = QString::fromUtf8(t); };
        add(2, "DH", "电话");
        add(20, "XDGJM", "协定国居民");
        add(5, "ZYKCJZE", "准予扣除捐赠额");
        for (int c : {15, 21, 22}) add(c, "CBYNSE", "查补应纳税额");
        add(6, "JJE", "当月取得数月奖金额");
        add(7, "JJE", "全年一次性奖金额");
        add(9, "YYNSSDE", "当月工薪应纳税所得额");
        add(11, "YYNSSDE", "月应纳税所得额");
        add(9, "BCE", "内退一次性补偿收入");
        add(10, "BCE", "一次性补偿收入额");
        return m;
    }();
    const auto it = special.find({category, name});
    if (it != special.end()) return it->second;
    if (const auto c = commonCaptions().constFind(name); c != commonCaptions().constEnd()) return c.value();
    // A column of a kind's grid the table above does not name: the grid's caption.
    for (const TIncomeKindDesc& k : IncomeKinds())
        if (k.category == category)
            for (const TKindColumn& col : k.columns)
                if (col.field == name) return col.caption;
    return QString();
}

// The name sets come before the category test, so ZZLX is an Integer in category 2 as well, while
// DH there falls through to Text. In the detail tables the fallback is the reverse: a name in none
// of the sets becomes a Decimal. A new text column of a detail table must therefore be added to
// texts, or it will be typed as an amount.
TPrevFieldKind kindOf(int category, const QString& name)
{
    static const QSet<QString> ints = [] {
        QSet<QString> s;
        for (const QString& w : words("ZZLX XB SFGD SFGY SFYZS XDGJM NSRZT BS CBBZ SYGS DYTS FTYFS GZNX XDSL GDYFS ZRGS"))
            s.insert(w);
        return s;
    }();
    static const QSet<QString> dates{QStringLiteral("QSRQ"), QStringLiteral("ZZRQ"), QStringLiteral("CSNY"),
                                     QStringLiteral("RJSJ")};
    static const QSet<QString> floats{QStringLiteral("JNTS"), QStringLiteral("JWTS")};
    // Texts of the detail tables (every other column there is an amount).
    static const QSet<QString> texts = [] {
        QSet<QString> s;
        for (const QString& w : words("KJYWRBM GH XM NSRXM ZZHM SDXM FFYF WYSBH GJ BZ BZ1 BZ2 BZ3 BZ4 GZDW ZQZH GPMC GPDM"))
            s.insert(w);
        return s;
    }();
    if (ints.contains(name)) return TPrevFieldKind::Integer;
    if (dates.contains(name)) return TPrevFieldKind::Date;
    if (floats.contains(name)) return TPrevFieldKind::Float;
    // These three categories describe agents and persons, so text is the rule here and GSGBZE the
    // one amount.
    if (category == 1 || category == 2 || category == 20)
        return name == QLatin1String("GSGBZE") ? TPrevFieldKind::Decimal : TPrevFieldKind::Text;
    return texts.contains(name) ? TPrevFieldKind::Text : TPrevFieldKind::Decimal;
}

// The field order is fixed: shown columns, hidden columns, then the two key fields. The last
// argument of each TPrevField tells shown from hidden.
TPrevCategory makeCategory(int category, const char* table, bool paged, const char* report, const char* visible,
                           const char* hidden)
{
    TPrevCategory c;
    c.Category = category;
    c.Table = QString::fromLatin1(table);
    c.Paged = paged;
    c.Report = QString::fromUtf8(report);
    for (const QString& n : words(visible))
        c.Fields << TPrevField{n, kindOf(category, n), captionOf(category, n), true};
    for (const QString& n : words(hidden)) {
        // The row number of the report is a whole number, whatever its name says.
        const TPrevFieldKind k = n == QLatin1String("rowcount") ? TPrevFieldKind::Integer : kindOf(category, n);
        c.Fields << TPrevField{n, k, captionOf(category, n), false};
    }
    // These two are not table columns: KeyExpression adds them to the select list under the same
    // names, so a rename has to be made in both places.
    c.Fields << TPrevField{QStringLiteral("KeyID"), TPrevFieldKind::Text, QString(), false}
             << TPrevField{QStringLiteral("ParentID"), TPrevFieldKind::Text, QString(), false};
    return c;
}

// The preview of a wage kind's rows, as its description lays out its report.
TPrevCategory kindCategory(const char* table)
{
    const TIncomeKindDesc* k = IncomeKindByTable(QString::fromLatin1(table));
    Q_ASSERT(k);
    // The byte arrays behind these constData pointers live until the end of the whole call
    // expression, and makeCategory copies the text into strings before that. Storing the pointers
    // in variables first would leave them dangling.
    return makeCategory(k->category, table, k->pagedList, k->report.toUtf8().constData(),
                        k->previewShown.join(QLatin1Char(' ')).toUtf8().constData(),
                        k->previewHidden.join(QLatin1Char(' ')).toUtf8().constData());
}

// Built on first use and not changed afterwards, which is why PrevCategoryDesc may hand out
// pointers into it. The category numbers have gaps, so a category is found by its number and not
// by its position.
const QList<TPrevCategory>& categories()
{
    static const QList<TPrevCategory> list{
        makeCategory(1, "KJYWRXXB", false, "report/rpt_kjywrxx.xml",
                     "KJYWRMC KJYWRBM NSRSBH ZGSWJG YZBM DZ DH DZXX CWFZR FRDB DJZCLX HY GSGBZE", ""),
        makeCategory(2, "NSRJCXXZB", true, "report/rpt_nsrjcxxzb.xml",
                     "GH XM ZZLX ZZHM GJ XB CSNY ZZ DH HJSZD YZBM DZYJ SFGD SFGY SFYZS GZDW XDGJM NSRZT",
                     "BMXX KJYWRBM"),
        makeCategory(3, "KJSDSBGB", true, "report/rpt_kjsdsbgb.xml",
                     "NSRXM ZZLX ZZHM SDXM QSRQ ZZRQ SRE YLBX YLOBX SYBX ZFGJJ QTMSSD MSXMHJ YXKCSY FYKCBZ ZYKCDJZE "
                     "YNSSDE SL SSKCS JMSE YNSE SJYNSE BZ BS",
                     "KJYWRBM WYSBH FFYF rowcount"),
        kindCategory("ZCGZXJMXB"),
        kindCategory("WJRYXJMXB"),
        kindCategory("WZSGRSYJJB"),
        kindCategory("QNYCXSR"),
        // Back pay has no row id to page by: its rows are loaded whole.
        makeCategory(8, "BFGZB", false, "report/rpt_bfgz.xml",
                     "GH XM ZZLX ZZHM QSRQ ZZRQ YFGZ YLBX YLOBX SYBX ZFGJJ QTMSSD MSXMHJ FYKCBZ BFE GZHJ ZYKCJZE "
                     "YNSSDE SL SSKCS YNSE JMSE YJSE SJYNSE YSBSRE CBYNSE CBBZ",
                     "KJYWRBM SDXM FFYF WYSBH"),
        kindCategory("NTBCB"),
        kindCategory("JCHTBCB"),
        kindCategory("TSHYGZXJB"),
        makeCategory(12, "FGZXJB", true, "report/rpt_fgzxj.xml",
                     "XM ZZLX ZZHM GZDW SDXM QSRQ ZZRQ SRE YXKCSF FYKCBZ SJJZE ZYKCJZE YNSSDE SL SSKCS YNSE JMSE "
                     "SJYNSE XDSL CBBZ",
                     "KJYWRBM FFYF YSBSRE CBYNSE WYSBH"),
        kindCategory("GPQQXQSRMXB"),
        makeCategory(20, "WJRYJCXXB", true, "report/rpt_wjryjcxxb.xml",
                     "GH XMZW XMYW ZZLX ZZHM XB CSNY GJ XDGJM CSDZW CSDYW JWDZZW JWDZYW LXDZ YZBM LXDH RJSJ RZQX "
                     "YJZHSJ YJLJSJ JNRZDW JNRZDWDZ JNRZDWSWDJH JNRZDWYZBM JNRZDWDH JNSPDWMC JNSPDWSWDJH JNSPDWDZ "
                     "JNSPDWYZBM JNSPDWDH JWPQDWMCZW JWPQDWMCYW JWPQDWDZZW JWPQDWDZYW SFGY NSRZT",
                     "KJYWRBM"),
        kindCategory("QYNJB"),
        makeCategory(22, "XSGZRSDB", false, "report/rpt_LimitedSalesStock.xml",
                     "XM ZZLX ZZHM SDXM QSRQ ZZRQ FFYF ZQZH GPMC GPDM MGJSJG ZRGS SJZRSRE XSGYZ HLSF YZSFHJ YNSSDE SL "
                     "SSKCS YNSE JMSE YSBSRE CBYNSE SJYNSE CBBZ",
                     "KJYWRBM GZDW WYSBH GXBZ"),
        kindCategory("TQTXBTB"),
    };
    return list;
}

// Names shown for the yes/no style codes.
QString flagText(const QString& value, const QString& one, const QString& other)
{
    return value.trimmed() == QLatin1String("1") ? one : other;
}

// Falls back to the code itself when there is no dictionary or it has no name for the code, so the
// cell does not go blank.
QString nameOr(const TBMZD* dict, const QString& code)
{
    if (!dict) return code;
    const QString mc = dict->GetMC(code);
    return mc.isEmpty() ? code : mc;
}

}  // namespace

// Null for a number outside the list; BuildSQL then gives an empty statement and LoadData returns
// false.
const TPrevCategory* PrevCategoryDesc(int category)
{
    for (const TPrevCategory& c : categories())
        if (c.Category == category) return &c;
    return nullptr;
}

// " 12 " gives 12, while an empty text or "12a" gives -1.
int PrevCategoryNumber(const QString& text)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    return ok ? n : -1;
}

// A filter of "1" is turned into "0", other values stay as given, and an empty one means no
// filter. Number is taken untrimmed, unlike Agent and Month. business_ and dictionaries_ are made
// from the members Agent and Month, so the class must declare those two first, since members are
// initialised in the order of declaration.
TTaxDataPrevProcess::TTaxDataPrevProcess(const QString& agent, const QString& month, const QString& category,
                                         const QString& number, const QString& cbbzFilter, bool byWorkMonth)
    : Agent(agent.trimmed()),
      Month(month.trimmed()),
      Category(PrevCategoryNumber(category)),
      Number(number),
      CBBZFilter(cbbzFilter == QLatin1String("1") ? QStringLiteral("0") : cbbzFilter),
      ByWorkMonth(byWorkMonth),
      // the preview reads the rules object's dictionaries only: it works in the declaration's month
      business_(std::make_unique<TIncomeBusiness>(Agent, Month, Month, TRunState{Agent, Month, Month, 0, 0})),
      dictionaries_(std::make_unique<TBMZDCtrl>(Agent))
{
}

// The query is borrowed: it is closed here but not deleted, so it must still exist when this
// object goes.
TTaxDataPrevProcess::~TTaxDataPrevProcess()
{
    if (query_) query_->Close();
    query_ = nullptr;
}

// A null query is accepted here as well; LoadData then returns false.
bool TTaxDataPrevProcess::SetQuery(TADOQuery* query)
{
    query_ = query;
    return true;
}

// Starts with a comma because BuildSQL appends it straight to the column list. Key 3 uses the
// row's ID, so its table must have one; the default joins agent, month, identity document, period
// and cbbz. Columns passed through text are converted first so that they can be concatenated in
// the given database type. ParentID is the same '-1' on each row.
QString TTaxDataPrevProcess::KeyExpression(int kind, int dbType)
{
    const QString cat = SQLConcatOperator(dbType);
    auto text = [dbType](const char* col) { return SQLColumnToText(QString::fromLatin1(col), dbType); };
    QString key;
    switch (kind) {
    case 1: key = QStringLiteral("kjywrbm") + cat + QStringLiteral("yzbm"); break;
    case 2: key = QStringLiteral("kjywrbm") + cat + text("zzlx") + cat + QStringLiteral("zzhm"); break;
    case 3: key = QStringLiteral("kjywrbm") + cat + text("ID"); break;
    default:
        key = QStringLiteral("kjywrbm") + cat + QStringLiteral("ffyf") + cat + text("zzlx") + cat + QStringLiteral("zzhm")
              + cat + text("qsrq") + cat + text("zzrq") + cat + text("cbbz");
        break;
    }
    return QStringLiteral(", ") + key + QStringLiteral(" as KeyID, '-1' as ParentID");
}

// The agent is the one condition common to all categories; the switch adds the rest and binds just
// the parameters its text names. Category 8 by pay month gives select ... from BFGZB a where
// kjywrbm = :a and wysbh = :n and ffyf = :m order by kjywrbm, qsrq, zzhm. CBBZFilter narrows only
// categories 2 and 20, and those only when BackEntry is off.
QString TTaxDataPrevProcess::BuildSQL(TDBParams* params) const
{
    const TPrevCategory* desc = PrevCategoryDesc(Category);
    if (!desc) return QString();
    TDBParams p{{QStringLiteral("a"), Agent}};
    int key = 4;
    QString cond;
    const QString byMonth = ByWorkMonth ? QStringLiteral(" and zcyf = :m") : QStringLiteral(" and ffyf = :m");
    const QString cbbz = CBBZFilter.isEmpty() ? QString() : QStringLiteral(" and cbbz = :c");
    switch (Category) {
    case 1: key = 1; break;
    case 2:
    case 20:
        // The taxpayers (the Chinese residents of category 2 only): in back-entry mode those of
        // the month, else those of the declaration.
        key = 2;
        cond = Category == 2 ? QStringLiteral(" and gj = '156' and sfyzs = 1 and drbz <> 0 and scbz = 0")
                             : QStringLiteral(" and scbz = 0");
        // The month has to lie between sdyf and bdyf, both included: a person with 201001 and
        // 201012 is listed for 201012 but not for 201101. Number and CBBZFilter play no part in
        // this mode.
        if (BackEntry) {
            cond += QStringLiteral(" and sdyf <= :m and bdyf >= :m");
            p << TDBParam{QStringLiteral("m"), Month};
        } else {
            cond += QStringLiteral(" and wysbh = :n") + cbbz;
            p << TDBParam{QStringLiteral("n"), Number};
            if (!cbbz.isEmpty()) p << TDBParam{QStringLiteral("c"), CBBZFilter};
        }
        break;
    case 3:
        key = 3;
        // By work month this category has no month condition at all, so :m must not be bound
        // either; the two tests of ByWorkMonth belong together.
        cond = QStringLiteral(" and wysbh = :n") + (ByWorkMonth ? QString() : QStringLiteral(" and ffyf = :m"))
               + QStringLiteral(" order by kjywrbm, sdxm, zzhm");
        p << TDBParam{QStringLiteral("n"), Number};
        if (!ByWorkMonth) p << TDBParam{QStringLiteral("m"), Month};
        break;
    default:
        // Category 12 takes its key from the row ID; the others that come here use the composed
        // key.
        key = Category == 12 ? 3 : 4;
        cond = QStringLiteral(" and wysbh = :n") + byMonth + QStringLiteral(" order by kjywrbm, qsrq, zzhm");
        p << TDBParam{QStringLiteral("n"), Number} << TDBParam{QStringLiteral("m"), Month};
        break;
    }
    QString columns = ExpandTableColumns(desc->Table, QStringLiteral("a.*"));
    // A paged category is paged by its row id, which the statement must give.
    if (desc->Paged) {
        const QStringList* cat = CatalogColumns(desc->Table);
        // Added only when the catalogue knows the table and lists no ID for it; the test ignores
        // case so that a column listed as id is not selected twice.
        if (cat && !cat->contains(QStringLiteral("ID"), Qt::CaseInsensitive)) columns += QStringLiteral(", a.ID");
    }
    if (params) *params = p;
    return QStringLiteral("select ") + columns + KeyExpression(key, gdtLocalDBType) + QStringLiteral(" from ")
           + desc->Table + QStringLiteral(" a where kjywrbm = :a") + cond;
}

// False without a query or for an unknown category, before anything is run.
bool TTaxDataPrevProcess::LoadData()
{
    if (!query_) return false;
    TDBParams params;
    const QString sql = BuildSQL(&params);
    if (sql.isEmpty()) return false;
    // The object's own Paged decides here, while BuildSQL goes by the category's flag when it adds
    // the row ID, so the two should agree when paging is on.
    if (Paged) {
        query_->SetSQL(sql);
        // The page call is given only the text, the query and PageProp, so the parameters have to
        // be on the query beforehand. This path does not go through ExecIncomeSQL and writes the
        // log entry itself; the entry holds the statement without the parameter values.
        query_->SetParams(params);
        if (SQLLogEnabled()) WriteIncomeSQLLog(sql);
        return ExecADODivPageQuery(sql, *query_, PageProp);
    }
    return ExecIncomeSQL(sql, *query_, true, params);
}

// The field name is compared in upper case, so its spelling in the caller does not matter. A field
// that no test names returns its value unchanged.
QString TTaxDataPrevProcess::DisplayText(const QString& field, const QString& value) const
{
    const QString f = field.toUpper();
    if (f == QLatin1String("ZGSWJG")) return nameOr(dictionaries_->SWJG.get(), value);
    if (f == QLatin1String("DJZCLX")) return nameOr(dictionaries_->DJLX.get(), value);
    if (f == QLatin1String("HY")) return nameOr(dictionaries_->HGYE.get(), value);
    if (f == QLatin1String("ZZLX")) {
        // This code has a fixed name that must win over the dictionary, so it is tested first.
        if (value.trimmed() == QLatin1String("50")) return QStringLiteral("上市公司股东组");
        return nameOr(business_->IdTypes.get(), value);
    }
    if (f == QLatin1String("GJ")) return nameOr(business_->Countries.get(), value);
    if (f == QLatin1String("SDXM")) return nameOr(business_->IncomeItems.get(), value);
    if (f == QLatin1String("BS") || f == QLatin1String("CBBZ")) return nameOr(dictionaries_->BGBS.get(), value);
    if (f == QLatin1String("SYGS")) return nameOr(business_->Formulas.get(), value);
    // Matches the currency columns BZ1 to BZ4. The length test keeps out the remark column BZ,
    // whose text must be shown as it is.
    if (f.size() == 3 && f.startsWith(QLatin1String("BZ"))) {
        if (value.trimmed().isEmpty() || value.trimmed() == QLatin1String("-1")) return QStringLiteral("无");
        return nameOr(business_->Currencies.get(), value);
    }
    if (f == QLatin1String("XDSL") || f == QLatin1String("SFGD") || f == QLatin1String("XDGJM"))
        return flagText(value, QStringLiteral("是"), QStringLiteral("否"));
    // Only "2" gives 女; any other value, an empty one included, shows as 男.
    if (f == QLatin1String("XB"))
        return value.trimmed() == QLatin1String("2") ? QStringLiteral("女") : QStringLiteral("男");
    if (f == QLatin1String("SFGY")) return flagText(value, QStringLiteral("雇员"), QStringLiteral("非雇员"));
    if (f == QLatin1String("SFYZS")) return flagText(value, QStringLiteral("有住所"), QStringLiteral("无住所"));
    if (f == QLatin1String("NSRZT")) return flagText(value, QStringLiteral("非正常"), QStringLiteral("正常"));
    return value;
}
