/*
 * Tests the self-check's client for the relay program, which sends numbered JSON requests and
 * picks the replies out of the bytes that come back. The scan is tested on plain buffers without a
 * process. The link tests run the built relay against the server held by AssistantsLink and read
 * the exit code only after waiting for the process to stop.
 */
#include "app/selfcheck/SelfCheckHelper.h"

#include "app/selfcheck/SelfCheck.h"
#include "tests/app/selfcheck/AssistantsTesting.h"

#include <gtest/gtest.h>

#include <qcoro/qcorotask.h>

namespace {

using std::chrono::milliseconds;

TEST(SelfCheckHelper, scan_takes_whole_lines_up_to_the_reply_and_keeps_the_rest)
{
    struct Row
    {
        const char *name;
        QList<QByteArray> reads; // arriving one after the other, the id scanned for after each
        qint64 id;
        QList<std::optional<QByteArray>> replies; // what each scan answers, compact
        QByteArray left;
    };
    const QList<Row> rows {
        {"split over two reads", {R"({"id":1,"res)", "ult\":{}}\n"}, 1,
            {std::nullopt, R"({"id":1,"result":{}})"}, ""},
        {"two replies in one read", {"{\"id\":1,\"result\":1}\n{\"id\":2,\"result\":2}\n"}, 1,
            {R"({"id":1,"result":1})"}, "{\"id\":2,\"result\":2}\n"},
        {"a notification first",
            {"{\"jsonrpc\":\"2.0\",\"method\":\"notifications/tools/list_changed\"}\n{\"id\":3}\n"},
            3, {R"({"id":3})"}, ""},
        {"an id given as text", {"{\"id\":\"1\",\"result\":{}}\n"}, 1, {std::nullopt}, ""},
        {"a line that isn't JSON", {"quillmoor-mcp: oops\n{\"id\":1}\n"}, 1, {R"({"id":1})"}, ""},
        {"bytes after the last line feed", {"{\"id\":1}\n{\"id\":"}, 1, {R"({"id":1})"},
            "{\"id\":"},
    };
    for (const Row &row : rows) {
        // One buffer serves all reads of a row, because scan removes what it has used and leaves
        // the rest for the next call. The half line {"id":1,"res answers nothing and stays until
        // the second read completes it. Whole lines that don't match are dropped, while those
        // after the reply remain.
        QByteArray buffer;
        QList<std::optional<QByteArray>> replies;
        for (const QByteArray &read : row.reads) {
            buffer += read;
            const std::optional<JSON> reply = SelfCheckHelper::scan(buffer, row.id);
            // Encoded compactly, so that replies compare as bytes; a scan without a reply stays an
            // empty optional.
            replies.append(reply ? std::optional(reply->encoded(false)) : std::nullopt);
        }

        EXPECT_EQ(replies, row.replies) << row.name;
        EXPECT_EQ(buffer, row.left) << row.name;
    }
}

// The built relay, spoken to through the app's real server and protocol session.
class SelfCheckHelperLink : public ::testing::Test
{
protected:
    AssistantsLink link {QStringLiteral(QUILLMOOR_RELAY)};
};

TEST_F(SelfCheckHelperLink, requests_are_numbered_from_one_and_finish_ends_the_relay_cleanly)
{
    // The server has to listen before the relay is asked anything; the next test leaves this out
    // to get the failure.
    link.server.start();
    SelfCheckHelper helper(QStringLiteral(QUILLMOOR_RELAY), link.server.socketPath());
    const QString ping = QStringLiteral("ping");
    const JSON none = JSON(JSON::Object());

    const std::optional<JSON> first = QCoro::waitFor(helper.request(ping, none));
    // A notification carries no id and must not use up a number: the request after it is still
    // expected to be 2.
    helper.send(JSON::fromPairs({{QStringLiteral("jsonrpc"), JSON("2.0")},
        {QStringLiteral("method"), JSON("notifications/initialized")}}));
    const std::optional<JSON> second = QCoro::waitFor(helper.request(ping, none));
    helper.finish();
    // Finishing doesn't end the process at once, so its end is awaited for up to five seconds
    // before the exit code is read.
    const bool ended = QCoro::waitFor(
        SelfCheck::waitUntil([&helper] { return !helper.isRunning(); }, milliseconds(5000)));

    // Both replies are dereferenced below, so a missing one has to end the test here.
    ASSERT_TRUE(first && second);
    EXPECT_EQ((*first)[QStringLiteral("id")], JSON(1)) << first->description().toStdString();
    EXPECT_EQ((*second)[QStringLiteral("id")], JSON(2)) << second->description().toStdString();
    EXPECT_TRUE(ended);
    EXPECT_EQ(helper.exitCode(), 0);
    EXPECT_EQ(link.server.refused(), 0);
}

TEST_F(SelfCheckHelperLink, a_socket_nobody_serves_gives_no_reply_and_the_relay_fails)
{
    SelfCheckHelper helper(
        QStringLiteral(QUILLMOOR_RELAY), link.server.socketPath(), milliseconds(300));
    const QString ping = QStringLiteral("ping");
    const JSON none = JSON(JSON::Object());

    const std::optional<JSON> reply = QCoro::waitFor(helper.request(ping, none));
    QCoro::waitFor(
        SelfCheck::waitUntil([&helper] { return !helper.isRunning(); }, milliseconds(5000)));

    EXPECT_FALSE(reply);
    EXPECT_EQ(helper.exitCode(), 1);
}

TEST(SelfCheckHelper, a_relay_that_isnt_there_does_not_start)
{
    // The folder is empty, so the program path names no file, and the constructor itself has to
    // throw, before any request is made.
    QTemporaryDir folder;

    EXPECT_THROW(SelfCheckHelper(folder.filePath(QStringLiteral("quillmoor-mcp")),
                     folder.filePath(QStringLiteral("s"))),
        SelfCheckHelper::StartError);
}

} // namespace
