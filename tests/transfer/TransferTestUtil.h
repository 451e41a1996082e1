/*
 * Helpers for tests of the transfer server that talk to it the way a phone or browser would, over
 * real loopback sockets. Raw HTTP/1.1 requests go over blocking sockets and their replies are
 * parsed into Reply; they rely on the server closing the connection, which is why get() and post()
 * ask for "Connection: close". LoopbackTransfer swaps the dialogs' endpoint and address provider
 * for one scope and restores them afterwards. ProbeServer records libevent callbacks under one
 * mutex, so the test can read them from its own thread and wait for start-up. BusyPort holds a
 * port so that a bind to it fails.
 */
#pragma once

#include <QByteArray>
#include <QColor>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QString>
#include <QThread>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "support/EncodedPicture.h"
#include "transfer/QRcodeImage.h"
#include "transfer/TransferEndpoint.h"
#include "transfer/libevent.h"

namespace transfertest {

// A phone's upload of one picture, as the upload page posts it to /uploadfile:
// the name and the bytes in base64, after `prefix` (a data-URL head, say).
inline std::string fileBody(const std::string& name, const std::string& bytes, const std::string& prefix = "")
{
    // The bytes go through base64, so any binary content fits inside the JSON string; `prefix` is
    // placed as is, directly before the base64 text.
    return "{\"returnCode\":0,\"filename\":\"" + name + "\",\"img\":\"" + prefix +
           QByteArray::fromStdString(bytes).toBase64().toStdString() + "\"}";
}

// The bytes of a PNG of one colour.
inline std::string pngBytes(int width, int height, QColor color)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    // PNG is lossless, so every pixel decodes back to exactly `color`.
    return testpages::encoded(image, "PNG").toStdString();
}

