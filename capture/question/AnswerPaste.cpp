#include "capture/question/AnswerPaste.h"

#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QTextFragment>
#include <QTextImageFormat>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "capture/question/AnswerPicture.h"
#include "platform/DocumentPicture.h"
#include "platform/PictureDocument.h"
#include "ui/AwaitTask.h"
#include "ui/QMessageBoxBase.h"

namespace {

const char* const kRichText = "application/x-qrichtext";
const char* const kPng = "image/png";
// The name a copied picture has in the pasted document until it is claimed
// (no URL a document could hold).
const char* const kCopiedName = "lorvane-copied-picture";
constexpr int kMaxShownWidth = 650;

// One picture of a document: where it stands and its format.
struct Placed {
    int position;
    int length;
    QTextImageFormat format;
};

std::vector<Placed> picturesOf(const QTextDocument& document)
{
    std::vector<Placed> found;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.charFormat().isImageFormat())
                found.push_back({fragment.position(), fragment.length(), fragment.charFormat().toImageFormat()});
        }
    }
    return found;
}

// Gives the pictures of `document` the formats `changed` makes of theirs
// (false: unchanged), in one edit.
void reformat(QTextDocument& document, const std::function<bool(QTextImageFormat&)>& changed)
{
    QTextCursor cursor(&document);
    bool editing = false;
    for (Placed placed : picturesOf(document)) {
        if (!changed(placed.format))
            continue;
        if (!editing) {
            cursor.beginEditBlock();
            editing = true;
        }
        cursor.setPosition(placed.position);
        cursor.setPosition(placed.position + placed.length, QTextCursor::KeepAnchor);
        cursor.setCharFormat(placed.format);
    }
    if (editing)
        cursor.endEditBlock();
}

// The suffix the stored file gets: the source file's where it names a
// picture format, the data: URL's type, else "jpg" (the stored picture is a
// JPEG encoding in any case, as the tool bar's insert stores it).
QString suffixOf(const QUrl& name)
{
    if (platform::isDataPicture(name)) {
        const QString type = name.path().section(QLatin1Char(','), 0, 0).section(QLatin1Char(';'), 0, 0).toLower();
        if (type == QLatin1String("image/png"))
            return QStringLiteral("png");
        if (type == QLatin1String("image/bmp"))
            return QStringLiteral("bmp");
        return QStringLiteral("jpg");
    }
    const QString suffix = QFileInfo(platform::localPictureFile(name)).suffix().toLower();
    static const QStringList known{QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg"),
                                   QStringLiteral("bmp")};
    return known.contains(suffix) ? suffix : QStringLiteral("jpg");
}

// Whether `html` shows nothing but pictures (a browser's copied image).
bool onlyPictures(const QTextDocument& document)
{
    QString text = document.toPlainText();
    text.remove(QChar::ObjectReplacementCharacter);
    return text.trimmed().isEmpty();
}

}  // namespace

struct AnswerPaste::Paste {
    int left = 0;
    int notKept = 0;
};

struct AnswerPaste::Source {
    QByteArray png;  // a copied picture's bytes, named kCopiedName
};

AnswerPaste::AnswerPaste(QTextEdit* edit, platform::PictureDocument* document,
                         std::function<QString(const QString&, const QSet<QString>&)> nameFor,
                         std::function<QString()> folderPrefix)
    : QObject(edit),
      edit_(edit),
      document_(document),
      nameFor_(std::move(nameFor)),
      folderPrefix_(std::move(folderPrefix)),
      outstanding_(std::make_shared<std::atomic<int>>(0))
{
}

AnswerPaste::~AnswerPaste() = default;

QString AnswerPaste::notKeptMessage(int count)
{
    return QStringLiteral("粘贴的图片中有 %1 张无法保存到题目中，已用灰色方块标出").arg(count);
}

bool AnswerPaste::takes(const QMimeData* source)
{
    if (source->hasFormat(QLatin1String(kRichText)) || source->hasHtml() || source->hasFormat(QLatin1String(kPng)))
        return true;
    const QList<QUrl> urls = source->urls();
    return !urls.isEmpty() && std::all_of(urls.begin(), urls.end(), [](const QUrl& u) { return u.isLocalFile(); });
}

bool AnswerPaste::insert(const QMimeData* source)
{
    QTextDocument scratch;
    Source copied;
    if (!fill(source, scratch, copied))
        return false;
    auto paste = std::make_shared<Paste>();
    claim(scratch, copied, paste);
    QTextCursor cursor = edit_->textCursor();
    cursor.insertFragment(QTextDocumentFragment(&scratch));
    edit_->setTextCursor(cursor);
    edit_->ensureCursorVisible();
    tellIfDone(paste);
    return true;
}

