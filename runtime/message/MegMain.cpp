/*
 * Shows plain message boxes and numbered messages. The box functions go straight to MsgDlg, while
 * InforMsg and InforMsgBySystem first look the message up in the table and then show it. A lookup
 * leaves the position it found in InforLocation, and showFound reads type, reason and solution
 * from there, so the lookup has to run directly before it. Until InitMsgList has loaded a file the
 * lookups find nothing.
 */
#include "MegMain.h"

namespace Message {

namespace {
const QChar kParamSeparator(1);
}

void InfoMsgBox(const QString& text, const QString& detail)
{
    MsgDlg(mtInfo, text, detail);
}

void WarningMsgBox(const QString& text, const QString& detail)
{
    MsgDlg(mtWarning, text, detail);
}

void ErrorMsgBox(const QString& text, const QString& detail)
{
    MsgDlg(mtError, text, detail);
}

bool ConfirmMsgBoxA(const QString& text, const QString& detail)
{
    // Cancel and closing the box both give 3, so only the left button counts as a yes.
    return MsgDlg(mtConfirmA, text, detail) == 1;
}

int ConfirmMsgBoxB(const QString& text, const QString& detail)
{
    return MsgDlg(mtConfirmB, text, detail);
}

int ConfirmMsgBoxC(const QString& text, const QString& detail)
{
    return MsgDlg(mtConfirmC, text, detail);
}

bool InitMsgList(const QString& file, QString& msg)
{
    // InitErrorMsgList refuses a null table. An existing table is kept, so loading a second file
    // adds to the first.
    if (!glsErrorMsg)
        glsErrorMsg = new QList<TErrorMsg>;
    return InitErrorMsgList(file, msg);
}

void FreeMsgList()
{
    delete glsErrorMsg;
    glsErrorMsg = nullptr;
}

QString GetMsg(int code, const QString& params, QChar)
{
    // The binary search can miss an entry that loading left out of order, so a miss is followed by
    // the linear search.
    InforLocation = GetIdCode_quick(code);
    if (InforLocation >= 0)
        return GetLastErrMsg_quick(code, params, kParamSeparator);
    InforLocation = GetIdCode(code);
    if (InforLocation >= 0)
        return GetLastErrMsg(code, params, kParamSeparator);
    return QString();
}

QString GetMsgBySystem(const QString& systemName, const QString& systemCode, const QString& params, QChar)
{
    InforLocation = GetIdCodeBySystem(systemName, systemCode);
    return InforLocation >= 0 ? GetLastErrMsgBySystem(InforLocation, params, kParamSeparator) : QString();
}

namespace {

int showFound(const QString& shownCode, const QString& text)
{
    // After a failed lookup the text is empty, so the code itself is shown instead.
    if (InforLocation < 0 || !glsErrorMsg || InforLocation >= glsErrorMsg->size())
        return MsgDlg(mtWarning, QStringLiteral("[") + shownCode + QStringLiteral("]没有定义在错误信息文件！"));
    const TErrorMsg& e = glsErrorMsg->at(InforLocation);
    QString detail;
    if (!e.Reason.isEmpty())
        detail = QStringLiteral("详细信息：\r\n") + e.Reason;
    if (!e.Solution.isEmpty())
        detail += QStringLiteral("\r\n") + e.Solution;
    // The file's type numbers are not TMsgType values (1 is info here but mtError there), so they
    // are mapped case by case.
    switch (e.Type) {
    case 1:
        return MsgDlg(mtInfo, text, detail);
    case 2:
        return MsgDlg(mtWarning, text, detail);
    case 3:
    case 4:
        return MsgDlg(mtError, text, detail);
    case 5:
        return MsgDlg(mtConfirmA, text, detail);
    case 6:
        return MsgDlg(mtConfirmB, text, detail);
    case 7:
        return MsgDlg(mtConfirmC, text, detail);
    default:
        return MsgDlg(mtWarning, QStringLiteral("[") + shownCode + QStringLiteral("]对应的错误信息文件的类型！"));
    }
}

}  // namespace

int InforMsg(int code, const QString& params, QChar separator)
{
    const QString text = GetMsg(code, params, separator);
    return showFound(QString::number(code), text);
}

int InforMsgBySystem(const QString& systemName, const QString& systemCode, const QString& params, QChar separator)
{
    const QString text = GetMsgBySystem(systemName, systemCode, params, separator);
    return showFound(systemCode, text);
}

}  // namespace Message
