/*
 * Saves documents and reminders as PDF files and checks their names, permissions, places and
 * contents on disk. The fixture builds a small store of three invoices, a scratch area for private
 * temporary files and a separate export folder. Temporary files go through TemporaryPDFs, exports
 * go straight to a folder or a chosen path, and a dragged item makes its file only when its URLs
 * are asked for. Failures come back as a message in the outcome, or as a signal for a drag, which
 * has no other way to report them.
 */
#include "ui/pdf/PDFSaving.h"

#include "PdfInspection.h"
#include "PdfTesting.h"

#include "core/model/Client.h"
#include "core/model/Document.h"
#include "tests/core/print/PrintTesting.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// A file that cannot be opened reads as empty, so isPDF is false for a missing file too.
QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Keeps the permission bits with setuid, setgid and sticky, and drops the file type: a regular
// file of mode 0100600 gives 0600. A path that cannot be read gives 0, which matches no expected
// mode.
unsigned modeOf(const QString &path)
{
    struct stat info
    {
    };
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return 0;
    return info.st_mode & 07777;
}

bool isPDF(const QString &path)
{
    return contentOf(path).startsWith("%PDF-");
}

} // namespace

// Each test gets a fresh store and fresh folders, while the renderer is shared by all of them.
class PDFSavingTest : public ::testing::Test
{
protected:
    PDFSavingTest()
        : folders(QDir(scratch.path()).filePath(QStringLiteral("private")))
    {
        store.business().setName(QStringLiteral("Studio Brell"));
        for (const char *number : {"INV-1", "INV-2", "INV-3"})
            documents.append(document(QString::fromUtf8(number)));
    }

    // Language, number and client are fixed because they go into the file name: with English,
    // INV-1 and Acme it is "Invoice INV-1 - Acme.pdf".
    Document *document(const QString &number)
    {
        auto *made = store.insert<Document>();
        made->setLanguageCode(QStringLiteral("en"));
        made->setNumber(number);
        made->setIssueDate(PrintStore::day(2025, 1, 15));
        auto *client = store.insert<Client>();
        client->setName(QStringLiteral("Acme"));
        made->setClient(client);
        return made;
    }

    QString exportPath(const QString &name) const { return QDir(exports.path()).filePath(name); }

    // Made on first use and kept for the rest of the run, so the tests do not each start an
    // engine.
    static PDFRenderer &renderer()
    {
        static PDFRenderer instance;
        return instance;
    }

    PrintStore store;
    QList<Document *> documents;
    QTemporaryDir scratch;
    QTemporaryDir exports;
    // Must stay declared after scratch, whose path its constructor uses. Members are destroyed in
    // reverse order, so it also goes before the folder it lies in is removed.
    TemporaryPDFs folders;
};

TEST_F(PDFSavingTest, temporary_files_get_a_private_folder_each)
{
    // The same document twice gives the same file name; separate folders keep the second file from
    // touching the first.
    const auto first = PdfTesting::await(
        PDFSaving::temporaryFile(*documents[0], store.business(), folders, renderer()));
    const auto second = PdfTesting::await(
        PDFSaving::temporaryFile(*documents[0], store.business(), folders, renderer()));

    ASSERT_TRUE(first.value && second.value) << first.failure.toStdString();
    EXPECT_NE(QFileInfo(*first.value).absolutePath(), QFileInfo(*second.value).absolutePath());
    for (const QString &path : {*first.value, *second.value}) {
        EXPECT_EQ(QFileInfo(path).fileName(), QStringLiteral("Invoice INV-1 - Acme.pdf"));
        EXPECT_EQ(modeOf(path), 0600u) << "readable by us only";
        EXPECT_EQ(modeOf(QFileInfo(path).absolutePath()), 0700u);
        EXPECT_TRUE(isPDF(path));
    }

    // Comes last, since it deletes the files that the checks above read.
    folders.removeOwn();

    EXPECT_FALSE(QFileInfo::exists(*first.value));
}

