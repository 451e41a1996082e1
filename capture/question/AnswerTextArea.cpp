#include "capture/question/AnswerTextArea.h"

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QMimeData>
#include <QTimer>

#include "capture/question/AnswerPaste.h"
#include "platform/DocumentPicture.h"
#include "platform/PictureDocument.h"
#include "ui/AwaitTask.h"
#include "ui/PageHeight.h"

AnswerTextArea::AnswerTextArea(QWidget* parent) : QTextEdit(parent), document_(new platform::PictureDocument(this))
{
    document_->setPixelRatio(devicePixelRatioF());
    // A picture the pupil asked to see goes before queued thumbnails.
    // The pictures read in one turn of the event loop are laid out again
    // together.
    document_->setReadLater([this](QObject* receiver, std::function<QImage()> work,
                                   std::function<void(const QImage&)> deliver) {
        runInBackground(
            receiver, std::move(work),
            [this, deliver = std::move(deliver)](const QImage& image) { arrive([deliver, image] { deliver(image); }); },
            1);
    });
    setDocument(document_);
    // As the text edit sets up a document of its own: its font (later
    // changes reach the document through the text edit), and no width until
    // the text edit is first resized (setDocument lays it out at once at the
    // width the viewport has before it is shown).
    document_->setDefaultFont(font());
    document_->setPageSize(QSizeF(0, 0));
    connect(document_->documentLayout(), &QAbstractTextDocumentLayout::update, this,
            &AnswerTextArea::finishLayoutLater);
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
    if (finishQueued_)
        return;
    finishQueued_ = true;
    QMetaObject::invokeMethod(this, &AnswerTextArea::finishLayout, Qt::QueuedConnection);
}

void AnswerTextArea::finishLayout()
{
    finishQueued_ = false;
    // documentSize() lays out what is left in one go.
    document_->documentLayout()->documentSize();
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
