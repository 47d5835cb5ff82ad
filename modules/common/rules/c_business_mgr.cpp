// The tax rules object: creation, agent and taxpayer look-ups, tax-year bounds, parameters.
#include "c_business_mgr.h"

#include "IncomeHelpers.h"
#include "c_rules_sql.h"
#include "f_BusinFunc.h"
#include "f_Encoding.h"
#include "f_SysUnit.h"

#include <pugixml.hpp>

#include <climits>
#include <cmath>
#include <vector>

using namespace rules;

// Month and agent code are trimmed before anything uses them, since they go into queries and text
// comparisons as they stand. The order of the body matters: the lists need the agent code and Run,
// and the accessibility test needs Query to exist.
TIncomeBusiness::TIncomeBusiness(const QString& agentCode, const QString& incomeMonth, const QString& workMonth,
                                 const TRunState& run)
    : AgentCode(agentCode.trimmed()), IncomeMonth(incomeMonth.trimmed()), WorkMonth(workMonth.trimmed()), Run(run)
{
    // Run is the object's own copy, so this change doesn't reach the caller's run state.
    Run.Agent = AgentCode;
    // Each list is made once and held under two members, so a change made through one is seen
    // through the other.
    BMZDZHCS = Params = std::make_shared<TBMZDZHCS>(AgentCode, Run.SDYF);
    BMZDZZLX = IdTypes = std::make_shared<TBMZDZZLX>();
    BMZDSDXM = IncomeItems = std::make_shared<TBMZDSDXM>(AgentCode);
    BMZDGJDQ = Countries = std::make_shared<TBMZDGJDQ>(AgentCode);
    BMZDBIZH = Currencies = std::make_shared<TBMZDBIZH>(AgentCode);
    BMZDSYGS = Formulas = std::make_shared<TBMZDSYGS>();
    ImportRules = std::make_unique<TDrGZSZ>();
    Query = std::make_unique<TADOQuery>();

    // A month before Run.AccountantYM is open only if sbfb has a row for it with sbzt above 0, or
    // with a matching sbzb row whose sbbz is 1. The months are compared as text, which gives date
    // order only while both are written as year and two-digit month: "202309" comes before
    // "202310".
    MonthAccessible = true;
    if (IncomeMonth < Run.AccountantYM) {
        MonthAccessible = Exists(*Query,
            QStringLiteral("SELECT 1 FROM sbfb fb WHERE kjywrbm = :agent AND sdyf = :month AND ((sbzt > 0) OR "
                           "Exists (SELECT 1 FROM sbzb WHERE kjywrbm = fb.kjywrbm AND sbyf = fb.sdyf AND sbbz = 1))"),
            {{QStringLiteral("agent"), AgentCode}, {QStringLiteral("month"), IncomeMonth}});
    }

    // The value read counts only when the read succeeds; otherwise 0.12 is set again, whatever the
    // call left in v.
    double v = 0.12;
    if (ReadIniValueFloat_Encrypt(gsAppPath + QStringLiteral("SysConfig.dat"),
                                  gsAppPath + QStringLiteral("Temp/SysConfig.dat"), QStringLiteral("SysConfig"),
                                  QStringLiteral("ZFGJJSXCS"), 0.12, v))
        ZFGJJSXCS = v;
    else
        ZFGJJSXCS = 0.12;
}

// The register's employed taxpayers of one agent, kind and month, by ID type and number.
struct TIncomeBusiness::TaxpayerLookups {
    // Holds the columns that CheckTaxpayer hands out or tests, so a hit needs no query.
    struct Entry {
        QString zzhm, gh, xm, gj, sfyzs;
        bool several = false;   // more than one row holds the ID: the database is asked
    };
    // What the table was read for. CheckTaxpayer uses it only when agent, month and kind all match
    // its own.
    QString agent, month;
    int kind = 0;
    // the entries in the register's order, found through their keys: the table of keys stays small
    // (a key and a place each) and is made at its size once
    std::vector<Entry> entries;
    // The place is an index, not a pointer, so it stays right when the vector grows.
    QHash<QString, qsizetype> byId;
    // Returns nullptr for an unknown key. The pointer leads into entries, so it must not be kept
    // once the table is dropped.
    const Entry* find(const QString& key) const
    {
        const auto it = byId.constFind(key);
        return it == byId.constEnd() ? nullptr : &entries[size_t(*it)];
    }
};

