// Dependent rows and wage look-ups: row readers and writers, the wages that the bonus, the
// annuity, the internal-retirement and the year rows take in, and the recomputation of those
// rows after a wage row changed.
#include "c_business_mgr.h"

#include "IncomeHelpers.h"
#include "c_rules_sql.h"
#include "f_BusinFunc.h"
#include "f_SysUnit.h"

#include <type_traits>

using namespace rules;

namespace {

// recalcDependents picks the period entries out of a key by kQS and kZZ, so these have to equal
// the names that KeyOf gives its parameters.
const QString kAgent = QStringLiteral("agent"), kZZLX = QStringLiteral("zzlx"), kZZHM = QStringLiteral("zzhm"),
              kQS = QStringLiteral("qsrq"), kZZ = QStringLiteral("zzrq"), kFF = QStringLiteral("ffyf"),
              kCB = QStringLiteral("cbbz");

// The wage kind of a dependent row's person: regular wages for a Chinese taxpayer with domicile
// (the look-up's "0"), foreign wages otherwise.
const TIncomeKindDesc& wageKindOf(const QString& kind)
{
    // The result is dereferenced without a test, so both wage kinds must be present in the
    // descriptions.
    return *IncomeKindByNo(kind == QLatin1String("0") ? kindZCGZXJ : kindWJRYXJ);
}

// The columns of a wage row that a dependent row takes: the income column, then each column that
// gives one of the deduction items (TIncomeKindDesc::wageDeductions), once.
QString takenColumns(const TIncomeKindDesc& wage)
{
    // Several items may draw on one column and some on none. Items with the columns A, B, none and
    // A give a list of the income column, A and B, so no name is selected twice.
    QStringList cols{wage.incomeColumn};
    for (const TWageDeduction& d : wage.wageDeductions)
        if (!d.column.isEmpty() && !cols.contains(d.column)) cols << d.column;
    return cols.join(QStringLiteral(", "));
}

// The deduction items of a dependent row from the current row of a select of takenColumns(); an
// item the wage kind has no column for is 0.
template <class R>
void takeDeductions(const TIncomeKindDesc& wage, TADODataSet& q, R& row)
{
    // Items without a column are set to 0 rather than left alone, so that no old figure stays in
    // the row. The query must stand on a record.
    for (const TWageDeduction& d : wage.wageDeductions)
        R::layout().set(row, d.item, d.column.isEmpty() ? 0.0 : q.FieldByName(d.column).AsFloat());
}

// Sums over the person's wage rows of one table (regular or foreign), or the figures of one row:
// the income, the deduction items (in the order of the kind's wageDeductions), the deductible
// donations and the tax.
struct WageSums {
    double income = 0, ZYKCJZE = 0, Tax = 0;
    // Entry i belongs to wageDeductions[i] of the same kind. The list starts empty, so it has to
    // be filled to that size before anything is added by index.
    QList<double> items;
};

}  // namespace

// ---- Readers ---------------------------------------------------------------------------------

void TIncomeBusiness::ReadZCGZXJRow(TADODataSet& q, TRec_ZCGZXJ& row)
{
    ReadRecord(q, row);
}

void TIncomeBusiness::ReadWJRYXJRow(TADODataSet& q, TRec_WJRYXJ& row)
{
    // ReadRecord would overwrite ZCYF, so the caller's value is put aside and restored: what the
    // record held before the call is what it holds afterwards.
    const QString zcyf = row.ZCYF;
    ReadRecord(q, row);
    row.ZCYF = zcyf;   // JNTS stays as stored: days in China may be half days
}

void TIncomeBusiness::ReadQNYCXJJRow(TADODataSet& q, TRec_QNYCXJJ& row)
{
    ReadRecord(q, row);
}
void TIncomeBusiness::ReadWZSGRSYJJRow(TADODataSet& q, TRec_WZSGRSYJJ& row)
{
    ReadRecord(q, row);
}
void TIncomeBusiness::ReadTSHYGZXJRow(TADODataSet& q, TRec_TSHYGZXJ& row)
{
    ReadRecord(q, row);   // the nine exempt sub-items too: the writer stores them back
    // Starts at 0 whatever was read. HasTaxpayerFullWageYear, LoadYearWageSums or applyWageChange
    // sets it to 1 when the year counts as full.
    row.QNBZ = 0;
}
void TIncomeBusiness::ReadNTBCRow(TADODataSet& q, TRec_NTBC& row)
{
    ReadRecord(q, row);
}
void TIncomeBusiness::ReadJCHTBCRow(TADODataSet& q, TRec_JCHTBC& row)
{
    ReadRecord(q, row);
}
void TIncomeBusiness::ReadGPQQXQRow(TADODataSet& q, TRec_GPQQXQ& row)
{
    ReadRecord(q, row);
}
void TIncomeBusiness::ReadQYNJRow(TADODataSet& q, TRec_QYNJ& row)
{
    ReadRecord(q, row);
}
void TIncomeBusiness::ReadTQTXRow(TADODataSet& q, TRec_TQTX& row)
{
    ReadRecord(q, row);
}
void TIncomeBusiness::ReadBFGZRow(TADODataSet& q, TRec_BFGZ& row)
{
    // The related-income checks keep the record's working month and back-pay month.
    const QString zcyf = row.ZCYF, bfyf = row.BFYF;
    ReadRecord(q, row);
    row.ZCYF = zcyf;
    row.BFYF = bfyf;
}

