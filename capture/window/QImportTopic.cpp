/*
 * Builds and runs the question capture dialog: a row of source buttons, a library strip of page
 * thumbnails, a tab pair holding the cutter and the wizard, and the list of saved questions. The
 * library folder is listed once the event loop starts, and loadList fills the strip with cached
 * thumbnails or grey squares while ThumbnailCache makes the rest on workers and returns them
 * through thumbnailReady. Picking a strip row loads that page into the cutter, a finished cut goes
 * to createItem, and the wizard's completion lands in edit_complete, which lists the question and
 * emits fresh. Closing and starting a new question share one guard, built on asking_ and
 * closeAgreed_, so that a question whose row is not stored is never dropped unasked.
 */
#include "capture/window/QImportTopic.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QScopedValueRollback>
#include <QScreen>
#include <QScrollBar>
#include <QShowEvent>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <map>

#include "capture/cutter/half_image.h"
#include "capture/cutter/imageCut.h"
#include "capture/question/QTopicEdit.h"
#include "capture/sources/LibraryImport.h"
#include "capture/window/QTopicList.h"
#include "capture/window/ThumbnailCache.h"
#include "core/AppContext.h"
#include "core/Settings.h"
#include "core/Sqlite.h"
#include "transfer/QThumbnail.h"
#include "ui/QMessageBoxBase.h"

namespace {

// Fixed width shared by the two side columns, the thumbnail strip and the question list.
constexpr int kColumnWidth = 180;
// These indices follow the order of the addTab calls in createTabs, where the cutter page is added
// first and the wizard second; reordering those calls means changing these values too.
constexpr int kCutterTab = 0;
constexpr int kWizardTab = 1;
// Settings key for whether the window was maximized: setupWindow reads it and closeEvent writes
// it.
const char* const kWindowKey = "importWindow";
// Settings key holding the total count computed in edit_complete.
const char* const kTimesKey = "import_times";

// The label text with no position, used when the strip is empty or no row is current.
QString libraryText()
{
    return QStringLiteral("资料库");
}

// The question asked before the question pending in the wizard is dropped
// by `action` (关闭, 新建题目).
QString dropQuestionText(const QString& action)
{
    // QString::arg fills every %1 with the same value, so `action` appears both in "…后将丢失" and in
    // the final question.
    return QStringLiteral("当前题目尚未保存，%1后将丢失，是否%1？").arg(action);
}

// 接上一题 reads as "go on with this question": its box says what 是 does.
const char* const kContinueText = "当前题目尚未保存。接上一题将用拼接的图片新建一道题目，当前题目将丢失，是否继续？";

}  // namespace

// Order matters: connectCutter uses cutter_, thumbnail_ and halfImage_, so it must run after
// createLibraryColumn and createTabs have made them.
QImportTopic::QImportTopic(QWidget* parent) : QDialogBase(parent)
{
    setupWindow();
    auto* outer = new QVBoxLayout;
    outer->setContentsMargins(1, 1, 1, 1);
    outer->addLayout(createToolRow());
    auto* body = new QHBoxLayout;
    body->setContentsMargins(5, 0, 5, 5);
    body->addLayout(createLibraryColumn());
    body->addWidget(createTabs());
    body->addLayout(createListColumn());
    outer->addLayout(body);
    addLayout(outer);
    connectCutter();

    // Filled once the window's event loop runs, so the window shows first.
    QTimer::singleShot(0, this, [this] {
        QStringList pages;
        // listImages returns false when the library folder does not exist; the empty list then
        // only resets the label.
        if (listImages(libraryimport::libraryFolder(), pages))
            loadList(pages);
        else
            loadList(QStringList());
    });
}

QImportTopic::~QImportTopic()
{
    // The strip's scroll bar may still move while the children go, after the
    // thumbnail cache has gone.
    disconnect(thumbnail_->listWidget()->verticalScrollBar(), nullptr, this, nullptr);
}

void QImportTopic::setupWindow()
{
    setWindowTitle(QStringLiteral("题目收录"));
    const QList<QScreen*> screens = QGuiApplication::screens();
    // When no screen is reported, a 1280 x 800 area stands in, so the size below is still defined.
    const QRect area = screens.isEmpty() ? QRect(0, 0, 1280, 800) : screens.first()->availableGeometry();
    // Three quarters of the available area: for example, a 1920 x 1040 area gives 1440 x 780.
    resize(qRound(3.0 * area.width() * 0.25), qRound(3.0 * area.height() * 0.25));
    if (getIniValue<bool>(QString::fromLatin1(kWindowKey), false))
        setMaximized(true);
    // Adds the maximize button to whatever title bar buttons the base class already shows.
    setButtons(buttons() | QTitleBar::kMaximizeBit);
}

