/*
 * Exchanges data with an HTTP or HTTPS server through libcurl and turns the outcome into a kFabrin
 * code. Init() reads the XML settings and must succeed before PostData() and Get(), which both run
 * perform(). That sets up a fresh handle, lets onWrite() collect the answer and onProgress()
 * report or stop the transfer, and has mapCurl() translate a failure. FreeObject() makes the
 * object unusable until the next Init(). FabrinProbeGet() stands apart and needs no settings,
 * while the transfer hook is shared by the whole process.
 */
#include "Fabrin.h"

#include <curl/curl.h>
#include <pugixml.hpp>

#include <exception>
#include <mutex>

namespace {

// The answer is held in memory, so its size is capped at 512 MiB; an answer of exactly that size
// still passes.
constexpr qint64 kMaxAnswerBytes = 512LL * 1024 * 1024;

// libcurl wants its global setup done once before handles are made. call_once also makes a second
// thread wait until the first has finished it.
void globalInit()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// A missing element gives a null node whose text is empty, so callers cannot tell a missing
// element from an empty one.
QString childText(const pugi::xml_node& parent, const char* name)
{
    return QString::fromUtf8(parent.child(name).text().get());
}

// The whole trimmed text must be a number that fits an int: " 30 " gives 30, while "30s" or an
// empty text gives the fallback.
int toInt(const QString& text, int fallback)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok ? v : fallback;
}

// Owns the handle and the header list, so every return and exception in a transfer frees both. h
// is null when libcurl cannot create a handle, and users must check it first.
struct Easy {
    CURL* h = curl_easy_init();
    curl_slist* headers = nullptr;
    char err[CURL_ERROR_SIZE] = { 0 };
    ~Easy()
    {
        if (headers)
            curl_slist_free_all(headers);
        if (h)
            curl_easy_cleanup(h);
    }
};

// State of one transfer, reached by the callbacks through their user pointer. It must outlive
// curl_easy_perform().
struct Transfer {
    QByteArray* sink = nullptr;
    bool tooLarge = false;
    std::atomic<bool>* cancel = nullptr;
    const FabrinProgressSink* progress = nullptr;
    // -1 equals no percentage, so the first report always gets past the duplicate check.
    int lastPos = -1;
    bool lastUpload = true;
    bool post = false; // a PostData transfer
    std::exception_ptr failure; // thrown inside a callback; rethrown once libcurl has returned
};

// Guards transferHook. The atomic flag beside it spares transfers the lock while no hook is set.
std::mutex hookMutex;
std::function<void()> transferHook;
std::atomic<bool> transferHookSet { false };

void runTransferHook()
{
    if (!transferHookSet.load())
        return;
    // The hook is copied under the lock and called after its release, so a hook may itself call
    // FabrinSetTransferHook() without a deadlock.
    std::function<void()> hook;
    {
        std::lock_guard lock(hookMutex);
        hook = transferHook;
    }
    if (hook)
        hook();
}

// Returning a count other than the bytes offered makes libcurl stop with CURLE_WRITE_ERROR.
// tooLarge then tells mapCurl() that the size limit was the reason.
size_t onWrite(char* data, size_t size, size_t n, void* user)
{
    auto* t = static_cast<Transfer*>(user);
    const size_t bytes = size * n;
    if (t->sink->size() + qint64(bytes) > kMaxAnswerBytes) {
        t->tooLarge = true;
        return 0;
    }
    t->sink->append(data, qsizetype(bytes));
    return bytes;
}

