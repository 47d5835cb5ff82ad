// The generic income process: everything the wage-type kinds share, driven by the kind's
// description (table, columns, category, item) and its rules object.
#include "c_income_process.h"

#include "IncomeHelpers.h"
#include "IncomeSQL.h"
#include "Palvere.h"
#include "c_consterror.h"
#include "c_income_progress.h"
#include "f_BusinFunc.h"

#include <QHash>
#include <QMutex>
#include <exception>
#include <optional>
#include <ostream>

namespace {

// Builds the process object for an income kind and carries out its shared work: creating,
// checking, calculating, saving, listing, copying and zero-filling the rows of a month. Makers
// register under a class name in a table kept in a function-local static, so registration can run
// during static initialisation; a kind without a maker gets TIncomeProcess itself. Row writes go
// through the kind's Rules object and Business, while lists go through the shared Query. PayMonth,
// PeriodMonth, RunFlag and RunMonth are shared state that selects the rows, and loading a month
// also sets Editable. Multi-row work runs in a guarded transaction that rolls back unless
// committed.
QHash<QString, TIncomeProcessMaker>& makers()
{
    static QHash<QString, TIncomeProcessMaker> m;
    return m;
}
// Also a function-local static, so the lock exists whenever the first registration asks for it, in
// whatever order the statics of the program are initialised.
QMutex& makersLock()
{
    static QMutex m;
    return m;
}

// Shorthand for the coded messages in this file, which all pass the same third argument.
QString msgText(int code, const QString& param = QString())
{
    return GetErrMsgByCode(code, param, 1);
}

// The row id the month list leads with: the tables of the paged kinds have their own ID column;
// on the desktop database every other detail table has its row id, under the same name.
QString listIdColumn(const TIncomeKindDesc& kind)
{
    if (kind.pagedList)
        return QStringLiteral("id, ");
    // An empty text means the list has no id column; ListCarriesId rests on that, and ListedRows
    // then reports 0 for each id.
    return gdtLocalDBType == 0 ? QStringLiteral("rowid as id, ") : QString();
}

}  // namespace

bool RegisterIncomeProcess(const char* className, TIncomeProcessMaker maker)
{
    // Inserting under a name already present replaces the earlier maker, so class names must be
    // unique. The constant true result exists so that the call can initialise a static variable.
    QMutexLocker lock(&makersLock());
    makers().insert(QString::fromLatin1(className), maker);
    return true;
}

bool IncomeProcessRegistered(const QString& className)
{
    QMutexLocker lock(&makersLock());
    return makers().contains(className);
}

std::unique_ptr<TIncomeProcess> CreateIncomeProcess(const TIncomeKindDesc& kind, const QString& agentCode,
                                                    const QString& payMonth, const QString& periodMonth,
                                                    const TRunState& run)
{
    TIncomeProcessMaker maker = nullptr;
    {
        QMutexLocker lock(&makersLock());
        // The lock covers only the lookup. The maker runs after it is released, so a constructor
        // that uses the registry itself cannot deadlock on this non-recursive mutex.
        maker = makers().value(kind.processClass, nullptr);
    }
    if (maker) return maker(kind, agentCode, payMonth, periodMonth, run);
    return std::make_unique<TIncomeProcess>(kind, agentCode, payMonth, periodMonth, run);
}

// ---- Creation ------------------------------------------------------------------------------

TIncomeProcess::TIncomeProcess(const TIncomeKindDesc& kind, const QString& agentCode, const QString& payMonth,
                               const QString& periodMonth, const TRunState& run)
    : Kind(kind), Rules(kind.rules()), Query(std::make_unique<TADOQuery>()),
      Business(std::make_unique<TIncomeBusiness>(agentCode, payMonth, periodMonth, run)),
      AgentCode(agentCode.trimmed()), PayMonth(payMonth.trimmed()), PeriodMonth(periodMonth.trimmed()),
      WorkMonth(LaterMonth(run.AccountantYM, run.SDYF)), RunFlag(Business->Run.CBBZ), RunMonth(Business->Run.SDYF)
{
}

// Defined here rather than in the class, where the types behind the owning pointers may still be
// incomplete.
TIncomeProcess::~TIncomeProcess() = default;

// ---- Rows ------------------------------------------------------------------------------------

void TIncomeProcess::InitRow(TIncomeRow& row)
{
    const QString sdyf = RunMonth.left(6);
    // A kind whose rows are of their pay month (regular wages) starts a row in the income month,
    // whatever period the page shows; the others in the page's period month.
    const QString period = !Kind.importPayMonthPeriod && PeriodMonth.size() == 6 ? PeriodMonth : sdyf;
    // Every amount and count to 0; the identity the caller set stays.
    static const QString keep[] = {QStringLiteral("GH"), QStringLiteral("XM"), QStringLiteral("ZZLX"),
                                   QStringLiteral("ZZHM"), QStringLiteral("ID")};
    // The positions of the kept fields are looked up once, so the loop compares numbers instead of
    // names. A field the kind does not have must give an index outside the loop's range, so that
    // it matches nothing.
    int kept[std::size(keep)];
    for (size_t k = 0; k < std::size(keep); ++k) kept[k] = row.IndexOf(keep[k]);
    for (int i = 0; i < row.FieldCount(); ++i) {
        if (std::find(std::begin(kept), std::end(kept), i) != std::end(kept)) continue;
        // Date fields are skipped because the period dates are set explicitly below; another date
        // field of the record would keep the value it came with.
        if (row.FieldTypeOf(i) != FieldType::Date) row.ClearField(i);
    }
    row.SetValue(QStringLiteral("KJYWRBM"), AgentCode);
    row.SetValue(QStringLiteral("SDXM"), Kind.itemCode);
    row.SetValue(QStringLiteral("FFYF"), sdyf);
    // A year kind takes its period from the tax year around the income month and ignores the
    // page's period. The others cover one calendar month: period 202402 gives 2024-02-01 to
    // 2024-02-29.
    if (Kind.yearKind) {
        row.SetValue(QStringLiteral("QSRQ"), TIncomeBusiness::GetTaxYearStart(sdyf));
        row.SetValue(QStringLiteral("ZZRQ"), TIncomeBusiness::GetTaxYearEnd(sdyf));
    } else {
        row.SetValue(QStringLiteral("QSRQ"), YMFirstDate(period));
        row.SetValue(QStringLiteral("ZZRQ"), YMLastDate(period));
    }
    row.SetValue(QStringLiteral("CBBZ"), RunFlag);
    row.SetValue(QStringLiteral("GXBZ"), 1);
    row.SetValue(QStringLiteral("ZCYF"), WorkMonth);
    const TBMZDZHCS* params = Business->Params.get();
    // Without loaded parameters the deduction fields stay at the 0 set by the clearing loop.
    // TKindDeduction::None leaves FYKCBZ at 0 as well, even with parameters present.
    if (params) {
        row.SetValue(QStringLiteral("BZSSD"), params->BZSSD);   // ignored by kinds without the column
        switch (Kind.newRowDeduction) {
        case TKindDeduction::Resident: row.SetValue(QStringLiteral("FYKCBZ"), params->YZSFYKCS); break;
        case TKindDeduction::NonResident: row.SetValue(QStringLiteral("FYKCBZ"), params->WZSFYKCS); break;
        case TKindDeduction::None: break;
        }
    }
}

TIncomeRow TIncomeProcess::NewRow()
{
    // Rules supplies a record of the right type for the kind, and the virtual InitRow then fills
    // it, so a derived process gets its own starting values here.
    TIncomeRow row = Rules.NewRow();
    InitRow(row);
    return row;
}

