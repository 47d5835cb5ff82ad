/*
 * Plays the operator against the real import dialog, then runs whole imports against the database.
 * A hook given to SetImportWizardHook receives the open dialog, works its controls and must end
 * it, after which the Show call returns and the test inspects the outputs and the stored rule. The
 * import tests skip the dialog: they store a rule under DRXXGZ, build a job with wageJob, and
 * compare the report of RunImport with the rows in ZCGZXJMXB. Answers to message boxes and file
 * choosers come from the ScriptedAnswers queue, so they are pushed before the step that asks.
 */
#include "BalloonTip.h"
#include "ExcelBook.h"
#include "ImportRunner.h"
#include "IncomeHelpers.h"
#include "IncomeSQL.h"
#include "Kestrine.h"
#include "f_DataVO.h"
#include "ModCommonFixture.h"
#include "RecordIO.h"
#include "Tessel.h"
#include "f_Encoding.h"
#include "f_SysUnit.h"
#include "f_import_config.h"
#include "f_income_pbar.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>
#include <stdexcept>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QScreen>
#include <QStackedWidget>
#include <QTableWidget>
#include <QScopeGuard>
#include <QStyleOptionButton>
#include <QTest>

namespace {
QString S(const char* s) { return QString::fromUtf8(s); }

QByteArray gbk(const QString& s) { return ToGBK(s); }

// A wizard the test expected to end is closed, with what it shows, so that no test hangs.
void closeIfOpen(Tfrm_import_config& d)
{
    // A dialog that was accepted is no longer visible and needs nothing. ADD_FAILURE records the
    // failure without returning, so the reject below still runs and the Show call can come back.
    if (!d.isVisible()) return;
    ADD_FAILURE() << "still open: " << d.btnOK->text().toStdString() << " " << d.MappingRow().join(S("|")).toStdString()
                  << " / " << ScriptedAnswers::asked().join(S("\n")).toStdString();
    d.reject();
}
}  // namespace

// Tests that go through ShowImportPrompt or RunImport call OpenDatabase first. Those that open the
// mapping page directly need just the configuration file and the work directory.
class ImportWizardTest : public ModCommonTest {
protected:
    void TearDown() override
    {
        // The hooks capture locals of their test by reference, so one left in place would work on
        // dead variables when a later test opens the wizard.
        SetImportWizardHook({});
        ModCommonTest::TearDown();
    }
    QString storedRule(const QString& key)
    {
        QString v;
        // A key that was never written reads back as the empty default, which is how the cancel
        // test tells that nothing was saved.
        ReadIniValueStr(gsSysConfigFile, S("DRXXGZ"), key, QString(), v);
        return v;
    }
    // A regular-wage import job that writes rows with the generic insert.
    TImportJob<TRec_ZCGZXJ> wageJob(const QString& file)
    {
        TImportJob<TRec_ZCGZXJ> job;
        job.Title = S("正常工资薪金收入明细表");
        job.Template = S("ZCGZXJ");
        job.File = file;
        // Fills what the text lines and workbooks of these tests do not carry: the agent, the
        // income item, and the months with the first and last day of the current one. The mapped
        // columns supply the ID type, the ID number and the wage.
        job.InitRow = [](TRec_ZCGZXJ& r) {
            r.KJYWRBM = gsCurrentEnterpriseId;
            r.SDXM = S("0101");
            r.FFYF = gsSDYF;
            r.ZCYF = gsSDYF;
            r.QSRQ = YMFirstDate(gsSDYF);
            r.ZZRQ = YMLastDate(gsSDYF);
            r.GXBZ = 1;
        };
        // A false return with its text in msg makes RunImport give up the whole import. The
        // failure tests copy this function and wrap it, so that the rows before the failing one
        // really are written.
        job.SaveRow = [](const TRec_ZCGZXJ& r, QString& msg) {
            TADOQuery q;
            return ExecIncomeSQL(RecordInsertSQL<TRec_ZCGZXJ>(), q, false, RecordParams(r), &msg);
        };
        return job;
    }
};

