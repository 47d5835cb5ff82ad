/*
 * Runs a list of tasks one by one on a worker thread and reports them in a modal window whose
 * cancel button can stop the run between tasks. The worker passes stepBoundary() before and after
 * a task; the interface thread closes that gate while it asks about a cancel, so the answer is
 * known before another task starts. Progress crosses threads through atomics, a locked message
 * text and the global position and message. WorkerFinished() ends a plain run and finishCancel() a
 * cancelled one, both leaving a summary that Excute() copies into the list.
 */
#include "f_ProgressUnit.h"

#include "Palvere.h"
#include "Tessel.h"
#include "f_BusinFunc.h"
#include "f_ProgressBase.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMutex>
#include <QMutexLocker>
#include <QProgressBar>

#include <condition_variable>
#include <mutex>

namespace f_ProgressUnit {

namespace {

const QString kTotalPrefix = QStringLiteral("总进度信息：\r\n");

QString bracket(const TTask* t)
{
    return QLatin1Char('[') + (t ? t->sName : QString()) + QLatin1Char(']');
}

class Tfrm_Progress : public morvidprogress::TProgressDialogBase {
public:
    explicit Tfrm_Progress(TTaskList* list) : TProgressDialogBase(QStringLiteral("frm_Progress")), list_(list)
    {
        AddPanel("Panel9", 8);
        QWidget* p4 = AddPanel("Panel4");
        lblSub = AddLabel(p4, "lblSub", QStringLiteral("子进程信息："));
        lblSub->setWordWrap(true);
        GaugeSub = AddGauge(AddPanel("Panel6"), "GaugeSub");
        pnlTop = AddPanel("pnlTop", 12);
        pnlTotalCap = AddPanel("pnlTotalCap");
        lblMain = AddLabel(pnlTotalCap, "lblMain", QStringLiteral("总进度："));
        lblMain->setWordWrap(true);
        pnlTotalProgress = AddPanel("pnlTotalProgress");
        GaugeMain = AddGauge(pnlTotalProgress, "GaugeMain");
        AddPanel("Panel7", 6);
        QWidget* p8 = AddPanel("Panel8");
        auto* row = new QHBoxLayout;
        row->addStretch(1);
        btnCancel = new TModalSpeedButton(QStringLiteral("取消"), p8);
        btnCancel->setObjectName(QStringLiteral("btnCancel"));
        btnCancel->setFixedSize(60, 22);
        row->addWidget(btnCancel);
        qobject_cast<QVBoxLayout*>(p8->layout())->addLayout(row);
        connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });

        setWindowTitle(list->sTitle);
        lbBusinessName->setText(list->sTitle);
        btnCancel->setEnabled(list->bCanCancel);
        if (list->GetCount() < 2) {
            pnlTop->hide();
            pnlTotalCap->hide();
            pnlTotalProgress->hide();
        }
        GaugeMain->setRange(0, list->GetCount() * 100);
        GaugeSub->setRange(0, 100);
    }

    void Run()
    {
        for (TTask* t : list_->TaskItems)
            if (t) {
                t->iState = tsWaiting;
                t->sError.clear();
            }
        // Must precede RunModal(): the worker reads the flag at its first boundary, and a value
        // left from an earlier run would skip the tasks.
        list_->bCancelled = false;
        RunModal([this] { work(); });
    }

    QString Summary() const { return summary_; }

protected:
    void Display() override
    {
        // A task is worth 100 on the overall gauge: with three tasks its range is 0 to 300, and
        // two done with the third at 40 gives 200 + 40 = 240. The bound holds the value at 300
        // when the position is still 100 after the last task has been counted.
        const int pos = giPCurrentPos.load();
        GaugeMain->setValue(qBound(0, pos + iDonePos_.load(), GaugeMain->maximum()));
        lblSub->setText(gsPCurrentMsg.value());
        GaugeSub->setValue(qBound(0, pos, 100));
        if (!cancelling_)
            lblMain->setText(totalMsg());
    }

