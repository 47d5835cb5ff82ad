#pragma once
// Tfrm_TaxPayHistory ("历史明细查询"): the agent's payment rows of one income month, paid or not,
// another month picked from the months that have rows, the month's print, and the payment flow
// started again from "税款缴纳" when something is still to be paid.
#include "nurrel_export.h"
#include "f_CustomDlg.h"

#include "f_GlobalDefine.h"
#include "Palvere.h"

#include <array>
#include <memory>

class QLabel;
class TBMZDZSPM;
class TModalSpeedButton;
class TTesselComboBox;
class TTreeListGrid;

class NURREL_EXPORT Tfrm_TaxPayHistory : public Tfrm_CustomDlg {
    Q_OBJECT
public:
    explicit Tfrm_TaxPayHistory(QWidget* parent = nullptr);
    ~Tfrm_TaxPayHistory() override;

    // The host arguments the pay button hands to the flow (the parameter text copied).
    void KeepHostArguments(intptr_t appHandle, intptr_t parentWindow, const char* params);

    void FormShow();
    void LoadMonths();
    bool LoadMonthRows(const QString& month);
    void BtnFindClick();
    void BtnPrintClick();
    void BtnSkjnClick();
    bool SomethingToPay() const;

    QLabel* lblAgent = nullptr;
    TTesselComboBox* CboSbyf = nullptr;
    TModalSpeedButton* BtnFind = nullptr;
    TTreeListGrid* TLMain = nullptr;
    TModalSpeedButton* BtnPrint = nullptr;
    TModalSpeedButton* BtnSkjn = nullptr;

    std::unique_ptr<TBMZDZSPM> Zspm;
    // The agent and accounting month the dialog shows: the run's, read where it opens.
    const TRunState Run;
    QString ShownMonth; // "YYYYMM" of the rows the list shows
    intptr_t HostAppHandle = 0;
    intptr_t HostParentWindow = 0;
    std::array<char, kParamTextCapacity> HostParams {};
};

// The texts of the payment history: "正税" "10", "滞纳金" "20", "罚款" "30", "其他" otherwise
// (the list trims the stored value, the print does not).
NURREL_EXPORT QString GetSksxText(const QString& sksx);
NURREL_EXPORT QString GetHistoryZsxmText(const QString& zsxm); // "06" "个人所得税", otherwise "其他"
