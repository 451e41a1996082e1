#include "capture/question/AnswerPaste.h"

#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QProgressDialog>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QTextFragment>
#include <QTextImageFormat>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "capture/question/AnswerPicture.h"
#include "capture/question/PastedHtml.h"
#include "capture/sources/FileProgress.h"
#include "platform/DocumentPicture.h"
#include "platform/PictureDocument.h"
#include "ui/AwaitTask.h"
#include "ui/PageHeight.h"
#include "ui/PictureBound.h"
#include "ui/QMessageBoxBase.h"

namespace {

const char* const kRichText = "application/x-qrichtext";
const char* const kPng = "image/png";
// The name a copied picture has in the pasted document until it is claimed
// (no URL a document could hold).
const char* const kCopiedName = "lorvane-copied-picture";
constexpr int kMaxShownWidth = 650;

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

// The address of the page a paste or a drop comes from: the HTML's <base>
// (resolved against the source address), else the source address a browser
// writes beside the HTML. Empty where none is given or it is relative.
QUrl pageAddress(const QMimeData* source, const QString& html)
{
    // The first line of a source address format: UTF-16 as Firefox writes
    // "address\ntitle", or UTF-8.
    const auto address = [source](const QString& type) {
        const QByteArray bytes = source->data(type).left(1 << 16);
        const QString text = bytes.contains('\0') && bytes.size() % 2 == 0
                                 ? QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()),
                                                      bytes.size() / 2)
                                 : QString::fromUtf8(bytes);
        return QUrl(text.section(QLatin1Char('\n'), 0, 0).remove(QChar(0)).trimmed());
    };
    QUrl page;
    for (const QString& type : {QStringLiteral("chromium/x-source-url"), QStringLiteral("text/x-moz-url")}) {
        if (source->hasFormat(type)) {
            page = address(type);
            break;
        }
    }
    // Only the head of a page holds its <base>.
    static const QRegularExpression base(QStringLiteral("<base\\s[^>]*href\\s*=\\s*[\"']?([^\"'\\s>]+)"),
                                         QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch found = base.match(html.left(1 << 16));
    if (found.hasMatch()) {
        const QUrl href(found.captured(1));
        page = page.isValid() && !page.isRelative() ? page.resolved(href) : href;
    }
    return page.isValid() && !page.isRelative() ? page : QUrl();
}

// Whether claim() leaves the picture `name` as it is: the question's own
// file (under `own`, "item/<user>/<question>/"), or the mark.
bool leftAsIs(const QString& name, const QString& own)
{
    return name == platform::refusedPictureName() ||
           (!own.isEmpty() && name.startsWith(own) && !name.contains(QLatin1String("..")) && QFileInfo(name).isFile());
}

// The address a picture name of a paste reads from: a relative one resolved
// against the page's.
QUrl addressOf(const QString& name, const QUrl& page)
{
    const QUrl url(name);
    return url.isRelative() && page.isValid() ? page.resolved(url) : url;
}

// Whether the picture at `url` is here to be read: a data: URL or a local
// file. Nothing is fetched from elsewhere.
bool readable(const QUrl& url)
{
    return platform::isDataPicture(url) || !platform::localPictureFile(url).isEmpty();
}

// A mark of a picture not kept is the small mark, whatever size the page
// gave the picture.
void markRefused(QTextImageFormat& format)
{
    format.setName(platform::refusedPictureName());
    format.clearProperty(QTextFormat::ImageWidth);
    format.clearProperty(QTextFormat::ImageHeight);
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
    NotKept notKept;
};

struct AnswerPaste::Source {
    QByteArray png;             // a copied picture's bytes, named kCopiedName
    QUrl page;                  // the address relative picture names are resolved against
    int beyond = 0;             // pictures marked before the import: beyond kMaxPictures
    bool picturesOnly = false;  // a copied picture or a list of files: no text of its own
    QString html;               // the page Qt imported (null for pictures alone)
};

