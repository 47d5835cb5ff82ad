#pragma once
// The modal declaration-password dialog: asks for the password twice.
// True with the typed password when confirmed; false (password unchanged) when cancelled.
// Tests: ScriptedAnswers kind "Password", text "申报密码"; a text answer is the typed password,
// false or an invalid answer cancels.
#include "morvid_export.h"
#include <QString>

MORVID_EXPORT bool OpenInputDeclPwd(QString& password);
