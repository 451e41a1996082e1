/*
 * Runs the feedback dialog. Plain text of 10 to 200 characters and the machine's MAC address are
 * sent to the service through addSuggest, once a picture code from VerificationCodeLabel matches.
 * textChanged keeps a counter of the characters left and disables the submit button while the text
 * is too long. The click checks the length again, compares the code and fetches the address before
 * sending. The dialog closes with accept() only after the service confirms.
 */
#include "service/UserSuggestion.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

#include "core/Utils.h"
#include "service/ServiceCall.h"
#include "service/VerificationCodeLabel.h"
#include "service/httpUtil.h"
#include "ui/QMessageBoxBase.h"

namespace {
// Limits in QString length, that is UTF-16 units, so each Chinese character counts as one.
const int kMaxLength = 200;
const int kMinLength = 10;
}  // namespace

UserSuggestion::UserSuggestion(QWidget* parent) : QDialogBase(parent)
{
    setWindowTitle(QStringLiteral("意见反馈"));
    QVBoxLayout* layout = new QVBoxLayout();
    layout->setContentsMargins(1, 1, 1, 1);

    counter_ = new QLabel(QStringLiteral("我要反馈：（200）"), this);
    counter_->setObjectName(QStringLiteral("label_counter"));
    counter_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    textEdit_ = new QTextEdit(this);
    textEdit_->setObjectName(QStringLiteral("textEdit_suggest"));
    // The feedback is sent as plain text: a paste takes only the words, and
    // pictures and links that pasted HTML names are never loaded.
    textEdit_->setAcceptRichText(false);
    textEdit_->setPlaceholderText(
        QStringLiteral("建议您填写电话和留言，将有助于我们尽快解决您提出的问题，并及时与您沟通。"));
    codeEdit_ = new QLineEdit(this);
    codeEdit_->setObjectName(QStringLiteral("lineEdit_code"));
    codeEdit_->setMaxLength(4);
    codeLabel_ = new VerificationCodeLabel(this);
    codeLabel_->setMinimumWidth(100);
    codeLabel_->setMinimumHeight(30);
    commit_ = new QPushButton(QStringLiteral("提交"), this);
    commit_->setObjectName(QStringLiteral("btnCommit"));

    QHBoxLayout* bottom = new QHBoxLayout();
    bottom->setContentsMargins(5, 5, 5, 5);
    bottom->addWidget(codeLabel_);
    bottom->addWidget(codeEdit_);
    bottom->addStretch();
    bottom->addWidget(commit_);

    layout->addWidget(counter_);
    layout->addWidget(textEdit_);
    layout->addLayout(bottom);
    addLayout(layout);

    connect(textEdit_, &QTextEdit::textChanged, this, &UserSuggestion::textChanged);
    connect(commit_, &QPushButton::clicked, this, &UserSuggestion::btnCommit_clicked);
}

void UserSuggestion::textChanged()
{
    // For 215 characters remaining is -15, the label shows the excess of 15 and submitting is
    // disabled; at exactly 200 remaining is 0 and submitting stays enabled.
    const int remaining = kMaxLength - textEdit_->toPlainText().length();
    if (remaining < 0)
        counter_->setText(QStringLiteral("内容太长：（已超出%1)").arg(-remaining));
    else
        counter_->setText(QStringLiteral("我要反馈：（%1)").arg(remaining));
    commit_->setEnabled(remaining >= 0);
}

void UserSuggestion::btnCommit_clicked()
{
    const QString text = textEdit_->toPlainText();
    // Too-long text returns without a message, since the counter already reports it and
    // textChanged has disabled the button.
    if (text.length() < kMinLength) {
        QMessageBoxBase::information(this, QStringLiteral("提示"), QStringLiteral("内容太短"));
        return;
    }
    if (text.length() > kMaxLength)
        return;
    // An exact comparison with the code the label holds; a wrong code leaves the dialog open for
    // another try.
    if (codeEdit_->text() != codeLabel_->codeText()) {
        QMessageBoxBase::information(this, QStringLiteral("提示"), QStringLiteral("验证码不正确"));
        return;
    }
    std::string mac;
    // A nonzero result is taken as failure, and nothing is sent.
    if (getMacAddress(mac) != 0) {
        QMessageBoxBase::information(this, QStringLiteral("提示"), QStringLiteral("获取mac错误"));
        return;
    }

    const std::string suggest = text.toStdString();
    const ServiceReply reply = callService(QStringLiteral("反馈"), [mac, suggest](httpUtil& client, std::string& msg) {
        return client.addSuggest(mac, suggest, msg);
    });
    if (!reply.ok()) {
        // The text stays for another try.
        QMessageBoxBase::information(this, QStringLiteral("提示"), reply.failure);
        return;
    }
    QMessageBoxBase::information(this, QStringLiteral("提示"), QStringLiteral("反馈成功"));
    accept();
}
