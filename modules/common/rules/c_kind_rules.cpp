// The rules object of each wage-type kind and the generic row handle.
#include "c_kind_rules.h"

#include "IncomeHelpers.h"
#include "RecordIO.h"
#include "c_business_mgr.h"
#include "c_rules_sql.h"
#include "f_BusinFunc.h"

#include <QHash>
#include <utility>

using namespace rules;

// ---- TIncomeRow ------------------------------------------------------------------------------

namespace {

// An empty record of the kind's record type: the row record whose layout is of the table the
// kind's description names.
template <size_t... I>
TIncomeRow::Record emptyRecord(const TIncomeKindDesc& kind, std::index_sequence<I...>)
{
    TIncomeRow::Record rec;
    // The fold tries the alternatives in order and stops at the first whose table matches, making
    // that one the live record. The comma expression only supplies the true that ends the search.
    const bool found =
        ((kind.table.compare(QLatin1String(std::variant_alternative_t<I, TIncomeRow::Record>::layout().table),
                             Qt::CaseInsensitive) == 0 &&
          (rec.template emplace<I>(), true)) ||
         ...);
    // A fresh variant already holds its first alternative, so going on without a match would hand
    // out a record of the wrong kind.
    if (!found) qFatal("TIncomeRow: kind %d has no row record", kind.kindNo);
    return rec;
}

// Builds the index list from the variant itself, so a record type added to the variant joins the
// search without a change here.
TIncomeRow::Record emptyRecord(const TIncomeKindDesc& kind)
{
    return emptyRecord(kind, std::make_index_sequence<std::variant_size_v<TIncomeRow::Record>>());
}

// Each record type has a layout of its own type, so the functor is compiled once per alternative,
// and it must return the same type for all of them.
template <class F>
decltype(auto) withLayout(const TIncomeRow::Record& rec, F f)
{
    return std::visit([&](const auto& r) -> decltype(auto) { return f(std::decay_t<decltype(r)>::layout()); }, rec);
}

}  // namespace

// Only the address of the description is kept, so the description must outlive the row.
TIncomeRow::TIncomeRow(const TIncomeKindDesc& kind) : kind_(&kind), rec_(emptyRecord(kind)) {}

int TIncomeRow::FieldCount() const
{
    return withLayout(rec_, [](const auto& l) { return l.size(); });
}

QString TIncomeRow::FieldName(int i) const
{
    return withLayout(rec_, [i](const auto& l) {
        return i >= 0 && i < l.size() ? QString::fromLatin1(l.fields[size_t(i)].name) : QString();
    });
}

// An index outside the record answers Text, just as the name is then empty and the length 0;
// callers that need to tell the difference must check the index first.
FieldType TIncomeRow::FieldTypeOf(int i) const
{
    return withLayout(rec_, [i](const auto& l) {
        return i >= 0 && i < l.size() ? l.fields[size_t(i)].type : FieldType::Text;
    });
}

int TIncomeRow::FieldMaxLen(int i) const
{
    return withLayout(rec_, [i](const auto& l) { return i >= 0 && i < l.size() ? l.fields[size_t(i)].maxLen : 0; });
}

int TIncomeRow::IndexOf(const QString& column) const
{
    return withLayout(rec_, [&](const auto& l) { return l.indexOf(column); });
}

QVariant TIncomeRow::Value(const QString& column) const
{
    return std::visit([&](const auto& r) { return std::decay_t<decltype(r)>::layout().get(r, column); }, rec_);
}

// An index out of range gives an invalid QVariant instead of reaching into the layout.
QVariant TIncomeRow::ValueAt(int i) const
{
    return std::visit(
        [i](const auto& r) {
            const auto& l = std::decay_t<decltype(r)>::layout();
            return i >= 0 && i < l.size() ? l.get(r, i) : QVariant();
        },
        rec_);
}

bool TIncomeRow::SetValue(const QString& column, const QVariant& value)
{
    return std::visit([&](auto& r) { return std::decay_t<decltype(r)>::layout().set(r, column, value); }, rec_);
}

void TIncomeRow::ClearField(int i)
{
    std::visit([&](auto& r) { std::decay_t<decltype(r)>::layout().clear(r, i); }, rec_);
}

void TIncomeRow::ReadFields(TADODataSet& ds)
{
    std::visit([&](auto& r) { ReadRecord(ds, r); }, rec_);
}

TDBParams TIncomeRow::Params() const
{
    return std::visit([](const auto& r) { return RecordParams(r); }, rec_);
}

// ---- Shared operations -----------------------------------------------------------------------