bool TIncomeBusiness::GetZCGZXJRow(const QString& agentCode, int zzlx, const QString& zzhm, TDateTime qsrq,
                                   TDateTime zzrq, const QString& ffyf, int cbbz, TRec_ZCGZXJ& row)
{
    // Returns false both when the query fails and when no row has this key; the record is then
    // untouched, so a caller cannot tell the two cases apart by the result.
    TADOQuery q;
    if (!Select(q, SelectAll(QStringLiteral("ZCGZXJMXB")) + QStringLiteral(" where ") + FullKeyWhere(),
                FullKey(agentCode, zzlx, zzhm, qsrq, zzrq, ffyf, cbbz)) ||
        q.Eof())
        return false;
    ReadZCGZXJRow(q, row);
    return true;
}

bool TIncomeBusiness::GetWJRYXJRow(const QString& agentCode, int zzlx, const QString& zzhm, TDateTime qsrq,
                                   TDateTime zzrq, const QString& ffyf, int cbbz, TRec_WJRYXJ& row)
{
    // Same contract as GetZCGZXJRow. On success the record keeps the ZCYF it came with, as
    // ReadWJRYXJRow does not take it from the table.
    TADOQuery q;
    if (!Select(q, SelectAll(QStringLiteral("WJRYXJMXB")) + QStringLiteral(" where ") + FullKeyWhere(),
                FullKey(agentCode, zzlx, zzhm, qsrq, zzrq, ffyf, cbbz)) ||
        q.Eof())
        return false;
    ReadWJRYXJRow(q, row);
    return true;
}

// ---- Writers ---------------------------------------------------------------------------------

namespace {

// The declaration category of a kind, from its description.
int categoryOf(int kindNo)
{
    // Gives 0 for a kind that has no description.
    const TIncomeKindDesc* d = IncomeKindByNo(kindNo);
    return d ? d->category : 0;
}

}  // namespace

// The row's rules are those its kind's description names (the kind of the record's table).
template <class R>
bool TIncomeBusiness::writeDependent(const R& row, QString& err)
{
    // Passes false as the last argument, where updateDependent below keeps the default.
    // recalcDependents uses this version inside its own transaction and marks the declarations
    // itself once its rows are written.
    const TIncomeRow r(row);
    return r.Rules().UpdateRow(*this, r, &err, false);
}

namespace {
template <class R>
int updateDependent(TIncomeBusiness& b, const R& row, QString* error)
{
    // Turns the bool of UpdateRow into the int codes of the public methods: 0 is success and 1
    // failure, the reverse of a truth value.
    const TIncomeRow r(row);
    return r.Rules().UpdateRow(b, r, error) ? 0 : 1;
}
}  // namespace

int TIncomeBusiness::UpdateQNYCXJJRow(const TRec_QNYCXJJ& row, QString* error)
{
    return updateDependent(*this, row, error);
}
int TIncomeBusiness::UpdateTSHYGZXJRow(const TRec_TSHYGZXJ& row, QString* error)
{
    return updateDependent(*this, row, error);
}
int TIncomeBusiness::UpdateNTBCRow(const TRec_NTBC& row, QString* error)
{
    return updateDependent(*this, row, error);
}
int TIncomeBusiness::UpdateQYNJRow(const TRec_QYNJ& row, QString* error)
{
    return updateDependent(*this, row, error);
}
int TIncomeBusiness::UpdateTQTXRow(const TRec_TQTX& row, QString* error)
{
    return updateDependent(*this, row, error);
}

// ---- Generated bonus rows --------------------------------------------------------------------

int TIncomeBusiness::InitQNYCXJJRow(TRec_QNYCXJJ& row)
{
    row.YFGZ = row.YLBX = row.YLOBX = row.SYBX = row.ZFGJJ = row.QTMSSD = row.MSXMHJ = row.BZSSD = 0;
    // The standard depends on the person: YZSFYKCS if IsNotRegisteredForeigner says so, otherwise
    // WZSFYKCS. The ocean shipping extra goes on top of either: 2000 with an extra of 800 is
    // stored as 2800.
    row.FYKCBZ = IsNotRegisteredForeigner(row.ZZLX, row.ZZHM) ? Params->YZSFYKCS : Params->WZSFYKCS;
    if (gbYyyshy) row.FYKCBZ += Params->YYCYFYFJJCS;
    // These are results of the tax calculation. Zeroing them keeps figures of an earlier use of
    // the record from passing for computed ones.
    row.YNSSDE = row.SL = row.SSKCS = row.YNSE = 0;
    row.CBBZ = Run.CBBZ;
    row.SJYNSE = 0;
    // WYSBH ties a row to its declaration; a generated row belongs to none yet.
    row.WYSBH.clear();
    row.GXBZ = 1;
    return 0;
}

