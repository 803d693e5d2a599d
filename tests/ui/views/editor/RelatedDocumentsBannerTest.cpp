/*
 * Checks which lines the banner gives for an open document: a link to its source, links to the
 * saved documents made from it, and a warning while a document past draft has unsaved changes. The
 * fixture saves documents straight into an in-memory store, opens one through DocumentsModel and
 * builds a banner on the model's session. edit() makes a change and has the context process it,
 * and said() flattens the banner's lines into strings for comparison. The model's clock is fixed
 * at 15 March 2025, which decides whether a quote has expired.
 */
#include "ui/views/editor/RelatedDocumentsBanner.h"

#include "ui/models/documents/DocumentsModel.h"

#include "core/documents/DocumentSession.h"
#include "core/documents/StatusAction.h"
#include "core/model/Business.h"
#include "core/model/Document.h"
#include "core/model/DocumentStatus.h"
#include "core/model/LineItem.h"
#include "tests/core/documents/DocumentTesting.h"
#include "tests/core/model/RecordTesting.h"
#include "tests/support/ManualTimer.h"
#include "tests/support/ScreenGrab.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace {

using Line = RelatedDocumentsBanner::Line;

class RelatedDocumentsBannerTest : public ::testing::Test
{
protected:
    RelatedDocumentsBannerTest()
    {
        business = store.insert<Business>();
        business->setCurrencyCode(QStringLiteral("EUR"));
        store.context()->save();
        model = std::make_unique<DocumentsModel>(store.context(), business, nullptr,
            [] { return DocumentTesting::at(2025, 3, 15); }, DocumentTesting::berlinCalendar(),
            std::make_unique<ManualTimer>());
    }

    // A saved document, created after every earlier one; issued on `issued` (day of March
    // 2025), or undated for 0.
    Document *saved(DocumentKind kind, const QString &number,
        DocumentStatus status = DocumentStatus::draft, const Document *source = nullptr,
        int issued = 1)
    {
        auto *document = store.insert<Document>();
        document->setKind(kind);
        document->setNumber(number);
        document->setStatus(status);
        // Each document is created one minute after the one before, so the order of creation is
        // fixed even where two share an issue date.
        document->setCreatedAt(DocumentTesting::at(2025, 1, 1).addSecs(60 * ++m_made));
        document->setIssueDate(
            issued > 0 ? std::optional(DocumentTesting::at(2025, 3, issued)) : std::nullopt);
        if (source)
            document->setSourceDocumentID(source->uuid());
        store.context()->save();
        return document;
    }

    // Replaces the banner of an earlier call, so a reference is good only until the next open().
    RelatedDocumentsBanner &open(const Document &document)
    {
        model->open(document);
        m_banner = std::make_unique<RelatedDocumentsBanner>(model->session(), model.get());
        return *m_banner;
    }

    // A change in the open session, told to the banner.
    void edit()
    {
        // The intro text appears in no line of the banner. It serves only to give the session an
        // unsaved change.
        model->session()->document()->setIntroText(QStringLiteral("changed"));
        model->session()->context()->processPendingChanges();
    }

    // Each line as "text | link titles | trailing", a warning as "! text".
    static QStringList said(const RelatedDocumentsBanner &banner)
    {
        QStringList result;
        for (const Line &line : banner.shownLines()) {
            if (line.kind == Line::Kind::warning) {
                result.append(QStringLiteral("! ") + line.text);
                continue;
            }
            QStringList titles;
            for (const RelatedDocumentsBanner::Link &link : line.links)
                titles.append(link.title);
            // The separator stays even when there are no links, so a template without invoices
            // reads "Made 0 invoices: | ". An empty trailing part is left out together with its
            // separator.
            QString text = line.text + QStringLiteral(" | ") + titles.join(u' ');
            if (!line.trailing.isEmpty())
                text += QStringLiteral(" | ") + line.trailing;
            result.append(text);
        }
        return result;
    }

    // The expected warning as said() returns it, with its "! " in front. `status` is the word
    // shown to the user, which can differ from the enum's name: a paid credit note reads
    // "refunded".
    static QString warning(const char *kind, const char *status)
    {
        return QStringLiteral("! This %1 is marked %2. If your client already has it, send the "
                              "changed version again.")
            .arg(QLatin1String(kind), QLatin1String(status));
    }

    InMemoryStore store;
    Business *business = nullptr;
    std::unique_ptr<DocumentsModel> model;
    std::unique_ptr<RelatedDocumentsBanner> m_banner;
    // Number of documents saved so far in the test, used to space their creation times.
    int m_made = 0;
};

