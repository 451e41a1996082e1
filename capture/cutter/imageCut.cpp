/*
 * The cutter's page widget. It loads a page through pageload::Loads on a worker, takes over the
 * arrived pipeline and picture, and reruns CutPipeline on the GUI thread when the straighten,
 * background or turn buttons change the options. Two state machines set the cursor: the tool
 * machine switches between hand (0) and cut (1), and the pointer machine picks a cursor per zone
 * (0 to 9). loadImage() empties the view and shows the loading label until pageArrived() or
 * clear(). processImage() never nests, so a pass always finishes with the current page and
 * options.
 */
#include "capture/cutter/imageCut.h"

#include <QButtonGroup>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

#include "capture/common/SpaceBarSwitch.h"
#include "capture/cutter/PageLoad.h"
#include "capture/cutter/imageCutBar.h"
#include "capture/cutter/showRectWidget.h"
#include "core/Settings.h"
#include "ui/QMessageBoxBase.h"

using namespace state_names;

namespace {

// The cut cursor: the resource picture at 24 pixels wide, pointing with its
// top-left corner.
QCursor makeCutCursor()
{
    // A missing resource gives a null pixmap, and the cutter then falls back to the cross cursor.
    const QPixmap picture(QStringLiteral(":/Lorvane/Resources/cursor.png"));
    if (picture.isNull())
        return QCursor(Qt::CrossCursor);
    // Hotspot (0, 0): the picture points with its top-left corner.
    return QCursor(picture.scaledToWidth(24, Qt::SmoothTransformation), 0, 0);
}

}  // namespace

// The callback captures this, but Loads never calls it after Loads is gone, and loads_ dies with
// the widget.
imageCut::imageCut(QWidget* parent)
    : QWidget(parent),
      cutCursor_(makeCutCursor()),
      loads_(std::make_unique<pageload::Loads>(this, [this](LoadedPage& page) { pageArrived(page); }))
{
    // Order matters: the machines' handlers use toolBar_, and the click below needs both the
    // connections and rectBar_ (through dropSelection) to exist.
    setupToolBar();
    setupMachines();
    setupConnections();
    setupActionBar();
    setMouseTracking(true);
    // Background whitening is on from the start.
    toolBar_->button(imageCutBar::kBackground)->click();
    setFocusPolicy(Qt::ClickFocus);
    setupShortcuts();
    setupLoadingLabel();
}

imageCut::~imageCut() = default;

