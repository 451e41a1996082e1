// What a pasted page shows in the answer editor: a table's cell colours as
// the page shows them (LibreOffice and Chromium give every paragraph a
// transparent background, which Qt's import would let clear the cell), and
// a picture that cannot be kept as the small mark, whatever size the page
// gave it.

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextFragment>
#include <QTextFrame>
#include <QTextImageFormat>
#include <QTextList>
#include <QTextTable>
#include <QUrl>
#include <QUuid>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "capture/question/AnswerPaste.h"
#include "capture/question/PastedHtml.h"
#include "capture/question/TextEdit.h"
#include "core/AppContext.h"
#include "platform/DocumentPicture.h"
#include "support/AnswerPictures.h"
#include "support/TestEnv.h"
#include "ui/ModalRecorder.h"
#include "ui/PageHeight.h"
#include "ui/PictureBound.h"
#include "ui/QtHtml.h"

namespace {

void pasteHtml(TextEdit& edit, const QString& html)
{
    auto* mime = new QMimeData;
    mime->setHtml(html);
    QApplication::clipboard()->setMimeData(mime);
    edit.textEdit()->paste();
}

QTextTable* firstTable(QTextDocument* document)
{
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        if (auto* table = qobject_cast<QTextTable*>(QTextCursor(block).currentTable()))
            return table;
    }
    return nullptr;
}

std::vector<QTextImageFormat> picturesOf(const QTextDocument* document)
{
    std::vector<QTextImageFormat> found;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            if (it.fragment().charFormat().isImageFormat())
                found.push_back(it.fragment().charFormat().toImageFormat());
        }
    }
    return found;
}

}  // namespace

int picturesQtMakes(const QString& html)
{
    QTextDocument document;
    document.setHtml(html);
    return static_cast<int>(picturesOf(&document).size());
}

