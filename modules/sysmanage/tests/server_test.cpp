// Proxy and server settings: the keys written, the address normalising, netauth.ini, and the
// three connection tests against loopback servers.
#include "WendakFixture.h"

#include "Cyrrel.h"
#include "LoopbackProxy.h"
#include "ScriptedAnswers.h"
#include "Tessel.h"
#include "f_BusinFunc.h"
#include "f_ServerParamSet.h"
#include "f_SysUnit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <httplib.h>
#include <thread>

using namespace wendaktest;

namespace {

// Loopback HTTP server running on its own thread for the length of a test. Once the constructor
// returns, the port is known and the accept loop is running; the destructor ends the loop and
// joins the thread.
class WebServer {
public:
    WebServer()
    {
        // One handler serves three paths: the two that the saved settings append to the update and
        // receive addresses, and the page that the proxy test is pointed at.
        auto ok = [](const httplib::Request&, httplib::Response& r) { r.set_content("ok", "text/plain"); };
        server_.Get("/AuthWebApp/businessservlet", ok);
        server_.Get("/businessServletMIME", ok);
        server_.Get("/page", ok);
        // The system picks a free port, so parallel runs do not collide. Binding comes before the
        // thread starts, so port_ is set before another thread could need it.
        port_ = server_.bind_to_any_port("127.0.0.1");
        // The wait below holds the constructor until the loop runs; otherwise a short test could
        // reach stop() before there was a loop to end.
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~WebServer()
    {
        // stop() makes listen_after_bind() return, which lets join() finish. Destroying a thread
        // that is still joinable would terminate the process.
        server_.stop();
        thread_.join();
    }
    int port() const { return port_; }

private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
};

QString key(const QString& file, const QString& section, const QString& name)
{
    QString v;
    ReadIniValueStr(file, section, name, QStringLiteral("<none>"), v);
    return v;
}

}  // namespace

class ServerParamTest : public WendakTest {};

TEST(ServerAddress, NormalisingKeepsAnHttpOrHttpsSchemeAsTyped)
{
    EXPECT_EQ(NormalizeServerAddress(QStringLiteral("10.1.1.1")), QStringLiteral("Http://10.1.1.1"));
    EXPECT_EQ(NormalizeServerAddress(QStringLiteral("HTTP://a")), QStringLiteral("HTTP://a"));
    EXPECT_EQ(NormalizeServerAddress(QStringLiteral("https://a")), QStringLiteral("https://a"));
    // Blanks alone count as no address, leaving just the added scheme.
    EXPECT_EQ(NormalizeServerAddress(QStringLiteral("  ")), QStringLiteral("Http://"));
}

TEST_F(ServerParamTest, SavingWritesTheKeysOfEachProxyChoice)
{
    // One row per proxy choice: what is set in the dialog, then what the two files must hold.
    // useProxy is checked in both files, mode in the system settings, netType and netUser in
    // netauth.ini.
    struct Case {
        const char* what;
        bool proxy;
        int type;
        bool auth;
        const char* useProxy;
        const char* mode;
        const char* netType;
        const char* netUser;
    };
    // In these rows PROXY_MODE is the list index less one: 0 gives -1, 3 gives 2, 1 gives 0. The
    // last row must keep the proxy on, because the reopened dialog after the loop is checked
    // against it.
    const Case cases[] = {
        {"off", false, 0, false, "0", "-1", "", ""},
        {"on", true, 3, false, "1", "2", "socket5", ""},
        {"with authentication", true, 1, true, "1", "0", "http", "usr"},
    };
    for (const Case& c : cases) {
        // Saving fills netauth.ini only where it already exists, so each case starts with a small
        // one. It also keeps one case's values from satisfying the next.
        wexotest::writeFile(dir.path(), QStringLiteral("netauth.ini"), "[info]\r\nx=1\r\n");
        Tfrm_ServerParamSet dlg;
        dlg.chkUseProxy->setChecked(c.proxy);
        dlg.cbxProxySvrType->setCurrentIndex(c.type);
        dlg.edtProxySvrAddress->setText(QStringLiteral("127.0.0.9"));
        dlg.edtProxySvrPort->setText(QStringLiteral("8080"));
        dlg.chkProxyUserValidate->setChecked(c.auth);
        // Name and password are filled in for every row, so an empty value in netauth.ini comes
        // from the choice made and not from an empty box.
        dlg.edtProxyUserName->setText(QStringLiteral("usr"));
        dlg.edtProxyUserPwd->setText(QStringLiteral("p=ss"));
        dlg.edtUpdateSvrAddress->setText(QStringLiteral("https://up.example"));
        dlg.edtUpdateSvrPort->setText(QStringLiteral("7001"));
        dlg.edtRevSvrAddress->setText(QStringLiteral("rev.example"));
        dlg.edtRevSvrPort->setText(QStringLiteral("7002"));
        QString msg;
        ASSERT_TRUE(dlg.SaveServerParams(msg)) << c.what << msg.toStdString();
        const QString ini = gsSysConfigFile;
        const QString net = dir.file(QStringLiteral("netauth.ini"));
        EXPECT_EQ(key(ini, "NETWORK", "USER_PROXY"), QLatin1String(c.useProxy)) << c.what;
        EXPECT_EQ(key(ini, "NETWORK", "PROXY_MODE"), QLatin1String(c.mode)) << c.what;
        EXPECT_EQ(key(ini, "NETWORK", "UPDATE_SERVER_ADDR"), QStringLiteral("https://up.example")) << c.what;
        EXPECT_EQ(key(ini, "NETWORK", "RECEIVE_SERVER_ADDR"), QStringLiteral("Http://rev.example")) << c.what;
        EXPECT_EQ(key(ini, "HTTP", "URL"), QStringLiteral("Http://rev.example:7002/businessServletMIME")) << c.what;
        // The system settings keep the password even with authentication off. "(*)" marks a sealed
        // value, and mid(3) drops those three characters before decrypting.
        const QString pwd = key(ini, "NETWORK", "PROXY_USER_PWD");
        EXPECT_TRUE(pwd.startsWith(QStringLiteral("(*)"))) << c.what;
        EXPECT_EQ(DecryptStr(pwd.mid(3)), QStringLiteral("p=ss")) << c.what;
        EXPECT_EQ(key(net, "network", "use_proxy"), QLatin1String(c.useProxy)) << c.what;
        EXPECT_EQ(key(net, "network", "proxy_type"), QLatin1String(c.netType)) << c.what;
        EXPECT_EQ(key(net, "network", "proxy_user_name"), QLatin1String(c.netUser)) << c.what;
        EXPECT_EQ(key(net, "network", "proxy_server"), c.proxy ? QStringLiteral("127.0.0.9") : QString()) << c.what;
        EXPECT_EQ(key(net, "network", "authurl"), QStringLiteral("https://up.example:7001/AuthWebApp/businessservlet"));
        // Unlike the system settings, netauth.ini gets a password only when authentication is
        // chosen.
        const QString netPwd = key(net, "network", "proxy_password");
        if (c.auth) {
            EXPECT_TRUE(netPwd.startsWith(QStringLiteral("(*)")));
            EXPECT_FALSE(netPwd.contains(QStringLiteral("p=ss")));
        } else {
            EXPECT_TRUE(netPwd.isEmpty());
        }
        // The mask leaves the group and other read bits, and both must be off after the save.
        EXPECT_EQ(QFileInfo(net).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());
    }

    // Opened again, the dialog shows what was stored.
    Tfrm_ServerParamSet again;
    EXPECT_TRUE(again.chkUseProxy->isChecked());
    EXPECT_EQ(again.edtProxyUserPwd->text(), QStringLiteral("p=ss"));
    EXPECT_EQ(again.edtRevSvrAddress->text(), QStringLiteral("Http://rev.example"));

    // Without netauth.ini nothing creates it.
    QFile::remove(dir.file(QStringLiteral("netauth.ini")));
    QString msg;
    // A missing netauth.ini is no error: the save still succeeds.
    ASSERT_TRUE(again.SaveServerParams(msg));
    EXPECT_FALSE(QFileInfo::exists(dir.file(QStringLiteral("netauth.ini"))));
}

TEST_F(ServerParamTest, APasswordIsNotSavedWithoutTheInstallationsOwnKey)
{
    auto fill = [](Tfrm_ServerParamSet& dlg, const QString& password) {
        dlg.chkUseProxy->setChecked(true);
        dlg.cbxProxySvrType->setCurrentIndex(1);
        dlg.edtProxySvrAddress->setText(QStringLiteral("127.0.0.9"));
        dlg.edtProxySvrPort->setText(QStringLiteral("8080"));
        dlg.chkProxyUserValidate->setChecked(true);
        dlg.edtProxyUserName->setText(QStringLiteral("usr"));
        dlg.edtProxyUserPwd->setText(password);
        dlg.edtUpdateSvrAddress->setText(QStringLiteral("up.example"));
        dlg.edtUpdateSvrPort->setText(QStringLiteral("7001"));
        dlg.edtRevSvrAddress->setText(QStringLiteral("rev.example"));
        dlg.edtRevSvrPort->setText(QStringLiteral("7002"));
    };
    wexotest::writeFile(dir.path(), QStringLiteral("netauth.ini"), "[info]\r\nx=1\r\n");
    {
        Tfrm_ServerParamSet dlg;
        fill(dlg, QStringLiteral("old"));
        QString msg;
        ASSERT_TRUE(dlg.SaveServerParams(msg)) << msg.toStdString();
    }
    const QString net = dir.file(QStringLiteral("netauth.ini"));
    // The sealed texts are kept so that the refused save can be compared with them character for
    // character.
    const QString stored = key(gsSysConfigFile, "NETWORK", "PROXY_USER_PWD");
    const QString storedNet = key(net, "network", "proxy_password");

    // The key folder cannot be made: a file stands where it would go.
    const QString blocker = wexotest::writeFile(dir.path(), QStringLiteral("blocker"), "a file, not a folder");
    // A folder cannot be created beneath a regular file, whatever rights the test runs with, so
    // making the key fails reliably.
    CyrrelSetKeyFilePath(blocker + QStringLiteral("/keys/cyrrel.key"));
    // Empties the list of messages, so that the count after the click covers that click alone.
    TakeAsked();
    Tfrm_ServerParamSet dlg;
    fill(dlg, QStringLiteral("new"));
    dlg.edtProxySvrAddress->setText(QStringLiteral("127.0.0.10"));
    // Goes through the button, not SaveServerParams, so the message shown and the dialog staying
    // unaccepted are covered too.
    dlg.sbtnSave->click();
    const QStringList asked = TakeAsked();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0].contains(QStringLiteral("本机密钥文件无法保存"))) << asked[0].toStdString();
    EXPECT_TRUE(asked[0].contains(QDir::toNativeSeparators(blocker + QStringLiteral("/keys")))) << asked[0].toStdString();
    EXPECT_NE(dlg.result(), int(QDialog::Accepted));
    EXPECT_EQ(dlg.lbxItems->currentRow(), 0);
    // Nothing was written: the earlier settings and their sealed password stand.
    EXPECT_EQ(key(gsSysConfigFile, "NETWORK", "PROXY_HOST"), QStringLiteral("127.0.0.9"));
    EXPECT_EQ(key(gsSysConfigFile, "NETWORK", "PROXY_USER_PWD"), stored);
    EXPECT_EQ(key(net, "network", "proxy_password"), storedNet);

    CyrrelSetKeyFilePath(dir.file(QStringLiteral("keys/cyrrel.key")));
    // The old password still opens, so the failed save left the first key usable.
    EXPECT_EQ(DecryptStr(stored.mid(3)), QStringLiteral("old"));
}

