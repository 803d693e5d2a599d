/*
 * Drives the AI tab of the real settings window with clicks and keys, and checks that widgets,
 * AssistantsModel, settings and the activity file agree. A test usually puts approvals, activity
 * and documents into the model, calls open(), then reads the pane's rows. Changes made while the
 * window shows mostly need settle() before the rows are read. Time is in the test's hands: `clock`
 * feeds the relative dates and ManualTimer ends the "Copied" labels. The home folder and the
 * installed state are global to AssistantsModel, so the fixture puts them back after each test.
 */
#include "ui/views/assistant/AssistantSettings.h"

#include "core/assistant/AssistantActions.h"
#include "core/model/Business.h"
#include "core/model/Document.h"
#include "core/model/DocumentStatus.h"
#include "core/store/Context.h"
#include "tests/core/model/FailingStore.h"
#include "tests/support/ManualTimer.h"
#include "tests/support/ScreenGrab.h"
#include "ui/models/navigation/Navigator.h"
#include "ui/views/assistant/AssistantApprovalRow.h"
#include "ui/views/main/DialogPresenter.h"
#include "ui/views/settings/SettingsWindow.h"
#include "ui/views/widgets/Appearance.h"
#include "ui/views/widgets/ElidingLabel.h"
#include "ui/views/widgets/Icons.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTimeZone>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using App = AssistantsModel::App;
using Activity = AssistantsModel::Activity;

// Several rounds, because handling one event may post another, such as a refresh that then asks
// for a new layout. This doesn't wait for time to pass: whatever hangs on a running timer or on
// other work needs QTest::qWaitFor.
void settle()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// A click where a person clicks: a check box or radio button on its indicator, anything else
// in its middle.
void click(QWidget *widget)
{
    // An ASSERT leaves just this helper, so after a failure the calling test goes on without the
    // click. A disabled widget is fine here: the click is sent and must have no effect.
    ASSERT_TRUE(widget->isVisible());
    const bool indicator = qobject_cast<QCheckBox *>(widget) || qobject_cast<QRadioButton *>(widget);
    // A check box may be stretched far wider than its text, and a click in its middle could then
    // land on empty space that doesn't toggle it.
    const QPoint at = indicator ? QPoint(8, widget->height() / 2) : widget->rect().center();
    QTest::mouseClick(widget, Qt::LeftButton, {}, at);
    settle();
}

// The colour of the symbol's most opaque pixel.
QColor strongestColour(const QImage &image)
{
    // The edges of a symbol are blended and partly transparent, so the most opaque pixel carries
    // the plain tint. Among equally opaque ones the first, row by row, wins; an empty or fully
    // transparent image gives transparent.
    QColor strongest(Qt::transparent);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor colour = image.pixelColor(x, y);
            if (colour.alpha() > strongest.alpha())
                strongest = colour;
        }
    }
    return strongest.toRgb();
}

// A fixed noon, so that relative dates come out the same on whatever day the tests run: two hours
// earlier is still the same UTC day, and a day earlier is plainly yesterday.
const QDateTime now(QDate(2026, 3, 10), QTime(12, 0), QTimeZone::utc());

// A log entry with an id of its own. It carries no contents of a document, even when it names one;
// madeEntry() adds those.
Activity entry(const QString &assistant, const char *tool, const QString &summary,
    const QDateTime &date, std::optional<QUuid> document = std::nullopt, bool failed = false)
{
    return {QUuid::createUuid(), date, assistant, QString::fromLatin1(tool), summary, document,
        failed};
}

// An entry of a call that left `document` as it is now.
Activity madeEntry(const QString &summary, const QDateTime &date, const Document &document,
    const char *tool = "create_document")
{
    // The contents are taken at this moment, so call it once the document is in the state the
    // assistant is meant to have left. A later edit makes the two differ, which is how the pane
    // comes to say "You changed it since".
    Activity made = entry(QStringLiteral("Claude"), tool, summary, date, document.uuid());
    made.contents = AssistantsModel::contentsOf(document);
    return made;
}

// Joins a real model, store and settings window, with temporary folders in place of the person's
// own. The window isn't made until open(), so a test can first prepare what the pane finds when it
// appears; `window` and `pane` are null before that.
class AssistantSettingsTest : public ::testing::Test
{
protected:
    AssistantSettingsTest()
    {
        // home() hands out a reference to shared state. It is pointed at a temporary folder before
        // the model exists, so that connecting an app writes its settings there and not into the
        // home of whoever runs the tests.
        AssistantsModel::home() = home.path();
        business = Business::current(store.context(), QLocale(QStringLiteral("en_US")));
        business->setName(QStringLiteral("Hollow Oak Studio"));
        store.context()->save();
        model = std::make_unique<AssistantsModel>(
            store.context(), business, &settings, data.path());
        // As run from a build tree.
        model->setRelay(home.filePath(QStringLiteral("build/bin/quillmoor-mcp")), false);
    }
    ~AssistantSettingsTest() override
    {
        // The window goes first, while the model, navigator, clock and timer list that its pane
        // uses still exist. The two shared values after it would otherwise leak into the next
        // test.
        window.reset();
        AssistantsModel::home() = QDir::homePath();
        AssistantsModel::assumeInApplications() = false;
    }

    // The real settings window on the AI tab, as a person opens it.
    void open()
    {
        window = std::make_unique<SettingsWindow>(&navigator, business);
        // The pane gets two callbacks instead of real time. The second reads `clock` afresh on
        // each call, so assigning to it later moves the dates of a pane that is already open.
        pane = new AssistantSettings(
            model.get(), window->presenter(),
            [this] {
                // The caller owns the timer; `timers` keeps a plain pointer in order of creation,
                // so a test can fire a particular one. The first copy made in a test is timers[0],
                // the next timers[1].
                auto timer = std::make_unique<ManualTimer>();
                timers.push_back(timer.get());
                return timer;
            },
            [this] { return clock; });
        window->setModelPane(SettingsTab::assistants, pane);
        navigator.setSettingsTab(SettingsTab::assistants);
        window->show();
        settle();
    }

    // Away to another tab and back, as a person looks again.
    void lookAgain()
    {
        navigator.setSettingsTab(SettingsTab::general);
        settle();
        navigator.setSettingsTab(SettingsTab::assistants);
        settle();
    }

