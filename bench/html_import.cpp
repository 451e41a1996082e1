// What Qt's HTML import costs the window for pages written to make it slow,
// side by side with the same count written plainly:
//  - a paste into the answer editor of N pictures in one paragraph, each a
//    distinct tiny data: picture, in several spellings of the picture tag
//    (plain; a newline after '<'; a second src; a quote inside an unquoted
//    value before src; one picture named N times): the paste call itself
//    and the time until every picture is stored and shown;
//  - an answer file of N nested <div> opened as the viewer and the wizard
//    open one (TextEdit::loadHtml), and a paste of N nested <span>;
//  - each kind of element, 10,000 and 20,000 of it (and twice that), through
//    the walk (qthtml::boundNesting) and Qt's import as the viewer imports
//    an answer, with the walk's peak memory: the kinds whose import costs
//    more than linearly show a ratio near 4 for twice the count;
//  - a paste of one list of L items (numbered, bulleted) and the viewer's
//    open of an answer file of one, beside the same items as paragraphs;
//  - (--only listcost) what one list of 100 to 2,000 blocks costs Qt alone
//    beyond as many paragraphs, opened and pasted in a shown editor: the
//    list bound is the largest count whose cost stays within a few tens of
//    milliseconds.
// A step not done within the limit is reported as such. Built from an older
// tree, the same source measures its code.
//
// Usage: bench_html_import [--pictures N] [--nesting N] [--limit seconds]
//                          [--kinds N] [--lists L,L,...] [--only kinds|lists|listcost]
//        (default 20000 pictures, 100000 nested, 120 s, kinds 10000,
//        lists 20000,50000)
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTextEdit>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include "BenchSupport.h"
#include "app/Startup.h"
#include "capture/question/AnswerPaste.h"
#include "capture/question/TextEdit.h"
#include "platform/PictureDocument.h"
#include "support/EncodedPicture.h"
#include "ui/ModalRecorder.h"
#include "ui/QtHtml.h"

