// Imports of text files and workbooks, exports and their re-import, for both kinds of rows.
#include "SabrelFixture.h"

#include "ExcelBook.h"
#include "TestSupport.h"
#include "f_Currency.h"

#include <QFile>
#include <QTemporaryDir>

using namespace sabreltest;

namespace {

// The names stand in the order of the file's columns, so the ninth name reads the ninth field.
// Rows accepted in these tests leave unstarred columns blank, while the starred ones are filled.
// Changing the order here means changing the lines built below as well.
const char* kNonWageRule =
    "1|*证照类型|*证照号码|*所得项目|*所得起始日期|*所得终止日期|*收入额|允许扣除的税费|实际捐赠额|减免税额";

// A heading, six data lines and one empty line, each data line aimed at one outcome. The first and
// last are good. Between them come an amount 0.001 over the largest accepted, a deduction on an
// item that takes none, an unregistered ID number and a month 13. The certificate type may be a
// name or its code: the line with 10 is reported back under the name. Several tests count on
// exactly six data lines and two good ones.
QStringList nonWageLines()
{
    return {
        S("证照类型\t证照号码\t所得项目\t起\t止\t收入额\t税费\t捐赠\t减免"),
        S("身份证\t110101198001010011\t劳务报酬所得\t20111201\t20111231\t999999999.99\t0\t0\t0"),
        S("身份证\t110101198001010011\t劳务报酬所得\t2011-12-01\t2011-12-31\t999999999.991\t0\t0\t0"),
        S("10\t110101198001010011\t利息股息红利所得\t2011.12.1\t2011.12.31\t1000\t100\t0\t0"),
        S("身份证\t999\t稿酬所得\t20111201\t20111231\t1000\t\t\t"),
        S("身份证\t110101198001010011\t偶然所得\t2011/13/01\t20111231\t1000\t\t\t"),
        QString(),
        S("身份证\t110101198001010011\t其他所得\t20111201\t20111231\t2000\t\t\t"),
    };
}

// Lines are joined with CRLF and the last one has no line end. The text is written as UTF-8,
// whereas exported files are decoded as GBK below; the round trip feeds such an export back in, so
// the import has to read both encodings.
QString writeText(const QString& folder, const QString& name, const QStringList& lines)
{
    return wexotest::writeFile(folder, name, lines.join(QStringLiteral("\r\n")).toUtf8());
}

// The non-wage import of a text (mode 2) or workbook (mode 1) file into the run, the good rows
// kept and no gauge, as the page runs it: the check lines in `results`, the closing message in
// `message`.
bool importNonWage(const QString& file, int mode, QStringList& results, QString& message,
                   const TRunState& run = TRunState::Current())
{
    // The default for `run` is evaluated at each call, so a test that alters the host's run first
    // gets the altered one. File header and rows are given the same run, which has to stay so when
    // a test hands in another month.
    TADOQuery q;
    return ImportFGZXJ(run, q, file, MakeFileHeader(run), true, results, mode, message, nullptr);
}

// The restricted-share import of a text file into the present run, the good rows kept.
bool importShares(const QString& file, QStringList& results, QString& message)
{
    TADOQuery q;
    // The argument order differs from ImportFGZXJ: here the gauge comes before the message, and
    // the mode before the results. The 2 selects a text file.
    return ImportXSGZR(TRunState::Current(), q, file, MakeFileHeader(TRunState::Current()), nullptr, message, 2,
                       results, true);
}

}  // namespace

