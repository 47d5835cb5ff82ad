#pragma once
// Tfrm_TaxPay ("税款缴纳"): the agent's unpaid payment rows, the late fee computed by the
// authority ("计算", exchange 6026) and the payment of the rows ("税款缴纳", exchange 6027).
// Pay becomes possible only through a successful compute that leaves no blocking late-fee row,
// and is disabled again after every payment attempt.
#include "nurrel_export.h"
#include "f_CustomDlg.h"

#include <QStringList>
#include <memory>

class QComboBox;
class QLabel;
class TBMZDZSPM;
class TModalSpeedButton;
class TTreeListGrid;

class NURREL_EXPORT Tfrm_TaxPay : public Tfrm_CustomDlg {
    Q_OBJECT
public:
    explicit Tfrm_TaxPay(QWidget* parent = nullptr);
    ~Tfrm_TaxPay() override;

    void FormShow();
    void BtnJsClick();
    void BtnSkjnClick();

    void LoadAccounts();
    bool LoadPaymentRows();
    void UpdatePayButton();

    TTreeListGrid* TLMain = nullptr;
    TModalSpeedButton* BtnJs = nullptr;
    TModalSpeedButton* BtnSkjn = nullptr;
    QWidget* pnlAccounts = nullptr; // outside the visible area
    QComboBox* CboJkfs = nullptr; // payment method
    QComboBox* CboNszh = nullptr; // tax account

    std::unique_ptr<TBMZDZSPM> Zspm;
    // The agent whose payable rows the dialog lists and pays: the run's, read where it opens.
    const QString Agent;
    QStringList MessageLines;
    bool ExchangeSucceeded = false;
    QString LastResultText; // what the result window showed last
};

// Column positions of TLMain.
enum TTaxPayColumn {
    tpcXh = 0,
    tpcSbbh,
    tpcZsxm,
    tpcZspm,
    tpcSkssqS,
    tpcSkssqZ,
    tpcZnts,
    tpcSjynse,
    tpcSjyjse,
    tpcDqjkje,
    tpcBcjnje,
    tpcJkqx,
    tpcJkzt
};