// Mapping mode on a text file: the grid shows the file without its title line, a mapping that
// leaves a required item out is refused, the saved rule is what the grid shows.
TEST_F(ImportWizardTest, MappingModeOnTextFile)
{
    // The blank line between the two data lines is there on purpose: the grid must drop it, so
    // that 220 stands directly below 110.
    const QString file = wexotest::writeFile(work.path(), S("wage.txt"),
                                             gbk(S("证照类型\t证照号码\t姓名\t应发工资\r\n身份证\t110\t张三\t5000\r\n\r\n身份证\t220\t李四\t6000\r\n")));
    // The first field is the title line flag, the rest are the items by column. This rule names
    // two items for a file of four columns, so the last two must come up as 不导入.
    ASSERT_TRUE(WriteIniValueString(gsSysConfigFile, S("DRXXGZ"), S("ZCGZXJ"), S("1|*证照类型|*证照号码")));
    QStringList preview, firstMapping;
    bool refused = false;
    SetImportWizardHook([&](Tfrm_import_config& d) {
        EXPECT_EQ(d.Notebook1->currentIndex(), 1);
        EXPECT_TRUE(d.cbtnHasTitleLine->isChecked());
        EXPECT_EQ(d.TLMain->columnCount(), 4);
        // Row 0 of the grid holds the combos, so the file's lines begin at row 1. With the title
        // line left out, row 1 is 张三's line and row 2 is 李四's.
        preview << d.TLMain->item(1, 0)->text() << d.TLMain->item(2, 1)->text();
        firstMapping = d.MappingRow();
        // The combo of a free column does not offer the items other columns hold.
        auto* col3 = d.TLMain->findChild<QComboBox*>(S("TLMainCol3"));
        ASSERT_NE(col3, nullptr);
        EXPECT_LT(col3->findText(S("*证照类型")), 0);
        EXPECT_GE(col3->findText(S("*应发工资")), 0);
        // Column 1 already holds this item, so column 2 refuses it and stays at 不导入, as the third
        // entry of the saved rule confirms.
        EXPECT_FALSE(d.SetMappingCell(2, S("*证照号码")));
        EXPECT_FALSE(d.State.ItemList.contains(S("费用扣除标准")));
        d.btnOK->click();   // "*应发工资" is not mapped yet
        // Both halves are needed: the message shows that the click was refused, the visible dialog
        // that the refusal did not end the wizard.
        refused = ScriptedAnswers::asked().join(S("\n")).contains(S("“*应发工资”必须指定导入的列！")) && d.isVisible();
        d.SetMappingCell(3, S("*应发工资"));
        d.btnOK->click();
        closeIfOpen(d);
    });
    EXPECT_TRUE(ShowImportConfig(S("正常工资薪金收入明细表"), S("导入"), S("ZCGZXJ"), file));
    EXPECT_EQ(preview, (QStringList{S("身份证"), S("220")}));
    EXPECT_EQ(firstMapping, (QStringList{S("*证照类型"), S("*证照号码"), S("不导入"), S("不导入")}));
    EXPECT_TRUE(refused);
    // The saved rule is written out for the full width of the file: flag 1 and four entries,
    // although the rule it began from had two.
    EXPECT_EQ(storedRule(S("ZCGZXJ")), S("1|*证照类型|*证照号码|不导入|*应发工资"));
}

// The mapping page reads whole: each column as wide as its longest choice, caption and value (an
// ID number), the dialog as wide as the columns where the screen has room.
TEST_F(ImportWizardTest, MappingColumnsShowTheirLongestChoiceAndValueWhole)
{
    const QString id = S("110101199001011237");
    const QString file = wexotest::writeFile(
        work.path(), S("wage.txt"),
        gbk(S("证照类型\t证照号码\t姓名\t应发工资\t基本养老保险金\t准予扣除的捐赠额\r\n身份证\t") + id +
            S("\t欧阳娜娜\t5000\t400\t0\r\n")));
    // The expectations sit inside the hook, so a wizard that never opened would pass unnoticed
    // without this flag.
    bool ran = false;
    SetImportWizardHook([&](Tfrm_import_config& d) {
        ran = true;
        // Layout and resizing happen through posted events, so they are run before measuring, and
        // again after the mapping changes.
        QApplication::processEvents();
        ASSERT_EQ(d.TLMain->columnCount(), 6);
        d.cbtnHasTitleLine->setChecked(true);
        EXPECT_TRUE(d.SetMappingCell(4, S("基本养老保险金")));
        EXPECT_TRUE(d.SetMappingCell(5, S("准予扣除的捐赠额")));
        QApplication::processEvents();
        const QFontMetrics cells(d.TLMain->font());
        int total = 0;
        for (int c = 0; c < 6; ++c) {
            auto* combo = qobject_cast<QComboBox*>(d.TLMain->cellWidget(0, c));
            ASSERT_NE(combo, nullptr);
            QComboBox every;   // the combo holding every choice: its text shows whole at this width
            every.setFont(combo->font());
            every.addItems(d.State.ItemList);
            EXPECT_GE(d.TLMain->columnWidth(c), every.sizeHint().width()) << c;
            // The extra pixel allows for the grid line, which can make the widget in a cell one
            // pixel narrower than its column.
            EXPECT_GE(combo->width() + 1, every.sizeHint().width()) << c;
            total += d.TLMain->columnWidth(c);
        }
        EXPECT_GT(d.TLMain->columnWidth(1), cells.horizontalAdvance(id));
        // On a wide screen the view must hold the full column total. On a narrow one, 80 pixels
        // are left for the frame and margins: columns of 900 in a screen 800 wide need a view of
        // at least 720.
        EXPECT_GE(d.TLMain->viewport()->width(), std::min(total, d.screen()->availableGeometry().width() - 80))
            << "the dialog shows its columns";
        EXPECT_TRUE(d.screen()->availableGeometry().contains(d.frameGeometry()));
        d.reject();
    });
    ShowImportConfig(S("正常工资薪金收入明细表"), S("导入"), S("ZCGZXJ"), file);
    EXPECT_TRUE(ran);
}

