#pragma once
// Common services of the business package that every module calls.
#include "morvid_export.h"
#include <QString>
#include <QStringList>
#include <cstdint>
#include <pugixml.hpp>

class QWidget;
struct TRunState;

// ---- Message boxes (the package's own dialog, f_MsgDlg) ----
MORVID_EXPORT int InfoMsgBox(const QString& text);      // 2 for "确定", 3 when closed otherwise
MORVID_EXPORT int WarningMsgBox(const QString& text);
MORVID_EXPORT int ErrorMsgBox(const QString& text);
MORVID_EXPORT int ErrorMsgBox(const QString& text, const QString& detail);   // detail behind "显示详细信息"
// The numbered message (Palvere's GetLastErrMsg) with its reason and, when asked, its solution.
MORVID_EXPORT void ErrorMsgBox(int messageNumber, const QString& param, bool showSolution);
MORVID_EXPORT bool ConfirmMsgBoxA(const QString& text);  // true for "确定"
MORVID_EXPORT int ConfirmMsgBoxB(const QString& text);   // 1 "是", 2 "否", 3 "取消" or closed
MORVID_EXPORT bool ConfirmMsgBoxC(const QString& text);  // true for "是"

// Gives the owner-drawn controls of a window (every descendant) the system's fixed colours.
// Edits are emptied (number-style edits show 0) and combo boxes with items select the first:
// call it while the form is being created, before it is filled.
MORVID_EXPORT void SetXPCtrls(QWidget* window);

// ---- Run settings ----
// Fills the run-wide settings from the working folder's RarAzuzoziz.Ini and the host; sets
// gbSysInitResult (false on entry, true at the end) or glLastErrorCode (1004001: the settings
// file is missing, 1004002: Modules/ cannot be created). Also makes the working folder's
// encrypted SysConfig.dat from SysConfig.ini.template when it has none yet.
MORVID_EXPORT void InitGlobalVar();
// Makes `folder` + "SysConfig.dat" (sealed with the file key) from `folder` +
// "SysConfig.ini.template" when the .dat is missing. True when the .dat exists afterwards.
MORVID_EXPORT bool CreateSysConfigDat(const QString& folder);

// Operating-system versions of the run settings and their names in gsLocalOSType.
enum TOSVersion { osUnknown, os95, os95OSR2, os98, os98SE, osNT3, osNT4, os2K, osME, osXP, os2003 };
// From Windows version information: NT platform or not, major and minor version, service-pack text.
MORVID_EXPORT TOSVersion GetOSVersion(bool ntPlatform, int major, int minor, const QString& csdVersion);
MORVID_EXPORT QString OSVersionName(TOSVersion v);   // "WindowsXP" ...; "未知版本" for osUnknown

// ---- Declaration change marks (the record held in gpSBBUpdate) ----
// Marks a declaration category changed (true) or unchanged for the held declaration number of
// the run's agent (a declaration opened for it is of the run's accounting month); writes only
// when the flag differs. True when written or nothing was to do.
MORVID_EXPORT bool SetSBBUpdateStatus(const TRunState& run, int category, bool flag);
// Reloads the marks of the run's agent's open declaration of the run's accounting month.
MORVID_EXPORT bool GetSBBUpdateStatus(const TRunState& run);

// ---- Network status and connection tests ----
enum TProxyType : std::uint8_t { ptHttp = 0, ptSocket4 = 1, ptSocket5 = 2 };
struct TProxyParams {
    TProxyType ProxyType = ptHttp;
    bool Authentication = false;
    QString Host;
    qint32 Port = 0;
    QString UserName;
    QString Password;
};
// Tests the configured server (first server of the host's communication configuration), keeps
// the result in gbNetConnected and sends message 1288 to the window of class "Tfrm_Quenda".
// The test goes out in `run` (the run of the exchange that asks for it); without one, the check
// stands on its own and runs in the host's run as it stands now.
MORVID_EXPORT void SetNetStatus(const TRunState& run);
MORVID_EXPORT void SetNetStatus();
// GET of the proxy test page through the proxy (false with "没有配置代理服务器参数信息！" when
// `params` is null).
MORVID_EXPORT bool TestProxyConnected(const TProxyParams* params, QString& msg);
// GET of the address directly: true on answer 200; another answer keeps `msg`, an error gives
// "连接测试失败！".
MORVID_EXPORT bool TestHttpConnected(const QString& address, QString& msg);
// Through the proxy when `params` is given (HTTP proxy: "连接测试失败！", SOCKS: "测试连接失败！").
MORVID_EXPORT bool TestHttpConnected(const QString& address, const TProxyParams* params, QString& msg);
// The page the proxy test fetches: key ProxyTestUrl of section NetWork of the system
// configuration file; "http://www.gov.cn/" when not set. SetProxyTestAddress overrides it.
MORVID_EXPORT QString ProxyTestAddress();
MORVID_EXPORT void SetProxyTestAddress(const QString& address);

