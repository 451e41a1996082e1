// Quitting after a long session, and during the load of a large page,
// against quitting after a short one.
//
// Each session is a process of its own (this program started again with
// --session), started the way the program starts (data folder, style, login,
// the main window shown) on a fresh data folder, and ended the way main()
// ends it (the work left in the background not waited for):
//  - short: the main window comes up, its start-up work runs, and it closes;
//  - long: the pupil's afternoon, through the main window's own buttons:
//    题目收录 opened three times, each time importing photographed pages in
//    batches (hundreds of pages in all) and saving questions cut from them
//    through the wizard; the viewer paged through the questions; the
//    statistics tab shown; every question exported three times (.docx) and
//    once in the older style (LibreOffice), when LibreOffice is there;
//  - load: 题目收录 opened, a photo of 100 megapixels imported, which the
//    cutter starts to load; 1 s into the load the window is closed.
// Then the main window, the last one, is closed as its close button does. The session writes
// the moment of the click (CLOCK_MONOTONIC) to a report file; the time from
// there to the moment the process has ended (waitpid) is the quit a pupil
// waits for. The report also gives where the time went inside the process:
// until the event loop returned, until the application object was gone, and
// until the last exit handler ran (static objects destroyed); the rest is the
// system taking the process down. Beside them: the memory resident at the
// click and the page faults taken from the click to the last exit handler
// (after a program was started, the first write to each page of the process
// faults, and tearing the objects down writes to many).
//
//     bench_quit [rounds] [pages]
//     bench_quit load [rounds]
//
// rounds: short, long and load sessions run in turn (default 3); pages: the
// photographed pages imported in the long session (default 240, 4000 x 3000
// JPEG). With `load`, only short and load sessions. Prints the medians and
// the figures of the long and load sessions beside the short.
//
// To look into one session (under perf, say), the two steps by hand:
//
//     bench_quit --photos <folder> <pages>
//     APPDATA=<empty folder> bench_quit --session long|short|load <folder> <report file>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QSettings>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <functional>
#include <map>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "BenchSupport.h"
#include "app/Lorvane.h"
#include "app/Startup.h"
#include "capture/cutter/imageCut.h"
#include "capture/question/QTopicEdit.h"
#include "capture/question/TextEdit.h"
#include "capture/viewer/QViewItem.h"
#include "capture/window/QImportTopic.h"
#include "core/AppContext.h"
#include "core/Settings.h"
#include "core/Sqlite.h"
#include "export/QExportDialog.h"
#include "export/office/Soffice.h"
#include "library/DetailcListWidget.h"
#include "support/EncodedPicture.h"
#include "transfer/QThumbnail.h"
#include "ui/AwaitTask.h"
#include "ui/ModalRecorder.h"

extern char** environ;

namespace {

constexpr int kCaptureVisits = 3;
constexpr int kBatch = 8;              // pages per import
constexpr int kQuestionsPerVisit = 4;  // questions saved per visit of 题目收录
constexpr int kViewerSteps = 10;       // 下一题 presses in the viewer
constexpr int kDocxExports = 3;
constexpr int kLoadBeforeCloseMs = 1000;  // how far into the large page's load the windows close
const char* const kLargePage = "large-100mp.jpg";

double monotonicMs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// ---------------------------------------------------------------- the session

// The report: "<name> <ms>" lines, written with plain system calls so that
// the last one can be written from the last exit handler.
int g_report = -1;

void reportLine(const char* name, double value)
{
    char line[96];
    const int n = std::snprintf(line, sizeof line, "%s %.3f\n", name, value);
    if (g_report >= 0 && n > 0 && ::write(g_report, line, static_cast<size_t>(n)) != n) {
        // The parent then misses a figure and says so.
    }
}

// With BENCH_QUIT_PERF=<control fifo>,<ack fifo> (perf record -D -1
// --control fifo:<control fifo>,<ack fifo>), perf starts recording here, at
// the close, and the session goes on once perf has answered.
void enableProfiler()
{
    const QList<QByteArray> fifos = qgetenv("BENCH_QUIT_PERF").split(',');
    if (fifos.size() != 2)
        return;
    const int control = ::open(fifos[0].constData(), O_WRONLY | O_CLOEXEC);
    const int ack = ::open(fifos[1].constData(), O_RDONLY | O_CLOEXEC);
    char answer[8];
    if (control < 0 || ack < 0 || ::write(control, "enable\n", 7) != 7 || ::read(ack, answer, sizeof answer) <= 0)
        std::fprintf(stderr, "session: perf did not answer\n");
    ::close(control);
    ::close(ack);
}

double minorFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_minflt);
}

