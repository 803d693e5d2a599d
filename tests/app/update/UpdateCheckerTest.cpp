/*
 * Runs whole update checks against a local feed server and compares the outcome, the exact message
 * shown to the user and the number of requests made. A test first places a feed and its signature
 * on the server, then calls the fixture's check, which builds a checker, waits for its finished
 * signal and returns the result it carried. Two tables vary the served version and the way a check
 * can fail; the remaining tests cover redirects, refused addresses and missing configuration.
 */
#include "app/update/UpdateChecker.h"

#include "tests/app/update/UpdateTesting.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Table rows print as their name.
using ::PrintTo;

using Outcome = UpdateCheckResult::Outcome;

// The serve methods are public because the lambdas in kFailureRows call them from outside the
// class. The server and signer stay protected, so the test body hands them to those lambdas as
// arguments.
class UpdateCheckerTest : public ::testing::Test
{
public:
    // Takes the signature separately from the feed, so a test can pair a feed with a signature
    // that doesn't belong to it. The server delivers it as base64 at the feed's path plus ".sig".
    void serve(const QByteArray &feed, const QByteArray &signature)
    {
        m_server.set("/feed.json", {200, feed});
        m_server.set("/feed.json.sig", {200, signature.toBase64()});
    }

    void serveSigned(const QByteArray &feed) { serve(feed, m_signer.sign(feed)); }

protected:
    UpdateConfiguration configuration(const QUrl &feedUrl) const
    {
        return {feedUrl, m_signer.publicKey(), u"1.4.0"_qs};
    }