namespace {

QString tinyPicture(int i)
{
    QImage tiny(6, 6, QImage::Format_RGB32);
    tiny.fill(QColor(i % 256, (i / 256) % 256, 128));
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(testpages::encoded(tiny, "PNG").toBase64());
}

// `count` pictures in one paragraph, the tag of picture `i` written by
// `spell(i)`.
QString picturePage(int count, const std::function<QString(int)>& spell)
{
    QString html = QStringLiteral("<p>答案</p><p>");
    for (int i = 0; i < count; ++i)
        html += QString::number(i) + QLatin1Char(' ') + spell(i);
    return html + QStringLiteral("</p>");
}

QString nested(const QString& name, int depth)
{
    QString html;
    html.reserve(depth * (2 * name.size() + 6) + 16);
    for (int i = 0; i < depth; ++i)
        html += QLatin1Char('<') + name + QLatin1Char('>');
    html += QStringLiteral("深处");
    for (int i = 0; i < depth; ++i)
        html += QStringLiteral("</") + name + QLatin1Char('>');
    return html;
}

struct Editor {
    explicit Editor(const QString& user, const QString& question) : edit(nullptr)
    {
        QDir().mkpath(QStringLiteral("item/%1/%2").arg(user, question));
        edit.setPath(question);
        edit.resize(800, 600);
        edit.show();
        bench::waitUntil([] { return false; }, 200);  // shown and painted once
    }
    bool settled()
    {
        auto* document = qobject_cast<platform::PictureDocument*>(edit.textEdit()->document());
        return edit.paste()->writing().isEmpty() && document->readsPending() == 0;
    }
    TextEdit edit;
};

void pastePictures(const char* spelling, int count, const std::function<QString(int)>& spell, const QString& user,
                   int limitSeconds)
{
    static int pastes = 0;
    Editor editor(user, QStringLiteral("bench-spelling-%1").arg(++pastes));
    const QString html = picturePage(count, spell);
    const bench::Pauses p = bench::measurePauses([&] { bench::pasteHtml(*editor.edit.textEdit(), html); },
                                                 [&] { return editor.settled(); }, limitSeconds * 1000);
    if (p.doneMs < 0)
        std::printf("  %-34s %6d %14.0f %12s  (not done after %d s)\n", spelling, count, p.actionMs, "-", limitSeconds);
    else
        std::printf("  %-34s %6d %14.0f %12.2f\n", spelling, count, p.actionMs, p.doneMs / 1000.0);
    std::fflush(stdout);
}

void openNested(int depth, const QString& user)
{
    const QString question = QStringLiteral("bench-nested-answer");
    Editor editor(user, question);
    const QString file = QStringLiteral("item/%1/%2/answer_right.html").arg(user, question);
    QFile answer(file);
    if (!answer.open(QFile::WriteOnly))
        return;
    answer.write(
        (QStringLiteral("<html><body>") + nested(QStringLiteral("div"), depth) + QStringLiteral("</body></html>"))
            .toUtf8());
    answer.close();
    QElapsedTimer clock;
    clock.start();
    editor.edit.loadHtml(file);
    const double ms = clock.elapsed();
    std::printf("  %-34s %6d %14.0f\n", "answer file of nested <div>", depth, ms);
    std::fflush(stdout);
}

void pasteNested(int depth, const QString& user, int limitSeconds)
{
    Editor editor(user, QStringLiteral("bench-nested-paste"));
    const QString html = nested(QStringLiteral("span"), depth);
    const bench::Pauses p = bench::measurePauses([&] { bench::pasteHtml(*editor.edit.textEdit(), html); },
                                                 [&] { return editor.settled(); }, limitSeconds * 1000);
    std::printf("  %-34s %6d %14.0f\n", "paste of nested <span>", depth, p.actionMs);
    std::fflush(stdout);
}

// One kind of element: `count` of `piece` (%1: its number) between `before`
// and `after`.
struct Kind {
    const char* name;
    QString before;
    QString piece;
    QString after;
    QString page(int count) const
    {
        QString html = before;
        html.reserve(count * (piece.size() + 4) + 64);
        for (int i = 1; i <= count; ++i)
            html += piece.arg(i);
        return html + after;
    }
};

// Runs `work` in a child process: the ms it gives and the child's peak
// memory in MB beyond what it had when it began; negative ms: not done in
// `limitSeconds` (the child is stopped).
std::pair<double, double> inChild(const std::function<double()>& work, int limitSeconds)
{
    int pipes[2];
    if (pipe(pipes) != 0)
        return {-1, 0};
    const pid_t child = fork();
    if (child == 0) {
        close(pipes[0]);
        rusage before{};
        getrusage(RUSAGE_SELF, &before);
        double figures[2] = {work(), 0};
        rusage after{};
        getrusage(RUSAGE_SELF, &after);
        figures[1] = (after.ru_maxrss - before.ru_maxrss) / 1024.0;
        if (write(pipes[1], figures, sizeof figures) != sizeof figures)
            std::_Exit(1);
        std::_Exit(0);
    }
    close(pipes[1]);
    double figures[2] = {-1, 0};
    QElapsedTimer clock;
    clock.start();
    int status = 0;
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (clock.elapsed() > limitSeconds * 1000LL) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            close(pipes[0]);
            return {-1, 0};
        }
        usleep(20000);
    }
    if (read(pipes[0], figures, sizeof figures) != sizeof figures)
        figures[0] = -1;
    close(pipes[0]);
    return {figures[0], figures[1]};
}

// `work` giving its own time in ms.
std::function<double()> timed(const std::function<void()>& work)
{
    return [work] {
        QElapsedTimer clock;
        clock.start();
        work();
        return static_cast<double>(clock.elapsed());
    };
}

QString shownMs(double ms, int limitSeconds)
{
    return ms < 0 ? QStringLiteral(">%1 s").arg(limitSeconds) : QString::number(ms, 'f', 0);
}

