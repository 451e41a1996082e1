/*
 * Runs pdfimages -list on a PDF and returns the width and height of each listed row whose type
 * column reads "image". It returns an empty list when the tool times out after a minute or exits
 * non-zero.
 */
#include "PdfPictures.h"

#include <QProcess>
#include <QStringList>

namespace inspect {

std::vector<QSize> pdfPictures(const QString& pdf)
{
    QProcess list;
    list.start(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf});
    std::vector<QSize> sizes;
    if (!list.waitForFinished(60000) || list.exitCode() != 0)
        return sizes;
    // page num type width height ...; two heading lines first.
    const QStringList lines = QString::fromUtf8(list.readAllStandardOutput()).split(QLatin1Char('\n'));
    for (int i = 2; i < lines.size(); ++i) {
        const QStringList f = lines[i].split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // The size check guarantees the fields up to height exist. Rows of other types are
        // skipped, and a non-numeric width or height becomes 0.
        if (f.size() > 4 && f[2] == QLatin1String("image"))
            sizes.emplace_back(f[3].toInt(), f[4].toInt());
    }
    return sizes;
}

}  // namespace inspect