int reportProgress(Transfer* t, curl_off_t dlTotal, curl_off_t dlNow, curl_off_t ulTotal, curl_off_t ulNow)
{
    // Runs on each progress call of a post, ahead of the duplicate check below, so the hook is
    // called even when the percentage has not moved.
    if (t->post)
        runTransferHook();
    if (!t->progress)
        return 0;
    // The upload counts as running until its last byte is out: 200 of 1000 bytes give 20. After
    // that the download sets the position, or 100 stands in while its total is unknown.
    const bool uploading = ulTotal > 0 && ulNow < ulTotal;
    int pos = 0;
    if (uploading)
        pos = int(ulNow * 100 / ulTotal);
    else if (dlTotal > 0)
        pos = int(dlNow * 100 / dlTotal);
    else
        pos = 100;
    // libcurl calls far more often than the percentage changes, so the sink hears of a new
    // percentage or phase and not of repeats.
    if (pos == t->lastPos && uploading == t->lastUpload)
        return 0;
    t->lastPos = pos;
    // lastUpload starts as true, so the start of an upload is no change of phase; the test for
    // position 0 is what brings out the sending message.
    if (uploading != t->lastUpload || pos == 0) {
        t->lastUpload = uploading;
        if (t->progress->message)
            t->progress->message(uploading ? QStringLiteral("正在向税务局发送数据...")
                                           : QStringLiteral("正在接收税务局返回的数据..."));
    }
    if (t->progress->position)
        t->progress->position(pos);
    return 0;
}

// Nothing may unwind through libcurl: an exception of the hook or of a progress sink stops the
// transfer and is rethrown by perform() after curl_easy_perform has returned.
int onProgress(void* user, curl_off_t dlTotal, curl_off_t dlNow, curl_off_t ulTotal, curl_off_t ulNow)
{
    auto* t = static_cast<Transfer*>(user);
    // Cancel() takes effect here: a nonzero return ends the transfer with
    // CURLE_ABORTED_BY_CALLBACK, which mapCurl() reports as cancelled.
    if (t->cancel && t->cancel->load())
        return 1;
    try {
        return reportProgress(t, dlTotal, dlNow, ulTotal, ulNow);
    } catch (...) {
        t->failure = std::current_exception();
        return 1;
    }
}

// libcurl copies string options, so the local byte arrays may go when this returns. A port of 0 or
// less is not set, which leaves it to the host text or libcurl's default.
void applyProxy(CURL* h, const FabrinProxy& p)
{
    const QByteArray host = p.host.trimmed().toUtf8();
    curl_easy_setopt(h, CURLOPT_PROXY, host.constData());
    if (p.port > 0)
        curl_easy_setopt(h, CURLOPT_PROXYPORT, long(p.port));
    switch (p.type) {
    case FabrinProxyType::Socks4:
        curl_easy_setopt(h, CURLOPT_PROXYTYPE, long(CURLPROXY_SOCKS4));
        break;
    case FabrinProxyType::Socks5:
        curl_easy_setopt(h, CURLOPT_PROXYTYPE, long(CURLPROXY_SOCKS5));
        break;
    case FabrinProxyType::Http:
        curl_easy_setopt(h, CURLOPT_PROXYTYPE, long(CURLPROXY_HTTP));
        break;
    }
    if (p.auth) {
        const QByteArray user = p.user.toUtf8();
        const QByteArray pwd = p.password.toUtf8();
        curl_easy_setopt(h, CURLOPT_PROXYUSERNAME, user.constData());
        curl_easy_setopt(h, CURLOPT_PROXYPASSWORD, pwd.constData());
        if (p.type == FabrinProxyType::Http)
            curl_easy_setopt(h, CURLOPT_PROXYAUTH, long(CURLAUTH_BASIC));
    }
}

// The configured address in the form libcurl is given: https:// when TLS is asked for.
QString effectiveUrl(const QString& raw, bool useSsl)
{
    QString url = raw.trimmed();
    if (!useSsl)
        return url;
    if (url.startsWith(QLatin1String("http://"), Qt::CaseInsensitive))
        return QStringLiteral("https://") + url.mid(7);
    if (!url.contains(QLatin1String("://")))
        return QStringLiteral("https://") + url;
    return url;
}

