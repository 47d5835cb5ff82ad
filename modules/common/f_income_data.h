#pragma once
// Tfrm_income_data: the common base of the wage-type list pages. It carries the tool bar with
// its twelve actions, the grid colours, the reload hook of message 1287, the switch of the
// actions by editability and row count, the advanced-settings pop-up and the file choosers of
// import and export. A page supplies the work of every action through one hook, ExecuteAction,
// so that one generic list page serves every kind.
//
// Errors: an exception escaping a page handler is caught at the page (not application-wide),
// logged to the diagnostic log and reported; an out-of-range value shows message 6300026.
#include "modcommon_export.h"
#include "f_CustomForm.h"
#include "f_FileDialog.h"   // the file choosers of the system (Morvid)
#include "TesselTreeList.h"

#include <QString>
#include <exception>
#include <functional>

class QAction;
class QMenu;
class QToolButton;
class TTreeListGrid;

// The tool-bar actions of a list page.
enum class TPageAction { Save, Add, Delete, Edit, Search, CustomCol, EditCol, Import, Export, Close, DataInOut, Print };

class MODCOMMON_EXPORT Tfrm_income_data : public Tfrm_Custom {
    Q_OBJECT
public:
    explicit Tfrm_income_data(QWidget* parent = nullptr);
    ~Tfrm_income_data() override;

    // Actions (objectNames as the fields).
    QAction* ActSave = nullptr;
    QAction* ActAdd = nullptr;
    QAction* ActDelete = nullptr;
    QAction* ActEdit = nullptr;
    QAction* ActSearch = nullptr;
    QAction* ActCustomCol = nullptr;
    QAction* ActEditCol = nullptr;
    QAction* ActImport = nullptr;
    QAction* ActExport = nullptr;
    QAction* ActClose = nullptr;
    QAction* ActDataInOut = nullptr;
    QAction* ActPrint = nullptr;
    QToolButton* BtnOption = nullptr;   // "高级设置", drops PopupMenu1
    QMenu* PopupMenu1 = nullptr;
    // Edit repository of the pages' grids: column templates a page copies into its columns
    // (name, caption, width and tag are the page's). Amounts show "#,##0.00" with at most
    // 999999999; rates 4 decimals; integers at most 999.
    static TTreeListColumn EditRepositoryItem(const QString& name);   // "cxCurrency", ...; text column when unknown
    static QStringList EditRepositoryNames();

    // Reload handler fired by message 1287 (unset: 1287 is ignored).
    std::function<void()> OnReload;

    // Save off; Add and Import when editable; Delete, Edit and EditCol when editable with rows;
    // CustomCol always; Export, DataInOut and Print when there are rows.
    virtual void EnableActions(bool editable, bool hasRows);
    void SetXPControls() override;

    // File choosers of import and export: open in the working folder with no file name. Tests
    // answer them through ScriptedAnswers (kinds "OpenFile" / "SaveFile", the filter); "" = cancelled.
    QString ChooseImportFile(const QString& filter = QStringLiteral("导入数据文件(*.xml 或 *.txt)|*.xml;*.txt"));
    QString ChooseExportFile(const QString& filter = QStringLiteral("文本文件(*.txt)|*.txt|Excel文件(*.xls)|*.xls"));

    // Runs a handler with the page's error guard (see above); false when it raised.
    bool Guarded(const std::function<void()>& fn);
    // The page's report of an exception: 6300026 for out-of-range values, else the error text.
    virtual void ReportException(const std::exception& e);

    // The unit's page variable: the page that is open, cleared when it closes.
    static Tfrm_income_data* CurrentPage();

protected:
    // The work of a triggered action, run inside the page's error guard. The base closes the
    // page on Close and does nothing for the others.
    virtual void ExecuteAction(TPageAction action);
    void BtnOptionClick();
    void HandlePageMessage(TWinMessage& msg) override;
    void closeEvent(QCloseEvent* e) override;

private:
    QAction* makeAction(const char* name, const QString& caption, TPageAction action);
};