// Source buttons take no focus, so clicking one leaves keyboard focus where it was.
QToolButton* QImportTopic::addSourceButton(QLayout* row, const char* icon, const char* objectName, const QString& text)
{
    auto* button = new QToolButton(this);
    button->setIcon(QIcon(QString::fromLatin1(icon)));
    button->setIconSize(QSize(64, 64));
    button->setObjectName(QString::fromLatin1(objectName));
    button->setText(text);
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setFocusPolicy(Qt::NoFocus);
    row->addWidget(button);
    return button;
}

QLayout* QImportTopic::createToolRow()
{
    auto* row = new QHBoxLayout;
    row->setContentsMargins(5, 0, 5, 0);
    row->setSpacing(10);
    // Each objectName doubles as the key that sourceButton searches by.
    btnScan_ = addSourceButton(row, ":/Lorvane/Resources/importtopic/webcam.png", "tool_scan",
                               QStringLiteral("扫  描"));
    btnImportImage_ = addSourceButton(row, ":/Lorvane/Resources/importtopic/folder.png", "tool_importImage",
                                      QStringLiteral("导入图片"));
    btnImportPdf_ = addSourceButton(row, ":/Lorvane/Resources/importtopic/pdf.png", "tool_importPdf",
                                    QStringLiteral("导入PDF"));
    btnScreen_ = addSourceButton(row, ":/Lorvane/Resources/importtopic/monitor.png", "tool_screen",
                                 QStringLiteral("截  屏"));
    btnUpload_ = addSourceButton(row, ":/Lorvane/Resources/importtopic/mobile.png", "tool_uploadFile",
                                 QStringLiteral("手机上传"));
    // The phone source is kept but not offered.
    btnUpload_->hide();
    row->addStretch();
    connect(btnScan_, &QToolButton::clicked, this, &QImportTopic::scan_clicked);
    connect(btnImportImage_, &QToolButton::clicked, this, &QImportTopic::importImage_clicked);
    connect(btnImportPdf_, &QToolButton::clicked, this, &QImportTopic::importPDF_clicked);
    connect(btnScreen_, &QToolButton::clicked, this, &QImportTopic::screen_clicked);
    connect(btnUpload_, &QToolButton::clicked, this, &QImportTopic::uploadFile_clicked);
    return row;
}

QLayout* QImportTopic::createLibraryColumn()
{
    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    labelImage_ = new QLabel(libraryText(), this);
    labelImage_->setObjectName(QStringLiteral("lableImage"));
    labelImage_->setAlignment(Qt::AlignCenter);
    thumbnail_ = new QThumbnail(this);
    thumbnail_->setFixedWidth(kColumnWidth);
    // The strip's current row drives the cutter: every row change reloads the page through
    // listImage_clicked.
    connect(thumbnail_, &QThumbnail::rowChanged, this, &QImportTopic::listImage_clicked);
    // The thumbnails come as they are made, those in view first.
    connect(&thumbnails_, &ThumbnailCache::ready, this, &QImportTopic::thumbnailReady);
    // Each scroll moves the rows now in view to the front of the thumbnail queue.
    connect(thumbnail_->listWidget()->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &QImportTopic::requestVisibleFirst);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    btnDelete_ = new QToolButton(this);
    btnDelete_->setToolTip(QStringLiteral("删除"));
    btnDelete_->setObjectName(QStringLiteral("thumb_delete"));
    btnClear_ = new QToolButton(this);
    btnClear_->setToolTip(QStringLiteral("清空"));
    btnClear_->setObjectName(QStringLiteral("thumb_clear"));
    for (QToolButton* b : {btnDelete_, btnClear_})
        b->setFocusPolicy(Qt::NoFocus);
    connect(btnDelete_, &QToolButton::clicked, this, &QImportTopic::on_btnDelete_clicked);
    connect(btnClear_, &QToolButton::clicked, this, &QImportTopic::on_btnClear_clicked);
    buttons->addWidget(btnDelete_);
    buttons->addWidget(btnClear_);

    column->addWidget(labelImage_);
    column->addWidget(thumbnail_);
    column->addLayout(buttons);
    return column;
}

