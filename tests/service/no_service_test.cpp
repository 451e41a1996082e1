// Every dialog that calls the web service, when the service is not set up or
// cannot be reached: the pupil is told so, and that nothing was sent, in
// words of the program's own; what was typed stays.

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>

#include <functional>

#include "ServiceFixture.h"
#include "core/AppContext.h"
#include "core/Settings.h"
#include "core/Sqlite.h"
#include "core/Utils.h"
#include "service/ChangePassword.h"
#include "service/ServiceCall.h"
#include "service/UserLogin.h"
#include "service/UserPasswordReset.h"
#include "service/UserRegister.h"
#include "service/UserSuggestion.h"
#include "service/UsrDelete.h"
#include "service/VerificationCodeLabel.h"
#include "ui/ModalRecorder.h"

namespace {

// Where the client's address leads.
enum class Address {
    NotSetUp,     // the default settings: no host, no port
    NothingThere, // 127.0.0.1, a port nobody listens on
    ErrorStatus,  // the test's server, answering 500 to everything
    NotTheService // the test's server, answering 200 with a page that is no envelope (a captive portal)
};

// Gives each address a label for SCOPED_TRACE, so a failing check tells which of the four setups
// it came from; the empty return is reached only by a value outside the enum.
const char* name(Address address)
{
    switch (address) {
    case Address::NotSetUp: return "not set up";
    case Address::NothingThere: return "nothing listening";
    case Address::ErrorStatus: return "status 500";
    case Address::NotTheService: return "a portal's page";
    }
    return "";
}

// One service call of a dialog: makes the dialog, fills in valid input,
// submits it and returns what the dialog then shows; checks itself that the
// input stayed and that the dialog did not finish.
struct Call {
    // Names the dialog in the trace of a failing check.
    const char* dialog;
    // Fills the %1 of the expected message, e.g. the password change expects 新密码 there.
    QString what;  // what the call sends, in the pupil's words
    // Gets the recorder that caught the message boxes of this call and returns the text the pupil
    // was shown; the login ignores the recorder because it reports in a label of its own.
    std::function<QString(ModalRecorder& boxes)> run;
};

}  // namespace

class NoService : public ServiceTest {
protected:
    // Logs in a stored user, so the dialogs that act for the current user have one, and makes that
    // user's q1 folder, so the deletion call can check it is still there afterwards.
    void SetUp() override
    {
        ServiceTest::SetUp();
        // A fatal failure in the base setup stops here, before its database is used.
        if (HasFatalFailure())
            return;
        std::string err;
        _user_t user;
        // login returns 0 on success; otherwise err holds the reason, printed with the failure.
        ASSERT_EQ(Singleton<sqlite>::instance()->login("lorvane", "704182", user, err), 0) << err;
        AppContext::instance()->user = user;
        AppContext::instance()->user_folder = std::to_string(user.id);
        userFolder = QStringLiteral("item/") + QString::fromStdString(AppContext::instance()->user_folder);
        ASSERT_TRUE(QDir().mkpath(userFolder + QStringLiteral("/q1")));
    }

    void pointAt(Address address)
    {
        // The requests are cleared first, so the emptiness check for NotSetUp sees only the
        // requests of the call that follows.
        server->clearRequests();
        switch (address) {
        case Address::NotSetUp: writeAddress("", "", ""); break;
        // A port with no listener, so the connection is refused rather than answered.
        case Address::NothingThere: writeAddress("127.0.0.1", std::to_string(closedLoopbackPort()), "svc"); break;
        case Address::ErrorStatus:
        case Address::NotTheService:
            writeAddress("127.0.0.1", std::to_string(server->port()), "svc");
            // The 500 reply carries a body that reads as success, so a dialog passes only if it
            // goes by the status and not by the body.
            if (address == Address::ErrorStatus)
                server->setDefaultReply(500, "{\"returnCode\":0,\"returnMsg\":\"ok\"}");
            else
                server->setDefaultReply(200, "<html><body>请先登录校园网</body></html>");
            break;
        }
        // The client loads the address only after it has been written, so the call that follows
        // uses the new one.
        client->loadAddress();
    }

