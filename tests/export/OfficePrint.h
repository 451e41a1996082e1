#pragma once

// A .docx as LibreOffice prints it, and counts of its pixels.

#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QString>

#include <gtest/gtest.h>

#include <cstdlib>

#include "export/office/Soffice.h"

namespace officeprint {

// The first page of the .docx at `docx` as LibreOffice prints it, at `dpi`.
inline QImage printed(const QString& docx, const QString& dir, int dpi = 50)
{
    QString why;
    if (!office::convert({docx}, QStringLiteral("pdf"), dir, why)) {
        ADD_FAILURE() << why.toStdString();
        return QImage();
    }
    const QString pdf = office::convertedPath(docx, QStringLiteral("pdf"), dir);
    const QString prefix = QFileInfo(pdf).path() + QLatin1Char('/') + QFileInfo(pdf).completeBaseName();
    QProcess p;
    p.start(QStringLiteral("pdftoppm"),
            {QStringLiteral("-png"), QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-singlefile"),
             QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"), pdf, prefix});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        ADD_FAILURE() << "pdftoppm failed";
        return QImage();
    }
    return QImage(prefix + QStringLiteral(".png"));
}

// Pixels whose colour lies within 24 of `rgb` in each channel.
inline int pixelsNear(const QImage& image, QRgb rgb)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (std::abs(qRed(p) - qRed(rgb)) <= 24 && std::abs(qGreen(p) - qGreen(rgb)) <= 24 &&
                std::abs(qBlue(p) - qBlue(rgb)) <= 24)
                ++n;
        }
    return n;
}

inline int darkPixels(const QImage& image)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 64)
                ++n;
    return n;
}

}  // namespace officeprint
