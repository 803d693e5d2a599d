#include "ui/models/documents/DocumentsModel.h"

#include "core/documents/DocumentSession.h"
#include "core/documents/RecurringInvoices.h"
#include "core/documents/RecurringTemplate.h"
#include "core/model/Business.h"
#include "core/model/DataModel.h"
#include "core/model/Document.h"
#include "core/store/Context.h"
#include "core/store/FetchRequest.h"
#include "core/store/Predicate.h"
#include "core/store/Store.h"
#include "core/sync/SyncCoordinator.h"
#include "tests/core/documents/DocumentTesting.h"
#include "tests/support/ManualTimer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

Store::Options quietRemoteStore()
{
    Store::Options options;
    options.remoteChangePollIntervalMs = 0;
    return options;
}

// The app's side of one library: its store, the documents model over the main context and
// the coordinator that hands other writers' changes to it, as the composition root wires
// them; and a second store on the same file standing for another computer.
struct TwoStores
{
    QTemporaryDir folder;
    Store app {DataModel::model(), Store::Location::directory(folder.path())};
    Business *business = [this] {
        auto *made = app.viewContext()->insertNew<Business>();
        made->setCurrencyCode(QStringLiteral("EUR"));
        made->setLanguageCode(QStringLiteral("en"));
        app.save();
        return made;
    }();
    DocumentsModel documents {app.viewContext(), business, nullptr,
        [] { return DocumentTesting::at(2025, 3, 15); }, DocumentTesting::berlinCalendar(),
        std::make_unique<ManualTimer>()};
    SyncCoordinator coordinator {&app, folder.path(), std::make_unique<ManualTimer>()};
    Store other {DataModel::model(), Store::Location::directory(folder.path()), quietRemoteStore()};

    TwoStores()
    {
        coordinator.onRemoteChanges = [this](const RemoteChanges::Batch &batch) {
            documents.applyRemoteChanges(batch);
        };
        coordinator.start();
        other.viewContext()->setTransactionAuthor(QStringLiteral("another computer"));
    }

    Document *savedInvoice(const QString &number)
    {
        auto session = DocumentSession::newDocument(
            DocumentKind::invoice, nullptr, app.viewContext(), DocumentTesting::at(2025, 3, 15));
        session->document()->setNumber(number);
        session->save();
        return static_cast<Document *>(
            app.viewContext()->existingObject(session->document()->objectID()));
    }

    // Deletes the document through the other store, as another computer's sync would.
    void deleteElsewhere(const Document &document)
    {
        const std::optional<ObjectID> id
            = other.managedObjectID(document.objectID().uriRepresentation());
        ASSERT_TRUE(id);
        Record *theirs = other.viewContext()->existingObject(*id);
        ASSERT_TRUE(theirs);
        other.viewContext()->deleteObject(theirs);
        other.save();
    }
};

template<typename Condition>
bool waitFor(Condition condition)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition() && clock.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return condition();
}

// Whichever path sees the merged deletion first, the notice says where it happened: a
// deletion of another writer is never told as one made "elsewhere" in this app.
TEST(RemoteDeletion, an_open_document_deleted_through_another_store_closes_with_the_remote_notice)
{
    for (const bool edited : {false, true}) {
        SCOPED_TRACE(edited);
        TwoStores stores;
        Document *invoice = stores.savedInvoice(QStringLiteral("INV-0007"));
        stores.documents.open(*invoice);
        ASSERT_TRUE(stores.documents.session());
        if (edited)
            stores.documents.session()->document()->setTitle(QStringLiteral("Edited here"));

        stores.deleteElsewhere(*invoice);

        EXPECT_TRUE(waitFor([&] { return !stores.documents.session(); }));
        ASSERT_TRUE(stores.documents.remoteNotice());
        EXPECT_EQ(
            stores.documents.remoteNotice()->title, QStringLiteral("Invoice INV-0007 Was Deleted"));
        EXPECT_EQ(stores.documents.remoteNotice()->text,
            edited ? QStringLiteral("It was deleted on another computer, so your unsaved changes "
                                    "to it couldn't be kept.")
                   : QStringLiteral("It was deleted on another computer."));
    }
}

// Both computers run the same template on the same day with nothing processed in between:
// the other one's invoice is already in the file, so this one makes none, and its own copy of
// the template, still due today, moves on all the same.
TEST(RemoteRecurring, an_occurrence_another_computer_saved_is_not_made_here_again)
{
    TwoStores stores;
    const DayCalendar calendar = DocumentTesting::berlinCalendar();
    const QDateTime today = DocumentTesting::at(2025, 3, 15);
    const QDateTime startOfToday = calendar.startOfDay(today);
    auto session = DocumentSession::newDocument(
        DocumentKind::recurring, nullptr, stores.app.viewContext(), today);
    session->document()->setTitle(QStringLiteral("Synced retainer"));
    RecurringTemplate::setNextIssueDate(*session->document(), startOfToday, calendar);
    session->save();
    const ObjectID id = session->document()->objectID();
    ASSERT_FALSE(id.isTemporaryID()) << "the saved template is found by its permanent ID";
    const auto *mine = dynamic_cast<const Document *>(stores.app.viewContext()->existingObject(id));
    const std::optional<ObjectID> theirID = stores.other.managedObjectID(id.uriRepresentation());
    ASSERT_TRUE(mine && theirID);
    const auto *theirs
        = dynamic_cast<const Document *>(stores.other.viewContext()->existingObject(*theirID));
    ASSERT_TRUE(theirs);
    const std::optional<QUuid> occurrence
        = RecurringInvoices::occurrenceID(*theirs, startOfToday, calendar);
    ASSERT_TRUE(occurrence);

    const QList<Document *> there
        = RecurringInvoices::makeDue(stores.other.viewContext(), today, 60, calendar);
    const QList<Document *> here = stores.documents.runRecurring(today);

    EXPECT_EQ(there.size(), 1);
    EXPECT_TRUE(here.isEmpty());
    EXPECT_FALSE(stores.documents.recurringFailure())
        << stores.documents.recurringFailureText().toStdString();
    FetchRequest made;
    made.entityName = QString::fromLatin1(Document::entityName);
    made.predicate = Predicate::equal(QStringLiteral("uuid"), *occurrence);
    EXPECT_EQ(stores.app.viewContext()->count(made), 1);
    const std::unique_ptr<Context> file = stores.app.newContext();
    EXPECT_EQ(file->count(made), 1);
    const auto *stored = dynamic_cast<const Document *>(file->existingObject(id));
    ASSERT_TRUE(stored);
    for (const Document *copy : {mine, stored}) {
        ASSERT_TRUE(copy->nextIssueDate());
        EXPECT_GT(*copy->nextIssueDate(), today);
        EXPECT_EQ(copy->recurrenceCount(), 1);
    }
}

} // namespace
