// The metadata form: what it shows and hands back in both modes, the phrase
// menus and completion against the real phrase store, and the subject box
// telling the observers.

#include <QAbstractItemModel>
#include <QAction>
#include <QComboBox>
#include <QCompleter>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QSpinBox>
#include <QTest>

#include <functional>
#include <memory>

#include "capture/question/QTopicInfo.h"
#include "core/IObserver.h"
#include "question/FormFixture.h"
#include "question/Typing.h"

namespace {

// The user picks an entry of a base-data box (what activated(int) reports).
void choose(QComboBox* box, int index)
{
    // Setting the index alone does not emit activated(int), which Qt emits only on user
    // interaction, so the signal is raised by hand to reach the form's handlers for a user's
    // choice.
    box->setCurrentIndex(index);
    emit box->activated(index);
}

// One row of the table below: the form is built on the stock record, the row's actions play the
// user, and getData must return the record changed as the row says.
struct FormCase {
    const char* name;
    int mode;
    // Null leaves the fixture's record as it is.
    std::function<void(_detail_t&)> recordIn;     // changes to record()
    std::function<void(QTopicInfo&)> actions;     // what the user does
    // Applied to a copy of the record after recordIn. It is called for every row, so each row
    // needs one; an empty lambda means the record comes back unchanged.
    std::function<void(_detail_t&)> expectedOut;  // changes to the record in
    bool modified;
};

// gtest prints a parameter with this, so a failing row is named by its text rather than dumped as
// bytes.
void PrintTo(const FormCase& c, std::ostream* os)
{
    *os << c.name;
}

class Form : public FormTest, public ::testing::WithParamInterface<FormCase> {};

TEST_P(Form, HandsBackTheRecordAsEdited)
{
    const FormCase& c = GetParam();
    _detail_t in = record();
    if (c.recordIn)
        c.recordIn(in);
    // The form is opened on the edited record, so isModified below compares against that same
    // record.
    QTopicInfo form(nullptr, c.mode, &in);
    if (c.actions)
        c.actions(form);
    // Starting from `in`, a row lists only the fields that differ from what the form was given.
    _detail_t expected = in;
    c.expectedOut(expected);

    _detail_t out;
    form.getData(out);
    // Every field is compared except modify_date.
    EXPECT_EQ(out.id, expected.id);
    EXPECT_EQ(out.number, expected.number);
    EXPECT_EQ(out.subject, expected.subject);
    EXPECT_EQ(out.state, expected.state);
    EXPECT_EQ(out.times, expected.times);
    EXPECT_EQ(out.classification, expected.classification);
    EXPECT_EQ(out.cause, expected.cause);
    EXPECT_EQ(out.questiontype, expected.questiontype);
    EXPECT_EQ(out.score, expected.score);
    EXPECT_EQ(out.point, expected.point);
    EXPECT_EQ(out.source, expected.source);
    EXPECT_EQ(out.remark, expected.remark);
    EXPECT_EQ(out.detail_path, expected.detail_path);
    EXPECT_EQ(out.create_date, expected.create_date);
    EXPECT_EQ(form.isModified(in), c.modified);
}

// Called inside the row lambdas at test time, after the fixture is set up, not when the table is
// built.
const AppContext& c()
{
    return *AppContext::instance();
}

INSTANTIATE_TEST_SUITE_P(
    Table, Form,
    ::testing::Values(FormCase{"viewer shows the record as stored", QTopicInfo::ViewerMode, nullptr, nullptr,
                               [](_detail_t&) {}, false},
                      FormCase{"viewer keeps an id missing from its list", QTopicInfo::ViewerMode,
                               [](_detail_t& d) { d.classification = 987654; },
                               [](QTopicInfo& f) { EXPECT_EQ(f.classificationBox()->currentIndex(), -1); },
                               [](_detail_t&) {}, false},
                      FormCase{"viewer edits every field", QTopicInfo::ViewerMode, nullptr,
                               [](QTopicInfo& f) {
                                   // Index 0 of each box must map to entry 0 of the matching
                                   // context list, so the boxes are expected in the lists' order.
                                   choose(f.causeBox(), 0);
                                   choose(f.classificationBox(), 0);
                                   choose(f.questiontypeBox(), 0);
                                   f.scoreBox()->setValue(99);
                                   f.pointLine()->setText(QStringLiteral("it's"));
                                   // Backslashes, quotes, an apostrophe, Chinese text and an emoji
                                   // check that the text goes back unchanged.
                                   f.sourceLine()->setText(QStringLiteral("C:\\试卷\\\"期末\""));
                                   f.remarkLine()->setText(QStringLiteral("再看一遍 😀"));
                               },
                               [](_detail_t& d) {
                                   d.cause = c().causes[0].id;
                                   d.classification = c().classifications[0].id;
                                   d.questiontype = c().questiontypes[0].id;
                                   d.score = 99;
                                   d.point = "it's";
                                   d.source = "C:\\试卷\\\"期末\"";
                                   d.remark = "再看一遍 😀";
                               },
                               true},
                      FormCase{"viewer counts a mastery change", QTopicInfo::ViewerMode, nullptr,
                               [](QTopicInfo& f) { f.btn_mastered_clicked(); }, [](_detail_t& d) { d.state = 1; },
                               true},
                      FormCase{"wizard resets category, cause and test point", QTopicInfo::WizardMode, nullptr, nullptr,
                               [](_detail_t& d) {
                                   // In wizard mode the form ignores these fields of the record
                                   // and hands back the context's subject, the first entry of each
                                   // list, score 0 and empty texts. The id, number, state, times,
                                   // paths and dates of the record are kept.
                                   d.subject = c().subject.id;
                                   d.classification = c().classifications[0].id;
                                   d.cause = c().causes[0].id;
                                   d.questiontype = c().questiontypes[0].id;
                                   d.score = 0;
                                   d.point.clear();
                                   d.source.clear();
                                   d.remark.clear();
                               },
                               true},
                      FormCase{"wizard takes the chosen subject", QTopicInfo::WizardMode, nullptr,
                               [](QTopicInfo& f) {
                                   // This needs at least two subjects in the context; entry 1
                                   // becomes the record's subject.
                                   choose(f.subjectBox(), 1);
                                   f.pointLine()->setText(QStringLiteral("it's"));
                               },
                               [](_detail_t& d) {
                                   d.subject = c().subjects[1].id;
                                   d.classification = c().classifications[0].id;
                                   d.cause = c().causes[0].id;
                                   d.questiontype = c().questiontypes[0].id;
                                   d.score = 0;
                                   d.point = "it's";
                                   d.source.clear();
                                   d.remark.clear();
                               },
                               true}));

TEST_F(FormTest, ViewerIgnoresNumberAndDates)
{
    _detail_t in = record();
    QTopicInfo form(nullptr, QTopicInfo::ViewerMode, &in);
    _detail_t stored = in;
    // Number, dates and id are outside the comparison, so changing them all still counts as
    // unchanged.
    stored.number = 99;
    stored.create_date = "2020-01-01";
    stored.modify_date = "2020-01-02";
    stored.id = 1234;
    EXPECT_FALSE(form.isModified(stored));
    // One trailing space counts as a change, so the point text is compared exactly, without
    // trimming.
    stored.point += " ";
    EXPECT_TRUE(form.isModified(stored));
}

TEST_F(FormTest, WizardCarriesFieldsToTheNextQuestion)
{
    // Built without a record; setData supplies each question in turn.
    QTopicInfo form(nullptr, QTopicInfo::WizardMode);
    _detail_t first = record();
    form.setData(first);
    choose(form.subjectBox(), 1);
    choose(form.questiontypeBox(), 1);
    choose(form.causeBox(), 1);
    choose(form.classificationBox(), 1);
    form.scoreBox()->setValue(5);
    form.pointLine()->setText(QStringLiteral("点"));
    form.sourceLine()->setText(QStringLiteral("源"));
    form.remarkLine()->setText(QStringLiteral("注"));

    // After the second setData, the user's subject, type, score, source and remark carry over.
    // Cause and category go back to entry 0, the point is cleared, and detail_path comes from the
    // new record.
    _detail_t second = record();
    second.detail_path = "next";
    form.setData(second);
    _detail_t out;
    form.getData(out);
    EXPECT_EQ(out.subject, c().subjects[1].id);
    EXPECT_EQ(out.questiontype, c().questiontypes[1].id);
    EXPECT_EQ(out.score, 5);
    EXPECT_EQ(out.source, "源");
    EXPECT_EQ(out.remark, "注");
    EXPECT_EQ(out.cause, c().causes[0].id);
    EXPECT_EQ(out.classification, c().classifications[0].id);
    EXPECT_EQ(out.point, "");
    EXPECT_EQ(out.detail_path, "next");
}

TEST_F(FormTest, LinesRefuseTextBeyondTheirLength)
{
    QTopicInfo form(nullptr, QTopicInfo::WizardMode);
    // 120 UTF-16 units, more than any limit below.
    const QString longText(120, QChar(0x9898));
    const struct {
        QLineEdit* line;
        int max;
    } lines[] = {{form.pointLine(), 20}, {form.sourceLine(), 100}, {form.remarkLine(), 100}};
    for (const auto& l : lines) {
        // For the point line, 25 keys are typed and 20 characters are kept. setText on the next
        // line is cut to the same limit.
        QTest::keyClicks(l.line, QStringLiteral("x").repeated(l.max + 5));
        EXPECT_EQ(l.line->text().size(), l.max);
        l.line->setText(longText);
        EXPECT_EQ(l.line->text().size(), l.max);
    }
}

// ------------------------------------------------------------------ phrases

class Phrases : public FormTest {
protected:
    // The menu runner is static and outlives the form, so it is reset and later tests do not reach
    // a runner that refers to runMenu's locals.
    void TearDown() override { QTopicInfo::setMenuRunner(nullptr); }

