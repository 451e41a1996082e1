// The question viewer on three stored questions: paging, saving back, the
// caller's vector changing under it, and the folder shortcut.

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

namespace {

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

}  // namespace

TEST_F(Viewer, PagesBetweenBothEnds)
{
    open(0);
    EXPECT_EQ(viewer->windowTitle(), QStringLiteral("题目-%1").arg(details[0].number));
    EXPECT_EQ(answer(), QStringLiteral("答案1"));
    EXPECT_TRUE(viewer->buttons() & 2);

    previous();
    EXPECT_EQ(viewer->index(), 0);
    EXPECT_EQ(status(), QStringLiteral("<font size=\"4\">已经是第一条</font>"));
    ASSERT_EQ(rows->count(), 1);
    EXPECT_EQ(rows->at(0).at(0).toInt(), 0);

    next();
    next();
    EXPECT_EQ(viewer->index(), 2);
    EXPECT_EQ(answer(), QStringLiteral("答案3"));
    EXPECT_EQ(viewer->form()->pointLine()->text(), QStringLiteral("考点3"));
    EXPECT_EQ(viewer->answerEditor()->path(), QString::fromStdString(details[2].detail_path));
    next();
    EXPECT_EQ(viewer->index(), 2);
    EXPECT_EQ(status(), QStringLiteral("<font size=\"4\">已经是最后一条</font>"));
    EXPECT_EQ(rows->count(), 4);
    EXPECT_EQ(rows->at(3).at(0).toInt(), 2);
    EXPECT_EQ(modals.count(), 0);

    // The message goes after two seconds.
    EXPECT_TRUE(QTest::qWaitFor([this] { return status().isEmpty(); }, 10000));
}

TEST_F(Viewer, LeavingAnEditedQuestionAsksToSave)
{
    const QByteArray original = fileBytes(file(details[0], questionfolder::kQuestion));
    open(0);

    // No: the edit is dropped, the files stay.
    turnQuestionPicture();
    viewer->form()->scoreBox()->setValue(9);
    modals.setAnswer(0);
    next();
    ASSERT_EQ(modals.count(), 1);
    EXPECT_EQ(modals.last().title, QStringLiteral("提示"));
    EXPECT_EQ(modals.last().text, QStringLiteral("题目已修改，是否保存？"));
    EXPECT_EQ(viewer->index(), 1);
    EXPECT_EQ(changed->count(), 0);
    EXPECT_EQ(fileBytes(file(details[0], questionfolder::kQuestion)), original);
    EXPECT_EQ(storedScore(details[0].id), 0);

    // Yes: saved, then on to the next one.
    previous();
    ASSERT_EQ(viewer->index(), 0);
    EXPECT_FALSE(viewer->questionEditor()->canUndo()) << "the declined edit is gone";
    turnQuestionPicture();
    viewer->form()->scoreBox()->setValue(9);
    modals.setAnswer(1);
    next();
    EXPECT_EQ(changed->count(), 1);
    EXPECT_EQ(viewer->index(), 1);
    EXPECT_EQ(storedScore(details[0].id), 9);
    EXPECT_EQ(details[0].score, 9);
    EXPECT_EQ(QImage(file(details[0], questionfolder::kQuestion)).size(), QSize(200, 300)) << "turned";

    // Nothing changed: no question.
    modals.clear();
    next();
    EXPECT_EQ(modals.count(), 0);
}

// Escape and the close button on "题目已修改，是否保存？" decide nothing: the
// viewer stays on the question with the edit, however it was being left.
// Only 否 drops the edit. The real box, answered as a pupil does.
TEST_F(Viewer, ClosingTheSaveQuestionKeepsTheEditAndTheWindow)
{
    open(0);
    const std::string storedPoint = details[0].point;
    viewer->form()->pointLine()->setText(QStringLiteral("新考点"));
    const modal::Handler recorder = modal::setHandler({});
    const auto restore = qScopeGuard([&] { modal::setHandler(recorder); });
    auto* viewerClose = viewer->titleBar()->findChild<QAbstractButton*>(QStringLiteral("closeButton"));
    ASSERT_NE(viewerClose, nullptr);

    struct Leave {
        const char* name;
        std::function<void()> run;
    };
    const Leave leaves[] = {
        {"Escape", [this] { QTest::keyClick(viewer.get(), Qt::Key_Escape); }},
        {"the close button", [&] { viewerClose->click(); }},
        {"下一题", [this] { next(); }},
    };
    for (const Leave& leave : leaves) {
        for (const char* answer : {"Escape", "closeButton"}) {
            SCOPED_TRACE(std::string(leave.name) + ", the question closed by " + answer);
            QString asked;
            uitest::onModal([&asked, answer](QWidget* box) {
                for (QLabel* label : box->findChildren<QLabel*>())
                    if (label->text().contains(QStringLiteral("是否")))
                        asked = label->text();
                if (QByteArray(answer) == "Escape")
                    QTest::keyClick(box, Qt::Key_Escape);
                else
                    uitest::button(box, QString::fromLatin1(answer))->click();
            });
            leave.run();
            EXPECT_EQ(asked, QStringLiteral("题目已修改，是否保存？"));
            EXPECT_TRUE(viewer->isVisible());
            EXPECT_EQ(viewer->index(), 0);
            EXPECT_EQ(viewer->form()->pointLine()->text(), QStringLiteral("新考点"));
        }
    }
    EXPECT_EQ(changed->count(), 0);
    EXPECT_EQ(storedQuestions()[0].point, storedPoint);

    // 否 drops the edit and lets the window close.
    uitest::onModal([](QWidget* box) { uitest::button(box, QStringLiteral("否"))->click(); });
    QTest::keyClick(viewer.get(), Qt::Key_Escape);
    EXPECT_FALSE(viewer->isVisible());
    EXPECT_EQ(changed->count(), 0);
    EXPECT_EQ(storedQuestions()[0].point, storedPoint);
}

