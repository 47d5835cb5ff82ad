#pragma once
// What the module's pages and dialogs share: the modal run (with the hook through which tests
// drive a dialog in place of a person), the save chooser with its filter index, and small column
// and widget helpers.
#include "wendak_export.h"
#include <QString>
#include <functional>

class QAction;
class QDialog;
class QLayout;
class TModalSpeedButton;
class QToolBar;
class QWidget;
struct TTreeListColumn;
enum class TColumnKind;

// Called with each dialog of the module in place of its modal run; the dialog's result is what
// the hook leaves (done/accept/reject). Null: dialogs run modally.
using TWendakDialogHook = std::function<void(QDialog&)>;
WENDAK_EXPORT void SetWendakDialogHook(TWendakDialogHook hook);
// Runs the dialog modally (or hands it to the hook); returns its result code.
int RunWendakModal(QDialog& dlg);

// A save chooser with a "desc|*.a|desc2|*.b" filter: the chosen name and the 1-based filter
// index. Tests answer it through ScriptedAnswers kind "SaveFile" (text: the filter): a text is
// the file name with filter 1, a list [name, index] names the filter too. Empty: cancelled.
QString ChooseSaveFileIndexed(QWidget* parent, const QString& title, const QString& filter,
                              const QString& folder, const QString& proposed, int& filterIndex);
// An open chooser; ScriptedAnswers kind "OpenFile" (text: the filter). Empty: cancelled.
QString ChooseOpenFileNamed(QWidget* parent, const QString& title, const QString& filter);

TTreeListColumn MakeColumn(const char* name, const QString& caption, TColumnKind kind, int width,
                           bool visible = true, bool readOnly = true);

// Set while a configuration-information dialog with a loaded list is open.
extern WENDAK_EXPORT bool gbConfigInfoOpen;

// An action of a page's toolbar, named (object name) for lookups and tests.
QAction* AddToolAction(QToolBar* bar, const char* name, const QString& caption);
// A button of a dialog's button row (buttons), placed before the row's close button.
TModalSpeedButton* AddButtonBefore(QWidget* dialog, QLayout* buttons, QWidget* close, const char* name,
                                   const QString& caption);
