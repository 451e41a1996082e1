/*
 * Shows one page of questions in a table with search, paging and a link to a notice, and reports
 * the counts of unmastered questions per number of mistakes. Every reload goes through loadData,
 * which builds a query_data from the application context and the search state, waits in awaitTask
 * for the row count and then for the page, and finally starts countStates on the thread pool;
 * show_detail then fills the table from pageDetails. The paging and search slots change
 * pageOffset, exactMode or the exact conditions before they reload. A worker's count reaches the
 * list only through the shared CountChannel, and only while reloadGeneration is unchanged.
 */
#include "library/DetailcListWidget.h"

#include <QCheckBox>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QResizeEvent>
#include <QStyleOption>
#include <QTableWidget>
#include <QThreadPool>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <mutex>
#include <tuple>

#include "core/AppContext.h"
#include "core/SettingsKeys.h"
#include "core/ShownText.h"
#include "core/Sqlite.h"
#include "library/SearchWidget.h"
#include "service/Infomation.h"
#include "service/NoticeText.h"
#include "service/WebAddress.h"
#include "ui/AwaitTask.h"
#include "ui/LiteralText.h"
#include "ui/Modal.h"
#include "ui/QMessageBoxBase.h"
#include "ui/StyledPaint.h"

// Shared by the list and every running count; the destructor nulls owner under the mutex, and a
// worker checks owner and queues its result under the same mutex, so it cannot queue to a list
// that is being destroyed.
struct DetailcListWidget::CountChannel {
    std::mutex mutex;
    DetailcListWidget* owner = nullptr;  // null once the list is gone
};

namespace {

// Cell for a text that is already a QString, such as a number.
QTableWidgetItem* textItem(const QString& text, Qt::Alignment alignment)
{
    auto* item = new QTableWidgetItem(text);
    item->setTextAlignment(alignment);
    return item;
}

// A stored text in a cell: its beginning only (see ShownText.h), so that a
// paint lays out as much whatever the stored length.
QTableWidgetItem* textItem(const std::string& stored, Qt::Alignment alignment)
{
    auto* item = new QTableWidgetItem(shown::text(stored));
    item->setTextAlignment(alignment);
    return item;
}

// The notice's title as a link that gives way to the controls of its row:
// the whole title where there is room, else its beginning with "…" (the
// whole title is the tip), so a long title never widens the window. Its
// least width shows a few characters.
class NoticeLink : public QLabel {
public:
    explicit NoticeLink(QWidget* parent) : QLabel(parent)
    {
        setTextFormat(Qt::RichText);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    }

    void setTitle(const QString& title)
    {
        title_ = title;
        setToolTip(plainToolTip(title));
        updateGeometry();
        showTitle();
    }

    // Wide enough for the whole title plus the margins and the 2 pixels that showTitle also keeps
    // free, so a title that fits is never elided.
    QSize sizeHint() const override
    {
        const int margins = contentsMargins().left() + contentsMargins().right() + 2 * margin();
        return QSize(fontMetrics().horizontalAdvance(title_) + margins + 2, QLabel::sizeHint().height());
    }
    // The lesser of the whole title's width and the sample's width, so a short title never asks
    // for more room than it needs.
    QSize minimumSizeHint() const override
    {
        const int few = fontMetrics().horizontalAdvance(QStringLiteral("期末复习…"));
        return QSize(std::min(sizeHint().width(), few), QLabel::minimumSizeHint().height());
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QLabel::resizeEvent(event);
        showTitle();
    }

private:
    void showTitle()
    {
        // Room left after the margins; with 0 (a label squeezed flat) elidedText yields at most
        // the ellipsis.
        const int room = std::max(contentsRect().width() - 2 * margin() - 2, 0);
        const QFontMetrics metrics = fontMetrics();
        const QString shown = metrics.horizontalAdvance(title_) <= room
                                  ? title_
                                  : metrics.elidedText(title_, Qt::ElideRight, room);
        // The shown text is escaped, so a title containing markup is drawn as plain characters; an
        // empty title gives an empty label rather than an empty link.
        const QString html = title_.isEmpty() ? QString()
                                              : QStringLiteral("<a href=\"url\">%1</a>").arg(shown.toHtmlEscaped());
        // Only a changed text is set, so a resize that leaves the elided text as it was does not
        // set the label again.
        if (html != text())
            setText(html);
    }

