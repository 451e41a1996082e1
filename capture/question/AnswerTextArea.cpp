#include "capture/question/AnswerTextArea.h"

#include <QAbstractTextDocumentLayout>
#include <QElapsedTimer>
#include <QImage>
#include <QMimeData>
#include <QTextBlock>
#include <QTextLayout>
#include <QThread>
#include <QTimer>
#include <QtMath>

#include "capture/question/AnswerPaste.h"
#include "platform/DocumentPicture.h"
#include "platform/PictureDocument.h"
#include "ui/AwaitTask.h"
#include "ui/PageHeight.h"

AnswerTextArea::AnswerTextArea(QWidget* parent) : QTextEdit(parent), document_(new platform::PictureDocument(this))
{
    setUp(document_);
    setDocument(document_);
    // As the text edit sets up a document of its own: its font (later
    // changes reach the document through the text edit), and no width until
    // the text edit is first resized (setDocument lays it out at once at the
    // width the viewport has before it is shown).
    document_->setDefaultFont(font());
    document_->setPageSize(QSizeF(0, 0));
    connect(document_->documentLayout(), &QAbstractTextDocumentLayout::update, this,
            &AnswerTextArea::finishLayoutLater);
    document_->documentLayout()->installEventFilter(this);
}

bool AnswerTextArea::eventFilter(QObject* watched, QEvent* event)
{
    // While the slices lay the document out, Qt's own timed steps wait:
    // they are what holds the window on a tall page. Its timers repeat, so
    // they come again once the layout is whole (a step then has nothing to
    // do, and the document's size is reported).
    if (slicing_ && event->type() == QEvent::Timer && watched == document_->documentLayout())
        return true;
    return QTextEdit::eventFilter(watched, event);
}

void AnswerTextArea::setUp(platform::PictureDocument* document)
{
    document->setPixelRatio(devicePixelRatioF());
    // A picture the pupil asked to see goes before queued thumbnails.
    // The pictures read in one turn of the event loop are laid out again
    // together.
    document->setReadLater([this](QObject* receiver, std::function<QImage()> work,
                                  std::function<void(const QImage&)> deliver) {
        runInBackground(
            receiver, std::move(work),
            [this, deliver = std::move(deliver)](const QImage& image) { arrive([deliver, image] { deliver(image); }); },
            1);
    });
}

std::unique_ptr<platform::PictureDocument> AnswerTextArea::importOnWorker(const QString& html) const
{
    // Qt's import reads pictures (a background's, which the load drops
    // again) as images off the window's thread; the document is not laid
    // out there.
    std::unique_ptr<platform::PictureDocument> imported;
    QThread* const here = thread();
    const QFont font = document_->defaultFont();
    awaitTask([&imported, &html, &font, here] {
        auto document = std::make_unique<platform::PictureDocument>();
        document->setDefaultFont(font);
        document->setHtml(html);
        document->moveToThread(here);
        imported = std::move(document);
    });
    return imported;
}

void AnswerTextArea::adopt(std::unique_ptr<platform::PictureDocument> document)
{
    std::unique_ptr<platform::PictureDocument> old(document_);
    const QSizeF page = old->pageSize();
    document_ = document.release();
    document_->setParent(this);
    setUp(document_);
    // Pictures on their way to the old document go with it: a delivery
    // runs only while its document exists.
    arrivals_.clear();
    // setDocument() lays out what the viewport shows at once, at its width
    // (and again as a scroll bar comes or goes). A hidden viewport (of the
    // size a widget has before it is first laid out) stands at the width the
    // page was judged at meanwhile, and the page goes back to the width the
    // old document had until the text edit is shown.
    const bool hidden = !isVisible();
    const QSize shown = viewport()->size();
    const int judged = qCeil(pageheight::judgedWidth(page.width()));
    const bool narrow = hidden && shown.width() < judged;
    if (narrow)
        viewport()->resize(judged, shown.height());
    // Its layout, made here, is finished at once as the old one's was (its
    // first changes come within setDocument()).
    connect(document_->documentLayout(), &QAbstractTextDocumentLayout::update, this,
            &AnswerTextArea::finishLayoutLater);
    document_->documentLayout()->installEventFilter(this);
    setDocument(document_);
    if (narrow)
        viewport()->resize(shown);
    if (hidden)
        document_->setPageSize(page);
    finishLayoutLater();
    old.reset();
    emit documentReplaced(document_);
}

AnswerTextArea::~AnswerTextArea() = default;

void AnswerTextArea::arrive(std::function<void()> delivery)
{
    arrivals_.push_back(std::move(delivery));
    if (arrivals_.size() == 1)
        QTimer::singleShot(0, this, &AnswerTextArea::deliverArrivals);
}

void AnswerTextArea::deliverArrivals()
{
    std::vector<std::function<void()>> arrivals;
    arrivals.swap(arrivals_);
    document_->beginBatch();
    for (const auto& delivery : arrivals)
        delivery();
    document_->endBatch();
}

void AnswerTextArea::finishLayoutLater()
{
    layoutReached_ = 0;
    queueLayoutSlice();
}

void AnswerTextArea::queueLayoutSlice()
{
    slicing_ = true;
    if (finishQueued_)
        return;
    finishQueued_ = true;
    QMetaObject::invokeMethod(this, &AnswerTextArea::finishLayout, Qt::QueuedConnection);
}

void AnswerTextArea::finishLayout()
{
    finishQueued_ = false;
    // Qt lays a document out from its start up to the block asked for, and
    // asking for a block already laid out costs nothing: each slice asks
    // for the blocks a step further on until its time or its characters
    // are spent, and the next turn of the event loop goes on from there.
    // Only steps whose block had no lines at this width count against the
    // characters (over-counting where unsure): a walk begun again at the
    // start after a change steps over what is laid out within its time
    // rather than within its characters.
    QAbstractTextDocumentLayout* const layout = document_->documentLayout();
    QElapsedTimer slice;
    slice.start();
    const int end = document_->characterCount();
    const qreal width = document_->textWidth();
    for (int laid = 0; laid < kLayoutSliceChars && slice.elapsed() < kLayoutSliceMs;) {
        layoutReached_ = qMin(layoutReached_ + kLayoutStepChars, end);
        const QTextBlock block = document_->findBlock(layoutReached_ - 1);
        const QTextLayout* lines = block.layout();
        if (!lines || lines->lineCount() == 0 || lines->lineAt(0).width() > width)
            laid += kLayoutStepChars;
        layout->blockBoundingRect(block);
        if (layoutReached_ >= end) {
            // documentSize() lays out what is left in one go (a frame at
            // the end, which no block's rectangle asks for).
            layout->documentSize();
            layoutReached_ = 0;
            slicing_ = false;
            return;
        }
    }
    queueLayoutSlice();
}

QImage AnswerTextArea::placeholder()
{
    return platform::refusedPictureMark();
}

bool AnswerTextArea::canInsertFromMimeData(const QMimeData* source) const
{
    return (paste_ && AnswerPaste::takes(source)) || QTextEdit::canInsertFromMimeData(source);
}

void AnswerTextArea::insertFromMimeData(const QMimeData* source)
{
    if (paste_ && !isReadOnly() && paste_->insert(source))
        return;
    if (!textFitsBelow(source))
        return;
    QTextEdit::insertFromMimeData(source);
}

bool AnswerTextArea::textFitsBelow(const QMimeData* source)
{
    if (isReadOnly() || !source->hasText())
        return true;
    const qreal above = document_->documentLayout()->documentSize().height();
    return pageheight::pasteFits(
        this, pageheight::judgeText(source->text(), document_->textWidth(), document_->defaultFont(), above));
}