TEST_F(Viewer, SaveOfTheAttributesAloneLeavesThePicturesAlone)
{
    const QByteArray question = fileBytes(file(details[1], questionfolder::kQuestion));
    const QByteArray wrong = fileBytes(file(details[1], questionfolder::kWrongAnswer));
    open(1);
    viewer->form()->remarkLine()->setText(QStringLiteral("再做一遍"));
    viewer->buttonClicked(2);  // 保存修改
    EXPECT_EQ(changed->count(), 1);
    EXPECT_EQ(status(), QStringLiteral("<font size=\"4\">保存成功</font>"));
    EXPECT_EQ(details[1].remark, "再做一遍");
    EXPECT_EQ(fileBytes(file(details[1], questionfolder::kQuestion)), question);
    EXPECT_EQ(fileBytes(file(details[1], questionfolder::kWrongAnswer)), wrong);
    EXPECT_EQ(database().updates, 1);

    // What is stored now counts as unchanged.
    modals.clear();
    viewer->close();
    EXPECT_EQ(modals.count(), 0);
}

TEST_F(Viewer, MissingPagesShowNothingOfThePreviousQuestion)
{
    QFile::remove(file(details[1], questionfolder::kWrongAnswer));
    QFile::remove(file(details[1], questionfolder::kAnswer));
    open(0);
    ASSERT_FALSE(picture(1).isNull());
    next();
    EXPECT_TRUE(picture(1).isNull());
    EXPECT_FALSE(picture(0).isNull());
    EXPECT_TRUE(answer().isEmpty());
    EXPECT_EQ(viewer->answerEditor()->path(), QString::fromStdString(details[1].detail_path));

    // A save writes no page that this question lacks.
    viewer->form()->scoreBox()->setValue(3);
    viewer->buttonClicked(2);
    EXPECT_EQ(changed->count(), 1);
    EXPECT_FALSE(QFileInfo::exists(file(details[1], questionfolder::kWrongAnswer)));
    EXPECT_FALSE(QFileInfo::exists(file(details[1], questionfolder::kAnswer)));

    // A typed answer is written, though.
    viewer->answerEditor()->textEdit()->textCursor().insertText(QStringLiteral("新答案"));
    viewer->buttonClicked(2);
    EXPECT_TRUE(QFileInfo(file(details[1], questionfolder::kAnswer)).isFile());
}

// A row whose folder name climbs out of the notebook (restored from a
// changed archive): the folder it names is neither read nor written, and
// the pupil is told where the save was asked for.
TEST_F(Viewer, ARowWhoseFolderClimbsOutLeavesTheFolderItNamesUnchanged)
{
    QTemporaryDir outside;
    ASSERT_TRUE(outside.isValid());
    const QString answerOutside = outside.filePath(QString::fromLatin1(questionfolder::kAnswer));
    writeText(answerOutside, QStringLiteral("<html><body><p>外面的文件</p></body></html>"));
    ASSERT_TRUE(numberedPicture(300, 200, 9).save(outside.filePath(QString::fromLatin1(questionfolder::kQuestion))));
    const QByteArray answerBefore = fileBytes(answerOutside);
    const QByteArray pictureBefore = fileBytes(outside.filePath(QString::fromLatin1(questionfolder::kQuestion)));
    std::string up;
    for (int i = 0; i < 40; ++i)
        up += "../";
    details[1].detail_path = up + outside.path().mid(1).toStdString();

    open(1);
    EXPECT_TRUE(answer().isEmpty());
    EXPECT_TRUE(picture(0).isNull());
    EXPECT_TRUE(status().contains(questionfolder::damagedText())) << status().toStdString();
    EXPECT_TRUE(viewer->answerEditor()->path().isEmpty()) << "no folder to store pictures in";

    // A typed answer is refused with the message; nothing is written.
    modals.clear();
    viewer->answerEditor()->textEdit()->textCursor().insertText(QStringLiteral("新答案"));
    viewer->buttonClicked(2);
    EXPECT_EQ(changed->count(), 0);
    EXPECT_EQ(modals.last().text, questionfolder::damagedText());
    EXPECT_EQ(fileBytes(answerOutside), answerBefore);
    EXPECT_EQ(fileBytes(outside.filePath(QString::fromLatin1(questionfolder::kQuestion))), pictureBefore);
    EXPECT_EQ(QDir(outside.path()).entryList(QDir::Files).size(), 2);

    // Ctrl+F1 opens nothing.
    modals.clear();
    viewer->showDetailPath();
    EXPECT_EQ(modals.count(modal::Kind::Url), 0);
    EXPECT_EQ(modals.last().text, questionfolder::damagedText());
}

// An answer file larger than any the program writes is shown as damaged,
// not read, and never written over.
TEST_F(Viewer, AnAnswerFileBeyondTheBoundIsNotReadNorReplaced)
{
    QFile big(file(details[1], questionfolder::kAnswer));
    ASSERT_TRUE(big.resize(questionfolder::kMaxAnswerBytes + 1));  // sparse
    open(1);
    EXPECT_TRUE(answer().isEmpty());
    EXPECT_TRUE(status().contains(questionfolder::answerTooLargeText())) << status().toStdString();

    // The attributes alone save; the answer file stays.
    viewer->form()->scoreBox()->setValue(3);
    viewer->buttonClicked(2);
    EXPECT_EQ(changed->count(), 1);
    EXPECT_EQ(QFileInfo(big.fileName()).size(), questionfolder::kMaxAnswerBytes + 1);

    // A typed answer would replace it: refused with the message.
    modals.clear();
    viewer->answerEditor()->textEdit()->textCursor().insertText(QStringLiteral("新答案"));
    viewer->buttonClicked(2);
    EXPECT_EQ(changed->count(), 1);
    EXPECT_EQ(modals.last().text, questionfolder::answerTooLargeText());
    EXPECT_EQ(QFileInfo(big.fileName()).size(), questionfolder::kMaxAnswerBytes + 1);
}

