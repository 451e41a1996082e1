#include "capture/cutter/PageLoad.h"

#include <QPainter>
#include <QPointer>

#include <cstdint>
#include <mutex>
#include <utility>

#include "capture/common/ReadHook.h"
#include "capture/cutter/ScaledPage.h"
#include "platform/PictureFile.h"
#include "ui/AwaitTask.h"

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

LoadedPage load(const QString& path, const std::function<CutOptions()>& wanted, int viewWidth,
                const std::function<bool()>& stale)
{
    LoadedPage page;
    page.path = path;
    page.options = wanted();
    try {
        beforeRead().announce(path);
        if (stale())
            return page;
        // A phone photo is stored sideways with an orientation tag: shown
        // upright, it reads normally and straightening measures its lines.
        page.pipeline.setPage(onWhite(platform::readPicture(path, &page.refusal, true)));
        for (;;) {
            page.display = page.pipeline.run(page.options, stale);
            page.scale = 0.0;
            page.scaled = QImage();
            if (stale() || page.display.isNull())
                return page;
            if (viewWidth > 0) {
                page.scale = ScaledPage::fitScale(viewWidth, page.display.width());
                if (page.scale < 1.0)
                    page.scaled = ScaledPage::scaled(page.display, page.scale);
            }
            const CutOptions now = wanted();
            if (now == page.options || stale())
                return page;
            page.options = now;  // a click during the run: its steps too
        }
    } catch (...) {
        // No memory for one of the pictures: the page is not shown.
        const QString refusal = page.refusal;
        const CutOptions options = page.options;
        page = LoadedPage();
        page.path = path;
        page.options = options;
        page.refusal = refusal;
    }
    return page;
}

struct Loads::State {
    std::mutex mutex;
    QPointer<QObject> receiver;  // made on the GUI thread, only copied elsewhere
    std::function<void(LoadedPage&)> arrived;
    std::uint64_t ticket = 0;  // the page asked for last
    bool closed = false;       // the cutter went
    bool running = false;      // a worker takes the pages that wait
    bool waiting = false;      // a page waits for a worker
    QString path;              // the page that waits
    int viewWidth = 0;
    CutOptions options;  // in force now
};

Loads::Loads(QObject* receiver, std::function<void(LoadedPage& page)> arrived) : state_(std::make_shared<State>())
{
    state_->receiver = receiver;
    state_->arrived = std::move(arrived);
}

Loads::~Loads()
{
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->closed = true;
    state_->waiting = false;
}

void Loads::ask(const QString& path, const CutOptions& options, int viewWidth)
{
    bool start = false;
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        ++state_->ticket;
        state_->waiting = true;
        state_->path = path;
        state_->viewWidth = viewWidth;
        state_->options = options;
        start = !state_->running;
        state_->running = true;
    }
    if (start) {
        std::shared_ptr<State> state = state_;
        startInBackground([state] { drain(state); }, 1);
    }
}

void Loads::setOptions(const CutOptions& options)
{
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->options = options;
}

void Loads::drop()
{
    std::lock_guard<std::mutex> lock(state_->mutex);
    ++state_->ticket;
    state_->waiting = false;
}

void Loads::drain(const std::shared_ptr<State>& state)
{
    for (;;) {
        QString path;
        int viewWidth = 0;
        std::uint64_t ticket = 0;
        QPointer<QObject> receiver;
        std::function<void(LoadedPage&)> arrived;
        {
            std::lock_guard<std::mutex> lock(state->mutex);
            if (!state->waiting || state->closed) {
                state->running = false;
                return;
            }
            state->waiting = false;
            path = state->path;
            viewWidth = state->viewWidth;
            ticket = state->ticket;
            receiver = state->receiver;
            arrived = state->arrived;
        }
        const auto stale = [state, ticket] {
            std::lock_guard<std::mutex> lock(state->mutex);
            return state->closed || state->ticket != ticket;
        };
        const auto wanted = [state] {
            std::lock_guard<std::mutex> lock(state->mutex);
            return state->options;
        };
        try {
            auto page = std::make_shared<LoadedPage>(load(path, wanted, viewWidth, stale));
            if (stale())
                continue;
            postWhileAlive(receiver, [state, ticket, page, arrived] {
                {
                    std::lock_guard<std::mutex> lock(state->mutex);
                    if (state->closed || state->ticket != ticket)
                        return;  // asked for another page since
                }
                arrived(*page);
            });
        } catch (...) {
            // No memory to hand the page over: it is not shown.
        }
    }
}

void setBeforeRead(std::function<void(const QString&)> hook)
{
    beforeRead().set(std::move(hook));
}

}  // namespace pageload
