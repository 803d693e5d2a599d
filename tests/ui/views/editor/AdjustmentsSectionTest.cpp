/*
 * Drives the adjustments section of the invoice editor, with its discount and fee rows and the
 * totals panel beside them, against a live session. Each test starts from the fixture's saved
 * invoice and changes it either through the rows' controls, found by object name, or directly
 * through the session and its records. A change is followed by settle() before rows, panel lines
 * or records are read. Rows are looked up afresh by discountRow() and feeRow(), except where a
 * test holds a pointer to show that a row is kept.
 */
#include "ui/views/editor/AdjustmentsSection.h"

#include "tests/ui/views/editor/EditorTesting.h"
#include "tests/ui/views/editor/TabTesting.h"
#include "tests/ui/views/settings/SettingsTesting.h"
#include "ui/views/editor/DiscountRow.h"
#include "ui/views/editor/FeeRow.h"
#include "ui/views/editor/SessionTotals.h"
#include "ui/views/editor/TotalsPanel.h"
#include "ui/views/widgets/Card.h"
#include "ui/views/widgets/ComboBoxLabels.h"
#include "ui/views/widgets/FormattedField.h"
#include "ui/views/widgets/TabOrder.h"
#include "ui/views/widgets/TaxRatePicker.h"

#include "core/model/Discount.h"
#include "core/model/Fee.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using SettingsTesting::settle;

namespace {

// The section over a saved invoice (100.00 at 19 %) with a 10 % discount that also holds
// a fixed 5.00, and a 2.50 shipping fee, in a shown window; the session has no changes.
class AdjustmentsSectionTest : public ::testing::Test
{
protected:
    // Records are written and saved before the section is built, so hasChanges() starts out false
    // and a later true can only come from the section or from the test itself.
    AdjustmentsSectionTest()
    {
        open.line()->setUnitPriceMinorUnits(10000);
        Discount *discount = open.session->addDiscount(Totals::DiscountKind::percentage);
        discount->setBasisPoints(1000);
        // Has no effect on the totals while the kind is percentage: 10 % of 100.00 takes off
        // 10.00. The test that switches the kind relies on this second value being there.
        discount->setAmountMinorUnits(500);
        open.session->addFee()->setAmountMinorUnits(250);
        open.session->save();

        // The layout hands the section and the extra field to the window, which deletes them.
        auto *layout = new QVBoxLayout(&window);
        section = new AdjustmentsSection(open.session.get());
        layout->addWidget(section);
        layout->addWidget(elsewhere);
        window.resize(900, 300);
        window.show();
        // Focus events are delivered only in the active window; without this, leaving a field
        // would not end its edit.
        QApplication::setActiveWindow(&window);
    }

    // value(0) gives null for an empty list instead of asserting, so a test can check for a
    // missing row.
    [[nodiscard]] DiscountRow *discountRow() const { return section->discountRows().value(0); }
    [[nodiscard]] FeeRow *feeRow() const { return section->feeRows().value(0); }

    // Searches the row at every depth and gives null if no descendant has both this object name
    // and type T. Callers mostly use the result unchecked, so the names must match those the rows
    // set.
    template<class T>
    T *in(QWidget *row, const char *name) const
    {
        return row->findChild<T *>(QString::fromLatin1(name));
    }

    // Types into a field and leaves it.
    void type(QWidget *field, const QString &text)
    {
        field->setFocus();
        // Selecting everything first makes the typed text replace the old: "20" typed over "10%"
        // leaves "20".
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(field, text);
        // Moving the focus away ends the edit, and settle() lets its effects reach the rows and
        // the panel.
        elsewhere->setFocus();
        settle();
    }

    // The segment of the kind control showing `text`.
    [[nodiscard]] QToolButton *segment(const QString &text) const
    {
        for (QToolButton *button : in<QWidget>(discountRow(), "kind")->findChildren<QToolButton *>()) {
            if (button->text() == text)
                return button;
        }
        return nullptr;
    }

    // Reads the panel anew at each call. Lines without a title stay in the list as empty strings,
    // so positions match those on screen.
    [[nodiscard]] QStringList panelTitles() const
    {
        QStringList titles;
        for (const TotalsPanel::Line &line : section->totalsPanel()->shownLines())
            titles.append(line.title);
        return titles;
    }

    // Declared before the window and so destroyed after it: the section, a child of the window,
    // was given a plain pointer to this session.
    OpenInvoice open;
    QWidget window;
    AdjustmentsSection *section = nullptr;
    QLineEdit *const elsewhere = new QLineEdit;
};

} // namespace

