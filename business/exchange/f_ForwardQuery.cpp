// Forward-only select on the main connection, read with the SQLite C API through the database
// package's connection handle (the package itself reads every row into memory).
#include "f_ForwardQuery.h"

#include "DornethPrivate.h"
#include "Obrisk.h"

#include <QStringDecoder>

#include <sqlite3.h>

#include <charconv>
#include <cmath>

namespace {

// Binds one value to the 1-based parameter `i`; false when SQLite refuses it. Whole numbers and
// booleans go in as 64-bit integers and doubles as reals, so comparisons in the statement see the
// storage class of the value; types not listed go in as their text form.
bool bindOne(sqlite3_stmt* st, int i, const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return sqlite3_bind_null(st, i) == SQLITE_OK;
    switch (v.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
        return sqlite3_bind_int64(st, i, v.toLongLong()) == SQLITE_OK;
    case QMetaType::Double:
        return sqlite3_bind_double(st, i, v.toDouble()) == SQLITE_OK;
    default: {
        const QString s = v.toString();
        // The length is in bytes, two per UTF-16 unit, so "ab" passes 4. SQLITE_TRANSIENT makes
        // SQLite take its own copy, needed because `s` is gone when this block ends.
        return sqlite3_bind_text16(st, i, s.utf16(), int(s.size() * 2), SQLITE_TRANSIENT) == SQLITE_OK;
    }
    }
}

// Digits of a fixed-point text from its first non-zero digit on.
int significantDigits(QByteArrayView text)
{
    // Sign, point and leading zeros don't count, zeros after the first non-zero digit do:
    // "-0.00125" gives 3, "100.5" gives 4.
    int n = 0;
    bool started = false;
    for (char c : text) {
        if (c < '0' || c > '9')
            continue;
        started = started || c != '0';
        n += started ? 1 : 0;
    }
    return n;
}

// Lets a caller name a parameter with or without its SQL prefix; Open cuts the prefix from the
// statement's side before comparing.
QStringView bareName(QStringView n)
{
    return !n.isEmpty() && (n[0] == u':' || n[0] == u'@' || n[0] == u'$') ? n.mid(1) : n;
}

} // namespace

TForwardQuery::TForwardQuery() = default;

TForwardQuery::~TForwardQuery()
{
    Close();
}

void TForwardQuery::Close()
{
    // The statement is finalized while the connection is still held, and only then is the hold
    // given up. May be called repeatedly; `err_` is kept so a failure can still be read
    // afterwards.
    if (st_)
        sqlite3_finalize(st_);
    st_ = nullptr;
    hold_.reset();
    con_ = nullptr;
}

bool TForwardQuery::Open(const QString& sql, const TDBParams& params, QString& err)
{
    Close();
    err_.clear();
    con_ = DBConnection();
    if (!con_) {
        err = err_ = QStringLiteral("数据库没有打开");
        return false;
    }
    // The hold comes before the checks on the connection's state and stays until Close, so it
    // spans the whole reading of the rows, not just this call.
    hold_ = std::make_unique<TDBHold>(con_);
    if (con_->closed()) {
        err = err_ = QStringLiteral("数据库已经关闭");
        Close();
        return false;
    }
    // Once SQLite has rolled back by itself, a select here would run outside the transaction the
    // caller still believes open, so it is refused until that transaction is ended.
    if (con_->depth > 0 && con_->aborted) {
        err = err_ = QStringLiteral("事务已被数据库回滚，请先结束该事务");
        Close();
        return false;
    }
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(con_->db(), text.constData(), int(text.size()), &st_, nullptr) != SQLITE_OK) {
        err = err_ = QString::fromUtf8(sqlite3_errmsg(con_->db()));
        Close();
        return false;
    }
    const int n = sqlite3_bind_parameter_count(st_);
    for (int i = 1; i <= n; ++i) {
        const char* raw = sqlite3_bind_parameter_name(st_, i);
        // The name SQLite returns includes its prefix character, skipped here. A plain "?" has no
        // name, matches no entry and ends in the error below.
        const QString name = raw ? QString::fromUtf8(raw + 1) : QString();
        const TDBParam* found = nullptr;
        for (const TDBParam& p : params) {
            if (!name.isEmpty() && bareName(p.Name).compare(name, Qt::CaseInsensitive) == 0) {
                found = &p;
                break;
            }
        }
        // Every parameter of the statement needs a value, while entries of `params` that the
        // statement doesn't use are ignored. With duplicate names the first one wins.
        if (!found) {
            err = err_ = QStringLiteral("参数 %1 没有值").arg(name);
            Close();
            return false;
        }
        if (!bindOne(st_, i, found->Value)) {
            err = err_ = QString::fromUtf8(sqlite3_errmsg(con_->db()));
            Close();
            return false;
        }
    }
    return true;
}