namespace {

// The result is false in every case, so callers can return it directly; the message is written
// only when the caller passed a place for it.
bool refuse(QString* error, const TIncomeKindDesc& kind)
{
    if (error) *error = QStringLiteral("数据行不属于%1").arg(kind.title);
    return false;
}

// The value written for a field: amounts with two decimals, the income column net of YSBSRE in
// self-check mode, dates as ISO texts.
QVariant storedValue(const TIncomeBusiness& biz, const TIncomeRow& row, int i, const QString& column)
{
    QVariant v = row.ValueAt(i);
    switch (row.FieldTypeOf(i)) {
    case FieldType::Float: {
        double d = v.toDouble();
        // Comes before the self-check deduction, so a column listed here is written as 0 whatever
        // the row holds.
        if (row.Kind().storedAsZero.contains(column, Qt::CaseInsensitive)) return Amount2(0);
        // With an income of 5000 and 3000 declared before, 2000 is written. Only the written value
        // is reduced; the row in memory keeps 5000.
        if (biz.SelfCheck() && column == row.Kind().incomeColumn) d -= row.DeclaredIncome();
        return Amount2(d);
    }
    case FieldType::Date: {
        const double d = v.toDouble();
        // A date of 0 means not set and goes to the database as null, not as a real day.
        return d == 0 ? QVariant() : DateValue(d);
    }
    default: return v;
    }
}

}  // namespace