    // Builds a fresh list on each call, and each run makes its dialog anew, so no dialog carries
    // state from one address to the next.
    std::vector<Call> calls();

    QString userFolder;
};

std::vector<Call> NoService::calls()
{
    std::vector<Call> all;
    std::string mac;
    // Feedback first reads the adapter's address; a machine without one
    // never reaches the service.
    if (getMacAddress(mac) == 0) {
        // The code shown by the dialog's own verification label is copied into the code field, so
        // the input passes the dialog's check and only the service can fail.
        all.push_back({"意见反馈", QStringLiteral("反馈"), [](ModalRecorder& boxes) {
                           UserSuggestion dialog;
                           auto* text = child<QTextEdit>(&dialog, "textEdit_suggest");
                           text->setPlainText(QStringLiteral("界面很好用，谢谢！请加打印"));
                           const QString code = dialog.findChild<VerificationCodeLabel*>()->codeText();
                           child<QLineEdit>(&dialog, "lineEdit_code")->setText(code);
                           dialog.btnCommit_clicked();
                           EXPECT_EQ(text->toPlainText(), QStringLiteral("界面很好用，谢谢！请加打印"));
                           // A result of 0 means the dialog was not accepted and stays open for
                           // another try.
                           EXPECT_EQ(dialog.result(), 0);
                           return lastText(boxes);
                       }});
    }
    all.push_back({"修改密码", QStringLiteral("新密码"), [](ModalRecorder& boxes) {
                       ChangePassword dialog;
                       child<QLineEdit>(&dialog, "lineEdit_old")->setText(QStringLiteral("old-pw"));
                       child<QLineEdit>(&dialog, "lineEdit_new")->setText(QStringLiteral("new_pw"));
                       child<QLineEdit>(&dialog, "lineEdit_confirm")->setText(QStringLiteral("new_pw"));
                       dialog.on_pushButton_change_password_clicked();
                       EXPECT_EQ(child<QLineEdit>(&dialog, "lineEdit_new")->text(), QStringLiteral("new_pw"));
                       EXPECT_EQ(dialog.result(), 0);
                       return lastText(boxes);
                   }});
    // Captures this for userFolder: when the deletion was not sent, the user's local folder has to
    // survive.
    all.push_back({"注销帐户", QStringLiteral("注销申请"), [this](ModalRecorder& boxes) {
                       UsrDelete dialog;
                       child<QCheckBox>(&dialog, "checkBox_confirm")->setChecked(true);
                       child<QLineEdit>(&dialog, "lineEdit_password")->setText(QStringLiteral("secret"));
                       dialog.on_pushButton_usrDelete_clicked();
                       EXPECT_EQ(child<QLineEdit>(&dialog, "lineEdit_password")->text(), QStringLiteral("secret"));
                       EXPECT_TRUE(QDir(userFolder + QStringLiteral("/q1")).exists());
                       EXPECT_EQ(dialog.result(), 0);
                       return lastText(boxes);
                   }});
    // The code of a send that failed still counts: registration and reset
    // then reach the service with it.
    all.push_back({"用户注册：获取验证码", QStringLiteral("验证码"), [](ModalRecorder& boxes) {
                       // After a failed send the phone number stays editable, so the pupil can
                       // change it and try again.
                       UserRegister dialog;
                       child<QLineEdit>(&dialog, "lineEdit_userID")->setText(QStringLiteral("13800000000"));
                       dialog.on_pushButton_sendSMS_clicked();
                       EXPECT_FALSE(child<QLineEdit>(&dialog, "lineEdit_userID")->isReadOnly());
                       return lastText(boxes);
                   }});
    all.push_back({"用户注册", QStringLiteral("注册信息"), [](ModalRecorder& boxes) {
                       UserRegister dialog;
                       child<QLineEdit>(&dialog, "lineEdit_userID")->setText(QStringLiteral("13800000000"));
                       dialog.on_pushButton_sendSMS_clicked();
                       child<QLineEdit>(&dialog, "lineEdit_SMS")
                           ->setText(QString::fromStdString(dialog.smsCode().code()));
                       child<QLineEdit>(&dialog, "lineEdit_password")->setText(QStringLiteral("pass.word"));
                       child<QLineEdit>(&dialog, "lineEdit_confirm")->setText(QStringLiteral("pass.word"));
                       child<QLineEdit>(&dialog, "lineEdit_name")->setText(QStringLiteral("小红"));
                       // Drops the box left by the failed code send, so lastText returns the
                       // message of the registration call itself.
                       boxes.clear();
                       dialog.on_pushButton_Register_clicked();
                       EXPECT_EQ(child<QLineEdit>(&dialog, "lineEdit_name")->text(), QStringLiteral("小红"));
                       EXPECT_EQ(dialog.result(), 0);
                       return lastText(boxes);
                   }});
    all.push_back({"重置密码", QStringLiteral("重置密码的申请"), [](ModalRecorder& boxes) {
                       UserPasswordReset dialog;
                       dialog.setUserID(QStringLiteral("13800000000"));
                       dialog.on_pushButton_sendSMS_clicked();
                       child<QLineEdit>(&dialog, "lineEdit_SMS")
                           ->setText(QString::fromStdString(dialog.smsCode().code()));
                       // As in registration, only the box of the reset call is kept.
                       boxes.clear();
                       dialog.on_pushButton_reset_clicked();
                       EXPECT_EQ(dialog.result(), 0);
                       return lastText(boxes);
                   }});
    // The recorder goes unused because this dialog reports in its label rather than in a box.
    all.push_back({"登录", QStringLiteral("登录信息"), [](ModalRecorder&) {
                       UserLogin dialog;
                       child<QLineEdit>(&dialog, "lineEdit_userID")->setText(QStringLiteral("13800000000"));
                       child<QLineEdit>(&dialog, "lineEdit_password")->setText(QStringLiteral("secret1"));
                       dialog.on_btn_login_clicked();
                       EXPECT_EQ(child<QLineEdit>(&dialog, "lineEdit_password")->text(), QStringLiteral("secret1"));
                       EXPECT_EQ(dialog.result(), 0);
                       // The login shows its errors in red in the dialog.
                       QString shown = child<QLabel>(&dialog, "label_error")->text();
                       // The red font tags are removed, so the label compares with the same plain
                       // message the other dialogs show in boxes.
                       shown.remove(QStringLiteral("<font color=\"red\">")).remove(QStringLiteral("</font>"));
                       return shown;
                   }});
    return all;
}

