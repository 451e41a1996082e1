#include "capture/cutter/ScaledPage.h"

#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <cmath>

// The page at `scale`, every page pixel counted into the pixel it falls in
// (an area average). Sampling between neighbouring pixels, as the painter's
// smooth transformation does, steps over strokes thinner than the step from
// one sample to the next: a page reduced to a fifth loses the upright of a
// "+" and the dots of a "÷". Averaged, a stroke of one pixel stays as grey at
// any reduction.
QImage ScaledPage::scaled(const QImage& page, double scale)
{
    const int width = std::max(1, static_cast<int>(std::ceil(page.width() * scale)));
    const int height = std::max(1, static_cast<int>(std::ceil(page.height() * scale)));
    if (page.isNull())
        return QImage();
    return page.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_RGB32);
}

double ScaledPage::fitScale(int viewExtent, int pageExtent)
{
    return std::min(static_cast<double>(viewExtent) / pageExtent, 1.0);
}

void ScaledPage::draw(QPainter& painter, const QImage& page, const QTransform& view)
{
    const double scale = view.m11();
    const bool plain = view.type() <= QTransform::TxScale && scale == view.m22();
    if (!plain || scale >= 1.0) {
        scaled_ = QImage();
        painter.save();
        painter.setTransform(view, true);
        painter.drawImage(0, 0, page);
        painter.restore();
        return;
    }
    if (scaled_.isNull() || pageKey_ != page.cacheKey() || scale_ != scale) {
        scaled_ = scaled(page, scale);
        pageKey_ = page.cacheKey();
        scale_ = scale;
    }
    if (scaled_.isNull())
        return;
    // Whole pixels: a copy, not a second interpolation.
    painter.save();
    painter.resetTransform();
    painter.drawImage(QPoint(qRound(view.dx()), qRound(view.dy())), scaled_);
    painter.restore();
}

void ScaledPage::adopt(const QImage& page, double scale, const QImage& picture)
{
    scaled_ = picture;
    pageKey_ = page.cacheKey();
    scale_ = scale;
}

void ScaledPage::clear()
{
    scaled_ = QImage();
    pageKey_ = 0;
    scale_ = 0.0;
}
