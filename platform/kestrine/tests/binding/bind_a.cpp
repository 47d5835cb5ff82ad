// One of two libraries with a class of the same name whose inline member differs: this one is
// linked to the test program, so its definitions come first in the process's global scope.
#include "wexo_bind_a_export.h"

struct TSameName {
    __attribute__((noinline)) int Who() const { return 1; }
};

extern "C" WEXO_BIND_A_EXPORT int BindAskA()
{
    return TSameName().Who();
}
