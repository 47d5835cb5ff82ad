#pragma once
// Annual one-off bonus (item 0103, QNYCXSR): once a year per person, taxed against the wage of
// the same month, which the row carries in its wage items.
#include "corvane_process_export.h"
#include "c_income_ops.h"
#include "f_MultitaskProgress.h"

class CORVANE_PROCESS_EXPORT TIncomePrizeProcess : public TIncomeProcess, public TIncomePrizeOps {
public:
    TIncomePrizeProcess(const TIncomeKindDesc& kind, const QString& agentCode, const QString& payMonth,
                        const QString& periodMonth, const TRunState& run);
    TIncomePrizeOps* PrizeOps() override { return this; }

    // The bonus row starts with every amount 0 (no standard deduction: it comes with the wage).
    void InitRow(TIncomeRow& row) override;
    // True when the person has a bonus row in the pay month's year (self-check mode: of RunMonth
    // only); `month` is that row's pay month, empty when it is the row's own.
    bool FindYearBonus(const TIncomeRow& row, QString& month) override;
    // A person has one bonus a year: with one stored (of the pay month; one of another pay month
    // was refused before the save) the import rewrites it and never adds a second. A stored bonus
    // of another period is then not found by the rewrite, and the import stops naming the person.
    bool ImportRowStored(const TIncomeRow& row) override;
    // Rows of the month and period in the current mode; 0 for a bad month or a failed query.
    int CountMonthRows(const QString& month, const QString& period, const QString& condition = {}) override;
    // Task event (param: TRec_Import; the month is PayMonth): one zero-bonus row per person with
    // a normal wage row of the month and no bonus of the year, in one transaction.
    bool GenerateZeroRows(void* param, TProgressText& message, TProgressPos& position) override;
    // A former employee (abnormal record of the month, normal record from the bonus year on):
    // true with the row's identity filled.
    bool CheckFormerTaxpayer(TIncomeRow& row) override;
    // Clears the wage and tax items and sets the deduction standard of the person (a row of another
    // kind is left as it is).
    void ResetWageItems(TIncomeRow& row) override;
    // Self-check mode: the declared bonus row, and the month's wage when it has none of its own.
    bool LoadDeclaredRow(TIncomeRow& row) override;

private:
    bool insertZeroBonuses(const QString& wageTable, bool foreign, int posFrom, int posTo, TProgressPos& position,
                           int& inserted, QString& error);
};
