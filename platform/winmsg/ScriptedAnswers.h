#pragma once
// The one hook through which tests answer what would ask a person: message boxes, file choosers,
// password prompts and confirmation dialogs. Every such dialog calls ScriptedAnswers::take()
// before it shows itself; when an answer is queued it returns that answer and the dialog is
// never shown. With nothing queued and scripting off, dialogs behave normally.
#include "winmsg_export.h"
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

namespace ScriptedAnswers {

// Turns scripting on: from now on a dialog with no queued answer takes `fallback`
// (an invalid QVariant means "the dialog's default/cancel button") instead of blocking.
WINMSG_EXPORT void enable(const QVariant& fallback = QVariant());
WINMSG_EXPORT void disable();            // back to real dialogs; clears the queue and the log
WINMSG_EXPORT bool enabled();

WINMSG_EXPORT void push(const QVariant& answer);   // button number, bool, file name, text ...
WINMSG_EXPORT void clear();                        // drops queued answers and the log

// Called by a dialog. `kind` names the dialog ("MsgBox", "OpenFile", "Password", ...),
// `text` is what it would show. Returns the answer to use, or nullopt to show the dialog.
WINMSG_EXPORT std::optional<QVariant> take(const QString& kind, const QString& text);

// Every prompt taken while scripting was on, as "kind: text", oldest first.
WINMSG_EXPORT QStringList asked();

}  // namespace ScriptedAnswers
