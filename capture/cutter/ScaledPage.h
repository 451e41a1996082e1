#pragma once

#include <QImage>

class QPainter;
class QTransform;

// The cutter's page drawn at the view's scale, kept between repaints.
//
// Scaling a phone photo of twelve megapixels down smoothly costs about as
// much as drawing it whole; a drag repaints many times a second at one scale.
// The scaled picture is therefore made once per page and scale, and each
// repaint only copies it to its place. Scales above 1:1 draw the page
// directly: the painter then only touches the pixels that reach the widget.
class ScaledPage {
public:
    // Draws `page` through `view` (a scale and a translation), smoothly.
    void draw(QPainter& painter, const QImage& page, const QTransform& view);

    // Forgets the picture (a new page, or the page was cleared).
    void clear();
    // Takes `picture`, made by scaled(page, scale) (on a worker, say), as
    // the picture of `page` at `scale`.
    void adopt(const QImage& page, double scale, const QImage& picture);

    // The scale that fits `pageExtent` pixels into `viewExtent`, never above
    // 1:1.
    static double fitScale(int viewExtent, int pageExtent);
    // `page` at `scale` as draw() shows it (safe on any thread).
    static QImage scaled(const QImage& page, double scale);

    // The picture in use after the last draw(); null when the page was drawn
    // directly. For tests.
    const QImage& picture() const { return scaled_; }

private:
    QImage scaled_;
    qint64 pageKey_ = 0;
    double scale_ = 0.0;
};
