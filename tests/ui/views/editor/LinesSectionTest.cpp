/*
 * Drives the editor's line section with keys, clicks and drops, and compares its rows, focus,
 * spoken names and Tab order with the document's lines. Edits reach the section through the event
 * loop, so tests change a line, turn the loop and then look at the rows. Three fixtures differ in
 * length: four lines, 300 lines whose rows come over several turns, and 400 lines that get rows
 * mainly near the view. A focus request goes from the documents model to a FocusRelay, and its
 * wait ends when the test fires the manual timer.
 */
#include "ui/views/editor/LinesSection.h"

#include "tests/ui/views/editor/LinesTesting.h"
#include "tests/ui/views/editor/TabTesting.h"
#include "ui/views/editor/CatalogChooser.h"
#include "ui/views/editor/FocusRelay.h"
#include "ui/views/editor/LineColumns.h"
#include "ui/views/editor/LineRow.h"
#include "ui/views/editor/TimeSheet.h"
#include "ui/views/widgets/ComboBoxLabels.h"
#include "ui/views/widgets/FormattedField.h"
#include "ui/views/widgets/GrowingTextEdit.h"
#include "ui/views/widgets/TabOrder.h"
#include "ui/views/widgets/TaxRatePicker.h"

#include "core/model/CatalogItem.h"
#include "core/model/Client.h"
#include "core/model/TimeEntry.h"
#include "core/store/UndoManager.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>

namespace {

// Answers every request with all its candidates, grouped into one line.
class AnsweringSheet : public TimeSheet
{
public:
    explicit AnsweringSheet(QList<TimeSheetRequest> *requests)
        : m_requests(requests)
    { }

    // Records the request and answers before returning, so when addTime() comes back its lines are
    // in the document and the test needs no turn of the event loop.
    void show(const TimeSheetRequest &request, Answer answer) override
    {
        m_requests->append(request);
        TimeSheetAnswer confirmed;
        for (const TimeEntry *entry : request.candidates)
            confirmed.chosen.insert(entry->id());
        confirmed.grouping = TimeInvoicing::Grouping::oneLine;
        // Rate and rounding go back as they came, so the quantity a test finds follows from the
        // entries and the section's own request.
        confirmed.hourlyRate = request.hourlyRate;
        confirmed.roundingMinutes = request.roundingMinutes;
        answer(confirmed);
    }

private:
    // Belongs to the test, and has to live for as long as show() may be called.
    QList<TimeSheetRequest> *const m_requests;
};

// A focus relay for `window` over `open`'s model, whose waits end when `timer` fires.
FocusRelay *relayOver(const OpenLines &open, QWidget &window, ManualTimer *&timer)
{
    // The plain pointer is taken before ownership moves into the relay; it is good for as long as
    // the relay keeps its timer.
    auto manual = std::make_unique<ManualTimer>();
    timer = manual.get();
    FocusRelay::Model relayModel;
    DocumentsModel *model = open.model.get();
    relayModel.focusTarget = [model] { return model->focusTarget(); };
    // Goes through the model at each call and keeps no session, because newDocument() puts another
    // document in place of the open one.
    relayModel.linesInOrder = [model] { return model->session()->document()->linesInOrder(); };
    relayModel.setFocusedLine = [model](LineItem *line) { model->setFocusedLine(line); };
    auto *relay = new FocusRelay(&window, std::move(relayModel), std::move(manual));
    // With the relay as the receiver, Qt ends the connection when either side is destroyed.
    QObject::connect(model, &DocumentsModel::focusRequestChanged, relay, &FocusRelay::requestFocus);
    return relay;
}

// Adds lines "Line 5" to "Line <lineCount>" after D, each with a description of `detailsLength`
// characters, and lets the session hear of them.
void growTo(const OpenLines &open, int lineCount, qsizetype detailsLength)
{
    LineItem *line = open.document()->sortedItems().last();
    for (int i = 5; i <= lineCount; ++i) {
        line = open.session()->addLine(line, nullptr);
        line->setTitle(QStringLiteral("Line %1").arg(i));
        line->setDetails(QString(detailsLength, u'd'));
    }
    // Two steps: the context first tells of the edits it has gathered, then a turn of the event
    // loop delivers what was posted because of them.
    open.session()->context()->processPendingChanges();
    QCoreApplication::processEvents();
}

// The line section of the open invoice A, B, C, D in a window with a focus relay.
class LinesSectionTest : public ::testing::Test
{
protected:
    LinesSectionTest()
    {
        window.resize(900, 420);
        auto *layout = new QVBoxLayout(&window);
        relay = relayOver(open, window, timer);
        section = new LinesSection(open.session(), open.model.get(), relay, &window);
        layout->addWidget(section);
        // The stretch takes the window's spare height, so the section isn't pulled taller than its
        // rows need.
        layout->addStretch(1);
    }

    void show()
    {
        window.show();
        QApplication::setActiveWindow(&window);
        settle();
    }

    // Direct edits of records reach the session in a posted event.
    static void settle() { QCoreApplication::processEvents(); }

    // A few turns of the event loop, until `done` answers true.
    static void settleUntil(const std::function<bool()> &done)
    {
        // Ten turns at most, so a condition that doesn't come true ends in a failed expectation of
        // the test and not in a hang.
        for (int turn = 0; turn < 10 && !done(); ++turn)
            QCoreApplication::processEvents();
    }

    LineRow *row(const char *title) const
    {
        // Finds the line by the title it has now. Once "x" is typed into A the row is found as
        // "Ax", and a title that no line has gives a null line, so callers must name one that
        // exists.
        return section->row(open.line(QString::fromLatin1(title))->uuid());
    }

    // What the rows show, sub-lines indented by two spaces.
    [[nodiscard]] QStringList shown() const
    {
        QStringList titles;
        // Read from the rows' widgets and not from the records, so a row that wasn't shown again
        // after a change appears here with its old title.
        for (const LineRow *row : section->rows()) {
            titles.append((row->line()->parent() ? QStringLiteral("  ") : QString())
                + row->titleField()->text());
        }
        return titles;
    }

    void click(LinesSection::Button button) const
    {
        QTest::mouseClick(section->button(button), Qt::LeftButton);
    }

    CatalogItem *catalogItem(const QString &name) const
    {
        // Made and saved in the store's context, outside the open session, so adding it leaves no
        // change in the document. The price of 12000 minor units is 120.00 in euros.
        CatalogItem *item = CatalogItem::create(open.store.context());
        item->setName(name);
        item->setUnitPriceMinorUnits(12000);
        open.store.context()->save();
        return item;
    }

