// The answer editor: formatting as the document records it, the remembered
// font choices, and the HTML file round trip.

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFontComboBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QMimeData>
#include <QTest>
#include <QTextBlock>
#include <QTextCodec>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextImageFormat>
#include <QTextList>
#include <QTextStream>
#include <QToolButton>
#include <QVector>

#include <gtest/gtest.h>

#include <functional>

#include "capture/question/TextEdit.h"
#include "core/Settings.h"
#include "platform/PictureFile.h"
#include "question/Typing.h"
#include "support/AnswerEncodings.h"
#include "support/TestEnv.h"
#include "ui/ModalRecorder.h"

namespace {

class AnswerEditor : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each test gets a prepared data folder and has Lorvane.ini removed first, so a size or
        // family stored by an earlier test cannot preset the boxes of a later test's editor.
        data = testenv::prepareDataFolder();
        QFile::remove(QStringLiteral("Lorvane.ini"));
    }

    // "hello world" with the cursor inside "hello", nothing selected.
    static void cursorInFirstWord(TextEdit& editor)
    {
        // Position 2 falls between "he" and "llo". With nothing selected, a toggle then acts on
        // the whole word "hello" (positions 0 to 4) and leaves "world" (6 to 10) as it was.
        editor.textEdit()->setPlainText(QStringLiteral("hello world"));
        QTextCursor cursor = editor.textEdit()->textCursor();
        cursor.setPosition(2);
        editor.textEdit()->setTextCursor(cursor);
    }
    // QTextCursor::charFormat gives the format of the character before the cursor, so the cursor
    // is placed one past the position asked for. For example, formatAt(editor, 0) reads the 'h' of
    // "hello".
    static QTextCharFormat formatAt(TextEdit& editor, int position)
    {
        QTextCursor cursor(editor.textEdit()->document());
        cursor.setPosition(position + 1);  // the character before the position
        return cursor.charFormat();
    }
    // Setting the edit text and then emitting textActivated by hand is what pressing Enter in the
    // editable box does. The editor's handler therefore runs with exactly this text, even when it
    // is not one of the listed sizes or is not a number at all.
    static void chooseSize(TextEdit& editor, const QString& text)
    {
        editor.sizeBox()->setEditText(text);
        emit editor.sizeBox()->textActivated(text);
    }

    QString data;
};

// One checkable format button per case: a name for the test output, the button's index in the tool
// row, and a predicate that tells whether a character format carries that style.
struct ToggleCase {
    const char* name;
    int button;
    std::function<bool(const QTextCharFormat&)> has;
};

// Lets gtest print a failing parameter by its name; the std::function member has no printer of its
// own.
void PrintTo(const ToggleCase& c, std::ostream* os)
{
    *os << c.name;
}

class Toggle : public AnswerEditor, public ::testing::WithParamInterface<ToggleCase> {};

// Indices 0 to 4 must all carry the style, and index 7 (the 'r' of "world') must not. The typed
// "X" lands at position 2, giving "heXllo world", and it takes the style from the cursor's format.
TEST_P(Toggle, AppliesToTheWordUnderTheCursorAndToWhatIsTypedNext)
{
    const ToggleCase& c = GetParam();
    TextEdit editor(nullptr);
    cursorInFirstWord(editor);
    editor.toolButton(c.button)->click();
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(c.has(formatAt(editor, i))) << "hello[" << i << "]";
    EXPECT_FALSE(c.has(formatAt(editor, 7))) << "world";
    typeText(editor.textEdit(), QStringLiteral("X"));
    EXPECT_TRUE(c.has(formatAt(editor, 2))) << "typed";
    EXPECT_EQ(editor.textEdit()->toPlainText(), QStringLiteral("heXllo world"));

    // The cursor now sits after the X, inside the word "heXllo", so the second click acts on that
    // word and clears the style from its 'h' at index 0.
    editor.toolButton(c.button)->click();  // off again, for the same word
    EXPECT_FALSE(c.has(formatAt(editor, 0)));
}

