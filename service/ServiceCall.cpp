/*
 * Runs a service call on awaitTask's worker and turns a nonzero result into the pupil's message,
 * chosen by how the client's last request ended.
 */
#include "service/ServiceCall.h"

#include "service/httpUtil.h"
#include "ui/AwaitTask.h"

QString serviceNotSetUpText(const QString& what)
{
    return QStringLiteral("没有设置网络服务，%1没有发送。").arg(what);
}

QString serviceUnreachableText(const QString& what)
{
    return QStringLiteral("连接不上网络服务，%1没有发送。请检查网络连接后再试。").arg(what);
}

ServiceReply callService(const QString& what, const std::function<int(httpUtil& client, std::string& msg)>& call)
{
    ServiceReply reply;
    httpUtil* client = Singleton<httpUtil>::instance();
    // Checked on the GUI thread before anything is queued, so an unconfigured client never reaches
    // the worker.
    if (!client->isSetUp()) {
        reply.code = -1;
        reply.failure = serviceNotSetUpText(what);
        return reply;
    }
    std::string msg;
    // Read on the worker, where the call ran; a call that threw reached
    // nothing the pupil could be told about.
    httpUtil::Ending ending = httpUtil::Ending::NoAnswer;
    reply.code = awaitTask(
        [client, &call, &msg, &ending] {
            const int rc = call(*client, msg);
            ending = httpUtil::lastEnding();
            return rc;
        },
        msg);
    if (reply.ok())
        return reply;
    // Only an answered request passes on the service's own message; if the task never set ending,
    // NoAnswer stays and the unreachable text is shown.
    switch (ending) {
    case httpUtil::Ending::Answered: reply.failure = QString::fromUtf8(msg.c_str()); break;
    case httpUtil::Ending::NotSetUp: reply.failure = serviceNotSetUpText(what); break;
    case httpUtil::Ending::NoAnswer: reply.failure = serviceUnreachableText(what); break;
    }
    return reply;
}
