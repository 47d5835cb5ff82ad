#include "DornethPrivate.h"

#include <QDir>
#include <QFile>
#include <cstring>
#include <algorithm>
#include <atomic>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QStringDecoder>
#include <vector>

#include <sqlite3.h>
#include <fcntl.h>
#include <unistd.h>

#include "f_Encoding.h"

namespace {

thread_local QString tlsLastError;

QMutex& registryMutex() {
    static QMutex m;
    return m;
}

QHash<QString, std::shared_ptr<TDBConnection>>& registry() {
    static QHash<QString, std::shared_ptr<TDBConnection>> r;
    return r;
}

// Closed connections are kept, not freed: statements and data sets reach a connection through
// a plain pointer (the main one without any lock), so the object must outlive every such use.
// A closed connection holds no database handle, only its names.
std::vector<std::shared_ptr<TDBConnection>>& retired() {
    static std::vector<std::shared_ptr<TDBConnection>> r;
    return r;
}

QString keyOf(const QString& name) { return name.toLower(); }

QString closedMessage() { return QStringLiteral("数据库已经关闭"); }

// The main connection, looked up on every statement without the registry's lock.
std::atomic<TDBConnection*>& mainConnection() {
    static std::atomic<TDBConnection*> con{nullptr};
    return con;
}

bool isMain(const QString& name) {
    return name.compare(QLatin1String(kMainConnectionName), Qt::CaseInsensitive) == 0;
}

QString sqliteMessage(sqlite3* db) { return QString::fromUtf8(sqlite3_errmsg(db)); }

bool execPlain(sqlite3* db, const char* sql, QString& err) {
    char* msg = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &msg) != SQLITE_OK) {
        err = msg ? QString::fromUtf8(msg) : sqliteMessage(db);
        sqlite3_free(msg);
        return false;
    }
    return true;
}

