/*
 * Checks how the editor's controls are bound to an invoice's records. changes() makes a Binding
 * from a record, a getter and a setter, and the table tests call its get and set directly,
 * counting revisions to show that an equal value is not written. BindingsTest binds a set of
 * controls to the open invoice; its tests type and choose in them, or change the record and call
 * refresh() to have the controls follow. The dictation tests put text in through the accessibility
 * interface and expect it to be stored and undone like typing.
 */
#include "ui/views/editor/Bindings.h"

#include "core/store/UndoManager.h"
#include "tests/support/AccessibleText.h"
#include "tests/ui/views/editor/EditorTesting.h"
#include "ui/views/widgets/FormattedField.h"
#include "ui/views/widgets/GrowingTextEdit.h"
#include "ui/views/widgets/QuantityStyle.h"
#include "ui/views/widgets/TaxRatePicker.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Table rows print as their name.
using ::PrintTo;

// Fixed, so that the texts typed below mean the same on every machine: where a dot groups
// thousands, "1.000" could be read as one thousand.
const QLocale kUS(QLocale::English, QLocale::UnitedStates);

// One attribute type: how to bind it and a value other than the stored one.
struct BindingRow
{
    // Also ends the test's name, so it may hold only letters, digits and underscores.
    const char *name;
    // Writes the stored value again, then `other` twice; reads the value back as text.
    std::function<void(OpenInvoice &, bool other)> write;
    std::function<QString(OpenInvoice &)> read;
    // The other value as QVariant prints it, such as "2500" for qint64(2500) or "true" for a bool.
    const char *otherText;
};

// Hides the attribute's type inside two lambdas, so that rows of different types fit in one array.
// Record and T are named by the caller, because a lambda passed for a std::function gives nothing
// to deduce them from. Argument is deduced from the setter, which may take its value in another
// form than T, such as a const reference.
template<class Record, class T, class Argument>
BindingRow row(const char *name, std::function<Record *(OpenInvoice &)> record,
    T (Record::*getter)() const, void (Record::*setter)(Argument), T other, const char *otherText)
{
    // The lambdas capture by copy, as they are kept in the table and run after this function has
    // returned.
    return {
        name,
        [=](OpenInvoice &open, bool writeOther) {
            // Looked up at each call, because each test opens an invoice of its own.
            Record *target = record(open);
            const Binding<T> binding = changes(target, getter, setter);
            // Handing the stored value back to set() is the case that must write nothing.
            binding.set(writeOther ? other : binding.get());
        },
        [=](OpenInvoice &open) {
            return QVariant::fromValue((record(open)->*getter)()).toString();
        },
        otherText,
    };
}

const auto line = [](OpenInvoice &open) {
    return open.line();
};
const auto document = [](OpenInvoice &open) {
    return open.document();
};

// Each value must differ from what a fresh invoice holds, or the revision would not rise. The
// invoice starts with the title "Logo", a quantity of 1000, a rate of 1900 and an interval of 1,
// and is not paused.
const BindingRow kBindingRows[] = {
    row<LineItem, QString>("text", line, &LineItem::title, &LineItem::setTitle,
        QStringLiteral("Logo design"), "Logo design"),
    row<Document, qint16>("int16", document, &Document::recurrenceInterval,
        &Document::setRecurrenceInterval, qint16(3), "3"),
    row<LineItem, qint32>(
        "int32", line, &LineItem::vatBasisPoints, &LineItem::setVatBasisPoints, qint32(700), "700"),
    row<LineItem, qint64>("int64", line, &LineItem::quantityThousandths,
        &LineItem::setQuantityThousandths, qint64(2500), "2500"),
    row<Document, bool>(
        "bool", document, &Document::isPaused, &Document::setIsPaused, true, "true"),
};

class ChangesBinding : public ::testing::TestWithParam<BindingRow>
{
};

// The revision counts writes: it stays at start for the stored value, goes to start + 1 for the
// other one, and must still be start + 1 when that is written again.
TEST_P(ChangesBinding, writes_only_a_different_value_and_only_once)
{
    const BindingRow &row = GetParam();
    OpenInvoice open;
    const qint64 start = open.revision();

    row.write(open, false);
    EXPECT_FALSE(open.session->hasChanges()) << "the stored value changes nothing";
    EXPECT_EQ(open.revision(), start);

    row.write(open, true);
    EXPECT_TRUE(open.session->hasChanges());
    EXPECT_EQ(row.read(open), QString::fromUtf8(row.otherText));
    EXPECT_EQ(open.revision(), start + 1);

    row.write(open, true);
    EXPECT_EQ(open.revision(), start + 1) << "the same value again changes nothing";
}

