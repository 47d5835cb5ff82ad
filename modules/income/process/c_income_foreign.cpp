// Foreigners' wages: rows with their currency entries, month opening, zero rows, the copy of an
// entered month, month checks, the delete of one person's rows, the kind's import checks and its
// text export.
#include "c_income_foreign.h"

#include "c_income_progress.h"

#include "IncomeHelpers.h"
#include "IncomeSQL.h"
#include "Palvere.h"
#include "c_consterror.h"
#include "c_income_files.h"
#include "c_rules_sql.h"
#include "f_BusinFunc.h"
#include "f_Encoding.h"
#include "f_MathUtils.h"

#include <QFileInfo>
#include <QSaveFile>
#include <cmath>
#include <exception>
#include <tuple>

namespace {

// The constant exists for its initialiser: the class is registered under this string while the
// module's static objects are set up, so no other line here has to call for it.
const bool registered = RegisterIncomeProcess<TIncomeForeignProcess>("TIncomeForeignProcess");

// A message with two parameters takes them in one string joined by QChar(1), as CheckDeleteMonth
// does for the month and the kind's name.
QString msg(int code, const QString& param = QString())
{
    return GetErrMsgByCode(code, param, 1);
}

const QString kTable = QStringLiteral("WJRYXJMXB");
// Holds the currency entries of a side after its first one. The first entry of each side lives in
// the row's own BZ, JE and PJ columns, so a row without records here can still have currencies.
const QString kEntries = QStringLiteral("WJRYBZJEPJB");

// The entries of one stored row: its key with its entry month.
QString entryKeyWhere()
{
    // The placeholder names must stay those that entryKey binds. The date columns go through
    // IncomeDateColumn and the bound dates through IncomeDayValue, so both sides of each
    // comparison are days.
    return QStringLiteral("kjywrbm = :agent and zzlx = :zzlx and zzhm = :zzhm and ") +
           IncomeDateColumn(QStringLiteral("qsrq")) + QStringLiteral(" = :qsrq and ") +
           IncomeDateColumn(QStringLiteral("zzrq")) + QStringLiteral(" = :zzrq and cbbz = :cbbz and zcyf = :zcyf");
}

// The flag and the entry month are passed apart from the row because they must be those of the
// stored row, which may differ from what the row in memory carries: ReadRow passes the stored
// flag, UpdateRow the entry month it found.
TDBParams entryKey(const TIncomeRow& row, int cbbz, const QString& zcyf)
{
    return TDBParams{{QStringLiteral("agent"), row.AgentCode()},
                     {QStringLiteral("zzlx"), row.IdType()},
                     {QStringLiteral("zzhm"), row.IdNumber()},
                     {QStringLiteral("qsrq"), IncomeDayValue(row.PeriodStart())},
                     {QStringLiteral("zzrq"), IncomeDayValue(row.PeriodEnd())},
                     {QStringLiteral("cbbz"), cbbz},
                     {QStringLiteral("zcyf"), zcyf}};
}

bool isRate(const QString& c)
{
    // The length test keeps the match to names such as PJ1 to PJ4; a longer column name that
    // happens to begin with PJ is treated as an amount.
    return c.size() == 3 && c.startsWith(QLatin1String("PJ"));
}

// The value written for a field: amounts with two decimals (the income less YSBSRE in
// self-check mode), exchange rates with six, day counts with two, dates as ISO days.
QVariant storedValue(const TIncomeRow& row, int i, bool selfCheck)
{
    const QString c = row.FieldName(i);
    const QVariant v = row.Value(c);
    switch (row.FieldTypeOf(i)) {
    case FieldType::Float: {
        double d = v.toDouble();
        // Rates and day counts have to be picked out before the amount rule below, which would cut
        // a rate of 7.123456 down to 7.12.
        if (isRate(c)) return DecimalRound(d, 6);
        if (c == QLatin1String("JNTS") || c == QLatin1String("JWTS")) return DecimalRound(d, 2);
        // In self-check mode only the difference is stored: an income of 10000 with 8000 already
        // declared is written as 2000. exportStoredRows adds the declared part back, so the two
        // places must change together.
        if (selfCheck && c == row.Kind().incomeColumn) d -= row.DeclaredIncome();
        return rules::Amount2(d);
    }
    case FieldType::Date: {
        const double d = v.toDouble();
        // A date of 0 means no date and is written as an invalid QVariant, that is, as no value
        // instead of the day that number 0 would stand for.
        return d == 0 ? QVariant() : IncomeDayValue(d);
    }
    // A null QString is turned into an empty but non-null one, so a text column receives empty
    // text and not a null value.
    case FieldType::Text: return v.toString().isNull() ? QString(QLatin1String("")) : v.toString();
    case FieldType::Int: return v;
    }
    return v;
}

void setDays(TIncomeRow& row, const char* column, double days)
{
    row.SetValue(QLatin1String(column), days);
}

// Days rounded to the nearest half; a value just between two halves goes to the even number of
// halves (0.25 gives 0, 0.75 gives 1, 1.25 gives 1).
double nearestHalf(double days)
{
    // Doubling makes halves into whole numbers, which can then be rounded: 10.3 becomes 20.6, is
    // rounded to 21 and halved to 10.5.
    return RoundDecimal(days * 2, 0, TieRule::HalfEven) / 2;
}

// The import's own checks of a foreigners' row, after the family's identity checks and before
// the computation.
bool prepareImportedRow(TIncomeForeignProcess& process, TIncomeRow& row, QString& message)
{
    TIncomeForeignProcess* fp = &process;
    // A row that holds another record type passes unchanged; the checks below need the foreigners'
    // record.
    if (!row.Is<TRec_WJRYXJ>()) return true;
    auto& r = row.As<TRec_WJRYXJ>();
    // An XML file must name country, formula and all four currencies itself. The other formats are
    // not held to this; there the day counts are rounded and the period is taken from the caller.
    if (fp->ImportMode() == fmXml) {
        if (r.GJ.trimmed().isEmpty()) {
            message = GetErrMsgByCode(6301095);
            return false;
        }
        // Only -2 is refused; formula 0, which InitRow sets, is accepted.
        if (r.SYGS == -2) {
            message = GetErrMsgByCode(6301096);
            return false;
        }
        // Only a blank currency is refused. The code "-1", which stands for no currency, is not
        // blank and passes, so a file must say outright that a side has none.
        for (const QString* bz : {&r.BZ1, &r.BZ2, &r.BZ3, &r.BZ4})
            if (bz->trimmed().isEmpty()) {
                message = GetErrMsgByCode(6301097);
                return false;
            }
        // The file's month is the period of its rows.
        if (fp->ImportMonth().size() == 6) {
            // Both dates are set together from the first to the last day of the month: 202402
            // gives 1 to 29 February 2024. Without a six-character month the row keeps the dates
            // it came with.
            r.QSRQ = YMFirstDate(fp->ImportMonth());
            r.ZZRQ = YMLastDate(fp->ImportMonth());
        }
    } else {
        // Rounding comes before the currency check and the save, so 10.3 days in a text file are
        // taken as 10.5 and not refused for being no multiple of a half.
        setDays(row, "JNTS", nearestHalf(r.JNTS));
        setDays(row, "JWTS", nearestHalf(r.JWTS));
        // The caller's period month, else the process's.
        const QString period = fp->ImportPeriod().size() == 6 ? fp->ImportPeriod()
                               : fp->PeriodMonth.size() == 6  ? fp->PeriodMonth
                                                              : fp->ImportMonth();
        // The month chosen above may still be of another length when none of the three sources
        // holds a full one; the row's own dates then stand.
        if (period.size() == 6) {
            r.QSRQ = YMFirstDate(period);
            r.ZZRQ = YMLastDate(period);
        }
    }
    // The standard deduction is the foreigners' one, whatever the file holds.
    if (fp->Business->Params) r.FYKCBZ = fp->Business->Params->WZSFYKCS;
    // The last check decides about the row, and it runs after the period and the deduction are set
    // so that it sees the row in its final form.
    return fp->Business->CheckForeignCurrency(r, message);
}

// The hooks keep a reference to `self`, and the constructor stores them in that same object. They
// must not outlive it or be handed to another process object, since they would go on reading the
// import state of this one.
TIncomeImportHooks foreignImportHooks(TIncomeForeignProcess& self)
{
    TIncomeImportHooks h;
    h.PrepareRow = [&self](TIncomeProcess&, TIncomeRow& row, QString& m) { return prepareImportedRow(self, row, m); };
    h.CalcMode = 32;   // the file's deductible donation stands
    // A person's row of the period is one, whatever its pay month: a row of the period stored
    // under another pay month is not replaced by the file's, and the line is refused.
    h.CheckRow = [](TIncomeProcess& p, TIncomeRow& row, QString& m) {
        QString exists;
        // No row of the person's period exists, so the line can be saved as a new row.
        if (!p.CheckRowExists(row, exists)) return true;
        TDBParams key = TIncomeProcess::RowKeyParams(row);
        // This relies on RowKeyParams putting the flag last; a parameter added after it would be
        // overwritten here and in DeleteRow. The look-up must run in the mode of the process,
        // whatever flag the file's row carries.
        key.last().Value = p.RunFlag;
        TADOQuery q;
        // A hit on the full key, pay month included, means the save will update that very row, so
        // the line is accepted. With a March period stored under pay month 202403, a line for
        // 202403 passes and one for 202404 is refused. A failed query also ends in refusal.
        if (ExecIncomeSQL(QStringLiteral("select 1 from ") + p.Table() + TIncomeProcess::RowKeyCondition(), q, true,
                          key) &&
            !q.IsEmpty())
            return true;
        m = exists;
        return false;
    };
    return h;
}

// One change of the tables as one transaction: committed when `change` (callable as
// bool(QString& err)) returns true, rolled back when it returns false or throws. Done when
// committed; else Failed with the change's message (else the database's) in *error.
template <class Change>
TRowResult commitChange(QString* error, Change&& change)
{
    try {
        TDBTransaction tran;
        QString err;
        // The order of the three conditions matters: the change runs only inside a started
        // transaction, and the commit is tried only after the change has succeeded.
        if (tran.Started() && change(err) && tran.Commit()) return TRowResult::Done;
        // An empty message means that the change gave no reason of its own, for instance when
        // starting or committing failed, so the database's last error is used.
        if (error) *error = err.isEmpty() ? DBLastError() : err;
    } catch (const std::exception& e) {
        if (error) *error = QString::fromUtf8(e.what());
    }
    return TRowResult::Failed;
}

}  // namespace