// False means either the end of the rows or a failure; only `err_` tells them apart. Both close
// the query, which releases the connection and ends the views Text gave out.
bool TForwardQuery::Next()
{
    if (!st_)
        return false;
    const int rc = sqlite3_step(st_);
    if (rc == SQLITE_ROW)
        return true;
    if (rc != SQLITE_DONE) {
        err_ = QString::fromUtf8(sqlite3_errmsg(con_->db()));
        // Autocommit being on again inside an open transaction shows that SQLite rolled it back;
        // the mark makes later Opens refuse.
        if (con_->depth > 0 && sqlite3_get_autocommit(con_->db()))
            con_->aborted = true;
    }
    Close();
    return false;
}

// Compares without regard to ASCII case and gives the first of equal names, or -1 when none
// matches or the query is closed.
int TForwardQuery::Index(const char* name) const
{
    if (!st_)
        return -1;
    const int n = sqlite3_column_count(st_);
    for (int i = 0; i < n; ++i) {
        if (sqlite3_stricmp(sqlite3_column_name(st_, i), name) == 0)
            return i;
    }
    return -1;
}

// Each column is read through its value object: one call into the connection per value (the
// value functions take no lock; the calling thread holds the connection).
bool TForwardQuery::IsNull(int i) const
{
    return sqlite3_value_type(sqlite3_column_value(st_, i)) == SQLITE_NULL;
}

// The view is borrowed: from SQLite's own memory for text, from `num_` or `scratch_` otherwise.
// Copy it before the next call of Text, Number or Next. NULL gives an empty view, as empty text
// does, so IsNull must tell them apart.
QByteArrayView TForwardQuery::Text(int i)
{
    sqlite3_value* v = sqlite3_column_value(st_, i);
    switch (sqlite3_value_type(v)) {
    case SQLITE_TEXT:
        return QByteArrayView(reinterpret_cast<const char*>(sqlite3_value_text(v)), sqlite3_value_bytes(v));
    case SQLITE_INTEGER: {
        const auto r = std::to_chars(num_, num_ + sizeof num_, sqlite3_value_int64(v));
        return QByteArrayView(num_, r.ptr - num_);
    }
    case SQLITE_FLOAT: {
        const double d = sqlite3_value_double(v);
        // Whole reals are written without point or exponent, 12.0 as "12"; the limit keeps the
        // cast within qint64.
        if (std::isfinite(d) && std::fabs(d) < 1e15 && d == std::floor(d)) {
            const auto r = std::to_chars(num_, num_ + sizeof num_, qint64(d));
            return QByteArrayView(num_, r.ptr - num_);
        }
        if (std::isfinite(d)) {
            // The shortest exact form is the 15-digit general form whenever it has at most 15
            // significant digits and the general form no exponent (whole numbers were handled above).
            std::to_chars_result r {};
            QByteArrayView text;
            if (std::fabs(d) >= 1e-4 && std::fabs(d) < 1e15) {
                r = std::to_chars(num_, num_ + sizeof num_, d, std::chars_format::fixed);
                text = QByteArrayView(num_, r.ptr - num_);
                // 0.1 + 0.2 is stored as 0.30000000000000004, 17 digits, so it goes on to the
                // 15-digit form and comes out as "0.3".
                if (significantDigits(text) <= 15)
                    return text;
            }
            r = std::to_chars(num_, num_ + sizeof num_, d, std::chars_format::general, 15);
            text = QByteArrayView(num_, r.ptr - num_);
            // Rounding can bring in an exponent even below the limit: 999999999999999.875 becomes
            // "1e+15" and is left to the last branch.
            if (!text.contains('e'))
                return text;
        }
        scratch_ = QString::number(d, 'g', 15).toUtf8(); // exponent forms as the package gives them
        return QByteArrayView(scratch_);
    }
    case SQLITE_BLOB: {
        const QByteArray bytes(static_cast<const char*>(sqlite3_value_blob(v)), sqlite3_value_bytes(v));
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString s = utf8.decode(bytes);
        // One invalid or cut-off UTF-8 sequence has the whole blob decoded again as GB18030.
        if (utf8.hasError())
            s = FromGB18030(bytes);
        scratch_ = s.toUtf8();
        return QByteArrayView(scratch_);
    }
    default:
        return QByteArrayView();
    }
}

double TForwardQuery::Number(int i)
{
    sqlite3_value* v = sqlite3_column_value(st_, i);
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
        return sqlite3_value_double(v);
    case SQLITE_NULL:
        return 0;
    default: {
        bool ok = false;
        // Text and blobs go through Text: " 12.50 " gives 12.5, while "abc" gives 0, the same as
        // NULL.
        const double d = QString::fromUtf8(Text(i)).trimmed().toDouble(&ok);
        return ok ? d : 0;
    }
    }
}