TRowResult TIncomeProcess::InsertRow(const TIncomeRow& row, bool recompute, QString* error)
{
    // The recompute flag is only a request; writeRow drops it when the row's mode differs from
    // RunFlag or the kind has no dependents.
    return writeRow(row, false, recompute, error);
}

TRowResult TIncomeProcess::UpdateRow(const TIncomeRow& row, bool recompute, QString* error)
{
    // The row must carry the same key as the stored one, since person, period, pay month and mode
    // are what locate it.
    return writeRow(row, true, recompute, error);
}

// One row written (inserted or rewritten) and, when asked, the person's dependent rows recomputed,
// in one transaction. The dependents run as one savepoint: when one of them fails none is
// changed, and the row itself stays written (the failures go back as a warning). A row without
// dependents is one statement and needs no transaction of its own.
TRowResult TIncomeProcess::writeRow(const TIncomeRow& row, bool update, bool recompute, QString* error)
{
    if (error) error->clear();
    try {
        // All three conditions are needed: the caller asks for it, the row belongs to the current
        // mode, and other kinds rest on this one. Only then is a transaction opened.
        const bool dependents = recompute && row.Flag() == RunFlag && !Rules.DependentKinds().isEmpty();
        std::optional<TDBTransaction> tran;
        if (dependents) {
            tran.emplace();
            if (!tran->Started()) {
                if (error) *error = DBLastError();
                return TRowResult::Failed;
            }
        }
        // An update recomputes the dependents from the row as it was stored before.
        TIncomeRow basis = update ? Rules.NewRow() : row;
        bool haveBasis = dependents && !update;
        if (dependents && update) {
            TADOQuery q;
            // The stored row has to be read before Rules.UpdateRow overwrites it, because
            // afterwards the old amounts can no longer be had as the basis.
            if (ExecIncomeSQL(QStringLiteral("select ") + ExpandTableColumns(Table()) + QStringLiteral(" from ") +
                                  Table() + RowKeyCondition(),
                              q, true, RowKeyParams(row)) &&
                !q.IsEmpty()) {
                q.First();
                Rules.ReadRow(*Business, q, basis);
                haveBasis = true;
            }
        }
        QString err;
        if (!(update ? Rules.UpdateRow(*Business, row, &err) : Rules.InsertRow(*Business, row, &err))) {
            if (error) *error = err;
            // Leaving here with tran open and uncommitted makes the guard roll back, so a failed
            // row write leaves nothing behind.
            return TRowResult::Failed;
        }
        if (haveBasis) {
            QString depErr;
            // A failure among the dependents fills the error text but does not change the result.
            // A caller can therefore get Done together with a non-empty text and should show it as
            // a warning.
            if (!Rules.RecalcDependents(*Business, basis, update, &depErr) && error) *error = depErr;
        }
        if (tran && !tran->Commit()) {
            if (error) *error = DBLastError();
            return TRowResult::Failed;
        }
        // The declaration status is touched only after the commit, so a rolled back write does not
        // mark the month as changed.
        MarkChanged();
        return TRowResult::Done;
    } catch (...) {
        if (error && error->isEmpty()) *error = QStringLiteral("保存%1时发生异常").arg(Kind.title);
        return TRowResult::Failed;
    }
}

TRowResult TIncomeProcess::DeleteRow(const TIncomeRow& row, QString* error)
{
    if (error) error->clear();
    // A row of another kind could carry the same person and period, and its key would then hit
    // this kind's table; it is refused before any SQL is built.
    if (!Rules.Holds(row)) {
        if (error) *error = QStringLiteral("数据行不属于%1").arg(Kind.title);
        return TRowResult::Failed;
    }
    try {
        // The row's key in the current mode (rows are deleted by RunFlag, whatever flag the row
        // passed in carries).
        TADOQuery q;
        QString err;
        const QString sql = QStringLiteral("delete from ") + Table() + RowKeyCondition();
        TDBParams key = RowKeyParams(row);
        // This overwrites the last parameter, which must stay cbbz in RowKeyParams. Adding a
        // parameter behind it there would put the mode value into the wrong place here.
        key.last().Value = RunFlag;
        if (!ExecIncomeSQL(sql, q, false, key, &err)) {
            if (error) *error = err.isEmpty() ? q.LastError() : err;
            return TRowResult::Failed;
        }
        MarkChanged();
        return TRowResult::Done;
    } catch (...) {
        return TRowResult::Failed;
    }
}

// ---- The month's list and state --------------------------------------------------------------

bool TIncomeProcess::QueryList(const QString& month, const QString& period, const QString& condition,
                               TADOQuery* target, const QString& sql, const TDBParams& params)
{
    // A non-empty sql is run as given: the month, period and condition are ignored, and PayMonth,
    // PeriodMonth and the remembered list statement stay as they were.
    QString statement = sql;
    if (statement.isEmpty()) {
        if (month.size() != 6 || (!Kind.yearKind && period.size() != 6)) return false;
        // The process moves to the queried month before the statement has run, so these members
        // name the requested month even if the query then fails.
        PayMonth = month;
        if (!Kind.yearKind) PeriodMonth = period;
        // Built as text (it is kept and run again by the pages); values through the quoting helper.
        // The row id leads the columns: the page pages by it, and the listed rows carry it.
        statement = QStringLiteral("select ") + listIdColumn(Kind) + ExpandTableColumns(Table()) + QStringLiteral(" from ") + Table() +
                    QStringLiteral(" where kjywrbm=") + SQLText(AgentCode) + QStringLiteral(" and ffyf =") +
                    SQLText(month);
        if (!Kind.yearKind)
            statement += QStringLiteral(" and ") + IncomeDateColumn(QStringLiteral("qsrq")) + QStringLiteral(" = ") +
                         DateToSQLValue(YMFirstDate(period));
        // The condition is joined as raw text, so it must be empty or start with "and". Values in
        // it either are quoted already or use names supplied in params.
        statement += QStringLiteral(" ") + condition + QStringLiteral(" and cbbz=%1 ").arg(RunFlag);
        LastListSql = statement;
        LastListParams = params;
    }
    bool ok = false;
    // With a target the rows go to the caller's query, and the shared Query keeps what it held.
    // The remembered statement is still replaced when it was built here.
    if (target) {
        ok = ExecIncomeSQL(statement, *target, true, params);
    } else if (Paged) {
        // The page runs bind the query's own values.
        Query->ClearParams();
        Query->SetParams(params);
        ok = ExecADODivPageQuery(statement, *Query, PageProp);
    } else {
        ok = ExecIncomeSQL(statement, *Query, true, params);
    }
    return ok;
}

TIncomeMonthState TIncomeProcess::LoadMonth(const QString& month, const QString& period, QString& message)
{
    message.clear();
    if (month.size() != 6 || period.size() != 6) return TIncomeMonthState::OpenEmpty;
    // Outside self-check mode a month counts as open only when its state query answers so: a
    // failing query makes it read-only.
    const bool declared = monthClosed(month);
    TIncomeMonthState state = TIncomeMonthState::OpenEmpty;
    // When the list cannot be read the month is reported as empty, but the declared state still
    // decides whether it may be edited.
    if (!QueryList(month, period)) {
        Editable = !declared;
        return declared ? TIncomeMonthState::DeclaredEmpty : TIncomeMonthState::OpenEmpty;
    }
    if (declared)
        state = Query->IsEmpty() ? TIncomeMonthState::DeclaredEmpty : TIncomeMonthState::DeclaredRows;
    else
        state = Query->IsEmpty() ? TIncomeMonthState::OpenEmpty : TIncomeMonthState::OpenRows;
    Editable = !IsDeclaredState(state);
    return state;
}

