#pragma once
// Tamsel: the patch for the 2011 amendment of the individual income tax. Finds the installation,
// opens its database, decides per agent what needs patching, unpacks the embedded archive into
// Temp/, patches all agents in one transaction and reports by a numbered failure text or the
// success text; with its window or, on request ("-hideform"), without it.
#include <QDialog>

#include "f_Patch.h"

class TModalSpeedButton;

QString TamselSuccessText();

class TTamsel {
public:
    bool AutoFlag = false;
    bool WindowFlag = true;
    QString InstallFolder;
    QString TempFolder;
    QString FailureText;
    TAgentPatcher Patcher;
    // The settings file that names the installation when the program's folder holds none
    // (default: the user's settings).
    QString SettingsFile;

    ~TTamsel();
    // Reads the arguments (joined by blanks, lower-cased), finds the installation and opens its
    // database: 0 ready, 9 failure.
    int InitPatch(const QStringList& arguments, const QString& programFolder);
    // 0 patched, 1 nothing to patch, 2 no agent, 9 failure.
    int RunPatch();
    void Close();

private:
    void prepare(const char* code);
};

class TFrm_Main : public QDialog {
    Q_OBJECT
public:
    explicit TFrm_Main(TTamsel& tamsel, QWidget* parent = nullptr);
    TModalSpeedButton* UpgradeButton() const { return btnUpgrade_; }
protected:
    void closeEvent(QCloseEvent* e) override;
private:
    TTamsel& t_;
    TModalSpeedButton* btnUpgrade_;
    TModalSpeedButton* btnCancel_;
};

// The whole program after the application was made: 0 when it ends normally.
int RunTamsel(const QStringList& arguments, const QString& programFolder);
