#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTextDocument>
#include <QThread>
#include <QUrl>

#include <json/json.h>

#include <mutex>

#include "ServiceFixture.h"
#include "core/AppContext.h"
#include "core/Settings.h"
#include "core/Utils.h"
#include "service/Infomation.h"
#include "service/NoticeText.h"
#include "service/WorkerClient.h"
#include "sources/FifoWatchdog.h"
#include "support/ChildRun.h"
#include "ui/ModalRecorder.h"

namespace {

// Runs doWork on a thread of its own, as the main window does, and returns
// the signals in the order they were emitted.
std::vector<std::string> runWorker(WorkerClient& worker)
{
    std::vector<std::string> signalsSeen;
    std::mutex mutex;
    auto note = [&](const std::string& name) {
        std::lock_guard<std::mutex> lock(mutex);
        signalsSeen.push_back(name);
    };
    QThread thread;
    worker.moveToThread(&thread);
    QObject::connect(&thread, &QThread::started, &worker, &WorkerClient::doWork);
    QObject::connect(
        &worker, &WorkerClient::sgn_update, &worker, [&] { note("update"); }, Qt::DirectConnection);
    QObject::connect(
        &worker, &WorkerClient::sgn_advertisement, &worker, [&] { note("advertisement"); }, Qt::DirectConnection);
    QObject::connect(
        &worker, &WorkerClient::sgn_exit, &worker, [&](int code) { note("exit " + std::to_string(code)); },
        Qt::DirectConnection);
    QObject::connect(&worker, &WorkerClient::sgn_exit, &thread, &QThread::exit, Qt::DirectConnection);
    thread.start();
    EXPECT_TRUE(thread.wait(30000));
    worker.moveToThread(QThread::currentThread());
    std::lock_guard<std::mutex> lock(mutex);
    return signalsSeen;
}

Json::Value parse(const std::string& body)
{
    Json::Value root;
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    reader->parse(body.data(), body.data() + body.size(), &root, nullptr);
    return root;
}

}  // namespace

class WorkerTest : public ServiceTest {
protected:
    void SetUp() override
    {
        ServiceTest::SetUp();
        AppContext* context = AppContext::instance();
        context->user.username = "小明";
        context->user.sex = 1;
        context->user.student_number = "2020-01";
        context->user.contact = "qq 123";
        context->grade.name = "七年级";
        context->term.name = "上学期";
        server->setReply("/svc/getVersion", 200,
                         "{\"returnCode\":0,\"data\":{\"version\":\"2.0.10\",\"title\":\"t\","
                         "\"information\":[\"l1\"],\"url\":\"http://u\"}}");
        server->setReply("/svc/getAdvertisement", 200,
                         "{\"returnCode\":0,\"data\":{\"title\":\"通知\",\"information\":[\"n1\",\"n2\"],"
                         "\"url\":\"http://n\"}}");
    }
};

TEST_F(WorkerTest, ReportsChecksTheVersionAndFetchesTheNotice)
{
    std::string adapter;
    const bool hasAdapter = getMacAddress(adapter) == 0 && !adapter.empty();
    setIniValue(QStringLiteral("import_times"), 17);

    WorkerClient worker;
    EXPECT_EQ(runWorker(worker), (std::vector<std::string>{"update", "advertisement", "exit 0"}));

    // The first start stores the adapter address.
    EXPECT_EQ(getIniValue<QString>(QStringLiteral("mac"), QStringLiteral("<none>")).toStdString(),
              hasAdapter ? adapter : std::string());
    const auto requests = server->requests();
    std::vector<std::string> expected;
    if (hasAdapter)
        expected.push_back("/svc/addUserInfo");
    expected.push_back("/svc/getVersion");
    expected.push_back("/svc/getAdvertisement");
    EXPECT_EQ(server->paths(), expected);
    if (hasAdapter) {
        const Json::Value report = parse(requests[0].body);
        EXPECT_EQ(report["mac"].asString(), adapter);
        EXPECT_EQ(report["app_type"], 2);
        EXPECT_EQ(report["app_version"].asString(), "2.0.8");
        EXPECT_EQ(report["machine_name"].asString(), getComputerName());
        EXPECT_EQ(report["username"].asString(), "小明");
        EXPECT_EQ(report["sex"], 1);
        EXPECT_EQ(report["grade"].asString(), "七年级");
        EXPECT_EQ(report["term"].asString(), "上学期");
        EXPECT_EQ(report["student_number"].asString(), "2020-01");
        EXPECT_EQ(report["contact"].asString(), "qq 123");
        EXPECT_EQ(report["import_times"], 17);
    }
    EXPECT_EQ(worker.version.version, "2.0.10");
    EXPECT_EQ(worker.version.information, std::vector<std::string>{"l1"});
    EXPECT_EQ(worker.advertisement.title, "通知");
    EXPECT_EQ(worker.advertisement.information, (std::vector<std::string>{"n1", "n2"}));
}

