#include "capture/editor/OutsideInput.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QShortcut>
#include <QWidget>
#include <QWindow>

#include <utility>

namespace {

enum class Kind { Other, Press, Held };

Kind kindOf(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::TouchBegin:
    case QEvent::TabletPress: return Kind::Press;
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::ContextMenu:
    case QEvent::Close: return Kind::Held;
    default: return Kind::Other;
    }
}

// The widget a window of the program shows, or null for a window that shows
// no widget.
QWidget* widgetOf(QObject* target)
{
    if (auto* widget = qobject_cast<QWidget*>(target))
        return widget;
    auto* window = qobject_cast<QWindow*>(target);
    if (!window)
        return nullptr;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->windowHandle() == window)
            return top;
    }
    return nullptr;
}

// The widget a shortcut belongs to (a QShortcut's widget, the first widget
// that shows a QAction), or `target` itself when it is no shortcut.
QObject* shortcutOwner(QObject* target)
{
    if (auto* shortcut = qobject_cast<QShortcut*>(target))
        return shortcut->parentWidget();
    if (auto* action = qobject_cast<QAction*>(target)) {
        const QList<QWidget*> shown = action->associatedWidgets();
        return shown.isEmpty() ? action->parentWidget() : shown.first();
    }
    return target;
}

}  // namespace

OutsideInput::OutsideInput(QWidget* owner, std::function<void()> onOutside)
    : owner_(owner), onOutside_(std::move(onOutside))
{
}

OutsideInput::~OutsideInput()
{
    stop();
}

void OutsideInput::start()
{
    if (started_ || !qApp)
        return;
    qApp->installEventFilter(this);
    started_ = true;
    QWindow* active = QGuiApplication::focusWindow();
    ownerWasActive_ = active && widgetOf(active) && isOwners(active);
    focusWatch_ = connect(qApp, &QGuiApplication::focusWindowChanged, this, &OutsideInput::activated);
}

void OutsideInput::stop()
{
    if (!started_)
        return;
    if (qApp)
        qApp->removeEventFilter(this);
    disconnect(focusWatch_);
    started_ = false;
}

void OutsideInput::activated(QWindow* window)
{
    if (!window || !widgetOf(window))
        return;  // another program's window, or none that shows the program's widgets
    if (isOwners(window)) {
        ownerWasActive_ = true;
        return;
    }
    if (ownerWasActive_ && onOutside_)
        onOutside_();
}

bool OutsideInput::isOwners(QObject* target) const
{
    QWidget* widget = widgetOf(target);
    if (!widget)
        return true;  // no window of the program's widgets: not ours to hold
    if (widget->window()->windowType() == Qt::ToolTip)
        return true;
    for (QWidget* w = widget; w; w = w->parentWidget()) {
        if (w == owner_)
            return true;
    }
    return false;
}

bool OutsideInput::eventFilter(QObject* watched, QEvent* event)
{
    // The shortcut map matches keys before they are sent and hands the
    // shortcut its event from the program itself.
    if (event->type() == QEvent::Shortcut)
        return !isOwners(shortcutOwner(watched));
    if (!event->spontaneous())
        return false;
    const Kind kind = kindOf(event->type());
    if (kind == Kind::Other || isOwners(watched))
        return false;
    if (event->type() == QEvent::Close)
        event->ignore();  // the window stays open
    if (kind == Kind::Press && onOutside_)
        onOutside_();
    return true;
}
