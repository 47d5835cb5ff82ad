/*
 * Gives the host a plain C interface to the module's pages and dialogs. C linkage keeps the names
 * unmangled, so renaming an entry breaks the lookup by name. Window handles travel as intptr_t,
 * and both params and outWindow may be null.
 */
#pragma once
// The module's exported entries, bound by the host by name, and its command dispatcher.
#include <cstdint>

#include "wendak_export.h"

extern "C" {
WENDAK_EXPORT int ShowOperatorMgr(intptr_t appHandle, intptr_t parentWindow, char* params);
WENDAK_EXPORT int ShowLogMgr(intptr_t appHandle, intptr_t parentWindow, char* params);
WENDAK_EXPORT int ShowOperatorPwd(intptr_t appHandle, intptr_t parentWindow, char* params);
WENDAK_EXPORT int ShowSeverParamSet(intptr_t appHandle, intptr_t parentWindow, char* params);
WENDAK_EXPORT int ShowSysRunParam(intptr_t appHandle, intptr_t parentWindow, char* params);
WENDAK_EXPORT int ShowConfigInfoMgr(intptr_t appHandle, intptr_t parentWindow, char* params);
WENDAK_EXPORT int ShowFrmCertConfig(intptr_t appHandle, intptr_t parentWindow, char* params);
WENDAK_EXPORT void ModuleProcessProc(uint32_t command, int32_t value, intptr_t appHandle, intptr_t* outWindow);
}
