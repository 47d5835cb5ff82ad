#pragma once
// The foreigners' wage page (item 0102) and its dialogs: what they add to the family's page and
// edit dialog.
//
// Page: a country column and a country search field, the formula column, no cell edited in
// place; every row taken from the grid is the grid's amounts over the stored details of its key
// (days, yuan amounts, currency entries, exempt items). The toolbar's delete removes the chosen
// persons' rows of the month and exactly those leave the grid.
//
// Edit dialog: the formula is chosen here; the wage total and the exempt total come from the two
// detail dialogs. The dialog keeps its own row, in which the values it does not show live
// between the detail dialogs and the save; unsaved changes are found by comparing that row, every
// currency entry included, with a snapshot of it.
//
// Wage details (Tfrm_income_foreign_gzxj): days of the period, days in China and abroad, yuan
// and the currency entries of the four payment sides (earned in China or abroad, paid by an
// employer in China or abroad), at most nine a side. Every entry is shown, read and checked;
// the first of a side lives in the row's own fields, the others in the side's list.
// Exempt items (Tfrm_income_foreign_msxm): the nine allowances.
#include "corvane_forms_export.h"
#include "c_income_foreign_presenter.h"
#include "f_CustomDlg.h"
#include "f_income_edit.h"
#include "f_income_list.h"

#include <array>
#include <functional>

class QLabel;
class QTableWidget;
class QToolButton;

// ---- Page ----------------------------------------------------------------------------------

// The country search field of the foreigners' pages, beside the other search fields: the chosen
// country's code goes into `country` ("" for any), and 清除 resets it.
TTesselComboBox* AddCountrySearch(Tfrm_income_list& page, QString& country);

class CORVANE_FORMS_EXPORT Tfrm_income_foreign : public Tfrm_income_list {
    Q_OBJECT
public:
    explicit Tfrm_income_foreign(const TIncomeKindDesc& kind, QWidget* parent = nullptr);

    TTesselComboBox* cbGJ = nullptr;   // country of the search ("－请选择－": any)
    TIncomeForeignPresenter& Foreign() const { return foreign_; }
    // The toolbar's delete: the selected persons, or the focused one when none is selected.
    void DeletePersons();
    std::unique_ptr<Tfrm_income_edit> CreateEdit(bool add, bool editable) override;

protected:
    QVariantList rowValues(const TIncomeRow& row) const override;

private:
    Tfrm_income_foreign(const TIncomeKindDesc& kind, TIncomeForeignPresenter* presenter, QWidget* parent);
    void fillCountries();
    TIncomeForeignPresenter& foreign_;
};

// ---- Edit dialog ---------------------------------------------------------------------------

class CORVANE_FORMS_EXPORT Tfrm_income_foreign_edit : public Tfrm_income_edit {
    Q_OBJECT
public:
    // `foreign`: the page's presenter, by its kind's type.
    Tfrm_income_foreign_edit(Tfrm_income_list& page, TIncomeForeignPresenter& foreign, bool add, bool editable,
                             QWidget* parent = nullptr);
    TIncomeForeignPresenter& ForeignPage;

    TTesselComboBox* cbSYGS = nullptr;
    QLabel* lbGJ = nullptr;
    TModalSpeedButton* btnGZXJXX = nullptr;
    TModalSpeedButton* btnMSXMXX = nullptr;

    TIncomeRow GetRow() const override;
    void ShowRow(const TIncomeRow& row) override;
    void BtnSaveClick() override;
    void BtnGZXJXXClick();
    void BtnMSXMXXClick();
    // The dialog's own row (what the detail dialogs edit).
    const TIncomeRow& DialogRow() const { return row_; }

protected:
    QString editName(const QString& field) const override;
    bool isInput(const TKindColumn& c) const override;
    int fieldTag(const QString& field) const override;
    int domicileKind() const override { return 2; }
    QWidget* fieldWidget(const TKindColumn& c) override;
    TIncomeRow gridRow(int i) const override;
    void fillTaxpayerRow() override;
    void applyEditability() override;
    void takeSnapshot() override;
    void reject() override;

private:
    void formulaChosen();
    int oldFormula_ = 0;
};

