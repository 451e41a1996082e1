// Picture sizes: the insertion width, the three zoom modes on the HTML the
// text edit writes, and the selection the zoom buttons act on.

#include <QFile>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolButton>

#include <gtest/gtest.h>

#include "capture/question/TextEdit.h"
#include "core/Settings.h"
#include "pictures/PictureFixture.h"
#include "ui/PictureBound.h"

using picturetest::picturesOf;
using picturetest::Shown;

namespace {

// The helpers build the HTML the zoom works on, and picture files whose text height the automatic
// mode measures.
class Zoom : public picturetest::Fixture {
protected:
    // HTML of a document made by QTextDocument::toHtml holding "a.png" with
    // the given attributes (0: absent) in one paragraph and "b.png" (width
    // 100, height 80) in the next.
    static QString htmlWith(int width, int height)
    {
        QTextDocument document;
        QTextCursor cursor(&document);
        cursor.insertText(QStringLiteral("see "));
        QTextImageFormat a;
        a.setName(QStringLiteral("a.png"));
        // A zero width or height leaves that attribute out of the HTML, which the cases use to
        // test missing sizes.
        if (width)
            a.setWidth(width);
        if (height)
            a.setHeight(height);
        cursor.insertImage(a);
        cursor.insertBlock();
        QTextImageFormat b;
        b.setName(QStringLiteral("b.png"));
        b.setWidth(100);
        b.setHeight(80);
        cursor.insertImage(b);
        return document.toHtml();
    }

    // Writes a text page as a picture file named `name` in the question
    // folder; returns its relative name.
    static QString pageFile(const char* name, int width, int height, int boxHeight)
    {
        // The full path, folder included, is returned and used as the picture's name in the
        // document.
        const QString path = folder() + QLatin1Char('/') + QLatin1String(name);
        EXPECT_TRUE(picturetest::textPage(width, height, boxHeight).save(path));
        return path;
    }
};

// One row per check: the mode passed to zoomImage, the attributes of a.png before, and the ones
// expected after.
struct ZoomCase {
    const char* name;
    int mode;
    int width, height;        // before (0: absent)
    int newWidth, newHeight;  // after
};

}  // namespace

TEST_F(Zoom, LargerAndSmallerOnTheNamedPictureOnly)
{
    // Traced: mode 0 multiplies by 1.1 (650 becomes 715, 90 x 60 becomes 99 x 66), and the zoom
    // does not cap at 650. Mode 1 multiplies by 0.9 (100 x 50 becomes 90 x 45). An absent
    // attribute stays absent.
    const ZoomCase cases[] = {
        {"in: 650 and no height", 0, 650, 0, 715, 0},
        {"in: 90", 0, 90, 60, 99, 66},
        {"out: 100", 1, 100, 50, 90, 45},
        {"out: a picture without sizes", 1, 0, 0, 0, 0},
        {"another mode changes nothing", 7, 100, 50, 100, 50},
    };
    TextEdit editor(nullptr);
    for (const ZoomCase& c : cases) {
        QString html = htmlWith(c.width, c.height);
        // zoomImage edits html in place and returns 0 on success. Only the listed names are
        // touched, so b.png must keep 100 x 80.
        ASSERT_EQ(editor.zoomImage(html, {QStringLiteral("a.png")}, c.mode), 0) << c.name;
        const std::vector<Shown> shown = picturesOf(html);
        ASSERT_EQ(shown.size(), 2u) << c.name;
        EXPECT_EQ(shown[0].width, c.newWidth) << c.name;
        EXPECT_EQ(shown[0].height, c.newHeight) << c.name;
        EXPECT_EQ(shown[1].width, 100) << c.name << ": not named, not changed";
        EXPECT_EQ(shown[1].height, 80) << c.name;
    }
}