// The bold check compares against 75, which is the value of QFont::Bold in Qt 5's weight scale.
INSTANTIATE_TEST_SUITE_P(
    Buttons, Toggle,
    ::testing::Values(ToggleCase{"bold", TextEdit::Bold, [](const QTextCharFormat& f) { return f.fontWeight() == 75; }},
                      ToggleCase{"underline", TextEdit::Underline,
                                 [](const QTextCharFormat& f) { return f.fontUnderline(); }},
                      ToggleCase{"italic", TextEdit::Italic, [](const QTextCharFormat& f) { return f.fontItalic(); }}));

TEST_F(AnswerEditor, AlignmentButtonsAlignTheParagraph)
{
    TextEdit editor(nullptr);
    // setPlainText leaves the cursor at the start, in the first paragraph, so every click acts on
    // that paragraph only.
    editor.textEdit()->setPlainText(QStringLiteral("第一段\n第二段"));
    const struct {
        int button;
        Qt::Alignment alignment;
    } cases[] = {{TextEdit::AlignCenter, Qt::AlignHCenter},
                 {TextEdit::AlignRight, Qt::AlignRight | Qt::AlignAbsolute},
                 {TextEdit::AlignJustify, Qt::AlignJustify},
                 {TextEdit::AlignLeft, Qt::AlignLeft | Qt::AlignAbsolute}};
    for (const auto& c : cases) {
        editor.toolButton(c.button)->click();
        EXPECT_TRUE(editor.toolButton(c.button)->isChecked());
        EXPECT_EQ(editor.textEdit()->document()->firstBlock().blockFormat().alignment(), c.alignment);
        EXPECT_EQ(editor.textEdit()->document()->lastBlock().blockFormat().alignment(), Qt::AlignLeft)
            << "only the cursor's paragraph";
    }
}

// Left is checked when the editor is built. Moving the cursor into the centred paragraph leaves
// the buttons as they were: they do not track the paragraph the cursor is in.
TEST_F(AnswerEditor, AlignmentButtonsFollowOnlyTheConstruction)
{
    TextEdit editor(nullptr);
    EXPECT_TRUE(editor.toolButton(TextEdit::AlignLeft)->isChecked());
    editor.textEdit()->setHtml(QStringLiteral("<p>left</p><p align=\"center\">centre</p>"));
    QTextCursor cursor = editor.textEdit()->textCursor();
    cursor.movePosition(QTextCursor::End);
    editor.textEdit()->setTextCursor(cursor);
    EXPECT_TRUE(editor.toolButton(TextEdit::AlignLeft)->isChecked());
    EXPECT_FALSE(editor.toolButton(TextEdit::AlignCenter)->isChecked());
}

TEST_F(AnswerEditor, ColourFromTheChooserOrNothingWhenCancelled)
{
    TextEdit editor(nullptr);
    cursorInFirstWord(editor);
    const QImage before = editor.toolButton(TextEdit::Color)->icon().pixmap(16, 16).toImage();
    // ModalRecorder answers the colour dialog in place of a user. Until setColor is called, it
    // cancels.
    ModalRecorder modals;
    editor.toolButton(TextEdit::Color)->click();  // cancelled
    ASSERT_EQ(modals.count(modal::Kind::Color), 1);
    // The dialog is opened with the editor's current text colour as its starting colour.
    EXPECT_EQ(modals.requests().back().color, editor.textEdit()->textColor());
    EXPECT_FALSE(formatAt(editor, 0).hasProperty(QTextFormat::ForegroundBrush));
    // After a cancel, the word gets no foreground brush and the button's icon stays pixel for
    // pixel the same.
    EXPECT_EQ(editor.toolButton(TextEdit::Color)->icon().pixmap(16, 16).toImage(), before);

    modals.setColor(QColor(200, 10, 20));
    editor.toolButton(TextEdit::Color)->click();
    // Index 4 is the 'o' of "hello", which takes the chosen colour; index 7 in "world" stays
    // without a brush. The centre pixel (8, 8) of the 16 by 16 icon then shows the same colour.
    EXPECT_EQ(formatAt(editor, 4).foreground().color(), QColor(200, 10, 20));
    EXPECT_FALSE(formatAt(editor, 7).hasProperty(QTextFormat::ForegroundBrush));
    EXPECT_EQ(editor.toolButton(TextEdit::Color)->icon().pixmap(16, 16).toImage().pixelColor(8, 8),
              QColor(200, 10, 20));
}

