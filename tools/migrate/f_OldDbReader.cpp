/*
 * Reads older databases, either Access files through libmdb or SQLite files, behind one reader
 * interface, and copies their rows into a target database. The copy asks the reader for tables and
 * columns, matches them to the target by name without regard to case, and receives rows through a
 * callback that inserts them. A reader must be opened successfully before it is asked for anything
 * else. Access dates are turned from day numbers into text on the way, and the whole copy runs in
 * one transaction.
 */
#include "f_OldDbReader.h"

#include "Dorneth.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTime>

#include <mdbtools.h>

#include <cmath>
#include <cstdlib>
#include <iconv.h>

namespace {

// The code page of the texts of a Jet3 file.
constexpr const char* kJet3CodePage = "GB18030";
// Room for a memo value: 65,535 characters of up to four bytes each in UTF-8.
constexpr size_t kBindSize = 65536 * 4;

// ---------------------------------------------------------------------------------------------
class TMdbReader final : public TOldDbReader {
public:
    ~TMdbReader() override
    {
        // Open may have failed before there was a handle. When it fails later, the handle stays
        // set and is closed here.
        if (mdb_)
            mdb_close(mdb_);
    }

    bool Open(const QString& file, QString& err) override
    {
        if (!QFileInfo(file).isFile()) {
            err = QStringLiteral("文件%1不存在").arg(file);
            return false;
        }
        // libmdb reads whatever it is given; an Access file starts with its own signature.
        QFile f(file);
        QByteArray head;
        if (f.open(QIODevice::ReadOnly))
            head = f.read(32);
        // The signature is the fifteen characters from byte 4 on. A file that could not be opened
        // leaves the head empty and is refused by both comparisons.
        if (head.size() < 32 || head.mid(4, 15) != QByteArrayLiteral("Standard Jet DB")) {
            if (head.mid(4, 15) != QByteArrayLiteral("Standard ACE DB")) {
                err = QStringLiteral("%1不是可以读取的Access数据库文件").arg(file);
                return false;
            }
        }
        mdb_ = mdb_open(QFile::encodeName(file).constData(), MDB_NOFLAGS);
        if (!mdb_) {
            err = QStringLiteral("%1不是可以读取的Access数据库文件").arg(file);
            return false;
        }
        // A Jet3 file holds its texts in the code page of the machine that wrote them; an older
        // installation ran on a Chinese system. The catalog's names are texts too, so this
        // comes before the catalog is read.
        if (IS_JET3(mdb_)) {
            const iconv_t in = iconv_open("UTF-8", kJet3CodePage);
            const iconv_t out = iconv_open(kJet3CodePage, "UTF-8");
            // Both directions are needed; if only one converter opened, it is closed again before
            // the refusal.
            if (in == iconv_t(-1) || out == iconv_t(-1)) {
                if (in != iconv_t(-1))
                    iconv_close(in);
                if (out != iconv_t(-1))
                    iconv_close(out);
                err = QStringLiteral("无法按%1读取%2中的文字").arg(QLatin1String(kJet3CodePage), file);
                return false;
            }
            // The handle already has converters of its own, which are closed before their fields
            // are overwritten.
            mdb_iconv_close(mdb_);
            mdb_->iconv_in = in;
            mdb_->iconv_out = out;
        }
        if (!mdb_read_catalog(mdb_, MDB_TABLE)) {
            err = QStringLiteral("%1不是可以读取的Access数据库文件").arg(file);
            return false;
        }
        mdb_set_date_fmt(mdb_, "%Y-%m-%d %H:%M:%S");
        mdb_set_shortdate_fmt(mdb_, "%Y-%m-%d %H:%M:%S");
        // Must stay in step with the buffers in ReadRows, which are allocated from the same
        // constant.
        mdb_set_bind_size(mdb_, kBindSize);
        return true;
    }

