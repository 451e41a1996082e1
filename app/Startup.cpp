#include "app/Startup.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSaveFile>
#include <QTextCodec>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "app/Lorvane.h"
#include "core/AppContext.h"
#include "core/DatabaseCheck.h"
#include "core/Settings.h"
#include "core/SettingsFileCheck.h"
#include "core/Sqlite.h"
#include "platform/LeftPartWalk.h"
#include "platform/RemoveTree.h"
#include "platform/System.h"
#include "platform/Translation.h"
#include "ui/AwaitTask.h"
#include "ui/PluginFolders.h"
#include "ui/ProgramStyle.h"
#include "ui/QMessageBoxBase.h"

void ensureFolder(const std::string& path)
{
    struct stat st;
    if (::lstat(path.c_str(), &st) == 0)
        return;  // anything of that name counts as present
    ::mkdir(path.c_str(), 0755);
}

void createDataFolders()
{
    // The root itself may be missing on a fresh account (~/.local/share).
    QDir().mkpath(QString::fromLocal8Bit(platform::appDataRoot().c_str()));
    // Kept absolute: the working directory changes below, and the backup
    // program is handed this path.
    std::error_code ec;
    std::string data = std::filesystem::absolute(platform::dataFolder(), ec).lexically_normal().string();
    if (ec || data.empty())
        data = platform::dataFolder();
    const char* subfolders[] = {"", "/database", "/documents", "/item"};
    for (const char* sub : subfolders)
        ensureFolder(data + sub);
    // The cache folder is emptied by 清理缓存 and written by many parts: as a
    // link it would send both into the folder it points to. The link goes
    // (only the link) and a real folder takes its place.
    const std::string cache = data + "/tmp";
    if (platform::isLink(cache))
        ::unlink(cache.c_str());
    ensureFolder(cache);
    if (::chdir(data.c_str()) != 0) {
        // The database open that follows reports the failure.
    }
    AppContext::instance()->data_path = data;
}

void applyStyleAndTranslation()
{
    applyProgramStyle();
    platform::installQtTranslation();
}

namespace {

void appendLine(const QString& path, const QByteArray& line)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Append))
        file.write(line + '\n');
}

// Whole or not at all: a reader that sees the file sees all of it.
void copyMemoryMap(const QString& path)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    QSaveFile copy(path);
    if (maps.open(QIODevice::ReadOnly) && copy.open(QIODevice::WriteOnly)) {
        copy.write(maps.readAll());
        copy.commit();
    }
}

void closeMainWindow(const QString& report)
{
    if (!report.isEmpty())
        appendLine(report, "closing");
    if (auto* close = Singleton<Lorvane>::instance()->titleBar()->findChild<QPushButton*>(
            QStringLiteral("closeButton")))
        close->click();
}

}  // namespace

void scheduleStartupReport()
{
    const QString report = qEnvironmentVariable("LORVANE_STARTUP_REPORT");
    const QString maps = qEnvironmentVariable("LORVANE_STARTUP_MAPS");
    const bool quit = qEnvironmentVariableIsSet("LORVANE_QUIT_AFTER_STARTUP");
    bool closeGiven = false;
    const int closeAfter = qEnvironmentVariableIntValue("LORVANE_CLOSE_AFTER_STARTUP", &closeGiven);
    if (report.isEmpty() && maps.isEmpty() && !quit && !closeGiven)
        return;
    QTimer::singleShot(0, qApp, [report, maps, quit, closeGiven, closeAfter] {
        if (!maps.isEmpty())
            copyMemoryMap(maps);
        if (!report.isEmpty())
            appendLine(report, QDir::currentPath().toUtf8());
        if (quit)
            QCoreApplication::quit();
        else if (closeGiven)
            QTimer::singleShot(std::max(0, closeAfter), qApp, [report] { closeMainWindow(report); });
    });
}

namespace {

// Below the pool's work a window waits for (thumbnails at 0, pages above).
constexpr int kLeftPartWalkPriority = -1;
// Names looked at in one slice of the walk: a few milliseconds of the pool's
// thread when the folders are in the cache.
constexpr int kLeftPartWalkSlice = 2048;

// One slice of `walk`, then the next queued behind whatever came meanwhile;
// once the walk is over, the test hook's report.
void walkLeftParts(std::shared_ptr<platform::LeftPartWalk> walk, QString report)
{
    startInBackground(
        [walk, report] {
            if (walk->step(kLeftPartWalkSlice)) {
                walkLeftParts(walk, report);
                return;
            }
            if (!report.isEmpty())
                appendLine(report, QByteArray::number(walk->removed()));
        },
        kLeftPartWalkPriority);
}

}  // namespace

void scheduleLeftPartWalk(const QString& itemRoot)
{
    const QString report = qEnvironmentVariable("LORVANE_PARTS_WALKED");
    QTimer::singleShot(
        0, qApp, [itemRoot, report] { walkLeftParts(std::make_shared<platform::LeftPartWalk>(itemRoot), report); });
}

