/*
 * Drives the HTTP component against real loopback servers and checks the code, the answer and the
 * error text that come back. A typical test starts a LocalServer, adds its handlers, builds a
 * configuration document with config(), passes it to Init and then posts or gets. Server handlers
 * run on the server's threads while the component's calls run on the test's own thread, so the
 * slow handlers can outlast a time-out or a cancel. The transfer hook is process-wide state, so
 * the test that sets it must also clear it.
 */
#include "Fabrin.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <QList>
#include <QStringList>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace {

// A loopback HTTP server for one test.
class LocalServer {
public:
    // The port is bound before the thread starts, so port_ is settled by the time url() can be
    // called. The constructor returns only once the server is running, so a test can connect at
    // once and the destructor's stop() meets a server that is already listening.
    LocalServer()
    {
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // stop() makes listen_after_bind() return and so lets join() finish. Without the join,
    // destroying a thread that is still joinable would end the process.
    ~LocalServer()
    {
        server_.stop();
        thread_.join();
    }
    // Handlers are added while the server is already listening, so a test has to register them
    // before its first request.
    httplib::Server& http() { return server_; }
    QString url(const char* path = "/svr") const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(port_).arg(path);
    }
    int port() const { return port_; }

private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
};

// The time-out is text so that a test can pass a padded or non-numeric value. extraHttp lands
// inside HTTP_CONFIG, just before the SSL element. The peer verification test finds that SSL
// element by its exact text, so a change to its spelling here must be repeated there, or the
// replacement there silently does nothing.
QString config(const QString& url, const QString& timeout = "5", const QString& extraHttp = {})
{
    return QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"GBK\"?><CONFIG><SEND_FILE_PATH>/t</SEND_FILE_PATH>"
        "<HTTP_CONFIG><URL>%1</URL><TIME_OUT>%2</TIME_OUT>%3<SSL><VERIFY_PEER></VERIFY_PEER>"
        "</SSL></HTTP_CONFIG><CA_CONFIG><SJJMFS>4</SJJMFS></CA_CONFIG></CONFIG>")
        .arg(url, timeout, extraHttp);
}

// A loopback port on which nothing listens.
// A port of 127.0.0.1 that nothing listens on: bound, not listening, for as long as it lives, so
// that no other test's server can take it meanwhile and a connection to it is refused.
struct ClosedPort {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    int port = 0;
    // Port 0 in the zeroed address lets the system choose a free port, and getsockname reads back
    // which one it was. There is deliberately no listen() call: that is what makes a connection
    // fail at once.
    ClosedPort()
    {
        sockaddr_in a {};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
        port = ntohs(a.sin_port);
    }
    ~ClosedPort() { ::close(fd); }
    // A copy would close the same descriptor a second time.
    ClosedPort(const ClosedPort&) = delete;
    ClosedPort& operator=(const ClosedPort&) = delete;
};

} // namespace