TEST_F(SabrelTest, NonWageTextImportChecksEveryRowAndStoresTheGoodOnes)
{
    Person(QStringLiteral("110101198001010011"), S("张三"));
    Rule(QStringLiteral("FGZXJ"), S(kNonWageRule));
    const QString file = writeText(dir.path(), QStringLiteral("in.txt"), nonWageLines());
    QStringList results;
    QString message;
    // The import reports true although four of the six lines are refused: refused lines do not
    // undo the good ones. The joined check lines are printed on failure because they tell which
    // line went wrong.
    ASSERT_TRUE(importNonWage(file, 2, results, message))
        << results.join(QLatin1Char('\n')).toStdString();
    // Start of the check line for a registered person. The line for the unknown ID number cannot
    // use it, since no name was found to show.
    const QString p = S("证照类型[身份证] 证照号码[110101198001010011]  姓名[张三]  ");
    // Refusals come in file order, one per refused line, then two closing lines. Positions count
    // from the first line after the heading, so the amount that is too large, third in the file,
    // is reported as 2. The empty line is left out of the total of 6.
    EXPECT_EQ(results, QStringList({
                           S("位置：第2条信息:") + p + S("的收入额过大!"),
                           S("位置：第3条信息:") + p + S("的该所得项目不正确，“利息股息红利所得”不能导入“允许扣除的税费”，请将该项清空或修改为0!"),
                           S("位置：第4条信息:证照类型[身份证] 证照号码[999] 在系统中不存在或者状态非正常！"),
                           S("位置：第5条信息:") + p + S("所得起始日期格式有误!"),
                           S("校验导入数据结束！"),
                           S("本次导入共需导入6条数据，其中有2条数据检查成功可以导入！"),
                       }));
    // First row: 20% of 999999999.99 rounds to 200000000, leaving 799999999.99; 40% of that is
    // 320000000 after rounding, less 7000 gives 319993000. Second row: 2000 at 20% without a
    // deduction gives 400. Ordering by ID shows that rows are stored in file order.
    EXPECT_EQ(Rows(QStringLiteral("SELECT SDXM, SRE, SL, SJYNSE, GXBZ, CBBZ, ZCYF FROM FGZXJB ORDER BY ID")),
              QStringList({QStringLiteral("0401|999999999.99|40|319993000|1|0|201112"),
                           QStringLiteral("9901|2000|20|400|1|0|201112")}));
    EXPECT_EQ(message, GetErrMsgByCode(6312008));
}

// A text file as a spreadsheet program exports it: every text in double quotes, the amount as
// shown with its thousands separator; the line reads as the unquoted one.
TEST_F(SabrelTest, NonWageTextImportReadsQuotedFields)
{
    Person(QStringLiteral("110101198001010011"), S("张三"));
    Rule(QStringLiteral("FGZXJ"), S(kNonWageRule));
    // Quoted and bare fields are mixed in one line, with the dates and empty columns unquoted. The
    // comma inside the quoted amount must not end up in the number: "2,000.00" is stored as 2000.
    const QString file = writeText(dir.path(), QStringLiteral("quoted.txt"),
                                   {nonWageLines()[0], S("\"身份证\"\t\"110101198001010011\"\t\"其他所得\"\t20111201\t20111231\t"
                                                         "\"2,000.00\"\t\t\t")});
    QStringList results;
    QString message;
    ASSERT_TRUE(importNonWage(file, 2, results, message))
        << results.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(Rows(QStringLiteral("SELECT SDXM, SRE, ZZHM FROM FGZXJB")),
              QStringList{QStringLiteral("9901|2000|110101198001010011")})
        << results.join(QLatin1Char('\n')).toStdString();
}

// The taxpayer of a line: its rows of the working month give the name and work unit (the first
// of them) and must hold one registered and in force, under the ID number exactly as written.
// A register of many more rows than the file has lines is asked line by line, a smaller one is
// read once: both take the same taxpayers.
TEST_F(SabrelTest, NonWageImportTakesTheTaxpayerOfTheWorkingMonth)
{
    // The file has six data lines. With no others the register holds seven rows, with 60 it holds
    // 67, which puts the two passes on either side of the choice between reading it once and
    // asking line by line.
    for (const int others : {0, 60}) {
        SCOPED_TRACE(others);
        // Both passes share one database. Without these deletes the second pass would find the
        // first one's people and imported rows, and the exact row list at the end would no longer
        // match.
        Exec(QStringLiteral("DELETE FROM NSRJCXXZB"));
        Exec(QStringLiteral("DELETE FROM FGZXJB"));
        for (int i = 0; i < others; ++i) Person(QStringLiteral("B%1").arg(i), S("其他"));
        // A failed ASSERT inside the helper returns from the helper alone, so the other register
        // size is still tried; the trace above tells which pass failed.
        expectTaxpayersOfTheWorkingMonth();
    }
}

