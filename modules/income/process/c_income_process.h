#pragma once
// The income process of the wage-type kinds: one generic class over a kind's description and
// its rules object, and the named process classes of the kinds (each only what its kind adds to
// the family: its own operations, and the import hooks it sets on the object). A kind's description
// names its class; the class registers itself once under that name (RegisterIncomeProcess), and
// CreateIncomeProcess makes it.
//
// A list page's presenter creates one process object of its kind with the run state its page was
// started in (TRunState: agent, accounting month, income month, declaration flag and type), the
// income month twice (pay month and period month), lends it to its edit dialog and frees it when
// the page closes. Every read and write of the kind's detail table goes through the
// object; every computation through the kind's rules (TIncomeKindRules, c_kind_rules.h) with the
// object's TIncomeBusiness.
//
// Results: the row and month operations answer a TRowResult (the month-clearing check a
// TDeleteCheck) and show no message themselves (the pages report); a failed or unreadable state
// query never makes a month writable.
// Every change that writes more than one statement (an import save, a generation, a copy, a month
// delete) runs in one transaction and either stores every row it reports or none.
//
// Declaration mode: in self-check mode (RunFlag = 2) a stored row holds only the income not yet
// declared (income less YSBSRE); rows read for display add YSBSRE back and rows written subtract
// it, always under the same condition (TIncomeKindRules does both).
//
// Threads: the object is used from the interface thread, except the task events (generation and
// copy), which the multitask progress runner calls on its worker thread while the page waits.
#include "corvane_process_export.h"
#include "ColumnCatalog.h"
#include "Dorneth.h"
#include "IncomeRecords.h"
#include "IncomeSQL.h"
#include "c_business_mgr.h"
#include "c_kind_rules.h"
#include "f_ProgressVars.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>

// Month states of LoadMonth / OpenMonth.
enum class TIncomeMonthState {
    OpenEmpty,      // open, no rows yet (or self-check mode)
    OpenRows,       // open, with rows
    ZeroRowsAdded,  // open, zero rows were just added for missing employees
    DeclaredRows,   // declared, with rows (read-only)
    DeclaredEmpty,  // declared, without rows (read-only)
};
// A declared month's state: its rows are read-only.
inline bool IsDeclaredState(TIncomeMonthState s)
{
    return s == TIncomeMonthState::DeclaredRows || s == TIncomeMonthState::DeclaredEmpty;
}

// Import modes of ImportFile and export modes of ExportFile.
enum TIncomeFileMode { fmXml = 0, fmExcel = 1, fmText = 2 };

// Results of ImportFile.
enum class TIncomeImportResult {
    AllImported,    // every row imported
    Stopped,        // errors of the file in the list, nothing imported
    SomeImported,   // the valid rows imported after the operator chose to go on
    UserStopped,    // the operator stopped after rejected rows (a message to show)
    NoValidRow,     // no row accepted
};

// Result of ExportFile and ExportAll.
enum class TExportResult {
    Written,     // the file was written
    NotWritten,  // no file written (the message says why)
};

// Result of the wage look-ups of the kinds computed with the month's wage (LoadMonthWage of the
// annual bonus and of the one-off kinds).
enum class TMonthWage {
    Found,      // the wage was taken into the row
    Failed,     // a query failed, or the person is no taxpayer of the kind
    NoWageRow,  // the person has no wage row of the month
    ZeroWage,   // (internal retirement) the wage row holds a wage of 0
    NoWages,    // the kind is computed without wages
};
// The code of a kind's wage look-up (TIncomeKindRules::LoadWages: 0, 1, 2, 3, -1) as its name.
TMonthWage MonthWageOf(int code);

// Result of the row and month operations (InsertRow, UpdateRow, DeleteRow, DeleteMonth, the
// foreigners' ReadRow).
enum class TRowResult {
    Done,    // written, deleted or read
    Failed,  // nothing changed (or the row not found); the reason where the caller asked for one
};

// Result of CheckDeleteMonth.
enum class TDeleteCheck {
    Allowed,  // the month's rows of the period may be cleared
    Refused,  // not cleared, with the reason
};

