// What style sheets cost Qt's HTML import and layout: Qt matches every
// element against every rule of every sheet read before it (a rule whose
// last selector names no element is matched against every element, `p.x`
// against every p), so a page costs its elements times its rules and its
// sheets. Side by side in one run, for N paragraphs (`--paragraphs`):
//  - the paragraphs alone (the measure);
//  - S <style> elements of one class rule each before them;
//  - one sheet of R class rules (`.a{...}`) before them, and one of R rules
//    `p.a{...}`;
//  - the shapes of the compact form (ui/CompactHtml.h), each paragraph naming
//    one class: S sheets of one class rule, one sheet of R class rules;
//  - one rule `p{}` of R declarations, and one selector `p` of R attribute
//    tests `[class]`, each paragraph having a class;
// at doubling S and R, each page imported (and laid out at the editor's
// width) as it stands ("Qt") and through the walk every reader of outside
// HTML uses ("walk"), in CPU ms with its ratio to the paragraphs alone.
// The bounds on sheets and rules are the largest counts whose cost stays
// within about twice the paragraphs alone.
//
// Usage: bench_style_sheets [--paragraphs N] [--most S] [--limit seconds]
//                           [--match text]
//        (default 20000 paragraphs, counts 16 to 16384, a row stops
//        doubling once a step took more than 4 s; each step the least of
//        three runs)
#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QTextDocument>
#include <QTextOption>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <vector>

#include "BenchSupport.h"
#include "ui/QtHtml.h"

namespace {

using bench::kEditorWidth;

using bench::cpuMs;

// CPU ms of importing `page` (through the walk where `walked`) and laying it
// out at the editor's width: the least of three runs, as the machine may be
// busy.
double cost(const QString& page, bool walked);

double once(const QString& page, bool walked)
{
    const double start = cpuMs();
    QTextDocument document;
    document.setHtml(walked ? qthtml::boundNesting(page) : page);
    document.setTextWidth(kEditorWidth);
    (void)document.documentLayout()->documentSize();
    return cpuMs() - start;
}

double cost(const QString& page, bool walked)
{
    double least = once(page, walked);
    for (int run = 1; run < 3 && least < 2000; ++run)
        least = std::min(least, once(page, walked));
    return least;
}

QString paragraphs(int n, const QString& attribute = QString(), int classes = 0)
{
    QString html;
    html.reserve(n * 24);
    for (int i = 0; i < n; ++i) {
        const QString named = classes > 0 ? attribute.arg(i % classes) : attribute;
        html += QStringLiteral("<p%1>第%2段</p>").arg(named).arg(i);
    }
    return html;
}

QString colour(int i)
{
    return QStringLiteral("color:#%1").arg(i % 0xffffff, 6, 16, QLatin1Char('0'));
}

struct Shape {
    const char* name;
    std::function<QString(int count, int n)> page;
};

std::vector<Shape> shapes()
{
    return {
        {"S <style> of one rule .sK",
         [](int s, int n) {
             QString sheets;
             for (int i = 0; i < s; ++i)
                 sheets += QStringLiteral("<style>.s%1{%2}</style>").arg(i).arg(colour(i));
             return sheets + paragraphs(n);
         }},
        {"S <style> .sK, each p of one",
         [](int s, int n) {
             QString sheets;
             for (int i = 0; i < s; ++i)
                 sheets += QStringLiteral("<style>.s%1{%2}</style>").arg(i).arg(colour(i));
             return sheets + paragraphs(n, QStringLiteral(" class=\"s%1\""), s);
         }},
        {"one sheet of R rules .aK",
         [](int r, int n) {
             QString sheet = QStringLiteral("<style>");
             for (int i = 0; i < r; ++i)
                 sheet += QStringLiteral(".a%1{%2}\n").arg(i).arg(colour(i));
             return sheet + QStringLiteral("</style>") + paragraphs(n);
         }},
        {"one sheet of R rules p.aK",
         [](int r, int n) {
             QString sheet = QStringLiteral("<style>");
             for (int i = 0; i < r; ++i)
                 sheet += QStringLiteral("p.a%1{%2}\n").arg(i).arg(colour(i));
             return sheet + QStringLiteral("</style>") + paragraphs(n);
         }},
        {"R rules .aK, each p of one",
         [](int r, int n) {
             QString sheet = QStringLiteral("<style>");
             for (int i = 0; i < r; ++i)
                 sheet += QStringLiteral(".a%1{%2}\n").arg(i).arg(colour(i));
             return sheet + QStringLiteral("</style>") + paragraphs(n, QStringLiteral(" class=\"a%1\""), r);
         }},
        {"one rule p{} of R declarations",
         [](int r, int n) {
             QString sheet = QStringLiteral("<style>p{");
             // Declarations the walk counts as one part each.
             for (int i = 0; i < r; ++i)
                 sheet += i % 2 ? QStringLiteral("color:red;") : QStringLiteral("color:blue;");
             return sheet + QStringLiteral("}</style>") + paragraphs(n);
         }},
        {"one selector p of R [class]",
         [](int r, int n) {
             return QStringLiteral("<style>p") + QStringLiteral("[class]").repeated(r) +
                    QStringLiteral("{color:#00f}</style>") + paragraphs(n, QStringLiteral(" class=\"x\""));
         }},
    };
}

}  // namespace

int main(int argc, char** argv)
{
    int n = 20000;
    int most = 16384;
    double limitMs = 4000;
    const char* match = nullptr;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--paragraphs") == 0)
            n = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--most") == 0)
            most = std::max(16, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--match") == 0)
            match = argv[++i];
        else if (std::strcmp(argv[i], "--limit") == 0)
            limitMs = 1000 * std::max(0.1, std::atof(argv[++i]));
    }
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    (void)cost(paragraphs(100), false);  // fonts loaded once

    const QString plain = paragraphs(n);
    const double alone = cost(plain, false);
    const double aloneWalked = cost(plain, true);
    std::printf("%d paragraphs alone: Qt %.0f ms, walk %.0f ms\n", n, alone, aloneWalked);
    std::printf("%-28s %7s %9s %7s %9s %7s\n", "shape", "count", "Qt ms", "x para", "walk ms", "x para");
    for (const Shape& shape : shapes()) {
        if (match && !std::strstr(shape.name, match))
            continue;
        bool qtStopped = false;
        bool walkStopped = false;
        for (int count = 16; count <= most && !(qtStopped && walkStopped); count *= 2) {
            const QString page = shape.page(count, n);
            const double qt = qtStopped ? -1 : cost(page, false);
            const double walk = walkStopped ? -1 : cost(page, true);
            qtStopped = qtStopped || qt > limitMs;
            walkStopped = walkStopped || walk > limitMs;
            const auto figure = [](double ms) { return ms < 0 ? QStringLiteral("-") : QString::number(ms, 'f', 0); };
            const auto ratio = [](double ms, double base) {
                return ms < 0 ? QStringLiteral("-") : QString::number(ms / base, 'f', 2);
            };
            std::printf("%-28s %7d %9s %7s %9s %7s\n", shape.name, count, qPrintable(figure(qt)),
                        qPrintable(ratio(qt, alone)), qPrintable(figure(walk)), qPrintable(ratio(walk, aloneWalked)));
            std::fflush(stdout);
        }
    }
    return 0;
}
