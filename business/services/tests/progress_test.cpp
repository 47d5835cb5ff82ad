/*
 * Drives the progress windows through whole runs and compares what they show with what the task
 * lists report afterwards. A run call blocks the test until it ends, so looks at a live window are
 * registered beforehand with guitest::when, as a condition and an action carried out during the
 * run. A Latch holds a task part way while the action reads the widgets, and the action then opens
 * it. Texts and values needed later are copied out, and questions are answered from
 * ScriptedAnswers, which also records what was asked.
 */
#include "GuiHelpers.h"

#include "Palvere.h"
#include "ScriptedAnswers.h"
#include "f_MultitaskProgress.h"
#include "f_ProgressUnit.h"
#include "f_SimpleProgress.h"
#include "f_Status.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>

using namespace f_ProgressUnit;
using guitest::child;

namespace {

// A gate a task waits on until the test opens it.
struct Latch {
    // Atomic because the waiting task and the action that opens the gate run at the same time.
    std::atomic<bool> open{false};
    void wait() const
    {
        // There is no time limit: if the action that opens the gate never runs, the test hangs
        // here instead of failing.
        while (!open.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
};

class ProgressTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ScriptedAnswers::enable();
        // These globals are written by task bodies and outlive a test, so they are cleared to keep
        // one test's text and position out of the next.
        gsPCurrentMsg = QString();
        giPCurrentPos = 0;
    }
    void TearDown() override { ScriptedAnswers::disable(); }
    // Looked up again on each call, because the window exists only around a run; conditions must
    // allow for null.
    QWidget* window() { return guitest::topLevel("frm_Progress"); }
    QPushButton* cancelButton() { return child<QPushButton>(window(), "btnCancel"); }
};

}  // namespace

// Three tasks give a gauge of 300, 100 for each. With the first finished and the second held at
// 40, it must stand at 100 + 40 = 140.
TEST_F(ProgressTest, ListRunsToTheEndAndTheGaugeCountsFinishedTasks)
{
    QStringList order;
    Latch atForty;
    // The gauge never shows -1, so the assertions fail if the action did not run.
    int seenMain = -1, seenMax = -1;
    TTask t1("一", [&] { order << "1"; });
    TTask t2("二", [&] {
        // Text and position are set before the wait, so that the window can show them while the
        // task is held.
        order << "2";
        gsPCurrentMsg = QStringLiteral("上传中");
        giPCurrentPos = 40;
        atForty.wait();
    });
    // A task with an empty name still runs in its turn and ends as tsDone.
    TTask t3("", [&] { order << "3"; });
    TTaskList list("申报", false, true, false);
    list.AddTask(&t1);
    list.AddTask(&t2);
    list.AddTask(&t3);
    guitest::when([&] { auto* g = child<QProgressBar>(window(), "GaugeMain"); return g && g->value() == 140; },
                  [&] {
                      auto* g = child<QProgressBar>(window(), "GaugeMain");
                      seenMain = g ? g->value() : -1;
                      seenMax = g ? g->maximum() : -1;
                      EXPECT_EQ(child<QLabel>(window(), "lblSub")->text(), QStringLiteral("上传中"));
                      EXPECT_EQ(child<QLabel>(window(), "lblMain")->text(), QStringLiteral("总进度信息：\r\n[二]正在处理..."));
                      atForty.open = true;
                  });
    list.Excute();
    EXPECT_EQ(order, (QStringList{"1", "2", "3"}));
    EXPECT_EQ(seenMain, 140);
    EXPECT_EQ(seenMax, 300);
    EXPECT_FALSE(list.HasFailed());
    EXPECT_FALSE(list.IsCancelled());
    EXPECT_EQ(list.ResultSummary(), QStringLiteral("总进度信息：\r\n所有任务处理完毕！"));
    for (TTask* t : list.TaskItems)
        EXPECT_EQ(t->iState.load(), tsDone);
    EXPECT_EQ(window(), nullptr);
}