// Sorts libcurl's results by how far the exchange got. h must still be the handle of the failed
// transfer, as the timeout case asks it for the connect time.
int mapCurl(CURLcode rc, CURL* h, bool tooLarge, bool requestSent)
{
    switch (rc) {
    case CURLE_OK:
        return kFabrinOk;
    case CURLE_ABORTED_BY_CALLBACK:
        return kFabrinErrCancelled;
    case CURLE_COULDNT_CONNECT:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
    case CURLE_PROXY:
        return kFabrinErrConnect;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_USE_SSL_FAILED:
        return kFabrinErrTls;
    // One libcurl code covers three cases. A connect time of 0 means no connection was made;
    // otherwise an incomplete request is a send error, and a complete one is a timeout, where the
    // server may already have the data.
    case CURLE_OPERATION_TIMEDOUT: {
        double connectTime = 0;
        curl_easy_getinfo(h, CURLINFO_CONNECT_TIME, &connectTime);
        if (connectTime <= 0)
            return kFabrinErrConnect;
        return requestSent ? kFabrinErrTimeout : kFabrinErrSend;
    }
    case CURLE_SEND_ERROR:
        return kFabrinErrSend;
    // This is how a refusal by onWrite() arrives; with tooLarge set it counts as a receive error.
    case CURLE_WRITE_ERROR:
        return tooLarge ? kFabrinErrReceive : kFabrinErrInternal;
    case CURLE_RECV_ERROR:
    case CURLE_PARTIAL_FILE:
    case CURLE_GOT_NOTHING:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
        return kFabrinErrReceive;
    default:
        return kFabrinErrInternal;
    }
}

} // namespace

// Gives an empty text for kFabrinOk and for codes it does not know.
QString FabrinErrorText(int code)
{
    switch (code) {
    case kFabrinErrConfig:
        return QStringLiteral("通讯组件配置信息不完整或格式错误！");
    case kFabrinErrNotReady:
        return QStringLiteral("通讯组件尚未初始化！");
    case kFabrinErrTls:
        return QStringLiteral("与税务局受理服务器建立安全连接失败，请检查服务器证书设置！");
    case kFabrinErrConnect:
        return QStringLiteral("连接税务局受理服务器失败，请检查网络及代理服务器设置！");
    case kFabrinErrCancelled:
        return QStringLiteral("与税务局受理服务器的通讯已被取消！");
    case kFabrinErrInternal:
        return QStringLiteral("通讯组件内部错误，数据未能发送！");
    case kFabrinErrTimeout:
        return QStringLiteral("等待税务局受理服务器返回结果超时，请稍后获取反馈！");
    case kFabrinErrReceive:
        return QStringLiteral("接收税务局受理服务器返回的数据时连接中断！");
    case kFabrinErrHttpStatus:
        return QStringLiteral("税务局受理服务器返回了错误的应答！");
    case kFabrinErrSend:
        return QStringLiteral("向税务局受理服务器发送数据时连接中断！");
    default:
        return QString();
    }
}

