/*
 * Drives the feedback, profile, password-change, account-deletion, registration, password-reset
 * and login dialogs against the scripted HTTP server that ServiceTest points the client at. Each
 * test builds a dialog, reaches its widgets by object name through child<>, sets texts or calls
 * the dialog's slots directly, then checks the message boxes captured by ModalRecorder, the
 * dialog's result, the requests the server received, and what ended up in Lorvane.ini, the local
 * database or AppContext. Nested dialogs are answered through whenShown, which must be set up
 * before the slot that opens them runs. Request bodies are parsed as JSON so passwords can be
 * compared with getMd5 digests.
 */
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include <json/json.h>

#include "ServiceFixture.h"
#include "core/AppContext.h"
#include "core/Settings.h"
#include "core/Sqlite.h"
#include "core/Utils.h"
#include "service/ChangePassword.h"
#include "service/PasswordDigest.h"
#include "service/UserInfomation.h"
#include "service/UserLogin.h"
#include "service/UserPasswordReset.h"
#include "service/UserRegister.h"
#include "service/UserSuggestion.h"
#include "service/UsrDelete.h"
#include "service/VerificationCodeLabel.h"
#include "ui/ModalRecorder.h"
#include "ui/QMessageBoxBase.h"

namespace {

// Finds a button of the dialog's QDialogButtonBox by its visible text, because these buttons are
// reached by caption rather than object name. The dialog is expected to contain a button box.
QPushButton* buttonBoxButton(QWidget* dialog, const QString& text)
{
    for (QAbstractButton* button : dialog->findChild<QDialogButtonBox*>()->buttons())
        if (button->text() == text)
            return qobject_cast<QPushButton*>(button);
    // With no match the test gets a non-fatal failure naming the text, and the caller receives
    // null.
    ADD_FAILURE() << text.toStdString();
    return nullptr;
}

// Parses a request body with jsoncpp. Parse errors are not reported here, so a bad body shows up
// only as failed field comparisons in the caller.
Json::Value parse(const std::string& body)
{
    Json::Value root;
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    reader->parse(body.data(), body.data() + body.size(), &root, nullptr);
    return root;
}

// The case-swapped form of a code (digits stay).
QString swapCase(const QString& code)
{
    // Case is swapped one character at a time, so "a3Bc" becomes "A3bC". A code made only of
    // digits comes back unchanged, and wrongCode relies on that.
    QString out;
    for (QChar c : code)
        out += c.isUpper() ? c.toLower() : c.toUpper();
    return out;
}

// A code of the same length that differs from the right one: its letters in
// the other case, or, for a code of digits only, another last digit (the
// code field takes four characters, so appending would not change it).
QString wrongCode(const QString& code)
{
    QString wrong = swapCase(code);
    // Only a digits-only code is unchanged by swapCase. In that case the last digit is replaced:
    // "1234" becomes "1230" and "1230" becomes "1231", so the result always differs in that
    // position. An empty code stays empty.
    if (wrong == code && !wrong.isEmpty())
        wrong[wrong.size() - 1] = wrong.back() == QLatin1Char('0') ? QLatin1Char('1') : QLatin1Char('0');
    return wrong;
}

// Resource pictures that the SMS-code mark shows for a matching and for a non-matching code.
// showsMark compares the mark's pixmap against these.
const char kRightMark[] = ":/Lorvane/Resources/state_0.png";
const char kWrongMark[] = ":/Lorvane/Resources/state_1.png";

// Whether the SMS-code mark shows that picture (scaled to a width of 24).
bool showsMark(QLabel* mark, const char* picture)
{
    // The expected image is scaled the same way as the mark's picture: to width 24 with smooth
    // scaling. The mark's image is then converted to the expected format, so a format difference
    // alone cannot break the pixel comparison. A picture that fails to load gives a null image and
    // returns false, so it cannot match an empty mark.
    const QImage expected = QPixmap(QString::fromLatin1(picture)).scaledToWidth(24, Qt::SmoothTransformation).toImage();
    return !expected.isNull() &&
           mark->pixmap(Qt::ReturnByValue).toImage().convertToFormat(expected.format()) == expected;
}

// Answers the next nested dialog run, which must be a T, with `work`; the
// dialog's result is what its exec() gives.
template <typename T>
void whenShown(ModalRecorder& modals, std::function<void(T*)> work)
{
    // The handler receives the intercepted QDialog. A dialog of any other class records a failure
    // and reports 0 (Rejected) to the code that ran it.
    modals.onDialog([work](QDialog& shown) {
        T* dialog = qobject_cast<T*>(&shown);
        if (!dialog) {
            ADD_FAILURE() << "unexpected dialog " << shown.metaObject()->className();
            return 0;
        }
        // work decides the outcome by calling accept() or reject(). Returning result() hands that
        // choice back as exec()'s value to the slot under test.
        work(dialog);
        return dialog->result();
    });
}

}  // namespace

using FeedbackTest = ServiceTest;

// Each case fills the text with that many copies of one CJK character. The label shows 200 minus
// the length: 9 characters give 191 and 200 give 0. Past 200 it switches to the overflow text with
// the excess, so 201 shows 1 and 230 shows 30. The commit button is enabled only up to 200
// characters.
TEST_F(FeedbackTest, CounterFollowsTheTextLength)
{
    UserSuggestion dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("意见反馈"));
    auto* counter = child<QLabel>(&dialog, "label_counter");
    auto* text = child<QTextEdit>(&dialog, "textEdit_suggest");
    auto* commit = child<QPushButton>(&dialog, "btnCommit");
    EXPECT_EQ(counter->text(), QStringLiteral("我要反馈：（200）"));

    const std::pair<int, QString> cases[] = {
        {0, QStringLiteral("我要反馈：（200)")},        {9, QStringLiteral("我要反馈：（191)")},
        {200, QStringLiteral("我要反馈：（0)")},        {201, QStringLiteral("内容太长：（已超出1)")},
        {230, QStringLiteral("内容太长：（已超出30)")},
    };
    for (const auto& c : cases) {
        text->setPlainText(QString(c.first, QChar(0x9519)));
        EXPECT_EQ(counter->text(), c.second) << c.first;
        EXPECT_EQ(commit->isEnabled(), c.first <= 200) << c.first;
    }
}

