/*
 * Runs the update checks to completion and compares what they record. One test lets an updater
 * read a feed with a good and with a tampered signature; the other feeds build configurations
 * straight to the check. Results go to a process-wide list, which the fixture clears around each
 * test and the loops clear before each case.
 */
#include "app/selfcheck/FakeUpdates.h"
#include "app/selfcheck/SelfCheck.h"
#include "app/update/AppUpdater.h"
#include "app/update/UpdateConfiguration.h"

#include <gtest/gtest.h>

#include <qcoro/qcorotask.h>

namespace {

class UpdatesChecks : public ::testing::Test
{
protected:
    UpdatesChecks() { SelfCheck::clearChecks(); }
    ~UpdatesChecks() override { SelfCheck::clearChecks(); }

    // Drops the detail text, so the table compares names, results and their order only.
    static QList<std::pair<QString, bool>> outcomes()
    {
        QList<std::pair<QString, bool>> list;
        for (const SelfCheck::Check &check : SelfCheck::checks())
            list.append({check.name, check.passed});
        return list;
    }
};

TEST_F(UpdatesChecks, the_real_updater_reads_the_signed_feed_and_refuses_a_tampered_signature)
{
    // The untampered pass shows that the failure in the second comes from the signature and not
    // from the setup.
    for (const bool tampered : {false, true}) {
        SCOPED_TRACE(tampered);
        SelfCheck::clearChecks();
        SelfCheck::FakeUpdates updates(tampered);

        // The check is started first, as the menu would; the awaited step then judges how it
        // ended.
        updates.checkForUpdates();
        QCoro::waitFor(SelfCheck::checkFeedRead(updates));

        EXPECT_EQ(updates.checks(), 1);
        ASSERT_EQ(SelfCheck::checks().size(), 1);
        EXPECT_EQ(SelfCheck::checks()[0].name, QStringLiteral("and the signed feed is read"));
        EXPECT_EQ(SelfCheck::checks()[0].passed, !tampered) << SelfCheck::checks()[0].detail.toStdString();
        // The automatic schedule stays off: only the one check the menu asked for ran.
        EXPECT_EQ(updates.updater().nextAutomaticCheck(), std::nullopt);
    }
}

TEST_F(UpdatesChecks, the_builds_key_decides_what_it_may_read)
{
    const QUrl productFeed(QStringLiteral("https://updates.brell.com/quillmoor/feed.json"));
    // The signer is a temporary; only its public key is kept, and the feed rows vary around it.
    const QByteArray key = TestSigner().publicKey();
    const QString feedCheck = QStringLiteral("updates come from updates.brell.com");
    const QString keyCheck = QStringLiteral("and must carry Quillmoor's signature");
    struct Row
    {
        const char *name;
        UpdateConfiguration configuration;
        QList<std::pair<QString, bool>> expected;
    };
    // Without a key two other checks are recorded, and the feed is not judged at all. With one,
    // feed and key are judged independently: 31 bytes fail only the key check, and a host that
    // merely begins with the expected name fails only the feed check.
    const QList<Row> rows {
        {"no key", {productFeed, {}, QStringLiteral("1.4")},
            {{QStringLiteral("this build carries no release key"), true},
                {QStringLiteral("so it checks for no updates"), true}}},
        {"a 32-byte key", {productFeed, key, QStringLiteral("1.4")},
            {{feedCheck, true}, {keyCheck, true}}},
        {"a 31-byte key", {productFeed, key.left(31), QStringLiteral("1.4")},
            {{feedCheck, true}, {keyCheck, false}}},
        {"another feed",
            {QUrl(QStringLiteral("https://updates.brell.com.example/feed.json")), key,
                QStringLiteral("1.4")},
            {{feedCheck, false}, {keyCheck, true}}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        SelfCheck::clearChecks();

        QCoro::waitFor(SelfCheck::checkUpdateBuild(row.configuration));

        EXPECT_EQ(outcomes(), row.expected);
    }
}

} // namespace
