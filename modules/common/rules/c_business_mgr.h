#pragma once
// TIncomeBusiness: the tax rules of the wage-type income items 0101 to 0111.
//
// Generic code reaches a kind's rules through its description: TIncomeKindDesc::rules() gives the
// kind's TIncomeKindRules (c_kind_rules.h), which computes, checks, reads, writes and edits a
// TIncomeRow and recomputes the dependent rows, each time with this object. The per-kind
// operations below are the named entry points those rules objects call.
//
// It computes a detail row of each item (exempt items, deductions, taxable income, rate, quick
// deduction and tax through the tax engine), checks it, looks up the person's wages of the same
// month or year, recomputes the rows of other items that depend on a wage row, and answers
// questions about a month's data. Every income process class owns one instance.
//
// Run state: the object works in the TRunState it is given (the agent is its own AgentCode); the
// declaration flag of the rows it makes and recomputes, the income month of its tax look-ups and
// the accounting month its month check compares with are read from Run, never from the host's
// globals. Its process writes the mode and month through to Run (TIncomeProcess::RunFlag, RunMonth).
//
// Computations: Calc<kind>(row, column, message, ok). Column 0 computes only; another column is
// the item number the operator has just changed, and the row then also goes through the item's
// check. A computation that cannot be completed (no rate table, no formula, a missing parameter,
// a zero divisor) sets ok false with its reason in the message and leaves no stale computed
// field: the rate, quick deduction and tax are then 0 and the row must not be stored.
//
// Checks: Check<kind>(row, item, message): item 0 checks every item. The message is a list of
// lines joined by CR LF; warnings add a line and leave the result true.
#include "modcommon_rules_export.h"
#include "ColumnCatalog.h"
#include "Dorneth.h"
#include "ImportRules.h"
#include "IncomeRecords.h"
#include "Palvere.h"
#include "c_bmzd_mgr.h"
#include "c_kind_rules.h"
#include "c_rec_bfgz.h"

#include <QString>
#include <memory>

// One step of the whole-column edit dialog: the column, the operation and its value.
struct TEditColRec {
    QString ColCaption;      // at most 20 characters; empty: no edit
    int ColIndex = 0;        // the row item number of the column
    QString Value;           // at most 20 characters holding a number
    quint8 Operation = 1;    // 1 set, 2 add, 3 subtract, 4 multiply, 5 divide
    quint8 OnlySelected = 0; // the dialog's business
};

class MODCOMMON_RULES_EXPORT TIncomeBusiness {
public:
    TIncomeBusiness(const QString& agentCode, const QString& incomeMonth, const QString& workMonth,
                    const TRunState& run);
    ~TIncomeBusiness();
    TIncomeBusiness(const TIncomeBusiness&) = delete;
    TIncomeBusiness& operator=(const TIncomeBusiness&) = delete;

    // ---- Fields ---------------------------------------------------------------------------
    std::unique_ptr<TADOQuery> Query;   // work query of the look-ups
    QString AgentCode;                  // KJYWRBM, trimmed
    QString IncomeMonth;                // "YYYYMM", trimmed
    QString WorkMonth;                  // "YYYYMM", trimmed; kept for the owner
    TRunState Run;                      // the run it works in; Run.Agent is AgentCode
    double ZFGJJSXCS = 0.12;            // multiplier of the housing-fund cap (SysConfig.dat)
    // The dictionaries made at creation (also stored in the dictionary package's globals).
    std::shared_ptr<TBMZDZZLX> IdTypes;
    std::shared_ptr<TBMZDSDXM> IncomeItems;
    std::shared_ptr<TBMZDGJDQ> Countries;   // DefaultBM: the country code of China
    std::shared_ptr<TBMZDBIZH> Currencies;
    std::shared_ptr<TBMZDSYGS> Formulas;
    std::shared_ptr<TBMZDZHCS> Params;      // comprehensive parameters (document 1016)
    std::unique_ptr<TDrGZSZ> ImportRules;  // import column rules, for the owning process class
    bool MonthAccessible = true;        // the income month is current, or was declared

