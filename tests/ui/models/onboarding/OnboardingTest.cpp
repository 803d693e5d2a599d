/*
 * Tests the first-run welcome: when it is needed, how it moves through its pages, and how
 * finishing it adds sample data that can be removed later. Two settings keys carry the state from
 * one step to the next: one says that the welcome is done, the other holds a record of the added
 * samples, which removal reads to know what to delete. Tests of failures break a table of a
 * separate store after its first save, so that a chosen later write or read fails while settings
 * and navigator go on working.
 */
#include "ui/models/onboarding/Onboarding.h"

#include "core/model/Business.h"
#include "core/model/Client.h"
#include "core/model/Document.h"
#include "core/sample/SampleData.h"
#include "tests/core/documents/DocumentTesting.h"
#include "tests/core/model/FailingStore.h"
#include "ui/models/navigation/Navigator.h"

#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

using Page = Onboarding::Page;

// QSettings can be neither copied nor moved, hence the pointer. The file lies in `dir`, which must
// outlive the returned object.
std::unique_ptr<QSettings> settingsIn(const QTemporaryDir &dir)
{
    return std::make_unique<QSettings>(dir.filePath(u"settings.ini"_qs), QSettings::IniFormat);
}

} // namespace

// --- Whether the welcome is needed

struct NeededRow
{
    const char *name;
    const char *businessName;
    bool client;
    std::optional<DocumentKind> document;
    // Empty means the key is not written at all, which is a different case from a stored false.
    std::optional<bool> done;
    bool needed;
};

class OnboardingNeeded : public ::testing::TestWithParam<NeededRow>
{
};

TEST_P(OnboardingNeeded, only_for_a_new_store)
{
    const NeededRow &row = GetParam();
    QTemporaryDir dir;
    const auto settings = settingsIn(dir);
    DocumentStore store;
    // The business is part of even a new store, so its presence alone must not count as use; an
    // empty name is what marks it as untouched.
    Business *business = Business::current(store.context(), QLocale(u"en_US"_qs));
    business->setName(QString::fromUtf8(row.businessName));
    if (row.client)
        store.context()->insertNew<Client>();
    if (row.document)
        store.document(*row.document, DocumentStatus::draft);
    if (row.done)
        settings->setValue(Onboarding::doneKey, *row.done);
    store.context()->save();

    EXPECT_EQ(Onboarding::isNeeded(*business, *settings), row.needed);
}

// Any one sign of use is enough to skip the welcome: the done key, a name, a client or a document,
// a recurring template included. The name is not trimmed, so two spaces count as one.
const NeededRow kNeededRows[] = {
    {"new_store", "", false, std::nullopt, std::nullopt, true},
    {"done_false_is_not_done", "", false, std::nullopt, false, true},
    {"done", "", false, std::nullopt, true, false},
    {"blank_name_counts_as_a_name", "  ", false, std::nullopt, std::nullopt, false},
    {"one_client", "", true, std::nullopt, std::nullopt, false},
    {"one_invoice", "", false, DocumentKind::invoice, std::nullopt, false},
    {"one_recurring_template", "", false, DocumentKind::recurring, std::nullopt, false},
};

INSTANTIATE_TEST_SUITE_P(Table, OnboardingNeeded, ::testing::ValuesIn(kNeededRows),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Onboarding, a_failing_count_counts_as_none)
{
    QTemporaryDir dir;
    const auto settings = settingsIn(dir);
    FailingStore store;
    Business *business = Business::current(store.context(), QLocale(u"en_US"_qs));
    store.context()->save();
    // Broken after the save, so that only the counts fail. A count that can't be read is taken as
    // zero, and the welcome is shown rather than skipped.
    store.breakTable("Client");
    store.breakTable("Document");

    EXPECT_TRUE(Onboarding::isNeeded(*business, *settings));
}

// --- The model

class OnboardingTest : public ::testing::Test
{
protected:
    // Null stands for the fixture's business. Tests with a failing store pass that store's
    // business, while settings, navigator and log remain the fixture's.
    std::unique_ptr<Onboarding> make(Business *of = nullptr)
    {
        return std::make_unique<Onboarding>(of ? of : business, nullptr, &navigator, settings.get(),
            true, [this](const QString &line) { logged.append(line); });
    }

    // Each of these members is built from ones above it: the settings lie in the directory, and
    // the navigator uses the settings. Moving them apart would hand out objects not yet made.
    QTemporaryDir dir;
    std::unique_ptr<QSettings> settings = settingsIn(dir);
    Navigator navigator {settings.get()};
    DocumentStore store;
    Business *business = Business::current(store.context(), QLocale(u"en_US"_qs));
    QStringList logged;
};

