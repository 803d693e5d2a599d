/*
 * Checks the way from a document record to a finished PDF: the file name built from a pattern, the
 * write that must not block its caller, and the rendered pages. The naming tests only compare
 * strings. The write test swaps the folder sync for one it can hold back, while the render tests
 * fill a PrintStore, run the renderer through PdfTesting::await and inspect the resulting bytes.
 * The folder sync and the font check live outside the objects of a test, so a test that replaces
 * one puts it back before it ends.
 */
#include "ui/pdf/PDFExport.h"

#include "ui/pdf/FontCoverage.h"
#include "ui/pdf/PDFPreviewImage.h"

#include "PdfInspection.h"
#include "PdfTesting.h"

#include "core/model/Client.h"
#include "core/model/Document.h"
#include "core/model/LineItem.h"
#include "tests/core/print/PrintTesting.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <qcoro/qcorotask.h>

#include <atomic>
#include <cerrno>

namespace {

// Table rows print as their name.
using ::PrintTo;

QByteArray contentOfPDFExport(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Today for the naming tests. It differs from the issue date of 15 January 2025, so an expected
// name shows which of the two dates went into it.
const QDateTime kNow = PrintStore::day(2025, 3, 7);

struct NameRow
{
    const char *name;
    // The table uses 0 for an invoice, 1 for a quote, 2 for a credit note and 3 for a recurring
    // invoice, whose file is named Invoice too.
    int16_t kindRaw;
    const char *language;
    const char *client; // nullptr: no client
    bool hasIssueDate;
    const char *pattern;
    const char *expected;
};

// An empty value takes its separator along: without a client, {type} {number} - {client} gives
// Invoice INV-7 with no dash left over. A placeholder in the wrong case, as {Number}, makes the
// whole pattern unusable, and the name comes out as the default pattern gives it.
const NameRow kNames[] = {
    {"invoice_default_pattern", 0, "en", "Acme", true, "{type} {number} - {client}",
        "Invoice INV-7 - Acme.pdf"},
    {"recurring_prints_as_invoice", 3, "en", "Acme", true, "{type} {number} - {client}",
        "Invoice INV-7 - Acme.pdf"},
    {"quote", 1, "en", "Acme", true, "{type} {number} - {client}", "Quote INV-7 - Acme.pdf"},
    {"credit_note_in_german", 2, "de", "Acme", true, "{type} {number} - {client}",
        "Gutschrift INV-7 - Acme.pdf"},
    {"no_client_is_empty", 0, "en", nullptr, true, "{type} {number} - {client}",
        "Invoice INV-7.pdf"},
    {"unparsable_pattern_falls_back", 0, "en", "Acme", true, "{Number} {type}",
        "Invoice INV-7 - Acme.pdf"},
    {"issue_date_and_other_values", 0, "en", "Acme", true, "{date} {title} {business} {number}",
        "2025-01-15 Design work Studio Brell INV-7.pdf"},
    {"no_issue_date_uses_now", 0, "en", "Acme", false, "{yyyy}{mm}{dd}-{number}",
        "20250307-INV-7.pdf"},
};

class PDFExportFileName : public ::testing::TestWithParam<NameRow>
{
};

} // namespace

TEST_P(PDFExportFileName, names_documents)
{
    const NameRow &row = GetParam();
    PrintStore store;
    store.business().setName(QStringLiteral("Studio Brell"));
    store.business().setFileNameFormat(QString::fromUtf8(row.pattern));
    auto *document = store.insert<Document>();
    document->setKindRaw(row.kindRaw);
    document->setLanguageCode(QString::fromUtf8(row.language));
    document->setNumber(QStringLiteral("INV-7"));
    document->setTitle(QStringLiteral("Design work"));
    document->setIssueDate(
        row.hasIssueDate ? std::optional(PrintStore::day(2025, 1, 15)) : std::nullopt);
    if (row.client) {
        auto *client = store.insert<Client>();
        client->setName(QString::fromUtf8(row.client));
        document->setClient(client);
    }

    const QString name
        = PDFExport::fileName(*document, store.business(), kNow, PrintStore::berlin());

    EXPECT_EQ(name, QString::fromUtf8(row.expected));
}

// The row's name becomes part of the test's name, so it must be unique in the table and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, PDFExportFileName, ::testing::ValuesIn(kNames),
    [](const auto &info) { return std::string(info.param.name); });

