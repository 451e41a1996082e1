#include "ui/AwaitTask.h"

#include <QApplication>
#include <QPointer>
#include <QRunnable>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>

#include "ui/WaiteDialog.h"

namespace await_detail {

namespace {

int g_depth = 0;  // awaitTask calls running on the GUI thread, nested

bool onGuiThread()
{
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    return app && QThread::currentThread() == app->thread();
}

class BusyScope {
public:
    BusyScope()
    {
        WaiteDialog* busy = WaiteDialog::instance();
        if (g_depth++ == 0 || !busy->isVisible())
            busy->start();
    }
    ~BusyScope()
    {
        if (--g_depth == 0)
            WaiteDialog::instance()->stop();
    }
};

}  // namespace

void waitWithBusyDialog(std::future<int>& future, BusyDialog busy)
{
    if (!onGuiThread()) {
        future.wait();
        return;
    }
    std::optional<BusyScope> scope;
    if (busy == BusyDialog::Shown)
        scope.emplace();
    const QEventLoop::ProcessEventsFlags flags =
        busy == BusyDialog::OwnWindow ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents;
    while (future.wait_for(std::chrono::milliseconds(30)) == std::future_status::timeout)
        QCoreApplication::processEvents(flags);
}

const char* unknownErrorText()
{
    return "未知错误";
}

}  // namespace await_detail

namespace {

// The threads of the work started here. Not Qt's global pool: Qt splits a
// large image conversion over the global pool's threads, except when it is
// made on one of them, where it runs on one thread (about four times as
// long for a photo's page).
//
// Made with the application object and closed as that goes (a post
// routine): the queued work is dropped, nothing starts and nothing is posted
// any more. An idle pool is then deleted; one still running is waited for,
// unless the program leaves it (leaveBackgroundWorkAtExit), in which case it
// is never deleted and exitLeavingBackgroundWork ends the process under it.
struct Background {
    std::mutex mutex;
    QThreadPool* pool = nullptr;
    bool made = false;    // the pool was made (only once)
    bool closed = false;  // the application object went
    bool leave = false;   // running work is not waited for at exit
    int writes = 0;       // BackgroundWrite guards held
    int underWay = 0;     // works started and not yet ended (queued or running)
    bool ending = false;  // exitLeavingBackgroundWork has begun: no new write
    std::condition_variable writesDone;
};

// Never destroyed: workers may still look at it while the process ends.
Background& background()
{
    static auto* state = new Background;
    return *state;
}

void closeBackground()
{
    Background& b = background();
    QThreadPool* pool = nullptr;
    bool leave = false;
    {
        std::lock_guard<std::mutex> lock(b.mutex);
        b.closed = true;
        pool = b.pool;
        leave = b.leave;
    }
    if (!pool)
        return;
    pool->clear();
    if (!pool->waitForDone(leave ? 0 : -1))
        return;  // left running: exitLeavingBackgroundWork ends the process
    {
        std::lock_guard<std::mutex> lock(b.mutex);
        b.pool = nullptr;
    }
    delete pool;
}

// The pool, made on the first call while the application object exists;
// null before that and once it has gone. Under the lock.
QThreadPool* poolLocked(Background& b)
{
    if (!b.made && !b.closed && QCoreApplication::instance()) {
        b.made = true;
        b.pool = new QThreadPool;
        b.pool->setMaxThreadCount(std::max(2, QThread::idealThreadCount()));
        qAddPostRoutine(closeBackground);
    }
    return b.closed ? nullptr : b.pool;
}

}  // namespace

void startInBackground(std::function<void()> work, int priority)
{
    Background& b = background();
    std::lock_guard<std::mutex> lock(b.mutex);
    QThreadPool* pool = poolLocked(b);
    if (!pool)
        return;
    ++b.underWay;
    pool->start(QRunnable::create([work = std::move(work)] {
                    work();
                    Background& ended = background();
                    std::lock_guard<std::mutex> endedLock(ended.mutex);
                    --ended.underWay;
                }),
                priority);
}

int backgroundWorkUnderWay()
{
    Background& b = background();
    std::lock_guard<std::mutex> lock(b.mutex);
    return b.underWay;
}

void waitForBackgroundWork()
{
    QThreadPool* pool = nullptr;
    {
        Background& b = background();
        std::lock_guard<std::mutex> lock(b.mutex);
        pool = poolLocked(b);
    }
    if (pool)
        pool->waitForDone();
}

void postWhileAlive(const QPointer<QObject>& receiver, std::function<void()> fn)
{
    Background& b = background();
    std::lock_guard<std::mutex> lock(b.mutex);
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || b.closed)
        return;
    // Posted to the application object, which outlives every window; the
    // guard is looked at only there, on the GUI thread.
    QMetaObject::invokeMethod(
        app,
        [receiver, fn = std::move(fn)] {
            if (receiver)
                fn();
        },
        Qt::QueuedConnection);
}

void leaveBackgroundWorkAtExit()
{
    Background& b = background();
    std::lock_guard<std::mutex> lock(b.mutex);
    b.leave = true;
}

int exitLeavingBackgroundWork(int code)
{
    Background& b = background();
    QThreadPool* pool = nullptr;
    {
        std::lock_guard<std::mutex> lock(b.mutex);
        pool = b.pool;
    }
    if (!pool)
        return code;
    if (pool->waitForDone(0)) {
        // Ended in the meantime: an idle pool goes as it always does.
        {
            std::lock_guard<std::mutex> lock(b.mutex);
            b.pool = nullptr;
        }
        delete pool;
        return code;
    }
    // A file being written is finished first; no write starts after this.
    {
        std::unique_lock<std::mutex> lock(b.mutex);
        b.ending = true;
        b.writesDone.wait(lock, [&b] { return b.writes == 0; });
    }
    // Reads and decodes for windows that have gone: nobody waits for them,
    // and the static objects they may still use are not torn down under
    // them. Only what the C library buffers is written out.
    std::fflush(nullptr);
    std::_Exit(code);
}

bool backgroundEndBegun()
{
    Background& b = background();
    std::lock_guard<std::mutex> lock(b.mutex);
    return b.ending;
}

BackgroundWrite::BackgroundWrite()
{
    Background& b = background();
    std::lock_guard<std::mutex> lock(b.mutex);
    allowed_ = !b.ending;
    if (allowed_)
        ++b.writes;
}

BackgroundWrite::~BackgroundWrite()
{
    if (!allowed_)
        return;
    Background& b = background();
    std::lock_guard<std::mutex> lock(b.mutex);
    if (--b.writes == 0)
        b.writesDone.notify_all();
}