TEST_F(Viewer, CallerEmptyingItsVectorClosesTheWindow)
{
    open(1);
    QObject::connect(viewer.get(), &QViewItem::detail_Changed, [this] { details.clear(); });
    viewer->form()->scoreBox()->setValue(5);
    next();  // asks, saves; the vector is gone
    EXPECT_TRUE(details.empty());
    EXPECT_FALSE(viewer->isVisible());
    EXPECT_EQ(rows->count(), 0);

    // Nothing reads the empty vector any more.
    modals.clear();
    previous();
    viewer->buttonClicked(2);
    viewer->showDetailPath();
    EXPECT_EQ(modals.count(), 0);
}

TEST_F(Viewer, CallerRefillingItsVectorIsFollowedById)
{
    open(0);
    // The caller reloads a page on which the saved question moved to the end.
    QObject::connect(viewer.get(), &QViewItem::detail_Changed, [this] {
        std::vector<_detail_t> page = storedQuestions();
        std::rotate(page.begin(), page.begin() + 1, page.end());
        details = page;
    });
    viewer->form()->pointLine()->setText(QStringLiteral("函数"));
    viewer->buttonClicked(2);
    EXPECT_EQ(viewer->index(), 2);
    EXPECT_EQ(details[2].point, "函数");
    modals.clear();
    previous();  // from the saved question, unchanged now
    EXPECT_EQ(modals.count(), 0);
    EXPECT_EQ(viewer->index(), 1);

    // The caller drops the question: the one now at the index is shown.
    QObject::disconnect(viewer.get(), &QViewItem::detail_Changed, nullptr, nullptr);
    QObject::connect(viewer.get(), &QViewItem::detail_Changed, [this] { details.erase(details.begin() + 1); });
    viewer->form()->pointLine()->setText(QStringLiteral("数列"));
    viewer->buttonClicked(2);
    EXPECT_EQ(viewer->index(), 1);
    EXPECT_EQ(viewer->form()->pointLine()->text(), QString::fromStdString(details[1].point));
    EXPECT_EQ(answer(), QStringLiteral("答案1"));
}

TEST_F(Viewer, FailedSaveKeepsTheQuestionAndItsEdits)
{
    open(0);
    database().failUpdates = true;
    viewer->form()->scoreBox()->setValue(7);
    next();
    EXPECT_EQ(modals.last().text, QStringLiteral("磁盘已满"));
    EXPECT_EQ(viewer->index(), 0);
    EXPECT_EQ(viewer->form()->scoreBox()->value(), 7);
    EXPECT_EQ(changed->count(), 0);

    // Closing asks again; still failing, the window stays.
    viewer->reject();
    EXPECT_TRUE(viewer->isVisible());
    database().failUpdates = false;
    viewer->reject();
    EXPECT_FALSE(viewer->isVisible());
    EXPECT_EQ(storedScore(details[0].id), 7);
}

// The files of a save are in place when the database refuses the record:
// the pupil is told they are saved and what was not.
TEST_F(Viewer, ARecordRefusedAfterTheFilesSaysTheFilesAreSaved)
{
    open(0);
    database().failUpdates = true;
    addToTheAnswer();
    viewer->form()->scoreBox()->setValue(7);
    next();
    EXPECT_EQ(modals.last().text,
              QStringLiteral("第%1题的答案与解析已保存，其余修改没有保存：磁盘已满。").arg(details[0].number));
    EXPECT_TRUE(
        QString::fromUtf8(fileBytes(file(details[0], questionfolder::kAnswer))).contains(QStringLiteral("补充")));
    EXPECT_EQ(viewer->index(), 0);
    EXPECT_EQ(storedScore(details[0].id), details[0].score);
}

TEST_F(Viewer, ShortcutShowsAndOpensTheFolder)
{
    open(2);
    QApplication::setActiveWindow(viewer.get());
    QTest::keyClick(viewer.get(), Qt::Key_F1, Qt::ControlModifier);
    ASSERT_EQ(modals.count(), 1);
    EXPECT_TRUE(modals.last().title.isEmpty());
    EXPECT_EQ(modals.last().text, QString::fromStdString(details[2].detail_path));
    ASSERT_EQ(modals.count(modal::Kind::Url), 1);
    const QUrl opened = modals.ofKind(modal::Kind::Url).front().url;
    EXPECT_EQ(opened.toLocalFile(),
              QDir(questionfolder::folder(ctx()->user_folder, details[2].detail_path).value()).absolutePath());
}

TEST_F(Viewer, TitleTabsArrowsAndMaximizedState)
{
    details[0].number = 0;
    open(0);
    EXPECT_EQ(viewer->windowTitle(), QStringLiteral("题目"));
    EXPECT_TRUE(viewer->saveButton()->isHidden());
    viewer->tabGroup()->button(2)->click();
    EXPECT_EQ(viewer->pages()->currentIndex(), 2);

    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(viewer.get(), &enter);
    EXPECT_TRUE(viewer->nextButton()->isVisible());
    const int y = viewer->height() / 2 - 30;
    EXPECT_EQ(viewer->previousButton()->pos(), QPoint(0, y));
    EXPECT_EQ(viewer->nextButton()->pos(), QPoint(viewer->width() - 1 - 60, y));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(viewer.get(), &leave);
    EXPECT_FALSE(viewer->nextButton()->isVisible());

    viewer->setMaximized(true);
    viewer->close();
    EXPECT_TRUE(getIniValue<bool>(QStringLiteral("viewWindow"), false));
    open(0);
    EXPECT_TRUE(viewer->isMaximized());
}

