#pragma once
// Tfrm_income_list: the one list page of the wage-type kinds, built from the kind's description
// and showing the state of its presenter (c_income_presenter.h), where the page's rules live. The
// widgets carry their component names (TLMain, cbSDYF, PnlSearch, edGH …, lblText, Label5,
// lbl_sjynse, ToolButton3 …). Tfrm_income_normal and Tfrm_income_prize are the page with the
// regular wages' and the annual bonus's dialogs; which page a kind opens: c_income_forms.h.
#include "corvane_forms_export.h"
#include "c_income_forms.h"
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
class Tfrm_income_edit;

class CORVANE_FORMS_EXPORT Tfrm_income_list : public Tfrm_income_data {
    Q_OBJECT
public:
    // The page with the kind's presenter (CreateIncomePresenter), or with the given one (a page
    // that keeps its kind's presenter by its own type makes it).
    explicit Tfrm_income_list(const TIncomeKindDesc& kind, QWidget* parent = nullptr);
    Tfrm_income_list(const TIncomeKindDesc& kind, std::unique_ptr<TIncomePresenter> presenter,
                     QWidget* parent = nullptr);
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

    // Set-up (show entry, message 1287, raised in another run) in the run read where the page is
    // shown, reloaded or raised; it becomes the page's Run: the buttons of its mode, then the
    // presenter's set-up.
    void SetupPage(const TRunState& run);
    // The operator's operations, as the buttons run them.
    void BtnSearchClick();
    void BtnClearClick();
    void DeleteSelectedRows();
    void OpenEditDialog(bool add);
    // The page's edit dialog (add mode, or the focused row): the family's here; a kind's page
    // makes its own.
    virtual std::unique_ptr<Tfrm_income_edit> CreateEdit(bool add, bool editable);
    void UpdateEditState();
    TIncomeSearch SearchFields() const;

protected:
    // Raised again in another run (its tab chosen after the month was switched on the main
    // page): set up in the run in force.
    void RunChanged(const TRunState& before) override;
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

// The regular wages' page: the family's with the kind's dialog (Tfrm_income_normal_edit).
class Tfrm_income_normal : public Tfrm_income_list {
    Q_OBJECT
public:
    using Tfrm_income_list::Tfrm_income_list;
    std::unique_ptr<Tfrm_income_edit> CreateEdit(bool add, bool editable) override;
};

class TIncomePrizePresenter;

// The annual bonus's page: the family's with the kind's presenter and dialog (Tfrm_income_prize_edit).
class Tfrm_income_prize : public Tfrm_income_list {
    Q_OBJECT
public:
    explicit Tfrm_income_prize(const TIncomeKindDesc& kind, QWidget* parent = nullptr);
    TIncomePrizePresenter& Prize() const { return prize_; }
    std::unique_ptr<Tfrm_income_edit> CreateEdit(bool add, bool editable) override;

private:
    Tfrm_income_prize(const TIncomeKindDesc& kind, TIncomePrizePresenter* presenter, QWidget* parent);
    TIncomePrizePresenter& prize_;
};

// The open page of a kind (null when none), and the page made for it when none is open: the one
// of its registered forms (c_income_forms.h), else the family's (the pay-month-alone family's for
// the kinds entered for the pay month alone).
CORVANE_FORMS_EXPORT Tfrm_income_list* IncomePage(int kindNo);
Tfrm_income_list* EnsureIncomePage(const TIncomeKindDesc& kind);
