#pragma once
// The query module's entries as the host binds them (exported from the library):
//   ShowQuerySbqk / ShowQueryRep (application handle, parent window, parameter text): show the
//     details page or the history page (one instance each), embedded in the parent window or
//     on top when it is 0, and load its default list on every call.
//   ModuleProcessProc (command, value, application handle, out window): 6501 the details page,
//     6502 the history page, created (not shown, not loaded) when the agent has rows in
//     KJSDSBGB or SBZB, its window written to the out window; else warning 6500004. Any other
//     command does nothing; the out window is written only when a page is handed back.
#include "falvin_export.h"
#include <cstdint>

class TFrm_Rep;
class TFrm_Sbqk;

// The module's pages, created when missing.
FALVIN_EXPORT TFrm_Sbqk* EnsureQuerySbqkPage();
FALVIN_EXPORT TFrm_Rep* EnsureQueryRepPage();

extern "C" {
FALVIN_EXPORT int ShowQuerySbqk(intptr_t app, intptr_t parent, char* params);
FALVIN_EXPORT int ShowQueryRep(intptr_t app, intptr_t parent, char* params);
FALVIN_EXPORT void ModuleProcessProc(uint32_t command, int32_t value, intptr_t app,
                                                              intptr_t* outWindow);
}
