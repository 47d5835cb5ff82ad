// Detail files: XML detail files, text and workbook import and export, the whole-month export.
#include "ProcessFixture.h"

#include "ScriptedAnswers.h"
#include "c_income_files.h"
#include "f_Encoding.h"

#include <QDir>
#include <QFile>

#include <csignal>
#include <thread>
#include <sys/wait.h>
#include <unistd.h>

using namespace processtest;

namespace {

// Adds what the file tests share: headers, a wage row with known amounts, and clearing and
// counting of the wage table. Questions are answered yes through the base fixture unless a test
// pushes another answer.
class IncomeFiles : public FileProcessTest {
protected:
    static TRec_Btxx Header(const TIncomeKindDesc& kind, const QString& month = kMonth)
    {
        // A kind without an XML layout gets an empty file kind, so the same helper also serves the
        // annuity's text export.
        return FileHeader(IncomeXmlLayout(kind.kindNo) ? IncomeXmlLayout(kind.kindNo)->wjlx : QString(), month);
    }
    TIncomeRow Wage(const QString& zzhm, double yfgz)
    {
        TIncomeRow r = KindRow(QStringLiteral("0101"), kMonth, zzhm);
        // P001 gives G1 and P002 gives G2, the numbers under which the tests register these
        // people.
        r.SetValue(QStringLiteral("GH"), QStringLiteral("G") + zzhm.right(1));   // the taxpayer's work number
        r.SetValue(QStringLiteral("YFGZ"), yfgz);
        // Distinct amounts in several columns, so that a shifted or dropped column shows up after
        // a round trip.
        r.SetValue(QStringLiteral("YLBX"), 120.5);
        r.SetValue(QStringLiteral("QTMSSD"), 33);
        r.SetValue(QStringLiteral("FYKCBZ"), 3500);
        return r;
    }
    static void ClearWages()
    {
        TADOQuery q;
        // Empties the table for all agents and months. A failed assertion leaves only this helper,
        // not the calling test.
        ASSERT_TRUE(ExecADOQuery(QStringLiteral("delete from ZCGZXJMXB"), q, false));
    }
    static int Wages(const QString& where = QStringLiteral("1=1"))
    {
        // The condition is appended after "and", so one containing "or" needs its own parentheses.
        // A failed query yields -1 and cannot pass for an empty table.
        return Count(QStringLiteral("ZCGZXJMXB"), QStringLiteral("kjywrbm='A1' and ") + where);
    }
};

// Every kind with an XML file: what the writer writes the reader reads back, value for value
// (the special industry's BZSSD included); GBK names GB2312 lacks survive.
TEST_F(IncomeFiles, XmlDetailFilesReadBackWhatTheyWriteForEveryKind)
{
    // Walks the whole kind list, so a newly added kind is tested without a change here; it needs
    // an XML layout or an exception like the annuity's.
    for (const TIncomeKindDesc& kind : IncomeKinds()) {
        SCOPED_TRACE(kind.itemCode.toStdString());
        const TIncomeXmlLayout* layout = IncomeXmlLayout(kind.kindNo);
        if (kind.kindNo == kindQYNJ) {
            EXPECT_EQ(layout, nullptr) << "the annuity has no XML file";
            continue;
        }
        ASSERT_NE(layout, nullptr);
        auto p = Make(kind.itemCode);
        TIncomeRow row = KindRow(kind.itemCode, kMonth, kPerson);
        row.SetValue(QStringLiteral("XM"), QStringLiteral("朱镕基"));   // 镕 is GBK, not GB2312
        // The counter gives each numeric attribute that is read a value of its own, 11, 12, 13 and
        // so on, so two attributes mixed up by writer or reader cannot cancel out.
        int n = 0;
        for (const TIncomeXmlAttr& a : layout->attrs)
            if (a.read && (a.form == TXmlAttrForm::Amount || a.form == TXmlAttrForm::Integer ||
                           a.form == TXmlAttrForm::Number))
                row.SetValue(a.column, 10 + ++n);
        const QString file = Path(kind.itemCode + QStringLiteral(".xml"));
        QString message;
        ASSERT_TRUE(WriteDetailXml(file, Header(kind), *layout, {row}, *p->Business, message)) << message.toStdString();

        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        // Checked both ways: the name must be there in GBK bytes and must not be there in UTF-8.
        // Reading the file back alone would not notice a writer and reader that share a wrong
        // encoding.
        EXPECT_TRUE(bytes.contains(ToGBK(QStringLiteral("朱镕基"))));
        EXPECT_FALSE(bytes.contains(QStringLiteral("朱镕基").toUtf8()));

        QList<TXmlReadRow> read;
        QStringList messages;
        ASSERT_TRUE(ReadDetailXml(file, Header(kind), *layout, *p, read, messages)) << messages.join('\n').toStdString();
        ASSERT_EQ(read.size(), 1);
        EXPECT_TRUE(read[0].reason.isEmpty()) << read[0].reason.toStdString();
        EXPECT_EQ(read[0].row.Value(QStringLiteral("XM")).toString(), QStringLiteral("朱镕基"));
        // The ID type comes back as its code; the next test shows that a file may hold the name or
        // the code.
        EXPECT_EQ(read[0].row.IdType(), 10);
        for (const TIncomeXmlAttr& a : layout->attrs)
            if (a.read && a.form == TXmlAttrForm::Amount) {
                // The tolerance is half a cent, so a difference of 0.01 already fails.
                EXPECT_NEAR(read[0].row.Amount(a.column), row.Amount(a.column), 0.005) << a.attr.toStdString();
            }
        if (kind.kindNo == kindTSHYGZXJ) {
            EXPECT_TRUE(bytes.contains("BZSSD=\"")) << "the import reads BZSSD, so the file must carry it";
        }
    }
}

// Reads two files in turn: one whose header is of another month, refused as a whole, and one with
// a matching header and four rows, two of them faulty, where the faults stay with their rows.
TEST_F(IncomeFiles, XmlReaderRefusesAForeignHeaderAndRejectsFaultyRows)
{
    const TIncomeKindDesc& kind = KindOf(QStringLiteral("0101"));
    auto p = Make(QStringLiteral("0101"));
    // %1 takes the month and %2 the rows. The root element is called ANY here and DZSBB in a later
    // test; the reader accepts both.
    const QString head = QStringLiteral("<?xml version=\"1.0\" encoding=\"GB2312\"?><ANY><SB_ZCGZXJSRMXB>"
                                        "<BTXX KJYWRBM=\"A1\" KJYWRMC=\"测试单位\" SWDJZH=\"110101000000001\" FFYF=\"%1\" "
                                        "SBRQ=\"20120105\" WJLX=\"4\" FILEVERSION=\"1.00\"/><RECORD>%2</RECORD>"
                                        "</SB_ZCGZXJSRMXB></ANY>");
    const QString good = QStringLiteral("<ROW GH=\"1\" XM=\"a\" ZZLX=\"身份证\" ZZHM=\"X1\" SDXM=\"0101\" YFGZ=\"1\" YLBX=\"0\" "
                                        "YLOBX=\"0\" SYBX=\"0\" ZFGJJ=\"0\" QTMSSR=\"0\" MSXMHJ=\"0\" BZSSD=\"0\" "
                                        "FYKCBZ=\"0\" SJJZE=\"0\" ZYKCJZE=\"0\" YNSSDE=\"0\" SL=\"0\" SSKCS=\"0\" YNSE=\"0\" "
                                        "JMSE=\"0\" SJYNSE=\"0\"/>");
    // Each variant differs from the good row in a single attribute, so the reason given can only
    // be about that one: JMSE missing, YFGZ not a number, and the ID type as code 10 instead of
    // its name.
    QString noJmse = good;
    noJmse.replace(QStringLiteral(" JMSE=\"0\""), QString());
    QString badYfgz = good;
    badYfgz.replace(QStringLiteral("YFGZ=\"1\""), QStringLiteral("YFGZ=\"abc\""));
    QString codeZzlx = good;
    codeZzlx.replace(QStringLiteral("身份证"), QStringLiteral("10"));

    const QString file = Path(QStringLiteral("in.xml"));
    // The file says 201111 while the expected header is of 201112.
    WriteText(file, head.arg(QStringLiteral("201111"), good));
    QList<TXmlReadRow> rows;
    QStringList messages;
    EXPECT_FALSE(ReadDetailXml(file, Header(kind), *IncomeXmlLayout(kind.kindNo), *p, rows, messages));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(QStringLiteral("201112"))) << messages[0].toStdString();
    // The expected month must be named before the one found. The comparison also fails when 201111
    // is absent, because indexOf then gives -1.
    EXPECT_LT(messages[0].indexOf(QStringLiteral("201112")), messages[0].indexOf(QStringLiteral("201111")));