// ---- Wage look-ups ---------------------------------------------------------------------------

int TIncomeBusiness::LoadWageForQNYCXJJ(TRec_QNYCXJJ& row)
{
    // Returns 0 when the wage figures were taken, 1 when the taxpayer is not found or the wage
    // query fails, 2 when there is no ordinary wage row. recalcDependents goes on with 0 alone.
    QString kind;
    if (!FindQNYCXJJTaxpayer(row, kind)) return 1;
    int result = 1;
    // The member query is shared with the other look-ups, so whatever it held is lost. The second
    // Select below replaces the first result, which is why the fields are copied into the row
    // before it.
    TADOQuery& q = *Query;
    TDBParams key = FullKey(row.KJYWRBM, row.ZZLX, row.ZZHM, row.QSRQ, row.ZZRQ, row.FFYF, 0);
    auto selfCheckKey = [&] {
        TDBParams k = key;
        // Relies on CBBZ being the last parameter of FullKey. If the key gets another parameter at
        // its end, this would change the wrong one.
        k.last().Value = 2;
        return k;
    };
    const TIncomeKindDesc& w = wageKindOf(kind);
    const QString from = QStringLiteral(" from ") + w.table + QStringLiteral(" where ") + FullKeyWhere();
    if (!Select(q, QStringLiteral("select ") + takenColumns(w) + from, key)) return result;
    if (q.Eof()) {
        result = 2;
    } else {
        row.YFGZ = q.FieldByName(w.incomeColumn).AsFloat();
        takeDeductions(w, q, row);
        result = 0;
    }
    if (!Select(q, QStringLiteral("select ") + w.incomeColumn + from, selfCheckKey())) return result;
    // The self-check row adds its income but no deductions: 5000 of ordinary wages and 800 found
    // in a self-check give 5800, with the deductions of the ordinary row. The result code stays as
    // the first query set it.
    if (!q.Eof()) row.YFGZ += q.FieldByName(w.incomeColumn).AsFloat();
    return result;
}

int TIncomeBusiness::LoadWageForQYNJ(TRec_QYNJ& row)
{
    // FindQNYCXJJTaxpayer works on a bonus record, so the person's data travel through a temporary
    // one. They are copied back afterwards because the look-up may have completed them.
    TRec_QNYCXJJ who;
    who.KJYWRBM = row.KJYWRBM;
    who.GH = row.GH;
    who.XM = row.XM;
    who.ZZLX = row.ZZLX;
    who.ZZHM = row.ZZHM;
    who.FFYF = row.FFYF;
    QString kind;
    if (!FindQNYCXJJTaxpayer(who, kind)) return 1;
    row.ZZLX = who.ZZLX;
    row.ZZHM = who.ZZHM;
    row.GH = who.GH;
    row.XM = who.XM;
    const TIncomeKindDesc& w = wageKindOf(kind);
    TADOQuery& q = *Query;
    if (!Select(q,
                QStringLiteral("select count(*) as N, sum(%1) as W, sum(FYKCBZ) as F from %2 where KJYWRBM = :agent "
                               "and ZZLX = :zzlx and ZZHM = :zzhm and FFYF = :ffyf")
                    .arg(w.incomeColumn, w.table),
                {{kAgent, row.KJYWRBM}, {kZZLX, row.ZZLX}, {kZZHM, row.ZZHM}, {kFF, row.FFYF}}) ||
        q.Eof())
        return 1;
    // A select of sums returns one row even when nothing matches, so Eof does not show a missing
    // wage; the count does. It also keeps the division below from dividing by zero.
    const int n = q.FieldByName(QStringLiteral("N")).AsInteger();
    if (n == 0) return 2;
    row.YFGZ = q.FieldByName(QStringLiteral("W")).AsFloat();
    // Wages are summed over the rows of the pay month but the standard deduction is averaged. Two
    // rows of 3000 and 5000 with 2000 each give wages of 8000 and a deduction of 2000, not 4000.
    row.FYKCBZ = q.FieldByName(QStringLiteral("F")).AsFloat() / n;
    return 0;
}

