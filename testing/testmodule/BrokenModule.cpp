// A module library that was built against a function no library of the installation defines (as
// a stale library of an older build would be): the host cannot load it.
#include "wexo_brokenmodule_export.h"
#include <cstdint>

extern "C" int WexoFunctionNoLibraryDefines(int);

extern "C" WEXO_BROKENMODULE_EXPORT int ShowBrokenPage(intptr_t, intptr_t, char*)
{
    return WexoFunctionNoLibraryDefines(1);
}