// Six pictures in each spelling Qt reads as pictures (and in those the
// page never shows): with a bound of three, Qt's import of the prepared
// page makes no more pictures than the bound, and the rest are counted as
// beyond it. What the walk cannot read as Qt does is text, no picture.
TEST(PastedPage, QtMakesNoMorePicturesThanTheBoundWhateverTheSpelling)
{
    const QString mark = QStringLiteral("mark.png");
    const struct {
        const char* name;
        QString picture;  // %1: the picture's number
        int shown;        // of six, as the prepared page shows them
    } cases[] = {
        {"plain", "<img src=\"p%1.png\">", 6},
        {"upper case", "<IMG SRC=\"p%1.png\">", 6},
        {"a blank after '<'", "< img src=\"p%1.png\">", 6},
        {"a newline after '<'", "<\nimg src=\"p%1.png\">", 6},
        {"an entity in the tag name", "<i&#109;g src=\"p%1.png\">", 0},
        {"an entity in an attribute name", "<img s&#114;c=\"p%1.png\">", 0},
        {"a quoted tag name", "<\"img\" src=\"p%1.png\">", 0},
        {"a non-ASCII blank before src", QStringLiteral("<img\u3000src=\"p%1.png\">"), 6},
        {"a second src", "<img src=\"x.png\" src=\"p%1.png\">", 6},
        {"source for src", "<img source=\"p%1.png\">", 6},
        {"a quote inside an unquoted value", "<img alt=a\"b src=\"p%1.png\">", 6},
        {"no src", "<img alt=\"%1\">", 6},
        {"one picture named each time", "<img src=\"same.png\" alt=\"%1\">", 6},
        {"a slash before src", "<img/src=\"p%1.png\">", 0},
        {"inside script", "<script><img src=\"p%1.png\"></script>", 0},
        {"inside title", "<title><img src=\"p%1.png\"></title>", 0},
        {"inside CDATA", "<![CDATA[<img src=\"p%1.png\">]]>", 0},
        {"inside a comment", "<!-- <img src=\"p%1.png\"> -->", 0},
        {"display: none", "<img src=\"p%1.png\" style=\"display: none\">", 0},
        {"inside display: none", "<div style=\"DISPLAY:none\"><img src=\"p%1.png\"></div>", 0},
        // The walk reads no style sheet, and Qt shows what one hides.
        {"hidden by a style sheet only", "<style>img { display: none }</style><img src=\"p%1.png\">", 6},
        {"0 wide", "<img src=\"p%1.png\" width=\"0\" height=\"20\">", 0},
        {"1x1", "<img src=\"p%1.png\" width=1 height=1>", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QString page = QStringLiteral("<p>");
        for (int i = 0; i < 6; ++i)
            page += QString::number(i) + QLatin1Char(' ') + QString(c.picture).arg(i);
        page += QStringLiteral("</p>");
        const pastedhtml::Prepared bounded = pastedhtml::prepare(page, 3, mark);
        EXPECT_EQ(picturesQtMakes(bounded.html), std::min(c.shown, 3));
        EXPECT_EQ(bounded.beyond, std::max(c.shown - 3, 0));
        EXPECT_EQ(picturesQtMakes(pastedhtml::prepare(page, 100, mark).html), c.shown);
    }
}

// The character that stands for a picture left out, written by the page
// itself (as it is or as an entity), is no picture: only the pictures left
// out become marks, however many such characters the page holds.
TEST(PastedPage, OnlyPicturesLeftOutBecomeMarks)
{
    const QString mark = QStringLiteral("mark.png");
    const QString own = QString(QChar::ObjectReplacementCharacter) +
                        QStringLiteral(" &#65532; &#xfffc; &#XFFFC; &#0065532; ").repeated(500);
    const QString page = QStringLiteral("<p>") + own +
                         QStringLiteral("<img src=\"a.png\"><img src=\"b.png\"><img src=\"c.png\">") + own;
    const pastedhtml::Prepared prepared = pastedhtml::prepare(page, 1, mark);
    EXPECT_EQ(prepared.marks, 2);
    QTextDocument document;
    document.setHtml(prepared.html);
    picturebound::markBeyond(document, mark, prepared.marks);
    // Pictures alike side by side are one fragment: counted by characters.
    int marks = 0;
    int pictures = 0;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.charFormat().isImageFormat())
                continue;
            pictures += fragment.length();
            if (fragment.charFormat().toImageFormat().name() == mark)
                marks += fragment.length();
        }
    }
    EXPECT_EQ(marks, 2);
    EXPECT_EQ(pictures, 3);
    // No character of the page's own stands for a picture.
    EXPECT_EQ(document.toPlainText().count(QChar::ObjectReplacementCharacter), 3);
}

