/*
 * Drives DocumentPreview without a real clock or renderer, to pin down when it renders and which
 * result it keeps. The fixture gives it a ManualTimer and a render function that queues one
 * PendingRender for each call. A test sets identities, fires the timer, finishes the renders by
 * their index in whatever order it needs, and calls settle so that queued events run before it
 * looks at the preview.
 */
#include "ui/pdf/DocumentPreview.h"

#include "PdfTesting.h"

#include "core/print/TemplateSettings.h"

#include <QCoreApplication>
#include <QObject>
#include <QSignalSpy>

#include <qcoro/qcorosignal.h>

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <stdexcept>

namespace {

// One render the test finishes by hand, with bytes or a failure.
class PendingRender : public QObject
{
    Q_OBJECT

public:
    void succeed(const QByteArray &pdf)
    {
        m_pdf = pdf;
        emit done();
    }
    void fail(const QString &message)
    {
        m_failure = message;
        emit done();
    }

    QCoro::Task<QByteArray> result()
    {
        // A QCoro task starts running when it is called, so the wait is in place once result()
        // returns. A done() emitted before that would be missed and the task would never end.
        co_await qCoro(this, &PendingRender::done);
        // The text alone marks a failure, so fail("") would count as a success with empty bytes.
        if (!m_failure.isEmpty())
            throw std::runtime_error(m_failure.toStdString());
        co_return m_pdf;
    }

signals:
    void done();

private:
    QByteArray m_pdf;
    QString m_failure;
};

} // namespace

class DocumentPreviewTest : public ::testing::Test
{
protected:
    DocumentPreviewTest()
    {
        auto manual = std::make_unique<PdfTesting::ManualTimer>();
        // Taken before the move below empties `manual`. The preview's constructor receives the
        // ownership, so a test must not use `timer` once the preview is gone.
        timer = manual.get();
        preview = std::make_unique<DocumentPreview>(
            [this] {
                renders.push_back(std::make_unique<PendingRender>());
                return renders.back()->result();
            },
            std::move(manual));
    }

    void settle() { QCoreApplication::processEvents(); }

    PdfTesting::ManualTimer *timer = nullptr;
    // Declared before `preview` and so destroyed after it: a render still waiting for done() keeps
    // its sender while the preview goes.
    std::deque<std::unique_ptr<PendingRender>> renders;
    std::unique_ptr<DocumentPreview> preview;
};

TEST_F(DocumentPreviewTest, renders_once_after_the_quiet_period)
{
    EXPECT_TRUE(preview->showsProgress());

    preview->setIdentity(QStringLiteral("1|7"));
    preview->setIdentity(QStringLiteral("2|7"));
    preview->setIdentity(QStringLiteral("3|7"));
    preview->setIdentity(QStringLiteral("3|7"));

    EXPECT_EQ(timer->starts, 3) << "each change restarts the wait; an equal identity does not";
    EXPECT_EQ(timer->lastDelay, std::chrono::milliseconds(250));
    EXPECT_TRUE(renders.empty()) << "nothing renders while the user types";

    // Progress shows from the start and stays on through the wait and the render, so only its end
    // is signalled.
    QSignalSpy progress(preview.get(), &DocumentPreview::showsProgressChanged);
    timer->fire();
    ASSERT_EQ(renders.size(), 1u);
    renders[0]->succeed("%PDF-1");
    settle();

    EXPECT_EQ(preview->data(), QByteArray("%PDF-1"));
    EXPECT_FALSE(preview->failure());
    EXPECT_FALSE(preview->showsProgress());
    EXPECT_EQ(progress.count(), 1);
}

TEST_F(DocumentPreviewTest, a_failure_keeps_the_last_pdf_until_the_next_success)
{
    preview->setIdentity(QStringLiteral("1|7"));
    timer->fire();
    renders[0]->succeed("%PDF-1");
    settle();
    preview->setIdentity(QStringLiteral("2|7"));
    timer->fire();
    // Attached after the first PDF has arrived, so it counts only what the failed render signals.
    QSignalSpy dataSpy(preview.get(), &DocumentPreview::dataChanged);

    renders[1]->fail(QStringLiteral("The PDF couldn't be made."));
    settle();

    EXPECT_EQ(preview->data(), QByteArray("%PDF-1"));
    EXPECT_EQ(preview->failure(), QStringLiteral("The PDF couldn't be made."));
    EXPECT_EQ(dataSpy.count(), 0);

    preview->setIdentity(QStringLiteral("3|7"));
    timer->fire();
    renders[2]->succeed("%PDF-3");
    settle();

    EXPECT_EQ(preview->data(), QByteArray("%PDF-3"));
    EXPECT_FALSE(preview->failure());
}

TEST_F(DocumentPreviewTest, an_older_render_finishing_late_never_replaces_a_newer_one)
{
    preview->setIdentity(QStringLiteral("1|7"));
    timer->fire();
    preview->setIdentity(QStringLiteral("2|7"));
    timer->fire();
    ASSERT_EQ(renders.size(), 2u);

    renders[1]->succeed("%PDF-new");
    renders[0]->succeed("%PDF-old");
    settle();

    EXPECT_EQ(preview->data(), QByteArray("%PDF-new"));
}

TEST_F(DocumentPreviewTest, a_render_under_way_still_counts_when_the_identity_moves_on)
{
    preview->setIdentity(QStringLiteral("1|7"));
    timer->fire();
    // This only restarts the wait. The timer isn't fired again, so the first render is still the
    // newest one started.
    preview->setIdentity(QStringLiteral("2|7"));

    renders[0]->succeed("%PDF-1");
    settle();

    EXPECT_EQ(preview->data(), QByteArray("%PDF-1"));
}

TEST_F(DocumentPreviewTest, a_closed_preview_ignores_its_render)
{
    preview->setIdentity(QStringLiteral("1|7"));
    timer->fire();

    // The fixture still owns the PendingRender, so its done() can fire with the preview already
    // destroyed.
    preview.reset();
    renders[0]->succeed("%PDF-1");
    settle();

    SUCCEED() << "no use after free";
}

TEST(DocumentPreviewIdentity, joins_revision_and_template_settings)
{
    TemplateSettings settings;
    const QString before = DocumentPreview::identity(4, settings);
    settings.accentColorHex = QStringLiteral("#123456");

    EXPECT_TRUE(before.startsWith(QStringLiteral("4|")));
    EXPECT_NE(DocumentPreview::identity(4, settings), before);
    EXPECT_NE(DocumentPreview::identity(5, settings), DocumentPreview::identity(4, settings));
}

#include "DocumentPreviewTest.moc"