// Each person differs from the good A1 in one respect, so a refusal points to one condition. It
// returns void because the ASSERT macros of GoogleTest need that.
void SabrelTest::expectTaxpayersOfTheWorkingMonth()
{
    Person(QStringLiteral("A1"), S("在册"));
    Person(QStringLiteral("A2"), S("已注销"));
    Exec(QStringLiteral("UPDATE NSRJCXXZB SET NSRZT = 1 WHERE ZZHM = 'A2'"));
    Person(QStringLiteral("A3"), S("未导入"));
    Exec(QStringLiteral("UPDATE NSRJCXXZB SET DRBZ = 0 WHERE ZZHM = 'A3'"));
    // Stored in lower case while the file asks for A4. The check line still shows this person's
    // name, yet the row is refused: finding a name is not enough, the ID number has to match in
    // case too.
    Person(QStringLiteral("a4"), S("小写"));
    Person(QStringLiteral("A5"), S("旧期"));
    // Both month columns are moved, to months before the working month 201112, so neither can
    // still match by accident.
    Exec(QStringLiteral("UPDATE NSRJCXXZB SET SDYF = '200901', BDYF = '201011' WHERE ZZHM = 'A5'"));
    Person(QStringLiteral("A6"), S("先停用"));
    // This update has to run before the second A6 is added, as its WHERE would otherwise change
    // both rows. The result is a first row out of force with its own work unit and a second row in
    // force.
    Exec(QStringLiteral("UPDATE NSRJCXXZB SET SCBZ = 1, GZDW = '旧单位' WHERE ZZHM = 'A6'"));
    Person(QStringLiteral("A6"), S("后在册"));
    Rule(QStringLiteral("FGZXJ"), S("1|*证照类型|*证照号码|*所得项目|*所得起始日期|*所得终止日期|*收入额"));
    QStringList lines { S("证照类型\t证照号码\t所得项目\t起\t止\t收入额") };
    for (const char* id : { "A1", "A2", "A3", "A4", "A5", "A6" })
        lines << S("身份证\t%1\t稿酬所得\t20111201\t20111231\t1000").arg(QLatin1String(id));
    const QString file = writeText(dir.path(), QStringLiteral("in.txt"), lines);
    QStringList results;
    QString message;
    ASSERT_TRUE(importNonWage(file, 2, results, message));
    const QString refused = S("在系统中不存在或者状态非正常！");
    // Four refusals, for A2 to A5. A6 is missing from them because one of its two rows is in
    // force, although that is not the first one.
    EXPECT_EQ(results, QStringList({
                           S("位置：第2条信息:证照类型[身份证] 证照号码[A2]  姓名[已注销]  ") + refused,
                           S("位置：第3条信息:证照类型[身份证] 证照号码[A3]  姓名[未导入]  ") + refused,
                           S("位置：第4条信息:证照类型[身份证] 证照号码[A4]  姓名[小写]  ") + refused,
                           S("位置：第5条信息:证照类型[身份证] 证照号码[A5]  姓名[旧期]  ") + refused,
                           S("校验导入数据结束！"),
                           S("本次导入共需导入6条数据，其中有2条数据检查成功可以导入！"),
                       }));
    // A6 is accepted through its second row but stored with the name and work unit of its first,
    // which shows that the two questions are answered from different rows.
    EXPECT_EQ(Rows(QStringLiteral("SELECT ZZHM, XM, GZDW FROM FGZXJB ORDER BY ID")),
              QStringList({S("A1|在册|某单位"), S("A6|先停用|旧单位")}));
}

