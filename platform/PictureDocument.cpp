#include "platform/PictureDocument.h"

#include <QColor>
#include <QTextBlock>
#include <QTextFragment>
#include <QTextImageFormat>
#include <QtMath>

#include <algorithm>
#include <memory>

#include "platform/DocumentPicture.h"

namespace platform {

namespace {

constexpr int kKeptBytesPerPixel = 4;

qint64 bytesOf(const QSize& size)
{
    return static_cast<qint64>(size.width()) * size.height() * kKeptBytesPerPixel;
}

// The size a picture declared `declared` is kept at when drawn at `found`
// (each occurrence's given sizes) on a screen of `ratio`, at most `declared`.
QSize keptSizeOf(const QVector<QSizeF>& found, const QSize& declared, qreal ratio)
{
    if (found.isEmpty())
        return declared;  // asked for by name only: as it declares itself
    qreal width = 0;
    qreal height = 0;
    for (const QSizeF& given : found) {
        const QSizeF shown = laidOutSize(given, declared);
        width = std::max(width, shown.width());
        height = std::max(height, shown.height());
    }
    // Bounded before it becomes whole pixels: the HTML may give any number.
    width = std::min<qreal>(width * ratio, declared.width());
    height = std::min<qreal>(height * ratio, declared.height());
    return QSize(qCeil(width), qCeil(height)).expandedTo(QSize(1, 1));
}

}  // namespace

QImage pictureStandIn()
{
    QImage square(16, 16, QImage::Format_RGB32);
    square.fill(QColor(240, 240, 240));
    return square;
}

QSizeF givenSize(const QTextImageFormat& format)
{
    return QSizeF(format.hasProperty(QTextFormat::ImageWidth) ? format.width() : -1,
                  format.hasProperty(QTextFormat::ImageHeight) ? format.height() : -1);
}

QSizeF laidOutSize(const QSizeF& given, const QSize& declared)
{
    const qreal aspect = static_cast<qreal>(declared.width()) / declared.height();
    if (given.width() < 0 && given.height() < 0)
        return QSizeF(declared);
    if (given.width() < 0)
        return QSizeF(given.height() * aspect, given.height());
    if (given.height() < 0)
        return QSizeF(given.width(), given.width() / aspect);
    return given;
}

PictureDocument::PictureDocument(QObject* parent, qint64 budgetBytes)
    : QTextDocument(parent), budgetBytes_(budgetBytes)
{
    // Any edit may add, remove or resize pictures (contentsChanged comes
    // with or without a layout, contentsChange only with one).
    connect(this, &QTextDocument::contentsChanged, this, [this] { occurrencesStale_ = true; });
}

PictureDocument::~PictureDocument() = default;

void PictureDocument::setPixelRatio(qreal ratio)
{
    pixelRatio_ = ratio > 0 ? ratio : 1.0;
    drawn_.clear();
}

void PictureDocument::clear()
{
    ++generation_;
    pending_.clear();
    held_.clear();
    batched_.clear();
    drawn_.clear();
    kept_.clear();
    keptBytes_ = 0;
    occurrencesStale_ = true;
    QTextDocument::clear();
}

QVariant PictureDocument::loadResource(int type, const QUrl& name)
{
    if (type == QTextDocument::ImageResource && !isProgramResource(name))
        return picture(name);
    const QVariant answer = documentResource(type, name);
    return answer.isValid() ? answer : QTextDocument::loadResource(type, name);
}

QImage PictureDocument::picture(const QUrl& name)
{
    ++uses_;
    if (held_.contains(name))
        return pictureStandIn();
    const auto found = kept_.find(name);
    if (found != kept_.end()) {
        found->lastDrawn = uses_;
        const Kept entry = *found;  // fits() may drop others from kept_
        if (!entry.declared.isValid())
            return entry.image;  // a mark
        const QSize wanted = drawnSize(name, entry.declared);
        const bool refused = entry.size.isEmpty();
        if (refused ? !fits(wanted) : wanted.width() <= entry.size.width() && wanted.height() <= entry.size.height())
            return entry.image;
        if (reader_) {
            readLater(name);  // drawn larger now, or the budget has room: shown as it is until read again
            return entry.image;
        }
        forget(name);  // drawn larger now, or the budget has room: read again
    }
    if (reader_) {
        readLater(name);
        return pictureStandIn();
    }
    Kept kept;
    kept.lastDrawn = uses_;
    const QImage image = readDocumentPicture(name, [&](const QSize& declared) {
        kept.declared = declared;
        const QSize size = drawnSize(name, declared);
        kept.size = fits(size) ? size : QSize();
        return kept.size;
    });
    kept.image = image;
    // Neither a mark nor a refusal for the budget takes a share.
    kept.bytes = kept.declared.isValid() && !kept.size.isEmpty() ? image.sizeInBytes() : 0;
    keptBytes_ += kept.bytes;
    kept_.insert(name, kept);
    return image;
}

QSize PictureDocument::drawnSize(const QUrl& name, const QSize& declared)
{
    const Occurrences& found = occurrences();  // a rebuild forgets the sizes worked out
    // Asked for at every paint of every occurrence: worked out once per
    // name (one mark may stand for thousands of pictures).
    const auto known = drawn_.constFind(name);
    if (known != drawn_.constEnd() && known->first == declared)
        return known->second;
    const QSize size = keptSizeOf(found.value(name), declared, pixelRatio_);
    drawn_.insert(name, qMakePair(declared, size));
    return size;
}

void PictureDocument::readLater(const QUrl& name)
{
    if (pending_.contains(name))
        return;
    pending_.insert(name);
    // The worker sees copies only: the occurrences now and the ratio.
    const QVector<QSizeF> found = occurrences().value(name);
    const qreal ratio = pixelRatio_;
    auto read = std::make_shared<Kept>();
    const quint64 generation = generation_;
    reader_(
        this,
        [name, found, ratio, read] {
            return readDocumentPicture(name, [&](const QSize& declared) {
                read->declared = declared;
                read->size = keptSizeOf(found, declared, ratio);
                return read->size;
            });
        },
        [this, name, read, generation](const QImage& image) {
            if (generation != generation_)
                return;  // read for a content the document no longer holds
            pending_.remove(name);
            Kept kept = *read;
            kept.image = image.isNull() ? refusedPictureMark() : image;
            if (image.isNull())
                kept.declared = QSize();
            arrived(name, kept);
        });
}

void PictureDocument::arrived(const QUrl& name, const Kept& read)
{
    if (held_.contains(name))
        return;  // being written again: read once it is released
    forget(name);
    Kept kept = read;
    kept.lastDrawn = ++uses_;
    if (kept.declared.isValid()) {
        if (fits(kept.size)) {
            kept.bytes = kept.image.sizeInBytes();
        } else {
            kept.image = refusedPictureMark();
            kept.size = QSize();
        }
    }
    keptBytes_ += kept.bytes;
    kept_.insert(name, kept);
    relayout(name);
    emit pictureRead(name);
}

void PictureDocument::relayout(const QUrl& name)
{
    if (batchDepth_ > 0) {
        batched_.insert(name);
        return;
    }
    relayout(QSet<QUrl>{name});
}

void PictureDocument::relayout(const QSet<QUrl>& names)
{
    if (names.isEmpty())
        return;
    // One span from the first line to the last that shows them: each mark
    // makes the layout walk the document, so one mark, not one a picture.
    int first = -1;
    int end = -1;
    for (QTextBlock block = begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            if (format.isImageFormat() && names.contains(baseUrl().resolved(QUrl(format.toImageFormat().name())))) {
                if (first < 0)
                    first = fragment.position();
                end = fragment.position() + fragment.length();
            }
        }
    }
    if (first >= 0)
        markContentsDirty(first, end - first);
}

