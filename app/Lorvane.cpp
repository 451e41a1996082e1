/*
 * Builds and runs the main window: grade, term and subject buttons on top, a tab bar on the left
 * switching between the subject list and the mastery tree, and a tab widget on the right with the
 * question list and the statistics. The shared AppContext carries the chosen subject and the
 * tree's state and times filter. Every selection writes that filter, then refreshCurrentTab
 * reloads only the visible tab, and switching tabs reloads the newly shown one. Base data arrives
 * after the first event-loop turn in animation_finished, which fills the lists, selects the first
 * subject and starts the background worker; closing stops that worker and stores whether the
 * window was maximized.
 */
#include "app/Lorvane.h"

#include <QAction>
#include <QCloseEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStackedLayout>
#include <QStyleOption>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <map>

#include "app/Navigation.h"
#include "app/Version.h"
#include "capture/question/QTopicInfo.h"
#include "core/AppContext.h"
#include "core/SettingsKeys.h"
#include "core/ShownText.h"
#include "core/Sqlite.h"
#include "library/DetailcListWidget.h"
#include "library/dataStatistics.h"
#include "service/WorkerClient.h"
#include "ui/AwaitTask.h"
#include "ui/QMessageBoxBase.h"
#include "ui/StyledPaint.h"

namespace {

QSize availableSize()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry().size() : QSize(1024, 768);
}

}  // namespace

Lorvane::Lorvane(QWidget* parent) : QDialogBase(parent)
{
    AppContext* ctx = AppContext::instance();

    setButtons(buttons() | QTitleBar::kMaximizeBit | QTitleBar::kSettingsBit);
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowMaximizeButtonHint);

    // Three quarters of the desktop, rounded after each step.
    const QSize size = (availableSize() * 3.0) * 0.25;
    resize(size);
    if (getIniValue(ini::kMainWindow))
        setMaximized(true);

    auto* outer = new QVBoxLayout;
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* top = new QHBoxLayout;
    top->setContentsMargins(5, 5, 5, 5);
    top->setSpacing(5);
    auto* body = new QHBoxLayout;
    body->setContentsMargins(5, 5, 5, 5);
    body->setSpacing(5);
    outer->addLayout(top);
    outer->addLayout(body);

    setWindowTitle(QString::fromUtf8(programName()) + QString::fromLatin1(programVersion()));

    // Grade, term and subject buttons.
    auto linkButton = [this](void (Lorvane::*slot)()) {
        auto* b = new QPushButton(this);
        b->setFocusPolicy(Qt::NoFocus);
        b->setObjectName(QStringLiteral("btn_link_info"));
        b->setCursor(Qt::PointingHandCursor);
        // Each button runs the given member slot; grade, term and subject each open the base data
        // dialog on their own page.
        connect(b, &QPushButton::clicked, this, slot);
        return b;
    };
    btnGrade = linkButton(&Lorvane::on_btnGrade_clicked);
    btnTerm = linkButton(&Lorvane::on_btnTerm_clicked);
    btnSubject = linkButton(&Lorvane::on_btnSubject_clicked);
    top->addWidget(btnGrade);
    top->addWidget(btnTerm);
    top->addWidget(btnSubject);
    top->addStretch();

    // Left panel: subjects and the mastery tree under two tabs.
    listSubject = new QListWidget(this);
    listSubject->setFocusPolicy(Qt::NoFocus);
    listSubject->setSpacing(5);
    connect(listSubject, &QListWidget::itemClicked, this, &Lorvane::list_itemClicked);
    treeWidget = new myTreeWidget(this);
    connect(treeWidget, &myTreeWidget::item_clicked, this, &Lorvane::tree_itemClicked);
    tabbar = new myTabBar;
    tabbar->setParent(this);
    tabbar->addTab(QStringLiteral("科目"));
    tabbar->addTab(QStringLiteral("掌握情况"));
    auto* stack = new QStackedLayout;
    stack->addWidget(listSubject);
    stack->addWidget(treeWidget);
    // Tab index i shows stack widget i, so the tab order must match the order the two widgets were
    // added.
    connect(tabbar, &QTabBar::currentChanged, stack, &QStackedLayout::setCurrentIndex);
    auto* left = new QVBoxLayout;
    left->addWidget(tabbar);
    left->addLayout(stack);
    body->addLayout(left, 2);

    // The question list and the statistics.
    detailList = new DetailcListWidget(nullptr, false);
    // Queued, so the counts are applied on a later event-loop turn rather than inside the list's
    // own call.
    connect(detailList, &DetailcListWidget::detailNumberChanged, this, &Lorvane::detailNumberChanged,
            Qt::QueuedConnection);
    statistics = createStatisticsTab();

    tabWidget = new QTabWidget(this);
    tabWidget->setTabShape(QTabWidget::Rounded);
    tabWidget->setIconSize(QSize(24, 24));
    tabWidget->addTab(detailList, QIcon(QStringLiteral(":/Lorvane/Resources/warehouse.png")), QStringLiteral("题库"));
    tabWidget->addTab(statistics, QIcon(QStringLiteral(":/Lorvane/Resources/barGraph.png")),
                      QStringLiteral("数据统计"));
    // With stretch 2 against 8 the left panel takes a fifth of any spare width.
    body->addWidget(tabWidget, 8);
    connect(tabWidget, &QTabWidget::currentChanged, this, &Lorvane::currentChanged);

    addLayout(outer);

    ctx->state = 0;
    // Counted from the event loop's first turn: the window is drawn, and the
    // start-up report made at that turn written, before the base data and
    // the start-up worker come.
    QTimer::singleShot(0, this, [this] { QTimer::singleShot(500, this, &Lorvane::animation_finished); });
    // Every question form built from now on tells this window of the subject
    // chosen in it.
    QTopicInfo::setMainObserver(this);
}