bool isBlank(const char* p) {
    for (; p && *p; ++p) {
        if (*p == '-' && p[1] == '-') {  // line comment
            while (*p && *p != '\n') ++p;
            if (!*p) break;
            continue;
        }
        if (!(*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n' || *p == ';')) return false;
    }
    return true;
}

// Strips the leading ':', '@' or '$' of a parameter name.
QLatin1StringView bareName(const char* name) {
    if (!name) return {};
    if (*name == ':' || *name == '@' || *name == '$' || *name == '?') ++name;
    return QLatin1StringView(name);
}

bool bindValue(sqlite3_stmt* st, int i, const QVariant& v) {
    if (!v.isValid() || v.isNull()) return sqlite3_bind_null(st, i) == SQLITE_OK;
    switch (v.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return sqlite3_bind_int64(st, i, v.toLongLong()) == SQLITE_OK;
    case QMetaType::Double:
    case QMetaType::Float:
        return sqlite3_bind_double(st, i, v.toDouble()) == SQLITE_OK;
    case QMetaType::QByteArray: {
        const QByteArray b = v.toByteArray();
        return sqlite3_bind_blob64(st, i, b.constData(), sqlite3_uint64(b.size()),
                                   SQLITE_TRANSIENT) == SQLITE_OK;
    }
    case QMetaType::QDateTime: {
        const QByteArray t = v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toUtf8();
        return sqlite3_bind_text(st, i, t.constData(), int(t.size()), SQLITE_TRANSIENT) == SQLITE_OK;
    }
    case QMetaType::QDate: {
        const QByteArray t = v.toDate().toString(QStringLiteral("yyyy-MM-dd")).toUtf8();
        return sqlite3_bind_text(st, i, t.constData(), int(t.size()), SQLITE_TRANSIENT) == SQLITE_OK;
    }
    case QMetaType::QString: {
        const QString& s = *static_cast<const QString*>(v.constData());
        return sqlite3_bind_text16(st, i, s.utf16(), int(s.size() * 2), SQLITE_TRANSIENT)
               == SQLITE_OK;
    }
    default: {
        const QString s = v.toString();
        return sqlite3_bind_text16(st, i, s.utf16(), int(s.size() * 2), SQLITE_TRANSIENT)
               == SQLITE_OK;
    }
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------------

namespace {

// A table counts for a fresh analysis once this many of its rows were written since the last.
constexpr qint64 kStatsRowsWritten = 200;

void onWrite(void* con, int, const char* schema, const char* table, sqlite3_int64) {
    if (std::strcmp(schema, "main") == 0) static_cast<TDBConnection*>(con)->countWrite(table);
}

QByteArray quotedName(const QString& name) {
    QString q = name;
    q.replace(u'"', QStringLiteral("\"\""));
    return (u'"' + q + u'"').toUtf8();
}

}  // namespace

namespace {
std::atomic<quint64> connectionsOpened{0};
}

TDBConnection::TDBConnection(sqlite3* db, const QString& file, const QString& name)
    : serial(++connectionsOpened), db_(db), file_(file), name_(name) {
    if (db_) sqlite3_update_hook(db_, &onWrite, this);
}

void TDBConnection::countWrite(const char* table) {
    if (!lastWritten_ || lastWritten_->first != table) {
        if (std::strncmp(table, "sqlite_", 7) == 0) return;
        lastWritten_ = &*written_.try_emplace(table, 0).first;
    }
    if (++lastWritten_->second == kStatsRowsWritten) statsDue_ = true;
}

// The statistics of a whole analysis. SQLite's sampled ANALYZE (analysis_limit) reads the first
// rows of each index only: a column that holds one value for most rows (the agent's code in a
// one-agent database) then looks as selective as any, and a page in ID order over a ten-year
// history sorts every row. So a table is analysed whole, and its statistics are kept until its
// size has doubled or halved since: within that they stay true enough, where a sample would make
// them false again. The size at the last whole analysis is kept in sqlite_stat1 itself, one row
// per table under a name no table has (the planner skips a row of an unknown table): tbl
// kFullAnalysis, idx the table's name, stat its row count then. The row goes with the database
// (copies, backups) and is not a table that a list of the schema would show.
namespace {

constexpr const char* kFullAnalysis = "dorneth:full";

bool statsTableExists(sqlite3* db) {
    sqlite3_stmt* st = nullptr;
    bool found = false;
    if (sqlite3_prepare_v2(db, "SELECT 1 FROM sqlite_master WHERE name = 'sqlite_stat1'", -1, &st, nullptr) == SQLITE_OK)
        found = sqlite3_step(st) == SQLITE_ROW;
    sqlite3_finalize(st);
    return found;
}

// One integer of a statement with the table's name bound as ?1; -1 when it cannot be read.
qint64 scalarOf(sqlite3* db, const char* sql, const QByteArray& table) {
    sqlite3_stmt* st = nullptr;
    qint64 v = -1;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK) {
        sqlite3_bind_text(st, 1, table.constData(), int(table.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(st) == SQLITE_ROW && sqlite3_column_type(st, 0) != SQLITE_NULL) v = sqlite3_column_int64(st, 0);
    }
    sqlite3_finalize(st);
    return v;
}

bool tablePresent(sqlite3* db, const QByteArray& table) {
    return scalarOf(db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1 COLLATE NOCASE", table) == 1;
}

qint64 rowCount(sqlite3* db, const QByteArray& table) {
    return scalarOf(db, ("SELECT count(*) FROM " + quotedName(QString::fromUtf8(table))).constData(), table);
}

// The row count of the table's last whole analysis; 0 when there was none, or when the table has
// no statistics of its own any more (dropped and made again, or emptied).
qint64 fullAnalysisRows(sqlite3* db, const QByteArray& table) {
    if (!statsTableExists(db)) return 0;
    const qint64 own = scalarOf(db, "SELECT count(*) FROM sqlite_stat1 WHERE tbl = ?1 COLLATE NOCASE", table);
    if (own <= 0) return 0;
    const QByteArray sql = QByteArrayLiteral("SELECT max(CAST(stat AS INTEGER)) FROM sqlite_stat1 WHERE tbl = '") +
                           kFullAnalysis + "' AND idx = ?1 COLLATE NOCASE";
    return std::max<qint64>(0, scalarOf(db, sql.constData(), table));
}

bool recordFullAnalysis(sqlite3* db, const QByteArray& table, qint64 rows, QString& err) {
    if (!statsTableExists(db)) return true;   // nothing was written: an empty database
    for (const char* sql : {"DELETE FROM sqlite_stat1 WHERE tbl = ?2 AND idx = ?1 COLLATE NOCASE",
                            "INSERT INTO sqlite_stat1 (tbl, idx, stat) VALUES (?2, ?1, ?3)"}) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) {
            err = sqliteMessage(db);
            return false;
        }
        sqlite3_bind_text(st, 1, table.constData(), int(table.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, kFullAnalysis, -1, SQLITE_STATIC);
        const QByteArray n = QByteArray::number(rows);
        if (sqlite3_bind_parameter_count(st) >= 3) sqlite3_bind_text(st, 3, n.constData(), int(n.size()), SQLITE_TRANSIENT);
        const int rc = sqlite3_step(st);
        sqlite3_finalize(st);
        if (rc != SQLITE_DONE) {
            err = sqliteMessage(db);
            return false;
        }
    }
    return true;
}

// ANALYZE of the table whole (no sample), and its size recorded.
bool analyzeWhole(sqlite3* db, const QByteArray& table, qint64 rows, QString& err) {
    QString ignored;
    execPlain(db, "PRAGMA analysis_limit=0", ignored);
    const bool ok = execPlain(db, ("ANALYZE " + quotedName(QString::fromUtf8(table))).constData(), err);
    execPlain(db, "PRAGMA analysis_limit=1000", ignored);
    return ok && recordFullAnalysis(db, table, rows < 0 ? rowCount(db, table) : rows, err);
}

}  // namespace

void TDBConnection::refreshStats() {
    if (!statsDue_ || !db_ || depth > 0) return;
    statsDue_ = false;
    QStringList due;
    for (const auto& [table, rows] : written_)
        if (rows >= kStatsRowsWritten) due << QString::fromStdString(table);
    QString ignored;
    analyze(due, ignored, false);
}

bool TDBConnection::analyze(const QStringList& tables, QString& err, bool always) {
    if (!db_) {
        err = closedMessage();
        return false;
    }
    bool ok = true;
    // Several tables' statistics are written in one transaction: one commit instead of one each.
    QString ignored;
    const bool own = sqlite3_get_autocommit(db_) && execPlain(db_, "BEGIN", ignored);
    QStringList names = tables;
    if (tables.isEmpty()) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db_, "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite%'",
                               -1, &st, nullptr) == SQLITE_OK)
            while (sqlite3_step(st) == SQLITE_ROW)
                names << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
    }
    for (const QString& t : std::as_const(names)) {
        const QByteArray name = t.toUtf8();
        // a table dropped since it was written has nothing to analyse
        if (tablePresent(db_, name)) {
            const qint64 full = always ? 0 : fullAnalysisRows(db_, name);
            const qint64 rows = rowCount(db_, name);
            if (full == 0 || rows >= 2 * full || 2 * rows <= full) {
                if (!analyzeWhole(db_, name, rows, err)) ok = false;
            }
        }
        for (auto& [table, rows] : written_)
            if (QString::fromStdString(table).compare(t, Qt::CaseInsensitive) == 0) rows = 0;
    }
    if (tables.isEmpty()) {
        written_.clear();
        lastWritten_ = nullptr;
    }
    if (own && !execPlain(db_, "COMMIT", err)) {
        execPlain(db_, "ROLLBACK", ignored);
        ok = false;
    }
    return ok;
}

TDBConnection::~TDBConnection() {
    for (sqlite3_stmt* st : std::as_const(cache_)) sqlite3_finalize(st);
    cache_.clear();
    if (db_) sqlite3_close_v2(db_);
}

void TDBConnection::shut() {
    std::unique_lock<std::mutex> lock(mutex_);
    const auto me = std::this_thread::get_id();
    // a transaction or statement of another thread ends first
    cv_.wait(lock, [&] { return holds_ == 0 || owner_ == me; });
    if (!db_) return;
    if (depth > 0) {
        execPlain(db_, "ROLLBACK", tlsLastError);
        holds_ = std::max(0, holds_ - depth);  // the holds of this thread's transaction levels
    }
    depth = 0;
    aborted = false;
    for (sqlite3_stmt* st : std::as_const(cache_)) sqlite3_finalize(st);
    cache_.clear();
    // the statistics this connection's queries would have wanted, as the database judges them
    QString ignored;
    execPlain(db_, "PRAGMA optimize", ignored);
    // a statement this thread still has open keeps the handle's memory until it is finalized
    sqlite3_close_v2(db_);
    db_ = nullptr;
    if (holds_ == 0) {
        owner_ = std::thread::id();
        lock.unlock();
        cv_.notify_all();
    }
}

void TDBConnection::acquire() {
    std::unique_lock<std::mutex> lock(mutex_);
    const auto me = std::this_thread::get_id();
    cv_.wait(lock, [&] { return holds_ == 0 || owner_ == me; });
    owner_ = me;
    ++holds_;
}

void TDBConnection::release() {
    std::unique_lock<std::mutex> lock(mutex_);
    if (holds_ > 0 && --holds_ == 0) {
        owner_ = std::thread::id();
        lock.unlock();
        cv_.notify_all();
    }
}

bool TDBConnection::heldByMe() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return holds_ > 0 && owner_ == std::this_thread::get_id();
}