bool TIncomeProcess::CheckRowExists(const TIncomeRow& row, QString& message)
{
    // The kind's rule says whether the same period paid in another month also counts. With
    // samePayMonth off, a row for March paid in April blocks another March row of that person,
    // whatever its pay month.
    const TKindRowExists& rule = Kind.rowExists;
    TADOQuery q;
    QString sql = QStringLiteral("select 1 from ") + Table() +
                  QStringLiteral(" where kjywrbm = :agent and zzlx = :zzlx and zzhm = :zzhm and ") +
                  IncomeDateColumn(QStringLiteral("qsrq")) + QStringLiteral(" = :qsrq and ") + IncomeDateColumn(QStringLiteral("zzrq")) +
                  QStringLiteral(" = :zzrq and cbbz = :cbbz");
    TDBParams p{{QStringLiteral("agent"), row.AgentCode()},
                {QStringLiteral("zzlx"), row.IdType()},
                {QStringLiteral("zzhm"), row.IdNumber()},
                {QStringLiteral("qsrq"), IncomeDayValue(row.PeriodStart())},
                {QStringLiteral("zzrq"), IncomeDayValue(row.PeriodEnd())},
                {QStringLiteral("cbbz"), RunFlag}};
    // Narrows the search to the row's own pay month, so the same period may then be stored once
    // for each pay month.
    if (rule.samePayMonth) {
        sql += QStringLiteral(" and ffyf = :ffyf");
        p.append({QStringLiteral("ffyf"), row.PayMonth()});
    }
    if (!ExecIncomeSQL(sql + QStringLiteral(" limit 1"), q, true, p) || q.IsEmpty()) return false;
    // The message names the period, not the pay month. Depending on the rule it appears as plain
    // digits such as 202403 or as Chinese text.
    const QString period = DateToYMDStr(row.PeriodStart()).left(6);
    message = msgText(rule.msg, rule.chineseMonth ? YMToChnText(period) : period);
    return true;
}

bool TIncomeProcess::ImportRowStored(const TIncomeRow& row)
{
    QString message;
    // Import and manual entry share one test for a stored row, and the message is of no use here.
    // Kinds with another idea of "stored" override this method.
    return CheckRowExists(row, message);
}

bool TIncomeProcess::CheckTaxpayer(TIncomeRow& row, QString& message)
{
    const TKindTaxpayerLookup& rule = Kind.taxpayerLookup;
    // The default message is set first, so the early return for a row with neither number and the
    // return after an exception both leave a text behind.
    message = msgText(rule.defaultMsg);
    const QString gh = row.Value(QStringLiteral("GH")).toString().trimmed();
    const QString zzhm = row.IdNumber().trimmed();
    const int zzlx = row.IdType();
    if (gh.isEmpty() && zzhm.isEmpty()) return false;
    try {
        const QString china = Business->ChinaCode();
        QString sql = QStringLiteral("select gh, xm, zzlx, zzhm, gj, sfyzs from NSRJCXXZB where kjywrbm = :agent");
        if (rule.employedOnly) sql += QStringLiteral(" and sfgy=1");
        // Group 1 is people of the home country with domicile; group 2 is everybody else, which
        // includes home-country people without domicile. Group 0 makes no distinction, and so
        // :china is bound only for the other two.
        if (rule.group == 1) sql += QStringLiteral(" and gj = :china and sfyzs=1");
        if (rule.group == 2) sql += QStringLiteral(" and (gj <> :china or (gj = :china and sfyzs=0))");
        // The record must cover the pay month: one running from 202401 to 202406 fits 202403 but
        // not 202407.
        sql += QStringLiteral(" and nsrzt=0 and scbz = 0 and drbz = 1 and sdyf <= :ffyf and bdyf >= :ffyf");
        TDBParams p{{QStringLiteral("agent"), row.AgentCode()}, {QStringLiteral("ffyf"), row.PayMonth()}};
        if (rule.group != 0) p.append({QStringLiteral("china"), china});
        AppendTaxpayerIdentity(sql, p, gh, zzlx, zzhm);
        TADOQuery q;
        if (ExecIncomeSQL(sql, q, true, p) && !q.IsEmpty()) {
            q.First();
            // The row takes over the whole stored identity, so a row that came with only a staff
            // number leaves with name, document type and document number filled.
            TakeTaxpayerIdentity(q, row);
            const QString gj = q.AsString(QStringLiteral("gj"));
            if (rule.fillsCountry) row.SetValue(QStringLiteral("GJ"), gj);
            // For kinds with tellsDomicile the message is not an error on success but an answer:
            // "0" for home country with domicile, "1" for everyone else. Callers must look at the
            // result before showing it.
            if (rule.tellsDomicile)
                message = (gj == china && q.AsString(QStringLiteral("sfyzs")) == QLatin1String("1"))
                              ? QStringLiteral("0")
                              : QStringLiteral("1");
            else
                message.clear();
            return true;
        }
        // The text names just the search terms that were given. The general word for a document is
        // used when the type is -1, the type list is not loaded, or the type has no name.
        QString param;
        if (!gh.isEmpty()) param = QStringLiteral("工号为：[") + gh + QStringLiteral("] ");
        if (!zzhm.isEmpty()) {
            QString typeName = QStringLiteral("证照");
            if (zzlx != -1 && Business->IdTypes) {
                const QString name = Business->GetZZLXText(QString::number(zzlx));
                if (!name.isEmpty()) typeName = name;
            }
            param += typeName + QStringLiteral("号码为：[") + zzhm + QStringLiteral("]");
        }
        message = msgText(rule.notFoundMsg, param);
        return false;
    } catch (...) {
        return false;
    }
}

bool TIncomeProcess::CalcRow(TIncomeRow& row, int mode, QString& message, bool& ok)
{
    message.clear();
    // The same result goes out twice, as return value and through ok. Rules.Calc works on the row
    // itself, so callers that need the old amounts must keep a copy.
    ok = Rules.Calc(*Business, row, mode, message);
    return ok;
}

bool TIncomeProcess::monthClosed(const QString& month)
{
    // A month is closed when it is known as declared, or, outside self-check mode, when it cannot
    // be confirmed as undeclared. In self-check mode the second question is not asked.
    return IsMonthDeclared(AgentCode, month, Run(), 1) || (!SelfCheck() && !IsMonthUndeclared(month));
}

bool TIncomeProcess::IsMonthUndeclared(const QString& month)
{
    TADOQuery q;
    if (!ExecIncomeSQL(QStringLiteral("select 1 from sbzb where sbyf = :m and sbbz=1 and kjywrbm = :a limit 1"), q,
                       true, TDBParams{{QStringLiteral("m"), month}, {QStringLiteral("a"), AgentCode}}))
        return false;   // a state that cannot be read never opens a month for writing
    // No declared entry in sbzb means the month is open. The answer covers the agent's month as a
    // whole, not one income kind.
    return q.IsEmpty();
}

TMonthWage TIncomeProcess::LoadMonthWage(TIncomeRow& row)
{
    // Rules fills the wage items of the row and returns a number; turning it into TMonthWage in
    // one place keeps the raw codes away from callers.
    return MonthWageOf(Rules.LoadWages(*Business, row));
}

bool TIncomeProcess::FillYearSums(TIncomeRow& row, QString& message)
{
    (void)row;
    (void)message;
    // The generic process has no year sums to add, so it reports success and leaves row and
    // message untouched.
    return true;
}