TEST_F(WorkerTest, StoredAddressIsSentAndAutoUpdateOffSkipsTheVersion)
{
    setIniValue(QStringLiteral("mac"), QStringLiteral("0A-0B-0C-0D-0E-0F"));
    setIniValue(QStringLiteral("auto_update"), 0);
    WorkerClient worker;
    EXPECT_EQ(runWorker(worker), (std::vector<std::string>{"advertisement", "exit 0"}));
    EXPECT_EQ(server->paths(), (std::vector<std::string>{"/svc/addUserInfo", "/svc/getAdvertisement"}));
    EXPECT_EQ(parse(server->requests()[0].body)["mac"].asString(), "0A-0B-0C-0D-0E-0F");
    EXPECT_TRUE(worker.version.version.empty());
}

TEST_F(WorkerTest, FailedCallsOnlyOmitTheirSignals)
{
    setIniValue(QStringLiteral("mac"), QStringLiteral("0A-0B-0C-0D-0E-0F"));
    struct Case {
        int status;
        std::string version;
        std::string notice;
        std::vector<std::string> signalsSeen;
    };
    const Case cases[] = {
        {200, "{\"returnCode\":1,\"returnMsg\":\"none\"}", "{\"returnCode\":0}", {"advertisement", "exit 0"}},
        {200, "{\"returnCode\":0}", "[1]", {"update", "exit 0"}},
        {200, "{\"returnCode\":0,\"data\":[]}", "{\"returnCode\":0,\"data\":{\"information\":5}}", {"exit 0"}},
        {503, "{\"returnCode\":0}", "{\"returnCode\":0}", {"exit 0"}},
    };
    for (const Case& c : cases) {
        server->setDefaultReply(c.status, "{\"returnCode\":0}");
        server->setReply("/svc/addUserInfo", c.status, "{\"returnCode\":0}");
        server->setReply("/svc/getVersion", c.status, c.version);
        server->setReply("/svc/getAdvertisement", c.status, c.notice);
        WorkerClient worker;
        EXPECT_EQ(runWorker(worker), c.signalsSeen) << c.version << " " << c.notice;
    }

    // No service configured: every call fails at once and the worker ends.
    client->host.clear();
    client->port = 0;
    WorkerClient worker;
    EXPECT_EQ(runWorker(worker), std::vector<std::string>{"exit 0"});
}

namespace {

// The dialog's view of the lines.
QTextBrowser* linesView(const Infomation& dialog)
{
    return dialog.findChild<QTextBrowser*>();
}

// The labels of the dialog: its title and the count of the lines left out.
QLabel* titleLabel(const Infomation& dialog)
{
    return dialog.findChildren<QLabel*>().value(0);
}

QLabel* leftOutLabel(const Infomation& dialog)
{
    return dialog.findChildren<QLabel*>().value(1);
}

}  // namespace

TEST(InfomationDialog, ButtonsFollowTheTextsGiven)
{
    struct Case {
        QString accept;
        QString reject;
        QStringList captions;
    };
    const Case cases[] = {
        {QStringLiteral("官网下载"),
         QStringLiteral("下次再说"),
         {QStringLiteral("官网下载"), QStringLiteral("下次再说")}},
        {QStringLiteral("详情"), QString(), {QStringLiteral("详情")}},
        {QString(), QString(), {}},
    };
    for (const Case& c : cases) {
        Infomation dialog("新版本", {"第一行", "<a href='http://127.0.0.1/'>链接</a>"}, c.accept, c.reject, nullptr);
        EXPECT_EQ(dialog.windowFlags() & Qt::FramelessWindowHint, Qt::FramelessWindowHint);
        ASSERT_EQ(dialog.findChildren<QLabel*>().size(), 2);  // the title and the count of lines left out
        EXPECT_EQ(titleLabel(dialog)->text(), QStringLiteral("新版本"));
        EXPECT_EQ(titleLabel(dialog)->textFormat(), Qt::PlainText);
        EXPECT_TRUE(leftOutLabel(dialog)->isHidden());  // none left out
        QTextBrowser* view = linesView(dialog);
        ASSERT_NE(view, nullptr);
        // The dialog opens its links itself.
        EXPECT_FALSE(view->openExternalLinks());
        EXPECT_FALSE(view->openLinks());
        EXPECT_TRUE(view->isReadOnly());
        QStringList captions;
        for (QAbstractButton* button : dialog.findChild<QDialogButtonBox*>()->buttons())
            captions << button->text();
        EXPECT_EQ(captions, c.captions);
    }

    // exec() gives 1 for the accept button, 0 for the other.
    ModalRecorder modals;
    for (int which : {0, 1}) {
        Infomation dialog("t", {}, QStringLiteral("详情"), QStringLiteral("关闭"), nullptr);
        modals.onDialog([which](QDialog& shown) {
            for (QAbstractButton* button : shown.findChild<QDialogButtonBox*>()->buttons())
                if (button->text() == (which == 1 ? QStringLiteral("详情") : QStringLiteral("关闭")))
                    button->click();
            return shown.result();
        });
        EXPECT_EQ(modal::exec(dialog), which);
    }
}

