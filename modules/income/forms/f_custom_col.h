#pragma once
// The two column dialogs of the list pages' grids: the column chooser (Tfrm_Custom_col, which
// optional columns show) and the whole-column editor (Tfrm_edit_col: one column, an operation
// and a value). Both take the grid and know nothing of the kind beyond its columns: a column's
// caption names it, its tag without sign is the row item it edits, a negative tag keeps it out
// of the chooser, and the fixed identity columns are never offered.
//
// Tests drive the modal dialogs through SetColumnDialogHook (called once the dialog runs).
#include "corvane_forms_export.h"
#include "c_business_mgr.h"
#include "f_CustomDlg.h"

#include <functional>

class QListWidget;
class QMenu;
class QToolButton;
class TTesselCheckBox;
class TTesselComboBox;
class TTozzelEdit;
class TTreeListGrid;

class CORVANE_FORMS_EXPORT Tfrm_Custom_col : public Tfrm_CustomDlg {
    Q_OBJECT
public:
    explicit Tfrm_Custom_col(TTreeListGrid* grid, QWidget* parent = nullptr);
    QListWidget* RzCheckList1 = nullptr;
    TModalSpeedButton* ModalSpeedButton1 = nullptr;   // 确定
    TModalSpeedButton* ModalSpeedButton2 = nullptr;   // 全选
    TModalSpeedButton* ModalSpeedButton3 = nullptr;   // 全不选
    bool ChangedFlag = false;
    void FillList();
    void ApplyChoice();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TTreeListGrid* grid_;
    bool boxClicked_ = false;   // the click being handled ticked a check box itself
    bool ticking_ = false;      // the dialog itself sets ticks
};

class CORVANE_FORMS_EXPORT Tfrm_edit_col : public Tfrm_CustomDlg {
    Q_OBJECT
public:
    explicit Tfrm_edit_col(TTreeListGrid* grid, QWidget* parent = nullptr);
    TTesselComboBox* CBoxCol = nullptr;
    QToolButton* BtnOperater = nullptr;
    QMenu* PopupMenu1 = nullptr;
    TTozzelEdit* EditValue = nullptr;
    TTesselCheckBox* CKBoxMutiLines = nullptr;
    TModalSpeedButton* ModalSpeedButton1 = nullptr;   // 确定
    int Operation = 1;

    void FillColumns();
    void CBoxColSelect();
    void SetOperation(int op);
    // Checks the choice; false (the message shown) keeps the dialog open.
    bool ModalSpeedButton1Click();
    // The record of the confirmed choice.
    TEditColRec Record() const;

private:
    TTreeListGrid* grid_;
};

// Shows the chooser; applies a confirmed change to the grid.
CORVANE_FORMS_EXPORT void ShowCustomCol(TTreeListGrid* grid, const QString& title);
// Asks for a whole-column edit; true with the record filled when confirmed.
bool ShowEditCol(TTreeListGrid* grid, const QString& title, TEditColRec& rec);
CORVANE_FORMS_EXPORT void SetColumnDialogHook(std::function<void(Tfrm_CustomDlg&)> hook);