namespace {

// The conditions of an employed taxpayer of the kind that CheckTaxpayer asks for, after the ID.
// Read over the whole register (`whole`), the month's bounds are no way in: they hold for most
// rows, and a search through the months' index would read every row through it.
QString taxpayerConditions(int kind, int runFlag, bool whole = false)
{
    // The unary plus leaves the month's value unchanged but turns the column into an expression.
    // The caller binds :month; both bounds include the month itself.
    QString sql = QStringLiteral("sfgy = 1 and ") + RegisterVersionCondition(runFlag) +
                  QStringLiteral(" and nsrzt = 0 and scbz = 0 and drbz = 1 and ") +
                  QLatin1String(whole ? "+sdyf" : "sdyf") + QStringLiteral(" <= :month and bdyf >= :month");
    // Kind 0 adds nothing. A row with gj 156 and sfyzs 1 belongs to kind 1; with gj 156 and sfyzs
    // 0 it belongs to kind 2, like a row of another nationality.
    if (kind == 1)
        sql += QStringLiteral(" and gj = '156' and sfyzs = 1");
    else if (kind == 2)
        sql += QStringLiteral(" and (gj <> '156' or (gj = '156' and sfyzs = 0))");
    return sql;
}

}  // namespace

// Stands after the definition of TaxpayerLookups, so that taxpayers_ is destroyed where its type
// is complete.
TIncomeBusiness::~TIncomeBusiness() = default;

// Reads the agent's register into memory so that CheckTaxpayer can answer from there. On false no
// table is held, not even the earlier one, and CheckTaxpayer queries the database for each call.
// The table is a snapshot: register changes made after this call are not seen until
// EndTaxpayerLookups or another call here.
bool TIncomeBusiness::BeginTaxpayerLookups(const QString& agentCode, int kind, int rows)
{
    taxpayers_.reset();
    if (kind < 0 || kind > 2 || rows <= 0) return false;
    qint64 registered = 0;
    // The count also sizes the vector and the hash below, before the first row is read.
    if (!RegisterReadOncePays(agentCode, rows, registered)) return false;
    auto t = std::make_unique<TaxpayerLookups>();
    t->entries.reserve(size_t(registered));
    t->byId.reserve(qsizetype(registered));
    t->agent = agentCode;
    t->month = IncomeMonth;
    t->kind = kind;
    TForwardQuery q;
    QString err;
    if (!q.Open(QStringLiteral("select zzlx, zzhm, gh, xm, gj, sfyzs from NSRJCXXZB where kjywrbm = :agent and ") +
                    taxpayerConditions(kind, Run.CBBZ, true),
                {{QStringLiteral("agent"), agentCode}, {QStringLiteral("month"), IncomeMonth}}, err))
        return false;
    QString lastGj, lastSfyzs;
    while (q.Next()) {
        if (q.IsNull(1)) continue;   // no number: no look-up finds it
        const QVariant zzlx = q.Value(0);
        TaxpayerLookups::Entry e;
        // a row whose ID reads otherwise than the look-up would compare it is left to the database
        const bool plain = zzlx.typeId() == QMetaType::LongLong && RegisterValueText(q.Value(1), e.zzhm) &&
                           RegisterValueText(q.Value(2), e.gh) && RegisterValueText(q.Value(3), e.xm) && RegisterValueText(q.Value(4), e.gj) &&
                           RegisterValueText(q.Value(5), e.sfyzs) && q.Value(1).typeId() == QMetaType::QString;
        // One such row gives up the whole table, not just the row. If it were merely skipped,
        // CheckTaxpayer would find no key and refuse a person who is in the register.
        if (!plain) return false;
        // The range is tested before the cast to int below, which could otherwise turn a large
        // type into another, valid-looking one.
        if (zzlx.toLongLong() < INT_MIN || zzlx.toLongLong() > INT_MAX) continue;   // no int ID type finds it
        // the few values of nationality and residence shared, not held once a taxpayer
        for (auto [value, last] : {std::pair{&e.gj, &lastGj}, std::pair{&e.sfyzs, &lastSfyzs}}) {
            // Assigning an equal QString makes both share one buffer. Only the previous row's
            // value is remembered: 156, 156, 156 needs one buffer, while 156, 840, 156 needs
            // three.
            if (*value == *last) *value = *last;
            else *last = *value;
        }
        QString key = RegisterIdKey(int(zzlx.toLongLong()), e.zzhm);
        const auto it = t->byId.constFind(key);
        if (it == t->byId.constEnd()) {
            // The size before push_back is the new entry's place, 0 for the first, so the insert
            // must come first.
            t->byId.insert(std::move(key), qsizetype(t->entries.size()));
            t->entries.push_back(std::move(e));
        } else {
            // The entry keeps the first row's values, but CheckTaxpayer doesn't use them once this
            // is set.
            t->entries[size_t(*it)].several = true;
        }
    }
    // Next ends the loop on a failure as well as after the last row. A table cut short would make
    // existing taxpayers look missing, so it is kept only after a complete read.
    if (!q.Error().isEmpty()) return false;
    taxpayers_ = std::move(t);
    return true;
}

