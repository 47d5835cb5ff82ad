// The migration of an older installation of 200,000 regular-wage detail rows (backup of the new
// database, online copy, compaction and check, script, renumbering of the foreigners) against a
// bare online copy of the same file followed by VACUUM, in the same run. Goal: at most 2 times.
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
        DBOpenDatabase(oldDb, err, QStringLiteral("BenchOld"));
        TDBConnection* con = DBConnection(QStringLiteral("BenchOld"));
        DBExecScript(QString::fromUtf8(readAll(QStringLiteral(HOXMERE_OLD_SCHEMA))), err, con);
        DBBeginTran(con);
        TADOQuery q(con);
        for (int i = 0; i < kRows; ++i) {
            const bool foreign = i % 20 == 0;
            ExecADOQuery(QStringLiteral("INSERT INTO ZCGZXJMXB (KJYWRBM, XM, ZZLX, ZZHM, QSRQ, ZZRQ, CBBZ, ZCYF, YFGZ, YNSE) "
                                        "VALUES (?, ?, ?, ?, '2011-01-01', '2011-01-31', 0, ?, ?, ?)"),
                         q, false,
                         TDBParams{{QString(), QStringLiteral("A%1").arg(i % 2)}, {QString(), QStringLiteral("姓名%1").arg(i % 5000)},
                                   {QString(), foreign ? 2 : 1}, {QString(), QStringLiteral("P%1").arg(i % 5000, 6, 10, QLatin1Char('0'))},
                                   {QString(), QStringLiteral("2011%1").arg(i / 5000 % 12 + 1, 2, 10, QLatin1Char('0'))},
                                   {QString(), 5000.0 + i % 300}, {QString(), 45.0}});
            if (foreign && i < 10000)
                ExecADOQuery(QStringLiteral("INSERT INTO WJRYJCXXB (KJYWRBM, ZZLX, ZZHM) VALUES (?, 2, ?)"), q, false,
                             TDBParams{{QString(), QStringLiteral("A%1").arg(i % 2)}, {QString(), QStringLiteral("P%1").arg(i % 5000, 6, 10, QLatin1Char('0'))}});
        }
        DBCommit(con);
        DBCloseDatabase(QStringLiteral("BenchOld"));
    }
    void makeNew()
    {
        QDir(fresh.file("Data")).removeRecursively();
        QDir().mkpath(fresh.file("Data"));
        QString err;
        DBOpenDatabase(newDb, err, QStringLiteral("BenchNew"));
        DBExecScript(QString::fromUtf8(readAll(fresh.file("AppComs/DB/WexoSchema.sql"))), err, DBConnection(QStringLiteral("BenchNew")));
        DBCloseDatabase(QStringLiteral("BenchNew"));
    }
};

Installations& installations()
{
    static Installations i;
    return i;
}

void BM_Migration(benchmark::State& state)
{
    Installations& in = installations();
    for (auto _ : state) {
        state.PauseTiming();
        in.makeNew();
        state.ResumeTiming();
        TThink t(in.fresh.path());
        t.OnAfterMigration = [](TDBConnection* con, QString& err) { return RenumberForeignCertificates(con, err); };
        t.OldDatabasePath = in.oldDb;
        if (!t.RunMigration())
            state.SkipWithError("migration failed");
    }
}
BENCHMARK(BM_Migration)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_BareCopyAndVacuum(benchmark::State& state)
{
    Installations& in = installations();
    const QString target = in.fresh.file("bare.db");
    for (auto _ : state) {
        QString err;
        if (!DBBackupFile(in.oldDb, target, err)
            || !DBOpenDatabase(target, err, QStringLiteral("BenchBare"))
            || !DBExecScript(QStringLiteral("VACUUM"), err, DBConnection(QStringLiteral("BenchBare"))))
            state.SkipWithError("copy failed");
        DBCloseDatabase(QStringLiteral("BenchBare"));
    }
}
BENCHMARK(BM_BareCopyAndVacuum)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
