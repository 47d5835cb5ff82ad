// Computing regular-wage rows in memory: 100,000 rows of random wages, insurance and housing
// funds through TIncomeBusiness::CalcZCGZXJ (exempt items with the housing-fund cap, donation
// rule, taxable income, the tax engine's look-up). Nothing is written to the database.
#include "Dorneth.h"
#include "Palvere.h"
#include "TestSupport.h"
#include "Vashel.h"
#include "c_business_mgr.h"
#include "f_DBUpgrade.h"

#include "BenchMain.h"
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <cstdio>
#include <random>

namespace {

// The benchmark name registered in main spells out 100000 as text, so a change here has to be
// carried over there by hand.
constexpr int kRows = 100000;

std::vector<TRec_ZCGZXJ> makeRows()
{
    // The fixed seed gives the same rows on every run, so timings compare like with like. Each row
    // draws its wage first and its housing-fund share second; an added or reordered draw changes
    // all the rows after it.
    std::mt19937 gen(20111201);
    std::uniform_real_distribution<double> wage(1500, 120000);
    std::uniform_real_distribution<double> share(0, 0.12);
    std::vector<TRec_ZCGZXJ> rows(kRows);
    for (int i = 0; i < kRows; ++i) {
        TRec_ZCGZXJ& r = rows[size_t(i)];
        r.KJYWRBM = QStringLiteral("B1");
        r.ZZLX = 10;
        r.ZZHM = QString::number(100000 + i);
        r.SDXM = QStringLiteral("0101");
        r.FFYF = QStringLiteral("201112");
        r.QSRQ = EncodeDate(2011, 12, 1);
        r.ZZRQ = EncodeDate(2011, 12, 31);
        // Amounts are rounded to two decimals: 2345.678 becomes 234567.8, then 234568, then
        // 2345.68. The insurance amounts below are taken from this rounded wage, so a wage of
        // 10000 gives 800, 200 and 50.
        r.YFGZ = std::round(wage(gen) * 100) / 100;
        r.YLBX = std::round(r.YFGZ * 0.08 * 100) / 100;
        r.YLOBX = std::round(r.YFGZ * 0.02 * 100) / 100;
        r.SYBX = std::round(r.YFGZ * 0.005 * 100) / 100;
        r.ZFGJJ = std::round(r.YFGZ * share(gen) * 100) / 100;
        r.FYKCBZ = 3500;
        r.SJJZE = (i % 10 == 0) ? 500 : 0;
    }
    return rows;
}

void BM_CalcRegularWages(benchmark::State& state, TIncomeBusiness* biz, const std::vector<TRec_ZCGZXJ>* source)
{
    // The work is done on a private copy, made before timing starts, so the shared source stays as
    // it was built. Later iterations run over rows that have already been through the calculation.
    std::vector<TRec_ZCGZXJ> rows = *source;
    QString msg;
    bool ok = true;
    int failed = 0;
    for (auto _ : state) {
        for (TRec_ZCGZXJ& r : rows) {
            biz->CalcZCGZXJ(r, 0, msg, ok);
            failed += ok ? 0 : 1;
        }
        // Makes the compiler treat memory as read here, so the results written to the rows can't
        // be optimized away.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
    state.counters["rows_per_s"] = benchmark::Counter(double(state.iterations()) * kRows, benchmark::Counter::kIsRate);
    // The count runs over all iterations, so a single failed row is enough to report the benchmark
    // as an error.
    if (failed) state.SkipWithError("a row could not be computed");
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    wexotest::TempWorkDir dir;
    gsAppPath = dir.path();
    QString err;
    if (!CreateDesktopDatabase(dir.path(), err, wexotest::installSourceDir())) {
        std::fprintf(stderr, "database: %s\n", qPrintable(err));
        return 1;
    }
    if (!Get_Xml_Jsgs_Pchar_Ready(GetConfigXML(QStringLiteral("1002"), QStringLiteral("999")))) {
        std::fprintf(stderr, "formulas: %s\n", qPrintable(Vashel_LastError()));
        return 1;
    }
    gsCurrentEnterpriseId = QStringLiteral("B1");
    gsSDYF = gsAccountantYM = QStringLiteral("201112");
    TIncomeBusiness biz(QStringLiteral("B1"), gsSDYF, gsSDYF, TRunState::Current());
    // The benchmark is registered with plain pointers to biz and rows, so both have to stay alive
    // until RunBenchmarks returns.
    const std::vector<TRec_ZCGZXJ> rows = makeRows();
    benchmark::RegisterBenchmark("CalcZCGZXJ/100000_rows", BM_CalcRegularWages, &biz, &rows)
        ->Unit(benchmark::kMillisecond);
    return benchmain::RunBenchmarks(argc, argv, [] { DBCloseDatabase(); });
}
