#pragma once

#include <QSize>
#include <QString>

#include <vector>

namespace inspect {

// The width and height of each picture of a PDF, in page order
// (pdfimages -list); empty when the tool fails.
std::vector<QSize> pdfPictures(const QString& pdf);

}  // namespace inspect
