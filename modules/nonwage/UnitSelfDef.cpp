// Items, rules, look-ups and the row stores of the non-wage income and restricted-share rows.
#include "nonwage/UnitSelfDef.h"

#include "IncomeHelpers.h"
#include "Palvere.h"
#include "TesselTreeList.h"
#include "Vashel.h"
#include "c_consterror.h"
#include "f_BusinFunc.h"
#include "f_Encoding.h"
#include "f_SysUnit.h"
#include "Tessel.h"

#include <QAbstractButton>
#include <QWidget>
#include <pugixml.hpp>

// Computes, reads and writes two kinds of income rows, non-wage income and restricted-share
// transfers, for the agent, month and mode held in a TRunState. Item names, limits, agreement
// rates and tax formulas come from XML documents per agent; LoadSdxmLists has to run before item
// names resolve, and LoadTaxFormulas gives the tax engine its formulas. A non-wage row goes
// through the deduction and donation rules first and the tax rules second. Inserts, updates and
// deletes end in execWrite, which a test hook can refuse. Mode 2 is a correction: the declared
// income and tax travel in YSBSRE and CBYNSE, and the tables keep the income difference.
QStringList glsSdxmdm;
// Runs parallel to glsSdxmdm: entry i here names the code at entry i there. Change both lists
// together, because the look-ups find an index in one and use it in the other.
QStringList glsSdxmmc;
// Keeps its last value when document 1016 cannot be loaded or its amount does not parse.
Currency gcXSFZGED;
// The last statement QueryFGZXJList built from a filter. It is replaced together with
// gLastListParams, because a statement passed back to that function takes its values from there.
QString gsLastListSQL;
TDBParams gLastListParams;
// When set, QueryFGZXJList fetches through the paged query described by gListPageProp; otherwise
// it runs the statement as a whole.
bool gbListPaged = false;
TDataDivPageProp gListPageProp;

namespace {

// While this is empty every write is allowed.
std::function<bool(const QString&)> gWriteHook;

QString S(const char* s)
{
    return QString::fromUtf8(s);
}

// Runs one write statement with bound values; false when it fails or the test hook refuses it.
bool execWrite(TADOQuery& q, const QString& sql, const TDBParams& params)
{
    // The hook is asked before the statement reaches the database, so a refusal looks to callers
    // like a failed write and leaves the data as it was.
    if (gWriteHook && !gWriteHook(sql)) return false;
    return ExecADOQuery(sql, q, false, params);
}

// Names are given without the colon of the statement: {"a", x} is the value of :a. One entry
// serves a name that the statement uses more than once.
TDBParams P(std::initializer_list<std::pair<const char*, QVariant>> list)
{
    TDBParams p;
    for (const auto& [n, v] : list) p.append({QString::fromLatin1(n), v});
    return p;
}

Currency cur(TADOQuery& q, const char* name)
{
    return Currency::FromDouble(q.FieldByName(QString::fromLatin1(name)).AsFloat());
}

// A positive limit cuts the text by GBK bytes, in which a Chinese character takes two; zero keeps
// the text whole.
QString txt(TADOQuery& q, const char* name, int bytes = 0)
{
    const QString s = q.FieldByName(QString::fromLatin1(name)).AsString();
    return bytes > 0 ? GbkLeft(s, bytes) : s;
}

int num(TADOQuery& q, const char* name)
{
    return q.FieldByName(QString::fromLatin1(name)).AsInteger();
}

// The time of day is dropped, so dates read from the tables compare as whole days.
TDateTime date(TADOQuery& q, const char* name)
{
    return DateOf(q.FieldByName(QString::fromLatin1(name)).AsDateTime());
}

// Money written with two decimals / the rate with four.
QVariant money2(Currency c)
{
    // the cents as Text2 writes them (half away from zero), without the text
    const qint64 a = c.Units() < 0 ? -c.Units() : c.Units();
    // Units are ten-thousandths, so 100 of them make a cent and a rest of 50 or more rounds up:
    // 12.3450 is 123450 units, that is 1234 cents with 50 left over, written as 12.35.
    const qint64 cents = a / 100 + (a % 100 >= 50 ? 1 : 0);
    const double v = double(cents) / 100.0;
    // The sign was removed for the rounding and comes back here. An amount such as -0.0049 has no
    // cents left and gives a plain 0, not a negative zero.
    return c.Units() < 0 && cents != 0 ? -v : v;
}
QVariant money(Currency c)
{
    return c.ToDouble();
}

QString isoDate(TDateTime d)
{
    return DateToIso(d);
}

// Finds the element that holds the Row entries: the root if it is called Record in any letter
// case, else its first child of that name, else the root itself. Callers therefore get a usable
// node for each of these layouts.
pugi::xml_node recordOf(pugi::xml_document& doc)
{
    pugi::xml_node root = doc.document_element();
    if (QString::fromUtf8(root.name()).compare(QStringLiteral("Record"), Qt::CaseInsensitive) == 0) return root;
    for (pugi::xml_node n : root.children())
        if (QString::fromUtf8(n.name()).compare(QStringLiteral("Record"), Qt::CaseInsensitive) == 0) return n;
    return root;
}

bool loadDoc(const QString& agent, const QString& id, pugi::xml_document& doc)
{
    const QString xml = GetConfigXML(id, agent);
    if (xml.isEmpty()) return false;
    const QByteArray bytes = xml.toUtf8();
    // load_buffer makes its own copy of the data, so the nodes stay valid after bytes is gone. XML
    // that does not parse gives false, like an empty document.
    return bool(doc.load_buffer(bytes.constData(), size_t(bytes.size()), pugi::parse_default, pugi::encoding_utf8));
}

}  // namespace

// Passing an empty function removes the hook again.
void SetNonWageWriteHook(std::function<bool(const QString& sql)> hook)
{
    gWriteHook = std::move(hook);
}

// Puts the hook's question without running anything, for writes that do not go through execWrite.
bool NonWageWriteAllowed(const QString& sql)
{
    return !gWriteHook || gWriteHook(sql);
}

// ---- Items ------------------------------------------------------------------------------------

const std::vector<TNonWageItem>& NonWageItems()
{
    using B = TNonWageBase;
    using R = TNonWageRate;
    using H = TNonWageHint;
    // The rules below read their choices from this table: which amounts a row keeps, what the
    // taxable base is and where the rate comes from. The values are positional and have to follow
    // the field order of TNonWageItem. The table is built once, so the pointers NonWageItem hands
    // out stay valid while the program runs.
    static const std::vector<TNonWageItem> items = {
        {QStringLiteral("0401"), S("劳务报酬"), 1, true, true, true, B::IncomeLessFeesAndDeduction, R::Engine, false,
         H::InsuranceAgent, 365},
        {QStringLiteral("0501"), S("稿酬所得"), 2, false, true, true, B::IncomeLessDeduction, R::Engine, false, H::None, 303},
        {QStringLiteral("0601"), S("特许权使用费所得"), 3, true, true, true, B::IncomeLessFeesAndDeduction, R::Agreement,
         false, H::None, 303},
        {QStringLiteral("0701"), S("利息股息红利所得"), 4, false, false, false, B::Income, R::Agreement, true,
         H::Shareholder, 320},
        {QStringLiteral("0801"), S("财产租赁所得"), 5, true, false, true, B::IncomeLessFeesAndDeduction, R::RentChoice,
         false, H::None, 303},
        {QStringLiteral("0901"), S("财产转让所得"), 6, true, false, false, B::IncomeLessFees, R::Engine, false, H::None, 303},
        {QStringLiteral("1001"), S("偶然所得"), 7, false, false, false, B::Income, R::Engine, false, H::None, 303},
        {QStringLiteral("9901"), S("其他所得"), 8, false, false, false, B::Income, R::Engine, false, H::None, 303},
    };
    return items;
}

// Blanks around the code are ignored. An unknown code gives null, which the calculations below
// take as nothing to do.
const TNonWageItem* NonWageItem(const QString& code)
{
    const QString c = code.trimmed();
    for (const TNonWageItem& i : NonWageItems())
        if (i.Code == c) return &i;
    return nullptr;
}

// Gives 255 for an unknown code, outside the table's positions 1 to 8.
int GetSdxmIndex(const QString& code)
{
    const TNonWageItem* i = NonWageItem(code);
    return i ? i->Position : 255;
}

// ---- ID types -----------------------------------------------------------------------------------

QString GetZZLXName(int code)
{
    switch (code) {
    case 10: return S("身份证");
    case 20: return S("护照");
    case 30: return S("军官证");
    case 40: return S("士兵证");
    case 50: return S("上市公司股东组");
    case 99: return S("外籍人编码");
    // Code 90 ends up here as well. GetZZLXCode returns 90 for a text it does not know, so 其他
    // becomes 90 and reads as 其他 again.
    default: return S("其他");
    }
}

void GetZZLXName(int code, QString& name)
{
    name = GetZZLXName(code);
}

int GetZZLXCode(const QString& text)
{
    const QString t = text.trimmed();
    static const std::pair<const char*, int> names[] = {{"身份证", 10}, {"护照", 20},         {"军官证", 30},
                                                        {"士兵证", 40}, {"外籍人编码", 99}, {"上市公司股东组", 50}};
    // The code written as a number is accepted beside the name: "身份证" and "10" both give 10.
    for (const auto& [n, c] : names)
        if (t == S(n) || t == QString::number(c)) return c;
    return 90;
}

// ---- Documents ----------------------------------------------------------------------------------

void LoadSdxmLists(const QString& agent)
{
    // Both lists are emptied before the document is loaded, so after a failure the look-ups find
    // nothing instead of the names of another agent.
    glsSdxmdm.clear();
    glsSdxmmc.clear();
    pugi::xml_document doc;
    if (!loadDoc(agent, QStringLiteral("1001"), doc)) return;
    for (pugi::xml_node row : recordOf(doc).children("Row")) {
        const QString code = QString::fromUtf8(row.attribute("Sdxmdm").value());
        QString name = QString::fromUtf8(row.attribute("Sdxmmc").value());
        // The name of this item loses its separators, so that 利息、股息、红利所得 becomes 利息股息红利所得, the
        // spelling used in NonWageItems. Texts passed to GetSdxmCode have to use the form without
        // separators too.
        if (code == QLatin1String("0701")) {
            name.remove(QLatin1Char(','));
            name.remove(QChar(0xFF0C));
            name.remove(QChar(0x3001));
        }
        glsSdxmdm << code;
        glsSdxmmc << name;
    }
}

