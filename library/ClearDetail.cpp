#include "library/ClearDetail.h"

#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <set>

#include "capture/question/AnswerPicture.h"
#include "core/AppContext.h"
#include "core/QuestionFolder.h"
#include "core/ShownText.h"
#include "core/Sqlite.h"
#include "library/FolderNaming.h"
#include "platform/RemoveTree.h"
#include "ui/AwaitTask.h"
#include "ui/QMessageBoxBase.h"

namespace {

QTableWidgetItem* cell(const QString& text)
{
    auto* item = new QTableWidgetItem(text);
    item->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return item;
}

// The name a save gives a question's folder: a UUID without braces.
bool isSaveFolderName(const QString& name)
{
    static const QRegularExpression uuid(
        QStringLiteral("^[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}$"));
    return uuid.match(name).hasMatch();
}

}  // namespace

ClearDetail::ClearDetail(std::vector<std::tuple<int, int, int>> counts, QWidget* parent)
    : QDialogBase(parent), counts_(std::move(counts))
{
    setWindowTitle(QStringLiteral("清理"));
    setMinimumSize(400, 400);

    auto* layout = new QVBoxLayout();
    auto* hint = new QLabel(QStringLiteral("<font color=gray>只能清理非当前年级和学期的题目</font>"), this);
    hint->setTextFormat(Qt::RichText);
    layout->addWidget(hint);

    table_ = new QTableWidget(static_cast<int>(counts_.size()), 3, this);
    table_->setHorizontalHeaderLabels({QStringLiteral("年级"), QStringLiteral("学期"), QStringLiteral("题目数量")});
    table_->setFocusPolicy(Qt::NoFocus);
    table_->setSelectionMode(QAbstractItemView::NoSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->verticalHeader()->setVisible(false);

    const AppContext* context = AppContext::instance();
    for (int row = 0; row < static_cast<int>(counts_.size()); ++row) {
        const auto& [grade, term, count] = counts_[static_cast<std::size_t>(row)];
        const std::string gradeName = context->typeName(grade);
        const std::string termName = context->typeName(term);
        QTableWidgetItem* first = cell(shown::text(gradeName));
        first->setCheckState(Qt::Unchecked);
        if (gradeName == context->grade.name && termName == context->term.name)
            first->setFlags(first->flags() & ~(Qt::ItemIsEnabled | Qt::ItemIsSelectable));
        table_->setItem(row, 0, first);
        table_->setItem(row, 1, cell(shown::text(termName)));
        table_->setItem(row, 2, cell(QString::number(count)));
    }
    layout->addWidget(table_);

    // How far a clean-up has come; shown only while it works.
    progressLabel_ = new QLabel(this);
    progressLabel_->setObjectName(QStringLiteral("clearProgressText"));
    progressLabel_->setTextFormat(Qt::PlainText);
    progressLabel_->hide();
    bar_ = new QProgressBar(this);
    bar_->setObjectName(QStringLiteral("clearProgress"));
    bar_->setFormat(QStringLiteral("%p%"));
    bar_->hide();
    layout->addWidget(progressLabel_);
    layout->addWidget(bar_);

    auto* buttons = new QDialogButtonBox(this);
    clearButton_ = buttons->addButton(QStringLiteral("清理"), QDialogButtonBox::YesRole);
    cancelButton_ = buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::NoRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &ClearDetail::on_clear_clicked);
    connect(buttons, &QDialogButtonBox::rejected, this, &ClearDetail::reject);
    layout->addWidget(buttons);

    addLayout(layout);

    progressTimer_ = new QTimer(this);
    progressTimer_->setInterval(50);
    connect(progressTimer_, &QTimer::timeout, this, &ClearDetail::showProgress);
}

ClearDetail::~ClearDetail() = default;

QString ClearDetail::progressText(int done, int total)
{
    return QStringLiteral("正在清理：已清理 %1 / %2 道题目").arg(done).arg(total);
}

void ClearDetail::reject()
{
    // A clean-up under way ends whole: 取消, Escape and the title bar's
    // close button wait for it.
    if (working_)
        return;
    QDialogBase::reject();
}

void ClearDetail::closeEvent(QCloseEvent* event)
{
    if (working_) {
        event->ignore();
        return;
    }
    QDialogBase::closeEvent(event);
}

void ClearDetail::setWorking(bool on)
{
    working_ = on;
    table_->setEnabled(!on);
    clearButton_->setEnabled(!on);
    cancelButton_->setEnabled(!on);
    titleBar()->setButtonsEnabled(!on);
    progressLabel_->setVisible(on);
    bar_->setVisible(on);
    showProgress();
    if (on)
        progressTimer_->start();
    else
        progressTimer_->stop();
}

void ClearDetail::showProgress()
{
    const int total = std::max(0, total_.load());
    const int done = std::clamp(done_.load(), 0, total);
    bar_->setRange(0, std::max(total, 1));
    bar_->setValue(done);
    progressLabel_->setText(progressText(done, total));
}