TEST(FabrinSettings, ReadsTheConfigurationDocumentWithSafeDefaults)
{
    FabrinSettings s;
    // The padded values show the trimming: " 30 " is read as 30 and " px " as "px". The blank
    // inside the password "p w" has to survive. No element asks for proxy authentication; a proxy
    // user name is given and auth comes out true.
    ASSERT_TRUE(FabrinSettings::fromConfigXml(
        config("http://10.1.2.3:8080/svr", " 30 ",
            "<USER_PROXY>1</USER_PROXY><PROXY_MODE>2</PROXY_MODE><PROXY_HOST> px </PROXY_HOST>"
            "<PROXY_PORT>1080</PROXY_PORT><PROXY_USER_NAME>u</PROXY_USER_NAME><PROXY_PWD>p w</PROXY_PWD>"),
        s));
    EXPECT_EQ(s.url, "http://10.1.2.3:8080/svr");
    EXPECT_EQ(s.timeoutSeconds, 30);
    EXPECT_TRUE(s.useProxy);
    EXPECT_EQ(s.proxy.type, FabrinProxyType::Socks5);
    EXPECT_EQ(s.proxy.host, "px");
    EXPECT_EQ(s.proxy.port, 1080);
    EXPECT_TRUE(s.proxy.auth);
    EXPECT_EQ(s.proxy.password, "p w");
    EXPECT_TRUE(s.verifyPeer) << "a blank VERIFY_PEER keeps the peer check on";
    EXPECT_EQ(s.sjjmfs, "4");

    // The same s is filled again on purpose. It still holds 30 seconds and a proxy from the first
    // document, so 60 and false show that a second read starts from the defaults and keeps nothing
    // old. "abc" is no number and gives the default time-out.
    ASSERT_TRUE(FabrinSettings::fromConfigXml(config("x", "abc"), s));
    EXPECT_EQ(s.timeoutSeconds, 60);
    EXPECT_FALSE(s.useProxy);

    QString why;
    // Three ways to be refused: a blank URL, XML that breaks off, and a well-formed document with
    // another root. The last two pass no error pointer, which is optional.
    EXPECT_FALSE(FabrinSettings::fromConfigXml(config(""), s, &why));
    EXPECT_FALSE(why.isEmpty());
    EXPECT_FALSE(FabrinSettings::fromConfigXml("<CONFIG><HTTP_CONFIG>", s));
    EXPECT_FALSE(FabrinSettings::fromConfigXml("<OTHER/>", s));
}

TEST(Fabrin, InitRefusesABrokenConfigurationAndCallsBeforeInitFail)
{
    Fabrin f;
    // The old content must be gone after the failed call, so that a caller who overlooks the code
    // cannot take it for an answer.
    QByteArray answer = "old";
    int code = -1;
    f.PostData("x", answer, code);
    EXPECT_EQ(code, kFabrinErrNotReady);
    EXPECT_TRUE(answer.isEmpty());
    f.Init("not xml", code, {}, "202401", "A1", "4", 1);
    EXPECT_EQ(code, kFabrinErrConfig);
    EXPECT_FALSE(f.ready());
    EXPECT_FALSE(f.TestConnected("http://127.0.0.1:1/"));
}

// The answer starts with two GBK bytes that are not valid UTF-8, and the request holds two more
// after its XML header. Any text conversion on the way out or back would change them and fail the
// byte comparisons.
TEST(Fabrin, PostsTheEnvelopeAsBodyAndReadsTheAnswerWithProgress)
{
    LocalServer srv;
    std::string gotBody, gotType;
    srv.http().Post("/svr", [&](const httplib::Request& req, httplib::Response& res) {
        gotBody = req.body;
        gotType = req.get_header_value("Content-Type");
        res.set_content(std::string("\xb4\xf0<ACTION_CODE>6012</ACTION_CODE>"), "text/xml");
    });
    Fabrin f;
    // Guards msgs and positions, so the sink's functions stay correct on whichever thread they are
    // called.
    std::mutex m;
    QStringList msgs;
    QList<int> positions;
    FabrinProgressSink sink { [&](const QString& s) {
                                 std::lock_guard l(m);
                                 msgs << s;
                             },
        [&](int p) {
            std::lock_guard l(m);
            positions << p;
        } };
    int code = -1;
    f.Init(config(srv.url()), code, sink, "202401", "A1", "4", 1);
    ASSERT_EQ(code, kFabrinOk);
    // About 3 MB (3,145,728 bytes plus the header), so the body is far too large for one small
    // write and has to be sent in pieces.
    QByteArray request(3 * 1024 * 1024, 'A');
    request.prepend("<?xml version=\"1.0\" encoding=\"GBK\"?>\xd6\xd0");
    QByteArray answer;
    f.PostData(request, answer, code);
    ASSERT_EQ(code, kFabrinOk) << f.lastErrorDetail().toStdString();
    // The handler filled gotBody and gotType before it answered, so both are complete once
    // PostData has returned.
    EXPECT_EQ(gotBody, request.toStdString());
    EXPECT_EQ(gotType, "text/xml; charset=GBK");
    EXPECT_EQ(answer, QByteArray("\xb4\xf0<ACTION_CODE>6012</ACTION_CODE>"));
    ASSERT_FALSE(positions.isEmpty());
    EXPECT_EQ(positions.last(), 100);
    EXPECT_FALSE(msgs.isEmpty());
    for (int p : positions)
        EXPECT_TRUE(p >= 0 && p <= 100);
}