    void WorkerFinished() override
    {
        StopDisplay();
        // The question box handles events while it is open, so the end of the worker can arrive in
        // the middle of btnCancelClick(); it is kept for that method to replay.
        if (asking_) {
            endPending_ = true;   // finish once the question is answered
            return;
        }
        if (list_->IsCancelled()) {
            finishCancel();
            return;
        }
        bRunEnded_ = true;
        btnCancel->setText(QStringLiteral("关闭"));
        btnCancel->setEnabled(true);
        summary_ = totalMsg();
        lblMain->setText(summary_);
        if (failedIndex_ >= 0) {
            const TTask* t = list_->GetItem(failedIndex_);
            lblSub->setText(bracket(t) + QStringLiteral("处理失败：") + t->sError);
            return;   // a failed run stays open so that the operator sees it
        }
        if (list_->bAutoClose)
            accept();
    }

    bool CanClose() override
    {
        // A close attempt during the run counts as a click on cancel. The flag is read again
        // afterwards because that click can itself finish the run, when the worker has already
        // ended.
        if (!bRunEnded_)
            btnCancelClick();
        return bRunEnded_;
    }

private:
    // ---- worker ----
    void publish(const QString& text)
    {
        QMutexLocker lock(&totalLock_);
        totalMsg_ = text;
    }
    QString totalMsg() const
    {
        QMutexLocker lock(&totalLock_);
        return totalMsg_;
    }
    // Waits while the cancel question is open; false once a cancel was confirmed.
    bool stepBoundary()
    {
        std::unique_lock<std::mutex> lock(gateLock_);
        // held_ is changed under gateLock_, and the predicate is tested again after a wake-up. The
        // cancel flag is raised before held_ is released, so a worker let go after a yes sees the
        // cancel here.
        gate_.wait(lock, [this] { return !held_; });
        return !list_->IsCancelled();
    }

    void work()
    {
        if (!stepBoundary())
            return skipFrom(0);
        publish(kTotalPrefix);
        for (int i = 0; i < list_->GetCount(); ++i) {
            TTask* t = list_->GetItem(i);
            if (!stepBoundary())
                return skipFrom(i);
            publish(kTotalPrefix + bracket(t) + QStringLiteral("正在处理..."));
            // A null entry still moves the gauge by 100, so the run can reach its maximum.
            if (!t) {
                iDonePos_ = (i + 1) * 100;
                continue;
            }
            runningIndex_ = i;
            t->iState = tsRunning;
            QString error;
            if (!morvidprogress::RunGuarded(t->RunEvent, error)) {
                // The text goes in before the state, so a thread that reads tsFailed can also read
                // sError.
                t->sError = error;
                t->iState = tsFailed;
                runningIndex_ = -1;
                failedIndex_ = i;
                publish(kTotalPrefix + bracket(t) + QStringLiteral("处理失败：") + t->sError);
                return skipFrom(i + 1);
            }
            t->iState = tsDone;
            runningIndex_ = -1;
            iDonePos_ = (i + 1) * 100;
            if (!stepBoundary())
                return skipFrom(i + 1);
            publish(kTotalPrefix + bracket(t) + QStringLiteral("已完成!"));
        }
        if (stepBoundary())
            publish(kTotalPrefix + QStringLiteral("所有任务处理完毕！"));
    }

    void skipFrom(int index)
    {
        for (int i = index; i < list_->GetCount(); ++i)
            if (TTask* t = list_->GetItem(i))
                t->iState = tsSkipped;
    }

    // ---- interface thread ----
    void btnCancelClick()
    {
        if (bRunEnded_) {
            accept();
            return;
        }
        if (cancelling_)
            return;   // already cancelling: waiting for the running task
        if (!WorkerEnded()) {
            {
                // Holds the worker at its next boundary; a task already running goes on behind the
                // question.
                std::lock_guard<std::mutex> lock(gateLock_);
                held_ = true;
            }
            PauseDisplay(true);
            asking_ = true;
            // Taken before the question, as the task may end meanwhile and set runningIndex_ back
            // to -1. It is -1 too when the worker stands between tasks, and then no task is
            // reported as interrupted.
            const int runningAtQuestion = runningIndex_.load();
            const bool yes = ConfirmMsgBoxA(QStringLiteral("确定取消本次操作吗？"));
            asking_ = false;
            if (yes) {
                list_->bCancelled = true;
                // The task running when the operator confirmed (the worker is held at a step
                // boundary, so it is the one that was running or has just ended).
                interrupted_ = runningAtQuestion;
            }
            {
                std::lock_guard<std::mutex> lock(gateLock_);
                held_ = false;
            }
            gate_.notify_all();
            PauseDisplay(false);
            if (!yes) {
                // The answer was no but the worker ended meanwhile, so the end put off by
                // WorkerFinished() is handled now.
                if (endPending_) {
                    endPending_ = false;
                    WorkerFinished();
                }
                return;
            }
        } else {
            list_->bCancelled = true;
        }
        // Cancel events run on the interface thread while the current task may still be working,
        // and for tasks already done or not started as well, so they must cope with those states.
        for (TTask* t : list_->TaskItems) {
            QString ignored;   // a failing cancel event must not stop the others
            if (t && t->bHasCancel)
                morvidprogress::RunGuarded(t->CancelEvent, ignored);
        }
        cancelling_ = true;
        if (WorkerEnded()) {
            endPending_ = false;
            finishCancel();
            return;
        }
        lblMain->setText(QStringLiteral("正在取消，请等待当前任务处理结束..."));
        btnCancel->setText(QStringLiteral("正在取消"));
        btnCancel->setEnabled(false);
    }

