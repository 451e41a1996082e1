// Stored texts far longer than any form takes (an older notebook, a restored
// archive): every place that shows one lays out its beginning only, the
// list's page reads no more than that, and the question opened keeps the
// whole text through a save that does not change it.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QSpinBox>
#include <QTableWidget>
#include <QTextDocumentFragment>

#include <sqlite3.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "capture/question/QTopicInfo.h"
#include "capture/viewer/QViewItem.h"
#include "core/PlainName.h"
#include "core/ShownText.h"
#include "library/ClearDetail.h"
#include "library/DetailcListWidget.h"
#include "library/MoveSubject.h"
#include "library/QuestionFixture.h"
#include "library/SearchWidget.h"
#include "library/StatisticsData.h"
#include "library/statisticsCause.h"
#include "library/statisticsImportNumber.h"
#include "library/statisticsPoint.h"
#include "library/statisticsState.h"
#include "library/statisticsSummary.h"
#include "ui/ModalRecorder.h"

namespace {

// "考点" over and over (three bytes a character) up to about `bytes`, then a
// mark at the end that no cut copy holds. By default a little under the
// 4 MiB a value may take.
std::string longText(const char* first, std::size_t bytes = (4u << 20) - (256u << 10))
{
    std::string text = first;
    while (text.size() < bytes)
        text += "考点";
    return text + "END";
}

constexpr std::size_t kSideBytes = 64u << 10;

const QString kMark = QStringLiteral("…");

// Stores value in the column as TEXT, or as a BLOB (as a stranger's
// database may hold it).
void setColumn(const char* table, const char* column, int id, const std::string& value, bool blob = false)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open("database/Lorvane.db", &db), SQLITE_OK);
    const std::string sql = std::string("UPDATE ") + table + " SET " + column + " = ? WHERE id = ?";
    sqlite3_stmt* stmt = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr), SQLITE_OK);
    if (blob)
        sqlite3_bind_blob(stmt, 1, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
    else
        sqlite3_bind_text(stmt, 1, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int(stmt, 2, id);
    EXPECT_EQ(sqlite3_step(stmt), SQLITE_DONE);
    sqlite3_finalize(stmt);
    sqlite3_close(db);
}

// A shown text: no longer than a stored text is ever shown, and a long
// stored text (beginning with `first`) shows its beginning and the mark.
void expectShownCut(const QString& shownText, const char* first, int max = shown::kChars)
{
    EXPECT_LE(shownText.size(), max + 1);
    EXPECT_TRUE(shownText.startsWith(QString::fromUtf8(first))) << shownText.left(40).toStdString();
    EXPECT_TRUE(shownText.endsWith(kMark)) << shownText.right(10).toStdString();
}

void reloadBaseData()
{
    std::map<int, _type_t> types;
    std::string err;
    ASSERT_EQ(fixture::db()->getTypes(AppContext::instance()->user.id, types, err), 0) << err;
    const int grade = AppContext::instance()->grade.id;
    const int term = AppContext::instance()->term.id;
    const int subject = AppContext::instance()->subject.id;
    AppContext* ctx = AppContext::instance();
    ctx->setBaseData(types);
    ctx->grade = types[grade];
    ctx->term = types[term];
    ctx->subject = types[subject];
}

class LongTexts : public ::testing::Test {
protected:
    void SetUp() override
    {
        fixture::openDatabase();
        fixture::clearQuestions();
        AppContext::instance()->state = -1;
    }
    void TearDown() override
    {
        // The database outlives the test: base-data names go back.
        for (const auto& [id, name] : renamed_)
            setColumn("type", "name", id, name);
        if (!renamed_.empty())
            reloadBaseData();
    }

    // Gives a base-data entry a long name (and the context its new names).
    void renameType(const _type_t& type, const std::string& name)
    {
        renamed_.emplace(type.id, type.name);
        setColumn("type", "name", type.id, name);
        reloadBaseData();
    }

    // One question of the current bucket whose point, source and remark are long.
    int addLongQuestion()
    {
        fixture::Question q;
        q.point = longText("长考点");
        q.source = longText("长来源", kSideBytes);
        q.remark = longText("长备注", kSideBytes);
        return fixture::addQuestion(q);
    }

    std::map<int, std::string> renamed_;
};

TEST_F(LongTexts, TheListShowsAndHoldsTheBeginningsOfItsPage)
{
    const int id = addLongQuestion();
    fixture::addQuestions(19, fixture::Question{0, 1, "勾股定理", "期中考试", "再看一遍", 0});
    DetailcListWidget list(nullptr, false);
    list.resize(1200, 700);
    list.show();
    list.loadData();
    list.show_detail();
    list.repaint();
    list.repaint();

    // The page's record holds what its cells show, marked as cut; the
    // others are whole.
    ASSERT_EQ(list.details().size(), 20u);
    const _detail_t& first = list.details()[0];
    EXPECT_EQ(first.id, id);
    EXPECT_TRUE(first.textsCut);
    for (const std::string* text : {&first.point, &first.source, &first.remark})
        EXPECT_LE(text->size(), shown::kHeadBytes);
    EXPECT_FALSE(list.details()[1].textsCut);
    EXPECT_EQ(list.details()[1].point, "勾股定理");

    QTableWidget* table = list.table();
    expectShownCut(table->item(0, 4)->text(), "长考点");
    expectShownCut(table->item(0, 8)->text(), "长来源");
    expectShownCut(table->item(0, 9)->text(), "长备注");
    EXPECT_EQ(table->item(1, 4)->text(), QStringLiteral("勾股定理"));

    // Every character the table's model holds: bounded by the page, not by
    // what is stored.
    int held = 0;
    for (int r = 0; r < table->rowCount(); ++r)
        for (int c = 0; c < table->columnCount(); ++c)
            if (const QTableWidgetItem* item = table->item(r, c))
                held += item->text().size() + item->toolTip().size();
    EXPECT_LT(held, 4 * (shown::kChars + 1) + 20 * 11 * 20);
}

TEST_F(LongTexts, AnExportReadsTheQuestionsWhole)
{
    const int id = addLongQuestion();
    DetailcListWidget list(nullptr, false);
    list.loadData();
    std::vector<_detail_t> page;
    std::string err;
    ASSERT_EQ(list.queryPage(0, page, err, DetailcListWidget::Texts::Whole), 0) << err;
    ASSERT_EQ(page.size(), 1u);
    EXPECT_FALSE(page[0].textsCut);
    EXPECT_EQ(page[0].point, longText("长考点"));
    _detail_t whole;
    ASSERT_EQ(fixture::db()->readDetail(id, whole, err), 0) << err;
    EXPECT_EQ(whole.remark, longText("长备注", kSideBytes));
}

// Each place that shows a stored text, with the texts it shows of one long
// stored value beginning with `first`.
TEST_F(LongTexts, EveryPlaceShowsTheBeginningOfALongStoredText)
{
    AppContext* ctx = AppContext::instance();
    ASSERT_FALSE(ctx->classifications.empty());
    ASSERT_FALSE(ctx->causes.empty());
    renameType(ctx->classifications.front(), longText("长类别"));
    renameType(ctx->causes.front(), longText("长原因"));
    ASSERT_GE(ctx->subjects.size(), 2u);
    renameType(ctx->subjects.at(1), longText("长科目"));
    addLongQuestion();
    ModalRecorder modals;

    struct Place {
        const char* name;
        const char* first;
        int max;
        std::function<QStringList()> texts;
    };
    const std::vector<Place> places = {
        {"精确查询, 类别", "长类别", shown::kChars,
         [] {
             SearchWidget search(nullptr);
             QStringList texts;
             for (QComboBox* box : search.findChildren<QComboBox*>())
                 for (int i = 0; i < box->count(); ++i)
                     if (box->itemText(i).startsWith(QStringLiteral("长类别")))
                         texts << box->itemText(i);
             return texts;
         }},
        {"易错考点, list and tip", "长考点", shown::kChars,
         [] {
             statisticsPoint page(nullptr);
             page.doWork();
             auto* list = page.findChild<QListWidget*>();
             QStringList texts;
             for (int i = 0; list && i < list->count(); ++i)
                 texts << list->item(i)->text()
                       << QTextDocumentFragment::fromHtml(list->item(i)->toolTip()).toPlainText();
             // The page's question list found the question by its point.
             auto* questions = page.findChild<QTableWidget*>();
             if (questions && questions->item(0, 4))
                 texts << questions->item(0, 4)->text();
             return texts;
         }},
        {"移动到..., 科目", "长科目", shown::kChars,
         [] {
             MoveSubject move(nullptr);
             QStringList texts;
             for (QComboBox* box : move.findChildren<QComboBox*>())
                 for (int i = 0; i < box->count(); ++i)
                     if (box->itemText(i).size() > 100)
                         texts << box->itemText(i);
             return texts;
         }},
        {"错误原因, chart label", "长原因", shown::kChartChars,
         [ctx] {
             const std::vector<statistics::Sector> sectors = statistics::causeSectors({{ctx->causes.front().name, 3}});
             return QStringList{QString::fromStdString(sectors.front().label)};
         }},
        {"question form, 类别 box and 考点 line", "长类别", shown::kChars,
         [ctx] {
             QTopicInfo form(nullptr, QTopicInfo::ViewerMode);
             QStringList texts;
             for (int i = 0; i < form.classificationBox()->count(); ++i)
                 if (form.classificationBox()->itemText(i).startsWith(QStringLiteral("长类别")))
                     texts << form.classificationBox()->itemText(i);
             _detail_t d;
             d.point = longText("长类别");  // the same beginning: one table row
             form.setData(d);
             // A field shows no mark: its text is what a save keeps.
             texts << form.pointLine()->text() + kMark;
             return texts;
         }},
    };
    for (const Place& place : places) {
        SCOPED_TRACE(place.name);
        const QStringList texts = place.texts();
        ASSERT_FALSE(texts.isEmpty());
        for (const QString& text : texts) {
            if (text.isEmpty())
                continue;  // a tip may be left out
            expectShownCut(text, place.first, place.max);
        }
    }
}

TEST_F(LongTexts, CleaningShowsTheBeginningOfALongGradeName)
{
    AppContext* ctx = AppContext::instance();
    _type_t other;
    for (const auto& [id, type] : ctx->types)
        if (type.group == 1 && id != ctx->grade.id)
            other = type;
    ASSERT_NE(other.id, 0);
    renameType(other, longText("长年级"));
    ClearDetail dialog({{other.id, ctx->term.id, 1}});
    expectShownCut(dialog.table()->item(0, 0)->text(), "长年级");
}

TEST_F(LongTexts, TheQuestionOpenedFromThePageKeepsItsTextsWholeThroughASave)
{
    const int id = addLongQuestion();
    DetailcListWidget list(nullptr, false);
    list.loadData();
    std::vector<_detail_t> page = list.details();
    ASSERT_TRUE(page.at(0).textsCut);

    ModalRecorder modals;
    modals.setAnswer(1);  // 是: save
    QViewItem viewer(page, 0);
    // The record is read whole; the fields show as much as a field shows.
    EXPECT_EQ(page[0].point, longText("长考点"));
    EXPECT_FALSE(page[0].textsCut);
    EXPECT_EQ(viewer.form()->pointLine()->text().size(), shown::kChars);
    EXPECT_EQ(viewer.form()->sourceLine()->text().size(), shown::kChars);
    EXPECT_TRUE(viewer.form()->pointLine()->text().startsWith(QStringLiteral("长考点")));

    // Only the score changes: the texts are saved as they are stored.
    viewer.form()->scoreBox()->setValue(7);
    viewer.buttonClicked(2);
    _detail_t stored;
    std::string err;
    ASSERT_EQ(fixture::db()->readDetail(id, stored, err), 0) << err;
    EXPECT_EQ(stored.score, 7);
    EXPECT_EQ(stored.point, longText("长考点"));
    EXPECT_EQ(stored.source, longText("长来源", kSideBytes));
    EXPECT_EQ(stored.remark, longText("长备注", kSideBytes));

    // An edited text replaces the stored one.
    viewer.form()->remarkLine()->setText(QStringLiteral("改过"));
    viewer.buttonClicked(2);
    ASSERT_EQ(fixture::db()->readDetail(id, stored, err), 0) << err;
    EXPECT_EQ(stored.remark, "改过");
    EXPECT_EQ(stored.point, longText("长考点"));
}

// Values that are no UTF-8 text: SQLite counts a lead byte and the 100,000
// continuation bytes after it as one character, and a BLOB in bytes. The
// page still reads a bounded beginning of each, marks the record, and its
// cells show that beginning with "…".
TEST_F(LongTexts, ThePageBoundsAndMarksValuesThatAreNoText)
{
    const std::string continuation(100000, '\x80');
    const int id = fixture::addQuestion(fixture::Question{0, 1, "勾股定理", "期中考试", "再看一遍", 0});
    setColumn("detail", "point", id, "\xE4" + continuation);
    setColumn("detail", "source", id, "\xE4" + continuation, true);
    setColumn("detail", "remark", id, longText("长备注", kSideBytes), true);
    DetailcListWidget list(nullptr, false);
    list.loadData();
    list.show_detail();

    ASSERT_EQ(list.details().size(), 1u);
    const _detail_t& record = list.details()[0];
    EXPECT_TRUE(record.textsCut);
    for (const std::string* text : {&record.point, &record.source, &record.remark})
        EXPECT_LE(text->size(), shown::kHeadBytes);
    QTableWidget* table = list.table();
    for (int column : {4, 8, 9}) {
        const QString cell = table->item(0, column)->text();
        EXPECT_LE(cell.size(), shown::kChars + 1) << column;
        EXPECT_TRUE(cell.endsWith(kMark)) << column;
    }
    EXPECT_TRUE(table->item(0, 9)->text().startsWith(QStringLiteral("长备注")));
}

}  // namespace

