/*
 * Runs the business family of self-checks on an in-memory store and the numbering checks on a real
 * settings window, and compares failures and details with exact texts. Each fixture clears the
 * shared list of checks before and after a test. The tests then vary one condition, such as
 * leaving out the autosaver or changing a number pattern, to show which check notices it. One more
 * test fills the sample business twice to show that repeating it adds nothing.
 */
#include "app/selfcheck/SelfCheckBusiness.h"

#include "core/documents/Numbering.h"
#include "core/model/Business.h"
#include "core/model/TaxRate.h"
#include "core/store/Autosaver.h"
#include "tests/core/documents/DocumentTesting.h"
#include "tests/ui/views/settings/SettingsTesting.h"
#include "ui/models/navigation/Navigator.h"
#include "ui/views/settings/SettingsWindow.h"

#include <QDate>
#include <QImage>
#include <QLocale>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <qcoro/qcorotask.h>

namespace {

// Joins name and detail, so one comparison covers which checks failed and what they saw.
QStringList failedBusinessChecks()
{
    QStringList failed;
    for (const SelfCheck::Check &check : SelfCheck::checks()) {
        if (!check.passed)
            failed.append(check.name + QStringLiteral(": ") + check.detail);
    }
    return failed;
}

// A check that never ran gives this text, which can't be mistaken for an empty detail.
QString businessCheckDetail(const QString &name)
{
    for (const SelfCheck::Check &check : SelfCheck::checks()) {
        if (check.name == name)
            return check.detail;
    }
    return QStringLiteral("not recorded");
}

// A business as the app makes it at first launch, saved in an in-memory store.
class BusinessChecks : public ::testing::Test
{
protected:
    // The members exist by now, so this saves the new business and the family starts without
    // unsaved changes.
    BusinessChecks()
    {
        SelfCheck::clearChecks();
        store.context()->save();
    }
    ~BusinessChecks() override { SelfCheck::clearChecks(); }

    void run() { QCoro::waitFor(SelfCheck::checkBusiness(business, store.store())); }

    DocumentStore store;
    // The German locale is what gives the euro as currency. Declared after the store, whose
    // context it needs.
    Business *business = Business::current(store.context(), QLocale(QLocale::German, QLocale::Germany));
    // The numbers contain the current year, so the expected ones are built from today's date.
    const QString year = QString::number(QDate::currentDate().year());
};

TEST_F(BusinessChecks, with_the_autosaver_every_check_passes_and_two_invoice_numbers_are_used)
{
    // Lives until the end of the test, so it is there to save the family's edit a moment after it
    // is made.
    Autosaver autosaver(store.store(), std::chrono::milliseconds(100));

    run();

    EXPECT_EQ(failedBusinessChecks(), QStringList());
    EXPECT_EQ(SelfCheck::checks().size(), 4);
    EXPECT_EQ(businessCheckDetail(QStringLiteral("your business is created on first launch")),
        QStringLiteral("currency EUR, format INV-{yyyy}-{###,y}"));
    // The counter is padded to three digits: 1 becomes 001 and 2 becomes 002.
    EXPECT_EQ(businessCheckDetail(QStringLiteral("invoice numbers count up")),
        QStringLiteral("INV-%1-001, INV-%1-002").arg(year));
    EXPECT_EQ(businessCheckDetail(QStringLiteral("clients get their own numbers")), u"C-0001");
    EXPECT_EQ(business->name(), u"Northwind Studio");
}

TEST_F(BusinessChecks, without_the_autosaver_the_edit_stays_unsaved)
{
    run();

    // The new name is only in the context. The saved one is still empty, and the context still has
    // changes.
    EXPECT_EQ(failedBusinessChecks(),
        QStringList {u"edits save themselves: saved name \"\", unsaved changes true"_qs});
}

TEST_F(BusinessChecks, a_changed_pattern_or_client_pattern_fails_its_check)
{
    // Changed after the fixture's save. Two checks compare with the defaults and fail, while
    // counting up works with any pattern and still passes.
    business->setInvoiceNumberFormat(QStringLiteral("RE-{yyyy}-{###}"));
    business->setClientNumberFormat(QStringLiteral("K-{####}"));
    Autosaver autosaver(store.store(), std::chrono::milliseconds(100));

    run();

    // With four places in the new pattern, the first client becomes K-0001.
    EXPECT_EQ(failedBusinessChecks(),
        (QStringList {u"your business is created on first launch: currency EUR, format RE-{yyyy}-{###}"_qs,
            u"clients get their own numbers: K-0001"_qs}));
}

TEST(SampleBusiness, filled_twice_adds_the_german_rates_once_and_keeps_the_logo)
{
    SettingsStore store;
    SelfCheck::fillSampleBusiness(store.business());
    SelfCheck::fillSampleBusiness(store.business());

    QList<qint32> rates;
    for (const TaxRate *rate : TaxRate::all(store.context()))
        rates.append(rate->basisPoints());
    // In basis points, so 1900 is 19 percent. A second fill that added its rates again would give
    // six entries.
    EXPECT_EQ(rates, (QList<qint32> {1900, 700, 0}));
    EXPECT_EQ(store.business()->name(), u"Northwind Studio");
    EXPECT_EQ(store.business()->bic(), u"DEUTDEF");
    const QByteArray logo = SelfCheck::sampleLogo();
    EXPECT_FALSE(logo.isEmpty());
    // The logo is made anew for this comparison, so it must come out with the same bytes each
    // time.
    EXPECT_EQ(store.business()->logoData(), logo);
    EXPECT_FALSE(QImage::fromData(logo, "PNG").isNull());
}

// The Numbering tab of a real settings window, shown offscreen.
class NumberingTabChecks : public ::testing::Test
{
protected:
    NumberingTabChecks()
    {
        SelfCheck::clearChecks();
        // Selected before the window is shown, so the window opens on this tab.
        navigator.setSettingsTab(SettingsTab::numbering);
    }
    ~NumberingTabChecks() override { SelfCheck::clearChecks(); }

    void run()
    {
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // Lets the window finish its pending work, so the checks meet the fields in their final
        // state.
        SettingsTesting::settle();
        QCoro::waitFor(SelfCheck::checkNumberingTab(&window, store.business()));
    }

    QTemporaryDir dir;
    QSettings settings {dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat};
    Navigator navigator {&settings};
    SettingsStore store;
    // Declared last and so destroyed first, while the navigator and the business it uses still
    // exist.
    SettingsWindow window {&navigator, store.business()};
};

TEST_F(NumberingTabChecks, the_tab_passes_and_the_default_pattern_is_back)
{
    run();

    EXPECT_EQ(failedBusinessChecks(), QStringList());
    EXPECT_EQ(SelfCheck::checks().size(), 7);
    // The checks type into the format field, so the pattern must be put back by the end.
    EXPECT_EQ(store.business()->invoiceNumberFormat(), Business::defaultInvoiceFormat());
}

TEST_F(NumberingTabChecks, a_changed_pattern_leaves_no_field_to_type_into)
{
    // The field is looked up by the default pattern, so with another one it isn't found.
    store.business()->setInvoiceNumberFormat(QStringLiteral("RE-{yyyy}-{####,y}"));

    run();

    EXPECT_EQ(failedBusinessChecks(),
        QStringList {u"the invoice format field can be edited: field not found"_qs});
    // Two records where the full run has seven: without the field, the checks that would type into
    // it are skipped.
    EXPECT_EQ(SelfCheck::checks().size(), 2);
}

} // namespace
