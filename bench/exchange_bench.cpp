// Declaration files and posting:
//  - the withholding report file of 10,000 report rows (query, caps, escaping, GBK, streamed to
//    disk) against serialising the same rows, already in memory, with pugixml alone;
//  - a 5 MB request envelope posted to the simulated authority on loopback;
//  - answers and feedback files whose tags of one name nest or come in another letter case, at
//    two sizes each (doubling the input should about double the time).
#include <benchmark/benchmark.h>

#include "AuthorityServer.h"
#include "BenchSupport.h"
#include "Cyrrel.h"
#include "Dorneth.h"
#include "Kestrine.h"
#include "KestrineHost.h"
#include "Obrisk.h"
#include "Palvere.h"
#include "Skarn.h"
#include "TestSupport.h"
#include "f_CommunicationConfig.h"
#include "f_DBUpgrade.h"
#include "f_HttpInvoker.h"

#include <QDir>
#include <QFile>

#include <pugixml.hpp>
#include <algorithm>
#include <memory>

namespace {

const int kRows = 10000;

const char* const kCols[] = { "nsrxm", "zzlx", "zzhm", "sdxm", "qsrq", "zzrq", "sre", "ylbx", "ylobx", "sybx",
    "zfgjj", "qtmssd", "msxmhj", "bzssd", "fykcbz", "yxkcsy", "zykcdjze", "ynssde", "sl", "sskcs", "ynse",
    "jmse", "sjynse", "bz", "bs" };

struct World {
    wexotest::TempWorkDir work;
    wexoauth::AuthorityServer server;
    World()
    {
        benchsupport::UseClientFolder(work);
        gsAppPath = work.path();
        QDir().mkpath(work.file("Data"));
        QString err;
        DBOpenDatabase(work.file("Data/Data.db"), err);
        CreateDesktopSchema(QStringLiteral(WEXO_INSTALL_SOURCE_DIR "/"), err);
        gsCurrentEnterpriseId = "A0001";
        gsCurrentEnterpriseName = QStringLiteral("基准测试公司");
        gsAccountantYM = "202401";
        gsSDYF = "202401";
        benchsupport::ConnectClientTo(server);
        TADOQuery q;
        ExecADOQuery(
            "INSERT INTO sbzb (kjywrbm, wysbh, sbyf, sblx, sbcs) VALUES ('A0001', 'W1', '202401', '0', '1')",
            q, false);
        ExecADOQuery("INSERT INTO pzb (LXID, KJYWRBM, GXSJ, XMLWJ) VALUES ('1016', 'A0001', '2024-01-01', "
                     "'<ZHCS><DDZGPJGZ>4000</DDZGPJGZ></ZHCS>')",
            q, false);
        DBBeginTran();
        QString marks = ":p0";
        for (int c = 1; c < int(std::size(kCols)); ++c)
            marks += QStringLiteral(", :p%1").arg(c);
        QString names = "kjywrbm, wysbh, ffyf";
        for (const char* c : kCols)
            names += QStringLiteral(", ") + QLatin1String(c);
        for (int i = 0; i < kRows; ++i) {
            TDBParams p { { "agent", "A0001" }, { "month", i % 3 ? "202401" : "202312" } };
            const QVariant values[] = { QStringLiteral("职工&%1").arg(i), "1",
                QStringLiteral("1101011980%1").arg(i, 8, 10, QChar('0')), i % 5 ? "0101" : "0106",
                "2024-01-01", "2024-01-31", 12000.5 + i, 800, 200, 0, 1000 + i % 900, 0, 1000, 0, 5000, 0, 0,
                7000.5, 20, 1410, 990.1, 0, 990.1, "", "" };
            for (int c = 0; c < int(std::size(kCols)); ++c)
                p.append({ QStringLiteral("p%1").arg(c), values[c] });
            ExecADOQuery("INSERT INTO kjsdsbgb (" + names + ") VALUES (:agent, 'W1', :month, " + marks + ")",
                q, false, p);
        }
        DBCommit();
    }
};

World& world()
{
    static World w;
    return w;
}

void BM_WithholdingReportFile(benchmark::State& state)
{
    World& w = world();
    for (auto _ : state) {
        // The exchange's start (settings, component) and end (file clean-up) are not the build.
        state.PauseTiming();
        auto com = std::make_unique<TComBuisin>(6012, "W1", TRunState::Current());
        state.ResumeTiming();
        QString msg;
        if (!com->BuildSBWJ_Kjsdsbgb_New("W1", msg)) {
            state.SkipWithError(msg.toUtf8().constData());
            break;
        }
        benchmark::DoNotOptimize(com->RequestFiles);
        state.PauseTiming();
        com.reset();
        state.ResumeTiming();
    }
    (void)w;
    state.counters["rows"] = kRows;
    state.counters["peak_MB"] = double(benchsupport::PeakKb()) / 1024.0;
}
BENCHMARK(BM_WithholdingReportFile)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_PugixmlAloneSameRows(benchmark::State& state)
{
    World& w = world();
    // The rows as strings in memory: the baseline does no query, no cap, no GBK.
    TADOQuery q;
    ExecADOQuery("SELECT * FROM kjsdsbgb WHERE kjywrbm = 'A0001' ORDER BY ffyf DESC", q, true);
    std::vector<std::vector<std::string>> rows;
    for (q.First(); !q.Eof(); q.Next()) {
        std::vector<std::string> r;
        for (const char* c : kCols)
            r.push_back(q.FieldByName(QLatin1String(c)).AsString().toStdString());
        rows.push_back(std::move(r));
    }
    const std::string path = w.work.file("pugi.xml").toStdString();
    for (auto _ : state) {
        pugi::xml_document doc;
        pugi::xml_node records
            = doc.append_child("DZSBB").append_child("SB_KJGRSDSBGB").append_child("RECORDS");
        pugi::xml_node record = records.append_child("RECORD");
        for (const auto& r : rows) {
            pugi::xml_node row = record.append_child("ROW");
            for (size_t c = 0; c < r.size(); ++c)
                row.append_attribute(kCols[c]).set_value(r[c].c_str());
        }
        doc.save_file(path.c_str(), "", pugi::format_raw);
    }
    state.counters["rows"] = kRows;
}
BENCHMARK(BM_PugixmlAloneSameRows)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_Post5MBEnvelope(benchmark::State& state)
{
    World& w = world();
    QByteArray file = "<?xml version=\"1.0\" encoding=\"GBK\"?>\r\n<DZSBB>";
    file += QByteArray(3750 * 1024, 'x');
    file += "</DZSBB>";
    wexoauth::Answer a;
    a.kind = wexoauth::AnswerKind::Code;
    a.code = 7001;
    w.server.setAnswer(a);
    qint64 bytes = 0;
    for (auto _ : state) {
        TComBuisin com(6012, "W1", TRunState::Current());
        wexotest::writeFile(com.TempPath, "big.XML", file);
        com.RequestFiles = { "big.XML" };
        com.BuildHttpRequest();
        bytes += com.RequestText.size();
        if (com.PostRequest() != 0) {
            state.SkipWithError("post failed");
            break;
        }
    }
    state.SetBytesProcessed(bytes);
    state.counters["envelope_MB"] = double(bytes) / state.iterations() / 1e6;
}
BENCHMARK(BM_Post5MBEnvelope)->Unit(benchmark::kMillisecond)->Iterations(10);

// The resident memory of the process (VmRSS) or its peak (VmHWM) in KB, from the kernel's
// status lines.
long statusKb(const char* field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').value(0).toLong();
    return 0;
}

// Starts the peak (VmHWM) afresh from the memory resident now.
void resetPeak()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

// A 140 MB answer (one 100 MB file, Base64) as the post leaves it: its files listed and each
// file's content decoded one at a time. The answer is built without a second copy of it; the
// peak is counted from the memory resident before it, so it holds the answer and the scan.
void BM_Scan140MBAnswer(benchmark::State& state)
{
    World& w = world();
    (void)w;
    resetPeak();
    const long base = statusKb("VmRSS:");
    const QByteArray head = "<?xml version=\"1.0\" encoding=\"GBK\"?><SENDER>A0001</SENDER><ACTION_CODE>7001</ACTION_CODE>"
                            "<FILE><NAME>SB_HEAD.xml</NAME><CONTENT>"
        + QByteArray("<?xml version=\"1.0\" encoding=\"GBK\"?><SBHEAD><QQID>1</QQID></SBHEAD>").toBase64()
        + "</CONTENT></FILE><FILE><NAME>big.bin</NAME><CONTENT>";
    const qint64 dataSize = 100 * 1024 * 1024;
    const qint64 piece = 3 * 1024 * 1024; // a multiple of 3: the pieces' Base64 joins as the whole's
    QByteArray answer;
    answer.reserve(head.size() + (dataSize + 2) / 3 * 4 + 32);
    answer += head;
    for (qint64 at = 0; at < dataSize; at += piece)
        answer += QByteArray(int(std::min(piece, dataSize - at)), 'z').toBase64();
    answer += "</CONTENT></FILE>";
    qint64 decoded = 0;
    for (auto _ : state) {
        TComBuisin com(6022, "W1", TRunState::Current());
        com.ResponseBytes = answer;
        QString message;
        if (!com.ScanAnswerFiles(message)) {
            state.SkipWithError("scan failed");
            break;
        }
        for (qsizetype i = 0; i < com.answerFileCount(); ++i)
            decoded += com.AnswerFileContent(i).size();
    }
    const double answerMB = double(answer.size()) / (1024.0 * 1024.0);
    const double peakMB = double(statusKb("VmHWM:") - base) / 1024.0;
    state.counters["answer_MB"] = answerMB;
    state.counters["peak_MB"] = peakMB;
    state.counters["peak_per_answer"] = peakMB / answerMB;
    state.counters["resident_before_MB"] = double(base) / 1024.0;
    state.counters["decoded_MB"] = double(decoded) / state.iterations() / (1024.0 * 1024.0);
}
BENCHMARK(BM_Scan140MBAnswer)->Unit(benchmark::kMillisecond)->Iterations(1);

// range(0) KB of an answer: one FILE element whose content is a run of nested FILE start tags,
// closed as deep as they open.
void BM_AnswerWithNestedFileTags(benchmark::State& state)
{
    World& w = world();
    (void)w;
    const int depth = int(state.range(0) * 1024 / 13);   // "<FILE>" and "</FILE>" per level
    QByteArray answer = "<SENDER>A0001</SENDER><ACTION_CODE>7001</ACTION_CODE>";
    for (int i = 0; i < depth; ++i) answer += "<FILE>";
    answer += "<NAME>a.xml</NAME><CONTENT></CONTENT>";
    for (int i = 0; i < depth; ++i) answer += "</FILE>";
    TComBuisin com(6022, "W1", TRunState::Current());
    com.ResponseBytes = answer;
    for (auto _ : state) {
        QString message;
        if (!com.ScanAnswerFiles(message) || com.answerFileCount() != 1) {
            state.SkipWithError("scan failed");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * answer.size());
}
BENCHMARK(BM_AnswerWithNestedFileTags)->Arg(200)->Arg(400)->Unit(benchmark::kMillisecond);

// range(0) KB of a deduction feedback file: FKXX lines with, every fifty, a lower-case fkxx line
// and a lower-case wrapper around the next line.
void BM_DeductionFeedbackWithLowerCaseLines(benchmark::State& state)
{
    World& w = world();
    (void)w;
    QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"GBK\"?><DZSBB><KKFK><WYSBH>W1</WYSBH>");
    for (int i = 0; text.size() < state.range(0) * 1024; ++i) {
        text += QStringLiteral("<FKXX XXFFYF=\"2024%1\">扣款成功，第%2条</FKXX>").arg(i % 12 + 1, 2, 10, QChar('0')).arg(i);
        if (i % 50 == 25)
            text += QStringLiteral("<fkxx>备注</fkxx><fkxx><FKXX XXFFYF=\"202401\">包 %1</FKXX></fkxx>").arg(i);
    }
    text += QStringLiteral("</KKFK></DZSBB>");
    TComBuisin com(6022, "W1", TRunState::Current());
    qsizetype lines = 0;
    for (auto _ : state) lines = com.ParseKkfkXX(text).count(QStringLiteral("\r\n"));
    state.counters["lines"] = double(lines);
    state.SetBytesProcessed(state.iterations() * text.size() * 2);
}
BENCHMARK(BM_DeductionFeedbackWithLowerCaseLines)->Arg(340)->Arg(680)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return benchsupport::Run(argc, argv, [] {
        world().server.stop();
        DBCloseDatabase();
    });
}
