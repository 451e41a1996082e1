#pragma once

#include <QString>
#include <QStringRef>

#include <climits>

#include "ui/QtHtml.h"

class QTextDocument;

// The pictures of HTML from outside (a paste, a stored answer) bounded
// before Qt's HTML import places them. Qt places each picture by cursor
// moves over its whole paragraph: a paragraph of n pictures costs n squared,
// and 20,000 pictures in one paragraph would hold the window for tens of
// seconds. Every reader of such HTML (the paste, the answer editor's load in
// the viewer and the wizard, the .docx export and the answers PDF) bounds
// them here, in the one walk (qthtml::rewritten, ui/QtHtml.h), whose count of
// picture elements is Qt's:
//  - every picture element Qt shows counts against the bound, whatever it
//    names (a picture within an element Qt does not show, or one an edit
//    left out, does not count);
//  - once the bound is counted, each further one is written as one U+FFFC
//    character, which markBeyond() turns into the refusal mark
//    (platform::refusedPictureName: the small grey square) after the
//    import, in one edit, without a cursor move over the paragraph each;
//  - a U+FFFC of the page's own text, written or as a numeric entity, goes
//    (Qt shows nothing for one, and markBeyond would take it for a mark).
// So a page holds at most the bound in pictures and its marks, and costs
// what it keeps.
namespace picturebound {

// The most pictures a paste keeps and an answer shows.
constexpr int kMaxPictures = 2000;

// The picture part of the walk's edits, for a caller whose edits do more
// (the paste's): its startTag after the caller's own edit of each start tag,
// text() for the page's text outside a style sheet.
class Counter {
public:
    // `mark`: the name the marks have (pictures already naming it are not
    // counted in beyond()).
    Counter(int bound, QString mark);

    void startTag(qthtml::StartTag& tag);
    static void text(QStringRef text, QString& out);

    // Pictures beyond the bound, not counting those that named the mark.
    int beyond() const { return beyond_; }
    // The U+FFFC written in place of the pictures beyond the bound.
    int marks() const { return marks_; }

private:
    int bound_;
    QString mark_;
    int counted_ = 0;
    int beyond_ = 0;
    int marks_ = 0;
};

struct Bounded {
    QString html;
    int beyond = 0;  // as Counter::beyond
    int marks = 0;   // as Counter::marks
};

// `html` written again for Qt's import with its nesting bounded at
// `maxDepth` and its pictures at `bound`, the marks named
// platform::refusedPictureName().
Bounded bounded(const QString& html, int maxDepth = qthtml::kMaxDepth, int bound = kMaxPictures);

// Gives the U+FFFC of `document` that are no picture yet the picture
// `name`, in one edit: at most `most` of them (Bounded::marks; the page's
// own U+FFFC were left out by the walk). The document's undo history is the
// caller's.
void markBeyond(QTextDocument& document, const QString& name, int most = INT_MAX);
// The same with the marks named platform::refusedPictureName().
void markBeyond(QTextDocument& document, int most = INT_MAX);

// What the pupil is told when an opened answer held `count` pictures beyond
// kMaxPictures, now marks.
QString answerBeyondText(int count);

}  // namespace picturebound
