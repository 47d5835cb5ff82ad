// Connection tests of proxy settings and addresses (the network status is the exchange's, in
// f_BusinFunc_NetStatus.cpp).
#include "f_BusinFunc.h"

#include "Fabrin.h"
#include "Palvere.h"
#include "f_SysUnit.h"

#include <QMutex>
#include <QMutexLocker>

namespace {

// Tests whether an address can be reached, directly or through a proxy. The public tests end in
// probe, which makes one GET with this read timeout in milliseconds and sorts the outcome into
// three results. proxyTest first turns the caller's parameters into a FabrinProxy. The proxy test
// page comes from an address held in memory or, without one, from the settings file.
constexpr int kTestReadTimeoutMs = 10000;

// Guards gTestAddress, which may be set in one thread while another reads it.
QMutex gTestAddressLock;
QString gTestAddress;

enum class Probe { Ok, OtherAnswer, Failed };

Probe probe(const QString& address, const FabrinProxy* proxy)
{
    const FabrinProbeResult r = FabrinProbeGet(address, proxy, kTestReadTimeoutMs);
    // The status is looked at only after the transport succeeded. An answer such as 404 shows that
    // the server was reached, so it is kept apart from a failed connection.
    if (!r.transportOk)
        return Probe::Failed;
    return r.httpStatus == 200 ? Probe::Ok : Probe::OtherAnswer;
}

bool proxyTest(const QString& address, const TProxyParams* params, QString& msg)
{
    if (!params) {
        msg = QStringLiteral("没有配置代理服务器参数信息！");
        return false;
    }
    FabrinProxy proxy;
    QString failure;
    switch (params->ProxyType) {
    case ptHttp:
        proxy.type = FabrinProxyType::Http;
        failure = QStringLiteral("连接测试失败！");
        break;
    case ptSocket4:
        proxy.type = FabrinProxyType::Socks4;
        failure = QStringLiteral("测试连接失败！");
        break;
    case ptSocket5:
        proxy.type = FabrinProxyType::Socks5;
        failure = QStringLiteral("测试连接失败！");
        break;
    // A number outside the three proxy types ends here, before a request is made and with `msg`
    // unchanged.
    default:
        return false;
    }
    // Clears text left from an earlier test, so `msg` is empty on success.
    msg.clear();
    proxy.auth = params->Authentication;
    proxy.host = params->Host;
    proxy.port = params->Port;
    // User and password are handed over only when authentication is switched on, even if the
    // caller filled them in.
    if (params->Authentication) {
        proxy.user = params->UserName;
        proxy.password = params->Password;
    }
    // Through a proxy anything but 200 is a failure with a message; the direct test treats other
    // answers differently.
    if (probe(address, &proxy) == Probe::Ok)
        return true;
    msg = failure;
    return false;
}

}  // namespace

QString ProxyTestAddress()
{
    {
        // The lock is held only for the copy and is released before the settings file is read.
        QMutexLocker lock(&gTestAddressLock);
        if (!gTestAddress.isEmpty())
            return gTestAddress;
    }
    QString v;
    ReadIniValueStr(gsSysConfigFile, QStringLiteral("NetWork"), QStringLiteral("ProxyTestUrl"), QString(), v);
    return v.trimmed().isEmpty() ? QStringLiteral("http://www.gov.cn/") : v.trimmed();
}

void SetProxyTestAddress(const QString& address)
{
    QMutexLocker lock(&gTestAddressLock);
    // An empty address removes the override, and ProxyTestAddress goes back to the settings file.
    gTestAddress = address;
}

bool TestProxyConnected(const TProxyParams* params, QString& msg)
{
    if (!params) {
        msg = QStringLiteral("没有配置代理服务器参数信息！");
        return false;
    }
    return proxyTest(ProxyTestAddress(), params, msg);
}

bool TestHttpConnected(const QString& address, QString& msg)
{
    switch (probe(address, nullptr)) {
    case Probe::Ok: return true;
    // `msg` is not touched here, so a caller that wants to recognise this case should clear it
    // before the call.
    case Probe::OtherAnswer: return false;
    case Probe::Failed: break;
    }
    msg = QStringLiteral("连接测试失败！");
    return false;
}

bool TestHttpConnected(const QString& address, const TProxyParams* params, QString& msg)
{
    // Null parameters mean a direct connection here, whereas TestProxyConnected refuses them.
    return params ? proxyTest(address, params, msg) : TestHttpConnected(address, msg);
}
