/*
 * Turns a brush into the RRGGBB colour it leaves on white paper.
 */
#include "export/docx/PaperColour.h"

#include <QColor>

#include <cmath>

namespace docx {

QString paperColour(const QBrush& brush)
{
    if (brush.style() < Qt::SolidPattern || brush.style() > Qt::DiagCrossPattern)
        return QString();
    const QColor c = brush.color().toRgb();
    if (!c.isValid() || c.alpha() == 0)
        return QString();
    // Blends each channel over white; red at alpha 0.5 gives 255, 128, 128, or FF8080.
    const double alpha = c.alphaF();
    const auto overWhite = [alpha](int channel) {
        return static_cast<int>(std::lround(channel * alpha + 255.0 * (1.0 - alpha)));
    };
    return QColor(overWhite(c.red()), overWhite(c.green()), overWhite(c.blue())).name().mid(1).toUpper();
}

}  // namespace docx
