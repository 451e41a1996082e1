/*
 * Builds the action bar's four buttons in one group, laid out after a stretch so they sit at the
 * right edge. It routes both their clicks and the F1, F2 and Return shortcuts through the group's
 * idClicked signal. Each choice first goes out as btn_clicked and then reaches group_clicked. In
 * mode 1, group_clicked swaps the upper-half choices for the lower-half one and back, unless
 * keepArrangement was called while btn_clicked was handled. setMode picks which buttons show, and
 * reset brings back mode 1's first-half choices.
 */
#include "capture/cutter/showRectWidget.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPushButton>
#include <QShortcut>

namespace {

QPushButton* makeButton(QWidget* parent, const QString& text)
{
    auto* button = new QPushButton(text, parent);
    // Without focus a button never takes the keyboard, so a click leaves focus where it was.
    button->setFocusPolicy(Qt::NoFocus);
    button->setObjectName(QStringLiteral("showRectBtn"));
    button->setMinimumHeight(35);
    button->setMinimumWidth(100);
    return button;
}

}  // namespace

showRectWidget::showRectWidget(QWidget* parent) : QWidget(parent)
{
    setupButtons();
    setupLayout();
    setCursor(Qt::ArrowCursor);
    setupShortcuts();
    // Starts in mode 0, so the upper and lower buttons are hidden until setMode(1).
    setMode(0);
}

showRectWidget::~showRectWidget() = default;

void showRectWidget::setupButtons()
{
    btnUpper_ = makeButton(this, QStringLiteral("抽取上半题"));
    btnLower_ = makeButton(this, QStringLiteral("抽取下半题"));
    btnAppend_ = makeButton(this, QStringLiteral("接上一题(F2)"));
    btnNew_ = makeButton(this, QStringLiteral("新建题目"));

    group_ = new QButtonGroup(this);
    group_->addButton(btnAppend_, 0);
    group_->addButton(btnUpper_, 1);
    group_->addButton(btnLower_, 2);
    group_->addButton(btnNew_, 3);
    // The cutter composes first; then the bar rearranges its buttons.
    connect(group_, &QButtonGroup::idClicked, this, &showRectWidget::btn_clicked);
    connect(group_, &QButtonGroup::idClicked, this, &showRectWidget::group_clicked);
}

void showRectWidget::setupLayout()
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addStretch();
    layout->addWidget(btnAppend_);
    layout->addWidget(btnUpper_);
    layout->addWidget(btnLower_);
    layout->addWidget(btnNew_);
}

void showRectWidget::setupShortcuts()
{
    const struct {
        int key;
        void (showRectWidget::*slot)();
    } keys[] = {
        {Qt::Key_F1, &showRectWidget::Shortcut1},
        {Qt::Key_F2, &showRectWidget::Shortcut2},
        {Qt::Key_Return, &showRectWidget::Shortcut4},
    };
    for (const auto& k : keys) {
        auto* shortcut = new QShortcut(QKeySequence(k.key), this);
        // One activation per press, so a held key does not repeat a choice.
        shortcut->setAutoRepeat(false);
        connect(shortcut, &QShortcut::activated, this, k.slot);
    }
}

QPushButton* showRectWidget::button(int id) const
{
    switch (id) {
    case 0: return btnAppend_;
    case 1: return btnUpper_;
    case 2: return btnLower_;
    case 3: return btnNew_;
    // Any id outside 0 to 3 gives nullptr.
    default: return nullptr;
    }
}

void showRectWidget::setMode(int mode)
{
    // A mode other than 0 or 1 is stored but leaves the buttons as they were.
    mode_ = mode;
    if (mode == 0) {
        btnUpper_->hide();
        btnLower_->hide();
        btnAppend_->show();
        btnNew_->show();
        btnNew_->setText(QStringLiteral("新建题目(F1)"));
    } else if (mode == 1) {
        btnUpper_->show();
        btnLower_->hide();
        btnAppend_->hide();
        btnNew_->show();
        btnNew_->setText(QStringLiteral("新建题目(Enter)"));
    }
}

void showRectWidget::keepArrangement()
{
    keepArrangement_ = true;
}

void showRectWidget::group_clicked(int index)
{
    // The flag is read and cleared together, so a refusal holds back only the choice being handled
    // and the next one rearranges again.
    const bool keep = keepArrangement_;
    keepArrangement_ = false;
    if (mode_ == 0 || keep)
        return;
    // In mode 1, choosing 1 leaves only 抽取下半题 shown; choosing 2 brings back 抽取上半题 and 新建题目; ids 0
    // and 3 change nothing.
    if (index == 1) {
        btnUpper_->hide();
        btnLower_->show();
        btnNew_->hide();
    } else if (index == 2) {
        btnUpper_->show();
        btnLower_->hide();
        btnNew_->show();
    }
}

void showRectWidget::reset()
{
    // Mode 0 never rearranges its buttons, so there is nothing to restore.
    if (mode_ == 0)
        return;
    btnUpper_->show();
    btnLower_->hide();
    btnNew_->show();
}

// Each shortcut acts exactly as a click of its button, and only while the
// bar is visible.
void showRectWidget::Shortcut1()
{
    if (isVisible() && mode_ != 1)
        emit group_->idClicked(3);
}

void showRectWidget::Shortcut2()
{
    if (isVisible() && mode_ != 1)
        emit group_->idClicked(0);
}

void showRectWidget::Shortcut3()
{
    if (isVisible() && mode_ != 0)
        emit group_->idClicked(!btnUpper_->isHidden() ? 1 : 2);
}

void showRectWidget::Shortcut4()
{
    if (isVisible() && mode_ != 0)
        emit group_->idClicked(3);
}
