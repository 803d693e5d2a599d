/*
 * Makes sample documents and renders them into a folder as PDFs with one PNG per page, leaving a
 * text file with the reason where a render fails. renderAll() builds the records, then changes
 * their language and the business's design between renders. Each render goes through write(),
 * which runs a maker, stores its bytes, draws the pages and turns an exception into a false
 * result. The records and the business are shared by the renders, so one render must finish before
 * the next change. renderNames() repeats the same sequence of names, and its size is the total in
 * renderAll()'s failure message.
 */
#include "app/sample/SampleRendering.h"

#include "core/documents/NumberingError.h"
#include "core/model/Business.h"
#include "core/model/Document.h"
#include "core/print/TemplateSettings.h"
#include "core/store/Context.h"
#include "core/store/StoreError.h"
#include "core/values/Currencies.h"
#include "core/values/FileWrites.h"
#include "ui/pdf/PDFExport.h"
#include "ui/pdf/PDFPreviewImage.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace SampleRendering {

namespace {

// The "=" belongs to the prefix, so a bare "--sample-currency" doesn't match and is passed over
// like an unrelated argument.
constexpr QLatin1StringView sampleCurrencyPrefix {"--sample-currency="};

// A failure of one render; message() goes into its error file.
class RenderFailure : public std::exception
{
public:
    explicit RenderFailure(QString message)
        : m_message(std::move(message))
        , m_what(m_message.toUtf8())
    {}
    [[nodiscard]] QString message() const { return m_message; }
    [[nodiscard]] const char *what() const noexcept override { return m_what.constData(); }

private:
    // Must stay declared before m_what, whose initialiser reads it: members are initialised in
    // declaration order.
    QString m_message;
    // what() hands out a pointer into these bytes, so they have to live as long as the exception;
    // a temporary conversion would leave the pointer dangling.
    QByteArray m_what;
};

// The PNGs of every page, each written as soon as it is drawn. Throws RenderFailure or
// FileWrites::Error.
void writePictures(const QByteArray &pdf, const QString &name, const QDir &folder)
{
    const PDFPreviewImage::Pages pages(pdf);
    // write() has already stored the PDF at this point, so it remains in the folder beside the
    // error file.
    if (!pages.isOpen())
        throw RenderFailure(QCoreApplication::translate("SampleRendering",
            "The PDF of %1 was written, but it can't be opened to draw its pages.")
                                .arg(name));
    // Indexes start at 0 but file names and messages count from 1: index 0 of "long-classic-en"
    // becomes "long-classic-en-p1.png". When a later page fails, the pictures before it stay on
    // disk.
    for (int index = 0; index < pages.count(); ++index) {
        const std::optional<QByteArray> png = pages.png(index, renderPictureSize);
        if (!png)
            throw RenderFailure(
                QCoreApplication::translate("SampleRendering", "Page %1 of %2 can't be drawn.")
                    .arg(index + 1)
                    .arg(name));
        FileWrites::replaceFile(*png, folder.filePath(QStringLiteral("%1-p%2.png").arg(name).arg(index + 1)));
    }
}

void writeErrorFile(const QString &message, const QString &name, const QDir &folder)
{
    try {
        FileWrites::replaceFile(
            message.toUtf8(), folder.filePath(name + QStringLiteral(".error.txt")));
    } catch (const FileWrites::Error &) {
        // Nothing is left to report it to; the render still counts as failed.
    }
}

// The sample documents renderAll() renders, each null until made.
struct RenderSubjects
{
    Document *sample = nullptr;
    Document *longSample = nullptr;
    Document *overdue = nullptr;
};

// The message of a builder's failure, or empty when `build` made its document.
QString builtSample(const std::function<Document *()> &build, Document *&document)
{
    try {
        // Assigned only after build() returns, so a throwing builder leaves `document` as it was.
        // Exceptions other than the two caught here pass on to the caller.
        document = build();
        if (!document)
            return QCoreApplication::translate(
                "SampleRendering", "A sample document could not be saved.");
        return {};
    } catch (const StoreError &error) {
        return error.message();
    } catch (const NumberingError &error) {
        return error.message();
    }
}

void setDesign(Business &business, TemplateDesign design)
{
    // The settings are read whole and written back whole so that only the design changes. The
    // change is on the business itself and holds for later renders until the next call.
    TemplateSettings settings = TemplateSettings::read(business);
    settings.design = design;
    TemplateSettings::write(business, settings);
}

QDateTime daysFromNow(int days)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // When the calendar gives no date, plain day addition on the UTC time takes over, so callers
    // always get a value.
    return DayCalendar::system().addingDays(days, now).value_or(now.addDays(days));
}

