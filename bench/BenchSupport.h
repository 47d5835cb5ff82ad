#pragma once
// What the benchmark programs share: a fresh desktop database in a working folder, the bare
// statement that must not fail, the process's peak memory, the run itself, and for the programs
// that talk to the simulated authority the client's settings and the running server.
#include "BenchMain.h"
#include "Dorneth.h"
#include "Palvere.h"
#include "TestSupport.h"
#include "f_DBUpgrade.h"

#include <QByteArray>
#include <QString>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>
#include <sys/resource.h>

#if __has_include("AuthorityServer.h")
#include "ExchangeTestSupport.h"
#define WEXO_BENCH_AUTHORITY 1
#endif

namespace benchsupport {

// The working folder becomes the application's, with the desktop database created in it.
inline void CreateDatabaseIn(const wexotest::TempWorkDir& dir)
{
    gsAppPath = dir.path();
    QString err;
    if (!CreateDesktopDatabase(dir.path(), err, wexotest::installSourceDir())) qFatal("database: %s", qPrintable(err));
}

// A statement of the set-up; a failing one ends the run.
inline void Exec(const QString& sql, const TDBParams& p = {})
{
    TADOQuery q;
    if (!ExecADOQuery(sql, q, false, p)) qFatal("%s: %s", qPrintable(sql), qPrintable(DBLastError()));
}

// The process's peak resident memory so far.
inline long PeakKb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

inline double PeakMB() { return double(PeakKb()) / 1024.0; }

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

// The registered benchmarks, run once with the command line's options; `finish` (servers,
// the database) runs after them. Non-zero when one of them failed (see BenchMain.h).
inline int Run(int& argc, char** argv, const std::function<void()>& finish = {})
{
    return benchmain::RunBenchmarks(argc, argv, finish);
}

// The same inside an application object of type App (QApplication for the forms and the
// operator's gauges), off screen unless the environment names a platform.
template <class App>
int RunInApp(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    App app(argc, argv);
    return Run(argc, argv);
}

#ifdef WEXO_BENCH_AUTHORITY
// The working folder as the client's: its keys, the host's folders, and the settings file (PKI
// switch, plain HTTP, its action list).
inline void UseClientFolder(const wexotest::TempWorkDir& dir)
{
    wexotest::useWorkFolder(dir, QStringLiteral("GsConfig.ini"),
                            "[PKI]\r\nModuleName=p\r\nModuleClass=c\r\n[HTTP]\r\n"
                            "ACTION_INI_FILE=(f)Action.ini\r\nUSE_SSL=0\r\n[SysConfig]\r\nPKIType=4\r\n");
    wexotest::writeFile(dir.path(), "Action.ini", "[A]\r\n");
}

// The simulated authority started on 127.0.0.1 and made the client's server, with time for the
// benchmarks' large envelopes.
inline void ConnectClientTo(wexoauth::AuthorityServer& server)
{
    server.start();
    wexotest::pointExchangeAt(server, 60);
}
#endif

}  // namespace benchsupport
