#pragma once
// The host's message routines over the message dialog and the error-message table.
#include "message_export.h"
#include "f_MsgDlgBox.h"
#include "f_MsgErrorConst.h"

namespace Message {

MESSAGE_EXPORT void InfoMsgBox(const QString& text, const QString& detail = QString());
MESSAGE_EXPORT void WarningMsgBox(const QString& text, const QString& detail = QString());
MESSAGE_EXPORT void ErrorMsgBox(const QString& text, const QString& detail = QString());
MESSAGE_EXPORT bool ConfirmMsgBoxA(const QString& text, const QString& detail = QString());   // true for 确定
MESSAGE_EXPORT int ConfirmMsgBoxB(const QString& text, const QString& detail = QString());    // 1 是, 2 否, 3 取消
MESSAGE_EXPORT int ConfirmMsgBoxC(const QString& text, const QString& detail = QString());    // 1 是, 3 否

// Creates glsErrorMsg when missing, then loads the file into it.
MESSAGE_EXPORT bool InitMsgList(const QString& file, QString& msg);
MESSAGE_EXPORT void FreeMsgList();

// Numbered messages; parameters are separated by the character of code 1 whatever separator
// is passed.
MESSAGE_EXPORT QString GetMsg(int code, const QString& params = QString(), QChar separator = QChar(1));
MESSAGE_EXPORT QString GetMsgBySystem(const QString& systemName, const QString& systemCode, const QString& params = QString(),
                       QChar separator = QChar(1));
MESSAGE_EXPORT int InforMsg(int code, const QString& params = QString(), QChar separator = QChar(1));
int InforMsgBySystem(const QString& systemName, const QString& systemCode, const QString& params = QString(),
                     QChar separator = QChar(1));

}  // namespace Message