// Result of the zero rows added to an open month (AddZeroRows of the regular and foreign wages).
enum class TZeroRowsResult {
    Added,      // rows were added for employees without one
    NoneAdded,  // nobody was missing, or the rows could not be added (nothing changed)
};

// The results' names ("Done", "Refused", …) on a stream, for logs and test reports.
CORVANE_PROCESS_EXPORT std::ostream& operator<<(std::ostream& os, TRowResult r);
CORVANE_PROCESS_EXPORT std::ostream& operator<<(std::ostream& os, TDeleteCheck c);
CORVANE_PROCESS_EXPORT std::ostream& operator<<(std::ostream& os, TZeroRowsResult z);
CORVANE_PROCESS_EXPORT std::ostream& operator<<(std::ostream& os, TIncomeMonthState s);
CORVANE_PROCESS_EXPORT std::ostream& operator<<(std::ostream& os, TIncomeImportResult r);
CORVANE_PROCESS_EXPORT std::ostream& operator<<(std::ostream& os, TExportResult r);
CORVANE_PROCESS_EXPORT std::ostream& operator<<(std::ostream& os, TMonthWage w);

// What a kind adds to the family's import (ImportFile, c_income_files.h): its process class sets
// them in its constructor (TIncomeProcess::ImportHooks), so a hook reaches the class's own
// operations. Each takes the process that imports.
class TIncomeProcess;
class TIncomeNormalOps;
class TIncomeForeignOps;
class TIncomePrizeOps;
class TIncomeYearOps;
struct TIncomeImportHooks {
    // The first check of a row, before the family's identity checks (the bonus's period in its
    // pay month): false rejects the row with the message.
    std::function<bool(TIncomeProcess&, TIncomeRow&, QString& message)> FirstCheck;
    // The register check: -1 the process's own CheckTaxpayer; 0 (any employed taxpayer) or 1 (a
    // Chinese taxpayer with domicile) the tax rules' check of that kind, whose refusal names the
    // ID type and number; the accepted row takes the taxpayer's work number and name.
    int TaxpayerKind = -1;
    // After the register check and before the repeat in the file (the bonus's one a year): false
    // rejects the row with the message.
    std::function<bool(TIncomeProcess&, TIncomeRow&, QString& message)> PersonCheck;
    // The item a row is computed for before its checks (0: a plain computation); the regular
    // wages compute as for an entered deductible donation, so that the file's value stands.
    int CalcMode = 0;
    // The question asked before the rows are read (the period month "YYYYMM" given); unset:
    // numbered message 6301093 with the period and the kind's word.
    std::function<QString(TIncomeProcess&, const QString& period)> Question;
    // After the family's identity checks of a row (ID type, taxpayer, a repeat in the file) and
    // before its computation: the kind's own checks and the values it takes in (the wages the
    // row is computed from, its defaults); false rejects the row with the message.
    std::function<bool(TIncomeProcess&, TIncomeRow&, QString& message)> PrepareRow;
    // After the family's checks of a row that passed them: false rejects it with the message.
    std::function<bool(TIncomeProcess&, TIncomeRow&, QString& message)> CheckRow;
    // Before the save of the accepted rows (outside the transaction): false stops the import with
    // result UserStopped (the message says why); may change the rows (e.g. the year kind's
    // question which rows to keep).
    std::function<bool(TIncomeProcess&, QList<TIncomeRow>& rows, QString& message)> BeforeSave;
    // Writes one accepted row inside the import's transaction (with what hangs on it, such as a
    // foreigner's currency entries); false rolls the whole import back. Unset: SaveImportedRow.
    std::function<bool(TIncomeProcess&, const TIncomeRow&, QString& message)> SaveRow;
};

class CORVANE_PROCESS_EXPORT TIncomeProcess {
public:
    TIncomeProcess(const TIncomeKindDesc& kind, const QString& agentCode, const QString& payMonth,
                   const QString& periodMonth, const TRunState& run);
    virtual ~TIncomeProcess();
    TIncomeProcess(const TIncomeProcess&) = delete;
    TIncomeProcess& operator=(const TIncomeProcess&) = delete;