// An exception's text becomes the task's sError and appears in both labels. The tasks before it
// stay done and those after it are skipped, not failed.
TEST_F(ProgressTest, AFailingTaskStopsTheRunAndIsShown)
{
    bool thirdRan = false;
    TTask t1("下载", [] {});
    TTask t2("上传", [] { throw std::runtime_error("连接被拒绝"); });
    TTask t3("反馈", [&] { thirdRan = true; });
    TTaskList list("申报", false, true, false);
    for (TTask* t : {&t1, &t2, &t3})
        list.AddTask(t);
    // Copied in the action for use after Excute returns. The empty start value of button also
    // tells an action that never ran from a disabled button.
    QString shownSub, shownMain, button;
    // The list is set to close by itself, yet a failure keeps the window open with the button's
    // caption changed to 关闭; the click is what lets Excute return.
    guitest::when([&] { return cancelButton() && cancelButton()->text() == QStringLiteral("关闭"); },
                  [&] {
                      shownSub = child<QLabel>(window(), "lblSub")->text();
                      shownMain = child<QLabel>(window(), "lblMain")->text();
                      button = cancelButton()->isEnabled() ? "enabled" : "disabled";
                      cancelButton()->click();   // the window waited for the operator
                  });
    list.Excute();
    EXPECT_FALSE(thirdRan);
    EXPECT_TRUE(list.HasFailed());
    EXPECT_EQ(t1.iState.load(), tsDone);
    EXPECT_EQ(t2.iState.load(), tsFailed);
    EXPECT_EQ(t2.sError, QStringLiteral("连接被拒绝"));
    EXPECT_EQ(t3.iState.load(), tsSkipped);
    EXPECT_EQ(shownSub, QStringLiteral("[上传]处理失败：连接被拒绝"));
    EXPECT_EQ(shownMain, QStringLiteral("总进度信息：\r\n[上传]处理失败：连接被拒绝"));
    EXPECT_EQ(button, QStringLiteral("enabled"));
    EXPECT_FALSE(list.ResultSummary().contains(QStringLiteral("所有任务处理完毕")));
}

// A confirmed cancel does not break off the running task: the window shows a waiting text until
// that task ends, and only the tasks after it are dropped. The closing report must therefore list
// the first task as processed and the other two as not run.
TEST_F(ProgressTest, CancelWaitsForTheRunningTaskAndTellsWhatHappened)
{
    Latch release;
    std::atomic<bool> firstFinished{false}, secondRan{false};
    QStringList cancels;
    TTask t1("上传申报", [&] {
        release.wait();
        firstFinished = true;   // the upload went through despite the cancel
    }, [&] { cancels << "1"; });
    TTask t2("获取反馈", [&] { secondRan = true; });
    TTask t3("其他", [] {}, [&] { cancels << "3"; });
    TTaskList list("申报", false, true, true);
    for (TTask* t : {&t1, &t2, &t3})
        list.AddTask(t);
    QString duringCancel;
    bool buttonDisabled = false;
    // Waits for tsRunning, so that the cancel falls in the middle of the first task and not before
    // it.
    guitest::when([&] { return t1.iState.load() == tsRunning && cancelButton(); }, [&] {
        // The answer has to be queued before the click, because the question is asked while
        // click() is still running.
        ScriptedAnswers::push(true);   // "确定取消本次操作吗？" answered yes
        cancelButton()->click();
        duringCancel = child<QLabel>(window(), "lblMain")->text();
        buttonDisabled = !cancelButton()->isEnabled();
        // Opened only after the label and button were read; any earlier, the task could end and
        // change both.
        release.open = true;
        // Registered from inside the action, since the caption turns to 关闭 only once the released
        // task has ended.
        guitest::when([&] { return cancelButton()->text() == QStringLiteral("关闭"); }, [&] { cancelButton()->click(); });
    });
    list.Excute();
    EXPECT_TRUE(list.IsCancelled());
    EXPECT_TRUE(firstFinished);
    EXPECT_FALSE(secondRan);
    // The cancel handlers run for the finished task and for the one never started, in list order;
    // the second task was given none.
    EXPECT_EQ(cancels, (QStringList{"1", "3"}));
    EXPECT_EQ(duringCancel, QStringLiteral("正在取消，请等待当前任务处理结束..."));
    EXPECT_TRUE(buttonDisabled);
    const QStringList asked = ScriptedAnswers::asked();
    // One entry is the question and the other the closing report, which goes through the same
    // message box.
    ASSERT_EQ(asked.size(), 2);
    EXPECT_EQ(asked.at(0), QStringLiteral("MsgBox: 确定取消本次操作吗？"));
    EXPECT_TRUE(asked.at(1).contains(QStringLiteral("[上传申报]已处理完毕")));
    EXPECT_TRUE(asked.at(1).contains(QStringLiteral("未执行的任务：[获取反馈]、[其他]")));
    EXPECT_FALSE(asked.at(1).contains(QStringLiteral("您已成功取消")));
    EXPECT_EQ(list.ResultSummary(), asked.at(1).mid(QStringLiteral("MsgBox: ").size()));
}

