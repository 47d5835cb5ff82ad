#pragma once
// One rules object per wage-type kind, and the generic row handle that generic code passes
// around. Together with the kind's description (TIncomeKindDesc, ColumnCatalog.h) they are all
// that the generic process, list page and edit dialog need to know about a kind:
//
//   const TIncomeKindDesc& kind = *IncomeKindByItem("0103");
//   const TIncomeKindRules& rules = kind.rules();
//   TIncomeRow row = rules.NewRow();                   // an empty TRec_QNYCXJJ
//   rules.ReadRow(biz, query, row);                    // the query's current row
//   row.SetValue("JJE", 24000);                        // generic access by column name
//   QString msg;
//   bool ok = rules.Calc(biz, row, 10, msg);           // compute (and check item 10)
//   ok = rules.Check(biz, row, 0, msg);                // every check of the item
//   ok = rules.UpdateRow(biz, row, &msg);              // rewrite the stored row by its key
//   TRec_QNYCXJJ& typed = row.As<TRec_QNYCXJJ>();      // the typed view where a kind needs it
//
// The rules objects hold no state: every operation takes the tax rules object (TIncomeBusiness)
// that carries the agent, the months, the dictionaries and the work query. They run on the
// thread that owns that object (see c_business_mgr.h).
#include "modcommon_rules_export.h"
#include "ColumnCatalog.h"
#include "Dorneth.h"
#include "IncomeRecords.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <variant>

class TIncomeBusiness;
struct TEditColRec;

// ---- Generic row handle --------------------------------------------------------------------

// One detail row of any of the ten wage-type kinds: the kind's description and its row record,
// held by value (a copy is a copy of the row). Generic code reads and writes the row by column
// name through the record's layout (the catalog's columns, types and lengths); code of one kind
// takes the typed record with As<R>().
class MODCOMMON_RULES_EXPORT TIncomeRow {
public:
    using Record = std::variant<TRec_ZCGZXJ, TRec_WJRYXJ, TRec_QNYCXJJ, TRec_WZSGRSYJJ, TRec_TSHYGZXJ, TRec_NTBC,
                                TRec_JCHTBC, TRec_GPQQXQ, TRec_QYNJ, TRec_TQTX>;

    // An empty record of the kind (every field at its default).
    explicit TIncomeRow(const TIncomeKindDesc& kind);
    // A copy of a typed record; the kind is the one of the record's table.
    template <class R>
    explicit TIncomeRow(const R& record) : kind_(IncomeKindByTable(QString::fromLatin1(R::layout().table))), rec_(record)
    {
    }

    const TIncomeKindDesc& Kind() const { return *kind_; }
    const TIncomeKindRules& Rules() const { return kind_->rules(); }

    template <class R>
    bool Is() const { return std::holds_alternative<R>(rec_); }
    // The typed record; the row must hold that type (std::bad_variant_access otherwise).
    template <class R>
    R& As() { return std::get<R>(rec_); }
    template <class R>
    const R& As() const { return std::get<R>(rec_); }
    Record& record() { return rec_; }
    const Record& record() const { return rec_; }

    // Fields in catalog order (the columns the record holds).
    int FieldCount() const;
    QString FieldName(int i) const;
    FieldType FieldTypeOf(int i) const;
    int FieldMaxLen(int i) const;   // GBK bytes; 0 unlimited or not a text
    int IndexOf(const QString& column) const;   // -1 when the record has no such column
    // QString, int or double (dates as TDateTime doubles); null for a column the record lacks.
    QVariant Value(const QString& column) const;
    QVariant ValueAt(int i) const;   // of field i; null for a bad index
    // Converts to the field's type (texts cut to the column's GBK bytes); false for an unknown column.
    bool SetValue(const QString& column, const QVariant& value);
    void ClearField(int i);   // field i to 0 or the empty text
    double Amount(const QString& column) const { return Value(column).toDouble(); }

    // The row's key: agent, ID type, ID number, period, pay month and declaration flag.
    QString AgentCode() const { return Value(QStringLiteral("KJYWRBM")).toString(); }
    int IdType() const { return Value(QStringLiteral("ZZLX")).toInt(); }
    QString IdNumber() const { return Value(QStringLiteral("ZZHM")).toString(); }
    TDateTime PeriodStart() const { return Value(QStringLiteral("QSRQ")).toDouble(); }
    TDateTime PeriodEnd() const { return Value(QStringLiteral("ZZRQ")).toDouble(); }
    QString PayMonth() const { return Value(QStringLiteral("FFYF")).toString(); }
    int Flag() const { return Value(QStringLiteral("CBBZ")).toInt(); }
    // The kind's income column (TIncomeKindDesc::incomeColumn) and the income already declared.
    double Income() const { return Amount(kind_->incomeColumn); }
    double DeclaredIncome() const { return Amount(QStringLiteral("YSBSRE")); }