TEST_F(PDFSavingTest, reminder_files_are_named_for_their_level)
{
    const ReminderDetails details {ReminderLevel::second, 0, PrintStore::day(2025, 3, 21)};

    const auto outcome = PdfTesting::await(
        PDFSaving::reminderFile(*documents[0], details, store.business(), folders, renderer()));

    ASSERT_TRUE(outcome.value) << outcome.failure.toStdString();
    EXPECT_EQ(
        QFileInfo(*outcome.value).fileName(), QStringLiteral("Second Reminder INV-1 - Acme.pdf"));
    EXPECT_EQ(modeOf(*outcome.value), 0600u);
    // The level appears in the title as well as in the file name, but the client only in the file
    // name.
    EXPECT_EQ(PdfInspection::infoEntry(contentOf(*outcome.value), "/Title"),
        QStringLiteral("Second Reminder INV-1"));
}

TEST_F(PDFSavingTest, an_unsafe_private_folder_fails_before_rendering)
{
    // A symbolic link in place of the private folder is refused, even though it leads to a real
    // folder made by this test.
    const QString link = QDir(scratch.path()).filePath(QStringLiteral("link"));
    ASSERT_TRUE(QFile::link(scratch.path(), link));
    TemporaryPDFs unsafe(link);

    const auto outcome = PdfTesting::await(
        PDFSaving::temporaryFile(*documents[0], store.business(), unsafe, renderer()));

    EXPECT_FALSE(outcome.value);
    EXPECT_TRUE(outcome.failure.contains(QStringLiteral("isn't private")))
        << outcome.failure.toStdString();
}

TEST_F(PDFSavingTest, a_dragged_row_renders_only_when_the_drop_asks_and_once_per_drag)
{
    const QDir privateFolder(QDir(scratch.path()).filePath(QStringLiteral("private")));
    // Each temporary file gets its own folder, so the number of folders tells how many files were
    // made. A private folder that does not exist yet counts as 0.
    const auto madeFolders = [&] {
        return privateFolder.entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
    };
    const std::unique_ptr<PDFDragItem> item
        = PDFSaving::itemProvider(*documents[0], store.business(), folders, renderer());

    EXPECT_EQ(item->suggestedName(), QStringLiteral("Invoice INV-1 - Acme"));
    // The item promises a URL before any file exists, so a drop target can accept it without
    // causing a render.
    EXPECT_TRUE(item->hasUrls());
    EXPECT_EQ(madeFolders(), 0) << "nothing rendered before the drop";

    // The call returns only when the file is written, because the drop needs a finished path at
    // once.
    const QList<QUrl> urls = item->urls();
    ASSERT_EQ(urls.size(), 1);
    const QString path = urls.front().toLocalFile();
    EXPECT_EQ(QFileInfo(path).fileName(), QStringLiteral("Invoice INV-1 - Acme.pdf"));
    EXPECT_TRUE(isPDF(path));
    EXPECT_EQ(modeOf(path), 0600u);

    // A URI list ends each encoded URL with a carriage return and line feed. Asking in this form
    // must reuse the file already made.
    EXPECT_EQ(item->data(QStringLiteral("text/uri-list")), urls.front().toEncoded() + "\r\n")
        << "the wire form of the same file";
    EXPECT_EQ(madeFolders(), 1) << "asked twice in one drag, rendered once";
}

TEST_F(PDFSavingTest, a_failed_drop_leaves_the_target_empty_and_says_why)
{
    const QString link = QDir(scratch.path()).filePath(QStringLiteral("link"));
    ASSERT_TRUE(QFile::link(scratch.path(), link));
    TemporaryPDFs unsafe(link);
    const std::unique_ptr<PDFDragItem> item
        = PDFSaving::itemProvider(*documents[0], store.business(), unsafe, renderer());
    // urls() can only return an empty list on failure, so the reason comes by signal; the
    // connection has to be made before the call.
    QStringList failures;
    QObject::connect(item.get(), &PDFDragItem::failed,
        [&](const QString &message) { failures.append(message); });

    EXPECT_TRUE(item->urls().isEmpty());
    ASSERT_EQ(failures.size(), 1);
    EXPECT_TRUE(failures.front().contains(QStringLiteral("isn't private")))
        << failures.front().toStdString();
}

