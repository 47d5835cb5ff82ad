#pragma once
// The rule of an operator's new password, one for every place a password is set: the
// administrator's at the first start, a new operator's in the add dialog, and the own password in
// the change dialog. A password may be empty and has at most kMaxOperatorPasswordLength
// characters; it is kept as typed, blanks included.
#include "morvid_export.h"
#include <QString>

inline constexpr int kMaxOperatorPasswordLength = 20;

// Empty when the password may be set, else the reason in the system's words.
MORVID_EXPORT QString OperatorPasswordProblem(const QString& password);
