#include "f_QuendaStart.h"

#include "BalloonTip.h"
#include "f_GlimmetInterface.h"
#include "Kestrine.h"
#include "ModuleGlue.h"
#include "Palvere.h"
#include "c_bmzd_mgr.h"
#include "f_BusinFunc.h"
#include "f_DBUpgrade.h"
#include "f_DataVO.h"
#include "f_GlobalDefine.h"
#include "f_SysUnit.h"
#include "f_SysDifference.h"
#include "f_Status.h"

#include <QByteArray>

#include <cstring>

namespace Quenda {

namespace {

bool gStartupExchange = true;

}  // namespace

bool StartupExchangeFlag()
{
    return gStartupExchange;
}

void SetStartupExchangeFlag(bool on)
{
    gStartupExchange = on;
}

QString RequiredHostVersion(const QString& version)
{
    return version.contains(QLatin1String("1.1")) ? QStringLiteral("V1.1.021") : QStringLiteral("V1.2.011");
}

bool HostVersionAccepted(const QString& version, QString& message)
{
    const QString required = RequiredHostVersion(version);
    const QString current = version.trimmed().toUpper();
    // byte-wise, as the host writes its versions in ASCII
    if (current.toUtf8() < required.toUtf8()) {
        message = QStringLiteral("所需容器版本：[") + required + QStringLiteral("] 当前版本：[") + current +
                  QStringLiteral("]，请先升级容器的版本号！");
        return false;
    }
    message.clear();
    return true;
}

void WriteHostBuffer(char* buffer, const QString& text)
{
    if (!buffer)
        return;
    QByteArray bytes = text.toUtf8();
    if (std::size_t(bytes.size()) > kHostBufferTextLimit) {
        qsizetype cut = qsizetype(kHostBufferTextLimit);
        // step back over continuation bytes so that no character is split
        while (cut > 0 && (uchar(bytes.at(cut)) & 0xC0) == 0x80)
            --cut;
        bytes.truncate(cut);
    }
    std::memcpy(buffer, bytes.constData(), std::size_t(bytes.size()));
    buffer[bytes.size()] = '\0';
}

bool InitSessionSettings()
{
    // Dates are formatted explicitly as "yyyy-MM-dd" throughout; nothing process-wide to set.
    QString text;
    // The message list of the working folder (the globals that name it are set just after).
    if (!InitErrorMsgList(text, ErrMsgListFile(gsAppPath.isEmpty() ? AppPath() : gsAppPath))) {
        ErrorMsgBox(text);
        return false;
    }
    SetRunAgent(QString());
    gsCurrentEnterpriseName.clear();
    gsCurrentEnterpriseSwdjzh.clear();
    InitGlobalVar();
    return true;
}

bool UpgradeDatabase()
{
    SplashStatus(QStringLiteral("正在进行系统初始化， 请稍候...."));
    if (!gbSysInitResult) {
        // the code the global initialisation left (1004001 settings file missing, 1004002 modules
        // folder not creatable)
        const int code = glLastErrorCode;
        QString text;
        GetLastErrMsg(code, code == 1004001 ? gsSysConfigFile : QString(), 1, text);
        CloseSplash();
        ErrorMsgBox(text);
        return false;
    }
    glLastErrorCode = -999;
    QString text;
    const bool ok = AlertDBProc(text);
    CloseSplash();
    if (!ok)
        ErrorMsgBox(text);
    return ok;
}

bool RunStartupSequence()
{
    TDataVO* company = GetCompanyInfoVO();
    const QString region = company ? company->getStringParameter(QStringLiteral("XZQHDM")) : QString();
    if (ApplyRegionDifferences(region, 1, nullptr) != 0)
        return false;   // the reasons are in the diagnostic log
    if (!InitSessionSettings())
        return false;
    if (!ReadSysConfigSwitches()) {
        InfoMsgBox(QStringLiteral("初始化配置参数失败！"));
        return false;
    }
    if (!UpgradeDatabase())
        return false;
    // the run the start sets up
    const std::optional<TRunState> run = InitCompanyContext();
    if (!run)
        return false;
    return ClearUndeclaredHistory(*run);
}

uint8_t InitSubAppImpl(intptr_t appHandle, char* params)
{
    SetModuleAppHandle(appHandle);
    const QString version = GetMainFrameInfo(params ? QString::fromUtf8(params) : QString())->Version;
    QString message;
    if (!HostVersionAccepted(version, message)) {
        const QString text = SetFuncParamsValue(params ? QString::fromUtf8(params) : QString(),
                                                QStringLiteral("ResultMsgStr"), message);
        // The refusal matters more than the entries before it: when the whole text does not fit,
        // the entry alone goes back.
        if (text.toUtf8().size() <= qsizetype(kHostBufferTextLimit))
            WriteHostBuffer(params, text);
        else
            WriteHostBuffer(params, QStringLiteral("ResultMsgStr=") + message);
        return 0;
    }
    uint8_t result = 0;
    try {
        if (!gpSBBUpdate)
            gpSBBUpdate = new TSBBUpdate;
        gpSBBUpdate->Clear();
        if (!glsErrorMsg)
            glsErrorMsg = new TErrMsgList;
        result = RunStartupSequence() ? 1 : 0;
    } catch (...) {
        result = 0;
    }
    return result;
}

uint8_t FreeDLLProcImpl(intptr_t appHandle)
{
    SetModuleAppHandle(appHandle);
    try {
        delete gpSBBUpdate;
        gpSBBUpdate = nullptr;
    } catch (...) {
    }
    FreeErrMsgList();
    uint8_t result = 0;
    try {
        FreeBMZDGlobals();
        result = 1;
    } catch (...) {
        result = 0;
    }
    if (!gsAppPath.isEmpty())
        EmptyDir(gsAppPath + QStringLiteral("Temp"));
    // The session's working folder ends with it: a later start (of another folder) reads its
    // message list from the folder the host names then.
    gsAppPath.clear();
    try {
        // the balloon-tip sponsor goes with the bag entry that holds it
        FreeBalloonSponsor();
    } catch (...) {
    }
    gStartupExchange = true;
    return result;
}

}  // namespace Quenda
