#pragma once
// The taxpayer register page (纳税人信息) and its edit dialog: the agent's taxpayers of the income
// month, with add, modify, remove and import from a file.
#include "tolvane_export.h"
#include "c_taxpayer_rules.h"
#include "f_CustomDlg.h"
#include "f_CustomForm.h"
#include "Palvere.h"

#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class TTesselComboBox;
class TTozzelEdit;
class TTreeListGrid;

class Tfrm_TaxpayerEdit : public Tfrm_CustomDlg {
    Q_OBJECT
public:
    // `run`: the page's run; the person is checked and stored for its agent and income month.
    Tfrm_TaxpayerEdit(const TTaxpayerEntry& entry, const QList<QPair<QString, QString>>& countries,
                      const TRunState& run, QWidget* parent = nullptr);

    TTozzelEdit* edtGH = nullptr;
    TTozzelEdit* edtXM = nullptr;
    TTesselComboBox* cbxZZLX = nullptr;
    TTozzelEdit* edtZZHM = nullptr;
    TTesselComboBox* cbxGJ = nullptr;
    TTesselComboBox* cbxXB = nullptr;
    TTozzelEdit* edtCSNY = nullptr;
    QCheckBox* chkSFGY = nullptr;
    QCheckBox* chkSFYZS = nullptr;
    TTozzelEdit* edtDH = nullptr;
    TTozzelEdit* edtZZ = nullptr;
    TModalSpeedButton* btnSave = nullptr;

    // The entry as the widgets hold it.
    TTaxpayerEntry Entry() const;
    // Checks and stores; the dialog closes with accept() when stored, else the message shows.
    void SaveClick();
    TTaxpayerEntry Saved;
    // Closing with changes asks whether to save them; a save that fails keeps the dialog open.
    void reject() override;

private:
    TTaxpayerEntry entry_;
    TRunState run_;
    QString snapshot_;
    QList<QPair<QString, QString>> countries_;
};

// Tests reach a dialog while it is open (the hook is called instead of exec()).
TOLVANE_EXPORT void SetTaxpayerEditHook(std::function<void(Tfrm_TaxpayerEdit&)> hook);

class TOLVANE_EXPORT Tfrm_TaxpayerPage : public Tfrm_Custom {
    Q_OBJECT
public:
    // `run`: the run the page starts in (its entry hands a new one each time it shows the page).
    // Run's agent and income month are the ones the page lists, stores and imports for.
    explicit Tfrm_TaxpayerPage(const TRunState& run, QWidget* parent = nullptr);

    TTreeListGrid* TL = nullptr;
    QLineEdit* edtSearch = nullptr;
    QLabel* lblCount = nullptr;

    void Reload();
    void AddClick();
    void ModifyClick();
    void DeleteClick();
    void ImportClick();
    const QList<TTaxpayerEntry>& Rows() const { return rows_; }

protected:
    // Raised again (its tab chosen after the month was switched on the main page): the list of
    // the run in force.
    void RunChanged(const TRunState& before) override;

private:
    bool edit(TTaxpayerEntry entry);
    QList<TTaxpayerEntry> rows_;
};

extern "C" {
// Bound by the host by name (function code 03012-01-05-00-00).
TOLVANE_EXPORT int ShowTaxpayerInfo(intptr_t appHandle, intptr_t parentWindow, char* params);
}
