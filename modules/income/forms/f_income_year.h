#pragma once
// The special industries' whole-year wages (0106): the list page, its presenter and the edit
// dialog. A row covers the tax year that the pay month closes; its whole-year flag (-1 not yet
// known, 0 no, 1 the person's wage rows cover the twelve months) decides what may be changed:
// with the year's wages complete only the relief (JMSE). Built on the pages of the pay month
// alone (f_income_others.h).
#include "corvane_forms_export.h"
#include "f_income_others.h"

class TIncomeYearProcess;

class CORVANE_FORMS_EXPORT TIncomeYearPresenter : public TIncomeOncePresenter {
public:
    explicit TIncomeYearPresenter(const TIncomeKindDesc& kind);
    TIncomeYearProcess& Year() const;

    // The hint to enter the regular wages first, when the open month holds no rows.
    void Setup() override;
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

class CORVANE_FORMS_EXPORT Tfrm_income_year : public Tfrm_income_other {
    Q_OBJECT
public:
    explicit Tfrm_income_year(const TIncomeKindDesc& kind, QWidget* parent = nullptr);
    TIncomeYearPresenter& YearPresenter() const { return static_cast<TIncomeYearPresenter&>(*Presenter); }
    // The cells of the focused row that may be edited: only the relief for a complete year.
    void LockCells(int row);
};

class Tfrm_income_year_edit : public Tfrm_income_other_edit {
    Q_OBJECT
public:
    using Tfrm_income_other_edit::Tfrm_income_other_edit;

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
