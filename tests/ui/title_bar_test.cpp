/*
 * Tests the frameless title bar that QDialogBase windows carry. A mask of bits picks which buttons
 * show, and each click on a top-level window is reported to the dialog's titleBar_buttonClicked.
 * Close and maximize also act on the window; settings and help are only reported. The tests also
 * cover the title and icon following the window, buttons that stay inert when the dialog is
 * embedded or inactive, the fade-in on show, and dragging by the bar. RecordingDialog captures the
 * reports, and ink measures how strongly a button is drawn.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QVBoxLayout>

#include <iterator>
#include <vector>

#include "UiTestUtil.h"
#include "platform/WindowSystem.h"
#include "ui/ProgramStyle.h"
#include "ui/QDialogBase.h"
#include "ui/QTitleBar.h"

namespace {

// The ids and mask bits keep the numbers the masks of the program are made of.
static_assert(QTitleBar::kCloseBit == 1 && QTitleBar::kMaximizeBit == 2 && QTitleBar::kMinimizeBit == 4 &&
              QTitleBar::kSettingsBit == 8 && QTitleBar::kHelpBit == 16 && QTitleBar::kDefaultButtons == 5);

// Records every id the title bar reports, with whether the window was still visible at that
// moment. It also counts close events, so a test can tell a click that closed the window from one
// that was only reported.
class RecordingDialog : public QDialogBase {
public:
    explicit RecordingDialog(QWidget* parent = nullptr) : QDialogBase(parent) {}
    void titleBar_buttonClicked(int id) override
    {
        clicks.push_back(id);
        visibleWhenReported.push_back(isVisible());
    }
    void closeEvent(QCloseEvent* event) override
    {
        ++closeEvents;
        // Forwarding keeps QDialogBase's own close handling, so counting changes nothing the
        // dialog does.
        QDialogBase::closeEvent(event);
    }
    std::vector<int> clicks;
    std::vector<bool> visibleWhenReported;
    int closeEvents = 0;
};

bool shown(QDialogBase& dialog, const char* name)
{
    // isHidden is used rather than isVisible: a window that was never shown is not visible, but
    // only a widget explicitly hidden is hidden. This lets a button's state be read without
    // showing the dialog.
    return !uitest::button(&dialog, QLatin1String(name))->isHidden();
}

// How much the button's picture stands out, drawn on white: the summed
// darkness of its pixels.
long ink(QPushButton* button)
{
    // The grab may keep transparency; painting it over white makes uncovered pixels count as zero
    // darkness.
    const QPixmap drawn = button->grab();
    QImage onWhite(drawn.size(), QImage::Format_RGB32);
    onWhite.fill(Qt::white);
    QPainter(&onWhite).drawPixmap(0, 0, drawn);
    long sum = 0;
    for (int y = 0; y < onWhite.height(); ++y)
        for (int x = 0; x < onWhite.width(); ++x) {
            const QColor c = onWhite.pixelColor(x, y);
            // Each pixel adds 765 minus its channels: black adds 765, white 0, and grey
            // (128,128,128) adds 381.
            sum += 3 * 255 - c.red() - c.green() - c.blue();
        }
    return sum;
}

}  // namespace

TEST(TitleBar, MaskShowsExactlyTheChosenButtons)
{
    struct Case {
        int mask;
        bool close, maximize, minimize, settings, help;
    };
    // The masks are sums of the bits. For example, 15 is close, maximize, minimize and settings
    // (1+2+4+8), and 21 is close, minimize and help (1+4+16).
    const Case cases[] = {
        {5, true, false, true, false, false},   // a new title bar
        {1, true, false, false, false, false},  // message box
        {15, true, true, true, true, false},    // main window
        {21, true, false, true, false, true},   // help added
        {0, false, false, false, false, false},
    };
    for (const Case& c : cases) {
        RecordingDialog dialog;
        // The default mask is left unset so that case checks a title bar exactly as constructed.
        if (c.mask != QTitleBar::kDefaultButtons)
            dialog.setButtons(c.mask);
        SCOPED_TRACE(c.mask);
        EXPECT_EQ(dialog.buttons(), c.mask);
        EXPECT_EQ(shown(dialog, "closeButton"), c.close);
        EXPECT_EQ(shown(dialog, "maximizeButton"), c.maximize);
        EXPECT_EQ(shown(dialog, "minimizeButton"), c.minimize);
        EXPECT_EQ(shown(dialog, "setButton"), c.settings);
        EXPECT_EQ(shown(dialog, "helpButton"), c.help);
    }

    RecordingDialog dialog;
    // The default 5 with the help bit 16 OR-ed in gives 21.
    dialog.setButtons(dialog.buttons() | QTitleBar::kHelpBit);
    EXPECT_EQ(dialog.buttons(), 21);
}

TEST(TitleBar, FrameIsFramelessWithTitleBarOnTop)
{
    RecordingDialog dialog;
    EXPECT_TRUE(dialog.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(dialog.isWindow());
    auto* layout = qobject_cast<QVBoxLayout*>(dialog.layout());
    ASSERT_NE(layout, nullptr);
    // The title bar must be the layout's first item, so it sits above all the dialog's content.
    EXPECT_EQ(layout->itemAt(0)->widget(), dialog.titleBar());
    EXPECT_EQ(uitest::button(&dialog, "closeButton")->toolTip(), QStringLiteral("关闭"));
    EXPECT_EQ(uitest::button(&dialog, "helpButton")->focusPolicy(), Qt::NoFocus);
}

TEST(TitleBar, CloseEndsExecWithZeroAndStillReportsTheClick)
{
    RecordingDialog dialog;
    // exec blocks until the dialog ends, so the click is made from the callback handed to
    // uitest::onModal.
    uitest::onModal([](QWidget* modal) { uitest::button(modal, "closeButton")->click(); });
    EXPECT_EQ(dialog.exec(), 0);
    EXPECT_FALSE(dialog.isVisible());
    // Close both ends exec with 0 and is still reported as a click.
    EXPECT_EQ(dialog.clicks, std::vector<int>{QTitleBar::Close});
    EXPECT_EQ(dialog.closeEvents, 1);
}

TEST(TitleBar, AcceptAlsoClosesTheWindow)
{
    RecordingDialog dialog;
    uitest::onModal([](QWidget* modal) { static_cast<QDialog*>(modal)->accept(); });
    EXPECT_EQ(dialog.exec(), 1);
    EXPECT_EQ(dialog.closeEvents, 1);
    // Accepting closes through a single close event but reports no button.
    EXPECT_TRUE(dialog.clicks.empty());
}

TEST(TitleBar, MaximizeTwiceRestoresCentredOnTheFirstScreen)
{
    RecordingDialog dialog;
    dialog.setButtons(dialog.buttons() | QTitleBar::kMaximizeBit);
    dialog.resize(400, 300);
    dialog.show();
    const QRect area = platform::primaryAvailableGeometry();
    ASSERT_FALSE(area.isEmpty());

    QPushButton* maximize = uitest::button(&dialog, "maximizeButton");
    maximize->click();
    EXPECT_TRUE(dialog.isMaximized());
    EXPECT_EQ(dialog.pos(), QPoint(0, 0));
    // Maximized, the window fills the primary screen's available area from the origin.
    EXPECT_EQ(dialog.size(), area.size());

    maximize->click();
    EXPECT_FALSE(dialog.isMaximized());
    EXPECT_EQ(dialog.size(), QSize(400, 300));
    // Restoring centres the original size. For an area of 1920x1040 that gives ((1920-400)/2,
    // (1040-300)/2) = (760, 370).
    EXPECT_EQ(dialog.pos(), QPoint((area.width() - 400) / 2, (area.height() - 300) / 2));
    EXPECT_EQ(dialog.clicks, (std::vector<int>{QTitleBar::Maximize, QTitleBar::Maximize}));

    // Maximizing an already maximized window changes nothing.
    dialog.setMaximized(true);
    dialog.move(10, 10);
    // The window was moved while already maximized; a second setMaximized(true) must leave that
    // position as it is.
    dialog.setMaximized(true);
    EXPECT_EQ(dialog.pos(), QPoint(10, 10));
}

TEST(TitleBar, TitleAndIconFollowTheWindow)
{
    RecordingDialog dialog;
    auto* title = dialog.findChild<QLabel*>(QStringLiteral("titleLabel"));
    auto* icon = dialog.findChild<QLabel*>(QStringLiteral("IconLabel"));
    ASSERT_NE(title, nullptr);
    ASSERT_NE(icon, nullptr);
    // The program's logo is the icon from the start.
    EXPECT_FALSE(icon->pixmap(Qt::ReturnByValue).isNull());

    dialog.setWindowTitle(QStringLiteral("基础数据"));
    EXPECT_EQ(title->text(), QStringLiteral("基础数据"));
    dialog.setWindowTitle(QStringLiteral("<b>关于</b>"));
    EXPECT_EQ(title->text(), QStringLiteral("<b>关于</b>"));
    // AutoText lets the label render the markup in the title instead of showing the tags.
    EXPECT_EQ(title->textFormat(), Qt::AutoText);  // markup shows formatted

    QPixmap red(16, 16);
    red.fill(Qt::red);
    dialog.setWindowIcon(QIcon(red));
    EXPECT_EQ(icon->pixmap(Qt::ReturnByValue).toImage().pixelColor(2, 2), QColor(Qt::red));
}

TEST(TitleBar, ButtonsOfAnEmbeddedDialogDoNothing)
{
    QWidget host;
    RecordingDialog embedded(&host);  // a parent makes it a child widget
    ASSERT_FALSE(embedded.isWindow());
    host.show();
    embedded.show();
    uitest::button(&embedded, "closeButton")->click();
    // Maximize is called directly because its button is hidden under the default mask.
    embedded.titleBar()->buttonClicked(QTitleBar::Maximize);
    EXPECT_TRUE(embedded.isVisible());
    EXPECT_FALSE(embedded.isMaximized());
    EXPECT_TRUE(embedded.clicks.empty());
}

TEST(TitleBar, SettingsAndHelpAreOnlyReported)
{
    RecordingDialog dialog;
    dialog.setButtons(QTitleBar::kCloseBit | QTitleBar::kMaximizeBit | QTitleBar::kMinimizeBit |
                      QTitleBar::kSettingsBit | QTitleBar::kHelpBit);
    dialog.show();
    uitest::button(&dialog, "setButton")->click();
    uitest::button(&dialog, "helpButton")->click();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.clicks, (std::vector<int>{QTitleBar::Settings, QTitleBar::Help}));
}

// A window that cannot act on its title bar for a while (清理 at work) makes
// the buttons inactive: each is drawn faded, still seen, takes no click, and
// looks as before when active again.
TEST(TitleBar, InactiveButtonsAreDrawnFadedAndTakeNoClick)
{
    applyProgramStyle();
    // The guard clears the application style sheet again, so later tests draw without the program
    // style.
    const auto plain = qScopeGuard([] { qApp->setStyleSheet(QString()); });
    RecordingDialog dialog;
    dialog.setButtons(QTitleBar::kCloseBit | QTitleBar::kMaximizeBit | QTitleBar::kMinimizeBit |
                      QTitleBar::kSettingsBit | QTitleBar::kHelpBit);
    dialog.show();
    // Grabbing before the window is exposed could capture an unpainted button.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog, 10000));
    const char* const names[] = {"closeButton", "maximizeButton", "minimizeButton", "setButton", "helpButton"};
    std::vector<QImage> active;
    std::vector<long> activeInk;
    for (const char* name : names) {
        active.push_back(uitest::button(&dialog, name)->grab().toImage());
        activeInk.push_back(ink(uitest::button(&dialog, name)));
    }
    EXPECT_TRUE(dialog.titleBar()->buttonsEnabled());

    dialog.titleBar()->setButtonsEnabled(false);
    EXPECT_FALSE(dialog.titleBar()->buttonsEnabled());
    for (std::size_t i = 0; i < std::size(names); ++i) {
        SCOPED_TRACE(names[i]);
        QPushButton* button = uitest::button(&dialog, names[i]);
        EXPECT_FALSE(button->isEnabled());
        const long faded = ink(button);
        EXPECT_GT(faded, 0) << "the picture is still drawn";
        // Ink of an inactive button below half of its active ink means it is visibly faded; above
        // zero means it is still drawn.
        EXPECT_LT(faded * 2, activeInk[i]) << "drawn at most half as strong as an active one";
        // Clicks on the disabled buttons must neither act on the window nor be reported.
        button->click();
    }
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_FALSE(dialog.isMaximized());
    EXPECT_TRUE(dialog.clicks.empty());

    dialog.titleBar()->setButtonsEnabled(true);
    for (std::size_t i = 0; i < std::size(names); ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_TRUE(uitest::button(&dialog, names[i])->isEnabled());
        // Enabled again, each button must draw pixel for pixel as it did before.
        EXPECT_EQ(uitest::button(&dialog, names[i])->grab().toImage(), active[i]);
    }
}

TEST(TitleBar, WindowFadesInFromPointThree)
{
    RecordingDialog dialog;
    // Before showing, the window starts near 0.3 opacity.
    EXPECT_NEAR(dialog.windowOpacity(), 0.3, 0.15);
    dialog.show();
    QElapsedTimer clock;
    clock.start();
    // Opacity is polled in 10 ms steps for at most 3 seconds, so a fade that never finishes fails
    // rather than hangs.
    while (dialog.windowOpacity() < 1.0 && clock.elapsed() < 3000)
        QTest::qWait(10);
    EXPECT_DOUBLE_EQ(dialog.windowOpacity(), 1.0);
}

TEST(TitleBar, DraggingTheTitleBarMovesTheWindow)
{
    // Where the platform offers no system move (offscreen), the title bar
    // moves the window itself.
    RecordingDialog dialog;
    dialog.resize(300, 200);
    dialog.move(100, 100);
    dialog.show();
    QTitleBar* bar = dialog.titleBar();
    const QPoint grab(60, 10);
    // Mouse events carry both positions; the move is computed from the global one.
    const QPoint globalGrab = bar->mapToGlobal(grab);
    auto send = [bar](QEvent::Type type, QPoint local, QPoint global, Qt::MouseButton button, Qt::MouseButtons held) {
        QMouseEvent event(type, local, local, global, button, held, Qt::NoModifier);
        QCoreApplication::sendEvent(bar, &event);
    };
    send(QEvent::MouseButtonPress, grab, globalGrab, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseMove, grab + QPoint(30, 20), globalGrab + QPoint(30, 20), Qt::NoButton, Qt::LeftButton);
    // The window follows the pointer's offset of (30,20), going from (100,100) to (130,120).
    EXPECT_EQ(dialog.pos(), QPoint(130, 120));
    send(QEvent::MouseButtonRelease, grab + QPoint(30, 20), globalGrab + QPoint(30, 20), Qt::LeftButton, Qt::NoButton);
    // After the release the pointer no longer drags the window.
    send(QEvent::MouseMove, grab, globalGrab + QPoint(80, 80), Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(dialog.pos(), QPoint(130, 120));

    // A double click does nothing.
    send(QEvent::MouseButtonDblClick, grab, dialog.mapToGlobal(grab), Qt::LeftButton, Qt::LeftButton);
    EXPECT_FALSE(dialog.isMaximized());
    EXPECT_EQ(dialog.pos(), QPoint(130, 120));
}
