#pragma once
// DoMultiTaskProgress: runs a list of tasks one after another on a worker thread behind a modal
// window with a gauge for the current task and one for the whole run. The run stops at the first
// task that answers false or throws (the exception is caught, recorded in the list and, once the
// window has closed, shown in an error box naming the task). No cancel.
#include "f_ProgressVars.h"
#include <QList>
#include <QString>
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

private:
    QList<TTask*> items_;
};

}  // namespace f_MultitaskProgress

void DoMultiTaskProgress(f_MultitaskProgress::TTaskList* list, const QString& caption,
                         const QString& businessName);