// Writes every field of the record, in layout order. The category is marked as changed only after
// the statement succeeded, so a failed insert leaves the mark alone.
bool TIncomeKindRules::InsertRow(TIncomeBusiness& biz, const TIncomeRow& row, QString* error) const
{
    if (!Holds(row)) return refuse(error, Kind());
    // The statement's text and its parameters' names are the same for every row of the kind (and
    // so is its prepared form): made once.
    struct Insert {
        QString sql;
        QStringList columns;
    };
    // One cache per thread, so no lock is needed. The kind number is enough as key because a
    // kind's table and field list do not vary between rows.
    static thread_local QHash<int, Insert> inserts;
    Insert& ins = inserts[Kind().kindNo];
    // The index operator has just created an empty entry if the kind was new to this thread; the
    // empty text is the sign to build it.
    if (ins.sql.isEmpty()) {
        QStringList marks;
        for (int i = 0; i < row.FieldCount(); ++i) {
            ins.columns << row.FieldName(i);
            marks << QStringLiteral(":") + ins.columns.last();
        }
        ins.sql = QStringLiteral("insert into %1 (%2) values (%3)")
                      .arg(Kind().table, ins.columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
    }
    TDBParams p;
    p.reserve(ins.columns.size());
    // Names come from the cache but values from the present row, and both follow the same field
    // index, so the parameters match the markers of the statement.
    for (int i = 0; i < ins.columns.size(); ++i) p.append({ins.columns[i], storedValue(biz, row, i, ins.columns[i])});
    const QString& sql = ins.sql;
    TADOQuery q;
    QString err;
    if (!Command(q, sql, p, err)) {
        if (error) *error = err;
        return false;
    }
    SetSBBUpdateStatus(biz.Run, Kind().category, true);
    if (error) error->clear();
    return true;
}

// The key is taken from the row's present values. If a key field such as the ID number or pay
// month was changed after reading, the stored record is no longer matched and the update fails as
// not found.
bool TIncomeKindRules::UpdateRow(TIncomeBusiness& biz, const TIncomeRow& row, QString* error, bool mark) const
{
    if (!Holds(row)) return refuse(error, Kind());
    // The year row is kept under the bounds of its pay month's tax year.
    const bool yearRow = Kind().yearKind;
    // For a year kind the row's own period is ignored in the key: the bounds follow from its pay
    // month, so rows of different pay months in one tax year share the same bounds.
    const TDateTime qsrq = yearRow ? TIncomeBusiness::GetTaxYearStart(row.PayMonth()) : row.PeriodStart();
    const TDateTime zzrq = yearRow ? TIncomeBusiness::GetTaxYearEnd(row.PayMonth()) : row.PeriodEnd();
    TDBParams p = FullKey(row.AgentCode(), row.IdType(), row.IdNumber(), qsrq, zzrq, row.PayMonth(), row.Flag());
    QStringList sets;
    // The column catalog, not the record, decides what is rewritten; fields it does not list keep
    // their stored values.
    for (const QString& col : CatalogUpdateColumns(Kind().table)) {
        const int i = row.IndexOf(col);
        if (i < 0) continue;   // a column the record does not hold
        // Kinds with this setting keep the stored WYSBH, even when the row in memory holds another
        // one.
        if (Kind().updateKeepsNumber && col == QLatin1String("WYSBH")) continue;
        // The prefix separates the new values from the key parameters, which travel in the same
        // list: a column SL becomes "SL = :v_SL".
        const QString name = QStringLiteral("v_") + col;
        sets << col + QStringLiteral(" = :") + name;
        p.append({name, storedValue(biz, row, i, col)});
    }
    TADOQuery q;
    QString err;
    if (!Command(q,
                 QStringLiteral("update ") + Kind().table + QStringLiteral(" set ") + sets.join(QStringLiteral(", ")) +
                     QStringLiteral(" where ") + FullKeyWhere(),
                 p, err)) {
        if (error) *error = err;
        return false;
    }
    // An update that matches no record is no error to the database, so without this test a missing
    // row would pass as written.
    if (q.RowsAffected() < 1) {
        if (error)
            *error = QStringLiteral("%1中没有找到要更新的记录（证照号码：%2，所得月份：%3）")
                         .arg(Kind().title, row.IdNumber(), row.PayMonth());
        return false;
    }
    // A caller that rewrites several rows can pass mark as false and set the mark itself once all
    // writes have succeeded.
    if (mark) SetSBBUpdateStatus(biz.Run, Kind().category, true);
    if (error) error->clear();
    return true;
}

// The default for kinds on which no other rows depend: nothing to do counts as success, and old
// error text is removed.
bool TIncomeKindRules::RecalcDependents(TIncomeBusiness&, const TIncomeRow&, bool, QString* errors) const
{
    if (errors) errors->clear();
    return true;
}

int TIncomeKindRules::LoadWages(TIncomeBusiness&, TIncomeRow&) const
{
    // Lies outside the loaders' result codes 0 to 3, so callers can tell a kind without a wage
    // look-up from a look-up that failed.
    return -1;
}

// ---- One implementation for every kind -------------------------------------------------------

namespace {

// Joins the untyped row interface to the typed methods of TIncomeBusiness through member pointers.
// It keeps no data of a call, since the business object is passed in each time, so one shared
// instance can serve all of them. The Holds test must precede each As<R>, because the row may
// carry another kind's record.
template <class R>
class KindRules final : public TIncomeKindRules {
public:
    using CalcFn = bool (TIncomeBusiness::*)(R&, int, QString&, bool&);
    using CheckFn = bool (TIncomeBusiness::*)(const R&, int, QString&);
    using ReadFn = void (TIncomeBusiness::*)(TADODataSet&, R&);
    using LoadFn = int (TIncomeBusiness::*)(R&);

    // The rules of the kind whose detail table the record R is read from.
    KindRules(CalcFn calc, CheckFn check, ReadFn read, LoadFn load = nullptr, QList<int> dependents = {})
        : kind_(*IncomeKindByTable(QString::fromLatin1(R::layout().table))), calc_(calc), check_(check), read_(read),
          load_(load), dependents_(std::move(dependents))
    {
    }

    const TIncomeKindDesc& Kind() const override { return kind_; }

    bool Calc(TIncomeBusiness& biz, TIncomeRow& row, int column, QString& message) const override
    {
        if (!Holds(row)) return refuse(&message, Kind());
        // The method's own return value is dropped; ok alone tells whether the computation was
        // completed. It starts true because a computation reports only its failure through it.
        bool ok = true;
        (biz.*calc_)(row.As<R>(), column, message, ok);
        return ok;
    }
    bool Check(TIncomeBusiness& biz, const TIncomeRow& row, int item, QString& message) const override
    {
        if (!Holds(row)) return refuse(&message, Kind());
        return (biz.*check_)(row.As<R>(), item, message);
    }
    void ReadRow(TIncomeBusiness& biz, TADODataSet& ds, TIncomeRow& row) const override
    {
        // There is no way to report an error here, so a row of another kind is left unchanged
        // without notice.
        if (Holds(row)) (biz.*read_)(ds, row.As<R>());
    }
    bool ColumnEdit(TIncomeBusiness& biz, TIncomeRow& row, const TEditColRec& edit, double& oldValue,
                    QString& message) const override
    {
        if (!Holds(row)) return refuse(&message, Kind());
        return biz.ApplyColumnEdit(kind_.kindNo, row.As<R>(), edit, oldValue, message);
    }
    QList<int> DependentKinds() const override { return dependents_; }
    bool RecalcDependents(TIncomeBusiness& biz, const TIncomeRow& row, bool changed, QString* errors) const override
    {
        // Must be decided at compile time: RecalcDependentRows has overloads only for the two wage
        // records, and an ordinary if would not compile for the others.
        if constexpr (std::is_same_v<R, TRec_ZCGZXJ> || std::is_same_v<R, TRec_WJRYXJ>) {
            if (!Holds(row)) return refuse(errors, Kind());
            return biz.RecalcDependentRows(kind_.kindNo, row.As<R>(), changed, errors);
        }
        return TIncomeKindRules::RecalcDependents(biz, row, changed, errors);
    }
    int LoadWages(TIncomeBusiness& biz, TIncomeRow& row) const override
    {
        // The missing loader is tested first, so such a kind answers -1 for any row. A row of the
        // wrong kind gives 1, the loaders' error code.
        if (!load_) return -1;
        if (!Holds(row)) return 1;
        return (biz.*load_)(row.As<R>());
    }

private:
    // Found in the constructor by the record's table name and dereferenced at once, so the
    // description must exist before the rules object is made and must outlive it.
    const TIncomeKindDesc& kind_;
    CalcFn calc_;
    CheckFn check_;
    ReadFn read_;
    LoadFn load_;
    // Only reported through DependentKinds; RecalcDependents does not consult it, so a change here
    // does not alter what is recomputed.
    QList<int> dependents_;
};

using B = TIncomeBusiness;

// The rules object of every kind, by the record name its description gives (TIncomeKindDesc::
// recordName).
const QHash<QString, const TIncomeKindRules*>& rulesByRecord()
{
    // The objects are built on the first call, when their constructors look up the kind
    // descriptions, and live until the program ends, so the pointers in the hash stay valid. The
    // wage kinds have no loader because they are the source of the wages.
    static const KindRules<TRec_ZCGZXJ> zcgz(&B::CalcZCGZXJ, &B::CheckZCGZXJ, &B::ReadZCGZXJRow, nullptr,
                                             {kindQNYCXJJ, kindTSHYGZXJ, kindNTBC, kindQYNJ});
    // NTBC is left out because it is tied to regular wages only, as in the month check, which
    // looks for NTBCB rows just for the regular kind.
    static const KindRules<TRec_WJRYXJ> wjry(&B::CalcWJRYXJ, &B::CheckWJRYXJ, &B::ReadWJRYXJRow, nullptr,
                                             {kindQNYCXJJ, kindTSHYGZXJ, kindQYNJ});
    static const KindRules<TRec_QNYCXJJ> qnyc(&B::CalcQNYCXJJ, &B::CheckQNYCXJJ, &B::ReadQNYCXJJRow,
                                              &B::LoadWageForQNYCXJJ);
    // Given without a loader, like jcht, gpqq and tqtx below, so LoadWages answers -1 for these
    // kinds.
    static const KindRules<TRec_WZSGRSYJJ> wzsg(&B::CalcWZSGRSYJJ, &B::CheckWZSGRSYJJ, &B::ReadWZSGRSYJJRow);
    static const KindRules<TRec_TSHYGZXJ> tshy(&B::CalcTSHYGZXJ, &B::CheckTSHYGZXJ, &B::ReadTSHYGZXJRow,
                                               &B::LoadYearWageSums);
    static const KindRules<TRec_NTBC> ntbc(&B::CalcNTBC, &B::CheckNTBC, &B::ReadNTBCRow, &B::LoadWageForNTBC);
    static const KindRules<TRec_JCHTBC> jcht(&B::CalcJCHTBC, &B::CheckJCHTBC, &B::ReadJCHTBCRow);
    static const KindRules<TRec_GPQQXQ> gpqq(&B::CalcGPQQXQ, &B::CheckGPQQXQ, &B::ReadGPQQXQRow);
    static const KindRules<TRec_QYNJ> qynj(&B::CalcQYNJ, &B::CheckQYNJ, &B::ReadQYNJRow, &B::LoadWageForQYNJ);
    static const KindRules<TRec_TQTX> tqtx(&B::CalcTQTX, &B::CheckTQTX, &B::ReadTQTXRow);
    // A new kind needs both its static object above and an entry in this list; with the object
    // alone, rules() would still stop the program.
    static const QHash<QString, const TIncomeKindRules*> byRecord = [] {
        QHash<QString, const TIncomeKindRules*> h;
        for (const TIncomeKindRules* r : std::initializer_list<const TIncomeKindRules*>{
                 &zcgz, &wjry, &qnyc, &wzsg, &tshy, &ntbc, &jcht, &gpqq, &qynj, &tqtx})
            h.insert(r->Kind().recordName, r);
        return h;
    }();
    return byRecord;
}

}  // namespace

const TIncomeKindRules& TIncomeKindDesc::rules() const
{
    const TIncomeKindRules* r = rulesByRecord().value(recordName);
    // A description without rules is a programming error, so the program stops here and callers
    // can use the returned reference without a test.
    if (!r) qFatal("kind %d has no tax rules", kindNo);
    return *r;
}

// An unknown number gives a null pointer, which callers must test. A known number whose record has
// no rules does not come back as null but ends in the fatal stop of rules().
const TIncomeKindRules* IncomeKindRules(int kindNo)
{
    const TIncomeKindDesc* kind = IncomeKindByNo(kindNo);
    return kind ? &kind->rules() : nullptr;
}