// Every case is refused before any request. Texts of 9 or 0 characters get the too-short box. 201
// characters get no box at all. A wrong or empty code with a valid 10-character text gets the
// wrong-code box.
TEST_F(FeedbackTest, RefusedSubmissionsSendNothing)
{
    ModalRecorder boxes;
    UserSuggestion dialog;
    auto* text = child<QTextEdit>(&dialog, "textEdit_suggest");
    auto* code = child<QLineEdit>(&dialog, "lineEdit_code");
    auto* label = dialog.findChild<VerificationCodeLabel*>();
    ASSERT_NE(label, nullptr);
    // Captured once, so every case can check that a refused submission did not redraw the picture
    // code.
    const QString right = label->codeText();

    struct Case {
        int length;
        QString typed;
        QString box;  // empty: no box
    };
    const Case cases[] = {
        {9, right, QStringLiteral("内容太短")},
        {0, right, QStringLiteral("内容太短")},
        {201, right, QString()},
        {10, wrongCode(right), QStringLiteral("验证码不正确")},
        {10, QString(), QStringLiteral("验证码不正确")},
    };
    for (const Case& c : cases) {
        boxes.clear();
        text->setPlainText(QString(c.length, QLatin1Char('a')));
        code->setText(c.typed);
        // The slot is called directly rather than by clicking. Over 200 characters the button is
        // disabled, and a click would never reach the checks under test.
        dialog.btnCommit_clicked();
        if (c.box.isEmpty()) {
            EXPECT_EQ(boxes.count(), 0);
        } else {
            ASSERT_EQ(boxes.count(), 1) << c.length;
            EXPECT_EQ(boxes.last().title, QStringLiteral("提示"));
            EXPECT_EQ(boxes.last().text, c.box);
        }
        // 0 is QDialog::Rejected, the initial result, so it shows the dialog was not accepted.
        EXPECT_EQ(dialog.result(), 0);
        // A failed check keeps the code.
        EXPECT_EQ(label->codeText(), right);
    }
    EXPECT_TRUE(server->requests().empty());
}

// Feedback sends the MAC address read from the network adapter. A nonzero getMacAddress return
// means this machine has none to read; then the dialog must show the MAC error box, send nothing,
// and the test stops there.
TEST_F(FeedbackTest, SendsTheTextWithTheAdapterAddress)
{
    std::string mac;
    const bool hasAdapter = getMacAddress(mac) == 0;
    // A stored address is not what feedback uses.
    setIniValue(QStringLiteral("mac"), QStringLiteral("FF-FF-FF-FF-FF-FF"));

    ModalRecorder boxes;
    UserSuggestion dialog;
    auto* label = dialog.findChild<VerificationCodeLabel*>();
    child<QTextEdit>(&dialog, "textEdit_suggest")->setPlainText(QStringLiteral("界面很好用，谢谢！请加打印"));
    child<QLineEdit>(&dialog, "lineEdit_code")->setText(label->codeText());

    // The first reply refuses with a nonzero returnCode. The dialog must show the server's
    // returnMsg, stay open and keep the text so the user can retry.
    server->setReply("/svc/addSuggest", 200, "{\"returnCode\":5,\"returnMsg\":\"提交太频繁\"}");
    dialog.btnCommit_clicked();
    if (!hasAdapter) {
        EXPECT_EQ(lastText(boxes), QStringLiteral("获取mac错误"));
        EXPECT_TRUE(server->requests().empty());
        return;
    }
    EXPECT_EQ(lastText(boxes), QStringLiteral("提交太频繁"));
    EXPECT_EQ(dialog.result(), 0);
    EXPECT_EQ(child<QTextEdit>(&dialog, "textEdit_suggest")->toPlainText(),
              QStringLiteral("界面很好用，谢谢！请加打印"));

    // Cleared so that the single request checked below is the accepted one.
    server->clearRequests();
    server->setReply("/svc/addSuggest", 200, "{\"returnCode\":0,\"returnMsg\":\"ok\"}");
    dialog.btnCommit_clicked();
    EXPECT_EQ(lastText(boxes), QStringLiteral("反馈成功"));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    const auto requests = server->requests();
    ASSERT_EQ(requests.size(), 1u);
    // The body carries the adapter MAC rather than the FF-FF-FF-FF-FF-FF stored in the ini, and
    // the text exactly as typed.
    const Json::Value body = parse(requests[0].body);
    EXPECT_EQ(body["mac"].asString(), mac);
    EXPECT_EQ(body["suggest"].asString(), "界面很好用，谢谢！请加打印");
}

TEST_F(FeedbackTest, CaptchaPressDrawsANewCode)
{
    UserSuggestion dialog;
    auto* label = dialog.findChild<VerificationCodeLabel*>();
    auto* code = child<QLineEdit>(&dialog, "lineEdit_code");
    EXPECT_EQ(label->noisePoints(), 400);
    EXPECT_EQ(code->maxLength(), 4);
    code->setText(QStringLiteral("ab"));

    // Digits, capitals and small letters only, four of them.
    bool changed = false;
    for (int i = 0; i < 5 && !changed; ++i) {
        const QString before = label->codeText();
        QTest::mouseClick(label, Qt::LeftButton);
        const QString after = label->codeText();
        ASSERT_EQ(after.size(), 4);
        for (QChar c : after)
            EXPECT_TRUE(c.isDigit() || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) << after.toStdString();
        changed = after != before;
    }
    EXPECT_TRUE(changed);
    EXPECT_EQ(code->text(), QStringLiteral("ab"));

    // Painting works at any size.
    label->resize(120, 40);
    QImage image(label->size(), QImage::Format_RGB32);
    // render() runs paintEvent into an off-screen image after a resize to a size other than the
    // designed one.
    label->render(&image);
    EXPECT_FALSE(image.isNull());
}

// Logs into the local sqlite database with a fixed account and overwrites its profile fields with
// known values. It then installs that user, and a folder named by the user id, in AppContext; the
// profile, password and deletion dialogs read the user from there.
class ProfileTest : public ServiceTest {
protected:
    void SetUp() override
    {
        ServiceTest::SetUp();
        std::string err;
        _user_t user;
        // login fills user from the local database. A nonzero return stops setup and prints the
        // error text.
        ASSERT_EQ(Singleton<sqlite>::instance()->login("lorvane", "704182", user, err), 0) << err;
        user.username = "小明";
        user.sex = 0;
        user.student_number = "2020-01";
        user.contact = "qq 1";
        ASSERT_EQ(Singleton<sqlite>::instance()->updateUser(user.id, user.username, user.sex, user.student_number,
                                                            user.contact, err),
                  0);
        AppContext::instance()->user = user;
        AppContext::instance()->user_folder = std::to_string(user.id);
    }