// The quote renderAll() renders: the sample's content for its client in English, made as a
// quote so that it is numbered as one; null when it could not be saved.
Document *quoteFor(const Document &sample, Context *context)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    Document *quote = makeSampleDocument(DocumentKind::quote, sample.client(), context, 3,
        currentVariant(), now);
    if (!quote)
        return nullptr;
    quote->setTitle(QStringLiteral("Brand refresh"));
    // Unlike daysFromNow(), this has no fallback: what the calendar returns is passed on as it is.
    quote->setValidUntil(DayCalendar::system().addingDays(30, now));
    quote->setLanguage(DocumentLanguage::english);
    // The sample already carries the currency asked for on the command line, so copying it here
    // spares the quote a pass through inCurrency().
    quote->setCurrencyCode(sample.currencyCode());
    return quote;
}

// Shared by renderNames() and renderAll(), which keeps the listed names and the written file names
// equal.
QString renderName(TemplateDesign design, const QString &language)
{
    return rawValue(design) + u'-' + language;
}

} // namespace

// The first argument with the prefix decides and later ones are not looked at. A code comes back
// with an empty message, a bad one as no code with a message, and an absent option as neither.
CurrencyOption currencyOption(const QStringList &arguments)
{
    for (const QString &argument : arguments) {
        if (!argument.startsWith(sampleCurrencyPrefix))
            continue;
        // Upper-cased before the lookup, so "--sample-currency=chf" is looked up, and returned, as
        // "CHF".
        const QString code = argument.mid(sampleCurrencyPrefix.size()).toUpper();
        if (code.isEmpty())
            return {std::nullopt,
                QCoreApplication::translate("SampleRendering",
                    "--sample-currency needs a currency code, as in --sample-currency=CHF.")};
        if (!Currencies::isKnown(code))
            return {std::nullopt,
                QCoreApplication::translate(
                    "SampleRendering", "--sample-currency: \"%1\" is not a known currency code.")
                    .arg(code)};
        return {code, {}};
    }
    return {};
}

// The parameters are taken by value because the coroutine can suspend at co_await; its frame then
// keeps them alive after the caller's temporaries are gone. True means that the PDF and the
// pictures of its pages were all written.
QCoro::Task<bool> write(QString name, QString folder, PDFMaker make)
{
    const QDir directory(folder);
    QString failure;
    // Handlers are tried in order, so std::exception has to come last: placed first, it would also
    // take RenderFailure, which derives from it, and the message() texts would go unused.
    try {
        const QByteArray pdf = co_await make();
        FileWrites::replaceFile(pdf, directory.filePath(name + QStringLiteral(".pdf")));
        writePictures(pdf, name, directory);
        co_return true;
    } catch (const PDFRenderer::Failure &error) {
        failure = error.message();
    } catch (const FileWrites::Error &error) {
        failure = error.message();
    } catch (const RenderFailure &error) {
        failure = error.message();
    } catch (const std::exception &error) {
        failure = QString::fromUtf8(error.what());
    }
    writeErrorFile(failure, name, directory);
    co_return false;
}

// The two functions are matched by position: the document renderer first, the reminder renderer
// second.
Renderers exportRenderers()
{
    return {[](const Document &document, const Business &business) {
                return PDFExport::render(document, business);
            },
        [](const Document &invoice, const ReminderDetails &details, const Business &business,
            const QDateTime &today) {
            return PDFExport::renderReminder(invoice, details, business, today);
        }};
}

// Lists the names in the order renderAll() renders them, and must change along with it. The count
// is designs times languages, plus 2, plus 2 for each of two designs, plus 1: three designs in two
// languages would give 6 + 2 + 4 + 1 = 13.
QStringList renderNames()
{
    QStringList names;
    for (const TemplateDesign design : allTemplateDesigns) {
        for (const DocumentLanguage language : allDocumentLanguages)
            names.append(renderName(design, rawValue(language)));
    }
    names << QStringLiteral("long-classic-en") << QStringLiteral("quote-modern-en");
    for (const TemplateDesign design : {TemplateDesign::classic, TemplateDesign::bold}) {
        names << QStringLiteral("partly-paid-%1-de").arg(rawValue(design))
              << QStringLiteral("reminder2-%1-de").arg(rawValue(design));
    }
    names << QStringLiteral("reminder1-classic-en");
    return names;
}

