// Importing a 10,000-row regular-wage workbook (read, checks, computation, save in one
// transaction) against the bare workbook read plus bare prepared inserts of the same rows (every
// column, as the import stores them).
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

// The rows exactly as the import stores them (every column), taken once from a first import.
struct StoredRows {
    QStringList columns;
    QList<QList<QVariant>> rows;
};

const StoredRows& storedRows()
{
    static const StoredRows stored = [] {
        Fixture& f = fixture();
        Fixture::Clear();
        auto p = CreateIncomeProcess(*IncomeKindByItem(QStringLiteral("0101")), rulestest::kAgent,
                                     QStringLiteral("201112"), QStringLiteral("201112"));
        TRec_Btxx h;
        h.KJYWRBM = rulestest::kAgent;
        h.FFYF = QStringLiteral("201112");
        QStringList messages;
        QString message, period;
        if (p->ImportFile(f.file, h, fmExcel, QStringLiteral("1|*证照类型|*证照号码|*应发工资|基本养老保险金"), messages,
                          message, period, false) != irAllImported)
            qFatal("first import: %s", qPrintable(messages.join('\n').left(400)));
        StoredRows s;
        TADOQuery q;
        if (!ExecADOQuery(QStringLiteral("select * from ZCGZXJMXB"), q, true)) qFatal("stored rows");
        for (int i = 0; i < q.FieldCount(); ++i)
            if (q.FieldName(i).compare(QLatin1String("id"), Qt::CaseInsensitive) != 0) s.columns << q.FieldName(i);
        for (q.First(); !q.Eof(); q.Next()) {
            QList<QVariant> row;
            for (const QString& c : s.columns) row << q.Value(c);
            s.rows << row;
        }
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
    const StoredRows& stored = storedRows();
    QStringList marks;
    for (int i = 0; i < stored.columns.size(); ++i) marks << QStringLiteral(":c%1").arg(i);
    const QString sql = QStringLiteral("insert into ZCGZXJMXB (%1) values (%2)")
                            .arg(stored.columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
    for (auto _ : state) {
        state.PauseTiming();
        Fixture::Clear();
        state.ResumeTiming();
        TWorkbookSheet sheet;
        QString err;
        if (!ReadWorkbookFirstSheet(f.file, sheet, err)) state.SkipWithError("read");
        TADOQuery q;
        DBBeginTran();
        for (const QList<QVariant>& row : stored.rows) {
            TDBParams p;
            p.reserve(row.size());
            for (int i = 0; i < row.size(); ++i) p.append({QStringLiteral("c%1").arg(i), row[i]});
            ExecADOQuery(sql, q, false, p);
        }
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
