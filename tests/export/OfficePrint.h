#pragma once

// A document as LibreOffice prints it, an answer's .docx as LibreOffice
// prints it, and counts of their pixels.

#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "ExportFixture.h"
#include "PastedAnswer.h"
#include "export/office/Soffice.h"

namespace officeprint {

// The first page of the document at `file` (a .docx, an .html) as
// LibreOffice prints it, at `dpi`.
inline QImage printed(const QString& file, const QString& dir, int dpi = 50)
{
    QString why;
    if (!office::convert({file}, QStringLiteral("pdf"), dir, why)) {
        ADD_FAILURE() << why.toStdString();
        return QImage();
    }
    const QString pdf = office::convertedPath(file, QStringLiteral("pdf"), dir);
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

// The first page of the answers .docx of one answer with `html`, as
// LibreOffice prints it at `dpi`; a null image (and a failure) where
// LibreOffice is missing or a step fails.
inline QImage printedAnswer(const QString& html, int dpi = 50)
{
    if (office::findSoffice().isEmpty()) {
        ADD_FAILURE() << "LibreOffice (soffice) is needed";
        return QImage();
    }
    exportfixture::openDatabase();
    QTemporaryDir out;
    if (!out.isValid()) {
        ADD_FAILURE() << "no temporary folder";
        return QImage();
    }
    const QString docx = out.filePath(QStringLiteral("answers.docx"));
    int leftOut = -1;
    std::string err;
    if (!pasted::exportAnswer(html, docx, leftOut, err)) {
        ADD_FAILURE() << err;
        return QImage();
    }
    return printed(docx, out.path(), dpi);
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