    QString title_;
};

const Qt::Alignment kLeft = Qt::AlignLeft | Qt::AlignVCenter;
const Qt::Alignment kCentre = Qt::AlignCenter;

}  // namespace

DetailcListWidget::DetailcListWidget(QWidget* parent, bool compactForm)
    : QWidget(parent), compact(compactForm), countChannel(std::make_shared<CountChannel>())
{
    // countChannel is created in the initialiser list before any count can start, so every worker
    // sees either this list or null.
    countChannel->owner = this;

    // Top row: the buttons and the search controls.
    auto* top = new QHBoxLayout;
    top->setContentsMargins(6, 0, 6, 0);
    top->addStretch();
    btnImport = new QPushButton(QStringLiteral("题目收录"), this);
    btnExport = new QPushButton(QStringLiteral("导出全部"), this);
    btnExportPoints = new QPushButton(QStringLiteral("导出全部考点"), this);
    for (QPushButton* b : {btnImport, btnExport, btnExportPoints})
        b->setFocusPolicy(Qt::NoFocus);
    // Shown only by hideHeader.
    btnExportPoints->hide();
    connect(btnExportPoints, &QPushButton::clicked, this, [this] { btnexport_hotPoints_clicked(); });

    editSearch = new QLineEdit(this);
    editSearch->setObjectName(QStringLiteral("editSearch"));
    editSearch->setPlaceholderText(QStringLiteral("编号/类别/考点/错误原因/题型/来源/备注"));
    editSearch->setClearButtonEnabled(true);
    connect(editSearch, &QLineEdit::textChanged, this, &DetailcListWidget::textChanged);
    connect(editSearch, &QLineEdit::returnPressed, this, &DetailcListWidget::btnSearch_clicked);

    btnSearch = new QToolButton(this);
    btnSearch->setObjectName(QStringLiteral("tool_search"));
    btnSearch->setToolTip(QStringLiteral("查询"));
    btnSearch->setMinimumSize(24, 24);
    connect(btnSearch, &QToolButton::clicked, this, &DetailcListWidget::btnSearch_clicked);
    btnSearch->setFocus(Qt::OtherFocusReason);

    btnSearchMore = new QPushButton(QStringLiteral("精确查询"), this);
    btnSearchMore->setToolTip(QStringLiteral("精确查询"));
    btnSearchMore->setFocusPolicy(Qt::NoFocus);
    connect(btnSearchMore, &QPushButton::clicked, this, &DetailcListWidget::btnSearch_clicked_more);

    top->addWidget(btnImport);
    top->addWidget(btnExport);
    top->addWidget(btnExportPoints);
    top->addWidget(editSearch);
    top->addWidget(btnSearch);
    top->addWidget(btnSearchMore);

    // The table.
    tableWidget = new QTableWidget(kPageSize, kColumns, this);
    tableWidget->setFocusPolicy(Qt::NoFocus);
    tableWidget->setSelectionMode(QAbstractItemView::SingleSelection);
    tableWidget->setSelectionBehavior(QAbstractItemView::SelectRows);
    tableWidget->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tableWidget->setAlternatingRowColors(true);
    tableWidget->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tableWidget->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tableWidget->verticalHeader()->hide();
    // The scroll bars are hidden, so the twenty rows share the table's
    // height: a page is seen whole on a small screen as well.
    tableWidget->verticalHeader()->setMinimumSectionSize(18);
    tableWidget->verticalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    tableWidget->setHorizontalHeaderLabels({QString(), QStringLiteral("编号"), QStringLiteral("掌握情况"),
                                            QStringLiteral("类别"), QStringLiteral("考点"), QStringLiteral("错误原因"),
                                            QStringLiteral("题型"), QStringLiteral("分值"), QStringLiteral("题目来源"),
                                            QStringLiteral("备注"), QStringLiteral("修改日期")});
    QHeaderView* header = tableWidget->horizontalHeader();
    header->setDefaultAlignment(Qt::AlignHCenter);
    for (int c : {0, 1, 7, 10})
        header->setSectionResizeMode(c, QHeaderView::ResizeToContents);
    for (int c : {4, 5, 8, 9})
        header->setSectionResizeMode(c, QHeaderView::Stretch);

    // Bottom row: select-all, the notice, the paging.
    auto* bottom = new QHBoxLayout;
    bottom->setContentsMargins(6, 0, 6, 0);
    checkSelectAll = new QCheckBox(QStringLiteral("全选"), this);
    checkSelectAll->setObjectName(QStringLiteral("select_all"));
    labelAdvertiseIcon = new QLabel(this);
    labelAdvertiseIcon->setFixedSize(24, 24);
    labelAdvertise = new NoticeLink(this);
    connect(labelAdvertise, &QLabel::linkActivated, this, &DetailcListWidget::labelAdvertise_linkActivated);
    btnPrevious = new QToolButton(this);
    btnPrevious->setObjectName(QStringLiteral("previous_page"));
    btnPrevious->setFixedSize(24, 24);
    btnPrevious->setToolTip(QStringLiteral("上一页"));
    connect(btnPrevious, &QToolButton::clicked, this, &DetailcListWidget::previous_page_clicked);
    labelPage = new QLabel(this);
    labelPage->setObjectName(QStringLiteral("page_number"));
    btnNext = new QToolButton(this);
    btnNext->setObjectName(QStringLiteral("next_page"));
    btnNext->setFixedSize(24, 24);
    btnNext->setToolTip(QStringLiteral("下一页"));
    connect(btnNext, &QToolButton::clicked, this, &DetailcListWidget::next_page_clicked);
    bottom->addWidget(checkSelectAll);
    bottom->addStretch();
    bottom->addWidget(labelAdvertiseIcon);
    bottom->addWidget(labelAdvertise);
    bottom->addStretch();
    bottom->addWidget(btnPrevious);
    bottom->addWidget(labelPage);
    bottom->addWidget(btnNext);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(5, 5, 5, 5);
    layout->addLayout(top);
    layout->addWidget(tableWidget);
    layout->addLayout(bottom);

    // In the compact form columns 7 to the last stay hidden, and show_detail never fills them.
    if (compact) {
        for (int c = 7; c < kColumns; ++c)
            tableWidget->hideColumn(c);
    }

    stateIconStyle = getIniValue(ini::kStateIcon);
    detailOrder = getIniValue(ini::kDetailOrder);
    // The icon style and the order are read before setupOperations runs, so anything it triggers
    // already sees them.
    setupOperations();
}

