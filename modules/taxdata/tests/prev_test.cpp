// The declaration-table preview: the statements per category and mode, the rows of a built
// declaration shown by category with names for codes, paging, the refusals, and printing.
#include "TovrinFixture.h"
#include "Tovrin.h"
#include "Tessel.h"
#include "TesselTreeList.h"
#include "c_taxdata_prev.h"
#include "f_prev_sbb.h"

#include <QDir>
#include <QLabel>
#include <QPixmap>
#include <QProcess>
#include <QRegularExpression>
#include <QSpinBox>

using namespace tovrintest;

namespace {

// Checks the preview at three levels: the SQL text a process object builds, the text it shows for
// codes, and the dialog itself opened on a real database. Dialog tests go through Open, which
// installs a hook, calls the library's entry and lets the hook inspect the shown dialog before it
// is closed. Most of their data comes from a small month that is built first, so its rows carry
// the declaration number the preview selects by. Refusals are read back from the scripted prompts.
class Preview : public TovrinTest {
protected:
    void TearDown() override
    {
        // Needed for tests that set the hook themselves and leave it set, as the refusal test
        // does.
        SetPrevSbbHook({});
        TovrinTest::TearDown();
    }
    // Runs the preview with the hook; the hook closes the dialog.
    void Open(const QString& category, const QString& number, std::function<void(Tfrm_prev_sbb&)> hook,
              bool byWorkMonth = true, const QString& cbbz = QString())
    {
        bool ran = false;
        SetPrevSbbHook([&](Tfrm_prev_sbb& d) {
            ran = true;
            hook(d);
            // A hook may already have closed the dialog; otherwise it is closed here so that the
            // opening call can return.
            if (d.isVisible()) d.reject();
        });
        OpenPrevSBB(kAgent, kMonth, category, number, S("申报表预览"), S("申报表"), cbbz, byWorkMonth);
        // The hook refers to this call's local variables, so it must not stay installed after the
        // return.
        SetPrevSbbHook({});
        // The prompts are fetched, and thereby cleared, just when this check fails. On success
        // they stay for the caller, which the print refusals rely on when they call Asked() after
        // Open.
        EXPECT_TRUE(ran) << "the dialog was not shown: " << Asked().toStdString();
    }
    static QString Cell(Tfrm_prev_sbb& d, int row, const QString& caption)
    {
        // The column is looked up by its caption, so a test does not depend on column positions. A
        // missing caption comes back as a marker text, and the comparison that fails then names
        // the column.
        TTreeListModel* m = d.TLMain->Model();
        for (int c = 0; c < m->ColumnCount(); ++c)
            if (m->Column(c).Caption == caption) return m->Text(row, c);
        return S("<no column %1>").arg(caption);
    }
    // A declared month: two taxpayers with regular wages, one with an annual bonus.
    QString DeclaredMonth()
    {
        // The rows have to be in the tables before BuildMonth, which makes the declaration from
        // them. Tax of 320 and 1200.5 on the two wages is what the footer check later adds up.
        Taxpayer(S("110101199001011234"));
        Taxpayer(S("110101199001015678"));
        Wage(S("110101199001011234"), 8000, 10, 320);
        Wage(S("110101199001015678"), 12345.67, 20, 1200.5);
        Bonus(S("110101199001011234"), 24000, 10, 2295);
        return BuildMonth();
    }
    static void Screenshot(QWidget& w, const char* name)
    {
        const QString dirName = qEnvironmentVariable("WEXO_SCREENSHOT_DIR");
        // Without the environment variable no picture is written, so an ordinary run leaves no
        // files behind.
        if (dirName.isEmpty()) return;
        QDir().mkpath(dirName);
        w.grab().save(dirName + QLatin1Char('/') + QLatin1String(name) + S(".png"));
    }
};

TEST_F(Preview, StatementsByCategoryAndMode)
{
    // A case passes when the SQL contains every fragment of has and none of hasNot; the rest of
    // the statement is left open.
    struct Case {
        const char* name;
        QString category;
        QString cbbz;
        bool byWorkMonth;
        bool backEntry;
        int dbType;
        QStringList has;
        QStringList hasNot;
    };
    const QList<Case> cases{
        {"taxpayers of the declaration, filter 1 taken as 0", S("2"), S("1"), false, false, 0,
         {S("from NSRJCXXZB a where kjywrbm = :a"), S("gj = '156' and sfyzs = 1 and drbz <> 0"), S("wysbh = :n"),
          S("cbbz = :c")},
         {S("sdyf")}},
        {"no filter, no cbbz condition", S("20"), QString(), false, false, 0, {S("scbz = 0 and wysbh = :n")}, {S("cbbz")}},
        {"back entry selects by the month's validity", S("2"), S("2"), false, true, 0,
         {S("sdyf <= :m and bdyf >= :m")}, {S("wysbh"), S("cbbz = :c")}},
        {"foreigners in back entry", S("20"), S("2"), false, true, 0, {S("sdyf <= :m and bdyf >= :m")}, {S("wysbh")}},
        {"report by declaration number alone", S("3"), S("1"), true, false, 0,
         {S("wysbh = :n order by kjywrbm, sdxm, zzhm")}, {S("ffyf = :m"), S("cbbz = :c")}},
        {"report by payment month", S("3"), QString(), false, false, 0, {S("wysbh = :n and ffyf = :m")}, {}},
        {"details by working month", S("4"), S("1"), true, false, 0,
         {S("wysbh = :n and zcyf = :m order by kjywrbm, qsrq, zzhm"), S("a.ID")}, {S("cbbz = :c")}},
        {"back entry changes nothing for details", S("7"), QString(), false, true, 0, {S("ffyf = :m")}, {S("sdyf")}},
        {"agent table", S("1"), QString(), false, false, 0, {S("kjywrbm||yzbm as KeyID, '-1' as ParentID")},
         {S(" and ")}},
        {"Oracle keys", S("4"), QString(), false, false, 3, {S("||TO_CHAR(zzlx)||"), S("TO_CHAR(cbbz) as KeyID")}, {}},
        {"SQL Server keys", S("2"), QString(), false, false, 2, {S("kjywrbm+"), S("varchar"), S("+zzhm as KeyID")},
         {S("||")}},
        {"the desktop database", S("12"), QString(), false, false, 0, {S("kjywrbm||CAST(ID AS TEXT) as KeyID")}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The database type is a global that decides how keys are joined: || for types 0 and 3, +
        // for type 2. It is set before the statement is built.
        gdtLocalDBType = quint8(c.dbType);
        TTaxDataPrevProcess p(kAgent, kMonth, c.category, S("N1"), c.cbbz, c.byWorkMonth);
        p.BackEntry = c.backEntry;
        TDBParams params;
        const QString sql = p.BuildSQL(&params);
        for (const QString& s : c.has) EXPECT_TRUE(sql.contains(s)) << s.toStdString() << "\n" << sql.toStdString();
        for (const QString& s : c.hasNot) EXPECT_FALSE(sql.contains(s)) << s.toStdString() << "\n" << sql.toStdString();
        // The value is compared just where the statement binds :c. A filter of 1 must arrive as 0,
        // while 2 would stay 2; cases without that parameter skip the check.
        for (const TDBParam& prm : params)
            if (prm.Name == QLatin1String("c")) EXPECT_EQ(prm.Value.toString(), c.cbbz == S("1") ? S("0") : c.cbbz);
    }
    gdtLocalDBType = 0;
    // A category that is no number becomes -1, which yields an empty statement and a failed load
    // instead of an error in the SQL.
    TTaxDataPrevProcess none(kAgent, kMonth, S("abc"), S("N1"), QString(), false);
    EXPECT_EQ(none.Category, -1);
    EXPECT_TRUE(none.BuildSQL().isEmpty());
    EXPECT_FALSE(none.LoadData()) << "no data set";
}

TEST_F(Preview, RefusesUnknownCategoriesAndMissingKeys)
{
    // None of these calls may get as far as the dialog; if one does, the test fails and the dialog
    // is closed.
    SetPrevSbbHook([](Tfrm_prev_sbb& d) {
        ADD_FAILURE() << "shown";
        d.reject();
    });
    for (const char* c : {"13", "16", "abc", "0"}) {
        OpenPrevSBB(kAgent, kMonth, S(c), S("N1"), S("t"), S("l"), QString(), false);
        // Asked() empties the list, so each round compares the prompt of its own category alone.
        EXPECT_EQ(Asked(), S("MsgBox: ") + GetErrMsgByCode(6315017, S(c)));
    }
    OpenPrevSBB(kAgent, kMonth, S("1"), QString(), S("t"), S("l"), QString(), false);
    EXPECT_EQ(Asked(), S("MsgBox: 扣缴义务人A1、月份201112的1没有申报数据！"));
    OpenPrevSBB(QString(), kMonth, S("4"), S("N1"), S("t"), S("l"), QString(), false);
    // The message takes its values as one string parted by the character 1. The agent is empty
    // here, so the string begins with the separator, followed by the month and the category.
    EXPECT_TRUE(Asked().contains(GetErrMsgByCode(6315018, S("\x01") + kMonth + S("\x01") + S("4"))));
}

TEST_F(Preview, EachCategoryOfABuiltDeclaration)
{
    // Gives the agent row a share capital to show: 1234567.5 must appear as 1,234,567.50 in
    // category 1.
    Exec(S("UPDATE KJYWRXXB SET YZBM = '518000', DZ = '深圳市', GSGBZE = 1234567.5"));
    const QString number = DeclaredMonth();
    ASSERT_FALSE(number.isEmpty());
    struct Case {
        const char* category;
        int rows;
        QString caption;    // a column and what its first row shows
        QString text;
        bool paged;
    };
    // The built month gives two wage rows and one bonus row, hence three rows in the withholding
    // report, category 3. Page buttons are expected for the filled tables except the agent's own,
    // and not for the empty ones. An empty text means that no cell is compared.
    const QList<Case> cases{
        {"1", 1, S("公司股本总额"), S("1,234,567.50"), false},
        {"2", 2, S("是否有住所"), S("有住所"), true},
        {"3", 3, S("所得项目"), QString(), true},
        {"4", 2, S("应发工资"), S("8,000.00"), true},
        {"7", 1, S("全年一次性奖金额"), S("24,000.00"), true},
        {"9", 0, S("内退一次性补偿收入"), QString(), false},
        {"8", 0, S("所属月份的补发额"), QString(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.category);
        Open(S(c.category), number, [&](Tfrm_prev_sbb& d) {
            EXPECT_EQ(d.TLMain->Model()->RowCount(), c.rows);
            EXPECT_EQ(d.ToolBar1->isVisible(), c.paged);
            if (c.rows && !c.text.isEmpty()) EXPECT_EQ(Cell(d, 0, c.caption), c.text);
            // An empty table must still have its columns; the column is found by the tree's object
            // name followed by GH.
            if (!c.rows) EXPECT_GE(d.TLMain->Model()->ColumnIndex(d.TLMain->objectName() + S("GH")), 0);
            EXPECT_TRUE(d.lbFooter->text().startsWith(S("记录数：%1").arg(c.rows))) << d.lbFooter->text().toStdString();
        });
        EXPECT_EQ(Asked(), QString()) << "no message";
    }

    // The regular wages: codes by name, the rate, the footer's sums.
    Open(S("4"), number, [&](Tfrm_prev_sbb& d) {
        // Rows are ordered by agent, start date and document number, so row 1 is the person whose
        // number ends in 5678, with the 12,345.67 wage.
        EXPECT_EQ(Cell(d, 1, S("税率")), S("20%"));
        EXPECT_EQ(Cell(d, 1, S("应发工资")), S("12,345.67"));
        EXPECT_EQ(Cell(d, 0, S("查补标志")), S("正常"));
        EXPECT_EQ(Cell(d, 0, S("所得起始日期")), S("2011-12-01"));
        // The footer adds the tax of both rows: 320 + 1200.5 = 1,520.50.
        EXPECT_TRUE(d.lbFooter->text().contains(S("实际应纳税额：1,520.50"))) << d.lbFooter->text().toStdString();
        EXPECT_EQ(d.windowTitle(), S("申报表预览"));
        EXPECT_EQ(d.lbBusinessName->text(), S("申报表"));
    });
    // By payment month: the same rows (they were paid in the month).
    Open(S("4"), number, [&](Tfrm_prev_sbb& d) { EXPECT_EQ(d.TLMain->Model()->RowCount(), 2); }, false);
    // Another declaration's number shows nothing.
    Open(S("4"), S("other"), [&](Tfrm_prev_sbb& d) { EXPECT_EQ(d.TLMain->Model()->RowCount(), 0); });
}

TEST_F(Preview, NamesForCodes)
{
    // No data is loaded: the names come from the field name and the code alone.
    TTaxDataPrevProcess p(kAgent, kMonth, S("5"), S("N1"), QString(), false);
    EXPECT_EQ(p.DisplayText(S("BZ1"), S("-1")), S("无"));
    // Field names match in either case, and a null value reads the same as the code -1.
    EXPECT_EQ(p.DisplayText(S("bz3"), QString()), S("无"));
    EXPECT_EQ(p.DisplayText(S("BZ"), S("some remark")), S("some remark")) << "the remark keeps its text";
    EXPECT_EQ(p.DisplayText(S("ZZLX"), S("50")), S("上市公司股东组"));
    EXPECT_EQ(p.DisplayText(S("XB"), S("2")), S("女"));
    EXPECT_EQ(p.DisplayText(S("XB"), S("1")), S("男"));
    EXPECT_EQ(p.DisplayText(S("SFGY"), S("0")), S("非雇员"));
    EXPECT_EQ(p.DisplayText(S("NSRZT"), S("1")), S("非正常"));
    EXPECT_EQ(p.DisplayText(S("BS"), S("2")), S("自查"));
    EXPECT_EQ(p.DisplayText(S("ZGSWJG"), S("99999")), S("99999")) << "an unknown code shows itself";
}

TEST_F(Preview, PagesThroughALargeTable)
{
    // Padding to four digits makes text order equal number order, P0000 to P0229, so the first row
    // of a page can be predicted.
    for (int i = 0; i < 230; ++i) Wage(S("P%1").arg(i, 4, 10, QLatin1Char('0')), 5000, 3, 39.75);
    // No declaration is built here; the rows are given the number N9 directly so that the preview
    // selects them.
    Exec(S("UPDATE ZCGZXJMXB SET WYSBH = 'N9'"));
    Open(S("4"), S("N9"), [&](Tfrm_prev_sbb& d) {
        EXPECT_EQ(d.TLMain->Model()->RowCount(), kPrevPageSize);
        EXPECT_EQ(d.lbCount->text(), S("总共230条记录"));
        EXPECT_EQ(d.lbPage->text(), S("1/3"));
        EXPECT_FALSE(d.sbtnFirst->isEnabled());
        EXPECT_FALSE(d.sbtnPrior->isEnabled());
        EXPECT_TRUE(d.sbtnNext->isEnabled());
        EXPECT_TRUE(d.sbtnGoto->isEnabled());
        EXPECT_EQ(d.sePage->maximum(), 3);
        Screenshot(d, "taxdata_preview");
        d.sbtnNext->click();
        EXPECT_EQ(d.lbPage->text(), S("2/3"));
        // The second page starts at the 101st row, which is P0100 because counting starts at 0.
        EXPECT_EQ(Cell(d, 0, S("证照号码")), S("P0100"));
        d.sbtnLast->click();
        // Two pages of 100 rows leave 30 of the 230 for the last one.
        EXPECT_EQ(d.TLMain->Model()->RowCount(), 30);
        EXPECT_FALSE(d.sbtnNext->isEnabled());
        EXPECT_TRUE(d.sbtnPrior->isEnabled());
        d.sbtnPrior->click();
        EXPECT_EQ(d.lbPage->text(), S("2/3"));
        d.sePage->setValue(1);
        d.sbtnGoto->click();
        EXPECT_EQ(d.lbPage->text(), S("1/3"));
        EXPECT_EQ(Cell(d, 0, S("证照号码")), S("P0000"));
    });
}

TEST_F(Preview, PrintsTheRowsToPdf)
{
    const QString number = DeclaredMonth();
    const QString pdf = dir.file(S("preview.pdf"));
    Open(S("4"), number, [&](Tfrm_prev_sbb& d) {
        // The answer must be queued before printing starts, since the print asks for the target
        // file while it runs.
        ScriptedAnswers::push(pdf);
        d.BtnPrintClick();
    });
    ASSERT_TRUE(QFile::exists(pdf)) << Asked().toStdString();
    QProcess p;
    // Needs the pdftotext program on the machine; the dash sends the text to standard output. If
    // it cannot be started, the wait below fails the test.
    p.start(S("pdftotext"), {pdf, S("-")});
    ASSERT_TRUE(p.waitForFinished(30000));
    // Narrow cells wrap: the text is compared without its white space.
    const QString text = QString::fromUtf8(p.readAllStandardOutput()).remove(QRegularExpression(S("\\s")));
    EXPECT_TRUE(text.contains(S("110101199001015678"))) << text.toStdString();
    EXPECT_TRUE(text.contains(S("1,200.50"))) << text.toStdString();
    EXPECT_TRUE(text.contains(S("正常工资薪金收入明细表")));
    EXPECT_TRUE(text.contains(S("某公司"))) << "the agent's name from the parameters";

    // The withholding report and the agent table have templates of their own.
    for (const char* c : {"3", "1", "2"}) {
        SCOPED_TRACE(c);
        // A separate file per category, so that the existence check cannot be met by the output of
        // an earlier round.
        const QString out = dir.file(S("cat%1.pdf").arg(S(c)));
        Open(S(c), number, [&](Tfrm_prev_sbb& d) {
            ScriptedAnswers::push(out);
            d.BtnPrevClick();
        });
        EXPECT_TRUE(QFile::exists(out)) << Asked().toStdString();
    }
}

TEST_F(Preview, PrintRefusals)
{
    // The month holds wages and a bonus but nothing for category 9, so that preview opens empty
    // and its print is refused.
    const QString number = DeclaredMonth();
    // No rows.
    Open(S("9"), number, [&](Tfrm_prev_sbb& d) { d.BtnPrintClick(); });
    EXPECT_EQ(Asked(), S("MsgBox: ") + GetErrMsgByCode(6315021));
    // The template missing: named, and the report package is not called.
    QFile::remove(dir.file(S("report/rpt_zcgzxj.xml")));
    Open(S("4"), number, [&](Tfrm_prev_sbb& d) { d.BtnPrevClick(); });
    EXPECT_EQ(Asked(), S("MsgBox: ") + GetErrMsgByCode(6315027, S("report/rpt_zcgzxj.xml")));
}

}  // namespace
