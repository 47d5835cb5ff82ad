#pragma once
// The long runs of the income kinds (an import's reading, checking and saving, an export, the
// export of a whole month) on the worker of the multitask progress runner: a modal window with
// the run's gauge and text and a cancel button, while the interface thread waits.
//
// The work reports through its text and position (0-100) and polls IncomeRunCancelled() between
// rows; a work that sees the cancel undoes what it did (its transaction rolls back) and answers
// false. A cancel confirmed after the work has finished changes nothing: the run is done.
//
// Where no window can be shown (a program without an interface, or a run already on a worker,
// such as a task of a page's month run) the work runs on the calling thread and reports into the
// window of the run it is part of, when there is one.
#include "corvane_process_export.h"
#include "f_ProgressVars.h"

#include <QString>
#include <functional>
#include <iosfwd>

// Result of RunIncomeProgress.
enum class TIncomeRunResult {
    Done,       // the work answered true
    Failed,     // the work answered false (or threw, or there was none) without a cancel
    Cancelled,  // the work answered false after the operator cancelled the run
};
// The result's name ("Done", "Failed", "Cancelled") on a stream, for logs and test reports.
std::ostream& operator<<(std::ostream& os, TIncomeRunResult r);

using TIncomeRunWork = std::function<bool(TProgressText& message, TProgressPos& position)>;

// Runs the work as above: Done, Failed or Cancelled.
TIncomeRunResult RunIncomeProgress(const QString& caption, const QString& businessName, const TIncomeRunWork& work);
// Whether the operator cancelled the run the calling thread works for.
CORVANE_PROCESS_EXPORT bool IncomeRunCancelled();
// What a cancelled run says: an import leaves the month as it was; an export writes no file.
CORVANE_PROCESS_EXPORT QString IncomeRunKeptText();
QString IncomeRunNoFileText();
// The gauge position of step n of count (0-100).
int IncomeRunPos(int n, int count);
