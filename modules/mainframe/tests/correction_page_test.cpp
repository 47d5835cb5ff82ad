// Corrections, self-checks and cancels started from the main page's past list, on a real database:
// the buttons offered, the business operations they run, the state the lists then show, and the
// month added for a self-check.
#include "QuendaFixture.h"

#include "Tessel.h"
#include "TesselTreeList.h"
#include "f_AddWSB.h"
#include "f_BusinFunc.h"
#include "c_mainframe_presenter.h"
#include "f_MainFrame.h"
#include "f_QuendaDialogs.h"

#include <QApplication>
#include <QTest>

using namespace quendatest;
using Quenda::Tfrm_MainFrame;

namespace {

// The tests use sbbz 1 with sbfk 3 for an accepted declaration and sbfk 4 for one that is not
// accepted. SBCS and SBSJ are fixed, so two declarations made here differ only in their key, month
// and the three state values.
void Declare(const QString& wysbh, const QString& month, int sbbz, int sbfk, int sblx)
{
    Declaration(wysbh, month, sbbz, sbfk, sblx,
                {{QStringLiteral("SBCS"), 1}, {QStringLiteral("SBSJ"), QStringLiteral("2024-03-05 10:11:12")}});
}

// Scans from the top and returns the first row whose column 1 equals the text exactly, so the
// month has to be given as the grid shows it, "2024年03月" and not "202403". A month that is not
// listed gives -1.
int RowOf(TTreeListGrid* g, const QString& monthText)
{
    for (int r = 0; r < g->Model()->RowCount(); ++r)
        if (g->Model()->Text(r, 1) == monthText)
            return r;
    return -1;
}

}  // namespace

// Each page test inserts its first rows before it calls page(), so the first lists it reads
// already hold them. Rows inserted later need a reload through LoadPastMonths or InitPage. The
// start and cancel buttons refresh the lists themselves, which is why the tests read the grids
// right after a click.
class CorrectionPageTest : public MainPageFixture {
protected:
    void SetUp() override
    {
        // The base set-up comes first, so the two globals below keep the values given here
        // whatever the base does.
        MainPageFixture::SetUp();
        gdtLocalDBType = 0;
        gsOperatorID = QStringLiteral("001");
    }
    void TearDown() override
    {
        // gsOperatorID is a global and outlives the test object; without this the operator "001"
        // would still be set when the next test begins.
        gsOperatorID.clear();
        MainPageFixture::TearDown();
    }
    // Ticks the past row of that month as a click on its month cell does.
    void Pick(Tfrm_MainFrame* p, const QString& monthText)
    {
        const int row = RowOf(p->tlWY, monthText);
        // A fatal assertion in a helper ends only the helper. When the month is not listed, Pick
        // returns without ticking and the test body goes on, so a test needs its own ASSERT on a
        // button's state where it must stop.
        ASSERT_GE(row, 0) << monthText.toStdString();
        // tlWYClick takes no arguments, so the focused row and column have to be in place before
        // it is called. Column 1 is the month cell, the same column RowOf compares.
        p->tlWY->SetFocusedRow(row);
        p->tlWY->SetFocusedColumn(1);
        p->tlWYClick();
    }
    // Adds one wage row of person P1 with income 9000 and the given tax. The key W3 and the March
    // 2024 period are fixed, so the row fits only a test that declares 202403 under W3.
    void Wages(const QString& month, double tax)
    {
        Exec(QStringLiteral("INSERT INTO ZCGZXJMXB (KJYWRBM, ZZLX, ZZHM, SDXM, QSRQ, ZZRQ, FFYF, ZCYF, YFGZ, SJYNSE, CBBZ, "
                            "WYSBH) VALUES (:a, 10, 'P1', '0101', '2024-03-01', '2024-03-31', :m, :m, 9000, :t, 0, 'W3')"),
             {{QStringLiteral("a"), kAgent}, {QStringLiteral("m"), month}, {QStringLiteral("t"), tax}});
    }
};