TEST_F(SabrelTest, NonWageWorkbookImportAndAFailedCommitStoresNothing)
{
    Person(QStringLiteral("110101198001010011"), S("张三"));
    // Workbooks look up their rule under a key of their own; the text key FGZXJ would not serve
    // mode 1.
    Rule(QStringLiteral("FGZXJEXCEL"), S(kNonWageRule));
    const QString file = dir.file(QStringLiteral("in.xlsx"));
    {
        // The inner block ends the writer's life before the import opens the workbook, and close()
        // is checked so that a failed write is not taken for a failed import. Splitting the empty
        // line yields one empty cell, and that row is not counted either: the total stays 6.
        TXlsxWriter w(file);
        int r = 0;
        for (const QString& l : nonWageLines()) w.writeRow(r++, l.split(QLatin1Char('\t')));
        QString err;
        ASSERT_TRUE(w.close(err)) << err.toStdString();
    }
    // A failure at the commit: nothing stays, the run says so and reports false.
    SetNonWageWriteHook([](const QString& sql) { return sql != QLatin1String("COMMIT"); });
    QStringList results;
    QString message;
    EXPECT_FALSE(importNonWage(file, 1, results, message));
    EXPECT_EQ(results.last(), GetErrMsgByCode(6312064) + S("本次导入未保存任何数据！"));
    EXPECT_EQ(Count(QStringLiteral("FGZXJB")), 0);
    // An empty function takes the hook off again. The checks before it are EXPECT rather than
    // ASSERT, so a failed one does not leave the test with the hook still set.
    SetNonWageWriteHook({});
    results.clear();
    EXPECT_TRUE(importNonWage(file, 1, results, message));
    // The same file now succeeds, so the failed run left nothing behind that blocks a second try.
    EXPECT_EQ(results.last(), S("本次导入共需导入6条数据，其中有2条数据检查成功可以导入！"));
    EXPECT_EQ(Count(QStringLiteral("FGZXJB")), 2);
}

// A workbook written by a library (xlsxwriter): 减免税额 by a formula it never calculated refuses
// the file, the cell named, while the rule imports it; not imported, it stops nothing, nor does
// the 备注 column beyond the rule (#N/A); the ID number held as a number formatted 0.00 is taken
// as its digits.
TEST_F(SabrelTest, NonWageWorkbookOfALibraryRefusesOnlyWhatItImports)
{
    Person(QStringLiteral("110101198001010011"), S("张三"));
    Person(QStringLiteral("110101800101001"), S("钱一"));
    const QString file = wexotest::workbookFixture(QStringLiteral("nonwage_library.xlsx"));
    QStringList results;
    QString message;
    Rule(QStringLiteral("FGZXJEXCEL"), S(kNonWageRule));
    EXPECT_FALSE(importNonWage(file, 1, results, message));
    EXPECT_TRUE(results.join(QLatin1Char('\n')).contains(
        S("Excel文件[nonwage_library.xlsx]第2行第9列（I2）的公式未经计算，请用电子表格程序打开并保存后再导入。")))
        << results.join(QLatin1Char('\n')).toStdString();
    // The file is refused as a whole: unlike a line that fails its check, a cell without a value
    // keeps the good rows out too.
    EXPECT_EQ(Count(QStringLiteral("FGZXJB")), 0);

    // The last name becomes 不导入 instead of being dropped, which keeps the place of the ninth
    // column while its cells go unread.
    Rule(QStringLiteral("FGZXJEXCEL"), S("1|*证照类型|*证照号码|*所得项目|*所得起始日期|*所得终止日期|*收入额|允许扣除的税费|"
                                         "实际捐赠额|不导入"));
    results.clear();
    EXPECT_TRUE(importNonWage(file, 1, results, message))
        << results.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(Rows(QStringLiteral("SELECT ZZHM, XM, SRE FROM FGZXJB ORDER BY ID")),
              QStringList({S("110101198001010011|张三|2000"), S("110101800101001|钱一|1000")}));
}