    // Reads the account back from the database, so tests see what a save actually wrote rather
    // than what AppContext holds.
    _user_t stored()
    {
        _user_t user;
        std::string err;
        EXPECT_EQ(Singleton<sqlite>::instance()->login("lorvane", "704182", user, err), 0) << err;
        return user;
    }
};

TEST_F(ProfileTest, FieldsShowTheUserAndSaveStaysHiddenWithoutEdits)
{
    UserInfomation dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("个人帐户"));
    EXPECT_EQ(child<QLineEdit>(&dialog, "lineEdit_name")->text(), QStringLiteral("小明"));
    EXPECT_EQ(child<QLineEdit>(&dialog, "lineEdit_number")->text(), QStringLiteral("2020-01"));
    EXPECT_EQ(child<QLineEdit>(&dialog, "lineEdit_contact")->text(), QStringLiteral("qq 1"));
    // The stored sex 0 checks radioButton_man. Both radio buttons carry icons. The save button
    // starts hidden until an edit.
    EXPECT_TRUE(child<QRadioButton>(&dialog, "radioButton_man")->isChecked());
    EXPECT_FALSE(child<QRadioButton>(&dialog, "radioButton_man")->icon().isNull());
    EXPECT_FALSE(child<QRadioButton>(&dialog, "radioButton_woman")->icon().isNull());
    EXPECT_EQ(child<QLineEdit>(&dialog, "lineEdit_name")->maxLength(), 20);
    EXPECT_TRUE(child<QPushButton>(&dialog, "pushButton_save")->isHidden());

    // Emptying a field is not an edit that shows the button.
    child<QLineEdit>(&dialog, "lineEdit_contact")->clear();
    EXPECT_TRUE(child<QPushButton>(&dialog, "pushButton_save")->isHidden());
}

// Names are simplified on save: outer spaces are dropped and inner runs collapse to one space, so
// "  王  小明 " is stored as "王 小明". Since radioButton_man is checked again at the end, the stored
// sex stays 0.
TEST_F(ProfileTest, SaveWritesSimplifiedTextsAndTheContext)
{
    UserInfomation dialog;
    auto* save = child<QPushButton>(&dialog, "pushButton_save");
    // The other sex and back again: the button stays, the stored sex is written.
    child<QRadioButton>(&dialog, "radioButton_woman")->click();
    EXPECT_FALSE(save->isHidden());
    child<QRadioButton>(&dialog, "radioButton_man")->click();
    EXPECT_FALSE(save->isHidden());

    child<QLineEdit>(&dialog, "lineEdit_name")->setText(QStringLiteral("  王  小明 "));
    child<QLineEdit>(&dialog, "lineEdit_number")->setText(QStringLiteral("007"));
    QTest::mouseClick(save, Qt::LeftButton);
    // After saving, the button hides again. The database and AppContext both carry the new texts,
    // and the untouched contact keeps its old value.
    EXPECT_TRUE(save->isHidden());

    const _user_t user = stored();
    EXPECT_EQ(user.username, "王 小明");
    EXPECT_EQ(user.sex, 0);
    EXPECT_EQ(user.student_number, "007");
    EXPECT_EQ(user.contact, "qq 1");
    EXPECT_EQ(AppContext::instance()->user.username, "王 小明");
    EXPECT_EQ(AppContext::instance()->user.student_number, "007");
}

TEST_F(ProfileTest, UnknownStoredSexIsKeptWhenSaving)
{
    std::string err;
    // The 5 is set only in AppContext; the database still holds 0. Neither radio button matches 5,
    // so neither is checked. Reading 5 back after saving shows the dialog takes the sex from
    // AppContext and writes it through unchanged instead of taking a radio button's value.
    AppContext::instance()->user.sex = 5;
    UserInfomation dialog;
    EXPECT_FALSE(child<QRadioButton>(&dialog, "radioButton_man")->isChecked());
    EXPECT_FALSE(child<QRadioButton>(&dialog, "radioButton_woman")->isChecked());
    child<QLineEdit>(&dialog, "lineEdit_contact")->setText(QStringLiteral("tel"));
    QTest::mouseClick(child<QPushButton>(&dialog, "pushButton_save"), Qt::LeftButton);
    EXPECT_EQ(stored().sex, 5);
    EXPECT_EQ(stored().contact, "tel");
}

using ChangePasswordTest = ProfileTest;

// Each case fails exactly one check and expects exactly one box. The checks run in this order: old
// password empty, old password under 6, new password empty, new password under 6, confirmation
// mismatch. The "abcde"-with-empty-new case shows the old-password checks come first. The mismatch
// check is case-sensitive ("newpwd" against "NEWPWD"). No case reaches the server.
TEST_F(ChangePasswordTest, ChecksInOrderThenSendsDigests)
{
    ModalRecorder boxes;
    ChangePassword dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("修改密码"));
    auto* oldField = child<QLineEdit>(&dialog, "lineEdit_old");
    auto* newField = child<QLineEdit>(&dialog, "lineEdit_new");
    auto* confirm = child<QLineEdit>(&dialog, "lineEdit_confirm");
    auto* change = buttonBoxButton(&dialog, QStringLiteral("修改"));

    struct Case {
        QString oldText, newText, confirmText, box;
    };
    const Case cases[] = {
        {"", "abcdef", "abcdef", "原密码不能为空"},
        {"abcde", "", "", "原密码不能短于6位"},
        {"abcdef", "", "", "新密码不能为空"},
        {"abcdef", "abcde", "abcde", "新密码不能短于6位"},
        {"abcdef", "newpwd", "NEWPWD", "两次密码输入不一致"},
    };
    for (const Case& c : cases) {
        oldField->setText(c.oldText);
        newField->setText(c.newText);
        confirm->setText(c.confirmText);
        boxes.clear();
        QTest::mouseClick(change, Qt::LeftButton);
        ASSERT_EQ(boxes.count(), 1);
        EXPECT_EQ(boxes.last().title, QStringLiteral("提示"));
        EXPECT_EQ(boxes.last().text, c.box);
    }
    EXPECT_TRUE(server->requests().empty());

    oldField->setText(QStringLiteral("old-pw"));
    newField->setText(QStringLiteral("new_pw"));
    confirm->setText(QStringLiteral("new_pw"));
    // A refusal shows the server's returnMsg, leaves the dialog open and keeps every field as
    // typed.
    server->setReply("/svc/changePassword", 200, "{\"returnCode\":4,\"returnMsg\":\"原密码错误\"}");
    QTest::mouseClick(change, Qt::LeftButton);
    EXPECT_EQ(lastText(boxes), QStringLiteral("原密码错误"));
    EXPECT_EQ(dialog.result(), 0);
    EXPECT_EQ(oldField->text(), QStringLiteral("old-pw"));
    EXPECT_EQ(confirm->text(), QStringLiteral("new_pw"));

    server->setReply("/svc/changePassword", 200, "{\"returnCode\":0,\"returnMsg\":\"\"}");
    QTest::mouseClick(change, Qt::LeftButton);
    EXPECT_EQ(lastText(boxes), QStringLiteral("修改密码成功"));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // The request carries the user id and the MD5 digests of both passwords in place of the typed
    // texts.
    const Json::Value body = parse(server->requests().back().body);
    EXPECT_EQ(body["id"], AppContext::instance()->user.id);
    EXPECT_EQ(body["password"].asString(), getMd5(QStringLiteral("old-pw")).toStdString());
    EXPECT_EQ(body["new_password"].asString(), getMd5(QStringLiteral("new_pw")).toStdString());
}

