// What stored texts far longer than any form takes cost the main window
// (a restored archive may hold them; the database keeps them whole):
//  - start: the real program on a notebook whose current bucket holds nine
//    questions with a 考点 of 3,000,000 letters each, from the spawn until it
//    has ended, its close asked for one second after its window was shown
//    (so the figure is the start, the first page and one second), and the
//    program's peak memory;
//  - in the running window, on a notebook whose first question has a 考点 of
//    just under 4 MiB: a click on that question's row and on the next one,
//    each until the list is painted, and the opening of 数据统计 (its first
//    page, 易错考点) until it is painted.
// A small timing program: medians of a few runs, in milliseconds.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMouseEvent>
#include <QSettings>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTextCodec>

#include <spawn.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "BenchSupport.h"
#include "app/Lorvane.h"
#include "app/Startup.h"
#include "core/AppContext.h"
#include "core/Sqlite.h"
#include "library/DetailcListWidget.h"

extern char** environ;

namespace {

// The built-in user's current bucket in a new notebook: 高三 / 上学期 / 数学.
constexpr int kUser = 10000;
constexpr int kGrade = 12;
constexpr int kTerm = 13;
constexpr int kSubject = 15;

std::string letters(std::size_t n)
{
    std::string text(n, 'a');
    for (std::size_t i = 0; i < n; ++i)
        text[i] = static_cast<char>('a' + i % 26);
    return text;
}

// A new notebook at path whose current bucket holds the given test points
// (one question each, numbered from 1).
void makeNotebook(const QString& path, const std::vector<std::string>& points)
{
    QFile::remove(path);
    {
        sqlite create(path.toStdString());
    }
    sqlite3* db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO detail (user_id,number,grade,term,subject,state,times,classification,cause,"
                       "questiontype,point,detail_path,score,source,remark,create_date,modify_date) "
                       "VALUES (?,?,?,?,?,0,1,24,28,32,?,?,5,'期中考试','',DATE(),DATE())",
                       -1, &insert, nullptr);
    for (std::size_t i = 0; i < points.size(); ++i) {
        const int values[] = {kUser, static_cast<int>(i) + 1, kGrade, kTerm, kSubject};
        for (int c = 0; c < 5; ++c)
            sqlite3_bind_int(insert, c + 1, values[c]);
        char folder[64];
        std::snprintf(folder, sizeof folder, "00000000-0000-4000-a000-%012zu", i);
        sqlite3_bind_text(insert, 6, points[i].c_str(), static_cast<int>(points[i].size()), SQLITE_STATIC);
        sqlite3_bind_text(insert, 7, folder, -1, SQLITE_TRANSIENT);
        if (sqlite3_step(insert) != SQLITE_DONE)
            std::fprintf(stderr, "insert: %s\n", sqlite3_errmsg(db));
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

// A data folder under root holding the notebook, with settings that show no
// first-run tip and point the web-service client at a closed loopback port.
void prepareDataFolder(const QString& root, const std::vector<std::string>& points)
{
    const QString data = root + QStringLiteral("/Lorvane");
    QDir().mkpath(data + QStringLiteral("/database"));
    makeNotebook(data + QStringLiteral("/database/Lorvane.db"), points);
    bench::writeQuietSettings(data);
}

struct Run {
    double ms = -1;
    long peakKiB = 0;
};

// The program on the data folder, asked to close one second after its window
// is shown: milliseconds from the spawn to its end, and its peak memory.
Run runProgram(const QString& programDir, const QString& root)
{
    const std::string program = (programDir + QStringLiteral("/Lorvane")).toStdString();
    const QString runtimeDir = root + QStringLiteral("/runtime");
    QDir().mkpath(runtimeDir);
    QFile::setPermissions(runtimeDir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    std::vector<std::string> env = {"APPDATA=" + root.toStdString(),
                                    "LORVANE_CLOSE_AFTER_STARTUP=1000",
                                    "QT_QPA_PLATFORM=offscreen",
                                    "LC_ALL=C.UTF-8",
                                    std::string("PATH=") + (std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin"),
                                    "XDG_RUNTIME_DIR=" + runtimeDir.toStdString()};
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};

    Run run;
    QElapsedTimer clock;
    clock.start();
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, envp.data()) != 0)
        return run;
    int status = 0;
    struct rusage usage {};
    if (wait4(pid, &status, 0, &usage) == pid) {
        run.ms = clock.nsecsElapsed() / 1e6;
        run.peakKiB = usage.ru_maxrss;
    }
    return run;
}

void startFigures(const QString& programDir, const QString& work, int runs)
{
    const QString root = work + QStringLiteral("/start");
    prepareDataFolder(root, std::vector<std::string>(9, letters(3000000)));
    std::vector<double> ms, peak;
    for (int i = 0; i < runs; ++i) {
        const Run run = runProgram(programDir, root);
        std::printf("  start run %d: %.0f ms, peak %.1f MiB\n", i + 1, run.ms, run.peakKiB / 1024.0);
        std::fflush(stdout);
        ms.push_back(run.ms);
        peak.push_back(run.peakKiB / 1024.0);
    }
    std::printf("start, nine 考点 of 3,000,000 letters (close asked 1 s after shown): median %.0f ms, peak %.1f MiB\n",
                bench::quantile(ms, 0.5), bench::quantile(peak, 0.5));
}

void mouseClick(QWidget* widget, QPoint at)
{
    const QPoint global = widget->mapToGlobal(at);
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QApplication::sendEvent(widget, &release);
}

// One action and what the event loop does after it, until painted.
template <typename Action>
double timed(QWidget* painted, Action action)
{
    QElapsedTimer clock;
    clock.start();
    action();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    painted->repaint();
    return clock.nsecsElapsed() / 1e6;
}

void windowFigures(const QString& work, int runs)
{
    std::vector<std::string> points(20, "函数的性质");
    points[0] = letters(4 * 1024 * 1024 - 16);
    prepareDataFolder(work, points);
    createDataFolders();
    std::string err;
    _user_t user;
    if (Singleton<sqlite>::instance()->login(sqlite::kLocalAccount, sqlite::kLocalPassword, user, err) != 0) {
        std::fprintf(stderr, "login: %s\n", err.c_str());
        return;
    }
    AppContext::instance()->user = user;
    AppContext::instance()->user_folder = std::to_string(user.id);

    Lorvane* window = Singleton<Lorvane>::instance();
    window->resize(1280, 800);
    window->show();
    QElapsedTimer first;
    first.start();
    bench::waitUntil([window] { return window->questionList()->total() > 0; }, 600000);
    std::printf("window: first page of the 4 MiB notebook after %.0f ms (0.5 s of it the start-up delay)\n",
                first.nsecsElapsed() / 1e6);
    bench::waitUntil([] { return false; }, 200);

    QTableWidget* table = window->questionList()->table();
    std::vector<double> clicks;
    for (int i = 0; i < runs; ++i) {
        for (int row : {0, 1}) {
            const QPoint at = table->visualRect(table->model()->index(row, 4)).center();
            clicks.push_back(timed(window, [&] { mouseClick(table->viewport(), at); }));
        }
    }
    std::printf("click on the 4 MiB row and the next one: median %.1f ms, largest %.1f ms\n",
                bench::quantile(clicks, 0.5), bench::quantile(clicks, 1.0));

    QTabWidget* tabs = window->mainTabs();
    int statisticsTab = -1;
    for (int i = 0; i < tabs->count(); ++i)
        if (tabs->tabText(i) == QStringLiteral("数据统计"))
            statisticsTab = i;
    std::vector<double> opens;
    for (int i = 0; i < runs && statisticsTab >= 0; ++i) {
        opens.push_back(timed(window, [&] { tabs->setCurrentIndex(statisticsTab); }));
        tabs->setCurrentIndex(0);
        window->repaint();
    }
    std::printf("opening 数据统计 (易错考点): median %.1f ms, largest %.1f ms\n", bench::quantile(opens, 0.5),
                bench::quantile(opens, 1.0));
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("peak memory of this process: %.1f MiB\n", usage.ru_maxrss / 1024.0);
    window->close();
}

}  // namespace

int main(int argc, char** argv)
{
    QTemporaryDir work(QDir::tempPath() + QStringLiteral("/lorvane-bench-long-XXXXXX"));
    bench::useOffscreenAndPrivateData(work);
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8"));
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const bool startOnly = argc > 2 && std::string(argv[2]) == "start";
    const bool windowOnly = argc > 2 && std::string(argv[2]) == "window";
    QApplication app(argc, argv);
    if (!windowOnly)
        startFigures(QCoreApplication::applicationDirPath(), work.path(), runs);
    if (!startOnly)
        windowFigures(work.path(), runs);
    QDir::setCurrent(QDir::tempPath());
    return 0;
}
