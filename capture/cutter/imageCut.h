#pragma once

#include <QCursor>
#include <QImage>
#include <QRect>
#include <QString>
#include <QTransform>
#include <QWidget>

#include "capture/common/StateStack.h"
#include "capture/cutter/CutPipeline.h"
#include "capture/cutter/ScaledPage.h"

#include <functional>
#include <memory>

class QLabel;
class imageCutBar;
struct LoadedPage;
namespace pageload {
class Loads;
}  // namespace pageload
class showRectWidget;

// The question cutter: shows one source page, processed by its pipeline
// (straighten, whiten the background, quarter turns: the tool bar at the
// bottom), lets the user pan and zoom it and draw a selection with eight
// handles, and turns the selection into a question image through the action
// bar that shows under it.
//
// Use from a host window:
//
//     auto* cutter = new imageCut(this);
//     connect(cutter, &imageCut::finished, this, [=] { makeQuestion(*cutter->getImage()); });
//     connect(cutter, &imageCut::next_page, strip, &Strip::nextPage);
//     connect(cutter, &imageCut::first_half_clicked, band, &half_image::setImage);
//     connect(cutter, &imageCut::first_half_hide, band, &QWidget::hide);
//     connect(band, &half_image::btn_hide, cutter, &imageCut::half_image_close);
//     cutter->loadImage(path);   // when a page is chosen
//     cutter->clear();           // when none is
//
// Contracts:
//  - loadImage(path) empties the view at once, shows "正在加载…" over it
//    (isLoading()) and returns; the window goes on meanwhile. On a worker the
//    picture is read (upright by its EXIF orientation) and the display image
//    derived from it with the options in force; back on the GUI thread the
//    cutter keeps the page as loaded, shows the display image fitted to the
//    width, drops the selection and emits loaded(). Options changed during
//    the load are applied by the load itself: the page arrives with them,
//    at the scale it is shown at, and the view never shows it otherwise.
//    Loads run one at a time: a page asked for later, or clear(), or the
//    cutter's end, makes the load under way stop before its read and
//    between its steps, and of the pages asked for meanwhile only the last
//    one is read and shown. A file that cannot be read leaves the cutter
//    empty (grey), ignoring the mouse (loaded(false)). A page that declares
//    more pixels than the program decodes (platform/PictureFile.h) is not
//    decoded and a message box "提示" names it. A pending upper half
//    survives a new page.
//  - clear() empties the cutter: no page, no result, no pending upper half,
//    no selection, the action bar hidden and reset; first_half_hide is
//    emitted so the host hides the upper-half band.
//  - getImage() points to the result image, valid until the next question is
//    made or clear(); the image sent with first_half_clicked is a member too.
//    Receivers copy what they keep.
//  - The cut is taken from the display image at full resolution, whatever
//    the zoom, and only from the page: a selection that reaches past the
//    page (the arrow keys move it freely) is cut where it covers the page.
//  - The slow image operations of option clicks wait behind the busy dialog;
//    no user input arrives meanwhile. A page that arrives or is cleared
//    during such a wait is processed once the running pass ends.
//  - 水平扩展 fits the page to the view's width, 垂直扩展 fits its whole
//    height into the part of the view above the tool bar; neither enlarges
//    beyond 1:1. A reduced page is drawn as ScaledPage::scaled makes it.
//  - Holding Space switches to the mouse tool until it is released (one
//    switch for the cutter and the image editor, SpaceBarSwitch).
//  - The composition mode is the setting "import_mode", read once here: 0
//    append to the previous question or make a new one (F2, F1); 1 upper and
//    lower halves or a new one (Return).
//
// GUI thread only.
class imageCut : public QWidget {
    Q_OBJECT
public:
    explicit imageCut(QWidget* parent = nullptr);
    ~imageCut() override;

    void loadImage(QString path);
    void clear();
    // What a choice of the action bar makes a question of: the cut alone
    // (新建题目), the last question's picture with the cut stacked below
    // (接上一题), or the kept upper half with the cut (抽取下半题).
    enum class Making { Cut, Continued, Halves };
    // Asked, with what is to be made, before a choice of the action bar makes
    // a question (by click or key); false leaves the cutter as it was: the
    // selection, the upper half and the bar. None: always made.
    void setQuestionGate(std::function<bool(Making)> gate);
    QImage* getImage();
    // A page asked for by loadImage is still being read or processed.
    bool isLoading() const { return loading_; }
    // The text shown over the view while a page loads.
    QLabel* loadingLabel() const { return loadingLabel_; }

