// The entries the host binds by name (install/Menu.xml): start and stop of the module, the
// main page and its refresh entries, the back-entry page and its refresh entries.
#include "Kestrine.h"
#include "ModuleGlue.h"
#include "quenda_export.h"
#include "Palvere.h"
#include "f_Blgj.h"
#include "f_MainFrame.h"
#include "f_QuendaStart.h"

#include <cstdint>

extern "C" QUENDA_EXPORT uint8_t InitSubApp(intptr_t appHandle, char* params)
{
    try {
        return Quenda::InitSubAppImpl(appHandle, params);
    } catch (...) {
        return 0;
    }
}

extern "C" QUENDA_EXPORT uint8_t FreeDLLProc(intptr_t appHandle, intptr_t)
{
    try {
        Quenda::FreeMainFramePage();
    } catch (...) {
    }
    try {
        return Quenda::FreeDLLProcImpl(appHandle);
    } catch (...) {
        return 0;
    }
}

extern "C" QUENDA_EXPORT int ShowFrmView(intptr_t appHandle, intptr_t parent, char* params)
{
    try {
        SetModuleAppHandle(appHandle);
        const bool created = !Quenda::MainFramePage();
        Quenda::Tfrm_MainFrame* page = Quenda::EnsureMainFramePage();
        if (created)
            Quenda::SetStartupExchangeFlag(false);
        ShowFormInMainFrame(parent, page, params ? QString::fromUtf8(params) : QString());
        page->InitPage(TRunState::Current());
        page->ShowHome();
        return 1;
    } catch (...) {
        return 0;
    }
}

extern "C" QUENDA_EXPORT int ShowMainPage(intptr_t, intptr_t, char*)
{
    if (GetMainFrameInfo()->Version.contains(QStringLiteral("1.1")))
        SendMainFrameCopyData(WEXO_CD_BEFORESHOW, QString());
    Quenda::Tfrm_MainFrame* page = Quenda::MainFramePage();
    if (!page)
        return 0;
    page->ShowHome();
    const TRunState run = TRunState::Current();
    page->LoadPastMonths(run.Agent, run.AccountantYM);
    page->LoadCurrentMonths(run);
    return 1;
}

extern "C" QUENDA_EXPORT int RefreshSBFKCG(intptr_t, intptr_t, char*)
{
    Quenda::Tfrm_MainFrame* page = Quenda::MainFramePage();
    if (!page)
        return 0;
    const TRunState run = TRunState::Current();
    page->LoadPastMonths(run.Agent, run.AccountantYM);
    page->LoadCurrentMonths(run);
    return 1;
}

extern "C" QUENDA_EXPORT int RefreshDQYNSE(intptr_t, intptr_t, char*)
{
    Quenda::Tfrm_MainFrame* page = Quenda::MainFramePage();
    if (!page)
        return 0;
    page->RefreshDQYNSE(TRunState::Current());
    return 1;
}

// Back-entry: the page (asking the months the first time) and its refresh entries, which act on
// the open page only.
// Refusals are told by the entry itself, so the host is answered 1 either way.
extern "C" QUENDA_EXPORT int ShowBlgj(intptr_t, intptr_t, char*)
{
    try {
        Quenda::ShowBackEntryPage();
    } catch (...) {
    }
    return 1;
}

extern "C" QUENDA_EXPORT int RefreshNsrs(intptr_t, intptr_t, char*)
{
    if (Quenda::Tfrm_Blgj* page = Quenda::BackEntryPage())
        page->RefreshNsrs(TRunState::Current());
    return 1;
}

extern "C" QUENDA_EXPORT int RefreshMxData(intptr_t, intptr_t, char*)
{
    if (Quenda::Tfrm_Blgj* page = Quenda::BackEntryPage())
        page->RefreshMxData(TRunState::Current());
    return 1;
}

extern "C" QUENDA_EXPORT int RefreshHarlox(intptr_t, intptr_t, char*)
{
    if (Quenda::Tfrm_Blgj* page = Quenda::BackEntryPage())
        page->RefreshHarlox(TRunState::Current().Agent);
    // the declaration runs that end here changed the states an open declaration page shows
    PostDeclarePageReload();
    return 1;
}
