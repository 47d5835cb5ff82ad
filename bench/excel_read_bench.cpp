// The bare workbook reader on a 10,000-row, 20-column .xlsx of texts, amounts and dates.
#include "ExcelBook.h"

#include <QTemporaryDir>
#include "BenchMain.h"
#include <benchmark/benchmark.h>

namespace {

// Measures reading the first sheet of a generated workbook. makeWorkbook puts a header in row 0
// and data from row 1 on, and returns an empty path if closing the file fails, on which the
// benchmark skips itself. The file is written before the timed loop, into a temporary folder that
// lasts until the benchmark returns.
QString makeWorkbook(const QString& folder, int rows, int cols)
{
    const QString file = folder + QStringLiteral("/bench.xlsx");
    TXlsxWriter w(file);
    QStringList header;
    for (int c = 0; c < cols; ++c)
        header.append(QStringLiteral("列%1").arg(c + 1));
    w.writeRow(0, header);
    for (int r = 1; r <= rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            switch (c % 4) {
            case 0: w.writeText(r, c, QStringLiteral("员工%1-%2").arg(r).arg(c)); break;
            case 1: w.writeNumber(r, c, r * 10.25 + c, QStringLiteral("0.00")); break;
            // Day serials cycle from 39448 to 39812, since r % 365 runs from 0 to 364; the format
            // makes them dates.
            case 2: w.writeNumber(r, c, 39448 + r % 365, QStringLiteral("yyyy-mm-dd")); break;
            default: w.writeNumber(r, c, r * 1.5); break;
            }
        }
    }
    QString err;
    if (!w.close(err))
        return QString();
    return file;
}

void BM_ReadXlsx10kx20(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString file = makeWorkbook(dir.path(), 10000, 20);
    if (file.isEmpty()) {
        state.SkipWithError("could not write the workbook");
        return;
    }
    for (auto _ : state) {
        TWorkbookSheet sheet;
        QString err;
        if (!ReadWorkbookFirstSheet(file, sheet, err)) {
            state.SkipWithError(err.toStdString().c_str());
            return;
        }
        benchmark::DoNotOptimize(sheet.rows.size());
    }
    // An item is one cell, and the header counts too: 10,001 rows of 20.
    state.SetItemsProcessed(state.iterations() * 10001 * 20);
}
BENCHMARK(BM_ReadXlsx10kx20)->Unit(benchmark::kMillisecond);

}  // namespace

WEXO_BENCHMARK_MAIN();