// A link inside the lines opens like the notice's own link: http and https
// addresses go to the browser, anything else is refused.
TEST(InfomationDialog, LinksInTheLinesOpenOnlyWebAddresses)
{
    struct Case {
        const char* href;
        bool opened;
    };
    const Case cases[] = {
        {"http://127.0.0.1/notice", true}, {"https://example.com/a?b=1", true}, {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},    {"/usr/bin/xterm", false},           {"mailto:a@example.com", false},
    };
    ModalRecorder modals;
    for (const Case& c : cases) {
        const QString href = QString::fromUtf8(c.href);
        Infomation dialog("通知", {"<a href='" + std::string(c.href) + "'>链接</a>"}, QStringLiteral("详情"), QString(),
                          nullptr);
        ASSERT_NE(linesView(dialog), nullptr);
        modals.clear();
        emit linesView(dialog)->anchorClicked(QUrl(href));
        const auto opened = modals.ofKind(modal::Kind::Url);
        ASSERT_EQ(opened.size(), c.opened ? 1u : 0u) << c.href;
        if (c.opened) {
            EXPECT_EQ(opened[0].url, QUrl(href)) << c.href;
        }
    }
}

// The service's title shows as typed, and its lines show their words, bold
// and http links: a picture, a style sheet or a background they name is
// never loaded, and other links are no links. Run in a child with a bound,
// so that a label that opens the FIFO fails the test instead of hanging it.
TEST(InfomationDialog, TheServicesTextsShowTheirWordsAndLoadNothing)
{
    if (childrun::ranInChild(60000))
        return;
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("pipe.png"));
    FifoWatchdog watchdog(fifo, std::chrono::seconds(0));
    ASSERT_TRUE(watchdog.made());
    struct Case {
        QString line;
        QString html;  // what the line's label holds
    };
    const Case cases[] = {
        {QStringLiteral("<img src=\"%1\">新功能<img src=/dev/zero>").arg(fifo), QStringLiteral("新功能")},
        {QStringLiteral("<p style=\"background-image: url(%1)\">背景</p>").arg(fifo), QStringLiteral("背景")},
        {QStringLiteral("<html><head><link rel=\"stylesheet\" href=\"%1\"></head><body>样式</body></html>").arg(fifo),
         QStringLiteral("样式")},
        {QStringLiteral("a&lt;b&gt;c &amp; <b>重要</b>"), QStringLiteral("a&lt;b&gt;c &amp; <b>重要</b>")},
        {QStringLiteral("<a href='http://127.0.0.1/n?id=7'>详情</a> <a href='file:///etc/passwd'>文件</a>"),
         QStringLiteral("<a href=\"http://127.0.0.1/n?id=7\">详情</a> 文件")},
        {QStringLiteral("<a href='https://127.0.0.1/a b\"<c>'>空格</a>"),
         QStringLiteral("<a href=\"https://127.0.0.1/a%20b%22%3Cc%3E\">空格</a>")},
        {QStringLiteral("第一行<br>第二行"), QStringLiteral("第一行<br>第二行")},
    };
    std::vector<std::string> lines;
    QStringList html;
    for (const Case& c : cases) {
        lines.push_back(c.line.toStdString());
        html << c.html;
    }
    const QString title = QStringLiteral("<img src=\"%1\">新版本").arg(fifo);
    Infomation dialog(title.toStdString(), lines, QStringLiteral("详情"), QStringLiteral("关闭"), nullptr);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog, 10000));
    EXPECT_TRUE(titleLabel(dialog)->text().remove(QLatin1Char('\n')).startsWith(QStringLiteral("<img src=")))
        << "shown as typed";
    EXPECT_EQ(notice::shownLines(lines).html.toStdString(), html.join(QStringLiteral("<br>")).toStdString());
    QTextDocument rebuilt;
    rebuilt.setHtml(html.join(QStringLiteral("<br>")));
    EXPECT_EQ(linesView(dialog)->toPlainText(), rebuilt.toPlainText());
    EXPECT_FALSE(watchdog.fired()) << "the FIFO was opened";
    // A line of a million characters is cut before it is read.
    const QString longLine = notice::lineHtml(QString(1 << 20, QLatin1Char('x')));
    EXPECT_EQ(longLine, QString(notice::kNoticeLineChars, QLatin1Char('x')) + QChar(0x2026));
}

