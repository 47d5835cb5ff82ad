#pragma once
// The pages of the kinds entered for the pay month alone (0106 to 0111) without their widgets:
// the family's page with the kind's messages, imports straight to the column mapping, and the
// kind's refusal of a second row of a person. The pages and dialogs are in f_income_others.h.
#include "corvane_forms_export.h"
#include "c_income_presenter.h"

// The numbered message `code` with its parameter text, or `literal` when the code is 0.
CORVANE_FORMS_EXPORT QString OnceMsg(int code, const QString& literal, const QString& param = {});

// The presenter of these pages: the family's with the kind's messages (their imports go straight
// to the column mapping) and the kind's refusals of a stored row.
class TIncomeOncePresenter : public TIncomePresenter {
public:
    explicit TIncomeOncePresenter(const TIncomeKindDesc& kind);

    // RowExists when a new row's person already has one (CheckRowExists), else the family's store.
    TStoreResult StoreDialogRow(TIncomeRow& row, bool add, int gridRow, QString* error = nullptr) override;
    // The first row with taxable income but a rate of 0 (annuity: the page does not close); -1 none.
    int RowWithoutRate() const;
};
