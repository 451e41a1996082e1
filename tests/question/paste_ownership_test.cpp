// The pictures of a paste belong to the answer and the question they were
// pasted into: each name is handed out once in the whole program, a picture
// pasted into an answer that is not saved goes, one the saved answer names
// stays, a picture already in the question's folder is named as it is, a
// save does not wait without end for a read that stalls, a copied page's
// relative picture names are resolved against its address, a paste of
// thousands of pictures is stored and shown (those beyond the bound marked
// and counted), a store inside its write names nothing into a folder given
// up, and the pictures stored in one turn go into the document together. Stores are held on their
// workers (AnswerPaste::setBeforeStore) where a test looks at the state
// while they run.

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMimeData>
#include <QProgressDialog>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextFragment>
#include <QTextImageFormat>
#include <QTimer>
#include <QUrl>
#include <QUuid>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>

#include "capture/question/AnswerPaste.h"
#include "capture/question/AnswerPicture.h"
#include "capture/question/TextEdit.h"
#include "core/AppContext.h"
#include "cutter/HeldReads.h"
#include "platform/DocumentPicture.h"
#include "platform/PartFile.h"
#include "support/AnswerPictures.h"
#include "support/CancelProgress.h"
#include "support/TestEnv.h"
#include "support/WaitFor.h"
#include "ui/AwaitTask.h"
#include "ui/ModalRecorder.h"

namespace {

QByteArray pngOf(const QColor& colour, int width = 40, int height = 30)
{
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return bytes;
}

QString dataUrl(const QByteArray& png)
{
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64());
}

QMimeData* htmlMime(const QString& body)
{
    auto* mime = new QMimeData;
    mime->setHtml(QStringLiteral("<p>见图</p><p>") + body + QStringLiteral("</p>"));
    return mime;
}

QString img(const QString& src)
{
    return QStringLiteral("<img src=\"%1\"/>").arg(src);
}

// Whether `shown` is `colour` as far as the JPEG round trip of a stored
// picture keeps it.
::testing::AssertionResult near(const QColor& shown, const QColor& colour)
{
    const int off = std::max({std::abs(shown.red() - colour.red()), std::abs(shown.green() - colour.green()),
                              std::abs(shown.blue() - colour.blue())});
    if (off <= 6)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << shown.name().toStdString() << " is not " << colour.name().toStdString();
}

// The picture names of `edit`'s document, in order.
QStringList namesIn(TextEdit& edit)
{
    QStringList names;
    const QTextDocument* document = edit.textEdit()->document();
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (format.isImageFormat())
                names << format.toImageFormat().name();
        }
    }
    return names;
}

class PasteOwnership : public ::testing::Test {
protected:
    void SetUp() override
    {
        testenv::prepareDataFolder();
        AppContext::instance()->user_folder = "u";
        // A folder of its own each time: the names of a folder come from one
        // counter in the whole process.
        question = QUuid::createUuid().toString(QUuid::WithoutBraces);
        folder = QStringLiteral("item/u/") + question;
        ASSERT_TRUE(QDir().mkpath(folder));
    }
    void TearDown() override
    {
        AnswerPaste::setStallBound(AnswerPaste::kStallBound);
        waitForBackgroundWork();
        QCoreApplication::processEvents();
    }

    std::unique_ptr<TextEdit> editor() const
    {
        auto edit = std::make_unique<TextEdit>(nullptr);
        edit->setPath(question);
        edit->resize(600, 400);
        edit->show();
        return edit;
    }
    static void paste(TextEdit& edit, QMimeData* mime)
    {
        QApplication::clipboard()->setMimeData(mime);
        edit.textEdit()->paste();
    }
    QStringList files() const { return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name); }

    QString question;
    QString folder;
    ModalRecorder modals;
};

}  // namespace

