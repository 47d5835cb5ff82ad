#pragma once
// The rule of an operator's new password, one for every place a password is set: the
// administrator's at the first start, a new operator's in the add dialog, and the own password in
// the change dialog. A password may be empty and has at most kMaxOperatorPasswordLength
// characters (code points: a character outside the Basic Multilingual Plane counts once); it is
// kept as typed, blanks included. Every box a password is typed into holds the same rule.
#include "morvid_export.h"
#include <QString>

class QLineEdit;

inline constexpr int kMaxOperatorPasswordLength = 20;

// The characters of a password as the rule counts them: code points (a lone surrogate is one).
MORVID_EXPORT int OperatorPasswordLength(const QString& password);
// Empty when the password may be set, else the reason in the system's words.
MORVID_EXPORT QString OperatorPasswordProblem(const QString& password);
// Makes a password box take at most kMaxOperatorPasswordLength characters as the rule counts
// them (a line edit's own maximum counts UTF-16 units): what would go past is not taken, whether
// typed, pasted or set. The box keeps no maximum length of its own.
MORVID_EXPORT void LimitToOperatorPassword(QLineEdit* box);
