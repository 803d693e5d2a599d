/*
 * Checks the tools that preview, export and email a document, with a FakeHost standing in for the
 * application window. The fixture moves the home folder to a temporary one, stores one complete
 * invoice and one unready one, and connects the host. Tests call the tools by name, then look both
 * at the answer and at what the host was asked to do. The folder tests depend on that replaced
 * home, because whether the user must agree is decided by where a folder really lies.
 */
#include "core/assistant/DocumentReview.h"
#include "tests/core/assistant/ToolTesting.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// A sent invoice and a draft without client; the home folder is a fresh temporary one.
class OutputToolsTest : public ToolTest
{
protected:
    // Swaps the environment before any tool runs. With XDG_CONFIG_HOME unset, the convention is to
    // use .config in the home folder, so settings of whoever runs the tests stay out of the way.
    OutputToolsTest()
        : oldHome(qgetenv("HOME"))
        , oldConfig(qgetenv("XDG_CONFIG_HOME"))
    {
        qputenv("HOME", home.path().toUtf8());
        qunsetenv("XDG_CONFIG_HOME");
        Client *acme = addressedClient(QStringLiteral("Acme"));
        sent = document(DocumentKind::invoice, QStringLiteral("2026-001"), acme);
        sent->setStatus(DocumentStatus::sent);
        sent->setIssueDate(day(3, 2));
        sent->setDueDate(day(3, 16));
        sent->setDeliveryKind(DeliveryKind::serviceDate);
        sent->setDeliveryStart(day(3, 2));
        line(sent, QStringLiteral("Design"), 10000)->setVatBasisPoints(1900);
        // Gets no client, dates or lines, so its review has something to report and emailing it is
        // refused.
        unready = document(DocumentKind::invoice, QStringLiteral("2026-002"));
        actions.setHost(&host);
        context->save();
    }

    // Environment variables belong to the whole process, so they are put back for later tests. A
    // null value means the variable was not set at all, which differs from being set to nothing.
    ~OutputToolsTest() override
    {
        qputenv("HOME", oldHome);
        if (oldConfig.isNull())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", oldConfig);
    }

    ToolResult exported(const std::optional<QString> &folder)
    {
        QList<std::pair<QString, JSON>> pairs {{QStringLiteral("document"), JSON("2026-001")}};
        // Without a folder the argument is left out entirely, which lets the tool choose its
        // default.
        if (folder)
            pairs.append({QStringLiteral("folder"), JSON(*folder)});
        return call(QStringLiteral("export_document_pdf"), args(pairs));
    }

    // Resolves symbolic links, since a temporary folder may be reached through one and the tools
    // answer with the real path. The folder must already exist, otherwise the result is empty.
    QString real(const QString &path) const { return QDir(path).canonicalPath(); }

    QTemporaryDir home;
    QByteArray oldHome;
    QByteArray oldConfig;
    Document *sent = nullptr;
    Document *unready = nullptr;
    FakeHost host;
};

TEST_F(OutputToolsTest, a_preview_carries_the_page_and_the_review)
{
    const ToolResult shown = call(QStringLiteral("preview_document"),
        args({{QStringLiteral("document"), JSON("2026-001")}}));
    EXPECT_FALSE(shown.isError) << shown.text.toStdString();
    EXPECT_EQ(shown.image, QByteArray("\x89PNG"));
    // For an invoice that is ready, the review is only in the data. The draft below has it at the
    // end of the text too, after a blank line.
    EXPECT_FALSE(shown.text.contains(actions.review(*sent).text()));
    EXPECT_TRUE((*shown.data)[QStringLiteral("review")].has_value());
    EXPECT_TRUE((*shown.data)[QStringLiteral("document")].has_value());
    EXPECT_EQ(shown.summary, u"Previewed Invoice 2026-001");
    EXPECT_EQ(host.previewed, QList<QUuid>({sent->uuid()}));

    const ToolResult draft = call(QStringLiteral("preview_document"),
        args({{QStringLiteral("document"), JSON("2026-002")}}));
    EXPECT_TRUE(draft.text.endsWith(QStringLiteral("\n\n") + actions.review(*unready).text()));
}