TEST_F(SabrelTest, NonWageImportRefusesWholeFiles)
{
    // No person is registered here. Had the lines been checked, each would have added its own
    // refusal, so a single result line proves that the file was turned away before that.
    Rule(QStringLiteral("FGZXJ"), S(kNonWageRule));
    const QString file = writeText(dir.path(), QStringLiteral("in.txt"), nonWageLines());
    QStringList results;
    QString message;
    // One below the six data lines of the file, so the limit is passed by the smallest step.
    giMaxRec = 5;
    EXPECT_FALSE(importNonWage(file, 2, results, message));
    EXPECT_EQ(results, QStringList({S("导入文件的记录数不能超过5条！")}));
    // The limit is raised again so that the next refusal can come only from the question. With
    // giPrompt at 5, six lines make the import ask, and the queued false declines it.
    giMaxRec = 10000;
    giPrompt = 5;
    results.clear();
    ScriptedAnswers::push(false);
    EXPECT_FALSE(importNonWage(file, 2, results, message));
    EXPECT_EQ(results, QStringList({GetErrMsgByCode(6301094)}));
    EXPECT_EQ(Count(QStringLiteral("FGZXJB")), 0);
    // Missing configuration file.
    QFile::remove(gsSysConfigFile);
    results.clear();
    // giPrompt is still 5 and no answer is queued, yet the one line returned is about the
    // configuration file: that check comes before the question.
    EXPECT_FALSE(importNonWage(file, 2, results, message));
    EXPECT_EQ(results, QStringList({GetErrMsgByCode(6312063)}));
}

TEST_F(SabrelTest, NonWageExportThenReimportGivesTheSameRows)
{
    Person(QStringLiteral("110101198001010011"), S("张三"));
    Rule(QStringLiteral("FGZXJ"), S(kNonWageRule));
    const QString in = writeText(dir.path(), QStringLiteral("in.txt"), nonWageLines());
    TADOQuery q;
    QStringList results;
    QString message;
    ASSERT_TRUE(importNonWage(in, 2, results, message));
    // The columns compared are the ones the export carries, computed amounts included. ID serves
    // for the order alone, as rows imported again need not get the same one.
    const QString cols = QStringLiteral("SELECT XM, ZZLX, ZZHM, GZDW, SDXM, QSRQ, ZZRQ, SRE, YXKCSF, FYKCBZ, SJJZE, ZYKCJZE, "
                                        "YNSSDE, SL, SSKCS, YNSE, JMSE, SJYNSE, XDSL FROM FGZXJB ORDER BY ID");
    const QStringList before = Rows(cols);

    const QString out = dir.file(QStringLiteral("out.txt"));
    ASSERT_TRUE(ExportFGZXJ(TRunState::Current(), q, out, MakeFileHeader(TRunState::Current()),
                            2, message)) << message.toStdString();
    EXPECT_EQ(message, GetErrMsgByCode(6312010));
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Exports are GBK, so the bytes are decoded before the Chinese texts can be compared. Three
    // lines remain: the heading and the two good rows.
    const QString text = FromGBK(f.readAll());
    const QStringList lines = text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3);
    // Codes leave as names, 0401 as its income item, and amounts without padding zeros. The
    // deduction, taxable amount, rate and tax are written out as stored, giving 19 fields.
    EXPECT_EQ(lines[1], S("张三\t身份证\t110101198001010011\t某单位\t劳务报酬所得\t20111201\t20111231\t999999999.99\t0\t"
                          "200000000\t0\t0\t799999999.99\t40\t7000\t319993000\t0\t319993000\t否"));

    Exec(QStringLiteral("DELETE FROM FGZXJB"));
    // The short rule is replaced by one naming all 19 exported columns in the order the export
    // writes them. With the nine-name rule the first field, the person's name, would be read as
    // the certificate type.
    Rule(QStringLiteral("FGZXJ"),
         S("1|姓名|*证照类型|*证照号码|工作单位|*所得项目|*所得起始日期|*所得终止日期|*收入额|允许扣除的税费|费用扣除标准|"
           "实际捐赠额|准予扣除的捐赠额|应纳税所得额|税率|速算扣除数|应纳税额|减免税额|实际应纳税额|是否协定税率"));
    results.clear();
    ASSERT_TRUE(importNonWage(out, 2, results, message))
        << results.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(Rows(cols), before);

    // No rows: nothing written.
    Exec(QStringLiteral("DELETE FROM FGZXJB"));
    // An export without rows counts as a failure with its own message and must not leave an empty
    // file behind.
    EXPECT_FALSE(ExportFGZXJ(TRunState::Current(), q, dir.file(QStringLiteral("none.txt")),
                             MakeFileHeader(TRunState::Current()), 2, message));
    EXPECT_EQ(message, GetErrMsgByCode(6312025));
    EXPECT_FALSE(QFile::exists(dir.file(QStringLiteral("none.txt"))));
}