    QStringList Tables() override
    {
        QStringList out;
        if (!mdb_)
            return out;
        for (unsigned i = 0; i < mdb_->num_catalog; ++i) {
            auto* e = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb_->catalog, i));
            // The catalog also lists Access's system tables, which are left out here.
            if (e->object_type == MDB_TABLE && mdb_is_user_table(e))
                out << QString::fromUtf8(e->object_name);
        }
        return out;
    }

    QStringList Columns(const QString& table) override
    {
        QStringList out;
        MdbTableDef* t = open(table);
        // An unknown table gives the same empty list as one without columns.
        if (!t)
            return out;
        for (unsigned i = 0; i < t->num_cols; ++i)
            out << QString::fromUtf8(static_cast<MdbColumn*>(g_ptr_array_index(t->columns, i))->name);
        mdb_free_tabledef(t);
        return out;
    }

    // `err` must be empty on entry: the loop runs only while it is, and the result is read from
    // it. If the callback returns false, reading ends without an error of its own, so the result
    // is still true unless the callback wrote into the same string.
    bool ReadRows(const QString& table, const std::function<bool(const QVariantList&)>& row, QString& err) override
    {
        MdbTableDef* t = open(table);
        if (!t) {
            err = QStringLiteral("无法读取表%1").arg(table);
            return false;
        }
        const unsigned n = t->num_cols;
        // Every bound value is written up to the bind size, so each buffer holds that much.
        std::vector<std::vector<char>> bound(n, std::vector<char>(kBindSize + 1));
        std::vector<int> lens(n);
        // libmdb numbers columns from 1. It keeps the addresses of the buffers and lengths, so
        // neither vector may be resized while rows are fetched. A table of 20 columns takes about
        // 5 MB.
        for (unsigned i = 0; i < n; ++i)
            mdb_bind_column(t, int(i + 1), bound[i].data(), &lens[i]);
        mdb_rewind_table(t);
        QVariantList values(n);
        std::vector<double> stored(n);
        unsigned long read = 0;
        bool stopped = false;
        while (err.isEmpty() && mdb_fetch_row(t)) {
            ++read;
            // A date is taken from the double the row stores, not from libmdb's text of it: that
            // text covers only part of the years Access allows and shows the others as a day 0.
            // The row's page is read before any long value of the row is fetched.
            for (unsigned i = 0; i < n; ++i) {
                auto* col = static_cast<MdbColumn*>(g_ptr_array_index(t->columns, i));
                // NaN marks whatever is not a stored date of eight bytes. AccessDateText refuses
                // NaN, so a date of another length ends in the error below, which then names its
                // byte count.
                stored[i] = col->col_type == MDB_DATETIME && lens[i] != 0 && col->cur_value_len == int(sizeof(double))
                    ? mdb_get_double(mdb_->pg_buf, col->cur_value_start) : std::nan("");
            }
            for (unsigned i = 0; i < n && err.isEmpty(); ++i) {
                auto* col = static_cast<MdbColumn*>(g_ptr_array_index(t->columns, i));
                // Zero length becomes NULL, except in text and memo columns, where it goes on as
                // an empty string. The size test further down refuses values of 262143 bytes or
                // more, since a value that fills its buffer may have been cut off.
                if (lens[i] == 0 && col->col_type != MDB_TEXT && col->col_type != MDB_MEMO)
                    values[int(i)] = QVariant();
                else if (col->col_type == MDB_OLE)
                    values[int(i)] = oleValue(col, err);
                else if (size_t(lens[i]) + 1 >= kBindSize)
                    err = QStringLiteral("表%1第%2行的%3超过%4字节，无法完整读取")
                              .arg(table).arg(read).arg(QString::fromUtf8(col->name)).arg(kBindSize);
                else if (col->col_type == MDB_DATETIME) {
                    QString date;
                    if (AccessDateText(stored[i], date))
                        values[int(i)] = date;
                    else
                        err = QStringLiteral("表%1第%2行的%3（%4）不是有效的日期，无法读取")
                                  .arg(table).arg(read).arg(QString::fromUtf8(col->name))
                                  .arg(col->cur_value_len == int(sizeof(double)) ? QString::number(stored[i], 'g', 17)
                                                                                 : QStringLiteral("%1字节").arg(col->cur_value_len));
                } else
                    values[int(i)] = QString::fromUtf8(bound[i].data(), lens[i]);
            }
            // The same list is reused for the next row, so a callback that keeps values must copy
            // them.
            if (err.isEmpty() && !row(values)) {
                stopped = true;
                break;
            }
        }
        // The table definition states how many rows there are, and fewer or more is an error: 118
        // read where 120 are stated fails. A read stopped by the callback is exempt because it is
        // short on purpose.
        if (err.isEmpty() && !stopped && read != t->num_rows)
            err = QStringLiteral("表%1只读出%2行，应有%3行").arg(table).arg(read).arg(t->num_rows);
        mdb_free_tabledef(t);
        return err.isEmpty();
    }

