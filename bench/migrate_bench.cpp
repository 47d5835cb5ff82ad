// The migration of an older installation of 200,000 regular-wage detail rows (backup of the new
// database, online copy, compaction and check, script, renumbering of the foreigners) timed in
// alternation with its floor, a bare online copy of the same file followed by VACUUM
// (MIGRATE_BENCH_RUNS times each, five unless set), reported by the medians. Goal: at most 2 times.
#include "BenchMain.h"
#include "BenchStats.h"
#include <QElapsedTimer>
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>

#include "Dorneth.h"
#include "Grenwal.h"
#include "TestSupport.h"
#include "f_Danger.h"
#include "f_Think.h"

namespace {

const int kRows = 200000;
const int kTaxpayers = 20000;   // ten months of them

// A step of the installations' set-up; a failing one ends the program.
void must(bool ok, const char* what, const QString& err = QString())
{
    if (!ok) qFatal("%s: %s", what, qPrintable(err.isEmpty() ? DBLastError() : err));
}

QByteArray readAll(const QString& p)
{
    QFile f(p);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct Installations {
    wexotest::TempWorkDir keys, fresh, old;
    QString oldDb, newDb;
    Installations()
    {
        qputenv("WEXO_GRENWAL_KEY_FILE", keys.file("grenwal.key").toUtf8());
        GrenwalSetKeyFilePath({});
        QString err;
        QDir().mkpath(fresh.file("AppComs/DB"));
        QDir().mkpath(fresh.file("Data"));
        QDir().mkpath(old.file("Data"));
        QFile::copy(wexotest::installSourceDir() + QStringLiteral("AppComs/DB/WexoSchema.sql"), fresh.file("AppComs/DB/WexoSchema.sql"));
        QFile::copy(wexotest::installSourceDir() + QStringLiteral("alters.alt"), fresh.file("alters.alt"));
        QByteArray cipher;
        GetEncryptCfgData("<DBCONFIG><DATABASES><DATABASE><DBTYPE>MSACCESS</DBTYPE><DETAILS><DATASOURCE>Data/Data.db"
                          "</DATASOURCE></DETAILS></DATABASE></DATABASES></DBCONFIG>", GrenwalKey(), cipher);
        wexotest::writeFile(fresh.path(), QStringLiteral("AppComs/DBConfig.app"), cipher);
        newDb = fresh.file("Data/Data.db");
        oldDb = old.file("Data/Data.db");
        must(DBOpenDatabase(oldDb, err, QStringLiteral("BenchOld")), "old database", err);
        TDBConnection* con = DBConnection(QStringLiteral("BenchOld"));
        must(DBExecScript(QString::fromUtf8(readAll(QStringLiteral(HOXMERE_OLD_SCHEMA))), err, con), "old schema", err);
        must(DBBeginTran(con), "old database");
        TADOQuery q(con);
        // the installation's agents: the migration takes no database without one
        for (int a = 0; a < 2; ++a)
            must(ExecADOQuery(QStringLiteral("INSERT INTO KJYWRXXB (KJYWRBM, KJYWRMC, NSRSBH) VALUES (?, ?, ?)"), q, false,
                              TDBParams{{QString(), QStringLiteral("A%1").arg(a)}, {QString(), QStringLiteral("单位%1").arg(a)},
                                        {QString(), QStringLiteral("11010100000000%1").arg(a)}}),
                 "agent");
        // kTaxpayers taxpayers (every twentieth a foreigner, the even ones of agent A0, the odd
        // ones of A1), each with a row of each month from January on
        for (int i = 0; i < kRows; ++i) {
            const int who = i % kTaxpayers, month = i / kTaxpayers + 1;
            const bool foreign = who % 20 == 0;
            const QString agent = QStringLiteral("A%1").arg(who % 2);
            const QString id = QStringLiteral("P%1").arg(who, 6, 10, QLatin1Char('0'));
            const QString ym = QStringLiteral("2011-%1").arg(month, 2, 10, QLatin1Char('0'));
            must(ExecADOQuery(QStringLiteral("INSERT INTO ZCGZXJMXB (KJYWRBM, XM, ZZLX, ZZHM, QSRQ, ZZRQ, CBBZ, ZCYF, YFGZ, YNSE) "
                                             "VALUES (?, ?, ?, ?, ?, ?, 0, ?, ?, ?)"),
                              q, false,
                              TDBParams{{QString(), agent}, {QString(), QStringLiteral("姓名%1").arg(who)},
                                        {QString(), foreign ? 2 : 1}, {QString(), id},
                                        {QString(), ym + QStringLiteral("-01")}, {QString(), ym + QStringLiteral("-28")},
                                        {QString(), QString(ym).remove(u'-')}, {QString(), 5000.0 + i % 300},
                                        {QString(), 45.0}}),
                 "wage row");
            if (foreign && month == 1)
                must(ExecADOQuery(QStringLiteral("INSERT INTO WJRYJCXXB (KJYWRBM, ZZLX, ZZHM) VALUES (?, 2, ?)"), q, false,
                                  TDBParams{{QString(), agent}, {QString(), id}}),
                     "foreigner");
        }
        must(DBCommit(con), "old database");
        DBCloseDatabase(QStringLiteral("BenchOld"));
    }
    void makeNew()
    {
        QDir(fresh.file("Data")).removeRecursively();
        QDir().mkpath(fresh.file("Data"));
        QString err;
        must(DBOpenDatabase(newDb, err, QStringLiteral("BenchNew")), "new database", err);
        must(DBExecScript(QString::fromUtf8(readAll(fresh.file("AppComs/DB/WexoSchema.sql"))), err,
                          DBConnection(QStringLiteral("BenchNew"))),
             "new schema", err);
        DBCloseDatabase(QStringLiteral("BenchNew"));
    }
};

Installations& installations()
{
    static Installations i;
    return i;
}

// One migration into a new installation; false with the run's last message.
bool migrate(Installations& in, std::string& why)
{
    in.makeNew();
    TThink t(in.fresh.path());
    t.OnAfterMigration = [](TDBConnection* con, QString& err) { return RenumberForeignCertificates(con, err); };
    t.OldDatabasePath = in.oldDb;
    QString said;   // the run's messages: the last one is a failure's reason
    t.OnMessage = [&said](const QString& text) { said = text; };
    const bool ok = t.RunMigration();
    if (!ok) why = "migration failed: " + said.toStdString();
    return ok;
}

// The floor: the old file copied online and compacted, nothing else.
bool bareCopy(Installations& in, std::string& why)
{
    const QString target = in.fresh.file("bare.db");
    QFile::remove(target);
    QString err;
    const bool ok = DBBackupFile(in.oldDb, target, err) && DBOpenDatabase(target, err, QStringLiteral("BenchBare")) &&
                    DBExecScript(QStringLiteral("VACUUM"), err, DBConnection(QStringLiteral("BenchBare")));
    DBCloseDatabase(QStringLiteral("BenchBare"));
    QFile::remove(target);
    if (!ok) why = "copy failed: " + err.toStdString();
    return ok;
}

void BM_MigrationBesideBareCopy(benchmark::State& state)
{
    Installations& in = installations();
    const int runs = qEnvironmentVariableIsSet("MIGRATE_BENCH_RUNS") ? qEnvironmentVariableIntValue("MIGRATE_BENCH_RUNS") : 5;
    std::vector<double> ms, floor;
    std::string why;
    for (auto _ : state) {
        for (int i = 0; i < runs && why.empty(); ++i) {
            QElapsedTimer t;
            t.start();
            if (!migrate(in, why)) break;
            ms.push_back(t.nsecsElapsed() / 1e6);
            t.start();
            if (!bareCopy(in, why)) break;
            floor.push_back(t.nsecsElapsed() / 1e6);
        }
    }
    if (!why.empty()) {
        state.SkipWithError(why.c_str());
        return;
    }
    // the migrated installation holds the old one's rows
    QString err;
    int rows = -1;
    if (DBOpenDatabase(in.newDb, err, QStringLiteral("BenchNew"))) {
        TADOQuery n(DBConnection(QStringLiteral("BenchNew")));
        if (ExecADOQuery(QStringLiteral("SELECT count(*) FROM ZCGZXJMXB"), n, true, false, err)) rows = n.Fields(0).AsInteger();
        n.Close();
        DBCloseDatabase(QStringLiteral("BenchNew"));
    }
    if (rows != kRows) {
        state.SkipWithError(("the migrated database holds " + std::to_string(rows) + " rows " + err.toStdString()).c_str());
        return;
    }
    benchsupport::PrintStageHeading("stage");
    benchsupport::ReportStage(state, "migration", ms, floor, 1);
    state.counters["rows"] = rows;
}
BENCHMARK(BM_MigrationBesideBareCopy)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

WEXO_BENCHMARK_MAIN();
