// What a few shapes of a page cost Qt per doubling, import and layout
// apart, as Qt alone makes them and as the walk every reader of outside
// HTML uses (qthtml::boundNesting) writes them, beside the same count of
// paragraphs: where the cost of a shape per unit turns, and whether the
// walk's bound keeps it linear.
//
// Shapes: one-item lists side by side, in the cells of a table, in the
// items of a list (Qt's import costs more the more lists a page holds);
// paragraphs in the cells of a table (the measure for lists in cells);
// rules (<hr>) alone and between paragraphs; pictures whose source cannot
// be read.
//
// Each step is timed in the process's CPU time (the best of three below a
// second), so the figures hold on a busy machine; a shape stops doubling
// once a step took more than the limit.
//
// With --pictures it measures instead pictures whose source cannot be read,
// 250 to 2000 (the most a page keeps), sized by the page or not, a paragraph
// each or all in one: the import, the layout, a second layout at another
// width and a paint, each with the loads Qt asks of the document, in Qt's
// own document and in the program's (platform::PictureDocument).
//
// Usage: bench_page_shapes [--from N] [--to N] [--limit seconds]
//                          [--match text] [--qt-only | --walk-only]
//        bench_page_shapes --pictures
//        (default 1000 to 256000 units, 20 s)
#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTextDocument>
#include <QTextList>
#include <QTextOption>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "platform/PictureDocument.h"
#include "ui/PictureBound.h"
#include "BenchSupport.h"
#include "ui/QtHtml.h"

namespace {

using bench::kEditorWidth;

using bench::cpuMs;

struct Shape {
    const char* name;
    const char* before;
    const char* unit;  // %1: its number
    const char* after;
};

const Shape kShapes[] = {
    {"paragraphs (the measure)", "", "<p>第%1段</p>", ""},
    {"one-item lists", "", "<ul><li>第%1项</li></ul>", ""},
    {"one-item lists in cells", "<table>", "<tr><td><ul><li>第%1项</li></ul></td></tr>", "</table>"},
    {"paragraphs in cells", "<table>", "<tr><td><p>第%1项</p></td></tr>", "</table>"},
    {"one-item lists in items", "<ol>", "<li><ul><li>第%1项</li></ul></li>", "</ol>"},
    {"rules", "", "<hr>", ""},
    {"paragraphs between rules", "", "<p>第%1段</p><hr>", ""},
    {"pictures that cannot be read", "<p>", "<img src=\"no%1.png\" width=4 height=4>", "</p>"},
};

QString page(const Shape& shape, int count)
{
    const QString unit = QString::fromUtf8(shape.unit);
    const bool numbered = unit.contains(QLatin1String("%1"));
    QString html = QString::fromUtf8(shape.before);
    html.reserve(count * (unit.size() + 6));
    for (int i = 1; i <= count; ++i)
        html += numbered ? unit.arg(i) : unit;
    return html + QString::fromUtf8(shape.after);
}

struct Figures {
    double importMs = 0;
    double layoutMs = 0;
    int lists = 0;
    double total() const { return importMs + layoutMs; }
};

// Qt's import of `html` (through the walk where `walk`, the walk's time
// counted) and its layout at the editor's width with the editor's wrapping.
Figures measure(const QString& html, bool walk)
{
    Figures best;
    for (int run = 0; run < 3; ++run) {
        Figures f;
        const double start = cpuMs();
        QTextDocument document;
        bench::wrapAsEditor(document);
        document.setHtml(walk ? qthtml::boundNesting(html) : html);
        f.importMs = cpuMs() - start;
        const double laid = cpuMs();
        document.setTextWidth(kEditorWidth);
        (void)document.documentLayout()->documentSize();
        f.layoutMs = cpuMs() - laid;
        f.lists = document.findChildren<QTextList*>().size();
        if (run == 0 || f.total() < best.total())
            best = f;
        if (f.total() > 1000)
            break;
    }
    return best;
}

// Counts the loads Qt asks of a document (each picture it has not kept).
template <typename Document>
struct Counting : Document {
    int loads = 0;
    QVariant loadResource(int type, const QUrl& name) override
    {
        ++loads;
        return Document::loadResource(type, name);
    }
};

// Pictures whose source cannot be read, up to the most a page keeps
// (picturebound::kMaxPictures): import, layout, a second layout at another
// width and a paint of the first screen, each with the loads Qt asked of the
// document, in Qt's document and in the program's (platform::PictureDocument).
template <typename Document>
void measurePictures(const char* documentName)
{
    for (const bool sized : {true, false}) {
        for (const bool oneParagraph : {false, true}) {
            for (int count = 250; count <= picturebound::kMaxPictures; count *= 2) {
                QString html;
                for (int i = 1; i <= count; ++i) {
                    const QString picture = QStringLiteral("<img src=\"no%1.png\"%2>")
                                                .arg(i)
                                                .arg(sized ? QStringLiteral(" width=4 height=4") : QString());
                    html += oneParagraph ? picture : QStringLiteral("<p>") + picture + QStringLiteral("</p>");
                }
                Counting<Document> document;
                double at = cpuMs();
                document.setHtml(qthtml::boundNesting(oneParagraph ? QStringLiteral("<p>") + html : html));
                double ms[4] = {};
                int loads[4] = {};
                ms[0] = cpuMs() - at;
                loads[0] = document.loads;
                for (int step = 1; step < 4; ++step) {
                    at = cpuMs();
                    const int before = document.loads;
                    if (step < 3) {
                        document.setTextWidth(step == 1 ? kEditorWidth : kEditorWidth - 60);
                        (void)document.documentLayout()->documentSize();
                    } else {
                        QImage screen(static_cast<int>(kEditorWidth), 600, QImage::Format_RGB32);
                        QPainter painter(&screen);
                        document.drawContents(&painter, QRectF(0, 0, kEditorWidth, 600));
                    }
                    ms[step] = cpuMs() - at;
                    loads[step] = document.loads - before;
                }
                std::printf("%-16s %-6s %-14s %5d %7.0f %5d %7.0f %5d %7.0f %5d %7.0f %5d\n", documentName,
                            sized ? "sized" : "plain", oneParagraph ? "one paragraph" : "a paragraph each", count,
                            ms[0], loads[0], ms[1], loads[1], ms[2], loads[2], ms[3], loads[3]);
                std::fflush(stdout);
            }
        }
    }
}

}  // namespace