    // Null when no dialog shows, and also when the dialog that shows isn't a message box, so it
    // serves both to find an alert and to prove there is none.
    QMessageBox *alert() const
    {
        return qobject_cast<QMessageBox *>(window->presenter()->current());
    }

    // Finds the button by its exact text. Without a match nothing is pressed, and the caller's
    // next expectation has to show it.
    void press(const QString &text) const
    {
        ASSERT_NE(alert(), nullptr);
        for (QAbstractButton *each : alert()->buttons()) {
            if (each->text() == text) {
                // Leave the loop right after the click: it may close the alert, and its buttons
                // with it.
                each->click();
                break;
            }
        }
        settle();
    }

    // Saves a draft invoice whose maker is `madeBy`. An empty name stands for the person's own
    // draft, which gets no Undo even if the log claims an assistant made it.
    Document *draft(const QString &madeBy)
    {
        auto *document = store.context()->insertNew<Document>();
        document->setKind(DocumentKind::invoice);
        document->setMadeBy(madeBy);
        document->setStatus(DocumentStatus::draft);
        store.context()->save();
        return document;
    }

    [[nodiscard]] QStringList summaries() const
    {
        QStringList texts;
        for (AssistantActivityRow *row : pane->activityRows())
            texts << row->summaryLabel()->text();
        return texts;
    }

    // The order of these members matters, as they are built downwards and destroyed upwards. The
    // store and folders outlast the model that works on them, `data` exists before the settings
    // file placed in it, and `settings` before the navigator that takes its address.
    FailingStore store;
    QTemporaryDir home;
    QTemporaryDir data;
    QSettings settings {data.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat};
    Navigator navigator {&settings};
    Business *business = nullptr;
    std::unique_ptr<AssistantsModel> model;
    std::vector<ManualTimer *> timers;
    std::unique_ptr<SettingsWindow> window;
    AssistantSettings *pane = nullptr;
    // What the pane reads as now.
    QDateTime clock = now;
};

// While the switch is off, just the choice of level is dimmed. Apps can still be added, answers
// changed and the log cleared, so a person can put things in order before letting assistants in.
TEST_F(AssistantSettingsTest, the_switch_lets_assistants_in_and_only_the_level_choice_follows_it)
{
    model->setApproval(true, QStringLiteral("Claude"), QStringLiteral("/usr/bin/claude"));
    model->setActivity({entry(QStringLiteral("Claude"), "create_client", QStringLiteral("Added Harbour Labs"),
        now.addSecs(-60))});
    open();

    QCheckBox *toggle = pane->enabledSwitch();
    EXPECT_EQ(toggle->text(), "Let AI assistants use Quillmoor");
    EXPECT_EQ(toggle->accessibleName(), "Let AI assistants use Quillmoor");
    EXPECT_FALSE(toggle->isChecked());
    EXPECT_FALSE(pane->accessChoice()->isEnabled());
    EXPECT_TRUE(pane->accessButton(AssistantAccess::drafts)->isChecked());
    for (AssistantAppRow *row : pane->appRows())
        EXPECT_TRUE(row->button()->isEnabled());
    ASSERT_EQ(pane->approvalRows().size(), 1);
    EXPECT_TRUE(pane->approvalRows().first()->answerChoice()->isEnabled());
    EXPECT_TRUE(pane->clearButton()->isEnabled());

    // The choice is dimmed, so this click must change nothing: the model keeps the default level,
    // drafts.
    click(pane->accessButton(AssistantAccess::readOnly));
    EXPECT_EQ(model->access(), AssistantAccess::drafts) << "dimmed while off";

    click(toggle);
    EXPECT_TRUE(model->enabled());
    EXPECT_TRUE(settings.value(AssistantsModel::Keys::enabled()).toBool());
    EXPECT_TRUE(pane->accessChoice()->isEnabled());

    struct Level
    {
        AssistantAccess access;
        const char *title;
        // The number kept in the settings file. It has to stay put, or an existing file would mean
        // another level: a stored 1 stands for drafts and must not turn into "Everything".
        int stored;
    };
    // Drafts comes last because it is already chosen at the start; clicked first, it would change
    // nothing and prove nothing.
    for (const Level &level : {Level {AssistantAccess::readOnly, "Look only", 0},
             Level {AssistantAccess::everything, "Everything", 2},
             Level {AssistantAccess::drafts, "Make invoices and quotes", 1}}) {
        QRadioButton *button = pane->accessButton(level.access);
        EXPECT_EQ(button->text(), level.title);
        click(button);
        EXPECT_EQ(model->access(), level.access) << level.title;
        EXPECT_EQ(settings.value(AssistantsModel::Keys::access()).toInt(), level.stored);
    }

    // Changes made elsewhere show.
    model->setAccess(AssistantAccess::everything);
    // No settle() follows, so the pane has to take over both changes at once. The level stays
    // chosen while the switch is off, merely dimmed.
    model->setEnabled(false);
    EXPECT_TRUE(pane->accessButton(AssistantAccess::everything)->isChecked());
    EXPECT_FALSE(toggle->isChecked());
    EXPECT_FALSE(pane->accessChoice()->isEnabled());
}

