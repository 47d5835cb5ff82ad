#pragma once
// TTaxDataBuildProcess: the declaration data build of one agent and month. It reads the
// declaration state (a new declaration, an open one with changes, an open one without, or a new
// one beside an earlier declared number), runs the checks that can refuse a build, and builds:
// the changed taxpayer and detail rows are stamped with the declaration number and copied into
// the withholding report KJSDSBGB, each category is entered in the bookkeeping (SBZB, SBCB,
// SBFB) and the summary KJSBHZB is written. The whole build is one transaction.
//
// Every statement takes its outside values through bound parameters; table names come from the
// build's own kind table.
#include "corvane_build_export.h"
#include "Dorneth.h"
#include "Palvere.h"
#include "f_ProgressVars.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <iosfwd>
#include <memory>

struct TEnInfo;

// The task record handed to the build task: agent, working month, the text collected for the
// operator and the result.
struct TShareMemRec {
    QString sAgent;
    QString sMonth;
    QString sMessage;
    bool bResult = false;
};

// Kinds of the build. The detail kinds carry the income kind numbers of the tax rules; the base
// categories and the summaries carry the bookkeeping numbers.
enum TBuildKind {
    bkAgent = 0,          // KJYWRXXB
    bkTaxpayers = 3,      // NSRJCXXZB
    bkForeigners = 4,     // WJRYJCXXB
    bkReport = 5,         // KJSDSBGB
    bkSummary = 6,        // KJSBHZB
    bkSelfCheckSummary = 7,
    bkRegularWage = 8,    // ZCGZXJMXB
    bkForeignWage = 9,    // WJRYXJMXB
    bkAnnualBonus = 10,   // QNYCXSR
    bkMonthsBonus = 11,   // WZSGRSYJJB
    bkSpecialIndustry = 13,  // TSHYGZXJB
    bkStockOption = 14,   // GPQQXQSRMXB
    bkInternalRetire = 15,   // NTBCB
    bkContractEnd = 16,   // JCHTBCB
    bkNonWage = 17,       // FGZXJB
    bkAnnuity = 18,       // QYNJB
    bkRestrictedShares = 19, // XSGZRSDB
    bkEarlyRetire = 20    // TQTXBTB
};

// One detail kind of the build, in build order.
struct TBuildKindDesc {
    int kind;
    QString table;
    QStringList items;       // the report rows' sdxm of the kind
    int category;            // declaration category (update flag)
    QString caption;         // message parameter
    QString progress;        // progress text before the kind
    int deleteStep;
    int copyWeight;
    bool blocks;             // normal rows copied in blocks of giBlock rows
    int positionAfter;
    // The report's values from the kind's columns: sre .. ynssde, ynse jmse, yxkcsy bz.
    QString income;
    QString tax;
    QString tail;
};
// The wage-type kinds from their descriptions (TIncomeKindDesc::build), with the restricted shares
// and the non-wage items.
const QList<TBuildKindDesc>& BuildKinds();
const TBuildKindDesc* BuildKindDesc(int kind);
// The declaration category of a bookkeeping kind; -1 for a kind outside the table.
int BookkeepingCategory(int kind);

// Month texts.
CORVANE_BUILD_EXPORT QString NextMonthText(const QString& month);     // 200712 -> 200801; unreadable year 2007, month 11
CORVANE_BUILD_EXPORT QString PrevMonthText(const QString& month);     // 200801 -> 200712
CORVANE_BUILD_EXPORT QString MonthFirstDayText(const QString& month); // 200801 -> 2008-01-01
// Summary codes.
CORVANE_BUILD_EXPORT QString WageSummaryCode(int rate);               // 0 -> 0101, 3 -> 0103, 45 -> 0145
CORVANE_BUILD_EXPORT QString LabourSummaryCode(int rate);             // 0, 20 -> 0420; 30 -> 0430; 40 -> 0440; else ""
QString OtherSummaryCode(int index);             // 0..6 -> 0500 0600 0700 0800 0900 1000 9900
QString SummaryCodeByIndex(int index);           // the fixed list of summary codes, "" past the end
// Text helpers.
CORVANE_BUILD_EXPORT QString ReplaceFirst(const QString& text, const QString& oldText, const QString& newText);
QString TimeStampSQLValue(const QString& timeText, const QString& format);

