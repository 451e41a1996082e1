/*
 * Builds the title bar's row of icon, title and five buttons, and routes every click through one
 * QButtonGroup keyed by the Button ids to buttonClicked. buttonClicked acts on the parent widget
 * only when that widget is a top-level window, then emits button_clicked. setButtons only hides
 * and shows buttons; the group and its ids stay fixed. eventFilter copies the watched widget's
 * title and icon into the labels, and the mouse handlers hand a left-button drag to the
 * WindowDragger.
 */
#include "ui/QTitleBar.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QDialog>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>

#include "ui/StyledPaint.h"

namespace {

// NoFocus means a click on a title bar button leaves the keyboard focus on the dialog's own
// widget, such as a message box's default button. The Maximum horizontal policy keeps each button
// at its style-sheet size while the title label takes the spare width.
QPushButton* makeButton(QWidget* parent, const char* name, const QString& tip)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setToolTip(tip);
    button->setFocusPolicy(Qt::NoFocus);
    button->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    return button;
}

}  // namespace

QTitleBar::QTitleBar(QWidget* parent) : QWidget(parent)
{
    iconLabel_ = new QLabel(this);
    iconLabel_->setObjectName(QStringLiteral("IconLabel"));
    iconLabel_->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    iconLabel_->setScaledContents(true);
    titleLabel_ = new QLabel(this);
    titleLabel_->setObjectName(QStringLiteral("titleLabel"));

    closeButton_ = makeButton(this, "closeButton", QStringLiteral("关闭"));
    maximizeButton_ = makeButton(this, "maximizeButton", QStringLiteral("最大化"));
    minimizeButton_ = makeButton(this, "minimizeButton", QStringLiteral("最小化"));
    setButton_ = makeButton(this, "setButton", QStringLiteral("设置"));
    helpButton_ = makeButton(this, "helpButton", QStringLiteral("帮助"));

    // Left to right the row holds the icon, then the title (stretch 1), then help, settings,
    // minimize, maximize and close. A hidden button leaves no gap in the layout.
    auto* layout = new QHBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(5, 0, 0, 0);
    layout->addWidget(iconLabel_);
    layout->addWidget(titleLabel_, 1);
    layout->addWidget(helpButton_);
    layout->addWidget(setButton_);
    layout->addWidget(minimizeButton_);
    layout->addWidget(maximizeButton_);
    layout->addWidget(closeButton_);

    // The ids given here are the Button values, so idClicked delivers the same number that
    // buttonClicked switches on and button_clicked reports.
    group_ = new QButtonGroup(this);
    group_->addButton(closeButton_, Close);
    group_->addButton(maximizeButton_, Maximize);
    group_->addButton(minimizeButton_, Minimize);
    group_->addButton(setButton_, Settings);
    group_->addButton(helpButton_, Help);
    connect(group_, &QButtonGroup::idClicked, this, &QTitleBar::buttonClicked);

    setButtons(kDefaultButtons);
}

QTitleBar::~QTitleBar() = default;

// Each button's visibility is its own bit tested alone. For example, mask 5 (close | minimize)
// shows just those two; higher bits are kept in mask_ but show nothing.
void QTitleBar::setButtons(int mask)
{
    closeButton_->setVisible(mask & kCloseBit);
    maximizeButton_->setVisible(mask & kMaximizeBit);
    minimizeButton_->setVisible(mask & kMinimizeBit);
    setButton_->setVisible(mask & kSettingsBit);
    helpButton_->setVisible(mask & kHelpBit);
    mask_ = mask;
}

void QTitleBar::setButtonsEnabled(bool on)
{
    // Hidden buttons change too, so a later setButtons shows them already in this state.
    for (QAbstractButton* button : group_->buttons())
        button->setEnabled(on);
    buttonsEnabled_ = on;
}

void QTitleBar::setNormalSize(int width, int height)
{
    normalWidth_ = width;
    normalHeight_ = height;
}

void QTitleBar::setMaximized(bool on)
{
    // Only a change of state acts, so a repeated call neither resizes the window again nor
    // re-centres a window that has been moved.
    if (on == maximized_)
        return;
    QWidget* window = dialog();
    const QRect area = platform::primaryAvailableGeometry();
    const int w = area.width();
    const int h = area.height();
    // Within the free area, which starts below or beside a panel of the
    // desktop where there is one.
    if (on) {
        if (window) {
            window->move(area.topLeft());
            window->resize(w, h);
        }
        maximized_ = true;
    } else {
        if (window) {
            // Restoring centres the size last given to setNormalSize. For example, a free area at
            // (0, 40) of 1920 x 1000 and a normal size of 800 x 600 give (560, 240).
            window->move(area.x() + (w - normalWidth_) / 2, area.y() + (h - normalHeight_) / 2);
            window->resize(normalWidth_, normalHeight_);
        }
        maximized_ = false;
    }
}

void QTitleBar::buttonClicked(int id)
{
    QWidget* window = dialog();
    if (!window || !window->isWindow())
        return;  // embedded in another widget: the buttons do nothing
    switch (id) {
    case Close:
        // A dialog closes through reject(), so its override decides the result, as in a message
        // box's Closed answer; any other window just closes.
        if (auto* d = qobject_cast<QDialog*>(window))
            d->reject();  // ends a running exec() with 0
        else
            window->close();
        break;
    case Maximize: setMaximized(!maximized_); break;
    case Minimize: window->showMinimized(); break;
    default: break;
    }
    // The signal is emitted for every id after the action, so Settings and Help act only through
    // it.
    emit button_clicked(id);
}

bool QTitleBar::eventFilter(QObject* watched, QEvent* event)
{
    // Returning true consumes title and icon changes, so the watched widget does not receive them;
    // every other event passes on.
    if (!watched || !watched->isWidgetType())
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    switch (event->type()) {
    case QEvent::WindowTitleChange: titleLabel_->setText(widget->windowTitle()); return true;
    case QEvent::WindowIconChange:
        // The icon is drawn at the label's current size, in its normal, off state.
        iconLabel_->setPixmap(widget->windowIcon().pixmap(iconLabel_->size(), QIcon::Normal, QIcon::Off));
        return true;
    default: return false;
    }
}

void QTitleBar::mousePressEvent(QMouseEvent* event)
{
    QWidget* window = dialog();
    // Only a left press on a top-level window starts the dragger; if the dragger then reports
    // dragging, the press is accepted so the later moves arrive here.
    if (event->button() == Qt::LeftButton && window && window->isWindow()) {
        dragger_.press(window, event->globalPos());
        if (dragger_.isDragging()) {
            // No system move here: keep the press so the moves come to us.
            event->accept();
            return;
        }
    }
    // The system moves the window (or nothing to do): let the dialog see the
    // press as well.
    event->ignore();
}

void QTitleBar::mouseMoveEvent(QMouseEvent* event)
{
    // Moves count only while dragging with the left button still held; otherwise the base handler
    // gets them.
    if (dragger_.isDragging() && (event->buttons() & Qt::LeftButton)) {
        dragger_.move(event->globalPos());
        event->accept();
        return;
    }
    QWidget::mouseMoveEvent(event);
}

void QTitleBar::mouseReleaseEvent(QMouseEvent* event)
{
    // The dragger is released on any button's release, whether or not it was dragging.
    dragger_.release();
    QWidget::mouseReleaseEvent(event);
}

void QTitleBar::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Deliberately nothing: a double click neither maximizes nor drags.
    event->accept();
}

void QTitleBar::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    paintStyledBackground(this);
}
