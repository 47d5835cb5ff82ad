#pragma once
// The self-examination import page: in a self-check declaration (flag CBBZ 2) the operator
// chooses one of eleven kinds, sees the self-check month's rows of it and imports a text file or
// a workbook of the kind. Outside self-check mode the page shows no month and offers nothing.
//
// Each page owns its code lists, its tax-rule object and its current view; a second call of the
// entry while a page is open shows that page again.
#include "pellin_export.h"
#include "f_CustomForm.h"
#include "f_SelfExamReport.h"
#include "Palvere.h"

#include <memory>

class QLabel;
class TIncomeBusiness;
class TModalSpeedButton;
class TTesselComboBox;
class TTreeListGrid;

class PELLIN_EXPORT TfrmImportSelfExam : public Tfrm_Custom {
    Q_OBJECT
public:
    // `run`: the run the page starts in; its code lists and tax-rule object are the run's agent's.
    explicit TfrmImportSelfExam(const TRunState& run, QWidget* parent = nullptr);
    ~TfrmImportSelfExam() override;

    // Run: the run the page shows and imports in, read again where the page is shown or raised
    // and where an import starts.

    QAction* ToolButton1 = nullptr;
    QWidget* pnlInfo = nullptr;
    QLabel* lblSdyf = nullptr;
    TTesselComboBox* cbxImportType = nullptr;
    TModalSpeedButton* btnImpt = nullptr;
    TTreeListGrid* TLMain = nullptr;

    TBaseReport* Report() const { return report_.get(); }
    TSelfExamCodes& Codes() { return codes_; }

    void FillImportTypes();
    void ShowSelfExamMonth();
    void cbxImportTypeChange();
    void btnImptClick();
    // After FillImportTypes / ShowSelfExamMonth when the page is shown, in the page's Run.
    void PageShown();
    void SetXPControls() override;

protected:
    void showEvent(QShowEvent* e) override;
    // Raised again in another run (its tab chosen after the month was switched on the main
    // page): shown as in the run in force.
    void RunChanged(const TRunState& before) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    TSelfExamCodes codes_;
    std::unique_ptr<TIncomeBusiness> business_;
    std::unique_ptr<TBaseReport> report_;
};

extern "C" {
// Bound by the host by name (function code 03081-10-01-00-00); 1 when the page is shown.
PELLIN_EXPORT int ShowImportSelfExamProc(intptr_t appHandle, intptr_t parentWindow,
                                                                   char* params);
}
