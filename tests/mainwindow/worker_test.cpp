/*
 * Drives the main window's background worker against local servers. A `ScriptedServer` answers the
 * version and notice paths. The fixture's `onDialog` hook answers each dialog the worker opens,
 * and the test then checks what was shown and which address was opened. Replies are set before
 * `start()`, and checks come after `waitForWorker()`, so each window's worker has finished its
 * calls. `HangingServer` takes one connection and never answers, which lets the last test close
 * the window while the worker's call is still waiting.
 */
#include <QLabel>
#include <QTextBrowser>

#include <unistd.h>

#include <atomic>
#include <thread>

#include "MainWindowFixture.h"
#include "service/WorkerClient.h"
#include "service/http.h"
#include "support/Loopback.h"

namespace {

// What an offer or notice dialog shows: its labels (the title, the count of
// lines left out), each line of its view, and whether every label shows its
// text as plain characters.
QStringList shownTexts(QDialog& dialog, bool* plain = nullptr)
{
    QStringList texts;
    // `plain` starts true and turns false only for a label with text that is not plain text, so
    // empty labels never count against it.
    if (plain)
        *plain = true;
    for (QLabel* l : dialog.findChildren<QLabel*>()) {
        texts << l->text();
        if (plain && l->textFormat() != Qt::PlainText && !l->text().isEmpty())
            *plain = false;
    }
    // The view's text is split at each newline so single lines can be matched with `contains`.
    if (auto* view = dialog.findChild<QTextBrowser*>())
        texts << view->toPlainText().split(QLatin1Char('\n'));
    return texts;
}

// A successful version answer (`returnCode` 0) with one line of information and the given download
// address.
std::string versionReply(const std::string& version, const std::string& url)
{
    return "{\"returnCode\":0,\"data\":{\"version\":\"" + version +
           "\",\"title\":\"新版本\",\"information\":[\"修正了一些问题\"],\"url\":\"" + url + "\"}}";
}

// `first_run` is set to 6 so no first-run tip shows. The server is pointed at before any window
// starts. The notice path answers 404 unless a test sets it, so only the version offer can open a
// dialog.
class WorkerOffer : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        setIniValue(QStringLiteral("first_run"), 6);
        server = std::make_unique<ScriptedServer>();
        pointServiceAt(server->port());
        server->setReply("/svc/getAdvertisement", 404, "");
    }
    std::unique_ptr<ScriptedServer> server;
};

