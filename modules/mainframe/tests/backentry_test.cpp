// Back-entry: the states, the set-up (months asked first, then one transaction for the range, the
// cleared months and the taxpayer copies), the copies' statements, and the page with its
// transfer into the withholding system.
#include "QuendaFixture.h"

#include "Tessel.h"
#include "TesselTreeList.h"
#include "f_Blgj.h"
#include "f_MainFrame.h"
#include "f_QuendaDialogs.h"
#include "f_SetBlyf.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

using namespace quendatest;

// These entries are declared here by hand. C linkage carries no parameter types, so a definition
// whose parameters change would still link and then go wrong at run time. Change both sides
// together. The tests pass zeros and a null text and, where they look at the result, expect 1.
extern "C" int ShowBlgj(intptr_t, intptr_t, char*);
extern "C" int RefreshHarlox(intptr_t, intptr_t, char*);
extern "C" int ShowMainPage(intptr_t, intptr_t, char*);

namespace {

// SBFS travels in the list of extra columns. In these tests a declaration saved with `sbbz` 1 and
// `sbfk` 3 makes its month count as declared, while 0 and 0 leaves a row that does not.
void Declare(const QString& wysbh, const QString& month, int sbbz, int sbfk, int sblx = 0, int sbfs = 0)
{
    Declaration(wysbh, month, sbbz, sbfk, sblx, {{QStringLiteral("SBFS"), sbfs}});
}

// `n` active taxpayers valid from `from`, with ids counting up.
void Taxpayers(int n, const QString& from, const QString& table = QStringLiteral("NSRJCXXZB"))
{
    // The name column differs between the two tables: XMZW for foreigners, XM otherwise. The
    // comparison ignores case, so either spelling of the table name picks the right column.
    const bool foreign = table.compare(QLatin1String("WJRYJCXXB"), Qt::CaseInsensitive) == 0;
    // The recursion yields 1 to n and so the ids P1 to Pn. Its first row does not depend on n, so
    // n = 0 still inserts P1. Ids restart at P1 on each call: a second call for the same table
    // adds further rows for the same ids. The table and column names are put into the text because
    // they cannot be bound as parameters.
    Exec(QStringLiteral("WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < :n) "
                        "INSERT INTO %1 (KJYWRBM, ZZLX, ZZHM, %2, SDYF, BDYF, NSRZT, SCBZ, DRBZ, GXBZ, WYSBH, CBBZ) "
                        "SELECT :a, 10, 'P' || i, '人员' || i, :f, '999999', 0, 0, 1, 0, 'W', 0 FROM k")
             .arg(table, foreign ? QStringLiteral("XMZW") : QStringLiteral("XM")),
         {{QStringLiteral("a"), kAgent}, {QStringLiteral("n"), n}, {QStringLiteral("f"), from}});
}

}  // namespace

class BackEntryTest : public MainPageFixture {
protected:
    void SetUp() override
    {
        // The values below are globals that outlive a test. The block size decides how many steps
        // LargeCopiesGoInBlocksOnTheRunnersWorker counts, and months left by an earlier test would
        // hide a set-up that fails to fill them or to take them back.
        MainPageFixture::SetUp();
        gdtLocalDBType = 0;
        giBlock = 5000;
        gsBLQSYF.clear();
        gsBLZZYF.clear();
    }
};

