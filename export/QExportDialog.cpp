/*
 * Builds the export form, restores every choice from the settings and writes each later change
 * straight back, and decides, before the dialog is shown, which folder the question files are read
 * from. The constructor's order matters: buildForm creates every widget, restoreChoices then
 * clicks and fills them through signals that are already connected, and prepareDataRoot sets
 * dataRoot. When the data path holds a byte at or above 0x80, each listed question's folder is
 * copied under a temporary folder and dataRoot points there. copyFailed_ keeps the questions whose
 * copy failed. The remaining slots serve the help page, the spacing dialog, the target folder and
 * opening the output folder.
 */
#include "export/QExportDialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <QVBoxLayout>

#include "core/AppContext.h"
#include "core/QuestionFolder.h"
#include "core/QuestionName.h"
#include "core/Settings.h"
#include "core/SettingsKeys.h"
#include "core/Utils.h"
#include "export/DetailSpaceWidget.h"
#include "export/ExportPlan.h"
#include "export/TempFolder.h"
#include "ui/Modal.h"
#include "ui/QMessageBoxBase.h"

namespace {

// The user's documents folder, used as the save path when no export_topic_path is stored.
QString documentsFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

// Adds one radio button per text to group under ids 0, 1, 2… in text order, so a stored
// export_type or export_order id is the button's position. The trailing stretch keeps the buttons
// packed to the left.
QHBoxLayout* radioRow(QButtonGroup* group, const QStringList& texts, QWidget* parent)
{
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    for (int id = 0; id < texts.size(); ++id) {
        auto* button = new QRadioButton(texts[id], parent);
        group->addButton(button, id);
        row->addWidget(button);
    }
    row->addStretch();
    return row;
}

// True when any byte of the UTF-8 text is 0x80 or above, that is, when the text holds any
// non-ASCII character. "/data/x" gives false; any Chinese folder name gives true, because every
// byte of such a character is at least 0x80.
bool hasHighByte(const std::string& text)
{
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return true;
    }
    return false;
}

}  // namespace

// When prepareDataRoot fails, ready_ is cleared and the constructor returns before the first-run
// help, so a dialog that must not be shown never opens help. Otherwise the help page opens on its
// own only when takeFirstRunBit(4) returns true.
QExportDialog::QExportDialog(const std::vector<_detail_t>* list, _type_t gradeType, _type_t termType,
                             _type_t subjectType, QWidget* parent)
    : QDialogBase(parent), questions(list), grade(std::move(gradeType)), term(std::move(termType)),
      subject(std::move(subjectType))
{
    setMinimumWidth(600);
    // Adds the title-bar help button; its clicks arrive in titleBar_buttonClicked.
    setButtons(buttons() | QTitleBar::kHelpBit);
    exportStyle = getIniValue<int>(QStringLiteral("export_style"), 0);
    buildForm();
    restoreChoices();
    if (!prepareDataRoot()) {
        ready_ = false;
        return;
    }
    if (takeFirstRunBit(4))
        showHelp();
}

// tempDir_ stays null when the data path was pure ASCII or the dialog was never prepared, hence
// the check.
QExportDialog::~QExportDialog()
{
    // The temporary copy goes with the dialog.
    if (tempDir_)
        tempDir_->remove();
}