// What else the prepared page keeps and changes.
TEST(PastedPage, PreparedPageTable)
{
    const QString beyond(QChar::ObjectReplacementCharacter);
    const struct {
        const char* name;
        QString page;
        QString prepared;
        int beyond;
    } cases[] = {
        {"within the bound", "<p>a<img src=\"1.png\">b<IMG SRC='2.png'/></p>",
         "<p>a<img src=\"1.png\">b<IMG SRC='2.png' /></p>", 0},
        {"beyond, the mark not counted",
         "<img src=\"1.png\"><img src=\"1.png\"><img src=\"mark\"><img src=\"mark\"><img src=\"3.png\" alt=\"a > b\">",
         "<img src=\"1.png\"><img src=\"1.png\">" + beyond + beyond + beyond, 1},
        {"comments and declarations as written", "<!DOCTYPE html><!-- <img src=\"1.png\"> --><img src=\"4.png\">",
         "<!DOCTYPE html><!-- <img src=\"1.png\"> --><img src=\"4.png\">", 0},
        {"a comment without end", "<img src=\"1.png\"><!-- <img src=\"2.png\"><img src=\"3.png\">",
         "<img src=\"1.png\"><!-- <img src=\"2.png\"><img src=\"3.png\">", 0},
        {"read as Qt reads it", "a < c <\"b\"> d", "a <c> d", 0},
        {"what is not read as Qt does is text", "x <\"b\"> <i&amp;b> y", "x &lt;\"b\"> &lt;i&amp;b> y", 0},
        {"an element of no plain name", "<?xml version=\"1.0\"?><o:p>x</o:p>", "<o:p>x</o:p>", 0},
        {"transparent backgrounds",
         "<style>p { margin: 0; background: transparent }</style><p style=\"background-color: TRANSPARENT; color: "
         "red\"><span style='background: transparent !important'>x</span> background: transparent</p>"
         "<p style=\"background-color: rgba(0, 0, 0, 0)\">y</p>",
         "<style>p { margin: 0;}</style><p style=\" color: red\"><span>x</span> background: transparent</p><p>y</p>",
         0},
        {"a coloured background stays", "<p style=\"background: #ff0\">x</p>", "<p style=\"background: #ff0\">x</p>",
         0},
        {"background pictures go",
         "<style>@import url(a.css); td { background-image: url(file:///t.png) }</style>"
         "<table background=\"file:///t.png\"><tr><td BACKGROUND=data:image/png;base64,AA "
         "style=\"color: red; background: #ff0 URL('b.png')\">x</td></tr></table>",
         "<style> td {}</style><table><tr><td style=\"color: red;\">x</td></tr></table>", 0},
        {"the page's own U+FFFC", "a" + beyond + "b", "ab", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const pastedhtml::Prepared prepared = pastedhtml::prepare(c.page, 2, QStringLiteral("mark"));
        EXPECT_EQ(prepared.html.toStdString(), c.prepared.toStdString());
        EXPECT_EQ(prepared.beyond, c.beyond);
    }
}

// LibreOffice's HTML of a table with a coloured and an uncoloured cell, as
// Chromium copies it: the coloured cell keeps its colour, the other none.
TEST(PastedPage, ATableKeepsItsCellColours)
{
    testenv::prepareDataFolder();
    const QString page = QStringLiteral(
        "<html><head><style type=\"text/css\">p { line-height: 115%; margin-bottom: 0.25cm; "
        "background: transparent }</style></head><body lang=\"zh-CN\" dir=\"ltr\">"
        "<table width=\"100%\" cellpadding=\"4\" cellspacing=\"0\"><tr>"
        "<td style=\"border: 1px solid #000000; padding: 0.1cm\"><p style=\"background: transparent\">空</p></td>"
        "<td bgcolor=\"#b4c7dc\" style=\"background: #b4c7dc; border: 1px solid #000000\">"
        "<p style=\"background: transparent\">A</p></td>"
        "<td bgcolor=\"#ffff00\"><p><span style=\"background-color: transparent !important\">B</span></p></td>"
        "<td bgcolor=\"#00ff00\"><p style=\"background-color: rgba(0,0,0,0)\">C</p></td>"
        "</tr></table><p>background: transparent</p></body></html>");
    TextEdit edit(nullptr);
    pasteHtml(edit, page);
    QTextTable* table = firstTable(edit.textEdit()->document());
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->columns(), 4);
    EXPECT_EQ(table->cellAt(0, 0).format().background().style(), Qt::NoBrush);
    EXPECT_EQ(table->cellAt(0, 1).format().background().color(), QColor(0xb4, 0xc7, 0xdc));
    EXPECT_EQ(table->cellAt(0, 2).format().background().color(), QColor(0xff, 0xff, 0x00));
    EXPECT_EQ(table->cellAt(0, 3).format().background().color(), QColor(0x00, 0xff, 0x00));
    // Text that only reads like a style is kept as it is.
    EXPECT_TRUE(edit.textEdit()->toPlainText().contains(QStringLiteral("background: transparent")));
}