bool TIncomeProcess::takePastMonthWage(TIncomeRow& row)
{
    TADOQuery w;
    // Rows of every mode are accepted, and ordering by cbbz makes the one with the lowest flag
    // win, so a normal row with flag 0 goes before those with higher flags.
    if (!ExecIncomeSQL(QStringLiteral("select ") + ExpandTableColumns(QStringLiteral("ZCGZXJMXB")) +
                           QStringLiteral(" from ZCGZXJMXB where kjywrbm = :agent and zzlx = :zzlx and zzhm = :zzhm "
                                          "and ffyf = :ffyf order by cbbz"),
                       w, true,
                       TDBParams{{QStringLiteral("agent"), row.AgentCode()}, {QStringLiteral("zzlx"), row.IdType()},
                                 {QStringLiteral("zzhm"), row.IdNumber()}, {QStringLiteral("ffyf"), RunMonth.left(6)}}) ||
        w.IsEmpty())
        return false;
    w.First();
    // The whole wage is the stored part plus the part declared before. A row with YFGZ 2000 and
    // YSBSRE 6000 gives a wage of 8000.
    row.SetValue(QStringLiteral("YFGZ"), w.FieldByName(QStringLiteral("YFGZ")).AsFloat() +
                                             w.FieldByName(QStringLiteral("YSBSRE")).AsFloat());
    for (const char* c : {"YLBX", "YLOBX", "SYBX", "ZFGJJ", "QTMSSD", "MSXMHJ", "BZSSD"})
        row.SetValue(QLatin1String(c), w.FieldByName(QLatin1String(c)).AsFloat());
    return true;
}

bool TIncomeProcess::LoadDeclaredRow(TIncomeRow& row)
{
    // The person's normal row of the income month that a declared declaration took in.
    TADOQuery q;
    const QString sql = QStringLiteral("select ") + ExpandTableColumns(Table()) + QStringLiteral(" from ") + Table() +
                        QStringLiteral(" where kjywrbm = :agent and zzlx = :zzlx and zzhm = :zzhm and ffyf = :ffyf "
                                       "and cbbz = 0 and wysbh in (select wysbh from sbzb where kjywrbm = :agent "
                                       "and sbbz = 1)");
    // A query failure and a missing declared row both give false, and the caller's row is then
    // unchanged.
    if (!ExecIncomeSQL(sql, q, true,
                       TDBParams{{QStringLiteral("agent"), row.AgentCode()},
                                 {QStringLiteral("zzlx"), row.IdType()},
                                 {QStringLiteral("zzhm"), row.IdNumber()},
                                 {QStringLiteral("ffyf"), RunMonth.left(6)}}) ||
        q.IsEmpty())
        return false;
    q.First();
    TIncomeRow declared = Rules.NewRow();
    Rules.ReadRow(*Business, q, declared);
    // The identity stays; the computed tax items are the row's own (the foreigners' wages and the
    // several-months bonus take the declared ones too); the rest as declared.
    static const QStringList own = {
        QStringLiteral("KJYWRBM"), QStringLiteral("ZZLX"),   QStringLiteral("ZZHM"),   QStringLiteral("YSBSRE"),
        QStringLiteral("CBYNSE"),  QStringLiteral("SJYNSE"), QStringLiteral("CBBZ"),   QStringLiteral("WYSBH"),
        QStringLiteral("GXBZ"),    QStringLiteral("ZCYF"),   QStringLiteral("ID"),     QStringLiteral("ZCID")};
    static const QStringList taxItems = {QStringLiteral("YNSSDE"), QStringLiteral("SL"), QStringLiteral("SSKCS"),
                                         QStringLiteral("YNSE")};
    const bool declaredTax = Kind.taxFromDeclared;
    for (int i = 0; i < declared.FieldCount(); ++i) {
        const QString c = declared.FieldName(i);
        if (own.contains(c, Qt::CaseInsensitive)) continue;
        // Unless the kind takes its tax from the declaration, the row keeps its own computed tax.
        // JMSE is not among the tax items, so the declared reduction is copied in both cases.
        if (!declaredTax && taxItems.contains(c, Qt::CaseInsensitive)) continue;
        row.SetValue(c, declared.Value(c));
    }
    // Tax due earlier becomes tax already paid. With YNSE 700, a declared SJYNSE of 450 and JMSE
    // 50, the remaining SJYNSE is 700 - 450 - 50 = 200. This must follow the copy loop, which sets
    // JMSE.
    const double cbynse = declared.Amount(QStringLiteral("SJYNSE"));
    row.SetValue(QStringLiteral("YSBSRE"), declared.Income());
    row.SetValue(QStringLiteral("CBYNSE"), cbynse);
    row.SetValue(QStringLiteral("SJYNSE"),
                 row.Amount(QStringLiteral("YNSE")) - cbynse - row.Amount(QStringLiteral("JMSE")));
    row.SetValue(QStringLiteral("CBBZ"), RunFlag);
    return true;
}

TRowResult TIncomeProcess::DeleteMonth(const QString& month, const QString& period, const QString& condition,
                                       QString* error)
{
    if (error) error->clear();
    // Kinds that list the whole month also delete the whole month, whatever the period; for the
    // others only rows whose period starts in the given month go.
    const bool wholeMonth = Kind.listsWholeMonth;
    if (month.size() != 6 || (!wholeMonth && period.size() != 6)) {
        if (error) *error = QStringLiteral("月份不正确");
        return TRowResult::Failed;
    }
    try {
        TDBTransaction tran;
        if (!tran.Started()) {
            if (error) *error = DBLastError();
            return TRowResult::Failed;
        }
        QString sql = QStringLiteral("delete from ") + Table() + QStringLiteral(" where kjywrbm = :agent and ffyf = :ffyf");
        TDBParams p{{QStringLiteral("agent"), AgentCode}, {QStringLiteral("ffyf"), month},
                    {QStringLiteral("cbbz"), RunFlag}};
        if (!wholeMonth) {
            sql += QStringLiteral(" and ") + IncomeDateColumn(QStringLiteral("qsrq")) + QStringLiteral(" = :qsrq");
            p.append({QStringLiteral("qsrq"), IncomeDayValue(YMFirstDate(period))});
        }
        // As in QueryList, the condition is raw text that must be empty or start with "and". It
        // can only narrow the deletion, as long as it holds no top-level "or".
        sql += QStringLiteral(" ") + condition + QStringLiteral(" and cbbz = :cbbz");
        TADOQuery q;
        QString err;
        // The commit is tried only after the statement has succeeded. On either failure the guard
        // rolls back, and the database's last error stands in when the statement gave no text.
        if (!ExecIncomeSQL(sql, q, false, p, &err) || !tran.Commit()) {
            if (error) *error = err.isEmpty() ? DBLastError() : err;
            return TRowResult::Failed;
        }
        MarkChanged();
        return TRowResult::Done;
    } catch (...) {
        return TRowResult::Failed;
    }
}

// ---- Helpers -------------------------------------------------------------------------------

QString TIncomeProcess::ListIdColumn() const
{
    return listIdColumn(Kind);
}

bool TIncomeProcess::ListCarriesId() const
{
    // Asks the same helper that builds the list statement, so the answer cannot drift away from
    // the columns really selected.
    return !listIdColumn(Kind).isEmpty();
}

TDeleteCheck TIncomeProcess::CheckDeleteMonth(const QString& month, const QString& period, int& count,
                                             QString& message)
{
    message.clear();
    count = 0;
    TADOQuery q;
    if (ExecIncomeSQL(QStringLiteral("select count(*) as n from ") + Table() +
                          QStringLiteral(" where kjywrbm=:a and ffyf=:m and ") + IncomeDateColumn(QStringLiteral("qsrq")) +
                          QStringLiteral(" = :q and cbbz=:c"),
                      q, true,
                      TDBParams{{QStringLiteral("a"), AgentCode}, {QStringLiteral("m"), month},
                                {QStringLiteral("q"), IncomeDayValue(YMFirstDate(period))}, {QStringLiteral("c"), RunFlag}}))
        count = q.FieldByName(QStringLiteral("n")).AsInteger();
    // The generic process does not refuse; it only supplies the number of rows for the question to
    // the user. A count that could not be read is given as 0.
    return TDeleteCheck::Allowed;
}

