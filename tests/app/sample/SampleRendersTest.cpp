/*
 * Checks the sample renderer from outside, through the files it leaves in a temporary folder and
 * the documents it hands to two injected render functions. The fakes note what they were given and
 * how many PDFs were on disk, then return a finished or a failed coroutine. QCoro::waitFor turns
 * each task into a plain value, so a test reads the folder and the recorded calls only after the
 * run has ended. A call's position in the record is the position of its name in the list of
 * renders, which is how an expectation finds its render.
 */
#include "app/sample/SampleRendering.h"

#include "core/model/Document.h"
#include "core/print/TemplateSettings.h"
#include "tests/app/sample/SampleTesting.h"
#include "tests/support/BlankPdfs.h"
#include "ui/pdf/PDFRenderer.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

namespace {

// The bytes are taken by value because a coroutine keeps its parameters in its own frame, where
// they stay valid however late the task is awaited.
QCoro::Task<QByteArray> readyPdf(QByteArray bytes)
{
    co_return bytes;
}

// The exception is kept in the task and comes out where the task is awaited, not where this
// function is called.
QCoro::Task<QByteArray> failedRender()
{
    throw PDFRenderer::Failure::printing();
    // Never reached, yet it is what makes the function a coroutine; without it the throw would
    // leave through the plain call and there would be no task to await.
    co_return QByteArray();
}

// Includes folders and hidden files, so comparing a whole list also catches unexpected leftovers.
// A missing folder gives an empty list, just as an empty one does.
QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

QString textOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// What a fake renderer saw of one render as it started.
struct SeenRender
{
    QString design;
    QString language;
    QString currency;
    DocumentKind kind;
    QString number;
    QString title;
    QString intro;
    // Whether the service period ends by the issue date's day.
    bool periodEndsByIssue;
    // Empty when the document renderer was called, set when the reminder renderer was.
    std::optional<ReminderDetails> reminder;
    int pdfsBefore;
};

// Renderers that record each call and answer a one-page PDF, or throw for the calls in
// `failing` (counted from 0).
class FakeRenderers
{
public:
    // `folder` has to be the one the renders go to, or `pdfsBefore` counts the wrong files.
    FakeRenderers(QString folder, QList<int> failing = {})
        : m_folder(std::move(folder))
        , m_failing(std::move(failing))
    {}

    SampleRendering::Renderers renderers()
    {
        // Both functions capture `this`, so the object must stay alive and in place until the run
        // has finished.
        return {[this](const Document &document, const Business &business) {
                    return seen(document, business, std::nullopt);
                },
            [this](const Document &invoice, const ReminderDetails &details,
                const Business &business, const QDateTime &) {
                return seen(invoice, business, details);
            }};
    }

    QList<SeenRender> calls;

private:
    // Not a coroutine itself: it records the call at once and then passes on a task made by one of
    // the two helpers.
    QCoro::Task<QByteArray> seen(const Document &document, const Business &business,
        const std::optional<ReminderDetails> &details)
    {
        const int pdfs = int(QDir(m_folder).entryList({QStringLiteral("*.pdf")}).size());
        // The values follow the field order of SeenRender. A document without a delivery end or an
        // issue date counts as ending in time, and so do two moments on the same day, since days
        // are compared and not times.
        calls.append({rawValue(TemplateSettings::read(business).design),
            rawValue(document.language()), document.currencyCode(), document.kind(),
            document.number(), document.title(), document.introText(),
            !document.deliveryEnd() || !document.issueDate()
                || DayCalendar::system().day(*document.deliveryEnd())
                    <= DayCalendar::system().day(*document.issueDate()),
            details, pdfs});
        // The call was appended just above, so its index is size - 1: with {2, 36} the third and
        // the thirty-seventh call throw.
        if (m_failing.contains(int(calls.size()) - 1))
            return failedRender();
        return readyPdf(pdfWithPages(1));
    }

    QString m_folder;
    QList<int> m_failing;
};

class SampleRenders : public ::testing::Test
{
protected:
    // Blocks until the whole run is done. The result is empty when every render worked, otherwise
    // a sentence that tells the problem.
    QString renderAll(FakeRenderers &fake, std::optional<QString> currency = std::nullopt)
    {
        return QCoro::waitFor(SampleRendering::renderAll(
            folder, sample.business, std::move(currency), fake.renderers()));
    }