void TIncomeBusiness::EndTaxpayerLookups()
{
    taxpayers_.reset();
}

// A blank SDYF gives the fallback; otherwise SDYF is returned as stored, with its spaces.
QString TIncomeBusiness::TaxMonth(const QString& fallback) const
{
    return Run.SDYF.trimmed().isEmpty() ? fallback : Run.SDYF;
}

// rec.Code is the search key on entry and is rewritten from the row found. When the query fails or
// finds no row, rec stays as it was. The query is a local one, so a result open in Query is not
// disturbed.
bool TIncomeBusiness::GetAgentInfo(TAgentInfoRec& rec)
{
    TADOQuery q;
    if (!Select(q, QStringLiteral("select kjywrmc, kjywrbm, nsrsbh, dz, dh from KJYWRXXB where kjywrbm = :code"),
                {{QStringLiteral("code"), rec.Code}}) ||
        q.Eof())
        return false;
    rec.Name = GbkLeft(q.AsString(QStringLiteral("kjywrmc")), 80);
    rec.Code = GbkLeft(q.AsString(QStringLiteral("kjywrbm")), 20);
    rec.NSRSBH = GbkLeft(q.AsString(QStringLiteral("nsrsbh")), 20);
    rec.Addr = GbkLeft(q.AsString(QStringLiteral("dz")), 80);
    rec.Phone = GbkLeft(q.AsString(QStringLiteral("dh")), 32);
    return true;
}