// Each kind at `count` and twice that: the walk alone, the walk and Qt's
// import together, their ratio, and the walk's peak memory.
void measureKinds(int count, int limitSeconds)
{
    const Kind kinds[] = {
        {"items of one <ol>", "<ol>", "<li>第%1项</li>", "</ol>"},
        {"items of one <ul>, never closed", "<ul>", "<li>第%1项", "</ul>"},
        {"lists of one item each", "", "<ul><li>第%1项</li></ul>", ""},
        {"items each with a nested list", "<ul>", "<li>第%1项<ol><li>内</li></ol></li>", "</ul>"},
        {"items outside a list", "", "<li>第%1项</li>", ""},
        {"paragraphs", "", "<p>第%1段</p>", ""},
        {"headings", "", "<h3>第%1题</h3>", ""},
        {"divs", "", "<div>第%1块</div>", ""},
        {"spans in one paragraph", "<p>", "<span>第%1</span>", "</p>"},
        {"line breaks in one paragraph", "<p>", "第%1行<br>", "</p>"},
        {"rows of one table", "<table>", "<tr><td>第%1行</td></tr>", "</table>"},
        {"cells of one row", "<table><tr>", "<td>%1</td>", "</tr></table>"},
        {"tables of one cell", "", "<table><tr><td>第%1表</td></tr></table>", ""},
        {"terms of one <dl>", "<dl>", "<dt>第%1</dt><dd>义</dd>", "</dl>"},
        {"pictures, a paragraph each", "", "<p><img src=\"no%1.png\" width=6 height=6></p>", ""},
        {"pictures in one paragraph", "<p>", "<img src=\"no%1.png\" width=6 height=6>", "</p>"},
        {"one tag of many attributes", "<p", " a%1=x", ">字</p>"},
        {"lines of a <pre> in one item", "<ol><li><pre>", "第%1行\n", "</pre></li></ol>"},
        {"lines of a pre-wrap item", "<ol><li style=\"white-space:pre-wrap\">", "第%1行\n", "</li></ol>"},
        {"lines of items by a style sheet", "<style>li{white-space:pre-wrap}</style><ol><li>", "第%1行\n", "</li></ol>"},
        {"paragraph separators in one item", "<ol><li>", "第%1段&#8233;", "</li></ol>"},
        {"<b> after empty items", "<ol>", "<li></li><b>第%1</b>", "</ol>"},
        {"items of a blank under pre", "<ol>", "<li><pre> </pre>第%1", "</ol>"},
        {"items of text after an empty <div>", "<ol>", "<li><div></div>第%1", "</ol>"},
    };
    std::printf("%-34s %7s %9s %9s %9s %7s %9s\n", "kind (walk, then walk + Qt's import)", "count", "walk ms",
                "import ms", "x2 ms", "ratio", "walk MB");
    for (const Kind& kind : kinds) {
        double once = 0;
        for (const int n : {count, 2 * count}) {
            const QString page = kind.page(n);
            const auto walk = inChild(timed([&] { (void)qthtml::boundNesting(page); }), limitSeconds);
            const auto import = inChild(timed([&] {
                                            QTextDocument document;
                                            document.setHtml(qthtml::boundNesting(page));
                                        }),
                                        limitSeconds);
            if (n == count) {
                once = import.first;
                std::printf("%-34s %7d %9s %9s", kind.name, n, qPrintable(shownMs(walk.first, limitSeconds)),
                            qPrintable(shownMs(import.first, limitSeconds)));
            } else {
                const QString ratio = once > 0 && import.first >= 0 ? QString::number(import.first / once, 'f', 1)
                                                                    : QStringLiteral("-");
                std::printf(" %9s %7s %9.1f\n", qPrintable(shownMs(import.first, limitSeconds)), qPrintable(ratio),
                            walk.second);
            }
            std::fflush(stdout);
        }
    }
}

