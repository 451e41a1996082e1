#pragma once

// Pictures a pupil pastes into an answer, made in the test: files of their
// own (one a phone photo lying sideways by its EXIF orientation), data: URLs
// in base64 and percent-encoded, and the answers .docx of an answer's HTML.

#include <QByteArray>
#include <QColor>
#include <QCoreApplication>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QString>
#include <QTransform>
#include <QStringList>

#include <algorithm>
#include <string>
#include <vector>

#include "export/WordProcessing.h"
#include "support/EncodedPicture.h"
#include "support/TestPages.h"

namespace pasted {

// A w x h picture: a colour field with a dark bar across its top, so a
// picture turned the wrong way shows it at another side.
inline QImage picture(int w, int h, const QColor& colour)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    QPainter painter(&image);
    painter.fillRect(0, 0, w, std::max(4, h / 10), QColor(20, 20, 20));
    return image;
}

inline QString base64Url(const QByteArray& png)
{
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64());
}

// Every byte percent-encoded, as some pages write a data: URL.
inline QString percentUrl(const QByteArray& jpeg)
{
    QString url = QStringLiteral("data:image/jpeg,");
    for (const char byte : jpeg)
        url += QStringLiteral("%%1").arg(static_cast<uchar>(byte), 2, 16, QLatin1Char('0')).toUpper();
    return url;
}

// A JPEG stored w x h, the bar at its left side, that shows upright (the
// bar on top, h x w) turned a quarter clockwise by its EXIF orientation 6.
inline QByteArray sidewaysPhoto(int w, int h)
{
    const QImage upright = picture(h, w, QColor(40, 160, 90));
    return testpages::jpegWithOrientation(upright.transformed(QTransform().rotate(270)), 6);
}

// Whether `image` shows the dark bar at its top (and not at a side).
inline bool barOnTop(const QImage& image)
{
    const auto dark = [&image](int x, int y) { return qGray(image.pixel(x, y)) < 70; };
    return dark(image.width() / 2, 1) && !dark(1, image.height() / 2) && !dark(image.width() - 2, image.height() / 2);
}

// The answers .docx of one answer with `html`, at `path`; the pictures the
// exporter left out in `leftOut`.
inline bool exportAnswer(const QString& html, const QString& path, int& leftOut, std::string& err)
{
    WordProcessing exporter;
    exporter.answerTemplate =
        (QCoreApplication::applicationDirPath() + QStringLiteral("/templates/templates2.dfw")).toStdString();
    exporter.answerPath = path.toStdString();
    exporter.title = "粘贴";
    _answer_t a;
    a.number = 1;
    a.questiontype = "解答题";
    const std::string text = html.toStdString();
    a.content = text.substr(std::min(text.size(), text.find("<html>")));
    exporter.answers.push_back(a);
    const int rc = exporter.exportAnswer(err);
    leftOut = exporter.picturesLeftOut;
    return rc == 0;
}

}  // namespace pasted