// Registered before any static object of the program is built, so it runs
// after all of them are destroyed.
void lastExitHandler()
{
    reportLine("statics", monotonicMs());
    reportLine("faults", minorFaults());
}

double residentMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

void fail(const char* what)
{
    std::fprintf(stderr, "session: %s\n", what);
    std::_Exit(2);
}

// A cut of a page: a question picture with its own number.
QImage cutPicture(int number)
{
    QImage image(900, 600, QImage::Format_RGB888);
    image.fill(QColor(250, 248, 240));
    QPainter painter(&image);
    QFont font = painter.font();
    font.setPixelSize(120);
    painter.setFont(font);
    painter.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("第%1题").arg(number));
    painter.end();
    return image;
}

// One visit of 题目收录: the pages imported batch by batch (each import
// reloads the strip), then questions cut and saved through the wizard.
int visitCapture(QImportTopic& window, ModalRecorder& modals, const QStringList& pages, int& questionNumber)
{
    window.show();
    QApplication::processEvents();
    for (int at = 0; at < pages.size(); at += kBatch) {
        modals.setPaths(pages.mid(at, kBatch));
        window.sourceButton("tool_importImage")->click();
    }
    modals.setPaths({});
    if (window.libraryStrip()->count() < pages.size())
        fail("the pages were not imported");
    for (int i = 0; i < kQuestionsPerVisit; ++i) {
        QImage picture = cutPicture(++questionNumber);
        window.createItem(&picture);
        QTopicEdit* wizard = window.wizard();
        if (wizard->step() != QTopicEdit::QuestionStep)
            fail("the wizard did not take the cut");
        wizard->nextButton()->click();
        wizard->nextButton()->click();
        wizard->answerEditor()->textEdit()->setPlainText(QStringLiteral("x = %1").arg(questionNumber));
        wizard->completeButton()->click();
        if (wizard->step() != QTopicEdit::NoQuestion)
            fail("a question was not saved");
    }
    window.hide();
    return 0;
}

int pageTheViewer(QViewItem& viewer)
{
    viewer.show();
    QApplication::processEvents();
    for (int i = 0; i < kViewerSteps; ++i) {
        if (viewer.nextButton()->isEnabled())
            viewer.nextButton()->click();
        QApplication::processEvents();
    }
    viewer.hide();
    return 0;
}

int runExport(QExportDialog& dialog)
{
    dialog.show();
    QApplication::processEvents();
    dialog.clicked_create();
    dialog.hide();
    return 0;
}

// 题目收录 opened, the large page imported (the cutter starts to load it
// as the import selects it) and, 1 s later, the window closed.
void playLoadSession(Lorvane& window, ModalRecorder& modals, const QString& photoFolder)
{
    modals.onDialog([&](QDialog& dialog) {
        auto* capture = qobject_cast<QImportTopic*>(&dialog);
        if (!capture)
            return 0;
        capture->show();
        QApplication::processEvents();
        modals.setPaths({QDir(photoFolder).absoluteFilePath(QString::fromLatin1(kLargePage))});
        capture->sourceButton("tool_importImage")->click();
        modals.setPaths({});
        if (!capture->cutter()->isLoading())
            fail("the cutter does not load the large page");
        QElapsedTimer loading;
        loading.start();
        bench::waitUntil([&] { return loading.elapsed() >= kLoadBeforeCloseMs; }, 2 * kLoadBeforeCloseMs);
        reportLine("loading", capture->cutter()->isLoading() ? 1 : 0);
        capture->hide();
        return 0;
    });
    window.questionList()->btnImport_clicked();
}