    // What the kind's class offers its page beyond the family (c_income_ops.h); null when it
    // offers nothing of the sort.
    virtual TIncomeNormalOps* NormalOps() { return nullptr; }
    virtual TIncomeForeignOps* ForeignOps() { return nullptr; }
    virtual TIncomePrizeOps* PrizeOps() { return nullptr; }
    virtual TIncomeYearOps* YearOps() { return nullptr; }

    // ---- Fields ------------------------------------------------------------------------------
    const TIncomeKindDesc& Kind;
    const TIncomeKindRules& Rules;
    std::unique_ptr<TADOQuery> Query;          // work query: the month list and look-ups
    std::unique_ptr<TIncomeBusiness> Business; // tax rules object (agent, pay month, period month)
    QString AgentCode;    // trimmed
    QString PayMonth;     // FFYF of the page; QueryList stores the month it lists here
    QString PeriodMonth;  // the income period's month; QueryList / OpenMonth store it here
    QString WorkMonth;    // the run's accounting month, or its income month when that sorts later; ZCYF of new rows
    // The run's mode and income month, from the run state the object was made with: they are the
    // tax rules object's (Business->Run.CBBZ, Business->Run.SDYF), so that the process and its
    // rules always work in one mode. Every member reads these, never the globals. A caller that
    // switches the run's mode or month sets them here or makes a new object.
    int& RunFlag;         // CBBZ of the rows it reads and writes: 0 normal, 1 supplementary, 2 self-check
    QString& RunMonth;    // the income month "YYYYMM": FFYF of new rows, the month of declared rows
    // The run the object works in (agent excepted: AgentCode stays).
    const TRunState& Run() const { return Business->Run; }
    bool SelfCheck() const { return RunFlag == 2; }
    bool Editable = true; // false while the loaded month is declared
    TDataDivPageProp PageProp;  // paging state, set by the page (key "id", 100 rows a page)
    bool Paged = false;         // while true the list query runs page by page
    QString LastListSql;        // the SQL of the last list query QueryList built
    TDBParams LastListParams;   // the values its condition binds (the operator's search)
    // Run by ImportFile on every row that passed the identity checks, before the kind's own
    // preparation and the computation (the self-examination import takes the declared amounts
    // here); unset: nothing.
    std::function<void(TIncomeProcess&, TIncomeRow&)> BeforeCalcRow;
    // What the kind adds to ImportFile (set by the kind's class; empty: the family's import).
    TIncomeImportHooks ImportHooks;
    // Caption of the lists of refused rows ImportFile shows; empty: the kind's title.
    QString ImportTitle;