sqlite3_stmt* TDBConnection::cached(const QString& sql) { return cache_.value(sql, nullptr); }

void TDBConnection::keep(const QString& sql, sqlite3_stmt* stmt) {
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    auto it = cache_.find(sql);
    if (it != cache_.end()) {
        if (it.value() != stmt) sqlite3_finalize(stmt);  // the same text is cached already
        return;
    }
    if (cache_.size() >= 256) {
        for (sqlite3_stmt* st : std::as_const(cache_)) sqlite3_finalize(st);
        cache_.clear();
    }
    cache_.insert(sql, stmt);
}

// ---------------------------------------------------------------------------------------------

namespace dorneth {

void setLastError(const QString& e) { tlsLastError = e; }

namespace {
std::atomic<bool> observing{false};
QMutex observerMutex;
TDBStatementObserver& observer() {
    static TDBStatementObserver o;
    return o;
}
}  // namespace

void observe(const QString& sql, const TDBParams& params) {
    if (!observing.load(std::memory_order_relaxed)) return;
    QMutexLocker lock(&observerMutex);
    if (observer()) observer()(sql, params);
}

QString message(sqlite3* db) { return sqliteMessage(db); }

void createPrivateFile(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) ::close(fd);
}

// Reads the column through its value object: one call into the connection per column. The
// value is unprotected, which is safe here because the calling thread holds the connection.
QVariant columnValue(sqlite3_stmt* st, int i) {
    sqlite3_value* v = sqlite3_column_value(st, i);
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_value_int64(v)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_value_double(v));
    case SQLITE_TEXT: {
        const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
        return QVariant(QString::fromUtf8(p, sqlite3_value_bytes(v)));
    }
    case SQLITE_BLOB: {
        const auto* p = static_cast<const char*>(sqlite3_value_blob(v));
        return QVariant(QByteArray(p, sqlite3_value_bytes(v)));
    }
    default:
        return QVariant();
    }
}

