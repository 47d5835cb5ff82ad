#pragma once
// DoMultiTaskProgress: runs a list of tasks one after another on a worker thread behind a modal
// window with a gauge for the current task and one for the whole run. The run stops at the first
// task that answers false or throws (the exception is caught, recorded in the list and, once the
// window has closed, shown in an error box naming the task).
//
// Cancel: a list with bCanCancel gets a "取消" button (a close of the window does the same); once
// the operator confirms "确定取消本次操作吗？" the list's cancel flag is raised, no further task
// starts and the window waits for the running task. A task may poll IsCancelled() (or, from its
// worker thread without the list at hand, MultiTaskCancelled()) and stop early; its caller reads
// the flag afterwards and undoes what the run did.
#include "morvid_export.h"
#include "f_ProgressVars.h"
#include <QList>
#include <QString>
#include <atomic>
#include <functional>

namespace f_MultitaskProgress {

// (task's pointer, message to show, position 0-100 within the task) -> false: failed, stop.
using TProgressRunEvent = std::function<bool(void* lpzVar, TProgressText& sMsg, TProgressPos& iPos)>;

class TTask {
public:
    TTask(const QString& name, void* lpzVar, TProgressRunEvent event)
        : sName(name), lpzVar(lpzVar), Event(std::move(event)) {}
    QString sName;
    void* lpzVar = nullptr;
    TProgressRunEvent Event;
};

// Does not own its tasks: the caller frees them.
class TTaskList {
public:
    TTaskList() = default;
    ~TTaskList() { ClearTask(); }
    int AddTask(TTask* task) { items_.append(task); return int(items_.size()) - 1; }
    void ClearTask() { items_.removeAll(nullptr); }   // drops null entries only
    int GetCount() const { return int(items_.size()); }
    TTask* GetItem(int index) const { return items_.at(index); }

    // Outcome of the last run: the number of tasks that answered true, the index of the task
    // that failed (-1 when none did) and, when it threw, what it said.
    int iDoneCount = 0;
    int iFailedTask = -1;
    QString sError;

    // Offer the cancel button; the flag is raised when the operator confirmed a cancel.
    bool bCanCancel = false;
    std::atomic<bool> bCancelled{false};
    bool IsCancelled() const { return bCancelled.load(); }

private:
    QList<TTask*> items_;
};

// On a run's worker thread: whether the operator cancelled that run (false elsewhere).
MORVID_EXPORT bool MultiTaskCancelled();

}  // namespace f_MultitaskProgress

MORVID_EXPORT void DoMultiTaskProgress(f_MultitaskProgress::TTaskList* list, const QString& caption,
                         const QString& businessName);
