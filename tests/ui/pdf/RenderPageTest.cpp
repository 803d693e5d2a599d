#include "ui/pdf/RenderPage.h"

#include "ui/pdf/EngineStart.h"
#include "ui/pdf/PageSchemeHandler.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QPageLayout>
#include <QPageSize>
#include <QPointer>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QWebEngineProfile>

#include <gtest/gtest.h>

#include <signal.h>

#include <optional>
#include <utility>

namespace {

// Waits for loaded() and returns its text; absent when it never came.
std::optional<QString> loadResult(RenderPage &page, const QUrl &url)
{
    QSignalSpy spy(&page, &RenderPage::loaded);
    page.open(url, std::chrono::seconds(30));
    if (!spy.wait(60000))
        return std::nullopt;
    return spy.takeFirst().at(0).toString();
}

} // namespace

class RenderPageTest : public ::testing::Test
{
protected:
    // What WebPageEngine does before its first profile, here made by the test itself.
    static void SetUpTestSuite()
    {
        PageSchemeHandler::registerScheme();
        EngineStart::prepare();
    }

    RenderPageTest() { profile.installUrlSchemeHandler(PageSchemeHandler::scheme, &handler); }
    ~RenderPageTest() override
    {
        // The engine wants pages gone before their profile.
        delete page;
    }

    PageSchemeHandler handler;
    QWebEngineProfile profile;
    RenderPage *page = new RenderPage(&profile, nullptr);
};

TEST_F(RenderPageTest, failed_navigation_reports_the_engine_reason)
{
    QUrl missing = handler.publish(QByteArrayLiteral("<p>x</p>"));
    handler.withdraw(missing);

    const std::optional<QString> failure = loadResult(*page, missing);

    ASSERT_TRUE(failure.has_value());
    EXPECT_FALSE(failure->isEmpty());
}

TEST_F(RenderPageTest, published_page_loads_with_a_null_failure)
{
    const QUrl url = handler.publish(QByteArrayLiteral("<p>Loaded</p>"));

    const std::optional<QString> failure = loadResult(*page, url);

    ASSERT_TRUE(failure.has_value());
    EXPECT_TRUE(failure->isNull());
}

TEST_F(RenderPageTest, a_print_whose_renderer_stops_fails_once_it_made_no_progress_for_the_limit)
{
    const QUrl url = handler.publish(QByteArrayLiteral("<p>Stopped</p>"));
    ASSERT_EQ(loadResult(*page, url), std::optional<QString>(QString()));
    const qint64 renderer = page->renderProcessPid();
    ASSERT_GT(renderer, 0);
    // A renderer that hangs: it answers nothing and uses no processor time.
    ASSERT_EQ(::kill(pid_t(renderer), SIGSTOP), 0);
    // The engine does not survive losing a page it prints: the renderer goes on, and the
    // page goes once the abandoned print is done.
    const auto resume = qScopeGuard([this, renderer] {
        ::kill(pid_t(renderer), SIGCONT);
        const QPointer<RenderPage> retired = std::exchange(page, nullptr);
        retired->retire();
        QDeadlineTimer deadline(std::chrono::seconds(60));
        while (retired && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    });
    QSignalSpy printed(page, &RenderPage::printed);
    QElapsedTimer clock;
    clock.start();

    page->print(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()),
        std::chrono::seconds(2));

    ASSERT_TRUE(printed.wait(60000)) << "the stopped print never ended";
    EXPECT_TRUE(printed.takeFirst().at(0).toByteArray().isEmpty());
    EXPECT_GE(clock.elapsed(), 2000);
}
