// The whole month as the pages run it, for 10,000 and 100,000 employees, each stage against its bare
// floor, the two timed alternately (MONTH_BENCH_RUNS times, five unless set) and reported by their
// medians with their spread. A stage that writes starts each run, and its floor each of its own,
// from the database as it stood before the stage (a copy taken then and put back); the month goes
// on from the stage's last run. The stages and their floors:
//   import    the 13-column workbook through the regular-wage column rule, as the page's import
//             runs it (read, checked, computed, saved)        | bare read + prepared inserts of the same rows
//   zero      the zero-row step the page runs after it         | bare look-up of the month's row of each
//             taxpayer + bare INSERT ... SELECT of the rows of those without one
//   open      opening the month (state, counts, first page)    | bare count and first page of the month +
//             the bare look-up of the month's row of each taxpayer
//   build     the declaration data build through the clerk's entry (ExecTaxdataBuild: the fiscal-
//             payroll check, the check of the employed taxpayers' wage rows, the progress runner's
//             worker, the result)                             | bare stamp of the month's rows with a
//             number and bare INSERT ... SELECT of the same rows into an empty table of the report
//             table's columns and indexes, one transaction, + the bare statements of the two checks;
//             build_copy_x is the stage against the floor without the stamp (the floor of earlier
//             runs); the checks are shown on their own too (build_fiscal, build_wages, each against
//             its bare statements), they are no stages of the whole
//   preview   the preview data of the declaration's wage table | bare statement of the same page
//   file      the withholding-report file and its envelope     | bare read of the same rows (every column,
//             forward) + their bare pugixml serialisation; file_read_ms and file_pugi_ms are the two
//             parts, file_pugi_x the stage against pugixml alone (the floor of earlier runs)
//   upload    the 6012 upload to the simulated authority: the | the file floor (the bare read and
//             report file and the taxpayer file built, the     | serialisation of the report rows the
//             envelope, its POST, the declaration's marks      | envelope carries) + bare POST of the
//                                                              | same envelope; upload_post_ms and
//             upload_post_x give the bare POST alone and the stage against it (the floor of earlier runs)
//   feedback  the 6022 feedback of the declaration            | bare POST of the same request + the bare
//             statement an accepted declaration's feedback must run (the taxpayers' upload flags)
//   receipts  the month's list of the withholding-receipt page | bare fill of its list table and first page
//   details   the withholding-details query, first page       | bare statements of the same page and its
//             totals
// One benchmark of one iteration per size; its counters (milliseconds) are each stage's median
// (<stage>_ms), its floor's (<stage>_floor_ms), their ratio (<stage>_x) and the spread of each, the
// slowest run's distance above the fastest in per cent of the median (<stage>_spread, and
// <stage>_floor_spread); total_ms is the sum of the stages' medians and floors_ms that of the
// floors'; a table of the same figures with the fastest and slowest runs follows the run. After
// the stages, build_bare_ms shows what no build of the month can go below on this schema: the bare
// stamp of the month's rows and one bare INSERT ... SELECT into the report table itself (its
// indexes kept), one transaction. It is no floor of a stage and takes no part in the total. Nor is
// taxpayers_ms, the declaration's taxpayer file alone (the upload writes it with the report file).
// peak_MB is the process's peak (run one size per process for its own peak). The simulated
// authority forgets each request once the stage has read it back, so that it holds no month's
// envelope beyond its exchange. MONTH_BENCH_UNTIL=<stage> ends the run after that stage (for a
// profile), MONTH_BENCH_PEAKS=1 shows the peak after each run.
#include "WageMonthBench.h"

#include "AuthorityServer.h"
#include "Cyrrel.h"
#include "ExcelBook.h"
#include "ImportRules.h"
#include "Kestrine.h"
#include "KestrineHost.h"
#include "PagingBar.h"
#include "ScriptedAnswers.h"
#include "Skarn.h"
#include "Tessel.h"
#include "TesselTreeList.h"
#include "c_income_files.h"
#include "c_income_normal.h"
#include "c_query_rules.h"
#include "c_taxdata_build.h"
#include "c_taxdata_prev.h"
#include "f_BusinFunc.h"
#include "f_taxdata_build.h"
#include "c_tax_print.h"
#include "f_CommunicationConfig.h"
#include "f_HttpInvoker.h"
#include "f_QueryEntries.h"
#include "f_QuerySbqk.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <pugixml.hpp>

