#pragma once
// The special industries' whole-year wages (0106) without their widgets: a row covers the tax
// year that the pay month closes, and its whole-year flag (-1 not yet known, 0 no, 1 the person's
// wage rows cover the twelve months) decides what may be changed. The page and its dialog are in
// f_income_year.h.
#include "corvane_forms_export.h"
#include "c_income_ops.h"
#include "c_income_others_presenter.h"

class CORVANE_FORMS_EXPORT TIncomeYearPresenter : public TIncomeOncePresenter {
public:
    explicit TIncomeYearPresenter(const TIncomeKindDesc& kind);
    // The kind's own operations of its process (made on the page's set-up).
    TIncomeYearOps& Year() const { return *Process->YearOps(); }

    // The hint to enter the regular wages first, when the open month holds no rows.
    void Setup(const TRunState& run) override;
    // RowExists when a new row's person has a row of the tax year; the grid row keeps its flag.
    TStoreResult StoreDialogRow(TIncomeRow& row, bool add, int gridRow, QString* error = nullptr) override;
    // Rows whose year is complete take only the relief; they are listed with 6308032.
    bool EditColumn(const TEditColRec& rec, const QList<int>& rows) override;
    // The row's whole-year flag, determined (and kept in the row) when it is not yet known.
    int WholeYearFlag(int row);
    // The whole-year flag of a row in memory, and setting it.
    static int FlagOf(const TIncomeRow& row);
    static void SetFlag(TIncomeRow& row, int flag);
};