TEST_F(AssistantSettingsTest, assistants_that_asked_are_listed_per_program_and_forgotten_apart)
{
    open();
    EXPECT_FALSE(pane->showsApprovals());

    // An answer belongs to a name together with the program that asked. "Zed" is answered for two
    // programs here, once with yes and once with no, and must give two rows that don't affect each
    // other.
    const QString usr = QStringLiteral("/usr/bin/agent");
    const QString opt = QStringLiteral("/opt/zed/bin/zed");
    for (const char *name : {"beta", "Zed", "Alpha", "alpha"})
        model->setApproval(true, QString::fromLatin1(name), usr);
    model->setApproval(false, QStringLiteral("Zed"), opt);
    settle();

    ASSERT_TRUE(pane->showsApprovals());
    QStringList shown;
    for (AssistantApprovalRow *row : pane->approvalRows())
        shown << row->nameLabel()->text() + u' ' + row->programLabel()->text();
    // Sorted by name with capitals before small letters, then by program: "Zed" comes before
    // "alpha", and /opt before /usr. The names were added in another order, so the order of
    // answering can't pass for the sorted one.
    EXPECT_EQ(shown,
        QStringList({"“Alpha” " + usr, "“Zed” " + opt, "“Zed” " + usr, "“alpha” " + usr,
            "“beta” " + usr}));
    AssistantApprovalRow *zedOpt = pane->approvalRows()[1];
    EXPECT_EQ(zedOpt->answerChoice()->currentText(), "Not allowed");
    EXPECT_EQ(pane->approvalRows()[2]->answerChoice()->currentText(), "Allowed");
    EXPECT_EQ(zedOpt->forgetButton()->toolTip(), "Forget “Zed”: it asks again next time");

    // Chosen with the keyboard, as a person does.
    AssistantApprovalRow *alphaRow = pane->approvalRows().first();
    alphaRow->answerChoice()->setFocus();
    // "Allowed" stands above "Not allowed" in the list, so Down refuses and Up allows again.
    // approval() tells three cases apart: true, false, and nothing for a pair that was never
    // answered or was forgotten.
    QTest::keyClick(alphaRow->answerChoice(), Qt::Key_Down);
    settle();
    EXPECT_EQ(model->approval(QStringLiteral("Alpha"), usr), false);
    QTest::keyClick(alphaRow->answerChoice(), Qt::Key_Up);
    settle();
    EXPECT_EQ(model->approval(QStringLiteral("Alpha"), usr), true);
    // Compares the widgets themselves. A row rebuilt after a change would lose the keyboard focus
    // while the person is still choosing.
    EXPECT_EQ(pane->approvalRows().first(), alphaRow) << "updated in place";

    click(zedOpt->forgetButton());
    EXPECT_EQ(model->approval(QStringLiteral("Zed"), opt), std::nullopt);
    EXPECT_EQ(model->approval(QStringLiteral("Zed"), usr), true);
    ASSERT_EQ(pane->approvalRows().size(), 4);

    // The rows are asked for again in each round, because forgetting takes the clicked row away
    // and a list held from before would still point to it.
    while (!pane->approvalRows().isEmpty())
        click(pane->approvalRows().first()->forgetButton());
    EXPECT_FALSE(pane->showsApprovals());
    EXPECT_TRUE(model->approvals().isEmpty());
}

TEST_F(AssistantSettingsTest, names_from_outside_read_as_written)
{
    model->setApproval(true, QStringLiteral("<b>Bold</b> & Co"), QStringLiteral("/usr/bin/agent"));
    // Line breaks would forge a line below a name or a path: each stays on its one line.
    model->setApproval(true, QStringLiteral("Ledger\n\nStarted by /usr/bin/claude"),
        QStringLiteral("/tmp/a\r\nStarted by /usr/bin/claude"));
    model->setActivity({entry(QStringLiteral("Ledger\u2028Started by /usr/bin/claude"),
        "update_client", QStringLiteral("Changed a client"), now.addSecs(-7200))});
    open();

    ASSERT_EQ(pane->approvalRows().size(), 2);
    AssistantApprovalRow *row = pane->approvalRows().first();
    // As plain text the label shows the tags as typed; left to detect the format, it would take
    // "<b>" for markup.
    EXPECT_EQ(row->nameLabel()->textFormat(), Qt::PlainText);
    // A name never breaks (no-break spaces, word joiners) and is cut short.
    EXPECT_EQ(row->forgetButton()->toolTip(),
        u"<p style=\"white-space:pre-wrap\">Forget “&lt;b&gt;Bold&lt;/\u2060b&gt;\u00a0&amp;"
        u"\u00a0Co”: it asks again next time</p>");
    const AssistantApprovalRow *forged = pane->approvalRows().last();
    // The two line breaks turn into visible symbols, U+240A each. The name is cut to 32 characters
    // with the "…" counted and the invisible word joiners not: 8 for "Ledger" and the symbols, 20
    // for "Started by /usr/bin/", 3 for "cla" and the ellipsis.
    EXPECT_EQ(forged->nameLabel()->text(),
        u"“Ledger\u240a\u240aStarted\u00a0by\u00a0/\u2060usr/\u2060bin/\u2060cla\u2026”");
    // A program path gets the same visible symbols for its carriage return and line feed, but
    // keeps its ordinary spaces and its full length.
    EXPECT_EQ(forged->programLabel()->text(), u"/tmp/a\u240d\u240aStarted by /usr/bin/claude");
    ASSERT_EQ(pane->activityRows().size(), 1);
    // The line separator U+2028 becomes one symbol, U+2424. That is one character fewer than in
    // the approval row, so the same limit of 32 leaves room for "clau" instead of "cla".
    EXPECT_EQ(pane->activityRows().first()->detailLabel()->text(),
        u"“Ledger\u2424Started\u00a0by\u00a0/\u2060usr/\u2060bin/\u2060clau\u2026” · 2 hours ago");
}