bool bindAll(sqlite3_stmt* st, const TDBParams& params, bool paramCheck, QString& err) {
    const int n = sqlite3_bind_parameter_count(st);
    int positional = 0;
    for (int i = 1; i <= n; ++i) {
        const char* raw = sqlite3_bind_parameter_name(st, i);
        const QVariant* value = nullptr;
        if (!raw || (raw[0] == '?' && (raw[1] == 0 || (raw[1] >= '0' && raw[1] <= '9')))) {
            // an unnamed place (or ?NNN): the unnamed parameters in order
            int seen = 0;
            for (const TDBParam& p : params) {
                if (!p.Name.isEmpty()) continue;
                if (seen++ == positional) {
                    value = &p.Value;
                    break;
                }
            }
            ++positional;
            if (!value && paramCheck) {
                err = QStringLiteral("第 %1 个参数没有值").arg(positional);
                return false;
            }
        } else {
            const QLatin1StringView name = bareName(raw);
            auto matches = [&](const TDBParam& p) {
                QStringView pn(p.Name);
                if (!pn.isEmpty() && (pn[0] == u':' || pn[0] == u'@' || pn[0] == u'$'))
                    pn = pn.mid(1);
                return pn.compare(name, Qt::CaseInsensitive) == 0;
            };
            // the usual case: parameters given in the order of the statement
            if (i - 1 < params.size() && matches(params[i - 1])) {
                value = &params[i - 1].Value;
            } else {
                for (const TDBParam& p : params)
                    if (matches(p)) {
                        value = &p.Value;
                        break;
                    }
            }
            if (!value && paramCheck) {
                err = QStringLiteral("参数 %1 没有值").arg(QString(name));
                return false;
            }
        }
        if (!bindValue(st, i, value ? *value : QVariant())) {
            err = sqliteMessage(sqlite3_db_handle(st));
            return false;
        }
    }
    return true;
}