// The state depends on two things: whether a month has been declared, and what SFKY says in BLXXB.
// The test changes one at a time and checks the number together with what EnterBackEntry answers
// and tells the user.
TEST_F(BackEntryTest, StatesAndWhatEnteringTells)
{
    QString msg;
    EXPECT_EQ(Quenda::GetBackEntryState(kAgent), 0);
    Exec(QStringLiteral("INSERT INTO BLXXB (KJYWRBM, BLQSYF, BLZZYF, SFKY) VALUES (:a, '202301', '202312', '1')"), kA1);
    EXPECT_EQ(Quenda::GetBackEntryState(kAgent), 0) << "nothing declared yet, even with a range";
    EXPECT_FALSE(Quenda::EnterBackEntry(TRunState::Current(), msg));
    EXPECT_EQ(msg, QStringLiteral("Kelvo首次申报的月份不存在，请先申报！"));

    // With the range already saved, this declaration alone moves the state from 0 to 1, and
    // entering then needs no dialog.
    Declare(QStringLiteral("W1"), QStringLiteral("202401"), 1, 3);
    EXPECT_EQ(Quenda::GetBackEntryState(kAgent), 1);
    EXPECT_TRUE(Quenda::EnterBackEntry(TRunState::Current(), msg));
    // The three months are joined so that one comparison covers them: start 202301, end 202312,
    // first declared month 202401.
    EXPECT_EQ(gsBLQSYF + gsBLZZYF + gsFirstSBYF, QStringLiteral("202301202312202401"));

    // With a declaration present, SFKY '0' means finished (3), an unknown value gives 0, and no
    // row at all gives 2, the state in which entering asks for the months.
    Exec(QStringLiteral("UPDATE BLXXB SET SFKY = '0'"));
    EXPECT_EQ(Quenda::GetBackEntryState(kAgent), 3);
    EXPECT_FALSE(Quenda::EnterBackEntry(TRunState::Current(), msg));
    EXPECT_EQ(msg, QStringLiteral("您已完成历史代扣代缴申报数据采集工作，无须再使用补录数据功能！"));
    Exec(QStringLiteral("UPDATE BLXXB SET SFKY = 'x'"));
    EXPECT_EQ(Quenda::GetBackEntryState(kAgent), 0);
    Exec(QStringLiteral("DELETE FROM BLXXB"));
    EXPECT_EQ(Quenda::GetBackEntryState(kAgent), 2);
    EXPECT_EQ(Quenda::GetFirstDeclareMonth(kAgent), QStringLiteral("202401"));
    // The month after December carries into the next year.
    EXPECT_EQ(Quenda::NextMonth(QStringLiteral("202312")), QStringLiteral("202401"));
}

