// The query page frame on the details page: month lists, the range check through the buttons,
// the column widths kept between pages, closing in back-entry mode, the progress form.
#include "QueryFixture.h"

#include "KestrineHost.h"
#include "Obrisk.h"
#include "Tessel.h"
#include "TesselTreeList.h"
#include "UnitBar.h"
#include "f_QueryEntries.h"
#include "f_QuerySbqk.h"

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QProgressBar>

using namespace querytest;

namespace {

// Adds nothing to QueryTest and only gives this suite its own name. Each test opens the page
// through EnsureQuerySbqkPage, drives its widgets directly and reads the messages with Shown(),
// which also empties them, so a later Shown() sees only what came after.
class Frame : public QueryTest {};

QStringList Items(TTesselComboBox* c)
{
    QStringList out;
    for (int i = 0; i < c->count(); ++i) out << c->itemText(i);
    return out;
}

// The lists are filled from the lowest to the highest month of the agent's rows, not from the
// months that have rows: 200511, 200601 and 200602 are stored, yet 2005年12月 is expected between
// them.
TEST_F(Frame, MonthListsSpanTheAgentsMonthsNewestFirst)
{
    for (const char* m : {"200511", "200601", "200602"}) Report(S("N1"), S(m), S("张三"), 10, S("1"), 100, 1);
    // If the agent were not part of the range statement, this row would stretch both lists back to
    // January 2004.
    Report(S("X"), S("200401"), S("李四"), 10, S("2"), 100, 1, 0, 20, S("B2"));   // another agent
    const QStringList expected{S("-请选择-"), S("2006年02月"), S("2006年01月"), S("2005年12月"), S("2005年11月")};

    // The accounting month 201112 lies outside: both lists stay on "-请选择-".
    TFrm_Sbqk* p = EnsureQuerySbqkPage();
    EXPECT_EQ(Items(p->cboFFYF1), expected);
    EXPECT_EQ(Items(p->cboFFYF2), expected);
    EXPECT_EQ(p->cboFFYF1->currentIndex(), 0);
    EXPECT_EQ(p->cboFFYF2->currentIndex(), 0);
    EXPECT_EQ(p->cboZzLx->currentText(), S("-请选择-"));
    EXPECT_TRUE(Shown().isEmpty());
    delete p;

    // The month now lies inside the span, so a newly opened page selects it in both lists,
    // although no row is stored for 200512 itself.
    gsAccountantYM = S("200512");
    p = EnsureQuerySbqkPage();
    EXPECT_EQ(p->cboFFYF1->currentText(), S("2005年12月"));
    EXPECT_EQ(p->cboFFYF2->currentText(), S("2005年12月"));
}

TEST_F(Frame, AgentWithoutRowsIsToldAndKeepsEmptyLists)
{
    TFrm_Sbqk* p = EnsureQuerySbqkPage();
    EXPECT_EQ(Items(p->cboFFYF1), QStringList{S("-请选择-")});
    // With no months to offer, nothing is selected at all (-1), unlike the page with rows above,
    // where the no-choice entry is selected (0).
    EXPECT_EQ(p->cboFFYF1->currentIndex(), -1);
    EXPECT_EQ(p->cboZzLx->currentIndex(), -1);
    EXPECT_TRUE(Shown().contains(GetErrMsgByCode(6500001)));
    delete p;

    // The range statement itself failing says so and leaves "-请选择-" alone.
    Exec(S("ALTER TABLE KJSDSBGB RENAME TO KJSDSBGB_GONE"));
    // The range is read while the page opens, so a second page is needed to meet the renamed
    // table. The code 6500007 tells a failed statement from an empty result, which gave 6500001.
    p = EnsureQuerySbqkPage();
    EXPECT_EQ(Items(p->cboFFYF2), QStringList{S("-请选择-")});
    EXPECT_TRUE(Shown().contains(GetErrMsgByCode(6500007)));
    delete p;
    Exec(S("ALTER TABLE KJSDSBGB_GONE RENAME TO KJSDSBGB"));
}

TEST_F(Frame, RangeCheckRefusesBeforeAnyQuery)
{
    for (const char* m : {"200901", "200902", "200903"}) Report(S("N1"), S(m), S("张三"), 10, S("1"), 100, 1);
    // The first load covers the accounting month alone, which is one of the three stored rows.
    // That single row is what the refused searches below must leave in the grid.
    gsAccountantYM = S("200903");
    TFrm_Sbqk* p = EnsureQuerySbqkPage();
    p->RefreshList();
    ASSERT_EQ(p->TL->Model()->RowCount(), 1);
    Shown();
    // The cases share one page and run in order. The three refused ones come first and expect the
    // 1 row of the first load to stay; a three-row search before them would change that count.
    struct Case {
        const char* first;
        const char* second;
        int code;     // 0: searched
        int rows;
    } cases[] = {{"2009年03月", "2009年01月", 6500003, 1},
                 {"-请选择-", "2009年01月", 6500001, 1},
                 {"2009年01月", "-请选择-", 6500001, 1},
                 {"2009年02月", "2009年02月", 0, 1},
                 {"2009年01月", "2009年03月", 0, 3},
                 {"-请选择-", "-请选择-", 0, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first);
        p->cboFFYF1->setCurrentText(S(c.first));
        p->cboFFYF2->setCurrentText(S(c.second));
        p->btnSearch->click();
        // Reading the messages here also clears them, so a refusal in one case can't spoil the
        // empty check of a later one.
        const QString shown = Shown();
        if (c.code) EXPECT_TRUE(shown.contains(GetErrMsgByCode(c.code))) << shown.toStdString();
        else EXPECT_TRUE(shown.isEmpty()) << shown.toStdString();
        EXPECT_EQ(p->TL->Model()->RowCount(), c.rows);
    }
}

TEST_F(Frame, WidthsAreWrittenOnCloseAndRestoredOnTheNextPage)
{
    Report(S("N1"), S("201112"), S("张三"), 10, S("1"), 100, 1);
    TFrm_Sbqk* p = EnsureQuerySbqkPage();
    p->resize(1200, 600);
    p->show();
    // Columns 3 and 25 get widths of their own; 25 is the last of the 26 columns, so the end of
    // the saved text is covered too.
    p->TL->setColumnWidth(3, 123);
    p->TL->setColumnWidth(25, 61);
    p->tbtnClose->trigger();
    EXPECT_EQ(TFrm_Sbqk::Instance, nullptr) << "closing empties the module's reference";
    QString saved;
    ASSERT_TRUE(ReadIniValueStr(gsSysConfigFile, S("TLConfig"), S("QuerySbqkTLConfig"), QString(), saved));
    const QStringList pieces = saved.split(QLatin1Char('|'));
    // Each of the 26 widths is followed by a separator, so the split gives 26 numbers and one
    // empty piece at the end.
    ASSERT_EQ(pieces.size(), 27) << saved.toStdString();
    EXPECT_TRUE(saved.endsWith(QLatin1Char('|')));
    EXPECT_EQ(pieces[3], S("123"));
    EXPECT_EQ(pieces[25], S("61"));
    // No event loop runs in the test, so a page waiting for its deferred deletion would linger.
    // Sending these events by hand removes it before the next page opens.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    p = EnsureQuerySbqkPage();
    EXPECT_EQ(p->TL->Model()->Column(3).Width, 123);
    EXPECT_EQ(p->TL->columnWidth(25), 61);
}

TEST_F(Frame, ClosingInBackEntryModeRunsTheTwoFunctionsFirst)
{
    QStringList ran;
    for (const char* code : {"03000-08-01-00-00", "03000-08-02-00-00"})
        KestrineHost::RegisterHostFunction(S(code), [&ran, code](QWidget*, QString&) {
            // Records the call order. The false returned below must not stop the second function
            // or the closing.
            ran << S(code);
            return false;   // results are not looked at
        });
    TFrm_Sbqk* p = EnsureQuerySbqkPage();
    p->tbtnClose->trigger();
    EXPECT_TRUE(ran.isEmpty());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    gbSFBL = true;
    p = EnsureQuerySbqkPage();
    // Drops whatever opening the page reported, so the later check covers the closing alone.
    Shown();
    p->tbtnClose->trigger();
    EXPECT_EQ(ran, (QStringList{S("03000-08-01-00-00"), S("03000-08-02-00-00")}));
    EXPECT_TRUE(Shown().isEmpty()) << "nothing is reported";
    EXPECT_EQ(TFrm_Sbqk::Instance, nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(Frame, SearchPanelAndProgressForm)
{
    TFrm_Sbqk* p = EnsureQuerySbqkPage();
    // A child widget counts as visible only when its window is shown, so without this the panel
    // checks after the trigger would fail.
    p->show();
    EXPECT_FALSE(p->Panel_serach->isVisible());
    p->find->trigger();
    EXPECT_TRUE(p->Panel_serach->isVisible());
    EXPECT_TRUE(p->find->isChecked());
    p->find->trigger();
    EXPECT_FALSE(p->Panel_serach->isVisible());
    EXPECT_FALSE(p->find->isChecked());
    p->TiaojieZt(0);
    EXPECT_FALSE(p->btnSearch->isEnabled());
    EXPECT_FALSE(p->tbtnClose->isEnabled());
    p->TiaojieZt(1);
    EXPECT_TRUE(p->btnClear->isEnabled());

    EXPECT_EQ(TFrmBar(nullptr, 1).windowTitle(), S("进度显示"));
    EXPECT_EQ(TFrmBar(nullptr, 0).windowTitle(), S("进度显示"));
    TFrmBar bar(nullptr, 2);
    EXPECT_EQ(bar.windowTitle(), S("数据导入"));
    EXPECT_EQ(bar.size(), QSize(327, 120));
    bar.SetMax(99);
    // Position 0 sets the window title and both labels along with the gauge.
    bar.ShowStep(S("申报数据信息"), S("查询申报数据信息"), S("正在装载..."), 0);
    EXPECT_EQ(bar.windowTitle(), S("申报数据信息"));
    EXPECT_EQ(bar.LB->text(), S("正在装载..."));
    EXPECT_EQ(bar.Label1->text(), S("查询申报数据信息"));
    bar.ShowStep(S("别的"), S("别的"), S("别的"), 50);
    EXPECT_EQ(bar.windowTitle(), S("申报数据信息")) << "from position 2 on only the gauge moves";
    EXPECT_EQ(bar.GaugeMain->value(), 50);
    // Going back to position 1 changes the title again: the position passed decides, not whether
    // the form has been shown before.
    bar.ShowStep(S("第二"), S("t"), S("p"), 1);
    EXPECT_EQ(bar.windowTitle(), S("第二"));
}

}  // namespace
