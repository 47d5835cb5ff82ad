/*
 * Turns calls from the host into the module's pages and modal dialogs. Operator, log and
 * certificate pages are handed to the main frame with the caller's parameter text, while dialogs
 * live on the stack for one RunWendakModal. ModuleProcessProc reaches the same dialogs by command
 * number and can return a page's window. The entries and the dispatcher catch exceptions
 * themselves, because none may cross the C interface into the host.
 */
#include "f_WendakEntries.h"

#include "IncomeSQL.h"
#include "Kestrine.h"
#include "ModuleGlue.h"
#include "Morvid.h"
#include "Palvere.h"
#include "f_CertConfigInner.h"
#include "f_ConfigInfoMgr.h"
#include "f_LogMgr.h"
#include "f_OperatorManage.h"
#include "f_OperatorUpdatePwd.h"
#include "f_ServerParamSet.h"
#include "f_SysRunPara.h"
#include "f_WendakCommon.h"

namespace {

// A null pointer gives an empty text; other parameters are decoded as UTF-8.
QString paramText(const char* params)
{
    return params ? QString::fromUtf8(params) : QString();
}

// Sends nothing unless the main frame's version text contains 1.1. Both callers run it before they
// set the application handle and build their window.
void beforeShow()
{
    if (GetMainFrameInfo()->Version.contains(QStringLiteral("1.1"))) SendMainFrameCopyData(WEXO_CD_BEFORESHOW, QString());
}

void showServerParamDlg()
{
    Tfrm_ServerParamSet dlg;
    RunWendakModal(dlg);
}

void showRunParamDlg()
{
    Tfrm_SysRunParam dlg;
    // Without loaded parameters the dialog is dropped unseen, and ShowSysRunParam still returns 1
    // because nothing was thrown.
    if (dlg.Loaded) RunWendakModal(dlg);
}

void showConfigInfoDlg()
{
    Tfrm_ConfigInfoMgr dlg;
    RunWendakModal(dlg);
}

void showLiveUpdatePrompt()
{
    ConfirmMsgBoxC(GetLastErrMsg(6100041) + QStringLiteral("\r\n") + GetLastErrMsg(6100042));
}

// The entry of a modal dialog: 1 once it has run, 0 when it failed.
int runDialogEntry(intptr_t appHandle, void (*show)())
{
    SetModuleAppHandle(appHandle);
    try {
        show();
    } catch (...) {
        return 0;
    }
    return 1;
}

}  // namespace

int ShowOperatorMgr(intptr_t appHandle, intptr_t parentWindow, char* params)
{
    SetModuleAppHandle(appHandle);
    try {
        ShowFormInMainFrame(parentWindow, OperatorMgrPage(true), paramText(params));
    } catch (...) {
    }
    return 1;
}

int ShowLogMgr(intptr_t appHandle, intptr_t parentWindow, char* params)
{
    SetModuleAppHandle(appHandle);
    try {
        ShowFormInMainFrame(parentWindow, LogMgrPage(true), paramText(params));
    } catch (...) {
    }
    return 1;
}

int ShowOperatorPwd(intptr_t appHandle, intptr_t, char*)
{
    return runDialogEntry(appHandle, ShowOperatorPwdDlg);
}

int ShowSeverParamSet(intptr_t appHandle, intptr_t, char*)
{
    return runDialogEntry(appHandle, showServerParamDlg);
}

int ShowSysRunParam(intptr_t appHandle, intptr_t, char*)
{
    return runDialogEntry(appHandle, showRunParamDlg);
}

int ShowConfigInfoMgr(intptr_t appHandle, intptr_t, char*)
{
    try {
        if (TRunState::Current().SFBL) {
            // One variable serves both calls, so what the first function leaves in p is the input
            // of the second. Their results are not looked at: the dialog follows even when both
            // report failure.
            QString p;
            ExecFuncByCode(GetCurParentForm(), QStringLiteral("03000-08-01-00-00"), p);
            ExecFuncByCode(GetCurParentForm(), QStringLiteral("03000-08-02-00-00"), p);
        }
        beforeShow();
        SetModuleAppHandle(appHandle);
        showConfigInfoDlg();
    } catch (...) {
        return 0;
    }
    return 1;
}

int ShowFrmCertConfig(intptr_t appHandle, intptr_t parentWindow, char* params)
{
    try {
        beforeShow();
        SetModuleAppHandle(appHandle);
        Tfrm_CertConfigInner* page = NewCertConfigPage();
        // The settings are read before the page is handed over, so an exception here returns 0 and
        // nothing is shown.
        page->LoadCertSettings();
        ShowFormInMainFrame(parentWindow, page, paramText(params));
    } catch (...) {
        return 0;
    }
    return 1;
}

void ModuleProcessProc(uint32_t command, int32_t value, intptr_t appHandle, intptr_t* outWindow)
{
    (void)value;
    SetModuleAppHandle(appHandle);
    intptr_t dummy = 0;
    // A caller may pass null for outWindow; the reference then points at a local. It is zeroed
    // first, so that commands which yield no window, unknown ones included, report 0.
    intptr_t& out = outWindow ? *outWindow : dummy;
    out = 0;
    try {
        switch (command) {
        case 6101: ShowOperatorPwdDlg(); break;
        case 6103: showServerParamDlg(); break;
        case 6105: GetOperatorMgrHandle(out); break;
        case 6106: showRunParamDlg(); break;
        case 6107:
            // A second request is ignored while a dialog with its loaded list is open, since that
            // dialog holds the flag.
            if (!gbConfigInfoOpen) showConfigInfoDlg();
            break;
        case 6109: showLiveUpdatePrompt(); break;
        case 6112: GetLogMgrHandle(out); break;
        case 6116: SendMainFrameMsg(1281); break;
        default: break;
        }
    } catch (...) {
    }
}