// Refusing the cancel question must leave the run as it was: the second task still starts, which
// brings the count to 2.
TEST_F(ProgressTest, CancelAnsweredNoLetsTheRunGoOn)
{
    Latch release;
    int ran = 0;
    TTask t1("a", [&] { release.wait(); ++ran; });
    TTask t2("b", [&] { ++ran; });
    TTaskList list("x", false, true, false);   // no cancel button: a close attempt still asks
    list.AddTask(&t1);
    list.AddTask(&t2);
    guitest::when([&] { return t1.iState.load() == tsRunning && window(); }, [&] {
        ScriptedAnswers::push(false);
        // QWidget::close() delivers the close event before it returns, so the refusal is already
        // queued and the task is released afterwards.
        window()->close();
        release.open = true;
    });
    list.Excute();
    EXPECT_EQ(ran, 2);
    EXPECT_FALSE(list.IsCancelled());
    EXPECT_EQ(ScriptedAnswers::asked(), QStringList{"MsgBox: 确定取消本次操作吗？"});
}

TEST_F(ProgressTest, EmptyAndSingleTaskLists)
{
    TTaskList empty("空", false, true, false);
    // No action is registered to close a window, so an empty list has to return by itself, with
    // the same summary as a successful run.
    empty.Excute();
    EXPECT_EQ(empty.ResultSummary(), QStringLiteral("总进度信息：\r\n所有任务处理完毕！"));

    bool totalHidden = false;
    Latch release;
    TTask only("唯一", [&] { release.wait(); });
    TTaskList one("一个", false, false, false);   // no auto close: stays until closed
    one.AddTask(&only);
    guitest::when([&] { return only.iState.load() == tsRunning && window(); }, [&] {
        // isHidden() reports a panel's own hidden flag, whereas isVisible() would also depend on
        // its parents. With a single task both total panels are hidden.
        totalHidden = child<QWidget>(window(), "pnlTotalCap")->isHidden()
            && child<QWidget>(window(), "pnlTotalProgress")->isHidden();
        release.open = true;
        // Waits for the 关闭 caption, because closing during the run would bring up the cancel
        // question, for which no answer is queued.
        guitest::when([&] { return cancelButton()->text() == QStringLiteral("关闭"); }, [&] { window()->close(); });
    });
    one.Excute();
    EXPECT_TRUE(totalHidden);
    EXPECT_TRUE(ScriptedAnswers::asked().isEmpty());   // closing after the end asks nothing
}

TEST(ProgressText, ReadersNeverSeeAHalfWrittenText)
{
    TProgressText text;
    // The texts differ in both length and letter, so a mixture such as 500 characters of b equals
    // neither of them.
    const QString a(500, QLatin1Char('a')), b(700, QLatin1Char('b'));
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        for (int i = 0; !stop; ++i)
            text = (i % 2) ? a : b;
    });
    int bad = 0;
    for (int i = 0; i < 20000; ++i) {
        const QString s = text.text();
        // Empty is accepted because the reader may get there before the first write.
        bad += !(s.isEmpty() || s == a || s == b);
    }
    // Must come before join(), since the writer loops until it sees the flag.
    stop = true;
    writer.join();
    EXPECT_EQ(bad, 0);
}

namespace {
// The parameter handed to a task's event as void*: where to log, what to return, and a position
// that also serves as the log entry.
struct Step {
    QStringList* log;
    bool answer;
    int pos;
};
}  // namespace

