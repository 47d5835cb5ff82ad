// The main page: both lists and the buttons from fixture declarations, the run-state globals its
// rows set, the reload on 1361 and the function buttons.
#include "QuendaFixture.h"

#include "Tessel.h"
#include "TesselTreeList.h"
#include "WinMsg.h"
#include "f_MainFrame.h"

#include <QApplication>
#include <QMenu>
#include <QTest>

using namespace quendatest;
using Quenda::Tfrm_MainFrame;

// With C linkage the symbol carries no parameter types, so this hand-written declaration has to
// match the definition exactly: a difference would still link and show only when the call runs.
extern "C" int ShowFrmView(intptr_t appHandle, intptr_t parent, char* params);

namespace {

// Puts one declaration into the database through the fixture. The submission time has a default,
// so a test that needs a declaration not yet sent passes an empty QString and has to spell out
// kkfk to reach it.
void Declare(const QString& wysbh, const QString& month, int sbbz, int sbfk, int sblx, int kkfk = 0,
             const QString& sbsj = QStringLiteral("2024-03-05 10:11:12"))
{
    Declaration(wysbh, month, sbbz, sbfk, sblx, {{QStringLiteral("KKFK"), kkfk}, {QStringLiteral("SBSJ"), sbsj}});
}

}  // namespace

// Adds nothing to the shared fixture; the subclass gives these tests a suite name of their own.
class MainPageTest : public MainPageFixture {};

TEST(MainPageRules, StatusTextOfADeclaration)
{
    struct Case {
        int sbbz, sbfk;
        const char* text;
    };
    // The pair decides the text, not the feedback code alone: code 4 reads as a failure with sbbz
    // 0 but gives an empty text with sbbz 1. Pairs without a text, such as -1/-1, must give an
    // empty string.
    const Case cases[] = {{0, 4, "申报失败"},     {0, 0, "未申报"},           {0, 11, "未申报"},
                          {1, 0, "已申报未反馈"}, {1, 3, "申报成功"},         {1, 5, "局端正在处理中"},
                          {1, 7, "申报数据接收处理中"}, {1, 10, "补录数据审核成功"}, {1, 12, "补录数据审核处理中"},
                          {1, 4, ""},             {-1, -1, ""}};
    for (const Case& c : cases)
        EXPECT_EQ(Quenda::GetStatusText(c.sbbz, c.sbfk, 1), QString::fromUtf8(c.text)) << c.sbbz << "/" << c.sbfk;
}

TEST_F(MainPageTest, PastListHasOneRowPerDeclarationAndSelfCheckOnlyMonths)
{
    Declare(QStringLiteral("W1"), QStringLiteral("202402"), 1, 3, 0);
    // With no submission time, the second column of this row is expected to be empty.
    Declare(QStringLiteral("W2"), QStringLiteral("202402"), 0, 0, 1, 0, QString());   // open correction
    Declare(QStringLiteral("W0"), QStringLiteral("202401"), 1, 4, 0);                 // no status text
    Declare(QStringLiteral("S9"), QStringLiteral("202403"), 1, 0, 2);                  // a self-check: not listed
    Exec(QStringLiteral("INSERT INTO FKB (MID, KJYWRBM, WYSBH, FFYF, FKLB, YNSE, SJSE) VALUES (1, :a, 'W1', '202402', 1, 100, 80)"), kA1);
    // The first batch hangs on S9 and becomes the row for 202312, taking its status from S9 (1/0,
    // declared without feedback). The second has no declaration number; it adds no row of its own
    // but counts towards the amounts of 202402.
    Exec(QStringLiteral("INSERT INTO SBFB (KJYWRBM, WYSBH, SBYF, SDYF, SBZT, YNSE, SJSE) VALUES (:a, 'S9', '202403', "
                        "'202312', 1, 1234.5, 1000), (:a, '', '202403', '202402', 0, 5, 5)"),
         kA1);
    Tfrm_MainFrame* p = page();
    EXPECT_EQ(Texts(p->tlWY, 1), (QStringList{"2024年02月", "2024年02月", "2024年01月", "2023年12月"}));
    EXPECT_EQ(Texts(p->tlWY, 2), (QStringList{"2024-03-05 10:11:12", "", "2024-03-05 10:11:12", "2024-03-05 10:11:12"}));
    EXPECT_EQ(Texts(p->tlWY, 3), (QStringList{"正常", "修正", "正常", "自查"}));
    EXPECT_EQ(Texts(p->tlWY, 4), (QStringList{"申报成功", "未申报", "", "已申报未反馈"}));
    // Amounts go by income month, not by declaration: 202402 has 100 from the feedback and 5 from
    // the open batch, so W1 and W2 both show 105.00. The next column works the same way, 80 + 5 =
    // 85.00. W0 has no amounts and shows 0.00, not a blank.
    EXPECT_EQ(Texts(p->tlWY, 5), (QStringList{"105.00", "105.00", "0.00", "1,234.50"}));
    EXPECT_EQ(Texts(p->tlWY, 6), (QStringList{"85.00", "85.00", "0.00", "1,000.00"}));
}