DetailcListWidget::~DetailcListWidget()
{
    // A count still running must not report to a list that is gone.
    std::lock_guard<std::mutex> lock(countChannel->mutex);
    countChannel->owner = nullptr;
}

void DetailcListWidget::paintEvent(QPaintEvent* event)
{
    paintStyledBackground(this);
    QWidget::paintEvent(event);
}

query_data DetailcListWidget::makeQuery(int offset) const
{
    const AppContext* ctx = AppContext::instance();
    query_data q;
    q.user_id = ctx->user.id;
    q.grade = ctx->grade.id;
    q.term = ctx->term.id;
    q.subject = ctx->subject.id;
    q.state = ctx->state;
    q.times = ctx->times;
    q.order = detailOrder;
    q.offset = offset;
    // The free-text keyword and the exact conditions never go together: plain mode sends only the
    // box's text, exact mode only the conditions that the dialog of 精确查询 filled.
    if (!exactMode) {
        q.keyword = editSearch->text().toUtf8().toStdString();
    } else {
        q.number_from = number_from;
        q.number_to = number_to;
        q.classification = classification;
        q.point = point;
        q.cause = cause;
        q.questiontype = questiontype;
        q.source = source;
        q.remark = remark;
        q.date_from = date_from;
        q.date_to = date_to;
    }
    return q;
}

