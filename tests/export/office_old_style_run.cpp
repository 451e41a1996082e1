// An older-style export of many questions through the export dialog, with
// LibreOffice: what the dialog shows while it works, and what Qt says
// meanwhile.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QButtonGroup>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>

#include <algorithm>
#include <mutex>
#include <numeric>

#include "ExportFixture.h"
#include "core/AppContext.h"
#include "core/Settings.h"
#include "export/QExportDialog.h"
#include "export/office/Soffice.h"
#include "ui/ModalRecorder.h"

namespace {

// Qt's messages while it lives, from any thread.
class QtMessages {
public:
    QtMessages()
    {
        current_ = this;
        previous_ = qInstallMessageHandler(&QtMessages::handle);
    }
    ~QtMessages()
    {
        qInstallMessageHandler(previous_);
        current_ = nullptr;
    }
    QStringList containing(const QString& part) const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return lines_.filter(part);
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& text)
    {
        if (QtMessages* self = current_) {
            std::lock_guard<std::mutex> lock(self->mutex_);
            self->lines_ << text;
        }
        if (previous_)
            previous_(type, context, text);
    }

    static inline QtMessages* current_ = nullptr;
    static inline QtMessageHandler previous_ = nullptr;
    mutable std::mutex mutex_;
    QStringList lines_;
};

// What the dialog showed at one moment of a run.
struct Moment {
    QString text;  // the progress label
    int value = 0;
    int maximum = 0;
    bool exportEnabled = true;
    bool barShown = false;
};

}  // namespace

class OldStyleRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(office::findSoffice().isEmpty()) << "LibreOffice (soffice) is needed";
        exportfixture::openDatabase();
        ASSERT_TRUE(out.isValid());
        exportfixture::resetExportSettings(out.path());
        setIniValue(QStringLiteral("export_style"), 1);
        const int choice = exportfixture::typeId("选择题");
        for (int n = 1; n <= kQuestions; ++n)
            list.push_back(exportfixture::makeQuestion(n, choice, "m" + std::to_string(n)));
    }

    // Runs 导出 once, noting the dialog at each step of its bar and at each
    // message box.
    std::vector<Moment> run(QExportDialog& dialog)
    {
        std::vector<Moment> moments;
        const auto note = [&dialog, &moments] {
            moments.push_back({dialog.progressLabel()->text(), dialog.progressBar()->value(),
                               dialog.progressBar()->maximum(), dialog.exportButton()->isEnabled(),
                               dialog.progressBar()->isVisible()});
        };
        const QMetaObject::Connection noted = QObject::connect(dialog.progressBar(), &QProgressBar::valueChanged, note);
        ModalRecorder boxes;
        modal::Handler recorder;
        recorder = modal::setHandler([&](const modal::Request& request) {
            if (request.kind == modal::Kind::Message) {
                note();
                moments.back().text = QStringLiteral("box: ") + request.text;
            }
            return recorder(request);
        });
        dialog.clicked_create();
        modal::setHandler(recorder);
        QObject::disconnect(noted);
        return moments;
    }

    static constexpr int kQuestions = 60;
    QTemporaryDir out;
    std::vector<_detail_t> list;
};

// Both documents of 原题重做 and the one of 错题再现: 导出 stays greyed and
// the bar shows the questions written, one by one, until the last message;
// afterwards the dialog is as before. The answers' print runs where Qt takes
// its layout's timers: no "QBasicTimer can only be used with threads started
// with QThread" (nor any other such complaint) however many questions.
TEST_F(OldStyleRun, TheWorkShowsForItsWholeLengthAndQtHasNothingToSay)
{
    QtMessages messages;
    const AppContext* ctx = AppContext::instance();
    QExportDialog dialog(&list, ctx->grade, ctx->term, ctx->subject);
    dialog.show();
    EXPECT_TRUE(dialog.exportButton()->isEnabled());
    EXPECT_FALSE(dialog.progressBar()->isVisible());

    struct Case {
        int type;
        QStringList documents;  // the parts, in the order written
    };
    const Case cases[] = {
        {0, {QStringLiteral("题目"), QStringLiteral("答案与解析")}},
        {1, {QStringLiteral("错题再现")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        dialog.typeGroup()->button(c.type)->click();
        const std::vector<Moment> moments = run(dialog);
        ASSERT_FALSE(moments.empty());
        EXPECT_EQ(moments.back().text, QStringLiteral("box: 导出完成"));
        for (const Moment& m : moments) {
            EXPECT_FALSE(m.exportEnabled) << m.text.toStdString();
            EXPECT_TRUE(m.barShown) << m.text.toStdString();
        }
        for (const QString& part : c.documents) {
            std::vector<int> written;
            for (const Moment& m : moments) {
                if (m.text == QStringLiteral("正在导出") + part && m.maximum == kQuestions)
                    written.push_back(m.value);
            }
            ASSERT_FALSE(written.empty()) << part.toStdString();
            EXPECT_TRUE(std::is_sorted(written.begin(), written.end())) << part.toStdString();
            EXPECT_EQ(written.back(), kQuestions) << part.toStdString();
            if (part != QStringLiteral("答案与解析")) {
                // Typed question after question, each one counted.
                std::vector<int> each(kQuestions);
                std::iota(each.begin(), each.end(), 1);
                EXPECT_EQ(written, each) << part.toStdString();
            }
        }
        EXPECT_TRUE(dialog.exportButton()->isEnabled());
        EXPECT_FALSE(dialog.progressBar()->isVisible());
        EXPECT_FALSE(dialog.progressLabel()->isVisible());
    }
    const QStringList complaints =
        messages.containing(QStringLiteral("QBasicTimer")) + messages.containing(QStringLiteral("started with QThread"));
    EXPECT_TRUE(complaints.isEmpty()) << complaints.join(QLatin1Char('\n')).toStdString();
}