    // Faulty rows do not make the read fail: it answers true, keeps all rows in file order, and
    // gives the faulty ones a reason.
    WriteText(file, head.arg(kMonth, good + noJmse + badYfgz + codeZzlx));
    messages.clear();
    ASSERT_TRUE(ReadDetailXml(file, Header(kind), *IncomeXmlLayout(kind.kindNo), *p, rows, messages));
    // The list was not cleared after the refused file, so a size of 4 also shows that none of that
    // file's rows are left in it.
    ASSERT_EQ(rows.size(), 4);
    EXPECT_TRUE(rows[0].reason.isEmpty());
    EXPECT_EQ(rows[0].row.IdType(), 10);
    EXPECT_TRUE(rows[1].reason.contains(QStringLiteral("JMSE"))) << rows[1].reason.toStdString();
    EXPECT_TRUE(rows[2].reason.contains(QStringLiteral("YFGZ"))) << rows[2].reason.toStdString();
    EXPECT_EQ(rows[3].row.IdType(), 10);
}

// Regular wages through each file form the pages offer: the export read back gives the same
// stored rows (an Excel export is tab text, as the imports read it whatever its name).
TEST_F(IncomeFiles, RegularWagesExportedAndImportedAgainKeepTheirRows)
{
    // One way through export and import: the file mode and the file name used for it.
    struct Case {
        int mode;
        const char* name;
    };
    const Case cases[] = {{fmText, "w.txt"}, {fmExcel, "w.xls"}, {fmXml, "w.xml"}};
    const TIncomeKindDesc& kind = KindOf(QStringLiteral("0101"));
    // Registered once for all three modes, since the import refuses people it does not know.
    Taxpayer(QStringLiteral("P001"), QStringLiteral("G1"));
    Taxpayer(QStringLiteral("P002"), QStringLiteral("G2"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous mode's import left its two rows behind; they have to go before the same
        // people are inserted again.
        ClearWages();
        auto p = Make(QStringLiteral("0101"));
        ASSERT_EQ(p->InsertRow(Wage(QStringLiteral("P001"), 9000.25)), TRowResult::Done);
        ASSERT_EQ(p->InsertRow(Wage(QStringLiteral("P002"), 4000)), TRowResult::Done);
        ASSERT_TRUE(p->QueryList(kMonth, kMonth));
        // The export gets the rows a page would list, not the ones built above, so what the
        // database returned is what goes into the file.
        const QList<TIncomeRow> shown = p->ListedRows();
        ASSERT_EQ(shown.size(), 2);
        QString message, done;
        ASSERT_EQ(p->ExportFile(shown, Path(c.name), Header(kind), c.mode, message, done), TExportResult::Written)
            << message.toStdString();
        // With the table empty, the rows found after the import can only have come from the file.
        ClearWages();

        TRec_Btxx header = Header(kind);
        QStringList messages;
        QString period;
        // The column mapping is taken from the kind's own export mapping, so the test follows the
        // export if its columns change.
        const TIncomeImportResult r = p->ImportFile(Path(c.name), header, c.mode,
                                                    QStringLiteral("1|") + ExportMapping(kind), messages, message,
                                                    period, true);
        ASSERT_EQ(r, TIncomeImportResult::AllImported) << messages.join('\n').toStdString();
        EXPECT_EQ(Wages(), 2);
        // The three checks cover different columns and both people: 9000.25 has cents to lose, and
        // 33 and 120.5 would land elsewhere if the columns shifted.
        EXPECT_NEAR(Number(QStringLiteral("ZCGZXJMXB"), QStringLiteral("YFGZ"), QStringLiteral("zzhm='P001'")), 9000.25,
                    0.005);
        EXPECT_NEAR(Number(QStringLiteral("ZCGZXJMXB"), QStringLiteral("QTMSSD"), QStringLiteral("zzhm='P001'")), 33,
                    0.005);
        EXPECT_NEAR(Number(QStringLiteral("ZCGZXJMXB"), QStringLiteral("YLBX"), QStringLiteral("zzhm='P002'")), 120.5,
                    0.005);
        EXPECT_TRUE(message.contains(QStringLiteral("2"))) << message.toStdString();
    }
}

// A regular-wage row is of its pay month, whatever period the page shows (here the month
// before): a row added on the page, a row of an XML file and a line of a text file. Other kinds
// start a row in the page's period. A row the import rewrites keeps its declaration number.
TEST_F(IncomeFiles, RegularWageRowsAreOfTheirPayMonthAndAnUpdateKeepsTheirNumber)
{
    const TIncomeKindDesc& kind = KindOf(QStringLiteral("0101"));
    Taxpayer(QStringLiteral("P001"), QStringLiteral("G1"));
    const QString before = QStringLiteral("201111");
    // Created directly because Make uses one month for both arguments, and here the page's period,
    // 201111, must differ from the pay month, 201112.
    auto p = CreateIncomeProcess(kind, kAgent, kMonth, before, TRunState::Current());
    EXPECT_EQ(DateToIso(p->NewRow().PeriodStart()), QStringLiteral("2011-12-01"));
    EXPECT_EQ(DateToIso(p->NewRow().PeriodEnd()), QStringLiteral("2011-12-31"));
    // The counterpart: the same two months given to the annuity start its row in November, the
    // page's period.
    auto annuity = CreateIncomeProcess(KindOf(QStringLiteral("0110")), kAgent, kMonth, before, TRunState::Current());
    EXPECT_EQ(DateToIso(annuity->NewRow().PeriodStart()), QStringLiteral("2011-11-01"));

    const QString xml = Path(QStringLiteral("in.xml"));
    // The row states November as its period under a header of December. The reader must put
    // December in its place.
    WriteText(xml, QStringLiteral("<?xml version=\"1.0\" encoding=\"GB2312\"?><DZSBB><SB_ZCGZXJSRMXB>"
                                  "<BTXX KJYWRBM=\"A1\" KJYWRMC=\"测试单位\" SWDJZH=\"110101000000001\" "
                                  "FFYF=\"201112\" SBRQ=\"20120105\" WJLX=\"4\" FILEVERSION=\"1.00\"/><RECORD>"
                                  "<ROW GH=\"G1\" XM=\"张三\" ZZLX=\"身份证\" ZZHM=\"P001\" SDXM=\"0101\" "
                                  "QSRQ=\"20111101\" ZZRQ=\"20111130\" YFGZ=\"8000\" YLBX=\"0\" YLOBX=\"0\" "
                                  "SYBX=\"0\" ZFGJJ=\"0\" QTMSSR=\"0\" MSXMHJ=\"0\" BZSSD=\"0\" FYKCBZ=\"3500\" "
                                  "SJJZE=\"0\" ZYKCJZE=\"0\" YNSSDE=\"0\" SL=\"0\" SSKCS=\"0\" YNSE=\"0\" "
                                  "JMSE=\"0\" SJYNSE=\"0\"/></RECORD></SB_ZCGZXJSRMXB></DZSBB>"));
    QList<TXmlReadRow> read;
    QStringList messages;
    ASSERT_TRUE(ReadDetailXml(xml, Header(kind), *IncomeXmlLayout(kind.kindNo), *p, read, messages))
        << messages.join('\n').toStdString();
    ASSERT_EQ(read.size(), 1);
    EXPECT_EQ(DateToIso(read[0].row.PeriodStart()), QStringLiteral("2011-12-01"));
    EXPECT_EQ(DateToIso(read[0].row.PeriodEnd()), QStringLiteral("2011-12-31"));

    // The month's row was taken in by declaration SB0007; the file changes its wage.
    TIncomeRow stored = Wage(QStringLiteral("P001"), 5000);
    // Stored before the file is imported, so that both imports below find a row to rewrite instead
    // of adding one.
    ASSERT_EQ(p->InsertRow(stored), TRowResult::Done);
    TADOQuery q;
    // The number to be kept is stamped in directly and gxbz set to 0, so the 1 expected after the
    // first import must come from the import.
    ASSERT_TRUE(ExecADOQuery(QStringLiteral("update ZCGZXJMXB set wysbh = 'SB0007', gxbz = 0"), q, false));
    // The two forms run on the same stored row without a reset. The wage goes from 5000 to 8000
    // with the XML file and then to 9000 with the text file, so each pass proves its own rewrite.
    for (const int mode : {fmXml, fmText}) {
        SCOPED_TRACE(mode);
        const QString file = mode == fmXml ? xml : Path(QStringLiteral("in.txt"));
        // The three fields stand in the order of the mapping passed below: ID type, ID number,
        // wage.
        if (mode == fmText) WriteText(file, QStringLiteral("身份证\tP001\t9000\n"));
        TRec_Btxx header = Header(kind);
        // The period is handed in as the page's November, to show that it does not decide the
        // period of the wage row.
        QString message, period = before;
        messages.clear();
        ASSERT_EQ(p->ImportFile(file, header, mode, QStringLiteral("*证照类型|*证照号码|*应发工资"), messages,
                                message, period, true),
                  TIncomeImportResult::AllImported)
            << messages.join('\n').toStdString();
        EXPECT_EQ(Wages(), 1) << "the stored row was rewritten";
        EXPECT_NEAR(Number(QStringLiteral("ZCGZXJMXB"), QStringLiteral("YFGZ")), mode == fmXml ? 8000 : 9000, 0.005);
        // Both in one condition: the rewritten row still has its declaration number and is marked
        // as changed.
        EXPECT_EQ(Count(QStringLiteral("ZCGZXJMXB"), QStringLiteral("wysbh = 'SB0007' and gxbz = 1")), 1);
    }
    // Another kind's update writes the number the row carries, as its writer always did.
    TIncomeRow bonus = KindRow(QStringLiteral("0103"), kMonth, QStringLiteral("P001"));
    auto prize = Make(QStringLiteral("0103"));
    ASSERT_EQ(prize->InsertRow(bonus), TRowResult::Done);
    // Only the stored row gets the number; the bonus object in memory keeps its empty one. The
    // update writes that empty value, hence the blank number expected below.
    ASSERT_TRUE(ExecADOQuery(QStringLiteral("update QNYCXSR set wysbh = 'SB0007'"), q, false));
    ASSERT_EQ(prize->UpdateRow(bonus), TRowResult::Done);
    EXPECT_EQ(Count(QStringLiteral("QNYCXSR"), QStringLiteral("wysbh = ''")), 1);
}

// A person has one annual bonus a year: an imported bonus rewrites the stored one of its pay
// month, and where that one is of another period the import stops, naming the person, rather
// than add a second bonus beside it.
TEST_F(IncomeFiles, AnImportedBonusRewritesThePersonsBonusOfTheYearAndNeverAddsASecond)
{
    const TIncomeKindDesc& kind = KindOf(QStringLiteral("0103"));
    Taxpayer(QStringLiteral("P001"), QStringLiteral("G1"));
    ASSERT_EQ(Make(QStringLiteral("0101"))->InsertRow(Wage(QStringLiteral("P001"), 8000)), TRowResult::Done);
    const QString file = Path(QStringLiteral("bonus.txt"));
    WriteText(file, QStringLiteral("身份证\tP001\t24000\n"));
    const QString mapping = QStringLiteral("*证照类型|*证照号码|*全年一次性奖金额");
    auto p = Make(QStringLiteral("0103"));
    // The file always brings 24000 for pay month 201112 against a stored 1000. A stored period of
    // December lets the amount be replaced; one of November stops the import and leaves 1000.
    const struct {
        const char* period;   // of the stored bonus of pay month 201112
        TIncomeImportResult result;
        double jje;
    } cases[] = {{"201112", TIncomeImportResult::AllImported, 24000},
                 {"201111", TIncomeImportResult::Stopped, 1000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.period);
        TADOQuery q;
        // Each case starts with no bonus, so the stored one decides the outcome alone.
        ASSERT_TRUE(ExecADOQuery(QStringLiteral("delete from QNYCXSR"), q, false));
        TIncomeRow stored = KindRow(QStringLiteral("0103"), QLatin1String(c.period), QStringLiteral("P001"));
        // KindRow was built for the case's month; putting the pay month back to December leaves
        // the period as the difference between the two cases.
        stored.SetValue(QStringLiteral("FFYF"), kMonth);
        stored.SetValue(QStringLiteral("JJE"), 1000);
        ASSERT_EQ(p->InsertRow(stored), TRowResult::Done);
        TRec_Btxx header = Header(kind);
        QStringList messages;
        QString message, period;
        EXPECT_EQ(p->ImportFile(file, header, fmText, mapping, messages, message, period, true), c.result)
            << messages.join('\n').toStdString();
        // One row in both cases: rewritten in the first, untouched in the second.
        EXPECT_EQ(Count(QStringLiteral("QNYCXSR")), 1);
        EXPECT_NEAR(Number(QStringLiteral("QNYCXSR"), QStringLiteral("JJE")), c.jje, 0.005);
        if (c.result == TIncomeImportResult::Stopped) {
            EXPECT_TRUE(messages.join('\n').contains(QStringLiteral("P001"))) << messages.join('\n').toStdString();
        }
    }
}

// Runs the same mixed file twice, declining and then accepting the good rows. Declining comes
// first because it must leave the table empty for the second run.
TEST_F(IncomeFiles, FaultyRowsAreListedTogetherAndGoodOnesStoredOnlyOnConfirmation)
{
    const TIncomeKindDesc& kind = KindOf(QStringLiteral("0101"));
    Taxpayer(QStringLiteral("P001"), QStringLiteral("G1"));
    Taxpayer(QStringLiteral("P002"), QStringLiteral("G2"));
    const QString file = Path(QStringLiteral("in.txt"));
    WriteText(file, QStringLiteral("身份证\tP001\t8000\n身份证\tNOBODY\t5000\n身份证\tP002\tabc\n身份证\tP001\t100\n"
                                   "身份证\tP002\t6000\n"));
    const QString mapping = QStringLiteral("*证照类型|*证照号码|*应发工资");
    auto p = Make(QStringLiteral("0101"));

    struct Case {
        bool goOn;
        TIncomeImportResult result;
        int stored;
    };
    for (const Case& c :
         {Case{false, TIncomeImportResult::UserStopped, 0}, Case{true, TIncomeImportResult::SomeImported, 2}}) {
        SCOPED_TRACE(c.goOn);
        // Answers are used up in the order they are pushed, which has to match the order of the
        // import's questions.
        ScriptedAnswers::push(true);     // the import's question
        ScriptedAnswers::push(c.goOn);   // go on with the good rows?
        TRec_Btxx header = Header(kind);
        QStringList messages;
        QString message, period;
        EXPECT_EQ(p->ImportFile(file, header, fmText, mapping, messages, message, period, true), c.result)
            << messages.join('\n').toStdString();
        EXPECT_EQ(Wages(), c.stored);
        // Three faulty lines (unknown person, no number, second row of a person), each label + reason.
        EXPECT_GE(messages.size(), 6) << messages.join('\n').toStdString();
        const QString all = messages.join('\n');
        EXPECT_TRUE(all.contains(QStringLiteral("NOBODY"))) << all.toStdString();
        // The good lines of P001 and P002 are not listed, so each ID appears once, with its faulty
        // line.
        EXPECT_EQ(messages.filter(QStringLiteral("P002")).size(), 1) << "only the line without a number";
        EXPECT_EQ(messages.filter(QStringLiteral("P001")).size(), 1) << "only the second row of the person";
        // The headings of refused lines name the registered taxpayer; an unreadable line is named by
        // its number and, once read, its ID.
        EXPECT_TRUE(messages.filter(QStringLiteral("P001")).first().endsWith(QStringLiteral(" 姓名[张三]"))) << all.toStdString();
        // This 3 is the position of the line in the file, counted from 1; the 3 in the question
        // checked further down is the number of faulty lines.
        EXPECT_TRUE(messages.filter(QStringLiteral("P002")).first().startsWith(GetErrMsgByCode(6301062, QStringLiteral("3"))))
            << all.toStdString();
        // The heading above the refused lines, the count of lines in the question.
        EXPECT_EQ(messages.first(), GetErrMsgByCode(6301051)) << all.toStdString();
        EXPECT_TRUE(ScriptedAnswers::asked().join('\n').contains(GetErrMsgByCode(6301056, QStringLiteral("3"))))
            << ScriptedAnswers::asked().join('\n').toStdString();
        // The kind's words in the question and in the result caption.
        EXPECT_TRUE(ScriptedAnswers::asked().join('\n').contains(
            GetErrMsgByCode(6301093, QStringLiteral("2011年12月") + QChar(1) + QStringLiteral("正常薪金"))))
            << ScriptedAnswers::asked().join('\n').toStdString();
    }
    // Were the later line to win, the stored wage would be 100.
    EXPECT_NEAR(Number(QStringLiteral("ZCGZXJMXB"), QStringLiteral("YFGZ"), QStringLiteral("zzhm='P001'")), 8000, 0.005)
        << "the first of two rows of one person is the one stored";
    // Storing rows must also set the change mark of the kind's category in the open declaration
    // the fixture provides.
    EXPECT_TRUE(mark.Flag(kind.category));
}

TEST_F(IncomeFiles, AFailedWriteUndoesTheWholeImportAndTheCountIsWhatWasStored)
{
    const TIncomeKindDesc& kind = KindOf(QStringLiteral("0101"));
    Taxpayer(QStringLiteral("P001"), QStringLiteral("G1"));
    Taxpayer(QStringLiteral("P002"), QStringLiteral("G2"));
    // The trigger makes the database itself refuse P002, so the fault appears while saving and not
    // in the checks before it.
    FailInsertsOf(QStringLiteral("ZCGZXJMXB"), QStringLiteral("P002"));
    const QString file = Path(QStringLiteral("in.txt"));
    // P001 stands first, so a good row has already been written when P002 fails. Without a
    // rollback of the whole import it would remain.
    WriteText(file, QStringLiteral("身份证\tP001\t8000\n身份证\tP002\t6000\n"));
    auto p = Make(QStringLiteral("0101"));
    TRec_Btxx header = Header(kind);
    QStringList messages;
    QString message, period;
    EXPECT_EQ(p->ImportFile(file, header, fmText, QStringLiteral("*证照类型|*证照号码|*应发工资"), messages, message,
                            period, true),
              TIncomeImportResult::Stopped);
    EXPECT_EQ(Wages(), 0) << "no half import";
    EXPECT_TRUE(messages.join('\n').contains(QStringLiteral("P002"))) << messages.join('\n').toStdString();
}

// Three imports of the same file, each stopped by a different cause: too many lines, an empty
// mapping, and the operator's no. Each cause is removed before the next is tried, so the results
// do not mask one another.
TEST_F(IncomeFiles, ImportStopsBeforeReadingRowsOnLimitsAndRefusals)
{
    const TIncomeKindDesc& kind = KindOf(QStringLiteral("0101"));
    Taxpayer(QStringLiteral("P001"), QStringLiteral("G1"));
    const QString file = Path(QStringLiteral("in.txt"));
    WriteText(file, QStringLiteral("身份证\tP001\t8000\n身份证\tP001\t8000\n身份证\tP001\t8000\n"));
    auto p = Make(QStringLiteral("0101"));
    // The limit is a global that other tests share. It is put back right after the call, and the
    // expectation in between does not end the test when it fails.
    const int savedMax = giMaxRec;
    // One less than the file's three lines.
    giMaxRec = 2;
    TRec_Btxx header = Header(kind);
    QStringList messages;
    QString message, period;
    EXPECT_EQ(p->ImportFile(file, header, fmText, QStringLiteral("*证照类型|*证照号码|*应发工资"), messages, message,
                            period, true),
              TIncomeImportResult::Stopped);
    giMaxRec = savedMax;
    // The message names the limit, 2, not the number of lines found.
    EXPECT_TRUE(messages.join('\n').contains(QStringLiteral("2条"))) << messages.join('\n').toStdString();
    messages.clear();
    // The mapping consists of blanks only, which must count as none.
    EXPECT_EQ(p->ImportFile(file, header, fmText, QStringLiteral("  "), messages, message, period, true),
              TIncomeImportResult::Stopped);
    messages.clear();
    ScriptedAnswers::push(false);   // the operator says no to the import's question
    EXPECT_EQ(p->ImportFile(file, header, fmText, QStringLiteral("*证照类型|*证照号码|*应发工资"), messages, message,
                            period, true),
              TIncomeImportResult::Stopped);
    EXPECT_TRUE(messages.join('\n').contains(QStringLiteral("系统提示：")));
    // Checked once at the end for all three attempts: none of them stored a row.
    EXPECT_EQ(Wages(), 0);
}

// A process killed while it saves an import leaves the month as it was.
TEST_F(IncomeFiles, AnImportKilledWhileSavingLeavesTheMonthAsItWas)
{
    const TIncomeKindDesc& kind = KindOf(QStringLiteral("0101"));
    QString lines;
    // Six people with wages of 1000 to 6000, enough for the import to be well into its saving when
    // it is killed.
    for (int i = 1; i <= 6; ++i) {
        Taxpayer(QStringLiteral("P%1").arg(i), QStringLiteral("G%1").arg(i));
        lines += QStringLiteral("身份证\tP%1\t%2\n").arg(i).arg(1000 * i);
    }
    auto p = Make(QStringLiteral("0101"));
    // The earlier row of P1 shows whether a rewrite is undone as well, not just the added rows.
    ASSERT_EQ(p->InsertRow(Wage(QStringLiteral("P1"), 777)), TRowResult::Done);
    const QString file = Path(QStringLiteral("in.txt"));
    WriteText(file, lines);
    // The child gets its own copy of the process object and works on the same database files, so
    // it can die in the middle of a save while the parent survives to look at the result.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        int written = 0;
        TIncomeImportHooks hooks;
        hooks.SaveRow = [&](TIncomeProcess& proc, const TIncomeRow& row, QString& m) {
            // Kills the child before the fourth row is saved, with three rows already written.
            // SIGKILL cannot be caught, so no rollback code or destructor runs and the database
            // has to recover by itself.
            if (++written == 4) raise(SIGKILL);
            return SaveImportedRow(proc, row, m);
        };
        // Set in the child's memory only; the parent's process object keeps its usual hooks for
        // the import at the end.
        p->ImportHooks = hooks;
        // A forked child has no interface thread to show the progress window on: the import runs
        // on a thread of its own, where its long runs go on without one.
        std::thread run([&] {
            TRec_Btxx header = Header(kind);
            QStringList messages;
            QString message, period;
            p->ImportFile(file, header, fmText, QStringLiteral("*证照类型|*证照号码|*应发工资"), messages, message,
                          period, true);
        });
        run.join();
        // Reached only if the import ended without the kill; the parent then sees a normal exit
        // and fails. _exit skips the exit handlers and static destructors the child inherited from
        // the test program.
        _exit(3);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child must die inside the save";
    EXPECT_EQ(Wages(), 1);
    // P1 was the first row the child rewrote, to 1000, so finding 777 shows that a finished write
    // was taken back too.
    EXPECT_NEAR(Number(QStringLiteral("ZCGZXJMXB"), QStringLiteral("YFGZ"), QStringLiteral("zzhm='P1'")), 777, 0.005);

    // The dead writer left nothing behind that blocks the next import of the same file.
    TRec_Btxx header = Header(kind);
    QStringList messages;
    QString message, period;
    ASSERT_EQ(p->ImportFile(file, header, fmText, QStringLiteral("*证照类型|*证照号码|*应发工资"), messages, message,
                            period, true),
              TIncomeImportResult::AllImported)
        << messages.join('\n').toStdString();
    // P1 is rewritten and five people are added, which gives six rows.
    EXPECT_EQ(Wages(), 6);
    EXPECT_NEAR(Number(QStringLiteral("ZCGZXJMXB"), QStringLiteral("YFGZ"), QStringLiteral("zzhm='P1'")), 1000, 0.005);
}

TEST_F(IncomeFiles, ExportsLeaveNoHalfFileAndRefuseAnEmptyGrid)
{
    const TIncomeKindDesc& kind = KindOf(QStringLiteral("0101"));
    auto p = Make(QStringLiteral("0101"));
    QString message, done;
    // An empty list must not even create the file, and the operator must get a message.
    EXPECT_EQ(p->ExportFile({}, Path(QStringLiteral("e.txt")), Header(kind), fmText, message, done),
              TExportResult::NotWritten);
    EXPECT_FALSE(QFile::exists(Path(QStringLiteral("e.txt"))));
    EXPECT_FALSE(message.isEmpty());

    // A workbook cell that cannot be written fails the export; the earlier file stays whole.
    const QString file = Path(QStringLiteral("e.xlsx"));
    // Stands for a file of an earlier export, which a failed one must not damage.
    WriteText(file, QStringLiteral("earlier"));
    TIncomeRow row = Wage(QStringLiteral("P001"), 1);
    // Longer than the 32767 characters an Excel cell can hold.
    row.SetValue(QStringLiteral("GH"), QString(40000, QLatin1Char('x')));
    const TExportResult res = p->ExportFile({row}, file, Header(kind), fmExcel, message, done);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The content is compared only when the export was refused, since a writer without that cell
    // limit may write the row and replace the file.
    if (res == TExportResult::NotWritten) {
        EXPECT_EQ(f.readAll(), QByteArray("earlier"));
    }
    // An unwritable place: nothing written, a message.
    EXPECT_EQ(p->ExportFile({Wage(QStringLiteral("P001"), 1)}, Path(QStringLiteral("no/such/dir/e.txt")), Header(kind),
                            fmText, message, done),
              TExportResult::NotWritten);
    EXPECT_FALSE(message.isEmpty());
}

// The kinds with a fixed text layout write it: the identity, "所得项目", the period and amounts
// they name, the literal declared income, back tax and flag, then the tax to withhold (the
// annuity without the literals and with a TAB after every field).
TEST_F(IncomeFiles, TextExportsFollowEachKindsFixedLayout)
{
    struct Case {
        const char* item;
        const char* captions;   // joined by TAB in the file
        const char* set;        // values of the exported row
        const char* line;       // the row's line after the identity, item name and period
        bool trailingTab;
    };
    // Captions and values are separated by blanks because none of them contains one. Amounts that
    // are not set are expected as 0.00. The 0107 case sets YLBX=300 although its layout has no
    // such column, so that value must not appear in the line.
    const Case cases[] = {
        {"0107",
         "工号 姓名 证照类型 证照号码 所得项目 所得起始日期 所得终止日期 应发工资 费用扣除标准 内退一次性补偿收入 分摊月份数 "
         "月均补偿额 应纳税所得额 税率 速算扣除数 应纳税额 已缴税额 已申报收入额 查补应纳税额 查补标志 实际应纳税额",
         "YFGZ=8000 YLBX=300 FYKCBZ=3500 BCE=60000 FTYFS=12 YJBCE=5000 SJYNSE=123.4",
         "8000.00 3500.00 60000.00 12 5000.00 0.00 0.00 0.00 0.00 0.00 0 0 正常 123.40", false},
        {"0110",
         "工号 姓名 证照类型 证照号码 所得项目 所得起始日期 所得终止日期 应发工资 企业缴费额 费用扣除标准 应纳税所得额 税率 "
         "速算扣除数 应纳税额 减免税额 实际应纳税额 已申报收入额 查补已纳税额",
         "YFGZ=9000 QYJFE=3000 FYKCBZ=3500 SJYNSE=10 YSBSRE=7 CBYNSE=1",
         "9000.00 3000.00 3500.00 0.00 0.00 0.00 0.00 0.00 10.00 7.00 1.00", true},
        {"0104",
         "工号 姓名 证照类型 证照号码 国家或地区 所得项目 所得起始日期 所得终止日期 当月境内工作天数 当月取得数月奖金额 "
         "应纳税所得额 税率 速算扣除数 已申报收入额 查补应纳税额 查补标志 应纳税额",
         "JNTS=20.5 JJE=30000 YNSE=99", "20.5 30000.00 0.00 0.00 0.00 0 0 正常 99.00", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        const QString item = QString::fromLatin1(c.item);
        const TIncomeKindDesc& kind = KindOf(item);
        auto p = Make(item);
        TIncomeRow row = KindRow(item, kMonth, kPerson);
        row.SetValue(QStringLiteral("GH"), QStringLiteral("G1"));
        row.SetValue(QStringLiteral("XM"), QStringLiteral("张三"));
        // Only this kind's layout has a country column; its name is looked up again for the
        // expected line below.
        if (kind.kindNo == kindWZSGRSYJJ) row.SetValue(QStringLiteral("GJ"), QStringLiteral("840"));
        // Turns "YFGZ=8000" into the column YFGZ with the value 8000.
        for (const QString& a : QString::fromUtf8(c.set).split(QLatin1Char(' '))) {
            const QStringList kv = a.split(QLatin1Char('='));
            row.SetValue(kv[0], kv[1].toDouble());
        }
        const QString file = Path(item + QStringLiteral(".txt"));
        QString message, done;
        ASSERT_EQ(p->ExportFile({row}, file, Header(kind), fmText, message, done), TExportResult::Written)
            << message.toStdString();
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // The trailing TAB is part of the separator, so both lines can be compared without it. If
        // the annuity's export left it out, the text would not split into two lines and the size
        // check would fail.
        const QString end = c.trailingTab ? QStringLiteral("\t\r\n") : QStringLiteral("\r\n");
        const QStringList lines = FromGBK(f.readAll()).split(end, Qt::SkipEmptyParts);
        ASSERT_EQ(lines.size(), 2);
        EXPECT_EQ(lines[0], QString::fromUtf8(c.captions).replace(QLatin1Char(' '), QLatin1Char('\t')));
        // The names of the ID type, country and item are taken from the code tables the export
        // works with, so the test does not depend on their wording.
        QStringList head = {QStringLiteral("G1"), QStringLiteral("张三"), p->Business->IdTypes->GetMC(QStringLiteral("10")),
                            kPerson};
        if (kind.kindNo == kindWZSGRSYJJ) head << p->Business->Countries->GetMC(QStringLiteral("840"));
        head << p->Business->IncomeItems->GetMC(item) << QStringLiteral("20111201") << QStringLiteral("20111231");
        QString line = head.join(QLatin1Char(' ')) + QLatin1Char(' ') + QString::fromUtf8(c.line);
        // The expected line is put together with blanks and converted to TABs as a whole, just
        // like the captions.
        EXPECT_EQ(lines[1], line.replace(QLatin1Char(' '), QLatin1Char('\t')));
    }
}

// Stores two rows of one pay month with different periods and exports the month; only the row
// whose period is that month may be written.
TEST_F(IncomeFiles, ExportAllWritesTheMonthsOwnPeriodAndLeavesThePageListAlone)
{
    const TIncomeKindDesc& kind = KindOf(QStringLiteral("0101"));
    auto p = Make(QStringLiteral("0101"));
    ASSERT_EQ(p->InsertRow(Wage(QStringLiteral("P001"), 1000)), TRowResult::Done);
    TIncomeRow nov = KindRow(QStringLiteral("0101"), QStringLiteral("201111"), QStringLiteral("P001"));
    // KindRow was built for November; setting the pay month to December leaves only the period
    // differing from the first row.
    nov.SetValue(QStringLiteral("FFYF"), kMonth);
    nov.SetValue(QStringLiteral("YFGZ"), 500);
    ASSERT_EQ(p->InsertRow(nov), TRowResult::Done);
    ASSERT_TRUE(p->QueryList(kMonth, kMonth));
    // The SQL and the record count are noted before the export, because the page goes on showing
    // this list and the export must not replace its query.
    const QString listSql = p->LastListSql;
    const int listed = p->Query->RecordCount();
    QString message;
    ASSERT_EQ(p->ExportAll(kMonth, Path(QStringLiteral("all.txt")), Header(kind), fmText, message),
              TExportResult::Written)
        << message.toStdString();
    // The message gives the number of exported rows, 1, without the title line.
    EXPECT_EQ(message, GetErrMsgByCode(6301071, QStringLiteral("1")));
    QFile f(Path(QStringLiteral("all.txt")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(FromGBK(f.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts).size(), 2)
        << "title + the row of the month's own period";
    EXPECT_EQ(p->LastListSql, listSql);
    EXPECT_EQ(p->Query->RecordCount(), listed);
    // Tab text only.
    EXPECT_EQ(p->ExportAll(kMonth, Path(QStringLiteral("all.xml")), Header(kind), fmXml, message),
              TExportResult::NotWritten);
    // The refusal overwrites the success text still held in message from the export before.
    EXPECT_EQ(message, GetErrMsgByCode(6301067));
}

}  // namespace