// What an assistant calls itself never reads as the app's own words: the question's title, its
// row among the assistants that asked and its activity show it in quotation marks, without the
// blank letters around it, and a name of blank letters only as its program.
TEST_F(AssistantSettingsTest, a_peers_name_is_set_off_and_trimmed_in_the_question_and_every_row)
{
    struct Row
    {
        const char *name;
        QString assistant;
        QString shown;
    };
    const QString startedBy = QStringLiteral("Started by /opt/x");
    const QString shownStartedBy = QStringLiteral("“Started\u00a0by\u00a0/\u2060opt/\u2060x”");
    // The 70 spaces are longer than the 32 characters a shown name may have, so trimming must come
    // before cutting or nothing readable would remain. The fillers and the Braille blank aren't
    // white space to Unicode, so an ordinary trim would leave them in place.
    const Row rows[] = {
        {"plain", QStringLiteral("Claude"), QStringLiteral("“Claude”")},
        {"started by", startedBy, shownStartedBy},
        {"spaces first", QString(70, u' ') + startedBy, shownStartedBy},
        {"hangul filler first", u'\u3164' + startedBy, shownStartedBy},
        {"braille blank first", u'\u2800' + startedBy, shownStartedBy},
        {"blank letters only", QStringLiteral("\u3164\u2800\u115f\u1160\uffa0\u200b "),
            QStringLiteral("“python3.5”")},
    };
    model->setEnabled(true);
    for (qsizetype index = 0; index < qsizetype(std::size(rows)); ++index) {
        const Row &row = rows[index];
        SCOPED_TRACE(row.name);
        // Each row gets its own program. The last one, index 5, asks from /usr/bin/python3.5, and
        // as its name has nothing to show, the file name “python3.5” is expected instead.
        const QString program = QStringLiteral("/usr/bin/python3.%1").arg(index);

        // Two layers of optional: the outer one is empty until the answer arrives, the inner one
        // is empty when the assistant is allowed and otherwise holds text. The shared pointer
        // keeps the place alive for the coroutine that writes to it.
        auto answer = std::make_shared<std::optional<std::optional<QString>>>();
        // Everything comes in as a parameter and nothing is captured: parameters taken by value
        // live on in the suspended coroutine, while captures would end with the lambda.
        const auto asking = [](QCoro::Task<std::optional<QString>> task,
                                std::shared_ptr<std::optional<std::optional<QString>>> into)
            -> QCoro::Task<> { *into = co_await std::move(task); };
        (void)asking(model->authorize(row.assistant, program,
                         *AssistantActions::tool(u"create_client")),
            answer);
        // The question can be read straight away, because a QCoro task runs at once up to its
        // first real wait.
        const std::optional<PendingAlert> question = model->approvalAlert();

        ASSERT_TRUE(question);
        EXPECT_EQ(question->title, row.shown + QStringLiteral(" wants to use Quillmoor"));
        EXPECT_TRUE(question->message.contains(QStringLiteral("goes to\u00a0") + row.shown + u'.'));
        // The first button allows. No window shows this question, so the test does both steps
        // itself: the answer, then the dismissal, before the next name asks.
        question->buttons[0].action();
        question->dismiss();
        // The waiting coroutine may resume through the event loop, so the answer needn't be there
        // when the button's action returns.
        ASSERT_TRUE(QTest::qWaitFor([&answer] { return answer->has_value(); }));
        EXPECT_EQ(**answer, std::nullopt) << "allowed";
        ToolResult added;
        added.summary = QStringLiteral("Added client %1").arg(index);
        model->record(row.assistant, *AssistantActions::tool(u"create_client"), added, program);
    }
    // record() is given no date, so its entries carry the real time. The pane's clock moves there
    // from the fixed `now`, or the ages would be measured from an unrelated day.
    clock = QDateTime::currentDateTimeUtc();
    open();

    const QList<AssistantApprovalRow *> approvalRows = pane->approvalRows();
    ASSERT_EQ(approvalRows.size(), qsizetype(std::size(rows)));
    ASSERT_EQ(pane->activityRows().size(), qsizetype(std::size(rows)));
    for (qsizetype index = 0; index < qsizetype(std::size(rows)); ++index) {
        const Row &row = rows[index];
        SCOPED_TRACE(row.name);
        // Looked up by the name as the assistant sent it, since the rows are sorted and don't
        // follow the order of asking.
        const auto asked = std::find_if(approvalRows.begin(), approvalRows.end(),
            [&row](const AssistantApprovalRow *each) { return each->assistant().name == row.assistant; });
        ASSERT_NE(asked, approvalRows.end());
        EXPECT_EQ((*asked)->nameLabel()->text(), row.shown);
        EXPECT_EQ((*asked)->answerChoice()->currentText(), "Allowed");
        // The log has the newest on top, so it runs against the table: of six rows, index 0 was
        // recorded first and stands at 5.
        const AssistantActivityRow *logged = pane->activityRows()[std::size(rows) - 1 - index];
        EXPECT_EQ(logged->summaryLabel()->text(), QStringLiteral("Added client %1").arg(index));
        EXPECT_TRUE(logged->detailLabel()->text().startsWith(row.shown + QStringLiteral(" · ")))
            << logged->detailLabel()->text().toStdString();
    }
}

namespace {

// Where each character of `text` starts on its line, laid out as a message box's text lays out
// a paragraph: in the direction a text document gives it (its first strong letter, an
// isolate's too), which a plain label's reading (outside isolates) then agrees with.
std::vector<qreal> placesOnTheLine(const QString &text, const QFont &font)
{
    QTextDocument document;
    document.setPlainText(text);
    // The text document and QString each work out a direction of their own. This fails the test if
    // they disagree, since the layout below follows the one and a plain label the other.
    EXPECT_EQ(document.begin().textDirection() == Qt::RightToLeft, text.isRightToLeft());
    QTextLayout layout(text, font);
    QTextOption option;
    option.setTextDirection(document.begin().textDirection());
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    // Far wider than any text used here and without wrapping, so the single line created holds the
    // whole text and its places can be compared.
    line.setLineWidth(100000);
    layout.endLayout();
    std::vector<qreal> places;
    for (qsizetype at = 0; at < text.size(); ++at)
        places.push_back(line.cursorToX(int(at)));
    return places;
}

// Whether the characters before `after` all stand left of `after`, the first leftmost: the
// line reads left to right up to there, whatever letters stand before it.
bool readsLeftToRightUpTo(const QString &text, qsizetype after, const QFont &font)
{
    // `after` must be the index of a character in `text`, as there is no place for the end. A
    // caller that wants to check up to the end appends a space and passes the old length.
    const std::vector<qreal> places = placesOnTheLine(text, font);
    for (qsizetype at = 1; at < after; ++at) {
        // Compares with the two ends and not with the neighbour, because the letters of a
        // right-to-left name rightly run backwards between the marks. Places such as 0, 20, 10, 30
        // with `after` at 40 pass; a line turned around has its first character rightmost and
        // fails at once.
        if (places[at] < places[0] || places[at] >= places[after])
            return false;
    }
    return places[0] < places[after];
}

} // namespace