// Follows one declaration through a whole cycle and checks tables, grids, run state and buttons at
// each stop. SBLX/SBBZ/SBFK go from 0/1/3 when accepted to 1/0/0 while corrected, and back to
// 0/1/3 after the cancel.
TEST_F(CorrectionPageTest, CorrectionOfTheAcceptedMonthStartsShowsItsStateAndIsCancelled)
{
    Declare(QStringLiteral("W3"), QStringLiteral("202403"), 1, 3, 0);
    Wages(QStringLiteral("202403"), 345);
    // The feedback row has different amounts, 345 and 340, so taxes() can tell column 5 from
    // column 6: swapped columns would read 340.00/345.00.
    Exec(QStringLiteral("INSERT INTO FKB (MID, WYSBH, KJYWRBM, FKLB, YNSE, SJSE, FFYF) VALUES (7, 'W3', :a, 1, 345, 340, "
                        "'202403')"),
         {{QStringLiteral("a"), kAgent}});
    Tfrm_MainFrame* p = page();
    // 应纳税额 and 实缴税额 of the month's past row
    const auto taxes = [p] {
        // The row is looked up on each call because the list is refreshed between the checks. A
        // month that has dropped out gives an empty string, which fails the comparison instead of
        // reading row -1.
        const int r = RowOf(p->tlWY, QStringLiteral("2024年03月"));
        return r < 0 ? QString() : QString::number(p->tlWY->Model()->Value(r, 5).toDouble(), 'f', 2) + u'/' +
                                       QString::number(p->tlWY->Model()->Value(r, 6).toDouble(), 'f', 2);
    };
    EXPECT_EQ(taxes(), QStringLiteral("345.00/340.00"));
    Pick(p, QStringLiteral("2024年03月"));
    // A disabled button takes no mouse click, so without this check the declined case below would
    // pass simply because no handler ran.
    ASSERT_TRUE(p->sbtnQDXZ->isEnabled());

    // declined: nothing happens
    ScriptedAnswers::push(false);
    // The click runs the handler before it returns, and the handler asks its question meanwhile;
    // the answer therefore has to be queued before the click.
    QTest::mouseClick(p->sbtnQDXZ, Qt::LeftButton);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT SBLX FROM SBZB WHERE WYSBH = 'W3'")).toInt(), 0);
    EXPECT_TRUE(Asked().contains(QStringLiteral("确定要对[2024年03月]进行修正申报吗？")));

    // clear() drops the recorded texts along with the queued answers, so Asked() below holds only
    // what the second click brings up.
    ScriptedAnswers::clear();
    ScriptedAnswers::push(true);
    QTest::mouseClick(p->sbtnQDXZ, Qt::LeftButton);
    EXPECT_TRUE(Asked().contains(QStringLiteral("启动修正成功！"))) << Asked().toStdString();
    // The correction reopens the accepted declaration under its own key W3: SBLX turns to 1, and
    // SBBZ and SBFK fall back to 0.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT SBLX || '/' || SBBZ || '/' || SBFK FROM SBZB WHERE WYSBH = 'W3'")).toString(),
              QStringLiteral("1/0/0"));
    // These copies are what the cancel restores the wage rows from; the next test deletes them and
    // the rows then stay changed.
    EXPECT_GE(Count(QStringLiteral("ZCGZXJMXBBG")), 1) << "the month's rows are kept in their change copy";
    EXPECT_EQ(Texts(p->tlDQ, 2), QStringList{QStringLiteral("修正")});
    EXPECT_EQ(giSBLX, 1);
    EXPECT_EQ(Texts(p->tlWY, 3), QStringList{QStringLiteral("修正")});
    // While the correction is open it cannot be started a second time; what the month offers
    // instead is the cancel.
    EXPECT_FALSE(p->sbtnQDXZ->isEnabled());
    EXPECT_TRUE(p->sbtnCX->isEnabled());
    // The trailing % leaves the rest of the log text open, while the count of 1 also rules out an
    // entry written by the declined click.
    EXPECT_EQ(Count(QStringLiteral("RZB"), QStringLiteral("cznr LIKE '启动【202403】月修正成功！%'")), 1);
    EXPECT_EQ(taxes(), QStringLiteral("345.00/340.00")) << "what the month declared and paid, while it is corrected";

    // the correction changes a row, then the cancel brings the accepted month back
    Exec(QStringLiteral("UPDATE ZCGZXJMXB SET SJYNSE = 999"));
    Pick(p, QStringLiteral("2024年03月"));
    ASSERT_TRUE(p->sbtnCX->isEnabled());
    ScriptedAnswers::clear();
    ScriptedAnswers::push(true);
    QTest::mouseClick(p->sbtnCX, Qt::LeftButton);
    // The question names the month and its kind of declaration; a self-check of the month would be
    // asked about with 自查 in place of 修正.
    EXPECT_TRUE(Asked().contains(QStringLiteral("确定要撤销[2024年03月]的修正申报吗？"))) << Asked().toStdString();
    EXPECT_TRUE(Asked().contains(QStringLiteral("撤销成功！"))) << Asked().toStdString();
    // The same three values Declare wrote at the start of the test, so the month counts as
    // accepted again.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT SBLX || '/' || SBBZ || '/' || SBFK FROM SBZB WHERE WYSBH = 'W3'")).toString(),
              QStringLiteral("0/1/3"));
    // The live row was set to 999 during the correction, so 345 can only have come back from the
    // change copy; an untouched row would still read 999.
    EXPECT_DOUBLE_EQ(Scalar(QStringLiteral("SELECT SJYNSE FROM ZCGZXJMXB")).toDouble(), 345);
    EXPECT_EQ(Texts(p->tlWY, 3), QStringList{QStringLiteral("正常")});
    EXPECT_EQ(taxes(), QStringLiteral("345.00/340.00"));
    EXPECT_EQ(Texts(p->tlDQ, 2), QStringList{QStringLiteral("正常")});
    // The run state has to follow the table: giSBLX was 1 during the correction and would
    // otherwise still describe a correction that no longer exists.
    EXPECT_EQ(gsCBBZ, 0);
    EXPECT_EQ(giSBLX, 0);
    // All three are off right after the cancel, although the same bookkeeping enabled sbtnQDXZ
    // when the month was ticked at the start of the test.
    EXPECT_FALSE(p->sbtnCX->isEnabled() || p->sbtnQDXZ->isEnabled() || p->sbtnQDZC->isEnabled());
}

