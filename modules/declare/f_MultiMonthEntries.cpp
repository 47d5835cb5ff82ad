// The multi-month runs of the back-entry page, bound by the host by name (function codes
// 03031-03-02 to 03031-03-05). Each runs on the interface thread with its work behind a progress
// window; no exception leaves an entry.
#include "ModuleGlue.h"
#include "harlox_export.h"
#include "f_MediumDeclare.h"

#include <cstdint>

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

extern "C" HARLOX_EXPORT int NetDeclareMultiMonthsProc(intptr_t appHandle, intptr_t, char*)
{
    return runEntry(appHandle, NetDeclareMultiMonths);
}

extern "C" HARLOX_EXPORT int MediumDeclareMultiMonthsProc(intptr_t appHandle, intptr_t, char*)
{
    return runEntry(appHandle, MediumDeclareMultiMonths);
}

extern "C" HARLOX_EXPORT int DownLoadMultiMonthsFeedbackProc(intptr_t appHandle, intptr_t, char*)
{
    return runEntry(appHandle, DownLoadMultiMonthsFeedback);
}

extern "C" HARLOX_EXPORT int MediumMultiMonthsFeedbackProc(intptr_t appHandle, intptr_t, char*)
{
    return runEntry(appHandle, MediumMultiMonthsFeedback);
}
