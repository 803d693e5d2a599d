/*
 * Checks that derivedUuid turns a namespace UUID and a text into the name-based version 5 UUID
 * that other implementations compute. The same input has to give the same result each time, and
 * the text counts exactly as given: another case or another Unicode composition of the same
 * visible word gives a different UUID.
 */
#include "core/values/DerivedUuid.h"

#include <gtest/gtest.h>

namespace {

// Table rows print as their name.
using ::PrintTo;

// The DNS namespace defined in RFC 4122.
const QUuid kDnsNamespace(QStringLiteral("6ba7b810-9dad-11d1-80b4-00c04fd430c8"));

struct DerivedUuidRow
{
    const char *name;
    QUuid from;
    QString text;
    QUuid expected;
};

// Expected values from an independent RFC 4122 implementation.
const DerivedUuidRow kDerivedUuidRows[] = {
    {"published_vector", kDnsNamespace, QStringLiteral("python.org"),
        QUuid(QStringLiteral("886313e1-3b8a-5372-9b90-0c9aee199e5d"))},
    {"empty_name", kDnsNamespace, QString(),
        QUuid(QStringLiteral("4ebd0208-8328-5d69-8c44-ec50939c0967"))},
    {"nil_namespace_empty_name", QUuid(), QString(),
        QUuid(QStringLiteral("e129f27c-5103-5c5c-844b-cdf0a15e160d"))},
    {"other_case", kDnsNamespace, QStringLiteral("Python.org"),
        QUuid(QStringLiteral("cb620f2d-413b-52b6-a026-e87bac9b6f47"))},
    {"composed_accent", kDnsNamespace, QString::fromUtf16(u"caf\u00e9"),
        QUuid(QStringLiteral("5e2e2331-a683-5e18-b56d-666e31574b41"))},
    {"decomposed_accent", kDnsNamespace, QString::fromUtf16(u"cafe\u0301"),
        QUuid(QStringLiteral("6ad9a367-2fc1-5fb8-ac20-247f2d5a1d74"))},
    {"date_and_position", kDnsNamespace, QStringLiteral("2026-01-31/line-3"),
        QUuid(QStringLiteral("1dd917f6-46d3-5ec9-9e88-161950c3b35a"))},
};

class DerivedUuid : public ::testing::TestWithParam<DerivedUuidRow>
{
};

TEST_P(DerivedUuid, matches_reference_and_is_version_5)
{
    const DerivedUuidRow &row = GetParam();

    const QUuid result = derivedUuid(row.from, row.text);

    EXPECT_EQ(result, row.expected);
    // Without braces the text has groups of 8, 4, 4, 4 and 12 digits, so index 14 is the version
    // digit and index 19 the first digit of the variant. Braces would shift both by one.
    const QString text = result.toString(QUuid::WithoutBraces);
    EXPECT_EQ(text[14], u'5');
    // The variant's top two bits are 10, which leaves 8, 9, a or b for this digit.
    EXPECT_TRUE(QStringLiteral("89ab").contains(text[19])) << text.toStdString();
    EXPECT_EQ(result, derivedUuid(row.from, row.text)) << "not stable";
}

INSTANTIATE_TEST_SUITE_P(Table, DerivedUuid, ::testing::ValuesIn(kDerivedUuidRows),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