TEST_F(AnswerEditor, ListStyles)
{
    const QTextListFormat::Style styles[] = {QTextListFormat::ListDisc,       QTextListFormat::ListCircle,
                                             QTextListFormat::ListSquare,     QTextListFormat::ListDecimal,
                                             QTextListFormat::ListLowerAlpha, QTextListFormat::ListUpperAlpha,
                                             QTextListFormat::ListLowerRoman, QTextListFormat::ListUpperRoman};
    TextEdit editor(nullptr);
    // Nine entries: index 0 takes the paragraph out of any list (see the next test), and indexes 1
    // to 8 map to styles[index - 1]. For example, item 5, "a b c ", gives ListLowerAlpha.
    ASSERT_EQ(editor.styleBox()->count(), 9);
    EXPECT_EQ(editor.styleBox()->itemText(5), QStringLiteral("a b c "));
    for (int index = 1; index <= 8; ++index) {
        // The text is reset on each pass, so the list made by the previous style does not carry
        // over.
        editor.textEdit()->setPlainText(QStringLiteral("一行"));
        editor.textStyle(index);
        QTextList* list = editor.textEdit()->textCursor().currentList();
        ASSERT_NE(list, nullptr) << index;
        EXPECT_EQ(list->format().style(), styles[index - 1]) << index;
    }
}

TEST_F(AnswerEditor, DecimalListTakesTheIndentAndStandardLeavesTheList)
{
    TextEdit editor(nullptr);
    editor.textEdit()->setPlainText(QStringLiteral("缩进的段落"));
    QTextCursor cursor = editor.textEdit()->textCursor();
    QTextBlockFormat indented;
    indented.setIndent(2);
    cursor.mergeBlockFormat(indented);
    // The paragraph's indent of 2 moves onto the decimal list, which gets an indent of 3. The
    // block's own indent drops to 0, so the text is not indented twice.
    editor.textStyle(4);
    cursor = editor.textEdit()->textCursor();
    ASSERT_NE(cursor.currentList(), nullptr);
    EXPECT_EQ(cursor.currentList()->format().style(), QTextListFormat::ListDecimal);
    EXPECT_EQ(cursor.currentList()->format().indent(), 3);
    EXPECT_EQ(cursor.blockFormat().indent(), 0);

    // Standard takes the paragraph out of the list and leaves its text unchanged.
    editor.textStyle(0);
    EXPECT_EQ(editor.textEdit()->textCursor().currentList(), nullptr);
    EXPECT_EQ(editor.textEdit()->toPlainText(), QStringLiteral("缩进的段落"));
}

TEST_F(AnswerEditor, SizeBoxAppliesPositiveSizesAndRemembersWhatItRead)
{
    const struct {
        const char* typed;
        double applied;  // 0: text unchanged
        double stored;
    } cases[] = {{"0", 0, 0}, {"abc", 0, 0}, {"-3", 0, -3}, {"10.5", 10.5, 10.5}};
    for (const auto& c : cases) {
        // A fresh editor for each case, so each size is applied to unstyled text.
        TextEdit editor(nullptr);
        cursorInFirstWord(editor);
        const qreal before = formatAt(editor, 0).fontPointSize();
        chooseSize(editor, QString::fromLatin1(c.typed));
        if (c.applied > 0)
            EXPECT_DOUBLE_EQ(formatAt(editor, 0).fontPointSize(), c.applied) << c.typed;
        else
            EXPECT_DOUBLE_EQ(formatAt(editor, 0).fontPointSize(), before) << c.typed;
        EXPECT_DOUBLE_EQ(getIniValue<double>(QStringLiteral("TextEdit_textSize"), 99.0), c.stored) << c.typed;
    }
    // The next editor presets the whole points.
    TextEdit next(nullptr);
    // The last case stored 10.5, so the box of a new editor shows 10.
    EXPECT_EQ(next.sizeBox()->currentText(), QStringLiteral("10"));
}

