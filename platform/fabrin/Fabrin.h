#pragma once
// Fabrin: the HTTP component through which the exchange object talks to the tax authority's
// receiving server. It is configured once from the component configuration document (root
// CONFIG) and then posts request envelopes, fetches addresses and tests connections, with
// time-outs, proxies (HTTP, SOCKS4, SOCKS5, with or without user and password), TLS with peer
// verification and cancelling. The transport is libcurl.
//
// Every call is made on one thread (the exchange's); only Cancel() may be called from another.
#include "fabrin_export.h"
#include <QByteArray>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

// Error codes written by Init and PostData. They are numbered messages: the clerk reads their
// texts in the message file (AppComs/ErrMsgList.xml); FabrinErrorText gives the component's own
// wording for each.
enum FabrinError : int {
    kFabrinOk = 0,
    kFabrinErrConfig = 1003001, // configuration document unreadable or without URL
    kFabrinErrNotReady = 1003002, // a call before a successful Init, or after FreeObject
    kFabrinErrTls = 1003003, // TLS set-up or certificate check failed
    kFabrinErrConnect = 1003004, // server or proxy refused, unknown host, connect time-out
    kFabrinErrCancelled = 1003005, // Cancel() stopped the transfer
    kFabrinErrInternal = 1003006, // any other failure inside the component
    // The four codes after which the server may hold the data (sent, or partly sent):
    kFabrinErrSend = 1003007, // connection broken while the request was sent
    kFabrinErrTimeout = 1003008, // no answer within the time-out after the request was sent
    kFabrinErrHttpStatus = 1003009, // the server answered with an HTTP status other than 200
    kFabrinErrReceive = 1003010, // connection broken while the answer was read
};

// The component's text of one of its codes ("" for a code that is not its own).
FABRIN_EXPORT QString FabrinErrorText(int code);

// Where the component reports progress while it works (the run-wide progress message and
// position, 0..100). Either function may be empty.
struct FabrinProgressSink {
    std::function<void(const QString&)> message;
    std::function<void(int)> position;
};

enum class FabrinProxyType : int { Http = 0, Socks4 = 1, Socks5 = 2 };

struct FabrinProxy {
    FabrinProxyType type = FabrinProxyType::Http;
    bool auth = false; // send user name and password to the proxy
    QString host;
    int port = 0;
    QString user;
    QString password;
};

// The settings the component takes from its configuration document.
struct FABRIN_EXPORT FabrinSettings {
    QString sendFilePath;
    QString receiveFilePath;
    QString url;
    QString password;
    int timeoutSeconds = 60; // whole-transfer time-out of a post
    bool useProxy = false;
    FabrinProxy proxy; // proxy.type from PROXY_MODE (0 HTTP, 1 SOCKS4, 2 SOCKS5)
    bool useSsl = false; // USE_SSL 1: an http:// URL is sent as https://
    QString rootCertFile; // CA bundle for the peer check (system store when blank)
    QString userCertFile;
    QString userKeyFile;
    QString userKeyPassword;
    bool verifyPeer = true; // only an explicit VERIFY_PEER 0 turns the check off
    int certDepth = 2;
    QString sjjmfs; // CA_CONFIG/SJJMFS

    // Reads a CONFIG document. False with a reason when it is not XML, has no CONFIG root or
    // no URL. Proxy user and password arrive in plain text (decrypted by the caller).
    static bool fromConfigXml(const QString& xml, FabrinSettings& out, QString* error = nullptr);
};

class FABRIN_EXPORT Fabrin {
public:
    Fabrin();
    ~Fabrin();
    Fabrin(const Fabrin&) = delete;
    Fabrin& operator=(const Fabrin&) = delete;

    // Takes the configuration document and the context of the exchange. errorCode becomes 0 on
    // success, else one of the codes above.
    void Init(const QString& configXml, int& errorCode, const FabrinProgressSink& progress,
        const QString& accountantYM, const QString& agentCode, const QString& pkiType, int builtInPki);

    // POSTs the request envelope (GBK bytes) as the body to the configured URL and gives the
    // body of the answer. errorCode 0 on HTTP 200, else a code above (answer then empty).
    // Never throws.
    void PostData(const QByteArray& request, QByteArray& answer, int& errorCode);

    // GETs an address (the configured proxy and TLS apply); data is the body. Never throws.
    void Get(const QString& url, QByteArray& data, int& errorCode);

    // True when the address answers (any HTTP status) within the time-out.
    bool TestConnected(const QString& url);

    // Stops a running PostData/Get from any thread; the call ends with kFabrinErrCancelled.
    void Cancel();

    // Releases the component; later calls fail with kFabrinErrNotReady.
    void FreeObject();

    bool ready() const { return ready_; }
    const FabrinSettings& settings() const { return settings_; }
    QString lastErrorDetail() const { return lastDetail_; } // transport text of the last failure

private:
    int perform(const QString& url, const QByteArray* body, QByteArray& answer, long timeoutSec);

    FabrinSettings settings_;
    FabrinProgressSink progress_;
    bool ready_ = false;
    std::atomic<bool> cancel_ { false };
    QString lastDetail_;
};

// Connection test of an address, directly or through a proxy: one GET with a read time-out
// (no byte for readTimeoutMs ends it) and a connect time-out of the same length.
struct FabrinProbeResult {
    bool transportOk = false; // an HTTP answer came back
    int httpStatus = 0; // its status (0 without answer)
    int errorCode = 0; // the component code when !transportOk
    QString detail; // transport text when !transportOk
};
FABRIN_EXPORT FabrinProbeResult FabrinProbeGet(const QString& url, const FabrinProxy* proxy, int readTimeoutMs = 10000);

// Test seam: a function run inside every PostData transfer of the process (from the transfer's
// progress callback, on the exchange's thread; Get and TestConnected do not run it). What it
// throws, like what a progress sink throws, ends the transfer as a failure inside the component
// (kFabrinErrInternal). Empty by default; an empty function removes it. Thread-safe.
FABRIN_EXPORT void FabrinSetTransferHook(std::function<void()> hook);
