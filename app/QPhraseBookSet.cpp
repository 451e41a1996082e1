/*
 * A dialog for editing preset phrases of three kinds (rows 0 to 2 of the left list), kept in the
 * shared PhraseBook_db. Each action reads the kind from the left list's current row, calls the
 * store, then refills the right list through loadPhrases, the only place that fills it. The
 * constructor sets the store's context to the current user, grade, term and subject. Changing the
 * subject combo notifies registered observers before the store is pointed at the subject again.
 * Phrases come from the line edit (Return runs the add path) or from a text file, one per line,
 * each at most kMaxLength characters.
 */
#include "app/QPhraseBookSet.h"

#include <QComboBox>
#include <QFile>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QStandardPaths>
#include <QTextCodec>
#include <QVBoxLayout>

#include <string>
#include <vector>

#include "core/AppContext.h"
#include "core/IObserver.h"
#include "core/PhraseBook.h"
#include "core/ShownText.h"
#include "ui/Modal.h"
#include "ui/QMessageBoxBase.h"

namespace {

// Every method reaches the store through this accessor, so all of them share one instance and its
// context.
PhraseBook_db* phrases()
{
    return Singleton<PhraseBook_db>::instance();
}

// The length limit for the line edit, the add check and the import check, counted in QString
// characters; the message texts repeat the number 20 by hand.
constexpr int kMaxLength = 20;

}  // namespace

QPhraseBookSet::QPhraseBookSet(QWidget* parent) : QDialogBase(parent)
{
    setWindowTitle(QStringLiteral("短语预设"));
    if (QScreen* screen = QGuiApplication::primaryScreen())
        setMinimumHeight(screen->availableGeometry().height() / 2);

    list_type_ = new QListWidget(this);
    list_type_->setObjectName(QStringLiteral("list_type"));
    list_type_->setFocusPolicy(Qt::NoFocus);
    list_type_->setFixedWidth(120);
    list_phrase_ = new QListWidget(this);
    list_phrase_->setObjectName(QStringLiteral("list_phrase"));
    list_phrase_->setFocusPolicy(Qt::NoFocus);
    edit_ = new QLineEdit(this);
    edit_->setObjectName(QStringLiteral("edit_phrase"));
    edit_->setMaxLength(kMaxLength);
    edit_->setPlaceholderText(QStringLiteral("输入新短语，按enter添加"));
    btn_add_ = new QPushButton(QStringLiteral("增加"), this);
    btn_batchIncrease_ = new QPushButton(QStringLiteral("批量增加"), this);
    btn_delete_ = new QPushButton(QStringLiteral("删除"), this);
    btn_delete_all_ = new QPushButton(QStringLiteral("清空"), this);
    btn_add_->setObjectName(QStringLiteral("btn_add"));
    btn_batchIncrease_->setObjectName(QStringLiteral("btn_batchIncrease"));
    btn_delete_->setObjectName(QStringLiteral("btn_delete"));
    btn_delete_all_->setObjectName(QStringLiteral("btn_delete_all"));
    // Return belongs to the shortcut below, never to a default button.
    for (QPushButton* button : {btn_add_, btn_batchIncrease_, btn_delete_, btn_delete_all_})
        button->setAutoDefault(false);
    label_subject_ = new QLabel(QStringLiteral("科目"), this);
    box_subject_ = new QComboBox(this);
    box_subject_->setObjectName(QStringLiteral("box_subject"));

    auto* outer = new QVBoxLayout;
    outer->setContentsMargins(1, 1, 1, 1);
    auto* subjectRow = new QHBoxLayout;
    subjectRow->setContentsMargins(5, 0, 5, 0);
    subjectRow->addWidget(label_subject_);
    subjectRow->addWidget(box_subject_);
    subjectRow->addStretch();
    auto* listRow = new QHBoxLayout;
    listRow->setContentsMargins(5, 5, 5, 5);
    listRow->addWidget(list_type_);
    auto* phraseRow = new QHBoxLayout;
    phraseRow->setContentsMargins(0, 0, 0, 0);
    phraseRow->addWidget(list_phrase_);
    listRow->addLayout(phraseRow);
    auto* inputRow = new QHBoxLayout;
    inputRow->setContentsMargins(5, 0, 5, 0);
    inputRow->addWidget(edit_);
    for (QPushButton* button : {btn_add_, btn_batchIncrease_, btn_delete_, btn_delete_all_})
        inputRow->addWidget(button);
    outer->addLayout(subjectRow);
    outer->addLayout(listRow);
    outer->addLayout(inputRow);
    addLayout(outer);

    // The row order gives the kind number passed to the store: 0, 1 and 2, with only kind 0
    // showing the subject row.
    list_type_->addItems({QStringLiteral("考点"), QStringLiteral("题目来源"), QStringLiteral("备注")});
    list_type_->setCurrentRow(0);

    auto* shortcut = new QShortcut(QKeySequence(Qt::Key_Return), this);
    shortcut->setAutoRepeat(false);
    // The shortcut belongs to the dialog, so Return adds the edit's text whichever child has
    // focus.
    connect(shortcut, &QShortcut::activated, this, &QPhraseBookSet::Shortcut1);

    AppContext* context = AppContext::instance();
    for (const _type_t& subject : context->subjects) {
        box_subject_->addItem(shown::text(subject.name));
        // The combo's index follows the order of context->subjects; if no subject matches, the
        // combo keeps Qt's default current index.
        if (subject.id == context->subject.id)
            box_subject_->setCurrentIndex(box_subject_->count() - 1);
    }

    // Connected only after the combo is filled, so filling it and choosing the current subject
    // notify no observer.
    connect(box_subject_, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &QPhraseBookSet::lost_currentIndexChanged);
    connect(list_type_, &QListWidget::itemClicked, this, &QPhraseBookSet::left_itemClicked);
    connect(btn_add_, &QPushButton::clicked, this, &QPhraseBookSet::on_btn_add_clicked);
    connect(btn_batchIncrease_, &QPushButton::clicked, this, &QPhraseBookSet::on_btn_batchIncrease_clicked);
    connect(btn_delete_, &QPushButton::clicked, this, &QPhraseBookSet::on_btn_delete_clicked);
    connect(btn_delete_all_, &QPushButton::clicked, this, &QPhraseBookSet::on_btn_delete_all_clicked);

    // The context must be set before the first loadPhrases, which reads through it.
    phrases()->setContext(context->user.id, context->grade.id, context->term.id, context->subject.id);
    loadPhrases(0);
}