TEST_F(MainPageTest, CurrentListAndTheGlobalsItsRowsSet)
{
    // undeclared accounting month with a self-check batch of an earlier month
    Exec(QStringLiteral("INSERT INTO ZCGZXJMXB (KJYWRBM, ZZLX, ZZHM, SDXM, QSRQ, ZZRQ, FFYF, ZCYF, SJYNSE, CBBZ) VALUES "
                        "(:a, 10, 'P1', '0101', '2024-03-01', '2024-03-31', '202403', '202403', 45, 0), "
                        "(:a, 10, 'P1', '0101', '2023-12-01', '2023-12-31', '202312', '202403', 7, 2)"),
         kA1);
    // This open batch brings the second row, 202312; its 7.00 comes from the wage line with CBBZ
    // 2, while the 45 with CBBZ 0 stays with 202403.
    Exec(QStringLiteral("INSERT INTO SBFB (KJYWRBM, WYSBH, SBYF, SDYF, SBZT) VALUES (:a, '', '202403', '202312', 0)"), kA1);
    Tfrm_MainFrame* p = page();
    EXPECT_EQ(Texts(p->tlDQ, 1), (QStringList{"2024年03月", "2023年12月"}));
    EXPECT_EQ(Texts(p->tlDQ, 2), (QStringList{"正常", "自查"}));
    EXPECT_EQ(Texts(p->tlDQ, 3), (QStringList{"45.00", "7.00"}));
    EXPECT_EQ(gsSDYF, QStringLiteral("202403"));
    EXPECT_EQ(gsCBBZ, 0);
    EXPECT_EQ(giSBLX, 0);

    // choosing the self-check row
    p->tlDQ->SetFocusedRow(1);
    // The handler works on the focused row, so the focus has to be moved before the call.
    p->tlDQClick();
    EXPECT_EQ(gsSDYF, QStringLiteral("202312"));
    EXPECT_EQ(gsCBBZ, 2);
    EXPECT_EQ(giSBLX, 0) << "the month's own declaration type: its build still checks the regular wages";
    EXPECT_EQ(Texts(p->tlDQ, 0), (QStringList{"否", "是"}));
    Quenda::Tfrm_MainFrame& page = *p;
    // The amounts are recalculated while the globals point at the self-check month; its row must
    // keep its own 7.00.
    page.RefreshDQYNSE(TRunState::Current());
    EXPECT_EQ(page.tlDQ->Model()->Text(1, 3), QStringLiteral("7.00"));
    // the ticked row again changes nothing
    gsSDYF = QStringLiteral("unchanged");
    p->tlDQClick();
    // The marker is no month a row could set, so a handler that selected the row again would
    // overwrite it with 202312.
    EXPECT_EQ(gsSDYF, QStringLiteral("unchanged"));

    // a month in correction shows that row alone
    Declare(QStringLiteral("W5"), QStringLiteral("202403"), 0, 0, 1);
    p->LoadCurrentMonths(TRunState::Current());
    // The batch of 202312 is still open here, yet the undeclared correction W5 hides it.
    EXPECT_EQ(Texts(p->tlDQ, 2), QStringList{"修正"});
    EXPECT_EQ(giSBLX, 1);

    // accepted without open batches: the calendar month
    Exec(QStringLiteral("DELETE FROM SBZB"));
    // The batch has to go too: an open one would be listed as a self-check row in place of the
    // calendar month, as the last step of this test shows.
    Exec(QStringLiteral("DELETE FROM SBFB"));
    Declare(QStringLiteral("W6"), QStringLiteral("202403"), 1, 3, 0);
    p->LoadCurrentMonths(TRunState::Current());
    EXPECT_EQ(Texts(p->tlDQ, 1), QStringList{Quenda::MonthText(GetCurrentYM())});
    EXPECT_EQ(gsSDYF, GetCurrentYM());

    // declared, no feedback: no row, the latest type
    Exec(QStringLiteral("UPDATE SBZB SET SBFK = 0"));
    p->LoadCurrentMonths(TRunState::Current());
    EXPECT_EQ(p->tlDQ->Model()->RowCount(), 0);

    // accepted with two open self-checks: the list's choice is a self-check declaration, the
    // operator's choice of the other works under the month's declaration
    Exec(QStringLiteral("UPDATE SBZB SET SBFK = 3"));
    Exec(QStringLiteral("INSERT INTO SBFB (KJYWRBM, WYSBH, SBYF, SDYF, SBZT) VALUES (:a, '', '202403', '202401', 0), "
                        "(:a, '', '202403', '202312', 0)"),
         kA1);
    p->LoadCurrentMonths(TRunState::Current());
    // An ASSERT, because the steps below focus and read row 1.
    ASSERT_EQ(Texts(p->tlDQ, 2), (QStringList{"自查", "自查"}));
    EXPECT_EQ(gsCBBZ, 2);
    EXPECT_EQ(giSBLX, 2);
    p->tlDQ->SetFocusedRow(1);
    p->tlDQClick();
    // The expected month is read back from the clicked row, so the test does not depend on which
    // of the two batches comes first.
    EXPECT_EQ(gsSDYF, Quenda::MonthOfText(p->tlDQ->Model()->Text(1, 1)));
    EXPECT_EQ(gsCBBZ, 2);
    EXPECT_EQ(giSBLX, 0);
}