// Editor A of a question pastes a picture and goes unsaved while its store
// is held; editor B of the same question pastes another: B's picture is
// kept under a name of its own, and nothing of A's is written.
TEST_F(PasteOwnership, TwoEditorsOfOneQuestionNeverShareAName)
{
    HeldReads held(&AnswerPaste::setBeforeStore);
    auto first = editor();
    paste(*first, htmlMime(img(dataUrl(pngOf(Qt::red)))));
    ASSERT_TRUE(held.waitHeld(1));
    const QStringList firstNames = first->paste()->writing().values();
    ASSERT_EQ(firstNames.size(), 1);
    first.reset();  // closed with 否: never saved

    auto second = editor();
    paste(*second, htmlMime(img(dataUrl(pngOf(Qt::blue)))));
    ASSERT_TRUE(held.waitHeld(2));
    const QStringList secondNames = second->paste()->writing().values();
    ASSERT_EQ(secondNames.size(), 1);
    EXPECT_NE(secondNames.first(), firstNames.first());

    held.release();
    ASSERT_TRUE(answerpictures::stored(*second));
    waitForBackgroundWork();
    EXPECT_EQ(namesIn(*second), secondNames);
    const QImage kept(secondNames.first());
    ASSERT_FALSE(kept.isNull());
    EXPECT_TRUE(near(kept.pixelColor(5, 5), Qt::blue));
    EXPECT_EQ(files(), QStringList{QFileInfo(secondNames.first()).fileName()});
}

// A folder given up (as the capture window gives up a question it removes)
// gets nothing from a store held meanwhile.
TEST_F(PasteOwnership, AStoreHeldWhileTheFolderIsRemovedDoesNotBringItBack)
{
    HeldReads held(&AnswerPaste::setBeforeStore);
    auto edit = editor();
    paste(*edit, htmlMime(img(dataUrl(pngOf(Qt::red))) + img(dataUrl(pngOf(Qt::green)))));
    ASSERT_TRUE(held.waitHeld(1));
    answerpicture::giveUpFolder(folder);
    ASSERT_TRUE(QDir(folder).removeRecursively());
    held.release();
    ASSERT_TRUE(waitFor([&] { return edit->paste()->writing().isEmpty(); }));
    waitForBackgroundWork();
    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_EQ(namesIn(*edit), QStringList({platform::refusedPictureName(), platform::refusedPictureName()}));
}

// Without the folder (a question deleted meanwhile) nothing makes it again.
TEST_F(PasteOwnership, AStoreMakesNoFolder)
{
    auto edit = editor();
    ASSERT_TRUE(QDir(folder).removeRecursively());
    paste(*edit, htmlMime(img(dataUrl(pngOf(Qt::red)))));
    ASSERT_TRUE(waitFor([&] { return edit->paste()->writing().isEmpty(); }));
    waitForBackgroundWork();
    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_EQ(namesIn(*edit), QStringList{platform::refusedPictureName()});
}

// Closed unsaved (the viewer's 否, the wizard's next question): no new file
// stays, also after the HTML was taken for a save that then failed; after a
// save the pictures it names stay and only those pasted after it go.
TEST_F(PasteOwnership, PicturesOfAnUnsavedAnswerGoAndSavedOnesStay)
{
    auto edit = editor();
    paste(*edit, htmlMime(img(dataUrl(pngOf(Qt::red)))));
    ASSERT_TRUE(answerpictures::stored(*edit));
    ASSERT_EQ(files().size(), 1);
    ASSERT_TRUE(edit->finishPictures());
    edit->toHtml();  // a save that is never written
    edit.reset();
    EXPECT_TRUE(files().isEmpty());

    edit = editor();
    paste(*edit, htmlMime(img(dataUrl(pngOf(Qt::red)))));
    ASSERT_TRUE(answerpictures::stored(*edit));
    const QString html = edit->toHtml();
    edit->keepSaved();  // written
    const QStringList saved = files();
    ASSERT_EQ(saved.size(), 1);
    EXPECT_TRUE(html.contains(saved.first()));
    paste(*edit, htmlMime(img(dataUrl(pngOf(Qt::green)))));
    ASSERT_TRUE(answerpictures::stored(*edit));
    ASSERT_EQ(files().size(), 2);
    edit->clear();  // the next question: the unsaved paste goes
    EXPECT_EQ(files(), saved);

    // A store still running as the answer goes writes nothing.
    HeldReads held(&AnswerPaste::setBeforeStore);
    paste(*edit, htmlMime(img(dataUrl(pngOf(Qt::blue)))));
    ASSERT_TRUE(held.waitHeld(1));
    edit.reset();
    held.release();
    waitForBackgroundWork();
    EXPECT_EQ(files(), saved);
}