// Starts a correction as the test above does, then removes the copies the cancel depends on. The
// cancel still goes through, but both its message and its log entry must say that the details were
// not restored.
TEST_F(CorrectionPageTest, ACancelThatCannotPutTheRowsBackSaysSo)
{
    Declare(QStringLiteral("W3"), QStringLiteral("202403"), 1, 3, 0);
    Wages(QStringLiteral("202403"), 345);
    Tfrm_MainFrame* p = page();
    Pick(p, QStringLiteral("2024年03月"));
    ScriptedAnswers::push(true);
    QTest::mouseClick(p->sbtnQDXZ, Qt::LeftButton);
    ASSERT_TRUE(Asked().contains(QStringLiteral("启动修正成功！"))) << Asked().toStdString();
    // Marks the live row as changed, so that a row left alone (999) can be told from a restored
    // one (345).
    Exec(QStringLiteral("UPDATE ZCGZXJMXB SET SJYNSE = 999"));
    // the month's copies end as a deduction feedback ends them
    Exec(QStringLiteral("DELETE FROM ZCGZXJMXBBG"));

    Pick(p, QStringLiteral("2024年03月"));
    ASSERT_TRUE(p->sbtnCX->isEnabled());
    ScriptedAnswers::clear();
    ScriptedAnswers::push(true);
    QTest::mouseClick(p->sbtnCX, Qt::LeftButton);
    // Matching from the MsgBox prefix through to the last sentence ties the success and the
    // warning to one message box; two separate boxes would not match.
    EXPECT_TRUE(Asked().contains(QStringLiteral("MsgBox: 撤销成功！\r\n本地没有2024年03月修正前的明细数据副本，明细数据和扣缴"
                                                "报告表未能恢复到修正前的状态，请核对本地数据！")))
        << Asked().toStdString();
    EXPECT_DOUBLE_EQ(Scalar(QStringLiteral("SELECT SJYNSE FROM ZCGZXJMXB")).toDouble(), 999) << "the rows stay as they are";
    // The log pattern includes the start of the warning, so an entry reporting plain success would
    // not be counted.
    EXPECT_EQ(Count(QStringLiteral("RZB"), QStringLiteral("cznr LIKE '撤销【202403】月修正成功！本地没有%'")), 1);
}