// Rows are added in this order: kind, options, order, spacing, title, file name, save path, then
// the button row. Every group and edit is created here, so this must run before restoreChoices,
// which dereferences them.
void QExportDialog::buildForm()
{
    auto* form = new QFormLayout;
    form->setContentsMargins(10, 10, 10, 10);
    form->setVerticalSpacing(10);
    form->setHorizontalSpacing(20);

    typeGroup_ = new QButtonGroup(this);
    typeGroup_->setExclusive(true);
    form->addRow(QStringLiteral("导出类型"),
                 radioRow(typeGroup_, {QStringLiteral("原题重做"), QStringLiteral("错题再现")}, this));
    connect(typeGroup_, &QButtonGroup::idClicked, this, &QExportDialog::buttonClicked_type);

    optionGroup_ = new QButtonGroup(this);
    // Not exclusive, so any subset of the six boxes may be checked; the i-th box stands for bit 1
    // << i of the options mask (1 score … 32 remark).
    optionGroup_->setExclusive(false);
    auto* grid = new QGridLayout;
    const QStringList options{QStringLiteral("分值"),     QStringLiteral("类别"),     QStringLiteral("考点"),
                              QStringLiteral("错误原因"), QStringLiteral("题目来源"), QStringLiteral("备注")};
    for (int id = 0; id < options.size(); ++id) {
        auto* box = new QCheckBox(options[id], this);
        optionGroup_->addButton(box, id);
        // Three boxes per grid row: ids 0–2 fill row 0 and ids 3–5 fill row 1, so id 4 (题目来源)
        // lands at row 1, column 1.
        grid->addWidget(box, id / 3, id % 3);
    }
    form->addRow(QStringLiteral("可选项"), grid);
    connect(optionGroup_, &QButtonGroup::idClicked, this, &QExportDialog::buttonClicked_option);

    orderGroup_ = new QButtonGroup(this);
    orderGroup_->setExclusive(true);
    form->addRow(QStringLiteral("顺序"), radioRow(orderGroup_, {QStringLiteral("默认"), QStringLiteral("随机")}, this));
    connect(orderGroup_, &QButtonGroup::idClicked, this, &QExportDialog::buttonClicked_order);

    auto* spaceRow = new QHBoxLayout;
    spaceRow->setSpacing(10);
    auto* spaceButton = new QPushButton(QStringLiteral("设置"), this);
    spaceButton->setObjectName(QStringLiteral("btn_link"));
    spaceButton->setCursor(Qt::PointingHandCursor);
    connect(spaceButton, &QPushButton::clicked, this, &QExportDialog::clicked_btn_space);
    spaceRow->addWidget(spaceButton);
    spaceRow->addStretch();
    form->addRow(QStringLiteral("题目间隔"), spaceRow);

    titleEdit_ = new QLineEdit(this);
    connect(titleEdit_, &QLineEdit::textChanged, this, &QExportDialog::title_textChanged);
    form->addRow(QStringLiteral("标题"), titleEdit_);

    fileNameEdit_ = new QLineEdit(this);
    // The file name is worked out once from grade, term, subject and the list, and is read-only;
    // restoreChoices leaves it alone.
    fileNameEdit_->setText(exportplan::defaultFileName(grade.name, term.name, subject.name, *questions));
    fileNameEdit_->setReadOnly(true);
    form->addRow(QStringLiteral("文件名"), fileNameEdit_);

    auto* pathRow = new QHBoxLayout;
    pathRow->setSpacing(5);
    pathEdit_ = new QLineEdit(this);
    pathEdit_->setReadOnly(true);
    auto* changeButton = new QPushButton(QStringLiteral("更改"), this);
    connect(changeButton, &QPushButton::clicked, this, &QExportDialog::clicked_path);
    pathRow->addWidget(pathEdit_);
    pathRow->addWidget(changeButton);
    form->addRow(QStringLiteral("保存路径"), pathRow);

    auto* buttonRow = new QHBoxLayout;
    buttonRow->setContentsMargins(5, 5, 5, 5);
    auto* viewButton = new QPushButton(QStringLiteral("查看文件"), this);
    exportButton_ = new QPushButton(QStringLiteral("导出"), this);
    auto* cancelButton = new QPushButton(QStringLiteral("取消"), this);
    connect(viewButton, &QPushButton::clicked, this, &QExportDialog::clicked_view);
    connect(exportButton_, &QPushButton::clicked, this, &QExportDialog::clicked_create);
    connect(cancelButton, &QPushButton::clicked, this, &QExportDialog::reject);
    // The run's progress, between 查看文件 and 导出 (ExportRun.cpp).
    progressLabel_ = new QLabel(this);
    progressLabel_->setObjectName(QStringLiteral("exportProgressText"));
    progressBar_ = new QProgressBar(this);
    progressBar_->setObjectName(QStringLiteral("exportProgress"));
    // %v/%m shows the value over the maximum, for example 3/12 after three of twelve questions.
    progressBar_->setFormat(QStringLiteral("%v/%m"));
    // Both stay hidden until an export runs; the bar's stretch factor of 1 then gives it the spare
    // width of the row.
    progressLabel_->hide();
    progressBar_->hide();
    buttonRow->addWidget(viewButton);
    buttonRow->addWidget(progressLabel_);
    buttonRow->addWidget(progressBar_, 1);
    buttonRow->addStretch();
    buttonRow->addWidget(exportButton_);
    buttonRow->addWidget(cancelButton);

    auto* layout = new QVBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(form);
    layout->addLayout(buttonRow);
    addLayout(layout);
}

