/*
 * Prepares, for each test, a new installation that a migration writes to and, on request, the
 * older one it reads from, with helpers that read files and databases back. SetUp must come first
 * because it sets the key files before encrypting the configuration, then creates the new database
 * with one agent. A test next calls makeOldInstallation or brings its own source, may replace the
 * script through writeScript, and runs the migration. Comparing signature or digest before and
 * after shows whether either side was touched.
 */
#pragma once
// A new installation (schema, script, encrypted database configuration) and an older one made
// from the older schema of this client, in temporary folders.
#include "Cyrrel.h"
#include "Dorneth.h"
#include "Grenwal.h"
#include "ScriptedAnswers.h"
#include "TestSupport.h"
#include "f_MigrateUi.h"
#include "f_Think.h"

#include <QCryptographicHash>
#include <QFile>
#include <QVariant>
#include <gtest/gtest.h>

namespace hoxtest {

// A file that cannot be opened gives an empty array, just as an empty file does.
inline QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline QByteArray digest(const QString& path)
{
    return QCryptographicHash::hash(readAll(path), QCryptographicHash::Sha256);
}

// The connection named by `con` must already be open. A failing script is recorded but does not
// stop the test, so later statements still run.
inline bool exec(const QString& con, const QString& sql)
{
    QString err;
    const bool ok = DBExecScript(sql, err, DBConnection(con));
    EXPECT_TRUE(ok) << err.toStdString() << " | " << sql.left(200).toStdString();
    return ok;
}

// Returns the first column of the first row. With no row, or after an error, the QVariant is
// invalid and reads as 0 or an empty string; only the error is also recorded as a failure.
inline QVariant scalar(const QString& file, const QString& sql)
{
    QString err;
    const QString name = QStringLiteral("HoxTestRead");
    EXPECT_TRUE(DBOpenDatabase(file, err, name)) << err.toStdString();
    TADOQuery q(DBConnection(name));
    QVariant v;
    if (ExecADOQuery(sql, q, true, false, err)) {
        q.First();
        if (!q.Eof())
            v = q.Fields(0).Value();
    } else {
        ADD_FAILURE() << err.toStdString() << " | " << sql.toStdString();
    }
    // The query object outlives the next line, so its result is released before its connection is
    // closed.
    q.Close();
    DBCloseDatabase(name);
    return v;
}

// What a database holds, as a text: every table (statistics aside) with its row count, and the
// agents. Opening a database may write planner statistics, so bytes are not compared.
inline QString signature(const QString& file)
{
    QString err;
    const QString name = QStringLiteral("HoxTestSig");
    // The error text stands in for the signature, so it differs from one taken of a readable
    // database.
    if (!DBOpenDatabase(file, err, name))
        return err;
    QStringList out;
    TADOQuery q(DBConnection(name));
    ExecADOQuery(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_stat%' ORDER BY name"), q, true);
    // Names are collected first because the counting loop reuses the same query.
    QStringList tables;
    for (q.First(); !q.Eof(); q.Next())
        tables << q.AsString(QStringLiteral("name"));
    for (const QString& t : tables) {
        ExecADOQuery(QStringLiteral("SELECT count(*) FROM \"%1\"").arg(t), q, true);
        out << t + QLatin1Char(':') + q.Fields(0).AsString();
    }
    ExecADOQuery(QStringLiteral("SELECT group_concat(KJYWRBM) FROM KJYWRXXB"), q, true);
    out << q.Fields(0).AsString();
    q.Close();
    DBCloseDatabase(name);
    // Straight after SetUp the text holds "KJYWRXXB:1" among the tables and ends with "NEW".
    // Changed values show only in KJYWRBM; elsewhere only row counts do.
    return out.join(QLatin1Char(' '));
}

class MigrateTest : public ::testing::Test {
protected:
    wexotest::TempWorkDir keys, fresh, old;
    QString newDb, oldDb;

    void SetUp() override
    {
        qputenv("WEXO_GRENWAL_KEY_FILE", keys.file("grenwal.key").toUtf8());
        qputenv("WEXO_CYRREL_KEY_FILE", keys.file("cyrrel.key").toUtf8());
        GrenwalSetKeyFilePath({});
        CyrrelSetKeyFilePath({});
        ScriptedAnswers::enable();
        TakeShownTips();
        // the new installation
        QDir().mkpath(fresh.file("AppComs/DB"));
        QFile::copy(wexotest::installSourceDir() + QStringLiteral("AppComs/DB/WexoSchema.sql"), fresh.file("AppComs/DB/WexoSchema.sql"));
        QFile::copy(wexotest::installSourceDir() + QStringLiteral("alters.alt"), fresh.file("alters.alt"));
        writeConfig(QStringLiteral("MSACCESS"), QStringLiteral("Data/Data.db"));
        newDb = fresh.file("Data/Data.db");
        // SQLite creates a missing database file but not its folder.
        QDir().mkpath(fresh.file("Data"));
        QString err;
        ASSERT_TRUE(DBOpenDatabase(newDb, err, QStringLiteral("HoxTestNew"))) << err.toStdString();
        exec(QStringLiteral("HoxTestNew"), QString::fromUtf8(readAll(fresh.file("AppComs/DB/WexoSchema.sql"))));
        exec(QStringLiteral("HoxTestNew"), QStringLiteral("INSERT INTO KJYWRXXB (KJYWRBM, KJYWRMC) VALUES ('NEW', '新系统单位')"));
        DBCloseDatabase(QStringLiteral("HoxTestNew"));
        // Only a path so far; makeOldInstallation creates the file.
        oldDb = old.file("Data/Data.db");
    }

    void TearDown() override { ScriptedAnswers::disable(); }

    void writeConfig(const QString& type, const QString& source)
    {
        const QString xml = QStringLiteral(
            "<DBCONFIG><DATABASES><DATABASE><NAME>VURAVMainCon</NAME><DBTYPE>%1</DBTYPE><DETAILS>"
            "<PROVIDER>SQLite</PROVIDER><DATASOURCE>%2</DATASOURCE><USERID>admin</USERID>"
            "<JET_OLEDB_PASSWORD></JET_OLEDB_PASSWORD><MODE>Share Deny None</MODE><PASSWORD></PASSWORD>"
            "</DETAILS></DATABASE></DATABASES></DBCONFIG>").arg(type, source);
        QByteArray cipher;
        // A failed ASSERT leaves only this helper, not the function that called it.
        ASSERT_EQ(GetEncryptCfgData(xml.toUtf8(), GrenwalKey(), cipher), 0);
        wexotest::writeFile(fresh.path(), QStringLiteral("AppComs/DBConfig.app"), cipher);
    }

    // A migration from `source` that is to be refused: what it said, its last line the reason.
    QStringList refusedRun(const QString& source)
    {
        // The list may be empty if nothing was reported, so check that before taking its last
        // line.
        TThink t(fresh.path());
        QStringList messages;
        t.OnMessage = [&](const QString& m) { messages << m; };
        t.OldDatabasePath = source;
        EXPECT_FALSE(t.RunMigration());
        return messages;
    }

    // Both arguments are inserted as raw XML, `alters` inside its element and `extra` after it, so
    // they must be well formed.
    void writeScript(const QString& alters, const QString& extra = QString())
    {
        wexotest::writeFile(fresh.path(), QStringLiteral("alters.alt"),
                            QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><m><NewDataInfo><RelativePath>AppComs/DBConfig.app</RelativePath>"
                                           "</NewDataInfo><alters>%1</alters>%2</m>").arg(alters, extra).toUtf8());
    }

    // The older installation: the older schema, two agents, two operators, one foreign person
    // of both agents and a resident of the first agent with the same number. The rows stay in
    // the -wal file (not checkpointed), as an older client left them.
    void makeOldInstallation(const QString& extraSql = QString())
    {
        QDir().mkpath(old.file("Data"));
        const QString build = old.file("build.db");
        QString err;
        const QString con = QStringLiteral("HoxTestOld");
        ASSERT_TRUE(DBOpenDatabase(build, err, con)) << err.toStdString();
        exec(con, QString::fromUtf8(readAll(QStringLiteral(HOXMERE_OLD_SCHEMA))));
        // Moves the schema into the main file and empties the log, so that what follows is all the
        // log contains.
        exec(con, QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        // Otherwise SQLite could move rows into the main file once the log grew large enough.
        exec(con, QStringLiteral("PRAGMA wal_autocheckpoint = 0"));
        const QString hash = PasswordHash(QStringLiteral("admin1"));
        // P123 occurs under both agents and under ZZLX 1 and 2, so ZZHM alone identifies nobody;
        // KJYWRBM and ZZLX are needed too. The three operators store a hash, a plain password and
        // none. '999' in pzb matches no agent.
        exec(con, QStringLiteral(
            "INSERT INTO KJYWRXXB (KJYWRBM, KJYWRMC, NSRSBH) VALUES ('A1', '甲单位', '110101000000001');"
            "INSERT INTO KJYWRXXB (KJYWRBM, KJYWRMC, NSRSBH) VALUES ('A2', '乙单位', '110101000000002');"
            "INSERT INTO yhb (yhm, mm, sjxm) VALUES ('admin', '%1', '管理员');"
            "INSERT INTO yhb (yhm, mm, sjxm) VALUES ('op1', 'plain123', '操作员');"
            "INSERT INTO yhb (yhm, mm, sjxm) VALUES ('op2', '', '操作员二');"
            "INSERT INTO WJRYJCXXB (KJYWRBM, XMZW, ZZLX, ZZHM) VALUES ('A1', '史密斯', 2, 'P123');"
            "INSERT INTO WJRYJCXXB (KJYWRBM, XMZW, ZZLX, ZZHM) VALUES ('A2', '史密斯', 2, 'P123');"
            "INSERT INTO NSRJCXXZB (KJYWRBM, XM, ZZLX, ZZHM) VALUES ('A1', '史密斯', 2, 'P123');"
            "INSERT INTO NSRJCXXZB (KJYWRBM, XM, ZZLX, ZZHM) VALUES ('A2', '史密斯', 2, 'P123');"
            "INSERT INTO NSRJCXXZB (KJYWRBM, XM, ZZLX, ZZHM) VALUES ('A1', '张三', 1, 'P123');"
            "INSERT INTO WJRYRCXXB (KJYWRBM, ZZLX, ZZHM) VALUES ('A1', 2, 'P123');"
            "INSERT INTO ZCGZXJMXB (KJYWRBM, ZZLX, ZZHM, QSRQ, ZZRQ, CBBZ, ZCYF) VALUES ('A2', 2, 'P123', '2011-01-01', '2011-01-31', 0, '201101');"
            "INSERT INTO ZCGZXJMXB (KJYWRBM, ZZLX, ZZHM, QSRQ, ZZRQ, CBBZ, ZCYF) VALUES ('A1', 1, 'P123', '2011-01-01', '2011-01-31', 0, '201101');"
            "INSERT INTO pzb (LXID, KJYWRBM, GXSJ) VALUES ('1016', '999', '2010-01-01 00:00:00');"
            "INSERT INTO pzb (LXID, KJYWRBM, GXSJ) VALUES ('1016', 'A1', '2010-01-01 00:00:00');").arg(hash));
        // Runs before the copy, so these rows are in the log too.
        if (!extraSql.isEmpty())
            exec(con, extraSql);
        // copied while the rows are only in the log
        ASSERT_TRUE(QFile::copy(build, oldDb));
        // SQLite finds a log by the database's name plus "-wal". Without this copy the older
        // database would show its tables but none of the rows.
        ASSERT_TRUE(QFile::copy(build + QStringLiteral("-wal"), oldDb + QStringLiteral("-wal")));
        // Closing comes after copying because SQLite's last connection normally checkpoints the
        // log and deletes it.
        DBCloseDatabase(con);
        QFile::remove(build);
        // Proves that the rows really were still in the log when copied.
        ASSERT_GT(QFileInfo(oldDb + QStringLiteral("-wal")).size(), 0);
    }
};

}  // namespace hoxtest