    // Runs the phrase menu of a line, answering it with the entry `pick`
    // (-1: none); returns the texts it offered, as the menu draws them (no
    // entry has a shortcut mark).
    QStringList runMenu(QAction* action, int pick, int* runs = nullptr)
    {
        QStringList offered;
        QTopicInfo::setMenuRunner([&](QMenu& menu) -> QAction* {
            // Counts how often a menu is really run, which lets a test prove that no menu was
            // shown.
            if (runs)
                ++*runs;
            for (QAction* a : menu.actions()) {
                // iconText gives the entry as drawn, with "&&" read as one "&". The mnemonic check
                // fails for any entry that would underline a shortcut letter.
                offered << a->iconText();
                EXPECT_TRUE(QKeySequence::mnemonic(a->text()).isEmpty()) << a->text().toStdString();
            }
            // QList::value gives nullptr for an index out of range, so -1 answers as a dismissed
            // menu.
            return pick >= 0 ? menu.actions().value(pick) : nullptr;
        });
        // The runner is called from inside trigger(), so `offered` is filled when this returns.
        action->trigger();
        return offered;
    }

    static QStringList completions(QLineEdit* line)
    {
        QStringList list;
        QAbstractItemModel* model = line->completer()->model();
        // A missing model gives an empty list.
        for (int row = 0; model && row < model->rowCount(); ++row)
            list << model->index(row, 0).data().toString();
        return list;
    }
};

TEST_F(Phrases, MenuOffersTwentyMostUsedFirstAndReplacesTheLine)
{
    PhraseBook_db* store = PhraseBook_db::instance();
    // Phrase i is added i+1 times, so 来源24 is used 25 times and 来源0 once. The 20 most used run
    // from 来源24 down to 来源5.
    for (int i = 0; i < 25; ++i) {
        for (int n = 0; n <= i; ++n)
            store->add(QTopicInfo::SourcePhrase, "来源" + std::to_string(i));
    }
    // A phrase of another type, which the source menu must not list.
    store->add(QTopicInfo::PointPhrase, "不是来源");
    QTopicInfo form(nullptr, QTopicInfo::WizardMode);
    form.sourceLine()->setText(QStringLiteral("旧的文字"));
    // Entry 2 is 来源22, and it replaces the old text whole rather than being appended.
    const QStringList offered = runMenu(form.sourceAction(), 2);
    ASSERT_EQ(offered.size(), QTopicInfo::kMenuLimit);
    EXPECT_EQ(offered.first(), QStringLiteral("来源24"));
    EXPECT_EQ(offered.last(), QStringLiteral("来源5"));
    EXPECT_EQ(form.sourceLine()->text(), QStringLiteral("来源22"));

    runMenu(form.sourceAction(), -1);  // dismissed
    EXPECT_EQ(form.sourceLine()->text(), QStringLiteral("来源22"));
}

// A phrase with "&" shows as typed in the menu (no shortcut mark) and goes
// into the line as typed.
TEST_F(Phrases, AmpersandShowsAsTyped)
{
    PhraseBook_db* store = PhraseBook_db::instance();
    store->add(QTopicInfo::SourcePhrase, "A&B卷");
    store->add(QTopicInfo::SourcePhrase, "A&B卷");
    // Used once against twice for A&B卷, so it comes second. Picks 0 and 1 each put the phrase into
    // the line as typed.
    store->add(QTopicInfo::SourcePhrase, "&&双&");
    QTopicInfo form(nullptr, QTopicInfo::WizardMode);
    for (int pick : {0, 1}) {
        const QStringList shown = runMenu(form.sourceAction(), pick);
        EXPECT_EQ(shown, (QStringList{QStringLiteral("A&B卷"), QStringLiteral("&&双&")}));
        EXPECT_EQ(form.sourceLine()->text(), shown.value(pick));
    }
}

TEST_F(Phrases, EmptyStoreShowsNoMenu)
{
    QTopicInfo form(nullptr, QTopicInfo::WizardMode);
    int runs = 0;
    // With nothing stored, no line's action reaches the runner.
    for (QAction* action : {form.pointAction(), form.sourceAction(), form.remarkAction()})
        runMenu(action, 0, &runs);
    EXPECT_EQ(runs, 0);
}

TEST_F(Phrases, EachLineOffersItsOwnType)
{
    PhraseBook_db* store = PhraseBook_db::instance();
    store->add(QTopicInfo::PointPhrase, "点");
    store->add(QTopicInfo::SourcePhrase, "源");
    store->add(QTopicInfo::RemarkPhrase, "注");
    QTopicInfo form(nullptr, QTopicInfo::WizardMode);
    // Each menu lists only its line's type, and picking entry 0 fills that line.
    EXPECT_EQ(runMenu(form.pointAction(), 0), QStringList{QStringLiteral("点")});
    EXPECT_EQ(runMenu(form.sourceAction(), 0), QStringList{QStringLiteral("源")});
    EXPECT_EQ(runMenu(form.remarkAction(), 0), QStringList{QStringLiteral("注")});
    EXPECT_EQ(form.pointLine()->text(), QStringLiteral("点"));
    EXPECT_EQ(form.remarkLine()->text(), QStringLiteral("注"));
}

TEST_F(Phrases, TypingOffersStoredPhrasesContainingTheText)
{
    PhraseBook_db* store = PhraseBook_db::instance();
    store->add(QTopicInfo::RemarkPhrase, "xabcx");
    store->add(QTopicInfo::RemarkPhrase, "ABC again");
    store->add(QTopicInfo::RemarkPhrase, "ABC again");
    store->add(QTopicInfo::RemarkPhrase, "other");
    store->add(QTopicInfo::RemarkPhrase, "it's");
    store->add(QTopicInfo::RemarkPhrase, "路径\\含\"引号\" 😀");
    store->add(QTopicInfo::PointPhrase, "abc point");
    QTopicInfo form(nullptr, QTopicInfo::WizardMode);
    QLineEdit* line = form.remarkLine();

    // A case-insensitive substring match: "ABC again" was added twice and ranks first. "abc point"
    // is of another type, and duplicates appear once.
    typeText(line, QStringLiteral("abc"));
    EXPECT_EQ(completions(line), (QStringList{QStringLiteral("ABC again"), QStringLiteral("xabcx")}));
    EXPECT_EQ(line->completer()->completionMode(), QCompleter::UnfilteredPopupCompletion);
    EXPECT_EQ(line->completer()->caseSensitivity(), Qt::CaseInsensitive);

    // Blank text does not refresh the offers, so the last list stays.
    line->setText(QStringLiteral("   "));  // only spaces: the list stays
    EXPECT_EQ(completions(line), (QStringList{QStringLiteral("ABC again"), QStringLiteral("xabcx")}));

    // The apostrophe, backslash and quotes match literally.
    line->setText(QStringLiteral("it's"));
    EXPECT_EQ(completions(line), QStringList{QStringLiteral("it's")});
    line->setText(QStringLiteral("\\含\""));
    EXPECT_EQ(completions(line), QStringList{QStringLiteral("路径\\含\"引号\" 😀")});
}

// A phrase longer than the line takes is offered as far as the line takes
// it, in whole characters: the line counts UTF-16 units, so a phrase of
// characters of two units each is offered at half as many characters.
TEST_F(Phrases, AnOfferFitsTheLineInWholeCharacters)
{
    // A character outside the basic plane, two UTF-16 units.
    const QString clef = QString::fromUcs4(U"\U0001D11E");
    QTopicInfo form(nullptr, QTopicInfo::WizardMode);
    QLineEdit* line = form.pointLine();
    const int units = line->maxLength();
    // With more than 2 units the expected offer holds at least one whole character.
    ASSERT_GT(units, 2);
    // The phrase is 1 + 2·units units long. With a limit of 20 it is offered as "a" plus 9
    // characters, 19 units, since a tenth would need 21.
    PhraseBook_db::instance()->add(QTopicInfo::PointPhrase, ("a" + clef.repeated(units)).toStdString());
    typeText(line, QStringLiteral("a"));
    const QStringList offered = completions(line);
    ASSERT_EQ(offered.size(), 1);
    EXPECT_EQ(offered[0], QStringLiteral("a") + clef.repeated((units - 1) / 2));
}

// ---------------------------------------------------------------- observers

class Recorder : public IObserver {
public:
    // Each notify appends the name and the index to a log shared by reference, so the order across
    // observers shows. The log must outlive the recorder.
    explicit Recorder(std::vector<std::string>& log, std::string name) : log_(log), name_(std::move(name)) {}
    void notify(int index) override { log_.push_back(name_ + std::to_string(index)); }

private:
    std::vector<std::string>& log_;
    std::string name_;
};

TEST_F(FormTest, ChosenSubjectTellsEveryObserverInOrder)
{
    std::vector<std::string> log;
    Recorder mainWindow(log, "main:");
    Recorder other(log, "other:");
    // The main observer is read when a form is built, so clearing it afterwards leaves this form
    // notifying it while `later` is built without one.
    QTopicInfo::setMainObserver(&mainWindow);
    QTopicInfo form(nullptr, QTopicInfo::WizardMode);
    QTopicInfo::setMainObserver(nullptr);
    form.addObserver(&other);

    EXPECT_EQ(form.subjectBox()->count(), static_cast<int>(ctx()->subjects.size()));
    EXPECT_EQ(form.subjectBox()->currentIndex(), 0);
    // setData is not a user's choice, so it must notify nobody.
    form.setData(record());  // not a choice of the user
    EXPECT_TRUE(log.empty());

    choose(form.subjectBox(), 1);
    // The main observer is told before those added with addObserver.
    EXPECT_EQ(log, (std::vector<std::string>{"main:1", "other:1"}));

    QTopicInfo later(nullptr, QTopicInfo::WizardMode);  // no main observer installed
    choose(later.subjectBox(), 0);
    // `later` has no main observer and `other` was never added to it, so its choice logs nothing.
    EXPECT_EQ(log.size(), 2u);
}

}  // namespace