TIncomeForeignProcess::TIncomeForeignProcess(const TIncomeKindDesc& kind, const QString& agentCode,
                                             const QString& payMonth, const QString& periodMonth, const TRunState& run)
    : TIncomeProcess(kind, agentCode, payMonth, periodMonth, run)
{
    // The hooks are set once for the life of the object; what differs from one import to the next
    // they read through ImportMode, ImportMonth and ImportPeriod.
    ImportHooks = foreignImportHooks(*this);
}

// A condition on the taxpayer table under the alias t. The caller has to bind :agent, :china and
// :m. A person with the code of China still qualifies when sfyzs is 0, and the month must lie
// between sdyf and bdyf, both ends included. The zero rows and the copy of a month share it, so a
// change here affects both.
QString TIncomeForeignProcess::QualifyingCondition()
{
    return QStringLiteral("t.kjywrbm = :agent and t.sfgy = 1 and t.cbbz = 0 and (t.gj <> :china or (t.gj = :china "
                          "and t.sfyzs = 0)) and t.nsrzt = 0 and t.scbz = 0 and t.drbz = 1 and t.sdyf <= :m and "
                          "t.bdyf >= :m");
}

// ---- Rows --------------------------------------------------------------------------------------

void TIncomeForeignProcess::InitRow(TIncomeRow& row)
{
    // The country is kept aside because it has to survive the family's initialisation; it is put
    // back right after it.
    const QVariant gj = row.Value(QStringLiteral("GJ"));
    TIncomeProcess::InitRow(row);
    row.SetValue(QStringLiteral("GJ"), gj);
    const QString sdyf = RunMonth.left(6);
    row.SetValue(QStringLiteral("FFYF"), sdyf);
    row.SetValue(QStringLiteral("QSRQ"), YMFirstDate(sdyf));
    row.SetValue(QStringLiteral("ZZRQ"), YMLastDate(sdyf));
    row.SetValue(QStringLiteral("SYGS"), 0);
    // "-1" is the code for no currency that NoCurrency recognises and that the import accepts,
    // whereas a blank would be refused there.
    for (const char* bz : {"BZ1", "BZ2", "BZ3", "BZ4"}) row.SetValue(QLatin1String(bz), QStringLiteral("-1"));
}

// Side 0 clears the lists of all four sides, 1 to 4 only that side's, and other values do nothing.
// The first entry of a side, held in the row's own fields, is left as it is.
void TIncomeForeignProcess::ClearCurrencyLists(TIncomeRow& row, int side)
{
    if (!row.Is<TRec_WJRYXJ>() || side < 0 || side > 4) return;
    auto& r = row.As<TRec_WJRYXJ>();
    for (int s = 1; s <= 4; ++s)
        if (side == 0 || side == s) r.currencyList(s).clear();
}

// Replaces the stored entries of a row: all of its key and entry month are deleted, then the lists
// are inserted. It must run inside the caller's transaction, because a failed insert leaves the
// old entries deleted until the rollback brings them back. `zcyf` must be the entry month under
// which the row itself is stored, or readEntries will not find them.
bool TIncomeForeignProcess::writeEntries(const TIncomeRow& row, const QString& zcyf, QString& error)
{
    TADOQuery q;
    QString err;
    if (!ExecIncomeSQL(QStringLiteral("delete from ") + kEntries + QStringLiteral(" where ") + entryKeyWhere(), q,
                       false, entryKey(row, row.Flag(), zcyf), &err)) {
        error = err.isEmpty() ? q.LastError() : err;
        return false;
    }
    const auto& r = row.As<TRec_WJRYXJ>();
    // Entries go in by side and in list order; readEntries sorts by side and id to give them back
    // in that order.
    for (int side = 1; side <= 4; ++side)
        for (const TRec_BZJEPJ& e : r.currencyList(side)) {
            TDBParams p = entryKey(row, row.Flag(), zcyf);
            p.append({QStringLiteral("zflx"), side});
            p.append({QStringLiteral("bz"), e.BZ});
            // The same rounding as for the row's own fields: two decimals for the amount, six for
            // the rate. First and further entries of a side thus have equal precision.
            p.append({QStringLiteral("je"), rules::Amount2(e.JE)});
            p.append({QStringLiteral("pj"), DecimalRound(e.PJ, 6)});
            TADOQuery ins;
            if (!ExecIncomeSQL(QStringLiteral("insert into ") + kEntries +
                                   QStringLiteral(" (KJYWRBM, ZZLX, ZZHM, QSRQ, ZZRQ, CBBZ, ZCYF, ZFLX, BZ, JE, PJ) "
                                                  "values (:agent, :zzlx, :zzhm, :qsrq, :zzrq, :cbbz, :zcyf, :zflx, "
                                                  ":bz, :je, :pj)"),
                               ins, false, p, &err)) {
                error = err.isEmpty() ? ins.LastError() : err;
                return false;
            }
        }
    return true;
}

