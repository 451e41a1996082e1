#pragma once

#include <QFont>
#include <QSizeF>
#include <QString>

#include <atomic>
#include <functional>

class QTextDocument;
class QWidget;
class QTextImageFormat;

// The height of a page once Qt has laid it out, bounded before Qt's layout
// ever sees the page.
//
// Qt 5.15's layout does not end for a page taller than it can place: past
// 2^31/64 px (33,554,432, where its 26.6 fixed-point positions wrap round)
// for lines of text, and already past 2^23 px (8,388,608) for a page whose
// height comes from margins, line heights or pictures (9,000 px margins on
// 1,000 paragraphs, 500 px margins on 17,000: measured). A page gets there
// with about a million short paragraphs (8 MiB), or with two paragraphs
// whose margins are 20 million pixels each (50 bytes). Where the height
// would come from no import bound can tell (fonts, margins, line breaks,
// pictures), so the page is judged on Qt's own document and, where that
// cannot tell, by Qt's own layout in a child process held to a time
// bound (pageheight::measure):
//  - heightBound() reads an imported, never laid out document and gives a
//    height its layout cannot exceed: every block as if each of its
//    characters took a line of its tallest font, plus its margins, its
//    pictures and every frame's and cell's padding, borders and spacing;
//    infinity where one length is beyond kMostLength (Qt reads it, the
//    estimate would not be worth having).
//  - fitsSurely(): that bound is within kMostHeight.
//  - measure(): Qt lays the page out in a child at the given width; the
//    child's laid-out height (pictures as the page sizes them, each one not
//    sized as a dot) plus the pictures' own heights must be within
//    kMostMeasuredHeight. A child that does not end in time, is killed or
//    stops on the way past the height, says the page is too tall. The
//    child reads no file the page names but the pictures' headers, through
//    the door.
//  - judge(): the estimate for a page small enough to be within it, the
//    child for the rest and for a page the estimate cannot vouch for.
// kMostHeight, what the estimate vouches for, is short of the lower of Qt's
// limits, whatever makes the page tall. A page the child laid out whole is
// one whose layout ends at that height; kMostMeasuredHeight leaves it half
// of the higher limit. The child lays the page out at most kNarrowWidth
// wide: a wider window lays the same page out lower.
namespace pageheight {

constexpr qreal kMostHeight = 8'000'000;
constexpr qreal kMostMeasuredHeight = 16'000'000;
// One length of a page (a margin, a padding, a font, a picture's side)
// beyond this sends the page to the child.
constexpr qreal kMostLength = 100'000;
// A page of more HTML than this is hardly ever within the estimate (its
// characters alone make it taller than kMostHeight): it goes to the child
// without an import of its own first.
constexpr int kMostEstimatedChars = 128 * 1024;

// The height a picture of the document takes: its format's sides, a missing
// one from the picture's own size. The default asks the picture door for the
// declared size (platform::documentPictureSize).
using PictureHeight = std::function<qreal(const QTextImageFormat&)>;
qreal pictureHeight(const QTextImageFormat& format);

// See above. pageHeight > 0: the document is laid out in pages that high (a
// print), each page break and each line moved to the next page counted.
qreal heightBound(const QTextDocument& document, qreal pageHeight = 0, const PictureHeight& picture = pictureHeight);
bool fitsSurely(const QTextDocument& document, qreal pageHeight = 0);

// The sum of the heights of the document's pictures (the child lays each
// out as a dot unless the page sizes it).
qreal picturesHeight(const QTextDocument& document, const PictureHeight& picture = pictureHeight);

struct Page {
    QString html;          // as it goes to Qt's import
    bool plain = false;    // html is plain text (QTextDocument::setPlainText)
    qreal width = 0;       // the text width it is laid out at
    qreal pageHeight = 0;  // > 0: laid out in pages that high
    QFont font;            // the document's default font
    qreal above = 0;       // height already taken where the page goes (a paste)
    int timeoutMs = 0;     // the child's processor time; 0: timeoutFor
};

enum class Verdict {
    Fits,
    TooTall,     // laid out taller than kMostHeight, or not within the time
    Unmeasured,  // the child could not be started or was stopped
};

// Time for the child, counted in its own processor time (so a busy machine
// does not turn a page that fits into one refused): 10 s plus 5 s per Mi
// characters (UTF-16 units) of the page.
int timeoutFor(const QString& html);

// Runs the page check program (`pagecheck`, beside the program or on PATH)
// on `page` and waits for it: see above. stop ends the wait: Unmeasured.
// Safe on any thread; call it through awaitTask from the window's thread.
Verdict measure(const Page& page, const std::atomic<bool>* stop = nullptr);

// Whether `html` laid out at `width` in `font`, below `above` pixels taken
// already, stays within the heights above: the estimate on Qt's import of it into
// a document of its own (never laid out) where the page is within
// kMostEstimatedChars, else or where the estimate cannot tell, measure()
// through awaitTask (the busy dialog up, the window painting). The child
// lays it out at `width`, at most kNarrowWidth (0 or less: kNarrowWidth).
constexpr qreal kNarrowWidth = 480;
// The width a page judged at `width` was laid out at: a page that fits
// there fits at any wider one.
inline qreal judgedWidth(qreal width)
{
    return width > 0 && width < kNarrowWidth ? width : kNarrowWidth;
}
Verdict judge(const QString& html, qreal width, const QFont& font, qreal above = 0);
// The same for a page Qt has imported already into `imported` (never laid
// out); `html` goes to the child (a null one: imported's toHtml()).
// pageHeight > 0: laid out in pages that high (a print).
Verdict judgeImported(const QTextDocument* imported, const QString& html, qreal width, const QFont& font,
                      qreal above = 0, qreal pageHeight = 0);

// The same for plain text (QTextDocument::setPlainText).
Verdict judgeText(const QString& text, qreal width, const QFont& font, qreal above = 0);

// "这道题目的答案排版后过长，无法显示，未打开" and the like.
QString tooTallText();
QString pasteTooTallText();
QString unmeasuredText();
QString pasteUncheckedText();
QString printTooTallText();
QString printUncheckedText();
QString zoomTooTallText();

// For a paste: true when `verdict` is Fits; otherwise tells the pupil why
// nothing was pasted (a message box "提示" over parent) and returns false.
bool pasteFits(QWidget* parent, Verdict verdict);

// The page check program's main(): `pagecheck <file> <width> <page height>
// <font> html|text`: prints the laid-out height and ends with 0, or ends with 3 as
// soon as the layout passes kMostHeight. Builds its own application object.
int runCheck(int argc, char** argv);

}  // namespace pageheight
