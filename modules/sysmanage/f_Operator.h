#pragma once
// TOperator: the one reader and writer of the operator table yhb and the rights table qxfwb.
//
// The password column holds the salted PBKDF2 hash that the host's sign-in writes and checks
// (Cyrrel's PasswordHash / PasswordVerify); the object keeps that hash, never a plain password.
// A new password given through SetPassword is hashed when the row is written; without one, a
// write keeps the stored hash. Every write (add, update, cancel) is one transaction together
// with the rights, rolled back whole on a failure.
//
// Management rights are decided in one place, ManageAllowed(): every signed-in operator in use
// may add, modify and cancel operators, delete log rows and switch the certificate type; a login
// that is not an operator in use may do nothing. An operator other than the administrator "001"
// reaches only the agents of its own rights: it grants only those (AgentsWithinReach), and it
// modifies or cancels only operators whose rights all lie within them (OperatorWithinReach), so
// that no password or right it sets opens an agent it has no right on. The write operations
// check both themselves.
#include "wendak_export.h"
#include <QString>
#include <QStringList>

const QString kAdminOperator = QStringLiteral("001");

// Whether two operator codes name the same operator. The code column ignores letter case, and
// blanks around a code are no part of it, so "OP1 " and "op1" are one operator.
inline bool SameOperator(const QString& a, const QString& b)
{
    return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}
// Numbered message of a refused management action.
inline constexpr int kMsgNoManageRight = 6100113;

enum class TManageAction {
    AddOperator,
    ModifyOperator,     // name, password or rights of another operator
    CancelOperator,
    ResetOperator,      // another operator's password or rights
    DeleteLogs,
    SwitchCertType,
    ChangeOwnPassword,
    ViewLogs,
    ExportLogs,
    SetRunParams,
};

// Whether the operator (default: the signed-in one, gsOperatorID) may do the action. An empty
// code or one without an in-use yhb row is refused. False fills `msg` with 6100113.
WENDAK_EXPORT bool ManageAllowed(TManageAction action, QString& msg, const QString& operatorId = QString());
bool ManageAllowed(TManageAction action);

// The agents the operator may work on: every agent for the administrator, the agents of its
// qxfwb rows for any other. `ok` (when given) is false when they could not be read.
QStringList OperatorAgents(const QString& code, bool* ok = nullptr);
// Whether every agent of the list lies within the rights of the operator (default: the
// signed-in one). False fills `msg` with 6100113.
bool AgentsWithinReach(const QStringList& agents, QString& msg, const QString& operatorId = QString());
// Whether the operator (default: the signed-in one) may modify or cancel the operator `code`:
// itself, or another whose rights all lie within its own; the administrator only by itself.
bool OperatorWithinReach(const QString& code, QString& msg, const QString& operatorId = QString());

class WENDAK_EXPORT TOperator {
public:
    // Loads; a failed read warns with 6100057. A code found in another letter case is taken as
    // stored.
    explicit TOperator(const QString& code);
    ~TOperator() = default;

    bool LoadOperator();
    bool AddOperator(QString& msg);
    bool UpdateOperator(QString& msg);
    // The signed-in operator does not cancel itself (6100077).
    bool CancelOperator(QString& msg);
    // Rewrites the rights inside the caller's transaction (no transaction of its own).
    bool SaveRights();

    // The stored hash checks the password in constant time; a stored value that is not such a
    // hash (an empty one included) never verifies.
    bool VerifyPassword(const QString& plain) const;

    void SetOperatorCode(const QString& code) { Code = code; }
    void SetOperatorName(const QString& name) { Name = name; }
    // A new password: hashed when the row is next written; one the operators' password rule
    // refuses (OperatorPasswordProblem) fails the write with the rule's reason.
    void SetPassword(const QString& plain) { newPassword_ = plain; hasNewPassword_ = true; }
    void SetState(int state) { State = state; }
    bool HasNewPassword() const { return hasNewPassword_; }

    QString PasswordHash;   // the stored mm
    QString Code;
    QString Name;           // sjxm as StrToSQLQuote gives it back
    bool Exists = false;
    int State = 0;
    QStringList Rights;     // agent codes of the qxfwb rows

private:
    bool writeRow(bool insert, QString& msg);
    QString newPassword_;
    bool hasNewPassword_ = false;
};