int DetailcListWidget::queryCount(int& count, std::string& err)
{
    // The query is copied into the task by value, so the worker never reads the widget's fields
    // while they may change.
    const query_data q = makeQuery(pageOffset);
    IDatabase* db = Singleton<sqlite>::instance();
    int found = 0;
    const bool exact = exactMode;
    const int rc = awaitTask(
        [db, q, exact, &found, &err] {
            // Exact mode counts with countDetails and plain mode with countSearchDetails, matching
            // queryPage's queryDetails and searchDetails.
            return exact ? db->countDetails(q, found, err) : db->countSearchDetails(q, found, err);
        },
        err);
    // On failure count is left as it was; err holds the message.
    if (rc != 0)
        return -1;
    count = found;
    return 0;
}

int DetailcListWidget::queryPage(int offset, std::vector<_detail_t>& list, std::string& err, Texts texts)
{
    query_data q = makeQuery(offset);
    // With Texts::Shown the query is marked shownOnly.
    q.shownOnly = texts == Texts::Shown;
    IDatabase* db = Singleton<sqlite>::instance();
    std::vector<_detail_t> page;
    const bool exact = exactMode;
    const int rc = awaitTask(
        [db, q, exact, &page, &err] {
            return exact ? db->queryDetails(q, page, err) : db->searchDetails(q, page, err);
        },
        err);
    if (rc != 0)
        return -1;
    // The page replaces list only on success; a failed query leaves the caller's list untouched.
    list.swap(page);
    return 0;
}

void DetailcListWidget::loadData()
{
    // Counts started by earlier reloads no longer matter.
    ++reloadGeneration;

    std::string err;
    int count = 0;
    if (queryCount(count, err) != 0) {
        QMessageBoxBase::information(this, QStringLiteral("提示"), QString::fromUtf8(err.c_str()));
    } else {
        totalCount = count;
        // An offset past the new count goes back to the first page: with a page of 20 rows, offset
        // 40 and a count that has dropped to 40 give offset 0.
        if (pageOffset >= count)
            pageOffset = 0;
        if (queryPage(pageOffset, pageDetails, err) != 0)
            QMessageBoxBase::information(this, QStringLiteral("提示"), QString::fromUtf8(err.c_str()));
    }
    // Runs even when a query failed, so the counts are refreshed in every case.
    countStates();
}

void DetailcListWidget::countStates()
{
    const AppContext* ctx = AppContext::instance();
    const int user = ctx->user.id;
    const int grade = ctx->grade.id;
    const int term = ctx->term.id;
    const int subject = ctx->subject.id;
    const int generation = reloadGeneration;
    std::shared_ptr<CountChannel> channel = countChannel;

    // The ids are captured by value; the worker never touches the widget except through channel.
    QThreadPool::globalInstance()->start(QRunnable::create([=] {
        std::vector<std::tuple<int, int, int>> counts;
        std::string err;
        int rc = -1;
        // Any exception from the database is caught here, so none leaves the pool's thread and the
        // counts are simply not reported.
        try {
            rc = Singleton<sqlite>::instance()->getStateCounts(user, grade, term, subject, counts, err);
        } catch (...) {
            rc = -1;
        }
        if (rc != 0)
            return;
        int once = 0, twice = 0, thrice = 0;
        for (const auto& [state, times, count] : counts) {
            // Only unmastered questions (state 0) with 1, 2 or 3 mistakes are reported; other rows
            // are ignored, and a missing combination reports 0.
            if (state != 0)
                continue;
            if (times == 1)
                once = count;
            else if (times == 2)
                twice = count;
            else if (times == 3)
                thrice = count;
        }
        std::lock_guard<std::mutex> lock(channel->mutex);
        DetailcListWidget* owner = channel->owner;
        if (!owner)
            return;
        // Delivered on the list's thread; dropped with the list, and dropped
        // when another reload has started since.
        QMetaObject::invokeMethod(
            owner,
            [owner, generation, once, twice, thrice] {
                if (generation == owner->reloadGeneration)
                    emit owner->detailNumberChanged(once, twice, thrice);
            },
            Qt::QueuedConnection);
    }));
}

