/*
 * Reads update feeds straight from bytes, without a server, and checks the values taken from a
 * good feed and the exact message for a refused one. The fixture's read signs what it is given,
 * while refusal takes the signature and key separately and turns the thrown UpdateError into its
 * message. The damaged feeds are signed correctly, so they get past the signature and show that
 * the content is checked too.
 */
#include "app/update/UpdateFeed.h"

#include "app/update/UpdateError.h"
#include "tests/app/update/UpdateTesting.h"

#include <gtest/gtest.h>

namespace {

// Table rows print as their name.
using ::PrintTo;

class UpdateFeedTest : public ::testing::Test
{
protected:
    UpdateFeed read(const QByteArray &feed) const
    {
        return UpdateFeed::reading(feed, m_signer.sign(feed).toBase64(), m_signer.publicKey());
    }

    // Returns a null string when the feed is accepted. The expected messages aren't empty, so a
    // feed let through by mistake fails the comparison.
    QString refusal(
        const QByteArray &feed, const QByteArray &signature, const QByteArray &key) const
    {
        try {
            (void)UpdateFeed::reading(feed, signature, key);
        } catch (const UpdateError &error) {
            return error.message();
        }
        return QString();
    }

    TestSigner m_signer;
};

TEST_F(UpdateFeedTest, reads_a_signed_feed)
{
    // In a raw string \n stays a backslash and an n, which the JSON reader turns into the line
    // break expected below. The unknown member "later" must not stop the feed from being read.
    const QByteArray feed = R"({"version": "1.10.0", "notes": "Line one.\nLine two.",)"
                            R"( "downloadPage": "https://brell.com/quillmoor", "later": [1]})";

    // Whitespace around the base64 text, such as the line end of a signature file, is tolerated.
    const UpdateFeed read = UpdateFeed::reading(
        feed, "\n " + m_signer.sign(feed).toBase64() + "\n", m_signer.publicKey());

    EXPECT_EQ(read.version().text(), u"1.10.0");
    EXPECT_EQ(read.notes(), u"Line one.\nLine two.");
    EXPECT_EQ(read.downloadPage(), QUrl(u"https://brell.com/quillmoor"_qs));
    // Notes are optional, and a single number is enough for a version. The local variable read
    // hides the method, hence this->.
    EXPECT_EQ(
        this->read(R"({"version": "2", "downloadPage": "https://brell.com/"})").notes(), QString());
}

TEST_F(UpdateFeedTest, refuses_a_feed_not_signed_with_the_key)
{
    const QByteArray feed = feedJson("9.0.0");
    const QString notSigned
        = u"The update information isn't signed with Quillmoor's key, so it was ignored."_qs;

    EXPECT_EQ(refusal(feed, TestSigner().sign(feed).toBase64(), m_signer.publicKey()), notSigned);
    EXPECT_EQ(refusal(feed, "not base64 at all!", m_signer.publicKey()), notSigned);
    EXPECT_EQ(refusal(feed, QByteArray(), m_signer.publicKey()), notSigned);
    // The signature is good here, so the missing key gets its own message instead of the one about
    // a wrong signature.
    EXPECT_EQ(refusal(feed, m_signer.sign(feed).toBase64(), QByteArray()),
        u"This copy of Quillmoor has no key to verify updates with."_qs);
}

struct DamagedRow
{
    const char *name;
    const char *feed;
    const char *detail;
};

class UpdateFeedDamaged : public UpdateFeedTest, public ::testing::WithParamInterface<DamagedRow>
{
};

TEST_P(UpdateFeedDamaged, is_refused_even_when_signed)
{
    const QByteArray feed(GetParam().feed);

    // Each row holds only the middle of the message; the shared opening and the full stop are
    // added here.
    EXPECT_EQ(refusal(feed, m_signer.sign(feed).toBase64(), m_signer.publicKey()),
        u"The update information can't be read: "_qs + QString::fromUtf8(GetParam().detail) + u'.');
}

// The version must be a JSON string of dotted numbers, so the number 2 is refused although "2" is
// accepted. Notes may be absent but not of another type, while the page is required and must be
// https. The script row uses the delimiter x because its text contains a parenthesis followed by a
// quote, which would end a plain raw string early.
const DamagedRow kDamagedRows[] = {
    {"not_json", "<html>maintenance</html>", "it isn't a JSON object"},
    {"array", R"(["1.2.0"])", "it isn't a JSON object"},
    {"truncated", R"({"version": "1.2.0", "downloadPage": "https://)", "it isn't a JSON object"},
    {"no_version", R"({"downloadPage": "https://brell.com/"})",
        "its version isn't a release number"},
    {"numeric_version", R"({"version": 2, "downloadPage": "https://brell.com/"})",
        "its version isn't a release number"},
    {"suffixed_version", R"({"version": "2.0-rc1", "downloadPage": "https://brell.com/"})",
        "its version isn't a release number"},
    {"notes_not_text",
        R"({"version": "2.0", "notes": ["a"], "downloadPage": "https://brell.com/"})",
        "its release notes aren't text"},
    {"no_page", R"({"version": "2.0"})", "its download page isn't a secure web address"},
    {"plain_http_page", R"({"version": "2.0", "downloadPage": "http://brell.com/"})",
        "its download page isn't a secure web address"},
    {"script_page", R"x({"version": "2.0", "downloadPage": "javascript:alert(1)"})x",
        "its download page isn't a secure web address"},
    {"file_page", R"({"version": "2.0", "downloadPage": "file:///etc/passwd"})",
        "its download page isn't a secure web address"},
};

INSTANTIATE_TEST_SUITE_P(Table, UpdateFeedDamaged, ::testing::ValuesIn(kDamagedRows),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
