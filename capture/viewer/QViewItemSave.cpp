// Writing the shown question back: its files, its record, its phrases.

#include <QBuffer>
#include <QFileInfo>
#include <QImageWriter>
#include <QTextDocument>
#include <QTextEdit>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "capture/editor/ImageViewer.h"
#include "capture/question/QTopicInfo.h"
#include "capture/question/TextEdit.h"
#include "capture/viewer/QViewItem.h"
#include "core/PhraseBook.h"
#include "core/QuestionFolder.h"
#include "core/SaveText.h"
#include "core/Sqlite.h"
#include "platform/LeftPartWalk.h"
#include "platform/PartFile.h"
#include "ui/AwaitTask.h"

// The files of one save, each written whole to a part beside it first, then
// put in place one after the other, each by one rename. A save cut short
// (a write or a rename failed) has put in place what it says and nothing
// else: before the first rename nothing was replaced; after it, the files
// renamed are the new ones and the rest are the old ones.
struct QViewItem::PendingFiles {
    std::vector<std::pair<QString, std::unique_ptr<platform::PartFile>>> parts;
    // Why the last write or rename failed (errno); 0 for none.
    int error = 0;

    bool add(const QString& path, const QByteArray& bytes)
    {
        auto part = std::make_unique<platform::PartFile>(path);
        if (!part->isOpen() || !part->write(bytes.constData(), bytes.size()) || !part->sync()) {
            error = errno;
            return false;
        }
        parts.emplace_back(path, std::move(part));
        return true;
    }
    // Each part in place of its file, in order, until one cannot be: the
    // paths put in place. A rename that happened counts whatever the
    // folder's flush after it said.
    QStringList putInPlace()
    {
        QStringList placed;
        for (auto& part : parts) {
            if (part.second->replace(part.first) == platform::PartFile::Placed::No) {
                error = errno;
                break;
            }
            placed << part.first;
        }
        return placed;
    }
};

QString QViewItem::notSavedText(const QString& path, int error) const
{
    return savetext::notSaved(inRange(index_) ? (*list_)[static_cast<size_t>(index_)] : _detail_t(), path, error);
}

bool QViewItem::writeAnswer(const QString& path, PendingFiles& files)
{
    // 取消 on the wait for pasted pictures is the pupil's "not yet": the
    // question stays as it is and nothing is said.
    if (!textEdit_->finishPictures())
        return false;
    // What is written must read back: never an answer beyond the bound.
    // 否 on replacing pictures the pupil kept: nothing saved.
    if (!textEdit_->mayReplacePictures())
        return false;
    const QByteArray html = textEdit_->answerBytes();
    if (html.size() > questionfolder::kMaxAnswerBytes) {
        tell(questionfolder::answerTooLongText(html.size()));
        return false;
    }
    if (!files.add(path, html)) {
        tell(notSavedText(path, files.error));
        return false;
    }
    return true;
}

// The editor's picture as it stands (no reduction), the format from the
// suffix at the writer's default quality.
bool QViewItem::writePicture(ImageViewer* editor, const QString& path, PendingFiles& files)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, QFileInfo(path).suffix().toLower().toLatin1());
    if (editor->getImage().isNull() || !writer.write(editor->getImage())) {
        tell(notSavedText(path, 0));
        return false;
    }
    if (!files.add(path, bytes)) {
        tell(notSavedText(path, files.error));
        return false;
    }
    return true;
}

int QViewItem::updateRecord(const _detail_t& edited, std::string& err)
{
    IDatabase* db = database_ ? database_ : Singleton<sqlite>::instance();
    return awaitTask(
        [db, &edited, &err] {
            return db->updateDetail(edited.id, edited.state, edited.times, edited.classification, edited.cause,
                                    edited.questiontype, edited.point, edited.score, edited.source, edited.remark, err);
        },
        err);
}

void QViewItem::storePhrases(const _detail_t& edited)
{
    PhraseBook_db* phrases = PhraseBook_db::instance();
    phrases->add(PhraseBook_db::Point, edited.point);
    phrases->add(PhraseBook_db::Source, edited.source);
    phrases->add(PhraseBook_db::Remark, edited.remark);
}