// ---- Detail dialogs ------------------------------------------------------------------------

class CORVANE_FORMS_EXPORT Tfrm_income_foreign_gzxj : public Tfrm_CustomDlg {
    Q_OBJECT
public:
    Tfrm_income_foreign_gzxj(const QString& caption, TIncomeProcess& process, const TIncomeRow& row,
                             QWidget* parent = nullptr);

    static constexpr int kMaxEntries = 9;
    TIncomeProcess& Process;
    bool Editable = true;

    QLabel* lbDYTS = nullptr;
    TTozzelEdit* edJNTS = nullptr;
    TTozzelEdit* edRMB1 = nullptr;
    TTozzelEdit* edJWTS = nullptr;
    TTozzelEdit* edRMB2 = nullptr;
    QLabel* lbGZXJZE = nullptr;
    QWidget* pnlJWSD = nullptr;
    TModalSpeedButton* btnSave = nullptr;
    std::array<QTableWidget*, 4> Sides{};       // cxJNSDJNZF, cxJNSDJWZF, cxJWSDJNZF, cxJWSDJWZF
    std::array<QToolButton*, 4> AddButtons{};   // "+"
    std::array<QToolButton*, 4> DelButtons{};   // "-"

    TIncomeRow Row() const { return row_; }
    void ShowRow();
    // Controls into the row (every entry of every side); false with the message shown when a
    // day count is no number.
    bool GetRow();
    // Side n (1-4): entries added and removed as the "+" and "-" buttons do.
    void AddEntry(int side);
    void RemoveEntry(int side, int entry);
    // Sets entry `entry` of side n (currency by name) as typed in its grid, then recomputes.
    void SetEntry(int side, int entry, const QString& currency, double amount, double rate);
    // Leaving an edit: checks and recomputes after a change.
    void RecDataExit(TTozzelEdit* edit);
    // Every entry of the sides the formula offers; false with the message shown.
    bool CheckCurrencySides();
    void BtnSaveClick();
    bool SkipNext = false;

private:
    void buildSide(int side, QWidget* parent, const QString& payer);
    void updateSideButtons(int side);
    void recompute(int mode);
    void sideChanged(int side);
    QStringList currencyNames_;
    TIncomeRow row_;
    bool showing_ = false, changed_ = false;
    double oldValue_ = 0;
};

class Tfrm_income_foreign_msxm : public Tfrm_CustomDlg {
    Q_OBJECT
public:
    Tfrm_income_foreign_msxm(const QString& caption, TIncomeProcess& process, const TIncomeRow& row,
                             QWidget* parent = nullptr);

    TIncomeProcess& Process;
    QMap<QString, TTozzelEdit*> Edits;   // ZFBT … QTFY
    QLabel* lbMSXMHJ = nullptr;
    TModalSpeedButton* btnSave = nullptr;

    TIncomeRow Row() const { return row_; }
    void ShowRow();
    void RecDataExit(TTozzelEdit* edit);
    void BtnSaveClick();
    bool SkipNext = false;

private:
    TIncomeRow row_;
    bool showing_ = false, changed_ = false;
    double oldValue_ = 0;
};

// Open the detail dialogs on the row; true (and the row replaced) when closed with "保存".
bool ShowIncomeForeignGzxj(const QString& caption, TIncomeProcess& process, TIncomeRow& row);
bool ShowIncomeForeignMsxm(const QString& caption, TIncomeProcess& process, TIncomeRow& row);
// Tests reach a running detail dialog through this hook.
CORVANE_FORMS_EXPORT void SetForeignDetailHook(std::function<void(Tfrm_CustomDlg&)> hook);
