#pragma once
// Helpers of the income pages and dialogs around controls and files: colouring of owner-drawn
// controls, dialog snapshots for unsaved-change detection, the export-file guard, the import
// file filter and the workbook reader.
#include "modcommon_export.h"
#include "ImportRunner.h"
#include "IncomeRecords.h"

#include <QString>
#include <QStringList>

class QWidget;
class TTozzelEdit;
class TTesselComboBox;

void DisableEditCtrl(TTozzelEdit* edit);
void DisableComboCtrl(TTesselComboBox* combo);
void EnableEditCtrl(TTozzelEdit* edit);

// Visible owner-drawn edits, "lb…" labels, combo boxes, check boxes ("是"/"否") and date pickers
// ("YYYYMMDD") of the dialog, in creation order, concatenated.
MODCOMMON_EXPORT QString GetDlgSnapshot(QWidget* dialog);
MODCOMMON_EXPORT bool IsDlgChanged(QWidget* dialog, const QString& snapshot);
MODCOMMON_EXPORT QString GetWJRYXJSnapshot(const TRec_WJRYXJ& row);
MODCOMMON_EXPORT bool IsWJRYXJChanged(const TRec_WJRYXJ& row, const QString& snapshot);

// A missing file passes; an existing one asks to overwrite (6300003); a read-only one is refused (6300004).
MODCOMMON_EXPORT bool ConfirmExportFile(const QString& fileName);
// Workbooks are always readable here (no outside program is needed).
bool IsExcelAvailable();
// The chooser of the imports that take both kinds of workbook beside text files (the wizard,
// the self-examination import, the pages that import straight through their column mapping).
MODCOMMON_EXPORT QString GetImportFileFilter();
void GetImportFileFilter(QString& filter);
// The two-entry form the non-wage imports offer: text files, then workbooks.
MODCOMMON_EXPORT QString GetImportFileFilterByKind();
// Reads the first sheet of a workbook (.xlsx/.xls) into TAB-joined lines, skipping blank rows,
// with a progress window; the cells of the columns `use` takes are taken as ReadImportWorkbook
// takes them. False with the message 6300016 (cannot be read, or a cell taken without a value) or
// 6300014 (empty).
MODCOMMON_EXPORT bool ReadExcelToList(const QString& title, const QString& fileName, QString& msg, QStringList& lines,
                                      bool titleLine = false, const TImportColumnUses& use = {});
