/*
 * Prints reports to PDF files and reads them back with pdftotext or pdfinfo, so the checks judge
 * the finished page and not the layout's inner state. The templates are either small ones written
 * to the fixture's work folder or those of the installation. PrintReport runs in preview mode and
 * takes its PDF path from ScriptedAnswers, so the answer must be pushed before the call;
 * PrintReportToPdf is given the path directly. The tests that need a PDF tool look for it first
 * and skip when it is missing, while the last test checks failures and needs no tool.
 */
#include "Rembow.h"

#include "ScriptedAnswers.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QLocale>
#include <QRegularExpression>
#include <QSizeF>
#include <QStandardPaths>

namespace {

// The text of the PDF as pdftotext lays it out. It is empty when the tool does not start or does
// not finish within 30 seconds, so the callers' contains checks then fail instead of hanging.
QString pdfText(const QString& pdf)
{
    QProcess p;
    // -layout keeps columns that stand side by side on one text line, which the checks by line
    // rely on; the last "-" sends the text to standard output.
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    if (!p.waitForFinished(30000)) return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The bytes go to the file as they stand, so this source must stay UTF-8 to agree with the
// encoding declared in the XML. It has one column of each kind: plain text, a summed amount and a
// rate.
const char* kTemplate = R"(<?xml version="1.0" encoding="UTF-8"?>
<REPORT title="测试明细表" orientation="landscape">
  <HEADER text="扣缴义务人编码：{kjywrbm}  所属期：{year}年{month}月"/>
  <COLUMN field="xm" caption="姓名" width="10"/>
  <COLUMN field="yfgz" caption="应发工资" width="10" format="amount" sum="1"/>
  <COLUMN field="sl" caption="税率" width="6" format="rate"/>
</REPORT>
)";

// gtest builds a new fixture object for each test, so work is constructed anew each time, and
// scripted answers are switched on only while a test runs.
class RembowTest : public ::testing::Test {
protected:
    void SetUp() override { ScriptedAnswers::enable(); }
    void TearDown() override { ScriptedAnswers::disable(); }
    wexotest::TempWorkDir work;
};

TEST_F(RembowTest, PdfHoldsTitleParametersRowsAndTotal)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) GTEST_SKIP() << "pdftotext missing";
    const QString tmpl = wexotest::writeFile(work.path(), QStringLiteral("report/rpt_test.xml"), kTemplate);
    TReportData data;
    // The field names are upper case while the template's are lower case, so the amounts below
    // also prove that fields are matched without regard to case.
    data.Fields = {QStringLiteral("XM"), QStringLiteral("YFGZ"), QStringLiteral("SL")};
    data.Rows << QStringList{QStringLiteral("张三"), QStringLiteral("12345.5"), QStringLiteral("0.1")}
              << QStringList{QStringLiteral("李四"), QStringLiteral("100"), QStringLiteral("3")};
    const QString pdf = work.file(QStringLiteral("out.pdf"));
    ScriptedAnswers::push(pdf);
    QString msg;
    // This test creates no Taxreport.rav, and the print must succeed all the same. Preview without
    // silent is the mode in which the pushed answer names the PDF.
    ASSERT_TRUE(PrintReport(work.file(QStringLiteral("Taxreport.rav")), tmpl, QString(), true, false, 0, data,
                            {QStringLiteral("kjywrbm=A1"), QStringLiteral("year=2011"), QStringLiteral("month=12")}, msg))
        << msg.toStdString();
    const QString text = pdfText(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("测试明细表"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("A1")));
    // Two parameters and the fixed text between them must come out as one run: {year}年{month}月
    // with 2011 and 12 gives 2011年12月.
    EXPECT_TRUE(text.contains(QStringLiteral("2011年12月")));
    EXPECT_TRUE(text.contains(QStringLiteral("张三")));
    EXPECT_TRUE(text.contains(QStringLiteral("12,345.50")));
    // The rate 0.1 of the first row is a fraction and is shown times a hundred.
    EXPECT_TRUE(text.contains(QStringLiteral("10%")));
    // 12345.5 + 100 = 12445.5, shown with two decimals and a separator. No row holds this value,
    // so only the total line can supply it.
    EXPECT_TRUE(text.contains(QStringLiteral("12,445.50")));   // the total line
}

