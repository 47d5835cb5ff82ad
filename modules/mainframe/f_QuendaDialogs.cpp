/*
 * Runs dialogs modally, first queuing the shared hook if one is set.
 */
#include "f_QuendaDialogs.h"

#include <QTimer>

namespace Quenda {

namespace {
std::function<void(QDialog&)> gHook;
}

void SetQuendaDialogHook(std::function<void(QDialog&)> hook)
{
    gHook = std::move(hook);
}

int RunQuendaDialog(QDialog& dialog)
{
    if (gHook) {
        // The copy stays callable even if gHook is replaced before the timer fires.
        auto hook = gHook;
        QTimer::singleShot(0, &dialog, [hook, &dialog] { hook(dialog); });
    }
    return dialog.exec();
}

}  // namespace Quenda
