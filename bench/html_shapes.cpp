// Which shapes of HTML cost Qt more than linearly, found by running Qt:
// pages generated from a grammar of what Qt's HTML reader reads, each
// shape's size doubled from a few KiB up to the answer bound (16 MiB), each
// page passed through the walk every reader of outside HTML uses
// (qthtml::boundNesting) and imported and laid out as the answer editor
// shows it (its width, its wrapping at word boundaries or anywhere).
//
// The grammar: a container (p, div, list items, table cells with and
// without rows, pre, white-space modes on an element and by a style sheet,
// inline elements, headings, definitions) holding N of a fragment (words,
// lines, breaks, paragraphs, items, empty items before an element, lists,
// tables, rows, cells, pictures, entities, paragraph separators, rules,
// runs of letters, digits, base64 and joined words without a break), N of
// the container each holding one fragment, and each container nested N
// deep. The size of a page doubles with N.
//
// Each step runs in a child process and is timed in that process's CPU
// time (import: the walk and Qt's import; layout: the document's layout at
// the editor's width), so the figures hold on a busy machine. A shape
// stops doubling at 16 MiB or once a step took more than the step limit;
// a step whose child used eight times the limit in CPU time is stopped and
// counted as that long. Every shape whose cost grew more than 2.3 times per
// doubling over its last two measurable doublings (the first step at least
// 40 ms) is reported as growing; beside it, the cost per MiB against
// paragraphs at their largest size.
//
// Usage: bench_html_shapes [--limit seconds] [--jobs N] [--match text]
//                          [--max-mib N] [--all]
//        (default 0.4 s per step, 4 children at once, every shape; --all
//        prints every shape, not only the growing ones)
#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QElapsedTimer>
#include <QTextDocument>
#include <QTextOption>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <vector>

#include "BenchSupport.h"
#include "ui/QtHtml.h"

