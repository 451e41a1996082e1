#pragma once

// A FIFO that nobody writes, and a watchdog that keeps a test from hanging on
// it: a reader that blocks in opening the FIFO (the fault a test looks for)
// is let go after `after` by a writer that opens it and closes it again, so
// the reader sees an empty file and the test fails instead of hanging.
// The FIFO is its own: it is removed (under the name it has then) when the
// watchdog goes, so a test run again in the same process makes it anew.

#include <QFile>
#include <QString>

#include <chrono>
#include <cstdio>
#include <condition_variable>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

class FifoWatchdog {
public:
    // Makes the FIFO `path` (false from made() when it could not).
    explicit FifoWatchdog(const QString& path, std::chrono::seconds after = std::chrono::seconds(20))
        : path_(QFile::encodeName(path)), made_(::mkfifo(path_.constData(), 0600) == 0)
    {
        if (made_)
            thread_ = std::thread([this, after] { watch(after); });
    }
    ~FifoWatchdog()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            dismissed_ = true;
        }
        changed_.notify_all();
        if (thread_.joinable())
            thread_.join();
        if (made_)
            ::unlink(path_.constData());
    }
    FifoWatchdog(const FifoWatchdog&) = delete;
    FifoWatchdog& operator=(const FifoWatchdog&) = delete;

    bool made() const { return made_; }
    // Renames the FIFO to `path` (over a file there, as a swap would): the
    // watchdog follows it.
    bool moveTo(const QString& path)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const QByteArray moved = QFile::encodeName(path);
        if (::rename(path_.constData(), moved.constData()) != 0)
            return false;
        path_ = moved;
        return true;
    }
    // Whether a reader was let go: it had blocked on the FIFO.
    bool fired() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return fired_;
    }

private:
    void watch(std::chrono::seconds after)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        if (changed_.wait_for(lock, after, [this] { return dismissed_; }))
            return;
        // Opening for writing without blocking succeeds only while a reader
        // has it open (or waits in its open).
        while (!changed_.wait_for(lock, std::chrono::milliseconds(50), [this] { return dismissed_; })) {
            const int fd = ::open(path_.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                ::close(fd);
                fired_ = true;
            }
        }
    }

    QByteArray path_;
    const bool made_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool dismissed_ = false;
    bool fired_ = false;
    std::thread thread_;
};