Lorvane::~Lorvane()
{
    // Cleared only if the observer is still this window, so one set by another object is left
    // alone.
    if (QTopicInfo::mainObserver() == this)
        QTopicInfo::setMainObserver(nullptr);
    // The thread must be finished before this object and its QThread member are destroyed;
    // stopWorker returns at once if closeEvent already stopped it.
    stopWorker();
}

void Lorvane::paintEvent(QPaintEvent*)
{
    paintStyledBackground(this);
}

int Lorvane::loadBaseData(std::string& err)
{
    AppContext* ctx = AppContext::instance();
    IDatabase* db = Singleton<sqlite>::instance();
    const int user = ctx->user.id;
    std::map<int, _type_t> types;
    // types is filled through its reference; on a non-zero return err holds the reason and
    // AppContext keeps its previous data.
    const int rc = awaitTask([db, user, &types, &err] { return db->getTypes(user, types, err); }, err);
    if (rc != 0)
        return -1;
    ctx->setBaseData(types);
    return 0;
}

void Lorvane::animation_finished()
{
    std::string err;
    if (loadBaseData(err) != 0) {
        QMessageBoxBase::information(this, QStringLiteral("提示"), QString::fromUtf8(err.c_str()));
        // On failure the message is shown and the window closes before any list is filled.
        close();
        return;
    }
    update_grade_term_subject();
    // setCurrentRow does not emit itemClicked, so the handler is called by hand; with no subjects
    // the row stays -1 and the handler returns at its bounds check.
    listSubject->setCurrentRow(0);
    list_itemClicked(listSubject->currentItem());

    if (takeFirstRunBit(ini::kFirstRunMainTip))
        QTimer::singleShot(500, this, &Lorvane::timeout);

    // The worker starts last, after the first tab has loaded.
    startWorker();
}

void Lorvane::timeout()
{
    // The grade dialog comes first; the tip pointing at the settings button appears once
    // editBaseData has returned.
    on_btnGrade_clicked();
    showFirstRunTip();
}

void Lorvane::showFirstRunTip()
{
    // The label and the event filter are set up only once; later calls just place and show it
    // again.
    if (!labelTip) {
        labelTip = new QLabel(this);
        labelTip->setPixmap(QPixmap(QStringLiteral(":/Lorvane/Resources/set_tips.png")));
        labelTip->resize(labelTip->sizeHint());
        // The button moves inside the title bar when the window's width
        // changes (resized, maximised, restored).
        if (QWidget* settings = titleBar()->findChild<QPushButton*>(QStringLiteral("setButton")))
            settings->installEventFilter(this);
    }
    placeTip();
    labelTip->show();
    labelTip->raise();
    // Bound to the label, the hide call is dropped if the label is gone within the 3 seconds.
    QTimer::singleShot(3000, labelTip, &QLabel::hide);
}

void Lorvane::placeTip()
{
    const QWidget* settings = titleBar()->findChild<QPushButton*>(QStringLiteral("setButton"));
    if (!labelTip || !settings)
        return;
    // The apex of the picture's arrow (set_tips.png, 150 x 75 px).
    const QPoint arrow(134, 2);
    const QPoint buttonBottom = settings->mapTo(this, QPoint(settings->width() / 2, settings->height()));
    // Moves the picture so its arrow tip lands on the centre of the button's lower edge: with that
    // point at (900, 30) the label goes to (766, 28).
    labelTip->move(buttonBottom - arrow);
}

bool Lorvane::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Move || event->type() == QEvent::Resize)
        placeTip();
    // Placement only follows the event; it is never consumed here.
    return QDialogBase::eventFilter(watched, event);
}

void Lorvane::titleBar_buttonClicked(int id)
{
    if (id == QTitleBar::Settings)
        set_clicked();
}

QMenu* Lorvane::buildSettingsMenu()
{
    auto* menu = new QMenu(this);
    connect(menu->addAction(QStringLiteral("个人帐户")), &QAction::triggered, this, &Lorvane::menu_userInfo_triggered);
    connect(menu->addAction(QStringLiteral("基础数据")), &QAction::triggered, this, &Lorvane::menu_basicData_triggered);
    connect(menu->addAction(QStringLiteral("短语预设")), &QAction::triggered, this, &Lorvane::menu_phraseSet_triggered);
    connect(menu->addAction(QStringLiteral("系统设置")), &QAction::triggered, this, &Lorvane::menu_systemSet_triggered);
    connect(menu->addAction(QStringLiteral("意见反馈")), &QAction::triggered, this, &Lorvane::userSuggestion_triggered);
    connect(menu->addAction(QStringLiteral("关于")), &QAction::triggered, this, &Lorvane::menu_about_triggered);
    return menu;
}

