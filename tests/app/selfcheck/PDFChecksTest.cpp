/*
 * Runs the PDF self-checks over real renders of sample invoices and over made-up inputs. One
 * fixture renders invoices from a store with a fixed clock and either calls single helpers or runs
 * the whole family, then looks at the recorded checks and at what was left in the store and on
 * disk. Two others show the Templates settings tab, once with real previews and once with blank
 * ones. Plain tests cover the text and widget searches. The list of checks and the screenshots
 * folder are global state, so tests have to reset what they touch.
 */
#include "app/selfcheck/SelfCheckPDF.h"

#include "app/sample/SampleRendering.h"
#include "core/documents/DocumentSession.h"
#include "core/documents/PaymentQR.h"
#include "core/documents/Payments.h"
#include "core/documents/StatusAction.h"
#include "core/model/Business.h"
#include "core/model/Client.h"
#include "core/model/Document.h"
#include "core/model/LineItem.h"
#include "core/print/TemplateSettings.h"
#include "tests/app/selfcheck/SelfCheckTesting.h"
#include "tests/core/documents/DocumentTesting.h"
#include "tests/support/BlankPdfs.h"
#include "tests/support/ManualTimer.h"
#include "tests/ui/pdf/PdfTesting.h"
#include "ui/models/documents/DocumentsModel.h"
#include "ui/models/settings/TemplateSettingsModel.h"
#include "ui/pdf/PDFExport.h"
#include "ui/views/pdf/PDFView.h"
#include "ui/views/settings/TemplateSettingsView.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QLocale>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

#include <gtest/gtest.h>

#include <qcoro/qcorotask.h>

namespace {

// The sample studio's German invoices in euros, paid to its IBAN, on an in-memory store.
class SelfCheckPDFRenders : public ::testing::Test
{
protected:
    // The member initialisers have run by now, so this also saves anything that fetching the
    // business left pending.
    SelfCheckPDFRenders()
    {
        SelfCheck::clearChecks();
        context->save();
    }
    // The screenshots folder is reset too, because a test may have pointed it at a temporary
    // folder that is gone once the test ends.
    ~SelfCheckPDFRenders() override
    {
        SelfCheck::clearChecks();
        SelfCheck::setScreenshotsFolder({});
    }

    // Clock and calendar are the fixture's fixed ones, so the dates don't depend on the day of the
    // run. The tests below rely on 3 lines fitting one page and 30 lines taking two.
    Document *invoice(int lines)
    {
        return SampleRendering::makeSample(
            *business, context, lines, SampleRendering::Variant::german, now, calendar);
    }

    // The PDF family over the store without windows.
    void runFamily()
    {
        // The model reads the time through the lambda, so the family sees the same moment as the
        // sample invoices.
        DocumentsModel documents(context, business, nullptr, [this] { return now; }, calendar,
            std::make_unique<ManualTimer>());
        SelfCheck::Subjects subjects;
        subjects.business = business;
        subjects.documents = &documents;
        QCoro::waitFor(SelfCheck::checkPDFs(subjects));
    }