// A picture already in the question's folder is named as it is: no copy.
TEST_F(PasteOwnership, APictureOfTheQuestionIsNamedAsItIs)
{
    const QString own = folder + QStringLiteral("/own.png");
    ASSERT_TRUE(QImage::fromData(pngOf(Qt::yellow)).save(own));
    auto edit = editor();
    paste(*edit, htmlMime(img(own)));
    ASSERT_TRUE(answerpictures::stored(*edit));
    EXPECT_EQ(namesIn(*edit), QStringList{own});
    edit.reset();
    EXPECT_EQ(files(), QStringList{QStringLiteral("own.png")});
}

// A save while a read does not return: the bound (here short) ends the
// wait; the picture is marked, counted as taking too long, and never
// written. 取消 ends the wait as "not yet": nothing marked, nothing said, the
// store goes on and its picture arrives.
TEST_F(PasteOwnership, ASaveDoesNotWaitForAStalledReadWithoutEnd)
{
    for (const bool cancel : {false, true}) {
        SCOPED_TRACE(cancel ? "取消" : "bound");
        modals.clear();
        HeldReads held(&AnswerPaste::setBeforeStore);
        auto edit = editor();
        paste(*edit, htmlMime(img(dataUrl(pngOf(Qt::red)))));
        ASSERT_TRUE(held.waitHeld(1));
        const QStringList storing = edit->paste()->writing().values();
        ASSERT_EQ(storing.size(), 1);
        if (cancel) {
            AnswerPaste::setStallBound(std::chrono::hours(1));
            cancelProgressOnceShown(edit.get());
        } else {
            AnswerPaste::setStallBound(std::chrono::milliseconds(1));
        }
        EXPECT_EQ(edit->finishPictures(), !cancel);
        if (cancel) {
            EXPECT_EQ(namesIn(*edit), storing);
            EXPECT_EQ(edit->paste()->writing().values(), storing);
            held.release();
            ASSERT_TRUE(answerpictures::stored(*edit));
            EXPECT_EQ(namesIn(*edit), storing);
            EXPECT_EQ(files(), QStringList{QFileInfo(storing.first()).fileName()});
            QCoreApplication::processEvents();
            EXPECT_EQ(modals.count(), 0) << modals.last().text.toStdString();
            edit.reset();  // never saved: the picture goes
        } else {
            EXPECT_EQ(namesIn(*edit), QStringList{platform::refusedPictureName()});
            EXPECT_TRUE(edit->paste()->writing().isEmpty());
            ASSERT_TRUE(waitFor([this] { return modals.count() > 0; }));
            AnswerPaste::NotKept late;
            late.late = 1;
            EXPECT_EQ(modals.last().text, AnswerPaste::notKeptMessage(late));
            EXPECT_TRUE(modals.last().text.contains(QStringLiteral("读取时间太长")));
            held.release();
        }
        waitForBackgroundWork();
        QCoreApplication::processEvents();
        EXPECT_TRUE(files().isEmpty());
        AnswerPaste::setStallBound(AnswerPaste::kStallBound);
    }
}

