// The plans of the statements that run per month or per page, on a month of 10,000 taxpayers: each
// stage of the month is run as the pages run it while every statement it issues is recorded, then
// each statement's EXPLAIN QUERY PLAN (with the values it was run with) is checked. A table of many
// rows (a register or detail table) is never scanned inside a per-row subquery or as the inner
// loop of a join, nor searched there through an index whose statistics give more than a hundred
// rows a search (the month's rows for each taxpayer), never searched through an index the database
// builds for the one statement, and a statement run once per row of the month does not scan it. Structural only: nothing is
// timed.
#include "QueryFixture.h"
#include "DbTestSupport.h"

#include "ExcelBook.h"
#include "PagingBar.h"
#include "RulesFixture.h"
#include "Tessel.h"
#include "TesselTreeList.h"
#include "c_income_normal.h"
#include "c_taxdata_prev.h"
#include "f_QueryEntries.h"
#include "f_QueryRep.h"
#include "f_QuerySbqk.h"

#include <QRegularExpression>
#include <QSet>
#include <QSpinBox>
#include <QToolButton>
#include <algorithm>
#include <array>
#include <functional>
#include <map>

namespace querytest {
namespace {

constexpr int kTaxpayers = 10000;
constexpr int kImported = 9000;   // the rest get their zero rows after the import
constexpr int kPerRow = 100;      // a statement run this often in a stage runs once per row

using Issued = wexotest::IssuedStatement;
using Recorded = wexotest::IssuedStatements;

// What is wrong with the plan of one statement, empty when nothing is.
QStringList planFaults(const QString& sql, const Issued& issued, const QSet<QString>& large, bool& explained)
{
    QList<wexotest::PlanStep> rows;
    explained = wexotest::planOf(sql, issued.params, rows) &&
                !(rows.size() == 1 && rows.front().detail.startsWith(QLatin1String("no plan: ")));
    if (!explained) return {};
    auto insideCorrelated = [&](int parent) {
        for (int guard = 0; parent != 0 && guard < 64; ++guard) {
            auto it = std::find_if(rows.begin(), rows.end(), [&](const wexotest::PlanStep& r) { return r.id == parent; });
            if (it == rows.end()) return false;
            if (it->detail.startsWith(QLatin1String("CORRELATED"))) return true;
            parent = it->parent;
        }
        return false;
    };
    // Rows one search of the index reads by its statistics: the rows per value of its leading
    // columns compared for equality (0 when unknown).
    auto rowsPerSearch = [](const QString& detail) -> qint64 {
        static const QRegularExpression idx(QStringLiteral("USING (?:COVERING )?INDEX (\\w+) \\(([^)]*)\\)"));
        const auto m = idx.match(detail);
        if (!m.hasMatch()) return 0;
        const int equal = int(m.captured(2).count(QStringLiteral("=?")));
        TADOQuery st;
        if (!ExecADOQuery(QStringLiteral("SELECT stat FROM sqlite_stat1 WHERE idx = :i"), st, true,
                          TDBParams{{QStringLiteral("i"), m.captured(1)}}) ||
            st.IsEmpty())
            return 0;
        const QStringList n = st.Fields(0).AsString().split(u' ');
        return equal < n.size() ? n[equal].toLongLong() : 0;
    };
    QStringList faults;
    QMap<int, int> loopsUnder;   // loops seen so far under each parent: a later one is an inner loop
    for (const wexotest::PlanStep& r : rows) {
        const int outer = r.table.isEmpty() ? 0 : loopsUnder[r.parent]++;
        if (r.table.isEmpty() || !large.contains(r.table)) continue;
        const bool scan = r.scan;
        if (r.detail.contains(QLatin1String("AUTOMATIC")))
            faults << QStringLiteral("index built for the statement: ") + r.detail;
        else if (scan && (outer > 0 || insideCorrelated(r.parent)))
            faults << QStringLiteral("scan under another loop: ") + r.detail;
        else if (!scan && (outer > 0 || insideCorrelated(r.parent)) && rowsPerSearch(r.detail) > kPerRow)
            faults << QStringLiteral("search of %1 rows under another loop: ").arg(rowsPerSearch(r.detail)) + r.detail;
        else if (scan && issued.runs >= kPerRow)
            faults << QStringLiteral("scan in a statement run %1 times: ").arg(issued.runs) + r.detail;
    }
    return faults;
}

class MonthPlans : public QueryTest {
protected:
    void SetUp() override
    {
        QueryTest::SetUp();
        gsSDYF = kMonth;
        giMaxRec = giPrompt = 20000;
        rulestest::StoreDocument(QStringLiteral("1016"), kAgent, QString::fromUtf8(rulestest::kParams1016));
        // The register in one statement: employed residents P000001 … with work numbers G1 ….
        Exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < :n) "
                            "INSERT INTO NSRJCXXZB (GH, KJYWRBM, ZZLX, ZZHM, XM, GJ, SFGY, SFYZS, NSRZT, DRBZ, SCBZ, "
                            "CBBZ, GXBZ, SDYF, BDYF) SELECT 'G' || i, :a, 10, printf('P%06d', i), '张三', '156', 1, 1, "
                            "0, 1, 0, 0, 1, '200901', '999912' FROM n"),
             {{QStringLiteral("n"), kTaxpayers}, {QStringLiteral("a"), kAgent}});
        workbook = dir.file(QStringLiteral("wages.xlsx"));
        TXlsxWriter w(workbook);
        w.writeRow(0, {QStringLiteral("证照类型"), QStringLiteral("证照号码"), QStringLiteral("应发工资"),
                       QStringLiteral("基本养老保险金")});
        for (int r = 1; r <= kImported; ++r) {
            w.writeText(r, 0, QStringLiteral("身份证"));
            w.writeText(r, 1, QStringLiteral("P%1").arg(r, 6, 10, QLatin1Char('0')));
            w.writeNumber(r, 2, 5000 + r, QStringLiteral("0.00"));
            w.writeNumber(r, 3, 100, QStringLiteral("0.00"));
        }
        QString err;
        ASSERT_TRUE(w.close(err)) << err.toStdString();
        ScriptedAnswers::enable(QVariant(true));
    }

    // Every statement of the stage checked; the faults by statement.
    void expectIndexedPlans(const char* stage, const Recorded& recorded)
    {
        QSet<QString> large;
        TADOQuery t;
        ASSERT_TRUE(ExecADOQuery(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite%'"),
                                 t, true));
        for (t.First(); !t.Eof(); t.Next()) {
            const QString name = t.Fields(0).AsString();
            if (Count(name) >= 1000) large << name.toUpper();
        }
        int explained = 0;
        for (const auto& [sql, issued] : recorded) {
            bool ok = false;
            const QStringList faults = planFaults(sql, issued, large, ok);
            explained += ok;
            EXPECT_TRUE(faults.isEmpty()) << stage << ": " << sql.toStdString() << "\n  "
                                          << faults.join(QStringLiteral("\n  ")).toStdString();
        }
        EXPECT_GT(explained, 0) << stage;
    }

    QString workbook;
};

