// Start and cancel of a correction of a month with 10,000 regular-wage rows and their 10,000
// report rows (every table copied into its change copy in blocks and back), against bare
// INSERT ... SELECT copies of the same rows there and back in one statement each.
#include "BenchMain.h"
#include <benchmark/benchmark.h>

#include "Dorneth.h"
#include "Palvere.h"
#include "TestSupport.h"
#include "f_DBUpgrade.h"
#include "f_Zcxz.h"

#include <QDir>

namespace {

// Rows in each of the two tables, the regular wages and the report rows; the counters give 2 *
// kRows, so 20,000 for one direction of the copy.
const int kRows = 10000;
const QString kAgent = QStringLiteral("A0001");
const QString kW = QStringLiteral("A0001_20240115100000");

bool exec(const QString& sql)
{
    TADOQuery q;
    return ExecADOQuery(sql, q, false, TDBParams {});
}

// Builds the month that both benchmarks work on. The Data folder has to exist before the database
// is opened in it, because SQLite creates a missing file but not a missing folder.
struct World {
    wexotest::TempWorkDir work;
    World()
    {
        QDir().mkpath(work.file("Data"));
        QString err;
        DBOpenDatabase(work.file("Data/Data.db"), err);
        CreateDesktopSchema(QStringLiteral(WEXO_INSTALL_SOURCE_DIR "/"), err);
        gsCurrentEnterpriseId = kAgent;
        gsAccountantYM = QStringLiteral("202401");
        gsSDYF = gsAccountantYM;
        gdtLocalDBType = 0;
        giBlock = 5000;
        // The month's one sbzb row carries the same wysbh as all the wage and report rows below,
        // which ties them together as one declaration.
        exec(QStringLiteral("INSERT INTO sbzb (kjywrbm, wysbh, sbyf, sbbz, sbfk, kkfk, sblx, sbcs) VALUES ('%1', '%2', "
                            "'202401', 1, 3, 1, 0, 1)")
                 .arg(kAgent, kW));
        // One transaction around the 20,000 inserts, so that the set-up does not pay for a commit
        // per row.
        DBBeginTran();
        for (int i = 1; i <= kRows; ++i) {
            // The first arg fills every %1, and the pair after it fills %2 and %3. Row 7 thus gets
            // id 7, name N7 and number Z7, and its report row gets the same three.
            exec(QStringLiteral("INSERT INTO zcgzxjmxb (id, kjywrbm, xm, zzlx, zzhm, sdxm, qsrq, zzrq, ffyf, yfgz, ynssde, "
                                "sl, sskcs, ynse, cbbz, wysbh, zcyf) VALUES (%1, '%2', 'N%1', 1, 'Z%1', '0100', "
                                "'2024-01-01', '2024-01-31', '202401', 8000, 3000, 0.1, 210, 90, 0, '%3', '202401')")
                     .arg(i)
                     .arg(kAgent, kW));
            exec(QStringLiteral("INSERT INTO kjsdsbgb (id, kjywrbm, wysbh, nsrxm, zzlx, zzhm, sdxm, ffyf, sre, ynse, bs) "
                                "VALUES (%1, '%2', '%3', 'N%1', 1, 'Z%1', '0100', '202401', 8000, 90, 0)")
                     .arg(i)
                     .arg(kAgent, kW));
        }
        DBCommit();
    }
};

// Built on the first call and kept until the program ends. Both benchmarks call it ahead of their
// loops, which keeps the set-up out of the timing, and both work on the same rows, so an iteration
// has to leave the tables as it found them.
World& world()
{
    static World w;
    return w;
}

void BM_StartAndCancelCorrection(benchmark::State& state)
{
    world();
    for (auto _ : state) {
        QString msg;
        // A failed start short-circuits the cancel, and msg then holds what the start reported.
        if (!StartXZ(kAgent, QStringLiteral("202401"), msg) || !CancelXZZC(kAgent, QStringLiteral("202401"),
                QStringLiteral("202401"), 1, 0, msg)) {
            state.SkipWithError(msg.toStdString().c_str());
            // SkipWithError only marks the run as failed; leaving the loop is up to the benchmark.
            break;
        }
    }
    state.counters["rows"] = 2 * kRows;
}
BENCHMARK(BM_StartAndCancelCorrection)->Unit(benchmark::kMillisecond);

// The floor: the same rows copied there and back by bare statements, in one transaction.
void BM_BareCopiesThereAndBack(benchmark::State& state)
{
    world();
    const QString cols = QStringLiteral("id, kjywrbm, xm, zzlx, zzhm, sdxm, qsrq, zzrq, ffyf, yfgz, ynssde, sl, sskcs, "
                                        "ynse, cbbz, wysbh, zcyf");
    const QString rcols = QStringLiteral("id, kjywrbm, wysbh, nsrxm, zzlx, zzhm, sdxm, ffyf, sre, ynse, bs");
    for (auto _ : state) {
        DBBeginTran();
        // The column list fills both %1 places, so values line up by name; xzcs exists only in the
        // change copy and is set to 1 for every row.
        exec(QStringLiteral("INSERT INTO zcgzxjmxbbg (%1, xzcs) SELECT %1, 1 FROM zcgzxjmxb").arg(cols));
        exec(QStringLiteral("INSERT INTO kjsdsbgbbg (%1, xzcs) SELECT %1, 1 FROM kjsdsbgb").arg(rcols));
        DBCommit();
        DBBeginTran();
        // Emptied before the copy back, so that the returning rows replace the originals instead
        // of being added to them.
        exec(QStringLiteral("DELETE FROM zcgzxjmxb"));
        exec(QStringLiteral("INSERT INTO zcgzxjmxb (%1) SELECT %1 FROM zcgzxjmxbbg").arg(cols));
        // The next iteration needs an empty change copy again, or its rows would pile up from one
        // iteration to the next.
        exec(QStringLiteral("DELETE FROM zcgzxjmxbbg"));
        exec(QStringLiteral("DELETE FROM kjsdsbgb"));
        exec(QStringLiteral("INSERT INTO kjsdsbgb (%1) SELECT %1 FROM kjsdsbgbbg").arg(rcols));
        exec(QStringLiteral("DELETE FROM kjsdsbgbbg"));
        DBCommit();
    }
    state.counters["rows"] = 2 * kRows;
}
BENCHMARK(BM_BareCopiesThereAndBack)->Unit(benchmark::kMillisecond);

} // namespace

// The macro ends in a bare declaration of main, which is what the semicolon here closes.
WEXO_BENCHMARK_MAIN();
