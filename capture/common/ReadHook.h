#pragma once

#include <QString>

#include <functional>
#include <mutex>
#include <utility>

// A function called with each file's path just before a worker reads it:
// tests count the reads with it or hold one until they let it go. Set and
// called from any thread; a call runs a copy taken under the lock, so the
// hook can be replaced while one runs.
class ReadHook {
public:
    using Function = std::function<void(const QString& path)>;

    void set(Function hook)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        hook_ = std::move(hook);
    }

    void announce(const QString& path) const
    {
        Function hook;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            hook = hook_;
        }
        if (hook)
            hook(path);
    }

private:
    mutable std::mutex mutex_;
    Function hook_;
};
