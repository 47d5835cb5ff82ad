#pragma once
// The home page of the tax module: the declaration overview of the month being filled in (the
// current list) and the declarations of past months (the past list), the entry buttons to the
// taxpayer page and the income pages of the other modules (by function code), and the panel in
// which the back-entry page is hosted. Its chosen current row sets the run's income month,
// declaration flag and declaration type, with which every other page works. Reloads both lists on message 1361.
#include "quenda_export.h"
#include "c_mainframe_presenter.h"
#include "f_CustomForm.h"

#include <QString>

class QLabel;
class QMenu;
class QScrollArea;
class QTimer;
class TModalSpeedButton;
class TTreeListGrid;

namespace Quenda {

// Declaration state text of a past row (sbbz, sbfk, kkfk); empty when no row of the table matches.
QUENDA_EXPORT QString GetStatusText(int sbbz, int sbfk, int kkfk);
// "YYYY年MM月" <-> "YYYYMM".
QUENDA_EXPORT QString MonthText(const QString& ym);
QUENDA_EXPORT QString MonthOfText(const QString& text);
// The tax of the run's chosen current month (nine detail tables, the rows of its declaration
// flag in its working month).
double SumMonthTax(const TRunState& run);
// The hint of 启动自查 while no past month is ticked.
inline const QString kChooseSelfCheckMonth = QStringLiteral("请选择需要自查的所得月份！");

// Runs the function code that the sender (a button or a menu item) carries as its hint; tells
// when it has none or the host cannot run it.
void RunFunctionOfSender(QObject* sender);
// "填写报表": the income pages of the other modules by function code.
QMenu* NewIncomeMenu(QWidget* parent);

class QUENDA_EXPORT Tfrm_MainFrame : public Tfrm_Custom {
    Q_OBJECT
public:
    explicit Tfrm_MainFrame(QWidget* parent = nullptr);
    ~Tfrm_MainFrame() override;

    void SetXPControls() override;
    // The page's lists in `run`: the past months and the current ones (whose choice is taken in).
    void InitPage(const TRunState& run);
    void LoadPastMonths(const QString& agent, const QString& month);
    // The current months of the run's agent in its accounting month; the list's choice is taken
    // into the run, and the run it leaves is handed back (`run` itself when it chooses nothing).
    TRunState LoadCurrentMonths(const TRunState& run);
    // The back-entry panel and the home panel alternate.
    void ShowHome();
    // The tax of the chosen current month, summed again in `run`.
    void RefreshDQYNSE(const TRunState& run);

    // Handlers (public so that the host glue and tests can drive them like the widgets do).
    void tlDQClick();
    void tlWYClick();
    void FuncButtonClick(QObject* sender);
    void sbtnTxbbClick();
    void Timer1Timer();
    // Correction, self-check and cancel of the past list's row, and a month added to it.
    void sbtnQDXZClick();
    void sbtnQDZCClick();
    void sbtnCXClick();
    void sbtnAddWSBClick();

    TTreeListGrid* tlDQ = nullptr;
    TTreeListGrid* tlWY = nullptr;
    QScrollArea* ScrollBox = nullptr;
    QWidget* pnlBLData = nullptr;
    QWidget* pnlMain = nullptr;
    QWidget* pnlTop = nullptr;
    QWidget* pnlBottom = nullptr;
    QLabel* lblTitleDQ = nullptr;
    QLabel* lblTitleWY = nullptr;
    QLabel* imgLC = nullptr;
    TModalSpeedButton* sbtnNsrxx = nullptr;
    TModalSpeedButton* sbtnTxbb = nullptr;
    TModalSpeedButton* sbtnQDXZ = nullptr;
    TModalSpeedButton* sbtnQDZC = nullptr;
    TModalSpeedButton* sbtnAddWSB = nullptr;
    TModalSpeedButton* sbtnCX = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QTimer* Timer1 = nullptr;

protected:
    void HandlePageMessage(TWinMessage& msg) override;
    void showEvent(QShowEvent* e) override;

private:
    void FormShow();
    // The current row chosen and taken into the run; hands back the run it leaves.
    TRunState chooseCurrent(int row);
    // Corrections and self-checks switched off: says why and refuses.
    bool checkXzZcSwitch();
    // 启动自查 on or off, its hint saying why it is off.
    void setSelfCheckButton(bool on, const QString& hint);
};

// The page of this module load (null before the first ShowFrmView).
QUENDA_EXPORT Tfrm_MainFrame* MainFramePage();
QUENDA_EXPORT Tfrm_MainFrame* EnsureMainFramePage();
QUENDA_EXPORT void FreeMainFramePage();

}  // namespace Quenda