// Qt reads an hsla() colour of alpha 0 (written 0, 0%, .0) as clear too:
// on a cell's paragraph it goes as the other clear backgrounds do, and the
// cell keeps its colour; an hsla() colour that shows is the cell's, as the
// editor shows it.
TEST(PastedPage, AClearHslaBackgroundLeavesTheCellItsColour)
{
    testenv::prepareDataFolder();
    const QColor green(0x00, 0xff, 0x00);
    const struct {
        const char* paragraph;  // the style of the cell's paragraph
        bool clear;
    } cases[] = {
        {"background-color: hsla(0,0%,0%,0)", true},
        {"background-color: hsla(120, 50%, 50%, 0) !important", true},
        {"background-color:hsla( 0 , 0% , 0% , 0% )", true},
        {"color: red; background: hsla(240,100%,50%,.0)", true},
        {"background: hsla(120,50%,50%,0.0); margin: 0", true},
        {"background-color: hsla(0,100%,50%,1)", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.paragraph);
        ModalRecorder modals;
        TextEdit edit(nullptr);
        pasteHtml(edit, QStringLiteral("<table><tr><td bgcolor=\"#00ff00\"><p style=\"%1\">格</p></td></tr></table>")
                            .arg(QLatin1String(c.paragraph)));
        QTextTable* table = firstTable(edit.textEdit()->document());
        ASSERT_NE(table, nullptr);
        const QBrush cell = table->cellAt(0, 0).format().background();
        if (c.clear) {
            EXPECT_EQ(cell.color(), green);
        } else {
            EXPECT_NE(cell.color(), green);
            EXPECT_EQ(cell.color().alpha(), 255);
        }
    }
}

// A picture of a page that cannot be kept (one elsewhere, never fetched; a
// file that is no picture) shows the small mark, not a grey square of the
// page's size for it.
TEST(PastedPage, APictureNotKeptIsTheSmallMarkWhateverItsSizeOnThePage)
{
    testenv::prepareDataFolder();
    AppContext::instance()->user_folder = "u";
    const QString question = QUuid::createUuid().toString(QUuid::WithoutBraces);
    ASSERT_TRUE(QDir().mkpath(QStringLiteral("item/u/") + question));
    QFile notPicture(QStringLiteral("not-a-picture.png"));
    ASSERT_TRUE(notPicture.open(QFile::WriteOnly));
    notPicture.write("no picture here");
    notPicture.close();
    ModalRecorder modals;
    TextEdit edit(nullptr);
    edit.setPath(question);
    const QString sized = QStringLiteral("<img src=\"%1\" width=\"240\" height=\"250\" style=\"width: 240px\"/>");
    pasteHtml(edit,
              QStringLiteral("<p>网上的图：") + sized.arg(QStringLiteral("http://127.0.0.1:1/photo.png")) +
                  QStringLiteral("</p><p>坏的图：") +
                  sized.arg(QUrl::fromLocalFile(QDir::current().absoluteFilePath(notPicture.fileName())).toString()) +
                  QStringLiteral("</p>"));
    ASSERT_TRUE(answerpictures::stored(edit));
    const std::vector<QTextImageFormat> pictures = picturesOf(edit.textEdit()->document());
    ASSERT_EQ(pictures.size(), 2u);
    for (const QTextImageFormat& picture : pictures) {
        EXPECT_EQ(picture.name(), platform::refusedPictureName());
        EXPECT_FALSE(picture.hasProperty(QTextFormat::ImageWidth));
        EXPECT_FALSE(picture.hasProperty(QTextFormat::ImageHeight));
    }
    // As the document lays it out: the mark's own 16 pixels.
    edit.resize(600, 400);
    edit.show();
    EXPECT_LT(edit.textEdit()->document()->size().height(), 120);
}

namespace {

// The saved answer `saved` names nothing outside the question's folder
// (no background, no file: or data: name) and the folder holds one picture,
// the one the page shows, which the answer names.
void expectOnlyTheShownPicture(const QString& saved, const QString& folder)
{
    for (const char* outside : {"background=", "background-image", "url(", "file:", "data:"})
        EXPECT_FALSE(saved.contains(QLatin1String(outside), Qt::CaseInsensitive)) << outside;
    const QStringList files = QDir(folder).entryList(QDir::Files);
    ASSERT_EQ(files.size(), 1);
    EXPECT_TRUE(saved.contains(folder + QLatin1Char('/') + files[0]));
}

QString pngDataUrl(const QColor& colour)
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(bytes.toBase64());
}

}  // namespace

