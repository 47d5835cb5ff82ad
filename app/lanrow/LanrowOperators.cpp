#include "LanrowOperators.h"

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

bool AdminHasPassword(QString& err)
{
    err.clear();
    TADOQuery q;
    if (!ExecADOQuery(QStringLiteral("SELECT mm FROM yhb WHERE yhm = :yhm"), q, true,
                      TDBParams{{QStringLiteral("yhm"), kAdminCode}}, &err))
        return false;
    return !q.Eof() && !q.FieldByName(QStringLiteral("mm")).AsString().isEmpty();
}

bool SetAdminPassword(const QString& password, QString& err)
{
    const QString hash = PasswordHash(password);
    if (hash.isEmpty()) {
        err = QStringLiteral("密码加密失败！");
        return false;
    }
    TDBTransaction tran;
    if (!tran.Started()) {
        err = DBLastError();
        return false;
    }
    TADOQuery q;
    if (!ExecADOQuery(QStringLiteral("SELECT yhm FROM yhb WHERE yhm = :yhm"), q, true,
                      TDBParams{{QStringLiteral("yhm"), kAdminCode}}, &err))
        return false;
    const bool exists = !q.Eof();
    TADOQuery w;
    const QString sql = exists ? QStringLiteral("UPDATE yhb SET mm = :mm, zt = 0 WHERE yhm = :yhm")
                               : QStringLiteral("INSERT INTO yhb (yhm, mm, sjxm, zt) VALUES (:yhm, :mm, :sjxm, 0)");
    TDBParams params{{QStringLiteral("yhm"), kAdminCode}, {QStringLiteral("mm"), hash}};
    if (!exists)
        params.append({QStringLiteral("sjxm"), SQLQuoteToStr(QStringLiteral("系统管理员"))});
    if (!ExecADOQuery(sql, w, false, params, &err))
        return false;
    if (!tran.Commit()) {
        err = DBLastError();
        return false;
    }
    return true;
}

bool VerifyOperator(const QString& code, const QString& password, QString& name, QString& err)
{
    // The code column ignores letter case, and so does the look-up; the session keeps the code as
    // stored, so that every later comparison with the signed-in operator sees one spelling.
    TADOQuery q;
    if (!ExecADOQuery(QStringLiteral("SELECT yhm, mm, sjxm, zt FROM yhb WHERE yhm = :yhm"), q, true,
                      TDBParams{{QStringLiteral("yhm"), code.trimmed()}}, &err))
        return false;
    if (q.Eof() || q.FieldByName(QStringLiteral("zt")).AsInteger() != 0
        || !PasswordVerify(password, q.FieldByName(QStringLiteral("mm")).AsString())) {
        err = QStringLiteral("操作员代码或密码错误！");
        return false;
    }
    name = StrToSQLQuote(q.FieldByName(QStringLiteral("sjxm")).AsString());
    KestrineHost::SetCurrentOperator(q.FieldByName(QStringLiteral("yhm")).AsString(), name);
    return true;
}

bool OperatorMayWorkOn(const QString& code, const QString& agent, QString& err)
{
    if (code.trimmed() == kAdminCode)
        return true;
    TADOQuery q;
    const QString sql = agent.isEmpty()
        ? QStringLiteral("SELECT kjywrbm FROM qxfwb WHERE yhm = :yhm LIMIT 1")
        : QStringLiteral("SELECT kjywrbm FROM qxfwb WHERE yhm = :yhm AND kjywrbm = :agent");
    TDBParams params{{QStringLiteral("yhm"), code.trimmed()}};
    if (!agent.isEmpty())
        params.append({QStringLiteral("agent"), agent});
    QString why;
    if (!ExecADOQuery(sql, q, true, params, &why)) {
        err = QStringLiteral("读取操作员权限失败：") + why;
        return false;
    }
    if (!q.Eof())
        return true;
    err = agent.isEmpty() ? QStringLiteral("操作员[%1]没有任何扣缴义务人的操作权限，不能继续操作。").arg(code.trimmed())
                          : QStringLiteral("操作员[%1]没有扣缴义务人[%2]的操作权限，不能继续操作。").arg(code.trimmed(), agent);
    return false;
}

}  // namespace Lanrow