QList<TIncomeRow> TIncomeProcess::ListedRows(QList<qint64>* ids)
{
    QList<TIncomeRow> rows;
    if (ids) ids->clear();
    // With no open list the result is empty, and ids has already been cleared, so both lists agree
    // in length.
    if (!Query->Active()) return rows;
    // The loop moves the cursor of the shared Query that the page also reads, so the position is
    // noted here and restored at the end.
    const int keep = Query->RecNo();
    const bool haveId = Query->FieldByName(QStringLiteral("id")).Exists();
    for (Query->First(); !Query->Eof(); Query->Next()) {
        // One entry is added per row even without an id column, which keeps ids and rows matched
        // by index.
        if (ids) ids->append(haveId ? Query->FieldByName(QStringLiteral("id")).AsLargeInt() : 0);
        TIncomeRow row = Rules.NewRow();
        Rules.ReadRow(*Business, *Query, row);
        // Shown as the whole income: the stored part plus what was declared before, under the
        // same condition as the writers subtract it.
        if (SelfCheck()) row.SetValue(Kind.incomeColumn, row.Income() + row.DeclaredIncome());
        rows.append(row);
    }
    if (keep > 0) Query->SetRecNo(keep);
    return rows;
}

bool TIncomeProcess::MarkChanged()
{
    // Reports a change for this kind's category in the current run. Each write path calls it after
    // its own success, and its result is not used there.
    return SetSBBUpdateStatus(Run(), Category(), true);
}


QString TIncomeProcess::withoutRowCondition() const
{
    // The text relies on its surroundings: the outer table must have the alias t, and :agent, :m
    // and :work must be bound. It looks at normal rows only, and a row entered in another work
    // month does not count.
    return QStringLiteral(" and not exists (select 1 from ") + Table() +
           QStringLiteral(" z where z.kjywrbm = :agent and z.ffyf = :m and z.zcyf = :work "
                          "and z.cbbz = 0 and z.zzlx = t.zzlx and z.zzhm = t.zzhm)");
}

int TIncomeProcess::countZeroRowTaxpayers(const QString& qualifying, const QString& month, bool withoutRowOnly)
{
    TADOQuery q;
    TDBParams p{{QStringLiteral("agent"), AgentCode}, {QStringLiteral("china"), Business->ChinaCode()},
                {QStringLiteral("m"), month}};
    // :work is bound only when the condition that mentions it is part of the statement.
    if (withoutRowOnly) p.append({QStringLiteral("work"), WorkMonth});
    if (!ExecIncomeSQL(QStringLiteral("select count(*) as n from NSRJCXXZB t where ") + qualifying +
                           (withoutRowOnly ? withoutRowCondition() : QString()),
                       q, true, p))
        return -1;
    return q.FieldByName(QStringLiteral("n")).AsInteger();
}

bool TIncomeProcess::insertZeroRowBlocks(const TZeroRowShape& zero, const QString& month, bool withoutRowOnly,
                                         int& inserted, TProgressPos* position, int posFrom, int posTo, QString* error)
{
    inserted = 0;
    const QString& qualifying = zero.qualifying;
    // The zero row's columns in the record's order.
    TIncomeRow shape = Rules.NewRow();
    QStringList cols, values;
    for (int i = 0; i < shape.FieldCount(); ++i) {
        const QString c = shape.FieldName(i).toUpper();
        // The database assigns the id itself, so the column is left out of the insert.
        if (c == QLatin1String("ID")) continue;
        cols << c;
        // The order of the tests is the precedence: identity and taxpayer columns first, then the
        // columns named below, then the kind's fixed value, then the empty default. A fixed value
        // for a named column such as FFYF is therefore not used.
        const QString fixed = zero.fixedValue ? zero.fixedValue(c) : QString();
        if (c == QLatin1String("KJYWRBM") || c == QLatin1String("GH") || c == QLatin1String("XM") ||
            c == QLatin1String("ZZLX") || c == QLatin1String("ZZHM") || zero.fromTaxpayer.contains(c))
            values << QStringLiteral("t.") + c;
        else if (c == QLatin1String("SDXM")) values << QStringLiteral(":sdxm");
        else if (c == QLatin1String("QSRQ")) values << QStringLiteral(":qsrq");
        else if (c == QLatin1String("ZZRQ")) values << QStringLiteral(":zzrq");
        else if (c == QLatin1String("FFYF")) values << QStringLiteral(":m");
        else if (c == QLatin1String("FYKCBZ")) values << QStringLiteral(":fykcbz");
        else if (c == QLatin1String("GXBZ")) values << QStringLiteral("1");
        else if (c == QLatin1String("ZCYF")) values << QStringLiteral(":work");
        else if (!fixed.isEmpty()) values << fixed;
        else if (shape.FieldTypeOf(i) == FieldType::Text) values << QStringLiteral("''");
        else values << QStringLiteral("0");
    }
    // The same text serves the block search and the insert. They have to agree, or the id range
    // found by one would not describe the rows written by the other.
    const QString where = qualifying + (withoutRowOnly ? withoutRowCondition() : QString());
    const TDBParams base{{QStringLiteral("agent"), AgentCode}, {QStringLiteral("china"), Business->ChinaCode()},
                         {QStringLiteral("m"), month}, {QStringLiteral("work"), WorkMonth}};
    TDBParams ip = base;
    ip.append({QStringLiteral("sdxm"), Kind.itemCode});
    ip.append({QStringLiteral("qsrq"), IncomeDayValue(YMFirstDate(month))});
    ip.append({QStringLiteral("zzrq"), IncomeDayValue(YMLastDate(month))});
    ip.append({QStringLiteral("fykcbz"), zero.fykcbz});
    const QString insert = QStringLiteral("insert into ") + Table() + QStringLiteral(" (") + cols.join(QStringLiteral(", ")) +
                           QStringLiteral(") select ") + values.join(QStringLiteral(", ")) +
                           QStringLiteral(" from NSRJCXXZB t where ") + where;
    // A null position is the quick path for callers without a progress display; posFrom and posTo
    // do not matter then.
    if (!position) {
        // Without a gauge the blocks serve nothing: one statement, every taxpayer looked at once,
        // the rows written in the taxpayers' order as the blocks write them.
        TADOQuery ins;
        QString err;
        if (!ExecIncomeSQL(insert + QStringLiteral(" order by t.id"), ins, false, ip, &err)) {
            if (error) *error = err.isEmpty() ? ins.LastError() : err;
            return false;
        }
        inserted = ins.RowsAffected();
        return true;
    }
    const int block = giBlock < 1 ? 1 : giBlock;
    int blocks = 0;
    {
        // The total is needed only for the gauge. The loop ends by what the block query finds, so
        // a count that has gone stale does not lose or repeat anyone.
        const int total = countZeroRowTaxpayers(qualifying, month, withoutRowOnly);
        if (total < 0) {
            if (error) *error = DBLastError();
            return false;
        }
        blocks = (total + block - 1) / block;
    }
    qint64 lower = 0;
    for (int n = 1;; ++n) {
        // The next block of taxpayers of the set in ascending id: ordered first, then cut.
        TADOQuery hiQ;
        TDBParams hp = base;
        hp.append({QStringLiteral("lo"), lower});
        hp.append({QStringLiteral("n"), block});
        // Sorting and cutting happen in the inner query, and the outer one returns the last id of
        // the block and its size. With ids 3, 8, 12 and 20 and a block of 2, the first upper bound
        // is 8 and the next 20.
        if (!ExecIncomeSQL(QStringLiteral("select max(id) as hi, count(*) as n from (select t.id from NSRJCXXZB t where ") +
                               where + QStringLiteral(" and t.id > :lo order by t.id limit :n)"),
                           hiQ, true, hp)) {
            if (error) *error = DBLastError();
            return false;
        }
        const QVariant hiV = hiQ.Value(QStringLiteral("hi"));
        // When the set is an exact multiple of the block size, the last full block is followed by
        // one empty look, whose null maximum ends the loop here.
        if (hiQ.IsEmpty() || hiV.isNull()) break;
        const qint64 upper = hiV.toLongLong();
        // a block short of the full size is the set's last: no further look for one
        const bool last = hiQ.Value(QStringLiteral("n")).toInt() < block;
        TDBParams bp = ip;
        bp.append({QStringLiteral("lo"), lower});
        bp.append({QStringLiteral("hi"), upper});
        TADOQuery ins;
        QString err;
        if (!ExecIncomeSQL(insert + QStringLiteral(" and t.id > :lo and t.id <= :hi"), ins, false, bp, &err)) {
            if (error) *error = err.isEmpty() ? ins.LastError() : err;
            return false;
        }
        inserted += ins.RowsAffected();
        lower = upper;
        // Capped at the expected number of blocks, so the gauge stays within its range if more
        // blocks turn up than were counted. With 3 blocks over 0 to 100 it shows 33, 66 and 100.
        if (blocks > 0) *position = posFrom + std::min(n, blocks) * (posTo - posFrom) / blocks;
        if (last) break;
    }
    return true;
}