TEST_F(ChangePasswordTest, FieldsAcceptOnlyLettersDigitsAndDashes)
{
    ChangePassword dialog;
    // In each field, typing "ab c.d_-9~" keeps "abcd_-9". Space, dot and tilde are refused, while
    // letters, digits, underscore and dash pass. The fields also mask input and hold at most 20
    // characters.
    for (const char* name : {"lineEdit_old", "lineEdit_new", "lineEdit_confirm"}) {
        auto* field = child<QLineEdit>(&dialog, name);
        EXPECT_EQ(field->echoMode(), QLineEdit::Password);
        EXPECT_EQ(field->maxLength(), 20);
        QTest::keyClicks(field, QStringLiteral("ab c.d_-9~"));
        EXPECT_EQ(field->text(), QStringLiteral("abcd_-9")) << name;
    }
}

using AccountDeletionTest = ProfileTest;

TEST_F(AccountDeletionTest, RefusalsThenDeletionClearsTheLocalAccount)
{
    ModalRecorder boxes;
    // Local state that a deletion should clear: the user's folder under item/ (with a subfolder),
    // and the remembered userID and 32-byte password. import_index is unrelated to the account and
    // must survive.
    const QString folder = QStringLiteral("item/") + QString::fromStdString(AppContext::instance()->user_folder);
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/q1")));
    setIniValue(QStringLiteral("userID"), QStringLiteral("13800000000"));
    setIniValue(QStringLiteral("password"), QByteArray(32, 'x'));
    setIniValue(QStringLiteral("import_index"), 9);

    UsrDelete dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("注销帐户"));
    auto* confirm = child<QCheckBox>(&dialog, "checkBox_confirm");
    auto* password = child<QLineEdit>(&dialog, "lineEdit_password");
    auto* remove = buttonBoxButton(&dialog, QStringLiteral("注销"));

    password->setText(QStringLiteral("secret"));
    // The checkbox is checked first, then the password. Text without the tick asks for the tick;
    // the tick without a password asks for one. Neither attempt reaches the server.
    QTest::mouseClick(remove, Qt::LeftButton);
    EXPECT_EQ(lastText(boxes), QStringLiteral("请勾选复选框"));
    confirm->setChecked(true);
    password->clear();
    QTest::mouseClick(remove, Qt::LeftButton);
    EXPECT_EQ(lastText(boxes), QStringLiteral("密码不能为空"));
    EXPECT_TRUE(server->requests().empty());

    // Refused by the service: nothing local changes.
    password->setText(QStringLiteral("x"));
    // A refusal shows the server's message and leaves the folder, the ini and the dialog's result
    // as they were.
    server->setReply("/svc/deleteUser", 200, "{\"returnCode\":2,\"returnMsg\":\"密码错误\"}");
    QTest::mouseClick(remove, Qt::LeftButton);
    EXPECT_EQ(lastText(boxes), QStringLiteral("密码错误"));
    EXPECT_TRUE(QDir(folder).exists());
    EXPECT_EQ(getIniValue<QString>(QStringLiteral("userID"), QString()), QStringLiteral("13800000000"));
    EXPECT_EQ(dialog.result(), 0);

    // On success the request holds the user id and the MD5 of the typed password. Only the user's
    // own folder is removed; item/ stays. The password field is emptied.
    server->setReply("/svc/deleteUser", 200, "{\"returnCode\":0,\"returnMsg\":\"\"}");
    QTest::mouseClick(remove, Qt::LeftButton);
    EXPECT_EQ(lastText(boxes), QStringLiteral("已注销帐户"));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    const Json::Value body = parse(server->requests().back().body);
    EXPECT_EQ(body["id"], AppContext::instance()->user.id);
    EXPECT_EQ(body["password"].asString(), getMd5(QStringLiteral("x")).toStdString());

    EXPECT_FALSE(QDir(folder).exists());
    EXPECT_TRUE(QDir(QStringLiteral("item")).exists());
    EXPECT_TRUE(password->text().isEmpty());
    QSettings settings(QStringLiteral("Lorvane.ini"), QSettings::IniFormat);
    // userID and password are emptied in the ini while import_index keeps 9. The password was
    // written as a QByteArray, so it is checked both as a string and as bytes.
    EXPECT_EQ(settings.value(QStringLiteral("userID")).toString(), QString());
    EXPECT_TRUE(settings.value(QStringLiteral("password")).toString().isEmpty());
    EXPECT_TRUE(settings.value(QStringLiteral("password")).toByteArray().isEmpty());
    EXPECT_EQ(settings.value(QStringLiteral("import_index")).toInt(), 9);
}

// The profile's account slots: a password change leaves the profile open,
// a confirmed deletion closes it (and ends the program's event loop).
TEST_F(ProfileTest, AccountSlotsRunTheirDialogs)
{
    UserInfomation profile;
    ModalRecorder modals;
    bool changeShown = false;
    // Each whenShown is set just before the slot, so its handler answers the dialog that this slot
    // opens.
    whenShown<ChangePassword>(modals, [&changeShown](ChangePassword* dialog) {
        changeShown = true;
        dialog->accept();
    });
    // Accepting the nested password dialog leaves the profile's own result at 0.
    profile.on_pushButton_change_password_clicked();
    EXPECT_TRUE(changeShown);
    EXPECT_EQ(profile.result(), 0);

    whenShown<UsrDelete>(modals, [](UsrDelete* dialog) { dialog->reject(); });
    profile.on_pushButton_account_cancellation_clicked();
    EXPECT_EQ(profile.result(), 0);

    whenShown<UsrDelete>(modals, [](UsrDelete* dialog) { dialog->accept(); });
    profile.on_pushButton_account_cancellation_clicked();
    EXPECT_EQ(profile.result(), QDialog::Accepted);
}

