#pragma once
// The import views of the self-examination page: one view class driven by a table of eleven
// kinds (the taxpayers' basic information and the ten wage-type kinds). A kind's entry holds its
// caption, its table, its column layout and, for a wage kind, its description (table, rule key,
// title and process come from the column catalog's kind descriptions) with its numbered texts.
//
// A view describes the grid's columns, fills the grid with the self-check month's rows of its
// table and imports a file of its kind. The page owns the view; the view does not own the grid.
#include "pellin_export.h"
#include "ColumnCatalog.h"
#include "c_selfexam_codes.h"

#include <QList>
#include <QString>

class TADODataSet;
class TIncomeBusiness;
struct TRunState;
class TTreeListGrid;

// How a column's value is shown.
enum class TColumnShow {
    Text, Date, Amount, Rate, Count, DaysCount,
    IdTypeName, CountryName, FormulaName,        // wage kinds: the page's dictionaries
    TpIdType, TpCountry, TpSex, TpYesNo, TpShareholder, TpDomicile, TpStatus   // taxpayers
};

// One grid column of a view.
struct TColumnInfo {
    QString Caption;
    int Width = 80;
    quint8 Alignment = 0;     // 0 left, 1 right
    bool Visible = true;
    bool Fixed = false;       // in the fixed band at the left
    QString ValueType;        // "String", "DateTime" or "Float"
    quint8 FooterKind = 2;    // 0 sum, 1 row count, 2 none
    QString FieldName;        // the grid column's name
    QString DataColumn;       // the dataset column it shows
    TColumnShow Show = TColumnShow::Text;
    bool AddDeclared = false; // the stored value plus YSBSRE
};
using TReportColumns = QList<TColumnInfo>;

// One kind of the page.
struct TSelfExamKind {
    QString Caption;          // text of the kind list and the view's caption
    QString Table;
    int KindNo = 0;           // TIncomeKindNo of a wage kind; 0 for the taxpayers
    int FileNo = 0;           // WJLX of the file header
    int MissingFile = 0, WrongExt = 0, ListTitle = 0, ListHeading = 0;
    bool SuccessLog = false;
    bool LoadingWindow = false;
    bool FirstDayPeriod = false;   // listed by the first day of the month as period start
    const char* Layout = nullptr;  // "caption|column[+Y]|width|show|flags|footer" lines
    const char* Title = nullptr;   // what a wage kind's import carries, when not its caption
    const char* AddedName = nullptr;  // the grid's name of the column shown plus YSBSRE, when not its field's
    const TIncomeKindDesc* Desc() const { return KindNo ? IncomeKindByNo(KindNo) : nullptr; }
    // The title of a wage kind's import: its wizard, result list, operation log and loading window.
    QString ImportTitle() const { return Title ? QString::fromUtf8(Title) : Caption; }
};

// The eleven kinds in the order of the page's list.
PELLIN_EXPORT const QList<TSelfExamKind>& SelfExamKinds();

class PELLIN_EXPORT TBaseReport {
public:
    // `codes` and `business` belong to the page and outlive the view.
    TBaseReport(const TSelfExamKind& kind, const TSelfExamCodes& codes, TIncomeBusiness& business);
    ~TBaseReport();

    const TSelfExamKind& Kind;
    QString FCaption;
    QString FTableName;
    TReportColumns FColumns;
    int FColumnCount = 0;
    int FTotalWidth = 0, FFixedWidth = 0, FScrollWidth = 0;
    TTreeListGrid* FTree = nullptr;
    double ShareCapital = 0;   // the agent's total share capital (taxpayer view)

    void DefineColumns();
    void CalcBandWidths();
    bool GetColumnInfo(int index, TColumnInfo& info) const;
    void ApplyColumns(TTreeListGrid* grid);
    bool FillTree(TADODataSet& ds, TTreeListGrid* grid);
    // The wizard of the kind and the import in `run` (its agent, income and accounting month,
    // flag and type); false when the wizard was not confirmed.
    bool ImportFromFile(const QString& file, const TRunState& run);
    // The wage kinds' import worker: the process works in `run`, on the income month `month` and
    // the accounting month `accountMonth`.
    void ImportKindFile(const TRunState& run, const QString& month, const QString& accountMonth, const QString& file);
    // The taxpayer import's result text of the last run (taxpayer view).
    QString LastResultText;

private:
    const TSelfExamCodes& codes_;
    TIncomeBusiness& business_;
};

// Makes the view of a table (names compared exactly); null for any other name.
TBaseReport* CreateSelfExamReport(const QString& table, const TSelfExamCodes& codes, TIncomeBusiness& business);
// Empties the view's grid and fills it with the rows of the view's table of the run's agent,
// income month and flag (the self-check month's). False when the query failed ("查询数据库出错！" shown).
PELLIN_EXPORT bool RefreshSelfExamData(TBaseReport* view, const TRunState& run);
// The agent's total share capital from the host's company bag (QYDSXX/GSGBZE), 0 without it.
double ReadHostShareCapital();