TEST_F(Zoom, AutomaticSizeMatchesTheTextHeight)
{
    struct AutoCase {
        const char* name;
        QString src;
        int value;                // "image_auto_value"; 0: not set
        int newWidth, newHeight;  // 0, 0: kept
    };
    // Traced: the scale is the value over the text height, applied to the file's pixel size and
    // truncated. With no value set, the expected sizes match 16: 16/32 on 800 x 600 gives 400 x
    // 300, and 16/200 gives 64 x 48. 24/32 gives 600 x 450. 16/1000 on 600 x 1100 gives 9 x 17,
    // which is refused, while 800 x 1100 gives 12 x 17, which is written.
    const AutoCase cases[] = {
        {"text 32 high", pageFile("t32.png", 800, 600, 32), 0, 400, 300},
        {"text 200 high", pageFile("t200.png", 800, 600, 200), 16, 64, 48},
        {"9 x 17 is too small", pageFile("t1000.png", 600, 1100, 1000), 16, 0, 0},
        {"12 x 17 is written", pageFile("t1000w.png", 800, 1100, 1000), 16, 12, 17},
        {"the stored value", pageFile("t32v.png", 800, 600, 32), 24, 600, 450},
        {"no text", pageFile("blank.png", 800, 600, 0), 16, 0, 0},
        {"no file", folder() + QStringLiteral("/missing.png"), 16, 0, 0},
    };
    TextEdit editor(nullptr);
    for (const AutoCase& c : cases) {
        // With no value, the settings file is removed so that nothing stored applies.
        if (c.value)
            setIniValue(QStringLiteral("image_auto_value"), c.value);
        else
            QFile::remove(QStringLiteral("Lorvane.ini"));
        QTextDocument document;
        QTextCursor cursor(&document);
        QTextImageFormat image;
        image.setName(c.src);
        image.setWidth(300);
        cursor.insertImage(image);
        QString html = document.toHtml();
        // Mode 2 is the automatic size.
        ASSERT_EQ(editor.zoomImage(html, {c.src}, 2), 0) << c.name;
        const std::vector<Shown> shown = picturesOf(html);
        ASSERT_EQ(shown.size(), 1u) << c.name;
        // A kept case leaves the width at 300 and writes no height.
        EXPECT_EQ(shown[0].width, c.newWidth ? c.newWidth : 300) << c.name;
        EXPECT_EQ(shown[0].height, c.newHeight) << c.name;
    }
}

TEST_F(Zoom, TextAndItsSpacesSurviveAZoom)
{
    QTextDocument document;
    QTextCursor cursor(&document);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    QTextCharFormat italic;
    italic.setFontItalic(true);
    cursor.insertText(QStringLiteral("x"), bold);
    // The space between the bold and italic runs has its own format, and the italic run holds
    // characters HTML must escape. Both must come back unchanged after the zoom rewrites the
    // document.
    cursor.insertText(QStringLiteral(" "), QTextCharFormat());
    cursor.insertText(QStringLiteral("y <&> \"z\""), italic);
    cursor.insertBlock();
    QTextImageFormat a;
    a.setName(QStringLiteral("a.png"));
    a.setWidth(100);
    cursor.insertImage(a);
    QString html = document.toHtml();

    TextEdit editor(nullptr);
    ASSERT_EQ(editor.zoomImage(html, {QStringLiteral("a.png")}, 0), 0);
    QTextDocument back;
    back.setHtml(html);
    // The text reads back as the runs, a paragraph break and the object character that stands for
    // the picture.
    EXPECT_EQ(back.toPlainText().toStdString(),
              (QStringLiteral("x y <&> \"z\"\n") + QChar(QChar::ObjectReplacementCharacter)).toStdString());
    // 100 x 1.1 = 110.
    EXPECT_EQ(picturesOf(html).at(0).width, 110);
}

TEST_F(Zoom, TextThatIsNotADocumentIsLeftAlone)
{
    TextEdit editor(nullptr);
    for (const QString& bad :
         {QStringLiteral("<p>a<br></p>"), QStringLiteral("<html><head/></html>"), QStringLiteral("")}) {
        QString html = bad;
        // A fragment, a document without a body, and the empty string each return -1, and the html
        // is left untouched.
        EXPECT_EQ(editor.zoomImage(html, {QStringLiteral("a.png")}, 0), -1) << bad.toStdString();
        EXPECT_EQ(html, bad);
    }
}

