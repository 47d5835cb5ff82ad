/*
 * Exercises nested transactions, the scope guard and the savepoint helper on one small table,
 * using row counts as proof of what was kept. A count taken inside an open transaction sees that
 * transaction's own rows, so several tests check the count both before and after the outer end.
 * Where threads take part, workers record results in atomics or plain variables that the test
 * thread checks, with joins ordering the final reads. The last two tests close the database under
 * running work or kill a process that is writing, then reopen the file to see what survived.
 */
#include <QFileInfo>
#include <QProcess>
#include <atomic>
#include <stdexcept>
#include <thread>

#include "DbFixture.h"

using namespace std::chrono_literals;

class Transactions : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        exec(QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, v TEXT)"));
    }
    // Also called on worker threads: a failure is recorded, never a return from the thread.
    void insert(const QString& v) {
        // Each call has its own query object, so the test thread and the workers share none.
        TADOQuery q;
        EXPECT_TRUE(ExecADOQuery(QStringLiteral("INSERT INTO t (v) VALUES (:v)"), q, false,
                                 {TDBParam{QStringLiteral("v"), v}}))
            << q.LastError().toStdString();
    }
    int count() { return scalar(QStringLiteral("SELECT COUNT(*) FROM t")).toInt(); }
};

TEST_F(Transactions, InnerRollbackKeepsOuterWorkAndOuterRollbackDropsAll) {
    ASSERT_TRUE(DBBeginTran());
    insert(QStringLiteral("outer"));
    ASSERT_TRUE(DBBeginTran());
    EXPECT_EQ(DBTranLevel(), 2);
    insert(QStringLiteral("inner"));
    // At level 2 this undoes "inner" alone. The count below runs inside the outer transaction,
    // which is still open, and sees its uncommitted "outer" row: 1.
    ASSERT_TRUE(DBRollback());
    EXPECT_EQ(count(), 1);
    ASSERT_TRUE(DBBeginTran());
    insert(QStringLiteral("inner kept"));
    ASSERT_TRUE(DBCommit());
    // The first commit ended the inner level; this one ends the outer level and makes "outer" and
    // "inner kept" permanent.
    ASSERT_TRUE(DBCommit());
    EXPECT_EQ(count(), 2);
    EXPECT_EQ(DBTranLevel(), 0);

    ASSERT_TRUE(DBBeginTran());
    insert(QStringLiteral("a"));
    ASSERT_TRUE(DBBeginTran());
    insert(QStringLiteral("b"));
    ASSERT_TRUE(DBCommit());
    // An inner commit is provisional: rolling back the outer level drops "b" along with "a", so
    // the count stays at the 2 rows of the first half.
    ASSERT_TRUE(DBRollback());
    EXPECT_EQ(count(), 2);
}

TEST_F(Transactions, EndWithoutBeginFailsAndGuardRollsBack) {
    EXPECT_FALSE(DBCommit());
    EXPECT_FALSE(DBRollback());
    {
        // The guard goes out of scope without Commit(), so its destructor has to do the rollback.
        TDBTransaction tran;
        ASSERT_TRUE(tran.Started());
        insert(QStringLiteral("dropped"));
    }
    EXPECT_EQ(count(), 0);
    EXPECT_EQ(DBTranLevel(), 0);
}