// The list shows only questions not yet mastered; marking the shown one
// 已掌握 and moving on saves it and takes it out of the list.
TEST_F(Viewer, ARemovingSaveSkipsNoQuestion)
{
    struct Case {
        int start;
        int step;
        int shownNumber;      // position in the original list of the question shown after
        const char* message;  // the status line afterwards
    };
    const Case cases[] = {
        {0, 1, 1, "保存成功"},  // 题目-1 gone: 下一题 shows 题目-2, not 题目-3
        {1, 1, 2, "保存成功"},       {1, -1, 0, "保存成功"},
        {2, 1, 1, "已经是最后一条"},  // nothing followed it: the one before it
        {0, -1, 1, "已经是第一条"},   // nothing before it: the one that followed
    };
    const std::vector<_detail_t> all = details;
    std::vector<int> ids;
    for (const _detail_t& d : all)
        ids.push_back(d.id);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "start " << c.start << " step " << c.step);
        std::string err;
        ASSERT_EQ(database().setDetailsState(ids, 0, err), 0) << err;
        details = storedQuestions();
        open(c.start);
        QObject::connect(viewer.get(), &QViewItem::detail_Changed, [this] {
            std::vector<_detail_t> listed;
            for (const _detail_t& d : storedQuestions())
                if (d.state == 0)
                    listed.push_back(d);
            details = listed;
        });
        viewer->statusLabel()->clear();
        viewer->form()->btn_mastered_clicked();
        modals.setAnswer(1);
        viewer->buttonClicked(c.step > 0 ? 1 : 0);
        ASSERT_EQ(details.size(), 2u);
        EXPECT_EQ(viewer->windowTitle(), QStringLiteral("题目-%1").arg(all[c.shownNumber].number));
        EXPECT_EQ(answer(), QStringLiteral("答案%1").arg(c.shownNumber + 1));
        EXPECT_EQ(details[viewer->index()].id, all[c.shownNumber].id);
        ASSERT_EQ(rows->count(), 1);
        EXPECT_EQ(rows->at(0).at(0).toInt(), viewer->index());
        EXPECT_EQ(status(), QStringLiteral("<font size=\"4\">%1</font>").arg(QString::fromUtf8(c.message)));
        viewer->close();
    }

    // After the removing save, paging goes on from the question shown.
    std::string err;
    ASSERT_EQ(database().setDetailsState(ids, 0, err), 0) << err;
    details = storedQuestions();
    open(0);
    QObject::connect(viewer.get(), &QViewItem::detail_Changed, [this] { details.erase(details.begin()); });
    viewer->form()->btn_mastered_clicked();
    modals.setAnswer(1);
    next();
    next();
    EXPECT_EQ(answer(), QStringLiteral("答案3"));
}

// A test point, source or remark stored longer than the form lets one type
// (an older file, a restore) is shown whole, counts as unchanged and
// survives a save of something else; an edit of it is saved as typed.
TEST_F(Viewer, LongStoredTextsAreKeptWhole)
{
    const std::string point(30 * 3, 'p');  // ASCII: 90 characters
    std::string source, remark;
    for (int i = 0; i < 130; ++i)
        source += "源";
    for (int i = 0; i < 150; ++i)
        remark += "备";
    std::string err;
    ASSERT_EQ(database().setDetailsSource({details[0].id}, source, err), 0) << err;
    ASSERT_EQ(database().setDetailsRemark({details[0].id}, remark, err), 0) << err;
    ASSERT_EQ(database().updateDetail(details[0].id, 0, 1, details[0].classification, details[0].cause,
                                      details[0].questiontype, point, 150, source, remark, err),
              0)
        << err;
    details = storedQuestions();
    ASSERT_EQ(details[0].remark, remark);

    open(0);
    QTopicInfo* form = viewer->form();
    EXPECT_EQ(form->pointLine()->text().size(), 90);
    EXPECT_EQ(form->sourceLine()->text().size(), 130);
    EXPECT_EQ(form->remarkLine()->text(), QString::fromStdString(remark));

    // Nothing changed: no question on leaving.
    next();
    previous();
    EXPECT_EQ(modals.count(), 0);
    EXPECT_EQ(form->remarkLine()->text().size(), 150);

    // Saving the test point keeps the long texts (and the score beyond the
    // box's range) as stored.
    form->pointLine()->setText(QString::fromStdString(point).left(89));
    viewer->buttonClicked(2);
    ASSERT_EQ(changed->count(), 1);
    for (const _detail_t& d : storedQuestions()) {
        if (d.id != details[0].id)
            continue;
        EXPECT_EQ(d.score, 150);
        EXPECT_EQ(d.point, point.substr(0, 89));
        EXPECT_EQ(d.source, source);
        EXPECT_EQ(d.remark, remark);
    }

    // Shortened by the pupil, it is saved as it now reads.
    form->remarkLine()->setText(QStringLiteral("短"));
    viewer->buttonClicked(2);
    EXPECT_EQ(details[0].remark, "短");
    // The next question has the usual limit again.
    next();
    EXPECT_EQ(form->remarkLine()->maxLength(), 100);
}

// The current tab is drawn checked: the checked button looks unlike the
// others, with the program's style sheet in force, and the look follows a
// click.
TEST_F(Viewer, TheCurrentTabIsShownChecked)
{
    QFile sheet(QStringLiteral(":/Lorvane/Resources/ui/lorvane.qss"));
    ASSERT_TRUE(sheet.open(QIODevice::ReadOnly));
    qApp->setStyleSheet(QString::fromUtf8(sheet.readAll()));
    open(0);
    const auto look = [this](int id) {
        QAbstractButton* tab = viewer->tabGroup()->button(id);
        return tab->grab().toImage().pixelColor(4, tab->height() / 2);
    };
    EXPECT_TRUE(viewer->tabGroup()->button(0)->isChecked());
    EXPECT_NE(look(0), look(1));
    EXPECT_EQ(look(1), look(2));

    viewer->tabGroup()->button(2)->click();
    EXPECT_FALSE(viewer->tabGroup()->button(0)->isChecked());
    EXPECT_TRUE(viewer->tabGroup()->button(2)->isChecked());
    EXPECT_NE(look(2), look(0));
    EXPECT_EQ(look(0), look(1));
    qApp->setStyleSheet(QString());
}

