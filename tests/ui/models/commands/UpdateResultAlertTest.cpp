/*
 * Checks how the result of an update check becomes an alert with a title, a message and buttons. A
 * test emits resultReady on the fake updater and reads alerts.alert() straight after, with no
 * event loop between. Pages to open go into a list instead of a browser, and a later result takes
 * the place of the alert shown.
 */
#include "ui/models/commands/UpdateResultAlert.h"

#include "tests/ui/models/update/FakeUpdater.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

using Outcome = UpdateCheckResult::Outcome;

class UpdateResultAlertTest : public ::testing::Test
{
protected:
    // Leaves notes and downloadPage at their defaults; a test that needs them sets them
    // afterwards.
    UpdateCheckResult result(Outcome outcome, const QString &message)
    {
        UpdateCheckResult made;
        made.outcome = outcome;
        made.message = message;
        return made;
    }

    QStringList buttonTexts(const PendingAlert &alert)
    {
        QStringList texts;
        for (const PendingAlert::Button &button : alert.buttons)
            texts << button.text;
        return texts;
    }

    FakeUpdater updater;
    QList<QUrl> opened;
    // Declared last, because it is given the updater and a callback that writes to opened.
    UpdateResultAlert alerts {&updater, [this](const QUrl &page) { opened << page; }};
};

TEST_F(UpdateResultAlertTest, a_new_release_offers_its_download_page)
{
    UpdateCheckResult available
        = result(Outcome::updateAvailable, u"Quillmoor 1.5 is available. You have 1.4."_qs);
    available.notes = u"Faster PDFs."_qs;
    available.downloadPage = QUrl(u"https://example.com/quillmoor"_qs);
    QSignalSpy changed(&alerts, &UpdateResultAlert::changed);

    emit updater.resultReady(available);
    std::optional<PendingAlert> alert = alerts.alert();

    ASSERT_TRUE(alert.has_value());
    EXPECT_EQ(changed.count(), 1);
    // The result's message becomes the title, and its notes become the text below.
    EXPECT_EQ(alert->title, u"Quillmoor 1.5 is available. You have 1.4.");
    EXPECT_EQ(alert->message, u"Faster PDFs.");
    EXPECT_EQ(buttonTexts(*alert), QStringList({u"Open Download Page"_qs, u"Later"_qs}));
    // The local alert is a copy, so its button and dismiss can be called whatever happens to the
    // one in alerts. A single page in opened shows that dismissing opens no second one.
    alert->buttons[0].action();
    alert->dismiss();
    EXPECT_EQ(opened, QList<QUrl> {available.downloadPage});
    EXPECT_FALSE(alerts.alert().has_value());
}

TEST_F(UpdateResultAlertTest, other_outcomes_only_say_what_happened)
{
    for (const auto &[outcome, message] :
        {std::pair {Outcome::upToDate, u"Quillmoor 1.4 is the newest version."_qs},
            std::pair {Outcome::failed,
                u"Couldn't check for updates. The update server didn't answer in time."_qs}}) {
        // The second pass comes while the first alert is still up, as nothing dismisses it.
        emit updater.resultReady(result(outcome, message));
        const std::optional<PendingAlert> alert = alerts.alert();

        ASSERT_TRUE(alert.has_value());
        EXPECT_EQ(alert->title, message);
        EXPECT_TRUE(alert->message.isEmpty());
        EXPECT_EQ(buttonTexts(*alert), QStringList {u"OK"_qs});
    }
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(UpdateResultAlertTest, a_newer_result_replaces_the_one_shown)
{
    emit updater.resultReady(result(Outcome::failed, u"First"_qs));
    // Copied before the next result, which replaces the alert it came from.
    const QString first = alerts.alert()->id;

    emit updater.resultReady(result(Outcome::upToDate, u"Second"_qs));

    EXPECT_NE(alerts.alert()->id, first);
    EXPECT_EQ(alerts.alert()->title, u"Second");
}

} // namespace
