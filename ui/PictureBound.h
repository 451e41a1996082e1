#pragma once

#include <QString>
#include <QStringRef>
#include <QTextFormat>

#include <climits>
#include <vector>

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
//
// An answer file is the pupil's own: a mark of its load carries the picture
// it stands for (kCarriedPicture: its start tag with the attributes the file
// gave it, each value as written and quoted), and
// carriedHtml() writes that tag back in the mark's place, so a save of an
// edit names every picture the file named that the pupil did not remove.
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
    // With keepTags() before the walk: the start tag of each picture beyond
    // the bound, in the page's order, one for each U+FFFC: its attributes
    // (the last of each name, Qt's) with their values as written, each
    // between double quotes (a quotation mark, '<', '>' and an '&' that
    // begins no entity written as an entity), so Qt reads it as it read the
    // file's and an XML reader reads it too.
    void keepTags() { keepTags_ = true; }
    std::vector<QString> takeTags() { return std::move(tags_); }

private:
    int bound_;
    QString mark_;
    int counted_ = 0;
    int beyond_ = 0;
    int marks_ = 0;
    bool keepTags_ = false;
    std::vector<QString> tags_;
};

struct Bounded {
    QString html;
    int beyond = 0;  // as Counter::beyond
    int marks = 0;   // as Counter::marks
    // With Carry::Tags: as Counter::takeTags (marks of them).
    std::vector<QString> tags;
};

enum class Carry { Nothing, Tags };

// `html` written again for Qt's import with its nesting bounded at
// `maxDepth` and its pictures at `bound`, the marks named
// platform::refusedPictureName().
Bounded bounded(const QString& html, int maxDepth = qthtml::kMaxDepth, int bound = kMaxPictures,
                Carry carry = Carry::Nothing);

// Gives the U+FFFC of `document` that are no picture yet the picture
// `name`, in one edit: at most `most` of them (Bounded::marks; the page's
// own U+FFFC were left out by the walk). The document's undo history is the
// caller's.
void markBeyond(QTextDocument& document, const QString& name, int most = INT_MAX);
// The same with the marks named platform::refusedPictureName().
void markBeyond(QTextDocument& document, int most = INT_MAX);

// The property of a mark's QTextImageFormat (a QString) that holds the
// picture the mark stands for: its start tag (Counter::takeTags).
constexpr int kCarriedPicture = QTextFormat::UserProperty + 1;

// markBeyond with the marks named platform::refusedPictureName(), each
// carrying its tag of `tags` (Bounded::tags) in order. The marks carry
// nothing when the document holds not one U+FFFC for each tag (then the
// order would pair a mark with another's picture). The number of marks that
// carry their picture: tags.size() or 0.
int markBeyond(QTextDocument& document, const std::vector<QString>& tags);

// The number of marks in `document` that carry a picture.
int carriedPictures(const QTextDocument& document);

// `document` as QTextDocument::toHtml("utf-8") writes it, each mark that
// carries a picture written as that picture's start tag (Qt reads it back as
// it read the file). A document without such marks is Qt's HTML as it
// stands.
QString carriedHtml(const QTextDocument& document);

// Qt's HTML of `document` with each mark that carries a picture named
// `placeHolder` + its index into `tags` (and the tags), for an edit that
// rewrites the HTML and imports it again; takeBack() gives the marks their
// pictures again after the import.
struct PlaceHeld {
    QString html;
    QString placeHolder;
    std::vector<QString> tags;
};
PlaceHeld placeHeld(const QTextDocument& document);
void takeBack(QTextDocument& document, const PlaceHeld& held);

// What the pupil is told when an opened answer held `count` pictures beyond
// kMaxPictures, now marks.
QString answerBeyondText(int count);
// What a save asks (否 the default) when `count` pictures of the file show a
// mark that carries nothing: the save would write the marks in their place.
QString replaceQuestionText(int count);

}  // namespace picturebound