// Select-all and copy of a page saved on this computer: the HTML names its
// pictures relatively and the page's address comes beside it. The local
// page's pictures are kept; a remote page's are refused (never fetched), and
// the message says why.
TEST_F(PasteOwnership, RelativeNamesAreResolvedAgainstThePagesAddress)
{
    QTemporaryDir page;
    ASSERT_TRUE(page.isValid());
    ASSERT_TRUE(QDir().mkpath(page.filePath(QStringLiteral("img"))));
    ASSERT_TRUE(QImage::fromData(pngOf(Qt::red)).save(page.filePath(QStringLiteral("formula.png"))));
    ASSERT_TRUE(QImage::fromData(pngOf(Qt::green)).save(page.filePath(QStringLiteral("img/icon.png"))));
    const QUrl address = QUrl::fromLocalFile(page.filePath(QStringLiteral("lesson.html")));
    const QString body = img(QStringLiteral("formula.png")) + img(QStringLiteral("img/icon.png"));

    struct Source {
        const char* name;
        std::function<void(QMimeData&)> give;
    };
    const Source sources[] = {
        {"chromium", [&](QMimeData& m) { m.setData(QStringLiteral("chromium/x-source-url"), address.toEncoded()); }},
        {"firefox",
         [&](QMimeData& m) {
             const QString text = address.toString() + QStringLiteral("\nlesson");
             m.setData(QStringLiteral("text/x-moz-url"),
                       QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2));
         }},
        {"base",
         [&](QMimeData& m) {
             m.setHtml(QStringLiteral("<html><head><base href=\"%1\"></head><body><p>见图</p><p>%2</p></body></html>")
                           .arg(address.toString(), body));
         }},
    };
    for (const Source& source : sources) {
        SCOPED_TRACE(source.name);
        auto edit = editor();
        QMimeData* mime = htmlMime(body);
        source.give(*mime);
        paste(*edit, mime);
        ASSERT_TRUE(answerpictures::stored(*edit));
        const QStringList names = namesIn(*edit);
        ASSERT_EQ(names.size(), 2);
        EXPECT_TRUE(near(QImage(names[0]).pixelColor(5, 5), Qt::red)) << names[0].toStdString();
        EXPECT_TRUE(near(QImage(names[1]).pixelColor(5, 5), Qt::green)) << names[1].toStdString();
        EXPECT_EQ(modals.count(), 0);
    }

    auto edit = editor();
    QMimeData* mime = htmlMime(body + img(QStringLiteral("gone.png")));
    mime->setData(QStringLiteral("chromium/x-source-url"), QByteArrayLiteral("http://127.0.0.1:1/lesson.html"));
    paste(*edit, mime);
    ASSERT_TRUE(answerpictures::stored(*edit));
    EXPECT_EQ(namesIn(*edit), QStringList({platform::refusedPictureName(), platform::refusedPictureName(),
                                           platform::refusedPictureName()}));
    ASSERT_TRUE(waitFor([this] { return modals.count() > 0; }));
    AnswerPaste::NotKept remote;
    remote.remote = 3;
    EXPECT_EQ(modals.last().text, AnswerPaste::notKeptMessage(remote));
    EXPECT_TRUE(modals.last().text.contains(QStringLiteral("复制图片")));
}

// A copied page or document with thousands of formula pictures: each is
// stored and shown (the time and the pauses of the window are measured in
// bench/paste_many.cpp; the bound here only ends a wait that never ends).
TEST_F(PasteOwnership, TwoThousandPicturesAreStoredAndShown)
{
    constexpr int kCount = 2000;
    QString body;
    for (int i = 0; i < kCount; ++i)
        body += QStringLiteral("%1 ").arg(i) + img(dataUrl(pngOf(QColor(i % 256, i / 256, 90), 6, 6)));
    auto edit = editor();
    paste(*edit, htmlMime(body));
    ASSERT_TRUE(waitFor([&] { return edit->paste()->writing().isEmpty(); }, 300000));
    ASSERT_TRUE(answerpictures::shown(edit->textEdit()));
    const QStringList names = namesIn(*edit);
    ASSERT_EQ(names.size(), kCount);
    EXPECT_EQ(files().size(), kCount);
    for (int i = 0; i < kCount; i += 199) {
        EXPECT_TRUE(names[i].startsWith(folder)) << names[i].toStdString();
        EXPECT_TRUE(near(QImage(names[i]).pixelColor(2, 2), QColor(i % 256, i / 256, 90))) << i;
    }
    EXPECT_EQ(modals.count(), 0);
}