    // Declared before the window and so destroyed after it: the section, a child of the window,
    // goes while its session and model still exist.
    OpenLines open;
    QWidget window;
    ManualTimer *timer = nullptr;
    FocusRelay *relay = nullptr;
    LinesSection *section = nullptr;
};

TEST_F(LinesSectionTest, rows_follow_the_lines_and_stay_in_place)
{
    show();
    // Held as a pointer to prove later that the same row object lived through the typing and the
    // moves.
    LineRow *a = row("A");
    open.addSubLine(open.line("B"), QStringLiteral("B1"));
    settle();
    EXPECT_EQ(shown(), QStringList({"A", "B", "  B1", "C", "D"}));

    a->titleField()->setFocus();
    QTest::keyClicks(a->titleField(), QStringLiteral("x"));
    open.session()->move(open.line("D"), 0);
    open.line("C")->setTitle(QStringLiteral("C2"));
    settle();

    EXPECT_EQ(row("Ax"), a) << "kept, not rebuilt";
    EXPECT_TRUE(a->titleField()->hasFocus());
    EXPECT_EQ(a->titleField()->text(), "Ax") << "the field being edited is left alone";
    EXPECT_EQ(shown(), QStringList({"D", "Ax", "B", "  B1", "C2"}));
    EXPECT_TRUE(section->rows().last()->isLast());
    EXPECT_FALSE(a->isLast());
    // Read out, each row's fields say which line they are on, after moves as well.
    EXPECT_EQ(a->quantityField()->accessibleName(), "Qty, line 2");
    EXPECT_EQ(a->taxPicker()->accessibleName(), "Tax, line 2");
    EXPECT_EQ(row("D")->titleField()->accessibleName(), "Item, line 1");
    EXPECT_EQ(row("B1")->titleField()->accessibleName(), "Sub-item, line 4");
}

TEST_F(LinesSectionTest, a_title_being_typed_is_the_lines_before_editing_ends)
{
    show();
    LineRow *a = row("A");
    LineItem *line = open.line("A");
    a->titleField()->setFocus();
    QTest::keyClicks(a->titleField(), QStringLiteral("x"));

    // Neither Return nor a change of focus has ended the editing, so the title can have reached
    // the line through the typing alone.
    EXPECT_TRUE(a->titleField()->hasFocus());
    EXPECT_EQ(line->title(), QStringLiteral("Ax"));
    EXPECT_TRUE(open.hasChanges());
}

// A long document's every keystroke went through every row and the window's whole Tab chain.
TEST_F(LinesSectionTest, a_keystroke_shows_only_its_own_row_again_and_leaves_the_tab_chain_alone)
{
    show();
    LineRow *a = row("A");
    LineRow *c = row("C");
    // Marked by hand, to see whether a change touches them.
    c->amountLabel()->setText(QStringLiteral("marked"));
    // Tab from D's last control back up to B is an order the section wouldn't set itself. If it
    // put the chain in order again, this link would be gone.
    QWidget::setTabOrder(row("D")->menuButton(), row("B")->titleField());
    const auto afterD = [this] { return tabAfter(*row("D")->menuButton()); };
    ASSERT_EQ(afterD(), row("B")->titleField());

    a->titleField()->setFocus();
    QTest::keyClicks(a->titleField(), QStringLiteral("x"));
    settle();
    ASSERT_EQ(open.line("A"), nullptr) << "the typed title didn't reach the line";
    EXPECT_EQ(c->amountLabel()->text(), "marked") << "another line's row was shown again";
    EXPECT_EQ(afterD(), row("B")->titleField()) << "the window's Tab chain was put in order";

    // A change of C's own line shows its row again.
    open.line("C")->setQuantityThousandths(2000);
    settle();
    // The counterpart to the check above: a row that is shown again does lose the mark, so a mark
    // still there means the row was left alone.
    EXPECT_NE(c->amountLabel()->text(), "marked");
}

TEST_F(LinesSectionTest, add_item_with_focus_in_a_sub_line_goes_after_its_parent_and_is_focused)
{
    show();
    open.addSubLine(open.line("B"), QStringLiteral("B1"));
    row("B1")->titleField()->setFocus();
    EXPECT_EQ(open.model->focusedLine(), open.line("B1"));

    click(LinesSection::Button::addItem);
    // Ends the relay's wait; until then the focus is still in the title of B1.
    timer->fire();

    const QList<LineRow *> rows = section->rows();
    ASSERT_EQ(rows.size(), 6);
    // The rows are A, B, B1, the new one, C and D, so the new one is at index 3, behind B's
    // sub-line.
    LineRow *added = rows[3];
    // Once the new row shows: a field that doesn't show yet takes no focus.
    settleUntil([added] { return added->titleField()->hasFocus(); });
    EXPECT_EQ(added->line()->parent(), nullptr);
    EXPECT_EQ(open.order(), QStringList({"A", "B", "  B1", "", "C", "D"}));
    EXPECT_TRUE(added->titleField()->hasFocus());
    // A new line starts with a quantity of 1, which is 1000 thousandths, and with the default rate
    // of 19 %, which is 1900 basis points.
    EXPECT_EQ(added->line()->quantityThousandths(), 1000);
    EXPECT_EQ(added->line()->vatBasisPoints(), 1900);
}

TEST_F(LinesSectionTest, return_in_a_sub_line_title_adds_a_sub_line_after_it)
{
    show();
    open.addSubLine(open.line("B"), QStringLiteral("B1"));
    open.addSubLine(open.line("B"), QStringLiteral("B2"));
    row("B1")->titleField()->setFocus();

    QTest::keyClick(row("B1")->titleField(), Qt::Key_Return);
    timer->fire();
    settleUntil([this] { return section->rows()[3]->titleField()->hasFocus(); });

    // The new sub-line has no title yet, so order() shows just its indent of two spaces.
    EXPECT_EQ(open.order(), QStringList({"A", "B", "  B1", "  ", "  B2", "C", "D"}));
    EXPECT_TRUE(section->rows()[3]->titleField()->hasFocus());
}

TEST_F(LinesSectionTest, only_a_new_catalog_request_opens_the_chooser)
{
    open.model->requestCatalog();
    show();
    EXPECT_EQ(section->catalogChooser(), nullptr) << "the value at first show opens nothing";

    open.model->requestCatalog();

    ASSERT_NE(section->catalogChooser(), nullptr);
    EXPECT_TRUE(section->catalogChooser()->isVisible());
    EXPECT_EQ(section->catalogChooser()->size(), CatalogChooser::fixedSize);
}

TEST_F(LinesSectionTest, a_catalog_choice_keeps_focus_and_the_next_item_follows_it)
{
    catalogItem(QStringLiteral("Logo design"));
    show();
    row("A")->titleField()->setFocus();

    click(LinesSection::Button::addFromCatalog);
    ASSERT_NE(section->catalogChooser(), nullptr);
    // The catalog holds the one item made above, so row 0 is "Logo design".
    QTest::mouseClick(section->catalogChooser()->row(0), Qt::LeftButton);
    settle();

    EXPECT_EQ(section->catalogChooser(), nullptr) << "closed";
    EXPECT_EQ(open.order(), QStringList({"A", "Logo design", "B", "C", "D"}));
    EXPECT_EQ(open.model->focusedLine(), open.line("Logo design"));
    // Asks the window for its own focus child, which holds whether or not the window is the active
    // one after the chooser closed.
    EXPECT_EQ(window.focusWidget(), row("A")->titleField()) << "focus did not move";
    EXPECT_EQ(open.line("Logo design")->unitPriceMinorUnits(), 12000);

    // The focus is still in A, but the model's focused line is the added "Logo design". The new
    // item follows the focused line, so it lands at index 2 and not directly behind A.
    click(LinesSection::Button::addItem);
    EXPECT_EQ(open.order(), QStringList({"A", "Logo design", "", "B", "C", "D"}));
}

TEST_F(LinesSectionTest, a_click_outside_the_chooser_adds_nothing)
{
    catalogItem(QStringLiteral("Logo design"));
    show();
    section->showCatalogChooser();
    ASSERT_NE(section->catalogChooser(), nullptr);

    // Closes the chooser without a choice having been made, so no line may be added.
    section->catalogChooser()->close();
    settle();

    EXPECT_EQ(section->catalogChooser(), nullptr);
    EXPECT_EQ(open.order(), QStringList({"A", "B", "C", "D"}));
}

TEST_F(LinesSectionTest, a_catalog_item_whose_rate_was_deleted_takes_the_default_or_none)
{
    CatalogItem *item = catalogItem(QStringLiteral("Logo design"));
    // A random uuid that no tax rate has leaves the item in the same state as one whose rate is
    // gone.
    item->setTaxRateID(QUuid::createUuid());
    open.store.context()->save();
    show();

    for (const bool exempt : {false, true}) {
        open.session()->setTaxExempt(exempt);
        section->showCatalogChooser();
        QTest::mouseClick(section->catalogChooser()->row(0), Qt::LeftButton);
        settle();
        EXPECT_EQ(open.model->focusedLine()->vatBasisPoints(), exempt ? 0 : 1900)
            << "exempt: " << exempt;
    }
}

TEST_F(LinesSectionTest, a_tax_exempt_document_has_no_tax_column_and_keeps_the_other_widths)
{
    show();
    LineRow *a = row("A");
    // The whole geometry and not just the width: an amount that slid sideways into the room of the
    // hidden tax column would keep its width and still fail.
    const QRect amount = a->amountLabel()->geometry();
    const int quantityWidth = a->quantityField()->width();
    EXPECT_FALSE(a->taxPicker()->isHidden());

    open.session()->setTaxExempt(true);
    settle();

    // isHidden() tells whether the widget itself was hidden, whatever the state of its parents, so
    // it fits the heading check below as well.
    EXPECT_TRUE(a->taxPicker()->isHidden());
    EXPECT_TRUE(section->columns()->isExempt());
    const QList<QLabel *> headings = section->columns()->findChildren<QLabel *>();
    for (const QLabel *heading : headings) {
        if (heading->text() == "Tax") {
            EXPECT_TRUE(heading->isHidden());
        }
    }
    EXPECT_EQ(a->amountLabel()->geometry(), amount);
    EXPECT_EQ(a->quantityField()->width(), quantityWidth);
}

TEST_F(LinesSectionTest, confirming_what_fields_show_leaves_the_session_clean)
{
    show();
    LineRow *a = row("A");
    a->titleField()->setFocus();
    a->titleField()->selectAll();
    // A typed title reaches the line with each keystroke. With the text selected, the single "A"
    // replaces it in one step, so the title is at no point different from the stored one.
    QTest::keyClicks(a->titleField(), QStringLiteral("A"));
    QTest::keyClick(a->titleField(), Qt::Key_Tab);
    a->quantityField()->setFocus();
    a->quantityField()->selectAll();
    QTest::keyClicks(a->quantityField(), QStringLiteral("1"));
    QTest::keyClick(a->quantityField(), Qt::Key_Return);
    // The signal is raised directly, as when a user picks the entry that is already current. The
    // line has 19 % already, and index 0 of the unit picker is the dash of a line without a unit,
    // so neither may write.
    a->taxPicker()->activated(a->taxPicker()->findData(1900));
    a->unitPicker()->activated(0);
    EXPECT_FALSE(open.hasChanges());

    a->quantityField()->selectAll();
    // 2.5 becomes 2500 thousandths. Unlike the retyped 1, this value differs from the stored one
    // and has to mark the session as changed.
    QTest::keyClicks(a->quantityField(), QStringLiteral("2.5"));
    QTest::keyClick(a->quantityField(), Qt::Key_Return);
    settle();

    EXPECT_EQ(open.line("A")->quantityThousandths(), 2500);
    EXPECT_TRUE(open.hasChanges());
    // The line has no price, so 2.5 times 0 is still shown as a zero amount in euros.
    EXPECT_EQ(a->amountLabel()->text(), QLocale().toCurrencyString(0.0, QStringLiteral("€")));
}

TEST_F(LinesSectionTest, a_typed_quantity_or_price_whose_figures_cannot_add_up_is_refused)
{
    show();
    LineRow *a = row("A");
    // Replaces the field's whole text and confirms it with Return. A refused value must leave both
    // the line and the field at the last accepted one.
    const auto type = [](FormattedField *field, const QString &text) {
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, text);
        QTest::keyClick(field, Qt::Key_Return);
        settle();
    };

