#pragma once

#include <chrono>
#include <functional>

// Work the window may stop waiting for. A read that stalls (a removable
// medium pulled out, a network folder gone away) cannot be interrupted, so
// 取消 gives the window back at once and such work is left to end on its
// own: it must clean up after itself (a copy removes its part file) and
// touch nothing the window owns.
namespace leftwork {

// Runs `work` on a thread of its own that nobody waits for; on the caller's
// thread when no thread can be had. `work` must not throw.
void start(std::function<void()> work);

// Tests: waits at most `bound` until every work start() ran has ended;
// whether it has.
bool waitForAll(std::chrono::milliseconds bound);

}  // namespace leftwork
