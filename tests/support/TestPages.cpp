#include "support/TestPages.h"
#include "support/EncodedPicture.h"

#include <QColor>
#include <QFile>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <array>
#include <cmath>

namespace testpages {

QImage coordinatePage(int width, int height)
{
    QImage page(width, height, QImage::Format_RGB888);
    for (int y = 0; y < height; ++y) {
        uchar* line = page.scanLine(y);
        for (int x = 0; x < width; ++x) {
            line[3 * x] = static_cast<uchar>(x & 0xFF);
            line[3 * x + 1] = static_cast<uchar>(y & 0xFF);
            line[3 * x + 2] = static_cast<uchar>(((x >> 8) & 0x0F) | (((y >> 8) & 0x0F) << 4));
        }
    }
    return page;
}

QPoint coordinateAt(const QImage& image, const QPoint& at)
{
    const QImage rgb = image.format() == QImage::Format_RGB888 ? image : image.convertToFormat(QImage::Format_RGB888);
    const uchar* p = rgb.constScanLine(at.y()) + 3 * at.x();
    return QPoint(p[0] | ((p[2] & 0x0F) << 8), p[1] | ((p[2] >> 4) << 8));
}

QImage ruledPage(const QSize& size, double skewDegrees)
{
    const QColor paper(226, 222, 210);
    QImage page(size, QImage::Format_RGB32);
    page.fill(paper);
    QPainter painter(&page);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(size.width() / 2.0, size.height() / 2.0);
    painter.rotate(skewDegrees);
    painter.translate(-size.width() / 2.0, -size.height() / 2.0);
    painter.setPen(QPen(QColor(40, 40, 48), 3));
    for (int y = 40; y < size.height() - 20; y += 40)
        painter.drawLine(QPointF(size.width() * 0.08, y), QPointF(size.width() * 0.92, y));
    painter.end();
    return page.convertToFormat(QImage::Format_RGB888);
}

namespace {

// A small fixed pseudo-random sequence, the same on every run.
struct Sequence {
    quint32 state;
    quint32 next()
    {
        state = state * 1664525u + 1013904223u;
        return state;
    }
    double uniform(double from, double to) { return from + (to - from) * (next() >> 8) / double(1u << 24); }
};

// A camera sensor's grain: every byte moves by a nearly normal amount (the
// sum of four bytes of the sequence). The sensor is as large whatever the
// number of its pixels, so each pixel of a photo of more megapixels catches
// less light and is noisier (shot noise): sigma 4 at 8 megapixels, growing
// with the square root of the pixel count (14 at 100 megapixels). A photo
// scaled down to 8 megapixels, each pixel the mean of those it covers, is
// then as grainy as one taken at 8. `grainStart`, the first state of the
// sequence, picks the grain: the same start gives the same grain.
void addSensorGrain(QImage& rgb888, quint32 grainStart)
{
    const double megapixels = static_cast<double>(rgb888.width()) * rgb888.height() / 1e6;
    const double sigma = 4.0 * std::sqrt(megapixels / 8.0);
    std::array<qint8, 1021> offset{};
    for (int sum = 0; sum <= 1020; ++sum)
        offset[static_cast<size_t>(sum)] =
            static_cast<qint8>(std::clamp<long>(std::lround((sum - 510) * sigma / 147.2), -127, 127));
    Sequence random{grainStart};
    for (int y = 0; y < rgb888.height(); ++y) {
        uchar* line = rgb888.scanLine(y);
        for (int x = 0; x < rgb888.width() * 3; ++x) {
            const quint32 r = random.next();
            const int sum = int(r & 0xFF) + int((r >> 8) & 0xFF) + int((r >> 16) & 0xFF) + int(r >> 24);
            line[x] = static_cast<uchar>(std::clamp(line[x] + offset[static_cast<size_t>(sum)], 0, 255));
        }
    }
}

// The questions of the page, as printed.
void drawQuestions(QPainter& painter, const QSize& size, double unit)
{
    static const char* const kLines[] = {
        "一、选择题（每小题 3 分，共 30 分）",
        "1. 已知 3x + 5 = 20，则 x 的值是（    ）     A. 3      B. 5      C. 15      D. 25",
        "2. 下列计算正确的是（    ）  A. a² · a³ = a⁶   B. (a²)³ = a⁵   C. a⁶ ÷ a² = a⁴   D. (ab)² = ab²",
        "3. 一个三角形的两边长为 3 和 7，第三边的长可能是（    ）   A. 3    B. 4    C. 7    D. 10",
        "二、填空题（每小题 4 分，共 24 分）",
        "4. 若 |m − 2| + (n + 1)² = 0，则 m + n = ____________，mn = ____________。",
        "5. 函数 y = √(x − 1) 中，自变量 x 的取值范围是 ____________，当 x = 5 时 y = ______。",
        "三、解答题：解方程组 2x + y = 7，x − y = 2，并写出检验过程；再求 x² − y² 的值。",
        "   解：由 ① + ② 得 3x = 9，所以 x = 3，代入 ② 得 y = 1；检验：2 × 3 + 1 = 7，3 − 1 = 2。",
    };
    QFont font(QStringLiteral("sans"));
    font.setPixelSize(std::max(6, int(std::lround(42 * unit))));
    painter.setFont(font);
    painter.setPen(QColor(28, 28, 34));
    const double margin = 170 * unit;
    const double step = 84 * unit;
    int n = 0;
    for (double y = 260 * unit; y < size.height() - margin; y += step, ++n) {
        const QString text = QString::fromUtf8(kLines[n % (sizeof kLines / sizeof kLines[0])]);
        painter.drawText(QPointF(margin, y), text);
        // Every fifth line ends with a ruled answer line.
        if (n % 5 == 4)
            painter.drawLine(QPointF(margin + 1500 * unit, y + 6 * unit), QPointF(size.width() - margin, y + 6 * unit));
    }
}

// The teacher's red marks, about the size a teacher writes them on paper:
// ticks and crosses beside the questions, circles round answers, and the
// score, underlined.
void drawTeacherMarks(QPainter& painter, const QSize& size, double unit, quint32 variant)
{
    Sequence random{variant * 2654435761u + 7u};
    const QColor red(206, 36, 42);
    painter.setPen(QPen(red, std::max(1.5, 7 * unit), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    const double w = size.width();
    const double h = size.height();
    for (int i = 0; i < 15; ++i) {
        const QPointF at(random.uniform(0.1, 0.85) * w, random.uniform(0.15, 0.92) * h);
        switch (i % 3) {
        case 0: {  // a tick, 1 to 1.6 cm
            const double s = random.uniform(80, 130) * unit;
            QPainterPath tick(at);
            tick.lineTo(at + QPointF(0.3 * s, 0.4 * s));
            tick.lineTo(at + QPointF(1.0 * s, -0.75 * s));
            painter.drawPath(tick);
            break;
        }
        case 1: {  // a cross, 5 to 8 mm
            const double s = random.uniform(55, 95) * unit;
            const double lean = random.uniform(-0.25, 0.25) * s;
            painter.drawLine(at, at + QPointF(s + lean, s));
            painter.drawLine(at + QPointF(s, lean), at + QPointF(0, s - lean));
            break;
        }
        default:  // a circle round an answer
            painter.drawEllipse(at, random.uniform(120, 260) * unit, random.uniform(45, 70) * unit);
            break;
        }
    }
    QFont score(QStringLiteral("serif"));
    score.setItalic(true);
    score.setPixelSize(std::max(8, int(std::lround(200 * unit))));
    painter.setFont(score);
    painter.drawText(QPointF(0.74 * w, 0.09 * h), QStringLiteral("85"));
    painter.drawLine(QPointF(0.73 * w, 0.1 * h), QPointF(0.86 * w, 0.097 * h));
}

}  // namespace

QImage markedPage(const QSize& size, double skewDegrees, quint32 variant)
{
    QImage page(size, QImage::Format_RGB32);
    if (page.isNull())
        return QImage();
    // A page of A4 at 300 dpi is 2480 pixels wide: the unit of the drawing.
    const double unit = size.width() / 2480.0;
    {
        QPainter painter(&page);
        QLinearGradient light(0, 0, size.width(), size.height());
        light.setColorAt(0, QColor(244, 242, 234));
        light.setColorAt(1, QColor(212, 208, 196));
        painter.fillRect(page.rect(), light);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.translate(size.width() / 2.0, size.height() / 2.0);
        painter.rotate(skewDegrees);
        painter.translate(-size.width() / 2.0, -size.height() / 2.0);
        drawQuestions(painter, size, unit);
        drawTeacherMarks(painter, size, unit, variant);
    }
    QImage rgb = page.convertToFormat(QImage::Format_RGB888);
    page = QImage();
    addSensorGrain(rgb, 0x9E3779B9u ^ variant);
    return rgb;
}

QImage jpegRoundTrip(const QImage& image, int quality)
{
    const QByteArray bytes = encoded(image, "JPG", quality);
    QImage back;
    back.loadFromData(bytes, "JPG");
    return back.convertToFormat(QImage::Format_RGB888);
}

QByteArray jpegWithOrientation(const QImage& image, int orientation)
{
    QByteArray jpeg = encoded(image, "JPG", 95);
    // APP1 "Exif": a big-endian TIFF header and one IFD entry, Orientation
    // (0x0112), SHORT, count 1.
    const unsigned char tiff[] = {
        'M',  'M',  0x00, 0x2A, 0x00, 0x00, 0x00, 0x08, 0x00, 0x01,  // one entry
        0x01, 0x12, 0x00, 0x03, 0x00, 0x00, 0x00, 0x01, 0x00, static_cast<unsigned char>(orientation),
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00};  // no next IFD
    QByteArray body("Exif\0\0", 6);
    body.append(reinterpret_cast<const char*>(tiff), sizeof(tiff));
    QByteArray segment;
    segment.append(char(0xFF)).append(char(0xE1));
    const int length = body.size() + 2;
    segment.append(char((length >> 8) & 0xFF)).append(char(length & 0xFF));
    segment.append(body);
    // After the start marker and the JFIF segment, where a camera puts it.
    int at = 2;
    if (jpeg.size() > 6 && uchar(jpeg[2]) == 0xFF && uchar(jpeg[3]) == 0xE0)
        at = 4 + ((uchar(jpeg[4]) << 8) | uchar(jpeg[5]));
    jpeg.insert(at, segment);
    return jpeg;
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

}  // namespace testpages
