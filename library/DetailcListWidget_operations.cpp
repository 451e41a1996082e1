// The question list's operations: ticks and selection, the context menu,
// the bulk changes, the exports and the two windows of the capture layer.

#include <QCheckBox>
#include <QContextMenuEvent>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>

#include <algorithm>

#include "capture/question/TextLimits.h"
#include "core/AppContext.h"
#include "core/Format.h"
#include "core/Settings.h"
#include "core/Sqlite.h"
#include "export/QExportDialog.h"
#include "library/ClearDetail.h"
#include "library/DetailcListWidget.h"
#include "library/MoveSubject.h"
#include "library/QuestionWindows.h"
#include "ui/AwaitTask.h"
#include "ui/Modal.h"
#include "ui/QMessageBoxBase.h"

// The buttons, the select-all box and the table must already exist when this runs, because every
// one of these members starts as null.
void DetailcListWidget::setupOperations()
{
    connect(btnImport, &QPushButton::clicked, this, &DetailcListWidget::btnImport_clicked);
    connect(btnExport, &QPushButton::clicked, this, &DetailcListWidget::btnExport_clicked);
    connect(checkSelectAll, &QCheckBox::stateChanged, this, &DetailcListWidget::select_all_stateChanged);
    connect(tableWidget, &QTableWidget::itemDoubleClicked, this, &DetailcListWidget::itemDoubleClicked);
}