TEST_F(PDFSavingTest, exporting_into_a_folder_never_replaces_a_file_and_skips_what_went)
{
    // The inner scope closes the file, so its content is on disk before the export looks for a
    // free name.
    const QString taken = exportPath(QStringLiteral("Invoice INV-1 - Acme.pdf"));
    {
        QFile file(taken);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("old");
    }
    QList<QUuid> chosen;
    for (const Document *document : std::as_const(documents))
        chosen.append(document->uuid());
    // INV-2 goes while INV-1 renders.
    QList<QUuid> asked;
    // Notes each lookup and plays the deletion: INV-1 is asked for first and found, then INV-2
    // comes as the second entry in asked and gives null.
    const auto find = [&](const QUuid &id) -> const Document * {
        asked.append(id);
        if (id == documents[1]->uuid() && asked.size() > 1)
            return nullptr;
        for (const Document *document : std::as_const(documents)) {
            if (document->uuid() == id)
                return document;
        }
        return nullptr;
    };

    // Documents and business are handed over as lookups instead of references, so each can be gone
    // by the time it is needed.
    const auto outcome = PdfTesting::await(PDFSaving::exportInto(chosen, find,
        [this]() -> const Business * { return &store.business(); }, exports.path(), renderer()));

    ASSERT_TRUE(outcome.value) << outcome.failure.toStdString();
    EXPECT_EQ(asked, chosen) << "each looked up at its turn";
    // INV-1 meets a taken name and gets " 2" before the extension, INV-2 is left out without
    // failing the export, and INV-3 keeps its plain name.
    EXPECT_EQ(*outcome.value,
        QStringList({exportPath(QStringLiteral("Invoice INV-1 - Acme 2.pdf")),
            exportPath(QStringLiteral("Invoice INV-3 - Acme.pdf"))}));
    EXPECT_EQ(contentOf(taken), "old");
    for (const QString &path : *outcome.value)
        EXPECT_TRUE(isPDF(path)) << path.toStdString();
}

TEST_F(PDFSavingTest, exporting_to_a_chosen_name_that_is_taken_writes_beside_it)
{
    const QString chosen = exportPath(QStringLiteral("Mine.pdf"));
    {
        QFile file(chosen);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("old");
    }

    const auto outcome = PdfTesting::await(
        PDFSaving::exportTo(*documents[1], store.business(), chosen, renderer()));

    ASSERT_TRUE(outcome.value) << outcome.failure.toStdString();
    // The result is the path really written, which may differ from the one chosen, so callers must
    // use it and not their own.
    EXPECT_EQ(*outcome.value, exportPath(QStringLiteral("Mine 2.pdf")));
    EXPECT_TRUE(isPDF(*outcome.value));
    EXPECT_EQ(contentOf(chosen), "old");
    // Hidden files are listed too, so a leftover dot file would show. "Mine 2.pdf" sorts first
    // because a space comes before a dot.
    EXPECT_EQ(QDir(exports.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
        QStringList({QStringLiteral("Mine 2.pdf"), QStringLiteral("Mine.pdf")}))
        << "no scratch file left behind";
}

TEST_F(PDFSavingTest, names_for_dragging_and_the_folder_button)
{
    // The same name the drag item suggests, without the .pdf that the finished file carries.
    EXPECT_EQ(PDFSaving::dragName(*documents[0], store.business()),
        QStringLiteral("Invoice INV-1 - Acme"));
    EXPECT_EQ(PDFSaving::exportManyButtonTitle(2), QStringLiteral("Export 2 PDFs"));
    EXPECT_EQ(PDFSaving::exportManyButtonTitle(12), QStringLiteral("Export 12 PDFs"));
}