// out is reset first, so nothing of earlier settings survives a failure. With a missing address
// the call fails, yet out already holds the other values read. error may be null.
bool FabrinSettings::fromConfigXml(const QString& xml, FabrinSettings& out, QString* error)
{
    out = FabrinSettings();
    // The text is already decoded, so the encoding is fixed as UTF-8; otherwise pugixml could
    // follow an encoding named in the XML declaration and garble it.
    const QByteArray utf8 = xml.toUtf8();
    pugi::xml_document doc;
    const pugi::xml_parse_result parsed
        = doc.load_buffer(utf8.constData(), size_t(utf8.size()), pugi::parse_default, pugi::encoding_utf8);
    const pugi::xml_node root = doc.child("CONFIG");
    if (!parsed || !root) {
        if (error)
            *error = QStringLiteral("通讯组件配置文档格式错误");
        return false;
    }
    // Missing blocks are harmless: children of a null node are null too, so their values come out
    // empty or as the fallback.
    const pugi::xml_node http = root.child("HTTP_CONFIG");
    const pugi::xml_node ssl = http.child("SSL");
    out.sendFilePath = childText(root, "SEND_FILE_PATH");
    out.receiveFilePath = childText(root, "RECEIVE_FILE_PATH");
    out.url = childText(http, "URL").trimmed();
    out.password = childText(http, "PASSWORD");
    out.timeoutSeconds = toInt(childText(http, "TIME_OUT"), 60);
    // libcurl takes a timeout of 0 as no limit, so 0 and negative values become 60 just as
    // unreadable ones do.
    if (out.timeoutSeconds <= 0)
        out.timeoutSeconds = 60;
    out.useProxy = childText(http, "USER_PROXY").trimmed() == QLatin1String("1");
    const int mode = toInt(childText(http, "PROXY_MODE"), 0);
    out.proxy.type = mode == 1 ? FabrinProxyType::Socks4
        : mode == 2            ? FabrinProxyType::Socks5
                               : FabrinProxyType::Http;
    out.proxy.host = childText(http, "PROXY_HOST").trimmed();
    out.proxy.port = toInt(childText(http, "PROXY_PORT"), 0);
    out.proxy.user = childText(http, "PROXY_USER_NAME");
    out.proxy.password = childText(http, "PROXY_PWD");
    out.proxy.auth = !out.proxy.user.isEmpty();
    out.useSsl = childText(http, "USE_SSL").trimmed() == QLatin1String("1");
    out.rootCertFile = childText(ssl, "ROOT_CERT_FILE").trimmed();
    out.userCertFile = childText(ssl, "USER_CERT_FILE").trimmed();
    out.userKeyFile = childText(ssl, "USER_KEY_FILE").trimmed();
    out.userKeyPassword = childText(ssl, "USER_KEY_PWD");
    // Checking the certificate is switched off by "0" alone; a missing or odd value leaves it on.
    // The proxy and TLS switches work the other way and need exactly "1".
    out.verifyPeer = childText(ssl, "VERIFY_PEER").trimmed() != QLatin1String("0");
    out.certDepth = toInt(childText(ssl, "CERT_DEPTH"), 2);
    out.sjjmfs = childText(root.child("CA_CONFIG"), "SJJMFS");
    if (out.url.isEmpty()) {
        if (error)
            *error = QStringLiteral("通讯组件配置中没有受理服务器地址");
        return false;
    }
    return true;
}

Fabrin::Fabrin()
{
    globalInit();
}

Fabrin::~Fabrin() = default;

// ready_ drops first, so a failed call also disables an object that worked before. The parameters
// after progress are ignored.
void Fabrin::Init(const QString& configXml, int& errorCode, const FabrinProgressSink& progress,
    const QString& /*accountantYM*/, const QString& /*agentCode*/, const QString& /*pkiType*/,
    int /*builtInPki*/)
{
    ready_ = false;
    progress_ = progress;
    QString why;
    if (!FabrinSettings::fromConfigXml(configXml, settings_, &why)) {
        lastDetail_ = why;
        errorCode = kFabrinErrConfig;
        return;
    }
    ready_ = true;
    errorCode = kFabrinOk;
}

