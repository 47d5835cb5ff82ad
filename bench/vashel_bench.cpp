// Get_YouSe on random wage amounts with the default formulas document.
#include "Vashel.h"

#include "TestSupport.h"

#include <QFile>

#include "BenchMain.h"
#include <benchmark/benchmark.h>

#include <random>

namespace {

bool loadDefault()
{
    // The engine is called only if the file opens, so false stands for either a missing file or a
    // refused document.
    QFile f(wexotest::installSourceDir() + QStringLiteral("/AppComs/DB/pzb/1002.xml"));
    return f.open(QIODevice::ReadOnly) && Get_Xml_Jsgs_Pchar_Ready(f.readAll());
}

std::vector<QString> amounts(size_t n)
{
    std::mt19937 rng(20110901);
    std::uniform_real_distribution<double> d(0, 120000);
    std::vector<QString> out;
    out.reserve(n);
    // Format 'f' with 2 decimals writes plain text such as "81234.50", never an exponent.
    for (size_t i = 0; i < n; ++i) out.push_back(QString::number(d(rng), 'f', 2));
    return out;
}

void runYouSe(benchmark::State& state, const QString& item, const QString& params)
{
    // Loading, the month and the list of amounts are all dealt with before the loop, so only the
    // look-ups are timed.
    if (!loadDefault()) {
        state.SkipWithError("document 1002 not loaded");
        return;
    }
    set_jsgs_sdyf("201109");
    const std::vector<QString> a = amounts(4096);
    const QString level = QStringLiteral("1");
    QString r5, r6, r7, r8, r9, r10;
    size_t i = 0;
    for (auto _ : state) {
        // The mask wraps the index around the 4096 amounts: 4095 is followed by 0. It works
        // because the size is a power of two, so the size and the mask have to change together.
        bool ok = Get_YouSe(item, level, a[i++ & 4095], params, r5, r6, r7, r8, r9, r10);
        benchmark::DoNotOptimize(ok);
        // Together with the line above, this keeps the compiler from dropping the call as unused.
        benchmark::DoNotOptimize(r7.constData());
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}

void BM_GetYouSe_Wage(benchmark::State& state)
{
    runYouSe(state, QStringLiteral("0101"), QString());
}
BENCHMARK(BM_GetYouSe_Wage);

// A formula with parameters (wages of a person without domicile).
void BM_GetYouSe_ForeignFormula(benchmark::State& state)
{
    // Parameters are name,value pairs, each closed by a slash.
    runYouSe(state, QStringLiteral("010201"), QStringLiteral("jnzfgzze,6000/gzxjze,12000/jnts,15/dyts,30/"));
}
BENCHMARK(BM_GetYouSe_ForeignFormula);

// Reading and compiling document 1002 (a fresh text each time, so nothing is reused).
void BM_LoadDocument(benchmark::State& state)
{
    QFile f(wexotest::installSourceDir() + QStringLiteral("/AppComs/DB/pzb/1002.xml"));
    if (!f.open(QIODevice::ReadOnly)) {
        state.SkipWithError("document 1002 not found");
        return;
    }
    const QString text = QString::fromUtf8(f.readAll());
    int i = 0;
    for (auto _ : state) {
        // The call to arg belongs to the short literal alone, so percent signs in the document are
        // left as they are. Building the text happens inside the loop and counts towards the
        // measured time.
        const bool ok = Get_Xml_Jsgs_Pchar_Ready(text + QStringLiteral("<!-- %1 -->").arg(++i));
        benchmark::DoNotOptimize(ok);
    }
}
BENCHMARK(BM_LoadDocument)->Unit(benchmark::kMicrosecond);

}  // namespace

WEXO_BENCHMARK_MAIN();