TEST_F(WorkerOffer, NewerVersionsAreOffered)
{
    struct Case {
        const char* version;
        bool offered;
    };
    // The versions are compared part by part as numbers: "2.0.10" is offered although it sorts
    // before "2.0.8" as text. The same version and an empty one are not offered.
    const Case cases[] = {{"2.1.0", true}, {"2.0.10", true}, {"10.0.0", true}, {"2.0.8", false}, {"", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        server->setReply("/svc/getVersion", 200, versionReply(c.version, "https://example.com/download"));
        shown.clear();
        opened.clear();
        QStringList labels;
        onDialog = [&](QDialog& dialog) {
            labels = shownTexts(dialog);
            // Answering 1 is the download button, so `opened` should then hold the reply's
            // address.
            return 1;  // 官网下载
        };
        // A fresh window for each case, so its worker asks for the version again.
        start();
        waitForWorker();
        if (c.offered) {
            ASSERT_EQ(shown, QStringList{QStringLiteral("Infomation")});
            EXPECT_TRUE(labels.join(QString()).contains(QStringLiteral("新版本")));
            EXPECT_TRUE(labels.contains(QStringLiteral("修正了一些问题")));
            EXPECT_EQ(opened, QStringList{QStringLiteral("https://example.com/download")});
        } else {
            EXPECT_TRUE(shown.isEmpty());
            EXPECT_TRUE(opened.isEmpty());
        }
        window->close();
        window.reset();
    }
    // After every case the last request is for the notice, so the notice is fetched after the
    // version whatever the offer's answer.
    EXPECT_EQ(server->paths().back(), "/svc/getAdvertisement");
}

// An offer of 100,000 lines (under the answer's bound of 1 MiB) opens a
// dialog of its first 40 lines, with the count of the others below them.
TEST_F(WorkerOffer, AnOfferOfManyLinesShowsABoundedPart)
{
    // Lines "0", "1", … "99999", each after the first preceded by a comma.
    std::string reply = "{\"returnCode\":0,\"data\":{\"version\":\"2.1.0\",\"title\":\"新版本\",\"information\":[";
    for (int i = 0; i < 100000; ++i)
        reply += (i ? ",\"" : "\"") + std::to_string(i) + "\"";
    reply += "],\"url\":\"https://example.com/download\"}}";
    server->setReply("/svc/getVersion", 200, reply);
    QStringList lines;
    QString leftOut;
    onDialog = [&](QDialog& dialog) {
        if (auto* view = dialog.findChild<QTextBrowser*>())
            lines = view->toPlainText().split(QLatin1Char('\n'));
        const auto labels = dialog.findChildren<QLabel*>();
        // With two labels, the second holds the count of lines left out, and it is read only when
        // shown.
        if (labels.size() == 2 && !labels.last()->isHidden())
            leftOut = labels.last()->text();
        return 0;  // 下次再说
    };
    start();
    waitForWorker();
    ASSERT_EQ(shown, QStringList{QStringLiteral("Infomation")});
    // 40 lines shown of 100000 leaves 99960 for the count below them.
    ASSERT_EQ(lines.size(), 40);
    EXPECT_EQ(lines.first(), QStringLiteral("0"));
    EXPECT_EQ(lines[39], QStringLiteral("39"));
    EXPECT_EQ(leftOut, QStringLiteral("……（另有99960行未显示）"));
}

TEST_F(WorkerOffer, OfferButtonsAndAddresses)
{
    struct Case {
        const char* url;
        int answer;  // 1 官网下载, 0 下次再说 or closed
        bool opened;
    };
    // Only the http address with answer 1 is opened. The file: and javascript: addresses are not
    // opened even when the download button is chosen.
    const Case cases[] = {
        {"http://example.com/x", 1, true},
        {"http://example.com/x", 0, false},
        {"file:///etc/passwd", 1, false},
        {"javascript:alert(1)", 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        server->setReply("/svc/getVersion", 200, versionReply("2.1.0", c.url));
        opened.clear();
        QStringList buttons;
        onDialog = [&](QDialog& dialog) {
            for (QAbstractButton* b : dialog.findChildren<QAbstractButton*>())
                buttons << b->text();
            return c.answer;
        };
        start();
        waitForWorker();
        EXPECT_TRUE(buttons.contains(QStringLiteral("官网下载")));
        EXPECT_TRUE(buttons.contains(QStringLiteral("下次再说")));
        EXPECT_EQ(opened.size(), c.opened ? 1 : 0);
        window->close();
        window.reset();
    }
}

TEST_F(WorkerOffer, NoticeReachesTheListAsPlainText)
{
    // The same version as the program's, so no offer opens and only the notice is shown.
    server->setReply("/svc/getVersion", 200, versionReply("2.0.8", "http://example.com"));
    server->setReply(
        "/svc/getAdvertisement", 200,
        "{\"returnCode\":0,\"data\":{\"title\":\"<b>期末</b>复习\",\"information\":[\"第一行\",\"第二行\"],"
        "\"url\":\"https://example.com/notice\"}}");
    start();
    waitForWorker();
    DetailcListWidget* list = window->questionList();
    EXPECT_EQ(list->notice().title, "<b>期末</b>复习");
    EXPECT_FALSE(list->noticeIcon()->pixmap(Qt::ReturnByValue).isNull());
    // The title's markup arrives as entities, so the link shows `<b>` as characters. The href is
    // the fixed word "url", not the notice's address.
    EXPECT_EQ(list->noticeLink()->text(), QStringLiteral("<a href=\"url\">&lt;b&gt;期末&lt;/b&gt;复习</a>"));

    // The link opens the notice dialog; 详情 opens the address.
    QStringList labels;
    bool plain = false;
    onDialog = [&](QDialog& dialog) {
        labels = shownTexts(dialog, &plain);
        for (QAbstractButton* b : dialog.findChildren<QAbstractButton*>())
            labels << b->text();
        return 1;
    };
    // Calls the slot by name, as a click on the link would.
    QMetaObject::invokeMethod(list, "labelAdvertise_linkActivated", Q_ARG(QString, QStringLiteral("url")));
    EXPECT_EQ(shown.last(), QStringLiteral("Infomation"));
    EXPECT_TRUE(labels.contains(QStringLiteral("第一行")));
    EXPECT_TRUE(labels.contains(QStringLiteral("第二行")));
    EXPECT_TRUE(labels.contains(QStringLiteral("详情")));
    EXPECT_TRUE(labels.contains(QStringLiteral("关闭")));
    // The title shows its characters, "<b>" included.
    EXPECT_TRUE(labels.contains(QStringLiteral("<b>期末</b>复习")));
    EXPECT_TRUE(plain);
    EXPECT_EQ(opened, QStringList{QStringLiteral("https://example.com/notice")});

    // Answering 0 closes the dialog without opening the address.
    onDialog = [](QDialog&) { return 0; };  // 关闭
    opened.clear();
    QMetaObject::invokeMethod(list, "labelAdvertise_linkActivated", Q_ARG(QString, QStringLiteral("url")));
    EXPECT_TRUE(opened.isEmpty());
}

// Accepts one connection and never answers it; once it has, it stops
// listening, so any later request is refused at once.
class HangingServer {
public:
    // `listenOnLoopback` fills `port`. The acceptor thread blocks in `accept`, then stops
    // listening so that later connections are refused.
    HangingServer()
    {
        listener = listenOnLoopback(&port);
        acceptor = std::thread([this] {
            held = ::accept(listener, nullptr, nullptr);
            ::shutdown(listener, SHUT_RDWR);
            ::close(listener);
            accepted = true;
        });
    }
    ~HangingServer()
    {
        // If no connection came, shutting the listener down wakes the blocked `accept` so that
        // `join` can return.
        if (!accepted) {
            ::shutdown(listener, SHUT_RDWR);  // wakes the acceptor
        }
        acceptor.join();
        if (held >= 0)
            ::close(held);
    }

    int port = 0;
    // Atomic because the test thread polls it while the acceptor sets it.
    std::atomic<bool> accepted{false};

private:
    int listener = -1;
    // The accepted socket stays open until destruction, so the client's call waits with no reply.
    int held = -1;
    std::thread acceptor;
};

TEST_F(MainWindowTest, ClosingWhileTheWorkerWaitsCutsItsCallShort)
{
    setIniValue(QStringLiteral("first_run"), 6);
    HangingServer server;
    pointServiceAt(server.port);
    start();
    // Waits until the worker has connected and is stuck in its call.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.accepted.load(); }, 30000));
    ASSERT_TRUE(window->workerThread()->isRunning());

    // close() returns once the worker's thread has ended: its unanswered call
    // was cut off (not timed out) and the calls after it were left out.
    window->close();
    // Checked straight after `close()`, so `close()` must have waited for the thread to end.
    EXPECT_TRUE(window->workerThread()->isFinished());
    EXPECT_FALSE(window->isVisible());
    ASSERT_NE(window->workerClient(), nullptr);
    // Exactly one failure is recorded, the cut-off call; the calls after it were never made.
    EXPECT_EQ(window->workerClient()->failures, std::vector<std::string>{std::string(" ") + curlErrorText(42)});
}

}  // namespace