namespace {

// Test hook: the box shown without waiting for an answer; its picture goes
// to <file> (PNG) and the places in it of its close button and of its text,
// "x y width height" a line each, then the size the text needs ("0 0 width
// height"), to <file>.txt.
void grabStartupMessage(const QString& text, const QString& file)
{
    QMessageBoxBase box(nullptr, QStringLiteral("提示"), text, QMessageBoxBase::Information);
    box.show();
    QCoreApplication::processEvents();
    box.grab().save(file, "PNG");
    QByteArray places;
    const auto place = [&](const QWidget* widget) {
        const QRect r(widget ? widget->mapTo(&box, QPoint(0, 0)) : QPoint(), widget ? widget->size() : QSize());
        places += QStringLiteral("%1 %2 %3 %4\n").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toUtf8();
    };
    place(box.findChild<QPushButton*>(QStringLiteral("closeButton")));
    for (const QLabel* label : box.findChildren<QLabel*>()) {
        if (label->text() != text)
            continue;
        place(label);
        places += QStringLiteral("0 0 %1 %2\n").arg(label->sizeHint().width()).arg(label->sizeHint().height()).toUtf8();
    }
    QSaveFile out(file + QStringLiteral(".txt"));
    if (out.open(QIODevice::WriteOnly)) {
        out.write(places);
        out.commit();
    }
}

// With LORVANE_MESSAGE_LOG=<file> set (tests), the box is not shown: its
// title and text are appended to that file as "title\ttext\n" (done by
// QMessageBoxBase for every box of the program). With
// LORVANE_STARTUP_BOX_GRAB=<file> set instead, see grabStartupMessage.
void showStartupMessage(const QString& text)
{
    const QString grab = qEnvironmentVariable("LORVANE_STARTUP_BOX_GRAB");
    if (!grab.isEmpty()) {
        grabStartupMessage(text, grab);
        return;
    }
    QMessageBoxBase::information(nullptr, QStringLiteral("提示"), text);
}

}  // namespace

int runLorvane(int argc, char** argv)
{
    // File names and 8-bit texts are UTF-8 whatever the locale says.
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8"));
    // Before anything reads the settings file, and while the process still
    // has a single thread (the check forks).
    const QString settingsPath = QFileInfo(QFile::decodeName(platform::dataFolder().c_str()) + QLatin1Char('/') +
                                           QLatin1String(settingsFileName()))
                                     .absoluteFilePath();
    const settingsfile::Verdict settingsVerdict = settingsfile::checkInChild(settingsPath);
    QApplication app(argc, argv);
    // Work in the background reads and decodes for windows, and stores the
    // pictures pasted into an answer. Once the last window has gone the
    // process does not wait for the reads (main()); a picture being written
    // holds the end through its BackgroundWrite, and none starts after it.
    leaveBackgroundWorkAtExit();

    // Before any box: without the style sheet a title bar's buttons have no
    // pictures (the close button of the box below would be a blank square).
    applyStyleAndTranslation();

    // Held for the life of the process; the system releases it however the
    // process ends.
    static platform::InstanceLock instanceLock("Lorvane");
    if (!instanceLock.tryLock()) {
        if (instanceLock.failure().empty())
            showStartupMessage(QStringLiteral("软件已启动，请勿重复开启"));
        else
            showStartupMessage(QStringLiteral("无法在文件夹 %1 中建立运行锁 %2：%3")
                                   .arg(QFile::decodeName(platform::appDataRoot().c_str()),
                                        QFile::decodeName(instanceLock.path().c_str()),
                                        QString::fromLocal8Bit(instanceLock.failure().c_str())));
        return 0;
    }

    createDataFolders();

    // The data folder takes writes, an unreadable settings file is set aside,
    // and the database file fits before the database object opens it.
    {
        const std::string data = AppContext::instance()->data_path;
        std::string err;
        if (dbcheck::checkDataFolderWritable(data, err) != 0) {
            showStartupMessage(QString::fromUtf8(err.c_str()));
            return 0;
        }
        QString notice;
        const bool usable = settingsfile::handleVerdict(settingsPath, settingsVerdict, notice);
        if (!notice.isEmpty())
            showStartupMessage(notice);
        if (!usable)
            return 0;
        if (dbcheck::checkForStart(data + "/" + sqlite::kDefaultPath, err) != 0) {
            showStartupMessage(QString::fromUtf8(err.c_str()));
            return 0;
        }
    }

    // The question database (created with its default data on first start)
    // and the built-in local account.
    {
        IDatabase* db = Singleton<sqlite>::instance();
        std::string err;
        int version = 0;
        if (db->getVersion(version, err) != 0) {
            showStartupMessage(QString::fromUtf8(err.c_str()));
            return 0;
        }
        if (version != sqlite::kSchemaVersion) {
            showStartupMessage(QStringLiteral("数据版本不匹配 version = %1").arg(version));
            return 0;
        }
        _user_t user;
        if (db->login(sqlite::kLocalAccount, sqlite::kLocalPassword, user, err) != 0) {
            showStartupMessage(QString::fromUtf8(err.c_str()));
            return 0;
        }
        AppContext* context = AppContext::instance();
        context->user = user;
        context->user_folder = std::to_string(user.id);
        ensureFolder("item/" + context->user_folder);
    }

    // The window's pictures are PNG; the image-format plugins wait until a
    // picture of another format is read.
    withholdPluginFoldersUntilShown();
    Singleton<Lorvane>::instance()->show();
    scheduleStartupReport();
    scheduleLeftPartWalk(QFile::decodeName((AppContext::instance()->data_path + "/item").c_str()));
    return app.exec();
}
