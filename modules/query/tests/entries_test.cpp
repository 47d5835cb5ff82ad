// The module's entries: the show entries (one page each, reloaded on every call, code 1316 for
// hosts of the "1.1" line) and the commands 6501 and 6502.
#include "QueryFixture.h"

#include "KestrineHost.h"
#include "TesselTreeList.h"
#include "f_QueryEntries.h"
#include "f_QueryRep.h"
#include "f_QuerySbqk.h"

#include <QPointer>
#include <functional>

using namespace querytest;

namespace {

class Entries : public QueryTest {};

// The report page shown in a host panel and left open among the host's other pages: RaiseAfter()
// puts another page over it, makes the change and raises the page again, as the host raises the
// page of the tab chosen.
struct TLeftOpenPage {
    QWidget host;
    intptr_t parent = 0;
    QWidget* other = nullptr;
    QPointer<TFrm_Rep> page;

    bool Show()
    {
        host.resize(1000, 600);
        parent = RegisterWindow(&host, S("TPanel"), nullptr);
        char params[4096] = "";
        if (ShowQueryRep(ApplicationHandle(), parent, params) != 1) return false;
        page = TFrm_Rep::Instance;
        other = new QWidget(&host);
        host.show();
        QCoreApplication::processEvents();
        return page != nullptr;
    }
    void RaiseAfter(const std::function<void()>& change)
    {
        other->raise();
        change();
        page->raise();
        QCoreApplication::processEvents();
    }
    ~TLeftOpenPage()
    {
        delete page.data();
        UnregisterWindow(parent);
    }
};

TEST_F(Entries, ShowQueryRepTwiceShowsOnePageAndReloadsIt)
{
    Declare(S("N1"), S("201112"), {3});
    MainWindowRecorder main;
    QWidget host;
    const intptr_t parent = RegisterWindow(&host, S("TPanel"), nullptr);
    char params[4096] = "";
    EXPECT_EQ(ShowQueryRep(ApplicationHandle(), parent, params), 1);
    TFrm_Rep* p = TFrm_Rep::Instance;
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->parentWidget(), &host);
    EXPECT_EQ(p->TL->Model()->RowCount(), 1);
    Declare(S("N2"), S("201112"), {1, 3});
    EXPECT_EQ(ShowQueryRep(ApplicationHandle(), parent, params), 1);
    EXPECT_EQ(TFrm_Rep::Instance, p) << "one page";
    EXPECT_EQ(p->TL->Model()->RowCount(), 3) << "reloaded";
    EXPECT_FALSE(main.codes.contains(WEXO_CD_BEFORESHOW)) << "a host of the 1.2 line";
    delete p;
    UnregisterWindow(parent);
}

// The page left open and visible under another while a back-entry month is chosen on the main
// page (the accounting month with it): raised again as the host raises the page of the tab
// chosen, its default list is that month's. A switch of the income month alone leaves the
// operator's search standing.
TEST_F(Entries, PageLeftOpenListsTheAccountingMonthInForceOnceRaised)
{
    TRunStateScope restore;
    Declare(S("N1"), S("201112"), {3});
    Declare(S("N2"), S("201111"), {1, 3});
    TLeftOpenPage open;
    ASSERT_TRUE(open.Show());
    TFrm_Rep* p = open.page;
    ASSERT_EQ(p->TL->Model()->RowCount(), 1);

    open.RaiseAfter([] { SetCurrentMonth(S("201111")); });
    EXPECT_EQ(p->TL->Model()->RowCount(), 2) << "the declaration of 201111";

    p->BtnClearClick();
    p->BtnSearchClick();
    ASSERT_EQ(p->TL->Model()->RowCount(), 3);
    open.RaiseAfter([] { SetIncomeMonth(S("201110")); });
    EXPECT_EQ(p->TL->Model()->RowCount(), 3);
}

