#pragma once

#include <QObject>

#include <functional>

class QWidget;
class QWindow;

// Holds the program's other windows still for a small window that must not
// grab the keyboard or the mouse (so that an input method's candidate window,
// another program, can still be clicked), and reports when the user turns to
// one of them.
//
// While started, every input the window system sends to a window of the
// program that is not `owner`, one of its child windows (its menus) or a
// tooltip is kept away, as an application-modal window keeps it away: mouse,
// wheel, keys, touch, tablet and close requests. A mouse, touch or tablet
// press among them calls `onOutside` as well. Their shortcuts are kept away
// too, application-wide ones included, whatever window has the keys (Qt's
// shortcut map matches the window system's keys before they are sent): they
// do not fire. Other input the program sends itself passes. Presses on other
// programs' windows are not seen at all.
//
// The window system may also make another window of the program the active
// one without a press (the keyboard's window switching): its keys would be
// held while its shortcuts, which the window system matches before any key
// is sent, still fire. So that activation calls `onOutside` too, once the
// owner (or a window of its own) has been the active window since start():
// an activation still on its way from before the owner showed counts for
// nothing. Activating another program's window (the focus leaves the
// program) calls nothing.
//
// The owner is expected to be exec'd without blocking the other windows
// (see textinputDialog), so that their presses reach the program. GUI
// thread only.
class OutsideInput : public QObject {
public:
    OutsideInput(QWidget* owner, std::function<void()> onOutside);
    ~OutsideInput() override;

    // Starts or stops watching the application's events; both may repeat.
    void start();
    void stop();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The event goes to the owner, a window of its own or a tooltip.
    bool isOwners(QObject* target) const;
    // The window system made `window` (null: none of the program) active.
    void activated(QWindow* window);

    QWidget* owner_;
    std::function<void()> onOutside_;
    bool started_ = false;
    bool ownerWasActive_ = false;
    QMetaObject::Connection focusWatch_;
};
