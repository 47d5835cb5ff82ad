#pragma once
// The input dialogs of Sabrel. TNonWageInputDlg holds what both share: the taxpayer choice by
// name or ID number among the agent's registered taxpayers, the self-check id list, the close
// question and the save flow. TFrmInPut enters non-wage income rows, TFrm_XSGInPut
// restricted-share transfers. Widgets carry their component names (CBXM, CBZZLX, CBZZHM,
// cbZCID, EDTQSRQ, EDTZZRQ, edtYSBSRE, edtCBYNSE, BtnSave, EdtSDXM, EdtSRE …, edtZQZH …).
//
// Tests reach a running dialog through SetNonWageInputHook (called once it is shown).
#include "sabrel_export.h"
#include "Dorneth.h"
#include "nonwage/UnitSelfDef.h"
#include "f_CustomDlg.h"

#include <QHash>
#include <functional>

class QComboBox;
class QGridLayout;
class QLabel;
class TModalSpeedButton;
class TTesselCheckBox;
class TTesselComboBox;
class TTesselDTPicker;
class TTozzelEdit;
class TNonWagePage;

class SABREL_EXPORT TNonWageInputDlg : public Tfrm_CustomDlg {
    Q_OBJECT
public:
    TNonWageInputDlg(TNonWagePage* page, int category, QWidget* parent = nullptr);

    TNonWagePage* Page;
    // The page's run as the dialog opens: its agent, income month and mode.
    const TRunState Run;
    int Category;
    int FMode = 1;           // 1 add, 0 modify
    bool FCanEdit = true;
    int FRowID = 0;
    QString FAgentCode;
    bool FClosing = false;
    TADOQuery Query;

    TTesselComboBox* CBXM = nullptr;
    TTozzelEdit* CBZZLX = nullptr;
    TTesselComboBox* CBZZHM = nullptr;
    TTesselComboBox* cbZCID = nullptr;
    TTesselDTPicker* EDTQSRQ = nullptr;
    TTesselDTPicker* EDTZZRQ = nullptr;
    TTozzelEdit* edtYSBSRE = nullptr;
    TTozzelEdit* edtCBYNSE = nullptr;
    TModalSpeedButton* BtnSave = nullptr;

    // "保存": false when nothing was saved (the reason shown).
    bool Save();
    // The taxpayer chosen by name (true) or by ID number.
    void TaxpayerChosen(bool byName);
    // Ids of the declared rows the self-check row may correct.
    void LoadZcidList();
    int SelectedZcid() const;
    // The close button and the window's close: the save question, then closing.
    void reject() override;

protected:
    QGridLayout* Grid = nullptr;
    bool fromQuestion_ = false;
    void closeEvent(QCloseEvent* e) override;
    // The statement of the declared rows' ids, with its values.
    virtual QString zcidSql(TDBParams& p) const = 0;
    virtual void afterTaxpayerFound(int zzlx) { (void)zzlx; }
    virtual void loadTaxpayerRow() = 0;
    virtual bool preSaveCheck() { return true; }
    virtual bool readRow(QString& error) = 0;
    virtual QStringList checkInput(QWidget*& focus) = 0;
    virtual void beforeStore() {}
    virtual bool storeRow(QString& message) = 0;
    virtual void afterAdd() = 0;
    virtual bool isModified() = 0;
    virtual void resetFields() = 0;
    // Labels and fields into the grid.
    QLabel* addLabel(const QString& text, int row, int col);
    void addField(QWidget* w, int row, int col, int span = 1);
    TTozzelEdit* numberEdit(const char* name, int decimals, int maxLen);
    // A computed amount shown as text, "0.00" until there is one.
    QLabel* amountLabel(const char* name);
    // The rate box with its "%" sign, as one field.
    void addRateField(QComboBox* rate, int row, int col);
    void setMonthDates();
    // The stored row the dialog opens on (mode 0 modifies it, 1 adds a new one).
    void openOn(int id, const QString& agent, int mode, bool canEdit);
    // The taxpayer's name and ID fields emptied without a new search.
    void clearTaxpayer();
    // The name and ID-number boxes list the agent's taxpayers of the month (typing a part of a
    // name or number offers the matching ones), both left empty.
    void fillTaxpayerLists();
    // What every opening does first: the declared amounts open where the declaration is not
    // known, the formulas loaded, a new row's month dates. True for a new row (nothing to show).
    bool openNewOrStored();
    // The working row's taxpayer keys from the fields; false while no taxpayer is chosen. A
    // correction takes the declared row's amounts (through loadDeclared) under the chosen keys.
    template <class Row>
    bool takeTaxpayer(Row& row, bool (*loadDeclared)(const TRunState&, Row&));
    bool selfCheckRowFree(const QString& sql, const TDBParams& p);

private:
    void findTaxpayers(bool byName);
};