TEST_F(Zoom, InsertedPicturesAreAtMost650Wide)
{
    const QString wide = folder() + QStringLiteral("/wide.png");
    const QString narrow = folder() + QStringLiteral("/narrow.png");
    // The 2000-wide picture gets width 650 and no height attribute; the 400-wide one keeps its own
    // width.
    ASSERT_TRUE(QImage(2000, 100, QImage::Format_RGB888).save(wide));
    ASSERT_TRUE(QImage(400, 100, QImage::Format_RGB888).save(narrow));
    TextEdit editor(nullptr);
    editor.insertImage(wide);
    editor.insertImage(narrow);
    const std::vector<Shown> shown = picturesOf(editor.textEdit()->toHtml());
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].width, 650);
    EXPECT_EQ(shown[0].height, 0);
    EXPECT_EQ(shown[1].width, 400);
    EXPECT_EQ(shown[1].height, 0);
}

TEST_F(Zoom, AnInsertedPictureGoesInAtTheCaretOrReplacesTheSelection)
{
    const QString pic = folder() + QStringLiteral("/p.png");
    ASSERT_TRUE(QImage(50, 50, QImage::Format_RGB888).save(pic));
    const QString object(QChar::ObjectReplacementCharacter);
    TextEdit editor(nullptr);

    editor.textEdit()->setPlainText(QStringLiteral("hello world"));
    QTextCursor cursor = editor.textEdit()->textCursor();
    cursor.setPosition(2);
    editor.textEdit()->setTextCursor(cursor);
    editor.insertImage(pic);
    // With the caret at 2, the object character lands between "he" and "llo world".
    EXPECT_EQ(editor.textEdit()->toPlainText(), QStringLiteral("he") + object + QStringLiteral("llo world\n"));

    editor.textEdit()->setPlainText(QStringLiteral("hello world"));
    cursor = editor.textEdit()->textCursor();
    cursor.setPosition(1);
    // The selection from 1 to 4 ("ell") is replaced by the picture.
    cursor.setPosition(4, QTextCursor::KeepAnchor);
    editor.textEdit()->setTextCursor(cursor);
    editor.insertImage(pic);
    EXPECT_EQ(editor.textEdit()->toPlainText(), QStringLiteral("h") + object + QStringLiteral("o world\n"));

    const QString before = editor.textEdit()->toPlainText();
    // An empty path inserts nothing.
    editor.insertImage(QString());
    EXPECT_EQ(editor.textEdit()->toPlainText(), before);
}