TZeroRowsResult TIncomeProcess::addZeroRowsFor(const TZeroRowShape& shape, const QString& month, const QString& period)
{
    if (month.size() != 6 || period.size() != 6) return TZeroRowsResult::NoneAdded;
    TDBTransaction tran;
    if (!tran.Started()) return TZeroRowsResult::NoneAdded;
    int inserted = 0;
    // Only persons without a row are added, so calling this twice for a month does not double
    // them. The month alone shapes the rows; the period is just checked for length.
    if (!insertZeroRowBlocks(shape, month, true, inserted, nullptr, 0, 0, nullptr) || !tran.Commit())
        return TZeroRowsResult::NoneAdded;
    // Failure and nothing to add look the same to the caller, and the change mark is set only when
    // rows were really written.
    if (inserted == 0) return TZeroRowsResult::NoneAdded;
    MarkChanged();
    return TZeroRowsResult::Added;
}

bool TIncomeProcess::generateZeroRowsFor(const TZeroRowShape& shape, void* param, TProgressPos& position)
{
    position = 0;
    auto* rec = static_cast<TRec_Import*>(param);
    if (!rec) return false;
    // The months come from the task record, not from the process members, so the task works on
    // what the user chose at its start.
    const QString month = rec->CurrentYM;
    const QString period = rec->TargetYM;
    if (month.size() != 6 || period.size() != 6) return false;
    try {
        // All flags start as true, the cautious side: with dependents true, existing rows are kept
        // and only missing persons are added.
        bool blocking = true, dependents = true, hasRows = true;
        Business->CheckMonthData(Kind.kindNo, AgentCode, month, period, blocking, dependents, hasRows);
        // Counts the whole qualifying set, with or without rows. A failed count and an empty set
        // both end the task before a transaction is opened.
        const int all = countZeroRowTaxpayers(shape.qualifying, month, false);
        if (all <= 0) {
            position = 100;
            return false;
        }
        TDBTransaction tran;
        if (!tran.Started()) {
            position = 100;
            return false;
        }
        // A set smaller than one block would make the gauge jump straight to the end, so fixed
        // steps of 10 and 20 show some movement first.
        const bool small = all < (giBlock < 1 ? 1 : giBlock);
        int inserted = 0;
        bool ok = true;
        if (small) position = 10;
        if (dependents) {
            // Rows that other kinds rest on stay: only the missing employees get a row.
            ok = insertZeroRowBlocks(shape, month, true, inserted, &position, 0, 100, &rec->Msg);
        } else {
            // Nothing depends on the old rows in this branch, so they are removed and everyone
            // gets a fresh zero row. The deletion must come first, because the insert that follows
            // does not look for existing rows.
            if (hasRows && DeleteMonth(month, period, QString(), &rec->Msg) != TRowResult::Done) ok = false;
            if (ok && small) position = 20;
            ok = ok && insertZeroRowBlocks(shape, month, false, inserted, &position, 0, 100, &rec->Msg);
        }
        if (!ok || !tran.Commit()) {
            position = 100;
            return false;   // the guard rolls back: the month stays as it was
        }
        // Reached only after the commit. TaskDone fills the record and sets the gauge to 100.
        return TaskDone(*rec, inserted, position);
    } catch (const std::exception& e) {
        rec->Msg = QString::fromUtf8(e.what());
        position = 100;
        return false;
    } catch (...) {
        position = 100;
        return false;
    }
}

// Adding zero rows is passed in as a function, since each wage kind shapes its own. It is called
// only for an open month that already has rows in the current mode, and never in self-check mode.
TIncomeMonthState TIncomeProcess::loadWageMonth(const QString& month, const QString& period,
                                                const std::function<TZeroRowsResult()>& addZeroRows)
{
    if (month.size() != 6 || period.size() != 6) return TIncomeMonthState::OpenEmpty;
    const bool declared = monthClosed(month);
    TIncomeMonthState state = TIncomeMonthState::OpenEmpty;
    if (!declared) {
        TADOQuery q;
        const bool counted = ExecIncomeSQL(
            QStringLiteral("select count(*) as n from ") + Table() + QStringLiteral(" where kjywrbm = :a and ffyf = :m and ") +
                IncomeDateColumn(QStringLiteral("qsrq")) + QStringLiteral(" = :q and cbbz = :c"),
            q, true,
            TDBParams{{QStringLiteral("a"), AgentCode}, {QStringLiteral("m"), month},
                      {QStringLiteral("q"), IncomeDayValue(YMFirstDate(period))}, {QStringLiteral("c"), RunFlag}});
        // An empty month stays empty: zero rows complete a month that was begun and do not start
        // one. The shared Query is not refreshed on this path, so it may still hold an earlier
        // list.
        if (!counted || q.FieldByName(QStringLiteral("n")).AsInteger() == 0) {
            Editable = true;
            return TIncomeMonthState::OpenEmpty;
        }
        if (SelfCheck())
            state = TIncomeMonthState::OpenEmpty;
        else
            state = addZeroRows() == TZeroRowsResult::Added ? TIncomeMonthState::ZeroRowsAdded
                                                             : TIncomeMonthState::OpenRows;
    }
    // The list is read after the zero rows were added, so that it contains them.
    const bool failed = !QueryList(month, period);
    if (declared)
        state = (failed || Query->IsEmpty()) ? TIncomeMonthState::DeclaredEmpty : TIncomeMonthState::DeclaredRows;
    Editable = !IsDeclaredState(state);
    return state;
}

