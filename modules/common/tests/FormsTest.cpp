/*
 * Drives the module's pages, dialogs, progress bar and balloon tips, and checks both what the main
 * window is told and what state the widgets end in. A recording main window is registered for the
 * length of a test; forms send it plain messages or WM_COPYDATA texts, and the assertions read its
 * log. Messages go the other way through SendMessage on a form's handle. A page closed by a
 * message is deleted later, so the tests flush the deferred deletions before looking at their
 * QPointer. The moc include at the end is needed because classes with Q_OBJECT are declared in
 * this source.
 */
#include "BalloonTip.h"
#include "Kestrine.h"
#include "KestrineHost.h"
#include "ModCommonFixture.h"
#include "ModuleGlue.h"
#include "Tessel.h"
#include "TesselTreeList.h"
#include "f_CustomDlg.h"
#include "f_CustomForm.h"
#include "f_DataVO.h"
#include "f_income_data.h"
#include "f_income_pbar.h"
#include "f_income_promt.h"

#include <QAction>
#include <QKeyEvent>
#include <QApplication>
#include <QLabel>
#include <QAbstractTextDocumentLayout>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QTextDocument>
#include <QPointer>
#include <QVBoxLayout>

namespace {
// The Chinese literals are read as UTF-8 bytes, so the tests depend on the compiler keeping them
// in that encoding.
QString S(const char* s) { return QString::fromUtf8(s); }

// Stands in for the host's main window: records every message it receives.
struct FakeMainFrame : TWinMsgHandler {
    // code, text and bytes are filled for WM_COPYDATA alone; any other message leaves them at 0,
    // empty and 0, and only msg and wParam tell it apart.
    struct Got { unsigned msg; intptr_t code; QString text; uint32_t bytes; intptr_t wParam; };
    QObject obj;
    intptr_t handle = 0;
    QList<Got> got;
    // The tests don't pass this handle to the code they call, so registering under this class name
    // is what connects the two. It has to be undone in the destructor, because the registry would
    // otherwise keep a pointer to a dead handler.
    FakeMainFrame() { handle = RegisterWindow(&obj, S("Tfrm_MainFrame"), this); }
    ~FakeMainFrame() override { UnregisterWindow(handle); }
    void HandleWinMessage(TWinMessage& m) override
    {
        Got g{m.msg, 0, {}, 0, m.wParam};
        if (m.msg == WM_COPYDATA) {
            // lParam points to memory that the sender lends only while the message is being
            // handled, so the text is taken out here and not when a test asks for it.
            auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(m.lParam);
            g.code = cds->dwData;
            g.bytes = cds->cbData;
            g.text = CopyDataText(cds);
        }
        got << g;
        m.handled = true;
    }
    // A code of 0 matches any code: count(WM_COPYDATA) counts all copy-data messages, while
    // count(WM_COPYDATA, WEXO_CD_MODALPAGE) counts one kind.
    int count(unsigned msg, intptr_t code = 0) const
    {
        int n = 0;
        for (const auto& g : got)
            if (g.msg == msg && (code == 0 || g.code == code)) ++n;
        return n;
    }
};

// Counts how often the colours are applied, and calls the base first so that the page still
// behaves like a real one. Calls made from the base constructor don't reach this override, as C++
// virtual dispatch isn't that far yet, and so aren't counted.
class Page : public Tfrm_Custom {
    Q_OBJECT
public:
    int recoloured = 0;
    void SetXPControls() override
    {
        Tfrm_Custom::SetXPControls();
        ++recoloured;
    }
};

// Adds no behaviour; it only gives the list form a derived class with its own meta-object, as a
// real module page would have.
class ListPage : public Tfrm_income_data {
    Q_OBJECT
};
}  // namespace

// GoogleTest builds a new fixture for each test, so the main window starts with an empty log and
// is unregistered before the next test registers its own.
class FormsTest : public ModCommonTest {
protected:
    FakeMainFrame main;
};