// Fills the lists from the entries stored under the given flag and entry month. The query comes
// first, so when it fails the lists keep what they held. An empty result is a success and leaves
// all four lists empty.
bool TIncomeForeignProcess::readEntries(TIncomeRow& row, int cbbz, const QString& zcyf)
{
    TADOQuery q;
    if (!ExecIncomeSQL(QStringLiteral("select zflx, bz, je, pj from ") + kEntries + QStringLiteral(" where ") +
                           entryKeyWhere() + QStringLiteral(" order by zflx, id"),
                       q, true, entryKey(row, cbbz, zcyf)))
        return false;
    ClearCurrencyLists(row, 0);
    auto& r = row.As<TRec_WJRYXJ>();
    for (q.First(); !q.Eof(); q.Next()) {
        const int side = q.FieldByName(QStringLiteral("zflx")).AsInteger();
        // A side outside 1 to 4 has no list in the record, so such an entry is passed over.
        if (side < 1 || side > 4) continue;
        TRec_BZJEPJ e;
        e.BZ = q.AsString(QStringLiteral("bz")).left(3);
        e.JE = q.FieldByName(QStringLiteral("je")).AsFloat();
        e.PJ = q.FieldByName(QStringLiteral("pj")).AsFloat();
        r.currencyList(side).append(e);
    }
    return true;
}

// `rowWhere` is a condition on the wage rows under the alias w, and `params` must bind :agent
// besides its own names. Call it before the rows themselves are deleted: the entries are found
// through the rows that still exist, and afterwards the EXISTS would match nothing and leave them
// behind.
bool TIncomeForeignProcess::deleteEntriesOf(const QString& rowWhere, const TDBParams& params, QString& error)
{
    // Exactly the entries of the rows selected: their key and their entry month.
    const QString e = kEntries;
    // The entry columns carry the full table name because w has columns of the same names; without
    // it they would refer to w inside the subquery and every comparison would be true for any row.
    // Flag and entry month belong to the match, so the entries of the same person's other rows
    // stay.
    const QString sql =
        QStringLiteral("delete from ") + e + QStringLiteral(" where ") + e + QStringLiteral(".kjywrbm = :agent and exists "
        "(select 1 from WJRYXJMXB w where ") + rowWhere + QStringLiteral(" and w.kjywrbm = ") + e +
        QStringLiteral(".kjywrbm and w.zzlx = ") + e + QStringLiteral(".zzlx and w.zzhm = ") + e +
        QStringLiteral(".zzhm and ") + IncomeDateColumn(QStringLiteral("w.qsrq")) + QStringLiteral(" = ") +
        IncomeDateColumn(e + QStringLiteral(".qsrq")) + QStringLiteral(" and ") +
        IncomeDateColumn(QStringLiteral("w.zzrq")) + QStringLiteral(" = ") + IncomeDateColumn(e + QStringLiteral(".zzrq")) +
        QStringLiteral(" and w.cbbz = ") + e + QStringLiteral(".cbbz and w.zcyf = ") + e + QStringLiteral(".zcyf)");
    TADOQuery q;
    QString err;
    if (!ExecIncomeSQL(sql, q, false, params, &err)) {
        error = err.isEmpty() ? q.LastError() : err;
        return false;
    }
    return true;
}