    // ---- The family ----------------------------------------------------------------------
    // A new row of the kind with its defaults (agent, item, pay month RunMonth, the period of the
    // period month, amounts 0, CBBZ RunFlag, GXBZ 1, ZCYF WorkMonth, the kind's standard deduction
    // and parameters); GH, XM, ZZLX and ZZHM stay as the caller set them.
    virtual void InitRow(TIncomeRow& row);
    TIncomeRow NewRow();
    // Done when written, else Failed (`error` gets the reason). The category is marked changed on
    // success; with `recompute` (regular and foreign wages) and the row's CBBZ equal to RunFlag the
    // person's dependent rows are recomputed in the same transaction.
    virtual TRowResult InsertRow(const TIncomeRow& row, bool recompute = false, QString* error = nullptr);
    virtual TRowResult UpdateRow(const TIncomeRow& row, bool recompute = false, QString* error = nullptr);
    // Deletes the stored row of the row's own key (CBBZ included); Done when deleted, else Failed.
    virtual TRowResult DeleteRow(const TIncomeRow& row, QString* error = nullptr);
    // The month list: "select id, <catalog columns> from <table> where kjywrbm=? and ffyf=? and
    // qsrq=? <condition> and cbbz=RunFlag" (the year kind without the period); the leading row id
    // is the paging key ("id"; ListIdColumn). With `sql` given, runs that text instead and stores
    // nothing. `params` are the values the condition (or `sql`) binds. True when the list was read;
    // false when the statement failed or the months are no months (nothing run).
    virtual bool QueryList(const QString& month, const QString& period, const QString& condition = {},
                           TADOQuery* target = nullptr, const QString& sql = {}, const TDBParams& params = {});
    // Loads the month: its state, sets Editable; the message is cleared.
    virtual TIncomeMonthState LoadMonth(const QString& month, const QString& period, QString& message);
    // True with the kind's message when the person already has a row of the period in this mode.
    virtual bool CheckRowExists(const TIncomeRow& row, QString& message);
    // Whether an import rewrites a stored row for this one (else it inserts it): CheckRowExists;
    // the annual bonus asks for the person's bonus of the year.
    virtual bool ImportRowStored(const TIncomeRow& row);
    // True when the row's person is a suitable taxpayer of the month; fills GH, XM, ZZLX, ZZHM
    // (and GJ for the foreigners' kinds). The message on success is the kind's (see the Parts of
    // the kind: "0"/"1" for the kinds that tell domicile).
    virtual bool CheckTaxpayer(TIncomeRow& row, QString& message);
    // Computes (mode 0) or computes and checks (mode = the changed item) through the kind's rules.
    bool CalcRow(TIncomeRow& row, int mode, QString& message, bool& ok);
    // True when the month has no declared declaration; a failing query answers false (refuses).
    bool IsMonthUndeclared(const QString& month);
    // Self-check mode: copies the person's declared row of RunMonth into the row (YSBSRE, CBYNSE,
    // SJYNSE as the kind says). True when a declared row was found and copied.
    virtual bool LoadDeclaredRow(TIncomeRow& row);
    // The wages a row of the kind is computed with, through the kind's rules (TIncomeKindRules::
    // LoadWages: the annual bonus the month's wage, internal retirement the regular wage row of the
    // period, the annuity the pay month's wage rows summed): Found, Failed, NoWageRow, ZeroWage
    // (internal retirement: a wage row of 0); NoWages for the kinds computed without wages.
    TMonthWage LoadMonthWage(TIncomeRow& row);
    // The sums of the tax year that a row of the kind carries from the person's earlier rows (the
    // stock options' earlier exercises, TIncomeStockProcess): false with the message when they
    // cannot be read, and the row is left as it was. The other kinds carry none: true.
    virtual bool FillYearSums(TIncomeRow& row, QString& message);
    // Deletes the month's rows of the period in the current mode (with what hangs on them) and
    // marks the category; the kinds whose list covers every period of the pay month (the year
    // kind, the annuity) clear every period. Done, or Failed with nothing deleted.
    virtual TRowResult DeleteMonth(const QString& month, const QString& period, const QString& condition = {},
                                   QString* error = nullptr);
    // Whether the month's rows of the period may be cleared: Allowed (count: the rows of the period
    // in the current mode), or Refused with the reason. The kinds that refuse in some months say so.
    virtual TDeleteCheck CheckDeleteMonth(const QString& month, const QString& period, int& count,
                                          QString& message);

    // ---- Files (c_income_files.cpp) --------------------------------------------------------
    // Imports the rows of a detail file (mode: TIncomeFileMode; mapping: the column mapping text of
    // the import wizard); faulty rows are all reported in `messages` before anything is stored,
    // the good ones stored in one transaction on the operator's confirmation. Result: AllImported,
    // SomeImported, Stopped, UserStopped or NoValidRow; `period` gets the period month of the
    // imported rows.
    virtual TIncomeImportResult ImportFile(const QString& fileName, TRec_Btxx& header, int mode,
                                           const QString& mapping, QStringList& messages, QString& message,
                                           QString& period, bool showList);
    // Writes the given rows (the page's grid rows) to a file (mode: TIncomeFileMode), through a
    // temporary file renamed on success. Written, or NotWritten (message).
    virtual TExportResult ExportFile(const QList<TIncomeRow>& rows, const QString& fileName,
                                     const TRec_Btxx& header, int mode, QString& message, QString& doneMessage);
    // Exports every row of the month (every period), leaving the page's list state alone: Written
    // (the message tells how many rows were written and which could not be read), or NotWritten
    // (the message says why).
    virtual TExportResult ExportAll(const QString& month, const QString& fileName, const TRec_Btxx& header,
                                    int mode, QString& message);

