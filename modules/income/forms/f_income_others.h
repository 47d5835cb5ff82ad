#pragma once
// The pages and edit dialogs of the kinds entered for the pay month alone: the special industries'
// whole year (0106, f_income_year.h) and the one-off kinds internal retirement (0107), contract
// termination (0108), stock options (0109), enterprise annuity (0110) and early retirement (0111).
//
// The six are alike: one month in the month bar, no paging, no clearing of the month, the
// selected rows deleted, imports of text and Excel files straight to the column mapping, and a
// dialog that refuses a row without its income, a person without work or ID number and a second
// row of a person. What differs (their numbered messages, the field that must not be 0, whom the
// look-ups find, the controls of their own) stands in the kind's description (codes,
// onceDialog); the code of a kind is only what its rows add (the wage of the month, the
// foreigners' deduction, the stock options' sums of the year, the annuity's rates).
#include "c_income_others_presenter.h"
#include "f_income_edit.h"
#include "f_income_list.h"

class QComboBox;
class QDateEdit;
class TTesselComboBox;

// The list page of these kinds.
class Tfrm_income_other : public Tfrm_income_list {
    Q_OBJECT
public:
    explicit Tfrm_income_other(const TIncomeKindDesc& kind, QWidget* parent = nullptr);
    TIncomeOncePresenter& Once() const { return once_; }
    std::unique_ptr<Tfrm_income_edit> CreateEdit(bool add, bool editable) override;

protected:
    // The page with a presenter of the family's (the whole year's).
    Tfrm_income_other(const TIncomeKindDesc& kind, TIncomeOncePresenter* presenter, QWidget* parent);
    void ExecuteAction(TPageAction action) override;
    // The tool bar of these pages (after every state change).
    virtual void adjustToolbar();

private:
    TIncomeOncePresenter& once_;
};

// The edit dialog of the one-off kinds (and the base of the special industries' dialog).
class Tfrm_income_other_edit : public Tfrm_income_edit {
    Q_OBJECT
public:
    Tfrm_income_other_edit(Tfrm_income_list& page, bool add, bool editable, QWidget* parent = nullptr);

    TTesselComboBox* cbGDYFS = nullptr;    // stock options: the prescribed months
    TTesselComboBox* cbFYKCBZ = nullptr;   // contract termination, early retirement: the deduction
    TTesselComboBox* cbSl = nullptr;       // annuity: the rate
    QDateEdit* DTQSRQ = nullptr;           // annuity: the period's start and end
    QDateEdit* DTZZRQ = nullptr;

    TIncomeRow GetRow() const override;
    void ShowRow(const TIncomeRow& row) override;
    void BtnSaveClick() override;
    void PrevNextClick(int step);
    // Annuity: the rates of a month from the rate table ("sl" of the answer); false when none.
    bool LoadRateList(const QString& month);
    // Annuity: a period date left. Before 2010 the period is the whole year and its rates are those
    // of its December; otherwise whole months of one year, with the accounting month's rates.
    void PeriodDateLeft(bool start);
    // Annuity: the rate is picked only for a period ending before 2010.
    void UpdateRateState();
    // The residents' (true) or foreigners' standard of the person in the pay month; ok false when
    // the foreigners' register could not be read.
    bool IsNotForeigner(int zzlx, const QString& zzhm, bool& ok) const;

protected:
    QString editName(const QString& field) const override;
    int domicileKind() const override { return Kind.onceDialog.domicile; }
    bool allStatuses() const override { return true; }
    bool allTaxpayers() const override { return Kind.onceDialog.allTaxpayers; }
    bool isInput(const TKindColumn& c) const override;
    QWidget* fieldWidget(const TKindColumn& c) override;
    void fillTaxpayerRow() override;
    void applyEditability() override;
    void takeSnapshot() override;
    bool looksUpOnLeaving(const QLineEdit* line, const QWidget* next) const override;
    // The person's row of the year or period exists already: true after the message.
    virtual bool refuseExisting(const TIncomeRow& row);
    // What the kind checks of a new row before it is stored (the month's wage): true to refuse.
    virtual bool refuseNewRow(TIncomeRow& row);
    bool zeroIncome(bool focus);
    bool rateMissing(const TIncomeRow& row) const;
    void offerStandards(bool resident);
    void recalcFromCombo(QComboBox* combo, int mode);
    double standardOf(bool resident, bool ocean) const;
    void createPeriodPickers();

    bool wired_ = false;
    bool hasDeclared_ = false;
    bool resident_ = true;
};