void ClearDetail::removeQuestionFolder(const std::string& userFolder, const std::string& path)
{
    // A question's folder is one plain name below the user's folder; anything
    // else (empty, ".", "..", a nested or absolute path) removes nothing.
    const std::optional<QString> folder = questionfolder::folder(userFolder, path);
    if (!folder)
        return;
    // A picture of the question's answer still being stored writes nothing
    // into it from here on, so the folder stays removed.
    answerpicture::giveUpFolder(*folder);
    platform::removeTree(QFile::encodeName(*folder).toStdString());
}

void ClearDetail::removeFoldersOfDeleted(IDatabase& db, const std::string& userFolder,
                                         const std::vector<std::string>& paths,
                                         const std::function<void(std::size_t)>& handled)
{
    std::set<std::string> remaining;
    std::string err;
    if (db.getDetailPaths(remaining, err) != 0)
        return;
    // The folders the remaining rows name exactly, below this user's folder.
    std::set<QString> exact;
    for (const std::string& path : remaining) {
        if (const std::optional<QString> folder = questionfolder::folder(userFolder, path))
            exact.insert(QFileInfo(*folder).fileName());
    }
    // The deleted rows' folders that no remaining row names exactly; a
    // save's folder (a UUID) is also kept for a row naming it damaged, as
    // 清理缓存 keeps it. All of them are looked for in one reading of the
    // remaining rows, so the cost grows with the notebook, not with the
    // deleted rows times the remaining ones.
    std::vector<std::string> unnamed;
    QStringList saveFolders;
    std::vector<std::size_t> saveFolderAt;
    for (const std::string& path : paths) {
        const std::optional<QString> folder = questionfolder::folder(userFolder, path);
        if (!folder)
            continue;
        const QString name = QFileInfo(*folder).fileName();
        if (exact.count(name) != 0)
            continue;
        if (isSaveFolderName(name)) {
            saveFolders.append(name);
            saveFolderAt.push_back(unnamed.size());
        }
        unnamed.push_back(path);
    }
    std::vector<bool> keep(unnamed.size(), false);
    const std::vector<bool> named = saveFolders.isEmpty() ? std::vector<bool>()
                                                          : rowless::namedFolders(remaining, saveFolders);
    for (std::size_t i = 0; i < named.size(); ++i)
        keep[saveFolderAt[i]] = named[i];
    // The paths kept without a look at the disk are dealt with at once.
    const std::size_t skipped = paths.size() - unnamed.size();
    for (std::size_t i = 0; i < unnamed.size(); ++i) {
        if (!keep[i])
            removeQuestionFolder(userFolder, unnamed[i]);
        if (handled)
            handled(skipped + i + 1);
    }
    if (handled && unnamed.empty() && !paths.empty())
        handled(paths.size());
}

void ClearDetail::on_clear_clicked()
{
    if (working_)
        return;
    std::vector<std::tuple<int, int, int>> chosen;
    int expected = 0;
    for (int row = 0; row < table_->rowCount(); ++row) {
        const QTableWidgetItem* first = table_->item(row, 0);
        if (first && (first->flags() & Qt::ItemIsEnabled) && first->checkState() == Qt::Checked) {
            chosen.push_back(counts_[static_cast<std::size_t>(row)]);
            expected += std::max(0, std::get<2>(chosen.back()));
        }
    }
    if (chosen.empty())
        return;

    const int userId = AppContext::instance()->user.id;
    const std::string userFolder = std::to_string(userId);
    done_.store(0);
    total_.store(expected);
    setWorking(true);
    std::string err;
    // The dialog shows the progress itself and takes no click meanwhile
    // (setWorking); it stays movable and painted.
    const int rc = awaitTask(
        [&]() -> int {
            IDatabase* db = Singleton<sqlite>::instance();
            int before = 0;  // the questions of the rows cleared already
            for (const auto& [grade, term, count] : chosen) {
                std::vector<std::string> paths;
                const int result = db->clearDetails(userId, grade, term, paths, err);
                if (result != 0)
                    return result;
                // The count shown was read when the dialog opened; the rows
                // deleted now are the ones to go through.
                const int deleted = static_cast<int>(paths.size());
                total_.store(total_.load() - std::max(0, count) + deleted);
                // A folder that a remaining row names stays.
                removeFoldersOfDeleted(*db, userFolder, paths, [&](std::size_t handled) {
                    const int now = before + static_cast<int>(handled);
                    done_.store(now);
                    if (onStep_)
                        onStep_(now);
                });
                before += deleted;
                done_.store(before);
            }
            return 0;
        },
        err, BusyDialog::OwnWindow);
    setWorking(false);
    if (rc == 0) {
        accept();
        return;
    }
    QMessageBoxBase::information(this, QStringLiteral("提示"), QString::fromUtf8(err.c_str()));
}