// The rows go to the run the import is handed, not to the host's month: stored in its income
// month (the working month, the later one, as their entry month), listed and exported in that
// run only.
TEST_F(SabrelTest, NonWageRowsBelongToTheRunTheyAreHanded)
{
    Person(QStringLiteral("110101198001010011"), S("张三"));
    Rule(QStringLiteral("FGZXJ"), S(kNonWageRule));
    TRunState earlier = TRunState::Current();
    // The months below are written out, so the test stops here if the fixture's month differs.
    // Changing the copy afterwards leaves the host's run at 201112.
    ASSERT_EQ(earlier.SDYF, QStringLiteral("201112"));
    earlier.SDYF = QStringLiteral("201111");
    const QString in = writeText(dir.path(), QStringLiteral("in.txt"),
                                 {nonWageLines().first(),
                                  S("身份证\t110101198001010011\t稿酬所得\t20111101\t20111130\t1000\t\t\t"),
                                  S("身份证\t110101198001010011\t稿酬所得\t20111201\t20111231\t1000\t\t\t")});
    TADOQuery q;
    QStringList results;
    QString message;
    ASSERT_TRUE(importNonWage(in, 2, results, message, earlier))
        << results.join(QLatin1Char('\n')).toStdString();
    // December is an ordinary month for the host, but it is refused here because the limit is the
    // income month of the run handed in, 201111.
    EXPECT_EQ(results.value(0), S("位置：第2条信息:证照类型[身份证] 证照号码[110101198001010011]  姓名[张三]  "
                                  "所得起始日期和所得中止日期不能大于当前月份!"));
    // The tax of 28 follows the rule for authors' income of that time: 1000 less 800 leaves 200,
    // 20% of it is 40, and a reduction of 30% gives 28.
    EXPECT_EQ(Rows(QStringLiteral("SELECT KJYWRBM, FFYF, ZCYF, SJYNSE FROM FGZXJB")),
              QStringList({QStringLiteral("A1|201111|201112|28")}));

    // The row exists, but the host's run does not see it and finds nothing to export; the same
    // call with the earlier run then writes it.
    EXPECT_FALSE(ExportFGZXJ(TRunState::Current(), q, dir.file(QStringLiteral("host.txt")),
                             MakeFileHeader(TRunState::Current()), 2, message));
    EXPECT_EQ(message, GetErrMsgByCode(6312025));
    const QString out = dir.file(QStringLiteral("run.txt"));
    ASSERT_TRUE(ExportFGZXJ(earlier, q, out, MakeFileHeader(earlier), 2, message)) << message.toStdString();
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList lines = FromGBK(f.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[1].contains(QStringLiteral("\t20111101\t20111130\t"))) << lines[1].toStdString();
}

