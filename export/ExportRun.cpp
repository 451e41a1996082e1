// The export run: the 导出 button of the export dialog.

#include <QButtonGroup>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

#include <algorithm>
#include <memory>

#include "core/AppContext.h"
#include "core/Program.h"
#include "core/QuestionFolder.h"
#include "core/QuestionName.h"
#include "core/Utils.h"
#include "export/DetailSpaceWidget.h"
#include "export/ExportPlan.h"
#include "export/QExportDialog.h"
#include "export/WordProcessing.h"
#include "export/WordProcessing2.h"
#include "export/docx/Package.h"
#include "platform/SharedFiles.h"
#include "ui/AwaitTask.h"
#include "ui/QMessageBoxBase.h"

namespace {

// What the bar shows before an exporter tells anything: it is busy.
constexpr int kNothingTold = -2;

std::string local8(const QString& s)
{
    return s.toLocal8Bit().toStdString();
}
std::string utf8(const QString& s)
{
    return s.toUtf8().toStdString();
}

// The answer's HTML in UTF-8 from its first "<html>" on (the text up to the
// first zero character), read as the answer editor reads it
// (questionfolder::answerText); false when the file cannot be read, is
// larger than any answer the program writes (then not read, and `tooLarge`
// set) or holds no "<html>".
bool readAnswer(const std::string& path, std::string& content, bool& tooLarge)
{
    QByteArray bytes;
    const questionfolder::AnswerRead read = questionfolder::readAnswer(QString::fromUtf8(path.c_str()), bytes);
    tooLarge = read == questionfolder::AnswerRead::TooLarge;
    if (read != questionfolder::AnswerRead::Read)
        return false;
    QString text = questionfolder::answerText(bytes);
    const int zero = text.indexOf(QChar(0));
    if (zero >= 0)
        text.truncate(zero);
    const int start = text.indexOf(QLatin1String("<html>"));
    if (start < 0)
        return false;
    content = text.mid(start).toUtf8().toStdString();
    return true;
}

// A question's number and attributes as the answer and re-do documents show
// them; the content is the caller's.
_answer_t attributesOf(const _detail_t& q)
{
    const AppContext* ctx = AppContext::instance();
    _answer_t a;
    a.number = q.number;
    a.score = std::to_string(q.score) + "分";
    a.classification = ctx->typeName(q.classification);
    a.questiontype = ctx->typeName(q.questiontype);
    a.point = q.point;
    a.cause = ctx->typeName(q.cause);
    a.source = q.source;
    a.remark = q.remark;
    return a;
}

}  // namespace

std::string QExportDialog::rootFor(const _detail_t& question) const
{
    // A question whose copy failed is read where it lives.
    return copyFailed_.count(question.detail_path) ? AppContext::instance()->data_path : dataRoot;
}

std::optional<std::string> QExportDialog::questionFile(const _detail_t& question, const char* name) const
{
    const std::optional<QString> file = questionfolder::file(AppContext::instance()->user_folder, question.detail_path,
                                                             name);
    if (!file)
        return std::nullopt;
    return rootFor(question) + "/" + utf8(*file);
}

std::vector<_detail_t> QExportDialog::withPlainFolders(std::vector<_detail_t> list, questionname::Listing& refused)
{
    const std::string& user = AppContext::instance()->user_folder;
    const auto damaged = [&](const _detail_t& q) {
        if (questionfolder::folder(user, q.detail_path))
            return false;
        refused.add(questionname::of(q));
        return true;
    };
    list.erase(std::remove_if(list.begin(), list.end(), damaged), list.end());
    return list;
}

