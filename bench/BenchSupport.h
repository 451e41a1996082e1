#pragma once

// Small helpers shared by the benchmark programs.

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QMimeData>
#include <QSettings>
#include <QString>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextOption>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "core/AppContext.h"
#include "core/Sqlite.h"

namespace bench {

// The answer editor's text width at its usual size.
constexpr double kEditorWidth = 760;

// The CPU time this process used so far, in ms.
inline double cpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// `document` wraps its lines as the answer editor wraps them.
inline void wrapAsEditor(QTextDocument& document)
{
    QTextOption wrap = document.defaultTextOption();
    wrap.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    document.setDefaultTextOption(wrap);
}

// Runs the event loop until done() holds or limitMs have passed; whether
// done() came.
inline bool waitUntil(const std::function<bool()>& done, int limitMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > limitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// The value at `fraction` (0.5 the median, 0.9 the 90th percentile) of the
// sorted samples; 0 for none.
// Before the application object is made: the offscreen platform unless one
// is chosen, and the data folder in appData (a temporary folder the caller
// keeps for the whole run).
inline void useOffscreenAndPrivateData(const QTemporaryDir& appData)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("APPDATA", appData.path().toLocal8Bit().constData(), 1);
}

// A data folder's settings for a bench run: the first-run tips at the given
// step (6: all seen), no update offer, the web service on a closed loopback
// port (its calls fail at once).
inline void writeQuietSettings(const QString& dataFolder, int firstRun = 6)
{
    QDir().mkpath(dataFolder);
    QSettings ini(dataFolder + QStringLiteral("/Lorvane.ini"), QSettings::IniFormat);
    ini.setValue(QStringLiteral("first_run"), firstRun);
    ini.setValue(QStringLiteral("auto_update"), 0);
    ini.setValue(QStringLiteral("host"), QStringLiteral("127.0.0.1"));
    ini.setValue(QStringLiteral("port"), QStringLiteral("9"));
    ini.setValue(QStringLiteral("project"), QStringLiteral("svc"));
}

inline double quantile(std::vector<double> samples, double fraction)
{
    if (samples.empty())
        return 0.0;
    std::sort(samples.begin(), samples.end());
    const auto index = static_cast<std::size_t>(static_cast<double>(samples.size()) * fraction);
    return samples[std::min(index, samples.size() - 1)];
}

inline double median(std::vector<double> samples)
{
    return quantile(std::move(samples), 0.5);
}

// Logs into the built-in account as start-up does, loads its base data into
// the context with the first subject current, and makes its question folder.
// Ends the program when the database refuses.
inline void loginBuiltInUser()
{
    std::string err;
    _user_t user;
    if (Singleton<sqlite>::instance()->login(sqlite::kLocalAccount, sqlite::kLocalPassword, user, err) != 0) {
        std::fprintf(stderr, "login: %s\n", err.c_str());
        std::exit(1);
    }
    AppContext* ctx = AppContext::instance();
    ctx->user = user;
    ctx->user_folder = std::to_string(user.id);
    std::map<int, _type_t> types;
    Singleton<sqlite>::instance()->getTypes(user.id, types, err);
    ctx->setBaseData(types);
    ctx->subject = ctx->subjects.front();
    QDir().mkpath(QStringLiteral("item/") + QString::fromStdString(ctx->user_folder));
}

// Adds the grain of scanned paper to an RGB888 picture: every byte moves by
// -8..8, from a fixed pseudo-random sequence started at `seed`.
inline void addPaperNoise(QImage& image, quint32 seed)
{
    for (int y = 0; y < image.height(); ++y) {
        uchar* line = image.scanLine(y);
        for (int x = 0; x < image.width() * 3; ++x) {
            seed = seed * 1664525u + 1013904223u;
            const int n = static_cast<int>((seed >> 24) % 17) - 8;
            line[x] = static_cast<uchar>(std::clamp(line[x] + n, 0, 255));
        }
    }
}

// The pauses of the event loop while `action` works: the longest time in ms
// between two turns of a 1 ms timer from just before `action` runs (from a
// timer, as a key press would run it) until `done` holds and 300 ms more
// have passed (the paints `action` asked for run meanwhile), or `limitMs`.
struct Pauses {
    double longestMs = 0;
    double actionMs = 0;  // the call of `action` itself
    double doneMs = -1;   // from the call until `done` held; negative: not within the limit
};

inline Pauses measurePauses(const std::function<void()>& action, const std::function<bool()>& done, int limitMs)
{
    QEventLoop loop;
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0;
    qint64 longest = 0;
    qint64 started = -1;
    qint64 finished = -1;
    qint64 actionMs = 0;
    QTimer beat;
    beat.setInterval(1);
    QObject::connect(&beat, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        longest = std::max(longest, now - last);
        last = now;
        if (started < 0)
            return;
        if (finished < 0 && done())
            finished = clock.elapsed();
        if ((finished >= 0 && now - finished > 300) || now > limitMs)
            loop.quit();
    });
    beat.start();
    QTimer::singleShot(20, [&] {
        started = clock.elapsed();
        QElapsedTimer call;
        call.start();
        action();
        actionMs = call.elapsed();
    });
    loop.exec();
    Pauses p;
    p.longestMs = static_cast<double>(longest);
    p.actionMs = static_cast<double>(actionMs);
    if (finished >= 0)
        p.doneMs = static_cast<double>(finished - started);
    return p;
}

// Pastes `html` into `edit` through the clipboard, as Ctrl+V does.
inline void pasteHtml(QTextEdit& edit, const QString& html)
{
    auto* mime = new QMimeData;
    mime->setHtml(html);
    QApplication::clipboard()->setMimeData(mime);
    edit.paste();
}

}  // namespace bench
