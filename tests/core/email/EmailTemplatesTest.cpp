/*
 * Covers the email texts a business can change: the built-in ones, compared with a fixture file,
 * and the stored records that replace them. The table-driven test saves some records, runs one
 * step (set, restore or nothing), and then checks the text in force, whether it counts as
 * customised, and which records remain. The last tests cover records with an unknown kind and
 * language, a store that fails, and a missing context.
 */
#include "core/email/EmailTemplates.h"

#include "core/model/EmailTemplate.h"
#include "core/store/StoreError.h"
#include "core/values/JSON.h"
#include "tests/core/documents/DocumentTesting.h"
#include "tests/core/model/FailingStore.h"

#include <QFile>
#include <QHash>

#include <gtest/gtest.h>

using DocumentTesting::at;

namespace {

EmailKind kindNamed(const QString &name)
{
    static const QHash<QString, EmailKind> kinds {{u"invoice"_qs, EmailKind::invoice},
        {u"quote"_qs, EmailKind::quote}, {u"creditNote"_qs, EmailKind::creditNote},
        {u"reminder"_qs, EmailKind::reminder}, {u"secondReminder"_qs, EmailKind::secondReminder},
        {u"finalNotice"_qs, EmailKind::finalNotice}};
    // EXPECT does not stop the function, and ASSERT cannot be used in one that returns a value.
    // For an unknown name the test is marked as failed and value() returns a default-constructed
    // kind.
    EXPECT_TRUE(kinds.contains(name)) << name.toStdString();
    return kinds.value(name);
}

// Fetches without a condition, so records of other kinds and languages are counted too. A record
// whose deletion is not saved yet does not come back, which the restore rows rely on.
QList<EmailTemplate *> liveRecords(Context *context)
{
    return context->fetchAs<EmailTemplate>(FetchRequest {});
}

} // namespace

TEST(EmailTemplates, built_in_texts_are_exactly_the_published_ones)
{
    QFile file(QStringLiteral(QUILLMOOR_FIXTURES "/email/DefaultTexts.json"));
    // Ends the test here, since reading a file that is not open would give no data and lead to a
    // less clear failure in the parsing below.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const JSON::Array entries = JSON::parsing(file.readAll()).array().value();
    // The loop compares what the file holds, so a shortened fixture would pass without this count.
    ASSERT_EQ(entries.size(), 36);

    for (const JSON &entry : entries) {
        const EmailKind kind = kindNamed(entry[u"kind"_qs]->string().value());
        const DocumentLanguage language
            = documentLanguageFromRawValue(entry[u"language"_qs]->string().value()).value();
        const EmailText expected {
            entry[u"subject"_qs]->string().value(), entry[u"body"_qs]->string().value()};

        EXPECT_EQ(EmailTemplates::defaultText(kind, language), expected)
            << rawValue(kind) << ' ' << rawValue(language).toStdString();
    }
    // Checked apart from the fixture: a no-break space looks like a plain one in an editor, and if
    // the text and the fixture both lost it, the loop above would still pass.
    EXPECT_TRUE(EmailTemplates::defaultText(EmailKind::secondReminder, DocumentLanguage::french)
                    .subject.contains(u"\u00A0:"));
}

TEST(EmailTemplates, kinds_are_the_six_in_order)
{
    EXPECT_EQ(EmailTemplates::kinds(), allEmailKinds);
}

// Records of the English invoice text stored (and saved) before the step, by age.
struct StoredText
{
    const char *subject;
    const char *body;
    // Counted back from the fixture's fixed time, so 10 is newer than 20.
    int minutesAgo;
};

// With none, the test just reads what was stored before.
enum class Step { none, set, restore };

struct SetRow
{
    const char *name;
    QList<StoredText> stored;
    Step step;
    DocumentLanguage language;
    // The text given to set; null subject means the built-in text, a suffix is appended to it.
    const char *subject;
    const char *body;
    // The English invoice text afterwards.
    const char *expectedSubject;
    const char *expectedBody;
    bool customized;
    // Counts the records in every language, so a German record shows up here although the expected
    // text is the English one.
    qsizetype records;
    // Of the newest English record afterwards; -1 for none.
    int modifiedMinutesAgo;
};

