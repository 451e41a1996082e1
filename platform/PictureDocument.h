#pragma once

#include <QHash>
#include <QPair>
#include <QImage>
#include <QSize>
#include <QSizeF>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QUrl>
#include <QSet>
#include <QVector>

#include <functional>

// A rich-text document whose pictures are bounded one by one and in sum:
// the answer editor's document and the older-style answers PDF. Every
// resource it names goes through platform::documentResource (the picture
// door; only the program's own resources reach Qt's loader), and
//  - a picture is kept at most at the size it is drawn: the largest of its
//    occurrences in the document (width and height as the HTML gives them,
//    a missing one from the declared size with the aspect kept, neither: the
//    declared size), times the pixel ratio, never above the declared size.
//    The picture is read through the door at that size (a JPEG at
//    libjpeg's reduction, a PNG row by row), so the whole one is never kept;
//  - the kept pictures of one document take at most `budgetBytes` (256 MB by
//    default) together: a picture that would go beyond it is not decoded and
//    shows the refusal mark (it is read once pictures that left the
//    document make room). A document drawn once from start to end (a
//    print, setDrawnInOrder) instead makes room by dropping the pictures
//    drawn longest ago, and refuses only a picture that alone exceeds the
//    budget.
// Pasted HTML can name any number of distinct pictures (data: URLs of
// 100-megapixel PNGs), each within the door's limit; kept whole they would
// take gigabytes and hold the window for minutes.
//
//     auto* document = new platform::PictureDocument(textEdit);
//     document->setPixelRatio(textEdit->devicePixelRatioF());
//     textEdit->setDocument(document);
//
// Read on workers (setReadLater, the answer editor and the viewer): a
// picture not kept yet shows pictureStandIn() at once and is read by a job
// of the reader; when it arrives, the lines that show it are laid out again
// (pictureRead). The window goes on painting meanwhile, whatever the
// pictures cost to read. A picture read on a worker is kept only when it
// fits the budget as it arrives (otherwise the refusal mark).
//
// Used on one thread at a time (the one that lays it out).
namespace platform {

// The width and height a picture's format gives, -1 for one not given.
QSizeF givenSize(const QTextImageFormat& format);
// The size a picture is laid out at: the sides `given` (-1 where not
// given), a missing one from `declared` with its aspect kept, both missing:
// `declared` (which must not be empty).
QSizeF laidOutSize(const QSizeF& given, const QSize& declared);

// What a document shows for a picture that is being read or written: a
// small light square.
QImage pictureStandIn();

class PictureDocument : public QTextDocument {
    Q_OBJECT
public:
    static constexpr qint64 kBudgetBytes = 256LL << 20;

    // Runs `work` on a worker and `deliver` with its result later on this
    // document's thread, only while `receiver` exists.
    using Reader = std::function<void(QObject* receiver, std::function<QImage()> work,
                                      std::function<void(const QImage&)> deliver)>;

    explicit PictureDocument(QObject* parent = nullptr, qint64 budgetBytes = kBudgetBytes);
    ~PictureDocument() override;

    // The device pixels a picture takes per pixel of the document where it
    // is drawn (the screen's ratio; the printer's resolution over 96); 1 by
    // default. Pictures loaded later are kept at the new ratio.
    void setPixelRatio(qreal ratio);

    // For a document drawn once in order, page after page: a picture that
    // does not fit the budget drops the kept pictures drawn longest ago
    // until it fits, and is refused only when it alone exceeds the budget.
    // Off by default: an editor draws any part again at any time, and
    // dropping there would read pictures again at every scroll.
    void setDrawnInOrder(bool inOrder) { drawnInOrder_ = inOrder; }

    // The bytes of picture pixels the document keeps now (marks not counted).
    qint64 keptBytes() const { return keptBytes_; }

    // Pictures are read through `reader` (see above); an empty one reads
    // them where they are asked for (the default, for a print).
    void setReadLater(Reader reader) { reader_ = std::move(reader); }
    // The pictures being read on workers now.
    int readsPending() const { return pending_.size(); }

    // A picture file that is being written: `name` shows the stand-in and
    // is not read until release(name), which reads it afresh (what was kept
    // under that name goes).
    void hold(const QUrl& name);
    void release(const QUrl& name);
    bool isHeld(const QUrl& name) const { return held_.contains(name); }

    // Between beginBatch() and the matching endBatch() the pictures that
    // arrive or are released are laid out again together, in one walk of
    // the document at the end, not one walk each: for many pictures
    // arriving in one turn of the event loop. Nests.
    void beginBatch() { ++batchDepth_; }
    void endBatch();

    // Also forgets every kept picture.
    void clear() override;

signals:
    // A picture read on a worker has arrived and is shown.
    void pictureRead(const QUrl& name);

protected:
    QVariant loadResource(int type, const QUrl& name) override;

private:
    struct Kept {
        QImage image;
        QSize declared;  // invalid for a mark
        QSize size;      // the size it was kept for; empty: refused for the budget
        qint64 bytes = 0;
        quint64 lastDrawn = 0;  // the use count when it was last asked for
    };
    // The document's pictures by name: each occurrence's width and height
    // as given (-1 where not given).
    using Occurrences = QHash<QUrl, QVector<QSizeF>>;

    QImage picture(const QUrl& name);
    // Starts the worker's read of `name` (once while one is running).
    void readLater(const QUrl& name);
    void arrived(const QUrl& name, const Kept& kept);
    // Lays out again the lines that show `name`.
    void relayout(const QUrl& name);
    // The size `name` is drawn at, at most `declared`.
    QSize drawnSize(const QUrl& name, const QSize& declared);
    // Whether a picture kept at `size` fits the budget (after dropping what
    // left the document when it would not).
    bool fits(const QSize& size);
    const Occurrences& occurrences();
    // Drops the kept pictures the document no longer names.
    void dropUnnamed();
    // Drops the kept picture asked for longest ago; false when none takes
    // a share of the budget.
    bool dropLongestKept();
    void forget(const QUrl& name);

    const qint64 budgetBytes_;
    qreal pixelRatio_ = 1.0;
    QHash<QUrl, Kept> kept_;
    qint64 keptBytes_ = 0;
    Occurrences occurrences_;
    bool occurrencesStale_ = true;
    // drawnSize by name, with the declared size it was worked out for;
    // forgotten with the occurrences.
    QHash<QUrl, QPair<QSize, QSize>> drawn_;
    bool drawnInOrder_ = false;
    quint64 uses_ = 0;
    Reader reader_;
    QSet<QUrl> pending_;
    QSet<QUrl> held_;
    // Counts clear(): a read started before one is dropped.
    quint64 generation_ = 0;
    // The batch under way: its depth and the names to lay out again.
    int batchDepth_ = 0;
    QSet<QUrl> batched_;
    // Lays out again the lines that show any of `names`.
    void relayout(const QSet<QUrl>& names);
};

}  // namespace platform