// The walk alone over one tag of `count` attributes (" a" each), without
// and with a tag edit (as a paste walks): its time and peak memory.
void measureAttributes(int count, int limitSeconds)
{
    const QString page = QStringLiteral("<p") + QStringLiteral(" a").repeated(count) + QStringLiteral(">字</p>");
    qthtml::Edits edits;
    edits.startTag = [](qthtml::StartTag&) {};
    const auto plain = inChild(timed([&] { (void)qthtml::boundNesting(page); }), limitSeconds);
    const auto edited = inChild(timed([&] { (void)qthtml::rewritten(page, qthtml::kMaxDepth, edits); }), limitSeconds);
    std::printf("one tag of %d attributes (%.0f MB of UTF-16): walk %s ms, %.0f MB more; with a tag edit %s ms, "
                "%.0f MB more\n",
                count, page.size() * 2 / 1048576.0, qPrintable(shownMs(plain.first, limitSeconds)), plain.second,
                qPrintable(shownMs(edited.first, limitSeconds)), edited.second);
    std::fflush(stdout);
}

// What one list of `count` items costs Qt beyond `count` paragraphs in a
// shown editor of the answer box's width: the import (setHtml) and a paste
// at the cursor (insertHtml), each with its layout, the best of three runs.
// The list bound (qthtml::kMaxListItems) is the largest count whose extra
// cost stays within a few tens of milliseconds.
void measureListCost(const std::vector<int>& counts)
{
    const auto best = [](const QString& html, bool paste) {
        double fastest = -1;
        for (int run = 0; run < 3; ++run) {
            QTextEdit edit;
            edit.resize(800, 600);
            edit.show();
            QApplication::processEvents();
            QElapsedTimer clock;
            clock.start();
            if (paste)
                edit.insertHtml(html);
            else
                edit.setHtml(html);
            QApplication::processEvents();
            const double ms = clock.nsecsElapsed() / 1e6;
            fastest = fastest < 0 ? ms : std::min(fastest, ms);
        }
        return fastest;
    };
    std::printf("%-22s %6s %11s %11s %11s %11s %11s %11s\n", "one list, Qt alone", "blocks", "open list", "open paras",
                "extra", "paste list", "paste paras", "extra");
    for (const int count : counts) {
        const QString list = Kind{"", "<ol>", "<li>第%1项：答案</li>", "</ol>"}.page(count);
        const QString paragraphs = Kind{"", "", "<p>第%1项：答案</p>", ""}.page(count);
        const double open = best(list, false);
        const double openParagraphs = best(paragraphs, false);
        const double paste = best(list, true);
        const double pasteParagraphs = best(paragraphs, true);
        std::printf("%-22s %6d %11.1f %11.1f %11.1f %11.1f %11.1f %11.1f\n", "", count, open, openParagraphs,
                    open - openParagraphs, paste, pasteParagraphs, paste - pasteParagraphs);
        std::fflush(stdout);
    }
}

// An answer file of `html` opened in the viewer's editor: the load call.
double openAnswer(const QString& html, const QString& user, const QString& question)
{
    Editor editor(user, question);
    const QString file = QStringLiteral("item/%1/%2/answer_right.html").arg(user, question);
    QFile answer(file);
    if (!answer.open(QFile::WriteOnly))
        return -1;
    answer.write(html.toUtf8());
    answer.close();
    QElapsedTimer clock;
    clock.start();
    editor.edit.loadHtml(file);
    return clock.elapsed();
}

// A paste of `html` into the answer editor: the paste call.
double pasteInto(const QString& html, const QString& user, const QString& question, int limitSeconds)
{
    Editor editor(user, question);
    const bench::Pauses p = bench::measurePauses([&] { bench::pasteHtml(*editor.edit.textEdit(), html); },
                                                 [&] { return editor.settled(); }, limitSeconds * 1000);
    return p.actionMs;
}