// The same data goes through a cancelled dialog, two refused ranges and an accepted one, so the
// tables can be compared before and after. The month 202311 has a row in SBZB but does not count
// as declared, which is why the dialog still derives its end month from 202401.
TEST_F(BackEntryTest, SetUpAsksTheMonthsThenSavesClearsAndCopiesInOneGo)
{
    Declare(QStringLiteral("W1"), QStringLiteral("202401"), 1, 3);
    Declare(QStringLiteral("W0"), QStringLiteral("202311"), 0, 0);   // leftover of a back-entry month
    // This detail row points at the leftover declaration W0 and starts with GXBZ 0, so both
    // changes made by the clearing can be seen on it.
    Exec(QStringLiteral("INSERT INTO ZCGZXJMXB (KJYWRBM, ZZLX, ZZHM, SDXM, QSRQ, ZZRQ, FFYF, ZCYF, CBBZ, WYSBH, GXBZ) "
                        "VALUES (:a, 10, 'P1', '0101', '2023-11-01', '2023-11-30', '202311', '202311', 0, 'W0', 0)"),
         kA1);
    // The self-check lies in 202212, exactly the earliest month tried below. A range starting in
    // 202301 would miss it, while one starting in 202212 includes it.
    Exec(QStringLiteral("INSERT INTO SBFB (KJYWRBM, WYSBH, SBYF, SDYF, SBZT) VALUES (:a, 'Z1', '202403', '202212', 2)"), kA1);
    // Both groups are valid in 202401, the first declared month. The first group begins earlier,
    // in 202305, so the set-up has to move its start month.
    Taxpayers(3, QStringLiteral("202305"));
    Taxpayers(2, QStringLiteral("202401"), QStringLiteral("WJRYJCXXB"));
    Exec(QStringLiteral("UPDATE NSRJCXXZB SET NSRZT = 1 WHERE ZZHM = 'P3'"));   // not active: not copied

    // cancelled: nothing stays
    Quenda::SetQuendaDialogHook([](QDialog& d) { QTest::mouseClick(dynamic_cast<Quenda::Tfrm_SetBlyf&>(d).sBtnCance, Qt::LeftButton); });
    // A cancel returns false with an empty message, which lets the caller tell it from a failure
    // that has something to say.
    QString msg;
    EXPECT_FALSE(Quenda::EnterBackEntry(TRunState::Current(), msg));
    EXPECT_TRUE(msg.isEmpty());
    EXPECT_EQ(Count(QStringLiteral("BLXXB")), 0);
    EXPECT_EQ(Count(QStringLiteral("NSRJCXXZB")), 3);

    // the dialog: the end month is the month before the first declared one, the start its January;
    // a start after the end and a range holding a self-check are refused, then 2022-12 .. 2023-12
    int step = 0;
    // The hook runs while EnterBackEntry waits for the dialog, so the whole conversation must
    // happen inside it and must end with an accepted click. An answer is queued before each click,
    // ready for the box that click brings up.
    Quenda::SetQuendaDialogHook([&](QDialog& d) {
        auto& dlg = dynamic_cast<Quenda::Tfrm_SetBlyf&>(d);
        EXPECT_EQ(dlg.edtEnd->text(), QStringLiteral("2023年12月"));
        EXPECT_FALSE(dlg.edtEnd->isEnabled());
        EXPECT_EQ(dlg.dtpStart->date(), QDate(2023, 1, 1));
        // 2024-02 lies after the fixed end month 2023-12, so this click has to be refused with the
        // dialog still open.
        dlg.dtpStart->setDate(QDate(2024, 2, 1));
        ScriptedAnswers::push(true);
        QTest::mouseClick(dlg.sBtnClose, Qt::LeftButton);
        EXPECT_TRUE(dlg.isVisible());
        EXPECT_EQ(dlg.dtpStart->date(), QDate(2023, 1, 1)) << "back to the end year's January";
        dlg.dtpStart->setDate(QDate(2022, 12, 1));
        ScriptedAnswers::push(true);
        QTest::mouseClick(dlg.sBtnClose, Qt::LeftButton);
        EXPECT_TRUE(dlg.isVisible());
        // Removing the self-check while the dialog is open lets the same start month pass on the
        // next click, which shows that the check reads the table again.
        Exec(QStringLiteral("DELETE FROM SBFB"));
        ScriptedAnswers::push(true);
        QTest::mouseClick(dlg.sBtnClose, Qt::LeftButton);
        // Counted after the last click, so the value 1 below means that the hook ran once and to
        // its end.
        ++step;
    });
    // Cleared so that the questions checked below come from this run.
    ScriptedAnswers::clear();
    EXPECT_TRUE(Quenda::EnterBackEntry(TRunState::Current(), msg)) << msg.toStdString();
    EXPECT_EQ(step, 1);
    EXPECT_TRUE(Asked().contains(QStringLiteral("补录起始月份不能超过补录终止月份！")));
    EXPECT_TRUE(Asked().contains(QStringLiteral("补录的起止月份中存在自查，不能补录。")));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT BLQSYF || '-' || BLZZYF || '-' || SFKY FROM BLXXB")).toString(),
              QStringLiteral("202212-202312-1"));
    EXPECT_EQ(gsBLQSYF + gsBLZZYF + gsFirstSBYF, QStringLiteral("202212202312202401"));
    // the leftover month: its declaration gone, its rows undeclared and changed
    EXPECT_EQ(Count(QStringLiteral("SBZB"), QStringLiteral("WYSBH = 'W0'")), 0);
    // The result "/1" is an empty WYSBH followed by GXBZ 1: the row is kept, but it no longer
    // belongs to a declaration.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT WYSBH || '/' || GXBZ FROM ZCGZXJMXB")).toString(), QStringLiteral("/1"));
    EXPECT_EQ(Count(QStringLiteral("SBZB"), QStringLiteral("WYSBH = 'W1'")), 1);
    // the active taxpayers begin in the first declared month, and copies cover the back-entry period
    EXPECT_EQ(Count(QStringLiteral("NSRJCXXZB"), QStringLiteral("SDYF = '202401' AND NSRZT = 0")), 2);
    // The copies end in 202312, the month before the originals begin, so the two periods of one
    // person do not overlap. They carry no declaration and are marked as changed.
    EXPECT_EQ(Count(QStringLiteral("NSRJCXXZB"),
                    QStringLiteral("SDYF = '202212' AND BDYF = '202312' AND GXBZ = 1 AND WYSBH = '' AND CBBZ = 0")),
              2);
    EXPECT_EQ(Count(QStringLiteral("WJRYJCXXB"), QStringLiteral("SDYF = '202212' AND BDYF = '202312'")), 2);
    EXPECT_EQ(Quenda::GetBackEntryState(kAgent), 1);
}