// The wide wage table of the installation, laid out across a landscape page: every amount,
// ID number and date stands whole on one line of the rendered text.
TEST_F(RembowTest, WideTableKeepsEveryNumberOnOneLine)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) GTEST_SKIP() << "pdftotext missing";
    const QString tmpl = wexotest::installSourceDir() + QStringLiteral("/report/rpt_zcgzxj.xml");
    ASSERT_TRUE(QFile::exists(tmpl)) << tmpl.toStdString();
    TReportData data;
    // Each row below must give its 18 values in exactly this order, since a value belongs to the
    // field at the same position.
    data.Fields = {"gh", "xm", "zzlx", "zzhm", "yfgz", "ylbx", "ylobx", "sybx", "zfgjj", "qtmssd", "fykcbz",
                   "zykcjze", "ynssde", "sl", "sskcs", "ynse", "jmse", "sjynse"};
    // The figures agree with each other: 15155.55 - 3500 = 11655.55, and 11655.55 * 0.25 - 1105 =
    // 1808.89 after rounding. 123456789.12 is there to force a wide column.
    const QStringList numbers = {"1863", "15155.55", "123456789.12", "960", "3500", "11655.55", "1105", "1808.89"};
    for (int i = 0; i < 3; ++i)
        data.Rows << QStringList{QStringLiteral("00%1").arg(i), QStringLiteral("欧阳娜娜"), QStringLiteral("身份证"),
                                 QStringLiteral("11010119800101001%1").arg(i), numbers[0], numbers[1], numbers[2],
                                 numbers[3], numbers[3], "0", numbers[4], "0", numbers[5], "0.25", numbers[6],
                                 numbers[7], "0", numbers[7]};
    const QString pdf = work.file(QStringLiteral("wide.pdf"));
    ScriptedAnswers::push(pdf);
    QString msg;
    ASSERT_TRUE(PrintReport(QString(), tmpl, QString(), true, false, 0, data,
                            {QStringLiteral("kjywrbm=A1"), QStringLiteral("year=2011"), QStringLiteral("month=12")}, msg))
        << msg.toStdString();
    const QString text = pdfText(pdf);
    // 110101198001010010 is the ID number of row 0, all 18 characters in one piece. 5,426.67 is 3
    // * 1808.89 and so comes from the total line; a change in the number of rows changes it.
    for (const char* whole : {"1,863.00", "15,155.55", "123,456,789.12", "11,655.55", "1,808.89", "110101198001010010",
                              "25%", "5,426.67"})
        EXPECT_TRUE(text.contains(QString::fromLatin1(whole))) << whole << "\n" << text.toStdString();
}

