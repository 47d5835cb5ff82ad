#include "c_consterror.h"

#include "Palvere.h"

QString GetErrMsgByCode(int code, const QString& param, int flag)
{
    return GetLastErrMsg(code, param, char(flag));
}

void GetErrMsgByCode(int code, const QString& param, int flag, QString& text)
{
    text = GetErrMsgByCode(code, param, flag);
}