QString bytesToText(const QByteArray& bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString s = utf8.decode(bytes);
    if (!utf8.hasError()) {
        if (s.startsWith(QChar(0xFEFF))) s.remove(0, 1);
        return s;
    }
    return FromGB18030(bytes);
}

TDBConnection* resolve(TDBConnection* c, QString& err) {
    if (c) return c;
    c = mainConnection().load();
    if (!c) err = QStringLiteral("数据库没有打开");
    return c;
}

bool changeStamp(TDBConnection* c, ChangeStamp& out) {
    out = ChangeStamp();
    QString err;
    c = resolve(c, err);
    if (!c) return false;
    TDBHold hold(c);
    if (c->closed()) return false;
    // asked at every move of a paged list: the statement is kept with the connection's others
    static const QString kDataVersion = QStringLiteral("PRAGMA data_version");
    sqlite3_stmt* st = c->cached(kDataVersion);
    if (!st && sqlite3_prepare_v3(c->db(), "PRAGMA data_version", -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr) != SQLITE_OK)
        st = nullptr;
    if (st) {
        if (sqlite3_step(st) == SQLITE_ROW) out.version = sqlite3_column_int64(st, 0);
        c->keep(kDataVersion, st);
    }
    out.written = sqlite3_total_changes64(c->db());
    out.connection = c->serial;
    return out.version >= 0;
}

bool run(TDBConnection* c, const QString& sql, const TDBParams& params, bool paramCheck,
         bool wantRows, RunResult& out, QString& err) {
    out = RunResult();
    if (!c) {
        err = QStringLiteral("数据库没有打开");
        return false;
    }
    TDBHold hold(c);
    if (c->closed()) {
        err = closedMessage();
        return false;
    }
    if (c->depth > 0 && c->aborted) {
        err = QStringLiteral("事务已被数据库回滚，请先结束该事务");
        return false;
    }
    sqlite3* db = c->db();
    observe(sql, params);
    // Runs one prepared statement; a cacheable one goes back to the cache, any other is freed.
    auto runStmt = [&](sqlite3_stmt* st, bool cacheable) {
        auto done = [&] {
            if (cacheable) c->keep(sql, st);
            else sqlite3_finalize(st);
        };
        if (!bindAll(st, params, paramCheck, err)) {
            done();
            return false;
        }
        const int ncol = sqlite3_column_count(st);
        const bool collect = wantRows && ncol > 0;
        if (collect) {
            out.names.clear();
            out.rows.clear();
            for (int i = 0; i < ncol; ++i) out.names << QString::fromUtf8(sqlite3_column_name(st, i));
        }
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            if (!collect) continue;
            std::vector<QVariant> row;
            row.reserve(size_t(ncol));
            for (int i = 0; i < ncol; ++i) row.push_back(columnValue(st, i));
            out.rows.push_back(std::move(row));
        }
        if (rc != SQLITE_DONE) {
            err = sqliteMessage(db);
            if (c->depth > 0 && sqlite3_get_autocommit(db)) c->aborted = true;
            done();
            return false;
        }
        out.changes += sqlite3_changes(db);
        out.lastInsertId = sqlite3_last_insert_rowid(db);
        done();
        return true;
    };

    // statistics of the tables a statement outside any transaction wrote in bulk
    struct AfterRun {
        TDBConnection* c;
        ~AfterRun() { if (c->depth == 0) c->refreshStats(); }
    } after{c};

    if (sqlite3_stmt* hit = c->cached(sql)) return runStmt(hit, true);

    const QByteArray text = sql.toUtf8();
    const char* cur = text.constData();
    const char* end = cur + text.size();
    bool ranAny = false;
    while (cur < end && !isBlank(cur)) {
        const bool whole = (cur == text.constData());
        sqlite3_stmt* st = nullptr;
        const char* tail = end;
        if (sqlite3_prepare_v3(db, cur, int(end - cur), SQLITE_PREPARE_PERSISTENT, &st, &tail) != SQLITE_OK) {
            err = sqliteMessage(db);
            return false;
        }
        if (!st) break;  // only comments or blanks
        // statements with parameters are kept for their next run
        const bool cacheable = whole && isBlank(tail) && sqlite3_bind_parameter_count(st) > 0;
        if (!runStmt(st, cacheable)) return false;
        ranAny = true;
        cur = tail;
    }
    if (!ranAny) {
        err = QStringLiteral("SQL 语句为空");
        return false;
    }
    return true;
}

