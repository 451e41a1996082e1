/*
 * Drives a phone-verification group of widgets. It enables the send button for an 11-character
 * number, makes a four-digit code locally and asks the service to text it. It then locks the
 * number and starts a timer whose timeout runs timeSlot_ each second. showMark and refusal compare
 * what the pupil types with the last code made.
 */
#include "service/SmsCode.h"

#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <utility>

#include "service/ServiceCall.h"
#include "service/httpUtil.h"
#include "ui/QMessageBoxBase.h"

namespace {
const char kSendText[] = "获取验证码";
}  // namespace

SmsCode::SmsCode(QWidget* owner, QLineEdit* phone, QPushButton* send, std::function<void()> timeSlot)
    : owner_(owner), phone_(phone), send_(send), timeSlot_(std::move(timeSlot))
{
}

void SmsCode::phoneChanged(const QString& text)
{
    // Length only: any 11 characters enable sending, and send checks the same length again.
    send_->setEnabled(text.length() == 11);
}

void SmsCode::send()
{
    const QString phone = phone_->text();
    if (phone.length() != 11) {
        QMessageBoxBase::information(owner_, QStringLiteral("提示"), QStringLiteral("手机号太短"));
        return;
    }
    // Seeded from the current second; four rand() digits then give a code from 0000 to 9999, for
    // example 0, 7, 3, 9 giving "0739".
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    char digits[16];
    std::snprintf(digits, sizeof digits, "%d%d%d%d", std::rand() % 10, std::rand() % 10, std::rand() % 10,
                  std::rand() % 10);
    // Stored before the call, so a failed send still replaces the previous code.
    code_ = digits;

    const std::string number = phone.toStdString();
    const std::string code = code_;
    const ServiceReply reply = callService(QStringLiteral("验证码"), [number, code](httpUtil& client, std::string& msg) {
        return client.sendSMS(number, code, msg);
    });
    if (!reply.ok()) {
        QMessageBoxBase::information(owner_, QStringLiteral("提示"), reply.failure);
        return;
    }
    phone_->setReadOnly(true);
    send_->setEnabled(false);
    countdown_ = 60;
    // The timer is made once and reused, so a second send does not connect the slot twice.
    if (!timer_) {
        timer_ = new QTimer(owner_);
        QObject::connect(timer_, &QTimer::timeout, owner_, timeSlot_);
    }
    timer_->start(1000);
}

void SmsCode::tick()
{
    // Shows 60 down to 1, one per tick, then restores the button text and stops; the number field
    // stays read-only.
    if (countdown_ > 0) {
        send_->setText(QString::number(countdown_));
        --countdown_;
        return;
    }
    send_->setText(QString::fromUtf8(kSendText));
    send_->setEnabled(true);
    if (timer_)
        timer_->stop();
}

bool SmsCode::showMark(QLabel* mark, const QString& typed) const
{
    // Fewer or more than four characters clear the mark and count as no match.
    if (typed.length() != 4) {
        mark->clear();
        return false;
    }
    const bool match = !code_.empty() && typed == QString::fromStdString(code_);
    const QPixmap picture(match ? QStringLiteral(":/Lorvane/Resources/state_0.png")
                                : QStringLiteral(":/Lorvane/Resources/state_1.png"));
    mark->setPixmap(picture.scaledToWidth(24, Qt::SmoothTransformation));
    return match;
}

QString SmsCode::refusal(const QString& typedCode) const
{
    const QString phone = phone_->text();
    if (phone.isEmpty())
        return QStringLiteral("手机号不能为空");
    if (phone.length() != 11)
        return QStringLiteral("手机号太短");
    if (code_.empty())
        return QStringLiteral("验证码不能为空");
    if (typedCode != QString::fromStdString(code_))
        return QStringLiteral("验证码不正确");
    return QString();
}
