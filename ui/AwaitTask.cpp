#include "ui/AwaitTask.h"

#include <QApplication>
#include <QRunnable>
#include <QThread>
#include <QThreadPool>

#include <chrono>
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
    while (future.wait_for(std::chrono::milliseconds(30)) == std::future_status::timeout)
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

const char* unknownErrorText()
{
    return "未知错误";
}

}  // namespace await_detail

void startInBackground(std::function<void()> work, int priority)
{
    QThreadPool::globalInstance()->start(QRunnable::create(std::move(work)), priority);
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