bool exec(TDBConnection* c, const QString& sql, const TDBParams& params, QString& err) {
    RunResult r;
    c = resolve(c, err);
    return c && run(c, sql, params, true, false, r, err);
}

bool select(TDBConnection* c, const QString& sql, const TDBParams& params, RunResult& out,
            QString& err) {
    c = resolve(c, err);
    return c && run(c, sql, params, true, true, out, err);
}

}  // namespace dorneth

// ---------------------------------------------------------------------------------------------
// Connections

bool DBOpenDatabase(const QString& file, QString& err, const QString& name) {
    DBCloseDatabase(name);
    const QFileInfo fi(file);
    if (!QDir().mkpath(fi.absolutePath())) {
        err = QStringLiteral("无法创建数据库目录“%1”").arg(fi.absolutePath());
        dorneth::setLastError(err);
        return false;
    }
    dorneth::createPrivateFile(fi.absoluteFilePath());
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(QFile::encodeName(fi.absoluteFilePath()).constData(), &db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE |
                                       SQLITE_OPEN_FULLMUTEX,
                                   nullptr);
    if (rc != SQLITE_OK) {
        err = QStringLiteral("打开数据库“%1”失败：%2")
                  .arg(file, db ? sqliteMessage(db) : QString::fromUtf8(sqlite3_errstr(rc)));
        sqlite3_close_v2(db);
        dorneth::setLastError(err);
        return false;
    }
    sqlite3_busy_timeout(db, 30000);
    sqlite3_extended_result_codes(db, 1);
    QString e;
    if (!execPlain(db, "PRAGMA journal_mode=WAL", e) ||
        !execPlain(db, "PRAGMA synchronous=FULL", e) ||
        !execPlain(db, "PRAGMA foreign_keys=OFF", e) ||
        // A month's import or build writes tens of thousands of rows in one transaction, each
        // row under a savepoint of its own: a page cache that holds them keeps SQLite from
        // spilling pages before the commit, and the savepoints' journals stay in memory.
        !execPlain(db, "PRAGMA cache_size=-32768", e) ||
        !execPlain(db, "PRAGMA temp_store=MEMORY", e) ||
        // The statistics PRAGMA optimize refreshes when the connection closes read a sample of
        // each index; the connection's own analyses read the tables whole (see analyze()).
        !execPlain(db, "PRAGMA analysis_limit=1000", e) ||
        !execPlain(db, "SELECT count(*) FROM sqlite_master", e)) {
        err = QStringLiteral("打开数据库“%1”失败：%2").arg(file, e);
        sqlite3_close_v2(db);
        dorneth::setLastError(err);
        return false;
    }
    auto con = std::make_shared<TDBConnection>(db, fi.absoluteFilePath(), name);
    {
        QMutexLocker lock(&registryMutex());
        registry().insert(keyOf(name), con);
        if (isMain(name)) mainConnection().store(con.get());
    }
    return true;
}