int main(int argc, char** argv)
{
    int from = 1000;
    int to = 256000;
    double limitMs = 20000;
    const char* match = "";
    bool qt = true;
    bool walk = true;
    bool pictures = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--pictures") == 0)
            pictures = true;
        else if (std::strcmp(argv[i], "--qt-only") == 0)
            walk = false;
        else if (std::strcmp(argv[i], "--walk-only") == 0)
            qt = false;
        else if (i + 1 < argc && std::strcmp(argv[i], "--from") == 0)
            from = std::max(1, std::atoi(argv[++i]));
        else if (i + 1 < argc && std::strcmp(argv[i], "--to") == 0)
            to = std::max(1, std::atoi(argv[++i]));
        else if (i + 1 < argc && std::strcmp(argv[i], "--limit") == 0)
            limitMs = 1000 * std::max(0.1, std::atof(argv[++i]));
        else if (i + 1 < argc && std::strcmp(argv[i], "--match") == 0)
            match = argv[++i];
    }
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    (void)measure(QStringLiteral("<p>字 <b>x</b></p><ul><li>y</li></ul>"), false);  // fonts loaded once
    if (pictures) {
        std::printf("%-16s %-6s %-14s %5s %7s %5s %7s %5s %7s %5s %7s %5s\n", "unread pictures", "size", "standing",
                    "count", "import", "loads", "layout", "loads", "again", "loads", "paint", "loads");
        measurePictures<QTextDocument>("Qt's document");
        measurePictures<platform::PictureDocument>("PictureDocument");
        std::fflush(nullptr);
        std::_Exit(0);
    }

    std::printf("%-30s %-5s %7s %8s %9s %9s %9s %6s %7s\n", "shape", "by", "count", "KiB", "import", "layout", "lists",
                "x2", "/para");
    // Paragraphs' cost at each count, for the ratio.
    std::vector<double> paragraphs;
    for (const Shape& shape : kShapes) {
        const bool measureShape = shape.name == kShapes[0].name || std::strstr(shape.name, match);
        for (const bool byWalk : {false, true}) {
            if (!measureShape || (byWalk && !walk) || (!byWalk && !qt && shape.name != kShapes[0].name))
                continue;
            double last = -1;
            int step = 0;
            for (int count = from; count <= to; count *= 2, ++step) {
                const QString html = page(shape, count);
                const Figures f = measure(html, byWalk);
                if (shape.name == kShapes[0].name && !byWalk)
                    paragraphs.push_back(f.total());
                const double para = step < static_cast<int>(paragraphs.size()) ? paragraphs[step] : -1;
                std::printf("%-30s %-5s %7d %8d %9.0f %9.0f %9d %6.2f %7.2f\n", shape.name, byWalk ? "walk" : "Qt",
                            count, static_cast<int>(html.toUtf8().size() / 1024), f.importMs, f.layoutMs, f.lists,
                            last > 0 ? f.total() / last : 0.0, para > 0 ? f.total() / para : 0.0);
                std::fflush(stdout);
                last = f.total();
                if (f.total() > limitMs)
                    break;
            }
        }
    }
    std::fflush(nullptr);
    std::_Exit(0);
}
