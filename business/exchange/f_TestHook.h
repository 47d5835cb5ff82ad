#pragma once
// A point of the exchange's code where a test runs its own code (a kill, a forced failure): set
// and run from any thread; an empty hook does nothing.
#include <functional>
#include <mutex>

class TTestHook {
public:
    void Set(std::function<void()> hook)
    {
        std::lock_guard lock(mutex_);
        hook_ = std::move(hook);
    }
    void Run()
    {
        std::function<void()> hook;
        {
            std::lock_guard lock(mutex_);
            hook = hook_;
        }
        if (hook)
            hook();
    }

private:
    std::mutex mutex_;
    std::function<void()> hook_;
};
