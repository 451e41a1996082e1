#pragma once

// The answer editor reads its pictures and stores pasted ones on workers:
// a test that looks at what it shows waits for them first.

#include <QTextEdit>

#include "capture/question/AnswerPaste.h"
#include "capture/question/TextEdit.h"
#include "platform/PictureDocument.h"
#include "support/WaitFor.h"

namespace answerpictures {

// Lays out and paints `edit` until every picture it names is read (each
// arrival lays its lines out again); whether they all came.
inline bool shown(QTextEdit* edit)
{
    auto* document = qobject_cast<platform::PictureDocument*>(edit->document());
    if (!document)
        return false;
    for (int round = 0; round < 3; ++round) {
        edit->grab();
        if (!waitFor([document] { return document->readsPending() == 0; }))
            return false;
    }
    edit->grab();
    return document->readsPending() == 0;
}

// The same after every pasted picture is stored.
inline bool stored(TextEdit& edit)
{
    return waitFor([&edit] { return edit.paste()->writing().isEmpty(); }) && shown(edit.textEdit());
}

}  // namespace answerpictures
