#pragma once

#include <QImage>
#include <QSet>
#include <QSize>
#include <QString>

class QUrl;

// The files of an answer's pictures. Each picture is a file of its own in the
// question's folder, item/<user id>/<question folder>/<number>.<suffix>,
// relative to the data folder (the working directory); the answer's HTML
// refers to it by exactly that relative name.
//
//     const QString name = answerpicture::freeName(user, folder, "png", QDateTime::currentSecsSinceEpoch());
//     if (!answerpicture::store(image, name))
//         ... tell the user; insert nothing
//
// freeName on the GUI thread only (the check for a free name and the write
// are not atomic against other writers: names handed out for files still
// being written are passed as `reserved`); the stores are safe on any thread.
namespace answerpicture {

// The name for a new picture: the number is `seconds` (whole seconds since
// 1970, the time of insertion), or the next number after it whose file does
// not exist yet, so two pictures inserted within one second never share a
// file. An empty suffix gives "jpg" (the stored picture is a JPEG encoding).
// Empty when user or folder is not one plain name (questionfolder::file):
// there is no question folder to store into.
// A name in `reserved` counts as taken too.
QString freeName(const QString& user, const QString& folder, const QString& suffix, qint64 seconds,
                 const QSet<QString>& reserved = {});

// Stores `image` under `name`: at most 1024 pixels wide and encoded down to
// about 120 KB (compressImage), then written in the format that the name's
// suffix names. The question's folder is created when missing. False when
// the image is null or the file cannot be written; nothing is left behind
// then.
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
QSize storeNamed(const QUrl& source, const QString& name);
// The same from the bytes of a picture file (a copied image/png).
QSize storeBytes(const QByteArray& bytes, const QString& name);

}  // namespace answerpicture