TRowResult TIncomeForeignProcess::InsertRow(const TIncomeRow& row, bool recompute, QString* error)
{
    if (error) error->clear();
    // A row of another kind has other columns, so it is refused before a statement is built from
    // its fields.
    if (!Rules.Holds(row)) {
        if (error) *error = QStringLiteral("数据行不属于%1").arg(Kind.title);
        return TRowResult::Failed;
    }
    const TRowResult result = commitChange(error, [&](QString& err) {
        // The row is entered in the working month; its entries are kept under the same month.
        QStringList cols, marks;
        TDBParams p;
        // Each field gives a column, a placeholder of the same name and a value in one pass, which
        // keeps the three lists in step.
        for (int i = 0; i < row.FieldCount(); ++i) {
            const QString c = row.FieldName(i);
            cols << c;
            marks << QStringLiteral(":") + c;
            // The entry month is replaced only in the values bound; the caller's row is const and
            // keeps the ZCYF it had.
            p.append({c, c == QLatin1String("ZCYF") ? QVariant(WorkMonth) : storedValue(row, i, SelfCheck())});
        }
        TADOQuery q;
        if (!ExecIncomeSQL(QStringLiteral("insert into %1 (%2) values (%3)")
                               .arg(kTable, cols.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
                           q, false, p, &err) ||
            !writeEntries(row, WorkMonth, err))
            return false;
        // Dependent rows are recomputed only for a row in the mode the process runs in, after the
        // insert, so that the computation finds the new row in the tables.
        if (recompute && row.Flag() == RunFlag) {
            TIncomeRow stored = row;
            stored.SetValue(QStringLiteral("ZCYF"), WorkMonth);
            QString depErr;
            // A failed recomputation does not undo the insert: the message is set but the change
            // still commits. Done with a non-empty error therefore means that the row was saved
            // and its dependents were not brought up to date.
            if (!Rules.RecalcDependents(*Business, stored, false, &depErr) && error) *error = depErr;
        }
        return true;
    });
    // The change is marked only after the commit, so a change that was rolled back does not count
    // as one.
    if (result == TRowResult::Done) MarkChanged();
    return result;
}

// Looks for the stored row first and then updates exactly that one with its entries, keeping the
// entry month it was stored under. A missing row is an error, never an insert.
TRowResult TIncomeForeignProcess::UpdateRow(const TIncomeRow& row, bool recompute, QString* error)
{
    if (error) error->clear();
    if (!Rules.Holds(row)) {
        if (error) *error = QStringLiteral("数据行不属于%1").arg(Kind.title);
        return TRowResult::Failed;
    }
    const TRowResult result = commitChange(error, [&](QString& err) {
        // The stored row of the key, and the entry month it carries (the row's own first).
        TDBParams key = RowKeyParams(row);
        // The look-up needs two more parameters than the update, so it gets its own copy and `key`
        // stays clean for the statement below.
        TDBParams lp = key;
        lp.append({QStringLiteral("own"), row.Value(QStringLiteral("ZCYF")).toString()});
        lp.append({QStringLiteral("work"), WorkMonth});
        TADOQuery found;
        // Several rows may share the key and differ in entry month. The one with the row's own
        // ZCYF wins, then the one of the working month, then the latest. With 202401, 202402 and
        // 202403 stored, own 202402 and work 202403, the row of 202402 is taken.
        if (!ExecIncomeSQL(QStringLiteral("select ") + ExpandTableColumns(kTable) + QStringLiteral(" from ") + kTable +
                               RowKeyCondition() +
                               QStringLiteral(" order by case when zcyf = :own then 0 when zcyf = :work then 1 "
                                              "else 2 end, zcyf desc limit 1"),
                           found, true, lp))
            return false;
        if (found.IsEmpty()) {
            err = QStringLiteral("%1中没有找到要更新的记录（证照号码：%2，所得月份：%3）")
                      .arg(Kind.title, row.IdNumber(), row.PayMonth());
            return false;
        }
        found.First();
        // The entry month comes from the database and not from the row, since the caller's row may
        // have none or another. The update and the entries below both use it.
        const QString zcyf = found.AsString(QStringLiteral("ZCYF"));
        // The dependents are recomputed from the row as it was stored before.
        const bool dependents = recompute && row.Flag() == RunFlag;
        TIncomeRow before = Rules.NewRow();
        // This has to be read before the update, which overwrites the values that the
        // recomputation starts from.
        if (dependents) Rules.ReadRow(*Business, found, before);
        QStringList sets;
        TDBParams p = key;
        p.append({QStringLiteral("zcyf"), zcyf});
        for (const QString& col : CatalogUpdateColumns(kTable)) {
            const int i = row.IndexOf(col);
            if (i < 0) continue;   // a column the record does not hold
            // The prefix keeps the new values apart from the key's parameters: a column that is
            // also part of the key would otherwise have one name for both the new value and the
            // search value.
            const QString name = QStringLiteral("v_") + col;
            sets << col + QStringLiteral(" = :") + name;
            p.append({name, storedValue(row, i, SelfCheck())});
        }
        TADOQuery q;
        // The entry month is added to the key so that only the row found above changes, not the
        // others that share its key.
        if (!ExecIncomeSQL(QStringLiteral("update ") + kTable + QStringLiteral(" set ") + sets.join(QStringLiteral(", ")) +
                               RowKeyCondition() + QStringLiteral(" and zcyf = :zcyf"),
                           q, false, p, &err) ||
            !writeEntries(row, zcyf, err))
            return false;
        if (dependents) {
            QString depErr;
            // As with an insert, a failure here is reported through `error` while the update
            // itself is still committed.
            if (!Rules.RecalcDependents(*Business, before, true, &depErr) && error) *error = depErr;
        }
        return true;
    });
    if (result == TRowResult::Done) MarkChanged();
    return result;
}

TRowResult TIncomeForeignProcess::DeleteRow(const TIncomeRow& row, QString* error)
{
    if (error) error->clear();
    if (!Rules.Holds(row)) {
        if (error) *error = QStringLiteral("数据行不属于%1").arg(Kind.title);
        return TRowResult::Failed;
    }
    const TRowResult result = commitChange(error, [&](QString& err) {
        // The row's key in the current mode, with its currency entries.
        TDBParams key = RowKeyParams(row);
        // The flag is the last parameter of the key. Setting it to the mode of the process means
        // that a row shown with another flag does not cause the deletion of that other mode's row.
        key.last().Value = RunFlag;
        TADOQuery q;
        // Entries go before rows, because deleteEntriesOf finds them through the rows. When the
        // first statement fails the second is not run, and commitChange rolls back.
        return deleteEntriesOf(rules::FullKeyWhere(QStringLiteral("w")), key, err) &&
               ExecIncomeSQL(QStringLiteral("delete from ") + kTable + RowKeyCondition(), q, false, key, &err);
    });
    if (result == TRowResult::Done) MarkChanged();
    return result;
}

// Fills the row from the stored one with the same key. Part 0 reads everything; 1 the days,
// currencies and exempt items; 2 the identity, amounts and exempt items; 3 the identity, amounts,
// days and currencies. A negative `cbbz` stands for the mode of the process. After Failed the row
// must not be used: when the entries cannot be read, other fields have already been replaced.
TRowResult TIncomeForeignProcess::ReadRow(TIncomeRow& row, int part, int cbbz)
{
    if (!Rules.Holds(row) || part < 0 || part > 3) return TRowResult::Failed;
    TDBParams key = RowKeyParams(row);
    // The flag is looked up by name and set in the parameters only, so the caller's row keeps its
    // own CBBZ while another mode is read.
    for (TDBParam& prm : key)
        if (prm.Name == QLatin1String("cbbz")) prm.Value = cbbz < 0 ? RunFlag : cbbz;
    TADOQuery q;
    // When several entry months share the key, the latest one is read. This differs from
    // UpdateRow, which prefers the month that the row carries.
    if (!ExecIncomeSQL(QStringLiteral("select ") + ExpandTableColumns(kTable) + QStringLiteral(" from ") + kTable +
                           RowKeyCondition() + QStringLiteral(" order by zcyf desc"),
                       q, true, key) ||
        q.IsEmpty())
        return TRowResult::Failed;
    q.First();
    TIncomeRow stored = Rules.NewRow();
    Rules.ReadRow(*Business, q, stored);
    // Days may be halves: read as stored.
    stored.SetValue(QStringLiteral("JNTS"), q.FieldByName(QStringLiteral("JNTS")).AsFloat());
    stored.SetValue(QStringLiteral("JWTS"), q.FieldByName(QStringLiteral("JWTS")).AsFloat());
    // The entry month and the flag are taken as stored, since the entries are kept under exactly
    // these two values besides the key.
    const QString zcyf = q.AsString(QStringLiteral("ZCYF"));
    const int storedFlag = q.FieldByName(QStringLiteral("CBBZ")).AsInteger();
    // Copies only the columns named, so what the chosen part does not cover stays as the caller
    // had it.
    auto take = [&](std::initializer_list<const char*> cols) {
        for (const char* c : cols) row.SetValue(QLatin1String(c), stored.Value(QLatin1String(c)));
    };
    if (part != 1) {
        take({"GH", "XM", "GJ", "SYGS", "GZXJZE", "MSXMHJ", "FYKCBZ", "SJJZE", "ZYKCJZE", "YNSSDE", "SL", "SSKCS",
              "YNSE", "JMSE", "YSBSRE", "CBYNSE", "SJYNSE"});
        row.SetValue(QStringLiteral("SDXM"), Kind.itemCode);
        row.SetValue(QStringLiteral("CBBZ"), storedFlag);
        // WYSBH and GXBZ are not taken from the stored row: the one is emptied and the other set
        // to 1, whatever was stored.
        row.SetValue(QStringLiteral("WYSBH"), QString());
        row.SetValue(QStringLiteral("GXBZ"), 1);
        row.SetValue(QStringLiteral("ZCYF"), zcyf);
    }
    if (part != 2)
        take({"DYTS", "JNTS", "RMB1", "BZ1", "JE1", "PJ1", "BZ2", "JE2", "PJ2", "JWTS", "RMB2", "BZ3", "JE3", "PJ3",
              "BZ4", "JE4", "PJ4"});
    if (part != 3) take({"ZFBT", "HSBT", "XYF", "BQF", "CCBT", "TQF", "YYPXF", "ZNJYF", "QTFY"});
    // The stored row's own entries replace the lists (none stored: the lists are empty).
    if (part != 2 && !readEntries(row, storedFlag, zcyf)) return TRowResult::Failed;
    return TRowResult::Done;
}

bool TIncomeForeignProcess::LoadDeclaredRow(TIncomeRow& row)
{
    if (!TIncomeProcess::LoadDeclaredRow(row)) return false;
    // The declared row's entries come with it.
    TADOQuery q;
    // The family's method has filled the fields but does not give the entry month needed for the
    // entries. It is looked up here among the rows with flag 0 whose WYSBH belongs to a record of
    // sbzb with sbbz 1. If nothing is found, the row is still returned as loaded, with its lists
    // unchanged.
    if (ExecIncomeSQL(QStringLiteral("select zcyf from WJRYXJMXB where kjywrbm = :agent and zzlx = :zzlx and "
                                     "zzhm = :zzhm and ffyf = :ffyf and cbbz = 0 and ") +
                          IncomeDateColumn(QStringLiteral("qsrq")) +
                          QStringLiteral(" = :qsrq and wysbh in (select wysbh from sbzb where kjywrbm = :agent and "
                                         "sbbz = 1) limit 1"),
                      q, true,
                      TDBParams{{QStringLiteral("agent"), row.AgentCode()},
                                {QStringLiteral("zzlx"), row.IdType()},
                                {QStringLiteral("zzhm"), row.IdNumber()},
                                {QStringLiteral("ffyf"), RunMonth.left(6)},
                                {QStringLiteral("qsrq"), IncomeDayValue(row.PeriodStart())}}) &&
        !q.IsEmpty()) {
        q.First();
        // The declared row's lists replace the row's only when it has entries.
        TIncomeRow entries = row;
        // readEntries empties the lists before it fills them, so it works on a copy; the row is
        // replaced only once entries are known to exist.
        if (readEntries(entries, 0, q.AsString(QStringLiteral("zcyf"))) && entries.Is<TRec_WJRYXJ>()) {
            const auto& e = entries.As<TRec_WJRYXJ>();
            bool any = false;
            for (int side = 1; side <= 4; ++side) any = any || !e.currencyList(side).isEmpty();
            if (any) row = entries;
        }
    }
    return true;
}

// ---- The month -------------------------------------------------------------------------------

TRowResult TIncomeForeignProcess::DeleteMonth(const QString& month, const QString& period,
                                              const QString& condition, QString* error)
{
    if (error) error->clear();
    // Both months must have the form YYYYMM, since the period's first day and the pay month
    // condition are made from them.
    if (month.size() != 6 || period.size() != 6) {
        if (error) *error = QStringLiteral("月份不正确");
        return TRowResult::Failed;
    }
    const TRowResult result = commitChange(error, [&](QString& err) {
        const TDBParams p{{QStringLiteral("agent"), AgentCode},
                          {QStringLiteral("ffyf"), month},
                          {QStringLiteral("qsrq"), IncomeDayValue(YMFirstDate(period))},
                          {QStringLiteral("cbbz"), RunFlag}};
        // `condition` is placed between two other conditions without a joining word, so it must be
        // empty or begin with "and". The same text also goes into the entries' delete, where its
        // unqualified column names refer to w, the innermost table.
        const QString rows = QStringLiteral("kjywrbm = :agent and ffyf = :ffyf and ") +
                             IncomeDateColumn(QStringLiteral("qsrq")) + QStringLiteral(" = :qsrq ") + condition +
                             QStringLiteral(" and cbbz = :cbbz");
        TADOQuery q;
        // The entries of exactly the rows deleted (the page's condition names their columns).
        return deleteEntriesOf(QStringLiteral("w.kjywrbm = :agent and w.ffyf = :ffyf and ") +
                                   IncomeDateColumn(QStringLiteral("w.qsrq")) + QStringLiteral(" = :qsrq ") + condition +
                                   QStringLiteral(" and w.cbbz = :cbbz"),
                               p, err) &&
               ExecIncomeSQL(QStringLiteral("delete from ") + kTable + QStringLiteral(" where ") + rows, q, false, p, &err);
    });
    // Only a committed delete is marked as a change.
    if (result == TRowResult::Done) MarkChanged();
    return result;
}

bool TIncomeForeignProcess::DeleteTaxpayerRows(const QString& agentCode, const QString& month, int zzlx,
                                               const QString& zzhm, QString* error)
{
    if (error) error->clear();
    const TRowResult result = commitChange(error, [&](QString& err) {
        // The person's rows of the pay month entered in the working month, whatever their flag
        // (the normal, supplementary and self-check rows go together), with their entries.
        const TDBParams p{{QStringLiteral("agent"), agentCode}, {QStringLiteral("ffyf"), month},
                          {QStringLiteral("work"), WorkMonth},  {QStringLiteral("zzlx"), zzlx},
                          {QStringLiteral("zzhm"), zzhm}};
        TADOQuery q;
        // No condition on the period: all periods of the pay month go, as long as the rows were
        // entered in the working month. The agent is the one passed in, not the AgentCode of the
        // process.
        return deleteEntriesOf(QStringLiteral("w.kjywrbm = :agent and w.ffyf = :ffyf and w.zcyf = :work and "
                                              "w.zzlx = :zzlx and w.zzhm = :zzhm"),
                               p, err) &&
               ExecIncomeSQL(QStringLiteral("delete from WJRYXJMXB where kjywrbm = :agent and ffyf = :ffyf and "
                                            "zcyf = :work and zzlx = :zzlx and zzhm = :zzhm"),
                             q, false, p, &err);
    });
    if (result != TRowResult::Done) return false;
    MarkChanged();
    return true;
}

TIncomeMonthState TIncomeForeignProcess::LoadMonth(const QString& month, const QString& period, QString& message)
{
    message.clear();
    // The callback carries month and period with it, so the family's month loading can ask for
    // this kind's zero rows without knowing how they are made.
    return loadWageMonth(month, period, [&] { return AddZeroRows(month, period); });
}

TIncomeMonthState TIncomeForeignProcess::OpenMonth(const QString& month, QString& periods, QString& message)
{
    // The periods of the rows entered in the working month.
    return openWageMonth(month, periods, message, QStringLiteral("zcyf = :w"), TDBParams{{QStringLiteral("w"), WorkMonth}});
}

// Lists the sbyf months before the working month, newest first, each followed by a line break.
// Months are YYYYMM texts, so comparing them as text gives their order in time. After a failed
// query the text is empty.
void TIncomeForeignProcess::GetDeclaredMonths(const QString& month, QString& text)
{
    text.clear();
    if (month.size() != 6) return;
    TADOQuery q;
    if (!ExecIncomeSQL(QStringLiteral("select sbyf from sbzb where kjywrbm = :a and sbyf < :w order by sbyf desc"), q,
                       true, TDBParams{{QStringLiteral("a"), AgentCode}, {QStringLiteral("w"), WorkMonth}}))
        return;
    for (q.First(); !q.Eof(); q.Next()) text += YMToChnText(q.AsString(QStringLiteral("sbyf"))) + QStringLiteral("\r\n");
}

// ---- Zero rows -------------------------------------------------------------------------------

int TIncomeForeignProcess::countQualifying(const QString& month, bool withoutRowOnly)
{
    return countZeroRowTaxpayers(QualifyingCondition(), month, withoutRowOnly);
}

bool TIncomeForeignProcess::HasManyZeroRows(const QString& month, const QString& period)
{
    bool blocking = true, dependents = true, hasRows = true;
    Business->CheckMonthData(kindWJRYXJ, AgentCode, month, period, blocking, dependents, hasRows);
    // Exactly 100 people do not yet count as many; 101 do.
    return countQualifying(month, dependents) > 100;
}

// The one description of a zero row, used both by AddZeroRows and by GenerateZeroRows, so the rows
// are alike whichever way they are made. Without loaded parameters the deduction is 0.
TIncomeProcess::TZeroRowShape TIncomeForeignProcess::zeroRowShape() const
{
    // The employee's identity and country, the pay month as period, no currency, the foreigners'
    // standard deduction, everything else 0.
    return {QualifyingCondition(), Business->Params ? Business->Params->WZSFYKCS : 0.0, {QStringLiteral("GJ")},
            [](const QString& c) {
                // The result is a piece of SQL, hence the quotes inside the text. The length test
                // limits it to BZ1 to BZ4; an empty result leaves a column to the default.
                return c.size() == 3 && c.startsWith(QLatin1String("BZ")) ? QStringLiteral("'-1'") : QString();
            }};
}

TZeroRowsResult TIncomeForeignProcess::AddZeroRows(const QString& month, const QString& period, int)
{
    return addZeroRowsFor(zeroRowShape(), month, period);
}

bool TIncomeForeignProcess::GenerateZeroRows(void* param, TProgressText&, TProgressPos& position)
{
    // The month and period come inside `param`, which the family's method unpacks.
    return generateZeroRowsFor(zeroRowShape(), param, position);
}

// Counts the rows to be deleted, then looks for rows that stand beside them and refuses at the
// first one found. `count` is -1 when the counting query failed. A check that cannot be carried
// out refuses as well, so Allowed is given only after all queries have run and found nothing.
TDeleteCheck TIncomeForeignProcess::CheckDeleteMonth(const QString& month, const QString& period, int& count,
                                                     QString& message)
{
    message.clear();
    const QString m = YMToChnText(period);
    try {
        // The value y is the first day of January of the period's year: period 202405 gives 1
        // January 2024. The rows of TSHYGZXJB are compared with it, the others with the first day
        // of the period itself.
        const TDBParams p{{QStringLiteral("a"), AgentCode}, {QStringLiteral("m"), month},
                          {QStringLiteral("q"), IncomeDayValue(YMFirstDate(period))}, {QStringLiteral("c"), RunFlag},
                          {QStringLiteral("y"), IncomeDayValue(YMFirstDate(period.left(4) + QStringLiteral("01")))}};
        TADOQuery q;
        if (!ExecIncomeSQL(QStringLiteral("select count(*) as n from WJRYXJMXB where kjywrbm = :a and ffyf = :m and ") +
                               IncomeDateColumn(QStringLiteral("qsrq")) + QStringLiteral(" = :q and cbbz = :c"),
                           q, true, p)) {
            count = -1;
            message = msg(6304061, m);
            return TDeleteCheck::Refused;
        }
        count = q.FieldByName(QStringLiteral("n")).AsInteger();
        if (count == 0) {
            message = msg(6304060, m);
            return TDeleteCheck::Refused;
        }
        // Rows of other kinds, and rows of other modes, beside the persons' rows of the period.
        const QString wage = QStringLiteral(" and exists (select 1 from WJRYXJMXB w where w.kjywrbm = :a and "
                                            "w.ffyf = :m and w.cbbz = :c and w.zzlx = x.zzlx and w.zzhm = x.zzhm and ") +
                             IncomeDateColumn(QStringLiteral("w.qsrq")) + QStringLiteral(" = :q)");
        // Each query names its own table x and ends with the same EXISTS, so a row counts only
        // when that very person also has a wage row in the month and mode to be deleted. Rows of
        // people without such a wage row do not stand in the way.
        const std::pair<QString, QString> checks[] = {
            {QStringLiteral("select 1 from QNYCXSR x where x.kjywrbm = :a and ") +
                 IncomeDateColumn(QStringLiteral("x.qsrq")) + QStringLiteral(" = :q and x.ffyf = :m") + wage,
             QStringLiteral("全年奖金")},
            {QStringLiteral("select 1 from TSHYGZXJB x where x.kjywrbm = :a and ") +
                 IncomeDateColumn(QStringLiteral("x.qsrq")) + QStringLiteral(" = :y and x.ffyf = :m") + wage,
             QStringLiteral("特殊行业年薪")},
            {QStringLiteral("select 1 from WJRYXJMXB x where x.kjywrbm = :a and x.cbbz <> 0 and ") +
                 IncomeDateColumn(QStringLiteral("x.qsrq")) + QStringLiteral(" = :q and x.ffyf = :m") + wage,
             QStringLiteral("补报自查")},
        };
        for (const auto& [sql, name] : checks) {
            TADOQuery cq;
            if (!ExecIncomeSQL(sql + QStringLiteral(" limit 1"), cq, true, p)) {
                // A query that fails is reported with a message of its own, apart from the one for
                // rows that were found, but has the same effect: no delete.
                message = msg(6304058, m + QChar(1) + name);
                return TDeleteCheck::Refused;
            }
            if (!cq.IsEmpty()) {
                message = msg(6304059, m + QChar(1) + name);
                return TDeleteCheck::Refused;
            }
        }
    } catch (const std::exception&) {
        message = msg(6304062, m);
        return TDeleteCheck::Refused;
    }
    return TDeleteCheck::Allowed;
}

// ---- The copy of an entered month --------------------------------------------------------------

bool TIncomeForeignProcess::ReadCopiedRow(TIncomeRow& row, TADODataSet& source, const QString& month,
                                          QString& error)
{
    // Builds the new row in three steps: identity and amounts from the source record, then days,
    // currencies and entries through ReadRow, then the move to the target month. The steps cannot
    // be swapped, because ReadRow finds the source by the month still in the row.
    ClearCurrencyLists(row, 0);
    TIncomeRow src = Rules.NewRow();
    Rules.ReadRow(*Business, source, src);
    // The donation allowed goes with the donation made; the computation caps it at the month's limit.
    for (const char* c : {"KJYWRBM", "GH", "XM", "ZZLX", "ZZHM", "GJ", "SDXM", "FFYF", "QSRQ", "ZZRQ", "SYGS", "GZXJZE",
                          "MSXMHJ", "SJJZE", "ZYKCJZE", "JMSE", "YSBSRE", "CBYNSE"})
        row.SetValue(QLatin1String(c), src.Value(QLatin1String(c)));
    // The deduction is not copied: it is asked for by the month of the business object, as the
    // source month may have had another one.
    row.SetValue(QStringLiteral("FYKCBZ"), Business->Params ? Business->Params->GetWZSFYKCS(Business->IncomeMonth) : 0.0);
    // The results of the tax computation start at 0 and must be computed anew, since the deduction
    // may differ from the source's.
    for (const char* c : {"YNSSDE", "SL", "SSKCS", "YNSE", "SJYNSE"}) row.SetValue(QLatin1String(c), 0);
    row.SetValue(QStringLiteral("CBBZ"), RunFlag);
    row.SetValue(QStringLiteral("WYSBH"), QString());
    row.SetValue(QStringLiteral("GXBZ"), 1);
    row.SetValue(QStringLiteral("ZCYF"), WorkMonth);
    // The source row's days, currencies, exempt items and entries, read under its own flag.
    const int flag = source.FieldByName(QStringLiteral("CBBZ")).AsInteger();
    // Part 1 leaves alone the fields set above. The flag is passed explicitly because the row's
    // CBBZ has already been changed to the mode of the process, under which the source may not be
    // stored.
    if (ReadRow(row, 1, flag) != TRowResult::Done) {
        error = QStringLiteral("没有找到%1的明细记录").arg(YMToChnText(row.PayMonth()));
        return false;
    }
    // Only now may the row leave the source month; set any earlier, these values would make
    // ReadRow search in the target month.
    row.SetValue(QStringLiteral("FFYF"), month);
    row.SetValue(QStringLiteral("QSRQ"), YMFirstDate(month));
    row.SetValue(QStringLiteral("ZZRQ"), YMLastDate(month));
    return true;
}

bool TIncomeForeignProcess::CopyFromMonthTask(void* param, TProgressText& message, TProgressPos& position)
{
    position = 0;
    // The untyped parameter must point to a TRec_Import; a null pointer ends the task as failed.
    auto* rec = static_cast<TRec_Import*>(param);
    if (!rec) return false;
    const QString target = rec->CurrentYM;
    const QString source = rec->SourceYM;
    if (target.size() != 6 || source.size() != 6) return false;
    TMonthCopy copy;
    // The target month is examined, not the source: whether dependents need recomputing depends on
    // where the rows are going.
    Business->CheckMonthData(kindWJRYXJ, AgentCode, target, target, copy.insertRecompute, copy.updateRecompute,
                             copy.hasRows);
    // Only source rows with flag 0 are copied, and only for people who still qualify. Since :m is
    // bound to the target month, a person whose bdyf is 202401 is left out of a copy from 202401
    // to 202402.
    copy.from = QStringLiteral(" from WJRYXJMXB a where a.kjywrbm = :agent and a.ffyf = :s and a.cbbz = 0 and "
                               "exists (select 1 from NSRJCXXZB t where t.zzlx = a.zzlx and t.zzhm = a.zzhm and ") +
                QualifyingCondition() + QStringLiteral(")");
    copy.params = {{QStringLiteral("agent"), AgentCode}, {QStringLiteral("s"), source},
                   {QStringLiteral("china"), Business->ChinaCode()}, {QStringLiteral("m"), target}};
    copy.sourceMonth = source;
    // `target` is captured by value, so each row is moved to the same month for the whole copy.
    copy.readRow = [this, target](TADODataSet& src, TIncomeRow& row, QString& error) {
        return ReadCopiedRow(row, src, target, error);
    };
    return CopyMonthRows(*rec, copy, message, position);
}

// ---- Files -----------------------------------------------------------------------------------

TIncomeImportResult TIncomeForeignProcess::ImportFile(const QString& fileName, TRec_Btxx& header, int mode,
                                                      const QString& mapping, QStringList& messages, QString& message,
                                                      QString& period, bool showList)
{
    // These three must be set before the family's import starts: its hooks read them for every row
    // to choose the checks and the period.
    importMode_ = mode;
    importMonth_ = header.FFYF;
    importPeriod_ = period.trimmed();
    TIncomeImportResult r = TIncomeImportResult::Stopped;
    try {
        r = TIncomeProcess::ImportFile(fileName, header, mode, mapping, messages, message, period, showList);
    } catch (...) {
        // The mode goes back to -1 on this way out as on the normal one, so no later call takes
        // the process to be importing.
        importMode_ = -1;
        throw;
    }
    importMode_ = -1;
    return r;
}

void TIncomeForeignProcess::FillWJRYXJCaptions(QStringList& list)
{
    // The order must match the list of fields in exportStoredRows one for one, 39 in each. A
    // caption added or moved here without its field shifts the columns after it.
    static const char* const captions[] = {
        "工号", "姓名", "证照类型", "证照号码", "国家或地区", "适用公式", "所得项目", "所得起始日期", "所得终止日期",
        "工资薪金总额", "当月天数", "境内天数", "境内收入境内雇主支付人民币", "境内收入境内雇主支付币种",
        "境内收入境内雇主支付金额", "境内收入境内雇主支付牌价", "境内收入境外雇主支付币种", "境内收入境外雇主支付金额",
        "境内收入境外雇主支付牌价", "境外天数", "境外收入境内雇主支付人民币", "境外收入境内雇主支付币种",
        "境外收入境内雇主支付金额", "境外收入境内雇主支付牌价", "境外收入境外雇主支付币种", "境外收入境外雇主支付金额",
        "境外收入境外雇主支付牌价", "住房补贴", "伙食补贴", "洗衣费", "搬迁费", "出差补贴", "探亲费", "语言培训费",
        "子女教育费", "其他费用", "实际捐赠额", "准予扣除捐赠额", "减免税额"};
    for (const char* c : captions) list << QString::fromUtf8(c);
}

TExportResult TIncomeForeignProcess::ExportFile(const QList<TIncomeRow>& rows, const QString& fileName,
                                                const TRec_Btxx& header, int mode, QString& message,
                                                QString& doneMessage)
{
    TExportResult result = TExportResult::NotWritten;
    QString failure, done;
    // The work runs under the progress display, and its results come back through the captured
    // local variables, which is why they are read only after this call has returned.
    const TIncomeRunResult run = RunIncomeProgress(Kind.title, GetErrMsgByCode(6301068), [&](TProgressText& m, TProgressPos& pos) {
        m = GetErrMsgByCode(6301068);
        result = exportStoredRows(rows, fileName, header, mode, failure, done, m, pos);
        return result == TExportResult::Written;
    });
    // A cancelled run gets its own text, because exportStoredRows returns early then and its
    // message would speak of a failed export.
    message = run == TIncomeRunResult::Cancelled ? IncomeRunNoFileText() : failure;
    doneMessage = done;
    return run == TIncomeRunResult::Done ? TExportResult::Written : TExportResult::NotWritten;
}

TExportResult TIncomeForeignProcess::exportStoredRows(const QList<TIncomeRow>& rows, const QString& fileName,
                                                      const TRec_Btxx& header, int mode, QString& message,
                                                      QString& doneMessage, TProgressText& progress,
                                                      TProgressPos& position)
{
    // Both texts are set at the start so that an early return, such as for an empty list, already
    // has a message.
    message = GetErrMsgByCode(6301065);
    doneMessage = GetErrMsgByCode(6301066);
    // Every row is written as it is stored, read again by its key with its entries.
    QList<TIncomeRow> stored;
    QStringList skipped;
    for (const TIncomeRow& shown : rows) {
        if (IncomeRunCancelled()) return TExportResult::NotWritten;
        // Rows stored and rows skipped together give the number already handled: after 3 stored
        // and 1 skipped the display shows row 5.
        progress = GetErrMsgByCode(6301069, QString::number(stored.size() + skipped.size() + 1) + QLatin1Char('/') +
                                                QString::number(rows.size()));
        position = IncomeRunPos(int(stored.size() + skipped.size()) + 1, int(rows.size()));
        // The new row receives only the key fields; the rest comes from the database, so unsaved
        // changes in the list do not get into the file.
        TIncomeRow row = NewRow();
        row.SetValue(QStringLiteral("KJYWRBM"), header.KJYWRBM.isEmpty() ? AgentCode : header.KJYWRBM);
        row.SetValue(QStringLiteral("ZZLX"), shown.IdType());
        row.SetValue(QStringLiteral("ZZHM"), shown.IdNumber());
        row.SetValue(QStringLiteral("QSRQ"), shown.PeriodStart());
        row.SetValue(QStringLiteral("ZZRQ"), shown.PeriodEnd());
        row.SetValue(QStringLiteral("FFYF"), header.FFYF.isEmpty() ? shown.PayMonth() : header.FFYF);
        // A row that cannot be read does not stop the export. Its ID number is collected and named
        // in the closing message.
        if (ReadRow(row, 0) != TRowResult::Done) {
            skipped << shown.IdNumber();
            continue;
        }
        // The whole income, as the list shows it.
        if (SelfCheck()) row.SetValue(Kind.incomeColumn, row.Income() + row.DeclaredIncome());
        stored << row;
    }
    // With no row left, no file is written, and an existing file of that name stays as it was.
    if (stored.isEmpty()) return TExportResult::NotWritten;
    // Excel mode makes a real workbook only for the suffix xlsx, in upper or lower case. A name
    // such as list.xls gets the tab-separated text instead.
    const bool text = mode == fmText || (mode == fmExcel && QFileInfo(fileName).suffix().compare(
                                                                QLatin1String("xlsx"), Qt::CaseInsensitive) != 0);
    TExportResult result = TExportResult::Written;
    if (!text) {
        result = TIncomeProcess::ExportFile(stored, fileName, header, mode, message, doneMessage);
    } else {
        message = GetErrMsgByCode(6301067);
        TIncomeBusiness& b = *Business;
        QStringList captions;
        FillWJRYXJCaptions(captions);
        QString out = captions.join(QLatin1Char('\t')) + QStringLiteral("\r\n");
        auto money = [](double v) { return FormatFloatByKind(2, v); };
        for (const TIncomeRow& row : stored) {
            const auto& r = row.As<TRec_WJRYXJ>();
            // The fields follow the captions of FillWJRYXJCaptions in order. Codes are written as
            // names or short names, and the currencies are those of the row's own fields, one for
            // each side.
            const QStringList f = {
                r.GH, r.XM, b.IdTypes->GetMC(QString::number(r.ZZLX)), r.ZZHM, b.Countries->GetMC(r.GJ),
                b.Formulas->GetBMToJC(QString::number(r.SYGS)), b.IncomeItems->GetMC(r.SDXM), DateToYMDStr(r.QSRQ),
                DateToYMDStr(r.ZZRQ), money(r.GZXJZE), QString::number(r.DYTS), FloatToStr(r.JNTS), money(r.RMB1),
                b.Currencies->GetBMToJC(r.BZ1), money(r.JE1), FormatFloatByKind(6, r.PJ1),
                b.Currencies->GetBMToJC(r.BZ2), money(r.JE2), FormatFloatByKind(6, r.PJ2), FloatToStr(r.JWTS),
                money(r.RMB2), b.Currencies->GetBMToJC(r.BZ3), money(r.JE3), FormatFloatByKind(6, r.PJ3),
                b.Currencies->GetBMToJC(r.BZ4), money(r.JE4), FormatFloatByKind(6, r.PJ4), money(r.ZFBT),
                money(r.HSBT), money(r.XYF), money(r.BQF), money(r.CCBT), money(r.TQF), money(r.YYPXF),
                money(r.ZNJYF), money(r.QTFY), money(r.SJJZE), money(r.ZYKCJZE), money(r.JMSE)};
            // A data line has a TAB after its last field as well, while the caption line has none.
            out += f.join(QLatin1Char('\t')) + QStringLiteral("\t\r\n");
        }
        // The last point at which a cancel still has an effect; from here on the file is written.
        if (IncomeRunCancelled()) return TExportResult::NotWritten;
        // Through a temporary file: a failed write leaves no half file behind.
        QSaveFile file(fileName);
        const QByteArray bytes = ToGBK(out);
        // The number of bytes written is compared because a short write is not reported by open or
        // commit. Only commit puts the new file in the place of the old one.
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
            message = GetErrMsgByCode(6301084) + QStringLiteral("\r\n") + file.errorString();
            return TExportResult::NotWritten;
        }
        message.clear();
        doneMessage = GetErrMsgByCode(6301071, QString::number(stored.size()));
    }
    // This applies to the workbook as to the text: the file was written, but the user learns which
    // rows are not in it.
    if (result == TExportResult::Written && !skipped.isEmpty())
        doneMessage += QStringLiteral("\r\n") + QStringLiteral("以下%1条记录已不存在，没有导出：").arg(skipped.size()) +
                       skipped.join(kListSep);
    return result;
}

