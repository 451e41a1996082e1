#pragma once

#include <QString>
#include <QStringList>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

#include "support/WaitFor.h"

// A read hook (pageload::setBeforeRead, ThumbnailCache::setBeforeRead) that
// counts the reads and, while closed, holds each one on its worker until
// release(): a test sees the window go on while a read is under way without
// depending on how long the read takes.
//
//     HeldReads reads(&pageload::setBeforeRead);
//     cutter.loadImage(path);
//     ASSERT_TRUE(reads.waitHeld(1));
//     ... the state while the read is held ...
//     reads.release();
//
// The hook is removed, and every held read let go, when the object goes.
class HeldReads {
public:
    using Install = void (*)(std::function<void(const QString&)>);

    // With `only` given, only the reads of that path are held.
    explicit HeldReads(Install install, bool closed = true, const QString& only = QString())
        : install_(install), state_(std::make_shared<State>())
    {
        state_->closed = closed;
        std::shared_ptr<State> state = state_;
        install_([state, only](const QString& path) {
            std::unique_lock<std::mutex> lock(state->mutex);
            state->paths << path;
            if (!only.isEmpty() && path != only)
                return;
            ++state->held;
            state->changed.wait(lock, [&] { return !state->closed; });
            --state->held;
        });
    }
    ~HeldReads()
    {
        release();
        install_(nullptr);
    }
    HeldReads(const HeldReads&) = delete;
    HeldReads& operator=(const HeldReads&) = delete;

    // Lets every held read go on, and the later ones pass.
    void release()
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        state_->closed = false;
        state_->changed.notify_all();
    }
    // The paths read so far, in the order the reads began.
    QStringList paths() const
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        return state_->paths;
    }
    void forget()
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        state_->paths.clear();
    }
    int held() const
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        return state_->held;
    }
    // Processes events until `count` reads are held.
    bool waitHeld(int count) const
    {
        return waitFor([&] { return held() >= count; });
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        QStringList paths;
        int held = 0;
        bool closed = true;
    };
    Install install_;
    std::shared_ptr<State> state_;
};