QWidget* QImportTopic::createTabs()
{
    tabWidget_ = new QTabWidget(this);
    tabWidget_->setFocusPolicy(Qt::NoFocus);

    // The page has no parent here; addTab reparents it to the tab widget.
    auto* cutterPage = new QWidget;
    auto* layout = new QVBoxLayout(cutterPage);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    halfImage_ = new half_image(cutterPage);
    halfImage_->setObjectName(QStringLiteral("widgetBuffer"));
    halfImage_->setFixedHeight(100);
    // The band starts hidden; connectCutter wires the cutter's first_half_hide signal to hide it
    // again.
    halfImage_->hide();
    cutter_ = new imageCut(cutterPage);
    layout->addWidget(halfImage_);
    layout->addWidget(cutter_);
    tabWidget_->addTab(cutterPage, QStringLiteral("题目抽取"));

    topicEdit_ = new QTopicEdit;
    connect(topicEdit_, &QTopicEdit::complete, this, &QImportTopic::edit_complete);
    // rowAdded reports a stored detail path, which folderStored records and hasPendingQuestion
    // consults.
    connect(topicEdit_, &QTopicEdit::rowAdded, this, &QImportTopic::folderStored);
    tabWidget_->addTab(topicEdit_, QStringLiteral("题目编辑"));
    return tabWidget_;
}

QLayout* QImportTopic::createListColumn()
{
    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* label = new QLabel(QStringLiteral("题目列表"), this);
    label->setObjectName(QStringLiteral("lableTopic"));
    label->setAlignment(Qt::AlignCenter);
    topicList_ = new QTopicList(this);
    topicList_->setFixedWidth(kColumnWidth);
    topicList_->setMovable(false);
    // Forwards the list's own fresh signal as this window's signal.
    connect(topicList_, &QTopicList::fresh, this, &QImportTopic::fresh);
    column->addWidget(label);
    column->addWidget(topicList_);
    return column;
}

void QImportTopic::connectCutter()
{
    cutter_->setQuestionGate(
        [this](imageCut::Making making) { return mayStartQuestion(making == imageCut::Making::Continued); });
    connect(cutter_, &imageCut::finished, this, &QImportTopic::grabbing_finished);
    // Lets the cutter move the strip on to the next page.
    connect(cutter_, &imageCut::next_page, thumbnail_, &QThumbnail::setNextItem);
    connect(cutter_, &imageCut::first_half_hide, halfImage_, &QWidget::hide);
    connect(cutter_, &imageCut::first_half_clicked, halfImage_, &half_image::setImage);
    connect(halfImage_, &half_image::btn_hide, cutter_, &imageCut::half_image_close);
}

QToolButton* QImportTopic::sourceButton(const char* objectName) const
{
    // Searches the five source buttons in a fixed order, the hidden upload button included; it
    // returns nullptr when no objectName matches.
    for (QToolButton* b : {btnScan_, btnImportImage_, btnImportPdf_, btnScreen_, btnUpload_})
        if (b->objectName() == QLatin1String(objectName))
            return b;
    return nullptr;
}

void QImportTopic::setDatabase(IDatabase* database)
{
    database_ = database;
    topicEdit_->setDatabase(database);
    topicList_->setDatabase(database);
}

IDatabase* QImportTopic::database() const
{
    // With no database set, the sqlite singleton is used.
    return database_ ? database_ : Singleton<sqlite>::instance();
}

void QImportTopic::tell(const QString& text)
{
    QMessageBoxBase::information(this, QStringLiteral("提示"), text);
}

bool QImportTopic::listImages(const QString& folder, QStringList& out)
{
    return libraryimport::listImages(folder, out);
}

void QImportTopic::setLibraryLabel(int position, int count)
{
    // For example, position 3 of 12 shows "资料库(3/12)".
    labelImage_->setText(QStringLiteral("资料库(%1/%2)").arg(position).arg(count));
}

