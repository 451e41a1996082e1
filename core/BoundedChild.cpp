#include "core/BoundedChild.h"

#include <QDeadlineTimer>
#include <QProcess>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define LORVANE_SANITIZED_BUILD 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define LORVANE_SANITIZED_BUILD 1
#endif
#endif

namespace boundedchild {

namespace {

// How often a waiting parent looks at its stop flag.
constexpr int kPollMs = 20;

// How long a killed child is waited for: as long as QProcess's destructor
// would wait for it anyway. SIGKILL ends it at once, so the wait is short;
// it is the kill that keeps the parent's wait within the bound.
constexpr int kReapMs = 30000;

}  // namespace

void boundThisProcess(int timeoutMs, quint64 headroomBytes)
{
    // The look is its parent's: a parent that is gone (killed, crashed)
    // takes it along at once rather than at its time bound. The parent's
    // thread that started it waits for it to the end, so only the parent's
    // end sends this.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    alarm(static_cast<unsigned>(timeoutMs / 1000 + 1));
#ifdef LORVANE_SANITIZED_BUILD
    (void)headroomBytes;
    const int quiet = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (quiet >= 0) {
        dup2(quiet, STDERR_FILENO);
        close(quiet);
    }
#else
    long pages = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld", &pages) != 1)
            pages = 0;
        std::fclose(statm);
    }
    if (pages > 0) {
        const rlim_t size = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE));
        const rlimit limit{size + headroomBytes, size + headroomBytes};
        setrlimit(RLIMIT_AS, &limit);
    }
#endif
}

bool limitsAddressSpace()
{
#ifdef LORVANE_SANITIZED_BUILD
    return false;
#else
    return true;
#endif
}

Outcome run(const QString& program, const QStringList& arguments, int timeoutMs, const std::atomic<bool>* stop)
{
    Outcome outcome;
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, arguments);
    const QDeadlineTimer bound(timeoutMs);
    if (!process.waitForStarted(qMax(timeoutMs, 5000))) {
        outcome.error = process.errorString();
        return outcome;
    }
    // The bound and the stop flag are looked at before each wait, so that a
    // child past its bound is never taken for one that has answered.
    for (;;) {
        const bool stopped = stop && stop->load();
        if (stopped || bound.hasExpired()) {
            process.kill();
            process.waitForFinished(kReapMs);
            outcome.state = stopped ? Outcome::Stopped : Outcome::TimedOut;
            return outcome;
        }
        if (process.waitForFinished(static_cast<int>(qMin<qint64>(kPollMs, bound.remainingTime()))) ||
            process.state() == QProcess::NotRunning)
            break;
    }
    outcome.output = process.readAllStandardOutput();
    outcome.exitCode = process.exitCode();
    outcome.state = process.exitStatus() == QProcess::CrashExit ? Outcome::Crashed : Outcome::Exited;
    return outcome;
}

}  // namespace boundedchild
