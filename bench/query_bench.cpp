// The query pages over ten years of one agent: the details page over 1,000,000 withholding
// report rows (first page of a search, next page, last page, go-to page), each against the bare
// statement of the same 100 rows (and of its totals, for the moves that count them again); the history page over 120 monthly declarations of twelve
// categories each, against the bare join of SBZB and SBCB.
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
#include <QSpinBox>
#include <QToolButton>
#include <benchmark/benchmark.h>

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
        const int cats[] = {1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 12, 15};
        for (int mi = 0; mi < kMonths; ++mi) {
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
        Exec(QStringLiteral("INSERT INTO NSRJCXXZB (KJYWRBM, ZZLX, ZZHM, XM, GJ, SFGY, SFYZS, NSRZT, DRBZ, SCBZ, CBBZ, GXBZ, "
                            "SDYF, BDYF) VALUES ('A1', 10, 'P1', 'x', '156', 1, 1, 0, 1, 0, 0, 1, '200101', '999912')"));
        DBCommit();
        DBRefreshPlannerStats();
        ScriptedAnswers::enable();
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

// The bare statement of the same 100 rows (the page's own columns, no paging around it).
void bareDetails(benchmark::State& state, const QString& tail)
{
    TSbqkFilter f;
    f.agent = QStringLiteral("A1");
    const TQueryStatement s = SbqkListStatement(f, 0);
    for (auto _ : state) {
        TADOQuery q;
        if (!ExecADOQuery(s.sql + tail, q, true, s.params)) qFatal("%s", qPrintable(DBLastError()));
        benchmark::DoNotOptimize(q.RecordCount());
    }
}

void BM_DetailsFirstPage(benchmark::State& state)
{
    TFrm_Sbqk* p = details();
    for (auto _ : state) p->btnSearch->click();
    state.counters["rows"] = p->TL->Model()->RowCount();
}

void BM_DetailsNextPage(benchmark::State& state)
{
    TFrm_Sbqk* p = details();
    p->btnSearch->click();
    for (auto _ : state) {
        if (!p->PagingBar->sbtnNext->isEnabled()) p->btnSearch->click();
        p->PagingBar->sbtnNext->click();
    }
}

void BM_DetailsLastPage(benchmark::State& state)
{
    TFrm_Sbqk* p = details();
    p->btnSearch->click();
    // The button is disabled on the last page: the move by its hint, as the button runs it.
    for (auto _ : state) p->sbtnFirstClick(QStringLiteral("4"));
    state.counters["page"] = p->PageProp.CurrentPage;
}

void BM_DetailsFirstPageMove(benchmark::State& state)
{
    TFrm_Sbqk* p = details();
    p->btnSearch->click();
    for (auto _ : state) p->sbtnFirstClick(QStringLiteral("1"));
}

void BM_DetailsGotoPage(benchmark::State& state)
{
    TFrm_Sbqk* p = details();
    p->btnSearch->click();
    int page = 1;
    for (auto _ : state) {
        page = page * 7919 % (kRows / 100) + 1;   // pages all over the list
        p->PagingBar->sedtGoto->setValue(page);
        p->PagingBar->sbtnGoto->click();
    }
}

void BM_BareFirstPage(benchmark::State& state)
{
    fixture();
    bareDetails(state, QStringLiteral(" ORDER BY ID LIMIT 100"));
}

// The bare first page with its totals: the rows counted, then the page.
void BM_BareFirstPageAndTotals(benchmark::State& state)
{
    fixture();
    TSbqkFilter f;
    f.agent = QStringLiteral("A1");
    const TQueryStatement s = SbqkListStatement(f, 0);
    for (auto _ : state) {
        TADOQuery n, q;
        if (!ExecADOQuery(QStringLiteral("SELECT COUNT(*) FROM (") + s.sql + QStringLiteral(")"), n, true, s.params) ||
            !ExecADOQuery(s.sql + QStringLiteral(" ORDER BY ID LIMIT 100"), q, true, s.params))
            qFatal("%s", qPrintable(DBLastError()));
        benchmark::DoNotOptimize(q.RecordCount());
    }
}

void BM_BareMiddlePage(benchmark::State& state)
{
    fixture();
    bareDetails(state, QStringLiteral(" AND ID > %1 ORDER BY ID LIMIT 100").arg(kRows / 2));
}

void BM_BareLastPage(benchmark::State& state)
{
    fixture();
    bareDetails(state, QStringLiteral(" ORDER BY ID DESC LIMIT 100"));
}

void BM_HistoryAllMonths(benchmark::State& state)
{
    fixture();
    TFrm_Rep* p = EnsureQueryRepPage();
    p->BtnClearClick();
    for (auto _ : state) p->btnSearch->click();
    state.counters["rows"] = p->TL->Model()->RowCount();
}

void BM_BareHistoryJoin(benchmark::State& state)
{
    fixture();
    const TQueryStatement s = RepListStatement(QStringLiteral("A1"), QString(), QString(), QString());
    for (auto _ : state) {
        TADOQuery q;
        if (!ExecADOQuery(s.sql, q, true, s.params)) qFatal("%s", qPrintable(DBLastError()));
        benchmark::DoNotOptimize(q.RecordCount());
    }
}

BENCHMARK(BM_BareFirstPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareFirstPageAndTotals)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DetailsFirstPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareMiddlePage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DetailsNextPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DetailsFirstPageMove)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DetailsGotoPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareLastPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DetailsLastPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareHistoryJoin)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HistoryAllMonths)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    return benchsupport::RunInApp<QApplication>(argc, argv);
}