// Both failures have to leave the database and the month globals as they were. The first happens
// before there is anything to copy, the second in the middle of the transaction.
TEST_F(BackEntryTest, SetUpWithoutTaxpayersOrWithAFailedCopyLeavesNothing)
{
    Declare(QStringLiteral("W1"), QStringLiteral("202401"), 1, 3);
    QString msg;
    // Called directly with its months, so no dialog is involved and no hook is needed.
    EXPECT_FALSE(Quenda::RunBackEntrySetup(TRunState::Current(), QStringLiteral("202301"), QStringLiteral("202312"), msg));
    EXPECT_EQ(msg, QStringLiteral("首次申报月份（2024年01月）没有可以初始化的纳税人基础信息，不能进行补录！"));
    EXPECT_EQ(Count(QStringLiteral("BLXXB")), 0);

    EXPECT_TRUE(gsBLQSYF.isEmpty() && gsBLZZYF.isEmpty()) << "the months of a failed set-up do not stay";
    Taxpayers(2, QStringLiteral("202401"));
    Exec(QStringLiteral("DROP TABLE WJRYJCXXB"));   // the foreigners' step fails after the taxpayers were copied
    EXPECT_FALSE(Quenda::RunBackEntrySetup(TRunState::Current(), QStringLiteral("202301"), QStringLiteral("202312"), msg));
    EXPECT_TRUE(msg.startsWith(QStringLiteral("初始化外籍人员基础信息失败！"))) << msg.toStdString();
    EXPECT_EQ(Count(QStringLiteral("BLXXB")), 0);
    // Two rows are the originals. Had the first copy step outlived the failure of the second,
    // there would be four.
    EXPECT_EQ(Count(QStringLiteral("NSRJCXXZB")), 2);
    // No BLXXB row was left behind, so the state is again the one that asks for the months.
    EXPECT_EQ(Quenda::GetBackEntryState(kAgent), 2);
}

