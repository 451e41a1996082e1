// The capture window: its library strip, the wiring of the cutter, the
// wizard and the captured-question list, and its settings.

#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolButton>

#include <memory>

#include "CaptureFixture.h"
#include "capture/cutter/imageCut.h"
#include "capture/cutter/showRectWidget.h"
#include "capture/question/QTopicEdit.h"
#include "capture/question/TextEdit.h"
#include "capture/sources/PdfImport.h"
#include "capture/sources/ScreenReport.h"
#include "capture/window/QImportTopic.h"
#include "capture/window/QTopicList.h"
#include "core/Settings.h"
#include "support/PdfFixture.h"
#include "support/WaitFor.h"
#include "transfer/QThumbnail.h"

namespace {

// Tests of QImportTopic over pictures written into the relative documents folder, which the window
// lists as its library strip; the fixture holds at most one window, and each open() assigns a new
// one in place of the last.
class ImportTopic : public CaptureTest {
protected:
    void addPage(const QString& name, int number = 1)
    {
        // Each page is 800 x 600 and marked with `number`, so pages with the same size can still
        // be told apart; a failed save stops the test at once.
        ASSERT_TRUE(numberedPicture(800, 600, number).save(QStringLiteral("documents/") + name));
    }

    // A shown window whose library strip was filled.
    QImportTopic& open()
    {
        // The new window is built before the assignment destroys the previous one, so a second
        // open() in a test reads whatever the first window wrote on close.
        window = std::make_unique<QImportTopic>();
        window->show();
        // The strip is filled only from events posted once the window is shown, so one pass of the
        // event loop must run before anything about the library is checked.
        QApplication::processEvents();
        return *window;
    }

    QString label() const { return window->libraryLabel()->text(); }

    std::unique_ptr<QImportTopic> window;
};

}  // namespace

TEST_F(ImportTopic, LibraryIsListedInNumericOrder)
{
    // Ordering is by the number in the base name, not by string: 2, 10, 1, x, 3 comes out as x, 1,
    // 2, 3, 10, with the name without a number first and the upper-case JPG suffix still taken as
    // a picture.
    for (const char* name : {"2.png", "10.jpg", "1.bmp", "x.png", "3.JPG"})
        addPage(QString::fromLatin1(name));
    // The name fits the numbering, but a .txt file must be left out of the list.
    QFile notes(QStringLiteral("documents/5.txt"));  // no picture
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.close();
    // A folder whose name looks like a picture must not be listed either.
    ASSERT_TRUE(QDir().mkpath(QStringLiteral("documents/4.png")));  // a folder is no page

    // The stale entry is gone afterwards: on success listImages replaces the list rather than
    // appending to it.
    QStringList pages{QStringLiteral("stale")};
    ASSERT_TRUE(QImportTopic::listImages(QStringLiteral("documents"), pages));
    EXPECT_EQ(pages, (QStringList{"documents/x.png", "documents/1.bmp", "documents/2.png", "documents/3.JPG",
                                  "documents/10.jpg"}));

    QStringList untouched{QStringLiteral("kept")};
    // On a missing folder it returns false and leaves the caller's list exactly as it was.
    EXPECT_FALSE(QImportTopic::listImages(QStringLiteral("no-such-folder"), untouched));
    EXPECT_EQ(untouched, QStringList{"kept"});
}

TEST_F(ImportTopic, WindowShowsTheLibraryOnceItIsShown)
{
    for (const char* name : {"2.png", "10.jpg", "1.bmp"})
        addPage(QString::fromLatin1(name));
    window = std::make_unique<QImportTopic>();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("题目收录"));
    // Construction alone already sets the title and the source buttons, but the strip stays empty
    // until the event loop runs after show().
    EXPECT_EQ(window->libraryStrip()->count(), 0) << "filled only once the event loop runs";
    for (const char* name : {"tool_scan", "tool_importImage", "tool_importPdf", "tool_screen"})
        EXPECT_FALSE(window->sourceButton(name)->isHidden()) << name;
    EXPECT_TRUE(window->sourceButton("tool_uploadFile")->isHidden());
    EXPECT_EQ(window->sourceButton("tool_screen")->text(), QStringLiteral("截  屏"));
    EXPECT_EQ(window->sourceButton("tool_scan")->text(), QStringLiteral("扫  描"));
    EXPECT_FALSE(window->sourceButton("tool_scan")->icon().isNull());

    window->show();
    QApplication::processEvents();
    // Once shown, the strip holds the three pages in numeric order, the first is selected and it
    // is loaded into the cutter.
    EXPECT_EQ(window->libraryStrip()->paths(), (QStringList{"documents/1.bmp", "documents/2.png", "documents/10.jpg"}));
    EXPECT_EQ(window->libraryStrip()->itemWidth(), 140);
    EXPECT_EQ(label(), QStringLiteral("资料库(1/3)"));
    EXPECT_EQ(window->cutter()->filePath(), QStringLiteral("documents/1.bmp"));
    EXPECT_EQ(window->tabs()->currentIndex(), 0);
    EXPECT_EQ(window->tabs()->tabText(0), QStringLiteral("题目抽取"));
    EXPECT_EQ(window->tabs()->tabText(1), QStringLiteral("题目编辑"));

    // Rows are counted from 0 and the label from 1, so row 2 shows as 3/3; the cutter follows the
    // selection.
    window->libraryStrip()->setCurrentItem(2);
    EXPECT_EQ(label(), QStringLiteral("资料库(3/3)"));
    EXPECT_EQ(window->cutter()->filePath(), QStringLiteral("documents/10.jpg"));
}

