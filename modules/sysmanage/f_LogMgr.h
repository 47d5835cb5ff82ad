#pragma once
// Tfrm_Log: the current agent's operation log, chosen by a date period and an operator,
// listed, ticked, deleted (administrator only) and exported as fixed-width text or XML.
#include "wendak_export.h"
#include "Dorneth.h"
#include "f_CustomForm.h"

#include <QDate>
#include <QList>
#include <QPair>
#include <QVariant>
#include <QStringList>
#include <cstdint>

class QAction;
class QFrame;
class QLabel;
class QMenu;
class TModalSpeedButton;
class TTesselComboBox;
class TTesselDTPicker;
class TTreeListGrid;

// The picker dates of a period item of cbxDate (0 "--请选择--" leaves them; 6 "自定义" gives the
// first of the month to today). False for item 0.
WENDAK_EXPORT bool LogPeriodDates(int item, const QDate& today, QDate& begin, QDate& end);

// One exported row.
struct TLogExportRow {
    QString Time, Operator, Text;
};
// The text layout (header and fixed-width rows, CR LF) and the XML layout of the export.
QString LogExportText(const QString& agent, const QList<TLogExportRow>& rows);
QByteArray LogExportXml(const QString& agent, const QList<TLogExportRow>& rows);
// The name unchanged when its extension is exactly `ext` (".txt"), else with `ext` appended.
WENDAK_EXPORT QString EnsureFileExt(const QString& name, const QString& ext);

class WENDAK_EXPORT Tfrm_Log : public Tfrm_Custom {
    Q_OBJECT
public:
    explicit Tfrm_Log(QWidget* parent = nullptr);
    ~Tfrm_Log() override;

    enum Columns { colId = 0, colCheck = 1, colTime = 2, colOperator = 3, colText = 4 };

    bool LoadLogs(const QString& condition, const TDBParams& params = {});
    void LoadOperatorList();
    bool HasCheckedLogs() const;
    QList<int> CheckedRows() const;
    void CheckAllLogs();
    void UncheckAllLogs();
    void ShowFilterInfo(const QString& begin, const QString& end, const QString& op);
    void DeleteCheckedLogs();
    void ExportLogs();
    void ExportLogText(const QString& fileName);
    void ExportLogXml(const QString& fileName);

    void cbxDateChange();
    void sBtnFindClick();
    void sBtnClearClick();
    void tbtnSelectAllClick();
    void tbtnFindClick();

    // The agent whose log the page shows: the run's agent, read where the page is made.
    const QString Agent;

    TTreeListGrid* cxTLLog = nullptr;
    QFrame* pnlCondition = nullptr;
    TTesselComboBox* cbxDate = nullptr;
    QFrame* pnlDateCondition = nullptr;
    TTesselDTPicker* dpBegin = nullptr;
    TTesselDTPicker* dpEnd = nullptr;
    TTesselComboBox* cbxOperator = nullptr;
    TModalSpeedButton* sBtnFind = nullptr;
    TModalSpeedButton* sBtnClear = nullptr;
    QLabel* lblDtBegin = nullptr;
    QLabel* lblDtEnd = nullptr;
    QLabel* lblOperator = nullptr;
    QAction* tbtnSelectAll = nullptr;
    QAction* tbtnExpLog = nullptr;
    QAction* tbtnDelete = nullptr;
    QAction* tbtnFind = nullptr;
    QAction* tbtnClose = nullptr;
    QMenu* pmuLogMgr = nullptr;
    bool SelectAllFlag = false;

protected:
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    QList<TLogExportRow> checkedExportRows() const;
};

WENDAK_EXPORT Tfrm_Log* LogMgrPage(bool create);
void GetLogMgrHandle(intptr_t& handle);