// Processes events until pred() holds or ms pass; the final pred().
inline bool waitUntil(const std::function<bool()>& pred, int ms = 5000)
{
    QElapsedTimer clock;
    clock.start();
    // The 2 ms sleep leaves time to other threads between rounds of events. After the deadline
    // `pred` is checked once more, so a condition met during the last round still counts.
    while (!pred()) {
        if (clock.elapsed() > ms)
            return pred();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return true;
}

struct Reply {
    int status = 0;
    std::map<std::string, std::string> headers;  // names in lower case
    std::string body;
    // Keys are lower-cased by rawRequest, so `name` must be given in lower case; a missing header
    // and an empty one both give an empty string.
    std::string header(const std::string& name) const
    {
        auto it = headers.find(name);
        return it == headers.end() ? std::string() : it->second;
    }
};

// A socket connected to 127.0.0.1:port with 10 s time-outs; -1 on failure.
inline int connectLoopback(int port)
{
    // SOCK_CLOEXEC keeps this descriptor out of child processes that tests start.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    // With these limits a silent server makes recv() or send() fail after 10 s instead of hanging
    // the test.
    timeval limit{10, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

inline bool sendAll(int fd, const std::string& data)
{
    size_t sent = 0;
    while (sent < data.size()) {
        // MSG_NOSIGNAL turns a peer that has closed into an EPIPE error rather than a SIGPIPE
        // signal.
        const ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        // An error or a zero-byte send stops the loop at once, with no retry.
        if (n <= 0)
            return false;
        sent += static_cast<size_t>(n);
    }
    return true;
}

// Sends one raw request (it should ask for "Connection: close") and reads the
// reply until the server closes; status 0 when nothing came back.
inline Reply rawRequest(int port, const std::string& request)
{
    Reply reply;
    const int fd = connectLoopback(port);
    if (fd < 0)
        return reply;
    std::string data;
    if (sendAll(fd, request)) {
        char buffer[65536];
        for (;;) {
            // The loop ends on close, on error or on the 10 s time-out; whatever arrived by then
            // is parsed.
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            data.append(buffer, static_cast<size_t>(n));
        }
    }
    ::close(fd);
    const size_t end = data.find("\r\n\r\n");
    // With no "HTTP/" start or no blank line after the headers, status stays 0 and the headers and
    // body stay empty.
    if (data.compare(0, 5, "HTTP/") != 0 || end == std::string::npos)
        return reply;
    // The status is read after the first space: "HTTP/1.1 404 Not Found" gives 404.
    reply.status = std::atoi(data.c_str() + data.find(' ') + 1);
    // The header walk starts past the status line.
    size_t line = data.find("\r\n") + 2;
    while (line < end) {
        const size_t next = data.find("\r\n", line);
        const std::string header = data.substr(line, next - line);
        const size_t colon = header.find(':');
        if (colon != std::string::npos) {
            std::string name = header.substr(0, colon);
            for (char& c : name)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            size_t value = colon + 1;
            while (value < header.size() && header[value] == ' ')
                ++value;
            // Only leading spaces are stripped from the value; a repeated header keeps its last
            // value.
            reply.headers[name] = header.substr(value);
        }
        line = next + 2;
    }
    // The body is everything after the blank line, whatever Content-Length says, and a chunked
    // reply is left undecoded.
    reply.body = data.substr(end + 4);
    return reply;
}

inline Reply get(int port, const std::string& path, const std::string& method = "GET")
{
    // `method` lets the same request line be sent as HEAD or any other verb.
    return rawRequest(port, method + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
}

inline Reply post(int port, const std::string& path, const std::string& body)
{
    // Content-Length counts bytes, which std::string::size() gives even for binary bodies.
    return rawRequest(port, "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\nContent-Length: " +
                                std::to_string(body.size()) + "\r\n\r\n" + body);
}

inline std::string readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::string();
    return file.readAll().toStdString();
}

inline bool writeFile(const QString& path, const std::string& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return file.write(bytes.data(), static_cast<qint64>(bytes.size())) == static_cast<qint64>(bytes.size());
}

// While it lives the dialogs listen on 127.0.0.1 with a port chosen by the
// system and show "127.0.0.1" as their address.
class LoopbackTransfer {
public:
    explicit LoopbackTransfer(std::vector<std::string> addresses = {"127.0.0.1"}, int rc = 0)
    {
        // Port 0 lets the system choose a port. The previous endpoint and provider are kept so the
        // destructor can put them back, which also makes nested instances unwind in reverse order.
        previousEndpoint_ = transfer::setEndpoint({"127.0.0.1", 0});
        // The lambda captures its own copies of `addresses` and `rc`, so it stays valid after the
        // constructor returns.
        previousProvider_ = transfer::setAddressProvider([addresses, rc](std::vector<std::string>& list) {
            list.insert(list.end(), addresses.begin(), addresses.end());
            return rc;
        });
    }
    ~LoopbackTransfer()
    {
        transfer::setEndpoint(previousEndpoint_);
        transfer::setAddressProvider(previousProvider_);
    }

private:
    transfer::Endpoint previousEndpoint_;
    transfer::AddressProvider previousProvider_;
};

// A server that records its callbacks.
class ProbeServer : public libevent {
public:
    // stop() is called here, before this class's members are destroyed.
    ~ProbeServer() override { stop(); }

    void on_document(const char* path) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        documents_.emplace_back(path);
    }
    void on_request(const char* uri, const char* body, int length) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The body is built from `length`, so it may contain zero bytes.
        requests_.emplace_back(uri, std::string(body, static_cast<size_t>(length)));
    }
    void on_success() override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ++successes_;
        // Wakes startLoopback, which waits for a success or a failure.
        changed_.notify_all();
    }
    void on_failed(std::string message) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        failures_.push_back(message);
        changed_.notify_all();
    }

    // Starts on 127.0.0.1 and waits until it serves or failed; the port or 0.
    int startLoopback(const std::string& root, int port = 0)
    {
        setBindAddress("127.0.0.1");
        // The counts are taken before start(), so only an outcome of this start ends the wait, not
        // one left over from an earlier start.
        size_t before = 0;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            before = static_cast<size_t>(successes_) + failures_.size();
        }
        if (start(root.c_str(), port) != 0)
            return 0;
        std::unique_lock<std::mutex> lock(mutex_);
        const bool ended = changed_.wait_for(lock, std::chrono::seconds(10), [this, before] {
            return static_cast<size_t>(successes_) + failures_.size() > before;
        });
        // Gives 0 after 10 s with no outcome. failures_ is never emptied (clear() keeps it), so
        // once any start has failed, every later call also gives 0.
        return ended && failures_.size() == 0 ? this->port() : 0;
    }

    // Each accessor returns a copy taken under the lock, so the test can look at it while
    // callbacks keep arriving.
    std::vector<std::string> documentsSeen()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return documents_;
    }
    std::vector<std::pair<std::string, std::string>> requestsSeen()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return requests_;
    }
    std::vector<std::string> failuresSeen()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return failures_;
    }
    int successesSeen()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return successes_;
    }
    // Only documents and requests are reset; failures and the success count remain.
    void clear()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        documents_.clear();
        requests_.clear();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> documents_;
    std::vector<std::pair<std::string, std::string>> requests_;
    std::vector<std::string> failures_;
    int successes_ = 0;
};

// A listening socket on 127.0.0.1 with a port chosen by the system.
class BusyPort {
public:
    BusyPort()
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        // Binding to port 0 gets a free port, and getsockname() reads which one it is. The socket
        // keeps listening until destruction, so a server asked to bind there fails. On any failure
        // port_ stays 0.
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && ::listen(fd_, 4) == 0 &&
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            port_ = ntohs(address.sin_port);
    }
    ~BusyPort() { ::close(fd_); }
    int port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = 0;
};

}  // namespace transfertest
