// Corvane's show entries of the ten wage-type list pages: the host's menu binds each function
// code to one of them (install/Menu.xml). Each embeds its kind's page (one per kind, kept until
// it closes) in the parent window and runs the page's set-up.
#include "Kestrine.h"
#include "ModuleGlue.h"
#include "corvane_forms_export.h"
#include "f_BusinFunc.h"
#include "f_income_list.h"

#include <cstdint>

namespace {

// The exports below share this body. It returns 1 once the page is shown and its set-up has been
// started, and 0 for an unknown kind number, a failed formula check or an exception.
int showIncomePage(int kindNo, intptr_t app, intptr_t parent, char* params, bool checkFormulas)
{
    // The exports have C linkage and are called by the host, so no exception may leave this
    // function; the catch turns it into 0.
    try {
        const TIncomeKindDesc* kind = IncomeKindByNo(kindNo);
        if (!kind) return 0;
        // Read once and used for both the formula check and SetupPage, so that the two work with
        // the same run.
        const TRunState run = TRunState::Current();   // the run the page starts in
        // This stands before the page is made, so a refused check shows nothing.
        if (checkFormulas && !checkJsgsAdapttoCurVersion(run)) return 0;
        if (GetMainFrameInfo()->Version.contains(QStringLiteral("1.1")))
            SendMainFrameCopyData(WEXO_CD_BEFORESHOW, QString());
        // The handle is set first, because EnsureIncomePage may have to create the page.
        SetModuleAppHandle(app);
        Tfrm_income_list* page = EnsureIncomePage(*kind);
        // A null params becomes an empty string; otherwise the bytes are read as UTF-8.
        ShowFormInMainFrame(parent, page, params ? QString::fromUtf8(params) : QString(), QString(), QString(), false);
        // The page is set up only after it is embedded. The lambda holds its own copy of run.
        page->Guarded([page, run] { page->SetupPage(run); });
        return 1;
    } catch (...) {
        return 0;
    }
}

}  // namespace

extern "C" CORVANE_FORMS_EXPORT int ShowIncomeNormal(intptr_t app, intptr_t parent, char* params)
{
    // Of the ten entries, this one and ShowIncomeForeign ask for the formula check; the other
    // eight pass false.
    return showIncomePage(kindZCGZXJ, app, parent, params, true);
}
extern "C" CORVANE_FORMS_EXPORT int ShowIncomeForeign(intptr_t app, intptr_t parent, char* params)
{
    return showIncomePage(kindWJRYXJ, app, parent, params, true);
}
extern "C" CORVANE_FORMS_EXPORT int ShowIncomeYearPrize(intptr_t app, intptr_t parent, char* params)
{
    return showIncomePage(kindQNYCXJJ, app, parent, params, false);
}
extern "C" CORVANE_FORMS_EXPORT int ShowIncomeForeignPrize(intptr_t app, intptr_t parent, char* params)
{
    return showIncomePage(kindWZSGRSYJJ, app, parent, params, false);
}
extern "C" CORVANE_FORMS_EXPORT int ShowIncomeYear(intptr_t app, intptr_t parent, char* params)
{
    return showIncomePage(kindTSHYGZXJ, app, parent, params, false);
}
extern "C" CORVANE_FORMS_EXPORT int ShowIncomeLeave(intptr_t app, intptr_t parent, char* params)
{
    return showIncomePage(kindNTBC, app, parent, params, false);
}
extern "C" CORVANE_FORMS_EXPORT int ShowIncomeFire(intptr_t app, intptr_t parent, char* params)
{
    return showIncomePage(kindJCHTBC, app, parent, params, false);
}
extern "C" CORVANE_FORMS_EXPORT int ShowIncomeStock(intptr_t app, intptr_t parent, char* params)
{
    return showIncomePage(kindGPQQXQ, app, parent, params, false);
}
extern "C" CORVANE_FORMS_EXPORT int ShowAnnuity(intptr_t app, intptr_t parent, char* params)
{
    return showIncomePage(kindQYNJ, app, parent, params, false);
}
extern "C" CORVANE_FORMS_EXPORT int ShowIncomeEarlyRetirement(intptr_t app, intptr_t parent, char* params)
{
    return showIncomePage(kindTQTX, app, parent, params, false);
}