void QPhraseBookSet::addObserver(IObserver* observer)
{
    // Nothing filters duplicates: an observer added twice is notified twice.
    observers_.append(observer);
}

// The combo index is passed on unchanged; observers map it to a subject themselves.
void QPhraseBookSet::notifyObservers(int index)
{
    for (IObserver* observer : observers_)
        observer->notify(index);
}

void QPhraseBookSet::loadPhrases(int type)
{
    const bool points = type == 0;
    // Visibility is set before the range check, so an out-of-range type still hides the subject
    // row but leaves the list as it was.
    label_subject_->setVisible(points);
    box_subject_->setVisible(points);
    if (type < 0 || type > 2)
        return;
    list_phrase_->clear();
    std::vector<std::string> list;
    phrases()->getList(type, list);
    // A phrase is shown by its beginning; the item keeps it whole, as the
    // store names it.
    for (const std::string& phrase : list) {
        auto* item = new QListWidgetItem(shown::text(phrase), list_phrase_);
        // The full text goes into UserRole because delete passes it back to the store; the shown
        // text may not match the stored phrase.
        item->setData(Qt::UserRole, QString::fromStdString(phrase));
    }
}

void QPhraseBookSet::Shortcut1()
{
    // Emitting the signal runs the same slot as a click, checks included.
    emit btn_add_->clicked();
}

void QPhraseBookSet::lost_currentIndexChanged(int index)
{
    notifyObservers(index);
    // The subject id is read from AppContext, not from index, and observers run first.
    phrases()->setContext(0, 0, 0, AppContext::instance()->subject.id);
    const int row = list_type_->currentRow();
    if (row != -1)
        loadPhrases(row);
}