// Answers from the table when it fits, otherwise from the database, and both ways refuse with the
// same text. The outputs are cleared first, but the last refusal leaves gh, xm and gj filled, so
// they count only when true is returned.
bool TIncomeBusiness::CheckTaxpayer(const QString& agentCode, int zzlx, const QString& zzhm, QString& gh,
                                    QString& xm, QString& gj, QString& message, int kind)
{
    gh.clear();
    xm.clear();
    gj.clear();
    message.clear();
    if (zzhm.trimmed().isEmpty()) {
        message = Msg(6301045);
        return false;
    }

    // the texts of a refusal, made only when one is given (an import checks every line here)
    const auto who = [&] {
        return IdTypes->GetMC(QString::number(zzlx)) + QStringLiteral("号码为：[") + zzhm.trimmed() + QStringLiteral("]");
    };
    const QString kindWord = kind == 1 ? QStringLiteral("中国籍的") : kind == 2 ? QStringLiteral("外籍的") : QString();
    const auto missing = [&] { return QStringLiteral("当前业务需要%1雇员纳税人，%2的纳税人不存在！").arg(kindWord, who()); };

    if (kind < 0 || kind > 2) {
        message = missing();
        return false;
    }
    QString sfyzs;
    const TaxpayerLookups::Entry* known = nullptr;
    if (taxpayers_ && taxpayers_->kind == kind && taxpayers_->agent == agentCode && taxpayers_->month == IncomeMonth) {
        // No entry means missing, because the table holds the whole register for these conditions.
        // The number is compared again exactly, as the database branch does, since equal keys need
        // not mean equal text. An ID held by several rows leaves known null and goes to the
        // database.
        const TaxpayerLookups::Entry* e = taxpayers_->find(RegisterIdKey(zzlx, zzhm));
        if (!e || (!e->several && e->zzhm != zzhm)) {
            message = missing();
            return false;
        }
        if (!e->several) known = e;
    }
    if (known) {
        gh = known->gh;
        xm = known->xm;
        gj = known->gj;
        sfyzs = known->sfyzs;
    } else {
        TADOQuery& q = *Query;
        // Only the first row is looked at. Its number must equal zzhm character for character,
        // spaces included, even if the database's own comparison accepted it.
        if (!Select(q,
                    QStringLiteral("select zzhm, sfgy, nsrzt, gh, xm, gj, sfyzs from NSRJCXXZB where kjywrbm = :agent "
                                   "and zzlx = :zzlx and zzhm = :zzhm and ") +
                        taxpayerConditions(kind, Run.CBBZ),
                    {{QStringLiteral("agent"), agentCode}, {QStringLiteral("zzlx"), zzlx},
                     {QStringLiteral("zzhm"), zzhm}, {QStringLiteral("month"), IncomeMonth}}) ||
            q.Eof() || q.AsString(QStringLiteral("zzhm")) != zzhm) {
            message = missing();
            return false;
        }
        gh = q.AsString(QStringLiteral("gh"));
        xm = q.AsString(QStringLiteral("xm"));
        gj = q.AsString(QStringLiteral("gj"));
        sfyzs = q.AsString(QStringLiteral("sfyzs"));
    }
    // Applied to both sources alike. Kind 0 passes; Chinese nationality with sfyzs "0" fails kind
    // 1 and passes kind 2.
    bool qualifies = true;
    if (kind == 1)
        qualifies = gj == ChinaCode() && sfyzs == QLatin1String("1");
    else if (kind == 2)
        qualifies = gj != ChinaCode() || sfyzs == QLatin1String("0");
    if (!qualifies) {
        message = QStringLiteral("当前业务需要%1雇员纳税人，%2的纳税人不符合要求！").arg(kindWord, who());
        return false;
    }
    return true;
}

// Only -2 is refused; every other code, -1 included, passes with an empty message.
bool TIncomeBusiness::CheckCodeValue(int code, QString& message)
{
    message.clear();
    if (code == -2) {
        message = Msg(6301085);
        return false;
    }
    return true;
}

bool TIncomeBusiness::CheckCodeValue(int code, const QString& text, QString& message)
{
    (void)text;
    return CheckCodeValue(code, message);
}

