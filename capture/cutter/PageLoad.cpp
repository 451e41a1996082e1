#include "capture/cutter/PageLoad.h"

#include <QPainter>

#include <utility>

#include "capture/common/ReadHook.h"
#include "capture/cutter/ScaledPage.h"
#include "platform/PictureFile.h"

namespace pageload {

namespace {

ReadHook& beforeRead()
{
    static ReadHook hook;
    return hook;
}

// A picture with transparent parts (a PNG screenshot, say) lies on white
// paper: dropping its alpha channel would turn them black.
QImage onWhite(const QImage& picture)
{
    if (picture.isNull() || !picture.hasAlphaChannel())
        return picture;
    QImage flat(picture.size(), QImage::Format_RGB32);
    if (flat.isNull())
        return QImage();
    flat.fill(Qt::white);
    QPainter painter(&flat);
    painter.drawImage(0, 0, picture);
    return flat;
}

}  // namespace

LoadedPage load(const QString& path, const CutOptions& options, int viewWidth, const std::function<bool()>& stale)
{
    LoadedPage page;
    page.path = path;
    page.options = options;
    try {
        beforeRead().announce(path);
        // A phone photo is stored sideways with an orientation tag: shown
        // upright, it reads normally and straightening measures its lines.
        page.pipeline.setPage(onWhite(platform::readPicture(path, &page.refusal, true)));
        if (stale())
            return page;
        page.display = page.pipeline.run(options);
        if (stale() || page.display.isNull() || viewWidth <= 0)
            return page;
        page.scale = ScaledPage::fitScale(viewWidth, page.display.width());
        if (page.scale < 1.0)
            page.scaled = ScaledPage::scaled(page.display, page.scale);
    } catch (...) {
        // No memory for one of the pictures: the page is not shown.
        const QString refusal = page.refusal;
        page = LoadedPage();
        page.path = path;
        page.options = options;
        page.refusal = refusal;
    }
    return page;
}

void setBeforeRead(std::function<void(const QString&)> hook)
{
    beforeRead().set(std::move(hook));
}

}  // namespace pageload