INSTANTIATE_TEST_SUITE_P(Table, ChangesBinding, ::testing::ValuesIn(kBindingRows),
    [](const auto &info) { return std::string(info.param.name); });

// The editor's controls in a shown, active window, bound to the open invoice.
class BindingsTest : public ::testing::Test
{
protected:
    BindingsTest()
    {
        // The controls are made without a parent; the layout gives them to the window, which
        // deletes them.
        auto *layout = new QVBoxLayout(&window);
        for (QWidget *control : std::initializer_list<QWidget *> {
                 title, details, quantity, tax, paused, interval, elsewhere})
            layout->addWidget(control);
        // The items must be there before bind(), which shows the stored interval at once. The data
        // is one above the index: index 2 carries 3.
        interval->addItem(QStringLiteral("1"), 1);
        interval->addItem(QStringLiteral("2"), 2);
        interval->addItem(QStringLiteral("3"), 3);

        LineItem *line = open.line();
        Document *document = open.document();
        bindings.bind(title, changes(line, &LineItem::title, &LineItem::setTitle));
        bindings.bind(details, changes(line, &LineItem::details, &LineItem::setDetails));
        bindings.bind(quantity,
            changes(line, &LineItem::quantityThousandths, &LineItem::setQuantityThousandths));
        bindings.bind(tax, changes(line, &LineItem::vatBasisPoints, &LineItem::setVatBasisPoints));
        bindings.bind(paused, changes(document, &Document::isPaused, &Document::setIsPaused));
        bindings.bind(interval,
            changes(document, &Document::recurrenceInterval, &Document::setRecurrenceInterval));

        window.show();
        // Without an active window the fields would get no focus events, and leaving a field is
        // what makes it write.
        QApplication::setActiveWindow(&window);
    }

    // Types into a field and leaves it for the next control.
    void type(QWidget *field, const QString &text)
    {
        field->setFocus();
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(field, text);
        // The loss of focus ends the edit, and only then is the value written to the record.
        elsewhere->setFocus();
    }

    OpenInvoice open;
    QWidget window;
    QLineEdit *const title = new QLineEdit;
    GrowingTextEdit *const details = new GrowingTextEdit;
    // Turns thousandths into decimal text and back: 1000 is shown as "1", and "2.5" is read as
    // 2500.
    FormattedField *const quantity
        = new FormattedField(FormattedField::quantity(QuantityStyle(kUS)));
    // Offers 7 % and 19 %. A test later stores 1600, which is not among them, and still expects
    // "16%" to be shown.
    TaxRatePicker *const tax = new TaxRatePicker(0, {700, 1900});
    QCheckBox *const paused = new QCheckBox(QStringLiteral("Paused"));
    QComboBox *const interval = new QComboBox;
    QLineEdit *const elsewhere = new QLineEdit;
    // The last member and so the first destroyed, while the controls and records it ties together
    // still exist.
    Bindings bindings;
};

// There is no refresh() here: bind() itself must fill the controls, and filling them must not
// count as an edit.
TEST_F(BindingsTest, controls_show_the_record_at_once)
{
    EXPECT_EQ(title->text(), QStringLiteral("Logo"));
    EXPECT_EQ(quantity->text(), QStringLiteral("1"));
    EXPECT_EQ(tax->currentText(), QStringLiteral("19%"));
    EXPECT_FALSE(paused->isChecked());
    EXPECT_EQ(interval->currentText(), QStringLiteral("1"));
    EXPECT_FALSE(open.session->hasChanges()) << "showing writes nothing";
}

TEST_F(BindingsTest, leaving_fields_without_typing_or_retyping_the_same_changes_nothing)
{
    for (QWidget *field : std::initializer_list<QWidget *> {title, details, quantity}) {
        field->setFocus();
        elsewhere->setFocus();
    }
    type(title, QStringLiteral("Logo"));
    // Differs from the "1" on show but reads as the same 1000 thousandths, so values must be
    // compared and not texts.
    type(quantity, QStringLiteral("1.000"));
    // Qt emits activated for a user's choice even when it picks the current entry again, so the
    // signal alone must not cause a write.
    emit tax->activated(tax->findData(1900));
    emit interval->activated(0);

    EXPECT_FALSE(open.session->hasChanges());
}