TEST_F(AnswerEditor, ChosenFamilyIsRememberedButTheDocumentStartsInTheDefaultFont)
{
    TextEdit first(nullptr);
    // With the settings file removed, a new editor's size box starts at 12.
    EXPECT_EQ(first.sizeBox()->currentText(), QStringLiteral("12"));
    QString family;
    for (const QString& f : QFontDatabase().families()) {
        // The family must be listed in the font box, must resolve to itself when installed (not to
        // a substitute), and must differ from the editor's current font, so that choosing it makes
        // a visible change.
        if (first.fontBox()->findText(f, Qt::MatchExactly | Qt::MatchCaseSensitive) >= 0 &&
            QFontInfo(QFont(f)).family() == f && f != QFontInfo(first.textEdit()->font()).family()) {
            family = f;
            break;
        }
    }
    ASSERT_FALSE(family.isEmpty());
    cursorInFirstWord(first);
    emit first.fontBox()->textActivated(family);
    EXPECT_EQ(formatAt(first, 0).fontFamily(), family);
    EXPECT_EQ(getIniValue(QStringLiteral("TextEdit_textFamily"), ""), family);

    TextEdit next(nullptr);
    EXPECT_EQ(next.fontBox()->currentText(), family);
    typeText(next.textEdit(), QStringLiteral("abc"));
    // The next editor preselects the remembered family in its box, but what is typed into it does
    // not take that family.
    EXPECT_NE(formatAt(next, 0).font().family(), family);
}

TEST_F(AnswerEditor, HtmlRoundTripKeepsChineseTextExactly)
{
    // The third constructor argument comes back from path(). The viewer below passes a file name
    // as the second argument.
    TextEdit editor(nullptr, QString(), QStringLiteral("folder-1"));
    EXPECT_EQ(editor.path(), QStringLiteral("folder-1"));
    EXPECT_FALSE(editor.isModified());
    typeText(editor.textEdit(), QStringLiteral("解：设 x = 3，则 “答案” 为 9。"));
    editor.toolButton(TextEdit::Bold)->click();
    EXPECT_TRUE(editor.isModified());
    EXPECT_TRUE(editor.isWindowModified());

    const QString html = editor.toHtml();
    // The HTML names its charset as UTF-8, matching the codec used when the file is written below.
    EXPECT_TRUE(html.contains(QStringLiteral("charset=utf-8")));
    QFile out(QStringLiteral("answer_right.html"));
    ASSERT_TRUE(out.open(QFile::WriteOnly | QFile::Truncate));
    QTextStream stream(&out);
    stream.setCodec("UTF-8");
    stream << html;
    stream.flush();
    out.close();

    QFile in(QStringLiteral("answer_right.html"));
    ASSERT_TRUE(in.open(QFile::ReadOnly));
    const QByteArray bytes = in.readAll();
    QTextCodec::ConverterState state;
    // Decoding with a ConverterState counts bytes that are not valid UTF-8. Zero invalid
    // characters, plus the curly-quoted phrase found intact, show that the text was written
    // byte-exact.
    const QString decoded = QTextCodec::codecForName("UTF-8")->toUnicode(bytes.constData(), bytes.size(), &state);
    EXPECT_EQ(state.invalidChars, 0);
    EXPECT_TRUE(decoded.contains(QStringLiteral("“答案”")));

    // A viewer built with the file name loads it. Its HTML and plain text match the editor's, and
    // the load itself does not mark it as modified.
    TextEdit viewer(nullptr, QStringLiteral("answer_right.html"), QStringLiteral("folder-1"));
    EXPECT_EQ(viewer.toHtml(), html);
    EXPECT_EQ(viewer.textEdit()->toPlainText(), editor.textEdit()->toPlainText());
    EXPECT_EQ(viewer.fileName(), QStringLiteral("answer_right.html"));
    EXPECT_FALSE(viewer.isModified());
    EXPECT_FALSE(viewer.isWindowModified());
}

