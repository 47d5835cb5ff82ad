#pragma once
// The special industries' whole-year wages (0106): the list page and the edit dialog (the page
// rules: c_income_year_presenter.h). A row covers the tax year that the pay month closes; its
// whole-year flag (-1 not yet known, 0 no, 1 the twelve months' wage rows) decides what may change:
// with the year's wages complete only the relief (JMSE). Built on the pages of the pay month
// alone (f_income_others.h).
#include "corvane_forms_export.h"
#include "c_income_year_presenter.h"
#include "f_income_others.h"

class CORVANE_FORMS_EXPORT Tfrm_income_year : public Tfrm_income_other {
    Q_OBJECT
public:
    explicit Tfrm_income_year(const TIncomeKindDesc& kind, QWidget* parent = nullptr);
    TIncomeYearPresenter& YearPresenter() const { return year_; }
    // The cells of the focused row that may be edited: only the relief for a complete year.
    void LockCells(int row);
    std::unique_ptr<Tfrm_income_edit> CreateEdit(bool add, bool editable) override;

private:
    Tfrm_income_year(const TIncomeKindDesc& kind, TIncomeYearPresenter* presenter, QWidget* parent);
    TIncomeYearPresenter& year_;
};

class Tfrm_income_year_edit : public Tfrm_income_other_edit {
    Q_OBJECT
public:
    // `year`: the page's presenter, by its kind's type.
    Tfrm_income_year_edit(Tfrm_income_list& page, TIncomeYearPresenter& year, bool add, bool editable,
                          QWidget* parent = nullptr);
    TIncomeYearPresenter& YearPage;

    TIncomeRow GetRow() const override;
    void ShowRow(const TIncomeRow& row) override;
    // Flag 1 fixes the nine amounts (the relief stays open); 0 opens them.
    void ApplyWholeYearFlag(int flag);
    // The yearly deduction of a person without wage rows: the twelve months' standards summed.
    double YearStandard(bool resident) const;

protected:
    void fillTaxpayerRow() override;
    void applyEditability() override;
    TIncomeRow gridRow(int i) const override;
    bool refuseExisting(const TIncomeRow& row) override;
};