// Background pictures of a page (a table's, a cell's, a style's) are not
// kept: the saved answer names only the question's own files, and the
// question's folder holds only the picture the page shows.
TEST(PastedPage, BackgroundPicturesStayOutOfTheAnswer)
{
    testenv::prepareDataFolder();
    AppContext::instance()->user_folder = "u";
    const QString question = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QString folder = QStringLiteral("item/u/") + question;
    ASSERT_TRUE(QDir().mkpath(folder));
    QImage background(16, 16, QImage::Format_RGB32);
    background.fill(Qt::green);
    ASSERT_TRUE(background.save(QStringLiteral("background.png")));
    const QString file =
        QUrl::fromLocalFile(QDir::current().absoluteFilePath(QStringLiteral("background.png"))).toString();
    ModalRecorder modals;
    TextEdit edit(nullptr);
    edit.setPath(question);
    pasteHtml(edit, QStringLiteral("<style>td { background-image: url(%1) }</style>"
                                   "<table background=\"%1\"><tr><td background=\"%2\">格</td>"
                                   "<td style=\"background: url('%1')\">图<img src=\"%3\"></td></tr></table>"
                                   "<p style=\"background-image:url(%2)\">段</p>")
                        .arg(file, pngDataUrl(Qt::blue), pngDataUrl(Qt::red)));
    ASSERT_TRUE(answerpictures::stored(edit));
    const QString saved = edit.toHtml();
    EXPECT_TRUE(saved.contains(QStringLiteral("格")) && saved.contains(QStringLiteral("段")));
    expectOnlyTheShownPicture(saved, folder);
    edit.paste()->discard();
}

namespace {

bool namesBackgroundPicture(const QTextFormat& format)
{
    return format.hasProperty(QTextFormat::BackgroundImageUrl) || format.background().style() == Qt::TexturePattern;
}

// The formats of `document` (blocks, characters, frames, tables, cells)
// that give a background picture.
int backgroundPictures(QTextDocument* document)
{
    int found = 0;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        found += namesBackgroundPicture(block.blockFormat()) + namesBackgroundPicture(block.charFormat());
        for (auto it = block.begin(); !it.atEnd(); ++it)
            found += namesBackgroundPicture(it.fragment().charFormat());
    }
    std::vector<QTextFrame*> frames{document->rootFrame()};
    while (!frames.empty()) {
        QTextFrame* frame = frames.back();
        frames.pop_back();
        found += namesBackgroundPicture(frame->frameFormat());
        if (auto* table = qobject_cast<QTextTable*>(frame)) {
            for (int row = 0; row < table->rows(); ++row) {
                for (int column = 0; column < table->columns(); ++column)
                    found += namesBackgroundPicture(table->cellAt(row, column).format());
            }
        }
        for (QTextFrame* child : frame->childFrames())
            frames.push_back(child);
    }
    return found;
}

// Pages giving a background picture through a url() spelled with an entity
// (which Qt decodes before it reads the style).
struct BackgroundPage {
    const char* name;
    const char* page;  // %1: a picture file's URL, %2: a picture as a data: URL
};
const BackgroundPage kBackgroundPages[] = {
    {"a paragraph's background-image", "<p style=\"background-image:&#117;rl(%1)\">字</p>"},
    {"a hexadecimal entity, quoted", "<p style=\"background-image: &#x75;rl('%1')\">字</p>"},
    {"an entity inside the name", "<p style=\"background: #ff0 u&#114;l(%2)\">字</p>"},
    {"a span's background", "<p><span style=\"background-image:&#117;rl(%2)\">字</span></p>"},
    {"a table's background", "<table style=\"background-image:&#117;rl(%1)\"><tr><td>字</td></tr></table>"},
    {"a cell's background", "<table><tr><td style=\"background:&#117;rl(%2)\">字</td></tr></table>"},
};

