#include "ui/QMessageBoxBase.h"

#include "ui/Modal.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

#include <vector>

namespace {

constexpr int kMargin = 12;
constexpr int kMinimumContentWidth = 272;

}  // namespace

QMessageBoxBase::QMessageBoxBase(QWidget*, const QString& title, const QString& text, int kind) : QDialogBase(nullptr)
{
    setButtons(QTitleBar::kCloseBit);
    setWindowTitle(title);

    iconLabel_ = new QLabel(this);
    const QPixmap informationIcon(QStringLiteral(":/Lorvane/Resources/information.png"));
    const QPixmap questionIcon(QStringLiteral(":/Lorvane/Resources/question.png"));
    iconLabel_->setPixmap(kind != Information ? questionIcon : informationIcon);
    iconLabel_->setFixedSize(60, 60);

    textLabel_ = new QLabel(text, this);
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
    connect(secondButton_, &QPushButton::clicked, this, &QDialog::reject);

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

    QApplication::beep();
}

QMessageBoxBase::~QMessageBoxBase() = default;

QSize QMessageBoxBase::sizeHint() const
{
    return QSize(100, 50);
}

int QMessageBoxBase::run(QWidget* parent, const QString& title, const QString& text, int kind)
{
    return modal::message(kind, title, text, [&] {
        QMessageBoxBase box(parent, title, text, kind);
        return box.exec();
    });
}

int QMessageBoxBase::information(QWidget* parent, const QString& title, const QString& text)
{
    return run(parent, title, text, Information);
}

int QMessageBoxBase::question(QWidget* parent, const QString& title, const QString& text)
{
    return run(parent, title, text, Question);
}