private:
    // Finds the table without regard to case and loads its columns. The caller owns the result and
    // must release it with mdb_free_tabledef; null means no handle, no such table or an unreadable
    // definition.
    MdbTableDef* open(const QString& table)
    {
        if (!mdb_)
            return nullptr;
        for (unsigned i = 0; i < mdb_->num_catalog; ++i) {
            auto* e = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb_->catalog, i));
            if (e->object_type == MDB_TABLE && QString::fromUtf8(e->object_name).compare(table, Qt::CaseInsensitive) == 0) {
                MdbTableDef* t = mdb_read_table(e);
                if (t)
                    mdb_read_columns(t);
                return t;
            }
        }
        return nullptr;
    }

    // The whole value of an OLE column of the current row (the bound bytes are only its header).
    QByteArray oleValue(MdbColumn* col, QString& err)
    {
        size_t size = 0;
        void* data = mdb_ole_read_full(mdb_, col, &size);
        if (!data) {
            err = QStringLiteral("无法读取%1的内容").arg(QString::fromUtf8(col->name));
            return {};
        }
        // Copies the bytes, so the block allocated by libmdb can be freed right after.
        QByteArray out(static_cast<const char*>(data), qsizetype(size));
        free(data);
        return out;
    }

    MdbHandle* mdb_ = nullptr;
};

// ---------------------------------------------------------------------------------------------
class TSqliteReader final : public TOldDbReader {
public:
    ~TSqliteReader() override
    {
        if (open_)
            DBCloseDatabase(name_);
    }

    bool Open(const QString& file, QString& err) override
    {
        if (!QFileInfo(file).isFile()) {
            err = QStringLiteral("文件%1不存在").arg(file);
            return false;
        }
        // The object's address makes the connection name unique among readers alive at the same
        // time.
        name_ = QStringLiteral("HoxmereReader%1").arg(quintptr(this));
        if (!DBOpenDatabase(file, err, name_))
            return false;
        // Set before the test query so that the destructor closes the connection even when that
        // query fails.
        open_ = true;
        TADOQuery q(DBConnection(name_));
        // SQLite may not look at a file's content until a statement needs it, so this read brings
        // out a file that is not a database now and not halfway through a copy.
        if (!ExecADOQuery(QStringLiteral("SELECT count(*) FROM sqlite_master"), q, true, false, err))
            return false;
        return true;
    }