// The URL of a green picture file written in the current folder; empty
// where it could not be written.
QString backgroundPictureFile()
{
    QImage background(16, 16, QImage::Format_RGB32);
    background.fill(Qt::green);
    if (!background.save(QStringLiteral("entity-background.png")))
        return QString();
    return QUrl::fromLocalFile(QDir::current().absoluteFilePath(QStringLiteral("entity-background.png"))).toString();
}

}  // namespace

// A background picture whose url() is spelled with an entity (which Qt
// decodes before it reads the style) is not kept either: whatever the
// spelling, on a paragraph, a table or a cell, the saved answer names only
// the question's own files and its folder holds only the picture the page
// shows.
TEST(PastedPage, BackgroundPicturesSpelledWithEntitiesStayOutOfTheAnswer)
{
    testenv::prepareDataFolder();
    AppContext::instance()->user_folder = "u";
    const QString file = backgroundPictureFile();
    ASSERT_FALSE(file.isEmpty());
    for (const BackgroundPage& c : kBackgroundPages) {
        SCOPED_TRACE(c.name);
        const QString question = QUuid::createUuid().toString(QUuid::WithoutBraces);
        const QString folder = QStringLiteral("item/u/") + question;
        ASSERT_TRUE(QDir().mkpath(folder));
        ModalRecorder modals;
        TextEdit edit(nullptr);
        edit.setPath(question);
        pasteHtml(edit, QString::fromUtf8(c.page)
                                .replace(QLatin1String("%1"), file)
                                .replace(QLatin1String("%2"), pngDataUrl(Qt::blue)) +
                            QStringLiteral("<p><img src=\"%1\"></p>").arg(pngDataUrl(Qt::red)));
        ASSERT_TRUE(answerpictures::stored(edit));
        EXPECT_EQ(backgroundPictures(edit.textEdit()->document()), 0);
        const QString saved = edit.toHtml();
        EXPECT_TRUE(saved.contains(QStringLiteral("字")));
        expectOnlyTheShownPicture(saved, folder);
        edit.paste()->discard();
    }
}

// An answer file from elsewhere (an archive, an older notebook) shows no
// background picture either, and opens unmodified with nothing to undo: a
// save of anything else leaves the file as it is.
TEST(PastedPage, AnOpenedAnswerShowsNoBackgroundPicture)
{
    testenv::prepareDataFolder();
    const QString file = backgroundPictureFile();
    ASSERT_FALSE(file.isEmpty());
    for (const BackgroundPage& c : kBackgroundPages) {
        SCOPED_TRACE(c.name);
        QFile answer(QStringLiteral("answer_right.html"));
        ASSERT_TRUE(answer.open(QFile::WriteOnly | QFile::Truncate));
        answer.write((QStringLiteral("<html><body>") +
                      QString::fromUtf8(c.page)
                          .replace(QLatin1String("%1"), file)
                          .replace(QLatin1String("%2"), pngDataUrl(Qt::blue)) +
                      QStringLiteral("</body></html>"))
                         .toUtf8());
        answer.close();
        TextEdit edit(nullptr);
        ASSERT_TRUE(edit.loadHtml(answer.fileName()));
        QTextDocument* document = edit.textEdit()->document();
        EXPECT_EQ(backgroundPictures(document), 0);
        EXPECT_TRUE(document->toPlainText().contains(QStringLiteral("字")));
        EXPECT_FALSE(document->isModified());
        EXPECT_FALSE(document->isUndoAvailable());
    }
}

