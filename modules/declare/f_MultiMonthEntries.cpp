// The multi-month runs of the back-entry page, bound by the host by name (function codes
// 03031-03-02 to 03031-03-05). Each runs on the interface thread with its work behind a progress
// window; no exception leaves an entry.
#include "ModuleGlue.h"
#include "f_MediumDeclare.h"

#include <cstdint>

#define HARLOX_ENTRY extern "C" __attribute__((visibility("default"))) int

namespace {

template <class Run> int runEntry(intptr_t appHandle, Run&& run)
{
    try {
        SetModuleAppHandle(appHandle);
        run();
        return 1;
    } catch (...) {
        return 0;
    }
}

}  // namespace

HARLOX_ENTRY NetDeclareMultiMonthsProc(intptr_t appHandle, intptr_t, char*)
{
    return runEntry(appHandle, NetDeclareMultiMonths);
}

HARLOX_ENTRY MediumDeclareMultiMonthsProc(intptr_t appHandle, intptr_t, char*)
{
    return runEntry(appHandle, MediumDeclareMultiMonths);
}

HARLOX_ENTRY DownLoadMultiMonthsFeedbackProc(intptr_t appHandle, intptr_t, char*)
{
    return runEntry(appHandle, DownLoadMultiMonthsFeedback);
}

HARLOX_ENTRY MediumMultiMonthsFeedbackProc(intptr_t appHandle, intptr_t, char*)
{
    return runEntry(appHandle, MediumMultiMonthsFeedback);
}
