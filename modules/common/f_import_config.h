#pragma once
// Tfrm_import_config: the import wizard. Prompt mode (ShowImportPrompt): where a new month's
// rows come from (an entered month, a file, zero rows), going on to the column mapping for a
// text or workbook file. Mapping mode (ShowImportConfig for text files, ShowImportExcel for
// workbooks): edit and save the column rule of a template for a file the caller already has.
// The dialog is a view over TImportWizardState, which holds the rules and the choices.
#include "modcommon_export.h"
#include "ImportWizardState.h"
#include "f_CustomDlg.h"

#include <QStringList>
#include <memory>

struct TRunState;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QStackedWidget;
class QTableWidget;
class QTimer;
class TModalSpeedButton;
class TTesselComboBox;
class TTesselRadioButton;
class TTozzelEdit;

class MODCOMMON_EXPORT Tfrm_import_config : public Tfrm_CustomDlg {
    Q_OBJECT
public:
    explicit Tfrm_import_config(QWidget* parent = nullptr);
    ~Tfrm_import_config() override;

    // Controls (objectNames as the fields).
    QStackedWidget* Notebook1 = nullptr;      // page 0 "pg_Type", page 1 "pg_confige"
    TTesselRadioButton* RBtnYQYF = nullptr;   // from an entered month
    TTesselRadioButton* RBtnWBSJ = nullptr;   // from a file
    TTesselRadioButton* RBtnYGXX = nullptr;   // zero rows
    QLabel* Label1 = nullptr;
    TTesselComboBox* cbExistsYF = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* edtImpFile = nullptr;
    TModalSpeedButton* BtnBrowser = nullptr;
    QLabel* Label3 = nullptr;
    TTesselComboBox* cbSDYF = nullptr;
    QLabel* lbTitle = nullptr;
    QLabel* Label4 = nullptr;
    QLineEdit* edImpFile = nullptr;
    QCheckBox* cbtnHasTitleLine = nullptr;
    QTableWidget* TLMain = nullptr;           // row 0: the mapping (combo boxes); rows 1-5: preview
    TModalSpeedButton* btnPrevForm = nullptr;
    TModalSpeedButton* btnOK = nullptr;
    TModalSpeedButton* btnClear = nullptr;
    QTimer* Timer1 = nullptr;

    // The wizard's rules and choices; the widgets show it.
    TImportWizardState State;

    // Fills the month combos from the state (a message when the declaration state is unknown);
    // `agent` and `incomeMonth` are the run's, whose declared month is held back.
    void FillMonths(const QString& agent, const QString& incomeMonth, const QStringList& selectable,
                    const QStringList& entered, const QString& currentYM);
    // Mapping mode: loads the rule and fills the mapping page; false (import disabled) when the
    // file cannot be read.
    bool PrepareMapping(const QString& tmpl, const QString& file);
    void FillGrid();
    QStringList MappingRow() const;   // the mapping row as the grid shows it
    // Chooses an item in a mapping column's combo as the operator would; false when the
    // column does not offer it.
    bool SetMappingCell(int column, const QString& item);

    void RBtnYQYFClick();
    void BtnBrowserClick();
    void btnOKClick();
    void btnPrevFormClick();
    void btnClearClick();
    void cbtnHasTitleLineClick();
    void cbSDYFSelect();
    void Timer1Timer();
    // Shows the source kind's options, the chosen file, the OK caption and the current page.
    void SyncFromState();

protected:
    void hideEvent(QHideEvent* e) override;

private:
    void showMessage(const QString& text);
    // Stops the tip's timer and hides the tip this dialog showed.
    void hideTip();
    bool tipShown_ = false;
    void refreshChoices();
    // Each mapping column as wide as its longest choice (the combo), caption and previewed
    // value; the dialog as wide as its columns, as far as the screen allows.
    void fitColumns();
    bool filling_ = false;
};

// Prompt mode; always true. `source` "0" (cancelled) … "3", `fileName` the file or the source
// month as "YYYY年MM月", `month` in: the current month, out: the chosen target month. `run`: the
// run the import works in (its agent's income month is offered only while undeclared).
MODCOMMON_EXPORT bool ShowImportPrompt(const TRunState& run, const QString& kindTitle, const QString& businessName, const QString& prompt,
                      const QStringList& selectableMonths, const QStringList& enteredMonths, QString& source,
                      QString& fileName, QString& month);
MODCOMMON_EXPORT bool ShowImportConfig(const QString& caption, const QString& businessName, const QString& templateKey,
                      const QString& fileName);
MODCOMMON_EXPORT bool ShowImportExcel(const QString& caption, const QString& businessName, const QString& templateKey,
                     const QString& fileName);

// Tests drive the modal dialog through this hook: called once the dialog is shown and running.
MODCOMMON_EXPORT void SetImportWizardHook(std::function<void(Tfrm_import_config&)> hook);