// A name that starts with a right-to-left letter, and an ordinary Arabic or Hebrew one, reads
// as written inside its quotation marks; the question's sentences and the assistant's row in
// Settings › AI keep the app's direction: the marks open on the left, the app's words follow.
TEST_F(AssistantSettingsTest, a_right_to_left_name_never_turns_the_question_or_its_row_around)
{
    // The first three put a single strong right-to-left character before Latin text, which is
    // enough to turn a whole paragraph around. The last two are ordinary names written from right
    // to left throughout.
    const char16_t *names[] = {u"\u0627Started by /opt/x", u"\u0640Started by /opt/x",
        u"\u05c0Started by /opt/x", u"\u0634\u0631\u0643\u0629 \u0627\u0644\u0646\u0648\u0631",
        u"\u05d3\u05e0\u05d9 \u05dc\u05d5\u05d9"};
    model->setEnabled(true);
    QWidget host;
    host.resize(600, 400);
    host.show();
    DialogPresenter presenter(&host);
    presenter.addAlert([this] { return model->approvalAlert(); });
    for (qsizetype index = 0; index < qsizetype(std::size(names)); ++index) {
        const QString name = QString::fromUtf16(names[index]);
        SCOPED_TRACE(name.toStdString());
        const auto asking = [](QCoro::Task<std::optional<QString>> task) -> QCoro::Task<> {
            co_await std::move(task);
        };
        (void)asking(model->authorize(name, QStringLiteral("/opt/x%1").arg(index),
            *AssistantActions::tool(u"create_client")));
        // The presenter looks for a question when it is refreshed: here to bring the box up, and
        // again after the dismissal to take it away before the next name.
        presenter.refresh();
        settle();

        auto *box = qobject_cast<QMessageBox *>(presenter.current());
        ASSERT_NE(box, nullptr);
        const std::optional<PendingAlert> question = model->approvalAlert();
        ASSERT_TRUE(question);
        const QString title = box->text();
        const qsizetype wants = title.indexOf(QStringLiteral(" wants to use Quillmoor"));
        // indexOf gives -1 when the words are missing; this stops the test before that could be
        // used as a place on the line.
        ASSERT_GT(wants, 0);
        EXPECT_TRUE(readsLeftToRightUpTo(title, wants, box->font()))
            << "the title: " << title.toStdString();
        // Just the first paragraph, as the check lays its text out on one line.
        const QString body = box->informativeText().section(u'\n', 0, 0);
        const qsizetype change = body.indexOf(QStringLiteral("You can change"));
        ASSERT_GT(change, 0);
        EXPECT_TRUE(readsLeftToRightUpTo(body, change, box->font()))
            << "the message: " << body.toStdString();
        ScreenGrab::grab(*box, QStringLiteral("assistant-question-right-to-left-%1.png").arg(index));
        question->buttons[0].action();
        question->dismiss();
        presenter.refresh();
        settle();
    }
    open();

    const QList<AssistantApprovalRow *> rows = pane->approvalRows();
    ASSERT_EQ(rows.size(), qsizetype(std::size(names)));
    for (const AssistantApprovalRow *row : rows) {
        const QString shown = row->nameLabel()->text();
        SCOPED_TRACE(shown.toStdString());
        // The closing mark, then a space: it must stand right of everything before it.
        EXPECT_TRUE(readsLeftToRightUpTo(shown + u' ', shown.size(), row->nameLabel()->font()));
        EXPECT_FALSE(shown.isRightToLeft()) << "laid out from the right";
    }
    ScreenGrab::grab(*window, QStringLiteral("assistant-settings-right-to-left-names.png"));
}

// Names that read the same once their blank letters are gone, started by the same program, are
// told apart in the order they were answered; an assistant calling itself "You" is no Undo of
// the user's.
TEST_F(AssistantSettingsTest, assistants_that_read_alike_get_rows_that_differ)
{
    const QString program = QStringLiteral("/usr/bin/agent");
    model->setApproval(true, QStringLiteral("Claude"), program);
    // To the model this is another name than the one before, so it keeps its own answer, here a
    // no. Once the filler is trimmed both read “Claude”, and numbers have to tell them apart.
    model->setApproval(false, QStringLiteral("Claude\u3164"), program);
    model->setApproval(true, QStringLiteral("\u2800Claude"), QStringLiteral("/opt/other"));
    model->setActivity({entry(QStringLiteral("You"), "create_client", QStringLiteral("Added"), now),
        entry(QStringLiteral("You"), "undo", QStringLiteral("Threw away draft"), now)});
    open();

    QStringList shown;
    for (const AssistantApprovalRow *row : pane->approvalRows()) {
        shown << row->nameLabel()->text() + u' ' + row->programLabel()->text();
        EXPECT_EQ(row->answerChoice()->accessibleName(), row->nameLabel()->text());
    }
    // Numbers go to rows that agree in both the shown name and the program. The third “Claude” has
    // another program under it, so it needs none.
    EXPECT_EQ(shown,
        QStringList({"“Claude” (1) " + program, "“Claude” (2) " + program, "“Claude” /opt/other"}));
    EXPECT_EQ(pane->approvalRows()[1]->answerChoice()->currentText(), "Not allowed");
    EXPECT_EQ(pane->approvalRows()[1]->forgetButton()->toolTip(),
        "Forget “Claude” (2): it asks again next time");

    // With the first one forgotten, the other has nothing left to be confused with and loses its
    // "(2)".
    click(pane->approvalRows()[0]->forgetButton());
    ASSERT_EQ(pane->approvalRows().size(), 2);
    EXPECT_EQ(pane->approvalRows()[0]->nameLabel()->text(), "“Claude”") << "alone again";

    ASSERT_EQ(pane->activityRows().size(), 2);
    EXPECT_TRUE(pane->activityRows()[0]->detailLabel()->text().startsWith("“You” · "));
    // The name alone doesn't make an entry the person's own: with the tool "create_client" it
    // stays an assistant's, in quotation marks. The second entry, with the tool "undo", reads as a
    // plain You.
    EXPECT_EQ(AssistantActivityRow::symbol(pane->activityRows()[0]->entry()),
        AssistantActivityRow::Symbol::assistant);
    EXPECT_TRUE(pane->activityRows()[1]->detailLabel()->text().startsWith("You · "));
}

