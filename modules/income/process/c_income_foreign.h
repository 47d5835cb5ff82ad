#pragma once
// Foreigners' wages (item 0102, WJRYXJMXB): wages of foreigners and of Chinese persons without
// domicile, paid on four sides (earned in China or abroad, paid by an employer in China or
// abroad), each side in yuan and in foreign currencies.
//
// Currency entries: the first foreign currency of a side lives in the row (BZn, JEn, PJn); every
// further one is an entry of the row's list n, stored in WJRYBZJEPJB under the key of the row it
// belongs to (agent, ZZLX, ZZHM, QSRQ, ZZRQ, CBBZ and the row's entry month ZCYF; the table has
// no pay month). A row and its entries are written, read and deleted together, always under the
// one ZCYF the stored row carries, and every change runs in one transaction.
//
// The month: opened by the rows entered in the working month, zero rows for the qualifying
// foreign employees (in blocks of giBlock, in one transaction), a copy of an entered month row
// by row (a progress task), the month-clearing check, and the delete of one person's rows.
#include "corvane_process_export.h"
#include "c_income_ops.h"
#include "f_MultitaskProgress.h"

class CORVANE_PROCESS_EXPORT TIncomeForeignProcess : public TIncomeProcess, public TIncomeForeignOps {
public:
    TIncomeForeignProcess(const TIncomeKindDesc& kind, const QString& agentCode, const QString& payMonth,
                          const QString& periodMonth, const TRunState& run);
    TIncomeForeignOps* ForeignOps() override { return this; }

    // A new row: the family's defaults, formula 0, currencies "-1", the foreigners' standard
    // deduction; GH, XM, ZZLX, ZZHM, GJ and the currency lists stay as they are.
    void InitRow(TIncomeRow& row) override;
    // The row and every entry of its four lists, in one transaction; the row is stored with
    // ZCYF = WorkMonth and its entries under the same key. Amounts with 2 decimals, rates with 6,
    // day counts with 2. With `recompute` (and the row's CBBZ equal to RunFlag) the person's
    // dependent rows are recomputed inside the same transaction.
    TRowResult InsertRow(const TIncomeRow& row, bool recompute = false, QString* error = nullptr) override;
    // Rewrites the stored row of the row's key (agent, ZZLX, ZZHM, QSRQ, ZZRQ, FFYF, CBBZ) and
    // replaces its entries, under the ZCYF the stored row carries; fails when there is none.
    TRowResult UpdateRow(const TIncomeRow& row, bool recompute = false, QString* error = nullptr) override;
    // The stored row of the row's own key and its entries, in one transaction.
    TRowResult DeleteRow(const TIncomeRow& row, QString* error = nullptr) override;
    // Reads the stored row of the row's key (agent, ZZLX, ZZHM, QSRQ, ZZRQ, FFYF and `cbbz`,
    // RunFlag when -1). What is read: 0 every field, 1 the day counts, currency columns and
    // exempt items, 2 the amounts and the exempt items, 3 the amounts and the currency columns;
    // 0, 1 and 3 also replace the four lists by the stored row's entries (empty when it has none). The
    // row's ZCYF becomes the stored row's. Done when found, else Failed (row unchanged).
    TRowResult ReadRow(TIncomeRow& row, int part = 0, int cbbz = -1) override;
    // Self-check mode: the declared row with its currency entries (see the family).
    bool LoadDeclaredRow(TIncomeRow& row) override;
    // The month's rows of the period in the current mode and exactly their entries, in one
    // transaction; Done, or Failed with nothing deleted.
    TRowResult DeleteMonth(const QString& month, const QString& period, const QString& condition = {},
                           QString* error = nullptr) override;

    // Not declared with rows: zero rows for the missing employees first (ZeroRowsAdded) outside
    // self-check mode. Not declared without rows: OpenEmpty, no list query.
    TIncomeMonthState LoadMonth(const QString& month, const QString& period, QString& message) override;
    // The period among the rows entered in the working month (the month itself when it is one,
    // else the earliest); `periods` lists them joined by "、" when there are two or more.
    TIncomeMonthState OpenMonth(const QString& month, QString& periods, QString& message) override;
    // Zero rows for the qualifying foreign employees of the pay month without a row of the pay
    // month and working month, in blocks of giBlock, in one transaction: Added, or NoneAdded (none
    // added or failed).
    TZeroRowsResult AddZeroRows(const QString& month, const QString& period, int flag = 0) override;
    // Task event (param: TRec_Import, CurrentYM the pay month, TargetYM the period): zero rows
    // for the month's qualifying employees (only the missing ones while rows of other kinds rest
    // on the month, else the month rebuilt), in one transaction. Result 0, Count on success.
    bool GenerateZeroRows(void* param, TProgressText& message, TProgressPos& position) override;
    // Allowed: the month may be cleared (count: its rows); Refused with the reason.
    TDeleteCheck CheckDeleteMonth(const QString& month, const QString& period, int& count,
                                  QString& message) override;
    // Lines "YYYY年MM月" of the agent's declarations before the working month, newest first.
    void GetDeclaredMonths(const QString& month, QString& text) override;
    // True when a zero-row generation would concern more than 100 employees (false on failure).
    bool HasManyZeroRows(const QString& month, const QString& period) override;
    // The person's rows of the pay month entered in the working month in the current mode, with
    // exactly their entries, in one transaction; marks category 5. True when done.
    bool DeleteTaxpayerRows(const QString& agentCode, const QString& month, int zzlx, const QString& zzhm,
                            QString* error = nullptr) override;
    // Empties the currency list of one side (1-4) or of all (0); another value does nothing.
    static void ClearCurrencyLists(TIncomeRow& row, int side);
    // Task event (param: TRec_Import, CurrentYM the month to fill, SourceYM the month to copy):
    // the normal rows of the source month of the still qualifying persons, each a fresh row with
    // its own currency entries, recomputed and stored, in one transaction.
    bool CopyFromMonthTask(void* param, TProgressText& message, TProgressPos& position) override;
    // The source row turned into a row of `month`, with the source row's stored detail (its days,
    // currencies, exempt items and currency entries read under its own CBBZ); false with the
    // reason when that cannot be read.
    bool ReadCopiedRow(TIncomeRow& row, TADODataSet& source, const QString& month, QString& error);

