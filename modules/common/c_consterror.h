#pragma once
// The module's single entry to the numbered user texts (Palvere's message list).
#include <QString>

// The text of message `code` with the parameter put in (two parameters joined by 0x01).
QString GetErrMsgByCode(int code, const QString& param = QString(), int flag = 1);
void GetErrMsgByCode(int code, const QString& param, int flag, QString& text);
