#pragma once
// TBCOM: the start-up exchange with the authority. When the server is reachable it fetches
// either the unified-login information alone, or the update list of configuration documents,
// the agent's registration data and, when the operator asked for it, the feedback of the
// declarations still waiting for it. Each fetch is one action code of HttpCom, run as a task of a
// progress task list on the runner's worker thread; the answers are shown together at the end.
// A newly set-up agent gets only the connection test and an empty run.
#include "quenda_export.h"
#include "Palvere.h"
#include <QString>
#include <QStringList>

#include <memory>

namespace f_ProgressUnit {
class TTaskList;
class TTask;
}

class QUENDA_EXPORT TBCOM {
public:
    // `run`: the agent and accounting month the exchange is for.
    TBCOM(const TRunState& run, bool newAgent);
    ~TBCOM();
    TBCOM(const TBCOM&) = delete;
    TBCOM& operator=(const TBCOM&) = delete;

    void RunStartupComm();

    // Task events (run on the worker thread, one at a time).
    void DownloadUnifiedLogin();
    void DownloadUpdateList();
    void DownloadAgentInfo();
    void DownloadFeedback();

    // The declarations waiting for feedback (declared, deduction feedback 0, 2 or 4, no
    // back-entry numbers; only the accounting month when history feedback is off).
    bool CollectPendingDeclarations();
    void AddFeedbackTasks();

    const QStringList& Results() const { return results_; }
    const QStringList& DeclarationNumbers() const { return numbers_; }
    f_ProgressUnit::TTaskList& TaskList() { return *tasks_; }

private:
    void addTask(const QString& name, void (TBCOM::*event)());
    void refreshStatusBar();

    QStringList results_;
    QStringList numbers_;
    std::unique_ptr<f_ProgressUnit::TTaskList> tasks_;
    int nextFeedback_ = 0;
    TRunState run_;
    bool newAgent_ = false;
    QList<f_ProgressUnit::TTask*> owned_;
};

// The host's status-bar panel 1 with the current company ("[taxpayer number]name"); from a worker
// thread it is handed to the interface thread.
QUENDA_EXPORT void RefreshCompanyStatusBar();