// Each row uses a fresh component. /slow answers after 2500 ms against a time-out of 1 s, so the
// time-out comes first; /fail gives status 500; the closed port refuses the connection; the ftp
// address is expected to end with the connect code as well.
TEST(Fabrin, TransportFailuresBecomeComponentCodes)
{
    LocalServer srv;
    srv.http().Post("/slow", [](const httplib::Request&, httplib::Response& res) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2500));
        res.set_content("late", "text/xml");
    });
    srv.http().Post("/fail", [](const httplib::Request&, httplib::Response& res) {
        res.status = 500;
        res.set_content("boom", "text/plain");
    });
    const ClosedPort closed;
    struct Case {
        QString url;
        QString timeout;
        int expected;
    } cases[] = {
        { srv.url("/slow"), "1", kFabrinErrTimeout },
        { srv.url("/fail"), "5", kFabrinErrHttpStatus },
        { QStringLiteral("http://127.0.0.1:%1/svr").arg(closed.port), "5", kFabrinErrConnect },
        { QStringLiteral("ftp://127.0.0.1/x"), "5", kFabrinErrConnect },
    };
    for (const Case& c : cases) {
        Fabrin f;
        int code = -1;
        f.Init(config(c.url, c.timeout), code, {}, "", "", "", 1);
        // Init accepts all four addresses, even the ftp one: a bad address shows up only when
        // PostData uses it.
        ASSERT_EQ(code, 0);
        QByteArray answer = "keep?";
        f.PostData("<x/>", answer, code);
        EXPECT_EQ(code, c.expected) << c.url.toStdString();
        EXPECT_TRUE(answer.isEmpty());
        EXPECT_FALSE(FabrinErrorText(code).isEmpty());
        EXPECT_FALSE(f.lastErrorDetail().isEmpty());
    }
}

// The cancel comes after 300 ms, the answer would come after 3000 ms and the time-out after 20 s.
// An end before 2500 ms can therefore be neither the answer nor the time-out.
TEST(Fabrin, CancelStopsARunningPost)
{
    LocalServer srv;
    srv.http().Post("/slow", [](const httplib::Request&, httplib::Response& res) {
        std::this_thread::sleep_for(std::chrono::milliseconds(3000));
        res.set_content("late", "text/xml");
    });
    Fabrin f;
    int code = -1;
    f.Init(config(srv.url("/slow"), "20"), code, {}, "", "", "", 1);
    // Nothing between here and join() may leave the test early, so no ASSERT belongs there:
    // destroying the joinable thread would end the process.
    std::thread canceller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        f.Cancel();
    });
    QByteArray answer;
    const auto t0 = std::chrono::steady_clock::now();
    f.PostData("<x/>", answer, code);
    canceller.join();
    EXPECT_EQ(code, kFabrinErrCancelled);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(2500));
}

// An exception inside a transfer (a failing progress sink, or anything the transfer runs) is a
// failure of the component: never code 0 with an answer that reads as posted.
TEST(Fabrin, AnExceptionInsideTheTransferIsAnInternalError)
{
    LocalServer srv;
    srv.http().Post("/svr", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("<ok/>", "text/xml");
    });
    const auto thrower = [](int) { throw std::runtime_error("progress sink failed"); };
    // Two ways for an exception to get into a transfer. The first row has an empty sink and relies
    // on the hook; the second leaves the message function empty and throws from the position
    // function.
    struct Case {
        const char* name;
        FabrinProgressSink sink;
        bool hook;
    } cases[] = {
        { "throwing transfer hook", {}, true },
        { "throwing progress sink", { {}, thrower }, false },
    };
    for (const Case& c : cases) {
        Fabrin f;
        int code = -1;
        f.Init(config(srv.url()), code, c.sink, "", "", "", 1);
        ASSERT_EQ(code, kFabrinOk);
        if (c.hook)
            FabrinSetTransferHook([] { throw std::runtime_error("transfer failed"); });
        QByteArray answer = "stale";
        f.PostData("<x/>", answer, code);
        // Removed straight after the post, before any check, because the hook would otherwise run
        // in later PostData calls of the whole process.
        FabrinSetTransferHook({});
        EXPECT_EQ(code, kFabrinErrInternal) << c.name;
        EXPECT_TRUE(answer.isEmpty()) << c.name;
        EXPECT_FALSE(f.lastErrorDetail().isEmpty()) << c.name;
        // Only the hook row can post again: the throwing sink was handed over in Init and would
        // fail the second transfer too. The same object is used, so this also shows that a failed
        // transfer does not spoil the component.
        if (c.hook) {
            f.PostData("<x/>", answer, code);
            EXPECT_EQ(code, kFabrinOk) << "the hook removed, the component posts again";
            EXPECT_EQ(answer, QByteArray("<ok/>"));
        }
    }
}

