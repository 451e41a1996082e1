#pragma once

#include <QtGlobal>

#include <atomic>
#include <functional>

// What a worker of the backup program shares with its window: how far the
// packing or unpacking has come, and whether the pupil asked to stop. The
// worker writes done and total and reads cancelled; the window reads done and
// total and sets cancelled. Plain atomics: no signal and no exception crosses
// between the threads.
struct Progress {
    std::atomic<quint64> done{0};
    std::atomic<quint64> total{0};
    std::atomic<bool> cancelled{false};

    // Called on the worker at its first step (tests hold the work there).
    std::function<void()> onFirstStep;

    // The worker has come to `amount` of total.
    void advance(quint64 amount)
    {
        done.store(amount);
        if (!started_.exchange(true) && onFirstStep)
            onFirstStep();
    }

    // Thousandths of the work done, 0..1000.
    int permille() const
    {
        const quint64 all = total.load();
        const quint64 part = done.load();
        if (all == 0)
            return 0;
        return static_cast<int>((part >= all ? all : part) * 1000 / all);
    }

private:
    std::atomic<bool> started_{false};
};
