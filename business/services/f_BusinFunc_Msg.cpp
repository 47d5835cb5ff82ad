// Message boxes and control styling.
#include "f_BusinFunc.h"

#include "Palvere.h"
#include "Tessel.h"
#include "Yarrel.h"
#include "f_MsgDlg.h"

#include <QColor>

// Shows the package's message boxes through MsgDlg and colours the controls of a window. The
// functions differ in the dialog kind they pass and in how they hand back the button: the plain
// boxes and ConfirmMsgBoxB return its number, while ConfirmMsgBoxA and ConfirmMsgBoxC reduce it to
// true or false.
int InfoMsgBox(const QString& text)
{
    return MsgDlg(mtInfo, text);
}

int WarningMsgBox(const QString& text)
{
    return MsgDlg(mtWarning, text);
}

int ErrorMsgBox(const QString& text)
{
    return MsgDlg(mtError, text);
}

int ErrorMsgBox(const QString& text, const QString& detail)
{
    return MsgDlg(mtError, text, detail);
}

void ErrorMsgBox(int messageNumber, const QString& param, bool showSolution)
{
    QString reason, solution;
    // Reason and solution are filled by this call, so the detail text can only be built after it.
    const QString text = GetLastErrMsg(messageNumber, param, reason, solution, 1);
    QString detail = QStringLiteral("详细信息：\r\n可能的原因：") + reason;
    if (showSolution)
        detail += QStringLiteral("可能的解决方法：") + solution;
    ErrorMsgBox(text, detail);
}

bool ConfirmMsgBoxA(const QString& text)
{
    // Only button 1 confirms; closing the box any other way counts as refusal.
    return MsgDlg(mtConfirmA, text) == 1;
}

int ConfirmMsgBoxB(const QString& text)
{
    return MsgDlg(mtConfirmB, text);
}

bool ConfirmMsgBoxC(const QString& text)
{
    return MsgDlg(mtConfirmC, text) == 1;
}

void SetXPCtrls(QWidget* window)
{
    if (!window)
        return;
    // HostColor is applied to the colour globals at the time of the call, so a later change to
    // them needs another call.
    SetTesselScheme(window, HostColor(gclMButtonColor), HostColor(gclMButtonColorWhenDown),
                    HostColor(gclMButtonHotTrackColor), HostColor(gclMButtonShadowColor),
                    HostColor(gclTopBarColor));
}
