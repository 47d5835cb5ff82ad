// Receipts of 1,000 taxpayers printed to one PDF through the receipt process (each receipt
// loaded from the declaration tables, laid out, printed and marked printed) against the same
// filled pages rendered bare: QTextDocument straight to a QPdfWriter.
#include "BenchSupport.h"
#include "Dorneth.h"
#include "Palvere.h"
#include "ScriptedAnswers.h"
#include "TestSupport.h"
#include "c_bmzd_mgr.h"
#include "c_tax_print.h"
#include "f_DBUpgrade.h"

#include <QApplication>
#include <QFileInfo>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QTextDocument>
#include <benchmark/benchmark.h>

namespace {

// Times the receipt process and a bare Qt rendering of the same sheets. A fixture, built on first
// use, fills a temporary database and previews each taxpayer once to collect the sheets as HTML.
// One benchmark then prints from the tables, while the other draws the collected HTML and runs no
// query. Both share that fixture, so this count sets the work of each.
constexpr int kTaxpayers = 1000;

using benchsupport::Exec;

// Ten fixed characters plus i padded to eight digits give 18 characters: 7 becomes
// 110101198000000007. Inserts and receipt lookups both build the number here, so they match.
QString person(int i)
{
    return QStringLiteral("1101011980%1").arg(i, 8, 10, QLatin1Char('0'));
}

struct Fixture {
    wexotest::TempWorkDir dir;
    QStringList pages;   // the filled sheets of every receipt
    Fixture()
    {
        benchsupport::CreateDatabaseIn(dir);
        gsCurrentEnterpriseId = QStringLiteral("A1");
        gsAccountantYM = QStringLiteral("201112");
        // One transaction holds all 4,004 inserts: the company, three declarations, and one person
        // and three report rows per taxpayer.
        DBBeginTran();
        Exec(QStringLiteral("INSERT INTO KJYWRXXB (KJYWRBM, KJYWRMC, DZ, ZGSWJGMC, DJZCLX, GXBZ) VALUES ('A1', '某公司', "
                            "'深圳市南山区', '南山区税务局', '110', 0)"));
        for (int m = 1; m <= 3; ++m)
            Exec(QStringLiteral("INSERT INTO SBZB (KJYWRBM, WYSBH, SBYF, SBBZ, SBFK, KKFK) VALUES ('A1', :w, :m, 1, 3, 1)"),
                 {{QStringLiteral("w"), QStringLiteral("D%1").arg(m)}, {QStringLiteral("m"), QStringLiteral("20110%1").arg(m)}});
        for (int i = 1; i <= kTaxpayers; ++i) {
            Exec(QStringLiteral("INSERT INTO NSRJCXXZB (GH, KJYWRBM, ZZLX, ZZHM, XM, ZZ, SCBZ, SDYF, BDYF) VALUES "
                                "(:g, 'A1', 10, :h, :x, '北京市', 0, '200901', '999999')"),
                 {{QStringLiteral("g"), QString::number(i)}, {QStringLiteral("h"), person(i)},
                  {QStringLiteral("x"), QStringLiteral("张%1").arg(i)}});
            // Months 201101 to 201103, tied to the declarations above through D1 to D3. The third
            // carries 0401 instead of 0101, so the rows of one receipt have two codes.
            for (int m = 1; m <= 3; ++m)
                Exec(QStringLiteral("INSERT INTO KJSDSBGB (KJYWRBM, WYSBH, NSRXM, ZZLX, ZZHM, SDXM, FFYF, QSRQ, SRE, YNSSDE, "
                                    "SL, SJYNSE, BS) VALUES ('A1', :w, :x, 10, :h, :s, :f, :q, 8000, 4500, 0.1, 345, 0)"),
                     {{QStringLiteral("w"), QStringLiteral("D%1").arg(m)}, {QStringLiteral("x"), QStringLiteral("张%1").arg(i)},
                      {QStringLiteral("h"), person(i)}, {QStringLiteral("s"), m == 3 ? QStringLiteral("0401") : QStringLiteral("0101")},
                      {QStringLiteral("f"), QStringLiteral("20110%1").arg(m)},
                      {QStringLiteral("q"), QStringLiteral("2011-0%1-01").arg(m)}});
        }
        DBCommit();
        TTaxPrintProcess p(QStringLiteral("A1"), QStringLiteral("201112"));
        for (int i = 1; i <= kTaxpayers; ++i) {
            QString msg;
            if (p.PreviewReceipt(QStringLiteral("10"), person(i), QStringLiteral("201101"), QStringLiteral("201103"), msg) != 0)
                qFatal("receipt %d: %s", i, qPrintable(msg));
            // Sheets count from 1. They are taken here because p moves on to the next taxpayer in
            // the following pass.
            for (int s = 1; s <= p.PageCount; ++s) pages << p.SheetHtml(s, true);
        }
    }
};

Fixture& fixture()
{
    // Built on the first call and kept for the whole run. Callers fetch it before their timed
    // loop, which keeps the setup out of the figures.
    static Fixture f;
    return f;
}

void BM_ReceiptsPrinted(benchmark::State& state)
{
    Fixture& f = fixture();
    const QString pdf = f.dir.file(QStringLiteral("receipts.pdf"));
    ScriptedAnswers::enable();
    for (auto _ : state) {
        state.PauseTiming();
        // Clears the marks left by the previous iteration, so each one starts with unprinted rows.
        // The timer is paused meanwhile.
        Exec(QStringLiteral("update KJSDSBGB set SFDY=null"));
        state.ResumeTiming();
        TTaxPrintProcess p(QStringLiteral("A1"), QStringLiteral("201112"));
        // One answer is queued per iteration, matching the single PrintReceipt call, for i == 1,
        // that passes true.
        ScriptedAnswers::push(pdf);
        p.BeginPrintBatch();
        for (int i = 1; i <= kTaxpayers; ++i) {
            QString msg;
            if (p.PrintReceipt(QStringLiteral("10"), person(i), QStringLiteral("201101"), QStringLiteral("201103"), i == 1,
                               msg, true) != 0)
                qFatal("print %d: %s", i, qPrintable(msg));
        }
        p.EndPrintBatch();
    }
    ScriptedAnswers::disable();
    state.counters["pdf_bytes"] = double(QFileInfo(pdf).size());
}
BENCHMARK(BM_ReceiptsPrinted)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_BarePages(benchmark::State& state)
{
    Fixture& f = fixture();
    const QString pdf = f.dir.file(QStringLiteral("bare.pdf"));
    for (auto _ : state) {
        QPdfWriter writer(pdf);
        writer.setPageSize(QPageSize(QPageSize::A4));
        // Size and margins are set before the painter opens the first page, because later changes
        // would not apply to that page.
        writer.setPageMargins(QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
        QPainter painter(&writer);
        // Layout works in 96 dpi units. At a writer resolution of 1200 dpi the scale is 12.5, and
        // the 190 mm between the margins becomes about 718 units.
        const double scale = writer.logicalDpiX() / 96.0;
        const QRectF page = writer.pageLayout().paintRectPixels(writer.logicalDpiX());
        bool first = true;
        for (const QString& html : f.pages) {
            // The painter has already opened page one, so n sheets need n - 1 calls; an extra one
            // would leave a blank page in front.
            if (!first) writer.newPage();
            first = false;
            QTextDocument doc;
            doc.setDocumentMargin(0);
            doc.setHtml(html);
            doc.setPageSize(QSizeF(page.width() / scale, page.height() / scale));
            // Without save and restore the scale would multiply from sheet to sheet.
            painter.save();
            painter.scale(scale, scale);
            doc.drawContents(&painter);
            painter.restore();
        }
        painter.end();
    }
    state.counters["pdf_bytes"] = double(QFileInfo(pdf).size());
}
BENCHMARK(BM_BarePages)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv)
{
    // Laying out and drawing text needs a GUI application object, so QCoreApplication would not do
    // here.
    return benchsupport::RunInApp<QApplication>(argc, argv);
}
