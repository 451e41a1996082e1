#pragma once

#include <QImage>
#include <QString>

#include <functional>

#include "capture/cutter/CutPipeline.h"

// A page read for the cutter and run through its pipeline once, made on a
// worker so that the window goes on while a large photo is decoded and
// processed.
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
// parts lies on white), runs the pipeline with `options` and, for a view
// `viewWidth` pixels wide (0: not known), scales the result to fit it. Safe
// on any thread; never throws. `stale()` is asked between the steps: when
// it says the page is no longer wanted, the steps left are skipped.
LoadedPage load(const QString& path, const CutOptions& options, int viewWidth, const std::function<bool()>& stale);

// Runs on the worker before each page is read, with its path (empty: no
// hook). A test holds a load with it until it lets it go.
void setBeforeRead(std::function<void(const QString& path)> hook);

}  // namespace pageload
