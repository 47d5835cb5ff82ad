// A migration killed at every one of its write calls inside the new installation's working
// folder, from an older installation on SQLite and from an Access file: after each kill the next
// start (of the tool or of the client) finds the new installation's database as it was or
// migrated whole, never missing and never half-migrated.
#include "MigrateFixture.h"

#include "f_Think.h"

#include <QDir>
#include <QDirIterator>
#include <QProcess>
#include <QProcessEnvironment>

#include <deque>

using namespace hoxtest;

namespace {

class MigrateKillTest : public MigrateTest {
protected:
    QProcess child;
    QString before;
    // copies of the new installation, migrated side by side
    std::vector<std::unique_ptr<wexotest::TempWorkDir>> workers, olds;
    wexotest::TempWorkDir spare;

    void SetUp() override
    {
        MigrateTest::SetUp();
        ASSERT_TRUE(QFile::copy(newDb, spare.file("new.db")));
        before = signature(newDb);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(HOXMERE_KILL_SHIM));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QStringLiteral(HOXMERE_KILL_CHILD), QStringList());
        ASSERT_TRUE(child.waitForStarted(10000));
    }

    void TearDown() override
    {
        child.closeWriteChannel();
        child.waitForFinished(30000);
        MigrateTest::TearDown();
    }

    // The working folders, each a copy of the new installation (its script as it is now).
    void makeWorkers(int count)
    {
        workers.clear();
        olds.clear();
        for (int w = 0; w < count; ++w) {
            olds.push_back(std::make_unique<wexotest::TempWorkDir>());
            workers.push_back(std::make_unique<wexotest::TempWorkDir>());
            QDirIterator it(fresh.path(), QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString f = it.next();
                const QString rel = QDir(fresh.path()).relativeFilePath(f);
                if (!rel.startsWith(QLatin1String("Data/")))
                    wexotest::writeFile(workers.back()->path(), rel, readAll(f));
            }
        }
    }

    static QString dataOf(const wexotest::TempWorkDir& w) { return w.file("Data/"); }

    // The new installation's database as it was before the run.
    void resetData(const wexotest::TempWorkDir& w)
    {
        QDir().mkpath(dataOf(w));
        for (const QString& f : QDir(dataOf(w)).entryList(QDir::Files | QDir::Hidden))
            QFile::remove(dataOf(w) + f);
        ASSERT_TRUE(QFile::copy(spare.file("new.db"), w.file("Data/Data.db")));
    }

    // An older database of this client is given to each run as its own copy (with its log), as
    // each installation has its own; an Access file is only read.
    void send(int w, const QString& source, long n)
    {
        const QString p = workers[size_t(w)]->path();
        QString from = source;
        if (source == oldDb) {
            from = olds[size_t(w)]->file("Data.db");
            for (const char* s : {"", "-wal", "-shm"})
                QFile::remove(from + QLatin1String(s));
            for (const char* s : {"", "-wal"}) {
                if (QFileInfo::exists(source + QLatin1String(s))) {
                    EXPECT_TRUE(QFile::copy(source + QLatin1String(s), from + QLatin1String(s)));
                }
            }
        }
        child.write(QStringLiteral("%1\t%2\t%3\t%4\t%5\n").arg(w).arg(p, p, from).arg(n).toUtf8());
    }

    // The next answer: the worker and its text.
    std::pair<int, QString> receive()
    {
        while (!child.canReadLine())
            if (!child.waitForReadyRead(60000))
                return {-1, QStringLiteral("no answer")};
        const QString line = QString::fromUtf8(child.readLine()).trimmed();
        return {line.section(QLatin1Char(' '), 0, 0).toInt(), line.section(QLatin1Char(' '), 1)};
    }

    // The files of the Data folder; the database's own log files, which a killed connection
    // leaves and its next opening takes in, aside.
    static QStringList files(const wexotest::TempWorkDir& w)
    {
        QStringList f = QDir(dataOf(w)).entryList(QDir::Files | QDir::Hidden, QDir::Name);
        f.removeAll(QStringLiteral("Data.db-wal"));
        f.removeAll(QStringLiteral("Data.db-shm"));
        return f;
    }

    struct Outcome {
        int oldStates = 0, newStates = 0;
    };

    // Kills the migration of `source` at every write call; after each kill a start's recovery
    // (the tool's and the client's in turn) and the installation checked: the old one whole, or
    // the new one whole (`migrated` checks a migrated database).
    Outcome killEverywhere(const QString& source, bool backupKept, const std::function<void(const QString&)>& migrated)
    {
        Outcome o;
        makeWorkers(3);
        resetData(*workers[0]);
        send(0, source, 0);
        const QString whole = receive().second;
        EXPECT_TRUE(whole.startsWith(QStringLiteral("done "))) << whole.toStdString();
        const long calls = whole.section(QLatin1Char(' '), 1, 1).toLong();
        EXPECT_GT(calls, 20);
        const QString db0 = workers[0]->file("Data/Data.db");
        const QString after = signature(db0);
        EXPECT_NE(after, before);
        migrated(db0);

        auto check = [&](int w, long n, const QString& answer) {
            SCOPED_TRACE(QStringLiteral("killed before write call %1 of %2").arg(n).arg(calls).toStdString());
            const wexotest::TempWorkDir& dir = *workers[size_t(w)];
            const QString db = dir.file("Data/Data.db");
            if (answer != QLatin1String("killed")) {
                ADD_FAILURE() << answer.toStdString();
                return;
            }
            const QStringList left = files(dir);
            QString note, err;
            if (n % 2) {
                TThink tool(dir.path());
                EXPECT_TRUE(tool.RecoverInterruptedRun(note, err)) << err.toStdString();
            } else {
                // what the client's start does before it opens the database
                EXPECT_TRUE(DBRecoverInterruptedSwap(db, note, err)) << err.toStdString();
            }
            const QStringList now = files(dir);
            const QString sig = signature(db);
            const bool isOld = now == QStringList{QStringLiteral("Data.db")} && sig == before;
            const bool isNew = !isOld && sig == after
                && (now == QStringList{QStringLiteral("000.bk"), QStringLiteral("Data.db")}
                    || (!backupKept && now == QStringList{QStringLiteral("Data.db")}))
                && (!now.contains(QStringLiteral("000.bk")) || signature(dataOf(dir) + QStringLiteral("000.bk")) == before);
            if (!isOld && !isNew) {
                ADD_FAILURE() << "neither the old installation nor the new one: left " << left.join(QLatin1Char(',')).toStdString()
                              << ", after the start " << now.join(QLatin1Char(',')).toStdString() << ", the database " << sig.toStdString();
                return;
            }
            if (isNew) {
                ++o.newStates;
                migrated(db);
            } else {
                ++o.oldStates;
            }
            EXPECT_EQ(scalar(db, QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
            // whatever a start found to undo, it told
            EXPECT_EQ(note.isEmpty(), left == now) << note.toStdString() << " | " << left.join(QLatin1Char(',')).toStdString();
        };

        std::deque<long> points;
        for (long n = 1; n <= calls; ++n)
            points.push_back(n);
        std::vector<long> at(workers.size(), 0);
        int busy = 0;
        for (size_t w = 0; w < workers.size() && !points.empty(); ++w, ++busy) {
            resetData(*workers[w]);
            at[w] = points.front();
            points.pop_front();
            send(int(w), source, at[w]);
        }
        while (busy > 0) {
            const auto [w, answer] = receive();
            if (w < 0 || size_t(w) >= workers.size()) {
                ADD_FAILURE() << answer.toStdString();
                break;
            }
            --busy;
            check(w, at[size_t(w)], answer);
            if (!points.empty()) {
                resetData(*workers[size_t(w)]);
                at[size_t(w)] = points.front();
                points.pop_front();
                send(w, source, at[size_t(w)]);
                ++busy;
            }
        }
        // after the last kill the run goes through again
        resetData(*workers[0]);
        send(0, source, 0);
        EXPECT_TRUE(receive().second.startsWith(QStringLiteral("done ")));
        EXPECT_EQ(signature(db0), after);
        return o;
    }
};

TEST_F(MigrateKillTest, OlderInstallationOnSqliteKilledAtEveryWriteCall)
{
    makeOldInstallation();
    const QByteArray oldBytes = digest(oldDb);
    const Outcome o = killEverywhere(oldDb, true, [](const QString& db) {
        EXPECT_EQ(scalar(db, QStringLiteral("SELECT count(*) FROM KJYWRXXB WHERE KJYWRBM IN ('A1', 'A2')")).toInt(), 2);
        EXPECT_EQ(scalar(db, QStringLiteral("SELECT count(*) FROM WJRYJCXXB WHERE SFXZ = 1 AND ZZHM LIKE 'F%'")).toInt(), 2);
        EXPECT_EQ(scalar(db, QStringLiteral("SELECT count(*) FROM NSRJCXXZB WHERE ZZLX = 2 AND ZZHM LIKE 'F%' AND GXBZ = 1")).toInt(), 2);
        EXPECT_EQ(scalar(db, QStringLiteral("SELECT count(*) FROM pzb WHERE KJYWRBM = '999'")).toInt(), 0);
        EXPECT_EQ(scalar(db, QStringLiteral("SELECT mm FROM yhb WHERE yhm = 'op1'")).toString(), QString());
    });
    EXPECT_GT(o.oldStates, 0);
    EXPECT_GT(o.newStates, 0);
    EXPECT_EQ(digest(oldDb), oldBytes);
}

// The Access source, with a script that deletes the backup after a successful run.
TEST_F(MigrateKillTest, AccessFileKilledAtEveryWriteCall)
{
    WEXO_SHARED_FIXTURE(mdb, "Access数据库", "access/own-tables-jet3.mdb");
    QString script = QString::fromUtf8(readAll(fresh.file("alters.alt")));
    script.replace(QStringLiteral("<del>none</del>"), QStringLiteral("<del>success</del>"));
    wexotest::writeFile(fresh.path(), QStringLiteral("alters.alt"), script.toUtf8());
    const QByteArray oldBytes = digest(mdb);
    const Outcome o = killEverywhere(mdb, false, [](const QString& db) {
        EXPECT_EQ(scalar(db, QStringLiteral("SELECT count(*) FROM KJYWRXXB WHERE KJYWRBM = 'NEW'")).toInt(), 0);
        EXPECT_GT(scalar(db, QStringLiteral("SELECT count(*) FROM KJYWRXXB")).toInt(), 0);
        EXPECT_GT(scalar(db, QStringLiteral("SELECT count(*) FROM RZB")).toInt(), 0);
    });
    EXPECT_GT(o.oldStates, 0);
    EXPECT_GT(o.newStates, 0);
    EXPECT_EQ(digest(mdb), oldBytes);
}

}  // namespace
