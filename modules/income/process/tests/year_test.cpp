// Special industries' whole-year wages: the tax-year period, the list, the import's question and
// deductions, one row per person and year, exports read back, declared rows.
#include "ProcessFixture.h"

#include "ScriptedAnswers.h"
#include "c_income_files.h"
#include "c_income_year.h"
#include "f_Encoding.h"

#include <QDate>
#include <QFile>

using namespace processtest;

namespace {

// The kind code that MakeYear builds its process for and that the export test looks up with
// KindOf; the two must agree, or the export mapping would describe another kind.
const QString kItem = QStringLiteral("0106");
// Headings joined by '|' in the order of the tab-separated fields of the import lines. The line
// 身份证, P1, 120000 therefore supplies document type, number and yearly wage; lines and mapping have
// to change together.
const QString kMapping = QStringLiteral("*证照类型|*证照号码|*年应发工资总额");
// For lines with a fourth field, the deduction. The question test puts 0 there to show that the
// stored deduction does not come from the file.
const QString kMappingWithDeduction = QStringLiteral("*证照类型|*证照号码|*年应发工资总额|费用扣除标准");

// Narrows the common file fixture to yearly rows: the helpers fix the kind, the header month and
// the file name, so that a test states only what it is about.
class YearProcess : public FileProcessTest {
protected:
    // Make returns an owner of the base type, while the tests call year-only methods such as
    // FindYearWage. Ownership is released and taken up again under the derived type; this relies
    // on kItem yielding a TIncomeYearProcess, since the cast gives null for another class.
    static std::unique_ptr<TIncomeYearProcess> MakeYear(const QString& month = kMonth)
    {
        auto p = Make(kItem, month);
        return std::unique_ptr<TIncomeYearProcess>(dynamic_cast<TIncomeYearProcess*>(p.release()));
    }
    // Gives a computed row that is not yet stored; the caller passes it to InsertRow. The default
    // deduction is 12 * 3500 = 42000.
    static TIncomeRow YearRow(TIncomeYearProcess& p, const QString& zzhm, double yfgzze, double fykcbz = 42000)
    {
        TIncomeRow r = p.NewRow();
        r.SetValue(QStringLiteral("GH"), QStringLiteral("G1"));
        r.SetValue(QStringLiteral("XM"), QStringLiteral("张三"));
        r.SetValue(QStringLiteral("ZZLX"), 10);
        r.SetValue(QStringLiteral("ZZHM"), zzhm);
        r.SetValue(QStringLiteral("YFGZZE"), yfgzze);
        r.SetValue(QStringLiteral("FYKCBZ"), fykcbz);
        QString m;
        bool ok = false;
        // The computation comes after the input fields, because it works on what the row holds at
        // that moment. A test that changes an input later has to call CalcRow again, as the export
        // test does.
        p.CalcRow(r, 0, m, ok);
        // EXPECT rather than ASSERT, because a fatal googletest assertion can only stand in a
        // function that returns void.
        EXPECT_TRUE(ok) << m.toStdString();
        return r;
    }
    static TRec_Btxx Header(const QString& month = kMonth) { return FileHeader(QStringLiteral("11"), month); }
    // This overload hides the base method of the same name, hence the qualified call. The file
    // name is fixed, so a test that needs two different files at once cannot write both through
    // it.
    QString WriteLines(const QStringList& lines) { return FileProcessTest::WriteLines(QStringLiteral("in.txt"), lines); }
    // Imports with a header of kMonth whatever month the process was made for. The period text the
    // import hands back is dropped; messages collects the remarks on the rows and message the
    // overall one.
    static TIncomeImportResult Import(TIncomeYearProcess& p, const QString& file, const QString& mapping,
                                      QStringList& messages, QString& message, int mode = fmText)
    {
        TRec_Btxx header = Header();
        QString period;
        return p.ImportFile(file, header, mode, mapping, messages, message, period, true);
    }
    // Selects by document number alone, so the answer is clear only while the person has a single
    // row in the table.
    static double Stored(const QString& column, const QString& zzhm)
    {
        return Number(QStringLiteral("TSHYGZXJB"), column, QStringLiteral("zzhm='%1'").arg(zzhm));
    }
};

TEST_F(YearProcess, ARowCoversTheTaxYearThatItsPayMonthCloses)
{
    // A pay month and the tax year whose first and last day the new row must carry.
    struct Case {
        const char* month;
        int year;
    };
    // December closes its own year, so 201212 gives 2012 and 201112 gives 2011. January and March
    // still belong to the year before: 201201 and 201203 both give 2011.
    for (const Case& c : {Case{"201203", 2011}, Case{"201212", 2012}, Case{"201201", 2011}, Case{"201112", 2011}}) {
        SCOPED_TRACE(c.month);
        auto p = MakeYear(QString::fromLatin1(c.month));
        const TIncomeRow row = p->NewRow();
        EXPECT_EQ(row.PeriodStart(), D(c.year, 1, 1));
        EXPECT_EQ(row.PeriodEnd(), D(c.year, 12, 31));
        EXPECT_EQ(row.Amount(QStringLiteral("BZSSD")), 0);
        EXPECT_EQ(row.Amount(QStringLiteral("FYKCBZ")), 0);
        EXPECT_EQ(row.As<TRec_TSHYGZXJ>().QNBZ, 0);
    }
    // Text that is no month falls back on the first of January of the current year.
    EXPECT_EQ(TIncomeYearProcess::YearFirstDay(QStringLiteral("abcdef")),
              D(QDate::currentDate().year(), 1, 1));

    // Stored under the tax year of its own pay month, with the working month as ZCYF.
    auto p = MakeYear();
    TIncomeRow row = YearRow(*p, kPerson, 120000);
    // The period start and working month set here contradict the pay month on purpose. 201203
    // closes 2011, so the stored row must run from 2011-01-01 to 2011-12-31 with ZCYF 201112, and
    // neither 2012-03-01 nor 209901 may survive the insert.
    row.SetValue(QStringLiteral("FFYF"), QStringLiteral("201203"));
    row.SetValue(QStringLiteral("QSRQ"), D(2012, 3, 1));
    row.SetValue(QStringLiteral("ZCYF"), QStringLiteral("209901"));
    ASSERT_EQ(p->InsertRow(row), TRowResult::Done);
    // date() drops a time part, so the comparison does not depend on how the column stores the
    // day. A count of 1 proves that all three conditions hold for the same row.
    EXPECT_EQ(Count(QStringLiteral("TSHYGZXJB"), QStringLiteral("date(qsrq)='2011-01-01' and date(zzrq)='2011-12-31' "
                                                                 "and zcyf='201112'")),
              1);
    EXPECT_TRUE(mark.Flag(11));
}

TEST_F(YearProcess, TheListHoldsEveryRowOfThePayMonthAndADeclaredMonthIsReadOnly)
{
    auto p = MakeYear();
    ASSERT_EQ(p->InsertRow(YearRow(*p, QStringLiteral("P1"), 120000)), TRowResult::Done);
    ASSERT_EQ(p->InsertRow(YearRow(*p, QStringLiteral("P2"), 90000)), TRowResult::Done);
    EXPECT_TRUE(p->HasMonthRows());
    // The period month 201101 differs from the pay month on purpose: only the pay month may narrow
    // the yearly list.
    ASSERT_TRUE(p->QueryList(kMonth, QStringLiteral("201101")));
    EXPECT_EQ(p->ListedRows().size(), 2) << "whatever period month is given";
    QString message;
    // LoadMonth returns the state and also sets Editable, so both are checked after each change of
    // the data.
    EXPECT_EQ(p->LoadMonth(kMonth, kMonth, message), TIncomeMonthState::OpenRows);
    EXPECT_TRUE(p->Editable);
    // The rows stay as they are; the declaration alone turns the state from OpenRows to
    // DeclaredRows and takes Editable away.
    DeclareMonth(kMonth);
    EXPECT_EQ(p->LoadMonth(kMonth, kMonth, message), TIncomeMonthState::DeclaredRows);
    EXPECT_FALSE(p->Editable);
    // A month with neither rows nor a declaration is a state of its own and must not inherit the
    // declared state loaded just before.
    EXPECT_EQ(p->LoadMonth(QStringLiteral("201201"), QStringLiteral("201201"), message),
              TIncomeMonthState::OpenEmpty);
    // HasMonthRows asks about the month its process was made for, so the rows of kMonth do not
    // count here.
    EXPECT_FALSE(MakeYear(QStringLiteral("201201"))->HasMonthRows());
}

TEST_F(YearProcess, OnePersonHasOneRowAYear)
{
    Taxpayer(kPerson, QStringLiteral("G1"));
    auto p = MakeYear();
    QString month;
    TIncomeRow row = YearRow(*p, kPerson, 120000);
    // The row exists only in memory so far, and the search looks at stored rows.
    EXPECT_FALSE(p->FindYearWage(row, month));
    // January 2012 and kMonth are different pay months of one tax year, 2011, which is what makes
    // the two rows collide.
    auto jan = MakeYear(QStringLiteral("201201"));
    TIncomeRow other = YearRow(*jan, kPerson, 100000);
    other.SetValue(QStringLiteral("FFYF"), QStringLiteral("201201"));
    ASSERT_EQ(jan->InsertRow(other), TRowResult::Done);
    EXPECT_TRUE(p->FindYearWage(row, month));
    // The out parameter names the pay month of the row that was found, not that of the row asked
    // about; the import's refusal needs it for its text.
    EXPECT_EQ(month, QStringLiteral("201201"));

    // An import of the same person and tax year under another pay month is refused ...
    const QString file = WriteLines({QStringLiteral("身份证\t") + kPerson + QStringLiteral("\t120000")});
    QStringList messages;
    QString message;
    // The file has one line, and refusing it leaves nothing to import; hence NoValidRow rather
    // than a partial result.
    EXPECT_EQ(Import(*p, file, kMapping, messages, message), TIncomeImportResult::NoValidRow);
    EXPECT_TRUE(messages.join('\n').contains(GetErrMsgByCode(6301102, QStringLiteral("2012年01月"))))
        << messages.join('\n').toStdString();
    // ... and under the same pay month the stored row is updated, not duplicated.
    ASSERT_EQ(jan->DeleteRow(other), TRowResult::Done);
    // The first pass inserts the row and the second meets it again under the same pay month. Only
    // the count of 1 after both tells an update from a second insert.
    for (int i = 0; i < 2; ++i) {
        messages.clear();
        ASSERT_EQ(Import(*p, file, kMapping, messages, message), TIncomeImportResult::AllImported)
            << messages.join('\n').toStdString();
    }
    EXPECT_EQ(Count(QStringLiteral("TSHYGZXJB")), 1);
}

// The import asks where the year's amounts come from; the kind of person decides the year's
// non-taxable amount where the file does not give it. (The computation always sets FYKCBZ to the
// year's standard deduction.)
TEST_F(YearProcess, TheImportsQuestionDecidesTheYearsAmountsAndDeductions)
{
    // A non-taxable amount of 100 a month in the agent's parameters.
    QString params = QString::fromUtf8(rulestest::kParams1016);
    // The replacement does nothing if the parameter text no longer contains exactly this element;
    // the check of Params->BZSSD below then stops the test before misleading amounts are compared.
    params.replace(QStringLiteral("<BZSSD>0.00</BZSSD>"), QStringLiteral("<BZSSD>100.00</BZSSD>"));
    TADOQuery q;
    // The parameters are stored before MakeYear, so that the process is built with the changed
    // amount.
    ASSERT_TRUE(ExecADOQuery(QStringLiteral("update pzb set XMLWJ = :x where LXID = '1016' and KJYWRBM = :a"), q, false,
                             TDBParams{{QStringLiteral("x"), params.toUtf8()}, {QStringLiteral("a"), kAgent}}));
    Taxpayer(QStringLiteral("CN1"), QStringLiteral("G1"));
    // Nationality 250 and the 0 make this person a foreign taxpayer, as the last test of the file
    // shows, whereas CN1 keeps the defaults.
    Taxpayer(QStringLiteral("FR1"), QStringLiteral("G2"), QStringLiteral("250"), 0);
    auto p = MakeYear();
    ASSERT_NEAR(p->Business->Params->BZSSD, 100, 0.005);
    const QString file = WriteLines({QStringLiteral("身份证\tCN1\t120000\t0"), QStringLiteral("身份证\tFR1\t150000\t0")});
    QStringList messages;
    QString message;

    // An answer is queued before the import that will ask for it. Cancelling has to end in Stopped
    // with the table still empty.
    ScriptedAnswers::push(3);   // 取消
    EXPECT_EQ(Import(*p, file, kMappingWithDeduction, messages, message), TIncomeImportResult::Stopped);
    EXPECT_TRUE(messages.contains(GetErrMsgByCode(6301094)));
    EXPECT_EQ(Count(QStringLiteral("TSHYGZXJB")), 0);
    EXPECT_TRUE(ScriptedAnswers::asked().join('\n').contains(QStringLiteral("没有整年的工资薪金数据")));

    for (int answer : {1, 2}) {   // 是: the file's amounts; 否 without stored wages: the file's too
        SCOPED_TRACE(answer);
        // Clears the rows of the pass before, so that each answer is judged on rows its own import
        // wrote.
        ASSERT_TRUE(ExecADOQuery(QStringLiteral("delete from TSHYGZXJB"), q, false));
        messages.clear();
        ScriptedAnswers::push(answer);
        ASSERT_EQ(Import(*p, file, kMappingWithDeduction, messages, message), TIncomeImportResult::AllImported)
            << messages.join('\n').toStdString();
        // The file has no BZSSD column, so the amount comes from the parameters: 12 * 100 = 1200
        // for CN1, and nothing for the foreign FR1.
        EXPECT_NEAR(Stored(QStringLiteral("BZSSD"), QStringLiteral("CN1")), 1200, 0.005);
        EXPECT_NEAR(Stored(QStringLiteral("BZSSD"), QStringLiteral("FR1")), 0, 0.005);
        EXPECT_NEAR(Stored(QStringLiteral("YFGZZE"), QStringLiteral("CN1")), 120000, 0.005);
        // In 2011 the monthly deduction was 2000 for eight months and 3500 for four: 16000 + 14000
        // = 30000. The 0 in the file is overridden.
        EXPECT_NEAR(Stored(QStringLiteral("FYKCBZ"), QStringLiteral("CN1")), 8 * 2000 + 4 * 3500, 0.005);
    }
}

TEST_F(YearProcess, WithTheAnswerNoTheYearsStoredWagesAreSummed)
{
    Taxpayer(kPerson, QStringLiteral("G1"));
    for (int m = 1; m <= 3; ++m) {
        // The field width of 2 with '0' as filler gives 201101, 201102 and 201103.
        const QString month = QStringLiteral("2011%1").arg(m, 2, 10, QLatin1Char('0'));
        TIncomeRow w = KindRow(QStringLiteral("0101"), month);
        // The three wages belong to different months but share one pay month.
        w.SetValue(QStringLiteral("FFYF"), kMonth);
        w.SetValue(QStringLiteral("YFGZ"), 10000);
        w.SetValue(QStringLiteral("FYKCBZ"), 3500);
        QString err;
        // The temporary business object lives until the end of the full expression, thus
        // throughout the InsertRow call.
        ASSERT_TRUE(w.Rules().InsertRow(*std::make_unique<TIncomeBusiness>(kAgent, kMonth, kMonth, TRunState::Current()), w, &err))
            << err.toStdString();
    }
    auto p = MakeYear();
    // The wage of 1 in the file is a marker: had the import used the file, 1 would be stored
    // instead of the sum 3 * 10000 = 30000.
    const QString file = WriteLines({QStringLiteral("身份证\t") + kPerson + QStringLiteral("\t1")});
    QStringList messages;
    QString message;
    ScriptedAnswers::push(2);   // 否: the stored wages
    ASSERT_EQ(Import(*p, file, kMapping, messages, message), TIncomeImportResult::AllImported)
        << messages.join('\n').toStdString();
    EXPECT_NEAR(Stored(QStringLiteral("YFGZZE"), kPerson), 30000, 0.005);
    // The confirmation says the rows are generated from the database, not read from the file.
    EXPECT_TRUE(ScriptedAnswers::asked().join('\n').contains(
        QStringLiteral("系统将按当前数据库中数据自动生成2011年12月的特殊行业工资薪金数据！")))
        << ScriptedAnswers::asked().join('\n').toStdString();
}

// What the export writes the import reads again: the XML file carries BZSSD, which its reader
// requires; the text keeps the file's deduction.
TEST_F(YearProcess, ExportedRowsImportAgainAsTheyWere)
{
    Taxpayer(kPerson, QStringLiteral("G1"));
    const TIncomeKindDesc& kind = KindOf(kItem);
    for (int mode : {fmXml, fmText}) {
        SCOPED_TRACE(mode);
        auto p = MakeYear();
        TIncomeRow row = YearRow(*p, kPerson, 150000, 40000);
        row.SetValue(QStringLiteral("YLBX"), 1200);
        if (mode == fmXml) row.SetValue(QStringLiteral("BZSSD"), 600);
        QString m;
        bool ok = false;
        // YLBX and perhaps BZSSD were changed after YearRow had computed the row, so the tax is
        // worked out again before storing.
        p->CalcRow(row, 0, m, ok);
        ASSERT_EQ(p->InsertRow(row), TRowResult::Done);
        // The export is fed from the list, not from the row in memory, so the later comparison is
        // between two stored states.
        ASSERT_TRUE(p->QueryList(kMonth, kMonth));
        const QList<TIncomeRow> shown = p->ListedRows();
        ASSERT_EQ(shown.size(), 1);
        const QString file = files.filePath(mode == fmXml ? QStringLiteral("y.xml") : QStringLiteral("y.txt"));
        QString message, done;
        ASSERT_EQ(p->ExportFile(shown, file, Header(), mode, message, done), TExportResult::Written)
            << message.toStdString();
        // Without this delete the import would update the old row, and a value missing from the
        // file could go unnoticed.
        ASSERT_EQ(p->DeleteRow(shown[0]), TRowResult::Done);

        QStringList messages;
        ASSERT_EQ(Import(*p, file, QStringLiteral("1|") + ExportMapping(kind), messages, message, mode),
                  TIncomeImportResult::AllImported)
            << messages.join('\n').toStdString();
        ASSERT_TRUE(p->QueryList(kMonth, kMonth));
        const QList<TIncomeRow> back = p->ListedRows();
        ASSERT_EQ(back.size(), 1);
        // Inputs and computed amounts are both compared, within half a cent, so a lost input also
        // shows up in the tax.
        for (const char* c : {"YFGZZE", "YLBX", "BZSSD", "FYKCBZ", "YYNSSDE", "NYNSE", "SJYNSE"})
            EXPECT_NEAR(back[0].Amount(QLatin1String(c)), shown[0].Amount(QLatin1String(c)), 0.005) << c;
        EXPECT_EQ(back[0].PeriodStart(), D(2011, 1, 1));
        // Empties the table for the next mode, which stores the same person and tax year again.
        ASSERT_EQ(p->DeleteRow(back[0]), TRowResult::Done);
    }
}

TEST_F(YearProcess, AFailedWriteUndoesTheWholeImport)
{
    Taxpayer(QStringLiteral("P1"), QStringLiteral("G1"));
    Taxpayer(QStringLiteral("P2"), QStringLiteral("G2"));
    // P2 stands second in the file, so the failure comes after a row that can be written. The
    // count of 0 shows that P1 is taken back too.
    FailInsertsOf(QStringLiteral("TSHYGZXJB"), QStringLiteral("P2"));
    auto p = MakeYear();
    const QString file = WriteLines({QStringLiteral("身份证\tP1\t120000"), QStringLiteral("身份证\tP2\t120000")});
    QStringList messages;
    QString message;
    EXPECT_EQ(Import(*p, file, kMapping, messages, message), TIncomeImportResult::Stopped);
    EXPECT_EQ(Count(QStringLiteral("TSHYGZXJB")), 0);
    EXPECT_TRUE(messages.join('\n').contains(QStringLiteral("P2"))) << messages.join('\n').toStdString();
}

TEST_F(YearProcess, DeclaredRowAndAllowancesAreLoaded)
{
    auto p = MakeYear();
    TIncomeRow declared = YearRow(*p, kPerson, 120000);
    // Set after YearRow has run CalcRow, so these figures replace the computed ones. They fit
    // together: 5000 - 300 - 100 = 4600.
    rulestest::SetColumns(declared, "NYNSE=5000 YJSE=300 JMSE=100 SJYNSE=4600 ZFBT=800 QTFY=50");
    // The same number is given to DeclareMonth below and ties the row to that declaration.
    declared.SetValue(QStringLiteral("WYSBH"), QStringLiteral("SB0001"));
    ASSERT_EQ(p->InsertRow(declared), TRowResult::Done);
    DeclareMonth(kMonth, QStringLiteral("SB0001"));

    TIncomeRow shown = p->NewRow();
    shown.SetValue(QStringLiteral("ZZLX"), 10);
    shown.SetValue(QStringLiteral("ZZHM"), kPerson);
    // The person's document type and number on the row are the search key; the allowances are
    // filled in from the stored row.
    p->ReadExemptItems(shown);
    EXPECT_NEAR(shown.Amount(QStringLiteral("ZFBT")), 800, 0.005);
    EXPECT_NEAR(shown.Amount(QStringLiteral("QTFY")), 50, 0.005);

    SetMode(*p, 2);
    TIncomeRow row = p->NewRow();
    row.SetValue(QStringLiteral("ZZLX"), 10);
    row.SetValue(QStringLiteral("ZZHM"), kPerson);
    ASSERT_TRUE(p->LoadDeclaredRow(row));
    EXPECT_NEAR(row.DeclaredIncome(), 120000, 0.005);
    // The tax actually paid in the declaration, 4600, comes back as CBYNSE. With the same 5000,
    // 300 and 100 the new SJYNSE is 0, so nothing more is due.
    EXPECT_NEAR(row.Amount(QStringLiteral("CBYNSE")), 4600, 0.005);
    EXPECT_NEAR(row.Amount(QStringLiteral("SJYNSE")), 5000 - 4600 - 300 - 100, 0.005);
    EXPECT_NEAR(row.Amount(QStringLiteral("ZFBT")), 800, 0.005);
    TIncomeRow nobody = p->NewRow();
    nobody.SetValue(QStringLiteral("ZZHM"), QStringLiteral("NOBODY"));
    EXPECT_FALSE(p->LoadDeclaredRow(nobody));
}

TEST_F(YearProcess, ForeignTaxpayersAreToldApart)
{
    Taxpayer(QStringLiteral("CN1"), QStringLiteral("G1"));
    Taxpayer(QStringLiteral("FR1"), QStringLiteral("G2"), QStringLiteral("250"), 0);
    // Nationality 156 as such does not make a person domestic: the 0 in the last argument is
    // enough to count CN2 as foreign.
    Taxpayer(QStringLiteral("CN2"), QStringLiteral("G3"), QStringLiteral("156"), 0);
    auto p = MakeYear();
    EXPECT_FALSE(p->IsForeignTaxpayer(QStringLiteral("10"), QStringLiteral("CN1")));
    EXPECT_TRUE(p->IsForeignTaxpayer(QStringLiteral("10"), QStringLiteral("FR1")));
    EXPECT_TRUE(p->IsForeignTaxpayer(QStringLiteral("10"), QStringLiteral("CN2"))) << "without domicile";
    // An unknown number, or a known one under a document type that does not match, gives false
    // rather than an error.
    EXPECT_FALSE(p->IsForeignTaxpayer(QStringLiteral("10"), QStringLiteral("NOBODY")));
    EXPECT_FALSE(p->IsForeignTaxpayer(QStringLiteral("x"), QStringLiteral("FR1")));
}

}  // namespace