// One picture being stored.
struct AnswerPaste::Store {
    std::shared_ptr<answerpicture::PictureSlot> slot;
    std::shared_ptr<Paste> paste;
};

// What a store brought: the stored size (empty: nothing stored) and, then,
// why.
struct AnswerPaste::Arrival {
    QString name;
    QSize size;
    bool missing = false;
    bool late = false;  // given up by a save
};

// The stores that ended, counted for finish()'s wait on the GUI thread.
struct AnswerPaste::Wake {
    std::mutex mutex;
    std::condition_variable changed;
    quint64 ended = 0;

    void end()
    {
        std::lock_guard<std::mutex> lock(mutex);
        ++ended;
        changed.notify_all();
    }
    // Waits at most `slice` for a count other than `seen`; the count.
    quint64 waitPast(quint64 seen, std::chrono::milliseconds slice)
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait_for(lock, slice, [&] { return ended != seen; });
        return ended;
    }
};

namespace {

struct Seams {
    std::mutex mutex;
    std::function<void(const QString&)> before;
    std::chrono::milliseconds stallBound = AnswerPaste::kStallBound;
};

// Never destroyed: a store left running may still look at it.
Seams& seams()
{
    static auto* shared = new Seams;
    return *shared;
}

void beforeStore(const QString& name)
{
    std::function<void(const QString&)> before;
    {
        std::lock_guard<std::mutex> lock(seams().mutex);
        before = seams().before;
    }
    if (before)
        before(name);
}

std::chrono::milliseconds stallBound()
{
    std::lock_guard<std::mutex> lock(seams().mutex);
    return seams().stallBound;
}

}  // namespace

void AnswerPaste::setBeforeStore(std::function<void(const QString&)> before)
{
    std::lock_guard<std::mutex> lock(seams().mutex);
    seams().before = std::move(before);
}

void AnswerPaste::setStallBound(std::chrono::milliseconds bound)
{
    std::lock_guard<std::mutex> lock(seams().mutex);
    seams().stallBound = bound;
}

AnswerPaste::AnswerPaste(QTextEdit* edit, platform::PictureDocument* document,
                         std::function<std::shared_ptr<answerpicture::PictureSlot>(const QString&)> reserve,
                         std::function<QString()> folderPrefix)
    : QObject(edit), edit_(edit), document_(document), reserve_(std::move(reserve)),
      folderPrefix_(std::move(folderPrefix)), wake_(std::make_shared<Wake>())
{
}

AnswerPaste::~AnswerPaste()
{
    discard();
}

QString AnswerPaste::notKeptMessage(int count)
{
    return QStringLiteral("粘贴的图片中有 %1 张无法保存到题目中，已用灰色方块标出").arg(count);
}