// Runs one blocking transfer: a POST when body is given, a GET when it is null. On return answer
// holds data only with kFabrinOk, and lastDetail_ holds the reason for a transfer or status
// failure.
int Fabrin::perform(const QString& rawUrl, const QByteArray* body, QByteArray& answer, long timeoutSec)
{
    lastDetail_.clear();
    answer.clear();
    if (!ready_)
        return kFabrinErrNotReady;
    // Each transfer starts uncancelled, so a Cancel() made before this point has no effect on it.
    cancel_ = false;
    Easy e;
    if (!e.h)
        return kFabrinErrInternal;
    CURL* h = e.h;
    const QByteArray url = effectiveUrl(rawUrl, settings_.useSsl).toUtf8();
    Transfer t;
    t.sink = &answer;
    t.cancel = &cancel_;
    // Get() and TestConnected() pass no body and so never move the caller's progress display.
    t.progress = body ? &progress_ : nullptr;
    t.post = body != nullptr;
    curl_easy_setopt(h, CURLOPT_URL, url.constData());
    // Keeps libcurl from using signals for its timeouts, which would be a hazard in a program with
    // several threads.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, e.err);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, onWrite);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &t);
    // Progress calls are off by default; without this line neither Cancel() nor the hook would
    // work.
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &t);
    curl_easy_setopt(h, CURLOPT_TIMEOUT, timeoutSec);
    // Connecting gets at most 30 seconds of the total: a timeout of 60 allows 30, a timeout of 10
    // allows 10.
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, std::min(timeoutSec, 30L));
    // A redirect is not followed; its 3xx status ends as kFabrinErrHttpStatus below.
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    // A proxy that is switched on but has no host counts as no proxy.
    if (settings_.useProxy && !settings_.proxy.host.isEmpty())
        applyProxy(h, settings_.proxy);
    else
        curl_easy_setopt(h, CURLOPT_PROXY, "");
    // Both checks go together: the certificate chain, and with 2 the host name in the certificate.
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, settings_.verifyPeer ? 1L : 0L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, settings_.verifyPeer ? 2L : 0L);
    const QByteArray ca = settings_.rootCertFile.toLocal8Bit();
    const QByteArray cert = settings_.userCertFile.toLocal8Bit();
    const QByteArray key = settings_.userKeyFile.toLocal8Bit();
    const QByteArray keyPwd = settings_.userKeyPassword.toUtf8();
    // Empty entries are not set, so libcurl keeps its own defaults, such as its built-in CA store.
    if (!ca.isEmpty())
        curl_easy_setopt(h, CURLOPT_CAINFO, ca.constData());
    if (!cert.isEmpty())
        curl_easy_setopt(h, CURLOPT_SSLCERT, cert.constData());
    if (!key.isEmpty())
        curl_easy_setopt(h, CURLOPT_SSLKEY, key.constData());
    if (!keyPwd.isEmpty())
        curl_easy_setopt(h, CURLOPT_KEYPASSWD, keyPwd.constData());
    if (body) {
        // The body is sent byte for byte, so the caller must already have encoded it as GBK.
        e.headers = curl_slist_append(e.headers, "Content-Type: text/xml; charset=GBK");
        // A header name without a value removes the one libcurl would add, so a large post does
        // not wait for a "100 Continue".
        e.headers = curl_slist_append(e.headers, "Expect:");
        curl_easy_setopt(h, CURLOPT_HTTPHEADER, e.headers);
        curl_easy_setopt(h, CURLOPT_POST, 1L);
        // libcurl keeps this pointer and makes no copy, so body must stay unchanged until the
        // transfer ends. The explicit size lets the body contain zero bytes.
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, body->constData());
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body->size()));
    }
    const CURLcode rc = curl_easy_perform(h);
    // Must come before the look at rc: a stored exception also ends as CURLE_ABORTED_BY_CALLBACK
    // and would pass for a cancel by the user.
    if (t.failure)
        std::rethrow_exception(t.failure);
    if (rc != CURLE_OK) {
        curl_off_t sent = 0;
        curl_easy_getinfo(h, CURLINFO_SIZE_UPLOAD_T, &sent);
        // With a body of 1000 bytes, 999 sent is still incomplete. A GET has no body and counts as
        // sent.
        const bool requestSent = !body || sent >= curl_off_t(body->size());
        lastDetail_ = QString::fromUtf8(e.err[0] ? e.err : curl_easy_strerror(rc));
        answer.clear();
        return mapCurl(rc, h, t.tooLarge, requestSent);
    }
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    // Any status but 200 is a failure, 204 included, and the body is dropped so that an error page
    // is not taken for an answer.
    if (status != 200) {
        lastDetail_ = QStringLiteral("HTTP %1").arg(status);
        answer.clear();
        return kFabrinErrHttpStatus;
    }
    // Bypasses the duplicate check, so the sink may see 100 twice. If it throws here, PostData()
    // discards the finished answer.
    if (t.progress && t.progress->position)
        t.progress->position(100);
    return kFabrinOk;
}

