#pragma once
// TImportWizardState: the rules of the import wizard without its widgets. Prompt mode: where a
// new month's rows come from (an entered month, a file, zero rows) and the income month they go
// to; mapping mode: which template item each file column holds and whether the file has a
// title line. Tfrm_import_config shows this state and hands every operator action to it.
#include "modcommon_export.h"
#include "ImportRules.h"

#include <QList>
#include <QString>
#include <QStringList>

const QString kImportPromptMode = QStringLiteral("ImportPromt");
const QString kImportConfigMode = QStringLiteral("ImportConfig");
const QString kChooseMonth = QStringLiteral("－请选择－");

enum class TImportSource { None = 0, EnteredMonth = 1, File = 2, ZeroRows = 3 };

class MODCOMMON_EXPORT TImportWizardState {
public:
    enum class TStep { Source, Mapping };
    // What the OK button led to.
    enum class TOkResult { Stay, Accept, ShowMapping };

    QString ModeName = kImportPromptMode;
    QString TemplateKey;
    TStep Step = TStep::Source;

    // ---- Source page ----
    // The kind title decides the options: the annual bonus offers no entered month (the file
    // option is chosen) and makes zero bonus rows; the regular wage shows the navigation tip.
    void SetKind(const QString& kindTitle);
    bool EnteredMonthOffered = true;
    bool ShowNavigationTip = false;
    QString ZeroRowsText = QStringLiteral(" 生成零工资记录，用户手工修改");

    // The target months are the selectable ones less the agent's income month (`incomeMonth`
    // "YYYYMM") when that month is declared; the entered months are "－请选择－" and the entered
    // months less the current one. False with `msg` when the declaration state cannot be read: the
    // income month is then left out too, since rows must never be generated into a declared month.
    bool FillMonths(const QString& agent, const QString& incomeMonth, const QStringList& selectable,
                    const QStringList& entered, const QString& currentYM, QString& msg);
    // Whether the agent's month is declared (a normal or supplementary declaration of flag 1).
    // False with `err` when the question could not be asked.
    static bool QueryMonthDeclared(const QString& agent, const QString& month, bool& declared, QString& err);
    QStringList TargetMonths;     // "YYYY年MM月"
    int TargetIndex = -1;
    QStringList EnteredMonths;    // "－请选择－" first
    int EnteredIndex = 0;

    TImportSource Choice = TImportSource::EnteredMonth;
    QString ChosenFile;
    // A browsed file: false with 6300010 (and the choice emptied) when it does not exist.
    bool ChooseFile(const QString& file, QString& msg);
    // Empty name, missing file, extension other than .txt, .xml, .xls, .xlsx: false with the message.
    static bool CheckFile(const QString& file, QString& msg);
    // "确定", "下一步" (a text or workbook file chosen) or "导入" (the mapping page).
    QString OkCaption() const;
    // The OK button: finishes the source step, goes on to the mapping or saves the mapping.
    TOkResult Ok(QString& msg);
    // "上一步": back to the source page.
    void Back();

    // Outputs: source "0" none, "1" entered month, "2" file, "3" zero rows; the file or the
    // source month text; the target month "YYYYMM".
    QString Source = QStringLiteral("0");
    QString FileName;
    QString TargetYM;

    // ---- Mapping page ----
    int FileKind = 2;   // 0 XML, 1 workbook, 2 text
    // Loads the template's rule of the file kind and the item list; in mapping mode reads the
    // file too (in prompt mode Ok has read it). False with the message when the file cannot be read.
    bool PrepareMapping(const QString& tmpl, const QString& file, QString& msg);
    // A text file's non-empty lines, or a workbook's first non-blank rows (TAB-joined by
    // JoinTextFields); their fields are read with SplitTextFields.
    bool ReadFile(const QString& file, QString& msg);
    bool CheckTextFile(const QString& file, QString& msg);
    bool ReadExcelPreview(const QString& file, QString& msg);

    TDrGZSZ Rule;
    QStringList ItemList;   // "不导入" + the template's captions
    QStringList TextLines;
    QStringList ExcelPreview;
    int ExcelRowCount = 0;
    bool HasTitleLine() const { return hasTitleLine_; }
    // Keeps the mapping of the columns that remain.
    void SetHasTitleLine(bool on);

    int ColumnCount() const { return int(mapping_.size()); }
    // Up to five data lines split into the columns (trimmed); missing cells are empty.
    QList<QStringList> PreviewRows() const;
    // With the title line ticked, its captions (trimmed), one for each column, so that the
    // operator sees what each column holds while mapping it; else empty.
    QStringList TitleCaptions() const;
    const QStringList& Mapping() const { return mapping_; }
    // The items a column may take: the item list less those chosen in other columns.
    QStringList ChoicesForColumn(int column) const;
    // False (nothing changed) for a column out of range or an item the column may not take.
    bool SetMappingCell(int column, const QString& item);
    void ClearMapping();
    // Every required item must be mapped (6300012 naming the missing one); saves the rule of
    // the file kind (6300013 when it cannot be written).
    bool SaveMapping(QString& msg);

private:
    QStringList dataLines() const;
    void layOutColumns(QStringList keep);
    QStringList mapping_;
    bool hasTitleLine_ = false;
};