// The page left open while back-entry begins takes the mode in once raised: closing it then runs
// the two back-entry functions, as closing a page opened in back-entry does.
TEST_F(Entries, PageLeftOpenWhenBackEntryBeginsClosesAsABackEntryPage)
{
    QStringList ran;
    for (const char* code : {"03000-08-01-00-00", "03000-08-02-00-00"})
        KestrineHost::RegisterHostFunction(S(code), [&ran, code](QWidget*, QString&) {
            ran << S(code);
            return false;
        });
    TLeftOpenPage open;
    ASSERT_TRUE(open.Show());
    open.RaiseAfter([] { SetBackEntryMode(true); });
    open.page->tbtnClose->trigger();
    EXPECT_EQ(ran, (QStringList{S("03000-08-01-00-00"), S("03000-08-02-00-00")}));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    SetBackEntryMode(false);
}

TEST_F(Entries, HostOfTheOneOneLineHearsOfThePageFirst)
{
    KestrineHost::SetMainFrameInfo(S("V1.1.021"), S("主窗口"));
    MainWindowRecorder main;
    char params[4096] = "";
    EXPECT_EQ(ShowQuerySbqk(ApplicationHandle(), 0, params), 1);
    ASSERT_FALSE(main.codes.isEmpty());
    EXPECT_EQ(main.codes.first(), intptr_t(WEXO_CD_BEFORESHOW));
    ASSERT_NE(TFrm_Sbqk::Instance, nullptr);
    EXPECT_TRUE(TFrm_Sbqk::Instance->isVisible()) << "no parent: shown on top";
    KestrineHost::SetMainFrameInfo(S("V1.2.011"), S("主窗口"));
}

TEST_F(Entries, CommandsHandBackAPageOnlyForAnAgentWithRows)
{
    // No rows yet: warned, no page, the window argument untouched.
    for (uint32_t command : {6501u, 6502u}) {
        intptr_t out = 77;
        ModuleProcessProc(command, 0, ApplicationHandle(), &out);
        EXPECT_EQ(out, 77);
        EXPECT_TRUE(Shown().contains(GetErrMsgByCode(6500004))) << command;
    }
    EXPECT_EQ(TFrm_Sbqk::Instance, nullptr);
    EXPECT_EQ(TFrm_Rep::Instance, nullptr);

    // Rows of another agent do not count.
    Report(S("X"), kMonth, S("李四"), 10, S("2"), 100, 1, 0, 20, S("B2"));
    intptr_t out = 0;
    ModuleProcessProc(6501, 0, ApplicationHandle(), &out);
    EXPECT_EQ(out, 0);
    Shown();

    Report(S("N1"), kMonth, S("张三"), 10, S("1"), 100, 1);
    Declare(S("N1"), kMonth, {3});
    ModuleProcessProc(6501, 5, ApplicationHandle(), &out);
    ASSERT_NE(TFrm_Sbqk::Instance, nullptr);
    EXPECT_EQ(out, TFrm_Sbqk::Instance->Handle());
    EXPECT_FALSE(TFrm_Sbqk::Instance->isVisible()) << "neither shown nor loaded";
    EXPECT_EQ(TFrm_Sbqk::Instance->TL->Model()->RowCount(), 0);
    intptr_t rep = 0;
    ModuleProcessProc(6502, 0, ApplicationHandle(), &rep);
    ASSERT_NE(TFrm_Rep::Instance, nullptr);
    EXPECT_EQ(rep, TFrm_Rep::Instance->Handle());

    // The show entry reuses the page the command made.
    TFrm_Sbqk* page = TFrm_Sbqk::Instance;
    char params[4096] = "";
    ShowQuerySbqk(ApplicationHandle(), 0, params);
    EXPECT_EQ(TFrm_Sbqk::Instance, page);
    EXPECT_EQ(page->TL->Model()->RowCount(), 1);

    // Any other command changes nothing.
    intptr_t other = 9;
    ModuleProcessProc(6500, 0, ApplicationHandle(), &other);
    EXPECT_EQ(other, 9);
    EXPECT_EQ(TFrm_Sbqk::Instance, page);
    EXPECT_TRUE(Shown().isEmpty());
}

}  // namespace