TEST_F(ImportWizardTest, TitleLineToggleAndCancelKeepTheRule)
{
    const QString file = wexotest::writeFile(work.path(), S("wage.txt"), gbk(S("A\tB\r\n1\t2\r\n")));
    SetImportWizardHook([&](Tfrm_import_config& d) {
        EXPECT_EQ(d.TLMain->item(1, 0)->text(), S("A"));
        d.cbtnHasTitleLine->setChecked(true);
        EXPECT_EQ(d.TLMain->item(1, 0)->text(), S("1"));
        d.sBtnClose->click();
    });
    EXPECT_FALSE(ShowImportConfig(S("t"), S("b"), S("ZCGZXJ"), file));
    EXPECT_EQ(storedRule(S("ZCGZXJ")), QString());
}

// With 导入的数据文件有标题行 ticked by a click, the file's own captions head the columns they
// name and the title line leaves the rows shown; the spreadsheet programs' quotes are not shown.
// Untick it and the title line is a row again under the columns' numbers.
TEST_F(ImportWizardTest, TitleLineCaptionsHeadTheColumnsTheyMap)
{
    const QStringList captions{S("工号"), S("姓名"), S("证照类型"), S("证照号码"), S("应发工资")};
    const QStringList first{S("001"), S("赵艳"), S("身份证"), S("110102199404190133"), S("11,520.73")};
    // The same table as two UTF-16 text files and a workbook: all three must give the same
    // captions and first row, whichever reader is used.
    for (const char* name : {"wage_month_gnumeric_utf16.txt", "wage_month_libreoffice_utf16.txt", "wage_month.xlsx"}) {
        SCOPED_TRACE(name);
        const QString file = wexotest::workbookFixture(QString::fromLatin1(name));
        auto headers = [](const Tfrm_import_config& d) {
            QStringList h;
            for (int c = 0; c < 5; ++c)
                h << (d.TLMain->horizontalHeaderItem(c) ? d.TLMain->horizontalHeaderItem(c)->text() : QString());
            return h;
        };
        auto row = [](const Tfrm_import_config& d, int r) {
            QStringList cells;
            for (int c = 0; c < 5; ++c) cells << (d.TLMain->item(r, c) ? d.TLMain->item(r, c)->text() : QString());
            return cells;
        };
        // a click on the box itself, as a person ticks it
        auto tick = [](QCheckBox* box) {
            // The style is asked where the indicator is drawn, because the centre of a wide check
            // box can lie beyond its box and label, where a click may not toggle it.
            QStyleOptionButton opt;
            opt.initFrom(box);
            QTest::mouseClick(box, Qt::LeftButton, {},
                              box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &opt, box).center());
        };
        bool ran = false;
        SetImportWizardHook([&](Tfrm_import_config& d) {
            ran = true;
            // A failed ASSERT returns from the hook alone, so the guard closes the dialog on that
            // path too. Closing saves no rule, and the next file therefore starts with the box
            // unticked again.
            const auto close = qScopeGuard([&] { d.sBtnClose->click(); });
            ASSERT_EQ(d.TLMain->columnCount(), 12);
            ASSERT_FALSE(d.cbtnHasTitleLine->isChecked());
            EXPECT_EQ(headers(d), (QStringList{S("项目1"), S("项目2"), S("项目3"), S("项目4"), S("项目5")}));
            EXPECT_EQ(row(d, 1), captions);
            tick(d.cbtnHasTitleLine);
            ASSERT_TRUE(d.cbtnHasTitleLine->isChecked());
            EXPECT_EQ(headers(d), captions);
            EXPECT_EQ(row(d, 1), first);
            EXPECT_EQ(d.TLMain->columnCount(), 12);
            // Saves a picture when the environment names a directory for it. Otherwise the test
            // runs the same without one.
            if (const char* shots = getenv("WEXO_SCREENSHOT_DIR"))
                d.grab().save(QString::fromLocal8Bit(shots) + QStringLiteral("/import_mapping_titles.png"));
            tick(d.cbtnHasTitleLine);
            EXPECT_EQ(headers(d)[0], S("项目1"));
            EXPECT_EQ(row(d, 1), captions);
        });
        if (IsWorkbookFile(file)) ShowImportExcel(S("正常工资薪金收入明细表"), S("导入"), S("ZCGZXJ"), file);
        else ShowImportConfig(S("正常工资薪金收入明细表"), S("导入"), S("ZCGZXJ"), file);
        EXPECT_TRUE(ran);
    }
}

