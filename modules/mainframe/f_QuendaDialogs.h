#pragma once
// The modal dialogs of the main frame run through one function, so that tests can drive a dialog
// by its widgets while it is shown (the hook runs once the dialog's own loop has started).
#include "quenda_export.h"
#include <QDialog>
#include <functional>

namespace Quenda {

QUENDA_EXPORT void SetQuendaDialogHook(std::function<void(QDialog&)> hook);
int RunQuendaDialog(QDialog& dialog);

}  // namespace Quenda