TEST(Fabrin, PeerVerificationIsOnUnlessTurnedOff)
{
    const std::string cert = WEXO_TEST_DATA_DIR "/server.crt";
    httplib::SSLServer tls(cert.c_str(), WEXO_TEST_DATA_DIR "/server.key");
    ASSERT_TRUE(tls.is_valid());
    tls.Post("/svr",
        [](const httplib::Request&, httplib::Response& res) { res.set_content("secure", "text/xml"); });
    const int port = tls.bind_to_any_port("127.0.0.1");
    // From here to join() only EXPECT is used. A failing ASSERT would return with the thread still
    // joinable and end the process.
    std::thread t([&] { tls.listen_after_bind(); });
    while (!tls.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    const QString url = QStringLiteral("https://127.0.0.1:%1/svr").arg(port);
    // The server's own certificate serves as the CA bundle in the second row, which works because
    // it is self-signed. The first row leaves VERIFY_PEER out altogether, where config() has it
    // blank; both must keep the check on.
    struct Case {
        QString ssl;
        int expected;
    } cases[] = {
        { "", kFabrinErrTls }, // a self-signed server is refused by default
        { QStringLiteral("<ROOT_CERT_FILE>%1</ROOT_CERT_FILE>").arg(QString::fromStdString(cert)),
            kFabrinOk },
        { "<VERIFY_PEER>0</VERIFY_PEER>", kFabrinOk },
    };
    for (const Case& c : cases) {
        QString xml = config(url);
        xml.replace("<SSL><VERIFY_PEER></VERIFY_PEER></SSL>", "<SSL>" + c.ssl + "</SSL>");
        Fabrin f;
        int code = -1;
        f.Init(xml, code, {}, "", "", "", 1);
        QByteArray answer;
        f.PostData("<x/>", answer, code);
        EXPECT_EQ(code, c.expected) << c.ssl.toStdString() << " " << f.lastErrorDetail().toStdString();
        EXPECT_EQ(answer, c.expected == kFabrinOk ? QByteArray("secure") : QByteArray());
    }
    tls.stop();
    t.join();
}

// The server speaks plain HTTP and cannot complete a TLS handshake. Which code results depends on
// how the broken handshake ends, so three are accepted; what matters is that the post does not
// fall back to plain HTTP and succeed.
TEST(Fabrin, TlsIsAskedForAndAPlainServerFailsTheCheck)
{
    LocalServer srv;
    srv.http().Post(
        "/svr", [](const httplib::Request&, httplib::Response& res) { res.set_content("ok", "text/xml"); });
    Fabrin f;
    int code = -1;
    f.Init(config(srv.url(), "5", "<USE_SSL>1</USE_SSL>"), code, {}, "", "", "", 1);
    QByteArray answer;
    f.PostData("<x/>", answer, code);
    EXPECT_NE(code, kFabrinOk) << "USE_SSL 1 sends the http:// address as https://";
    EXPECT_TRUE(code == kFabrinErrTls || code == kFabrinErrConnect || code == kFabrinErrReceive) << code;
}

TEST(Fabrin, GetAndConnectionTests)
{
    LocalServer srv;
    srv.http().Get("/page",
        [](const httplib::Request&, httplib::Response& res) { res.set_content("hello", "text/plain"); });
    Fabrin f;
    int code = -1;
    f.Init(config(srv.url()), code, {}, "", "", "", 1);
    QByteArray data;
    f.Get(srv.url("/page"), data, code);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(data, "hello");
    // No handler exists for this path, so the server answers 404, and that still counts as
    // connected.
    EXPECT_TRUE(f.TestConnected(srv.url("/nothing-here")));
    // The temporary ClosedPort lives until the end of the full expression, so its port stays taken
    // while the connection is tried. Storing only the port number first would free it too early.
    EXPECT_FALSE(f.TestConnected(QStringLiteral("http://127.0.0.1:%1/").arg(ClosedPort().port)));

    const FabrinProbeResult ok = FabrinProbeGet(srv.url("/page"), nullptr, 2000);
    EXPECT_TRUE(ok.transportOk);
    EXPECT_EQ(ok.httpStatus, 200);
    const FabrinProbeResult missing = FabrinProbeGet(srv.url("/none"), nullptr, 2000);
    EXPECT_TRUE(missing.transportOk);
    EXPECT_EQ(missing.httpStatus, 404);
    // As above, the temporary holds its port until the probe has returned.
    const FabrinProbeResult refused
        = FabrinProbeGet(QStringLiteral("http://127.0.0.1:%1/").arg(ClosedPort().port), nullptr, 2000);
    EXPECT_FALSE(refused.transportOk);
    EXPECT_EQ(refused.errorCode, kFabrinErrConnect);

    f.FreeObject();
    f.Get(srv.url("/page"), data, code);
    EXPECT_EQ(code, kFabrinErrNotReady);
}

// The server stays silent for 4000 ms and the read time-out is 1000 ms. Ending before 3600 ms
// shows that the probe gave up by itself and did not wait for the late answer.
TEST(Fabrin, ProbeReadTimeOutEndsASilentServer)
{
    LocalServer srv;
    srv.http().Get("/mute", [](const httplib::Request&, httplib::Response& res) {
        std::this_thread::sleep_for(std::chrono::milliseconds(4000));
        res.set_content("late", "text/plain");
    });
    const auto t0 = std::chrono::steady_clock::now();
    const FabrinProbeResult r = FabrinProbeGet(srv.url("/mute"), nullptr, 1000);
    EXPECT_FALSE(r.transportOk);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(3600));
}