TEST(PDFExportReminderFileName, uses_the_level_label_and_today)
{
    PrintStore store;
    store.business().setFileNameFormat(QStringLiteral("{type} {number} {date}"));
    auto *invoice = store.insert<Document>();
    invoice->setLanguageCode(QStringLiteral("en"));
    invoice->setNumber(QStringLiteral("INV-7"));
    // The {date} of a reminder is kNow and not this day: the expected names have 2025-03-07.
    invoice->setIssueDate(PrintStore::day(2025, 1, 15));
    const std::pair<ReminderLevel, QString> expected[] = {
        {ReminderLevel::first, QStringLiteral("Payment Reminder INV-7 2025-03-07.pdf")},
        {ReminderLevel::second, QStringLiteral("Second Reminder INV-7 2025-03-07.pdf")},
        {ReminderLevel::final, QStringLiteral("Final Notice INV-7 2025-03-07.pdf")},
    };

    for (const auto &[level, name] : expected) {
        EXPECT_EQ(PDFExport::reminderFileName(
                      *invoice, level, store.business(), kNow, PrintStore::berlin()),
            name);
    }
}

// A file written and synced, on a slow disk or a share that stops answering, must not hold the
// window: the write waits on a thread of its own, and what it throws reaches the caller whole.
TEST(PDFExportWriteNew, a_slow_sync_holds_the_write_not_the_caller_and_failures_come_back)
{
    QTemporaryDir folder;
    QSemaphore held;
    std::atomic<QThread *> syncThread = nullptr;
    const FileWrites::FolderSync previous
        = FileWrites::replaceFolderSync([&](const QString &) {
              syncThread = QThread::currentThread();
              // On the caller's thread the sync would hold it here: it gives up rather than hang.
              return held.tryAcquire(1, 5'000) ? 0 : EIO;
          });
    // Declared after held and syncThread and so destroyed before them: the replaced sync, which
    // refers to both, is out of use by the time they go.
    const auto restore = qScopeGuard([&] { FileWrites::replaceFolderSync(previous); });
    bool callerWentOn = false;
    bool written = false;
    QString path;
    // Needs a name of its own: the coroutine reaches its captures through this lambda object,
    // which must live until the write has finished. A temporary would be gone at the end of the
    // calling statement, with the write still waiting.
    auto write = [&]() -> QCoro::Task<> {
        path = co_await PDFExport::writeNew("%PDF-1.7 bytes", folder.path(), QStringLiteral("a.pdf"));
        written = true;
    };

    // A QCoro task runs at once up to its first suspension. If the sync ran on this thread, the
    // call would return only after the 5 s the sync waits.
    QCoro::Task<> writing = write();
    QTimer::singleShot(0, [&] { callerWentOn = true; });
    const QDeadlineTimer deadline(10'000);
    while (!callerWentOn && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_FALSE(written);
    held.release();
    while (!written && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);

    EXPECT_TRUE(callerWentOn) << "the caller waited for the folder's sync";
    ASSERT_TRUE(written);
    EXPECT_NE(syncThread.load(), QThread::currentThread());
    EXPECT_EQ(path, QDir(folder.path()).filePath(QStringLiteral("a.pdf")));
    EXPECT_EQ(contentOfPDFExport(path), "%PDF-1.7 bytes");

    // The subfolder was never created, so the write has nowhere to go. The error must arrive at
    // the co_await as a FileError; if nothing were thrown, the message would lack the file's name
    // and the check below would fail.
    auto failure = [&]() -> QCoro::Task<QString> {
        try {
            co_await PDFExport::writeNew(
                "x", folder.filePath(QStringLiteral("missing")), QStringLiteral("b.pdf"));
        } catch (const PDFExport::FileError &error) {
            co_return error.message();
        }
        co_return QString();
    };
    const QString message = QCoro::waitFor(failure());
    EXPECT_TRUE(message.contains(u"b.pdf")) << message.toStdString();
}

// The whole road: records of a store, the page, the engine, the finished file on disk.
class PDFExportRender : public ::testing::Test
{
protected:
    // An English invoice INV-7 for Acme, with no line items and no paper size set here; the tests
    // change what they need through document and store.
    PDFExportRender()
    {
        store.business().setName(QStringLiteral("Studio Brell"));
        store.business().setCountryCode(QStringLiteral("DE"));
        document = store.insert<Document>();
        document->setLanguageCode(QStringLiteral("en"));
        document->setNumber(QStringLiteral("INV-7"));
        document->setIssueDate(PrintStore::day(2025, 1, 15));
        auto *client = store.insert<Client>();
        client->setName(QStringLiteral("Acme"));
        document->setClient(client);
    }

    // One renderer for all tests of the fixture, created by the first that asks and kept until the
    // program ends, whereas store and folder are new for each test.
    static PDFRenderer &renderer()
    {
        static PDFRenderer instance;
        return instance;
    }

    PrintStore store;
    Document *document = nullptr;
    QTemporaryDir folder;
};

TEST_F(PDFExportRender, writes_a_pdf_with_page_size_and_metadata)
{
    const auto outcome = PdfTesting::await(
        PDFExport::write(*document, store.business(), folder.path(), renderer()));

    ASSERT_TRUE(outcome.value) << outcome.failure.toStdString();
    EXPECT_EQ(
        *outcome.value, QDir(folder.path()).filePath(QStringLiteral("Invoice INV-7 - Acme.pdf")));
    const QByteArray pdf = contentOfPDFExport(*outcome.value);
    const std::vector<QSizeF> sizes = PdfInspection::pageSizes(pdf);
    ASSERT_EQ(sizes.size(), 1u);
    // A4 in points: 210 mm / 25.4 * 72 is 595.28, and 297 mm gives 841.89.
    EXPECT_NEAR(sizes[0].width(), 595.28, 0.5);
    EXPECT_NEAR(sizes[0].height(), 841.89, 0.5);
    EXPECT_EQ(PdfInspection::infoEntry(pdf, "/Title"), QStringLiteral("Invoice INV-7"));
    EXPECT_EQ(PdfInspection::infoEntry(pdf, "/Author"), QStringLiteral("Studio Brell"));
    EXPECT_EQ(PdfInspection::infoEntry(pdf, "/Creator"), QStringLiteral("Quillmoor"));
    EXPECT_TRUE(PdfInspection::pageText(pdf, 0).contains(QStringLiteral("Acme")));
}

TEST_F(PDFExportRender, reminder_letters_on_letter_paper)
{
    store.business().setPaperSize(QStringLiteral("letter"));
    const ReminderDetails details {ReminderLevel::final, 500, PrintStore::day(2025, 3, 21)};

    const auto outcome = PdfTesting::await(PDFExport::renderReminder(
        *document, details, store.business(), PrintStore::day(2025, 3, 7), renderer()));

    ASSERT_TRUE(outcome.value) << outcome.failure.toStdString();
    const std::vector<QSizeF> sizes = PdfInspection::pageSizes(*outcome.value);
    ASSERT_FALSE(sizes.empty());
    // Letter is 8.5 by 11 inches, which at 72 points an inch is 612 by 792.
    EXPECT_NEAR(sizes[0].width(), 612.0, 0.5);
    EXPECT_NEAR(sizes[0].height(), 792.0, 0.5);
    EXPECT_EQ(
        PdfInspection::infoEntry(*outcome.value, "/Title"), QStringLiteral("Final Notice INV-7"));
}

TEST_F(PDFExportRender, every_font_of_a_three_page_document_has_its_font_file)
{
    // Three pages in German: the page labels too ("Seite 2 von 3") come with their face.
    document->setLanguageCode(QStringLiteral("de"));
    // Sixty rows take three pages in this layout, so a change of row height or margins can break
    // the page count below. Each is 1000 thousandths, a quantity of one, at 10000 minor units,
    // which is 100.00 in a currency with two decimals.
    for (int index = 0; index < 60; ++index) {
        auto *line = store.insert<LineItem>();
        line->setTitle(QStringLiteral("Arbeitspaket %1").arg(index + 1));
        line->setQuantityThousandths(1000);
        line->setUnitPriceMinorUnits(10000);
        line->setDocument(document);
    }

    const auto outcome
        = PdfTesting::await(PDFExport::render(*document, store.business(), renderer()));

    ASSERT_TRUE(outcome.value) << outcome.failure.toStdString();
    ASSERT_EQ(PdfInspection::pageSizes(*outcome.value).size(), 3u);
    EXPECT_TRUE(PdfInspection::pageText(*outcome.value, 2).contains(u"Seite 3 von 3"));
    EXPECT_EQ(PdfInspection::fontsWithoutFile(*outcome.value), QStringList());
    // Each is a subset, named with its tag as checks of the file expect.
    static const QRegularExpression subset(QStringLiteral("^[A-Z]{6}\\+"));
    for (const QString &name : PdfInspection::fontNames(*outcome.value))
        EXPECT_TRUE(subset.match(name).hasMatch()) << name.toStdString();
}

namespace {

// The pixels inside `bounds` (points) of the first page drawn at two pixels a point that
// `counts`.
int pixelsWithin(const QByteArray &pdf, const QRectF &bounds,
    const std::function<bool(const QColor &)> &counts)
{
    // A4 is 595.28 points wide, and twice that rounds up to 1191 pixels; for other paper the
    // factor 2 below would not fit. A failed drawing leaves a null image in which no pixel is
    // valid, so the count is 0 and the callers' minimums fail.
    const std::optional<QByteArray> png = PDFPreviewImage::png(pdf, 1191);
    const QImage page = png ? QImage::fromData(*png) : QImage();
    // Rounds outwards to whole pixels. The last row and column of a QRect belong to it, so the
    // loops include them.
    const QRect area = QRectF(bounds.topLeft() * 2, bounds.size() * 2).toAlignedRect();
    int counted = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x)
            counted += page.valid(x, y) && counts(page.pixelColor(x, y));
    }
    return counted;
}

// Counts pixels darker than middle grey, on a scale from 0 for black to 255 for white, so paper
// and the faint edges of letters stay out.
int inkWithin(const QByteArray &pdf, const QRectF &bounds)
{
    return pixelsWithin(pdf, bounds, [](const QColor &pixel) { return qGray(pixel.rgb()) < 128; });
}

// Black, grey and white have no saturation and are left out. The lower bound on value drops
// near-black pixels, where a slight tint already gives a high saturation.
int colourWithin(const QByteArray &pdf, const QRectF &bounds)
{
    return pixelsWithin(pdf, bounds,
        [](const QColor &pixel) { return pixel.hsvSaturation() > 80 && pixel.value() > 60; });
}


} // namespace

// The web engine prints a letter no installed font has as blank space: without a Korean font the
// export names the client's name instead of writing a file; with the packaged fonts it is drawn.
TEST_F(PDFExportRender, a_name_no_installed_font_can_draw_is_named_and_with_the_fonts_drawn)
{
    const QString name = QStringLiteral("주식회사 한빛디자인");
    document->client()->setName(name);
    // Says no for U+AC00 to U+D7A3, the composed Hangul syllables, and yes for everything else, as
    // on a system without a Korean font.
    FontCoverage::has() = [](char32_t character) {
        return !(character >= 0xac00 && character <= 0xd7a3);
    };
    auto restore = qScopeGuard([] { FontCoverage::has() = {}; });

    const auto refused = PdfTesting::await(
        PDFExport::write(*document, store.business(), folder.path(), renderer()));

    EXPECT_FALSE(refused.value);
    EXPECT_TRUE(refused.failure.startsWith(u"Hangul letters in “주식회사 한빛디자인” can't be printed"))
        << refused.failure.toStdString();
    EXPECT_TRUE(QDir(folder.path()).isEmpty(QDir::Files));

    // The second half needs the answer of the real fonts, so the reset is made here and the guard
    // has nothing left to do.
    restore.dismiss();
    FontCoverage::has() = {};
    const auto drawn
        = PdfTesting::await(PDFExport::render(*document, store.business(), renderer()));

    ASSERT_TRUE(drawn.value) << drawn.failure.toStdString();
    const std::optional<QRectF> bounds = PdfInspection::textBounds(*drawn.value, 0, name);
    ASSERT_TRUE(bounds);
    // The box is found from the PDF's text; only dark pixels inside it show that the letters were
    // drawn.
    EXPECT_GT(inkWithin(*drawn.value, *bounds), 40) << "blank where the name is";
}

// Emoji come in colour from the emoji font the app brings; without it each was refused.
TEST_F(PDFExportRender, emoji_print_in_colour_with_the_packaged_fonts)
{
    // Three ways an emoji is built: a single code point, two emoji tied by a zero-width joiner,
    // and a flag made of two regional indicators.
    for (const QString emoji : {QStringLiteral("🎉"), QStringLiteral("👩‍💻"), QStringLiteral("🇩🇪")}) {
        SCOPED_TRACE(emoji.toStdString());
        // The words on both sides mark where the emoji is, so its place is found without searching
        // the PDF for the emoji itself.
        document->client()->setName(QStringLiteral("Ann ") + emoji + QStringLiteral(" Pay"));

        const auto drawn
            = PdfTesting::await(PDFExport::render(*document, store.business(), renderer()));

        ASSERT_TRUE(drawn.value) << drawn.failure.toStdString();
        const std::optional<QRectF> before = PdfInspection::textBounds(*drawn.value, 0, u"Ann"_qs);
        const std::optional<QRectF> after = PdfInspection::textBounds(*drawn.value, 0, u"Pay"_qs);
        ASSERT_TRUE(before && after);
        const QRectF between(QPointF(before->right(), before->top()),
            QPointF(after->left(), std::max(before->bottom(), after->bottom())));
        EXPECT_GT(colourWithin(*drawn.value, between), 20) << "no emoji between the words";
    }
}

