/*
 * Checks that an exception thrown in an event handler ends up in a single alert while the
 * application goes on, and that the places which state the program's version agree. The first test
 * needs the running application object to be a QuillmoorApplication and stops at once if it is
 * not.
 */
#include "app/start/QuillmoorApplication.h"

#include "ui/models/backup/BackupsModel.h"
#include "ui/models/update/AppUpdates.h"

#include <QApplication>
#include <QEvent>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// A widget whose handler of one event type fails as a handler reaching a broken store would.
class ThrowingWidget : public QWidget
{
public:
    // Lies in Qt's range for user events, so Qt's own events still go to QWidget.
    static constexpr auto failing = QEvent::Type(QEvent::User + 54);
    int handled = 0;

protected:
    bool event(QEvent *event) override
    {
        if (event->type() != failing)
            return QWidget::event(event);
        // Counted before the throw, so the test can tell that the handler ran for both events.
        ++handled;
        throw std::runtime_error("The library couldn't be read.");
    }
};

TEST(QuillmoorApplication, a_failing_handler_is_shown_once_and_the_app_goes_on)
{
    auto *app = qobject_cast<QuillmoorApplication *>(QCoreApplication::instance());
    ASSERT_NE(app, nullptr);
    QWidget window;
    auto *widget = new ThrowingWidget;
    widget->setParent(&window);
    window.show();

    // One failure comes through a direct send, which reports the event as not handled, and one
    // through the event queue.
    QEvent sent(ThrowingWidget::failing);
    EXPECT_FALSE(QCoreApplication::sendEvent(widget, &sent));
    QCoreApplication::postEvent(widget, new QEvent(ThrowingWidget::failing));
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();

    EXPECT_EQ(widget->handled, 2);
    // A QPointer turns null by itself if the alert is deleted.
    const QPointer<QMessageBox> alert = app->failureAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_TRUE(alert->isVisible());
    EXPECT_EQ(alert->text(), u"Something went wrong: The library couldn't be read.");
    int alerts = 0;
    // Only visible message boxes count.
    for (const QWidget *shown : QApplication::topLevelWidgets())
        alerts += qobject_cast<const QMessageBox *>(shown) && shown->isVisible() ? 1 : 0;
    EXPECT_EQ(alerts, 1) << "a second failure while the alert shows adds none";

    alert->accept();
    QCoreApplication::processEvents();
    EXPECT_EQ(app->failureAlert(), nullptr);
}

TEST(QuillmoorApplication, backups_and_exports_record_this_builds_version)
{
    EXPECT_EQ(QCoreApplication::applicationVersion(), AppUpdates::shortVersion());
    EXPECT_FALSE(AppUpdates::shortVersion().isEmpty());
    EXPECT_EQ(BackupsModel::appVersion(), AppUpdates::shortVersion());
}

} // namespace
