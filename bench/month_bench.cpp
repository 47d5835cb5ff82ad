// The whole month as the pages run it, for 10,000 and 100,000 employees, each stage against its bare
// floor measured in the same run:
//   import    the 13-column workbook through the regular-wage column rule, as the page's import
//             runs it (read, checked, computed, saved)        | bare read + prepared inserts of the same rows
//   zero      the zero-row step the page runs after it         | bare look-up of the month's row of each
//             taxpayer + bare INSERT ... SELECT of the rows of those without one
//   open      opening the month (state, counts, first page)    | bare count and first page of the month +
//             the bare look-up of the month's row of each taxpayer
//   build     the declaration data build                      | bare INSERT ... SELECT of the same rows
//             into an empty table of the report table's columns and indexes
//   preview   the preview data of the declaration's wage table | bare statement of the same page
//   file      the withholding-report file and its envelope     | bare read of the same rows (every column,
//             forward) + their bare pugixml serialisation; file_read_ms and file_pugi_ms are the two
//             parts, file_pugi_x the stage against pugixml alone (the floor of earlier runs)
//   upload    the 6012 upload to the simulated authority      | bare POST of the same envelope
//   feedback  the 6022 feedback of the declaration            | bare POST of the same request + the bare
//             statement an accepted declaration's feedback must run (the taxpayers' upload flags)
//   details   the withholding-details query, first page       | bare statements of the same page and its
//             totals
// One benchmark of one iteration per size; the stages' times are its counters (milliseconds), with
// the whole and the process's peak memory (run one size per process for its own peak). After the
// stages, build_bare_ms shows what no build of the month can go below on this schema: the bare
// stamp of the month's rows and one bare INSERT ... SELECT into the report table itself (its
// indexes kept), one transaction. It is no floor of a stage and takes no part in the total. Nor is
// taxpayers_ms, the declaration's taxpayer file alone (the upload writes it with the report file).
//   receipts  the month's list of the withholding-receipt page   | bare fill of its list table and first page
// peak_MB is the process's peak with the floors measured after the stages; peak_stages_MB the
// peak when the stages end. The simulated authority forgets each request once the stage has
// read it back, so that it holds no month's envelope beyond its exchange.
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
#include "c_tax_print.h"
#include "f_CommunicationConfig.h"
#include "f_HttpInvoker.h"
#include "f_QueryEntries.h"
#include "f_QuerySbqk.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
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

struct Stage {
    double ms = 0, floor = 0;
};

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

// The time of `fill` writing into a new table of the detail table's shape, dropped afterwards.
double intoFloorTable(const std::function<void()>& fill)
{
    Exec(QStringLiteral("create table floor_rows as select * from ZCGZXJMXB where 0"));
    QElapsedTimer t;
    t.start();
    fill();
    const double ms = msSince(t);
    Exec(QStringLiteral("drop table floor_rows"));
    return ms;
}

// The floor of the import: the workbook read and the stored rows inserted again, every column,
// one prepared statement, one transaction. The rows are those the import stored.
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
// detail table's shape.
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
    if (p.Build(m, text, pos) != TBuildResult::Built) qFatal("build: %s", qPrintable(m.join('\n')));
    return msSince(t);
}