    SampleStore sample;
    // Must be declared before `folder`, whose initialiser takes its path from here.
    QTemporaryDir scratch;
    // Its parents do not exist yet.
    QString folder = scratch.filePath(QStringLiteral("renders/of/today"));
};

} // namespace

// Other tests look renders up by index, so the order matters: 0 to 29 pair a design with one of
// six languages. Index 6 starts the second design, and 29 = 4 * 6 + 5 ends the fifth.
TEST(SampleRenderNames, are_the_37_renders_in_their_order)
{
    const QStringList names = SampleRendering::renderNames();

    ASSERT_EQ(names.size(), 37);
    EXPECT_EQ(names.mid(0, 7),
        QStringList({"classic-en", "classic-de", "classic-fr", "classic-es", "classic-nl",
            "classic-it", "modern-en"}));
    EXPECT_EQ(names.at(29), "compact-it");
    EXPECT_EQ(names.mid(30),
        QStringList({"long-classic-en", "quote-modern-en", "partly-paid-classic-de",
            "reminder2-classic-de", "partly-paid-bold-de", "reminder2-bold-de",
            "reminder1-classic-en"}));
}

// The order is proved by the count each call took: call 0 must see no PDF and call 36 the 36
// before it. A render started before the previous one was written would see too few.
TEST_F(SampleRenders, write_every_render_in_order_each_before_the_next_starts)
{
    FakeRenderers fake(folder);

    EXPECT_EQ(renderAll(fake, QStringLiteral("CHF")), QString());

    QStringList expected;
    for (const QString &name : SampleRendering::renderNames())
        expected << name + ".pdf" << name + "-p1.png";
    // Gives the order `entries` returns: "classic-de-p1.png" comes before "classic-de.pdf" because
    // '-' sorts before '.'.
    expected.sort();
    EXPECT_EQ(entries(folder), expected);
    ASSERT_EQ(fake.calls.size(), 37);
    for (int i = 0; i < fake.calls.size(); ++i)
        EXPECT_EQ(fake.calls.at(i).pdfsBefore, i) << i;

    const QStringList names = SampleRendering::renderNames();
    // The last seven names carry more than a design and a language, so only the first 30 can be
    // put together this way.
    for (int i = 0; i < 30; ++i) {
        SCOPED_TRACE(names.at(i).toStdString());
        EXPECT_EQ(fake.calls.at(i).design + '-' + fake.calls.at(i).language, names.at(i));
        EXPECT_EQ(fake.calls.at(i).currency, "CHF");
    }
    const QImage picture(QDir(folder).filePath(QStringLiteral("classic-de-p1.png")));
    // An image that failed to load has the size 0 x 0, so this also shows that the PNG can be
    // read.
    EXPECT_EQ(picture.size(), SampleRendering::renderPictureSize);
}