// An answer file and a paste nested 100,000 deep open and return, with
// their words.
TEST(PastedPage, DeepNestingOpensAndPastesWithItsWords)
{
    testenv::prepareDataFolder();
    constexpr int kDeep = 100000;
    QString nested;
    for (int i = 0; i < kDeep; ++i)
        nested += QStringLiteral("<div>");
    nested += QStringLiteral("深处的答案");
    for (int i = 0; i < kDeep; ++i)
        nested += QStringLiteral("</div>");
    QFile answer(QStringLiteral("answer_right.html"));
    ASSERT_TRUE(answer.open(QFile::WriteOnly));
    answer.write((QStringLiteral("<html><head><meta charset=\"utf-8\"></head><body>") + nested +
                  QStringLiteral("</body></html>"))
                     .toUtf8());
    answer.close();
    TextEdit viewer(nullptr);
    ASSERT_TRUE(viewer.loadHtml(answer.fileName()));
    EXPECT_TRUE(viewer.textEdit()->toPlainText().contains(QStringLiteral("深处的答案")));

    ModalRecorder modals;
    TextEdit edit(nullptr);
    pasteHtml(edit, QString(nested).replace(QStringLiteral("div>"), QStringLiteral("span>")));
    EXPECT_TRUE(edit.textEdit()->toPlainText().contains(QStringLiteral("深处的答案")));
}

namespace {

// How deep `block` lies in the lists or block quotes around it, as Qt's
// import nests them: a list's indent counts its lists; a block quote's
// 40 px margin adds up over the quotes around it.
int listDepth(const QTextBlock& block)
{
    return block.textList() ? block.textList()->format().indent() : 0;
}

int quoteDepth(const QTextBlock& block)
{
    return qRound(block.blockFormat().leftMargin() / 40);
}

}  // namespace

// An answer file nested far beyond the bound (cheap for Qt at this depth)
// opens nested within the bound as Qt nests it, every word kept in its
// order: the bound is what the viewer's load holds, whatever the time.
TEST(PastedPage, AnAnswerNestedBeyondTheBoundOpensWithinItWithAllItsWords)
{
    testenv::prepareDataFolder();
    constexpr int kDeep = 1000;
    const struct {
        const char* name;
        const char* open;  // %1: the word's number
        const char* close;
        int (*depth)(const QTextBlock&);
    } shapes[] = {
        {"lists", "<ul><li>[%1]", "</li></ul>", listDepth},
        {"block quotes", "<blockquote>[%1]", "</blockquote>", quoteDepth},
    };
    for (const auto& shape : shapes) {
        SCOPED_TRACE(shape.name);
        QString nested;
        for (int i = 0; i < kDeep; ++i)
            nested += QString::fromLatin1(shape.open).arg(i);
        nested += QString::fromLatin1(shape.close).repeated(kDeep);
        QFile answer(QStringLiteral("nested_answer.html"));
        ASSERT_TRUE(answer.open(QFile::WriteOnly | QFile::Truncate));
        answer.write((QStringLiteral("<html><head><meta charset=\"utf-8\"></head><body>") + nested +
                      QStringLiteral("</body></html>"))
                         .toUtf8());
        answer.close();
        TextEdit viewer(nullptr);
        ASSERT_TRUE(viewer.loadHtml(answer.fileName()));
        const QTextDocument* document = viewer.textEdit()->document();
        int deepest = 0;
        for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
            deepest = std::max(deepest, shape.depth(block));
        EXPECT_GT(deepest, 10);
        EXPECT_LE(deepest, qthtml::kMaxDepth);
        const QString text = document->toPlainText();
        int at = 0;
        for (int i = 0; i < kDeep && at >= 0; ++i) {
            at = text.indexOf(QStringLiteral("[%1]").arg(i), at);
            EXPECT_GE(at, 0) << "word " << i;
        }
    }
}

