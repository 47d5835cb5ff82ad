#pragma once
// The host's message routines over the message dialog and the error-message table.
#include "f_MsgDlgBox.h"
#include "f_MsgErrorConst.h"

namespace Message {

void InfoMsgBox(const QString& text, const QString& detail = QString());
void WarningMsgBox(const QString& text, const QString& detail = QString());
void ErrorMsgBox(const QString& text, const QString& detail = QString());
bool ConfirmMsgBoxA(const QString& text, const QString& detail = QString());   // true for 确定
int ConfirmMsgBoxB(const QString& text, const QString& detail = QString());    // 1 是, 2 否, 3 取消
int ConfirmMsgBoxC(const QString& text, const QString& detail = QString());    // 1 是, 3 否

// Creates glsErrorMsg when missing, then loads the file into it.
bool InitMsgList(const QString& file, QString& msg);
void FreeMsgList();

// Numbered messages; parameters are separated by the character of code 1 whatever separator
// is passed.
QString GetMsg(int code, const QString& params = QString(), QChar separator = QChar(1));
QString GetMsgBySystem(const QString& systemName, const QString& systemCode, const QString& params = QString(),
                       QChar separator = QChar(1));
int InforMsg(int code, const QString& params = QString(), QChar separator = QChar(1));
int InforMsgBySystem(const QString& systemName, const QString& systemCode, const QString& params = QString(),
                     QChar separator = QChar(1));

}  // namespace Message
