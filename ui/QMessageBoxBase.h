#pragma once

#include <QRect>
#include <QString>

#include "ui/QDialogBase.h"

class QLabel;
class QPushButton;

// The program's message box, on the dialog frame: an icon, the text and one
// ("确定") or two ("是" / "否") buttons; the title bar has only its close
// button. The box is always a top-level window of its own, whatever parent
// is given. Its text keeps a margin of 12 px or more from the edges, and the
// box is at least about 310 x 150 px, however short the text. However long
// the text, the box fits in the free area of the screen (of the parent's
// window, when given) with its buttons: lines wider than about 560 px are
// broken, and a text too high is cut after its last line that fits, with
// "……（另有N行未显示）" counting the lines left out (ui/BoxText.h).
//
//     QMessageBoxBase::information(this, "提示", QString::fromUtf8(err.c_str()));
//     if (QMessageBoxBase::question(this, "删除", "是否要从列表中删除?") == 1) ...
//
// The text is plain text, shown as the characters typed: "<b>", "&amp;" or
// "<img src=...>" in a file name, an error text or a database value shows as
// those characters, and nothing it names is read. Only the program's own
// rich text (a few words in bold) goes through informationRich, which lays
// it out as HTML; every piece from outside it embeds is escaped first
// (QString::toHtmlEscaped), and the document that measures it loads nothing
// but the program's own resources (platform/ProgramDocument.h).
//
// Every box runs through the modal seam (ui/Modal.h), so tests answer it
// with a ModalRecorder and child processes of tests log it instead.
class QMessageBoxBase : public QDialogBase {
    Q_OBJECT
public:
    enum Kind { Information = 0, Question = 1 };
    // question's answer when the box is closed without 是 or 否: Escape, the
    // title bar's close button, the desktop's close. A caller whose 否
    // throws work away treats it as "not decided" and goes back.
    enum { Closed = -1 };

    // The button Enter presses on a question. A question whose 是 throws
    // work away asks with No, so no key alone discards it.
    enum class Default { Yes, No };

    // kind 0: information ("确定"), kind 1: question ("是", "否"). The text
    // is laid out as HTML only with format Qt::RichText; any other format
    // shows it as plain text. The default button (确定, or the question's
    // `byDefault`) has the focus and wears the program style's mark of the
    // default (a frame of the accent colour); the mark moves with the focus
    // to the button Enter then presses.
    QMessageBoxBase(QWidget* parent, const QString& title, const QString& text, int kind,
                    Qt::TextFormat format = Qt::PlainText, Default byDefault = Default::Yes);
    ~QMessageBoxBase() override;

    // 1 for "确定", 0 when closed by the title bar.
    static int information(QWidget* parent, const QString& title, const QString& text);

    // 1 for "是", 0 for "否", Closed for Escape or the title bar's close
    // button (so "!= 1" reads every way but 是 as no).
    static int question(QWidget* parent, const QString& title, const QString& text, Default byDefault = Default::Yes);
    // information with the program's own rich text, whose pieces from
    // outside are escaped (toHtmlEscaped).
    static int informationRich(QWidget* parent, const QString& title, const QString& richText);

    QSize sizeHint() const override;

public slots:
    void reject() override;

private:
    static int run(QWidget* parent, const QString& title, const QString& text, int kind, Qt::TextFormat format,
                   Default byDefault = Default::Yes);
    // The box's size beyond its text label.
    QSize sizeAroundText();
    void showText(const QString& text, Qt::TextFormat format, const QRect& area);
    void showPlainText(const QString& text, const QSize& room, const QRect& area);
    void showRichText(const QString& text, const QSize& room);
    void makeDefault(QPushButton* button);

    int kind_;

    QLabel* iconLabel_;
    QLabel* textLabel_;
    QPushButton* firstButton_;
    QPushButton* secondButton_;
};
