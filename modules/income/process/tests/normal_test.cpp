// Regular wages: month opening, zero rows, copies of an entered month, declared rows.
#include "ProcessFixture.h"

#include "c_income_normal.h"

#include <QApplication>
#include <QLabel>
#include <QTimer>

using namespace processtest;

namespace {

// Fixture for the regular-wage tests. Each test registers employees with Staff, stores rows built
// by Wage through InsertRow, runs one operation of the process and then reads the table ZCGZXJMXB
// with Count and Number, so the stored result is checked and not just the return code. The months
// are texts of year and month, and kMonth is the 201112 that the SQL conditions spell out.
class NormalProcess : public ProcessTest {
protected:
    // Ownership passes from the base pointer to one of the concrete class. The cast gives null
    // when the factory answers item 0101 with another class, so a null result here means the wrong
    // class was created.
    std::unique_ptr<TIncomeNomalProcess> MakeNormal(const QString& month = kMonth)
    {
        auto p = Make(QStringLiteral("0101"), month);
        return std::unique_ptr<TIncomeNomalProcess>(dynamic_cast<TIncomeNomalProcess*>(p.release()));
    }
    // n employees "P001"... of A1 (Chinese with domicile) and one foreigner.
    static void Staff(int n)
    {
        // The number is padded to three digits, so 1 becomes P001; conditions such as zzhm='P002'
        // and the trigger on P005 depend on that form. The second argument is not padded.
        for (int i = 1; i <= n; ++i)
            Taxpayer(QStringLiteral("P%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("G%1").arg(i));
        // The foreigner is registered too but must never show up in the counts: Staff(5) is
        // expected to lead to five zero rows, not six.
        Taxpayer(QStringLiteral("F001"), QStringLiteral("GF"), QStringLiteral("840"), 0);
    }
    // The month given becomes the row's period and its pay month alike. A test that needs a period
    // paid in another month overwrites FFYF afterwards.
    static TIncomeRow Wage(const QString& month, const QString& zzhm, double yfgz)
    {
        TIncomeRow r = KindRow(QStringLiteral("0101"), month, zzhm);
        r.SetValue(QStringLiteral("YFGZ"), yfgz);
        r.SetValue(QStringLiteral("FYKCBZ"), 3500);
        return r;
    }
    // The extra text follows directly after "and", so it must be a complete condition and cannot
    // be empty.
    static QString Regular(const QString& extra) { return QStringLiteral("kjywrbm='A1' and ") + extra; }
};

TEST_F(NormalProcess, OpeningAMonthWithRowsAddsZeroRowsForTheMissingEmployeesOnly)
{
    Staff(3);
    auto p = MakeNormal();
    ASSERT_TRUE(p);
    QString periods, message;
    // Three employees are registered, yet a month without a single row is left empty. The row
    // inserted next is what makes the second opening fill in the others.
    EXPECT_EQ(p->OpenMonth(kMonth, periods, message), TIncomeMonthState::OpenEmpty);
    ASSERT_EQ(p->InsertRow(Wage(kMonth, QStringLiteral("P001"), 9000)), TRowResult::Done);
    // Cleared after the insert, so that the flag checked below can come from the opening alone and
    // not from the row just stored.
    mark.Clear();
    mark.WYSBH = QStringLiteral("OPEN0001");
    EXPECT_EQ(p->OpenMonth(kMonth, periods, message), TIncomeMonthState::ZeroRowsAdded);
    EXPECT_TRUE(mark.Flag(4));
    EXPECT_TRUE(periods.isEmpty());
    // The entered row of P001 and the two added for P002 and P003 make three.
    EXPECT_EQ(Count(QStringLiteral("ZCGZXJMXB"), Regular(QStringLiteral("ffyf='201112'"))), 3);
    EXPECT_EQ(Count(QStringLiteral("ZCGZXJMXB"), QStringLiteral("zzhm='F001'")), 0);
    // A zero row has no wage but still carries the standard deduction.
    EXPECT_NEAR(Number(QStringLiteral("ZCGZXJMXB"), QStringLiteral("FYKCBZ"), QStringLiteral("zzhm='P002'")), 3500,
                0.005);
    EXPECT_EQ(p->OpenMonth(kMonth, periods, message), TIncomeMonthState::OpenRows)
        << "nobody is missing any more";

    // A second period in the same pay month: the pay month's own period is chosen, both listed.
    TIncomeRow nov = Wage(QStringLiteral("201111"), QStringLiteral("P001"), 100);
    // With FFYF overwritten, the period 201111 is paid in 201112, so P001 now has rows of two
    // periods in one pay month. The insert is accepted because the period is part of what tells
    // rows apart.
    nov.SetValue(QStringLiteral("FFYF"), kMonth);
    ASSERT_EQ(p->InsertRow(nov), TRowResult::Done);
    EXPECT_EQ(p->OpenMonth(kMonth, periods, message), TIncomeMonthState::OpenRows);
    EXPECT_EQ(p->PeriodMonth, kMonth);
    EXPECT_EQ(periods, QStringLiteral("201111、201112"));

    // The month is declared without holding a row, which must be told apart from an open empty
    // month: the state differs and editing is off.
    DeclareMonth(QStringLiteral("201110"));
    EXPECT_EQ(p->OpenMonth(QStringLiteral("201110"), periods, message), TIncomeMonthState::DeclaredEmpty);
    EXPECT_FALSE(p->Editable);
}

// An empty month's period follows the latest period entered under another pay month, but never
// lies after the pay month itself (an earlier month entered later, as in back-entry).
TEST_F(NormalProcess, AnEmptyMonthsPeriodNeverLiesAfterItsPayMonth)
{
    // The one stored row is of 201111, so the period that would follow it is 201112. Each case
    // below starts a process for another pay month and asks for its period.
    Staff(1);
    auto later = MakeNormal(QStringLiteral("201111"));
    ASSERT_EQ(later->InsertRow(Wage(QStringLiteral("201111"), QStringLiteral("P001"), 9000)), TRowResult::Done);
    // For pay month 201112 the following period, 201112, is just allowed. For 201105 it would lie
    // seven months after the pay month, so 201105 itself must come out.
    const struct { const char* pay; const char* period; } cases[] = {{"201112", "201112"}, {"201105", "201105"}};
    for (const auto& c : cases) {
        auto p = MakeNormal(QLatin1String(c.pay));
        QString month = QLatin1String(c.pay);
        // The argument goes in as the pay month and comes out as the period, which is why a
        // separate variable is used and the case's own text stays untouched.
        p->GetNextPeriodMonth(month);
        EXPECT_EQ(month, QLatin1String(c.period)) << c.pay;
    }
}

TEST_F(NormalProcess, ZeroRowGenerationCoversEveryEmployeeAcrossBlocks)
{
    Staff(5);
    // A block size of 2 splits the five employees into blocks of 2, 2 and 1, so a loop that
    // forgets the short last block would leave P005 without a row.
    giBlock = 2;
    auto p = MakeNormal();
    // An entered wage that the generation has to replace. If it survived, the check for wages
    // other than zero at the end would find its 7000.
    ASSERT_EQ(p->InsertRow(Wage(kMonth, QStringLiteral("P003"), 7000)), TRowResult::Done);
    TRec_Import rec;
    rec.CurrentYM = kMonth;
    rec.TargetYM = kMonth;
    TProgressText text;
    TProgressPos pos{0};
    ASSERT_TRUE(p->GenerateZeroRows(&rec, text, pos)) << rec.Msg.toStdString();
    EXPECT_EQ(rec.Result, 0);
    // The count covers the whole staff, P003 included, because its old row is replaced and not
    // skipped.
    EXPECT_EQ(rec.Count, 5);
    EXPECT_EQ(pos.load(), 100);
    // Without dependent rows the month is rebuilt: every employee has one zero row.
    EXPECT_EQ(Count(QStringLiteral("ZCGZXJMXB"), Regular(QStringLiteral("ffyf='201112'"))), 5);
    EXPECT_EQ(Count(QStringLiteral("ZCGZXJMXB"), QStringLiteral("yfgz <> 0")), 0);
}

// Opening the month gives the employees still without a row theirs, block by block: whether the
// last block is full or short, each gets exactly one, and a second opening adds none.
TEST_F(NormalProcess, ZeroRowsOnOpeningReachEveryBlockWhetherTheLastIsFullOrShort)
{
    // One row is entered in each round: of 5 employees 4 remain, two full blocks; of 6 employees 5
    // remain, so the last block holds a single one.
    for (const int staff : {5, 6}) {   // 4 and 5 without a row, in blocks of 2
        SCOPED_TRACE(staff);
        TADOQuery q;
        // Both rounds run on the same database. The wages and the register are emptied, since the
        // second round registers P001 to P005 again and counts from nothing.
        ASSERT_TRUE(ExecADOQuery(QStringLiteral("delete from ZCGZXJMXB"), q, false));
        ASSERT_TRUE(ExecADOQuery(QStringLiteral("delete from NSRJCXXZB"), q, false));
        Staff(staff);
        giBlock = 2;
        auto p = MakeNormal();
        ASSERT_EQ(p->InsertRow(Wage(kMonth, QStringLiteral("P002"), 7000)), TRowResult::Done);
        // Unlike GenerateZeroRows, this keeps what is entered: the 7000 of P002 must still be the
        // one wage other than zero afterwards.
        EXPECT_EQ(p->AddZeroRows(kMonth, kMonth), TZeroRowsResult::Added);
        EXPECT_EQ(Count(QStringLiteral("ZCGZXJMXB"), Regular(QStringLiteral("ffyf='201112'"))), staff);
        EXPECT_EQ(Count(QStringLiteral("ZCGZXJMXB"), QStringLiteral("yfgz <> 0")), 1);
        EXPECT_EQ(p->AddZeroRows(kMonth, kMonth), TZeroRowsResult::NoneAdded);
        // Counted without a condition, so a row for the foreigner or a duplicate in another period
        // would be noticed too.
        EXPECT_EQ(Count(QStringLiteral("ZCGZXJMXB")), staff);
    }
}

TEST_F(NormalProcess, AFailingBlockLeavesTheMonthAsItWas)
{
    Staff(5);
    giBlock = 2;
    auto p = MakeNormal();
    // Generation would replace this row. Its return with the full 7000 after the failure shows
    // that the removal is undone together with the inserts.
    ASSERT_EQ(p->InsertRow(Wage(kMonth, QStringLiteral("P001"), 7000)), TRowResult::Done);
    FailInsertsOf(QStringLiteral("ZCGZXJMXB"), QStringLiteral("P005"));   // the last block fails
    TRec_Import rec;
    rec.CurrentYM = kMonth;
    rec.TargetYM = kMonth;
    TProgressText text;
    TProgressPos pos{0};
    EXPECT_FALSE(p->GenerateZeroRows(&rec, text, pos));
    EXPECT_EQ(rec.Result, 1);
    // The blocks before the failing one had room for P001 to P004, so the undo has to reach back
    // over finished blocks and not just the last one.
    EXPECT_EQ(Count(QStringLiteral("ZCGZXJMXB")), 1);
    EXPECT_NEAR(Number(QStringLiteral("ZCGZXJMXB"), QStringLiteral("YFGZ")), 7000, 0.005);

    // Zero rows added on opening: all of them or none.
    EXPECT_EQ(p->AddZeroRows(kMonth, kMonth), TZeroRowsResult::NoneAdded);
    // The failing insert is still set up, so P002 to P004 could be stored but P005 could not. Just
    // the entered row of P001 may remain.
    EXPECT_EQ(Count(QStringLiteral("ZCGZXJMXB"), QStringLiteral("ffyf='201112'")), 1);
}

TEST_F(NormalProcess, CopyTaskCopiesEveryRowAcrossBlocksWithAFreshRowEach)
{
    Staff(5);
    giBlock = 2;
    auto p = MakeNormal();
    // Source rows in an id order unlike their numbers; the second has relief, the others none.
    for (int i : {4, 1, 5, 2, 3}) {
        // Each person gets a wage of their own, from 6000 for P001 to 10000 for P005, so a row
        // copied to the wrong person shows up in the amounts.
        TIncomeRow r = Wage(QStringLiteral("201111"), QStringLiteral("P00%1").arg(i), 5000 + i * 1000);
        // P001 is stored second. If the copy carried one row object on from row to row, the 12
        // would turn up again in rows copied after it.
        if (i == 1) r.SetValue(QStringLiteral("JMSE"), 12);
        ASSERT_EQ(p->InsertRow(r), TRowResult::Done);
    }
    TRec_Import rec;
    // CurrentYM is the month written to and SourceYM the month read from; the checks below look
    // for the result under 201112.
    rec.CurrentYM = kMonth;
    rec.SourceYM = QStringLiteral("201111");
    TProgressText text;
    TProgressPos pos{0};
    ASSERT_TRUE(p->CopyFromMonthTask(&rec, text, pos)) << rec.Msg.toStdString();
    EXPECT_EQ(rec.Result, 0);
    EXPECT_EQ(rec.Count, 5);
    EXPECT_EQ(pos.load(), 100);
    for (int i = 1; i <= 5; ++i) {
        const QString w = QStringLiteral("ffyf='201112' and zzhm='P00%1'").arg(i);
        EXPECT_EQ(Count(QStringLiteral("ZCGZXJMXB"), w), 1) << i;
        EXPECT_NEAR(Number(QStringLiteral("ZCGZXJMXB"), QStringLiteral("YFGZ"), w), 5000 + i * 1000, 0.005) << i;
        EXPECT_NEAR(Number(QStringLiteral("ZCGZXJMXB"), QStringLiteral("JMSE"), w), i == 1 ? 12 : 0, 0.005) << i;
        // Even the lowest wage, 6000, lies above the deduction of 3500, so each copied row must
        // carry some tax once it is computed.
        EXPECT_GT(Number(QStringLiteral("ZCGZXJMXB"), QStringLiteral("YNSE"), w), 0) << "recomputed";
    }
}

TEST_F(NormalProcess, CopyTaskRefusesDuplicateKeysAndRollsBackFailedRows)
{
    Staff(3);
    // With blocks of 2, P001 and P002 fill the first block and P003 falls into the second, so the
    // failure comes after a block has been handled.
    giBlock = 2;
    auto p = MakeNormal();
    for (int i = 1; i <= 3; ++i)
        ASSERT_EQ(p->InsertRow(Wage(QStringLiteral("201111"), QStringLiteral("P00%1").arg(i), 6000)), TRowResult::Done);
    TRec_Import rec;
    rec.CurrentYM = kMonth;
    rec.SourceYM = QStringLiteral("201111");
    TProgressText text;
    TProgressPos pos{0};

    FailInsertsOf(QStringLiteral("ZCGZXJMXB"), QStringLiteral("P003"));
    EXPECT_FALSE(p->CopyFromMonthTask(&rec, text, pos));
    EXPECT_EQ(rec.Result, 1);
    // The message has to name the person whose row failed, since the user has nothing else to find
    // it by.
    EXPECT_TRUE(rec.Msg.contains(QStringLiteral("P003"))) << rec.Msg.toStdString();
    EXPECT_EQ(Count(QStringLiteral("ZCGZXJMXB"), QStringLiteral("ffyf='201112'")), 0) << "nothing of the run stays";

    // A person with rows of two periods in the source month.
    TADOQuery q;
    // The failing insert is a trigger named after its table. It must go before the second part, or
    // the copy would stop at P003 again and the refusal of the duplicate would not be seen.
    ASSERT_TRUE(ExecADOQuery(QStringLiteral("drop trigger fail_ZCGZXJMXB"), q, false));
    // P002 now has the periods 201111 and 201110 in pay month 201111. Copied into a single target
    // period they would become two rows with one key.
    TIncomeRow oct = Wage(QStringLiteral("201110"), QStringLiteral("P002"), 10);
    oct.SetValue(QStringLiteral("FFYF"), QStringLiteral("201111"));
    ASSERT_EQ(p->InsertRow(oct), TRowResult::Done);
    // The record is used again, so its message is emptied to make sure that the text checked next
    // comes from the second run.
    rec.Msg.clear();
    EXPECT_FALSE(p->CopyFromMonthTask(&rec, text, pos));
    EXPECT_TRUE(rec.Msg.contains(QStringLiteral("P002"))) << rec.Msg.toStdString();
    EXPECT_EQ(Count(QStringLiteral("ZCGZXJMXB"), QStringLiteral("ffyf='201112'")), 0);
}

TEST_F(NormalProcess, SetBasedCopyReplacesTheMonthAndCheckDeleteSeesDependents)
{
    Staff(2);
    auto p = MakeNormal();
    ASSERT_EQ(p->InsertRow(Wage(QStringLiteral("201111"), QStringLiteral("P001"), 6100)), TRowResult::Done);
    ASSERT_EQ(p->InsertRow(Wage(QStringLiteral("201111"), QStringLiteral("P002"), 6200)), TRowResult::Done);
    // The target month already holds P001 with a wage of 1. Two rows and a wage of 6100 afterwards
    // show that the copy replaced this row and did not add to it.
    ASSERT_EQ(p->InsertRow(Wage(kMonth, QStringLiteral("P001"), 1)), TRowResult::Done);
    QString message;
    ASSERT_EQ(p->CopyFromMonth(kMonth, kMonth, QStringLiteral("201111"), message), TCopyResult::Done)
        << message.toStdString();
    EXPECT_EQ(Count(QStringLiteral("ZCGZXJMXB"), QStringLiteral("ffyf='201112'")), 2);
    EXPECT_NEAR(Number(QStringLiteral("ZCGZXJMXB"), QStringLiteral("YFGZ"), QStringLiteral("ffyf='201112' and zzhm='P001'")),
                6100, 0.005);

    int count = 0;
    // The count returned is the number of rows the deletion would remove, which the caller can
    // show before anything is deleted.
    EXPECT_EQ(p->CheckDeleteMonth(kMonth, kMonth, count, message), TDeleteCheck::Allowed) << message.toStdString();
    EXPECT_EQ(count, 2);
    // A row of item 0103 for the same person and month depends on the regular wage, so the same
    // question is now refused with a reason.
    TIncomeRow bonus = KindRow(QStringLiteral("0103"), kMonth, QStringLiteral("P001"));
    ASSERT_EQ(Make(QStringLiteral("0103"))->InsertRow(bonus), TRowResult::Done);
    EXPECT_EQ(p->CheckDeleteMonth(kMonth, kMonth, count, message), TDeleteCheck::Refused);
    EXPECT_FALSE(message.isEmpty());
}

TEST_F(NormalProcess, CopyRecomputesAnotherDeductionAndRefusesAPersonEnteredTwiceForThePeriod)
{
    Staff(2);
    auto p = MakeNormal();
    TIncomeRow low = Wage(QStringLiteral("201111"), QStringLiteral("P001"), 6100);
    // The deduction differs from the current standard, so copying the stored amounts unchanged
    // would carry an outdated computation into the new month.
    low.SetValue(QStringLiteral("FYKCBZ"), 2000);
    ASSERT_EQ(p->InsertRow(low), TRowResult::Done);
    ASSERT_EQ(p->InsertRow(Wage(QStringLiteral("201111"), QStringLiteral("P002"), 6200)), TRowResult::Done);
    // The same period entered again under an earlier pay month.
    TIncomeRow again = Wage(QStringLiteral("201111"), QStringLiteral("P002"), 10);
    // Here the period is the same and the pay months differ, the reverse of the duplicate in the
    // copy task's test, where one pay month held two periods.
    again.SetValue(QStringLiteral("FFYF"), QStringLiteral("201110"));
    again.SetValue(QStringLiteral("ZCYF"), QStringLiteral("201110"));
    QString message;
    ASSERT_EQ(p->InsertRow(again, false, &message), TRowResult::Done) << message.toStdString();
    EXPECT_EQ(p->CopyFromMonth(kMonth, kMonth, QStringLiteral("201111"), message), TCopyResult::Failed);
    EXPECT_TRUE(message.contains(QStringLiteral("多条记录")) && message.contains(QStringLiteral("P002")))
        << message.toStdString();
    // The refusal must come before or undo each write: P001 could have been copied, but its row
    // may not stay either.
    EXPECT_EQ(Count(QStringLiteral("ZCGZXJMXB"), QStringLiteral("ffyf='201112'")), 0);

    // Without the second row: the other deduction makes the copy go row by row, each row
    // computed again with the current standard.
    ASSERT_EQ(p->DeleteRow(again), TRowResult::Done);
    ASSERT_EQ(p->CopyFromMonth(kMonth, kMonth, QStringLiteral("201111"), message), TCopyResult::Done)
        << message.toStdString();
    EXPECT_EQ(Count(QStringLiteral("ZCGZXJMXB"), QStringLiteral("ffyf='201112'")), 2);
    // The expected deduction is read from the loaded parameters. With a standard of 3500 the
    // taxable amount is 6100 - 3500 = 2600, while the source's 2000 would give 4100.
    const double standard = p->Business->Params->YZSFYKCS;
    const QString p001 = QStringLiteral("ffyf='201112' and zzhm='P001'");
    EXPECT_NEAR(Number(QStringLiteral("ZCGZXJMXB"), QStringLiteral("FYKCBZ"), p001), standard, 0.005);
    EXPECT_NEAR(Number(QStringLiteral("ZCGZXJMXB"), QStringLiteral("YNSSDE"), p001), 6100 - standard, 0.005);
}

// A copied month keeps each row's deductible donation, whichever way it is copied: in one
// statement, row by row (a dependent row in the month, or another standard deduction in the
// source), or by the recomputing task. Wage 10000, donation 1000 allowed in full: taxable
// 10000 - 3500 - 1000 = 5500, tax 20 % - 555 = 545 (not 6500 and 745). The row-by-row copy
// shows its gauge.
TEST_F(NormalProcess, EveryCopyOfAMonthKeepsTheDeductibleDonation)
{
    Staff(2);
    // The flags choose the way of copying: dependent adds a 0103 row to the target month, task
    // calls CopyFromMonthTask in place of CopyFromMonth, and gauge marks the cases whose progress
    // window is checked.
    const struct {
        const char* name;
        double sourceDeduction;
        bool dependent;
        bool task;
        bool gauge;
    } cases[] = {{"one statement", 3500, false, false, false},
                 {"row by row, dependent row", 3500, true, false, true},
                 {"row by row, other deduction", 2000, false, false, true},
                 {"recomputing task", 2000, false, true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TADOQuery q;
        // The cases share one database, and the way a copy takes depends on what is stored. Rows
        // left by one case, above all its dependent row, could send the next one down another way.
        ASSERT_TRUE(ExecADOQuery(QStringLiteral("delete from ZCGZXJMXB"), q, false));
        ASSERT_TRUE(ExecADOQuery(QStringLiteral("delete from QNYCXSR"), q, false));
        auto p = MakeNormal();
        for (const char* who : {"P001", "P002"}) {
            TIncomeRow src = Wage(QStringLiteral("201111"), QLatin1String(who), 10000);
            src.SetValue(QStringLiteral("FYKCBZ"), c.sourceDeduction);
            src.SetValue(QStringLiteral("SJJZE"), 1000);
            src.SetValue(QStringLiteral("ZYKCJZE"), 1000);
            QString m;
            bool ok = true;
            // The source is computed before it is stored, so the copy in one statement finds
            // finished amounts. With a deduction of 2000 the source has 10000 - 2000 - 1000 = 7000
            // taxable, so those cases reach 5500 only by computing again.
            p->CalcRow(src, 0, m, ok);
            ASSERT_TRUE(ok) << m.toStdString();
            ASSERT_EQ(p->InsertRow(src), TRowResult::Done);
        }
        if (c.dependent)
            ASSERT_EQ(Make(QStringLiteral("0103"))->InsertRow(KindRow(QStringLiteral("0103"), kMonth, QStringLiteral("P002"))),
                      TRowResult::Done);
        QString gaugeTitle, gaugeText;
        QTimer probe;   // the gauge lets pending events run as it comes up
        probe.setSingleShot(true);
        // The copy runs on this thread and returns when it is done, so the window can be looked at
        // only from an event handled during the copy. Title and text are kept in variables for the
        // checks afterwards.
        QObject::connect(&probe, &QTimer::timeout, [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->objectName() == QLatin1String("frm_income_pbar") && w->isVisible()) {
                    gaugeTitle = w->windowTitle();
                    if (auto* l = w->findChild<QLabel*>(QStringLiteral("lbBusinessName"))) gaugeText = l->text();
                }
        });
        // Started right before the copy, so that the first round of events it meets is the one the
        // gauge lets run.
        probe.start(0);
        QString message;
        if (c.task) {
            TRec_Import rec;
            rec.CurrentYM = kMonth;
            rec.SourceYM = QStringLiteral("201111");
            TProgressText text;
            TProgressPos pos{0};
            ASSERT_TRUE(p->CopyFromMonthTask(&rec, text, pos)) << rec.Msg.toStdString();
        } else {
            ASSERT_EQ(p->CopyFromMonth(kMonth, kMonth, QStringLiteral("201111"), message), TCopyResult::Done)
                << message.toStdString();
        }
        // A way of copying that handles no events leaves the timer pending; it is stopped so that
        // it cannot fire later.
        probe.stop();
        for (const char* who : {"P001", "P002"}) {
            const QString w = QStringLiteral("ffyf='201112' and cbbz=0 and zzhm='%1'").arg(QLatin1String(who));
            EXPECT_NEAR(Number(QStringLiteral("ZCGZXJMXB"), QStringLiteral("ZYKCJZE"), w), 1000, 0.005) << who;
            EXPECT_NEAR(Number(QStringLiteral("ZCGZXJMXB"), QStringLiteral("YNSSDE"), w), 5500, 0.005) << who;
            EXPECT_NEAR(Number(QStringLiteral("ZCGZXJMXB"), QStringLiteral("YNSE"), w), 545, 0.005) << who;
        }
        // If no gauge came up, both texts are still empty and the comparisons fail, so they also
        // prove that the window was shown.
        if (c.gauge) {
            EXPECT_EQ(gaugeTitle, QStringLiteral("正常工资薪金收入明细表"));
            EXPECT_EQ(gaugeText, GetErrMsgByCode(6303053, QString(), 1));
        }
    }
}

// A pay month whose rows are of the month before: opened on that period, checked and cleared,
// the shown rows go and nothing else. Rows of that pay month entered in another working month
// get their employees' zero rows of the pay month's own period, which the opening then shows.
TEST_F(NormalProcess, AMonthOfTheEarlierPeriodIsCheckedAndClearedWhole)
{
    Staff(2);
    auto p = MakeNormal();
    // Builds a row of period 201111 paid in 201112. The second argument is the working month it
    // was entered in, which decides below whether an opening adds zero rows.
    auto nov = [&](const QString& zzhm, const QString& zcyf) {
        TIncomeRow r = Wage(QStringLiteral("201111"), zzhm, 5000);
        r.SetValue(QStringLiteral("FFYF"), kMonth);
        r.SetValue(QStringLiteral("ZCYF"), zcyf);
        return r;
    };
    for (const char* z : {"P001", "P002"}) ASSERT_EQ(p->InsertRow(nov(QLatin1String(z), p->WorkMonth)), TRowResult::Done);
    ASSERT_EQ(p->InsertRow(Wage(QStringLiteral("201111"), QStringLiteral("P009"), 1)), TRowResult::Done);   // another pay month
    QString periods, message;
    EXPECT_EQ(p->OpenMonth(kMonth, periods, message), TIncomeMonthState::OpenRows);
    // The pay month has no row of its own period, so the opening settles on the period that is
    // there. The later calls take PeriodMonth from here, so OpenMonth has to come first.
    ASSERT_EQ(p->PeriodMonth, QStringLiteral("201111"));
    EXPECT_TRUE(periods.isEmpty());
    // P009 has the same period but another pay month and must be neither listed nor deleted; it is
    // the one row counted under 201111 after the clearing.
    EXPECT_EQ(p->Query->RecordCount(), 2);
    int count = 0;
    ASSERT_EQ(p->CheckDeleteMonth(kMonth, p->PeriodMonth, count, message), TDeleteCheck::Allowed) << message.toStdString();
    EXPECT_EQ(count, 2);
    ASSERT_EQ(p->DeleteMonth(kMonth, p->PeriodMonth, QString(), &message), TRowResult::Done) << message.toStdString();
    EXPECT_EQ(Count(QStringLiteral("ZCGZXJMXB"), QStringLiteral("ffyf='201112'")), 0);
    EXPECT_EQ(Count(QStringLiteral("ZCGZXJMXB"), QStringLiteral("ffyf='201111'")), 1);
    EXPECT_EQ(p->OpenMonth(kMonth, periods, message), TIncomeMonthState::OpenEmpty)
        << "nothing of the pay month is left";

    // Entered in an earlier working month: the opening adds zero rows and lists both periods.
    for (const char* z : {"P001", "P002"}) ASSERT_EQ(p->InsertRow(nov(QLatin1String(z), QStringLiteral("201111"))), TRowResult::Done);
    EXPECT_EQ(p->OpenMonth(kMonth, periods, message), TIncomeMonthState::ZeroRowsAdded);
    EXPECT_EQ(periods, QStringLiteral("201111、201112"));
    EXPECT_EQ(p->PeriodMonth, kMonth);
    // Four rows lie in the pay month, two of each period, but the list holds just those of the
    // chosen period.
    EXPECT_EQ(p->Query->RecordCount(), 2) << "the zero rows are listed";
    // A deletion takes one period of the pay month, so each of the two has to be cleared by its
    // own call.
    ASSERT_EQ(p->DeleteMonth(kMonth, QStringLiteral("201111"), QString(), &message), TRowResult::Done);
    ASSERT_EQ(p->DeleteMonth(kMonth, kMonth, QString(), &message), TRowResult::Done);
    EXPECT_EQ(Count(QStringLiteral("ZCGZXJMXB"), QStringLiteral("ffyf='201112'")), 0);
}

TEST_F(NormalProcess, SelfCheckLoadsTheDeclaredRow)
{
    auto p = MakeNormal();
    TIncomeRow declared = Wage(kMonth, kPerson, 5000);
    declared.SetValue(QStringLiteral("SJYNSE"), 120);
    // Ties the row to a declaration. The load depends on the state of that declaration, as the two
    // calls before and after DeclareMonth show.
    declared.SetValue(QStringLiteral("WYSBH"), QStringLiteral("SB0001"));
    ASSERT_EQ(p->InsertRow(declared), TRowResult::Done);
    // Switched after the insert, because the declared row has to be stored as an ordinary one
    // before self-check mode reads it.
    SetMode(*p, 2);
    TIncomeRow row = KindRow(QStringLiteral("0101"));
    EXPECT_FALSE(p->LoadDeclaredRow(row)) << "the declaration is not declared yet";
    DeclareMonth(kMonth, QStringLiteral("SB0001"));
    ASSERT_TRUE(p->LoadDeclaredRow(row));
    EXPECT_NEAR(row.Amount(QStringLiteral("YFGZ")), 5000, 0.005);
    EXPECT_NEAR(row.DeclaredIncome(), 5000, 0.005);
    EXPECT_NEAR(row.Amount(QStringLiteral("CBYNSE")), 120, 0.005);
    // The declared row was given no YNSE, so taking off the 120 already declared leaves 0 - 120 =
    // -120.
    EXPECT_NEAR(row.Amount(QStringLiteral("SJYNSE")), -120, 0.005);
    EXPECT_EQ(row.Flag(), 2);
    // Saved in self-check mode, only the undeclared part is stored.
    row.SetValue(QStringLiteral("YFGZ"), 5600);
    // Of the 5600 shown, 5000 are declared already, so 600 is stored. The declared row keeps its
    // own flag, and the condition cbbz=2 picks the new one.
    ASSERT_EQ(p->InsertRow(row), TRowResult::Done);
    EXPECT_NEAR(Number(QStringLiteral("ZCGZXJMXB"), QStringLiteral("YFGZ"), QStringLiteral("cbbz=2")), 600, 0.005);
}

}  // namespace
