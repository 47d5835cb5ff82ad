/*
 * Gives callers field handles, an in-memory row buffer with a cursor, and two data sets built on
 * it: one for free SQL, one for editing a single table. A field handle keeps just a data set and a
 * column index, so reads and writes go to whichever row is current. The query runs its statement
 * at once and keeps the whole result. The table reads its column names on opening and its rows on
 * first need, then collects changes in a separate buffer that reaches the database through Post.
 * Open must therefore come before Append, Edit or a field write, and Post or Cancel after them.
 */
#include "DornethPrivate.h"

#include <QFile>
#include <cmath>

// ---------------------------------------------------------------------------------------------
// TField

bool TField::Exists() const { return ds_ && index_ >= 0 && index_ < ds_->FieldCount(); }

QString TField::FieldName() const { return Exists() ? ds_->FieldName(index_) : QString(); }

// The value is fetched anew on each call, so a handle kept across Next() follows the cursor. An
// unknown column has index -1 and reads as an invalid QVariant, which the As... methods treat like
// null.
QVariant TField::Value() const { return Exists() ? ds_->cell(index_) : QVariant(); }

bool TField::IsNull() const {
    const QVariant v = Value();
    return !v.isValid() || v.isNull();
}

QString TField::AsString() const {
    const QVariant v = Value();
    if (!v.isValid() || v.isNull()) return QString();
    switch (v.typeId()) {
    case QMetaType::QString:
        return v.toString();
    case QMetaType::QByteArray:
        return dorneth::bytesToText(v.toByteArray());
    case QMetaType::Double: {
        const double d = v.toDouble();
        // The range test keeps the cast to qint64 in bounds. 3.0 gives "3"; 0.1 + 0.2 takes the
        // 15-digit form below and gives "0.3" instead of 0.30000000000000004.
        if (std::isfinite(d) && std::fabs(d) < 1e15 && d == std::floor(d))
            return QString::number(qint64(d));
        return QString::number(d, 'g', 15);
    }
    default:
        return v.toString();
    }
}

qint64 TField::AsLargeInt() const {
    const QVariant v = Value();
    if (!v.isValid() || v.isNull()) return 0;
    switch (v.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::Bool:
        return v.toLongLong();
    case QMetaType::Double:
        // llround rounds halves away from zero: 2.5 gives 3 and -2.5 gives -3.
        return qint64(std::llround(v.toDouble()));
    default: {
        const QString s = AsString().trimmed();
        bool ok = false;
        // Text is tried as a whole number first, because a double would lose digits beyond 2^53.
        // "12.6" fails here, is read as a double and gives 13; "abc" fails both and gives 0.
        const qint64 n = s.toLongLong(&ok);
        if (ok) return n;
        const double d = s.toDouble(&ok);
        return ok ? qint64(std::llround(d)) : 0;
    }
    }
}

int TField::AsInteger() const { return int(AsLargeInt()); }

double TField::AsFloat() const {
    const QVariant v = Value();
    if (!v.isValid() || v.isNull()) return 0;
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::LongLong:
    case QMetaType::Int:
        return v.toDouble();
    default: {
        bool ok = false;
        const double d = AsString().trimmed().toDouble(&ok);
        return ok ? d : 0;
    }
    }
}

// Keeps four decimals: 12.34567 becomes 123456.7, is rounded to 123457 and returns as 12.3457.
double TField::AsCurrency() const { return std::round(AsFloat() * 10000.0) / 10000.0; }

bool TField::AsBoolean() const {
    const QVariant v = Value();
    if (!v.isValid() || v.isNull()) return false;
    if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString().trimmed();
        // Text is true when it says "true" in any letter case or reads as a non-zero number: "1"
        // and "-0.5" are true, "yes" and an empty text are false.
        return s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || s.toDouble() != 0;
    }
    return AsFloat() != 0;
}

TDateTime TField::AsDateTime() const {
    const QVariant v = Value();
    if (!v.isValid() || v.isNull()) return 0;
    // A number is taken to be a TDateTime already; other values are parsed as ISO text. Text that
    // can't be parsed gives 0, the same as null.
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::LongLong) return v.toDouble();
    TDateTime t = 0;
    return TryIsoToDateTime(AsString().trimmed(), t) ? t : 0;
}