TEST_F(FormsTest, EmbeddedPageReportsShownAndClosesThrough1280)
{
    // Must come before the page is built: the page keeps the function code of that moment. The
    // code is changed to "other" further down, and the closing message still has to carry the
    // first one.
    KestrineHost::SetCurrentFuncCode(S("03021-02-01-00-00"));
    QWidget area;
    const intptr_t areaHandle = RegisterWindow(&area, S("TPageArea"), nullptr);
    // The close message makes the page delete itself, so a QPointer is used; it turns null where a
    // plain pointer would dangle.
    QPointer<Page> page = new Page;
    EXPECT_EQ(page->FuncCode, S("03021-02-01-00-00"));
    SetModuleAppHandle(4242);
    ShowFormInMainFrame(areaHandle, page, S("ModalFormMsg=M;"));
    EXPECT_EQ(page->parentWidget(), &area);
    // An assertion and not an expectation, since last() on an empty log would be invalid.
    ASSERT_EQ(main.count(WM_COPYDATA, WEXO_CD_MODALPAGE), 1);
    const auto& shown = main.got.last();
    // The text is the ModalFormMsg value, the page's handle and a help flag, joined by bars; the
    // flag is 0 here because no help was asked for.
    EXPECT_EQ(shown.text, S("M|%1|0").arg(page->Handle()));
    // The length counts UTF-8 bytes plus the closing zero, not characters, so a text with Chinese
    // in it would be longer than its size() suggests.
    EXPECT_EQ(shown.bytes, uint32_t(shown.text.toUtf8().size() + 1));
    EXPECT_EQ(shown.wParam, 4242);
    EXPECT_EQ(WindowClassName(page->Handle()), S("Page"));

    // 1303 re-applies colours; the page stays.
    SendMessage(page->Handle(), WEXO_MSG_APPLYCOLORS);
    ASSERT_FALSE(page.isNull());
    // Exactly 1 also shows that showing the page did not go through the recolouring.
    EXPECT_EQ(page->recoloured, 1);

    KestrineHost::SetCurrentFuncCode(S("other"));
    SendMessage(page->Handle(), WEXO_MSG_CLOSEPAGE);
    // No event loop runs in the test, so the deletion that the close message posted happens only
    // when it is flushed here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(page.isNull());
    ASSERT_EQ(main.count(WM_COPYDATA, WEXO_CD_PAGEDESTROYED), 1);
    EXPECT_EQ(main.got.last().text, S("03021-02-01-00-00"));
    UnregisterWindow(areaHandle);
    // The application handle belongs to the whole process and would otherwise leak into the wParam
    // of later tests.
    SetModuleAppHandle(0);
}

