// Start-up of the program with a notebook of 100,000 question folders (three
// small files each) against an empty notebook, side by side in one run: both
// are started alternately, each timed from the spawn to the moment its main
// window is shown and to its exit (it quits right after the first turn of its
// event loop). The medians and the ratio large / empty are printed; a start
// that costs the same whatever the number of questions gives a ratio near 1.
//
// Then, where this process may drop the system's page cache (as root, through
// /proc/sys/vm/drop_caches), the same with the cache dropped before every
// start, as on a laptop's first start of the day; the close 100 ms after the
// window shows, while the walk for left parts is under way (the x to the
// exit); and that walk itself, run in this process, warm and cold: how long
// after the window every folder has been looked at.
//
//     bench_large_notebook [runs] [program] [folders]
//
// runs: of each notebook (default 11; the cold runs a third of that, at
// least 3); program: the Lorvane to time (default the one beside this
// benchmark; another build gives a before/after); folders: the question
// folders of the large notebook (default 100000).
//
// Making the folders takes a while: the large notebook is made once in
// <temp>/lorvane-bench-large-notebook-<folders>/ and kept there for the next
// runs (a file "complete" says it was made whole); remove that folder to make
// it again. Its database is made by an untimed first start.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "StartRun.h"
#include "platform/LeftPartWalk.h"