using RegisterTest = ServiceTest;

// The send button is enabled only for 11 digits. Typing "1380000000a0" drops the letter and leaves
// 11 digits, which enables it; a backspace to 10 digits disables it. The register button starts
// disabled.
TEST_F(RegisterTest, SendButtonAndCountdown)
{
    ModalRecorder boxes;
    UserRegister dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("用户注册"));
    auto* phone = child<QLineEdit>(&dialog, "lineEdit_userID");
    auto* send = child<QPushButton>(&dialog, "pushButton_sendSMS");
    EXPECT_FALSE(send->isEnabled());
    EXPECT_FALSE(child<QPushButton>(&dialog, "pushButton_Register")->isEnabled());

    QTest::keyClicks(phone, QStringLiteral("1380000000a0"));
    EXPECT_EQ(phone->text(), QStringLiteral("13800000000"));
    EXPECT_TRUE(send->isEnabled());
    QTest::keyClick(phone, Qt::Key_Backspace);
    EXPECT_FALSE(send->isEnabled());
    phone->setText(QStringLiteral("13800000000"));

    // A refused send keeps its code and the phone editable.
    server->setReply("/svc/sendSMS", 200, "{\"returnCode\":1,\"returnMsg\":\"发送失败\"}");
    QTest::mouseClick(send, Qt::LeftButton);
    EXPECT_EQ(lastText(boxes), QStringLiteral("发送失败"));
    // A four-character code is drawn before the send and kept after a refusal. No countdown timer
    // exists yet.
    EXPECT_EQ(dialog.smsCode().code().size(), 4u);
    EXPECT_FALSE(phone->isReadOnly());
    EXPECT_EQ(dialog.smsCode().timer(), nullptr);

    // On success the code is four digits and goes into the body together with the phone. The phone
    // field locks, the button disables, and a one-second timer starts.
    server->setReply("/svc/sendSMS", 200, "{\"returnCode\":0}");
    QTest::mouseClick(send, Qt::LeftButton);
    const std::string code = dialog.smsCode().code();
    ASSERT_EQ(code.size(), 4u);
    for (char c : code)
        EXPECT_TRUE(c >= '0' && c <= '9');
    const Json::Value body = parse(server->requests().back().body);
    EXPECT_EQ(body["PhoneNumbers"].asString(), "13800000000");
    EXPECT_EQ(body["code"].asString(), code);
    EXPECT_TRUE(phone->isReadOnly());
    EXPECT_FALSE(send->isEnabled());
    ASSERT_NE(dialog.smsCode().timer(), nullptr);
    EXPECT_TRUE(dialog.smsCode().timer()->isActive());
    EXPECT_EQ(dialog.smsCode().timer()->interval(), 1000);

    // The first second comes through the timer itself, the others are
    // driven here.
    ASSERT_TRUE(QMetaObject::invokeMethod(dialog.smsCode().timer(), "timeout"));
    EXPECT_EQ(send->text(), QStringLiteral("60"));
    EXPECT_FALSE(send->isEnabled());
    for (int shown = 59; shown >= 1; --shown) {
        dialog.time_slot();
        ASSERT_EQ(send->text(), QString::number(shown));
        ASSERT_FALSE(send->isEnabled());
    }
    dialog.time_slot();
    EXPECT_EQ(send->text(), QStringLiteral("获取验证码"));
    EXPECT_TRUE(send->isEnabled());
    EXPECT_FALSE(dialog.smsCode().timer()->isActive());

    // A second send starts the countdown at 60 again, on the same timer.
    QTimer* timer = dialog.smsCode().timer();
    // The same QTimer object is reused for the next send. One tick after the resend shows 60
    // again, so the count was reset.
    QTest::mouseClick(send, Qt::LeftButton);
    EXPECT_EQ(dialog.smsCode().timer(), timer);
    dialog.time_slot();
    EXPECT_EQ(send->text(), QStringLiteral("60"));
}

TEST_F(RegisterTest, ChecksInOrderAndRegisters)
{
    ModalRecorder boxes;
    UserRegister dialog;
    auto* phone = child<QLineEdit>(&dialog, "lineEdit_userID");
    auto* sms = child<QLineEdit>(&dialog, "lineEdit_SMS");
    auto* password = child<QLineEdit>(&dialog, "lineEdit_password");
    auto* confirm = child<QLineEdit>(&dialog, "lineEdit_confirm");

    // Before any send the SMS field does not matter.
    phone->setText(QStringLiteral("13800000000"));
    sms->setText(QStringLiteral("1234"));
    // With no code sent yet, the empty-code box appears even though "1234" is typed.
    dialog.on_pushButton_Register_clicked();
    EXPECT_EQ(lastText(boxes), QStringLiteral("验证码不能为空"));
    phone->clear();
    // With the phone cleared, the phone box appears instead, so the phone check runs before the
    // code check.
    dialog.on_pushButton_Register_clicked();
    EXPECT_EQ(lastText(boxes), QStringLiteral("手机号不能为空"));

    phone->setText(QStringLiteral("13800000000"));
    dialog.on_pushButton_sendSMS_clicked();
    const QString code = QString::fromStdString(dialog.smsCode().code());
    // "0000" is wrong unless the sent code is "0000"; in that case "1111" is used.
    const QString wrong = code == QStringLiteral("0000") ? QStringLiteral("1111") : QStringLiteral("0000");
    // Sending locked the phone field; it is unlocked so the cases can change the number.
    phone->setReadOnly(false);

    struct Case {
        QString phone, sms, password, confirmation, box;
    };
    // Checks run in this order: phone length (10 digits is too short), SMS code match, password
    // empty, password under 6, then confirmation match. The confirmation check is case-sensitive
    // ("abcdef" against "abcdeF").
    const Case cases[] = {
        {"1380000000", code, "abcdef", "abcdef", "手机号太短"},
        {"13800000000", wrong, "", "", "验证码不正确"},
        {"13800000000", code, "", "", "密码不能为空"},
        {"13800000000", code, "abcde", "abcde", "密码不能短于6位"},
        {"13800000000", code, "abcdef", "abcdeF", "两次密码输入不一致"},
    };
    for (const Case& c : cases) {
        phone->setText(c.phone);
        sms->setText(c.sms);
        password->setText(c.password);
        confirm->setText(c.confirmation);
        boxes.clear();
        dialog.on_pushButton_Register_clicked();
        ASSERT_EQ(boxes.count(), 1);
        EXPECT_EQ(boxes.last().text, c.box);
    }
    // Only the earlier SMS send reached the server; every refused case stopped locally.
    EXPECT_EQ(server->paths(), std::vector<std::string>{"/svc/sendSMS"});

    phone->setText(QStringLiteral("13800000000"));
    sms->setText(code);
    // "pass.word" includes a dot, which the password fields accept.
    password->setText(QStringLiteral("pass.word"));
    confirm->setText(QStringLiteral("pass.word"));
    child<QLineEdit>(&dialog, "lineEdit_name")->setText(QStringLiteral("小红"));
    child<QLineEdit>(&dialog, "lineEdit_number")->setText(QStringLiteral("s-2"));
    child<QLineEdit>(&dialog, "lineEdit_contact")->setText(QStringLiteral("qq"));
    // The female radio button is found by its label text and clicked, which sets sex 1.
    for (QRadioButton* radio : dialog.findChildren<QRadioButton*>())
        if (radio->text() == QStringLiteral("女"))
            radio->click();
    // A refusal shows the server's returnMsg and leaves the dialog unaccepted.
    server->setReply("/svc/userRegister", 200, "{\"returnCode\":6,\"returnMsg\":\"手机号已注册\"}");
    dialog.on_pushButton_Register_clicked();
    EXPECT_EQ(lastText(boxes), QStringLiteral("手机号已注册"));
    EXPECT_EQ(dialog.result(), 0);

    server->setReply("/svc/userRegister", 200, "{\"returnCode\":0}");
    dialog.on_pushButton_Register_clicked();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // getUserID returns the registered phone. The body sends id_type 0, user_type 2, the MD5 of
    // the password and the profile fields as typed.
    EXPECT_EQ(dialog.getUserID(), QStringLiteral("13800000000"));
    const Json::Value body = parse(server->requests().back().body);
    EXPECT_EQ(body["userID"].asString(), "13800000000");
    EXPECT_EQ(body["id_type"], 0);
    EXPECT_EQ(body["user_type"], 2);
    EXPECT_EQ(body["password"].asString(), getMd5(QStringLiteral("pass.word")).toStdString());
    EXPECT_EQ(body["username"].asString(), "小红");
    EXPECT_EQ(body["sex"], 1);
    EXPECT_EQ(body["student_number"].asString(), "s-2");
    EXPECT_EQ(body["contact"].asString(), "qq");
}

