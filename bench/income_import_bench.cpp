// Importing a 10,000-row regular-wage workbook (read, checks, computation, save in one
// transaction) against the bare workbook read plus bare prepared inserts of the same rows (every
// column, as the import stores them).
#include "WageMonthBench.h"

#include "ExcelBook.h"
#include "ScriptedAnswers.h"
#include "c_income_files.h"

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

constexpr int kRows = 10000;

struct Fixture {
    wexotest::TempWorkDir dir;
    QTemporaryDir files;
    QString file;
    Fixture()
    {
        gsAppPath = dir.path();
        QString err;
        if (!CreateDesktopDatabase(dir.path(), err, wexotest::installSourceDir())) qFatal("database: %s", qPrintable(err));
        if (!Get_Xml_Jsgs_Pchar_Ready(GetConfigXML(QStringLiteral("1002"), QStringLiteral("999")))) qFatal("formulas");
        rulestest::StoreDocument(QStringLiteral("1016"), rulestest::kAgent, QString::fromUtf8(rulestest::kParams1016));
        gsCurrentEnterpriseId = rulestest::kAgent;
        gsSDYF = gsAccountantYM = QStringLiteral("201112");
        gsCBBZ = 0;
        giMaxRec = giPrompt = 20000;
        wagebench::InsertEmployees(kRows);
        file = files.filePath(QStringLiteral("wages.xlsx"));
        wagebench::WriteWorkbook(file, kRows);
        ScriptedAnswers::enable(QVariant(true));
    }
    static void Clear()
    {
        TADOQuery q;
        ExecADOQuery(QStringLiteral("delete from ZCGZXJMXB"), q, false);
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

void BM_ImportRegularWages(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        state.PauseTiming();
        Fixture::Clear();
        auto p = CreateIncomeProcess(*IncomeKindByItem(QStringLiteral("0101")), rulestest::kAgent,
                                     QStringLiteral("201112"), QStringLiteral("201112"));
        state.ResumeTiming();
        TRec_Btxx h;
        h.KJYWRBM = rulestest::kAgent;
        h.FFYF = QStringLiteral("201112");
        QStringList messages;
        QString message, period;
        const int r = p->ImportFile(f.file, h, fmExcel, wagebench::kMapping,
                                    messages, message, period, false);
        if (r != irAllImported) state.SkipWithError(qPrintable(messages.join('\n').left(400)));
    }
}

// The rows exactly as the import stores them (every column), taken once from a first import.
const wagebench::StoredRows& storedRows()
{
    static const wagebench::StoredRows stored = [] {
        Fixture& f = fixture();
        Fixture::Clear();
        auto p = CreateIncomeProcess(*IncomeKindByItem(QStringLiteral("0101")), rulestest::kAgent,
                                     QStringLiteral("201112"), QStringLiteral("201112"));
        TRec_Btxx h;
        h.KJYWRBM = rulestest::kAgent;
        h.FFYF = QStringLiteral("201112");
        QStringList messages;
        QString message, period;
        if (p->ImportFile(f.file, h, fmExcel, wagebench::kMapping, messages, message, period, false) != irAllImported)
            qFatal("first import: %s", qPrintable(messages.join('\n').left(400)));
        wagebench::StoredRows s = wagebench::ReadStoredRows(QStringLiteral("ZCGZXJMXB"));
        Fixture::Clear();
        return s;
    }();
    return stored;
}

// The floor: the bare workbook read, and one prepared insert of every column for each stored
// row, in one transaction.
void BM_BareReadAndInserts(benchmark::State& state)
{
    Fixture& f = fixture();
    const wagebench::StoredRows& stored = storedRows();
    for (auto _ : state) {
        state.PauseTiming();
        Fixture::Clear();
        state.ResumeTiming();
        TWorkbookSheet sheet;
        QString err;
        if (!ReadWorkbookFirstSheet(f.file, sheet, err)) state.SkipWithError("read");
        wagebench::InsertStoredRows(QStringLiteral("ZCGZXJMXB"), stored);
    }
}

BENCHMARK(BM_ImportRegularWages)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BareReadAndInserts)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