QString DetailcListWidget::pageText(int offset, int total)
{
    // Page numbers start at 1: offset 20 and total 45 give "第2/3页(共45道题)"; a total of 0 gives
    // (−1)/20, which C++ truncates to 0, so "第1/1页(共0道题)".
    return QStringLiteral("第%1/%2页(共%3道题)")
        .arg(offset / kPageSize + 1)
        .arg((total - 1) / kPageSize + 1)
        .arg(total);
}

QString DetailcListWidget::statePicture(int style, const _detail_t& detail)
{
    // A mastered question (state 1) takes picture 3, any other takes times − 1: style 2 and two
    // mistakes give ":/Lorvane/Resources/state/2-1.png".
    const int n = detail.state == 1 ? 3 : detail.times - 1;
    return QStringLiteral(":/Lorvane/Resources/state/%1-%2.png").arg(style).arg(n);
}

void DetailcListWidget::show_detail()
{
    // Select-all is reset because a new page starts with every row unchecked.
    checkSelectAll->setChecked(false);
    labelPage->setText(pageText(pageOffset, totalCount));
    clearContents();

    const AppContext* ctx = AppContext::instance();
    // At most one page is drawn; rows past the page's size stay empty after clearContents.
    const int rows = std::min<int>(static_cast<int>(pageDetails.size()), kPageSize);
    for (int i = 0; i < rows; ++i) {
        const _detail_t& d = pageDetails[i];
        auto* check = new QTableWidgetItem;
        check->setFlags(check->flags() | Qt::ItemIsUserCheckable);
        check->setCheckState(Qt::Unchecked);
        check->setTextAlignment(kLeft);
        tableWidget->setItem(i, 0, check);
        tableWidget->setItem(i, 1, textItem(QString::number(d.number), kLeft));

        auto* picture = new QLabel;
        picture->setAlignment(Qt::AlignCenter);
        const QString file = statePicture(stateIconStyle, d);
        // A missing picture leaves the cell's label empty rather than drawing a broken pixmap.
        if (QFile::exists(file))
            picture->setPixmap(QPixmap(file));
        tableWidget->setCellWidget(i, 2, picture);

        tableWidget->setItem(i, 3, textItem(ctx->typeName(d.classification), kCentre));
        tableWidget->setItem(i, 4, textItem(d.point, kLeft));
        tableWidget->setItem(i, 5, textItem(ctx->typeName(d.cause), kLeft));
        tableWidget->setItem(i, 6, textItem(ctx->typeName(d.questiontype), kCentre));
        // Columns 7 to 10 are filled only when they are visible.
        if (!compact) {
            tableWidget->setItem(i, 7, textItem(QString::number(d.score), kCentre));
            tableWidget->setItem(i, 8, textItem(d.source, kCentre));
            tableWidget->setItem(i, 9, textItem(d.remark, kLeft));
            tableWidget->setItem(i, 10, textItem(d.modify_date, kCentre));
        }
    }
}

void DetailcListWidget::clearContents()
{
    // clearContents() drops the items; the cell widgets go one by one. The
    // table deletes them later, so they are hidden at once: an old picture
    // must never show over the next page.
    for (int r = 0; r < tableWidget->rowCount(); ++r) {
        for (int c = 0; c < tableWidget->columnCount(); ++c) {
            if (QWidget* widget = tableWidget->cellWidget(r, c)) {
                widget->hide();
                tableWidget->removeCellWidget(r, c);
            }
        }
    }
    tableWidget->clearContents();
}

