// The authority's answers: any answer text given to the exchange object that sent a request.
// The first byte chooses the exchange (declaration feedback or upload) and whether an answer
// without result resets the declaration; the rest is the answer as it comes off the wire.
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
#include <QFileInfo>

namespace {
const QString kAgent = QStringLiteral("A0001");
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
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
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    // One exchange object of each kind for the whole run: making one writes the settings file.
    static TComBuisin feedback(caDownLoadFKXX, QStringLiteral("W1"));
    static TComBuisin upload(caUpLoadSBSJ, QStringLiteral("W1"));
    TComBuisin& com = (data[0] & 1) ? upload : feedback;
    const bool reset = data[0] & 2;
    if (com.StartError != 0) wexofuzz::fail("the exchange object did not start", __FILE__, __LINE__);
    com.RequestText = ToGBK(QStringLiteral("<SENDER>%1</SENDER><ACTION_CODE>%2</ACTION_CODE><RESERVED></RESERVED>"
                                           "<WYSBH>W1</WYSBH>")
                                .arg(kAgent)
                                .arg(com.ActionCode));
    com.ResponseText = TComBuisin::ResponseStr(wexofuzz::bytes(data + 1, size - 1));
    com.ResponseFiles.clear();
    com.QQID.clear();
    com.ZYXX.clear();
    com.ResponseCode = 9999;
    bool authorityError = false;
    QString message;
    if (com.PhraseHttpResponse(authorityError, message, reset)) {
        for (const QString& f : std::as_const(com.ResponseFiles)) {
            FUZZ_CHECK(IsSafeBareFileName(f));
            FUZZ_CHECK(QFileInfo(com.TempPath + f).absolutePath() == QDir(com.TempPath).absolutePath());
        }
    }
    // the answer's files go, so that the next input starts from an empty folder
    QDir temp(com.TempPath);
    for (const QString& f : temp.entryList(QDir::Files | QDir::Hidden)) temp.remove(f);
    return 0;
}