    QStringList Tables() override
    {
        QStringList out;
        TADOQuery q(DBConnection(name_));
        // The underscore is escaped because LIKE would otherwise take it as any one character and
        // also hide a table named sqlitex. A failed query gives an empty list.
        if (ExecADOQuery(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY name"), q, true))
            for (q.First(); !q.Eof(); q.Next())
                out << q.AsString(QStringLiteral("name"));
        return out;
    }

    QStringList Columns(const QString& table) override { return TableFields(table, DBConnection(name_)); }

    bool ReadRows(const QString& table, const std::function<bool(const QVariantList&)>& row, QString& err) override
    {
        TForwardQuery q(DBConnection(name_));
        if (!q.Open(QStringLiteral("SELECT * FROM \"%1\"").arg(QString(table).replace(QLatin1Char('"'), QStringLiteral("\"\""))), {}, err))
            return false;
        QVariantList values(q.FieldCount());
        while (q.Next()) {
            for (int i = 0; i < q.FieldCount(); ++i)
                values[i] = q.Value(i);
            if (!row(values))
                break;
        }
        // The loop ends in the same way after the last row and after a read error; only the error
        // text tells them apart. A stop by the callback returns true.
        if (!q.Error().isEmpty()) {
            err = q.Error();
            return false;
        }
        return true;
    }

private:
    QString name_;
    bool open_ = false;
};

QString quotedName(const QString& n)
{
    // Doubling inner quotes keeps the name one SQL identifier: a"b becomes "a""b".
    return QLatin1Char('"') + QString(n).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

}  // namespace

// Turns a day count from 1899-12-30 into text, with the fraction as time of day. 2.5 gives
// "1900-01-01 12:00:00" and 2.0 gives "1900-01-01". `text` is left alone when the result is false.
bool AccessDateText(double stored, QString& text)
{
    static const QDate epoch(1899, 12, 30);
    static const QDate first(100, 1, 1);
    static const QDate last(9999, 12, 31);
    // Outside these bounds no time of day brings the value back into the years Access allows;
    // the check also keeps the arithmetic below within its types.
    if (!std::isfinite(stored) || stored <= double(epoch.daysTo(first) - 1) || stored >= double(epoch.daysTo(last) + 1))
        return false;
    const double whole = std::trunc(stored);
    // The fraction counts forward from midnight even when the day is negative, hence the absolute
    // value: -1.25 is one day back, then 0.25 × 86400 = 21600 seconds, giving "1899-12-29
    // 06:00:00".
    qint64 seconds = std::llround(std::fabs(stored - whole) * 86400.0);
    QDate day = epoch.addDays(qint64(whole));
    // 1.999999 has a fraction of 86399.9 seconds, which rounds to 86400; it becomes 1900-01-01
    // without a time.
    if (seconds >= 86400) {   // rounded up to the next midnight
        day = day.addDays(1);
        seconds -= 86400;
    }
    // Tested again because rounding can carry the last moment of 9999-12-31 into the next year.
    if (day < first || day > last)
        return false;
    text = day.toString(u"yyyy-MM-dd");
    if (seconds != 0)
        text += QTime::fromMSecsSinceStartOfDay(int(seconds * 1000)).toString(u" HH:mm:ss");
    return true;
}

std::unique_ptr<TOldDbReader> NewMdbReader() { return std::make_unique<TMdbReader>(); }
std::unique_ptr<TOldDbReader> NewSqliteReader() { return std::make_unique<TSqliteReader>(); }

// Adds the source rows to what the target tables already hold. Tables and columns that the target
// lacks are skipped without an error.
bool CopyByColumnName(TOldDbReader& reader, TDBConnection* target, QString& err, qint64* rows)
{
    qint64 copied = 0;
    QHash<QString, QString> targetTables;   // upper-case name -> name
    {
        TADOQuery q(target);
        if (!ExecADOQuery(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'"), q, true, false, err))
            return false;
        for (q.First(); !q.Eof(); q.Next())
            targetTables.insert(q.AsString(QStringLiteral("name")).toUpper(), q.AsString(QStringLiteral("name")));
    }
    TDBTransaction tran(target);
    // Commit is reached only after the last table; each failure in between returns before it.
    if (!tran.Started()) {
        err = DBLastError();
        return false;
    }
    for (const QString& table : reader.Tables()) {
        const QString to = targetTables.value(table.toUpper());
        if (to.isEmpty())
            continue;
        const QStringList from = reader.Columns(table);
        QStringList have;
        for (const QString& c : TableFields(to, target))
            have << c.toUpper();
        QList<int> take;
        QStringList names, marks;
        for (int i = 0; i < from.size(); ++i)
            if (have.contains(from[i].toUpper())) {
                // Positions in Columns() serve later as indexes into the row, so a reader must
                // deliver values in that same order. With source columns ID, NAME, OLD and target
                // columns id, name, note, positions 0 and 1 are taken, and note is left to its
                // default.
                take << i;
                // The source's spelling will do, as SQLite compares column names without regard to
                // case.
                names << quotedName(from[i]);
                marks << QStringLiteral("?");
            }
        if (take.isEmpty())
            continue;
        // One arg call fills all three places in a single pass, so a percent sign in a name is not
        // taken for a placeholder.
        const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                .arg(quotedName(to), names.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
        // Fresh for each table, because ReadRows needs an empty error text at the start.
        QString why;
        TADOQuery ins(target);
        // The callback and ReadRows share `why`. An insert error written there stops the read and
        // also makes ReadRows return false.
        const bool ok = reader.ReadRows(table, [&](const QVariantList& v) {
            TDBParams params;
            for (int k = 0; k < take.size(); ++k)
                params << TDBParam{QString(), v.value(take[k])};
            if (!ExecADOQuery(sql, ins, false, params, &why))
                return false;
            ++copied;
            return true;
        }, why);
        if (!ok || !why.isEmpty()) {
            err = QStringLiteral("复制表%1失败：%2").arg(table, why);
            return false;
        }
    }
    if (!tran.Commit()) {
        err = DBLastError();
        return false;
    }
    // The count is handed out only after the commit, so a failed copy leaves the caller's variable
    // unchanged.
    if (rows)
        *rows = copied;
    return true;
}
