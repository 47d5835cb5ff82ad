/*
 * Plays the tax authority over HTTP on loopback. A POST body is taken apart by parseRequest, which
 * notes the faults it finds in the request; the request is then recorded and an answer is picked
 * from a handler, the queue or the default. A noted fault replaces that answer with an authority
 * error, and answerEnvelope writes the reply unless the answer's kind asks for an empty, broken or
 * plain HTTP error reply. One mutex guards the expected sender, the answers, the handlers and the
 * record, as tests touch them while worker threads serve. The number of workers is read by start,
 * so it has to be set before.
 */
#include "AuthorityServer.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringEncoder>

#include <httplib.h>
#include <pugixml.hpp>
#include <zip.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

namespace wexoauth {

// Has libzip write the archive into a memory buffer and reads that back after closing. A failure
// gives an empty array.
QByteArray zipArchive(const QList<AuthorityFile>& entries)
{
    zip_error_t err;
    zip_error_init(&err);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &err);
    if (!buffer)
        return {};
    // The archive takes over one reference to the buffer and drops it on closing. This second one
    // keeps the bytes alive until they are read below.
    zip_source_keep(buffer);
    zip_t* za = zip_open_from_source(buffer, ZIP_TRUNCATE, &err);
    if (!za) {
        zip_source_free(buffer);
        return {};
    }
    for (const AuthorityFile& e : entries) {
        const QByteArray name = e.name.toUtf8();
        // libzip reads the data only in zip_close and then frees it, as the last argument of
        // zip_source_buffer is 1, so it needs a malloc block of its own. The extra byte keeps the
        // size above zero for an empty entry, where malloc may return null.
        void* copy = malloc(size_t(e.content.size()) + 1);
        memcpy(copy, e.content.constData(), size_t(e.content.size()));
        zip_source_t* src = zip_source_buffer(za, copy, zip_uint64_t(e.content.size()), 1);
        // A later entry of the same name replaces the earlier one instead of failing.
        zip_file_add(za, name.constData(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
    }
    QByteArray out;
    // The archive's bytes come into being in zip_close. Seeking to the end then gives the size to
    // allocate.
    if (zip_close(za) == 0 && zip_source_open(buffer) == 0) {
        zip_source_seek(buffer, 0, SEEK_END);
        const zip_int64_t size = zip_source_tell(buffer);
        zip_source_seek(buffer, 0, SEEK_SET);
        out.resize(qsizetype(size));
        zip_source_read(buffer, out.data(), zip_uint64_t(size));
        zip_source_close(buffer);
    }
    zip_source_free(buffer);
    zip_error_fini(&err);
    return out;
}

QByteArray toGbk(const QString& text)
{
    QStringEncoder enc("GBK");
    return enc.encode(text);
}

// Byte structure of GBK: ASCII, the euro sign 0x80, or a lead byte 0x81-0xFE with a trail byte
// 0x40-0xFE other than 0x7F. (The converter maps stray bytes to stand-ins without an error.)
static bool gbkWellFormed(const QByteArray& bytes)
{
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b <= 0x80)
            continue;
        // 0xFF is no lead byte, and a lead byte at the very end has lost its trail byte.
        if (b == 0xFF || i + 1 >= bytes.size())
            return false;
        // Steps over the trail byte too, so that it is not judged as a character of its own: D6 41
        // passes as one pair, D6 30 fails because 0x30 is below 0x40.
        const auto t = static_cast<unsigned char>(bytes[++i]);
        if (t < 0x40 || t == 0x7F || t == 0xFF)
            return false;
    }
    return true;
}

// True when no byte is above 0x7F: GBK reads such bytes as themselves.
static bool isAscii(QByteArrayView bytes)
{
    // Gathers the bits of all bytes and tests the top one once at the end. An empty view counts as
    // ASCII.
    uchar seen = 0;
    for (char c : bytes)
        seen |= uchar(c);
    return seen < 0x80;
}