namespace {

using bench::kEditorWidth;
constexpr int kAnswerBound = 16 * 1024 * 1024;

// The CPU time a child used so far (from /proc), in ms.
double childCpuMs(pid_t child)
{
    std::FILE* stat = std::fopen(QStringLiteral("/proc/%1/stat").arg(child).toLatin1().constData(), "r");
    if (!stat)
        return 0;
    char line[1024] = {};
    const std::size_t got = std::fread(line, 1, sizeof line - 1, stat);
    std::fclose(stat);
    // Fields 14 and 15 (user and system ticks) follow the command's ')'.
    const char* at = std::strrchr(line, ')');
    if (got == 0 || !at)
        return 0;
    unsigned long user = 0;
    unsigned long system = 0;
    if (std::sscanf(at + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &user, &system) != 2)
        return 0;
    return static_cast<double>(user + system) * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
}

using bench::cpuMs;

// A page of the grammar: `before`, `count` units (each `unit` with %1 its
// number), `after`.
struct Shape {
    QString name;
    std::function<QString(int count)> page;
};

QString repeated(const QString& unit, int count)
{
    QString html;
    html.reserve(count * (unit.size() + 6));
    const bool numbered = unit.contains(QLatin1String("%1"));
    for (int i = 1; i <= count; ++i)
        html += numbered ? unit.arg(i) : unit;
    return html;
}

struct Container {
    const char* name;
    const char* open;
    const char* close;
};

struct Fragment {
    const char* name;
    const char* unit;
};

const Container kContainers[] = {
    {"body", "", ""},
    {"<p>", "<p>", "</p>"},
    {"<div>", "<div>", "</div>"},
    {"<ul><li>", "<ul><li>", "</li></ul>"},
    {"<ol><li> (pre-wrap)", "<ol><li style=\"white-space:pre-wrap\">", "</li></ol>"},
    {"<table><tr><td>", "<table><tr><td>", "</td></tr></table>"},
    {"<td> without row", "<td>", "</td>"},
    {"<tr> without table", "<tr><td>", "</td></tr>"},
    {"<pre>", "<pre>", "</pre>"},
    {"<p> pre-line", "<p style=\"white-space:pre-line\">", "</p>"},
    {"<p> nowrap", "<p style=\"white-space:nowrap\">", "</p>"},
    {"<span> nowrap", "<p><span style=\"white-space:nowrap\">", "</span></p>"},
    {"sheet li pre-wrap", "<style>li{white-space:pre-wrap}</style><ul><li>", "</li></ul>"},
    {"sheet * pre", "<style>*{white-space:pre}</style><div>", "</div>"},
    {"<span>", "<span style=\"color:#c00\">", "</span>"},
    {"<b><font>", "<b><font size=4>", "</font></b>"},
    {"<h3>", "<h3>", "</h3>"},
    {"<dl><dd>", "<dl><dd>", "</dd></dl>"},
    {"<blockquote>", "<blockquote>", "</blockquote>"},
};

const Fragment kFragments[] = {
    {"words", "词%1 word "},
    {"lines", "第%1行\n"},
    {"breaks", "x%1<br>"},
    {"paragraphs", "<p>段%1</p>"},
    {"divs", "<div>块%1</div>"},
    {"items", "<li>项%1</li>"},
    {"empty item, then <b>", "<li></li><b>x%1</b>"},
    {"item, empty div, text", "<li><div></div>词%1"},
    {"one-item lists", "<ul><li>项%1</li></ul>"},
    {"tables", "<table><tr><td>表%1</td></tr></table>"},
    {"items holding a table", "<li><table><tr><td>表%1</td></tr></table></li>"},
    {"rows", "<tr><td>行%1</td></tr>"},
    {"cells", "<td>%1</td>"},
    {"cells holding a list", "<tr><td><ul><li>%1</li></ul></td></tr>"},
    {"pictures", "<img src=\"no%1.png\" width=4 height=4>"},
    {"entities", "&amp;&lt;&nbsp;&#x3000;%1 "},
    {"paragraph separators", "x%1&#8233;"},
    {"rules", "<hr>"},
    {"spans", "<span style=\"font-weight:bold\">%1</span>"},
    {"letters, no break", "abcdefgh"},
    {"digits, no break", "31415926"},
    {"base64, no break", "QUJD+/9z"},
    {"words joined by &nbsp;", "ab&nbsp;"},
    {"( a, no break", "( a"},
};

const char* const kNested[] = {"table", "div", "ul", "blockquote", "span", "td", "li", "dl"};

std::vector<Shape> grammar()
{
    std::vector<Shape> shapes;
    for (const Container& c : kContainers) {
        for (const Fragment& f : kFragments) {
            const QString open = QString::fromUtf8(c.open);
            const QString close = QString::fromUtf8(c.close);
            const QString unit = QString::fromUtf8(f.unit);
            shapes.push_back({QStringLiteral("%1 holding N %2").arg(QString::fromUtf8(c.name), QString::fromUtf8(f.name)),
                              [open, close, unit](int n) { return open + repeated(unit, n) + close; }});
            if (*c.open == 0)
                continue;
            shapes.push_back({QStringLiteral("N %1 each holding %2").arg(QString::fromUtf8(c.name), QString::fromUtf8(f.name)),
                              [open, close, unit](int n) { return repeated(open + unit + close, n); }});
        }
    }
    for (const char* name : kNested) {
        const QString tag = QString::fromLatin1(name);
        const QString open = tag == QLatin1String("table") ? QStringLiteral("<table><tr><td>x")
                                                           : QStringLiteral("<%1>x").arg(tag);
        const QString close =
            tag == QLatin1String("table") ? QStringLiteral("</td></tr></table>") : QStringLiteral("</%1>").arg(tag);
        shapes.push_back({QStringLiteral("%1 nested N deep").arg(tag),
                          [open, close](int n) { return repeated(open, n) + QStringLiteral("深") + repeated(close, n); }});
    }
    shapes.push_back({QStringLiteral("tables nested 3 deep, N of them"), [](int n) {
                          return repeated(QStringLiteral("<table><tr><td><table><tr><td><table><tr><td>%1</td></tr>"
                                                         "</table></td></tr></table></td></tr></table>"),
                                          n);
                      }});
    return shapes;
}

// One step's figures; negative import: not done within the hard limit.
struct Figures {
    double importMs = -1;
    double layoutMs = -1;
    double total() const { return importMs + layoutMs; }
};

// Runs in the child: the walk, Qt's import and the layout.
Figures measure(const QString& page)
{
    Figures f;
    const double start = cpuMs();
    QTextDocument document;
    bench::wrapAsEditor(document);
    document.setHtml(qthtml::boundNesting(page));
    f.importMs = cpuMs() - start;
    const double laid = cpuMs();
    document.setTextWidth(kEditorWidth);
    (void)document.documentLayout()->documentSize();
    f.layoutMs = cpuMs() - laid;
    return f;
}

// A shape being doubled: its steps so far.
struct Run {
    const Shape* shape = nullptr;
    int count = 16;
    int bytes = 0;
    std::vector<std::pair<int, Figures>> steps;  // page size in bytes (UTF-8), figures
    bool finished = false;
    pid_t child = -1;
    int pipe = -1;
    QElapsedTimer clock;
};

class Bench {
public:
    Bench(double limitSeconds, int jobs, long maxBytes) : limit_(limitSeconds), jobs_(jobs), maxBytes_(maxBytes) {}