// Excel's "Unicode text" (UTF-16 with a byte-order mark) holds NUL bytes but is read like any
// text file, not refused as binary.
TEST_F(ImportWizardTest, UnicodeTextFileIsReadLikeAnyText)
{
    const QString text = S("证照类型\t姓名\r\n身份证\t张三\r\n");
    QByteArray utf16("\xFF\xFE", 2);
    // The size is in UTF-16 units, so the byte count is twice that: the two lines have 9 and 8
    // units, which gives 34 bytes after the 2 of the mark. The units are copied in the machine's
    // byte order, which matches the FF FE mark on a little-endian machine. The tab and line ends
    // supply the NUL bytes.
    utf16.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    const QString file = wexotest::writeFile(work.path(), S("wage.txt"), utf16);
    QString first, name;
    SetImportWizardHook([&](Tfrm_import_config& d) {
        if (d.TLMain->item(1, 0)) first = d.TLMain->item(1, 0)->text();
        if (d.TLMain->item(2, 1)) name = d.TLMain->item(2, 1)->text();
        d.sBtnClose->click();
    });
    ShowImportConfig(S("t"), S("b"), S("ZCGZXJ"), file);
    EXPECT_EQ(first, S("证照类型"));
    EXPECT_EQ(name, S("张三"));
}

// Goes through the four outcomes of the first page. The source comes back as "1" for an entered
// month, "2" for a file, "3" for zero rows and "0" when cancelled. The variables are shared by the
// four calls, so each expectation also shows that the old value was replaced.
TEST_F(ImportWizardTest, PromptModeSources)
{
    OpenDatabase();
    const QString xml = wexotest::writeFile(work.path(), S("rows.xml"), "<DZSBB/>");
    const QStringList months{S("2009年01月"), S("2009年02月")};
    // The month goes both ways: the call receives the current month and returns the one chosen.
    QString source, name, month = S("200901");
    ScriptedAnswers::push(xml);   // the file chooser
    SetImportWizardHook([&](Tfrm_import_config& d) {
        EXPECT_TRUE(d.RBtnYQYF->isChecked());
        EXPECT_EQ(d.cbExistsYF->count(), 2);   // "－请选择－" and 2008年12月 (the current month left out)
        d.RBtnWBSJ->setChecked(true);
        d.BtnBrowser->click();
        // An .xml file has no columns to map, so the button keeps 确定 and the next click ends the
        // wizard.
        EXPECT_EQ(d.btnOK->text(), S("确定"));
        d.btnOK->click();
    });
    EXPECT_TRUE(ShowImportPrompt(TRunState::Current(), S("正常工资薪金收入明细表"), S("导入"), S("提示"), months,
                                 {S("2009年01月"), S("2008年12月")}, source, name, month));
    EXPECT_EQ(source, S("2"));
    EXPECT_EQ(name, xml);
    EXPECT_EQ(month, S("200901"));

    // Entered month; then zero rows; then cancelled.
    SetImportWizardHook([](Tfrm_import_config& d) { d.btnOK->click(); });
    // OK is pressed without touching anything: with one entered month on offer, that month is
    // already selected and is returned as the name.
    ShowImportPrompt(TRunState::Current(), S("外籍人员正常工资薪金收入明细表"), S("导入"), S("提示"), months, {S("2008年12月")}, source, name, month);
    EXPECT_EQ(source, S("1"));
    EXPECT_EQ(name, S("2008年12月"));
    SetImportWizardHook([](Tfrm_import_config& d) {
        d.RBtnYGXX->setChecked(true);
        // Index 1 is the second month offered, 2009年02月, which comes back as 200902.
        d.cbSDYF->setCurrentIndex(1);
        d.btnOK->click();
    });
    ShowImportPrompt(TRunState::Current(), S("外籍人员正常工资薪金收入明细表"), S("导入"), S("提示"), months, {}, source, name, month);
    EXPECT_EQ(source, S("3"));
    EXPECT_EQ(month, S("200902"));
    SetImportWizardHook([](Tfrm_import_config& d) { d.sBtnClose->click(); });
    ShowImportPrompt(TRunState::Current(), S("外籍人员正常工资薪金收入明细表"), S("导入"), S("提示"), months, {}, source, name, month);
    EXPECT_EQ(source, S("0"));
    EXPECT_TRUE(name.isEmpty());
}

TEST_F(ImportWizardTest, AnnualBonusPromptOffersFileAndZeroRowsOnly)
{
    OpenDatabase();
    QString source, name, month = S("200901");
    SetImportWizardHook([](Tfrm_import_config& d) {
        EXPECT_FALSE(d.RBtnYQYF->isVisible());
        EXPECT_TRUE(d.RBtnWBSJ->isChecked());
        EXPECT_EQ(d.RBtnYGXX->text(), S("生成零奖金记录，用户手工修改"));
        // The height is 210: the dialog closes up by 63 where the hidden entered-month option
        // would stand.
        EXPECT_EQ(d.height(), 273 - 63);
        d.btnOK->click();   // no file given
        // The refusal leaves the dialog open, so the hook still has to close it, and the source
        // ends as "0" because no choice was accepted.
        EXPECT_TRUE(ScriptedAnswers::asked().last().contains(S("没有指定要导入的数据文件！")));
        d.sBtnClose->click();
    });
    ShowImportPrompt(TRunState::Current(), S("全年一次性奖金收入明细表"), S("导入"), S("提示"), {S("2009年01月")}, {}, source, name, month);
    EXPECT_EQ(source, S("0"));
}