// The text is returned even when ok becomes false, and ok may be null. A text that holds the
// replacement character itself is refused as well.
QString fromGbk(const QByteArray& bytes, bool* ok)
{
    QStringDecoder dec("GBK");
    const QString s = dec.decode(bytes);
    if (ok)
        *ok = !dec.hasError() && !s.contains(QChar::ReplacementCharacter) && gbkWellFormed(bytes);
    return s;
}

namespace {

// Compared byte for byte with the start of requests and of their XML files, so another spelling,
// such as a lower-case gbk, is a fault. Answers begin with the same bytes.
const QByteArray kDeclaration = "<?xml version=\"1.0\" encoding=\"GBK\"?>";

// Escapes before converting, while the text is still Unicode. Double quotes are escaped too, which
// lets multiMonthResultFile use the result inside attributes.
QByteArray xmlEscape(const QString& text)
{
    return toGbk(text.toHtmlEscaped());
}

// The inner bytes go in as they are, so that nodes can be nested; plain text must pass through
// xmlEscape first.
QByteArray node(const char* tag, const QByteArray& inner)
{
    return QByteArray("<") + tag + ">" + inner + "</" + tag + ">";
}

// Whether GBK bytes decode without a fault, as fromGbk judges them, read a piece at a time so
// that no copy of a month's file is made (the decoder carries a character cut between pieces).
bool gbkDecodes(const QByteArray& bytes)
{
    // The structure is checked over the whole array first. This also finds a character cut off at
    // the very end, which the decoder would merely hold back, waiting for more.
    if (!gbkWellFormed(bytes))
        return false;
    // Pieces of 1 MiB: a file of 2.5 MiB is decoded in three, and only one piece's text is held at
    // a time.
    constexpr qsizetype kPiece = 1 << 20;
    QStringDecoder dec("GBK");
    for (qsizetype at = 0; at < bytes.size(); at += kPiece) {
        const QString part = dec.decode(QByteArrayView(bytes).sliced(at, qMin(kPiece, bytes.size() - at)));
        if (dec.hasError() || part.contains(QChar::ReplacementCharacter))
            return false;
    }
    return true;
}

// Parses GBK XML bytes; empty root name when they are not well-formed. GBK writes every byte
// below 0x80 as ASCII only (a second byte is 0x40 or above): its markup parses as it stands.
std::string rootOf(const QByteArray& bytes, QStringList& problems, const QString& what)
{
    if (!isAscii(bytes) && !gbkDecodes(bytes)) {
        problems << QStringLiteral("%1不是GBK编码").arg(what);
        return {};
    }
    QByteArray utf8 = bytes;
    // The parser writes into its buffer. Detaching gives it bytes of its own, so the content kept
    // in the request stays as received.
    utf8.detach();
    pugi::xml_document doc;
    if (!doc.load_buffer_inplace(utf8.data(), size_t(utf8.size()), pugi::parse_default, pugi::encoding_utf8)) {
        problems << QStringLiteral("%1不是格式正确的XML").arg(what);
        return {};
    }
    // The name comes back as raw bytes, which is enough to compare it with an ASCII tag.
    return doc.document_element().name();
}

// The length test refuses text without its padding: "QQ==" passes, "QQ" does not. Empty text is
// sound and gives empty content; on failure out is left alone.
bool soundBase64(const QByteArray& text, QByteArray& out)
{
    if (text.size() % 4 != 0)
        return false;
    auto r = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
    if (!r)
        return false;
    out = *r;
    return true;
}

// A multi-month upload: every number of WYSBH has its sealed package, in order, and the summary
// BLGJ_HJXX.XML comes last with one ROW per package.
void checkMultiMonthRequest(ReceivedRequest& r)
{
    // The numbers stand one to a line, with CR, LF or both between them; blank lines do not count.
    const QStringList numbers = r.wysbh.split(QRegularExpression(QStringLiteral("[\r\n]+")), Qt::SkipEmptyParts);
    if (numbers.isEmpty())
        r.problems << QStringLiteral("请求报文没有申报表唯一编号");
    // Without the summary in last place neither the package count nor the rows can be compared, so
    // the checks end here.
    if (r.files.isEmpty() || r.files.last().name != QLatin1String("BLGJ_HJXX.XML")) {
        r.problems << QStringLiteral("请求报文没有汇总文件BLGJ_HJXX.XML");
        return;
    }
    // The summary is not a package: three numbers need four files.
    if (r.files.size() - 1 != numbers.size())
        r.problems << QStringLiteral("申报数据包个数与申报表个数不符");
    // Runs to the shorter of the two lists, as a wrong count is already noted above. Only the
    // start of the name is compared; whatever follows the number is left open.
    for (qsizetype i = 0; i < numbers.size() && i < r.files.size() - 1; ++i) {
        if (!r.files[i].name.startsWith(QStringLiteral("SB06_") + numbers[i].trimmed()))
            r.problems << QStringLiteral("申报数据包%1与申报表%2不符").arg(r.files[i].name, numbers[i].trimmed());
    }
    bool ok = false;
    // A summary whose Base64 was faulty has empty content, which fails to parse and is noted here
    // as a format fault too.
    const QByteArray utf8 = fromGbk(r.files.last().content, &ok).toUtf8();
    pugi::xml_document doc;
    if (!ok || !doc.load_buffer(utf8.constData(), size_t(utf8.size()), pugi::parse_default, pugi::encoding_utf8)
        || std::string(doc.document_element().name()) != "BLGJ_HJXX") {
        r.problems << QStringLiteral("汇总文件BLGJ_HJXX.XML格式错误");
        return;
    }
    qsizetype rows = 0;
    // A missing RECORDS gives a null node, so the count is 0 and the comparison below reports it.
    for (pugi::xml_node n = doc.document_element().child("RECORDS").child("ROW"); n; n = n.next_sibling("ROW"))
        ++rows;
    if (rows != numbers.size())
        r.problems << QStringLiteral("汇总文件的月份数与申报表个数不符");
}

} // namespace