bool AnswerPaste::fill(const QMimeData* source, QTextDocument& scratch, Source& copied) const
{
    const bool rich = source->hasFormat(QLatin1String(kRichText));
    const bool png = source->hasFormat(QLatin1String(kPng));
    if (rich || source->hasHtml()) {
        const QString html = rich ? QString::fromUtf8(source->data(QLatin1String(kRichText))) : source->html();
        QTextCursor(&scratch).insertFragment(QTextDocumentFragment::fromHtml(html, edit_->document()));
        // A browser's "copy image" gives the picture and HTML naming it
        // where it came from: the picture itself is kept.
        if (!png || !onlyPictures(scratch) || picturesOf(scratch).size() != 1)
            return true;
        scratch.clear();
    }
    QTextCursor cursor(&scratch);
    if (png) {
        copied.png = source->data(QLatin1String(kPng));
        QTextImageFormat image;
        image.setName(QLatin1String(kCopiedName));
        cursor.insertImage(image);
        return true;
    }
    const QList<QUrl> urls = source->urls();
    if (urls.isEmpty() || !takes(source))
        return false;
    for (const QUrl& url : urls) {
        if (!cursor.atStart())
            cursor.insertBlock();
        QTextImageFormat image;
        image.setName(url.toString());
        cursor.insertImage(image);
    }
    return true;
}

void AnswerPaste::claim(QTextDocument& scratch, const Source& copied, const std::shared_ptr<Paste>& paste)
{
    const QString own = folderPrefix_();
    QHash<QString, QString> claimed;
    reformat(scratch, [&](QTextImageFormat& format) {
        const QString name = format.name();
        if (name == platform::refusedPictureName() ||
            (!own.isEmpty() && name.startsWith(own) && !name.contains(QLatin1String("..")) && QFileInfo(name).isFile()))
            return false;  // the question's own file, or the mark
        auto found = claimed.find(name);
        if (found == claimed.end())
            found = claimed.insert(name, startStore(name, copied, paste));
        format.setName(*found);
        return true;
    });
}

QString AnswerPaste::startStore(const QString& name, const Source& copied, const std::shared_ptr<Paste>& paste)
{
    const bool bytes = name == QLatin1String(kCopiedName);
    const QUrl url(name);
    // Only what is here is read: nothing is fetched from elsewhere.
    if (!bytes && !platform::isDataPicture(url) && platform::localPictureFile(url).isEmpty()) {
        ++paste->notKept;
        return platform::refusedPictureName();
    }
    const QString target = nameFor_(bytes ? QStringLiteral("png") : suffixOf(url), writing_);
    if (target.isEmpty()) {
        ++paste->notKept;
        return platform::refusedPictureName();
    }
    writing_.insert(target);
    document_->hold(QUrl(target));
    ++paste->left;
    ++*outstanding_;
    const QByteArray png = bytes ? copied.png : QByteArray();
    runInBackground(
        this,
        [bytes, png, url, target] {
            return bytes ? answerpicture::storeBytes(png, target) : answerpicture::storeNamed(url, target);
        },
        [this, target, paste](const QSize& size) { stored(target, size, paste); });
    return target;
}

void AnswerPaste::stored(const QString& name, const QSize& size, const std::shared_ptr<Paste>& paste)
{
    writing_.remove(name);
    if (size.isEmpty()) {
        QFile::remove(name);
        ++paste->notKept;
        rename(name, platform::refusedPictureName(), 0);
    } else {
        rename(name, name, std::min(size.width(), kMaxShownWidth));
    }
    document_->release(QUrl(name));
    --paste->left;
    --*outstanding_;
    tellIfDone(paste);
}

void AnswerPaste::rename(const QString& name, const QString& newName, int width)
{
    reformat(*edit_->document(), [&](QTextImageFormat& format) {
        if (format.name() != name)
            return false;
        const bool sized = format.hasProperty(QTextFormat::ImageWidth) || format.hasProperty(QTextFormat::ImageHeight);
        if (newName == name && (sized || width <= 0))
            return false;
        format.setName(newName);
        if (!sized && width > 0)
            format.setWidth(width);
        return true;
    });
}

void AnswerPaste::tellIfDone(const std::shared_ptr<Paste>& paste)
{
    if (paste->left > 0 || paste->notKept == 0)
        return;
    const int count = paste->notKept;
    paste->notKept = 0;  // told once
    // Not from inside the paste or the drop that is running.
    QTimer::singleShot(0, this, [this, count] {
        QMessageBoxBase::information(edit_, QStringLiteral("提示"), notKeptMessage(count));
    });
}

void AnswerPaste::finish()
{
    if (*outstanding_ == 0)
        return;
    // The stores deliver through the event loop, which the wait keeps going.
    const std::shared_ptr<std::atomic<int>> outstanding = outstanding_;
    awaitTask([outstanding] {
        while (*outstanding > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return 0;
    });
}