void playLongSession(Lorvane& window, ModalRecorder& modals, const QStringList& photos)
{
    DetailcListWidget* list = window.questionList();
    int questionNumber = 0;
    QStringList pages;  // what the next visit of 题目收录 imports
    modals.onDialog([&](QDialog& dialog) {
        if (auto* capture = qobject_cast<QImportTopic*>(&dialog))
            return visitCapture(*capture, modals, pages, questionNumber);
        if (auto* viewer = qobject_cast<QViewItem*>(&dialog))
            return pageTheViewer(*viewer);
        if (auto* exporter = qobject_cast<QExportDialog*>(&dialog))
            return runExport(*exporter);
        return 0;
    });
    // Each visit imports its own share of the pages.
    const int share = static_cast<int>(photos.size()) / kCaptureVisits;
    for (int visit = 0; visit < kCaptureVisits; ++visit) {
        pages = photos.mid(visit * share, share);
        list->btnImport_clicked();
    }
    if (list->table()->rowCount() == 0 || list->details().empty())
        fail("no question is listed");
    list->table()->setCurrentCell(0, 1);
    list->itemDoubleClicked(nullptr);

    window.mainTabs()->setCurrentIndex(1);
    QApplication::processEvents();
    window.mainTabs()->setCurrentIndex(0);

    for (int i = 0; i < kDocxExports; ++i)
        list->btnExport_clicked();
    if (!office::findSoffice().isEmpty()) {
        setIniValue(QStringLiteral("export_style"), 1);
        list->btnExport_clicked();
        setIniValue(QStringLiteral("export_style"), 0);
    }
    int finished = 0;
    for (const modal::Request& r : modals.boxes())
        finished += r.text == QStringLiteral("导出完成") ? 1 : 0;
    reportLine("exports", finished);
}

// The session's settings: no first-run tips, no update offer, the web
// service on a closed port (its calls fail at once), exports into `out`.
void writeSettings(const QString& dataFolder, const QString& out)
{
    bench::writeQuietSettings(dataFolder, 0);
    QSettings(dataFolder + QStringLiteral("/Lorvane.ini"), QSettings::IniFormat)
        .setValue(QStringLiteral("export_topic_path"), out);
}

