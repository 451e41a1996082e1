#pragma once

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUrl>
#include <QVector>

#include <chrono>
#include <functional>
#include <memory>

#include "ui/PictureBound.h"

class QMimeData;
class QTextDocument;
class QTextEdit;
class QWidget;

namespace answerpicture {
class PictureSlot;
}  // namespace answerpicture

namespace platform {
class PictureDocument;
}  // namespace platform

// What a paste or a drop brings into the answer editor. Every picture it
// names becomes the question's own, as the tool bar's insert stores one:
// a file item/<user>/<question>/<number>.<suffix> in the question's folder,
// read through the picture door, upright (EXIF orientation applied) and at
// most 1024 pixels wide (answerpicture::storeNamed). The pictures come as
//  - HTML (also the editor's own rich text) naming local files (a file URL,
//    an absolute or relative path), data: URLs of any encoding, or others.
//    A relative name is resolved against the page's address where the paste
//    or the drop gives one (the HTML's <base>, the source address a browser
//    writes beside the HTML: "chromium/x-source-url", "text/x-moz-url"), so
//    a page saved on this computer keeps its pictures;
//  - a copied picture: only the bytes of "image/png" (a screenshot tool's
//    or a browser's "copy image"; with HTML that holds nothing but that
//    picture, the bytes are taken);
//  - a list of dropped or copied local files.
// A copied picture or a list of files pasted after text on its line starts
// a paragraph of its own, so the answer lays out alike at any width.
// The text goes in at once, each picture under the name of its file to be
// (a name handed out once in the whole program: answerpicture::reserve):
// the document shows a stand-in until a worker has read and stored it, then
// the picture (shown at most 650 pixels wide where the paste gives no
// size). The pictures stored in one turn of the event loop are put into the
// document together. A paste keeps at most kMaxPictures pictures: those
// beyond are counted and marked before Qt reads the HTML (PastedHtml.h), so
// a paste costs what it keeps. A picture the door refuses, a missing file,
// any other address (http, https, ftp: never fetched), a picture beyond that
// bound and one not stored in time for a save (finish's bound) keep the
// refusal mark (platform::refusedPictureName), at the mark's own small size
// whatever size the page gave the picture, and the pupil is told once per
// paste how many of its pictures could not be kept, and why. A transparent
// background the page gives a paragraph or a span does not clear the colour
// of the table cell around it (PastedHtml.h). A picture already in the
// question's folder stays as it is. The stored HTML so names only the question's own files and the mark.
//
// The pictures stored for the answer (pasted, and those the editor's tool
// bar adds: adopt) belong to it until a save keeps them (keepNamed): discard()
// removes those no save kept and stops the stores still running, which then
// write nothing. The owner discards as the answer goes unsaved.
//
// GUI thread only; the reads and writes run on workers.
class AnswerPaste : public QObject {
    Q_OBJECT
public:
    // The most pictures one paste keeps.
    static constexpr int kMaxPictures = picturebound::kMaxPictures;
    // A save gives up a picture after this long without a store ending.
    static constexpr std::chrono::milliseconds kStallBound{10000};

    // Why pictures of a paste were not kept.
    struct NotKept {
        int remote = 0;   // an address elsewhere: not on this computer
        int missing = 0;  // a file not found
        int refused = 0;  // not a picture (or not readable, not written)
        int late = 0;     // no store ended for kStallBound during a save
        int beyond = 0;   // beyond kMaxPictures
        int total() const { return remote + missing + refused + late + beyond; }
    };

    // `reserve(suffix)` hands out a new picture name of the current question
    // (null: none, the pictures cannot be kept); `folderPrefix()` is
    // "item/<user>/<question>/" of the current question.
    AnswerPaste(QTextEdit* edit, platform::PictureDocument* document,
                std::function<std::shared_ptr<answerpicture::PictureSlot>(const QString& suffix)> reserve,
                std::function<QString()> folderPrefix);
    ~AnswerPaste() override;