// An answer's pictures are read on workers as 答案与解析 opens: each shows
// once it is read, at the size it is drawn, and its arrival is no edit (the
// window closes without asking to save).
TEST_F(Viewer, AnswerPicturesArriveWithoutMarkingTheAnswerEdited)
{
    const QString folder = QFileInfo(file(details[1], questionfolder::kAnswer)).path();
    QString body;
    for (int i = 0; i < 6; ++i) {
        const QString name = folder + QStringLiteral("/%1.png").arg(i);
        ASSERT_TRUE(numberedPicture(1200, 900, i).save(name));
        body += QStringLiteral("<p><img src=\"%1\" width=\"300\"/></p>").arg(name);
    }
    writeText(file(details[1], questionfolder::kAnswer),
              QStringLiteral("<html><head><meta charset=\"utf-8\"></head><body><p>答案</p>%1</body></html>").arg(body));
    open(1);
    viewer->tabGroup()->button(2)->click();
    QTextEdit* text = viewer->answerEditor()->textEdit();
    ASSERT_TRUE(answerpictures::shown(text));
    for (int i = 0; i < 6; ++i) {
        const QUrl name(folder + QStringLiteral("/%1.png").arg(i));
        EXPECT_EQ(qvariant_cast<QImage>(text->document()->resource(QTextDocument::ImageResource, name)).size(),
                  QSize(300, 225))
            << i;
    }
    EXPECT_FALSE(viewer->answerEditor()->isModified());
    viewer->close();
    EXPECT_EQ(modals.count(), 0) << (modals.count() ? modals.last().text.toStdString() : "");
}

// A picture pasted into the answer of a question left with 否 goes with the
// edit; one left with 是 is saved, named by the stored answer, and stays.
TEST_F(Viewer, PicturesPastedIntoAnAnswerLeftUnsavedGo)
{
    const QString folder = questionfolder::folder(ctx()->user_folder, details[0].detail_path).value();
    const QStringList before = QDir(folder).entryList(QDir::Files, QDir::Name);
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::red);
    open(0);
    const auto pastePicture = [&] {
        auto* mime = new QMimeData;
        mime->setData(QStringLiteral("image/png"), [&] {
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            picture.save(&buffer, "PNG");
            return bytes;
        }());
        QApplication::clipboard()->setMimeData(mime);
        viewer->answerEditor()->textEdit()->paste();
        return answerpictures::stored(*viewer->answerEditor());
    };

    ASSERT_TRUE(pastePicture());
    EXPECT_EQ(QDir(folder).entryList(QDir::Files, QDir::Name).size(), before.size() + 1);
    modals.setAnswer(0);
    next();
    ASSERT_EQ(viewer->index(), 1);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files, QDir::Name), before) << "the unsaved paste left a file";

    previous();
    ASSERT_EQ(viewer->index(), 0);
    ASSERT_TRUE(pastePicture());
    modals.setAnswer(1);
    next();
    ASSERT_EQ(viewer->index(), 1);
    const QStringList after = QDir(folder).entryList(QDir::Files, QDir::Name);
    ASSERT_EQ(after.size(), before.size() + 1);
    QString added;
    for (const QString& name : after)
        if (!before.contains(name))
            added = name;
    QFile answer(file(details[0], questionfolder::kAnswer));
    ASSERT_TRUE(answer.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(answer.readAll()).contains(folder + QLatin1Char('/') + added));
    viewer.reset();
    EXPECT_EQ(QDir(folder).entryList(QDir::Files, QDir::Name), after);
}

namespace {

// The part files' write seam failing the write number `failing` (counting
// from 1) of every write from the call on: as a disk that fills during it.
class FailingWrite {
public:
    explicit FailingWrite(int failing)
    {
        auto count = std::make_shared<std::atomic<int>>(0);
        platform::partfile::setWriteFault([count, failing](qint64, qint64) { return ++*count != failing; });
    }
    ~FailingWrite() { platform::partfile::setWriteFault(nullptr); }
    FailingWrite(const FailingWrite&) = delete;
    FailingWrite& operator=(const FailingWrite&) = delete;
};

}  // namespace

