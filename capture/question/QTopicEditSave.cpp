// What the wizard writes: the question's pictures and answer in its folder
// (each whole or not at all, platform::replaceWhole: once renamed it is
// saved, whatever the folder's flush after it says), the typed phrases, and
// the record in the database. A file not saved is told in the viewer's
// words (savetext::notSaved).

#include <QBuffer>
#include <QFileInfo>
#include <QImageWriter>
#include <QTextCodec>

#include <cerrno>

#include "capture/question/QTopicEdit.h"
#include "capture/question/TextEdit.h"
#include "core/AppContext.h"
#include "core/PhraseBook.h"
#include "core/QuestionFolder.h"
#include "core/SaveText.h"
#include "core/Sqlite.h"
#include "core/Utils.h"
#include "platform/PartFile.h"
#include "ui/AwaitTask.h"
#include "ui/QMessageBoxBase.h"

void QTopicEdit::setDatabase(IDatabase* database)
{
    database_ = database;
}

IDatabase* QTopicEdit::database() const
{
    return database_ ? database_ : Singleton<sqlite>::instance();
}

void QTopicEdit::tell(const QString& text)
{
    QMessageBoxBase::information(this, QStringLiteral("提示"), text);
}

std::optional<QString> QTopicEdit::questionFile(const char* name) const
{
    return questionfolder::file(AppContext::instance()->user_folder, detail_.detail_path, name);
}

// The picture reduced to at most 1024 pixels wide and about 120 KB, saved
// as JPEG at the default quality. False (and told) for an editor without a
// picture or a file that cannot be written.
bool QTopicEdit::writePicture(const QImage& image, const char* name)
{
    const std::optional<QString> target = questionFile(name);
    if (!target) {
        tell(questionfolder::damagedText());
        return false;
    }
    const QString path = *target;
    if (image.isNull()) {
        tell(QStringLiteral("没有可保存的图片：%1").arg(QString::fromLatin1(name)));
        return false;
    }
    QImage out;
    compressImage(image, out, 1024, 120);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, QFileInfo(path).suffix().toLatin1());
    if (out.isNull() || !writer.write(out)) {
        tell(savetext::notSaved(detail_, path, 0));
        return false;
    }
    if (!platform::replaceWhole(path, bytes)) {
        tell(savetext::notSaved(detail_, path, errno));
        return false;
    }
    return true;
}

// "answer_right.html" in UTF-8. False (and told) when it cannot be written.
bool QTopicEdit::writeAnswer()
{
    const std::optional<QString> target = questionFile(questionfolder::kAnswer);
    if (!target) {
        tell(questionfolder::damagedText());
        return false;
    }
    const QString path = *target;
    // 取消 on the wait for pasted pictures: not yet, the wizard stays.
    if (!textEdit_->finishPictures())
        return false;
    // 否 on replacing pictures the pupil kept: nothing saved.
    if (!textEdit_->mayReplacePictures())
        return false;
    // What is written must read back: never an answer beyond the bound.
    const QByteArray html = textEdit_->answerBytes();
    if (html.size() > questionfolder::kMaxAnswerBytes) {
        tell(questionfolder::answerTooLongText(html.size()));
        return false;
    }
    if (!platform::replaceWhole(path, html)) {
        tell(savetext::notSaved(detail_, path, errno));
        return false;
    }
    // The answer file names its pictures now: they are the question's.
    textEdit_->keepSaved();
    return true;
}

void QTopicEdit::storePhrases()
{
    PhraseBook_db* phrases = PhraseBook_db::instance();
    if (!detail_.point.empty())
        phrases->add(0, detail_.point);
    if (!detail_.source.empty())
        phrases->add(1, detail_.source);
    if (!detail_.remark.empty())
        phrases->add(2, detail_.remark);
}

int QTopicEdit::save()
{
    IDatabase* db = database();
    std::string err;
    if (!rowStored_) {
        _detail_t& record = detail_;
        if (awaitTask([&] { return db->addDetail(record, err); }, err) != 0) {
            tell(QString::fromStdString(err));
            return -1;
        }
        rowStored_ = true;
        emit rowAdded(QString::fromStdString(detail_.detail_path));
    }
    // The row is stored; from here on only its id is missing, and a failed
    // look-up is retried by the next save without inserting again.
    int id = 0;
    if (awaitTask([&] { return db->getLastInsertId(id, err); }, err) != 0) {
        tell(QString::fromStdString(err));
        return -1;
    }
    detail_.id = id;
    rowStored_ = false;
    return 0;
}
