// The viewer's open of a stored answer (TextEdit::loadHtml, as the viewer
// calls it for every question it shows, then one layout and paint of the
// editor): answers of N pictures of one small file all in one paragraph
// (as a page of formula pictures or icons pasted by an older version or
// brought by a restored archive holds them), beside the same number of
// pictures each in a paragraph of its own and of plain paragraphs of text,
// in one run. Then the save of an edit of it (one letter typed at its end,
// TextEdit::answerBytes: what a save writes, every picture beyond the bound
// written back as the file named it) and the size written. Built from an
// older tree, the same source measures its open.
// Then the event loop runs until the whole answer is laid out (Qt lays a
// document out in timed steps; the answer editor finishes it at once): the
// seconds until then and the longest single turn of the loop, at most 60 s.
// Beside the open, how long the window's thread went at most without a turn
// of its event loop during it ("held s", a 5 ms timer's longest gap), and
// Qt's import of the same page alone on the window's thread just before, as
// a load that imports there would hold it ("import s"); and after the save, how long it
// held the window ("held s" again).
//
// Usage: bench_answer_open [--text] [count ...]   (default 2000 20000 100000;
// --text: the paragraphs of text alone)
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include "BenchSupport.h"
#include "app/Startup.h"
#include "capture/question/TextEdit.h"
#include "ui/ModalRecorder.h"

namespace {

using Clock = std::chrono::steady_clock;

enum class Shape { OneParagraph, ParagraphEach, Text };

QByteArray answerOf(Shape shape, int count, const QString& picture)
{
    QString html = QStringLiteral("<html><head><meta charset=\"utf-8\"></head><body><p>答案");
    if (shape != Shape::OneParagraph)
        html += QStringLiteral("</p>");
    for (int i = 0; i < count; ++i) {
        switch (shape) {
        case Shape::OneParagraph: html += QStringLiteral("<img src=\"%1\" />").arg(picture); break;
        case Shape::ParagraphEach: html += QStringLiteral("<p><img src=\"%1\" /></p>").arg(picture); break;
        case Shape::Text: html += QStringLiteral("<p>第%1段</p>").arg(i); break;
        }
    }
    if (shape == Shape::OneParagraph)
        html += QStringLiteral("</p>");
    return (html + QStringLiteral("</body></html>")).toUtf8();
}

struct Times {
    double open = 0;      // seconds from the load's start until laid out and painted
    double held = 0;      // the longest the event loop did not turn meanwhile
    double import = 0;    // Qt's import of the page alone, on this thread
    double whole = -1;    // seconds more until the whole answer is laid out; -1: not within 60 s
    double turn = 0;      // the longest turn of the event loop meanwhile
    double save = 0;      // seconds for what a save of an edit writes
    double saveHeld = 0;  // the longest the event loop did not turn meanwhile
    qint64 bytes = 0;     // what it writes
};

double seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// The longest the event loop goes without a turn while `work` runs.
double longestHold(const std::function<void()>& work)
{
    QTimer ticker;
    ticker.setInterval(5);
    auto last = Clock::now();
    double longest = 0;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const auto now = Clock::now();
        longest = std::max(longest, seconds(now - last));
        last = now;
    });
    ticker.start();
    work();
    return std::max(longest, seconds(Clock::now() - last));
}

double importAlone(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QString html = QString::fromUtf8(file.readAll());
    QTextDocument document;
    const auto begin = Clock::now();
    document.setHtml(html);
    return seconds(Clock::now() - begin);
}

Times open(const QString& path)
{
    TextEdit editor(nullptr);
    editor.resize(800, 600);
    editor.show();
    QApplication::processEvents();
    Times times;
    times.import = importAlone(path);
    const auto begin = Clock::now();
    times.held = longestHold([&] {
        if (!editor.loadHtml(path)) {
            std::fprintf(stderr, "cannot load %s\n", qPrintable(path));
            std::exit(1);
        }
        editor.grab();
    });
    times.open = seconds(Clock::now() - begin);
    const auto laying = Clock::now();
    const QTextDocument* document = editor.textEdit()->document();
    while (std::chrono::duration<double>(Clock::now() - laying).count() < 60) {
        const auto turn = Clock::now();
        QApplication::processEvents();
        times.turn = std::max(times.turn, std::chrono::duration<double>(Clock::now() - turn).count());
        if (document->lastBlock().layout()->lineCount() > 0) {
            times.whole = std::chrono::duration<double>(Clock::now() - laying).count();
            break;
        }
    }
    editor.textEdit()->moveCursor(QTextCursor::End);
    editor.textEdit()->insertPlainText(QStringLiteral("a"));
    const auto saving = Clock::now();
    times.saveHeld = longestHold([&] {
#if __has_include("ui/CompactHtml.h")
        times.bytes = editor.answerBytes().size();
#else
        times.bytes = editor.toHtml().toUtf8().size();
#endif
    });
    times.save = std::chrono::duration<double>(Clock::now() - saving).count();
    return times;
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<int> counts;
    bool textOnly = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--text") == 0)
            textOnly = true;
        else
            counts.push_back(std::max(1, std::atoi(argv[i])));
    }
    if (counts.empty())
        counts = {2000, 20000, 100000};
    QTemporaryDir appData;
    bench::useOffscreenAndPrivateData(appData);
    QApplication app(argc, argv);
    createDataFolders();
    bench::loginBuiltInUser();
    ModalRecorder modals;
    QTemporaryDir folder;
    const QString picture = QDir(folder.path()).filePath(QStringLiteral("1.png"));
    QImage small(40, 30, QImage::Format_RGB32);
    small.fill(Qt::darkCyan);
    small.save(picture);

    std::printf("%-40s %7s %9s %9s %9s %9s %9s %9s %9s %11s %11s\n", "answer opened in the viewer's editor", "count",
                "open s", "held s", "import s", "whole s", "turn s", "save s", "held s", "file bytes", "saved bytes");
    const struct {
        const char* name;
        Shape shape;
    } shapes[] = {{"pictures in one paragraph", Shape::OneParagraph},
                  {"pictures, a paragraph each", Shape::ParagraphEach},
                  {"paragraphs of text", Shape::Text}};
    for (int count : counts) {
        for (const auto& s : shapes) {
            if (textOnly && s.shape != Shape::Text)
                continue;
            const QString path = QDir(folder.path()).filePath(QStringLiteral("answer_right.html"));
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
                return 1;
            const qint64 size = file.write(answerOf(s.shape, count, picture));
            file.close();
            const Times times = open(path);
            std::printf("%-40s %7d %9.2f %9.2f %9.2f %9.2f %9.2f %9.2f %9.2f %11lld %11lld\n", s.name, count,
                        times.open, times.held, times.import, times.whole, times.turn, times.save, times.saveHeld,
                        static_cast<long long>(size), static_cast<long long>(times.bytes));
            std::fflush(stdout);
        }
    }
    return 0;
}