void imageCut::setupToolBar()
{
    toolBar_ = new imageCutBar(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addStretch();
    layout->addWidget(toolBar_);
}

void imageCut::setupMachines()
{
    toolMachine_.on(0, kInit) = [this](const std::vector<std::string>&) {
        setCursor(Qt::OpenHandCursor);
        if (selection_.isValid()) {
            if (rectBar_)
                rectBar_->hide();
            selection_ = QRect(0, 0, 1, 1);  // corners (0, 0, 0, 0): too small to draw
        }
        toolBar_->button(imageCutBar::kMouse)->setChecked(true);
    };
    toolMachine_.on(1, kInit) = [this](const std::vector<std::string>&) {
        setCursor(cutCursor_);
        toolBar_->button(imageCutBar::kCut)->setChecked(true);
    };
    // Starts in the cut tool.
    toolMachine_.set(1);

    // Zone n (1 to 9) uses entry n - 1, and zone 0 keeps the cut cursor.
    const Qt::CursorShape zoneCursors[] = {Qt::SizeHorCursor,   Qt::SizeHorCursor,   Qt::SizeVerCursor,
                                           Qt::SizeVerCursor,   Qt::SizeFDiagCursor, Qt::SizeBDiagCursor,
                                           Qt::SizeBDiagCursor, Qt::SizeFDiagCursor, Qt::SizeAllCursor};
    pointerMachine_.on(0, kInit) = [this](const std::vector<std::string>&) { setCursor(cutCursor_); };
    for (int zone = 1; zone <= 9; ++zone) {
        const Qt::CursorShape shape = zoneCursors[zone - 1];
        pointerMachine_.on(zone, kInit) = [this, shape](const std::vector<std::string>&) { setCursor(shape); };
    }
}

void imageCut::setupConnections()
{
    connect(toolBar_->group(), &QButtonGroup::idClicked, this, &imageCut::buttonClicked);
    connect(toolBar_->button(imageCutBar::kStraighten), &QToolButton::clicked, this, &imageCut::RecifyClicked);
    connect(toolBar_->button(imageCutBar::kBackground), &QToolButton::clicked, this,
            &imageCut::deleteBackgroundClicked);
    connect(toolBar_->button(imageCutBar::kTurnLeft), &QToolButton::clicked, this, &imageCut::rotateleftClicked);
    connect(toolBar_->button(imageCutBar::kTurnRight), &QToolButton::clicked, this, &imageCut::rotaterightClicked);
    connect(toolBar_->button(imageCutBar::kFitWidth), &QToolButton::clicked, this, &imageCut::horizontal_arrowClicked);
    connect(toolBar_->button(imageCutBar::kFitHeight), &QToolButton::clicked, this, &imageCut::vertical_arrowClicked);
    connect(this, &imageCut::matrix_changed, this, &imageCut::slot_matrix_changed);
}

void imageCut::setupActionBar()
{
    rectBar_ = new showRectWidget(this);
    // 0 when the setting is absent.
    rectBar_->setMode(getIniValue<int>(QStringLiteral("import_mode"), 0));
    connect(rectBar_, &showRectWidget::btn_clicked, this, &imageCut::RectBarClicked);
    rectBar_->hide();
}

void imageCut::setupShortcuts()
{
    const struct {
        int key;
        void (imageCut::*slot)();
    } keys[] = {
        {Qt::Key_Down, &imageCut::move_showRect_down},
        {Qt::Key_Up, &imageCut::move_showRect_up},
        {Qt::Key_Left, &imageCut::move_showRect_left},
        {Qt::Key_Right, &imageCut::move_showRect_right},
    };
    for (const auto& k : keys) {
        auto* shortcut = new QShortcut(QKeySequence(k.key), this);
        // Holding an arrow key keeps moving the selection.
        shortcut->setAutoRepeat(true);
        connect(shortcut, &QShortcut::activated, this, k.slot);
    }
}

void imageCut::setupLoadingLabel()
{
    loadingLabel_ = new QLabel(QStringLiteral("正在加载…"), this);
    loadingLabel_->setObjectName(QStringLiteral("cutterLoading"));
    loadingLabel_->setAlignment(Qt::AlignCenter);
    // The label never takes the clicks meant for the page under it.
    loadingLabel_->setAttribute(Qt::WA_TransparentForMouseEvents);
    loadingLabel_->hide();
}

void imageCut::setLoading(bool loading)
{
    loading_ = loading;
    if (loading) {
        loadingLabel_->adjustSize();
        // Centred across the widget, a third of the way down.
        loadingLabel_->move((width() - loadingLabel_->width()) / 2, (height() - loadingLabel_->height()) / 3);
        loadingLabel_->raise();
    }
    loadingLabel_->setVisible(loading);
}

void imageCut::loadImage(QString path)
{
    filePath_ = path;
    // Everything of the old page goes first, so it is never shown or cut while the new one loads.
    pipeline_.clear();
    displayImage_ = QImage();
    scaledPage_.clear();
    dropSelection();
    setLoading(true);
    update();
    // A hidden widget passes 0 for the width, so load() skips the fitted copy, since the view's
    // width is not known yet.
    loads_->ask(path, options(), isVisible() ? width() : 0);
}

void imageCut::pageArrived(LoadedPage& page)
{
    setLoading(false);
    // adopt() changes the generation, so a processImage pass waiting on a slow step sees it and
    // runs again on this page.
    pipeline_.adopt(std::move(page.pipeline));
    // The fitted copy is only valid for the options it was made with; otherwise processImage
    // rebuilds the display.
    if (page.options == options()) {
        displayImage_ = page.display;
        if (!page.scaled.isNull())
            scaledPage_.adopt(displayImage_, page.scale, page.scaled);
    } else {
        // Changed after the load's last run: the steps it needs run now,
        // and the view stays empty until they have (never the page with
        // other options, at a scale not its own).
        processImage();
    }
    fitImage(false);
    dropSelection();
    update();
    if (!page.refusal.isEmpty())
        QMessageBoxBase::information(this, QStringLiteral("提示"), page.refusal);
    // True only when the file gave a picture.
    emit loaded(!displayImage_.isNull());
}

void imageCut::clear()
{
    // Without this, a load under way could still arrive after the clear.
    loads_->drop();
    setLoading(false);
    pipeline_.clear();
    displayImage_ = QImage();
    upperHalf_ = QImage();
    resultImage_ = QImage();
    scaledPage_.clear();
    dropSelection();
    rectBar_->reset();
    emit first_half_hide();
    update();
}

QImage* imageCut::getImage()
{
    return &resultImage_;
}

int imageCut::toolState() const
{
    return toolMachine_.get_state(-1).name;
}

int imageCut::pointerState() const
{
    return pointerMachine_.get_state(-1).name;
}

CutOptions imageCut::options() const
{
    CutOptions o;
    o.straighten = straighten_;
    o.removeBackground = removeBackground_;
    o.quarterTurns = quarterTurns_;
    return o;
}

void imageCut::processImage()
{
    // The slow steps process events while they wait; a page loaded or
    // cleared, or an option changed, from there is taken up by running the
    // pipeline again once the running pass ends, never by a nested pass.
    loads_->setOptions(options());  // a page loading takes them up
    // Reached from the event processing of a slow step: the outer pass picks up the change.
    if (processing_) {
        rerun_ = true;
        return;
    }
    processing_ = true;
    bool interrupted = false;
    for (;;) {
        rerun_ = false;
        const std::uint64_t generation = pipeline_.generation();
        QImage result = pipeline_.run(options());
        // Only a pass that saw no option change and no new page is shown; otherwise the loop runs
        // again with the options now in force.
        if (!rerun_ && generation == pipeline_.generation()) {
            displayImage_ = result;
            break;
        }
        interrupted = true;
    }
    processing_ = false;
    // A selection and a fit made for another page or options no longer match the picture.
    if (interrupted) {
        dropSelection();
        fitImage(false);
    }
}

void imageCut::dropSelection()
{
    selection_ = QRect();
    rectBar_->hide();
}

void imageCut::RecifyClicked(bool checked)
{
    straighten_ = checked;
    processImage();
    dropSelection();
    fitImage(false);
    update();
}

void imageCut::deleteBackgroundClicked(bool checked)
{
    removeBackground_ = checked;
    processImage();
    update();
}

void imageCut::rotateleftClicked()
{
    dropSelection();
    // C++'s % keeps the sign, so the value stays in -3..3: from 0 it gives -1, and from -3 it
    // gives -4 % 4 = 0.
    quarterTurns_ = (quarterTurns_ - 1) % 4;
    processImage();
    fitImage(false);
    update();
}

void imageCut::rotaterightClicked()
{
    dropSelection();
    // From 3 it gives 4 % 4 = 0.
    quarterTurns_ = (quarterTurns_ + 1) % 4;
    processImage();
    fitImage(false);
    update();
}

void imageCut::horizontal_arrowClicked()
{
    // No picture: nothing to fit, and matrix_changed is not emitted.
    if (displayImage_.isNull())
        return;
    fitImage(false);
    emit matrix_changed();
}

void imageCut::vertical_arrowClicked()
{
    if (displayImage_.isNull())
        return;
    fitImage(true);
    emit matrix_changed();
}

void imageCut::buttonClicked(int id)
{
    // Only ids 0 and 1 are tool states; other buttons in the group have their own slots.
    if (id == 0 || id == 1)
        toolMachine_.set(id);
}

void imageCut::quick_change()
{
    // Shared with the image editor: Space held in either pans.
    const int next = SpaceBarSwitch::quickChange(toolState());
    // A negative result means Space changes nothing in this state.
    if (next >= 0)
        toolMachine_.set(next);
}
