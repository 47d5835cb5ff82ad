#pragma once
// The list pages of Sabrel: one page class driven by a kind description (table, category,
// columns, search fields, rule key, report template, paging), shown as Tfrm_income_unnormal for
// the non-wage items and Tfrm_LimitedSalesStock for the restricted-share transfers. Widgets carry
// their component names (TL, PnlSearch, EdtXM, EdtSDXM, edtZQZH, EdtZZLX, EdtZZHM, BtnPanelFind,
// ModalSpeedButton1, LBYF, sbtnFirst …, Label6, lblText, lbl_sjynse; actions ActAdd …).
#include "sabrel_export.h"
#include "Dorneth.h"
#include "c_nonwage_presenter.h"
#include "nonwage/UnitSelfDef.h"
#include "Rembow.h"
#include "f_CustomForm.h"

#include <QString>
#include <functional>

class QAction;
class QLabel;
class QMenu;
class QSpinBox;
class QToolButton;
class QWidget;
class TModalSpeedButton;
class TTesselComboBox;
class TTozzelEdit;
class TTreeListGrid;
class TNonWagePage;
class TPagingBar;

// What tells the two pages apart.
struct TNonWagePageKind {
    int Category = 0;              // declaration category marked after changes
    QString Table;                 // detail table
    QString Caption;               // captions of the progress, the import wizard and the chooser
    QString PageCaption;           // the page's title
    QString RuleKey;               // import rule key
    QString Report;                // template under report/
    QString ImportTitle, ExportTitle;
    QString ModifyNoneText;        // warning when "修改" is pressed without a row
    bool Paged = false;            // list in pages of 100 rows
    bool FrozenBand = false;       // the leading identity columns stay while the others scroll
    bool ItemSearch = false;       // search by item (non-wage) or by securities account
    int SearchMaxLen = 20;
    int IdColumn = 0, AgentColumn = 0;
    QList<TTreeListColumn> (*Columns)() = nullptr;
    bool (*Load)(const TRunState& run, TADOQuery& q, TTreeListGrid* grid, QString& message, const QString& stored,
                 const TNonWageFilter& filter) = nullptr;
    bool (*Delete)(const TRunState& run, TADOQuery& q, const QStringList& ids, QString& message) = nullptr;
    bool (*Import)(const TRunState& run, TADOQuery& q, const QString& file, TTreeListGrid* grid, QString& message, int mode,
                   QStringList& results, bool titleLine) = nullptr;
    bool (*Export)(const TRunState& run, TADOQuery& q, const QString& file, QString& message) = nullptr;
    // Opens the input dialog (add when row < 0) and runs it modally.
    void (*OpenDialog)(TNonWagePage* page, int row, bool editable) = nullptr;
};

const TNonWagePageKind& NonWageKind();
const TNonWagePageKind& LimitedSalesKind();

// The record of a grid row, read back from its cells in the list's column order.
SABREL_EXPORT void NodeToFGZXJRow(TTreeListGrid* grid, int node, TRec_FGZXJ& row);
void NodeToXSGZRRow(TTreeListGrid* grid, int node, TRec_XSGZR& row);

class SABREL_EXPORT TNonWagePage : public Tfrm_Custom {
    Q_OBJECT
public:
    TNonWagePage(const TNonWagePageKind& kind, QWidget* parent = nullptr);
    ~TNonWagePage() override;

    const TNonWagePageKind& Kind;
    const TNonWagePresenter Presenter;   // the page's rules, without widgets
    // Run: the agent, months and mode the page works in, read where the page starts, where it
    // is raised again and where each of the operator's actions starts; the page's dialogs take
    // it when they open.
    TADOQuery ADOQuery;            // the last list load; the report prints it
    bool FDeclarationKnown = true; // the declared amounts of self-check rows may not be typed when true
    bool FLoading = false;