// The withholding report of the installation with 50 persons: each person is one line (name,
// ID type, ID number, income item and amounts side by side), at least 15 persons a page, no row
// broken over two pages, and every page repeats the title and the columns' captions.
TEST_F(RembowTest, WithholdingReportPrintsAPersonALine)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) GTEST_SKIP() << "pdftotext missing";
    const QString tmpl = wexotest::installSourceDir() + QStringLiteral("/report/rpt_kjsdsbgb.xml");
    ASSERT_TRUE(QFile::exists(tmpl)) << tmpl.toStdString();
    TReportData data;
    data.Fields = {"nsrxm", "zzlx", "zzhm", "sdxm", "qsrq", "zzrq", "sre", "msxmhj", "fykcbz", "zykcdjze", "ynssde",
                   "sl", "sskcs", "ynse", "jmse", "sjynse", "bs"};
    const QStringList surnames = {"欧阳", "司马", "王", "李", "张", "诸葛", "赵", "刘", "陈", "杨"};
    const QStringList given = {"娜娜", "小明", "建国", "伟", "秀英", "子龙"};
    const QStringList types = {"身份证", "外籍人编码", "军官证"};
    const QStringList items = {"正常工资薪金", "外籍人员正常工资薪金", "全年一次性奖金收入"};
    QStringList names, ids;
    for (int i = 0; i < 50; ++i) {
        // For i = 23 the surname is number 3 (李) and the given name number 2 (建国), followed by the
        // character at 0x4E00 + 0x100 + 23.
        names << surnames[i % 10] + given[i / 10 % 6] + QString(QChar(0x4E00 + 0x100 + i));   // one of a kind
        // Ten fixed digits, i padded to six and a two-character ending make 18 characters: i = 0
        // gives 110101198000000017 and i = 9 gives 11010119800000091X. The padded i makes each
        // number unique, so a line can be traced to its person by it.
        ids << QStringLiteral("1101011980%1%2").arg(i, 6, 10, QLatin1Char('0')).arg(i % 10 == 9 ? QStringLiteral("1X") : QStringLiteral("17"));
        // Each person has an income of their own, from 10000 to 70490.50, so an amount that
        // slipped to another person's line is noticed. The taxable amount below is the income less
        // 1863 + 3500 = 5363.
        const double income = 10000 + 1234.5 * i;
        data.Rows << QStringList{names[i], types[i % 3], ids[i], items[i % 3], "2026-11-01", "2026-11-30",
                                 QString::number(income, 'f', 2), "1863", "3500", "0",
                                 QString::number(income - 5363, 'f', 2), "0.2", "555", "745", "0", "745", "正常"};
    }
    const QString pdf = work.file(QStringLiteral("kjsdsbgb.pdf"));
    QString msg;
    ASSERT_TRUE(PrintReportToPdf(tmpl, data,
                                 {QStringLiteral("kjywrbm=110101000000001"), QStringLiteral("kjywrmc=测试公司"),
                                  QStringLiteral("nsrsbh=110101000000001"), QStringLiteral("year=2026"),
                                  QStringLiteral("month=11"), QStringLiteral("wysbh=N1")},
                                 pdf, msg))
        << msg.toStdString();
    // pdftotext ends each page with a form feed, so the split leaves an empty piece after the last
    // page. It must go, because the size of the list is compared with the page total printed on
    // the pages.
    QStringList pages = pdfText(pdf).split(QLatin1Char('\f'));
    while (!pages.isEmpty() && pages.last().trimmed().isEmpty()) pages.removeLast();
    // At least two pages are needed, or the checks of the repeated title and captions would prove
    // nothing.
    ASSERT_GE(pages.size(), 2);
    EXPECT_LE(pages.size(), 4) << "50 persons at 15 or more a page";
    // Counts, over all pages, the lines that hold each person's ID number. A lost row leaves 0 and
    // a row printed twice gives 2.
    QList<int> seen(50, 0);
    for (int p = 0; p < pages.size(); ++p) {
        // Adds the page number, counted from 1, to the message of a check that fails on this page.
        SCOPED_TRACE(p + 1);
        const QString& page = pages[p];
        EXPECT_TRUE(page.contains(QStringLiteral("扣缴个人所得税报告表"))) << page.toStdString();
        EXPECT_TRUE(page.contains(QStringLiteral("证照号码"))) << "the captions on every page";
        EXPECT_TRUE(page.contains(QStringLiteral("第 %1 页，共 %2 页").arg(p + 1).arg(pages.size())));
        int persons = 0;
        for (const QString& line : page.split(QLatin1Char('\n'))) {
            for (int i = 0; i < 50; ++i) {
                if (!line.contains(ids[i])) continue;
                ++persons;
                ++seen[i];
                // the whole person on the line of the ID number: nothing wrapped onto a line of its own
                EXPECT_TRUE(line.contains(names[i])) << line.toStdString();
                EXPECT_TRUE(line.contains(types[i % 3])) << line.toStdString();
                EXPECT_TRUE(line.contains(items[i % 3])) << line.toStdString();
                // The English locale groups the digits as the report does: i = 1 is 11234.5 and is
                // looked for as 11,234.50.
                EXPECT_TRUE(line.contains(QLocale(QLocale::English).toString(10000 + 1234.5 * i, 'f', 2))) << line.toStdString();
                EXPECT_TRUE(line.contains(QStringLiteral("2026-11-30")));
            }
        }
        // The last page holds whatever is left over and may have fewer: with 15 a page, 50 persons
        // fill three pages and leave 5 for the fourth.
        if (p + 1 < pages.size()) {
            EXPECT_GE(persons, 15);
        }
    }
    for (int i = 0; i < 50; ++i) EXPECT_EQ(seen[i], 1) << "person " << i << " printed whole once: " << ids[i].toStdString();
    const QString all = pages.join(QString());
    EXPECT_TRUE(all.contains(QStringLiteral("合计")));
    // 50 persons at 745 each.
    EXPECT_TRUE(all.contains(QStringLiteral("37,250.00"))) << "the total of the tax";
}