TEST_F(ServerParamTest, RefusalsNameTheirBoxAndWriteNothing)
{
    Tfrm_ServerParamSet dlg;
    QString msg;
    dlg.chkUseProxy->setChecked(true);
    EXPECT_FALSE(dlg.SaveServerParams(msg));
    EXPECT_EQ(msg, GetLastErrMsg(6100092));
    // With the proxy off, the next save gets past the proxy boxes and is refused for the update
    // address.
    dlg.chkUseProxy->setChecked(false);
    EXPECT_EQ(dlg.edtUpdateSvrAddress->text(), QStringLiteral("Http://")) << "an empty stored address shows normalised";
    dlg.edtUpdateSvrAddress->clear();
    EXPECT_FALSE(dlg.SaveServerParams(msg));
    EXPECT_EQ(msg, GetLastErrMsg(6100096));
    EXPECT_EQ(dlg.lbxItems->currentRow(), 1);
    // Still absent after two refusals: the boxes are checked before anything is written.
    EXPECT_EQ(key(gsSysConfigFile, "NETWORK", "USER_PROXY"), QStringLiteral("<none>"));
    dlg.cbxProxySvrType->setCurrentIndex(2);
    // Called directly, so the default port is checked without relying on the signal connection.
    dlg.cbxProxySvrTypeChange();
    EXPECT_EQ(dlg.edtProxySvrPort->text(), QStringLiteral("1080"));
    dlg.edtProxySvrAddress->setText(QStringLiteral("127.0.0.1"));
    dlg.edtProxySvrPort->clear();
    // The proxy box is unticked here, yet BuildProxyParams still requires a port.
    EXPECT_FALSE(dlg.BuildProxyParams(msg));
    EXPECT_EQ(msg, GetLastErrMsg(6100106));
}