bool QViewItem::save()
{
    if (!inRange(index_))
        return false;
    _detail_t edited;
    form_->getData(edited);
    const std::optional<QString> folder = questionfolder::folder(edited.user_id, edited.detail_path);
    const auto path = [&folder](const char* name) { return *folder + QLatin1Char('/') + QLatin1String(name); };

    // Only what the pupil changed is written: the answer when it was edited
    // here (never over an answer file too large to read), a picture when it
    // was edited. An answer left as it was shown stays on the disk byte for
    // byte: Qt's reading of it (and what a load-time bound left out or
    // marked) never reaches the file unasked, and a folder that refuses
    // writes still lets the attributes be saved.
    const bool answerEdited = textEdit_->isModified();
    const bool answerWritten = answerEdited && answerRefusal_.isEmpty();
    const bool questionEdited = questionEditor_->canUndo();
    const bool wrongEdited = wrongEditor_->canUndo();
    if (!folder && (answerWritten || questionEdited || wrongEdited)) {
        tell(questionfolder::damagedText());
        return false;
    }
    if (answerEdited && !answerRefusal_.isEmpty()) {
        tell(answerRefusal_);
        return false;
    }
    // A part a save cut short left in this folder goes at its next use.
    if (folder && (answerWritten || questionEdited || wrongEdited))
        platform::removeLeftPartsIn(*folder);
    PendingFiles files;
    if (answerWritten && !writeAnswer(path(questionfolder::kAnswer), files))
        return false;
    if (questionEdited && !writePicture(questionEditor_, path(questionfolder::kQuestion), files))
        return false;
    if (wrongEdited && !writePicture(wrongEditor_, path(questionfolder::kWrongAnswer), files))
        return false;
    const QStringList placed = files.putInPlace();
    markSaved(placed);
    if (placed.size() != static_cast<int>(files.parts.size())) {
        const _detail_t& shown = (*list_)[static_cast<size_t>(index_)];
        tell(placed.isEmpty() ? notSavedText(files.parts[0].first, files.error)
                              : savetext::partlySaved(shown, placed, files.error));
        return false;
    }

    std::string err;
    if (updateRecord(edited, err) != 0) {
        // The files edited here are new on the disk: say so, and what the
        // database refused.
        QString why = QString::fromUtf8(err.c_str());
        const QString notSaved = QStringLiteral("本次修改没有保存：");
        if (placed.isEmpty())
            tell(why);
        else
            tell(savetext::partlySaved((*list_)[static_cast<size_t>(index_)], placed,
                                       why.startsWith(notSaved) ? why.mid(notSaved.size()) : why));
        return false;
    }
    storePhrases(edited);

    (*list_)[static_cast<size_t>(index_)] = edited;
    emit detail_Changed();
    if (list_->empty()) {
        close();
        return true;
    }
    findAgain(edited.id);
    showMessage(QStringLiteral("保存成功"));
    return true;
}

// The pages whose files were put in place hold what is stored: nothing of
// them is left to save, and the pictures the answer file names are the
// question's (neither 否 nor the next answer removes them).
void QViewItem::markSaved(const QStringList& placed)
{
    const auto was = [&placed](const char* name) {
        for (const QString& path : placed)
            if (QFileInfo(path).fileName() == QLatin1String(name))
                return true;
        return false;
    };
    if (was(questionfolder::kAnswer)) {
        textEdit_->keepSaved();
        textEdit_->textEdit()->document()->setModified(false);
    }
    if (was(questionfolder::kQuestion))
        questionEditor_->setImage(QImage(questionEditor_->getImage()));
    if (was(questionfolder::kWrongAnswer))
        wrongEditor_->setImage(QImage(wrongEditor_->getImage()));
}

// After detail_Changed the caller may have refilled its vector: the saved
// question is looked up by id; when it is gone, the question now at the
// index (the last one when the vector got shorter) is shown, so that every
// later compare and save concerns what is on screen.
void QViewItem::findAgain(int id)
{
    for (size_t i = 0; i < list_->size(); ++i) {
        if ((*list_)[i].id == id) {
            index_ = static_cast<int>(i);
            gap_ = -1;
            return;
        }
    }
    gap_ = index_;
    showItem(std::min(index_, static_cast<int>(list_->size()) - 1));
}
