#pragma once
// What the payment flow and its dialogs share: the module state handed from dialog to dialog,
// the declaration-state check, the agent's open rectification order, the two checks of what is
// to be paid, the operator gate of accept, compute and pay, and the way the dialogs are run.
//
// Everything here runs on the interface thread. Statements bind the agent, the order number and
// the month as parameters.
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

// Results of the two checks of what is to be paid.
enum TPayCheck : int { pcFound = 0, pcNone = 1, pcFailed = 999 };

// True when payment may go on; false with the message to show. Looks at the agent's latest
// declaration of the accounting month (by declaration time, then number).
NURREL_EXPORT bool CheckDeclarationState(QString& message);
// The order number of the agent's first open rectification order (ascending WYSBH), or empty.
NURREL_EXPORT QString GetOpenRectifyOrder();
// pcFound: an open penalty notification exists for the current order number; pcNone: none (or
// no order); pcFailed: the read failed.
NURREL_EXPORT int CheckOpenPenaltyNotice(QString& message);
// pcFound: the agent has unpaid payment rows (JKZT 0 or 2); pcNone: none; pcFailed: read failed.
NURREL_EXPORT int CheckUnpaidTax(QString& message);
// The operator gate of accept, compute and pay, from the host's main-frame data: an operator
// must be logged in (DLCS_CZY_DM not blank) and not marked as failed (DLCS_ISPASSED "0").
NURREL_EXPORT bool IsOperatorAllowed();

// Runs a dialog modally and gives its result (QDialog::exec unless a test replaced the runner).
using TModalRunner = std::function<int(QDialog&)>;
int RunModalDialog(QDialog& dialog);
NURREL_EXPORT void SetModalRunner(TModalRunner runner); // an empty runner puts exec back

// The failure of a read: one line in the diagnostic log with the statement and the database's
// error, nothing for the operator (callers show their own texts).
void LogFailedRead(const QString& where, const QString& sql);
