/*
 * Drives a DialogPresenter through alerts and sheets whose pending values live in the tests. A
 * trigger is a function that the presenter asks: a returned value is shown, nullopt means nothing
 * is pending, and the trigger added first wins. The tests change a value, call refresh() or act on
 * the dialog, then look at current(), covers(), the value and the log. When a person ends a dialog
 * its dismiss function runs and clears the value; when the model clears the value or the window is
 * suspended, the dialog goes without that call.
 */
#include "ui/views/main/DialogPresenter.h"

#include "ui/views/widgets/FocusReturn.h"

#include "tests/support/ScreenGrab.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleInterface>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace {

// A pending value as a model keeps it: present until cleared.
struct Pending
{
    std::optional<QString> text;
    // Keeps the calls in order, so a test can tell an answer followed by a dismissal from a
    // dismissal alone.
    QStringList log;

    // The returned function reads text each time it is asked, so a test adds the trigger once and
    // then only sets or clears text. The id serves both as the alert's identity and as its title,
    // which is why the tests compare box()->text() with First or Second.
    DialogPresenter::AlertTrigger trigger(const QString &id)
    {
        return [this, id]() -> std::optional<PendingAlert> {
            if (!text)
                return std::nullopt;
            return PendingAlert {id, id, *text,
                {{QStringLiteral("Go"), PendingAlert::Button::Role::normal,
                     [this] {
                         // Go leaves the value alone: clearing it is the work of the dismiss
                         // function below, which the presenter must call afterwards.
                         log << QStringLiteral("go");
                     }},
                    {QStringLiteral("Cancel"), PendingAlert::Button::Role::cancel, {}}},
                [this] {
                    log << QStringLiteral("dismiss");
                    // With the value gone the trigger returns nullopt, which lets the next pending
                    // one through.
                    text.reset();
                }};
        };
    }
};

class DialogPresenterTest : public ::testing::Test
{
protected:
    // Null when nothing shows, and also when the current dialog is a sheet and not a message box.
    QMessageBox *box() const { return qobject_cast<QMessageBox *>(presenter->current()); }

    void click(const QString &text)
    {
        ASSERT_NE(box(), nullptr);
        for (QAbstractButton *button : box()->buttons()) {
            if (button->text() == text) {
                button->click();
                // Leaves at once, since the click can end the box whose buttons the loop is
                // walking.
                return;
            }
        }
        FAIL() << "no button " << text.toStdString();
    }

    QWidget window;
    DialogPresenter *presenter = new DialogPresenter(&window);
    Pending first;
    Pending second;
};

TEST_F(DialogPresenterTest, shows_the_first_pending_value_as_a_window_modal_alert)
{
    presenter->addAlert(first.trigger(QStringLiteral("First")));
    presenter->addAlert(second.trigger(QStringLiteral("Second")));
    // Neither value is set yet, so adding the triggers shows nothing.
    EXPECT_EQ(presenter->current(), nullptr);

    // Only the later trigger has a value, so it is shown although First was added before it.
    second.text = QStringLiteral("second text");
    presenter->refresh();
    ASSERT_NE(box(), nullptr);
    EXPECT_EQ(box()->text(), "Second");

    // An earlier trigger takes the window over.
    first.text = QStringLiteral("a <b>plain</b> text");
    presenter->refresh();
    ASSERT_NE(box(), nullptr);
    EXPECT_EQ(box()->text(), "First");
    EXPECT_EQ(box()->informativeText(), "a <b>plain</b> text");
    // The default, Qt::AutoText, could take the b tags for markup.
    EXPECT_EQ(box()->textFormat(), Qt::PlainText);
    EXPECT_EQ(box()->windowModality(), Qt::WindowModal);
    EXPECT_TRUE(box()->isVisible());
}