// Ticks in column 0 take precedence over the selection. With rows 1 and 3 ticked, the result is
// {1, 3} whatever is selected, since the loop walks the rows in order.
std::vector<int> DetailcListWidget::targetRows() const
{
    std::vector<int> rows;
    for (int r = 0; r < tableWidget->rowCount(); ++r) {
        const QTableWidgetItem* check = tableWidget->item(r, 0);
        if (check && check->checkState() == Qt::Checked)
            rows.push_back(r);
    }
    if (!rows.empty())
        return rows;
    // With nothing ticked, the selected rows are used instead, sorted so that callers can treat
    // back() as the largest row.
    for (const QModelIndex& index : tableWidget->selectionModel()->selectedRows())
        rows.push_back(index.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

// This does no bounds check, so every row must be below pageDetails.size(). Callers either pass
// rows that createContextMenu already vetted or filter them first.
std::vector<int> DetailcListWidget::idsOf(const std::vector<int>& rows) const
{
    std::vector<int> ids;
    for (const int r : rows)
        ids.push_back(pageDetails[static_cast<size_t>(r)].id);
    return ids;
}

// A partial state leaves the ticks untouched; otherwise every row's check item is set to match the
// box, and rows already in that state are skipped.
void DetailcListWidget::select_all_stateChanged(int state)
{
    if (state == Qt::PartiallyChecked)
        return;
    const Qt::CheckState wanted = state == Qt::Checked ? Qt::Checked : Qt::Unchecked;
    for (int r = 0; r < tableWidget->rowCount(); ++r) {
        QTableWidgetItem* check = tableWidget->item(r, 0);
        if (check && check->checkState() != wanted)
            check->setCheckState(wanted);
    }
}

// Because targetRows is sorted, checking rows.back() vets every target row. For example, a page of
// 5 questions with row 7 selected gives 7 >= 5, so the result is null. The menu is parented to the
// list, and the caller deletes it.
QMenu* DetailcListWidget::createContextMenu()
{
    const std::vector<int> rows = targetRows();
    const int questions = static_cast<int>(pageDetails.size());
    if (questions == 0 || rows.empty() || rows.back() >= questions)
        return nullptr;
    auto* menu = new QMenu(this);
    // Each entry's triggered signal runs the given slot on the list.
    const auto add = [&](const QString& text, void (DetailcListWidget::*slot)()) {
        connect(menu->addAction(text), &QAction::triggered, this, slot);
    };
    add(QStringLiteral("预览"), &DetailcListWidget::menu_open_triggered);
    add(QStringLiteral("删除"), &DetailcListWidget::menu_delete_triggered);
    menu->addSeparator();
    add(QStringLiteral("设置为已掌握"), &DetailcListWidget::menu_mastered_triggered);
    add(QStringLiteral("修改题目来源"), &DetailcListWidget::menu_source_triggered);
    add(QStringLiteral("修改备注"), &DetailcListWidget::menu_remark_triggered);
    add(QStringLiteral("移动到..."), &DetailcListWidget::menu_move_triggered);
    menu->addSeparator();
    add(QStringLiteral("导出选中项"), &DetailcListWidget::menu_export_triggered);
    add(QStringLiteral("导出全部"), &DetailcListWidget::menu_exportAll_triggered);
    return menu;
}

void DetailcListWidget::contextMenuEvent(QContextMenuEvent* event)
{
    // No menu means no question to act on, so the event is left unaccepted.
    QMenu* menu = createContextMenu();
    if (!menu)
        return;
    menu->exec(event->globalPos());
    delete menu;
    event->accept();
}

// change runs inside awaitTask, which fills err when it fails. On success the page is reloaded and
// redrawn, so the rows show the changed data.
bool DetailcListWidget::applyChange(const std::function<int(std::string&)>& change)
{
    std::string err;
    const int rc = awaitTask([&change, &err] { return change(err); }, err);
    if (rc != 0) {
        QMessageBoxBase::information(this, QStringLiteral("提示"), QString::fromUtf8(err.c_str()));
        return false;
    }
    loadData();
    show_detail();
    return true;
}

// The item is ignored; the viewer always opens on the current row, so a stale or out-of-page row
// does nothing.
void DetailcListWidget::itemDoubleClicked(QTableWidgetItem*)
{
    const int row = tableWidget->currentRow();
    if (row < 0 || row >= static_cast<int>(pageDetails.size()))
        return;
    const QuestionWindows::ViewerRunner& run = QuestionWindows::instance().runViewer;
    if (!run)
        return;  // the viewer is not part of this program
    // The runner gets the page itself and the row, a callback that reloads the list, and one that
    // reports moves to another row through rowChanged.
    run(
        &pageDetails, row,
        [this] {
            loadData();
            show_detail();
        },
        [this](int moved) { emit rowChanged(moved); });
}

void DetailcListWidget::menu_open_triggered()
{
    // A null item is fine here because itemDoubleClicked reads only currentRow.
    itemDoubleClicked(nullptr);
}

void DetailcListWidget::menu_delete_triggered()
{
    const std::vector<int> rows = targetRows();
    // Questions with state 0 are counted as not mastered, and that count appears in the
    // confirmation.
    const auto notMastered = std::count_if(rows.begin(), rows.end(),
                                           [this](int r) { return pageDetails[static_cast<size_t>(r)].state == 0; });
    const QString question = QStringLiteral("是否将这%1道题目删除？其中%2道题目为未掌握")
                                 .arg(static_cast<int>(rows.size()))
                                 .arg(static_cast<int>(notMastered));
    // The dialog defaults to No, and anything but 1 cancels.
    if (QMessageBoxBase::question(this, QStringLiteral("题目删除"), question, QMessageBoxBase::Default::No) != 1)
        return;
    // The ids and folders are gathered before the change runs, because applyChange reloads
    // pageDetails afterwards.
    const std::vector<int> ids = idsOf(rows);
    std::vector<std::string> folders;
    for (const int r : rows)
        folders.push_back(pageDetails[static_cast<size_t>(r)].detail_path);
    const std::string userFolder = AppContext::instance()->user_folder;
    applyChange([&](std::string& err) {
        IDatabase* db = Singleton<sqlite>::instance();
        const int result = db->deleteDetails(ids, err);
        // A folder that a remaining row names stays.
        if (result == 0)
            ClearDetail::removeFoldersOfDeleted(*db, userFolder, folders);
        return result;
    });
}

void DetailcListWidget::menu_mastered_triggered()
{
    const std::vector<int> rows = targetRows();
    const QString question = QStringLiteral("是否将这%1项更改为已掌握？").arg(static_cast<int>(rows.size()));
    if (QMessageBoxBase::question(this, QStringLiteral("更改确认"), question) != 1)
        return;
    const std::vector<int> ids = idsOf(rows);
    // State 1 is what this list treats as mastered.
    applyChange([&](std::string& err) { return Singleton<sqlite>::instance()->setDetailsState(ids, 1, err); });
}

void DetailcListWidget::changeText(const QString& title, const QString& label,
                                   int (IDatabase::*write)(std::vector<int>, std::string, std::string&), int maxLength)
{
    QInputDialog input(this, Qt::Dialog | Qt::WindowCloseButtonHint);
    input.setInputMode(QInputDialog::TextInput);
    input.setWindowTitle(title);
    input.setLabelText(label);
    // No longer than the question's form takes, so that the form shows and
    // saves what is written here as it is.
    if (auto* line = input.findChild<QLineEdit*>())
        line->setMaxLength(maxLength);
    input.setTextValue(QString());
    if (modal::exec(input) != QDialog::Accepted)
        return;
    // The targets are read after the input closes, so they reflect the ticks and selection at that
    // moment.
    const std::vector<int> rows = targetRows();
    const QString text = input.textValue().left(maxLength);
    const QString question = QStringLiteral("是否将这%1项更改为 %2？").arg(static_cast<int>(rows.size())).arg(text);
    if (QMessageBoxBase::question(this, QStringLiteral("更改确认"), question) != 1)
        return;
    const std::vector<int> ids = idsOf(rows);
    const std::string value = text.toUtf8().toStdString();
    // write is an IDatabase member pointer, so the same path serves both source and remark.
    applyChange([&](std::string& err) { return (Singleton<sqlite>::instance()->*write)(ids, value, err); });
}

void DetailcListWidget::menu_source_triggered()
{
    changeText(QStringLiteral("修改题目来源"), QStringLiteral("请输入题目来源"), &IDatabase::setDetailsSource,
               textlimits::kSource);
}

void DetailcListWidget::menu_remark_triggered()
{
    changeText(QStringLiteral("修改备注"), QStringLiteral("请输入备注"), &IDatabase::setDetailsRemark,
               textlimits::kRemark);
}

void DetailcListWidget::menu_move_triggered()
{
    // The target rows are taken before the dialog, and the details are copied so the loop does not
    // read pageDetails, which applyChange replaces on success.
    const std::vector<int> rows = targetRows();
    MoveSubject dialog(nullptr);
    if (modal::exec(dialog) != 1)
        return;
    int grade = 0, term = 0, subject = 0;
    dialog.getTarget(grade, term, subject);
    std::vector<_detail_t> moving;
    for (const int r : rows)
        moving.push_back(pageDetails[static_cast<size_t>(r)]);
    applyChange([&](std::string& err) {
        IDatabase* db = Singleton<sqlite>::instance();
        int moved = 0;
        for (const _detail_t& d : moving) {
            // Each move is its own transaction: those before a failure stay,
            // and the pupil is told so.
            const int result = db->moveDetail(d.id, d.user_id, grade, term, subject, err);
            if (result != 0) {
                // As a worked example, 5 questions with a failure on the third give "已移动 2 道题目，其余
                // 3 道没有移动：" followed by the reason. A failure on the first leaves err as the
                // database gave it.
                if (moved > 0) {
                    // What did move is saved: the refusal's "not saved" would
                    // say otherwise, so only its reason follows.
                    const std::string notSaved = "本次修改没有保存：";
                    if (err.compare(0, notSaved.size(), notSaved) == 0)
                        err.erase(0, notSaved.size());
                    err = format("已移动 {0} 道题目，其余 {1} 道没有移动：", moved,
                                 static_cast<int>(moving.size()) - moved) +
                          err;
                }
                return result;
            }
            ++moved;
        }
        return 0;
    });
}

void DetailcListWidget::openExportDialog(const std::vector<_detail_t>& list, const QString& title)
{
    // export_style defaults to 0 when the setting is absent.
    const int style = getIniValue<int>(QStringLiteral("export_style"), 0);
    const AppContext* ctx = AppContext::instance();
    // The dialog keeps a pointer to list; this is valid because the dialog runs modally and is
    // destroyed before this function returns.
    QExportDialog dialog(&list, ctx->grade, ctx->term, ctx->subject, nullptr);
    dialog.setWindowTitle(style != 0 ? title + QStringLiteral("(旧版)") : title);
    // A dialog that is not ready is never shown, and nothing is reported.
    if (dialog.isReady())
        modal::exec(dialog);
}

void DetailcListWidget::menu_export_triggered()
{
    std::vector<int> ids;
    // Rows past the page's questions are dropped; if none remain, nothing is exported.
    for (const int r : targetRows()) {
        if (r < static_cast<int>(pageDetails.size()))
            ids.push_back(pageDetails[static_cast<size_t>(r)].id);
    }
    if (ids.empty())
        return;
    // The page holds the texts as its cells show them: the export reads the
    // questions whole.
    std::vector<_detail_t> list;
    std::string err;
    const int rc = awaitTask(
        [&list, &ids, &err] {
            IDatabase* db = Singleton<sqlite>::instance();
            // The first read that fails stops the loop with -1, so a partly filled list is never
            // exported.
            for (const int id : ids) {
                _detail_t whole;
                if (db->readDetail(id, whole, err) != 0)
                    return -1;
                list.push_back(std::move(whole));
            }
            return 0;
        },
        err);
    if (rc != 0) {
        QMessageBoxBase::information(this, QStringLiteral("提示"), QString::fromUtf8(err.c_str()));
        return;
    }
    openExportDialog(list, QStringLiteral("导出选中项"));
}

void DetailcListWidget::menu_exportAll_triggered()
{
    std::string err;
    int count = 0;
    // The count fixes how many pages are read. For example, 45 questions give offsets 0, 20 and
    // 40, which is three reads.
    if (queryCount(count, err) != 0) {
        QMessageBoxBase::information(this, QStringLiteral("提示"), QString::fromUtf8(err.c_str()));
        return;
    }
    std::vector<_detail_t> list;
    for (int offset = 0; offset < count; offset += kPageSize) {
        std::vector<_detail_t> page;
        // Any failed page aborts the whole export, so a partial list is never shown.
        if (queryPage(offset, page, err, Texts::Whole) != 0) {
            QMessageBoxBase::information(this, QStringLiteral("提示"), QString::fromUtf8(err.c_str()));
            return;
        }
        list.insert(list.end(), page.begin(), page.end());
    }
    // An empty filter, or rows that vanished between the count and the reads, opens no dialog.
    if (list.empty())
        return;
    openExportDialog(list, QStringLiteral("导出全部"));
}

void DetailcListWidget::btnExport_clicked()
{
    // The button and the menu entry share one path.
    menu_exportAll_triggered();
}

void DetailcListWidget::btnImport_clicked()
{
    // Without a capture runner nothing opens, but the list still reloads.
    if (const std::function<void()>& run = QuestionWindows::instance().runCapture)
        run();
    loadData();
    show_detail();
}
