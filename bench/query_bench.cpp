// The query pages over ten years of one agent, the details page over 1,000,000 withholding report
// rows and the history page over 120 monthly declarations of twelve categories each, after one
// more month written as the build writes it (its statistics stay those of the whole analysis
// until the table has doubled). Each move of the pages is timed alternately with the bare
// statement of the same page (QUERY_BENCH_RUNS times, five unless set; a run of a quick move
// repeats it to some 20 ms and takes the mean) and reported by the medians with their spread:
//   search   the search's first page with the totals it shows | bare count + first 100 rows
//   next     the next page                                     | bare 100 rows after the page's last key
//   first    the move back to the first page                   | bare first 100 rows
//   last     the move to the last page                         | bare last 100 rows
//   goto     a page by number, pages all over the list         | bare 100 rows at the page's offset
//   history  the history page, every month                    | bare join of SBZB and SBCB
// One benchmark of one iteration; its counters (milliseconds) are each move's median (<move>_ms),
// its bare statement's (<move>_floor_ms), their ratio (<move>_x) and the spread of each in per
// cent of the median (<move>_spread, <move>_floor_spread); a table of the same with the fastest
// and slowest runs follows. The plan of the page's statement is shown beside it.
#include "BenchSupport.h"
#include "Dorneth.h"
#include "Palvere.h"
#include "PagingBar.h"
#include "TestSupport.h"
#include "Tessel.h"
#include "TesselTreeList.h"
#include "f_BusinFunc.h"
#include "f_DBUpgrade.h"
#include "f_QueryEntries.h"
#include "f_QueryRep.h"
#include "f_QuerySbqk.h"
#include "ScriptedAnswers.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSpinBox>
#include <QToolButton>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

// QUERY_BENCH_ROWS sets another size (a month's 10,000 rows, say).
const int kRows = qEnvironmentVariableIsSet("QUERY_BENCH_ROWS") ? qEnvironmentVariableIntValue("QUERY_BENCH_ROWS") : 1000000;
constexpr int kMonths = 120;

using benchsupport::Exec;

QString month(int i)
{
    const int y = 2002 + i / 12, m = i % 12 + 1;
    return QStringLiteral("%1%2").arg(y).arg(m, 2, 10, QLatin1Char('0'));
}

