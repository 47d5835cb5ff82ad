#pragma once
// The several-months bonus of persons without domicile (item 0104): what its page and dialog add
// to the family's. The page shows the country, searches by it and has no paging and no
// whole-month clearing; days and bonus can be typed in the grid or in the dialog, where the days
// in China must be a whole number of half days within the period. The grid takes a row only once
// the database did.
#include "corvane_forms_export.h"
#include "c_income_foreignprize_presenter.h"
#include "f_income_edit.h"
#include "f_income_list.h"

class QLabel;

class CORVANE_FORMS_EXPORT Tfrm_income_foreignprize : public Tfrm_income_list {
    Q_OBJECT
public:
    explicit Tfrm_income_foreignprize(const TIncomeKindDesc& kind, QWidget* parent = nullptr);
    TTesselComboBox* cbGJ = nullptr;
    TIncomeForeignPrizePresenter& Prize() const { return prize_; }
    std::unique_ptr<Tfrm_income_edit> CreateEdit(bool add, bool editable) override;

protected:
    QVariantList rowValues(const TIncomeRow& row) const override;

private:
    Tfrm_income_foreignprize(const TIncomeKindDesc& kind, TIncomeForeignPrizePresenter* presenter, QWidget* parent);
    void adjust();
    TIncomeForeignPrizePresenter& prize_;
};

class CORVANE_FORMS_EXPORT Tfrm_income_foreignprize_edit : public Tfrm_income_edit {
    Q_OBJECT
public:
    // `prize`: the page's presenter, by its kind's type.
    Tfrm_income_foreignprize_edit(Tfrm_income_list& page, TIncomeForeignPrizePresenter& prize, bool add,
                                  bool editable, QWidget* parent = nullptr);
    TIncomeForeignPrizePresenter& PrizePage;

    QLabel* lbGJ = nullptr;

    TIncomeRow GetRow() const override;
    void ShowRow(const TIncomeRow& row) override;
    void RecDataExit(TTozzelEdit* edit) override;
    void BtnSaveClick() override;

protected:
    QString editName(const QString& field) const override;
    int domicileKind() const override { return 2; }
    bool allStatuses() const override { return false; }
    QWidget* fieldWidget(const TKindColumn& c) override;
    void fillTaxpayerRow() override;
    void reject() override;
};