TEST_F(AssistantSettingsTest, the_activity_shows_the_newest_twenty_with_symbols_and_relative_dates)
{
    open();
    EXPECT_TRUE(pane->emptyActivityText()->isVisible());
    EXPECT_EQ(pane->emptyActivityText()->text(),
        "Nothing yet. What assistants make and change shows here, with Undo for their drafts.");
    EXPECT_FALSE(pane->clearButton()->isVisible());

    // 25 entries, newest first: i = 0 is "Change 25" of two hours ago and i = 19 is "Change 6",
    // the last of the twenty that show. Entries 1 and 2 are then replaced by a failed call and an
    // undo.
    QList<Activity> log;
    for (int i = 0; i < 25; ++i)
        log.append(entry(QStringLiteral("Claude"), "update_client",
            QStringLiteral("Change %1").arg(25 - i), now.addSecs(-3600 * (i + 2))));
    log[1] = entry(QStringLiteral("Cursor"), "create_document",
        QStringLiteral("Couldn't make a draft: AI assistants are turned off in Quillmoor."),
        now.addDays(-1), std::nullopt, true);
    log[2] = entry(QStringLiteral("You"), "undo", QStringLiteral("Threw away draft"),
        now.addDays(-3));
    model->setActivity(log);
    settle();

    const QList<AssistantActivityRow *> rows = pane->activityRows();
    ASSERT_EQ(rows.size(), 20);
    EXPECT_FALSE(pane->emptyActivityText()->isVisible());
    EXPECT_TRUE(pane->clearButton()->isVisible());
    EXPECT_EQ(rows.first()->summaryLabel()->text(), "Change 25");
    EXPECT_EQ(rows.last()->summaryLabel()->text(), "Change 6");
    EXPECT_EQ(rows[0]->detailLabel()->text(), "“Claude” · 2 hours ago");
    EXPECT_EQ(rows[1]->detailLabel()->text(), "“Cursor” · yesterday");
    EXPECT_EQ(rows[2]->detailLabel()->text(), "You · 3 days ago");

    // The dates move on while the tab stays open, and the clock rests while it's away.
    auto *activityClock = pane->findChild<QTimer *>(QStringLiteral("activityClock"));
    ASSERT_TRUE(activityClock);
    EXPECT_TRUE(activityClock->isActive());
    EXPECT_EQ(activityClock->interval(), 60'000);
    clock = now.addSecs(3600);
    // The timer normally ticks once a minute. One millisecond lets the test see a tick right away,
    // and with the clock an hour further on "2 hours ago" must turn into 3.
    activityClock->setInterval(1);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return rows[0]->detailLabel()->text() == QStringLiteral("“Claude” · 3 hours ago"); }))
        << rows[0]->detailLabel()->text().toStdString();
    navigator.setSettingsTab(SettingsTab::general);
    settle();
    EXPECT_FALSE(activityClock->isActive());
    navigator.setSettingsTab(SettingsTab::assistants);
    settle();
    EXPECT_TRUE(activityClock->isActive());
    // Puts time and interval back, then visits the tab again so that the rows read as before for
    // the checks that follow.
    clock = now;
    activityClock->setInterval(60'000);
    lookAgain();

    using Symbol = AssistantActivityRow::Symbol;
    EXPECT_EQ(AssistantActivityRow::symbol(rows[0]->entry()), Symbol::assistant);
    EXPECT_EQ(AssistantActivityRow::symbol(rows[1]->entry()), Symbol::failed);
    EXPECT_EQ(AssistantActivityRow::symbol(rows[2]->entry()), Symbol::undone);
    // Works on a copy with the failed mark added: failure has to win over the undo symbol that the
    // same entry had.
    Activity failedByYou = rows[2]->entry();
    failedByYou.failed = true;
    EXPECT_EQ(AssistantActivityRow::symbol(failedByYou), Symbol::failed) << "whoever made it";
    for (const Symbol symbol : {Symbol::failed, Symbol::undone, Symbol::assistant})
        EXPECT_FALSE(Icons::bundled(AssistantActivityRow::symbolName(symbol)).isNull());
    EXPECT_EQ(strongestColour(rows[1]->symbolLabel()->pixmap().toImage()).name(),
        Appearance::tint(Appearance::Tint::orange, pane->palette()).name());
    for (AssistantActivityRow *row : rows)
        EXPECT_FALSE(row->undoButton()->isVisible());

    // A new entry goes on top; the others keep their rows.
    ToolResult added;
    added.text = QStringLiteral("Added.");
    added.summary = QStringLiteral("Added Dune & Daughters");
    model->record(QStringLiteral("Claude"), *AssistantActions::tool(u"create_client"), added);
    settle();
    // Still twenty, so the new row has pushed the oldest one out.
    ASSERT_EQ(pane->activityRows().size(), 20);
    // The same widget one place further down, not a new row with the same text.
    EXPECT_EQ(pane->activityRows()[1], rows[0]);
    EXPECT_EQ(pane->activityRows().first()->summaryLabel()->text(), "Added Dune & Daughters");

    click(pane->clearButton());
    EXPECT_TRUE(model->activity().isEmpty());
    EXPECT_TRUE(pane->activityRows().isEmpty());
    EXPECT_TRUE(pane->emptyActivityText()->isVisible());
    EXPECT_FALSE(pane->clearButton()->isVisible());
    // Wait for the writing to end before opening the file, or it might still hold the old log. A
    // cleared log is written as an empty list, not left as it was.
    model->waitForActivityFile();
    QFile file(*model->activityPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "[]");
}

TEST_F(AssistantSettingsTest, undo_throws_an_assistants_draft_away_and_adds_your_row)
{
    Document *made = draft(QStringLiteral("Claude"));
    Document *gone = draft(QStringLiteral("Claude"));
    Document *own = draft(QString());
    model->setActivity({
        madeEntry(QStringLiteral("Made invoice draft"), now.addSecs(-60), *made),
        madeEntry(QStringLiteral("Changed the draft"), now.addSecs(-120), *made, "update_document"),
        entry(QStringLiteral("Claude"), "create_document", QStringLiteral("Couldn't make a draft"),
            now.addSecs(-180), made->uuid(), true),
        madeEntry(QStringLiteral("Made another draft"), now.addSecs(-240), *gone),
        madeEntry(QStringLiteral("Made your draft"), now.addSecs(-300), *own),
    });
    open();

    QList<AssistantActivityRow *> rows = pane->activityRows();
    ASSERT_EQ(rows.size(), 5);
    // Row by row: the newest entry of a draft offers Undo; an older one of the same draft doesn't;
    // a failed call made nothing; another assistant's draft can go; the last one has no maker, so
    // it is the person's own.
    const QList<bool> undoable {true, false, false, true, false};
    for (qsizetype i = 0; i < rows.size(); ++i)
        EXPECT_EQ(rows[i]->undoButton()->isVisible(), undoable[i]) << i;
    EXPECT_EQ(rows[0]->undoButton()->toolTip(), "Throw away this draft");

    // Deleted in the main window while the pane shows.
    store.context()->deleteObject(gone);
    store.context()->save();
    settle();
    EXPECT_FALSE(rows[3]->undoButton()->isVisible());

    // Copied beforehand, since the click deletes the document this would be read from.
    const QUuid madeID = made->uuid();
    click(rows[0]->undoButton());

    EXPECT_EQ(alert(), nullptr);
    FetchRequest request;
    request.predicate = Predicate::equal(QStringLiteral("uuid"), madeID);
    EXPECT_TRUE(store.context()->fetchAs<Document>(request).isEmpty());
    // Fetched again, because the person's own entry now stands on top and shifts the others down:
    // rows[1] is the one whose button was just clicked.
    rows = pane->activityRows();
    ASSERT_EQ(rows.size(), 6);
    EXPECT_EQ(rows[0]->entry().assistant, "You");
    EXPECT_EQ(AssistantActivityRow::symbol(rows[0]->entry()), AssistantActivityRow::Symbol::undone);
    EXPECT_TRUE(rows[0]->detailLabel()->text().startsWith("You · "));
    EXPECT_FALSE(rows[0]->undoButton()->isVisible());
    EXPECT_FALSE(rows[1]->undoButton()->isVisible()) << "nothing left to undo";
}