    UpdateCheckResult check(const QUrl &feedUrl,
        UpdateChecker::Transport transport = UpdateChecker::Transport::loopbackHttpAllowedForTests)
    {
        UpdateChecker::Limits limits;
        // Must stay well below the 20 seconds waited for the signal, or the silent server would
        // fail the wait before the checker reports its own timeout.
        limits.timeout = std::chrono::seconds(3);
        UpdateChecker checker(configuration(feedUrl), transport, limits);
        QSignalSpy finished(&checker, &UpdateChecker::finished);

        checker.check();
        EXPECT_TRUE(checker.isChecking());
        // The wait sees only signals sent after it begins, so even a refusal that needs no network
        // has to arrive later, not from inside check().
        EXPECT_TRUE(finished.wait(20'000));

        EXPECT_FALSE(checker.isChecking());
        // value(0) yields a default result when no signal came, so the test goes on to fail on its
        // expectations instead of reading past the end of the list.
        return finished.value(0).value(0).value<UpdateCheckResult>();
    }

    UpdateCheckResult check() { return check(m_server.url(u"/feed.json"_qs)); }

    TestSigner m_signer;
    FeedServer m_server;
};

struct VersionRow
{
    const char *name;
    const char *served;
    Outcome outcome;
    const char *message;
};

class UpdateCheckerVersions : public UpdateCheckerTest,
                              public ::testing::WithParamInterface<VersionRow>
{
};

TEST_P(UpdateCheckerVersions, tells_whether_the_feed_is_newer)
{
    serveSigned(feedJson(GetParam().served));

    const UpdateCheckResult result = check();

    EXPECT_EQ(result.outcome, GetParam().outcome);
    EXPECT_EQ(result.message, QString::fromUtf8(GetParam().message));
    // The served text is kept as written: "1.4" stays "1.4" although it compares equal to 1.4.0.
    EXPECT_EQ(result.availableVersion, QString::fromUtf8(GetParam().served));
    EXPECT_EQ(result.currentVersion, u"1.4.0");
}

// "1.10.0" is newer than 1.4.0 because 10 is greater than 4; compared as text it would come first
// and count as older. When there is nothing new, the message names the installed version, so
// serving "1.4" or "1.3.9" still reads 1.4.0.
const VersionRow kVersionRows[] = {
    {"newer", "1.10.0", Outcome::updateAvailable, "Quillmoor 1.10.0 is available. You have 1.4.0."},
    {"same", "1.4", Outcome::upToDate, "Quillmoor 1.4.0 is the newest version."},
    {"older", "1.3.9", Outcome::upToDate, "Quillmoor 1.4.0 is the newest version."},
};

INSTANTIATE_TEST_SUITE_P(Table, UpdateCheckerVersions, ::testing::ValuesIn(kVersionRows),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(UpdateCheckerTest, brings_the_notes_and_download_page_of_a_new_release)
{
    serveSigned(feedJson("2.0"));

    const UpdateCheckResult result = check();

    EXPECT_EQ(result.notes, u"Faster PDFs.");
    EXPECT_EQ(result.downloadPage, QUrl(u"https://brell.com/quillmoor"_qs));
}

// arrange prepares the server for one kind of failure, and reason is the message without the
// opening sentence that the rows share.
struct FailureRow
{
    const char *name;
    std::function<void(UpdateCheckerTest &, FeedServer &, const TestSigner &)> arrange;
    const char *reason;
};

class UpdateCheckerFailures : public UpdateCheckerTest,
                              public ::testing::WithParamInterface<FailureRow>
{
};

TEST_P(UpdateCheckerFailures, report_a_clear_reason_and_no_release)
{
    GetParam().arrange(*this, m_server, m_signer);

    const UpdateCheckResult result = check();

    EXPECT_EQ(result.outcome, Outcome::failed);
    EXPECT_EQ(
        result.message, u"Couldn't check for updates. "_qs + QString::fromUtf8(GetParam().reason));
    // Nothing from the feed may reach the result of a failed check, even where the served feed
    // names version 9.0 and a page.
    EXPECT_TRUE(result.availableVersion.isEmpty());
    EXPECT_TRUE(result.downloadPage.isEmpty());
}

const FailureRow kFailureRows[] = {
    {"signed_by_someone_else",
        [](UpdateCheckerTest &test, FeedServer &, const TestSigner &) {
            // The bytes are the same in both calls, so the signature itself is sound and only its
            // key is wrong.
            test.serve(feedJson("9.0"), TestSigner().sign(feedJson("9.0")));
        },
        "The update information isn't signed with Quillmoor's key, so it was ignored."},
    {"signature_of_another_feed",
        [](UpdateCheckerTest &test, FeedServer &, const TestSigner &signer) {
            // Signed with the right key but for other bytes: a signature for 1.0 can't be reused
            // to pass off 9.0.
            test.serve(feedJson("9.0"), signer.sign(feedJson("1.0")));
        },
        "The update information isn't signed with Quillmoor's key, so it was ignored."},
    {"malformed_feed",
        [](UpdateCheckerTest &test, FeedServer &, const TestSigner &) {
            // Signed properly, so the check gets past the signature and fails on the JSON.
            test.serveSigned("{\"version\": ");
        },
        "The update information can't be read: it isn't a JSON object."},
    {"oversize_announced",
        [](UpdateCheckerTest &test, FeedServer &, const TestSigner &) {
            // One byte more than 1 MiB, 1,048,577 in all, and correctly signed, so its size is
            // what gets it refused.
            test.serveSigned(QByteArray(1024 * 1024 + 1, ' '));
        },
        "The update information is larger than expected."},
    {"oversize_unannounced",
        [](UpdateCheckerTest &, FeedServer &server, const TestSigner &) {
            server.set("/feed.json", {200, QByteArray(3 * 1024 * 1024, ' '), {}, false});
        },
        "The update information is larger than expected."},
    {"missing_signature",
        [](UpdateCheckerTest &, FeedServer &server, const TestSigner &) {
            // The feed itself answers with 200; the 404 comes from the signature, which isn't
            // served.
            server.set("/feed.json", {200, feedJson("9.0")});
        },
        "The update server answered with status 404."},
    {"server_error",
        [](UpdateCheckerTest &, FeedServer &server, const TestSigner &) {
            server.set("/feed.json", {503, "busy"});
        },
        "The update server answered with status 503."},
    {"redirect_to_plain_http",
        [](UpdateCheckerTest &, FeedServer &server, const TestSigner &) {
            // The server on this machine may use plain HTTP in these tests, but that allowance
            // doesn't extend to another host reached by redirect.
            server.set(
                "/feed.json", {302, {}, "Location: http://updates.example.invalid/feed.json\r\n"});
        },
        "The update server sent the request to an address that isn't secure."},
    {"silent_server",
        [](UpdateCheckerTest &, FeedServer &server, const TestSigner &) {
            server.set("/feed.json", {200, {}, {}, true, true});
        },
        "The update server didn't answer in time."},
};

INSTANTIATE_TEST_SUITE_P(Table, UpdateCheckerFailures, ::testing::ValuesIn(kFailureRows),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(UpdateCheckerTest, follows_a_redirect_that_stays_allowed)
{
    serveSigned(feedJson("2.0"));
    m_server.set("/moved.json", {301, {}, "Location: /feed.json\r\n"});
    // The signature is fetched beside the configured address, not the redirected one.
    m_server.set("/moved.json.sig", {200, m_signer.sign(feedJson("2.0")).toBase64()});

    const UpdateCheckResult result = check(m_server.url(u"/moved.json"_qs));

    EXPECT_EQ(result.outcome, Outcome::updateAvailable);
    // The three are /moved.json, /feed.json after the redirect, and /moved.json.sig.
    EXPECT_EQ(m_server.requests(), 3);
}

TEST_F(UpdateCheckerTest, reports_an_unreachable_server)
{
    // Listening briefly makes the system pick a free port; once closed, nothing answers there and
    // the connection is refused.
    QTcpServer closed;
    closed.listen(QHostAddress::LocalHost);
    const QUrl url(u"http://127.0.0.1:%1/feed.json"_qs.arg(closed.serverPort()));
    closed.close();

    const UpdateCheckResult result = check(url);

    EXPECT_EQ(result.outcome, Outcome::failed);
    // Only the start is compared, since the text in the parentheses isn't fixed by this test.
    EXPECT_TRUE(result.message.startsWith(
        u"Couldn't check for updates. The update server couldn't be reached ("_qs))
        << result.message.toStdString();
}

TEST_F(UpdateCheckerTest, asks_nothing_of_an_address_that_isnt_secure)
{
    serveSigned(feedJson("2.0"));
    const QString refused = u"Couldn't check for updates. The update address isn't a secure web "
                            u"address."_qs;

    EXPECT_EQ(check(m_server.url(u"/feed.json"_qs), UpdateChecker::Transport::httpsOnly).message,
        refused);
    // The allowance for tests doesn't cover the name localhost, which is refused like any other
    // plain HTTP address.
    EXPECT_EQ(check(QUrl(u"http://localhost:%1/feed.json"_qs.arg(m_server.url({}).port()))).message,
        refused);
    EXPECT_EQ(check(QUrl(u"ftp://127.0.0.1/feed.json"_qs)).message, refused);
    // Refusal comes before any connection is made, although a valid feed was waiting.
    EXPECT_EQ(m_server.requests(), 0);
}

TEST_F(UpdateCheckerTest, without_a_feed_address_reports_that_checks_are_not_built_in)
{
    EXPECT_EQ(check(QUrl()).message,
        u"Couldn't check for updates. This copy of Quillmoor was built without update "
        u"checks."_qs);
}

TEST_F(UpdateCheckerTest, without_a_key_reads_no_feed_and_says_why)
{
    serveSigned(feedJson("1.5.0"));
    // Built here because the fixture's check always passes the signer's public key.
    UpdateChecker checker(UpdateConfiguration {m_server.url(u"/feed.json"_qs), {}, u"1.4.0"_qs},
        UpdateChecker::Transport::loopbackHttpAllowedForTests, UpdateChecker::Limits());
    QSignalSpy finished(&checker, &UpdateChecker::finished);

    checker.check();
    ASSERT_TRUE(finished.wait(20'000));

    const auto result = finished.value(0).value(0).value<UpdateCheckResult>();
    EXPECT_EQ(result.outcome, Outcome::failed);
    EXPECT_EQ(result.message,
        u"Couldn't check for updates. This copy of Quillmoor has no key to verify updates with."_qs);
    EXPECT_EQ(m_server.requests(), 0);
}

} // namespace
