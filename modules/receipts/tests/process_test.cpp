// The receipt process: which rows count, the list against the receipt, the print marks, the
// HTML page and the printed sheets.
#include "ReceiptFixture.h"

#include "c_receipt_html.h"
#include "f_Encoding.h"
#include "f_SysUnit.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

using namespace receipttest;

namespace {

struct ListRow {
    QString xm, zzhm, bgn, end, state;
    double jsje = 0, sjse = 0;
};

QList<ListRow> ListRows(TTaxPrintProcess& p)
{
    QList<ListRow> out;
    TADOQuery& q = p.ListQuery();
    for (q.First(); !q.Eof(); q.Next()) {
        ListRow r;
        r.xm = q.AsString(S("XM"));
        r.zzhm = q.AsString(S("ZZHM"));
        r.bgn = q.AsString(S("FFYFBgn"));
        r.end = q.AsString(S("FFYFEnd"));
        r.jsje = q.FieldByName(S("JSJE")).AsFloat();
        r.sjse = q.FieldByName(S("SJSE")).AsFloat();
        r.state = ReceiptPrintState(q.FieldByName(S("HasYDY")).AsInteger(), q.FieldByName(S("HasWDY")).AsInteger(),
                                    q.FieldByName(S("HasCount")).AsInteger(), q.FieldByName(S("DYCount")).AsInteger());
        out << r;
    }
    return out;
}

QString ReadGbk(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return FromGBK(f.readAll());
}

QString PdfText(const QString& pdf)
{
    QProcess p;
    p.start(S("pdftotext"), {S("-layout"), pdf, S("-")});
    if (!p.waitForFinished(30000)) return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

}  // namespace

// Only accepted declarations whose deduction went through or was not needed count, in the month
// lists, the list and the receipt alike.
TEST_F(ReceiptTest, MonthsListAndContentTakeTheSameRows)
{
    TTaxPrintProcess p(kAgent, S("201112"));
    EXPECT_EQ(p.PrintMonths(), QStringList({S("2011年06月"), S("2011年02月"), S("2011年01月")}));

    ASSERT_EQ(p.QueryPrintList({}, S("201101"), S("201112"), QString()), 0);
    const QList<ListRow> rows = ListRows(p);
    ASSERT_EQ(rows.size(), 2);   // B2's taxpayer never enters
    EXPECT_EQ(rows[0].zzhm, kP1);
    EXPECT_EQ(rows[0].xm, kP1Name);
    EXPECT_EQ(rows[0].bgn, S("201101"));
    EXPECT_EQ(rows[0].end, S("201102"));
    EXPECT_DOUBLE_EQ(rows[0].jsje, 4500 + 4500 + 4000);
    EXPECT_DOUBLE_EQ(rows[0].sjse, 345 + 345 + 800);
    EXPECT_EQ(rows[0].state, kStateNotPrinted);
    EXPECT_EQ(rows[1].zzhm, kP2);

    QString msg;
    ASSERT_EQ(p.PreviewReceipt(S("10"), kP1, rows[0].bgn, rows[0].end, msg), 0) << msg.toStdString();
    const TSKPZXX& r = p.Receipt;
    ASSERT_EQ(r.Items.size(), 2);
    double jsje = 0, sjje = 0;
    for (const TSKPZMX& l : r.Items) {
        jsje += l.JSJE;
        sjje += l.SJJE;
    }
    EXPECT_DOUBLE_EQ(jsje, rows[0].jsje);
    EXPECT_DOUBLE_EQ(sjje, rows[0].sjse);
    EXPECT_EQ(r.Items[0].SDXM, S("0101"));
    EXPECT_DOUBLE_EQ(r.Items[0].SL, 0.10);
    // The particulars of the version in force for the range's last month, not a removed one.
    EXPECT_EQ(r.XM, kP1Name);
    EXPECT_EQ(r.ZZ, S("北京市htmlnsrzzhm路1号"));
    EXPECT_EQ(r.DJZCLXMC, S("国有企业"));
    EXPECT_EQ(r.ZGSWJGMC, S("南山区税务局"));
    EXPECT_EQ(p.PageCount, 1);

    // A month that holds only refused rows has nothing to print.
    EXPECT_EQ(p.PreviewReceipt(S("10"), kP1, S("201103"), S("201104"), msg), 2);
    EXPECT_EQ(msg, S("没有找到可以打印的凭证数据！"));
    // A search by name finds the taxpayer whose name holds markup.
    TReceiptCondition c;
    c.Name = kP1Name;
    ASSERT_EQ(p.QueryPrintList(c, S("201101"), S("201112"), QString()), 0);
    EXPECT_EQ(ListRows(p).size(), 1);
    c.Name = S("' or 1=1 --");
    EXPECT_EQ(p.QueryPrintList(c, S("201101"), S("201112"), QString()), 2);
    // Months of another length do nothing.
    EXPECT_EQ(p.QueryPrintList({}, S("2011"), S("201112"), QString()), 1);
}

// Printing marks the accepted rows with tax only; the state follows; voiding clears them again.
TEST_F(ReceiptTest, PrintStateIsRecordedAndShown)
{
    // A row without tax in an accepted month: counted in the list, never marked.
    ReportRow(S("D02"), kP1, kP1Name, S("0103"), S("201102"), 100, 0, 0, 0);
    TTaxPrintProcess p(kAgent, S("201112"));
    QTemporaryDir out;
    ScriptedAnswers::push(out.filePath(S("a.pdf")));
    QString msg;
    ASSERT_EQ(p.PrintReceipt(S("10"), kP1, S("201101"), S("201106"), true, msg, true), 0) << msg.toStdString();
    EXPECT_EQ(Marks(), S("D01/0101=1 D02/0101=1 D02/0103=- D02/0401=1 D03/0101=- D04/0101=- D05/0101=-"));
    ASSERT_EQ(p.QueryPrintList({}, S("201101"), S("201106"), QString()), 0);
    EXPECT_EQ(ListRows(p)[0].state, kStatePartly);

    // Printing again leaves marked rows alone; voiding touches marked rows only.
    ASSERT_EQ(p.CancelReceipt(S("10"), kP1, S("201101"), S("201106"), msg), 0);
    EXPECT_EQ(Marks(), S("D01/0101=0 D02/0101=0 D02/0103=- D02/0401=0 D03/0101=- D04/0101=- D05/0101=-"));
    ASSERT_EQ(p.QueryPrintList({}, S("201101"), S("201106"), QString()), 0);
    EXPECT_EQ(ListRows(p)[0].state, kStateNotPrinted);

    // A taxpayer whose rows are all printed shows so; a row declared later makes him partly printed.
    ScriptedAnswers::push(out.filePath(S("b.pdf")));
    ASSERT_EQ(p.PrintReceipt(S("10"), kP2, S("201106"), S("201106"), true, msg, false), 0) << msg.toStdString();
    ASSERT_EQ(p.QueryPrintList({}, S("201106"), S("201106"), QString()), 0);
    EXPECT_EQ(ListRows(p)[0].state, kStatePrinted);
    ReportRow(S("D06"), kP2, S("李四"), S("0401"), S("201106"), 100, 80, 0.2, 16);
    ASSERT_EQ(p.QueryPrintList({}, S("201106"), S("201106"), QString()), 0);
    EXPECT_EQ(ListRows(p)[0].state, kStatePartly);

    // A cancelled printer prompt marks nothing.
    ScriptedAnswers::push(QString());
    EXPECT_EQ(p.PrintReceipt(S("10"), kP1, S("201101"), S("201106"), true, msg, true), 3);
    EXPECT_EQ(msg, S("用户取消打印！"));
    EXPECT_EQ(Marks(), S("D01/0101=0 D02/0101=0 D02/0103=- D02/0401=0 D03/0101=- D04/0101=- D05/0101=-"));
}

// The page against the golden file: every value escaped, placeholders in values left alone, no
// script; a new preview overwrites the file.
TEST_F(ReceiptTest, HtmlMatchesGoldenFile)
{
    TTaxPrintProcess p(kAgent, S("201112"));
    p.SetFillDate(EncodeDate(2012, 1, 15));
    QString msg;
    ASSERT_EQ(p.PreviewReceipt(S("10"), kP1, S("201101"), S("201102"), msg), 0) << msg.toStdString();
    const QString html = ReadGbk(p.HtmlFile());
    const QString golden = QString::fromUtf8(WEXO_TEST_DATA_DIR) + S("/receipt_golden.html");
    if (qEnvironmentVariableIsSet("WEXO_UPDATE_GOLDEN")) {
        QFile f(golden);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(html.toUtf8());
    }
    QFile g(golden);
    ASSERT_TRUE(g.open(QIODevice::ReadOnly)) << golden.toStdString();
    EXPECT_EQ(html, QString::fromUtf8(g.readAll()));
    EXPECT_TRUE(html.contains(S("&nbsp;张&lt;三&gt;&amp;李")));
    EXPECT_TRUE(html.contains(S("&nbsp;北京市htmlnsrzzhm路1号")));
    EXPECT_TRUE(html.contains(S("某&amp;公司")));
    EXPECT_FALSE(html.contains(S("<script"), Qt::CaseInsensitive));
    EXPECT_FALSE(html.contains(S("oncontextmenu"), Qt::CaseInsensitive));

    ASSERT_EQ(p.PreviewReceipt(S("10"), kP2, S("201106"), S("201106"), msg), 0);
    EXPECT_TRUE(ReadGbk(p.HtmlFile()).contains(S("&nbsp;李四")));
}

TEST(ReceiptHtml, PlaceholdersAreReplacedInOnePass)
{
    EXPECT_EQ(ReplaceHtmlMarks(S("[a][ab]"), {{S("a"), S("ab")}, {S("ab"), S("X")}}), S("[ab][X]"));
    EXPECT_EQ(ReplaceHtmlMark(S("htmlsz htmlsz"), S("htmlsz"), S("htmlsz!")), S("htmlsz! htmlsz!"));
    EXPECT_EQ(EscapeHtml(S("<b>&\"")), S("&lt;b&gt;&amp;&quot;"));
}

// Four item lines make two sheets; the second carries one line and its own total; rate and
// deduction of 0 are empty. The sheets land in one PDF whose text reads back.
TEST_F(ReceiptTest, SheetsPrintToPdf)
{
    ReportRow(S("D02"), kP1, kP1Name, S("0103"), S("201102"), 3000, 3000, 0.10, 295);
    ReportRow(S("D02"), kP1, kP1Name, S("0901"), S("201102"), 2000, 2000, 0.20, 400);
    ReportRow(S("D01"), kP1, kP1Name, S("0901"), S("201101"), 2000, 2000, 0.30, 600);
    TTaxPrintProcess p(kAgent, S("201112"));
    p.SetFillDate(EncodeDate(2012, 1, 15));
    QTemporaryDir out;
    const QString pdf = out.filePath(S("sheets.pdf"));
    ScriptedAnswers::push(pdf);
    QString msg;
    ASSERT_EQ(p.PrintReceipt(S("10"), kP1, S("201101"), S("201102"), true, msg, true), 0) << msg.toStdString();
    ASSERT_EQ(p.Receipt.Items.size(), 4);
    EXPECT_EQ(p.PageCount, 2);
    EXPECT_TRUE(Asked().contains(S("PrintReport: report/rpt_sppz_pt.xml")));

    const QStringList s2 = p.SheetValues(2);
    EXPECT_TRUE(s2.contains(S("SJJE1=1000.00")));   // 0901: 400 + 600
    EXPECT_TRUE(s2.contains(S("SL1=")));            // rates differ
    EXPECT_TRUE(s2.contains(S("KCE1=")));
    EXPECT_TRUE(s2.contains(S("SZ2=")));
    EXPECT_TRUE(s2.contains(S("DXJEHJ=") + FloatToCCurrency(1000)));
    EXPECT_TRUE(p.SheetValues(1).contains(S("NSR_MC=") + kP1Name));

    const QString text = PdfText(pdf);
    if (qEnvironmentVariableIsSet("WEXO_SHOW_PDF")) qInfo("%s", qPrintable(text));
    EXPECT_TRUE(text.contains(S("代扣代收税款凭证"))) << text.toStdString();
    EXPECT_TRUE(text.contains(kP1Name)) << text.toStdString();
    EXPECT_TRUE(text.contains(S("1000.00")));
    EXPECT_TRUE(text.contains(S("南山区税务局")));
    EXPECT_EQ(text.count(QLatin1Char('\f')), 2);   // two pages

    // Overlay print: only the values.
    ScriptedAnswers::push(out.filePath(S("overlay.pdf")));
    ASSERT_EQ(p.PrintReceipt(S("10"), kP2, S("201106"), S("201106"), true, msg, false), 0) << msg.toStdString();
    EXPECT_TRUE(Asked().contains(S("PrintReport: report/rpt_sppz.xml")));
    const QString overlay = PdfText(out.filePath(S("overlay.pdf")));
    EXPECT_TRUE(overlay.contains(S("李四")));
    EXPECT_FALSE(overlay.contains(S("纳税项目")));
}

TEST(ReceiptRules, PeriodsStatesSheetsAndTables)
{
    EXPECT_EQ(GetPeriodText(S("201101"), S("201101")), S("2011年01月"));
    EXPECT_EQ(GetPeriodText(S("201101"), S("201103")), S("2011年01月至2011年03月"));
    QString b = S("x"), e = S("y");
    EXPECT_EQ(SplitPeriodText(S("2011年01月至2011年03月"), b, e), 1);
    EXPECT_EQ(b + e, S("201101201103"));
    EXPECT_EQ(SplitPeriodText(S("2011年05月"), b, e), 1);
    EXPECT_EQ(b + e, S("201105201105"));
    EXPECT_EQ(SplitPeriodText(S("2011-05"), b, e), 0);
    EXPECT_EQ(b + e, S("201105201105"));

    EXPECT_EQ(ReceiptPrintState(1, 1, 3, 3), kStatePrinted);
    EXPECT_EQ(ReceiptPrintState(0, 0, 3, 0), kStateNotPrinted);
    EXPECT_EQ(ReceiptPrintState(1, 1, 3, 2), kStatePartly);
    EXPECT_EQ(ReceiptPrintState(1, 0, 2, 2), kStatePartly);

    TSKPZXX r;
    r.Items.resize(4);
    EXPECT_EQ(GetPageCount(r), 0);
    r.Valid = true;
    EXPECT_EQ(GetPageCount(r), 2);
    r.Items.resize(3);
    EXPECT_EQ(GetPageCount(r), 1);

    QString amount;
    EXPECT_EQ(DetailTableOfItem(S("0101"), &amount), S("ZCGZXJMXB"));
    EXPECT_EQ(DetailTableOfItem(S("0106"), &amount), S("TSHYGZXJB"));
    EXPECT_EQ(amount, S("YYNSSDE*12 As YNSSDE"));
    for (const char* code : {"0401", "0601", "1001", "9901"}) EXPECT_EQ(DetailTableOfItem(S(code)), S("FGZXJB")) << code;
    for (const char* code : {"0110", "0111", "0301", "x"}) EXPECT_EQ(DetailTableOfItem(S(code)), QString()) << code;

    EXPECT_TRUE(TempTableCreateSQL(2).contains(S("ID INT IDENTITY (1, 1) NOT NULL")));
    EXPECT_TRUE(TempTableCreateSQL(3).contains(S("ID number(9) NOT NULL")));
    EXPECT_TRUE(TempTableCreateSQL(4).isEmpty());
    EXPECT_FALSE(TempTableFillSQL(2, {}).contains(S("row_number")));
    EXPECT_TRUE(TempTableFillSQL(3, {}).contains(S("row_number")));
}

// A supplementary non-wage row takes its figures from the non-wage detail table.
TEST_F(ReceiptTest, SupplementaryNonWageRowReadsItsDetail)
{
    Declaration(S("D07"), S("201102"), 1, 3, 1);
    ReportRow(S("D07"), kP1, kP1Name, S("0401"), S("201102"), 6000, 4800, 0.20, 960, 1);
    Exec(S("INSERT INTO FGZXJB (KJYWRBM, ZZLX, ZZHM, SDXM, FFYF, WYSBH, YNSSDE, SL, CBBZ) VALUES ('A1', 10, :h, '0401', "
           "'201102', 'D07', 4700, 0.2, 1)"),
         {{S("h"), kP1}});
    TTaxPrintProcess p(kAgent, S("201112"));
    double y = 0, sl = 0;
    p.LookupDetailSL(kAgent, S("10"), kP1, S("0401"), S("201102"), S("D07"), y, sl);
    EXPECT_DOUBLE_EQ(y, 4700);
    EXPECT_DOUBLE_EQ(sl, 0.2);
    QString msg;
    ASSERT_EQ(p.PreviewReceipt(S("10"), kP1, S("201102"), S("201102"), msg), 0);
    ASSERT_EQ(p.Receipt.Items.size(), 2);
    EXPECT_DOUBLE_EQ(p.Receipt.Items[1].JSJE, 4000 + 4700);
    EXPECT_DOUBLE_EQ(p.Receipt.Items[1].SJJE, 800 + 960);
}

// A supplementary wage row stands for its period: its detail row's taxable amount counts, the
// normal rows of the same period start count neither amount nor deduction.
TEST_F(ReceiptTest, SupplementaryWageRowReplacesTheNormalRows)
{
    Declaration(S("D08"), S("201101"), 1, 3, 1);
    ReportRow(S("D08"), kP1, kP1Name, S("0101"), S("201101"), 8000, 4500, 0.10, 345, 0);
    ReportRow(S("D08"), kP1, kP1Name, S("0101"), S("201101"), 9000, 5500, 0.20, 545, 1);
    Exec(S("INSERT INTO ZCGZXJMXB (KJYWRBM, XM, ZZLX, ZZHM, SDXM, FFYF, QSRQ, ZZRQ, WYSBH, YNSSDE, SL, CBBZ, ZCYF) "
           "VALUES ('A1', 'x', 10, :h, '0101', '201101', '2011-01-01', '2011-01-31', 'D08', 5000, 0.2, 1, '201101')"),
         {{S("h"), kP1}});
    TTaxPrintProcess p(kAgent, S("201112"));
    QString msg;
    ASSERT_EQ(p.PreviewReceipt(S("10"), kP1, S("201101"), S("201101"), msg), 0) << msg.toStdString();
    ASSERT_EQ(p.Receipt.Items.size(), 1);
    EXPECT_DOUBLE_EQ(p.Receipt.Items[0].JSJE, 5000);
    EXPECT_DOUBLE_EQ(p.Receipt.Items[0].SL, 0.2);   // the normal rows passed over give no rate

    // Without its detail row the supplementary row counts nothing and the normal rows stay out.
    Exec(S("DELETE FROM ZCGZXJMXB"));
    ASSERT_EQ(p.PreviewReceipt(S("10"), kP1, S("201101"), S("201101"), msg), 0);
    EXPECT_DOUBLE_EQ(p.Receipt.Items[0].JSJE, 0);
}

// A fill that fails is told, not shown as an empty month.
TEST_F(ReceiptTest, FailedFillIsReported)
{
    Exec(S("ALTER TABLE SBZB RENAME TO SBZB_OFF"));
    TTaxPrintProcess p(kAgent, S("201112"));
    EXPECT_EQ(p.QueryPrintList({}, S("201101"), S("201112"), QString()), 1);
    EXPECT_TRUE(p.Message().startsWith(S("系统获取凭证信息出错！")));
    Exec(S("ALTER TABLE SBZB_OFF RENAME TO SBZB"));
}
