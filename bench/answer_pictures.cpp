// Many large pictures in one answer document: the peak memory and the time
// until the document is laid out and painted, for
//  - HTML pasted into the answer editor that brings N data: pictures of one
//    10000x10000 PNG (each under its own name), shown 1x1 as a web page
//    would size them;
//  - an answer file naming N distinct 10000x10000 PNG files shown 300 wide,
//    opened in the answer editor as the viewer opens it;
//  - the older-style answers PDF of N answers, each naming one such file
//    without a size (the PDF fits it to the page width);
// and, for comparison in the same run, a plain text edit with Qt's own
// loader, which keeps every picture whole (only 2 pictures: each takes
// 400 MB).
//
// Memory: the resident set at the start of the row and its high-water mark
// during the row (the mark is reset before each row), PNG bytes included.
//
// Then the longest pause of the window's event loop (the longest time
// between two turns of a 1 ms timer) while the answer editor takes a paste
// of HTML naming 20 distinct JPEG photos (16 of 6000x4500, 4 of
// 10000x10000) by file URL until every
// picture shows, and while the viewer opens the answer so stored on its
// tab 答案与解析 until every picture shows, and while it opens an answer that
// names the photos themselves (as answers stored before pastes were kept
// do). Built from an older tree, the
// same source measures its code (which reads pictures where the document
// asks for them, so the paste and the opening are done when they return).
//
// Usage: bench_answer_pictures [count]   (default 24)
//        bench_answer_pictures pauses [count]   (only the pauses; default 20)
#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QMimeData>
#include <QPainter>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "app/Startup.h"
#include "capture/question/TextEdit.h"
#include "capture/viewer/QViewItem.h"
#include "core/AppContext.h"
#include "export/WordProcessing2.h"
#include "platform/PictureDocument.h"
#include "ui/ModalRecorder.h"
#if __has_include("capture/question/AnswerPaste.h")
#include "capture/question/AnswerPaste.h"
#include "support/EncodedPicture.h"
#define PICTURES_ON_WORKERS 1
#endif

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kSide = 10000;

// A field of the resident-set figures of /proc/self/status, in bytes.
long long statusBytes(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(status, line)) {
        if (line.compare(0, key.size(), key) == 0)
            return std::atoll(line.c_str() + key.size()) * 1024;
    }
    return 0;
}

// Starts a new high-water mark at the current resident set.
void resetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

// A 10000x10000 page of ruled lines and blocks: a few hundred KB as PNG.
QByteArray makePng()
{
    QImage page(kSide, kSide, QImage::Format_RGB32);
    page.fill(Qt::white);
    {
        QPainter painter(&page);
        for (int y = 200; y < kSide; y += 400) {
            painter.fillRect(QRect(300, y, kSide - 600, 6), QColor(40, 40, 40));
            painter.fillRect(QRect(300 + (y % 3000), y + 60, 1200, 160), QColor(200, 40, 40));
        }
    }
    return testpages::encoded(page, "PNG");
}

struct Figures {
    double seconds = 0;
    long long startBytes = 0;
    long long peakBytes = 0;
};

// Runs `work` (which lays out and paints what it builds) with the peak reset.
Figures measure(const std::function<void()>& work)
{
    QApplication::processEvents();
    resetPeak();
    Figures f;
    f.startBytes = statusBytes("VmRSS");
    const auto begin = Clock::now();
    work();
    f.seconds = std::chrono::duration<double>(Clock::now() - begin).count();
    f.peakBytes = statusBytes("VmHWM");
    return f;
}

QString dataPictures(const QByteArray& png, int count)
{
    const QString base64 = QString::fromLatin1(png.toBase64());
    QString html = QStringLiteral("<p>");
    for (int i = 0; i < count; ++i)
        html += QStringLiteral("<img src=\"data:image/png;name=p%1;base64,%2\" width=\"1\" height=\"1\"/>").arg(i).arg(base64);
    return html + QStringLiteral("</p>");
}