TEST_F(ImportTopic, EmptyOrMissingLibraryShowsNothing)
{
    open();
    EXPECT_EQ(label(), QStringLiteral("资料库"));
    EXPECT_EQ(window->libraryStrip()->count(), 0);
    EXPECT_TRUE(window->cutter()->displayImage().isNull());

    // The first open saw no pictures; with the folder removed, a missing library must give the
    // same bare label and empty strip.
    ASSERT_TRUE(QDir(QStringLiteral("documents")).removeRecursively());
    open();
    EXPECT_EQ(label(), QStringLiteral("资料库"));
    EXPECT_EQ(window->libraryStrip()->count(), 0);

    // The two buttons under the strip ask nothing while it is empty.
    window->deleteButton()->click();
    window->clearButton()->click();
    // No box at all means the delete and clear buttons do nothing on an empty strip.
    EXPECT_EQ(modals.count(), 0);
}

TEST_F(ImportTopic, ImportedPagesAreShownFromTheFirstNewOne)
{
    for (int i = 1; i <= 5; ++i)
        addPage(QStringLiteral("%1.png").arg(i), i);
    // Imported files are named by counting on from import_index, regardless of how many pages
    // already exist.
    setIniValue(QStringLiteral("import_index"), 6);
    open();
    // A row other than the last is selected first, so the test shows that importing moves the
    // selection to the first new page.
    window->libraryStrip()->setCurrentItem(2);

    ASSERT_TRUE(QDir().mkpath(QStringLiteral("picked")));
    ASSERT_TRUE(numberedPicture(640, 480, 6).save(QStringLiteral("picked/photo.JPG"), "JPG"));
    ASSERT_TRUE(numberedPicture(640, 480, 7).save(QStringLiteral("picked/scan.png")));
    modals.setPaths({QFileInfo(QStringLiteral("picked/photo.JPG")).absoluteFilePath(),
                     QFileInfo(QStringLiteral("picked/scan.png")).absoluteFilePath()});
    window->sourceButton("tool_importImage")->click();

    ASSERT_EQ(modals.count(modal::Kind::OpenFiles), 1);
    EXPECT_EQ(modals.requests().back().title, QStringLiteral("选择图片"));
    EXPECT_EQ(modals.requests().back().filter, QStringLiteral("Images(*.png *.jpg *.jpeg *.bmp)"));
    // 5 + 2 = 7 pages. photo.JPG becomes 6.JPG, keeping its suffix case, and row 5 is that page,
    // shown as 6/7; the index moves on to 6 + 2 = 8.
    EXPECT_EQ(window->libraryStrip()->count(), 7);
    EXPECT_EQ(window->libraryStrip()->listWidget()->currentRow(), 5);
    EXPECT_EQ(label(), QStringLiteral("资料库(6/7)"));
    EXPECT_EQ(window->cutter()->filePath(), QStringLiteral("documents/6.JPG"));
    EXPECT_EQ(getIniValue<int>(QStringLiteral("import_index"), 0), 8);
    // The folder the pictures were picked from is stored, not a file inside it.
    EXPECT_EQ(getIniValue<QString>(QStringLiteral("import_topic_image"), QString()),
              QFileInfo(QStringLiteral("picked")).absoluteFilePath());

    // A cancelled chooser changes nothing.
    modals.setPaths({});
    window->sourceButton("tool_importImage")->click();
    EXPECT_EQ(window->libraryStrip()->count(), 7);
    EXPECT_EQ(getIniValue<int>(QStringLiteral("import_index"), 0), 8);
}