    bool IsCurrentOrDeclaredMonth() const { return MonthAccessible; }
    // Self-check mode: stored rows hold their income less what was declared before (YSBSRE).
    bool SelfCheck() const { return Run.CBBZ == 2; }
    // The country code of China (the country dictionary's DefaultBM).
    QString ChinaCode() const { return Countries->DefaultBM; }

    // ---- Agent, taxpayers, tax year, parameters -----------------------------------------
    bool GetAgentInfo(TAgentInfoRec& rec);
    // kind 0 any employed taxpayer, 1 Chinese with domicile, 2 foreigner or without domicile.
    bool CheckTaxpayer(const QString& agentCode, int zzlx, const QString& zzhm, QString& gh, QString& xm,
                       QString& gj, QString& message, int kind);
    // For a check of `rows` taxpayers at once (an import): when they are many against the agent's
    // register, its taxpayers that CheckTaxpayer of that kind would find are read once, and until
    // EndTaxpayerLookups the look-ups of that agent and kind are answered from them with the same
    // result (an ID that more than one such row holds is still asked of the database). False when
    // the register was left to the single look-ups. The register must not change meanwhile.
    bool BeginTaxpayerLookups(const QString& agentCode, int kind, int rows);
    void EndTaxpayerLookups();
    bool CheckCodeValue(int code, QString& message);
    bool CheckCodeValue(int code, const QString& text, QString& message);
    // Result text: "0" Chinese with domicile, "1" others; on not found the message.
    bool FindQNYCXJJTaxpayer(TRec_QNYCXJJ& row, QString& result);
    bool FindTSHYGZXJTaxpayer(TRec_TSHYGZXJ& row, QString& result);
    bool IsNotRegisteredForeigner(int zzlx, const QString& zzhm);
    static TDateTime GetTaxYearStart(const QString& month);
    static TDateTime GetTaxYearEnd(const QString& month);
    // A comprehensive parameter of the agent's document 1016 for the month; -1 when absent.
    double GetZHCSParam(const QString& agentCode, const QString& month, const QString& listName);
    // Names of codes for printing: the name, or the code itself when the dictionary lacks it.
    QString GetZZLXText(const QString& code) const;
    QString GetGJText(const QString& code) const;
    QString GetSYGSText(const QString& code) const;
    void IdTypeFieldGetText(const TField& field, QString& text, bool displayText) const;
    void CountryFieldGetText(const TField& field, QString& text, bool displayText) const;
    void FormulaFieldGetText(const TField& field, QString& text, bool displayText) const;

    // ---- Computations (items 0101 … 0111) ---------------------------------------------------
    bool CalcZCGZXJ(TRec_ZCGZXJ& row, int column, QString& message, bool& ok);
    bool CalcWJRYXJ(TRec_WJRYXJ& row, int column, QString& message, bool& ok);
    bool CalcQNYCXJJ(TRec_QNYCXJJ& row, int column, QString& message, bool& ok);
    bool CalcWZSGRSYJJ(TRec_WZSGRSYJJ& row, int column, QString& message, bool& ok);
    bool CalcTSHYGZXJ(TRec_TSHYGZXJ& row, int column, QString& message, bool& ok);
    bool CalcNTBC(TRec_NTBC& row, int column, QString& message, bool& ok);
    bool CalcJCHTBC(TRec_JCHTBC& row, int column, QString& message, bool& ok);
    bool CalcGPQQXQ(TRec_GPQQXQ& row, int column, QString& message, bool& ok);
    bool CalcQYNJ(TRec_QYNJ& row, int column, QString& message, bool& ok);
    bool CalcTQTX(TRec_TQTX& row, int column, QString& message, bool& ok);