// The total line is printed bold and its sums are wider than any row's amount: its columns are
// wide enough for them, so that no sum loses its first figures.
TEST_F(RembowTest, TheTotalsStandWholeInTheirColumns)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) GTEST_SKIP() << "pdftotext missing";
    const QString tmpl = wexotest::installSourceDir() + QStringLiteral("/report/rpt_kjsdsbgb.xml");
    TReportData data;
    data.Fields = {"nsrxm", "zzlx", "zzhm", "sdxm", "qsrq", "zzrq", "sre", "msxmhj", "fykcbz", "zykcdjze", "ynssde",
                   "sl", "sskcs", "ynse", "jmse", "sjynse", "bs"};
    // Equal rows make the sums easy to follow: 20 * 13000 = 260,000.00, 20 * 1800 = 36,000.00, 20
    // * 7650 = 153,000.00 and 20 * 975 = 19,500.00.
    for (int i = 0; i < 20; ++i)
        data.Rows << QStringList{QStringLiteral("张三"), QStringLiteral("身份证"),
                                 QStringLiteral("1101011990010110%1").arg(i, 2, 10, QLatin1Char('0')),
                                 QStringLiteral("正常工资薪金所得"), "2026-11-01", "2026-11-30", "13000", "1800", "3500", "0",
                                 "7650", "0.2", "555", "975", "0", "975", "正常"};
    const QString pdf = work.file(QStringLiteral("totals.pdf"));
    QString msg;
    ASSERT_TRUE(PrintReportToPdf(tmpl, data, {QStringLiteral("year=2026"), QStringLiteral("month=11")}, pdf, msg))
        << msg.toStdString();
    // the words of the total line, each with its box, and the boxes of the captions above
    QProcess p;
    // -bbox writes one word element per word with its coordinates on the page, where -layout would
    // give only the text.
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(p.waitForFinished(30000));
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    // The > and < around the sum demand that it is the entire word, so 60,000.00 without its
    // leading 2 does not pass for 260,000.00.
    for (const char* sum : {"260,000.00", "36,000.00", "153,000.00", "19,500.00"})
        EXPECT_TRUE(html.contains(QStringLiteral(">%1<").arg(QLatin1String(sum)))) << sum;
    // a cut sum would be drawn into the column on its left: its box would reach over that
    // column's caption
    const QRegularExpression word(QStringLiteral("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"[0-9.]+\">([^<]*)</word>"));
    struct Box { double x0, y, x1; QString text; };
    QList<Box> boxes;
    for (auto it = word.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        boxes << Box{m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble(), m.captured(4)};
    }
    // The first word with exactly this text, or a box at -1 when there is none. Callers must check
    // x0 before comparing: against a missing caption, whose x1 is -1, any real sum would seem to
    // stand clear.
    auto find = [&](const QString& t) {
        for (const Box& b : boxes)
            if (b.text == t) return b;
        return Box{-1, -1, -1, {}};
    };
    // The two captions are looked for by their second lines, 止日期 of 所得终止日期 and 的捐赠额 of 准予扣除的捐赠额. A
    // change in where captions break changes these words, and the ASSERTs below then fail.
    const Box income = find(QStringLiteral("260,000.00")), end = find(QStringLiteral("止日期")),
              taxable = find(QStringLiteral("153,000.00")), deducted = find(QStringLiteral("的捐赠额"));
    ASSERT_GE(income.x0, 0);
    ASSERT_GE(end.x0, 0);
    // x grows to the right, so the sum's left edge must lie beyond the right edge of the
    // neighbouring caption.
    EXPECT_GT(income.x0, end.x1) << "收入额's total reaches into 所得终止日期";
    ASSERT_GE(taxable.x0, 0);
    ASSERT_GE(deducted.x0, 0);
    EXPECT_GT(taxable.x0, deducted.x1) << "应纳税所得额's total reaches into 准予扣除的捐赠额";
}

