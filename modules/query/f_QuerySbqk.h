#pragma once
// TFrm_Sbqk: the withholding details page (查询申报明细). The current agent's rows of the
// withholding report KJSDSBGB, 100 a page along the key ID, filtered by a range of payment
// months, the name, the ID type and the ID number; codes shown as names, amounts with two
// decimals, the footer summing the amounts of the page.
#include "falvin_export.h"
#include "c_query_rules.h"
#include "f_QueryBase.h"

class TPagingBar;
class TTozzelEdit;

class FALVIN_EXPORT TFrm_Sbqk : public TFrm_QueryBase {
    Q_OBJECT
public:
    explicit TFrm_Sbqk(const TRunState& run, QWidget* parent = nullptr);
    ~TFrm_Sbqk() override;

    TTozzelEdit* edtNSRXM = nullptr;
    TTesselComboBox* cboZzLx = nullptr;
    TTozzelEdit* edtZzHm = nullptr;
    TPagingBar* PagingBar = nullptr;

    void RefreshList() override;
    void BtnSearchClick() override;
    void BtnClearClick() override;
    // A paging button, told apart by its hint ("1" first … "5" the go-to field's page).
    void sbtnFirstClick(const QString& hint);
    void UpdatePageControls();
    // Runs the last list statement as a paged query and fills the grid. False when the
    // statement failed or a row could not be read (the operator is told; rows so far stay).
    bool LoadList();

    // Paged-query state and the last list statement, which page moves run again.
    TDataDivPageProp PageProp;
    TQueryStatement LastStatement;
    TSdxmTable SdxmTable;

    static TFrm_Sbqk* Instance;

protected:
    void ClearModuleReference() override;

private:
    void initColumns();
    void newList(const TSbqkFilter& f);
};
