#pragma once
// What the benchmark programs share: a fresh desktop database in a working folder, the bare
// statement that must not fail, the process's peak memory, the run itself, and for the programs
// that talk to the simulated authority the client's settings and the running server.
#include "BenchMain.h"
#include "BenchStats.h"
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