int TIncomeBusiness::LoadWageForNTBC(TRec_NTBC& row)
{
    TADOQuery& q = *Query;
    // Internal retirement takes regular wages only, so the kind is fixed and no taxpayer look-up
    // decides it.
    const TIncomeKindDesc& w = *IncomeKindByNo(kindZCGZXJ);
    const TDBParams key = FullKey(row.KJYWRBM, row.ZZLX, row.ZZHM, row.QSRQ, row.ZZRQ, row.FFYF, 0);
    const QString from = QStringLiteral(" from ") + w.table + QStringLiteral(" where ") + FullKeyWhere();
    const QString taken = QStringLiteral("select ") + takenColumns(w) + QStringLiteral(", YNSSDE, SJYNSE");
    if (!Select(q, taken + from, key)) return 1;
    // Codes: 0 wages taken, 1 query failed, 2 no ordinary wage row, 3 a row whose wage and exempt
    // total are both zero.
    int result = 2;
    if (!q.Eof()) {
        auto f = [&](const char* n) { return q.FieldByName(QLatin1String(n)).AsFloat(); };
        row.YFGZ = q.FieldByName(w.incomeColumn).AsFloat();
        takeDeductions(w, q, row);
        // The wage row's taxable income is kept as YYNSSDE and its tax due as YJSE, the tax
        // already paid. The row's own YNSSDE and tax fields are zeroed for CalcNTBC to fill.
        row.YYNSSDE = f("YNSSDE");
        row.YNSSDE = row.SL = row.SSKCS = row.YNSE = 0;
        row.YJSE = f("SJYNSE");
        row.CBBZ = Run.CBBZ;
        row.SJYNSE = 0;
        row.WYSBH.clear();
        row.GXBZ = 1;
        result = (row.YFGZ != 0 || row.MSXMHJ != 0) ? 0 : 3;
    }
    TDBParams selfCheck = key;
    selfCheck.last().Value = 2;
    // Comes after the result is decided, so self-check income raises YFGZ but does not turn code 2
    // or 3 into 0. A failure of this query is not reported.
    if (Select(q, QStringLiteral("select ") + w.incomeColumn + from, selfCheck) && !q.Eof())
        row.YFGZ += q.FieldByName(w.incomeColumn).AsFloat();
    return result;
}

bool TIncomeBusiness::HasFullWageYear(int table)
{
    // 0 selects the regular wage table and 1 the foreign one; other numbers have no table and give
    // false.
    if (table != 0 && table != 1) return false;
    TADOQuery q;
    if (!Select(q,
                QStringLiteral("SELECT DISTINCT %1 FROM %2 A WHERE A.KJYWRBM = :agent AND %1 >= :s AND %3 <= :e "
                               "AND CBBZ = :cbbz")
                    .arg(DateCol(QStringLiteral("A.QSRQ")),
                         table == 0 ? QStringLiteral("ZCGZXJMXB") : QStringLiteral("WJRYXJMXB"),
                         DateCol(QStringLiteral("A.ZZRQ"))),
                {{kAgent, Run.Agent}, {QStringLiteral("s"), DateValue(GetTaxYearStart(Run.SDYF))},
                 {QStringLiteral("e"), DateValue(GetTaxYearEnd(Run.SDYF))}, {kCB, Run.CBBZ}}))
        return false;
    // The select has no condition on the person, so this counts the distinct start dates of the
    // agent's rows in the tax year. With periods that start on the first of a month, twelve dates
    // are twelve months.
    return q.RecordCount() == 12;
}

namespace {

// Condition: the row's declaration was declared in its pay month and holds the category.
QString declaredCondition()
{
    // Built to follow a where clause whose wage table has the alias A, and it needs the parameter
    // :cat. A row passes when its declaration was made for its own pay month, has SBBZ 1 and
    // includes the category.
    return QStringLiteral(
        " and exists (select 1 from SBZB B where B.KJYWRBM = A.KJYWRBM and B.WYSBH = A.WYSBH and B.SBYF = A.FFYF "
        "and B.SBBZ = 1) and exists (select 1 from SBCB C where C.KJYWRBM = A.KJYWRBM and C.WYSBH = A.WYSBH "
        "and C.LBID = :cat)");
}

// The person's rows inside the tax year: "from <table> A where ...".
QString personYearWhere(const TIncomeKindDesc& t)
{
    return QStringLiteral(" from %1 A where A.KJYWRBM = :agent and A.ZZLX = :zzlx and A.ZZHM = :zzhm and %2 >= :s "
                          "and %3 <= :e")
        .arg(t.table, DateCol(QStringLiteral("A.QSRQ")), DateCol(QStringLiteral("A.ZZRQ")));
}

TDBParams personYearParams(const TRec_TSHYGZXJ& row, const TIncomeKindDesc& t)
{
    // The tax year is that of the row's pay month, not of its period. The list also holds :ffyf
    // and :cat for the conditions that the callers append to personYearWhere.
    return {{kAgent, row.KJYWRBM},
            {kZZLX, row.ZZLX},
            {kZZHM, row.ZZHM},
            {QStringLiteral("s"), DateValue(TIncomeBusiness::GetTaxYearStart(row.FFYF))},
            {QStringLiteral("e"), DateValue(TIncomeBusiness::GetTaxYearEnd(row.FFYF))},
            {kFF, row.FFYF},
            {QStringLiteral("cat"), t.category}};
}

}  // namespace

