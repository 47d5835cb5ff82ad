#pragma once
// The task-list progress runner with cancel: `Excute` runs the tasks in order on a worker thread
// while a modal window shows an overall gauge, the running task's gauge and the progress text
// (read from the global progress message and position, which the tasks and the HTTP component
// write). It returns when the window has closed and the worker has ended.
//
// A task fails when its run event throws: the failure is recorded in the task (`iState`,
// `sError`), later tasks are skipped, the window shows the failure and stays open.
// A close or the cancel button asks "确定取消本次操作吗？"; on yes the cancel events are called,
// the list's cancel flag is raised (tasks may poll IsCancelled()), no further task starts, the
// window says it is cancelling until the running task has finished, and then tells what was done.
#include "morvid_export.h"
#include <QList>
#include <QString>
#include <atomic>
#include <functional>

namespace f_ProgressUnit {

using TRunEvent = std::function<void()>;
using TCancelEvent = std::function<void()>;

enum TTaskState { tsWaiting = 0, tsRunning = 1, tsDone = 2, tsFailed = 3, tsSkipped = 4 };

class TTask {
public:
    TTask(const QString& name, TRunEvent runEvent, TCancelEvent cancelEvent = TCancelEvent())
        : sName(name), RunEvent(std::move(runEvent)), CancelEvent(std::move(cancelEvent)),
          bHasCancel(bool(CancelEvent)) {}

    void SetbFinished(bool v) { bFinished = v; }
    void SetsDescription(const QString& v) { sDescription = v; }
    void SetsXMLParams(const QString& v) { sXMLParams = v; }

    QString sName;
    TRunEvent RunEvent;
    TCancelEvent CancelEvent;
    bool bHasCancel = false;
    // Carried for the caller; the runner neither reads nor writes them.
    QString sDescription;
    QString sXMLParams;
    bool bFinished = false;

    // Written by the runner: what became of the task in the last run.
    std::atomic<int> iState{tsWaiting};
    QString sError;   // what the run event threw (set before iState becomes tsFailed)
};

class MORVID_EXPORT TTaskList {
public:
    TTaskList(const QString& title, bool showResult, bool autoClose, bool canCancel)
        : sTitle(title), bShowResult(showResult), bAutoClose(autoClose), bCanCancel(canCancel) {}
    ~TTaskList() { ClearTask(); }
    TTaskList(const TTaskList&) = delete;
    TTaskList& operator=(const TTaskList&) = delete;

    int AddTask(TTask* task) { TaskItems.append(task); return int(TaskItems.size()) - 1; }
    void ClearTask() { TaskItems.removeAll(nullptr); }   // drops null entries; frees nothing
    int GetCount() const { return int(TaskItems.size()); }
    TTask* GetItem(int index) const { return TaskItems.at(index); }

    void Excute();

    // Outcome of the last run.
    bool IsCancelled() const { return bCancelled.load(); }   // a cancel was confirmed
    bool HasFailed() const;                                   // a task threw
    QString ResultSummary() const;                            // what the window showed at the end

    QList<TTask*> TaskItems;
    QString sTitle;
    bool bShowResult = false;
    bool bAutoClose = true;
    bool bCanCancel = false;
    std::atomic<bool> bCancelled{false};

private:
    QString summary_;
};

}  // namespace f_ProgressUnit
