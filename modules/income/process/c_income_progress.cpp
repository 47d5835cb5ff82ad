/*
 * Runs a piece of work and reduces its outcome to done, failed or cancelled. On the application's
 * GUI thread the work becomes a single cancellable task in a progress window; elsewhere it runs
 * directly on the calling thread. A thread-local target lets such a direct run, when nested inside
 * a windowed task on the same thread, report to that task's text and position.
 */
#include "c_income_progress.h"

#include "f_MultitaskProgress.h"

#include <QApplication>
#include <QThread>
#include <ostream>

namespace {

// The text and position of the window the calling thread's work reports to.
struct TRunTarget {
    TProgressText* message = nullptr;
    TProgressPos* position = nullptr;
};
thread_local TRunTarget tlsTarget;

struct TTargetScope {
    TRunTarget saved;
    // Saving the previous target lets scopes nest: the destructor restores it, so no pointer
    // outlives the task's references.
    TTargetScope(TProgressText& m, TProgressPos& p) : saved(tlsTarget) { tlsTarget = {&m, &p}; }
    ~TTargetScope() { tlsTarget = saved; }
};

bool canShowWindow()
{
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    return app && QThread::currentThread() == app->thread();
}

}  // namespace

bool IncomeRunCancelled()
{
    return f_MultitaskProgress::MultiTaskCancelled();
}

QString IncomeRunKeptText()
{
    return QStringLiteral("操作已取消，本月数据保持不变。");
}

QString IncomeRunNoFileText()
{
    return QStringLiteral("操作已取消，没有导出文件。");
}

int IncomeRunPos(int n, int count)
{
    if (count <= 0) return 100;
    // Clamping keeps the result within 0 to 100, and widening precedes the multiplication because
    // n above about 21 million would overflow int. 1 of 3 gives 33; 7 of 3 gives 100.
    return int(qint64(qBound(0, n, count)) * 100 / count);
}

TIncomeRunResult RunIncomeProgress(const QString& caption, const QString& businessName, const TIncomeRunWork& work)
{
    if (!work) return TIncomeRunResult::Failed;
    if (!canShowWindow()) {
        TProgressText ownText;
        TProgressPos ownPos{0};
        TProgressText& m = tlsTarget.message ? *tlsTarget.message : ownText;
        TProgressPos& p = tlsTarget.position ? *tlsTarget.position : ownPos;
        bool ok = false;
        try {
            ok = work(m, p);
        } catch (...) {
            ok = false;
        }
        // Success wins over a cancel request: work that returned true is Done.
        if (ok) return TIncomeRunResult::Done;
        return IncomeRunCancelled() ? TIncomeRunResult::Cancelled : TIncomeRunResult::Failed;
    }
    f_MultitaskProgress::TTaskList list;
    list.bCanCancel = true;
    bool ok = false;
    // The lambda captures locals by reference, so they must outlive the task's run.
    f_MultitaskProgress::TTask task(businessName, nullptr, [&](void*, TProgressText& m, TProgressPos& p) {
        TTargetScope scope(m, p);
        try {
            ok = work(m, p);
        } catch (...) {
            ok = false;
        }
        return ok;
    });
    list.AddTask(&task);
    DoMultiTaskProgress(&list, caption, businessName);
    if (ok) return TIncomeRunResult::Done;
    return list.IsCancelled() ? TIncomeRunResult::Cancelled : TIncomeRunResult::Failed;
}

std::ostream& operator<<(std::ostream& os, TIncomeRunResult r)
{
    switch (r) {
    case TIncomeRunResult::Done: return os << "Done";
    case TIncomeRunResult::Failed: return os << "Failed";
    case TIncomeRunResult::Cancelled: return os << "Cancelled";
    }
    return os << "TIncomeRunResult(" << static_cast<int>(r) << ")";
}
