// The declaration page driven through its widgets; WEXO_SCREENSHOT_DIR asks for a screenshot.
#include "DeclareFixture.h"

#include "ScriptedAnswers.h"
#include "Tessel.h"
#include "TesselTreeList.h"
#include "f_DeclareAndFeedback.h"
#include "f_SysUnit.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QTest>

using namespace declaretest;

namespace {

// Tests here build the real page and read its widgets and its Presenter afterwards, so a failure
// may come from either layer.
class Page : public DeclareTest {
protected:
    void TearDown() override
    {
        // The QPointer turns null if the page has already been destroyed, for instance on close,
        // so it is not deleted twice. The page goes before the base TearDown takes down the
        // fixture it works on.
        if (page) delete page.data();
        DeclareTest::TearDown();
    }
    // One open declaration with tables 1 and 3, and two taxpayers in the report. Call it before
    // FormShow, which loads the list.
    void Seed()
    {
        Declaration(QStringLiteral("W1"), 0, 0, 0, {1, 3});
        ReportRow(QStringLiteral("W1"), QStringLiteral("P1"), kMonth, 8000, 345);
        ReportRow(QStringLiteral("W1"), QStringLiteral("P2"), kMonth, 12000.5, 1020.25);
    }
    QPointer<Tfrm_DeclareAndFeedback> page;
};

TEST_F(Page, ShowsTheTablesAndTheStateAndKeepsTheSendMethod)
{
    Seed();
    WriteIniValueString(gsSysConfigFile, QStringLiteral("SysConfig"), QStringLiteral("SendMethod"), QStringLiteral("x"));
    page = new Tfrm_DeclareAndFeedback();
    page->resize(1000, 600);
    ASSERT_TRUE(page->FormShow());
    page->show();
    EXPECT_EQ(page->cbxSendMethod->currentText(), QStringLiteral("介质申报")) << "a stored method that is no number";
    TTreeListModel* m = page->TL->Model();
    ASSERT_EQ(m->RowCount(), 2);
    EXPECT_EQ(m->Value(0, colReportName).toString(), QStringLiteral("扣缴义务人基础信息表"));
    EXPECT_EQ(m->Value(1, colReportName).toString(), QStringLiteral("扣缴个人所得税报告表"));
    // The report row sums both taxpayers: 8000 + 12000.5 gives 20,000.50, and the tax 345 +
    // 1020.25 gives 1,365.25.
    EXPECT_EQ(m->Text(1, colZfsre), QStringLiteral("20,000.50"));
    EXPECT_EQ(m->Text(1, colYnse), QStringLiteral("1,365.25"));
    EXPECT_EQ(m->Text(1, colNsrs), QStringLiteral("2"));
    EXPECT_EQ(page->edtynse->text(), QStringLiteral("￥1,365.25"));
    EXPECT_EQ(page->pnlNote->text(), QStringLiteral("等待发送报表！"));
    EXPECT_EQ(page->tbtnDeclare->text(), QStringLiteral("申  报"));

    // The focused row names the current declaration; a double click asks for the preview.
    page->TL->SetFocusedRow(1);
    EXPECT_EQ(page->Presenter->CurrentDeclaration, QStringLiteral("W1"));
    QString category;
    // The lambda writes to a local by reference, so the hook is cleared right after the double
    // click. Row 1 is the second table of the declaration, number 3, hence the category "3".
    DeclareHooks().Preview = [&](const QString&, const QString&, const QString& c, const QString&, const QString&,
                                 const QString&, const QString&, bool) { category = c; };
    Q_EMIT page->TL->rowDoubleClicked(1);
    DeclareHooks().Preview = nullptr;
    EXPECT_EQ(category, QStringLiteral("3"));

    // Pending layout and paint events have to run before the grab, or the picture may show a
    // half-built page.
    if (const QByteArray shots = qgetenv("WEXO_SCREENSHOT_DIR"); !shots.isEmpty()) {
        QApplication::processEvents();
        page->grab().save(QString::fromLocal8Bit(shots) + QStringLiteral("/declare_page.png"));
    }

    page->cbxSendMethod->setCurrentIndex(0);
    EXPECT_EQ(page->Presenter->SendMethod, 0);
    // The stored value is read back after the close; it must now be "0" in place of the "x"
    // written at the start.
    page->close();
    QString stored;
    ReadIniValueStr(gsSysConfigFile, QStringLiteral("SysConfig"), QStringLiteral("SendMethod"), QString(), stored);
    EXPECT_EQ(stored, QStringLiteral("0"));
}

TEST_F(Page, APageThatCannotWorkNowClosesWithItsReason)
{
    gbSFBL = true;
    page = new Tfrm_DeclareAndFeedback();
    EXPECT_FALSE(page->FormShow());
    EXPECT_TRUE(ScriptedAnswers::asked().contains(
        QStringLiteral("MsgBox: 当前正在补录数据，不能进行申报与反馈操作，请在补录数据页面进行操作！")));
}

TEST_F(Page, TheHeldFeedbackButtonCountsDownOnTheTimer)
{
    Seed();
    WriteIniValueString(gsSysConfigFile, QStringLiteral("SysConfig"), QStringLiteral("SendMethod"), QStringLiteral("0"));
    wexotest::writeFile(dir.path(), QStringLiteral("SysConfig.ini"), "[SysConfig]\r\nFkInterval=3\r\n");
    quint32 now = 100000;
    // One second of the three-second hold has gone by, so the caption starts at 2.
    giStrat = now - 1000;
    page = new Tfrm_DeclareAndFeedback();
    // The clock is replaced before FormShow because FormShow already works out the remaining hold.
    // Capturing by reference lets the test move time by changing the variable.
    page->Presenter->TickCount = [&] { return now; };
    ASSERT_TRUE(page->FormShow());
    EXPECT_FALSE(page->tbtnFeedback->isEnabled()) << "the hold goes on across a reopened page";
    EXPECT_EQ(page->tbtnFeedback->text(), QStringLiteral("获取反馈(2)"));
    EXPECT_TRUE(page->TimerFk->isActive());
    // Now 3000 ms have passed since giStrat, the whole hold. The real wait below merely lets the
    // timer fire and notice it.
    now += 2000;
    QTest::qWait(1300);   // one tick of the one-second timer
    EXPECT_TRUE(page->tbtnFeedback->isEnabled());
    EXPECT_TRUE(page->tbtnDeclare->isEnabled());
    EXPECT_EQ(page->tbtnFeedback->text(), QStringLiteral("获取反馈"));
    EXPECT_FALSE(page->TimerFk->isActive());
}

TEST_F(Page, TheFirstShowWithoutAnyFeedbackRequestHoldsNothing)
{
    Seed();
    WriteIniValueString(gsSysConfigFile, QStringLiteral("SysConfig"), QStringLiteral("SendMethod"), QStringLiteral("0"));
    wexotest::writeFile(dir.path(), QStringLiteral("SysConfig.ini"), "[SysConfig]\r\nFkInterval=10\r\n");
    // Zero means that no feedback was requested yet. Taken as a real start tick, 1500 ms would
    // leave most of the ten seconds to hold and the buttons would be disabled.
    giStrat = 0;
    page = new Tfrm_DeclareAndFeedback();
    // Soon after the start of the run: the tick count is below the interval.
    page->Presenter->TickCount = [] { return quint32(1500); };
    ASSERT_TRUE(page->FormShow());
    EXPECT_TRUE(page->tbtnDeclare->isEnabled());
    EXPECT_TRUE(page->tbtnFeedback->isEnabled());
    EXPECT_EQ(page->tbtnFeedback->text(), QStringLiteral("获取反馈"));
    EXPECT_FALSE(page->TimerFk->isActive());
}

}  // namespace