void LoadZHCSLimits(const QString& agent)
{
    pugi::xml_document doc;
    if (!loadDoc(agent, QStringLiteral("1016"), doc)) return;
    Currency c;
    // The element is looked up directly under the document element, without recordOf. A missing
    // element yields an empty text; the limit is replaced only after a successful parse.
    if (Currency::TryParse(QString::fromUtf8(doc.document_element().child("XSFZGED").text().get()), c)) gcXSFZGED = c;
}

// Returns the rates as the document writes them, unparsed and in document order. An empty list
// means either that the document did not load or that it has no rows.
QStringList GetAgreementRates(const QString& agent)
{
    QStringList out;
    pugi::xml_document doc;
    if (!loadDoc(agent, QStringLiteral("1005"), doc)) return out;
    for (pugi::xml_node row : recordOf(doc).children("Row")) out << QString::fromUtf8(row.attribute("Xdgsl").value());
    return out;
}

void GetSdxmCode(const QString& text, QString& code)
{
    // The text may be a name or already a code. Names are tried first, then the codes, and a text
    // found in neither list gives an empty code.
    int i = glsSdxmmc.indexOf(text);
    if (i >= 0 && i < glsSdxmdm.size()) code = glsSdxmdm[i];
    else if (glsSdxmdm.contains(text)) code = text;
    else code.clear();
}

QString GetSdxmCode(const QString& text)
{
    QString c;
    GetSdxmCode(text, c);
    return c;
}

void GetSdxmName(const QString& code, QString& name)
{
    const int i = glsSdxmdm.indexOf(code);
    name = i >= 0 && i < glsSdxmmc.size() ? glsSdxmmc[i] : QString();
}

QString GetSdxmName(const QString& code)
{
    QString n;
    GetSdxmName(code, n);
    return n;
}

// ---- Row records ------------------------------------------------------------------------------

void InitFGZXJRow(const TRunState& run, TRec_FGZXJ& row)
{
    // Valid and ZCYF outlive the reset: they are saved, the record is replaced by a fresh one, and
    // they are put back. Everything else returns to its default, with today as both dates and the
    // mode taken from the run.
    const bool valid = row.Valid;
    const QString zcyf = row.ZCYF;
    row = TRec_FGZXJ();
    row.Valid = valid;
    row.ZCYF = zcyf;
    row.QSRQ = row.ZZRQ = Today();
    row.CBBZ = run.CBBZ;
}

void CopyFGZXJRow(const TRec_FGZXJ& s, TRec_FGZXJ& d)
{
    // Copies field by field, leaving Valid, ID, CBBZ, ZCYF, ZCID, YSBSRE and CBYNSE of the target
    // alone. LoadDeclaredFGZXJRow relies on this and sets several of them itself afterwards, so a
    // field added here also changes what a correction takes over.
    d.KJYWRBM = s.KJYWRBM;
    d.XM = s.XM;
    d.ZZLX = s.ZZLX;
    d.ZZHM = s.ZZHM;
    d.GZDW = s.GZDW;
    d.SDXM = s.SDXM;
    d.QSRQ = s.QSRQ;
    d.ZZRQ = s.ZZRQ;
    d.FFYF = s.FFYF;
    d.SRE = s.SRE;
    d.YXKCSF = s.YXKCSF;
    d.FYKCBZ = s.FYKCBZ;
    d.SJJZE = s.SJJZE;
    d.ZYKCJZE = s.ZYKCJZE;
    d.YNSSDE = s.YNSSDE;
    d.SL = s.SL;
    d.SSKCS = s.SSKCS;
    d.YNSE = s.YNSE;
    d.JMSE = s.JMSE;
    d.SJYNSE = s.SJYNSE;
    d.XDSL = s.XDSL;
    d.WYSBH = s.WYSBH;
    d.GXBZ = s.GXBZ;
}

void ClearFGZXJAmounts(TRec_FGZXJ& row)
{
    // The work unit and the item are emptied along with the amounts. The taxpayer keys, the dates
    // and the agreement flag XDSL stay.
    row.GZDW.clear();
    row.SDXM.clear();
    row.SRE = row.YXKCSF = row.FYKCBZ = row.SJJZE = row.ZYKCJZE = row.YNSSDE = row.SL = row.SSKCS = row.YNSE =
        row.JMSE = row.SJYNSE = row.YSBSRE = row.CBYNSE = Currency();
}

void InitXSGZRRow(const TRunState& run, TRec_XSGZR& row)
{
    // As in InitFGZXJRow, two fields are carried over the reset, here Accepted and ZCYF.
    const bool acc = row.Accepted;
    const QString zcyf = row.ZCYF;
    row = TRec_XSGZR();
    row.Accepted = acc;
    row.ZCYF = zcyf;
    row.QSRQ = row.ZZRQ = Today();
    row.CBBZ = run.CBBZ;
}

void CopyXSGZRRow(const TRec_XSGZR& s, TRec_XSGZR& d)
{
    // Unlike CopyFGZXJRow this assigns the whole record, ids included, so the target's Accepted
    // flag has to be saved and restored. The item is forced to 0904 whatever the source holds.
    const bool acc = d.Accepted;
    d = s;
    d.Accepted = acc;
    d.SDXM = QStringLiteral("0904");
}

void ClearXSGZRShareFields(TRec_XSGZR& row)
{
    // Clears the security account, the stock and the amounts, while the taxpayer, the work unit
    // and the dates remain.
    row.ZQZH.clear();
    row.GPDM.clear();
    row.GPMC.clear();
    row.MGJSJG = Currency();
    row.ZRGS = 0;
    row.SJZRSRE = row.XSGYZ = row.HLSF = row.YZSFHJ = row.YNSSDE = row.SL = row.YNSE = row.JMSE = row.YSBSRE =
        row.CBYNSE = row.SJYNSE = row.SSKCS = Currency();
}

// ---- Rules ------------------------------------------------------------------------------------

bool LoadTaxFormulas(const QString& agent)
{
    const QString xml = GetConfigXML(QStringLiteral("1002"), agent);
    // An empty document returns false before the engine is called, so the engine is not handed an
    // empty text.
    return !xml.isEmpty() && Get_Xml_Jsgs_Pchar_Ready(xml);
}

TEngineResult EngineTax(const QString& month, const QString& item, Currency taxable)
{
    TEngineResult r;
    // A loss is taxed as zero, so the engine is not given a negative amount.
    if (taxable.IsNegative()) taxable = Currency();
    // The month is set in the engine before the calculation, because the call below does not carry
    // it as an argument.
    set_jsgs_sdyf(month);
    QString r5, r6, r7, r8, r9, r10;
    r.Ok = Get_YouSe(item, QStringLiteral("1"), taxable.Shortest(), QString(), r5, r6, r7, r8, r9, r10);
    if (!r.Ok) return r;
    Currency c;
    // The engine gives the rate as a fraction while the rows keep a percentage, so "0.2" becomes
    // 20. Each result is parsed by itself, and a text that does not parse leaves that field at its
    // default although Ok is true.
    if (Currency::TryParse(r9, c)) r.Rate = c.MulInt(100);
    if (Currency::TryParse(r10, c)) r.Quick = c;
    if (Currency::TryParse(r7, c)) r.Tax = c;
    return r;
}

Currency FeeDeduction(const TNonWageItem& item, Currency sre, Currency fees)
{
    if (!item.FeeDeduction) return Currency();
    const Currency base = sre - fees;
    // Up to 4000 after fees the deduction is a flat 800, above that 20 percent. Income 5000 with
    // fees 500 leaves 4500 and gives 900; at exactly 4000 both rules give 800. A base below 800
    // still yields 800, so the amounts derived from it can turn negative.
    return base <= Currency::FromInt(4000) ? Currency::FromInt(800) : base.Mul(0.2);
}

Currency DonationBase(const TNonWageItem& item, Currency sre, Currency fees, Currency fee)
{
    // The item's base decides what is taken off. With income 5000, fees 500 and a deduction of 900
    // the result is 3600, 4100, 4500 or, for a plain income item, the full 5000. Nothing is
    // clamped here, so callers have to expect a negative base.
    switch (item.Base) {
    case TNonWageBase::IncomeLessFeesAndDeduction: return sre - fees - fee;
    case TNonWageBase::IncomeLessDeduction: return sre - fee;
    case TNonWageBase::IncomeLessFees: return sre - fees;
    case TNonWageBase::Income: break;
    }
    return sre;
}

Currency TaxableIncome(const TNonWageItem& item, const TRec_FGZXJ& row)
{
    // For the item with this flag, ID type 50 is taxed on half the income, and the donation is not
    // subtracted: 10000 gives 5000.
    if (item.ShareholderHalf && row.ZZLX == 50) return row.SRE.Mul(0.5);
    // Reads FYKCBZ and ZYKCJZE as they stand in the row, so the deduction and donation step has to
    // run first. The result may be negative; both callers here raise it to zero.
    return DonationBase(item, row.SRE, row.YXKCSF, row.FYKCBZ) - row.ZYKCJZE;
}

void CalcFGZXJDeduction(TRec_FGZXJ& row)
{
    const TNonWageItem* item = NonWageItem(row.SDXM);
    if (!item) return;
    // Amounts the item does not keep are zeroed before anything is derived, since the fee
    // deduction and the donation limit both depend on the fees.
    if (!item->KeepsFees) row.YXKCSF = Currency();
    if (!item->KeepsRelief) row.JMSE = Currency();
    row.FYKCBZ = FeeDeduction(*item, row.SRE, row.YXKCSF);
    // Donations count up to 30 percent of the base. Income 10000 without fees, for an item with
    // the fee deduction, has a deduction of 2000, a base of 8000 and a limit of 2400, so a
    // donation of 2000 is allowed in full.
    const Currency limit = DonationBase(*item, row.SRE, row.YXKCSF, row.FYKCBZ).Mul(0.3);
    if (row.SJJZE <= limit) {
        row.ZYKCJZE = row.SJJZE;
    } else if (row.ZYKCJZE > row.SJJZE) {
        // An allowed amount larger than the donation itself is replaced by the limit: with the
        // limit 2400, a donation of 3000 and an allowed 5000 give 2400. Where the base has
        // deductions it can be negative, and the limit with it, so the result is raised to zero.
        row.ZYKCJZE = limit;
        if (item->Base != TNonWageBase::Income && row.ZYKCJZE.IsNegative()) row.ZYKCJZE = Currency();
    }
}