// The one rule on the host's listed flag (the raw SFSS text of the agent's registration data):
// true when the agent keeps the shareholder-group pseudo taxpayer ("0", or no value at all).
CORVANE_BUILD_EXPORT bool ShareholderGroupWanted(const QString& sfss);
// Removes the agent's shareholder-group pseudo taxpayer and its non-wage rows, as far as they are
// not part of a declared declaration; declared rows always stay. One transaction; false with
// the database's message.
CORVANE_BUILD_EXPORT bool RemoveUndeclaredShareholderGroup(const QString& agent, QString& message);
// The pseudo taxpayer's ID number: "XX" + agent.
CORVANE_BUILD_EXPORT QString ShareholderGroupZZHM(const QString& agent);

// Result of the fiscal unified-payroll check. The numbers are the codes CheckCZTF, the tax-data
// module's export of the check, answers with.
enum class TFiscalPayrollCheck {
    Passed = 0,         // no fiscal payroll tax, or the month's regular-wage tax covers it
    NoRegularWage = 1,  // tax was paid through the fiscal payroll but the month has no regular-wage rows
    TaxExceeded = 2,    // the paid tax exceeds the month's regular-wage tax
    QueryFailed = 3,    // a query failed
};
CORVANE_BUILD_EXPORT std::ostream& operator<<(std::ostream& os, TFiscalPayrollCheck c);

// The fiscal unified-payroll check of the agent's month; the message tells the operator why it
// did not pass (empty when it passed).
CORVANE_BUILD_EXPORT TFiscalPayrollCheck CheckFiscalPayroll(const QString& agent, const QString& month, QString& message);
// The same check as the tax-data module exports it (Tovrin.h), with the result's number: 0 Passed,
// 1 NoRegularWage, 2 TaxExceeded, 3 QueryFailed. The build's own code calls CheckFiscalPayroll.
CORVANE_BUILD_EXPORT int CheckCZTF(const QString& agent, const QString& month, QString& message);

// Result of TTaxDataBuildProcess::Build.
enum class TBuildResult {
    Built,           // the declaration data were built and committed
    Failed,          // the build failed and was rolled back (the messages say why)
    NothingToBuild,  // committed, but no category held rows to build
};
// The result's name ("Built", "Failed", "NothingToBuild") on a stream, for logs and test reports.
CORVANE_BUILD_EXPORT std::ostream& operator<<(std::ostream& os, TBuildResult r);

class CORVANE_BUILD_EXPORT TTaxDataBuildProcess {
public:
    // `run`: the run the build works in (its months give the working month, its declaration type
    // the checks a self-check skips).
    TTaxDataBuildProcess(const QString& agent, const QString& month, const TRunState& run);
    ~TTaxDataBuildProcess();
    TTaxDataBuildProcess(const TTaxDataBuildProcess&) = delete;
    TTaxDataBuildProcess& operator=(const TTaxDataBuildProcess&) = delete;

    TRunState RunState;   // the run the build works in (given at construction; the globals are never read)

    // ---- State and numbering ----
    bool GetDeclareState(const QString& agent, const QString& month, int& state, QString& current,
                         QString& earlier);
    QString NewDeclarationNumber();
    bool LoadUpdateFlags();
    void CalcUpdateFlags(const QString& number);
    bool HasUpdatedTables() const;
    bool IsCategoryChanged(const QString& table, int category);
    bool HasUnnumberedRows(const QString& table, const QString& agent, const QString& month);
    bool MarkBackEntryTaxpayers(const QString& table, const QString& agent, const QString& month);

    // ---- Checks ----
    bool CheckEmployedWages(const QString& agent, const QString& month, QString& message);
    bool IsMonthClosed(const QString& agent, const QString& month);
    bool HasZeroRateAnnuity(const QString& agent, const QString& month);

    // ---- The run and the build ----
    bool Run(const QString& agent, const QString& month, TShareMemRec& rec, TProgressText& progress,
             TProgressPos& position);
    // Built, Failed (rolled back) or NothingToBuild.
    TBuildResult Build(QStringList& messages, TProgressText& progress, TProgressPos& position);
    bool BuildCategory(const TBuildKindDesc& kind, TProgressPos& position, QStringList& messages,
                       bool& reportNeeded, bool& error, bool& hasData);
    bool HasPendingRows(int kind);
    bool DeleteReportRows(int step, TProgressPos& position, int kind);
    bool stampRows(int kind);   // the rows of the kind stamped with the number; false when the statement failed
    bool CopyToReport(TProgressPos& position, int kind, bool& hasData, bool& reportNeeded);
    bool IsSelfCheckMonth(const QString& agent, const QString& month);
    QString GetDeclaredNumbers(const QString& agent, const QString& month);
    bool ClearZeroBonusRows(QStringList& messages);

