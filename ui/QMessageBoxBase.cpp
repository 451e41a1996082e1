#include "ui/QMessageBoxBase.h"

#include "platform/ProgramDocument.h"
#include "ui/BoxText.h"
#include "ui/Modal.h"
#include "ui/ScreenFit.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kMargin = 12;
constexpr int kMinimumContentWidth = 272;
// The widest a line of text grows before it is broken: a line that still
// reads at a glance.
constexpr int kReadableWidth = 560;
// A text size larger than the rest of the box needs, to measure the rest.
constexpr int kProbeSide = 400;

}  // namespace

QMessageBoxBase::QMessageBoxBase(QWidget* parent, const QString& title, const QString& text, int kind,
                                 Qt::TextFormat format, Default byDefault)
    : QDialogBase(nullptr), kind_(kind)
{
    setButtons(QTitleBar::kCloseBit);
    setWindowTitle(title);

    iconLabel_ = new QLabel(this);
    const QPixmap informationIcon(QStringLiteral(":/Lorvane/Resources/information.png"));
    const QPixmap questionIcon(QStringLiteral(":/Lorvane/Resources/question.png"));
    iconLabel_->setPixmap(kind != Information ? questionIcon : informationIcon);
    iconLabel_->setFixedSize(60, 60);

    textLabel_ = new QLabel(this);
    textLabel_->setTextFormat(Qt::PlainText);
    textLabel_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    textLabel_->setWordWrap(false);

    firstButton_ = new QPushButton(this);
    secondButton_ = new QPushButton(QStringLiteral("否"), this);
    if (kind == Information) {
        firstButton_->setText(QStringLiteral("确定"));
        secondButton_->hide();
    } else {
        firstButton_->setText(QStringLiteral("是"));
    }
    connect(firstButton_, &QPushButton::clicked, this, &QDialog::accept);
    // 否 is an answer of its own; reject() stands for closing without one.
    connect(secondButton_, &QPushButton::clicked, this, [this] { done(0); });
    makeDefault(kind == Question && byDefault == Default::No ? secondButton_ : firstButton_);

    auto* layout = new QVBoxLayout;
    auto* body = new QHBoxLayout;
    body->addWidget(iconLabel_);
    body->addWidget(textLabel_);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(firstButton_);
    row->addWidget(secondButton_);
    layout->addLayout(body);
    layout->addLayout(row);
    // The text keeps clear of the window's edges, and a short text still
    // gets a box of a size that reads as a window of its own (the layout
    // still widens the box for a longer text).
    layout->setContentsMargins(kMargin, kMargin, kMargin + kMargin / 2, kMargin);
    body->setSpacing(kMargin);
    layout->addItem(new QSpacerItem(kMinimumContentWidth, 0, QSizePolicy::Minimum, QSizePolicy::Fixed));
    addLayout(layout);
    showText(text, format, screenfit::availableArea(parent ? parent->window() : this));

    QApplication::beep();
}

QMessageBoxBase::~QMessageBoxBase() = default;

QSize QMessageBoxBase::sizeHint() const
{
    return QSize(100, 50);
}

void QMessageBoxBase::reject()
{
    done(kind_ == Question ? Closed : 0);
}

QSize QMessageBoxBase::sizeAroundText()
{
    textLabel_->setFixedSize(kProbeSide, kProbeSide);
    layout()->activate();
    const QSize around = minimumSizeHint() - QSize(kProbeSide, kProbeSide);
    textLabel_->setMinimumSize(0, 0);
    textLabel_->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    return around;
}

// The text takes at most what the screen's free area leaves beside the icon
// and above the buttons, so the whole box, its buttons with it, fits on the
// screen. Plain text is broken into lines and cut here; the program's rich
// text (a few words in bold) wraps in the label at the same width.
void QMessageBoxBase::showText(const QString& text, Qt::TextFormat format, const QRect& area)
{
    textLabel_->ensurePolished();
    const QMargins margins = textLabel_->contentsMargins();
    const int inset = 2 * textLabel_->margin();
    const QSize around = sizeAroundText() +
                         QSize(margins.left() + margins.right() + inset, margins.top() + margins.bottom() + inset);
    const QSize room(std::min(kReadableWidth, area.width() - around.width()), area.height() - around.height());
    if (format == Qt::RichText)
        showRichText(text, room);
    else
        showPlainText(text, room, area);
}

void QMessageBoxBase::showPlainText(const QString& text, const QSize& fullRoom, const QRect& area)
{
    textLabel_->setTextFormat(Qt::PlainText);
    // A font whose lines measure taller than their spacing says still
    // leaves the box too high: fewer lines then.
    QSize room = fullRoom;
    for (int attempt = 0; attempt < 3; ++attempt) {
        textLabel_->setText(boxtext::fitted(text, textLabel_->font(), room));
        layout()->activate();
        const int excess = minimumSizeHint().height() - area.height();
        if (excess <= 0 || area.isEmpty())
            break;
        room.rheight() -= excess;
    }
}

void QMessageBoxBase::showRichText(const QString& text, const QSize& room)
{
    textLabel_->setTextFormat(Qt::RichText);
    textLabel_->setWordWrap(true);
    textLabel_->setText(text);
    platform::ProgramDocument document;
    document.setDefaultFont(textLabel_->font());
    document.setHtml(text);
    const int width = std::max(1, std::min(room.width(), static_cast<int>(std::ceil(document.idealWidth()))));
    textLabel_->setFixedSize(width, std::min(textLabel_->heightForWidth(width), std::max(1, room.height())));
}

// The focused button is the one Enter presses; the other stays a click (or
// Tab and Enter) away.
void QMessageBoxBase::makeDefault(QPushButton* button)
{
    button->setDefault(true);
    button->setFocus();
}

int QMessageBoxBase::run(QWidget* parent, const QString& title, const QString& text, int kind, Qt::TextFormat format,
                         Default byDefault)
{
    // Built in full (its text laid out) also when the box is only logged,
    // so that children of tests lay their boxes out as a pupil sees them.
    return modal::message(
        kind, title, text, format == Qt::RichText,
        [&](bool run) {
            // A process without widgets (a tool's child) logs its box unbuilt.
            if (!run && !qobject_cast<QApplication*>(QCoreApplication::instance()))
                return 0;
            QMessageBoxBase box(parent, title, text, kind, format, byDefault);
            return run ? box.exec() : 0;
        },
        kind == Question && byDefault == Default::No ? 0 : 1);
}

int QMessageBoxBase::information(QWidget* parent, const QString& title, const QString& text)
{
    return run(parent, title, text, Information, Qt::PlainText);
}

int QMessageBoxBase::informationRich(QWidget* parent, const QString& title, const QString& richText)
{
    return run(parent, title, richText, Information, Qt::RichText);
}

int QMessageBoxBase::question(QWidget* parent, const QString& title, const QString& text, Default byDefault)
{
    return run(parent, title, text, Question, Qt::PlainText, byDefault);
}