bool IsForeignTaxpayerNo(const QString& agent, int zzlx, const QString& zzhm)
{
    // True needs a row whose gj is filled and differs from '156': an SQL comparison with NULL does
    // not match. A failed query also gives false, so the caller then treats the taxpayer as not
    // foreign.
    TADOQuery q;
    return ExecADOQuery(QStringLiteral("Select gj from nsrjcxxzb where kjywrbm = :a and zzlx = :t and zzhm = :h and "
                                       "gj <> '156'"),
                        q, true, P({{"a", agent}, {"t", zzlx}, {"h", zzhm}})) &&
           !q.IsEmpty();
}

bool IsForeignTaxpayer(const TRec_FGZXJ& row)
{
    return IsForeignTaxpayerNo(row.KJYWRBM, row.ZZLX, row.ZZHM);
}

bool CheckAgreementRate(const QString& agent, TRec_FGZXJ& row, QStringList& messages)
{
    const QString who = S("证照类型[") + GetZZLXName(row.ZZLX) + S("]证照号码[") + row.ZZHM + S("]的纳税人");
    // The nationality is tested first, so a taxpayer who is not foreign is refused even where the
    // agent has no list of rates.
    if (!IsForeignTaxpayer(row)) {
        messages << who + S("不是外籍人,不能使用协定税率!");
        return false;
    }
    const QStringList rates = GetAgreementRates(agent);
    // Without a list of rates there is nothing to compare with, and the rate of the row is
    // accepted.
    if (rates.isEmpty()) return true;
    for (const QString& r : rates) {
        Currency c;
        // Rates are compared as amounts, not as text, so "10" in the document matches 10.00 in the
        // row. An entry that does not parse is passed over.
        if (Currency::TryParse(r, c) && c == row.SL) return true;
    }
    messages << who + S("使用的不是协定税率,请检查!");
    return false;
}

bool CalcFGZXJTax(const TRunState& run, TRec_FGZXJ& row, const QString& prefix, QStringList& messages)
{
    // Wraps the ready text in a function for the overload below. Capturing by reference is enough,
    // because the prefix is used only during this call.
    return CalcFGZXJTax(run, row, [&prefix] { return prefix; }, messages);
}

bool CalcFGZXJTax(const TRunState& run, TRec_FGZXJ& row, const std::function<QString()>& prefix, QStringList& messages)
{
    // An unknown item returns true with the row unchanged; the caller cannot take true as proof
    // that a tax was calculated.
    const TNonWageItem* item = NonWageItem(row.SDXM);
    if (!item) return true;
    // The work is done on a copy that replaces the row only at the end, so a refused row keeps the
    // amounts it came with.
    TRec_FGZXJ w = row;
    w.YNSSDE = TaxableIncome(*item, w);
    if (w.YNSSDE.IsNegative()) w.YNSSDE = Currency();
    auto fromEngine = [&](bool rate) {
        const TEngineResult r = EngineTax(run.SDYF, item->Code, w.YNSSDE);
        if (!r.Ok) {
            // The prefix is a function so that its text is built only when there is a message to
            // write, which spares the work for rows without errors.
            messages << prefix() + S("计算应纳税额失败：") + Vashel_LastError();
            return false;
        }
        // The rent choice passes false here to keep the rate the row came with, and takes just the
        // quick deduction and the tax from the engine.
        if (rate) w.SL = r.Rate;
        w.SSKCS = r.Quick;
        w.YNSE = r.Tax;
        return true;
    };
    switch (item->Rate) {
    case TNonWageRate::Engine:
        if (!fromEngine(true)) return false;
        break;
    case TNonWageRate::Agreement:
        // With an agreement rate the engine is not asked: the rate is checked against the agent's
        // list, and the row's own rate, quick deduction and tax are kept. Otherwise the engine
        // supplies all three.
        if (w.XDSL == 1) {
            if (!CheckAgreementRate(run.Agent, w, messages)) return false;
        } else if (!fromEngine(true)) {
            return false;
        }
        break;
    case TNonWageRate::RentChoice:
        // A rent row may carry 20 or 10 percent. At 20 the engine calculates the tax, at 10 the
        // row's own tax and quick deduction stay, and any other rate is refused.
        if (w.SL == Currency::FromInt(20)) {
            if (!fromEngine(false)) return false;
        } else if (w.SL != Currency::FromInt(10)) {
            messages << prefix() + GetErrMsgByCode(6312059);
            return false;
        }
        break;
    }
    // Relief may use up the tax but not exceed it: a tax of 100 with relief of 100 leaves 0, while
    // relief of 150 refuses the row.
    if (w.YNSE < w.JMSE) {
        messages << prefix() + GetErrMsgByCode(6312061);
        return false;
    }
    w.SJYNSE = w.YNSE - w.JMSE;
    if (w.SJYNSE.IsNegative()) w.SJYNSE = Currency();
    row = w;
    return true;
}

bool CalcXSGZRRow(const TRunState& run, TRec_XSGZR& row)
{
    // Price × shares past what the income column takes (999,999,999.99) refuses the row: a
    // wrapped product would store a wrong income and tax.
    Currency income;
    // The check precedes the first assignment, so a refused row is left exactly as it was.
    // TryMulInt reports a product that does not fit, and the second test applies the limit of the
    // column.
    if (!row.MGJSJG.TryMulInt(row.ZRGS, income) || income > Currency::FromUnits(kImportAmountLimitUnits)) return false;
    row.SJZRSRE = income;
    if (row.SJZRSRE.IsNegative()) row.SJZRSRE = Currency();
    // Entering either the original value or the fees makes their sum the cost. With both at zero
    // the cost is 15 percent of the income, rounded to cents: 1000 shares at 10.00 give 10000.00,
    // a cost of 1500.00 and a taxable 8500.00.
    if (!row.XSGYZ.IsZero() || !row.HLSF.IsZero()) row.YZSFHJ = row.XSGYZ + row.HLSF;
    else row.YZSFHJ = RoundToDigits(-2, row.SJZRSRE.Mul(0.15));
    row.YNSSDE = row.SJZRSRE - row.YZSFHJ;
    if (row.YNSSDE.IsNegative()) row.YNSSDE = Currency();
    // The engine is asked with item 0901, while the row itself is stored as 0904; the two codes
    // are not interchangeable here.
    const TEngineResult r = EngineTax(run.SDYF, QStringLiteral("0901"), row.YNSSDE);
    row.YNSE = r.Tax;
    // The rate and quick deduction stay as entered or imported: the tax is the engine's.
    row.SJYNSE = row.YNSE - row.JMSE - row.CBYNSE;
    row.SDXM = QStringLiteral("0904");
    return true;
}

void CalcFGZXJDonation(TFGZXJInput& in)
{
    TRec_FGZXJ& r = in.Row;
    // The limit is reset first, so an unknown item does not leave the limit of the previous one in
    // the dialog's data.
    in.DonationLimit = Currency();
    const TNonWageItem* item = NonWageItem(r.SDXM);
    if (!item) return;
    if (!item->KeepsFees) r.YXKCSF = Currency();
    // The same limit as in CalcFGZXJDeduction, but an allowed amount already in the row is not
    // kept: each call sets it again from the donation and the limit.
    r.FYKCBZ = FeeDeduction(*item, r.SRE, r.YXKCSF);
    const Currency limit = DonationBase(*item, r.SRE, r.YXKCSF, r.FYKCBZ).Mul(0.3);
    in.DonationLimit = limit;
    if (r.SJJZE <= limit) {
        // A donation within the limit is allowed in full, and the field for the allowed amount is
        // closed because there is nothing to choose.
        r.ZYKCJZE = r.SJJZE;
        in.AllowedEnabled = false;
    } else {
        // Above the limit the allowed amount starts at the limit and its field opens. With a limit
        // of 2400, a donation of 3000 proposes 2400. The field closes again where the base leaves
        // nothing to allow.
        r.ZYKCJZE = limit;
        in.AllowedEnabled = true;
        if (item->Base != TNonWageBase::Income) {
            if (r.ZYKCJZE.IsNegative()) {
                r.ZYKCJZE = Currency();
                in.AllowedEnabled = false;
            }
        } else if (r.ZYKCJZE.IsZero()) {
            in.AllowedEnabled = false;
        }
    }
}