    // ---- Helpers for the members -----------------------------------------------------------
    // Rows of the current list query (Query) as rows of the kind, as shown (YSBSRE added back in
    // self-check mode). With `ids`, the stored row id of each listed row, in the same order (0
    // where the query carries no id).
    QList<TIncomeRow> ListedRows(QList<qint64>* ids = nullptr);
    // The row id that leads the month list, with its separator ("id, "; on the desktop database
    // "rowid as id, " for the tables without an ID column); empty when the list has none.
    QString ListIdColumn() const;
    // True when the month list yields the paging key "id" (the page may then page it).
    bool ListCarriesId() const;
    // The kind's table and category.
    const QString& Table() const { return Kind.table; }
    int Category() const { return Kind.category; }
    // Marks the kind's declaration category changed.
    bool MarkChanged();
    // " where …" over a detail row's full key (agent, ZZLX, ZZHM, QSRQ, ZZRQ, FFYF, CBBZ) and its
    // bound values.
    static QString RowKeyCondition();
    static TDBParams RowKeyParams(const TIncomeRow& row);
    // The work-number and ID conditions of a taxpayer look-up (ZZLX -1: by number alone), and the
    // found taxpayer's GH, XM, ZZLX and ZZHM taken into the row.
    static void AppendTaxpayerIdentity(QString& sql, TDBParams& p, const QString& gh, int zzlx, const QString& zzhm);
    static void TakeTaxpayerIdentity(TADODataSet& q, TIncomeRow& row);
    // The end of a successful task event: position 100, the category marked, the stored count and
    // the cleared failure flag in the task's record; true.
    bool TaskDone(TRec_Import& rec, int count, TProgressPos& position);

    // ---- The copy of an entered month, shared by the kinds that copy row by row --------------
    // What one kind's copy selects and how it turns a source row into a row of the month to fill.
    struct TMonthCopy {
        QString from;          // " from <table> a where ..." of the source rows (alias a, column id)
        TDBParams params;      // its bound values
        QString sourceMonth;   // "YYYYMM", for the messages
        bool hasRows = true;           // the month to fill held rows of the kind in this mode
        bool updateRecompute = true;   // recompute switch of the updates
        bool insertRecompute = true;   // recompute switch of the inserts
        // A fresh row of the month to fill from the source's current row; false with the reason.
        std::function<bool(TADODataSet& source, TIncomeRow& row, QString& error)> readRow;
        // After the row was computed (may be unset).
        std::function<void(TIncomeRow& row)> afterCalc;
        // Inside the transaction after the last row (may be unset); false rolls the run back.
        std::function<bool(QString& error)> beforeCommit;
    };
    // Runs a copy: counts the source rows (none, or a failed count: false), refuses a person with
    // two source rows (their copies would share one key), then in one transaction reads the rows
    // in blocks of giBlock in id order (ordered, then cut), computes each (mode 0) and stores it:
    // updated when the month had rows and the person's row exists, else inserted. Every row that
    // cannot be read, computed or stored is named in rec.Msg and the whole run rolls back (also
    // on an exception). True (TaskDone, Count = the rows stored) when every row was stored.
    bool CopyMonthRows(TRec_Import& rec, const TMonthCopy& copy, TProgressText& message, TProgressPos& position);
    // Whether the source rows of a copy (`from` with its bound `params`, as TMonthCopy::from)
    // hold one row a person: cpUnique; cpTwice with the message naming everyone who has two or
    // more ("以下纳税人在<month>有多条记录，无法复制：…"; their copies would share one key);
    // cpFailed with the database's error when the look-up failed.
    enum TCopyPersons { cpUnique, cpTwice, cpFailed };
    static TCopyPersons CheckCopyPersons(const QString& from, const TDBParams& params, const QString& sourceMonth,
                                         QString& message);

protected:
    // A past month never declared (self-check mode): the wage items of the row from the person's
    // regular-wage row of RunMonth, its income whole (the stored part plus what was declared
    // before): YFGZ and the insurance, other exempt income, exempt total and non-taxable amount.
    // False when there is no such row or it cannot be read (the row is then left as it was).
    bool takePastMonthWage(TIncomeRow& row);

