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
//
// The time a look may take is counted in the child's own processor time:
// a busy machine (other programs, a sanitized build beside a build) slows
// the clock's count of the same work, and a verdict must not depend on it.
// A time on the clock several times longer still ends a child that waits
// rather than works.
namespace boundedchild {

// The time on the clock a child with a bound of processorMs of its own
// processor time is allowed: three times that and two seconds, room for a
// machine three times as busy as an idle one.
int wallMsFor(int processorMs);

// The processor time (user and system, all its threads) process pid has
// taken so far, in milliseconds; -1 when it cannot be read (gone).
qint64 processorMsOf(qint64 pid);

// In the child, first thing: the end of the thread that started it (its
// parent's wait in run()) kills it, the kernel ends it once it has taken
// timeoutMs of processor time (SIGXCPU) or wallMsFor(timeoutMs) has passed
// (SIGALRM), and allocations beyond its present size plus headroomBytes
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

// Runs program with arguments (no shell) and waits for its end, killing it
// (TimedOut) once it has taken processorMs of its own processor time or
// wallMsFor(processorMs) has passed (a bound of 0 kills it at once), or as
// soon as stop (when given) is set. Its standard error is forwarded to this
// process's. Safe on any thread.
Outcome run(const QString& program, const QStringList& arguments, int processorMs,
            const std::atomic<bool>* stop = nullptr);

}  // namespace boundedchild