TEST_F(AnswerEditor, LoadingAMissingFileChangesNothing)
{
    TextEdit editor(nullptr);
    typeText(editor.textEdit(), QStringLiteral("保留"));
    // Neither a missing file nor a directory whose name ends in .html loads. In both cases the
    // typed text, the empty file name and the modified flag stay as they were.
    EXPECT_FALSE(editor.loadHtml(QStringLiteral("nowhere.html")));
    EXPECT_EQ(editor.textEdit()->toPlainText(), QStringLiteral("保留"));
    EXPECT_TRUE(editor.fileName().isEmpty());
    EXPECT_TRUE(editor.isModified());

    QDir().mkpath(QStringLiteral("a-folder.html"));
    EXPECT_FALSE(editor.loadHtml(QStringLiteral("a-folder.html")));
    EXPECT_EQ(editor.textEdit()->toPlainText(), QStringLiteral("保留"));
}

TEST_F(AnswerEditor, FileWithoutMarkupIsPlainText)
{
    QFile file(QStringLiteral("plain.html"));
    ASSERT_TRUE(file.open(QFile::WriteOnly));
    // Content with no markup keeps its literal "<" in "3 < 5" and its line break, rather than
    // being parsed as HTML.
    file.write(QStringLiteral("a 比 b 小，3 < 5\n第二行").toUtf8());
    file.close();
    TextEdit editor(nullptr);
    ASSERT_TRUE(editor.loadHtml(QStringLiteral("plain.html")));
    EXPECT_EQ(editor.textEdit()->toPlainText(), QStringLiteral("a 比 b 小，3 < 5\n第二行"));
}

// An answer file reads by its byte-order mark or the <meta> of its head,
// else as UTF-8 where it is valid and GB18030 otherwise
// (support/AnswerEncodings.h): the editor of the viewer and the wizard.
TEST_F(AnswerEditor, AnAnswerFileReadsInTheEncodingItNamesOrHasByItsBytes)
{
    // The plain text is compared as std::string, so a mismatch prints readable UTF-8.
    for (const answerencodings::Case& c : answerencodings::cases()) {
        SCOPED_TRACE(c.name);
        QFile file(QStringLiteral("answer_right.html"));
        ASSERT_TRUE(file.open(QFile::WriteOnly | QFile::Truncate));
        file.write(c.bytes);
        file.close();
        TextEdit editor(nullptr);
        ASSERT_TRUE(editor.loadHtml(file.fileName()));
        EXPECT_EQ(editor.textEdit()->toPlainText().toStdString(), c.shows.toStdString());
    }
}

TEST_F(AnswerEditor, ClearStartsAFreshAnswer)
{
    TextEdit editor(nullptr);
    typeText(editor.textEdit(), QStringLiteral("上一题的答案"));
    // setPath changes the path but not the text. clear() then empties the text and the modified
    // flag but keeps the new path.
    editor.setPath(QStringLiteral("next"));
    EXPECT_EQ(editor.textEdit()->toPlainText(), QStringLiteral("上一题的答案"));
    editor.clear();
    EXPECT_TRUE(editor.textEdit()->toPlainText().isEmpty());
    EXPECT_FALSE(editor.isModified());
    EXPECT_EQ(editor.path(), QStringLiteral("next"));
}

// A page of LibreOffice in 10 pt of its own font, as its HTML is pasted.
const char* const kOfficePage =
    "<html><head><meta http-equiv=\"content-type\" content=\"text/html; charset=utf-8\"/>"
    "<style type=\"text/css\">p { line-height: 115%; margin-bottom: 0.25cm; background: transparent }</style>"
    "</head><body lang=\"zh-CN\" dir=\"ltr\"><p style=\"margin-bottom: 0cm; line-height: 100%\">"
    "<font face=\"DejaVu Serif\"><font size=\"2\" style=\"font-size: 10pt\">答案是 42</font></font></p></body></html>";