bool TIncomeBusiness::HasTaxpayerFullWageYear(TRec_TSHYGZXJ& row)
{
    // Cleared before anything can fail, so each return of false leaves the row marked as not a
    // full year.
    row.QNBZ = 0;
    QString kind;
    if (!FindTSHYGZXJTaxpayer(row, kind)) return false;
    const TIncomeKindDesc& t = wageKindOf(kind);
    TDBParams p = personYearParams(row, t);
    p.append({kCB, Run.CBBZ});
    TADOQuery q;
    // Months paid at other times count only if they were declared. The second query takes the
    // current pay month without that condition, since its declaration may still be open.
    if (!Select(q,
                QStringLiteral("select count(distinct %1) as N").arg(DateCol(QStringLiteral("A.QSRQ"))) +
                    personYearWhere(t) + QStringLiteral(" and A.FFYF <> :ffyf and A.CBBZ = :cbbz") +
                    declaredCondition(),
                p) ||
        q.Eof())
        return false;
    const int declared = q.FieldByName(QStringLiteral("N")).AsInteger();
    p.removeIf([](const TDBParam& x) { return x.Name == QLatin1String("cat"); });
    if (!Select(q,
                QStringLiteral("select count(distinct %1) as N").arg(DateCol(QStringLiteral("A.QSRQ"))) +
                    personYearWhere(t) + QStringLiteral(" and A.FFYF = :ffyf and A.CBBZ = :cbbz"),
                p) ||
        q.Eof())
        return false;
    const int current = q.FieldByName(QStringLiteral("N")).AsInteger();
    // Twelve months are needed: 11 declared and the current one give 12 and true, 10 and the
    // current one give 11 and false.
    if (declared + current > 11) {
        row.QNBZ = 1;
        return true;
    }
    return false;
}

int TIncomeBusiness::LoadYearWageSums(TRec_TSHYGZXJ& row)
{
    // Returns 0 when the sums were stored, 1 when a query fails, 2 when the taxpayer is not found
    // or has no ordinary wage row in the year. The sums go into the row at the very end, so a
    // failure halfway leaves its amounts as they were.
    QString kind;
    if (!FindTSHYGZXJTaxpayer(row, kind)) return 2;
    const TIncomeKindDesc& t = wageKindOf(kind);
    // The year's income, each deduction item under its own name (0 where the kind has none), the
    // deductible donations and the tax.
    QStringList sumList{QStringLiteral("count(*) as N"),
                        QStringLiteral("sum(A.%1) as W").arg(t.incomeColumn)};
    // An item without a column is still selected, as a constant 0 under its own name, so that add
    // can read each item by name without asking which ones exist.
    for (const TWageDeduction& d : t.wageDeductions)
        sumList << (d.column.isEmpty() ? QStringLiteral("0 as %1").arg(d.item)
                                       : QStringLiteral("sum(A.%1) as %2").arg(d.column, d.item));
    sumList << QStringLiteral("sum(A.ZYKCJZE) as ZYKCJZE") << QStringLiteral("sum(A.YNSE) as T");
    const QString sums = QStringLiteral("select ") + sumList.join(QStringLiteral(", "));
    // Self-check rows give their tax from SJYNSE, ordinary rows from YNSE; both are named T so
    // that add reads them alike. Self-check rows have no deductions to add here.
    const QString selfCheckSums =
        QStringLiteral("select count(*) as N, sum(A.%1) as W, sum(A.SJYNSE) as T").arg(t.incomeColumn);
    const TDBParams p = personYearParams(row, t);
    const QString otherMonths = QStringLiteral(" and A.FFYF <> :ffyf");
    const QString thisMonth = QStringLiteral(" and A.FFYF = :ffyf");

    WageSums s;
    // Gives each deduction item its slot before add() adds by index.
    s.items.fill(0, t.wageDeductions.size());
    int result = 1;
    TADOQuery q;
    auto add = [&](const QString& sql, bool full) -> int {   // rows summed; -1 when the query failed
        if (!Select(q, sql, p) || q.Eof()) return -1;
        const int n = q.FieldByName(QStringLiteral("N")).AsInteger();
        // Sums over no rows are null in SQL, so the function leaves before reading them. It
        // returns 0 to tell an empty result from a failed query.
        if (n == 0) return 0;
        auto f = [&](const QString& name) { return q.FieldByName(name).AsFloat(); };
        s.income += f(QStringLiteral("W"));
        s.Tax += f(QStringLiteral("T"));
        if (full) {
            for (qsizetype i = 0; i < s.items.size(); ++i) s.items[i] += f(t.wageDeductions[i].item);
            s.ZYKCJZE += f(QStringLiteral("ZYKCJZE"));
        }
        return n;
    };
    // Declared months of the year, then this pay month; each with the self-check rows' wage and tax.
    const QString where = personYearWhere(t);
    // Other months count only when declared; the current pay month below is taken as it stands.
    // Only these two ordinary queries can set the result to 0.
    int n = add(sums + where + otherMonths + QStringLiteral(" and A.CBBZ = 0") + declaredCondition(), true);
    if (n < 0) return 1;
    if (n > 0) result = 0;
    if (add(selfCheckSums + where + otherMonths + QStringLiteral(" and A.CBBZ = 2"), false) < 0) return 1;
    n = add(sums + where + thisMonth + QStringLiteral(" and A.CBBZ = 0"), true);
    if (n < 0) return 1;
    if (n > 0) result = 0;
    if (add(selfCheckSums + where + thisMonth + QStringLiteral(" and A.CBBZ = 2"), false) < 0) return 1;
    // Self-check income alone does not make a year: without an ordinary row the sums are dropped.
    if (result == 1) return 2;

    row.YFGZZE = s.income;
    for (qsizetype i = 0; i < s.items.size(); ++i)
        TRec_TSHYGZXJ::layout().set(row, t.wageDeductions[i].item, s.items[i]);
    row.ZYKCJZE = s.ZYKCJZE;
    row.YYNSSDE = row.SL = row.SSKCS = row.NYNSE = 0;
    // The tax of the month rows counts as already paid towards the tax of the year.
    row.YJSE = s.Tax;
    row.CBBZ = Run.CBBZ;
    row.SJYNSE = 0;
    row.WYSBH.clear();
    row.GXBZ = 1;
    // For foreign wages the year counts as full however many months there are; for regular wages
    // QNBZ keeps what HasTaxpayerFullWageYear found.
    if (t.kindNo != kindZCGZXJ) row.QNBZ = 1;
    return 0;
}

