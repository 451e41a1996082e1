/*
 * Runs a test again in a child copy of this test program and gives that child the process-wide
 * controls it needs. runTest marks the child through an environment variable and passes on the
 * values queued by setValue, then empties the queue, so each queued value reaches only the next
 * child. limitAddressSpace bounds the process at its present mapped size plus a margin. In a test
 * that scales or converts pictures, startPoolThreads must run before that bound.
 */
#include "support/ChildRun.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSemaphore>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <map>
#include <memory>

namespace childrun {

namespace {

// Only whether this variable is set matters; its value is never read.
const char* const kChildMark = "LORVANE_CHILD_RUN";

// Values wait here from setValue until the next runTest. value() does not read them: it reads this
// process's own environment.
std::map<QString, QString>& values()
{
    static std::map<QString, QString> pending;
    return pending;
}

// statm's first field counts pages, so 50000 pages of 4096 bytes give 204800000; -1 when the file
// cannot be opened.
long long mappedBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.isEmpty() ? -1 : fields.first().toLongLong() * ::sysconf(_SC_PAGESIZE);
}

}  // namespace

bool inChild()
{
    return qEnvironmentVariableIsSet(kChildMark);
}

void setValue(const QString& name, const QString& value)
{
    values()[name] = value;
}

QString value(const QString& name)
{
    return qEnvironmentVariable(name.toLocal8Bit().constData());
}

int runThisTest(QString* output, int timeoutMs)
{
    // Builds the filter "Suite.Name" from the test gtest is running now, so it must be called from
    // inside a test body.
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    return runTest(
        QStringLiteral("%1.%2").arg(QString::fromUtf8(test->test_suite_name()), QString::fromUtf8(test->name())),
        output, timeoutMs);
}

bool ranInChild(int timeoutMs)
{
    if (inChild())
        return false;
    QString output;
    EXPECT_EQ(runThisTest(&output, timeoutMs), 0) << output.toStdString();
    return true;
}

int runTest(const QString& suiteAndName, QString* output, int timeoutMs)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kChildMark), QStringLiteral("1"));
    for (const auto& entry : values())
        environment.insert(entry.first, entry.second);
    // Cleared after each start, so a second runTest with no new setValue passes no values.
    values().clear();
    QProcess child;
    child.setProcessEnvironment(environment);
    // Merged channels put stderr and stdout into `output` in the order they were written.
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + suiteAndName});
    const bool ended = child.waitForStarted(30000) && child.waitForFinished(timeoutMs);
    // A child that did not start within 30 s or did not end in time is killed and waited for, so
    // it is gone before its output is read.
    if (!ended) {
        child.kill();
        child.waitForFinished(5000);
    }
    if (output)
        *output = QString::fromLocal8Bit(child.readAll());
    if (!ended || child.exitStatus() != QProcess::NormalExit)
        return -1;
    return child.exitCode();
}

bool sanitized()
{
#if defined(__SANITIZE_ADDRESS__)
    return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return true;
#else
    return false;
#endif
#else
    return false;
#endif
}

bool limitAddressSpace(long long moreBytes)
{
    if (sanitized())
        return false;
    const long long now = mappedBytes();
    if (now < 0)
        return false;
    // The soft and the hard limit are both set to the bound: with 300000000 bytes mapped and
    // moreBytes 536870912, no mapping may take the process past 836870912.
    const rlimit bound{static_cast<rlim_t>(now + moreBytes), static_cast<rlim_t>(now + moreBytes)};
    return ::setrlimit(RLIMIT_AS, &bound) == 0;
}

void startPoolThreads()
{
    QThreadPool* pool = QThreadPool::globalInstance();
    // -1 keeps idle threads from expiring, so no thread has to be created after the limit is
    // lowered.
    pool->setExpiryTimeout(-1);
    const int count = pool->maxThreadCount();
    // Each task holds its thread until all have started, so every one runs
    // on a thread of its own; the threads then wait for work, never expiring.
    // The tasks share the semaphores: they may still be in them after this
    // returns.
    const auto started = std::make_shared<QSemaphore>();
    const auto release = std::make_shared<QSemaphore>();
    for (int i = 0; i < count; ++i) {
        pool->start([started, release] {
            started->release();
            release->acquire();
        });
    }
    // Blocks until all `count` tasks run at once, which means each has its own thread; then frees
    // every one of them.
    started->acquire(count);
    release->release(count);
}

long long peakResidentBytes()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    // ru_maxrss is read as kilobytes, hence the factor 1024.
    return static_cast<long long>(usage.ru_maxrss) * 1024;
}

}  // namespace childrun
