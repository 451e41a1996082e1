#pragma once

#include <QImage>

#include <cstdint>
#include <functional>

// The page options of the cutter.
struct CutOptions {
    bool straighten = false;        // turn the page so its text lines are level
    bool removeBackground = false;  // whiten the paper behind the writing
    int quarterTurns = 0;           // -3..3, positive clockwise
};

inline bool operator==(const CutOptions& a, const CutOptions& b)
{
    return a.straighten == b.straighten && a.removeBackground == b.removeBackground &&
           a.quarterTurns == b.quarterTurns;
}
inline bool operator!=(const CutOptions& a, const CutOptions& b)
{
    return !(a == b);
}

// The cutter's processing pipeline: from the page as loaded to the picture
// shown and cut from, always by the same fixed sequence:
//   1. straighten: the skew is measured on the page as loaded (a large page
//      on a copy scaled down, SkewMeasure.h) and, when it is not exactly
//      0.0, the page is turned by it;
//   2. remove background: the (straightened) page is whitened;
//   3. quarter turns: the result is turned by 90, 180 or 270 degrees.
//
// What the page as loaded gives (its skew, the straightened page, the
// whitened pages) is kept until the next page, so an option click redoes only
// the steps it changes; the result is the same, pixel for pixel, as a run
// from scratch. A step that fails keeps the picture it was given (a failed
// turn leaves the page unturned, a failed whitening leaves it unwhitened) and
// is tried again by the next run; nothing failed is kept.
//
// The slow steps, the skew measurement included, run as worker tasks behind
// the busy dialog (events other than user input processed meanwhile; on a
// thread other than the GUI thread they simply run there). A page replaced
// or cleared during such a wait does not receive anything computed for the
// old page: run() then returns at once, and generation() tells the caller to
// run again.
class CutPipeline {
public:
    // Takes the page (converted to Format_RGB888) and forgets everything
    // computed for the previous one.
    void setPage(const QImage& page);
    void clear();
    // Takes the page of `worked` and everything computed for it (a pipeline
    // set up and run on a worker), as a new page: generation() changes.
    void adopt(CutPipeline&& worked);

    const QImage& page() const { return page_; }

    // The picture for `options`; null when there is no page. `stop`, when
    // given, is asked before each step (and between the scaled copy and the
    // measurement of the skew): once it says the picture is no longer
    // wanted, run() returns a null image at once, keeping what the steps
    // done so far computed for the page.
    QImage run(const CutOptions& options, const std::function<bool()>& stop = {});

    // Changes on every setPage() and clear().
    std::uint64_t generation() const { return generation_; }

    // The skew measured on the current page, when it has been measured.
    bool skewKnown() const { return skewKnown_; }
    double skew() const { return skew_; }

private:
    QImage straightened(bool& turned, const std::function<bool()>& stop);
    QImage whitened(const QImage& work, bool turned);

    QImage page_;
    std::uint64_t generation_ = 0;
    bool skewKnown_ = false;
    double skew_ = 0.0;
    QImage straightened_;  // null until made (or when the page is level)
    QImage whitened_[2];   // [0] of the page, [1] of the straightened page
};
