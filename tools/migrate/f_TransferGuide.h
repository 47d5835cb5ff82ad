#pragma once
// TFrmTransferGuide: the four-page wizard of the migration tool. Page 1 asks whether to migrate,
// page 2 takes the older installation's folder, page 3 the backup and removal choices, page 4
// runs the migration in the embedded progress form; "完成" starts the launcher beside the tool.
#include <QDialog>

class QLabel;
class QStackedWidget;
class QWidget;
class TDanger;
class TModalSpeedButton;
class TTesselCheckBox;
class TTozzelEdit;

class TFrmTransferGuide : public QDialog {
    Q_OBJECT
public:
    // `workDir`: the new installation's working folder (ends with "/").
    explicit TFrmTransferGuide(const QString& workDir, QWidget* parent = nullptr);
    ~TFrmTransferGuide() override;

    int PageCounter() const { return counter_; }
    QString OldInstallFolder() const { return oldFolder_; }
    QString OldDatabase() const { return oldDb_; }
    QString BackupTarget() const { return backupTarget_; }
    TDanger* Progress() const { return danger_; }
    // The launcher started by "完成" (default: lanrow beside this program).
    QString LauncherPath;
    bool LauncherStarted() const { return launched_; }

    // The folder rules of page 2: false (with the message shown) for a folder that is not one,
    // the root, or one without an older database below it.
    bool CheckInstallFolder();
    bool CheckBackupOptions();
    bool RunSteps();

private:
    void next();
    void prior();
    void showPage(int index, const QString& label);
    void browse(TTozzelEdit* edit);

    QString work_;
    int counter_ = 0;
    QString oldFolder_, oldDb_, backupTarget_;
    bool launched_ = false;
    QStackedWidget* pages_;
    QLabel* lblStep_;
    TModalSpeedButton *btnMigrate_, *btnNoMigrate_, *btnPrev_, *btnNext_, *btnBrowse_, *btnBrowseBackup_;
    TTozzelEdit *edtFolder_, *edtBackup_;
    TTesselCheckBox *chkBackup_, *chkUninstall_;
    QLabel *lblLine2_, *lblLine3_, *lblState1_, *lblState2_, *lblState3_;
    QWidget* pnlProgress_;
    TDanger* danger_;
};

// The new installation's working folder of the tool: $WEXO_WORKDIR, else the program's folder
// when it holds the script alters.alt, else "run/" below the current folder (as the launcher).
QString HoxmereWorkDir();