TEST_F(RegisterTest, FieldsAcceptWhatTheirRulesAllow)
{
    UserRegister dialog;
    struct Case {
        const char* name;
        QString typed;
        QString kept;
    };
    // The phone field keeps digits only, up to 11: "138a0-0000 0000" holds 12 digits and keeps the
    // first 11. The SMS field keeps up to four digits, so "1x2.345" becomes "1234". The password
    // and confirmation fields keep letters, digits, dot, underscore and dash, so "ab c.d_-9~"
    // becomes "abc.d_-9".
    const Case cases[] = {
        {"lineEdit_userID", QStringLiteral("138a0-0000 0000"), QStringLiteral("13800000000")},
        {"lineEdit_SMS", QStringLiteral("1x2.345"), QStringLiteral("1234")},
        {"lineEdit_password", QStringLiteral("ab c.d_-9~"), QStringLiteral("abc.d_-9")},
        {"lineEdit_confirm", QStringLiteral("ab c.d_-9~"), QStringLiteral("abc.d_-9")},
    };
    for (const Case& c : cases) {
        auto* field = child<QLineEdit>(&dialog, c.name);
        QTest::keyClicks(field, c.typed);
        EXPECT_EQ(field->text(), c.kept) << c.name;
    }
    EXPECT_EQ(child<QLineEdit>(&dialog, "lineEdit_password")->echoMode(), QLineEdit::Password);
    EXPECT_EQ(child<QLineEdit>(&dialog, "lineEdit_password")->maxLength(), 20);
}

TEST_F(RegisterTest, PictureCodeAndSmsMark)
{
    UserRegister dialog;
    auto* label = dialog.findChild<VerificationCodeLabel*>();
    auto* picture = child<QLineEdit>(&dialog, "lineEdit_verification");
    auto* registerButton = child<QPushButton>(&dialog, "pushButton_Register");
    // The register button follows the picture-code field and needs an exact, case-sensitive match.
    // The swapped case is tried only when the code contains letters. Drawing a new picture does
    // not disable the button; the next change to the field does, and three characters fail to
    // match.
    const QString code = label->codeText();
    if (swapCase(code) != code) {
        picture->setText(swapCase(code));
        EXPECT_FALSE(registerButton->isEnabled());
    }
    picture->setText(code);
    EXPECT_TRUE(registerButton->isEnabled());
    // A new picture leaves the button as it is until the input changes.
    QTest::mouseClick(label, Qt::LeftButton);
    EXPECT_TRUE(registerButton->isEnabled());
    picture->setText(code.left(3));
    EXPECT_FALSE(registerButton->isEnabled());

    child<QLineEdit>(&dialog, "lineEdit_userID")->setText(QStringLiteral("13800000000"));
    dialog.on_pushButton_sendSMS_clicked();
    const QString sms = QString::fromStdString(dialog.smsCode().code());
    auto* mark = child<QLabel>(&dialog, "label_smsMark");
    ASSERT_NE(mark, nullptr);
    // The SMS mark is 24 by 24. A full match shows the right picture, a full non-match ("9999", or
    // "9998" when the code is "9999") shows the wrong one, and partial input "99" shows no
    // picture.
    EXPECT_EQ(mark->size(), QSize(24, 24));
    auto* smsField = child<QLineEdit>(&dialog, "lineEdit_SMS");
    smsField->setText(sms);
    EXPECT_TRUE(showsMark(mark, kRightMark));
    smsField->setText(sms == QStringLiteral("9999") ? QStringLiteral("9998") : QStringLiteral("9999"));
    EXPECT_TRUE(showsMark(mark, kWrongMark));
    smsField->setText(QStringLiteral("99"));
    EXPECT_TRUE(mark->pixmap(Qt::ReturnByValue).isNull());
}

using ResetTest = ServiceTest;

