/*
 * Checks that text passed through PlainText::toolTip is displayed exactly as written, even when it
 * contains tags, entities, line breaks or double spaces.
 */
#include "core/values/PlainText.h"

#include <QTextDocument>

#include <gtest/gtest.h>

namespace {

struct ToolTipRow
{
    const char *name;
    const char *text;
};

// In ordinary HTML the newline and the double space would each collapse to a single space, so that
// row checks whitespace as well as tags.
const ToolTipRow kToolTipRows[] = {
    {"a_heading", "<h1>Big</h1>"},
    {"an_address_in_angle_brackets", "Ann <ann@example.com>"},
    {"an_ampersand_entity", "Caf&eacute; & Co"},
    {"markup_over_two_lines", "<b>bold</b>\nsecond  line"},
    {"plain", "Support retainer"},
};

// What a tooltip shows: Qt renders the text as markup when it looks like markup.
QString shown(const QString &toolTip)
{
    if (!Qt::mightBeRichText(toolTip))
        return toolTip;
    QTextDocument document;
    document.setHtml(toolTip);
    // Turns non-breaking spaces back into plain ones, so either kind compares equal.
    return document.toPlainText();
}

class PlainTextToolTip : public ::testing::TestWithParam<ToolTipRow>
{ };

TEST_P(PlainTextToolTip, shows_outside_text_as_it_is)
{
    const QString text = QString::fromUtf8(GetParam().text);

    EXPECT_EQ(shown(PlainText::toolTip(text)), text);
}

INSTANTIATE_TEST_SUITE_P(Table, PlainTextToolTip, ::testing::ValuesIn(kToolTipRows),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
