#pragma once
// Helpers of the income pages and dialogs around controls and files: colouring of owner-drawn
// controls, dialog snapshots for unsaved-change detection, the export-file guard, the import
// file filter and the workbook reader.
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
QString GetDlgSnapshot(QWidget* dialog);
bool IsDlgChanged(QWidget* dialog, const QString& snapshot);
QString GetWJRYXJSnapshot(const TRec_WJRYXJ& row);
bool IsWJRYXJChanged(const TRec_WJRYXJ& row, const QString& snapshot);

// A missing file passes; an existing one asks to overwrite (6300003); a read-only one is refused (6300004).
bool ConfirmExportFile(const QString& fileName);
// Workbooks are always readable here (no outside program is needed).
bool IsExcelAvailable();
// The chooser of the imports that take both kinds of workbook beside text files (the wizard,
// the self-examination import).
QString GetImportFileFilter();
void GetImportFileFilter(QString& filter);
// The chooser of the imports that take a text file or an .xls workbook alone (the pages that
// import straight through their column mapping): it offers only what they take.
QString GetTextOrXlsFileFilter();
// The two-entry form the non-wage imports offer: text files, then workbooks.
QString GetImportFileFilterByKind();
// Reads the first sheet of a workbook (.xlsx/.xls) into TAB-joined lines, skipping blank rows,
// with a progress window. False with the message 6300016 (cannot be read) or 6300014 (empty).
bool ReadExcelToList(const QString& title, const QString& fileName, QString& msg, QStringList& lines);