// A portrait template whose columns fit stays portrait; one whose columns do not prints landscape
// rather than squeezing the columns.
TEST_F(RembowTest, PortraitTemplateTurnsLandscapeWhenItsColumnsNeedIt)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty()) GTEST_SKIP() << "pdfinfo missing";
    // Width and height as pdfinfo reports them: "Page size: 595 x 842 pts" gives 595 and 842.
    // Without a match the size is Qt's invalid one, -1 by -1, which is neither portrait nor
    // landscape, so both comparisons below fail.
    auto pageSize = [](const QString& pdf) {
        QProcess p;
        p.start(QStringLiteral("pdfinfo"), {pdf});
        p.waitForFinished(30000);
        const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("Page size:\\s+([0-9.]+) x ([0-9.]+)"))
                                              .match(QString::fromUtf8(p.readAllStandardOutput()));
        return m.hasMatch() ? QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble()) : QSizeF();
    };
    QString narrow = QStringLiteral("<REPORT title=\"窄表\" orientation=\"portrait\">"
                                    "<COLUMN field=\"xm\" caption=\"姓名\" width=\"10\"/>"
                                    "<COLUMN field=\"je\" caption=\"金额\" width=\"10\" format=\"amount\"/></REPORT>");
    QString wide = QStringLiteral("<REPORT title=\"宽表\" orientation=\"portrait\">");
    // Fourteen columns show the same field je, so a single row is enough to fill the width with
    // large amounts.
    for (int i = 0; i < 14; ++i)
        wide += QStringLiteral("<COLUMN field=\"je\" caption=\"实际应纳税额%1\" width=\"10\" format=\"amount\"/>").arg(i);
    wide += QStringLiteral("</REPORT>");
    TReportData data;
    data.Fields = {"xm", "je"};
    data.Rows << QStringList{QStringLiteral("张三"), QStringLiteral("123456789.12")};
    QString msg;
    const QString a = work.file(QStringLiteral("narrow.pdf")), b = work.file(QStringLiteral("wide.pdf"));
    ASSERT_TRUE(PrintReportToPdf(wexotest::writeFile(work.path(), QStringLiteral("n.xml"), narrow.toUtf8()), data, {}, a, msg));
    ASSERT_TRUE(PrintReportToPdf(wexotest::writeFile(work.path(), QStringLiteral("w.xml"), wide.toUtf8()), data, {}, b, msg));
    const QSizeF pa = pageSize(a), pb = pageSize(b);
    EXPECT_LT(pa.width(), pa.height()) << "portrait";
    EXPECT_GT(pb.width(), pb.height()) << "landscape";
    // Returns instead of skipping, because the orientation has already been checked with pdfinfo
    // alone.
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) return;
    // One row times 14 columns; no column has sum="1", so no total adds to the count. A number cut
    // or wrapped in one column would lower it.
    EXPECT_EQ(pdfText(b).count(QStringLiteral("123,456,789.12")), 14);
}

TEST_F(RembowTest, MissingOrBrokenTemplateAndCancelFail)
{
    TReportData data;
    QString msg;
    // A usable path is pushed, so that the failure comes from the missing template and not from a
    // cancel.
    ScriptedAnswers::push(work.file(QStringLiteral("a.pdf")));
    EXPECT_FALSE(PrintReport({}, work.file(QStringLiteral("none.xml")), {}, true, false, 0, data, {}, msg));
    EXPECT_TRUE(msg.contains(QStringLiteral("none.xml")));
    // The XML stops inside a tag, so the file exists but cannot be parsed.
    const QString broken = wexotest::writeFile(work.path(), QStringLiteral("b.xml"), "<REPORT><COLUMN");
    ScriptedAnswers::push(work.file(QStringLiteral("b.pdf")));
    EXPECT_FALSE(PrintReport({}, broken, {}, true, false, 0, data, {}, msg));
    // A template that cannot be read must not leave a PDF behind.
    EXPECT_FALSE(QFile::exists(work.file(QStringLiteral("b.pdf"))));
    const QString tmpl = wexotest::writeFile(work.path(), QStringLiteral("c.xml"), kTemplate);
    // The template is good this time; the empty answer alone, which stands for the operator's
    // cancel, makes the call return false.
    ScriptedAnswers::push(QString());
    EXPECT_FALSE(PrintReport({}, tmpl, {}, true, false, 0, data, {}, msg));
    EXPECT_FALSE(msg.isEmpty());
}

}  // namespace
