// Text formatting and the file interface of the answer editor.

#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QFontComboBox>
#include <QFontInfo>
#include <QPixmap>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextList>
#include <QToolButton>

#include <memory>

#include "capture/question/AnswerPaste.h"
#include "capture/question/AnswerTextArea.h"
#include "capture/question/PastedHtml.h"
#include "capture/question/TextEdit.h"
#include "core/Settings.h"
#include "platform/PictureDocument.h"
#include "ui/AwaitTask.h"
#include "ui/CompactHtml.h"
#include "ui/Modal.h"
#include "ui/PageHeight.h"
#include "ui/PictureBound.h"
#include "ui/QMessageBoxBase.h"

namespace {

QTextListFormat::Style listStyle(int index)
{
    switch (index) {
    case 2: return QTextListFormat::ListCircle;
    case 3: return QTextListFormat::ListSquare;
    case 4: return QTextListFormat::ListDecimal;
    case 5: return QTextListFormat::ListLowerAlpha;
    case 6: return QTextListFormat::ListUpperAlpha;
    case 7: return QTextListFormat::ListLowerRoman;
    case 8: return QTextListFormat::ListUpperRoman;
    default: return QTextListFormat::ListDisc;
    }
}

}  // namespace

bool TextEdit::finishPictures() const
{
    return paste_->finish();
}

QString TextEdit::toHtml() const
{
    paste_->finish();
    return picturebound::carriedHtml(*textEdit_->document());
}

QByteArray TextEdit::answerBytes() const
{
    const QByteArray html = toHtml().toUtf8();
    if (html.size() <= questionfolder::kMaxAnswerBytes)
        return html;
    // No HTML of the answer is smaller than its text: an answer whose text
    // alone is beyond the bound is not worth the compact form's look.
    if (textEdit_->document()->toPlainText().toUtf8().size() > questionfolder::kMaxAnswerBytes)
        return html;
    // Qt reads both forms of a page this large again to compare them: on a
    // worker, the window painting. A compact form that could not be made
    // leaves the answer as Qt wrote it (the save then tells its size).
    QByteArray compact;
    if (awaitTask([&compact, &html] { compact = compacthtml::compact(html); }) != 0)
        return html;
    return compact;
}

int TextEdit::picturesReplaced() const
{
    return picturesUncarried_;
}

bool TextEdit::mayReplacePictures()
{
    return picturesUncarried_ == 0 || QMessageBoxBase::question(this, QStringLiteral("提示"),
                                                                picturebound::replaceQuestionText(picturesUncarried_),
                                                                QMessageBoxBase::Default::No) == 1;
}

void TextEdit::keepSaved()
{
    paste_->keepNamed();
}

bool TextEdit::isModified() const
{
    return textEdit_->document()->isModified();
}

void TextEdit::clear()
{
    paste_->discard();
    textEdit_->clear();
    startInOwnFormat();
    presetFont();
    selectedImages_.clear();
    picturesBeyond_ = 0;
    picturesUncarried_ = 0;
    setNotice(QString());
    textEdit_->document()->setModified(false);
    setWindowModified(false);
}

namespace {

// A page Qt's layout would never finish is not shown (ui/PageHeight.h):
// false, with why in outcome.
bool laysOut(pageheight::Verdict verdict, questionfolder::AnswerRead* outcome)
{
    if (verdict == pageheight::Verdict::Fits)
        return true;
    if (outcome)
        *outcome = verdict == pageheight::Verdict::TooTall ? questionfolder::AnswerRead::TooTall
                                                           : questionfolder::AnswerRead::Unchecked;
    return false;
}

}  // namespace

bool TextEdit::loadHtml(const QString& fileName, questionfolder::AnswerRead* outcome)
{
    QByteArray bytes;
    const questionfolder::AnswerRead read = questionfolder::readAnswer(fileName, bytes);
    if (outcome)
        *outcome = read;
    if (read != questionfolder::AnswerRead::Read)
        return false;
    const QString text = questionfolder::answerText(bytes);
    paste_->discard();
    picturesBeyond_ = 0;
    picturesUncarried_ = 0;
    if (Qt::mightBeRichText(text)) {
        // Bounded as a paste is: nesting and pictures (ui/PictureBound.h);
        // each mark carries the picture it stands for, which a save writes
        // back.
        const picturebound::Bounded bounded = picturebound::bounded(text, qthtml::kMaxDepth, picturebound::kMaxPictures,
                                                                    picturebound::Carry::Tags);
        if (!laysOut(pageheight::judge(bounded.html, textEdit_->document()->textWidth(),
                                       textEdit_->document()->defaultFont()),
                     outcome))
            return false;
        importHtml(bounded.html);
        QTextDocument* document = textEdit_->document();
        if (bounded.marks > 0 && picturebound::markBeyond(*document, bounded.tags) == 0)
            picturesUncarried_ = bounded.beyond;
        // A background picture (of a table, a cell, a style, however its
        // name is spelled) is none of the question's own files: an answer
        // from elsewhere (an archive, an older notebook) shows none, as a
        // paste keeps none.
        pastedhtml::dropBackgroundPictures(*document);
        // The marks and the dropped backgrounds are what the answer shows,
        // not an edit to undo.
        document->clearUndoRedoStacks();
        picturesBeyond_ = bounded.beyond;
    } else {
        const QTextDocument* document = textEdit_->document();
        if (!laysOut(pageheight::judgeText(text, document->textWidth(), document->defaultFont()), outcome))
            return false;
        textEdit_->setPlainText(text);
    }
    setNotice(picturesBeyond_ > 0 ? picturebound::answerBeyondText(picturesBeyond_) : QString());
    startInOwnFormat();
    fileName_ = fileName;
    textEdit_->document()->setModified(false);
    setWindowModified(false);
    return true;
}