// ---- The rules of the wage details ---------------------------------------------------------

bool IsHalfDayCount(double days, double periodDays)
{
    // The negated comparison also refuses NaN, which a plain test for less than 0 would let
    // through. The small tolerance accepts a count that exceeds the period only by a
    // floating-point remainder.
    if (!(days >= 0) || days > periodDays + 1e-9) return false;
    // The whole tenths of the value are a multiple of five: 9.55 passes as 95 tenths, 9.3 does
    // not. The small lift keeps 9.5 × 10 from falling just below 95.
    const auto tenths = qint64(std::trunc(days * 10 + 1e-7));
    return tenths % 5 == 0;
}

int PeriodDays(const TIncomeRow& row)
{
    // Without both dates the longest month is assumed, so a missing period does not cause a valid
    // day count to be refused.
    if (row.PeriodStart() <= 0 || row.PeriodEnd() <= 0) return 31;
    // Both ends count: 1 to 30 April is a difference of 29 and gives 30 days.
    return int(Trunc(row.PeriodEnd() - row.PeriodStart())) + 1;
}

namespace {
// The first entry of a side lives in the row's own fields.
template <class W>
auto sideFields(W& w, int side)
{
    // std::tie returns references, so a caller can assign through them, or only read when W is
    // const. Sides other than 1 to 3 lead to the fields of side 4; the caller must keep to 1 to 4.
    switch (side) {
    case 1: return std::tie(w.BZ1, w.JE1, w.PJ1);
    case 2: return std::tie(w.BZ2, w.JE2, w.PJ2);
    case 3: return std::tie(w.BZ3, w.JE3, w.PJ3);
    default: return std::tie(w.BZ4, w.JE4, w.PJ4);
    }
}
}  // namespace