// Covers two ways a cancel does nothing: the user declines the question, and the handler refuses
// the month without asking.
TEST_F(CorrectionPageTest, DeclinedCancelLeavesTheRunStateAndTheTables)
{
    Declare(QStringLiteral("W2"), QStringLiteral("202402"), 1, 3, 0);
    // An SBFB row with SBZT 0 and an empty WYSBH is a self-check that has been started and not yet
    // declared, the state in which it can be cancelled.
    Exec(QStringLiteral("INSERT INTO SBFB (KJYWRBM, WYSBH, SBYF, SDYF, SBZT, YNSE, SJSE) VALUES (:a, '', '202403', '202402', "
                        "0, 0, 0)"),
         kA1);
    Tfrm_MainFrame* p = page();
    // The current list holds the accounting month's normal declaration first and the open
    // self-check second, while the run state below still stands on the normal one.
    ASSERT_EQ(Texts(p->tlDQ, 2), (QStringList{QStringLiteral("正常"), QStringLiteral("自查")}));
    // Fixes the state before the click; the same checks after the declined cancel then show that
    // nothing moved.
    ASSERT_EQ(gsCBBZ, 0);
    ASSERT_EQ(giSBLX, 0);
    Pick(p, QStringLiteral("2024年02月"));
    ASSERT_TRUE(p->sbtnCX->isEnabled());
    ScriptedAnswers::push(false);
    QTest::mouseClick(p->sbtnCX, Qt::LeftButton);
    EXPECT_TRUE(Asked().contains(QStringLiteral("确定要撤销[2024年02月]的自查申报吗？")));
    EXPECT_FALSE(Asked().contains(QStringLiteral("修正申报吗"))) << "only the row's own kind is asked";
    EXPECT_EQ(gsCBBZ, 0);
    EXPECT_EQ(giSBLX, 0);
    // The batch row is still there, so declining did not delete the open self-check.
    EXPECT_EQ(Count(QStringLiteral("SBFB")), 1);

    // a month the current list shows as normal only cannot be cancelled
    Declare(QStringLiteral("W1"), QStringLiteral("202401"), 1, 3, 0);
    // W1 was inserted after the page had read its lists. Without this reload January would not be
    // in the grid and RowOf would return -1.
    p->LoadPastMonths(kAgent, gsAccountantYM);
    ScriptedAnswers::clear();
    // Only the focus is moved and the handler is called directly, without Pick and without the
    // button. This reaches the handler's own refusal, which does not depend on the button being
    // disabled.
    p->tlWY->SetFocusedRow(RowOf(p->tlWY, QStringLiteral("2024年01月")));
    p->sbtnCXClick();
    // Compared for equality and not with contains: the refusal must be the only text, so no
    // confirmation was asked before it.
    EXPECT_EQ(Asked(), QStringLiteral("MsgBox: 您选择的所得月份不能进行撤销操作！"));
}

