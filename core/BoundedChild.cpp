#include "core/BoundedChild.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <limits>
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

// Whole seconds at least ms long, plus one: the kernel's bounds count in
// seconds, and the parent's own count ends the child first.
unsigned secondsAfter(qint64 ms)
{
    return static_cast<unsigned>(qMin<qint64>(ms / 1000 + 1, 24 * 3600 * 30));
}

}  // namespace

int wallMsFor(int processorMs)
{
    return static_cast<int>(qMin<qint64>(qint64(processorMs) * 3 + 2000, std::numeric_limits<int>::max()));
}

qint64 processorMsOf(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    // The name in parentheses may hold spaces and parentheses of its own:
    // the fields are counted after the last ')'. utime and stime are the
    // 12th and 13th of them.
    const QByteArray line = stat.read(4096);
    const int close = line.lastIndexOf(')');
    if (close < 0)
        return -1;
    const QList<QByteArray> fields = line.mid(close + 2).split(' ');
    if (fields.size() <= 12)
        return -1;
    bool user = false;
    bool system = false;
    const qint64 ticks = fields.at(11).toLongLong(&user) + fields.at(12).toLongLong(&system);
    const long perSecond = sysconf(_SC_CLK_TCK);
    if (!user || !system || perSecond <= 0)
        return -1;
    return ticks * 1000 / perSecond;
}

void boundThisProcess(int timeoutMs, quint64 headroomBytes)
{
    // The look is its parent's: a parent that is gone (killed, crashed)
    // takes it along at once rather than at its time bound. The parent's
    // thread that started it waits for it to the end, so only the parent's
    // end sends this.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // SIGXCPU at the soft bound ends the process; SIGKILL at the hard one a
    // second later, should it catch the first.
    const rlim_t seconds = secondsAfter(timeoutMs);
    const rlimit processor{seconds, seconds + 1};
    setrlimit(RLIMIT_CPU, &processor);
    alarm(secondsAfter(wallMsFor(timeoutMs)));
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

Outcome run(const QString& program, const QStringList& arguments, int processorMs, const std::atomic<bool>* stop)
{
    Outcome outcome;
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, arguments);
    const QDeadlineTimer bound(wallMsFor(processorMs));
    if (!process.waitForStarted(qMax(processorMs, 5000))) {
        outcome.error = process.errorString();
        return outcome;
    }
    const qint64 pid = process.processId();
    // The bounds and the stop flag are looked at before each wait, so that a
    // child past its bound is never taken for one that has answered. A
    // child whose processor time cannot be read has ended: the wait says so.
    for (;;) {
        const bool stopped = stop && stop->load();
        if (stopped || bound.hasExpired() || processorMs <= 0 || processorMsOf(pid) > processorMs) {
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
