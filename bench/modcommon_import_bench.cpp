// Reading a 10,000-row, 20-column workbook bare, and reading it with the import rules applied to
// every cell (conversion, code look-ups in the default dictionaries, limits, row records).
#include "BenchSupport.h"
#include "Dorneth.h"
#include "ExcelBook.h"
#include "ImportRunner.h"
#include "Palvere.h"
#include "TestSupport.h"
#include "c_bmzd_mgr.h"
#include "f_DBUpgrade.h"

#include <QDir>

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// Data rows only: the caption row comes on top of them, so the sheet's row 0 holds the titles and
// rows 1 to 10000 the data.
constexpr int kRows = 10000;
// Has to equal the number of names in kMapping: with fewer names the remaining entries would be
// null pointers, and more would not compile.
constexpr int kColumns = 20;

// The 20 mapped items of the foreign-wage template: identity, formula, days, amounts and rates.
const char* const kMapping[kColumns] = {
    "*证照类型", "*证照号码", "*适用公式", "境内天数", "境内收入境内雇主支付人民币",
    "境内收入境内雇主支付币种", "境内收入境内雇主支付金额", "境内收入境内雇主支付牌价", "境外天数", "境外收入境内雇主支付人民币",
    "住房补贴", "伙食补贴", "洗衣费", "搬迁费", "出差补贴",
    "探亲费", "语言培训费", "子女教育费", "其他费用", "减免税额",
};

// Both benchmarks share one instance. Its folder has to outlive them, because gsAppPath and the
// workbook path point into it and QTemporaryDir removes it on destruction.
struct Fixture {
    QTemporaryDir dir;
    QString file;
    QString mapping;
    Fixture()
    {
        file = dir.filePath(QStringLiteral("bench.xlsx"));
        TXlsxWriter w(file);
        QStringList title;
        for (const char* c : kMapping) title << QString::fromUtf8(c);
        // The captions serve as the mapping too, joined in column order, so column 0 is matched
        // with the first item, asterisk included.
        mapping = title.join(QLatin1Char('|'));
        w.writeRow(0, title);
        for (int r = 1; r <= kRows; ++r) {
            w.writeText(r, 0, QStringLiteral("外籍人编码"));
            // Padded to eight digits, so row 1 gets P00000001 and no two rows share a number.
            w.writeText(r, 1, QStringLiteral("P%1").arg(r, 8, 10, QLatin1Char('0')));
            w.writeText(r, 2, QStringLiteral("公式一"));
            w.writeNumber(r, 3, 20);
            w.writeNumber(r, 4, 1000.5 + r, QStringLiteral("0.00"));
            w.writeText(r, 5, QStringLiteral("美元"));
            w.writeNumber(r, 6, 300.25, QStringLiteral("0.00"));
            w.writeNumber(r, 7, 6.8312, QStringLiteral("0.0000"));
            w.writeNumber(r, 8, 10);
            // The remaining amounts grow with the column: 112.5 in column 9, 237.5 in column 19.
            for (int c = 9; c < kColumns; ++c) w.writeNumber(r, c, 12.5 * c, QStringLiteral("0.00"));
        }
        QString err;
        if (!w.close(err)) qFatal("cannot write the benchmark workbook: %s", qPrintable(err));
        // A working folder as a new installation gets it: the currencies come from its documents.
        gsAppPath = dir.path() + QLatin1Char('/');
        QDir().mkpath(gsAppPath + QStringLiteral("Data"));
        if (!CreateDesktopDatabase(gsAppPath, err, wexotest::installSourceDir()))
            qFatal("cannot create the benchmark database: %s", qPrintable(err));
        gsCurrentEnterpriseId = QStringLiteral("999");
        FreeBMZDGlobals();
    }
};

// Built on the first call, which each benchmark makes before its loop, so writing the workbook and
// creating the database stay out of the measured time.
Fixture& fixture()
{
    static Fixture f;
    return f;
}

void BM_BareWorkbookRead(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        TWorkbookSheet sheet;
        QString err;
        if (!ReadWorkbookFirstSheet(f.file, sheet, err)) {
            state.SkipWithError("read failed");
            break;
        }
        benchmark::DoNotOptimize(sheet.rows.size());
    }
}

void BM_WorkbookWithImportRules(benchmark::State& state)
{
    Fixture& f = fixture();
    TDrGZSZ rule;
    // Set once ahead of the loop; the iterations time the rule's use, not its set-up.
    rule.SetRule(QStringLiteral("WJRYXJ"), f.mapping, true);
    for (auto _ : state) {
        QString msg;
        // Opened anew in each iteration, so the figure includes reading the file and can be set
        // beside the bare read.
        auto rows = OpenImportRows(f.file, msg);
        if (!rows) {
            state.SkipWithError("open failed");
            break;
        }
        std::vector<TRec_WJRYXJ> records;
        records.reserve(kRows);
        int bad = 0;
        // Starts at 1 to pass over the captions.
        for (int i = 1; i < rows->RowCount(); ++i) {
            TRec_WJRYXJ row;
            TRecordImportTarget<TRec_WJRYXJ> target(row);
            QString m;
            // The conversion has to come before the move below, which empties the record the
            // target was built on.
            if (!ConvertImportRow(rule, QStringLiteral("WJRYXJ"), rows->Row(i), target, m)) ++bad;
            records.push_back(std::move(row));
        }
        // A single failed row voids the result, since the time would no longer stand for 10,000
        // converted rows.
        if (bad) {
            state.SkipWithError("rows did not convert");
            break;
        }
        benchmark::DoNotOptimize(records.data());
    }
}

}  // namespace

BENCHMARK(BM_BareWorkbookRead)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_WorkbookWithImportRules)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv)
{
    return benchsupport::RunInApp<QApplication>(argc, argv);
}