// A save whose write fails (the answer's, or a picture's after the answer's
// part was written) replaces no file: the answer and both pictures stay byte
// for byte, the record too, the pupil is told nothing was saved, and why,
// and after 否 the picture pasted into the unsaved answer is gone.
TEST_F(Viewer, AFailedWriteLeavesEveryOldFileAndThePastedPictureGoes)
{
    const struct {
        int failingWrite;  // the answer's part is written first, then the pictures'
        const char* told;
    } cases[] = {{1, "保存第%1题的答案与解析失败：磁盘空间不足。本次修改没有保存。"},
                 {3, "保存第%1题的错解图片失败：磁盘空间不足。本次修改没有保存。"}};
    const QString folder = questionfolder::folder(ctx()->user_folder, details[0].detail_path).value();
    const QStringList before = QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    const auto& names = kSavedFiles;
    const std::array<QByteArray, 3> old = savedFiles(details[0]);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.told);
        open(0);
        ASSERT_TRUE(addToTheAnswerWithAPicture());
        ASSERT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), before.size() + 1);
        turnQuestionPicture();
        viewer->wrongAnswerEditor()->image_process_rotate();
        viewer->form()->scoreBox()->setValue(5);
        modals.clear();
        modals.setAnswer(1);  // 题目已修改，是否保存？ 是
        {
            FailingWrite full(c.failingWrite);
            viewer->buttonClicked(2);  // 保存修改
        }
        ASSERT_EQ(modals.count(), 2);
        EXPECT_EQ(modals.last().text, QString::fromUtf8(c.told).arg(details[0].number));
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(fileBytes(file(details[0], names[i])), old[i]) << names[i];
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), before.size() + 1) << "a part left";
        EXPECT_EQ(changed->count(), 0);
        EXPECT_EQ(storedScore(details[0].id), 0);
        EXPECT_EQ(viewer->index(), 0);
        EXPECT_TRUE(viewer->answerEditor()->isModified());

        modals.setAnswer(0);  // 题目已修改，是否保存？ 否
        next();
        ASSERT_EQ(viewer->index(), 1);
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name), before)
            << "the picture of the unsaved answer stayed";
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(fileBytes(file(details[0], names[i])), old[i]) << names[i];
        viewer.reset();
    }
}

namespace {

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(out.write(bytes), bytes.size());
}

}  // namespace

// A save cut short after a rename, or whose folder flush fails after one:
// a rename made counts as done. The words say what is on the disk (nothing
// saved, which files were, or saved), every picture the answer on the disk
// names is in the folder after 否 and after 是, and no part is left.
TEST_F(Viewer, ASaveCutShortSaysWhatIsOnTheDisk)
{
    const struct {
        int failingRename;  // the answer is renamed first, then the pictures
        int error;
        int failingFlush;
        int placed;        // the files new after the save, in the order above
        const char* told;  // none: saved
    } cases[] = {
        {1, EROFS, 0, 0, "保存第%1题的答案与解析失败：文件夹不可写。本次修改没有保存。"},
        {2, ENOSPC, 0, 1, "第%1题的答案与解析已保存，其余修改没有保存：磁盘空间不足。"},
        {3, EIO, 0, 2, "第%1题的答案与解析、题目图片已保存，其余修改没有保存：无法写入文件。"},
        {0, 0, 1, 3, nullptr},
        {0, 0, 2, 3, nullptr},
    };
    const QString folder = questionfolder::folder(ctx()->user_folder, details[0].detail_path).value();
    const QStringList before = QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    const auto& names = kSavedFiles;
    const std::array<QByteArray, 3> old = savedFiles(details[0]);
    const auto everyNamedPictureIsThere = [&] {
        for (const QString& picture : savefaults::picturesNamed(file(details[0], questionfolder::kAnswer)))
            EXPECT_TRUE(QFileInfo::exists(picture)) << picture.toStdString();
    };
    for (const auto& c : cases) {
        for (const int then : {0, 1}) {
            SCOPED_TRACE(std::string(c.told ? c.told : "saved") + (then ? ", then 是" : ", then 否"));
            const int storedBefore = storedScore(details[0].id);
            open(0);
            ASSERT_TRUE(addToTheAnswerWithAPicture());
            turnQuestionPicture();
            viewer->wrongAnswerEditor()->image_process_rotate();
            viewer->form()->scoreBox()->setValue(storedBefore + 1);
            modals.clear();
            modals.setAnswer(1);  // 题目已修改，是否保存？ 是
            {
                savefaults::FailingPlacement fault(c.failingRename, c.error, c.failingFlush);
                viewer->buttonClicked(2);  // 保存修改
            }
            if (c.told) {
                ASSERT_EQ(modals.count(), 2);
                EXPECT_EQ(modals.last().text, QString::fromUtf8(c.told).arg(details[0].number));
                EXPECT_EQ(storedScore(details[0].id), storedBefore);
            } else {
                EXPECT_EQ(modals.count(), 1) << modals.last().text.toStdString();
                EXPECT_EQ(changed->count(), 1);
                EXPECT_EQ(storedScore(details[0].id), storedBefore + 1);
            }
            for (int i = 0; i < 3; ++i)
                EXPECT_EQ(fileBytes(file(details[0], names[i])) != old[i], i < c.placed) << names[i];
            if (c.placed > 0) {
                EXPECT_EQ(savefaults::picturesNamed(file(details[0], questionfolder::kAnswer)).size(), 1);
            }
            everyNamedPictureIsThere();

            modals.setAnswer(then);  // asked again only where something is left to save
            next();
            ASSERT_EQ(viewer->index(), 1);
            const bool savedNow = !c.told || then == 1;
            for (int i = 0; i < 3; ++i)
                EXPECT_EQ(fileBytes(file(details[0], names[i])) != old[i], savedNow || i < c.placed) << names[i];
            EXPECT_EQ(storedScore(details[0].id), savedNow ? storedBefore + 1 : storedBefore);
            everyNamedPictureIsThere();
            viewer.reset();
            everyNamedPictureIsThere();
            const QStringList left = QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
            EXPECT_EQ(left.size(), before.size() + (savedNow || c.placed > 0 ? 1 : 0)) << "a part or a picture left";

            // The question as it was, for the next case.
            for (int i = 0; i < 3; ++i)
                writeBytes(file(details[0], names[i]), old[i]);
            for (const QString& name : left)
                if (!before.contains(name))
                    QFile::remove(folder + QLatin1Char('/') + name);
        }
    }
}