QString AnswerPaste::notKeptMessage(const NotKept& why)
{
    QStringList reasons;
    if (why.remote > 0)
        reasons << QStringLiteral("%1 张是网上的图片，不在本电脑上").arg(why.remote);
    if (why.missing > 0)
        reasons << QStringLiteral("%1 张的文件找不到").arg(why.missing);
    if (why.refused > 0)
        reasons << QStringLiteral("%1 张不是图片或无法读取").arg(why.refused);
    if (why.late > 0)
        reasons << QStringLiteral("%1 张读取时间太长，已放弃").arg(why.late);
    if (why.beyond > 0)
        reasons << QStringLiteral("%1 张超出了一次粘贴最多 %2 张的限制").arg(why.beyond).arg(kMaxPictures);
    QString text = notKeptMessage(why.total()) + QStringLiteral("：") + reasons.join(QStringLiteral("；")) +
                   QStringLiteral("。");
    if (why.remote > 0)
        text += QStringLiteral("网上的图片请在浏览器中右键点击图片，选择“复制图片”后再粘贴。");
    return text;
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
    auto made = std::make_unique<QTextDocument>();
    Source copied;
    if (!fill(source, made, copied))
        return false;
    QTextDocument& scratch = *made;
    if (!fitsBelow(scratch, copied))
        return true;
    copied.html = QString();  // a page of large data: pictures is not kept past the check
    auto paste = std::make_shared<Paste>();
    claim(scratch, copied, paste);
    QTextCursor cursor = edit_->textCursor();
    // Pictures without text of their own start a line of their own after
    // text: Qt gives the line of text the height of a picture that follows
    // it on its paragraph and wraps to the next line (an empty band as high
    // as the picture above the text), so the answer would lay out one way
    // in an editor too narrow for both and another way in a wider one.
    if (copied.picturesOnly && !cursor.atBlockStart()) {
        cursor.beginEditBlock();
        cursor.removeSelectedText();
        if (!cursor.atBlockStart())
            cursor.insertBlock();
        cursor.insertFragment(QTextDocumentFragment(&scratch));
        cursor.endEditBlock();
    } else {
        cursor.insertFragment(QTextDocumentFragment(&scratch));
    }
    edit_->setTextCursor(cursor);
    edit_->ensureCursorVisible();
    tellIfDone(paste);
    return true;
}

bool AnswerPaste::fitsBelow(const QTextDocument& scratch, const Source& copied) const
{
    QTextDocument* answer = edit_->document();
    const qreal above = answer->documentLayout()->documentSize().height();
    return pageheight::pasteFits(
        edit_, pageheight::judgeImported(&scratch, copied.html, answer->textWidth(), answer->defaultFont(), above));
}

void AnswerPaste::importInto(std::unique_ptr<QTextDocument>& scratch, const QString& html) const
{
    if (html.size() <= pageheight::kMostEstimatedChars) {
        QTextCursor(scratch.get()).insertFragment(QTextDocumentFragment::fromHtml(html, edit_->document()));
        return;
    }
    // A large page is imported on a worker, the window painting, into a
    // document made there and then handed to this thread, against a
    // document of its own there that answers as the answer's would: the
    // answer's font, no style sheet a page names, background pictures read
    // as images (the paste drops them). Where that could not be done, here.
    const QFont font = edit_->document()->defaultFont();
    QThread* const here = QThread::currentThread();
    std::unique_ptr<QTextDocument> imported;
    const int done = awaitTask([&imported, &html, &font, here] {
        platform::PictureDocument provider;
        provider.setDefaultFont(font);
        auto document = std::make_unique<QTextDocument>();
        QTextCursor(document.get()).insertFragment(QTextDocumentFragment::fromHtml(html, &provider));
        document->moveToThread(here);
        imported = std::move(document);
    });
    if (done == 0 && imported) {
        scratch = std::move(imported);
        return;
    }
    QTextCursor(scratch.get()).insertFragment(QTextDocumentFragment::fromHtml(html, edit_->document()));
}