    QAction* ActAdd = nullptr;
    QAction* ActDelete = nullptr;
    QAction* ActModify = nullptr;
    QAction* ActSearch = nullptr;
    QAction* ActImport = nullptr;
    QAction* ActExport = nullptr;
    QAction* ActPrint = nullptr;
    QAction* ActClose = nullptr;
    QAction* N1 = nullptr;         // 自定义显示列
    QToolButton* ToolButton1 = nullptr;
    QWidget* PnlSearch = nullptr;
    TTozzelEdit* EdtXM = nullptr;
    TTesselComboBox* EdtSDXM = nullptr;   // non-wage
    TTozzelEdit* edtZQZH = nullptr;       // restricted shares
    TTesselComboBox* EdtZZLX = nullptr;
    TTozzelEdit* EdtZZHM = nullptr;
    TModalSpeedButton* BtnPanelFind = nullptr;
    TModalSpeedButton* ModalSpeedButton1 = nullptr;
    TTesselComboBox* LBYF = nullptr;
    TPagingBar* Pager = nullptr;
    QToolButton* sbtnFirst = nullptr;
    QToolButton* sbtnPrevious = nullptr;
    QToolButton* sbtnNext = nullptr;
    QToolButton* sbtnLast = nullptr;
    QToolButton* sbtnGoto = nullptr;
    QSpinBox* sedtGoto = nullptr;
    QLabel* Label6 = nullptr;
    QLabel* lblText = nullptr;
    QLabel* lbl_sjynse = nullptr;
    TTreeListGrid* TL = nullptr;

    // The page's operations, as the buttons run them.
    void InitPage();
    void Search();
    void PageMove(int hint);       // 1 first, 2 previous, 3 next, 4 last, 5 go to
    void ClearSearch();
    void Add();
    void Modify(bool fromButton);
    void DeleteRows();
    void Import();
    void Export();
    void Print();
    // The rows of the last list load as the report prints them (codes shown by name).
    TReportData ReportData();
    void ChooseColumns();
    void CloseAction();
    void ShowTaxTotal();
    void UpdateButtons();
    bool CanEditMonth();
    TNonWageFilter Filter() const;

    void SetXPControls() override;

protected:
    void HandlePageMessage(TWinMessage& msg) override;
    void closeEvent(QCloseEvent* e) override;
    // Raised again in another run (its tab chosen after the month was switched on the main
    // page): the month of the run in force, listed.
    void RunChanged(const TRunState& before) override;

private:
    void readRun();
    void guarded(const std::function<void()>& fn);
    void buildControls();
    void showPageState();
    void showFooter();
    void colour();
};

class Tfrm_income_unnormal : public TNonWagePage {
    Q_OBJECT
public:
    explicit Tfrm_income_unnormal(QWidget* parent = nullptr) : TNonWagePage(NonWageKind(), parent) {}
};

class Tfrm_LimitedSalesStock : public TNonWagePage {
    Q_OBJECT
public:
    explicit Tfrm_LimitedSalesStock(QWidget* parent = nullptr) : TNonWagePage(LimitedSalesKind(), parent) {}
};

// The open pages (null when none).
extern SABREL_EXPORT Tfrm_income_unnormal* frm_income_unnormal;
extern SABREL_EXPORT Tfrm_LimitedSalesStock* frm_LimitedSalesStock;
SABREL_EXPORT Tfrm_income_unnormal* EnsureIncomeOtherPage();
SABREL_EXPORT Tfrm_LimitedSalesStock* EnsureLimitedSalesPage();
// "Select 1 From pzb ..." for documents 1001 and 1005; false with "系统配置信息不全!".
bool CheckModuleConfig(const QString& agent, QString& message);
// Command 6312: the page created (not shown) when the documents are there; its window or 0.
intptr_t OpenIncomeOtherPage();

// The module's entries.
extern "C" {
SABREL_EXPORT int ShowIncomeOther(intptr_t app, intptr_t parent, char* params);
SABREL_EXPORT int ShowLimitedSalesStock(intptr_t app, intptr_t parent, char* params);
SABREL_EXPORT void ModuleProcessProc(uint32_t command, int32_t value, intptr_t app,
                                                               intptr_t* window);
}
