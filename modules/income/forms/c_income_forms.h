#pragma once
// The forms of the wage-type kinds: which presenter and list page a kind opens.
//
// Every kind has the family's presenter, list page and edit dialog (c_income_presenter.h,
// f_income_list.h, f_income_edit.h), or, when its description says it is entered for the pay
// month alone (TIncomeKindDesc::payMonthAlone), those of that family (f_income_others.h). A page
// class with code of its own registers its forms once, under its class name, in its own source;
// a kind opens it when its description names that class (TIncomeKindDesc::pageClass), as its
// process is the class the description names (CreateIncomeProcess). No kind is registered: a kind
// added later that shares a page names it. A page makes its edit dialog (Tfrm_income_list::
// CreateEdit), and a page that needs its kind's presenter makes that presenter itself and keeps it
// by its own type.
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
bool RegisterIncomeForms(const char* pageClass, const TIncomeKindForms& forms);
// The forms of page class Page (its presenter Presenter), under the page's class name:
//   const bool formsRegistered = RegisterIncomeForms<Tfrm_income_year, TIncomeYearPresenter>();
template <class Page, class Presenter>
bool RegisterIncomeForms()
{
    return RegisterIncomeForms(
        Page::staticMetaObject.className(),
        {.presenter = [](const TIncomeKindDesc& kind) -> std::unique_ptr<TIncomePresenter> {
             return std::make_unique<Presenter>(kind);
         },
         .page = [](const TIncomeKindDesc& kind) -> Tfrm_income_list* { return new Page(kind); }});
}
// The registered forms of the page class the kind's description names; null when it has none of
// its own.
const TIncomeKindForms* IncomeKindForms(const TIncomeKindDesc& kind);
