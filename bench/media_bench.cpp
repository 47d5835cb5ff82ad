// The media package of one declaration with 10,000 report rows: the declaration files written
// (query, caps, escaping, GBK), zipped and sealed with the file key, against writing the same
// XML bytes to disk and zipping them bare. Both are timed in the same run; the counter "ratio"
// is the package's time over the bare time.
#include <benchmark/benchmark.h>

#include "AuthorityServer.h"
#include "BenchSupport.h"
#include "Cyrrel.h"
#include "Dorneth.h"
#include "Kestrine.h"
#include "KestrineHost.h"
#include "Obrisk.h"
#include "Palvere.h"
#include "Pundle.h"
#include "Skarn.h"
#include "TestSupport.h"
#include "f_CommunicationConfig.h"
#include "f_DBUpgrade.h"
#include "f_MediumDeclare.h"
#include "f_PackFiles.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>


namespace {

// Compares exporting a declaration package with writing and zipping the same files bare. World
// prepares a work folder, settings, a local server and a database with the report rows; world()
// builds it once, on first use. Each iteration exports the package, opens it again through
// packageFiles to get its contents, and then times the bare way over those bytes. The two times
// are summed separately and end up as counters, while main stops the server and closes the
// database at the end.
const int kRows = 10000;

struct World {
    wexotest::TempWorkDir work;
    wexoauth::AuthorityServer server;
    World()
    {
        // Key files, settings, database and output are all placed under the work folder, so these
        // paths are set before the steps that follow.
        CyrrelSetKeyFilePath(work.file("keys/cyrrel.key"));
        SkarnSetKeyFilePath(work.file("keys/skarn.key"));
        KestrineHost::SetPaths(work.path(), work.path());
        gsAppPath = work.path();
        gsSysConfigFile = wexotest::writeFile(work.path(), "GsConfig.ini",
            "[PKI]\r\nModuleName=p\r\nModuleClass=c\r\n[HTTP]\r\n"
            "ACTION_INI_FILE=(f)Action.ini\r\nUSE_SSL=0\r\n[SysConfig]\r\nPKIType=4\r\n");
        wexotest::writeFile(work.path(), "Action.ini", "[A]\r\n");
        // The Data folder has to exist before the database file is opened in it; the benchmark
        // writes its package into out.
        QDir().mkpath(work.file("Data"));
        QDir().mkpath(work.file("out"));
        QString err;
        DBOpenDatabase(work.file("Data/Data.db"), err);
        CreateDesktopSchema(QStringLiteral(WEXO_INSTALL_SOURCE_DIR "/"), err);
        gsCurrentEnterpriseId = "A0001";
        gsCurrentEnterpriseName = QStringLiteral("基准测试公司");
        gsAccountantYM = "202401";
        gsSDYF = "202401";
        gsPKIType = "0004";
        giMDclrUseExPKI = 0;
        giNeedGenHZWJ = 0;
        server.start();
        auto* cfg = new TCommuniConfigImpl;
        cfg->SetTimeOut(60);
        auto* s = new TCommuniServer;
        // The entry copies the address, port and path of the server started above, so the
        // configuration points at this local instance.
        s->Address = server.address();
        s->Port = server.port();
        s->Path = server.path();
        cfg->AddServer(s);
        GetComConfigVO(GetCurSubAppCode())->setObjectParameter("GRSDSFSJSCOMMUNICATION", cfg);
        TADOQuery q;
        ExecADOQuery("INSERT INTO sbzb (kjywrbm, wysbh, sbyf, sblx, sbcs) VALUES ('A0001', 'W1', '202401', 0, 1)", q,
                     false);
        ExecADOQuery("INSERT INTO pzb (LXID, KJYWRBM, GXSJ, XMLWJ) VALUES ('1016', 'A0001', '2024-01-01', "
                     "'<ZHCS><DDZGPJGZ>4000</DDZGPJGZ></ZHCS>')",
                     q, false);
        // One transaction spans all the inserts, which spares a commit for each of the 10,000
        // rows.
        DBBeginTran();
        for (int i = 0; i < kRows; ++i) {
            // The values vary by row: every third row, from row 0, falls in 202312 and the others
            // in 202401, while every fifth has item 0106. The & in the name forces XML escaping.
            // The number is padded to 18 digits and differs in each row, so i = 42 gives
            // 110101198000000042.
            TDBParams p{{"month", i % 3 ? "202401" : "202312"},
                        {"name", QStringLiteral("职工&%1").arg(i)},
                        {"zzhm", QStringLiteral("1101011980%1").arg(i, 8, 10, QChar('0'))},
                        {"item", i % 5 ? "0101" : "0106"},
                        {"sre", 12000.5 + i},
                        {"fund", 1000 + i % 900}};
            ExecADOQuery("INSERT INTO kjsdsbgb (kjywrbm, wysbh, ffyf, nsrxm, zzlx, zzhm, sdxm, qsrq, zzrq, sre, ylbx, "
                         "ylobx, sybx, zfgjj, qtmssd, msxmhj, bzssd, fykcbz, yxkcsy, zykcdjze, ynssde, sl, sskcs, ynse, "
                         "jmse, sjynse, bz, bs) VALUES ('A0001', 'W1', :month, :name, '1', :zzhm, :item, '2024-01-01', "
                         "'2024-01-31', :sre, 800, 200, 0, :fund, 0, 1000, 0, 5000, 0, 0, 7000.5, 20, 1410, 990.1, 0, "
                         "990.1, '', 0)",
                         q, false, p);
        }
        DBCommit();
    }
};

World& world()
{
    // Built at the first call, which the benchmark makes before its loop, so the setup is not
    // timed.
    static World w;
    return w;
}

// The XML bytes of the package's files, taken from one package opened again.
QList<QPair<QString, QByteArray>> packageFiles(World& w, const QString& package)
{
    QList<QPair<QString, QByteArray>> out;
    const QString zip = w.work.file("open.zip");
    QStringList files;
    // If the package cannot be opened or unzipped the list comes back empty; a single file that
    // cannot be read is left out.
    if (!OpenFileKeyPackage(package, zip) || !UnZipFileList(zip, w.work.file("opened/"), files)) return out;
    for (const QString& f : files) {
        QFile in(f);
        if (in.open(QIODevice::ReadOnly)) out.append({QFileInfo(f).fileName(), in.readAll()});
    }
    return out;
}

void BM_MediaPackageOfTenThousandRows(benchmark::State& state)
{
    World& w = world();
    const QString package = w.work.file("out/SB06_W1.zip");
    double packageSeconds = 0, bareSeconds = 0;
    qint64 bytes = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        QString message;
        if (!ExportMediumBatch(TRunState::Current(), package, mkReport, "W1", 0, 1, message, false)) {
            state.SkipWithError(message.toUtf8().constData());
            break;
        }
        const double seconds = double(t.nsecsElapsed()) / 1e9;
        // With UseManualTime this value is the reported iteration time, so it covers the export
        // alone; the bare way shows only in the counters.
        state.SetIterationTime(seconds);
        packageSeconds += seconds;

        // The bare way over the same bytes: written to disk and zipped, nothing else.
        state.PauseTiming();
        const auto files = packageFiles(w, package);
        state.ResumeTiming();
        // Restarted after the package has been unpacked, so that work counts for neither side.
        t.restart();
        QStringList paths;
        // Reset in each iteration, so xml_MB gives the size of one package's files and not a total
        // over the iterations.
        bytes = 0;
        for (const auto& [name, data] : files) {
            const QString path = w.work.file("bare/") + name;
            QDir().mkpath(w.work.file("bare"));
            QFile f(path);
            // Truncation matters because each iteration writes to the same paths again.
            f.open(QIODevice::WriteOnly | QIODevice::Truncate);
            f.write(data);
            // Closing flushes the buffered bytes, so the zip step below reads complete files.
            f.close();
            paths << path;
            bytes += data.size();
        }
        ZipFileList(paths, w.work.file("bare.zip"));
        bareSeconds += double(t.nsecsElapsed()) / 1e9;
    }
    const double n = double(state.iterations());
    state.counters["rows"] = kRows;
    state.counters["xml_MB"] = double(bytes) / 1048576.0;
    // Total seconds over n iterations, in milliseconds: 2.5 s over 5 iterations gives 500.
    state.counters["package_ms"] = packageSeconds / n * 1000.0;
    state.counters["bare_ms"] = bareSeconds / n * 1000.0;
    // The ratio of the totals equals the ratio of the averages. It stays 0 when no bare time was
    // gathered, as when the first export fails.
    state.counters["ratio"] = bareSeconds > 0 ? packageSeconds / bareSeconds : 0;
    state.counters["peak_MB"] = benchsupport::PeakMB();
}
BENCHMARK(BM_MediaPackageOfTenThousandRows)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

}  // namespace

int main(int argc, char** argv)
{
    return benchsupport::Run(argc, argv, [] {
        // The World is a static that outlives main, so the server and the database are shut down
        // here, while its work folder object still exists.
        world().server.stop();
        DBCloseDatabase();
    });
}