namespace {

// Stored texts longer than a field shows, cut where counts in characters,
// in UTF-16 units and in what a reader sees as one character disagree.
struct StoredText {
    const char* name;
    std::string text;
};

std::string repeated(const char* piece, int times)
{
    std::string text;
    for (int i = 0; i < times; ++i)
        text += piece;
    return text;
}

std::vector<StoredText> storedTexts()
{
    return {
        {"BMP only", repeated("考", 300)},
        {"300 x U+1D11E", repeated("\xF0\x9D\x84\x9E", 300)},
        {"one surrogate pair, then 299 letters", "\xF0\x9D\x84\x9E" + std::string(299, 'a')},
        {"a combining mark at the cut", std::string(shown::kChars - 1, 'a') + "e\xCC\x81" + std::string(40, 'b')},
    };
}

}  // namespace

// A form given a stored text and left alone hands it back whole and calls
// nothing modified, whatever the characters of its shown beginning.
TEST_F(LongTexts, AnUntouchedFormHandsBackEveryStoredTextWhole)
{
    for (const StoredText& stored : storedTexts()) {
        SCOPED_TRACE(stored.name);
        _detail_t d;
        d.point = stored.text;
        d.source = stored.text + "来源";
        d.remark = stored.text + "备注";
        QTopicInfo form(nullptr, QTopicInfo::ViewerMode);
        form.setData(d);
        EXPECT_LT(form.pointLine()->text().size(), static_cast<int>(stored.text.size()));
        EXPECT_FALSE(form.isModified(d));
        _detail_t back;
        form.getData(back);
        EXPECT_TRUE(back.point == d.point);
        EXPECT_TRUE(back.source == d.source);
        EXPECT_TRUE(back.remark == d.remark);

        // An edit and its undoing: the stored text again, not the edit.
        const QString shownRemark = form.remarkLine()->text();
        form.remarkLine()->setText(shownRemark.left(10));
        EXPECT_TRUE(form.isModified(d));
        form.remarkLine()->setText(shownRemark);
        EXPECT_FALSE(form.isModified(d));
        form.getData(back);
        EXPECT_TRUE(back.remark == d.remark);
    }
}

