#pragma once

// Running blocking work from the user interface.
//
// Every database operation started from a window, every web-service call of a
// dialog, the slow image operations and the exports go through awaitTask():
//
//     std::string err;
//     std::vector<_type_t> types;
//     int rc = awaitTask([&] { return Singleton<sqlite>::instance()->getTypes(userId, types, err); }, err);
//     if (rc != 0) {
//         QMessageBoxBase::information(this, "提示", QString::fromUtf8(err.c_str()));
//         return;
//     }
//     // use types
//
// What it does, on the GUI thread:
//  1. starts the task at once on a thread of its own (std::launch::async);
//  2. shows the busy dialog WaiteDialog::instance();
//  3. waits for the task in 30 ms slices, and after every slice that ends
//     without the result processes the pending events except user input
//     (timers, paints, queued signals from other threads keep running; the
//     user cannot click or type meanwhile);
//  4. hides the busy dialog and returns the task's int result.
//
// The task:
//  - is any callable taking no arguments; it returns int (0 success, anything
//    else failure with `err` holding the reason, UTF-8) or nothing (counts as
//    0); other arithmetic results are converted to int;
//  - is moved (or copied) into the worker thread; a lambda capturing by
//    reference is the usual way to hand it the object, the arguments and the
//    out-parameters. Everything it touches by reference must stay alive and
//    untouched by the GUI thread until awaitTask() returns - the locals of
//    the calling function are, since awaitTask() does not return earlier;
//  - may throw: every exception is caught on the worker thread and becomes
//    the result -1 with err = the exception's what() (or "未知错误"); no
//    exception reaches the caller or the event loop.
//
// Out-parameters and err are read by the caller only after awaitTask()
// returns; the future's completion orders those accesses.
//
// Without the busy dialog: awaitTask(task, err, BusyDialog::Hidden) (or
// awaitTask(task, BusyDialog::Hidden)) waits the same way but leaves the busy
// dialog alone, for a caller that shows progress of its own;
// BusyDialog::OwnWindow also lets user input through during the wait.
//
// Nesting: a slot that runs during the wait (for instance a queued signal
// from a worker thread) may itself call awaitTask(). The busy dialog stays up
// until the outermost call ends; the inner call does not hide it.
//
// Called where there is no QApplication or from a thread other than the GUI
// thread, it simply waits for the task, without the dialog and without
// processing events.

#include <QPointer>

#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

// Whether the wait shows the busy dialog WaiteDialog. OwnWindow: not shown,
// and user input is processed too, for a caller whose own window shows the
// progress and lets the pupil cancel (it must keep everything else the pupil
// could reach meanwhile out of the way).
enum class BusyDialog { Shown, Hidden, OwnWindow };

namespace await_detail {

// Waits for `future` while processing non-input events every 30 ms. With
// BusyDialog::Shown the busy dialog is up (unless an outer awaitTask already
// shows it) and goes when the outermost such wait ends.
void waitWithBusyDialog(std::future<int>& future, BusyDialog busy);

// Text for an exception without a message of its own.
const char* unknownErrorText();

}  // namespace await_detail

template <typename Task>
int awaitTask(Task&& task, std::string& err, BusyDialog busy = BusyDialog::Shown)
{
    using Callable = std::decay_t<Task>;
    using Result = std::invoke_result_t<Callable&>;
    static_assert(std::is_void_v<Result> || std::is_convertible_v<Result, int>,
                  "awaitTask: the task must return int (or nothing)");

    bool threw = false;
    std::string thrownText;
    auto body = [fn = Callable(std::forward<Task>(task)), &threw, &thrownText]() mutable -> int {
        try {
            if constexpr (std::is_void_v<Result>) {
                fn();
                return 0;
            } else {
                return static_cast<int>(fn());
            }
        } catch (const std::exception& e) {
            threw = true;
            thrownText = e.what();
        } catch (...) {
            threw = true;
        }
        if (thrownText.empty())
            thrownText = await_detail::unknownErrorText();
        return -1;
    };

    std::future<int> future;
    try {
        future = std::async(std::launch::async, std::move(body));
    } catch (const std::exception& e) {
        // No thread could be started: nothing ran.
        err = e.what();
        return -1;
    }
    await_detail::waitWithBusyDialog(future, busy);
    const int result = future.get();
    if (threw)
        err = thrownText;
    return result;
}