TEST_F(ResetTest, HandedNumberChecksAndReset)
{
    ModalRecorder boxes;
    {
        // A handed number of 7 digits leaves the send button disabled, while 11 digits enable it.
        // The reset button starts disabled.
        UserPasswordReset shorter;
        shorter.setUserID(QStringLiteral("1380000"));
        EXPECT_FALSE(child<QPushButton>(&shorter, "pushButton_sendSMS")->isEnabled());
    }
    UserPasswordReset dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("重置密码"));
    auto* send = child<QPushButton>(&dialog, "pushButton_sendSMS");
    auto* reset = child<QPushButton>(&dialog, "pushButton_reset");
    auto* sms = child<QLineEdit>(&dialog, "lineEdit_SMS");
    EXPECT_FALSE(reset->isEnabled());
    dialog.setUserID(QStringLiteral("13800000000"));
    EXPECT_TRUE(send->isEnabled());

    // Before any send, the slot reports the empty-code box.
    dialog.on_pushButton_reset_clicked();
    EXPECT_EQ(lastText(boxes), QStringLiteral("验证码不能为空"));

    QTest::mouseClick(send, Qt::LeftButton);
    const QString code = QString::fromStdString(dialog.smsCode().code());
    ASSERT_EQ(code.size(), 4);
    // Only the last digit is changed: "1239" becomes "1230" and "4521" becomes "4529".
    const QString wrongLast = code.left(3) + (code[3] == QLatin1Char('9') ? QStringLiteral("0") : QStringLiteral("9"));
    QTest::keyClicks(sms, wrongLast);
    EXPECT_TRUE(showsMark(child<QLabel>(&dialog, "label_smsMark"), kWrongMark));
    // A wrong code disables the reset button, yet calling the slot directly still runs the check
    // and shows the wrong-code box.
    EXPECT_FALSE(reset->isEnabled());
    dialog.on_pushButton_reset_clicked();
    EXPECT_EQ(lastText(boxes), QStringLiteral("验证码不正确"));

    sms->setText(code);
    EXPECT_TRUE(showsMark(child<QLabel>(&dialog, "label_smsMark"), kRightMark));
    EXPECT_TRUE(reset->isEnabled());
    // A refusal shows the server's returnMsg and leaves the dialog unaccepted.
    server->setReply("/svc/resetPassword", 200, "{\"returnCode\":3,\"returnMsg\":\"帐户不存在\"}");
    QTest::mouseClick(reset, Qt::LeftButton);
    EXPECT_EQ(lastText(boxes), QStringLiteral("帐户不存在"));
    EXPECT_EQ(dialog.result(), 0);

    server->setReply("/svc/resetPassword", 200, "{\"returnCode\":0}");
    QTest::mouseClick(reset, Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(parse(server->requests().back().body)["userID"].asString(), "13800000000");
    // One SMS send and the two reset attempts are the only requests. The reset body carries the
    // handed userID.
    EXPECT_EQ(server->paths(), (std::vector<std::string>{"/svc/sendSMS", "/svc/resetPassword", "/svc/resetPassword"}));
}

class LoginTest : public ServiceTest {
protected:
    // Scripts a successful login whose data holds user id 8, the phone, the given user_type and a
    // password field. The tests expect the client's token to equal that password field afterwards.
    void reply(int userType)
    {
        server->setReply("/svc/userLogin", 200,
                         "{\"returnCode\":0,\"returnMsg\":\"ok\",\"data\":{\"id\":8,\"userID\":\"13800000000\","
                         "\"user_type\":" +
                             std::to_string(userType) + ",\"password\":\"token-8\"}}");
    }
    // Reads the login's error label. red() builds the same font-tag wrapping the label is expected
    // to show.
    static QString errorText(UserLogin& dialog) { return child<QLabel>(&dialog, "label_error")->text(); }
    static QString red(const QString& text)
    {
        return QStringLiteral("<font color=\"red\">") + text + QStringLiteral("</font>");
    }
};

TEST_F(LoginTest, InputChecksSendNothing)
{
    UserLogin dialog;
    auto* userID = child<QLineEdit>(&dialog, "lineEdit_userID");
    auto* password = child<QLineEdit>(&dialog, "lineEdit_password");
    EXPECT_TRUE(child<QLabel>(&dialog, "label_error")->isHidden());
    // Checks run in this order: phone empty, phone not 11 digits, password empty, password under
    // 6. Each shows its text in red in the error label, which starts hidden. None reaches the
    // server.
    const std::tuple<QString, QString, QString> cases[] = {
        {"", "abcdef", "手机号不能为空"},
        {"1380000000", "abcdef", "手机号位数不对"},
        {"13800000000", "", "密码不能为空"},
        {"13800000000", "abcde", "密码太短"},
    };
    for (const auto& c : cases) {
        userID->setText(std::get<0>(c));
        password->setText(std::get<1>(c));
        dialog.on_btn_login_clicked();
        EXPECT_EQ(errorText(dialog), red(std::get<2>(c)));
        EXPECT_FALSE(child<QLabel>(&dialog, "label_error")->isHidden());
    }
    EXPECT_TRUE(server->requests().empty());
}

TEST_F(LoginTest, AcceptedLoginRemembersTheAccount)
{
    reply(2);
    UserLogin dialog;
    child<QLineEdit>(&dialog, "lineEdit_userID")->setText(QStringLiteral("13800000000"));
    child<QLineEdit>(&dialog, "lineEdit_password")->setText(QStringLiteral("secret1"));
    // Ticking remember writes remember_password at once. The value is 2, the Qt::Checked state.
    child<QCheckBox>(&dialog, "checkBox_remember")->setChecked(true);
    EXPECT_EQ(getIniValue<int>(QStringLiteral("remember_password"), -1), 2);

    // An accepted login sends the MD5 of the password, takes id 8 from the reply, sets the token
    // from the reply's password field, and stores the phone.
    dialog.on_btn_login_clicked();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    const Json::Value body = parse(server->requests().back().body);
    EXPECT_EQ(body["userID"].asString(), "13800000000");
    EXPECT_EQ(body["password"].asString(), getMd5(QStringLiteral("secret1")).toStdString());
    EXPECT_EQ(dialog.loggedInUser().id, 8);
    EXPECT_EQ(client->token(), "token-8");
    EXPECT_EQ(getIniValue<QString>(QStringLiteral("userID"), QString()), QStringLiteral("13800000000"));
    QByteArray expected;
    // The remembered password is stored as the 32-byte block from encipherRememberedPassword. That
    // block does not contain the plain text.
    ASSERT_TRUE(encipherRememberedPassword(QStringLiteral("secret1"), expected));
    const QByteArray stored = getIniValue<QByteArray>(QStringLiteral("password"), QByteArray());
    EXPECT_EQ(stored.size(), 32);
    EXPECT_EQ(stored, expected);
    EXPECT_FALSE(stored.contains("secret1"));
}

