#include "f_OldDbReader.h"

#include "Dorneth.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <mdbtools.h>

namespace {

// ---------------------------------------------------------------------------------------------
class TMdbReader final : public TOldDbReader {
public:
    ~TMdbReader() override
    {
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
        if (head.size() < 32 || head.mid(4, 15) != QByteArrayLiteral("Standard Jet DB")) {
            if (head.mid(4, 15) != QByteArrayLiteral("Standard ACE DB")) {
                err = QStringLiteral("%1不是可以读取的Access数据库文件").arg(file);
                return false;
            }
        }
        mdb_ = mdb_open(QFile::encodeName(file).constData(), MDB_NOFLAGS);
        if (!mdb_ || !mdb_read_catalog(mdb_, MDB_TABLE)) {
            err = QStringLiteral("%1不是可以读取的Access数据库文件").arg(file);
            return false;
        }
        mdb_set_date_fmt(mdb_, "%Y-%m-%d %H:%M:%S");
        return true;
    }

    QStringList Tables() override
    {
        QStringList out;
        if (!mdb_)
            return out;
        for (unsigned i = 0; i < mdb_->num_catalog; ++i) {
            auto* e = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb_->catalog, i));
            if (e->object_type == MDB_TABLE && mdb_is_user_table(e))
                out << QString::fromUtf8(e->object_name);
        }
        return out;
    }

    QStringList Columns(const QString& table) override
    {
        QStringList out;
        MdbTableDef* t = open(table);
        if (!t)
            return out;
        for (unsigned i = 0; i < t->num_cols; ++i)
            out << QString::fromUtf8(static_cast<MdbColumn*>(g_ptr_array_index(t->columns, i))->name);
        mdb_free_tabledef(t);
        return out;
    }

    bool ReadRows(const QString& table, const std::function<bool(const QVariantList&)>& row, QString& err) override
    {
        MdbTableDef* t = open(table);
        if (!t) {
            err = QStringLiteral("无法读取表%1").arg(table);
            return false;
        }
        const unsigned n = t->num_cols;
        std::vector<std::vector<char>> bound(n, std::vector<char>(MDB_BIND_SIZE + 1));
        std::vector<int> lens(n);
        for (unsigned i = 0; i < n; ++i)
            mdb_bind_column(t, int(i + 1), bound[i].data(), &lens[i]);
        mdb_rewind_table(t);
        QVariantList values(n);
        while (mdb_fetch_row(t)) {
            for (unsigned i = 0; i < n; ++i) {
                auto* col = static_cast<MdbColumn*>(g_ptr_array_index(t->columns, i));
                if (lens[i] == 0 && col->col_type != MDB_TEXT && col->col_type != MDB_MEMO)
                    values[int(i)] = QVariant();
                else if (col->col_type == MDB_OLE)
                    values[int(i)] = QByteArray(bound[i].data(), lens[i]);
                else
                    values[int(i)] = QString::fromUtf8(bound[i].data(), lens[i]);
            }
            if (!row(values))
                break;
        }
        mdb_free_tabledef(t);
        return true;
    }

private:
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
        name_ = QStringLiteral("HoxmereReader%1").arg(quintptr(this));
        if (!DBOpenDatabase(file, err, name_))
            return false;
        open_ = true;
        TADOQuery q(DBConnection(name_));
        if (!ExecADOQuery(QStringLiteral("SELECT count(*) FROM sqlite_master"), q, true, false, err))
            return false;
        return true;
    }

    QStringList Tables() override
    {
        QStringList out;
        TADOQuery q(DBConnection(name_));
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
    return QLatin1Char('"') + QString(n).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

}  // namespace

std::unique_ptr<TOldDbReader> NewMdbReader() { return std::make_unique<TMdbReader>(); }
std::unique_ptr<TOldDbReader> NewSqliteReader() { return std::make_unique<TSqliteReader>(); }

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
                take << i;
                names << quotedName(from[i]);
                marks << QStringLiteral("?");
            }
        if (take.isEmpty())
            continue;
        const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                .arg(quotedName(to), names.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
        QString why;
        TADOQuery ins(target);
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
    if (rows)
        *rows = copied;
    return true;
}