namespace {

// The lines the dialog shows: those of its view, then the count of those
// left out where it stands.
QStringList shownLines(const Infomation& dialog)
{
    QStringList lines = linesView(dialog)->toPlainText().split(QLatin1Char('\n'));
    if (!leftOutLabel(dialog)->isHidden())
        lines << leftOutLabel(dialog)->text();
    return lines;
}

std::vector<std::string> numberedLines(int count, size_t length)
{
    std::vector<std::string> lines;
    for (int i = 0; i < count; ++i) {
        std::string line = std::to_string(i);
        lines.push_back(line + std::string(length > line.size() ? length - line.size() : 0, 'x'));
    }
    return lines;
}

QStringList numberedShown(int count, size_t length)
{
    QStringList shown;
    for (const std::string& line : numberedLines(count, length))
        shown << QString::fromStdString(line);
    return shown;
}

}  // namespace

// However many and long the lines, the dialog shows at most 40 of them and
// 4096 of their characters, and counts the lines left out.
TEST(InfomationDialog, ShowsABoundedPartOfTheLines)
{
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        QStringList shown;
    };
    const QString cutFifth = numberedShown(5, 1000).last().left(96) + QChar(0x2026);
    // U+1D11E, one character of two UTF-16 units: counted as one.
    const std::string clef = "\xF0\x9D\x84\x9E";
    std::vector<std::string> clefLines(10);
    QStringList clefsShown;
    for (int i = 0; i < 10; ++i) {
        for (int n = 0; n < 1000; ++n)
            clefLines[i] += clef;
        if (i < 5)
            clefsShown << QString::fromStdString(clefLines[i]);
    }
    clefsShown.last() = clefsShown.last().left(2 * 96) + QChar(0x2026);
    clefsShown << QStringLiteral("……（另有5行未显示）");
    const Case cases[] = {
        {"40 lines", numberedLines(40, 1), numberedShown(40, 1)},
        {"41 lines", numberedLines(41, 1), numberedShown(40, 1) << QStringLiteral("……（另有1行未显示）")},
        {"250,000 lines", numberedLines(250000, 1), numberedShown(40, 1) << QStringLiteral("……（另有249960行未显示）")},
        {"lines of 1000 characters", numberedLines(10, 1000),
         numberedShown(4, 1000) << cutFifth << QStringLiteral("……（另有5行未显示）")},
        {"lines of 1000 characters of two UTF-16 units", clefLines, clefsShown},
        {"a line of a million characters", numberedLines(1, 1000000),
         QStringList{numberedShown(1, 4096).first() + QChar(0x2026)}},
        {"no lines", {}, QStringList{QString()}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Infomation dialog("t", c.lines, QStringLiteral("详情"), QStringLiteral("关闭"), nullptr);
        EXPECT_EQ(shownLines(dialog), c.shown);
    }
    // A title is cut too.
    Infomation dialog(std::string(1000000, 'x'), {}, QStringLiteral("详情"), QString(), nullptr);
    EXPECT_EQ(titleLabel(dialog)->text().remove(QLatin1Char('\n')),
              QString(notice::kNoticeTitleChars, QLatin1Char('x')) + QChar(0x2026));
}