TEST_F(LoginTest, RefusalsStoreNothingAndLeaveNoToken)
{
    UserLogin dialog;
    child<QLineEdit>(&dialog, "lineEdit_userID")->setText(QStringLiteral("13800000000"));
    child<QLineEdit>(&dialog, "lineEdit_password")->setText(QStringLiteral("secret1"));
    child<QCheckBox>(&dialog, "checkBox_remember")->setChecked(true);

    // With user_type 1 the login is refused with the no-permission text. The token stays empty and
    // nothing is stored, even with remember ticked.
    reply(1);
    dialog.on_btn_login_clicked();
    EXPECT_EQ(errorText(dialog), red(QStringLiteral("无权限!非法登录")));
    EXPECT_EQ(dialog.result(), 0);
    EXPECT_EQ(client->token(), "");
    EXPECT_FALSE(QSettings(QStringLiteral("Lorvane.ini"), QSettings::IniFormat).contains(QStringLiteral("userID")));

    // A server refusal shows its returnMsg in red and keeps the typed password, but nothing is
    // remembered.
    server->setReply("/svc/userLogin", 200, "{\"returnCode\":2,\"returnMsg\":\"密码错误\"}");
    dialog.on_btn_login_clicked();
    EXPECT_EQ(errorText(dialog), red(QStringLiteral("密码错误")));
    EXPECT_EQ(child<QLineEdit>(&dialog, "lineEdit_password")->text(), QStringLiteral("secret1"));
    EXPECT_FALSE(QSettings(QStringLiteral("Lorvane.ini"), QSettings::IniFormat).contains(QStringLiteral("password")));
}

TEST_F(LoginTest, RememberedPasswordMustFitItsBlock)
{
    // The limit counts UTF-8 bytes: 31 ASCII bytes fit and 32 do not. Ten copies of a 3-byte
    // character (30 bytes) fit, and eleven (33 bytes) do not. On success out becomes 32 bytes; on
    // failure out keeps "untouched", 9 bytes.
    const std::pair<QString, bool> cases[] = {
        {QStringLiteral("abcdef"), true},       {QString(31, QLatin1Char('a')), true},
        {QString(32, QLatin1Char('a')), false}, {QString(10, QChar(0x5BC6)), true},  // 30 bytes
        {QString(11, QChar(0x5BC6)), false},                                         // 33 bytes
    };
    for (const auto& c : cases) {
        QByteArray out("untouched");
        EXPECT_EQ(encipherRememberedPassword(c.first, out), c.second) << c.first.size();
        EXPECT_EQ(out.size(), c.second ? 32 : 9);
    }

    // Too long to remember: the login goes on, the password is not stored.
    reply(2);
    UserLogin dialog;
    child<QLineEdit>(&dialog, "lineEdit_userID")->setText(QStringLiteral("13800000000"));
    child<QLineEdit>(&dialog, "lineEdit_password")->setText(QString(11, QChar(0x5BC6)));
    child<QCheckBox>(&dialog, "checkBox_remember")->setChecked(true);
    dialog.on_btn_login_clicked();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_FALSE(QSettings(QStringLiteral("Lorvane.ini"), QSettings::IniFormat).contains(QStringLiteral("password")));
}

TEST_F(LoginTest, EmptiedFieldsForgetTheStoredAccount)
{
    // A stored account is set up. Typing a shorter number and a password does not touch the ini.
    setIniValue(QStringLiteral("userID"), QStringLiteral("13800000000"));
    setIniValue(QStringLiteral("password"), QByteArray(32, 'k'));
    UserLogin dialog;
    auto* userID = child<QLineEdit>(&dialog, "lineEdit_userID");
    auto* password = child<QLineEdit>(&dialog, "lineEdit_password");
    userID->setText(QStringLiteral("1380"));
    password->setText(QStringLiteral("abcdef"));
    EXPECT_EQ(getIniValue<QString>(QStringLiteral("userID"), QString()), QStringLiteral("13800000000"));

    // Clearing the phone also clears the password field, and empties both stored keys.
    userID->clear();
    EXPECT_TRUE(password->text().isEmpty());
    QSettings settings(QStringLiteral("Lorvane.ini"), QSettings::IniFormat);
    EXPECT_EQ(settings.value(QStringLiteral("userID")).toString(), QString());
    EXPECT_TRUE(settings.value(QStringLiteral("password")).toByteArray().isEmpty());

    setIniValue(QStringLiteral("password"), QByteArray(32, 'k'));
    // Clearing the password alone empties the stored password. The default "x" makes the check
    // pass only when the key holds an empty value, not when it is missing.
    password->setText(QStringLiteral("a"));
    password->clear();
    EXPECT_TRUE(getIniValue<QByteArray>(QStringLiteral("password"), QByteArray("x")).isEmpty());
}

TEST_F(LoginTest, RegistrationAndResetComeBackToTheLogin)
{
    UserLogin dialog;
    auto* userID = child<QLineEdit>(&dialog, "lineEdit_userID");
    auto* password = child<QLineEdit>(&dialog, "lineEdit_password");
    ModalRecorder modals;

    // An accepted registration copies the registered phone into the login's phone field and shows
    // the success text in red.
    whenShown<UserRegister>(modals, [](UserRegister* reg) {
        reg->findChild<QLineEdit*>(QStringLiteral("lineEdit_userID"))->setText(QStringLiteral("13900000000"));
        reg->accept();
    });
    dialog.on_btn_register_clicked();
    EXPECT_EQ(userID->text(), QStringLiteral("13900000000"));
    EXPECT_EQ(errorText(dialog), red(QStringLiteral("注册成功，请登录")));

    password->setText(QStringLiteral("abcdef"));
    QString handed;
    // The reset dialog receives the login's phone in its lineEdit_userID. Accepting it clears the
    // login's password and shows the default-password text.
    whenShown<UserPasswordReset>(modals, [&handed](UserPasswordReset* reset) {
        handed = reset->findChild<QLineEdit*>(QStringLiteral("lineEdit_userID"))->text();
        reset->accept();
    });
    dialog.on_btn_forget_password_clicked();
    EXPECT_EQ(handed, QStringLiteral("13900000000"));
    EXPECT_TRUE(password->text().isEmpty());
    EXPECT_EQ(errorText(dialog), red(QStringLiteral("重置密码成功，默认密码704182")));

    // Closing the nested dialog changes nothing.
    password->setText(QStringLiteral("abcdef"));
    // A rejected reset leaves the typed password in place.
    whenShown<UserPasswordReset>(modals, [](UserPasswordReset* reset) { reset->reject(); });
    dialog.on_btn_forget_password_clicked();
    EXPECT_EQ(password->text(), QStringLiteral("abcdef"));
}
