#pragma once
// The operators' store of the launcher: the operator table yhb of the desktop database (main
// connection). Passwords are kept as salted PBKDF2 hashes; there is no built-in password.
#include <QString>

namespace Lanrow {

// Code of the system administrator.
const QString kAdminCode = QStringLiteral("001");

// The operators' one password rule (OperatorPasswordProblem) for a password typed twice: empty
// when it may be used, else the reason.
QString CheckNewPassword(const QString& password, const QString& again);

// True when the administrator "001" has a password. False with `err` empty when the
// administrator has none, with the reason when the table cannot be read.
bool AdminHasPassword(QString& err);
// Stores the administrator's password (salted PBKDF2 hash) in one transaction.
bool SetAdminPassword(const QString& password, QString& err);
// Checks operator and password against the operator table, the code in any letter case; on
// success the host knows the operator by its code as stored and its name. In-use operators only.
bool VerifyOperator(const QString& code, const QString& password, QString& name, QString& err);

// Whether the operator may work on the agent `agent`: the administrator on every agent, any
// other operator only on the agents of its rights (qxfwb). With an empty `agent` it asks
// whether the operator may work on any agent at all. False with the reason in `err`.
bool OperatorMayWorkOn(const QString& code, const QString& agent, QString& err);

}  // namespace Lanrow
