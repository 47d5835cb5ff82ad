// Related-income checks of supplementary and self-check wage rows.
#include "TovrinFixture.h"
#include "Tovrin.h"
#include "c_income_relation.h"

#include <QDate>

using namespace tovrintest;

namespace {

class Relation : public TovrinTest {
protected:
    static double D(int y, int m, int d) { return DateFromQt(QDate(y, m, d)); }
    // The person's annual bonus of November 2011 computed from a low wage of that month: 24000
    // with a wage 2000 under the deduction gives 17500 taxable at 3 %; with 5000 more wage the
    // whole 19000 is taxable at 10 %.
    void NovemberBonus()
    {
        Exec(S("INSERT INTO QNYCXSR (KJYWRBM, XM, ZZLX, ZZHM, SDXM, FFYF, QSRQ, ZZRQ, YFGZ, YLBX, YLOBX, SYBX, ZFGJJ, "
               "QTMSSD, MSXMHJ, BZSSD, FYKCBZ, JJE, YNSSDE, SL, SSKCS, YNSE, JMSE, CBBZ, SJYNSE, GXBZ, ZCYF) VALUES "
               "('A1', '张三', 10, 'P1', '0103', '201111', '2011-11-01', '2011-11-30', 2000, 0, 0, 0, 0, 0, 0, 0, "
               "3500, 19000, 17500, 3, 0, 525, 0, 0, 525, 0, '201111')"));
    }
    int Run(int cbbz, bool foreign, QString& flags, QString& messages, double wage = 5000,
            const QString& payMonth = kMonth, double qsrq = 0, double zzrq = 0)
    {
        if (!qsrq) qsrq = D(2011, 11, 1);
        if (!zzrq) zzrq = D(2011, 11, 30);
        return CheckZCGZXJBBZC(foreign, kAgent, payMonth, 10, S("P1"), qsrq, zzrq, wage, 0, cbbz, flags, messages);
    }
};

TEST_F(Relation, InvalidWageRows)
{
    struct Case {
        const char* name;
        int cbbz;
        QString payMonth;
        double qsrq, zzrq;
        QString message;
    };
    const QList<Case> cases{
        {"neither supplementary nor self-check", 0, kMonth, D(2011, 11, 1), D(2011, 11, 30),
         S("当前数据类型不是补报或自查类型，请检查!")},
        {"supplementary paid in its own period's month", 1, S("201111"), D(2011, 11, 1), D(2011, 11, 30),
         S("补报正常薪金数据所得起始日期只能小于发放月份，请检查!")},
        {"self-check whose period ends after the payment", 2, S("201111"), D(2011, 11, 1), D(2011, 12, 31),
         S("自查正常薪金数据所得起始日期不能大于发放月份!")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString flags, messages;
        EXPECT_EQ(Run(c.cbbz, false, flags, messages, 5000, c.payMonth, c.qsrq, c.zzrq), 2);
        EXPECT_EQ(flags, S("11111"));
        EXPECT_EQ(messages, c.message);
    }
}

TEST_F(Relation, BonusMovedIntoAnotherBracketUntilItsAdjustmentExists)
{
    NovemberBonus();
    QString flags, messages;
    EXPECT_EQ(Run(1, false, flags, messages), 1);
    EXPECT_EQ(flags, S("10100"));
    EXPECT_EQ(messages, S("补报正常薪金数据时，系统检查到您以前录入的[201111]月份全年一次性奖金明细数据可能变动，"
                          "您需要手工新增[201111]月份的补报全年一次性奖金明细数据!"));
    // A self-check says so in its words.
    EXPECT_EQ(Run(2, false, flags, messages), 1);
    EXPECT_TRUE(messages.startsWith(S("自查正常薪金数据时"))) << messages.toStdString();
    // The foreign row checks the bonus too.
    EXPECT_EQ(Run(1, true, flags, messages), 1);
    EXPECT_EQ(flags, S("10100"));
    // A small wage keeps the bracket.
    EXPECT_EQ(Run(1, false, flags, messages, 100), 0);
    EXPECT_EQ(flags, S("00000"));
    EXPECT_TRUE(messages.isEmpty());

    // Once the supplementary bonus row of the payment month exists, nothing is asked.
    Exec(S("INSERT INTO QNYCXSR (KJYWRBM, ZZLX, ZZHM, SDXM, FFYF, QSRQ, ZZRQ, CBBZ, ZCYF) VALUES ('A1', 10, 'P1', "
           "'0103', '201112', '2011-11-01', '2011-11-30', 1, '201112')"));
    EXPECT_EQ(Run(1, false, flags, messages), 0);
    EXPECT_EQ(flags, S("00000"));
}

TEST_F(Relation, ForeignRowsNeverCheckBackPayOrInternalRetirement)
{
    // Internal-retirement and back-pay rows of the period that a regular row would look at.
    Exec(S("INSERT INTO NTBCB (KJYWRBM, ZZLX, ZZHM, SDXM, FFYF, QSRQ, ZZRQ, YFGZ, FYKCBZ, BCE, FTYFS, SL, CBBZ, "
           "ZCYF) VALUES ('A1', 10, 'P1', '0107', '201111', '2011-11-01', '2011-11-30', 1000, 3500, 60000, 10, 3, 0, "
           "'201111')"));
    Exec(S("INSERT INTO BFGZB (KJYWRBM, ZZLX, ZZHM, SDXM, FFYF, QSRQ, ZZRQ, YFGZ, SL, CBBZ, ZCYF) VALUES ('A1', 10, "
           "'P1', '0101', '201111', '2011-11-01', '2011-11-30', 1000, 3, 0, '201111')"));
    QString flags, messages;
    Run(1, true, flags, messages, 50000);
    EXPECT_EQ(flags.at(1), QLatin1Char('0'));
    EXPECT_EQ(flags.at(3), QLatin1Char('0'));
    // The regular row: back pay never reports; the internal retirement does when its rate moves.
    Run(1, false, flags, messages, 50000);
    EXPECT_EQ(flags.at(1), QLatin1Char('0'));
    EXPECT_EQ(flags.at(3), QLatin1Char('1')) << messages.toStdString();
    EXPECT_TRUE(messages.contains(S("内退补偿明细数据可能变动"))) << messages.toStdString();
}

TEST_F(Relation, YearBounds)
{
    TDateTime a = 0, b = 0;
    TIncomeRelation::YearBoundsOf(D(2011, 7, 15), a, b);
    EXPECT_EQ(DateToQt(a), QDate(2011, 1, 1));
    EXPECT_EQ(DateToQt(b), QDate(2011, 12, 31));
}

}  // namespace