// ---- Year row after a wage change ------------------------------------------------------------

namespace {

// The wage kind of a wage record (regular or foreign).
template <class R>
const TIncomeKindDesc& recordKind()
{
    // Goes from the record type to its table and from there to the description. The pointer is not
    // tested, so the table of R must be a described one.
    return *IncomeKindByTable(QString::fromLatin1(R::layout().table));
}

// The figures of one wage row, as its kind gives them to the year row.
template <class R>
void wageFigures(const R& w, WageSums& s)
{
    const TIncomeKindDesc& k = recordKind<R>();
    // Income and deductions are read by column name through the layout, as their columns differ
    // between the wage kinds. ZYKCJZE and YNSE have the same name in both records and are read
    // directly.
    s.income = R::layout().get(w, k.incomeColumn).toDouble();
    s.items.clear();
    for (const TWageDeduction& d : k.wageDeductions)
        s.items << (d.column.isEmpty() ? 0.0 : R::layout().get(w, d.column).toDouble());
    s.ZYKCJZE = w.ZYKCJZE;
    s.Tax = w.YNSE;
}

// The stored wage row of the same key: 1 found, 0 none, -1 the query failed.
template <class R>
int storedWage(TIncomeBusiness& b, const R& w, R& out)
{
    TADOQuery q;
    if (!Select(q, SelectAll(recordKind<R>().table) + QStringLiteral(" where ") + FullKeyWhere(), KeyOf(w)))
        return -1;
    if (q.Eof()) return 0;
    // The branch has to be chosen at compile time: each reader takes its own record type, and with
    // a plain if both calls would have to compile for R.
    if constexpr (std::is_same_v<R, TRec_WJRYXJ>)
        b.ReadWJRYXJRow(q, out);
    else
        b.ReadZCGZXJRow(q, out);
    return 1;
}

}  // namespace

template <class R>
int TIncomeBusiness::applyWageChange(int kind, const R& wageRow, TRec_TSHYGZXJ& y, bool changed)
{
    (void)kind;
    // Without a wage change the year is summed afresh, but only when it is full; otherwise the row
    // keeps its amounts. Either way the result is 0 and the caller recomputes the tax.
    if (!changed) {
        if (HasTaxpayerFullWageYear(y)) LoadYearWageSums(y);
        return 0;
    }
    // The wage row passed in holds the old figures and the database the new ones. So this has to
    // run after the wage row was saved or deleted, with the record as it was before.
    R stored;
    WageSums now, before;
    const int found = storedWage(*this, wageRow, stored);
    if (found < 0) return 1;
    wageFigures(wageRow, before);
    if (found > 0)
        wageFigures(stored, now);
    else
        now.items.fill(0, before.items.size());   // a row not found counts as all zero
    // Only the difference is applied. A wage raised from 5000 to 5600 adds 600 to the year; a
    // deleted one finds no stored row, counts as 0 and takes 5000 off.
    y.YFGZZE += now.income - before.income;
    const QList<TWageDeduction>& items = recordKind<R>().wageDeductions;
    for (qsizetype i = 0; i < items.size(); ++i) {
        const auto& l = TRec_TSHYGZXJ::layout();
        l.set(y, items[i].item, l.get(y, items[i].item).toDouble() + (now.items[i] - before.items[i]));
    }
    y.ZYKCJZE += now.ZYKCJZE - before.ZYKCJZE;
    y.YJSE += now.Tax - before.Tax;
    // The old results no longer fit the new amounts and are cleared for CalcTSHYGZXJ. YSBSRE is
    // among them, which the caller relies on when it leaves the income as it is.
    y.YYNSSDE = y.SL = y.SSKCS = y.NYNSE = y.YSBSRE = y.CBYNSE = y.SJYNSE = 0;
    y.CBBZ = Run.CBBZ;
    y.WYSBH.clear();
    y.GXBZ = 1;
    y.QNBZ = 1;
    return 0;
}