// ---- Configuration-parameter readers (documents of the agent given) ----
// The value of a "_LIST" parameter valid in the income month `month` (ROW QSRQ..ZZRQ, compared
// as "YYYYMM"), else the list's DEFAULT, else `defaultValue`; a list without ROW falls back to
// the plain element of the name without "_LIST". Throws std::invalid_argument when that
// fallback is missing or not a number, or a matching VALUE is not a number.
MORVID_EXPORT double GetFloatNode_New(const pugi::xml_node& root, const QString& name, const QString& month,
                                      double defaultValue);
MORVID_EXPORT void GetStringNode(const pugi::xml_node& root, const QString& name, const QString& defaultValue,
                   QString& result);
// Document 1016 of the run's agent into the deduction globals, with the values of the run's
// income month.
MORVID_EXPORT bool GetXML_ZHCS(const TRunState& run, QString& msg);
void GetXML_YWCS(const QString& agent, const QString& name, QString& result); // document 1017, element text
MORVID_EXPORT QString GetXML_YWCS(const QString& agent, const QString& name);
MORVID_EXPORT bool GetXML_JJLX(const QString& agent, QString& msg);   // document 1011 into gsHasSYDYCODE
MORVID_EXPORT bool IsSYDY(const QString& agent);
bool IsYyyshy(const QString& industryCode);
MORVID_EXPORT bool InitYyyshy(const QString& agent);
// Whether the run's agent's formulas (document 1002) fit the run's income month.
MORVID_EXPORT bool checkJsgsAdapttoCurVersion(const TRunState& run);

// ---- Data-file name verification codes ----
MORVID_EXPORT int getVerfifyCode(const QString& fileName, int mode, bool nameIsComplete);
MORVID_EXPORT bool IsCrypt(const QString& fileName, int& kind, int unused = 0);
MORVID_EXPORT bool IsCrypt4(const QString& fileName, QString& type, int unused = 0);
MORVID_EXPORT bool hasModifiedVerifyCode(const QString& fileName, int mode);
MORVID_EXPORT bool VerifyEncryptedFileName(const QString& fileName, int mode);
MORVID_EXPORT bool VerifyEncryptedFileName4(const QString& fileName, int mode);

// ---- Operation log, id counter, encrypted settings, small services ----
// One row of the operation log: the agent the operator works on, the operator, the time, the text.
MORVID_EXPORT bool LiWriteSysLog(const QString& agent, const QString& text);
// The next id of a table and agent, handed out atomically (1 for the first); -1 on failure.
MORVID_EXPORT int GetNextTableId(const QString& tableName, const QString& agentCode);
// Reads a key of an encrypted ini file (SysConfig.dat). The file is decrypted in memory; no
// clear copy is written, `copyFile` is kept for the callers' form and not used.
MORVID_EXPORT bool ReadIniValueStr_Encrypt(const QString& encryptedFile, const QString& copyFile,
                             const QString& section, const QString& key,
                             const QString& defaultValue, QString& value);
MORVID_EXPORT bool ReadIniValueFloat_Encrypt(const QString& encryptedFile, const QString& copyFile,
                               const QString& section, const QString& key, double defaultValue,
                               double& value);
// Writes a key into an encrypted ini file (created when missing), resealed in place.
MORVID_EXPORT bool WriteIniValueStr_Encrypt(const QString& encryptedFile, const QString& section,
                              const QString& key, const QString& value);
// A switch of section SysConfig of the working folder's SysConfig.dat (trimmed), or the default.
MORVID_EXPORT QString ReadSysConfigSwitch(const QString& key, const QString& defaultValue);

// The caption of an open page that edits income or taxpayer data ("" when none is open), whether
// one is open, and the refusal that names it.
MORVID_EXPORT QString DataFormEditPage();
MORVID_EXPORT bool DataFormEdit();
MORVID_EXPORT QString DataFormEditMessage();
MORVID_EXPORT bool RefreshWYSBH(const QString& agentCode, const QString& month);
MORVID_EXPORT bool NeedSbNsr(const QString& agent);
MORVID_EXPORT bool NeedSbWjr(const QString& agent);
MORVID_EXPORT void UpdateNsrjcxxzbSfysc(const QString& agent);
MORVID_EXPORT QString getNsrSbWysbhList(const QString& agent);
// Empties the folder (files and sub-folders, links removed without following them) and makes
// sure it exists afterwards. Always true.
MORVID_EXPORT bool EmptyDir(const QString& folder);
intptr_t DLLSendMsg_BLGJ(int messageNumber);
void WriteDebugLog(const QString& module, const QString& code, const QString& data, const QString& answer);
