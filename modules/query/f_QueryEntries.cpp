/*
 * Connects the host's calls to the two query pages, showing a page with its list or only handing
 * over its window. Both ways go through ensurePage, which keeps one instance per page class. The
 * exported functions catch every exception, so none crosses the C interface into the host.
 */
#include "f_QueryEntries.h"

#include "Dorneth.h"
#include "Kestrine.h"
#include "ModuleGlue.h"
#include "Palvere.h"
#include "c_consterror.h"
#include "f_BusinFunc.h"
#include "f_QueryRep.h"
#include "f_QuerySbqk.h"

namespace {

// The module's page of a kind, made in `run` when there is none.
template <class Page>
Page* ensurePage(const TRunState& run)
{
    // The run is used only for a new page; an existing one keeps its own, which is why showPage
    // assigns Run itself.
    if (!Page::Instance) Page::Instance = new Page(run, nullptr);
    return Page::Instance;
}

template <class Page>
int showPage(intptr_t app, intptr_t parent, char* params)
{
    try {
        if (GetMainFrameInfo()->Version.contains(QStringLiteral("1.1")))
            SendMainFrameCopyData(WEXO_CD_BEFORESHOW, QString());
        SetModuleAppHandle(app);
        const TRunState run = TRunState::Current();   // the run the page is shown in
        Page* page = ensurePage<Page>(run);
        // Run is set before the page is shown and loaded, so a reused page does not list the agent
        // or month of its previous run.
        page->Run = run;
        ShowFormInMainFrame(parent, page, params ? QString::fromUtf8(params) : QString());
        page->RefreshList();
        return 1;
    } catch (...) {
        return 0;
    }
}

// Whether the table holds a row of the agent.
bool agentHasRows(const QString& table, const QString& agent)
{
    // A table name cannot be a bound parameter and goes into the text, so callers must pass fixed
    // names; the agent is bound. A failed statement counts as no rows and leads to the same
    // warning.
    TADOQuery q;
    if (!ExecADOQuery(QStringLiteral("SELECT EXISTS (SELECT 1 FROM %1 WHERE KJYWRBM = :agent) AS n").arg(table), q,
                      true, TDBParams{{QStringLiteral("agent"), agent}}))
        return false;
    return !q.IsEmpty() && q.Fields(0).AsInteger() > 0;
}

template <class Page>
void handPage(const QString& table, intptr_t* outWindow)
{
    const TRunState run = TRunState::Current();   // the run the handed page starts in
    // Checked before ensurePage, so that an agent without rows causes no page to be created.
    if (!agentHasRows(table, run.Agent)) {
        WarningMsgBox(GetErrMsgByCode(6500004));
        return;
    }
    Page* page = ensurePage<Page>(run);
    if (outWindow) *outWindow = page->Handle();
}

}  // namespace

TFrm_Sbqk* EnsureQuerySbqkPage()
{
    return ensurePage<TFrm_Sbqk>(TRunState::Current());
}

TFrm_Rep* EnsureQueryRepPage()
{
    return ensurePage<TFrm_Rep>(TRunState::Current());
}

int ShowQuerySbqk(intptr_t app, intptr_t parent, char* params)
{
    return showPage<TFrm_Sbqk>(app, parent, params);
}

int ShowQueryRep(intptr_t app, intptr_t parent, char* params)
{
    return showPage<TFrm_Rep>(app, parent, params);
}

void ModuleProcessProc(uint32_t command, int32_t value, intptr_t app, intptr_t* outWindow)
{
    (void)value;   // not used by this module
    try {
        SetModuleAppHandle(app);
        if (command == 6501) handPage<TFrm_Sbqk>(QStringLiteral("KJSDSBGB"), outWindow);
        else if (command == 6502) handPage<TFrm_Rep>(QStringLiteral("SBZB"), outWindow);
    } catch (...) {
    }
}