// The next question after a paste of another font and size: the wizard
// empties the editor, the viewer loads the next answer. Either starts as a
// fresh editor does (the boxes, and what is typed), whatever the paste was.
TEST_F(AnswerEditor, TheNextAnswerAfterAPasteStartsInTheEditorsOwnFormat)
{
    {
        // The scope closes the file before next.html is loaded. The file holds what a fresh editor
        // saves.
        TextEdit saved(nullptr);
        typeText(saved.textEdit(), QStringLiteral("下一题"));
        QFile out(QStringLiteral("next.html"));
        ASSERT_TRUE(out.open(QFile::WriteOnly));
        out.write(saved.toHtml().toUtf8());
    }
    const struct {
        const char* name;
        std::function<void(TextEdit&)> next;
    } cases[] = {
        {"wizard", [](TextEdit& e) { e.clear(); }},
        {"viewer", [](TextEdit& e) { ASSERT_TRUE(e.loadHtml(QStringLiteral("next.html"))); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The fresh editor goes through the same next step before typing, so the two editors are
        // compared along the same path.
        TextEdit fresh(nullptr);
        c.next(fresh);
        typeText(fresh.textEdit(), QStringLiteral("abc"));

        TextEdit used(nullptr);
        // QClipboard::setMimeData takes ownership of the mime data.
        auto* mime = new QMimeData;
        mime->setHtml(QString::fromUtf8(kOfficePage));
        QApplication::clipboard()->setMimeData(mime);
        used.textEdit()->paste();
        ASSERT_TRUE(used.textEdit()->toPlainText().contains(QStringLiteral("答案是 42")));
        // The paste must really have brought in 10 pt text; otherwise the comparison after the
        // next step would prove nothing.
        ASSERT_EQ(formatAt(used, 0).fontPointSize(), 10);
        c.next(used);
        EXPECT_EQ(used.sizeBox()->currentText().toStdString(), fresh.sizeBox()->currentText().toStdString());
        EXPECT_EQ(used.fontBox()->currentText().toStdString(), fresh.fontBox()->currentText().toStdString());
        typeText(used.textEdit(), QStringLiteral("abc"));
        // QFont::toString covers family, size, weight and style together. It is compared as
        // std::string so a mismatch prints readably.
        EXPECT_EQ(formatAt(used, 0).font().toString().toStdString(),
                  formatAt(fresh, 0).font().toString().toStdString());
    }
}

TEST_F(AnswerEditor, ToolBarHasItsFifteenButtonsWithPictures)
{
    TextEdit editor(nullptr);
    const char* tips[] = {"从试卷中截取", "添加图片", "扫描", "屏幕截图", "放大图片", "缩小图片", "自动调整图片大小",
                          "粗体",         "下划线",   "斜体", "左对齐",   "居中对齐", "右对齐",   "两端对齐"};
    for (int i = 0; i < 14; ++i) {
        QToolButton* b = editor.toolButton(i);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->toolTip(), QString::fromUtf8(tips[i]));
        EXPECT_FALSE(b->icon().isNull()) << tips[i];
        EXPECT_EQ(b->iconSize(), QSize(28, 28));
        // Only the buttons from Bold onward can be checked; the picture tools before Bold cannot.
        EXPECT_EQ(b->isCheckable(), i >= TextEdit::Bold);
    }
    EXPECT_NE(editor.toolButton(TextEdit::Color), nullptr);
    // An index of ButtonCount gives no button, so toolButton checks its bounds.
    EXPECT_EQ(editor.toolButton(TextEdit::ButtonCount), nullptr);
    EXPECT_EQ(editor.sizeBox()->objectName(), QStringLiteral("comboSize"));
    EXPECT_TRUE(editor.sizeBox()->isEditable());
}

// Every control of the tool row, in the editor's coordinates.
QVector<QRect> toolRowControls(TextEdit& editor)
{
    QVector<QRect> out;
    // Each rectangle is mapped into the editor's coordinates, so controls placed by different
    // layouts can be compared with each other.
    auto add = [&](QWidget* w) { out.append(QRect(w->mapTo(&editor, QPoint(0, 0)), w->size())); };
    for (int i = 0; i < TextEdit::ButtonCount; ++i)
        add(editor.toolButton(i));
    add(editor.styleBox());
    add(editor.fontBox());
    add(editor.sizeBox());
    return out;
}

TEST_F(AnswerEditor, ToolRowWrapsInANarrowEditorAndKeepsEveryControlWhole)
{
    TextEdit editor(nullptr);
    // The editor is shown so its layouts assign real geometry. The events are processed several
    // times so the resize has fully settled before measuring.
    editor.show();
    // Wide: one line; as narrow as the capture window's wizard on a 1280 x
    // 720 screen, and narrower: two lines or more, every control whole.
    for (int width : {1400, 556, 330}) {
        editor.resize(width, 300);
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        const QVector<QRect> controls = toolRowControls(editor);
        int lines = 0;
        int lastTop = -1;
        for (int i = 0; i < controls.size(); ++i) {
            EXPECT_TRUE(editor.rect().contains(controls[i])) << width << ": control " << i;
            for (int j = i + 1; j < controls.size(); ++j)
                EXPECT_FALSE(controls[i].intersects(controls[j])) << width << ": controls " << i << " and " << j;
            // The text starts below the whole row.
            EXPECT_LT(controls[i].bottom(), editor.textEdit()->y()) << width << ": control " << i;
            if (controls[i].center().y() > lastTop + 5) {
                ++lines;
                lastTop = controls[i].center().y();
            }
        }
        if (width == 1400)
            EXPECT_EQ(lines, 1);
        else
            EXPECT_GE(lines, 2) << width;
        // However many lines the row wraps to, the text area must keep more than 100 px of height.
        EXPECT_GT(editor.textEdit()->height(), 100) << width;
    }
}

TEST(Fonts, ChineseTextHasAnInstalledFont)
{
    // The editor's default family is "SimSun"; Debian has no such font, so
    // the text must fall back to an installed Chinese one.
    EXPECT_FALSE(QFontDatabase().families(QFontDatabase::SimplifiedChinese).isEmpty());
    // A positive advance shows that a glyph is measured for the character through font fallback,
    // even when no font of that family is installed.
    QFontMetrics metrics(QFont(QStringLiteral("SimSun")));
    EXPECT_GT(metrics.horizontalAdvance(QStringLiteral("题")), 0);
}

}  // namespace