TEST_F(BindingsTest, typed_and_chosen_values_reach_the_record_when_editing_ends)
{
    title->setFocus();
    // Nothing is selected here and the cursor stands at the end of the text, so this makes "Logo
    // design".
    QTest::keyClicks(title, QStringLiteral(" design"));
    EXPECT_EQ(open.line()->title(), QStringLiteral("Logo")) << "nothing while typing";
    elsewhere->setFocus();
    type(details, QStringLiteral("Two drafts"));
    type(quantity, QStringLiteral("2.5"));
    emit tax->activated(tax->findData(700));
    paused->click();
    emit interval->activated(2);

    EXPECT_EQ(open.line()->title(), QStringLiteral("Logo design"));
    EXPECT_EQ(open.line()->details(), QStringLiteral("Two drafts"));
    EXPECT_EQ(open.line()->quantityThousandths(), 2500);
    EXPECT_EQ(open.line()->vatBasisPoints(), 700);
    EXPECT_TRUE(open.document()->isPaused());
    EXPECT_EQ(open.document()->recurrenceInterval(), 3);
}

// Unreadable text must not pass for zero: the record keeps 1000, and leaving the field puts "1"
// back.
TEST_F(BindingsTest, text_that_is_no_quantity_keeps_the_record_and_shows_it_again)
{
    type(quantity, QStringLiteral("lots"));

    EXPECT_EQ(open.line()->quantityThousandths(), 1000);
    EXPECT_EQ(quantity->text(), QStringLiteral("1"));
    EXPECT_FALSE(open.session->hasChanges());
}

TEST_F(BindingsTest, a_change_elsewhere_shows_everywhere_but_in_the_field_being_edited)
{
    title->setFocus();
    QTest::keyClicks(title, QStringLiteral(" draft"));
    open.line()->setTitle(QStringLiteral("Changed by undo"));
    open.line()->setQuantityThousandths(3000);
    open.line()->setVatBasisPoints(1600);
    open.document()->setIsPaused(true);

    // Brings the bound controls up to date in one call, but passes over the title, which has focus
    // and holds unfinished typing.
    bindings.refresh();

    EXPECT_EQ(title->text(), QStringLiteral("Logo draft")) << "the user's typing stays";
    EXPECT_EQ(quantity->text(), QStringLiteral("3"));
    EXPECT_EQ(tax->currentText(), QStringLiteral("16%"));
    EXPECT_TRUE(paused->isChecked());
    EXPECT_EQ(open.line()->vatBasisPoints(), 1600) << "showing a value writes nothing back";
}

// A field bound as typed: each edit of the user's reaches the record while the field still
// has focus, the whole edit undoes as one step, and a value shown there from the record is not
// written back.
TEST_F(BindingsTest, a_field_bound_as_typed_writes_each_edit_and_undoes_them_as_one)
{
    UndoManager undo;
    // Each registration a step of its own, so that a keystroke registered alone would show.
    undo.setGroupsByEvent(false);
    open.session->attachUndoManager(&undo);
    auto *typed = new QLineEdit;
    window.layout()->addWidget(typed);
    typed->show();
    bindings.bindAsTyped(typed, changes(open.document(), &Document::title, &Document::setTitle),
        open.session->context());
    const QString start = open.document()->title();

    typed->setFocus();
    QTest::keyClicks(typed, QStringLiteral("Rebrand"));
    EXPECT_TRUE(typed->hasFocus());
    EXPECT_EQ(open.document()->title(), start + QStringLiteral("Rebrand"));
    // One more edit that must reach the record at once: "Rebrand" becomes "Rebran" with the focus
    // unmoved.
    QTest::keyClick(typed, Qt::Key_Backspace);
    EXPECT_EQ(open.document()->title(), start + QStringLiteral("Rebran"));
    EXPECT_FALSE(undo.canUndo()) << "nothing to undo while typing";

    // Leaving the field closes the edit. Its eight key presses, seven letters and a Backspace,
    // become one step, so a single undo() returns to the start.
    elsewhere->setFocus();
    ASSERT_TRUE(undo.canUndo());
    undo.undo();
    EXPECT_EQ(open.document()->title(), start);
    EXPECT_FALSE(undo.canUndo()) << "the edit was one step";

    // The direct setTitle() below accounts for one revision; a second would be a write made by
    // refresh().
    const qint64 revision = open.revision();
    open.document()->setTitle(QStringLiteral("Changed by undo"));
    bindings.refresh();
    EXPECT_EQ(typed->text(), QStringLiteral("Changed by undo"));
    EXPECT_EQ(open.revision(), revision + 1) << "showing a value writes nothing back";
    // The manager is local while the session belongs to the fixture and lives longer, so the
    // session must let go of it here.
    open.session->attachUndoManager(nullptr);
}

