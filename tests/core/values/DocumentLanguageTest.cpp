/*
 * Checks the fixed list of document languages: its order, the code that stands for each language
 * and the name each gives itself. Codes are matched exactly, unlike the country and currency
 * codes, which ignore case.
 */
#include "core/values/DocumentLanguage.h"

#include <gtest/gtest.h>

namespace {

TEST(DocumentLanguage, round_trips_every_code_in_picker_order)
{
    const QStringList codes {QStringLiteral("en"), QStringLiteral("de"), QStringLiteral("fr"),
        QStringLiteral("es"), QStringLiteral("nl"), QStringLiteral("it")};
    // Both lists are indexed together below, so their sizes must agree first.
    ASSERT_EQ(allDocumentLanguages.size(), size_t(codes.size()));

    for (size_t i = 0; i < allDocumentLanguages.size(); ++i) {
        const DocumentLanguage language = allDocumentLanguages[i];
        EXPECT_EQ(rawValue(language), codes[qsizetype(i)]);
        EXPECT_EQ(documentLanguageFromRawValue(codes[qsizetype(i)]), language);
    }
    // Ties a position to its enumerator; the loop alone compares list entries only with texts.
    EXPECT_EQ(allDocumentLanguages[2], DocumentLanguage::french);
}

TEST(DocumentLanguage, refuses_other_texts)
{
    for (const char16_t *text : {u"DE", u"De", u"pt", u"", u"de ", u"deu"})
        EXPECT_EQ(documentLanguageFromRawValue(QString::fromUtf16(text)), std::nullopt);
}

TEST(DocumentLanguage, names_itself_in_its_own_language)
{
    EXPECT_EQ(nativeName(DocumentLanguage::english), u"English");
    EXPECT_EQ(nativeName(DocumentLanguage::german), u"Deutsch");
    EXPECT_EQ(nativeName(DocumentLanguage::french), QString::fromUtf16(u"Français"));
    EXPECT_EQ(nativeName(DocumentLanguage::spanish), QString::fromUtf16(u"Español"));
    EXPECT_EQ(nativeName(DocumentLanguage::dutch), u"Nederlands");
    EXPECT_EQ(nativeName(DocumentLanguage::italian), u"Italiano");
}

} // namespace
