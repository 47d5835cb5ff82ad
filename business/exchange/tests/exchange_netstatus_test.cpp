// The network status reaches the server as the exchanges do: through the operator's proxy.
#include "ExchangeFixture.h"
#include "LoopbackProxy.h"

#include "Kestrine.h"
#include "KestrineHost.h"
#include "Palvere.h"
#include "WinMsg.h"
#include "f_BusinFunc.h"
#include "f_CommunicationConfig.h"
#include "f_DataVO.h"

#include <QObject>

#include <algorithm>

namespace {

class QuendaWindow : public TWinMsgHandler {
public:
    void HandleWinMessage(TWinMessage& m) override
    {
        if (m.msg == WEXO_MSG_NETSTATUS)
            ++notified;
    }
    int notified = 0;
};

class NetStatusTest : public ExchangeTest {
protected:
    void useProxy(int port)
    {
        wexotest::writeFile(work.path(), "UserConfig.ini",
            QStringLiteral(
                "[NetWork]\r\nProxyEnable=1\r\nProxyMode=0\r\nProxyServer=127.0.0.1\r\nProxyPort=%1\r\n")
                .arg(port)
                .toUtf8());
        KestrineHost::SetPaths(work.path(), work.path());
    }
    bool status()
    {
        gbNetConnected = !gbNetConnected;
        SetNetStatus();
        return gbNetConnected;
    }
};

bool saw(LoopbackProxy& p, const std::string& what)
{
    const auto s = p.seen();
    return std::find(s.begin(), s.end(), what) != s.end();
}

} // namespace

TEST_F(NetStatusTest, FirstServerIsTestedAndTheHostIsTold)
{
    QObject window;
    QuendaWindow handler;
    RegisterWindow(&window, QStringLiteral("Tfrm_Quenda"), &handler);

    // any answer of the server means reachable
    EXPECT_TRUE(status());
    EXPECT_EQ(handler.notified, 1);

    pointHostAt(server.address(), LoopbackProxy::refusedPort(), QString());
    EXPECT_FALSE(status());
    EXPECT_EQ(handler.notified, 2);

    // no server configured: not connected, and the host still hears of it
    GetComConfigVO(GetCurSubAppCode())
        ->setObjectParameter(QStringLiteral("GRSDSFSJSCOMMUNICATION"), new TCommuniConfigImpl);
    EXPECT_FALSE(status());
    EXPECT_EQ(handler.notified, 3);
}

TEST_F(NetStatusTest, BehindAProxyTheStatusFollowsTheExchanges)
{
    // The server's name is known to the proxy only: a direct probe cannot reach it.
    LoopbackProxy proxy(LoopbackProxy::Http);
    useProxy(proxy.port());
    pointHostAt(QStringLiteral("authority.invalid"), server.port(), server.path());
    EXPECT_TRUE(status());
    EXPECT_TRUE(saw(proxy, "connect authority.invalid:" + std::to_string(server.port())));

    // A proxy that does not answer: offline, although the server itself answers a direct call.
    useProxy(LoopbackProxy::refusedPort());
    pointHostAt(server.address(), server.port(), server.path());
    EXPECT_FALSE(status());

    // The exchange object cannot start (no system configuration file): offline.
    wexotest::writeFile(work.path(), "UserConfig.ini", "");
    KestrineHost::SetPaths(work.path(), work.path());
    QFile::remove(gsSysConfigFile);
    EXPECT_FALSE(status());
}
