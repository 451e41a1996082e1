#pragma once

// A page pasted into an answer, saved and opened again: the answer editor
// (TextEdit) takes the clipboard's HTML, its HTML is written to the
// question's answer_right.html as a save writes it, and a second editor
// loads that file as the viewer does.

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QString>
#include <QTextDocument>
#include <QTextEdit>

#include <memory>

#include "capture/question/TextEdit.h"
#include "core/AppContext.h"
#include "ui/ModalRecorder.h"

namespace pasteround {

struct RoundTrip {
    QString saved;                         // the answer file's HTML
    std::unique_ptr<QTextDocument> shown;  // what the reopened editor holds
};

// `page` pasted into the answer of the question folder "pasted" (made when
// missing), saved and reopened; an empty `saved` where a step failed.
inline RoundTrip pastedSavedReopened(const QString& page)
{
    RoundTrip trip;
    ModalRecorder modals;
    const QString folder =
        QStringLiteral("item/%1/pasted").arg(QString::fromStdString(AppContext::instance()->user_folder));
    if (!QDir().mkpath(folder))
        return trip;
    const QString file = folder + QStringLiteral("/answer_right.html");
    {
        TextEdit edit(nullptr);
        edit.setPath(QStringLiteral("pasted"));
        auto* mime = new QMimeData;
        mime->setHtml(page);
        QApplication::clipboard()->setMimeData(mime);
        edit.textEdit()->paste();
        const QString html = edit.toHtml();
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(html.toUtf8()) < 0)
            return trip;
        edit.keepSaved();
    }
    TextEdit viewer(nullptr, file, QStringLiteral("pasted"));
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return trip;
    trip.saved = QString::fromUtf8(in.readAll());
    trip.shown.reset(viewer.textEdit()->document()->clone());
    return trip;
}

}  // namespace pasteround
