#include "export/WordProcessing2.h"

#include <QAbstractTextDocumentLayout>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextFrame>
#include <QThread>
#include <QUrl>

#include <exception>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "core/ShownText.h"
#include "export/MSword.h"
#include "export/office/Session.h"
#include "platform/DocumentPicture.h"
#include "platform/PictureDocument.h"
#include "ui/PageHeight.h"
#include "ui/PictureBound.h"

namespace {

QString fromUtf8(const std::string& s)
{
    return QString::fromUtf8(s.c_str(), static_cast<int>(s.size()));
}

// The line recipe: formats the line just typed and starts the next one.
void finishLine(MSword& word, int alignment, int size)
{
    word.selectLine();
    word.setAlignment(alignment);
    word.setFontSize(size);
    word.setLineSpacing(20.0);
    word.moveToEnd();
    word.typeParagraph();
}

int saveAndClose(MSword& word, const std::string& path, std::string& err)
{
    const bool saved = word.saveAs(QString::fromLocal8Bit(path.c_str()));
    word.close();
    if (!saved) {
        err = word.lastError().toUtf8().toStdString();
        return -1;
    }
    return 0;
}

// The size a picture of the document is laid out at, in the document's
// pixels: its width and height as given, the missing ones from the size the
// picture declares (aspect kept; its header only, so nothing is decoded
// before the size it is drawn at is known); empty when a side is missing and
// the picture cannot be read.
QSizeF shownSize(const QTextImageFormat& format)
{
    const QSizeF given = platform::givenSize(format);
    if (given.width() >= 0 && given.height() >= 0)
        return given;
    const QSize declared = platform::documentPictureSize(QUrl(format.name()));
    return declared.isEmpty() ? QSizeF() : platform::laidOutSize(given, declared);
}

// Pictures laid out wider than `width` are made that wide, their height
// scaled with them.
void fitPictures(QTextDocument& document, qreal width)
{
    platform::reformatPictures(document, [width](QTextImageFormat& format) {
        const QSizeF size = shownSize(format);
        if (size.width() <= width)
            return false;
        format.setWidth(width);
        format.setHeight(size.height() * width / size.width());
        return true;
    });
}

// The margin QTextDocument::print gives each side of a document that is not
// paginated: 2 cm, in the document's pixels. The printer works at the
// screen's resolution, which is the document's.
int printMargin(QPrinter& printer)
{
    return static_cast<int>((2 / 2.54) * printer.resolution());
}

// The width the text of a printed page takes, in the document's pixels:
// the printer's paint area less the margins.
qreal printableWidth(QPrinter& printer)
{
    return printer.width() - 2 * printMargin(printer) - 1;
}

// Draws page `index` (from 0) of `document`, laid out in pages of `body`'s
// size, and its number at `numberAt` (from the page's top left).
void printPage(QPainter& painter, QTextDocument& document, int index, const QRectF& body, const QPointF& numberAt)
{
    painter.save();
    painter.translate(body.left(), body.top() - index * body.height());
    const QRectF view(0, index * body.height(), body.width(), body.height());
    painter.setClipRect(view);
    QAbstractTextDocumentLayout::PaintContext context;
    context.clip = view;
    // Black on paper whatever the system palette's text colour.
    context.palette.setColor(QPalette::Text, Qt::black);
    document.documentLayout()->draw(&painter, context);

    painter.setClipping(false);
    painter.setFont(document.defaultFont());
    const QString number = QString::number(index + 1);
    painter.drawText(qRound(numberAt.x() - painter.fontMetrics().horizontalAdvance(number)),
                     qRound(numberAt.y() + view.top()), number);
    painter.restore();
}

// Prints `document` (not paginated) as QTextDocument::print prints such a
// document -- 2 cm margins, pages of the printer's paint area, each page's
// number at its foot on the right -- but from the document itself, page
// after page: print() would lay out and draw a copy whose resource cache
// keeps every picture drawn until the print ends, beyond the document's
// budget. Leaves `document` laid out for the printer. `printed(page, pages)`
// follows each page drawn.
bool printPages(QTextDocument& document, QPrinter& printer, const std::function<void(int, int)>& printed)
{
    QPainter painter(&printer);
    if (!painter.isActive())
        return false;
    document.documentLayout()->setPaintDevice(&printer);
    const int margin = printMargin(printer);
    QTextFrameFormat frame = document.rootFrame()->frameFormat();
    frame.setLeftMargin(margin);
    frame.setRightMargin(margin);
    frame.setTopMargin(margin);
    frame.setBottomMargin(margin);
    document.rootFrame()->setFrameFormat(frame);

    const QRectF body(0, 0, printer.width(), printer.height());
    const QPointF numberAt(body.width() - margin, body.height() - margin +
                                                      QFontMetrics(document.defaultFont(), &printer).ascent() +
                                                      5 * printer.logicalDpiY() / 72.0);
    document.setPageSize(body.size());
    const int pages = document.pageCount();
    for (int index = 0; index < pages; ++index) {
        if (index > 0 && !printer.newPage())
            return false;
        printPage(painter, document, index, body, numberAt);
        printed(index + 1, pages);
    }
    return true;
}

// Runs `work` on a thread that QThread started, and waits for it. The layout
// of a QTextDocument starts timers as it goes, and a thread that Qt did not
// start (an awaited task's) has no event dispatcher to take them: each start
// would be refused with "QBasicTimer::start: QBasicTimer can only be used
// with threads started with QThread". Those timers are not needed to
// finish: the print lays the whole document out itself. An exception of
// `work` becomes -1 with its text in err.
int onQtThread(const std::function<int(std::string& err)>& work, std::string& err)
{
    int result = -1;
    std::string thrown;
    std::unique_ptr<QThread> thread(QThread::create([&work, &err, &result, &thrown] {
        try {
            result = work(err);
        } catch (const std::exception& e) {
            thrown = e.what();
        } catch (...) {
            thrown = "未知错误";
        }
    }));
    thread->start();
    thread->wait();
    if (!thrown.empty()) {
        err = thrown;
        return -1;
    }
    return result;
}

}  // namespace