// Prompt mode going on to the mapping of a workbook.
TEST_F(ImportWizardTest, PromptModeGoesOnToWorkbookMapping)
{
    OpenDatabase();
    const QString xls = QStringLiteral(WEXO_TEST_DATA_DIR) + S("/import.xls");
    QString source, name, month = S("200901");
    ScriptedAnswers::push(xls);
    SetImportWizardHook([&](Tfrm_import_config& d) {
        d.RBtnWBSJ->setChecked(true);
        d.BtnBrowser->click();
        EXPECT_EQ(d.btnOK->text(), S("下一步"));
        d.btnOK->click();
        EXPECT_EQ(d.Notebook1->currentIndex(), 1);
        EXPECT_EQ(d.State.FileKind, 1);
        EXPECT_EQ(d.TLMain->columnCount(), 4);
        // Row 1 is still the title line, as the box is not ticked yet, so row 2 is the first data
        // row. The comparison takes just the start of the text, leaving room for further decimals
        // of the number.
        EXPECT_TRUE(d.TLMain->item(2, 3)->text().startsWith(S("5000.5")));
        d.cbtnHasTitleLine->setChecked(true);
        d.SetMappingCell(0, S("*证照类型"));
        d.SetMappingCell(1, S("*证照号码"));
        d.SetMappingCell(3, S("*应发工资"));
        d.btnOK->click();
        closeIfOpen(d);
    });
    ShowImportPrompt(TRunState::Current(), S("正常工资薪金收入明细表"), S("导入"), S("提示"), {S("2009年01月")}, {}, source, name, month);
    EXPECT_EQ(source, S("2"));
    // The rule of a workbook is stored under the template key with EXCEL appended, apart from the
    // rule for text files of the same template.
    EXPECT_EQ(storedRule(S("ZCGZXJEXCEL")), S("1|*证照类型|*证照号码|不导入|*应发工资"));
}

// The import itself: one message per faulty row, the good rows only after confirmation, in
// one transaction; nothing written when the operator cancels.
TEST_F(ImportWizardTest, TextImportWithFaultyRows)
{
    OpenDatabase();
    ASSERT_TRUE(WriteIniValueString(gsSysConfigFile, S("DRXXGZ"), S("ZCGZXJ"), S("1|*证照类型|*证照号码|不导入|*应发工资")));
    const QString longName = QString(21, QChar(0x4E2D));   // 42 GBK bytes: longer than ZZHM's 40
    // By file line: 2 is good, 3 has an unknown ID type, 4 an ID number that is too long, 5 an
    // amount above the limit, 6 no ID number, 7 is blank and 8 is good. That makes 6 rows, 4 of
    // them bad, since neither the title nor the blank line counts.
    const QString file = wexotest::writeFile(
        work.path(), S("wage.txt"),
        gbk(S("证照类型\t证照号码\t姓名\t应发工资\r\n"
              "身份证\t110\t张三\t5000.555\r\n"
              "驾驶证\t111\t王五\t10\r\n"
              "身份证\t") + longName + S("\t赵六\t10\r\n"
              "身份证\t112\t钱七\t1000000000\r\n"
              "身份证\t\t孙八\t10\r\n"
              "\r\n"
              "身份证\t220\t李四\t6000\r\n")));
    TImportReport report;
    ScriptedAnswers::push(false);   // do not continue
    EXPECT_FALSE(RunImport(wageJob(file), report));
    EXPECT_TRUE(report.Cancelled);
    EXPECT_EQ(report.Total, 6);
    EXPECT_EQ(report.Bad, 4);
    ASSERT_EQ(report.Messages.size(), 4);
    // Messages number rows by their line in the file with the title line included, so the first
    // bad row, the second data row, is row 3.
    EXPECT_TRUE(report.Messages[0].startsWith(S("第3行："))) << report.Messages[0].toStdString();
    EXPECT_TRUE(report.Messages[1].contains(S("40")));
    EXPECT_TRUE(report.Messages[2].contains(S("的数值不能大于999999999.99！")));
    EXPECT_TRUE(report.Messages[3].contains(S("不能为空")));
    // Checked before the second run, so that the 2 rows counted later can only come from that run.
    EXPECT_EQ(Count(S("SELECT COUNT(*) FROM ZCGZXJMXB")), 0);

    ScriptedAnswers::push(true);    // continue with the good rows
    EXPECT_TRUE(RunImport(wageJob(file), report)) << report.Error.toStdString();
    EXPECT_EQ(report.Saved, 2);
    EXPECT_EQ(Count(S("SELECT COUNT(*) FROM ZCGZXJMXB WHERE KJYWRBM = 'A001' AND ZZLX = 10")), 2);
    TADOQuery q;
    ASSERT_TRUE(ExecADOQuery(S("SELECT YFGZ FROM ZCGZXJMXB WHERE ZZHM = '110'"), q, true));
    // The file says 5000.555, and the amount is stored rounded to two decimals.
    EXPECT_DOUBLE_EQ(q.Fields(0).AsFloat(), 5000.56);
}