TEST_F(SampleRenders, every_sample_takes_the_currency_option_and_speaks_its_language)
{
    FakeRenderers fake(folder);
    ASSERT_EQ(renderAll(fake, QStringLiteral("CHF")), QString());
    ASSERT_EQ(fake.calls.size(), 37);
    const QStringList names = SampleRendering::renderNames();
    for (int i = 0; i < fake.calls.size(); ++i) {
        EXPECT_EQ(fake.calls.at(i).currency, "CHF") << names.at(i).toStdString();
        EXPECT_TRUE(fake.calls.at(i).periodEndsByIssue) << names.at(i).toStdString();
    }

    const SeenRender &longSample = fake.calls.at(30);
    EXPECT_EQ(longSample.language, "en");
    EXPECT_EQ(longSample.design, "classic");

    // Made as a quote, so numbered as one; in English, as its name says.
    const SeenRender &quote = fake.calls.at(31);
    EXPECT_EQ(quote.kind, DocumentKind::quote);
    EXPECT_TRUE(quote.number.startsWith(QStringLiteral("Q-"))) << quote.number.toStdString();
    EXPECT_EQ(quote.title, "Brand refresh");
    EXPECT_EQ(quote.language, "en");
    EXPECT_TRUE(quote.intro.startsWith("Thank you")) << quote.intro.toStdString();
    EXPECT_EQ(quote.design, "modern");
    EXPECT_TRUE(fake.calls.at(0).number.startsWith(QStringLiteral("INV-")));

    struct Overdue
    {
        const char *design;
        const char *language;
        // Empty for the renders that show the invoice without a reminder; `fee` is then not looked
        // at.
        std::optional<ReminderLevel> level;
        int64_t fee;
        const char *intro;
    };
    const Overdue overdue[] = {
        {"classic", "de", std::nullopt, 0, "Vielen Dank"},
        {"classic", "de", ReminderLevel::second, 500, "Vielen Dank"},
        {"bold", "de", std::nullopt, 0, "Vielen Dank"},
        {"bold", "de", ReminderLevel::second, 500, "Vielen Dank"},
        {"classic", "en", ReminderLevel::first, 0, "Thank you"},
    };
    // Row i belongs to call 32 + i, so the five rows cover calls 32 to 36, the end of the list.
    for (int i = 0; i < int(std::size(overdue)); ++i) {
        const Overdue &row = overdue[i];
        const SeenRender &call = fake.calls.at(32 + i);
        SCOPED_TRACE(names.at(32 + i).toStdString());
        EXPECT_EQ(call.kind, DocumentKind::invoice);
        EXPECT_EQ(call.design, row.design);
        EXPECT_EQ(call.language, row.language);
        EXPECT_TRUE(call.intro.startsWith(QString::fromUtf8(row.intro))) << call.intro.toStdString();
        EXPECT_EQ(call.reminder.has_value(), row.level.has_value());
        // The check above doesn't stop the test, so both must hold a value before either is read.
        if (call.reminder && row.level) {
            EXPECT_EQ(call.reminder->level, *row.level);
            EXPECT_EQ(call.reminder->fee, row.fee);
            EXPECT_GT(call.reminder->payBy, QDateTime::currentDateTimeUtc().addDays(6));
        }
    }

    // Without the option every sample keeps the builder's currency.
    FakeRenderers plain(scratch.filePath(QStringLiteral("plain")));
    // Runs on the same business as the CHF run, so the option must not outlast the run it was
    // given to.
    ASSERT_EQ(QCoro::waitFor(SampleRendering::renderAll(scratch.filePath(QStringLiteral("plain")),
                  sample.business, std::nullopt, plain.renderers())),
        QString());
    for (const SeenRender &call : std::as_const(plain.calls))
        EXPECT_EQ(call.currency, "EUR");
}

// Index 2 goes through the document renderer and index 36 through the reminder renderer, so a
// failure is tried on both paths. 37 - 2 = 35 PDFs remain.
TEST_F(SampleRenders, a_failed_render_leaves_only_its_error_file_and_the_rest_go_on)
{
    FakeRenderers fake(folder, {2, 36});

    const QString problem = renderAll(fake);

    EXPECT_EQ(problem,
        QStringLiteral("2 of 37 sample renders failed; their .error.txt files in %1 say why.")
            .arg(folder));
    EXPECT_EQ(fake.calls.size(), 37);
    const QStringList files = entries(folder);
    // The filter matches any part of a name, so a PDF or picture left behind for this render would
    // show up too.
    EXPECT_EQ(files.filter(QStringLiteral("classic-fr")), QStringList {"classic-fr.error.txt"});
    EXPECT_EQ(files.filter(QStringLiteral("reminder1-classic-en")),
        QStringList {"reminder1-classic-en.error.txt"});
    EXPECT_EQ(files.filter(QStringLiteral(".error.txt")).size(), 2);
    EXPECT_EQ(files.filter(QStringLiteral(".pdf")).size(), 35);
    EXPECT_EQ(textOf(QDir(folder).filePath(QStringLiteral("classic-fr.error.txt"))),
        PDFRenderer::Failure::printing().message());
}