void DetailcListWidget::setPoint(std::string value)
{
    point = std::move(value);
}

void DetailcListWidget::setSearchMode(bool bExact)
{
    exactMode = bExact;
}

void DetailcListWidget::hideHeader()
{
    // Leaves the list without import and search, with only 导出全部, the new 导出全部考点 and the paging.
    btnImport->hide();
    editSearch->hide();
    btnSearch->hide();
    btnSearchMore->hide();
    btnExportPoints->show();
}

// The export of points is connected in the constructor but does nothing yet.
void DetailcListWidget::btnexport_hotPoints_clicked() {}

void DetailcListWidget::detail_order_changed(int index)
{
    // A new order or icon style reloads and redraws the current page at once.
    detailOrder = index;
    loadData();
    show_detail();
}

void DetailcListWidget::state_cion_changed(int index)
{
    stateIconStyle = index;
    loadData();
    show_detail();
}

void DetailcListWidget::textChanged(const QString& text)
{
    // Typing does not search; emptying the box leaves exact mode and reloads the unfiltered list
    // through the search button.
    if (!text.isEmpty())
        return;
    exactMode = false;
    btnSearch->click();
}

void DetailcListWidget::btnSearch_clicked()
{
    loadData();
    show_detail();
}

void DetailcListWidget::btnSearch_clicked_more()
{
    SearchWidget dialog(nullptr);
    // A cancelled dialog keeps the previous conditions and mode.
    if (modal::exec(dialog) == 0)
        return;
    dialog.getCondition(number_from, number_to, classification, point, cause, questiontype, source, remark, date_from,
                        date_to);
    exactMode = true;
    // The box shows a non-empty label, so textChanged does not drop exact mode; in exact mode this
    // text is not sent as a keyword.
    editSearch->setText(QStringLiteral("精确查询"));
    loadData();
    show_detail();
}

void DetailcListWidget::previous_page_clicked()
{
    // An empty page blocks both directions, as does stepping before the first row.
    if (pageDetails.empty() || pageOffset - kPageSize < 0)
        return;
    pageOffset -= kPageSize;
    loadData();
    show_detail();
}

void DetailcListWidget::next_page_clicked()
{
    // With a page of 20 rows, offset 20 and total 40 stop here, since the next page would start at
    // row 40.
    if (pageDetails.empty() || pageOffset + kPageSize >= totalCount)
        return;
    pageOffset += kPageSize;
    loadData();
    show_detail();
}

void DetailcListWidget::setAdvertisement(_advertisement_t notice)
{
    advertisement = std::move(notice);
    labelAdvertiseIcon->setPixmap(QPixmap(QStringLiteral(":/Lorvane/Resources/new.png")));
    // The title is the service's text, shown as it is (never as markup),
    // as much of it as a title shows and its row has room for.
    static_cast<NoticeLink*>(labelAdvertise)->setTitle(notice::titleText(advertisement.title));
}

void DetailcListWidget::labelAdvertise_linkActivated(const QString&)
{
    // The link's href is not used; the stored notice supplies the title, text and address.
    Infomation dialog(advertisement.title, advertisement.information, QStringLiteral("详情"), QStringLiteral("关闭"),
                      nullptr);
    // Only a result of 1 opens the notice's address.
    if (modal::exec(dialog) == 1)
        openWebAddress(QString::fromUtf8(advertisement.url.c_str()));
}

void DetailcListWidget::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Redraws from pageDetails without querying the database again.
    show_detail();
}

void DetailcListWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Every column gets an equal share less 5 pixels: a table 1100 pixels wide with 11 columns
    // gives 95 each.
    const int w = tableWidget->width();
    for (int c = 0; c < kColumns; ++c)
        tableWidget->setColumnWidth(c, w / kColumns - 5);
    // The mastery pictures are never cut off on a narrow window.
    if (tableWidget->columnWidth(2) < kStatePictureWidth + 6)
        tableWidget->setColumnWidth(2, kStatePictureWidth + 6);
}