TEST_F(SabrelTest, ExportTargetsThatFailChangeNothing)
{
    Person(QStringLiteral("110101198001010011"), S("张三"));
    // A stored row makes sure the exports below fail because of their target and not because the
    // list is empty.
    NonWage(QStringLiteral("110101198001010011"), QStringLiteral("0401"), 5000, 20, 800);
    TADOQuery q;
    QString message;
    // A folder that does not exist.
    EXPECT_FALSE(ExportFGZXJ(TRunState::Current(), q, dir.file(QStringLiteral("missing/out.txt")),
                             MakeFileHeader(TRunState::Current()), 2, message));
    EXPECT_EQ(message, S("目标目录写保护或者只读!"));
    // The previous file comes back when the export fails.
    const QString target = wexotest::writeFile(dir.path(), QStringLiteral("old.txt"), "old");
    bool declined = false;
    // Answers are queued before the call that asks. This one agrees to overwrite the existing
    // file, so the call gets as far as the export function, which then fails.
    ScriptedAnswers::push(true);
    EXPECT_FALSE(ExportWithBackup(target, [](QString& m) { m = QStringLiteral("x"); return false; }, message, declined));
    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("old"));
    // The file is closed before its permissions and contents change; on Windows an open handle can
    // block replacing it.
    f.close();
    // A read-only file is refused before anything moves.
    QFile::setPermissions(target, QFileDevice::ReadOwner);
    ScriptedAnswers::push(true);
    // The export function passed in would report success, so the false can come only from the
    // check of the read-only target.
    EXPECT_FALSE(ExportWithBackup(target, [](QString&) { return true; }, message, declined));
    EXPECT_EQ(message, GetErrMsgByCode(6312050));
    // Write permission has to return before the overwrite below, which uses the same file.
    QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // Confirmed overwrite writes the new file.
    ScriptedAnswers::push(true);
    EXPECT_TRUE(ExportWithBackup(
        target,
        [&](QString& m) { return ExportFGZXJ(TRunState::Current(), q, target, MakeFileHeader(TRunState::Current()), 2, m); },
        message, declined))
        << message.toStdString();
    // The old content was three bytes long, so a larger file shows that the export replaced it.
    EXPECT_GT(QFileInfo(target).size(), 3);
}