TEST_F(SampleRenders, nothing_is_rendered_without_a_folder_or_a_business)
{
    FakeRenderers fake(folder);
    QFile blocker(scratch.filePath(QStringLiteral("file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The path leads through a plain file, so no folder can be made below it.
    const QString unmakeable = scratch.filePath(QStringLiteral("file/renders"));

    EXPECT_EQ(QCoro::waitFor(SampleRendering::renderAll(
                  unmakeable, sample.business, std::nullopt, fake.renderers())),
        QStringLiteral("Can't make the folder %1.").arg(unmakeable));
    EXPECT_EQ(QCoro::waitFor(
                  SampleRendering::renderAll(folder, nullptr, std::nullopt, fake.renderers())),
        QStringLiteral("There is no business record to render the samples for."));

    EXPECT_TRUE(fake.calls.isEmpty());
    // "renders" exists although the second run was refused: the folder is made before the business
    // is checked.
    EXPECT_EQ(entries(scratch.path()), QStringList({"file", "renders"}));
    EXPECT_TRUE(entries(folder).isEmpty());
    EXPECT_TRUE(sample.documents(DocumentKind::invoice).isEmpty());
}

TEST(SampleRenderWrite, pictures_follow_the_pdf_and_a_rerun_replaces_every_file)
{
    QTemporaryDir folder;
    const auto write = [&](const QByteArray &pdf) {
        return QCoro::waitFor(SampleRendering::write(
            QStringLiteral("long"), folder.path(), [pdf] { return readyPdf(pdf); }));
    };

    ASSERT_TRUE(write(pdfWithPages(1)));
    const QByteArray twoPages = pdfWithPages(2);
    // One page more than the first run, so the old PDF can't pass for the new one and a second
    // picture has to appear.
    ASSERT_TRUE(write(twoPages));

    EXPECT_EQ(entries(folder.path()), QStringList({"long-p1.png", "long-p2.png", "long.pdf"}));
    QFile pdf(folder.filePath(QStringLiteral("long.pdf")));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_EQ(pdf.readAll(), twoPages);
}

// The PDF is stored before any picture is made from it, so it stays even when it can't be opened.
// Pictures stop at the first one that fails: the first row has three pages, but no "n-p3.png" is
// expected.
TEST(SampleRenderWrite, a_failed_picture_keeps_the_pdf_and_adds_the_error_file)
{
    const struct
    {
        const char *name;
        QByteArray pdf;
        // Files the failure leaves besides the error file.
        QStringList kept;
    } rows[] = {
        // A folder in the way of the second page's picture.
        {"picture write", pdfWithPages(3), {"n-p1.png", "n-p2.png", "n.pdf"}},
        {"not a pdf", QByteArray("not a pdf"), {"n.pdf"}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        QTemporaryDir folder;
        // The inner folder keeps "n-p2.png" from being empty, so it can't simply be removed as an
        // empty folder to make room for the picture.
        ASSERT_TRUE(QDir(folder.path()).mkpath(QStringLiteral("n-p2.png/inside")));

        const QByteArray pdf = row.pdf;
        EXPECT_FALSE(QCoro::waitFor(SampleRendering::write(
            QStringLiteral("n"), folder.path(), [pdf] { return readyPdf(pdf); })));

        QStringList expected = row.kept;
        expected << "n.error.txt";
        // The blocking folder is there for both rows, but only the first row's `kept` names it.
        if (!expected.contains("n-p2.png"))
            expected << "n-p2.png";
        expected.sort();
        EXPECT_EQ(entries(folder.path()), expected);
        EXPECT_FALSE(textOf(folder.filePath(QStringLiteral("n.error.txt"))).isEmpty());
    }
}

// There are three outcomes: a code, an error, or neither when the option isn't given in its "="
// form. The first option decides, good or bad, so a later CHF doesn't rescue a first XYZ. In
// "--sample-currency==CHF" the value is "=CHF", which is not a known code.
TEST(SampleRenderCurrency, takes_the_first_option_upper_cased_when_the_code_is_known)
{
    const struct
    {
        QStringList arguments;
        std::optional<QString> code;
        bool error;
    } rows[] = {
        {{"quillmoor", "--render-samples", "x", "--sample-currency=CHF"}, "CHF", false},
        {{"--sample-currency=chf"}, "CHF", false},
        {{"--sample-currency="}, std::nullopt, true},
        {{"--sample-currency=XYZ"}, std::nullopt, true},
        {{"--sample-currency==CHF"}, std::nullopt, true},
        {{"--sample-currency=usd", "--sample-currency=CHF"}, "USD", false},
        {{"--sample-currency=XYZ", "--sample-currency=CHF"}, std::nullopt, true},
        {{"quillmoor", "--sample-currency", "CHF"}, std::nullopt, false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.arguments.join(' ').toStdString());
        const SampleRendering::CurrencyOption option
            = SampleRendering::currencyOption(row.arguments);
        EXPECT_EQ(option.code, row.code);
        EXPECT_EQ(!option.error.isEmpty(), row.error) << option.error.toStdString();
    }
    EXPECT_EQ(SampleRendering::currencyOption({"--sample-currency=XYZ"}).error,
        "--sample-currency: \"XYZ\" is not a known currency code.");
}
