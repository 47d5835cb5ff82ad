#pragma once
// The five entries of the payment module, bound by the host by name (install/Menu.xml). Each
// takes the host application handle, the parent window and the host's parameter buffer, and
// answers 1 when it ran.
//
// ShowNoticeZlxqgz starts the payment flow: the declaration-state check, the open rectification
// order, then the penalty notification -> decision -> payment chain (each on the modal result
// OK of the one before) or straight to the payment. The chained entries take the host
// arguments from the module state, not from their own arguments.
#include "nurrel_export.h"
#include <cstdint>

extern "C" {
NURREL_EXPORT int ShowNoticeZlxqgz(
    intptr_t appHandle, intptr_t parentWindow, char* params);
NURREL_EXPORT int ShowNoticeCfgz(
    intptr_t appHandle, intptr_t parentWindow, char* params);
NURREL_EXPORT int ShowNoticeCfjd(
    intptr_t appHandle, intptr_t parentWindow, char* params);
NURREL_EXPORT int ShowTaxPay(
    intptr_t appHandle, intptr_t parentWindow, char* params);
NURREL_EXPORT int ShowTaxPayHistory(
    intptr_t appHandle, intptr_t parentWindow, char* params);
}