    // The text edit shows `document` now (after discard(): nothing is held).
    void setDocument(platform::PictureDocument* document) { document_ = document; }

    // Whether `source` is something insert() takes (HTML, a copied picture,
    // local files).
    static bool takes(const QMimeData* source);
    // Inserts what `source` brings at the text edit's cursor; false when it
    // holds none of it (the caller's own insertion goes on).
    bool insert(const QMimeData* source);

    // The names of pictures being stored, or stored and not shown yet.
    QSet<QString> writing() const;
    // Waits until every picture of every paste is stored and shown: before
    // the answer's HTML is written out. The wait shows a progress window
    // with 取消. Once no store has ended for kStallBound (a read that
    // stalls), the pictures still outstanding get the refusal mark (and are
    // counted in their paste's message as taking too long) and their stores
    // write nothing. True when nothing is outstanding any more; false on
    // 取消, the pupil's "not yet": nothing is given up or marked, the stores
    // go on and deliver as ever, and the caller saves nothing.
    bool finish();

    // A picture the editor stored itself (its tool bar) into this answer.
    void adopt(const std::shared_ptr<answerpicture::PictureSlot>& slot);
    // A save writes the document out: the pictures it names now are kept
    // for good.
    void keepNamed();
    // The answer goes unsaved (or as it is saved): the pictures stored for
    // it that no save kept are removed, and the stores still running are
    // told to write nothing.
    void discard();

    // The text of the message for pictures that could not be kept: the
    // count (notKeptMessage(count) begins it) and the reasons.
    static QString notKeptMessage(int count);
    static QString notKeptMessage(const NotKept& why);

    // Test seams, from the call on. `before(name)` runs on the worker before
    // the store of `name` reads its picture (null: none); the stall bound.
    static void setBeforeStore(std::function<void(const QString& name)> before);
    static void setStallBound(std::chrono::milliseconds bound);

signals:
    // The words of a paste's pictures not kept (notKeptMessage), as the
    // box that says them opens: for the owner to keep them in sight.
    void told(const QString& text);

private:
    struct Paste;
    struct Source;
    struct Store;
    struct Arrival;
    struct Wake;
    // The document of what `source` brings, with its picture names as given.
    // `made` is empty and may be replaced by one made elsewhere.
    bool fill(const QMimeData* source, std::unique_ptr<QTextDocument>& made, Source& copied) const;
    // Qt's import of `html` (prepared) as a fragment into `scratch` (empty),
    // or a document holding it in its place.
    void importInto(std::unique_ptr<QTextDocument>& scratch, const QString& html) const;
    // Whether Qt can lay `scratch` out below the answer (ui/PageHeight.h);
    // tells the pupil when not.
    bool fitsBelow(const QTextDocument& scratch, const Source& copied) const;
    // Renames the pictures of `scratch` and starts their stores.
    void claim(QTextDocument& scratch, const Source& copied, const std::shared_ptr<Paste>& paste);
    QString startStore(const QUrl& url, const Source& copied, const std::shared_ptr<Paste>& paste);
    void arrived(const Arrival& arrival);
    // Puts the pictures stored meanwhile into the document, in one edit.
    void applyArrived();
    // Gives the stores still outstanding up (finish): marked, nothing written.
    void giveUpOutstanding();
    void tellIfDone(const std::shared_ptr<Paste>& paste);

    QTextEdit* edit_;
    platform::PictureDocument* document_;
    std::function<std::shared_ptr<answerpicture::PictureSlot>(const QString&)> reserve_;
    std::function<QString()> folderPrefix_;
    // The stores not shown yet, by name.
    QHash<QString, std::shared_ptr<Store>> running_;
    // The stores that ended and wait for applyArrived.
    QVector<Arrival> arrived_;
    // The pictures stored for this answer that no save kept yet.
    QHash<QString, std::shared_ptr<answerpicture::PictureSlot>> made_;
    // Woken by every store that ends, for finish()'s wait.
    std::shared_ptr<Wake> wake_;
};
