#pragma once
// The file choosers of the system: Qt's own dialog, in Chinese throughout (its buttons and
// labels through Qt's translations, its list's sizes, kinds and dates written here). An open
// chooser starts on the filter of workbooks where its filter offers one, since the clerk's files
// to import mostly are; a save chooser on the filter's first entry.
//
// Filters are written "描述|*.a;*.b|描述2|*.c". Tests answer the choosers through ScriptedAnswers
// (kinds "OpenFile" / "SaveFile"); an empty answer is a cancel.
#include "morvid_export.h"

#include <QString>

class QFileDialog;
class QWidget;

// "描述|*.a;*.b|描述2|*.c" in the form of QFileDialog ("描述 (*.a *.b);;描述2 (*.c)"); a
// description that names its patterns itself ("导入数据文件(*.txt 或 *.xls)") shows the patterns
// the filter really takes instead.
MORVID_EXPORT QString ToQtFileFilter(const QString& filter);

// The entry (0-based) a chooser of that filter opens on: the first that takes workbooks (.xls,
// .xlsx), else the first.
MORVID_EXPORT int PreferredFilterIndex(const QString& filter);

// Sets a file dialog up as the system's: Qt's own dialog, the filter's entries with entry
// `selected` (0-based) chosen, the list's columns, sizes, kinds and dates in Chinese.
MORVID_EXPORT void PrepareFileDialog(QFileDialog& dlg, const QString& filter, int selected = 0);

// An open chooser in `folder`; "" when cancelled. Asked as "OpenFile" with the filter (a titled
// chooser as "title\nfilter").
MORVID_EXPORT QString ChooseOpenFile(QWidget* parent, const QString& filter, const QString& folder, const QString& title = QString());
// A save chooser in `folder`, proposing `proposed`; "" when cancelled. Asked as "SaveFile" with
// the filter (a titled chooser as "title\nfilter").
MORVID_EXPORT QString ChooseSaveFile(QWidget* parent, const QString& filter, const QString& folder, const QString& title = QString(),
                       const QString& proposed = QString());

// The dialogs themselves, without the scripted answers (for choosers that answer tests their own
// way): the file chosen ("" when cancelled) and, for a save, the 1-based filter entry chosen.
MORVID_EXPORT QString RunOpenFileDialog(QWidget* parent, const QString& title, const QString& filter, const QString& folder);
MORVID_EXPORT QString RunSaveFileDialog(QWidget* parent, const QString& title, const QString& filter, const QString& folder,
                          const QString& proposed, int* filterIndex = nullptr);