TEST_F(ServerParamTest, TheThreeConnectionTestsReachLoopbackServers)
{
    WebServer web;
    Tfrm_ServerParamSet dlg;
    dlg.edtUpdateSvrAddress->setText(QStringLiteral("127.0.0.1"));
    dlg.edtUpdateSvrPort->setText(QString::number(web.port()));
    dlg.edtRevSvrAddress->setText(QStringLiteral("http://127.0.0.1"));
    dlg.edtRevSvrPort->setText(QString::number(web.port()));
    const QString ok = GetLastErrMsg(6100101);
    TakeAsked();
    dlg.sbtnTestUpdateServerConClick();
    EXPECT_TRUE(TakeAsked().join(QString()).contains(ok)) << "a bare host is tested with a scheme";
    ScriptedAnswers::enable(true);
    dlg.chkRevUseSsl->setChecked(true);
    dlg.sBtnRevTestConClick();
    EXPECT_FALSE(TakeAsked().join(QString()).contains(ok)) << "tested over TLS, as the exchange would connect";
    ScriptedAnswers::enable(true);
    dlg.chkRevUseSsl->setChecked(false);
    // Same address and port without TLS succeeds, which pins the previous failure on TLS.
    dlg.sBtnRevTestConClick();
    EXPECT_TRUE(TakeAsked().join(QString()).contains(ok));
    ScriptedAnswers::enable(true);
    // Only the port changes, so the failure comes from it; the web server's port has to be put
    // back before the last test.
    dlg.edtRevSvrPort->setText(QString::number(LoopbackProxy::refusedPort()));
    dlg.sBtnRevTestConClick();
    EXPECT_FALSE(TakeAsked().join(QString()).contains(ok));

    LoopbackProxy proxy(LoopbackProxy::Http);
    // The proxy test fetches this local page, so no outside network is needed.
    SetProxyTestAddress(QStringLiteral("http://127.0.0.1:%1/page").arg(web.port()));
    ScriptedAnswers::enable(true);
    // These proxy settings stay in force for the receive test that follows.
    dlg.chkUseProxy->setChecked(true);
    dlg.cbxProxySvrType->setCurrentIndex(1);
    dlg.edtProxySvrAddress->setText(QStringLiteral("127.0.0.1"));
    dlg.edtProxySvrPort->setText(QString::number(proxy.port()));
    dlg.sBtnTestProxyClick();
    EXPECT_TRUE(TakeAsked().join(QString()).contains(ok));
    ScriptedAnswers::enable(true);
    dlg.edtRevSvrPort->setText(QString::number(web.port()));
    dlg.sBtnRevTestConClick();
    EXPECT_TRUE(TakeAsked().join(QString()).contains(ok)) << "through the proxy";
    EXPECT_FALSE(proxy.seen().empty());
    // The test address outlives the dialog, while its port closes with the web server.
    SetProxyTestAddress(QString());
}