void CalcFGZXJInput(const TRunState& run, TFGZXJInput& in)
{
    // Expects FYKCBZ and ZYKCJZE to be current, as CalcFGZXJDonation leaves them; neither is
    // calculated here, though both enter the taxable income.
    TRec_FGZXJ& r = in.Row;
    in.Rates.clear();
    const TNonWageItem* item = NonWageItem(r.SDXM);
    if (!item) return;
    TRec_FGZXJ t = r;
    // The shareholder tick is expressed as ID type 50 on a copy, so the income is halved without
    // changing the taxpayer's real ID type in the row.
    if (item->ShareholderHalf && in.Shareholder) t.ZZLX = 50;
    r.YNSSDE = TaxableIncome(*item, t);
    if (r.YNSSDE.IsNegative()) r.YNSSDE = Currency();
    const TEngineResult e = EngineTax(run.SDYF, item->Code, r.YNSSDE);
    const Currency hundred = Currency::FromInt(100);
    // The rate is a percentage, and 100 units are 0.01, which turns it into a fraction: 8000 at 10
    // gives 80000, then 800.
    auto byRate = [&](Currency rate) { return r.YNSSDE.Mul(rate).Mul(Currency::FromUnits(100)); };
    bool reliefOff = false;
    switch (item->Rate) {
    case TNonWageRate::Engine:
        // The rate follows from the engine alone, so the list gets that single rate and cannot be
        // changed.
        in.RateEnabled = false;
        in.Rates << e.Rate.Text2();
        r.SL = e.Rate;
        r.SSKCS = e.Quick;
        r.YNSE = e.Tax;
        break;
    case TNonWageRate::Agreement:
        in.RateEnabled = true;
        // Until the agreement list is in use the engine's rate applies and is kept in StdRate.
        // With the list, the rate already in the row is used and the tax is taken directly from
        // it, without a quick deduction.
        if (!in.AgreementList) {
            in.StdRate = e.Rate;
            in.Rates << e.Rate.Text2();
            r.SL = e.Rate;
            r.SSKCS = e.Quick;
            r.YNSE = e.Tax;
        } else {
            r.SSKCS = Currency();
            r.YNSE = byRate(r.SL);
            // For dividends under an agreement rate the relief is left out of the final tax below.
            reliefOff = item->Code == QLatin1String("0701");
        }
        break;
    case TNonWageRate::RentChoice:
        in.RateEnabled = true;
        // Any rate other than 10 is turned into 20, so a row without a rate starts at 20. At 10
        // the tax is the plain percentage; at 20 it is the engine's.
        if (r.SL == Currency::FromInt(10)) {
            r.SSKCS = Currency();
            r.YNSE = byRate(r.SL);
        } else {
            r.SL = Currency::FromInt(20);
            r.SSKCS = e.Quick;
            r.YNSE = e.Tax;
        }
        break;
    }
    (void)hundred;
    // The tax paid on the declared row comes off here too, so a correction shows what is still
    // owed: a tax of 540 with 440 already paid and no relief gives 100. A negative result is left
    // as it is.
    r.SJYNSE = reliefOff ? r.YNSE - r.CBYNSE : r.YNSE - r.JMSE - r.CBYNSE;
}

// ---- Month state ---------------------------------------------------------------------------------

bool IsMonthEditable(const TRunState& run, TADOQuery& q)
{
    // The declaration is looked up under the later of the accounting month and the income month.
    const QString month = LaterMonth(run.AccountantYM, run.SDYF);
    const QString& agent = run.Agent;
    // Outside corrections, a declaration of the month that matches these states locks it. A failed
    // query counts as locked too.
    if (run.CBBZ != 2) {
        const bool ok = ExecADOQuery(
            QStringLiteral("Select * From SBZB,SBCB where SBYF=:m and SBBZ=1 and SBZB.kjywrbm=:a and "
                           "SBZB.wysbh=SBCB.wysbh and SBZB.KJYWRBM=SBCB.KJYWRBM and (sbfk in (0,1,5,7,12) or "
                           "(sbfk=3 and (not SBCB.lbid in(1,2))) or (sbfk=10 and (not SBCB.lbid in(1,2))))"),
            q, true, P({{"m", month}, {"a", agent}}));
        return ok && q.IsEmpty();
    }
    const TDBParams p = P({{"a", agent}, {"m", month}, {"s", run.SDYF}});
    if (!ExecADOQuery(QStringLiteral("select 1 from sbfb where kjywrbm = :a and sbyf = :m and sdyf = :s and "
                                     "coalesce(wysbh, '') = ''"),
                      q, true, p))
        return false;
    // A record of the month without a wysbh opens it at once; the numbered records are looked at
    // only when there is none.
    if (!q.IsEmpty()) return true;
    if (!ExecADOQuery(QStringLiteral("select sbzt from sbfb where kjywrbm = :a and sbyf = :m and sdyf = :s and wysbh = "
                                     "(select max(wysbh) from sbfb where kjywrbm = :a and sbyf = :m and sdyf = :s)"),
                      q, true, p))
        return false;
    // Of the numbered records the one with the highest wysbh decides: state 0 or no record at all
    // leaves the month open. A failed query returned false before this point.
    return q.IsEmpty() || q.Fields(0).AsInteger() == 0;
}

bool IsMonthDeclarationKnown(const QString& agent, const QString& month, const QString& accountantMonth)
{
    // Months are "yyyyMM" texts, so comparing them as text orders them in time. The accounting
    // month and later ones count as known without asking the database.
    if (!(month < accountantMonth)) return true;
    TADOQuery q;
    return ExecADOQuery(QStringLiteral("SELECT 1 FROM sbfb fb WHERE kjywrbm = :a AND sdyf = :m AND ((sbzt > 0) OR "
                                       "Exists (SELECT 1 FROM sbzb WHERE kjywrbm = fb.kjywrbm AND sbyf = fb.sdyf AND "
                                       "sbbz = 1))"),
                        q, true, P({{"a", agent}, {"m", month}})) &&
           !q.IsEmpty();
}

bool CheckIncomePeriod(const QString& month, TDateTime start, TDateTime end, QString& message)
{
    const QDate s = DateToQt(start), e = DateToQt(end);
    // The checks go from general to specific so that the first message fits the mistake. Once both
    // dates share a month, testing the start alone against the current month is enough.
    if (s.year() != e.year() || s.month() != e.month()) {
        message = S("所得起始日期和所得中止日期不属于同一月份!");
        return false;
    }
    if (s.toString(QStringLiteral("yyyyMM")) > month) {
        message = S("所得起始日期和所得中止日期不能大于当前月份!");
        return false;
    }
    // The period has to cover the whole month: for "202402" this is 2024-02-01 to 2024-02-29.
    // Times of day are cut off before comparing. A date in an earlier month is refused here as
    // well.
    if (int(DateOf(start)) != int(YMFirstDate(month)) || int(DateOf(end)) != int(YMLastDate(month))) {
        message = S("所得起始日期和所得终止日期不属于当前会计月份!");
        return false;
    }
    return true;
}

namespace {

// The date of an import's text: year, month and day between two '-' (the first two '.' or '/'
// taken for them in a text without '-'), or the eight characters "yyyymmdd"; a four-character
// year. `dateText`, when asked for: the text in its "-" form.
bool readDateText(const QString& text, QDate& date, QString* dateText)
{
    QString t = text.trimmed();
    QStringView y, m, d;
    bool eight = false;
    const bool dashed = t.contains(QLatin1Char('-'));
    if (!dashed && !t.contains(QLatin1Char('.')) && !t.contains(QLatin1Char('/'))) {
        // Without a separator just the eight-character form is read, so "20240305" splits into
        // 2024, 03 and 05 while "240305" is refused.
        if (t.size() != 8) return false;
        const QStringView v(t);
        y = v.first(4);
        m = v.sliced(4, 2);
        d = v.sliced(6, 2);
        eight = true;
    } else {
        if (!dashed) {
            int replaced = 0;
            // The first two separators become dashes, whichever of the two signs they are:
            // "2024.3/5" turns into "2024-3-5". A third one stays in the day part, where the
            // number conversion fails.
            for (int i = 0; i < t.size() && replaced < 2; ++i)
                if (t[i] == QLatin1Char('.') || t[i] == QLatin1Char('/')) {
                    t[i] = QLatin1Char('-');
                    ++replaced;
                }
        }
        const qsizetype first = t.indexOf(QLatin1Char('-'));
        const qsizetype second = first < 0 ? -1 : t.indexOf(QLatin1Char('-'), first + 1);
        // Exactly two dashes are needed. A text that mixes a dash with other signs, such as
        // "2024-3/5", was not converted above and is refused here.
        if (second < 0 || t.indexOf(QLatin1Char('-'), second + 1) >= 0) return false;
        const QStringView v(t);
        y = v.first(first);
        m = v.sliced(first + 1, second - first - 1);
        d = v.sliced(second + 1);
    }
    bool a, b, c;
    const int yy = y.toInt(&a), mm = m.toInt(&b), dd = d.toInt(&c);
    // The year needs four characters, so "24-3-5" is refused. QDate then rejects days that do not
    // exist, such as February 30.
    if (!a || !b || !c || y.size() != 4) return false;
    date = QDate(yy, mm, dd);
    if (!date.isValid()) return false;
    // The dashed text is put together from the eight digits, so "20240305" gives "2024-03-05".
    // Separated texts are returned as converted, without added zeros: "2024.3.5" gives "2024-3-5".
    if (dateText && eight) {
        QString r;
        r.reserve(10);
        r.append(y).append(QLatin1Char('-')).append(m).append(QLatin1Char('-')).append(d);
        *dateText = r;
    } else if (dateText) {
        *dateText = t;
    }
    return true;
}

}  // namespace

void NormalizeDateText(const QString& text, QString& dateText)
{
    QDate date;
    // An unreadable date empties the result, which tells the caller that there is no valid date.
    if (!readDateText(text, date, &dateText)) dateText.clear();
}

bool ImportStrToDate(const QString& text, TDateTime& date)
{
    QDate d;
    // A text that cannot be read leaves the caller's date untouched.
    if (!readDateText(text, d, nullptr)) return false;
    date = DateFromQt(d);
    return true;
}

// ---- Taxpayers -----------------------------------------------------------------------------------

void GetTaxpayerNameUnit(const TRunState& run, TADOQuery& q, int zzlx, const QString& zzhm, QString& unit,
                         QString& name)
{
    // The taxpayer record has to be valid in the run's month, with sdyf and bdyf as its first and
    // last month. When no record fits or the query fails, name and unit keep what the caller put
    // in them.
    if (!ExecADOQuery(QStringLiteral("Select * From NSRJCXXZB where kjywrbm = :a and zzlx = :t and zzhm = :h and "
                                     "sdyf <= :m and bdyf >= :m"),
                      q, true, P({{"a", run.Agent}, {"t", zzlx}, {"h", zzhm}, {"m", run.SDYF}})) ||
        q.IsEmpty())
        return;
    q.First();
    name = q.AsString(QStringLiteral("xm"));
    unit = q.AsString(QStringLiteral("gzdw"));
}

bool IsTaxpayerRegistered(const TRunState& run, int zzlx, const QString& zzhm)
{
    TADOQuery q;
    if (!ExecADOQuery(QStringLiteral("select zzhm from NSRJCXXZB where kjywrbm = :a and zzlx = :t and zzhm = :h and "
                                     "cbbz = 0 and scbz = 0 and nsrzt = 0 and drbz = 1 and sdyf <= :m and bdyf >= :m"),
                      q, true, P({{"a", run.Agent}, {"t", zzlx}, {"h", zzhm}, {"m", run.SDYF}})) ||
        q.IsEmpty())
        return false;
    // The number is compared again in code because a database may ignore letter case when it
    // compares text. An ID ending in "x" then does not pass for one stored with "X".
    for (q.First(); !q.Eof(); q.Next())
        if (q.Fields(0).AsString() == zzhm) return true;
    return false;
}

