#pragma once
// Tfrm_income_list: the one list page of the wage-type kinds, built from the kind's description
// and showing the state of its presenter (c_income_presenter.h), where the page's rules live. The
// widgets carry their component names (TLMain, cbSDYF, PnlSearch, edGH …, lblText, Label5,
// lbl_sjynse, ToolButton3 …). Tfrm_income_normal and Tfrm_income_prize are the page under the
// class names of their kinds; every other kind opens the generic page until its own is written.
#include "corvane_forms_export.h"
#include "c_income_presenter.h"
#include "f_income_data.h"

#include <memory>

class QLabel;
class QMenu;
class QToolButton;
class QWidget;
class TModalSpeedButton;
class TTesselComboBox;
class TTozzelEdit;
class TTreeListGrid;

class CORVANE_FORMS_EXPORT Tfrm_income_list : public Tfrm_income_data {
    Q_OBJECT
public:
    explicit Tfrm_income_list(const TIncomeKindDesc& kind, QWidget* parent = nullptr);
    ~Tfrm_income_list() override;

    const TIncomeKindDesc& Kind;
    std::unique_ptr<TIncomePresenter> Presenter;

    TTreeListGrid* TLMain = nullptr;
    QWidget* PnlSearch = nullptr;
    TTozzelEdit* edGH = nullptr;
    TTozzelEdit* edXM = nullptr;
    TTesselComboBox* cbZZLX = nullptr;
    TTozzelEdit* edZZHM = nullptr;
    TModalSpeedButton* btnSearch = nullptr;
    TModalSpeedButton* btnClear = nullptr;
    TTesselComboBox* cbSDYF = nullptr;
    QToolButton* sbtnFirst = nullptr;
    QToolButton* sbtnPrevious = nullptr;
    QToolButton* sbtnNext = nullptr;
    QToolButton* sbtnLast = nullptr;
    QLabel* Label5 = nullptr;
    QLabel* lblText = nullptr;
    QLabel* lbl_sjynse = nullptr;
    QAction* ActDeleteRows = nullptr;   // tool button ToolButton3 "删除"
    QMenu* MenuDc = nullptr;
    QAction* DcDy = nullptr;
    QAction* DcQb = nullptr;

    // Set-up (show entry and message 1287).
    void SetupPage();
    // The operator's operations, as the buttons run them.
    void BtnSearchClick();
    void BtnClearClick();
    void DeleteSelectedRows();
    void OpenEditDialog(bool add);
    void UpdateEditState();
    TIncomeSearch SearchFields() const;

protected:
    void ExecuteAction(TPageAction action) override;
    void closeEvent(QCloseEvent* e) override;
    // The grid values of a row in column order (a kind shows its own codes by name).
    virtual QVariantList rowValues(const TIncomeRow& row) const;

private:
    void buildControls();
    void writeRow(int row);
    void refreshRows();
    void refreshState();
    void onCellEdited(int row, int col);
    void onFocusedRowChanged(int row);
    void onFocusedColumnChanged(int col);
    // Sets the host's help page and tells the main window when it changed.
    void showHelp(const QString& page);
    bool eventFilter(QObject* watched, QEvent* event) override;
    QLabel* monthLabel_ = nullptr;
    int lastRow_ = -1;
    bool loading_ = false;
    QString lastHelp_;
};

class Tfrm_income_normal : public Tfrm_income_list {
    Q_OBJECT
public:
    using Tfrm_income_list::Tfrm_income_list;
};

class Tfrm_income_prize : public Tfrm_income_list {
    Q_OBJECT
public:
    using Tfrm_income_list::Tfrm_income_list;
};

// The open page of a kind (null when none), and the page made for it when none is open.
CORVANE_FORMS_EXPORT Tfrm_income_list* IncomePage(int kindNo);
Tfrm_income_list* EnsureIncomePage(const TIncomeKindDesc& kind);
// A kind whose page adds to the generic one registers its maker from its own source.
using TIncomePageMaker = Tfrm_income_list* (*)(const TIncomeKindDesc& kind);
bool RegisterIncomePage(int kindNo, TIncomePageMaker maker);
