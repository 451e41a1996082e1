#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "ui/QDialogBase.h"

class IDatabase;
class QCloseEvent;
class QLabel;
class QProgressBar;
class QPushButton;
class QTableWidget;
class QTimer;

// The dialog "清理": deletes, in one go, every question of the ticked grades
// and terms together with the questions' folders. The current grade and term
// cannot be ticked.
//
// While it works the dialog shows how far it has come (a bar and
// "正在清理：已清理 N / M 道题目"), its table, 清理, 取消 and the title bar's
// buttons are inactive (drawn faded), and nothing closes it (Escape and a close of
// the window are refused): each ticked grade and term is cleared whole, its
// rows in one change of the database and then its folders.
class ClearDetail : public QDialogBase {
    Q_OBJECT
public:
    // counts: (grade id, term id, question count), one table row each.
    explicit ClearDetail(std::vector<std::tuple<int, int, int>> counts, QWidget* parent = nullptr);
    ~ClearDetail() override;

    QTableWidget* table() const { return table_; }
    QProgressBar* progressBar() const { return bar_; }
    QLabel* progressLabel() const { return progressLabel_; }
    QPushButton* clearButton() const { return clearButton_; }
    QPushButton* cancelButton() const { return cancelButton_; }
    bool working() const { return working_; }

    // Called on the worker after each question the clean-up has handled,
    // with the questions handled so far (tests hold the work there).
    void setOnStep(std::function<void(int)> onStep) { onStep_ = std::move(onStep); }

    // The words under the bar: "正在清理：已清理 N / M 道题目".
    static QString progressText(int done, int total);

    // Removes the folder item/<userFolder>/<path> (relative to the working
    // directory) with everything in it. Only a plain folder name is taken; a
    // link, the folder itself or one inside it, is removed itself, never what
    // it points to.
    static void removeQuestionFolder(const std::string& userFolder, const std::string& path);

    // After the rows naming `paths` were deleted: removes each folder
    // item/<userFolder>/<path> (removeQuestionFolder) that no remaining row,
    // of any user, names: a row whose path resolves to the same folder, or,
    // for a save's folder (a UUID), a row naming it as 清理缓存 reads a
    // damaged path (rowless::namedFolders). Two rows may name one folder (an
    // old notebook, a restored archive): the row that stays keeps its files.
    // When the
    // remaining rows cannot be read nothing is removed; a folder left without
    // a row goes with 清理缓存. Blocks on the database and the disk.
    // `handled`, when given, is called after each path is dealt with (its
    // folder removed or kept) with the number of paths dealt with so far;
    // it ends at paths.size().
    static void removeFoldersOfDeleted(IDatabase& db, const std::string& userFolder,
                                       const std::vector<std::string>& paths,
                                       const std::function<void(std::size_t)>& handled = {});

    void reject() override;

public slots:
    void on_clear_clicked();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void setWorking(bool on);
    void showProgress();

    std::vector<std::tuple<int, int, int>> counts_;
    QTableWidget* table_;
    QLabel* progressLabel_;
    QProgressBar* bar_;
    QPushButton* clearButton_;
    QPushButton* cancelButton_;
    QTimer* progressTimer_;
    bool working_ = false;
    // Written by the worker, read by the window's timer.
    std::atomic<int> done_{0};
    std::atomic<int> total_{0};
    std::function<void(int)> onStep_;
};