bool AnswerPaste::fill(const QMimeData* source, std::unique_ptr<QTextDocument>& made, Source& copied) const
{
    const bool rich = source->hasFormat(QLatin1String(kRichText));
    const bool png = source->hasFormat(QLatin1String(kPng));
    if (rich || source->hasHtml()) {
        const QString html = rich ? QString::fromUtf8(source->data(QLatin1String(kRichText))) : source->html();
        if (!rich)
            copied.page = pageAddress(source, html);
        // The pictures beyond the bound are counted and marked without Qt
        // placing each of them.
        const pastedhtml::Prepared prepared = pastedhtml::prepare(html, kMaxPictures, platform::refusedPictureName());
        copied.beyond = prepared.beyond;
        copied.html = prepared.html;
        importInto(made, prepared.html);
        QTextDocument& scratch = *made;
        picturebound::markBeyond(scratch, platform::refusedPictureName(), prepared.marks);
        pastedhtml::dropBackgroundPictures(scratch);
        // A browser's "copy image" gives the picture and HTML naming it
        // where it came from: the picture itself is kept.
        if (!png || !onlyPictures(scratch) || platform::picturesOf(scratch).size() != 1)
            return true;
        scratch.clear();
        copied.beyond = 0;
    }
    QTextCursor cursor(made.get());
    copied.picturesOnly = true;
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
    int started = 0;
    paste->notKept.beyond += copied.beyond;
    platform::reformatPictures(scratch, [&](QTextImageFormat& format) {
        const QString name = format.name();
        if (leftAsIs(name, own))
            return false;  // the question's own file, or the mark
        auto found = claimed.find(name);
        if (found == claimed.end()) {
            QString target = platform::refusedPictureName();
            if (started >= kMaxPictures) {
                ++paste->notKept.beyond;
            } else {
                const QUrl url = name == QLatin1String(kCopiedName) ? QUrl() : addressOf(name, copied.page);
                target = startStore(url, copied, paste);
                if (target != platform::refusedPictureName())
                    ++started;
            }
            found = claimed.insert(name, target);
        }
        if (*found == platform::refusedPictureName())
            markRefused(format);
        else
            format.setName(*found);
        return true;
    });
}

QString AnswerPaste::startStore(const QUrl& url, const Source& copied, const std::shared_ptr<Paste>& paste)
{
    const bool bytes = url.isEmpty();
    const QString local = bytes ? QString() : platform::localPictureFile(url);
    if (!bytes && !readable(url)) {
        ++paste->notKept.remote;
        return platform::refusedPictureName();
    }
    std::shared_ptr<answerpicture::PictureSlot> slot = reserve_(bytes ? QStringLiteral("png") : suffixOf(url));
    if (!slot) {
        ++paste->notKept.refused;
        return platform::refusedPictureName();
    }
    const QString target = slot->name();
    running_.insert(target, std::make_shared<Store>(Store{slot, paste}));
    made_.insert(target, slot);
    document_->hold(QUrl(target));
    ++paste->left;
    const QByteArray png = bytes ? copied.png : QByteArray();
    const std::shared_ptr<Wake> wake = wake_;
    runInBackground(
        this,
        [bytes, png, url, local, slot, wake] {
            beforeStore(slot->name());
            Arrival arrival;
            arrival.name = slot->name();
            arrival.size = bytes ? answerpicture::storeBytes(png, *slot) : answerpicture::storeNamed(url, *slot);
            arrival.missing = arrival.size.isEmpty() && !local.isEmpty() && !QFileInfo::exists(local);
            wake->end();
            return arrival;
        },
        [this](const Arrival& arrival) { arrived(arrival); });
    return target;
}

void AnswerPaste::arrived(const Arrival& arrival)
{
    if (!running_.contains(arrival.name))
        return;  // given up, or the answer went
    arrived_.push_back(arrival);
    if (arrived_.size() == 1)
        QTimer::singleShot(0, this, &AnswerPaste::applyArrived);
}

void AnswerPaste::applyArrived()
{
    if (arrived_.isEmpty())
        return;
    QHash<QString, Arrival> done;
    for (const Arrival& arrival : arrived_) {
        if (running_.contains(arrival.name))
            done.insert(arrival.name, arrival);
    }
    arrived_.clear();
    // One walk and one edit for all of them; the document lays out the
    // lines that show them once.
    document_->beginBatch();
    platform::reformatPictures(*edit_->document(), [&](QTextImageFormat& format) {
        const auto found = done.constFind(format.name());
        if (found == done.constEnd())
            return false;
        if (found->size.isEmpty()) {
            markRefused(format);
            return true;
        }
        if (format.hasProperty(QTextFormat::ImageWidth) || format.hasProperty(QTextFormat::ImageHeight))
            return false;
        format.setWidth(std::min(found->size.width(), kMaxShownWidth));
        return true;
    });
    QSet<Paste*> told;
    std::vector<std::shared_ptr<Paste>> pastes;
    for (const Arrival& arrival : done) {
        document_->release(QUrl(arrival.name));
        const std::shared_ptr<Store> store = running_.take(arrival.name);
        const std::shared_ptr<Paste>& paste = store->paste;
        --paste->left;
        if (arrival.size.isEmpty()) {
            made_.remove(arrival.name);  // nothing of it was named
            ++(arrival.late ? paste->notKept.late : arrival.missing ? paste->notKept.missing : paste->notKept.refused);
        }
        if (!told.contains(paste.get())) {
            told.insert(paste.get());
            pastes.push_back(paste);
        }
    }
    document_->endBatch();
    for (const std::shared_ptr<Paste>& paste : pastes)
        tellIfDone(paste);
}