class EmailTemplatesSet : public ::testing::TestWithParam<SetRow>
{
protected:
    const QDateTime now = at(2025, 3, 7);
    const EmailText builtIn
        = EmailTemplates::defaultText(EmailKind::invoice, DocumentLanguage::english);

    // Serves both the text given to set and the text expected afterwards. A null subject selects
    // the built-in text, with the body as a suffix: "\n" gives the default plus one line feed, and
    // null adds nothing.
    EmailText resolved(const char *subject, const char *body) const
    {
        if (!subject)
            return {builtIn.subject, builtIn.body + QString::fromUtf8(body ? body : "")};
        return {QString::fromUtf8(subject), QString::fromUtf8(body)};
    }
};

TEST_P(EmailTemplatesSet, leaves_the_expected_text_in_force)
{
    const SetRow &row = GetParam();
    DocumentStore store;
    Context *context = store.context();
    for (const StoredText &stored : row.stored) {
        auto *record = context->insertNew<EmailTemplate>();
        record->setKindRaw(rawValue(EmailKind::invoice));
        record->setLanguageCode(QStringLiteral("en"));
        record->setSubject(QString::fromUtf8(stored.subject));
        record->setBody(QString::fromUtf8(stored.body));
        record->setModifiedAt(now.addSecs(-60 * stored.minutesAgo));
    }
    // Saved before the step, so that set and restore meet records that are already stored. Nothing
    // is saved after the step, and the checks below see its unsaved changes.
    context->save();

    if (row.step == Step::set) {
        EmailTemplates::set(
            resolved(row.subject, row.body), EmailKind::invoice, row.language, context, now);
    } else if (row.step == Step::restore) {
        EmailTemplates::restoreDefault(EmailKind::invoice, row.language, context);
    }

    const auto english = DocumentLanguage::english;
    EXPECT_EQ(EmailTemplates::text(EmailKind::invoice, english, context),
        resolved(row.expectedSubject, row.expectedBody));
    EXPECT_EQ(EmailTemplates::isCustomized(EmailKind::invoice, english, context), row.customized);
    const QList<EmailTemplate *> records = liveRecords(context);
    EXPECT_EQ(records.size(), row.records);
    // Works on a copy, because removeIf changes the list. A German record has to go first, or its
    // time could be taken for that of the English text.
    QList<EmailTemplate *> englishRecords = records;
    englishRecords.removeIf([](auto *record) { return record->languageCode() != u"en"; });
    // Rows with -1 expect no English record and skip the check of the time; the second condition
    // keeps first() away from an empty list.
    if (row.modifiedMinutesAgo >= 0 && !englishRecords.isEmpty()) {
        std::sort(englishRecords.begin(), englishRecords.end(),
            [](auto *a, auto *b) { return a->modifiedAt() > b->modifiedAt(); });
        EXPECT_EQ(englishRecords.first()->modifiedAt(), now.addSecs(-60 * row.modifiedMinutesAgo));
    }
}

// Setting the built-in text stores nothing and deletes an existing record, so a customised text is
// one that differs, even by a trailing line feed. Setting the same text again keeps the old time:
// the record from 10 minutes ago still says 10. With two records the newer one is read, and set
// leaves one of them, stamped with the current time.
const SetRow kSetRows[] = {
    {"default_without_record_inserts_nothing", {}, Step::set, DocumentLanguage::english, nullptr,
        nullptr, nullptr, nullptr, false, 0, -1},
    {"default_with_record_deletes_it", {{"Mine", "Body", 10}}, Step::set, DocumentLanguage::english,
        nullptr, nullptr, nullptr, nullptr, false, 0, -1},
    {"new_text_is_stored_now", {}, Step::set, DocumentLanguage::english, "Mine", "Body", "Mine",
        "Body", true, 1, 0},
    {"same_text_keeps_modified_at", {{"Mine", "Body", 10}}, Step::set, DocumentLanguage::english,
        "Mine", "Body", "Mine", "Body", true, 1, 10},
    {"newest_of_two_is_read", {{"Old", "Body", 20}, {"New", "Body", 10}}, Step::none,
        DocumentLanguage::english, nullptr, nullptr, "New", "Body", true, 2, 10},
    {"set_keeps_one_of_two", {{"New", "Body", 10}, {"Old", "Body", 20}}, Step::set,
        DocumentLanguage::english, "Third", "Body", "Third", "Body", true, 1, 0},
    {"trailing_line_feed_is_customised", {}, Step::set, DocumentLanguage::english, nullptr, "\n",
        nullptr, "\n", true, 1, 0},
    {"german_text_leaves_english_alone", {}, Step::set, DocumentLanguage::german, "Meins", "Text",
        nullptr, nullptr, false, 1, -1},
    {"restore_hides_the_unsaved_deletion", {{"Mine", "Body", 10}}, Step::restore,
        DocumentLanguage::english, nullptr, nullptr, nullptr, nullptr, false, 0, -1},
    {"restore_of_german_keeps_english", {{"Mine", "Body", 10}}, Step::restore,
        DocumentLanguage::german, nullptr, nullptr, "Mine", "Body", true, 1, 10},
};