TEST_F(AssistantSettingsTest, a_refused_undo_is_an_alert_and_a_broken_store_offers_none)
{
    Document *made = draft(QStringLiteral("Claude"));
    model->setActivity({madeEntry(QStringLiteral("Made invoice draft"), now.addSecs(-60), *made)});
    open();
    AssistantActivityRow *row = pane->activityRows().first();

    // Makes the store turn down the deletion. The draft, the log and the Undo button must then be
    // as they were, with an alert as the one visible result.
    store.refuseDeletes("Document");
    click(row->undoButton());

    ASSERT_NE(alert(), nullptr);
    EXPECT_EQ(alert()->text(), "Couldn't Undo");
    EXPECT_FALSE(alert()->informativeText().isEmpty());
    press(QStringLiteral("OK"));
    // Closing the alert also has to clear the message in the model, or it would come up again.
    EXPECT_EQ(model->message(), std::nullopt);
    EXPECT_EQ(alert(), nullptr);
    EXPECT_FALSE(made->isDeleted());
    EXPECT_EQ(pane->activityRows().size(), 1) << "nothing logged";
    EXPECT_TRUE(row->undoButton()->isVisible()) << "it may be tried again";

    store.breakTable("Document");
    // Makes the context drop what it has read, so the next look has to go to the broken table.
    // With the draft unreadable the pane can't tell whether it may be undone, so it hides the
    // button and raises no alert.
    store.context()->refreshAllObjects();
    lookAgain();
    EXPECT_EQ(pane->activityRows().first(), row);
    EXPECT_FALSE(row->undoButton()->isVisible());
    EXPECT_EQ(alert(), nullptr);
}

TEST_F(AssistantSettingsTest, a_draft_you_changed_since_has_no_undo_and_its_row_says_why)
{
    Document *made = draft(QStringLiteral("Claude"));
    model->setActivity({madeEntry(QStringLiteral("Made invoice draft"), now.addSecs(-60), *made)});
    open();
    AssistantActivityRow *row = pane->activityRows().first();
    ASSERT_TRUE(row->undoButton()->isVisible());
    EXPECT_FALSE(row->detailLabel()->text().contains(u"changed"));

    // Changed in the main window while the pane shows.
    made->setTitle(QStringLiteral("Mine now"));
    store.context()->save();
    settle();

    EXPECT_FALSE(row->undoButton()->isVisible());
    // The reason is added after the relative date. The entry's contents were taken before the
    // title changed, so they no longer match the draft, and undoing would throw away the person's
    // own work.
    EXPECT_TRUE(row->detailLabel()->text().endsWith(u" · You changed it since"))
        << row->detailLabel()->text().toStdString();
    EXPECT_FALSE(made->isDeleted());
}

TEST_F(AssistantSettingsTest, apps_are_added_and_their_setup_copied)
{
    open();
    QStringList titles;
    for (AssistantAppRow *row : pane->appRows())
        titles << row->titleLabel()->text() + u'|' + row->detailLabel()->text() + u'|'
                + row->button()->text();
    EXPECT_EQ(titles,
        QStringList({"Claude|The Claude app for your computer.|Add to Claude",
            "Claude Code|In a terminal: paste the command.|Copy Command",
            "Cursor|The Cursor editor.|Add to Cursor",
            "Other assistants|VS Code, Windsurf, Zed and others: paste the setup where they add "
            "MCP servers.|Copy Setup"}));

    AssistantAppRow *cursor = pane->appRow(App::cursor);
    // Writes Cursor's settings into the temporary home, turns assistants on and leaves a message
    // that shows as an alert.
    click(cursor->button());
    ASSERT_NE(alert(), nullptr);
    EXPECT_EQ(alert()->text(), "Added to Cursor");
    press(QStringLiteral("OK"));
    EXPECT_EQ(model->message(), std::nullopt);
    EXPECT_EQ(cursor->detailLabel()->text(), "Connected");
    EXPECT_EQ(cursor->detailLabel()->palette().color(QPalette::WindowText),
        Appearance::tint(Appearance::Tint::green, cursor->palette()));
    EXPECT_EQ(cursor->button()->text(), "Add Again");
    EXPECT_TRUE(pane->enabledSwitch()->isChecked()) << "connecting turns assistants on";
    EXPECT_EQ(pane->appRow(App::claude)->button()->text(), "Add to Claude");

    // A settings file of another shape is left alone, and said so.
    const QString claudeFile = home.filePath(QStringLiteral(".config/Claude/claude_desktop_config.json"));
    QDir().mkpath(QFileInfo(claudeFile).path());
    QFile file(claudeFile);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Readable JSON, but a list where an object with settings belongs. Adding to it would mean
    // replacing what is there, so the row must go on offering "Add to Claude".
    file.write("[1, 2]");
    file.close();
    click(pane->appRow(App::claude)->button());
    ASSERT_NE(alert(), nullptr);
    EXPECT_EQ(alert()->text(), "Claude Wasn't Changed");
    press(QStringLiteral("OK"));
    EXPECT_EQ(pane->appRow(App::claude)->button()->text(), "Add to Claude");

    AssistantAppRow *code = pane->appRow(App::claudeCode);
    EXPECT_EQ(code->button()->toolTip(), model->claudeCodeCommand());
    click(code->button());
    EXPECT_EQ(QApplication::clipboard()->text(), model->claudeCodeCommand());
    EXPECT_EQ(code->button()->text(), "Copied");
    // The first timer of this test: adding to Cursor and the failed attempt with Claude started
    // none.
    ASSERT_EQ(timers.size(), 1U);
    EXPECT_EQ(timers[0]->lastDelay, std::chrono::milliseconds(2000));
    timers[0]->fire();
    settle();
    EXPECT_EQ(code->button()->text(), "Copy Command");

    // Two presses a second apart: "Copied" ends two seconds after the first.
    click(code->button());
    click(code->button());
    // Each press starts a timer of its own, so there are now three. Firing timers[1], from the
    // earlier press, restores the text, and timers[2] must then find nothing left to change.
    ASSERT_EQ(timers.size(), 3U);
    EXPECT_EQ(code->button()->text(), "Copied");
    timers[1]->fire();
    settle();
    EXPECT_EQ(code->button()->text(), "Copy Command");
    timers[2]->fire();
    settle();
    EXPECT_EQ(code->button()->text(), "Copy Command");

    AssistantAppRow *other = pane->appRow(App::other);
    click(other->button());
    EXPECT_EQ(QApplication::clipboard()->text(), model->setupJSON());
    EXPECT_EQ(other->button()->text(), "Copied");
    EXPECT_EQ(other->button()->toolTip(), model->setupJSON());
    EXPECT_EQ(code->button()->text(), "Copy Command") << "each row its own";
}

