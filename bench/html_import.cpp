// What Qt's HTML import costs the window for pages written to make it slow,
// side by side with the same count written plainly:
//  - a paste into the answer editor of N pictures in one paragraph, each a
//    distinct tiny data: picture, in several spellings of the picture tag
//    (plain; a newline after '<'; a second src; a quote inside an unquoted
//    value before src; one picture named N times): the paste call itself
//    and the time until every picture is stored and shown;
//  - an answer file of N nested <div> opened as the viewer and the wizard
//    open one (TextEdit::loadHtml), and a paste of N nested <span>.
// A step not done within the limit is reported as such. Built from an older
// tree, the same source measures its code.
//
// Usage: bench_html_import [--pictures N] [--nesting N] [--limit seconds]
//        (default 20000 pictures, 100000 nested, 120 s)
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTextEdit>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "BenchSupport.h"
#include "app/Startup.h"
#include "capture/question/AnswerPaste.h"
#include "capture/question/TextEdit.h"
#include "platform/PictureDocument.h"
#include "support/EncodedPicture.h"
#include "ui/ModalRecorder.h"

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

}  // namespace

int main(int argc, char** argv)
{
    int pictures = 20000;
    int depth = 100000;
    int limitSeconds = 120;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--pictures") == 0)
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