// The bound counts the picture elements of the page, whatever they name (a
// picture elsewhere, one named again): Qt places each of them. A name
// named again within the bound is stored once; every element beyond it is
// the mark and counted as such.
TEST_F(PasteOwnership, PicturesBeyondTheBoundAreMarkedAndCounted)
{
    constexpr int kMax = AnswerPaste::kMaxPictures;
    constexpr int kBeyond = 300;
    const auto picture = [](int i) { return img(dataUrl(pngOf(QColor(i % 256, i / 256, 60), 6, 6))); };
    QString body = img(QStringLiteral("http://127.0.0.1:1/a.png"));
    for (int i = 0; i < kMax - 2; ++i)
        body += picture(i);
    body += picture(0) + img(QStringLiteral("http://127.0.0.1:1/b.png"));
    for (int i = 0; i < kBeyond; ++i)
        body += QStringLiteral("%1 ").arg(i) + picture(kMax + i);
    body += QStringLiteral("又 ") + picture(kMax) + QStringLiteral("<!-- <img src=\"x.png\"/> -->");
    auto edit = editor();
    paste(*edit, htmlMime(body));
    ASSERT_TRUE(waitFor([&] { return edit->paste()->writing().isEmpty(); }, 300000));
    const QStringList names = namesIn(*edit);
    ASSERT_EQ(names.size(), kMax + 1 + kBeyond + 1);
    EXPECT_EQ(files().size(), kMax - 2);
    EXPECT_EQ(names[0], platform::refusedPictureName());
    EXPECT_TRUE(names[1].startsWith(folder));
    EXPECT_TRUE(names[kMax - 2].startsWith(folder));
    EXPECT_EQ(names[kMax - 1], names[1]);
    EXPECT_EQ(names.count(platform::refusedPictureName()), 1 + 1 + kBeyond + 1);
    for (int i = kMax; i < names.size(); ++i)
        ASSERT_EQ(names[i], platform::refusedPictureName()) << i;
    EXPECT_TRUE(edit->textEdit()->toPlainText().contains(QStringLiteral("%1 ").arg(kBeyond - 1)));
    ASSERT_TRUE(waitFor([this] { return modals.count() > 0; }));
    AnswerPaste::NotKept why;
    why.remote = 1;
    why.beyond = 1 + kBeyond + 1;
    EXPECT_EQ(modals.last().text.toStdString(), AnswerPaste::notKeptMessage(why).toStdString());
    EXPECT_EQ(modals.count(), 1);
}

// A store held inside its write (its part made, its bytes going out) while
// the folder is given up, removed and made again (a question deleted, then
// a folder of that name made anew): the store names nothing into the new
// folder, though the part it holds could be named there.
TEST_F(PasteOwnership, AStoreHeldInsideItsWriteNamesNothingIntoTheFolderMadeAgain)
{
    HeldReads held([](std::function<void(const QString&)> hook) {
        if (!hook) {
            platform::partfile::setWriteFault(nullptr);
            return;
        }
        platform::partfile::setWriteFault([hook](qint64, qint64) {
            hook(QString());
            return true;
        });
    });
    auto edit = editor();
    paste(*edit, htmlMime(img(dataUrl(pngOf(Qt::red)))));
    ASSERT_TRUE(held.waitHeld(1));
    answerpicture::giveUpFolder(folder);
    ASSERT_TRUE(QDir(folder).removeRecursively());
    ASSERT_TRUE(QDir().mkpath(folder));
    held.release();
    ASSERT_TRUE(waitFor([&] { return edit->paste()->writing().isEmpty(); }));
    waitForBackgroundWork();
    EXPECT_TRUE(files().isEmpty());
    EXPECT_EQ(namesIn(*edit), QStringList{platform::refusedPictureName()});
}

// The pictures stored meanwhile go into the document together: 2000 stores
// that end before the window turns again change the document a few times,
// not once each (each change lays the answer out again).
TEST_F(PasteOwnership, PicturesStoredInOneTurnChangeTheDocumentOnce)
{
    constexpr int kCount = 2000;
    QString body;
    for (int i = 0; i < kCount; ++i)
        body += QStringLiteral("%1 ").arg(i) + img(dataUrl(pngOf(QColor(i % 256, i / 256, 30), 6, 6)));
    HeldReads held(&AnswerPaste::setBeforeStore);
    auto edit = editor();
    paste(*edit, htmlMime(body));
    ASSERT_TRUE(held.waitHeld(1));
    int changes = 0;
    QObject::connect(edit->textEdit()->document(), &QTextDocument::contentsChange, edit.get(),
                     [&changes](int, int, int) { ++changes; });
    held.release();
    waitForBackgroundWork();  // every store ended, none delivered yet
    ASSERT_TRUE(waitFor([&] { return edit->paste()->writing().isEmpty(); }, 300000));
    EXPECT_EQ(files().size(), kCount);
    EXPECT_EQ(namesIn(*edit).filter(folder).size(), kCount);
    EXPECT_LE(changes, 5);
}