// The session process: start-up as the program does it, the session, the
// close button, and the return from main().
int runSession(const char* kind, const QString& photoFolder, const char* reportPath)
{
    g_report = ::open(reportPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    std::atexit(lastExitHandler);
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
    {
        int argc = 1;
        char name[] = "Lorvane";
        char* argv[] = {name, nullptr};
        QApplication app(argc, argv);
        leaveBackgroundWorkAtExit();
        const QString appData = qEnvironmentVariable("APPDATA");
        writeSettings(appData + QStringLiteral("/Lorvane"), appData + QStringLiteral("/out"));
        applyStyleAndTranslation();
        createDataFolders();
        bench::loginBuiltInUser();
        ensureFolder("item/" + AppContext::instance()->user_folder);

        Lorvane* window = Singleton<Lorvane>::instance();
        window->show();
        if (!bench::waitUntil(
                [window] { return window->subjectList()->count() > 0 && window->workerThread()->isFinished(); },
                120000))
            fail("the main window did not start");
        double rss = residentMb();
        if (std::strcmp(kind, "load") == 0) {
            ModalRecorder modals;
            playLoadSession(*window, modals, photoFolder);
            rss = residentMb();
        } else if (std::strcmp(kind, "long") == 0) {
            QStringList photos;
            for (const QString& photo : QDir(photoFolder).entryList({QStringLiteral("*.jpg")}, QDir::Files, QDir::Name))
                photos << QDir(photoFolder).absoluteFilePath(photo);
            ModalRecorder modals;
            playLongSession(*window, modals, photos);
            QApplication::processEvents();
            rss = residentMb();
        }
        reportLine("rss", rss);
        enableProfiler();
        QTimer::singleShot(0, &app, [window] {
            reportLine("closefaults", minorFaults());
            reportLine("closing", monotonicMs());
            if (auto* close = window->titleBar()->findChild<QPushButton*>(QStringLiteral("closeButton")))
                close->click();
            else
                fail("no close button");
        });
        app.exec();
        reportLine("loop", monotonicMs());
    }
    reportLine("application", monotonicMs());
    return exitLeavingBackgroundWork(0);
}

// ---------------------------------------------------------------- the parent

struct Quit {
    double total = -1;        // from the click to the process reaped
    double loop = -1;         // to the event loop's return
    double application = -1;  // to the application object gone
    double statics = -1;      // to the last exit handler
    double rss = 0;           // MB resident at the click
    double exports = 0;
    double faults = 0;  // page faults from the click to the last exit handler
    double loading = -1;  // load session: whether the page was still loading when its window closed
};

QImage photographedPage(int variant, const QSize& size = QSize(4000, 3000))
{
    QImage image(size, QImage::Format_RGB888);
    QPainter painter(&image);
    QLinearGradient paper(0, 0, size.width(), size.height());
    paper.setColorAt(0, QColor(244, 240, 228));
    paper.setColorAt(1, QColor(214, 208, 196));
    painter.fillRect(image.rect(), paper);
    painter.setPen(QColor(30, 30, 40));
    QFont font = painter.font();
    font.setPixelSize(64);
    painter.setFont(font);
    for (int y = 120; y < size.height() - 100; y += 112)
        painter.drawText(160, y, QStringLiteral("%1. 已知 3x + %2 = 20，求 x 的值。").arg(y / 112).arg(variant));
    painter.end();
    bench::addPaperNoise(image, 77u + static_cast<quint32>(variant));
    return image;
}

// `pages` photographed pages of 4000 x 3000 (four different ones, repeated).
bool makePhotos(const QString& folder, int pages)
{
    QDir().mkpath(folder);
    std::vector<QByteArray> kinds;
    for (int i = 0; i < 4; ++i)
        kinds.push_back(testpages::encoded(photographedPage(i), "JPEG", 88));
    for (int n = 0; n < pages; ++n) {
        QFile file(QStringLiteral("%1/photo-%2.jpg").arg(folder).arg(n, 4, 10, QLatin1Char('0')));
        const QByteArray& bytes = kinds[static_cast<size_t>(n % 4)];
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return false;
    }
    // The load session's page: a phone photo of 100 megapixels (8660 x
    // 11547), beside the others (the long session imports only photo-*).
    return photographedPage(4, QSize(8660, 11547)).save(folder + QLatin1Char('/') + QLatin1String(kLargePage), "JPEG", 90);
}

Quit runSessionProcess(const std::string& self, const char* kind, const QString& root, const QString& photos, int n)
{
    Quit quit;
    const QString appData = root + QStringLiteral("/run-%1").arg(n);
    QDir().mkpath(appData);
    const std::string report = (appData + QStringLiteral("/report.txt")).toStdString();
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "APPDATA=", 8) != 0)
            env.emplace_back(*e);
    env.push_back("APPDATA=" + appData.toStdString());
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    const std::string photoArg = photos.toStdString();
    std::vector<std::string> args = {self, "--session", kind, photoArg, report};
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    // Their output (platform warnings) would only bury the figures.
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, self.c_str(), &quiet, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&quiet);
    if (spawned != 0)
        return quit;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return quit;
    const double ended = monotonicMs();
    QFile file(QString::fromStdString(report));
    if (!file.open(QIODevice::ReadOnly))
        return quit;
    double closing = -1;
    double closeFaults = 0;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QList<QByteArray> parts = line.split(' ');
        if (parts.size() != 2)
            continue;
        const double value = parts[1].toDouble();
        if (parts[0] == "closing")
            closing = value;
        else if (parts[0] == "loop")
            quit.loop = value;
        else if (parts[0] == "application")
            quit.application = value;
        else if (parts[0] == "statics")
            quit.statics = value;
        else if (parts[0] == "rss")
            quit.rss = value;
        else if (parts[0] == "exports")
            quit.exports = value;
        else if (parts[0] == "closefaults")
            closeFaults = value;
        else if (parts[0] == "faults")
            quit.faults = value;
        else if (parts[0] == "loading")
            quit.loading = value;
    }
    if (closing < 0 || quit.loop < 0 || quit.application < 0)
        return Quit{};
    // A process that ended without tearing its static objects down (work
    // still running in the background) wrote no last lines: no time went
    // there, and its faults are not counted.
    if (quit.statics < 0)
        quit.statics = quit.application;
    quit.total = ended - closing;
    quit.faults = quit.faults > 0 ? quit.faults - closeFaults : 0;
    quit.statics -= quit.application;
    quit.application -= quit.loop;
    quit.loop -= closing;
    // The data folder of a long session holds hundreds of pages.
    QDir(appData).removeRecursively();
    return quit;
}

