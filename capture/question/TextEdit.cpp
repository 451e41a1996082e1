/*
 * Builds the answer editor widget: a wrapping tool bar of picture, zoom, format and colour buttons
 * with list-style, font and size boxes, then a hidden notice label, then the AnswerTextArea, all
 * stacked in one vertical layout. The constructor runs these steps in that order, then clears the
 * modified flags, presets the boxes from the settings, paints the colour swatch and checks the
 * alignment button. Each button is appended to buttons_ as it is made, so its index equals its
 * Button enum value, which the format slots use to read the bold, italic, underline and colour
 * buttons. The text area's paste handler reserves picture names through this editor and reports
 * its messages into the notice.
 */
#include "capture/question/TextEdit.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFileInfo>
#include <QFontComboBox>
#include <QFontDatabase>
#include <QIcon>
#include <QLabel>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include "capture/question/AnswerPaste.h"
#include "capture/question/AnswerTextArea.h"
#include "capture/question/WrapLayout.h"
#include "core/Settings.h"
#include "platform/PictureDocument.h"

namespace {

constexpr int kIconSize = 28;
// Characters the font and size boxes show.
constexpr int kFontBoxLength = 8;
constexpr int kSizeBoxLength = 3;

// An icon name such as "textbold" becomes ":/Lorvane/Resources/textEdit/textbold.png" in the Qt
// resource system.
QString iconPath(const char* name)
{
    return QStringLiteral(":/Lorvane/Resources/textEdit/") + QString::fromLatin1(name) + QStringLiteral(".png");
}

}  // namespace

// The order matters: showColor and presetFont write into buttons_ and the boxes, so the tool bar
// must exist first; the notice is added before the text area so it stands above it; loadHtml comes
// last because it uses paste_, notice_ and the text edit.
TextEdit::TextEdit(QWidget* parent, QString fileName, QString path) : QWidget(parent)
{
    layout_ = new QVBoxLayout;
    layout_->setContentsMargins(1, 1, 1, 1);
    layout_->setSpacing(5);
    createToolBar();
    layout_->addWidget(toolBar_);
    createNotice();
    createTextArea();

    textEdit_->document()->setModified(false);
    setWindowModified(false);
    presetFont();
    showColor(textEdit_->textColor());
    checkAlignmentButton();

    // Syncs the window's modified mark with the document's flag once the presets are done.
    setWindowModified(textEdit_->document()->isModified());
    setLayout(layout_);
    // A failed load is not reported here; the editor then stays empty.
    if (!fileName.isNull())
        loadHtml(fileName);
    if (!path.isNull())
        path_ = path;
}

TextEdit::~TextEdit() = default;

// Buttons must be added in Button enum order, since the index in buttons_ is how other code finds
// them. With a null icon the button has no image until showColor paints one.
QToolButton* TextEdit::addButton(const char* icon, const QString& toolTip, bool checkable)
{
    auto* button = new QToolButton(toolBar_);
    if (icon) {
        button->setIcon(QIcon(iconPath(icon)));
        button->setIconSize(QSize(kIconSize, kIconSize));
    }
    button->setToolTip(toolTip);
    button->setCheckable(checkable);
    toolBar_->layout()->addWidget(button);
    buttons_.append(button);
    return button;
}

