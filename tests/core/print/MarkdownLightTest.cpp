/*
 * Compares the HTML fragments that MarkdownLight builds from lightly marked text with exact
 * expected strings. The table runs html() over paragraphs, line breaks, bullets and bold,
 * including input that contains markup of its own. The remaining tests call escape() directly,
 * which deals with characters alone and leaves markers such as ** as they are.
 */
#include "core/print/MarkdownLight.h"

#include <gtest/gtest.h>

namespace {

// Table rows print as their name.
using ::PrintTo;

struct MarkdownLightRow
{
    const char *name;
    const char16_t *input;
    const char16_t *html;
};

// Lines are trimmed before a marker is looked for, so "- " becomes a lone hyphen and stays text.
// The marker takes one space, which leaves two of the three in "-   x". Bold needs a pair of
// markers: "a****b" has one around nothing, while "a **b" keeps its asterisks.
const MarkdownLightRow kRows[] = {
    {"one_paragraph_with_break", u"Hello\nWorld", u"<p>Hello<br>World</p>"},
    {"blank_line_splits_paragraphs", u"Hello\n\nWorld", u"<p>Hello</p><p>World</p>"},
    {"crlf_like_lf", u"Hello\r\nWorld\r\n\r\nAgain", u"<p>Hello<br>World</p><p>Again</p>"},
    {"lone_cr_is_no_break", u"a\rb", u"<p>a\rb</p>"},
    {"hyphen_and_bullet_items", u"- one\n\u2022 two", u"<ul><li>one</li><li>two</li></ul>"},
    {"indented_bullet", u"   - three", u"<ul><li>three</li></ul>"},
    {"hyphen_alone_is_text", u"- ", u"<p>-</p>"},
    {"hyphen_glued_is_text", u"-text", u"<p>-text</p>"},
    {"spaces_after_marker_stay", u"-   x", u"<ul><li>  x</li></ul>"},
    {"bullets_after_text_close_paragraph", u"Intro\n- a\n- b\nOutro",
        u"<p>Intro</p><ul><li>a</li><li>b</li></ul><p>Outro</p>"},
    {"many_blank_lines_add_nothing", u"a\n\n\n \t\nb", u"<p>a</p><p>b</p>"},
    {"trims_tabs_and_no_break_spaces", u"\t\u00a0a\u2003 ", u"<p>a</p>"},
    {"bold_in_line", u"Total **due** now", u"<p>Total <strong>due</strong> now</p>"},
    {"bold_whole_line", u"**due**", u"<p><strong>due</strong></p>"},
    {"unpaired_trailing_marker", u"a **b", u"<p>a **b</p>"},
    {"marker_alone", u"**", u"<p>**</p>"},
    {"empty_bold", u"a****b", u"<p>a<strong></strong>b</p>"},
    {"bold_in_bullet", u"- **x** y", u"<ul><li><strong>x</strong> y</li></ul>"},
    {"empty", u"", u""},
    {"blank_only", u"  \n\t\n\r\n", u""},
    {"tag_is_text", u"<b>", u"<p>&lt;b&gt;</p>"},
    {"apostrophe", u"it's", u"<p>it&#39;s</p>"},
    {"script_is_inert", u"<script>alert(\"x&y\")</script>",
        u"<p>&lt;script&gt;alert(&quot;x&amp;y&quot;)&lt;/script&gt;</p>"},
    {"markup_inside_bold", u"**<img src=x onerror='a'>**",
        u"<p><strong>&lt;img src=x onerror=&#39;a&#39;&gt;</strong></p>"},
    {"markup_in_bullet", u"- a & <i>b</i>", u"<ul><li>a &amp; &lt;i&gt;b&lt;/i&gt;</li></ul>"},
};

class MarkdownLightHtml : public ::testing::TestWithParam<MarkdownLightRow>
{
};

TEST_P(MarkdownLightHtml, converts_text_to_fragment)
{
    const MarkdownLightRow &row = GetParam();

    // fromUtf16() without a length reads up to the terminating zero, so a row can't contain
    // U+0000.
    const QString out = MarkdownLight::html(QString::fromUtf16(row.input));

    EXPECT_EQ(out, QString::fromUtf16(row.html));
}

INSTANTIATE_TEST_SUITE_P(Table, MarkdownLightHtml, ::testing::ValuesIn(kRows),
    [](const auto &info) { return std::string(info.param.name); });

TEST(MarkdownLight, escape_replaces_the_five_characters_and_keeps_line_breaks)
{
    EXPECT_EQ(MarkdownLight::escape(u"a&b<c>d\"e'f\ng"), u"a&amp;b&lt;c&gt;d&quot;e&#39;f\ng");
    // Text that is already escaped gets escaped again, so it must pass through only once.
    EXPECT_EQ(MarkdownLight::escape(u"&amp;"), u"&amp;amp;");
    EXPECT_EQ(MarkdownLight::escape(u"**x** \u00e9"), u"**x** \u00e9");
}

TEST(MarkdownLight, escape_leaves_out_control_characters_but_tab_and_line_breaks)
{
    // QStringLiteral takes its length from the literal, so the U+0000 inside doesn't end it. Of
    // the escape sequence, just the control character goes and "[1m" remains. U+0085 is a line
    // break of its own and comes out as \n instead of vanishing.
    EXPECT_EQ(MarkdownLight::escape(
                  QStringLiteral("A\u0000B\u0007\tC\u001b[1m\r\nD\u007f\u0085E\u009b")),
        QStringLiteral("AB\tC[1m\r\nD\nE"));
}

TEST(MarkdownLight, escape_also_replaces_characters_a_combining_mark_follows)
{
    // A raw quote before a combining mark would still end an HTML attribute.
    EXPECT_EQ(MarkdownLight::escape(u"\"\u0301 onload=x"), u"&quot;\u0301 onload=x");
    // The mark itself is kept and now follows the semicolon of the entity.
    EXPECT_EQ(MarkdownLight::escape(u"<\u0338a"), u"&lt;\u0338a");
}

} // namespace