// The viewer opened on such a question and left asks nothing and writes
// nothing; a save of the score alone keeps the stored bytes.
TEST_F(LongTexts, TheViewerKeepsEveryStoredTextThroughLeavingAndAScoreSave)
{
    for (const StoredText& text : storedTexts()) {
        SCOPED_TRACE(text.name);
        fixture::clearQuestions();
        fixture::Question q;
        q.point = text.text;
        q.source = text.text + "来源";
        q.remark = text.text + "备注";
        const int id = fixture::addQuestion(q);
        fixture::addQuestion(fixture::Question{0, 1, "勾股定理", "期中考试", "再看一遍", 0});
        DetailcListWidget list(nullptr, false);
        list.loadData();
        std::vector<_detail_t> page = list.details();
        ASSERT_EQ(page.size(), 2u);
        const int row = page[0].id == id ? 0 : 1;
        ASSERT_EQ(page[static_cast<size_t>(row)].id, id);

        ModalRecorder modals;
        modals.setAnswer(1);  // 是, were it asked
        QViewItem viewer(page, row);
        viewer.buttonClicked(1 - row);  // to the other question
        viewer.buttonClicked(row);      // and back
        EXPECT_EQ(modals.count(), 0) << modals.last().text.toStdString();

        _detail_t stored;
        std::string err;
        viewer.form()->scoreBox()->setValue(9);
        viewer.buttonClicked(2);  // 保存修改
        ASSERT_EQ(fixture::db()->readDetail(id, stored, err), 0) << err;
        EXPECT_EQ(stored.score, 9);
        EXPECT_TRUE(stored.point == q.point) << stored.point.size() << " of " << q.point.size() << " bytes";
        EXPECT_TRUE(stored.source == q.source);
        EXPECT_TRUE(stored.remark == q.remark);
    }
}