    // After a confirmed cancel, once the worker has ended: tell what really happened.
    void finishCancel()
    {
        // Cancelling while B of A, B, C runs normally gives tsDone, tsDone, tsSkipped: B is named
        // first as the task that finished during the cancel, A goes to the done list and C to the
        // ones not run.
        QStringList done, skipped;
        QString interruptedText;
        for (int i = 0; i < list_->GetCount(); ++i) {
            const TTask* t = list_->GetItem(i);
            if (!t)
                continue;
            const int st = t->iState.load();
            if (i == interrupted_ && st == tsDone)
                interruptedText = QStringLiteral("取消时正在处理的任务") + bracket(t) + QStringLiteral("已处理完毕。");
            else if (i == interrupted_ && st == tsFailed)
                interruptedText = QStringLiteral("取消时正在处理的任务") + bracket(t) + QStringLiteral("处理失败：") + t->sError;
            else if (st == tsDone)
                done << bracket(t);
            else if (st == tsSkipped || st == tsWaiting)
                skipped << bracket(t);
        }
        QString text = interruptedText.isEmpty() ? QStringLiteral("您已成功取消了本次操作！")
                                                  : QStringLiteral("本次操作已取消。") + interruptedText;
        if (!done.isEmpty())
            text += QStringLiteral("\r\n已完成的任务：") + done.join(QStringLiteral("、"));
        if (!skipped.isEmpty())
            text += QStringLiteral("\r\n未执行的任务：") + skipped.join(QStringLiteral("、"));
        summary_ = text;
        lblMain->setText(text);
        // Set before the message box, so a close handled while it is open passes CanClose()
        // without asking again.
        bRunEnded_ = true;
        cancelling_ = false;
        btnCancel->setText(QStringLiteral("关闭"));
        btnCancel->setEnabled(true);
        InfoMsgBox(text);
    }

    TTaskList* list_;
    QLabel* lblSub = nullptr;
    QLabel* lblMain = nullptr;
    QProgressBar* GaugeSub = nullptr;
    QProgressBar* GaugeMain = nullptr;
    QWidget* pnlTop = nullptr;
    QWidget* pnlTotalCap = nullptr;
    QWidget* pnlTotalProgress = nullptr;
    TModalSpeedButton* btnCancel = nullptr;

    mutable QMutex totalLock_;
    QString totalMsg_;
    // Written by the worker, read by the interface thread; in the two indexes -1 stands for no
    // task.
    std::atomic<int> iDonePos_{0};
    std::atomic<int> runningIndex_{-1};
    std::atomic<int> failedIndex_{-1};
    std::mutex gateLock_;
    std::condition_variable gate_;
    bool held_ = false;

    // From here on the fields belong to the interface thread, so they need no lock.
    bool bRunEnded_ = false;
    bool asking_ = false;
    bool endPending_ = false;
    bool cancelling_ = false;
    int interrupted_ = -1;
    QString summary_;
};

}  // namespace

bool TTaskList::HasFailed() const
{
    for (const TTask* t : TaskItems)
        if (t && t->iState.load() == tsFailed)
            return true;
    return false;
}

QString TTaskList::ResultSummary() const
{
    return summary_;
}

void TTaskList::Excute()
{
    // Run() returns after the worker is joined, so the window can be destroyed and its summary
    // read without a lock.
    Tfrm_Progress w(this);
    w.Run();
    summary_ = w.Summary();
}

}  // namespace f_ProgressUnit