// The rule starts with 0, so all three lines are data. Rows 1 and 2 have been saved when row 3 is
// refused, and the empty table afterwards shows that they were taken back with it.
TEST_F(ImportWizardTest, FailedSaveRollsTheWholeImportBack)
{
    OpenDatabase();
    ASSERT_TRUE(WriteIniValueString(gsSysConfigFile, S("DRXXGZ"), S("ZCGZXJ"), S("0|*证照类型|*证照号码|*应发工资")));
    const QString file = wexotest::writeFile(work.path(), S("w.txt"), gbk(S("身份证\t1\t1\r\n身份证\t2\t2\r\n身份证\t3\t3\r\n")));
    auto job = wageJob(file);
    // The original writer is copied out before the member is replaced. A wrapper that called
    // job.SaveRow would call itself without end.
    auto save = job.SaveRow;
    job.SaveRow = [save](const TRec_ZCGZXJ& r, QString& msg) {
        if (r.ZZHM == S("3")) {
            msg = S("disk full");
            return false;
        }
        return save(r, msg);
    };
    TImportReport report;
    EXPECT_FALSE(RunImport(job, report));
    EXPECT_TRUE(report.Error.contains(S("disk full")));
    EXPECT_EQ(Count(S("SELECT COUNT(*) FROM ZCGZXJMXB")), 0);
}

// A row whose check or writer throws: the check fails that row only; a throwing writer
// undoes the whole import and leaves no transaction open.
TEST_F(ImportWizardTest, ThrowingRowsAreReportedNotEscaping)
{
    OpenDatabase();
    ASSERT_TRUE(WriteIniValueString(gsSysConfigFile, S("DRXXGZ"), S("ZCGZXJ"), S("0|*证照类型|*证照号码|*应发工资")));
    const QString file = wexotest::writeFile(work.path(), S("w.txt"), gbk(S("身份证\t1\t1\r\n身份证\t2\t2\r\n身份证\t3\t3\r\n")));
    auto job = wageJob(file);
    job.CheckRow = [](TRec_ZCGZXJ& r, QString&) -> bool {
        if (r.ZZHM == S("1")) throw std::runtime_error("check broke");
        return true;
    };
    TImportReport report;
    ScriptedAnswers::push(true);   // go on with the good rows
    EXPECT_TRUE(RunImport(job, report)) << report.Error.toStdString();
    ASSERT_EQ(report.Messages.size(), 1);
    // This rule has no title line, so the first line of the file is row 1.
    EXPECT_TRUE(report.Messages[0].startsWith(S("第1行："))) << report.Messages[0].toStdString();
    EXPECT_TRUE(report.Messages[0].contains(S("check broke")));
    EXPECT_EQ(Count(S("SELECT COUNT(*) FROM ZCGZXJMXB")), 2);

    // Removes the two rows of the first run, so that the zero at the end speaks for the second
    // import alone.
    Exec(S("DELETE FROM ZCGZXJMXB"));
    // A new job, so that the throwing check is gone and row 3 reaches the writer after rows 1 and
    // 2 have been saved.
    job = wageJob(file);
    auto save = job.SaveRow;
    job.SaveRow = [save](const TRec_ZCGZXJ& r, QString& msg) -> bool {
        if (r.ZZHM == S("3")) throw std::runtime_error("writer broke");
        return save(r, msg);
    };
    EXPECT_FALSE(RunImport(job, report));
    EXPECT_TRUE(report.Error.contains(S("全部导入已撤销"))) << report.Error.toStdString();
    EXPECT_TRUE(report.Error.contains(S("writer broke")));
    EXPECT_EQ(report.Saved, 0);
    // An import that threw without ending its transaction would leave the level above 0, and later
    // statements on the connection would run inside it.
    EXPECT_EQ(DBTranLevel(), 0);
    EXPECT_EQ(Count(S("SELECT COUNT(*) FROM ZCGZXJMXB")), 0);
}

TEST_F(ImportWizardTest, WorkbookImportsXlsxAndXls)
{
    OpenDatabase();
    ASSERT_TRUE(WriteIniValueString(gsSysConfigFile, S("DRXXGZ"), S("ZCGZXJEXCEL"), S("1|*证照类型|*证照号码|不导入|*应发工资")));
    const QString xlsx = work.file(S("wage.xlsx"));
    {
        TXlsxWriter w(xlsx);
        w.writeRow(0, {S("证照类型"), S("证照号码"), S("姓名"), S("应发工资")});
        w.writeRow(1, {S("身份证"), S("330"), S("张三")});
        w.writeNumber(1, 3, 4321.5, S("0.00"));
        // Row index 2 is never written, which leaves a gap in the sheet. The import must pass over
        // it and still save two rows.
        w.writeRow(3, {S("外籍人编码"), S("P9"), S("Tom")});
        w.writeNumber(3, 3, 100);
        QString err;
        ASSERT_TRUE(w.close(err)) << err.toStdString();
    }
    TImportReport report;
    EXPECT_TRUE(RunImport(wageJob(xlsx), report));
    EXPECT_EQ(report.Saved, 2);
    EXPECT_EQ(Count(S("SELECT COUNT(*) FROM ZCGZXJMXB WHERE ZZHM = 'P9' AND ZZLX = 99 AND YFGZ = 100")), 1);

    // The checked-in .xls: two good rows and one unknown ID type; continue.
    ScriptedAnswers::push(true);
    EXPECT_TRUE(RunImport(wageJob(QStringLiteral(WEXO_TEST_DATA_DIR) + S("/import.xls")), report));
    EXPECT_EQ(report.Bad, 1);
    // The same report object is used again and reads 2, not 4: its figures are for the latest run.
    EXPECT_EQ(report.Saved, 2);
    EXPECT_EQ(Count(S("SELECT COUNT(*) FROM ZCGZXJMXB WHERE ZZHM = '110101199001015678' AND YFGZ = 1234.57")), 1);
}