// The same for a task whose error text nobody reads.
template <typename Task>
int awaitTask(Task&& task, BusyDialog busy = BusyDialog::Shown)
{
    std::string ignored;
    return awaitTask(std::forward<Task>(task), ignored, busy);
}

// Work the window does not wait for.
//
//     runInBackground(this, [path] { return readPage(path); }, [this](Page page) { show(page); });
//
//  - `work` runs on a thread of a pool of the application's (at least two
//    threads, one per core), never on the caller's; it must touch no widget
//    and nothing the GUI thread changes meanwhile: hand it copies. The
//    program does not wait for it at exit, so work that writes a file that
//    outlives the process (a pasted picture) holds a BackgroundWrite while
//    it writes (below), and work that holds none writes nothing that
//    outlives the process (no file, no database).
//    An exception it throws is caught there and gives `deliver` a
//    default-constructed result.
//  - `deliver(result)` runs later on the GUI thread, from its event loop,
//    and only while `receiver` exists: a window closed before the work ends
//    gets nothing, and the result is dropped.
//  - Work of a higher `priority` starts before the pool's queued work of a
//    lower one: a page the pupil asked for goes before thumbnails queued at 0.
//    Once the application has gone, nothing starts.
//
// The two parts, for work that delivers more than once (a queue drained on
// the pool):
//  - startInBackground(work, priority) runs `work` on the pool; `work` must
//    not throw.
//  - postWhileAlive(receiver, fn), from any thread, runs `fn` on the GUI
//    thread from its event loop if `receiver` still exists then. The guard is
//    made on the GUI thread, where the receiver lives, and only copied on
//    other threads.
void startInBackground(std::function<void()> work, int priority = 0);
void postWhileAlive(const QPointer<QObject>& receiver, std::function<void()> fn);
// Blocks until every work started in the background has ended (what it
// posted is then waiting in the event queue): for tests.
void waitForBackgroundWork();
// The works started in the background that have not ended, queued or
// running (counted as they are started): for tests.
int backgroundWorkUnderWay();

// The end of the program. As the application object goes, the queued work
// is dropped and nothing starts or is posted any more; the work still
// running is waited for, unless the program leaves it:
//
//     int main(...) {
//         int code = 0;
//         {
//             QApplication app(argc, argv);
//             leaveBackgroundWorkAtExit();
//             ...
//             code = app.exec();
//         }
//         return exitLeavingBackgroundWork(code);
//     }
//
// exitLeavingBackgroundWork(code), called once the application object has
// gone, returns `code` when no work runs any more; otherwise it ends the
// process at once with `code`: a read or decode for a window that went is
// not waited for, and the static objects it may still use are not
// destroyed under it.
void leaveBackgroundWorkAtExit();
int exitLeavingBackgroundWork(int code);

// Held by background work while it writes a file that outlives the process
// (a pasted picture stored in its question's folder): exitLeavingBackgroundWork
// waits until no write is held, and once it has begun ending the process no
// write may start. Work checks the guard before writing anything:
//
//     BackgroundWrite write;
//     if (!write.allowed())
//         return failed;   // the process is ending: write nothing
//
// backgroundEndBegun() says whether exitLeavingBackgroundWork has begun
// ending the process (from then on no write starts): for tests.
bool backgroundEndBegun();

class BackgroundWrite {
public:
    BackgroundWrite();
    ~BackgroundWrite();
    BackgroundWrite(const BackgroundWrite&) = delete;
    BackgroundWrite& operator=(const BackgroundWrite&) = delete;
    bool allowed() const { return allowed_; }

private:
    bool allowed_ = false;
};

template <typename Work, typename Deliver>
void runInBackground(QObject* receiver, Work&& work, Deliver&& deliver, int priority = 1)
{
    using Result = std::decay_t<std::invoke_result_t<std::decay_t<Work>&>>;
    QPointer<QObject> guard(receiver);
    startInBackground(
        [guard, fn = std::decay_t<Work>(std::forward<Work>(work)),
         done = std::decay_t<Deliver>(std::forward<Deliver>(deliver))]() mutable {
            auto result = std::make_shared<Result>();
            try {
                *result = fn();
            } catch (...) {
                *result = Result();
            }
            postWhileAlive(guard, [result, done]() mutable { done(std::move(*result)); });
        },
        priority);
}