void QExportDialog::fillExporter(IWordExport& exporter, int options, const QString& folder,
                                 const QString& fileName) const
{
    const QString topicExtension = exportStyle == 0 ? QStringLiteral(".docx") : QStringLiteral(".doc");
    const QString answerExtension = exportStyle == 0 ? QStringLiteral(".docx") : QStringLiteral(".pdf");
    exporter.title = utf8(titleEdit_->text());
    exporter.appName = std::string(programName()) + programVersion();
    exporter.grade = grade.name;
    exporter.term = term.name;
    exporter.subject = subject.name;
    exporter.detailSpace = getDetailSpace(questionTypeNames());
    exporter.options = options;
    exporter.topicPath = local8(folder + exportplan::documentName(fileName, QStringLiteral("题目"), topicExtension));
    exporter.answerPath = local8(folder +
                                 exportplan::documentName(fileName, QStringLiteral("答案与解析"), answerExtension));
    exporter.reappearPath = local8(folder +
                                   exportplan::documentName(fileName, QStringLiteral("错题再现"), topicExtension));
    exporter.topics.clear();
    exporter.answers.clear();
    exporter.reappears.clear();
    if (auto* templates = dynamic_cast<WordProcessing*>(&exporter)) {
        const QString dir = platform::findShared(QStringLiteral("templates"));
        templates->topicTemplate = local8(dir + QStringLiteral("/templates1.dfw"));
        templates->answerTemplate = local8(dir + QStringLiteral("/templates2.dfw"));
        templates->reappearTemplate = local8(dir + QStringLiteral("/templates3.dfw"));
    }
}

bool QExportDialog::confirmOverwrite(const QStringList& paths)
{
    // Each file is asked about once, however many documents would go there.
    QStringList distinct = paths;
    distinct.removeDuplicates();
    for (const QString& path : distinct) {
        if (!QFileInfo::exists(path))
            continue;
        // The program's own bold around the name, which is the pupil's and
        // shows as typed.
        const QString text =
            QStringLiteral("文件 <b>\"%1\"</b> 已存在，是否覆盖?").arg(QFileInfo(path).baseName().toHtmlEscaped());
        if (QMessageBoxBase::informationRich(this, QStringLiteral("提示"), text) != 1)
            return false;
    }
    return true;
}

void QExportDialog::showRunning(bool running)
{
    exportButton_->setEnabled(!running);
    progressLabel_->setVisible(running);
    progressBar_->setVisible(running);
}

void QExportDialog::showWritten(const QString& part, int count, int written)
{
    if (written == IWordExport::kSaving) {
        progressLabel_->setText(QStringLiteral("正在保存%1").arg(part));
        progressBar_->setRange(0, 0);  // a moving busy bar: the save tells nothing
        return;
    }
    progressLabel_->setText(QStringLiteral("正在导出%1").arg(part));
    if (written < 0) {  // kNothingTold
        progressBar_->setRange(0, 0);
        return;
    }
    progressBar_->setRange(0, count);
    progressBar_->setValue(std::min(written, count));
}

bool QExportDialog::runStep(IWordExport& exporter, int (IWordExport::*step)(std::string&), const QString& failure,
                            const QString& part, int count)
{
    // Busy until the exporter tells how far it is (one that tells nothing
    // stays busy to the end of its document).
    showWritten(part, count, kNothingTold);
    // Told on the worker, shown from the dialog's own queue while the wait
    // goes on; the dialog shows the progress, so no busy dialog covers it.
    exporter.progress = [this, part, count](int written) {
        QMetaObject::invokeMethod(
            this, [this, part, count, written] { showWritten(part, count, written); }, Qt::QueuedConnection);
    };
    std::string err;
    const int rc = awaitTask([&exporter, step, &err] { return (exporter.*step)(err); }, err, BusyDialog::Hidden);
    exporter.progress = nullptr;
    // What the worker told last is shown before the outcome.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    if (rc == 0)
        return true;
    QMessageBoxBase::information(this, QStringLiteral("提示"), failure + QString::fromUtf8(err.c_str()));
    return false;
}

bool QExportDialog::exportQuestionsAndAnswers(IWordExport& exporter, const std::vector<_detail_t>& list)
{
    const AppContext* ctx = AppContext::instance();
    // Every question of the list has a plain folder name (withPlainFolders).
    for (const _detail_t& q : list) {
        if (const std::optional<std::string> picture = questionFile(q, questionfolder::kQuestion))
            exporter.topics.push_back(_topic_t{q.number, ctx->typeName(q.questiontype), *picture});
    }
    if (!runStep(exporter, &IWordExport::exportTopic, QStringLiteral("导出题目失败！"), QStringLiteral("题目"),
                 static_cast<int>(exporter.topics.size())))
        return false;

    for (const _detail_t& q : list) {
        _answer_t a = attributesOf(q);
        const std::optional<std::string> answer = questionFile(q, questionfolder::kAnswer);
        bool tooLarge = false;
        if (!answer || !readAnswer(*answer, a.content, tooLarge)) {
            QMessageBoxBase::information(
                this, QStringLiteral("提示"),
                QStringLiteral("%1：%2，它的答案与解析未导出。")
                    .arg(tooLarge ? questionfolder::answerTooLargeText() : QStringLiteral("读取文件失败"),
                         questionname::name(questionname::of(q))));
            continue;
        }
        exporter.answers.push_back(std::move(a));
    }
    return runStep(exporter, &IWordExport::exportAnswer, QStringLiteral("导出答案失败！"), QStringLiteral("答案与解析"),
                   static_cast<int>(exporter.answers.size()));
}