// An offer of 60 lines and one of a line of 4096 characters without a
// break: the dialog lies within the screen's free area with its title and
// buttons; the lines wrap within the view's width, the last one shown is
// reached by scrolling, and the count of the lines left out is in sight.
TEST(InfomationDialog, FitsTheScreenWithEveryLineReachable)
{
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        QString leftOut;  // the count shown below the lines; empty: none
    };
    std::vector<std::string> sixty;
    for (int i = 1; i <= 60; ++i)
        sixty.push_back("第 " + std::to_string(i) + " 行：修复了若干问题，提高了稳定性");
    const Case cases[] = {
        {"60 lines", sixty, QStringLiteral("……（另有20行未显示）")},
        {"a line of 4096 characters", {std::string(4096, 'x')}, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Infomation dialog("新版本 2.0.10", c.lines, QStringLiteral("官网下载"), QStringLiteral("下次再说"), nullptr);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog, 10000));
        const QRect area = dialog.screen()->availableGeometry();
        EXPECT_TRUE(area.contains(dialog.frameGeometry()))
            << dialog.frameGeometry().width() << "x" << dialog.frameGeometry().height() << " on " << area.width() << "x"
            << area.height();
        const QRect inside = dialog.rect();
        const auto within = [&](const QWidget* w) {
            return inside.contains(QRect(w->mapTo(&dialog, QPoint(0, 0)), w->size()));
        };
        EXPECT_TRUE(within(titleLabel(dialog)));
        for (QAbstractButton* button : dialog.findChild<QDialogButtonBox*>()->buttons())
            EXPECT_TRUE(within(button)) << button->text().toStdString();
        QTextBrowser* view = linesView(dialog);
        EXPECT_TRUE(within(view));
        // Wrapped within the view: nothing to scroll sideways.
        EXPECT_EQ(view->horizontalScrollBar()->maximum(), 0);
        EXPECT_LE(view->document()->size().width(), view->viewport()->width() + 1);
        view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
        QTextCursor end(view->document());
        end.movePosition(QTextCursor::End);
        EXPECT_TRUE(view->viewport()->rect().contains(view->cursorRect(end))) << "the last line is out of reach";
        if (c.leftOut.isEmpty()) {
            EXPECT_TRUE(leftOutLabel(dialog)->isHidden());
        } else {
            EXPECT_EQ(leftOutLabel(dialog)->text(), c.leftOut);
            EXPECT_TRUE(leftOutLabel(dialog)->isVisible());
            EXPECT_TRUE(within(leftOutLabel(dialog)));
        }
    }
}

// A stand-in service offering a version with 100,000 lines: the worker
// reads them, and the offer's dialog holds the first 40 and their count.
TEST_F(WorkerTest, AnOfferOfAHundredThousandLinesShowsFortyOfThem)
{
    std::string reply = "{\"returnCode\":0,\"data\":{\"version\":\"2.0.10\",\"title\":\"t\",\"information\":[";
    for (int i = 0; i < 100000; ++i)
        reply += (i ? ",\"" : "\"") + std::to_string(i) + "\"";
    reply += "],\"url\":\"http://u\"}}";
    server->setReply("/svc/getVersion", 200, reply);
    setIniValue(QStringLiteral("mac"), QStringLiteral("0A-0B-0C-0D-0E-0F"));
    WorkerClient worker;
    runWorker(worker);
    ASSERT_EQ(worker.version.information.size(), 100000u);
    Infomation dialog(worker.version.title, worker.version.information, QStringLiteral("官网下载"),
                      QStringLiteral("下次再说"), nullptr);
    EXPECT_EQ(shownLines(dialog), numberedShown(40, 1) << QStringLiteral("……（另有99960行未显示）"));
}

// A thread asked to stop before the worker runs sends nothing and still ends.
TEST_F(WorkerTest, StopRequestSkipsTheRemainingCalls)
{
    setIniValue(QStringLiteral("mac"), QStringLiteral("0A-0B-0C-0D-0E-0F"));
    WorkerClient worker;
    QThread thread;
    worker.moveToThread(&thread);
    // (start() clears an earlier request, so ask as soon as the thread runs.)
    QObject::connect(
        &thread, &QThread::started, &thread, [&] { thread.requestInterruption(); }, Qt::DirectConnection);
    QObject::connect(&thread, &QThread::started, &worker, &WorkerClient::doWork);
    int exits = 0;
    QObject::connect(
        &worker, &WorkerClient::sgn_exit, &worker, [&](int) { ++exits; }, Qt::DirectConnection);
    QObject::connect(&worker, &WorkerClient::sgn_exit, &thread, &QThread::exit, Qt::DirectConnection);
    thread.start();
    ASSERT_TRUE(thread.wait(30000));
    EXPECT_EQ(exits, 1);
    EXPECT_TRUE(server->paths().empty());
}