    // The month opening of the wage kinds that add zero rows for employees without one (regular
    // and foreign wages). loadWageMonth: the state of the month and its listed rows, zero rows added
    // first when it is open and holds rows of the period (ZeroRowsAdded when some were added, else
    // OpenRows). openWageMonth: the period of the month's
    // rows (`periodsWhere` with `periodsParams` selects them; the pay month itself when it is one,
    // else the earliest), the periods joined by "、" when there are two or more, and the loaded month;
    // zero rows are of the pay month's own period, so when they were added to a month whose rows were
    // of other periods, that period is listed too and shown.
    TIncomeMonthState loadWageMonth(const QString& month, const QString& period,
                                    const std::function<TZeroRowsResult()>& addZeroRows);
    TIncomeMonthState openWageMonth(const QString& month, QString& periods, QString& message,
                                    const QString& periodsWhere, const TDBParams& periodsParams);

    // Zero rows of the wage kinds for the taxpayers t of NSRJCXXZB that `qualifying` selects (bound
    // over :agent, :china, :m), with `withoutRowOnly` those without a row of the month entered in the
    // working month. countZeroRowTaxpayers: how many (-1 when that cannot be read).
    // insertZeroRowBlocks: the rows inserted in blocks of giBlock taxpayers by ascending id, inside
    // the caller's transaction: the taxpayer's identity and the columns `fromTaxpayer` names, the pay
    // month as period, `fykcbz` as the standard deduction, the SQL literal `fixedValue` gives for a
    // column (empty: 0, or '' for texts); false on the first failing statement.
    // addZeroRowsFor: the rows of those without one, in one transaction (Added, or NoneAdded when
    // none were added or the insert failed). generateZeroRowsFor: the task event of a whole month's zero rows (param: TRec_Import,
    // CurrentYM the pay month, TargetYM the period): when other kinds rest on the month's rows only
    // the missing employees get one, else the month is cleared and filled; one transaction.
    struct TZeroRowShape {
        QString qualifying;
        double fykcbz = 0;
        QStringList fromTaxpayer;
        std::function<QString(const QString&)> fixedValue;
    };
    int countZeroRowTaxpayers(const QString& qualifying, const QString& month, bool withoutRowOnly);
    bool insertZeroRowBlocks(const TZeroRowShape& shape, const QString& month, bool withoutRowOnly, int& inserted,
                             TProgressPos* position, int posFrom, int posTo, QString* error);
    TZeroRowsResult addZeroRowsFor(const TZeroRowShape& shape, const QString& month, const QString& period);
    bool generateZeroRowsFor(const TZeroRowShape& shape, void* param, TProgressPos& position);

private:
    QString withoutRowCondition() const;
    // Whether the month is closed to writing: declared, or (outside self-check mode) with a
    // declared declaration or a state that cannot be read.
    bool monthClosed(const QString& month);

    TRowResult writeRow(const TIncomeRow& row, bool update, bool recompute, QString* error);

