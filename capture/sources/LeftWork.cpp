/*
 * Runs detached work on threads of their own and keeps one process-wide count of work not yet
 * ended, guarded by a mutex and signalled by a condition variable. start raises the count before
 * any thread exists, each work lowers it once done, and waitForAll blocks until the count is zero
 * or the bound passes.
 */
#include "capture/sources/LeftWork.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

namespace leftwork {

namespace {

struct Running {
    std::mutex mutex;
    std::condition_variable ended;
    int count = 0;
};

// Never destroyed: work may still run while the process ends.
Running& running()
{
    static Running* state = new Running;
    return *state;
}

void finished()
{
    Running& state = running();
    std::lock_guard<std::mutex> lock(state.mutex);
    --state.count;
    state.ended.notify_all();
}

}  // namespace

void start(std::function<void()> work)
{
    {
        std::lock_guard<std::mutex> lock(running().mutex);
        // Raised before the thread starts, so waitForAll never sees zero while work is about to
        // run.
        ++running().count;
    }
    // Shared rather than moved into the thread, so the catch branch can still run the work when
    // thread creation throws.
    auto shared = std::make_shared<std::function<void()>>(std::move(work));
    try {
        std::thread([shared] {
            (*shared)();
            *shared = nullptr;  // what the work holds goes before it counts as ended
            finished();
        }).detach();
    } catch (...) {
        (*shared)();
        *shared = nullptr;
        finished();
    }
}

bool waitForAll(std::chrono::milliseconds bound)
{
    Running& state = running();
    std::unique_lock<std::mutex> lock(state.mutex);
    // True at once when nothing is running.
    return state.ended.wait_for(lock, bound, [&] { return state.count == 0; });
}

}  // namespace leftwork
