#pragma once

#include <QString>

#include <functional>
#include <string>

class httpUtil;

// What a dialog's call to the web service came to.
struct ServiceReply {
    int code = 0;      // the operation's result: 0 done
    QString failure;   // what to tell the pupil when code is not 0
    bool ok() const { return code == 0; }
};

// One call of a dialog to the web service through the program's client,
// waited for behind the busy dialog (awaitTask), with the pupil's words for
// a failure. `what` names what the call sends, as in "反馈没有发送":
//
//     const ServiceReply reply = callService(QStringLiteral("反馈"), [&](httpUtil& client, std::string& msg) {
//         return client.addSuggest(mac, text, msg);
//     });
//     if (!reply.ok()) {
//         QMessageBoxBase::information(this, QStringLiteral("提示"), reply.failure);
//         return;   // the pupil's input stays as typed
//     }
//
//  - No service set up (Lorvane.ini names no host or port): the call is not
//    made and the failure says so: "没有设置网络服务，反馈没有发送。".
//  - The service not reached (no connection, no answer in time, an error
//    status, an answer that is not the service's envelope, one too long):
//    "连接不上网络服务，反馈没有发送。请检查网络连接后再试。".
//  - The service answered and refused: its own message (returnMsg).
//
// `call` runs on the worker of awaitTask; GUI thread only.
ServiceReply callService(const QString& what, const std::function<int(httpUtil& client, std::string& msg)>& call);

// The two texts above, for `what`.
QString serviceNotSetUpText(const QString& what);
QString serviceUnreachableText(const QString& what);