void QImportTopic::loadList(const QStringList& files, int select)
{
    if (files.isEmpty()) {
        labelImage_->setText(libraryText());
        return;
    }
    const int before = thumbnail_->count();
    const int side = thumbnail_->thumbnailSide();
    // The pages the strip holds already keep their entries when the list only
    // adds pages after them (an import): nothing of theirs is read again.
    const bool appending = files.mid(0, before) == thumbnail_->paths();
    if (!appending) {
        // Work queued for the old entries is cancelled before they are removed.
        thumbnails_.cancel();
        thumbnail_->clear();
    }
    QStringList missing;
    // This starts at the strip's current count, which is 0 after a clear or `before` when
    // appending, so no entry is added twice.
    for (int i = thumbnail_->count(); i < files.size(); ++i) {
        const QImage known = thumbnails_.known(files.at(i), side);
        thumbnail_->addItem(files.at(i), known.isNull() ? placeholder(side) : known);
        if (known.isNull())
            missing << files.at(i);
    }
    // With the default select of -1, row `before` becomes current: the first added page, or row 0
    // after a rebuild.
    thumbnail_->setCurrentItem(select >= 0 ? select : before);
    // currentRow is 0-based and the label is 1-based.
    setLibraryLabel(thumbnail_->listWidget()->currentRow() + 1, files.size());
    thumbnails_.request(missing, side);
    // Runs after request so that the newly queued entries that are in view can be moved forward.
    requestVisibleFirst();
    thumbnails_.retain(files);
}

QImage QImportTopic::placeholder(int side)
{
    // Same side as a real thumbnail, so the rows keep their height when icons replace it.
    QImage canvas(side, side, QImage::Format_RGB32);
    canvas.fill(QColor(236, 236, 236));
    return canvas;
}

void QImportTopic::requestVisibleFirst()
{
    QListWidget* list = thumbnail_->listWidget();
    const QRect view = list->viewport()->rect();
    QStringList visible;
    for (int row = 0; row < list->count(); ++row) {
        // visualItemRect is in viewport coordinates, so rows scrolled out of view do not
        // intersect.
        if (list->visualItemRect(list->item(row)).intersects(view))
            visible << thumbnail_->getPath(row);
    }
    thumbnails_.prioritize(visible);
}

void QImportTopic::thumbnailReady(const QString& path, int side, const QImage& picture)
{
    // Drops pictures made for a side the strip no longer uses.
    if (side != thumbnail_->thumbnailSide())
        return;
    // -1 when the path has left the strip since the request (cleared, deleted or rebuilt), so a
    // late result is ignored.
    const int row = static_cast<int>(thumbnail_->paths().indexOf(path));
    if (row >= 0)
        thumbnail_->listWidget()->item(row)->setIcon(QIcon(QPixmap::fromImage(picture)));
}

void QImportTopic::importFiles(const QStringList& files)
{
    if (files.isEmpty())
        return;
    QStringList refused;
    // `copied` holds the library paths of the accepted files; the rejected inputs are collected in
    // `refused` and reported in one message.
    const QStringList copied = libraryimport::copyIntoLibrary(files, libraryimport::libraryFolder(), &refused);
    if (!refused.isEmpty())
        tell(libraryimport::refusedMessage(refused));
    QStringList pages;
    // When the library folder cannot be listed, the strip is left as it was.
    if (!listImages(libraryimport::libraryFolder(), pages))
        return;
    // The first page of this import; where it cannot be found (nothing could
    // be copied) the entry after the old ones, as always.
    const int first = copied.isEmpty() ? -1 : static_cast<int>(pages.indexOf(copied.first()));
    loadList(pages, first);
}

void QImportTopic::listImage_clicked(int row)
{
    // A negative row means the strip has no current entry, as after deleting its last page, so the
    // cutter is cleared too.
    if (row < 0) {
        labelImage_->setText(libraryText());
        cutter_->clear();
        return;
    }
    // The cutter tab is brought forward so the loaded page is visible even while the wizard was
    // shown.
    tabWidget_->setCurrentIndex(kCutterTab);
    cutter_->loadImage(thumbnail_->getPath(row));
    setLibraryLabel(row + 1, thumbnail_->count());
}

void QImportTopic::on_btnDelete_clicked()
{
    // Both strip actions are skipped on an empty strip.
    if (thumbnail_->count() > 0)
        thumbnail_->menu_delete_triggered();
}

void QImportTopic::on_btnClear_clicked()
{
    if (thumbnail_->count() > 0)
        thumbnail_->menu_clear_triggered();
}

void QImportTopic::grabbing_finished()
{
    createItem(cutter_->getImage());
}