// Zooming a picture in again and again stops at the longest side the
// picture door reads: Qt's layout would never end for the page it made
// (and the sizes would pass what an int holds).
TEST_F(AnswerEditor, ZoomingAPictureInStopsAtTheLongestSide)
{
    // The recorder counts every dialog, so a count of 0 at the end shows that zooming never opened
    // one.
    ModalRecorder modals;
    TextEdit edit(nullptr);
    edit.textEdit()->setHtml(QStringLiteral("<p>题<img src=\"pic.png\" width=\"1000\" height=\"500\"></p>"));
    // With everything selected, each zoomInImage call acts on the picture inside the selection.
    // invokeMethod returns false if no invokable of that name exists.
    edit.textEdit()->selectAll();
    for (int i = 0; i < 200; ++i)
        ASSERT_TRUE(QMetaObject::invokeMethod(&edit, "zoomInImage"));
    QSizeF zoomed;
    // The scan keeps the size of the last image fragment found; here there is only one.
    for (QTextBlock block = edit.textEdit()->document()->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            if (it.fragment().charFormat().isImageFormat()) {
                const QTextImageFormat image = it.fragment().charFormat().toImageFormat();
                zoomed = QSizeF(image.width(), image.height());
            }
        }
    }
    // The size must grow well past its starting 1000 px, stop at kMaxPictureSide, and keep the
    // starting 2:1 shape within 0.01.
    EXPECT_GT(zoomed.width(), 20000);
    EXPECT_LE(zoomed.width(), platform::kMaxPictureSide);
    EXPECT_NEAR(zoomed.height() / zoomed.width(), 0.5, 0.01);
    EXPECT_EQ(modals.count(), 0);
}
