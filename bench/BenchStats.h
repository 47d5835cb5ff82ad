#pragma once
// The figures of a stage timed in alternation with its floor: medians, spreads and the line and
// counters that report the stage beside its floor. Needs nothing of the system, so that every
// benchmark program reports alike.
#include <benchmark/benchmark.h>
#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace benchsupport {

// The median of the runs' figures.
inline double Median(std::vector<double> v)
{
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The slowest run's distance above the fastest, in per cent of the median.
inline double Spread(const std::vector<double>& v)
{
    const double m = Median(v);
    if (v.empty() || m <= 0) return 0;
    const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
    return (*hi - *lo) / m * 100;
}

// The heading of the table of stages (`first`: what a line names, "stage" or "move").
inline void PrintStageHeading(const char* first)
{
    std::printf("\n%-10s %10s %21s %10s %21s %7s\n", first, "median ms", "fastest-slowest", "floor ms", "fastest-slowest", "x");
}

// One stage beside its floor: a printed line (median, fastest-slowest of both, their ratio, with
// `decimals` places) and the counters <name>_ms, _floor_ms, _x, _spread and _floor_spread.
inline void ReportStage(benchmark::State& state, const std::string& name, const std::vector<double>& ms,
                        const std::vector<double>& floor, int decimals)
{
    const double m = Median(ms), fl = Median(floor);
    const auto range = [](const std::vector<double>& v) {
        return v.empty() ? std::pair<double, double>{0, 0}
                         : std::pair<double, double>{*std::min_element(v.begin(), v.end()),
                                                     *std::max_element(v.begin(), v.end())};
    };
    const auto [lo, hi] = range(ms);
    const auto [flo, fhi] = range(floor);
    std::printf("%-10s %10.*f %10.*f-%10.*f %10.*f %10.*f-%10.*f %7.2f\n", name.c_str(), decimals, m, decimals, lo,
                decimals, hi, decimals, fl, decimals, flo, decimals, fhi, fl > 0 ? m / fl : 0);
    state.counters[name + "_ms"] = m;
    state.counters[name + "_floor_ms"] = fl;
    state.counters[name + "_x"] = fl > 0 ? m / fl : 0;
    state.counters[name + "_spread"] = Spread(ms);
    state.counters[name + "_floor_spread"] = Spread(floor);
}

}  // namespace benchsupport