// The expected figures follow from the fixture: 100.00 less 10 % is 90.00, and the 2.50 fee makes
// 92.50, the net that the 19 % is charged on.
TEST_F(AdjustmentsSectionTest, shows_each_record_in_its_card_beside_the_totals)
{
    ASSERT_TRUE(discountRow());
    ASSERT_TRUE(feeRow());
    EXPECT_TRUE(section->discountsCard()->isVisible());
    EXPECT_TRUE(section->feesCard()->isVisible());
    EXPECT_EQ(in<QLineEdit>(discountRow(), "percent")->text(), QStringLiteral("10%"));
    // Both value fields exist in the row whatever the kind, and visibility tells which one counts.
    EXPECT_FALSE(in<QLineEdit>(discountRow(), "amount")->isVisible());
    EXPECT_EQ(in<QLabel>(discountRow(), "effect")->text(), QStringLiteral("-€10.00"));
    EXPECT_EQ(in<QLineEdit>(feeRow(), "amount")->text(), QStringLiteral("2.50"));
    // The fixture sets no rate on the fee. Sharing the line's 19 % is what lets the panel show a
    // single VAT line for both.
    EXPECT_EQ(in<TaxRatePicker>(feeRow(), "rate")->currentText(), QStringLiteral("19%"));
    EXPECT_EQ(section->totalsPanel()->width(), TotalsPanel::fixedWidth);
    EXPECT_EQ(panelTitles(),
        QStringList({"Subtotal", "Discount 10%", "Fee", "", "Net", "VAT 19% on €92.50", "",
            "Total"}));
    EXPECT_FALSE(open.session->hasChanges()) << "showing writes nothing";

    SettingsTesting::grab(window, QStringLiteral("adjustments"));
}

// Following the window at every change took a long document's keystrokes past 100 ms.
TEST_F(AdjustmentsSectionTest, only_rows_that_come_or_go_put_the_tab_chain_in_order)
{
    // Lets any ordering still due from building the section happen now; later, it would wipe out
    // the swap below.
    settle();
    // More than two, or any order is a circle the same way round.
    const QList<QWidget *> stops = TabOrder::stops(*section);
    ASSERT_GE(stops.size(), 3);
    // Marked by hand, to see whether a change puts the chain in order.
    QWidget::setTabOrder(stops[1], stops[0]);
    // From here on the swap is the marker: stops[0] after stops[1] means the chain was left alone,
    // stops[1] after stops[0] that it was put in order.
    ASSERT_EQ(tabAfter(*stops[1]), stops[0]);

    open.line()->setTitle(QStringLiteral("Another title"));
    open.line()->setUnitPriceMinorUnits(20000);
    settle();
    EXPECT_EQ(tabAfter(*stops[1]), stops[0]) << "a line's change put the chain in order";

    open.session->addFee();
    settle();
    EXPECT_EQ(tabAfter(*stops[0]), stops[1]) << "a new fee's row left the chain as it was";
}

// Adding up a long document's lines at every keystroke read each line's sub-lines again.
TEST_F(AdjustmentsSectionTest, totals_are_added_up_again_only_when_figures_may_change)
{
    // Adding up that is still due from building the section must be over before the spy starts
    // counting.
    settle();
    auto *totals = section->findChild<SessionTotals *>();
    ASSERT_NE(totals, nullptr);
    QSignalSpy addedUp(totals, &SessionTotals::changed);
    const auto total = [this] { return section->totalsPanel()->shownLines().last().amount; };
    const QString before = total();

    open.line()->setTitle(QStringLiteral("Another title"));
    open.line()->setDetails(QStringLiteral("Typed in"));
    settle();
    EXPECT_EQ(addedUp.size(), 0) << "a line's texts added the lines up again";

    open.line()->setUnitPriceMinorUnits(20000);
    settle();
    // Exactly one: none would leave a stale total, and two would mean the lines were read twice
    // for one change.
    EXPECT_EQ(addedUp.size(), 1);
    EXPECT_NE(total(), before) << "a new price left the total as it was";
}

TEST_F(AdjustmentsSectionTest, typed_values_update_rows_and_totals_in_place)
{
    // Held across all three edits, so a rebuild of the row would show as a different pointer
    // below.
    DiscountRow *const row = discountRow();
    type(in<QLineEdit>(row, "title"), QStringLiteral("Early payment"));
    type(in<QLineEdit>(row, "percent"), QStringLiteral("20"));
    type(in<QLineEdit>(feeRow(), "title"), QStringLiteral("Shipping"));

    EXPECT_EQ(open.document()->sortedDiscounts().first()->basisPoints(), 2000);
    EXPECT_EQ(discountRow(), row) << "the row is kept, not rebuilt";
    EXPECT_EQ(in<QLabel>(row, "effect")->text(), QStringLiteral("-€20.00"));
    // Skips Subtotal and takes the next two lines. The discount's line joins its title and its
    // percentage; the fee's is the title alone.
    EXPECT_EQ(panelTitles().mid(1, 2), QStringList({"Early payment 20%", "Shipping"}));
    // Named by their titles once they have them; the title fields by their places.
    EXPECT_EQ(
        in<QToolButton>(row, "remove")->accessibleName(), QStringLiteral("Remove Early payment"));
    EXPECT_EQ(
        in<QLineEdit>(row, "percent")->accessibleName(), QStringLiteral("Percent, Early payment"));
    EXPECT_EQ(
        in<QLineEdit>(row, "title")->accessibleName(), QStringLiteral("Discount, discount 1"));
    EXPECT_EQ(
        in<QLineEdit>(feeRow(), "amount")->accessibleName(), QStringLiteral("Amount, Shipping"));
    // A combo box is read out by its hidden label, which follows the rename.
    const QLabel *taxLabel = ComboBoxLabels::hiddenLabel(in<TaxRatePicker>(feeRow(), "rate"));
    ASSERT_NE(taxLabel, nullptr);
    EXPECT_EQ(taxLabel->text(), QStringLiteral("Tax, Shipping"));
}

