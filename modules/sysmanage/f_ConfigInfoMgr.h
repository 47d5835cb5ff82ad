#pragma once
// Tfrm_ConfigInfoMgr: "税务局信息获取": the agent's configuration documents brought up to date,
// over the network (exchanges 6021 and 6002 on the task list's worker) or from a package file.
#include "wendak_export.h"
#include "f_CustomDlg.h"

#include <QList>
#include <QStringList>
#include <memory>

class TModalSpeedButton;
class TTesselRadioButton;
class TTozzelEdit;
class TTreeListGrid;
class QFrame;
struct TEnInfo;

class WENDAK_EXPORT Tfrm_ConfigInfoMgr : public Tfrm_CustomDlg {
    Q_OBJECT
public:
    explicit Tfrm_ConfigInfoMgr(QWidget* parent = nullptr);
    ~Tfrm_ConfigInfoMgr() override;

    bool LoadConfigList();
    // Fills "最新更新时间" (new ids added at the end), then reloads the registration-type flag
    // and the tax formulas of the new 1002. Interface thread.
    bool RefreshConfigList(QString& msg);
    // The two ways of 确定, each in the run of the click.
    void DownloadConfigInfo(const TRunState& run);
    void ImportConfigFile(const TRunState& run);
    void UpdateSourceControls();
    void sBtnOKClick();
    void sBtnSelectPzbFileClick();
    void PrepareAgentRecord();

    enum Columns { colId = 0, colName = 1, colOld = 2, colNew = 3 };

    TTesselRadioButton* rbnDownload = nullptr;
    TTesselRadioButton* rbnMediumImp = nullptr;
    QFrame* pnlFile = nullptr;
    TTozzelEdit* edtPZBFileName = nullptr;
    TModalSpeedButton* sBtnSelectPzbFile = nullptr;
    TTreeListGrid* cxTLDownloadItems = nullptr;
    TModalSpeedButton* sBtnOK = nullptr;
    QStringList ResultList;
    std::unique_ptr<TEnInfo> AgentRecord;
    // The agent whose documents the dialog lists, downloads and imports: the run's agent, read
    // where the dialog opens.
    const QString Agent;

protected:
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
};