    // ---- Bookkeeping and summary ----
    bool recordCategory(int kind, int mode);   // the category booked (mode 0/1) or unbooked (2); false on failure
    // How many distinct BS values the number's report rows hold, counted up to 3.
    bool reportKinds(int& kinds);
    bool BuildSummary(QString& message, int mode);
    bool WriteSummary(int bs);
    bool WriteWageSummary(int source, int target);
    bool WriteLabourSummary(int source, int target);
    bool WriteOtherSummary(int source, int target);
    void WriteCorrectionDifference();
    bool DeleteSummaryRows(int bs);
    bool IsCorrection();
    bool HasSelfCheckRows();

    // ---- Agent and shareholder-group rows ----
    // Step 2 of the build: the host's changed registration data. False with the message added.
    bool UpdateAgentData(QStringList& messages);
    bool UpdateAgentRow(const TEnInfo& info);
    bool HasShareholderGroup(const QString& agent);
    bool InsertShareholderGroup(const QString& agent, const QString& address, const QString& postalCode);
    bool UpdateShareholderGroup(const QString& agent, const QString& address, const QString& postalCode);
    static QString NormalizeDateText(const QString& text);

    // The sums of the report rows of one bs per item and rate, as the summary reads them.
    struct TReportGroup {
        QString item;
        int rate;
        int count;
        double income;
        double tax;
    };

    // The SQL text of a copy into the report for a database type (normal: the cbbz 0 rows, in
    // an id range for the kinds copied in blocks; else the rows with cbbz not 0).
    static QString CopyStatement(int kind, bool normal, int dbType);
    // The statement that finds the last id of the next block for a database type.
    static QString BlockKeyStatement(const QString& table, int dbType);

    // Read-outs.
    const QString& Agent() const { return agent_; }
    const QString& Month() const { return month_; }
    const QString& WorkMonth() const { return workMonth_; }
    int DeclareType() const { return declareType_; }
    int State() const { return state_; }
    const QString& CurrentNumber() const { return current_; }
    const QString& EarlierNumber() const { return earlier_; }
    const TSBBUpdate& UpdateRecord() const { return *update_; }
    TSBBUpdate& UpdateRecord() { return *update_; }

    // Called after each detail kind of a build has run (tests stop a build half-way here).
    std::function<void(int kind)> OnKindBuilt;

private:
    // A report row of the number a receipt was printed for, by what the receipt shows of it.
    struct TPrintedRow {
        QVariant zzlx, zzhm, sdxm, ffyf, qsrq, bs;
        double sre = 0, ynssde = 0, sl = 0, sjynse = 0;
    };
    // The number's printed report rows before the build replaces them, with those its open
    // correction kept aside (its change copy of the latest level); false when they cannot be read.
    bool readPrintedRows(QList<TPrintedRow>& rows);
    // A rebuilt row that shows what a printed row showed keeps the receipt printed.
    bool keepPrintMarks(const QList<TPrintedRow>& rows);
    bool count(const QString& sql, const TDBParams& params, int& n);
    bool exists(const QString& sql, const TDBParams& params, bool& found);
    bool exec(const QString& sql, const TDBParams& params, int* rows = nullptr);
    bool readLatestDeclaration(const QString& agent, const QString& month, int& sbbz, int& sbfk,
                               QString& number);
    bool anyUnnumberedRows();
    void applyChanged(const QString& number);
    void recalcUpdateFlags();
    QString pendingExclusion(TDBParams& params) const;
    bool readReportGroups(int source, QList<TReportGroup>& groups, int* taxpayers = nullptr);
    bool writeWageSummary(const QList<TReportGroup>& groups, int source, int target);
    bool writeLabourSummary(const QList<TReportGroup>& groups, int target);
    bool writeOtherSummary(const QList<TReportGroup>& groups, int taxpayers, int target);
    bool insertSummaryRow(const QString& code, int nsrs, double jsje, double sk, int bs);
    bool flag(int category) const;
    void setFlag(int category, bool value);

    TADOQuery query_;
    TADOQuery countQuery_;
    QString agent_;
    QString month_;
    QString workMonth_;
    int declareType_ = 0;
    int state_ = 0;
    std::unique_ptr<TSBBUpdate> update_;
    QString current_;
    QString earlier_;
    // Whether report rows carried the current number when the build began. A number without
    // any has nothing of an earlier build to delete: every row it carries was copied by this
    // build, each kind from its own table.
    bool numberHasReport_ = true;
    // The answers of the last CalcUpdateFlags, one per table in its order.
    QList<bool> changed_;
};
