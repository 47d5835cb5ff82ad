// The forward-only read: one prepared statement stepped row by row on a held connection.
#include "DornethPrivate.h"

#include <sqlite3.h>

#include <charconv>
#include <cmath>
#include <memory>

namespace {

// Digits of a fixed-point text from its first non-zero digit on.
int significantDigits(QByteArrayView text) {
    // Counts "0.00125" as 3 and "100.5" as 4; sign and point are skipped.
    int n = 0;
    bool started = false;
    for (char c : text) {
        if (c < '0' || c > '9') continue;
        started = started || c != '0';
        n += started ? 1 : 0;
    }
    return n;
}

// Accepts blanks, semicolons and "--" comments after the statement. Anything else, a block comment
// included, counts as more text.
bool onlyBlanksLeft(const char* p) {
    for (; p && *p; ++p) {
        if (*p == '-' && p[1] == '-') {
            while (*p && *p != '\n') ++p;
            // A comment may end with the text itself. Without this break the loop's increment
            // would step past the terminating zero.
            if (!*p) break;
            continue;
        }
        if (!(*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n' || *p == ';')) return false;
    }
    return true;
}

}  // namespace

struct TForwardQuery::Impl {
    // Kept across Close() so the query can be opened again; con is set just while a statement is
    // in use.
    TDBConnection* wanted = nullptr;
    TDBConnection* con = nullptr;
    std::unique_ptr<TDBHold> hold;
    sqlite3_stmt* st = nullptr;
    QString err;
    char num[64] {};       // the text of the last number read through Text()
    QByteArray scratch;    // the text of a value that had to be converted

    void close() {
        // The statement is finalized while the connection is still held; releasing the hold first
        // would let it be used by others during that call.
        if (st) sqlite3_finalize(st);
        st = nullptr;
        hold.reset();
        con = nullptr;
    }
    bool fail(const QString& e, QString& out) {
        err = out = e;
        dorneth::setLastError(e);
        close();
        return false;
    }
};

TForwardQuery::TForwardQuery() : d_(std::make_unique<Impl>()) {}

TForwardQuery::TForwardQuery(TDBConnection* con) : TForwardQuery() { d_->wanted = con; }

TForwardQuery::~TForwardQuery() { Close(); }

void TForwardQuery::Close() { d_->close(); }

bool TForwardQuery::Active() const { return d_->st != nullptr; }

const QString& TForwardQuery::Error() const { return d_->err; }

bool TForwardQuery::Open(const QString& sql, const TDBParams& params, QString& err) {
    Close();
    d_->err.clear();
    QString e;
    d_->con = dorneth::resolve(d_->wanted, e);
    if (!d_->con) return d_->fail(e, err);
    // Taken before the state checks below, so they are made on a held connection. It lasts until
    // Close(), so an open query keeps the connection to itself.
    d_->hold = std::make_unique<TDBHold>(d_->con);
    if (d_->con->closed()) return d_->fail(QStringLiteral("数据库已经关闭"), err);
    // After SQLite has rolled back by itself it is in autocommit mode, and a further statement
    // would take effect outside the transaction the caller believes in.
    if (d_->con->depth > 0 && d_->con->aborted)
        return d_->fail(QStringLiteral("事务已被数据库回滚，请先结束该事务"), err);
    sqlite3* db = d_->con->db();
    dorneth::observe(sql, params);
    const QByteArray text = sql.toUtf8();
    const char* tail = nullptr;
    if (sqlite3_prepare_v2(db, text.constData(), int(text.size()), &d_->st, &tail) != SQLITE_OK)
        return d_->fail(dorneth::message(db), err);
    // SQLite reports success with a null statement for text that is empty or holds nothing but
    // comments.
    if (!d_->st) return d_->fail(QStringLiteral("SQL 语句为空"), err);
    // tail points into text, which must stay alive until this test is done.
    if (!onlyBlanksLeft(tail)) return d_->fail(QStringLiteral("逐行读取只能执行一条查询语句"), err);
    if (!dorneth::bindAll(d_->st, params, true, e)) return d_->fail(e, err);
    return true;
}

// Open() just prepares, so call this before reading the first row. It returns false both at the
// end and on an error, and closes the query either way; Error() is empty in the first case.
bool TForwardQuery::Next() {
    if (!d_->st) return false;
    const int rc = sqlite3_step(d_->st);
    if (rc == SQLITE_ROW) return true;
    if (rc != SQLITE_DONE) {
        sqlite3* db = d_->con->db();
        d_->err = dorneth::message(db);
        dorneth::setLastError(d_->err);
        // Autocommit inside an open transaction means the database has ended it. The flag makes
        // later calls to Open() refuse until the caller has finished that transaction.
        if (d_->con->depth > 0 && sqlite3_get_autocommit(db)) d_->con->aborted = true;
    }
    Close();
    return false;
}

int TForwardQuery::FieldCount() const { return d_->st ? sqlite3_column_count(d_->st) : 0; }

int TForwardQuery::Index(const char* name) const {
    const int n = FieldCount();
    for (int i = 0; i < n; ++i)
        if (sqlite3_stricmp(sqlite3_column_name(d_->st, i), name) == 0) return i;
    return -1;
}

// Each column is read through its value object: one call into the connection per value (the
// value functions take no lock; the calling thread holds the connection).
bool TForwardQuery::IsNull(int i) const {
    return !d_->st || sqlite3_value_type(sqlite3_column_value(d_->st, i)) == SQLITE_NULL;
}

QVariant TForwardQuery::Value(int i) const {
    return d_->st ? dorneth::columnValue(d_->st, i) : QVariant();
}

// The view points into SQLite's row, num or scratch. It holds until the next Text(), Next() or
// Close(), so copy the bytes to keep them.
QByteArrayView TForwardQuery::Text(int i) {
    if (!d_->st) return {};
    char* num = d_->num;
    sqlite3_value* v = sqlite3_column_value(d_->st, i);
    switch (sqlite3_value_type(v)) {
    case SQLITE_TEXT:
        return QByteArrayView(reinterpret_cast<const char*>(sqlite3_value_text(v)), sqlite3_value_bytes(v));
    case SQLITE_INTEGER: {
        const auto r = std::to_chars(num, num + sizeof d_->num, sqlite3_value_int64(v));
        return QByteArrayView(num, r.ptr - num);
    }
    case SQLITE_FLOAT: {
        const double d = sqlite3_value_double(v);
        // The same rule as in TField::AsString(), so both ways of reading print a whole number
        // alike: 3.0 gives "3".
        if (std::isfinite(d) && std::fabs(d) < 1e15 && d == std::floor(d)) {
            const auto r = std::to_chars(num, num + sizeof d_->num, qint64(d));
            return QByteArrayView(num, r.ptr - num);
        }
        if (std::isfinite(d)) {
            // The 15-digit general form is the shortest exact form whenever that has at most 15
            // significant digits and no exponent (whole numbers were handled above).
            std::to_chars_result r {};
            QByteArrayView text;
            if (std::fabs(d) >= 1e-4 && std::fabs(d) < 1e15) {
                r = std::to_chars(num, num + sizeof d_->num, d, std::chars_format::fixed);
                text = QByteArrayView(num, r.ptr - num);
                // 12.5 has three digits and is returned as it is. 0.1 + 0.2 prints with 17 digits,
                // so it goes on to the 15-digit form and gives "0.3".
                if (significantDigits(text) <= 15) return text;
            }
            r = std::to_chars(num, num + sizeof d_->num, d, std::chars_format::general, 15);
            text = QByteArrayView(num, r.ptr - num);
            if (!text.contains('e')) return text;
        }
        d_->scratch = QString::number(d, 'g', 15).toUtf8();  // exponent forms as the data sets give them
        return QByteArrayView(d_->scratch);
    }
    case SQLITE_BLOB: {
        const QByteArray bytes(static_cast<const char*>(sqlite3_value_blob(v)), sqlite3_value_bytes(v));
        // Kept in the object because the view returned must not point into a temporary.
        d_->scratch = dorneth::bytesToText(bytes).toUtf8();
        return QByteArrayView(d_->scratch);
    }
    default:
        return {};
    }
}

double TForwardQuery::Number(int i) {
    if (!d_->st) return 0;
    sqlite3_value* v = sqlite3_column_value(d_->st, i);
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
        return sqlite3_value_double(v);
    case SQLITE_NULL:
        return 0;
    default: {
        bool ok = false;
        // Text and blobs are parsed, and what isn't a number gives 0. For a blob this overwrites
        // scratch, which ends an earlier view into it.
        const double d = QString::fromUtf8(Text(i)).trimmed().toDouble(&ok);
        return ok ? d : 0;
    }
    }
}
