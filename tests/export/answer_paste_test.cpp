// What a pupil pastes into 答案与解析 becomes the question's own: each case
// pastes into the wizard's answer step and completes the question; the
// stored answer then names only files of the question's folder (or the
// refusal mark), each file holds the picture upright at the size the
// toolbar's insert stores, and the answers .docx of that question holds
// every picture it shows. A stored answer of the older kind, naming data:
// pictures and absolute paths, still exports them all.

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QUrl>

#include <algorithm>
#include <cctype>
#include <functional>
#include <memory>
#include <vector>

#include "DocxInspect.h"
#include "PastedAnswer.h"
#include "capture/question/AnswerPaste.h"
#include "capture/question/QTopicEdit.h"
#include "capture/question/TextEdit.h"
#include "pictures/PictureFixture.h"
#include "platform/DocumentPicture.h"
#include "question/WizardFixture.h"
#include "support/ScriptedServer.h"
#include "support/WaitFor.h"
#include "ui/ModalRecorder.h"

namespace {

// The pictures a pupil's paste may name, made once per test.
struct Sources {
    QString file;      // 800 x 600 PNG, named by a file URL
    QString plain;     // 2000 x 1000 JPEG, named by its absolute path
    QString sideways;  // stored 1200 x 800, EXIF 6: upright 800 x 1200
    QString missing;
    QByteArray png;    // 300 x 200, as a base64 data: URL
    QByteArray jpeg;   // 1500 x 900, as a percent-encoded data: URL
    QByteArray copied; // 640 x 480, the clipboard's image/png
    QString remote;    // an https: address on a server of the test
    QString own;       // 500 x 400, already a picture of the question: item/<user>/<question>/own.jpg
};

struct Case {
    const char* name;
    std::function<QMimeData*(const Sources&)> mime;
    std::vector<QSize> kept;  // the stored sizes, in the answer's order
    int notKept;
};

QMimeData* html(const QString& body)
{
    auto* mime = new QMimeData;
    mime->setHtml(QStringLiteral("<p>见图</p><p>") + body + QStringLiteral("</p>"));
    return mime;
}

QString img(const QString& src)
{
    return QStringLiteral("<img src=\"%1\"/>").arg(src);
}

const std::vector<Case>& cases()
{
    static const std::vector<Case> all{
        {"local file", [](const Sources& s) { return html(img(QUrl::fromLocalFile(s.file).toString())); },
         {QSize(800, 600)}, 0},
        {"plain path", [](const Sources& s) { return html(img(s.plain)); }, {QSize(1024, 512)}, 0},
        {"data png", [](const Sources& s) { return html(img(pasted::base64Url(s.png))); }, {QSize(300, 200)}, 0},
        {"percent-encoded data jpeg", [](const Sources& s) { return html(img(pasted::percentUrl(s.jpeg))); },
         {QSize(1024, 614)}, 0},
        {"clipboard image",
         [](const Sources& s) {
             auto* mime = new QMimeData;
             mime->setData(QStringLiteral("image/png"), s.copied);
             return mime;
         },
         {QSize(640, 480)}, 0},
        {"exif-6 jpeg", [](const Sources& s) { return html(img(QUrl::fromLocalFile(s.sideways).toString())); },
         {QSize(800, 1200)}, 0},
        {"missing file", [](const Sources& s) { return html(img(QUrl::fromLocalFile(s.missing).toString())); }, {}, 1},
        {"https picture", [](const Sources& s) { return html(img(s.remote)); }, {}, 1},
        {"dropped files",
         [](const Sources& s) {
             auto* mime = new QMimeData;
             mime->setUrls({QUrl::fromLocalFile(s.sideways), QUrl::fromLocalFile(s.file)});
             return mime;
         },
         {QSize(800, 1200), QSize(800, 600)}, 0},
        {"own picture", [](const Sources& s) { return html(img(s.own) + img(QUrl::fromLocalFile(s.file).toString())); },
         {QSize(500, 400), QSize(800, 600)}, 0},
        {"all of them",
         [](const Sources& s) {
             return html(img(QUrl::fromLocalFile(s.file).toString()) + img(s.remote) + img(pasted::base64Url(s.png)) +
                         img(QUrl::fromLocalFile(s.missing).toString()) + img(QUrl::fromLocalFile(s.file).toString()));
         },
         {QSize(800, 600), QSize(300, 200), QSize(800, 600)}, 2},
    };
    return all;
}

class PastedAnswer : public WizardTest, public ::testing::WithParamInterface<size_t> {
protected:
    void SetUp() override
    {
        WizardTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        sources.file = dir.filePath(QStringLiteral("Pictures/local.png"));
        sources.plain = dir.filePath(QStringLiteral("Pictures/plain.jpg"));
        sources.sideways = dir.filePath(QStringLiteral("Pictures/phone.jpg"));
        sources.missing = dir.filePath(QStringLiteral("Pictures/gone.png"));
        ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("Pictures"))));
        ASSERT_TRUE(pasted::picture(800, 600, QColor(200, 60, 60)).save(sources.file, "PNG"));
        ASSERT_TRUE(pasted::picture(2000, 1000, QColor(60, 60, 200)).save(sources.plain, "JPEG"));
        ASSERT_TRUE(testpages::writeFile(sources.sideways, pasted::sidewaysPhoto(1200, 800)));
        sources.png = testpages::encoded(pasted::picture(300, 200, QColor(230, 200, 40)), "PNG");
        sources.jpeg = testpages::encoded(pasted::picture(1500, 900, QColor(90, 40, 160)), "JPEG", 90);
        sources.copied = testpages::encoded(pasted::picture(640, 480, QColor(30, 170, 190)), "PNG");
        sources.remote = QStringLiteral("https://127.0.0.1:%1/picture.png").arg(server.port());
        sources.own = folder + QStringLiteral("own.jpg");
        ASSERT_TRUE(pasted::picture(500, 400, QColor(120, 120, 120)).save(sources.own, "JPEG"));
    }

    QString storedAnswer() const
    {
        QFile file(folder + QStringLiteral("answer_right.html"));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    QTemporaryDir dir;
    Sources sources;
    ScriptedServer server;
    ModalRecorder modals;
    std::unique_ptr<QTopicEdit> edit;
};