// Fifteen buttons, then the list-style, font and size boxes, left-aligned in
// a row that wraps onto a second line where the editor is too narrow for it
// (the wizard of the capture window on a 1280 x 720 screen).
void TextEdit::createToolBar()
{
    toolBar_ = new QWidget(this);
    // The WrapLayout installs itself on toolBar_; createFormatBoxes and addButton reach it through
    // toolBar_->layout().
    auto* bar = new WrapLayout(toolBar_);
    bar->setContentsMargins(1, 1, 1, 1);
    bar->setSpacing(5);

    connect(addButton("source_image", QStringLiteral("从试卷中截取"), false), &QToolButton::clicked, this,
            &TextEdit::textImage1);
    connect(addButton("select_image", QStringLiteral("添加图片"), false), &QToolButton::clicked, this,
            &TextEdit::textImage2);
    connect(addButton("scan_picture", QStringLiteral("扫描"), false), &QToolButton::clicked, this,
            &TextEdit::textImage3);
    connect(addButton("screenShot", QStringLiteral("屏幕截图"), false), &QToolButton::clicked, this,
            &TextEdit::textImage4);
    connect(addButton("zoomin", QStringLiteral("放大图片"), false), &QToolButton::clicked, this,
            &TextEdit::zoomInImage);
    connect(addButton("zoomout", QStringLiteral("缩小图片"), false), &QToolButton::clicked, this,
            &TextEdit::zoomOutImage);
    connect(addButton("image_auto", QStringLiteral("自动调整图片大小"), false), &QToolButton::clicked, this,
            &TextEdit::zoomAutoImage);

    QToolButton* bold = addButton("textbold", QStringLiteral("粗体"), true);
    QFont boldFont = bold->font();
    // Weight 75 is the bold weight that textBold also applies (50 is normal), so the button shows
    // the effect it toggles.
    boldFont.setWeight(75);
    bold->setFont(boldFont);
    connect(bold, &QToolButton::clicked, this, &TextEdit::textBold);
    QToolButton* underline = addButton("textunder", QStringLiteral("下划线"), true);
    QFont underlineFont = underline->font();
    underlineFont.setUnderline(true);
    underline->setFont(underlineFont);
    connect(underline, &QToolButton::clicked, this, &TextEdit::textUnderline);
    QToolButton* italic = addButton("textitalic", QStringLiteral("斜体"), true);
    QFont italicFont = italic->font();
    italicFont.setItalic(true);
    italic->setFont(italicFont);
    connect(italic, &QToolButton::clicked, this, &TextEdit::textItalic);

    // The ids 0 to 3 are the ones textAlign switches on and checkAlignmentButton checks;
    // exclusivity keeps only one alignment button checked.
    alignGroup_ = new QButtonGroup(this);
    alignGroup_->setExclusive(true);
    alignGroup_->addButton(addButton("textleft", QStringLiteral("左对齐"), true), 0);
    alignGroup_->addButton(addButton("textcenter", QStringLiteral("居中对齐"), true), 1);
    alignGroup_->addButton(addButton("textright", QStringLiteral("右对齐"), true), 2);
    alignGroup_->addButton(addButton("textjustify", QStringLiteral("两端对齐"), true), 3);
    connect(alignGroup_, &QButtonGroup::idClicked, this, &TextEdit::textAlign);

    // The colour button has no icon file; showColor fills it with a 16 x 16 swatch of the current
    // colour.
    connect(addButton(nullptr, QString(), false), &QToolButton::clicked, this, &TextEdit::textColor);

    createFormatBoxes();
}

void TextEdit::createFormatBoxes()
{
    auto* bar = toolBar_->layout();
    comboStyle_ = new QComboBox(toolBar_);
    comboStyle_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    QFont styleFont = comboStyle_->font();
    styleFont.setPointSize(12);
    comboStyle_->setFont(styleFont);
    // The entry order must match listStyle in the format code: 0 takes paragraphs out of their
    // list, 1 is a disc, 2 a circle, and so on up to 8 for upper Roman.
    comboStyle_->addItems({QStringLiteral("标准"), QStringLiteral("●"), QStringLiteral("○"), QStringLiteral("■"),
                           QStringLiteral("1 2 3"), QStringLiteral("a b c "), QStringLiteral("A B C"),
                           QStringLiteral("ⅰⅱⅲ"), QStringLiteral("ⅠⅡⅢ")});
    // activated fires only on a user's choice, so setting the index in code formats no text.
    connect(comboStyle_, QOverload<int>::of(&QComboBox::activated), this, &TextEdit::textStyle);
    bar->addWidget(comboStyle_);

    // The font and size boxes are as wide as a short name or number; the
    // lists they open are as wide as their longest entry.
    comboFont_ = new QFontComboBox(toolBar_);
    comboFont_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    comboFont_->setMinimumContentsLength(kFontBoxLength);
    // Caps the width at the minimum hint, so a long family name cannot widen the box and stretch
    // the tool bar.
    comboFont_->setMaximumWidth(comboFont_->minimumSizeHint().width());
    connect(comboFont_, &QComboBox::textActivated, this, &TextEdit::textFamily);
    bar->addWidget(comboFont_);

    comboSize_ = new QComboBox(toolBar_);
    comboSize_->setObjectName(QStringLiteral("comboSize"));
    // Editable so that any size can be typed; textSize ignores text that does not read as a
    // positive number.
    comboSize_->setEditable(true);
    comboSize_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    comboSize_->setMinimumContentsLength(kSizeBoxLength);
    for (int size : QFontDatabase::standardSizes())
        comboSize_->addItem(QString::number(size));
    connect(comboSize_, &QComboBox::textActivated, this, &TextEdit::textSize);
    bar->addWidget(comboSize_);
}