// A reader says an alert's title as its name and then the texts of its labels: the message,
// heard once. Orca 43 also speaks the description, which said the message a second time.
TEST_F(DialogPresenterTest, a_reader_hears_an_alerts_message_once)
{
    window.show();
    first.text = QStringLiteral("Your changes are lost if you don't save them.");
    presenter->addAlert(first.trigger(QStringLiteral("Save changes?")));
    presenter->refresh();
    ASSERT_NE(box(), nullptr);
    QAccessibleInterface *alert = QAccessible::queryAccessibleInterface(box());
    ASSERT_NE(alert, nullptr);

    // Gathers what is said in order: the name, then the visible labels, then the description.
    QStringList heard {alert->text(QAccessible::Name)};
    for (const QLabel *label : box()->findChildren<QLabel *>()) {
        // The label with the title is left out because the title was already heard as the name.
        if (label->isVisible() && !label->text().isEmpty() && label->text() != heard.first())
            heard << label->text();
    }
    // A description that repeats the message would become a third entry and fail the comparison.
    if (const QString description = alert->text(QAccessible::Description); !description.isEmpty())
        heard << description;

    EXPECT_EQ(heard, QStringList({"Save changes?", *first.text}));
}

TEST_F(DialogPresenterTest, every_label_of_an_alert_shows_its_text_as_written)
{
    const struct
    {
        const char *name;
        QString title;
        QString message;
    } rows[] = {
        {"a fake line and a hidden program",
            QStringLiteral("Allow \u201c<b>Claude</b>\u201d to make changes?"),
            QStringLiteral(
                "Claude.<br><br>Started by /usr/bin/claude-desktop.<span style=\"font-size:1px\">"
                "\n\nStarted by /tmp/x/agent.")},
        {"a link", QStringLiteral("<a href=\"https://example.com\">Open</a>"),
            QStringLiteral("Read <a href=\"file:///etc/passwd\">this</a> first.")},
        {"entities", QStringLiteral("Tom &amp; Jerry"), QStringLiteral("&lt;b&gt; &#169; &nbsp;")},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // Each row gets a window and presenter of its own, so no alert from an earlier row is in
        // the way.
        QWidget rowWindow;
        auto *rowPresenter = new DialogPresenter(&rowWindow);
        rowPresenter->addAlert([&row]() -> std::optional<PendingAlert> {
            return PendingAlert {QString::fromLatin1(row.name), row.title, row.message, {}, {}};
        });
        // No refresh() is needed: addAlert() itself shows a value that is already pending.
        const auto *shownBox = qobject_cast<QMessageBox *>(rowPresenter->current());
        ASSERT_NE(shownBox, nullptr);

        QStringList shown;
        for (const QLabel *label : shownBox->findChildren<QLabel *>()) {
            // A label without text has nothing that could be misread, so its format does not
            // matter.
            if (label->text().isEmpty())
                continue;
            // Plain text is drawn as it is written: no markup, no links, no entities.
            EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
            shown << label->text();
        }
        // The labels must hold the very strings passed in. Escaping them as well as setting the
        // plain format would change the text and fail here.
        EXPECT_TRUE(shown.contains(row.title));
        EXPECT_TRUE(shown.contains(row.message));
        rowWindow.show();
        // The loop variable is a reference into rows, so the subtraction gives the row's index and
        // the pictures are named alert-0.png to alert-2.png.
        EXPECT_TRUE(ScreenGrab::hasSeveralColours(ScreenGrab::grab(
            *rowPresenter->current(), QStringLiteral("alert-%1.png").arg(&row - rows))));
    }
}

TEST_F(DialogPresenterTest, a_button_runs_its_action_then_clears_the_value)
{
    presenter->addAlert(first.trigger(QStringLiteral("First")));
    presenter->addAlert(second.trigger(QStringLiteral("Second")));
    first.text = QStringLiteral("one");
    second.text = QStringLiteral("two");
    presenter->refresh();

    click(QStringLiteral("Go"));

    // The action has to run before the value is cleared, as it may still need it.
    EXPECT_EQ(first.log, (QStringList {"go", "dismiss"}));
    EXPECT_FALSE(first.text);
    // The next pending value follows at once.
    ASSERT_NE(box(), nullptr);
    EXPECT_EQ(box()->text(), "Second");

    click(QStringLiteral("Cancel"));
    // Cancel has no action of its own, so only the dismissal is logged.
    EXPECT_EQ(second.log, QStringList {"dismiss"});
    EXPECT_EQ(presenter->current(), nullptr);
}

