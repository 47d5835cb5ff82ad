// Whole-file copies of a database through SQLite's online backup, so that what a plain file copy
// would miss (the content still in the -wal file) comes along.
#include "Dorneth.h"
#include "DornethPrivate.h"

#include <QFile>
#include <sqlite3.h>

bool DBBackupFile(const QString& source, const QString& target, QString& err)
{
    err.clear();
    if (!QFile::exists(source)) {
        err = QStringLiteral("文件%1不存在").arg(source);
        return false;
    }
    sqlite3* src = nullptr;
    sqlite3* dst = nullptr;
    auto fail = [&](sqlite3* db) {
        err = QString::fromUtf8(db ? sqlite3_errmsg(db) : "out of memory");
        if (src) sqlite3_close(src);
        if (dst) sqlite3_close(dst);
        QFile::remove(target);
        return false;
    };
    if (sqlite3_open_v2(source.toUtf8().constData(), &src, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        return fail(src);
    // A file that is no database at all is refused here, before the target is made.
    if (sqlite3_exec(src, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) != SQLITE_OK)
        return fail(src);
    QFile::remove(target);
    dorneth::createPrivateFile(target);
    if (sqlite3_open_v2(target.toUtf8().constData(), &dst, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
        return fail(dst);
    sqlite3_backup* b = sqlite3_backup_init(dst, "main", src, "main");
    if (!b)
        return fail(dst);
    const int rc = sqlite3_backup_step(b, -1);
    sqlite3_backup_finish(b);
    if (rc != SQLITE_DONE)
        return fail(dst);
    sqlite3_close(src);
    src = nullptr;
    if (sqlite3_close(dst) != SQLITE_OK)
        return fail(dst);
    return true;
}