void DBSetStatementObserver(TDBStatementObserver o) {
    QMutexLocker lock(&dorneth::observerMutex);
    dorneth::observer() = std::move(o);
    dorneth::observing.store(bool(dorneth::observer()));
}

bool DBAnalyze(const QStringList& tables, TDBConnection* con) {
    QString err;
    con = dorneth::resolve(con, err);
    if (!con) {
        dorneth::setLastError(err);
        return false;
    }
    TDBHold hold(con);
    if (!con->analyze(tables, err)) {
        dorneth::setLastError(err);
        return false;
    }
    return true;
}

void DBRefreshPlannerStats(TDBConnection* con) {
    QString err;
    con = dorneth::resolve(con, err);
    if (!con) return;
    dorneth::RunResult r;
    const bool haveStats =
        dorneth::run(con, QStringLiteral("SELECT 1 FROM sqlite_master WHERE name = 'sqlite_stat1'"), {}, true, true,
                     r, err) &&
        !r.rows.empty();
    // Tables with an index the statistics do not know (new, or never analysed), tables that
    // still carry the fixed estimates earlier versions wrote in place of statistics (a million rows
    // each), and tables whose statistics come from a sample, not from a whole analysis (written by
    // earlier versions, or by PRAGMA optimize when the connection closed).
    const QString sql =
        haveStats ? QStringLiteral("SELECT DISTINCT m.tbl_name FROM sqlite_master m WHERE m.type = 'index' "
                                   "AND m.tbl_name NOT LIKE 'sqlite%' AND NOT EXISTS "
                                   "(SELECT 1 FROM sqlite_stat1 s WHERE s.idx = m.name) "
                                   "UNION SELECT tbl FROM sqlite_stat1 WHERE stat LIKE '1000000 %' "
                                   "UNION SELECT s.tbl FROM sqlite_stat1 s WHERE s.tbl <> 'dorneth:full' AND NOT EXISTS "
                                   "(SELECT 1 FROM sqlite_stat1 f WHERE f.tbl = 'dorneth:full' AND f.idx = s.tbl COLLATE NOCASE) "
                                   // a whole analysis counted the rows its record says; a sample only estimates them
                                   "UNION SELECT s.tbl FROM sqlite_stat1 s, sqlite_stat1 f WHERE f.tbl = 'dorneth:full' "
                                   "AND f.idx = s.tbl COLLATE NOCASE AND s.tbl <> 'dorneth:full' GROUP BY s.tbl "
                                   "HAVING max(CAST(s.stat AS INTEGER)) <> max(CAST(f.stat AS INTEGER))")
                  : QStringLiteral("SELECT DISTINCT tbl_name FROM sqlite_master WHERE type = 'index' "
                                   "AND tbl_name NOT LIKE 'sqlite%'");
    if (!dorneth::run(con, sql, {}, true, true, r, err) || r.rows.empty()) return;
    QStringList tables;
    for (const auto& row : r.rows) tables << row.front().toString();
    DBAnalyze(tables, con);
}

bool DBOpenDesktopDatabase(const QString& workDir, QString& err) {
    QString dir = workDir;
    if (!dir.endsWith(u'/')) dir += u'/';
    return DBOpenDatabase(dir + QStringLiteral("Data/Data.db"), err);
}

void DBCloseDatabase(const QString& name) {
    std::shared_ptr<TDBConnection> con;
    {
        QMutexLocker lock(&registryMutex());
        con = registry().take(keyOf(name));
        if (isMain(name)) mainConnection().store(nullptr);
    }
    if (!con) return;
    con->shut();
    QMutexLocker lock(&registryMutex());
    retired().push_back(std::move(con));
}

bool DBIsOpen(const QString& name) { return DBConnection(name) != nullptr; }

QString DBFileName(const QString& name) {
    TDBConnection* c = DBConnection(name);
    return c ? c->file() : QString();
}

TDBConnection* DBConnection(const QString& name) {
    if (isMain(name)) return mainConnection().load();
    QMutexLocker lock(&registryMutex());
    auto it = registry().constFind(keyOf(name));
    return it == registry().constEnd() ? nullptr : it.value().get();
}