WordProcessing2::WordProcessing2() : office_(std::make_unique<office::Session>()) {}
WordProcessing2::~WordProcessing2() = default;

const char* WordProcessing2::noWordText()
{
    return "导出word失败，请确保已安装Microsoft Office Word软件";
}

QString WordProcessing2::heading(const char* word) const
{
    return QStringLiteral("%1%2%3%4")
        .arg(shown::text(grade, shown::kDocumentChars), shown::text(term, shown::kDocumentChars),
             shown::text(subject, shown::kDocumentChars), QString::fromUtf8(word));
}

int WordProcessing2::exportTopic(std::string& err)
{
    MSword word(office_.get());
    if (!word.open(false)) {
        err = noWordText();
        return -1;
    }
    word.typeText(heading("题目"));
    finishLine(word, 0, 16);
    int written = 0;
    for (const _topic_t& t : topics) {
        word.typeText(QStringLiteral("编号：%1").arg(t.number));
        finishLine(word, 1, 10);
        word.insertPicture(fromUtf8(t.picture));
        word.typeParagraph();
        report(++written);
    }
    report(kSaving);
    return saveAndClose(word, topicPath, err);
}

int WordProcessing2::exportReappear(std::string& err)
{
    MSword word(office_.get());
    if (!word.open(false)) {
        err = noWordText();
        return -1;
    }
    word.typeText(heading("错题再现"));
    finishLine(word, 0, 16);
    static const char* const patterns[] = {"分值：%1    ",     "类别：%1    ", "考点：%1    ",
                                           "错误原因：%1    ", "来源：%1    ", "备注：%1    "};
    int written = 0;
    for (const _answer_t& a : reappears) {
        word.typeText(QStringLiteral("编号：%1    ").arg(a.number));
        const std::string* fields[] = {&a.score, &a.classification, &a.point, &a.cause, &a.source, &a.remark};
        for (int bit = 0; bit < 6; ++bit) {
            if (options & (1 << bit))
                word.typeText(QString::fromUtf8(patterns[bit]).arg(shown::text(*fields[bit], shown::kDocumentChars)));
        }
        finishLine(word, 1, 10);
        word.setFirstLineIndent(0.0);
        word.insertPicture(fromUtf8(a.content));
        word.typeParagraph();
        word.typeParagraph();
        report(++written);
    }
    report(kSaving);
    return saveAndClose(word, reappearPath, err);
}

