/*
 * Tests the exact-search dialog and the move-to dialog against the fixture database that SetUp
 * opens before each test. The recorder `boxes` collects each message box the dialogs raise, so a
 * test can count them and read the last one's title and text. Search tests fill the dialog's
 * edits, press OK through `btn_OK_clicked` and read the parsed conditions back with
 * `getCondition`. The move test hides a subject in the database, reloads the shared context so the
 * dialog sees the change, and sets the subject visible again at its end.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QLineEdit>
#include <QTest>

#include "library/MoveSubject.h"
#include "library/QuestionFixture.h"
#include "library/SearchWidget.h"
#include "ui/ModalRecorder.h"
#include "ui/QMessageBoxBase.h"

namespace {

class SearchAndMove : public ::testing::Test {
protected:
    void SetUp() override { fixture::openDatabase(); }
    // One recorder serves the whole test, so its count grows across every OK press in that test
    // unless cleared.
    ModalRecorder boxes;
};

TEST_F(SearchAndMove, SearchDialogChecks)
{
    const QDate today = QDate::currentDate();
    // One row per check: the numbers typed, the start date as an offset from today, and either the
    // expected warning or the range the dialog should parse.
    struct Case {
        const char* from;
        const char* to;
        int startDays;        // start date = today + startDays, end date = today
        const char* message;  // nullptr: accepted
        int numberFrom;
        int numberTo;
    };
    // Worked values: " 2 " is trimmed to 2, "99999999999" is beyond an int and is expected as
    // INT_MAX, and an end of "8" with no start gives the range 0 to 0.
    const Case cases[] = {
        {"5", "", -365, "结束编号不能为空", 0, 0},
        {"0", "4", -365, "开始编号不正确", 0, 0},
        {"9", "3", -365, "开始编号不能大于结束编号", 0, 0},
        {"", "", 1, "起始日期不能大于结束日期", 0, 0},
        {"3", "3", -365, nullptr, 3, 3},
        {"", "8", -365, nullptr, 0, 0},  // an end without a start gives no range
        {" 2 ", "12", 0, nullptr, 2, 12},
        {"12", "99999999999", -365, nullptr, 12, std::numeric_limits<int>::max()},  // too long for an int
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message ? c.message : "accepted");
        // Cleared per case so that a count of 1 refers to this case's warning only.
        boxes.clear();
        SearchWidget dialog;
        dialog.startNumberEdit()->setText(QString::fromUtf8(c.from));
        dialog.endNumberEdit()->setText(QString::fromUtf8(c.to));
        dialog.startDateEdit()->setDate(today.addDays(c.startDays));
        dialog.endDateEdit()->setDate(today);
        dialog.btn_OK_clicked();
        // Outputs start at -1 and "x" so the checks show that getCondition wrote them; a refused
        // dialog is expected to give 0 and an empty date.
        int from = -1, to = -1, cls = -1, cause = -1, qtype = -1;
        std::string point = "x", source = "x", remark = "x", dateFrom, dateTo;
        dialog.getCondition(from, to, cls, point, cause, qtype, source, remark, dateFrom, dateTo);
        if (c.message) {
            ASSERT_EQ(boxes.count(), 1);
            EXPECT_EQ(boxes.last().title, QStringLiteral("提示"));
            EXPECT_EQ(boxes.last().text, QString::fromUtf8(c.message));
            // A refused check leaves the dialog's result at 0, not Accepted.
            EXPECT_EQ(dialog.result(), 0);
            EXPECT_EQ(from, 0);
            EXPECT_EQ(dateFrom, "");
        } else {
            EXPECT_EQ(boxes.count(), 0);
            EXPECT_EQ(dialog.result(), QDialog::Accepted);
            EXPECT_EQ(from, c.numberFrom);
            EXPECT_EQ(to, c.numberTo);
            EXPECT_EQ(dateFrom, today.addDays(c.startDays).toString(QStringLiteral("yyyy-MM-dd")).toStdString());
            EXPECT_EQ(dateTo, today.toString(QStringLiteral("yyyy-MM-dd")).toStdString());
        }
    }
}

TEST_F(SearchAndMove, SearchDialogDefaultsAndChoices)
{
    const AppContext* ctx = AppContext::instance();
    SearchWidget dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("精确查询"));
    EXPECT_EQ(dialog.startDateEdit()->date(), QDate::currentDate().addYears(-1));
    EXPECT_EQ(dialog.endDateEdit()->date(), QDate::currentDate());
    // One more than the classifications because of the leading "全部" entry.
    EXPECT_EQ(dialog.classificationBox()->count(), static_cast<int>(ctx->classifications.size()) + 1);
    EXPECT_EQ(dialog.classificationBox()->itemText(0), QStringLiteral("全部"));

    // Typing a start number copies it to the end; the validator refuses a leading 0.
    dialog.startNumberEdit()->setText(QStringLiteral("42"));
    EXPECT_EQ(dialog.endNumberEdit()->text(), QStringLiteral("42"));
    int pos = 0;
    QString zero = QStringLiteral("07");
    // validate takes a non-const string and position, hence the locals.
    EXPECT_EQ(dialog.startNumberEdit()->validator()->validate(zero, pos), QValidator::Invalid);

    // Boxes give the ids of the shown entries; blanks-only texts count as empty.
    ASSERT_GE(ctx->causes.size(), 2u);
    // Index 2 is expected to give causes[1].id: the shown entries sit one place after the list
    // they come from.
    dialog.causeBox()->setCurrentIndex(2);
    dialog.pointEdit()->setText(QStringLiteral("   "));
    // Runs of blanks inside collapse to one and the ends are trimmed, giving "期中 考试".
    dialog.sourceEdit()->setText(QStringLiteral("  期中   考试 "));
    dialog.btn_OK_clicked();
    int from, to, cls, cause, qtype;
    std::string point, source, remark, dateFrom, dateTo;
    dialog.getCondition(from, to, cls, point, cause, qtype, source, remark, dateFrom, dateTo);
    EXPECT_EQ(from, 42);
    EXPECT_EQ(to, 42);
    EXPECT_EQ(cls, 0);
    EXPECT_EQ(cause, ctx->causes[1].id);
    EXPECT_EQ(qtype, 0);
    EXPECT_EQ(point, "");
    EXPECT_EQ(source, "期中 考试");
    EXPECT_EQ(remark, "");
}

// The end number takes a copy of the start number as it is typed; going on
// to it by a click or by Tab selects the copy, so the number typed there
// replaces it ("200", not "100200").
TEST_F(SearchAndMove, EndNumberReplacesTheCopyOnTyping)
{
    SearchWidget dialog;
    dialog.show();
    // The edits get focus and key clicks only once the window is active; this waits up to 10
    // seconds.
    QApplication::setActiveWindow(&dialog);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog, 10000));
    QLineEdit* start = dialog.startNumberEdit();
    QLineEdit* end = dialog.endNumberEdit();
    struct Way {
        const char* name;
        std::function<void()> go;
    };
    const Way ways[] = {
        {"a click", [end] { QTest::mouseClick(end, Qt::LeftButton, {}, QPoint(end->width() - 4, end->height() / 2)); }},
        {"Tab", [start] { QTest::keyClick(start, Qt::Key_Tab); }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        // Each way starts with the focus back on the start field, emptied so typing "100" copies
        // into the end field again.
        start->setFocus(Qt::OtherFocusReason);
        start->clear();
        QTest::keyClicks(start, QStringLiteral("100"));
        ASSERT_EQ(end->text(), QStringLiteral("100"));
        way.go();
        ASSERT_TRUE(end->hasFocus());
        QTest::keyClicks(end, QStringLiteral("200"));
        EXPECT_EQ(end->text(), QStringLiteral("200"));
        EXPECT_EQ(start->text(), QStringLiteral("100"));
    }
    // A click into the field that already has the focus places the cursor.
    QTest::mouseClick(end, Qt::LeftButton, {}, QPoint(end->width() - 4, end->height() / 2));
    QTest::keyClicks(end, QStringLiteral("5"));
    EXPECT_EQ(end->text(), QStringLiteral("2005"));
}

TEST_F(SearchAndMove, MoveDialog)
{
    AppContext* ctx = AppContext::instance();
    ASSERT_GE(ctx->subjects.size(), 2u);

    // A hidden subject is not offered; every grade and term is.
    std::string err;
    // The last subject is hidden in the database, then the types are read again and handed to the
    // context so the dialog builds its boxes from the new list.
    _type_t hidden = ctx->subjects.back();
    hidden.state = 0;
    ASSERT_EQ(fixture::db()->updateType(hidden, err), 0) << err;
    std::map<int, _type_t> types;
    ASSERT_EQ(fixture::db()->getTypes(ctx->user.id, types, err), 0) << err;
    ctx->setBaseData(types);
    // Grades are the types of group 1, terms those of group 2.
    int grades = 0, terms = 0;
    for (const auto& [id, t] : types) {
        (void)id;
        grades += t.group == 1;
        terms += t.group == 2;
    }

    MoveSubject dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("移动到..."));
    EXPECT_EQ(dialog.gradeBox()->count(), grades);
    EXPECT_EQ(dialog.termBox()->count(), terms);
    EXPECT_EQ(dialog.subjectBox()->count(), static_cast<int>(ctx->subjects.size()));
    EXPECT_EQ(dialog.subjectBox()->findText(QString::fromUtf8(hidden.name.c_str())), -1);
    EXPECT_EQ(dialog.gradeBox()->currentText(), QString::fromUtf8(ctx->grade.name.c_str()));
    EXPECT_EQ(dialog.termBox()->currentText(), QString::fromUtf8(ctx->term.name.c_str()));
    EXPECT_EQ(dialog.subjectBox()->currentText(), QString::fromUtf8(ctx->subject.name.c_str()));

    // The boxes start at the current grade, term and subject, so OK here raises one warning and
    // the dialog is not accepted.
    dialog.btn_OK_clicked();
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.last().text, QStringLiteral("不能移动到当前年级、学期和科目"));
    EXPECT_EQ(dialog.result(), 0);

    // Another subject only: accepted, the target keeps grade and term.
    const int other = dialog.subjectBox()->currentIndex() == 0 ? 1 : 0;
    dialog.subjectBox()->setCurrentIndex(other);
    dialog.btn_OK_clicked();
    // Still one box: the accepted press raised none.
    EXPECT_EQ(boxes.count(), 1);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    int g = 0, t = 0, s = 0;
    dialog.getTarget(g, t, s);
    EXPECT_EQ(g, ctx->grade.id);
    EXPECT_EQ(t, ctx->term.id);
    EXPECT_EQ(s, ctx->subjects[other].id);

    // Visible again in the database, so later tests of the process find the subject.
    hidden.state = 1;
    ASSERT_EQ(fixture::db()->updateType(hidden, err), 0) << err;
}

}  // namespace