TEST(Fabrin, PostsThroughTheConfiguredHttpProxyWithBasicAuth)
{
    LocalServer proxy; // stands in for the proxy: it sees the absolute address and the credentials
    std::string target, auth;
    // The pattern matches any target, because a client sends an HTTP proxy the absolute address
    // and not just the path. The host tax.example need not exist: resolving it would be the
    // proxy's task.
    proxy.http().Post(R"((.*))", [&](const httplib::Request& req, httplib::Response& res) {
        target = req.target;
        auth = req.get_header_value("Proxy-Authorization");
        res.set_content("via proxy", "text/xml");
    });
    Fabrin f;
    int code = -1;
    f.Init(config("http://tax.example:8080/svr", "5",
               QStringLiteral(
                   "<USER_PROXY>1</USER_PROXY><PROXY_MODE>0</PROXY_MODE><PROXY_HOST>127.0.0.1</PROXY_HOST>"
                   "<PROXY_PORT>%1</PROXY_PORT><PROXY_USER_NAME>u</PROXY_USER_NAME>"
                   "<PROXY_PWD>p:w</PROXY_PWD>")
                   .arg(proxy.port())),
        code, {}, "", "", "", 1);
    ASSERT_EQ(code, 0);
    QByteArray answer;
    f.PostData("<x/>", answer, code);
    EXPECT_EQ(code, kFabrinOk) << f.lastErrorDetail().toStdString();
    EXPECT_EQ(answer, "via proxy");
    EXPECT_EQ(target, "http://tax.example:8080/svr");
    // The colon in the password is intended. Basic authentication splits at the first colon, so
    // "u:p:w" still means user "u" and password "p:w".
    EXPECT_EQ(auth, "Basic " + QByteArray("u:p:w").toBase64().toStdString());
}