TEST_F(ImportWizardTest, BrokenFilesGiveAMessageAndWriteNothing)
{
    OpenDatabase();
    ASSERT_TRUE(WriteIniValueString(gsSysConfigFile, S("DRXXGZ"), S("ZCGZXJ"), S("0|*证照类型|*证照号码|*应发工资")));
    ASSERT_TRUE(WriteIniValueString(gsSysConfigFile, S("DRXXGZ"), S("ZCGZXJEXCEL"), S("0|*证照类型|*证照号码|*应发工资")));
    // The second line holds just a tab. A line whose cells are all empty counts as blank too, so
    // this file has no data.
    const QString empty = wexotest::writeFile(work.path(), S("empty.txt"), "\r\n\t\r\n");
    // The length is given because the data begins with a NUL, where a plain string would end. It
    // is 3 + 7 + 1 bytes plus the literal's own terminator, 12 in all.
    const QString binary = wexotest::writeFile(work.path(), S("fake.xlsx"), QByteArray("\x00\x01\x02garbage\xff", 12));
    TImportReport report;
    EXPECT_FALSE(RunImport(wageJob(empty), report));
    EXPECT_TRUE(report.Error.contains(S("导入文件中没有数据！")));
    EXPECT_FALSE(RunImport(wageJob(binary), report));
    EXPECT_TRUE(report.Error.contains(S("读取导入文件时出错！")));
    // A workbook without values, and one cut short (a damaged zip).
    const QString emptyBook = work.file(S("empty.xlsx"));
    {
        TXlsxWriter w(emptyBook);
        QString err;
        ASSERT_TRUE(w.close(err)) << err.toStdString();
    }
    EXPECT_FALSE(RunImport(wageJob(emptyBook), report));
    EXPECT_TRUE(report.Error.contains(S("导入文件中没有数据！"))) << report.Error.toStdString();
    const QString fullBook = work.file(S("full.xlsx"));
    {
        TXlsxWriter w(fullBook);
        for (int r = 0; r < 50; ++r) w.writeRow(r, {S("身份证"), QString::number(r), S("10")});
        QString err;
        ASSERT_TRUE(w.close(err)) << err.toStdString();
    }
    QFile full(fullBook);
    ASSERT_TRUE(full.open(QIODevice::ReadOnly));
    // A zip archive keeps its directory at the end, so the first half of the file has the right
    // start but cannot be opened as a workbook.
    const QString cut = wexotest::writeFile(work.path(), S("cut.xlsx"), full.read(full.size() / 2));
    EXPECT_FALSE(RunImport(wageJob(cut), report));
    EXPECT_TRUE(report.Error.contains(S("读取导入文件时出错！"))) << report.Error.toStdString();
    EXPECT_FALSE(RunImport(wageJob(work.file(S("missing.txt"))), report));
    EXPECT_TRUE(report.Error.contains(S("不存在！")));
    EXPECT_EQ(Count(S("SELECT COUNT(*) FROM ZCGZXJMXB")), 0);
}

// A long file shows the gauge with the row count while its rows are checked and saved, and the
// gauge is gone (the host usable again) once the import ends.
TEST_F(ImportWizardTest, LongFileShowsProgressWithTheRowCount)
{
    OpenDatabase();
    ASSERT_TRUE(WriteIniValueString(gsSysConfigFile, S("DRXXGZ"), S("ZCGZXJ"), S("0|*证照类型|*证照号码|*应发工资")));
    QString text;
    for (int i = 1; i <= 250; ++i) text += S("身份证\t%1\t%2\r\n").arg(i).arg(i * 10);
    const QString file = wexotest::writeFile(work.path(), S("long.txt"), gbk(text));
    // Gives the text of the visible gauge, or an empty string when there is none. The callbacks
    // below call it from inside RunImport, so the lists record what the operator would see at each
    // row.
    auto gaugePrompt = [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* bar = qobject_cast<Tfrm_income_pbar*>(w); bar && bar->isVisible()) return bar->lbpromt->text();
        return QString();
    };
    QStringList checking, saving;
    auto job = wageJob(file);
    job.CheckRow = [&](TRec_ZCGZXJ&, QString&) {
        checking << gaugePrompt();
        return true;
    };
    auto save = job.SaveRow;
    job.SaveRow = [&, save](const TRec_ZCGZXJ& r, QString& msg) {
        saving << gaugePrompt();
        return save(r, msg);
    };
    TImportReport report;
    ASSERT_TRUE(RunImport(job, report)) << report.Error.toStdString();
    EXPECT_EQ(report.Saved, 250);
    EXPECT_EQ(Count(S("SELECT COUNT(*) FROM ZCGZXJMXB")), 250);
    // Every prompt shown counts the data rows (the trailing line end is no row).
    ASSERT_EQ(checking.size(), 250);
    // The filter keeps the prompts that contain the total, so a row handled while no gauge was
    // visible would bring the count below 250.
    EXPECT_EQ(checking.filter(S("条数据，共250条")).size(), 250) << checking.last().toStdString();
    EXPECT_EQ(checking.first(), S("正在检查第[1]条数据，共250条"));
    ASSERT_EQ(saving.size(), 250);
    EXPECT_EQ(saving.filter(S("条数据，共250条")).size(), 250) << saving.last().toStdString();
    EXPECT_TRUE(gaugePrompt().isEmpty());
}