    // The order of these members matters: the context comes from the store and the business from
    // the context, and members are initialised in the order they are declared.
    DocumentStore store;
    Context *context = store.context();
    Business *business = Business::current(context, QLocale(QStringLiteral("de_DE")));
    DayCalendar calendar = DocumentTesting::berlinCalendar();
    QDateTime now = DocumentTesting::at(2026, 6, 15, 10, 30);
};

// The text of one page, to show where the printed code sits.
QString pdfPageText(const QByteArray &pdf, int page)
{
    // Declared before the document so that it is destroyed after it, since the document reads from
    // this buffer.
    QBuffer buffer;
    buffer.setData(pdf);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument document;
    document.load(&buffer);
    // Pages count from 0, and a page past the end gives an empty string, as does a PDF that didn't
    // load.
    return page < document.pageCount() ? document.getAllText(page).text() : QString();
}

TEST_F(SelfCheckPDFRenders, the_payment_code_is_read_off_page_one_only)
{
    struct Row
    {
        const char *name;
        int lines;
        bool paid;
        bool read;
    };
    const Row rows[] = {
        {"an open invoice", 3, false, true},
        {"a paid invoice", 3, true, false},
        {"a long invoice with its code on page 2", 30, false, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        Document *document = invoice(row.lines);
        ASSERT_TRUE(document);
        if (row.paid) {
            // Paying the full total leaves nothing open, which is why no code is expected in this
            // row.
            Payments::recordPayment(*document, document->cachedTotalMinorUnits(), now,
                PaymentMethod::bankTransfer, {});
        }
        const auto rendered = PdfTesting::await(PDFExport::render(*document, *business));
        ASSERT_TRUE(rendered.value) << rendered.failure.toStdString();
        const std::optional<SelfCheckPdfReader> pdf
            = SelfCheck::openRenderedPDF(*rendered.value, QString::fromUtf8(row.name));
        ASSERT_TRUE(pdf);
        // Shows that the long invoice does print its code's caption, on the second page (index 1).
        // The empty scan below then means that only page one was read, not that the code is
        // missing.
        if (row.lines > 3) {
            ASSERT_EQ(pdf->pageCount(), 2);
            ASSERT_TRUE(pdfPageText(*rendered.value, 1).contains(u"Zum Bezahlen scannen"));
        }

        const std::optional<QString> code = SelfCheck::scanQR(*pdf);

        // A payload exists in every row, the paid one included, so an empty scan can't be blamed
        // on an invoice that has none to print.
        const std::optional<QString> payload = PaymentQR::payload(*document, *business);
        ASSERT_TRUE(payload);
        EXPECT_EQ(code, row.read ? payload : std::nullopt);
    }
    // Opening and scanning record a check only on failure, and a scan that finds no code isn't
    // one.
    EXPECT_TRUE(SelfCheck::checks().isEmpty());
}

TEST_F(SelfCheckPDFRenders, a_failed_render_or_bytes_that_are_no_pdf_record_one_check_each)
{
    QTemporaryDir pictures;
    SelfCheck::setScreenshotsFolder(pictures.path());
    Document *document = invoice(3);
    ASSERT_TRUE(document);
    PDFRenderer stalling;
    // With no time allowed for loading, the render fails, and renderPDF has to turn that into a
    // failed check and an empty result.
    stalling.setLoadStallLimit(std::chrono::milliseconds(0));
    const QString label = QStringLiteral("credit note");

    const std::optional<SelfCheckPdfReader> thrown
        = QCoro::waitFor(SelfCheck::renderPDF(*document, *business, label, stalling));
    // The header is that of a PDF but nothing usable follows, so it's the opening that fails, not
    // the rendering.
    const std::optional<SelfCheckPdfReader> unreadable
        = SelfCheck::openRenderedPDF(QByteArray("%PDF-1.7 but nothing more"), u"German"_qs);

    EXPECT_FALSE(thrown);
    EXPECT_FALSE(unreadable);
    ASSERT_EQ(SelfCheck::checks().size(), 2);
    EXPECT_EQ(SelfCheck::checks().at(0).name, u"credit note: the PDF is made");
    EXPECT_FALSE(SelfCheck::checks().at(0).passed);
    EXPECT_FALSE(SelfCheck::checks().at(0).detail.isEmpty());
    EXPECT_EQ(SelfCheck::checks().at(1),
        (SelfCheck::Check {u"German: the PDF opens"_qs, false, QString()}));
    // The folder was set before both calls, so an empty one shows that neither failure left a
    // picture.
    EXPECT_TRUE(QDir(pictures.path()).isEmpty());
}

TEST_F(SelfCheckPDFRenders, a_good_render_records_nothing_and_pictures_page_one_only_when_asked)
{
    Document *document = invoice(3);
    ASSERT_TRUE(document);
    QTemporaryDir pictures;
    // The first render has no screenshots folder. Working in an empty directory would reveal a
    // picture written to a relative path by mistake.
    QTemporaryDir workingFolder;
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(workingFolder.path()));
    const QString label = QStringLiteral("credit note");

    const std::optional<SelfCheckPdfReader> unpictured
        = QCoro::waitFor(SelfCheck::renderPDF(*document, *business, label));
    SelfCheck::setScreenshotsFolder(pictures.path());
    const std::optional<SelfCheckPdfReader> pictured
        = QCoro::waitFor(SelfCheck::renderPDF(*document, *business, label));
    // Restored before the assertions below, because a failing ASSERT would leave the test while
    // the process still stood in a folder about to be deleted.
    ASSERT_TRUE(QDir::setCurrent(previous));

    ASSERT_TRUE(unpictured);
    ASSERT_TRUE(pictured);
    EXPECT_EQ(pictured->pageCount(), 1);
    EXPECT_TRUE(pictured->text().contains(document->number()));
    EXPECT_TRUE(SelfCheck::checks().isEmpty());
    EXPECT_TRUE(QDir(workingFolder.path()).isEmpty());
    // Two renders but one file: the first had no folder to write to. The label is lower-cased and
    // its space becomes a hyphen.
    EXPECT_EQ(QDir(pictures.path()).entryList(QDir::Files),
        QStringList {QStringLiteral("pdf-credit-note.png")});
    const QImage page(QDir(pictures.path()).filePath(QStringLiteral("pdf-credit-note.png")));
    EXPECT_EQ(page.size(), QSize(1190, 1684));
    EXPECT_EQ(SelfCheck::pageImageName(u"Classic"_qs), u"pdf-classic.png");
}

TEST_F(SelfCheckPDFRenders, without_an_inv_invoice_of_mueller_gmbh_the_family_ends_at_once)
{
    Document *document = invoice(3);
    ASSERT_TRUE(document);
    // The number no longer starts with INV, so the family finds no invoice it can use.
    document->setNumber(QStringLiteral("RE-2026-001"));
    context->save();
    const DocumentStatus status = document->status();

    runFamily();

    const QList<SelfCheck::Check> expected {{u"there's an invoice to print"_qs, false, QString()}};
    EXPECT_EQ(SelfCheck::checks(), expected);
    EXPECT_EQ(document->status(), status);
    // Everything was saved before the run, so a pending change could only come from the family.
    EXPECT_FALSE(context->hasChanges());
}

// Without windows the editor, Preview and menu steps fail; what the family leaves in the store
// and on disk is the same.
TEST_F(SelfCheckPDFRenders, a_paid_invoice_is_printed_every_way_and_left_paid_and_as_it_was)
{
    Document *document = invoice(3);
    ASSERT_TRUE(document);
    // Language, status, design and footer are set to values the family has to change for some of
    // its prints, so anything it fails to put back shows up at the end.
    document->setLanguage(DocumentLanguage::english);
    apply(*document, StatusAction::markSent, now);
    apply(*document, StatusAction::markPaid, now);
    context->save();
    DocumentSession::creditNoteFor(*document, now)->save();
    context->save();
    // Kept as a whole, so the comparison after the run covers every setting that TemplateSettings
    // compares, not just these two.
    TemplateSettings found = TemplateSettings::read(*business);
    found.design = TemplateDesign::modern;
    found.footerNote = QStringLiteral("Thank you");
    TemplateSettings::write(*business, found);

    runFamily();

    // 22 names in the order they are recorded: 2 about payment, 2 for each of the 5 designs, then
    // 10 on language, length, credit notes and files.
    QStringList expected {u"a paid invoice shows it's paid and asks for no payment"_qs,
        u"the invoice qualifies for a payment QR code"_qs};
    for (const char *design : {"Classic", "Modern", "Minimal", "Bold", "Compact"}) {
        expected << QString::fromUtf8(design) + u": everything is printed, on one page"_qs
                 << QString::fromUtf8(design) + u": its QR code pays this invoice"_qs;
    }
    expected << u"the PDF's title is the document's"_qs
             << u"in German it says Rechnung, Gesamtbetrag and Zum Bezahlen scannen"_qs
             << u"a long invoice runs over pages, numbered"_qs << u"with every line on some page"_qs
             << u"a credit note names the invoice it corrects"_qs << u"and asks for no payment"_qs
             << u"export uses your file name"_qs << u"and never overwrites"_qs
             << u"the file is a PDF"_qs << u"dragging a document out gives a PDF of it"_qs;
    // Only the leading checks are compared, because the steps that need a window come after them
    // and fail here.
    const QList<SelfCheck::Check> printed = SelfCheck::checks().mid(0, expected.size());
    EXPECT_EQ(SelfCheckTesting::checkNames().mid(0, expected.size()), expected);
    for (const SelfCheck::Check &check : printed)
        EXPECT_TRUE(check.passed) << check.name.toStdString() << ": " << check.detail.toStdString();
    EXPECT_EQ(document->status(), DocumentStatus::paid);
    EXPECT_EQ(document->language(), DocumentLanguage::english);
    EXPECT_EQ(TemplateSettings::read(*business), found);
    // The long invoice is made by adding such lines, and none of them may stay in the store.
    for (const LineItem *line : context->fetchAs<LineItem>({}))
        EXPECT_FALSE(line->title().startsWith(u"Extra line")) << line->title().toStdString();
    const QDir runtime(QString::fromLocal8Bit(qgetenv("XDG_RUNTIME_DIR")));
    EXPECT_EQ(runtime.entryList({QStringLiteral("export-*")}, QDir::AllEntries), QStringList());
}

TEST(SelfCheckPDFLines, a_line_counts_only_when_printed_whole)
{
    struct Row
    {
        const char *text;
        bool found;
    };
    const Row rows[] = {
        {"Extra line 10\n", false},
        {"Extra line 10 10,00 €", false},
        {"Extra line 1\n", true},
        {"Extra line 1\r\n", true},
        {"Extra line 1 10,00 €", true},
        {"Extra line 1", false},
    };
    for (const Row &row : rows) {
        EXPECT_EQ(SelfCheck::hasPrintedLine(QString::fromUtf8(row.text), u"Extra line 1"_qs),
            row.found)
            << row.text;
    }
}

TEST(SelfCheckPDFView, the_first_view_depth_first_is_found_however_deep)
{
    QWidget window;
    auto *outer = new QWidget(&window);
    auto *inner = new QWidget(outer);
    // Four levels below the window, inside its first child.
    auto *deep = new PDFView(new QWidget(inner));
    EXPECT_EQ(SelfCheck::pdfView(&window), deep);

    // A view in a later child of the window comes after the whole subtree before it, however
    // near the top it sits.
    auto *later = new PDFView(&window);
    EXPECT_EQ(SelfCheck::pdfView(&window), deep);
    // Deleting the outer widget deletes its whole subtree, the deep view included, so the search
    // moves on to the later child.
    delete outer;
    EXPECT_EQ(SelfCheck::pdfView(&window), later);
    delete later;
    EXPECT_EQ(SelfCheck::pdfView(&window), nullptr);
}

// The real settings window on the Templates tab, whose preview renders the sample for real.
class TemplatesTabChecks : public SelfCheckTesting::SettingsTabChecks
{
protected:
    TemplatesTabChecks()
    {
        showPane(SettingsTab::templates, new TemplateSettingsView(store.business()));
    }