    // Supporting operations of the computations.
    // Walks back from `month` up to n months for the month the rate table of item 0101 changed:
    // `first` is the first month of the table in force at `month`, `last` the month before it.
    void FindRateTableChange(const QString& month, int n, QString& first, QString& last, bool& changed);
    double YearHousingFundCap(const QString& year);
    double YearDeductionStandard(const QString& year);
    double AvgYearTaxableWage(const TRec_QYNJ& row);
    static double QuickDeduction(double ratePercent);
    static int YMMonthSpan(const QString& a, const QString& b);
    // Cap of the housing fund counted as exempt for a pay month: local average wage × 3 × ZFGJJSXCS.
    double HousingFundCap(const QString& month);

    // ---- Row checks ---------------------------------------------------------------------------
    bool CheckZCGZXJ(const TRec_ZCGZXJ& row, int item, QString& message);
    bool CheckWJRYXJ(const TRec_WJRYXJ& row, int item, QString& message);
    bool CheckQNYCXJJ(const TRec_QNYCXJJ& row, int item, QString& message);
    bool CheckWZSGRSYJJ(const TRec_WZSGRSYJJ& row, int item, QString& message);
    bool CheckTSHYGZXJ(const TRec_TSHYGZXJ& row, int item, QString& message);
    bool CheckNTBC(const TRec_NTBC& row, int item, QString& message);
    bool CheckJCHTBC(const TRec_JCHTBC& row, int item, QString& message);
    bool CheckGPQQXQ(const TRec_GPQQXQ& row, int item, QString& message);
    bool CheckQYNJ(const TRec_QYNJ& row, int item, QString& message);
    bool CheckTQTX(const TRec_TQTX& row, int item, QString& message);
    bool CheckQYNJPeriod(const TRec_QYNJ& row, QString& message, bool& from2010);
    bool CheckForeignCurrency(const TRec_WJRYXJ& row, QString& message);

    // ---- Dependent rows and wage look-ups --------------------------------------------------
    // After a regular (kind 8) or foreign (kind 9) wage row was inserted (changed false, the
    // inserted row) or updated (changed true, the row as it was before the update), recomputes
    // and rewrites the person's dependent rows. Runs inside the caller's transaction (as one
    // savepoint): true when every dependent row was recomputed and written, or there was none;
    // false with the failures in `errors`, and then none of the dependent rows is changed.
    bool RecalcDependentRows(int kind, const TRec_ZCGZXJ& wageRow, bool changed, QString* errors = nullptr);
    bool RecalcDependentRows(int kind, const TRec_WJRYXJ& wageRow, bool changed, QString* errors = nullptr);

    // Result codes: 0 loaded, 1 error or no taxpayer, 2 no wage row, 3 (NTBC) wage and exempt 0.
    int LoadWageForQNYCXJJ(TRec_QNYCXJJ& row);
    int LoadWageForQYNJ(TRec_QYNJ& row);
    int LoadWageForNTBC(TRec_NTBC& row);
    bool HasFullWageYear(int table);   // 0 regular, 1 foreign
    bool HasTaxpayerFullWageYear(TRec_TSHYGZXJ& row);
    int LoadYearWageSums(TRec_TSHYGZXJ& row);
    int ApplyWageChangeToTSHYGZXJ(int kind, const TRec_ZCGZXJ& wageRow, TRec_TSHYGZXJ& yearRow, bool changed);
    int ApplyWageChangeToTSHYGZXJ(int kind, const TRec_WJRYXJ& wageRow, TRec_TSHYGZXJ& yearRow, bool changed);
    int InitQNYCXJJRow(TRec_QNYCXJJ& row);