void TextEdit::importHtml(const QString& html)
{
    // A shown text edit lays out what it shows of a document it takes at
    // once, at its width: only where that is no narrower than the width the
    // page was judged at (a hidden one takes it at that width). A page the
    // estimate vouches for imports within a fraction of a second.
    auto* area = qobject_cast<AnswerTextArea*>(textEdit_);
    const qreal judged = pageheight::judgedWidth(textEdit_->document()->textWidth());
    if (area && html.size() > pageheight::kMostEstimatedChars &&
        (!area->isVisible() || area->viewport()->width() >= judged)) {
        if (std::unique_ptr<platform::PictureDocument> imported = area->importOnWorker(html)) {
            area->adopt(std::move(imported));
            return;
        }
    }
    textEdit_->setHtml(html);
}

// The text edit carries the character format at its cursor over clear()
// and setHtml(): the font and size of the last paste would go on into the
// next answer. A cursor of its own takes the format of the text it stands
// in, or none in an empty document.
void TextEdit::startInOwnFormat()
{
    textEdit_->setTextCursor(QTextCursor(textEdit_->document()));
}

// With no selection the word under the cursor takes the format; what is
// typed next takes it too.
void TextEdit::mergeCharFormat(const QTextCharFormat& format)
{
    QTextCursor cursor = textEdit_->textCursor();
    if (!cursor.hasSelection())
        cursor.select(QTextCursor::WordUnderCursor);
    cursor.mergeCharFormat(format);
    textEdit_->mergeCurrentCharFormat(format);
}

void TextEdit::textBold()
{
    QTextCharFormat format;
    format.setFontWeight(buttons_[Bold]->isChecked() ? 75 : 50);
    mergeCharFormat(format);
}

void TextEdit::textUnderline()
{
    QTextCharFormat format;
    format.setFontUnderline(buttons_[Underline]->isChecked());
    mergeCharFormat(format);
}

void TextEdit::textItalic()
{
    QTextCharFormat format;
    format.setFontItalic(buttons_[Italic]->isChecked());
    mergeCharFormat(format);
}

void TextEdit::textFamily(const QString& f)
{
    QTextCharFormat format;
    format.setFontFamily(f);
    mergeCharFormat(format);
    setIniValue(QStringLiteral("TextEdit_textFamily"), f);
}

// A size that does not read as a positive number changes no text; the value
// read (0 for an unreadable text) is remembered all the same.
void TextEdit::textSize(const QString& p)
{
    const float size = p.toFloat();
    if (size > 0) {
        QTextCharFormat format;
        format.setFontPointSize(size);
        mergeCharFormat(format);
    }
    setIniValue(QStringLiteral("TextEdit_textSize"), size);
}

void TextEdit::textStyle(int styleIndex)
{
    QTextCursor cursor = textEdit_->textCursor();
    if (styleIndex == 0) {
        // Object index 0 takes the paragraphs out of their list.
        QTextBlockFormat plain;
        plain.setObjectIndex(0);
        cursor.mergeBlockFormat(plain);
        return;
    }
    cursor.beginEditBlock();
    QTextBlockFormat block = cursor.blockFormat();
    QTextListFormat list;
    if (cursor.currentList()) {
        list = cursor.currentList()->format();
    } else {
        list.setIndent(block.indent() + 1);
        block.setIndent(0);
        cursor.setBlockFormat(block);
    }
    list.setStyle(listStyle(styleIndex));
    cursor.createList(list);
    cursor.endEditBlock();
}

void TextEdit::textColor()
{
    const QColor color = modal::color(textEdit_->textColor(), this);
    if (!color.isValid())
        return;
    QTextCharFormat format;
    format.setForeground(color);
    mergeCharFormat(format);
    showColor(color);
}

void TextEdit::textAlign(int id)
{
    switch (id) {
    case 0: textEdit_->setAlignment(Qt::AlignLeft | Qt::AlignAbsolute); break;
    case 1: textEdit_->setAlignment(Qt::AlignHCenter); break;
    case 2: textEdit_->setAlignment(Qt::AlignRight | Qt::AlignAbsolute); break;
    case 3: textEdit_->setAlignment(Qt::AlignJustify); break;
    default: break;
    }
}

void TextEdit::currentCharFormatChanged(const QTextCharFormat& format)
{
    showFont(format.font());
    showColor(format.foreground().color());
}

// The boxes select exact, case-sensitive matches only; no match leaves a box
// without a current entry.
void TextEdit::showFont(const QFont& f)
{
    const auto exact = Qt::MatchExactly | Qt::MatchCaseSensitive;
    comboFont_->setCurrentIndex(comboFont_->findText(QFontInfo(f).family(), exact));
    comboSize_->setCurrentIndex(comboSize_->findText(QString::number(f.pointSize()), exact));
    buttons_[Bold]->setChecked(f.bold());
    buttons_[Italic]->setChecked(f.italic());
    buttons_[Underline]->setChecked(f.underline());
}

void TextEdit::showColor(const QColor& c)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(c);
    buttons_[Color]->setIcon(pixmap);
}
