// The one-off kinds 0107 to 0111: rows, self-check storage, imports and exports, declared months,
// the stock options' year-to-date sums, the annuity's list and deduction, declared-row loading.
#include "ProcessFixture.h"

#include "ScriptedAnswers.h"
#include "c_income_files.h"
#include "c_income_others.h"
#include "f_Encoding.h"

#include <QFile>

using namespace processtest;

namespace {

// One kind of the table: its item, table, amounts of a computable row, the import mapping of
// its template and a file line of those columns (after the ID type and number).
struct Kind {
    // Besides choosing the kind, this text is built into the taxpayers' IDs in several tests, such
    // as P0107, so the kinds do not meet each other's people in the shared register.
    const char* item;
    const char* table;
    const char* amounts;   // a row that computes
    // The items are separated by bars and must match the cells of a line one by one. For 0108 that
    // is five items: the two of the ID and the three cells in line.
    const char* mapping;   // the template's items, in the file's order
    const char* line;      // the cells after "身份证\t<ID number>\t"
    // When set, a regular wage has to be stored before a row is computed or imported, and the
    // tests expect its YFGZ in the row. Without it they check that the row has tax of its own.
    bool needsWage;        // computed with the month's regular wage
};

// The order matters: tests pick kinds by position, with 0 for 0107, 2 for 0109 and 3 for 0110, and
// the list of message codes in the first test follows the same sequence.
const Kind kKinds[] = {
    {"0107", "NTBCB", "BCE=60000 FTYFS=12", "*证照类型|*证照号码|*内退一次性补偿额|*分摊月份数", "60000\t12", true},
    {"0108", "JCHTBCB", "BCE=100000 MZE=50000 GZNX=5", "*证照类型|*证照号码|*补偿额|免征额|*实际工作年限",
     "100000\t50000\t5", false},
    {"0109", "GPQQXQSRMXB", "XQSR=120000 GDYFS=12", "*证照类型|*证照号码|*行权收入|*规定月份数", "120000\t12", false},
    {"0110", "QYNJB", "QYJFE=3000", "*证照类型|*证照号码|*企业缴费额|*减免税额|*所得起始日期|*所得终止日期",
     "3000\t0\t20111201\t20111231", true},
    {"0111", "TQTXBTB", "YCXBTSRE=360000 FTYFS=36", "*证照类型|*证照号码|*一次性补贴额|*分摊月份数", "360000\t36",
     false},
};

// Fixture that runs the same checks over the kinds in kKinds. A round registers a taxpayer, stores
// the month's wage if the kind needs it, gets a row from Computed or a file line from Line, and
// passes it to the process made by MakeOther. Results are read back from the kind's own table, and
// the running mode is the global gsCBBZ, which a test that changes it has to put back.
class OtherKinds : public FileProcessTest {
protected:
    static const TIncomeKindDesc& Desc(const Kind& k) { return KindOf(QString::fromLatin1(k.item)); }
    // The downcast gives null when the factory creates a class not derived from
    // TIncomeOtherProcess; the first test checks for that.
    static std::unique_ptr<TIncomeOtherProcess> MakeOther(const Kind& k)
    {
        auto p = Make(QString::fromLatin1(k.item));
        return std::unique_ptr<TIncomeOtherProcess>(dynamic_cast<TIncomeOtherProcess*>(p.release()));
    }
    // The person's regular wage row of the month.
    static void RegularWage(const QString& zzhm, double yfgz = 8000)
    {
        TIncomeRow r = KindRow(QStringLiteral("0101"), kMonth, zzhm);
        r.SetValue(QStringLiteral("YFGZ"), yfgz);
        r.SetValue(QStringLiteral("FYKCBZ"), 3500);
        r.SetValue(QStringLiteral("YLBX"), 100);
        r.SetValue(QStringLiteral("QTMSSD"), 50);
        // The total of the exempt items has to agree with its parts: 100 of insurance and 50 of
        // other exempt income make 150.
        r.SetValue(QStringLiteral("MSXMHJ"), 150);
        QString err;
        // The row is written through its own rules with a business object made for this call, so
        // storing a wage needs no wage process and leaves the process under test alone.
        TIncomeBusiness biz(kAgent, kMonth, kMonth, TRunState::Current());
        ASSERT_TRUE(r.Rules().InsertRow(biz, r, &err)) << err.toStdString();
    }
    // A new row of the kind for a registered person, its wage loaded and computed.
    static TIncomeRow Computed(TIncomeOtherProcess& p, const Kind& k, const QString& zzhm)
    {
        // The order is fixed: the ID identifies the taxpayer, the wage is loaded for that person,
        // and the amounts are set before CalcRow, which needs both.
        TIncomeRow row = p.NewRow();
        row.SetValue(QStringLiteral("ZZLX"), 10);
        row.SetValue(QStringLiteral("ZZHM"), zzhm);
        QString m;
        // The checks here are EXPECT because an ASSERT returns without a value and does not
        // compile in a function that returns a row.
        EXPECT_TRUE(p.CheckTaxpayer(row, m)) << m.toStdString();
        if (k.needsWage) {
            // Requires that RegularWage was called for this person; otherwise the wage is not
            // found and the row is computed without it.
            EXPECT_EQ(p.LoadMonthWage(row), TMonthWage::Found);
        }
        rulestest::SetColumns(row, k.amounts);
        bool ok = false;
        p.CalcRow(row, 0, m, ok);
        EXPECT_TRUE(ok) << m.toStdString();
        return row;
    }
    static TRec_Btxx Header(const TIncomeKindDesc& kind)
    {
        // A kind with an XML layout takes its header type from that layout, the others take it
        // from the kind's description. The same header then serves text and XML files.
        return FileHeader(IncomeXmlLayout(kind.kindNo) ? IncomeXmlLayout(kind.kindNo)->wjlx : kind.headerKind);
    }
    // The cells are separated by tabs, with the type and number of the ID in front, in the order
    // in which each mapping begins.
    static QString Line(const Kind& k, const QString& zzhm)
    {
        return QStringLiteral("身份证\t") + zzhm + QLatin1Char('\t') + QString::fromUtf8(k.line);
    }
    // The default condition is true for each row, so a call without one counts the whole table.
    static int Rows(const Kind& k, const QString& where = QStringLiteral("1=1"))
    {
        return Count(QString::fromLatin1(k.table), where);
    }
    // The list messages receives the reasons for single lines and message the summary of the run.
    // An empty mapping stands for the kind's template; files written by an export pass their own.
    TIncomeImportResult Import(TIncomeProcess& p, const Kind& k, const QString& file, QStringList& messages,
                               QString& message, int mode = fmText, const QString& mapping = {})
    {
        TRec_Btxx header = Header(Desc(k));
        QString period;
        return p.ImportFile(file, header, mode, mapping.isEmpty() ? QString::fromUtf8(k.mapping) : mapping, messages,
                            message, period, true);
    }
};

TEST_F(OtherKinds, RowsAreStoredComputedUpdatedAndDeletedByTheirKey)
{
    for (const Kind& k : kKinds) {
        SCOPED_TRACE(k.item);
        const TIncomeKindDesc& desc = Desc(k);
        const QString zzhm = QStringLiteral("P") + QString::fromLatin1(k.item);
        Taxpayer(zzhm, QStringLiteral("G") + QString::fromLatin1(k.item));
        if (k.needsWage) RegularWage(zzhm);
        auto p = MakeOther(k);
        ASSERT_NE(p, nullptr) << "the kind's own class";
        TIncomeRow row = Computed(*p, k, zzhm);
        // Computed has loaded the wage of 8000 for the kinds that need it. The others have to show
        // tax from their own amounts.
        if (k.needsWage) {
            EXPECT_NEAR(row.Amount(QStringLiteral("YFGZ")), 8000, 0.005);
        } else {
            EXPECT_GT(row.Amount(QStringLiteral("YNSE")), 0);
        }
        // A deliberately wrong month. InsertRow must overwrite it with the working month, as the
        // condition on zcyf checks.
        row.SetValue(QStringLiteral("ZCYF"), QStringLiteral("209901"));
        // Cleared right before the insert, so that the flag of the kind's category can only have
        // been set by it.
        mark.Clear();
        mark.WYSBH = QStringLiteral("OPEN0001");
        QString error;
        ASSERT_EQ(p->InsertRow(row, false, &error), TRowResult::Done) << error.toStdString();
        EXPECT_TRUE(mark.Flag(desc.category));
        const QString mine = QStringLiteral("zzhm='%1'").arg(zzhm);
        EXPECT_EQ(Rows(k, mine + QStringLiteral(" and zcyf='201112'")), 1) << "ZCYF is the working month";
        QString message;
        EXPECT_TRUE(p->CheckRowExists(row, message));
        // The code is found by the distance of k from the start of the table. That works only
        // while the loop takes k by reference; a copy would have an unrelated address.
        const int existsMsg[] = {6309034, 6310034, 6313019, 6313019, 6309034};   // 0107 … 0111
        EXPECT_EQ(message, GetErrMsgByCode(existsMsg[&k - kKinds], kMonth));
        // The wage brought in YLBX 100, QTMSSD 50 and MSXMHJ 150. Their sum in the stored row must
        // still be 0, not 300.
        if (desc.kindNo == kindNTBC) {
            EXPECT_NEAR(Number(desc.table, QStringLiteral("YLBX+MSXMHJ+QTMSSD"), mine), 0, 0.005)
                << "the wage's exempt items serve the computation only";
        }

        // ListedRows gives what the last load fetched, so the month has to be loaded before the
        // row is taken from the list and changed.
        EXPECT_EQ(p->LoadMonth(kMonth, kMonth, message), TIncomeMonthState::OpenRows);
        EXPECT_TRUE(p->Editable);
        ASSERT_EQ(p->ListedRows().size(), 1);

        TIncomeRow changed = p->ListedRows().first();
        // For 0107 this raises the income from 60000 to 61000. The column name comes from the
        // kind's description, so one line serves the five tables.
        changed.SetValue(desc.incomeColumn, changed.Income() + 1000);
        ASSERT_EQ(p->UpdateRow(changed, false, &error), TRowResult::Done) << error.toStdString();
        EXPECT_NEAR(Number(desc.table, desc.incomeColumn, mine), row.Income() + 1000, 0.005);

        // A delete goes by the current mode, whatever flag the row passed in carries.
        TIncomeRow other = changed;
        other.SetValue(QStringLiteral("CBBZ"), 1);
        EXPECT_EQ(p->DeleteRow(other), TRowResult::Done);
        EXPECT_EQ(Rows(k, mine), 0);
    }
}

// Stored and shown income stay symmetric: YSBSRE is taken off and added back in self-check mode
// only, so saving a shown row never changes it.
TEST_F(OtherKinds, DeclaredIncomeIsAddedAndTakenOffUnderTheSameCondition)
{
    for (const Kind& k : kKinds) {
        for (int mode : {0, 2}) {
            SCOPED_TRACE(std::string(k.item) + " mode " + std::to_string(mode));
            // The mode is set before the process and the row are made, so that both start out in
            // it.
            gsCBBZ = mode;
            const TIncomeKindDesc& desc = Desc(k);
            auto p = MakeOther(k);
            TIncomeRow row = KindRow(desc.itemCode);
            rulestest::SetColumns(row, k.amounts);
            // Comes after SetColumns, which has already filled the same column from the kind's
            // amounts, for example 60000 for 0107.
            row.SetValue(desc.incomeColumn, 1000);
            row.SetValue(QStringLiteral("YSBSRE"), 400);
            ASSERT_EQ(p->InsertRow(row), TRowResult::Done);
            const QString where = QStringLiteral("cbbz=%1").arg(mode);
            // In self-check mode 1000 - 400 = 600 is stored; in the ordinary mode the 1000 stays
            // whole although YSBSRE is filled.
            EXPECT_NEAR(Number(desc.table, desc.incomeColumn, where), mode == 2 ? 600 : 1000, 0.005);
            // Saving twice would expose a one-sided rule: if the 400 were taken off but not added
            // back, or the reverse, the stored income would move by 400 with each round.
            for (int save = 0; save < 2; ++save) {
                ASSERT_TRUE(p->QueryList(kMonth, kMonth));
                const QList<TIncomeRow> shown = p->ListedRows();
                ASSERT_EQ(shown.size(), 1);
                EXPECT_NEAR(shown[0].Income(), 1000, 0.005);
                ASSERT_EQ(p->UpdateRow(shown[0]), TRowResult::Done);
            }
            EXPECT_NEAR(Number(desc.table, desc.incomeColumn, where), mode == 2 ? 600 : 1000, 0.005);
        }
        // The mode is global, so it is put back for the code that runs after this loop.
        gsCBBZ = 0;
    }
}

// Faulty lines of every kind are listed together, the good ones stored in one transaction, and the
// summary counts what was stored.
TEST_F(OtherKinds, TextImportsListFaultyRowsAndStoreTheGoodOnes)
{
    Taxpayer(QStringLiteral("GOOD1"), QStringLiteral("G1"));
    Taxpayer(QStringLiteral("GOOD2"), QStringLiteral("G2"));
    // NOWAGE is registered but gets no regular wage, while ABROAD gets one below, so each of the
    // two people is faulty in one respect only.
    Taxpayer(QStringLiteral("NOWAGE"), QStringLiteral("G3"));
    Taxpayer(QStringLiteral("ABROAD"), QStringLiteral("G4"), QStringLiteral("840"), 0);
    RegularWage(QStringLiteral("GOOD1"));
    RegularWage(QStringLiteral("GOOD2"));
    RegularWage(QStringLiteral("ABROAD"));
    struct Fault {
        const char* item;
        QString line;
        QString reason;   // part of the reason listed
    };
    // One fault for each kind: for 0107 and 0110 a person without the month's wage, for 0108 and
    // 0111 the foreigner, and for 0109, which needs no wage, a number of months below 1.
    const Fault faults[] = {
        {"0107", QStringLiteral("身份证\tNOWAGE\t60000\t12"), GetErrMsgByCode(6301100, QStringLiteral("2011年12月"))},
        {"0108", QStringLiteral("身份证\tABROAD\t100000\t50000\t5"), QStringLiteral("中国籍")},
        {"0109", QStringLiteral("身份证\tNOWAGE\t120000\t0"), QStringLiteral("规定月份数不能小于1")},
        {"0110", QStringLiteral("身份证\tNOWAGE\t3000\t0\t20111201\t20111231"),
         GetErrMsgByCode(6301100, QStringLiteral("2011年12月"))},
        {"0111", QStringLiteral("身份证\tABROAD\t360000\t36"), QStringLiteral("ABROAD")},
    };
    for (const Kind& k : kKinds) {
        SCOPED_TRACE(k.item);
        const Fault* fault = nullptr;
        // The items are C strings, so they are compared by content; comparing the pointers would
        // not be reliable.
        for (const Fault& f : faults)
            if (qstrcmp(f.item, k.item) == 0) fault = &f;
        ASSERT_NE(fault, nullptr);
        // Of the five lines, the second has an unknown person, the third the kind's own fault, and
        // the fourth repeats GOOD1. The first and the last remain, which gives the 2 rows
        // expected.
        const QString file = WriteLines(QStringLiteral("in.txt"),
                                        {Line(k, QStringLiteral("GOOD1")), Line(k, QStringLiteral("NOBODY")),
                                         fault->line, Line(k, QStringLiteral("GOOD1")), Line(k, QStringLiteral("GOOD2"))});
        auto p = MakeOther(k);
        QStringList messages;
        QString message;
        // The answers are queued before the call because the questions come up while the import
        // runs, and they are used in this order.
        ScriptedAnswers::push(true);   // import the month?
        ScriptedAnswers::push(true);   // go on with the good rows?
        ASSERT_EQ(Import(*p, k, file, messages, message), TIncomeImportResult::SomeImported)
            << messages.join('\n').toStdString();
        const QString all = messages.join('\n');
        EXPECT_TRUE(all.contains(QStringLiteral("NOBODY"))) << all.toStdString();
        EXPECT_TRUE(all.contains(fault->reason)) << all.toStdString();
        EXPECT_TRUE(all.contains(GetErrMsgByCode(6301078))) << "the second line of GOOD1: " << all.toStdString();
        EXPECT_EQ(Rows(k), 2);
        // The two numbers of the summary, 5 lines read and 2 stored, are handed to the message as
        // one text with the character 1 between them.
        EXPECT_EQ(message, GetErrMsgByCode(6301058, QStringLiteral("5") + QChar(1) + QStringLiteral("2")));
        // Imported rows are computed with what the kind takes in (the month's wage).
        if (k.needsWage) {
            EXPECT_NEAR(Number(QString::fromLatin1(k.table), QStringLiteral("YFGZ"), QStringLiteral("zzhm='GOOD2'")),
                        8000, 0.005);
        } else {
            // A kind without a wage proves the computation by its tax: the file brings no YNSE, so
            // a value above 0 must have been worked out during the import.
            EXPECT_GT(Number(QString::fromLatin1(k.table), QStringLiteral("YNSE"), QStringLiteral("zzhm='GOOD2'")), 0);
        }
    }
}

TEST_F(OtherKinds, AFailedWriteUndoesTheWholeImport)
{
    for (const Kind& k : kKinds) {
        SCOPED_TRACE(k.item);
        Taxpayer(QStringLiteral("F1") + QString::fromLatin1(k.item), QStringLiteral("F1"));
        Taxpayer(QStringLiteral("F2") + QString::fromLatin1(k.item), QStringLiteral("F2"));
        if (k.needsWage) {
            RegularWage(QStringLiteral("F1") + QString::fromLatin1(k.item));
            RegularWage(QStringLiteral("F2") + QString::fromLatin1(k.item));
        }
        // Both lines are valid and just the write of the second fails, so the first row has
        // already been stored when the import has to be undone.
        FailInsertsOf(QString::fromLatin1(k.table), QStringLiteral("F2") + QString::fromLatin1(k.item));
        const QString file = WriteLines(QStringLiteral("in.txt"), {Line(k, QStringLiteral("F1") + QString::fromLatin1(k.item)),
                                                                   Line(k, QStringLiteral("F2") + QString::fromLatin1(k.item))});
        auto p = MakeOther(k);
        QStringList messages;
        QString message;
        // Stopped differs from a run with faulty lines: no question is asked about going on with
        // the good rows, so no answers are queued here.
        EXPECT_EQ(Import(*p, k, file, messages, message), TIncomeImportResult::Stopped)
            << messages.join('\n').toStdString();
        EXPECT_EQ(Rows(k), 0) << "no half import";
        EXPECT_EQ(message, GetErrMsgByCode(6301059));
    }
}

// What an export writes its import reads back: the same rows, with what the kind takes in again.
TEST_F(OtherKinds, ExportedRowsImportAgainAsTheyWere)
{
    for (const Kind& k : kKinds) {
        const TIncomeKindDesc& desc = Desc(k);
        for (int mode : {fmText, fmXml}) {
            // Kinds without an XML layout have no XML round.
            if (mode == fmXml && !IncomeXmlLayout(desc.kindNo)) continue;
            SCOPED_TRACE(std::string(k.item) + (mode == fmXml ? " xml" : " text"));
            const QString zzhm = QStringLiteral("R") + QString::fromLatin1(k.item);
            // The text round and the XML round use the same person, so the second one must not
            // register the ID or store the wage again.
            if (Count(QStringLiteral("NSRJCXXZB"), QStringLiteral("zzhm='%1'").arg(zzhm)) == 0) {
                Taxpayer(zzhm, QStringLiteral("GR"));
                if (k.needsWage) RegularWage(zzhm, 9000);
            }
            auto p = MakeOther(k);
            ASSERT_EQ(p->InsertRow(Computed(*p, k, zzhm)), TRowResult::Done);
            ASSERT_TRUE(p->QueryList(kMonth, kMonth));
            const QList<TIncomeRow> shown = p->ListedRows();
            ASSERT_EQ(shown.size(), 1);
            const QString file = files.filePath(QStringLiteral("out") + QString::fromLatin1(k.item) +
                                                (mode == fmXml ? QStringLiteral(".xml") : QStringLiteral(".txt")));
            QString message, done;
            if (mode == fmText && !HasTextExport(desc)) {
                // The stock options are entered and imported, never exported as text.
                EXPECT_EQ(p->ExportFile(shown, file, Header(desc), mode, message, done),
                          TExportResult::NotWritten);
                EXPECT_FALSE(QFile::exists(file));
                // The row is removed before moving on, because a further round for this kind
                // expects to find exactly one row in the list.
                ASSERT_EQ(p->DeleteRow(shown[0]), TRowResult::Done);
                continue;
            }
            ASSERT_EQ(p->ExportFile(shown, file, Header(desc), mode, message, done), TExportResult::Written)
                << message.toStdString();
            // With the stored row gone, what is listed after the import can only have come from
            // the file. It would otherwise meet a row with the same key.
            ASSERT_EQ(p->DeleteRow(shown[0]), TRowResult::Done);

            QStringList messages;
            // The file is read with the mapping of the export and not with the template's, because
            // it holds the columns the export wrote.
            ASSERT_EQ(Import(*p, k, file, messages, message, mode, QStringLiteral("1|") + ExportMapping(desc)),
                      TIncomeImportResult::AllImported)
                << messages.join('\n').toStdString();
            ASSERT_TRUE(p->QueryList(kMonth, kMonth));
            const QList<TIncomeRow> back = p->ListedRows();
            ASSERT_EQ(back.size(), 1);
            for (const char* c : {"ZZHM", "GH", "XM", "QSRQ", "ZZRQ"})
                EXPECT_EQ(back[0].Value(QLatin1String(c)), shown[0].Value(QLatin1String(c))) << c;
            // The amounts are found through the row's field types and not by a fixed list, so a
            // further amount column is compared without a change here. The tolerance of 0.005 is
            // half of the smallest money unit of 0.01.
            for (int i = 0; i < shown[0].FieldCount(); ++i)
                if (shown[0].FieldTypeOf(i) == FieldType::Float) {
                    EXPECT_NEAR(back[0].Amount(shown[0].FieldName(i)), shown[0].Amount(shown[0].FieldName(i)), 0.005)
                        << shown[0].FieldName(i).toStdString();
                }
            ASSERT_EQ(p->DeleteRow(back[0]), TRowResult::Done);
        }
    }
}

TEST_F(OtherKinds, ADeclaredMonthIsReadOnly)
{
    DeclareMonth(kMonth);
    for (const Kind& k : kKinds) {
        SCOPED_TRACE(k.item);
        auto p = MakeOther(k);
        QString message;
        // The kind's table is empty, so it is the declaration alone that closes the month.
        EXPECT_EQ(p->LoadMonth(kMonth, kMonth, message), TIncomeMonthState::DeclaredEmpty);
        EXPECT_FALSE(p->Editable);
        // The same process object then loads a month that is not declared. Editable must be set
        // anew by each load and not stay off from the one before.
        EXPECT_EQ(p->LoadMonth(QStringLiteral("201201"), QStringLiteral("201201"), message),
                  TIncomeMonthState::OpenEmpty);
        EXPECT_TRUE(p->Editable);
    }
}

TEST_F(OtherKinds, StockOptionsAreTaxedWithTheYearsEarlierExercises)
{
    const Kind& k = kKinds[2];
    auto p = MakeOther(k);
    // The cast to a reference throws if the object is of another class, so the calls below cannot
    // run on a wrong one.
    auto& stock = dynamic_cast<TIncomeStockProcess&>(*p);
    struct Earlier {
        const char* month;
        int cbbz;
        double xqsr, sjynse;
    };
    // The rows differ in year, month and flag, and each has amounts of its own, so a wrong sum
    // tells which row was wrongly counted or left out.
    for (const Earlier& e : {Earlier{"201012", 0, 99999, 999}, Earlier{"201101", 0, 10000, 100},
                             Earlier{"201103", 1, 20000, 300}, Earlier{"201104", 2, 5000, 50},
                             Earlier{"201105", 0, 70000, 700}}) {
        TIncomeRow r = KindRow(QStringLiteral("0109"), QString::fromLatin1(e.month));
        r.SetValue(QStringLiteral("CBBZ"), e.cbbz);
        r.SetValue(QStringLiteral("XQSR"), e.xqsr);
        r.SetValue(QStringLiteral("SJYNSE"), e.sjynse);
        QString err;
        ASSERT_TRUE(r.Rules().InsertRow(*p->Business, r, &err)) << err.toStdString();
    }
    struct Case {
        const char* month;
        double income, tax;
    };
    // Only months before the given one in the same year count, with any of the three flags. For
    // 201105 that is 10000 + 20000 + 5000 = 35000 of income and 100 + 300 + 50 = 450 of tax;
    // 201112 adds 70000 and 700. The row of 201012 belongs to another year.
    for (const Case& c : {Case{"201101", 0, 0}, Case{"201105", 35000, 450}, Case{"201112", 105000, 1150}}) {
        SCOPED_TRACE(c.month);
        bool ok = false;
        EXPECT_NEAR(stock.GetYearIncomeSum(kAgent, 10, kPerson, QString::fromLatin1(c.month), &ok), c.income, 0.005);
        EXPECT_TRUE(ok);
        EXPECT_NEAR(stock.GetYearTaxSum(kAgent, 10, kPerson, QString::fromLatin1(c.month), &ok), c.tax, 0.005);
        EXPECT_TRUE(ok);
    }

    // A sum that cannot be read refuses: neither the row nor an import goes on without it.
    Taxpayer(kPerson, QStringLiteral("001"));
    TADOQuery q;
    // Renaming the column makes the reading statement fail while the table itself is still there.
    ASSERT_TRUE(ExecADOQuery(QStringLiteral("alter table GPQQXQSRMXB rename column XQSR to XQSR_GONE"), q, false));
    // Starts as true, so the false checked below must have been set by the call.
    bool ok = true;
    // A failed read also gives 0, the same number as a year without earlier exercises. Callers
    // have to look at ok to tell the two apart.
    EXPECT_NEAR(stock.GetYearIncomeSum(kAgent, 10, kPerson, kMonth, &ok), 0, 0.005);
    EXPECT_FALSE(ok);
    TIncomeRow row = KindRow(QStringLiteral("0109"));
    // A marker value: had FillYearSums written its 0 before noticing the failure, the 1 would be
    // gone.
    row.SetValue(QStringLiteral("LJXQSR"), 1);
    QString message;
    EXPECT_FALSE(stock.FillYearSums(row, message));
    EXPECT_FALSE(message.isEmpty());
    EXPECT_NEAR(row.Amount(QStringLiteral("LJXQSR")), 1, 0.005) << "the row stays as it was";
    // The person is registered and the line is valid in itself, so the sum that cannot be read is
    // the one reason left to refuse it.
    const QString file = WriteLines(QStringLiteral("in.txt"), {Line(k, kPerson)});
    QStringList messages;
    EXPECT_EQ(Import(*p, k, file, messages, message), TIncomeImportResult::NoValidRow);
    EXPECT_TRUE(messages.join('\n').contains(QStringLiteral("无法读取"))) << messages.join('\n').toStdString();
}

TEST_F(OtherKinds, StockImportKeepsTwelveMonthsAtMost)
{
    const Kind& k = kKinds[2];
    Taxpayer(kPerson, QStringLiteral("001"));
    auto p = MakeOther(k);
    // The file says 15 months and 12 are stored. A number that is too high is reduced, whereas the
    // 0 in the test of faulty lines is refused.
    const QString file = WriteLines(QStringLiteral("in.txt"), {QStringLiteral("身份证\t") + kPerson + QStringLiteral("\t120000\t15")});
    QStringList messages;
    QString message;
    ASSERT_EQ(Import(*p, k, file, messages, message), TIncomeImportResult::AllImported)
        << messages.join('\n').toStdString();
    EXPECT_NEAR(Number(QStringLiteral("GPQQXQSRMXB"), QStringLiteral("GDYFS")), 12, 0.005);
}

TEST_F(OtherKinds, AnnuityListsEveryPeriodAndKeepsItsDeduction)
{
    const Kind& k = kKinds[3];
    auto p = MakeOther(k);
    for (const char* period : {"201112", "201111"}) {
        TIncomeRow r = KindRow(QStringLiteral("0110"), QString::fromLatin1(period));
        // Both periods are put into pay month 201112, so the second row differs from the first in
        // its period and not in its pay month.
        r.SetValue(QStringLiteral("FFYF"), kMonth);
        r.SetValue(QStringLiteral("QYJFE"), 1000);
        r.SetValue(QStringLiteral("FYKCBZ"), 3500);
        ASSERT_EQ(p->InsertRow(r), TRowResult::Done);
    }
    ASSERT_TRUE(p->QueryList(kMonth, kMonth));
    QList<TIncomeRow> rows = p->ListedRows();
    ASSERT_EQ(rows.size(), 2) << "every period of the pay month";
    EXPECT_TRUE(p->LastListSql.contains(QStringLiteral("ffyf")));
    // The list does not depend on the period, but an incomplete one such as 2011 is still refused.
    EXPECT_FALSE(p->QueryList(kMonth, QStringLiteral("2011")));

    // An update rewrites the amounts but never the stored deduction, which came with the wage.
    rows[0].SetValue(QStringLiteral("FYKCBZ"), 4800);
    rows[0].SetValue(QStringLiteral("QYJFE"), 1200);
    ASSERT_EQ(p->UpdateRow(rows[0]), TRowResult::Done);
    // The two rows share person and pay month, so the start date of the period is used to find the
    // one that was updated.
    const QString updated = QStringLiteral("qsrq='%1'").arg(DateToIso(rows[0].PeriodStart()));
    // The row passed in said 4800, yet the stored 3500 stays, while QYJFE next to it does change
    // to 1200.
    EXPECT_NEAR(Number(QStringLiteral("QYNJB"), QStringLiteral("FYKCBZ"), updated), 3500, 0.005);
    EXPECT_NEAR(Number(QStringLiteral("QYNJB"), QStringLiteral("QYJFE"), updated), 1200, 0.005);

    // Clearing the month clears what the list shows: every period of the pay month, this mode only.
    TIncomeRow other = KindRow(QStringLiteral("0110"), kMonth);
    // A row of another mode in the same pay month. It must survive the clearing, which removes
    // both periods of the current mode although 201112 is the one named.
    other.SetValue(QStringLiteral("CBBZ"), 1);
    ASSERT_EQ(p->InsertRow(other), TRowResult::Done);
    ASSERT_EQ(p->DeleteMonth(kMonth, kMonth), TRowResult::Done);
    EXPECT_EQ(Rows(k, QStringLiteral("cbbz=0")), 0);
    EXPECT_EQ(Rows(k, QStringLiteral("cbbz=1")), 1);
}

// A change of the month's wage recomputes the internal-retirement row and rewrites it as the
// kind stores it: the wage's insurance and exempt items serve the computation only.
TEST_F(OtherKinds, TheWageRecomputationStoresTheInternalRetirementRowAsTheKindDoes)
{
    const Kind& k = kKinds[0];
    Taxpayer(kPerson, QStringLiteral("001"));
    RegularWage(kPerson, 8000);
    auto p = MakeOther(k);
    ASSERT_EQ(p->InsertRow(Computed(*p, k, kPerson)), TRowResult::Done);
    // The tax at a wage of 8000 is kept for comparison; after the wage has risen to 20000 the
    // stored tax must be higher.
    const double tax = Number(QStringLiteral("NTBCB"), QStringLiteral("YNSE"));

    auto wages = Make(QStringLiteral("0101"));
    ASSERT_TRUE(wages->QueryList(kMonth, kMonth));
    TIncomeRow wage = wages->ListedRows().first();
    wage.SetValue(QStringLiteral("YFGZ"), 20000);
    wage.SetValue(QStringLiteral("YLBX"), 400);
    QString m;
    bool ok = false;
    wages->CalcRow(wage, 0, m, ok);
    // The text m receives problems met while the dependent rows are recomputed. The update can
    // succeed and still report some, so it is checked for being empty as well.
    ASSERT_EQ(wages->UpdateRow(wage, true, &m), TRowResult::Done) << m.toStdString();
    ASSERT_TRUE(m.isEmpty()) << m.toStdString();
    EXPECT_NEAR(Number(QStringLiteral("NTBCB"), QStringLiteral("YFGZ")), 20000, 0.005) << "recomputed";
    EXPECT_GT(Number(QStringLiteral("NTBCB"), QStringLiteral("YNSE")), tax);
    // The wage now carries YLBX 400, so a recomputation that wrote the row as it stands in memory
    // would leave that amount in the table.
    for (const char* c : {"YLBX", "YLOBX", "SYBX", "ZFGJJ", "QTMSSD", "MSXMHJ", "BZSSD"})
        EXPECT_NEAR(Number(QStringLiteral("NTBCB"), QLatin1String(c)), 0, 0.005) << c;

    // A wage imported over the stored one recomputes the row as well.
    const QString file = WriteLines(QStringLiteral("w.txt"), {QStringLiteral("身份证\t") + kPerson + QStringLiteral("\t30000")});
    // The file holds regular wages, so the header is that of item 0101 and not that of the kind
    // under test.
    TRec_Btxx header = Header(KindOf(QStringLiteral("0101")));
    QStringList messages;
    QString message, period;
    ASSERT_EQ(wages->ImportFile(file, header, fmText, QStringLiteral("*证照类型|*证照号码|*应发工资"), messages, message,
                                period, true),
              TIncomeImportResult::AllImported)
        << messages.join('\n').toStdString();
    EXPECT_NEAR(Number(QStringLiteral("NTBCB"), QStringLiteral("YFGZ")), 30000, 0.005);
}

// Self-check mode: the person's declared row of the month, per kind.
TEST_F(OtherKinds, DeclaredRowsAreLoadedInSelfCheckMode)
{
    struct Case {
        const char* item;
        const char* declared;   // the declared row's amounts
        // Named for each kind, because the columns taken over besides income and tax differ from
        // one to the next.
        const char* copied;     // a column that is copied
        double sjynse;          // the row's SJYNSE afterwards
    };
    // The expected SJYNSE is YNSE less the SJYNSE already declared, and less YJSE or JMSE where
    // the row has them: 900 - 500 - 30 = 370 for 0107, 800 - 300 - 20 = 480 for 0109.
    const Case cases[] = {
        {"0107", "BCE=60000 YJSE=30 YNSE=900 SJYNSE=500 FTYFS=12", "FTYFS", 900 - 500 - 30},
        {"0108", "BCE=100000 MZE=50000 GZNX=5 YNSE=500 SJYNSE=200", "GZNX", 500 - 200},
        {"0109", "XQSR=120000 GDYFS=12 YNSE=800 JMSE=20 SJYNSE=300 LJXQSR=1000", "LJXQSR", 800 - 300 - 20},
        {"0110", "QYJFE=3000 YFGZ=8000 FYKCBZ=3500 YNSE=300 JMSE=10 SJYNSE=100", "YFGZ", 300 - 100 - 10},
        {"0111", "YCXBTSRE=36000 FTYFS=36 YNSE=1000 SJYNSE=400", "FTYFS", 1000 - 400},
    };
    DeclareMonth(kMonth, QStringLiteral("SB0001"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        const TIncomeKindDesc& desc = KindOf(QString::fromLatin1(c.item));
        const Kind* k = nullptr;
        for (const Kind& x : kKinds)
            if (qstrcmp(x.item, c.item) == 0) k = &x;
        auto p = MakeOther(*k);
        TIncomeRow declared = KindRow(desc.itemCode);
        rulestest::SetColumns(declared, c.declared);
        declared.SetValue(QStringLiteral("WYSBH"), QStringLiteral("SB0001"));
        ASSERT_EQ(p->InsertRow(declared), TRowResult::Done);
        TIncomeRow undeclared = KindRow(desc.itemCode, kMonth, QStringLiteral("OPEN"));
        rulestest::SetColumns(undeclared, c.declared);
        // Same month and amounts but another declaration, and just SB0001 is declared. The load
        // must go by the declaration's number, not by the month alone.
        undeclared.SetValue(QStringLiteral("WYSBH"), QStringLiteral("SB0002"));   // not declared
        ASSERT_EQ(p->InsertRow(undeclared), TRowResult::Done);

        // Switched after both rows are stored, since they have to lie in the table as ordinary
        // rows.
        SetMode(*p, 2);
        TIncomeRow row = p->NewRow();
        row.SetValue(QStringLiteral("ZZLX"), 10);
        row.SetValue(QStringLiteral("ZZHM"), kPerson);
        ASSERT_TRUE(p->LoadDeclaredRow(row));
        EXPECT_NEAR(row.DeclaredIncome(), declared.Income(), 0.005);
        EXPECT_NEAR(row.Amount(QStringLiteral("CBYNSE")), declared.Amount(QStringLiteral("SJYNSE")), 0.005);
        EXPECT_NEAR(row.Amount(QLatin1String(c.copied)), declared.Amount(QLatin1String(c.copied)), 0.005);
        EXPECT_NEAR(row.Amount(QStringLiteral("SJYNSE")), c.sjynse, 0.005);
        // The new row was given nothing but the ID, so the name must have been filled in by the
        // load.
        EXPECT_EQ(row.Value(QStringLiteral("XM")).toString(), QStringLiteral("张三"));

        TIncomeRow other = p->NewRow();
        other.SetValue(QStringLiteral("ZZLX"), 10);
        other.SetValue(QStringLiteral("ZZHM"), QStringLiteral("OPEN"));
        EXPECT_FALSE(p->LoadDeclaredRow(other)) << "a declaration not yet declared gives nothing";
        EXPECT_NEAR(other.DeclaredIncome(), 0, 0.005);
        // Put back inside the loop, because the next kind stores its declared row in the ordinary
        // mode first.
        gsCBBZ = 0;
    }
}

// Internal retirement in a past month never declared: the month's regular wage, whole.
TEST_F(OtherKinds, InternalRetirementFallsBackOnTheMonthsWage)
{
    TIncomeRow wage = KindRow(QStringLiteral("0101"));
    // The income is split into 6000 in YFGZ and 2000 in YSBSRE. The fallback has to put them
    // together again, which gives the 8000 expected below.
    rulestest::SetColumns(wage, "YFGZ=6000 YSBSRE=2000 YLBX=300 BZSSD=40");
    wage.SetValue(QStringLiteral("CBBZ"), 2);
    QString err;
    TIncomeBusiness biz(kAgent, kMonth, kMonth, TRunState::Current());
    ASSERT_TRUE(wage.Rules().InsertRow(biz, wage, &err)) << err.toStdString();
    auto p = MakeOther(kKinds[0]);
    SetMode(*p, 2);
    TIncomeRow row = p->NewRow();
    row.SetValue(QStringLiteral("ZZLX"), 10);
    row.SetValue(QStringLiteral("ZZHM"), kPerson);
    // Set by hand, so that the same month can be tried in both states: first open, when nothing is
    // taken over, then closed.
    p->Business->MonthAccessible = true;
    EXPECT_FALSE(p->LoadDeclaredRow(row));
    EXPECT_NEAR(row.Amount(QStringLiteral("YFGZ")), 0, 0.005) << "a current month takes nothing";
    p->Business->MonthAccessible = false;
    // Still false although the row is now filled with the wage. The result says whether a declared
    // row was found, not whether the row was changed.
    EXPECT_FALSE(p->LoadDeclaredRow(row));
    EXPECT_NEAR(row.Amount(QStringLiteral("YFGZ")), 8000, 0.005);
    EXPECT_NEAR(row.Amount(QStringLiteral("YLBX")), 300, 0.005);
    EXPECT_NEAR(row.Amount(QStringLiteral("BZSSD")), 40, 0.005);
    EXPECT_NEAR(row.DeclaredIncome(), 0, 0.005);
    gsCBBZ = 0;
}

// The import's period check: the kinds whose period comes from the page refuse a period outside
// the payment month; the annuity reads its period from the file.
TEST_F(OtherKinds, APeriodOutsideThePayMonthIsRefused)
{
    Taxpayer(kPerson, QStringLiteral("001"));
    RegularWage(kPerson);
    for (const Kind& k : kKinds) {
        SCOPED_TRACE(k.item);
        // Created directly and not through Make, because the process needs a period, 201111, that
        // differs from the pay month.
        auto p = CreateIncomeProcess(Desc(k), kAgent, kMonth, QStringLiteral("201111"), TRunState::Current());
        const QString file = WriteLines(QStringLiteral("in.txt"), {Line(k, kPerson)});
        QStringList messages;
        QString message;
        const TIncomeImportResult r = Import(*p, k, file, messages, message);
        // The annuity's line has its own dates, 20111201 to 20111231, which lie in the pay month,
        // so the period of the process does not stand in its way.
        if (Desc(k).kindNo == kindQYNJ) {
            EXPECT_EQ(r, TIncomeImportResult::AllImported) << messages.join('\n').toStdString();
        } else {
            EXPECT_EQ(r, TIncomeImportResult::NoValidRow);
            EXPECT_TRUE(messages.contains(GetErrMsgByCode(6301098, kMonth))) << messages.join('\n').toStdString();
        }
    }
}

TEST_F(OtherKinds, TheTaxpayersNameIsAppendedWhenTheRegisterHoldsTheId)
{
    Taxpayer(kPerson, QStringLiteral("001"));
    QString text = QStringLiteral("第1条");
    AppendTaxpayerName(text, kAgent, 10, kPerson);
    EXPECT_EQ(text, QStringLiteral("第1条 姓名[张三]"));
    // Neither call may change the text: the first number is not in the register, and the second is
    // there but under type 10 and not 11. Type and number must both match.
    AppendTaxpayerName(text, kAgent, 10, QStringLiteral("NOBODY"));
    AppendTaxpayerName(text, kAgent, 11, kPerson);
    EXPECT_EQ(text, QStringLiteral("第1条 姓名[张三]"));
}

}  // namespace