    // What the cutter holds, for the host and for tests.
    const QString& filePath() const { return filePath_; }
    const QImage& loadedImage() const { return pipeline_.page(); }
    const QImage& displayImage() const { return displayImage_; }
    const QImage& upperHalf() const { return upperHalf_; }
    QRect selection() const { return selection_; }
    const QTransform& viewMatrix() const { return viewMatrix_; }
    // The tool (0 mouse, 1 cut) and the pointer zone (0 to 9, or
    // state_names::kNull before the pointer first moved in cut mode).
    int toolState() const;
    int pointerState() const;
    CutOptions options() const;
    imageCutBar* toolBar() const { return toolBar_; }
    showRectWidget* actionBar() const { return rectBar_; }
    const ScaledPage& scaledPage() const { return scaledPage_; }

    // The zone of `point` (image coordinates) over `selection`: 1 to 8 the
    // handles, 9 inside, 0 elsewhere or when the selection is not shown.
    int hitTest(QPoint point, QRect selection) const;

signals:
    void matrix_changed();
    void finished();
    void next_page();
    void first_half_clicked(QImage* image);
    void first_half_hide();
    // The page asked for last has arrived; `shown` false when the file gave
    // no picture.
    void loaded(bool shown);

public slots:
    void buttonClicked(int id);
    void RectBarClicked(int id);
    void RecifyClicked(bool checked);
    void deleteBackgroundClicked(bool checked);
    void rotateleftClicked();
    void rotaterightClicked();
    void horizontal_arrowClicked();
    void vertical_arrowClicked();
    void slot_matrix_changed();
    void half_image_close();
    void quick_change();
    void move_showRect(int type);
    void move_showRect_left();
    void move_showRect_right();
    void move_showRect_up();
    void move_showRect_down();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void setupToolBar();
    void setupMachines();
    void setupConnections();
    void setupActionBar();
    void setupShortcuts();
    void setupLoadingLabel();

    // Shows the page a worker made for loadImage.
    void pageArrived(LoadedPage& page);
    void setLoading(bool loading);

    void processImage();
    void fitImage(bool byHeight);
    // The height of the view above the tool bar, at least 1.
    int uncoveredHeight() const;
    void zoomIn();
    void zoomOut();
    void zoomBy(double factor);

    QPoint toImage(const QPoint& widgetPoint) const;
    void setPointerZone(int zone);
    void dropSelection();
    void placeActionBar();
    void showActionBar();
    void moveSelectionBy(int dx, int dy);
    void paintSelection(QPainter& painter);

    // The compositions of the action bar (RectBarClicked).
    void appendToPrevious(const QRect& cut);
    void keepUpperHalf(const QRect& cut);
    void joinHalves(const QRect& cut);
    void newQuestion(const QRect& cut);
    void finishComposition();
    // The question gate agrees (or there is none).
    bool mayMakeQuestion(Making making);

    StateStack toolMachine_;
    StateStack pointerMachine_;
    showRectWidget* rectBar_ = nullptr;
    QString filePath_;
    QImage displayImage_;
    QImage upperHalf_;
    QImage resultImage_;
    QTransform viewMatrix_;
    QPoint pressPoint_;
    bool pressed_ = false;
    bool straighten_ = false;
    bool removeBackground_ = false;
    int quarterTurns_ = 0;
    imageCutBar* toolBar_ = nullptr;
    QRect selection_;

    CutPipeline pipeline_;   // holds the page as loaded
    ScaledPage scaledPage_;  // the display image at the view's scale
    QCursor cutCursor_;
    bool processing_ = false;
    bool rerun_ = false;
    bool loading_ = false;
    QLabel* loadingLabel_ = nullptr;
    // The page loads; gone first, with the cutter: a load under way stops.
    std::unique_ptr<pageload::Loads> loads_;
    std::function<bool(Making)> questionGate_;
};