// Gives an empty string when every render succeeded, otherwise a message to show. `business` is a
// plain pointer used after each suspension, so it must outlive the task.
QCoro::Task<QString> renderAll(QString folder, Business *business,
    std::optional<QString> currency, Renderers renderers)
{
    const QString shownFolder = QFileInfo(folder).absoluteFilePath();
    // The second test makes sure that a folder really stands at the path before anything is
    // written to it.
    if (!QDir().mkpath(folder) || !QFileInfo(folder).isDir())
        co_return QCoreApplication::translate("SampleRendering", "Can't make the folder %1.")
            .arg(shownFolder);
    Context *const context = business ? business->managedObjectContext() : nullptr;
    if (!context)
        co_return QCoreApplication::translate(
            "SampleRendering", "There is no business record to render the samples for.");

    // The option's currency goes on every sample, as a user asking for it would expect.
    const auto inCurrency = [&currency](Document *document) {
        // A null document is handed through untouched, so that builtSample() can report it as not
        // saved.
        if (document && currency)
            document->setCurrencyCode(*currency);
        return document;
    };
    RenderSubjects subjects;
    QString problem = builtSample(
        [&] { return inCurrency(makeSample(*business, context, 3)); }, subjects.sample);
    // The long sample is tried only after the first one succeeded. Both must exist before the
    // first render, so a failure here ends the run with no render begun.
    if (problem.isEmpty()) {
        problem = builtSample(
            [&] { return inCurrency(makeSample(*business, context, 45)); }, subjects.longSample);
    }
    if (!problem.isEmpty())
        co_return QCoreApplication::translate(
            "SampleRendering", "The sample documents could not be made: %1")
            .arg(problem);

    int failed = 0;
    // The makers hold what they render by value: each outlives this step inside write().
    const auto renderDocument = [&](const QString &name, const Document *document) {
        // Only the pointers are copied, not the records. The maker sees the document and the
        // business as they are when it runs, which is why each render is awaited before the next
        // setter call.
        return write(name, folder, [renderers, document, business] {
            return renderers.document(*document, *business);
        });
    };
    const auto renderReminder = [&](const QString &name, const Document *invoice,
                                    ReminderLevel level, int64_t fee) {
        return write(name, folder, [renderers, invoice, business, level, fee] {
            // Taken when the maker runs, not when the lambda is created; the date passed in the
            // details lies 7 days ahead.
            const QDateTime today = QDateTime::currentDateTimeUtc();
            return renderers.reminder(*invoice, {level, fee, daysFromNow(7)}, *business, today);
        });
    };

    // Each await goes into a named local: GCC 12 mishandles co_await inside larger expressions.
    bool written = true;
    for (const TemplateDesign design : allTemplateDesigns) {
        setDesign(*business, design);
        for (const DocumentLanguage language : allDocumentLanguages) {
            // One record serves all languages, so its language and texts are set again before each
            // render.
            subjects.sample->setLanguage(language);
            translateSample(*subjects.sample, language);
            written = co_await renderDocument(
                renderName(design, rawValue(language)), subjects.sample);
            // A failed render is only counted; the loop goes on with the remaining ones.
            failed += written ? 0 : 1;
        }
    }

    // The loop above left its last design on the business, so the design has to be set again here.
    setDesign(*business, TemplateDesign::classic);
    subjects.longSample->setLanguage(DocumentLanguage::english);
    written = co_await renderDocument(QStringLiteral("long-classic-en"), subjects.longSample);
    failed += written ? 0 : 1;

    // The builder's message is dropped: a missing quote costs one render instead of ending the
    // run. The branch without a quote writes the error file itself, since write() is never
    // reached, and counts as one failure.
    Document *quote = nullptr;
    (void)builtSample([&] { return quoteFor(*subjects.sample, context); }, quote);
    setDesign(*business, TemplateDesign::modern);
    if (quote) {
        written = co_await renderDocument(QStringLiteral("quote-modern-en"), quote);
    } else {
        writeErrorFile(QCoreApplication::translate(
                           "SampleRendering", "The sample quote could not be made."),
            QStringLiteral("quote-modern-en"), QDir(folder));
        written = false;
    }
    failed += written ? 0 : 1;

    // Failing here returns at once with this message in place of the count of failures; files
    // already written stay.
    problem = builtSample(
        [&] { return inCurrency(makeOverdue(*business, context)); }, subjects.overdue);
    if (!problem.isEmpty())
        co_return QCoreApplication::translate(
            "SampleRendering", "The overdue sample invoice could not be made: %1")
            .arg(problem);
    // These renders use the language makeOverdue() gave the invoice, so they have to come before
    // the switch to English below.
    for (const TemplateDesign design : {TemplateDesign::classic, TemplateDesign::bold}) {
        setDesign(*business, design);
        written = co_await renderDocument(
            QStringLiteral("partly-paid-%1-de").arg(rawValue(design)), subjects.overdue);
        failed += written ? 0 : 1;
        written = co_await renderReminder(QStringLiteral("reminder2-%1-de").arg(rawValue(design)),
            subjects.overdue, ReminderLevel::second, 500);
        failed += written ? 0 : 1;
    }

    // The loop ended on bold, hence the return to classic for the last reminder.
    setDesign(*business, TemplateDesign::classic);
    subjects.overdue->setLanguage(DocumentLanguage::english);
    translateSample(*subjects.overdue, DocumentLanguage::english);
    written = co_await renderReminder(
        QStringLiteral("reminder1-classic-en"), subjects.overdue, ReminderLevel::first, 0);
    failed += written ? 0 : 1;

    if (failed == 0)
        co_return QString();
    // With 2 failures among 13 names the text starts "2 of 13". The total comes from
    // renderNames(), so a render added above but not there would make it wrong.
    co_return QCoreApplication::translate("SampleRendering",
        "%1 of %2 sample renders failed; their .error.txt files in %3 say why.")
        .arg(failed)
        .arg(renderNames().size())
        .arg(shownFolder);
}

} // namespace SampleRendering