void QExportDialog::restoreChoices()
{
    // A stored kind or order that has no button falls back to the first.
    const auto clickStored = [](QButtonGroup* group, const QString& key) {
        // click() is used rather than setChecked so that idClicked fires and the choice is written
        // back to the settings. A stored id of 5, with only ids 0 and 1 present, clicks button 0.
        QAbstractButton* button = group->button(getIniValue<int>(key, 0));
        (button ? button : group->button(0))->click();
    };
    clickStored(typeGroup_, QStringLiteral("export_type"));
    clickStored(orderGroup_, QStringLiteral("export_order"));
    titleEdit_->setText(getIniValue<QString>(QStringLiteral("export_title"), QString()));
    pathEdit_->setText(getIniValue<QString>(QStringLiteral("export_topic_path"), documentsFolder()));
    // The default mask 15 is 1|2|4|8: score, category, test point and error cause are checked,
    // while source and remark are not.
    const int mask = getIniValue<int>(QStringLiteral("export_options"), 15);
    const QList<QAbstractButton*> boxes = optionGroup_->buttons();
    // setChecked does not emit clicked, so restoring the boxes does not write export_options back,
    // unlike the radio groups above.
    for (int i = 0; i < boxes.size(); ++i)
        boxes[i]->setChecked((mask >> i) & 1);
}

// Returns false only when the temporary folder or the user folder inside it cannot be made. Copy
// failures of single questions still return true.
bool QExportDialog::prepareDataRoot()
{
    dataRoot = AppContext::instance()->data_path;
    if (!hasHighByte(dataRoot))
        return true;
    tempCopied = true;
    const QString pattern = temporaryFolderPattern("lorvane-export");
    tempDir_ = std::make_unique<QTemporaryDir>(pattern);
    if (!tempDir_->isValid()) {
        QMessageBoxBase::information(this, QStringLiteral("提示"), QStringLiteral("创建目录失败 %1").arg(pattern));
        return false;
    }
    // From here on root() names the copy, so the question folders must be copied under it before
    // anything reads them.
    dataRoot = QDir::cleanPath(tempDir_->path()).toUtf8().toStdString();
    return copyQuestions();
}

// For each question, copies the folder that questionfolder::folder names to dataRoot joined with
// that same name, behind a window-modal progress dialog that advances once per question.
bool QExportDialog::copyQuestions()
{
    const std::string& userFolder = AppContext::instance()->user_folder;
    QProgressDialog progress;
    progress.setWindowModality(Qt::WindowModal);
    progress.setWindowFlags(Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint);
    progress.setWindowTitle(QStringLiteral("数据准备中..."));
    // The range runs from 0 to the list size. A minimum duration of 0 makes the dialog appear at
    // once instead of after Qt's usual delay.
    progress.setRange(0, static_cast<int>(questions->size()));
    progress.setMinimumDuration(0);
    progress.setValue(0);

    // The copy goes into the fresh temporary folder only: a question whose
    // folder name is not plain is not copied (the run leaves it out), and a
    // folder that already exists there (two rows naming one folder) is read
    // where it lives.
    const QString userRoot = QString::fromStdString(dataRoot) + QStringLiteral("/item/") +
                             QString::fromStdString(userFolder);
    // Failing to create the user folder ends the preparation, and with it the dialog.
    if (!QDir().mkpath(userRoot)) {
        progress.close();
        QMessageBoxBase::information(this, QStringLiteral("提示"), QStringLiteral("创建目录失败 %1").arg(userRoot));
        return false;
    }
    questionname::Listing failed;
    int done = 0;
    for (const _detail_t& q : *questions) {
        // A question with no folder is skipped without a report; only a failing copy lands in
        // copyFailed_ and in the listing.
        const std::optional<QString> from = questionfolder::folder(userFolder, q.detail_path);
        if (from && !questionfolder::copyFiles(*from, QString::fromStdString(dataRoot) + QLatin1Char('/') + *from)) {
            copyFailed_.insert(q.detail_path);
            failed.add(questionname::of(q));
        }
        progress.setValue(++done);
    }
    progress.close();
    // All failures are reported together in one message, after the progress dialog is closed.
    if (!failed.isEmpty()) {
        QMessageBoxBase::information(
            this, QStringLiteral("提示"),
            QStringLiteral("以下题目的文件未能复制，导出时将从数据文件夹读取：%1。").arg(failed.text()));
    }
    return true;
}

