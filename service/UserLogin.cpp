/*
 * Runs the login dialog, a form with a phone number and a password. It checks the input locally,
 * then sends the phone and the digest getMd5 returns for the password to the service through
 * callService. A reply is accepted only when its user_type is 2. On success it saves the user id
 * in the settings and, when the remember box is ticked, the password enciphered into a fixed block
 * of 32 bytes. The register and forgotten-password buttons open their own modal dialogs and report
 * back through the error label, while emptied fields and the remember box write to the settings at
 * once.
 */
#include "service/UserLogin.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstring>

#include "core/SettingsKeys.h"
#include "service/AccountFields.h"
#include "service/DesCipher.h"
#include "service/PasswordDigest.h"
#include "service/UserPasswordReset.h"
#include "service/UserRegister.h"
#include "service/ServiceCall.h"
#include "service/httpUtil.h"
#include "ui/Modal.h"

namespace {
const unsigned char kCipherKey[] = "quillmore-xeb...";
// Every remembered password is stored as exactly this many enciphered bytes.
const int kBlockSize = 32;
}  // namespace

// Copies the password's UTF-8 bytes into a zero-filled block, so the unused tail, terminator
// included, stays zero, then enciphers the whole block in place with desEncrypt. A password of 31
// bytes fits (31 + 1 = 32); one of 32 bytes returns false. The limit counts bytes, not characters.
// On any failure out is left untouched and false is returned.
bool encipherRememberedPassword(const QString& password, QByteArray& out)
{
    const QByteArray bytes = password.toUtf8();
    // The bytes and their terminating zero must fit the block.
    if (bytes.size() + 1 > kBlockSize)
        return false;
    unsigned char block[kBlockSize] = {};
    std::memcpy(block, bytes.constData(), static_cast<size_t>(bytes.size()));
    if (desEncrypt(block, kBlockSize, kCipherKey) != 0)
        return false;
    out = QByteArray(reinterpret_cast<const char*>(block), kBlockSize);
    return true;
}

UserLogin::UserLogin(QWidget* parent) : QDialogBase(parent)
{
    setWindowTitle(QStringLiteral("用户登录"));

    // The 11 here matches the exact length on_btn_login_clicked demands of the phone number.
    userID_ = makeDigitField(this, "lineEdit_userID", 11);
    userID_->setPlaceholderText(QStringLiteral("手机号"));
    password_ = makePasswordField(this, "lineEdit_password", QStringLiteral("[a-zA-Z0-9-_.]+$"));
    password_->setPlaceholderText(QStringLiteral("密码"));
    QCheckBox* remember = new QCheckBox(QStringLiteral("记住密码"), this);
    remember->setObjectName(QStringLiteral("checkBox_remember"));
    remember_ = remember;
    error_ = new QLabel(this);
    error_->setObjectName(QStringLiteral("label_error"));
    // Rich text so the font tag showError wraps round the message takes effect; the label stays
    // hidden until the first error.
    error_->setTextFormat(Qt::RichText);
    error_->hide();

    QPushButton* login = new QPushButton(QStringLiteral("登录"), this);
    login->setObjectName(QStringLiteral("btn_login"));
    login->setDefault(true);
    QPushButton* registerButton = new QPushButton(QStringLiteral("注册"), this);
    registerButton->setObjectName(QStringLiteral("btn_register"));
    QPushButton* forget = new QPushButton(QStringLiteral("忘记密码"), this);
    forget->setObjectName(QStringLiteral("btn_forget_password"));

    QVBoxLayout* layout = new QVBoxLayout();
    layout->setContentsMargins(0, 0, 0, 0);
    QFormLayout* form = new QFormLayout();
    form->setContentsMargins(10, 10, 10, 10);
    form->addRow(QStringLiteral("手机号："), userID_);
    form->addRow(QStringLiteral("密码："), password_);
    QHBoxLayout* options = new QHBoxLayout();
    options->addWidget(remember);
    options->addStretch();
    options->addWidget(forget);
    form->addRow(QString(), options);
    form->addRow(QString(), error_);
    layout->addLayout(form);
    QHBoxLayout* bottom = new QHBoxLayout();
    bottom->setContentsMargins(10, 10, 10, 10);
    bottom->addWidget(registerButton);
    bottom->addStretch();
    bottom->addWidget(login);
    layout->addLayout(bottom);
    addLayout(layout);

    connect(login, &QPushButton::clicked, this, &UserLogin::on_btn_login_clicked);
    connect(registerButton, &QPushButton::clicked, this, &UserLogin::on_btn_register_clicked);
    connect(forget, &QPushButton::clicked, this, &UserLogin::on_btn_forget_password_clicked);
    // Each of these settings is written as soon as it changes, not only after a successful login.
    connect(remember, &QCheckBox::stateChanged, this, &UserLogin::stateChanged);
    connect(userID_, &QLineEdit::textChanged, this, &UserLogin::lineEdit_userID_textChanged);
    connect(password_, &QLineEdit::textChanged, this, &UserLogin::lineEdit_password_textChanged);
}