// Takes a month with no declaration through the dialog into the past list, then tries to start its
// self-check twice: once with CanUseXzZc set to 0, where the click is refused, and once with it
// set to 1.
TEST_F(CorrectionPageTest, SelfCheckOfAnAddedMonthStartsAndTheSwitchCanRefuseIt)
{
    Declare(QStringLiteral("W3"), QStringLiteral("202403"), 1, 3, 0);
    Tfrm_MainFrame* p = page();
    // February and January have no declaration and are not listed, so January is free to be added.
    ASSERT_EQ(p->tlWY->Model()->RowCount(), 1);

    // the month is added through the dialog: January, then the same month again
    int shown = 0;
    // The hook runs for each dialog the page opens, and shown tells the first opening from the
    // second. It holds shown by reference, so it must not run after this test body has ended.
    Quenda::SetQuendaDialogHook([&](QDialog& d) {
        // A cast to a reference throws when the dialog is of another class, so an unexpected
        // dialog fails the test here.
        auto& dlg = dynamic_cast<Quenda::Tfrm_AddWSB&>(d);
        ++shown;
        if (shown == 1) {
            EXPECT_EQ(dlg.cboYear->count(), 3);
            EXPECT_EQ(dlg.cboYear->currentText(), QStringLiteral("2024"));
            // The accounting month is 202403, so for 2024 the list holds January and February.
            EXPECT_EQ(dlg.cboMonth->count(), 2) << "up to the month before the accounting month";
            // Setting the index from code does not emit the combo box's activated signal, so the
            // test calls cboYearSelect itself to have the months refilled. Another year is not cut
            // off by the accounting month and shows all 12.
            dlg.cboYear->setCurrentIndex(1);
            dlg.cboYearSelect();
            EXPECT_EQ(dlg.cboMonth->count(), 12);
            // Back to 2024, so that month index 0 below means January 2024.
            dlg.cboYear->setCurrentIndex(0);
            dlg.cboYearSelect();
            dlg.cboMonth->setCurrentIndex(0);
            QTest::mouseClick(dlg.sBtnConfirm, Qt::LeftButton);
            EXPECT_FALSE(dlg.isVisible());
        } else {
            dlg.cboMonth->setCurrentIndex(0);
            QTest::mouseClick(dlg.sBtnConfirm, Qt::LeftButton);
            EXPECT_TRUE(dlg.isVisible()) << "a listed month keeps the dialog open";
            // Confirm left the dialog open, so the hook has to close it for the second click on
            // sbtnAddWSB to come to its end.
            dlg.reject();
        }
    });
    // The first click takes the hook's branch that adds January, the second the branch that tries
    // January again.
    QTest::mouseClick(p->sbtnAddWSB, Qt::LeftButton);
    QTest::mouseClick(p->sbtnAddWSB, Qt::LeftButton);
    EXPECT_TRUE(Asked().contains(QStringLiteral("2024年01月记录已经加入列表中，请选择该记录点击启动自查按钮！")));
    EXPECT_TRUE(Asked().contains(QStringLiteral("2024年01月记录已经在列表中，不需要增加！")));
    // January appears once despite the two attempts, and February stays out, since only the chosen
    // month is added.
    EXPECT_EQ(Texts(p->tlWY, 1), (QStringList{QStringLiteral("2024年03月"), QStringLiteral("2024年01月")}));
    EXPECT_EQ(Count(QStringLiteral("SBFB")), 0) << "adding writes nothing";

    Pick(p, QStringLiteral("2024年01月"));
    // An added month has no SBZB row at all and still offers the self-check, unlike a month that
    // was declared and not accepted.
    ASSERT_TRUE(p->sbtnQDZC->isEnabled());
    // switched off with a message of the agent's tax office
    ASSERT_TRUE(WriteIniValueStr_Encrypt(gsAppPath + QStringLiteral("SysConfig.dat"), QStringLiteral("SysConfig"),
                                         QStringLiteral("CanUseXzZc"), QStringLiteral("0")));
    ScriptedAnswers::clear();
    QTest::mouseClick(p->sbtnQDZC, Qt::LeftButton);
    // The switch is consulted when the button is clicked, after the button was already enabled.
    // The message stands alone, so the refusal comes before any confirmation, and no answer had to
    // be queued.
    EXPECT_EQ(Asked(), QStringLiteral("MsgBox: 征管暂不支持此功能"));
    ASSERT_TRUE(WriteIniValueStr_Encrypt(gsAppPath + QStringLiteral("SysConfig.dat"), QStringLiteral("SysConfig"),
                                         QStringLiteral("CanUseXzZc"), QStringLiteral("1")));

    ScriptedAnswers::clear();
    ScriptedAnswers::push(true);
    QTest::mouseClick(p->sbtnQDZC, Qt::LeftButton);
    EXPECT_TRUE(Asked().contains(QStringLiteral("确定要对[2024年01月]进行自查申报吗？")));
    EXPECT_TRUE(Asked().contains(QStringLiteral("启动自查成功！"))) << Asked().toStdString();
    // The text ends in a slash because WYSBH is an empty string. Were it NULL, the whole
    // concatenation would be NULL and the comparison would fail.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT SBYF || '/' || SDYF || '/' || SBZT || '/' || WYSBH FROM SBFB")).toString(),
              QStringLiteral("202403/202401/0/"));
    EXPECT_EQ(Texts(p->tlDQ, 1), QStringList{QStringLiteral("2024年01月")});
    EXPECT_EQ(Texts(p->tlDQ, 2), QStringList{QStringLiteral("自查")});
    // Starting the self-check moves the run state to the checked month: the income month is now
    // January, although the declaration month in SBFB is March.
    EXPECT_EQ(gsSDYF, QStringLiteral("202401"));
    EXPECT_EQ(gsCBBZ, 2);
    EXPECT_FALSE(p->sbtnQDZC->isEnabled());
    EXPECT_TRUE(p->sbtnCX->isEnabled());

    // Pictures are taken only when the variable names a folder; unset or empty, the test ends
    // here.
    const QString out = qEnvironmentVariable("WEXO_SCREENSHOT_DIR");
    if (!out.isEmpty()) {
        p->resize(1366, 700);
        p->show();
        QApplication::processEvents();
        EXPECT_TRUE(p->grab().save(out + QStringLiteral("/mainpage_selfcheck.png")));
        // Replaces the first hook, whose second branch would otherwise confirm the month once
        // more. This one takes its picture and rejects, so no month is added.
        Quenda::SetQuendaDialogHook([&](QDialog& d) {
            QApplication::processEvents();
            EXPECT_TRUE(d.grab().save(out + QStringLiteral("/mainpage_addwsb.png")));
            d.reject();
        });
        p->sbtnAddWSBClick();
    }
}

