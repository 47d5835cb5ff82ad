#pragma once
// The forms of the wage-type kinds: which presenter and list page a kind opens.
//
// Every kind has the family's presenter, list page and edit dialog (c_income_presenter.h,
// f_income_list.h, f_income_edit.h), or, when its description says it is entered for the pay
// month alone (TIncomeKindDesc::payMonthAlone), those of that family (f_income_others.h). A kind
// whose forms have code of their own registers them once, from its own source; its page makes
// its edit dialog (Tfrm_income_list::CreateEdit), and a page that needs its kind's presenter makes
// that presenter itself and keeps it by its own type.
#include <memory>

struct TIncomeKindDesc;
class TIncomePresenter;
class Tfrm_income_list;

struct TIncomeKindForms {
    // The kind's presenter, for its page and for the presenter alone (tests, other pages).
    std::unique_ptr<TIncomePresenter> (*presenter)(const TIncomeKindDesc& kind) = nullptr;
    // The kind's list page; null: the family's page with the presenter above.
    Tfrm_income_list* (*page)(const TIncomeKindDesc& kind) = nullptr;
};
bool RegisterIncomeForms(int kindNo, const TIncomeKindForms& forms);
// The registered forms of a kind; null when it has none of its own.
const TIncomeKindForms* IncomeKindForms(int kindNo);
