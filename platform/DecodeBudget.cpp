/*
 * Keeps a count of the bytes that holds take from one budget, under a single mutex. take blocks on
 * a condition variable until a share fits. give subtracts the share and wakes every waiter. Hold
 * pairs the two by scope. The waiting and look counters exist only to be read.
 */
#include "platform/DecodeBudget.h"

#include <algorithm>

namespace platform {

DecodeBudget& DecodeBudget::shared()
{
    static DecodeBudget budget(kSharedCapacity);
    return budget;
}

qint64 DecodeBudget::inUse() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return inUse_;
}

int DecodeBudget::waiting() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return waiting_;
}

qint64 DecodeBudget::looks() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return looks_;
}

void DecodeBudget::take(qint64 bytes)
{
    std::unique_lock<std::mutex> lock(mutex_);
    // A share larger than the whole budget fits once nothing else is held.
    const auto fits = [this, bytes] { return inUse_ == 0 || inUse_ + bytes <= capacity_; };
    // With a 1 GiB capacity and 512 MiB in use, a 600 MiB share waits. A 2 GiB share taken when
    // nothing is held passes at once.
    if (!fits()) {
        ++waiting_;
        freed_.wait(lock, [this, &fits] {
            ++looks_;
            return fits();
        });
        --waiting_;
    }
    inUse_ += bytes;
}

void DecodeBudget::give(qint64 bytes)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        inUse_ -= bytes;
    }
    // Every waiter is woken because several smaller shares may now fit together.
    freed_.notify_all();
}

// A negative size is clamped to zero, so take and give always move the same amount.
DecodeBudget::Hold::Hold(DecodeBudget& budget, qint64 bytes) : budget_(budget), bytes_(std::max<qint64>(0, bytes))
{
    budget_.take(bytes_);
}

DecodeBudget::Hold::~Hold()
{
    budget_.give(bytes_);
}

}  // namespace platform
