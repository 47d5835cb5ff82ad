#pragma once
// TProcBar: a small gauge window for long loops (reading workbooks, imports, generations).
// While it exists the application's top-level windows are disabled; destroying it enables them
// again. Repaints happen once per hundredth of the range.
#include "modcommon_export.h"
#include "f_CustomDlg.h"

#include <QPointer>
#include <QString>

class QLabel;
class QProgressBar;

class MODCOMMON_EXPORT Tfrm_income_pbar : public Tfrm_CustomDlg {
    Q_OBJECT
public:
    explicit Tfrm_income_pbar(QWidget* parent = nullptr);
    QLabel* lbTitle = nullptr;
    QLabel* lbpromt = nullptr;
    QProgressBar* PBar = nullptr;
    void SetXPControls() override;
};

class MODCOMMON_EXPORT TProcBar {
public:
    // `disableApp`: disable the application's windows while the gauge is up.
    TProcBar(const QString& caption, const QString& businessName, bool disableApp = true);
    ~TProcBar();
    TProcBar(const TProcBar&) = delete;
    TProcBar& operator=(const TProcBar&) = delete;

    // Counter 0; step = round(max / 100) (ties to even), at least 1; shows the window.
    void SetRange(int maximum, int minimum);
    // Draws on the first call after SetRange and then once every step - 1 calls.
    void ShowStep(const QString& prompt, int position, const QString& title = QString());

    // Sets the prompt and repaints it at once.
    void SetPrompt(const QString& prompt);
    // Moves the gauge on by `steps` positions.
    void AddSteps(int steps);

    int Step() const { return step_; }
    int Counter() const { return counter_; }
    int DrawCount() const { return draws_; }      // number of calls that drew (tests)
    Tfrm_income_pbar* Dialog() const { return dlg_; }

private:
    int counter_ = 0;
    int step_ = 1;
    int draws_ = 0;
    bool disabled_ = false;
    QPointer<Tfrm_income_pbar> dlg_;
    QList<QPointer<QWidget>> disabledWindows_;
};
