// Several-months bonus of persons without domicile: the new row, rows kept by their own key
// (pay month and declaration flag included), and the import's checks and count.
#include "ProcessFixture.h"

#include "ScriptedAnswers.h"
#include "c_income_files.h"
#include "c_income_foreignprize.h"
#include "f_Encoding.h"

#include <QFile>

using namespace processtest;

namespace {

const QString kTable = QStringLiteral("WZSGRSYJJB");

class ForeignPrizeProcess : public FileProcessTest {
protected:
    static TIncomeRow Bonus(const QString& zzhm, double jje, const QString& ffyf = kMonth)
    {
        TIncomeRow r = KindRow(QStringLiteral("0104"), kMonth, zzhm);
        r.SetValue(QStringLiteral("FFYF"), ffyf);
        r.SetValue(QStringLiteral("GJ"), QStringLiteral("840"));
        r.SetValue(QStringLiteral("JNTS"), 20);
        r.SetValue(QStringLiteral("JJE"), jje);
        return r;
    }
    static TRec_Btxx Header(const QString& month = kMonth) { return FileHeader(QStringLiteral("6"), month); }

};

TEST_F(ForeignPrizeProcess, ANewRowIsAForeignersRowOfThePeriodMonth)
{
    auto p = CreateIncomeProcess(KindOf(QStringLiteral("0104")), kAgent, kMonth, QStringLiteral("201111"), TRunState::Current());
    ASSERT_TRUE(dynamic_cast<TIncomeForeignPrizeProcess*>(p.get()));
    TIncomeRow row = Bonus(QStringLiteral("F001"), 100);
    p->InitRow(row);
    EXPECT_EQ(row.IdType(), 99);
    EXPECT_TRUE(row.IdNumber().isEmpty());
    EXPECT_TRUE(row.Value(QStringLiteral("GH")).toString().isEmpty());
    EXPECT_EQ(row.Value(QStringLiteral("GJ")).toString(), QStringLiteral("840")) << "the country stays";
    EXPECT_NEAR(row.Amount(QStringLiteral("JNTS")), 1, 1e-9);
    EXPECT_NEAR(row.Amount(QStringLiteral("JJE")), 0, 1e-9);
    EXPECT_EQ(row.Value(QStringLiteral("SDXM")).toString(), QStringLiteral("0104"));
    EXPECT_EQ(row.PayMonth(), kMonth);
    EXPECT_EQ(row.PeriodStart(), D(2011, 11, 1));
    EXPECT_EQ(row.PeriodEnd(), D(2011, 11, 30));
}

TEST_F(ForeignPrizeProcess, RowsAreKeptByTheirOwnKey)
{
    auto p = Make(QStringLiteral("0104"));
    ASSERT_EQ(p->InsertRow(Bonus(QStringLiteral("F001"), 30000)), TRowResult::Done);
    TIncomeRow supplementary = Bonus(QStringLiteral("F001"), 500);
    supplementary.SetValue(QStringLiteral("CBBZ"), 1);
    ASSERT_EQ(p->InsertRow(supplementary), TRowResult::Done);
    EXPECT_TRUE(mark.Flag(6));

    // Another pay month of the same period is no duplicate; the same one is.
    QString message;
    EXPECT_TRUE(p->CheckRowExists(Bonus(QStringLiteral("F001"), 0), message));
    EXPECT_EQ(message, GetErrMsgByCode(6306030, QStringLiteral("201112"))) << "the period as YYYYMM";
    EXPECT_FALSE(p->CheckRowExists(Bonus(QStringLiteral("F001"), 0, QStringLiteral("201201")), message));

    // A delete goes by the current mode: in normal mode the normal row goes, whatever flag the
    // row passed in carries, and the supplementary row stays.
    QString err;
    ASSERT_EQ(p->DeleteRow(supplementary, &err), TRowResult::Done) << err.toStdString();
    EXPECT_EQ(Count(kTable, QStringLiteral("cbbz=1")), 1);
    EXPECT_EQ(Count(kTable, QStringLiteral("cbbz=0")), 0);
    ASSERT_EQ(p->InsertRow(Bonus(QStringLiteral("F001"), 30000)), TRowResult::Done);

    // Self-check mode stores the bonus not yet declared.
    SetMode(*p, 2);
    TIncomeRow selfCheck = Bonus(QStringLiteral("F001"), 30000);
    selfCheck.SetValue(QStringLiteral("CBBZ"), 2);
    selfCheck.SetValue(QStringLiteral("YSBSRE"), 20000);
    ASSERT_EQ(p->InsertRow(selfCheck), TRowResult::Done);
    EXPECT_NEAR(Number(kTable, QStringLiteral("JJE"), QStringLiteral("cbbz=2")), 10000, 0.005);
}

TEST_F(ForeignPrizeProcess, ImportChecksThePeriodAndCountsTheRowsWritten)
{
    for (const char* z : {"F001", "F002"}) Taxpayer(QLatin1String(z), QStringLiteral("G"), QStringLiteral("840"), 0);
    Taxpayer(QStringLiteral("C001"), QStringLiteral("GC"));
    const QString file = Path(QStringLiteral("in.txt"));
    WriteText(file, QStringLiteral("身份证\tF001\t20\t30000\n身份证\tC001\t20\t1000\n身份证\tF002\t10\t20000\n"));
    const QString mapping = QStringLiteral("*证照类型|*证照号码|境内工作天数|*奖金额");

    // The period chosen is another month than the file's: every row is refused.
    {
        auto p = CreateIncomeProcess(KindOf(QStringLiteral("0104")), kAgent, kMonth, QStringLiteral("201111"), TRunState::Current());
        ScriptedAnswers::push(true);
        TRec_Btxx header = Header();
        QStringList messages;
        QString message, period;
        EXPECT_EQ(p->ImportFile(file, header, fmText, mapping, messages, message, period, false),
                  TIncomeImportResult::NoValidRow);
        EXPECT_EQ(Count(kTable), 0);
        const QString all = messages.join('\n');
        EXPECT_TRUE(all.contains(GetErrMsgByCode(6301098, kMonth))) << all.toStdString();
    }

    auto p = Make(QStringLiteral("0104"));
    ASSERT_EQ(p->InsertRow(Bonus(QStringLiteral("F001"), 1)), TRowResult::Done);   // replaced by the file's row
    ScriptedAnswers::push(true);   // the import's question
    ScriptedAnswers::push(true);   // go on with the good rows
    TRec_Btxx header = Header();
    QStringList messages;
    QString message, period;
    EXPECT_EQ(p->ImportFile(file, header, fmText, mapping, messages, message, period, true),
              TIncomeImportResult::SomeImported)
        << messages.join('\n').toStdString();
    EXPECT_TRUE(messages.join('\n').contains(QStringLiteral("C001")));
    EXPECT_EQ(message, GetErrMsgByCode(6301058, QStringLiteral("3") + QChar(1) + QStringLiteral("2")));
    EXPECT_EQ(Count(kTable), 2);
    EXPECT_NEAR(Number(kTable, QStringLiteral("JJE"), QStringLiteral("zzhm='F001'")), 30000, 0.005);
    EXPECT_GT(Number(kTable, QStringLiteral("YNSE"), QStringLiteral("zzhm='F002'")), 0);

    // A row that cannot be written undoes the whole save.
    TADOQuery q;
    ASSERT_TRUE(ExecADOQuery(QStringLiteral("delete from WZSGRSYJJB"), q, false));
    FailInsertsOf(kTable, QStringLiteral("F002"));
    ScriptedAnswers::push(true);
    ScriptedAnswers::push(true);
    messages.clear();
    EXPECT_EQ(p->ImportFile(file, header, fmText, mapping, messages, message, period, true),
              TIncomeImportResult::Stopped);
    EXPECT_EQ(Count(kTable), 0);
}

}  // namespace
