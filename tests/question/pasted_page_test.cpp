// What a pasted page shows in the answer editor: a table's cell colours as
// the page shows them (LibreOffice and Chromium give every paragraph a
// transparent background, which Qt's import would let clear the cell), and
// a picture that cannot be kept as the small mark, whatever size the page
// gave it.

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextImageFormat>
#include <QTextTable>
#include <QUrl>
#include <QUuid>

#include <gtest/gtest.h>

#include <vector>

#include "capture/question/PastedHtml.h"
#include "capture/question/TextEdit.h"
#include "core/AppContext.h"
#include "platform/DocumentPicture.h"
#include "support/AnswerPictures.h"
#include "support/TestEnv.h"
#include "ui/ModalRecorder.h"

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

// The page as Qt is to read it, with a bound of two pictures: what is left
// as it is and what changes, and how many pictures are beyond the bound.
TEST(PastedPage, PreparedPageTable)
{
    const QString mark(QChar::ObjectReplacementCharacter);
    const struct {
        const char* name;
        QString page;
        QString prepared;
        int beyond;
    } cases[] = {
        {"within the bound", "<p>a<img src=\"1.png\">b<IMG SRC='2.png'/></p>",
         "<p>a<img src=\"1.png\">b<IMG SRC='2.png'/></p>", 0},
        {"beyond, repeats and the mark",
         "<img src=\"1.png\"><img src=\"2.png\"><img src=\"3.png\"><img src=\"1.png\"><img src=\"3.png\">"
         "<img src=\"mark\"><img src=\"4.png\" alt=\"a > b\">",
         "<img src=\"1.png\"><img src=\"2.png\">" + mark + "<img src=\"1.png\">" + mark + "<img src=\"mark\">" + mark,
         2},
        {"refused ones do not count before the bound",
         "<img src=\"http://x/a.png\"><img src=\"1.png\"><img src=\"2.png\"><img src=\"http://x/b.png\">",
         "<img src=\"http://x/a.png\"><img src=\"1.png\"><img src=\"2.png\">" + mark, 1},
        {"entities undone", "<img src=\"a&amp;b.png\"><img src=\"a&#38;b.png\"><img src=\"c.png\"><img src=\"d.png\">",
         "<img src=\"a&amp;b.png\"><img src=\"a&#38;b.png\"><img src=\"c.png\">" + mark, 1},
        {"comments", "<!-- <img src=\"1.png\"><img src=\"2.png\"><img src=\"3.png\"> --><img src=\"4.png\">",
         "<!-- <img src=\"1.png\"><img src=\"2.png\"><img src=\"3.png\"> --><img src=\"4.png\">", 0},
        {"a comment without end", "<img src=\"1.png\"><!-- <img src=\"2.png\"><img src=\"3.png\">",
         "<img src=\"1.png\"><!-- <img src=\"2.png\"><img src=\"3.png\">", 0},
        {"a tag without end", "<img src=\"1.png\"><img src=\"2.png\"><p title=\"x><img src=\"3.png\">",
         "<img src=\"1.png\"><img src=\"2.png\"><p title=\"x><img src=\"3.png\">", 0},
        {"transparent backgrounds",
         "<style>p { margin: 0; background: transparent }</style><p style=\"background-color: TRANSPARENT; color: "
         "red\">"
         "<span style='background: transparent !important'>x</span> background: transparent</p>",
         "<style>p { margin: 0; }</style><p style=\" color: red\"><span style=''>x</span> background: transparent</p>",
         0},
        {"only a whole transparent declaration goes",
         "<p style=\"background: transparent url(a.png); -qt-background: transparent\">x</p>",
         "<p style=\"background: transparent url(a.png); -qt-background: transparent\">x</p>", 0},
        {"a coloured background stays", "<p style=\"background: #ff0\">x</p>", "<p style=\"background: #ff0\">x</p>",
         0},
        {"the page's own U+FFFC", "a" + mark + "b < c", "ab < c", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const pastedhtml::Prepared prepared = pastedhtml::prepare(c.page, 2, [](const QString& name) {
            if (name == QLatin1String("mark"))
                return pastedhtml::Claim::AsIs;
            return name.startsWith(QLatin1String("http:")) ? pastedhtml::Claim::Refused : pastedhtml::Claim::Stored;
        });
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
        "</tr></table><p>background: transparent</p></body></html>");
    TextEdit edit(nullptr);
    pasteHtml(edit, page);
    QTextTable* table = firstTable(edit.textEdit()->document());
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->columns(), 3);
    EXPECT_EQ(table->cellAt(0, 0).format().background().style(), Qt::NoBrush);
    EXPECT_EQ(table->cellAt(0, 1).format().background().color(), QColor(0xb4, 0xc7, 0xdc));
    EXPECT_EQ(table->cellAt(0, 2).format().background().color(), QColor(0xff, 0xff, 0x00));
    // Text that only reads like a style is kept as it is.
    EXPECT_TRUE(edit.textEdit()->toPlainText().contains(QStringLiteral("background: transparent")));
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
