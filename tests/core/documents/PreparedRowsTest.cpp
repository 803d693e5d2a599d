#include "core/documents/PreparedRows.h"

#include "core/model/Client.h"
#include "core/model/DataModel.h"
#include "core/model/Document.h"
#include "core/model/Payment.h"
#include "core/model/Project.h"
#include "core/store/Context.h"
#include "core/store/Store.h"
#include "core/values/LocalizedSort.h"
#include "tests/core/model/LibraryOnDisk.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QHash>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace {

const QList<DocumentKind> kInvoiceKinds {DocumentKind::invoice, DocumentKind::creditNote};

// A library on disk, as a reader needs one, seeded with documents of every kind.
struct SeededLibrary : LibraryOnDisk
{
    QList<Client *> clients;
    QList<Document *> documents;

    SeededLibrary()
    {
        std::mt19937 random(121);
        const auto below = [&random](int n) { return int(random() % unsigned(n)); };
        for (const char *name : {"Müller AG", "acme", "Acme", ""}) {
            clients.append(context->insertNew<Client>());
            clients.last()->setName(QString::fromUtf8(name));
        }
        auto *project = context->insertNew<Project>();
        project->setName(QStringLiteral("Relaunch"));
        for (int i = 0; i < 300; ++i) {
            auto *document = context->insertNew<Document>();
            document->setKind(DocumentKind(below(4)));
            document->setStatus(DocumentStatus(below(3)));
            document->setNumber(QStringLiteral("RE-%1").arg(below(500)));
            document->setTitle(below(2) ? QStringLiteral("Straße %1").arg(i) : QString());
            if (below(4))
                document->setClient(clients[below(int(clients.size()))]);
            if (below(3) == 0)
                document->setProject(project);
            document->setTags(below(2) ? QStringLiteral("web, Urgent") : QString());
            document->setCachedTotalMinorUnits(below(100'000));
            if (below(5) == 0) {
                auto *payment = context->insertNew<Payment>();
                payment->setAmountMinorUnits(500);
                payment->setDocument(document);
            }
            documents.append(document);
        }
        context->save();
    }

    [[nodiscard]] QList<DocumentRow> fetched(const QList<DocumentKind> &kinds = kInvoiceKinds) const
    {
        return DocumentRow::fetch(context, kinds, LocalizedSort::standardCollator(QLocale()));
    }
};

void expectSameRows(const QList<DocumentRow> &prepared, const QList<DocumentRow> &fetched)
{
    ASSERT_EQ(prepared.size(), fetched.size());
    for (qsizetype i = 0; i < prepared.size(); ++i) {
        EXPECT_EQ(prepared[i], fetched[i]) << i;
        // IDs name the rows in the app's own store, so that changes find them.
        EXPECT_EQ(prepared[i].id, fetched[i].id) << i;
        EXPECT_EQ(prepared[i].foldedSearchText, fetched[i].foldedSearchText) << i;
        EXPECT_EQ(prepared[i].numberSortKey, fetched[i].numberSortKey) << i;
    }
}

using Form = PreparedRows::Form;

void finishTurn()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// Read on another thread through a reader, the rows are those a fetch from the context gives,
// once, and only for the kinds they were read for; kept packed until taken, the same.
TEST(PreparedRows, are_what_a_fetch_gives_handed_out_once)
{
    SeededLibrary library;
    for (const Form form : {Form::whole, Form::packed}) {
        SCOPED_TRACE(int(form));
        PreparedRows prepared(
            library.context, kInvoiceKinds, BackgroundRead::readerOf(library.store), {}, form);
        EXPECT_FALSE(prepared.take({DocumentKind::quote}));
        const std::optional<QList<DocumentRow>> rows = prepared.take(kInvoiceKinds);
        ASSERT_TRUE(rows);
        expectSameRows(*rows, library.fetched());
        EXPECT_FALSE(prepared.take(kInvoiceKinds));
        // Their texts were copied where they are kept, a client's name once for all its rows.
        QHash<QString, const QChar *> names;
        int shared = 0;
        for (const DocumentRow &row : *rows) {
            if (row.clientName.isEmpty())
                continue;
            const auto seen = names.constFind(row.clientName);
            if (seen == names.constEnd()) {
                names.insert(row.clientName, row.clientName.constData());
            } else {
                EXPECT_EQ(row.clientName.constData(), *seen) << row.number.toStdString();
                ++shared;
            }
        }
        EXPECT_GT(shared, 0);
    }
}

// A change of what the rows show, made after the read began and saved or not, here or by
// another writer, leaves them unused, as does an unsaved change the reader can't see; a change
// elsewhere, saved before the read, shows in them. The list then fetches, and gets the change.
TEST(PreparedRows, are_refused_after_a_change_they_would_miss)
{
    SeededLibrary library;
    const auto reader = BackgroundRead::readerOf(library.store);
    library.clients[0]->setName(QStringLiteral("Meier GmbH"));
    library.context->save();
    finishTurn();
    {
        PreparedRows prepared(library.context, kInvoiceKinds, reader);
        const std::optional<QList<DocumentRow>> rows = prepared.take(kInvoiceKinds);
        ASSERT_TRUE(rows);
        expectSameRows(*rows, library.fetched());
    }
    // Each form in turn: changes of its own.
    int round = 0;
    const std::function<void()> changes[] = {
        [&] { library.clients[1]->setName(QStringLiteral("Zeta %1").arg(round)); },
        [&] {
            library.documents[7]->setTitle(QStringLiteral("Relaunch, part %1").arg(round));
            library.context->save();
        },
        [&] { library.context->deleteObject(library.documents[9 + round]); },
        [&] {
            auto *payment = library.context->insertNew<Payment>();
            payment->setAmountMinorUnits(100);
            payment->setDocument(library.documents[20 + round]);
            library.context->save();
        },
        [&] {
            // Another writer's document, known here only by the ID its merge brings.
            const std::unique_ptr<Context> other = library.store.newContext();
            auto *document = other->insertNew<Document>();
            document->setKind(DocumentKind::invoice);
            other->save();
            library.context->mergeChanges({{document->objectID()}, {}, {}});
        },
    };
    for (const Form form : {Form::whole, Form::packed}) {
        for (const auto &change : changes) {
            PreparedRows prepared(library.context, kInvoiceKinds, reader, {}, form);
            change();
            finishTurn();
            EXPECT_TRUE(prepared.isStale()) << int(form);
            EXPECT_FALSE(prepared.take(kInvoiceKinds)) << int(form);
            library.context->save();
        }
        ++round;
    }
    // Unsaved changes when the read would begin: nothing is read.
    library.documents[12]->setNumber(QStringLiteral("RE-9999"));
    PreparedRows unsaved(library.context, kInvoiceKinds, reader);
    EXPECT_TRUE(unsaved.isStale());
    EXPECT_FALSE(unsaved.take(kInvoiceKinds));
}

// Once read, the rows are copied here a part per turn and announced only when all are in; they
// are then what a fetch gives. A change made while they are copied leaves them unused, so that
// the list fetches and gets it.
TEST(PreparedRows, copied_a_part_per_turn_are_announced_once_all_are_in)
{
    SeededLibrary library;
    const auto reader = BackgroundRead::readerOf(library.store);
    for (const bool changeWhileCopying : {false, true}) {
        SCOPED_TRACE(changeWhileCopying);
        int announced = 0;
        PreparedRows prepared(
            library.context, kInvoiceKinds, reader, [&announced] { ++announced; });
        prepared.setRowsCopiedPerTurn(7);
        // The read ends; its end is taken in, and a first part copied, by the turns after.
        while (prepared.isReading())
            QThread::msleep(1);
        finishTurn();
        EXPECT_EQ(announced, 0);
        if (changeWhileCopying) {
            library.documents[3]->setTitle(QStringLiteral("Changed while copying"));
            library.context->save();
        }
        QElapsedTimer waited;
        waited.start();
        while (announced == 0 && waited.elapsed() < 10'000)
            QCoreApplication::processEvents();

        EXPECT_EQ(announced, 1);
        const std::optional<QList<DocumentRow>> rows = prepared.take(kInvoiceKinds);
        EXPECT_EQ(rows.has_value(), !changeWhileCopying);
        if (rows)
            expectSameRows(*rows, library.fetched());
    }
}

// Packed rows are copied here at once when the read ends and wait, announced, for a list that
// may come much later: then they are what a fetch gives, unless a change of what they show
// came meanwhile.
TEST(PreparedRows, kept_packed_wait_for_their_list_until_a_change_they_would_miss)
{
    SeededLibrary library;
    const auto reader = BackgroundRead::readerOf(library.store);
    const QList<DocumentKind> quotes {DocumentKind::quote};
    Document *const quote = *std::find_if(library.documents.cbegin(), library.documents.cend(),
        [](Document *document) { return document->kind() == DocumentKind::quote; });
    for (const bool changed : {false, true}) {
        SCOPED_TRACE(changed);
        int announced = 0;
        PreparedRows prepared(
            library.context, quotes, reader, [&announced] { ++announced; }, Form::packed);
        QElapsedTimer waited;
        waited.start();
        while (announced == 0 && waited.elapsed() < 10'000)
            QCoreApplication::processEvents();
        ASSERT_EQ(announced, 1);
        if (changed) {
            quote->setTitle(QStringLiteral("Changed while waiting"));
            library.context->save();
            finishTurn();
        }
        const std::optional<QList<DocumentRow>> rows = prepared.take(quotes);
        EXPECT_EQ(rows.has_value(), !changed);
        if (rows)
            expectSameRows(*rows, library.fetched(quotes));
    }
}

// A folder without a library gives nothing and no exception, and the reader makes no library
// there.
TEST(PreparedRows, give_nothing_when_the_reader_fails)
{
    SeededLibrary library;
    QTemporaryDir elsewhere;
    const BackgroundRead::Opener missing = [path = elsewhere.path()] {
        Store::Options options;
        options.readOnly = true;
        return std::make_unique<Store>(DataModel::model(), Store::Location::directory(path), options);
    };
    PreparedRows prepared(library.context, kInvoiceKinds, missing);
    EXPECT_FALSE(prepared.take(kInvoiceKinds));
    EXPECT_TRUE(QDir(elsewhere.path()).isEmpty());
}

} // namespace