INSTANTIATE_TEST_SUITE_P(Table, EmailTemplatesSet, ::testing::ValuesIn(kSetRows),
    [](const auto &info) { return std::string(info.param.name); });

TEST(EmailTemplates, unknown_kinds_and_languages_are_never_read_or_deleted)
{
    DocumentStore store;
    Context *context = store.context();
    // Neither 3 nor the upper-case "EN" is a value the code knows. The record has to survive the
    // set and the restore below, and must not be taken for the English invoice text.
    auto *foreign = context->insertNew<EmailTemplate>();
    foreign->setKindRaw(3);
    foreign->setLanguageCode(QStringLiteral("EN"));
    foreign->setSubject(QStringLiteral("Foreign"));

    EmailTemplates::set({QStringLiteral("Mine"), QString()}, EmailKind::invoice,
        DocumentLanguage::english, context);
    EmailTemplates::restoreDefault(EmailKind::invoice, DocumentLanguage::english, context);

    // The record made by set is gone after the restore, which leaves the foreign one alone in the
    // store.
    EXPECT_EQ(liveRecords(context), QList<EmailTemplate *> {foreign});
}

TEST(EmailTemplates, a_failing_store_reads_as_nothing_stored)
{
    FailingStore store;
    // From here on reading the table fails. The text falls back to the built-in one, and the calls
    // to restoreDefault and set must not throw.
    store.breakTable("EmailTemplate");
    const auto german = DocumentLanguage::german;

    EXPECT_EQ(EmailTemplates::text(EmailKind::quote, german, store.context()),
        EmailTemplates::defaultText(EmailKind::quote, german));
    EXPECT_FALSE(EmailTemplates::isCustomized(EmailKind::quote, german, store.context()));
    EmailTemplates::restoreDefault(EmailKind::quote, german, store.context());
    EmailTemplates::set({QStringLiteral("Mine"), QStringLiteral("Body")}, EmailKind::quote, german,
        store.context());
    // The text passed to set waits in the context as an unsaved change, although the existing
    // records could not be read.
    EXPECT_TRUE(store.context()->hasChanges());
}

// The context of a business merged away by the sync clean-up: reading finds nothing stored,
// and a change is refused with the store's error instead of reaching a missing context.
TEST(EmailTemplates, without_a_context_reads_give_the_built_in_text_and_changes_are_refused)
{
    const auto german = DocumentLanguage::german;

    EXPECT_EQ(EmailTemplates::text(EmailKind::invoice, german, nullptr),
        EmailTemplates::defaultText(EmailKind::invoice, german));
    EXPECT_FALSE(EmailTemplates::isCustomized(EmailKind::invoice, german, nullptr));
    // Unlike with the failing store above, a change has nowhere to wait here, so both calls have
    // to throw.
    EXPECT_THROW(EmailTemplates::restoreDefault(EmailKind::invoice, german, nullptr), StoreError);
    EXPECT_THROW(EmailTemplates::set({QStringLiteral("Mine"), QStringLiteral("Body")},
                     EmailKind::invoice, german, nullptr),
        StoreError);
}
