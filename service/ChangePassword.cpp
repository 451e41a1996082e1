/*
 * Builds a password-change dialog with three password fields. On the change button it checks the
 * input, then sends digests of the old and new passwords for the current user through callService.
 * The dialog closes accepted only when the service reports success. A refusal, whether local or
 * from the service, is shown in a message box and leaves the dialog open with the fields as typed.
 */
#include "service/ChangePassword.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/AppContext.h"
#include "service/AccountFields.h"
#include "service/PasswordDigest.h"
#include "service/ServiceCall.h"
#include "service/httpUtil.h"
#include "ui/QMessageBoxBase.h"

ChangePassword::ChangePassword(QWidget* parent) : QDialogBase(parent)
{
    setWindowTitle(QStringLiteral("修改密码"));
    QVBoxLayout* layout = new QVBoxLayout();
    QFormLayout* form = new QFormLayout();
    form->setContentsMargins(10, 10, 10, 10);
    oldPassword_ = makePasswordField(this, "lineEdit_old");
    newPassword_ = makePasswordField(this, "lineEdit_new");
    confirmation_ = makePasswordField(this, "lineEdit_confirm");
    form->addRow(QStringLiteral("原密码："), oldPassword_);
    form->addRow(QStringLiteral("新密码："), newPassword_);
    form->addRow(QStringLiteral("新密码确认："), confirmation_);

    QDialogButtonBox* buttons = new QDialogButtonBox(this);
    buttons->setContentsMargins(10, 10, 10, 10);
    buttons->addButton(QStringLiteral("修改"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    // The accepted signal runs the checks instead of closing the dialog; accept() is called only
    // after the service succeeds.
    connect(buttons, &QDialogButtonBox::accepted, this, &ChangePassword::on_pushButton_change_password_clicked);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    layout->addLayout(form);
    layout->addWidget(buttons);
    addLayout(layout);
}

void ChangePassword::on_pushButton_change_password_clicked()
{
    const QString oldText = oldPassword_->text();
    const QString newText = newPassword_->text();
    const QString confirmText = confirmation_->text();
    QString refusal;
    // The checks run in this order and only the first failure is reported: an old password of five
    // characters gives the too-short message even when the confirmation also differs.
    if (oldText.isEmpty())
        refusal = QStringLiteral("原密码不能为空");
    else if (oldText.length() < 6)
        refusal = QStringLiteral("原密码不能短于6位");
    else if (newText.isEmpty())
        refusal = QStringLiteral("新密码不能为空");
    else if (newText.length() < 6)
        refusal = QStringLiteral("新密码不能短于6位");
    else if (confirmText != newText)
        refusal = QStringLiteral("两次密码输入不一致");
    if (!refusal.isEmpty()) {
        QMessageBoxBase::information(this, QStringLiteral("提示"), refusal);
        return;
    }

    const int id = AppContext::instance()->user.id;
    // The passwords go out as getMd5 digests, turned into std::string so the lambda captures
    // copies by value for callService's worker.
    const std::string oldDigest = getMd5(oldText).toStdString();
    const std::string newDigest = getMd5(newText).toStdString();
    const ServiceReply reply =
        callService(QStringLiteral("新密码"), [id, oldDigest, newDigest](httpUtil& client, std::string& msg) {
            return client.changePassword(id, oldDigest, newDigest, msg);
        });
    if (!reply.ok()) {
        QMessageBoxBase::information(this, QStringLiteral("提示"), reply.failure);
        return;
    }
    QMessageBoxBase::information(this, QStringLiteral("提示"), QStringLiteral("修改密码成功"));
    accept();
}
