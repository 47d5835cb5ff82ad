/*
 * Holds the rules for passwords, sign-in and agent rights, and leaves the SQL to the operator
 * store. A refusal and a failed read both come back as false, told apart by `err`. A successful
 * sign-in also makes the operator the host's current one.
 */
#include "LanrowOperators.h"

#include "LanrowOperatorStore.h"
#include "Cyrrel.h"
#include "Dorneth.h"
#include "KestrineHost.h"
#include "f_OperatorPassword.h"
#include "f_SysUnit.h"

namespace Lanrow {

QString CheckNewPassword(const QString& p, const QString& again)
{
    if (const QString problem = OperatorPasswordProblem(p); !problem.isEmpty())
        return problem;
    if (p != again)
        return QStringLiteral("两次输入的密码不一致！");
    return QString();
}

// A row with an empty hash counts as no password. Clearing `err` first lets the caller tell "none
// set" from "could not read".
bool AdminHasPassword(QString& err)
{
    err.clear();
    bool found = false;
    QString hash;
    if (!ReadOperatorPassword(kAdminCode, found, hash, err))
        return false;
    return found && !hash.isEmpty();
}

bool SetAdminPassword(const QString& password, QString& err)
{
    const QString hash = PasswordHash(password);
    // An empty hash must not be stored, as AdminHasPassword would take it for no password.
    if (hash.isEmpty()) {
        err = QStringLiteral("密码加密失败！");
        return false;
    }
    return WriteOperatorPassword(kAdminCode, hash, SQLQuoteToStr(QStringLiteral("系统管理员")), err);
}

bool VerifyOperator(const QString& code, const QString& password, QString& name, QString& err)
{
    // The code column ignores letter case, and so does the look-up; the session keeps the code as
    // stored, so that every later comparison with the signed-in operator sees one spelling.
    bool found = false;
    TOperatorRecord row;
    if (!ReadOperatorRecord(code.trimmed(), found, row, err))
        return false;
    // An unknown code, a state other than 0 and a wrong password give the same message; `name` and
    // the host stay unchanged.
    if (!found || row.State != 0 || !PasswordVerify(password, row.PasswordHash)) {
        err = QStringLiteral("操作员代码或密码错误！");
        return false;
    }
    name = StrToSQLQuote(row.Name);
    KestrineHost::SetCurrentOperator(row.Code, name);
    return true;
}

bool OperatorMayWorkOn(const QString& code, const QString& agent, QString& err)
{
    // The administrator needs no rows in qxfwb, so the table is not read.
    if (code.trimmed() == kAdminCode)
        return true;
    bool found = false;
    QString why;
    if (!HasAgentRight(code.trimmed(), agent, found, why)) {
        err = QStringLiteral("读取操作员权限失败：") + why;
        return false;
    }
    if (found)
        return true;
    err = agent.isEmpty() ? QStringLiteral("操作员[%1]没有任何扣缴义务人的操作权限，不能继续操作。").arg(code.trimmed())
                          : QStringLiteral("操作员[%1]没有扣缴义务人[%2]的操作权限，不能继续操作。").arg(code.trimmed(), agent);
    return false;
}

}  // namespace Lanrow
