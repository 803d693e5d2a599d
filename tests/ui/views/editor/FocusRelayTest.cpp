/*
 * Checks how the focus relay carries a model's focus request to a title field and reports the
 * focused line back. The fixture plays the model with plain members: a test sets `target`, calls
 * requestFocus(), ends the wait with timer->fire() and reads `focusedLine`. The timer is a manual
 * one, so no test waits for real time.
 */
#include "ui/views/editor/FocusRelay.h"

#include "tests/support/ManualTimer.h"
#include "tests/ui/views/editor/EditorTesting.h"

#include <QApplication>
#include <QLineEdit>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

// An editor with title and details fields for three lines (A, B and B's sub-line B1) and a
// field outside the lines; the model's side is kept here.
class FocusRelayTest : public ::testing::Test
{
protected:
    FocusRelayTest()
    {
        a = open.line();
        b = open.session->addLine(a, nullptr);
        b1 = open.session->addLine(nullptr, b);
        auto *layout = new QVBoxLayout(&editor);
        for (LineItem *line : {a, b, b1}) {
            auto *title = new QLineEdit;
            auto *details = new QLineEdit;
            layout->addWidget(title);
            layout->addWidget(details);
            titles.insert(line->uuid(), title);
            detailsFields.insert(line->uuid(), details);
        }
        layout->addWidget(elsewhere);

        auto manual = std::make_unique<ManualTimer>();
        // Kept as a plain pointer before the relay takes ownership, so that tests can end the wait
        // themselves.
        timer = manual.get();
        FocusRelay::Model model;
        model.focusTarget = [this] {
            return target;
        };
        model.linesInOrder = [this] {
            return open.document()->linesInOrder();
        };
        model.setFocusedLine = [this](LineItem *line) {
            focusedLine = line;
            ++focusedLineWrites;
        };
        relay = new FocusRelay(&editor, std::move(model), std::move(manual));
        for (LineItem *line : {a, b, b1})
            relay->registerLine(line->uuid(), titles[line->uuid()], detailsFields[line->uuid()]);
    }

    void show()
    {
        editor.show();
        // hasFocus() holds just for a widget in the active window, so the editor is made active
        // before focus is checked.
        QApplication::setActiveWindow(&editor);
        elsewhere->setFocus();
        // Showing focused the first field; count from here.
        focusedLine = nullptr;
        focusedLineWrites = 0;
    }

    // The model raises its request for `line`.
    void request(LineItem *line)
    {
        // Set before requestFocus(), because the relay learns the target through the focusTarget
        // callback and isn't handed it.
        target = line ? std::optional(line->uuid()) : std::nullopt;
        relay->requestFocus();
    }

    QLineEdit *title(LineItem *line) { return titles[line->uuid()]; }
    QLineEdit *details(LineItem *line) { return detailsFields[line->uuid()]; }

    OpenInvoice open;
    LineItem *a = nullptr;
    LineItem *b = nullptr;
    LineItem *b1 = nullptr;
    QWidget editor;
    QLineEdit *const elsewhere = new QLineEdit;
    QHash<QUuid, QLineEdit *> titles;
    QHash<QUuid, QLineEdit *> detailsFields;
    ManualTimer *timer = nullptr;
    FocusRelay *relay = nullptr;
    std::optional<QUuid> target;
    LineItem *focusedLine = nullptr;
    int focusedLineWrites = 0;
};

TEST_F(FocusRelayTest, a_request_without_a_target_leaves_focus_where_it_is)
{
    show();

    request(nullptr);

    EXPECT_FALSE(timer->isWaiting());
    EXPECT_TRUE(elsewhere->hasFocus());
    EXPECT_EQ(focusedLineWrites, 0);
}

TEST_F(FocusRelayTest, a_request_focuses_the_title_after_the_wait)
{
    show();

    request(b);
    EXPECT_TRUE(elsewhere->hasFocus()) << "not before the wait";
    EXPECT_EQ(timer->lastDelay, FocusRelay::wait);
    timer->fire();

    EXPECT_TRUE(title(b)->hasFocus());
    EXPECT_EQ(relay->focus(), EditorFocus::title(b->uuid()));
    EXPECT_EQ(focusedLine, b);
}