// The row count is chosen to leave a partial last block: 12001 rows at 5000 a block make 5000,
// 5000 and 2001. The copy step is tested alone first and then as part of the complete set-up.
TEST_F(BackEntryTest, LargeCopiesGoInBlocksOnTheRunnersWorker)
{
    Declare(QStringLiteral("W1"), QStringLiteral("202401"), 1, 3);
    Taxpayers(12001, QStringLiteral("202401"));
    Taxpayers(150, QStringLiteral("202401"), QStringLiteral("WJRYJCXXB"));
    // CopyTaxpayers is given no months here, so the globals are set by hand. RunBackEntrySetup
    // further down receives its range as arguments.
    gsFirstSBYF = QStringLiteral("202401");
    gsBLQSYF = QStringLiteral("202301");
    gsBLZZYF = QStringLiteral("202312");

    // the steps themselves: three blocks of 5000
    {
        // The trial copy lives in its own transaction and block. Without the rollback its 12001
        // copies would still be there for the second run, and the counts after it would be wrong.
        TDBTransaction tran;
        QStringList positions;
        QString msg;
        // Starts as true, so that false afterwards proves the step has set it.
        bool none = true;
        Quenda::TInitNsrInfo info(TRunState::Current());
        ASSERT_TRUE(info.CopyTaxpayers(msg, [&](int p) { positions << QString::number(p); }, none)) << msg.toStdString();
        EXPECT_FALSE(none);
        // Progress is a whole percentage, cut and not rounded: 1 of 3 gives 33, 2 of 3 gives 66, 3
        // of 3 gives 100.
        EXPECT_EQ(positions, (QStringList{"33", "66", "100"}));
        EXPECT_EQ(Count(QStringLiteral("NSRJCXXZB"), QStringLiteral("SDYF = '202301'")), 12001);
        tran.Rollback();
    }
    // the whole set-up behind the progress window: every copy in the one transaction
    QString msg;
    ASSERT_TRUE(Quenda::RunBackEntrySetup(TRunState::Current(), QStringLiteral("202301"), QStringLiteral("202312"), msg)) << msg.toStdString();
    EXPECT_EQ(Count(QStringLiteral("NSRJCXXZB"), QStringLiteral("SDYF = '202301' AND BDYF = '202312'")), 12001);
    // Twice 12001: each original is still there beside its copy.
    EXPECT_EQ(Count(QStringLiteral("NSRJCXXZB"), QStringLiteral("SDYF = '202301'")) +
                  Count(QStringLiteral("NSRJCXXZB"), QStringLiteral("SDYF = '202401'")),
              24002);
    EXPECT_EQ(Count(QStringLiteral("WJRYJCXXB"), QStringLiteral("SDYF = '202301'")), 150);
    EXPECT_EQ(Count(QStringLiteral("BLXXB")), 1);
    // Level 0 shows that the set-up has closed the transaction it opened.
    EXPECT_EQ(DBTranLevel(), 0);
}

// The statements are checked as text, with the database type passed in, so no fixture and no
// database are needed.
TEST(BackEntryStatements, OtherDatabaseTypesTakeTheirIdsAndBlocksRight)
{
    // Type 3 has to name the ID column and fill it from a sequence in the same position of the
    // SELECT. Both sit last, after CBBZ and its 0, so the lists stay in step.
    const QString oracleCopy = Quenda::CopyTaxpayersSQL(3);
    EXPECT_TRUE(oracleCopy.contains(QStringLiteral(", CBBZ, ID) SELECT "))) << oracleCopy.toStdString();
    EXPECT_TRUE(oracleCopy.contains(QStringLiteral(", 0, SEQ_NSRJCXXZB.NEXTVAL FROM nsrjcxxzb")));
    EXPECT_TRUE(Quenda::CopyForeignersSQL(3).contains(QStringLiteral("SEQ_WJRYJCXXB.NEXTVAL FROM wjryjcxxb")));
    // For type 2 the ID must stay out of the column list as well as out of the values.
    EXPECT_FALSE(Quenda::CopyTaxpayersSQL(2).contains(QStringLiteral("NEXTVAL")));
    EXPECT_FALSE(Quenda::CopyTaxpayersSQL(2).contains(QStringLiteral(", ID")));
    EXPECT_TRUE(Quenda::BlockMaxIdSQL(2).contains(QStringLiteral("SELECT TOP :n ID FROM nsrjcxxzb")));
    // Oracle: the block is cut after the ordering
    EXPECT_TRUE(Quenda::BlockMaxIdSQL(3).contains(QStringLiteral("ORDER BY id ASC) WHERE rownum <= :n")))
        << Quenda::BlockMaxIdSQL(3).toStdString();
    // Type 1 has no such statements, and an empty text says so.
    EXPECT_TRUE(Quenda::CopyTaxpayersSQL(1).isEmpty());
    EXPECT_TRUE(Quenda::BlockMaxIdSQL(1).isEmpty());
}