    // Readers: every column of the record from the query's current row.
    void ReadZCGZXJRow(TADODataSet& q, TRec_ZCGZXJ& row);
    void ReadWJRYXJRow(TADODataSet& q, TRec_WJRYXJ& row);   // not ZCYF nor the currency lists
    void ReadQNYCXJJRow(TADODataSet& q, TRec_QNYCXJJ& row);
    void ReadWZSGRSYJJRow(TADODataSet& q, TRec_WZSGRSYJJ& row);
    void ReadTSHYGZXJRow(TADODataSet& q, TRec_TSHYGZXJ& row);  // whole-year flag := 0
    void ReadNTBCRow(TADODataSet& q, TRec_NTBC& row);
    void ReadJCHTBCRow(TADODataSet& q, TRec_JCHTBC& row);
    void ReadGPQQXQRow(TADODataSet& q, TRec_GPQQXQ& row);
    void ReadQYNJRow(TADODataSet& q, TRec_QYNJ& row);
    void ReadTQTXRow(TADODataSet& q, TRec_TQTX& row);
    void ReadBFGZRow(TADODataSet& q, TRec_BFGZ& row);       // not ZCYF nor BFYF
    // The stored row of the key; false (row unchanged) when there is none.
    bool GetZCGZXJRow(const QString& agentCode, int zzlx, const QString& zzhm, TDateTime qsrq, TDateTime zzrq,
                      const QString& ffyf, int cbbz, TRec_ZCGZXJ& row);
    bool GetWJRYXJRow(const QString& agentCode, int zzlx, const QString& zzhm, TDateTime qsrq, TDateTime zzrq,
                      const QString& ffyf, int cbbz, TRec_WJRYXJ& row);
    // Writers (the kind's TIncomeKindRules::UpdateRow): 0 written (and the category marked
    // changed), 1 failed, with the reason in *error when given.
    int UpdateQNYCXJJRow(const TRec_QNYCXJJ& row, QString* error = nullptr);
    int UpdateTSHYGZXJRow(const TRec_TSHYGZXJ& row, QString* error = nullptr);
    int UpdateNTBCRow(const TRec_NTBC& row, QString* error = nullptr);
    int UpdateQYNJRow(const TRec_QYNJ& row, QString* error = nullptr);
    int UpdateTQTXRow(const TRec_TQTX& row, QString* error = nullptr);

    // ---- Month data and column edits --------------------------------------------------------
    // False (flags all true) for an unknown kind or a month of another length.
    bool CheckMonthData(int kind, const QString& agentCode, const QString& payMonth, const QString& periodMonth,
                        bool& hasBlockingDependents, bool& hasDependents, bool& hasRows);
    // Applies one whole-column edit to one row of the kind; true when the new value is valid.
    // For the records of the ten kinds and the back-pay record TRec_BFGZ.
    template <class R>
    bool ApplyColumnEdit(int kind, R& row, const TEditColRec& edit, double& oldValue, QString& message);

    // The income month of the tax look-ups: the run's income month, or `fallback` when it is not set.
    QString TaxMonth(const QString& fallback) const;

private:
    struct TaxAnswer {
        double SL = 0, SSKCS = 0, YNSE = 0;
    };
    // One look-up of the tax engine; false with the reason in `err`.
    bool taxLookup(const QString& item, const QString& level, double amount, const QString& params,
                   const QString& month, TaxAnswer& out, QString& err);
    // The year's average regular taxable wage of the annuity row's person; `found` false when the
    // person has no regular-wage row of that year (or the query failed).
    double avgYearTaxableWage(const TRec_QYNJ& row, bool& found);
    struct TaxpayerLookups;
    std::unique_ptr<TaxpayerLookups> taxpayers_;
    // The local average wage of the pay month asked last (the parameters never change).
    QString capMonth_;
    double capWage_ = 0;
    template <class R> bool recalcDependents(int kind, const R& wageRow, bool changed, QString* errors);
    template <class R> int applyWageChange(int kind, const R& wageRow, TRec_TSHYGZXJ& yearRow, bool changed);
    // Rewrites a dependent row without the declaration mark (the recomputation marks after all writes).
    template <class R> bool writeDependent(const R& row, QString& err);
};
