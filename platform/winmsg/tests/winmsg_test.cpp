/*
 * Checks the window registry and message delivery through a widget that records what its handler
 * receives. The tests register windows by constructing widgets on the interface thread, then send
 * or post to their handles and look at the results. A direct send shows its effect on return,
 * while posted messages and sends from another thread need processEvents to run first.
 */
#include "WinMsg.h"

#include <QApplication>
#include <QWidget>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// Keeps the latest message and answers 42, which cannot be confused with the 0 that SendMessage
// returns for an unknown handle or a throwing handler.
class Recorder : public QWidget, public TWinMsgWindow {
public:
    explicit Recorder(const QString& cls) { RegisterAsWindow(this, cls); }
    void HandleWinMessage(TWinMessage& m) override
    {
        last = m.msg;
        lastW = m.wParam;
        if (m.msg == WM_COPYDATA) {
            code = CopyDataCode(m);
            text = CopyDataText(m);
            // lParam is only a pointer to the record, so the byte count is copied out here, during
            // delivery, for the later checks.
            auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(m.lParam);
            bytes = cds->cbData;
        }
        onGuiThread = QThread::currentThread() == qApp->thread();
        ++count;
        m.result = 42;
        m.handled = true;
    }
    unsigned last = 0;
    intptr_t lastW = 0, code = 0;
    uint32_t bytes = 0;
    QString text;
    bool onGuiThread = false;
    int count = 0;
};

}  // namespace

TEST(WinMsg, FindWindowByClassAndTitle)
{
    Recorder a(QStringLiteral("Tfrm_MainFrame"));
    Recorder b(QStringLiteral("Tfrm_Custom"));
    b.setWindowTitle(QStringLiteral("页面"));
    // The lower-case spelling must still find Tfrm_MainFrame: class names are matched without
    // regard to case.
    EXPECT_EQ(FindWindow(QStringLiteral("tfrm_mainframe")), a.WindowHandle());
    EXPECT_EQ(FindWindow(QStringLiteral("Tfrm_Custom"), QStringLiteral("页面")), b.WindowHandle());
    EXPECT_EQ(FindWindow(QStringLiteral("Tfrm_Custom"), QStringLiteral("other")), 0);
    EXPECT_EQ(FindWindow(QStringLiteral("Nothing")), 0);
    EXPECT_EQ(WidgetOfHandle(a.WindowHandle()), &a);
    EXPECT_EQ(WindowClassName(b.WindowHandle()), QStringLiteral("Tfrm_Custom"));
}

TEST(WinMsg, DestroyedWindowIsForgottenAndHandleNotReused)
{
    intptr_t old;
    {
        Recorder r(QStringLiteral("Tfrm_Temp"));
        old = r.WindowHandle();
        EXPECT_TRUE(IsWindow(old));
    }
    // A stale handle is answered, not followed: the send gives 0 and the post gives false.
    EXPECT_FALSE(IsWindow(old));
    EXPECT_EQ(SendMessage(old, WEXO_MSG_CLOSEPAGE), 0);
    EXPECT_FALSE(PostMessage(old, WEXO_MSG_CLOSEPAGE));
    // The class name is the same as before, so a new number here shows that handles are not
    // reissued.
    Recorder again(QStringLiteral("Tfrm_Temp"));
    EXPECT_NE(again.WindowHandle(), old);
}

TEST(WinMsg, CopyDataCarriesCodeLengthPlusOneAndSender)
{
    Recorder main(QStringLiteral("Tfrm_MainFrame"));
    intptr_t app = ApplicationHandle();
    ASSERT_NE(app, 0);
    EXPECT_EQ(SendCopyData(main.WindowHandle(), app, WEXO_CD_PAGEDESTROYED, QStringLiteral("03021-02-01-00-00")), 42);
    EXPECT_EQ(main.last, WM_COPYDATA);
    EXPECT_EQ(main.code, intptr_t(WEXO_CD_PAGEDESTROYED));
    EXPECT_EQ(main.text, QStringLiteral("03021-02-01-00-00"));
    // The function code has 17 ASCII characters; the terminating zero makes 18.
    EXPECT_EQ(main.bytes, 18u);
    EXPECT_EQ(main.lastW, app);

    SendCopyData(main.WindowHandle(), app, WEXO_CD_BEFORESHOW, QString());
    // Empty text still carries its terminating zero, hence one byte.
    EXPECT_EQ(main.bytes, 1u);
    EXPECT_TRUE(main.text.isEmpty());
    // Chinese text: the byte count is that of the UTF-8 text plus one.
    SendCopyData(main.WindowHandle(), app, WEXO_CD_MODALPAGE, QStringLiteral("页|1|0"));
    // The Chinese character takes three UTF-8 bytes and the rest four, so with the zero the count
    // is 8 for a string of five characters.
    EXPECT_EQ(main.bytes, uint32_t(QStringLiteral("页|1|0").toUtf8().size() + 1));
    EXPECT_EQ(main.text, QStringLiteral("页|1|0"));
}

TEST(WinMsg, SendFromWorkerRunsOnInterfaceThreadAndBlocks)
{
    Recorder main(QStringLiteral("Tfrm_MainFrame"));
    // Starts at -1 so that neither the handler's 42 nor a failed send's 0 can be mistaken for the
    // initial value.
    std::atomic<intptr_t> result{-1};
    std::atomic<bool> done{false};
    std::thread worker([&]() {
        intptr_t h = FindWindow(QStringLiteral("Tfrm_MainFrame"));
        result = SendMessage(h, WEXO_MSG_NETSTATUS, 0, 0);
        done = true;
    });
    // This thread must keep processing events, because the worker's send waits for it; joining
    // first would leave both threads waiting for each other.
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    worker.join();
    EXPECT_EQ(result.load(), 42);
    EXPECT_EQ(main.last, WEXO_MSG_NETSTATUS);
    EXPECT_TRUE(main.onGuiThread);
}

TEST(WinMsg, PostIsQueuedAndDroppedWhenWindowGoes)
{
    auto* r = new Recorder(QStringLiteral("Tfrm_Custom"));
    EXPECT_TRUE(PostMessage(r->WindowHandle(), WEXO_MSG_RELOADLIST));
    // Still zero: a post never calls the handler directly, even from the interface thread.
    EXPECT_EQ(r->count, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(r->count, 1);
    EXPECT_EQ(r->last, WEXO_MSG_RELOADLIST);

    EXPECT_TRUE(PostMessage(r->WindowHandle(), WEXO_MSG_RELOADLIST));
    // The second message is still queued when its window goes.
    delete r;
    QCoreApplication::processEvents();   // must not touch the deleted window
}

TEST(WinMsg, ThrowingHandlerAnswersZero)
{
    struct Thrower : QWidget, TWinMsgWindow {
        Thrower() { RegisterAsWindow(this, QStringLiteral("Tfrm_Thrower")); }
        void HandleWinMessage(TWinMessage&) override { throw std::runtime_error("boom"); }
    } t;
    // The exception ends inside the delivery, and the sender sees the same 0 as for an unknown
    // handle.
    EXPECT_EQ(SendMessage(t.WindowHandle(), WEXO_MSG_RELOADLIST), 0);
    EXPECT_TRUE(PostMessage(t.WindowHandle(), WEXO_MSG_RELOADLIST));
    QCoreApplication::processEvents();   // the queued delivery must not escape into the loop
}