bool TForeignWageRules::ParseDays(const QString& text, double& days)
{
    const QString t = text.trimmed();
    // A blank input counts as 0 days and is valid, which AsksNoDaysInChina depends on.
    if (t.isEmpty()) {
        days = 0;
        return true;
    }
    bool ok = false;
    days = t.toDouble(&ok);
    return ok;
}

// The order decides which message is shown: 40.3 days in a month of 31 is reported as over the
// period, although it is not a half either. A negative count is not over the period and ends as
// NotHalfDays, because IsHalfDayCount refuses it.
TForeignWageRules::TDays TForeignWageRules::CheckDays(const QString& text, int periodDays)
{
    double days = 0;
    if (!ParseDays(text, days)) return TDays::NotANumber;
    if (days > periodDays) return TDays::OverPeriod;
    if (!IsHalfDayCount(days, periodDays)) return TDays::NotHalfDays;
    return TDays::Ok;
}

bool TForeignWageRules::HalfDayCounts(const TRec_WJRYXJ& w)
{
    // Each count is tested on its own against the days in DYTS.
    return IsHalfDayCount(w.JNTS, w.DYTS) && IsHalfDayCount(w.JWTS, w.DYTS);
}

QString TForeignWageRules::DaysMessage(TDays result)
{
    switch (result) {
    case TDays::Ok: break;
    case TDays::NotANumber: return QStringLiteral("当月境内（外）工作天数不是有效的数字！请检查！");
    case TDays::OverPeriod: return QStringLiteral("当月境内（外）工作天数不能大于当月天数！请检查！");
    case TDays::NotHalfDays: return QStringLiteral("当月境内（外）工作天数必须为0.5的倍数！请检查！");
    }
    return QString();
}

