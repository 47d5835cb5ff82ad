// The whole month as an operator runs it, for 10,000 employees, each stage against its bare floor
// measured in the same run:
//   import   a regular-wage .xlsx read, checked, computed and saved   | bare read + prepared inserts of the same rows
//   build    the declaration data build                              | bare INSERT ... SELECT of the same rows
//   file     the withholding-report file and its request envelope    | bare pugixml serialisation of the same rows
// One benchmark of one iteration; the stages' times are its counters (milliseconds), with the
// process's peak memory. After the stages, build_bare_ms shows what no build of the month can go
// below on this schema: the bare stamp of the month's rows and one bare INSERT ... SELECT into the
// report table itself (its indexes kept), one transaction. It is no floor of a stage and takes no
// part in the total.
#include "WageMonthBench.h"

#include "AuthorityServer.h"
#include "Cyrrel.h"
#include "ExcelBook.h"
#include "Kestrine.h"
#include "KestrineHost.h"
#include "ScriptedAnswers.h"
#include "Skarn.h"
#include "c_income_files.h"
#include "c_taxdata_build.h"
#include "f_CommunicationConfig.h"
#include "f_HttpInvoker.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <pugixml.hpp>

namespace {

constexpr int kRows = 10000;
const QString kMonth = QStringLiteral("201112");

using benchsupport::Exec;

struct World {
    wexotest::TempWorkDir dir;
    QTemporaryDir files;
    wexoauth::AuthorityServer server;
    QString workbook;
    World()
    {
        benchsupport::UseClientFolder(dir);
        wagebench::OpenWorkingMonth(dir);
        rulestest::StoreDocument(QStringLiteral("1016"), rulestest::kAgent, QString::fromUtf8(rulestest::kParams1016));
        gsCurrentEnterpriseName = QStringLiteral("基准测试公司");
        gsDQYF = QStringLiteral("201201");
        giBlock = 5000;
        benchsupport::ConnectClientTo(server);

        DBBeginTran();
        Exec(QStringLiteral("INSERT INTO KJYWRXXB (KJYWRBM, KJYWRMC, GXBZ) VALUES (:a, 'x', 0)"),
             TDBParams{{QStringLiteral("a"), rulestest::kAgent}});
        DBCommit();
        wagebench::InsertEmployees(kRows);
        workbook = files.filePath(QStringLiteral("wages.xlsx"));
        wagebench::WriteWorkbook(workbook, kRows);
        ScriptedAnswers::enable(QVariant(true));
        DBRefreshPlannerStats();
    }
};

double msSince(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e6; }

// The import; returns its time.
double importMonth(const World& w)
{
    QElapsedTimer t;
    t.start();
    auto p = CreateIncomeProcess(*IncomeKindByItem(QStringLiteral("0101")), rulestest::kAgent, kMonth, kMonth);
    TRec_Btxx h;
    h.KJYWRBM = rulestest::kAgent;
    h.FFYF = kMonth;
    QStringList messages;
    QString message, period;
    if (p->ImportFile(w.workbook, h, fmExcel, wagebench::kMapping, messages, message, period, false) != irAllImported)
        qFatal("import: %s", qPrintable(messages.join('\n').left(400)));
    return msSince(t);
}

// The floor of the import: the workbook read and the stored rows inserted again, every column,
// one prepared statement, one transaction. The rows are those the import stored.
double importFloor(const World& w)
{
    const wagebench::StoredRows rows = wagebench::ReadStoredRows(QStringLiteral("ZCGZXJMXB"));
    Exec(QStringLiteral("delete from ZCGZXJMXB"));
    QElapsedTimer t;
    t.start();
    TWorkbookSheet sheet;
    QString err;
    if (!ReadWorkbookFirstSheet(w.workbook, sheet, err)) qFatal("read");
    wagebench::InsertStoredRows(QStringLiteral("ZCGZXJMXB"), rows);
    return msSince(t);
}

double buildMonth()
{
    QElapsedTimer t;
    t.start();
    TTaxDataBuildProcess p(rulestest::kAgent, kMonth);
    int st = 0;
    QString c, e;
    if (!p.GetDeclareState(rulestest::kAgent, kMonth, st, c, e) || st != 1) qFatal("state %d: %s", st, qPrintable(e));
    QStringList m;
    TProgressText text;
    TProgressPos pos{0};
    if (p.Build(m, text, pos) != 0) qFatal("build: %s", qPrintable(m.join('\n')));
    return msSince(t);
}

// The floor of the build: the same detail rows copied into the report by one bare statement,
// into a copy of the report table's shape in the same database, so that the built declaration stays.
double buildFloor()
{
    Exec(QStringLiteral("create table floor_report as select * from KJSDSBGB where 0"));
    QString sql = TTaxDataBuildProcess::CopyStatement(bkRegularWage, true, 0);
    sql.replace(QStringLiteral(" AND wysbh = :n AND cbbz = 0 AND ID > :lo AND ID <= :hi"), QString());
    sql.replace(QStringLiteral("INSERT INTO KJSDSBGB"), QStringLiteral("INSERT INTO floor_report"), Qt::CaseInsensitive);
    QElapsedTimer t;
    t.start();
    DBBeginTran();
    Exec(sql, TDBParams{{QStringLiteral("a"), rulestest::kAgent}});
    DBCommit();
    const double ms = msSince(t);
    Exec(QStringLiteral("drop table floor_report"));
    return ms;
}

// The bare stamp and copy of the month, after every stage: the wage rows lose their number and
// get it back by one statement, and are copied by one statement into the report table with its
// indexes. The declaration is not used afterwards.
double buildBare(const QString& wysbh)
{
    const TDBParams a{{QStringLiteral("a"), rulestest::kAgent}};
    DBBeginTran();
    Exec(QStringLiteral("delete from KJSDSBGB where wysbh = :n"), TDBParams{{QStringLiteral("n"), wysbh}});
    Exec(QStringLiteral("update ZCGZXJMXB set gxbz = 1, wysbh = NULL where kjywrbm = :a"), a);
    DBCommit();
    QString copy = TTaxDataBuildProcess::CopyStatement(bkRegularWage, true, 0);
    copy.replace(QStringLiteral(" AND ID > :lo AND ID <= :hi"), QString());
    const TDBParams p{{QStringLiteral("a"), rulestest::kAgent}, {QStringLiteral("n"), wysbh},
                      {QStringLiteral("w"), kMonth}};
    QElapsedTimer t;
    t.start();
    DBBeginTran();
    Exec(QStringLiteral("update ZCGZXJMXB set gxbz = 0, wysbh = :n where kjywrbm = :a and zcyf = :w"), p);
    Exec(copy, p);
    DBCommit();
    return msSince(t);
}

QString declarationNumber()
{
    TADOQuery q;
    if (!ExecADOQuery(QStringLiteral("select wysbh from SBZB where kjywrbm = :a and sbyf = :m"), q, true,
                      TDBParams{{QStringLiteral("a"), rulestest::kAgent}, {QStringLiteral("m"), kMonth}}) ||
        q.IsEmpty())
        qFatal("no declaration");
    q.First();
    return q.AsString(QStringLiteral("wysbh"));
}

double declarationFile(const QString& wysbh)
{
    QElapsedTimer t;
    t.start();
    TComBuisin com(6012, wysbh);
    QString msg;
    if (!com.BuildSBWJ_Kjsdsbgb_New(wysbh, msg)) qFatal("file: %s", qPrintable(msg));
    if (!com.BuildHttpRequest(&msg)) qFatal("envelope: %s", qPrintable(msg));
    benchmark::DoNotOptimize(com.RequestText);
    return msSince(t);
}

// The floor of the file: the same report rows, already in memory, serialised by pugixml alone.
double fileFloor(const World& w, const QString& wysbh)
{
    TADOQuery q;
    ExecADOQuery(QStringLiteral("select * from KJSDSBGB where wysbh = :n"), q, true, TDBParams{{QStringLiteral("n"), wysbh}});
    std::vector<std::string> names;
    for (int i = 0; i < q.FieldCount(); ++i) names.push_back(q.FieldName(i).toStdString());
    std::vector<std::vector<std::string>> rows;
    for (q.First(); !q.Eof(); q.Next()) {
        std::vector<std::string> r;
        for (int i = 0; i < q.FieldCount(); ++i) r.push_back(q.Fields(i).AsString().toStdString());
        rows.push_back(std::move(r));
    }
    const std::string path = w.dir.file("pugi.xml").toStdString();
    QElapsedTimer t;
    t.start();
    pugi::xml_document doc;
    pugi::xml_node record = doc.append_child("DZSBB").append_child("SB_KJGRSDSBGB").append_child("RECORDS").append_child("RECORD");
    for (const auto& r : rows) {
        pugi::xml_node row = record.append_child("ROW");
        for (size_t c = 0; c < r.size(); ++c) row.append_attribute(names[c].c_str()).set_value(r[c].c_str());
    }
    doc.save_file(path.c_str(), "", pugi::format_raw);
    return msSince(t);
}

void BM_WholeMonth(benchmark::State& state)
{
    static World w;
    for (auto _ : state) {
        Exec(QStringLiteral("delete from ZCGZXJMXB"));
        const double import = importMonth(w);
        const double import0 = importFloor(w);
        const double build = buildMonth();
        const double build0 = buildFloor();
        const QString wysbh = declarationNumber();
        const double file = declarationFile(wysbh);
        const double file0 = fileFloor(w, wysbh);
        const double bare = buildBare(wysbh);
        state.counters["import_ms"] = import;
        state.counters["import_floor_ms"] = import0;
        state.counters["build_ms"] = build;
        state.counters["build_floor_ms"] = build0;
        state.counters["build_bare_ms"] = bare;
        state.counters["file_ms"] = file;
        state.counters["file_floor_ms"] = file0;
        state.counters["total_ms"] = import + build + file;
    }
    state.counters["peak_MB"] = benchsupport::PeakMB();
}
BENCHMARK(BM_WholeMonth)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv)
{
    return benchsupport::RunInApp<QApplication>(argc, argv);
}
