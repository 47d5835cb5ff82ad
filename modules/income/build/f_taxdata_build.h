#pragma once
// ExecTaxdataBuild: the income module's entry that builds the declaration data of the current
// agent, for the income month or, in back-entry mode, month by month for every back-entry month
// of the run. Each month is one task of the multi-task progress runner; a result dialog ends the run.
#include "corvane_build_export.h"
#include "c_taxdata_build.h"
#include "f_MultitaskProgress.h"

#include <QString>
#include <cstdint>
#include <functional>

// The task event object of one month.
class TTaxDataBuild {
public:
    TRunState Run;   // the run of the pass, read where the pass starts
    // The runner's event: builds the month of the task record (a TShareMemRec) in Run.
    bool RunTask(void* rec, TProgressText& progress, TProgressPos& position);
};

// The dialogs of the run (caption, business name, message title, text). Defaults to
// ShowIncomeMsgText; tests put a recorder in its place. An empty function restores the default.
using TTaxdataBuildDialog =
    std::function<void(const QString& caption, const QString& businessName, const QString& title, const QString& text)>;
CORVANE_BUILD_EXPORT void SetTaxdataBuildDialog(TTaxdataBuildDialog dialog);

// The run itself (what the entry does), callable from the module's own code.
CORVANE_BUILD_EXPORT void RunTaxdataBuild();

extern "C" {
// Bound by the host by name (function code 03021-02-15-00-00). The arguments are not used; 1.
CORVANE_BUILD_EXPORT int ExecTaxdataBuild(intptr_t appHandle, intptr_t parentWindow, char* params);
}
