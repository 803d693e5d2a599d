#include "app/selfcheck/SelfCheck.h"

#include "app/selfcheck/SelfCheckEmail.h"

#include "ui/models/backup/BackupsModel.h"
#include "ui/models/email/MailHandoff.h"
#include "ui/models/lock/AppLock.h"
#include "ui/models/notify/NotificationService.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <qcoro/qcorotask.h>

#include <stdexcept>

namespace {

// Each test runs in a process of its own, so the hooks replaced here reach no other test.
TEST(SelfCheckRecorders, stand_in_for_mail_notifications_relaunch_and_authentication)
{
    QTemporaryDir dir;
    QSettings settings(dir.filePath(QStringLiteral("s.ini")), QSettings::IniFormat);
    AppLock lock(&settings, false);
    AppLock::setShared(&lock);

    SelfCheck::installRecorders();

    // The lock answers the same outcome each time and keeps every reason.
    const AuthenticationResult first = QCoro::waitFor(lock.authenticate(QStringLiteral("unlock")));
    const AuthenticationResult second
        = QCoro::waitFor(lock.authenticate(QStringLiteral("turn off")));
    EXPECT_EQ(first.error->code, AuthenticationResult::Error::Code::userCancel);
    EXPECT_EQ(second, first);
    EXPECT_EQ(SelfCheck::authenticationReasons(),
        (QStringList {QStringLiteral("unlock"), QStringLiteral("turn off")}));

    // A failure set for e-mail fails every hand-off until cleared, recording nothing.
    const EmailMessage message {{QStringLiteral("a@example.com")}, QStringLiteral("S"), {}};
    EXPECT_TRUE(MailHandoff::isComposeReplaced());
    SelfCheck::emailFailure() = std::make_exception_ptr(std::runtime_error("offline"));
    // Awaited as the app awaits it: the failure arrives at the caller's co_await.
    const auto failed = [&message]() -> QCoro::Task<bool> {
        try {
            co_await MailHandoff::compose()(message, {});
        } catch (const std::runtime_error &) {
            co_return true;
        }
        co_return false;
    };
    EXPECT_TRUE(QCoro::waitFor(failed()));
    EXPECT_TRUE(SelfCheck::recordedEmails().isEmpty());
    SelfCheck::emailFailure() = nullptr;
    QCoro::waitFor(MailHandoff::compose()(message, {QStringLiteral("/t/a.pdf")}));
    ASSERT_EQ(SelfCheck::recordedEmails().size(), 1);
    EXPECT_EQ(SelfCheck::recordedEmails()[0].attachments, QStringList {QStringLiteral("/t/a.pdf")});
    // Both routes' calls are kept, each as its receiver reads it: the portal's file as a
    // descriptor it can read.
    const QString pdf = dir.filePath(QStringLiteral("a.pdf"));
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const EmailMessage withText {message.recipients, message.subject, QStringLiteral("Hallo")};
    QCoro::waitFor(MailHandoff::compose()(withText, {pdf}));
    ASSERT_EQ(SelfCheck::recordedEmails().size(), 2);
    const SelfCheck::RecordedEmail &kept = SelfCheck::recordedEmails()[1];
    EXPECT_EQ(SelfCheck::readXdgEmail(kept.handoffArguments).attachments, QStringList {pdf});
    const SelfCheck::HandoffReading portal = SelfCheck::readPortalEmail(kept.portalArguments);
    EXPECT_EQ(portal.error, QString());
    EXPECT_EQ(portal.recipients, message.recipients);
    EXPECT_EQ(portal.attachments, QStringList {QFileInfo(pdf).canonicalFilePath()});

    const PlannedNotification notification(QStringLiteral("overdue"),
        PlannedNotification::Kind::overdue, QStringLiteral("Overdue"), QString(), std::nullopt);
    bool accepted = false;
    NotificationService::post()(notification, [&accepted](bool answer) { accepted = answer; });
    EXPECT_TRUE(accepted);
    EXPECT_EQ(SelfCheck::recordedNotifications(), QList<PlannedNotification> {notification});

    BackupsModel::relaunch();
    EXPECT_EQ(SelfCheck::relaunches(), 1);
    AppLock::setShared(nullptr);
}

} // namespace