TEST_F(FocusRelayTest, two_quick_requests_end_on_the_second)
{
    show();

    // The second request replaces the target while the first still waits, so the one fire() has to
    // end on b1.
    request(a);
    request(b1);
    timer->fire();

    EXPECT_TRUE(title(b1)->hasFocus());
    EXPECT_EQ(focusedLine, b1);
}

TEST_F(FocusRelayTest, a_pending_request_focuses_the_title_as_the_editor_shows)
{
    target = b->uuid();
    relay->requestFocus();
    EXPECT_FALSE(timer->isWaiting()) << "nothing to focus off screen";

    editor.show();

    // focusWidget() names the window's own focus child, which is set even if the window isn't
    // active; hasFocus() would need show() from the fixture, and that moves focus elsewhere.
    EXPECT_EQ(editor.focusWidget(), title(b)) << "at once: no other control first";
    EXPECT_FALSE(timer->isWaiting());
}

TEST_F(FocusRelayTest, a_pending_request_waits_for_a_title_not_shown_and_hiding_cancels_it)
{
    target = a->uuid();
    relay->requestFocus();
    EXPECT_FALSE(timer->isWaiting()) << "nothing to focus off screen";
    // Hidden by its own call, the title stays hidden when the editor shows, so the relay can't
    // focus it at once and has to start its timer.
    title(a)->hide();

    show();
    EXPECT_TRUE(timer->isWaiting()) << "showing acts on the pending target";
    EXPECT_EQ(timer->lastDelay, FocusRelay::showWait) << "its rows exist: no wait for them";
    editor.hide();

    EXPECT_FALSE(timer->isWaiting());
}

TEST_F(FocusRelayTest, moving_between_lines_reports_each_line_and_leaving_keeps_the_last)
{
    show();

    title(a)->setFocus();
    EXPECT_EQ(focusedLine, a);
    details(b1)->setFocus();
    EXPECT_EQ(focusedLine, b1);
    EXPECT_EQ(relay->focus(), EditorFocus::details(b1->uuid()));
    // The count tells an untouched line from one written again with the same value, which
    // focusedLine alone can't.
    const int writes = focusedLineWrites;
    elsewhere->setFocus();

    EXPECT_EQ(relay->focus(), std::nullopt);
    EXPECT_EQ(focusedLine, b1);
    EXPECT_EQ(focusedLineWrites, writes);
}

TEST_F(FocusRelayTest, focus_on_a_line_no_longer_in_the_document_gives_none)
{
    show();
    // Puts a line into focusedLine first, so the null expected at the end has to come from the
    // relay.
    title(a)->setFocus();
    // Taken before the deletion, so that the deleted line needn't be read for its uuid afterwards.
    const QUuid gone = b->uuid();
    open.session->deleteLine(b);

    titles[gone]->setFocus();

    // The field is still registered and so still reported; the line is null because linesInOrder()
    // no longer has it.
    EXPECT_EQ(relay->focus(), EditorFocus::title(gone));
    EXPECT_EQ(focusedLine, nullptr);
}

TEST_F(FocusRelayTest, a_request_for_an_unknown_line_moves_nothing)
{
    show();
    target = QUuid::createUuid();

    relay->requestFocus();
    timer->fire();

    EXPECT_TRUE(elsewhere->hasFocus());
    EXPECT_EQ(focusedLineWrites, 0);
}

TEST_F(FocusRelayTest, destroyed_fields_drop_out)
{
    show();
    // take() also drops the entry from the hash, so the fixture keeps no pointer to the deleted
    // field.
    delete titles.take(a->uuid());

    request(a);
    timer->fire();

    EXPECT_EQ(relay->field(EditorFocus::title(a->uuid())), nullptr);
    EXPECT_TRUE(elsewhere->hasFocus());
}

} // namespace
