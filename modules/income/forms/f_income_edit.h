#pragma once
// Tfrm_income_edit: the one edit dialog of the wage-type kinds, built from the kind's columns:
// the person's identity (work number, name, ID type, ID number), the period and month labels,
// an amount edit for every column the operator types and a label for every computed one. Each
// amount left is recomputed through the page's process object; a refused value goes back and
// swallows the next click on 保存, 上一条 or 下一条. The page's grid changes only after the
// database took the row. Tfrm_income_normal_edit and Tfrm_income_prize_edit are what the
// regular wages and the annual bonus add.
#include "corvane_forms_export.h"
#include "c_income_presenter.h"
#include "f_CustomDlg.h"

#include <QMap>

class QGridLayout;
class QLabel;
class QLineEdit;
class QWidget;
class TModalSpeedButton;
class TTesselComboBox;
class TTozzelEdit;
class Tfrm_income_list;
class TIncomePrizeOps;

class CORVANE_FORMS_EXPORT Tfrm_income_edit : public Tfrm_CustomDlg {
    Q_OBJECT
public:
    Tfrm_income_edit(Tfrm_income_list& page, bool add, bool editable, QWidget* parent = nullptr);

    TIncomePresenter& Page;
    TIncomeProcess& Process;
    const TIncomeKindDesc& Kind;
    bool AddMode;
    bool Editable;
    int GridRow = -1;   // the page's row shown (edit mode)

    TTozzelEdit* edGH = nullptr;
    TTesselComboBox* cbXM = nullptr;
    QLabel* lbZZLX = nullptr;
    TTesselComboBox* lbZZHM = nullptr;
    QLabel* lbQSRQ = nullptr;
    QLabel* lbZZRQ = nullptr;
    QLabel* lbSDYF = nullptr;
    TTesselComboBox* lbFYKCBZ = nullptr;   // the deduction choice (regular wages)
    TModalSpeedButton* btnSave = nullptr;
    TModalSpeedButton* BtnPrev = nullptr;
    TModalSpeedButton* BtnNext = nullptr;
    QMap<QString, TTozzelEdit*> Edits;     // by row field
    QMap<QString, QLabel*> Labels;         // by row field

    // Builds the controls and shows the first row; call once after construction.
    void Prepare();
    virtual TIncomeRow GetRow() const;
    virtual void ShowRow(const TIncomeRow& row);
    // Leaving an amount field (also Enter): recomputes when it changed.
    virtual void RecDataExit(TTozzelEdit* edit);
    void FindByWorkNumber();
    void FindByName();
    void FindByIdNumber();
    virtual void BtnSaveClick();
    void BtnPrevClick();
    void BtnNextClick();
    bool SkipNext = false;
    bool Changed = false;
    QString Snapshot;

protected:
    // What a kind changes.
    virtual QString editName(const QString& field) const;
    virtual bool isInput(const TKindColumn& c) const;
    virtual int fieldTag(const QString& field) const;
    virtual int domicileKind() const { return 0; }
    virtual bool allStatuses() const { return true; }
    // Whether the look-ups also find taxpayers who are not employed.
    virtual bool allTaxpayers() const { return false; }
    virtual void fillTaxpayerRow();
    virtual void applyEditability();
    // Whether an edit of the field stays disabled in self-check mode (applyEditability).
    virtual bool fixedInSelfCheck(const QString& field) const;
    // A kind's own control for a column (placed with the column's caption); null: the usual one.
    virtual QWidget* fieldWidget(const TKindColumn& c) { (void)c; return nullptr; }
    // The page's row `i` as the dialog takes it (a kind may add what the grid does not hold).
    virtual TIncomeRow gridRow(int i) const;
    // The order the Tab key walks the fields in (the kind's own; by default the order they were made).
    virtual void orderTabs() {}
    // Whether closing looks for unsaved changes (the regular wages only with a person shown).
    virtual bool checksOnClose() const { return true; }
    // An amount typed and not yet left is computed before the dialog is compared or saved.
    void leaveChangedField();
    // The family's save of the shown row once it changed: a person must be given and the month
    // open; a new row's person must be a taxpayer of the kind without a row of the period; the row
    // goes to the page's store (the grid takes it once the database did), then the next entry.
    void saveShownRow(TIncomeRow& row);
    void reject() override;
    // Leaving 工号, 姓名 or 证照号码 with another text than on entering looks the person up.
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Whether leaving the identity field `line` for the widget `next` looks the person up.
    virtual bool looksUpOnLeaving(const QLineEdit* line, const QWidget* next) const;
    virtual void takeSnapshot();
    // The look-up of the typed person: a new row of the kind with the identity fields, over the
    // person's declared row in self-check mode (`declared`: whether there was one).
    TIncomeRow identityRow(bool* declared = nullptr);
    // Add mode, the same person looked up again: the amounts the kind keeps of what was typed
    // (TKindEditFields::kept, as last left) go back into the row. samePersonAgain: the row's person
    // is the one last looked up, in add mode. rememberPerson: the person and those amounts of the
    // shown row, after a look-up. keepAmounts: those amounts as they are now.
    bool samePersonAgain(const TIncomeRow& row) const;
    void restoreKeptAmounts(TIncomeRow& row) const;
    void rememberPerson(const TIncomeRow& row);
    void keepAmounts(const TIncomeRow& row);
    void showNextEntry(const TIncomeRow& saved);
    // The row stored and put in the grid, which takes it only once the database did; a failure is
    // told. An added row is logged and the next blank entry shown; an edited one is confirmed and
    // becomes the dialog's unchanged state.
    bool storeAdded(TIncomeRow& row);
    void storeEdited(TIncomeRow& row);
    void lookUp(const QString& gh, const QString& xm, const QString& zzhm, int by);
    void updateNav();
    void moveTo(int row);