TEST_F(ImportTopic, DeletingAPageLoadsTheNextOneOnce)
{
    for (int i = 1; i <= 3; ++i)
        addPage(QStringLiteral("%1.png").arg(i), i);
    open();
    window->libraryStrip()->setCurrentItem(1);
    ASSERT_EQ(window->cutter()->filePath(), QStringLiteral("documents/2.png"));

    // The spy counts row changes; the cutter reloads on each one, so a single signal means a
    // single load.
    QSignalSpy rows(window->libraryStrip(), &QThumbnail::rowChanged);
    window->deleteButton()->click();
    ASSERT_EQ(modals.count(), 1);
    EXPECT_EQ(modals.last().text, QStringLiteral("是否要从列表中删除?"));
    EXPECT_EQ(modals.last().defaultAnswer, 0) << "Enter answers 否";
    // Deleting removes the file from disk, not only the entry from the list.
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("documents/2.png")));
    ASSERT_EQ(rows.count(), 1) << "the cutter loads one page, once";
    // After row 1 is deleted, row 0 becomes current and is shown as 1/2.
    EXPECT_EQ(rows.at(0).at(0).toInt(), 0);
    EXPECT_EQ(window->cutter()->filePath(), QStringLiteral("documents/1.png"));
    EXPECT_EQ(label(), QStringLiteral("资料库(1/2)"));

    window->clearButton()->click();
    EXPECT_EQ(modals.last().text, QStringLiteral("是否要清空列表?"));
    EXPECT_EQ(modals.last().defaultAnswer, 0) << "Enter answers 否";
    // Clearing removes every file in documents and leaves the cutter with no image.
    EXPECT_TRUE(QDir(QStringLiteral("documents")).entryList(QDir::Files).isEmpty());
    EXPECT_EQ(label(), QStringLiteral("资料库"));
    EXPECT_TRUE(window->cutter()->displayImage().isNull());
}

TEST_F(ImportTopic, MaximizedStateIsKept)
{
    // The test screen (800 x 600) leaves the wizard no room at three
    // quarters of its size: the window opens maximized whatever is stored.
    open();
    EXPECT_TRUE(window->isMaximized());
    EXPECT_TRUE(window->buttons() & 2);
    // Leaving the maximized state before closing makes close() store false under importWindow.
    window->setMaximized(false);
    window->close();
    EXPECT_FALSE(getIniValue<bool>(QStringLiteral("importWindow"), true));

    open();
    // The stored false is overridden because the screen is too small for the wizard; closing this
    // window stores true again.
    EXPECT_TRUE(window->isMaximized());
    window->close();
    EXPECT_TRUE(getIniValue<bool>(QStringLiteral("importWindow"), false));
    open();
    EXPECT_TRUE(window->isMaximized());
}

TEST_F(ImportTopic, ScreenCaptureReportMakesAQuestionAtOnce)
{
    open();
    ASSERT_TRUE(numberedPicture(300, 200, 9).save(QStringLiteral("tmp/shot.png")));
    ScreenReport cancelled;
    cancelled.kind = ScreenReport::Kind::NotSaved;
    // A capture that was not saved makes no question.
    window->screen_finished(cancelled);
    EXPECT_EQ(window->wizard()->step(), QTopicEdit::NoQuestion);

    ScreenReport saved;
    saved.kind = ScreenReport::Kind::Saved;
    saved.path = QStringLiteral("tmp/shot.png");
    window->screen_finished(saved);
    // A saved capture skips the cutter: the wizard opens on the question step at tab 1, and the
    // record's original file is a byte-for-byte copy of the shot.
    EXPECT_EQ(window->wizard()->step(), QTopicEdit::QuestionStep);
    EXPECT_EQ(window->tabs()->currentIndex(), 1);
    EXPECT_EQ(fileBytes(file(window->createdRecord(), questionfolder::kOriginal)),
              fileBytes(QStringLiteral("tmp/shot.png")));
}

