#include "ui/views/widgets/PlainTextEdit.h"

#include "tests/support/EmptyClipboard.h"
#include "ui/views/widgets/GrowingTextEdit.h"

#include <QLineEdit>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Table rows print as their name.
using ::PrintTo;

// The kinds of text field the forms are made of; every multi-line one is a PlainTextEdit.
struct FieldRow
{
    const char *name;
    std::function<QWidget *()> make;
};

const FieldRow kFieldRows[] = {
    {"plain_text_edit", [] { return new PlainTextEdit; }},
    {"growing_text_edit", [] { return new GrowingTextEdit(1, 3); }},
    {"line_edit", [] { return new QLineEdit; }},
};

QString textOf(const QWidget &field)
{
    if (const auto *line = qobject_cast<const QLineEdit *>(&field))
        return line->text();
    return qobject_cast<const QPlainTextEdit *>(&field)->toPlainText();
}

// Puts `text` in the field with the caret after it, as typing would.
void write(QWidget &field, const QString &text)
{
    if (auto *line = qobject_cast<QLineEdit *>(&field)) {
        line->setText(text);
        return;
    }
    auto *edit = qobject_cast<QPlainTextEdit *>(&field);
    edit->setPlainText(text);
    edit->moveCursor(QTextCursor::End);
}

class PastingIntoAField : public ::testing::TestWithParam<FieldRow>
{
};

TEST_P(PastingIntoAField, takes_nothing_from_an_empty_clipboard_and_text_from_a_full_one)
{
    const std::unique_ptr<QWidget> field(GetParam().make());
    write(*field, QStringLiteral("Kept"));

    pasteFromEmptyClipboard(*field);

    EXPECT_EQ(textOf(*field), QStringLiteral("Kept"));
    QGuiApplication::clipboard()->setText(QStringLiteral(" and more"));
    QTest::keyClick(field.get(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(textOf(*field), QStringLiteral("Kept and more"));
}

INSTANTIATE_TEST_SUITE_P(Table, PastingIntoAField, ::testing::ValuesIn(kFieldRows),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
