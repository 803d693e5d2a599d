/*
 * Checks the box that exempts a document from tax and the note field that comes with it. Clicking
 * the box changes the document's flag, the rate on its line and the visibility of the note, and
 * the tests read all three after events have settled. The wording of the label comes from a static
 * function and is checked without a window.
 */
#include "ui/views/editor/TaxExemptionSection.h"

#include "tests/ui/views/editor/EditorTesting.h"
#include "tests/ui/views/settings/SettingsTesting.h"
#include "ui/views/widgets/GrowingTextEdit.h"

#include "core/model/Fee.h"

#include <QApplication>
#include <QCheckBox>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using SettingsTesting::settle;

namespace {

// The section over an open invoice whose business explains its exemption, in a shown window.
class TaxExemptionSectionTest : public ::testing::Test
{
protected:
    TaxExemptionSectionTest()
    {
        // The text that fills an empty note when the exemption is switched on.
        open.session->business()->setTaxExemptNote(QStringLiteral("Small business rule"));
        auto *layout = new QVBoxLayout(&window);
        section = new TaxExemptionSection(open.session.get(), nullptr);
        layout->addWidget(section);
        layout->addStretch();
        window.resize(500, 120);
        window.show();
        QApplication::setActiveWindow(&window);
    }

    void click()
    {
        section->checkBox()->click();
        settle();
    }

    OpenInvoice open;
    // Declared after `open`, so the window and the section inside it are destroyed before the
    // session they work on.
    QWidget window;
    TaxExemptionSection *section = nullptr;
};

} // namespace

TEST(TaxExemptionSectionLabel, names_the_tax_and_the_kind_in_lower_case)
{
    const auto label = [](DocumentKind kind) {
        return TaxExemptionSection::checkBoxLabel(QStringLiteral("VAT"), title(kind));
    };

    EXPECT_EQ(label(DocumentKind::invoice), QStringLiteral("No VAT on this invoice"));
    EXPECT_EQ(label(DocumentKind::quote), QStringLiteral("No VAT on this quote"));
    EXPECT_EQ(label(DocumentKind::creditNote), QStringLiteral("No VAT on this credit note"));
    EXPECT_EQ(label(DocumentKind::recurring), QStringLiteral("No VAT on this recurring invoice"));
}

TEST_F(TaxExemptionSectionTest, switching_on_fills_an_empty_note_and_off_keeps_it_hidden)
{
    EXPECT_EQ(section->checkBox()->text(), QStringLiteral("No VAT on this invoice"));
    EXPECT_FALSE(section->noteField()->isVisible());

    click();

    EXPECT_TRUE(open.document()->taxExempt());
    // The exemption sets the line's rate to 0. Switching it off must bring back the earlier 1900
    // basis points, which is 19%.
    EXPECT_EQ(open.line()->vatBasisPoints(), 0);
    EXPECT_TRUE(section->noteField()->isVisible());
    EXPECT_EQ(section->noteField()->text(), QStringLiteral("Small business rule"));
    SettingsTesting::grab(window, QStringLiteral("exemption"));

    // Switching off only hides the note, and switching on fills it only when empty, so these words
    // must survive both clicks.
    open.document()->setTaxExemptNote(QStringLiteral("Own words"));
    click();

    EXPECT_FALSE(open.document()->taxExempt());
    EXPECT_EQ(open.line()->vatBasisPoints(), 1900);
    EXPECT_FALSE(section->noteField()->isVisible());

    click();

    EXPECT_EQ(open.document()->taxExemptNote(), QStringLiteral("Own words"));
    EXPECT_EQ(section->noteField()->text(), QStringLiteral("Own words"));
}