TEST_F(SabrelTest, RestrictedShareImportExport)
{
    Person(QStringLiteral("110101198001010011"), S("张三"));
    Rule(QStringLiteral("XSGZR"), S("1|*证照类型|*证照号码|*所得起始日期|*所得终止日期|*证券账户号|*股票代码|*股票名称|"
                                    "每股计税价格|转让股数|限售股原值|合理税费|小计"));
    const QString id = QStringLiteral("身份证\t110101198001010011\t20111201\t20111231\t");
    // The first line passes although its account has 25 characters and its stock code seven: both
    // are cut, not refused. The others fail one check each: a stock name of eleven characters,
    // half a share, a price that is no number and a hyphen in the account.
    const QStringList lines = {
        S("title"),
        S(id.toUtf8().constData()) + S("A123456789012345678901234\t6000011\t股票甲\t12.35\t1000.00\t0\t0\t9999"),
        S(id.toUtf8().constData()) + S("A2\t600002\t一二三四五六七八九十一\t10\t100\t0\t0\t0"),
        S(id.toUtf8().constData()) + S("A3\t600003\t股票丙\t10\t1000.5\t0\t0\t0"),
        S(id.toUtf8().constData()) + S("A4\t600004\t股票丁\tabc\t100\t0\t0\t0"),
        S(id.toUtf8().constData()) + S("A-5\t600005\t股票戊\t10\t100\t0\t0\t0"),
    };
    const QString file = writeText(dir.path(), QStringLiteral("shares.txt"), lines);
    TADOQuery q;
    QStringList results;
    QString message;
    ASSERT_TRUE(importShares(file, results, message))
        << results.join(QLatin1Char('\n')).toStdString();
    const QString p = S("证照类型[身份证] 证照号码[110101198001010011]  姓名[张三]  ");
    EXPECT_EQ(results, QStringList({
                           S("位置：第2条信息:") + p + S("的股票名称长度不正确!"),
                           S("位置：第3条信息:") + p + S("的转让股数不正确，请检查!"),
                           S("位置：第4条信息:") + p + S("的每股计税价格不正确，请检查!"),
                           S("位置：第5条信息:") + p + S("的证券账户号不能含有除英文字母和数字外的字符!"),
                           S("校验导入数据结束！"),
                           S("本次导入共需导入5条数据，其中有1条数据检查成功可以导入！"),
                       }));
    // The account is cut to 20 characters and the code to six. Income is 12.35 × 1000 = 12350;
    // with original value and fees both 0, 15% of it, 1852.5, is deducted, leaving 10497.5, and
    // 20% of that is 2099.5. The subtotal of 9999 in the file is not taken over.
    EXPECT_EQ(Rows(QStringLiteral("SELECT ZQZH, GPDM, ZRGS, SJZRSRE, YZSFHJ, YNSSDE, SL, SSKCS, YNSE, SDXM FROM XSGZRSDB")),
              QStringList({QStringLiteral("A1234567890123456789|600001|1000|12350|1852.5|10497.5|20|0|2099.5|0904")}));
    // The same file again: every row is refused, nothing stored, false.
    results.clear();
    // The first line now meets its own stored row, matched here by month and by the code after
    // cutting, 600001 and not 6000011. With the other four refused as before nothing is left to
    // store, and that makes the result false.
    EXPECT_FALSE(importShares(file, results, message));
    EXPECT_EQ(results.value(0), S("位置：第1条信息:") + p + S("发放月份[201112] 股票代码[600001] 的记录已存在，不能再导入！"));
    EXPECT_EQ(Count(QStringLiteral("XSGZRSDB")), 1);
    // Export.
    const QString out = dir.file(QStringLiteral("shares_out.txt"));
    ASSERT_TRUE(ExportXSGZR(TRunState::Current(), q, out, MakeFileHeader(TRunState::Current()),
                            message, 2)) << message.toStdString();
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList outLines = FromGBK(f.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(outLines.size(), 2);
    EXPECT_EQ(outLines[1], S("张三\t身份证\t110101198001010011\t某单位\t20111201\t20111231\tA1234567890123456789\t600001\t"
                             "股票甲\t12.35\t1000\t12350\t0\t0\t1852.5\t10497.5\t20\t0\t2099.5\t0\t2099.5"));
    // A target kind that does not exist writes nothing and says false.
    EXPECT_FALSE(ExportXSGZR(TRunState::Current(), q, dir.file(QStringLiteral("k.txt")),
                             MakeFileHeader(TRunState::Current()), message, 3));
    EXPECT_FALSE(QFile::exists(dir.file(QStringLiteral("k.txt"))));
}

TEST_F(SabrelTest, RestrictedShareImportRefusesAnIncomePastTheColumn)
{
    Person(QStringLiteral("110101198001010011"), S("张三"));
    Rule(QStringLiteral("XSGZR"), S("1|*证照类型|*证照号码|*所得起始日期|*所得终止日期|*证券账户号|*股票代码|*股票名称|"
                                    "每股计税价格|转让股数"));
    const QString id = QStringLiteral("身份证\t110101198001010011\t20111201\t20111231\t");
    // Each price and share count lies within the import's limits; only the product does not.
    const QStringList lines = {
        S("title"),
        id + S("A1\t600001\t股票甲\t999999999.99\t999999999"),   // wrapped: 186,470,194,942,302 and tax 0
        id + S("A2\t600002\t股票乙\t100000000\t10"),             // 1,000,000,000: one cent past
        id + S("A3\t600003\t股票丙\t999999999.99\t1"),           // the largest income a row takes
    };
    // The first product is close to 10^18. A 64-bit number with four decimals ends near 9.2 ×
    // 10^14, so the multiplication wraps to a smaller, wrong amount. The income has to be judged
    // by its true size, not by what is left after wrapping.
    const QString file = writeText(dir.path(), QStringLiteral("shares.txt"), lines);
    QStringList results;
    QString message;
    ASSERT_TRUE(importShares(file, results, message))
        << results.join(QLatin1Char('\n')).toStdString();
    const QString p = S("证照类型[身份证] 证照号码[110101198001010011]  姓名[张三]  ");
    // Only the first two lines are compared, as the closing lines follow them. Both refusals name
    // the income, since price and share count are each acceptable alone.
    EXPECT_EQ(results.mid(0, 2), QStringList({S("位置：第1条信息:") + p + S("的实际转让收入额过大!"),
                                              S("位置：第2条信息:") + p + S("的实际转让收入额过大!")}));
    // The limit itself is allowed: 999999999.99 × 1 is stored unchanged, while one cent more was
    // refused.
    EXPECT_EQ(Rows(QStringLiteral("SELECT GPDM, ZRGS, SJZRSRE FROM XSGZRSDB")),
              QStringList({QStringLiteral("600003|1|999999999.99")}));
}
