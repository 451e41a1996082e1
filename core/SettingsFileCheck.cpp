/*
 * Decides whether Qt's ini reader can load a settings file by loading it in a separate, bounded
 * process and reading how that process ends. checkInChild forks this process, while
 * checkWithProgram starts a helper program whose main passes through runCheckMode. Both ways run
 * checkHere, and its exit code, or the signal that ended the child, becomes a Verdict through
 * fromExitCode or fromSignal. handleVerdict then moves a Broken file aside with setAside and
 * builds the notice for the pupil.
 */
#include "core/SettingsFileCheck.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStringList>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "core/BoundedChild.h"

namespace settingsfile {

namespace {

// Exit codes of the checking child.
constexpr int kExitLoads = 0;
// Distinct nonzero codes let the parent tell a memory failure apart from other failures; any other
// code is reported with its number.
constexpr int kExitNoMemory = 70;
constexpr int kExitException = 71;
constexpr int kExitUnknown = 72;

// What the child may take beyond what it already has mapped.
constexpr quint64 kChildHeadroomBytes = quint64(1) << 30;

const char* const kCheckOption = "--check-settings";

// The body of the checking process; returns its exit code.
int checkHere(const QString& path)
{
    // Every exception is caught here, so a bad file ends the child with one of these codes rather
    // than an uncaught throw, which would terminate it by a signal.
    try {
        loadEveryValue(path);
        return kExitLoads;
    } catch (const std::bad_alloc&) {
        return kExitNoMemory;
    } catch (const std::exception&) {
        return kExitException;
    } catch (...) {
        return kExitUnknown;
    }
}

Verdict fromExitCode(int code)
{
    Verdict v;
    switch (code) {
    case kExitLoads: return v;
    case kExitNoMemory: v.reason = QStringLiteral("读取其中的值需要的内存超出限制"); break;
    default: v.reason = QStringLiteral("读取其中的值时出错（代码 %1）").arg(code); break;
    }
    v.state = Verdict::Broken;
    return v;
}

// SIGKILL comes from checkInChild's own kill and from checkWithProgram's default case; signal 0
// comes from its Crashed case, whose signal is not known.
Verdict fromSignal(int signal)
{
    Verdict v;
    v.state = Verdict::Broken;
    if (signal == SIGALRM || signal == SIGXCPU || signal == SIGKILL)
        v.reason = QStringLiteral("读取没有在限定时间内结束");
    else if (signal == 0)
        v.reason = QStringLiteral("读取其中的值时程序异常终止");
    else
        v.reason = QStringLiteral("读取其中的值时程序异常终止（信号 %1）").arg(signal);
    return v;
}

Verdict unchecked(const QString& why)
{
    Verdict v;
    v.state = Verdict::Unchecked;
    v.reason = why;
    return v;
}

void sleepMs(int ms)
{
    // Example: 2 ms gives a timespec of 0 s and 2 000 000 ns.
    const timespec pause{0, static_cast<long>(ms) * 1000000L};
    nanosleep(&pause, nullptr);
}

}  // namespace

int loadEveryValue(const QString& path)
{
    QSettings settings(path, QSettings::IniFormat);
    // Fetching each value after listing the keys puts every value through the same conversion a
    // real read would, so a bad value anywhere in the file is reached.
    const QStringList keys = settings.allKeys();
    for (const QString& key : keys)
        settings.value(key);
    return keys.size();
}

Verdict checkInChild(const QString& path, int timeoutMs)
{
    // With no file there is nothing to load: the default Verdict, Loads.
    if (!QFileInfo::exists(path))
        return Verdict();
    const pid_t child = fork();
    if (child < 0)
        return unchecked(QStringLiteral("无法启动检查（%1）").arg(QString::fromLocal8Bit(std::strerror(errno))));
    // In the child: bound the process, run the check and leave through _exit, which skips the
    // atexit handlers and the static destructors of the copied parent.
    if (child == 0) {
        boundedchild::boundThisProcess(timeoutMs, kChildHeadroomBytes);
        _exit(checkHere(path));
    }

    QElapsedTimer timer;
    timer.start();
    int status = 0;
    // The loop polls with WNOHANG every 2 ms instead of blocking, so the parent can enforce its
    // own limit. EINTR is retried, and any other waitpid error means the child can no longer be
    // waited on.
    for (;;) {
        const pid_t done = waitpid(child, &status, WNOHANG);
        if (done == child)
            break;
        if (done < 0 && errno != EINTR)
            return unchecked(QStringLiteral("检查进程丢失"));
        // The parent allows 2000 ms beyond timeoutMs, either of the child's processor time or of a
        // wall time derived by wallMsFor, before it kills. It then waits once more to reap the
        // child.
        if (boundedchild::processorMsOf(child) > timeoutMs + 2000 ||
            timer.elapsed() > boundedchild::wallMsFor(timeoutMs + 2000)) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            return fromSignal(SIGKILL);
        }
        sleepMs(2);
    }
    if (WIFSIGNALED(status))
        return fromSignal(WTERMSIG(status));
    // A status that shows neither a signal nor an exit maps to kExitUnknown, and so to Broken.
    return fromExitCode(WIFEXITED(status) ? WEXITSTATUS(status) : kExitUnknown);
}