QDateTime TField::AsQDateTime() const {
    // Null and unreadable text come back as an invalid QDateTime, so here a caller can tell them
    // from a real date, which the 0 of AsDateTime() does not allow.
    if (IsNull()) return QDateTime();
    const QVariant v = Value();
    if (v.typeId() != QMetaType::Double && v.typeId() != QMetaType::LongLong) {
        TDateTime t = 0;
        if (!TryIsoToDateTime(AsString().trimmed(), t)) return QDateTime();
        return DateTimeToQt(t);
    }
    return DateTimeToQt(v.toDouble());
}

QByteArray TField::AsBytes() const {
    const QVariant v = Value();
    if (!v.isValid() || v.isNull()) return QByteArray();
    if (v.typeId() == QMetaType::QByteArray) return v.toByteArray();
    return AsString().toUtf8();
}

void TField::SetValue(const QVariant& v) {
    // A write to an unknown column is dropped without an error. On a table the value lands in the
    // edit buffer and needs Post(); on a query it changes the row in memory and runs no statement.
    if (Exists()) ds_->setCell(index_, v);
}

void TField::SetAsCurrency(double v) { SetValue(std::round(v * 10000.0) / 10000.0); }

void TField::SetAsDateTime(TDateTime v) { SetValue(DateTimeToIso(v)); }