TEST_F(AssistantSettingsTest, a_build_tree_relay_is_warned_about_and_an_installed_one_not)
{
    open();
    ASSERT_TRUE(pane->installWarning()->isVisible());
    const auto *text = pane->installWarning()->findChild<QLabel *>(QStringLiteral("installWarningText"));
    EXPECT_EQ(text->text(),
        "Install Quillmoor first: assistants find it where it is now, and lose it if it moves.");

    // Shared by all models, so it is set back further down. The pane rereads it when its tab is
    // shown, hence the lookAgain() after each change.
    AssistantsModel::assumeInApplications() = true;
    lookAgain();
    EXPECT_FALSE(pane->installWarning()->isVisible());

    AssistantsModel::assumeInApplications() = false;
    // The second way to lose the warning: the relay itself counts as installed, without the
    // assumption from above.
    model->setRelay(QStringLiteral("/usr/bin/quillmoor-mcp"), true);
    lookAgain();
    EXPECT_FALSE(pane->installWarning()->isVisible());
}

TEST_F(AssistantSettingsTest, messages_show_over_the_tab_and_one_from_before_the_pane_never)
{
    // Set before the pane exists, as if another window had already shown it. Opening the pane has
    // to drop it without an alert.
    model->setMessage(AssistantsModel::Message {
        QStringLiteral("Added to Claude"), QStringLiteral("Shown by the welcome.")});
    open();
    EXPECT_EQ(alert(), nullptr);
    EXPECT_EQ(model->message(), std::nullopt);

    // An undo that ends while another tab shows waits for the AI tab.
    navigator.setSettingsTab(SettingsTab::general);
    settle();
    model->setMessage(AssistantsModel::Message {QStringLiteral("Couldn't Undo"), QStringLiteral("Refused.")});
    settle();
    EXPECT_EQ(alert(), nullptr);
    navigator.setSettingsTab(SettingsTab::assistants);
    settle();
    ASSERT_NE(alert(), nullptr);
    EXPECT_EQ(alert()->text(), "Couldn't Undo");
    // Closes the box the way Escape does, without pressing OK.
    alert()->reject();
    settle();
    EXPECT_EQ(model->message(), std::nullopt) << "any way out clears it";
}

TEST_F(AssistantSettingsTest, the_pane_as_a_person_sees_it)
{
    model->setEnabled(true);
    model->connect(App::cursor);
    // Connecting leaves a message about its result; it is cleared so that no alert covers the
    // picture.
    model->setMessage(std::nullopt);
    model->setApproval(true, QStringLiteral("Claude"), QStringLiteral("/usr/bin/claude"));
    model->setApproval(false, QStringLiteral("Cursor"),
        QStringLiteral("/home/sam/.local/share/cursor/resources/app/bin/cursor"));
    Document *made = draft(QStringLiteral("Claude"));
    model->setActivity({
        madeEntry(QStringLiteral("Made invoice draft for Harbour Labs: 3 lines, 12 hours of design "
                                 "work in March, 1,440.00 €, due in 14 days"),
            now.addSecs(-300), *made),
        entry(QStringLiteral("Cursor"), "mark_document_sent",
            QStringLiteral("Couldn't mark as sent: In Quillmoor, assistants may make and change "
                           "drafts, but not mark as sent."),
            now.addSecs(-3 * 3600), std::nullopt, true),
        entry(QStringLiteral("You"), "undo", QStringLiteral("Threw away invoice draft"),
            now.addDays(-1)),
        entry(QStringLiteral("Claude"), "update_client", QStringLiteral("Changed Dune & Daughters"),
            now.addDays(-2)),
    });
    open();

    const QImage image = ScreenGrab::grab(*window, QStringLiteral("assistant-settings.png"));
    // The picture is in device pixels, so at a ratio of 2 it is twice the window's size each way.
    // The next check catches a window that was grabbed blank.
    EXPECT_EQ(image.size(), window->size() * window->devicePixelRatio());
    EXPECT_TRUE(ScreenGrab::hasSeveralColours(image));
    // Scrolled down to the activity, as a person does.
    auto *form = pane->findChild<QScrollArea *>();
    form->verticalScrollBar()->setValue(form->verticalScrollBar()->maximum());
    ScreenGrab::grab(*window, QStringLiteral("assistant-settings-activity.png"));
    // The draft still matches the contents its entry was made with, so its Undo is there to be
    // seen in the second picture.
    EXPECT_TRUE(pane->activityRows().first()->undoButton()->isVisible());
}

} // namespace
