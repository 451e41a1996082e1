/*
 * Sends each modal run to the installed handler when there is one, and otherwise to Qt's own
 * dialog, chooser or desktop call. Every entry point checks handler() first and builds a Request
 * for it. The choosers share chooser() to build that Request and firstPath() to turn the Answer
 * into what Qt's call would return. Message boxes have a third way out: when the log variable
 * names a file, the box is built but not run, its title and text are appended to that file, and 0
 * is answered.
 */
#include "ui/Modal.h"

#include <QColorDialog>
#include <QDesktopServices>
#include <QDialog>
#include <QFile>
#include <QFileDialog>

#include <cstdlib>
#include <utility>

namespace modal {
namespace {

Handler& handler()
{
    // A function-local static is created on first use, so setHandler and every entry point share
    // one handler whatever the order of static initialisation.
    static Handler current;
    return current;
}

const char* messageLog()
{
    const char* path = std::getenv("LORVANE_MESSAGE_LOG");
    // An unset variable and an empty one both count as no log.
    return path && *path ? path : nullptr;
}

// LORVANE_MESSAGE_LOG: append the box to the file instead of showing it.
void logMessage(const char* path, const QString& title, const QString& text)
{
    QFile log(QString::fromLocal8Bit(path));
    if (log.open(QIODevice::WriteOnly | QIODevice::Append)) {
        log.write((title + QLatin1Char('\t') + text + QLatin1Char('\n')).toUtf8());
        log.close();
    }
}

Request chooser(Kind kind, const QString& caption, const QString& dir, const QString& filter)
{
    Request request;
    request.kind = kind;
    request.title = caption;
    // Choosers carry their start folder in the text field.
    request.text = dir;
    request.filter = filter;
    return request;
}

QString firstPath(const Answer& answer)
{
    // No paths means cancelled, and that gives the empty string Qt's single choosers return on
    // cancel.
    return answer.paths.isEmpty() ? QString() : answer.paths.first();
}

}  // namespace

Handler setHandler(Handler next)
{
    // Returns the replaced handler so that the caller can put it back, which lets installations
    // nest.
    return std::exchange(handler(), std::move(next));
}

int exec(QDialog& dialog)
{
    if (handler()) {
        Request request;
        request.kind = Kind::Dialog;
        request.dialog = &dialog;
        request.title = dialog.windowTitle();
        return handler()(request).result;
    }
    return dialog.exec();
}

int message(int messageKind, const QString& title, const QString& text, bool richText,
            const std::function<int(bool run)>& box, int defaultAnswer)
{
    if (handler()) {
        Request request;
        request.kind = Kind::Message;
        request.messageKind = messageKind;
        request.title = title;
        request.text = text;
        request.richText = richText;
        request.defaultAnswer = defaultAnswer;
        return handler()(request).result;
    }
    if (const char* log = messageLog()) {
        // The installed handler wins over the log. Here the box is built without running, so its
        // text is laid out as it would be shown, and only then is it logged.
        box(false);
        logMessage(log, title, text);
        return 0;
    }
    return box(true);
}

QString openFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter)
{
    if (handler())
        return firstPath(handler()(chooser(Kind::OpenFile, caption, dir, filter)));
    return QFileDialog::getOpenFileName(parent, caption, dir, filter);
}

QStringList openFileNames(QWidget* parent, const QString& caption, const QString& dir, const QString& filter)
{
    if (handler())
        return handler()(chooser(Kind::OpenFiles, caption, dir, filter)).paths;
    return QFileDialog::getOpenFileNames(parent, caption, dir, filter);
}

QString saveFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter)
{
    if (handler())
        return firstPath(handler()(chooser(Kind::SaveFile, caption, dir, filter)));
    return QFileDialog::getSaveFileName(parent, caption, dir, filter);
}

QString existingDirectory(QWidget* parent, const QString& caption, const QString& dir)
{
    if (handler())
        return firstPath(handler()(chooser(Kind::Directory, caption, dir, QString())));
    return QFileDialog::getExistingDirectory(parent, caption, dir);
}

QColor color(const QColor& initial, QWidget* parent, const QString& title)
{
    if (handler()) {
        Request request;
        request.kind = Kind::Color;
        request.title = title;
        request.color = initial;
        return handler()(request).color;
    }
    return QColorDialog::getColor(initial, parent, title);
}

bool openUrl(const QUrl& url)
{
    if (handler()) {
        Request request;
        request.kind = Kind::Url;
        request.url = url;
        return handler()(request).result != 0;
    }
    return QDesktopServices::openUrl(url);
}

}  // namespace modal