// Covers the two ways to stay silent. Page a has a parent but no ModalFormMsg among its
// parameters; page b has the parameter but parent handle 0, and so becomes a titled window of its
// own that stays on top.
TEST_F(FormsTest, ShowWithoutModalFormMsgOrParentSendsNothing)
{
    QWidget area;
    const intptr_t areaHandle = RegisterWindow(&area, S("TPageArea"), nullptr);
    auto* a = new Page;
    ShowFormInMainFrame(areaHandle, a, S("X=1;"));
    auto* b = new Page;
    ShowFormInMainFrame(0, b, S("ModalFormMsg=M;"), S("标题"));
    EXPECT_TRUE(b->isWindow());
    EXPECT_TRUE(b->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(b->windowTitle(), S("标题"));
    EXPECT_EQ(main.count(WM_COPYDATA, WEXO_CD_MODALPAGE), 0);
    delete b;
    delete a;
    UnregisterWindow(areaHandle);
}

// The help page comes from the number after the bar: "x|6303" gives 6303.htm. Without a number the
// page's own handle is used as the file name. In both cases the help argument is true, which also
// turns the last field of the reported text into 1.
TEST_F(FormsTest, HelpFlagDerivesTheHelpPage)
{
    QWidget area;
    const intptr_t areaHandle = RegisterWindow(&area, S("TPageArea"), nullptr);
    auto* a = new Page;
    ShowFormInMainFrame(areaHandle, a, S("ModalFormMsg=x|6303;"), {}, {}, true);
    EXPECT_EQ(GetgsHelpHtml(), S("6303.htm"));
    EXPECT_TRUE(main.got.last().text.endsWith(S("|1")));
    auto* b = new Page;
    ShowFormInMainFrame(areaHandle, b, S("ModalFormMsg=x;"), {}, {}, true);
    EXPECT_EQ(GetgsHelpHtml(), S("%1.htm").arg(b->Handle()));
    delete a;
    delete b;
    UnregisterWindow(areaHandle);
}

// An empty text still travels with its closing zero, so the byte count is 0 + 1 = 1 and a receiver
// can read it as a string.
TEST_F(FormsTest, CopyDataWithEmptyTextCountsTheZero)
{
    SendMainFrameCopyData(WEXO_CD_BEFORESHOW, QString());
    ASSERT_EQ(main.got.size(), 1);
    EXPECT_EQ(main.got[0].bytes, 1u);
    EXPECT_EQ(main.got[0].text, QString());
    SendMainFrameMsg(WEXO_MSG_HELPCHANGED);
    EXPECT_EQ(main.count(WEXO_MSG_HELPCHANGED), 1);
}

// The close message that deletes a page has no effect on a dialog, even after the deferred
// deletions are flushed. Destroying the dialog by hand must not report a closed page either;
// counting with no code covers all copy-data messages.
TEST_F(FormsTest, DialogIgnores1280AndSendsNothingWhenDestroyed)
{
    QPointer<Tfrm_CustomDlg> dlg = new Tfrm_CustomDlg;
    SendMessage(dlg->Handle(), WEXO_MSG_CLOSEPAGE);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(dlg.isNull());
    EXPECT_EQ(dlg->findChild<QLabel*>(S("lbBusinessName"))->text(), S("模块名称"));
    EXPECT_NE(dlg->findChild<TModalSpeedButton*>(S("sBtnClose")), nullptr);
    delete dlg;
    EXPECT_EQ(main.count(WM_COPYDATA), 0);
}

// The total is taken after both forms had their key press, so it is one request from the page plus
// one from the dialog. A key event passed on and handled a second time would raise it.
TEST_F(FormsTest, F1AsksTheMainWindowForHelpOnce)
{
    Page page;
    QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    QCoreApplication::sendEvent(&page, &f1);
    Tfrm_CustomDlg dlg;
    QKeyEvent f1b(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    QCoreApplication::sendEvent(&dlg, &f1b);
    EXPECT_EQ(main.count(WEXO_MSG_HELP), 2);
}

TEST_F(FormsTest, InputMethodHookLeavesOwnHandlersAlone)
{
    Page page;
    auto* chinese = new TTozzelEdit(&page);
    chinese->SetImeMode(S("Chinese"));
    auto* plain = new TTozzelEdit(&page);
    auto* own = new TTozzelEdit(&page);
    own->SetImeMode(S("Chinese"));
    own->SetImeName(S("designed"));
    int ownCalls = 0;
    // Has to be set before the hook runs, because the hook decides by the presence of a handler
    // whether to leave an edit alone.
    SetEditOnEnter(own, [&ownCalls] { ++ownCalls; });
    HookFormInputMethod(&page);
    // Emitting the signal stands for moving the focus into the edit, which would need a visible,
    // active window.
    Q_EMIT chinese->entered();
    Q_EMIT plain->entered();
    Q_EMIT own->entered();
    // The Chinese edit gets its input method opened and named, and the one without a mode gets it
    // closed. The edit with its own handler keeps its designed name, and that handler runs exactly
    // once.
    EXPECT_EQ(chinese->ImeMode(), S("open"));
    EXPECT_EQ(chinese->ImeName(), S("-请选择-"));
    EXPECT_EQ(plain->ImeMode(), S("close"));
    EXPECT_EQ(plain->ImeName(), S("英语"));
    EXPECT_EQ(own->ImeName(), S("designed"));
    EXPECT_EQ(ownCalls, 1);
}

TEST_F(FormsTest, ListPageActionsAndReload)
{
    auto* page = new ListPage;
    page->EnableActions(false, true);
    QStringList on;
    // Unnamed actions are skipped, as are close and search, which the list below leaves out on
    // purpose. Sorting makes the comparison independent of the order in which the actions were
    // created.
    for (QAction* a : page->findChildren<QAction*>())
        if (!a->objectName().isEmpty() && a->isEnabled() && a != page->ActClose && a != page->ActSearch)
            on << a->objectName();
    on.sort();
    EXPECT_EQ(on, (QStringList{S("ActCustomCol"), S("ActDataInOut"), S("ActExport"), S("ActPrint")}));
    page->EnableActions(true, false);
    EXPECT_TRUE(page->ActAdd->isEnabled());
    EXPECT_FALSE(page->ActEdit->isEnabled());

    SendMessage(page->Handle(), WEXO_MSG_RELOADLIST);   // no handler: ignored
    int reloads = 0;
    page->OnReload = [&reloads] { ++reloads; };
    SendMessage(page->Handle(), WEXO_MSG_RELOADLIST);
    EXPECT_EQ(reloads, 1);

    // An exception in a handler is reported at the page, not swallowed.
    page->OnReload = [] { throw std::runtime_error("Value out of bounds"); };
    // The exception must not leave SendMessage, or the test itself would fail. It ends up as a
    // question box whose text is the amount limit message, not the raw "Value out of bounds".
    SendMessage(page->Handle(), WEXO_MSG_RELOADLIST);
    ASSERT_FALSE(ScriptedAnswers::asked().isEmpty());
    EXPECT_TRUE(ScriptedAnswers::asked().last().contains(S("输入的金额不能大于999999999.99！")));
    EXPECT_EQ(Tfrm_income_data::CurrentPage(), page);
    // The current page is kept as a global pointer, which has to be cleared on deletion or later
    // callers would follow a dead page.
    delete page;
    EXPECT_EQ(Tfrm_income_data::CurrentPage(), nullptr);
}

TEST_F(FormsTest, ProgressGaugeRepaintStep)
{
    QWidget host;
    host.show();
    {
        // The bar disables the other window for as long as it lives; the inner block ends its life
        // before the last check, which expects the window enabled again.
        TProcBar bar(S("标题"), S("业务"));
        EXPECT_FALSE(host.isEnabled());
        bar.SetRange(250, 0);
        // The step is the range divided by 100, rounded down and at least 1: 250 gives 2, 1000
        // gives 10 and 50 gives 1.
        EXPECT_EQ(bar.Step(), 2);
        for (int i = 0; i < 5; ++i) bar.ShowStep(S("p"), i);
        // Repaints are step - 1 calls apart, so a step of 2 still draws on all five calls.
        EXPECT_EQ(bar.DrawCount(), 5);
        bar.SetRange(1000, 0);
        EXPECT_EQ(bar.Step(), 10);
        const int before = bar.DrawCount();
        for (int i = 1; i <= 28; ++i) bar.ShowStep(S("p"), i, S("t"));
        // With a step of 10 the first call draws and then every ninth after it: 1, 1 + 9 = 10, 19,
        // 28.
        EXPECT_EQ(bar.DrawCount() - before, 4);   // calls 1, 10, 19, 28
        EXPECT_EQ(bar.Dialog()->lbTitle->text(), S("t"));
        bar.SetRange(50, 0);
        EXPECT_EQ(bar.Step(), 1);
    }
    EXPECT_TRUE(host.isEnabled());
}

TEST_F(FormsTest, ResultListFillsSixColumns)
{
    Tfrm_income_promt dlg;
    dlg.FillResultList(QString());
    // An empty text gives no rows, not one blank row.
    EXPECT_EQ(dlg.MainList->Model()->RowCount(), 0);
    // Character 3 separates the fields and character 4 the records. The last column takes the rest
    // of a record unsplit, so the extra separator in the second record stays inside its text.
    const QChar f(3), r(4);
    dlg.FillResultList(S("1") + f + S("张三") + f + S("身份证") + f + S("110") + f + S("成功") + r + S("2") + f + S("李四") + f + S("护照")
                       + f + S("220") + f + S("失败") + f + S("原因"));
    TTreeListModel* m = dlg.MainList->Model();
    ASSERT_EQ(m->RowCount(), 2);
    EXPECT_EQ(m->Value(0, 0).toString(), S("1"));
    EXPECT_EQ(m->Value(1, 2).toString(), S("李四"));
    EXPECT_EQ(m->Value(1, 5).toString(), S("失败") + f + S("原因"));
}

TEST_F(FormsTest, AskContinueImportIsFalseWhenClosed)
{
    // The answer has to be queued before the call, because the dialog is modal and returns only
    // once it is answered. false plays the user closing it.
    ScriptedAnswers::push(false);
    EXPECT_FALSE(AskContinueImport(S("标题"), S("业务"), S("题"), {S("第1行：错误")}));
    ScriptedAnswers::push(true);
    EXPECT_TRUE(AskContinueImport(S("标题"), S("业务"), S("题"), {S("第1行：错误")}));
    EXPECT_TRUE(ShowIncomeMsgText(S("标题"), S("业务"), S("题"), S("text")));
}

// The import's result window: the question above the text, every line whole (the window as wide
// as the longest line), a line longer than the screen wrapped rather than cut.
TEST_F(FormsTest, ImportResultWindowShowsItsQuestionAndEveryLineWhole)
{
    const QStringList lines = {S("以下记录没有导入："), S("第21行，身份证：110101199912319999"),
                               S("当前业务需要中国籍的雇员纳税人，身份证号码为：[110101199912319999]的纳税人不是中国籍的雇员！"),
                               S("第3列（*证照类型）的代码不正确！（可填写身份证（居民身份证）、军官证、士兵证、护照、港澳居民来往内地通行证）"),
                               S("导入文件共22行，成功导入20条记录。")};
    Tfrm_income_promt dlg;
    dlg.SetTitles(S("2026年11月工资薪金收入明细导入结果"), S("导入数据检查"));
    // The last argument turns the window into a question, which shows in the button reading
    // "继续导入".
    dlg.SetMessage(S("有2条记录不符合要求，是否继续导入其余记录？"), lines.join(QLatin1Char('\n')), true);
    const QSize before = dlg.size();
    dlg.show();
    QApplication::processEvents();
    EXPECT_TRUE(dlg.lbMsgTitle->isVisible());
    EXPECT_EQ(dlg.lbMsgTitle->text(), S("有2条记录不符合要求，是否继续导入其余记录？"));
    EXPECT_EQ(dlg.BtnInfoOK->text(), S("继续导入"));
    const QFontMetrics fm(dlg.mmList->font());
    // The width a line can really use is the viewport less the document margin on both sides.
    const int room = dlg.mmList->viewport()->width() - 2 * int(dlg.mmList->document()->documentMargin());
    const int screenWidth = dlg.screen()->availableGeometry().width();
    for (const QString& l : lines)
        if (fm.horizontalAdvance(l) + 80 < screenWidth * 9 / 10)   // where the screen has room for it
            EXPECT_LE(fm.horizontalAdvance(l), room) << l.toStdString();
    EXPECT_GT(room, fm.horizontalAdvance(lines[2])) << "wider than the window used to be";
    // A maximum of 0 means that there is nothing to scroll to sideways, so no line is cut off.
    EXPECT_EQ(dlg.mmList->horizontalScrollBar()->maximum(), 0);
    EXPECT_LE(dlg.width(), dlg.screen()->availableGeometry().width());
    EXPECT_EQ(dlg.size(), before) << "sized before it shows, so that it shows in the middle";
    EXPECT_TRUE(dlg.screen()->availableGeometry().contains(dlg.frameGeometry()));
    dlg.close();

    // a line wider than the screen wraps
    Tfrm_income_promt wide;
    wide.SetMessage(QString(), QString(400, QChar(0x4E2D)), false);
    wide.show();
    QApplication::processEvents();
    EXPECT_FALSE(wide.lbMsgTitle->isVisible());
    EXPECT_LE(wide.frameGeometry().width(), wide.screen()->availableGeometry().width());
    EXPECT_EQ(wide.mmList->horizontalScrollBar()->maximum(), 0);
    // The plain text layout gives its height in lines, not pixels, so more than 2 means that the
    // single line was broken several times.
    EXPECT_GT(wide.mmList->document()->documentLayout()->documentSize().height(), 2) << "wrapped over lines";
    wide.close();
}

namespace {
// Derives from TObject so that it can be stored in the parameter bag, and from the link interface
// for the calls. The calls go into one list, so the tests can check their order as well as their
// content.
struct FakeSponsor : TObject, TBalloonSponsorLink {
    QStringList sent;
    bool Connected() const override { return true; }
    void SendConfig(const QString& c) override { sent << S("9473:") + c; }
    void SendSponsorHandle() override { sent << S("9475"); }
    void ShowTip(const QString& t, int x, int y) override { sent << S("9474:%1@%2,%3").arg(t).arg(x).arg(y); }
};
}  // namespace

TEST_F(FormsTest, BalloonTipsNeedTheSponsor)
{
    TDataVO* bag = GetCurSubAppVo();
    ASSERT_NE(bag, nullptr);
    ShowBalloonTip(1, 2, 4);   // no sponsor: nothing, quietly
    auto* sponsor = new FakeSponsor;
    bag->setObjectParameter(kBalloonEntry, sponsor);
    ShowBalloonTip(10, 20, 3);
    // A tip takes three calls in a fixed order: the configuration, the sponsor's handle, then the
    // tip itself.
    ASSERT_EQ(sponsor->sent.size(), 3);
    EXPECT_TRUE(sponsor->sent[0].contains(S("PNGFile=") + gsAppPath + S("Image/wexoBalloon1.png;")));
    EXPECT_EQ(sponsor->sent[1], S("9475"));
    EXPECT_TRUE(sponsor->sent[2].startsWith(S("9474: 可在工具箱的数据清理模\r\n")));
    sponsor->sent.clear();
    // Kind 6 uses another picture and has no text of its own, so nothing stands before the @.
    ShowBalloonTip(0, 0, 6);
    EXPECT_TRUE(sponsor->sent[0].contains(S("wexoBalloon.png")));
    EXPECT_EQ(sponsor->sent[2], S("9474:@0,0"));
    // The bag isn't owned by the test, so the entry is emptied to keep a later tip from finding
    // this sponsor.
    bag->setObjectParameter(kBalloonEntry, nullptr);
}

#include "FormsTest.moc"