QString answerHtml(const QStringList& files, const QString& size)
{
    QString html = QStringLiteral("<html><head><meta charset=\"utf-8\"/></head><body><p>答案</p>");
    for (const QString& file : files)
        html += QStringLiteral("<p><img src=\"%1\"%2/></p>").arg(file, size);
    return html + QStringLiteral("</body></html>");
}

// Whether every picture `edit` names has been read (where the document
// reads them on workers).
bool picturesRead(QTextEdit* edit)
{
#ifdef PICTURES_ON_WORKERS
    auto* document = qobject_cast<platform::PictureDocument*>(edit->document());
    return !document || document->readsPending() == 0;
#else
    (void)edit;
    return true;
#endif
}

void show(QTextEdit* edit)
{
    edit->resize(800, 600);
    edit->show();
    // Lays out and paints every picture it shows, read wherever it is read.
    for (int round = 0; round < 3; ++round) {
        edit->grab();
        bench::waitUntil([edit] { return picturesRead(edit); }, 600000);
    }
}

// The longest pause of the event loop while `action` works until `done`
// holds; negative when `done` did not come within `limitMs`.
double longestPause(const std::function<void()>& action, const std::function<bool()>& done, int limitMs)
{
    const bench::Pauses p = bench::measurePauses(action, done, limitMs);
    return p.doneMs >= 0 ? p.longestMs : -1.0;
}

// `count` distinct photos as JPEG files in `folder`: 6000x4500, every
// fifth one 10000x10000 (100 MP).
QStringList makePhotos(const QString& folder, int count)
{
    QStringList files;
    for (int i = 0; i < count; ++i) {
        QImage photo(i % 5 == 4 ? QSize(10000, 10000) : QSize(6000, 4500), QImage::Format_RGB32);
        photo.fill(QColor::fromHsv((i * 37) % 360, 120, 200));
        QPainter painter(&photo);
        for (int y = 0; y < photo.height(); y += 90)
            painter.fillRect(QRect((y * 7 + i * 131) % 3000, y, 2400, 40), QColor(30, 30, 30 + i * 5));
        painter.end();
        const QString name = QDir(folder).filePath(QStringLiteral("photo%1.jpg").arg(i));
        if (!photo.save(name, "JPEG", 85)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(name));
            std::exit(1);
        }
        files << name;
    }
    return files;
}

// The pauses of a paste of `count` photos into the answer editor and of the
// viewer opening the answer so stored.
void reportPauses(const QString& folder, int count)
{
    createDataFolders();
    bench::loginBuiltInUser();
    ModalRecorder modals;  // a message shows up as a recorded box, never blocks
    AppContext* ctx = AppContext::instance();
    const std::string question = "bench-paste";
    const QString questionFolder = QStringLiteral("item/%1/%2").arg(QString::fromStdString(ctx->user_folder),
                                                                     QString::fromStdString(question));
    QDir().mkpath(questionFolder);
    const QStringList photos = makePhotos(folder, count);
    QString html = QStringLiteral("<p>答案</p>");
    for (const QString& photo : photos)
        html += QStringLiteral("<p><img src=\"%1\"/></p>").arg(QUrl::fromLocalFile(photo).toString());
    std::printf("%-44s %4s %9s\n", "window's event loop", "pics", "longest pause ms");

    TextEdit editor(nullptr);
    editor.setPath(QString::fromStdString(question));
    editor.resize(800, 600);
    editor.show();
    bench::waitUntil([] { return false; }, 200);  // shown and painted once
    const double paste = longestPause(
        [&] { bench::pasteHtml(*editor.textEdit(), html); },
        [&] {
#ifdef PICTURES_ON_WORKERS
            if (!editor.paste()->writing().isEmpty())
                return false;
#endif
            return picturesRead(editor.textEdit());
        },
        600000);
    std::printf("%-44s %4d %9.0f\n", "paste of large photos (file URLs)", count, paste);
    std::fflush(stdout);
    {
        QFile answer(questionFolder + QStringLiteral("/answer_right.html"));
        answer.open(QIODevice::WriteOnly);
        answer.write(editor.toHtml().toUtf8());
        editor.keepSaved();
    }

    std::vector<_detail_t> list(1);
    list[0].id = 1;
    list[0].number = 1;
    list[0].user_id = ctx->user.id;
    list[0].grade = ctx->grade.id;
    list[0].term = ctx->term.id;
    list[0].subject = ctx->subject.id;
    list[0].detail_path = question;
    const auto opening = [&] {
        std::unique_ptr<QViewItem> viewer;
        return longestPause(
            [&] {
                viewer = std::make_unique<QViewItem>(list, 0, nullptr);
                viewer->show();
                viewer->tabGroup()->button(2)->click();
            },
            [&] { return viewer && picturesRead(viewer->answerEditor()->textEdit()); }, 600000);
    };
    std::printf("%-44s %4d %9.0f\n", "viewer opening that answer (答案与解析)", count, opening());
    std::fflush(stdout);
    {
        // As an answer stored before pastes were kept names them.
        QFile answer(questionFolder + QStringLiteral("/answer_right.html"));
        answer.open(QIODevice::WriteOnly | QIODevice::Truncate);
        answer.write(QStringLiteral("<html><body>%1</body></html>").arg(html).toUtf8());
    }
    std::printf("%-44s %4d %9.0f\n", "viewer opening an answer naming the photos", count, opening());
    std::fflush(stdout);
}

