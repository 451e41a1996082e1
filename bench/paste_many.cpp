// A paste of many small pictures into the answer editor: the time until every
// picture is stored in the question's folder and shown, and the longest
// pause of the window's event loop meanwhile (the longest time between two
// turns of a 1 ms timer), for pastes of HTML naming N distinct tiny data:
// pictures (as a copied web page or document with many formula pictures or
// icons brings them), each in a paragraph of its own and all in one
// paragraph, and how long the paste call itself took. A paste not
// done within the limit is reported as such, with the longest pause until
// then. Built from an older tree, the same
// source measures its code.
//
// With --text, pastes of `count` short paragraphs of text instead (a page
// copied from a long document): done once the answer is laid out to its
// last line.
//
// Usage: bench_paste_many [count ...] [--limit seconds] [--text]
//        (default 200 2000 5000 10000 20000, 240 s)
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextLayout>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "BenchSupport.h"
#include "app/Startup.h"
#include "capture/question/AnswerPaste.h"
#include "capture/question/TextEdit.h"
#include "platform/PictureDocument.h"
#include "support/EncodedPicture.h"
#include "ui/ModalRecorder.h"

namespace {

// `count` distinct 6x6 PNG pictures as data: URLs in one HTML page, each in
// a paragraph of its own or all in one paragraph (a line of formula
// pictures, a document's icons in one table cell).
QString tinyPictures(int count, bool oneParagraph)
{
    QString html = QStringLiteral("<p>答案</p>");
    if (oneParagraph)
        html += QStringLiteral("<p>");
    for (int i = 0; i < count; ++i) {
        QImage tiny(6, 6, QImage::Format_RGB32);
        tiny.fill(QColor(i % 256, (i / 256) % 256, 128));
        const QByteArray bytes = testpages::encoded(tiny, "PNG");
        const QString picture = QStringLiteral("%1 <img src=\"data:image/png;base64,%2\"/>")
                                    .arg(i)
                                    .arg(QString::fromLatin1(bytes.toBase64()));
        html += oneParagraph ? picture : QStringLiteral("<p>") + picture + QStringLiteral("</p>");
    }
    if (oneParagraph)
        html += QStringLiteral("</p>");
    return html;
}

// `count` short paragraphs, as the answer-open bench writes them.
QString paragraphs(int count)
{
    QString html;
    for (int i = 0; i < count; ++i)
        html += QStringLiteral("<p>第 %1 段：对称轴 x=1，顶点在第一象限 the words of a copied page</p>").arg(i);
    return html;
}

struct Figures {
    double seconds = -1;  // negative: not done within the limit
    double longestMs = 0;
    double pasteMs = 0;  // the paste call itself
};

// Pastes `html` into `editor` from a timer (as a key press would) and turns
// the event loop until every picture is stored and read, or `limitMs` passed.
Figures measurePaste(TextEdit& editor, const QString& html, int limitMs)
{
    auto* document = qobject_cast<platform::PictureDocument*>(editor.textEdit()->document());
    const auto settled = [&] {
        return editor.paste()->writing().isEmpty() && document->readsPending() == 0 &&
               document->lastBlock().layout()->lineCount() > 0;
    };
    const bench::Pauses p = bench::measurePauses(
        [&] { bench::pasteHtml(*editor.textEdit(), html); },
        [&] {
            if (!settled())
                return false;
            editor.textEdit()->viewport()->repaint();  // what shows is read and laid out
            return settled();
        },
        limitMs);
    Figures f;
    f.longestMs = p.longestMs;
    f.pasteMs = p.actionMs;
    if (p.doneMs >= 0)
        f.seconds = p.doneMs / 1000.0;
    return f;
}

// One paste of `count` pictures into a question of its own, its figures
// printed; false when it was not done within the limit.
bool pasteInto(int count, bool oneParagraph, bool text, const QString& user, int limitSeconds)
{
    const QString question =
        QStringLiteral("bench-paste-%1-%2-%3").arg(count).arg(oneParagraph ? 1 : 0).arg(text ? 1 : 0);
    QDir().mkpath(QStringLiteral("item/%1/%2").arg(user, question));
    const QString html = text ? paragraphs(count) : tinyPictures(count, oneParagraph);
    const char* const layout = text           ? "  paragraphs of text"
                               : oneParagraph ? "  all in one paragraph"
                                              : "  a paragraph each";
    TextEdit editor(nullptr);
    editor.setPath(question);
    editor.resize(800, 600);
    editor.show();
    bench::waitUntil([] { return false; }, 200);  // shown and painted once
    const Figures f = measurePaste(editor, html, limitSeconds * 1000);
    const int files = static_cast<int>(
        QDir(QStringLiteral("item/%1/%2").arg(user, question)).entryList(QDir::Files | QDir::NoDotAndDotDot).size());
    if (f.seconds < 0)
        std::printf("%-40s %6d %9s %12.0f %14.0f  (not done after %d s; %d files)\n", layout, count, "-", f.longestMs,
                    f.pasteMs, limitSeconds, files);
    else
        std::printf("%-40s %6d %9.2f %12.0f %14.0f  (%d files, %d blocks)\n", layout, count, f.seconds, f.longestMs,
                    f.pasteMs, files, editor.textEdit()->document()->blockCount());
    std::fflush(stdout);
    return f.seconds >= 0;
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<int> counts;
    int limitSeconds = 240;
    bool text = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--text") == 0)
            text = true;
        else if (std::strcmp(argv[i], "--limit") == 0 && i + 1 < argc)
            limitSeconds = std::max(1, std::atoi(argv[++i]));
        else
            counts.push_back(std::max(1, std::atoi(argv[i])));
    }
    if (counts.empty())
        counts = {200, 2000, 5000, 10000, 20000};
    QTemporaryDir appData;
    bench::useOffscreenAndPrivateData(appData);
    QApplication app(argc, argv);
    createDataFolders();
    bench::loginBuiltInUser();
    ModalRecorder modals;  // the message about pictures not kept never blocks
    const QString user = QString::fromStdString(AppContext::instance()->user_folder);

    std::printf("%-40s %6s %9s %12s %14s\n",
                text ? "paste of short paragraphs" : "paste of distinct tiny data: pictures", text ? "paras" : "pics",
                "seconds", "longest ms", "paste call ms");
    for (const bool oneParagraph : {false, true}) {
        if (text && oneParagraph)
            break;
        for (int count : counts) {
            if (!pasteInto(count, oneParagraph, text, user, limitSeconds)) {
                // The old code may still be storing: leave without waiting for it.
                std::fflush(nullptr);
                std::_Exit(0);
            }
        }
    }
    return 0;
}