TEST_F(DialogPresenterTest, a_value_cleared_by_its_model_closes_without_an_answer)
{
    presenter->addAlert(first.trigger(QStringLiteral("First")));
    first.text = QStringLiteral("one");
    presenter->refresh();
    ASSERT_NE(box(), nullptr);

    // The model takes the value back itself. Neither the action nor the dismiss function may run
    // then, so the log stays empty.
    first.text.reset();
    presenter->refresh();

    EXPECT_EQ(presenter->current(), nullptr);
    EXPECT_TRUE(first.log.isEmpty());
}

TEST_F(DialogPresenterTest, suspended_values_wait_and_return)
{
    presenter->addAlert(first.trigger(QStringLiteral("First")));
    first.text = QStringLiteral("one");
    presenter->refresh();
    ASSERT_NE(box(), nullptr);

    presenter->setSuspended(true);
    EXPECT_EQ(presenter->current(), nullptr);
    EXPECT_TRUE(first.log.isEmpty());
    // Suspending only hides the dialog. The value has to survive, or there would be nothing to
    // bring back.
    EXPECT_TRUE(first.text);

    // Resuming shows the alert by itself, without a refresh().
    presenter->setSuspended(false);
    ASSERT_NE(box(), nullptr);
    EXPECT_EQ(box()->informativeText(), "one");
}

TEST_F(DialogPresenterTest, sheets_open_for_their_value_and_clear_it_when_closed)
{
    std::optional<QString> draft = QStringLiteral("draft-1");
    // Counts the sheets built, which tells a kept dialog from a replaced one.
    int made = 0;
    presenter->addSheet([&]() -> std::optional<DialogPresenter::PendingSheet> {
        if (!draft)
            return std::nullopt;
        // The draft's text is the sheet's identity: the same text keeps the dialog, another one
        // builds a new dialog.
        return DialogPresenter::PendingSheet {*draft,
            [&made](QWidget *parent) {
                ++made;
                return new QDialog(parent);
            },
            [&draft] {
                draft.reset();
            }};
    });
    // The draft was set before addSheet(), so the sheet is already open and made is 1.
    ASSERT_NE(presenter->current(), nullptr);
    EXPECT_EQ(presenter->current()->windowModality(), Qt::WindowModal);
    EXPECT_FALSE(presenter->covers()) << "a sheet leaves the window as it is";

    presenter->refresh();
    EXPECT_EQ(made, 1) << "the same value keeps its sheet";
    draft = QStringLiteral("draft-2");
    // Replacing the sheet must not run its dismiss function: that would reset the draft and lose
    // draft-2 before it is shown.
    presenter->refresh();
    EXPECT_EQ(made, 2) << "a new value replaces it";

    presenter->current()->reject();
    EXPECT_FALSE(draft);
    EXPECT_EQ(presenter->current(), nullptr);
}

