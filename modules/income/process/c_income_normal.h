#pragma once
// Regular wages (item 0101, ZCGZXJMXB): what the kind adds to the family. A month is filled in
// bulk for the employed Chinese taxpayers with domicile: zero rows for those without one, a copy
// of an entered month (set-based, or row by row with recomputation as a progress task), and a
// zero-row generation for the whole month. Every bulk change runs in one transaction.
#include "corvane_process_export.h"
#include "c_income_ops.h"
#include "f_MultitaskProgress.h"

class CORVANE_PROCESS_EXPORT TIncomeNomalProcess : public TIncomeProcess, public TIncomeNormalOps {
public:
    TIncomeNomalProcess(const TIncomeKindDesc& kind, const QString& agentCode, const QString& payMonth,
                        const QString& periodMonth, const TRunState& run);
    TIncomeNormalOps* NormalOps() override { return this; }

    // Open month with rows: zero rows are first added for employees without one (ZeroRowsAdded).
    TIncomeMonthState LoadMonth(const QString& month, const QString& period, QString& message) override;
    // Chooses the period of the pay month (the month itself when it is one, else the earliest),
    // lists the periods joined by "、" when there are two or more, and loads the month. Zero rows
    // added while loading are of the pay month's period: that period is then listed and shown.
    TIncomeMonthState OpenMonth(const QString& month, QString& periods, QString& message) override;
    // Zero rows (standard deduction only) for the qualifying employees of the pay month without
    // a row, in blocks of giBlock, in one transaction: Added, or NoneAdded (nothing added or failed).
    TZeroRowsResult AddZeroRows(const QString& month, const QString& period, int flag = 0) override;
    // Copies the rows of the source period into the month (set-based when nothing must be
    // recomputed, else row by row), adds zero rows and refreshes work numbers and names, all in
    // one transaction; Done, or Failed (message).
    TCopyResult CopyFromMonth(const QString& month, const QString& period, const QString& source, QString& message) override;
    // Task event (param: TRec_Import, CurrentYM the pay month, TargetYM the period): zero rows for
    // every qualifying employee of the month, in one transaction; Result 0 on success.
    bool GenerateZeroRows(void* param, TProgressText& message, TProgressPos& position) override;
    // Task event (param: TRec_Import, CurrentYM the month to fill, SourceYM the month to copy):
    // each source row recomputed and stored, in one transaction; Count the rows stored.
    bool CopyFromMonthTask(void* param, TProgressText& message, TProgressPos& position) override;
    // Allowed: the month may be cleared (count: its rows); Refused with the reason.
    TDeleteCheck CheckDeleteMonth(const QString& month, const QString& period, int& count,
                                  QString& message) override;
    // Lines "YYYY年MM月" of the agent's earlier declarations (self-check ones excluded), newest first.
    void GetDeclaredMonths(const QString& month, QString& text) override;
    // The month after the latest period entered under another pay month, else PayMonth.
    void GetNextPeriodMonth(QString& month) override;

    // ---- Building blocks (public for the tests) ------------------------------------------
    // The condition on NSRJCXXZB t of the qualifying employees of a pay month (:agent, :china, :m).
    static QString QualifyingCondition();
    // The source row turned into a row of the month to fill (the copy's work row is fresh for
    // every source row).
    TIncomeRow ReadCopiedRow(TADODataSet& source, const QString& month);

private:
    // The zero rows of the kind: the employed Chinese taxpayers with domicile, the residents'
    // standard deduction.
    TZeroRowShape zeroRowShape() const;
    // Stores one copied row: update when the month had rows and the person's row exists, else
    // insert. False with the reason.
    bool storeCopiedRow(TIncomeRow& row, bool hadRows, bool updateRecompute, bool insertRecompute, QString& error);

    // The phases of CopyFromMonth. copySource: the source period's rows of the qualifying
    // employees (alias a) with their bound values and the current standard deduction.
    // copyDeductionDiffers: a source row was entered with another deduction (or the look-up
    // failed). copyRowByRow: every source row recomputed with the current deduction and stored;
    // copySetBased: the month's rows of the period replaced by one insert from the source. Both
    // run in the caller's transaction and are false with the message when a row was not stored.
    // refreshCopiedNames: work numbers and names of the month's rows as the register holds them.
    struct TCopySource {
        QString from;
        TDBParams params;
        double fykcbz = 0;
    };
    TCopySource copySource(const QString& month, const QString& source) const;
    bool copyDeductionDiffers(const TCopySource& s);
    bool copyRowByRow(const TCopySource& s, const QString& month, const QString& period, bool hasRows,
                      bool dependents, bool blocking, QString& message);
    bool copySetBased(const TCopySource& s, const QString& month, const QString& period, bool hasRows,
                      QString& message);
    void refreshCopiedNames(const QString& month);
};