void QPhraseBookSet::left_itemClicked(QListWidgetItem* /*item*/)
{
    const int row = list_type_->currentRow();
    if (row != -1)
        loadPhrases(row);
}

void QPhraseBookSet::on_btn_add_clicked()
{
    const int type = list_type_->currentRow();
    if (type == -1)
        return;
    // simplified trims the ends and folds inner runs of white space to one space: "  a   b "
    // becomes "a b".
    const QString text = edit_->text().simplified();
    if (text.size() > kMaxLength) {
        QMessageBoxBase::information(this, QStringLiteral("提示"), QStringLiteral("不能超过20个字符"));
        return;
    }
    if (text.isEmpty())
        return;
    phrases()->add(type, text.toStdString());
    loadPhrases(type);
    edit_->clear();
}

QStringList QPhraseBookSet::decodeLines(const QByteArray& bytes)
{
    QTextCodec::ConverterState state;
    QTextCodec* utf8 = QTextCodec::codecForName("UTF-8");
    // The state records bad or unfinished byte sequences, so a file that is not valid UTF-8 can be
    // caught.
    QString text = utf8->toUnicode(bytes.constData(), bytes.size(), &state);
    if (state.invalidChars > 0 || state.remainingChars > 0) {
        // The whole byte array is decoded again as GB18030 only if that codec exists; otherwise
        // the UTF-8 result with replacement characters is kept.
        if (QTextCodec* gb = QTextCodec::codecForName("GB18030"))
            text = gb->toUnicode(bytes);
    }
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    // CRLF files keep a trailing '\r' on each line; the caller's simplified() removes it.
    QStringList lines = text.split(QLatin1Char('\n'));
    // A last line ending in a line break leaves nothing after it.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

void QPhraseBookSet::on_btn_batchIncrease_clicked()
{
    const int type = list_type_->currentRow();
    if (type == -1)
        return;
    QMessageBoxBase::information(this, QStringLiteral("提示"),
                                 QStringLiteral("请选择文本文件(txt)，每个考点占一行，且不超过20个字符"));
    const QString path = modal::openFileName(this, QStringLiteral("选择文件"),
                                             QStandardPaths::writableLocation(QStandardPaths::DesktopLocation),
                                             QStringLiteral("plain Files (*.txt)"));
    if (path.isEmpty())
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;

    QString refused;
    // Each line is added by its own store call; no line is rolled back when another is refused.
    for (const QString& line : decodeLines(file.readAll())) {
        const QString phrase = line.simplified();
        if (phrase.isEmpty())
            continue;
        if (phrase.size() > kMaxLength) {
            // Refused phrases are gathered so a single box lists them all after the import.
            refused += phrase + QStringLiteral("\r\n");
            continue;
        }
        phrases()->add(type, phrase.toStdString());
    }
    if (!refused.isEmpty()) {
        QMessageBoxBase::information(this, QStringLiteral("提示"),
                                     QStringLiteral("以下短语没有导入，原因：长度超过20个字符") +
                                         QStringLiteral("\r\n") + refused);
    }
    loadPhrases(type);
}

void QPhraseBookSet::on_btn_delete_clicked()
{
    const int type = list_type_->currentRow();
    QListWidgetItem* item = list_phrase_->currentItem();
    if (type == -1 || !item)
        return;
    // The deletion goes ahead only when the question box returns 1; the default button is No.
    if (QMessageBoxBase::question(this, QStringLiteral("删除"), QStringLiteral("是否要删除该短语?"),
                                  QMessageBoxBase::Default::No) != 1)
        return;
    // The store is given the full stored text from UserRole, not the shown text.
    phrases()->remove(type, item->data(Qt::UserRole).toString().toStdString());
    loadPhrases(type);
}

void QPhraseBookSet::on_btn_delete_all_clicked()
{
    const int type = list_type_->currentRow();
    // An empty list asks no question and calls nothing.
    if (type == -1 || list_phrase_->count() == 0)
        return;
    if (QMessageBoxBase::question(this, QStringLiteral("清空"), QStringLiteral("是否要清空所有短语?"),
                                  QMessageBoxBase::Default::No) != 1)
        return;
    phrases()->removeAll(type);
    loadPhrases(type);
}