// A sheet that stands for the whole window covers it while it shows, and not a moment after it
// ended, whichever way; an alert that goes first ends it too.
TEST_F(DialogPresenterTest, a_covering_sheet_covers_the_window_until_it_ends_however_it_ends)
{
    presenter->addAlert(first.trigger(QStringLiteral("First")));
    presenter->addSheet([this]() -> std::optional<DialogPresenter::PendingSheet> {
        if (!second.text)
            return std::nullopt;
        // The last value, true, makes this a covering sheet; the sheet in the test above leaves it
        // out and covers nothing.
        return DialogPresenter::PendingSheet {QStringLiteral("welcome"),
            [](QWidget *parent) { return new QDialog(parent); }, [this] { second.text.reset(); },
            true};
    });
    QSignalSpy changes(presenter, &DialogPresenter::coversChanged);
    struct Ending
    {
        const char *name;
        std::function<void()> end;
    };
    const Ending endings[] = {
        {"escaped",
            [this] {
                QTest::keyClick(presenter->current(), Qt::Key_Escape);
            }},
        {"closed",
            [this] {
                presenter->current()->close();
            }},
        {"its model cleared",
            [this] {
                second.text.reset();
                presenter->refresh();
            }},
        {"the window locked",
            [this] {
                presenter->setSuspended(true);
            }},
        {"an alert came first",
            [this] {
                first.text = QStringLiteral("Sure?");
                presenter->refresh();
            }},
    };

    for (const Ending &ending : endings) {
        // Undoes what the previous ending left behind, a suspension or a pending alert, before the
        // sheet opens again.
        presenter->setSuspended(false);
        first.text.reset();
        presenter->refresh();
        second.text = QStringLiteral("pending");
        presenter->refresh();
        ASSERT_NE(presenter->current(), nullptr) << ending.name;
        EXPECT_TRUE(presenter->covers()) << ending.name;
        // Showing the sheet changes covers() too, so the spy is emptied to count only what the
        // ending sends.
        changes.clear();

        ending.end();

        EXPECT_FALSE(presenter->covers()) << ending.name;
        // One signal per ending: a second would mean that the cover came back or was reported
        // twice.
        EXPECT_EQ(changes.count(), 1) << ending.name;
    }
    // Needs the alert's ending to be last in the table: it alone leaves second.text set on a
    // presenter that is not suspended, so the sheet returns once the alert is cleared.
    first.text.reset();
    presenter->refresh();
    EXPECT_TRUE(presenter->covers()) << "back over the window once the alert is gone";
}

} // namespace

TEST_F(DialogPresenterTest, the_focus_comes_back_to_the_opener_however_a_dialog_ends)
{
    // No method of returner is called below; it takes part only by existing until the test ends.
    FocusReturn returner;
    auto *layout = new QVBoxLayout(&window);
    auto *opener = new QPushButton(QStringLiteral("Delete"), &window);
    // Comes before the opener in the tab order, so focus that merely fell to the window's first
    // widget would land here and fail the test.
    layout->addWidget(new QLineEdit(&window));
    layout->addWidget(opener);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    presenter->addAlert(first.trigger(QStringLiteral("First")));
    presenter->addSheet([this]() -> std::optional<DialogPresenter::PendingSheet> {
        if (!second.text)
            return std::nullopt;
        return DialogPresenter::PendingSheet {QStringLiteral("sheet"),
            [](QWidget *parent) {
                auto *sheet = new QDialog(parent);
                // Gives the sheet a widget that can hold the focus while it is open.
                new QLineEdit(sheet);
                return sheet;
            },
            [this] { second.text.reset(); }};
    });
    struct Ending
    {
        const char *name;
        // A reference to the fixture's value, so that the loop sets the text which the matching
        // trigger reads. It can be changed even though the endings are const.
        Pending &value;
        std::function<void()> end;
    };
    const Ending endings[] = {
        {"an alert answered", first, [this] { click(QStringLiteral("Go")); }},
        {"an alert escaped", first, [this] { QTest::keyClick(box(), Qt::Key_Escape); }},
        {"an alert its model cleared", first,
            [this] {
                first.text.reset();
                presenter->refresh();
            }},
        {"a sheet escaped", second,
            [this] { QTest::keyClick(presenter->current(), Qt::Key_Escape); }},
        {"a sheet closed", second, [this] { presenter->current()->close(); }},
        {"a sheet its model cleared", second,
            [this] {
                second.text.reset();
                presenter->refresh();
            }},
    };

    for (const Ending &ending : endings) {
        // Earlier rounds may leave the focus anywhere; each one starts from the opener.
        opener->setFocus();
        ending.value.text = QStringLiteral("Sure?");
        presenter->refresh();
        ASSERT_NE(presenter->current(), nullptr) << ending.name;
        // Until the dialog is active the focus might never have left the opener, and the check
        // below would prove nothing.
        ASSERT_TRUE(QTest::qWaitForWindowActive(presenter->current())) << ending.name;

        ending.end();

        // Once what the end set off is handled: under no window manager no window is active.
        QApplication::processEvents();
        EXPECT_TRUE(QTest::qWaitFor([opener] { return QApplication::focusWidget() == opener; }))
            << ending.name;
    }
}
