// Importing a 10,000-row regular-wage workbook (read, checks, computation, save in one
// transaction) against the bare workbook read plus bare prepared inserts of the same rows.
#include "RulesFixture.h"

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
        TADOQuery q;
        DBBeginTran();
        for (int i = 1; i <= kRows; ++i)
            rulestest::InsertTaxpayer(QStringLiteral("P%1").arg(i, 6, 10, QLatin1Char('0')), QStringLiteral("G%1").arg(i));
        DBCommit();
        file = files.filePath(QStringLiteral("wages.xlsx"));
        TXlsxWriter w(file);
        w.writeRow(0, {QStringLiteral("证照类型"), QStringLiteral("证照号码"), QStringLiteral("应发工资"),
                       QStringLiteral("基本养老保险金")});
        for (int r = 1; r <= kRows; ++r) {
            w.writeText(r, 0, QStringLiteral("身份证"));
            w.writeText(r, 1, QStringLiteral("P%1").arg(r, 6, 10, QLatin1Char('0')));
            w.writeNumber(r, 2, 5000 + r, QStringLiteral("0.00"));
            w.writeNumber(r, 3, 100, QStringLiteral("0.00"));
        }
        if (!w.close(err)) qFatal("workbook: %s", qPrintable(err));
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
        const int r = p->ImportFile(f.file, h, fmExcel, QStringLiteral("1|*证照类型|*证照号码|*应发工资|基本养老保险金"),
                                    messages, message, period, false);
        if (r != irAllImported) state.SkipWithError(qPrintable(messages.join('\n').left(400)));
    }
}

void BM_BareReadAndInserts(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        state.PauseTiming();
        Fixture::Clear();
        state.ResumeTiming();
        TWorkbookSheet sheet;
        QString err;
        if (!ReadWorkbookFirstSheet(f.file, sheet, err)) state.SkipWithError("read");
        TADOQuery q;
        DBBeginTran();
        for (int i = 1; i < sheet.rows.size(); ++i)
            ExecADOQuery(QStringLiteral("insert into ZCGZXJMXB (KJYWRBM, ZZLX, ZZHM, FFYF, YFGZ, YLBX, CBBZ) "
                                        "values (:a, 10, :h, '201112', :y, :b, 0)"),
                         q, false,
                         TDBParams{{QStringLiteral("a"), rulestest::kAgent}, {QStringLiteral("h"), sheet.rows[i][1]},
                                   {QStringLiteral("y"), sheet.rows[i][2].toDouble()},
                                   {QStringLiteral("b"), sheet.rows[i][3].toDouble()}});
        DBCommit();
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