// The range has three months in three situations: 202310 audited (SBFK 10), 202311 still being
// processed (12) and 202312 without a declaration. The page is followed from opening through the
// choice of months to the transfer, which is refused first and accepted once the other two months
// are audited too.
TEST_F(BackEntryTest, PageListsTheMonthsAndTransfersOnlyAuditedOnes)
{
    Declare(QStringLiteral("W9"), QStringLiteral("202401"), 1, 3);
    Exec(QStringLiteral("INSERT INTO BLXXB (KJYWRBM, BLQSYF, BLZZYF, SFKY) VALUES (:a, '202310', '202312', '1')"), kA1);
    Declare(QStringLiteral("B1"), QStringLiteral("202310"), 1, 10);
    Declare(QStringLiteral("B2"), QStringLiteral("202311"), 1, 12);
    // Valid from 202310 with an open end, these four count in each of the three months, which
    // gives the 12 in the footer.
    Taxpayers(4, QStringLiteral("202310"));
    // The second row has CBBZ 2 and stays out of the sums. The first month therefore shows 8000.5
    // + 1000 = 9000.5, and 100.25 + 200 = 300.25, with the FGZXJB row below.
    Exec(QStringLiteral("INSERT INTO ZCGZXJMXB (KJYWRBM, ZZLX, ZZHM, SDXM, QSRQ, ZZRQ, FFYF, ZCYF, YFGZ, SJYNSE, CBBZ) VALUES "
                        "(:a, 10, 'P1', '0101', '2023-10-01', '2023-10-31', '202310', '202310', 8000.5, 100.25, 0), "
                        "(:a, 10, 'P2', '0101', '2023-10-01', '2023-10-31', '202310', '202310', 1.5, 0.5, 2)"),
         kA1);
    Exec(QStringLiteral("INSERT INTO FGZXJB (KJYWRBM, ZZLX, ZZHM, FFYF, ZCYF, SRE, SJYNSE, CBBZ) VALUES "
                        "(:a, 10, 'P1', '202310', '202310', 1000, 200, 0)"),
         kA1);

    Quenda::Tfrm_MainFrame* main = Quenda::EnsureMainFramePage();
    main->InitPage(TRunState::Current());
    ShowBlgj(0, 0, nullptr);
    Quenda::Tfrm_Blgj* page = Quenda::BackEntryPage();
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(gbSFBL);
    // The main window has not been shown yet, so isVisible() would be false in either case.
    // isVisibleTo() tells whether the panel itself has been hidden.
    EXPECT_FALSE(main->pnlMain->isVisibleTo(main));
    // This global list is shared by the page's actions. It holds the whole range here, the months
    // to build or to query after the buttons below, and nothing after leaving.
    EXPECT_EQ(glsSDYF, (QStringList{"202310", "202311", "202312"}));
    EXPECT_EQ(Texts(page->tlMain, 1), (QStringList{"2023年10月", "2023年11月", "2023年12月"}));
    EXPECT_EQ(Texts(page->tlMain, 0), (QStringList{"是", "否", "否"}));
    EXPECT_EQ(page->tlMain->Model()->Value(0, 2).toInt(), 4);
    EXPECT_DOUBLE_EQ(page->tlMain->Model()->Value(0, 3).toDouble(), 9000.5);
    EXPECT_DOUBLE_EQ(page->tlMain->Model()->Value(0, 4).toDouble(), 300.25);
    EXPECT_EQ(Texts(page->tlMain, 5), (QStringList{"补录数据审核成功", "补录数据审核正在处理", "可编辑"}));
    // Opening the page makes the first month of the range the working month.
    EXPECT_EQ(gsSDYF + gsAccountantYM, QStringLiteral("202310202310"));
    // the footer row: the months counted under 所得月份, each sum under its own column
    struct FooterCase {
        int col;
        const char* text;
    };
    // Checks just the columns it is given, so the later call can leave out those that do not
    // change.
    auto footerIs = [&](std::initializer_list<FooterCase> cases) {
        EXPECT_TRUE(page->tlMain->FooterVisible());
        for (const FooterCase& c : cases)
            EXPECT_EQ(page->tlMain->FooterCellText(c.col), QString::fromUtf8(c.text)) << "column " << c.col;
    };
    footerIs({{0, ""}, {1, "合计：3"}, {2, "12"}, {3, "9,000.50"}, {4, "300.25"}, {5, ""}});

    // the second month chosen; the build list takes the months without a sent declaration
    page->tlMain->SetFocusedRow(1);
    // Moving the focus from code is followed by a direct call of the click handler, which takes
    // the working month from the focused row.
    page->tlMainClick();
    EXPECT_EQ(gsSDYF, QStringLiteral("202311"));
    // the figures of the chosen month refreshed: the footer follows
    Taxpayers(2, QStringLiteral("202311"));
    // The new taxpayers begin in 202311 and reuse the ids P1 and P2. The months now count 4, 6 and
    // 6, together 16, so rows are counted and not distinct ids. The sums become 9000.5 + 2500000
    // and 300.25 + 0.75.
    Exec(QStringLiteral("INSERT INTO FGZXJB (KJYWRBM, ZZLX, ZZHM, FFYF, ZCYF, SRE, SJYNSE, CBBZ) VALUES "
                        "(:a, 10, 'P3', '202311', '202311', 2500000, 0.75, 0)"),
         kA1);
    page->RefreshNsrs(TRunState::Current());
    page->RefreshMxData(TRunState::Current());
    footerIs({{1, "合计：3"}, {2, "16"}, {3, "2,509,000.50"}, {4, "301.00"}});
    // money grouped by thousands in the cells as in the footer ("#,##0.00;-#,##0.00")
    EXPECT_EQ(Texts(page->tlMain, 3), (QStringList{"9,000.50", "2,500,000.00", "0.00"}));
    EXPECT_EQ(Texts(page->tlMain, 4), (QStringList{"300.25", "0.75", "0.00"}));
    // The page gets a size and its pending events before the grab, so that the picture has a
    // finished layout.
    page->resize(760, 420);
    page->show();
    QApplication::processEvents();
    page->grab().save(QStringLiteral("/tmp/backentry_page.png"));
    page->sBtnBuildDataClick();
    EXPECT_EQ(glsSDYF, QStringList{"202312"});
    ScriptedAnswers::clear();
    // Two months have already been sent and the third has no declaration, so there is nothing to
    // send.
    page->sBtnNetDeclare->trigger();
    EXPECT_TRUE(Asked().contains(QStringLiteral("系统没有检测到可以发送的数据！"))) << Asked().toStdString();
    page->sBtnNetFeedBack->trigger();
    EXPECT_EQ(glsSDYF, QStringList{"202311"});

    // one month still in audit: refused
    ScriptedAnswers::clear();
    page->sBtnChangeSysClick();
    // Compared in full, not searched: the refusal must be the one thing shown, with no question
    // before it.
    EXPECT_EQ(Asked(), QStringLiteral("MsgBox: 当前还有未审核成功的数据，不能将数据转入Kelvo！"));
    // all audited: moved into the withholding system, back-entry ends, the run state is back
    Declare(QStringLiteral("B3"), QStringLiteral("202312"), 1, 10);
    // The table is changed behind the page's back, so the page has to be refreshed before the
    // transfer is tried again.
    Exec(QStringLiteral("UPDATE SBZB SET SBFK = 10 WHERE WYSBH = 'B2'"));
    RefreshHarlox(0, 0, nullptr);
    EXPECT_EQ(Texts(page->tlMain, 5), (QStringList{"补录数据审核成功", "补录数据审核成功", "补录数据审核成功"}));
    ScriptedAnswers::clear();
    ScriptedAnswers::push(true);
    page->sBtnChangeSysClick();
    EXPECT_TRUE(Asked().contains(QStringLiteral("历史数据成功转入Kelvo，即将退出补录数据！"))) << Asked().toStdString();
    // W9 has had SBFK 3 from the start. The condition on KKFK separates it from the three
    // transferred months.
    EXPECT_EQ(Count(QStringLiteral("SBZB"), QStringLiteral("SBFK = 3 AND KKFK = 1")), 3);
    EXPECT_EQ(Count(QStringLiteral("BLXXB")), 0);
    EXPECT_FALSE(gbSFBL);
    // The working month from before back-entry is in force again.
    EXPECT_EQ(gsSDYF + gsAccountantYM, QStringLiteral("202403202403"));

    const QString out = qEnvironmentVariable("WEXO_SCREENSHOT_DIR");
    if (!out.isEmpty()) {
        main->resize(1366, 700);
        main->show();
        QApplication::processEvents();
        EXPECT_TRUE(main->grab().save(out + QStringLiteral("/backentry_page.png")));
    }
    // leaving: the home panel again, the page gone
    page->sBtnExitClick();
    // The page is freed by a deferred delete, since the click still runs in one of its own
    // handlers. No event loop is running here, so the deletion has to be carried out by hand
    // before the pointer is checked.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(Quenda::BackEntryPage(), nullptr);
    EXPECT_TRUE(main->pnlMain->isVisibleTo(main));
    EXPECT_TRUE(glsSDYF.isEmpty());
}

