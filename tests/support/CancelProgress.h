#pragma once

#include <QApplication>
#include <QProgressDialog>
#include <QTimer>

// Presses 取消 on the first progress window that shows, as a pupil does who
// will not wait. The timer belongs to owner (delete it to stop looking).
inline QTimer* cancelProgressOnceShown(QObject* owner)
{
    auto* press = new QTimer(owner);
    QObject::connect(press, &QTimer::timeout, [press] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (auto* progress = qobject_cast<QProgressDialog*>(window)) {
                progress->cancel();
                press->stop();
            }
        }
    });
    press->start(1);
    return press;
}
