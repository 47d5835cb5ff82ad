#pragma once
// What the payment flow and its dialogs share: the module state handed from dialog to dialog,
// the operator gate of accept, compute and pay, and the way the dialogs are run. What they read
// in the database is in c_taxpay_rules.h.
//
// Everything here runs on the interface thread.
#include "nurrel_export.h"
#include "f_GlobalDefine.h"

#include <QString>
#include <array>
#include <cstdint>
#include <functional>

class QDialog;

// Module state, one for the library, overwritten by each start of the flow.
struct NURREL_EXPORT TTaxPayModuleState {
    intptr_t AppHandle = 0; // first argument of ShowNoticeZlxqgz, handed to the next entry
    intptr_t ParentWindow = 0; // second argument, handed on unchanged
    // The module's own copy of the host's parameter text (the host's buffer is not kept), handed
    // on as the third argument of the next entry.
    std::array<char, kParamTextCapacity> ParamText {};
    QString CurrentOrder; // WYSBH of the rectification order the flow works on

    void KeepHostArguments(intptr_t appHandle, intptr_t parentWindow, const char* params);
    char* Params() { return ParamText.data(); }
};
NURREL_EXPORT TTaxPayModuleState& TaxPayState();

// The operator gate of accept, compute and pay, from the host's main-frame data: an operator
// must be logged in (DLCS_CZY_DM not blank) and not marked as failed (DLCS_ISPASSED "0").
NURREL_EXPORT bool IsOperatorAllowed();

// Runs a dialog modally and gives its result (QDialog::exec unless a test replaced the runner).
using TModalRunner = std::function<int(QDialog&)>;
int RunModalDialog(QDialog& dialog);
NURREL_EXPORT void SetModalRunner(TModalRunner runner); // an empty runner puts exec back
