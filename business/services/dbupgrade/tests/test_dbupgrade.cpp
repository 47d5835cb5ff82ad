/*
 * Drives the creation, upgrade and repair of the desktop database on real SQLite files in
 * temporary working folders, then checks what is left: tables, keys, indexes, rows, file modes and
 * messages. The query helpers read whatever database is the main connection, so a test opens one
 * first and closes it before turning to another folder. Old or half-made states are built by hand
 * with DBOpenDesktopDatabase and DBExecScript, or by killing a child process, and then handed to
 * CreateDesktopDatabase or AlertDBProc. The statement texts for the server types are compared as
 * plain strings and need no connection.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QThread>

#include <unistd.h>

#include "Dorneth.h"
#include "Palvere.h"
#include "TestSupport.h"
#include "f_DBUpgrade.h"
#include "f_SysUnit.h"

namespace {

// A file that cannot be opened gives a null string, the same as an empty file to the callers, so a
// wrong path shows up later as a script or schema without content.
QString readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Gives the first field of the first row, or an invalid QVariant when there is no row. Since
// toInt() turns both an invalid value and NULL into 0, a check that must tell them apart has to
// test isNull() as well. EXPECT is used because ASSERT cannot be used in a function that returns a
// value.
QVariant scalar(const QString& sql) {
    TADOQuery q;
    EXPECT_TRUE(ExecADOQuery(sql, q, true)) << q.LastError().toStdString();
    return q.Eof() ? QVariant() : q.Fields(0).Value();
}

// SQLite raises this number with each change of the schema. Equal values before and after a call
// therefore show that no table or index was altered, not even dropped and made again in the same
// form.
int schemaVersion() { return scalar(QStringLiteral("PRAGMA schema_version")).toInt(); }

// Columns, key columns and index names of every table, in a form that compares.
QMap<QString, QString> shape() {
    // Maps the upper-case table name to "columns|key|indexes", for example "ID INTEGER 1,XM TEXT
    // 0|ID|IX_A", where the digit is the NOT NULL flag. Defaults, the order of the key and the
    // text of the indexes are not part of it.
    QMap<QString, QString> out;
    TADOQuery t;
    // The name filter leaves out SQLite's own tables, such as sqlite_sequence, which are not part
    // of the schema under comparison.
    EXPECT_TRUE(ExecADOQuery(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND "
                                            "name NOT LIKE 'sqlite%' ORDER BY name"), t, true));
    for (; !t.Eof(); t.Next()) {
        const QString name = t.Fields(0).AsString();
        TADOQuery c;
        // "notnull" is quoted because NOTNULL is an operator in SQLite. In this table pk is the
        // column's position in the key counted from 1, and 0 for a column outside the key.
        EXPECT_TRUE(ExecADOQuery(QStringLiteral("SELECT upper(name), pk, upper(type), \"notnull\" FROM "
                                                "pragma_table_info(:t)"), c, true,
                                 {TDBParam{QStringLiteral("t"), name}}));
        QStringList cols, key;
        for (; !c.Eof(); c.Next()) {
            cols << c.Fields(0).AsString() + u' ' + c.Fields(2).AsString() + u' ' + c.Fields(3).AsString();
            if (c.Fields(1).AsInteger() > 0) key << c.Fields(0).AsString();
        }
        // The table name is bound exactly as stored, because = compares case in SQLite; it is put
        // in upper case only when the result is inserted.
        TADOQuery i;
        EXPECT_TRUE(ExecADOQuery(QStringLiteral("SELECT upper(name) FROM sqlite_master WHERE type = 'index' AND "
                                                "tbl_name = :t"), i, true, {TDBParam{QStringLiteral("t"), name}}));
        QStringList idx;
        for (; !i.Eof(); i.Next()) idx << i.Fields(0).AsString();
        // Sorting removes differences that only come from history: a column added by ALTER TABLE
        // stands last, while a new database has it where the schema file puts it.
        cols.sort();
        key.sort();
        idx.sort();
        out.insert(name.toUpper(), cols.join(u',') + u'|' + key.join(u',') + u'|' + idx.join(u','));
    }
    return out;
}

// The default documents of the install image.
int defaultDocCount() {
    // Counted from the folder at run time, so adding a document to the install image needs no
    // change in the tests.
    return int(QDir(wexotest::installSourceDir() + QStringLiteral("AppComs/DB/pzb"))
                   .entryList({QStringLiteral("*.xml")}, QDir::Files)
                   .size());
}

// What every start needs of the database of the main connection: the operator table and every
// default document of agent 999.
void expectWorkingDatabase() {
    EXPECT_TRUE(TableIsExist(QStringLiteral("yhb")));
    EXPECT_TRUE(TableIsExist(QStringLiteral("TQTXBTBBG")));
    // The two counts work together. With 3 files and one of them loaded twice, the distinct types
    // still number 3 but the rows number 4, so the second check fails; a missing document fails
    // both.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(DISTINCT LXID) FROM pzb WHERE KJYWRBM = '999'")).toInt(),
              defaultDocCount());
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM pzb WHERE KJYWRBM = '999'")).toInt(), defaultDocCount());
    // AGENT1 is an agent the tests store no document for, so an answer here shows that the
    // documents of 999 serve other agents too.
    EXPECT_FALSE(GetConfigXML(QStringLiteral("1002"), QStringLiteral("AGENT1")).isEmpty());
    EXPECT_EQ(scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
}

// ASSERT ends this helper, not the test that called it: a failing statement marks the test as
// failed, and the caller goes on with its next line.
void run(const QString& sql) {
    TADOQuery q;
    ASSERT_TRUE(ExecADOQuery(sql, q, false)) << q.LastError().toStdString() << " " << sql.toStdString();
}

}  // namespace

// Gives a test its own working folder and points the globals at it. No database is open after
// SetUp; the test opens one itself, in the state it needs.
class Upgrade : public ::testing::Test {
protected:
    // Only the schema file is put into the folder. AlertDBProc looks for the schema and the script
    // below gsAppPath, while the default documents come from the source folder passed to
    // CreateDesktopDatabase.
    void SetUp() override {
        ASSERT_TRUE(work_.isValid());
        // a working folder holding the schema file, as the install image gives it
        wexotest::writeFile(work_.path(), QStringLiteral("AppComs/DB/WexoSchema.sql"),
                            readAll(wexotest::installSourceDir() + QStringLiteral("AppComs/DB/WexoSchema.sql")).toUtf8());
        gsAppPath = work_.path();
        // Type 0 is the desktop database; it decides which upgrade steps run and that the script's
        // [SQLite] section is the one read.
        gdtLocalDBType = 0;
    }
    // The connection is closed here because work_ is destroyed after TearDown; the database must
    // not be open when its folder goes away. Clearing gsAppPath keeps the next test from working
    // on this folder.
    void TearDown() override {
        DBCloseDatabase();
        gsAppPath.clear();
    }
    QString script() const { return work_.file(QStringLiteral("AppComs/DB/WexoDBUpScript.ini")); }
    wexotest::TempWorkDir work_;
};

// A database made from the schema file must already be what the upgrade aims at. If the two drift
// apart, a step finds work here and the schema version moves.
TEST_F(Upgrade, NewDatabaseIsCurrentAndEveryStepFindsNothingToDo) {
    QString err;
    ASSERT_TRUE(CreateDesktopDatabase(work_.path(), err, wexotest::installSourceDir())) << err.toStdString();
    EXPECT_TRUE(QFile::exists(work_.file(QStringLiteral("Data/Data.db"))));
    const int version = schemaVersion();
    const auto before = shape();
    // Filled beforehand so that the later isEmpty() check shows that success clears the message
    // instead of leaving the caller's text.
    QString msg = QStringLiteral("left over");
    ASSERT_TRUE(AlertDBProc(msg)) << msg.toStdString();
    EXPECT_TRUE(msg.isEmpty());
    EXPECT_EQ(schemaVersion(), version);
    EXPECT_EQ(shape(), before);

    // default documents of agent 999, one row per file
    const QStringList docs = QDir(wexotest::installSourceDir() + QStringLiteral("AppComs/DB/pzb"))
                                 .entryList({QStringLiteral("*.xml")}, QDir::Files);
    // Without this guard an empty folder would let the next comparison pass as 0 equal to 0.
    ASSERT_FALSE(docs.isEmpty());
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM pzb WHERE KJYWRBM = '999' AND sylx = 1")).toInt(),
              docs.size());
    EXPECT_TRUE(GetConfigXML(QStringLiteral("1001"), QStringLiteral("AGENT1")).contains(QStringLiteral("<Record")));
    EXPECT_EQ(scalar(QStringLiteral("SELECT LXSM FROM pzb WHERE LXID = '1001'")).toString(), QStringLiteral("支付类型"));
    // Starts at -1 so that the 0 expected below must have been written by the call.
    int again = -1;
    ASSERT_TRUE(LoadDefaultConfigDocs(wexotest::installSourceDir(), err, &again));
    EXPECT_EQ(again, 0) << "a document already stored is not added twice";

    // an existing database is opened, not made again
    DBCloseDatabase();
    ASSERT_TRUE(CreateDesktopDatabase(work_.path(), err, wexotest::installSourceDir()));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM pzb")).toInt(), docs.size());
}

TEST_F(Upgrade, OlderSchemaIsBroughtCurrentWithoutLosingRows) {
    // the current shape, from a database made from the schema
    QString err;
    // A second folder gives the reference form, so the old database in work_ is compared with what
    // the schema file yields now and not with a list kept by hand.
    wexotest::TempWorkDir fresh;
    ASSERT_TRUE(CreateDesktopDatabase(fresh.path(), err, wexotest::installSourceDir())) << err.toStdString();
    const auto current = shape();
    // shape() knows indexes by name alone, so one that kept its name but lost its WHERE condition
    // would go unnoticed there. This query collects the full text of the partial indexes, in a
    // fixed order, as one string to compare.
    const QString partial = QStringLiteral("SELECT group_concat(name || ': ' || sql, '; ') FROM (SELECT name, sql FROM "
                                           "sqlite_master WHERE type = 'index' AND sql LIKE '% WHERE %' ORDER BY name)");
    const QString partialIndexes = scalar(partial).toString();
    // One definition is checked word for word; otherwise two databases without a partial index
    // would compare equal as empty strings.
    EXPECT_TRUE(partialIndexes.contains(QStringLiteral("IX_ZCGZXJMXB_3: CREATE INDEX IX_ZCGZXJMXB_3 ON ZCGZXJMXB "
                                                       "(KJYWRBM, WYSBH) WHERE WYSBH IS NOT NULL")))
        << partialIndexes.toStdString();
    DBCloseDatabase();

    ASSERT_TRUE(DBOpenDesktopDatabase(work_.path(), err));
    ASSERT_TRUE(DBExecScript(readAll(QStringLiteral(WEXO_TEST_DATA_DIR "/old_schema.sql")), err)) << err.toStdString();
    // Taken from the program's own period function, so the open declaration below belongs to a
    // recent period whatever day the test runs.
    const QString lastMonth = GetCurrentAccountantYM();
    // One row or more for the tables whose values are checked after the upgrade. SQLite cannot
    // change a primary key in place, so a table whose key gains columns has to be rebuilt and its
    // rows copied; the IDs 3, 4 and 7 show that the rows keep their numbers on the way.
    const QStringList rows{
        QStringLiteral("INSERT INTO FGZXJB (KJYWRBM, XM, ZZLX, ZZHM, SDXM, FFYF, SRE, CBBZ, ZCYF) "
                       "VALUES ('A1', '王五', 10, 'X1', '0401', '202401', 1500.5, 0, '202401')"),
        QStringLiteral("INSERT INTO FGZXJBBG (ID, KJYWRBM, XM, ZZLX, ZZHM, CBBZ, ZCYF) VALUES (7, 'A1', '王五', 10, 'X1', 0, '202401')"),
        QStringLiteral("INSERT INTO ZCGZXJMXBBG (ID, KJYWRBM, XM, ZZLX, ZZHM, QSRQ, ZZRQ, FFYF, YFGZ, CBBZ, ZCYF) "
                       "VALUES (3, 'A1', '张三', 10, 'ID1', '2024-01-01', '2024-01-31', '202401', 8000, 0, '202401')"),
        QStringLiteral("INSERT INTO ZCGZXJMXBBG (ID, KJYWRBM, XM, ZZLX, ZZHM, QSRQ, ZZRQ, FFYF, YFGZ, CBBZ, ZCYF) "
                       "VALUES (4, 'A1', '李四', 10, 'ID2', '2024-01-01', '2024-01-31', '202401', 9000, 0, '202401')"),
        QStringLiteral("INSERT INTO NSRJCXXZB (KJYWRBM, ZZLX, ZZHM, XM, SDYF, BDYF) VALUES ('A1', 10, 'ID1', '张三', '202401', '999999')"),
        QStringLiteral("INSERT INTO WJRYJCXXB (KJYWRBM, ZZLX, ZZHM, XMZW) VALUES ('A1', 20, 'P1', 'Tom')"),
        QStringLiteral("INSERT INTO SBFB (KJYWRBM, WYSBH, SBYF, SDYF, SBZT) VALUES ('A1', 'W1', '202401', '202312', 1)"),
        QStringLiteral("INSERT INTO QYNJB (KJYWRBM, ZZLX, ZZHM, QSRQ, ZZRQ, QYJFE, CBBZ, ZCYF) VALUES ('A1', 10, 'ID1', '2024-01-01', '2024-01-31', 300, 0, '202401')"),
        QStringLiteral("INSERT INTO KJYWRXXBBG (KJYWRBM, KJYWRMC, ZGSWJG) VALUES ('A1', '某公司', '12345678901')"),
        QStringLiteral("INSERT INTO SBZB (KJYWRBM, WYSBH, SBYF, SBBZ) VALUES ('A1', 'A1_OPEN', '%1', 0)").arg(lastMonth),
        QStringLiteral("INSERT INTO SBCB (KJYWRBM, WYSBH, LBID, GXBZ) VALUES ('A1', 'A1_OPEN', 4, 1)"),
        QStringLiteral("INSERT INTO KJSDSBGB (KJYWRBM, WYSBH, NSRXM) VALUES ('A1', 'A1_OPEN', '张三')"),
    };
    for (const QString& r : rows) run(r);
    DBCloseDatabase();

    // the start of an existing working folder brings it up to date
    ASSERT_TRUE(CreateDesktopDatabase(work_.path(), err, wexotest::installSourceDir())) << err.toStdString();
    ASSERT_NO_FATAL_FAILURE(expectWorkingDatabase());
    QString msg;
    const auto upgraded = shape();
    // the index of declaration numbers takes its current, partial form
    EXPECT_EQ(scalar(partial).toString(), partialIndexes);
    // Goes by the tables of the new database: one that is missing or differs fails, while a table
    // found just in the old schema is accepted.
    for (auto it = current.begin(); it != current.end(); ++it) {
        ASSERT_TRUE(upgraded.contains(it.key())) << it.key().toStdString();
        EXPECT_EQ(upgraded.value(it.key()), it.value()) << it.key().toStdString();
    }

    // rows kept, new columns filled as the upgrade sets them
    EXPECT_EQ(scalar(QStringLiteral("SELECT ZCID FROM FGZXJB")).toInt(), 0);
    EXPECT_DOUBLE_EQ(scalar(QStringLiteral("SELECT SRE FROM FGZXJB")).toDouble(), 1500.5);
    // Both change rows were stored without these columns, so a count of 2 means that the upgrade
    // gave 1 and 0 to the existing rows and not just to later ones.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM ZCGZXJMXBBG WHERE XZCS = 1 AND XZZCLB = 0")).toInt(), 2);
    // The inner ORDER BY fixes the order in which group_concat joins the rows, so one string
    // proves the ID, name and wage of both.
    EXPECT_EQ(scalar(QStringLiteral("SELECT group_concat(ID || ':' || XM || ':' || YFGZ) FROM "
                                    "(SELECT * FROM ZCGZXJMXBBG ORDER BY ID)")).toString(),
              QStringLiteral("3:张三:8000,4:李四:9000"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT ID FROM FGZXJBBG")).toInt(), 7);
    EXPECT_EQ(scalar(QStringLiteral("SELECT SFYSC || ',' || Sfgrjd FROM NSRJCXXZB")).toString(), QStringLiteral("1,0"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT Sfxz FROM WJRYJCXXB")).toInt(), 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT Ynse + Sjse FROM SBFB")).toInt(), 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT YFGZ FROM QYNJB")).toDouble(), 0.0);
    // The value is 11 characters long, the width the retyping statements give this column on the
    // server types.
    EXPECT_EQ(scalar(QStringLiteral("SELECT ZGSWJG FROM KJYWRXXBBG")).toString(), QStringLiteral("12345678901"));
    // last month's open declaration is the operator's work: kept
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM SBZB")).toInt(), 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM SBCB")).toInt(), 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM KJSDSBGB")).toInt(), 1);

    // a second start finds nothing to do
    const int version = schemaVersion();
    ASSERT_TRUE(AlertDBProc(msg)) << msg.toStdString();
    EXPECT_EQ(schemaVersion(), version);
}

TEST_F(Upgrade, ScriptRunsWholeOrNotAtAllAndIsKeptUntilItRan) {
    QString err;
    ASSERT_TRUE(CreateDesktopDatabase(work_.path(), err, wexotest::installSourceDir())) << err.toStdString();
    // Three traps in one script: the [MSACCESS] entry would fail if the wrong section were run,
    // entry 2 is blank and must be passed over, and entry 3 fails after entry 1 has already
    // inserted its row.
    const QByteArray bad = "[MSACCESS]\r\n1=SELECT nothing FROM nowhere\r\n[SQLite]\r\n"
                           "1=INSERT INTO SYS (TableName, kjywrbm, MaxID) VALUES ('T', 'A', 5)\r\n"
                           "2= \r\n3=UPDATE nosuch SET x = 1\r\n";
    wexotest::writeFile(work_.path(), QStringLiteral("AppComs/DB/WexoDBUpScript.ini"), bad);
    QString msg;
    EXPECT_FALSE(AlertDBProc(msg));
    // The message ends with the text of the failing statement. Entry 3 being named shows that the
    // section was right and that the blank entry 2 did not stop the run.
    EXPECT_EQ(msg, QStringLiteral("执行数据库升级脚本时出错！\r\nUPDATE nosuch SET x = 1"));
    EXPECT_TRUE(QFile::exists(script()));
    // Entry 1 succeeded on its own, so zero rows can only mean that it was rolled back together
    // with the failure of entry 3.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM SYS")).toInt(), 0) << "nothing of the script is committed";

    wexotest::writeFile(work_.path(), QStringLiteral("AppComs/DB/WexoDBUpScript.ini"),
                        "[SQLite]\r\n1=INSERT INTO SYS (TableName, kjywrbm, MaxID) VALUES ('T', 'A', 5)\r\n");
    ASSERT_TRUE(AlertDBProc(msg)) << msg.toStdString();
    EXPECT_TRUE(msg.isEmpty());
    EXPECT_FALSE(QFile::exists(script()));
    EXPECT_EQ(scalar(QStringLiteral("SELECT MaxID FROM SYS")).toInt(), 5);

    // the same script once more (a start that ended before removing it, or a copy put back) is
    // removed without running again
    const QByteArray good = "[SQLite]\r\n1=INSERT INTO SYS (TableName, kjywrbm, MaxID) VALUES ('T', 'A', 5)\r\n";
    // The text must match the script written above byte for byte, since a script is recognised by
    // its digest. The failed script was not noted, so a corrected start may run it again.
    EXPECT_TRUE(UpgradeScriptRan(work_.path(), good));
    EXPECT_FALSE(UpgradeScriptRan(work_.path(), bad));
    wexotest::writeFile(work_.path(), QStringLiteral("AppComs/DB/WexoDBUpScript.ini"), good);
    ASSERT_TRUE(AlertDBProc(msg)) << msg.toStdString();
    EXPECT_FALSE(QFile::exists(script()));
    // Running the script again would have tried the same INSERT a second time; one row and a
    // successful call show that it was skipped.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM SYS")).toInt(), 1);

    // a script with nothing for this database type stays for a version that can run it
    wexotest::writeFile(work_.path(), QStringLiteral("AppComs/DB/WexoDBUpScript.ini"),
                        "[MsSQLServer]\r\n1=UPDATE SYS SET MaxID = 0\r\n");
    // A script without a section for the current type is no error: the call succeeds, the file
    // stays, and MaxID keeps its 5 instead of the 0 that the other section would set.
    ASSERT_TRUE(AlertDBProc(msg));
    EXPECT_TRUE(QFile::exists(script()));
    EXPECT_EQ(scalar(QStringLiteral("SELECT MaxID FROM SYS")).toInt(), 5);
}

TEST_F(Upgrade, FailuresGiveAReason) {
    QString msg;
    EXPECT_FALSE(AlertDBProc(msg)) << "no database open";
    EXPECT_FALSE(msg.isEmpty());

    QString err;
    ASSERT_TRUE(CreateDesktopDatabase(work_.path(), err, wexotest::installSourceDir()));
    // Calls AlertDBProc directly afterwards, on the open connection, so the upgrade itself meets
    // the missing table and has to name it in the message.
    run(QStringLiteral("DROP TABLE SYS"));
    EXPECT_FALSE(AlertDBProc(msg));
    EXPECT_TRUE(msg.contains(QStringLiteral("SYS"))) << msg.toStdString();
    DBCloseDatabase();

    // an older database with no schema file to make the missing tables from
    wexotest::TempWorkDir other;
    ASSERT_TRUE(DBOpenDesktopDatabase(other.path(), err));
    ASSERT_TRUE(DBExecScript(readAll(QStringLiteral(WEXO_TEST_DATA_DIR "/old_schema.sql")), err));
    // AlertDBProc takes the schema from gsAppPath, so the global must follow to the folder that
    // has no schema file; left on work_, the upgrade would find one.
    gsAppPath = other.path();
    EXPECT_FALSE(AlertDBProc(msg));
    EXPECT_TRUE(msg.contains(QStringLiteral("WexoSchema.sql"))) << msg.toStdString();
    DBCloseDatabase();

    // a creation that fails leaves no database behind
    wexotest::TempWorkDir empty;
    // The empty folder is both the target and the source, so the creation fails for want of a
    // schema. Neither a file under the final name nor an open connection may remain, or the next
    // start would take the database as made.
    EXPECT_FALSE(CreateDesktopDatabase(empty.path(), err, empty.path()));
    EXPECT_FALSE(err.isEmpty());
    EXPECT_FALSE(QFile::exists(empty.file(QStringLiteral("Data/Data.db"))));
    EXPECT_FALSE(DBIsOpen());
}

// These functions take the database type as an argument and return text, so the test needs neither
// the fixture nor a server.
TEST(UpgradeStatements, ServerFormsAsTheTypesNeedThem) {
    const QString mysql = AlertDBCreateTableSql(QStringLiteral("KJSBHZB"), 4);
    EXPECT_TRUE(mysql.contains(QStringLiteral("JSJE DECIMAL(16,4)")));
    EXPECT_FALSE(mysql.contains(QStringLiteral("NUMBER")));
    EXPECT_TRUE(AlertDBCreateTableSql(QStringLiteral("KJSBHZB"), 2).contains(QStringLiteral("SK MONEY")));
    // An empty text means that the table has no form for that type: here Oracle, and further down
    // SBMD5B on MySQL.
    EXPECT_TRUE(AlertDBCreateTableSql(QStringLiteral("KJSBHZB"), 3).isEmpty());

    const QString qynj = AlertDBCreateTableSql(QStringLiteral("QYNJBBG"), 2);
    EXPECT_TRUE(qynj.contains(QStringLiteral("GH VARCHAR(20) NULL")));
    EXPECT_TRUE(qynj.contains(QStringLiteral("XZCS INT DEFAULT 1 NOT NULL")));
    // The two columns of the change copy end this key, whereas in the SBZBBG statements below they
    // lead it. Both orders are valid, and the test of the new database accepts either.
    EXPECT_TRUE(qynj.contains(QStringLiteral("CONSTRAINT PK_QYNJBBG PRIMARY KEY NONCLUSTERED (KJYWRBM, ZZLX, ZZHM, QSRQ, ZZRQ, CBBZ, ZCYF, XZCS, XZZCLB)")));
    EXPECT_TRUE(AlertDBCreateTableSql(QStringLiteral("XSGZRSDB"), 2).contains(QStringLiteral("ID NUMERIC IDENTITY NOT NULL")));
    EXPECT_TRUE(AlertDBCreateTableSql(QStringLiteral("SBMD5B"), 4).isEmpty());

    // Checking the first and the last entry fixes both ends of the list: the agent table comes
    // first, the foreigners' change copy last.
    EXPECT_EQ(AlertDBRetypeSql(3).first(), QStringLiteral("ALTER TABLE KJYWRXXB MODIFY ZGSWJG VARCHAR2(11)"));
    EXPECT_EQ(AlertDBRetypeSql(2).last(), QStringLiteral("ALTER TABLE WJRYXJMXBBG ALTER COLUMN JWTS DOUBLE PRECISION NULL"));
    EXPECT_TRUE(AlertDBRetypeSql(0).isEmpty());
    // the earlier key is dropped only where it is, so that every statement's result counts
    const QStringList ss = AlertDBChangeColumnsSql(QStringLiteral("SBZBBG"), QStringLiteral("XZCS, XZZCLB, KJYWRBM, WYSBH"), 2);
    ASSERT_EQ(ss.size(), 4);
    EXPECT_EQ(ss[0], QStringLiteral("IF EXISTS (SELECT 1 FROM INFORMATION_SCHEMA.TABLE_CONSTRAINTS WHERE TABLE_NAME = "
                                    "'SBZBBG' AND CONSTRAINT_NAME = 'PK_SBZBBG') ALTER TABLE SBZBBG DROP CONSTRAINT PK_SBZBBG"));
    EXPECT_EQ(ss[3], QStringLiteral("ALTER TABLE SBZBBG ADD CONSTRAINT PK_SBZBBG PRIMARY KEY(XZCS, XZZCLB, KJYWRBM, WYSBH)"));
    const QStringList ora = AlertDBChangeColumnsSql(QStringLiteral("SBZBBG"), QStringLiteral("XZCS, XZZCLB"), 3);
    ASSERT_EQ(ora.size(), 4);
    // -2443 is Oracle's error for dropping a constraint that does not exist. The block lets that
    // one pass and raises the others, which does the work of the IF EXISTS in the SQL Server form.
    EXPECT_TRUE(ora[0].contains(QStringLiteral("SQLCODE != -2443 THEN RAISE"))) << ora[0].toStdString();
    EXPECT_EQ(ora[1], QStringLiteral("ALTER TABLE SBZBBG ADD XZCS NUMBER(2) DEFAULT 1 NOT NULL ADD XZZCLB NUMBER(2) DEFAULT 0 NOT NULL"));
    EXPECT_TRUE(AlertDBChangeColumnsSql(QStringLiteral("SBZBBG"), QStringLiteral("XZCS"), 0).isEmpty());

    // which steps run for which database type
    const QStringList desktop = AlertDBStepNames(0);
    EXPECT_EQ(desktop.first(), QStringLiteral("nonWageZcid"));
    EXPECT_EQ(desktop.last(), QStringLiteral("partialIndexes"));
    EXPECT_FALSE(desktop.contains(QStringLiteral("agentTaxOfficeWidth"))) << "desktop columns carry no width";
    EXPECT_FALSE(AlertDBStepNames(3).contains(QStringLiteral("reportSummaryTable")));
    EXPECT_TRUE(AlertDBStepNames(3).contains(QStringLiteral("agentTaxOfficeWidth")));
    // The whole list is compared, so a step added for MySQL or a changed order fails here. For the
    // other types just the ends and single names are checked.
    EXPECT_EQ(AlertDBStepNames(4), (QStringList{QStringLiteral("reportSummaryTable"), QStringLiteral("paymentTables"),
                                                QStringLiteral("upgradeScript")}));
    // 7 is not a known database type; it gets an empty list, so nothing would run for it.
    EXPECT_TRUE(AlertDBStepNames(7).isEmpty());

    EXPECT_EQ(AlertDBScriptSection(0), QStringLiteral("SQLite"));
    EXPECT_EQ(AlertDBScriptSection(2), QStringLiteral("MsSQLServer"));
    EXPECT_TRUE(AlertDBScriptSection(3).isEmpty());
}

TEST_F(Upgrade, AFailedStepLeavesNoHalfChangeAndTheNextStartCompletesIt) {
    QString err;
    ASSERT_TRUE(DBOpenDesktopDatabase(work_.path(), err));
    ASSERT_TRUE(DBExecScript(readAll(QStringLiteral(WEXO_TEST_DATA_DIR "/old_schema.sql")), err)) << err.toStdString();
    // The row is needed for the failure: the trigger below fires per updated row, and an UPDATE on
    // an empty table would succeed.
    run(QStringLiteral("INSERT INTO FGZXJB (KJYWRBM, ZZLX, ZZHM, CBBZ, ZCYF) VALUES ('A1', 10, 'X1', 0, '202401')"));
    // the new column is added but setting the existing rows fails; the index of the new annuity
    // copy cannot be made because its name is taken
    run(QStringLiteral("CREATE TRIGGER block_fgzxjb BEFORE UPDATE ON FGZXJB BEGIN SELECT RAISE(ABORT, 'blocked'); END"));
    // Index names are unique within a SQLite database, not per table, so an index on SYS is enough
    // to block the one of QYNJBBG.
    run(QStringLiteral("CREATE INDEX IX_QYNJBBG_1 ON SYS (kjywrbm)"));

    QString msg;
    EXPECT_FALSE(AlertDBProc(msg));
    EXPECT_TRUE(msg.contains(QStringLiteral("系统初始化时更改非工资薪金表ZCID字段时出错！"))) << msg.toStdString();
    EXPECT_TRUE(msg.contains(QStringLiteral("blocked"))) << msg.toStdString();
    // SQLite can roll back a change of the schema. If the column stayed, the next start would find
    // it present and could skip setting the values.
    EXPECT_FALSE(FieldIsExist(QStringLiteral("FGZXJB"), QStringLiteral("ZCID"))) << "the column must not stay without its value";

    run(QStringLiteral("DROP TRIGGER block_fgzxjb"));
    // The second start passes the step that failed before and stops at a later one. ZCID being
    // filled below shows that a finished step is kept although the run as a whole fails.
    EXPECT_FALSE(AlertDBProc(msg));
    EXPECT_TRUE(msg.contains(QStringLiteral("创建企业年金表时出错！"))) << msg.toStdString();
    EXPECT_FALSE(TableIsExist(QStringLiteral("QYNJBBG"))) << "the copy must not stay without its indexes";
    EXPECT_EQ(scalar(QStringLiteral("SELECT ZCID FROM FGZXJB")).toInt(), 0);
    // The null test is needed beside the comparison with 0, because toInt() gives 0 for NULL as
    // well.
    EXPECT_FALSE(scalar(QStringLiteral("SELECT ZCID FROM FGZXJB")).isNull());

    run(QStringLiteral("DROP INDEX IX_QYNJBBG_1"));
    ASSERT_TRUE(AlertDBProc(msg)) << msg.toStdString();
    EXPECT_TRUE(TableIsExist(QStringLiteral("QYNJBBG")));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND "
                                    "tbl_name = 'QYNJBBG' AND name LIKE 'IX_%'")).toInt(), 2);
}

// Every table of the desktop database, change copies included (the receipt list and the migration
// helper are made by their code at run time). Each copy holds its table's columns and the two
// columns of the copy, which lead its key or end it.
TEST_F(Upgrade, NewDatabaseHoldsEveryTableAndEveryCopyHoldsItsTable) {
    // Names are in upper case because the final check compares them with upper(name). A table
    // added to the schema must be entered here, and in the second list when it has a change copy.
    static const char* const kTables[] = {
        "KJYWRXXB", "NSRJCXXZB", "NSRJCXXB", "GDTZZXXB", "WJRYJCXXB", "WJRYRCXXB", "ZCGZXJMXB", "WJRYXJMXB",
        "WJRYBZJEPJB", "QNYCXSR", "WZSGRSYJJB", "BFGZB", "TSHYGZXJB", "NTBCB", "JCHTBCB", "GPQQXQSRMXB", "FGZXJB",
        "QYNJB", "XSGZRSDB", "TQTXBTB", "KJSDSBGB", "KJSBHZB", "SBZB", "SBCB", "SBFB", "SBB", "FKB", "CZTFYJSEB",
        "SBMD5B", "PZB", "YHB", "QXFWB", "RZB", "SYS", "BLXXB", "GGB", "ZSXXB", "JKZHXX", "ZLXQGZTZS", "SWXZCFGZS",
        "SWXZCFJDS", "YQMXXX", "JKMXXX"};
    static const char* const kCopies[] = {
        "KJYWRXXB", "ZCGZXJMXB", "WJRYXJMXB", "WJRYBZJEPJB", "QNYCXSR", "WZSGRSYJJB", "BFGZB", "TSHYGZXJB", "NTBCB",
        "JCHTBCB", "GPQQXQSRMXB", "FGZXJB", "QYNJB", "XSGZRSDB", "TQTXBTB", "KJSDSBGB", "SBZB", "SBCB", "FKB",
        "CZTFYJSEB"};
    QString err;
    ASSERT_TRUE(CreateDesktopDatabase(work_.path(), err, wexotest::installSourceDir())) << err.toStdString();
    // Collects the names while they are checked, so the list can be used the other way round at
    // the end to find tables that nobody entered.
    QSet<QString> expected;
    for (const char* t : kTables) {
        expected << QString::fromLatin1(t);
        EXPECT_TRUE(TableIsExist(QString::fromLatin1(t))) << t;
    }
    for (const char* t : kCopies) {
        const QString base = QString::fromLatin1(t), copy = base + QStringLiteral("BG");
        expected << copy;
        ASSERT_TRUE(TableIsExist(copy)) << t;
        // Goes from the table to its copy: a column missing in the copy fails, while the copy may
        // hold more, such as its own two columns.
        for (const QString& c : TableFields(base)) EXPECT_TRUE(FieldIsExist(copy, c)) << copy.toStdString() << "." << c.toStdString();
        QStringList key;
        TADOQuery q;
        // Sorted by pk to get the true order of the key, which shape() gives up by sorting names.
        // The check below depends on that order: XZCS and XZZCLB have to stand together at one
        // end.
        ASSERT_TRUE(ExecADOQuery(QStringLiteral("SELECT upper(name) FROM pragma_table_info(:t) WHERE pk > 0 ORDER BY pk"),
                                 q, true, {TDBParam{QStringLiteral("t"), copy}}));
        for (; !q.Eof(); q.Next()) key << q.Fields(0).AsString();
        const QString k = key.join(u',');
        EXPECT_TRUE(k.startsWith(QLatin1String("XZCS,XZZCLB,")) || k.endsWith(QLatin1String(",XZCS,XZZCLB")))
            << copy.toStdString() << ": " << k.toStdString();
    }
    // nothing beyond the list
    TADOQuery all;
    ASSERT_TRUE(ExecADOQuery(QStringLiteral("SELECT upper(name) FROM sqlite_master WHERE type = 'table' AND "
                                            "name NOT LIKE 'sqlite%'"), all, true));
    for (; !all.Eof(); all.Next()) EXPECT_TRUE(expected.contains(all.Fields(0).AsString())) << all.Fields(0).AsString().toStdString();
}

// Databases left by a first start that ended half-way: without any table, or with the schema
// but without the default documents. The next start completes them.
TEST_F(Upgrade, IncompleteDatabaseIsCompletedOnOpen) {
    const QString schema = readAll(wexotest::installSourceDir() + QStringLiteral("AppComs/DB/WexoSchema.sql"));
    const struct {
        const char* name;
        QString script;
    } cases[] = {{"no tables", QString()}, {"no documents", schema}};
    // The first case leaves a database without tables. The second has the operator table already,
    // so loading the documents must not depend on tables having been made in the same start.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        wexotest::TempWorkDir dir;
        QString err;
        // Opens the database under its final name, without the .part stage, which gives the state
        // that a half-way start would have left there.
        ASSERT_TRUE(DBOpenDesktopDatabase(dir.path(), err));
        if (!c.script.isEmpty()) {
            ASSERT_TRUE(DBExecScript(c.script, err)) << err.toStdString();
        }
        DBCloseDatabase();

        ASSERT_TRUE(CreateDesktopDatabase(dir.path(), err, wexotest::installSourceDir())) << err.toStdString();
        expectWorkingDatabase();
        DBCloseDatabase();
    }
}

// A first start killed anywhere while it makes the database: the next start works and has
// every default document.
TEST_F(Upgrade, FirstStartKilledAnywhereIsFollowedByAStartThatWorks) {
    // Waits for "ready" so that the time to launch the process does not count in the delay before
    // the kill. A separate process is needed because a kill must run no destructor and no
    // rollback.
    auto startChild = [](QProcess& child, const QString& work) {
        child.start(QStringLiteral(DBUPGRADE_CHILD), {work, wexotest::installSourceDir()});
        ASSERT_TRUE(child.waitForStarted(10000));
        ASSERT_TRUE(child.waitForReadyRead(20000)) << child.readAllStandardError().toStdString();
        ASSERT_TRUE(child.readAllStandardOutput().startsWith("ready"));
    };
    // how long a whole creation takes here
    qint64 whole = 0;
    {
        wexotest::TempWorkDir dir;
        QProcess child;
        ASSERT_NO_FATAL_FAILURE(startChild(child, dir.path()));
        QElapsedTimer t;
        // Started after "ready", the same point from which the sleep before a kill counts, so the
        // percentages refer to the creation alone.
        t.start();
        ASSERT_TRUE(child.waitForFinished(60000));
        whole = t.elapsed();
        ASSERT_EQ(child.exitCode(), 0) << child.readAllStandardError().toStdString();
    }
    for (const int percent : {3, 10, 20, 30, 45, 60, 75, 90}) {
        SCOPED_TRACE(percent);
        wexotest::TempWorkDir dir;
        QProcess child;
        ASSERT_NO_FATAL_FAILURE(startChild(child, dir.path()));
        // Turns the percentage into a delay: with a whole creation of 400 ms, 30 percent gives 120
        // ms. The measured time lets the kills spread over the creation on fast and slow machines
        // alike.
        QThread::msleep(static_cast<unsigned long>(whole * percent / 100));
        child.kill();  // SIGKILL: no clean-up of any kind
        ASSERT_TRUE(child.waitForFinished(10000));

        QString err;
        ASSERT_TRUE(CreateDesktopDatabase(dir.path(), err, wexotest::installSourceDir())) << err.toStdString();
        expectWorkingDatabase();
        DBCloseDatabase();
        // The unfinished build must be cleared away or used up by the next start, wherever in the
        // creation the kill came.
        EXPECT_FALSE(QFile::exists(dir.file(QStringLiteral("Data/Data.db.part"))));
    }
}

// The taxpayers' data is readable by the user alone, also in a database an earlier version made
// readable by everyone.
TEST_F(Upgrade, DatabaseAndItsFolderArePrivateToTheUser) {
    const QFile::Permissions file = QFile::ReadOwner | QFile::WriteOwner;
    const QFile::Permissions folder = file | QFile::ExeOwner;
    // On Unix, Qt also reports the rights of the current user in the User flags. They are masked
    // out so that the comparison covers owner, group and others.
    auto mode = [](const QString& f) { return QFile::permissions(f) & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser); };
    const QString db = work_.file(QStringLiteral("Data/Data.db"));
    QString err;
    ASSERT_TRUE(CreateDesktopDatabase(work_.path(), err, wexotest::installSourceDir())) << err.toStdString();
    run(QStringLiteral("INSERT INTO SYS (TableName, kjywrbm, MaxID) VALUES ('T', 'A', 1)"));  // the log file is there
    // The log files exist while a connection in write-ahead mode is open, so they are checked
    // before the database is closed. They hold the same data as the database and need the same
    // mode.
    for (const QString& f : {db, db + QStringLiteral("-wal"), db + QStringLiteral("-shm")}) {
        ASSERT_TRUE(QFile::exists(f)) << f.toStdString();
        EXPECT_EQ(mode(f), file) << f.toStdString();
    }
    EXPECT_EQ(mode(work_.file(QStringLiteral("Data"))), folder);
    DBCloseDatabase();

    // Sets the state of an earlier version: 0644 for the file and 0755 for the folder. The next
    // start has to bring them back to 0600 and 0700.
    const QFile::Permissions open = file | QFile::ReadGroup | QFile::ReadOther;
    ASSERT_TRUE(QFile::setPermissions(db, open));
    ASSERT_TRUE(QFile::setPermissions(work_.file(QStringLiteral("Data")), open | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther));
    ASSERT_TRUE(CreateDesktopDatabase(work_.path(), err, wexotest::installSourceDir())) << err.toStdString();
    EXPECT_EQ(mode(db), file);
    EXPECT_EQ(mode(work_.file(QStringLiteral("Data"))), folder);
}

namespace {

// What a data migration killed half-way left in the Data folder: the start undoes it and tells
// the user, and a database moved aside is put back instead of a new empty one made in its place.
TEST(InterruptedMigration, StartUndoesWhatAKilledMigrationLeft) {
    // The flags choose the leftovers to build; the note is the exact text expected. Putting back
    // the backup names the file used, the other two cases just report that the original database
    // was restored.
    const struct {
        const char* name;
        bool databaseThere;      // Data.db is where it belongs
        bool linkedBackup;       // 000.bk is a second name of Data.db, taken for a swap that never happened
        const char* note;
    } cases[] = {
        {"a stage beside the database", true, false, "上次数据升级未完成，已恢复原数据库。"},
        {"a backup link taken, the swap not done", true, true, "上次数据升级未完成，已恢复原数据库。"},
        {"the database moved aside, not replaced", false, false, "上次数据升级未完成，已用备份文件001.bk恢复原数据库。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        wexotest::TempWorkDir dir;
        QString err;
        ASSERT_TRUE(CreateDesktopDatabase(dir.path(), err, wexotest::installSourceDir())) << err.toStdString();
        TADOQuery q;
        // Marks the user's database: had an empty one been made in its place, the query for KEPT
        // would find no row and give 0 instead of 7.
        ASSERT_TRUE(ExecADOQuery(QStringLiteral("INSERT INTO SYS (TableName, kjywrbm, MaxID) VALUES ('KEPT', 'A', 7)"), q, false));
        // Closing the last connection writes the log back into Data.db, so a copy, link or rename
        // of that one file carries the row.
        DBCloseDatabase();
        const QString db = dir.file(QStringLiteral("Data/Data.db"));
        const QString data = dir.file(QStringLiteral("Data/"));
        wexotest::writeFile(data, QStringLiteral("Data.db.stage"), "half a database");
        wexotest::writeFile(data, QStringLiteral("Data.db.stage-journal"), "x");
        // an older backup, written before the one of the run
        QFile::copy(db, data + QStringLiteral("000.bk"));
        {
            QFile older(data + QStringLiteral("000.bk"));
            ASSERT_TRUE(older.open(QIODevice::ReadWrite));
            // Three days older than the backup of the interrupted run. In the third case both
            // 000.bk and 001.bk hold the marked row, so it is the note naming 001.bk that shows
            // which one was taken.
            ASSERT_TRUE(older.setFileTime(QDateTime::currentDateTime().addDays(-3), QFileDevice::FileModificationTime));
        }
        if (c.linkedBackup) {
            QFile::remove(data + QStringLiteral("000.bk"));
            // A hard link, not a copy: both names lead to the same file, which is how the start
            // can tell that the swap did not happen.
            ASSERT_EQ(::link(QFile::encodeName(db).constData(), QFile::encodeName(data + QStringLiteral("000.bk")).constData()), 0);
        }
        if (!c.databaseThere) ASSERT_TRUE(QFile::rename(db, data + QStringLiteral("001.bk")));

        QString note;
        ASSERT_TRUE(CreateDesktopDatabase(dir.path(), err, wexotest::installSourceDir(), &note)) << err.toStdString();
        EXPECT_EQ(note, QString::fromUtf8(c.note));
        EXPECT_EQ(scalar(QStringLiteral("SELECT MaxID FROM SYS WHERE TableName = 'KEPT'")).toInt(), 7);
        DBCloseDatabase();
        QStringList left = QDir(data).entryList(QDir::Files);
        // The log files are taken out of the list because whether they remain after closing says
        // nothing about the repair.
        left.removeAll(QStringLiteral("Data.db-wal"));
        left.removeAll(QStringLiteral("Data.db-shm"));
        // The linked name goes, since it was no backup of its own, while the older 000.bk stays.
        // 001.bk is missing in the third case because it became Data.db again, and the stage files
        // are gone in all three.
        EXPECT_EQ(left, c.linkedBackup ? QStringList{QStringLiteral("Data.db")}
                                       : QStringList({QStringLiteral("000.bk"), QStringLiteral("Data.db")}));
        // a start with nothing left over says nothing
        ASSERT_TRUE(CreateDesktopDatabase(dir.path(), err, wexotest::installSourceDir(), &note));
        // The same variable still held the first message, so an empty note shows that the call
        // clears it when there is nothing to undo.
        EXPECT_TRUE(note.isEmpty());
        DBCloseDatabase();
    }
}

}  // namespace