bool TForeignWageRules::AsksNoDaysInChina(int formula, const QString& daysInChina)
{
    double days = 0;
    // Text that is not a number gives false, so no question is asked about it here; CheckDays
    // reports it. A blank field asks just as 0 does.
    return (formula == 0 || formula == 1) && ParseDays(daysInChina, days) && days == 0;
}

bool TForeignWageRules::OffersAbroad(int formula)
{
    return formula == 2 || formula == 3;
}

QString TForeignWageRules::SideCaption(int side)
{
    static const char* const captions[4] = {"来源于中国境内所得境内雇主支付", "来源于中国境内所得境外雇主支付",
                                            "来源于中国境外所得境内雇主支付", "来源于中国境外所得境外雇主支付"};
    // A side outside 1 to 4 gives an empty caption, which also keeps the index within the table.
    return side >= 1 && side <= 4 ? QString::fromUtf8(captions[side - 1]) : QString();
}

QList<TRec_BZJEPJ> TForeignWageRules::SideEntries(const TRec_WJRYXJ& w, int side)
{
    QList<TRec_BZJEPJ> list;
    const auto [bz, je, pj] = sideFields(w, side);
    const QString code = bz.trimmed();
    // The row's own fields count as an entry when they hold anything, and also when further
    // entries follow. With "-1", 0 and 0 in the fields and one entry in the list, two entries are
    // returned; otherwise SetSideEntries would move the listed entry into the fields.
    const bool first = !NoCurrency(code) || je != 0 || pj != 0 || !w.currencyList(side).isEmpty();
    // A blank code is returned as "-1", so callers see one form of no currency.
    if (first) list << TRec_BZJEPJ{code.isEmpty() ? QStringLiteral("-1") : code, je, pj};
    list << w.currencyList(side);
    return list;
}

