#include "ui/pdf/RenderPage.h"

#include "ui/pdf/EngineStart.h"
#include "ui/pdf/PageSchemeHandler.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QSignalSpy>
#include <QWebEngineProfile>

#include <gtest/gtest.h>

#include <optional>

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