void AnswerPaste::tellIfDone(const std::shared_ptr<Paste>& paste)
{
    if (paste->left > 0 || paste->notKept.total() == 0)
        return;
    const NotKept why = paste->notKept;
    paste->notKept = NotKept();  // told once
    // Not from inside the paste or the drop that is running.
    QTimer::singleShot(0, this, [this, why] {
        const QString text = notKeptMessage(why);
        emit told(text);
        QMessageBoxBase::information(edit_, QStringLiteral("提示"), text);
    });
}

QSet<QString> AnswerPaste::writing() const
{
    QSet<QString> names;
    for (auto it = running_.constBegin(); it != running_.constEnd(); ++it)
        names.insert(it.key());
    return names;
}

bool AnswerPaste::finish()
{
    applyArrived();
    if (running_.isEmpty())
        return true;
    const int total = running_.size();
    auto progress = makeFileProgress(QStringLiteral("正在保存粘贴的图片"), total, FileCancel::Offered);
    const std::chrono::milliseconds bound = stallBound();
    auto lastEnd = std::chrono::steady_clock::now();
    quint64 seen = wake_->waitPast(~quint64(0), std::chrono::milliseconds(0));
    // The stores deliver through the event loop, which the wait keeps going.
    const bool waited = awaitUnlessCancelled(*progress, [&](std::chrono::milliseconds slice) {
        applyArrived();
        if (running_.isEmpty())
            return true;
        if (!progress->wasCanceled())
            progress->setValue(total - static_cast<int>(running_.size()));
        const quint64 ended = wake_->waitPast(seen, slice);
        const auto now = std::chrono::steady_clock::now();
        if (ended != seen) {
            seen = ended;
            lastEnd = now;
        }
        // A read that stalls (a dropped file on a network folder gone away)
        // does not hold the save: what is outstanding is given up.
        return now - lastEnd > bound;
    });
    applyArrived();
    // 取消 is the pupil's "not yet": the stores go on, nothing is given up.
    if (!waited)
        return false;
    giveUpOutstanding();
    return true;
}

void AnswerPaste::giveUpOutstanding()
{
    if (running_.isEmpty())
        return;
    for (auto it = running_.constBegin(); it != running_.constEnd(); ++it) {
        (*it)->slot->discard();  // its store writes nothing, or what it wrote goes
        arrived_.push_back(Arrival{it.key(), QSize(), false, true});
    }
    applyArrived();
}

void AnswerPaste::adopt(const std::shared_ptr<answerpicture::PictureSlot>& slot)
{
    if (slot)
        made_.insert(slot->name(), slot);
}

void AnswerPaste::keepNamed()
{
    if (made_.isEmpty())
        return;
    for (const platform::PlacedPicture& placed : platform::picturesOf(*edit_->document()))
        made_.remove(placed.format.name());
}

void AnswerPaste::discard()
{
    for (const std::shared_ptr<Store>& store : running_)
        store->slot->discard();
    for (const std::shared_ptr<answerpicture::PictureSlot>& slot : made_)
        slot->discard();
    running_.clear();
    arrived_.clear();
    made_.clear();
}