    // Every field from the data set's current row by column name (no kind-specific rule: use
    // TIncomeKindRules::ReadRow for a stored row of the kind).
    void ReadFields(TADODataSet& ds);
    // The fields as bound parameters named after the columns (dates as ISO texts, 0 as NULL).
    TDBParams Params() const;

private:
    const TIncomeKindDesc* kind_;
    Record rec_;
};

// ---- Rules of one kind ---------------------------------------------------------------------

// The tax rules of one wage-type kind, reached through its description (TIncomeKindDesc::rules()).
// Every operation takes the row as a TIncomeRow of the kind; a row of another kind is refused
// (false, and a message where the operation has one).
class TIncomeKindRules {
public:
    virtual ~TIncomeKindRules() = default;

    virtual const TIncomeKindDesc& Kind() const = 0;
    TIncomeRow NewRow() const { return TIncomeRow(Kind()); }
    bool Holds(const TIncomeRow& row) const { return &row.Kind() == &Kind(); }

    // Computes the row in place (exempt items, deductions, taxable income, rate, quick deduction,
    // tax and tax due). Column 0 computes only; another column is the item the operator has just
    // changed, and the row then also goes through the item's check. Result: ok; false with the
    // reason (or the check's lines) in the message, and then the row must not be stored.
    virtual bool Calc(TIncomeBusiness& biz, TIncomeRow& row, int column, QString& message) const = 0;
    // Checks the row (item 0: every item); the message lists the lines (warnings leave it true).
    virtual bool Check(TIncomeBusiness& biz, const TIncomeRow& row, int item, QString& message) const = 0;
    // Reads a stored row from the data set's current row, with the kind's rules of reading
    // (the foreign-wage row keeps its ZCYF and reads JNTS as whole days; the year row's
    // whole-year flag becomes 0).
    virtual void ReadRow(TIncomeBusiness& biz, TADODataSet& ds, TIncomeRow& row) const = 0;
    // Inserts the row: every column the record holds; in self-check mode the income column is
    // stored less YSBSRE. On success the kind's declaration category is marked changed. False
    // with the database's message. (The currency entries of a foreign-wage row are not written.)
    virtual bool InsertRow(TIncomeBusiness& biz, const TIncomeRow& row, QString* error = nullptr) const;
    // Rewrites the stored row of the row's key (agent, ZZLX, ZZHM, QSRQ, ZZRQ, FFYF, CBBZ; the
    // year row by the tax year of its FFYF): the catalog's update columns (CatalogUpdateColumns;
    // WYSBH stays where the kind keeps its number on update), amounts with two decimals, the
    // income column less YSBSRE in self-check mode. On success the category is marked changed
    // (unless `mark` is false). False with the reason, also when no stored row has the key.
    virtual bool UpdateRow(TIncomeBusiness& biz, const TIncomeRow& row, QString* error = nullptr,
                           bool mark = true) const;
    // One step of the whole-column edit on the row in memory (see TIncomeBusiness::ApplyColumnEdit).
    virtual bool ColumnEdit(TIncomeBusiness& biz, TIncomeRow& row, const TEditColRec& edit, double& oldValue,
                            QString& message) const = 0;

    // Kinds whose rows are computed from this kind's rows (regular and foreign wages: the
    // bonus, the year, the internal-retirement and the annuity rows); empty for the others.
    virtual QList<int> DependentKinds() const { return {}; }
    // After a row of this kind was inserted (changed false, the inserted row) or updated (changed
    // true, the row as it was before), recomputes and rewrites the dependent rows in one
    // transaction (a savepoint inside the caller's). True when there is nothing to do.
    virtual bool RecalcDependents(TIncomeBusiness& biz, const TIncomeRow& row, bool changed,
                                  QString* errors = nullptr) const;
    // Loads the wages that a row of this kind is computed from (bonus: the month's wage; annuity:
    // the pay month's wages; internal retirement: the month's regular wage; year row: the year's
    // sums). Result codes as the wage look-ups: 0 loaded, 1 error or no taxpayer, 2 no wage row,
    // 3 (internal retirement) a wage row of 0; -1 for a kind that takes in no wages.
    virtual int LoadWages(TIncomeBusiness& biz, TIncomeRow& row) const;
};

// The rules of a kind by its number (TIncomeKindNo): its description's rules(); null for a number
// without wage-type rules.
MODCOMMON_RULES_EXPORT const TIncomeKindRules* IncomeKindRules(int kindNo);