// The floor of the build: the same detail rows copied into the report by one bare statement,
// into a copy of the report table's shape in the same database, so that the built declaration stays.
double buildFloor()
{
    // the report table's shape with its indexes, which every copy into it keeps up to date
    Exec(QStringLiteral("create table floor_report as select * from KJSDSBGB where 0"));
    {
        TADOQuery ix;
        if (!ExecADOQuery(QStringLiteral("select name, sql from sqlite_master where type = 'index' and "
                                         "tbl_name = 'KJSDSBGB' and sql is not null"),
                          ix, true) ||
            ix.IsEmpty())
            qFatal("report table indexes");
        for (ix.First(); !ix.Eof(); ix.Next()) {
            QString sql = ix.AsString(QStringLiteral("sql"));
            const QString name = ix.AsString(QStringLiteral("name"));
            sql.replace(name, QStringLiteral("floor_") + name);
            sql.replace(QRegularExpression(QStringLiteral("\\bON\\s+KJSDSBGB\\b"), QRegularExpression::CaseInsensitiveOption),
                        QStringLiteral("ON floor_report"));
            Exec(sql);
        }
    }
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

// The preview of the declaration's regular-wage table: its first page, and the bare statement of it.
Stage preview(const QString& wysbh)
{
    Stage s;
    QElapsedTimer t;
    t.start();
    TADOQuery q;   // outlives the process, which resets it at its end
    TTaxDataPrevProcess prev(rulestest::kAgent, kMonth, QStringLiteral("4"), wysbh, QStringLiteral("0"), false);
    prev.SetQuery(&q);
    prev.Paged = true;
    SetDataDivPageProp(prev.PageProp, ddNew, 1, kPrevPageSize, QStringLiteral("id"));
    if (!prev.LoadData() || q.RecordCount() == 0) qFatal("preview");
    s.ms = msSince(t);
    TDBParams p;
    const QString sql = prev.BuildSQL(&p);
    t.restart();
    TADOQuery bare;
    if (!ExecADOQuery(sql + QStringLiteral(" LIMIT 100"), bare, true, p)) qFatal("bare preview: %s", qPrintable(DBLastError()));
    s.floor = msSince(t);
    return s;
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
    TComBuisin com(6012, wysbh);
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
        TComBuisin com(6012, wysbh);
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
// same request bytes posted bare to the same server.
Stage exchange(World& w, int action, const QString& wysbh)
{
    Stage s;
    QElapsedTimer t;
    t.start();
    QString msg;
    if (!HttpCom(action, msg, wysbh, QString())) qFatal("%d: %s", action, qPrintable(msg.left(400)));
    s.ms = msSince(t);
    const QByteArray sent = w.server.lastRequest().body;
    TComBuisin com(action, wysbh);
    com.RequestText = sent;
    t.restart();
    if (com.PostRequest() != 0) qFatal("bare post %d", action);
    if (action == 6022)
        Exec(QStringLiteral("UPDATE nsrjcxxzb SET sfysc = 0 WHERE kjywrbm = :a"),
             TDBParams{{QStringLiteral("a"), rulestest::kAgent}});
    s.floor = msSince(t);
    w.server.clearRequests();
    return s;
}

// The receipts page's list of the month (every taxpayer with tax of the accepted declaration),
// and its floor: the same fill statement run bare into the list table, and its first page.
Stage receipts(int employees)
{
    Stage s;
    const QString agent = rulestest::kAgent;
    QElapsedTimer t;
    t.start();
    TTaxPrintProcess p(agent, kMonth);
    if (p.QueryPrintList(TReceiptCondition{}, kMonth, kMonth, QString()) != 0)
        qFatal("receipts: %s", qPrintable(p.Message()));
    s.ms = msSince(t);
    if (p.ListQuery().RecordCount() == 0) qFatal("receipts: no rows");
    const TDBParams a{{QStringLiteral("agent"), agent}, {QStringLiteral("bgn"), kMonth}, {QStringLiteral("end"), kMonth}};
    t.restart();
    Exec(QStringLiteral("drop table TMP_WEXOSKPZ"));
    Exec(TempTableCreateSQL(gdtLocalDBType));
    Exec(TempTableFillSQL(gdtLocalDBType, QString()), a);
    TADOQuery q;
    ExecADOQuery(QStringLiteral("select * from TMP_WEXOSKPZ order by ID limit 100"), q, true);
    s.floor = msSince(t);
    TADOQuery n;
    ExecADOQuery(QStringLiteral("select count(*) from TMP_WEXOSKPZ"), n, true);
    if (n.Fields(0).AsInteger() < employees / 2) qFatal("receipts: %d rows", n.Fields(0).AsInteger());
    return s;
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
Stage details()
{
    Stage s;
    TFrm_Sbqk* page = EnsureQuerySbqkPage();
    page->BtnClearClick();
    // the page has settled (laid out, drawn) by the time an operator clicks its search
    QApplication::processEvents();
    QElapsedTimer t;
    t.start();
    page->btnSearch->click();
    s.ms = msSince(t);
    if (page->TL->Model()->RowCount() != 100) qFatal("details: %d rows", page->TL->Model()->RowCount());
    TSbqkFilter f;
    f.agent = rulestest::kAgent;
    const TQueryStatement st = SbqkListStatement(f, 0);
    t.restart();
    TADOQuery n, q;
    ExecADOQuery(QStringLiteral("SELECT COUNT(*) FROM (") + st.sql + QStringLiteral(")"), n, true, st.params);
    ExecADOQuery(st.sql + QStringLiteral(" ORDER BY ID LIMIT 100"), q, true, st.params);
    s.floor = msSince(t);
    return s;
}

void BM_WholeMonth(benchmark::State& state)
{
    auto w = std::make_unique<World>(int(state.range(0)));
    const long peakBefore = benchsupport::PeakKb();
    for (auto _ : state) {
        auto process =
            std::make_unique<TIncomeNomalProcess>(*IncomeKindByItem(QStringLiteral("0101")), rulestest::kAgent, kMonth, kMonth);
        TIncomeNomalProcess* normal = process.get();
        QElapsedTimer whole;
        whole.start();
        std::map<std::string, Stage> st;
        st["import"].ms = importMonth(*w, *process);
        st["zero"].ms = zeroRows(*normal);
        st["open"].ms = openMonth(*normal);
        st["build"].ms = buildMonth();
        const QString wysbh = declarationNumber();
        st["preview"] = preview(wysbh);
        st["file"].ms = declarationFile(wysbh);
        QElapsedTimer aside;
        aside.start();
        const double taxpayers = taxpayerFile(wysbh);
        const QString keep = qEnvironmentVariable("MONTH_BENCH_FILES");
        if (!keep.isEmpty()) {
            QDir().mkpath(keep);
            writeFiles(keep, wysbh, QString());
        }
        const double asideMs = msSince(aside);
        wexoauth::Answer accepted;
        accepted.kind = wexoauth::AnswerKind::Code;
        accepted.code = 7001;
        accepted.qqid = QStringLiteral("SL20111201");
        w->server.setAnswer(accepted);
        st["upload"] = exchange(*w, 6012, wysbh);
        answerFeedback(*w, wysbh);
        st["feedback"] = exchange(*w, 6022, wysbh);
        st["receipts"] = receipts(w->employees);
        st["details"] = details();
        // the floors measured between the stages take no part in the whole
        double floors = 0;
        for (const auto& [name, s] : st) floors += s.floor;
        const double total = whole.nsecsElapsed() / 1e6 - floors - asideMs;
        state.counters["peak_stages_MB"] = benchsupport::PeakMB();
        // the floors of the stages that write, measured after the whole (they add nothing to it)
        const wagebench::StoredRows stored = wagebench::ReadStoredRows(QStringLiteral("ZCGZXJMXB"));
        wagebench::StoredRows imported = stored;
        imported.rows = imported.rows.mid(0, inWorkbook(w->employees));
        st["import"].floor = importFloor(*w, imported);
        st["zero"].floor = zeroFloor(*w);
        st["open"].floor = openFloor();
        st["build"].floor = buildFloor();
        const FileFloor file = fileFloor(*w, wysbh);
        st["file"].floor = file.read + file.pugi;
        for (const char* n : {"import", "zero", "open", "build", "file"}) floors += st[n].floor;
        for (const auto& [name, s] : st) {
            state.counters[name + "_ms"] = s.ms;
            state.counters[name + "_floor_ms"] = s.floor;
            state.counters[name + "_x"] = s.floor > 0 ? s.ms / s.floor : 0;
        }
        state.counters["file_read_ms"] = file.read;
        state.counters["file_pugi_ms"] = file.pugi;
        state.counters["file_pugi_x"] = file.pugi > 0 ? st["file"].ms / file.pugi : 0;
        state.counters["taxpayers_ms"] = taxpayers;
        state.counters["build_bare_ms"] = buildBare(wysbh);
        if (!keep.isEmpty()) keepVariedFiles(keep, wysbh);
        state.counters["total_ms"] = total;
        state.counters["floors_ms"] = floors;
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