namespace {

// One rule for the bonus and the year rows: the person by work number and/or ID.
template <class R>
bool findTaxpayer(TIncomeBusiness& b, R& row, QString& result)
{
    // On failure result carries the message, on success the flag "0" or "1", so callers must look
    // at the return value first. This text stands when neither work number nor ID number is given.
    result = Msg(6310032);
    const QString gh = row.GH.trimmed(), zzhm = row.ZZHM.trimmed();
    if (gh.isEmpty() && zzhm.isEmpty()) return false;

    QString sql = QStringLiteral(
        "select gh, xm, zzlx, zzhm, gj, sfyzs from NSRJCXXZB where kjywrbm = :agent and sfgy = 1 and nsrzt = 0 "
        "and scbz = 0 and drbz = 1 and sdyf <= :month and bdyf >= :month");
    // Agent and month come from the row, not from the business object.
    TDBParams p{{QStringLiteral("agent"), row.KJYWRBM}, {QStringLiteral("month"), row.FFYF}};
    // When both numbers are given, both must match the same register row.
    if (!gh.isEmpty()) {
        sql += QStringLiteral(" and gh = :gh");
        p.append({QStringLiteral("gh"), gh});
    }
    if (!zzhm.isEmpty()) {
        // -1 stands for an unknown ID type: the number is then searched under all types, and the
        // type found is written back to the row.
        if (row.ZZLX != -1) {
            sql += QStringLiteral(" and zzlx = :zzlx");
            p.append({QStringLiteral("zzlx"), row.ZZLX});
        }
        sql += QStringLiteral(" and zzhm = :zzhm");
        p.append({QStringLiteral("zzhm"), zzhm});
    }
    TADOQuery& q = *b.Query;
    // The first row wins, and its values replace those in the row passed in. A failed query is
    // treated like no match.
    if (Select(q, sql, p) && !q.Eof()) {
        row.GH = q.AsString(QStringLiteral("gh"));
        row.XM = q.AsString(QStringLiteral("xm"));
        row.ZZLX = q.FieldByName(QStringLiteral("zzlx")).AsInteger();
        row.ZZHM = q.AsString(QStringLiteral("zzhm"));
        const bool domiciledChinese = q.AsString(QStringLiteral("gj")) == b.ChinaCode() &&
                                      q.AsString(QStringLiteral("sfyzs")) == QLatin1String("1");
        result = domiciledChinese ? QStringLiteral("0") : QStringLiteral("1");
        return true;
    }
    // The row is still unchanged here, so the message shows the numbers as they were entered.
    QString param;
    if (!gh.isEmpty()) param = QStringLiteral("工号为：[") + row.GH + QStringLiteral("] ");
    if (!zzhm.isEmpty())
        param += (row.ZZLX == -1 ? QStringLiteral("证照") : b.IdTypes->GetMC(QString::number(row.ZZLX))) +
                 QStringLiteral("号码为：[") + row.ZZHM + QStringLiteral("]");
    result = Msg(6310033, param);
    return false;
}

}  // namespace

bool TIncomeBusiness::FindQNYCXJJTaxpayer(TRec_QNYCXJJ& row, QString& result)
{
    return findTaxpayer(*this, row, result);
}

bool TIncomeBusiness::FindTSHYGZXJTaxpayer(TRec_TSHYGZXJ& row, QString& result)
{
    return findTaxpayer(*this, row, result);
}

// True only when the query ran and found nothing. A failed query returns false, the same answer as
// for a registered person.
bool TIncomeBusiness::IsNotRegisteredForeigner(int zzlx, const QString& zzhm)
{
    TADOQuery& q = *Query;
    if (!Select(q,
                QStringLiteral("select 1 from WJRYJCXXB where kjywrbm = :agent and zzlx = :zzlx and zzhm = :zzhm "
                               "and sdyf <= :month and bdyf >= :month and scbz = 0 and drbz = 1"),
                {{QStringLiteral("agent"), AgentCode}, {QStringLiteral("zzlx"), zzlx},
                 {QStringLiteral("zzhm"), zzhm}, {QStringLiteral("month"), IncomeMonth}}))
        return false;
    return q.Eof();
}

namespace {
// December counts for its own year, earlier months for the year before: "202312" gives 2023,
// "202311" gives 2022. Text that is too short or not numeric, such as "2024", gives the current
// year.
int taxYear(const QString& month)
{
    bool okYear = false, okMonth = false;
    const int year = month.left(4).toInt(&okYear);
    const int mm = month.mid(4, 2).toInt(&okMonth);
    if (!okYear || !okMonth || month.size() < 6 || year < 1) return QDate::currentDate().year();
    return mm >= 12 ? year : year - 1;
}
}  // namespace

