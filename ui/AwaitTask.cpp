#include "ui/AwaitTask.h"

#include <QApplication>
#include <QPointer>
#include <QRunnable>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <chrono>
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
// long for a photo's page). A child of the application, which waits for it
// as it ends; null once the application has gone.
QThreadPool* backgroundPool()
{
    static QPointer<QThreadPool> pool;
    static std::once_flag made;
    std::call_once(made, [] {
        QCoreApplication* app = QCoreApplication::instance();
        if (!app)
            return;
        pool = new QThreadPool(app);
        pool->setMaxThreadCount(std::max(2, QThread::idealThreadCount()));
    });
    return pool.data();
}

}  // namespace

void startInBackground(std::function<void()> work, int priority)
{
    if (QThreadPool* pool = backgroundPool())
        pool->start(QRunnable::create(std::move(work)), priority);
}

void waitForBackgroundWork()
{
    if (QThreadPool* pool = backgroundPool())
        pool->waitForDone();
}

void postWhileAlive(const QPointer<QObject>& receiver, std::function<void()> fn)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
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
