#pragma once

#include <QDialog>
#include <QString>

#include <string>
#include <vector>

#include "platform/WindowSystem.h"

class QLabel;
class QVBoxLayout;

// A small frameless message: a title (plain text), lines of the web
// service's rich text (UTF-8, as the service sends them; shown as
// service/NoticeText.h rebuilds them: the words, bold and italic, and http
// and https links, which open in the system browser), and up to two
// buttons. However many and long the lines and the title, it shows what
// NoticeText.h bounds them to, in one label. exec() gives 1 when the accept
// button was pressed. A press anywhere on it drags the window.
class Infomation : public QDialog {
    Q_OBJECT
public:
    Infomation(const std::string& title, const std::vector<std::string>& lines, QString acceptText, QString rejectText,
               QWidget* parent = nullptr);
    ~Infomation() override;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QVBoxLayout* layout_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* lines_ = nullptr;
    platform::WindowDragger dragger_;
};