bool QExportDialog::exportReappearance(IWordExport& exporter, const std::vector<_detail_t>& list)
{
    for (const _detail_t& q : list) {
        const std::optional<std::string> wrong = questionFile(q, questionfolder::kWrongAnswer);
        if (!wrong)
            continue;  // none: the list holds plain folder names only
        _answer_t a = attributesOf(q);
        a.content = *wrong;
        exporter.reappears.push_back(std::move(a));
    }
    return runStep(exporter, &IWordExport::exportReappear, QStringLiteral("导出错题再现失败！"),
                   QStringLiteral("错题再现"), static_cast<int>(exporter.reappears.size()));
}

void QExportDialog::clicked_create()
{
    const QDateTime runStart = QDateTime::currentDateTimeUtc();
    const int type = typeGroup_->checkedId();
    const int order = orderGroup_->checkedId();
    const QString folder = pathEdit_->text() + QStringLiteral("/岚溪错题本导出");
    const QString fileName = fileNameEdit_->text();
    const int options = optionMask();

    if (!QDir().mkpath(folder)) {
        QMessageBoxBase::information(this, QStringLiteral("提示"), QStringLiteral("创建目录失败 %1").arg(folder));
        return;
    }
    if (exportplan::hasForbiddenCharacter(fileName)) {
        QMessageBoxBase::information(this, QStringLiteral("提示"), exportplan::forbiddenCharactersMessage());
        return;
    }
    // What an export cut short left in this folder (a hidden partial
    // document, possibly large) goes before the new documents are written.
    docx::Package::removeLeftovers(folder, runStart);

    std::unique_ptr<IWordExport> exporter;
    if (exportStyle == 0)
        exporter = std::make_unique<WordProcessing>();
    else
        exporter = std::make_unique<WordProcessing2>();
    fillExporter(*exporter, options, folder, fileName);
    // A question whose folder name is not plain is left out and named at
    // the end; the others are exported.
    questionname::Listing refused;
    const std::vector<_detail_t> list = withPlainFolders(
        exportplan::documentOrder(*questions, order, exportplan::randomEngine()), refused);

    const QString topicPath = QString::fromLocal8Bit(exporter->topicPath.c_str());
    const QString answerPath = QString::fromLocal8Bit(exporter->answerPath.c_str());
    const QString reappearPath = QString::fromLocal8Bit(exporter->reappearPath.c_str());
    if (!confirmOverwrite(type == 1 ? QStringList{reappearPath} : QStringList{topicPath, answerPath}))
        return;

    // From the first document to the last message: 导出 comes back only
    // after the message, whose wait takes any click held back meanwhile.
    showRunning(true);
    struct Finish {
        QExportDialog* dialog;
        ~Finish() { dialog->showRunning(false); }
    } finish{this};
    const bool done = type == 1 ? exportReappearance(*exporter, list) : exportQuestionsAndAnswers(*exporter, list);
    if (!done)
        return;
    // A picture the notebook names but the document could not hold is told,
    // never dropped silently.
    const int leftOut = exporter->picturesLeftOut;
    QString text = leftOut > 0 ? QStringLiteral("导出完成，%1 张图片无法读取，未能导出").arg(leftOut)
                               : QStringLiteral("导出完成");
    if (!refused.isEmpty())
        text += QStringLiteral("。以下题目的文件夹名称已损坏，未导出：%1。").arg(refused.text());
    QMessageBoxBase::information(this, QStringLiteral("提示"), text);
}
