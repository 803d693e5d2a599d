/*
 * Checks which texts parse as a version, how two versions compare and that the original text is
 * kept.
 */
#include "app/update/UpdateVersion.h"

#include <gtest/gtest.h>

namespace {

struct OrderRow
{
    const char *left;
    const char *right;
    std::strong_ordering expected;
};

TEST(UpdateVersion, compares_parts_as_numbers)
{
    const OrderRow rows[] = {
        {"1.10.0", "1.9.2", std::strong_ordering::greater},
        {"1.2", "1.2.0", std::strong_ordering::equal},
        {"1.2.0.1", "1.2", std::strong_ordering::greater},
        {"0.9", "1.0", std::strong_ordering::less},
        {"2", "10", std::strong_ordering::less},
        {"01.2", "1.2", std::strong_ordering::equal},
        {"999999999.0", "999999998.9", std::strong_ordering::greater},
    };
    for (const OrderRow &row : rows) {
        const auto left = UpdateVersion::parse(QString::fromLatin1(row.left));
        const auto right = UpdateVersion::parse(QString::fromLatin1(row.right));
        // Stops here if either text doesn't parse, since both are dereferenced next.
        ASSERT_TRUE(left && right) << row.left << " " << row.right;

        EXPECT_TRUE((*left <=> *right) == row.expected) << row.left << " vs " << row.right;
    }
}

TEST(UpdateVersion, refuses_anything_but_dotted_numbers)
{
    // Four parts and nine digits in a part are accepted above; five parts and ten digits are
    // refused here. The last entry uses digits outside ASCII.
    for (const char *text : {"", "1.", ".1", "1..2", "1.2-beta", "v1.2", " 1.2", "1.2 ", "-1", "+1",
             "1.2.3.4.5", "1234567890", "١.٢"}) {
        EXPECT_FALSE(UpdateVersion::parse(QString::fromUtf8(text))) << text;
    }
}

TEST(UpdateVersion, keeps_its_text)
{
    EXPECT_EQ(UpdateVersion::parse(u"1.10.0")->text(), u"1.10.0");
}

} // namespace