TEST_F(MainPageTest, PastRowButtonsFollowTheMonthsState)
{
    Declare(QStringLiteral("W1"), QStringLiteral("202402"), 1, 3, 0);
    Declare(QStringLiteral("W3"), QStringLiteral("202403"), 1, 3, 0);
    Tfrm_MainFrame* p = page();
    ASSERT_EQ(Texts(p->tlWY, 1), (QStringList{"2024年03月", "2024年02月"}));
    // the accounting month, accepted: a correction may start
    p->tlWY->SetFocusedRow(0);
    // The column matters: a click in column 4 opens the month's feedback, as the end of this test
    // does.
    p->tlWY->SetFocusedColumn(1);
    EXPECT_EQ(p->sbtnQDZC->toolTip(), QStringLiteral("请选择需要自查的所得月份！"));
    p->tlWYClick();
    EXPECT_TRUE(p->sbtnQDXZ->isEnabled());
    EXPECT_FALSE(p->sbtnQDZC->isEnabled());
    // The limit is strict: with 202403 as the accounting month, 202403 itself is refused and
    // 202402 is accepted.
    EXPECT_EQ(p->sbtnQDZC->toolTip(), QStringLiteral("只能对2024年03月以前的所得月份启动自查申报！"));
    // an earlier month: a self-check
    p->tlWY->SetFocusedRow(1);
    p->tlWYClick();
    EXPECT_FALSE(p->sbtnQDXZ->isEnabled());
    EXPECT_TRUE(p->sbtnQDZC->isEnabled());
    EXPECT_TRUE(p->sbtnQDZC->toolTip().isEmpty());
    EXPECT_EQ(Texts(p->tlWY, 0), (QStringList{"否", "是"}));
    // the ticked row again: unticked, no focus, every button off
    p->tlWYClick();
    EXPECT_EQ(Texts(p->tlWY, 0), (QStringList{"否", "否"}));
    EXPECT_EQ(p->tlWY->FocusedRow(), -1);
    EXPECT_FALSE(p->sbtnQDXZ->isEnabled() || p->sbtnQDZC->isEnabled() || p->sbtnCX->isEnabled());
    // an open self-check batch of February: it may be cancelled instead
    Exec(QStringLiteral("INSERT INTO SBFB (KJYWRBM, WYSBH, SBYF, SDYF, SBZT) VALUES (:a, '', '202403', '202402', 0)"), kA1);
    p->tlWY->SetFocusedRow(1);
    p->tlWYClick();
    EXPECT_FALSE(p->sbtnQDZC->isEnabled());
    EXPECT_EQ(p->sbtnQDZC->toolTip(), QStringLiteral("2024年02月的自查申报已经启动！"));
    EXPECT_TRUE(p->sbtnCX->isEnabled());
    // the result column shows the month's feedback instead
    Exec(QStringLiteral("INSERT INTO FKB (MID, KJYWRBM, WYSBH, FFYF, FKLB, XMLWJ) VALUES (1, :a, 'W1', '202402', 0, "
                        "'${sbfk:jssj=2024-03-06 08:00:00;sbxx=0|1;fkxx=申报成功;}')"),
         kA1);
    p->tlWY->SetFocusedColumn(4);
    p->tlWYClick();
    EXPECT_TRUE(Asked().contains(QStringLiteral("Result: 反馈信息"))) << Asked().toStdString();
}

