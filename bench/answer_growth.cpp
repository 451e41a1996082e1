// How much larger Qt writes an answer from another tool than it was
// (QTextDocument::setHtml, then toHtml, as the answer editor reads and a
// save writes it), and the compact form a save falls back on
// (compacthtml::compact), for shapes of repeated units at doubling sizes.
// The growth is per unit (the same at every size); the second write of Qt's
// own HTML is the same as the first but for lists (a few percent), and the
// third is the second.
//
// Usage: bench_answer_growth [bytes]   (default 25000, doubled three times)
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTextDocument>

#include <cstdio>
#include <cstdlib>

#include "BenchSupport.h"
#include "ui/CompactHtml.h"

namespace {

QString qtHtml(const QString& html)
{
    QTextDocument document;
    document.setUndoRedoEnabled(false);
    document.setHtml(html);
    return document.toHtml(QByteArrayLiteral("utf-8"));
}

}  // namespace

int main(int argc, char** argv)
{
    const int start = argc > 1 ? std::max(100, std::atoi(argv[1])) : 25000;
    QTemporaryDir appData;
    bench::useOffscreenAndPrivateData(appData);
    QGuiApplication app(argc, argv);
    const struct {
        const char* name;
        const char* unit;
    } shapes[] = {
        {"text", "ab "},
        {"quotes and >", "\"a\">"},
        {"line breaks", "a<br>"},
        {"spans", "<b>a</b><i>b</i>"},
        {"paragraphs", "<p>a</p>"},
        {"open paragraphs", "<p>a"},
        {"list items", "<li>a"},
        {"table cells", "<td>a"},
        {"header cells", "<th>a"},
        {"headings", "<h1>a</h1>"},
    };
    std::printf("%-16s %9s %10s %8s %8s %8s\n", "shape", "bytes", "Qt bytes", "growth", "again", "compact");
    for (const auto& shape : shapes) {
        for (int size = start; size <= start * 8; size *= 2) {
            QString body;
            while (body.size() < size)
                body += QString::fromUtf8(shape.unit);
            const QByteArray in = (QStringLiteral("<html><body>") + body + QStringLiteral("</body></html>")).toUtf8();
            const QByteArray out = qtHtml(QString::fromUtf8(in)).toUtf8();
            const QByteArray again = qtHtml(QString::fromUtf8(out)).toUtf8();
            const QByteArray compact = compacthtml::compact(out);
            std::printf("%-16s %9d %10d %8.2f %8.3f %8.2f\n", shape.name, in.size(), out.size(),
                        double(out.size()) / in.size(), double(again.size()) / out.size(),
                        double(compact.size()) / in.size());
            std::fflush(stdout);
        }
    }
    return 0;
}
