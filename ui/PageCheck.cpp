// The child side of pageheight::measure and the parent's wait for it.
#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryFile>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextImageFormat>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/BoundedChild.h"
#include "platform/PictureDocument.h"
#include "platform/Programs.h"
#include "ui/AwaitTask.h"
#include "ui/PageHeight.h"

namespace pageheight {
namespace {

constexpr int kTooTall = 3;
constexpr int kBadCall = 2;
// Qt's import of the largest answer takes about 2 GB.
constexpr quint64 kChildHeadroomBytes = quint64(6) << 30;
// The child's own end, should the parent be gone.
constexpr int kChildMostMs = 30 * 60 * 1000;
// Blocks laid out between two looks at the height.
constexpr int kBlocksPerLook = 2000;

// The child's document reads nothing: a picture the page does not size is
// laid out as a dot; the heights the pictures declare are added after.
class DotsDocument : public QTextDocument {
protected:
    QVariant loadResource(int type, const QUrl&) override
    {
        if (type == QTextDocument::ImageResource) {
            QImage dot(1, 1, QImage::Format_ARGB32);
            dot.fill(Qt::transparent);
            return dot;
        }
        return QString::fromLatin1("");
    }
};

bool passed(qreal y)
{
    return y > kMostMeasuredHeight || y < -1;
}

// Lays the document out a slice of blocks at a time and stops as soon as a
// block ends beyond kMostMeasuredHeight (not far beyond, Qt's layout does
// not end).
bool layOutWithin(QTextDocument& document)
{
    QAbstractTextDocumentLayout* layout = document.documentLayout();
    int count = 0;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (++count % kBlocksPerLook == 0 && passed(layout->blockBoundingRect(block).bottom()))
            return false;
    }
    const QSizeF size = layout->documentSize();
    return !passed(size.height()) && !passed(size.width());
}

// measure() through awaitTask, at most kNarrowWidth wide.
Verdict measureAwaited(Page& page, qreal width, const QFont& font, qreal above)
{
    page.width = judgedWidth(width);
    page.font = font;
    page.above = above;
    Verdict verdict = Verdict::Unmeasured;
    awaitTask([&page, &verdict] { verdict = measure(page); });
    return verdict;
}

}  // namespace

int timeoutFor(const QString& html)
{
    return 10000 + static_cast<int>(qint64(html.size()) * 5000 / (1024 * 1024));
}

Verdict judge(const QString& html, qreal width, const QFont& font, qreal above)
{
    if (html.size() > kMostEstimatedChars)
        return judgeImported(nullptr, html, width, font, above);
    // A document that reads no file through Qt (a style sheet a <link>
    // names) and is never laid out: only Qt's import of the page.
    platform::PictureDocument scratch;
    scratch.setDefaultFont(font);
    scratch.setHtml(html);
    return judgeImported(&scratch, html, width, font, above);
}

Verdict judgeText(const QString& text, qreal width, const QFont& font, qreal above)
{
    if (text.size() <= kMostEstimatedChars) {
        QTextDocument lines;
        lines.setDefaultFont(font);
        lines.setPlainText(text);
        if (above + heightBound(lines) <= kMostHeight)
            return Verdict::Fits;
    }
    Page page;
    page.html = text;
    page.plain = true;
    return measureAwaited(page, width, font, above);
}

Verdict judgeImported(const QTextDocument* imported, const QString& html, qreal width, const QFont& font, qreal above,
                      qreal pageHeight)
{
    if (imported && above + heightBound(*imported, pageHeight) <= kMostHeight)
        return Verdict::Fits;
    Page page;
    page.html = html.isNull() && imported ? imported->toHtml() : html;
    page.pageHeight = pageHeight;
    return measureAwaited(page, width, font, above);
}

Verdict measure(const Page& page, const std::atomic<bool>* stop)
{
    const QString program = platform::findProgram(QStringLiteral("pagecheck"));
    if (program.isEmpty())
        return Verdict::Unmeasured;
    QTemporaryFile file;
    if (!file.open() || file.write(page.html.toUtf8()) < 0 || !file.flush())
        return Verdict::Unmeasured;
    const QStringList arguments{file.fileName(), QString::number(page.width, 'f', 2),
                                QString::number(page.pageHeight, 'f', 2), page.font.toString(),
                                page.plain ? QStringLiteral("text") : QStringLiteral("html")};
    const int timeout = page.timeoutMs > 0 ? page.timeoutMs : timeoutFor(page.html);
    const boundedchild::Outcome outcome = boundedchild::run(program, arguments, timeout, stop);
    switch (outcome.state) {
    case boundedchild::Outcome::Exited: break;
    case boundedchild::Outcome::Crashed:
    case boundedchild::Outcome::TimedOut: return Verdict::TooTall;
    default: return Verdict::Unmeasured;
    }
    if (outcome.exitCode == kTooTall)
        return Verdict::TooTall;
    bool read = false;
    const qreal height = outcome.output.trimmed().toDouble(&read);
    if (outcome.exitCode != 0 || !read)
        return Verdict::Unmeasured;
    return page.above + height <= kMostMeasuredHeight ? Verdict::Fits : Verdict::TooTall;
}

int runCheck(int argc, char** argv)
{
    if (argc != 6)
        return kBadCall;
    boundedchild::boundThisProcess(kChildMostMs, kChildHeadroomBytes);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int appArgc = 1;
    QGuiApplication application(appArgc, argv);
    QFile file(QFile::decodeName(argv[1]));
    if (!file.open(QIODevice::ReadOnly))
        return kBadCall;
    const QString html = QString::fromUtf8(file.readAll());
    const qreal width = QString::fromLatin1(argv[2]).toDouble();
    const qreal pageHeight = QString::fromLatin1(argv[3]).toDouble();
    QFont font;
    font.fromString(QString::fromUtf8(argv[4]));
    DotsDocument document;
    document.setDefaultFont(font);
    if (pageHeight > 0)
        document.setPageSize(QSizeF(width, pageHeight));
    else
        document.setTextWidth(width);
    if (std::strcmp(argv[5], "text") == 0)
        document.setPlainText(html);
    else
        document.setHtml(html);
    if (!layOutWithin(document))
        return kTooTall;
    // A picture whose height the page gives is laid out at it already.
    const qreal height = document.documentLayout()->documentSize().height() +
                         picturesHeight(document, [](const QTextImageFormat& format) {
                             return format.hasProperty(QTextFormat::ImageHeight) ? 0 : pictureHeight(format);
                         });
    std::printf("%.0f\n", height);
    return 0;
}

}  // namespace pageheight
