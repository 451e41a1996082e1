#include "service/Infomation.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTextBrowser>
#include <QTextOption>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "platform/ProgramDocument.h"
#include "service/NoticeText.h"
#include "service/WebAddress.h"
#include "ui/BoxText.h"
#include "ui/LineBreaks.h"
#include "ui/ScreenFit.h"

namespace {

// The widest the text grows: lines that still read at a glance.
constexpr int kReadableWidth = 560;
// The narrowest, so that a short notice still reads as a window of its own.
constexpr int kMinimumTextWidth = 240;
// The view shows at least this many lines, however small the screen.
constexpr int kMinimumLines = 3;

}  // namespace

Infomation::Infomation(const std::string& title, const std::vector<std::string>& lines, QString acceptText,
                       QString rejectText, QWidget* parent)
    : QDialog(parent, Qt::FramelessWindowHint)
{
    layout_ = new QVBoxLayout(this);
    addTitle(title);
    addLines(lines);
    addButtons(acceptText, rejectText);
    fitInto(screenfit::availableArea(this));
}

Infomation::~Infomation() = default;

// The service's title as typed (plain text), bold and larger, broken into
// lines by fitInto.
void Infomation::addTitle(const std::string& title)
{
    title_ = new QLabel(this);
    title_->setTextFormat(Qt::PlainText);
    title_->setAlignment(Qt::AlignHCenter);
    titleText_ = notice::titleText(title);
    QFont font = title_->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.2);
    title_->setFont(font);
    layout_->addWidget(title_);
    layout_->addSpacing(10);
}

// The lines as the program's own rich text rebuilt from them (NoticeText.h),
// in a view that loads nothing (platform::ProgramDocument) and opens no link
// itself; the count of the lines left out below it.
void Infomation::addLines(const std::vector<std::string>& lines)
{
    const notice::ShownLines shown = notice::shownLines(lines);
    lines_ = new QTextBrowser(this);
    auto* document = new platform::ProgramDocument(lines_);
    document->setDefaultFont(lines_->font());
    lines_->setDocument(document);
    lines_->setOpenLinks(false);
    lines_->setOpenExternalLinks(false);
    lines_->setFrameShape(QFrame::NoFrame);
    lines_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lines_->setLineWrapMode(QTextEdit::WidgetWidth);
    lines_->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    QPalette palette = lines_->palette();
    palette.setBrush(QPalette::Base, palette.brush(QPalette::Window));
    lines_->setPalette(palette);
    lines_->setHtml(shown.html);
    // The width the lines take unbroken, measured apart: the view's own
    // document is laid out at the view's width.
    platform::ProgramDocument unbroken;
    unbroken.setDefaultFont(lines_->font());
    unbroken.setHtml(shown.html);
    idealWidth_ = static_cast<int>(std::ceil(unbroken.idealWidth()));
    // A link opens only as a web address (http, https); any other kind
    // (file:, a program, javascript:) is refused like the title's link.
    connect(lines_, &QTextBrowser::anchorClicked, this,
            [](const QUrl& link) { openWebAddress(QString::fromLatin1(link.toEncoded())); });
    layout_->addWidget(lines_);

    leftOut_ = new QLabel(this);
    leftOut_->setTextFormat(Qt::PlainText);
    if (shown.leftOut > 0)
        leftOut_->setText(boxtext::leftOutLine(shown.leftOut));
    else
        leftOut_->hide();
    layout_->addWidget(leftOut_);
}

void Infomation::addButtons(const QString& acceptText, const QString& rejectText)
{
    buttons_ = new QDialogButtonBox(this);
    if (!acceptText.isEmpty()) {
        buttons_->addButton(acceptText, QDialogButtonBox::YesRole);
        connect(buttons_, &QDialogButtonBox::accepted, this, &QDialog::accept);
    }
    if (!rejectText.isEmpty()) {
        buttons_->addButton(rejectText, QDialogButtonBox::NoRole);
        connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);
    }
    layout_->addWidget(buttons_);
}

// The text takes at most kReadableWidth and what the area leaves beside the
// margins; the view as high as its lines, at most what the area leaves
// above and below it (then it scrolls).
void Infomation::fitInto(const QRect& area)
{
    const QMargins margins = layout_->contentsMargins();
    int width = kReadableWidth;
    if (!area.isEmpty())
        width = std::min(width, area.width() - margins.left() - margins.right());
    QTextDocument* document = lines_->document();
    width = std::max(1, std::min(width, std::max(idealWidth_, kMinimumTextWidth)));

    title_->setText(boxtext::breakLine(titleText_, title_->font(), width).join(QLatin1Char('\n')));
    title_->setFixedWidth(width);
    leftOut_->setFixedWidth(width);
    lines_->setFixedWidth(width);
    document->setTextWidth(width);
    int height = static_cast<int>(std::ceil(document->size().height()));
    lines_->setFixedHeight(height);
    layout_->activate();
    const int excess = area.isEmpty() ? 0 : minimumSizeHint().height() - area.height();
    if (excess > 0) {
        const int least = kMinimumLines * lines_->fontMetrics().lineSpacing() + 2 * int(document->documentMargin());
        // Never taller than the lines themselves; at least a few lines high.
        height = std::max(std::min(least, height), height - excess);
        lines_->setFixedHeight(height);
        layout_->activate();
    }
    setFixedSize(minimumSizeHint());
}

void Infomation::showEvent(QShowEvent* event)
{
    // The screen it opens on may not be the one it was built for.
    fitInto(screenfit::availableArea(this));
    QDialog::showEvent(event);
    screenfit::fitIntoScreen(this);
}

void Infomation::mousePressEvent(QMouseEvent* event)
{
    // Drag the frameless window by any point, as its caption would.
    if (event->button() == Qt::LeftButton)
        dragger_.press(window(), event->globalPos());
    event->ignore();
}

void Infomation::mouseMoveEvent(QMouseEvent* event)
{
    if (dragger_.isDragging())
        dragger_.move(event->globalPos());
    QDialog::mouseMoveEvent(event);
}

void Infomation::mouseReleaseEvent(QMouseEvent* event)
{
    dragger_.release();
    QDialog::mouseReleaseEvent(event);
}
