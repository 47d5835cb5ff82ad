// Importing a 10,000-row non-wage workbook (read, checks, look-ups, tax, one transaction) timed in
// alternation with its floor, the bare workbook read plus bare prepared inserts of the rows as
// the import stored them (NONWAGE_BENCH_RUNS times each, seven unless set), reported by the
// medians. Goal: at most 2 times.
#include "WageMonthBench.h"

#include "ExcelBook.h"
#include "Palvere.h"
#include "ScriptedAnswers.h"
#include "nonwage/UnitSelfDef.h"
#include "Vashel.h"
#include "f_DBUpgrade.h"
#include "f_SysUnit.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

constexpr int kRows = 10000;

// Holds both temporary directories for as long as it lives, so the working files and the workbook
// stay on disk for every run.
struct Fixture {
    wexotest::TempWorkDir dir;
    QTemporaryDir files;
    QString file;
    Fixture()
    {
        wagebench::OpenWorkingMonth(dir);
        gsSysConfigFile = dir.file(QStringLiteral("RarAzuzoziz.Ini"));
        wexotest::writeFile(dir.path(), QStringLiteral("RarAzuzoziz.Ini"), "[SystemLog]\r\nSQLLog=0\r\n");
        // Lists the import's columns in the order the workbook has them; the two date columns go
        // by longer names here than in the sheet's own header row, so keep the order the same in
        // both.
        WriteIniValueString(gsSysConfigFile, QStringLiteral("DRXXGZ"), QStringLiteral("FGZXJEXCEL"),
                            QString::fromUtf8("1|*证照类型|*证照号码|*所得项目|*所得起始日期|*所得终止日期|*收入额"));
        wagebench::InsertEmployees(kRows);
        file = files.filePath(QStringLiteral("nonwage.xlsx"));
        TXlsxWriter w(file);
        w.writeRow(0, {QStringLiteral("证照类型"), QStringLiteral("证照号码"), QStringLiteral("所得项目"),
                       QStringLiteral("起"), QStringLiteral("止"), QStringLiteral("收入额")});
        // Sheet row 0 is the header, so data row r sits at index r with person r and income 3000 +
        // r: 3001 in the first row, 13000 in the last.
        for (int r = 1; r <= kRows; ++r)
            w.writeRow(r, {QString::fromUtf8("身份证"), wagebench::PersonId(r), QString::fromUtf8("劳务报酬所得"),
                           QStringLiteral("20111201"), QStringLiteral("20111231"), QString::number(3000 + r)});
        QString err;
        if (!w.close(err)) qFatal("workbook: %s", qPrintable(err));
        ScriptedAnswers::enable(QVariant(true));
        LoadSdxmLists(TRunState::Current().Agent);
    }
    static void Clear()
    {
        TADOQuery q;
        ExecADOQuery(QStringLiteral("delete from FGZXJB"), q, false);
        ExecADOQuery(QStringLiteral("delete from RZB"), q, false);
    }
};

// Built on the first call, inside a running benchmark and not during static initialisation, then
// shared by both sides.
Fixture& fixture()
{
    static Fixture f;
    return f;
}

// False (the benchmark told) when the import failed.
bool importOnce(benchmark::State* state)
{
    Fixture& f = fixture();
    TADOQuery q;
    QStringList results;
    QString message;
    // A true return is not enough: the last result line must also report all 10000 rows as
    // checked, so an import that took fewer rows is not timed as a good one. The isEmpty test must
    // come before last().
    if (!ImportFGZXJ(TRunState::Current(), q, f.file, MakeFileHeader(TRunState::Current()), true, results, 1, message,
                     nullptr) ||
        results.isEmpty() || !results.last().contains(QStringLiteral("%1条数据检查成功").arg(kRows))) {
        // There is no state when storedRows() makes its one import; a failure there ends the
        // process, as no floor can be built without those rows.
        if (state) state->SkipWithError(qPrintable(results.join('\n').left(400)));
        else qFatal("import: %s", qPrintable(results.join('\n').left(400)));
        return false;
    }
    return true;
}

const wagebench::StoredRows& storedRows()
{
    static const wagebench::StoredRows stored =
        wagebench::RowsOfOneImport(QStringLiteral("FGZXJB"), Fixture::Clear, [] { importOnce(nullptr); });
    return stored;
}

// The floor: the bare workbook read and one prepared insert of every column per stored row.
bool bareReadAndInserts(benchmark::State& state)
{
    QString err;
    if (wagebench::BareReadAndInsert(fixture().file, QStringLiteral("FGZXJB"), storedRows(), err)) return true;
    state.SkipWithError(qPrintable(err));
    return false;
}

void BM_ImportBesideFloor(benchmark::State& state)
{
    // Zero, a negative number or text that is not a number gives one run, so the medians have at
    // least one sample.
    const int runs = qEnvironmentVariableIsSet("NONWAGE_BENCH_RUNS") ? std::max(1, qEnvironmentVariableIntValue("NONWAGE_BENCH_RUNS")) : 7;
    // Called for its side effect before any clock starts: otherwise the first import's time would
    // include building the workbook, and the first floor's time a whole import.
    storedRows();
    std::vector<double> ms, floor;
    bool ok = true;
    for (auto _ : state) {
        for (int i = 0; i < runs && ok; ++i) {
            // Both sides start from emptied tables, and the deletes stay outside the timed span.
            Fixture::Clear();
            QElapsedTimer t;
            t.start();
            ok = importOnce(&state);
            ms.push_back(t.nsecsElapsed() / 1e6);
            Fixture::Clear();
            t.start();
            // After a failed import the floor is skipped and the loop ends; the samples pushed by
            // then are dropped by the return below.
            ok = ok && bareReadAndInserts(state);
            floor.push_back(t.nsecsElapsed() / 1e6);
        }
    }
    if (!ok) return;
    benchsupport::PrintStageHeading("stage");
    benchsupport::ReportStage(state, "import", ms, floor, 1);
}
// One iteration, since the repeats come from the inner loop: seven runs make fourteen timed
// passes.
BENCHMARK(BM_ImportBesideFloor)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv)
{
    return benchsupport::RunInApp<QApplication>(argc, argv);
}
