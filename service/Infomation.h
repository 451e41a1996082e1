#pragma once

#include <QDialog>
#include <QString>

#include <string>
#include <vector>

#include "platform/WindowSystem.h"

class QDialogButtonBox;
class QLabel;
class QRect;
class QTextBrowser;
class QVBoxLayout;

// A small frameless message: a title (plain text), lines of the web
// service's rich text (UTF-8, as the service sends them; shown as
// service/NoticeText.h rebuilds them: the words, bold and italic, and http
// and https links, which open in the system browser), and up to two
// buttons. However many and long the lines and the title, it shows what
// NoticeText.h bounds them to, in one read-only text view that wraps a line
// at the dialog's width, between words and, in a word wider than that,
// between its characters. The dialog fits the free area of its screen
// (at most about 560 px of text wide): lines higher than the room left
// beside the title and the buttons scroll in the view, and the count of the
// lines left out ("……（另有N行未显示）") stands below the view, always in
// sight. exec() gives 1 when the accept button was pressed. A press
// anywhere on it drags the window.
class Infomation : public QDialog {
    Q_OBJECT
public:
    Infomation(const std::string& title, const std::vector<std::string>& lines, QString acceptText, QString rejectText,
               QWidget* parent = nullptr);
    ~Infomation() override;

protected:
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void addTitle(const std::string& title);
    void addLines(const std::vector<std::string>& lines);
    void addButtons(const QString& acceptText, const QString& rejectText);
    // Sizes the dialog and its text view to `area` (a screen's free area).
    void fitInto(const QRect& area);

    QVBoxLayout* layout_ = nullptr;
    QString titleText_;
    QLabel* title_ = nullptr;
    QTextBrowser* lines_ = nullptr;
    QLabel* leftOut_ = nullptr;
    int idealWidth_ = 0;  // of the lines, unbroken
    QDialogButtonBox* buttons_ = nullptr;
    platform::WindowDragger dragger_;
};