// What the server's methods share with the worker threads. The mutex covers the members from
// expectedSender down; port and workers are used without it.
struct AuthorityServer::Impl {
    httplib::Server http;
    std::thread thread;
    // 0 before start, the bound port after it, negative when binding failed.
    int port = 0;
    // 0 leaves the size of the thread pool to the HTTP library.
    int workers = 0;
    mutable std::mutex m;
    std::optional<QString> expectedSender;
    Answer defaultAnswer;
    std::deque<Answer> queue;
    std::map<int, std::function<Answer(const ReceivedRequest&)>> handlers;
    QList<ReceivedRequest> received;
};

AuthorityServer::AuthorityServer()
    : d(std::make_unique<Impl>())
{
}

// The listening thread uses this object, and destroying a std::thread that is still joinable ends
// the program.
AuthorityServer::~AuthorityServer()
{
    stop();
}

bool AuthorityServer::start()
{
    return start(0);
}

bool AuthorityServer::start(int port)
{
    // A port already bound is kept, whatever port this call asks for, and the routes are not
    // registered twice.
    if (d->port > 0)
        return true;
    constexpr size_t kMaxPayload = 256u * 1024 * 1024;
    d->http.set_payload_max_length(kMaxPayload);
    // The library takes ownership of the pool. The count is captured by value, so later changes to
    // workers do not reach it.
    if (d->workers > 0)
        d->http.new_task_queue = [n = size_t(d->workers)] { return new httplib::ThreadPool(n); };
    d->http.Post(R"(/.*)", [this](const httplib::Request& req, httplib::Response& res,
                                  const httplib::ContentReader& reader) {
        // The body read into one buffer of its announced length: a month's upload is tens of
        // megabytes, and growing a buffer piece by piece copies it over and over.
        QByteArray body;
        // A missing or unreadable length becomes 0. Then, as with one above the limit, nothing is
        // reserved and the buffer grows while reading.
        const qint64 length = QByteArray::fromStdString(req.get_header_value("Content-Length")).toLongLong();
        if (length > 0 && size_t(length) <= kMaxPayload) body.reserve(qsizetype(length));
        if (!reader([&body](const char* data, size_t n) {
                body.append(data, qsizetype(n));
                return true;
            }))
            return;   // the status of the failed read (too large, cut off) stands
        // Parsing needs no shared state and is done before the lock, so a large upload does not
        // hold up other requests or the test's own calls.
        ReceivedRequest r = parseRequest(body);
        r.path = QString::fromStdString(req.path);
        Answer a;
        std::function<Answer(const ReceivedRequest&)> handler;
        {
            std::lock_guard lock(d->m);
            // Checked before the request is recorded, so that requests() shows this problem too.
            if (d->expectedSender && r.sender != *d->expectedSender)
                r.problems << QStringLiteral("发送方%1不是登记的扣缴义务人").arg(r.sender);
            d->received << r;
            // A handler for the action code comes first, then the queue, then the default. A
            // request that has a handler therefore leaves the queue untouched, while a faulty
            // request without one still uses up a queued answer.
            auto h = d->handlers.find(r.actionCode);
            if (h != d->handlers.end()) {
                handler = h->second;
            } else if (!d->queue.empty()) {
                a = d->queue.front();
                d->queue.pop_front();
            } else {
                a = d->defaultAnswer;
            }
        }
        // Called outside the lock: a handler may use the server's own methods, which take the same
        // mutex and would otherwise deadlock.
        if (handler)
            a = handler(r);
        // A faulty request gets error 1001 with its problems joined, whatever answer was chosen,
        // even an empty body or an HTTP status. Only the chosen delay is carried over.
        if (!r.problems.isEmpty()) {
            const int delay = a.delayMs;
            a = Answer();
            a.kind = AnswerKind::AuthorityError;
            a.errorCode = QStringLiteral("1001");
            a.errorText = QStringLiteral("请求报文错误：") + r.problems.join(QStringLiteral("；"));
            a.delayMs = delay;
        }
        // Holds up this worker thread alone, without the lock. With a single worker the next
        // request waits as well.
        if (a.delayMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(a.delayMs));
        switch (a.kind) {
        case AnswerKind::EmptyBody:
            res.set_content(std::string(), "text/xml");
            return;
        case AnswerKind::BrokenEnvelope:
            // Without bytes of the test's own, the reply breaks off in the middle of a file name.
            res.set_content(
                a.raw.isEmpty() ? std::string("<ACTION_CODE>60<FILE><NAME>SB_HE") : a.raw.toStdString(),
                "text/xml");
            return;
        case AnswerKind::HttpStatus:
            res.status = a.httpStatus;
            res.set_content("server error", "text/plain");
            return;
        default:
            res.set_content(answerEnvelope(r, a).toStdString(), "text/xml; charset=GBK");
        }
    });
    // A GET only shows that the server is up; it is neither recorded nor given a prepared answer.
    d->http.Get(R"(/.*)",
        [](const httplib::Request&, httplib::Response& res) { res.set_content("ok", "text/plain"); });
    // A given port is bound or fails; otherwise the system picks a free one. Both listen on
    // loopback only.
    if (port > 0)
        d->port = d->http.bind_to_port("127.0.0.1", port) ? port : -1;
    else
        d->port = d->http.bind_to_any_port("127.0.0.1");
    if (d->port <= 0)
        return false;
    // The port is bound before the thread starts, so it is already known when start returns.
    d->thread = std::thread([this] { d->http.listen_after_bind(); });
    // Waits for the loop to run, so that a stop right after start meets a running server.
    while (!d->http.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return true;
}

void AuthorityServer::stop()
{
    // Not joinable means never started or already stopped, and then there is nothing to do. The
    // loop must be told to end before the join, which would otherwise wait for ever.
    if (d->thread.joinable()) {
        d->http.stop();
        d->thread.join();
    }
}

int AuthorityServer::port() const
{
    return d->port;
}

// Valid only after a successful start, as the port is part of the text.
QString AuthorityServer::url() const
{
    return QStringLiteral("http://127.0.0.1:%1/%2").arg(d->port).arg(path());
}

// Takes effect in start, so it must be called before; the value is not guarded by the mutex.
void AuthorityServer::setWorkers(int threads)
{
    d->workers = threads;
}

// Until the first call no sender is compared. After it even an empty code is an expectation.
void AuthorityServer::setExpectedSender(const QString& agentCode)
{
    std::lock_guard lock(d->m);
    d->expectedSender = agentCode;
}

void AuthorityServer::setAnswer(const Answer& answer)
{
    std::lock_guard lock(d->m);
    d->defaultAnswer = answer;
}

// Queued answers serve one request each, in order: with A and B queued and D as default, four
// requests without a handler get A, B, D, D.
void AuthorityServer::queueAnswer(const Answer& answer)
{
    std::lock_guard lock(d->m);
    d->queue.push_back(answer);
}

// Replaces an earlier handler of the same code. For a faulty request the handler still runs, but
// of its answer only the delay is used.
void AuthorityServer::setHandler(int actionCode, std::function<Answer(const ReceivedRequest&)> handler)
{
    std::lock_guard lock(d->m);
    d->handlers[actionCode] = std::move(handler);
}

// Returns a copy made under the lock, so requests that arrive later do not change it.
QList<ReceivedRequest> AuthorityServer::requests() const
{
    std::lock_guard lock(d->m);
    return d->received;
}

// Before the first request this is a default-constructed one, not an error.
ReceivedRequest AuthorityServer::lastRequest() const
{
    std::lock_guard lock(d->m);
    return d->received.isEmpty() ? ReceivedRequest() : d->received.last();
}

// Forgets the recorded requests only; answers, queue and handlers stay.
void AuthorityServer::clearRequests()
{
    std::lock_guard lock(d->m);
    d->received.clear();
}

// Notes a fault and mostly goes on, so that one error answer can name several. It returns early
// only where the bytes cannot be decoded or the envelope cannot be parsed.
ReceivedRequest AuthorityServer::parseRequest(const QByteArray& body)
{
    ReceivedRequest r;
    r.body = body;
    if (!body.startsWith(kDeclaration)) {
        r.problems << QStringLiteral("请求报文缺少GBK的XML声明");
    }
    // The message is a row of elements without a common root, so an ENVELOPE is put around them.
    // The declaration has to go first, as XML allows it only at the very start.
    QByteArrayView rest = body;
    const qsizetype declEnd = body.indexOf("?>");
    if (body.startsWith("<?xml") && declEnd > 0)
        rest = rest.sliced(declEnd + 2);
    // An envelope is ASCII but for its texts; ASCII bytes are the same text in UTF-8 and need
    // no conversion (the files inside travel as Base64).
    QByteArray utf8;
    if (isAscii(rest)) {
        // The two tags take 10 and 11 bytes, so 24 spare bytes avoid a second allocation for a
        // large body.
        utf8.reserve(rest.size() + 24);
        utf8.append("<ENVELOPE>").append(rest).append("</ENVELOPE>");
    } else {
        bool ok = false;
        const QString text = fromGbk(rest.toByteArray(), &ok);
        if (!ok) {
            r.problems << QStringLiteral("请求报文不是GBK编码");
            return r;
        }
        utf8 = QByteArray("<ENVELOPE>") + text.toUtf8() + "</ENVELOPE>";
    }
    pugi::xml_document doc;
    if (!doc.load_buffer_inplace(utf8.data(), size_t(utf8.size()), pugi::parse_default, pugi::encoding_utf8)) {
        r.problems << QStringLiteral("请求报文格式错误");
        return r;
    }
    const pugi::xml_node env = doc.child("ENVELOPE");
    // Read ahead of the order check, because the code decides which name the third element must
    // have. A missing or unreadable code gives 0.
    const int declaredCode = QString::fromUtf8(env.child("ACTION_CODE").text().get()).toInt();
    // The declaration-password requests carry RESERVE (the passwords) in place of RESERVED.
    const bool password = declaredCode == 6028 || declaredCode == 6029;
    const char* order[] = { "SENDER", "ACTION_CODE", password ? "RESERVE" : "RESERVED", "WYSBH" };
    pugi::xml_node n = env.first_child();
    // Stops at the first element out of place, since those after it would be compared with the
    // wrong names. SENDER followed by WYSBH reports just the missing ACTION_CODE; elements after
    // WYSBH are not looked at here.
    for (const char* tag : order) {
        if (!n || std::string(n.name()) != tag) {
            r.problems << QStringLiteral("请求报文缺少%1").arg(QLatin1String(tag));
            break;
        }
        n = n.next_sibling();
    }
    if (password) {
        r.reserve = QString::fromUtf8(env.child("RESERVE").text().get());
        if (env.child("FILE"))
            r.problems << QStringLiteral("申报密码请求不应带文件");
    }
    r.sender = QString::fromUtf8(env.child("SENDER").text().get()).trimmed();
    r.wysbh = QString::fromUtf8(env.child("WYSBH").text().get()).trimmed();
    bool codeOk = false;
    // Read again with a flag, so that unreadable text is told apart from a number. Codes from 6001
    // to 6030 inclusive are accepted.
    r.actionCode = QString::fromUtf8(env.child("ACTION_CODE").text().get()).toInt(&codeOk);
    if (r.sender.isEmpty())
        r.problems << QStringLiteral("请求报文没有发送方");
    if (!codeOk || r.actionCode < 6001 || r.actionCode > 6030)
        r.problems << QStringLiteral("请求代码错误");
    if ((r.actionCode == 6012 || r.actionCode == 6022) && r.wysbh.isEmpty())
        r.problems << QStringLiteral("请求报文没有申报表唯一编号");
    for (pugi::xml_node f = env.child("FILE"); f; f = f.next_sibling("FILE")) {
        AuthorityFile file;
        file.name = QString::fromUtf8(f.child("NAME").text().get());
        const char* content = f.child("CONTENT").text().get();
        // Points into the parsed document without copying. That holds as the document outlives the
        // loop and only the decoded bytes are kept.
        const QByteArray b64 = QByteArray::fromRawData(content, qsizetype(std::strlen(content)));
        if (file.name.isEmpty())
            r.problems << QStringLiteral("请求文件没有名称");
        // In a 6013 request the packages are told from the XML summary by their suffix, in either
        // case. Under other codes a zip is treated as XML and fails the declaration check.
        const bool package = r.actionCode == 6013 && file.name.endsWith(QLatin1String(".zip"), Qt::CaseInsensitive);
        if (!soundBase64(b64, file.content)) {
            r.problems << QStringLiteral("文件%1的内容不是正确的Base64编码").arg(file.name);
        } else if (package) {
            // A month's package travels sealed: a clear zip is refused.
            if (!file.name.startsWith(QLatin1String("SB06_")))
                r.problems << QStringLiteral("申报数据包%1的名称不正确").arg(file.name);
            // Only the four bytes that open a zip's first entry are tested; content that begins
            // otherwise counts as sealed.
            if (file.content.isEmpty() || file.content.startsWith("PK\x03\x04"))
                r.problems << QStringLiteral("申报数据包%1未加密").arg(file.name);
        } else if (!file.content.startsWith(kDeclaration)) {
            r.problems << QStringLiteral("文件%1缺少GBK的XML声明").arg(file.name);
        } else {
            const std::string root
                = rootOf(file.content, r.problems, QStringLiteral("文件%1").arg(file.name));
            // An empty root means rootOf has already noted a problem, or has no name to judge, so
            // no second one is added.
            if (r.actionCode == 6012 && !root.empty() && root != "DZSBB")
                r.problems << QStringLiteral("申报文件%1的根元素不是DZSBB").arg(file.name);
        }
        // Faulty files are kept as well, so the counts in checkMultiMonthRequest match what was
        // sent.
        r.files << file;
    }
    if (r.actionCode == 6012 && r.files.isEmpty())
        r.problems << QStringLiteral("请求报文没有申报文件");
    // Needs the complete list of files, hence after the loop.
    if (r.actionCode == 6013)
        checkMultiMonthRequest(r);
    return r;
}

// An empty QQID is left out, not written as an empty element. With no QQID and no error the head
// is a bare SBHEAD.
QByteArray AuthorityServer::headFile(const Answer& a)
{
    QByteArray inner;
    if (!a.qqid.isEmpty())
        inner += node("QQID", xmlEscape(a.qqid));
    if (a.kind == AnswerKind::AuthorityError)
        inner
            += node("GGCW", node("GGCWDM", xmlEscape(a.errorCode)) + node("GGCWXX", xmlEscape(a.errorText)));
    return kDeclaration + node("SBHEAD", inner);
}

QByteArray AuthorityServer::answerEnvelope(const ReceivedRequest& r, const Answer& a)
{
    QByteArray out = kDeclaration;
    // "*" repeats the request's sender, another text is sent as it stands, and an empty one leaves
    // the element out. WYSBH below follows the same rule.
    const QString sender = a.sender == QLatin1String("*") ? r.sender : a.sender;
    if (!sender.isEmpty())
        out += node("SENDER", xmlEscape(sender));
    // An explicit actionCode wins over the kind. Otherwise the kind Code sends its own code, and
    // the rest repeat the request's: 6012 is answered with 6012.
    const int code = a.actionCode != 0 ? a.actionCode : a.kind == AnswerKind::Code ? a.code : r.actionCode;
    out += node("ACTION_CODE", QByteArray::number(code));
    const QString wysbh = a.wysbh == QLatin1String("*") ? r.wysbh : a.wysbh;
    if (!wysbh.isEmpty())
        out += node("WYSBH", xmlEscape(wysbh));
    if (!a.zyxx.isEmpty())
        out += node("ZYXX", xmlEscape(a.zyxx));
    // The content travels as Base64, so its bytes need no escaping and may be in any encoding.
    auto file = [](const QString& name, const QByteArray& content) {
        return node("FILE", node("NAME", xmlEscape(name)) + node("CONTENT", content.toBase64()));
    };
    if (a.kind != AnswerKind::NoHead)
        out += file(QStringLiteral("SB_HEAD.xml"), headFile(a));
    // Other kinds ignore the answer's files, even when some are set.
    if (a.kind == AnswerKind::Files || a.kind == AnswerKind::NoHead || a.kind == AnswerKind::AuthorityError) {
        for (const AuthorityFile& f : a.files)
            out += file(f.name, f.content);
    }
    return out;
}

// Each result becomes a ROW with its values as attributes. An empty list still gives a well-formed
// file with an empty RECORDS.
QByteArray multiMonthResultFile(const QList<MultiMonthResult>& rows, const QString& wjlx)
{
    QByteArray records;
    for (const MultiMonthResult& m : rows) {
        records += "<ROW FFYF=\"" + xmlEscape(m.ffyf) + "\" SFCG=\"" + xmlEscape(m.sfcg) + "\" MES=\""
            + xmlEscape(m.mes) + "\"/>";
    }
    return kDeclaration + node("BLGJ_FKXX", "<BTXX WJLX=\"" + xmlEscape(wjlx) + "\"/>" + node("RECORDS", records));
}

Answer multiMonthAnswer(const QList<MultiMonthResult>& rows, const QString& fileName)
{
    Answer a;
    a.kind = AnswerKind::Files;
    // Cleared so that headFile writes no QQID, whatever a new Answer starts with.
    a.qqid.clear();
    a.files << AuthorityFile { fileName, multiMonthResultFile(rows) };
    return a;
}

} // namespace wexoauth