void Lorvane::set_clicked()
{
    // A fresh menu is built each time and deleted once exec returns; any triggered slot has
    // already run inside exec by then.
    QMenu* menu = buildSettingsMenu();
    menu->exec(QCursor::pos());
    delete menu;
}

// ---------------------------------------------------------------- navigation

void Lorvane::refreshCurrentTab()
{
    // Only the visible tab reloads; a hidden one catches up when currentChanged brings it forward.
    switch (tabWidget->currentIndex()) {
    case 0:
        detailList->loadData();
        detailList->show_detail();
        break;
    case 1: refreshStatisticsTab(); break;
    default: break;
    }
}

void Lorvane::currentChanged(int)
{
    refreshCurrentTab();
}

void Lorvane::list_itemClicked(QListWidgetItem*)
{
    AppContext* ctx = AppContext::instance();
    // The clicked item is ignored; the current row indexes ctx->subjects and is checked first,
    // since the list may be empty or shorter.
    const int row = listSubject->currentRow();
    if (row < 0 || row >= static_cast<int>(ctx->subjects.size()))
        return;
    ctx->subject = ctx->subjects[row];
    btnSubject->setText(shown::text(ctx->subject.name));
    refreshCurrentTab();
}

void Lorvane::notify(int index)
{
    AppContext* ctx = AppContext::instance();
    // Called with a row index from outside the list; unlike a click, the selection is set here
    // before the same update.
    listSubject->setCurrentRow(index);
    if (index < 0 || index >= static_cast<int>(ctx->subjects.size()))
        return;
    ctx->subject = ctx->subjects[index];
    btnSubject->setText(shown::text(ctx->subject.name));
    refreshCurrentTab();
}

void Lorvane::tree_itemClicked(int item)
{
    AppContext* ctx = AppContext::instance();
    int state = 0;
    int times = 0;
    // If filterOf rejects the item the shared filter keeps its old values, but the tab still
    // refreshes.
    if (myTreeWidget::filterOf(item, state, times)) {
        ctx->state = state;
        ctx->times = times;
    }
    refreshCurrentTab();
}

void Lorvane::update_grade_term_subject()
{
    const AppContext* ctx = AppContext::instance();
    btnGrade->setText(shown::text(ctx->grade.name));
    btnTerm->setText(shown::text(ctx->term.name));

    // clear() drops the selection, so the row is saved first and restored clamped: row 4 in a list
    // that shrank to 3 becomes row 2.
    const int row = listSubject->currentRow();
    listSubject->clear();
    for (const _type_t& s : ctx->subjects)
        listSubject->addItem(shown::text(s.name));
    // Nothing was selected before, so nothing is selected or refreshed now.
    if (row == -1)
        return;
    listSubject->setCurrentRow(std::min(row, listSubject->count() - 1));
    list_itemClicked(listSubject->currentItem());
}

void Lorvane::detailNumberChanged(int once, int twice, int thrice)
{
    // The second left tab gets its dot when any of the three counts is positive; entries 3, 4 and
    // 5 of the tree show them.
    tabbar->setDot(1, once > 0 || twice > 0 || thrice > 0);
    treeWidget->setCount(3, once);
    treeWidget->setCount(4, twice);
    treeWidget->setCount(5, thrice);
}

void Lorvane::on_btnGrade_clicked()
{
    editBaseData(0);
}
void Lorvane::on_btnTerm_clicked()
{
    editBaseData(1);
}
void Lorvane::on_btnSubject_clicked()
{
    editBaseData(2);
}
void Lorvane::menu_basicData_triggered()
{
    on_btnGrade_clicked();
}

// ---------------------------------------------------------------- closing

void Lorvane::closeEvent(QCloseEvent* event)
{
    stopWorker();
    // Rewriting the settings file waits until it is on the disk, and after a
    // session of imports and exports that wait can take seconds while the
    // system writes out everything else: the file is written only when the
    // window's state changed.
    const bool maximized = isMaximized();
    if (getIniValue(ini::kMainWindow) != maximized)
        setIniValue(ini::kMainWindow, maximized);
    QWidget::closeEvent(event);
}

void Lorvane::keyPressEvent(QKeyEvent* event)
{
    // Escape is accepted and dropped here, so the base class never acts on it.
    if (event->matches(QKeySequence::Cancel)) {
        event->accept();
        return;
    }
    QDialogBase::keyPressEvent(event);
}

void Lorvane::stopWorker()
{
    // Nothing to stop when the thread never started or has already ended.
    if (!thread.isRunning())
        return;
    // The worker's call in progress ends at once, the rest are skipped and
    // the thread's loop ends: closing never waits for the web service.
    if (worker)
        worker->cancel();
    thread.requestInterruption();
    thread.quit();
    thread.wait();
}
