#pragma once

#include <QTextEdit>

#include <functional>
#include <memory>
#include <vector>

class AnswerPaste;

namespace platform {
class PictureDocument;
}  // namespace platform

// The text area of the answer editor. The answer's HTML names its pictures
// by file (item/<user>/<question>/<number>.<suffix>), and HTML pasted into
// it may name any file or hold data: pictures; a document on its own would
// open any name it is given and keep every picture decoded whole (a FIFO
// nobody writes would hang the viewer for good, two dozen pasted
// 100-megapixel pictures would take gigabytes). Its document is a
// platform::PictureDocument: every resource goes through the picture door,
// one that is refused, does not decode or is no regular file (never opened)
// shows as a small grey square, a missing one as a small file icon; each
// picture is kept at most at the size it is drawn on this screen and all of
// them within the document's budget (beyond it, the grey square); only the
// program's own resources (qrc) reach the document's own loader. Pictures
// are read on workers: the text shows at once, each picture (a light
// stand-in until then) as soon as it is read, so the window goes on painting
// while an answer with many large pictures opens.
//
// The whole document is laid out soon, in slices the window paints
// between. After a change of the text's width (a load, a resize, a zoom) Qt
// lays a document out a step at a time from a timer; from a few million
// pixels of height on, one of those steps holds the window for minutes
// (8 MiB of short paragraphs, ten million pixels: not done after five
// minutes), while one whole layout of 8 MiB takes about three seconds, all
// of it holding the window. So each time the layout reports a change, the
// area lays out a slice from a queued call (at most kLayoutSliceChars
// characters further, or kLayoutSliceMs), and queues the next until the
// whole document is laid out; Qt's timed steps are held back meanwhile
// (eventFilter). A layout already whole costs nothing. Asking for a
// place further on (scrolling there, a paste's judgement of the height
// below) lays the page out to there at once, as Qt does.
//
// A paste or a drop goes to the AnswerPaste set (setPaste), which makes
// its pictures the question's own; without one, or for plain text, the
// text edit's own insertion, once the text is judged to fit below the
// answer.
class AnswerTextArea : public QTextEdit {
    Q_OBJECT
public:
    // Characters one step of a slice asks Qt to lay out, and a slice's
    // bounds: its characters and its time.
    static constexpr int kLayoutStepChars = 4096;
    static constexpr int kLayoutSliceChars = 32 * 1024;
    static constexpr int kLayoutSliceMs = 20;

    explicit AnswerTextArea(QWidget* parent = nullptr);
    ~AnswerTextArea() override;

    platform::PictureDocument* pictureDocument() const { return document_; }

    // `html` imported by Qt into a new document on a worker, while the
    // window goes on painting behind the busy dialog; the document, on this
    // thread and not laid out yet, for adopt(). Null where the import threw.
    std::unique_ptr<platform::PictureDocument> importOnWorker(const QString& html) const;
    // Shows `document` (from importOnWorker) in place of the one shown,
    // which goes: it takes that one's picture reader, pixel ratio, font and
    // page width (the width the page was judged at), and nothing of it is
    // laid out beyond what the text edit shows at once.
    void adopt(std::unique_ptr<platform::PictureDocument> document);
    void setPaste(AnswerPaste* paste) { paste_ = paste; }

    // The stand-in of a picture that cannot be shown.
    static QImage placeholder();

signals:
    // The document shown is now `document` (adopt()).
    void documentReplaced(platform::PictureDocument* document);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    // A picture read on a worker arrives here and is delivered with the
    // others of its turn of the event loop (one layout walk for all).
    void arrive(std::function<void()> delivery);
    void deliverArrivals();
    // Whether the text `source` brings fits below the answer (as an
    // AnswerPaste judges a page, ui/PageHeight.h); tells the pupil when not.
    bool textFitsBelow(const QMimeData* source);
    // Queues finishLayout() once, however many changes come before it runs,
    // and has it begin at the document's start (a change may have put Qt's
    // layout back; blocks laid out already cost nothing to step over).
    void finishLayoutLater();
    // Lays out one slice further and queues the next until the layout is
    // whole.
    void finishLayout();
    void queueLayoutSlice();
    // The settings of a document this text edit shows.
    void setUp(platform::PictureDocument* document);

    platform::PictureDocument* document_ = nullptr;
    std::vector<std::function<void()>> arrivals_;
    AnswerPaste* paste_ = nullptr;
    bool finishQueued_ = false;
    int layoutReached_ = 0;  // characters the slices have laid out so far
    bool slicing_ = false;   // a slice is queued and the layout not whole
};
