// The viewer shows an answer file in the encoding its mark or its head's
// <meta> names, else by its bytes (support/AnswerEncodings.h).

#include <QApplication>
#include <QFile>
#include <QTextEdit>

#include <memory>
#include <vector>

#include "CaptureFixture.h"
#include "capture/question/TextEdit.h"
#include "capture/viewer/QViewItem.h"
#include "support/AnswerEncodings.h"

TEST_F(CaptureTest, TheViewerShowsAnAnswerInTheEncodingItNamesOrHasByItsBytes)
{
    std::vector<_detail_t> details{storeQuestion(1)};
    for (const answerencodings::Case& c : answerencodings::cases()) {
        SCOPED_TRACE(c.name);
        QFile answer(file(details[0], questionfolder::kAnswer));
        ASSERT_TRUE(answer.open(QIODevice::WriteOnly | QIODevice::Truncate));
        answer.write(c.bytes);
        answer.close();
        QViewItem viewer(details, 0, nullptr);
        viewer.setDatabase(&database());
        viewer.show();
        QApplication::processEvents();
        EXPECT_EQ(viewer.answerEditor()->textEdit()->toPlainText().trimmed().toStdString(), c.shows.toStdString());
    }
    EXPECT_EQ(modals.count(), 0) << modals.last().text.toStdString();
}