namespace {

const QString kMonth = QStringLiteral("201112");
const QString kRuleKey = QStringLiteral("ZCGZXJ");

using benchsupport::Exec;

// The workbook's 13 columns and the column rule the operator saved for them.
const QStringList kCaptions{QStringLiteral("工号"), QStringLiteral("姓名"), QStringLiteral("证照类型"),
                            QStringLiteral("证照号码"), QStringLiteral("应发工资"), QStringLiteral("基本养老保险金"),
                            QStringLiteral("基本医疗保险金"), QStringLiteral("失业保险金"), QStringLiteral("住房公积金"),
                            QStringLiteral("其他免税所得"), QStringLiteral("实际捐赠额"),
                            QStringLiteral("准予扣除的捐赠额"), QStringLiteral("减免税额")};
const QString kRule = kNotImported + QStringLiteral("|") + kNotImported +
                      QStringLiteral("|*证照类型|*证照号码|*应发工资|基本养老保险金|基本医疗保险金|失业保险金|住房公积金|"
                                     "其他免税所得|实际捐赠额|准予扣除的捐赠额|减免税额");

// Nineteen of twenty employees are in the workbook; the others get their zero rows.
int inWorkbook(int employees) { return employees - employees / 20; }

void writeWorkbook(const QString& file, int n)
{
    TXlsxWriter w(file);
    w.writeRow(0, kCaptions);
    for (int r = 1; r <= n; ++r) {
        w.writeText(r, 0, QStringLiteral("G%1").arg(r));
        w.writeText(r, 1, QStringLiteral("张三"));
        w.writeText(r, 2, QStringLiteral("身份证"));
        w.writeText(r, 3, wagebench::PersonId(r));
        w.writeNumber(r, 4, 5000 + r % 20000, QStringLiteral("0.00"));
        w.writeNumber(r, 5, 100, QStringLiteral("0.00"));
        w.writeNumber(r, 6, 50, QStringLiteral("0.00"));
        w.writeNumber(r, 7, 10, QStringLiteral("0.00"));
        w.writeNumber(r, 8, 200, QStringLiteral("0.00"));
        for (int c = 9; c < 13; ++c) w.writeNumber(r, c, 0, QStringLiteral("0.00"));
    }
    QString err;
    if (!w.close(err)) qFatal("workbook: %s", qPrintable(err));
}

struct World {
    wexotest::TempWorkDir dir;
    QTemporaryDir files;
    wexoauth::AuthorityServer server;
    QString workbook;
    int employees;
    explicit World(int n) : employees(n)
    {
        benchsupport::UseClientFolder(dir);
        wagebench::OpenWorkingMonth(dir);
        giMaxRec = giPrompt = 200000;
        WriteIniValueString(gsSysConfigFile, QStringLiteral("SystemLog"), QStringLiteral("SQLLog"), QStringLiteral("0"));
        rulestest::StoreDocument(QStringLiteral("1016"), rulestest::kAgent, QString::fromUtf8(rulestest::kParams1016));
        gsCurrentEnterpriseName = QStringLiteral("基准测试公司");
        gsDQYF = QStringLiteral("201201");
        giBlock = 5000;
        server.setWorkers(1);   // the stages' requests come one at a time
        benchsupport::ConnectClientTo(server);

        DBBeginTran();
        Exec(QStringLiteral("INSERT INTO KJYWRXXB (KJYWRBM, KJYWRMC, NSRSBH, SFSS, GXBZ) VALUES (:a, 'x', '440300123', '0', 0)"),
             TDBParams{{QStringLiteral("a"), rulestest::kAgent}});
        DBCommit();
        wagebench::InsertEmployees(n);
        workbook = files.filePath(QStringLiteral("wages.xlsx"));
        writeWorkbook(workbook, inWorkbook(n));
        TDrGZSZ rule;
        if (!rule.SaveExcelRule(true, kRule, kRuleKey)) qFatal("rule");
        ScriptedAnswers::enable(QVariant(true));
    }
    ~World() { server.stop(); }
};

double msSince(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e6; }

// The import as the page runs it: the saved column rule, the file, the period month.
double importMonth(const World& w, TIncomeProcess& p)
{
    QElapsedTimer t;
    t.start();
    TDrGZSZ rule;
    const QString mapping = rule.LoadExcelRule(kRuleKey);
    TRec_Btxx h;
    h.KJYWRBM = rulestest::kAgent;
    h.FFYF = kMonth;
    QStringList messages;
    QString message, period = kMonth;
    if (p.ImportFile(w.workbook, h, fmExcel, mapping, messages, message, period, true) !=
        TIncomeImportResult::AllImported)
        qFatal("import: %s", qPrintable(messages.join('\n').left(400)));
    return msSince(t);
}

// A new table `copy` made as `table` is (its columns with their types and collations, its key)
// with its indexes, which every write into it keeps up to date as it does those of the table.
void tableLike(const QString& table, const QString& copy)
{
    TADOQuery ddl;
    if (!ExecADOQuery(QStringLiteral("select type, name, sql from sqlite_master where tbl_name = :t and sql is not null "
                                     "order by type = 'index'"),
                      ddl, true, TDBParams{{QStringLiteral("t"), table}}) ||
        ddl.RecordCount() < 2)
        qFatal("shape of %s", qPrintable(table));
    const QRegularExpression named(QStringLiteral("^(CREATE\\s+TABLE\\s+)\"?%1\"?").arg(table),
                                   QRegularExpression::CaseInsensitiveOption);
    const QRegularExpression on(QStringLiteral("\\bON\\s+\"?%1\"?\\s*\\(").arg(table), QRegularExpression::CaseInsensitiveOption);
    for (ddl.First(); !ddl.Eof(); ddl.Next()) {
        QString sql = ddl.AsString(QStringLiteral("sql"));
        if (ddl.AsString(QStringLiteral("type")) == QLatin1String("table")) {
            sql.replace(named, QStringLiteral("\\1") + copy);
        } else {
            const QString name = ddl.AsString(QStringLiteral("name"));
            sql.replace(name, copy + QLatin1Char('_') + name);
            sql.replace(on, QStringLiteral("ON ") + copy + QStringLiteral(" ("));
        }
        if (!sql.contains(copy)) qFatal("shape of %s: %s", qPrintable(table), qPrintable(sql));
        Exec(sql);
    }
}

// The time of `fill` writing into a new table of the detail table's shape and indexes, dropped
// afterwards.
double intoFloorTable(const std::function<void()>& fill)
{
    tableLike(QStringLiteral("ZCGZXJMXB"), QStringLiteral("floor_rows"));
    QElapsedTimer t;
    t.start();
    fill();
    const double ms = msSince(t);
    Exec(QStringLiteral("drop table floor_rows"));
    return ms;
}

// The floor of the import: the workbook read and the stored rows inserted again, every column,
// one prepared statement, one transaction, into a table of the detail table's shape and indexes.
// The rows are those the import stored.
double importFloor(const World& w, const wagebench::StoredRows& rows)
{
    return intoFloorTable([&] {
        TWorkbookSheet sheet;
        QString err;
        if (!ReadWorkbookFirstSheet(w.workbook, sheet, err)) qFatal("read");
        wagebench::InsertStoredRows(QStringLiteral("floor_rows"), rows);
    });
}

double zeroRows(TIncomeNomalProcess& p)
{
    QElapsedTimer t;
    t.start();
    if (p.AddZeroRows(kMonth, kMonth, 0) != TZeroRowsResult::Added) qFatal("zero rows");
    return msSince(t);
}

// Each of the month's taxpayers looked up for a row of the month, by one bare statement.
void lookUpMonthRows()
{
    TADOQuery n;
    ExecADOQuery(QStringLiteral("select count(*) from NSRJCXXZB t where t.kjywrbm = :a and not exists (select 1 "
                                "from ZCGZXJMXB z where z.kjywrbm = :a and z.ffyf = :m and z.zcyf = :m and "
                                "z.cbbz = 0 and z.zzlx = t.zzlx and z.zzhm = t.zzhm)"),
                 n, true, TDBParams{{QStringLiteral("a"), rulestest::kAgent}, {QStringLiteral("m"), kMonth}});
}

// The floor of the zero rows: the month's taxpayers looked up once for a row of the month, bare
// (each lookup costs the same whether it finds one or not), and the rows of those without one
// (the ones after the workbook's, by id) by one bare INSERT ... SELECT, into a table of the
// detail table's shape and indexes.
double zeroFloor(const World& w)
{
    return intoFloorTable([&] {
        lookUpMonthRows();
        DBBeginTran();
        Exec(QStringLiteral("insert into floor_rows (KJYWRBM, GH, XM, ZZLX, ZZHM, SDXM, QSRQ, ZZRQ, FFYF, GXBZ, ZCYF, CBBZ) "
                            "select t.KJYWRBM, t.GH, t.XM, t.ZZLX, t.ZZHM, '0101', '2011-12-01', '2011-12-31', :m, 1, :m, 0 "
                            "from NSRJCXXZB t where t.kjywrbm = :a and t.id > :k"),
             TDBParams{{QStringLiteral("m"), kMonth}, {QStringLiteral("a"), rulestest::kAgent},
                       {QStringLiteral("k"), inWorkbook(w.employees)}});
        DBCommit();
    });
}

// Opening the month as the page does: its state, the periods, the count and the first page.
double openMonth(TIncomeNomalProcess& p)
{
    QElapsedTimer t;
    t.start();
    SetDataDivPageProp(p.PageProp, ddNew, 1, 100, QStringLiteral("id"));
    p.Paged = true;
    QString periods, message;
    p.OpenMonth(kMonth, periods, message);
    p.Paged = false;
    if (p.Query->RecordCount() != 100) qFatal("open: %d rows", p.Query->RecordCount());
    return msSince(t);
}

double openFloor()
{
    const TDBParams a{{QStringLiteral("a"), rulestest::kAgent}, {QStringLiteral("m"), kMonth}};
    QElapsedTimer t;
    t.start();
    TADOQuery n, q;
    ExecADOQuery(QStringLiteral("select count(*) from ZCGZXJMXB where kjywrbm = :a and ffyf = :m and cbbz = 0"), n, true, a);
    lookUpMonthRows();   // opening a month adds the zero rows of those still without one
    ExecADOQuery(QStringLiteral("select * from ZCGZXJMXB where kjywrbm = :a and ffyf = :m and cbbz = 0 order by id limit 100"),
                 q, true, a);
    benchmark::DoNotOptimize(q.RecordCount());
    return msSince(t);
}

// The build as the clerk runs it: the host's entry, its checks, the progress runner's worker and
// the result, which comes back through the run's dialog instead of a window.
double buildMonth()
{
    QString result;
    SetTaxdataBuildDialog([&](const QString&, const QString&, const QString&, const QString& text) { result = text; });
    gbCreateTaxReportResult = false;
    QElapsedTimer t;
    t.start();
    ExecTaxdataBuild(0, 0, nullptr);
    const double ms = msSince(t);
    SetTaxdataBuildDialog({});
    if (!gbCreateTaxReportResult) qFatal("build: %s", qPrintable(result));
    return ms;
}

const TDBParams& agentMonth()
{
    static const TDBParams p{{QStringLiteral("a"), rulestest::kAgent}, {QStringLiteral("m"), kMonth}};
    return p;
}

// The entry's check of the fiscal payroll, and its bare statement (the month has no fiscal payroll).
double fiscalCheck()
{
    QElapsedTimer t;
    t.start();
    QString m;
    if (CheckFiscalPayroll(rulestest::kAgent, kMonth, m) != TFiscalPayrollCheck::Passed) qFatal("fiscal: %s", qPrintable(m));
    return msSince(t);
}

double fiscalFloor()
{
    QElapsedTimer t;
    t.start();
    TADOQuery q;
    ExecADOQuery(QStringLiteral("SELECT DYYJSE FROM CZTFYJSEB WHERE KJYWRBM = :a and ffyf = :m"), q, true, agentMonth());
    benchmark::DoNotOptimize(q.IsEmpty());
    return msSince(t);
}

// The check that every employed taxpayer has a wage row of the month, and its three bare counts.
double wagesCheck()
{
    QElapsedTimer t;
    t.start();
    TTaxDataBuildProcess p(rulestest::kAgent, kMonth, TRunState::Current());
    QString m;
    if (!p.CheckEmployedWages(rulestest::kAgent, kMonth, m)) qFatal("wages: %s", qPrintable(m));
    return msSince(t);
}

double wagesFloor()
{
    QElapsedTimer t;
    t.start();
    for (const char* sql : {"SELECT count(*) FROM nsrjcxxzb WHERE kjywrbm = :a AND sfgy = 1 AND nsrzt = 0 AND scbz = 0 "
                            "AND cbbz = 0 AND drbz = 1 AND sdyf <= :m AND bdyf >= :m",
                            "SELECT count(*) FROM zcgzxjmxb WHERE kjywrbm = :a AND cbbz = 0 AND zcyf = :m",
                            "SELECT count(*) FROM wjryxjmxb WHERE kjywrbm = :a AND cbbz = 0 AND zcyf = :m"}) {
        TADOQuery q;
        ExecADOQuery(QString::fromLatin1(sql), q, true, agentMonth());
        benchmark::DoNotOptimize(q.Fields(0).AsInteger());
    }
    return msSince(t);
}

// The floor of the build: the same detail rows copied into the report by one bare statement,
// into a copy of the report table's shape in the same database, so that the built declaration stays.
// The floor of the build's own work, and in `stamp` the part of it the stamp took: the month's
// rows get a number by one bare statement, and are copied by one into an empty table of the
// report table's columns and indexes, in one transaction.
double buildFloor(double& stamp)
{
    tableLike(QStringLiteral("KJSDSBGB"), QStringLiteral("floor_report"));
    QString sql = TTaxDataBuildProcess::CopyStatement(bkRegularWage, true, 0);
    sql.replace(QStringLiteral(" AND wysbh = :n AND cbbz = 0 AND ID > :lo AND ID <= :hi"), QString());
    sql.replace(QStringLiteral("INSERT INTO KJSDSBGB"), QStringLiteral("INSERT INTO floor_report"), Qt::CaseInsensitive);
    const TDBParams a{{QStringLiteral("a"), rulestest::kAgent}};
    QElapsedTimer t;
    t.start();
    DBBeginTran();
    Exec(QStringLiteral("update ZCGZXJMXB set gxbz = 0, wysbh = :n where kjywrbm = :a and zcyf = :w"),
         TDBParams{{QStringLiteral("a"), rulestest::kAgent}, {QStringLiteral("n"), QStringLiteral("FLOOR0001")},
                   {QStringLiteral("w"), kMonth}});
    stamp = msSince(t);
    Exec(sql, a);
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

// The preview of the declaration's regular-wage table: its first page, and the bare statement of it.
double preview(const QString& wysbh)
{
    QElapsedTimer t;
    t.start();
    TADOQuery q;   // outlives the process, which resets it at its end
    TTaxDataPrevProcess prev(rulestest::kAgent, kMonth, QStringLiteral("4"), wysbh, QStringLiteral("0"), false);
    prev.SetQuery(&q);
    prev.Paged = true;
    SetDataDivPageProp(prev.PageProp, ddNew, 1, kPrevPageSize, QStringLiteral("id"));
    if (!prev.LoadData() || q.RecordCount() == 0) qFatal("preview");
    return msSince(t);
}

double previewFloor(const QString& wysbh)
{
    TTaxDataPrevProcess prev(rulestest::kAgent, kMonth, QStringLiteral("4"), wysbh, QStringLiteral("0"), false);
    TDBParams p;
    const QString sql = prev.BuildSQL(&p);
    QElapsedTimer t;
    t.start();
    TADOQuery bare;
    if (!ExecADOQuery(sql + QStringLiteral(" LIMIT 100"), bare, true, p)) qFatal("bare preview: %s", qPrintable(DBLastError()));
    return msSince(t);
}

double declarationFile(const QString& wysbh)
{
    QElapsedTimer t;
    t.start();
    TComBuisin com(6012, wysbh, TRunState::Current());
    QString msg;
    if (!com.BuildSBWJ_Kjsdsbgb_New(wysbh, msg)) qFatal("file: %s", qPrintable(msg));
    if (!com.BuildHttpRequest(&msg)) qFatal("envelope: %s", qPrintable(msg));
    benchmark::DoNotOptimize(com.RequestText);
    return msSince(t);
}

// The floors of the file: the same report rows read bare from the database (every column, forward,
// each value's text taken) and then, already in memory, serialised by pugixml alone.
struct FileFloor {
    double read = 0, pugi = 0;
};

FileFloor fileFloor(const World& w, const QString& wysbh)
{
    FileFloor f;
    QElapsedTimer t;
    t.start();
    TForwardQuery q;
    QString why;
    if (!q.Open(QStringLiteral("select * from KJSDSBGB where KJYWRBM = :a and WYSBH = :n"),
                TDBParams{{QStringLiteral("a"), rulestest::kAgent}, {QStringLiteral("n"), wysbh}}, why))
        qFatal("bare read: %s", qPrintable(why));
    std::vector<std::string> names;
    std::vector<std::vector<std::string>> rows;
    while (q.Next()) {
        if (names.empty())
            for (int i = 0; i < q.FieldCount(); ++i) names.push_back(QStringLiteral("C%1").arg(i).toStdString());
        std::vector<std::string> r;
        r.reserve(size_t(q.FieldCount()));
        for (int i = 0; i < q.FieldCount(); ++i) {
            const QByteArrayView v = q.Text(i);
            r.emplace_back(v.data(), size_t(v.size()));
        }
        rows.push_back(std::move(r));
    }
    q.Close();
    f.read = msSince(t);
    const std::string path = w.dir.file("pugi.xml").toStdString();
    t.restart();
    pugi::xml_document doc;
    pugi::xml_node record = doc.append_child("DZSBB").append_child("SB_KJGRSDSBGB").append_child("RECORDS").append_child("RECORD");
    for (const auto& r : rows) {
        pugi::xml_node row = record.append_child("ROW");
        for (size_t c = 0; c < r.size(); ++c) row.append_attribute(names[c].c_str()).set_value(r[c].c_str());
    }
    doc.save_file(path.c_str(), "", pugi::format_raw);
    f.pugi = msSince(t);
    return f;
}

// The taxpayer file of the declaration alone (it goes with the report file in the upload).
double taxpayerFile(const QString& wysbh)
{
    QElapsedTimer t;
    t.start();
    TComBuisin com(6012, wysbh, TRunState::Current());
    QString msg;
    if (!com.BuildSBWJ_Nsrxxb_New(wysbh, msg)) qFatal("taxpayers: %s", qPrintable(msg));
    return msSince(t);
}

// With MONTH_BENCH_FILES naming a folder, the month's taxpayer and report files are kept there
// (the taxpayer file is timed and the files kept between the stages, not in the whole), once as the month
// stands after the file stage and once, after the stages, after varying its rows: shareholders,
// foreigners, later versions of a taxpayer, amounts with decimals, dates, texts to escape.
void writeFiles(const QString& folder, const QString& wysbh, const QString& suffix)
{
    for (int kind : {2, 3}) {
        TComBuisin com(6012, wysbh, TRunState::Current());
        QString msg;
        const bool ok = kind == 2 ? com.BuildSBWJ_Nsrxxb_New(wysbh, msg) : com.BuildSBWJ_Kjsdsbgb_New(wysbh, msg);
        if (!ok) qFatal("keep: %s", qPrintable(msg));
        const QString to = QStringLiteral("%1/%2%3.xml").arg(folder, kind == 2 ? QStringLiteral("taxpayers") : QStringLiteral("report"), suffix);
        QFile::remove(to);
        if (com.RequestFiles.size() != 1 || !QFile::copy(com.TempPath + com.RequestFiles.first(), to)) qFatal("keep %s", qPrintable(to));
    }
}

void keepVariedFiles(const QString& folder, const QString& wysbh)
{
    DBBeginTran();
    Exec(QStringLiteral("update NSRJCXXZB set SFYSC = 1"));
    Exec(QStringLiteral("update NSRJCXXZB set SFGD = 1, GSGBZE = 1234.5, GRGBZE = ID * 0.37, XB = 1, DH = '010-<&>\"''x', "
                        "ZZ = '北京市\"海淀\"&区', CSNY = '1980-02-29', DZYJ = 'a@b.c', SDYF = '201001' where ID % 5 = 0"));
    Exec(QStringLiteral("update NSRJCXXZB set SFGD = 1, GJ = '840', SFYZS = 0 where ID % 5 = 1"));
    Exec(QStringLiteral("update NSRJCXXZB set SFGD = 0, GJ = '392' where ID % 5 = 2 and ID % 3 = 0"));
    Exec(QStringLiteral("update NSRJCXXZB set YLBX = 123.456, YLOBX = 0.00001, ZFGJJ = 99999999.99, NSRZT = 1, CBBZ = 1, "
                        "CSNY = '19800101', XL = NULL, ZY = '工程师&助理', ZW = 3, HJSZD = '广东' where ID % 7 = 0"));
    Exec(QStringLiteral("update NSRJCXXZB set BDYF = '000000' where ID % 97 = 0"));
    Exec(QStringLiteral("update NSRJCXXZB set SCBZ = 1 where ID % 89 = 0"));
    // later versions: one that holds for the month, one left (state 1), one deleted, one of later months
    const QString copy = QStringLiteral(
        "insert into NSRJCXXZB (GH, KJYWRBM, ZZLX, ZZHM, XM, GJ, SFGY, SFYZS, NSRZT, DRBZ, SCBZ, CBBZ, SDYF, BDYF, ZY, ZW, SFGD) "
        "select GH, KJYWRBM, ZZLX, ZZHM, XM || '二', %1 from NSRJCXXZB where ID % %2 = 0 and ID < 1000000");
    Exec(copy.arg(QStringLiteral("'344', 1, 1, 0, 1, 0, 0, '201101', '999912', '医生', 2, 0"), QStringLiteral("11")));
    Exec(copy.arg(QStringLiteral("'446', 1, 1, 1, 1, 0, 0, '201101', '999912', '律师', 4, 0"), QStringLiteral("13")));
    Exec(copy.arg(QStringLiteral("'458', 1, 1, 0, 1, 1, 0, '201101', '999912', '教师', 5, 0"), QStringLiteral("17")));
    Exec(copy.arg(QStringLiteral("'702', 1, 1, 0, 1, 0, 0, '201201', '999912', '司机', 6, 0"), QStringLiteral("19")));
    Exec(QStringLiteral("update KJSDSBGB set NSRXM = '李<四>&\"''', SRE = SRE + 0.125, SL = 3 where ID % 9 = 0"));
    Exec(QStringLiteral("update KJSDSBGB set FFYF = '201111' where ID % 23 = 0"));
    DBCommit();
    writeFiles(folder, wysbh, QStringLiteral("-varied"));
}

// One exchange of the month through the client (6012 upload, 6022 feedback), and its floor: the
// same request bytes posted bare to the same server. The stage keeps the bytes it sent for it.
double exchange(World& w, int action, const QString& wysbh, QByteArray& sent)
{
    QElapsedTimer t;
    t.start();
    QString msg;
    if (!HttpCom(action, msg, wysbh, QString(), TRunState::Current())) qFatal("%d: %s", action, qPrintable(msg.left(400)));
    const double ms = msSince(t);
    sent = w.server.lastRequest().body;
    w.server.clearRequests();
    return ms;
}

double exchangeFloor(World& w, int action, const QString& wysbh, const QByteArray& sent)
{
    TComBuisin com(action, wysbh, TRunState::Current());
    com.RequestText = sent;
    QElapsedTimer t;
    t.start();
    if (com.PostRequest() != 0) qFatal("bare post %d", action);
    if (action == 6022)
        Exec(QStringLiteral("UPDATE nsrjcxxzb SET sfysc = 0 WHERE kjywrbm = :a"),
             TDBParams{{QStringLiteral("a"), rulestest::kAgent}});
    const double ms = msSince(t);
    w.server.clearRequests();
    return ms;
}

// The receipts page's list of the month (every taxpayer with tax of the accepted declaration),
// and its floor: the same fill statement run bare into the list table, and its first page.
double receipts(int employees)
{
    QElapsedTimer t;
    t.start();
    TTaxPrintProcess p(rulestest::kAgent, kMonth);
    if (p.QueryPrintList(TReceiptCondition{}, kMonth, kMonth, QString()) != 0)
        qFatal("receipts: %s", qPrintable(p.Message()));
    const double ms = msSince(t);
    if (p.ListQuery().RecordCount() == 0) qFatal("receipts: no rows");
    TADOQuery n;
    ExecADOQuery(QStringLiteral("select count(*) from TMP_WEXOSKPZ"), n, true);
    if (n.Fields(0).AsInteger() < employees / 2) qFatal("receipts: %d rows", n.Fields(0).AsInteger());
    return ms;
}

double receiptsFloor()
{
    const TDBParams a{{QStringLiteral("agent"), rulestest::kAgent}, {QStringLiteral("bgn"), kMonth},
                      {QStringLiteral("end"), kMonth}};
    QElapsedTimer t;
    t.start();
    Exec(QStringLiteral("drop table TMP_WEXOSKPZ"));
    Exec(TempTableCreateSQL(gdtLocalDBType));
    Exec(TempTableFillSQL(gdtLocalDBType, QString()), a);
    TADOQuery q;
    ExecADOQuery(QStringLiteral("select * from TMP_WEXOSKPZ order by ID limit 100"), q, true);
    return msSince(t);
}

// The feedback the authority gives for the declaration: accepted, nothing to deduct.
void answerFeedback(World& w, const QString& wysbh)
{
    const QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"GBK\"?><DZSBB><SBFK><BTXX FFYF=\"%1\" WJLX=\"21\" "
                                        "KJYWRBM=\"%2\"/><WYSBH>%3</WYSBH><SFCG>3</SFCG><SBLX>0</SBLX><SBCS>1</SBCS>"
                                        "<FKXX>受理成功</FKXX></SBFK></DZSBB>")
                             .arg(kMonth, rulestest::kAgent, wysbh);
    wexoauth::Answer a;
    a.files = {{QStringLiteral("FK_21.xml"), wexoauth::toGbk(text)}};
    a.zyxx = QStringLiteral("Z1");
    w.server.setAnswer(a);
}

// The withholding-details query's first page over every month, and the bare statements of the
// page and of its totals (the rows counted).
double details()
{
    TFrm_Sbqk* page = EnsureQuerySbqkPage();
    page->BtnClearClick();
    // the page has settled (laid out, drawn) by the time an operator clicks its search
    QApplication::processEvents();
    QElapsedTimer t;
    t.start();
    page->btnSearch->click();
    const double ms = msSince(t);
    if (page->TL->Model()->RowCount() != 100) qFatal("details: %d rows", page->TL->Model()->RowCount());
    return ms;
}

double detailsFloor()
{
    TSbqkFilter f;
    f.agent = rulestest::kAgent;
    const TQueryStatement st = SbqkListStatement(f, 0);
    QElapsedTimer t;
    t.start();
    TADOQuery n, q;
    ExecADOQuery(QStringLiteral("SELECT COUNT(*) FROM (") + st.sql + QStringLiteral(")"), n, true, st.params);
    ExecADOQuery(st.sql + QStringLiteral(" ORDER BY ID LIMIT 100"), q, true, st.params);
    return msSince(t);
}

// ---- Alternation ----------------------------------------------------------------------------

int runs()
{
    const int n = qEnvironmentVariableIntValue("MONTH_BENCH_RUNS");
    return n > 0 ? n : 5;
}

// The times of one stage's runs and of its floor's.
struct Figures {
    std::vector<double> ms, floor;
};

double median(const std::vector<double>& v) { return benchsupport::Median(v); }

// Copies of the working database, taken between the stages and put back under the connection:
// closed, replaced and opened again, with the host's view of the declaration read anew.
class Snapshots {
public:
    explicit Snapshots(World& w) : w_(w) {}
    void take(const char* name)
    {
        QString err;
        if (!DBBackupFile(database(), file(name), err)) qFatal("snapshot %s: %s", name, qPrintable(err));
    }
    void restore(const char* name)
    {
        DBCloseDatabase();
        for (const char* tail : {"", "-wal", "-shm"}) QFile::remove(database() + QLatin1String(tail));
        QString err;
        if (!DBBackupFile(file(name), database(), err) || !DBOpenDesktopDatabase(w_.dir.path(), err))
            qFatal("restore %s: %s", name, qPrintable(err));
        GetSBBUpdateStatus(TRunState::Current());
    }

private:
    QString database() const { return w_.dir.file(QStringLiteral("Data/Data.db")); }
    QString file(const char* name) const { return w_.files.filePath(QLatin1String(name) + QStringLiteral(".db")); }
    World& w_;
};

// The stage and its floor, one after the other, runs() times. A stage that writes starts each of
// its runs, and its floor each of its own, from the database as it was before the stage; the
// database is left as the stage's last run left it.
Figures alternate(Snapshots& db, bool writes, const std::function<double()>& stage, const std::function<double()>& floor)
{
    Figures f;
    const int n = runs();
    if (writes) db.take("before");
    for (int i = 0; i < n; ++i) {
        if (writes) db.restore("before");
        f.ms.push_back(stage());
        if (qEnvironmentVariableIsSet("MONTH_BENCH_PEAKS")) {
            QFile statm(QStringLiteral("/proc/self/statm"));
            statm.open(QIODevice::ReadOnly);
            std::printf("  stage: peak %.0f MB now %.0f MB\n", benchsupport::PeakMB(), statm.readAll().split(' ').value(1).toDouble() * 4 / 1024);
        }
        if (writes && i == n - 1) db.take("after");
        if (writes) db.restore("before");
        f.floor.push_back(floor());
        if (qEnvironmentVariableIsSet("MONTH_BENCH_PEAKS")) std::printf("  floor: peak %.0f MB\n", benchsupport::PeakMB());
    }
    if (writes) db.restore("after");
    return f;
}

void BM_WholeMonth(benchmark::State& state)
{
    auto w = std::make_unique<World>(int(state.range(0)));
    const long peakBefore = benchsupport::PeakKb();
    for (auto _ : state) {
        Snapshots db(*w);
        std::vector<std::pair<std::string, Figures>> st;
        auto add = [&](const char* name, Figures f) {
            st.emplace_back(name, std::move(f));
            if (qEnvironmentVariableIsSet("MONTH_BENCH_PEAKS")) std::printf("%s: peak %.0f MB\n", name, benchsupport::PeakMB());
            // for a profile of the stages up to one: the run ends after it
            if (qEnvironmentVariable("MONTH_BENCH_UNTIL") == QLatin1String(name)) {
                std::printf("%s: %.1f ms (floor %.1f ms)\n", name, median(st.back().second.ms), median(st.back().second.floor));
                DBCloseDatabase();
                std::exit(0);
            }
        };
        auto wages = [&] {
            return std::make_unique<TIncomeNomalProcess>(*IncomeKindByItem(QStringLiteral("0101")), rulestest::kAgent,
                                                         kMonth, kMonth, TRunState::Current());
        };
        auto normal = [](const std::unique_ptr<TIncomeNomalProcess>& p) { return p.get(); };
        {
            // the floor re-inserts the rows as the import stored them
            wagebench::StoredRows imported;
            add("import", alternate(
                              db, true,
                              [&] {
                                  auto p = wages();
                                  const double ms = importMonth(*w, *p);
                                  if (imported.rows.isEmpty()) imported = wagebench::ReadStoredRows(QStringLiteral("ZCGZXJMXB"));
                                  return ms;
                              },
                              [&] { return importFloor(*w, imported); }));
        }
        add("zero", alternate(
                        db, true, [&] { auto p = wages(); return zeroRows(*normal(p)); }, [&] { return zeroFloor(*w); }));
        add("open", alternate(
                        db, false, [&] { auto p = wages(); return openMonth(*normal(p)); }, [] { return openFloor(); }));
        const Figures fiscal = alternate(db, false, fiscalCheck, fiscalFloor);
        const Figures employed = alternate(db, false, wagesCheck, wagesFloor);
        std::vector<double> withoutStamp;
        add("build", alternate(db, true, buildMonth, [&] {
                double stamp = 0;
                const double ms = buildFloor(stamp) + fiscalFloor() + wagesFloor();
                withoutStamp.push_back(ms - stamp);
                return ms;
            }));
        const QString wysbh = declarationNumber();
        add("preview", alternate(db, false, [&] { return preview(wysbh); }, [&] { return previewFloor(wysbh); }));
        std::vector<double> fileRead, filePugi;
        add("file", alternate(
                        db, false, [&] { return declarationFile(wysbh); },
                        [&] {
                            const FileFloor f = fileFloor(*w, wysbh);
                            fileRead.push_back(f.read);
                            filePugi.push_back(f.pugi);
                            return f.read + f.pugi;
                        }));
        state.counters["taxpayers_ms"] = taxpayerFile(wysbh);
        const QString keep = qEnvironmentVariable("MONTH_BENCH_FILES");
        if (!keep.isEmpty()) {
            QDir().mkpath(keep);
            writeFiles(keep, wysbh, QString());
        }
        QByteArray sent;
        std::vector<double> uploadPost;
        add("upload", alternate(
                          db, true,
                          [&] {
                              wexoauth::Answer accepted;
                              accepted.kind = wexoauth::AnswerKind::Code;
                              accepted.code = 7001;
                              accepted.qqid = QStringLiteral("SL20111201");
                              w->server.setAnswer(accepted);
                              return exchange(*w, 6012, wysbh, sent);
                          },
                          [&] {
                              // the rows the envelope carries read and serialised bare, then its bare POST
                              const FileFloor f = fileFloor(*w, wysbh);
                              const double post = exchangeFloor(*w, 6012, wysbh, sent);
                              uploadPost.push_back(post);
                              return f.read + f.pugi + post;
                          }));
        add("feedback", alternate(
                            db, true,
                            [&] {
                                answerFeedback(*w, wysbh);
                                return exchange(*w, 6022, wysbh, sent);
                            },
                            [&] { return exchangeFloor(*w, 6022, wysbh, sent); }));
        add("receipts", alternate(db, false, [&] { return receipts(w->employees); }, receiptsFloor));
        add("details", alternate(db, false, details, detailsFloor));

        double total = 0, floors = 0;
        benchsupport::PrintStageHeading("stage");
        auto show = [&](const std::string& name, const Figures& f) {
            benchsupport::ReportStage(state, name, f.ms, f.floor, 1);
        };
        for (const auto& [name, f] : st) {
            show(name, f);
            total += median(f.ms);
            floors += median(f.floor);
        }
        show("build_fiscal", fiscal);
        show("build_wages", employed);
        std::printf("%-10s %10.1f %21s %10.1f %21s %7.2f\n", "whole", total, "", floors, "", floors > 0 ? total / floors : 0);
        std::fflush(stdout);
        state.counters["file_read_ms"] = median(fileRead);
        state.counters["file_pugi_ms"] = median(filePugi);
        state.counters["file_pugi_x"] = median(filePugi) > 0 ? median(std::find_if(st.begin(), st.end(), [](const auto& s) { return s.first == "file"; })->second.ms) / median(filePugi) : 0;
        {
            const auto up = std::find_if(st.begin(), st.end(), [](const auto& s) { return s.first == "upload"; });
            state.counters["upload_post_ms"] = median(uploadPost);
            state.counters["upload_post_x"] = median(uploadPost) > 0 ? median(up->second.ms) / median(uploadPost) : 0;
            std::printf("upload against the bare POST alone: %.1f ms / %.1f ms = %.2f\n", median(up->second.ms),
                        median(uploadPost), median(uploadPost) > 0 ? median(up->second.ms) / median(uploadPost) : 0);
        }
        {
            const auto b = std::find_if(st.begin(), st.end(), [](const auto& s) { return s.first == "build"; });
            state.counters["build_copy_ms"] = median(withoutStamp);
            state.counters["build_copy_x"] = median(withoutStamp) > 0 ? median(b->second.ms) / median(withoutStamp) : 0;
            std::printf("build against the floor without the stamp: %.1f ms / %.1f ms = %.2f\n", median(b->second.ms),
                        median(withoutStamp), median(withoutStamp) > 0 ? median(b->second.ms) / median(withoutStamp) : 0);
        }
        state.counters["build_bare_ms"] = buildBare(wysbh);
        if (!keep.isEmpty()) keepVariedFiles(keep, wysbh);
        state.counters["total_ms"] = total;
        state.counters["floors_ms"] = floors;
        state.counters["whole_x"] = floors > 0 ? total / floors : 0;
    }
    state.counters["peak_MB"] = benchsupport::PeakMB();
    state.counters["peak_setup_MB"] = double(peakBefore) / 1024.0;
    DBCloseDatabase();
}
BENCHMARK(BM_WholeMonth)->Unit(benchmark::kMillisecond)->Iterations(1)->Arg(10000)->Arg(100000);

}  // namespace

int main(int argc, char** argv)
{
    return benchsupport::RunInApp<QApplication>(argc, argv);
}
