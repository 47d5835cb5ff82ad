#pragma once
// What the classes of some kinds offer their pages beyond the family. A page gets its process
// through CreateIncomeProcess (the class its kind's description names) and reaches these through
// the family's accessors (TIncomeProcess::NormalOps, ForeignOps, PrizeOps, YearOps), which are
// null unless the kind's class offers them: a page never names a kind's class. What each
// operation does in its kind is told beside the class's own declaration.
#include "corvane_process_export.h"
#include "c_income_process.h"

// Result of CopyFromMonth.
enum class TCopyResult {
    Done,    // the month holds the copied rows
    Failed,  // nothing copied (the message says why)
};
CORVANE_PROCESS_EXPORT std::ostream& operator<<(std::ostream& os, TCopyResult r);

// The month of the wage kinds that fill it for the employed persons (regular and foreign wages):
// opened by the periods its rows hold, zero rows for those without one, a copy of an entered month.
class TIncomeWageMonthOps {
public:
    virtual ~TIncomeWageMonthOps() = default;
    // The month loaded on the period of its rows; `periods` lists them joined by "、" when there
    // are two or more.
    virtual TIncomeMonthState OpenMonth(const QString& month, QString& periods, QString& message) = 0;
    // Zero rows for the qualifying employees without one, in one transaction.
    virtual TZeroRowsResult AddZeroRows(const QString& month, const QString& period, int flag = 0) = 0;
    // Task events (param: TRec_Import) of a whole month's zero rows and of a copy of an entered month.
    virtual bool GenerateZeroRows(void* param, TProgressText& message, TProgressPos& position) = 0;
    virtual bool CopyFromMonthTask(void* param, TProgressText& message, TProgressPos& position) = 0;
    // Lines "YYYY年MM月" of the agent's earlier declarations, newest first.
    virtual void GetDeclaredMonths(const QString& month, QString& text) = 0;
};

// Regular wages (0101): the month's copy without a progress window, and the next period to enter.
class TIncomeNormalOps : public TIncomeWageMonthOps {
public:
    virtual TCopyResult CopyFromMonth(const QString& month, const QString& period, const QString& source,
                                      QString& message) = 0;
    virtual void GetNextPeriodMonth(QString& month) = 0;
};

// Foreigners' wages (0102): a row over its stored details, whether a generation needs a progress
// window, and the delete of one person's rows.
class TIncomeForeignOps : public TIncomeWageMonthOps {
public:
    virtual TRowResult ReadRow(TIncomeRow& row, int part = 0, int cbbz = -1) = 0;
    virtual bool HasManyZeroRows(const QString& month, const QString& period) = 0;
    virtual bool DeleteTaxpayerRows(const QString& agentCode, const QString& month, int zzlx, const QString& zzhm,
                                    QString* error = nullptr) = 0;
};

// Annual one-off bonus (0103): one bonus a person and year, zero-bonus rows, former employees.
class TIncomePrizeOps {
public:
    virtual ~TIncomePrizeOps() = default;
    virtual bool FindYearBonus(const TIncomeRow& row, QString& month) = 0;
    virtual int CountMonthRows(const QString& month, const QString& period, const QString& condition = {}) = 0;
    virtual bool GenerateZeroRows(void* param, TProgressText& message, TProgressPos& position) = 0;
    virtual bool CheckFormerTaxpayer(TIncomeRow& row) = 0;
    virtual void ResetWageItems(TIncomeRow& row) = 0;
};

// Result of LoadYearWageSums.
enum class TYearWageSums {
    Taken,    // the year's sums were taken into the row
    Failed,   // a query failed
    Nothing,  // nothing to sum (the row left as it was)
};
std::ostream& operator<<(std::ostream& os, TYearWageSums s);

// Special industries' whole-year wages (0106): one row a person and tax year, the year's sums of
// the person's wage rows, the whole-year flag.
class TIncomeYearOps {
public:
    virtual ~TIncomeYearOps() = default;
    virtual bool FindYearWage(const TIncomeRow& row, QString& month) = 0;
    virtual bool HasTaxpayerFullWageYear(TIncomeRow& row) = 0;
    virtual bool HasMonthRows() = 0;
    virtual TYearWageSums LoadYearWageSums(TIncomeRow& row) = 0;
};