TEST_F(MonthPlans, EveryStageOfTheMonthSearchesByIndex)
{
    auto process = CreateIncomeProcess(*IncomeKindByItem(QStringLiteral("0101")), kAgent, kMonth, kMonth, TRunState::Current());
    auto* normal = dynamic_cast<TIncomeNomalProcess*>(process.get());
    ASSERT_TRUE(normal);
    QString number;
    TFrm_Sbqk* details = nullptr;

    const std::vector<std::pair<const char*, std::function<void()>>> stages{
        {"import: the taxpayers looked up and the rows saved",
         [&] {
             TRec_Btxx h;
             h.KJYWRBM = kAgent;
             h.FFYF = kMonth;
             QStringList messages;
             QString message, period;
             EXPECT_EQ(process->ImportFile(workbook, h, fmExcel, QStringLiteral("1|*证照类型|*证照号码|*应发工资|基本养老保险金"),
                                           messages, message, period, false),
                       TIncomeImportResult::AllImported)
                 << messages.join(QLatin1Char('\n')).left(400).toStdString();
         }},
        {"zero rows: count and insert", [&] { EXPECT_EQ(normal->AddZeroRows(kMonth, kMonth, 0), TZeroRowsResult::Added); }},
        {"opening the month: its state, counts and first page",
         [&] {
             SetDataDivPageProp(process->PageProp, ddNew, 1, 100, QStringLiteral("id"));
             process->Paged = true;
             QString periods, message;
             normal->OpenMonth(kMonth, periods, message);
             SetDataDivPageProp(process->PageProp, ddNext, 2, 100, QStringLiteral("id"));
             process->QueryList(kMonth, kMonth);
             process->Paged = false;
             EXPECT_EQ(process->Query->RecordCount(), 100);
         }},
        {"build: copy, stamps, counts and summary", [&] { number = BuildMonth(); }},
        {"preview data of the declaration's wage table",
         [&] {
             TADOQuery q;   // outlives the process, which resets it at its end
             TTaxDataPrevProcess prev(kAgent, kMonth, QStringLiteral("4"), number, QStringLiteral("0"), false);
             prev.SetQuery(&q);
             EXPECT_TRUE(prev.LoadData());
             EXPECT_GT(q.RecordCount(), 0);
         }},
        {"withholding details: first page, next page, go to page",
         [&] {
             details = EnsureQuerySbqkPage();
             details->BtnClearClick();
             details->btnSearch->click();
             details->PagingBar->sbtnNext->click();
             details->PagingBar->sedtGoto->setValue(50);
             details->PagingBar->sbtnGoto->click();
             EXPECT_EQ(details->TL->Model()->RowCount(), 100);
         }},
        {"declaration history",
         [&] {
             TFrm_Rep* rep = EnsureQueryRepPage();
             rep->BtnClearClick();
             rep->btnSearch->click();
             EXPECT_GT(rep->TL->Model()->RowCount(), 0);
         }},
    };
    Recorded built;
    for (const auto& [name, run] : stages) {
        const Recorded r = wexotest::recordStatements(run);
        expectIndexedPlans(name, r);
        if (QString::fromLatin1(name).startsWith(QLatin1String("build"))) built = r;
    }
    // The build finds the rows of its number through the number's index of each table (the
    // income tables' index holds only numbered rows, and a term `wysbh = :n` must still reach it).
    // In this database of one month the number holds every row, and the statistics (of a whole
    // analysis) rightly make a scan as good: the look-ups are planned as in a history of ten
    // years, the month's rows one of 120 months' and its number's as many as now.
    const std::pair<const char*, const char*> numberLookups[] = {
        {"FROM ZCGZXJMXB WHERE kjywrbm = :a AND wysbh = :n", "IX_ZCGZXJMXB_3"},
        {"FROM kjsdsbgb WHERE kjywrbm = :a AND wysbh = :n AND bs = :b", "IX_KJSDSBGB_1"},
    };
    {
        TADOQuery st;
        ASSERT_TRUE(ExecADOQuery(QStringLiteral("SELECT tbl, idx, stat FROM sqlite_stat1 WHERE tbl IN ('ZCGZXJMXB', "
                                                "'KJSDSBGB') COLLATE NOCASE"),
                                 st, true));
        std::vector<std::array<QString, 3>> history;
        for (st.First(); !st.Eof(); st.Next()) {
            QStringList n = st.Fields(2).AsString().split(u' ');
            // the rows and, where the index leads with the agent's code (one agent), its rows per value
            for (int i = 0; i < std::min<qsizetype>(n.size(), 2); ++i)
                if (i == 0 || st.Fields(1).AsString().startsWith(QLatin1String("IX_")))
                    n[i] = QString::number(n[i].toLongLong() * 120);
            history.push_back({st.Fields(0).AsString(), st.Fields(1).AsString(), n.join(u' ')});
        }
        for (const auto& [tbl, idx, stat] : history)
            Exec(QStringLiteral("UPDATE sqlite_stat1 SET stat = :s WHERE tbl = :t AND idx IS :i"),
                 {{QStringLiteral("s"), stat}, {QStringLiteral("t"), tbl}, {QStringLiteral("i"), idx}});
        Exec(QStringLiteral("ANALYZE sqlite_schema"));   // the planner reads the statistics again
    }
    {
        const Recorded& r = built;
        for (const auto& [fragment, index] : numberLookups) {
            int seen = 0;
            for (const auto& [sql, issued] : r) {
                if (!sql.contains(QLatin1String(fragment))) continue;
                ++seen;
                QList<wexotest::PlanStep> plan;
                ASSERT_TRUE(wexotest::planOf(sql, issued.params, plan)) << sql.toStdString();
                const bool indexed = std::any_of(plan.begin(), plan.end(), [&](const wexotest::PlanStep& st) {
                    return !st.scan && st.detail.contains(QLatin1String(index));
                });
                EXPECT_TRUE(indexed) << sql.toStdString();
            }
            EXPECT_GT(seen, 0) << fragment;
        }
    }
    EXPECT_EQ(Count(QStringLiteral("ZCGZXJMXB")), kTaxpayers);
    EXPECT_GE(Count(QStringLiteral("KJSDSBGB")), kImported);
    // every wage row of the month in the report once, and the summary's total counts each taxpayer
    EXPECT_EQ(Count(QStringLiteral("KJSDSBGB"), QStringLiteral("wysbh = '%1'").arg(number)), kTaxpayers);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT nsrs FROM kjsbhzb WHERE wysbh = :n AND hzxmbm = '0000' AND bs = 0"),
                     {{QStringLiteral("n"), number}})
                  .toInt(),
              kTaxpayers);
}

}  // namespace
}  // namespace querytest
