#pragma once
// The annual-bonus page without its widgets (item 0103): the month is the pay month (never
// another period); an empty month offers no import; rows come from files or as zero-bonus rows
// for everyone with a wage row of the month; a person's bonus row is unique in the year. The
// page and its dialog: f_income_list.h, f_income_edit.h.
#include "c_income_ops.h"
#include "c_income_presenter.h"

class TIncomePrizePresenter : public TIncomePresenter {
public:
    explicit TIncomePrizePresenter(const TIncomeKindDesc& kind);

    // The kind's own operations of its process (null before the page's set-up).
    TIncomePrizeOps* Prize() const { return Process ? Process->PrizeOps() : nullptr; }

    TIncomeMonthState OpenMonth() override;
    // Clears the shown period of the pay month (after the question naming the bonuses it holds).
    bool ClearMonth() override;
    // RowExists when a new bonus's person has a bonus of the year.
    TStoreResult StoreDialogRow(TIncomeRow& row, bool add, int gridRow, QString* error = nullptr) override;
    void Import() override;
};