// The i-th box of the group adds bit 1 << i. With the first and third boxes checked the mask is 1
// + 4 = 5.
int QExportDialog::optionMask() const
{
    int mask = 0;
    const QList<QAbstractButton*> boxes = optionGroup_->buttons();
    for (int i = 0; i < boxes.size(); ++i) {
        if (boxes[i]->isChecked())
            mask |= 1 << i;
    }
    return mask;
}

void QExportDialog::titleBar_buttonClicked(int id)
{
    if (id == QTitleBar::Help)
        showHelp();
}

// Builds a parentless help dialog and runs it through modal::exec. The page is read from the
// resource as UTF-8; if it cannot be opened, the label stays empty and nothing is reported.
void QExportDialog::showHelp()
{
    QDialogBase help(nullptr);
    help.setWindowTitle(QStringLiteral("使用帮助"));
    auto* label = new QLabel(&help);
    label->setObjectName(QStringLiteral("helpText"));
    label->setTextFormat(Qt::RichText);  // the program's own page
    label->setWordWrap(true);
    // Links in the page open outside the program.
    label->setOpenExternalLinks(true);
    label->setContentsMargins(10, 10, 10, 10);
    QFile page(QStringLiteral(":/Lorvane/Resources/html/word_export.html"));
    if (page.open(QIODevice::ReadOnly))
        label->setText(QString::fromUtf8(page.readAll()));
    auto* scroll = new QScrollArea(&help);
    scroll->setWidget(label);
    scroll->setWidgetResizable(true);
    auto* layout = new QHBoxLayout;
    layout->addWidget(scroll);
    help.addLayout(layout);
    help.resize(560, 520);
    modal::exec(help);
}

// Maps each id that exportplan::questionTypeIds yields for the list to its name through the app
// context, keeping that order. These names are the rows the spacing dialog offers.
std::vector<std::string> QExportDialog::questionTypeNames() const
{
    std::vector<std::string> names;
    for (const int id : exportplan::questionTypeIds(*questions))
        names.push_back(AppContext::instance()->typeName(id));
    return names;
}

// Each of these slots stores its choice at once, so the settings keep the last selection even when
// the dialog is cancelled.
void QExportDialog::buttonClicked_type(int id)
{
    setIniValue(QStringLiteral("export_type"), id);
}

void QExportDialog::buttonClicked_order(int id)
{
    setIniValue(QStringLiteral("export_order"), id);
}

void QExportDialog::buttonClicked_option(int)
{
    // The clicked id is not used; the whole mask is recomputed from every box.
    setIniValue(QStringLiteral("export_options"), optionMask());
}

void QExportDialog::title_textChanged(QString text)
{
    setIniValue(QStringLiteral("export_title"), text);
}

void QExportDialog::clicked_btn_space()
{
    // The spacing dialog gets no parent, and its result is not read here.
    DetailSpaceWidget dialog(questionTypeNames(), nullptr);
    modal::exec(dialog);
}

void QExportDialog::clicked_path()
{
    // Browsing starts at ini::exportStartFolder(). A cancelled choice (null or empty) leaves both
    // the setting and the field unchanged.
    const QString chosen = modal::existingDirectory(this, QStringLiteral("选择目录"), ini::exportStartFolder());
    if (chosen.isNull() || chosen.isEmpty())
        return;
    setIniValue(QStringLiteral("export_topic_path"), chosen);
    pathEdit_->setText(chosen);
}

void QExportDialog::clicked_view()
{
    // The folder is created first so there is something to open even before the first export; a
    // failed mkpath is not checked.
    const QString folder = pathEdit_->text() + QStringLiteral("/岚溪错题本导出");
    QDir().mkpath(folder);
    modal::openUrl(QUrl::fromLocalFile(folder));
}
