// The one-off kinds 0107 to 0111: their shared class, what each kind adds, and their import hooks.
#include "c_income_others.h"

#include "IncomeHelpers.h"
#include "IncomeSQL.h"
#include "Palvere.h"
#include "c_consterror.h"
#include "c_income_files.h"

namespace {

// Decodes the literal explicitly as UTF-8, since the messages passed here hold Chinese text that a
// Latin-1 reading would garble.
QString S(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// Turns a space-separated column list into names. Empty parts are skipped, so a blank list gives
// no names at all and a doubled space does not produce a column with an empty name.
QStringList names(const char* spaced)
{
    return QString::fromLatin1(spaced).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// Columns taken over from a declared row whatever the kind; takeDeclaredRow puts them in front of
// the kind's own declared list.
const char* const kIdentity = "KJYWRBM GH XM ZZLX ZZHM SDXM FFYF QSRQ ZZRQ";

// Runs during static initialization, so the classes are registered before a process is asked for
// by name. The && chain stops at the first registration that returns false, leaving the later ones
// undone. The strings are the names a kind's description uses to pick its class, so renaming a
// class must not change them on one side only.
const bool registered = RegisterIncomeProcess<TIncomeLeaveProcess>("TIncomeLeaveProcess") &&
                        RegisterIncomeProcess<TIncomeFireProcess>("TIncomeFireProcess") &&
                        RegisterIncomeProcess<TIncomeStockProcess>("TIncomeStockProcess") &&
                        RegisterIncomeProcess<TIncomeAnnuityProcess>("TIncomeAnnuityProcess") &&
                        RegisterIncomeProcess<TIncomeEarlyRetireProcess>("TIncomeEarlyRetireProcess");

// ---- Import checks of the kinds ------------------------------------------------------------------

// The income period lies in the payment month.
bool periodInPayMonth(const TIncomeRow& row, QString& message)
{
    // The first six digits of the start date are compared with the payment month: a start of
    // 20240315 gives 202403 and passes only for that month. Only the start date decides.
    if (DateToYMDStr(row.PeriodStart()).left(6) == row.PayMonth()) return true;
    message = GetErrMsgByCode(6301098, row.PayMonth());
    return false;
}

// A row without the month's wage is not imported.
bool wageOfMonth(TIncomeOtherProcess& p, TIncomeRow& row, bool zeroWageAccepted, QString& message)
{
    // Found always passes; a zero wage passes only where the kind can be computed without one
    // (0107 accepts it, 0110 does not). Every other result refuses the row with the month in the
    // message.
    const TMonthWage r = p.LoadMonthWage(row);
    if (r == TMonthWage::Found || (zeroWageAccepted && r == TMonthWage::ZeroWage)) return true;
    message = GetErrMsgByCode(6301100, YMToChnText(row.PayMonth()));
    return false;
}

// The residents' standard deduction, unless the agent's ocean-shipping deduction is chosen per row.
void standardDeduction(TIncomeProcess& p, TIncomeRow& row)
{
    // Without loaded parameters, or with the per-row choice switched on, FYKCBZ stays as the
    // import brought it.
    if (!gbYyyshy && p.Business->Params) row.SetValue(QStringLiteral("FYKCBZ"), p.Business->Params->YZSFYKCS);
}

// The hook keeps a reference to the process that holds it, so it must not be called once that
// object is gone. The period is checked first, which spares the wage look-up for a row that is
// refused anyway.
TIncomeImportHooks leaveImportHooks(TIncomeLeaveProcess& self)
{
    TIncomeImportHooks leave;
    leave.PrepareRow = [&self](TIncomeProcess&, TIncomeRow& row, QString& m) {
        return periodInPayMonth(row, m) && wageOfMonth(self, row, true, m);
    };
    return leave;
}

TIncomeImportHooks fireImportHooks()
{
    TIncomeImportHooks fire;
    fire.PrepareRow = [](TIncomeProcess& p, TIncomeRow& row, QString& m) {
        if (!periodInPayMonth(row, m)) return false;
        // The import takes only Chinese taxpayers with domicile, although the look-up of a single
        // row accepts any employee.
        QString gh, xm, gj;
        // The three strings are filled by the check but dropped here; only its verdict and its
        // message matter.
        if (!p.Business->CheckTaxpayer(row.AgentCode(), row.IdType(), row.IdNumber(), gh, xm, gj, m, 1)) return false;
        standardDeduction(p, row);
        return true;
    };
    return fire;
}

// Needs nothing from the class itself, so it captures nothing and works on the process it is
// handed at each call.
TIncomeImportHooks earlyRetireImportHooks()
{
    TIncomeImportHooks early;
    early.PrepareRow = [](TIncomeProcess& p, TIncomeRow& row, QString& m) {
        if (!periodInPayMonth(row, m)) return false;
        standardDeduction(p, row);
        return true;
    };
    return early;
}

TIncomeImportHooks stockImportHooks(TIncomeStockProcess& self)
{
    TIncomeImportHooks stock;
    stock.PrepareRow = [&self](TIncomeProcess&, TIncomeRow& row, QString& m) {
        if (!periodInPayMonth(row, m)) return false;
        // A missing or non-numeric value converts to 0 and is therefore refused by the check
        // below, together with real zeros and negatives.
        const int months = row.Value(QStringLiteral("GDYFS")).toInt();
        if (months < 1) {
            m = S("规定月份数不能小于1");
            return false;
        }
        // Too many months are capped, not refused: 18 becomes 12, while 7 stays 7.
        if (months > 12) row.SetValue(QStringLiteral("GDYFS"), 12);
        // Comes last because it runs two queries; a row already refused never reaches them. A
        // failed sum refuses the row too, so no tax is computed without the earlier exercises.
        return self.FillYearSums(row, m);
    };
    return stock;
}

// Unlike the other kinds, the income period is not compared with the payment month here, and a
// month whose wage is zero is refused.
TIncomeImportHooks annuityImportHooks(TIncomeAnnuityProcess& self)
{
    TIncomeImportHooks annuity;
    annuity.PrepareRow = [&self](TIncomeProcess&, TIncomeRow& row, QString& m) {
        return wageOfMonth(self, row, false, m);
    };
    return annuity;
}

}  // namespace

// ---- Declared rows (shared with the special industry) ------------------------------------------

bool ReadDeclaredIncomeRow(TIncomeProcess& process, const TIncomeRow& row, TIncomeRow& declared, bool& ran)
{
    TADOQuery q;
    // The subselect keeps only rows attached to a declaration with sbbz 1, and cbbz = 0 leaves out
    // rows entered by a self-check. The month comes from the process's RunMonth, not from the row.
    ran = ExecIncomeSQL(
        QStringLiteral("select ") + ExpandTableColumns(process.Table()) + QStringLiteral(" from ") + process.Table() +
            QStringLiteral(" where kjywrbm = :agent and zzlx = :zzlx and zzhm = :zzhm and ffyf = :ffyf and cbbz = 0 "
                           "and wysbh in (select wysbh from sbzb where kjywrbm = :agent and sbbz = 1)"),
        q, true,
        TDBParams{{QStringLiteral("agent"), row.AgentCode()},
                  {QStringLiteral("zzlx"), row.IdType()},
                  {QStringLiteral("zzhm"), row.IdNumber()},
                  {QStringLiteral("ffyf"), process.RunMonth.left(6)}});
    // The caller tells the two cases apart by `ran`: false is a failed query, true with a false
    // result means there is no declared row. In both, `declared` is untouched.
    if (!ran || q.IsEmpty()) return false;
    q.First();
    process.Rules.ReadRow(*process.Business, q, declared);
    return true;
}

// With a tax of 500, a declared SJYNSE of 300 and one `less` column of 50, the row gets CBYNSE 300
// and SJYNSE 500 − 300 − 50 = 150. The result is not held at zero, so it is negative when the
// declared tax is the larger.
void TakeDeclaredIncomeRow(TIncomeRow& row, const TIncomeRow& declared, const QStringList& columns,
                           const QString& tax, const QStringList& less)
{
    // Must run before the amounts are read: the tax and `less` columns are taken from the row, and
    // may be among those just copied.
    for (const QString& c : columns) row.SetValue(c, declared.Value(c));
    const double cbynse = declared.Amount(QStringLiteral("SJYNSE"));
    row.SetValue(QStringLiteral("YSBSRE"), declared.Income());
    row.SetValue(QStringLiteral("CBYNSE"), cbynse);
    double sjynse = row.Amount(tax) - cbynse;
    for (const QString& c : less) sjynse -= row.Amount(c);
    row.SetValue(QStringLiteral("SJYNSE"), sjynse);
}

// ---- The shared class ----------------------------------------------------------------------------

TIncomeOtherProcess::TIncomeOtherProcess(const TIncomeKindDesc& kind, const QString& agentCode,
                                         const QString& payMonth, const QString& periodMonth, const TRunState& run)
    : TIncomeProcess(kind, agentCode, payMonth, periodMonth, run)
{
}

// ---- The named classes' import hooks -------------------------------------------------------------

TIncomeLeaveProcess::TIncomeLeaveProcess(const TIncomeKindDesc& kind, const QString& agentCode,
                                         const QString& payMonth, const QString& periodMonth, const TRunState& run)
    : TIncomeOtherProcess(kind, agentCode, payMonth, periodMonth, run)
{
    ImportHooks = leaveImportHooks(*this);
}

TIncomeFireProcess::TIncomeFireProcess(const TIncomeKindDesc& kind, const QString& agentCode,
                                       const QString& payMonth, const QString& periodMonth, const TRunState& run)
    : TIncomeOtherProcess(kind, agentCode, payMonth, periodMonth, run)
{
    ImportHooks = fireImportHooks();
}

TIncomeEarlyRetireProcess::TIncomeEarlyRetireProcess(const TIncomeKindDesc& kind, const QString& agentCode,
                                                     const QString& payMonth, const QString& periodMonth, const TRunState& run)
    : TIncomeOtherProcess(kind, agentCode, payMonth, periodMonth, run)
{
    ImportHooks = earlyRetireImportHooks();
}

TIncomeAnnuityProcess::TIncomeAnnuityProcess(const TIncomeKindDesc& kind, const QString& agentCode,
                                             const QString& payMonth, const QString& periodMonth, const TRunState& run)
    : TIncomeOtherProcess(kind, agentCode, payMonth, periodMonth, run)
{
    ImportHooks = annuityImportHooks(*this);
}

void TIncomeOtherProcess::InitRow(TIncomeRow& row)
{
    TIncomeProcess::InitRow(row);
    const TKindOneOff& k = Kind.oneOff;
    // The family's defaults are set first, so the kind's values win where both touch a column.
    for (const QString& c : names(k.ones)) row.SetValue(c, 1);
    // A kind with the standard deduction but no loaded parameters keeps the family's default; the
    // 0 is only for kinds that have no such deduction.
    if (k.standardDeduction && Business->Params)
        row.SetValue(QStringLiteral("FYKCBZ"), Business->Params->YZSFYKCS);
    else if (!k.standardDeduction)
        row.SetValue(QStringLiteral("FYKCBZ"), 0);
}

TRowResult TIncomeOtherProcess::InsertRow(const TIncomeRow& row, bool recompute, QString* error)
{
    // Works on a copy, so the caller's row receives neither ZCYF nor the stored form. StoredForm
    // runs after ZCYF is set and so has the last word on every column.
    TIncomeRow stored = row;
    stored.SetValue(QStringLiteral("ZCYF"), WorkMonth);
    StoredForm(stored);
    return TIncomeProcess::InsertRow(stored, recompute, error);
}

TRowResult TIncomeOtherProcess::UpdateRow(const TIncomeRow& row, bool recompute, QString* error)
{
    // ZCYF is not set here, unlike on insert: an update passes on the value the row carries.
    TIncomeRow stored = row;
    StoredForm(stored);
    return TIncomeProcess::UpdateRow(stored, recompute, error);
}

bool TIncomeOtherProcess::CheckRowExists(const TIncomeRow& row, QString& message)
{
    // The family's text is discarded; `message` changes only when the row exists.
    QString found;
    if (!TIncomeProcess::CheckRowExists(row, found)) return false;
    message = GetErrMsgByCode(Kind.oneOff.existsMsg, DateToYMDStr(row.PeriodStart()).left(6));
    return true;
}

bool TIncomeOtherProcess::LoadDeclaredRow(TIncomeRow& row)
{
    bool ran = false;
    return takeDeclaredRow(row, ran);
}

bool TIncomeOtherProcess::takeDeclaredRow(TIncomeRow& row, bool& ran)
{
    // Stays false when the rules do not hold for the row, so a query never sent looks to the
    // caller like one that failed, not like an absent declaration.
    ran = false;
    if (!Rules.Holds(row)) return false;
    // Reading into a fresh row keeps the caller's row unchanged until a declared one has really
    // been found.
    TIncomeRow declared = Rules.NewRow();
    if (!ReadDeclaredIncomeRow(*this, row, declared, ran)) return false;
    const TKindOneOff& k = Kind.oneOff;
    TakeDeclaredIncomeRow(row, declared, names(kIdentity) + names(k.declared), QString::fromLatin1(k.tax),
                          names(k.less));
    return true;
}

// ---- 0107 ----------------------------------------------------------------------------------------

void TIncomeLeaveProcess::StoredForm(TIncomeRow& row) const
{
    // Called on the copy being stored, so the caller's row keeps the wage amounts.
    for (const QString& c : names("YLBX YLOBX SYBX ZFGJJ QTMSSD MSXMHJ BZSSD")) row.SetValue(c, 0);
}

bool TIncomeLeaveProcess::LoadDeclaredRow(TIncomeRow& row)
{
    bool ran = false;
    if (takeDeclaredRow(row, ran)) return true;
    // `ran` is required because a failed query proves nothing about the declaration; taking the
    // wage then could hide a row that was declared.
    if (!ran || !Rules.Holds(row) || Business->IsCurrentOrDeclaredMonth()) return false;
    // A past month never declared: the month's regular wage.
    takePastMonthWage(row);
    // False even though the wage step has run: the result only tells whether a declared row was
    // taken in.
    return false;
}

// ---- 0109 ----------------------------------------------------------------------------------------

namespace {

// Months compare as six-character text. For 202405 the range is 202401 up to but not including
// 202405, so January to April; for 202401 it is empty. The column name is pasted into the
// statement, not bound, so pass only a fixed column name.
double yearToDateSum(const QString& column, const QString& agentCode, int zzlx, const QString& zzhm,
                     const QString& month, bool* ok)
{
    TADOQuery q;
    const bool ran = ExecIncomeSQL(
        QStringLiteral("select sum(%1) as s from GPQQXQSRMXB where kjywrbm = :a and zzlx = :l and zzhm = :h "
                       "and ffyf >= :y and ffyf < :m")
            .arg(column),
        q, true,
        TDBParams{{QStringLiteral("a"), agentCode}, {QStringLiteral("l"), zzlx}, {QStringLiteral("h"), zzhm},
                  {QStringLiteral("y"), month.left(4) + QStringLiteral("01")}, {QStringLiteral("m"), month}});
    if (ok) *ok = ran;
    if (!ran || q.IsEmpty()) return 0;
    return q.FieldByName(QStringLiteral("s")).AsFloat();
}

}  // namespace

TIncomeStockProcess::TIncomeStockProcess(const TIncomeKindDesc& kind, const QString& agentCode,
                                         const QString& payMonth, const QString& periodMonth, const TRunState& run)
    : TIncomeOtherProcess(kind, agentCode, payMonth, periodMonth, run)
{
    ImportHooks = stockImportHooks(*this);
}

TIncomeStockProcess::~TIncomeStockProcess() = default;

double TIncomeStockProcess::GetYearIncomeSum(const QString& agentCode, int zzlx, const QString& zzhm,
                                             const QString& month, bool* ok)
{
    return yearToDateSum(QStringLiteral("xqsr"), agentCode, zzlx, zzhm, month, ok);
}

double TIncomeStockProcess::GetYearTaxSum(const QString& agentCode, int zzlx, const QString& zzhm,
                                          const QString& month, bool* ok)
{
    return yearToDateSum(QStringLiteral("sjynse"), agentCode, zzlx, zzhm, month, ok);
}

bool TIncomeStockProcess::FillYearSums(TIncomeRow& row, QString& message)
{
    // Both sums are read before either is written, so a failure of one cannot leave the row with a
    // new income beside an old tax.
    bool incomeRead = false, taxRead = false;
    const double income = GetYearIncomeSum(row.AgentCode(), row.IdType(), row.IdNumber(), row.PayMonth(), &incomeRead);
    const double tax = GetYearTaxSum(row.AgentCode(), row.IdType(), row.IdNumber(), row.PayMonth(), &taxRead);
    if (!incomeRead || !taxRead) {
        message = S("无法读取该纳税人本年度此前的股票期权行权收入和已纳税额，不能计算税款！") + DBLastError();
        return false;
    }
    row.SetValue(QStringLiteral("LJXQSR"), income);
    row.SetValue(QStringLiteral("LJYNSE"), tax);
    return true;
}

// ---- 0110 ----------------------------------------------------------------------------------------

bool TIncomeAnnuityProcess::QueryList(const QString& month, const QString& period, const QString& condition,
                                      TADOQuery* target, const QString& sql, const TDBParams& params)
{
    // A caller's own statement goes to the family unchanged; the month checks and the statement
    // below serve only the kind's standard list.
    if (!sql.isEmpty()) return TIncomeProcess::QueryList(month, period, condition, target, sql, params);
    if (month.size() != 6 || period.size() != 6) return false;
    PayMonth = month;
    PeriodMonth = period;
    // `condition` is inserted as it stands and must bring its own leading "and". The month and
    // agent are written into the text, so `params` need only serve placeholders in the condition.
    // The arg() call binds to the last literal alone, so a percent sign in the condition is not
    // taken for a marker.
    const QString statement = QStringLiteral("select ") + ListIdColumn() + ExpandTableColumns(Table()) + QStringLiteral(" from ") +
                              Table() + QStringLiteral(" where kjywrbm=") + SQLText(AgentCode) +
                              QStringLiteral(" and ffyf =") + SQLText(month) + QStringLiteral(" ") + condition +
                              QStringLiteral(" and cbbz=%1 ").arg(RunFlag);
    LastListSql = statement;
    LastListParams = params;
    // Handing over the finished statement as `sql` makes the family run this one, which has no
    // period condition.
    return TIncomeProcess::QueryList(month, period, condition, target, statement, params);
}

TRowResult TIncomeAnnuityProcess::UpdateRow(const TIncomeRow& row, bool recompute, QString* error)
{
    // The stored deduction replaces the caller's before the update: with 3500 stored and 5000 in
    // the row, 3500 is passed on. If the look-up fails or finds no row, the caller's value goes
    // through.
    TIncomeRow kept = row;
    TADOQuery q;
    if (ExecIncomeSQL(QStringLiteral("select FYKCBZ from ") + Table() + RowKeyCondition(), q, true, RowKeyParams(row)) &&
        !q.IsEmpty()) {
        q.First();
        kept.SetValue(QStringLiteral("FYKCBZ"), q.FieldByName(QStringLiteral("FYKCBZ")).AsFloat());
    }
    return TIncomeOtherProcess::UpdateRow(kept, recompute, error);
}