namespace {

using namespace startrun;

// The question folders item/1/<folder>/ of the data folder in `appData`,
// each with an answer and two pictures' worth of small files.
bool makeNotebook(const QString& appData, int folders)
{
    const QString complete = appData + QStringLiteral("/complete");
    if (QFile::exists(complete))
        return true;
    std::fprintf(stderr, "making %d question folders in %s (once)...\n", folders, qPrintable(appData));
    const QString user = appData + QStringLiteral("/Lorvane/item/1");
    if (!QDir().mkpath(user))
        return false;
    const QByteArray answer = "<html><body><p>答案与解析</p></body></html>";
    const QByteArray picture(600, 'p');
    for (int i = 0; i < folders; ++i) {
        const QString folder = user + QStringLiteral("/%1-7c1e-4d55-9a0e-5c1f6f0e9a11").arg(i, 8, 16, QLatin1Char('0'));
        if (!QDir().mkpath(folder))
            return false;
        const std::pair<const char*, const QByteArray*> files[] = {
            {"answer_right.html", &answer}, {"questions.jpg", &picture}, {"answer_wrong.jpg", &picture}};
        for (const auto& [name, bytes] : files) {
            QFile file(folder + QLatin1Char('/') + QLatin1String(name));
            if (!file.open(QIODevice::WriteOnly) || file.write(*bytes) != bytes->size())
                return false;
        }
    }
    QFile done(complete);
    return done.open(QIODevice::WriteOnly);
}

// Whether the page cache can be dropped; drops it when so.
bool dropCaches()
{
    ::sync();
    QFile drop(QStringLiteral("/proc/sys/vm/drop_caches"));
    return drop.open(QIODevice::WriteOnly) && drop.write("3\n") == 2 && drop.flush();
}

// No first-run tip (whose base-data dialog would wait for the pupil when the
// window is closed) and no update check: the same settings for both
// notebooks, written before their first start.
bool writeSettings(const QString& appData)
{
    QDir().mkpath(appData + QStringLiteral("/Lorvane"));
    QFile ini(appData + QStringLiteral("/Lorvane/Lorvane.ini"));
    const QByteArray text = "[General]\nfirst_run=6\nauto_update=2\n";
    return ini.open(QIODevice::WriteOnly | QIODevice::Truncate) && ini.write(text) == text.size();
}

Program lorvane(const char* label, const std::string& path, std::vector<std::string> env, const QString& appData,
                const std::string& reports, const std::string& tag)
{
    env.push_back("APPDATA=" + appData.toStdString());
    env.emplace_back("LORVANE_QUIT_AFTER_STARTUP=1");
    env.push_back("LORVANE_MESSAGE_LOG=" + reports + "/messages-" + tag);
    env.push_back("LORVANE_STARTUP_REPORT=" + reports + "/" + tag);
    return Program{label, path, env, reports + "/" + tag, {}, {}, false, {}};
}

void print(const char* title, int runs, const Program& empty, const Program& large)
{
    std::printf("%s, %d runs each\n", title, runs);
    printSideBySide(empty, large);
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 11;
    const std::string path = argc > 2
                                 ? argv[2]
                                 : (QCoreApplication::applicationDirPath() + QStringLiteral("/Lorvane")).toStdString();
    const int folders = argc > 3 ? std::max(1, std::atoi(argv[3])) : 100000;

    const QString largeData = QDir::tempPath() + QStringLiteral("/lorvane-bench-large-notebook-%1").arg(folders);
    if (!makeNotebook(largeData, folders)) {
        std::fprintf(stderr, "cannot make the notebook in %s\n", qPrintable(largeData));
        return 1;
    }
    QTemporaryDir data(QDir::tempPath() + QStringLiteral("/lorvane-bench-large-XXXXXX"));
    const QString runtime = data.path() + QStringLiteral("/runtime");
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const std::string reports = data.path().toStdString() + "/reports";
    QDir().mkpath(QString::fromStdString(reports));
    std::vector<std::string> env = baseEnvironment();
    env.push_back("XDG_RUNTIME_DIR=" + runtime.toStdString());

    const QString label = QStringLiteral("%1 question folders").arg(folders);
    Program empty = lorvane("empty notebook", path, env, data.path() + QStringLiteral("/empty"), reports, "empty");
    Program large = lorvane("large notebook", path, env, largeData, reports, "large");
    const std::string largeLabel = label.toStdString();
    large.label = largeLabel.c_str();

    if (!writeSettings(largeData) || !writeSettings(data.path() + QStringLiteral("/empty"))) {
        std::fprintf(stderr, "cannot write the settings of the notebooks\n");
        return 1;
    }
    // Untimed: the first start of each makes its database; one more of each
    // warms the file cache.
    for (Program* p : {&empty, &large, &empty, &large}) {
        const Run run = runOnce(*p);
        if (run.shown < 0 || run.ended < 0) {
            std::fprintf(stderr, "%s did not start, show its window and quit cleanly\n", p->label);
            return 1;
        }
    }
    if (!timeStarts({&empty, &large}, runs, [] {}))
        return 1;
    print("folders in the page cache", runs, empty, large);

    if (!dropCaches()) {
        std::printf("the page cache cannot be dropped here (root and a writable /proc/sys/vm/drop_caches needed): "
                    "no cold starts\n");
        return 0;
    }
    const int coldRuns = std::max(3, runs / 3);
    Program coldEmpty = empty;
    Program coldLarge = large;
    coldEmpty.shown.clear();
    coldEmpty.ended.clear();
    coldLarge.shown.clear();
    coldLarge.ended.clear();
    if (!timeStarts({&coldEmpty, &coldLarge}, coldRuns, dropCaches))
        return 1;
    print("page cache dropped before every start", coldRuns, coldEmpty, coldLarge);

    // The close while the walk for left parts is under way (the cache
    // dropped, the window shown 100 ms before): the x to the exit.
    Program closeEmpty = coldEmpty;
    Program closeLarge = coldLarge;
    for (Program* p : {&closeEmpty, &closeLarge}) {
        std::vector<std::string> closing;
        for (const std::string& e : p->environment)
            if (e.rfind("LORVANE_QUIT_AFTER_STARTUP=", 0) != 0)
                closing.push_back(e);
        closing.emplace_back("LORVANE_CLOSE_AFTER_STARTUP=100");
        p->environment = closing;
        p->closes = true;
    }
    if (!timeCloses({&closeEmpty, &closeLarge}, coldRuns, dropCaches))
        return 1;
    std::printf("closed 100 ms after the window showed, page cache dropped, %d runs each\n", coldRuns);
    std::printf("  (ms)                                       median      p10      p90\n");
    for (const Program* p : {&closeEmpty, &closeLarge})
        std::printf("  %-26s x to exit    %8.1f %8.1f %8.1f\n", p->label, quantile(p->closing, 0.5),
                    quantile(p->closing, 0.1), quantile(p->closing, 0.9));

    // The walk itself, as the program runs it after its window shows (here
    // at once, in this process): how long until every folder is looked at.
    std::vector<double> walks[2];
    platform::removeLeftParts(largeData + QStringLiteral("/Lorvane/item"));  // warms the cache
    for (int i = 0; i < coldRuns; ++i) {
        for (const bool cold : {false, true}) {
            if (cold)
                dropCaches();
            QElapsedTimer clock;
            clock.start();
            platform::removeLeftParts(largeData + QStringLiteral("/Lorvane/item"));
            walks[cold].push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
        }
    }
    std::printf("the walk of the %d folders for left parts, %d runs each\n", folders, coldRuns);
    std::printf("  (ms)                                       median      p10      p90\n");
    for (const bool cold : {false, true})
        std::printf("  %-39s %8.1f %8.1f %8.1f\n", cold ? "page cache dropped" : "folders in the page cache",
                    quantile(walks[cold], 0.5), quantile(walks[cold], 0.1), quantile(walks[cold], 0.9));
    return 0;
}