// A month added for a self-check stays listed when the lists are read again, and is kept only
// until its self-check starts: from then on its self-check batch lists it, once.
TEST_F(CorrectionPageTest, AnAddedMonthStaysListedUntilItsSelfCheckStarts)
{
    // the working folder's system configuration file
    wexotest::writeFile(work, QStringLiteral("RarAzuzoziz.Ini"), "[SysConfig]\r\nSendMethod=0\r\n");
    // The member takes the global's value when the object is built, so it has to stand before the
    // assignment below. The destructor puts the value back even when a failed ASSERT leaves the
    // test early.
    struct Restore {
        QString file = gsSysConfigFile;
        ~Restore() { gsSysConfigFile = file; }
    } restore;
    gsSysConfigFile = work + QStringLiteral("RarAzuzoziz.Ini");
    Declare(QStringLiteral("W3"), QStringLiteral("202403"), 1, 3, 0);
    Tfrm_MainFrame* p = page();
    // The dialog opens on 2024, as the test above checks, so month index 0 is January without
    // touching the year.
    Quenda::SetQuendaDialogHook([&](QDialog& d) {
        auto& dlg = dynamic_cast<Quenda::Tfrm_AddWSB&>(d);
        dlg.cboMonth->setCurrentIndex(0);
        QTest::mouseClick(dlg.sBtnConfirm, Qt::LeftButton);
    });
    QTest::mouseClick(p->sbtnAddWSB, Qt::LeftButton);
    // Reads the lists again from scratch. January has no row in SBZB or SBFB yet, so it can come
    // back only from the list of added months.
    p->InitPage(TRunState::Current());
    EXPECT_EQ(Texts(p->tlWY, 1), (QStringList{QStringLiteral("2024年03月"), QStringLiteral("2024年01月")}));
    // The added month already shows as a self-check in column 3, though none has been started.
    EXPECT_EQ(Texts(p->tlWY, 3), (QStringList{QStringLiteral("正常"), QStringLiteral("自查")}));

    Pick(p, QStringLiteral("2024年01月"));
    ASSERT_TRUE(p->sbtnQDZC->isEnabled());
    ScriptedAnswers::clear();
    ScriptedAnswers::push(true);
    QTest::mouseClick(p->sbtnQDZC, Qt::LeftButton);
    ASSERT_TRUE(Asked().contains(QStringLiteral("启动自查成功！"))) << Asked().toStdString();
    // The month has to leave the added list once its SBFB row exists; kept in both places, it
    // could be listed twice.
    EXPECT_TRUE(Quenda::TMainFramePresenter::AddedMonths(kAgent).isEmpty());
    p->InitPage(TRunState::Current());
    EXPECT_EQ(Texts(p->tlWY, 1), (QStringList{QStringLiteral("2024年03月"), QStringLiteral("2024年01月")}));
}

