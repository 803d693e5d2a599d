/*
 * Checks BackupInfo's JSON form in both directions and the one-line summary shown for a backup.
 * One test encodes a sample and decodes it again, a table then feeds hand-written JSON to
 * decoded() and expects a value or nothing, and the last test formats counts for two locales.
 * sampleInfo() is both the input and the expected result of the round trip, so its date is kept to
 * whole seconds in UTC.
 */
#include "core/backup/BackupInfo.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

BackupInfo sampleInfo()
{
    BackupInfo info;
    info.createdAt = QDateTime(QDate(2025, 3, 14), QTime(8, 26, 53), QTimeZone::utc());
    info.modelVersion = 10;
    info.appVersion = QStringLiteral("1.4");
    info.isAutomatic = true;
    // The zero count must survive the round trip as an entry of its own, not be dropped as empty.
    info.counts = {{QStringLiteral("Document"), 12}, {QStringLiteral("Client"), 1},
        {QStringLiteral("TaxRate"), 0}};
    return info;
}

TEST(BackupInfo, writes_sorted_keys_and_a_whole_second_utc_date_and_reads_it_back)
{
    BackupInfo info = sampleInfo();
    // A moment given in another zone, with milliseconds the file does not keep.
    info.createdAt
        = QDateTime(QDate(2025, 3, 14), QTime(9, 26, 53, 640), QTimeZone("Europe/Berlin"));

    const QByteArray json = info.encoded();

    const QList<QByteArray> keys {"\"appVersion\"", "\"counts\"", "\"Client\"", "\"Document\"",
        "\"TaxRate\"", "\"createdAt\"", "\"isAutomatic\"", "\"modelVersion\""};
    // Starting at -1 lets a key at position 0 pass, while a missing key, for which indexOf returns
    // -1, fails.
    qsizetype previous = -1;
    // Each key has to appear after the one before it. The three record names sit between "counts"
    // and "createdAt" because they are nested in the counts object.
    for (const QByteArray &key : keys) {
        const qsizetype at = json.indexOf(key);
        EXPECT_GT(at, previous) << key.constData() << " in " << json.constData();
        previous = at;
    }
    // 09:26:53.640 in Berlin is 08:26:53.640 in UTC; the milliseconds are cut off, not rounded up
    // to 54.
    EXPECT_TRUE(json.contains("\"2025-03-14T08:26:53Z\"")) << json.constData();
    EXPECT_GT(json.count('\n'), 8) << "one member per line";
    // Compared with a fresh sample, not with info, whose milliseconds are lost in writing.
    EXPECT_EQ(BackupInfo::decoded(json), sampleInfo());
}

// One JSON text and whether decoded() should return a value for it.
struct DecodingRow
{
    const char *name;
    const char *json;
    bool readable;
};

void PrintTo(const DecodingRow &row, std::ostream *out)
{
    *out << row.name;
}

// Unknown keys are ignored, but each known key must be present with its exact JSON type: 0 does
// not pass for false, nor "10" for 10. Counts may be empty but not left out. Dates have one
// accepted spelling, so 09:26:53+01:00 is refused although it is the same moment as the accepted
// 08:26:53Z.
const DecodingRow kDecodingRows[] = {
    {"compact_with_an_unknown_key",
        R"({"extra":[1],"appVersion":"1.0","counts":{"Document":3},"createdAt":"2025-03-14T08:26:53Z","isAutomatic":false,"modelVersion":10})",
        true},
    {"empty_counts",
        R"({"appVersion":"1.0","counts":{},"createdAt":"2025-03-14T08:26:53Z","isAutomatic":false,"modelVersion":10})",
        true},
    {"fractional_seconds",
        R"({"appVersion":"1.0","counts":{},"createdAt":"2025-03-14T08:26:53.250Z","isAutomatic":false,"modelVersion":10})",
        false},
    {"an_offset_instead_of_Z",
        R"({"appVersion":"1.0","counts":{},"createdAt":"2025-03-14T09:26:53+01:00","isAutomatic":false,"modelVersion":10})",
        false},
    {"no_real_day",
        R"({"appVersion":"1.0","counts":{},"createdAt":"2025-02-30T08:26:53Z","isAutomatic":false,"modelVersion":10})",
        false},
    {"without_counts",
        R"({"appVersion":"1.0","createdAt":"2025-03-14T08:26:53Z","isAutomatic":false,"modelVersion":10})",
        false},
    {"a_count_as_text",
        R"({"appVersion":"1.0","counts":{"Document":"3"},"createdAt":"2025-03-14T08:26:53Z","isAutomatic":false,"modelVersion":10})",
        false},
    {"isAutomatic_as_a_number",
        R"({"appVersion":"1.0","counts":{},"createdAt":"2025-03-14T08:26:53Z","isAutomatic":0,"modelVersion":10})",
        false},
    {"modelVersion_as_text",
        R"({"appVersion":"1.0","counts":{},"createdAt":"2025-03-14T08:26:53Z","isAutomatic":false,"modelVersion":"10"})",
        false},
    {"appVersion_null",
        R"({"appVersion":null,"counts":{},"createdAt":"2025-03-14T08:26:53Z","isAutomatic":false,"modelVersion":10})",
        false},
    {"an_array", R"([1, 2])", false},
    {"not_json", "Library.sqlite", false},
};

class BackupInfoDecoding : public ::testing::TestWithParam<DecodingRow>
{
};

TEST_P(BackupInfoDecoding, reads_only_complete_descriptions_of_the_written_form)
{
    // Only readability is compared here; the decoded values are covered by the round trip above.
    EXPECT_EQ(BackupInfo::decoded(GetParam().json).has_value(), GetParam().readable);
}

INSTANTIATE_TEST_SUITE_P(Table, BackupInfoDecoding, ::testing::ValuesIn(kDecodingRows),
    [](const auto &info) { return std::string(info.param.name); });

// A missing Client entry counts as 0, but a map with no entries at all switches to the text about
// a restore. Only exactly 1 takes the singular, so 0 reads "0 clients".
TEST(BackupInfo, summary_counts_documents_and_clients_or_names_a_backup_before_a_restore)
{
    // The locale changes the digit grouping only: 12345 becomes "12.345" for de_DE, while the
    // words stay English.
    const struct
    {
        QMap<QString, qint64> counts;
        const char *locale;
        const char *summary;
    } rows[] = {
        {{{QStringLiteral("Document"), 1}}, "en_US", "1 document, 0 clients"},
        {{{QStringLiteral("Document"), 12}, {QStringLiteral("Client"), 1}}, "en_US",
            "12 documents, 1 client"},
        {{{QStringLiteral("Document"), 50000}, {QStringLiteral("Client"), 1200}}, "en_US",
            "50,000 documents, 1,200 clients"},
        {{{QStringLiteral("Document"), 12345}, {QStringLiteral("Client"), 2}}, "de_DE",
            "12.345 documents, 2 clients"},
        {{}, "en_US", "Your data as it was before a restore"},
    };
    for (const auto &row : rows) {
        BackupInfo info;
        info.counts = row.counts;
        EXPECT_EQ(
            info.summary(QLocale(QString::fromLatin1(row.locale))), QString::fromUtf8(row.summary));
    }
}

} // namespace