// A save that succeeds replaces all three files, each whole, and leaves no
// part behind.
TEST_F(Viewer, ASaveReplacesEachFileWhole)
{
    const QString folder = questionfolder::folder(ctx()->user_folder, details[0].detail_path).value();
    open(0);
    addToTheAnswer();
    turnQuestionPicture();
    viewer->wrongAnswerEditor()->image_process_rotate();
    modals.setAnswer(1);
    viewer->buttonClicked(2);
    EXPECT_EQ(modals.count(), 1) << modals.last().text.toStdString();
    EXPECT_EQ(changed->count(), 1);
    EXPECT_TRUE(
        QString::fromUtf8(fileBytes(file(details[0], questionfolder::kAnswer))).contains(QStringLiteral("补充")));
    EXPECT_EQ(QImage(file(details[0], questionfolder::kQuestion)).size(), QSize(200, 300));
    EXPECT_EQ(QImage(file(details[0], questionfolder::kWrongAnswer)).size(), QSize(200, 300));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), 3);
}

// 取消 on "正在保存粘贴的图片" is "not yet": nothing is written, nothing is
// said, the editor stays as it was; the picture goes on being stored and a
// later save names it.
TEST_F(Viewer, CancelOnTheWaitingSaveSavesNothing)
{
    const QString folder = questionfolder::folder(ctx()->user_folder, details[0].detail_path).value();
    const QStringList before = QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    const QByteArray oldAnswer = fileBytes(file(details[0], questionfolder::kAnswer));
    HeldReads held(&AnswerPaste::setBeforeStore);
    open(0);
    QTextEdit* text = viewer->answerEditor()->textEdit();
    QApplication::clipboard()->setMimeData(savefaults::pngMime(Qt::blue));
    text->paste();
    ASSERT_TRUE(held.waitHeld(1));
    const QString shown = text->toHtml();
    const QStringList storing = viewer->answerEditor()->paste()->writing().values();
    ASSERT_EQ(storing.size(), 1);

    auto* press = cancelProgressOnceShown(viewer.get());
    modals.setAnswer(1);
    viewer->buttonClicked(2);  // 保存修改, 是, then 取消 on the wait
    delete press;

    ASSERT_EQ(modals.count(), 1) << modals.last().text.toStdString();
    EXPECT_EQ(modals.last().text, QStringLiteral("题目已修改，是否保存？"));
    EXPECT_EQ(fileBytes(file(details[0], questionfolder::kAnswer)), oldAnswer);
    EXPECT_EQ(changed->count(), 0);
    EXPECT_EQ(viewer->index(), 0);
    EXPECT_EQ(text->toHtml(), shown);
    EXPECT_TRUE(viewer->answerEditor()->isModified());
    EXPECT_EQ(viewer->answerEditor()->paste()->writing().values(), storing) << "the store was given up";

    held.release();
    ASSERT_TRUE(answerpictures::stored(*viewer->answerEditor()));
    waitForBackgroundWork();
    const QStringList after = QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    ASSERT_EQ(after.size(), before.size() + 1) << "no picture, or a part left";
    EXPECT_EQ(
        folder + QLatin1Char('/') +
            (QSet<QString>(after.begin(), after.end()) - QSet<QString>(before.begin(), before.end())).values().value(0),
        storing.first());
    const QColor stored = QImage(storing.first()).pixelColor(5, 5);
    EXPECT_TRUE(stored.blue() > 240 && stored.red() < 16) << stored.name().toStdString();
    EXPECT_EQ(modals.count(), 1) << "no message after the stores";

    viewer->buttonClicked(2);
    EXPECT_EQ(changed->count(), 1);
    EXPECT_TRUE(QString::fromUtf8(fileBytes(file(details[0], questionfolder::kAnswer))).contains(storing.first()));
}

namespace {

// The pictures the answer editor shows, by name (a run of equal pictures
// counts each one).
std::map<QString, int> picturesShown(const QTextDocument& document)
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
QByteArray answerOfPictures(const QString& picture, int count)
{
    QString html = QStringLiteral("<html><head><meta charset=\"utf-8\"></head><body><p>答案");
    for (int i = 0; i < count; ++i)
        html += QStringLiteral("<img src=\"%1\" />").arg(picture);
    return (html + QStringLiteral("</p></body></html>")).toUtf8();
}

}  // namespace

// Answer files the program did not write as it writes them: a save of the
// score alone writes none of them back, whatever Qt's reading or a bound of
// the load made of what is shown (the file stays byte for byte, to show
// and export as it is).
TEST_F(Viewer, ASaveOfTheScoreLeavesTheAnswerFileByteForByte)
{
    const QString folder = questionfolder::folder(ctx()->user_folder, details[1].detail_path).value();
    const QString picture = folder + QStringLiteral("/1.png");
    ASSERT_TRUE(numberedPicture(40, 30, 1).save(picture));
    QString deep;
    for (int i = 0; i < 300; ++i)
        deep += QStringLiteral("<div>");
    deep += QStringLiteral("最深处");
    for (int i = 0; i < 300; ++i)
        deep += QStringLiteral("</div>");
    QString list;
    for (int i = 1; i <= 1500; ++i)
        list += QStringLiteral("<li>第%1项</li>").arg(i);
    const QString page = QStringLiteral("<html><body>%1</body></html>");
    const struct {
        const char* name;
        QByteArray bytes;
        QString shows;  // a text the viewer shows
    } cases[] = {
        {"no charset line", page.arg(QStringLiteral("<p>解：对称轴 x = 1</p>")).toUtf8(),
         QStringLiteral("解：对称轴 x = 1")},
        {"nested beyond the bound", page.arg(deep).toUtf8(), QStringLiteral("最深处")},
        {"a long list", page.arg(QStringLiteral("<ol>") + list + QStringLiteral("</ol>")).toUtf8(),
         QStringLiteral("第1500项")},
        {"pictures beyond the bound", answerOfPictures(picture, 2500), QStringLiteral("答案")},
    };
    int score = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(file(details[1], questionfolder::kAnswer), c.bytes);
        open(1);
        EXPECT_TRUE(answer().contains(c.shows)) << answer().left(200).toStdString();
        viewer->form()->scoreBox()->setValue(++score);
        modals.clear();
        modals.setAnswer(1);
        viewer->buttonClicked(2);  // 保存修改
        EXPECT_EQ(modals.count(), 1) << modals.last().text.toStdString();
        EXPECT_EQ(changed->count(), 1);
        EXPECT_EQ(storedScore(details[1].id), score);
        EXPECT_EQ(fileBytes(file(details[1], questionfolder::kAnswer)), c.bytes);
        viewer.reset();
    }
}

