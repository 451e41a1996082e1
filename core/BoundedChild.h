#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <atomic>

// A look at a file of unknown origin that may cost anything (a settings file
// Qt's reader chokes on, a database whose schema runs for ever) runs in a
// child process held to a bound: its time and its address space. The parent
// kills a child past its time and takes no answer from it, so whatever a
// single step of the look costs, the program itself never waits longer.
namespace boundedchild {

// In the child, first thing: the end of the thread that started it (its
// parent's wait in run()) kills it, a SIGALRM ends the process after
// timeoutMs, and allocations beyond its present size plus headroomBytes
// fail. Sanitizer
// runtimes reserve terabytes of address space, so a sanitized build leaves
// the address-space bound out (its allocators' reports of a refused huge
// allocation go to /dev/null: that end is the look's answer, not a finding).
void boundThisProcess(int timeoutMs, quint64 headroomBytes);

// Whether boundThisProcess bounds the address space in this build (false in
// a sanitized build).
bool limitsAddressSpace();

struct Outcome {
    enum State {
        Exited,      // ended by itself; exitCode and output hold its answer
        Crashed,     // ended by a signal of its own (abort, a fault, SIGALRM)
        TimedOut,    // killed at the bound
        Stopped,     // killed because `stop` was set
        NotStarted,  // could not be started; error says why
    };
    State state = NotStarted;
    int exitCode = -1;
    QByteArray output;  // its standard output
    QString error;
};

// Runs program with arguments (no shell) and waits at most timeoutMs for its
// end, killing it past that (a bound of 0 kills it at once) or as soon as
// stop (when given) is set. Its standard error is forwarded to this process's.
// Safe on any thread.
Outcome run(const QString& program, const QStringList& arguments, int timeoutMs,
            const std::atomic<bool>* stop = nullptr);

}  // namespace boundedchild
