#include "ui/views/widgets/LineEditAccessible.h"

#include "tests/support/AccessibleText.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QLineEdit>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// The text a reader gathers run by run through the attribute runs, as Orca does to speak a
// field: from the start, each run's text, then on from the run's end. Empty when a run ends
// where it was asked (no way on).
QString textByRuns(QAccessibleTextInterface &text)
{
    QString gathered;
    int offset = 0;
    while (offset < text.characterCount()) {
        int start = -1, end = -1;
        text.attributes(offset, &start, &end);
        if (start > offset || end <= offset)
            return {};
        gathered += text.text(start, end);
        offset = end;
    }
    return gathered;
}

struct Field
{
    const char *name;
    const char16_t *text;
};

const Field kFields[] = {
    {"number", u"SAMPLE-1"},
    {"amount", u"1,200.00"},
    {"one_letter", u"1"},
    {"right_to_left", u"סטודיו עיצוב ירושלים"},
};

class LineEditAccessibleRuns : public ::testing::TestWithParam<Field>
{
};

} // namespace

// A field has one format throughout: every offset, the caret's too, lies in one run that is
// the whole text, so a reader speaks it to its last character.
TEST_P(LineEditAccessibleRuns, one_run_holds_the_whole_text)
{
    QWidget window;
    auto *field = new QLineEdit(QString::fromUtf16(GetParam().text), &window);
    window.show();
    field->setFocus();
    field->selectAll();
    QAccessibleTextInterface *const text = AccessibleText::of(*field)->textInterface();
    ASSERT_NE(text, nullptr);
    const int length = int(field->text().size());

    EXPECT_EQ(textByRuns(*text), field->text());
    for (const int offset : {0, length - 1, length, -2}) {
        int start = -1, end = -1;
        text->attributes(offset, &start, &end);
        EXPECT_EQ(std::pair(start, end), std::pair(0, length)) << "at " << offset;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, LineEditAccessibleRuns, ::testing::ValuesIn(kFields),
    [](const ::testing::TestParamInfo<Field> &info) { return std::string(info.param.name); });