// No exception leaves this call: one from the hook or a progress sink ends as kFabrinErrInternal
// with an empty answer.
void Fabrin::PostData(const QByteArray& request, QByteArray& answer, int& errorCode)
{
    try {
        errorCode = perform(settings_.url, &request, answer, settings_.timeoutSeconds);
    } catch (...) {
        answer.clear();
        lastDetail_ = QStringLiteral("exception");
        errorCode = kFabrinErrInternal;
    }
}

// The address comes from the caller, but the timeout, TLS, proxy and certificate settings are
// those given to Init().
void Fabrin::Get(const QString& url, QByteArray& data, int& errorCode)
{
    try {
        errorCode = perform(url, nullptr, data, settings_.timeoutSeconds);
    } catch (...) {
        data.clear();
        errorCode = kFabrinErrInternal;
    }
}

bool Fabrin::TestConnected(const QString& url)
{
    if (!ready_)
        return false;
    QByteArray data;
    int code = kFabrinOk;
    Get(url, data, code);
    // An error status such as 404 still proves that the server was reached, so it counts as
    // connected.
    return code == kFabrinOk || code == kFabrinErrHttpStatus;
}

// Sets the flag and returns at once; the running transfer stops at its next progress call.
void Fabrin::Cancel()
{
    cancel_ = true;
}

// Clears the passwords but keeps the other settings. PostData() and Get() then return
// kFabrinErrNotReady until Init() succeeds again.
void Fabrin::FreeObject()
{
    ready_ = false;
    settings_.proxy.password.clear();
    settings_.userKeyPassword.clear();
    settings_.password.clear();
}

// Uses the address as given, with no switch to https. An HTTP status of whatever value sets
// transportOk. No progress callback is set, so neither Cancel() nor the hook reaches this
// transfer.
FabrinProbeResult FabrinProbeGet(const QString& url, const FabrinProxy* proxy, int readTimeoutMs)
{
    globalInit();
    FabrinProbeResult r;
    Easy e;
    if (!e.h) {
        r.errorCode = kFabrinErrInternal;
        return r;
    }
    CURL* h = e.h;
    QByteArray body;
    Transfer t;
    t.sink = &body;
    const QByteArray u = url.trimmed().toUtf8();
    curl_easy_setopt(h, CURLOPT_URL, u.constData());
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, e.err);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, onWrite);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    const long ms = readTimeoutMs > 0 ? readTimeoutMs : 10000;
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, ms);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    // Limits silence rather than total time: less than 1 byte a second for this long ends the
    // transfer. Milliseconds round up to whole seconds, so 2500 gives 3.
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, std::max(1L, (ms + 999) / 1000));
    if (proxy)
        applyProxy(h, *proxy);
    else
        curl_easy_setopt(h, CURLOPT_PROXY, "");
    const CURLcode rc = curl_easy_perform(h);
    if (rc != CURLE_OK) {
        // Passing true makes a timeout after connecting a kFabrinErrTimeout, never a send error.
        r.errorCode = mapCurl(rc, h, t.tooLarge, true);
        r.detail = QString::fromUtf8(e.err[0] ? e.err : curl_easy_strerror(rc));
        return r;
    }
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    r.transportOk = true;
    r.httpStatus = int(status);
    return r;
}

// An empty function turns the hook off. The flag changes under the same lock, so it agrees with
// the stored hook; a call already under way may still finish with the old one.
void FabrinSetTransferHook(std::function<void()> hook)
{
    std::lock_guard lock(hookMutex);
    transferHook = std::move(hook);
    transferHookSet = bool(transferHook);
}