    // Files: the family's import with the foreigners' own checks (days rounded to halves in
    // text and workbook lines, the file's standard deduction replaced, the currency check); the
    // text export in the kind's 39 columns from the stored rows (skipped rows reported).
    TIncomeImportResult ImportFile(const QString& fileName, TRec_Btxx& header, int mode, const QString& mapping,
                                   QStringList& messages, QString& message, QString& period,
                                   bool showList) override;
    TExportResult ExportFile(const QList<TIncomeRow>& rows, const QString& fileName, const TRec_Btxx& header,
                             int mode, QString& message, QString& doneMessage) override;
    // The 39 captions of the text export, appended to the list.
    static void FillWJRYXJCaptions(QStringList& list);

    // ---- Building blocks (public for the tests) ------------------------------------------
    // The condition on NSRJCXXZB t of the qualifying foreign employees of a month (:agent,
    // :china, :m).
    static QString QualifyingCondition();
    // The mode of the import running now (-1 outside an import); read by the import's checks.
    int ImportMode() const { return importMode_; }

private:
    // Replaces the entries of the key of `row` under `zcyf` by the row's lists.
    bool writeEntries(const TIncomeRow& row, const QString& zcyf, QString& error);
    // The entries of the stored row of the key into the row's lists (emptied first).
    bool readEntries(TIncomeRow& row, int cbbz, const QString& zcyf);
    // Deletes the entries of the stored rows that `rowWhere` (over alias w) selects.
    bool deleteEntriesOf(const QString& rowWhere, const TDBParams& params, QString& error);
    // The export's work on the progress runner's worker: every row read again as stored, then
    // written; the gauge steps with each row; a cancel writes no file (NotWritten).
    TExportResult exportStoredRows(const QList<TIncomeRow>& rows, const QString& fileName, const TRec_Btxx& header,
                                   int mode, QString& message, QString& doneMessage, TProgressText& progress,
                                   TProgressPos& position);
    int countQualifying(const QString& month, bool withoutRowOnly);
    TZeroRowShape zeroRowShape() const;
    int importMode_ = -1;
    QString importMonth_;   // the header's pay month of the import running now
    QString importPeriod_;  // the period month its caller gave (may be empty)
public:
    const QString& ImportMonth() const { return importMonth_; }
    const QString& ImportPeriod() const { return importPeriod_; }
};

// ---- The rules of the wage details ---------------------------------------------------------
// True when `days` lies from 0 to `periodDays` and its whole tenths are a multiple of five.
CORVANE_PROCESS_EXPORT bool IsHalfDayCount(double days, double periodDays);
// The days of a row's period (ZZRQ − QSRQ + 1; 31 without a period).
CORVANE_PROCESS_EXPORT int PeriodDays(const TIncomeRow& row);

// What the wage details take of a foreigners' row: the day counts typed for the period, the
// sides of the payments a formula offers and the currency entries of each side. Functions of
// values; a failed check answers what failed and the dialog shows the message of it.
struct CORVANE_PROCESS_EXPORT TForeignWageRules {
    // A day count checked in this order: a number, not over the period's days, whole half days.
    enum class TDays { Ok, NotANumber, OverPeriod, NotHalfDays };

    // A typed day count as a number ("" is 0); false when the text is none ("1..5", ".").
    static bool ParseDays(const QString& text, double& days);
    static TDays CheckDays(const QString& text, int periodDays);
    // Both day counts of the row (JNTS, JWTS) whole half days within its days of the period (DYTS).
    static bool HalfDayCounts(const TRec_WJRYXJ& w);
    // The operator's text of a failed check; empty for Ok.
    static QString DaysMessage(TDays result);
    // Formulas 0 and 1 tax the days in China only: none typed means no tax, which the operator
    // confirms before a save. True when that question is due.
    static bool AsksNoDaysInChina(int formula, const QString& daysInChina);

    // Formulas 2 and 3 know income from abroad: sides 3 and 4 besides 1 and 2.
    static bool OffersAbroad(int formula);
    // The last side the formula offers (4 or 2).
    static int LastSide(int formula) { return OffersAbroad(formula) ? 4 : 2; }
    // Side 1-4's caption ("来源于中国境内所得境内雇主支付" …).
    static QString SideCaption(int side);

    // Every entry of side 1-4: the one in the row's own fields (BZn, JEn, PJn) first when the side
    // holds anything at all (its currency "-1" when none), then the side's list.
    static QList<TRec_BZJEPJ> SideEntries(const TRec_WJRYXJ& w, int side);
    // The side's entries replaced: the first into the row's fields, the others into the list;
    // none empties the side (currency "-1", amount and rate 0).
    static void SetSideEntries(TRec_WJRYXJ& w, int side, const QList<TRec_BZJEPJ>& entries);
    // A currency code that names none ("" or "-1").
    static bool NoCurrency(const QString& bz);
    // The first side the formula offers with an entry of an amount or a rate but no currency;
    // 0 when every entry has one.
    static int SideWithoutCurrency(const TRec_WJRYXJ& w);
    // The message of a side without currency (6304064 with the side's caption).
    static QString NoCurrencyMessage(int side);
};
