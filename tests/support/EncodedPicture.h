#pragma once

// A picture encoded to bytes in memory, for the tests and benchmarks that
// hand a program the bytes of a file (a paste, an upload, a stored photo).
// Header only: the benchmarks take it without the test support library.

#include <QBuffer>
#include <QByteArray>
#include <QImage>

namespace testpages {

// `image` in `format` ("PNG", "JPEG", ...) at `quality` (-1: the format's
// default); empty when it cannot be written.
inline QByteArray encoded(const QImage& image, const char* format, int quality = -1)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, format, quality))
        return QByteArray();
    return bytes;
}

}  // namespace testpages
