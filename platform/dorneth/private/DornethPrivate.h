#pragma once
// Inside of the database package: the shared connection and the statement runner.
#include "Dorneth.h"

#include <QHash>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>

struct sqlite3;
struct sqlite3_stmt;

class TDBConnection {
public:
    TDBConnection(sqlite3* db, const QString& file, const QString& name);
    ~TDBConnection();
    TDBConnection(const TDBConnection&) = delete;
    TDBConnection& operator=(const TDBConnection&) = delete;

    // nullptr once the connection was closed; read it while holding the connection.
    sqlite3* db() const { return db_; }
    bool closed() const { return db_ == nullptr; }
    const QString& file() const { return file_; }
    const QString& name() const { return name_; }
    // Which connection of the process's run this is (a connection opened later has a higher one).
    const quint64 serial;

    // Exclusive use by the calling thread: waits while another thread holds the connection
    // (inside a transaction or running a statement). Re-entrant for the holding thread.
    void acquire();
    void release();
    bool heldByMe() const;

    // Transaction state of the holding thread.
    int depth = 0;
    bool aborted = false;    // the database rolled the transaction back on its own

    // Prepared statements with parameters are kept for reuse (only by the holding thread).
    sqlite3_stmt* cached(const QString& sql);
    void keep(const QString& sql, sqlite3_stmt* stmt);

    // Closes the database handle once no other thread holds the connection: a transaction of
    // the calling thread is rolled back, later statements find the connection closed. The
    // object itself stays valid, so a thread that fetched it just before still runs safely.
    void shut();

    // Planner statistics: rows written per table since its last analysis (the database's change
    // hook counts them), and the analysis of the tables written enough, run by the holding thread
    // once no transaction is open (a bulk write's commit, or a statement outside a transaction).
    void countWrite(const char* table);
    void refreshStats();
    // ANALYZE of these tables (all of them when empty), each read whole; their counts start
    // again. Unless `always`, a table is analysed only when it has no statistics of a whole
    // analysis, or its size has doubled or halved since the last.
    bool analyze(const QStringList& tables, QString& err, bool always = true);

private:
    sqlite3* db_;
    std::unordered_map<std::string, qint64> written_;
    std::pair<const std::string, qint64>* lastWritten_ = nullptr;
    bool statsDue_ = false;
    QString file_;
    QString name_;
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    std::thread::id owner_;
    int holds_ = 0;
    QHash<QString, sqlite3_stmt*> cache_;
};

// Holds the connection for the scope.
class TDBHold {
public:
    explicit TDBHold(TDBConnection* c) : c_(c) { if (c_) c_->acquire(); }
    ~TDBHold() { if (c_) c_->release(); }
    TDBHold(const TDBHold&) = delete;
    TDBHold& operator=(const TDBHold&) = delete;
private:
    TDBConnection* c_;
};

namespace dorneth {

void setLastError(const QString& e);

// Passes the statement to the observer when one is set.
void observe(const QString& sql, const TDBParams& params);

// The result of running a statement.
struct RunResult {
    QStringList names;
    std::vector<std::vector<QVariant>> rows;
    int changes = 0;
    qint64 lastInsertId = 0;
};

// Runs the statement (several statements separated by ';' are run in turn; the rows are those
// of the last one that gives columns). Binds parameters by name (case-insensitive), unnamed
// places in order. False with the database's message.
bool run(TDBConnection* c, const QString& sql, const TDBParams& params, bool paramCheck,
         bool wantRows, RunResult& out, QString& err);

// Shorthands on a connection (nullptr: the main connection).
TDBConnection* resolve(TDBConnection* c, QString& err);
bool exec(TDBConnection* c, const QString& sql, const TDBParams& params, QString& err);
bool select(TDBConnection* c, const QString& sql, const TDBParams& params, RunResult& out,
            QString& err);

// What has changed the database as the connection sees it: the rows it has written itself so far
// (every write, also one rolled back since) and the version of the file other connections'
// commits step on. The same stamp later says no row of the database can differ. False when the
// connection is closed or the version cannot be read.
struct ChangeStamp {
    quint64 connection = 0;   // its serial
    qint64 written = -1;
    qint64 version = -1;
};
bool changeStamp(TDBConnection* c, ChangeStamp& out);

// Text of bytes stored in a text or blob column: UTF-8 when valid, else GB18030.
QString bytesToText(const QByteArray& bytes);

// Binds the parameters to every place of the prepared statement: by name (case-insensitive,
// with or without ':' '@' '$'), unnamed places in order. With paramCheck a place without a value
// is an error; otherwise it is bound to NULL. False with the message.
bool bindAll(sqlite3_stmt* st, const TDBParams& params, bool paramCheck, QString& err);
// The value of column i of the current row, as the data sets hold it.
QVariant columnValue(sqlite3_stmt* st, int i);
// The message of the last failure on the database handle.
QString message(sqlite3* db);
// Makes an empty file under `path`, readable and writable by the user alone, where none lies yet,
// for SQLite to open as a new database: SQLite would make it with the process's umask, and it
// gives a database's log files the mode of the database file. A failure is left for the opening
// to report.
void createPrivateFile(const QString& path);

}  // namespace dorneth