TEST_F(RelatedDocumentsBannerTest, NothingToSayTakesNoRoom)
{
    QWidget editor;
    auto *column = new QVBoxLayout(&editor);
    // Without margins, an offset of the header could only come from the banner above it.
    column->setContentsMargins(0, 0, 0, 0);
    ASSERT_NE(model->newDocument(DocumentKind::invoice), nullptr);
    auto *banner = new RelatedDocumentsBanner(model->session(), model.get(), &editor);
    auto *header = new QLabel(QStringLiteral("Header"), &editor);
    column->addWidget(banner);
    column->addWidget(header);
    column->addStretch(1);
    editor.resize(400, 200);
    editor.show();
    QCoreApplication::processEvents();

    EXPECT_TRUE(banner->shownLines().isEmpty());
    EXPECT_TRUE(banner->isHidden());
    // The header sits at the very top, so the hidden banner takes up neither height nor spacing.
    EXPECT_EQ(header->y(), 0);

    edit();
    EXPECT_TRUE(banner->isHidden()) << "a draft with changes warns of nothing";
}

TEST_F(RelatedDocumentsBannerTest, WarnsWhileADocumentNoLongerADraftHasChanges)
{
    const struct
    {
        const char *name;
        DocumentKind kind;
        DocumentStatus status;
        QString expected;
    } rows[] = {
        {"sent invoice", DocumentKind::invoice, DocumentStatus::sent, warning("invoice", "sent")},
        {"paid credit note", DocumentKind::creditNote, DocumentStatus::paid,
            warning("credit note", "refunded")},
        {"expired quote", DocumentKind::quote, DocumentStatus::sent,
            warning("quote", "expired")},
        {"accepted quote", DocumentKind::quote, DocumentStatus::accepted,
            warning("quote", "accepted")},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        Document *document = saved(row.kind, QStringLiteral("D-1"), row.status);
        // One day before the model's current date. The sent quote therefore counts as expired,
        // while the accepted one keeps its status with the same date.
        if (row.kind == DocumentKind::quote)
            document->setValidUntil(DocumentTesting::at(2025, 3, 14));
        // saved() had already stored the document before the validity date was set, so it is
        // stored again for the session to see it.
        store.context()->save();
        RelatedDocumentsBanner &banner = open(*document);
        EXPECT_TRUE(said(banner).isEmpty()) << "no changes yet";

        edit();
        EXPECT_EQ(said(banner), QStringList({row.expected}));
        EXPECT_FALSE(banner.isHidden());

        // Saving uses up the changes, so there is nothing left to warn about and the empty banner
        // hides again.
        ASSERT_TRUE(model->save());
        EXPECT_TRUE(said(banner).isEmpty()) << "saved";
        EXPECT_TRUE(banner.isHidden());
    }
}

TEST_F(RelatedDocumentsBannerTest, LinksTheSourceAndTheSavedDocumentsMadeFromIt)
{
    Document *quote = saved(DocumentKind::quote, QStringLiteral("Q-3"));
    Document *invoice = saved(DocumentKind::invoice, QStringLiteral("INV-7"), {}, quote);
    Document *older = saved(DocumentKind::creditNote, QStringLiteral("CN-1"), {}, invoice);
    saved(DocumentKind::creditNote, QStringLiteral("CN-2"), {}, invoice);
    Document *hosting = saved(DocumentKind::recurring, QString());
    // A template has no number here and is linked by its title, with the blanks around it trimmed.
    // The untitled one below gets a stock title instead.
    hosting->setTitle(QStringLiteral("  Hosting \t"));
    Document *untitled = saved(DocumentKind::recurring, QString());
    Document *madeByHosting = saved(DocumentKind::invoice, QStringLiteral("INV-8"), {}, hosting);
    Document *madeByUntitled = saved(DocumentKind::invoice, QStringLiteral("INV-9"), {}, untitled);

    // Links reach one step only: the quote names the invoice made from it, but not the credit
    // notes made from that invoice.
    EXPECT_EQ(said(open(*quote)), QStringList({"Invoice made from it | INV-7"}));
    EXPECT_EQ(said(open(*invoice)), QStringList({"Made from quote | Q-3",
                                        "Credit note | CN-1", "Credit note | CN-2"}));
    EXPECT_EQ(said(open(*older)), QStringList({"Corrects invoice | INV-7"}));
    EXPECT_EQ(said(open(*madeByHosting)), QStringList({"Made from recurring invoice | Hosting"}));
    EXPECT_EQ(said(open(*madeByUntitled)),
        QStringList({"Made from recurring invoice | Untitled Recurring Invoice"}));

    RelatedDocumentsBanner &banner = open(*invoice);
    DocumentSession *session = model->session();
    // This credit note exists only in the session's context. It points to the open invoice like
    // the others do, but the banner lists saved documents, so the lines stay at three.
    Document *inSession = session->context()->insertNew<Document>();
    inSession->setKind(DocumentKind::creditNote);
    inSession->setNumber(QStringLiteral("CN-3"));
    inSession->setSourceDocumentID(session->document()->uuid());
    session->context()->processPendingChanges();
    EXPECT_EQ(said(banner), QStringList({"Made from quote | Q-3", "Credit note | CN-1",
                                "Credit note | CN-2"}))
        << "a credit note not yet saved is no link";

    // Marking the invoice as sent is itself an unsaved change, and the document is no longer a
    // draft. The warning joins the three link lines as the fourth and comes last.
    model->session()->apply(StatusAction::markSent, model->now());
    model->session()->context()->processPendingChanges();
    EXPECT_EQ(said(banner).size(), 4);
    EXPECT_EQ(said(banner).last(), warning("invoice", "sent"));
    banner.resize(480, 10);
    QCoreApplication::processEvents();
    // The height needed depends on the width, so the banner is asked for it at 480 before the
    // picture is taken.
    banner.resize(480, banner.heightForWidth(480));
    EXPECT_TRUE(ScreenGrab::hasSeveralColours(ScreenGrab::grab(banner, "related-invoice.png")));
}

