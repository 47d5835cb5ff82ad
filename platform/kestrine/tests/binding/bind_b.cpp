// The other library, loaded by name as the host loads a module; its code must run its own member.
struct TSameName {
    __attribute__((noinline)) int Who() const { return 2; }
};

extern "C" __attribute__((visibility("default"))) int BindAskB()
{
    return TSameName().Who();
}
