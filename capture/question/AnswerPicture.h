#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <memory>

class QUrl;

// The files of an answer's pictures. Each picture is a file of its own in the
// question's folder, item/<user id>/<question folder>/<number>.<suffix>,
// relative to the data folder (the working directory); the answer's HTML
// refers to it by exactly that relative name.
//
//     auto slot = answerpicture::reserve(user, folder, "png", QDateTime::currentSecsSinceEpoch());
//     if (!slot || !answerpicture::store(image, *slot))
//         ... tell the user; insert nothing
//
// Every picture file is written whole or not at all and never in place of
// another file (platform::PartFile: written, flushed to the disk, then named
// only where no file of that name exists), and only into a question folder
// that exists: a store makes no folder, so a question that went (its folder
// removed) gets nothing back. Safe on any thread.
namespace answerpicture {

// One picture name handed out in the whole program, for one write: reserved
// from reserve() until its write ends (or the slot goes unwritten), so no
// other editor, store or tool bar is handed it meanwhile. Shared by the
// window that inserts the picture and the worker that stores it.
class PictureSlot {
public:
    ~PictureSlot();
    PictureSlot(const PictureSlot&) = delete;
    PictureSlot& operator=(const PictureSlot&) = delete;

    // "item/<user>/<folder>/<number>.<suffix>".
    const QString& name() const { return name_; }
    // The picture is not wanted: its write names nothing from now on, and
    // the file it named already is removed here. Any thread.
    void discard();
    // Whether the write named the file (and nothing discarded it).
    bool named() const;

private:
    friend std::shared_ptr<PictureSlot> reserve(const QString&, const QString&, const QString&, qint64);
    friend bool writeSlot(PictureSlot& slot, const QByteArray& bytes);
    PictureSlot(QString folder, QString name);
    // Ends the reservation (once).
    void release();

    const QString folder_;
    const QString name_;
    bool released_ = false;   // under the book's lock
    bool discarded_ = false;  // under the book's lock
    bool named_ = false;      // under the book's lock
};

// A new picture name in the folder item/<user>/<folder>/: the number comes
// from a counter of the folder shared by the whole program, which never goes
// back: `seconds` (whole seconds since 1970, the time of insertion) where
// that is ahead of it, else the number after the last one handed out; the
// numbers whose file (with `suffix`) exists are skipped. An empty suffix gives "jpg" (the stored picture is a JPEG
// encoding). Null when user or folder is empty (there is no question folder
// to store into) or the folder was given up (giveUpFolder).
std::shared_ptr<PictureSlot> reserve(const QString& user, const QString& folder, const QString& suffix,
                                     qint64 seconds);

// The question folder "item/<user>/<folder>" is about to go: from the
// return on, no store makes, writes or names a file in it and no name of it
// is handed out. Its part files being written go with their stores.
void giveUpFolder(const QString& folderPath);

// Writes `bytes` as the slot's file (whole, never in place of a file, in a
// folder that exists): false, nothing left, when the slot was discarded,
// its folder given up, the process is ending (BackgroundWrite) or the write
// fails. Ends the slot's reservation.
bool writeSlot(PictureSlot& slot, const QByteArray& bytes);

// Stores `image` in the slot: at most 1024 pixels wide and encoded down to
// about 120 KB (compressImage), then written (writeSlot) in the format that
// the name's suffix names. False when the image is null or nothing was
// written.
bool store(const QImage& image, PictureSlot& slot);

// The same under a name of the caller's (no reservation): false also where
// a file of that name exists or the folder is missing.
bool store(const QImage& image, const QString& name);

// The same from a picture file (a screen capture), turned upright by its
// EXIF orientation: false also when the file cannot be read or declares more
// pixels than the program decodes (platform::readPicture).
bool storeFile(const QString& sourcePath, const QString& name);

// The picture a pasted or dropped document names (a local file, a file URL,
// a data: URL; never fetched from elsewhere), read through the picture door
// upright and at most 1024 pixels wide (never decoded whole where the
// format allows), stored as store() stores it. The stored size, or an empty
// size when nothing was stored (missing, refused, remote, not written).
QSize storeNamed(const QUrl& source, PictureSlot& slot);
// The same from the bytes of a picture file (a copied image/png).
QSize storeBytes(const QByteArray& bytes, PictureSlot& slot);

}  // namespace answerpicture