    type(a->priceField(), QStringLiteral("90000000"));
    // 90,000,000.00 is 9,000,000,000 minor units. This price stays on the line and is the factor
    // for the quantities tried below.
    ASSERT_EQ(open.line("A")->unitPriceMinorUnits(), 9'000'000'000);
    EXPECT_FALSE(open.model->saveFailure());

    // The line fits in 64 bits; with 19 % tax the total wouldn't.
    type(a->quantityField(), QStringLiteral("999999999"));
    // 999,999,999 times 9,000,000,000 is about 9.0e18, just under the signed 64-bit limit of about
    // 9.22e18. With 19 % on top it is about 1.07e19, so the quantity is refused and stays at 1.
    EXPECT_EQ(open.model->saveFailure(), LineRow::tooLargeText());
    EXPECT_EQ(open.line("A")->quantityThousandths(), 1000);
    EXPECT_EQ(a->quantityField()->value(), 1000);

    // 800,000,000 times 9,000,000,000 is 7.2e18, and with tax about 8.57e18, which still fits. The
    // quantity is accepted and kept as 800,000,000,000 thousandths.
    type(a->quantityField(), QStringLiteral("800000000"));
    EXPECT_EQ(open.line("A")->quantityThousandths(), 800'000'000'000);

    // The line alone is past the range.
    type(a->priceField(), QStringLiteral("999999999999.99"));
    // About 1e14 minor units times 800,000,000 is 8e22, far past the limit even before tax, so the
    // earlier price stays.
    EXPECT_EQ(open.line("A")->unitPriceMinorUnits(), 9'000'000'000);
    EXPECT_EQ(a->priceField()->value(), 9'000'000'000);
}

// A reader hears every control of a line with the line it is on at once after lines are added,
// moved and removed; a combo box is heard through its hidden label.
TEST_F(LinesSectionTest, every_control_is_heard_with_the_line_it_is_on)
{
    ComboBoxLabels labels; // as the program installs it
    show();
    // Gives the name a screen reader would speak: that of the label tied to the control if there
    // is one, otherwise the control's own accessible name.
    const auto heard = [](QWidget *control) {
        QAccessibleInterface *readOut = QAccessible::queryAccessibleInterface(control);
        const auto labelledBy = readOut->relations(QAccessible::Label);
        return labelledBy.isEmpty() ? readOut->text(QAccessible::Name)
                                    : labelledBy.first().first->text(QAccessible::Name);
    };
    // Collects each wrong name along with the line it was found on and doesn't stop at the first,
    // so a failure shows how far the numbering is off. Places count from 1 and include sub-lines.
    const auto misnamed = [&] {
        QStringList found;
        const QList<LineRow *> rows = section->rows();
        for (qsizetype i = 0; i < rows.size(); ++i) {
            const QString place = QStringLiteral(", line %1").arg(i + 1);
            for (QWidget *control : QList<QWidget *> {rows[i]->titleField(),
                     rows[i]->quantityField(), rows[i]->unitPicker(), rows[i]->priceField(),
                     rows[i]->taxPicker(), rows[i]->menuButton()}) {
                if (!heard(control).endsWith(place))
                    found << QStringLiteral("\"%1\" on line %2").arg(heard(control)).arg(i + 1);
            }
        }
        return found;
    };
    ASSERT_EQ(misnamed(), QStringList());
    struct Step
    {
        const char *row;
        const char *command;
    };
    // Starting from A, B, C, D, the steps give A, sub-item, B, C, D; then A, sub-item, C, B, D;
    // then C, A, sub-item, B, D; and last C, A, sub-item, D. Each changes the place of at least
    // one other row, whose names must follow.
    for (const Step &step : {Step {"A", "Add Sub-item"}, Step {"C", "Move Up"},
             Step {"A", "Move Down"}, Step {"B", "Delete"}}) {
        QAction *command = nullptr;
        for (QAction *action : row(step.row)->lineMenu()->actions()) {
            if (action->text() == QLatin1String(step.command))
                command = action;
        }
        // Stops the test here if the menu has no item with that exact text, since the pointer is
        // used on the next line.
        ASSERT_NE(command, nullptr) << step.command;
        command->trigger();
        settle();
        EXPECT_EQ(misnamed(), QStringList()) << step.row << ": " << step.command;
    }
}

TEST_F(LinesSectionTest, the_line_menu_deletes_and_undo_brings_the_row_back)
{
    UndoManager undo;
    // Attached before the deletion, so that there is something to undo.
    open.session()->attachUndoManager(&undo);
    show();
    QMenu *menu = row("C")->lineMenu();
    EXPECT_EQ(row("C")->menuButton()->accessibleName(), "Line actions, line 3");

    QAction *remove = menu->actions().last();
    // Makes sure the last item really is the deletion before it is triggered.
    ASSERT_EQ(remove->text(), "Delete");
    remove->trigger();
    settle();
    EXPECT_EQ(shown(), QStringList({"A", "B", "D"}));

    undo.undo();
    settle();
    EXPECT_EQ(shown(), QStringList({"A", "B", "C", "D"}));
    // The undo manager is local to this test, while the session lives on in the fixture until
    // after the body ends, so the session has to let go of it here.
    open.session()->attachUndoManager(nullptr);
}

TEST_F(LinesSectionTest, a_line_dropped_on_a_row_takes_its_place)
{
    show();
    LineRow *c = row("C");
    QMimeData payload;
    // The payload is the plain uuid text of the dragged line, here without braces.
    payload.setText(open.line("A")->uuid().toString(QUuid::WithoutBraces));
    const QPoint inside = c->rect().center();

    // The drag events are built by hand and sent straight to the row: the enter event has to light
    // up the row as a target, and the drop event has to move the line and clear that again.
    QDragEnterEvent enter(inside, Qt::MoveAction, &payload, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(c, &enter);
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_TRUE(c->isDropTargeted());
    QDropEvent drop(inside, Qt::MoveAction, &payload, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(c, &drop);

    EXPECT_TRUE(drop.isAccepted());
    EXPECT_FALSE(c->isDropTargeted());
    // A takes the third place, which was C's, and C moves up by one.
    EXPECT_EQ(shown(), QStringList({"B", "C", "A", "D"}));

    // The events point to the payload and don't copy it, so the new text is what the second drop
    // carries. It names no line, so the drop is refused and the order stays.
    payload.setText(QStringLiteral("not a line"));
    QDropEvent refused(inside, Qt::MoveAction, &payload, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(c, &refused);
    EXPECT_FALSE(refused.isAccepted());
    EXPECT_EQ(shown(), QStringList({"B", "C", "A", "D"}));
}

TEST_F(LinesSectionTest, the_bar_names_its_shortcuts_and_adds_discounts_and_fees)
{
    EXPECT_EQ(section->button(LinesSection::Button::addItem)->toolTip(), "Add Item (Ctrl+I)");
    EXPECT_EQ(section->button(LinesSection::Button::addFromCatalog)->text(), "Add from Catalog…");
    EXPECT_EQ(section->button(LinesSection::Button::addFromCatalog)->toolTip(),
        "Add Item from Catalog (Ctrl+Shift+K)");
    EXPECT_FALSE(section->button(LinesSection::Button::addTime)->isEnabled())
        << "until a sheet is installed";
    show();

    click(LinesSection::Button::addDiscount);
    click(LinesSection::Button::addFee);

    EXPECT_EQ(open.document()->sortedDiscounts().size(), 1);
    EXPECT_EQ(open.document()->sortedFees().size(), 1);
}

TEST_F(LinesSectionTest, confirmed_time_replaces_a_blank_first_line_and_is_offered_once)
{
    Context *context = open.store.context();
    Client *client = Client::create(context, *open.business);
    client->setName(QStringLiteral("Acme"));
    // Two billable entries of two hours each, from 9 to 11 and from 13 to 15. Grouped into one
    // line they make 4 hours, the 4000 thousandths expected at the end.
    for (int hour : {9, 13}) {
        TimeEntry *entry = context->insertNew<TimeEntry>();
        entry->setUuid(QUuid::createUuid());
        entry->setClient(client);
        entry->setIsBillable(true);
        entry->setStart(DocumentTesting::at(2025, 3, 3, hour));
        entry->setEnd(DocumentTesting::at(2025, 3, 3, hour + 2));
    }
    context->save();
    // From here on the open document is a new invoice for this client, with a single blank line.
    // The fixture's own section was made for the earlier session, so a second one is built over
    // the new session, this time without a focus relay.
    open.model->newDocument(DocumentKind::invoice, client);
    auto *fresh = new LinesSection(open.session(), open.model.get(), nullptr, &window);
    QList<TimeSheetRequest> requests;
    fresh->setTimeSheet(std::make_unique<AnsweringSheet>(&requests));
    EXPECT_TRUE(fresh->button(LinesSection::Button::addTime)->isEnabled());

    // Called twice in a row: the first call adds both entries, and the second still asks the sheet
    // but has no candidates left to offer.
    fresh->addTime();
    fresh->addTime();

    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests[0].title, "Add Time for Acme");
    EXPECT_EQ(requests[0].candidates.size(), 2);
    EXPECT_EQ(TimeSheet::actionTitle(requests[0].candidates.size()), "Add 2 Entries");
    EXPECT_TRUE(requests[1].candidates.isEmpty()) << "added in this session already";
    const QList<LineItem *> lines = open.document()->linesInOrder();
    // The new invoice began with a blank line, so a count of 1 means that line was replaced and
    // the time wasn't put behind it.
    ASSERT_EQ(lines.size(), 1) << "the blank first line went";
    EXPECT_EQ(lines[0]->quantityThousandths(), 4000);
    EXPECT_EQ(lines[0]->unit(), "hour");
    EXPECT_EQ(fresh->rows().size(), 1);
}

TEST_F(LinesSectionTest, a_section_with_sub_lines_draws_its_columns_rows_and_bar)
{
    // Held as a pointer, because the line can't be found as "A" once it has its new title.
    LineItem *website = open.line("A");
    website->setTitle(QStringLiteral("Website redesign"));
    website->setDetails(QStringLiteral("Home page, about page and contact form"));
    website->setUnitPriceMinorUnits(240000);
    LineItem *sub = open.addSubLine(website, QStringLiteral("Wireframes"));
    sub->setQuantityThousandths(6000);
    sub->setUnit(QStringLiteral("hour"));
    sub->setUnitPriceMinorUnits(9500);
    open.addSubLine(website, QStringLiteral("Visual design"))
        ->setVatBasisPoints(700);
    open.line("B")->setTitle(QStringLiteral("Hosting"));
    show();
    settle();

    const QImage image = section->grab().toImage();
    // The picture is written just when the environment variable names a folder; the checks below
    // run either way.
    const QString folder = qEnvironmentVariable("QUILLMOOR_SHOTS_DIR");
    if (!folder.isEmpty())
        image.save(QDir(folder).filePath(QStringLiteral("lines-section.png")), "PNG");

    EXPECT_EQ(shown(),
        QStringList({"Website redesign", "  Wireframes", "  Visual design", "Hosting", "C", "D"}));
    EXPECT_FALSE(image.isNull());
    // The picture has to reach at least to the lower edge of the last row, or part of the rows
    // would be cut off.
    EXPECT_GE(image.height(), section->rows().last()->geometry().bottom());
}

} // namespace

// An open invoice of many lines, each with a long description, whose section is made only
// when a test asks: so many rows take more than a turn of the event loop to make.
class LongLinesSectionTest : public ::testing::Test
{
protected:
    // Few enough that each line still gets a row, even after a test adds the 301st, and too many
    // for one turn of the event loop.
    static constexpr int lineCount = 300;

    LongLinesSectionTest()
    {
        growTo(open, lineCount, 400);
        window.resize(900, 600);
        auto *layout = new QVBoxLayout(&window);
        relay = relayOver(open, window, timer);
        section = new LinesSection(open.session(), open.model.get(), relay, &window);
        layout->addWidget(section);
        // No turn of the event loop follows, so a test starts with the first rows made and the
        // rest still to come. Turning it here would take away the state these tests begin with.
        window.show();
        QApplication::setActiveWindow(&window);
    }

    // Turns the event loop until every line has its row; false when that never came.
    bool complete() const
    {
        for (int turn = 0; turn < 10'000 && !section->isComplete(); ++turn)
            QCoreApplication::processEvents();
        // One turn more, for whatever was posted while the last rows were made.
        QCoreApplication::processEvents();
        return section->isComplete();
    }

    // The titles of the open document's lines without a row, or out of the rows' order.
    [[nodiscard]] QStringList outOfPlace() const
    {
        QStringList found;
        const QList<LineRow *> rows = section->rows();
        const QList<LineItem *> lines = open.document()->linesInOrder();
        // Compares by place: a row missing in the middle makes the lines behind it show up here
        // too.
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (i >= rows.size() || rows[i]->line() != lines[i])
                found.append(lines[i]->title());
        }
        return found;
    }

    // The rows' fields in the order Tab reaches them from the first row's title, as far as the
    // last row's menu button, or until Tab leaves the rows' fields.
    [[nodiscard]] QStringList tabbed() const
    {
        // The set of fields that belong to rows tells where the walk leaves them, for example at
        // the button bar.
        QSet<QWidget *> fields;
        for (LineRow *row : section->rows()) {
            for (QWidget *field : TabOrder::stops(*row))
                fields.insert(field);
        }
        QStringList names;
        QWidget *widget = section->rows().first()->titleField();
        // The focus chain is a ring, so the walk needs a limit. It may take one name more than
        // there are fields, which is enough for a chain that loops early to differ from the wanted
        // list.
        while (widget && fields.contains(widget) && names.size() <= fields.size()) {
            names.append(widget->accessibleName());
            // The chain also holds widgets that Tab doesn't stop at, such as labels, and these are
            // passed over.
            do
                widget = widget->nextInFocusChain();
            while (!(widget->focusPolicy() & Qt::TabFocus));
        }
        return names;
    }

    [[nodiscard]] static QStringList tabbedAsWanted(qsizetype rows)
    {
        QStringList names;
        for (qsizetype line = 1; line <= rows; ++line) {
            for (const char *field : {"Item", "Description", "Qty", "Unit", "Price", "Tax",
                     "Line actions"})
                names.append(QStringLiteral("%1, line %2").arg(QLatin1String(field)).arg(line));
        }
        return names;
    }

    OpenLines open;
    QWidget window;
    ManualTimer *timer = nullptr;
    FocusRelay *relay = nullptr;
    LinesSection *section = nullptr;
};

TEST_F(LongLinesSectionTest, rows_come_over_several_turns_in_order_named_by_place_and_chained)
{
    ASSERT_FALSE(section->isComplete()) << "every row was made at once";
    const qsizetype first = section->rows().size();
    EXPECT_GT(first, 0);
    EXPECT_LT(first, lineCount);
    // Set up before the remaining rows are made, so it can show that the signal comes exactly
    // once.
    QSignalSpy completed(section, &LinesSection::completed);
    bool seenWhileMaking = false;
    for (int turn = 0; turn < 10'000 && !section->isComplete(); ++turn) {
        QCoreApplication::processEvents();
        const qsizetype now = section->rows().size();
        // Looks at the Tab order in the middle of the making, at the first turn that added rows
        // without finishing. The rows made so far must already be chained without a gap.
        if (!seenWhileMaking && now > first && !section->isComplete()) {
            EXPECT_EQ(tabbed(), tabbedAsWanted(now)) << "while rows are being made";
            seenWhileMaking = true;
        }
    }
    EXPECT_TRUE(seenWhileMaking) << "no rows in later turns before the last";
    ASSERT_TRUE(complete());
    EXPECT_EQ(completed.size(), 1);
    EXPECT_EQ(outOfPlace(), QStringList());
    EXPECT_EQ(section->rows().size(), lineCount);
    EXPECT_TRUE(section->rows().last()->isLast());
    EXPECT_FALSE(section->rows()[lineCount - 2]->isLast());
    // Index 199 is the 200th row, made in place and named by its place, counted from 1.
    EXPECT_EQ(section->rows()[199]->quantityField()->accessibleName(), "Qty, line 200");
    EXPECT_EQ(tabbed(), tabbedAsWanted(lineCount));
    // After the last row, Tab goes on to the bar.
    QWidget *next = section->rows().last()->menuButton()->nextInFocusChain();
    while (!(next->focusPolicy() & Qt::TabFocus))
        next = next->nextInFocusChain();
    EXPECT_EQ(next, section->button(LinesSection::Button::addItem));
}

TEST_F(LongLinesSectionTest, edits_while_rows_are_made_are_kept_and_shown)
{
    ASSERT_FALSE(section->isComplete());
    LineRow *first = section->rows().first();
    first->titleField()->setFocus();
    QTest::keyClicks(first->titleField(), QStringLiteral("x"));
    // A line whose row doesn't exist yet changes, and another is moved to the top.
    LineItem *late = open.document()->linesInOrder().at(lineCount - 10);
    // Index 290 is far enough down to have no row yet. The change must therefore be picked up when
    // the row is made, as there is no widget to update now.
    ASSERT_EQ(section->row(late->uuid()), nullptr);
    late->setTitle(QStringLiteral("Changed meanwhile"));
    LineItem *moved = open.document()->linesInOrder().at(lineCount - 1);
    open.session()->move(moved, 0);
    QCoreApplication::processEvents();

    ASSERT_TRUE(complete());
    EXPECT_EQ(outOfPlace(), QStringList());
    EXPECT_EQ(open.line(QStringLiteral("Ax")), first->line()) << "the typed title was lost";
    EXPECT_EQ(first->titleField()->text(), "Ax");
    EXPECT_TRUE(first->titleField()->hasFocus());
    EXPECT_EQ(section->row(late->uuid())->titleField()->text(), "Changed meanwhile");
    EXPECT_EQ(section->rows().first()->line(), moved);
    EXPECT_EQ(section->rows().first()->titleField()->accessibleName(), "Item, line 1");
    EXPECT_EQ(first->titleField()->accessibleName(), "Item, line 2");
}

TEST_F(LongLinesSectionTest, an_item_added_while_rows_are_made_gets_its_row_and_focus_at_once)
{
    ASSERT_FALSE(section->isComplete());
    // Makes A the focused line, so the new item goes right behind it, to index 1, far above the
    // rows that are still missing.
    section->rows().first()->titleField()->setFocus();
    QTest::mouseClick(section->button(LinesSection::Button::addItem), Qt::LeftButton);
    timer->fire();

    LineItem *added = open.document()->linesInOrder().at(1);
    EXPECT_EQ(added->title(), QString());
    LineRow *row = section->row(added->uuid());
    // Checked without a turn of the event loop since the click: the new line gets its row straight
    // away and doesn't queue behind the lines still waiting.
    ASSERT_NE(row, nullptr) << "the added line waits for its row";
    // Three turns at most, since a field takes focus only once it shows.
    for (int turn = 0; turn < 3 && !row->titleField()->hasFocus(); ++turn)
        QCoreApplication::processEvents();
    EXPECT_TRUE(row->titleField()->hasFocus());
    EXPECT_EQ(section->rows().at(1), row);
    EXPECT_EQ(row->titleField()->accessibleName(), "Item, line 2");

    ASSERT_TRUE(complete());
    EXPECT_EQ(outOfPlace(), QStringList());
    EXPECT_EQ(section->rows().size(), lineCount + 1);
}

TEST_F(LongLinesSectionTest, closing_while_rows_are_made_ends_the_making)
{
    ASSERT_FALSE(section->isComplete());
    // One turn first, so the section is deleted in the middle of its work and not before it has
    // begun.
    QCoreApplication::processEvents();
    delete section;
    section = nullptr;
    // A step left over from the deleted section would run in these turns and touch freed memory.
    for (int turn = 0; turn < 5; ++turn)
        QCoreApplication::processEvents();
    // The session goes on, and a new section over it makes its rows.
    open.line(QStringLiteral("A"))->setTitle(QStringLiteral("After"));
    QCoreApplication::processEvents();
    section = new LinesSection(open.session(), open.model.get(), relay, &window);
    ASSERT_TRUE(complete());
    EXPECT_EQ(outOfPlace(), QStringList());
}

// An open invoice of more lines than all get a row, its section in a scroll area as the
// editor's is, with a field below the lines.
class NearViewLinesSectionTest : public ::testing::Test
{
protected:
    static constexpr int lineCount = 400;
    // What the view and a view's height each side hold, with room to spare.
    static constexpr int boundedRows = 60;

    NearViewLinesSectionTest()
    {
        // With a limit at or above this count each line would get its row, and the tests below
        // would check nothing about rows near the view.
        static_assert(lineCount > LinesSection::everyRowLimit);
        growTo(open, lineCount, 300);
        window.resize(900, 600);
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        scroll = new QScrollArea;
        // Lets the page follow the width of the view, so a narrower window makes the descriptions
        // wrap again.
        scroll->setWidgetResizable(true);
        layout->addWidget(scroll);
        auto *page = new QWidget;
        auto *pageLayout = new QVBoxLayout(page);
        relay = relayOver(open, window, timer);
        section = new LinesSection(open.session(), open.model.get(), relay, page);
        pageLayout->addWidget(section);
        below = new QLineEdit(page);
        below->setAccessibleName(QStringLiteral("Below the lines"));
        pageLayout->addWidget(below);
        pageLayout->addStretch(1);
        scroll->setWidget(page);
        window.show();
        QApplication::setActiveWindow(&window);
        // Unlike the fixture for 300 lines, this one waits until the rows near the view are there
        // before a test begins.
        settle();
    }

    // Turns the event loop until the rows near the view are made and laid out.
    void settle() const
    {
        // At least five turns, because isComplete() may still hold from before a scroll the
        // section hasn't acted on yet.
        for (int turn = 0; turn < 500 && (turn < 5 || !section->isComplete()); ++turn)
            QCoreApplication::processEvents();
        // The layout of what the last turn placed, level by level.
        for (int turn = 0; turn < 10; ++turn)
            QCoreApplication::processEvents();
    }

    void scrollTo(int value) const
    {
        scroll->verticalScrollBar()->setValue(value);
        settle();
    }

    [[nodiscard]] LineItem *line(int number) const
    {
        // Numbers count from 1, as in the accessible names. A number outside the document gives
        // null, so rowOf() must be called with one that exists; for a line without a row it gives
        // null itself.
        return open.document()->linesInOrder().value(number - 1);
    }

    [[nodiscard]] LineRow *rowOf(int number) const { return section->row(line(number)->uuid()); }

    // Whether any of `widget` shows in the scroll area's view.
    [[nodiscard]] bool inView(const QWidget *widget) const
    {
        // Worked out in the view's coordinates, since isVisible() stays true for a widget that is
        // merely scrolled out. A single row of pixels inside the view is enough.
        const QRect placed(widget->mapTo(scroll->viewport(), QPoint()), widget->size());
        return widget->isVisible() && placed.intersects(scroll->viewport()->rect());
    }

    // The rows whose names don't say their line's place, or out of the lines' order.
    [[nodiscard]] QStringList misnamed() const
    {
        QStringList found;
        const QList<LineItem *> lines = open.document()->linesInOrder();
        qsizetype before = -1;
        for (const LineRow *row : section->rows()) {
            // Gaps between rows are fine, but places must rise. A line twice in a row or out of
            // order fails at `at <= before`, and so does a line that has left the document, whose
            // place is -1.
            const qsizetype at = lines.indexOf(row->line());
            if (at <= before
                || row->titleField()->accessibleName()
                    != QStringLiteral("Item, line %1").arg(at + 1))
                found.append(row->titleField()->accessibleName());
            before = at;
        }
        return found;
    }

    [[nodiscard]] static QString focusName()
    {
        const QWidget *focused = QApplication::focusWidget();
        return focused ? focused->accessibleName() : QStringLiteral("(no focus)");
    }

    static void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // The key goes to whichever widget has the focus now, so something must have it. The turn
        // after it lets a focus move be seen.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), modifiers);
        QCoreApplication::processEvents();
    }

    TabOrder::Keeper keeper; // as the program installs it
    OpenLines open;
    QWidget window;
    ManualTimer *timer = nullptr;
    FocusRelay *relay = nullptr;
    QScrollArea *scroll = nullptr;
    LinesSection *section = nullptr;
    QLineEdit *below = nullptr;
};

TEST_F(NearViewLinesSectionTest, only_the_lines_near_the_view_have_rows_and_the_page_keeps_its_length)
{
    ASSERT_TRUE(section->makesRowsNearView());
    EXPECT_GT(section->rows().size(), 3);
    EXPECT_LE(section->rows().size(), boundedRows) << "every line got its row";
    EXPECT_TRUE(inView(rowOf(1)));
    EXPECT_EQ(misnamed(), QStringList());
    // The lines without a row keep their room: what follows them is below all of them.
    const int rowHeight = rowOf(1)->height();
    // The field lies below room for 399 more lines, though 60 rows at most exist. Lines from the
    // fifth on also carry 300 characters of description, so the first row's height is a low
    // estimate for them.
    EXPECT_GT(below->mapTo(scroll->widget(), QPoint()).y(), (lineCount - 1) * rowHeight);

    scrollTo(scroll->verticalScrollBar()->maximum());
    LineRow *last = rowOf(lineCount);
    ASSERT_NE(last, nullptr);
    EXPECT_TRUE(inView(last));
    EXPECT_TRUE(last->isLast());
    EXPECT_TRUE(inView(below)) << "the page below the lines moved";
    EXPECT_NE(rowOf(lineCount - 1), nullptr);
    EXPECT_EQ(rowOf(lineCount - 1)->titleField()->accessibleName(),
        QStringLiteral("Item, line %1").arg(lineCount - 1));
    EXPECT_EQ(rowOf(20), nullptr) << "a row far above the view stayed";
    EXPECT_LE(section->rows().size(), boundedRows);
    EXPECT_EQ(misnamed(), QStringList());

    // Halfway, the rows are those of the lines there.
    scrollTo(scroll->verticalScrollBar()->maximum() / 2);
    // Counts the rows really in view: rows that exist but lie elsewhere would leave the middle of
    // the page empty.
    qsizetype shown = 0;
    for (const LineRow *row : section->rows())
        shown += inView(row) ? 1 : 0;
    EXPECT_GT(shown, 1);
    EXPECT_NE(rowOf(lineCount / 2), nullptr);
    EXPECT_LE(section->rows().size(), boundedRows);
    EXPECT_EQ(misnamed(), QStringList());
}

TEST_F(NearViewLinesSectionTest, tab_goes_on_line_by_line_where_rows_are_missing)
{
    // Halfway: line 1 keeps its row, line 2 has none.
    scrollTo(scroll->verticalScrollBar()->maximum() / 2);
    ASSERT_EQ(rowOf(2), nullptr);
    rowOf(1)->menuButton()->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Tab);
    EXPECT_EQ(focusName(), "Item, line 2") << "Tab skipped lines";
    settle();
    EXPECT_TRUE(inView(QApplication::focusWidget())) << "the line Tab reached isn't in view";
    press(Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(focusName(), "Line actions, line 1");

    // Back from the first row of those in view onto the line above it.
    scrollTo(scroll->verticalScrollBar()->maximum() / 2);
    int first = 3;
    while (first < lineCount && !rowOf(first))
        ++first;
    ASSERT_LT(first, lineCount);
    ASSERT_EQ(rowOf(first - 1), nullptr);
    rowOf(first)->titleField()->setFocus(Qt::TabFocusReason);
    // Going backwards, the line above is entered at its last control, its menu button.
    press(Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(focusName(), QStringLiteral("Line actions, line %1").arg(first - 1));

    // On from the last of them onto the line below, never to the bar while lines remain.
    int last = first;
    while (rowOf(last + 1))
        ++last;
    // Makes sure there is still a line without a row below the block, and that it isn't past the
    // end of the document.
    ASSERT_LT(last + 1, lineCount);
    rowOf(last)->menuButton()->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Tab);
    EXPECT_EQ(focusName(), QStringLiteral("Item, line %1").arg(last + 1));
    settle();
    EXPECT_TRUE(inView(QApplication::focusWidget()));
    EXPECT_EQ(misnamed(), QStringList());

    // After the last line, the bar.
    scrollTo(scroll->verticalScrollBar()->maximum());
    rowOf(lineCount)->menuButton()->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), section->button(LinesSection::Button::addItem));
}

TEST_F(NearViewLinesSectionTest, return_adds_a_line_with_its_row_and_focus_and_the_focused_row_stays)
{
    scrollTo(scroll->verticalScrollBar()->maximum() / 2);
    LineRow *typedIn = nullptr;
    for (LineRow *row : section->rows()) {
        if (inView(row) && row->line() != line(1)) {
            typedIn = row;
            break;
        }
    }
    ASSERT_NE(typedIn, nullptr);
    // Turned into a number from 1, so the line added by Return must be read out as number + 1.
    const int number = int(open.document()->linesInOrder().indexOf(typedIn->line())) + 1;
    typedIn->titleField()->setFocus(Qt::TabFocusReason);
    press(Qt::Key_X);
    press(Qt::Key_Return);
    timer->fire();
    for (int turn = 0; turn < 10 && focusName() != QStringLiteral("Item, line %1").arg(number + 1);
         ++turn)
        QCoreApplication::processEvents();
    EXPECT_EQ(focusName(), QStringLiteral("Item, line %1").arg(number + 1));
    LineItem *added = line(number + 1);
    ASSERT_NE(section->row(added->uuid()), nullptr);
    EXPECT_EQ(added->title(), QString());
    // lineCount() counts the lines and not the rows, so it grows to 401 although far fewer rows
    // exist.
    EXPECT_EQ(section->lineCount(), lineCount + 1);
    settle();
    EXPECT_TRUE(inView(section->row(added->uuid())));

    // Clicked into (no focus request), scrolled far away and back, the focused row is the
    // same, its typing kept.
    const QPointer<LineRow> clicked = typedIn;
    const QPointer<QLineEdit> focused = typedIn->titleField();
    LineItem *clickedLine = typedIn->line();
    focused->setFocus(Qt::MouseFocusReason);
    // Moves the cursor to the end without selecting, so "kept" is added behind the present text
    // and replaces nothing.
    focused->end(false);
    const QString typed = focused->text() + QStringLiteral("kept");
    QTest::keyClicks(focused, QStringLiteral("kept"));
    // Scrolls to the top, away from the row being typed in. A row without focus would be given up
    // at such a distance; this one must stay the same object and keep the focus.
    scrollTo(0);
    ASSERT_TRUE(clicked && section->row(clickedLine->uuid()) == clicked) << "the focused row went";
    EXPECT_TRUE(focused->hasFocus());
    EXPECT_LE(section->rows().size(), boundedRows);
    scrollTo(scroll->verticalScrollBar()->maximum() / 2);
    EXPECT_EQ(focused->text(), typed);
    EXPECT_EQ(clickedLine->title(), typed);
    EXPECT_EQ(misnamed(), QStringList());
}

TEST_F(NearViewLinesSectionTest, a_line_the_model_asks_to_focus_gets_its_row_in_view)
{
    LineItem *far = line(300);
    ASSERT_EQ(section->row(far->uuid()), nullptr);
    open.model->focus(far);
    timer->fire();
    settle();
    LineRow *row = section->row(far->uuid());
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(inView(row->titleField()));
    EXPECT_TRUE(row->titleField()->hasFocus());
    EXPECT_EQ(focusName(), "Item, line 300");
}

TEST_F(NearViewLinesSectionTest, a_narrower_view_wraps_the_rows_in_it_at_once_and_the_others_in_later_turns)
{
    scrollTo(scroll->verticalScrollBar()->maximum() / 2);
    // A field's wrapped lines and height; as they should be, those of a field of its font and
    // width on its own with the same text.
    using Wrapping = std::pair<int, int>;
    const auto wrapping
        = [](const GrowingTextEdit *field) { return Wrapping(field->lineCount(), field->height()); };
    // Builds the measure for a correct wrapping: a separate field with the same line limits,
    // frame, font and text is given the width, and works out its lines and height itself.
    const auto alone = [](const GrowingTextEdit *field) {
        GrowingTextEdit same(field->minimumLines(), field->maximumLines());
        // Taking no focus from the window.
        same.setAttribute(Qt::WA_DontShowOnScreen);
        same.setAttribute(Qt::WA_ShowWithoutActivating);
        same.setFrameShape(field->frameShape());
        same.setFont(field->font());
        same.setText(field->text());
        same.resize(field->width(), same.height());
        // Laid out as it shows, without a turn of the event loop.
        same.show();
        return Wrapping(same.lineCount(), same.height());
    };
    QList<LineRow *> away;
    LineRow *focused = nullptr;
    LineRow *topmost = nullptr;
    for (LineRow *row : section->rows()) {
        if (!inView(row))
            away.append(row);
        else if (!focused && row->line() != line(1))
            focused = row;
        if (inView(row) && !topmost)
            topmost = row;
    }
    ASSERT_NE(focused, nullptr);
    ASSERT_GT(away.size(), 10);
    focused->titleField()->setFocus(Qt::TabFocusReason);
    const QPointer<QLineEdit> focus = focused->titleField();
    // Measured from the top of the view, and negative if the row is partly scrolled out above.
    const int topmostAt = topmost->mapTo(scroll->viewport(), QPoint()).y();

    const int widthBefore = section->width();
    // Qt lays the window out as it resizes.
    window.resize(560, window.height());
    ASSERT_LT(section->width(), widthBefore);
    // Read before the event loop turns again.
    QHash<LineRow *, Wrapping> inViewNow;
    // Asks for the description field and not its row, because a row can be in view with just its
    // title.
    for (LineRow *row : section->rows()) {
        if (inView(row->detailsField()))
            inViewNow.insert(row, wrapping(row->detailsField()));
    }
    QHash<LineRow *, Wrapping> awayNow;
    // No event has been handled since the resize, so these are the values before the later turns
    // do their part.
    for (LineRow *row : std::as_const(away))
        awayNow.insert(row, wrapping(row->detailsField()));
    EXPECT_GT(inViewNow.size(), 1);
    for (auto it = inViewNow.cbegin(); it != inViewNow.cend(); ++it) {
        EXPECT_EQ(it.value(), alone(it.key()->detailsField()))
            << qPrintable(it.key()->titleField()->accessibleName())
            << " in view kept its old wrapping";
    }
    int waited = 0;
    // One field still wrapped for the old width is enough. Rows close to the view may already have
    // been done, but not the whole lot.
    for (auto it = awayNow.cbegin(); it != awayNow.cend(); ++it)
        waited += it.value() != alone(it.key()->detailsField()) ? 1 : 0;
    EXPECT_GT(waited, 0) << "every row away from the view was wrapped again in one turn";

    settle();
    ASSERT_TRUE(focus);
    EXPECT_TRUE(focus->hasFocus());
    ASSERT_EQ(section->row(topmost->lineID()), topmost);
    // Rows above the view grow as their text wraps into more lines, so the scroll position has to
    // move with them to keep this row at the same height.
    EXPECT_EQ(topmost->mapTo(scroll->viewport(), QPoint()).y(), topmostAt)
        << "the line at the top of the view moved";
    EXPECT_EQ(misnamed(), QStringList());
    // After the later turns there is no exception left: the rows away from the view must match
    // their measure too.
    for (LineRow *row : section->rows()) {
        EXPECT_EQ(wrapping(row->detailsField()), alone(row->detailsField()))
            << qPrintable(row->titleField()->accessibleName()) << " kept its old wrapping";
    }
}