struct Fixture {
    wexotest::TempWorkDir dir;
    Fixture()
    {
        benchsupport::CreateDatabaseIn(dir);
        gsCurrentEnterpriseId = QStringLiteral("A1");
        gsAccountantYM = QStringLiteral("201112");
        gsSysConfigFile = dir.file(QStringLiteral("RarAzuzoziz.Ini"));
        wexotest::writeFile(dir.path(), QStringLiteral("RarAzuzoziz.Ini"), "[SystemLog]\r\nSQLLog=0\r\n");
        DBBeginTran();
        // Ten years: a hundred and twentieth of the rows a month, in the order the build writes them.
        Exec(QStringLiteral(
                 "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < :rows), "
                 "r(i, mi) AS (SELECT i, i * :months / :rows FROM n) "
                 "INSERT INTO KJSDSBGB (KJYWRBM, WYSBH, NSRXM, ZZLX, ZZHM, SDXM, FFYF, QSRQ, ZZRQ, SRE, YNSSDE, SL, SSKCS, "
                 "YNSE, JMSE, SJYNSE, BS) SELECT 'A1', 'N' || mi, '人' || (i % 9000), 10, printf('P%06d', i % 9000), "
                 "'0101', printf('%04d%02d', 2002 + mi / 12, mi % 12 + 1), '2011-12-01', '2011-12-31', 3000 + i % 1000, "
                 "3000 + i % 1000, 20, 0, 10, 0, 10, 0 FROM r"),
             {{QStringLiteral("rows"), kRows}, {QStringLiteral("months"), kMonths}});
        // The declarations with twelve categories each (every one with a table), and rows of
        // each category table for its number, as a declared month has.
        for (int mi = 0; mi < kMonths; ++mi) declaration(mi);
        Exec(QStringLiteral("INSERT INTO NSRJCXXZB (KJYWRBM, ZZLX, ZZHM, XM, GJ, SFGY, SFYZS, NSRZT, DRBZ, SCBZ, CBBZ, GXBZ, "
                            "SDYF, BDYF) VALUES ('A1', 10, 'P1', 'x', '156', 1, 1, 0, 1, 0, 0, 1, '200101', '999912')"));
        DBCommit();
        DBRefreshPlannerStats();
        // One more month as the build writes it, in a transaction of its own: the table has not
        // doubled, so its statistics stay those of the whole analysis above.
        DBBeginTran();
        Exec(QStringLiteral(
                 "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < :rows) "
                 "INSERT INTO KJSDSBGB (KJYWRBM, WYSBH, NSRXM, ZZLX, ZZHM, SDXM, FFYF, QSRQ, ZZRQ, SRE, YNSSDE, SL, SSKCS, "
                 "YNSE, JMSE, SJYNSE, BS) SELECT 'A1', :n, '人' || (i % 9000), 10, printf('P%06d', i % 9000), "
                 "'0101', :m, '2011-12-01', '2011-12-31', 3000 + i % 1000, 3000 + i % 1000, 20, 0, 10, 0, 10, 0 FROM n"),
             {{QStringLiteral("rows"), std::max(1, kRows / kMonths)}, {QStringLiteral("n"), QStringLiteral("N%1").arg(kMonths)},
              {QStringLiteral("m"), month(kMonths)}});
        declaration(kMonths);
        DBCommit();
        ScriptedAnswers::enable();
    }
    // The declaration of month mi with twelve categories (every one with a table), and a row of
    // the wage table for its number, as a declared month has.
    static void declaration(int mi)
    {
        const int cats[] = {1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 12, 15};
        const QString n = QStringLiteral("N%1").arg(mi);
        Exec(QStringLiteral("INSERT INTO SBZB (KJYWRBM, WYSBH, SBYF, SBSJ, SBBZ, SBFK, KKFK, SBFS, FKFS, SBLX, SBCS) "
                            "VALUES ('A1', :n, :m, '2012-01-10 10:00:00', 1, 3, 1, 0, 0, 0, 1)"),
             {{QStringLiteral("n"), n}, {QStringLiteral("m"), month(mi)}});
        for (int c : cats) {
            Exec(QStringLiteral("INSERT INTO SBCB (KJYWRBM, WYSBH, LBID, GXBZ) VALUES ('A1', :n, :l, 0)"),
                 {{QStringLiteral("n"), n}, {QStringLiteral("l"), c}});
            if (c == 4)
                Exec(QStringLiteral("INSERT INTO ZCGZXJMXB (KJYWRBM, XM, ZZLX, ZZHM, SDXM, FFYF, WYSBH, CBBZ, GXBZ, "
                                    "ZCYF, QSRQ, ZZRQ) VALUES ('A1', 'x', 10, 'P1', '0101', :m, :n, 0, 0, :m, "
                                    "'2011-12-01', '2011-12-31')"),
                     {{QStringLiteral("n"), n}, {QStringLiteral("m"), month(mi)}});
        }
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

TFrm_Sbqk* details()
{
    fixture();
    TFrm_Sbqk* p = EnsureQuerySbqkPage();
    p->BtnClearClick();   // every month
    return p;
}

// The page's own statement (its columns, no paging around it) with a tail, its rows read.
int bare(const QString& tail)
{
    TSbqkFilter f;
    f.agent = QStringLiteral("A1");
    const TQueryStatement s = SbqkListStatement(f, 0);
    TADOQuery q;
    if (!ExecADOQuery(s.sql + tail, q, true, s.params)) qFatal("%s", qPrintable(DBLastError()));
    return q.RecordCount();
}

int bareCount()
{
    TSbqkFilter f;
    f.agent = QStringLiteral("A1");
    const TQueryStatement s = SbqkListStatement(f, 0);
    TADOQuery n;
    if (!ExecADOQuery(QStringLiteral("SELECT COUNT(*) FROM (") + s.sql + QStringLiteral(")"), n, true, s.params))
        qFatal("%s", qPrintable(DBLastError()));
    return n.Fields(0).AsInteger();
}

QString planOf(const QString& tail)
{
    TSbqkFilter f;
    f.agent = QStringLiteral("A1");
    const TQueryStatement s = SbqkListStatement(f, 0);
    TADOQuery q;
    if (!ExecADOQuery(QStringLiteral("EXPLAIN QUERY PLAN ") + s.sql + tail, q, true, s.params)) return DBLastError();
    QStringList steps;
    for (q.First(); !q.Eof(); q.Next()) steps << q.FieldByName(QStringLiteral("detail")).AsString();
    return steps.join(QStringLiteral("; "));
}

// Milliseconds of one call of `step`: a run of calls up to some 20 ms, their mean; `before`
// (untimed) sets up each call, given its number in the run.
double timed(const std::function<void(int)>& step, const std::function<void(int)>& before = {})
{
    QElapsedTimer t;
    double total = 0;
    int calls = 0;
    do {
        if (before) before(calls);
        t.start();
        step(calls);
        total += double(t.nsecsElapsed()) / 1e6;
        ++calls;
    } while (total < 20 && calls < 200);
    return total / calls;
}

struct Figures {
    std::vector<double> ms, floor;
};

const int kRuns = qEnvironmentVariableIsSet("QUERY_BENCH_RUNS") ? std::max(1, qEnvironmentVariableIntValue("QUERY_BENCH_RUNS")) : 5;

// The move and its bare statement timed in turn, run after run.
Figures alternate(const std::function<double()>& move, const std::function<double()>& floor)
{
    Figures f;
    for (int r = 0; r < kRuns; ++r) {
        f.ms.push_back(move());
        f.floor.push_back(floor());
    }
    return f;
}

void BM_Pages(benchmark::State& state)
{
    TFrm_Sbqk* p = details();
    int pages = 1;
    std::vector<std::pair<std::string, Figures>> st;
    for (auto _ : state) {
        st.emplace_back("search", alternate([&] { return timed([&](int) { p->btnSearch->click(); }); },
                                            [&] {
                                                return timed([&](int) {
                                                    bareCount();
                                                    bare(QStringLiteral(" ORDER BY ID LIMIT 100"));
                                                });
                                            }));
        if (p->TL->Model()->RowCount() != 100) qFatal("search: %d rows", p->TL->Model()->RowCount());
        pages = p->PageProp.PageCount;
        qint64 key = 0;
        st.emplace_back("next", alternate(
                                    [&] {
                                        return timed([&](int) { p->PagingBar->sbtnNext->click(); },
                                                     [&](int) {
                                                         if (!p->PagingBar->sbtnNext->isEnabled()) p->btnSearch->click();
                                                         key = p->PageProp.PageLastKey;
                                                     });
                                    },
                                    [&] { return timed([&](int) { bare(QStringLiteral(" AND ID > %1 ORDER BY ID LIMIT 100").arg(key)); }); }));
        st.emplace_back("first", alternate(
                                     [&] {
                                         return timed([&](int) { p->sbtnFirstClick(QStringLiteral("1")); },
                                                      [&](int) { p->PagingBar->sbtnNext->click(); });
                                     },
                                     [&] { return timed([&](int) { bare(QStringLiteral(" ORDER BY ID LIMIT 100")); }); }));
        // The button is disabled on the last page: the move by its hint, as the button runs it.
        st.emplace_back("last", alternate(
                                    [&] {
                                        return timed([&](int) { p->sbtnFirstClick(QStringLiteral("4")); },
                                                     [&](int) { p->sbtnFirstClick(QStringLiteral("1")); });
                                    },
                                    [&] { return timed([&](int) { bare(QStringLiteral(" ORDER BY ID DESC LIMIT 100")); }); }));
        if (p->PageProp.CurrentPage != p->PageProp.PageCount) qFatal("last: page %d", p->PageProp.CurrentPage);
        // pages all over the list, the same ones on either side
        auto pageOf = [&](int run, int call) { return int((qint64(run * 7 + call + 1) * 7919) % pages) + 1; };
        int run = 0, floorRun = 0;
        st.emplace_back("goto", alternate(
                                    [&] {
                                        ++run;
                                        return timed([&](int call) {
                                            p->PagingBar->sedtGoto->setValue(pageOf(run, call));
                                            p->PagingBar->sbtnGoto->click();
                                            if (p->PageProp.CurrentPage != pageOf(run, call)) qFatal("goto: page %d", p->PageProp.CurrentPage);
                                        });
                                    },
                                    [&] {
                                        ++floorRun;
                                        return timed([&](int call) {
                                            bare(QStringLiteral(" ORDER BY ID LIMIT 100 OFFSET %1").arg(qint64(pageOf(floorRun, call) - 1) * 100));
                                        });
                                    }));
        TFrm_Rep* rep = EnsureQueryRepPage();
        rep->BtnClearClick();
        const TQueryStatement hs = RepListStatement(QStringLiteral("A1"), QString(), QString(), QString());
        st.emplace_back("history", alternate([&] { return timed([&](int) { rep->btnSearch->click(); }); },
                                             [&] {
                                                 return timed([&](int) {
                                                     TADOQuery q;
                                                     if (!ExecADOQuery(hs.sql, q, true, hs.params)) qFatal("%s", qPrintable(DBLastError()));
                                                 });
                                             }));
        state.counters["history_rows"] = rep->TL->Model()->RowCount();
    }
    benchsupport::PrintStageHeading("move");
    for (const auto& [name, f] : st) benchsupport::ReportStage(state, name, f.ms, f.floor, 2);
    std::printf("plan of the first page: %s\nplan of the last page: %s\n",
                qPrintable(planOf(QStringLiteral(" ORDER BY ID LIMIT 100"))),
                qPrintable(planOf(QStringLiteral(" ORDER BY ID DESC LIMIT 100"))));
    state.counters["rows"] = bareCount();
    // the rows the statistics of the details table were taken over (the last whole analysis)
    TADOQuery stats;
    if (ExecADOQuery(QStringLiteral("SELECT stat FROM sqlite_stat1 WHERE tbl = 'dorneth:full' AND idx = 'KJSDSBGB' COLLATE NOCASE"),
                     stats, true) &&
        !stats.IsEmpty())
        state.counters["stats_rows"] = stats.Fields(0).AsFloat();
    state.counters["runs"] = kRuns;
}

BENCHMARK(BM_Pages)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv)
{
    return benchsupport::RunInApp<QApplication>(argc, argv);
}