void TextEdit::createTextArea()
{
    auto* area = new AnswerTextArea(this);
    textEdit_ = area;
    // The paste gets two callbacks: one reserves a new picture name in the question's folder, the
    // other gives the page file's folder with a trailing slash, for example "a/b/p.png" gives
    // "a/b/", or a null string when there is no page.
    paste_ = new AnswerPaste(
        area, area->pictureDocument(), [this](const QString& suffix) { return reservePicture(suffix); },
        [this] {
            const QString page = pageFileName();
            return page.isEmpty() ? QString() : QFileInfo(page).path() + QLatin1Char('/');
        });
    area->setPaste(paste_);
    connect(paste_, &AnswerPaste::told, this, [this](const QString& text) { setNotice(text); });
    connect(textEdit_, &QTextEdit::currentCharFormatChanged, this, &TextEdit::currentCharFormatChanged);
    connect(textEdit_, &QTextEdit::selectionChanged, this, &TextEdit::selectionChanged);
    connect(textEdit_->document(), &QTextDocument::modificationChanged, this, &TextEdit::setWindowModified);
    // When the area adopts a document imported on a worker, both the paste and the modified-flag
    // connection must move to it; otherwise they would keep following the old document.
    connect(area, &AnswerTextArea::documentReplaced, this, [this](platform::PictureDocument* document) {
        paste_->setDocument(document);
        connect(document, &QTextDocument::modificationChanged, this, &TextEdit::setWindowModified);
    });
    layout_->addWidget(textEdit_);
}

// Between the tool bar and the text, so the words stand with the answer
// wherever it is shown (the viewer's page 答案与解析, the wizard's answer).
void TextEdit::createNotice()
{
    notice_ = new QLabel(this);
    notice_->setObjectName(QStringLiteral("answerNotice"));
    notice_->setWordWrap(true);
    notice_->setTextFormat(Qt::PlainText);
    notice_->setStyleSheet(QStringLiteral("QLabel { color: #8a4b00; background: #fff4d6; padding: 4px; }"));
    // Hidden until setNotice is given non-empty text.
    notice_->hide();
    layout_->addWidget(notice_);
}

void TextEdit::setNotice(const QString& text)
{
    notice_->setText(text);
    notice_->setVisible(!text.isEmpty());
}

// The boxes show the remembered family and size; the document keeps the text
// edit's default font until the user picks one.
void TextEdit::presetFont()
{
    const QString family = getIniValue(QStringLiteral("TextEdit_textFamily"), "SimSun");
    const double size = getIniValue<double>(QStringLiteral("TextEdit_textSize"), 12.0);
    QFont font = textEdit_->font();
    font.setFamily(family);
    // The stored size is truncated, so 12.5 gives 12; a stored 0, which textSize writes for
    // unreadable input, leaves the text edit's own size.
    const int points = static_cast<int>(size);
    if (points > 0)
        font.setPointSize(points);
    showFont(font);
}

void TextEdit::checkAlignmentButton()
{
    const Qt::Alignment a = textEdit_->alignment();
    int id = -1;
    // The checks run in a fixed order, so a value with several bits set picks the first match.
    // With none of the four bits, no button is checked.
    if (a & Qt::AlignLeft)
        id = 0;
    else if (a & Qt::AlignHCenter)
        id = 1;
    else if (a & Qt::AlignRight)
        id = 2;
    else if (a & Qt::AlignJustify)
        id = 3;
    if (id >= 0)
        alignGroup_->button(id)->setChecked(true);
}

QToolButton* TextEdit::toolButton(int index) const
{
    // Out of range, including ButtonCount or a negative index, this gives nullptr rather than
    // failing.
    return index >= 0 && index < buttons_.size() ? buttons_[index] : nullptr;
}

void TextEdit::setPath(QString path)
{
    // Only the folder changes; the text and the file name stay as they are.
    path_ = path;
}