// A question folder that refuses writes (every rename fails as on a
// read-only file system): the score, which the database keeps, is saved;
// an edit of the answer is refused in the words of such a folder.
TEST_F(Viewer, AFolderThatRefusesWritesStillTakesAScore)
{
    const QString folder = questionfolder::folder(ctx()->user_folder, details[0].detail_path).value();
    const QStringList before = QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    const std::array<QByteArray, 3> old = savedFiles(details[0]);
    platform::partfile::setRenameFault([](const QString&) { return EROFS; });
    const auto writable = qScopeGuard([] { platform::partfile::setRenameFault(nullptr); });
    open(0);
    viewer->form()->scoreBox()->setValue(4);
    modals.setAnswer(1);
    viewer->buttonClicked(2);
    EXPECT_EQ(modals.count(), 1) << modals.last().text.toStdString();
    EXPECT_EQ(changed->count(), 1);
    EXPECT_EQ(status(), QStringLiteral("<font size=\"4\">保存成功</font>"));
    EXPECT_EQ(storedScore(details[0].id), 4);
    EXPECT_EQ(savedFiles(details[0]), old);

    addToTheAnswer();
    viewer->buttonClicked(2);
    EXPECT_EQ(modals.last().text,
              QStringLiteral("保存第%1题的答案与解析失败：文件夹不可写。本次修改没有保存。").arg(details[0].number));
    EXPECT_EQ(changed->count(), 1);
    EXPECT_EQ(savedFiles(details[0]), old);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name), before) << "a part left";
}

// A part a killed save left in a question's folder goes at the next save
// into that folder, before any walk reaches it: a regular file of a part's
// name only, never one reached through a link, nothing else.
TEST_F(Viewer, ASaveRemovesThePartsAKilledSaveLeftInItsFolder)
{
    const QString folder = questionfolder::folder(ctx()->user_folder, details[0].detail_path).value();
    const QString outside = QDir::current().absoluteFilePath(QStringLiteral("outside.part"));
    writeBytes(outside, "kept");
    writeBytes(folder + QStringLiteral("/.answer_right.html.Ab12Cd.part"), "left");
    writeBytes(folder + QStringLiteral("/.question.png.Zz99yy.part"), "left");
    writeBytes(folder + QStringLiteral("/notes.part"), "not a part's name");
    ASSERT_TRUE(QFile::link(outside, folder + QStringLiteral("/.link.Qq11Rr.part")));
    open(0);
    addToTheAnswer();
    modals.setAnswer(1);
    viewer->buttonClicked(2);
    ASSERT_EQ(changed->count(), 1);
    const QStringList left = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    EXPECT_FALSE(left.contains(QStringLiteral(".answer_right.html.Ab12Cd.part"))) << left.join(' ').toStdString();
    EXPECT_FALSE(left.contains(QStringLiteral(".question.png.Zz99yy.part")));
    EXPECT_TRUE(left.contains(QStringLiteral("notes.part")));
    EXPECT_TRUE(left.contains(QStringLiteral(".link.Qq11Rr.part")));
    EXPECT_TRUE(QFileInfo(outside).isFile());
}

// An answer file of more pictures than a paste keeps (one an older version
// or a restored archive holds): the first 2000 show, each one beyond shows
// the grey mark, the pupil is told, and an edit saves the answer as shown.
TEST_F(Viewer, AnAnswerOfTooManyPicturesShowsMarksBeyondTheBound)
{
    const QString folder = questionfolder::folder(ctx()->user_folder, details[1].detail_path).value();
    const QString picture = folder + QStringLiteral("/1.png");
    ASSERT_TRUE(numberedPicture(40, 30, 1).save(picture));
    writeBytes(file(details[1], questionfolder::kAnswer), answerOfPictures(picture, 2500));
    open(1);
    QTextDocument* document = viewer->answerEditor()->textEdit()->document();
    EXPECT_EQ(picturesShown(*document),
              (std::map<QString, int>{{picture, 2000}, {platform::refusedPictureName(), 500}}));
    EXPECT_EQ(status(), QStringLiteral("<font size=\"4\">%1</font>").arg(picturebound::answerBeyondText(500)));
    EXPECT_EQ(picturebound::answerBeyondText(500),
              QStringLiteral("这道题的答案与解析中有 500 张图片超出了最多 2000 张的限制，已用灰色方块标出。"));
    EXPECT_FALSE(viewer->answerEditor()->isModified());
    EXPECT_FALSE(document->isUndoAvailable()) << "the marks are no edit to undo";

    addToTheAnswer();
    modals.setAnswer(1);
    viewer->buttonClicked(2);
    ASSERT_EQ(changed->count(), 1);
    const QStringList named = savefaults::picturesNamed(file(details[1], questionfolder::kAnswer));
    EXPECT_EQ(named.count(picture), 2000);
    EXPECT_EQ(named.count(platform::refusedPictureName()), 500);

    // Opened again, it holds no picture beyond the bound: nothing to tell.
    viewer.reset();
    open(1);
    EXPECT_EQ(picturesShown(*viewer->answerEditor()->textEdit()->document()),
              (std::map<QString, int>{{picture, 2000}, {platform::refusedPictureName(), 500}}));
    EXPECT_FALSE(status().contains(QStringLiteral("超出")));
}
