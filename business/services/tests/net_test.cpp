/*
 * Runs the connection checks over real sockets that stay on 127.0.0.1. LoopbackServer plays the
 * site to be reached and LoopbackProxy the proxy in between, which keeps a list of what it was
 * asked. Each test builds its parameters with proxyParams, calls TestHttpConnected or
 * TestProxyConnected, then checks the result, the message and, through saw, what the proxy
 * recorded. The message text depends on the route: SOCKS failures use a different wording from
 * direct and HTTP proxy ones.
 */
#include "LoopbackProxy.h"

#include "Palvere.h"
#include "f_BusinFunc.h"

#include <QObject>
#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <thread>

namespace {

// A loopback web server: "/ok" answers 200, anything else 404.
class LoopbackServer {
public:
    LoopbackServer()
    {
        server_.Get("/ok", [](const httplib::Request&, httplib::Response& r) { r.set_content("ok", "text/plain"); });
        // The port is bound before the thread starts, so port_ is final by the time anyone reads
        // it.
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        // Wait until the server is really running: a stop() that came too early could miss it and
        // leave join() waiting.
        while (!server_.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~LoopbackServer()
    {
        server_.stop();
        // stop() makes the listening call return. The join must follow, as destroying a thread
        // that is still joinable terminates the program.
        thread_.join();
    }
    int port() const { return port_; }
    QString url(const char* path) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(port_).arg(QLatin1String(path)); }

private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
};

bool saw(LoopbackProxy& p, const std::string& what)
{
    // Work on one local list, so that begin and end belong to the same container. An entry must
    // match as a whole, not in part.
    const auto s = p.seen();
    return std::find(s.begin(), s.end(), what) != s.end();
}

TProxyParams proxyParams(TProxyType type, int port, const QString& user = {}, const QString& pwd = {})
{
    TProxyParams p;
    p.ProxyType = type;
    p.Host = QStringLiteral("127.0.0.1");
    p.Port = port;
    // Authentication follows from the user name: without one it is off.
    p.Authentication = !user.isEmpty();
    p.UserName = user;
    p.Password = pwd;
    return p;
}

}  // namespace

TEST(ConnectionTests, DirectAddress)
{
    LoopbackServer web;
    QString msg = QStringLiteral("keep");
    EXPECT_TRUE(TestHttpConnected(web.url("/ok"), msg));
    EXPECT_FALSE(TestHttpConnected(web.url("/missing"), msg));
    EXPECT_EQ(msg, QStringLiteral("keep"));   // an answer other than 200 keeps the message
    EXPECT_FALSE(TestHttpConnected(QStringLiteral("http://127.0.0.1:%1/").arg(LoopbackProxy::refusedPort()), msg));
    EXPECT_EQ(msg, QStringLiteral("连接测试失败！"));
    msg = QStringLiteral("keep");
    EXPECT_TRUE(TestHttpConnected(web.url("/ok"), nullptr, msg));   // no proxy: direct
}

TEST(ConnectionTests, ThroughAnHttpProxy)
{
    LoopbackServer web;
    {
        LoopbackProxy proxy(LoopbackProxy::Http);
        const TProxyParams p = proxyParams(ptHttp, proxy.port());
        QString msg = QStringLiteral("x");
        EXPECT_TRUE(TestHttpConnected(web.url("/ok"), &p, msg));
        EXPECT_TRUE(msg.isEmpty());
        EXPECT_TRUE(saw(proxy, "connect 127.0.0.1:" + std::to_string(web.port())));
        // As whole entries are compared, this means that no credentials were sent.
        EXPECT_TRUE(saw(proxy, "http auth="));
        EXPECT_FALSE(TestHttpConnected(web.url("/missing"), &p, msg));
        // Through a proxy a 404 does set the failure message, while the direct form above leaves
        // it alone.
        EXPECT_EQ(msg, QStringLiteral("连接测试失败！"));
    }
    LoopbackProxy proxy(LoopbackProxy::Http, "user", "p@ss");
    TProxyParams p = proxyParams(ptHttp, proxy.port(), "user", "p@ss");
    QString msg;
    EXPECT_TRUE(TestHttpConnected(web.url("/ok"), &p, msg));
    // The value is the Base64 form of "user:p@ss", so the "@" in the password arrives intact.
    EXPECT_TRUE(saw(proxy, "http auth=Basic dXNlcjpwQHNz"));
    p.Password = QStringLiteral("wrong");
    EXPECT_FALSE(TestHttpConnected(web.url("/ok"), &p, msg));
    EXPECT_EQ(msg, QStringLiteral("连接测试失败！"));
    EXPECT_TRUE(saw(proxy, "refused"));
}

TEST(ConnectionTests, ThroughSocksProxies)
{
    LoopbackServer web;
    {
        LoopbackProxy socks(LoopbackProxy::Socks);
        const TProxyParams p = proxyParams(ptSocket5, socks.port());
        QString msg = QStringLiteral("x");
        EXPECT_TRUE(TestHttpConnected(web.url("/ok"), &p, msg));
        EXPECT_TRUE(msg.isEmpty());
        // In SOCKS5, method 0 means no authentication.
        EXPECT_TRUE(saw(socks, "socks5 method=0"));   // no user name sent
        const auto s = socks.seen();
        EXPECT_TRUE(std::none_of(s.begin(), s.end(), [](const std::string& x) { return x.rfind("socks5 user=", 0) == 0; }));
    }
    {
        LoopbackProxy socks(LoopbackProxy::Socks, "u1", "pw");
        TProxyParams p = proxyParams(ptSocket5, socks.port(), "u1", "pw");
        QString msg;
        EXPECT_TRUE(TestHttpConnected(web.url("/ok"), &p, msg));
        EXPECT_TRUE(saw(socks, "socks5 user=u1"));
        p.Password = QStringLiteral("bad");
        EXPECT_FALSE(TestHttpConnected(web.url("/ok"), &p, msg));
        EXPECT_EQ(msg, QStringLiteral("测试连接失败！"));
        // The name and password are still filled in; the Authentication switch alone decides
        // whether they are offered.
        p.Authentication = false;   // the proxy wants a user: no method in common
        EXPECT_FALSE(TestHttpConnected(web.url("/ok"), &p, msg));
        EXPECT_EQ(msg, QStringLiteral("测试连接失败！"));
    }
    {
        // SOCKS4 carries a user id but has no password field, so the password has no effect here.
        LoopbackProxy socks(LoopbackProxy::Socks);
        const TProxyParams p = proxyParams(ptSocket4, socks.port(), "u4", "unused");
        QString msg;
        EXPECT_TRUE(TestHttpConnected(web.url("/ok"), &p, msg));
        EXPECT_TRUE(saw(socks, "socks4 user=u4"));
    }
    const TProxyParams dead = proxyParams(ptSocket5, LoopbackProxy::refusedPort());
    QString msg;
    EXPECT_FALSE(TestHttpConnected(web.url("/ok"), &dead, msg));
    EXPECT_EQ(msg, QStringLiteral("测试连接失败！"));
}

TEST(ConnectionTests, ProxyTestPage)
{
    LoopbackServer web;
    QString msg = QStringLiteral("x");
    EXPECT_FALSE(TestProxyConnected(nullptr, msg));
    EXPECT_EQ(msg, QStringLiteral("没有配置代理服务器参数信息！"));
    LoopbackProxy proxy(LoopbackProxy::Http);
    const TProxyParams p = proxyParams(ptHttp, proxy.port());
    // The address is shared by the whole process, so it is cleared at the end, before the server
    // it names goes away.
    SetProxyTestAddress(web.url("/ok"));
    EXPECT_EQ(ProxyTestAddress(), web.url("/ok"));
    EXPECT_TRUE(TestProxyConnected(&p, msg));
    TProxyParams odd = p;
    // 7 is none of the proxy types used here. The call fails without touching the message, so a
    // caller cannot rely on finding a reason there.
    odd.ProxyType = static_cast<TProxyType>(7);
    msg = QStringLiteral("keep");
    EXPECT_FALSE(TestProxyConnected(&odd, msg));
    EXPECT_EQ(msg, QStringLiteral("keep"));
    SetProxyTestAddress(QString());
}