    void run()
    {
        // A QCoro task starts running as soon as it's called, so the check is passed as a lambda
        // and begins only when showAndRun calls it.
        showAndRun([this] { return SelfCheck::checkTemplatesTab(&window, store.business()); });
    }

    [[nodiscard]] TemplateSettings stored() const
    {
        return TemplateSettings::read(*store.business());
    }

    // The footer note is a marker: the check changes the design, and the note shows whether the
    // other settings survive that.
    void keepDesign(TemplateDesign design)
    {
        TemplateSettings settings = stored();
        settings.design = design;
        settings.footerNote = QStringLiteral("Thank you");
        TemplateSettings::write(*store.business(), settings);
    }
};

const QStringList templatesTabChecks {QStringLiteral("Templates has the accent color"),
    QStringLiteral("and what to show"), QStringLiteral("Templates previews a sample invoice"),
    QStringLiteral("the sample has its client"),
    QStringLiteral("changing the design redraws the preview")};

TEST_F(TemplatesTabChecks, the_tab_passes_and_the_design_ends_classic)
{
    keepDesign(TemplateDesign::modern);

    run();

    EXPECT_EQ(SelfCheckTesting::checkNames(), templatesTabChecks);
    EXPECT_EQ(SelfCheckTesting::failedChecks(), QStringList());
    EXPECT_EQ(stored().design, TemplateDesign::classic);
    EXPECT_EQ(stored().footerNote, u"Thank you");
}

// Starting from bold, the check sees no new preview, whereas starting from modern it does. It
// still runs to its end and leaves the design classic.
TEST_F(TemplatesTabChecks, the_design_it_already_has_redraws_nothing)
{
    keepDesign(TemplateDesign::bold);

    run();

    EXPECT_EQ(SelfCheckTesting::checkNames(), templatesTabChecks);
    EXPECT_EQ(SelfCheckTesting::failedChecks(),
        QStringList {u"changing the design redraws the preview: no new preview"_qs});
    EXPECT_EQ(stored().design, TemplateDesign::classic);
}

// The preview of a render that draws nothing: a new document shows, but blank, and the redraw
// check fails by name where a new document alone would have passed it.
class BlankTemplatesTabChecks : public SelfCheckTesting::SettingsTabChecks
{
protected:
    BlankTemplatesTabChecks()
    {
        // Each render has one page more, so that each is a new document.
        TemplateSettingsModel::Render blank = [renders = std::make_shared<int>(0)](const Document &,
                                                  const Business &) -> QCoro::Task<QByteArray> {
            // The count sits behind a shared pointer, so copies of the callable go on counting
            // together: one page for the first render, two for the second.
            co_return pdfWithPages(++*renders);
        };
        showPane(SettingsTab::templates,
            new TemplateSettingsView(
                std::make_unique<TemplateSettingsModel>(store.business(), std::move(blank))));
    }
};

TEST_F(BlankTemplatesTabChecks, a_blank_preview_fails_the_redraw_check)
{
    showAndRun([this] { return SelfCheck::checkTemplatesTab(&window, store.business()); });

    EXPECT_EQ(SelfCheckTesting::checkNames(), templatesTabChecks);
    const QStringList failed = SelfCheckTesting::failedChecks();
    // Looks for this one failure among the others, since a blank preview may fail more than the
    // redraw check.
    EXPECT_TRUE(failed.contains(QStringLiteral(
        "changing the design redraws the preview: the new preview shows a blank page")))
        << failed.join(u'\n').toStdString();
    // A blank document is still a preview, so this check must not report that there is none.
    EXPECT_FALSE(
        failed.contains(QStringLiteral("Templates previews a sample invoice: no preview")));
}

// The page labels are read as printed: a render whose page format came out empty prints none,
// and only the first and the last page's words pass.
TEST(SelfCheckPageNumbers, only_the_printed_words_count)
{
    // The first case passes without a label for page 2 of 3, as just the first and last are looked
    // for. The last case fails although its label is right, because a long invoice must have more
    // than one page.
    const struct
    {
        const char *name;
        const char *text;
        int pages;
        bool passed;
    } cases[] {
        {"both pages labelled", "Extra line 1\nPage 1 of 3\nExtra line 60\nPage 3 of 3", 3, true},
        {"an empty page format", "Extra line 1\nExtra line 60\n", 2, false},
        {"the last page unlabelled", "Page 1 of 2\nExtra line 60", 2, false},
        {"another language's words", "Seite 1 von 2\nSeite 2 von 2", 2, false},
        {"one page", "Page 1 of 1", 1, false},
    };
    for (const auto &one : cases) {
        SCOPED_TRACE(one.name);
        // Each case starts from an empty list, so the single check found below is its own.
        SelfCheck::clearChecks();

        SelfCheck::checkPageNumbers(QString::fromUtf8(one.text), one.pages);

        ASSERT_EQ(SelfCheck::checks().size(), 1);
        EXPECT_EQ(SelfCheck::checks().constFirst().name,
            QStringLiteral("a long invoice runs over pages, numbered"));
        EXPECT_EQ(SelfCheck::checks().constFirst().passed, one.passed);
    }
    SelfCheck::clearChecks();
}

} // namespace
