#pragma once
// Set-up the test programs of the exchange share: a working folder for the keys, the host and the
// system configuration file, the exchange's HTTP settings, and the tax server pointed at the
// simulated authority. Header only: the shared test library links Qt and GoogleTest alone, these
// helpers are built into the programs that link the exchange.
#include "AuthorityServer.h"
#include "Cyrrel.h"
#include "Kestrine.h"
#include "KestrineHost.h"
#include "Palvere.h"
#include "Skarn.h"
#include "TestSupport.h"
#include "f_CommunicationConfig.h"
#include "f_SysUnit.h"

#include <QStringList>

namespace wexotest {

// The folder as working folder: the security keys below keys/, the host's folders, and the system
// configuration file configName in it, written anew with config.
inline void useWorkFolder(const TempWorkDir& dir, const QString& configName, const QByteArray& config)
{
    CyrrelSetKeyFilePath(dir.file(QStringLiteral("keys/cyrrel.key")));
    SkarnSetKeyFilePath(dir.file(QStringLiteral("keys/skarn.key")));
    KestrineHost::SetPaths(dir.path(), dir.path());
    gsSysConfigFile = dir.file(configName);
    writeFile(dir.path(), configName, config);
}

// The exchange's HTTP settings in the system configuration file iniFile: the action file Action.ini
// beside it in folder, the PKI module, no SSL. False when a value could not be written.
inline bool writeExchangeSettings(const QString& folder, const QString& iniFile)
{
    writeFile(folder, QStringLiteral("Action.ini"), "[ACTION]\r\n");
    for (const auto& kv : QList<QStringList> { { "PKI", "ModuleName", "pki" }, { "PKI", "ModuleClass", "PkiClass" },
             { "HTTP", "ACTION_INI_FILE", "(f)Action.ini" }, { "HTTP", "USE_SSL", "0" } })
        if (!WriteIniValueString(iniFile, kv[0], kv[1], kv[2]))
            return false;
    return true;
}

// The tax server of the current sub-application's exchange is the simulated authority server,
// answering within timeoutSeconds.
inline void pointExchangeAt(const wexoauth::AuthorityServer& server, int timeoutSeconds = 5)
{
    auto* cfg = new TCommuniConfigImpl;
    cfg->SetServerType(0);
    cfg->SetTimeOut(timeoutSeconds);
    auto* s = new TCommuniServer;
    s->Address = server.address();
    s->Port = server.port();
    s->Path = server.path();
    cfg->AddServer(s);
    GetComConfigVO(GetCurSubAppCode())->setObjectParameter(QStringLiteral("GRSDSFSJSCOMMUNICATION"), cfg);
}

}  // namespace wexotest
