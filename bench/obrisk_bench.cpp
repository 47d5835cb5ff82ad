// Money rounding on amounts as the rules produce them, and the string-level XML helpers on large
// answers: flat lists, nested elements of the same name and runs of start tags.
#include "f_MathUtils.h"
#include "f_XmlUnit.h"

#include "BenchMain.h"
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

std::vector<double> amounts(size_t n)
{
    // products of a rate and a whole-cent amount, as a tax before its rounding
    std::mt19937_64 rng(3791);
    std::uniform_int_distribution<long long> cents(0, 100000000);
    const double rates[] = {0.03, 0.1, 0.2, 0.25, 0.3, 0.35, 0.45};
    std::vector<double> out(n);
    for (double& v : out) v = double(cents(rng)) / 100.0 * rates[rng() % 7] - 105;
    return out;
}

void BM_RoundToCents(benchmark::State& state)
{
    const std::vector<double> v = amounts(4096);
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(RoundTo(v[i], -2));
        i = (i + 1) & 4095;
    }
}
BENCHMARK(BM_RoundToCents);

void BM_DecimalRoundCents(benchmark::State& state)
{
    const std::vector<double> v = amounts(4096);
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(DecimalRound(v[i], 2));
        i = (i + 1) & 4095;
    }
}
BENCHMARK(BM_DecimalRoundCents);

// the binary rounding the money rules used before, for comparison
void BM_BinaryRoundCents(benchmark::State& state)
{
    const std::vector<double> v = amounts(4096);
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(double(std::nearbyintl((long double)v[i] * 100) / 100));
        i = (i + 1) & 4095;
    }
}
BENCHMARK(BM_BinaryRoundCents);

void BM_FormatFloatCents(benchmark::State& state)
{
    const std::vector<double> v = amounts(4096);
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(FormatFloat(QStringLiteral("0.00"), v[i]));
        i = (i + 1) & 4095;
    }
}
BENCHMARK(BM_FormatFloatCents);

void BM_ListFlatRows(benchmark::State& state)
{
    QString doc = QStringLiteral("<RECORDS>");
    for (int i = 0; i < state.range(0); ++i) doc += QStringLiteral("<ROW GH=\"%1\" XM=\"name\"></ROW>").arg(i);
    doc += QStringLiteral("</RECORDS>");
    for (auto _ : state) benchmark::DoNotOptimize(GetElementNodeList(doc, QStringLiteral("ROW")).size());
    state.SetBytesProcessed(state.iterations() * doc.size() * 2);
}
BENCHMARK(BM_ListFlatRows)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_ListNestedCopies(benchmark::State& state)
{
    // every element holds a copy of the first one, which goes from it
    QString doc = QStringLiteral("<R>1</R>");
    for (int i = 0; i < state.range(0); ++i) doc += QStringLiteral("<R><R>1</R>%1</R>").arg(i);
    for (auto _ : state) benchmark::DoNotOptimize(GetElementNodeList(doc, QStringLiteral("R")).size());
    state.SetBytesProcessed(state.iterations() * doc.size() * 2);
}
BENCHMARK(BM_ListNestedCopies)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_FirstOfManyStartTags(benchmark::State& state)
{
    // 240 KB of start tags before one end tag
    QString doc;
    for (int i = 0; i < 40000; ++i) doc += QStringLiteral("<FILE>");
    doc += QStringLiteral("</FILE>");
    for (auto _ : state) benchmark::DoNotOptimize(GetFirstElementNode(doc, QStringLiteral("FILE")).Position);
    state.SetBytesProcessed(state.iterations() * doc.size() * 2);
}
BENCHMARK(BM_FirstOfManyStartTags)->Unit(benchmark::kMillisecond);

void BM_ListWithOtherCaseTagsBetween(benchmark::State& state)
{
    // elements with, between them, a stray start tag, a closed span and a wrapper of the name in
    // another letter case: these took the removal rule as written (a pass per element)
    QString doc = QStringLiteral("<fkxx>");
    for (int i = 0; i < state.range(0); ++i) {
        doc += QStringLiteral("<FKXX XXFFYF=\"2024%1\">row %2</FKXX>").arg(i % 12 + 1, 2, 10, QChar('0')).arg(i);
        if (i % 100 == 50) doc += QStringLiteral("<fkxx>note</fkxx><Fkxx><FKXX>in %1</FKXX></Fkxx>").arg(i);
    }
    for (auto _ : state) benchmark::DoNotOptimize(GetElementNodeList(doc, QStringLiteral("FKXX")).size());
    state.SetBytesProcessed(state.iterations() * doc.size() * 2);
}
BENCHMARK(BM_ListWithOtherCaseTagsBetween)->Arg(5000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace

WEXO_BENCHMARK_MAIN();