Verdict checkWithProgram(const QString& program, const QString& path, int timeoutMs, const std::atomic<bool>* stop)
{
    if (!QFileInfo::exists(path))
        return Verdict();
    // The helper gets the same 2000 ms of grace as checkInChild's polling loop.
    const boundedchild::Outcome outcome = boundedchild::run(program, {QString::fromLatin1(kCheckOption), path},
                                                            timeoutMs + 2000, stop);
    switch (outcome.state) {
    case boundedchild::Outcome::NotStarted: return unchecked(QStringLiteral("无法启动检查（%1）").arg(outcome.error));
    case boundedchild::Outcome::Exited: return fromExitCode(outcome.exitCode);
    case boundedchild::Outcome::Crashed: return fromSignal(0);  // QProcess does not tell which signal
    case boundedchild::Outcome::Stopped: return unchecked(QStringLiteral("检查已取消"));
    default: return fromSignal(SIGKILL);
    }
}

bool runCheckMode(int argc, char** argv, int& exitCode)
{
    // Check mode needs exactly the program name, the option and a path; any other argv is left to
    // the normal main.
    if (argc != 3 || std::strcmp(argv[1], kCheckOption) != 0)
        return false;
    // The bound is fixed at 10000 ms, the default of both launchers, because the command line
    // carries only the path.
    boundedchild::boundThisProcess(10000, kChildHeadroomBytes);
    exitCode = checkHere(QFile::decodeName(argv[2]));
    return true;
}

QString setAside(const QString& path, QString& error)
{
    const QString base = path + QStringLiteral(".bad");
    // At most 1000 names are tried: .bad, then .bad.1 up to .bad.999.
    for (int n = 0; n < 1000; ++n) {
        const QString target = n == 0 ? base : base + QStringLiteral(".%1").arg(n);
        // exists() is false for a dangling symlink, so isSymLink is tested too, and such a name
        // counts as taken.
        if (QFileInfo::exists(target) || QFileInfo(target).isSymLink())
            continue;
        // link() + unlink() never replaces an existing name, unlike rename().
        const QByteArray from = QFile::encodeName(path);
        const QByteArray to = QFile::encodeName(target);
        if (::link(from.constData(), to.constData()) == 0) {
            ::unlink(from.constData());
            return target;
        }
        // EEXIST means the name was taken between the test and link(), so the next number is
        // tried.
        if (errno == EEXIST)
            continue;
        // File systems without hard links: a rename onto a name just seen free.
        if (std::rename(from.constData(), to.constData()) == 0)
            return target;
        error = QString::fromLocal8Bit(std::strerror(errno));
        return QString();
    }
    error = QStringLiteral("已有太多同名的备用文件");
    return QString();
}

bool handleVerdict(const QString& path, const Verdict& verdict, QString& notice)
{
    notice.clear();
    // Unchecked is treated like Loads: start-up goes on and reads the file.
    if (verdict.state != Verdict::Broken)
        return true;
    const QString name = QFileInfo(path).fileName();
    QString error;
    const QString aside = setAside(path, error);
    if (aside.isEmpty()) {
        // This notice gives the full path so the pupil can find the file to move; the one below
        // names only the files.
        notice = QStringLiteral("设置文件 %1 无法读取（%2），也无法改名（%3）。请移走这个文件后再启动软件。")
                     .arg(path, verdict.reason, error);
        return false;
    }
    notice = QStringLiteral("设置文件 %1 无法读取（%2），已改名为 %3 保存，软件将使用默认设置。")
                 .arg(name, verdict.reason, QFileInfo(aside).fileName());
    return true;
}

}  // namespace settingsfile