void printRow(const char* label, const std::vector<Quit>& runs)
{
    auto med = [&runs](double Quit::*field) {
        std::vector<double> v;
        for (const Quit& q : runs)
            v.push_back(q.*field);
        return bench::median(v);
    };
    std::vector<double> totals;
    for (const Quit& q : runs)
        totals.push_back(q.total);
    std::printf("  %-14s %8.1f %8.1f %8.1f %8.1f %8.1f %9.1f %8.0f %7.0f\n", label, med(&Quit::total),
                *std::max_element(totals.begin(), totals.end()), med(&Quit::loop), med(&Quit::application),
                med(&Quit::statics),
                med(&Quit::total) - med(&Quit::loop) - med(&Quit::application) - med(&Quit::statics), med(&Quit::rss),
                med(&Quit::faults));
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 5 && std::strcmp(argv[1], "--session") == 0) {
        if (!std::getenv("QT_QPA_PLATFORM"))
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
        return runSession(argv[2], QString::fromLocal8Bit(argv[3]), argv[4]);
    }
    // The pages are drawn with fonts: a GUI application, on the offscreen
    // platform unless one is chosen.
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    if (argc == 4 && std::strcmp(argv[1], "--photos") == 0)
        return makePhotos(QString::fromLocal8Bit(argv[2]), std::max(1, std::atoi(argv[3]))) ? 0 : 1;
    const bool loadOnly = argc > 1 && std::strcmp(argv[1], "load") == 0;
    const int first = loadOnly ? 2 : 1;
    const int rounds = argc > first ? std::max(1, std::atoi(argv[first])) : 3;
    const int pages = !loadOnly && argc > 2 ? std::max(kCaptureVisits * kBatch, std::atoi(argv[2]))
                                            : (loadOnly ? kCaptureVisits * kBatch : 240);
    char selfPath[4096] = {};
    const ssize_t length = ::readlink("/proc/self/exe", selfPath, sizeof selfPath - 1);
    if (length <= 0)
        return 1;
    const std::string self(selfPath, static_cast<size_t>(length));

    QTemporaryDir root(QDir::tempPath() + QStringLiteral("/lorvane-bench-quit-XXXXXX"));
    const QString photos = root.path() + QStringLiteral("/photos");
    if (!root.isValid() || !makePhotos(photos, pages)) {
        std::fprintf(stderr, "cannot write the photographed pages\n");
        return 1;
    }
    std::vector<const char*> kinds = {"short", "long", "load"};
    if (loadOnly)
        kinds = {"short", "load"};
    std::map<std::string, std::vector<Quit>> runs;
    int n = 0;
    for (int round = 0; round < rounds; ++round) {
        for (const char* kind : kinds) {
            const Quit q = runSessionProcess(self, kind, root.path(), photos, n++);
            if (q.total < 0) {
                std::fprintf(stderr, "a %s session failed\n", kind);
                return 1;
            }
            runs[kind].push_back(q);
            std::fprintf(stderr, "%s session: quit %.1f ms, %.0f MB resident, %.0f exports%s\n", kind, q.total, q.rss,
                         q.exports, q.loading > 0 ? ", closed during the load" : "");
        }
    }
    auto medianTotal = [&runs](const char* kind) {
        std::vector<double> totals;
        for (const Quit& q : runs[kind])
            totals.push_back(q.total);
        return bench::median(totals);
    };
    std::printf("quit after a session, %d rounds", rounds);
    if (!loadOnly)
        std::printf(", long session: %d pages imported, %d questions, %d exports", pages,
                    kCaptureVisits * kQuestionsPerVisit, static_cast<int>(runs["long"].front().exports));
    std::printf("\n  (ms)            median      max     loop  app obj  statics    system  RSS(MB)  faults\n");
    printRow("short session", runs["short"]);
    if (!loadOnly)
        printRow("long session", runs["long"]);
    printRow("100 MP load", runs["load"]);
    int closedLoading = 0;
    for (const Quit& q : runs["load"])
        closedLoading += q.loading > 0 ? 1 : 0;
    std::printf("  load sessions closed during the load: %d of %zu (%d ms into it)\n", closedLoading,
                runs["load"].size(), kLoadBeforeCloseMs);
    if (!loadOnly)
        std::printf("  long / short: %.2f\n", medianTotal("long") / std::max(0.001, medianTotal("short")));
    std::printf("  from the last window to the process's end during a 100 MP load: %.1f ms (median)\n",
                medianTotal("load"));
    return 0;
}