    void run(std::vector<Run>& runs)
    {
        std::size_t next = 0;
        std::vector<Run*> active;
        while (next < runs.size() || !active.empty()) {
            while (static_cast<int>(active.size()) < jobs_ && next < runs.size()) {
                start(runs[next]);
                active.push_back(&runs[next++]);
            }
            usleep(5000);
            for (auto it = active.begin(); it != active.end();) {
                Run& r = **it;
                if (poll(r)) {
                    if (!r.finished) {
                        start(r);
                        ++it;
                    } else {
                        it = active.erase(it);
                    }
                } else {
                    ++it;
                }
            }
        }
    }

private:
    void start(Run& r)
    {
        const QString page = r.shape->page(r.count);
        r.bytes = page.toUtf8().size();
        int pipes[2];
        if (::pipe(pipes) != 0) {
            r.finished = true;
            return;
        }
        const pid_t child = fork();
        if (child == 0) {
            close(pipes[0]);
            const Figures f = measure(page);
            const double out[2] = {f.importMs, f.layoutMs};
            if (write(pipes[1], out, sizeof out) != sizeof out)
                std::_Exit(1);
            std::_Exit(0);
        }
        close(pipes[1]);
        r.child = child;
        r.pipe = pipes[0];
        r.clock.start();
    }

    // Whether the step of `r` ended (then the next is due or the shape is done).
    bool poll(Run& r)
    {
        if (r.child < 0)
            return true;
        int status = 0;
        Figures f;
        if (waitpid(r.child, &status, WNOHANG) == 0) {
            if (childCpuMs(r.child) < 8000 * limit_ && r.clock.elapsed() < static_cast<qint64>(120000 * limit_))
                return false;
            kill(r.child, SIGKILL);
            waitpid(r.child, &status, 0);
        } else {
            double in[2] = {-1, -1};
            if (read(r.pipe, in, sizeof in) == sizeof in) {
                f.importMs = in[0];
                f.layoutMs = in[1];
            }
        }
        close(r.pipe);
        r.child = -1;
        r.steps.push_back({r.bytes, f});
        const bool stopped = f.importMs < 0;
        if (stopped || f.total() > 1000 * limit_ || r.bytes * 2L > maxBytes_)
            r.finished = true;
        else
            r.count *= 2;
        return true;
    }

