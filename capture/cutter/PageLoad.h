#pragma once

#include <QImage>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

#include "capture/cutter/CutPipeline.h"

// A page read for the cutter and run through its pipeline, made on a worker
// so that the window goes on while a large photo is decoded and processed.
struct LoadedPage {
    QString path;
    CutPipeline pipeline;  // the page as loaded and what the run computed
    CutOptions options;    // the options of that run
    QImage display;        // its result; null when the file gave no picture
    QString refusal;       // the message naming a page too large to decode
    // The display at the fitted scale (ScaledPage), when the page is larger
    // than the view: the first paint only copies it.
    double scale = 0.0;
    QImage scaled;
};

namespace pageload {

// Reads `path` upright by its EXIF orientation (a picture with transparent
// parts lies on white), runs the pipeline with the options `wanted()` gives
// and, for a view `viewWidth` pixels wide (0: not known), scales the result
// to fit it. wanted() is asked again once a run is done: options changed
// meanwhile are run too (reusing what the page gave), so the page comes with
// the options in force, at the scale it is shown at. `stale()` is asked
// before the read and between the steps: once the page is no longer wanted,
// the steps left are skipped. Safe on any thread; never throws.
LoadedPage load(const QString& path, const std::function<CutOptions()>& wanted, int viewWidth,
                const std::function<bool()>& stale);

// The page loads of one cutter, run by load() one at a time on the pool of
// runInBackground (ui/AwaitTask.h), ahead of the thumbnails:
//  - a page asked for while another loads waits until that one ends, and
//    takes the place of any page that waits already: of the pages passed
//    (a key held down on the strip), only the last one asked for is read;
//  - a load no longer wanted (another page asked for, drop(), the object
//    gone with its cutter) stops before its read and between its steps;
//  - `arrived` runs on the GUI thread, from its event loop, with the page
//    asked for last once it is made, and never after the object or
//    `receiver` has gone.
//
// GUI thread only.
class Loads {
public:
    Loads(QObject* receiver, std::function<void(LoadedPage& page)> arrived);
    ~Loads();
    Loads(const Loads&) = delete;
    Loads& operator=(const Loads&) = delete;

    // Asks for `path` with `options`, for a view `viewWidth` pixels wide.
    void ask(const QString& path, const CutOptions& options, int viewWidth);
    // The options in force now: the load under way applies them.
    void setOptions(const CutOptions& options);
    // No page is wanted any more.
    void drop();

private:
    struct State;
    static void drain(const std::shared_ptr<State>& state);

    std::shared_ptr<State> state_;
};

// Runs on the worker before each page is read, with its path (empty: no
// hook). A test holds a load with it until it lets it go; a load no longer
// wanted when the hook returns is not read.
void setBeforeRead(std::function<void(const QString& path)> hook);

}  // namespace pageload