void report(const char* row, int count, const Figures& f)
{
    std::printf("%-44s %4d %9.1f %9.0f %9.0f\n", row, count, f.seconds, static_cast<double>(f.startBytes) / (1 << 20),
                static_cast<double>(f.peakBytes) / (1 << 20));
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv)
{
    const bool pausesOnly = argc > 1 && std::strcmp(argv[1], "pauses") == 0;
    const int countArg = pausesOnly ? 2 : 1;
    const int count = argc > countArg ? std::max(1, std::atoi(argv[countArg])) : (pausesOnly ? 20 : 24);
    QTemporaryDir appData;
    bench::useOffscreenAndPrivateData(appData);
    QApplication app(argc, argv);
    if (pausesOnly) {
        reportPauses(appData.path(), count);
        return 0;
    }
    const QByteArray png = makePng();
    QStringList files;
    for (int i = 0; i < count; ++i) {
        const QString name = appData.filePath(QStringLiteral("%1.png").arg(i));
        QFile out(name);
        if (!out.open(QIODevice::WriteOnly) || out.write(png) != png.size()) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(name));
            return 1;
        }
        files << name;
    }
    std::printf("PNG %dx%d, %d KB\n", kSide, kSide, static_cast<int>(png.size() / 1024));
    std::printf("%-44s %4s %9s %9s %9s\n", "document", "pics", "seconds", "start MB", "peak MB");

    report("paste of data: pictures into the editor", count, measure([&] {
                TextEdit editor(nullptr);
                editor.textEdit()->textCursor().insertHtml(dataPictures(png, count));
                show(editor.textEdit());
            }));

    const QString answer = appData.filePath(QStringLiteral("answer_right.html"));
    {
        QFile out(answer);
        out.open(QIODevice::WriteOnly);
        out.write(answerHtml(files, QStringLiteral(" width=\"300\"")).toUtf8());
    }
    report("answer file in the editor, 300 wide", count, measure([&] {
                TextEdit editor(nullptr);
                editor.loadHtml(answer);
                show(editor.textEdit());
            }));

    report("older-style answers PDF, fitted to the page", count, measure([&] {
                WordProcessing2 exporter;
                exporter.answerPath = appData.filePath(QStringLiteral("answers.pdf")).toLocal8Bit().toStdString();
                for (int i = 0; i < count; ++i) {
                    _answer_t a;
                    a.number = i + 1;
                    a.content = answerHtml({files[i]}, QString()).toStdString();
                    exporter.answers.push_back(a);
                }
                std::string err;
                if (exporter.exportAnswer(err) != 0)
                    std::fprintf(stderr, "answers PDF: %s\n", err.c_str());
            }));

    const int whole = std::min(count, 2);
    report("plain text edit, Qt's loader (whole)", whole, measure([&] {
                QTextEdit plain;
                plain.textCursor().insertHtml(dataPictures(png, whole));
                show(&plain);
            }));
    reportPauses(appData.path(), 20);
    return 0;
}