TEST_F(OnboardingTest, starts_on_the_business_page_and_becomes_shared)
{
    // Whether samples exist is judged by the key being there, so even bytes that can't be decoded
    // count.
    settings->setValue(Onboarding::sampleKey, QByteArray("not a record"));

    const auto first = make();
    // Made while the first is still alive: the newest one becomes the shared one.
    const auto onboarding = make();

    EXPECT_EQ(Onboarding::shared(), onboarding.get());
    EXPECT_EQ(onboarding->page(), Page::business);
    EXPECT_TRUE(onboarding->isPresented());
    EXPECT_EQ(onboarding->failure(), std::nullopt);
    EXPECT_TRUE(onboarding->hasSampleData());
    EXPECT_EQ(Onboarding::pageFromRawValue(2), Page::sample);
    // The pages have the raw values up to 2, so 3 gives no page rather than the last one.
    EXPECT_EQ(Onboarding::pageFromRawValue(3), std::nullopt);
}

TEST_F(OnboardingTest, next_moves_forward_and_stays_on_the_sample_page)
{
    const auto onboarding = make();
    QSignalSpy changed(onboarding.get(), &Onboarding::pageChanged);

    onboarding->next();
    EXPECT_EQ(onboarding->page(), Page::assistant);
    onboarding->next();
    EXPECT_EQ(onboarding->page(), Page::sample);
    onboarding->next();

    EXPECT_EQ(onboarding->page(), Page::sample);
    // Three calls but two signals: a step that stays on the sample page reports no change.
    EXPECT_EQ(changed.count(), 2);
}

TEST_F(OnboardingTest, finishing_without_samples_saves_and_closes)
{
    const auto onboarding = make();
    // Left unsaved on purpose: the context has a change until finish saves it.
    business->setName(u"Studio Nord"_qs);
    QSignalSpy presented(onboarding.get(), &Onboarding::isPresentedChanged);

    onboarding->finish(false);

    EXPECT_FALSE(store.context()->hasChanges());
    EXPECT_FALSE(onboarding->isPresented());
    EXPECT_EQ(presented.count(), 1);
    EXPECT_TRUE(settings->value(Onboarding::doneKey).toBool());
    // Without samples no record is written, so there is nothing to offer for removal later.
    EXPECT_FALSE(settings->contains(Onboarding::sampleKey));
    EXPECT_FALSE(onboarding->hasSampleData());
    EXPECT_EQ(navigator.section(), SidebarSection::overview);
    EXPECT_TRUE(store.context()->fetchAs<Client>(FetchRequest {}).isEmpty());
}

TEST_F(OnboardingTest, finishing_with_samples_records_them_and_shows_the_invoices)
{
    const auto onboarding = make();
    QSignalSpy hasSamples(onboarding.get(), &Onboarding::hasSampleDataChanged);

    onboarding->finish(true);

    EXPECT_FALSE(onboarding->isPresented());
    EXPECT_TRUE(settings->value(Onboarding::doneKey).toBool());
    const auto added
        = SampleData::Added::decoding(settings->value(Onboarding::sampleKey).toByteArray());
    // An undecodable record gives an empty optional, so this must hold before it is dereferenced
    // below.
    ASSERT_TRUE(added);
    EXPECT_EQ(added->documents.size(), 2);
    // The record names the client by its UUID, which is how it can be matched to the stored one.
    EXPECT_EQ(store.context()->fetchAs<Client>(FetchRequest {}).first()->uuid(), added->client);
    EXPECT_TRUE(onboarding->hasSampleData());
    EXPECT_EQ(hasSamples.count(), 1);
    EXPECT_EQ(navigator.section(), SidebarSection::invoices);
    EXPECT_EQ(onboarding->failure(), std::nullopt);
}

TEST_F(OnboardingTest, a_failing_first_save_is_logged_and_finishing_goes_on)
{
    FailingStore failing;
    Business *other = Business::current(failing.context(), QLocale(u"en_US"_qs));
    failing.context()->save();
    failing.breakTable("Business");
    // The rename gives the context something to write into the broken table; without a pending
    // change the save might have nothing to fail on.
    other->setName(u"Studio Nord"_qs);
    const auto onboarding = make(other);

    onboarding->finish(false);

    ASSERT_EQ(logged.size(), 1);
    EXPECT_TRUE(logged.first().startsWith(u"Quillmoor: saving failed: "));
    // Losing this save does not hold the user in the welcome: the window closes and the done key
    // is written all the same.
    EXPECT_FALSE(onboarding->isPresented());
    EXPECT_TRUE(settings->value(Onboarding::doneKey).toBool());
}

