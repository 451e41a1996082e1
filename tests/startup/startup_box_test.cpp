// The box a second start shows ("软件已启动，请勿重复开启") looks as the
// notebook's boxes do: its close button shows its picture and its text keeps
// clear of the edges. The refused copy shows the box through its test hook,
// which saves the box's picture and the places of its parts.

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRect>
#include <QStringList>

#include "StartupFixture.h"

namespace {

using namespace startuptest;

QRect readRect(const QString& line)
{
    const QStringList parts = line.split(QLatin1Char(' '));
    if (parts.size() != 4)
        return QRect();
    return QRect(parts[0].toInt(), parts[1].toInt(), parts[2].toInt(), parts[3].toInt());
}

// The pixels of the middle of `area` that are clearly darker than its corner
// (a drawn picture); a blank button has none.
int drawnPixels(const QImage& image, const QRect& area)
{
    const int cornerGray = qGray(image.pixel(area.topLeft()));
    int drawn = 0;
    const QRect middle = area.adjusted(area.width() / 4, area.height() / 4, -area.width() / 4, -area.height() / 4);
    for (int y = middle.top(); y <= middle.bottom(); ++y) {
        for (int x = middle.left(); x <= middle.right(); ++x)
            drawn += qGray(image.pixel(x, y)) < cornerGray - 60 ? 1 : 0;
    }
    return drawn;
}

TEST_F(Startup, TheAlreadyStartedBoxShowsItsCloseButtonAndMarginsRoundItsText)
{
    const QString appData = sandbox.filePath(QStringLiteral("appdata"));
    Run& first = start(appData, sandbox.path());
    ASSERT_FALSE(waitForReport(first).isEmpty()) << "the first copy did not start";

    const QString grab = sandbox.filePath(QStringLiteral("box.png"));
    QProcess second;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("APPDATA"), appData);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("LORVANE_STARTUP_BOX_GRAB"), grab);
    env.remove(QStringLiteral("LORVANE_MESSAGE_LOG"));
    second.setProcessEnvironment(env);
    second.setWorkingDirectory(sandbox.path());
    second.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    second.start(testenv::binDir() + QStringLiteral("/Lorvane"), QStringList());
    ASSERT_TRUE(second.waitForFinished(kStartTimeoutMs)) << "the refused copy did not end";
    EXPECT_EQ(second.exitCode(), 0);

    const QImage box(grab);
    ASSERT_FALSE(box.isNull()) << "no picture of the box";
    const QStringList places = readText(grab + QStringLiteral(".txt")).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(places.size(), 3) << places.join('|').toStdString();
    const QRect close = readRect(places[0]);
    const QRect text = readRect(places[1]);
    const QSize needed = readRect(places[2]).size();
    ASSERT_TRUE(box.rect().contains(close) && box.rect().contains(text));

    EXPECT_GT(drawnPixels(box, close), 0) << "the close button is blank";
    EXPECT_GE(text.width(), needed.width()) << "the text is cut";
    EXPECT_GE(text.left(), 12);
    EXPECT_GE(box.width() - (text.x() + text.width()), 12) << "the text touches the right edge";
    EXPECT_GE(box.height() - (text.y() + text.height()), 12);
}

}  // namespace