// For "202405" this is 1 January 2023, as only December opens its own year.
TDateTime TIncomeBusiness::GetTaxYearStart(const QString& month)
{
    return EncodeDate(taxYear(month), 1, 1);
}

TDateTime TIncomeBusiness::GetTaxYearEnd(const QString& month)
{
    return EncodeDate(taxYear(month), 12, 31);
}

// Looks for the value in the configuration XML, from the most specific to the most general: the
// row covering the month, then the list's DEFAULT, and -1 when neither gives a number. A list
// without rows, or a missing list, is replaced by a plain element.
double TIncomeBusiness::GetZHCSParam(const QString& agentCode, const QString& month, const QString& listName)
{
    double result = -1;
    const QString xml = GetConfigXML(QStringLiteral("1016"), agentCode);
    if (xml.trimmed().isEmpty()) return result;
    pugi::xml_document doc;
    const QByteArray utf8 = xml.toUtf8();
    if (!doc.load_buffer(utf8.constData(), size_t(utf8.size()), pugi::parse_default, pugi::encoding_utf8))
        return result;
    const pugi::xml_node root = doc.document_element();
    if (!root) return result;
    const QByteArray name = listName.toUtf8();
    const pugi::xml_node list = root.child(name.constData());
    pugi::xml_node row;
    if (list) {
        bool ok = false;
        const double d = QString::fromUtf8(list.attribute("DEFAULT").value()).trimmed().toDouble(&ok);
        if (ok) result = d;
        row = list.child("ROW");
    }
    if (!list || !row) {
        // The plain element of the shortened name; when it is missing too, what was read stands.
        const pugi::xml_node plain = root.child(name.left(name.size() - 5).constData());
        bool ok = false;
        const double d = QString::fromUtf8(plain.text().get()).trimmed().toDouble(&ok);
        if (plain && ok) result = d;
        return result;
    }
    for (; row; row = row.next_sibling("ROW")) {
        // Dates are cut to year and month, so 20240101 to 20241231 covers "202401" through
        // "202412". The month must have exactly that six-digit form: "20241215" would compare as
        // later than "202412". A row without ZZRQ has an empty end and covers no such month.
        const QString from = QString::fromUtf8(row.attribute("QSRQ").value()).left(6);
        const QString to = QString::fromUtf8(row.attribute("ZZRQ").value()).left(6);
        if (from <= month && to >= month) {
            bool ok = false;
            const double d = QString::fromUtf8(row.attribute("VALUE").value()).trimmed().toDouble(&ok);
            // The first covering row ends the search even when its VALUE is not a number; DEFAULT
            // or -1 then stands.
            if (ok) result = d;
            break;
        }
    }
    return result;
}

namespace {
QString nameOr(const TBMZD& list, const QString& code)
{
    // A code without a name is shown as itself, so an unknown value stays visible instead of
    // turning blank.
    const QString n = list.GetMC(code);
    return n.isEmpty() ? code : n;
}
}  // namespace

QString TIncomeBusiness::GetZZLXText(const QString& code) const
{
    return nameOr(*IdTypes, code);
}
QString TIncomeBusiness::GetGJText(const QString& code) const
{
    return nameOr(*Countries, code);
}
QString TIncomeBusiness::GetSYGSText(const QString& code) const
{
    return nameOr(*Formulas, code);
}
// Replaces the field's stored code by its name for display; the field itself is only read. The
// unnamed flag has no influence on the text.
void TIncomeBusiness::IdTypeFieldGetText(const TField& field, QString& text, bool) const
{
    text = GetZZLXText(field.AsString());
}
void TIncomeBusiness::CountryFieldGetText(const TField& field, QString& text, bool) const
{
    text = GetGJText(field.AsString());
}
void TIncomeBusiness::FormulaFieldGetText(const TField& field, QString& text, bool) const
{
    text = GetSYGSText(field.AsString());
}
