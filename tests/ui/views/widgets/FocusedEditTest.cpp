/*
 * Checks that a button's click handler reads what was just typed into a field that commits only
 * when editing ends, even though the press leaves the focus in the field. A table row makes one
 * kind of field; the fixture puts it in a window with two buttons, focuses it and types into it.
 * Both buttons record the field's committed value while their clicked signal runs, and the tests
 * compare that record with the value the row expects. The FocusedEdit member is never called: it
 * takes part by being alive.
 */
#include "ui/views/widgets/FocusedEdit.h"

#include "ui/views/widgets/FormattedField.h"
#include "ui/views/widgets/GrowingTextEdit.h"
#include "ui/views/widgets/PercentStyle.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>

namespace {

// A field that takes what was typed only when editing ends, what it holds then, the text typed
// into it and what that text holds.
struct PressedField
{
    QWidget *widget;
    std::function<QString()> committed;
    QString typed;
    // Declared after `typed`, so a row that gives no fourth value gets a copy of the text already
    // set there.
    QString value = typed;
};

struct PressRow
{
    const char *name;
    std::function<PressedField(QWidget *parent)> make;
};

void PrintTo(const PressRow &row, std::ostream *out)
{
    *out << row.name;
}

PressedField typedLineEdit(QWidget *parent)
{
    auto *field = new QLineEdit(parent);
    // Shared, because both lambdas need one string that outlives this function. It starts empty,
    // so it differs from the typed text until editing ends.
    auto committed = std::make_shared<QString>();
    QObject::connect(field, &QLineEdit::editingFinished, field,
        [field, committed] { *committed = field->text(); });
    return {field, [committed] { return *committed; }, QStringLiteral("Standard rate")};
}

PressedField typedFormatted(QWidget *parent)
{
    // The value counts hundredths of a percent: typing 19 commits 1900.
    auto *field = new FormattedField(FormattedField::percent(PercentStyle()), parent);
    return {field, [field] { return QString::number(field->value()); }, QStringLiteral("19"),
        QStringLiteral("1900")};
}

PressedField typedSpinBox(QWidget *parent)
{
    auto *box = new QSpinBox(parent);
    box->setRange(0, 999);
    // With tracking on, the box would take the value at each digit. Without it the box stays at 0
    // until editing ends.
    box->setKeyboardTracking(false);
    return {box, [box] { return QString::number(box->value()); }, QStringLiteral("42")};
}

PressedField typedGrowingText(QWidget *parent)
{
    auto *text = new GrowingTextEdit(2, 4, parent);
    auto committed = std::make_shared<QString>();
    QObject::connect(text, &GrowingTextEdit::editingFinished, text,
        [text, committed] { *committed = text->text(); });
    return {text, [committed] { return *committed; }, QStringLiteral("Thanks")};
}

class FocusedEditPress : public ::testing::TestWithParam<PressRow>
{
protected:
    FocusedEditPress()
    {
        window.resize(320, 200);
        auto *layout = new QVBoxLayout(&window);
        field = GetParam().make(&window);
        layout->addWidget(field.widget);
        layout->addWidget(button);
        layout->addWidget(toolButton);
        for (QAbstractButton *each :
            {static_cast<QAbstractButton *>(button), static_cast<QAbstractButton *>(toolButton)}) {
            // Reads the value inside the signal, so a commit that came after the click would leave
            // the old value in `seen`.
            QObject::connect(each, &QAbstractButton::clicked, &window,
                [this] { seen.append(field.committed()); });
        }
        window.show();
        QApplication::setActiveWindow(&window);
        field.widget->setFocus();
        // Typing replaces what the field shows.
        if (auto *box = qobject_cast<QAbstractSpinBox *>(field.widget))
            box->selectAll();
        else if (auto *line = qobject_cast<QLineEdit *>(field.widget))
            line->selectAll();
        // A widget with a focus proxy passes the focus on to it, so the keys go there too.
        QTest::keyClicks(
            field.widget->focusProxy() ? field.widget->focusProxy() : field.widget, field.typed);
    }

    FocusedEdit focusedEdit;
    QWidget window;
    PressedField field;
    QPushButton *button = new QPushButton(QStringLiteral("Record"), &window);
    QToolButton *toolButton = new QToolButton(&window);
    QStringList seen;
};

TEST_P(FocusedEditPress, a_button_pressed_through_its_accessibility_action_sees_what_was_typed)
{
    ASSERT_FALSE(button->hasFocus());
    // Had the field committed while typing, the test would pass without anything ending the edit.
    ASSERT_NE(field.committed(), field.value) << "the field took the text before editing ended";
    QSignalSpy clicks(button, &QPushButton::clicked);

    QAccessible::queryAccessibleInterface(button)->actionInterface()->doAction(
        QAccessibleActionInterface::pressAction());

    // The click comes from the event loop after doAction has returned, hence the wait.
    ASSERT_TRUE(clicks.wait(2000));
    EXPECT_EQ(seen, QStringList {field.value});
    EXPECT_TRUE(field.widget->hasFocus()) << "the focus stays where the user typed";
}

TEST_P(FocusedEditPress, a_tool_button_clicked_without_taking_the_focus_sees_what_was_typed)
{
    // Tab focus alone means a mouse click doesn't focus the button, so the field gets no focus-out
    // to end its editing.
    toolButton->setFocusPolicy(Qt::TabFocus);

    QTest::mouseClick(toolButton, Qt::LeftButton);

    EXPECT_FALSE(toolButton->hasFocus());
    EXPECT_EQ(seen, QStringList {field.value});
}

INSTANTIATE_TEST_SUITE_P(Table, FocusedEditPress,
    ::testing::Values(PressRow {"line_edit", typedLineEdit},
        PressRow {"formatted_field", typedFormatted}, PressRow {"spin_box", typedSpinBox},
        PressRow {"growing_text", typedGrowingText}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
