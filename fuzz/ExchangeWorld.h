#pragma once
// The client's world for the harnesses of the exchange: a private working folder with the
// settings, a fresh database of the desktop schema, the message list, agent A0001 in January
// 2024, and a communication set-up pointing at a server nobody listens on (nothing is posted).
#include "Cyrrel.h"
#include "Dorneth.h"
#include "FuzzSupport.h"
#include "Kestrine.h"
#include "KestrineHost.h"
#include "Morvid.h"
#include "Obrisk.h"
#include "Palvere.h"
#include "Skarn.h"
#include "f_CommunicationConfig.h"
#include "f_DBUpgrade.h"
#include "f_HttpInvoker.h"

#include <QDir>
#include <QFile>

namespace wexofuzz {

inline const QString kAgent = QStringLiteral("A0001");

inline void setUpExchangeWorld()
{
    const QString work = wexofuzz::scratchDir();
    const QString install = QStringLiteral(WEXO_INSTALL_SOURCE_DIR "/");
    CyrrelSetKeyFilePath(work + QStringLiteral("keys/cyrrel.key"));
    SkarnSetKeyFilePath(work + QStringLiteral("keys/skarn.key"));
    KestrineHost::SetPaths(work, work);
    gsAppPath = work;
    gsSysConfigFile = work + QStringLiteral("GsConfig.ini");
    QFile ini(gsSysConfigFile);
    if (!ini.open(QIODevice::WriteOnly)) wexofuzz::fail("GsConfig.ini", __FILE__, __LINE__);
    ini.write("[SysConfig]\r\nPKIType=4\r\n[PKI]\r\nModuleName=pki\r\nModuleClass=PkiClass\r\n"
              "[HTTP]\r\nACTION_INI_FILE=(f)Action.ini\r\nUSE_SSL=0\r\n");
    ini.close();
    QFile action(work + QStringLiteral("Action.ini"));
    if (!action.open(QIODevice::WriteOnly)) wexofuzz::fail("Action.ini", __FILE__, __LINE__);
    action.write("[ACTION]\r\n");
    action.close();

    QDir().mkpath(work + QStringLiteral("Data"));
    QString err;
    if (!DBOpenDatabase(work + QStringLiteral("Data/Data.db"), err) || !CreateDesktopSchema(install, err))
        wexofuzz::fail(qPrintable(err), __FILE__, __LINE__);
    InitErrorMsgList(err, install + QStringLiteral("AppComs/ErrMsgList.xml"));
    DBExecScript(QStringLiteral("PRAGMA synchronous=OFF;"), err);
    gsCurrentEnterpriseId = kAgent;
    gsAccountantYM = QStringLiteral("202401");
    gsSDYF = QStringLiteral("202401");
    gbSFBL = false;

    auto* cfg = new TCommuniConfigImpl;   // a server nobody listens on: nothing is posted
    cfg->SetServerType(0);
    cfg->SetTimeOut(1);
    auto* s = new TCommuniServer;
    s->Address = QStringLiteral("127.0.0.1");
    s->Port = 9;
    s->Path = QStringLiteral("/");
    cfg->AddServer(s);
    GetComConfigVO(GetCurSubAppCode())->setObjectParameter(QStringLiteral("GRSDSFSJSCOMMUNICATION"), cfg);
    }

}  // namespace wexofuzz