void QImportTopic::edit_complete()
{
    _detail_t saved;
    // The data is read before reset, which would otherwise clear it.
    topicEdit_->getData(saved);
    topicList_->append(saved);
    topicEdit_->reset();
    tabWidget_->setCurrentIndex(kCutterTab);

    // The number of questions collected, for the usage report: a quick query
    // made right here.
    const AppContext* ctx = AppContext::instance();
    std::map<std::string, int> counts;
    std::string err;
    // A return of 0 is taken as success. For example, monthly counts {3, 4} store 7. On any other
    // result, the stored setting stays as it was.
    if (database()->getMonthlyAdded(ctx->user.id, ctx->grade.id, ctx->term.id, ctx->subject.id, counts, err) == 0) {
        int total = 0;
        for (const auto& month : counts)
            total += month.second;
        setIniValue(QString::fromLatin1(kTimesKey), total);
    }
    // Emitted whether or not the count query succeeded.
    emit fresh();
}

// Fitted into the screen first (QDialogBase); the window is not on the
// screen yet, so opening maximized shows no jump.
void QImportTopic::showEvent(QShowEvent* event)
{
    QDialogBase::showEvent(event);
    // The check runs once. Spontaneous shows, such as restoring from minimized, come from the
    // window system and are skipped.
    if (roomChecked_ || event->spontaneous())
        return;
    roomChecked_ = true;
    // The wizard's tab gets the rectangle the current tab has now.
    if (!isMaximized() && !topicEdit_->hasQuestionRoomAt(tabWidget_->currentWidget()->size()))
        setMaximized(true);
}

bool QImportTopic::hasPendingQuestion() const
{
    // Pending means the wizard is past NoQuestion and the last created question's detail path has
    // not been reported stored.
    return topicEdit_->step() != QTopicEdit::NoQuestion &&
           !storedPaths_.contains(QString::fromStdString(created_.detail_path));
}

bool QImportTopic::mayClose()
{
    // A close that was already agreed, as when QDialog's closeEvent calls done() again, or a
    // hidden window passes without a second question.
    if (closeAgreed_ || !isVisible() || !hasPendingQuestion())
        return true;
    // A close arriving while a question box is open is dropped.
    if (asking_)
        return false;
    // The rollback resets asking_ on every return, so the next close can ask again.
    const QScopedValueRollback<bool> asking(asking_, true);
    closeAgreed_ = QMessageBoxBase::question(this, QStringLiteral("提示"), dropQuestionText(QStringLiteral("关闭")),
                                             QMessageBoxBase::Default::No) == 1;
    return closeAgreed_;
}

bool QImportTopic::mayStartQuestion(bool continued)
{
    if (!hasPendingQuestion())
        return true;
    // The box runs the event loop: a start arriving meanwhile (a screen
    // capture's report) is dropped, never asked in a second box.
    if (asking_)
        return false;
    const QScopedValueRollback<bool> asking(asking_, true);
    const QString text = continued ? QString::fromUtf8(kContinueText) : dropQuestionText(QStringLiteral("新建题目"));
    return QMessageBoxBase::question(this, QStringLiteral("提示"), text, QMessageBoxBase::Default::No) == 1;
}

// QDialog::done hides the window and ends exec() before closeEvent runs:
// the question is asked here first.
void QImportTopic::done(int result)
{
    // A refused close leaves the window shown and exec() running.
    if (!mayClose())
        return;
    QDialogBase::done(result);
}

void QImportTopic::closeEvent(QCloseEvent* event)
{
    if (!mayClose()) {
        event->ignore();
        return;
    }
    // Saved before the base handling hides the window.
    setIniValue(QString::fromLatin1(kWindowKey), isMaximized());
    // The question pending in the wizard goes with the window: its folder is
    // removed, and the answer's pictures still being stored for it are told
    // first to write nothing there, so no file of it stays behind without
    // its row.
    removeUnstoredFolders();
    // QDialog's own handling of a visible window runs done() once more.
    QDialogBase::closeEvent(event);
    // Reset after the base handling so that its nested done() still sees the agreement, while the
    // next close asks again.
    closeAgreed_ = false;
}

void QImportTopic::keyPressEvent(QKeyEvent* event)
{
    // Escape matches Cancel; accepting it here keeps QDialog from treating it as reject().
    if (event->matches(QKeySequence::Cancel)) {
        event->accept();
        return;
    }
    QDialogBase::keyPressEvent(event);
}