TEST_F(OutputToolsTest, exports_go_to_the_download_folder_unless_told)
{
    ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral("Downloads/Invoices")));
    const QString downloads = real(home.filePath(QStringLiteral("Downloads")));
    const ToolResult saved = exported(std::nullopt);
    EXPECT_EQ(saved.text,
        QStringLiteral("Saved Invoice 2026-001 as ") + downloads + QStringLiteral("/Invoice.pdf."));
    EXPECT_EQ((*saved.data)[QStringLiteral("path")]->text(), downloads + QStringLiteral("/Invoice.pdf"));
    EXPECT_EQ(saved.summary, u"Saved Invoice 2026-001 as a PDF");
    EXPECT_FALSE(exported(QStringLiteral("~/Downloads/Invoices")).isError);
    ASSERT_EQ(host.exported.size(), 2);
    EXPECT_EQ(host.exported.last().second, downloads + QStringLiteral("/Invoices"));
    // Visible folders inside the home folder are used without asking the user.
    EXPECT_TRUE(host.asked.isEmpty());

    QFile file(home.filePath(QStringLiteral("notes.txt")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // The message repeats the path as it was typed. A plain file is refused like a missing folder,
    // and neither reaches the host, so the export count stays at 2.
    EXPECT_EQ(exported(QStringLiteral("~/nope")).text, u"There's no folder at ~/nope.");
    EXPECT_EQ(exported(QStringLiteral("~/notes.txt")).text, u"There's no folder at ~/notes.txt.");
    EXPECT_EQ(host.exported.size(), 2);
}

TEST_F(OutputToolsTest, folders_outside_home_or_hidden_need_the_users_yes)
{
    QTemporaryDir outside;
    ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral(".config/app")));
    const QString hidden = real(home.filePath(QStringLiteral(".config/app")));
    // One folder lies outside the home folder, the other inside it but under a name starting with
    // a dot. Both need consent.
    for (const QString &folder : {outside.path(), QStringLiteral("~/.config/app")}) {
        const QString resolved = folder.startsWith(u'~') ? hidden : real(folder);
        EXPECT_EQ(exported(folder).text,
            QStringLiteral("The user didn't allow saving into \u201c") + resolved
                + QStringLiteral("\u201d; ask them for a folder in their home folder."));
        // The user is asked about the resolved path, so they agree to the place the file would
        // really go.
        EXPECT_EQ(host.asked.last(), resolved);
    }
    EXPECT_TRUE(host.exported.isEmpty());
    // Once the host says yes, the same outside folder works.
    host.allowFolder = true;
    EXPECT_FALSE(exported(outside.path()).isError);
    EXPECT_EQ(host.exported.size(), 1);
}

TEST_F(OutputToolsTest, email_and_the_sentences_without_a_window)
{
    const ToolResult plain = call(QStringLiteral("email_document"),
        args({{QStringLiteral("document"), JSON("2026-001")}}));
    EXPECT_EQ(plain.text,
        u"The email with Invoice 2026-001 is open in Quillmoor for the user to check and send. "
        u"Nothing has been sent.");
    EXPECT_EQ(plain.summary, u"Prepared the email for Invoice 2026-001");
    EXPECT_EQ(host.emailed, QList<QUuid>({sent->uuid()}));
    // With an address on the client, the sentence names the recipient; before, it could only name
    // the invoice.
    sent->client()->setEmail(QStringLiteral("ap@acme.test"));
    context->save();
    EXPECT_TRUE(call(QStringLiteral("email_document"),
        args({{QStringLiteral("document"), JSON("2026-001")}}))
                    .text.startsWith(u"The email to ap@acme.test with Invoice 2026-001 is open"));

    actions.setHost(nullptr);
    // Readiness is checked before the window: even without a host, the unready invoice gets its
    // own reason instead of the sentence about the window.
    EXPECT_TRUE(call(QStringLiteral("email_document"),
        args({{QStringLiteral("document"), JSON("2026-002")}}))
                    .text.startsWith(u"Invoice 2026-002 can't be emailed yet."));
    const JSON named = args({{QStringLiteral("document"), JSON("2026-001")}});
    EXPECT_EQ(call(QStringLiteral("email_document"), named).text, u"Emails need Quillmoor's window.");
    EXPECT_EQ(call(QStringLiteral("preview_document"), named).text, u"Previews need Quillmoor's window.");
    EXPECT_EQ(call(QStringLiteral("export_document_pdf"), named).text,
        u"Saving PDFs needs Quillmoor's window.");
}

} // namespace