QString DBLastError() { return tlsLastError; }

bool DBExecScript(const QString& sql, QString& err, TDBConnection* con) {
    con = dorneth::resolve(con, err);
    if (!con) return false;
    TDBHold hold(con);
    if (con->closed()) {
        err = closedMessage();
        dorneth::setLastError(err);
        return false;
    }
    if (!execPlain(con->db(), sql.toUtf8().constData(), err)) {
        if (con->depth > 0 && sqlite3_get_autocommit(con->db())) con->aborted = true;
        dorneth::setLastError(err);
        return false;
    }
    if (con->depth == 0) con->refreshStats();
    return true;
}

// ---------------------------------------------------------------------------------------------
// Transactions

bool DBBeginTran(TDBConnection* con) {
    QString err;
    con = dorneth::resolve(con, err);
    if (!con) {
        dorneth::setLastError(err);
        return false;
    }
    con->acquire();  // kept until the matching commit or roll back
    if (con->closed()) {
        dorneth::setLastError(closedMessage());
        con->release();
        return false;
    }
    const QByteArray sql = con->depth == 0
                               ? QByteArray("BEGIN IMMEDIATE")
                               : "SAVEPOINT wexo_sp" + QByteArray::number(con->depth);
    if (con->depth > 0 && con->aborted) {
        dorneth::setLastError(QStringLiteral("事务已被数据库回滚，请先结束该事务"));
        con->release();
        return false;
    }
    if (!execPlain(con->db(), sql.constData(), err)) {
        dorneth::setLastError(err);
        con->release();
        return false;
    }
    if (con->depth == 0) con->aborted = false;
    ++con->depth;
    return true;
}

static bool endTran(TDBConnection* con, bool commit) {
    QString err;
    con = dorneth::resolve(con, err);
    if (!con) {
        dorneth::setLastError(err);
        return false;
    }
    if (!con->heldByMe() || con->depth == 0) {
        dorneth::setLastError(QStringLiteral("当前线程没有打开的事务"));
        return false;
    }
    sqlite3* db = con->db();
    bool ok = true;
    if (con->depth == 1) {
        if (con->aborted || sqlite3_get_autocommit(db)) {
            // the database already rolled the whole transaction back
            ok = !commit;
            if (commit) err = QStringLiteral("事务已被数据库回滚，提交失败");
        } else if (commit) {
            ok = execPlain(db, "COMMIT", err);
            if (!ok) {
                QString ignored;
                execPlain(db, "ROLLBACK", ignored);
            }
        } else {
            ok = execPlain(db, "ROLLBACK", err);
        }
        con->aborted = false;
    } else {
        const QByteArray sp = "wexo_sp" + QByteArray::number(con->depth - 1);
        if (con->aborted) {
            ok = !commit;
            if (commit) err = QStringLiteral("事务已被数据库回滚，提交失败");
        } else if (commit) {
            ok = execPlain(db, ("RELEASE " + sp).constData(), err);
        } else {
            ok = execPlain(db, ("ROLLBACK TO " + sp).constData(), err) &&
                 execPlain(db, ("RELEASE " + sp).constData(), err);
        }
    }
    --con->depth;
    if (con->depth == 0) con->refreshStats();  // the tables this transaction wrote in bulk
    con->release();
    if (!ok) dorneth::setLastError(err);
    return ok;
}

bool DBCommit(TDBConnection* con) { return endTran(con, true); }
bool DBRollback(TDBConnection* con) { return endTran(con, false); }

int DBTranLevel(TDBConnection* con) {
    QString err;
    con = dorneth::resolve(con, err);
    if (!con || !con->heldByMe()) return 0;
    return con->depth;
}

TDBTransaction::TDBTransaction(TDBConnection* con) : con_(con) { started_ = DBBeginTran(con_); }

TDBTransaction::~TDBTransaction() {
    if (started_ && !done_) DBRollback(con_);
}

bool TDBTransaction::Commit() {
    if (!started_ || done_) return false;
    done_ = true;
    return DBCommit(con_);
}

bool TDBTransaction::Rollback() {
    if (!started_ || done_) return false;
    done_ = true;
    return DBRollback(con_);
}
