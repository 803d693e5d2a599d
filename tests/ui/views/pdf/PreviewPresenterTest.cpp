/*
 * Checks when the PDF preview window opens, what it shows and what closes it. To show a file, a
 * caller first takes a ticket with request() and passes it to show(); a newer ticket, close() or
 * the app lock makes it stale, so a file that comes late neither replaces nor reopens the preview.
 * The tests write small PDFs into a temporary directory and then call these methods in the orders
 * that matter. The lock test builds its own presenter, because the lock has to be shared while the
 * presenter is constructed.
 */
#include "ui/views/pdf/PreviewPresenter.h"

#include "ui/models/lock/AppLock.h"
#include "ui/views/pdf/PDFView.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QPageSize>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfWriter>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

class PreviewPresenterTest : public ::testing::Test
{
protected:
    // A one-page PDF reading `text`.
    QString pdf(const QString &name, const QString &text)
    {
        const QString path = m_directory.filePath(name);
        QPdfWriter writer(path);
        writer.setPageSize(QPageSize(QPageSize::A4));
        // Declared after the writer and so destroyed before it: painting ends first, then the
        // writer finishes the file, both before the caller uses the returned path.
        QPainter painter(&writer);
        QFont font = painter.font();
        font.setPointSize(28);
        painter.setFont(font);
        painter.drawText(QRect(0, 0, writer.width(), writer.height() / 4), Qt::AlignCenter, text);
        return path;
    }

    QTemporaryDir m_directory;
    QWidget m_window;
    // Declared after the window it is given, so it is destroyed while that window still exists.
    PreviewPresenter m_presenter {&m_window};
};

TEST_F(PreviewPresenterTest, only_the_latest_ticket_shows)
{
    const QString a = pdf(QStringLiteral("A.pdf"), QStringLiteral("A"));
    const QString b = pdf(QStringLiteral("B.pdf"), QStringLiteral("B"));
    // Both tickets are taken before either file is shown, so A's is stale by the time its file
    // arrives.
    const int64_t ticketA = m_presenter.request();
    const int64_t ticketB = m_presenter.request();

    m_presenter.show(a, ticketA);
    EXPECT_FALSE(m_presenter.isShowing());
    EXPECT_EQ(m_presenter.previewWindow(), nullptr) << "a stale ticket makes no window";
    m_presenter.show(b, ticketB);

    ASSERT_TRUE(m_presenter.isShowing());
    EXPECT_EQ(m_presenter.path(), b);
    // The view reads the file's pages aside.
    const QDeadlineTimer read(10'000);
    // A PDF still unread after 10 seconds leaves the loop too, and the null check below fails in
    // place of a hang.
    while (m_presenter.view()->isLoading() && !read.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_NE(m_presenter.view()->document(), nullptr);
    EXPECT_EQ(m_presenter.view()->document()->pageCount(), 1);
    EXPECT_TRUE(m_presenter.previewWindow()->windowTitle().contains(QStringLiteral("B.pdf")));
    // A stale ticket can't replace a file that already shows, either.
    m_presenter.show(a, ticketA);
    EXPECT_EQ(m_presenter.path(), b);

    m_presenter.previewWindow()->resize(520, 700);
    // Pages render in the background.
    QTest::qWait(600);
    // Leaves a picture for a person to look at; nothing is asserted about it.
    m_presenter.previewWindow()->grab().save(
        QDir::temp().filePath(QStringLiteral("quillmoor-preview-presenter.png")));
}

// A file named after a client of right-to-left letters keeps "Preview:" before it in the
// window's title: the name is isolated.
TEST_F(PreviewPresenterTest, the_title_isolates_the_file_name)
{
    const QString name = u"סטודיו עיצוב ירושלים 2026-001.pdf"_qs;
    const QString path = pdf(name, QStringLiteral("A"));

    m_presenter.show(path, m_presenter.request());

    ASSERT_TRUE(m_presenter.isShowing());
    // U+2068 opens an isolate that takes its direction from the name's first strong letter, and
    // U+2069 closes it, so the Hebrew name can't reorder the text around it.
    EXPECT_EQ(m_presenter.previewWindow()->windowTitle(),
        u"Preview: \u2068"_qs + name + u"\u2069"_qs);
}

TEST_F(PreviewPresenterTest, closing_makes_every_ticket_stale_and_creates_nothing)
{
    const QString a = pdf(QStringLiteral("A.pdf"), QStringLiteral("A"));

    // Closing before there is a window must not create one.
    m_presenter.close();
    EXPECT_FALSE(m_presenter.isShowing());
    EXPECT_EQ(m_presenter.previewWindow(), nullptr);
    const int64_t ticket = m_presenter.request();
    // Comes between the request and its show, as when the user closes the preview while a file is
    // still being made.
    m_presenter.close();
    m_presenter.show(a, ticket);

    EXPECT_FALSE(m_presenter.isShowing());
    EXPECT_EQ(m_presenter.previewWindow(), nullptr);
}

TEST_F(PreviewPresenterTest, space_or_escape_closes_the_window)
{
    const QString a = pdf(QStringLiteral("A.pdf"), QStringLiteral("A"));

    for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Escape}) {
        // A fresh ticket for each key, since the first key's closing made the earlier one stale.
        m_presenter.show(a, m_presenter.request());
        ASSERT_TRUE(m_presenter.isShowing());
        QWidget *window = m_presenter.previewWindow();
        QTest::keyClick(window, key);
        EXPECT_FALSE(m_presenter.isShowing()) << key;
    }
}

TEST(PreviewPresenterLock, the_lock_closes_the_preview_and_keeps_it_closed)
{
    QTemporaryDir directory;
    QSettings settings(directory.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    // Off at start (an enabled lock starts locked), on before locking.
    auto lock = std::make_unique<AppLock>(&settings, false);
    settings.setValue(AppLock::Keys::enabled(), true);
    AppLock::setShared(lock.get());
    QWidget window;
    auto presenter = std::make_unique<PreviewPresenter>(&window);
    // The presenter must have taken hold of the lock while it was constructed: the shared pointer
    // is already cleared here, yet locking below still has to close the preview.
    AppLock::setShared(nullptr);
    // The inner block ends the painter and the writer, in that order, so the file is complete
    // before it is shown.
    const QString path = directory.filePath(QStringLiteral("A.pdf"));
    {
        QPdfWriter writer(path);
        QPainter painter(&writer);
        painter.drawText(100, 100, QStringLiteral("A"));
    }
    presenter->show(path, presenter->request());
    ASSERT_TRUE(presenter->isShowing());
    // Taken before locking and used after it. The second show below takes its ticket while locked,
    // so both orders are covered.
    const int64_t pending = presenter->request();
    lock->lock();

    EXPECT_FALSE(presenter->isShowing());
    presenter->show(path, pending);
    presenter->show(path, presenter->request());
    EXPECT_FALSE(presenter->isShowing()) << "nothing shows over the lock screen";
}

} // namespace
