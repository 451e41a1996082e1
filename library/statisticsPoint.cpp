/*
 * A page with the current selection's hot exam points on the left and the questions of the chosen
 * point on the right. doWork fetches the points into points_. resultReady lists them by rank and
 * fills questions_->hotPoints in the same order, so list row i and hotPoints[i] name the same
 * point. Choosing a row hands that point to the question list and reloads it. A refill ends by
 * selecting the first row, so its questions show at once.
 */
#include "library/statisticsPoint.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QVBoxLayout>

#include "core/ShownText.h"
#include "core/Sqlite.h"
#include "library/DetailcListWidget_statisticsPoint.h"
#include "library/StatisticsData.h"
#include "library/StatisticsPage.h"
#include "ui/LiteralText.h"
#include "ui/StyledPaint.h"

statisticsPoint::statisticsPoint(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* row = new QHBoxLayout();
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    layout->addLayout(row);

    auto* left = new QVBoxLayout();
    left->setContentsMargins(0, 0, 0, 0);
    left->setSpacing(0);
    list_ = new QListWidget(this);
    list_->setMaximumWidth(200);
    list_->setFocusPolicy(Qt::NoFocus);
    list_->setSpacing(5);
    left->addSpacing(40);
    left->addWidget(list_);
    left->addSpacing(30);

    questions_ = new DetailcListWidget_statisticsPoint(this);
    row->addLayout(left);
    row->addWidget(questions_);

    connect(list_, &QListWidget::currentRowChanged, this, &statisticsPoint::list_subject_currentRowChanged);
}

statisticsPoint::~statisticsPoint() = default;

void statisticsPoint::paintEvent(QPaintEvent* event)
{
    paintStyledBackground(this);
    QWidget::paintEvent(event);
}

void statisticsPoint::doWork()
{
    const statistics::Selection s = statistics::currentSelection();
    // When the fetch fails, resultReady is not called and the list keeps its previous rows.
    points_.clear();
    if (!statistics::fetchFigures(this, [&](std::string& err) {
            return Singleton<sqlite>::instance()->getHotPoints(s.user, s.grade, s.term, s.subject, points_, err);
        }))
        return;
    resultReady();
}

void statisticsPoint::resultReady()
{
    questions_->clearContents();
    // Refilling must not load the questions of every row on its way.
    {
        const QSignalBlocker blocker(list_);
        list_->clear();
    }
    // Cleared together with the list, so that row indices and hotPoints stay aligned.
    questions_->hotPoints.clear();
    if (points_.empty())
        return;
    for (const auto& [point, weight] : statistics::rankPoints(points_)) {
        (void)weight;
        // The list is narrow: a long point shows in its tip as far as a tip
        // shows a stored text.
        const QString text = shown::text(point);
        list_->addItem(text);
        list_->item(list_->count() - 1)->setToolTip(plainToolTip(text));
        questions_->hotPoints.push_back(point);
    }
    // setCurrentRow(0) emits nothing when row 0 is already current, so in that case the handler is
    // called directly.
    if (list_->count() > 0) {
        if (list_->currentRow() == 0)
            list_subject_currentRowChanged(0);
        else
            list_->setCurrentRow(0);
    }
}

void statisticsPoint::list_subject_currentRowChanged(int row)
{
    // The row is -1 while the list is empty or being cleared.
    if (row < 0 || row >= list_->count())
        return;
    // The point's key as read (its beginning), never the text shown, which
    // may end in "…".
    if (row >= static_cast<int>(questions_->hotPoints.size()))
        return;
    // The order matters: the point and search mode are set before the load, and the load comes
    // before the display.
    questions_->setPoint(questions_->hotPoints[static_cast<std::size_t>(row)]);
    questions_->setSearchMode(true);
    questions_->loadData();
    questions_->show_detail();
}
