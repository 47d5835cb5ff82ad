#pragma once
// The simulated receiving server of the tax authority, for tests only. It listens on 127.0.0.1
// on a free port, reads each request envelope, checks it, records it and gives the answer the
// test asked for. Requests that fail the checks are answered with an error block (GGCW code
// "1001") whose text lists the problems, so that the client shows them.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace wexoauth {

struct AuthorityFile {
    QString name;
    QByteArray content; // bytes as they travel (before Base64)
};

enum class AnswerKind {
    Files, // head without error block, the answer files, ACTION_CODE of the request
    Code, // head without error block, no files, ACTION_CODE = Answer::code (7001, 8001, 9001, 9002, 9999)
    AuthorityError, // head with GGCW (errorCode, errorText)
    NoHead, // a well-formed envelope without SB_HEAD.xml
    BrokenEnvelope, // bytes that are no envelope at all (Answer::raw when set)
    EmptyBody, // HTTP 200 with an empty body
    HttpStatus, // Answer::httpStatus with a short body
};

struct Answer {
    AnswerKind kind = AnswerKind::Files;
    int code = 0; // for Code; other kinds echo the request's action code
    QList<AuthorityFile> files; // for Files (and AuthorityError, rarely)
    QString errorCode = QStringLiteral("2001");
    QString errorText = QStringLiteral("申报数据校验不通过");
    QString qqid = QStringLiteral("QQ20240100001"); // empty: the head carries no QQID
    QString zyxx;
    QString sender = QStringLiteral("*"); // SENDER of the answer: "*" echoes the request, "" omits it
    QString wysbh = QStringLiteral("*"); // WYSBH of the answer: "*" echoes the request, "" omits it
    int delayMs = 0; // wait before answering (a slow answer)
    int httpStatus = 500; // for HttpStatus
    QByteArray raw; // for BrokenEnvelope
    int actionCode = 0; // ACTION_CODE of the answer when not 0 (the password answers say 7000)
};

struct ReceivedRequest {
    QByteArray body;
    QString path;
    QString sender;
    int actionCode = 0;
    QString wysbh;
    QList<AuthorityFile> files; // decoded contents
    QString reserve; // RESERVE of the declaration-password requests (6028, 6029), decoded
    QStringList problems; // what the checks found (empty for a sound request)
};

class AuthorityServer {
public:
    AuthorityServer();
    ~AuthorityServer();
    AuthorityServer(const AuthorityServer&) = delete;
    AuthorityServer& operator=(const AuthorityServer&) = delete;

    bool start(); // binds 127.0.0.1 on a free port and serves on its own thread
    bool start(int port); // the same on a given port (0: a free one)
    // The threads that answer requests, set before start (0, the default: the library's pool).
    // Each thread keeps the memory it has freed for itself: a benchmark that weighs the process's
    // peak answers on one, so that its large requests do not add up over a pool of them.
    void setWorkers(int threads);
    void stop();
    int port() const;
    QString address() const { return QStringLiteral("127.0.0.1"); }
    QString path() const { return QStringLiteral("sbsj"); }
    QString url() const; // http://127.0.0.1:<port>/sbsj

    // The sender every request must carry (unset: any non-empty sender).
    void setExpectedSender(const QString& agentCode);

    // The answer to give to every request from now on.
    void setAnswer(const Answer& answer);
    // An answer for the next request only (queued answers come first, in order).
    void queueAnswer(const Answer& answer);
    // A handler for one action code, asked before the queue and the default answer; later
    // exchanges (feedback, downloads, payment) grow the server this way.
    void setHandler(int actionCode, std::function<Answer(const ReceivedRequest&)> handler);

    QList<ReceivedRequest> requests() const;
    ReceivedRequest lastRequest() const;
    void clearRequests();

    // Helpers tests use to build expected texts or their own answers.
    static ReceivedRequest parseRequest(const QByteArray& body);
    static QByteArray headFile(const Answer& answer);
    static QByteArray answerEnvelope(const ReceivedRequest& request, const Answer& answer);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// A zip archive whose entries carry the names given, verbatim (a peer may send any name).
QByteArray zipArchive(const QList<AuthorityFile>& entries);

// One month's result of a multi-month run (SFCG "11": the month failed, MES the reason).
struct MultiMonthResult {
    QString ffyf;
    QString sfcg;
    QString mes;
};
// The multi-month result file (GBK): BTXX with WJLX and RECORDS with one ROW per month.
QByteArray multiMonthResultFile(const QList<MultiMonthResult>& rows, const QString& wjlx = QStringLiteral("02"));
// The answer of 6013 or 6024 carrying one result file.
Answer multiMonthAnswer(const QList<MultiMonthResult>& rows, const QString& fileName = QStringLiteral("BLGJ_FKXX.xml"));

// GBK bytes of a text (tests use it for fixtures).
QByteArray toGbk(const QString& text);
QString fromGbk(const QByteArray& bytes, bool* ok = nullptr);

} // namespace wexoauth
