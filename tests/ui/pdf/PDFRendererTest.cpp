/*
 * Renders HTML to PDF through the real engine and inspects the resulting bytes for page sizes,
 * text, images and metadata. Tests that only need a working renderer share one through the
 * fixture; those that change limits, cancel, wait for idleness or delete the renderer make their
 * own. Renders are coroutines that need a running event loop, so each test either blocks on the
 * task or pumps events until a condition holds. After a stall, a cancel or an idle release, the
 * same renderer must still deliver the next document.
 */
#include "ui/pdf/PDFRenderer.h"
#include "ui/pdf/PageEngine.h"

#include "PdfInspection.h"
#include "PdfTesting.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QImage>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>

namespace {

using Outcome = PdfTesting::Outcome<QByteArray>;

// Blocks until the render has ended. A failure does not throw into the test: value stays empty and
// failure holds the message, so tests check value before they dereference it.
Outcome renderNow(PDFRenderer &renderer, const QString &html, QSizeF size = PDFRenderer::a4Size,
    const PDFRenderer::Metadata &metadata = {})
{
    return PdfTesting::await(renderer.render(html, size, metadata));
}

// Wraps a body in a full document. A div of class page ends its sheet, so the number of such divs
// sets the number of pages; the break after a last div is expected to add no empty page.
QString page(const QString &body)
{
    return QStringLiteral("<!doctype html><html><head><meta charset=\"utf-8\"><style>"
                          "body { font-family: 'DejaVu Sans', sans-serif; font-size: 11pt; }"
                          ".page { break-after: page; }"
                          "</style></head><body>")
        + body + QStringLiteral("</body></html>");
}

// Polls a condition for up to 30 seconds while events are processed, because the awaited changes
// arrive through the event loop.
template<typename Condition>
bool eventually(Condition condition)
{
    QDeadlineTimer deadline(std::chrono::seconds(30));
    while (!condition() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    // Asked once more, so a change made by the last round of events still counts when the deadline
    // has passed.
    return condition();
}

// A macro rather than a function, so that a failure is reported at the line of the test that used
// it. The do-while makes it a single statement that takes a semicolon.
#define EXPECT_VALID_PDF(pdf)                                                                      \
    do {                                                                                           \
        const QStringList found = PdfInspection::problems(pdf);                                    \
        EXPECT_TRUE(found.isEmpty()) << found.join(u'\n').toStdString();                           \
    } while (false)

} // namespace

// Holds the shared renderer, which is static because each test gets a fixture object of its own. A
// test that connects to its signals must disconnect before it ends, and one that needs other
// limits should use a separate renderer, or later tests would run with them.
class PDFRendererTest : public ::testing::Test
{
protected:
    // One warm renderer for the whole suite, as in the app.
    // The limits are for a stuck page, not a busy machine: tests run many at once.
    static void SetUpTestSuite()
    {
        renderer = new PDFRenderer();
        renderer->setLoadStallLimit(std::chrono::minutes(3));
        renderer->setPrintStallLimit(std::chrono::minutes(3));
    }
    // The pointer is cleared because a repeated run in the same process sets the suite up again.
    static void TearDownTestSuite()
    {
        delete renderer;
        renderer = nullptr;
    }