TIncomeMonthState TIncomeProcess::openWageMonth(const QString& month, QString& periods, QString& message,
                                                const QString& periodsWhere, const TDBParams& periodsParams)
{
    // The month itself is the period until the search below finds a better one, so an early return
    // leaves a usable value.
    PeriodMonth = month;
    periods.clear();
    if (month.size() != 6) return TIncomeMonthState::OpenEmpty;
    TADOQuery q;
    QStringList found;
    TDBParams p{{QStringLiteral("a"), AgentCode}, {QStringLiteral("c"), RunFlag}};
    // The caller's periodsWhere text and these parameters belong together; the names a and c are
    // taken here and must not be used again in them.
    p.append(periodsParams);
    if (ExecIncomeSQL(QStringLiteral("select distinct ") + IncomeDateColumn(QStringLiteral("qsrq")) + QStringLiteral(" as d from ") +
                          Table() + QStringLiteral(" where kjywrbm = :a and ") + periodsWhere +
                          QStringLiteral(" and cbbz = :c order by 1"),
                      q, true, p)) {
        for (q.First(); !q.Eof(); q.Next()) {
            const QString ym = DateStrToYMD(q.AsString(QStringLiteral("d"))).left(6);
            // Several start dates can fall into one month, so duplicates are dropped after the cut
            // to six characters. The order by keeps the first period at the front.
            if (ym.size() == 6 && !found.contains(ym)) found << ym;
        }
    }
    if (found.isEmpty()) {
        const bool declared = monthClosed(month);
        const TIncomeMonthState state = declared ? TIncomeMonthState::DeclaredEmpty : TIncomeMonthState::OpenEmpty;
        Editable = state != TIncomeMonthState::DeclaredEmpty;
        return state;
    }
    // The month's own period is preferred, otherwise the first found. For month 202404 with rows
    // of 202402 and 202403, the page opens on 202402, and periods lists both for the user.
    PeriodMonth = found.contains(month) ? month : found.first();
    if (found.size() >= 2) periods = found.join(QStringLiteral("、"));
    const TIncomeMonthState state = LoadMonth(month, PeriodMonth, message);
    // LoadMonth can be overridden to add zero rows, and those are rows of the month's own period.
    // If that period was not in the list it is added, and the page switches to it with a new
    // query.
    if (state == TIncomeMonthState::ZeroRowsAdded && !found.contains(month)) {
        found << month;
        found.sort();
        periods = found.join(QStringLiteral("、"));
        PeriodMonth = month;
        QueryList(month, month);
    }
    return state;
}

std::ostream& operator<<(std::ostream& os, TRowResult r)
{
    return os << (r == TRowResult::Done ? "Done" : "Failed");
}

std::ostream& operator<<(std::ostream& os, TDeleteCheck c)
{
    return os << (c == TDeleteCheck::Allowed ? "Allowed" : "Refused");
}

std::ostream& operator<<(std::ostream& os, TZeroRowsResult z)
{
    return os << (z == TZeroRowsResult::Added ? "Added" : "NoneAdded");
}

std::ostream& operator<<(std::ostream& os, TIncomeMonthState s)
{
    switch (s) {
    case TIncomeMonthState::OpenEmpty: return os << "OpenEmpty";
    case TIncomeMonthState::OpenRows: return os << "OpenRows";
    case TIncomeMonthState::ZeroRowsAdded: return os << "ZeroRowsAdded";
    case TIncomeMonthState::DeclaredRows: return os << "DeclaredRows";
    case TIncomeMonthState::DeclaredEmpty: return os << "DeclaredEmpty";
    }
    return os << "TIncomeMonthState(" << static_cast<int>(s) << ")";
}

std::ostream& operator<<(std::ostream& os, TIncomeImportResult r)
{
    switch (r) {
    case TIncomeImportResult::AllImported: return os << "AllImported";
    case TIncomeImportResult::Stopped: return os << "Stopped";
    case TIncomeImportResult::SomeImported: return os << "SomeImported";
    case TIncomeImportResult::UserStopped: return os << "UserStopped";
    case TIncomeImportResult::NoValidRow: return os << "NoValidRow";
    }
    return os << "TIncomeImportResult(" << static_cast<int>(r) << ")";
}

std::ostream& operator<<(std::ostream& os, TExportResult r)
{
    return os << (r == TExportResult::Written ? "Written" : "NotWritten");
}

TMonthWage MonthWageOf(int code)
{
    // Numbers outside these four, 1 among them, count as Failed, so a new code from the rules is
    // not mistaken for a usable wage.
    switch (code) {
    case 0: return TMonthWage::Found;
    case 2: return TMonthWage::NoWageRow;
    case 3: return TMonthWage::ZeroWage;
    case -1: return TMonthWage::NoWages;
    default: return TMonthWage::Failed;
    }
}

std::ostream& operator<<(std::ostream& os, TMonthWage w)
{
    switch (w) {
    case TMonthWage::Found: return os << "Found";
    case TMonthWage::Failed: return os << "Failed";
    case TMonthWage::NoWageRow: return os << "NoWageRow";
    case TMonthWage::ZeroWage: return os << "ZeroWage";
    case TMonthWage::NoWages: return os << "NoWages";
    }
    // Reached only for a value outside the enumeration; printing the number keeps it recognisable
    // in output. The switch has no default, so a compiler can warn when a new value is left out.
    return os << "TMonthWage(" << static_cast<int>(w) << ")";
}

QString IncomeDateColumn(const QString& column)
{
    // Cuts a stored date column to its day in the dialect of the connected database, so that a
    // time part cannot spoil an equality test. The column name goes into the text as it stands and
    // must come from code.
    switch (gdtLocalDBType) {
    case 2: return QStringLiteral("CAST(%1 AS DATE)").arg(column);
    case 3: return QStringLiteral("TRUNC(%1)").arg(column);
    default: return QStringLiteral("date(%1)").arg(column);
    }
}

QVariant IncomeDayValue(TDateTime d)
{
    // Counterpart of IncomeDateColumn: the day is bound as ISO text, to be compared with the
    // column cut to its day.
    return QVariant(DateToIso(d));
}

// The six parameter names here and those in RowKeyParams form a pair; a change to one needs the
// same change to the other.
QString TIncomeProcess::RowKeyCondition()
{
    return QStringLiteral(" where kjywrbm = :agent and zzlx = :zzlx and zzhm = :zzhm and ") +
           IncomeDateColumn(QStringLiteral("qsrq")) + QStringLiteral(" = :qsrq and ") +
           IncomeDateColumn(QStringLiteral("zzrq")) + QStringLiteral(" = :zzrq and ffyf = :ffyf and cbbz = :cbbz");
}

// The mode is taken from the row, not from RunFlag, and it must remain the last entry because
// DeleteRow replaces it by position.
TDBParams TIncomeProcess::RowKeyParams(const TIncomeRow& row)
{
    return TDBParams{{QStringLiteral("agent"), row.AgentCode()},
                     {QStringLiteral("zzlx"), row.IdType()},
                     {QStringLiteral("zzhm"), row.IdNumber()},
                     {QStringLiteral("qsrq"), IncomeDayValue(row.PeriodStart())},
                     {QStringLiteral("zzrq"), IncomeDayValue(row.PeriodEnd())},
                     {QStringLiteral("ffyf"), row.PayMonth()},
                     {QStringLiteral("cbbz"), row.Flag()}};
}

void TIncomeProcess::AppendTaxpayerIdentity(QString& sql, TDBParams& p, const QString& gh, int zzlx,
                                            const QString& zzhm)
{
    // Both numbers narrow the search when both are given, so they must belong to the same person.
    // With neither, nothing is appended and the statement would match everyone, which is why
    // callers test for that first.
    if (!gh.isEmpty()) {
        sql += QStringLiteral(" and gh = :gh");
        p.append({QStringLiteral("gh"), gh});
    }
    if (!zzhm.isEmpty()) {
        // A type of -1 means the type is unknown, and the document number alone then has to
        // identify the person.
        if (zzlx != -1) {
            sql += QStringLiteral(" and zzlx = :zzlx");
            p.append({QStringLiteral("zzlx"), zzlx});
        }
        sql += QStringLiteral(" and zzhm = :zzhm");
        p.append({QStringLiteral("zzhm"), zzhm});
    }
}