    double limit_;
    int jobs_;
    long maxBytes_;
};

// The growth per doubling over the last two doublings whose first step was
// measurable (their geometric mean, less moved by one noisy step), else
// over the last one; a stopped step counts as eight times the limit.
double growth(const Run& r, double limitSeconds)
{
    const auto cost = [limitSeconds](const Figures& f) { return f.importMs < 0 ? 8000 * limitSeconds : f.total(); };
    // Past the limit at its smallest size (a page of a few hundred bytes):
    // reported as growing beyond measure.
    if (r.steps.size() == 1 && cost(r.steps.front().second) > 1000 * limitSeconds)
        return 99;
    for (std::size_t k = r.steps.size(); k-- > 2;) {
        const double before = cost(r.steps[k - 2].second);
        if (before >= 40)
            return std::sqrt(cost(r.steps[k].second) / before);
    }
    for (std::size_t k = r.steps.size(); k-- > 1;) {
        const double before = cost(r.steps[k - 1].second);
        if (before >= 40)
            return cost(r.steps[k].second) / before;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    double limitSeconds = 0.4;
    int jobs = 4;
    long maxBytes = kAnswerBound;
    bool all = false;
    QString match;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--all") == 0)
            all = true;
        else if (i + 1 < argc && std::strcmp(argv[i], "--limit") == 0)
            limitSeconds = std::max(0.05, std::atof(argv[++i]));
        else if (i + 1 < argc && std::strcmp(argv[i], "--jobs") == 0)
            jobs = std::max(1, std::atoi(argv[++i]));
        else if (i + 1 < argc && std::strcmp(argv[i], "--match") == 0)
            match = QString::fromUtf8(argv[++i]);
        else if (i + 1 < argc && std::strcmp(argv[i], "--max-mib") == 0)
            maxBytes = std::max(1L, std::atol(argv[++i])) * 1024 * 1024;
    }
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    (void)measure(QStringLiteral("<p>字 <b>x</b></p><table><tr><td>y</td></tr></table>"));  // fonts loaded once

    const std::vector<Shape> shapes = grammar();
    std::vector<Run> runs;
    Shape paragraphs{QStringLiteral("paragraphs (the measure)"), [](int n) { return repeated(QStringLiteral("<p>第%1段</p>"), n); }};
    runs.push_back(Run());
    runs.back().shape = &paragraphs;
    for (const Shape& s : shapes) {
        if (!match.isEmpty() && !s.name.contains(match, Qt::CaseInsensitive))
            continue;
        runs.push_back(Run());
        runs.back().shape = &s;
    }
    QElapsedTimer clock;
    clock.start();
    Bench(limitSeconds, jobs, maxBytes).run(runs);

    // Paragraphs' CPU ms per MiB at their largest measured size.
    const auto perMiB = [](const std::pair<int, Figures>& step) {
        return step.second.importMs < 0 ? -1.0 : step.second.total() / (step.first / 1048576.0);
    };
    const double paragraphPerMiB = perMiB(runs.front().steps.back());
    std::printf("%-58s %9s %9s %9s %7s %8s\n", "shape (walk, import, layout at the editor's width)", "KiB",
                "import", "layout", "x2", "/para");
    int growing = 0;
    for (const Run& r : runs) {
        const double g = growth(r, limitSeconds);
        const bool grows = g > 2.3;
        growing += grows ? 1 : 0;
        if (!grows && !all)
            continue;
        const auto& last = r.steps.back();
        const double ratio = perMiB(last) < 0 || paragraphPerMiB <= 0 ? -1 : perMiB(last) / paragraphPerMiB;
        std::printf("%-58s %9d %9s %9.0f %7.2f %8.1f%s\n", qPrintable(r.shape->name.left(58)), last.first / 1024,
                    last.second.importMs < 0 ? "stopped" : qPrintable(QString::number(last.second.importMs, 'f', 0)),
                    last.second.layoutMs, g, ratio, grows ? "  GROWS" : "");
    }
    std::printf("%d of %zu shapes grow more than 2.3x per doubling (%.0f s, step limit %.1f s)\n", growing,
                runs.size(), clock.elapsed() / 1000.0, limitSeconds);
    std::fflush(stdout);
    std::_Exit(0);
}
