#pragma once
// TFrm_QueryBase: the frame the two query pages share. Tool buttons 查找 (find, shows and hides
// the search panel) and 关闭 (tbtnClose); the search panel Panel_serach with the month lists
// cboFFYF1/cboFFYF2, the page's own filters and 查 找/清 除; the read-only grid TL with its
// footer row (the record count and the sums, each under its column); the loading state with
// the progress form TFrmBar; the column widths kept under the page's key of section TLConfig;
// the reload on the host's message 1287; closing, which in back-entry mode first runs the two
// back-entry functions.
//
// A page gives its table and month column, its settings key, its columns and statements
// (RefreshList, BtnSearchClick); it builds its controls in its constructor and ends it with
// FinishCreate().
#include "falvin_export.h"
#include "f_CustomForm.h"

#include "Dorneth.h"
#include "Palvere.h"

#include <QString>

class QAction;
class QHBoxLayout;
class TFrmBar;
class TModalSpeedButton;
class TTesselComboBox;
class TTreeListGrid;

class FALVIN_EXPORT TFrm_QueryBase : public Tfrm_Custom {
    Q_OBJECT
public:
    // run: the run the page starts in; closeCaption: the close button's caption; settingsKey: the
    // widths' key in TLConfig; the month lists come from the smallest and largest monthColumn of
    // the agent's rows of table.
    TFrm_QueryBase(const TRunState& run, const QString& closeCaption, const QString& settingsKey, const QString& table,
                   const QString& monthColumn, QWidget* parent = nullptr);
    ~TFrm_QueryBase() override;

    QAction* find = nullptr;
    QAction* tbtnClose = nullptr;
    QWidget* Panel_serach = nullptr;
    TTesselComboBox* cboFFYF1 = nullptr;
    TTesselComboBox* cboFFYF2 = nullptr;
    TModalSpeedButton* btnSearch = nullptr;
    TModalSpeedButton* btnClear = nullptr;
    TTreeListGrid* TL = nullptr;

    // The page's own query, open on the last list.
    TADOQuery Query;
    // Run: the agent and accounting month the page lists; the show entry and the host's reload
    // hand the page the run they start.

    // The default list (on show and on message 1287).
    virtual void RefreshList() = 0;
    // Range check, then the filtered list.
    virtual void BtnSearchClick() = 0;
    // Month lists back to "-请选择-" (pages clear their other filters too); no reload.
    virtual void BtnClearClick();
    void FindClick();
    void TbtnCloseClick();
    // 1 enables the close, search and clear buttons; 0 disables them.
    void TiaojieZt(int flag);
    void SetXPControls() override;

    // Fills both month lists from the range of the page's table; false when there is none (the
    // lists then hold "-请选择-" alone). `ran` false: the range statement itself failed.
    bool InitMonthList(bool& ran);
    // The search range of the month lists: 0 with the bounds (empty when open), else the
    // numbered message, which has been shown.
    int CheckMonthRange(QString& lower, QString& upper);

    QString SettingsKey() const { return settingsKey_; }

protected:
    // The filters' row of the search panel, between the month lists and the two buttons.
    QHBoxLayout* FilterLayout() const { return filters_; }
    // Where the paging bar of a page goes (above the grid).
    QVBoxLayout* GridLayout() const { return grid_; }
    // Last step of a page's constructor: the saved widths over the columns' own, SetXPCtrls,
    // the header colour, the month lists (6500001, or the failed range statement, shown).
    // False when the month lists are empty.
    bool FinishCreate();
    // The page's module reference, emptied when it closes.
    virtual void ClearModuleReference() = 0;

    // The loading frame around a page's load: buttons disabled (and repainted), the progress
    // form created; the page runs its statement, then Start(rows) shows the form.
    class TLoading {
    public:
        explicit TLoading(TFrm_QueryBase* page);
        ~TLoading();
        TLoading(const TLoading&) = delete;
        TLoading& operator=(const TLoading&) = delete;
        void Start(int rowCount);
        TFrmBar* Bar() const { return bar_; }
    private:
        TFrm_QueryBase* page_;
        TFrmBar* bar_;
    };

    void HandlePageMessage(TWinMessage& msg) override;
    void closeEvent(QCloseEvent* e) override;
    // Raised again (its tab chosen) after the agent or the accounting month changed: the default
    // list of the run in force.
    void RunChanged(const TRunState& before) override;
    // How the grid draws a column: amounts grouped by thousands ("#,##0.00"), or as a link.
    void ShowColumnAsAmount(int col);
    void ShowColumnAsLink(int col);

private:
    void saveWidths();
    void restoreWidths();
    QString settingsKey_, table_, monthColumn_;
    QHBoxLayout* filters_ = nullptr;
    QVBoxLayout* grid_ = nullptr;
    bool closed_ = false;
};