// Runs every call against every address, so all four failure setups are tried for each dialog.
TEST_F(NoService, EveryServiceDialogSaysTheServiceIsMissingAndNothingWasSent)
{
    const Address addresses[] = {Address::NotSetUp, Address::NothingThere, Address::ErrorStatus,
                                 Address::NotTheService};
    for (const Address address : addresses) {
        SCOPED_TRACE(name(address));
        for (const Call& call : calls()) {
            SCOPED_TRACE(call.dialog);
            // Set anew before each call, because the NotSetUp check counts the requests of this
            // call alone.
            pointAt(address);
            // A fresh recorder per call keeps the boxes of earlier calls out of lastText.
            ModalRecorder boxes;
            const QString shown = call.run(boxes);
            // With nothing set up the message names the missing setting. The other three setups
            // share one message that also asks the pupil to check the network.
            if (address == Address::NotSetUp) {
                EXPECT_EQ(shown, QStringLiteral("没有设置网络服务，%1没有发送。").arg(call.what));
                // Not even tried.
                EXPECT_TRUE(server->requests().empty());
            } else {
                // Here the request may have reached the test's server, so requests are not
                // checked; only the words and the kept input count.
                EXPECT_EQ(shown, QStringLiteral("连接不上网络服务，%1没有发送。请检查网络连接后再试。").arg(call.what));
            }
        }
    }
}