void TField::SetAsQDateTime(const QDateTime& v) {
    // An invalid date is stored as null. A valid one is cut to whole seconds by the format below.
    if (!v.isValid()) SetValue(QVariant());
    else SetValue(v.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
}

bool TField::LoadFromFile(const QString& path) {
    QFile f(path);
    if (!Exists() || !f.open(QIODevice::ReadOnly)) return false;
    SetValue(f.readAll());
    return true;
}

bool TField::SaveToFile(const QString& path) const {
    QFile f(path);
    // Exists() is tested before the file is opened, since Truncate would otherwise empty an
    // existing file for a column that isn't there.
    if (!Exists() || !f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    const QByteArray b = AsBytes();
    return f.write(b) == b.size();
}

// ---------------------------------------------------------------------------------------------
// TADODataSet

TADODataSet::TADODataSet() = default;
TADODataSet::~TADODataSet() = default;

TDBConnection* TADODataSet::Connection() const { return con_ ? con_ : DBConnection(); }

void TADODataSet::Close() { resetData(); }

// err_ is left alone, so the message of a failed call can still be read after the data is dropped.
void TADODataSet::resetData() {
    active_ = false;
    names_.clear();
    rows_.clear();
    cur_ = -1;
}

// Const because rows may be loaded from inside const readers such as Eof() or RecordCount(), and
// that load must be able to report a failure.
void TADODataSet::setError(const QString& e) const {
    err_ = e;
    dorneth::setLastError(e);
}

bool TADODataSet::Eof() const {
    ensureRows();
    // The cursor is -1 without rows, 0 to n-1 on a row, and n once Next() has passed the last one.
    // An empty set is at both ends at once.
    return rows_.empty() || cur_ >= int(rows_.size());
}

bool TADODataSet::Bof() const {
    ensureRows();
    // True on the first row itself, because Prior() stops there and has no position before it.
    return rows_.empty() || cur_ <= 0;
}

int TADODataSet::RecordCount() const {
    ensureRows();
    return int(rows_.size());
}

void TADODataSet::First() {
    ensureRows();
    cur_ = rows_.empty() ? -1 : 0;
}

void TADODataSet::Next() {
    ensureRows();
    if (cur_ < int(rows_.size())) ++cur_;
}

void TADODataSet::Prior() {
    ensureRows();
    if (cur_ > 0) --cur_;
}

void TADODataSet::Last() {
    ensureRows();
    cur_ = int(rows_.size()) - 1;
}

void TADODataSet::SetRecNo(int recNo) {
    ensureRows();
    // Record numbers start at 1. A number outside the set leaves the cursor where it was.
    if (recNo >= 1 && recNo <= int(rows_.size())) cur_ = recNo - 1;
}

QString TADODataSet::FieldName(int index) const {
    return index >= 0 && index < names_.size() ? names_.at(index) : QString();
}

// Letter case is ignored and the leftmost match wins when a join returns the same column name
// twice.
int TADODataSet::FieldIndex(const QString& name) const {
    for (int i = 0; i < names_.size(); ++i)
        if (names_.at(i).compare(name, Qt::CaseInsensitive) == 0) return i;
    // "a.col" finds "col"
    const int dot = name.lastIndexOf(u'.');
    // The full name has been tried by now, so a column really called "a.col" is found first. The
    // rest after the last dot holds no dot, so this recurses once at most.
    if (dot >= 0) return FieldIndex(name.mid(dot + 1));
    return -1;
}

// An unknown name gives a handle with index -1, which reads as null and ignores writes, so callers
// needn't test for it first.
TField TADODataSet::FieldByName(const QString& name) { return TField(this, FieldIndex(name)); }

TField TADODataSet::Fields(int index) {
    return TField(this, index >= 0 && index < FieldCount() ? index : -1);
}

QVariant TADODataSet::Value(const QString& name) const {
    const int i = FieldIndex(name);
    return i < 0 ? QVariant() : cell(i);
}

QString TADODataSet::AsString(const QString& name) const {
    return TField(const_cast<TADODataSet*>(this), FieldIndex(name)).AsString();
}

QVariant TADODataSet::cell(int index) const {
    ensureRows();
    if (cur_ < 0 || cur_ >= int(rows_.size())) return QVariant();
    const auto& row = rows_[size_t(cur_)];
    return index >= 0 && index < int(row.size()) ? row[size_t(index)] : QVariant();
}

void TADODataSet::setCell(int index, const QVariant& v) {
    if (cur_ < 0 || cur_ >= int(rows_.size())) return;
    auto& row = rows_[size_t(cur_)];
    if (index >= 0 && index < int(row.size())) row[size_t(index)] = v;
}

// ---------------------------------------------------------------------------------------------
// TADOQuery

void TADOQuery::SetSQL(const QString& sql) {
    sql_ = sql;
    // Parameters belong to the old text. They must be set after SetSQL(), or they are lost here.
    params_.clear();
}

void TADOQuery::SetParam(const QString& name, const QVariant& value) { ParamByName(name) = value; }

void TADOQuery::SetParams(const TDBParams& params) {
    if (params_.isEmpty()) {  // the usual case: a fresh statement gets its whole list
        params_ = params;
        return;
    }
    for (const TDBParam& p : params) {
        // Merging into an existing list: a named parameter replaces its namesake or is added,
        // while an unnamed one is appended because it counts by position.
        if (p.Name.isEmpty()) params_.append(p);
        else SetParam(p.Name, p.Value);
    }
}

// Adds a null parameter when the name is new. The reference points into the list, so assign
// through it at once; a later call that appends may move the elements.
QVariant& TADOQuery::ParamByName(const QString& name) {
    for (TDBParam& p : params_)
        if (!p.Name.isEmpty() && p.Name.compare(name, Qt::CaseInsensitive) == 0) return p.Value;
    params_.append(TDBParam{name, QVariant()});
    return params_.last().Value;
}

bool TADOQuery::Open() { return run(true); }
bool TADOQuery::ExecSQL() { return run(false); }

void TADOQuery::Close() {
    TADODataSet::Close();
    rowsAffected_ = 0;
}

bool TADOQuery::run(bool open) {
    // The old result goes before the new statement is tried, so after a failure the query is
    // closed and empty rather than showing stale rows.
    resetData();
    rowsAffected_ = 0;
    err_.clear();
    dorneth::RunResult r;
    QString err;
    TDBConnection* c = dorneth::resolve(con_, err);
    if (!c || !dorneth::run(c, sql_, params_, paramCheck_, open, r, err)) {
        setError(err);
        return false;
    }
    rowsAffected_ = r.changes;
    lastInsertId_ = r.lastInsertId;
    if (open) {
        names_ = std::move(r.names);
        rows_ = std::move(r.rows);
        cur_ = rows_.empty() ? -1 : 0;
        active_ = true;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// TADOTable

namespace {

// Table and column names come from the callers' code or the catalog; they are quoted as
// identifiers all the same.
QString ident(const QString& name) {
    QString s = name;
    // Inner quotes are doubled: a"b becomes "a""b".
    s.replace(u'"', QStringLiteral("\"\""));
    return u'"' + s + u'"';
}

}  // namespace

void TADOTable::SetFilter(const QString& where, const TDBParams& params) {
    // Just stored here; rows already loaded stay as they are until the table is opened again. The
    // text is placed in the WHERE clause as it stands, with its values bound from params.
    filter_ = where;
    filterParams_ = params;
}

bool TADOTable::Open() {
    Close();
    err_.clear();
    QString err;
    TDBConnection* c = dorneth::resolve(con_, err);
    if (!c) {
        setError(err);
        return false;
    }
    // The column list doubles as the existence test. Rows are not read yet, so opening a table
    // just to append costs no full read.
    const QStringList cols = TableFields(table_, c);
    if (cols.isEmpty()) {
        setError(QStringLiteral("数据表 %1 不存在").arg(table_));
        return false;
    }
    names_ = cols;
    active_ = true;
    state_ = State::Browse;
    rowsLoaded_ = false;
    return true;
}

void TADOTable::Close() {
    TADODataSet::Close();
    state_ = State::Inactive;
    rowsLoaded_ = false;
    rowids_.clear();
    buffer_.clear();
    touched_.clear();
}

bool TADOTable::loadRows() const {
    // The rowid comes first in the row and is taken off again below, so that the remaining values
    // line up with names_. It identifies the record for UPDATE and DELETE.
    QString sql = QStringLiteral("SELECT _rowid_, * FROM %1").arg(ident(table_));
    if (!filter_.trimmed().isEmpty()) sql += QStringLiteral(" WHERE ") + filter_;
    sql += QStringLiteral(" ORDER BY _rowid_");
    dorneth::RunResult r;
    QString err;
    TDBConnection* c = dorneth::resolve(con_, err);
    if (!c || !dorneth::run(c, sql, filterParams_, true, true, r, err)) {
        setError(err);
        return false;
    }
    // Taken before the lists are cleared, to put the cursor back on the same record. This matters
    // after a Post() of a new record on a table whose rows were not loaded yet.
    const qint64 keep = (cur_ >= 0 && cur_ < int(rowids_.size())) ? rowids_[size_t(cur_)] : -1;
    rows_.clear();
    rowids_.clear();
    rows_.reserve(r.rows.size());
    for (auto& row : r.rows) {
        // rowids_ and rows_ run in parallel: the same index means the same record, and Post() and
        // Delete() must change both together.
        rowids_.push_back(row.front().toLongLong());
        row.erase(row.begin());
        rows_.push_back(std::move(row));
    }
    cur_ = rows_.empty() ? -1 : 0;
    for (size_t i = 0; keep >= 0 && i < rowids_.size(); ++i)
        if (rowids_[i] == keep) cur_ = int(i);
    return true;
}

void TADOTable::ensureRows() const {
    if (!active_ || rowsLoaded_) return;
    // Set before the load, so a failing load isn't repeated by each reader that follows; reopening
    // the table clears it.
    rowsLoaded_ = true;
    loadRows();
}

QVariant TADOTable::cell(int index) const {
    // While a record is being entered or changed, reads come from the buffer and so show values
    // not yet posted.
    if (state_ == State::Insert || state_ == State::Edit)
        return index >= 0 && index < int(buffer_.size()) ? buffer_[size_t(index)] : QVariant();
    // If a new record was posted before any load, rows_ holds just that one, and reading it back
    // doesn't pull in the whole table.
    if (!rowsLoaded_ && rows_.empty()) ensureRows();
    if (cur_ < 0 || cur_ >= int(rows_.size())) return QVariant();
    const auto& row = rows_[size_t(cur_)];
    return index >= 0 && index < int(row.size()) ? row[size_t(index)] : QVariant();
}

void TADOTable::setCell(int index, const QVariant& v) {
    // Assigning to a field while browsing starts the edit by itself; with no current record Edit()
    // fails and the value is dropped.
    if (state_ == State::Browse && !Edit()) return;
    if (state_ != State::Insert && state_ != State::Edit) return;
    if (index < 0 || index >= int(buffer_.size())) return;
    buffer_[size_t(index)] = v;
    touched_[size_t(index)] = true;
}

void TADOTable::Append() {
    if (!active_) return;
    // Starts from nulls, and any changes not yet posted are replaced.
    buffer_.assign(size_t(names_.size()), QVariant());
    touched_.assign(size_t(names_.size()), false);
    state_ = State::Insert;
}

bool TADOTable::Edit() {
    if (!active_) return false;
    if (state_ == State::Edit || state_ == State::Insert) return true;
    ensureRows();
    if (cur_ < 0 || cur_ >= int(rows_.size())) {
        setError(QStringLiteral("数据表 %1 没有当前记录，不能修改").arg(table_));
        return false;
    }
    // A full copy of the row, so fields that aren't assigned still read correctly during the edit
    // and Cancel() has nothing to restore.
    buffer_ = rows_[size_t(cur_)];
    touched_.assign(size_t(names_.size()), false);
    state_ = State::Edit;
    return true;
}

void TADOTable::Cancel() {
    if (state_ == State::Insert || state_ == State::Edit) state_ = State::Browse;
    buffer_.clear();
    touched_.clear();
}

bool TADOTable::Post() {
    if (state_ != State::Insert && state_ != State::Edit) return true;
    QString err;
    TDBConnection* c = dorneth::resolve(con_, err);
    if (!c) {
        setError(err);
        return false;
    }
    TDBParams params;
    QStringList cols;
    for (int i = 0; i < names_.size(); ++i) {
        // Columns not assigned are left out: an insert then gets the database defaults, and an
        // update doesn't write back values it merely read.
        if (!touched_[size_t(i)]) continue;
        cols << names_.at(i);
        params.append(TDBParam{QString(), buffer_[size_t(i)]});
    }
    QString sql;
    qint64 rowid = -1;
    if (state_ == State::Insert) {
        QStringList quoted, marks;
        for (const QString& col : cols) {
            quoted << ident(col);
            marks << QStringLiteral("?");
        }
        // SQL allows no empty column list, so a record without any assigned field needs the
        // DEFAULT VALUES form.
        sql = cols.isEmpty() ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(ident(table_))
                             : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                   .arg(ident(table_), quoted.join(u','), marks.join(u','));
    } else {
        if (cols.isEmpty()) {
            Cancel();
            return true;
        }
        rowid = rowids_[size_t(cur_)];
        QStringList sets;
        for (const QString& col : cols) sets << ident(col) + QStringLiteral(" = ?");
        sql = QStringLiteral("UPDATE %1 SET %2 WHERE _rowid_ = ?")
                  .arg(ident(table_), sets.join(u','));
        // The rowid belongs to the last question mark, so it must follow the column values.
        params.append(TDBParam{QString(), rowid});
    }
    dorneth::RunResult r;
    if (!dorneth::run(c, sql, params, true, false, r, err)) {
        // State and buffer are kept on failure, so the caller can correct a value and post again,
        // or cancel.
        setError(err);
        return false;
    }
    if (state_ == State::Insert) rowid = r.lastInsertId;
    // read the stored row back (defaults and conversions of the database)
    dorneth::RunResult back;
    // The write has already succeeded here. If reading back fails, the buffer stands in for the
    // stored row and Post() still reports success.
    std::vector<QVariant> stored = buffer_;
    if (dorneth::run(c, QStringLiteral("SELECT * FROM %1 WHERE _rowid_ = ?").arg(ident(table_)),
                     {TDBParam{QString(), rowid}}, true, true, back, err) &&
        !back.rows.empty())
        stored = std::move(back.rows.front());
    if (state_ == State::Insert) {
        rows_.push_back(std::move(stored));
        rowids_.push_back(rowid);
        cur_ = int(rows_.size()) - 1;
    } else {
        rows_[size_t(cur_)] = std::move(stored);
    }
    state_ = State::Browse;
    buffer_.clear();
    touched_.clear();
    return true;
}

bool TADOTable::Delete() {
    if (state_ == State::Insert) {
        // A record not yet posted exists only in the buffer, so dropping that is the whole
        // deletion.
        Cancel();
        return true;
    }
    Cancel();
    ensureRows();
    if (cur_ < 0 || cur_ >= int(rows_.size())) return false;
    QString err;
    TDBConnection* c = dorneth::resolve(con_, err);
    dorneth::RunResult r;
    if (!c || !dorneth::run(c, QStringLiteral("DELETE FROM %1 WHERE _rowid_ = ?").arg(ident(table_)),
                            {TDBParam{QString(), rowids_[size_t(cur_)]}}, true, false, r, err)) {
        setError(err);
        return false;
    }
    rows_.erase(rows_.begin() + cur_);
    rowids_.erase(rowids_.begin() + cur_);
    // The cursor now stands on the row that followed. After deleting the last of three rows it
    // moves from 2 to 1, and after the only row to -1.
    if (cur_ >= int(rows_.size())) cur_ = int(rows_.size()) - 1;
    return true;
}