// Focus alone does not hold back refresh(), only unfinished typing does. Return finishes the edit,
// so the 1000 set next is shown as "1" in the focused field, while the "2" typed afterwards stays.
TEST_F(BindingsTest, a_focused_field_holding_nothing_typed_shows_a_change_at_once)
{
    quantity->setFocus();
    QTest::keyClick(quantity, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(quantity, QStringLiteral("2"));
    QTest::keyClick(quantity, Qt::Key_Return);
    ASSERT_EQ(open.line()->quantityThousandths(), 2000);

    // Undo while the field still has focus.
    open.line()->setQuantityThousandths(1000);
    open.line()->setTitle(QStringLiteral("Renamed"));
    bindings.refresh();
    EXPECT_EQ(quantity->text(), QStringLiteral("1"));

    QTest::keyClick(quantity, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(quantity, QStringLiteral("2"));
    open.line()->setTitle(QStringLiteral("Renamed again"));
    bindings.refresh();
    EXPECT_EQ(quantity->text(), QStringLiteral("2")) << "typing is never rewritten";
    // The record went back to 1000 in between, so this 2000 must be compared with the record and
    // not with what the field last wrote, or it would be dropped as unchanged.
    QTest::keyClick(quantity, Qt::Key_Return);

    EXPECT_EQ(open.line()->quantityThousandths(), 2000) << "the value before Undo, typed again";
    EXPECT_EQ(title->text(), QStringLiteral("Renamed again"));
}

// The editor's kinds of field, each with text an assistive tool writes into it and what the
// record then holds.
enum class FieldKind { lineEdit, lineEditAsTyped, formatted, multiLine };

// Both the stored and the expected value are text, so one test body serves strings and numbers:
// "2.5" in the quantity field is expected as "2500".
struct DictationRow
{
    const char *name;
    FieldKind kind;
    const char *text;
    std::function<QString(OpenInvoice &)> stored;
    const char *expected;
};

// GoogleTest finds this through the argument's namespace and prints a failing row by name instead
// of as raw bytes.
void PrintTo(const DictationRow &row, std::ostream *out)
{
    *out << row.name;
}

const DictationRow kDictations[] = {
    {"line_edit", FieldKind::lineEdit, "Logo redesign",
        [](OpenInvoice &open) { return open.line()->title(); }, "Logo redesign"},
    {"line_edit_as_typed", FieldKind::lineEditAsTyped, "Rebrand",
        [](OpenInvoice &open) { return open.document()->title(); }, "Rebrand"},
    {"formatted", FieldKind::formatted, "2.5",
        [](OpenInvoice &open) { return QString::number(open.line()->quantityThousandths()); },
        "2500"},
    {"multi_line", FieldKind::multiLine, "Two drafts\nand a final",
        [](OpenInvoice &open) { return open.line()->details(); }, "Two drafts\nand a final"},
};

// Adds the parameter through WithParamInterface, since BindingsTest already derives from
// testing::Test and TestWithParam would bring in a second one.
class BindingsDictation : public BindingsTest, public ::testing::WithParamInterface<DictationRow>
{
protected:
    QWidget *field(FieldKind kind)
    {
        switch (kind) {
        case FieldKind::lineEdit:
            return title;
        case FieldKind::lineEditAsTyped:
            return typed;
        case FieldKind::formatted:
            return quantity;
        case FieldKind::multiLine:
            return details;
        }
        // Not reached for the kinds above. There is no default case, so a compiler can warn when a
        // new kind is left out.
        return nullptr;
    }

    QLineEdit *const typed = new QLineEdit(&window);
};

// Text set through the accessibility interface, as dictation sets it, is the user's edit: kept
// when the focus moves on, and one step for Undo.
TEST_P(BindingsDictation, text_set_through_the_accessibility_interface_is_kept_and_undoes)
{
    const DictationRow &row = GetParam();
    UndoManager undo;
    // With grouping by event off, each registration is a step of its own, so the single undo()
    // below succeeds only if the text went in as one change.
    undo.setGroupsByEvent(false);
    open.session->attachUndoManager(&undo);
    window.layout()->addWidget(typed);
    // The base constructor showed the window before this field existed, and a child added later is
    // not visible at once; hidden, it could not take the focus.
    typed->show();
    // Done for each row, though only one of them targets this field, so that the kinds share the
    // same steps.
    bindings.bindAsTyped(typed, changes(open.document(), &Document::title, &Document::setTitle),
        open.session->context());
    const QString before = row.stored(open);
    QWidget *const target = field(row.kind);

    target->setFocus();
    AccessibleText::setTextContents(*target, QString::fromUtf8(row.text));
    // No key was pressed, so the field must have taken the new text for the user's own edit, or
    // leaving it would store nothing.
    elsewhere->setFocus();

    EXPECT_EQ(row.stored(open), QString::fromUtf8(row.expected));
    ASSERT_TRUE(undo.canUndo());
    undo.undo();
    EXPECT_EQ(row.stored(open), before);
    open.session->attachUndoManager(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Table, BindingsDictation, ::testing::ValuesIn(kDictations),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