// A row whose texts together pass 4 MiB, as earlier versions let them in:
// every change the pupil makes to it is saved, and its texts stay byte for
// byte.
TEST_F(LongTexts, ARowOfLongTextsTakesEveryChange)
{
    constexpr std::size_t kTextBytes = 1400 * 1000;
    fixture::Question q;
    q.point = longText("长考点", kTextBytes);
    q.source = longText("长来源", kTextBytes);
    q.remark = longText("长备注", kTextBytes);
    const int id = fixture::addQuestion(q);
    auto expectWhole = [&](int subject) {
        _detail_t stored;
        std::string err;
        EXPECT_EQ(fixture::db()->readDetail(id, stored, err), 0) << err;
        EXPECT_EQ(stored.subject, subject);
        EXPECT_TRUE(stored.point == q.point);
        EXPECT_TRUE(stored.source == q.source);
        EXPECT_TRUE(stored.remark == q.remark);
        return stored;
    };
    ModalRecorder modals;
    AppContext* ctx = AppContext::instance();
    {
        DetailcListWidget list(nullptr, false);
        list.loadData();
        std::vector<_detail_t> page = list.details();
        QViewItem viewer(page, 0);
        viewer.form()->scoreBox()->setValue(8);
        viewer.buttonClicked(2);  // 保存修改
        ASSERT_EQ(modals.count(), 1) << "题目已修改，是否保存？ only";
        EXPECT_EQ(expectWhole(ctx->subject.id).score, 8);
    }

    DetailcListWidget list(nullptr, false);
    list.loadData();
    list.show_detail();
    list.table()->selectRow(0);
    list.menu_mastered_triggered();  // 设置为已掌握
    EXPECT_EQ(expectWhole(ctx->subject.id).state, 1);

    const int target = ctx->subjects.at(1).id;
    modals.onDialog([](QDialog& d) {
        dynamic_cast<MoveSubject&>(d).subjectBox()->setCurrentIndex(1);
        return 1;
    });
    list.table()->selectRow(0);
    list.menu_move_triggered();  // 移动到...
    expectWhole(target);
    for (const modal::Request& box : modals.boxes())
        EXPECT_EQ(box.messageKind, 1) << "questions only, no failure: " << box.text.toStdString();
}

// A test point of a value's whole length: every statistics page reads it.
TEST_F(LongTexts, TheStatisticsReadATestPointOfTheWholeValueBound)
{
    std::string point(valuebound::kMaxValueBytes - 1, 'x');
    point.replace(0, 9, "长考点");
    fixture::Question q;
    q.point = point;
    fixture::addQuestion(q);
    fixture::addQuestion(q);
    ModalRecorder modals;
    statisticsPoint points(nullptr);
    points.doWork();
    statisticsCause causes(nullptr);
    causes.doWork();
    statisticsState states(nullptr);
    states.doWork();
    statisticsImportNumber added(nullptr);
    added.doWork();
    EXPECT_EQ(modals.count(), 0) << modals.last().text.toStdString();
    auto* list = points.findChild<QListWidget*>();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), 1);
    expectShownCut(list->item(0)->text(), "长考点");
}
