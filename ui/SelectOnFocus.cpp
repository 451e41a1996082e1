#include "ui/SelectOnFocus.h"

#include <QEvent>
#include <QFocusEvent>
#include <QLineEdit>
#include <QObject>

namespace {

// A click gives the focus on the button's press, and the line edit then
// puts its cursor where the press was: the text is selected on the release
// that ends that click.
class SelectAllFilter : public QObject {
public:
    explicit SelectAllFilter(QLineEdit* edit) : QObject(edit), edit_(edit) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != edit_)
            return false;
        switch (event->type()) {
        case QEvent::FocusIn: {
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            clickPending_ = reason == Qt::MouseFocusReason;
            if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason)
                edit_->selectAll();
            break;
        }
        case QEvent::MouseButtonRelease:
            if (clickPending_ && !edit_->hasSelectedText())
                edit_->selectAll();
            clickPending_ = false;
            break;
        case QEvent::FocusOut: clickPending_ = false; break;
        default: break;
        }
        return false;
    }

private:
    QLineEdit* edit_;
    bool clickPending_ = false;
};

}  // namespace

void selectAllOnFocus(QLineEdit* edit)
{
    edit->installEventFilter(new SelectAllFilter(edit));
}