// The reverse of SideEntries: the first entry goes to the row's fields, the rest to the list.
// `entries` must not be the row's own list of this side, because that list is cleared before the
// entries are read.
void TForeignWageRules::SetSideEntries(TRec_WJRYXJ& w, int side, const QList<TRec_BZJEPJ>& entries)
{
    // The names are bound to references, so assigning to them changes the record itself.
    auto [bz, je, pj] = sideFields(w, side);
    w.currencyList(side).clear();
    if (entries.isEmpty()) {
        // No entries means no currency, and the fields are reset too, so that an old amount does
        // not stay behind.
        bz = QStringLiteral("-1");
        je = 0;
        pj = 0;
        return;
    }
    bz = entries[0].BZ;
    je = entries[0].JE;
    pj = entries[0].PJ;
    for (int i = 1; i < entries.size(); ++i) w.currencyList(side).append(entries[i]);
}

bool TForeignWageRules::NoCurrency(const QString& bz)
{
    return bz.trimmed().isEmpty() || bz.trimmed() == QLatin1String("-1");
}

// Returns the first side that has an amount or a rate without a currency, or 0 when there is none.
// An amount of 500 with the currency "-1" on side 2 gives 2, while "-1" with amount and rate 0 is
// in order. Sides beyond LastSide for the row's formula are not examined.
int TForeignWageRules::SideWithoutCurrency(const TRec_WJRYXJ& w)
{
    for (int s = 1; s <= LastSide(w.SYGS); ++s)
        for (const TRec_BZJEPJ& e : SideEntries(w, s))
            if (NoCurrency(e.BZ) && (e.JE != 0 || e.PJ != 0)) return s;
    return 0;
}

QString TForeignWageRules::NoCurrencyMessage(int side)
{
    return GetErrMsgByCode(6304064, SideCaption(side));
}