// Calls the presenter directly, without a page. The answers change as soon as the tables do, with
// no reload in between, so each call works from the current rows.
TEST_F(CorrectionPageTest, OfferedButtonsFollowTheMonthsBookkeeping)
{
    Declare(QStringLiteral("W3"), QStringLiteral("202403"), 1, 3, 0);
    Declare(QStringLiteral("W2"), QStringLiteral("202402"), 1, 3, 0);
    Declare(QStringLiteral("W1"), QStringLiteral("202401"), 1, 4, 0);   // not accepted
    // A month as yyyymm and the answer expected from each of the three questions.
    struct Case {
        const char* month;
        bool correction, selfCheck, cancel;
    };
    // the accounting month accepted: a correction; earlier accepted months: a self-check
    for (const Case& c : {Case{"202403", true, false, false}, Case{"202402", false, true, false},
                          Case{"202401", false, false, false}, Case{"202404", false, false, false}}) {
        // 202404 has no declaration and lies after the accounting month, so like the unaccepted
        // 202401 it offers nothing.
        EXPECT_EQ(Quenda::TMainFramePresenter::CanStartCorrection(TRunState::Current(), QLatin1String(c.month)), c.correction) << c.month;
        EXPECT_EQ(Quenda::TMainFramePresenter::CanStartSelfCheck(TRunState::Current(), QLatin1String(c.month)), c.selfCheck) << c.month;
        EXPECT_EQ(Quenda::TMainFramePresenter::CanCancel(TRunState::Current(), QLatin1String(c.month)), c.cancel) << c.month;
    }
    // a back-entry month never offers a self-check
    Exec(QStringLiteral("INSERT INTO BLXXB (KJYWRBM, BLQSYF, BLZZYF, SFKY) VALUES (:a, '202401', '202402', '1')"), kA1);
    // The BLXXB row runs from 202401 to 202402, and the end month counts as inside. February is
    // still accepted and was offered a self-check in the loop above, so the refusal comes from
    // this row.
    EXPECT_FALSE(Quenda::TMainFramePresenter::CanStartSelfCheck(TRunState::Current(), QStringLiteral("202402")));
    Exec(QStringLiteral("DELETE FROM BLXXB"));
    // an open self-check of February: it may be cancelled, no correction of March meanwhile
    Exec(QStringLiteral("INSERT INTO SBFB (KJYWRBM, WYSBH, SBYF, SDYF, SBZT) VALUES (:a, '', '202403', '202402', 0)"), kA1);
    EXPECT_FALSE(Quenda::TMainFramePresenter::CanStartCorrection(TRunState::Current(), QStringLiteral("202403")));
    // February's self-check is already open and is not offered a second time; cancelling it is
    // what remains.
    EXPECT_FALSE(Quenda::TMainFramePresenter::CanStartSelfCheck(TRunState::Current(), QStringLiteral("202402")));
    EXPECT_TRUE(Quenda::TMainFramePresenter::CanCancel(TRunState::Current(), QStringLiteral("202402")));
    // an open correction of March: cancellable, no self-check meanwhile
    Exec(QStringLiteral("DELETE FROM SBFB"));
    // The same 1/0/0 in SBLX/SBBZ/SBFK that starting a correction from the page leaves behind.
    Exec(QStringLiteral("UPDATE SBZB SET SBBZ = 0, SBFK = 0, SBLX = 1 WHERE WYSBH = 'W3'"));
    EXPECT_TRUE(Quenda::TMainFramePresenter::CanCancel(TRunState::Current(), QStringLiteral("202403")));
    EXPECT_FALSE(Quenda::TMainFramePresenter::CanStartSelfCheck(TRunState::Current(), QStringLiteral("202402")));
    // February's batch was deleted above, so nothing is open for it, and March's correction does
    // not make it cancellable.
    EXPECT_FALSE(Quenda::TMainFramePresenter::CanCancel(TRunState::Current(), QStringLiteral("202402")));
    // a separate self-check declaration of March: neither a correction nor a cancel of March
    Exec(QStringLiteral("UPDATE SBZB SET SBBZ = 1, SBFK = 3, SBLX = 2 WHERE WYSBH = 'W3'"));
    // SBBZ 1 and SBFK 3 alone do not allow a correction: with SBLX 0 the same values offered one
    // in the loop above.
    EXPECT_FALSE(Quenda::TMainFramePresenter::CanStartCorrection(TRunState::Current(), QStringLiteral("202403")));
    EXPECT_FALSE(Quenda::TMainFramePresenter::CanCancel(TRunState::Current(), QStringLiteral("202403")));
}