int TIncomeBusiness::ApplyWageChangeToTSHYGZXJ(int kind, const TRec_ZCGZXJ& wageRow, TRec_TSHYGZXJ& yearRow,
                                               bool changed)
{
    return applyWageChange(kind, wageRow, yearRow, changed);
}

int TIncomeBusiness::ApplyWageChangeToTSHYGZXJ(int kind, const TRec_WJRYXJ& wageRow, TRec_TSHYGZXJ& yearRow,
                                               bool changed)
{
    return applyWageChange(kind, wageRow, yearRow, changed);
}

// ---- Recomputation of the dependent rows -----------------------------------------------------

template <class R>
bool TIncomeBusiness::recalcDependents(int kind, const R& w, bool changed, QString* errors)
{
    // Failures are collected instead of ending the run, so the caller sees the errors of each
    // dependent kind at once. One entry is enough to roll everything back.
    QString failures;
    auto fail = [&](const QString& what, const QString& why) {
        AppendLine(failures, why.isEmpty() ? what : what + QStringLiteral("：") + why);
    };
    QList<int> categories;
    // Self-check rows store their income column less YSBSRE; a row read back is made gross again
    // before it is recomputed when its writer will take YSBSRE off, so that it goes once only.
    const bool selfCheck = SelfCheck();

    TDBTransaction tran;   // a savepoint inside the caller's transaction; rolled back unless committed
    if (!tran.Started()) {
        if (errors) *errors = QStringLiteral("重新计算相关明细数据失败：无法开始事务。") + DBLastError();
        return false;
    }
    // A query of its own: the wage look-ups below reuse the member query and would otherwise
    // destroy the list that is being read.
    TADOQuery list;
    const TDBParams key = KeyOf(w);

    if (changed) {
        if (!Select(list, SelectAll(QStringLiteral("QNYCXSR")) + QStringLiteral(" where ") + FullKeyWhere(), key))
            fail(QStringLiteral("读取全年一次性奖金收入明细失败"), list.LastError());
        else if (!list.Eof()) {
            TRec_QNYCXJJ b;
            ReadQNYCXJJRow(list, b);
            // With 9000 stored and a YSBSRE of 1000 the bonus goes back to 10000; the writer then
            // takes the 1000 off again, and the stored amount stays 9000.
            if (selfCheck) b.JJE += b.YSBSRE;
            // Any other code means that the wage figures could not be taken; the bonus row then
            // stays as stored, and this is not counted as a failure.
            if (LoadWageForQNYCXJJ(b) == 0) {
                QString m, err;
                bool ok = true;
                if (!CalcQNYCXJJ(b, 0, m, ok))
                    fail(QStringLiteral("全年一次性奖金收入计算失败"), m);
                else if (!writeDependent(b, err))
                    fail(QStringLiteral("全年一次性奖金收入保存失败"), err);
                else
                    categories << categoryOf(kindQNYCXJJ);
            }
        }
    }

    {
        const int year = DateToQt(w.QSRQ).year();
        TDBParams p = key;
        // The year row has the wage row's key except for the period: a wage of 1 to 31 March 2009
        // leads to the row of 1 January to 31 December 2009 with the same pay month. This part
        // runs for unchanged wages too.
        for (TDBParam& x : p) {
            if (x.Name == kQS) x.Value = DateValue(EncodeDate(year, 1, 1));
            if (x.Name == kZZ) x.Value = DateValue(EncodeDate(year, 12, 31));
        }
        if (!Select(list, SelectAll(QStringLiteral("TSHYGZXJB")) + QStringLiteral(" where ") + FullKeyWhere(), p))
            fail(QStringLiteral("读取特定行业工资薪金收入明细失败"), list.LastError());
        else if (!list.Eof()) {
            TRec_TSHYGZXJ y;
            ReadTSHYGZXJRow(list, y);
            // A wage change carries the stored (net) income forward and clears YSBSRE, so the
            // writer takes nothing off: only a row that keeps its YSBSRE is made gross.
            if (selfCheck && !changed) y.YFGZZE += y.YSBSRE;
            if (applyWageChange(kind, w, y, changed) != 0) {
                fail(QStringLiteral("读取工资薪金收入明细失败"), DBLastError());
            } else {
                QString m, err;
                bool ok = true;
                if (!CalcTSHYGZXJ(y, 0, m, ok))
                    fail(QStringLiteral("特定行业工资薪金收入计算失败"), m);
                else if (!writeDependent(y, err))
                    fail(QStringLiteral("特定行业工资薪金收入保存失败"), err);
                else
                    categories << categoryOf(kindTSHYGZXJ);
            }
        }
    }

    // Compensation rows draw on regular wages only, so a foreign wage row has none to update.
    if (changed && kind == kindZCGZXJ) {
        if (!Select(list, SelectAll(QStringLiteral("NTBCB")) + QStringLiteral(" where ") + FullKeyWhere(), key))
            fail(QStringLiteral("读取内退一次性补偿收入明细失败"), list.LastError());
        else if (!list.Eof()) {
            TRec_NTBC r;
            ReadNTBCRow(list, r);
            if (selfCheck) r.BCE += r.YSBSRE;
            if (LoadWageForNTBC(r) == 0) {
                QString m, err;
                bool ok = true;
                if (!CalcNTBC(r, 0, m, ok))
                    fail(QStringLiteral("内退一次性补偿收入计算失败"), m);
                else if (!writeDependent(r, err))
                    fail(QStringLiteral("内退一次性补偿收入保存失败"), err);
                else
                    categories << categoryOf(kindNTBC);
            }
        }
    }

    if (changed) {
        // Annuity rows are found by person, pay month and CBBZ rather than by the full key,
        // because their period may differ from that of the wage. Hence there can be several, and
        // the loop.
        if (!Select(list,
                    SelectAll(QStringLiteral("QYNJB")) +
                        QStringLiteral(" where KJYWRBM = :agent and ZZLX = :zzlx and ZZHM = :zzhm and FFYF = :ffyf "
                                       "and CBBZ = :cbbz"),
                    {{kAgent, w.KJYWRBM}, {kZZLX, w.ZZLX}, {kZZHM, w.ZZHM}, {kFF, w.FFYF}, {kCB, w.CBBZ}}))
            fail(QStringLiteral("读取企业年金明细失败"), list.LastError());
        else {
            for (list.First(); !list.Eof(); list.Next()) {
                TRec_QYNJ r;
                ReadQYNJRow(list, r);
                if (selfCheck) r.QYJFE += r.YSBSRE;
                // Skips a row whose wages cannot be found and goes on with the next; the skipped
                // one stays as stored.
                if (LoadWageForQYNJ(r) != 0) continue;
                QString m, err;
                bool ok = true;
                if (!CalcQYNJ(r, 0, m, ok))
                    fail(QStringLiteral("企业年金计算失败"), m);
                else if (!writeDependent(r, err))
                    fail(QStringLiteral("企业年金保存失败"), err);
                else if (!categories.contains(categoryOf(kindQYNJ)))
                    categories << categoryOf(kindQYNJ);
            }
        }
    }

    // The declarations are marked only when each row was computed and saved. A marking that fails
    // adds to failures too, so the test that follows must stay a separate one and not become an
    // else.
    if (failures.isEmpty()) {
        for (int c : categories)
            if (!SetSBBUpdateStatus(Run, c, true)) fail(QStringLiteral("标记申报表变更状态失败"), QString::number(c));
    }
    if (!failures.isEmpty()) {
        // Undoes the rows already written in this run, so the dependent rows change together or
        // not at all. The caller gets the collected lines.
        tran.Rollback();
        if (errors) *errors = failures;
        return false;
    }
    if (!tran.Commit()) {
        if (errors) *errors = QStringLiteral("重新计算相关明细数据失败：") + DBLastError();
        return false;
    }
    if (errors) errors->clear();
    return true;
}

bool TIncomeBusiness::RecalcDependentRows(int kind, const TRec_ZCGZXJ& wageRow, bool changed, QString* errors)
{
    if (errors) errors->clear();
    // A kind that does not match the record type has no dependent rows to recompute and counts as
    // success, with the error text cleared.
    if (kind != kindZCGZXJ) return true;
    return recalcDependents(kind, wageRow, changed, errors);
}

bool TIncomeBusiness::RecalcDependentRows(int kind, const TRec_WJRYXJ& wageRow, bool changed, QString* errors)
{
    if (errors) errors->clear();
    // Same rule as in the overload for regular wages, here for the foreign wage kind.
    if (kind != kindWJRYXJ) return true;
    return recalcDependents(kind, wageRow, changed, errors);
}
