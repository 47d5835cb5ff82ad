#pragma once
// Tfrm_prev_sbb: the declaration-table preview. It shows the rows of one category of one
// declaration (codes turned into names), pages through the large tables, and prints them or
// shows their print preview through the report package. The rows come from the preview process
// TTaxDataPrevProcess, which the dialog owns; OpenPrevSBB (Tovrin.h) runs it modally.
#include "tovrin_export.h"
#include "c_taxdata_prev.h"
#include "f_CustomDlg.h"

#include <functional>
#include <memory>

class QFrame;
class QLabel;
class QSpinBox;
class QTimer;
class TModalSpeedButton;
class TTreeListGrid;
struct TReportData;

class TOVRIN_EXPORT Tfrm_prev_sbb : public Tfrm_CustomDlg {
    Q_OBJECT
public:
    explicit Tfrm_prev_sbb(QWidget* parent = nullptr);
    ~Tfrm_prev_sbb() override;

    // Takes the preview process (the dialog frees it when it closes).
    void SetProcess(std::unique_ptr<TTaxDataPrevProcess> process);
    TTaxDataPrevProcess* Process() const { return process_.get(); }
    // The category's description while a process is held (null otherwise).
    const TPrevCategory* Category() const;

    // Controls (objectNames as the fields).
    QFrame* ToolBar = nullptr;
    TModalSpeedButton* BtnPrev = nullptr;     // "打印预览"
    TModalSpeedButton* BtnPrint = nullptr;    // "打印"
    TModalSpeedButton* BtnClose = nullptr;    // "关闭(&X)"
    TTreeListGrid* TLMain = nullptr;
    QLabel* lbFooter = nullptr;               // record count and the sums of the amounts
    QFrame* ToolBar1 = nullptr;               // the paging bar
    TModalSpeedButton* sbtnFirst = nullptr;   // hints "1" to "5"
    TModalSpeedButton* sbtnPrior = nullptr;
    TModalSpeedButton* sbtnNext = nullptr;
    TModalSpeedButton* sbtnLast = nullptr;
    QLabel* lbPage = nullptr;                 // "%d/%d"
    QSpinBox* sePage = nullptr;
    TModalSpeedButton* sbtnGoto = nullptr;    // "跳转"
    QLabel* lbCount = nullptr;                // "总共%d条记录"
    QTimer* InitTimer = nullptr;

    // The category's rows as the grid shows them (loaded by LoadCategory).
    TADOQuery Data;

    void InitTimerTimer();
    // Loads the category's first page (or all its rows); false with the message shown.
    bool LoadCategory();
    bool BuildColumns();
    // A paging button by its hint ("1" first … "5" go to the spin edit's page).
    void sbtnFirstClick(const QString& hint);
    void BtnPrevClick();
    void BtnPrintClick();
    // The report's parameters (name=value) and rows for the current data.
    QStringList ReportParams();
    TReportData ReportData() const;
    // The text a cell of the data set shows (names for codes, formatted numbers and dates).
    QString CellText(int row, const TPrevField& field);

protected:
    void showEvent(QShowEvent* e) override;
    void done(int r) override;

private:
    void fillGrid();
    void refreshPagingBar();
    void refreshFooter();
    bool print(bool preview);
    std::unique_ptr<TTaxDataPrevProcess> process_;
    QList<TPrevField> shown_;   // the visible fields, in grid order
};

// Tests drive the modal dialog through this hook: called once the dialog is shown.
TOVRIN_EXPORT void SetPrevSbbHook(std::function<void(Tfrm_prev_sbb&)> hook);
