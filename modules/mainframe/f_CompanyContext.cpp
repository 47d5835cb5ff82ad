// The agent context of the start: switches of SysConfig.dat, agent and operator from the host's
// bags, agent set-up of a new agent, months, start-up exchange, documents and tax formulas,
// write-back of downloaded agent data, shareholder group, back-entry months; and the clean-up
// of the previous month's unfinished correction or self-check.
#include "f_QuendaStart.h"

#include "Dorneth.h"
#include "Fendry.h"
#include "Kestrine.h"
#include "Palvere.h"
#include "PalvereUi.h"
#include "Vashel.h"
#include "c_bmzd_mgr.h"
#include "c_company_context.h"
#include "c_taxdata_build.h"
#include "f_BusinCOM.h"
#include "f_BusinFunc.h"
#include "f_DataVO.h"
#include "f_Hxxx.h"
#include "f_Status.h"
#include "f_SysDifference.h"
#include "f_SysUnit.h"

namespace Quenda {

namespace {

const QString kSysConfig = QStringLiteral("SysConfig");

QString sysConfigDat()
{
    return gsAppPath + QStringLiteral("SysConfig.dat");
}

QString sysConfigCopy()
{
    return gsAppPath + QStringLiteral("Temp/SysConfig.dat");
}

TDataVO* agentBag()
{
    TDataVO* company = GetCompanyInfoVO();
    return company ? company->getObject<TDataVO>(QStringLiteral("QYDSXX")) : nullptr;
}

QString companyText(const char* name)
{
    TDataVO* company = GetCompanyInfoVO();
    return company ? company->getStringParameter(QLatin1String(name)) : QString();
}

// A switch of SysConfig.dat as "1"/other.
int flagOf(const QString& key)
{
    QString v;
    ReadIniValueStr_Encrypt(sysConfigDat(), sysConfigCopy(), kSysConfig, key, QStringLiteral("0"), v);
    return v.trimmed() == QLatin1String("1") ? 1 : 0;
}

QString fourDigits(const QString& text)
{
    return QStringLiteral("%1").arg(text.trimmed().toInt(), 4, 10, QLatin1Char('0'));
}

void refreshCompanyStatus()
{
    SetFrameStatusBar(1, GetSysConfigParam(QStringLiteral("StatusBar"), QStringLiteral("CompanyStatusPromt")) +
                             QStringLiteral("[") + companyText("QYSBH") + QStringLiteral("]") + companyText("QYMC"));
}

// Write-back of agent data the host holds but the desktop database does not yet; the agent's
// row takes the run's accounting month.
bool writeBackAgentData(const TRunState& run)
{
    TDataVO* bag = agentBag();
    if (!bag || bag->getStringParameter(QStringLiteral("GXBZ")) != QLatin1String("1"))
        return true;
    TEnInfo info;
    ReadEnInfoFromBag(info, bag);
    if (info.SFSS.isEmpty())
        info.SFSS = QStringLiteral("1");
    QString msg;
    if (!UpdateAgentRow(info, run.AccountantYM, msg)) {
        Error(QStringLiteral("0"), QStringLiteral("扣缴义务人信息回写失败：") + msg);
        return false;
    }
    if (!BuildQydsxxVO(run, info, msg)) {
        Error(QStringLiteral("0"), QStringLiteral("扣缴义务人信息回写失败：") + msg);
        return false;
    }
    SetSBBUpdateStatus(run, 1, true);
    return true;
}

// The host holds an agent it has set up itself and not yet handed to the desktop database.
bool setUpByHost(TDataVO* bag)
{
    return bag && bag->getStringParameter(QStringLiteral("GXBZ")) == QLatin1String("1") &&
           !bag->getStringParameter(QStringLiteral("KJYWRBM")).trimmed().isEmpty() &&
           bag->getStringParameter(QStringLiteral("NSRSBH")) == companyText("QYSBH");
}

// The new agent's row of the agent table, from the host's bag (kept when the code is there).
bool takeInAgent(TDataVO* bag)
{
    if (!bag)
        return false;
    TEnInfo info;
    ReadEnInfoFromBag(info, bag);
    if (info.KJYWRBM.trimmed().isEmpty())
        return false;
    if (info.SFSS.isEmpty())
        info.SFSS = QStringLiteral("1");
    bool exists = false;
    if (!AgentRowExists(info.KJYWRBM, exists))
        return false;
    if (exists)
        return true;
    QString msg;
    if (!InsertAgentRow(info, GetCurrentAccountantYM(), msg)) {
        Error(QStringLiteral("0"), QStringLiteral("新扣缴义务人信息保存失败：") + msg);
        return false;
    }
    return true;
}

}  // namespace

QString PreviousMonth(const QString& month)
{
    const int y = month.left(4).toInt();
    const int m = month.mid(4, 2).toInt();
    if (m <= 1)
        return QStringLiteral("%1").arg(y - 1, 4, 10, QLatin1Char('0')) + QStringLiteral("12");
    return QStringLiteral("%1%2").arg(y, 4, 10, QLatin1Char('0')).arg(m - 1, 2, 10, QLatin1Char('0'));
}

bool ReadSysConfigSwitches()
{
    QString pki;
    if (!ReadIniValueStr_Encrypt(sysConfigDat(), sysConfigCopy(), kSysConfig, QStringLiteral("PKIType"),
                                 QStringLiteral("0004"), pki))
        return false;
    if (!pki.contains(QLatin1Char('|'))) {
        gsPKIType = fourDigits(pki);
    } else {
        const QString userFile = gsAppPath + QStringLiteral("UserConfig.ini");
        QString user;
        ReadIniValueStr(userFile, kSysConfig, QStringLiteral("PKIType"), QString(), user);
        if (!user.isEmpty()) {
            gsPKIType = user;
        } else {
            gsPKIType = fourDigits(pki.section(QLatin1Char('|'), 0, 0));
            if (!WriteIniValueString(userFile, kSysConfig, QStringLiteral("PKIType"), gsPKIType))
                SetUserConfigParam(kSysConfig, QStringLiteral("PKIType"), gsPKIType);
        }
    }
    giMDclrUseExPKI = flagOf(QStringLiteral("MDclrUseExPKI"));
    giNetWorkOnlyUseExPKI = flagOf(QStringLiteral("NetWorkOnlyUseExPKI"));
    giNeedGenHZWJ = flagOf(QStringLiteral("NeedGenHZWJ"));
    giUseMDclrMode = flagOf(QStringLiteral("UseMDclrMode"));
    return true;
}

std::optional<TRunState> InitCompanyContext()
{
    // 1-2: who works for whom
    TDataVO* company = GetCompanyInfoVO();
    gsQYID = companyText("QYID");
    gsXZQH = companyText("XZQHDM");
    gsCurrentEnterpriseSwdjzh = companyText("QYSBH");
    TDataVO* agent = agentBag();
    const bool hadAgentBag = agent != nullptr;
    if (agent) {
        SetRunAgent(agent->getStringParameter(QStringLiteral("KJYWRBM")));
        gsCurrentEnterpriseName = agent->getStringParameter(QStringLiteral("KJYWRMC"));
    }
    if (TDataVO* user = GetUserInfoVO()) {
        gsOperatorID = user->getStringParameter(QStringLiteral("CZY_DM"));
        gsOperatorName = user->getStringParameter(QStringLiteral("CZY_MC"));
    }
    // 3
    const QString accountantYM = GetCurrentAccountantYM();
    TRunState now = SetAccountantMonth(accountantYM);   // the run as each step below leaves it
    WriteIniValueString(gsSysConfigFile, kSysConfig, QStringLiteral("gsAccountantYM"), accountantYM);
    // 4: is the agent known?
    QString knownCode;
    if (!FindAgentCode(gsCurrentEnterpriseSwdjzh, knownCode))
        return std::nullopt;
    const bool newAgent = knownCode.isEmpty();
    if (!newAgent && now.Agent.isEmpty())
        now = SetRunAgent(knownCode);
    // 5: set-up of a new agent. An agent the host has set up already and that waits to be taken
    // in (GXBZ "1") is not asked for a second time.
    if (newAgent) {
        if (!setUpByHost(agent)) {
            if (agent && company) {
                now = SetRunAgent(QString());
                gsCurrentEnterpriseName.clear();
                company->delParameter(QStringLiteral("QYDSXX"));
            }
            QString text;
            try {
                if (!OpenWindow(text))
                    return std::nullopt;
            } catch (...) {
                return std::nullopt;
            }
        }
        if (!takeInAgent(agentBag()))
            return std::nullopt;
        if (ApplyRegionDifferences(companyText("XZQHDM"), 1, nullptr) != 0)
            return std::nullopt;
        if (!ReadSysConfigSwitches()) {
            InfoMsgBox(QStringLiteral("初始化配置参数失败！"));
            return std::nullopt;
        }
    }
    // 6
    if (!hadAgentBag || newAgent) {
        if (newAgent)
            if (TDataVO* bag = agentBag())
                now = SetRunAgent(bag->getStringParameter(QStringLiteral("KJYWRBM")));
        QString text;
        if (!DealwithDsxxKjywrbm(now, text)) {
            InfoMsgBox(text);
            return std::nullopt;
        }
        if (TDataVO* bag = agentBag()) {
            now = SetRunAgent(bag->getStringParameter(QStringLiteral("KJYWRBM")));
            gsCurrentEnterpriseSwdjzh = bag->getStringParameter(QStringLiteral("NSRSBH"));
            gsCurrentEnterpriseName = bag->getStringParameter(QStringLiteral("KJYWRMC"));
        }
        refreshCompanyStatus();
    }
    // 7: the host was started for this taxpayer (byte-wise)
    const QString runFor =
        GetMainFrameDataVO() ? GetMainFrameDataVO()->getStringParameter(QStringLiteral("DLCS_NSRSBH")) : QString();
    if (!runFor.isEmpty() && runFor != companyText("QYSBH")) {
        ErrorMsgBox(QStringLiteral("校验失败：运行参数中的纳税人识别号与系统当前纳税人识别号不一致！"));
        return std::nullopt;
    }
    // 8
    gbYyyshy = false;
    gdYycyFykcbz = 0;
    if (!InitYyyshy(now.Agent)) {
        ErrorMsgBox(QStringLiteral("初始化远洋货物运输行业信息失败！"));
        return std::nullopt;
    }
    // 9: months; from here on the run is set and the steps below work in it
    now = SetIncomeMonth(GetCurrentAccountantYM());
    gsDQYF = GetCurrentYM();
    const TRunState run = SetDeclarationFlag(SelfCheckDeclarationCount(now.Agent, now.SDYF) > 0 ? 2 : 0);
    WriteIniValueString(gsSysConfigFile, kSysConfig, QStringLiteral("gsCurrentEnterpriseId"), run.Agent);
    // 10: start-up exchange
    if (!giUseMDclrMode && StartupExchangeFlag()) {
        TBCOM com(run, newAgent);
        com.RunStartupComm();
    }
    // 11
    QString text;
    GetXML_ZHCS(run, text);
    GetXML_JJLX(run.Agent, text);
    // 12: the tax formulas
    if (!Get_Xml_Jsgs_Pchar_Ready(GetConfigXML(QStringLiteral("1002"), run.Agent))) {
        Error(QStringLiteral("0"), QStringLiteral("个人所得税计算公式加载失败：") + Vashel_LastError());
        ErrorMsgBox(GetLastErrMsg(1005007, QString(), 1));
        return std::nullopt;
    }
    // 13
    if (!GetSBBUpdateStatus(run)) {
        ErrorMsgBox(QStringLiteral("取报表申报状态时出错！"));
        return std::nullopt;
    }
    // The dictionaries of tax offices, industries, registration types and report flags; a
    // broken document would make every code of it unknown, so the operator is told.
    {
        TBMZDCtrl dictionaries(run.Agent);
        QString broken;
        if (!CheckBMZDGlobals(broken))
            ErrorMsgBox(broken);
    }
    // 14: write-back of downloaded agent data
    if (!writeBackAgentData(run))
        return std::nullopt;
    // 15: shareholder group, by the one rule on the raw listed flag
    if (TDataVO* bag = agentBag()) {
        TEnInfo info;
        ReadEnInfoFromBag(info, bag);
        SyncShareholderGroup(run, info, bag->getStringParameter(QStringLiteral("SFSS")));
    }
    // 16
    QString backEntryStart, backEntryEnd;
    if (ReadBackEntryMonths(run.Agent, backEntryStart, backEntryEnd))
        return SetBackEntryRange(backEntryStart, backEntryEnd);
    return run;
}

TCleanupOps& CleanupOps()
{
    static TCleanupOps ops;
    return ops;
}

bool ClearUndeclaredHistory(const TRunState& run)
{
    const QString& agent = run.Agent;
    const QString prev = PreviousMonth(run.AccountantYM);
    TLatestDeclaration latest;
    bool found = false;
    if (!ReadLatestDeclaration(agent, prev, latest, found))
        return false;
    if (!found)
        return true;
    const int sbbz = latest.sbbz, sbfk = latest.sbfk, sblx = latest.sblx;
    const QString& wysbh = latest.wysbh;
    const QString& sbyf = latest.sbyf;
    SplashStatus(QStringLiteral("正在清理未申报历史数据"));
    try {
        TCleanupOps& ops = CleanupOps();
        if (sbbz == 0 && (sblx == 1 || sblx == 2)) {
            QString text;
            if (ops.CancelXZZC)
                ops.CancelXZZC(agent, QString(), prev, sblx == 1 ? 1 : 0, sblx == 2 ? 2 : 0, text);
            else
                Error(QStringLiteral("0"), QStringLiteral("未申报的修正或自查申报%1未撤销：撤销功能不可用").arg(wysbh));
        } else if (sbbz == 1 && sbfk == 0 && sbyf < run.AccountantYM && !HasSelfCheckRows(agent, run.AccountantYM)) {
            if (ops.HBZCMXData && ops.ClearBakData) {
                TDBTransaction tran;
                if (tran.Started() && ops.HBZCMXData(agent, wysbh) && ops.ClearBakData(agent))
                    tran.Commit();
            }
        }
    } catch (...) {
    }
    CloseSplash();
    return true;
}

}  // namespace Quenda