TEST_F(ImportTopic, ACutBecomesAStoredQuestion)
{
    setIniValue(QStringLiteral("import_mode"), 0);
    // The pre-existing stored question lets the test tell the store, which holds both questions,
    // apart from the window's list, which shows only what this window captured.
    storeQuestion(1);  // one question of this selection exists already
    addPage(QStringLiteral("1.png"), 42);
    open();
    window->resize(1200, 800);
    // The resize is let take effect before waiting for the load and drawing the selection.
    QApplication::processEvents();
    imageCut* cutter = window->cutter();
    ASSERT_EQ(cutter->filePath(), QStringLiteral("documents/1.png"));
    // The selection is drawn only after the page has finished loading.
    ASSERT_TRUE(waitFor([cutter] { return !cutter->isLoading(); }));
    // The spy is created just before the cut, so it counts only the completion that follows.
    QSignalSpy fresh(window.get(), &QImportTopic::fresh);

    // Draw a selection over the page and take it as a new question.
    dragSelection(cutter);
    ASSERT_FALSE(cutter->selection().isEmpty());
    cutter->actionBar()->button(3)->click();

    ASSERT_EQ(window->tabs()->currentIndex(), 1);
    QTopicEdit* wizard = window->wizard();
    ASSERT_EQ(wizard->step(), QTopicEdit::QuestionStep);
    const _detail_t created = window->createdRecord();
    EXPECT_TRUE(QFileInfo(file(created, questionfolder::kOriginal)).isFile());

    // Two steps forward reach the answer editor, where the answer is typed.
    wizard->nextButton()->click();
    wizard->nextButton()->click();
    wizard->answerEditor()->textEdit()->setPlainText(QStringLiteral("x = 4"));
    wizard->completeButton()->click();
    // Any box here would mean the save failed; its text is printed to help diagnose it.
    EXPECT_EQ(modals.count(), 0) << (modals.count() ? modals.last().text.toStdString() : "");

    // Back on the cutter, the question listed and stored.
    EXPECT_EQ(window->tabs()->currentIndex(), 0);
    EXPECT_EQ(wizard->step(), QTopicEdit::NoQuestion);
    EXPECT_EQ(fresh.count(), 1);
    const std::vector<_detail_t> stored = storedQuestions();
    ASSERT_EQ(stored.size(), 2u);
    const std::vector<_detail_t>& listed = window->topicList()->records();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].detail_path, created.detail_path);
    // The listed record carries the id the store gave the new question, the second of the two
    // stored.
    EXPECT_EQ(listed[0].id, stored[1].id);
    EXPECT_EQ(window->topicList()->getPath(0), file(created, questionfolder::kQuestion));
    EXPECT_EQ(getIniValue<int>(QStringLiteral("import_times"), -1), 2);
}

TEST_F(ImportTopic, PdfPagesEnterTheLibraryInPageOrder)
{
    open();
    ASSERT_TRUE(QDir().mkpath(QStringLiteral("picked")));
    ASSERT_TRUE(testpdf::write(QStringLiteral("picked/first.pdf"), 3));
    ASSERT_TRUE(testpdf::write(QStringLiteral("picked/second.pdf"), 2));
    modals.setPaths({QFileInfo(QStringLiteral("picked/first.pdf")).absoluteFilePath(),
                     QFileInfo(QStringLiteral("picked/second.pdf")).absoluteFilePath()});
    // Two PDFs are picked, but only the first is converted.
    window->sourceButton("tool_importPdf")->click();

    EXPECT_EQ(modals.requests().back().title, QStringLiteral("选择PDF"));
    EXPECT_EQ(modals.requests().back().filter, QStringLiteral("PDF(*.pdf)"));
    ASSERT_EQ(modals.count(), 0) << (modals.count() ? modals.last().text.toStdString() : "");
    // Only the first file, its pages in order, the first of them shown.
    EXPECT_EQ(window->libraryStrip()->paths(), (QStringList{"documents/1.png", "documents/2.png", "documents/3.png"}));
    // Each page is written as numbered PNGs; page 2's colour at (20, 20) matches the second PDF
    // page, which shows the pages kept their order.
    EXPECT_EQ(QImage(QStringLiteral("documents/2.png")).pixelColor(20, 20), testpdf::pageColor(2));
    EXPECT_EQ(window->cutter()->filePath(), QStringLiteral("documents/1.png"));
    EXPECT_EQ(getIniValue<QString>(QStringLiteral("import_topic_PDF"), QString()),
              QFileInfo(QStringLiteral("picked")).absoluteFilePath());

    // Without the converter: its error code, nothing imported.
    pdfimport::setConverter(QStringLiteral("/nonexistent/mutool"));
    window->sourceButton("tool_importPdf")->click();
    // The default converter is restored right after the click, before any assertion that could end
    // the test early.
    pdfimport::setConverter(QString());
    ASSERT_EQ(modals.count(), 1);
    EXPECT_EQ(modals.last().text, QStringLiteral("错误码：2\n未找到 mutool，请安装 mupdf-tools"));
    // The failed conversion leaves the three earlier pages untouched and adds none.
    EXPECT_EQ(window->libraryStrip()->count(), 3);
}