QString WordProcessing2::answerPage() const
{
    QDomDocument page;
    page.appendChild(
        page.createProcessingInstruction(QStringLiteral("xml"), QStringLiteral("version=\"1.0\" encoding=\"UTF-8\"")));
    QDomElement html = page.createElement(QStringLiteral("html"));
    page.appendChild(html);
    html.appendChild(page.createElement(QStringLiteral("head")));
    QDomElement body = page.createElement(QStringLiteral("body"));
    body.setAttribute(QStringLiteral("style"),
                      QStringLiteral("font-family:'SimSun'; font-size:10pt; font-weight:400; font-style:normal"));
    html.appendChild(body);
    QDomElement h2 = page.createElement(QStringLiteral("h2"));
    h2.appendChild(page.createTextNode(heading("答案")));
    body.appendChild(h2);

    for (const _answer_t& a : answers) {
        QDomElement number = page.createElement(QStringLiteral("p"));
        number.appendChild(page.createTextNode(QStringLiteral("编号：%1").arg(a.number)));
        body.appendChild(number);

        QDomDocument answer;
        // Its nesting and pictures bounded as Qt reads it, before the XML
        // reader or Qt's (the marks are made once the page is read).
        if (!answer.setContent(picturebound::bounded(fromUtf8(a.content)).html))
            continue;  // not well-formed: only its number
        const QDomElement answerBody = answer.documentElement().firstChildElement(QStringLiteral("body"));
        for (QDomElement p = answerBody.firstChildElement(QStringLiteral("p")); !p.isNull();
             p = p.nextSiblingElement(QStringLiteral("p")))
            body.appendChild(page.importNode(p, true));
    }
    return page.toString(1);
}

int WordProcessing2::exportAnswer(std::string& err)
{
    // The answers' document: every picture through the door, each kept at
    // the size it is printed at, all of them within the document's budget.
    // Made, laid out and printed where its layout's timers are taken.
    return onQtThread(
        [this](std::string& error) {
            platform::PictureDocument document;
            return printAnswers(document, error);
        },
        err);
}

int WordProcessing2::printAnswers(platform::PictureDocument& document, std::string& err)
{
    const QString path = QString::fromLocal8Bit(answerPath.c_str());
    const QFileInfo target(path);
    const std::string unwritable = QStringLiteral("无法写入文件 %1").arg(path).toUtf8().toStdString();
    // An old file would hide a print that wrote nothing.
    if (target.exists() && !QFile::remove(path)) {
        err = unwritable;
        return -1;
    }
    QPrinter printer(QPrinter::ScreenResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    // The 2 mm that QTextDocument::print would set on a printer without
    // margins, set here so that the text width is known before it prints.
    printer.setPageMargins(QMarginsF(2, 2, 2, 2), QPageLayout::Millimeter);
    document.setPixelRatio(printer.resolution() / 96.0);
    // Drawn once, page after page: pictures of earlier pages make room for
    // later ones.
    document.setDrawnInOrder(true);
    const QString html = answerPage();
    document.setHtml(html);
    // Pages Qt's layout could not finish are not printed (ui/PageHeight.h):
    // judged at the width and height the text takes on a page.
    const int margin = printMargin(printer);
    const pageheight::Verdict verdict = pageheight::judgeImported(
        &document, html, printableWidth(printer), document.defaultFont(), 0, printer.height() - 2 * margin);
    if (verdict != pageheight::Verdict::Fits) {
        const QString why = verdict == pageheight::Verdict::TooTall ? pageheight::printTooTallText()
                                                                    : pageheight::printUncheckedText();
        err = why.toUtf8().toStdString();
        return -1;
    }
    picturebound::markBeyond(document);
    // A picture wider than the page would run off its edge.
    fitPictures(document, printableWidth(printer));
    // The answers go onto the pages in their order: the share of the pages
    // drawn is the share of the answers written.
    const int count = static_cast<int>(answers.size());
    const bool printed = printPages(document, printer, [this, count](int page, int pages) {
        report(static_cast<int>(static_cast<long long>(count) * page / pages));
    });
    if (!printed || !QFileInfo(path).isFile() || QFileInfo(path).size() == 0) {
        err = unwritable;
        return -1;
    }
    return 0;
}
