/*
 * Runs the payment module's dialogs for the host, each inside a guard that turns an exception into
 * an error message and a 0. The starting entry checks the declarations, stores the host arguments
 * and the open order in the module state, then opens the penalty notification or the payment. Each
 * accepted document leads on to the next entry. The chained entries ignore their own arguments, so
 * the state has to be filled before they run.
 */
#include "f_TaxPayEntries.h"

#include "Fendry.h"
#include "ModuleGlue.h"
#include "Morvid.h"
#include "Palvere.h"
#include "c_taxpay_rules.h"
#include "f_PenaltyNotice.h"
#include "f_TaxPayForm.h"
#include "f_TaxPayHistory.h"
#include "f_TaxPayState.h"

#include <QDialog>
#include <exception>

namespace {

// Runs an entry's body; nothing thrown leaves the entry.
template <class F> int Guarded(const char* entry, F&& body)
{
    // The 1 means only that the body did not throw; a refused check that shows its message gives 1
    // too. Chained entries have their own guards, so a throw in the payment dialog gives 0 there
    // while the outer entries still return 1.
    try {
        body();
        return 1;
    } catch (const std::exception& e) {
        Error(
            "Error", QStringLiteral("Nurrel %1: %2").arg(QLatin1String(entry), QString::fromUtf8(e.what())));
    } catch (...) {
        Error("Error", QStringLiteral("Nurrel %1: unknown exception").arg(QLatin1String(entry)));
    }
    return 0;
}

// Shows a penalty document; once it is accepted, the entry that comes after it.
template <class TDocument> void ShowDocumentThen(int (*next)(intptr_t, intptr_t, char*))
{
    // The inner block destroys the document before the next entry opens, so the dialogs follow one
    // another instead of stacking up; the result is declared outside to outlive it.
    int result = 0;
    {
        TDocument dlg;
        dlg.FormShow();
        result = RunModalDialog(dlg);
    }
    TTaxPayModuleState& s = TaxPayState();
    if (result == QDialog::Accepted)
        next(s.AppHandle, s.ParentWindow, s.Params());
}

} // namespace

int ShowNoticeZlxqgz(intptr_t appHandle, intptr_t parentWindow, char* params)
{
    return Guarded("ShowNoticeZlxqgz", [&] {
        // The agent and the accounting month the run works on, read once where it starts.
        const TRunState run = TRunState::Current();
        const QString agent = run.Agent;
        QString message;
        // A refusal returns before the module state is touched, so an earlier order and earlier
        // host arguments stay as they were.
        if (!CheckDeclarationState(agent, run.AccountantYM, message)) {
            InfoMsgBox(message);
            return;
        }
        TTaxPayModuleState& s = TaxPayState();
        s.KeepHostArguments(appHandle, parentWindow, params);
        s.CurrentOrder = GetOpenRectifyOrder(agent);
        SetModuleAppHandle(appHandle);
        switch (CheckOpenPenaltyNotice(agent, s.CurrentOrder, message)) {
        case pcFound:
            ShowNoticeCfgz(s.AppHandle, s.ParentWindow, s.Params());
            break;
        case pcNone:
            if (CheckUnpaidTax(agent, message) == pcFound)
                ShowTaxPay(s.AppHandle, s.ParentWindow, s.Params());
            else
                InfoMsgBox(message);
            break;
        default:
            ErrorMsgBox(message);
            break;
        }
    });
}

int ShowNoticeCfgz(intptr_t, intptr_t, char*)
{
    return Guarded("ShowNoticeCfgz", [] { ShowDocumentThen<Tfrm_Cfgz>(ShowNoticeCfjd); });
}

int ShowNoticeCfjd(intptr_t, intptr_t, char*)
{
    return Guarded("ShowNoticeCfjd", [] { ShowDocumentThen<Tfrm_Cfjd>(ShowTaxPay); });
}

int ShowTaxPay(intptr_t, intptr_t, char*)
{
    return Guarded("ShowTaxPay", [] {
        Tfrm_TaxPay dlg;
        dlg.FormShow();
        RunModalDialog(dlg);
    });
}

int ShowTaxPayHistory(intptr_t appHandle, intptr_t parentWindow, char* params)
{
    return Guarded("ShowTaxPayHistory", [&] {
        Tfrm_TaxPayHistory dlg;
        dlg.KeepHostArguments(appHandle, parentWindow, params);
        dlg.FormShow();
        RunModalDialog(dlg);
    });
}
