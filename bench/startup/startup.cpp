// Start-up time of the program against a bare Qt widgets program: both are
// spawned alternately and each run is timed from the spawn to the moment its
// main window is shown (the first turn of the event loop after show(), when
// both append a line to the file named by LORVANE_STARTUP_REPORT) and to the
// process's exit (both quit right after that turn). The medians and their
// ratios are printed; the ratio to the window shown is the start-up a pupil
// waits for, the one to the exit adds each program's tear-down.
//
// Then the close: each program is started again with
// LORVANE_CLOSE_AFTER_STARTUP, closes its main window as the close button
// does 1.5 s after it is shown (the program's start-up worker is at work by
// then) and reports "closing" to the same file; the time from that report to
// the process's exit is what a pupil waits after the ×. The program runs once
// with no web service configured (calls fail at once) and once against a
// service on 127.0.0.1 that takes the connection and never answers.
//
//     bench_startup [runs] [program]
//
// runs: of each program (default 21); program: the Lorvane to time (default
// the one beside this benchmark; another build gives a before/after).
//
// Both run with the calling environment, on the offscreen platform unless a
// platform or a display is given; the program gets a data folder of its own,
// created by one untimed first run.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <arpa/inet.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "StartRun.h"

namespace {

using namespace startrun;

// A web service on 127.0.0.1 that takes every connection and never answers;
// the port, or 0. Its thread holds the connections until the process ends.
int startStalledService()
{
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(listener, 16) != 0 || ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return 0;
    std::thread([listener] {
        std::vector<int> held;
        for (;;) {
            const int fd = ::accept(listener, nullptr, nullptr);
            if (fd >= 0)
                held.push_back(fd);
        }
    }).detach();
    return ntohs(address.sin_port);
}

// A data folder for the close runs: no first-run tip (whose base-data dialog
// would wait for the pupil), and the web service's address when given.
bool prepareCloseData(const QString& appData, int servicePort)
{
    const QString folder = appData + QStringLiteral("/Lorvane");
    QDir().mkpath(folder);
    QFile ini(folder + QStringLiteral("/Lorvane.ini"));
    if (!ini.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QByteArray text = "[General]\nfirst_run=6\nauto_update=2\n";
    if (servicePort > 0)
        text += "host=127.0.0.1\nport=" + QByteArray::number(servicePort) + "\nproject=svc\n";
    return ini.write(text) == text.size();
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 21;
    const QString bin = QCoreApplication::applicationDirPath();

    QTemporaryDir data(QDir::tempPath() + QStringLiteral("/lorvane-bench-startup-XXXXXX"));
    const QString runtime = data.path() + QStringLiteral("/runtime");
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    const std::string reports = data.path().toStdString() + "/reports";
    QDir().mkpath(QString::fromStdString(reports));
    std::vector<std::string> env = baseEnvironment();
    env.push_back("XDG_RUNTIME_DIR=" + runtime.toStdString());
    std::vector<std::string> bareEnv = env;
    bareEnv.push_back("LORVANE_STARTUP_REPORT=" + reports + "/bare");
    Program bare{"bare Qt widgets program",
                 (bin + QStringLiteral("/bench_bare_window")).toStdString(),
                 bareEnv,
                 reports + "/bare",
                 {},
                 {},
                 false,
                 {}};
    env.push_back("APPDATA=" + data.path().toStdString());
    env.emplace_back("LORVANE_QUIT_AFTER_STARTUP=1");
    env.push_back("LORVANE_MESSAGE_LOG=" + data.path().toStdString() + "/messages.log");
    env.push_back("LORVANE_STARTUP_REPORT=" + reports + "/lorvane");
    const std::string lorvanePath = argc > 2 ? argv[2] : (bin + QStringLiteral("/Lorvane")).toStdString();
    Program lorvane{"Lorvane", lorvanePath, env, reports + "/lorvane", {}, {}, false, {}};

    // Untimed: the first start creates the database; one more of each warms
    // the file cache.
    for (Program* p : {&lorvane, &bare, &lorvane}) {
        const Run run = runOnce(*p);
        if (run.shown < 0 || run.ended < 0) {
            std::fprintf(stderr, "%s did not start, show its window and quit cleanly\n", p->path.c_str());
            return 1;
        }
    }
    if (!timeStarts({&bare, &lorvane}, runs, [] {}))
        return 1;
    std::printf("%d runs each\n", runs);
    printSideBySide(bare, lorvane);

    // The close: × to the process's exit.
    const int closeRuns = std::max(3, runs / 3);
    const int port = startStalledService();
    const QString quietData = data.path() + QStringLiteral("/close-quiet");
    const QString stalledData = data.path() + QStringLiteral("/close-stalled");
    if (port == 0 || !prepareCloseData(quietData, 0) || !prepareCloseData(stalledData, port)) {
        std::fprintf(stderr, "cannot prepare the close runs\n");
        return 1;
    }
    const std::string closeAfter = "LORVANE_CLOSE_AFTER_STARTUP=1500";
    auto closingEnv = [&](const std::vector<std::string>& from, const QString& appData) {
        std::vector<std::string> out;
        for (const std::string& e : from)
            if (e.rfind("LORVANE_QUIT_AFTER_STARTUP=", 0) != 0 && e.rfind("APPDATA=", 0) != 0)
                out.push_back(e);
        if (!appData.isEmpty())
            out.push_back("APPDATA=" + appData.toStdString());
        out.push_back(closeAfter);
        return out;
    };
    Program bareClose{
        "bare Qt widgets program", bare.path, closingEnv(bareEnv, QString()), bare.report, {}, {}, true, {}};
    Program quietClose{
        "Lorvane, no service", lorvanePath, closingEnv(env, quietData), lorvane.report, {}, {}, true, {}};
    Program stalledClose{
        "Lorvane, stalled service", lorvanePath, closingEnv(env, stalledData), lorvane.report, {}, {}, true, {}};
    if (!timeCloses({&bareClose, &quietClose, &stalledClose}, closeRuns, [] {}))
        return 1;
    std::printf("%d closes each, x to exit (ms)              median    p10    p90\n", closeRuns);
    for (const Program* p : {&bareClose, &quietClose, &stalledClose}) {
        std::printf("  %-37s %7.1f %6.1f %6.1f\n", p->label, quantile(p->closing, 0.5), quantile(p->closing, 0.1),
                    quantile(p->closing, 0.9));
    }
    return 0;
}
