#pragma once
// The business package's modal message dialog. Every message box of the modules goes through it.
// Returns the number of the pressed button: 1 left, 2 centre, 3 right; 3 also when the dialog is
// closed another way (Esc, close box). Tests answer it through ScriptedAnswers (kind "MsgBox",
// the message text): an int is the button number, a bool picks the first button (true) or
// closes (false), an invalid answer presses the only button of a one-button box and closes a
// question.
#include "morvid_export.h"
#include <QString>

enum TMsgType { mtInfo = 0, mtError = 1, mtWarning = 2, mtConfirmA = 3, mtConfirmB = 4, mtConfirmC = 5 };

MORVID_EXPORT int MsgDlg(int msgType, const QString& message, const QString& detail = QString());
