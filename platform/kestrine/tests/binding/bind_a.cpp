// One of two libraries with a class of the same name whose inline member differs: this one is
// linked to the test program, so its definitions come first in the process's global scope.
struct TSameName {
    __attribute__((noinline)) int Who() const { return 1; }
};

extern "C" __attribute__((visibility("default"))) int BindAskA()
{
    return TSameName().Who();
}