// A discount keeps its basis points and its amount side by side, and the kind picks the one that
// counts: 10.00 off, then 5.00, then 10 % again with neither value lost.
TEST_F(AdjustmentsSectionTest, switching_the_kind_and_back_shows_the_earlier_value)
{
    segment(QStringLiteral("EUR"))->click();
    settle();

    Discount *discount = open.document()->sortedDiscounts().first();
    EXPECT_EQ(discount->kindRaw(), 1);
    EXPECT_TRUE(in<QLineEdit>(discountRow(), "amount")->isVisible());
    EXPECT_FALSE(in<QLineEdit>(discountRow(), "percent")->isVisible());
    EXPECT_EQ(in<QLineEdit>(discountRow(), "amount")->text(), QStringLiteral("5.00"));
    EXPECT_EQ(in<QLabel>(discountRow(), "effect")->text(), QStringLiteral("-€5.00"));

    segment(QStringLiteral("%"))->click();
    settle();

    EXPECT_EQ(discount->kindRaw(), 0);
    EXPECT_EQ(in<QLineEdit>(discountRow(), "percent")->text(), QStringLiteral("10%"));
    EXPECT_EQ(discount->basisPoints(), 1000);
    EXPECT_EQ(discount->amountMinorUnits(), 500);
}

// Covers three ways to leave a field without a change: typing nothing, retyping the 2.50 already
// stored, and typing what is no percentage, after which the field shows the stored 10% again.
TEST_F(AdjustmentsSectionTest, unchanged_or_unreadable_text_leaves_the_session_clean)
{
    for (const char *name : {"title", "percent"}) {
        in<QLineEdit>(discountRow(), name)->setFocus();
        elsewhere->setFocus();
    }
    type(in<QLineEdit>(feeRow(), "amount"), QStringLiteral("2.50"));
    type(in<QLineEdit>(discountRow(), "percent"), QStringLiteral("lots"));

    EXPECT_FALSE(open.session->hasChanges());
    EXPECT_EQ(in<QLineEdit>(discountRow(), "percent")->text(), QStringLiteral("10%"));
}

TEST_F(AdjustmentsSectionTest, removing_the_only_fee_removes_its_card)
{
    in<QToolButton>(feeRow(), "remove")->click();
    settle();

    EXPECT_TRUE(open.document()->sortedFees().isEmpty());
    EXPECT_TRUE(section->feeRows().isEmpty());
    EXPECT_FALSE(section->feesCard()->isVisible());
    // One adjustment is enough to keep the Net line; it goes only with the second removal below.
    EXPECT_TRUE(panelTitles().contains(QStringLiteral("Net"))) << "the discount still counts";

    in<QToolButton>(discountRow(), "remove")->click();
    settle();

    EXPECT_FALSE(section->discountsCard()->isVisible());
    EXPECT_FALSE(panelTitles().contains(QStringLiteral("Net")));
}

TEST_F(AdjustmentsSectionTest, an_exempt_document_has_no_tax_picker_on_fees)
{
    open.session->setTaxExempt(true);
    settle();

    // The picker is hidden, not deleted: findChild must still find it for its visibility to be
    // asked.
    EXPECT_FALSE(in<TaxRatePicker>(feeRow(), "rate")->isVisible());
    EXPECT_TRUE(panelTitles().contains(QStringLiteral("No VAT")));
}

// The earlier row must be the same object in the same place, and the new row opens with the field
// of its own kind.
TEST_F(AdjustmentsSectionTest, a_new_discount_gets_a_row_after_the_others)
{
    DiscountRow *const first = discountRow();
    open.session->addDiscount(Totals::DiscountKind::fixed);
    settle();

    ASSERT_EQ(section->discountRows().size(), 2);
    EXPECT_EQ(section->discountRows().first(), first);
    EXPECT_TRUE(in<QLineEdit>(section->discountRows().last(), "amount")->isVisible());
}