// Besides its own exit button, back-entry can end by going to the home page or by unloading the
// main page. Both ways must reset the flag and free the page.
TEST_F(BackEntryTest, GoingHomeEndsBackEntryAndPutsTheRunStateBack)
{
    Declare(QStringLiteral("W9"), QStringLiteral("202401"), 1, 3);
    Exec(QStringLiteral("INSERT INTO BLXXB (KJYWRBM, BLQSYF, BLZZYF, SFKY) VALUES (:a, '202311', '202312', '1')"), kA1);
    // Values unlike those back-entry works with, so that the change on entering can be seen:
    // gsCBBZ drops from 2 to 0 below.
    gsCBBZ = 2;
    giSBLX = 2;
    gsSDYF = QStringLiteral("202310");
    Quenda::Tfrm_MainFrame* main = Quenda::EnsureMainFramePage();
    EXPECT_EQ(ShowBlgj(0, 0, nullptr), 1);
    ASSERT_NE(Quenda::BackEntryPage(), nullptr);
    EXPECT_TRUE(gbSFBL);
    EXPECT_EQ(gsCBBZ, 0);
    EXPECT_EQ(gsAccountantYM, QStringLiteral("202311"));
    EXPECT_EQ(ShowMainPage(0, 0, nullptr), 1);
    // Here the page is gone as soon as the call returns, without any events being processed.
    EXPECT_EQ(Quenda::BackEntryPage(), nullptr);
    EXPECT_FALSE(gbSFBL);
    EXPECT_EQ(gsAccountantYM, QStringLiteral("202403"));
    EXPECT_TRUE(main->pnlMain->isVisibleTo(main));
    EXPECT_TRUE(glsSDYF.isEmpty());
    // the refresh entries without a page do nothing
    EXPECT_EQ(RefreshHarlox(0, 0, nullptr), 1);
    // unloading with the page open ends back-entry too
    ShowBlgj(0, 0, nullptr);
    // The page opens a second time because going home leaves the BLXXB row in place, unlike the
    // transfer, which deletes it. The assertion makes sure there is a running back-entry for the
    // unloading to end.
    ASSERT_TRUE(gbSFBL);
    Quenda::FreeMainFramePage();
    EXPECT_FALSE(gbSFBL);
    EXPECT_EQ(Quenda::BackEntryPage(), nullptr);
}

// Makes a picture for people to look at and is skipped unless the folder is given in the
// environment.
TEST_F(BackEntryTest, DialogScreenshot)
{
    const QString out = qEnvironmentVariable("WEXO_SCREENSHOT_DIR");
    if (out.isEmpty()) GTEST_SKIP() << "WEXO_SCREENSHOT_DIR not set";
    Declare(QStringLiteral("W1"), QStringLiteral("202401"), 1, 3);
    // Built and shown directly, without a modal loop, so the test carries on to the grab and needs
    // no dialog hook.
    Quenda::Tfrm_SetBlyf dlg(TRunState::Current().Agent);
    dlg.show();
    QApplication::processEvents();
    EXPECT_TRUE(dlg.grab().save(out + QStringLiteral("/backentry_setup.png")));
}
