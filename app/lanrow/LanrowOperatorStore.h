#pragma once
// The launcher's reads and writes of the operator table yhb and the rights table qxfwb (main
// connection), without the sign-in's rules. Every value is bound; each answers false with the
// database's reason in `err` when its statement could not run.
#include <QString>

namespace Lanrow {

// An operator row as stored.
struct TOperatorRecord {
    QString Code, PasswordHash, Name;
    int State = 0;
};

// The stored password (hash) of the operator; found false when the operator has no row.
bool ReadOperatorPassword(const QString& code, bool& found, QString& hash, QString& err);
// The operator's password set and the operator put in use, in one transaction; a missing row is
// added with `name`.
bool WriteOperatorPassword(const QString& code, const QString& hash, const QString& name, QString& err);
// The operator's row looked up by its code in any letter case; found false when it has none.
bool ReadOperatorRecord(const QString& code, bool& found, TOperatorRecord& row, QString& err);
// Whether the operator holds a right on the agent, or on any agent when `agent` is empty.
bool HasAgentRight(const QString& code, const QString& agent, bool& found, QString& err);

}  // namespace Lanrow