class SABREL_EXPORT TFrmInPut : public TNonWageInputDlg {
    Q_OBJECT
public:
    TFrmInPut(TNonWagePage* page, QWidget* parent = nullptr);
    // Modify mode.
    TFrmInPut(TNonWagePage* page, bool canEdit, int mode, const TRec_FGZXJ& row, const QString& agent, int id,
              QWidget* parent = nullptr);

    TTesselComboBox* EdtSDXM = nullptr;
    TTozzelEdit* EdtGZDW = nullptr;
    TTesselCheckBox* chkSSGSGDZ = nullptr;
    TTozzelEdit* EdtSRE = nullptr;
    TTozzelEdit* EdtYXKCSF = nullptr;
    TTozzelEdit* EdtSJJZE = nullptr;
    TTozzelEdit* EdtZYKCJZE = nullptr;
    TTozzelEdit* EdtJMSE = nullptr;
    TTesselComboBox* EdtSL = nullptr;
    QLabel* EdtFYKCBZ = nullptr;
    QLabel* EdtYNSSDE = nullptr;
    QLabel* EdtSSKCS = nullptr;
    QLabel* EdtYNSE = nullptr;
    QLabel* EdtSJYNSE = nullptr;
    QLabel* lbbxyxyhint = nullptr;
    QLabel* lbSSGSGDZ = nullptr;

    TRec_FGZXJ FRow;
    TRec_FGZXJ FOrigRow;
    Currency FDonationLimit;
    bool FInputOK = true;
    Currency FStdRate;
    bool FAgreementList = false;

    const TNonWageItem* Item() const;
    void ItemChanged();
    void ChangeEvent();
    void Recalculate();
    void CheckDonation();
    void RateChosen();
    void ShareholderClicked();
    void LoadRateList();
    void PrepareShow();

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;
    QString zcidSql(TDBParams& p) const override;
    void afterTaxpayerFound(int zzlx) override;
    void loadTaxpayerRow() override;
    bool preSaveCheck() override;
    bool readRow(QString& error) override;
    QStringList checkInput(QWidget*& focus) override;
    void beforeStore() override;
    bool storeRow(QString& message) override;
    void afterAdd() override;
    bool isModified() override;
    void resetFields() override;

private:
    void build();
    void showWorkingRow();
    void setRates(const QStringList& rates);
    Currency chosenRate() const;
    TFGZXJInput input() const;
    bool agentIsListed() const;
    bool updating_ = false;
    bool shown_ = false;
};

class SABREL_EXPORT TFrm_XSGInPut : public TNonWageInputDlg {
    Q_OBJECT
public:
    explicit TFrm_XSGInPut(TNonWagePage* page, QWidget* parent = nullptr);
    TFrm_XSGInPut(TNonWagePage* page, int id, const QString& agent, const TRec_XSGZR& row, int mode, bool editable,
                  QWidget* parent = nullptr);

    TTozzelEdit* edtZQZH = nullptr;
    TTozzelEdit* edtGPDM = nullptr;
    TTozzelEdit* edtGPMC = nullptr;
    TTozzelEdit* edtMGJSJG = nullptr;
    TTozzelEdit* edtZRGS = nullptr;
    QLabel* lblSJZRSRE = nullptr;
    TTozzelEdit* edtXSGYZ = nullptr;
    TTozzelEdit* edtHLSF = nullptr;
    TTozzelEdit* edtYZSFHJ = nullptr;
    QLabel* lblYNSSDE = nullptr;
    TTesselComboBox* cbxSL = nullptr;
    QLabel* lblYNSE = nullptr;
    TTozzelEdit* edtJMSE = nullptr;
    QLabel* lblSJYNSE = nullptr;

    TRec_XSGZR FRow;
    TRec_XSGZR FOrigRow;
    QString FLoadedStockCode;
    bool FRejectedExit = false;

    void Recalculate();
    // Leaving a field: letters and digits only / amounts up to 999999999.
    void CodeFieldLeft(TTozzelEdit* edit);
    void AmountFieldLeft(TTozzelEdit* edit);

protected:
    void showEvent(QShowEvent* e) override;
    QString zcidSql(TDBParams& p) const override;
    void loadTaxpayerRow() override;
    bool preSaveCheck() override;
    bool readRow(QString& error) override;
    QStringList checkInput(QWidget*& focus) override;
    bool storeRow(QString& message) override;
    void afterAdd() override;
    bool isModified() override;
    void resetFields() override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void build();
    void showRow(const TRec_XSGZR& r);
    TRec_XSGZR fieldsRow() const;
    QHash<QObject*, QString> entered_;
    bool shown_ = false;
};

void OpenFGZXJInput(TNonWagePage* page, int row, bool editable);
void OpenXSGZRInput(TNonWagePage* page, int row, bool editable);
SABREL_EXPORT void SetNonWageInputHook(std::function<void(TNonWageInputDlg&)> hook);
