/*
 * Runs a list of tasks one after another behind a modal progress window. DoMultiTaskProgress
 * prepares the window, and Run resets the results in the list, then works through the tasks inside
 * RunModal, stopping at the first failure or when a cancel is seen. The tasks report through msg_
 * and pos_, which Display turns into text and gauges, while a cancel goes the other way through
 * the list's flag. The outcome stays in the list, and only a thrown error is reported here.
 */
#include "f_MultitaskProgress.h"

#include "Tessel.h"
#include "f_BusinFunc.h"
#include "f_ProgressBase.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>

namespace {

using namespace f_MultitaskProgress;

// The list whose tasks the current thread runs (set on the worker for the run's length).
thread_local TTaskList* tlsRunningList = nullptr;

class Tfrm_MultiTaskProgress : public morvidprogress::TProgressDialogBase {
public:
    explicit Tfrm_MultiTaskProgress(TTaskList* list)
        : TProgressDialogBase(QStringLiteral("frm_MultiTaskProgress")), list_(list)
    {
        AddPanel("pnlSpacerTop", 12);
        QWidget* task = AddPanel("pnlTask");
        lblSub = AddLabel(task, "lblSub", QStringLiteral("子进度信息："));
        GaugeSub = AddGauge(task, "GaugeSub");
        spacer_ = AddPanel("pnlSpacerMid", 17);
        caption_ = AddPanel("pnlTotalCap");
        AddLabel(caption_, "lblMain", QStringLiteral("总进度："));
        total_ = AddPanel("pnlTotalProgress");
        GaugeMain = AddGauge(total_, "GaugeMain");
        QWidget* bottom = AddPanel("pnlBottom", 28);
        if (list->bCanCancel) {
            auto* row = new QHBoxLayout;
            row->setContentsMargins(0, 0, 0, 0);
            row->addStretch();
            qobject_cast<QBoxLayout*>(bottom->layout())->addLayout(row);
            btnCancel = new TModalSpeedButton(QStringLiteral("取消"), bottom);
            btnCancel->setObjectName(QStringLiteral("btnCancel"));
            btnCancel->setFixedSize(60, 22);
            btnCancel->setAutoDefault(false);
            row->addWidget(btnCancel);
            connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
        }
        if (list->GetCount() == 1) {
            spacer_->hide();
            caption_->hide();
            total_->hide();
        }
        GaugeMain->setRange(0, 100 * list->GetCount());
    }

    void Run()
    {
        list_->iDoneCount = 0;
        list_->iFailedTask = -1;
        list_->sError.clear();
        list_->bCancelled = false;
        RunModal([this] {
            tlsRunningList = list_;
            // Clears the pointer on every way out of the worker function, early returns included,
            // so the thread does not keep a list that may be gone.
            struct Reset {
                ~Reset() { tlsRunningList = nullptr; }
            } reset;
            for (int i = 0; i < list_->GetCount(); ++i) {
                TTask* t = list_->GetItem(i);
                if (!t)
                    continue;
                // A cancel is looked at between tasks; a task already running can see it through
                // MultiTaskCancelled.
                if (list_->IsCancelled())
                    return;
                pos_ = 0;
                bool ok = false;
                QString error;
                // A task without an Event counts as failed. One that returns false leaves sError
                // empty, while one that throws leaves its message there.
                if (!morvidprogress::RunGuarded([&] { ok = t->Event && t->Event(t->lpzVar, msg_, pos_); }, error))
                    list_->sError = error;
                if (!ok) {
                    list_->iFailedTask = i;
                    return;
                }
                ++list_->iDoneCount;
                done_ = 100 * list_->iDoneCount;
            }
        });
    }

protected:
    void Display() override
    {
        const int pos = pos_.load();
        lblSub->setText(msg_.text());
        GaugeSub->setValue(qBound(0, pos, 100));
        // Each task is worth 100 steps: with three tasks, one done and the second at 40, the total
        // shows 140 of 300. The bounds keep an odd position from passing the gauge's ends.
        GaugeMain->setValue(qBound(0, done_.load() + pos, GaugeMain->maximum()));
    }
    void WorkerFinished() override { accept(); }
    // Closing the window while the run goes on asks to cancel it (where the list allows one).
    bool CanClose() override
    {
        if (WorkerEnded())
            return true;
        // Even a confirmed cancel leaves the window open; it closes through WorkerFinished once
        // the worker has ended.
        btnCancelClick();
        return false;
    }

    void btnCancelClick()
    {
        if (!list_->bCanCancel || list_->IsCancelled() || WorkerEnded() || asking_)
            return;
        // This window still exists while the question is open, so without the flag another close
        // or click could ask a second time.
        asking_ = true;
        const bool yes = ConfirmMsgBoxA(QStringLiteral("确定取消本次操作吗？"));
        asking_ = false;
        // The worker may have ended while the question was open; the run is then not marked as
        // cancelled.
        if (!yes || WorkerEnded())
            return;
        list_->bCancelled = true;
        if (btnCancel) {
            btnCancel->setText(QStringLiteral("正在取消"));
            btnCancel->setEnabled(false);
        }
    }

private:
    TTaskList* list_;
    TModalSpeedButton* btnCancel = nullptr;
    bool asking_ = false;
    QLabel* lblSub = nullptr;
    QProgressBar* GaugeSub = nullptr;
    QProgressBar* GaugeMain = nullptr;
    QWidget* spacer_ = nullptr;
    QWidget* caption_ = nullptr;
    QWidget* total_ = nullptr;
    TProgressText msg_;
    TProgressPos pos_{0};
    std::atomic<int> done_{0};
};

}  // namespace

bool f_MultitaskProgress::MultiTaskCancelled()
{
    // The pointer is kept per thread, so a thread that is not running a list gets false.
    return tlsRunningList && tlsRunningList->IsCancelled();
}

void DoMultiTaskProgress(f_MultitaskProgress::TTaskList* list, const QString& caption, const QString& businessName)
{
    if (!list)
        return;
    list->ClearTask();
    if (list->GetCount() == 0)
        return;
    Tfrm_MultiTaskProgress w(list);
    if (!caption.isEmpty())
        w.setWindowTitle(caption);
    // The business name sits in the zero-height heading band, as designed.
    w.findChild<QLabel*>(QStringLiteral("lbBusinessName"))->setText(businessName);
    w.Run();
    // A task that threw could not tell its caller why through its parameter: say it here.
    if (list->iFailedTask >= 0 && !list->sError.isEmpty())
        ErrorMsgBox(QLatin1Char('[') + list->GetItem(list->iFailedTask)->sName + QStringLiteral("]处理失败：")
                    + list->sError);
}
