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
        wagebench::OpenWorkingMonth(dir);
        rulestest::StoreDocument(QStringLiteral("1016"), rulestest::kAgent, QString::fromUtf8(rulestest::kParams1016));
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
                                     QStringLiteral("201112"), QStringLiteral("201112"), TRunState::Current());
        state.ResumeTiming();
        TRec_Btxx h;
        h.KJYWRBM = rulestest::kAgent;
        h.FFYF = QStringLiteral("201112");
        QStringList messages;
        QString message, period;
        const TIncomeImportResult r =
            p->ImportFile(f.file, h, fmExcel, wagebench::kMapping, messages, message, period, false);
        if (r != TIncomeImportResult::AllImported) {
            state.SkipWithError(qPrintable(messages.join('\n').left(400)));
            break;
        }
    }
}

// One import of the whole workbook, which must store every row.
void importAll()
{
    Fixture& f = fixture();
    auto p = CreateIncomeProcess(*IncomeKindByItem(QStringLiteral("0101")), rulestest::kAgent,
                                 QStringLiteral("201112"), QStringLiteral("201112"), TRunState::Current());
    TRec_Btxx h;
    h.KJYWRBM = rulestest::kAgent;
    h.FFYF = QStringLiteral("201112");
    QStringList messages;
    QString message, period;
    if (p->ImportFile(f.file, h, fmExcel, wagebench::kMapping, messages, message, period, false) !=
        TIncomeImportResult::AllImported)
        qFatal("first import: %s", qPrintable(messages.join('\n').left(400)));
}

// The rows exactly as the import stores them (every column), taken once from a first import.
const wagebench::StoredRows& storedRows()
{
    static const wagebench::StoredRows stored =
        wagebench::RowsOfOneImport(QStringLiteral("ZCGZXJMXB"), Fixture::Clear, importAll);
    return stored;
}

// The floor: the bare workbook read, and one prepared insert of every column for each stored
// row, in one transaction.
void BM_BareReadAndInserts(benchmark::State& state)
{
    const Fixture& f = fixture();
    wagebench::BareReadAndInserts(state, f.file, QStringLiteral("ZCGZXJMXB"), storedRows(), Fixture::Clear);
}

BENCHMARK(BM_ImportRegularWages)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BareReadAndInserts)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv)
{
    return benchsupport::RunInApp<QApplication>(argc, argv);
}
