#pragma once
// TFrm_Rep: the declaration history page (查询申报表). One row per declared table: each pair of
// a declaration of the current agent (SBZB) and one of its categories (SBCB) whose table holds
// something of it, with the report's name, month, time and five states in words. A double click
// opens the tax-data module's preview of that table as declared.
#include "falvin_export.h"
#include "f_QueryBase.h"

class FALVIN_EXPORT TFrm_Rep : public TFrm_QueryBase {
    Q_OBJECT
public:
    explicit TFrm_Rep(const TRunState& run, QWidget* parent = nullptr);
    ~TFrm_Rep() override;

    void RefreshList() override;
    void BtnSearchClick() override;
    // Runs the statement and fills the grid (inside the loading frame). False when the list
    // statement failed (message shown); a load that stopped part-way says so and keeps its rows.
    bool LoadList(QString& message, const QString& sql, const TDBParams& params);
    // Opens the preview of the focused row.
    void TLDblClick();

    // The module's page (empty until an entry creates it, emptied when it closes).
    static TFrm_Rep* Instance;

protected:
    void ClearModuleReference() override;

private:
    void initColumns();
    void list(const QString& exact, const QString& lower, const QString& upper);
};
