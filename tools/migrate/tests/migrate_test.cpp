/*
 * Tests the migration from its path helpers and script rules, through whole runs and refused ones,
 * to the database readers, the removal of the older installation and the wizard. A run test lays
 * out the older installation, gives a TThink its callbacks and OldDatabasePath, calls RunMigration
 * and reads the outcome back from the new database. Tests of a refusal take a signature or digest
 * of the new database first, compare it afterwards and mostly list the Data folder too, so that a
 * leftover working file shows. The callbacks write into locals of the test, which have to live as
 * long as the run. Answers to questions are queued in ScriptedAnswers before the call that asks
 * them.
 */
#include "MigrateFixture.h"

#include "f_Danger.h"
#include "f_MigrateUtils.h"
#include "f_OldDbReader.h"
#include "f_Think.h"
#include "f_TransferGuide.h"

#include "Tessel.h"
#include "f_DateUtils.h"
#include "f_SysUnit.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QThread>

#include <algorithm>

#include <sys/stat.h>

using namespace hoxtest;

namespace {

// ---------------------------------------------------------------------------------------------
// Helpers and the script's rules

TEST(MigrateUtils, PathsAndBackupNames)
{
    // The separator added is a forward slash, whatever the function's name says. Blanks around the
    // path go first, and a text of blanks alone stays empty instead of turning into the root
    // folder.
    EXPECT_EQ(AddTrailingBackslash(QStringLiteral("  /a/b  ")), QStringLiteral("/a/b/"));
    EXPECT_EQ(AddTrailingBackslash(QStringLiteral("/a/b/")), QStringLiteral("/a/b/"));
    EXPECT_EQ(AddTrailingBackslash(QStringLiteral("   ")), QString());
    wexotest::TempWorkDir d;
    EXPECT_EQ(NextBackupFileName(d.path()), d.file("000.bk"));
    // Ten files, 000.bk to 009.bk, use up the decimal digits of the last place, so the next name
    // shows how the count goes on: with the letter A, not with 010.
    for (int i = 0; i < 10; ++i)
        wexotest::writeFile(d.path(), QStringLiteral("%1.bk").arg(i, 3, 10, QLatin1Char('0')), "x");
    EXPECT_EQ(NextBackupFileName(d.path()), d.file("00A.bk"));
}

TEST(MigrateUtils, RemoveDirTreeDescendsIntoReadOnlyFolders)
{
    wexotest::TempWorkDir d;
    wexotest::writeFile(d.path(), QStringLiteral("t/a/b/file.txt"), "x");
    // On Linux an entry is deleted by the right to write to its folder, so the read-only t/a
    // protects b from an ordinary user until its permissions are changed. The read-only file
    // covers the same for files.
    QFile::setPermissions(d.file("t/a/b/file.txt"), QFile::ReadOwner);
    QFile::setPermissions(d.file("t/a"), QFile::ReadOwner | QFile::ExeOwner);
    EXPECT_TRUE(RemoveDirTree(d.file("t")));
    EXPECT_TRUE(QDir(d.file("t")).isEmpty());
    EXPECT_TRUE(QFileInfo::exists(d.file("t")));     // it was not empty to begin with
    EXPECT_TRUE(DeleteFolder(d.file("t")));
    EXPECT_FALSE(QFileInfo::exists(d.file("t")));
    // Removing what is no longer there is reported as false, and so is an empty path, which must
    // not be taken for the current folder.
    EXPECT_FALSE(RemoveDirTree(d.file("t")));
    EXPECT_FALSE(DeleteFolder(QString()));
}

TEST(MigrateScript, ProgressPercentages)
{
    // Alter i of N and statement j of n count from zero, and the result is 100 * (i + (j + 1) / n)
    // / N. For 0, 3, 0, 2 that is 100 * 0.5 / 3 = 16.67, shown as 17. An alter without statements
    // comes as j = -1, n = 0 and counts as one whole alter: 100 * 1 / 4 = 25.
    struct { int i, N, j, n, p; } cases[] = {
        {0, 3, 0, 2, 17},    // 16.67
        {0, 8, 0, 1, 12},    // 12.5 goes to the even 12
        {2, 8, 0, 1, 38},    // 37.5 goes to 38
        {0, 2, 0, 4, 12},    // 12.5
        {1, 2, 3, 4, 100},
        {0, 4, -1, 0, 25},   // an alter without statements
    };
    for (const auto& c : cases)
        EXPECT_EQ(AlterProgress(c.i, c.N, c.j, c.n), c.p) << c.i << "/" << c.N << " " << c.j << "/" << c.n;
}

TEST(MigrateScript, ElementsAndDefaults)
{
    wexotest::TempWorkDir d;
    // The sample has no welcome and no done text, so the defaults must appear, and its attributes
    // carry "false" and an empty text to show that their values do not matter.
    wexotest::writeFile(d.path(), QStringLiteral("alters.alt"),
                        "<x><NewDataInfo><RelativePath>\\AppComs\\DBConfig.app</RelativePath></NewDataInfo>"
                        "<alters><alter><desc>一</desc><sqls><sql except=\"false\">A</sql><sql for=\"\">B</sql><sql/></sqls></alter>"
                        "<alter><desc>二</desc><sqls/></alter></alters><del>anyway</del></x>");
    TThink t(d.path());
    ASSERT_TRUE(t.ScriptLoaded()) << t.ScriptError().toStdString();
    // The script's path is written with backslashes and a leading one; it has to come out relative
    // and with forward slashes, to be joined to the installation's folder.
    EXPECT_EQ(t.Script().ConfigPath, QStringLiteral("AppComs/DBConfig.app"));
    ASSERT_EQ(t.Script().Alters.size(), 2u);
    const auto& s = t.Script().Alters[0].Sqls;
    // The empty <sql/> is kept as a third statement with an empty text; it is not dropped, so it
    // counts in the number of statements.
    ASSERT_EQ(s.size(), 3u);
    EXPECT_TRUE(s[0].Except);   // only the presence counts
    EXPECT_FALSE(s[0].For);
    EXPECT_TRUE(s[1].For);
    EXPECT_TRUE(s[2].Text.isEmpty());
    EXPECT_EQ(t.GetWelcomeText(), QStringLiteral("欢迎使用！"));
    EXPECT_EQ(t.GetDoneText(), QStringLiteral("升级完毕！"));
    EXPECT_EQ(t.Script().Del, QStringLiteral("anyway"));

    // XML that is not well formed must end in a refusal, not in a run with an empty list of
    // alters, which would be a valid script.
    wexotest::writeFile(d.path(), QStringLiteral("alters.alt"), "<x><unclosed>");
    TThink broken(d.path());
    EXPECT_FALSE(broken.ScriptLoaded());
    EXPECT_FALSE(broken.RunMigration());
}

// ---------------------------------------------------------------------------------------------
// Runs

TEST_F(MigrateTest, OlderInstallationTakenOver)
{
    makeOldInstallation();
    const QString before = signature(newDb);
    TThink t(fresh.path());
    ASSERT_TRUE(t.ScriptLoaded());
    QStringList messages, steps;
    QList<int> progress;
    t.OnMessage = [&](const QString& m) { messages << m; };
    t.OnStep = [&](const QString& s) { steps << s; };
    t.OnProgress = [&](const QString&, int p) { progress << p; };
    bool renumbered = false;
    // The fixed time stamp makes the new numbers predictable. The assignment inside the return
    // does two things: the run learns of a failure, and the test learns that the hook was called
    // and succeeded.
    t.OnAfterMigration = [&](TDBConnection* con, QString& err) { return renumbered = RenumberForeignCertificates(con, err, QStringLiteral("20260101120000000")); };
    t.OldDatabasePath = oldDb;
    ASSERT_TRUE(t.RunMigration()) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(renumbered);
    EXPECT_EQ(messages.value(0), QStringLiteral("纳税人识别号：110101000000001\r\n单位名称：甲单位"));
    EXPECT_EQ(progress.last(), 100);
    EXPECT_EQ(steps.first(), QStringLiteral("外籍人员信息"));

    // the new database was kept as the backup, the older one put in its place
    EXPECT_EQ(t.BackupFile(), fresh.file("Data/000.bk"));
    // The backup is the database that the new installation had before the run, not a copy of the
    // older one.
    EXPECT_EQ(signature(fresh.file("Data/000.bk")), before);
    EXPECT_FALSE(QFileInfo::exists(newDb + QStringLiteral(".stage")));
    EXPECT_FALSE(QFileInfo::exists(newDb + QStringLiteral(".compact")));
    // rows that were only in the older database's -wal file came along
    EXPECT_EQ(scalar(newDb, QStringLiteral("SELECT count(*) FROM KJYWRXXB")).toInt(), 2);
    // NEW is the agent the new database held before the run. Its absence shows that the older data
    // replaced the content and was not merged into it.
    EXPECT_EQ(scalar(newDb, QStringLiteral("SELECT count(*) FROM KJYWRXXB WHERE KJYWRBM = 'NEW'")).toInt(), 0);
    // the script ran: the column the renumbering needs, the old default documents gone
    EXPECT_EQ(scalar(newDb, QStringLiteral("SELECT count(*) FROM WJRYJCXXB WHERE SFXZ = 1")).toInt(), 2);
    EXPECT_EQ(scalar(newDb, QStringLiteral("SELECT count(*) FROM pzb WHERE KJYWRBM = '999'")).toInt(), 0);
    // One row remains beside the deleted default ones, so the script's deletion did not simply
    // empty the table.
    EXPECT_EQ(scalar(newDb, QStringLiteral("SELECT count(*) FROM pzb")).toInt(), 1);
    EXPECT_EQ(scalar(newDb, QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
    // passwords that are no salted hashes emptied, hashes kept
    EXPECT_EQ(t.EmptiedPasswords(), 1);
    EXPECT_EQ(scalar(newDb, QStringLiteral("SELECT mm FROM yhb WHERE yhm = 'op1'")).toString(), QString());
    EXPECT_TRUE(IsPasswordHash(scalar(newDb, QStringLiteral("SELECT mm FROM yhb WHERE yhm = 'admin'")).toString()));

    // foreigners renumbered per agent in every table; the resident with that number kept it
    const QString a1 = scalar(newDb, QStringLiteral("SELECT ZZHM FROM WJRYJCXXB WHERE KJYWRBM = 'A1'")).toString();
    // A1 and A2 are read apart because the renumbering works per agent: the same time stamp goes
    // into both numbers, and they must still differ.
    const QString a2 = scalar(newDb, QStringLiteral("SELECT ZZHM FROM WJRYJCXXB WHERE KJYWRBM = 'A2'")).toString();
    EXPECT_TRUE(a1.startsWith(QStringLiteral("F20260101120000000"))) << a1.toStdString();
    EXPECT_NE(a1, a2);
    // From here on the same number is looked for in the other tables under the same agent. A table
    // left out would break the link between a person and that person's rows.
    EXPECT_EQ(scalar(newDb, QStringLiteral("SELECT ZZHM FROM NSRJCXXZB WHERE KJYWRBM = 'A1' AND ZZLX = 2")).toString(), a1);
    EXPECT_EQ(scalar(newDb, QStringLiteral("SELECT ZZHM FROM NSRJCXXZB WHERE KJYWRBM = 'A2' AND ZZLX = 2")).toString(), a2);
    EXPECT_EQ(scalar(newDb, QStringLiteral("SELECT ZZHM FROM WJRYRCXXB WHERE KJYWRBM = 'A1'")).toString(), a1);
    EXPECT_EQ(scalar(newDb, QStringLiteral("SELECT ZZHM FROM ZCGZXJMXB WHERE KJYWRBM = 'A2'")).toString(), a2);
    // Rows with ZZLX = 1 carry P123 as well and have to keep it; a renumbering that matched on
    // ZZHM alone would change them too.
    EXPECT_EQ(scalar(newDb, QStringLiteral("SELECT ZZHM FROM NSRJCXXZB WHERE ZZLX = 1")).toString(), QStringLiteral("P123"));
    EXPECT_EQ(scalar(newDb, QStringLiteral("SELECT ZZHM FROM ZCGZXJMXB WHERE ZZLX = 1")).toString(), QStringLiteral("P123"));
    EXPECT_EQ(scalar(newDb, QStringLiteral("SELECT GXBZ FROM NSRJCXXZB WHERE KJYWRBM = 'A2' AND ZZLX = 2")).toInt(), 1);
    // the older installation is untouched
    EXPECT_TRUE(QFileInfo::exists(oldDb));

    // a second run takes the next backup number
    TThink again(fresh.path());
    // No callback is set here, so this also shows that a run does without them. 000.bk exists from
    // the first run and must not be overwritten.
    again.OldDatabasePath = oldDb;
    ASSERT_TRUE(again.RunMigration());
    EXPECT_EQ(again.BackupFile(), fresh.file("Data/001.bk"));
}

// Each failure of a run leaves the new installation's database as it was.
TEST_F(MigrateTest, FailuresLeaveTheNewDatabase)
{
    makeOldInstallation();
    const QString before = signature(newDb);
    // Guards the comparisons below: the signature has to show the new database's own agent, or a
    // database replaced by the older one might go unnoticed.
    ASSERT_TRUE(before.endsWith(QStringLiteral(" NEW")));
    // `prepare` spoils one thing in an otherwise complete set-up. An empty `message` accepts
    // whatever text the failure brings, for the cases where the wording comes from a failed
    // statement.
    struct Case {
        const char* name;
        std::function<void()> prepare;
        QString message;   // the failure text starts with it
        bool declined = false;
    };
    // The pending row of the last case is dated with the current accounting month, so the case
    // does not depend on the day on which the test runs.
    const QString month = GetAccountantYM(Now());
    std::vector<Case> cases = {
        {"no older database", [&] { QFile::rename(oldDb, oldDb + ".x"); }, QStringLiteral("原数据库文件不存在。")},
        {"no configuration", [&] { QFile::remove(fresh.file("AppComs/DBConfig.app")); }, QStringLiteral("新数据库配置文件不存在。")},
        {"configuration not ours", [&] { wexotest::writeFile(fresh.path(), QStringLiteral("AppComs/DBConfig.app"), "plain"); },
         QStringLiteral("新数据库配置文件无法解密。")},
        {"another database type", [&] { writeConfig(QStringLiteral("ORACLE"), QStringLiteral("x")); }, QStringLiteral("新数据库的类型ORACLE")},
        {"statement fails", [&] { writeScript(QStringLiteral("<alter><desc>d</desc><sqls><sql>CREATE TABLE KEPT(x)</sql><sql>BROKEN SQL</sql></sqls></alter>")); },
         QString()},
        {"renumbering fails", [&] { writeScript(QStringLiteral("<alter><desc>d</desc><sqls><sql>DROP TABLE WJRYJCXXB</sql></sqls></alter>")); },
         QString()},
        {"declined question", [&] {
             // The answer is queued before the run because the question comes up inside
             // RunMigration, through OnAskPending. The script has no alters, so nothing else can
             // stop this run.
             writeScript(QString());
             ScriptedAnswers::push(false);
         }, QStringLiteral("升级数据库中存在已申报未反馈数据。"), true},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        // a fresh older database and configuration for each case
        QFile::remove(oldDb);
        // The first case moves the older database to the name with .x. The -wal and -shm files
        // have to go as well: SQLite finds a log by its name alone and would look at an old one
        // beside the newly made database.
        QFile::remove(oldDb + ".x");
        QFile::remove(oldDb + "-wal");
        QFile::remove(oldDb + "-shm");
        // Only the declined case gets a row for SBZB; in the others no pending data may bring up
        // the question and hide the failure under test.
        makeOldInstallation(c.declined ? QStringLiteral("INSERT INTO SBZB (KJYWRBM, WYSBH, SBYF, SBBZ, SBFK) VALUES ('A1', 'W1', '%1', 1, 0)").arg(month) : QString());
        // Earlier cases delete or overwrite the configuration, so each case starts with a valid
        // one. The type MSACCESS stands beside the path of an SQLite file, and the run accepts
        // this pair.
        writeConfig(QStringLiteral("MSACCESS"), QStringLiteral("Data/Data.db"));
        // Neither QFile::copy nor QFile::rename replaces an existing file, so the script of the
        // previous case is removed before the fresh one takes its name.
        QFile::copy(wexotest::installSourceDir() + QStringLiteral("alters.alt"), fresh.file("alters.alt.src"));
        QFile::remove(fresh.file("alters.alt"));
        QFile::rename(fresh.file("alters.alt.src"), fresh.file("alters.alt"));
        // Comes after all the resets, which would otherwise undo what the case has spoilt.
        c.prepare();
        TThink t(fresh.path());
        QStringList messages;
        t.OnMessage = [&](const QString& m) { messages << m; };
        // The case that drops WJRYJCXXB depends on this hook: the script itself succeeds there,
        // and the renumbering is the step that misses the table.
        t.OnAfterMigration = [&](TDBConnection* con, QString& err) { return RenumberForeignCertificates(con, err); };
        t.OnAskPending = [&] { return AskPendingFeedback(nullptr); };
        t.OldDatabasePath = oldDb;
        EXPECT_FALSE(t.RunMigration());
        ASSERT_FALSE(messages.isEmpty());
        if (!c.message.isEmpty()) {
            EXPECT_TRUE(messages.last().startsWith(c.message)) << messages.last().toStdString();
        }
        // Declined tells the user's "no" from a failure; RunMigration returns false for both.
        EXPECT_EQ(t.Declined(), c.declined);
        // A backup would mean that the exchange of the databases had begun before the failure.
        EXPECT_FALSE(QFileInfo::exists(fresh.file("Data/000.bk")));
        EXPECT_EQ(signature(newDb), before);
        // The filter also catches names that only contain .stage, such as the log files of the
        // stage.
        EXPECT_EQ(QDir(fresh.file("Data")).entryList(QDir::Files).filter(QStringLiteral(".stage")).size(), 0);
    }
}

// Each check of the migrated copy passes on a sound copy and fails, with its message, on the
// copy spoilt for it.
TEST(MigrationChecks, EachCheckFailsOnItsCase)
{
    // `spoil` changes the file from outside SQLite, so it must get a closed database with its
    // whole content in the one file.
    struct Case {
        const char* check;
        std::function<void(const QString& file)> spoil;   // the closed database file
    };
    const std::vector<Case> cases = {
        {"quick_check", [](const QString& file) {
             // a page of the table's tree overwritten
             QFile f(file);
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             // Makes sure that the write below hits existing pages and does not merely lengthen
             // the file.
             ASSERT_GT(f.size(), 8 * 4096);
             // With pages of 4096 bytes the offset 16384 is the start of page 5, as SQLite counts
             // from 1. Page 1 with the header and the schema stays whole, so the file can still be
             // opened and the damage is left for the check to find.
             f.seek(4 * 4096);
             f.write(QByteArray(4096, 'x'));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.check);
        wexotest::TempWorkDir d;
        const QString file = d.file("copy.db");
        const QString con = QStringLiteral("HoxTestCheck");
        QString err;
        ASSERT_TRUE(DBOpenDatabase(file, err, con)) << err.toStdString();
        // The DELETE journal mode keeps the rows in the database file and out of a -wal file. Each
        // X is a number padded to 100 digits, so 500 rows take at least 50000 bytes, more than the
        // eight pages (32768 bytes) that the spoiling asks for.
        exec(con, QStringLiteral("PRAGMA journal_mode=DELETE; CREATE TABLE T (ID INTEGER PRIMARY KEY, X TEXT);"
                                 "CREATE INDEX IX_T ON T (X);"
                                 "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 500) "
                                 "INSERT INTO T (X) SELECT printf('%0100d', i) FROM n"));
        QString failure, detail;
        // The sound copy has to pass the whole list first; only then can a later failure be put
        // down to the spoilt page.
        EXPECT_TRUE(RunMigrationChecks(MigratedCopyChecks(), DBConnection(con), failure, detail)) << detail.toStdString();
        // Closed before the file is overwritten: an open connection could answer from pages it had
        // already read, or write its own state over the damage.
        ASSERT_TRUE(DBCloseWhole(con, err)) << err.toStdString();
        DBCloseDatabase(con);

        c.spoil(file);
        // The check is found by its name, so renaming one makes the search end at end(), which the
        // assertion catches before `check` is used. The calls of MigratedCopyChecks must all give
        // the same container, as their iterators are compared.
        const auto check = std::find_if(MigratedCopyChecks().begin(), MigratedCopyChecks().end(),
                                        [&](const TMigrationCheck& m) { return m.Name == QLatin1String(c.check); });
        ASSERT_NE(check, MigratedCopyChecks().end());
        ASSERT_TRUE(DBOpenDatabase(file, err, con)) << err.toStdString();
        EXPECT_FALSE(check->Passes(DBConnection(con), detail));
        EXPECT_FALSE(detail.isEmpty());
        // The full list is run as well: the text in `failure` must be that of this check, so none
        // before it may fail on the same damage.
        EXPECT_FALSE(RunMigrationChecks(MigratedCopyChecks(), DBConnection(con), failure, detail));
        EXPECT_EQ(failure, check->Failure);
        DBCloseDatabase(con);
    }
}

// The checks run on the compacted copy, in their order: the first that fails stops the run with
// its message, the later ones are not run, and the new database stays as it was.
TEST_F(MigrateTest, AFailingCheckStopsTheRunWithItsMessage)
{
    makeOldInstallation();
    const QString before = signature(newDb);
    TThink t(fresh.path());
    // `ran` records the order in which the added checks are called; the messages alone would not
    // show a later check that ran and passed.
    QStringList messages, ran;
    t.OnMessage = [&](const QString& m) { messages << m; };
    // fails on what the older database brought: it reads the copy
    t.CopyChecks.push_back({QStringLiteral("no A1"), QStringLiteral("迁移后的数据库中有扣缴义务人A1。"),
                            [&](TDBConnection* copy, QString& detail) {
                                // Noted before the query, so the call is recorded even if the
                                // statement fails. In that case the check returns false too, with
                                // the reason in `detail`.
                                ran << QStringLiteral("no A1");
                                TADOQuery q(copy);
                                if (!ExecADOQuery(QStringLiteral("SELECT count(*) FROM KJYWRXXB WHERE KJYWRBM = 'A1'"), q,
                                                  true, false, detail))
                                    return false;
                                q.First();
                                // The older database brings A1, so the count is above zero and the
                                // check fails by design. That the row is found also proves that
                                // the check sees the migrated data.
                                return q.Fields(0).AsInteger() == 0;
                            }});
    // This one would pass, so its message could never appear; only its name in `ran` would betray
    // that the run went on after the failure.
    t.CopyChecks.push_back({QStringLiteral("later"), QStringLiteral("不应出现。"), [&](TDBConnection*, QString&) {
                                ran << QStringLiteral("later");
                                return true;
                            }});
    t.OldDatabasePath = oldDb;
    EXPECT_FALSE(t.RunMigration());
    // With no messages the index is -1, for which value() gives an empty text; the comparison then
    // fails, where last() on an empty list would stop the program.
    EXPECT_EQ(messages.value(messages.size() - 1), QStringLiteral("迁移后的数据库中有扣缴义务人A1。"));
    EXPECT_EQ(ran, QStringList{QStringLiteral("no A1")});
    EXPECT_EQ(signature(newDb), before);
    EXPECT_EQ(QDir(fresh.file("Data")).entryList(QDir::Files), QStringList{QStringLiteral("Data.db")});
}

// The new database open in another connection (the client still running) is not swapped
// away under it: the run stops with nothing changed.
TEST_F(MigrateTest, NewDatabaseInUseIsLeftAlone)
{
    makeOldInstallation();
    const QString before = signature(newDb);
    QString err;
    // This connection stays open during the whole refused run and plays the client that still
    // works with the database.
    ASSERT_TRUE(DBOpenDatabase(newDb, err, QStringLiteral("HoxTestClient"))) << err.toStdString();
    const QStringList messages = refusedRun(oldDb);
    EXPECT_EQ(messages.value(messages.size() - 1), QStringLiteral("目标数据库正在使用中。"));
    // Closed before the folder is listed, since an open connection may keep -wal and -shm files
    // beside the database and the list must hold Data.db alone.
    DBCloseDatabase(QStringLiteral("HoxTestClient"));
    EXPECT_EQ(signature(newDb), before);
    EXPECT_EQ(QDir(fresh.file("Data")).entryList(QDir::Files), QStringList{QStringLiteral("Data.db")});
}

// The migrated database is the user's alone from the moment its stage is made, whatever the
// process's umask lets others have, and so are its log files and the backup.
TEST_F(MigrateTest, MigratedDatabaseIsTheUsersAloneFromItsFirstByte)
{
    makeOldInstallation();
    // Under the umask 022 a file created with the usual 0666 becomes 0644, and 0644 & 077 leaves
    // 044. The zeros expected below can therefore come only from the migration's own care for the
    // permissions.
    const mode_t umaskBefore = ::umask(022);
    const auto othersMay = [](const QString& file) {
        struct stat st {};
        // A failed stat leaves the mode at zero, which would look like a file closed to others, so
        // the failure has to be reported here. ASSERT cannot be used in a lambda that returns a
        // value.
        EXPECT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0) << file.toStdString();
        return st.st_mode & 077;
    };
    TThink t(fresh.path());
    QStringList messages;
    t.OnMessage = [&](const QString& m) { messages << m; };
    int seen = 0;
    t.OnStart = [&] {
        // the stage, open and being migrated
        const QString stage = DBStageFileName(newDb);
        EXPECT_EQ(othersMay(stage), 0u);
        // The log exists only if the stage is in WAL mode and has been used, so its absence is no
        // failure.
        if (QFileInfo::exists(stage + QStringLiteral("-wal"))) {
            EXPECT_EQ(othersMay(stage + QStringLiteral("-wal")), 0u);
        }
        // Proves that the callback ran; without this count the checks inside it could be skipped
        // unnoticed.
        ++seen;
    };
    t.OldDatabasePath = oldDb;
    // The result is kept until the umask is restored: the umask belongs to the whole process, and
    // ASSERT_TRUE leaves the test at once when it fails.
    const bool ran = t.RunMigration();
    ::umask(umaskBefore);
    ASSERT_TRUE(ran) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(seen, 1);
    EXPECT_EQ(othersMay(newDb), 0u);
    EXPECT_EQ(othersMay(fresh.file("Data/000.bk")), 0u);
}

// A folder that holds the stage's name is no file of a migration: the tool's start names it and
// leaves it, and a migration is refused with that reason before anything is touched, never
// blamed on the older database.
TEST_F(MigrateTest, AFolderUnderTheStagesNameIsNamedAndLeftAlone)
{
    makeOldInstallation();
    const QString before = signature(newDb);
    // Writing a file below Data.db.stage turns the name the stage needs into a folder, with
    // content whose loss would show.
    wexotest::writeFile(fresh.path(), QStringLiteral("Data/Data.db.stage/mine.txt"), "the clerk's");
    const QString told = QStringLiteral("数据库目录中的%1不是本系统的文件，未删除；将它移走或改名之前，无法进行数据迁移。")
                             .arg(fresh.file("Data/Data.db.stage"));
    TThink start(fresh.path());
    QString note, err;
    // Finding the foreign folder is no error of the start: the call succeeds and the text comes in
    // `note`, while the run further down is refused with the same text.
    ASSERT_TRUE(start.RecoverInterruptedRun(note, err)) << err.toStdString();
    EXPECT_EQ(note, told);
    const QStringList messages = refusedRun(oldDb);
    EXPECT_EQ(messages.value(messages.size() - 1), told);
    EXPECT_EQ(signature(newDb), before);
    // The listing includes folders here, unlike in the other tests, because the entry that has to
    // survive is one.
    EXPECT_EQ(QDir(fresh.file("Data")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name),
              QStringList({QStringLiteral("Data.db"), QStringLiteral("Data.db.stage")}));
    EXPECT_EQ(readAll(fresh.file("Data/Data.db.stage/mine.txt")), QByteArray("the clerk's"));
}

// The statements' flags: `except` tolerates a failure, `for` runs only right after one.
TEST_F(MigrateTest, ExceptAndForStatements)
{
    makeOldInstallation();
    // `made` names the tables that must exist afterwards; T1 and T2 are both looked up, so a
    // statement that ran wrongly shows too. In the first case BAD fails, the next `for` makes T1,
    // and this success ends the chain, so T2 is not made.
    struct { const char* name; QString sqls; QStringList made; } cases[] = {
        {"for after a failed except runs", QStringLiteral("<sql except=\"\">BAD</sql><sql for=\"\">CREATE TABLE T1(x)</sql><sql for=\"\">CREATE TABLE T2(x)</sql>"), {"T1"}},
        {"for after a successful except is skipped", QStringLiteral("<sql except=\"\">CREATE TABLE T1(x)</sql><sql for=\"\">CREATE TABLE T2(x)</sql>"), {"T1"}},
        {"first statement for is skipped", QStringLiteral("<sql for=\"\">CREATE TABLE T1(x)</sql><sql>CREATE TABLE T2(x)</sql>"), {"T2"}},
        {"empty except lets for run", QStringLiteral("<sql except=\"\"></sql><sql for=\"\">CREATE TABLE T1(x)</sql>"), {"T1"}},
        {"failed except for keeps the flag", QStringLiteral("<sql except=\"\">BAD</sql><sql for=\"\" except=\"\">BAD2</sql><sql for=\"\">CREATE TABLE T2(x)</sql>"), {"T2"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A second alter without statements follows each time, so the last percentage is reported
        // by an alter that has nothing to execute.
        writeScript(QStringLiteral("<alter><desc>d</desc><sqls>%1</sqls></alter><alter><desc>e</desc><sqls/></alter>").arg(c.sqls));
        TThink t(fresh.path());
        QStringList messages;
        QList<int> progress;
        t.OnMessage = [&](const QString& m) { messages << m; };
        t.OnProgress = [&](const QString&, int p) { progress << p; };
        // The same older database serves all cases. Each run puts a newly migrated copy of it in
        // place of the new one, so a table made by one case is gone in the next.
        t.OldDatabasePath = oldDb;
        ASSERT_TRUE(t.RunMigration()) << messages.join(QLatin1Char('|')).toStdString();
        for (const char* table : {"T1", "T2"})
            EXPECT_EQ(scalar(newDb, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = '%1'").arg(QLatin1String(table))).toInt(),
                      c.made.contains(QLatin1String(table)) ? 1 : 0) << table;
        EXPECT_EQ(progress.last(), 100);   // the alter without statements reports once, at its end
    }
}

TEST_F(MigrateTest, NoAltersRunsAndDeletesTheBackupWhenAsked)
{
    makeOldInstallation();
    // The first argument leaves the script without alters, the second asks for the backup to be
    // deleted once the run has succeeded.
    writeScript(QString(), QStringLiteral("<del>success</del>"));
    TThink t(fresh.path());
    int starts = 0, finishes = 0, progress = 0;
    t.OnStart = [&] { ++starts; };
    t.OnFinish = [&] { ++finishes; };
    t.OnProgress = [&](const QString&, int) { ++progress; };
    t.OldDatabasePath = oldDb;
    ASSERT_TRUE(t.RunMigration());
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(finishes, 1);
    // Progress is reported for alters and their statements, so without alters there is none,
    // although start and finish are still announced once each.
    EXPECT_EQ(progress, 0);
    EXPECT_FALSE(QFileInfo::exists(fresh.file("Data/000.bk")));
}

// A file that is no Access database is refused before anything is touched.
TEST_F(MigrateTest, UnreadableAccessFileRefused)
{
    QDir().mkpath(old.file("Data"));
    // The text has 18 bytes and is repeated 200 times: a file of 3600 bytes under the right name,
    // so the refusal has to come from its content and not from its being empty.
    const QString mdb = wexotest::writeFile(old.path(), QStringLiteral("Data/Data.mdb"), QByteArray("not an access file").repeated(200));
    const QByteArray oldBytes = digest(mdb);
    const QByteArray before = digest(newDb);
    std::unique_ptr<TOldDbReader> reader = NewMdbReader();
    QString err;
    // The reader is tried on its own first, then within a run, where its failure has to come back
    // behind the run's own introduction.
    EXPECT_FALSE(reader->Open(mdb, err));
    EXPECT_TRUE(err.contains(QStringLiteral("Access"))) << err.toStdString();
    const QStringList messages = refusedRun(mdb);
    ASSERT_FALSE(messages.isEmpty());
    EXPECT_TRUE(messages.last().startsWith(QStringLiteral("原数据库无法读取："))) << messages.last().toStdString();
    EXPECT_EQ(digest(newDb), before);
    EXPECT_EQ(digest(mdb), oldBytes);
    EXPECT_EQ(QDir(fresh.file("Data")).entryList(QDir::Files), QStringList{QStringLiteral("Data.db")});
}

// ---------------------------------------------------------------------------------------------
// Real Access files (not this client's schema)

namespace {

// Every row of one table, the values by column name.
QList<QVariantMap> readTable(TOldDbReader& reader, const QString& table)
{
    // ReadRows hands over bare values, so each is named by its position in this list; both have to
    // follow the same column order.
    const QStringList cols = reader.Columns(table);
    QList<QVariantMap> rows;
    QString err;
    // A failed reading is reported but does not end the test here: the caller gets the rows read
    // so far, and its check of their number fails as well.
    EXPECT_TRUE(reader.ReadRows(table, [&](const QVariantList& v) {
        QVariantMap m;
        for (int i = 0; i < cols.size(); ++i)
            m.insert(cols[i], v.value(i));
        rows << m;
        // True asks for the next row; false would end the reading early.
        return true;
    }, err)) << table.toStdString() << ": " << err.toStdString();
    return rows;
}

}  // namespace

// A database of another program is refused with nothing touched, in either Access format.
TEST_F(MigrateTest, ForeignAccessDatabaseRefused)
{
    WEXO_SHARED_FIXTURE(nwind, "Access数据库", "access/nwind.mdb");
    WEXO_SHARED_FIXTURE(accdb, "Access数据库", "access/ASampleDatabase.accdb");
    // Nothing is reset between the two files, so the second pass also relies on the first refusal
    // having left the new database as it was.
    for (const QString& mdb : {nwind, accdb}) {
        const std::string name = QFileInfo(mdb).fileName().toStdString();
        const QByteArray oldBytes = digest(mdb);
        const QString before = signature(newDb);
        const QStringList messages = refusedRun(mdb);
        ASSERT_FALSE(messages.isEmpty()) << name;
        EXPECT_TRUE(messages.last().startsWith(QStringLiteral("原数据库无法读取："))) << messages.last().toStdString();
        // The message has to name the table that the foreign database lacks. These files open
        // without trouble, so the refusal rests on their schema.
        EXPECT_TRUE(messages.last().contains(QStringLiteral("KJYWRXXB"))) << messages.last().toStdString();
        EXPECT_EQ(signature(newDb), before) << name;
        EXPECT_TRUE(before.endsWith(QStringLiteral("NEW")));
        EXPECT_EQ(digest(mdb), oldBytes) << name;
        EXPECT_EQ(QDir(fresh.file("Data")).entryList(QDir::Files), QStringList{QStringLiteral("Data.db")}) << name;
    }
}

// An older database whose agent table is empty would leave the new installation without its
// agent: refused as well.
TEST_F(MigrateTest, OlderDatabaseWithoutAnAgentRefused)
{
    // The table is there but has no rows, which a check for the table's existence alone would let
    // through.
    makeOldInstallation(QStringLiteral("DELETE FROM KJYWRXXB;"));
    const QString before = signature(newDb);
    const QStringList messages = refusedRun(oldDb);
    ASSERT_FALSE(messages.isEmpty());
    // The whole text is compared, as it differs from the one for a missing table although both
    // share the beginning.
    EXPECT_EQ(messages.last(), QStringLiteral("原数据库无法读取：原数据库中没有扣缴义务人信息。"));
    EXPECT_EQ(signature(newDb), before);
    EXPECT_EQ(QDir(fresh.file("Data")).entryList(QDir::Files), QStringList{QStringLiteral("Data.db")});
}

// The reader brings every value of a Jet3 file through whole: OLE pictures past the bind size,
// memo texts, dates in the client's form, texts in the system's code page, every row.
TEST(MdbReader, Jet3ValuesArriveWhole)
{
    WEXO_SHARED_FIXTURE(nwind, "Access数据库", "access/nwind.mdb");
    std::unique_ptr<TOldDbReader> reader = NewMdbReader();
    QString err;
    ASSERT_TRUE(reader->Open(nwind, err)) << err.toStdString();
    const QStringList tables = reader->Tables();
    EXPECT_EQ(tables.size(), 9) << tables.join(QLatin1Char(',')).toStdString();
    // a Jet3 file's texts are read in the code page of the system that wrote them, not CP1252
    QStringDecoder gb18030("GB18030");
    // In GB18030 the byte 0xE4 begins a two-byte character and takes the following t with it, so
    // the seven bytes become six characters. Read as CP1252 the name would have seven, and the
    // lookup below would fail.
    const QString umsaetze = gb18030.decode(QByteArray("Ums\xe4tze"));
    EXPECT_TRUE(tables.contains(umsaetze)) << tables.join(QLatin1Char(',')).toStdString();

    const QList<QVariantMap> employees = readTable(*reader, QStringLiteral("Employees"));
    ASSERT_EQ(employees.size(), 9);
    qsizetype longestNote = 0;
    for (const QVariantMap& e : employees) {
        const QByteArray photo = e.value(QStringLiteral("Photo")).toByteArray();
        // A value cut off at a fixed bind size would stay below this length, while its first bytes
        // would still look right.
        EXPECT_GT(photo.size(), 20000) << e.value(QStringLiteral("LastName")).toString().toStdString();
        // an OLE object of Access starts with its header's signature 0x1C15
        EXPECT_EQ(photo.left(2), QByteArray("\x15\x1c", 2));
        longestNote = std::max(longestNote, e.value(QStringLiteral("Notes")).toString().size());
        // Birth dates have no time of day, and the text must then end with the day.
        const QString born = e.value(QStringLiteral("BirthDate")).toString();
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$")).match(born).hasMatch()) << born.toStdString();
    }
    // A text column of Access ends at 255 characters, so a note of more than 400 proves that memo
    // fields are not cut there.
    EXPECT_GT(longestNote, 400);
    const QList<QVariantMap> categories = readTable(*reader, QStringLiteral("Categories"));
    ASSERT_EQ(categories.size(), 8);
    for (const QVariantMap& c : categories)
        EXPECT_GT(c.value(QStringLiteral("Picture")).toByteArray().size(), 10000);
    // every row of a larger table, and a stop asked for by the caller is no failure
    int rows = 0;
    // The callback returns false at the third row, as 3 < 3 does not hold. Three rows have been
    // seen by then, and ReadRows still reports success.
    EXPECT_TRUE(reader->ReadRows(QStringLiteral("Orders"), [&](const QVariantList&) { return ++rows < 3; }, err)) << err.toStdString();
    EXPECT_EQ(rows, 3);
    EXPECT_EQ(readTable(*reader, QStringLiteral("Order Details")).size(), 2155);
    // A missing table has to be an error with a text; an empty result would pass for a table
    // without rows, and its data would be lost silently.
    EXPECT_FALSE(reader->ReadRows(QStringLiteral("NoSuchTable"), [](const QVariantList&) { return true; }, err));
    EXPECT_FALSE(err.isEmpty());
}

TEST(MdbReader, AccessFileOf2007ArrivesWhole)
{
    WEXO_SHARED_FIXTURE(accdb, "Access数据库", "access/ASampleDatabase.accdb");
    std::unique_ptr<TOldDbReader> reader = NewMdbReader();
    QString err;
    ASSERT_TRUE(reader->Open(accdb, err)) << err.toStdString();
    ASSERT_EQ(reader->Tables(), QStringList{QStringLiteral("Asset Items")});
    const QList<QVariantMap> rows = readTable(*reader, QStringLiteral("Asset Items"));
    ASSERT_EQ(rows.size(), 65);
    int dates = 0;
    for (const QVariantMap& r : rows)
        for (auto it = r.begin(); it != r.end(); ++it) {
            const QString v = it.value().toString();
            // Columns are not known by type here, so whatever text begins like a date is taken for
            // one. The pattern is open at its end, to let values with a time through to the next
            // check.
            if (QRegularExpression(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}")).match(v).hasMatch()) {
                ++dates;
                EXPECT_FALSE(v.endsWith(QStringLiteral(" 00:00:00"))) << it.key().toStdString();
            }
        }
    // Without a single date the loop above would have checked nothing.
    EXPECT_GT(dates, 0);
}

// The copy by column name, with an older database of this client as the source.
TEST_F(MigrateTest, CopyByColumnName)
{
    makeOldInstallation();
    std::unique_ptr<TOldDbReader> reader = NewSqliteReader();
    QString err;
    ASSERT_TRUE(reader->Open(oldDb, err)) << err.toStdString();
    EXPECT_TRUE(reader->Tables().contains(QStringLiteral("KJYWRXXB")));
    wexotest::TempWorkDir t;
    const QString con = QStringLiteral("HoxTestCopy");
    ASSERT_TRUE(DBOpenDatabase(t.file("copy.db"), err, con));
    // The target differs from the source on purpose: its names are in small letters, it has only
    // some of the columns, and EXTRA has no source, so the default must stay in it.
    exec(con, QStringLiteral("CREATE TABLE kjywrxxb (KJYWRBM TEXT, NSRSBH TEXT, EXTRA TEXT DEFAULT 'e'); CREATE TABLE yhb (yhm TEXT, mm TEXT)"));
    qint64 rows = 0;
    ASSERT_TRUE(CopyByColumnName(*reader, DBConnection(con), err, &rows)) << err.toStdString();
    EXPECT_EQ(rows, 5);   // two agents, three operators; tables the target lacks are left
    TADOQuery q(DBConnection(con));
    ASSERT_TRUE(ExecADOQuery(QStringLiteral("SELECT KJYWRBM, NSRSBH, EXTRA FROM kjywrxxb ORDER BY KJYWRBM"), q, true));
    ASSERT_EQ(q.RecordCount(), 2);
    // The rows are ordered by agent, so this reads A1, and the number shows that the value went to
    // the column of its name and not to one at the same position.
    EXPECT_EQ(q.AsString(QStringLiteral("NSRSBH")), QStringLiteral("110101000000001"));
    EXPECT_EQ(q.AsString(QStringLiteral("EXTRA")), QStringLiteral("e"));
    q.Close();
    // a failing insert leaves nothing behind
    exec(con, QStringLiteral("DELETE FROM kjywrxxb; DELETE FROM yhb; CREATE UNIQUE INDEX one ON yhb (substr(yhm, 1, 0))"));
    // substr(yhm, 1, 0) is the empty text for each operator, so the unique index refuses the
    // second of the three. The agents' table has to be empty afterwards too: the copy of all
    // tables is undone as one.
    EXPECT_FALSE(CopyByColumnName(*reader, DBConnection(con), err));
    ASSERT_TRUE(ExecADOQuery(QStringLiteral("SELECT count(*) AS n FROM kjywrxxb"), q, true));
    EXPECT_EQ(q.Fields(0).AsInteger(), 0);
    q.Close();
    DBCloseDatabase(con);
}

// ---------------------------------------------------------------------------------------------
// Removal of the older installation

TEST_F(MigrateTest, RemovalKeepsOnlyTheDatabase)
{
    makeOldInstallation();
    wexotest::writeFile(old.path(), QStringLiteral("bin/old.exe"), "x");
    wexotest::writeFile(old.path(), QStringLiteral("Data/other.txt"), "x");
    wexotest::writeFile(old.path(), QStringLiteral("report/a/b.rav"), "x");
    const QByteArray db = digest(oldDb);
    // The log is compared as well, because rows of the older database may stand only there; losing
    // it would lose them although Data.db is unchanged.
    const QByteArray wal = digest(oldDb + "-wal");
    QString err;
    ASSERT_TRUE(RemoveOldInstallation(old.path(), oldDb, fresh.path(), err)) << err.toStdString();
    EXPECT_EQ(QDir(old.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{QStringLiteral("Data")});
    // other.txt is gone from Data too: the folder is kept for the sake of the database files, not
    // as a whole.
    EXPECT_EQ(QDir(old.file("Data")).entryList(QDir::Files), (QStringList{QStringLiteral("Data.db"), QStringLiteral("Data.db-wal")}));
    EXPECT_EQ(digest(oldDb), db);
    EXPECT_EQ(digest(oldDb + "-wal"), wal);
}

TEST_F(MigrateTest, RemovalRefusals)
{
    wexotest::TempWorkDir empty;
    // A folder without the named database is not recognized as an installation, and its files must
    // survive a mistaken choice.
    wexotest::writeFile(empty.path(), QStringLiteral("keep.txt"), "x");
    QString err;
    EXPECT_FALSE(RemoveOldInstallation(empty.path(), empty.file("Data/Data.db"), fresh.path(), err));
    EXPECT_TRUE(QFileInfo::exists(empty.file("keep.txt")));
    // the new installation itself, or a folder that holds it
    EXPECT_FALSE(RemoveOldInstallation(fresh.path(), newDb, fresh.path(), err));
    EXPECT_TRUE(QFileInfo::exists(newDb));
    EXPECT_FALSE(RemoveOldInstallation(QStringLiteral("/"), QStringLiteral("/Data/Data.db"), fresh.path(), err));
}

// ---------------------------------------------------------------------------------------------
// The wizard, headless

template <class T>
T* child(QWidget* w, const char* name)
{
    // findChild gives null for an unknown name and also for a widget of another type. EXPECT does
    // not stop the test, but it prints the name before the caller uses the pointer.
    T* c = w->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(c, nullptr) << name;
    return c;
}

TEST_F(MigrateTest, WizardPagesAndFolderRules)
{
    makeOldInstallation();
    TFrmTransferGuide w(fresh.path());
    // Points to a file that does not exist, so the last click starts no program and
    // LauncherStarted stays false.
    w.LauncherPath = fresh.file("no-launcher");
    w.show();
    auto* next = child<TModalSpeedButton>(&w, "btnNext");
    auto* prev = child<TModalSpeedButton>(&w, "btnPrev");
    auto* edit = child<TTozzelEdit>(&w, "edtFolder");
    EXPECT_EQ(w.PageCounter(), 0);
    EXPECT_FALSE(next->isVisible());
    child<TModalSpeedButton>(&w, "btnMigrate")->click();
    EXPECT_EQ(w.PageCounter(), 1);
    EXPECT_TRUE(next->isVisible());
    EXPECT_EQ(child<QLabel>(&w, "lblStep")->text(), QStringLiteral("第二步"));

    // The first two are refused as installation folders; the third exists but holds no database,
    // which has a message of its own.
    struct { QString folder; QString tip; } refused[] = {
        {QStringLiteral("/"), QStringLiteral("请选择正确的安装目录。")},
        {fresh.file("missing"), QStringLiteral("请选择正确的安装目录。")},
        {fresh.file("AppComs"), QStringLiteral("在该安装目录下无法找到迁移的数据。")},
    };
    for (const auto& r : refused) {
        // Empties the list of tips, so the comparison after the click sees only what this click
        // has shown.
        TakeShownTips();
        edit->setText(r.folder);
        next->click();
        EXPECT_EQ(w.PageCounter(), 1) << r.folder.toStdString();
        EXPECT_EQ(TakeShownTips(), QStringList{r.tip});
    }
    // the Data folder and its parent name the same database; the browse button fills the edit
    edit->setText(old.file("Data"));
    // The older installation is worked out from what was typed: old/Data leads to the same
    // database as its parent, and OldInstallFolder must be the parent, since the removal later
    // starts there.
    EXPECT_TRUE(w.CheckInstallFolder());
    EXPECT_EQ(w.OldDatabase(), oldDb);
    EXPECT_EQ(w.OldInstallFolder(), old.path());
    // The queued path takes the place of the choice in the folder dialog, which would wait for a
    // user.
    ScriptedAnswers::push(old.path());
    child<TModalSpeedButton>(&w, "btnBrowse")->click();
    EXPECT_EQ(edit->text(), old.path());
    next->click();
    EXPECT_EQ(w.PageCounter(), 2);
    EXPECT_EQ(w.OldDatabase(), oldDb);

    // page 3: a backup folder that is none is refused; the target is computed unchecked too
    auto* chkBackup = child<TTesselCheckBox>(&w, "chkBackup");
    auto* edtBackup = child<TTozzelEdit>(&w, "edtBackup");
    EXPECT_FALSE(edtBackup->isEnabled());
    wexotest::TempWorkDir bk;
    edtBackup->setText(bk.path());
    chkBackup->setChecked(true);
    EXPECT_TRUE(edtBackup->isEnabled());
    edtBackup->setText(bk.file("none"));
    next->click();
    EXPECT_EQ(w.PageCounter(), 2);
    edtBackup->setText(bk.path());
    prev->click();
    EXPECT_EQ(w.PageCounter(), 1);
    next->click();
    // Two steps forward: the first click returns to page 2, the second checks the backup folder
    // again and goes on to page 3, where the run is started.
    next->click();
    EXPECT_EQ(w.PageCounter(), 3);
    EXPECT_EQ(w.BackupTarget(), bk.file("Data.db"));
    // An empty state means chosen and still to be done, the cross a step that was not chosen: the
    // backup was ticked, the removal was not.
    EXPECT_EQ(child<QLabel>(&w, "lblState2")->text(), QString());
    EXPECT_EQ(child<QLabel>(&w, "lblState3")->text(), QStringLiteral("×"));

    // page 4: the run, the backup copy, "完成"
    next->click();
    // The run happens within the click, so the page can be checked straight away. A page that did
    // not change prints the memo with the reason.
    EXPECT_EQ(w.PageCounter(), 4) << w.Progress()->MemoText().toStdString();
    EXPECT_EQ(child<QLabel>(&w, "lblState1")->text(), QStringLiteral("√"));
    EXPECT_EQ(child<QLabel>(&w, "lblState2")->text(), QStringLiteral("√"));
    EXPECT_TRUE(QFileInfo::exists(bk.file("Data.db")));
    // The backup has to be complete in one file. That no log lies beside it is only half of this;
    // the count below shows that the log's rows were taken in.
    EXPECT_FALSE(QFileInfo::exists(bk.file("Data.db-wal")));
    EXPECT_EQ(scalar(bk.file("Data.db"), QStringLiteral("SELECT count(*) FROM KJYWRXXB")).toInt(), 2);   // the -wal rows too
    EXPECT_TRUE(w.Progress()->Renumbered());
    EXPECT_TRUE(w.Progress()->MemoText().startsWith(QStringLiteral("数据迁移完毕！"))) << w.Progress()->MemoText().toStdString();
    EXPECT_TRUE(w.Progress()->MemoText().contains(QStringLiteral("1个操作员的密码已清空")));
    EXPECT_EQ(next->text(), QStringLiteral("完成"));
    EXPECT_FALSE(prev->isEnabled());
    next->click();
    EXPECT_FALSE(w.isVisible());
    EXPECT_FALSE(w.LauncherStarted());
}

TEST_F(MigrateTest, WizardFailedRunAndRemoval)
{
    makeOldInstallation();
    wexotest::writeFile(old.path(), QStringLiteral("bin/old.exe"), "x");
    TFrmTransferGuide w(fresh.path());
    // a launcher that notes the working folder it was given
    const QString noted = fresh.file("launched.txt");
    // The launcher is a small script that writes the working folder from its environment to a
    // file, so the test can see what a started client would be given.
    w.LauncherPath = wexotest::writeFile(fresh.path(), QStringLiteral("launcher.sh"),
                                         QStringLiteral("#!/bin/sh\necho \"$WEXO_WORKDIR\" > '%1'\n").arg(noted).toUtf8());
    QFile::setPermissions(w.LauncherPath, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    w.show();
    child<TModalSpeedButton>(&w, "btnMigrate")->click();
    child<TTozzelEdit>(&w, "edtFolder")->setText(old.path());
    auto* next = child<TModalSpeedButton>(&w, "btnNext");
    auto* prev = child<TModalSpeedButton>(&w, "btnPrev");
    next->click();
    child<TTesselCheckBox>(&w, "chkUninstall")->setChecked(true);
    next->click();
    // Here the backup is the step not chosen, so the cross is on the second line while the removal
    // is ticked.
    EXPECT_EQ(child<QLabel>(&w, "lblState2")->text(), QStringLiteral("×"));
    // a failed run: the page stays, "上一步" leads back, a second run goes through
    QFile::rename(fresh.file("AppComs/DBConfig.app"), fresh.file("AppComs/DBConfig.bak"));
    next->click();
    // The first click on this page fails for want of the configuration, and the ticked removal
    // must not have run: the second run still needs the older database.
    EXPECT_EQ(w.PageCounter(), 3);
    EXPECT_TRUE(prev->isEnabled());
    EXPECT_EQ(w.Progress()->MemoText(), QStringLiteral("数据库升级失败，原因：新数据库配置文件不存在。"));
    prev->click();
    EXPECT_EQ(w.PageCounter(), 2);
    QFile::rename(fresh.file("AppComs/DBConfig.bak"), fresh.file("AppComs/DBConfig.app"));
    // The first click leads from page 2 to page 3, the second starts the run again, now with the
    // configuration back in its place.
    next->click();
    next->click();
    EXPECT_EQ(w.PageCounter(), 4);
    EXPECT_EQ(child<QLabel>(&w, "lblState3")->text(), QStringLiteral("√"));
    // The removal belongs to the successful run: the program files are gone, the older database
    // stays.
    EXPECT_FALSE(QFileInfo::exists(old.file("bin")));
    EXPECT_TRUE(QFileInfo::exists(oldDb));
    next->click();
    EXPECT_TRUE(w.LauncherStarted());
    // The launcher is a process of its own and may write after the click has returned. The wait
    // ends as soon as there is text, at the latest after 500 * 20 ms = 10 s; the shell creates the
    // file before it writes, so its existence alone would not do.
    for (int i = 0; i < 500 && readAll(noted).trimmed().isEmpty(); ++i)
        QThread::msleep(20);
    EXPECT_EQ(readAll(noted).trimmed(), fresh.path().toUtf8());
}

TEST_F(MigrateTest, Screenshots)
{
    // The pictures are made only on request; without the variable the test counts as skipped and
    // no installation is laid out.
    const QString out = qEnvironmentVariable("WEXO_SCREENSHOT_DIR");
    if (out.isEmpty())
        GTEST_SKIP() << "WEXO_SCREENSHOT_DIR not set";
    makeOldInstallation();
    TFrmTransferGuide w(fresh.path());
    w.show();
    // Layout and painting wait in the event queue, and without this call the picture could show
    // the window before it is arranged.
    QApplication::processEvents();
    EXPECT_TRUE(w.grab().save(out + QStringLiteral("/hoxmere_page1.png")));
    child<TModalSpeedButton>(&w, "btnMigrate")->click();
    child<TTozzelEdit>(&w, "edtFolder")->setText(old.path());
    QApplication::processEvents();
    EXPECT_TRUE(w.grab().save(out + QStringLiteral("/hoxmere_page2.png")));
    auto* next = child<TModalSpeedButton>(&w, "btnNext");
    next->click();
    child<TTesselCheckBox>(&w, "chkBackup")->setChecked(true);
    child<TTozzelEdit>(&w, "edtBackup")->setText(fresh.path());
    QApplication::processEvents();
    EXPECT_TRUE(w.grab().save(out + QStringLiteral("/hoxmere_page3.png")));
    // The first click goes on to page 3, the second runs the migration, so the fourth picture
    // shows the finished state.
    next->click();
    next->click();
    QApplication::processEvents();
    EXPECT_TRUE(w.grab().save(out + QStringLiteral("/hoxmere_page4.png")));
    TFrmMessage tip(QStringLiteral("请选择正确的安装目录。"));
    // show() returns at once, while a modal call would wait for an answer and the picture would
    // never be taken.
    tip.show();
    QApplication::processEvents();
    EXPECT_TRUE(tip.grab().save(out + QStringLiteral("/hoxmere_tip.png")));
    TFrmMessage question(QStringLiteral(" 升级数据库中存在已申报未反馈数据\r                     是否要升级？"), true);
    question.show();
    QApplication::processEvents();
    EXPECT_TRUE(question.grab().save(out + QStringLiteral("/hoxmere_question.png")));
}

}  // namespace