    TIncomeRow row_;
    QMap<TTozzelEdit*, double> oldValue_;
    bool showing_ = false;
    bool exiting_ = false;   // RecDataExit is running
    QString enterText_;      // the identity field's text when it was entered (or last looked up)
    bool identityTyped_ = false;   // the operator typed into the identity field since entering it
    int lastZZLX_ = -2;            // the person last looked up (none: -2)
    QString lastZZHM_;
    QMap<QString, double> kept_;   // the amounts kept for a repeated look-up of that person

private:
    // The phases of Prepare. The fields: the identity and period labels, then a control for every
    // column the kind shows (an edit for what the operator types, a label for the rest), placed
    // in the grid. The buttons: 上一条, 下一条 and 保存 in the button bar. The look-ups: the
    // identity fields find the person on Enter, on a choice and on leaving, and typing in one
    // empties the others. The first row: a new one (add mode) or the page's focused row, shown
    // with the dialog's state.
    struct TFieldGrid;
    void buildIdentityFields(TFieldGrid& grid);
    void buildColumnFields(TFieldGrid& grid);
    void buildButtons();
    void connectLookUps();
    void showFirstRow();
};

class Tfrm_income_normal_edit : public Tfrm_income_edit {
    Q_OBJECT
public:
    using Tfrm_income_edit::Tfrm_income_edit;
    void BtnSaveClick() override;

protected:
    int domicileKind() const override { return 1; }
    bool allStatuses() const override { return false; }
    QWidget* fieldWidget(const TKindColumn& c) override;
    void orderTabs() override;
    bool checksOnClose() const override;
};

class Tfrm_income_prize_edit : public Tfrm_income_edit {
    Q_OBJECT
public:
    // `prize`: the bonus's own operations of the page's process.
    Tfrm_income_prize_edit(Tfrm_income_list& page, TIncomePrizeOps& prize, bool add, bool editable,
                           QWidget* parent = nullptr);
    TIncomePrizeOps& Prize;
    void BtnSaveClick() override;
    // In add mode the typed bonus and reduction are kept for a repeated look-up of the person.
    void RecDataExit(TTozzelEdit* edit) override;

protected:
    QString editName(const QString& field) const override;
    void fillTaxpayerRow() override;
    bool fixedInSelfCheck(const QString& field) const override;
};

// Opens the page's edit dialog (Tfrm_income_list::CreateEdit) modally (add mode or the focused
// row). Tests reach the running dialog through SetIncomeEditHook.
void ShowIncomeEdit(Tfrm_income_list& page, bool add, bool editable);
CORVANE_FORMS_EXPORT void SetIncomeEditHook(std::function<void(Tfrm_income_edit&)> hook);
