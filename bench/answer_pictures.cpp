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
// Usage: bench_answer_pictures [count]   (default 24)
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextEdit>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>

#include "BenchSupport.h"
#include "capture/question/TextEdit.h"
#include "export/WordProcessing2.h"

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
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    page.save(&buffer, "PNG");
    return bytes;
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

void show(QTextEdit* edit)
{
    edit->resize(800, 600);
    edit->show();
    edit->grab();  // lays out and paints every picture it shows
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
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 24;
    QTemporaryDir appData;
    bench::useOffscreenAndPrivateData(appData);
    QApplication app(argc, argv);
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
    return 0;
}