bool XSGZRRowExists(int zzlx, const QString& zzhm, const QString& agent, const QString& stockCode, const QString& month)
{
    TADOQuery q;
    // Looks at ordinary rows with cbbz 0, not at corrections. A failed query gives false, the same
    // answer as no such row.
    return ExecADOQuery(QStringLiteral("SELECT 1 FROM XSGZRSDB WHERE kjywrbm = :a AND cbbz = 0 AND ffyf = :m AND "
                                       "ZZLX = :t AND ZZHM = :h AND GPDM = :g"),
                        q, true, P({{"a", agent}, {"m", month}, {"t", zzlx}, {"h", zzhm}, {"g", stockCode}})) &&
           !q.IsEmpty();
}


// ASCII letters and digits pass; full-width digits and Chinese characters do not. An empty text
// returns true, so a required field needs its own check.
bool IsLettersDigits(const QString& text)
{
    for (QChar c : text) {
        const ushort u = c.unicode();
        if (!((u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z'))) return false;
    }
    return true;
}

void LockDialogInputs(QWidget* dialog, bool allowed, QAbstractButton* saveButton)
{
    // This function does nothing but disable: calling it again with allowed set does not reopen a
    // dialog locked before.
    if (allowed || !dialog) return;
    for (TTozzelEdit* e : dialog->findChildren<TTozzelEdit*>()) e->setEnabled(false);
    for (TTesselComboBox* c : dialog->findChildren<TTesselComboBox*>()) c->setEnabled(false);
    if (saveButton) saveButton->setEnabled(false);
}

// ---- Non-wage rows ---------------------------------------------------------------------------------

namespace {

// A list column as the tables below give it.
struct TColumnDef {
    const char* name;
    const char* caption;
    int width;
    bool visible;
    int kind;   // 0 text, 1 amount, 2 integer
    bool sum;
    int tag;
};

// The list's columns; the first three stay at the left.
template <size_t N>
QList<TTreeListColumn> columnsOf(const TColumnDef (&cols)[N])
{
    QList<TTreeListColumn> out;
    for (const TColumnDef& c : cols) {
        TTreeListColumn t;
        t.Name = QString::fromLatin1(c.name);
        t.Caption = S(c.caption);
        t.Width = c.width;
        t.Visible = c.visible;
        t.Kind = c.kind == 1 ? TColumnKind::Number : c.kind == 2 ? TColumnKind::Integer : TColumnKind::Text;
        t.FooterSum = c.sum;
        t.Tag = c.tag;
        // The size is read before the column is appended, so the first three have sizes 0, 1 and 2
        // and are fixed.
        t.FixedLeft = out.size() < 3;
        out << t;
    }
    return out;
}

}  // namespace

QList<TTreeListColumn> FGZXJColumns()
{
    // The order has to match the values FGZXJRowValues returns, position by position: a column
    // added or moved here needs the same change there. The tax rate is a text column because its
    // value carries a percent sign.
    static const TColumnDef cols[] = {
        {"TLColumnXM", "姓名", 80, true, 0, false, 0},
        {"TLColumnZZLX", "证照类型", 80, true, 0, false, 0},
        {"TLColumnZZHM", "证照号码", 165, true, 0, false, 0},
        {"TLColumnGZDW", "工作单位", 120, true, 0, false, 0},
        {"TLColumnSDXM", "所得项目", 110, true, 0, false, 0},
        {"TLColumnQSRQ", "所得起始日期", 90, false, 0, false, 0},
        {"TLColumnZZRQ", "所得终止日期", 90, false, 0, false, 0},
        {"TLColumnSRE", "收入额", 90, true, 1, true, 0},
        {"TLColumnYXKCSF", "允许扣除的税费", 100, true, 1, true, 0},
        {"TLColumnFYKCBZ", "费用扣除标准", 90, true, 1, false, 0},
        {"TLColumnSJJZE", "实际捐赠额", 90, true, 1, true, 0},
        {"TLColumnZYKCJZE", "准予扣除捐赠额", 100, true, 1, true, 0},
        {"TLColumnYNSSDE", "应纳税所得额", 100, true, 1, true, 0},
        {"TLColumnSL", "税率", 60, true, 0, false, 0},
        {"TLColumnSSKCS", "速算扣除数", 80, true, 1, false, 0},
        {"TLColumnYNSE", "应纳税额", 90, true, 1, true, 0},
        {"TLColumnJMSE", "减免税额", 80, true, 1, true, 0},
        {"TLColumnSJYNSE", "实际应纳税额", 100, true, 1, true, 0},
        {"TLColumnYSBSRE", "已申报收入额", 100, true, 1, true, 0},
        {"TLColumnCBYNSE", "查补已纳税额", 100, true, 1, true, 0},
        {"SYXDSL", "适用协定税率", 90, true, 0, false, 0},
        {"TLColumnKJYWRBM", "扣缴义务人编码", 80, false, 0, false, -1},
        {"TLColumnID", "主键ID", 60, false, 0, false, -1},
        {"TLColumnZCID", "自查ID", 60, false, 0, false, -1},
    };
    return columnsOf(cols);
}

QVariantList FGZXJRowValues(const TRunState& run, const TRec_FGZXJ& r, bool listForm)
{
    QVariantList v;
    // A correction stores the income without the declared part, so the list adds it back: a stored
    // 2000 with 3000 declared shows as 5000. Outside the list form the row's own income is shown.
    v << r.XM << GetZZLXName(r.ZZLX) << r.ZZHM << r.GZDW << GetSdxmName(r.SDXM) << DateToIso(r.QSRQ)
      << DateToIso(r.ZZRQ) << (listForm && run.CBBZ == 2 ? r.SRE + r.YSBSRE : r.SRE).ToDouble() << r.YXKCSF.ToDouble()
      << r.FYKCBZ.ToDouble() << r.SJJZE.ToDouble() << r.ZYKCJZE.ToDouble() << r.YNSSDE.ToDouble()
      << r.SL.Text2() + QLatin1Char('%') << r.SSKCS.ToDouble() << r.YNSE.ToDouble() << r.JMSE.ToDouble()
      << r.SJYNSE.ToDouble() << r.YSBSRE.ToDouble() << r.CBYNSE.ToDouble();
    if (listForm) v << (r.XDSL == 1 ? S("是") : S("否"));
    else v << (r.XDSL == 0 ? S("否") : r.XDSL == 1 ? S("是") : QString());
    v << r.KJYWRBM << QString::number(r.ID) << (listForm ? QString::number(r.ZCID) : QString());
    return v;
}

namespace {

// The columns every income row has: its id, the agent, the taxpayer, the item and period.
template <class Row>
void readKeys(TADOQuery& q, Row& r)
{
    r.ID = num(q, "ID");
    r.KJYWRBM = txt(q, "KJYWRBM", kLenKJYWRBM);
    r.XM = txt(q, "XM", kLenXM);
    r.ZZLX = num(q, "ZZLX");
    r.ZZHM = txt(q, "ZZHM", kLenZZHM);
    r.GZDW = txt(q, "GZDW", kLenGZDW);
    r.SDXM = txt(q, "SDXM", kLenSDXM);
    r.QSRQ = date(q, "QSRQ");
    r.ZZRQ = date(q, "ZZRQ");
    r.FFYF = txt(q, "FFYF", 6);
}

void readFGZXJ(TADOQuery& q, TRec_FGZXJ& r)
{
    readKeys(q, r);
    // For a correction this is the stored difference, not the full income; FGZXJRowValues adds the
    // declared part for display.
    r.SRE = cur(q, "SRE");
    r.YXKCSF = cur(q, "YXKCSF");
    r.FYKCBZ = cur(q, "FYKCBZ");
    r.SJJZE = cur(q, "SJJZE");
    r.ZYKCJZE = cur(q, "ZYKCJZE");
    r.YNSSDE = cur(q, "YNSSDE");
    r.SL = cur(q, "SL");
    r.SSKCS = cur(q, "SSKCS");
    r.YNSE = cur(q, "YNSE");
    r.JMSE = cur(q, "JMSE");
    r.SJYNSE = cur(q, "SJYNSE");
    r.XDSL = num(q, "XDSL");
    r.WYSBH = txt(q, "WYSBH", 32);
    r.GXBZ = num(q, "GXBZ");
    r.CBBZ = num(q, "CBBZ");
    r.ZCYF = txt(q, "ZCYF", 6);
    r.YSBSRE = cur(q, "YSBSRE");
    r.CBYNSE = cur(q, "CBYNSE");
    r.ZCID = num(q, "ZCID");
}

// The base statement of the month's rows with the filters, and its values.
QString fgzxjListSql(const TRunState& run, const TNonWageFilter& f, TDBParams& p)
{
    QString sql = QStringLiteral("Select * From FGZXJB where CBBZ = :cbbz AND KJYWRBM = :agent and FFYF = :month");
    p = P({{"cbbz", run.CBBZ}, {"agent", run.Agent}, {"month", run.SDYF}});
    // Texts typed into the filter are bound as values, and DBLikeEscape with the ESCAPE clause
    // makes a typed percent sign match itself. Each condition is appended together with its value,
    // so statement and values stay in step.
    if (!f.Name.trimmed().isEmpty()) {
        sql += QStringLiteral(" AND xm Like :xm ESCAPE '\\'");
        p.append({QStringLiteral("xm"), QLatin1Char('%') + DBLikeEscape(f.Name.trimmed()) + QLatin1Char('%')});
    }
    if (!f.Item.trimmed().isEmpty()) {
        sql += QStringLiteral(" and sdxm = :sdxm");
        // The filter may hold an item's name or its code. An unknown one binds an empty code
        // instead of dropping the condition.
        p.append({QStringLiteral("sdxm"), GetSdxmCode(f.Item)});
    }
    // A negative ID type means that there is no such filter.
    if (f.ZZLX >= 0) {
        sql += QStringLiteral(" and ZZLX = :zzlx");
        p.append({QStringLiteral("zzlx"), f.ZZLX});
    }
    if (!f.ZZHM.trimmed().isEmpty()) {
        sql += QStringLiteral(" and ZZHM Like :zzhm ESCAPE '\\'");
        p.append({QStringLiteral("zzhm"), QLatin1Char('%') + DBLikeEscape(f.ZZHM) + QLatin1Char('%')});
    }
    return sql;
}

// The query's rows in their order; false when one cannot be read.
template <class Row, class Read>
bool readAll(TADOQuery& q, std::vector<Row>& rows, Read read)
{
    rows.clear();
    if (q.IsEmpty()) return true;
    try {
        rows.reserve(size_t(q.RecordCount()));
        // Each record is read straight into the new last element. If reading throws, the result is
        // false and the vector may hold the rows read so far, so callers should not use it then.
        for (q.First(); !q.Eof(); q.Next()) read(rows.emplace_back());
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace

bool QueryFGZXJList(const TRunState& run, TADOQuery& q, TArrayFGZXJ& rows, QString& message,
                    const QString& listSql, const TNonWageFilter& filter)
{
    QString sql = listSql;
    TDBParams p;
    if (sql.isEmpty()) {
        // A statement built here is remembered with its values, so that the same list can be
        // fetched again by passing the statement back.
        sql = fgzxjListSql(run, filter, p);
        gsLastListSQL = sql;
        gLastListParams = p;
    } else {
        // A statement passed in comes without values and gets those of the last one built here. It
        // therefore has to be that statement or use the same names.
        p = gLastListParams;
    }
    bool ok;
    if (gbListPaged) {
        // The paged query finds its values in the query object, so those of an earlier statement
        // are removed first.
        q.ClearParams();
        q.SetParams(p);
        ok = ExecADODivPageQuery(sql, q, gListPageProp);
    } else {
        ok = ExecADOQuery(sql, q, true, p);
    }
    if (!ok) {
        message = GetErrMsgByCode(6312007);
        return false;
    }
    return readAll(q, rows, [&](TRec_FGZXJ& r) { readFGZXJ(q, r); });
}

bool LoadFGZXJRows(const TRunState& run, TADOQuery& q, TArrayFGZXJ& rows, QString& message,
                   const TNonWageFilter& filter)
{
    TDBParams p;
    const QString sql = fgzxjListSql(run, filter, p) + QStringLiteral(" ORDER BY ID");
    if (!ExecADOQuery(sql, q, true, p)) {
        message = GetErrMsgByCode(6312007);
        return false;
    }
    if (q.IsEmpty()) return true;
    // The vector is sized from the record count and filled by index.
    rows.assign(size_t(q.RecordCount()), TRec_FGZXJ());
    size_t i = 0;
    for (q.First(); !q.Eof(); q.Next(), ++i) {
        TRec_FGZXJ full;
        readFGZXJ(q, full);
        TRec_FGZXJ& r = rows[i];
        r = TRec_FGZXJ();
        r.ZZLX = 0;
        r.XDSL = 0;
        r.GXBZ = 0;
        // CopyFGZXJRow leaves out the id, the mode, ZCYF, ZCID and the declared amounts, so these
        // stay at the record's defaults in the rows returned. WYSBH is copied and then emptied
        // below. Use QueryFGZXJList where the ids are needed.
        CopyFGZXJRow(full, r);
        r.WYSBH.clear();
    }
    return true;
}

namespace {

// The stored columns both the insert and the update write, in the order both statements name
// them (so that each binds by place); a correction stores the income above the declared one. The
// insert writes the amounts at two decimals. `room`: the entries the caller appends.
TDBParams fgzxjParams(int cbbz, const TRec_FGZXJ& row, bool twoDecimals, int room)
{
    // An income of 5000 with 3000 declared is stored as 2000. The run's mode decides this, while
    // the CBBZ column below takes the value of the row, so the two have to agree.
    const Currency sre = cbbz == 2 ? row.SRE - row.YSBSRE : row.SRE;
    auto m = [&](Currency c) { return twoDecimals ? money2(c) : money(c); };
    TDBParams p;
    p.reserve(24 + room);
    auto add = [&p](QString name, QVariant value) { p.emplaceBack(TDBParam{std::move(name), std::move(value)}); };
    add(QStringLiteral("XM"), GbkLeft(row.XM, kLenXM));
    add(QStringLiteral("ZZLX"), row.ZZLX);
    add(QStringLiteral("ZZHM"), GbkLeft(row.ZZHM, kLenZZHM));
    add(QStringLiteral("GZDW"), GbkLeft(row.GZDW, kLenGZDW));
    add(QStringLiteral("SDXM"), row.SDXM);
    add(QStringLiteral("QSRQ"), isoDate(row.QSRQ));
    add(QStringLiteral("ZZRQ"), isoDate(row.ZZRQ));
    add(QStringLiteral("FFYF"), row.FFYF);
    add(QStringLiteral("SRE"), m(sre));
    add(QStringLiteral("YXKCSF"), m(row.YXKCSF));
    add(QStringLiteral("FYKCBZ"), m(row.FYKCBZ));
    add(QStringLiteral("SJJZE"), m(row.SJJZE));
    add(QStringLiteral("ZYKCJZE"), m(row.ZYKCJZE));
    add(QStringLiteral("YNSSDE"), m(row.YNSSDE));
    // The rate keeps its four decimals even where the insert rounds the amounts to cents.
    add(QStringLiteral("SL"), money(row.SL));
    add(QStringLiteral("SSKCS"), m(row.SSKCS));
    add(QStringLiteral("YNSE"), m(row.YNSE));
    add(QStringLiteral("JMSE"), m(row.JMSE));
    add(QStringLiteral("SJYNSE"), m(row.SJYNSE));
    add(QStringLiteral("XDSL"), row.XDSL);
    add(QStringLiteral("GXBZ"), row.GXBZ);
    add(QStringLiteral("CBBZ"), row.CBBZ);
    add(QStringLiteral("YSBSRE"), m(row.YSBSRE));
    add(QStringLiteral("CBYNSE"), m(row.CBYNSE));
    return p;
}

// The insert of a row for the database type, its columns in the order of fgzxjParams and the
// four entries the insert appends; empty for a type without one.
QString fgzxjInsert()
{
    static const QString cols = QStringLiteral(
        "XM, ZZLX, ZZHM, GZDW, SDXM, QSRQ, ZZRQ, FFYF, SRE, YXKCSF, FYKCBZ, SJJZE, ZYKCJZE, YNSSDE, SL, SSKCS, YNSE, "
        "JMSE, SJYNSE, XDSL, GXBZ, CBBZ, YSBSRE, CBYNSE, KJYWRBM, WYSBH, ZCYF, ZCID");
    static const QString vals = QStringLiteral(
        ":XM, :ZZLX, :ZZHM, :GZDW, :SDXM, :QSRQ, :ZZRQ, :FFYF, :SRE, :YXKCSF, :FYKCBZ, :SJJZE, :ZYKCJZE, :YNSSDE, :SL, "
        ":SSKCS, :YNSE, :JMSE, :SJYNSE, :XDSL, :GXBZ, :CBBZ, :YSBSRE, :CBYNSE, :KJYWRBM, :WYSBH, :ZCYF, :ZCID");
    static const QString plain = QStringLiteral("insert into fgzxjb (%1) values (%2)").arg(cols, vals);
    static const QString sequenced =
        QStringLiteral("insert into fgzxjb (ID, %1) values (SEQ_FGZXJB.NEXTVAL, %2)").arg(cols, vals);
    // Oracle takes the ID from a sequence; the other two get a statement without an ID column.
    if (gdtLocalDBType == dbtAccess || gdtLocalDBType == dbtSQLServer) return plain;
    if (gdtLocalDBType == dbtOracle) return sequenced;
    return QString();
}

}  // namespace

bool InsertFGZXJRow(const TRunState& run, TADOQuery& q, const TRec_FGZXJ& row, QString& message, int mode)
{
    const QString sql = fgzxjInsert();
    // No statement exists for the database type: the function returns false with the message
    // unchanged.
    if (sql.isEmpty()) return false;
    // The four entries appended next have to keep the order of the last four columns in
    // fgzxjInsert.
    TDBParams p = fgzxjParams(run.CBBZ, row, true, 4);
    p.emplaceBack(TDBParam{QStringLiteral("KJYWRBM"), GbkLeft(row.KJYWRBM, kLenKJYWRBM)});
    p.emplaceBack(TDBParam{QStringLiteral("WYSBH"), row.WYSBH});
    // The month is worked out from the run; the row's own ZCYF is not stored.
    p.emplaceBack(TDBParam{QStringLiteral("ZCYF"), LaterMonth(run.AccountantYM, run.SDYF)});
    p.emplaceBack(TDBParam{QStringLiteral("ZCID"), row.ZCID});
    if (!execWrite(q, sql, p)) return false;
    message = GetErrMsgByCode(mode == 0 ? 6312001 : 6312008);
    // The log is written after a successful insert. Both values go through one arg call, so a name
    // containing "%2" is not replaced by the item code.
    LiWriteSysLog(run.Agent, S("增加纳税人【%1】的非工资项目【%2】成功。").arg(row.XM, row.SDXM));
    return true;
}

bool UpdateFGZXJRow(const TRunState& run, TADOQuery& q, int id, const QString& agent, QString& message,
                    const TRec_FGZXJ& row)
{
    // The columns follow the order of fgzxjParams, followed by the two keys. WYSBH, ZCYF and ZCID
    // are not named, so a change keeps those of the stored row. Amounts are written with all four
    // decimals, unlike in the insert.
    const QString sql = QStringLiteral(
        "update fgzxjb Set XM = :XM, ZZLX = :ZZLX, ZZHM = :ZZHM, GZDW = :GZDW, SDXM = :SDXM, QSRQ = :QSRQ, ZZRQ = :ZZRQ, "
        "FFYF = :FFYF, SRE = :SRE, YXKCSF = :YXKCSF, FYKCBZ = :FYKCBZ, SJJZE = :SJJZE, ZYKCJZE = :ZYKCJZE, YNSSDE = "
        ":YNSSDE, SL = :SL, SSKCS = :SSKCS, YNSE = :YNSE, JMSE = :JMSE, SJYNSE = :SJYNSE, XDSL = :XDSL, GXBZ = :GXBZ, "
        "CBBZ = :CBBZ, YSBSRE = :YSBSRE, CBYNSE = :CBYNSE Where ID = :ID and KJYWRBM = :AGENT");
    TDBParams p = fgzxjParams(run.CBBZ, row, false, 2);
    p.emplaceBack(TDBParam{QStringLiteral("ID"), id});
    p.emplaceBack(TDBParam{QStringLiteral("AGENT"), agent});
    if (!execWrite(q, sql, p)) return false;
    message = GetErrMsgByCode(6312003);
    LiWriteSysLog(agent, S("修改纳税人【%1】的非工资项目【%2】成功。").arg(row.XM, row.SDXM));
    return true;
}

namespace {

// "DELETE ... WHERE ID IN (:i0, :i1, ...)" with the ids bound.
bool deleteIds(const TRunState& run, TADOQuery& q, const QString& table, const QStringList& ids)
{
    QStringList marks;
    TDBParams p;
    for (int i = 0; i < ids.size(); ++i) {
        marks << QStringLiteral(":i%1").arg(i);
        // The ids are bound as numbers: "7" and "12" give "IN (:i0,:i1)" with 7 and 12 as values.
        // Text from the list does not enter the statement.
        p.append({QStringLiteral("i%1").arg(i), ids[i].trimmed().toLongLong()});
    }
    // The agent and the mode are part of the condition, so an id belonging to another agent or to
    // the other kind of rows deletes nothing.
    p.append({QStringLiteral("agent"), run.Agent});
    p.append({QStringLiteral("cbbz"), run.CBBZ});
    return execWrite(q,
                     QStringLiteral("delete from %1 where ID IN (%2) AND KJYWRBM = :agent AND CBBZ = :cbbz")
                         .arg(table, marks.join(QLatin1Char(','))),
                     p);
}

}  // namespace

bool DeleteFGZXJRows(const TRunState& run, TADOQuery& q, const QStringList& ids, QString& message)
{
    if (!deleteIds(run, q, QStringLiteral("fgzxjb"), ids)) return false;
    message = GetErrMsgByCode(6312012);
    return true;
}

bool LoadDeclaredFGZXJRow(const TRunState& run, TRec_FGZXJ& row)
{
    TADOQuery q;
    // Finds the declared original of a correction by the id in the row together with the taxpayer
    // keys and the month. It has to be an ordinary row whose wysbh belongs to a declaration with
    // sbbz 1. The caller sets these keys and the id beforehand.
    const bool ok = ExecADOQuery(
        QStringLiteral("SELECT * FROM fgzxjb WHERE kjywrbm = :a AND zzlx = :t AND zzhm = :h AND ffyf = :m AND cbbz = 0 "
                       "AND wysbh IN (SELECT wysbh FROM sbzb WHERE kjywrbm = :a AND sbbz = 1) AND id = :id"),
        q, true, P({{"a", row.KJYWRBM}, {"t", row.ZZLX}, {"h", row.ZZHM}, {"m", run.SDYF}, {"id", row.ID}}));
    if (!ok || q.IsEmpty()) {
        // Without a declared row the amounts are zeroed, so those of an earlier choice do not
        // remain. The taxpayer, the item and the rate stay.
        row.SRE = row.YXKCSF = row.FYKCBZ = row.SJJZE = row.ZYKCJZE = row.YNSSDE = row.SSKCS = row.YNSE = row.JMSE =
            row.SJYNSE = row.YSBSRE = row.CBYNSE = Currency();
        return false;
    }
    q.First();
    TRec_FGZXJ d;
    readFGZXJ(q, d);
    // The copy below would overwrite WYSBH with that of the declaration, so the row's own is kept
    // aside and put back.
    const QString wysbh = row.WYSBH;
    CopyFGZXJRow(d, row);
    row.WYSBH = wysbh;
    row.ID = d.ID;
    // This is the declared row's mode, which the query fixes at 0, not the mode of the run.
    row.CBBZ = d.CBBZ;
    row.ZCYF = d.ZCYF;
    // The declared income and final tax become the amounts a correction is measured against, and
    // ZCID points back to the declared row. With 3000 declared and 440 paid, raising the income to
    // 3500 later stores 500 as the difference.
    row.YSBSRE = d.SRE;
    row.CBYNSE = d.SJYNSE;
    row.ZCID = d.ID;
    return true;
}

// ---- Restricted-share rows -------------------------------------------------------------------------

QList<TTreeListColumn> XSGZRColumns()
{
    // The order has to match XSGZRRowValues position by position, including the hidden columns at
    // the end.
    static const TColumnDef cols[] = {
        {"TLMainXM", "姓名", 80, true, 0, false, 0},
        {"TLMainZZLX", "证照类型", 80, true, 0, false, 0},
        {"TLMainZZHM", "证照号码", 165, true, 0, false, 0},
        {"TLMainGZDW", "工作单位", 100, false, 0, false, 0},
        {"TLMainQSRQ", "所得起始日期", 90, false, 0, false, 0},
        {"TLMainZZRQ", "所得终止日期", 90, false, 0, false, 0},
        {"TLMainZQZH", "证券帐户号", 100, true, 0, false, 0},
        {"TLMainGPDM", "股票代码", 70, true, 0, false, 0},
        {"TLMainGPMC", "股票名称", 90, true, 0, false, 0},
        {"TLMainMGJSJG", "每股计税价格", 90, true, 1, false, 0},
        {"TLMainZRGS", "转让股数", 80, true, 2, true, 0},
        {"TLMainSJZRSRE", "实际转让收入额", 100, true, 1, true, 0},
        {"TLMainXSGYZ", "限售股原值", 90, true, 1, true, 0},
        {"TLMainHLSF", "合理税费", 80, true, 1, true, 0},
        {"TLMainYZSFHJ", "小计", 80, true, 1, true, 0},
        {"TLMainYNSSDE", "应纳税所得额", 100, true, 1, true, 0},
        {"TLMainSL", "税率", 60, true, 0, false, 0},
        {"TLMainYNSE", "应纳税额", 90, true, 1, true, 0},
        {"TLMainJMSE", "减免税额", 80, true, 1, true, 0},
        {"TLMainSJYNSE", "实际应纳税额", 100, true, 1, true, 0},
        {"TLMainYSBSRE", "已申报收入额", 100, true, 1, true, 0},
        {"TLMainCBYNSE", "查补已纳税额", 100, true, 1, true, 0},
        {"TLMainID", "主键ID", 60, false, 0, false, -1},
        {"TLMainZCID", "自查ID", 60, false, 0, false, -1},
        {"TLMainKJYWRBM", "扣缴义务人编码", 80, false, 0, false, -1},
        {"TLMainSSKCS", "速算扣除数", 80, false, 1, false, -1},
    };
    return columnsOf(cols);
}

QVariantList XSGZRRowValues(const TRec_XSGZR& r, bool withZcid)
{
    QVariantList v;
    // The values follow XSGZRColumns. The income appears as the row holds it, without adding the
    // declared part.
    v << r.XM << GetZZLXName(r.ZZLX) << r.ZZHM << r.GZDW << DateToIso(r.QSRQ) << DateToIso(r.ZZRQ) << r.ZQZH << r.GPDM
      << r.GPMC << r.MGJSJG.ToDouble() << r.ZRGS << r.SJZRSRE.ToDouble() << r.XSGYZ.ToDouble() << r.HLSF.ToDouble()
      << r.YZSFHJ.ToDouble() << r.YNSSDE.ToDouble() << r.SL.Text2() + QLatin1Char('%') << r.YNSE.ToDouble()
      << r.JMSE.ToDouble() << r.SJYNSE.ToDouble() << r.YSBSRE.ToDouble() << r.CBYNSE.ToDouble()
      << QString::number(r.ID) << (withZcid ? QString::number(r.ZCID) : QString()) << r.KJYWRBM
      << r.SSKCS.ToDouble();
    return v;
}

namespace {

void readXSGZR(TADOQuery& q, TRec_XSGZR& r, bool declared)
{
    readKeys(q, r);
    r.ZQZH = txt(q, "ZQZH", kLenZQZH);
    r.GPMC = txt(q, "GPMC", kLenGPMC);
    r.GPDM = txt(q, "GPDM", kLenGPDM);
    r.MGJSJG = cur(q, "MGJSJG");
    r.ZRGS = num(q, "ZRGS");
    r.SJZRSRE = cur(q, "SJZRSRE");
    r.XSGYZ = cur(q, "XSGYZ");
    r.HLSF = cur(q, "HLSF");
    r.YZSFHJ = cur(q, "YZSFHJ");
    r.YNSSDE = cur(q, "YNSSDE");
    r.SL = cur(q, "SL");
    r.YNSE = cur(q, "YNSE");
    r.JMSE = cur(q, "JMSE");
    r.CBBZ = num(q, "CBBZ");
    r.SJYNSE = cur(q, "SJYNSE");
    r.GXBZ = num(q, "GXBZ");
    r.SSKCS = cur(q, "SSKCS");
    // An ordinary read takes the correction fields from their columns. For a declared row they are
    // derived from its own income, tax and id, which have to be read before this point, and WYSBH
    // keeps the value the caller had.
    if (!declared) {
        r.YSBSRE = cur(q, "YSBSRE");
        r.CBYNSE = cur(q, "CBYNSE");
        r.ZCYF = txt(q, "ZCYF", 6);
        r.ZCID = num(q, "ZCID");
        r.WYSBH = txt(q, "WYSBH", 32);
    } else {
        r.YSBSRE = r.SJZRSRE;
        r.CBYNSE = r.SJYNSE;
        r.ZCYF = txt(q, "ZCYF", 6);
        r.ZCID = r.ID;
    }
}

TDBParams xsgzrParams(int cbbz, const TRec_XSGZR& row, bool twoDecimals)
{
    // As for the non-wage rows, a correction stores the income above the declared one: 10000 with
    // 8000 declared is written as 2000.
    const Currency income = cbbz == 2 ? row.SJZRSRE - row.YSBSRE : row.SJZRSRE;
    auto m = [&](Currency c) { return twoDecimals ? money2(c) : money(c); };
    // Item and quick deduction are missing here: the insert writes them as the constants '0904'
    // and 0, and the update does not touch them.
    return P({{"XM", GbkLeft(row.XM, kLenXM)},
              {"ZZLX", row.ZZLX},
              {"ZZHM", GbkLeft(row.ZZHM, kLenZZHM)},
              {"GZDW", GbkLeft(row.GZDW, kLenGZDW)},
              {"QSRQ", isoDate(row.QSRQ)},
              {"ZZRQ", isoDate(row.ZZRQ)},
              {"FFYF", row.FFYF},
              {"ZQZH", GbkLeft(row.ZQZH, kLenZQZH)},
              {"GPMC", GbkLeft(row.GPMC, kLenGPMC)},
              {"GPDM", GbkLeft(row.GPDM, kLenGPDM)},
              {"MGJSJG", m(row.MGJSJG)},
              {"ZRGS", row.ZRGS},
              {"SJZRSRE", m(income)},
              {"XSGYZ", m(row.XSGYZ)},
              {"HLSF", m(row.HLSF)},
              {"YZSFHJ", m(row.YZSFHJ)},
              {"YNSSDE", m(row.YNSSDE)},
              {"SL", money(row.SL)},
              {"YNSE", m(row.YNSE)},
              {"JMSE", m(row.JMSE)},
              {"YSBSRE", m(row.YSBSRE)},
              {"CBYNSE", m(row.CBYNSE)},
              {"CBBZ", row.CBBZ},
              {"SJYNSE", m(row.SJYNSE)},
              {"GXBZ", row.GXBZ}});
}

}  // namespace

bool LoadXSGZRRows(const TRunState& run, TADOQuery& q, TArrayXSGZR& rows, QString& message)
{
    rows.clear();
    if (!ExecADOQuery(QStringLiteral("SELECT * FROM XSGZRSDB where CBBZ = :c AND KJYWRBM = :a and FFYF = :m ORDER BY ID"),
                      q, true, P({{"c", run.CBBZ}, {"a", run.Agent}, {"m", run.SDYF}}))) {
        message = GetErrMsgByCode(6312007);
        return false;
    }
    // Sized from the record count and filled by index, in the order of the ids.
    rows.resize(size_t(q.RecordCount()));
    size_t i = 0;
    for (q.First(); !q.Eof(); q.Next(), ++i) readXSGZR(q, rows[i], false);
    return true;
}

bool QueryXSGZRList(const TRunState& run, TADOQuery& q, TArrayXSGZR& rows, QString& message,
                    const TNonWageFilter& f)
{
    QString sql = QStringLiteral("SELECT * FROM XSGZRSDB WHERE CBBZ = :c AND KJYWRBM = :a AND FFYF = :m");
    TDBParams p = P({{"c", run.CBBZ}, {"a", run.Agent}, {"m", run.SDYF}});
    // Adds a condition and its value together, or neither for a blank filter. The text is escaped
    // and bound, and it matches anywhere in the column.
    auto like = [&](const QString& col, const QString& name, const QString& value) {
        if (value.trimmed().isEmpty()) return;
        sql += QStringLiteral(" AND %1 LIKE :%2 ESCAPE '\\'").arg(col, name);
        p.append({name, QLatin1Char('%') + DBLikeEscape(value.trimmed()) + QLatin1Char('%')});
    };
    like(QStringLiteral("xm"), QStringLiteral("xm"), f.Name);
    like(QStringLiteral("ZQZH"), QStringLiteral("zqzh"), f.Account);
    if (f.ZZLX >= 0) {
        sql += QStringLiteral(" AND ZZLX = :zzlx");
        p.append({QStringLiteral("zzlx"), f.ZZLX});
    }
    like(QStringLiteral("ZZHM"), QStringLiteral("zzhm"), f.ZZHM);
    if (!ExecADOQuery(sql + QStringLiteral(" ORDER BY ID"), q, true, p)) {
        message = GetErrMsgByCode(6312007);
        return false;
    }
    return readAll(q, rows, [&](TRec_XSGZR& r) { readXSGZR(q, r, false); });
}

bool InsertXSGZRRow(const TRunState& run, TADOQuery& q, const TRec_XSGZR& row, QString& message, bool fromImport)
{
    // Rows are inserted for these two database types; with any other the function returns false
    // before anything is written.
    if (gdtLocalDBType != dbtAccess && gdtLocalDBType != dbtSQLServer) return false;
    TDBParams p = xsgzrParams(run.CBBZ, row, true);
    p.append({QStringLiteral("WYSBH"), row.WYSBH});
    p.append({QStringLiteral("ZCYF"), LaterMonth(run.AccountantYM, run.SDYF)});
    p.append({QStringLiteral("ZCID"), row.ZCID});
    p.append({QStringLiteral("KJYWRBM"), GbkLeft(row.KJYWRBM, kLenKJYWRBM)});
    // KJYWRBM comes first in this statement but last in the list of values, so values and places
    // are matched by name, not by order. Keep the names identical when adding a column.
    const QString sql = QStringLiteral(
        "INSERT INTO XSGZRSDB(KJYWRBM,XM,ZZLX,ZZHM,GZDW,SDXM,QSRQ,ZZRQ,FFYF,ZQZH,GPMC,GPDM,MGJSJG,ZRGS,SJZRSRE,XSGYZ,"
        "HLSF,YZSFHJ,YNSSDE,SL,YNSE,JMSE,YSBSRE,CBYNSE,CBBZ,SJYNSE,WYSBH,GXBZ,ZCYF,ZCID,SSKCS) VALUES (:KJYWRBM, :XM, "
        ":ZZLX, :ZZHM, :GZDW, '0904', :QSRQ, :ZZRQ, :FFYF, :ZQZH, :GPMC, :GPDM, :MGJSJG, :ZRGS, :SJZRSRE, :XSGYZ, :HLSF, "
        ":YZSFHJ, :YNSSDE, :SL, :YNSE, :JMSE, :YSBSRE, :CBYNSE, :CBBZ, :SJYNSE, :WYSBH, :GXBZ, :ZCYF, :ZCID, 0)");
    if (!execWrite(q, sql, p)) return false;
    // The message depends on whether the row came from an import or was entered. No log entry is
    // written here, unlike for the non-wage rows.
    message = GetErrMsgByCode(fromImport ? 6312008 : 6312001);
    return true;
}

bool UpdateXSGZRRow(const TRunState& run, TADOQuery& q, int id, const QString& agent, const TRec_XSGZR& row,
                    QString& message)
{
    TDBParams p = xsgzrParams(run.CBBZ, row, false);
    p.append({QStringLiteral("ID"), id});
    p.append({QStringLiteral("AGENT"), agent});
    // WYSBH, ZCYF, ZCID, SDXM and SSKCS are not named, so the stored row keeps them. The agent in
    // the condition prevents a change to another agent's row.
    const QString sql = QStringLiteral(
        "UPDATE XSGZRSDB SET XM = :XM, ZZLX = :ZZLX, ZZHM = :ZZHM, GZDW = :GZDW, QSRQ = :QSRQ, ZZRQ = :ZZRQ, FFYF = :FFYF, "
        "ZQZH = :ZQZH, GPMC = :GPMC, GPDM = :GPDM, MGJSJG = :MGJSJG, ZRGS = :ZRGS, SJZRSRE = :SJZRSRE, XSGYZ = :XSGYZ, "
        "HLSF = :HLSF, YZSFHJ = :YZSFHJ, YNSSDE = :YNSSDE, SL = :SL, YNSE = :YNSE, JMSE = :JMSE, YSBSRE = :YSBSRE, "
        "CBYNSE = :CBYNSE, CBBZ = :CBBZ, SJYNSE = :SJYNSE, GXBZ = :GXBZ WHERE ID = :ID AND KJYWRBM = "
        ":AGENT");
    if (!execWrite(q, sql, p)) return false;
    message = GetErrMsgByCode(6312003);
    return true;
}

bool DeleteXSGZRRows(const TRunState& run, TADOQuery& q, const QStringList& ids, QString& message)
{
    if (!deleteIds(run, q, QStringLiteral("XSGZRSDB"), ids)) return false;
    message = GetErrMsgByCode(6312012);
    return true;
}

bool LoadDeclaredXSGZRRow(const TRunState& run, TRec_XSGZR& row)
{
    TADOQuery q;
    // The same search as in LoadDeclaredFGZXJRow, so the taxpayer keys and the id have to be set
    // in the row first.
    const bool ok = ExecADOQuery(
        QStringLiteral("SELECT * FROM XSGZRSDB WHERE kjywrbm = :a AND zzlx = :t AND zzhm = :h AND ffyf = :m AND cbbz = 0 "
                       "AND wysbh IN (SELECT wysbh FROM sbzb WHERE kjywrbm = :a AND sbbz = 1) AND id = :id"),
        q, true, P({{"a", row.KJYWRBM}, {"t", row.ZZLX}, {"h", row.ZZHM}, {"m", run.SDYF}, {"id", row.ID}}));
    if (!ok || q.IsEmpty()) {
        // Without a declared row the amounts are zeroed, while the share count, the stock and the
        // rate stay as they were.
        row.MGJSJG = row.SJZRSRE = row.XSGYZ = row.HLSF = row.YZSFHJ = row.YNSSDE = row.YNSE = row.JMSE = row.YSBSRE =
            row.CBYNSE = row.SJYNSE = row.SSKCS = Currency();
        return false;
    }
    q.First();
    // Reading with declared set fills the whole row except WYSBH and turns its income, tax and id
    // into the declared income, the tax paid and ZCID.
    readXSGZR(q, row, true);
    return true;
}

TBtxx MakeFileHeader(const TRunState& run)
{
    TBtxx h;
    // The agent's code comes from the run, but its name and registration number come from the
    // globals of the current enterprise, so the run should belong to that enterprise.
    h.KJYWRBM = run.Agent;
    h.KJYWRMC = gsCurrentEnterpriseName;
    h.SWDJZH = gsCurrentEnterpriseSwdjzh;
    h.FFYF = run.SDYF;
    // The date is the day on which the header is made, not one taken from the run.
    h.SBRQ = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
    h.WJLX = QStringLiteral("12");
    h.FILEVERSION = QStringLiteral("1.00");
    return h;
}