// A paste Qt's layout could not finish below the answer is refused whole,
// with the words why; the answer stays as it was. A paste that fits below
// the answer goes in.
TEST(PastedPage, APasteTooTallToLayOutIsRefused)
{
    testenv::prepareDataFolder();
    ModalRecorder modals;
    TextEdit edit(nullptr);
    edit.textEdit()->setPlainText(QStringLiteral("已有的答案"));
    // 130,000 lines of about 70 px in one block: past 2^23 px, Qt's layout
    // of it does not end.
    pasteHtml(edit, QStringLiteral("<pre style=\"font-size:60px\">") + QStringLiteral("x\n").repeated(130000) +
                        QStringLiteral("</pre>"));
    EXPECT_EQ(edit.textEdit()->toPlainText(), QStringLiteral("已有的答案"));
    ASSERT_EQ(modals.count(), 1);
    EXPECT_EQ(modals.last().text, pageheight::pasteTooTallText());

    // Two tall margins, 50 bytes that hold Qt's layout for good.
    pasteHtml(edit,
              QStringLiteral("<p style=\"margin-bottom:20000000px\">x</p><p style=\"margin-bottom:20000000px\">y</p>"));
    EXPECT_EQ(edit.textEdit()->toPlainText(), QStringLiteral("已有的答案"));
    EXPECT_EQ(modals.count(), 2);

    // Plain text alike: a million lines of about 17 px.
    auto* lines = new QMimeData;
    lines->setText(QStringLiteral("x\n").repeated(1000000));
    QApplication::clipboard()->setMimeData(lines);
    edit.textEdit()->paste();
    EXPECT_EQ(edit.textEdit()->toPlainText(), QStringLiteral("已有的答案"));
    ASSERT_EQ(modals.count(), 3);
    EXPECT_EQ(modals.last().text, pageheight::pasteTooTallText());

    pasteHtml(edit, QStringLiteral("<p style=\"margin-bottom:500000px\">远</p><p>新的一行</p>"));
    EXPECT_TRUE(edit.textEdit()->toPlainText().contains(QStringLiteral("新的一行")));
    auto* line = new QMimeData;
    line->setText(QStringLiteral("纯文本的一行"));
    QApplication::clipboard()->setMimeData(line);
    edit.textEdit()->paste();
    EXPECT_TRUE(edit.textEdit()->toPlainText().contains(QStringLiteral("纯文本的一行")));
    EXPECT_EQ(modals.count(), 3);
}

// A page too large to import on the window's thread (Qt reads it on a
// worker) goes into the answer as the same page imported there would: its
// relative font sizes, lists, tables, classes and colours, every word.
TEST(PastedPage, ALargePasteImportedOnAWorkerIsTheSameDocument)
{
    testenv::prepareDataFolder();
    ModalRecorder modals;
    QString page = QStringLiteral("<html><head><style>.k{color:#204080;font-size:1.5em}</style></head><body>"
                                  "<h2>第二章</h2>");
    for (int k = 0; k < 2500; ++k) {
        page += QStringLiteral("<p style=\"font-size:%1em\">第 %2 段 <big>大</big> <small>小</small> "
                               "<span class=\"k\">类</span> <b>粗</b></p>")
                    .arg(1 + k % 3)
                    .arg(k);
        if (k % 100 == 0)
            page += QStringLiteral("<ol start=\"3\"><li>一</li><li>二</li></ol>"
                                   "<table border=\"1\"><tr><td bgcolor=\"#ffeecc\">格</td><td>子</td></tr></table>");
    }
    page += QStringLiteral("<p>末尾</p></body></html>");
    const pastedhtml::Prepared prepared = pastedhtml::prepare(page, AnswerPaste::kMaxPictures,
                                                              platform::refusedPictureName());
    ASSERT_GT(prepared.html.size(), pageheight::kMostEstimatedChars);

    // A font of its own: the page's sizes in em are of it.
    const QFont font(QStringLiteral("DejaVu Serif"), 15);
    TextEdit pasted(nullptr);
    pasted.textEdit()->document()->setDefaultFont(font);
    pasteHtml(pasted, page);
    EXPECT_EQ(modals.count(), 0);

    // The same page imported here, against the answer's own document.
    TextEdit here(nullptr);
    here.textEdit()->document()->setDefaultFont(font);
    QTextDocument scratch;
    QTextCursor(&scratch).insertFragment(QTextDocumentFragment::fromHtml(prepared.html, here.textEdit()->document()));
    here.textEdit()->textCursor().insertFragment(QTextDocumentFragment(&scratch));

    EXPECT_TRUE(pasted.textEdit()->toPlainText().endsWith(QStringLiteral("末尾")));
    EXPECT_EQ(pasted.textEdit()->document()->toHtml(), here.textEdit()->document()->toHtml());
}