TEST_F(OnboardingTest, a_failing_add_keeps_the_page_and_writes_no_key)
{
    FailingStore failing;
    Business *other = Business::current(failing.context(), QLocale(u"en_US"_qs));
    failing.context()->save();
    failing.breakTable("Document");
    const auto onboarding = make(other);
    // Two steps lead to the sample page, so the test can tell that the page stays there instead of
    // starting over.
    onboarding->next();
    onboarding->next();
    QSignalSpy failed(onboarding.get(), &Onboarding::failureChanged);

    onboarding->finish(true);

    EXPECT_TRUE(onboarding->failure().has_value());
    EXPECT_FALSE(onboarding->failureText().isEmpty());
    EXPECT_EQ(failed.count(), 1);
    EXPECT_TRUE(onboarding->isPresented());
    EXPECT_EQ(onboarding->page(), Page::sample);
    // With neither key written, the welcome still counts as unfinished and there is no record of
    // samples that were not added.
    EXPECT_FALSE(settings->contains(Onboarding::doneKey));
    EXPECT_FALSE(settings->contains(Onboarding::sampleKey));
    EXPECT_FALSE(onboarding->hasSampleData());
    EXPECT_EQ(navigator.section(), SidebarSection::overview);
}

TEST_F(OnboardingTest, removing_without_a_record_changes_nothing)
{
    const auto onboarding = make();
    QSignalSpy failed(onboarding.get(), &Onboarding::failureChanged);

    // A missing record is no error, unlike one that is present but can't be read.
    onboarding->removeSampleData();

    EXPECT_EQ(onboarding->failure(), std::nullopt);
    EXPECT_EQ(failed.count(), 0);
    EXPECT_FALSE(onboarding->hasSampleData());
}

TEST_F(OnboardingTest, an_unreadable_record_is_kept_and_said)
{
    // This is valid JSON, but its client is a number and it has no documents, so it does not
    // decode.
    settings->setValue(Onboarding::sampleKey, QByteArray("{\"client\":1}"));
    const auto onboarding = make();

    onboarding->removeSampleData();

    EXPECT_EQ(
        onboarding->failure(), u"The sample data record can't be read, so nothing was removed."_qs);
    // The record stays, because dropping it would also drop the only sign that samples may still
    // be in the library.
    EXPECT_TRUE(settings->contains(Onboarding::sampleKey));
    EXPECT_TRUE(onboarding->hasSampleData());
}

TEST_F(OnboardingTest, removing_the_sample_set_forgets_it_and_clears_the_failure)
{
    const auto onboarding = make();
    onboarding->finish(true);
    // An old message is put in place so that its clearing by a successful removal can be seen.
    onboarding->setFailure(u"Earlier"_qs);
    // Created after finish, so it counts the change from the removal and not the one from adding.
    QSignalSpy hasSamples(onboarding.get(), &Onboarding::hasSampleDataChanged);

    onboarding->removeSampleData();

    EXPECT_FALSE(settings->contains(Onboarding::sampleKey));
    EXPECT_FALSE(onboarding->hasSampleData());
    EXPECT_EQ(hasSamples.count(), 1);
    EXPECT_EQ(onboarding->failure(), std::nullopt);
    EXPECT_TRUE(store.context()->fetchAs<Client>(FetchRequest {}).isEmpty());
    EXPECT_TRUE(store.context()->fetchAs<Document>(FetchRequest {}).isEmpty());
}

TEST_F(OnboardingTest, a_failing_removal_keeps_the_record_for_another_try)
{
    FailingStore failing;
    Business *other = Business::current(failing.context(), QLocale(u"en_US"_qs));
    const auto onboarding = make(other);
    onboarding->finish(true);
    // Broken after the samples went in, so the removal fails and not the adding.
    failing.breakTable("Document");

    onboarding->removeSampleData();

    EXPECT_TRUE(onboarding->failure().has_value());
    // The key is what a further attempt starts from, so it may go only once the records are
    // deleted.
    EXPECT_TRUE(settings->contains(Onboarding::sampleKey));
    EXPECT_TRUE(onboarding->hasSampleData());
}

// The sync clean-up merged the business the welcome was made over into another computer's:
// the sample set still goes into the library, and out of it again.
TEST_F(OnboardingTest, samples_come_and_go_after_the_business_was_merged_away)
{
    const auto onboarding = make();
    store.context()->insertNew<Business>();
    store.context()->deleteObject(business);
    store.context()->save();
    // The model still holds a pointer to this business, but can no longer get a context from it.
    // Both steps below have to reach the library in another way.
    ASSERT_EQ(business->managedObjectContext(), nullptr);

    onboarding->finish(true);
    ASSERT_EQ(onboarding->failure(), std::nullopt);
    EXPECT_EQ(store.context()->fetchAs<Client>(FetchRequest {}).size(), 1);
    onboarding->removeSampleData();

    EXPECT_EQ(onboarding->failure(), std::nullopt);
    EXPECT_FALSE(onboarding->hasSampleData());
    EXPECT_TRUE(store.context()->fetchAs<Client>(FetchRequest {}).isEmpty());
    EXPECT_TRUE(store.context()->fetchAs<Document>(FetchRequest {}).isEmpty());
}