TEST(MultitaskProgress, StopsAtTheFirstFailureAndShowsTotals)
{
    QStringList log;
    Step s1{&log, true, 100}, s2{&log, false, 0}, s3{&log, true, 0};
    auto ev = [](void* p, TProgressText& msg, TProgressPos& pos) {
        auto* s = static_cast<Step*>(p);
        *s->log << QString::number(s->pos);
        msg = QStringLiteral("正在生成");
        pos = s->pos;
        return s->answer;
    };
    // Qualified because f_ProgressUnit, opened above, has types of the same names.
    f_MultitaskProgress::TTask a("a", &s1, ev), b("b", &s2, ev), c("c", &s3, ev);
    f_MultitaskProgress::TTaskList list;
    list.AddTask(&a);
    list.AddTask(&b);
    list.AddTask(&c);
    DoMultiTaskProgress(&list, "生成", "模块");
    // The third step would have logged another "0", so two entries show that it never ran.
    EXPECT_EQ(log, (QStringList{"100", "0"}));
    EXPECT_EQ(list.iDoneCount, 1);
    // A zero-based index: 1 is the second task.
    EXPECT_EQ(list.iFailedTask, 1);
    EXPECT_EQ(guitest::topLevel("frm_MultiTaskProgress"), nullptr);

    // Two tasks done, the third at 50 of four: 250 of 400; an exception stops the run.
    Latch release;
    int gauge = -1, gaugeMax = -1;
    auto quick = [](void*, TProgressText&, TProgressPos&) { return true; };
    auto half = [&](void*, TProgressText&, TProgressPos& pos) {
        pos = 50;
        release.wait();
        throw std::runtime_error("磁盘已满");
        // Never reached; it gives the lambda a bool result like that of quick.
        return true;
    };
    f_MultitaskProgress::TTask q1("1", nullptr, quick), q2("2", nullptr, quick), q3("3", nullptr, half), q4("4", nullptr, quick);
    f_MultitaskProgress::TTaskList four;
    for (auto* t : {&q1, &q2, &q3, &q4})
        four.AddTask(t);
    guitest::when([&] {
        auto* g = child<QProgressBar>(guitest::topLevel("frm_MultiTaskProgress"), "GaugeMain");
        return g && g->value() == 250;
    }, [&] {
        auto* g = child<QProgressBar>(guitest::topLevel("frm_MultiTaskProgress"), "GaugeMain");
        gauge = g->value();
        gaugeMax = g->maximum();
        release.open = true;
    });
    // Switched on by hand, as this test has no fixture, so that the message box of the coming
    // exception is recorded.
    ScriptedAnswers::enable();
    DoMultiTaskProgress(&four, "生成", "模块");
    EXPECT_EQ(gauge, 250);
    EXPECT_EQ(gaugeMax, 400);
    EXPECT_EQ(four.iFailedTask, 2);
    EXPECT_EQ(four.sError, QStringLiteral("磁盘已满"));
    // The task's caller learns nothing through its parameter when it threw: the operator is told.
    EXPECT_TRUE(ScriptedAnswers::asked().join('\n').contains(QStringLiteral("[3]处理失败：磁盘已满")))
        << ScriptedAnswers::asked().join('\n').toStdString();
    ScriptedAnswers::disable();

    f_MultitaskProgress::TTaskList none;
    DoMultiTaskProgress(&none, "x", "y");   // nothing shown, returns at once
    // -1 stands for no failed task, since 0 would be the first one.
    EXPECT_EQ(none.iFailedTask, -1);
}

TEST(SimpleProgress, RunsOneEventAndReportsAnException)
{
    int last = 0;
    EXPECT_TRUE(DoProgress(nullptr, [&](void*, TProgressText& msg, TProgressPos& pos) {
        for (int i = 0; i <= 100; ++i) {
            pos = i;
            msg = QString::number(i);
        }
        // Read back through the position object, so this also checks that the last value written,
        // 100, is what it returns.
        last = pos;
    }, 100, "导入", "模块", true));
    EXPECT_EQ(last, 100);
    ScriptedAnswers::enable();
    QString error;
    // With an error string passed, the exception's text goes there; the second call below passes
    // none and gets a message box instead.
    EXPECT_FALSE(DoProgress(nullptr, [](void*, TProgressText&, TProgressPos&) { throw std::runtime_error("坏文件"); },
                            100, "导入", "模块", false, &error));
    EXPECT_EQ(error, QStringLiteral("坏文件"));
    EXPECT_TRUE(ScriptedAnswers::asked().isEmpty());   // the caller took the text: no box

    EXPECT_FALSE(DoProgress(nullptr, [](void*, TProgressText&, TProgressPos&) { throw std::runtime_error("坏文件"); },
                            100, "导入", "模块"));
    EXPECT_TRUE(ScriptedAnswers::asked().join('\n').contains(QStringLiteral("处理失败：坏文件")))
        << ScriptedAnswers::asked().join('\n').toStdString();
    ScriptedAnswers::disable();
}

TEST(Splash, OneWindowForManyCallsAndHarmlessClose)
{
    SplashStatus("正在进行系统初始化， 请稍候....");
    SplashStatus("正在与税务局端服务器进行通讯...");
    // Counts just the visible windows of that name; each match adds 1.
    int windows = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        windows += w->objectName() == "frm_Status" && w->isVisible();
    EXPECT_EQ(windows, 1);
    EXPECT_EQ(child<QLabel>(guitest::topLevel("frm_Status"), "lblStatus")->text(),
              QStringLiteral("正在与税务局端服务器进行通讯..."));
    CloseSplash();
    // The second call finds no window left and must do nothing.
    CloseSplash();
    EXPECT_EQ(guitest::topLevel("frm_Status"), nullptr);
}