void UserLogin::showError(QString text)
{
    // The program's red around the text, which may be the service's.
    error_->setText(QStringLiteral("<font color=\"red\">") + text.toHtmlEscaped() + QStringLiteral("</font>"));
    error_->show();
}

// Checks run in order and stop at the first failure: an empty phone, a phone not exactly 11
// characters ("1381234" stops here), an empty password, then a password under 6 characters. The
// digest is computed before these checks but used only after them.
void UserLogin::on_btn_login_clicked()
{
    const QString userID = userID_->text();
    const QString password = password_->text();
    const QString digest = getMd5(password);
    const bool remember = remember_->isChecked();

    if (userID.isEmpty()) {
        showError(QStringLiteral("手机号不能为空"));
        return;
    }
    if (userID.length() != 11) {
        showError(QStringLiteral("手机号位数不对"));
        return;
    }
    if (password.isEmpty()) {
        showError(QStringLiteral("密码不能为空"));
        return;
    }
    if (password.length() < 6) {
        showError(QStringLiteral("密码太短"));
        return;
    }

    const std::string account = userID.toStdString();
    const std::string passwordDigest = digest.toStdString();
    // Filled by the lambda through its reference and read once callService returns; only the two
    // strings are copied into the lambda.
    _user_t received;
    const ServiceReply reply =
        callService(QStringLiteral("登录信息"), [account, passwordDigest, &received](httpUtil& client, std::string& msg) {
            return client.userLogin(account, passwordDigest, received, msg);
        });
    if (!reply.ok()) {
        showError(reply.failure);
        return;
    }
    httpUtil* client = Singleton<httpUtil>::instance();
    user = received;
    // Any user_type other than 2 is refused even though the service answered successfully.
    if (user.user_type != 2) {
        // The service handed out a token with the refused login: drop it.
        client->setToken(std::string());
        showError(QStringLiteral("无权限!非法登录"));
        return;
    }

    // Reached only after a permitted login; the id is saved whether or not the password is
    // remembered.
    setIniValue(ini::kUserId, userID);
    if (remember) {
        QByteArray stored;
        // A password too long for the stored block is simply not remembered.
        if (encipherRememberedPassword(password, stored))
            setIniValue(ini::kPassword, stored);
    }
    accept();
}

void UserLogin::on_btn_forget_password_clicked()
{
    // Built without a parent and prefilled with the typed phone; a result of 1, the value of
    // QDialog::Accepted, means the reset dialog called accept() after the service agreed.
    UserPasswordReset dialog(nullptr);
    dialog.setUserID(userID_->text());
    if (modal::exec(dialog) == 1) {
        password_->clear();
        showError(QStringLiteral("重置密码成功，默认密码704182"));
    }
}

void UserLogin::on_btn_register_clicked()
{
    // On a successful registration the new phone fills the id field and focus moves to the
    // password, ready for the first login.
    UserRegister dialog(nullptr);
    if (modal::exec(dialog) == 1) {
        userID_->setText(dialog.getUserID());
        password_->setFocus(Qt::OtherFocusReason);
        showError(QStringLiteral("注册成功，请登录"));
    }
}

// state is the Qt::CheckState value (0 unchecked, 2 checked), stored as it comes.
void UserLogin::stateChanged(int state)
{
    setIniValue(ini::kRememberPassword, state);
}

// Only an emptied field acts: the stored id and password are forgotten and the password field is
// cleared, which, if it held text, also runs lineEdit_password_textChanged.
void UserLogin::lineEdit_userID_textChanged(QString text)
{
    if (!text.isEmpty())
        return;
    setIniValue(ini::kUserId, QString());
    password_->clear();
    setIniValue(ini::kPassword, QVariant());
}

// Emptying the password drops the remembered one; any other edit leaves the settings alone.
void UserLogin::lineEdit_password_textChanged(QString text)
{
    if (text.isEmpty())
        setIniValue(ini::kPassword, QVariant());
}