    static PDFRenderer *renderer;
};

PDFRenderer *PDFRendererTest::renderer = nullptr;

TEST_F(PDFRendererTest, prints_at_the_paper_size)
{
    const std::pair<const char *, QSizeF> papers[]
        = {{"a4", PDFRenderer::a4Size}, {"letter", PDFRenderer::letterSize}};
    for (const auto &[name, size] : papers) {
        SCOPED_TRACE(name);

        const Outcome outcome = renderNow(*renderer, page(QStringLiteral("<p>Short</p>")), size);

        ASSERT_TRUE(outcome.value) << outcome.failure.toStdString();
        const std::vector<QSizeF> sizes = PdfInspection::pageSizes(*outcome.value);
        ASSERT_EQ(sizes.size(), 1u);
        // The tolerance is tight enough to notice rounding to whole points: A4 at 595 instead of
        // 595.28 would be off by 0.28.
        EXPECT_NEAR(sizes[0].width(), size.width(), 0.01);
        EXPECT_NEAR(sizes[0].height(), size.height(), 0.01);
        EXPECT_VALID_PDF(*outcome.value);
    }
}

TEST_F(PDFRendererTest, short_document_has_its_text_metadata_and_no_label)
{
    // Both the metadata and the body carry letters outside ASCII, so a wrong encoding on the way
    // into the PDF shows up in the comparisons.
    PDFRenderer::Metadata metadata;
    metadata.title = QStringLiteral("Rechnung 2026-014");
    metadata.author = QStringLiteral("Björk Design");

    const Outcome outcome
        = renderNow(*renderer, page(QStringLiteral("<h1>Rechnung</h1><p>Grüße, 690,00 €</p>")),
            PDFRenderer::a4Size, metadata);

    ASSERT_TRUE(outcome.value) << outcome.failure.toStdString();
    const QString text = PdfInspection::pageText(*outcome.value, 0);
    EXPECT_TRUE(text.contains(QStringLiteral("Grüße, 690,00 €"))) << text.toStdString();
    // Page labels belong to documents of several pages; a single sheet must stay without one.
    EXPECT_FALSE(text.contains(QStringLiteral("Page 1")));
    EXPECT_EQ(PdfInspection::infoEntry(*outcome.value, "/Title"), metadata.title);
    EXPECT_EQ(PdfInspection::infoEntry(*outcome.value, "/Author"), metadata.author);
    // The caller never sets a creator: the entry has to come from the renderer itself.
    EXPECT_EQ(PdfInspection::infoEntry(*outcome.value, "/Creator"), QStringLiteral("Quillmoor"));
    EXPECT_VALID_PDF(*outcome.value);
}

TEST_F(PDFRendererTest, long_document_is_labelled_page_by_page)
{
    // Two breaks make three sheets. The last div has no class, so it simply fills the third.
    const QString body = QStringLiteral("<div class=page>One</div><div class=page>Two</div>"
                                        "<div>Three</div>");

    const Outcome outcome = renderNow(*renderer, page(body));

    ASSERT_TRUE(outcome.value) << outcome.failure.toStdString();
    const std::vector<QSizeF> sizes = PdfInspection::pageSizes(*outcome.value);
    ASSERT_EQ(sizes.size(), 3u);
    for (int index = 0; index < 3; ++index) {
        const QString label = QStringLiteral("Page %1 of 3").arg(index + 1);
        const std::optional<QRectF> bounds
            = PdfInspection::textBounds(*outcome.value, index, label);
        // The bounds are dereferenced below, so a page without its label has to end the test here.
        ASSERT_TRUE(bounds.has_value()) << label.toStdString();
        // The label ends 44 points from the right edge and 24 from the bottom: on A4 at about x
        // 551.28 and y 817.89, measured from the top left.
        EXPECT_NEAR(bounds->right(), sizes[index].width() - 44, 1.0);
        EXPECT_NEAR(bounds->bottom(), sizes[index].height() - 24, 2.5);
    }
    EXPECT_VALID_PDF(*outcome.value);
}

TEST_F(PDFRendererTest, content_wider_than_the_page_is_scaled_to_fit)
{
    // 900 px against a printable width of about 676 px; the engine shrinks by
    // up to 1.5 times and clips beyond that.
    const QString body = QStringLiteral("<div style=\"width: 900px; text-align: right\">"
                                        "Far right edge</div>");

    // 900 / 676 is about 1.33, below the 1.5 limit, so the whole line has to survive the
    // shrinking.
    const Outcome outcome = renderNow(*renderer, page(body));

    ASSERT_TRUE(outcome.value) << outcome.failure.toStdString();
    const std::optional<QRectF> bounds
        = PdfInspection::textBounds(*outcome.value, 0, QStringLiteral("Far right edge"));
    ASSERT_TRUE(bounds.has_value());
    // Right-aligned text ends at the far side of the 900 px box, so its right edge shows whether
    // the full width fits. The limit is the 44 point margin plus one point of tolerance: 595.28 -
    // 44 + 1 = 552.28.
    EXPECT_LE(bounds->right(), PDFRenderer::a4Size.width() - 44 + 1);
}

TEST_F(PDFRendererTest, page_over_two_megabytes_renders_with_its_embedded_image)
{
    // Noise does not compress: the PNG alone is several megabytes.
    QImage noise(1200, 800, QImage::Format_RGB32);
    for (int y = 0; y < noise.height(); ++y) {
        // RGB32 expects its unused top byte to be 0xFF, so that byte is forced on while the three
        // colour bytes stay random.
        auto *line = reinterpret_cast<quint32 *>(noise.scanLine(y));
        for (int x = 0; x < noise.width(); ++x)
            line[x] = QRandomGenerator::global()->generate() | 0xFF000000u;
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    noise.save(&buffer, "PNG");
    const QString html
        = page(QStringLiteral("<img style=\"width: 200px\" src=\"data:image/png;base64,")
            + QString::fromLatin1(png.toBase64()) + QStringLiteral("\"><p>After the logo</p>"));
    // Guards the premise of the test. 1200 × 800 pixels with 3 random bytes each are about 2.9
    // million bytes, and Base64 adds a third, which gives about 3.8 million against the 2,097,152
    // needed.
    ASSERT_GT(html.toUtf8().size(), 2 * 1024 * 1024);

    const Outcome outcome = renderNow(*renderer, html);

    ASSERT_TRUE(outcome.value) << outcome.failure.toStdString();
    EXPECT_TRUE(
        PdfInspection::pageText(*outcome.value, 0).contains(QStringLiteral("After the logo")));
    // The style shows the image only 200 px wide, yet it must be embedded with all its 1200 × 800
    // pixels.
    const std::vector<QSize> images = PdfInspection::imageSizes(*outcome.value);
    EXPECT_NE(std::find(images.begin(), images.end(), noise.size()), images.end());
    EXPECT_VALID_PDF(*outcome.value);
}

TEST_F(PDFRendererTest, outside_resources_are_never_fetched)
{
    // A real listener on a free local port: a request from the engine would leave a connection
    // waiting here, since nothing accepts it.
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    const QString web = QStringLiteral("http://127.0.0.1:%1").arg(server.serverPort());
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString local = folder.filePath(QStringLiteral("logo.png"));
    // An odd size, to tell it from the placeholder the engine draws for a missing image.
    QImage square(37, 23, QImage::Format_RGB32);
    square.fill(Qt::red);
    ASSERT_TRUE(square.save(local));
    // The four web addresses try a stylesheet, an image, a frame and a background, each of which
    // loads by a different route; the second image points to a file that does exist on disk.
    const QString body = QStringLiteral("<link rel=stylesheet href=\"%1/style.css\">"
                                        "<img src=\"%1/logo.png\"><img src=\"%2\">"
                                        "<iframe src=\"%1/frame.html\"></iframe>"
                                        "<div style=\"background: url('%1/back.png')\">Text</div>")
                             .arg(web, QUrl::fromLocalFile(local).toString());

    const Outcome outcome = renderNow(*renderer, page(body));

    ASSERT_TRUE(outcome.value) << outcome.failure.toStdString();
    // The server learns of new connections through the event loop. Without this turn, one that had
    // already arrived could be missed by the next check.
    QCoreApplication::processEvents();
    EXPECT_FALSE(server.hasPendingConnections());
    // Reading a local file leaves no trace at the server, so the only evidence would be an image
    // of 37 × 23 pixels inside the PDF.
    const std::vector<QSize> images = PdfInspection::imageSizes(*outcome.value);
    EXPECT_EQ(std::find(images.begin(), images.end(), square.size()), images.end());
}

TEST_F(PDFRendererTest, scripts_do_not_run)
{
    // The script stands after the paragraph, so the element would already exist and the text would
    // change if scripts ran.
    const QString body = QStringLiteral("<p id=greeting>As written</p><script>"
                                        "document.getElementById('greeting').textContent ="
                                        " 'Changed by a script';</script>");

    const Outcome outcome = renderNow(*renderer, page(body));

    ASSERT_TRUE(outcome.value) << outcome.failure.toStdString();
    const QString text = PdfInspection::pageText(*outcome.value, 0);
    // Checked as well as the missing replacement, since an empty page would also lack the changed
    // text.
    EXPECT_TRUE(text.contains(QStringLiteral("As written")));
    EXPECT_FALSE(text.contains(QStringLiteral("Changed by a script")));
}

TEST_F(PDFRendererTest, overlapping_renders_each_get_their_own_document)
{
    auto both = [](PDFRenderer &renderer) -> QCoro::Task<std::pair<Outcome, Outcome>> {
        // Tasks start at once: the second asks while the first is under way.
        auto first = PdfTesting::capture(renderer.render(
            page(QStringLiteral("<p>First document</p>")), PDFRenderer::a4Size, {}));
        auto second = PdfTesting::capture(renderer.render(
            page(QStringLiteral("<p>Second document</p>")), PDFRenderer::letterSize, {}));
        Outcome a = co_await std::move(first);
        Outcome b = co_await std::move(second);
        co_return std::pair {std::move(a), std::move(b)};
    };

    // Runs the event loop until both renders are done. The lambda and the renderer outlive the
    // coroutine because this call blocks.
    const auto [first, second] = QCoro::waitFor(both(*renderer));

    ASSERT_TRUE(first.value);
    ASSERT_TRUE(second.value);
    EXPECT_TRUE(
        PdfInspection::pageText(*first.value, 0).contains(QStringLiteral("First document")));
    EXPECT_TRUE(
        PdfInspection::pageText(*second.value, 0).contains(QStringLiteral("Second document")));
    // 612 points is the width of Letter; the first request asked for A4, so the paper size must
    // not leak from one render to the other.
    EXPECT_NEAR(PdfInspection::pageSizes(*second.value).at(0).width(), 612, 0.01);
}

// The preview and the e-mail sheet of one document ask for the same page: it is made once.
TEST_F(PDFRendererTest, a_render_of_the_same_page_asked_while_one_is_under_way_shares_it)
{
    // Counts how often the renderer enters its loading step, which tells documents really made
    // from requests that joined one under way.
    int loadings = 0;
    const QMetaObject::Connection counting
        = QObject::connect(renderer, &PDFRenderer::stepChanged, [&loadings] {
              if (renderer->step() == PDFRenderer::Step::loading)
                  ++loadings;
          });
    const QString shared = page(QStringLiteral("<p>Shared document</p>"));
    PDFRenderer::Metadata titled;
    titled.title = QStringLiteral("Other title");
    // The coroutine reads its captures from this lambda object, not from a copy, so the lambda
    // must live until the task has finished. Waiting for it in the same scope ensures that.
    auto all = [&]() -> QCoro::Task<std::vector<Outcome>> {
        // Tasks start at once: each asks while the first is under way.
        std::vector<QCoro::Task<Outcome>> asked;
        asked.push_back(PdfTesting::capture(renderer->render(shared, PDFRenderer::a4Size, {})));
        asked.push_back(PdfTesting::capture(renderer->render(shared, PDFRenderer::a4Size, {})));
        asked.push_back(
            PdfTesting::capture(renderer->render(shared, PDFRenderer::letterSize, {})));
        asked.push_back(PdfTesting::capture(renderer->render(shared, PDFRenderer::a4Size, titled)));
        std::vector<Outcome> outcomes;
        // Awaited in the order asked, so outcomes[i] belongs to the i-th request whichever render
        // ends first.
        for (QCoro::Task<Outcome> &task : asked) {
            Outcome outcome = co_await std::move(task);
            outcomes.push_back(std::move(outcome));
        }
        co_return outcomes;
    };

    const std::vector<Outcome> outcomes = QCoro::waitFor(all());
    // The shared renderer lives on after this test, while the handler refers to the local counter.
    QObject::disconnect(counting);

    ASSERT_EQ(outcomes.size(), 4u);
    for (const Outcome &outcome : outcomes)
        ASSERT_TRUE(outcome.value) << outcome.failure.toStdString();
    // Requests 0 and 1 agree in HTML, size and metadata, so they get the same bytes. Request 2
    // differs in size and request 3 in title, which makes 1 + 1 + 1 = 3 loadings for four
    // requests.
    EXPECT_EQ(*outcomes[1].value, *outcomes[0].value);
    EXPECT_EQ(loadings, 3) << "the same page twice is made once; another size or title is another";
    EXPECT_NEAR(PdfInspection::pageSizes(*outcomes[2].value).at(0).width(), 612, 0.01);
    // The title is the only difference between these two, and it must reach the file.
    EXPECT_NE(*outcomes[3].value, *outcomes[0].value);
}

TEST(PDFRendererFailures, stalls_fail_with_their_message_and_the_next_render_works)
{
    struct Row
    {
        const char *name;
        bool loadTimesOut;
        QString message;
    };
    // loadTimesOut picks the limit that is set to zero; the other keeps its default, so only one
    // stage can fail in each row. A load stall names its reason, a print stall gives the general
    // message.
    const Row rows[] = {
        {"load", true,
            QStringLiteral(
                "The document couldn't be laid out: Loading the page stopped making progress.")},
        {"print", false, QStringLiteral("The PDF couldn't be made.")},
    };
    PDFRenderer renderer;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // No wait at all: the engine cannot answer before the limit is reached.
        renderer.setLoadStallLimit(
            row.loadTimesOut ? std::chrono::milliseconds(0) : PDFRenderer::defaultLoadStallLimit);
        renderer.setPrintStallLimit(
            row.loadTimesOut ? PDFRenderer::defaultPrintStallLimit : std::chrono::milliseconds(0));

        const Outcome failed = renderNow(renderer, page(QStringLiteral("<p>Late</p>")));

        ASSERT_FALSE(failed.value);
        EXPECT_EQ(failed.failure, row.message);

        // The limits go back to their defaults before the second render, which uses the same
        // renderer to show that a stall leaves nothing stuck.
        renderer.setLoadStallLimit(PDFRenderer::defaultLoadStallLimit);
        renderer.setPrintStallLimit(PDFRenderer::defaultPrintStallLimit);
        const Outcome next = renderNow(renderer, page(QStringLiteral("<p>On time</p>")));
        ASSERT_TRUE(next.value) << next.failure.toStdString();
        EXPECT_TRUE(PdfInspection::pageText(*next.value, 0).contains(QStringLiteral("On time")));
    }
}

TEST(PDFRendererFailures, a_print_that_keeps_making_progress_is_never_cut_short)
{
    // Limits far below the time the document takes: only a stall may end a render.
    const auto limit = std::chrono::milliseconds(1000);
    PDFRenderer renderer;
    renderer.setLoadStallLimit(limit);
    renderer.setPrintStallLimit(limit);
    QString body;
    // The sentence is repeated with its marker still in it, so one arg call later fills all twelve
    // places.
    const QString detail = QStringLiteral("Consulting work on the quarterly plan, line %1. ")
                               .repeated(12);
    constexpr int pages = 400;
    // The first arg fills %1, the second both places of %2. The detail is filled in beforehand, so
    // it brings no markers of its own into the page.
    for (int index = 1; index <= pages; ++index)
        body += QStringLiteral("<div class=page><p>Page body %1</p><p>%2</p><p>%2</p></div>")
                    .arg(index)
                    .arg(detail.arg(index));
    // Started once the body is built, so only the render is timed. The check at the end asks for
    // more than 2 × 1000 ms, longer than both limits together; fixed time limits on the two stages
    // would have ended the render before that.
    QElapsedTimer clock;
    clock.start();

    const Outcome outcome = renderNow(renderer, page(body));

    ASSERT_TRUE(outcome.value) << outcome.failure.toStdString();
    EXPECT_EQ(PdfInspection::pageSizes(*outcome.value).size(), size_t(pages));
    // The text of the last page shows that the document came through to its end, not just with the
    // right page count.
    EXPECT_TRUE(PdfInspection::pageText(*outcome.value, pages - 1)
                    .contains(QStringLiteral("Page body %1").arg(pages)));
    // Otherwise the document is too short to show anything on this machine.
    EXPECT_GT(clock.elapsed(), 2 * limit.count());
}

TEST(PDFRendererCancel, a_cancelled_render_fails_as_cancelled_and_the_next_gets_its_own_document)
{
    PDFRenderer renderer;
    // Enough pages to keep the engine busy while the cancel makes its way through the event loop.
    QString body;
    for (int index = 1; index <= 200; ++index)
        body += QStringLiteral("<div class=page><p>Long page %1</p></div>").arg(index);
    for (const PDFRenderer::Step at : {PDFRenderer::Step::loading, PDFRenderer::Step::printing}) {
        SCOPED_TRACE(at == PDFRenderer::Step::loading ? "loading" : "printing");
        bool asked = false;
        // Cancels once, when the wanted step is first reached; asked keeps later step changes from
        // cancelling again.
        const QMetaObject::Connection watching
            = QObject::connect(&renderer, &PDFRenderer::stepChanged, &renderer, [&] {
                  if (renderer.step() != at || asked)
                      return;
                  asked = true;
                  // As the user's Cancel comes: from the event loop.
                  QTimer::singleShot(0, &renderer, [&renderer] { renderer.cancel(); });
              });

        const Outcome cancelled = renderNow(renderer, page(body));
        // The handler refers to asked, which belongs to this round of the loop, and it must not
        // cancel the render that follows.
        QObject::disconnect(watching);

        // Without this, a step that was never reached could go unnoticed as the reason for a wrong
        // outcome.
        ASSERT_TRUE(asked);
        ASSERT_FALSE(cancelled.value);
        EXPECT_EQ(cancelled.failure, u"Making the PDF was cancelled.");
        EXPECT_EQ(renderer.step(), PDFRenderer::Step::idle);
        const Outcome next = renderNow(renderer, page(QStringLiteral("<p>Next one</p>")));
        ASSERT_TRUE(next.value) << next.failure.toStdString();
        // One page instead of 200: a late result of the cancelled render handed to this request
        // would be seen at once.
        EXPECT_EQ(PdfInspection::pageSizes(*next.value).size(), 1u) << "the cancelled document";
        EXPECT_TRUE(PdfInspection::pageText(*next.value, 0).contains(QStringLiteral("Next one")));
    }
}

TEST(PDFRendererIdle, page_is_released_when_idle_and_made_again_on_demand)
{
    PDFRenderer renderer;
    renderer.setIdleTimeout(std::chrono::milliseconds(100));
    // Construction alone starts nothing; the engine's page is made by the first render.
    EXPECT_FALSE(renderer.isWarm());

    ASSERT_TRUE(renderNow(renderer, page(QStringLiteral("<p>One</p>"))).value);
    EXPECT_TRUE(renderer.isWarm());
    // The release comes from the event loop some time after the 100 ms, so it is polled for, not
    // expected at a fixed moment.
    EXPECT_TRUE(eventually([&] { return !renderer.isWarm(); }));

    const Outcome again = renderNow(renderer, page(QStringLiteral("<p>Two</p>")));
    ASSERT_TRUE(again.value);
    EXPECT_TRUE(PdfInspection::pageText(*again.value, 0).contains(QStringLiteral("Two")));
}

TEST(PDFRendererModule, is_found_by_absolute_path_in_the_private_library_folder_or_beside_the_app)
{
    QTemporaryDir prefix;
    ASSERT_TRUE(prefix.isValid());
    const QDir root(prefix.path());
    ASSERT_TRUE(root.mkpath(u"usr/bin"_qs) && root.mkpath(u"usr/lib/quillmoor"_qs)
        && root.mkpath(u"build/bin"_qs) && root.mkpath(u"other/bin"_qs));
    QFile module(root.filePath(u"usr/lib/quillmoor/quillmoor-pdf-engine.so"_qs));
    // Opening for writing creates an empty file. That is enough, because the lookup only yields a
    // path and loads nothing.
    ASSERT_TRUE(module.open(QIODevice::WriteOnly));

    EXPECT_EQ(PageEngine::modulePath(root.filePath(u"usr/bin"_qs)), module.fileName());
    // A build folder, or a bin folder without the library folder beside it.
    for (const QString folder : {u"build/bin"_qs, u"other/bin"_qs}) {
        // No module exists in either folder, yet the path beside the app is returned: it is the
        // fallback, given without a check that the file is there.
        EXPECT_EQ(PageEngine::modulePath(root.filePath(folder)),
            root.filePath(folder + u"/quillmoor-pdf-engine.so"_qs));
    }
}

TEST(PDFRendererRelease, a_renderer_let_go_of_in_the_middle_of_a_print_ends_its_host)
{
    // Hosts that already run, such as one kept by another renderer, are noted first so that only
    // the new one is counted.
    const std::vector<pid_t> before = PdfTesting::hostProcesses();
    auto *renderer = new PDFRenderer();
    QString body;
    for (int index = 1; index <= 300; ++index)
        body += QStringLiteral("<div class=page><p>Long page %1</p></div>").arg(index);
    // Stays true once printing has begun, so the poll below cannot miss the step if it is short.
    bool printing = false;
    QObject::connect(renderer, &PDFRenderer::stepChanged, renderer, [&printing, renderer] {
        printing = printing || renderer->step() == PDFRenderer::Step::printing;
    });
    // Kept alive but never awaited: the renderer is deleted while this render is still unfinished.
    std::optional<QCoro::Task<QByteArray>> render
        = renderer->render(page(body), PDFRenderer::a4Size, {});
    ASSERT_TRUE(eventually([&printing] { return printing; }));
    const std::vector<pid_t> hosts = PdfTesting::hostProcessesSince(before);
    ASSERT_EQ(hosts.size(), 1u);

    // As a quit does, or a window that goes with its own renderer.
    delete renderer;

    // The process ends on its own time after the delete, so its end is waited for.
    EXPECT_TRUE(eventually([&hosts] { return !PdfTesting::hostRuns(hosts.front()); }))
        << "the host printed on";
    // A new engine prints after it.
    PDFRenderer next;
    const Outcome after = renderNow(next, page(QStringLiteral("<p>After</p>")));
    ASSERT_TRUE(after.value) << after.failure.toStdString();
    EXPECT_TRUE(PdfInspection::pageText(*after.value, 0).contains(QStringLiteral("After")));
}
