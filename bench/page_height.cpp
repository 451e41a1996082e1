// What judging a page's height costs beside what the editor does with it
// anyway (ui/PageHeight.h): for each shape at doubling sizes, the wall time
// of pageheight::judge (the estimate on Qt's import of its own, or the
// pagecheck helper's import and layout) and of one import and whole layout
// in this process at the editor's width, with their ratio and the verdict.
// Shapes the judge refuses are not laid out here (their layout would not
// end).
//
// Usage: bench_page_height [largest KiB]   (default 8192)

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QElapsedTimer>
#include <QTextDocument>

#include <cstdio>
#include <functional>

#include "BenchSupport.h"
#include "ui/PageHeight.h"

namespace {

struct Shape {
    const char* name;
    std::function<QString(int)> piece;  // the n-th piece of the page
};

QString pageOf(const Shape& shape, int kib)
{
    QString page;
    for (int i = 0; page.size() < kib * 1024; ++i)
        page += shape.piece(i);
    return page;
}

double seconds(const QElapsedTimer& timer)
{
    return timer.nsecsElapsed() / 1e9;
}

const char* verdictName(pageheight::Verdict verdict)
{
    switch (verdict) {
    case pageheight::Verdict::Fits: return "fits";
    case pageheight::Verdict::TooTall: return "too tall";
    default: return "unmeasured";
    }
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const int largest = argc > 1 ? std::atoi(argv[1]) : 8192;
    const Shape shapes[] = {
        {"paragraphs", [](int i) { return QStringLiteral("<p>第 %1 段 some words</p>").arg(i); }},
        {"margins 40px", [](int i) { return QStringLiteral("<p style=\"margin-bottom:40px\">m %1</p>").arg(i); }},
        {"pre lines", [](int i) { return i == 0 ? QStringLiteral("<pre>") : QStringLiteral("line %1\n").arg(i); }},
        {"long paragraph", [](int i) { return QStringLiteral("word%1 字 ").arg(i); }},
        {"sized pictures",
         [](int i) { return QStringLiteral("<p><img src=\"p%1.png\" width=\"40\" height=\"60\">x</p>").arg(i); }},
    };
    const QFont font = QApplication::font();
    std::printf("%-16s %8s %10s %10s %7s  %s\n", "shape", "KiB", "judge s", "layout s", "ratio", "verdict");
    for (const Shape& shape : shapes) {
        for (int kib = 64; kib <= largest; kib *= 2) {
            const QString page = pageOf(shape, kib);
            QElapsedTimer timer;
            timer.start();
            const pageheight::Verdict verdict = pageheight::judge(page, bench::kEditorWidth, font);
            const double judged = seconds(timer);
            double laidOut = 0;
            if (verdict == pageheight::Verdict::Fits) {
                timer.restart();
                QTextDocument document;
                document.setDefaultFont(font);
                document.setTextWidth(bench::kEditorWidth);
                document.setHtml(page);
                document.documentLayout()->documentSize();
                laidOut = seconds(timer);
            }
            std::printf("%-16s %8d %10.3f %10.3f %7.2f  %s\n", shape.name, kib, judged, laidOut,
                        laidOut > 0 ? judged / laidOut : 0.0, verdictName(verdict));
            std::fflush(stdout);
        }
    }
    return 0;
}