namespace {
// Runs the events until `done` or the time is up; whether `done`.
bool waitFor(const std::function<bool()>& done, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) {
        // Events have to run while waiting, since a tip that appears after a delay depends on the
        // event loop. The condition is tested once more after the loop, so a change in the last
        // round still counts.
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return done();
}

// Stands in for the balloon's other end: it reports itself connected, so that tips are sent to it,
// and counts how often one is shown or hidden.
struct CountingSponsor : TObject, TBalloonSponsorLink {
    int shown = 0, hidden = 0;
    bool Connected() const override { return true; }
    void SendConfig(const QString&) override {}
    void SendSponsorHandle() override {}
    void ShowTip(const QString&, int, int) override { ++shown; }
    void HideTip() override { ++hidden; }
};
}  // namespace

// The wage import's tip ("使用配套的工资导入工具…") speaks of the question of the first page: it
// goes when that question is answered (the mapping page follows) and when the question closes,
// and a question closed before its tip is due shows none afterwards.
TEST_F(ImportWizardTest, TheWageToolTipGoesWithItsQuestion)
{
    OpenDatabase();
    TDataVO* bag = GetCurSubAppVo();
    ASSERT_NE(bag, nullptr);
    auto* sponsor = new CountingSponsor;
    // The wizard finds the sponsor through this entry of the shared data object. It is set back to
    // null at the end, so that later tests do not reach this one.
    bag->setObjectParameter(kBalloonEntry, sponsor);
    QString source, name, month = S("200901");
    const QString xls = QStringLiteral(WEXO_TEST_DATA_DIR) + S("/import.xls");

    // answered: on to the mapping page
    ScriptedAnswers::push(xls);
    SetImportWizardHook([&](Tfrm_import_config& d) {
        // The tip comes after a delay, so the hook waits up to 3 seconds for it. Answering earlier
        // would test the case of a tip that never appeared.
        ASSERT_TRUE(waitFor([&] { return sponsor->shown == 1; }, 3000));
        EXPECT_EQ(sponsor->hidden, 0);
        d.RBtnWBSJ->setChecked(true);
        d.BtnBrowser->click();
        d.btnOK->click();
        EXPECT_EQ(d.Notebook1->currentIndex(), 1);
        EXPECT_EQ(sponsor->hidden, 1) << "the mapping page has no tip beside it";
        d.reject();
    });
    ShowImportPrompt(TRunState::Current(), S("正常工资薪金收入明细表"), S("导入"), S("提示"), {S("2009年01月")}, {}, source, name, month);
    // Still 1 after the whole run: the mapping page did not bring the tip up a second time.
    EXPECT_EQ(sponsor->shown, 1);

    // closed while the tip shows
    sponsor->shown = sponsor->hidden = 0;
    SetImportWizardHook([&](Tfrm_import_config& d) {
        ASSERT_TRUE(waitFor([&] { return sponsor->shown == 1; }, 3000));
        d.sBtnClose->click();
    });
    ShowImportPrompt(TRunState::Current(), S("正常工资薪金收入明细表"), S("导入"), S("提示"), {S("2009年01月")}, {}, source, name, month);
    EXPECT_EQ(source, S("0"));
    EXPECT_EQ(sponsor->hidden, 1);

    // closed at once: the tip never comes
    sponsor->shown = sponsor->hidden = 0;
    SetImportWizardHook([&](Tfrm_import_config& d) { d.sBtnClose->click(); });
    ShowImportPrompt(TRunState::Current(), S("正常工资薪金收入明细表"), S("导入"), S("提示"), {S("2009年01月")}, {}, source, name, month);
    // The condition is never true, so this simply runs events for half a second after the dialog
    // has closed, giving a tip that was still pending the time to show itself.
    waitFor([] { return false; }, 500);
    EXPECT_EQ(sponsor->shown, 0);
    bag->setObjectParameter(kBalloonEntry, nullptr);
}