TEST_F(MainPageTest, ShownInTheHostItReloadsOn1361AndRunsFunctionsByCode)
{
    QWidget host;
    host.resize(1100, 700);
    const intptr_t hostHandle = RegisterWindow(&host, QStringLiteral("THostArea"), nullptr);
    // The entry takes a mutable char pointer, so it gets a writable, zero-filled buffer instead of
    // a literal.
    std::vector<char> params(kParamTextCapacity, '\0');
    ASSERT_EQ(ShowFrmView(0, hostHandle, params.data()), 1);
    Tfrm_MainFrame* p = Quenda::MainFramePage();
    ASSERT_NE(p, nullptr);
    host.show();
    QCoreApplication::processEvents();
    const intptr_t h = GetCurSubAppVo()->getHandleParameter(QStringLiteral("GswexoMainHandle"));
    ASSERT_NE(h, 0);
    // The baseline for the reload: nothing is declared yet, so the one row found later can come
    // only from the message.
    EXPECT_EQ(p->tlWY->Model()->RowCount(), 0);

    Declare(QStringLiteral("W1"), QStringLiteral("202402"), 1, 3, 0);
    // Switched on by hand so that the reload has something to undo; otherwise the check below
    // would pass without it.
    p->sbtnCX->setEnabled(true);
    // No events are processed before the checks, so the reload must be finished when SendMessage
    // returns.
    SendMessage(h, WEXO_MSG_REFRESHMAIN, 0, 0);
    EXPECT_EQ(p->tlWY->Model()->RowCount(), 1);
    EXPECT_FALSE(p->sbtnCX->isEnabled());

    // the report menu holds the income functions by code
    QStringList codes;
    for (QAction* a : p->PopupMenu1->actions())
        codes << a->toolTip();
    EXPECT_EQ(codes.size(), 13);
    EXPECT_EQ(codes.first(), QStringLiteral("03021-02-01-00-00"));
    EXPECT_EQ(codes.last(), QStringLiteral("03023-02-13-00-00"));
    // a button without a code, and a code the host cannot run
    QPushButton none;
    p->FuncButtonClick(&none);
    EXPECT_TRUE(Asked().contains(QStringLiteral("当前模块没有配置功能编号，请核实！")));
    // (the fiscal unified-payroll paid tax belongs to a sub-application this installation has not)
    ScriptedAnswers::clear();
    p->PopupMenu1->actions().last()->trigger();
    EXPECT_TRUE(Asked().startsWith(QStringLiteral("MsgBox:"))) << Asked().toStdString();

    const QString out = qEnvironmentVariable("WEXO_SCREENSHOT_MAINPAGE");
    // Runs only when the environment variable names an output file; the rows added here fill both
    // lists for the picture.
    if (!out.isEmpty()) {
        Exec(QStringLiteral("INSERT INTO ZCGZXJMXB (KJYWRBM, ZZLX, ZZHM, SDXM, QSRQ, ZZRQ, FFYF, ZCYF, SJYNSE, CBBZ) VALUES "
                            "(:a, 10, 'P1', '0101', '2024-03-01', '2024-03-31', '202403', '202403', 345, 0)"),
             kA1);
        Declare(QStringLiteral("W0"), QStringLiteral("202401"), 1, 0, 0);
        // Rows written straight to the database appear only after a reload, so the message is sent
        // again before the grab.
        SendMessage(h, WEXO_MSG_REFRESHMAIN, 0, 0);
        QCoreApplication::processEvents();
        EXPECT_TRUE(host.grab().save(out));
    }
}