TEST_F(Zoom, TheButtonsActOnTheNewPictureThenOnTheSelection)
{
    const QString first = folder() + QStringLiteral("/1.png");
    const QString second = folder() + QStringLiteral("/2.png");
    const QString third = folder() + QStringLiteral("/3.png");
    for (const QString& name : {first, second, third})
        ASSERT_TRUE(QImage(100, 100, QImage::Format_RGB888).save(name));
    TextEdit editor(nullptr);
    editor.insertImage(first);
    editor.insertImage(second);
    // The second shares its paragraph with the third: only a paragraph's
    // first picture belongs to a selection.
    QTextCursor end = editor.textEdit()->textCursor();
    end.movePosition(QTextCursor::End);
    end.movePosition(QTextCursor::PreviousBlock);
    end.movePosition(QTextCursor::EndOfBlock);
    QTextImageFormat image;
    image.setName(third);
    image.setWidth(100);
    end.insertImage(image);
    // After the inserts, the list holds just the picture insertImage added last. The third was
    // added through a separate cursor.
    ASSERT_EQ(editor.selectedImages(), QVector<QString>{second});
    // Clearing the flag lets the check below show that the zoom itself marks the editor modified.
    editor.textEdit()->document()->setModified(false);

    editor.toolButton(TextEdit::ZoomIn)->click();
    std::vector<Shown> shown = picturesOf(editor.textEdit()->toHtml());
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].width, 100);
    EXPECT_EQ(shown[1].width, 110) << "the picture just inserted";
    EXPECT_EQ(shown[2].width, 100);
    EXPECT_TRUE(editor.isModified());
    EXPECT_EQ(editor.selectedImages(), QVector<QString>{second}) << "a zoom keeps the list";

    editor.textEdit()->selectAll();
    // Selecting everything lists first and second. Third is the second picture of its paragraph,
    // so it is left out.
    EXPECT_EQ(editor.selectedImages(), (QVector<QString>{first, second}));
    editor.toolButton(TextEdit::ZoomOut)->click();
    shown = picturesOf(editor.textEdit()->toHtml());
    EXPECT_EQ(shown[0].width, 90);
    // Second goes from 110 to 99 (110 x 0.9); the third, not listed, stays at 100.
    EXPECT_EQ(shown[1].width, 99);
    EXPECT_EQ(shown[2].width, 100);

    // A selection without pictures empties the list: the buttons then do
    // nothing.
    editor.textEdit()->setPlainText(QStringLiteral("only text"));
    editor.textEdit()->selectAll();
    EXPECT_TRUE(editor.selectedImages().isEmpty());
    // The snapshot shows that the button changes nothing.
    const QString html = editor.textEdit()->toHtml();
    editor.toolButton(TextEdit::ZoomIn)->click();
    EXPECT_EQ(editor.textEdit()->toHtml(), html);
}

// A zoom writes the whole answer again: the marks of an opened answer's
// pictures beyond the bound still carry their pictures after it, and the
// answer as saved names every picture the file named.
TEST_F(Zoom, AZoomKeepsThePicturesTheMarksCarry)
{
    const QString first = folder() + QStringLiteral("/1.png");
    ASSERT_TRUE(QImage(100, 100, QImage::Format_RGB888).save(first));
    // One picture, 100 wide, sits in the first paragraph, followed by kMaxPictures + 10 in the
    // second. Each alt holds a quoted number, so escaping can be checked.
    QString html = QStringLiteral("<html><body><p><img src=\"%1\" width=\"100\"></p><p>").arg(first);
    for (int i = 0; i < picturebound::kMaxPictures + 10; ++i)
        html += QStringLiteral("<img src=\"p%1.png\" alt='\"%1\"'>").arg(i);
    const QString path = folder() + QStringLiteral("/answer_right.html");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write((html + QStringLiteral("</p></body></html>")).toUtf8());
    file.close();
    TextEdit editor(nullptr);
    ASSERT_TRUE(editor.loadHtml(path));
    // With kMaxPictures + 11 pictures in the file, 11 lie beyond the bound.
    ASSERT_EQ(editor.picturesBeyond(), 11);
    QTextCursor cursor(editor.textEdit()->document());
    // Selecting to the end of the first block selects just the first picture.
    cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    editor.textEdit()->setTextCursor(cursor);
    ASSERT_EQ(editor.selectedImages(), QVector<QString>{first});

    editor.toolButton(TextEdit::ZoomIn)->click();
    // After the rewrite, the document still carries the 11 marks.
    EXPECT_EQ(picturebound::carriedPictures(*editor.textEdit()->document()), 11);
    const std::vector<Shown> saved = picturesOf(editor.toHtml());
    // toHtml gives the answer as saved. It must name all kMaxPictures + 11 pictures in their file
    // order, with the first now 110 wide.
    ASSERT_EQ(saved.size(), static_cast<size_t>(picturebound::kMaxPictures + 11));
    EXPECT_EQ(saved[0].width, 110);
    for (int i = 0; i < picturebound::kMaxPictures + 10; ++i)
        ASSERT_EQ(saved[static_cast<size_t>(i) + 1].name, QStringLiteral("p%1.png").arg(i)) << i;
    // The quotes in the alt come back escaped as &quot; in the saved form.
    EXPECT_TRUE(editor.toHtml().contains(QStringLiteral("<img src=\"p2009.png\" alt=\"&quot;2009&quot;\" />")));
}
