#include "f_MultitaskProgress.h"

#include "f_BusinFunc.h"
#include "f_ProgressBase.h"

#include <QLabel>
#include <QProgressBar>

namespace {

using namespace f_MultitaskProgress;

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
        AddPanel("pnlBottom", 28);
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
        RunModal([this] {
            for (int i = 0; i < list_->GetCount(); ++i) {
                TTask* t = list_->GetItem(i);
                if (!t)
                    continue;
                pos_ = 0;
                bool ok = false;
                QString error;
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
        GaugeMain->setValue(qBound(0, done_.load() + pos, GaugeMain->maximum()));
    }
    void WorkerFinished() override { accept(); }

private:
    TTaskList* list_;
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