void PictureDocument::endBatch()
{
    if (batchDepth_ == 0 || --batchDepth_ > 0)
        return;
    QSet<QUrl> names;
    names.swap(batched_);
    relayout(names);
}

void PictureDocument::hold(const QUrl& name)
{
    held_.insert(name);
    forget(name);
}

void PictureDocument::release(const QUrl& name)
{
    if (!held_.remove(name))
        return;
    forget(name);
    relayout(name);
}

bool PictureDocument::fits(const QSize& size)
{
    const qint64 bytes = bytesOf(size);
    if (keptBytes_ + bytes > budgetBytes_)
        dropUnnamed();
    // Dropping cannot make room for a picture larger than the budget.
    if (drawnInOrder_ && bytes <= budgetBytes_) {
        while (keptBytes_ + bytes > budgetBytes_ && dropLongestKept()) {
        }
    }
    return keptBytes_ + bytes <= budgetBytes_;
}

const PictureDocument::Occurrences& PictureDocument::occurrences()
{
    if (!occurrencesStale_)
        return occurrences_;
    occurrences_.clear();
    drawn_.clear();
    for (QTextBlock block = begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (!format.isImageFormat())
                continue;
            const QTextImageFormat image = format.toImageFormat();
            // Resolved as QTextDocument::resource resolves the name it loads.
            const QUrl name = baseUrl().resolved(QUrl(image.name()));
            occurrences_[name].append(givenSize(image));
        }
    }
    occurrencesStale_ = false;
    return occurrences_;
}

void PictureDocument::dropUnnamed()
{
    const Occurrences& named = occurrences();
    QVector<QUrl> gone;
    for (auto it = kept_.cbegin(); it != kept_.cend(); ++it) {
        if (!named.contains(it.key()))
            gone.append(it.key());
    }
    for (const QUrl& name : gone)
        forget(name);
}

bool PictureDocument::dropLongestKept()
{
    auto oldest = kept_.end();
    for (auto it = kept_.begin(); it != kept_.end(); ++it) {
        if (it->bytes > 0 && (oldest == kept_.end() || it->lastDrawn < oldest->lastDrawn))
            oldest = it;
    }
    if (oldest == kept_.end())
        return false;
    forget(QUrl(oldest.key()));
    return true;
}

void PictureDocument::forget(const QUrl& name)
{
    const auto found = kept_.find(name);
    if (found == kept_.end())
        return;
    keptBytes_ -= found->bytes;
    kept_.erase(found);
}

}  // namespace platform