TEST_F(RelatedDocumentsBannerTest, ATemplateListsItsFiveNewestInvoicesAndCountsTheRest)
{
    Document *recurring = saved(DocumentKind::recurring, QString(), DocumentStatus::sent);
    RelatedDocumentsBanner &banner = open(*recurring);
    // The template was saved as sent, so this edit brings up a warning, and the count of zero
    // appears along with it. value(0) gives an empty string if there is no line, so the check
    // fails without an invalid access.
    edit();
    EXPECT_EQ(said(banner).value(0), QStringLiteral("Made 0 invoices: | "))
        << "shown for its warning";
    // Leaves the edited session, so that the rows below start from the saved template.
    model->close();

    const struct
    {
        const char *number;
        int issued; // day of March; 0: undated
    } made[] = {{"R-1", 3}, {"R-2", 0}, {"R-3", 9}, {"R-4", 5}, {"R-5", 9}, {"R-6", 1},
        {"R-7", 7}};
    // The latest issue date comes first, and undated invoices come last. R-3 and R-5 share the
    // 9th, and R-3, created earlier, goes first. With all seven, the links cover the 9th, 9th,
    // 7th, 5th and 3rd, which leaves R-6 from the 1st and the undated R-2 for "and 2 more".
    const struct
    {
        int count;
        QStringList expected;
    } rows[] = {
        {1, {"Made 1 invoice: | R-1"}},
        {5, {"Made 5 invoices: | R-3 R-5 R-4 R-1 R-2"}},
        {7, {"Made 7 invoices: | R-3 R-5 R-7 R-4 R-1 | and 2 more"}},
    };
    // Kept outside the loop because the invoices add up over the rows: one at first, then four
    // more, then two more.
    int added = 0;
    for (const auto &row : rows) {
        SCOPED_TRACE(row.count);
        for (; added < row.count; ++added) {
            saved(DocumentKind::invoice, QString::fromLatin1(made[added].number), {}, recurring,
                made[added].issued);
        }

        EXPECT_EQ(said(open(*recurring)), row.expected);
    }
    m_banner->resize(m_banner->sizeHint());
    EXPECT_TRUE(ScreenGrab::hasSeveralColours(ScreenGrab::grab(*m_banner, "related-template.png")));
}

TEST_F(RelatedDocumentsBannerTest, ALinkOpensItsDocumentAfterTheUnsavedChangesQuestion)
{
    Document *invoice = saved(DocumentKind::invoice, QStringLiteral("INV-7 & 8"));
    Document *credit = saved(DocumentKind::creditNote, QStringLiteral("CN-1"), {}, invoice);
    RelatedDocumentsBanner &banner = open(*credit);
    // The credit note's only line links back to the invoice it corrects, so the first button found
    // is that link.
    auto *link = banner.findChild<QPushButton *>();
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->accessibleName(), QStringLiteral("Open INV-7 & 8"));
    // Qt reads a single & in a button's text as the mark of a shortcut key, so it is doubled
    // there. The accessible name keeps the plain number.
    EXPECT_EQ(link->text(), QStringLiteral("INV-7 && 8")) << "& is no shortcut marker";
    banner.resize(banner.sizeHint());
    EXPECT_TRUE(ScreenGrab::hasSeveralColours(ScreenGrab::grab(banner, "related-documents.png")));

    edit();
    // With unsaved changes the click only registers a wish to leave. The model waits for an answer
    // and keeps the credit note open.
    link->click();
    QCoreApplication::processEvents();
    EXPECT_TRUE(model->hasPendingLeave());
    // Compared by uuid, since the session's document need not be the same object as the one in the
    // store.
    EXPECT_EQ(model->session()->document()->uuid(), credit->uuid()) << "still open";

    // Once the question is answered, the leave goes ahead and opens the document the link pointed
    // to.
    model->resolvePendingLeave(false);
    EXPECT_EQ(model->session()->document()->uuid(), invoice->uuid());
}

} // namespace
