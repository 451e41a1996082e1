#pragma once

#include <QString>

#include "ui/QDialogBase.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;
struct Progress;

// The backup program's window while it packs or unpacks: what it does
// ("正在备份…" / "正在还原…"), the archive's file name, a bar that follows the
// worker's Progress, and 取消. The window is shown (not run modally) while
// the caller awaits the worker; it reads the progress every 50 ms.
//
// 取消 (also the title bar's close button and Escape) asks the worker to stop
// through Progress::cancelled and is then disabled, "正在取消…" shown. Once
// setCancellable(false) has been called (a restore at its swap) 取消 is
// disabled for good and the window cannot be closed by the pupil; finish()
// closes it.
//
// Its object name is "backupProgress" and its button's "cancelButton"
// (tests find them so).
class ProgressWindow : public QDialogBase {
    Q_OBJECT
public:
    // title: "备份" or "还原"; doing: "正在备份…" or "正在还原…".
    ProgressWindow(const QString& title, const QString& doing, const QString& archiveName, Progress& progress);
    ~ProgressWindow() override;

    void setCancellable(bool on);
    // Says what the program does now (a restore ending: "正在返回错题本…").
    void setDoing(const QString& doing);
    bool isCancellable() const { return cancellable_; }
    // Shows the final state of the bar and hides the window.
    void finish();

    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildContent(const QString& doing, const QString& archiveName);
    void cancel();
    void update();

    Progress& progress_;
    QLabel* doingLabel_;
    QLabel* nameLabel_;
    QProgressBar* bar_;
    QPushButton* cancelButton_;
    QTimer* timer_;
    bool cancellable_ = true;
    bool finished_ = false;
};