    // The phases of ImportFile (c_income_files.cpp) over the state of one run. A phase that ends
    // the import answers its result (TIncomeImportResult); none: the import goes on.
    struct TImportRun;
    struct TImportCandidate;
    // Read: the XML file's rows, or the text or workbook lines and their column mapping, on the
    // worker; the line limits and the question for a long file.
    std::optional<TIncomeImportResult> importReadXml(TImportRun& run);
    std::optional<TIncomeImportResult> importReadLines(TImportRun& run);
    // Whether the operator imports into the period month; a no is written to the list.
    bool importConfirmed(TImportRun& run);
    // Check, on the worker: every row read and tested before anything is written, the accepted
    // ones kept, the refused ones listed. importLine: line n (from 1) as a row of the kind, or why
    // it cannot be read; importCheckRow: the checks of one row.
    std::optional<TIncomeImportResult> importCheck(TImportRun& run);
    TImportCandidate importLine(TImportRun& run, int n);
    void importCheckRow(TImportRun& run, TImportCandidate& c);
    // Ask: the summary in the list; when rows were refused, none left or the operator's go-on;
    // the kind's last word before the save.
    std::optional<TIncomeImportResult> importAsk(TImportRun& run);
    // Save, on the worker: every accepted row or none in one transaction; the count is what was
    // written. importMonthHasRows: the month holds rows of the kind in this mode (else every row
    // is new); importHasDependents: rows of the kinds computed from this one exist in the periods
    // imported (a failed look-up counts as yes).
    TIncomeImportResult importSave(TImportRun& run);
    bool importMonthHasRows(const TImportRun& run);
    bool importHasDependents(const TImportRun& run);
};

// The named process classes: what each kind adds to the family. Their operations are told in the
// kind's own sources.
class TIncomeNomalProcess;         // 0101 regular wages        (c_income_normal.cpp)
class TIncomeForeignProcess;       // 0102 foreigners' wages    (c_income_foreign.cpp)
class TIncomePrizeProcess;         // 0103 annual one-off bonus (c_income_prize.cpp)
class TIncomeForeignPrizeProcess;  // 0104 several-months bonus (c_income_foreignprize.cpp)
class TIncomeYearProcess;          // 0106 special industries   (c_income_year.cpp)
class TIncomeLeaveProcess;         // 0107 internal retirement  (c_income_others.cpp)
class TIncomeFireProcess;          // 0108 contract termination (c_income_others.cpp)
class TIncomeStockProcess;         // 0109 stock options        (c_income_others.cpp)
class TIncomeAnnuityProcess;       // 0110 enterprise annuity   (c_income_others.cpp)
class TIncomeEarlyRetireProcess;   // 0111 early retirement     (c_income_others.cpp)

// A date column of a detail table compared as a day (dates may be stored with a time), and a day
// as the value bound against it.
CORVANE_PROCESS_EXPORT QString IncomeDateColumn(const QString& column);
CORVANE_PROCESS_EXPORT QVariant IncomeDayValue(TDateTime d);


// The process object of a kind: the named class its description gives (TIncomeKindDesc::
// processClass) when that class is registered, else the plain family.
CORVANE_PROCESS_EXPORT std::unique_ptr<TIncomeProcess> CreateIncomeProcess(const TIncomeKindDesc& kind, const QString& agentCode,
                                                    const QString& payMonth, const QString& periodMonth,
                                                    const TRunState& run);

// A kind is bound to its classes by its description alone: the description names its process class,
// and each named class registers its maker once, under that name, in its own source, so that the
// generic code never needs the kinds' headers:
//   const bool registered = RegisterIncomeProcess<TIncomePrizeProcess>("TIncomePrizeProcess");
// A kind added later that shares a class names it and registers nothing.
using TIncomeProcessMaker = std::unique_ptr<TIncomeProcess> (*)(const TIncomeKindDesc& kind, const QString& agentCode,
                                                                const QString& payMonth, const QString& periodMonth,
                                                                const TRunState& run);
CORVANE_PROCESS_EXPORT bool RegisterIncomeProcess(const char* className, TIncomeProcessMaker maker);
template <class P>
bool RegisterIncomeProcess(const char* className)
{
    return RegisterIncomeProcess(className, [](const TIncomeKindDesc& kind, const QString& agentCode,
                                               const QString& payMonth, const QString& periodMonth,
                                               const TRunState& run) -> std::unique_ptr<TIncomeProcess> {
        return std::make_unique<P>(kind, agentCode, payMonth, periodMonth, run);
    });
}
// Whether a class of that name is registered.
CORVANE_PROCESS_EXPORT bool IncomeProcessRegistered(const QString& className);
