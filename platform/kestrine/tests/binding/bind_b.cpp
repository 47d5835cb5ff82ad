// The other library, loaded by name as the host loads a module; its code must run its own member.
#include "wexo_bind_b_export.h"

struct TSameName {
    __attribute__((noinline)) int Who() const { return 2; }
};

extern "C" WEXO_BIND_B_EXPORT int BindAskB()
{
    return TSameName().Who();
}