// How a guarded change and a block inside it end, and what is left of them afterwards: the
// outer change writes "outer" and commits, the unit inside it writes "inner".
TEST_F(Transactions, GuardAndSavepointUndoWhatDidNotFinish) {
    enum class End { Commit, EarlyReturn, Throw };
    struct Case {
        const char* name;
        bool inSavepoint;   // the ending is the savepoint's; the outer guard commits
        End end;
        int rows;           // rows left in t
    };
    // Row counts add up from the two inserts: "savepoint refused" keeps "outer" and loses "inner",
    // giving 1, while a guard that does not commit loses whatever was written under it, giving 0.
    const Case cases[] = {
        {"guard committed", false, End::Commit, 1},
        {"guard left by an early return", false, End::EarlyReturn, 0},
        {"guard left by an exception", false, End::Throw, 0},
        {"savepoint kept", true, End::Commit, 2},
        {"savepoint refused", true, End::EarlyReturn, 1},
        {"savepoint left by an exception", true, End::Throw, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        exec(QStringLiteral("DELETE FROM t"));
        // With a guard, success means that its Commit() worked. Without one, inside the savepoint,
        // the returned bool is itself the verdict. EarlyReturn gives false without reaching
        // Commit().
        auto finish = [&](TDBTransaction* tran) {
            if (c.end == End::Throw) throw std::runtime_error("stop");
            return c.end == End::Commit && (!tran || tran->Commit());
        };
        // The guard is local to this lambda, so it has been destroyed, by return or by exception,
        // before the level and row checks that follow the call.
        auto change = [&] {
            TDBTransaction tran;
            if (!tran.Started()) return false;
            insert(QStringLiteral("outer"));
            if (!c.inSavepoint) return finish(&tran);
            bool threw = false;
            try {
                // For Throw the exception must pass out of DBSavepoint, which skips the check of
                // `kept` and sets `threw` instead.
                const bool kept = DBSavepoint([&] {
                    insert(QStringLiteral("inner"));
                    EXPECT_EQ(DBTranLevel(), 2);
                    return finish(nullptr);
                });
                EXPECT_EQ(kept, c.end == End::Commit);
            } catch (const std::runtime_error&) {
                threw = true;
            }
            EXPECT_EQ(threw, c.end == End::Throw);
            // However the savepoint ended, its own level must be gone while the outer transaction
            // is still open and able to commit.
            EXPECT_EQ(DBTranLevel(), 1);
            return tran.Commit();
        };
        try {
            change();
        } catch (const std::runtime_error&) {
            // Reached only when the guard itself was left by the exception; the savepoint cases
            // catch theirs inside `change`.
            EXPECT_EQ(c.end, End::Throw);
        }
        EXPECT_EQ(DBTranLevel(), 0);
        EXPECT_EQ(count(), c.rows);
    }
    // Outside any transaction the unit is a transaction of its own.
    exec(QStringLiteral("DELETE FROM t"));
    EXPECT_TRUE(DBSavepoint([&] { insert(QStringLiteral("alone")); return true; }));
    EXPECT_FALSE(DBSavepoint([&] { insert(QStringLiteral("undone")); return false; }));
    EXPECT_EQ(count(), 1);
    EXPECT_EQ(DBTranLevel(), 0);
    {
        TDBTransaction tran;
        insert(QStringLiteral("kept"));
        EXPECT_TRUE(tran.Commit());
        EXPECT_FALSE(tran.Rollback());   // already ended
        EXPECT_FALSE(tran.Commit());
    }
    // "alone" and "kept" remain; the refused calls after the commit changed nothing.
    EXPECT_EQ(count(), 2);
}

TEST_F(Transactions, FailedStatementKeepsMessageAndTransaction) {
    ASSERT_TRUE(DBBeginTran());
    insert(QStringLiteral("x"));
    TADOQuery q;
    QString msg;
    // The failed insert must report the same message through the output parameter, the query and
    // DBLastError, and must leave the transaction usable: the commit below still saves "x".
    EXPECT_FALSE(ExecADOQuery(QStringLiteral("INSERT INTO nosuch VALUES (1)"), q, false, false, msg));
    EXPECT_TRUE(msg.contains(QStringLiteral("nosuch"))) << msg.toStdString();
    EXPECT_EQ(q.LastError(), msg);
    EXPECT_EQ(DBLastError(), msg);
    ASSERT_TRUE(DBCommit());
    EXPECT_EQ(count(), 1);
}

TEST_F(Transactions, OtherThreadWaitsForTheEndAndSeesCommittedDataOnly) {
    // The workers only record what happened; the checks run here, so a failure cannot leave a
    // thread waiting for a signal that never comes.
    std::atomic<bool> inTran{false}, release{false};
    std::atomic<bool> began{false}, ended{false};
    // -1 stands for "not read yet", a value COUNT(*) cannot return.
    std::atomic<int> seenByReader{-1};
    std::thread worker([&] {
        began = DBBeginTran();
        insert(QStringLiteral("w1"));
        insert(QStringLiteral("w2"));
        // Set even if the begin failed, so the waiting loop in the test thread still ends; the
        // failure shows in `began`.
        inTran = true;
        while (!release) std::this_thread::sleep_for(5ms);
        ended = began && DBCommit();
    });
    while (!inTran) std::this_thread::sleep_for(5ms);
    EXPECT_TRUE(began);
    std::thread reader([&] { seenByReader = count(); });
    // Gives the reader time to reach its query. Had it not been held back, it would normally have
    // stored a count by now.
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(seenByReader.load(), -1) << "the reader must wait for the transaction";
    // Must come before the joins: the worker ends its transaction only after this, and the reader
    // waits for that end.
    release = true;
    worker.join();
    reader.join();
    EXPECT_TRUE(ended);
    EXPECT_EQ(seenByReader.load(), 2);

    // a transaction rolled back by its thread is never seen by another
    inTran = false;
    // The flags can be reused because both earlier threads have been joined.
    release = false;
    began = ended = false;
    std::thread worker2([&] {
        began = DBBeginTran();
        insert(QStringLiteral("gone"));
        inTran = true;
        while (!release) std::this_thread::sleep_for(5ms);
        ended = began && DBRollback();
    });
    while (!inTran) std::this_thread::sleep_for(5ms);
    EXPECT_TRUE(began);
    // Without this reset the 2 left by the first reader would satisfy the final check even if the
    // second one stored nothing.
    seenByReader = -1;
    std::thread reader2([&] { seenByReader = count(); });
    release = true;
    worker2.join();
    reader2.join();
    EXPECT_TRUE(ended);
    EXPECT_EQ(seenByReader.load(), 2);
}

TEST_F(Transactions, KilledProcessLeavesTheDatabaseAsBefore) {
    insert(QStringLiteral("before"));
    const QString path = file();
    // The test gives up its own connection before the child process opens the same file.
    DBCloseDatabase();

    QProcess child;
    child.start(QStringLiteral(DORNETH_CRASH_CHILD), {path});
    ASSERT_TRUE(child.waitForStarted(10000));
    ASSERT_TRUE(child.waitForReadyRead(20000)) << child.readAllStandardError().toStdString();
    ASSERT_TRUE(child.readAllStandardOutput().startsWith("ready"));
    child.kill();  // SIGKILL: no clean-up of any kind
    ASSERT_TRUE(child.waitForFinished(10000));
    EXPECT_GT(QFileInfo(path + QStringLiteral("-wal")).size(), 100000)
        << "the uncommitted rows must have reached the disk for the test to mean anything";

    QString err;
    ASSERT_TRUE(DBOpenDatabase(path, err)) << err.toStdString();
    // Reopening must discard the child's unfinished rows and keep the one committed before it
    // started.
    EXPECT_EQ(count(), 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT v FROM t")).toString(), QStringLiteral("before"));
    EXPECT_EQ(scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
    insert(QStringLiteral("after"));  // the database is writable again
    EXPECT_EQ(count(), 2);
}

TEST_F(Transactions, CloseWhileAnotherThreadRunsStatements) {
    // The worker fetched the connection before the close, as a statement in flight does.
    TDBConnection* con = DBConnection();
    std::atomic<int> ran{0};
    QString failure;
    std::thread worker([&] {
        // The loop ends only on a failed statement, which the close brings about. `failure` is
        // read after the join, so it needs no lock.
        for (;;) {
            TADOQuery q(con);
            if (!ExecADOQuery(QStringLiteral("INSERT INTO t (v) VALUES (:v)"), q, false,
                              {TDBParam{QStringLiteral("v"), QStringLiteral("w")}}, &failure))
                return;
            ++ran;
        }
    });
    while (ran < 50) std::this_thread::yield();
    // At least 50 inserts have succeeded by now, so the close meets a worker in full run.
    DBCloseDatabase();
    worker.join();
    EXPECT_EQ(failure, QStringLiteral("数据库已经关闭"));
    EXPECT_FALSE(DBIsOpen());

    // Closing inside this thread's transaction rolls it back and leaves no hold behind.
    QString err;
    ASSERT_TRUE(DBOpenDatabase(file(), err)) << err.toStdString();
    // `ran` counts successful inserts only: equality means that no reported row was lost and no
    // refused row was stored.
    EXPECT_EQ(count(), ran.load());
    con = DBConnection();
    {
        TDBTransaction tran;
        ASSERT_TRUE(tran.Started());
        insert(QStringLiteral("dropped"));
        DBCloseDatabase();
    }
    // Both start as true, so a false afterwards can come only from the calls in the thread.
    bool selected = true, began = true;
    std::thread([&] {
        TADOQuery q(con);
        selected = ExecADOQuery(QStringLiteral("SELECT 1"), q, true, {}, &failure);
        began = DBBeginTran(con);
    }).join();
    EXPECT_FALSE(selected);
    EXPECT_FALSE(began);
    ASSERT_TRUE(DBOpenDatabase(file(), err)) << err.toStdString();
    EXPECT_EQ(count(), ran.load());
}
