#pragma once

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

class QMimeData;
class QTextDocument;
class QTextEdit;
class QWidget;

namespace platform {
class PictureDocument;
}

// What a paste or a drop brings into the answer editor. Every picture it
// names becomes the question's own, as the tool bar's insert stores one:
// a file item/<user>/<question>/<number>.<suffix> in the question's folder,
// read through the picture door, upright (EXIF orientation applied) and at
// most 1024 pixels wide (answerpicture::storeNamed). The pictures come as
//  - HTML (also the editor's own rich text) naming local files (a file URL,
//    an absolute or relative path), data: URLs of any encoding, or others;
//  - a copied picture: only the bytes of "image/png" (a screenshot tool's
//    or a browser's "copy image"; with HTML that holds nothing but that
//    picture, the bytes are taken);
//  - a list of dropped or copied local files.
// The text goes in at once, each picture under the name of its file to be:
// the document shows a stand-in until a worker has read and stored it, then
// the picture (shown at most 650 pixels wide where the paste gives no
// size). A picture the door refuses, a missing file and any other address
// (http, https, ftp: never fetched) keep the refusal mark
// (platform::refusedPictureName) and the pupil is told once per paste how
// many of its pictures could not be kept. A picture already in the
// question's folder stays as it is. The stored HTML so names only the
// question's own files and the mark.
//
// GUI thread only; the reads and writes run on workers.
class AnswerPaste : public QObject {
    Q_OBJECT
public:
    // `nameFor(suffix, reserved)` hands out the name of a new picture file
    // of the current question (empty: none, the pictures cannot be kept);
    // `folderPrefix()` is "item/<user>/<question>/" of the current question.
    AnswerPaste(QTextEdit* edit, platform::PictureDocument* document,
                std::function<QString(const QString& suffix, const QSet<QString>& reserved)> nameFor,
                std::function<QString()> folderPrefix);
    ~AnswerPaste() override;

    // Whether `source` is something insert() takes (HTML, a copied picture,
    // local files).
    static bool takes(const QMimeData* source);
    // Inserts what `source` brings at the text edit's cursor; false when it
    // holds none of it (the caller's own insertion goes on).
    bool insert(const QMimeData* source);

    // The names of picture files still being written.
    const QSet<QString>& writing() const { return writing_; }
    // Waits (awaitTask, events go on) until every picture of every paste is
    // stored and shown: before the answer's HTML is written out.
    void finish();

    // The text of the message for `count` pictures that could not be kept.
    static QString notKeptMessage(int count);

private:
    struct Paste;
    struct Source;
    // The document of what `source` brings, with its picture names as given.
    bool fill(const QMimeData* source, QTextDocument& scratch, Source& copied) const;
    // Renames the pictures of `scratch` and starts their stores.
    void claim(QTextDocument& scratch, const Source& copied, const std::shared_ptr<Paste>& paste);
    QString startStore(const QString& name, const Source& copied, const std::shared_ptr<Paste>& paste);
    void stored(const QString& name, const QSize& size, const std::shared_ptr<Paste>& paste);
    // Renames the pictures named `name` in the editor's document; gives
    // those without a size the width `width` (0: leaves them).
    void rename(const QString& name, const QString& newName, int width);
    void tellIfDone(const std::shared_ptr<Paste>& paste);

    QTextEdit* edit_;
    platform::PictureDocument* document_;
    std::function<QString(const QString&, const QSet<QString>&)> nameFor_;
    std::function<QString()> folderPrefix_;
    QSet<QString> writing_;
    // Stores not yet delivered, also read by finish()'s waiting task.
    std::shared_ptr<std::atomic<int>> outstanding_;
};
