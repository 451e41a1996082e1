/*
 * Shows a worker's Progress in a small window and turns the pupil's wish to stop into
 * Progress::cancelled. The constructor builds the labels, the bar and 取消, then starts a 50 ms
 * timer whose update() copies Progress::permille into the bar, so no signal ever comes from the
 * worker. 取消, Escape (reject) and the title bar's close all end in cancel(), which sets the flag
 * at most once; setCancellable(false) and finish() make it do nothing.
 */
#include "tools/backup/ProgressWindow.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "tools/backup/Progress.h"
#include "ui/LiteralText.h"

namespace {

// Wide enough for a dated archive name ("错题本备份-20261211-204512.zip")
// and small enough for any screen the notebook runs on, at 150 % too.
constexpr int kWidth = 440;
// Elide width of the archive name: 440 − 48 = 392 px.
constexpr int kNameWidth = kWidth - 48;

// The bar in the accent colour of the program's style.
const char* const kBarStyle =
    "QProgressBar { border: 1px solid #b8c6d4; border-radius: 3px; background: #f7f9fb; color: #2f3b47;"
    " text-align: center; min-height: 20px; }"
    "QProgressBar::chunk { background-color: #4a7fb5; }";

}  // namespace

// No parent, so the window stands alone; progress_ is a reference, so the Progress must outlive
// the window.
ProgressWindow::ProgressWindow(const QString& title, const QString& doing, const QString& archiveName,
                               Progress& progress)
    : QDialogBase(nullptr), progress_(progress)
{
    setObjectName(QStringLiteral("backupProgress"));
    setButtons(QTitleBar::kCloseBit);
    setWindowTitle(title);
    buildContent(doing, archiveName);
    resize(kWidth, sizeHint().height());
    setMinimumWidth(kWidth);

    // Parented to the window, so it is deleted with it; polling stands in for signals because
    // Progress holds only atomics.
    timer_ = new QTimer(this);
    timer_->setInterval(50);
    connect(timer_, &QTimer::timeout, this, &ProgressWindow::update);
    timer_->start();
}

ProgressWindow::~ProgressWindow() = default;

void ProgressWindow::buildContent(const QString& doing, const QString& archiveName)
{
    doingLabel_ = new QLabel(doing, this);
    QFont bigger = doingLabel_->font();
    // The heading is 15 % larger: a 9 pt font becomes 10.35 pt.
    bigger.setPointSizeF(bigger.pointSizeF() * 1.15);
    doingLabel_->setFont(bigger);

    // A long name is shortened in its middle; the whole name is the tip.
    nameLabel_ = new QLabel(this);
    nameLabel_->setTextFormat(Qt::PlainText);
    nameLabel_->setText(nameLabel_->fontMetrics().elidedText(archiveName, Qt::ElideMiddle, kNameWidth));
    nameLabel_->setToolTip(plainToolTip(archiveName));

    bar_ = new QProgressBar(this);
    // The range matches permille(), and %p% shows it as a percentage: 537 of 1000 is shown as 53%.
    bar_->setRange(0, 1000);
    bar_->setValue(0);
    bar_->setFormat(QStringLiteral("%p%"));
    bar_->setStyleSheet(QLatin1String(kBarStyle));

    cancelButton_ = new QPushButton(QStringLiteral("取消"), this);
    cancelButton_->setObjectName(QStringLiteral("cancelButton"));
    // Not auto-default, so pressing Enter never triggers a cancel.
    cancelButton_->setAutoDefault(false);
    connect(cancelButton_, &QPushButton::clicked, this, &ProgressWindow::cancel);

    auto* layout = new QVBoxLayout;
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(10);
    layout->addWidget(doingLabel_);
    layout->addWidget(nameLabel_);
    layout->addWidget(bar_);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(cancelButton_);
    layout->addLayout(row);
    addLayout(layout);
}

void ProgressWindow::setCancellable(bool on)
{
    cancellable_ = on;
    // Once a cancel has been asked for, the button stays disabled even when on is true.
    cancelButton_->setEnabled(on && !progress_.cancelled.load());
}

void ProgressWindow::setDoing(const QString& doing)
{
    doingLabel_->setText(doing);
}

void ProgressWindow::finish()
{
    // The bar is updated once more before the timer stops, so it shows the worker's last value;
    // finished_ turns later close and cancel requests into no-ops.
    update();
    finished_ = true;
    timer_->stop();
    hide();
}

void ProgressWindow::reject()
{
    cancel();
}

void ProgressWindow::closeEvent(QCloseEvent* event)
{
    // QDialog's own close would reject, which here means 取消.
    event->ignore();
    if (!finished_)
        cancel();
}

void ProgressWindow::cancel()
{
    // Does nothing after finish, while not cancellable, or when a cancel was already asked for.
    if (finished_ || !cancellable_ || progress_.cancelled.load())
        return;
    progress_.cancelled.store(true);
    cancelButton_->setEnabled(false);
    doingLabel_->setText(QStringLiteral("正在取消…"));
}

void ProgressWindow::update()
{
    bar_->setValue(progress_.permille());
}
