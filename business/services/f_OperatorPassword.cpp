#include "f_OperatorPassword.h"

QString OperatorPasswordProblem(const QString& password)
{
    if (password.size() > kMaxOperatorPasswordLength)
        return QStringLiteral("密码长度不能超过%1个字符！").arg(kMaxOperatorPasswordLength);
    return QString();
}
