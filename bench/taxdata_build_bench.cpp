// Building a month of 10,000 regular-wage rows and a few hundred rows of three other kinds (the
// report, its summary and the bookkeeping in one transaction) against a bare INSERT ... SELECT
// of the same rows into the report table.
#include "BenchSupport.h"
#include "Dorneth.h"
#include "Palvere.h"
#include "TestSupport.h"
#include "Vashel.h"
#include "c_taxdata_build.h"
#include "f_DBUpgrade.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int kWages = 10000;
constexpr int kOthers = 300;

using benchsupport::Exec;

struct Fixture {
    wexotest::TempWorkDir dir;
    Fixture()
    {
        benchsupport::CreateDatabaseIn(dir);
        if (!Get_Xml_Jsgs_Pchar_Ready(GetConfigXML(QStringLiteral("1002"), QStringLiteral("999")))) qFatal("formulas");
        gsCurrentEnterpriseId = QStringLiteral("A1");
        gsSDYF = gsAccountantYM = QStringLiteral("201112");
        gsDQYF = QStringLiteral("201201");
        giBlock = 5000;
        DBBeginTran();
        Exec(QStringLiteral("INSERT INTO KJYWRXXB (KJYWRBM, KJYWRMC, GXBZ) VALUES ('A1', 'x', 0)"));
        TADOQuery q;
        auto rows = [&](const QString& sql, int n) {
            for (int i = 1; i <= n; ++i)
                if (!ExecADOQuery(sql, q, false, TDBParams{{QStringLiteral("h"), QStringLiteral("P%1").arg(i, 6, 10, QLatin1Char('0'))},
                                                           {QStringLiteral("y"), 4000.0 + i}}))
                    qFatal("%s", qPrintable(DBLastError()));
        };
        rows(QStringLiteral("INSERT INTO ZCGZXJMXB (KJYWRBM, XM, ZZLX, ZZHM, SDXM, QSRQ, ZZRQ, FFYF, YFGZ, YLBX, YLOBX, SYBX, "
                            "ZFGJJ, QTMSSD, MSXMHJ, BZSSD, FYKCBZ, ZYKCJZE, YNSSDE, SL, SSKCS, YNSE, JMSE, SJYNSE, CBBZ, "
                            "GXBZ, ZCYF) VALUES ('A1', '张三', 10, :h, '0101', '2011-12-01', '2011-12-31', '201112', :y, "
                            "100, 20, 5, 50, 0, 175, 0, 3500, :y - 175, :y - 3675, 3, 0, 10, 0, 10, 0, 1, '201112')"),
             kWages);
        rows(QStringLiteral("INSERT INTO WJRYXJMXB (KJYWRBM, XM, ZZLX, ZZHM, SDXM, QSRQ, ZZRQ, FFYF, GZXJZE, MSXMHJ, FYKCBZ, "
                            "ZYKCJZE, YNSSDE, SL, SSKCS, YNSE, JMSE, SJYNSE, CBBZ, GXBZ, ZCYF) VALUES ('A1', 'x', 10, :h, "
                            "'0102', '2011-12-01', '2011-12-31', '201112', :y, 0, 4800, :y, :y - 4800, 3, 0, 1, 0, 1, 0, "
                            "1, '201112')"),
             kOthers);
        rows(QStringLiteral("INSERT INTO QNYCXSR (KJYWRBM, XM, ZZLX, ZZHM, SDXM, FFYF, QSRQ, ZZRQ, JJE, YNSSDE, SL, SSKCS, "
                            "YNSE, JMSE, CBBZ, SJYNSE, GXBZ, ZCYF) VALUES ('A1', 'x', 10, :h, '0103', '201112', "
                            "'2011-12-01', '2011-12-31', :y, :y, 3, 0, 1, 0, 0, 1, 1, '201112')"),
             kOthers);
        rows(QStringLiteral("INSERT INTO FGZXJB (KJYWRBM, XM, ZZLX, ZZHM, SDXM, QSRQ, ZZRQ, FFYF, SRE, YXKCSF, FYKCBZ, ZYKCJZE, "
                            "YNSSDE, SL, SSKCS, YNSE, JMSE, CBBZ, SJYNSE, GXBZ, ZCYF) VALUES ('A1', 'x', 10, :h, '0401', "
                            "'2011-12-01', '2011-12-31', '201112', :y, 0, 800, 0, :y - 800, 20, 0, 1, 0, 0, 1, 1, '201112')"),
             kOthers);
        DBCommit();
        DBRefreshPlannerStats();
    }
    static void Reset()
    {
        DBBeginTran();
        for (const char* t : {"KJSDSBGB", "KJSBHZB", "SBZB", "SBCB"}) Exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
        for (const char* t : {"ZCGZXJMXB", "WJRYXJMXB", "QNYCXSR", "FGZXJB"})
            Exec(QStringLiteral("UPDATE %1 SET wysbh = NULL, gxbz = 1").arg(QLatin1String(t)));
        DBCommit();
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

// One build of the month, which must find the declaration state `expected` (1 a new number, 2
// its rows changed under the number) and build.
void BuildOnce(int expected)
{
    TTaxDataBuildProcess p(QStringLiteral("A1"), QStringLiteral("201112"), TRunState::Current());
    int st = 0;
    QString c, e;
    if (!p.GetDeclareState(QStringLiteral("A1"), QStringLiteral("201112"), st, c, e) || st != expected)
        qFatal("state %d", st);
    QStringList m;
    TProgressText text;
    TProgressPos pos{0};
    if (p.Build(m, text, pos) != TBuildResult::Built) qFatal("build: %s", qPrintable(m.join('\n')));
}

void BM_BuildMonth(benchmark::State& state)
{
    fixture();
    for (auto _ : state) {
        state.PauseTiming();
        Fixture::Reset();
        state.ResumeTiming();
        BuildOnce(1);
    }
    state.counters["report_rows"] = double(kWages + 3 * kOthers);
}

// The regular wages rebuilt under the number the month's build gave them (the rows changed, as in
// a correction): with every report row's receipt printed (range 1) each rebuilt row takes the
// print mark of the row it shows the same as; without printed receipts (range 0) nothing is
// carried over.
void BM_RebuildWages(benchmark::State& state)
{
    fixture();
    Fixture::Reset();
    BuildOnce(1);
    for (auto _ : state) {
        state.PauseTiming();
        DBBeginTran();
        Exec(QStringLiteral("UPDATE KJSDSBGB SET SFDY = %1").arg(state.range(0) ? QStringLiteral("1") : QStringLiteral("NULL")));
        Exec(QStringLiteral("UPDATE ZCGZXJMXB SET gxbz = 1"));
        Exec(QStringLiteral("UPDATE SBCB SET gxbz = 1 WHERE lbid = 4"));
        DBCommit();
        state.ResumeTiming();
        BuildOnce(2);
    }
    state.counters["printed_rows"] = double(state.range(0) ? kWages + 3 * kOthers : 0);
}

// The same rows copied by one bare statement per table, in one transaction.
void BM_BareInsertSelect(benchmark::State& state)
{
    fixture();
    for (auto _ : state) {
        state.PauseTiming();
        Fixture::Reset();
        state.ResumeTiming();
        DBBeginTran();
        for (int kind : {bkRegularWage, bkForeignWage, bkAnnualBonus, bkNonWage}) {
            QString sql = TTaxDataBuildProcess::CopyStatement(kind, true, 0);
            sql.replace(QStringLiteral(" AND wysbh = :n AND cbbz = 0 AND ID > :lo AND ID <= :hi"), QString());
            TADOQuery q;
            if (!ExecADOQuery(sql, q, false, TDBParams{{QStringLiteral("a"), QStringLiteral("A1")}}))
                qFatal("%s", qPrintable(DBLastError()));
        }
        DBCommit();
    }
}

BENCHMARK(BM_BuildMonth)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_BareInsertSelect)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_RebuildWages)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

WEXO_BENCHMARK_MAIN();