void TIncomeProcess::TakeTaxpayerIdentity(TADODataSet& q, TIncomeRow& row)
{
    // Copies the four identity fields from the current record, so the query must stand on a row
    // and select gh, xm, zzlx and zzhm.
    row.SetValue(QStringLiteral("GH"), q.AsString(QStringLiteral("gh")));
    row.SetValue(QStringLiteral("XM"), q.AsString(QStringLiteral("xm")));
    row.SetValue(QStringLiteral("ZZLX"), q.FieldByName(QStringLiteral("zzlx")).AsInteger());
    row.SetValue(QStringLiteral("ZZHM"), q.AsString(QStringLiteral("zzhm")));
}

bool TIncomeProcess::TaskDone(TRec_Import& rec, int count, TProgressPos& position)
{
    position = 100;
    // Call this only after a successful commit: it marks the declaration as changed and reports
    // the count as final, even when that count is 0.
    MarkChanged();
    rec.Count = count;
    rec.Result = 0;
    return true;
}

// ---- The copy of an entered month ------------------------------------------------------------

TIncomeProcess::TCopyPersons TIncomeProcess::CheckCopyPersons(const QString& from, const TDBParams& params,
                                                               const QString& sourceMonth, QString& message)
{
    TADOQuery dup;
    // Groups the source rows by document type and number and keeps groups with more than one row.
    // The from text must use the alias a and already contain its where clause, without grouping or
    // ordering.
    if (!ExecIncomeSQL(QStringLiteral("select max(a.xm) as xm, a.zzhm") + from +
                           QStringLiteral(" group by a.zzlx, a.zzhm having count(*) > 1"),
                       dup, true, params)) {
        message = DBLastError();
        return cpFailed;
    }
    if (dup.IsEmpty()) return cpUnique;
    QStringList people;
    for (dup.First(); !dup.Eof(); dup.Next())
        people << QStringLiteral("%1（%2）").arg(dup.AsString(QStringLiteral("xm")), dup.AsString(QStringLiteral("zzhm")));
    // All persons concerned are named at once, so the user can correct the source month in one go.
    message = QStringLiteral("以下纳税人在%1有多条记录，无法复制：%2").arg(YMToChnText(sourceMonth), people.join(kListSep));
    return cpTwice;
}

bool TIncomeProcess::CopyMonthRows(TRec_Import& rec, const TMonthCopy& copy, TProgressText& message,
                                   TProgressPos& position)
{
    position = 0;
    message = GetErrMsgByCode(6303053);
    const int block = giBlock < 1 ? 1 : giBlock;
    TADOQuery q;
    if (!ExecIncomeSQL(QStringLiteral("select count(*) as n") + copy.from, q, true, copy.params)) {
        rec.Msg = DBLastError();
        return false;
    }
    const int count = q.FieldByName(QStringLiteral("n")).AsInteger();
    // An empty source month gives false without setting a message here, so the caller has to
    // supply its own wording.
    if (count == 0) return false;
    // A person with rows of two periods in the source month would get two rows of one key.
    switch (CheckCopyPersons(copy.from, copy.params, copy.sourceMonth, rec.Msg)) {
    case cpUnique:
        break;
    case cpTwice:
        message = rec.Msg;
        return false;
    case cpFailed:
        return false;
    }
    const int blocks = (count + block - 1) / block;
    QStringList failures;
    int stored = 0;
    try {
        TDBTransaction tran;
        if (!tran.Started()) {
            rec.Msg = DBLastError();
            return false;
        }
        qint64 last = 0;
        for (int k = 1; k <= blocks; ++k) {
            // Ordered by id, then cut: every block is the next giBlock rows.
            TADOQuery blk;
            // The two extra names carry the prefix copy_ so that they do not clash with parameters
            // the caller put into copy.params.
            TDBParams bp = copy.params;
            bp.append({QStringLiteral("copy_last"), last});
            bp.append({QStringLiteral("copy_n"), block});
            if (!ExecIncomeSQL(QStringLiteral("select a.id as copy_id, ") +
                                   ExpandTableColumns(Table(), QStringLiteral("a.*")) + copy.from +
                                   QStringLiteral(" and a.id > :copy_last order by a.id limit :copy_n"),
                               blk, true, bp)) {
                rec.Msg = DBLastError();
                return false;   // the guard rolls back
            }
            const int n = blk.RecordCount();
            // Ends the run if rows have gone since the count, and also keeps n from being 0 in the
            // gauge's division.
            if (n == 0) break;
            int i = 0;
            for (blk.First(); !blk.Eof(); blk.Next(), ++i) {
                // Checked before each row, so a cancelled run stops at a row boundary and
                // everything copied so far is undone.
                if (IncomeRunCancelled()) {
                    rec.Msg = IncomeRunKeptText();
                    return false;   // the guard rolls back
                }
                TIncomeRow row = Rules.NewRow();   // a fresh row: nothing of the previous source row survives
                QString err;
                const QString who = QStringLiteral("%1（%2）").arg(blk.AsString(QStringLiteral("xm")),
                                                                 blk.AsString(QStringLiteral("zzhm")));
                // A row that cannot be read, calculated or saved does not stop the loop. Its
                // person and reason are collected, so the final message lists all the problems
                // together.
                if (!copy.readRow(blk, row, err)) {
                    failures << who + QStringLiteral("：") + err;
                } else {
                    bool ok = true;
                    CalcRow(row, 0, err, ok);
                    if (!ok) {
                        failures << who + QStringLiteral("：") + err;
                    } else {
                        // Runs after the calculation and before the save, the place for values
                        // that the calculation would otherwise overwrite.
                        if (copy.afterCalc) copy.afterCalc(row);
                        QString exists;
                        // The look for an existing row is left out when the target month is known
                        // to be empty, so hasRows must be true whenever it may hold rows.
                        // Otherwise an insert would meet a stored row.
                        const bool update = copy.hasRows && CheckRowExists(row, exists);
                        const TRowResult r = update ? UpdateRow(row, copy.updateRecompute, &err)
                                                    : InsertRow(row, copy.insertRecompute, &err);
                        if (r == TRowResult::Done) ++stored;
                        else failures << who + QStringLiteral("：") + err;
                    }
                }
                // Adds the share within the block to the blocks already finished. In the second of
                // 2 blocks, row index 50 of 100 gives 25 + 50 = 75.
                position = int(double(i) / n * (100.0 / blocks) + double(k - 1) / blocks * 100.0);
                // The last id read is where the next block starts, so it must advance for failed
                // rows too.
                last = blk.FieldByName(QStringLiteral("copy_id")).AsLargeInt();
            }
        }
        // The closing step is tried only when every row was stored, and it still runs inside the
        // transaction, so its failure undoes the copy as well.
        if (failures.isEmpty() && copy.beforeCommit) {
            QString err;
            if (!copy.beforeCommit(err)) failures << err;
        }
        if (!failures.isEmpty()) {
            rec.Msg = QStringLiteral("复制%1的数据时有%2条记录未能保存，全部数据未复制：\r\n%3")
                          .arg(YMToChnText(copy.sourceMonth))
                          .arg(failures.size())
                          .arg(failures.join(QStringLiteral("\r\n")));
            message = rec.Msg;
            return false;   // rolled back whole
        }
        if (!tran.Commit()) {
            rec.Msg = DBLastError();
            return false;
        }
    } catch (const std::exception& e) {
        rec.Msg = QString::fromUtf8(e.what());
        return false;   // the guard has rolled back
    } catch (...) {
        return false;
    }
    // The count reported is the number of rows inserted or rewritten; at this point no row has
    // failed.
    return TaskDone(rec, stored, position);
}

