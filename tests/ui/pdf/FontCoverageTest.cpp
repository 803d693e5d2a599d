/*
 * Checks how FontCoverage finds the texts of an HTML page that no font can draw, and how it words
 * the refusal. The table replaces the font lookup with a fixed rule, so its results don't depend
 * on the machine; the later tests ask fontconfig for real fonts. The last one points the whole
 * process at a font folder of its own and adds a font while running, so on leaving it has to put
 * back the environment, fontconfig and what FontCoverage knows.
 */
#include "ui/pdf/FontCoverage.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

namespace {

// Table rows print as their name.
using ::PrintTo;

using Missing = FontCoverage::Missing;

struct CoverageRow
{
    const char *name;
    QString html;
    // No value means that the whole page can be drawn; otherwise it holds the texts to quote and
    // the scripts to name, in the order they are met.
    std::optional<Missing> missing;
};

// The Korean word stands far from both ends, so the expected quote has an ellipsis on either side.
const QString kLongNote = QStringLiteral(
    "<body><p>Thanks for the work on the spring catalogue for 한빛 and its print run of 2,000 "
    "copies on recycled paper</p>");

// Text is compared after escapes are read and outer white space is trimmed: &#xD55C; and &#54620;
// are both 한, as 0xD55C is 54620, and "한" and "\n  한 " give one entry. The private-use U+10FFFD is
// quoted like any other missing character but adds no script, since it belongs to none that could
// be named.
const CoverageRow kCoverageRows[] = {
    {"head_styles_and_attributes_are_not_printed",
        QStringLiteral("<!doctype html><html><head><title>한</title><style>p::before { content: "
                       "\"한\" }</style></head><body class=\"한\"><p title=\"한\">Acme &amp; Co</p>"
                       "<style>i { content: \"한\" }</style></body></html>"),
        std::nullopt},
    {"a_korean_client_name",
        QStringLiteral("<body><div class=\"buyer-name\">주식회사 한빛디자인</div><p>Acme</p></body>"),
        Missing {{QStringLiteral("주식회사 한빛디자인")}, {QStringLiteral("Hangul")}}},
    {"escapes_are_read_back",
        QStringLiteral("<body><p>&lt;&#xD55C;&#54620;&gt;&quot;&#39;</p></body>"),
        Missing {{QStringLiteral("<한한>\"'")}, {QStringLiteral("Hangul")}}},
    {"a_long_text_is_quoted_from_the_word_on",
        kLongNote,
        Missing {{QStringLiteral("…한빛 and its print run of 2,000 copies on…")}, {QStringLiteral("Hangul")}}},
    {"each_text_once_and_each_script_once",
        QStringLiteral("<body><p>한</p><p>\n  한 </p><p>ไทย 한</p><p>\U0010FFFD</p></body>"),
        Missing {{QStringLiteral("한"), QStringLiteral("ไทย 한"), QStringLiteral("\U0010FFFD")},
            {QStringLiteral("Hangul"), QStringLiteral("Thai")}}},
    {"marks_written_before_numbers_are_drawn_and_need_a_font",
        QStringLiteral("<body><p>Ayah \u06DD12</p><p>\u0600 5</p><p>Syriac \u070F</p></body>"),
        Missing {{QStringLiteral("…\u06DD12"), QStringLiteral("\u0600 5"), QStringLiteral("…\u070F")},
            {QStringLiteral("Arabic"), QStringLiteral("Syriac")}}},
    {"white_space_joiners_and_fillers_need_no_font",
        QStringLiteral("<body><p>a\u200d\u00ad\u3164\u2003\u00a0b\u200b</p></body>"), std::nullopt},
};

class FontCoverageMissing : public ::testing::TestWithParam<CoverageRow>
{
};

// Fonts with Latin letters only.
TEST_P(FontCoverageMissing, names_the_texts_with_letters_no_font_has)
{
    // The bound lets accented Latin letters such as é through and leaves out Arabic, Syriac, Thai
    // and Hangul.
    FontCoverage::has() = [](char32_t character) { return character < 0x250; };
    // The lookup is shared by the whole process. Emptying it again gives the tests below the
    // installed fonts.
    const auto restore = qScopeGuard([] { FontCoverage::has() = {}; });

    EXPECT_EQ(FontCoverage::missing(GetParam().html), GetParam().missing);
}

INSTANTIATE_TEST_SUITE_P(Table, FontCoverageMissing, ::testing::ValuesIn(kCoverageRows),
    [](const auto &info) { return info.param.name; });

TEST(FontCoverage, the_message_names_the_scripts_and_at_most_three_texts)
{
    EXPECT_EQ(FontCoverage::message(Missing {{QStringLiteral("주식회사 한빛디자인")},
                  {QStringLiteral("Hangul")}}),
        QStringLiteral("Hangul letters in “주식회사 한빛디자인” can't be printed: no installed "
                       "font has them. Install fonts for them (Debian's fonts-noto-core, "
                       "fonts-noto-cjk and fonts-noto-color-emoji cover most scripts and emoji), "
                       "then try again."));
    // Five texts give three quotes and 5 - 3 = 2 more places. With no script to name, the sentence
    // opens with "Some characters" instead.
    EXPECT_TRUE(FontCoverage::message(Missing {{QStringLiteral("a"), QStringLiteral("b"),
                                                   QStringLiteral("c"), QStringLiteral("d"),
                                                   QStringLiteral("e")},
                                          {}})
                    .startsWith(QStringLiteral("Some characters in “a”, “b”, “c” and 2 more "
                                               "places can't be printed:")));
    EXPECT_TRUE(FontCoverage::message(Missing {{QStringLiteral("x")},
                                          {QStringLiteral("Hangul"), QStringLiteral("Thai"),
                                              QStringLiteral("Tamil")}})
                    .startsWith(QStringLiteral("Hangul, Thai and Tamil letters in “x” can't")));
}

// The installed fonts as the web engine finds them: the packaged ones draw Korean, Chinese,
// Japanese, Thai and Devanagari; nothing draws a private-use character.
TEST(FontCoverage, the_installed_fonts_draw_the_scripts_people_type)
{
    EXPECT_EQ(FontCoverage::missing(QStringLiteral(
                  "<body><p>Acme GmbH Zoë Łódź Ωμέγα שלום مرحبا 주식회사 한빛디자인 北京 東京 "
                  "ひらがな สวัสดี नमस्ते 🎉 👩‍💻 🇩🇪</p></body>")),
        std::nullopt);
    const std::optional<Missing> unknown
        = FontCoverage::missing(QStringLiteral("<body><p>Acme \U0010FFFD</p></body>"));
    ASSERT_TRUE(unknown);
    // The quote starts at the word that can't be drawn, so the "Acme" before it shrinks to an
    // ellipsis.
    EXPECT_EQ(unknown->texts, QStringList({QStringLiteral("…\U0010FFFD")}));
}

// The file of an installed TrueType or OpenType font (the kinds the check reads) that has the
// character `has` and not `lacks`, or empty.
QString fontFile(char32_t has, char32_t lacks)
{
    QString file;
    FcCharSet *const characters = FcCharSetCreate();
    FcCharSetAddChar(characters, has);
    FcPattern *const pattern = FcPatternCreate();
    FcPatternAddCharSet(pattern, FC_CHARSET, characters);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    // The listed fonts carry only the properties named here, so whatever the loop reads has to be
    // in this list; the null pointer ends it.
    FcObjectSet *const objects = FcObjectSetBuild(FC_FILE, FC_CHARSET, FC_FONTFORMAT, nullptr);
    // The null configuration stands for the process's current one, so the answer changes once the
    // test below has switched FONTCONFIG_FILE and reinitialised.
    if (FcFontSet *const fonts = FcFontList(nullptr, pattern, objects)) {
        for (int index = 0; index < fonts->nfont && file.isEmpty(); ++index) {
            FcChar8 *path = nullptr;
            FcCharSet *found = nullptr;
            FcChar8 *format = nullptr;
            // The three pointers refer to data owned by the font set. The path is therefore copied
            // into a QString before the set is destroyed.
            if (FcPatternGetString(fonts->fonts[index], FC_FILE, 0, &path) == FcResultMatch
                && FcPatternGetCharSet(fonts->fonts[index], FC_CHARSET, 0, &found)
                    == FcResultMatch
                && FcPatternGetString(fonts->fonts[index], FC_FONTFORMAT, 0, &format)
                    == FcResultMatch
                && FontCoverage::drawsWith(reinterpret_cast<const char *>(format))
                && !FcCharSetHasChar(found, lacks))
                file = QString::fromUtf8(reinterpret_cast<const char *>(path));
        }
        FcFontSetDestroy(fonts);
    }
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    FcCharSetDestroy(characters);
    return file;
}

// The user installs a font after the refusal and tries again, the app still running. The
// process's fonts are a folder of the test's own, holding a Latin font, then a Korean one too.
TEST(FontCoverage, a_font_installed_after_a_refusal_counts_without_a_restart)
{
    // Both fonts are looked up before the configuration changes, while the installed ones can
    // still be listed. The Latin font must lack 한, or the page below would not be refused.
    const QString latin = fontFile(U'\u00E9', U'\uD55C');
    const QString korean = fontFile(U'\uD55C', U'\U0010FFFD');
    ASSERT_FALSE(latin.isEmpty()) << "no installed TrueType or OpenType font has é and not 한: "
                                     "install fonts-dejavu-core (scripts/deps)";
    ASSERT_FALSE(korean.isEmpty()) << "no installed TrueType or OpenType font has 한: install "
                                      "fonts-noto-cjk (scripts/deps)";
    QTemporaryDir folder;
    const QDir root(folder.path());
    ASSERT_TRUE(root.mkpath(QStringLiteral("fonts")) && root.mkpath(QStringLiteral("cache")));
    // The folder holds this one link for now, so the process sees a single font file.
    ASSERT_TRUE(QFile::link(latin, root.filePath(QStringLiteral("fonts/latin"))));
    const QString configuration = root.filePath(QStringLiteral("fonts.conf"));
    QFile file(configuration);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // A cache folder of its own keeps fontconfig from using the user's cache for these fonts.
    file.write(QStringLiteral("<?xml version=\"1.0\"?><fontconfig><dir>%1</dir>"
                              "<cachedir>%2</cachedir></fontconfig>")
                   .arg(root.filePath(QStringLiteral("fonts")), root.filePath(QStringLiteral("cache")))
                   .toUtf8());
    // Closed, and so written out in full, before fontconfig reads it.
    file.close();
    // A letter no font has makes the check read the fonts again, as a refusal does.
    const QString unknown = QStringLiteral("<body><p>\U0010FFFD</p></body>");
    // The order counts: the variable goes first, then fontconfig loads its usual configuration,
    // and only then can FontCoverage read those fonts again. The guard is set before anything is
    // switched, so a failed assertion below restores it all too, and it runs before `folder` is
    // removed.
    const auto restore = qScopeGuard([&unknown] {
        qunsetenv("FONTCONFIG_FILE");
        FcInitReinitialize();
        (void)FontCoverage::missing(unknown);
    });
    qputenv("FONTCONFIG_FILE", configuration.toUtf8());
    ASSERT_TRUE(FcInitReinitialize());
    // Earlier tests may have left FontCoverage knowing the installed fonts. Without this call
    // Hangul could still count as covered and the refusal below would not come.
    ASSERT_TRUE(FontCoverage::missing(unknown));

    const QString koreanPage = QStringLiteral("<body><p>Acme 한빛디자인</p></body>");
    const std::optional<Missing> refused = FontCoverage::missing(koreanPage);
    ASSERT_TRUE(refused) << "the test's folder has Korean letters already";
    EXPECT_EQ(refused->scripts, QStringList({QStringLiteral("Hangul")}));

    // FcInitReinitialize isn't called this time: the check has to notice the new file by itself,
    // as it must in a running app.
    ASSERT_TRUE(QFile::link(korean, root.filePath(QStringLiteral("fonts/korean"))));
    EXPECT_EQ(FontCoverage::missing(koreanPage), std::nullopt)
        << "the font installed after the refusal isn't seen";
}

} // namespace