TEST_P(PastedAnswer, IsStoredInTheQuestionsFolderAndExported)
{
    const Case& c = cases()[GetParam()];
    SCOPED_TRACE(c.name);
    edit = wizardAtAnswerStep(newQuestion());
    ASSERT_EQ(edit->step(), QTopicEdit::AnswerStep);
    TextEdit* answer = edit->answerEditor();
    answer->textEdit()->insertPlainText(QStringLiteral("解："));
    QApplication::clipboard()->setMimeData(c.mime(sources));
    answer->textEdit()->paste();
    // The text is in place at once, whatever the pictures take.
    if (std::string(c.name) != "clipboard image" && std::string(c.name) != "dropped files") {
        EXPECT_TRUE(answer->textEdit()->toPlainText().contains(QStringLiteral("见图")));
    }

    edit->completeButton()->click();
    ASSERT_EQ(edit->step(), QTopicEdit::NoQuestion) << (modals.count() ? modals.last().text.toStdString() : "");
    // Told once, how many could not be kept.
    if (c.notKept > 0) {
        ASSERT_TRUE(waitFor([this] { return modals.count() > 0; }));
        EXPECT_TRUE(modals.last().text.startsWith(AnswerPaste::notKeptMessage(c.notKept)))
            << modals.last().text.toStdString();
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(modals.count(), c.notKept > 0 ? 1 : 0);
    EXPECT_TRUE(server.requests().empty()) << "nothing is fetched";

    const QString html = storedAnswer();
    std::vector<QSize> kept;
    int marks = 0;
    QStringList files;
    for (const picturetest::Shown& shown : picturetest::picturesOf(html)) {
        if (shown.name == platform::refusedPictureName()) {
            ++marks;
            continue;
        }
        ASSERT_TRUE(shown.name.startsWith(folder)) << shown.name.toStdString();
        ASSERT_TRUE(QFileInfo(shown.name).isFile()) << shown.name.toStdString();
        const QImage stored(shown.name);
        kept.push_back(stored.size());
        if (shown.name != sources.own) {
            EXPECT_EQ(shown.width, std::min(stored.width(), 650)) << shown.name.toStdString();
        }
        EXPECT_TRUE(pasted::barOnTop(stored)) << "upright: " << shown.name.toStdString();
        files << shown.name;
    }
    EXPECT_EQ(kept, c.kept);
    EXPECT_EQ(marks, c.notKept);
    // No other file came into the folder (nothing half written is left).
    QStringList named;
    for (const QString& file : files)
        named << QFileInfo(file).fileName();
    named.removeDuplicates();
    named.removeAll(QStringLiteral("own.jpg"));
    named.sort();
    QStringList there = QDir(folder).entryList(QDir::Files, QDir::Name);
    for (const char* before : {"original.jpg", "questions.jpg", "answer_wrong.jpg", "answer_right.html", "own.jpg"})
        there.removeAll(QString::fromLatin1(before));
    EXPECT_EQ(there, named);

    // The .docx of that question holds each picture it shows: the kept
    // files as they are stored, the mark in place of the others.
    const QString docx = dir.filePath(QStringLiteral("answers.docx"));
    int leftOut = -1;
    std::string err;
    ASSERT_TRUE(pasted::exportAnswer(html, docx, leftOut, err)) << err;
    EXPECT_EQ(leftOut, 0);
    inspect::Docx document;
    ASSERT_TRUE(document.open(docx)) << document.error;
    EXPECT_EQ(document.pictureCount(), static_cast<int>(kept.size()) + marks);
    EXPECT_TRUE(document.danglingEmbeds().empty());
    std::vector<std::string> media;
    for (const std::string& part : document.media())
        media.push_back(document.part(part));
    for (const QString& file : files) {
        QFile stored(file);
        ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
        const std::string bytes = stored.readAll().toStdString();
        EXPECT_NE(std::find(media.begin(), media.end(), bytes), media.end()) << file.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Pastes, PastedAnswer, ::testing::Range<size_t>(0, cases().size()),
                         [](const ::testing::TestParamInfo<size_t>& param) {
                             std::string name = cases()[param.param].name;
                             std::replace_if(name.begin(), name.end(), [](char ch) { return !std::isalnum(ch); }, '_');
                             return name;
                         });

// An answer stored before pastes were kept names a data: JPEG, a file by its
// absolute path, a sideways phone photo and two pictures that are not to be
// had: the .docx holds the three the editor shows, the photo upright, and
// counts the two it left out.
TEST(StoredAnswer, DataPicturesAndAbsolutePathsAreExported)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString absolute = dir.filePath(QStringLiteral("figure.png"));
    const QString phone = dir.filePath(QStringLiteral("phone.jpg"));
    ASSERT_TRUE(pasted::picture(400, 300, QColor(200, 60, 60)).save(absolute, "PNG"));
    ASSERT_TRUE(testpages::writeFile(phone, pasted::sidewaysPhoto(600, 400)));
    const QByteArray jpeg = testpages::encoded(pasted::picture(4000, 3000, QColor(60, 60, 200)), "JPEG", 90);
    const QString html =
        QStringLiteral("<html><head><meta charset=\"utf-8\"/></head><body>"
                       "<p>答案<img src=\"data:image/jpeg;base64,%1\" width=\"300\"/></p>"
                       "<p><img src=\"%2\"/><img src=\"%3\"/></p>"
                       "<p><img src=\"%4\"/><img src=\"https://127.0.0.1:1/x.png\"/></p></body></html>")
            .arg(QString::fromLatin1(jpeg.toBase64()), absolute, QUrl::fromLocalFile(phone).toString(),
                 dir.filePath(QStringLiteral("gone.png")));

    const QString docx = dir.filePath(QStringLiteral("answers.docx"));
    int leftOut = -1;
    std::string err;
    ASSERT_TRUE(pasted::exportAnswer(html, docx, leftOut, err)) << err;
    EXPECT_EQ(leftOut, 2);
    inspect::Docx document;
    ASSERT_TRUE(document.open(docx)) << document.error;
    EXPECT_EQ(document.pictureCount(), 3);
    EXPECT_TRUE(document.danglingEmbeds().empty());
    EXPECT_TRUE(document.untypedMedia().empty());
    std::vector<QImage> pictures;
    for (const std::string& part : document.media()) {
        if (part.find("lv_image") == std::string::npos)
            continue;  // the template's own placeholder
        const std::string bytes = document.part(part);
        pictures.push_back(
            QImage::fromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<int>(bytes.size())));
    }
    ASSERT_EQ(pictures.size(), 3u);
    std::vector<QSize> sizes;
    for (const QImage& picture : pictures) {
        sizes.push_back(picture.size());
        EXPECT_TRUE(pasted::barOnTop(picture)) << picture.width() << "x" << picture.height();
    }
    std::sort(sizes.begin(), sizes.end(), [](const QSize& a, const QSize& b) { return a.width() < b.width(); });
    EXPECT_EQ(sizes, (std::vector<QSize>{QSize(400, 300), QSize(400, 600), QSize(4000, 3000)}));
}

}  // namespace
