#pragma once

// The question viewer on three stored questions (CaptureTest), and what its
// tests share: opening a question, paging, the files a save writes, typing
// into the answer, and answer files of many pictures.

#include <QAbstractButton>
#include <QApplication>
#include <QBuffer>
#include <QButtonGroup>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QProgressDialog>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextFragment>
#include <QTextImageFormat>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

#include <array>
#include <atomic>
#include <cerrno>
#include <map>
#include <memory>

#include "CaptureFixture.h"
#include "capture/editor/ImageViewer.h"
#include "capture/question/QTopicInfo.h"
#include "capture/question/TextEdit.h"
#include "capture/viewer/QViewItem.h"
#include "core/Settings.h"
#include "cutter/HeldReads.h"
#include "platform/DocumentPicture.h"
#include "platform/PartFile.h"
#include "support/AnswerPictures.h"
#include "support/CancelProgress.h"
#include "support/SaveFaults.h"
#include "ui/AwaitTask.h"
#include "ui/Modal.h"
#include "ui/PictureBound.h"
#include "ui/QTitleBar.h"
#include "ui/UiTestUtil.h"

class Viewer : public CaptureTest {
protected:
    void SetUp() override
    {
        CaptureTest::SetUp();
        for (int n = 1; n <= 3; ++n)
            details.push_back(storeQuestion(n));
    }

    QViewItem& open(int row)
    {
        viewer = std::make_unique<QViewItem>(details, row, nullptr);
        viewer->setDatabase(&database());
        viewer->show();
        QApplication::processEvents();
        rows = std::make_unique<QSignalSpy>(viewer.get(), &QViewItem::rowChanged);
        changed = std::make_unique<QSignalSpy>(viewer.get(), &QViewItem::detail_Changed);
        return *viewer;
    }

    void previous() { viewer->buttonClicked(0); }
    void next() { viewer->buttonClicked(1); }
    QString status() const { return viewer->statusLabel()->text(); }
    // The answer shown, as plain text.
    QString answer() const { return viewer->answerEditor()->textEdit()->toPlainText().trimmed(); }
    // The number drawn on the question picture shown: told apart by size here.
    QImage picture(int page) const
    {
        return (page == 0 ? viewer->questionEditor() : viewer->wrongAnswerEditor())->getImage();
    }
    // Edits the question picture (the editor's turn to the right).
    void turnQuestionPicture() { viewer->questionEditor()->image_process_rotate(); }

    // The files a save writes, in the order it puts them in place, and their
    // bytes on the disk for a question.
    static constexpr const char* kSavedFiles[] = {questionfolder::kAnswer, questionfolder::kQuestion,
                                                  questionfolder::kWrongAnswer};
    std::array<QByteArray, 3> savedFiles(const _detail_t& detail) const
    {
        std::array<QByteArray, 3> bytes;
        for (int i = 0; i < 3; ++i)
            bytes[i] = fileBytes(file(detail, kSavedFiles[i]));
        return bytes;
    }

    // Types "补充" at the end of the answer shown.
    void addToTheAnswer()
    {
        QTextEdit* text = viewer->answerEditor()->textEdit();
        text->moveCursor(QTextCursor::End);
        text->insertPlainText(QStringLiteral("补充"));
    }

    // addToTheAnswer, then a red picture pasted after it; true once the
    // picture is stored in the question's folder.
    bool addToTheAnswerWithAPicture()
    {
        addToTheAnswer();
        QApplication::clipboard()->setMimeData(savefaults::pngMime(Qt::red));
        viewer->answerEditor()->textEdit()->paste();
        return answerpictures::stored(*viewer->answerEditor());
    }

    int storedScore(int id) const
    {
        for (const _detail_t& d : storedQuestions())
            if (d.id == id)
                return d.score;
        return -1;
    }

    std::vector<_detail_t> details;
    std::unique_ptr<QViewItem> viewer;
    std::unique_ptr<QSignalSpy> rows;
    std::unique_ptr<QSignalSpy> changed;
};

inline void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(out.write(bytes), bytes.size());
}

// The pictures the answer editor shows, by name (a run of equal pictures
// counts each one).
inline std::map<QString, int> picturesShown(const QTextDocument& document)
{
    std::map<QString, int> shown;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.charFormat().isImageFormat())
                shown[fragment.charFormat().toImageFormat().name()] += fragment.length();
        }
    }
    return shown;
}

// An answer of `count` pictures of the file `picture` in one paragraph.
inline QByteArray answerOfPictures(const QString& picture, int count)
{
    QString html = QStringLiteral("<html><head><meta charset=\"utf-8\"></head><body><p>答案");
    for (int i = 0; i < count; ++i)
        html += QStringLiteral("<img src=\"%1\" />").arg(picture);
    return (html + QStringLiteral("</p></body></html>")).toUtf8();
}
