#pragma once
// Starting the program (or another) as the start benches time it: spawned
// with an environment of its own, timed from the spawn to its report that the
// main window is shown (LORVANE_STARTUP_REPORT, written when the first turn
// of the event loop runs) and to its exit.
#include <QElapsedTimer>

#include <algorithm>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace startrun {

struct Program {
    const char* label;
    std::string path;
    std::vector<std::string> environment;
    std::string report;  // the file it appends to once its window is shown
    std::vector<double> shown;
    std::vector<double> ended;
    bool closes = false;          // closes its window (LORVANE_CLOSE_AFTER_STARTUP)
    std::vector<double> closing;  // ms from the "closing" report to the exit
};

struct Run {
    double shown = -1;    // ms from the spawn to the report written
    double closing = -1;  // ms from the spawn to the "closing" report
    double ended = -1;    // ms from the spawn to the exit
};

inline std::vector<std::string> baseEnvironment()
{
    std::vector<std::string> env;
    bool platformGiven = false;
    for (char** e = environ; *e; ++e) {
        const std::string entry(*e);
        if (entry.rfind("QT_QPA_PLATFORM=", 0) == 0 || entry.rfind("DISPLAY=", 0) == 0)
            platformGiven = true;
        env.push_back(entry);
    }
    if (!platformGiven)
        env.emplace_back("QT_QPA_PLATFORM=offscreen");
    return env;
}

// One start of the program; negative times when it could not be started,
// wrote no report or did not end normally.
inline Run runOnce(const Program& program)
{
    Run run;
    std::vector<char*> env;
    for (const std::string& e : program.environment)
        env.push_back(const_cast<char*>(e.c_str()));
    env.push_back(nullptr);
    char* argv[] = {const_cast<char*>(program.path.c_str()), nullptr};
    ::unlink(program.report.c_str());
    // The report is written and closed once: its closing marks the window shown.
    const int watch = inotify_init1(IN_CLOEXEC);
    const std::string folder = program.report.substr(0, program.report.rfind('/'));
    const std::string name = program.report.substr(program.report.rfind('/') + 1);
    if (watch < 0 || inotify_add_watch(watch, folder.c_str(), IN_CLOSE_WRITE) < 0) {
        if (watch >= 0)
            ::close(watch);
        return run;
    }
    QElapsedTimer clock;
    clock.start();
    // Their output (platform warnings) would only bury the figures.
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.path.c_str(), &quiet, nullptr, argv, env.data());
    posix_spawn_file_actions_destroy(&quiet);
    if (spawned != 0) {
        ::close(watch);
        return run;
    }
    // At most a minute: a program that never shows its window ends the wait.
    // The first write of the report is the window shown, the second (when
    // the program closes its window) the close beginning.
    int writes = 0;
    const int wanted = program.closes ? 2 : 1;
    for (int waited = 0; writes < wanted && waited < 600; ++waited) {
        pollfd ready{watch, POLLIN, 0};
        if (::poll(&ready, 1, 100) <= 0)
            continue;
        alignas(inotify_event) char events[4096];
        const ssize_t got = ::read(watch, events, sizeof events);
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(events + at);
            if (event->len > 0 && name == event->name) {
                const double ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
                (++writes == 1 ? run.shown : run.closing) = ms;
            }
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    ::close(watch);
    int status = 0;
    if (waitpid(pid, &status, 0) != pid)
        return Run{};
    const double ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        run.ended = ms;
    return run;
}

inline double quantile(std::vector<double> samples, double fraction)
{
    std::sort(samples.begin(), samples.end());
    const auto index = static_cast<std::size_t>(static_cast<double>(samples.size()) * fraction);
    return samples[std::min(index, samples.size() - 1)];
}

// Starts each of `programs` in turn, `runs` rounds, calling `before` ahead
// of every start, and keeps the times of each; false (said on stderr) when
// one did not start, show its window and quit cleanly.
template <typename Before>
bool timeStarts(const std::vector<Program*>& programs, int runs, Before before)
{
    for (int i = 0; i < runs; ++i) {
        for (Program* p : programs) {
            before();
            const Run run = runOnce(*p);
            if (run.shown < 0 || run.ended < 0) {
                std::fprintf(stderr, "%s did not start, show its window and quit cleanly\n", p->path.c_str());
                return false;
            }
            p->shown.push_back(run.shown);
            p->ended.push_back(run.ended);
        }
    }
    return true;
}

// Starts each of `programs` (that close their window: Program::closes) in
// turn, `runs` rounds, calling `before` ahead of every start, and keeps the
// time from each close to the exit; false (said on stderr) when one did not
// close its window and end cleanly.
template <typename Before>
bool timeCloses(const std::vector<Program*>& programs, int runs, Before before)
{
    for (int i = 0; i < runs; ++i) {
        for (Program* p : programs) {
            before();
            const Run run = runOnce(*p);
            if (run.closing < 0 || run.ended < 0) {
                std::fprintf(stderr, "%s did not close its window and end cleanly\n", p->label);
                return false;
            }
            p->closing.push_back(run.ended - run.closing);
        }
    }
    return true;
}

// The medians, p10 and p90 of the window shown and the exit of `base` and
// `other`, and the ratios of other's medians to base's.
inline void printSideBySide(const Program& base, const Program& other)
{
    std::printf("  (ms)                                       median      p10      p90\n");
    for (const Program* p : {&base, &other}) {
        std::printf("  %-26s window shown %8.1f %8.1f %8.1f\n", p->label, quantile(p->shown, 0.5),
                    quantile(p->shown, 0.1), quantile(p->shown, 0.9));
        std::printf("  %-26s exit         %8.1f %8.1f %8.1f\n", "", quantile(p->ended, 0.5), quantile(p->ended, 0.1),
                    quantile(p->ended, 0.9));
    }
    std::printf("  ratio %s / %s, window shown (medians): %.2f\n", other.label, base.label,
                quantile(other.shown, 0.5) / quantile(base.shown, 0.5));
    std::printf("  ratio %s / %s, exit (medians):         %.2f\n", other.label, base.label,
                quantile(other.ended, 0.5) / quantile(base.ended, 0.5));
}

}  // namespace startrun