// One list of `count` items pasted and opened, beside `count` paragraphs.
void measureLists(int count, const QString& user, int limitSeconds)
{
    const Kind kinds[] = {
        {"paragraphs", "<html><body>", "<p>第%1项：答案</p>", "</body></html>"},
        {"one numbered list", "<html><body><ol>", "<li>第%1项：答案</li>", "</ol></body></html>"},
        {"one bulleted list", "<html><body><ul>", "<li>第%1项：答案</li>", "</ul></body></html>"},
    };
    for (const Kind& kind : kinds) {
        const QString page = kind.page(count);
        static int runs = 0;
        ++runs;
        const auto paste = inChild(
            [&] { return pasteInto(page, user, QStringLiteral("bench-list-paste-%1").arg(runs), limitSeconds); },
            limitSeconds);
        const auto open = inChild(
            [&] { return openAnswer(page, user, QStringLiteral("bench-list-open-%1").arg(runs)); }, limitSeconds);
        std::printf("  %-32s %6d %14s %14s\n", kind.name, count, qPrintable(shownMs(paste.first, limitSeconds)),
                    qPrintable(shownMs(open.first, limitSeconds)));
        std::fflush(stdout);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    int pictures = 20000;
    int depth = 100000;
    int limitSeconds = 120;
    int kindCount = 10000;
    std::vector<int> listCounts = {20000, 50000};
    QString only;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--kinds") == 0) {
            kindCount = std::max(1, std::atoi(argv[i + 1]));
        } else if (std::strcmp(argv[i], "--lists") == 0) {
            listCounts.clear();
            for (const QString& n : QString::fromLatin1(argv[i + 1]).split(QLatin1Char(',')))
                listCounts.push_back(std::max(1, n.toInt()));
        } else if (std::strcmp(argv[i], "--only") == 0) {
            only = QString::fromLatin1(argv[i + 1]);
        } else if (std::strcmp(argv[i], "--pictures") == 0)
            pictures = std::max(1, std::atoi(argv[i + 1]));
        else if (std::strcmp(argv[i], "--nesting") == 0)
            depth = std::max(1, std::atoi(argv[i + 1]));
        else if (std::strcmp(argv[i], "--limit") == 0)
            limitSeconds = std::max(1, std::atoi(argv[i + 1]));
    }
    QTemporaryDir appData;
    bench::useOffscreenAndPrivateData(appData);
    QApplication app(argc, argv);
    createDataFolders();
    bench::loginBuiltInUser();
    ModalRecorder modals;  // the message about pictures not kept never blocks
    const QString user = QString::fromStdString(AppContext::instance()->user_folder);

    if (only.isEmpty() || only == QLatin1String("kinds")) {
        measureKinds(kindCount, limitSeconds);
        measureAttributes(25 * 1024 * 1024, limitSeconds);
    }
    if (only == QLatin1String("listcost"))
        measureListCost({100, 200, 400, 700, 1000, 1500, 2000});
    if (only.isEmpty() || only == QLatin1String("lists")) {
        std::printf("%-34s %6s %14s %14s\n", "one list of many items", "items", "paste call ms", "open ms");
        for (const int count : listCounts)
            measureLists(count, user, limitSeconds);
    }
    if (!only.isEmpty()) {
        std::fflush(nullptr);
        std::_Exit(0);
    }

    std::printf("%-36s %6s %14s %12s\n", "pictures in one paragraph", "count", "paste call ms", "all shown s");
    const QString one = tinyPicture(0);
    const struct {
        const char* name;
        std::function<QString(int)> spell;
    } spellings[] = {
        {"plain <img src=\"...\">", [](int i) { return QStringLiteral("<img src=\"%1\">").arg(tinyPicture(i)); }},
        {"newline after '<'", [](int i) { return QStringLiteral("<\nimg src=\"%1\">").arg(tinyPicture(i)); }},
        {"a second src", [](int i) { return QStringLiteral("<img src=\"x.png\" src=\"%1\">").arg(tinyPicture(i)); }},
        {"quote in an unquoted value",
         [](int i) { return QStringLiteral("<img alt=a\"b src=\"%1\">").arg(tinyPicture(i)); }},
        {"one picture named each time", [one](int) { return QStringLiteral("<img src=\"%1\">").arg(one); }},
    };
    for (const auto& s : spellings)
        pastePictures(s.name, pictures, s.spell, user, limitSeconds);

    std::printf("%-36s %6s %14s\n", "nesting", "depth", "call ms");
    openNested(depth, user);
    pasteNested(depth, user, limitSeconds);
    std::fflush(nullptr);
    // A store of the last paste may still run: leave without waiting for it.
    std::_Exit(0);
}
